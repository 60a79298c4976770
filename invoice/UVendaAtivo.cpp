// The fixed-asset sale screen: its pages, recipient, items, transport,
// billing, payment and references, and the hand-over to the emission road.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "app/data/UDados.h"
#include "app/fiscal/UOperacaoNFe.h"
#include "app/fiscal/UTelasFiscais.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "invoice/UClienteDaTela.h"
#include "invoice/UControlesTela.h"
#include "invoice/UDialogosVenda.h"
#include "invoice/UNumeroTela.h"
#include "invoice/UValoresItem.h"
#include "invoice/UVendaAtivoTela.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {

namespace {

// Brazilian Portuguese numbers with the thousands separator switched off; Dinheiro and Quantidade
// build on this locale.
QLocale LocaleAtivo() {
  QLocale l(QLocale::Portuguese, QLocale::Brazil);
  l.setNumberOptions(QLocale::OmitGroupSeparator);
  return l;
}

// "3000,00": two decimals, the comma, no thousands separator.
QString Dinheiro(double v) { return LocaleAtivo().toString(v, 'f', 2); }
QString Dinheiro(Currency v) { return Dinheiro(v.ToDouble()); }

// ",#0.00".
QString DinheiroMilhar(double v) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2); }
// With the group separator: 3000 shows as "3.000,00". The grid and the discount label use this
// form.
QString DinheiroMilhar(Currency v) { return DinheiroMilhar(v.ToDouble()); }

// A quantity as typed: "3", "1,5".
QString Quantidade(double v) { return LocaleAtivo().toString(v, 'f', QLocale::FloatingPointShortest); }
QString Quantidade(Currency v) { return Quantidade(v.ToDouble()); }

// The screen's three message kinds: information, warning, and a yes/no question that is true only
// on Sim.
void InformacaoAtivo(const QString& texto) {
  MensagemDialogo(texto, mbOk, QStringLiteral(" INFORMAÇÃO"), TTipoDialogo::Informacao);
}
void AvisoAtivo(const QString& texto) { MensagemDialogo(texto, mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso); }
bool PerguntaAtivo(const QString& texto) {
  return MensagemDialogo(texto, mbSim | mbNao, QStringLiteral("CONFIRMAÇÃO"), TTipoDialogo::Confirmacao) ==
         TResultadoModal::Sim;
}

// The object name is what Focar and the checks use to find a field by name. A maximo of 0 sets no
// typing limit.
QLineEdit* Campo(QWidget* pai, const char* nome, int maximo = 0, bool somenteLeitura = false) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(QString::fromLatin1(nome));
  // the limit binds what a person types, not a value the program places
  if (maximo > 0) LimitarDigitacao(e, maximo);
  e->setReadOnly(somenteLeitura);
  return e;
}

// An inicio of -1 leaves the list with no current item.
QComboBox* Lista(QWidget* pai, const char* nome, const QStringList& itens, int inicio = 0) {
  auto* c = new QComboBox(pai);
  c->setObjectName(QString::fromLatin1(nome));
  c->addItems(itens);
  c->setCurrentIndex(inicio);
  return c;
}

using controles::Filtrar;
using controles::Grade;
using controles::Limitar;

// The field's text is an amount as the screen reads it ("1.500" is one
// thousand five hundred; "1.50" and "-1" are none); otherwise the person is
// told, naming the field, which is shown with the focus.
bool NumeroNoCampo(QLineEdit* campo, const QString& nome, const LeitorTela& ler = LerValorTela) {
  // ValorAceito with this screen's warning dialog; the reader defaults to the money reader.
  return ValorAceito(campo, nome, AvisoAtivo, ler);
}

// The amounts read when their field is left: the names that the refusals
// give them, and how each is read (the volumes are a count, "1.500" fifteen
// hundred and "2,5" none; the others amounts). No name: not such a field.
struct TValorDoCampo {
  QString nome;
  LeitorTela ler;
};
// Looked up by the widget's address. Only Edit33, the volumes, is read as a whole count. A widget
// not listed gets an empty name and no reader, which the callers take as "not an amount field".
TValorDoCampo ValorDoCampo(const TFVendaAtivo& t, const QObject* campo) {
  const std::pair<const QObject*, const char*> nomes[] = {
      {t.EdtQtde, "QUANTIDADE "}, {t.EdtValorUnit, "VALOR "},   {t.edDesconto, "DESCONTO"},
      {t.edFrete, "(R$) Frete"},  {t.edSeguro, "(R$) Seguro"},  {t.Edit37, "PESO LÍQUIDO "},
      {t.Edit38, "PESO BRUTO "},  {t.Edit42, "Valor : da 1ª duplicata"}, {t.Edit44, "Valor : da 2ª duplicata"},
      {t.Edit46, "Valor : da 3ª duplicata"}, {t.Edit33, "QUANTIDADE "}};
  for (const auto& [c, nome] : nomes)
    if (c == campo)
      return {QString::fromUtf8(nome), campo == t.Edit33 ? LeitorTela(LerQuantidadeInteiraTela) : LerValorTela};
  return {};
}

// The duplicates' values: a value that is no amount is refused naming its
// field, and the note is not sent. Returns the field refused.
QLineEdit* ValorDeDuplicataRecusado(const std::initializer_list<std::pair<QLineEdit*, QLineEdit*>> duplicatas) {
  // n numbers the pairs from 1, so the message names the 1st, 2nd or 3rd duplicate.
  int n = 0;
  for (const auto& [numero, valor] : duplicatas) {
    ++n;
    // Only a duplicate left wholly blank is skipped; one with only a number still has its value
    // checked.
    if (numero->text().trimmed().isEmpty() && valor->text().trimmed().isEmpty()) continue;
    // The first refused value ends the scan; the duplicates after it are not read.
    if (!NumeroNoCampo(valor, QStringLiteral("Valor : da %1ª duplicata").arg(n))) return valor;
  }
  return nullptr;
}

}  // namespace

// ---- Construction ----------------------------------------------------------------------------

TFVendaAtivo::TFVendaAtivo(TAmbienteVendaAtivo ambiente, QWidget* pai) : QWidget(pai), FAmbiente(std::move(ambiente)) {
  setObjectName(QStringLiteral("TFVendaAtivo"));
  // An accepted close deletes the widget, which runs the destructor below.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("VENDA / DEVOLUÇÃO DE ATIVO FIXO E/OU MATERIAL DE CONSUMO"));
  // Both lambdas ask FAmbiente each time they are called, so the builder and the emission always
  // see the current issuer and environment.
  auto emitente = [this] { return Emitente(); };
  auto amb = [this] { return FAmbiente.ambiente ? FAmbiente.ambiente() : QString(); };
  // The builder is made first because the emission takes it by reference.
  FMontador = std::make_unique<TMontadorNFeAtivo>(*FAmbiente.nfe, *FAmbiente.dados, emitente, amb);
  FEmissao = std::make_unique<TEmissaoVendaAtivo>(*FAmbiente.nfe, *FAmbiente.dados, *FMontador,
                                                  FAmbiente.prepararAmbiente, emitente, amb);
  FEmissao->Danfe = FAmbiente.danfe;
  FEmissao->DefinirLayout = FAmbiente.definirLayout;
  FEmissao->PastaPrograma = FAmbiente.pastaPrograma;
  // The emission writes the note number back into the header field through this callback.
  FEmissao->Tela.MostrarNumero = [this](const QString& numero) { Edit7->setText(numero); };
  // The order matters: MontarTela creates the widgets that Ligar connects, and FormCreate then
  // fills them from the issuer row.
  MontarTela();
  Ligar();
  ManterNaTela(this);
  FFiltro = new FiltroTeclado(this, {.escFecha = true, .enterAvanca = true});
  // The filter sees every object's events in the application; eventFilter lets through anything
  // not inside this screen.
  qApp->installEventFilter(this);
  FormCreate();
}

TFVendaAtivo::~TFVendaAtivo() {
  // At shutdown qApp may already be gone when the screen is destroyed.
  if (qApp != nullptr) qApp->removeEventFilter(this);
  // The single-instance pointer is cleared only if it still names this screen.
  if (FVendaAtivo == this) FVendaAtivo = nullptr;
}

// One screen at a time: while one exists, a call returns it and ignores the new ambiente and
// parent.
TFVendaAtivo* CriarVendaAtivo(TAmbienteVendaAtivo ambiente, QWidget* pai) {
  if (FVendaAtivo == nullptr) FVendaAtivo = new TFVendaAtivo(std::move(ambiente), pai);
  return FVendaAtivo;
}

// 0 when no issuer provider is set.
int TFVendaAtivo::Emitente() const { return FAmbiente.emitente ? FAmbiente.emitente() : 0; }

void TFVendaAtivo::MontarTela() {
  // This fixed size is why the pages scroll, as the note below says.
  setFixedSize(938, 587);
  auto* raiz = new QVBoxLayout(this);

  auto* titulo = new QHBoxLayout;
  titulo->addWidget(new QLabel(QStringLiteral("VENDA / DEVOLUÇÃO DE ATIVO FIXO E/OU MATERIAL DE CONSUMO"), this), 1);
  BitBtn2 = new QPushButton(QStringLiteral("&Emite"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  Image1 = new QPushButton(QStringLiteral("X"), this);
  titulo->addWidget(BitBtn2);
  titulo->addWidget(Image1);
  raiz->addLayout(titulo);

  auto* cab = new QHBoxLayout;
  Edit2 = Campo(this, "Edit2", 0, true);
  Edit4 = Campo(this, "Edit4", 0, true);
  // Preset read-only values for the version, model and series labels; DadosDaTela reads the model
  // and series from these fields.
  Edit4->setText(QStringLiteral("4.00"));
  Edit5 = Campo(this, "Edit5", 0, true);
  Edit5->setText(QStringLiteral("55"));
  Edit6 = Campo(this, "Edit6", 0, true);
  Edit6->setText(QStringLiteral("001"));
  Edit7 = Campo(this, "Edit7", 0, true);
  Edit9 = Campo(this, "Edit9", 0, true);
  Edit10 = Campo(this, "Edit10", 0, true);
  const std::pair<const char*, QLineEdit*> cabecalho[] = {{"Status ", Edit2}, {"Versão XML", Edit4},
                                                          {"Modelo", Edit5},  {"Série", Edit6},
                                                          {"Número", Edit7},  {"UF", Edit9},
                                                          {"Município", Edit10}};
  for (const auto& [rotulo, e] : cabecalho) {
    cab->addWidget(new QLabel(QString::fromUtf8(rotulo), this));
    cab->addWidget(e);
  }
  raiz->addLayout(cab);

  PageControl1 = new QTabWidget(this);
  TabSheet1 = new QWidget;
  TabSheet8 = new QWidget;
  TabSheet9 = new QWidget;
  PageControl1->addTab(TabSheet1, QStringLiteral("Dados NF-e"));
  PageControl1->addTab(TabSheet8, QStringLiteral("Referenciar NF-e"));
  PageControl1->addTab(TabSheet9, QStringLiteral("Referenciar Cupom Fiscal"));
  raiz->addWidget(PageControl1);
  PageControl2 = new QTabWidget(this);
  TabSheet4 = new QWidget;
  TabSheet2 = new QWidget;
  TabSheet3 = new QWidget;
  TabSheet6 = new QWidget;
  TabSheet5 = new QWidget;
  TabSheet7 = new QWidget;
  PageControl2->addTab(TabSheet4, QStringLiteral("Destinatário"));
  PageControl2->addTab(TabSheet2, QStringLiteral("Produtos"));
  PageControl2->addTab(TabSheet3, QStringLiteral("Transporte"));
  PageControl2->addTab(TabSheet6, QStringLiteral("Cobrança"));
  PageControl2->addTab(TabSheet5, QStringLiteral("Informações Complementares"));
  PageControl2->addTab(TabSheet7, QStringLiteral("Referenciar Nota"));
  raiz->addWidget(PageControl2, 1);
  // The pages' controls are built on widgets that scroll inside their pages
  // (ConteudoRolavel): at their natural height they do not fit the room the
  // screen, sized for a 1366x768 screen, gives them.

  // ---- Dados NF-e ----
  {
    QWidget* p = ConteudoRolavel(TabSheet1);
    auto* f = new QFormLayout(p);
    // The state's time until the issuer is read (FormActivate sets it again).
    DateTimePicker1 = new QDateTimeEdit(AgoraNaUF(), p);
    // Disabled: the emission time is set by the program (FormActivate, BitBtn2Click) and is never
    // typed.
    DateTimePicker1->setEnabled(false);
    // DadosDaTela passes the index, so the order of the entries is the code sent; it starts on the
    // second.
    ComboBox1 = Lista(p, "ComboBox1", {"0 - Entrada", "1 - Saída"}, 1);
    cbIndPag = Lista(p, "cbIndPag", {"A vista", "A Prazo"});
    // DadosDaTela passes the index, not the code; cbPagChange and cbPagExit read the code from the
    // first two characters of the text.
    cbPag = Lista(p, "cbPag",
                  {"01-Dinheiro", "02-Cheque", "03-Cartão de Crédito", "04-Cartão de Débito", "05-Crédito Loja",
                   "10-Vale Alimentação", "11-Vale Refeição", "12-Vale Presente", "13-Vale Combustível",
                   "15-Boleto Bancário", "16-Depósito Bancário", "17-Pagamento Instantâneo(PIX)",
                   "18-Transferência Bancária,Carteira Digital", "19-Programa de Fidelidade,Cashback, Crédito Virtual",
                   "90-Sem pagamento", "98-Regime especial NFF", "99-Outros"});
    ComboBox3 = Lista(p, "ComboBox3", {"Normal", "Contigência-SVRS"});
    cbConsumidorFinal = Lista(p, "cbConsumidorFinal", {"0 - Não", "1 - Sim"});
    ComboBox8 = Lista(p, "ComboBox8",
                      {"1 - Operação interna", "2 - Operação Interestadual", "3 - Operação com Exterior"});
    cbIpinaBaseIcms = Lista(p, "cbIpinaBaseIcms", {"0 - Não", "1 - Sim"});
    ComboBox4 = Lista(p, "ComboBox4",
                      {"1 - NF-e Normal", "2 - NF-e Complementar", "3 - NF-e de ajuste", "4 - Devolução/Retorno"});
    // Starts empty with no current item; Dbl1Enter fills it from cadcfop when the focus enters.
    Dbl1 = Lista(p, "Dbl1", {}, -1);
    Edit8 = Campo(p, "Edit8", 0, true);
    // Four digits typed at most; the code picked from the list keeps its
    // whole text ("5.551"), which a length limit would cut.
    EdtCfopInicial = Campo(p, "EdtCfopInicial", 4, true);
    Filtrar(EdtCfopInicial, "[0-9]*");
    CheckBox1 = new QCheckBox(QStringLiteral("Data e hora de saída"), p);
    // Checked from the start, so the exit follows the emission time (SeguirSaida).
    CheckBox1->setChecked(true);
    DTDataSaida = new QDateTimeEdit(AgoraNaUF(), p);
    DTDataSaida->setObjectName(QStringLiteral("DTDataSaida"));
    // Minutes are what is shown, and what the note carries.
    DTDataSaida->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    Edit49 = Campo(p, "Edit49");
    Edit50 = Campo(p, "Edit50");
    Edit49->hide();
    Edit50->hide();
    f->addRow(QStringLiteral("Data de emissão"), DateTimePicker1);
    f->addRow(QStringLiteral("Tipo de documento"), ComboBox1);
    f->addRow(QStringLiteral("Indicação de Pagto"), cbIndPag);
    f->addRow(QStringLiteral("Forma de Pagamento"), cbPag);
    f->addRow(QStringLiteral("Forma de emissão"), ComboBox3);
    f->addRow(QStringLiteral("Consumidor Final"), cbConsumidorFinal);
    f->addRow(QStringLiteral("Destino da Operação"), ComboBox8);
    f->addRow(QStringLiteral("IPI na B.Cálculo ICMS"), cbIpinaBaseIcms);
    f->addRow(QStringLiteral("Finalidade de emissão"), ComboBox4);
    auto* natureza = new QHBoxLayout;
    natureza->addWidget(Dbl1);
    natureza->addWidget(Edit8, 1);
    f->addRow(QStringLiteral("Natureza da operação"), natureza);
    f->addRow(QStringLiteral("CFOP"), EdtCfopInicial);
    auto* saida = new QHBoxLayout;
    saida->addWidget(CheckBox1);
    saida->addWidget(DTDataSaida);
    f->addRow(saida);
  }

  // ---- References ----
  {
    auto* f = new QFormLayout(TabSheet8);
    cb1 = new QCheckBox(QStringLiteral("Referenciar"), TabSheet8);
    // 44 characters, the exact length SpeedButton6Click demands; the filter also lets commas
    // through.
    edChaveAcesso = Campo(TabSheet8, "edChaveAcesso", 44);
    Filtrar(edChaveAcesso, "[0-9,]*");
    SpeedButton6 = new QPushButton(QStringLiteral("Confirma"), TabSheet8);
    f->addRow(cb1, edChaveAcesso);
    f->addRow(SpeedButton6);
    auto* g = new QFormLayout(TabSheet9);
    Edit86 = Campo(TabSheet9, "Edit86", 15);
    EdNumeroCupom = Campo(TabSheet9, "EdNumeroCupom", 15);
    Filtrar(EdNumeroCupom, "[0-9]*");
    EdNCOO = Campo(TabSheet9, "EdNCOO", 14);
    Filtrar(EdNCOO, "[0-9]*");
    cbRefCupom = new QCheckBox(QStringLiteral(" Referenciar"), TabSheet9);
    SpeedButton8 = new QPushButton(QStringLiteral("Confirma"), TabSheet9);
    SpeedButton8->setToolTip(QStringLiteral("Confirma"));
    g->addRow(QStringLiteral("Modelo"), Edit86);
    g->addRow(QStringLiteral("Número ECF"), EdNumeroCupom);
    g->addRow(QStringLiteral("Número COO"), EdNCOO);
    g->addRow(cbRefCupom, SpeedButton8);
  }

  // ---- Destinatário ----
  {
    QWidget* p = ConteudoRolavel(TabSheet4);
    auto* l = new QVBoxLayout(p);
    auto* f = new QFormLayout;
    Edit14 = Campo(p, "Edit14");
    Edit15 = Campo(p, "Edit15");
    Filtrar(Edit15, "[0-9]*");
    Edit16 = Campo(p, "Edit16");
    Edit17 = Campo(p, "Edit17");
    Edit18 = Campo(p, "Edit18");
    Edit19 = Campo(p, "Edit19");
    Edit20 = Campo(p, "Edit20");
    Edit24 = Campo(p, "Edit24");
    Edit23 = Campo(p, "Edit23");
    Edit21 = Campo(p, "Edit21");
    MaskEdit3 = Campo(p, "MaskEdit3");
    // Typed, each takes what its customer column holds.
    for (const auto& [campo, coluna] : {std::pair{Edit14, u"Nome"}, std::pair{Edit15, u"cnpj"},
                                        std::pair{Edit16, u"IE"}, std::pair{Edit17, u"Endereco"},
                                        std::pair{Edit18, u"Numero"}, std::pair{Edit19, u"Complemento"},
                                        std::pair{Edit20, u"Bairro"}, std::pair{Edit24, u"Cidade"},
                                        std::pair{Edit23, u"Estado"}, std::pair{Edit21, u"Cep"},
                                        std::pair{MaskEdit3, u"Fone"}}) {
      LimitarAColuna(campo, u"Clientes", QStringView(coluna));
    }
    // Seven characters for the municipality code, typed or placed from the list by
    // DBLookupComboBox1Exit.
    Edit36 = Campo(p, "Edit36", 7);
    // A read-only one-character indicator, set by tpcontribuinteClick from the document and the
    // IE.
    Edit52 = Campo(p, "Edit52", 1, true);
    BitBtn1 = new QPushButton(QStringLiteral("&Pesquisa"), p);
    BtAltera = new QPushButton(QStringLiteral("&Altera"), p);
    BtCancela = new QPushButton(QStringLiteral("&Cancela"), p);
    BtGrava = new QPushButton(QStringLiteral("&Grava"), p);
    // Cancela and Grava are enabled only during an edit started by Altera.
    BtCancela->setEnabled(false);
    BtGrava->setEnabled(false);
    SpeedButton3 = new QPushButton(QStringLiteral("..."), p);
    // Hidden until SpeedButton3Click fills it and shows it.
    DBLookupComboBox1 = Lista(p, "DBLookupComboBox1", {}, -1);
    DBLookupComboBox1->hide();
    f->addRow(QStringLiteral("Nome / Razão Social  "), Edit14);
    f->addRow(QStringLiteral("CNPJ / CPF "), Edit15);
    f->addRow(QStringLiteral("IE"), Edit16);
    f->addRow(QStringLiteral("Logradouro "), Edit17);
    f->addRow(QStringLiteral("Número "), Edit18);
    f->addRow(QStringLiteral("Complemento "), Edit19);
    f->addRow(QStringLiteral("Bairro "), Edit20);
    f->addRow(QStringLiteral("Município "), Edit24);
    f->addRow(QStringLiteral("UF "), Edit23);
    f->addRow(QStringLiteral("CEP "), Edit21);
    f->addRow(QStringLiteral("Fone "), MaskEdit3);
    auto* mun = new QHBoxLayout;
    mun->addWidget(Edit36);
    mun->addWidget(SpeedButton3);
    mun->addWidget(DBLookupComboBox1, 1);
    f->addRow(QStringLiteral("Cod. Município"), mun);
    f->addRow(QStringLiteral("Tp"), Edit52);
    l->addLayout(f);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {BitBtn1, BtAltera, BtCancela, BtGrava}) botoes->addWidget(b);
    l->addLayout(botoes);
    // The customer pick list: shown by a name search, or by ColocarClientePorDocumento through
    // ListarDoDocumento when several rows share a document, and hidden after a pick.
    Panel19 = new QWidget(p);
    auto* lp = new QVBoxLayout(Panel19);
    DBGrid3 = Grade(Panel19, {"Nome / Razão Social", "CPF / CNPJ", "Cidade", "UF"});
    BitBtn10 = new QPushButton(QStringLiteral("Seleciona"), Panel19);
    BitBtn11 = new QPushButton(QStringLiteral("Fecha"), Panel19);
    lp->addWidget(DBGrid3);
    lp->addWidget(BitBtn10);
    lp->addWidget(BitBtn11);
    Panel19->hide();
    l->addWidget(Panel19);
  }

  // ---- Produtos ----
  {
    QWidget* p = ConteudoRolavel(TabSheet2);
    auto* l = new QVBoxLayout(p);
    auto* linha = new QHBoxLayout;
    Edit11 = Campo(p, "Edit11");
    // Money and quantity fields keep every character typed: the one reader
    // judges the text when the field is left and again before it is used.
    EdtQtde = Campo(p, "EdtQtde");
    EdtValorUnit = Campo(p, "EdtValorUnit");
    edDesconto = Campo(p, "edDesconto");
    // The discount starts as "0,00" and goes back to it after each added item and whenever the
    // field is left empty.
    edDesconto->setText(QStringLiteral("0,00"));
    edtCfopItem = Campo(p, "edtCfopItem", 0, true);
    DBLookupComboBox2 = Lista(p, "DBLookupComboBox2", {}, -1);
    BitBtn7 = new QPushButton(QStringLiteral("&Pesquisa"), p);
    BitBtn8 = new QPushButton(QStringLiteral("&Adiciona"), p);
    // Adiciona waits for a product search that finds something: BitBtn7Click enables it and each
    // add disables it again.
    BitBtn8->setEnabled(false);
    BitBtn5 = new QPushButton(QStringLiteral("&Remove "), p);
    // A hidden copy of the quantity, written when the quantity field is left and on each add.
    Edit47 = Campo(p, "Edit47");
    Edit47->hide();
    const std::pair<const char*, QWidget*> campos[] = {{"DESCRIÇÃO ", Edit11},  {nullptr, BitBtn7},
                                                       {"QUANTIDADE ", EdtQtde}, {"VALOR ", EdtValorUnit},
                                                       {"DESCONTO", edDesconto}, {"CFOP", edtCfopItem},
                                                       {nullptr, DBLookupComboBox2}};
    for (const auto& [rotulo, w] : campos) {
      if (rotulo != nullptr) linha->addWidget(new QLabel(QString::fromUtf8(rotulo), p));
      linha->addWidget(w);
    }
    linha->addWidget(BitBtn8);
    linha->addWidget(BitBtn5);
    l->addLayout(linha);
    // Ten columns, matching the ten texts AtualizarGradeItens writes for each row; Pedido and Item
    // stay empty.
    DBGrid2 = Grade(p, {"Código", "Descrição Produto", "UND", "Qtde", "R$ Unitário", "Desconto", "R$ Total", "CFOP",
                        "Pedido", "Item"});
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    l->addWidget(DBGrid2, 1);
    auto* totais = new QHBoxLayout;
    Edit25 = Campo(p, "Edit25", 0, true);
    Edit25->setText(QStringLiteral("0,00"));
    // The item count and the quantity total, both kept by BitBtn8Click.
    Label49 = new QLabel(QStringLiteral("0"), p);
    Label61 = new QLabel(QStringLiteral("0"), p);
    lbTotalDescontos = new QLabel(QStringLiteral("0,00"), p);
    totais->addWidget(new QLabel(QStringLiteral("Total de Item(ns) "), p));
    totais->addWidget(Label49);
    totais->addWidget(new QLabel(QStringLiteral("Qtde Total  "), p));
    totais->addWidget(Label61);
    totais->addWidget(new QLabel(QStringLiteral("Total Desconto"), p));
    totais->addWidget(lbTotalDescontos);
    totais->addWidget(new QLabel(QStringLiteral("Total da Nota Fiscal "), p));
    totais->addWidget(Edit25);
    l->addLayout(totais);
  }

  // ---- Transporte ----
  {
    QWidget* p = ConteudoRolavel(TabSheet3);
    auto* f = new QFormLayout(p);
    ComboBox6 = Lista(p, "ComboBox6",
                      {"0 - Contratação do Frete por conta do Remetente(CIF)",
                       "1 - Contratação do Frete por conta do Destinatário(FOB);",
                       "2 - Contratação do Frete por conta de Terceiros",
                       "3 - Transporte próprio por Conta do Remetente",
                       "4 - Transporte próprio por Conta do Destinatário", "9 - Sem Ocorrência de Frete"});
    Edit22 = Campo(p, "Edit22");
    Edit26 = Campo(p, "Edit26");
    Edit27 = Campo(p, "Edit27");
    // The UF fields take two characters.
    Edit28 = Campo(p, "Edit28", 2);
    Edit29 = Campo(p, "Edit29");
    Edit30 = Campo(p, "Edit30");
    // The plate takes up to seven upper-case letters and digits.
    Edit31 = Campo(p, "Edit31", 7);
    Filtrar(Edit31, "[0-9A-Z]*");
    Edit32 = Campo(p, "Edit32", 2);
    Edit33 = Campo(p, "Edit33");
    Edit34 = Campo(p, "Edit34");
    Edit35 = Campo(p, "Edit35");
    Edit37 = Campo(p, "Edit37");
    Edit38 = Campo(p, "Edit38");
    edFrete = Campo(p, "edFrete");
    edSeguro = Campo(p, "edSeguro");
    BitBtn4 = new QPushButton(QStringLiteral("Pesquisa"), p);
    f->addRow(QStringLiteral("Tipo de Frete"), ComboBox6);
    const std::pair<const char*, QLineEdit*> campos[] = {
        {"RAZÃO SOCIAL ", Edit22}, {"ENDEREÇO ", Edit26},       {"MUNICÍPIO ", Edit27},    {"UF ", Edit28},
        {"CNPJ :", Edit29},        {"INSC.  ESTADUAL ", Edit30}, {"PLACA VEÍCULO ", Edit31}, {"UF ", Edit32},
        {"QUANTIDADE ", Edit33},   {"ESPECIE ", Edit34},         {"MARCA ", Edit35},         {"PESO LÍQUIDO ", Edit37},
        {"PESO BRUTO ", Edit38},   {"(R$) Frete", edFrete},      {"(R$) Seguro", edSeguro}};
    for (const auto& [rotulo, e] : campos) f->addRow(QString::fromUtf8(rotulo), e);
    f->addRow(BitBtn4);
  }

  // ---- Cobrança ----
  {
    QWidget* p = ConteudoRolavel(TabSheet6);
    auto* f = new QFormLayout(p);
    // Each duplicate has a hidden text copy of its due date, kept in dd/MM/yyyy by dateChanged;
    // DadosDaTela sends that text, not the date edit's value.
    auto duplicata = [&](const char* n, const char* v, const char* vc, QLineEdit*& numero, QDateEdit*& data,
                         QLineEdit*& valor, QLineEdit*& oculto) {
      numero = Campo(p, n);
      data = new QDateEdit(AgoraNaUF().date(), p);
      valor = Campo(p, v);
      oculto = Campo(p, vc);
      oculto->hide();
      auto* linha = new QHBoxLayout;
      linha->addWidget(new QLabel(QStringLiteral("Número Fatura :"), p));
      linha->addWidget(numero);
      linha->addWidget(new QLabel(QStringLiteral("Vencimento :"), p));
      linha->addWidget(data);
      linha->addWidget(new QLabel(QStringLiteral("Valor :"), p));
      linha->addWidget(valor);
      f->addRow(linha);
      QObject::connect(data, &QDateEdit::dateChanged, oculto,
                       [oculto](const QDate& d) { oculto->setText(d.toString(QStringLiteral("dd/MM/yyyy"))); });
    };
    duplicata("Edit41", "Edit42", "Vc1", Edit41, DateTimePicker2, Edit42, Vc1);
    duplicata("Edit43", "Edit44", "Vc2", Edit43, DateTimePicker3, Edit44, Vc2);
    duplicata("Edit45", "Edit46", "Vc3", Edit45, DateTimePicker4, Edit46, Vc3);
  }

  // ---- Informações Complementares ----
  {
    QWidget* p = ConteudoRolavel(TabSheet5);
    auto* l = new QVBoxLayout(p);
    Memo3 = new QPlainTextEdit(p);
    Memo4 = new QPlainTextEdit(p);
    // 1000 characters for the notes to the tax authority, 500 for those to the taxpayer.
    Limitar(Memo3, 1000);
    Limitar(Memo4, 500);
    l->addWidget(new QLabel(QStringLiteral("INFORMAÇÕES AO FÍSICO"), p));
    l->addWidget(Memo3);
    l->addWidget(new QLabel(QStringLiteral("INFORMAÇOES AO CONTRIBUINTE"), p));
    l->addWidget(Memo4);
    // Hidden memos and fields that take the emission's answer (MostrarRetorno) and the tax amounts
    // (BitBtn2Click).
    Memo1 = new QPlainTextEdit(p);
    Memo2 = new QPlainTextEdit(p);
    Memo1->hide();
    Memo2->hide();
    Edit72 = Campo(p, "Edit72");
    edFederal = Campo(p, "edFederal");
    edEstadual = Campo(p, "edEstadual");
    edMunicipal = Campo(p, "edMunicipal");
    edTotalImposto = Campo(p, "edTotalImposto");
    for (QLineEdit* e : {Edit72, edFederal, edEstadual, edMunicipal, edTotalImposto}) e->hide();
  }
}

void TFVendaAtivo::Ligar() {
  // Wraps a handler so that a std::exception becomes a warning instead of leaving the slot; the
  // handlers connected without it (close, Fecha, Altera, Cancela, the CFOP lists, the references)
  // get no such catch.
  auto guarda = [](auto f) {
    return [f] {
      try {
        f();
      } catch (const std::exception& e) {
        AvisoAtivo(QString::fromUtf8(e.what()));
      }
    };
  };
  connect(Image1, &QPushButton::clicked, this, [this] { Image1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, guarda([this] { BitBtn2Click(); }));
  connect(BitBtn1, &QPushButton::clicked, this, guarda([this] { BitBtn1Click(); }));
  connect(BitBtn10, &QPushButton::clicked, this, guarda([this] { BitBtn10Click(); }));
  connect(BitBtn11, &QPushButton::clicked, this, [this] { BitBtn11Click(); });
  // A double-click on a customer row picks it, as Seleciona and Enter on the list do.
  connect(DBGrid3, &QTableWidget::cellDoubleClicked, this, guarda([this] { BitBtn10Click(); }));
  connect(BtAltera, &QPushButton::clicked, this, [this] { BtAlteraClick(); });
  connect(BtCancela, &QPushButton::clicked, this, [this] { BtCancelaClick(); });
  connect(BtGrava, &QPushButton::clicked, this, guarda([this] { BtGravaClick(); }));
  connect(SpeedButton3, &QPushButton::clicked, this, guarda([this] { SpeedButton3Click(); }));
  // activated fires only on a person's choice, not when SpeedButton3Click clears and refills the
  // list.
  connect(DBLookupComboBox1, qOverload<int>(&QComboBox::activated), this, guarda([this] { DBLookupComboBox1Exit(); }));
  connect(Dbl1, qOverload<int>(&QComboBox::activated), this, [this](int i) { Dbl1Click(i); });
  connect(DBLookupComboBox2, qOverload<int>(&QComboBox::activated), this, [this](int i) { DBLookupComboBox2Click(i); });
  connect(BitBtn7, &QPushButton::clicked, this, guarda([this] { BitBtn7Click(); }));
  connect(BitBtn8, &QPushButton::clicked, this, guarda([this] { BitBtn8Click(); }));
  connect(BitBtn5, &QPushButton::clicked, this, guarda([this] { BitBtn5Click(); }));
  connect(BitBtn4, &QPushButton::clicked, this, guarda([this] { BitBtn4Click(); }));
  connect(Edit31, &QLineEdit::textChanged, this, [this] { Edit31Change(); });
  // The note's total follows what it is reckoned from: the items (added and
  // removed), the freight, the insurance and the recipient's state and IE.
  for (QLineEdit* e : {edFrete, edSeguro, Edit23, Edit16})
    connect(e, &QLineEdit::textChanged, this, [this] { AtualizarTotal(); });
  // activated rather than an index change: cbPagExit's reset to index 0 does not open the dialogs
  // again.
  connect(cbPag, qOverload<int>(&QComboBox::activated), this, guarda([this] { cbPagChange(); }));
  connect(CheckBox1, &QCheckBox::toggled, this, [this] { SeguirSaida(); });
  // Applied once now, so the exit field starts disabled, matching the checked box.
  SeguirSaida();
  connect(SpeedButton6, &QPushButton::clicked, this, [this] { SpeedButton6Click(); });
  connect(SpeedButton8, &QPushButton::clicked, this, [this] { SpeedButton8Click(); });
  connect(PageControl2, &QTabWidget::currentChanged, this, [this] {
    if (PageControl2->currentWidget() == TabSheet2) Edit11->setFocus();
  });

  // The emission talks back to the screen only through these callbacks.
  TTelaEmissaoAtivo& t = FEmissao->Tela;
  t.HabilitarEmite = [this](bool b) { BitBtn2->setEnabled(b); };
  t.MostrarRetorno = [this](const QString& m1, const QString& m2, const QString& status, const QString& codigo) {
    Memo1->setPlainText(m1);
    Memo2->setPlainText(m2);
    Edit2->setText(status);
    Edit72->setText(codigo);
  };
  // The field is found by its object name; an unknown name does nothing.
  t.Focar = [this](const QString& nome) {
    auto* w = findChild<QWidget*>(nome);
    if (w == nullptr) return;
    // The page that holds the field is shown first: a field on a hidden
    // page takes no focus.
    for (QTabWidget* abas : {PageControl1, PageControl2}) {
      for (int i = 0; i < abas->count(); ++i)
        if (abas->widget(i)->isAncestorOf(w)) abas->setCurrentIndex(i);
    }
    w->setFocus();
  };
  t.finalizaForm = [this](const QString& numero) { finalizaForm(numero); };
  t.chamarelacaoNota = [this] {
    if (FAmbiente.mostrarControle) FAmbiente.mostrarControle();
    // FFechando lets closeEvent accept the close even with a note on its way or a customer edit
    // open.
    FFechando = true;
    close();
  };
}

// ---- Life cycle ------------------------------------------------------------------------------

void TFVendaAtivo::ReabrirEmitente(const QString& sql) {
  // The shared issuer query is reopened with this screen's issuer code and placed on its first
  // row; the checks elsewhere read that current row.
  TConsulta& e = Dados().QEmitente;
  e.SetSQL(sql);
  e.SetParametro(0, Emitente());
  e.Abrir();
  e.Primeiro();
}

void TFVendaAtivo::FormCreate() {
  // Called once, from the constructor: no items, and the due dates on today.
  MtbItensAtivo.clear();
  ReabrirEmitente(QStringLiteral("Select * from emitente with (noLock) where codigo=:P0"));
  // The due dates start on the issuer's state's today, as the note is dated.
  const QDate hoje = AgoraNoEstado(Dados(), Emitente()).date();
  // The three due dates and their hidden texts start on the same day.
  for (QDateEdit* d : {DateTimePicker2, DateTimePicker3, DateTimePicker4}) d->setDate(hoje);
  for (QLineEdit* v : {Vc1, Vc2, Vc3}) v->setText(hoje.toString(QStringLiteral("dd/MM/yyyy")));
  PageControl2->setCurrentWidget(TabSheet4);
  Lin = 1;
  Col = 1;
}

QDateTime TFVendaAtivo::AgoraNaUF() const {
  // Without the NF-e component, the computer's own clock is used.
  return DataHoraQt(FAmbiente.nfe != nullptr ? DataHoraAtualNaUF(*FAmbiente.nfe) : Now());
}

void TFVendaAtivo::FormShow() {
  // Runs once, on the first show: freight and insurance start at 0, and their textChanged
  // connections reckon the total again.
  edFrete->setText(QStringLiteral("0"));
  edSeguro->setText(QStringLiteral("0"));
  // Only the first duplicate's date is set again here; FormCreate set all three.
  DateTimePicker2->setDate(AgoraNoEstado(Dados(), Emitente()).date());
  PageControl1->setCurrentWidget(TabSheet1);
}

void TFVendaAtivo::FormActivate() {
  if (FAmbiente.prepararAmbiente) FAmbiente.prepararAmbiente();
  PageControl2->setCurrentWidget(TabSheet4);
  ReabrirEmitente(QStringLiteral("Select * from Emitente with (noLock)\nwhere codigo=:P0"));
  TConsulta& e = Dados().QEmitente;
  // An issuer code with no row leaves the header's UF, municipality and number as they were.
  if (!e.Vazia()) {
    Edit9->setText(e.Texto("UF"));
    Edit10->setText(e.Texto("Municipio"));
    const QString amb = e.Texto("Ambiente");
    // Ambiente 1 shows the production counter and 2 the homologation one, padded to nine digits:
    // 123 shows as 000000123. Any other value leaves the number as it was.
    if (amb == QLatin1String("1")) Edit7->setText(QString::number(e.Inteiro("NumeroNFProd")).rightJustified(9, '0'));
    if (amb == QLatin1String("2")) Edit7->setText(QString::number(e.Inteiro("NumeroNFHomolg")).rightJustified(9, '0'));
  }
  Edit2->setText(QStringLiteral("Em Digitação...."));
  // The memos start empty once; coming back to the screen keeps what the
  // reference buttons added.
  if (!FAtivada) {
    Memo3->clear();
    Memo4->clear();
    // The dates and times offered are the issuer's state's, as the note's
    // emission time is: read once the component knows the issuer's state.
    const QDateTime agora = AgoraNaUF();
    // The emission and the exit offered are the same moment.
    DateTimePicker1->setDateTime(agora);
    DTDataSaida->setDateTime(agora);
    SeguirSaida();
    FAtivada = true;
  }
  // The issuer's regime may have changed meanwhile.
  AtualizarTotal();
  ComboBox1->setFocus();
}

void TFVendaAtivo::SeguirSaida() {
  const bool naEmissao = CheckBox1->isChecked();
  DTDataSaida->setEnabled(!naEmissao);
  // While the box is checked, the exit copies the emission time, so both are the same when sent.
  if (naEmissao) DTDataSaida->setDateTime(DateTimePicker1->dateTime());
}

void TFVendaAtivo::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Only the first show goes on: a later show neither runs FormShow nor connects again.
  if (FMostrado) return;
  FMostrado = true;
  // Inside an MDI subwindow each activation runs FormActivate again; a top-level window runs it
  // only here.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    connect(sub, &QMdiSubWindow::aboutToActivate, this, [this] {
      try {
        FormActivate();
      } catch (const std::exception& ex) {
        AvisoAtivo(QString::fromUtf8(ex.what()));
      }
    });
  }
  // FormShow runs before FormActivate, so the first total is reckoned with freight and insurance
  // at 0.
  FormShow();
  try {
    FormActivate();
  } catch (const std::exception& ex) {
    AvisoAtivo(QString::fromUtf8(ex.what()));
  }
}

void TFVendaAtivo::Image1Click() { close(); }

void TFVendaAtivo::closeEvent(QCloseEvent* e) {
  // The screen is not closed under a note on its way.
  if (!FFechando && TOperacaoNFe::EmAndamento()) {
    e->ignore();
    return;
  }
  // An open customer edit also blocks the close, unless the emission itself is closing the screen.
  if (!FFechando && ClienteEmEdicao) {
    InformacaoAtivo(QStringLiteral("ANTES DE SAIR, SALVE OU CANCELE...."));
    e->ignore();
    return;
  }
  // Cleared here as well, so CriarVendaAtivo makes a new screen even before the deferred delete
  // has run.
  if (FVendaAtivo == this) FVendaAtivo = nullptr;
  e->accept();
}

bool TFVendaAtivo::eventFilter(QObject* objeto, QEvent* evento) {
  // This screen's own controls, also when it sits inside the main window's area.
  if (!objeto->isWidgetType() || !isAncestorOf(static_cast<QWidget*>(objeto))) return false;
  if (evento->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(evento);
    // Enter on the customer list, or on its viewport, which receives the key, picks the row;
    // returning true keeps the key from going on.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
        (objeto == DBGrid3 || objeto == DBGrid3->viewport())) {
      try {
        BitBtn10Click();
      } catch (const std::exception& ex) {
        AvisoAtivo(QString::fromUtf8(ex.what()));
      }
      return true;
    }
    return false;
  }
  if (evento->type() == QEvent::FocusIn) {
    // Only an entry from another field: not the window activated again nor
    // the list's own drop-down closing.
    if (!EntrouNoCampo(evento)) return false;
    // Entering either CFOP list refills it from the table.
    if (objeto == Dbl1) Dbl1Enter();
    if (objeto == DBLookupComboBox2) DBLookupComboBox2Enter();
    return false;
  }
  if (evento->type() == QEvent::FocusOut) {
    // Set when the person must go back to the field just left.
    bool ficar = false;
    try {
      if (objeto == Edit15) {
        // Left by Tab, Enter or a click: the document names the recipient
        // (the search takes the typed document itself, and "Emite" one typed
        // alone, so that its refusal is told once).
        const Qt::FocusReason razao = static_cast<QFocusEvent*>(evento)->reason();
        QWidget* destino = QApplication::focusWidget();
        if (razao != Qt::PopupFocusReason && razao != Qt::ActiveWindowFocusReason && destino != BitBtn1 &&
            !(ClienteAtual == 0 && destino == BitBtn2))
          ConferirDocumentoCliente();
      }
      // Another name typed over the customer on the note is searched.
      if (objeto == Edit14) cliente_tela::SaidaDoNome(*this, evento);
      // An amount is read when the person leaves its field (not when a
      // message box or a list takes the focus).
      if (SaiuDoCampo(evento)) {
        if (objeto == EdtQtde) EdtQtdeExit();
        if (objeto == EdtValorUnit) ficar = !EdtValorUnitExit();
        if (objeto == edDesconto) edDescontoExit();
        // An amount field left non-empty is read once more by its own reader; a refusal throws
        // into the catch below.
        const TValorDoCampo valor = ValorDoCampo(*this, objeto);
        auto* campo = static_cast<QLineEdit*>(objeto);
        if (!valor.nome.isEmpty() && !campo->text().trimmed().isEmpty()) valor.ler(campo->text(), valor.nome);
      }
      // The payment list is left for another field of the screen (its own
      // dialog taking the focus is no leaving: the dialog's answer stands).
      // Left for "Emite" (its click or Alt+E), the payment is checked, and
      // told once, by "Emite" itself: putting cash back here would let the
      // click send a cash note nobody chose.
      if (objeto == cbPag && SaiuDoCampo(evento) && isAncestorOf(QApplication::focusWidget()) &&
          QApplication::focusWidget() != BitBtn2)
        cbPagExit();
    } catch (const std::exception& ex) {
      // Left for the button that reads the field again ("Adiciona" for the
      // item's, "Emite" for the others), the refusal is told once, by it.
      const bool item = objeto == EdtQtde || objeto == EdtValorUnit || objeto == edDesconto;
      const QWidget* destino = QApplication::focusWidget();
      // A field with no amount name (the document, the payment list) always warns; an amount field
      // warns unless the focus went to the button that reads it again.
      if (ValorDoCampo(*this, objeto).nome.isEmpty() || destino == nullptr || destino != (item ? BitBtn8 : BitBtn2)) {
        AvisoAtivo(QString::fromUtf8(ex.what()));
        ficar = true;
      }
    }
    if (ficar) {
      // Only the screen's own fields ask to keep the focus.
      auto* campo = static_cast<QWidget*>(objeto);
      // Deferred to the event loop, so it runs after the focus change in progress has finished.
      QTimer::singleShot(0, campo, [campo] { campo->setFocus(); });
    }
  }
  return false;
}

// ---- Recipient -------------------------------------------------------------------------------

void TFVendaAtivo::CopiarCliente() {
  TConsulta& q = Dados().QClientes;
  // Copies the current row of QClientes, so callers must have placed it on the chosen row first.
  ClienteAtual = q.Inteiro("Codigo");
  Edit14->setText(q.Texto("Nome"));
  Edit17->setText(q.Texto("Endereco"));
  Edit18->setText(q.Texto("Numero"));
  Edit15->setText(q.Texto("cnpj"));
  Edit16->setText(q.Texto("IE"));
  Edit19->setText(q.Texto("Complemento"));
  Edit20->setText(q.Texto("Bairro"));
  Edit21->setText(q.Texto("Cep"));
  Edit24->setText(q.Texto("Cidade"));
  Edit23->setText(q.Texto("Estado"));
  MaskEdit3->setText(q.Texto("Fone"));
  // CEP and phone as the row stores them; with a customer placed, DadosDaTela sends these rather
  // than the fields.
  CepClienteAtual = q.Texto("Cep");
  FoneClienteAtual = q.Texto("Fone");
  // Runs before the name and document are saved below, so those take whatever it leaves in the
  // fields.
  tpcontribuinteClick();
  NomeClienteAtual = Edit14->text();
  DocumentoClienteAtual = Edit15->text();
  // A new customer starts with no document told, no list document and a fresh field snapshot.
  DocumentoDito.clear();
  DocumentoDaLista.clear();
  CamposDoCliente.clear();
  // What each field showed from the row; ConferirCamposDoCliente compares the fields with it
  // before a send.
  for (QLineEdit* e : {Edit16, Edit17, Edit18, Edit19, Edit20, Edit24, Edit23, Edit21, MaskEdit3})
    CamposDoCliente.emplace_back(e, e->text());
  // A customer without a code gets one from the municipality list.
  if (!q.Campo("CodigoMun").isNull()) CamposDoCliente.emplace_back(Edit36, Edit36->text());
  AtualizarTotal();
}

void TFVendaAtivo::BitBtn1Click() {
  TConsulta& q = Dados().QClientes;
  // The document emptied: no customer is on the note any more.
  if (Edit15->text().trimmed().isEmpty() && ClienteAtual != 0 && !ClienteEmEdicao) EsvaziarDestinatario();
  // Another name typed over the customer on the note is a search by it:
  // the name never goes on the note beside that customer's document.
  const bool nomeSobreCliente = cliente_tela::NomeSobreCliente(*this);
  // A name alone, or a name typed over the placed customer, is searched with LIKE on both sides:
  // "SILVA" finds any name that contains it.
  if ((!Edit14->text().isEmpty() && Edit15->text().isEmpty()) || nomeSobreCliente) {
    q.SetSQL(QStringLiteral("Select * from Clientes with (noLock) where Nome Like :P0"));
    q.SetParametro(0, "%" + Edit14->text() + "%");
    q.Abrir();
    if (q.Vazia()) {
      // Name not found: the placed customer's name is put back.
      if (nomeSobreCliente) Edit14->setText(NomeClienteAtual);
      AvisoAtivo(QStringLiteral("Cliente não localizado") +
                 (nomeSobreCliente ? QStringLiteral("\r") + cliente_tela::Continua(*this) : QString()));
      return;
    }
    // A list from a name search belongs to no document.
    DocumentoDaLista.clear();
    cliente_tela::ListarClientes(DBGrid3, q);
    // The first row is selected and focused, so Enter or Seleciona picks at once.
    DBGrid3->setCurrentCell(0, 0);
    Panel19->show();
    DBGrid3->setFocus();
    return;
  }
  // A CNPJ/CPF typed over the customer on the note names another customer:
  // the note's recipient becomes that row whole (while the customer's row is
  // being changed the document is an edit).
  const bool sobreCliente = !Edit14->text().isEmpty();
  const bool outroDocumento = !ClienteEmEdicao && Edit15->text() != DocumentoClienteAtual;
  // Nothing to search when the document is empty, or when a name is shown with the placed
  // customer's own document.
  if (Edit15->text().isEmpty() || (sobreCliente && !outroDocumento)) return;
  if (ColocarClientePorDocumento(Edit15->text()) == cliente_tela::TPorDocumento::Nenhum) {
    // With no customer placed, the document is remembered as told, so leaving the field does not
    // tell it again.
    if (ClienteAtual == 0) DocumentoDito = Edit15->text().trimmed();
    InformacaoAtivo(QStringLiteral("CLIENTE NÃO LOCALIZADO"));
    // Typed over the customer on the note: the note keeps that customer.
    if (sobreCliente && ClienteAtual != 0) {
      Edit14->setText(NomeClienteAtual);
      Edit15->setText(DocumentoClienteAtual);
    }
  }
}

cliente_tela::TPorDocumento TFVendaAtivo::ColocarClientePorDocumento(const QString& documento) {
  TConsulta& q = Dados().QClientes;
  q.SetSQL(QStringLiteral("Select * from Clientes with (noLock) where Cnpj=:P0"));
  q.SetParametro(0, documento);
  q.Abrir();
  if (q.Vazia()) return cliente_tela::TPorDocumento::Nenhum;
  // Several customers under one document: the person picks the note's.
  if (q.Quantidade() > 1) {
    cliente_tela::ListarDoDocumento(*this, q, documento);
    return cliente_tela::TPorDocumento::Lista;
  }
  // A list of another document's customers has no pick to wait for.
  if (!DocumentoDaLista.isEmpty()) Panel19->hide();
  q.Primeiro();
  ColocarLinhaDoCliente();
  return cliente_tela::TPorDocumento::Colocado;
}

void TFVendaAtivo::ColocarLinhaDoCliente() {
  TConsulta& q = Dados().QClientes;
  const QVariant mun = q.Campo("CodigoMun");
  // The row's municipality code when it has one; otherwise a fixed code for a city named exactly
  // "FORTALEZA".
  if (!mun.isNull()) Edit36->setText(QString::number(mun.toLongLong()));
  else if (q.Texto("Cidade") == QLatin1String("FORTALEZA")) Edit36->setText(QStringLiteral("2304400"));
  else Edit36->clear();  // nothing of the customer before stays
  CopiarCliente();
}

bool TFVendaAtivo::ConferirDocumentoCliente(bool naEmissao) {
  // No check while one is running (its own dialogs move the focus), while the row is being edited,
  // while a note is on its way, or while the document still matches the placed customer.
  if (FConferindoDocumento || ClienteEmEdicao || TOperacaoNFe::EmAndamento() ||
      Edit15->text() == DocumentoClienteAtual)
    return true;
  // With no customer placed, a document typed alone names one; beside a
  // typed name it is the search's to read.
  const bool sozinho = ClienteAtual == 0;
  if (sozinho && !Edit14->text().trimmed().isEmpty()) return true;
  FConferindoDocumento = true;
  // A scope guard: FConferindoDocumento is reset on every return below, and on an exception.
  struct TFim {
    bool& b;
    ~TFim() { b = false; }
  } fim{FConferindoDocumento};
  const QString documento = Edit15->text().trimmed();
  if (documento.isEmpty()) {
    // Emptied to change the customer: the note has none until one is
    // placed (by name or by document), nothing of the one before.
    EsvaziarDestinatario();
    return true;
  }
  // Its answer already told and the field left unchanged: told once
  // ("Emite" still refuses it aloud).
  if (!naEmissao && sozinho && documento == DocumentoDito) return false;
  switch (ColocarClientePorDocumento(documento)) {
    case cliente_tela::TPorDocumento::Colocado:
      return true;
    case cliente_tela::TPorDocumento::Lista:
      // Only during an emission is the person sent to the list and told; either way false stops
      // the caller.
      if (naEmissao) {
        // Pressed from another page: the list is shown, and picked from.
        PageControl2->setCurrentWidget(TabSheet4);
        DBGrid3->setFocus();
        InformacaoAtivo(QStringLiteral("O CNPJ/CPF %1 é de %2 clientes cadastrados: escolha na lista o cliente da "
                                       "nota.\rNada foi enviado.")
                            .arg(documento)
                            .arg(DBGrid3->rowCount()));
      }
      return false;
    case cliente_tela::TPorDocumento::Nenhum:
      break;
  }
  if (sozinho) {
    // Remembered, so the same document left unchanged is not told again.
    DocumentoDito = documento;
    // Kept as typed, to be corrected; the note has no recipient.
    InformacaoAtivo(QStringLiteral("CLIENTE NÃO LOCALIZADO\rO CNPJ/CPF %1 não é de um cliente cadastrado: nenhum "
                                   "cliente está no destinatário.")
                        .arg(documento));
    return false;
  }
  // Not a registered customer: the note keeps the one placed, whole.
  Edit14->setText(NomeClienteAtual);
  Edit15->setText(DocumentoClienteAtual);
  InformacaoAtivo(QStringLiteral("CLIENTE NÃO LOCALIZADO\rO CNPJ/CPF %1 não é de um cliente cadastrado: o "
                                 "destinatário continua sendo %2 (%3).")
                      .arg(documento, NomeClienteAtual, DocumentoClienteAtual));
  return false;
}

void TFVendaAtivo::EsvaziarDestinatario() {
  // The name field is not among those passed, so a typed name stays.
  cliente_tela::Esvaziar(*this, {Edit15, Edit16, Edit52, Edit17, Edit18, Edit19, Edit20, Edit21, Edit23, Edit24,
                                 Edit36, MaskEdit3});
  for (QString* c : {&CepClienteAtual, &FoneClienteAtual}) c->clear();
  CamposDoCliente.clear();
  AtualizarTotal();
}

bool TFVendaAtivo::ConferirCamposDoCliente() {
  // No customer placed: there is nothing to compare.
  if (ClienteAtual == 0) return true;
  // Labels for the message; a field not listed is named by its object name.
  static const std::pair<const char*, const char*> rotulos[] = {
      {"Edit16", "IE"},          {"Edit17", "Logradouro"}, {"Edit18", "Número"}, {"Edit19", "Complemento"},
      {"Edit20", "Bairro"},      {"Edit24", "Município"},  {"Edit23", "UF"},     {"Edit21", "CEP"},
      {"MaskEdit3", "Fone"},     {"Edit36", "Cod. Município"}};
  for (const auto& [campo, salvo] : CamposDoCliente) {
    // Only the first field that differs is told and focused.
    if (campo->text() == salvo) continue;
    QString rotulo = campo->objectName();
    for (const auto& [nome, texto] : rotulos)
      if (campo->objectName() == QLatin1String(nome)) rotulo = QString::fromUtf8(texto);
    PageControl2->setCurrentWidget(TabSheet4);
    InformacaoAtivo(QStringLiteral("O campo %1 mostra \"%2\", mas o cadastro de %3 tem \"%4\".\rA nota leva o "
                                   "cadastro do cliente: para levar o que a tela mostra, use Altera e Grava; Altera "
                                   "e Cancela trazem de volta o cadastro.\rNada foi enviado.")
                        .arg(rotulo, campo->text(), NomeClienteAtual, salvo));
    campo->setFocus();
    return false;
  }
  return true;
}

void TFVendaAtivo::BitBtn10Click() {
  // Nothing changes when AbrirClienteEscolhido gives false.
  if (!cliente_tela::AbrirClienteEscolhido(DBGrid3, Dados().QClientes)) return;
  TConsulta& q = Dados().QClientes;
  const QVariant mun = q.Campo("CodigoMun");
  // Unlike ColocarLinhaDoCliente, a row without a code leaves the municipality code empty, with no
  // city default.
  Edit36->setText(mun.isNull() ? QString() : QString::number(mun.toLongLong()));
  CopiarCliente();
  Panel19->hide();
}

void TFVendaAtivo::BitBtn11Click() { cliente_tela::ListaFechada(*this, InformacaoAtivo); }

void TFVendaAtivo::tpcontribuinteClick() {
  // Counted before trimming, so a space makes the length wrong.
  const qsizetype n = Edit15->text().size();
  if (n != 11 && n != 14) {
    AvisoAtivo(QStringLiteral(
        "CFP ou CNPJ inválido\rVerifique se consta Caracteres não válidos com espaço,\".\" ou \"-\".\rOu "
        "quantidade de dígitos diferente de 11 e 14"));
    for (QLineEdit* e : {Edit14, Edit15, Edit16, Edit52, Edit17, Edit18, Edit19, Edit20, Edit22, Edit23, Edit24,
                         Edit36, MaskEdit3})
      e->clear();
    return;
  }
  const QString doc = Edit15->text().trimmed();
  // For a CNPJ, 1 with an IE, 2 when the IE is ISENTO (over the 1) and 9 without one; a CPF always
  // gets 9.
  if (doc.size() == 14) {
    if (!Edit16->text().isEmpty()) Edit52->setText(QStringLiteral("1"));
    if (Edit16->text() == QLatin1String("ISENTO")) Edit52->setText(QStringLiteral("2"));
    if (Edit16->text().isEmpty()) Edit52->setText(QStringLiteral("9"));
  } else if (doc.size() == 11) {
    Edit52->setText(QStringLiteral("9"));
  }
}

void TFVendaAtivo::BtAlteraClick() {
  if (ClienteAtual == 0) {
    InformacaoAtivo(QStringLiteral("ALTERAÇÃO INVÁLIDA.\rNECESSÁRIO PESQUISA DE CLIENTE"));
    return;
  }
  // While ClienteEmEdicao is set, a changed document counts as an edit (BitBtn1Click and
  // ConferirDocumentoCliente skip their search) and closing is refused.
  ClienteEmEdicao = true;
  BtCancela->setEnabled(true);
  BtGrava->setEnabled(true);
  BtAltera->setEnabled(false);
}

void TFVendaAtivo::RecolocarClienteSalvo() {
  TConsulta& q = Dados().QClientes;
  // Read again by code, the saved row replaces what the fields show.
  q.SetSQL(QStringLiteral("Select * from Clientes with (noLock) where Codigo=:P0"));
  q.SetParametro(0, ClienteAtual);
  q.Abrir();
  q.Primeiro();
  if (!q.Vazia()) ColocarLinhaDoCliente();
}

void TFVendaAtivo::BtCancelaClick() {
  // The buttons are reset even when no edit was open.
  const bool emEdicao = ClienteEmEdicao;
  ClienteEmEdicao = false;
  BtCancela->setEnabled(false);
  BtGrava->setEnabled(false);
  BtAltera->setEnabled(true);
  if (!emEdicao || ClienteAtual == 0) return;
  // The change undone: the fields show the customer's row as saved again.
  RecolocarClienteSalvo();
}

void TFVendaAtivo::BtGravaClick() {
  // Stored as shown, or refused naming the field, the change still open.
  if (ClienteEmEdicao && ClienteAtual != 0 &&
      !TextosCabem({{Edit14, "Nome / Razão Social", Edit14->text(), "Clientes", "Nome"},
                    {Edit15, "CNPJ / CPF", Edit15->text(), "Clientes", "cnpj"},
                    {Edit16, "IE", Edit16->text(), "Clientes", "IE"},
                    {Edit19, "Complemento", Edit19->text(), "Clientes", "Complemento"},
                    {MaskEdit3, "Fone", MaskEdit3->text(), "Clientes", "Fone"},
                    {Edit21, "CEP", Edit21->text(), "Clientes", "Cep"},
                    {Edit17, "Logradouro", Edit17->text(), "Clientes", "Endereco"},
                    {Edit18, "Número", Edit18->text(), "Clientes", "Numero"},
                    {Edit20, "Bairro", Edit20->text(), "Clientes", "Bairro"},
                    {Edit24, "Município", Edit24->text(), "Clientes", "Cidade"},
                    {Edit23, "UF", Edit23->text(), "Clientes", "Estado"}},
                   AvisoAtivo)) {
    return;
  }
  BtCancela->setEnabled(false);
  BtGrava->setEnabled(false);
  BtAltera->setEnabled(true);
  if (!ClienteEmEdicao || ClienteAtual == 0) return;
  // A No cancels the edit and puts back the saved row.
  if (!PerguntaAtivo(QStringLiteral("CONFIRMA ALTERAÇÃO"))) {
    BtCancelaClick();
    return;
  }
  // Read by the screen's integer reader; if it throws, the guarded handler shows the warning and
  // nothing is stored.
  const int mun = LerInteiroTela(Edit36->text().trimmed());
  // The address goes with the rest: the note reads the customer row.
  TConsulta& p = Dados().QProcessa;
  p.SetSQL(QStringLiteral(
      "Update Clientes set Nome=:P0, cnpj=:P1, IE=:P2, Complemento=:P3, Fone=:P4, CodigoMun=:P5, Cep=:P6, "
      "Endereco=:P7, Numero=:P8, Bairro=:P9, Cidade=:P10, Estado=:P11 where Codigo=:P12"));
  const QVariantList v{Edit14->text(), Edit15->text(), Edit16->text(), Edit19->text(), MaskEdit3->text(),
                       mun,            Edit21->text(), Edit17->text(), Edit18->text(), Edit20->text(),
                       Edit24->text(), Edit23->text(), ClienteAtual};
  // P0..P12 follow the list: name, document, IE, complement, phone, municipality code, CEP,
  // street, number, district, city, state, then the customer code for the where.
  for (int i = 0; i < v.size(); ++i) p.SetParametro(i, v[i]);
  p.Executar();
  ClienteEmEdicao = false;
  // The customer on the note is the row as saved: its postcode, phone,
  // state and IE, which the note and the checks before it read, too.
  RecolocarClienteSalvo();
  InformacaoAtivo(QStringLiteral("REGISTRO GRAVADO COM SUCESSO"));
}

void TFVendaAtivo::SpeedButton3Click() {
  // The municipalities of the state typed in Edit23, by name; each item's data is the code, read
  // as a real and cut to an integer.
  DBLookupComboBox1->show();
  TConsulta& q = Dados().QCodMunicipio;
  q.SetSQL(QStringLiteral("select * from CodMunicipio with (noLock) where uf=:P0 order by nome"));
  q.SetParametro(0, Edit23->text().trimmed());
  q.Abrir();
  DBLookupComboBox1->clear();
  for (int i = 0; i < q.Quantidade(); ++i) {
    q.IrPara(i);
    DBLookupComboBox1->addItem(q.Texto("NOME"), static_cast<qlonglong>(q.Real("Codigo")));
  }
  DBLookupComboBox1->setFocus();
}

void TFVendaAtivo::DBLookupComboBox1Exit() {
  // No choice (index -1) leaves the code as it was; either way the list hides and its query
  // closes.
  if (DBLookupComboBox1->currentIndex() >= 0)
    Edit36->setText(QString::number(DBLookupComboBox1->currentData().toLongLong()));
  DBLookupComboBox1->hide();
  Dados().QCodMunicipio.Fechar();
}

// ---- Nature of operation and CFOP ------------------------------------------------------------

namespace {
// The CFOP rows in the order of `sql`, read through the data module's CFOP
// query, into the list (showing `campo`) and into `linhas`, which keeps
// them for the pick.
void EncherCfop(TConsulta& q, const QString& sql, QComboBox* lista, bool descricao,
                std::vector<TFVendaAtivo::TLinhaCfop>& linhas) {
  q.SetSQL(sql);
  q.Abrir();
  // Signals are blocked while the list is cleared and refilled, so the refill sends no change of
  // selection.
  const QSignalBlocker b(lista);
  // The text shown before the refill is chosen again if it is still there; otherwise findText's -1
  // leaves no choice.
  const QString atual = lista->currentText();
  lista->clear();
  linhas.clear();
  for (int i = 0; i < q.Quantidade(); ++i) {
    q.IrPara(i);
    linhas.push_back({q.Texto("CFOP"), q.Texto("Descricao"), q.Texto("OBS_FIXA")});
    // The nature list shows descriptions and the item list codes; either way the list index
    // matches linhas.
    lista->addItem(descricao ? linhas.back().descricao : linhas.back().cfop);
  }
  lista->setCurrentIndex(lista->findText(atual));
}

const TFVendaAtivo::TLinhaCfop* Escolhida(const std::vector<TFVendaAtivo::TLinhaCfop>& linhas, int indice) {
  // nullptr for -1 or for an index past the rows.
  return indice >= 0 && indice < static_cast<int>(linhas.size()) ? &linhas[static_cast<std::size_t>(indice)]
                                                                 : nullptr;
}
}  // namespace

void TFVendaAtivo::Dbl1Enter() {
  EncherCfop(Dados().QCFOP, QStringLiteral("Select * from cadcfop with (noLock) Order by descricao"), Dbl1, true,
             LinhasNatureza);
}

void TFVendaAtivo::Dbl1Click(int indice) {
  const TLinhaCfop* l = Escolhida(LinhasNatureza, indice);
  if (l == nullptr) return;
  // A nature sets its description, the note's starting CFOP and the item CFOP together, with its
  // fixed observation.
  Edit8->setText(l->descricao);
  EdtCfopInicial->setText(l->cfop);
  edtCfopItem->setText(l->cfop);
  ObsFixa = l->obsFixa;
}

void TFVendaAtivo::DBLookupComboBox2Enter() {
  EncherCfop(Dados().QCFOP, QStringLiteral("Select * from cadcfop with (noLock) Order by CFOP"), DBLookupComboBox2,
             false, LinhasCfopItem);
}

void TFVendaAtivo::DBLookupComboBox2Click(int indice) {
  const TLinhaCfop* l = Escolhida(LinhasCfopItem, indice);
  if (l == nullptr) return;
  // Only the item CFOP changes; the nature stays.
  edtCfopItem->setText(l->cfop);
  // ObsFixa is the last chosen row's, whichever list it came from.
  ObsFixa = l->obsFixa;
}

// ---- Items -----------------------------------------------------------------------------------

void TFVendaAtivo::BitBtn7Click() {
  // An empty description searches nothing.
  if (Edit11->text().isEmpty()) return;
  TConsulta& q = Dados().QProdutoAtivo;
  q.SetSQL(QStringLiteral("Select * from ProdAtivoFixo with (noLock) where Descricao like :P0"));
  q.SetParametro(0, "%" + Edit11->text() + "%");
  q.Abrir();
  // Reset first, so a failed search leaves no product for Adiciona.
  ItemAchado = {};
  if (q.Vazia()) {
    InformacaoAtivo(QStringLiteral("PRODUTO NÃO LOCALIZADO...."));
    Edit11->setFocus();
    return;
  }
  // The first match only, even when several descriptions contain the text.
  q.Primeiro();
  ItemAchado = {q.Inteiro("Codigo"), q.Texto("Descricao"), q.Texto("Unidade")};
  Edit11->setText(q.Texto("Descricao"));
  EdtValorUnit->setText(Dinheiro(q.Real("Preco")));
  BitBtn8->setEnabled(true);
  EdtQtde->setFocus();
}

// The item's amounts are read as typed ("1.500" is fifteen hundred, "1,5"
// one and a half); a text refused ("1.50", "-1") stays in its field.
void TFVendaAtivo::EdtQtdeExit() {
  const QString t = EdtQtde->text().trimmed();
  // An empty quantity, or one not above zero, becomes 1: "0" is replaced by "1".
  if (t.isEmpty() || !(LerValorTela(t, QStringLiteral("QUANTIDADE ")) > 0)) EdtQtde->setText(QStringLiteral("1"));
  Edit47->setText(EdtQtde->text());
}

bool TFVendaAtivo::EdtValorUnitExit() {
  // Only a check: the value read is dropped, and a refusal throws to eventFilter.
  if (!EdtValorUnit->text().trimmed().isEmpty()) LerValorTela(EdtValorUnit->text(), QStringLiteral("VALOR "));
  return true;
}

void TFVendaAtivo::edDescontoExit() {
  if (edDesconto->text().trimmed().isEmpty()) edDesconto->setText(QStringLiteral("0,00"));
}

void TFVendaAtivo::BitBtn8Click() {
  // Nothing is added from a text the reader refuses: the refusal names the
  // field, which keeps the text and gets the focus.
  for (QLineEdit* campo : {EdtQtde, EdtValorUnit, edDesconto})
    if (!campo->text().trimmed().isEmpty() && !NumeroNoCampo(campo, ValorDoCampo(*this, campo).nome)) return;
  const QString qt = EdtQtde->text().trimmed();
  // After the readers accept the texts, the values are judged: the quantity must be above zero and
  // the unit value not zero.
  if (qt.isEmpty() || !(LerValorTela(qt) > 0)) {
    AvisoAtivo(QStringLiteral("Quantidade Inválida"));
    return;
  }
  const QString vu = EdtValorUnit->text().trimmed();
  if (vu.isEmpty() || LerValorTela(vu) == 0) {
    MensagemDialogo(QStringLiteral("VALOR INVÁLIDO"), mbOk, QStringLiteral("INFORMAÇÃO"), TTipoDialogo::Informacao);
    return;
  }
  if (edtCfopItem->text().isEmpty()) {
    AvisoAtivo(QStringLiteral("Ops :) Favor definir CFOP"));
    return;
  }
  // A discount at or above the unit value would leave the item nothing (or
  // less) to be sold for, which the authority refuses: the same rule as the
  // product sale's.
  if (!edDesconto->text().trimmed().isEmpty() && LerValorTela(edDesconto->text()) >= LerValorTela(vu)) {
    AvisoAtivo(QStringLiteral("Valor desconto não pode ser maior e/ou igual ao valor do produto"));
    edDesconto->setFocus();
    return;
  }
  // With no product found by Pesquisa, nothing is added and nothing is said.
  if (ItemAchado.codigo == 0) return;
  if (!PerguntaAtivo(QStringLiteral("CONFIRMA PRODUTO"))) return;
  // Each is read as a double and kept by DeReal to four decimals.
  const Currency qtde = DeReal(LerValorTela(qt));
  const Currency unitario = DeReal(LerValorTela(vu));
  const Currency desconto = edDesconto->text().trimmed().isEmpty() ? Currency() : DeReal(LerValorTela(edDesconto->text()));
  // The quantity counted is the one added (a copy left by an earlier exit
  // would count another).
  Edit47->setText(qt);
  const double contada = qtde.ToDouble();
  TItemVendaAtivo item;
  item.Codigo = ItemAchado.codigo;
  item.Descricao = ItemAchado.descricao;
  item.Unidade = ItemAchado.unidade;
  item.Qtde = qtde;
  item.ValorUnit = unitario;
  // The row's value and discount in cents, as the note will carry them.
  item.TotalItem = ProdutoEmCentavos(qtde, unitario);
  item.CFOP = edtCfopItem->text();
  // The discount typed is per unit: 0,005 over 3 units is 0,015, rounded by ABNT to 0,02 (the cent
  // before the 5 is odd).
  item.Desconto = ProdutoEmCentavos(qtde, desconto);
  MtbItensAtivo.push_back(item);
  AtualizarGradeItens();
  // The discount display shows the note's discount: the rows' discounts.
  TotalDescontos += item.Desconto;
  AtualizarTotal();
  lbTotalDescontos->setText(DinheiroMilhar(TotalDescontos));
  BitBtn8->setEnabled(false);
  Edit11->clear();
  EdtQtde->clear();
  EdtValorUnit->clear();
  ++MTotItens;
  Label49->setText(QString::number(MTotItens));
  // A quantity with decimals counts as typed.
  Mqtde += contada;
  Label61->setText(Quantidade(Mqtde));
  Edit11->setFocus();
  edDesconto->setText(QStringLiteral("0,00"));
}

void TFVendaAtivo::BitBtn5Click() {
  if (MtbItensAtivo.empty()) {
    AvisoAtivo(QStringLiteral("Não consta ítem para excluir"));
    return;
  }
  if (!MsgConfirma(QStringLiteral("Confirma exclusão ítem? "))) return;
  // The selected row, or the last item when there is none or it is out of range.
  int linha = DBGrid2->currentRow();
  if (linha < 0 || linha >= static_cast<int>(MtbItensAtivo.size())) linha = static_cast<int>(MtbItensAtivo.size()) - 1;
  // Its discount leaves the running total before the item is erased.
  TotalDescontos -= MtbItensAtivo[static_cast<std::size_t>(linha)].Desconto;
  lbTotalDescontos->setText(DinheiroMilhar(TotalDescontos));
  MtbItensAtivo.erase(MtbItensAtivo.begin() + linha);
  AtualizarGradeItens();
  AtualizarTotal();
}

Currency TFVendaAtivo::SomaItensAtivo() const {
  // The rows' values in cents, before discounts.
  Currency soma;
  for (const TItemVendaAtivo& i : MtbItensAtivo) soma += i.TotalItem;
  return soma;
}

void TFVendaAtivo::AtualizarTotal() {
  Currency total;
  try {
    // The builder reckons the total from everything the screen shows and may throw on freight or
    // insurance it cannot read.
    total = FMontador->TotalDaNota(DadosDaTela());
  } catch (const std::exception&) {
    // A freight or insurance that is no number: "Emite" says so; the items
    // less their discounts meanwhile.
    total = SomaItensAtivo() - TotalDescontos;
  }
  // Without the thousands separator, e.g. "3703,68"; DadosDaTela passes this text on as the total.
  Edit25->setText(Dinheiro(total));
}

void TFVendaAtivo::AtualizarGradeItens() {
  DBGrid2->setRowCount(static_cast<int>(MtbItensAtivo.size()));
  for (int r = 0; r < static_cast<int>(MtbItensAtivo.size()); ++r) {
    const TItemVendaAtivo& i = MtbItensAtivo[static_cast<std::size_t>(r)];
    const QString valores[] = {QString::number(i.Codigo), i.Descricao, i.Unidade, Quantidade(i.Qtde),
                               DinheiroMilhar(i.ValorUnit), DinheiroMilhar(i.Desconto), DinheiroMilhar(i.TotalItem),
                               i.CFOP, QString(), QString()};
    for (int c = 0; c < 10; ++c) DBGrid2->setItem(r, c, new QTableWidgetItem(valores[c]));
  }
  // The last row becomes current, so Remove takes the newest item unless another is selected.
  if (!MtbItensAtivo.empty()) DBGrid2->setCurrentCell(static_cast<int>(MtbItensAtivo.size()) - 1, 0);
}

// ---- Transport, payment, references ----------------------------------------------------------

void TFVendaAtivo::BitBtn4Click() {
  TConsulta& q = Dados().QTransporte;
  // The first carrier whose name contains the typed text.
  q.SetSQL(QStringLiteral("Select * from Transp with (noLock) where nome like :P0"));
  q.SetParametro(0, "%" + Edit22->text() + "%");
  q.Abrir();
  if (q.Vazia()) {
    InformacaoAtivo(QStringLiteral("TRANSPORTADOR NÃO LOCALIZADO...."));
    return;
  }
  q.Primeiro();
  Edit22->setText(q.Texto("Nome"));
  Edit26->setText(q.Texto("Endereco"));
  Edit29->setText(q.Texto("CNPJ_T"));
  Edit30->setText(q.Texto("IE_T"));
  Edit27->setText(q.Texto("Cidade"));
  Edit28->setText(q.Texto("UF_T"));
}

void TFVendaAtivo::Edit31Change() {
  // Typing a plate fills its UF with the issuer's, but only while it is empty.
  if (Edit32->text().isEmpty()) Edit32->setText(Edit9->text());
}

void TFVendaAtivo::cbPagChange() {
  const QString codigo = cbPag->currentText().left(2);
  // A description belongs to the choice it was asked for.
  DescricaoPagamento99.clear();
  // Any code but a card clears the card data and the change, so an earlier card choice leaves
  // nothing behind.
  if (codigo != QLatin1String("03") && codigo != QLatin1String("04")) {
    vtpIntegra = 0;
    vcnpjInstPagto.clear();
    vtBand.clear();
    vcAut.clear();
    vtroco = 0;
    if (codigo == QLatin1String("99")) {
      // The note names such a payment by its description, asked as the
      // product sale asks it.
      TfrmDescFormaPagto_99 d(this);
      // The description is taken only through the dialog's close callback; otherwise it stays
      // empty.
      d.ExecuteOnClose = [this](const QString& t) { DescricaoPagamento99 = t; };
      ExecutarModal(d, FAmbiente.executarModal);
    }
    return;
  }
  // The card dialog's values are copied however it was closed.
  TfrmDadosCartao d(Dados(), this);
  ExecutarModal(d, FAmbiente.executarModal);
  vtpIntegra = d.vDCtpIntegra;
  vcnpjInstPagto = d.vDCcnpjInstPagto;
  vtBand = d.vDCtBand;
  vcAut = d.vDCcAut;
  vtroco = d.vDCtroco;
}

void TFVendaAtivo::cbPagExit() {
  const QString codigo = cbPag->currentText().left(2);
  if (codigo != QLatin1String("03") && codigo != QLatin1String("04")) return;
  // This check also needs the card brand; missing data puts the list back on its first entry.
  if (vtpIntegra == 0 || vtBand.isEmpty() || vcnpjInstPagto.isEmpty() || vcAut.isEmpty()) {
    AvisoAtivo(QStringLiteral("Selecionado Cartão, no entanto, não foi definido os dados\r\nOperação não permitida"));
    cbPag->setCurrentIndex(0);
  }
}

void TFVendaAtivo::SpeedButton6Click() {
  // A checked reference with no key warns; an unchecked one with a key is still added.
  if (cb1->isChecked() && edChaveAcesso->text().isEmpty()) {
    AvisoAtivo(QStringLiteral("Atenção:\rNecessário informar chave de acesso ou desmarcar opção de referenciar"));
    return;
  }
  // Only exactly 44 characters are taken; each press adds the key to the notes to the tax
  // authority again.
  if (edChaveAcesso->text().size() == 44) {
    AcrescentarLinha(Memo3, "NF-E REFERENCIADA :" + edChaveAcesso->text().trimmed());
    MensagemDialogo(QStringLiteral("Processo finalizado com sucesso"), mbOk, QStringLiteral("Parabéns"),
                    TTipoDialogo::Informacao);
  } else {
    AvisoAtivo(QStringLiteral("Chave de acesso inválida"));
  }
}

void TFVendaAtivo::SpeedButton8Click() {
  if (!cbRefCupom->isChecked()) {
    AvisoAtivo(QStringLiteral("Necessário marcar opção Referenciar"));
    return;
  }
  // The receipt number is added even when it is empty; the model and the COO are not written.
  AcrescentarLinha(Memo3, "CUPOM REFERENCIADO :" + EdNumeroCupom->text().trimmed());
  PageControl2->setCurrentWidget(TabSheet4);
  InformacaoAtivo(QStringLiteral("Documento referenciado com sucesso"));
}

// ---- Emission --------------------------------------------------------------------------------

TDadosVendaAtivo TFVendaAtivo::DadosDaTela() const {
  TDadosVendaAtivo v;
  v.numero = Edit7->text();
  v.modelo = Edit5->text();
  v.serie = Edit6->text();
  v.naturezaOperacao = Edit8->text();
  v.cfopInicial = EdtCfopInicial->text();
  v.tipoDocumento = ComboBox1->currentIndex();
  v.consumidorFinal = cbConsumidorFinal->currentIndex();
  v.destino = ComboBox8->currentIndex();
  v.saidaAgora = CheckBox1->isChecked();
  // To the minute shown.
  v.dataSaida = DTDataSaida->dateTime();
  // Seconds and milliseconds are dropped: 10:15:42 is sent as 10:15.
  v.dataSaida.setTime(QTime(v.dataSaida.time().hour(), v.dataSaida.time().minute()));
  v.finalidade = ComboBox4->currentText();
  v.formaEmissao = ComboBox3->currentText();
  v.referenciar = cb1->isChecked();
  v.chaveReferenciada = edChaveAcesso->text();
  v.ufEmitente = Edit9->text();
  v.municipioEmitente = Edit10->text();
  // The recipient is the customer placed on the screen, by the name and
  // document of its row; with none placed, the note has none.
  v.destNome = ClienteAtual != 0 ? NomeClienteAtual : QString();
  v.destCnpjCpf = ClienteAtual != 0 ? DocumentoClienteAtual : QString();
  // The address fields come from the screen; before a send, ConferirCamposDoCliente has made sure
  // they match the row.
  v.destIE = Edit16->text();
  v.destEndereco = Edit17->text();
  v.destNumero = Edit18->text();
  v.destComplemento = Edit19->text();
  v.destBairro = Edit20->text();
  v.destCodMunicipio = Edit36->text();
  v.destMunicipio = Edit24->text();
  v.destUF = Edit23->text();
  v.destIndicadorIE = Edit52->text();
  v.destFone = MaskEdit3->text();
  if (ClienteAtual != 0) {
    v.clienteCep = CepClienteAtual;
    v.clienteFone = FoneClienteAtual;
  }
  v.obsFixaCfop = ObsFixa;
  v.memoFisco = Memo3->toPlainText();
  v.memoContribuinte = Memo4->toPlainText();
  v.frete = edFrete->text();
  v.seguro = edSeguro->text();
  v.total = Edit25->text();
  v.ipiNaBaseIcms = cbIpinaBaseIcms->currentIndex() == 1;
  v.tipoFrete = ComboBox6->currentIndex();
  v.transpNome = Edit22->text();
  v.transpEndereco = Edit26->text();
  v.transpMunicipio = Edit27->text();
  v.transpUF = Edit28->text();
  v.transpCnpj = Edit29->text();
  v.transpIE = Edit30->text();
  v.placa = Edit31->text();
  v.placaUF = Edit32->text();
  v.volumes = Edit33->text();
  v.especie = Edit34->text();
  v.marca = Edit35->text();
  v.pesoLiquido = Edit37->text();
  v.pesoBruto = Edit38->text();
  v.indPag = cbIndPag->currentIndex();
  // The payment index, not its code.
  v.pagamento = cbPag->currentIndex();
  v.cartaoTpIntegra = vtpIntegra;
  v.cartaoCnpj = vcnpjInstPagto;
  v.cartaoBandeira = vtBand;
  v.cartaoAutorizacao = vcAut;
  v.descricaoPagamento99 = DescricaoPagamento99;
  v.duplicatas = {{Edit41->text(), Vc1->text(), Edit42->text()},
                  {Edit43->text(), Vc2->text(), Edit44->text()},
                  {Edit45->text(), Vc3->text(), Edit46->text()}};
  v.itens = MtbItensAtivo;
  return v;
}

void TFVendaAtivo::BitBtn2Click() {
  // A click while a note is on its way (here or on another screen) is not a
  // second note.
  if (!BitBtn2->isEnabled() || TOperacaoNFe::EmAndamento()) return;
  // Nothing reaches the note from two customers' rows.
  if (!cliente_tela::ConferirDaNota(*this, InformacaoAtivo, QStringLiteral("NECESSÁRIO SELECIONAR CLIENTE"), false))
    return;
  // The recipient's address, state and IE are the placed customer's row.
  if (!ConferirCamposDoCliente()) return;
  // The duplicates come first: a refused value shows the Cobrança page and its field.
  if (QLineEdit* recusado = ValorDeDuplicataRecusado({{Edit41, Edit42}, {Edit43, Edit44}, {Edit45, Edit46}})) {
    PageControl2->setCurrentWidget(TabSheet6);
    recusado->setFocus();
    return;
  }
  // Freight, insurance, weights and volumes as written ("1.50" is no
  // amount, not 150; "-1" is none either).
  for (QLineEdit* campo : {edFrete, edSeguro, Edit37, Edit38, Edit33}) {
    const TValorDoCampo valor = ValorDoCampo(*this, campo);
    if (!campo->text().trimmed().isEmpty() && !NumeroNoCampo(campo, valor.nome, valor.ler)) return;
  }
  // Reckoned again so that Edit25, passed on as the total, follows the fields just checked.
  AtualizarTotal();
  // The emission time shown is the note's (and the exit's, while its box
  // is checked).
  DateTimePicker1->setDateTime(FMontador->Relogio());
  SeguirSaida();
  // Gathered after the time is set, so the exit copies the new emission time.
  const TDadosVendaAtivo venda = DadosDaTela();
  // The emission runs; the taxes and the result are read back from it when it returns, whatever
  // its outcome.
  FEmissao->BitBtn2Click(venda);
  const TTributosAtivo& t = FMontador->Tributos();
  edFederal->setText(t.edFederal);
  edEstadual->setText(t.edEstadual);
  edMunicipal->setText(t.edMunicipal);
  edTotalImposto->setText(t.edTotalImposto);
  mStatus = FEmissao->Resultado().cStat;
  mMotivo = FEmissao->Resultado().xMotivo;
}

void TFVendaAtivo::finalizaForm(const QString& numero) {
  Edit7->setText(numero);
  // Clears what belongs to one note; the header, the payment choice, the dates and the freight
  // type stay for the next.
  MtbItensAtivo.clear();
  AtualizarGradeItens();
  MTotItens = 0;
  Mqtde = 0;
  TotalDescontos = Currency();
  Edit25->setText(QStringLiteral("0,00"));
  Label49->setText(QStringLiteral("0"));
  Label61->setText(QStringLiteral("0"));
  lbTotalDescontos->setText(QStringLiteral("0,00"));
  for (QLineEdit* e : {Edit8, EdtCfopInicial, edtCfopItem, Edit14, Edit15, Edit16, Edit17, Edit18, Edit19, Edit20,
                       Edit24, Edit23, Edit21, MaskEdit3, Edit36, Edit52, Edit22, Edit26, Edit27, Edit28, Edit29,
                       Edit30, Edit31, Edit32, Edit33, Edit34, Edit35, Edit37, Edit38, Edit41, Edit42, Edit43,
                       Edit44, Edit45, Edit46, edChaveAcesso})
    e->clear();
  Memo3->clear();
  Memo4->clear();
  // No customer is placed afterwards, so the next note needs a new search.
  ClienteAtual = 0;
  for (QString* c : {&NomeClienteAtual, &DocumentoClienteAtual, &CepClienteAtual, &FoneClienteAtual}) c->clear();
  CamposDoCliente.clear();
  ObsFixa.clear();
}

}  // namespace vizu
