// The event panels: checks of the typed text, the event built from the
// selected row, the send, and the answer recorded. A correction letter's
// flag on the note and its log row are written together or not at all.
#include "app/fiscal/UEventosNFe.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

#include "app/data/EVIZuDados.h"
#include "app/data/UDados.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "app/shell/UCamposTela.h"
#include "app/shell/UFuncoes.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/fiscal/UOperacaoNFe.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/services/VIZuNFeAutorizacao.h"
#include "webservices/services/VIZuNFeEventos.h"
#include "webservices/messages/fscRetEnvEventoNFe.h"
#include "app/shell/UAvisosComuns.h"

namespace vizu {

namespace {

int gUltimaCarta = 0;

using comum::Aviso;

void Centralizar(QWidget* painel) {
  if (QWidget* pai = painel->parentWidget()) {
    painel->move((pai->width() - painel->width()) / 2, (pai->height() - painel->height()) / 2);
  }
  painel->show();
  painel->raise();
}

QString UsuarioLogado(TDados& dados) {
  return dados.QUsuarios.Vazia() || dados.QUsuarios.Eof() ? QString() : dados.QUsuarios.Texto("nome");
}

// The first answer of the last event reply; null when the reply has none.
const TRetInfEvento* PrimeiraResposta(TVIZuNFe& nfe) {
  const TRetEventoNFe& r = nfe.WebServices().EnvEvento().EventoRetorno();
  return r.retEvento.Count() > 0 ? &r.retEvento.Items(0)->RetInfEvento : nullptr;
}

QString SituacaoIndeterminada(const std::exception& e) {
  return QStringLiteral("Situação do evento indeterminada: a SEFAZ pode tê-lo registrado.\n") +
         QString::fromUtf8(e.what()) +
         QStringLiteral("\nA situação da nota foi mantida. Localize a Nota na relação e clique no ícone Atualiza "
                        "Status antes de enviar de novo.");
}

// Sends the event; a send whose outcome is unknown (the request left, no
// answer came) keeps the note as it is and tells the user.
bool EnviarOuAvisar(TVIZuNFe& nfe, std::int64_t lote) {
  try {
    nfe.EnviarEvento(lote);
    return true;
  } catch (const EVIZuNFeSituacaoIndeterminada& e) {
    Aviso(SituacaoIndeterminada(e));
    return false;
  }
}

// A panel over the control screen's list: drawn on the window's colour so
// the rows under it do not show through its labels.
void Opaco(QFrame* painel) {
  painel->setFrameShape(QFrame::Box);
  painel->setBackgroundRole(QPalette::Window);
  painel->setAutoFillBackground(true);
}

// Esc inside the panel runs `fechar`, before the screens' own Esc sees it.
void EscFecha(QWidget* painel, const std::function<void()>& fechar) {
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), painel);
  esc->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(esc, &QShortcut::activated, painel, [fechar] {
    // The panel stays while its event waits on the authority.
    if (!TOperacaoNFe::EmAndamento()) fechar();
  });
}

QToolButton* BotaoFechar(QWidget* pai) {
  auto* b = new QToolButton(pai);
  b->setText(QStringLiteral("X"));
  b->setToolTip(QStringLiteral("Fechar | "));
  return b;
}

}  // namespace

int CartasEnviadas(TDados& dados, const QString& chave) {
  TConsulta q(dados, "select count(*) as n from ControleCCorrecao with (noLock) where chave=:P0 and Status in ('135','136')");
  q.SetParametro(0, chave);
  q.Abrir();
  return q.Vazia() ? 0 : q.Inteiro("n");
}

// ---- Cancellation ---------------------------------------------------------------------------

TPainelCancelamento::TPainelCancelamento(TContextoFiscal contexto, QWidget* pai)
    : QFrame(pai), FContexto(std::move(contexto)) {
  setObjectName(QStringLiteral("Panel3"));
  Opaco(this);
  auto* l = new QVBoxLayout(this);
  Image3 = BotaoFechar(this);
  l->addWidget(Image3, 0, Qt::AlignRight);
  l->addWidget(new QLabel(QStringLiteral("Cancelamento da NF-e"), this));
  lbNota = new QLabel(this);
  lbNota->setObjectName(QStringLiteral("lbNota"));
  lbNota->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->addWidget(lbNota);
  l->addWidget(new QLabel(QStringLiteral("Justificativa"), this));
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setToolTip(QStringLiteral("Se não deseja mais cancelar, digite SAIR e feche o painel"));
  l->addWidget(Edit2);
  SpeedButton6 = new QPushButton(QStringLiteral("Confirma"), this);
  SpeedButton6->setObjectName(QStringLiteral("SpeedButton6"));
  l->addWidget(SpeedButton6);
  hide();
  connect(SpeedButton6, &QPushButton::clicked, this, [this] { Confirmar(); });
  // Enter in the justification confirms, as the button does.
  connect(Edit2, &QLineEdit::returnPressed, this, [this] { Confirmar(); });
  connect(Image3, &QToolButton::clicked, this, [this] {
    if (!TOperacaoNFe::EmAndamento()) hide();
  });
  EscFecha(this, [this] { hide(); });
}

bool TPainelCancelamento::Abrir(const TNotaSelecionada& nota) {
  if (nota.status != 100) {
    Aviso(QStringLiteral("Nota fiscal com status incompatível para Cancelamento"));
    return false;
  }
  // A justification typed for another note is not this one's.
  if (nota.id != FNota.id || nota.chaveNfe != FNota.chaveNfe) Edit2->clear();
  FNota = nota;
  // Rows of older programs hold no series: the key's (characters 23 to 25).
  QString serie = nota.serie.trimmed();
  if (serie.isEmpty() && nota.chaveNfe.size() == 44) serie = nota.chaveNfe.mid(22, 3);
  bool numerica = false;
  if (const int n = serie.toInt(&numerica); numerica) serie = QString::number(n);
  QString texto = QStringLiteral("NF-e %1   Série %2").arg(nota.numNota).arg(serie);
  if (!nota.cliente.trimmed().isEmpty()) texto += QStringLiteral("   ") + nota.cliente.trimmed();
  texto += QStringLiteral("\nChave %1").arg(nota.chaveNfe);
  lbNota->setText(texto);
  // Wide enough for the key and the labels, within the screen it lies on.
  QSize tamanho(std::max(sizeHint().width(), 420), sizeHint().height());
  if (const QWidget* pai = parentWidget()) tamanho = tamanho.boundedTo(pai->size());
  resize(tamanho);
  Centralizar(this);
  Edit2->setFocus();
  return true;
}

bool TPainelCancelamento::Confirmar() {
  // Not while another operation with the authority is under way (a second
  // click let through by the status window).
  TOperacaoNFe operacao;
  if (!operacao.Tomada()) return false;
  const QString justificativa = Edit2->text();
  if (justificativa.isEmpty()) {
    Aviso(QStringLiteral("Necessário informar justificativa. Se não deseja mais cancelar, digite sair"));
    Edit2->setFocus();
    return false;
  }
  if (justificativa.size() <= 15) {
    Aviso(QStringLiteral("Justificativa muito curta. Deve ser superior a 15."));
    Edit2->setFocus();
    return false;
  }
  if (!MsgConfirma(QStringLiteral("Tem certeza que deseja cancelar a nota ") + QString::number(FNota.numNota))) {
    return false;
  }
  // The status window lets clicks through while the authority answers.
  const TAcoesDesligadas desligadas{SpeedButton6, Edit2, Image3};
  bool gravou = false;
  ExecutarComando([&] {
    TVIZuNFe& nfe = FContexto.nfe;
    TDados& dados = FContexto.dados;
    PrepararComponente(FContexto);
    // The batch is numbered by the event's own time, the state's.
    const TDateTime agora = DataHoraAtualNaUF(nfe);
    const std::int64_t lote = NumeroLoteEvento(DataHoraQt(agora));
    nfe.NotasFiscais().Clear();
    nfe.EventoNFe().Evento.Clear();
    nfe.EventoNFe().idLote = lote;
    TInfEvento& e = nfe.EventoNFe().Evento.New()->InfEvento;
    e.chNFe = FNota.chaveNfe.toStdString();
    e.CNPJ = dados.QEmitente.Texto("Cnpj").trimmed().toStdString();
    e.dhEvento = agora;
    e.tpEvento = teCancelamento;
    e.detEvento.nProt = FNota.protocolo.trimmed().toStdString();
    e.detEvento.xJust = justificativa.toStdString();
    if (!EnviarOuAvisar(nfe, lote)) {
      hide();
      return;
    }

    const TRetInfEvento* r = PrimeiraResposta(nfe);
    const int codigo = r ? r->cStat : 0;
    const QString motivo = r ? QString::fromStdString(r->xMotivo) : QString();
    if (codigo == 135 || codigo == 155) {
      AtualizaStatusNota(dados, codigo, motivo, QString::fromStdString(r->nProt), UsuarioLogado(dados),
                         QString::fromStdString(r->chNFe), QString());
      hide();
      // The road ends with a word: the list alone does not tell the user
      // the authority took the cancellation.
      MensagemDialogo(QStringLiteral("NF-e %1 cancelada.\rProtocolo do cancelamento: %2\r%3")
                          .arg(FNota.numNota)
                          .arg(QString::fromStdString(r->nProt), motivo),
                      mbOk, QStringLiteral("Informação"), TTipoDialogo::Informacao);
      gravou = true;
      Edit2->clear();
      if (AoAtualizar) AoAtualizar();
    } else if (codigo == 573) {
      // The authority already holds this cancellation (an earlier reply was
      // lost): the note's status query brings it.
      Aviso(QStringLiteral("573 - ") + motivo + QStringLiteral(
                "\nO cancelamento já consta na SEFAZ. Localize a Nota na relação e clique no ícone Atualiza Status."));
      hide();
    } else {
      Aviso(QString::number(codigo));
      Aviso(QStringLiteral("Operação não realizada.\n") + motivo);
      hide();
    }
  });
  return gravou;
}

// ---- Correction letter ----------------------------------------------------------------------

TPainelCartaCorrecao::TPainelCartaCorrecao(TContextoFiscal contexto, QWidget* pai)
    : QFrame(pai), FContexto(std::move(contexto)) {
  setObjectName(QStringLiteral("PnCartaCorrecao"));
  Opaco(this);
  auto* l = new QVBoxLayout(this);
  Image1 = BotaoFechar(this);
  l->addWidget(Image1, 0, Qt::AlignRight);
  l->addWidget(new QLabel(QStringLiteral("Carta de Correção Eletrônica"), this));
  l->addWidget(new QLabel(QStringLiteral("Sequencia do evento :"), this));
  ComboBox1 = new QComboBox(this);
  for (int i = 1; i <= 10; ++i) ComboBox1->addItem(QString::number(i));
  l->addWidget(ComboBox1);
  l->addWidget(new QLabel(QStringLiteral("Correção a ser considerada :"), this));
  edTextoCorrecao = new QLineEdit(this);
  LimitarAColuna(edTextoCorrecao, u"ControleCCorrecao", u"Correcao");
  l->addWidget(edTextoCorrecao);
  BitBtn2 = new QPushButton(QStringLiteral("Confirma"), this);
  BitBtn4 = new QPushButton(QStringLiteral("Imprime"), this);
  BitBtn4->setEnabled(false);
  l->addWidget(BitBtn2);
  l->addWidget(BitBtn4);
  resize(480, 240);
  hide();
  connect(BitBtn2, &QPushButton::clicked, this, [this] { Confirmar(); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { Imprimir(); });
  connect(Image1, &QToolButton::clicked, this, [this] { Fechar(); });
  // Esc inside the panel closes the panel, as its close image does.
  EscFecha(this, [this] { Fechar(); });
}

int TPainelCartaCorrecao::UltimaCarta() { return gUltimaCarta; }

bool TPainelCartaCorrecao::Abrir(const TNotaSelecionada& nota) {
  if (!MsgConfirma(QStringLiteral("Confirma correção da nota ") + QString::number(nota.numNota))) return false;
  FNota = nota;
  // Each letter of a note must carry the next sequence: a repeated one is
  // refused by the authority, so the list starts after the letters sent.
  int seguinte = 1;
  if (!ExecutarComando([&] { seguinte = CartasEnviadas(FContexto.dados, nota.chaveNfe) + 1; })) return false;
  ComboBox1->setCurrentIndex(std::min(seguinte, 10) - 1);
  Centralizar(this);
  edTextoCorrecao->setFocus();
  return true;
}

bool TPainelCartaCorrecao::Confirmar() {
  // Not while another operation with the authority is under way (a second
  // click let through by the status window).
  TOperacaoNFe operacao;
  if (!operacao.Tomada()) return false;
  const QString texto = edTextoCorrecao->text();
  if (texto.isEmpty()) {
    Aviso(QStringLiteral("Necessário informar o texto"));
    return false;
  }
  if (texto.size() < 15) {
    Aviso(QStringLiteral("Correção menor que 15 caracteres. Favor completar."));
    return false;
  }
  if (!MsgConfirma(QStringLiteral("confirma correção"))) return false;
  // The status window lets clicks through while the authority answers. The
  // print button keeps what the letter's outcome gives it, and refuses meanwhile.
  const TAcoesDesligadas desligadas{BitBtn2, Image1, ComboBox1, edTextoCorrecao};
  bool gravou = false;
  return ExecutarComando([&] { gravou = Enviar(); }) && gravou;
}

bool TPainelCartaCorrecao::Enviar() {
  TVIZuNFe& nfe = FContexto.nfe;
  TDados& dados = FContexto.dados;
  const QString texto = edTextoCorrecao->text();
  PrepararComponente(FContexto);
  // One moment, the state's, for the event, its batch and the letter's row
  // (which the printed letter shows).
  const TDateTime agora = DataHoraAtualNaUF(nfe);
  const std::int64_t lote = NumeroLoteEvento(DataHoraQt(agora));
  // Notes an earlier action left loaded would make the component look for
  // the selected key among them and refuse the letter.
  nfe.NotasFiscais().Clear();
  nfe.EventoNFe().Evento.Clear();
  nfe.EventoNFe().idLote = lote;
  TInfEvento& e = nfe.EventoNFe().Evento.New()->InfEvento;
  e.chNFe = FNota.chaveNfe.toStdString();
  e.CNPJ = dados.QEmitente.Texto("Cnpj").trimmed().toStdString();
  e.dhEvento = agora;
  e.tpEvento = teCCe;
  e.nSeqEvento = ComboBox1->currentText().toInt();
  e.detEvento.xCorrecao = texto.toStdString();
  bool aceito = false;
  try {
    aceito = nfe.EnviarEvento(lote);
  } catch (const EVIZuNFeSituacaoIndeterminada& ex) {
    Aviso(SituacaoIndeterminada(ex));
    return false;
  }
  if (!aceito) {
    const TRetEventoNFe& r = nfe.WebServices().EnvEvento().EventoRetorno();
    throw std::runtime_error("Ocorreram erros ao enviar a Carta de Correção:\r\nLote: " + std::to_string(r.idLote) +
                             "\r\nAmbiente: " + TipoAmbienteParaTexto(r.tpAmb) + "\r\nOrgao: " +
                             std::to_string(r.cOrgao) + "\r\n\r\nStatus: " + std::to_string(r.cStat) +
                             "\r\nMotivo: " + r.xMotivo);
  }
  const TRetInfEvento* r = PrimeiraResposta(nfe);
  const int codigo = r ? r->cStat : 0;
  if (codigo != 135 && codigo != 136) {
    throw EVIZuDados(QStringLiteral("Ocorreu o seguinte erro ao enviar a carta de correção:\r\nCódigo:%1\r\nMotivo: %2")
                         .arg(codigo)
                         .arg(r ? QString::fromStdString(r->xMotivo) : QString())
                         .toStdString());
  }

  dados.IniciarTransacao();
  try {
    TConsulta& p = dados.QProcessa;
    p.SetSQL("update VendaNfe set Tipo=:P0 where id=:P1");
    p.SetParametro(0, QStringLiteral("Sim"));
    p.SetParametro(1, FNota.id);
    p.Executar();
    p.SetSQL(
        "insert into ControleCCorrecao (Data, Protocolo, NumeroNfe, chave, Correcao, sequencia, Status, Motivo, Usuario)"
        " values (:P0, :P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8) returning Codigo as codigo");
    const QVariant valores[] = {DataHoraQt(agora),
                                QString::fromStdString(r->nProt),
                                QString::number(FNota.numNota),
                                FNota.chaveNfe.left(44),
                                texto,  // whole, as the event carried it
                                ComboBox1->currentText(),
                                QString::number(codigo),
                                QString::fromStdString(r->xMotivo),
                                UsuarioLogado(dados)};
    for (int i = 0; i < 9; ++i) p.SetParametro(i, valores[i]);
    // The letter's own row, whatever another workstation logged meanwhile.
    p.Abrir();
    const int codigoCarta = p.Inteiro("codigo");
    p.Fechar();
    dados.Confirmar();
    gUltimaCarta = codigoCarta;
  } catch (...) {
    dados.Desfazer();
    throw;
  }
  Aviso(QString::fromStdString(r->xMotivo));
  edTextoCorrecao->clear();
  BitBtn4->setEnabled(true);
  return true;
}

void TPainelCartaCorrecao::Imprimir() {
  if (TOperacaoNFe::EmAndamento()) return;
  ExecutarComando([this] {
    TConsulta& q = FContexto.dados.QCCorrecao;
    q.SetSQL("select * from ControleCCorrecao with (noLock) where Codigo=:P0");
    q.SetParametro(0, gUltimaCarta);
    q.Abrir();
    if (!q.Vazia() && ImprimirCarta) ImprimirCarta(gUltimaCarta);
  });
}

void TPainelCartaCorrecao::Fechar() {
  // Not under its letter on the way: the period search would reopen the
  // list the letter is recorded against.
  if (TOperacaoNFe::EmAndamento()) return;
  edTextoCorrecao->clear();
  hide();
  if (AoAtualizar) AoAtualizar();
}

}  // namespace vizu
