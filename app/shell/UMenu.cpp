#include "app/shell/UMenu.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "app/shell/UAcesso.h"
#include "app/fiscal/UNumeracaoNFe.h"
#include "app/fiscal/UOperacaoNFe.h"
#include "app/fiscal/UAlteraNFE.h"
#include "app/registries/UAlteraProd.h"
#include "app/settings/UAtualizarTabelaIBPT.h"
#include "app/registries/UCadOpCartao.h"
#include "app/registries/UCadastro.h"
#include "app/settings/UConfiguracoes.h"
#include "app/fiscal/UControleEmissaoNFe.h"
#include "app/registries/UEmitente.h"
#include "app/settings/UFConfiguraEmail.h"
#include "app/fiscal/UFEnviaXml.h"
#include "app/fiscal/ULigacaoTelas.h"
#include "app/registries/UMaterialConsumo.h"
#include "app/settings/UParametros.h"
#include "app/registries/UProdutos.h"
#include "app/fiscal/UStatus.h"
#include "app/fiscal/URelatoriosControle.h"
#include "app/fiscal/UTelasFiscais.h"
#include "app/data/UDados.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"
#include "app/fiscal/UPreparacaoNFe.h"
#include "app/shell/UTestaConexaoNet.h"
#include "app/shell/UVerificaVersao.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "danfe/VIZuNFeDANFeRLClass.h"
#include "danfe/VIZuRelatorio.h"
#include "foundation/tables/VIZuIBPTax.h"
#include "foundation/base/VIZuRecursos.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"

namespace vizu {

namespace {

TFMenu* gMenu = nullptr;

const QString kNaoPermitido = QStringLiteral("Operação não permitida.\nFeche o sistema e tente novamente.");

// How soon the second look tries again once a question or dialog that held
// it back may have closed.
constexpr int kEsperaPerguntaMs = 1000;

void Atencao(const QString& texto) { MensagemDialogo(texto, mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The 93 CFOP texts of the sales report, as the report always passed them.
const QStringList& CfopsDoRelatorio() {
  static const QStringList lista = {
      "5.105", "5.106", "5.100", "5.101", "5.102", "5.103", "5.104", "5.109", "5.110", "5.111", "5.112", "5.113",
      "5.114", "5.115", "5.116", "5.117", "5.118", "5.119", "5.120", "5.122", "5.123", "5.124", "5.125", "5.401",
      "5.402", "5.403", "5.404", "5.405", "5.551", "5.552", "5.553", "5.554", "5.555", "5.556", "7.651", "5.651",
      "6.651", "7.651", "5.652", "6.652", "5.653", "6.653", "5.654", "6.654", "7.654", "5.655", "6.655", "5.656",
      "6.656", "6.100", "6.101", "6.102", "6.103", "6.104", "6.105", "6.106", "6.109", "6.110", "6.111", "6.112",
      "6.113", "6.114", "6.115", "6.116", "6.117", "6.118", "6.119", "6.120", "6.122", "6.123", "6.124", "6.125",
      "6.401", "6.402", "6.403", "6.404", "6.405", "6.551", "6.552", "6.553", "6.554", "6.555", "6.556", "7.654",
      "7.100", "7.102", "7.105", "7.106", "7.127", "7.551", "5.667", "6.667", "7.667"};
  return lista;
}

QString Dinheiro(double v) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2); }

}  // namespace

TFMenu* FMenu() { return gMenu; }

QString EstacaoAtual() { return EstacaoDaCopia(NomeComputador()); }

// ---- Screens by name ------------------------------------------------------------------------

namespace {

QString CodigoEmitente(TFMenu& m) { return m.Label6->text(); }
QString AmbienteMenu(TFMenu& m) { return m.Label9->text(); }

// What the fiscal screens read from the main window, read when they act.
TContextoFiscal Contexto(TFMenu& m) {
  return TContextoFiscal{*m.Dados(), m.VIZuNFe(), [&m] { return CodigoEmitente(m); }, [&m] { return m.Label7->text(); },
                         [&m] { return AmbienteMenu(m); }};
}

TAmbienteControle AmbienteControle(TFMenu& m) {
  TAmbienteControle a;
  a.dados = m.Dados();
  a.nfe = &m.VIZuNFe();
  a.danfe = &m.VIZuNFeDANFEFR();
  a.definirLayout = [&m](const std::string& arquivo) { m.VIZuNFeDANFEFR().SetFastFile(arquivo); };
  a.codigoEmitente = [&m] { return CodigoEmitente(m); };
  a.ambiente = [&m] { return AmbienteMenu(m); };
  a.cnpj = [&m] { return m.Label7->text(); };
  a.enderecoXML = [&m] { return m.GetEnderecoXML(); };
  a.emissaoBloqueada = [&m] { return m.CheckBox1->isChecked(); };
  a.prepararAmbiente = [&m] {
    if (m.Preparacao() != nullptr) m.Preparacao()->getPrepararAmbiente();
  };
  a.tempoEspera = [&m] {
    if (m.Preparacao() != nullptr) m.Preparacao()->setTempoEspera();
  };
  a.pastaRaiz = m.Raiz();
  return a;
}

template <typename Tela>
QWidget* ComDados(TFMenu& m, QWidget* pai) {
  return new Tela(*m.Dados(), pai);
}

std::vector<TTelaRegistrada>& TodasAsTelas() {
  static std::vector<TTelaRegistrada> telas = {
      {QStringLiteral("TFVersao"), false, [](TFMenu& m, QWidget* pai) { return new TFVersao(m, pai); }},
      {QStringLiteral("TFrmPeriodo"), true, [](TFMenu& m, QWidget* pai) { return NovoPeriodoRelatorio(m, pai); }},
      {QStringLiteral("TFControleEmissaoNFe"), false,
       [](TFMenu& m, QWidget* pai) -> QWidget* { return new TFControleEmissaoNFe(AmbienteControle(m), pai); }},
      {QStringLiteral("TFStatus"), false, [](TFMenu& m, QWidget* pai) { return new TFStatus(Contexto(m), pai); }},
      {QStringLiteral("TFAlteraNFE"), false,
       [](TFMenu& m, QWidget* pai) { return new TFAlteraNFE(Contexto(m), pai); }},
      {QStringLiteral("TFReimprime"), false,
       [](TFMenu& m, QWidget* pai) { return new TFReimprime(Contexto(m), m.VIZuNFeDANFEFR(), pai); }},
      {QStringLiteral("TFEmitente"), false,
       [](TFMenu& m, QWidget* pai) {
         TOpcoesEmitente o;
         o.raiz = m.Raiz();
         o.aoGravar = [&m] { RelerEmitenteCompartilhado(*m.Dados()); };
         return new TFEmitente(*m.Dados(), CodigoEmitente(m), o, pai);
       }},
      {QStringLiteral("TFParametros"), false,
       [](TFMenu& m, QWidget* pai) {
         TOpcoesParametros o;
         o.raiz = m.Raiz();
         o.aoMudarAmbiente = [&m](const QString& ambiente, const QString& painel) {
           m.Label9->setText(ambiente);
           m.Paineis[3]->setText(painel);
         };
         return new TFParametros(*m.Dados(), CodigoEmitente(m), o, pai);
       }},
      {QStringLiteral("TfrmNumeroSerie"), true, ComDados<TfrmNumeroSerie>},
      {QStringLiteral("TfrmConfiguracoes"), true,
       [](TFMenu& m, QWidget* pai) { return new TfrmConfiguracoes(m.Raiz(), pai); }},
      {QStringLiteral("TFConfiguraEmail"), false,
       [](TFMenu& m, QWidget* pai) { return new TFConfiguraEmail(TOpcoesEmail{m.Raiz(), {}}, pai); }},
      {QStringLiteral("TFEnviaXml"), false,
       [](TFMenu& m, QWidget* pai) {
         return new TFEnviaXml(*m.Dados(), CodigoEmitente(m), AmbienteMenu(m), TOpcoesEmail{m.Raiz(), {}},
                               m.Hoje(), pai);
       }},
      {QStringLiteral("TFrmAtualizarTabelaIBPT"), true,
       [](TFMenu& m, QWidget* pai) { return new TFrmAtualizarTabelaIBPT(*m.Dados(), CodigoEmitente(m), m.Raiz(), pai); }},
      {QStringLiteral("TFProdutos"), false,
       [](TFMenu& m, QWidget* pai) {
         auto* tela = new TFProdutos(*m.Dados(), pai);
         tela->mostrarTributacao = [&m](QWidget* dono, const QVariant& produto) {
           TFAlteraProd dialogo(*m.Dados(), m.VIZuNFe(), produto, AmbienteMenu(m), QString::fromStdString(m.Raiz()),
                                dono);
           m.Opcoes().executarModal(dialogo);
         };
         return tela;
       }},
      {QStringLiteral("TFTransportador"), false, ComDados<TFTransportador>},
      {QStringLiteral("TFCFOP"), false, ComDados<TFCFOP>},
      {QStringLiteral("TFAutorizado"), false, ComDados<TFAutorizado>},
      {QStringLiteral("TFTipoOperacao"), false, ComDados<TFTipoOperacao>},
      {QStringLiteral("TfrmNCM"), false, ComDados<TfrmNCM>},
      {QStringLiteral("TfrmCadNCM"), false,
       [](TFMenu& m, QWidget* pai) { return new TfrmNCM(*m.Dados(), true, pai); }},
      {QStringLiteral("TFMaterialConsumo"), false, ComDados<TFMaterialConsumo>},
      {QStringLiteral("TfrmCadOpCartao"), true, ComDados<TfrmCadOpCartao>},
  };
  return telas;
}

}  // namespace

const std::vector<TTelaRegistrada>& TelasRegistradas() { return TodasAsTelas(); }

void RegistrarTela(TTelaRegistrada tela) {
  std::vector<TTelaRegistrada>& telas = TodasAsTelas();
  for (TTelaRegistrada& t : telas) {
    if (t.nome.compare(tela.nome, Qt::CaseInsensitive) == 0) {
      t = std::move(tela);
      return;
    }
  }
  telas.push_back(std::move(tela));
}

// ---- Status window ----------------------------------------------------------------------------

TfrmStatus::TfrmStatus(QWidget* pai) : QWidget(pai, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("TfrmStatus"));
  setFixedSize(481, 51);
  setStyleSheet(QStringLiteral("background: #FF8C00; color: white;"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(new QLabel(QStringLiteral("Por favor, aguarde..."), this));
  lblStatus = new QLabel(this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  l->addWidget(lblStatus);
}

namespace {

// A screen opens with its left and top edges inside the main window's area,
// and whole when it fits there (the area's placement may put a wide screen
// partly to the left of it).
void DentroDaArea(QMdiSubWindow* sub) {
  const QRect area = sub->mdiArea()->viewport()->rect();
  const int x = std::max(0, std::min(sub->x(), area.width() - sub->width()));
  const int y = std::max(0, std::min(sub->y(), area.height() - sub->height()));
  if (QPoint(x, y) != sub->pos()) sub->move(x, y);
}

}  // namespace

// ---- Version window ---------------------------------------------------------------------------

TFVersao::TFVersao(TFMenu& menu, QWidget* pai) : QWidget(pai) {
  setObjectName(QStringLiteral("TFVersao"));
  setWindowTitle(QStringLiteral("Informações do Aplicativo"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(745, 379);
  auto* l = new QVBoxLayout(this);
  const QString programa = QCoreApplication::applicationFilePath();
  LabelVersao = new QLabel(QStringLiteral("Versão ") + VersaoExecutavel(programa), this);
  LabelData = new QLabel(QStringLiteral("Data ") + RetornaDataArquivo(programa), this);
  QString nome, cnpj;
  if (menu.Dados() != nullptr && menu.EmitenteSelecionado() && !menu.Dados()->QEmitente.Eof()) {
    nome = menu.Dados()->QEmitente.Texto("Nome").trimmed();
    cnpj = menu.Dados()->QEmitente.Texto("Cnpj").trimmed();
  }
  LabelEmitente = new QLabel(nome, this);
  LabelCnpj = new QLabel(QStringLiteral("CNPJ ") + cnpj, this);
  for (QLabel* r : {LabelVersao, LabelData, LabelEmitente, LabelCnpj}) l->addWidget(r);
  auto* fechar = new QPushButton(QStringLiteral("Fechar"), this);
  l->addWidget(fechar);
  connect(fechar, &QPushButton::clicked, this, &QWidget::close);
  FFiltro = new FiltroTeclado(this, {.escFecha = true, .enterAvanca = false});
}

// ---- Period dialog ----------------------------------------------------------------------------

TFrmPeriodo* NovoPeriodoRelatorio(TFMenu& menu, QWidget* pai) {
  const auto gravar = [&menu](const QString& inicial, const QString& final) {
    menu.medataIRelacaoNota->setText(inicial);
    menu.medataFRelacaoNota->setText(final);
  };
  auto* periodo = new TFrmPeriodo(gravar, menu.Hoje(), pai);
  periodo->setObjectName(QStringLiteral("TFrmPeriodo"));
  gravar(periodo->dtDataInicial->date().toString(QStringLiteral("dd/MM/yyyy")),
         periodo->dtDataFinal->date().toString(QStringLiteral("dd/MM/yyyy")));
  return periodo;
}

// ---- Main window ------------------------------------------------------------------------------

TFMenu::TFMenu(TOpcoesMenu opcoes, QWidget* pai) : QMainWindow(pai), FOpcoes(std::move(opcoes)) {
  // Every modal window of the program runs through here (the screens reach
  // it through Opcoes() and the control screen's links): each holds the
  // question open while it runs, whoever runs it.
  FOpcoes.executarModal = [executar = std::move(FOpcoes.executarModal)](QDialog& d) {
    return ExecutarModal(d, executar);
  };
  FRaiz = FOpcoes.raiz.empty() ? PastaRaiz() : FOpcoes.raiz;
  if (!FRaiz.empty() && FRaiz.back() != '/') FRaiz += '/';
  gMenu = this;
  setObjectName(QStringLiteral("TFMenu"));
  // A note sent moments before (by a copy that ended) may still be in
  // process at the authority: asked again once that grace has passed, its
  // outcome is recorded and told without anyone asking.
  FTimerSaneamento = new QTimer(this);
  FTimerSaneamento->setObjectName(QStringLiteral("TimerSaneamento"));
  FTimerSaneamento->setSingleShot(true);
  connect(FTimerSaneamento, &QTimer::timeout, this, [this] {
    if (!FLogado || FSaindo || FEncerrar) return;
    // Never in the middle of another operation with the authority: the
    // component's note list is shared. Tried again a little later.
    if (TOperacaoNFe::EmAndamento()) {
      FTimerSaneamento->start(30 * 1000);
      return;
    }
    // Nor inside a question or dialog (its event loop lets this timer
    // fire): the person is answering about what the recovery would write,
    // and a screen may hold a note of the component's list. Tried again
    // soon after it closes.
    if (TPerguntaAberta::Aberta() || TNotasRetidas::Alguma()) {
      FTimerSaneamento->start(kEsperaPerguntaMs);
      return;
    }
    TOperacaoNFe operacao;
    SanearNotasDoEmitente(true);
  });
  // While the program runs, the outcome of its notes that another copy or
  // computer learned (and of those of copies of this computer that ended)
  // is told here, each once, as soon as it is known.
  FTimerAvisos = new QTimer(this);
  FTimerAvisos->setObjectName(QStringLiteral("TimerAvisos"));
  FTimerAvisos->setSingleShot(true);
  connect(FTimerAvisos, &QTimer::timeout, this, [this] {
    if (!FLogado || FSaindo || FEncerrar) return;
    // Never inside a question, a dialog or an operation with the authority,
    // nor while a screen holds notes of the shared component: tried again
    // soon after.
    if (TOperacaoNFe::EmAndamento() || TPerguntaAberta::Aberta() || TNotasRetidas::Alguma()) {
      FTimerAvisos->start(kEsperaPerguntaMs);
      return;
    }
    OlharDesfechos();
    if (FLogado && !FSaindo && !FEncerrar) FTimerAvisos->start(std::max(IntervaloAvisos, 1) * 1000);
  });
  // The control screen's buttons open their screens in this window's area.
  TLigacaoTelas ligacao;
  ligacao.mostrar = [this](QWidget* tela) {
    QMdiSubWindow* sub = Mdi->addSubWindow(tela);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    connect(tela, &QObject::destroyed, sub, [sub] { sub->close(); });
    tela->show();
    sub->show();
    DentroDaArea(sub);
  };
  ligacao.mostrarControle = [this] { AbrirTela(QStringLiteral("TFControleEmissaoNFe")); };
  ligacao.executarModal = [this](QDialog& d) { FOpcoes.executarModal(d); };
  LigarTelasDoControle(std::move(ligacao));
  setWindowTitle(QStringLiteral("Nota Fiscal Eletrônica"));
  // The program is left only through the close images.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);

  FNFe = std::make_unique<TVIZuNFe>();
  FDanfeFR = std::make_unique<TVIZuNFeDANFEFR>();
  FDanfeRL = std::make_unique<TVIZuNFeDANFeRL>();
  FIbpt = std::make_unique<TVIZuIBPTax>();
  FIbpt->SetProxyPort("8080");
  FNFe->SetDANFE(FDanfeRL.get());
  FNFe->OnStatusChange = [this](TVIZuDFe&) { AtualizarStatus(FNFe->Status()); };
  // Both DANFE engines preview in the program's own window (a readable page
  // within the screen, and a PDF export offering the note's key as the
  // file's name). The note is the engine's, else the one the component
  // holds (an engine forgets a note handed to it once its pages are made).
  auto nomePDF = [this](const TNFe* nota) {
    if (nota == nullptr && FNFe->NotasFiscais().Count() > 0) nota = &FNFe->NotasFiscais().Items(0)->NFe();
    return nota == nullptr ? QString() : NomePDFDaNota(*nota);
  };
  FDanfeFR->Engine().Visualizar = [this, nomePDF](const relatorio::TTrabalhoRelatorio& t) {
    VisualizarDANFE(t, nomePDF(FDanfeFR->Engine().NFe()));
  };
  FDanfeRL->Visualizacao = [nomePDF](const relatorio::TTrabalhoRelatorio& t) { VisualizarDANFE(t, nomePDF(nullptr)); };
  MostrarFocoDoTeclado();

  CriarInterface();
  Criacao();
}

TFMenu::~TFMenu() {
  FNFe->OnStatusChange = nullptr;
  FNFe->SetDANFE(nullptr);
  if (gMenu == this) {
    gMenu = nullptr;
    TelasDoControle() = {};
  }
}

QWidget* TFMenu::BotaoLateral(const QString& nome, const QString& texto, std::function<void()> acao) {
  auto* b = new QPushButton(texto, sv);
  b->setObjectName(nome);
  connect(b, &QPushButton::clicked, this, [acao = std::move(acao)] { acao(); });
  sv->layout()->addWidget(b);
  return b;
}

void TFMenu::Gated(const QString& tela, bool gateN, bool gateS, bool nAntes) {
  if (nAntes && gateN && !PermitidoComEmitente()) return;
  if (gateS && !EmitenteSelecionado()) return;
  if (!nAntes && gateN && !PermitidoComEmitente()) return;
  AbrirTela(tela);
}

void TFMenu::CriarInterface() {
  auto* central = new QWidget(this);
  auto* vertical = new QVBoxLayout(central);
  vertical->setContentsMargins(0, 0, 0, 0);

  // Tool bar: menu image, title, close image.
  auto* barra = new QHBoxLayout;
  auto* imgMenu = new QToolButton(central);
  imgMenu->setObjectName(QStringLiteral("imgMenu"));
  imgMenu->setText(QStringLiteral("☰"));
  connect(imgMenu, &QToolButton::clicked, this, [this] { AlternarMenuLateral(); });
  Titulo = new QLabel(central);
  auto* image1 = new QToolButton(central);
  image1->setObjectName(QStringLiteral("Image1"));
  image1->setText(QStringLiteral("X"));
  image1->setToolTip(QStringLiteral("Fechar App |"));
  connect(image1, &QToolButton::clicked, this, [this] { Sair(); });
  barra->addWidget(imgMenu);
  barra->addWidget(Titulo, 1);
  barra->addWidget(image1);
  vertical->addLayout(barra);

  auto* corpo = new QHBoxLayout;
  sv = new QWidget(central);
  sv->setObjectName(QStringLiteral("sv"));
  sv->setFixedWidth(180);
  sv->setLayout(new QVBoxLayout);
  corpo->addWidget(sv);
  Mdi = new QMdiArea(central);
  corpo->addWidget(Mdi, 1);
  vertical->addLayout(corpo, 1);

  // Side bar, with the gates of each entry.
  BotaoLateral("SpeedButton2", "Emissão", [this] { Gated("TFControleEmissaoNFe", false, true); });
  BotaoLateral("SpeedButton16", "Nota Especial", [this] {
    // A new fixed-asset sale waits, as a new note on the control screen
    // does, while a note this computer sent has no known outcome: the sale
    // it was for would otherwise be typed and authorised again. The screen
    // already open keeps its own sale.
    if (!PermitidoComEmitente() || !EmitenteSelecionado()) return;
    const auto aberta = FTelas.find(QStringLiteral("TFVendaAtivo"));
    if ((aberta == FTelas.end() || !aberta->second) && AvisarNotasSemDesfecho()) return;
    AbrirTela(QStringLiteral("TFVendaAtivo"));
  });
  BotaoLateral("SpeedButton6", "Status Serviço", [this] { Gated("TFStatus", true, true); });
  BotaoLateral("SpeedButton8", "Emitente", [this] { AbrirTela("TFEmitente"); });
  BotaoLateral("SpeedButton9", "Produtos", [this] { Gated("TFProdutos", false, true); });
  BotaoLateral("SpeedButton10", "Transportador", [this] { Gated("TFTransportador", false, true); });
  BotaoLateral("SpeedButton11", "Número da NF-e", [this] { Gated("TFAlteraNFE", false, true); });
  BotaoLateral("SpeedButton15", "CFOP", [this] { Gated("TFCFOP", false, true); });
  BotaoLateral("SpeedButton1", "NCM", [this] { Gated("TfrmNCM", false, true); });
  BotaoLateral("SpeedButton12", "Configurações", [this] { Gated("TFParametros", false, true); });
  BotaoLateral("SpeedButton13", "Certificado", [this] {
    if (FPreparacao) Edit1->setText(FPreparacao->SelecionarCertificado(EmitenteSelecionado()));
  });
  BotaoLateral("SpeedButton21", "Info Sistema", [this] { Gated("TFVersao", false, true); });
  BotaoLateral("Image3", "Acesso remoto", [this] { AcessoRemoto(); });
  static_cast<QVBoxLayout*>(sv->layout())->addStretch();
  sv->hide();

  // Issuer panel.
  Panel1 = new QWidget(Mdi->viewport());
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* p = new QVBoxLayout(Panel1);
  auto* cab = new QHBoxLayout;
  cab->addWidget(new QLabel(QStringLiteral("Selecione o emitente"), Panel1), 1);
  auto* image2 = new QToolButton(Panel1);
  image2->setObjectName(QStringLiteral("Image2"));
  image2->setText(QStringLiteral("X"));
  connect(image2, &QToolButton::clicked, this, [this] { Sair(); });
  cab->addWidget(image2);
  p->addLayout(cab);
  DBGrid2 = new QTableWidget(0, 4, Panel1);
  DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
  DBGrid2->setHorizontalHeaderLabels({"RAZÃO SOCIAL", "CNPJ", "ENDEREÇO", "NÚMERO"});
  DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid2->horizontalHeader()->setStretchLastSection(true);
  connect(DBGrid2, &QTableWidget::cellClicked, this, [this](int linha, int) { ClicarEmitente(linha); });
  // Enter or a double click on a row chooses that issuer at once (the style
  // may report a double click as an activation too: one choice is enough).
  const auto escolher = [this](const QModelIndex& i) {
    if (!Panel1->isVisible() || !i.isValid()) return;
    ClicarEmitente(i.row());
    SelecionarEmitente();
  };
  connect(DBGrid2, &QAbstractItemView::activated, this, escolher);
  connect(DBGrid2, &QAbstractItemView::doubleClicked, this, escolher);
  p->addWidget(DBGrid2);
  auto* botoes = new QHBoxLayout;
  bitbtn1 = new QPushButton(QStringLiteral("Selecionar"), Panel1);
  bitbtn1->setObjectName(QStringLiteral("bitbtn1"));
  bitbtn1->setEnabled(false);
  connect(bitbtn1, &QPushButton::clicked, this, [this] { SelecionarEmitente(); });
  SpeedButton20 = new QPushButton(QStringLiteral("Sem emitente"), Panel1);
  SpeedButton20->setObjectName(QStringLiteral("SpeedButton20"));
  connect(SpeedButton20, &QPushButton::clicked, this, [this] { SemEmitente(); });
  botoes->addWidget(bitbtn1);
  botoes->addWidget(SpeedButton20);
  p->addLayout(botoes);
  Panel1->resize(700, 400);
  Panel1->setAutoFillBackground(true);

  // Hidden state that other screens read.
  Label6 = new QLabel(kSemEmitente, central);
  Label7 = new QLabel(central);
  Label9 = new QLabel(QStringLiteral("Ambiente"), central);
  CheckBox1 = new QCheckBox(central);
  Edit1 = new QLineEdit(central);
  Edit2 = new QLineEdit(central);
  medataIRelacaoNota = new QLineEdit(central);
  medataFRelacaoNota = new QLineEdit(central);
  for (QWidget* w : std::initializer_list<QWidget*>{Label6, Label7, Label9, CheckBox1, Edit1, Edit2,
                                                    medataIRelacaoNota, medataFRelacaoNota}) {
    w->hide();
  }
  setCentralWidget(central);

  // Status bar: date, issuer, CNPJ, environment, version.
  const int larguras[5] = {120, 380, 160, 200, 6};
  for (int i = 0; i < 5; ++i) {
    Paineis[i] = new QLabel(this);
    Paineis[i]->setMinimumWidth(larguras[i]);
    statusBar()->addWidget(Paineis[i], i == 4 ? 1 : 0);
  }
  statusBar()->setObjectName(QStringLiteral("StatusBar1"));
  // Notices go in a panel of their own: a temporary status-bar message would
  // be drawn over the date, issuer and environment panels.
  AvisoStatus = new QLabel(this);
  AvisoStatus->setObjectName(QStringLiteral("AvisoStatus"));
  AvisoStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  AvisoStatus->hide();
  statusBar()->addPermanentWidget(AvisoStatus, 1);

  // Main menu.
  QMenu* notas = menuBar()->addMenu(QStringLiteral("Notas Fiscais"));
  notas->addAction(QStringLiteral("Envia XML por e-mail"), this, [this] { Gated("TFEnviaXml", false, true); });
  notas->addAction(QStringLiteral("Verifica via WEB disponibilidade"), this, [this] { VerificarDisponibilidade(); });
  QMenu* cad = menuBar()->addMenu(QStringLiteral("Cadastros"));
  cad->addAction(QStringLiteral("Autoriza baixar XML"), this, [this] { Gated("TFAutorizado", false, true); });
  cad->addAction(QStringLiteral("Atualiza Tabela IBPT"), this, [this] { AbrirTela("TFrmAtualizarTabelaIBPT"); });
  cad->addAction(QStringLiteral("Produto de Ativo Fixo"), this, [this] { Gated("TFMaterialConsumo", false, true); });
  cad->addAction(QStringLiteral("Parâmetros de e-mail"), this, [this] { Gated("TFConfiguraEmail", false, true); });
  cad->addAction(QStringLiteral("NCM Manualmente"), this, [this] { Gated("TfrmCadNCM", false, true); });
  cad->addAction(QStringLiteral("Operadora Cartão"), this, [this] { AbrirTela("TfrmCadOpCartao"); });
  cad->addAction(QStringLiteral("Serie NF-e"), this, [this] { AbrirTela("TfrmNumeroSerie"); });
  QMenu* sis = menuBar()->addMenu(QStringLiteral("Sistema"));
  sis->addAction(QStringLiteral("Configurar Certificado Digital"));
  sis->addAction(QStringLiteral("Configurar Nota fiscal"), this, [this] { AbrirTela("TfrmConfiguracoes"); });
  QMenu* rel = menuBar()->addMenu(QStringLiteral("Relatórios"));
  rel->addAction(QStringLiteral("Vendas"), this, [this] { RelatorioVendas(); });
}

void TFMenu::PedirEncerramento() {
  FEncerrar = true;
  FTimerSaneamento->stop();
  FTimerAvisos->stop();
  Dialogos().PedirSaida();
}

void TFMenu::Criacao() {
  DBGrid2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  if (!FOpcoes.hostInternet.isEmpty()) {
    int r = 1;
    try {
      r = TestaConexaoHost(10000, FOpcoes.hostInternet, FOpcoes.portaInternet);
    } catch (const EVIZuConexao&) {
      r = 1;
    }
    if (r != 0 && !MsgConfirma(QStringLiteral("Sem Conexão com Internet. Deseja continuar"))) PedirEncerramento();
  }
  if (!QFileInfo::exists(Q(FRaiz) + QStringLiteral("Connection.ini"))) {
    Atencao(QStringLiteral("Arquivo de configuração ausente.\n"
                           "Execute \"vizu --criar-usuario\" e \"vizu --criar-emitente\" para criá-lo."));
    PedirEncerramento();
    return;
  }
  const QDate hoje = Hoje();
  Edit2->setText((NomeMes(hoje) + QString::number(RetornaAno(hoje)).trimmed()).trimmed());
  QDir().mkpath(Q(FRaiz) + QStringLiteral("Arquivos_Pdf"));
  Titulo->setText(QStringLiteral("VIZu NF-e - Nota Fiscal Eletrônica ") + QString::number(RetornaAno(hoje)));
  Paineis[0]->setText(QStringLiteral(" Data :") + hoje.toString(QStringLiteral("dd/MM/yyyy")));
  Paineis[1]->setText(QStringLiteral("Emitente : "));
  Paineis[2]->setText(QStringLiteral("CNPJ : "));
  Paineis[3]->setText(QStringLiteral("Ambiente : "));
  Paineis[4]->setText(QStringLiteral("Versão : ") + VersaoExecutavel(QCoreApplication::applicationFilePath()));
  setWindowState(Qt::WindowMaximized);
  sv->hide();
}

void TFMenu::DefinirDados(TDados& dados) {
  FDados = &dados;
  // Notices that need no answer are told once, here, not in a box.
  if (!dados.AvisosDeStatus().isEmpty()) {
    const QString aviso = dados.AvisosDeStatus().join(' ');
    // One line, as high as the other panels; the whole text in the tip.
    AvisoStatus->setText(aviso.simplified());
    AvisoStatus->setToolTip(aviso);
    AvisoStatus->show();
  }
  FPreparacao = std::make_unique<TPreparacaoNFe>(*FNFe, dados, [this] { return Label9->text(); });
  PreencherEmitentes();
  DBGrid2->setFocus();
}

void TFMenu::PreencherEmitentes() {
  TConsulta& q = FDados->QEmitente;
  q.Abrir();
  DBGrid2->setRowCount(q.Quantidade());
  int linha = 0;
  for (q.Primeiro(); !q.Eof(); q.Proximo(), ++linha) {
    const QString campos[4] = {q.Texto("Nome"), q.Texto("Cnpj"), q.Texto("Endereco"), q.Texto("Numero")};
    for (int c = 0; c < 4; ++c) DBGrid2->setItem(linha, c, new QTableWidgetItem(campos[c]));
    // the row keeps its issuer's code: the pick is found by it
    DBGrid2->item(linha, 0)->setData(Qt::UserRole, q.Campo("Codigo"));
  }
  q.Primeiro();
  DBGrid2->setVerticalScrollBarPolicy(q.Quantidade() < 200 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  // Names and CNPJs whole: the columns as wide as their contents (the CNPJ's
  // at least a masked CNPJ's), the address taking what the panel has left.
  DBGrid2->resizeColumnsToContents();
  const QFontMetrics fm(DBGrid2->font());
  const int folga = 2 * fm.horizontalAdvance(QLatin1Char('M'));
  DBGrid2->setColumnWidth(
      1, std::max(DBGrid2->columnWidth(1), fm.horizontalAdvance(QStringLiteral("00.000.000/0000-00")) + folga));
  bitbtn1->setEnabled(false);
  CentralizarPainel();
}

bool TFMenu::EmitenteSelecionado() const { return Label6->text() != kSemEmitente; }

bool TFMenu::PermitidoComEmitente() {
  if (!CheckBox1->isChecked()) return true;
  Atencao(kNaoPermitido);
  return false;
}

void TFMenu::ClicarEmitente(int linha) {
  if (FDados == nullptr || linha < 0 || linha >= DBGrid2->rowCount() || DBGrid2->item(linha, 0) == nullptr) return;
  FEmitenteEscolhido = DBGrid2->item(linha, 0)->data(Qt::UserRole);
  if (!IrParaEmitenteEscolhido()) return;
  DBGrid2->selectRow(linha);
  mCnpj = FDados->QEmitente.Texto("Cnpj").toUpper();
  bitbtn1->setEnabled(true);
}

QDateTime TFMenu::AgoraNoEstado() const {
  if (FDados == nullptr) return DataHoraQt(DataHoraAtualNaUF(std::string()));
  // The issuer picked, by its key (another screen may have moved the shared
  // query); before any pick, the one under the grid's cursor.
  int codigo = FEmitenteEscolhido.isValid() ? FEmitenteEscolhido.toInt() : 0;
  try {
    if (codigo == 0 && !FDados->QEmitente.Vazia() && !FDados->QEmitente.Eof())
      codigo = FDados->QEmitente.Inteiro("Codigo");
  } catch (const std::exception&) {
    // an issuer row that cannot be read: the table's default zone
  }
  return vizu::AgoraNoEstado(*FDados, codigo);
}

QDate TFMenu::Hoje() const { return FOpcoes.hoje ? FOpcoes.hoje() : AgoraNoEstado().date(); }

bool TFMenu::IrParaEmitenteEscolhido() {
  if (FDados == nullptr || !FEmitenteEscolhido.isValid()) return false;
  TConsulta& q = FDados->QEmitente;
  if (q.Localizar(QStringLiteral("Codigo"), FEmitenteEscolhido)) return true;
  q.SetSQL(QStringLiteral("Select * from Emitente with (noLock)"));
  q.Abrir();
  return q.Localizar(QStringLiteral("Codigo"), FEmitenteEscolhido);
}

QString TFMenu::RaizXml(const QString& ambiente) const {
  return Q(FRaiz) + (ambiente.trimmed() == QLatin1String("1") ? QStringLiteral("XML_NFeTavro/")
                                                                : QStringLiteral("XML_NfeTeste/"));
}

void TFMenu::SelecionarEmitente() {
  if (FDados == nullptr || !bitbtn1->isEnabled() || !IrParaEmitenteEscolhido()) return;
  TConsulta& e = FDados->QEmitente;
  const QDate hoje = Hoje();
  mAno = QString::number(hoje.year());
  mMes = QStringLiteral("%1").arg(hoje.month(), 2, 10, QLatin1Char('0'));
  mMesAno = mAno.trimmed() + mMes;
  Panel1->hide();
  Label6->setText(QString::number(e.Inteiro("Codigo")));
  Label7->setText(e.Texto("Cnpj"));
  const QString ambiente = e.Texto("Ambiente");
  Label9->setText(ambiente);
  Paineis[1]->setText(QStringLiteral("Emitente :  ") + e.Texto("Nome").trimmed());
  Paineis[2]->setText(QStringLiteral("CNPJ :  ") + Label7->text());
  Paineis[3]->setText(QStringLiteral("Ambiente :  (") + ambiente +
                      (ambiente == QLatin1String("1") ? QStringLiteral(") - PRODUÇÃO") : QStringLiteral(") - TESTE")));
  const QString raiz = RaizXml(ambiente);
  const QString cnpj = Label7->text().trimmed();
  for (const QString& pasta : {raiz, raiz + cnpj + '/', raiz + cnpj + QStringLiteral("/NFe/"),
                               raiz + cnpj + QStringLiteral("/NFe/") + mMesAno}) {
    QDir().mkpath(pasta);
  }
  Login();
}

void TFMenu::SemEmitente() {
  CheckBox1->setChecked(true);
  Label6->setText(QStringLiteral("0"));
  Panel1->hide();
  // The side bar still opens only after a login: no screen is reachable
  // without one.
  Login();
}

void TFMenu::Login() {
  if (FDados == nullptr) return;
  TFAcesso acesso(*FDados, this);
  if (FOpcoes.executarModal(acesso) != QDialog::Accepted) {
    // The login's own way out (or its attempt limit) asked for the end.
    PedirEncerramento();
    return;
  }
  if (VerificarVersaoAposLogin(Q(FRaiz) + QStringLiteral("Connection.ini"), this)) {
    FEncerrar = true;
    return;
  }
  FLogado = true;
  sv->show();
  SanearNotasDoEmitente();
  FTimerAvisos->start(std::max(IntervaloAvisos, 1) * 1000);
}

namespace {

// One line per note: its name, then its answer or its state.
QString TextoNotasSemDesfecho(const std::vector<TNotaNomeada>& notas) {
  return QStringLiteral("Nota(s) enviada(s) por este computador ainda sem a resposta da SEFAZ:\n") +
         LinhasDasNotas(notas);
}

const QString kNaoDigitarDeNovo = '\n' + AvisoNaoDigitarDeNovo();

// Less the notes a sale screen of this program holds: it tells them itself.
std::vector<TNotaNomeada> ForaDasTelas(std::vector<TNotaNomeada> notas) {
  const QStringList retidas = TNotasDaTela::Retidas();
  std::erase_if(notas, [&](const TNotaNomeada& n) { return retidas.contains(n.chave); });
  return notas;
}

}  // namespace

void TFMenu::ContarDesfechos(const std::vector<TNotaNomeada>& desfechos, QStringList& falhas) {
  // This program's own notes, and those of copies of this computer that
  // have ended: each under what happened.
  // Each claimed before it is shown: another copy of this person may be
  // showing it now (its question before a send, its own look).
  std::vector<TNotaNomeada> proprias, deEncerradas;
  for (const TNotaNomeada& n : desfechos) (n.estacao == EstacaoAtual() ? proprias : deEncerradas).push_back(n);
  auto contar = [&](const QString& texto, const std::vector<TNotaNomeada>& lidas) {
    std::vector<TNotaNomeada> notas;
    try {
      notas = TomarAvisos(*FDados, lidas, EstacaoAtual());
    } catch (const std::exception& e) {
      falhas << QString::fromUtf8(e.what());
    }
    if (notas.empty()) return;
    Atencao(texto + LinhasDasNotas(notas) + kNaoDigitarDeNovo);
    try {
      MarcarDesfechosAvisados(*FDados, notas, EstacaoAtual());
    } catch (const std::exception& e) {
      falhas << QString::fromUtf8(e.what());
    }
  };
  // A note of this program may have been settled by this program too, by
  // the check of another of its screens after the screen that sent it closed.
  contar(QStringLiteral("Nota(s) enviada(s) por este programa cuja resposta da SEFAZ foi obtida depois, em outra "
                        "tela, outro programa ou computador:\n"),
         proprias);
  contar(QStringLiteral("Nota(s) enviada(s) por este computador que tiveram a resposta da SEFAZ depois que o "
                        "programa que as enviou foi fechado:\n"),
         deEncerradas);
}

void TFMenu::OlharDesfechos() {
  if (FDados == nullptr || !EmitenteSelecionado() || Label7->text().trimmed().isEmpty()) return;
  const QString cnpj = Label7->text().trimmed(), ambiente = Label9->text().trimmed();
  QStringList falhas;
  try {
    ContarDesfechos(ForaDasTelas(DesfechosParaAvisar(*FDados, cnpj, ambiente, EstacaoAtual())), falhas);
    // A note this program sent whose answer never came, and that no screen
    // holds, is asked about by the second look once the grace has passed.
    if (!FTimerSaneamento->isActive() && !ForaDasTelas(NotasSemDesfecho()).empty())
      FTimerSaneamento->start((std::max(CarenciaPendentes, 0) + 5) * 1000);
  } catch (const std::exception&) {
    // The database away: looked at again at the next turn.
  }
}

int TFMenu::SanearNotasDoEmitente(bool silencioso) {
  if (FDados == nullptr || !EmitenteSelecionado() || Label7->text().trimmed().isEmpty()) return 0;
  // Notes sent before a crash, a lost connection or a database restart get
  // their answer now; nothing is asked of the authority when there is none.
  // Those a copy of this program on this machine sent before it ended are
  // asked at once: no send of theirs is still running.
  const QString cnpj = Label7->text().trimmed(), ambiente = Label9->text().trimmed();
  QStringList falhas;
  std::vector<TNotaNomeada> saneadas, desfechos;
  int n = 0;
  try {
    // What became, meanwhile, of the notes this copy or an ended copy of
    // this computer sent, settled since by another copy, another
    // workstation or a recovery: the person who sent them never saw it
    // (a sale screen that holds one tells it itself). Read first: a
    // refused one gives its number back just below.
    desfechos = ForaDasTelas(DesfechosParaAvisar(*FDados, cnpj, ambiente, EstacaoAtual()));
    // Notes stored and never sent by copies of this machine that were killed
    // (or the machine turned off) give their numbers back.
    LiberarNotasDeCopiasEncerradas(*FDados, cnpj, EstacaoAtual());
    n = SanearNotasPendentes(
        *FDados, *FNFe, cnpj, ambiente, CarenciaPendentes, &falhas,
        [this] {
          if (FPreparacao) FPreparacao->getPrepararAmbiente();
        },
        EstacaoAtual(), &saneadas);
  } catch (const std::exception& e) {
    falhas << QString::fromUtf8(e.what());
  }
  // What this look settled, less the notes an open sale screen holds (it
  // tells them itself) and those another copy of this person is showing
  // now. The notices of those told here are claimed before the message
  // opens and cleared once it is closed; the notes another running copy,
  // another account or another computer sent keep their notice for it.
  const QStringList retidas = TNotasDaTela::Retidas();
  std::vector<TNotaNomeada> contadas, tomadas;
  for (const TNotaNomeada& s : saneadas) {
    if (retidas.contains(s.chave)) continue;
    TAvisoDaNota aviso = TAvisoDaNota::Alheio;
    try {
      aviso = TomarAviso(*FDados, s, EstacaoAtual(), false);
    } catch (const std::exception& e) {
      falhas << QString::fromUtf8(e.what());
    }
    if (aviso == TAvisoDaNota::JaContado) continue;
    if (aviso == TAvisoDaNota::Tomado) tomadas.push_back(s);
    contadas.push_back(s);
  }
  // A sale of this computer among them may have been authorised: the person
  // here is warned, as the notice warns, not to type it again.
  const bool desteComputador = std::any_of(contadas.begin(), contadas.end(), [](const TNotaNomeada& s) {
    return !s.estacao.isEmpty() && MesmoComputador(s.estacao, EstacaoAtual());
  });
  if (!contadas.empty()) {
    Atencao(QStringLiteral("%1 nota(s) enviada(s) sem resposta foram atualizadas pela consulta à SEFAZ:\n")
                .arg(contadas.size()) +
            LinhasDasNotas(contadas) +
            (desteComputador ? kNaoDigitarDeNovo : QStringLiteral("\nConfira a relação de notas.")));
    try {
      MarcarDesfechosAvisados(*FDados, tomadas, EstacaoAtual());
    } catch (const std::exception& e) {
      falhas << QString::fromUtf8(e.what());
    }
  }
  ContarDesfechos(desfechos, falhas);
  if (!falhas.isEmpty() && !silencioso)
    Atencao(QStringLiteral("Há notas enviadas sem resposta que não puderam ser consultadas agora; elas serão "
                           "consultadas de novo antes da próxima emissão:\n") +
            falhas.join('\n'));
  // A note still without its outcome is asked again once the grace has
  // passed (a batch in process then has its answer), until it has one.
  std::vector<TNotaNomeada> semDesfecho;
  try {
    semDesfecho = NotasSemDesfecho();
  } catch (const std::exception&) {
  }
  if (!semDesfecho.empty() || !falhas.isEmpty())
    FTimerSaneamento->start((std::max(CarenciaPendentes, 0) + 5) * 1000);
  if (!silencioso) AvisarNotasSemDesfecho();
  return n;
}

std::vector<TNotaNomeada> TFMenu::NotasSemDesfecho() {
  if (FDados == nullptr || !EmitenteSelecionado() || Label7->text().trimmed().isEmpty()) return {};
  return NotasSemDesfechoDaEstacao(*FDados, Label7->text().trimmed(), Label9->text().trimmed(), EstacaoAtual());
}

bool TFMenu::AvisarNotasSemDesfecho() {
  // A note this computer sent, by a session of the program that has ended,
  // whose fate is still unknown: the sale may have been authorised, so it
  // must not be typed again; nobody else will tell it.
  std::vector<TNotaNomeada> notas;
  try {
    notas = NotasSemDesfecho();
  } catch (const std::exception& e) {
    Atencao(QString::fromUtf8(e.what()));
    return true;
  }
  if (notas.empty()) return false;
  Atencao(TextoNotasSemDesfecho(notas) +
          QStringLiteral("\nNão digite estas vendas novamente: a SEFAZ pode tê-las autorizado. Localize cada nota no "
                         "Controle de Emissão e clique no ícone Reenvia para consultá-la."));
  return true;
}

QWidget* TFMenu::AbrirTela(const QString& nome) {
  if (auto it = FTelas.find(nome); it != FTelas.end() && it->second) {
    QWidget* tela = it->second;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(tela->parentWidget())) {
      sub->show();
      Mdi->setActiveSubWindow(sub);
    }
    tela->show();
    tela->raise();
    return tela;
  }
  for (const TTelaRegistrada& t : TelasRegistradas()) {
    if (t.nome.compare(nome, Qt::CaseInsensitive) != 0) continue;
    if (t.modal) {
      std::unique_ptr<QWidget> tela(t.criar(*this, this));
      if (auto* d = qobject_cast<QDialog*>(tela.get())) FOpcoes.executarModal(*d);
      return nullptr;
    }
    QWidget* tela = t.criar(*this, nullptr);
    QMdiSubWindow* sub = Mdi->addSubWindow(tela);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A screen that frees itself on closing takes its frame with it.
    connect(tela, &QObject::destroyed, sub, [sub] { sub->close(); });
    tela->show();
    sub->show();
    DentroDaArea(sub);
    FTelas[nome] = tela;
    return tela;
  }
  Atencao(QStringLiteral("A tela %1 não está disponível nesta versão.").arg(nome));
  return nullptr;
}

void TFMenu::AlternarMenuLateral() {
  if (Panel1->isVisible() || !FLogado) return;
  sv->setVisible(!sv->isVisible());
}

void TFMenu::AcessoRemoto() {
  if (!MsgConfirma(QStringLiteral("Confirma opção"))) return;
  const QString pasta = Q(FRaiz) + QStringLiteral("Lumeno Systems/Acesso/");
  if (!QDir(pasta).exists()) return;
  const QString programa = pasta + QStringLiteral("TeamViewerQS");
  if (QFileInfo(programa).isExecutable()) {
    QProcess::startDetached(programa, {});
  } else {
    Atencao(QStringLiteral("Aplicativo de acesso não localizado"));
  }
}

void TFMenu::VerificarDisponibilidade() {
  if (!EmitenteSelecionado()) return;
  if (!PermitidoComEmitente()) return;
  Dialogos().AbrirURL(QUrl(FOpcoes.urlDisponibilidade));
}

// ---- Sales report -----------------------------------------------------------------------------

std::unique_ptr<relatorio::TTrabalhoRelatorio> TFMenu::MontarRelatorioVendas(const QString& dataInicial,
                                                                             const QString& dataFinal) {
  const QDate inicio = QDate::fromString(dataInicial, QStringLiteral("dd/MM/yyyy"));
  const QDate fim = QDate::fromString(dataFinal, QStringLiteral("dd/MM/yyyy"));
  TConsulta& q = FDados->QPesqVendaNfe;
  q.Fechar();
  QString in;
  for (int i = 0; i < CfopsDoRelatorio().size(); ++i) in += (i ? QStringLiteral(",:p") : QStringLiteral(":p")) + QString::number(i);
  // The period runs to the end of its last day, and an item belongs to the
  // note of its own issuer and environment.
  q.SetSQL(QStringLiteral("Select i.Descricao,SUM(i.Qtde) as Qtde,sum(i.TotalItems) as Total,i.cfop\n"
                          "from VendaNfe n with (noLock)\n"
                          "Inner join ItensVendaNfe i on(n.numNota=i.NumeroNota and n.CnpjEmitente=i.EmitenteNota "
                          "and n.ambiente=i.AmbienteNota)\n"
                          "where i.cfop in(") +
           in +
           QStringLiteral(")\n"
                          "and n.dtEmissao >= :DataInicial and n.dtEmissao < :DataFinal\n"
                          "and n.Status=:pStatus\n"
                          "and n.CnpjEmitente=:PcnpjEmite\n"
                          "group by i.Descricao,i.cfop\n"
                          "order by i.cfop,i.Descricao"));
  for (int i = 0; i < CfopsDoRelatorio().size(); ++i) q.SetParametro(QStringLiteral("p%1").arg(i), CfopsDoRelatorio()[i]);
  q.SetParametro(QStringLiteral("DataInicial"), QDateTime(inicio, QTime(0, 0)));
  q.SetParametro(QStringLiteral("DataFinal"), QDateTime(fim.addDays(1), QTime(0, 0)));
  q.SetParametro(QStringLiteral("pStatus"), 100);
  q.SetParametro(QStringLiteral("PcnpjEmite"), Label7->text().trimmed());
  q.Abrir();
  if (q.Vazia() || !inicio.isValid() || !fim.isValid()) return nullptr;

  QString empresa, endereco, fone;
  if (!FDados->QEmitente.Eof()) {
    empresa = FDados->QEmitente.Texto("Nome");
    endereco = FDados->QEmitente.Texto("Endereco") + ',' + FDados->QEmitente.Texto("Numero");
    fone = FDados->QEmitente.Texto("Fone");
  }
  using namespace relatorio;
  auto trabalho = std::make_unique<TTrabalhoRelatorio>();
  trabalho->metadados.titulo = "RELAÇÃO DE NOTAS FISCAIS DE VENDA";
  TDocumentoRelatorio doc;
  const QFont titulo = Fonte(12, true), normal = Fonte(8), negrito = Fonte(8, true);
  constexpr int kEsq = 0x0001 | 0x0080, kDir = 0x0002 | 0x0080;  // left / right, vertically centred
  doc.titulo = TBanda{70, [=](TPintor& p, const QRectF& r, const TContextoBanda&) {
                        p.Texto(QRectF(r.x(), r.y(), r.width(), 20), QStringLiteral("RELAÇÃO DE NOTAS FISCAIS DE VENDA"),
                                titulo, 0x0004 | 0x0080);
                        p.Texto(QRectF(r.x(), r.y() + 22, r.width(), 14),
                                QStringLiteral("PERÍODO : %1 a %2").arg(dataInicial, dataFinal), normal, kEsq);
                        p.Texto(QRectF(r.x(), r.y() + 36, r.width(), 14), empresa, negrito, kEsq);
                        p.Texto(QRectF(r.x(), r.y() + 50, r.width(), 14),
                                endereco + QStringLiteral("   Fone: ") + fone, normal, kEsq);
                      }};
  const double w = MmParaPx(210 - 6 - 5.1);
  const auto colunas = [w](const QRectF& r) {
    return std::array<QRectF, 4>{QRectF(r.x(), r.y(), w * 0.55, r.height()),
                                 QRectF(r.x() + w * 0.55, r.y(), w * 0.13, r.height()),
                                 QRectF(r.x() + w * 0.68, r.y(), w * 0.16, r.height()),
                                 QRectF(r.x() + w * 0.84, r.y(), w * 0.16, r.height())};
  };
  doc.cabecalhoColunas = TBanda{16, [=](TPintor& p, const QRectF& r, const TContextoBanda&) {
                                  const auto c = colunas(r);
                                  p.Texto(c[0], QStringLiteral("DESCRIÇÃO"), negrito, kEsq);
                                  p.Texto(c[1], QStringLiteral("QTDE"), negrito, kDir);
                                  p.Texto(c[2], QStringLiteral("TOTAL"), negrito, kDir);
                                  p.Texto(c[3], QStringLiteral("P. MÉDIDO"), negrito, kDir);
                                  p.Linha(r.bottomLeft(), r.bottomRight());
                                }};
  double totalGeral = 0, totalGrupo = 0;
  QString grupo;
  const auto rodapeGrupo = [&](double total) {
    doc.detalhes.push_back(TBanda{18, [=](TPintor& p, const QRectF& r, const TContextoBanda&) {
                                    const auto c = colunas(r);
                                    p.Texto(c[0], QStringLiteral("TOTAL GRUPO"), negrito, kEsq);
                                    p.Texto(c[2], Dinheiro(total), negrito, kDir);
                                  }});
  };
  for (q.Primeiro(); !q.Eof(); q.Proximo()) {
    const QString cfop = q.Texto("cfop");
    if (cfop != grupo) {
      if (!grupo.isEmpty()) rodapeGrupo(totalGrupo);
      grupo = cfop;
      totalGrupo = 0;
      doc.detalhes.push_back(TBanda{18, [=](TPintor& p, const QRectF& r, const TContextoBanda&) {
                                      p.Texto(r, QStringLiteral("CFOP - ") + cfop, negrito, kEsq);
                                    }});
    }
    const QString descricao = q.Texto("Descricao");
    const double qtde = q.Real("Qtde");
    const double total = q.Real("Total");
    totalGrupo += total;
    totalGeral += total;
    doc.detalhes.push_back(TBanda{14, [=](TPintor& p, const QRectF& r, const TContextoBanda&) {
                                    const auto c = colunas(r);
                                    p.Texto(c[0], descricao, normal, kEsq, false);
                                    p.Texto(c[1], QLocale(QLocale::Portuguese, QLocale::Brazil).toString(qtde, 'f', 0),
                                            normal, kDir);
                                    p.Texto(c[2], Dinheiro(total), normal, kDir);
                                    p.Texto(c[3], Dinheiro(qtde != 0 ? total / qtde : 0.0), normal, kDir);
                                  }});
  }
  rodapeGrupo(totalGrupo);
  doc.sumario = TBanda{20, [=](TPintor& p, const QRectF& r, const TContextoBanda&) {
                         const auto c = colunas(r);
                         p.Linha(r.topLeft(), r.topRight());
                         p.Texto(c[0], QStringLiteral("TOTAL GERAL"), negrito, kEsq);
                         p.Texto(c[2], Dinheiro(totalGeral), negrito, kDir);
                       }};
  const QString agora = AgoraNoEstado().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
  doc.rodape = TBanda{14, [=](TPintor& p, const QRectF& r, const TContextoBanda& ctx) {
                        p.Texto(r, agora, normal, kEsq);
                        p.Texto(r, QStringLiteral("Página %1 de %2").arg(ctx.pagina).arg(ctx.totalPaginas), normal, kDir);
                      }};
  trabalho->Adicionar(std::move(doc));
  return trabalho;
}

void TFMenu::RelatorioVendas() {
  if (FDados == nullptr) return;
  std::unique_ptr<TFrmPeriodo> periodo(NovoPeriodoRelatorio(*this, this));
  FOpcoes.executarModal(*periodo);
  const auto trabalho = MontarRelatorioVendas(medataIRelacaoNota->text(), medataFRelacaoNota->text());
  if (!trabalho) {
    Atencao(QStringLiteral("Sem movimento"));
    return;
  }
  if (FOpcoes.visualizarRelatorio) {
    FOpcoes.visualizarRelatorio(*trabalho);
  } else {
    TRelatorioParaVisualizar r{*trabalho, QString(), QString::fromStdString(trabalho->metadados.titulo), QString()};
    VisualizarRelatorio(r);
  }
}

// ---- Exit -------------------------------------------------------------------------------------

int TFMenu::ExcluirNotasEmDigitacao() {
  if (FDados == nullptr || !EmitenteSelecionado() || Label7->text().trimmed().isEmpty()) return 0;
  // Only this workstation's notes of this issuer that were never sent:
  // other workstations may be typing theirs right now, and a note that may
  // have reached the authority waits for its protocol query. Their numbers
  // stay taken, for this workstation's next notes.
  return LiberarNotasNaoEnviadas(*FDados, Label7->text().trimmed(), EstacaoAtual());
}

void TFMenu::Sair() {
  // Not while an operation with the authority waits on its answer: the
  // status window lets this click through, and a question asked now would
  // stand in the middle of the send. The status window says what is going on.
  if (TOperacaoNFe::EmAndamento()) return;
  QString aviso = QStringLiteral("Antes de fechar, verifique se não tem nota em digitação para ser reenviada!");
  // The notes sent without an answer are named: they stay pending after the
  // exit, and the next start asks the authority about them.
  try {
    if (const std::vector<TNotaNomeada> notas = NotasSemDesfecho(); !notas.empty())
      aviso += "\n\n" + TextoNotasSemDesfecho(notas) +
               QStringLiteral("\nElas serão consultadas na SEFAZ quando o programa for aberto de novo.");
  } catch (const std::exception&) {
    // The exit goes on: the next start tells them.
  }
  Atencao(aviso);
  if (!MsgConfirma(QStringLiteral("CONFIRMA SAÍDA DO SISTEMA"))) return;
  try {
    ExcluirNotasEmDigitacao();
  } catch (const std::exception& e) {
    Atencao(QString::fromUtf8(e.what()));
  }
  FSaindo = true;
  FTimerSaneamento->stop();
  FTimerAvisos->stop();
  close();
  Dialogos().PedirSaida();
}

void TFMenu::closeEvent(QCloseEvent* evento) {
  // No close box: the window manager's close is refused; the exit and the
  // end of the program close it, never under an operation with the
  // authority (the program would end under it).
  if (TOperacaoNFe::EmAndamento()) {
    evento->ignore();
  } else if (FSaindo || FEncerrar || !evento->spontaneous()) {
    // The program leaves: the second look does not come any more.
    FTimerSaneamento->stop();
    FTimerAvisos->stop();
    evento->accept();
  } else {
    evento->ignore();
  }
}

void TFMenu::CentralizarPainel() {
  const QRect area = Mdi->viewport()->rect();
  // The issuer panel grows, within the area, to show the grid's columns.
  int colunas = DBGrid2->verticalHeader()->sizeHint().width() + 2 * DBGrid2->frameWidth();
  // (the last column stretches over whatever is left: its contents count)
  const int ultima = DBGrid2->columnCount() - 1;
  for (int c = 0; c < ultima; ++c) colunas += DBGrid2->columnWidth(c);
  if (ultima >= 0) {
    int largura = DBGrid2->horizontalHeader()->sectionSizeHint(ultima);
    for (int l = 0; l < DBGrid2->rowCount(); ++l)
      if (const QTableWidgetItem* i = DBGrid2->item(l, ultima))
        largura = std::max(largura, DBGrid2->fontMetrics().horizontalAdvance(i->text()) +
                                        2 * DBGrid2->fontMetrics().horizontalAdvance(QLatin1Char('M')));
    colunas += largura;
  }
  const QMargins m = Panel1->layout()->contentsMargins();
  const int largura = std::max(700, std::min(colunas + m.left() + m.right(), area.width()));
  if (largura != Panel1->width()) Panel1->resize(largura, Panel1->height());
  Panel1->move(std::max(0, area.center().x() - Panel1->width() / 2),
               std::max(0, area.center().y() - Panel1->height() / 2));
}

void TFMenu::resizeEvent(QResizeEvent* evento) {
  QMainWindow::resizeEvent(evento);
  CentralizarPainel();
}

void TFMenu::showEvent(QShowEvent* evento) {
  QMainWindow::showEvent(evento);
  CentralizarPainel();
  if (Panel1->isVisible()) DBGrid2->setFocus();
}

// ---- Status window ----------------------------------------------------------------------------

void TFMenu::StatusForm(const QString& texto) {
  if (frmStatus == nullptr) frmStatus = new TfrmStatus(this);
  frmStatus->lblStatus->setText(texto);
  frmStatus->move(geometry().center() - QPoint(frmStatus->width() / 2, frmStatus->height() / 2));
  frmStatus->show();
  frmStatus->raise();
  QCoreApplication::processEvents();
}

void TFMenu::AtualizarStatus(TStatusVIZuNFe status) {
  static const std::map<TStatusVIZuNFe, const char*> kTextos = {
      {stNFeStatusServico, "Verificando Status do servico..."},
      {stNFeRecepcao, "Enviando dados da NFe..."},
      {stNFeRetRecepcao, "Recebendo dados da NFe..."},
      {stNFeConsulta, "Consultando NFe..."},
      {stNFeCancelamento, "Enviando cancelamento de NFe..."},
      {stNFeInutilizacao, "Enviando pedido de Inutilização..."},
      {stNFeRecibo, "Consultando Recibo de Lote..."},
      {stNFeCadastro, "Consultando Cadastro..."},
      {stNFeEmail, "Enviando Email..."},
      {stNFeCCe, "Enviando Carta de Correção..."},
      {stNFeEvento, "Enviando Evento..."},
  };
  if (status == stIdle) {
    if (frmStatus != nullptr) frmStatus->hide();
  } else if (auto it = kTextos.find(status); it != kTextos.end()) {
    StatusForm(QString::fromUtf8(it->second));
    return;
  }
  QCoreApplication::processEvents();
}

QString TFMenu::GetEnderecoXML() const {
  if (FDados == nullptr || FDados->QEmitente.Eof()) return {};
  const TConsulta& e = FDados->QEmitente;
  return RaizXml(e.Texto("Ambiente")) + e.Texto("Cnpj").trimmed() + QStringLiteral("/NFe/") + mAno + mMes + '/';
}

}  // namespace vizu
