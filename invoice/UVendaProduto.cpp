// The product-sale screen's frame, general data, recipient and transport
// pages, and its keyboard rules.
#include "invoice/UVendaProduto.h"

#include "app/registries/UDocumentoCadastro.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <utility>
#include <stdexcept>

#include "app/data/UDados.h"
#include "app/fiscal/UTelasFiscais.h"
#include "app/fiscal/UOperacaoNFe.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"
#include "webservices/component/VIZuNFe.h"
#include "foundation/base/VIZuRecursos.h"
#include "invoice/UClienteDaTela.h"
#include "invoice/UControlesTela.h"
#include "invoice/UDialogosVenda.h"
#include "invoice/UVendaProdutoDados.h"

namespace vizu {

namespace {

// The nature list's item role that holds its row's CFOP.
constexpr int kPapelCfop = Qt::UserRole + 1;

// Brazilian Portuguese number formatting: a comma before the decimals and a dot between thousands,
// which is how every amount on this screen is written and read.
QLocale LocaleTela() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }

// Builds one line edit of the screen. A `maximo` of zero (the default) leaves the field without a
// typing limit. `somenteLeitura` stops only the person: the program still writes into read-only
// fields such as the header's and the recipient's address.
QLineEdit* Texto(QWidget* pai, int maximo = 0, bool somenteLeitura = false) {
  auto* e = new QLineEdit(pai);
  // the limit binds what a person types, not a value the program places
  if (maximo > 0) LimitarDigitacao(e, maximo);
  e->setReadOnly(somenteLeitura);
  return e;
}

// Builds a drop-down list and selects the item at `inicio`, an index into `itens`. For example,
// the document type list starts at index 1, "1 - Saída", and the presence indicator starts at
// index 1, "1 - Operação Presencial".
QComboBox* Lista(QWidget* pai, const QStringList& itens, int inicio) {
  auto* c = new QComboBox(pai);
  c->addItems(itens);
  c->setCurrentIndex(inicio);
  return c;
}

using controles::Filtrar;
using controles::Grade;
using controles::Limitar;

}  // namespace


// Formats `valor` with exactly `casas` decimals in the screen's locale. For example, 1234.5 with 2
// decimals gives "1.234,50" when `milhares` is true, and "1234,50" when it is false (the group
// separator is left out).
QString FormatarNumeroTela(double valor, int casas, bool milhares) {
  QLocale l = LocaleTela();
  if (!milhares) l.setNumberOptions(QLocale::OmitGroupSeparator);
  return l.toString(valor, 'f', casas);
}
// The Currency overload converts the value to double and formats it by the same rule, so both
// overloads give the same text for the same amount.
QString FormatarNumeroTela(Currency valor, int casas, bool milhares) {
  return FormatarNumeroTela(valor.ToDouble(), casas, milhares);
}

// The two one-button dialogs of the sale screens: a warning, and an information. Both go through
// MensagemDialogo, so both are modal.
void AvisoVenda(const QString& texto) { MensagemDialogo(texto, mbOk, "Atenção", TTipoDialogo::Aviso); }
void InformacaoVenda(const QString& texto) { MensagemDialogo(texto, mbOk, "Informação", TTipoDialogo::Informacao); }

// True only when the person answers "Sim"; any other result of the dialog counts as a refusal.
bool PerguntaVenda(const QString& texto) {
  return MensagemDialogo(texto, mbSim | mbNao, "CONFIRMAÇÃO", TTipoDialogo::Confirmacao) == TResultadoModal::Sim;
}

// ---- Construction ----------------------------------------------------------------------------

TFVendaProduto::TFVendaProduto(TAmbienteVendaProduto ambiente, QWidget* pai)
    : QWidget(pai), FAmbiente(std::move(ambiente)) {
  // Once a close is accepted, Qt deletes the widget itself. The destructor then clears
  // FVendaProduto, so CriarVendaProduto builds a new screen next time.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("NF-e");
  MontarTela();
  ManterNaTela(this);
  // Esc asks before closing (a note being typed is not lost on one key), so
  // the shared filter leaves Esc to this screen.
  FFiltro = new FiltroTeclado(this, {false, true});
  // The filter is installed on the whole application, not on the window, so eventFilter sees the
  // key and focus events of every object. That filter narrows key handling to this screen's
  // descendants, and focus handling to the screen's own field pointers.
  qApp->installEventFilter(this);
  // Runs after MontarTela, because it writes into controls that MontarTela creates (the dates, the
  // month label, the download-authorization list).
  FormCreate();
}

TFVendaProduto::~TFVendaProduto() {
  // The filter is removed from the application before the object goes, so the application never
  // calls eventFilter on a destroyed screen. The check covers a screen destroyed after the
  // application object.
  if (qApp != nullptr) qApp->removeEventFilter(this);
  // A screen other than the registered one (not built through CriarVendaProduto) leaves the global
  // pointer alone.
  if (FVendaProduto == this) FVendaProduto = nullptr;
}

TFVendaProduto* CriarVendaProduto(TAmbienteVendaProduto ambiente, QWidget* pai) {
  // At most one screen lives at a time. While one is alive, `ambiente` and `pai` are ignored and
  // the existing screen is returned unchanged.
  if (FVendaProduto == nullptr) FVendaProduto = new TFVendaProduto(std::move(ambiente), pai);
  return FVendaProduto;
}

void TFVendaProduto::MontarTela() {
  // Fixed size of 992 by 511. The pages scroll inside it rather than let the window grow (see
  // ConteudoRolavel below).
  setFixedSize(992, 511);
  auto* raiz = new QVBoxLayout(this);

  auto* titulo = new QHBoxLayout;
  titulo->addWidget(new QLabel("NF-e", this));
  titulo->addStretch();
  // The "X" in the title row closes the screen through Image1Click, which asks before closing.
  Image1 = new QPushButton("X", this);
  titulo->addWidget(Image1);
  raiz->addLayout(titulo);

  // Read-only header row. Edit2 shows the typing status, Edit7 the note number (filled in
  // FormActivate from the issuer's counter), Edit9 and Edit10 the issuer's state and municipality,
  // and Edit4 the fixed "4.00".
  auto* Panel12 = new QWidget(this);
  auto* cab = new QHBoxLayout(Panel12);
  Edit2 = Texto(Panel12, 0, true);
  edtSerie = Texto(Panel12, 0, true);
  edtSerie->setText("001");
  Edit5 = Texto(Panel12, 0, true);
  Edit5->setText("55");
  Edit7 = Texto(Panel12, 0, true);
  Edit7->setText("000000000");
  SpeedButton5 = new QPushButton("+", Panel12);
  SpeedButton5->setToolTip("Pular número | O número mostrado fica na relação de notas para ser inutilizado");
  Edit9 = Texto(Panel12, 0, true);
  Edit10 = Texto(Panel12, 0, true);
  Edit4 = Texto(Panel12, 0, true);
  Edit4->setText("4.00");
  // Each pointer is cast to QWidget so that the braced list has one element type for the range-for
  // loop. The same cast appears wherever mixed control types are looped over.
  for (QWidget* w : {static_cast<QWidget*>(Edit2), static_cast<QWidget*>(edtSerie), static_cast<QWidget*>(Edit5),
                     static_cast<QWidget*>(Edit7), static_cast<QWidget*>(SpeedButton5), static_cast<QWidget*>(Edit9),
                     static_cast<QWidget*>(Edit10), static_cast<QWidget*>(Edit4)})
    cab->addWidget(w);
  raiz->addWidget(Panel12);

  // The eight top-level pages are added in this order, so tab index order follows it. Handlers
  // locate pages by the TabSheet pointers, not by index: see MostrarPagina and the currentChanged
  // step.
  PageControl2 = new QTabWidget(this);
  raiz->addWidget(PageControl2, 1);
  TabSheet1 = new QWidget;
  TabSheet4 = new QWidget;
  TabSheet2 = new QWidget;
  TabSheet3 = new QWidget;
  TabSheet6 = new QWidget;
  TabSheet5 = new QWidget;
  TabSheet7 = new QWidget;
  TabSheet13 = new QWidget;
  PageControl2->addTab(TabSheet1, "Dados da NF-e");
  PageControl2->addTab(TabSheet4, "Destinatário");
  PageControl2->addTab(TabSheet2, "Produtos");
  PageControl2->addTab(TabSheet3, "Transporte");
  PageControl2->addTab(TabSheet6, "Cobrança");
  PageControl2->addTab(TabSheet5, "Informações Complementares");
  PageControl2->addTab(TabSheet7, "Local Entrega/Retirada");
  PageControl2->addTab(TabSheet13, "Autorização Download");

  // "Dados da NF-e" holds a second tab control with the main general data and the three kinds of
  // reference, plus XML import.
  auto* l1 = new QVBoxLayout(TabSheet1);
  PageControl1 = new QTabWidget(TabSheet1);
  l1->addWidget(PageControl1);
  TabSheet8 = new QWidget;
  TabSheet9 = new QWidget;
  TabSheet10 = new QWidget;
  TabSheet11 = new QWidget;
  TabSheet12 = new QWidget;
  PageControl1->addTab(TabSheet8, "Página Inicial ");
  PageControl1->addTab(TabSheet9, "Referenciar NF-e");
  PageControl1->addTab(TabSheet10, "Importa XML");
  PageControl1->addTab(TabSheet11, "Referenciar Cupom Fiscal");
  PageControl1->addTab(TabSheet12, "Referenciar NF 1/1A");
  // The pages' controls are built on widgets that scroll inside their pages
  // (ConteudoRolavel): at their natural height they do not fit the room the
  // screen, sized for a 1366x768 screen, gives them.

  // ---- Página Inicial ----
  {
    QWidget* p = ConteudoRolavel(TabSheet8);
    auto* f = new QFormLayout(p);
    // Each list starts at the index given to Lista. A new note therefore opens as an output, paid
    // in cash with "01-Dinheiro", normal emission, normal purpose, not a final consumer, internal
    // operation, portrait DANFE, and in-person presence.
    ComboBox1 = Lista(p, {"0 - Entrada", "1 - Saída"}, 1);
    cbIndPag = Lista(p, {"A vista", "A Prazo"}, 0);
    cbPag = Lista(p,
                  {"01-Dinheiro", "02-Cheque", "03-Cartão de Crédito", "04-Cartão de Débito", "05-Crédito Loja",
                   "10-Vale Alimentação", "11-Vale Refeição", "12-Vale Presente", "13-Vale Combustível",
                   "15-Boleto Bancário", "16-Depósito Bancário", "17-Pagamento Instantâneo(PIX)",
                   "18-Transferência Bancária,Carteira Digital", "19-Programa de Fidelidade,Cashback, Crédito Virtual",
                   "90-Sem pagamento", "98-Regime especial NFF", "99-Outros"},
                  0);
    ComboBox3 = Lista(p, {"Normal", "Contigência"}, 0);
    ComboBox4 = Lista(p,
                      {"1 - NF-e Normal", "2 - NF-e Complementar", "3 - NF-e de ajuste", "4 - Devolução/Retorno"}, 0);
    cbConsumidorFinal = Lista(p, {"0 - Não", "1 - Sim"}, 0);
    cbxDestinoOperacao =
        Lista(p, {"1 - Operação interna", "2 - Operação Interestadual", "3 - Operação com Exterior"}, 0);
    ComboBox5 = Lista(p, {"Retrato", "Paisagem"}, 0);
    cbIndPres = Lista(p,
                      {"0 - Não se aplica", "1 - Operação Presencial", "2 - Operação Não presencial, pela internet",
                       "3 - Operação Não presencial, pelo teleatendimento",
                       "4 - NFC-e em operação com entrega a domicílio",
                       "5 - Operação presencial, fora do estabelecimento", "9 - Operação não presencial, OUTROS"},
                      1);
    cbIpinaBaseIcms = Lista(p, {"0 - Não", "1 - Sim"}, 0);
    // Checked by default. While it stays checked, picking a nature in Dbl1 also copies the
    // nature's description into "Natureza da Operação"; unchecked, only the CFOP fields follow the
    // pick.
    cbCfopUnico = new QCheckBox(p);
    cbCfopUnico->setChecked(true);
    // Empty at construction. It is filled from the CFOP table each time it receives focus
    // (Dbl1Enter, reached through eventFilter).
    Dbl1 = new QComboBox(p);
    Edit1 = Texto(p, 0, true);
    edNaturezaOpera = Texto(p);
    edNaturezaOpera->setToolTip("Informe a natureza da Operação");
    // Click focus only: Tab and Enter pass over the nature text, which is normally written by
    // Dbl1Click.
    edNaturezaOpera->setFocusPolicy(Qt::ClickFocus);
    CheckBox1 = new QCheckBox("Data Saída = Data Emissão", p);
    CheckBox1->setChecked(true);
    // Starts at Now(). FormCreate and SeguirSaida then replace it with the issuer's state's time
    // (AgoraNaUF).
    DTDataSaida = new QDateTimeEdit(DataHoraQt(Now()), p);
    DTDataSaida->setDisplayFormat("dd/MM/yyyy");
    // Exit time as "hh:mm": at most five characters, digits and colons only. Edit73Exit reads it
    // into the hidden Edit74, as date plus seconds.
    Edit73 = Texto(p, 5);
    Edit73->setToolTip("hh:mm");
    Filtrar(Edit73, "[0-9:]*");
    Edit74 = Texto(p);
    Edit74->hide();
    f->addRow("Tipo do documento", ComboBox1);
    f->addRow("Indicação de Pagamento", cbIndPag);
    f->addRow("Forma de Pagamento", cbPag);
    f->addRow("Forma de emissão", ComboBox3);
    f->addRow("Finalidade de emissão", ComboBox4);
    f->addRow("Consumidor Final", cbConsumidorFinal);
    f->addRow("Destino da Operação", cbxDestinoOperacao);
    f->addRow("Tipo impressão DANFE", ComboBox5);
    f->addRow("Indicador de presença", cbIndPres);
    f->addRow("IPI na B.Cálculo ICMS", cbIpinaBaseIcms);
    auto* linhaCfop = new QHBoxLayout;
    linhaCfop->addWidget(Dbl1, 1);
    linhaCfop->addWidget(cbCfopUnico);
    f->addRow("CFOP  *", linhaCfop);
    f->addRow("CFOP", Edit1);
    f->addRow("Natureza da Operação", edNaturezaOpera);
    f->addRow(CheckBox1);
    f->addRow("Data saída", DTDataSaida);
    f->addRow("Hora saída", Edit73);
  }

  // ---- Destinatário ----
  {
    QWidget* p = ConteudoRolavel(TabSheet4);
    auto* v = new QVBoxLayout(p);
    auto* f = new QFormLayout;
    v->addLayout(f);
    // The fields the customer's change writes take, typed, what its
    // columns hold.
    Edit14 = Texto(p);
    LimitarAColuna(Edit14, u"Clientes", u"Nome");
    Edit15 = Texto(p);
    LimitarAColuna(Edit15, u"Clientes", u"cnpj");
    Filtrar(Edit15, "[0-9]*");
    Edit16 = Texto(p);
    LimitarAColuna(Edit16, u"Clientes", u"IE");
    // The IE field accepts digits and the letters of "ISENTO", the exact value that
    // tpcontribuinteClick compares against.
    Filtrar(Edit16, "[0-9EINOST]*");
    // The contributor type ("1", "2" or "9") is written only by tpcontribuinteClick, from the
    // document length and the IE.
    Edit52 = Texto(p, 0, true);
    Edit17 = Texto(p, 0, true);
    Edit18 = Texto(p, 0, true);
    Edit19 = Texto(p, 0, true);
    Edit20 = Texto(p, 0, true);
    Edit24 = Texto(p, 0, true);
    // The state is read-only with two characters. SpeedButton3Click uses it to filter the
    // municipalities it lists.
    Edit23 = Texto(p, 2, true);
    // The postcode takes up to eight digits and stays editable, as it is among the columns
    // BtGravaClick updates.
    Edit21 = Texto(p, 8);
    Filtrar(Edit21, "[0-9]*");
    MaskEdit3 = Texto(p);
    LimitarAColuna(MaskEdit3, u"Clientes", u"Fone");
    Filtrar(MaskEdit3, "[0-9]*");
    // The municipality code has up to seven characters. It is written by PreencherDestinatario or
    // by the municipality list, and BtGravaClick requires it to read as an integer.
    Edit36 = Texto(p, 7);
    edtISUF = Texto(p);
    LimitarAColuna(edtISUF, u"Clientes", u"ISUF");
    BitBtn1 = new QPushButton("Pesquisa", p);
    SpeedButton3 = new QPushButton("...", p);
    // Hidden until "..." (SpeedButton3Click) fills it with the state's municipalities. A pick
    // writes the code into Edit36 and hides the list again.
    DBLookupComboBox1 = new QComboBox(p);
    DBLookupComboBox1->hide();
    sbAdicionaCliente = new QPushButton("+", p);
    sbAdicionaCliente->setToolTip("Adicionar | Cliente");
    // Ready from the start, beside the CNPJ it registers: a company that is
    // not yet a customer needs no failed search first.
    sbAdicionaCliente->setEnabled(true);
    BtAltera = new QPushButton("Altera | Dados", p);
    BtCancela = new QPushButton("Cancela | Alteração", p);
    BtGrava = new QPushButton("Grava | Alteração", p);
    // "Cancela" and "Grava" are enabled only between "Altera" and the end of the edit.
    // BtAlteraClick, BtCancelaClick and BtGravaClick toggle all three buttons together.
    BtCancela->setEnabled(false);
    BtGrava->setEnabled(false);
    f->addRow("NOME / RAZÃO SOCIAL", Edit14);
    auto* documento = new QHBoxLayout;
    documento->addWidget(Edit15, 1);
    documento->addWidget(sbAdicionaCliente);
    f->addRow("CNPJ / CPF ", documento);
    f->addRow("INSCRIÇÃO ESTADUAL", Edit16);
    f->addRow("TP ", Edit52);
    f->addRow("ENDEREÇO", Edit17);
    f->addRow("NÚMERO", Edit18);
    f->addRow("COMPLEMENTO", Edit19);
    f->addRow("BAIRRO", Edit20);
    f->addRow("MUNICÍPIO", Edit24);
    f->addRow("UF ", Edit23);
    f->addRow("CEP", Edit21);
    f->addRow("TELEFONE", MaskEdit3);
    auto* mun = new QHBoxLayout;
    mun->addWidget(Edit36);
    mun->addWidget(SpeedButton3);
    mun->addWidget(DBLookupComboBox1, 1);
    f->addRow("CÓDIGO DO MUNÍCÍPIO", mun);
    f->addRow("INSCRIÇÃO SUFRAMA", edtISUF);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {BitBtn1, BtAltera, BtCancela, BtGrava}) botoes->addWidget(b);
    v->addLayout(botoes);
    // The customer list sits on the page itself, below the scrolling fields:
    // inside them it would open below the visible part, where nothing seems
    // to happen until the user scrolls. Shown, it takes most of the page.
    Panel19 = new QWidget(TabSheet4);
    auto* pl = new QVBoxLayout(Panel19);
    pl->setContentsMargins(0, 0, 0, 0);
    DBGrid3 = Grade(Panel19, {"Nome / Razão Social", "CPF / CNPJ", "Cidade", "UF"});
    DBGrid3->horizontalHeader()->setStretchLastSection(true);
    // Minimum height: the header plus five rows plus both frame borders. For example, with a
    // 25-pixel header, 30-pixel rows and a 1-pixel frame, that is 25 + 150 + 2 = 177 pixels.
    DBGrid3->setMinimumHeight(DBGrid3->horizontalHeader()->sizeHint().height() +
                              5 * DBGrid3->verticalHeader()->defaultSectionSize() + 2 * DBGrid3->frameWidth());
    BitBtn10 = new QPushButton("Seleciona", Panel19);
    BitBtn11 = new QPushButton("Fecha", Panel19);
    pl->addWidget(DBGrid3, 1);
    auto* pb = new QHBoxLayout;
    pb->addStretch();
    pb->addWidget(BitBtn10);
    pb->addWidget(BitBtn11);
    pl->addLayout(pb);
    Panel19->hide();
    // The page's box layout gets stretch 1 for its first item and 2 for the list panel. Once
    // shown, the list takes two thirds of the page's height.
    auto* pagina = static_cast<QBoxLayout*>(TabSheet4->layout());
    pagina->setStretch(0, 1);
    pagina->addWidget(Panel19, 2);
  }

  // ---- Produtos ----
  {
    QWidget* p = ConteudoRolavel(TabSheet2);
    auto* v = new QVBoxLayout(p);
    auto* f = new QFormLayout;
    v->addLayout(f);
    edDescricao = Texto(p);
    LimitarAColuna(edDescricao, u"produtos", u"Descricao");
    Edit12 = Texto(p);
    Edit13 = Texto(p);
    Edit71 = Texto(p);
    // The per-unit discount starts at "0,000", with three decimals.
    Edit71->setText("0,000");
    // Money and quantity fields keep every character typed: the one reader
    // judges the text when the field is left and again before it is used.
    edPedCompra = Texto(p, 10);
    edtItemPedidoCompra = Texto(p, 3);
    cbAlteraCFOP = new QCheckBox("CFOP", p);
    // Disabled at start. Dbl1Click writes the nature's CFOP into it as well, so items take the
    // note's CFOP unless "CFOP" (cbAlteraCFOP) is used.
    edCFOP = Texto(p);
    edCFOP->setEnabled(false);
    BitBtn7 = new QPushButton("&Pesquisa", p);
    BitBtn8 = new QPushButton("&Adiciona", p);
    // "Adiciona" starts disabled and is enabled elsewhere, by the product search.
    BitBtn8->setEnabled(false);
    BitBtn5 = new QPushButton("&Remove ", p);
    // The item's fields three to a line, so that the list below keeps room
    // for several items on a 1366x768 screen.
    f->addRow("DESCRIÇÃO ", edDescricao);
    auto* campos = new QGridLayout;
    // A 2×3 table of caption and field pairs. Cell (l, c) puts its caption in grid column 2c and
    // its field in column 2c+1. For example, "VALOR " (row 0, column 1) goes to columns 2 and 3.
    // The empty last cell leaves row 1's columns 4 and 5 for the CFOP box below.
    const std::pair<const char*, QWidget*> linhas[2][3] = {
        {{"QUANTIDADE ", Edit12}, {"VALOR ", Edit13}, {"R$ Desconto S/Preço unitário", Edit71}},
        {{"Pedido Compra", edPedCompra}, {"Item", edtItemPedidoCompra}, {nullptr, nullptr}}};
    for (int l = 0; l < 2; ++l) {
      for (int c = 0; c < 3; ++c) {
        const auto& [rotulo, campo] = linhas[l][c];
        if (campo == nullptr) continue;
        auto* r = new QLabel(QString::fromUtf8(rotulo), p);
        r->setBuddy(campo);
        campos->addWidget(r, l, 2 * c);
        campos->addWidget(campo, l, 2 * c + 1);
      }
    }
    auto* cf = new QHBoxLayout;
    cf->addWidget(cbAlteraCFOP);
    cf->addWidget(edCFOP);
    // The CFOP checkbox and field fill the empty cell of row 1, spanning its caption and field
    // columns.
    campos->addLayout(cf, 1, 4, 1, 2);
    // Only the field columns (1, 3, 5) stretch, so the captions keep their natural width.
    for (int c : {1, 3, 5}) campos->setColumnStretch(c, 1);
    f->addRow(campos);
    // The hidden strip for choosing an item's CFOP: a list of CFOPs with "Confirma" and "X".
    pnCFOP = new QWidget(p);
    auto* pc = new QHBoxLayout(pnCFOP);
    dblCFOP = new QComboBox(pnCFOP);
    BitBtn12 = new QPushButton("Confirma", pnCFOP);
    BitBtn13 = new QPushButton("X", pnCFOP);
    pc->addWidget(dblCFOP, 1);
    pc->addWidget(BitBtn12);
    pc->addWidget(BitBtn13);
    pnCFOP->hide();
    v->addWidget(pnCFOP);
    auto* b = new QHBoxLayout;
    for (QPushButton* x : {BitBtn7, BitBtn8, BitBtn5}) b->addWidget(x);
    v->addLayout(b);
    // The items' list, with ten columns. AtualizarGradeItens refills it from Itens.
    DBGrid4 = Grade(p, {"Código", "Produto", "UN", "Qtde", "Preço", "Total", "Desconto", "CFOP", "Cod.Barras",
                        "Pedido"});
    // Several items in view (the page scrolls rather than squeeze the list
    // to a row).
    DBGrid4->setMinimumHeight(DBGrid4->horizontalHeader()->sizeHint().height() +
                              4 * DBGrid4->verticalHeader()->defaultSectionSize() + 2 * DBGrid4->frameWidth());
    v->addWidget(DBGrid4, 1);
    // The totals on one line under the list, each caption whole.
    auto* t = new QHBoxLayout;
    Edit25 = Texto(p, 0, true);
    Edit25->setText("0,00");
    lbTotalDescontos = new QLabel("0,00", p);
    Label49 = new QLabel("0", p);
    Label61 = new QLabel("0,000", p);
    // Totals under the list: products' total, discounts, item count, and quantity total. The
    // quantity total is shown with three decimals, and SpeedButton1Click reads it back.
    const std::pair<const char*, QWidget*> totais[] = {{"Total do(s) Produto(s)", Edit25},
                                                       {"Total Desconto", lbTotalDescontos},
                                                       {"Total de Item(ns) ", Label49},
                                                       {"Qtde Total  ", Label61}};
    for (const auto& [rotulo, valor] : totais) {
      auto* r = new QLabel(QString::fromUtf8(rotulo), p);
      // Each caption's minimum width is its size hint, so the captions are never cut when the line
      // is tight.
      r->setMinimumWidth(r->sizeHint().width());
      r->setBuddy(valor);
      t->addWidget(r);
      t->addWidget(valor);
      t->addSpacing(12);
    }
    t->addStretch();
    v->addLayout(t);
  }

  // ---- Transporte ----
  {
    QWidget* p = ConteudoRolavel(TabSheet3);
    auto* f = new QFormLayout(p);
    cbTipoFrete = Lista(p,
                        {"0 - Contratação do Frete por conta do Remetente(CIF)",
                         "1 - Contratação do Frete por conta do Destinatário(FOB);",
                         "2 - Contratação do Frete por conta de Terceiros",
                         "3 - Transporte próprio por Conta do Remetente",
                         "4 - Transporte próprio por Conta do Destinatário", "9 - Sem Ocorrência de Frete"},
                        0);
    // Freight and insurance start at "0". FormShow writes "0" again, and ValorSaida puts back "0"
    // whenever either is left empty or at zero.
    edFrete = Texto(p);
    edSeguro = Texto(p);
    edFrete->setText("0");
    edSeguro->setText("0");
    Edit22 = Texto(p);
    BitBtn4 = new QPushButton("Pesquisa", p);
    Edit26 = Texto(p);
    Edit27 = Texto(p);
    // Carrier's state (two characters), CNPJ (up to 14 digits), vehicle plate (seven characters)
    // and plate state; then the trailer's plate, state and RNTC under "REBOQUE".
    Edit28 = Texto(p, 2);
    Edit29 = Texto(p, 14);
    Filtrar(Edit29, "[0-9]*");
    Edit30 = Texto(p);
    Edit31 = Texto(p, 7);
    Edit32 = Texto(p, 2);
    edtRNTC = Texto(p, 20);
    CheckBox3 = new QCheckBox("REBOQUE", p);
    Edit76 = Texto(p, 7);
    Edit77 = Texto(p, 2);
    Edit78 = Texto(p, 20);
    // The volumes keep what is typed, read as a count like the amounts.
    Edit33 = Texto(p);
    // "..." copies the quantity total's integer part into the volumes (SpeedButton1Click).
    SpeedButton1 = new QPushButton("...", p);
    Edit34 = Texto(p);
    Edit35 = Texto(p);
    edNumeracao = Texto(p);
    Edit37 = Texto(p);
    Edit38 = Texto(p);
    f->addRow("Tipo de Frete", cbTipoFrete);
    f->addRow("(R$) Frete", edFrete);
    f->addRow("(R$) Seguro", edSeguro);
    auto* tr = new QHBoxLayout;
    tr->addWidget(Edit22, 1);
    tr->addWidget(BitBtn4);
    f->addRow("RAZÃO SOCIAL ", tr);
    f->addRow("ENDEREÇO ", Edit26);
    f->addRow("MUNICÍPIO ", Edit27);
    f->addRow("UF ", Edit28);
    f->addRow("CNPJ", Edit29);
    f->addRow("I.  ESTADUAL ", Edit30);
    f->addRow("* PLACA VEÍCULO ", Edit31);
    f->addRow("UF ", Edit32);
    f->addRow("RNTC", edtRNTC);
    f->addRow(CheckBox3);
    f->addRow("PLACA", Edit76);
    f->addRow("UF ", Edit77);
    f->addRow("RNTC", Edit78);
    auto* vol = new QHBoxLayout;
    vol->addWidget(Edit33, 1);
    vol->addWidget(SpeedButton1);
    f->addRow("QUANTIDADE ", vol);
    f->addRow("ESPECIE ", Edit34);
    f->addRow("MARCA ", Edit35);
    f->addRow("NUMERAÇÃO", edNumeracao);
    f->addRow("PESO LÍQUIDO ", Edit37);
    f->addRow("PESO BRUTO ", Edit38);
  }

  // ---- Cobrança ----
  {
    // Billing is laid out on the page itself, without a scrolling area. Its totals are refreshed
    // by TabSheet6Show when the page is selected.
    QWidget* p = TabSheet6;
    auto* v = new QVBoxLayout(p);
    auto* f = new QFormLayout;
    v->addLayout(f);
    edFatura = Texto(p);
    edDupl = Texto(p, 10);
    // The due date starts at the date of Now(), not at the issuer's state's date used for the exit
    // and the reference month.
    dtVencimento = new QDateEdit(DataHoraQt(Now()).date(), p);
    edvalor = Texto(p);
    edvalor->setText("0,00");
    SpeedButton11 = new QPushButton("+", p);
    // "+" for an installment starts disabled and is enabled elsewhere.
    SpeedButton11->setEnabled(false);
    SpeedButton12 = new QPushButton(">>>>>      Exclui vencimentos      <<<<<<", p);
    f->addRow("Número da Fatura ", edFatura);
    f->addRow("Duplicata/Boleto", edDupl);
    f->addRow("Vencimento", dtVencimento);
    f->addRow("R$ Valor", edvalor);
    f->addRow(SpeedButton11);
    DBGrid5 = Grade(p, {"Duplicata", "Vencimento", "Valor"});
    v->addWidget(DBGrid5, 1);
    v->addWidget(SpeedButton12);
    auto* t = new QFormLayout;
    lblTotalNotaDup = new QLabel(p);
    lblDesconto = new QLabel(p);
    lblLiquido = new QLabel(p);
    t->addRow("Valor Bruto", lblTotalNotaDup);
    t->addRow("Descontos", lblDesconto);
    t->addRow("Valor Líquido", lblLiquido);
    v->addWidget(new QLabel("Total da Nota", p));
    v->addLayout(t);
  }

  // ---- Informações Complementares ----
  {
    QWidget* p = TabSheet5;
    auto* f = new QFormLayout(p);
    Memo3 = new QPlainTextEdit(p);
    Memo4 = new QPlainTextEdit(p);
    Limitar(Memo3, 1000);
    Limitar(Memo4, 500);
    f->addRow("INFORMAÇÕES AO FISCO", Memo3);
    f->addRow("INFORMAÇOES AO CONTRIBUINTE", Memo4);
  }

  // ---- Local Entrega/Retirada ----
  {
    QWidget* p = TabSheet7;
    auto* f = new QFormLayout(p);
    cbEntrega = new QCheckBox("Local para Entrega", p);
    cbRetirada = new QCheckBox("Local de Retirada", p);
    // The delivery or pickup document takes up to 14 characters; the municipality code takes up to
    // 7 digits.
    edtCNPJCPF = Texto(p, 14);
    edtxLgr = Texto(p);
    edtnro = Texto(p);
    edtxCpl = Texto(p);
    edtxBairro = Texto(p);
    edtxMun = Texto(p);
    edtcMun = Texto(p, 7);
    Filtrar(edtcMun, "[0-9]*");
    edtUF = Texto(p, 2);
    f->addRow(cbEntrega);
    f->addRow(cbRetirada);
    f->addRow("CNPJ ", edtCNPJCPF);
    f->addRow("Logradouro ", edtxLgr);
    f->addRow("Número", edtnro);
    f->addRow("Complemento ", edtxCpl);
    f->addRow("Bairro ", edtxBairro);
    f->addRow("Município ", edtxMun);
    f->addRow("Código Município ", edtcMun);
    f->addRow("UF", edtUF);
  }

  // ---- Autorização Download ----
  {
    // The download-authorization list fills the page without scrolling. FormCreate fills it from
    // the autorizaxml table.
    auto* v = new QVBoxLayout(TabSheet13);
    v->addWidget(new QLabel("CNPJ / CPF Autorizado(s)  ", TabSheet13));
    DBGrid2 = Grade(TabSheet13, {"NOME", "CNPJ/CPF", "CARGO"});
    v->addWidget(DBGrid2);
  }

  // ---- Referenciar NF-e ----
  {
    QWidget* p = ConteudoRolavel(TabSheet9);
    auto* v = new QVBoxLayout(p);
    auto* f = new QFormLayout;
    v->addLayout(f);
    cb1 = new QCheckBox("Referenciar", p);
    dt1 = new QDateEdit(DataHoraQt(Now()).date(), p);
    // Month and year only. The issue month of the notes to reference, which FormCreate and
    // FormActivate set to the issuer's state's current month.
    dt1->setDisplayFormat("MM/yyyy");
    CheckBox2 = new QCheckBox("Recebido de terceiros", p);
    // An access key of up to 44 characters, digits and commas, disabled until its handlers enable
    // it.
    Edit48 = Texto(p, 44);
    Filtrar(Edit48, "[0-9,]*");
    Edit48->setEnabled(false);
    SpeedButton2 = new QPushButton("...", p);
    SpeedButton2->setEnabled(false);
    SpeedButton9 = new QPushButton("NF-e", p);
    SpeedButton4 = new QPushButton("Confirma", p);
    SpeedButton4->setEnabled(false);
    Label70 = new QLabel(p);
    Label69 = new QLabel(p);
    f->addRow(cb1);
    f->addRow("Emitida(s) em ", dt1);
    f->addRow(Label70);
    f->addRow(CheckBox2);
    f->addRow("Chave", Edit48);
    auto* b = new QHBoxLayout;
    for (QPushButton* x : {SpeedButton2, SpeedButton9, SpeedButton4}) b->addWidget(x);
    f->addRow(b);
    Panel11 = new QWidget(p);
    auto* pl = new QVBoxLayout(Panel11);
    pl->addWidget(Label69);
    // One row, two columns, no header. FormShow writes "CHAVE ACESSO" and "NÚMERO" into row 0,
    // which then serves as the header, and the cells are not editable.
    SG = new QTableWidget(1, 2, Panel11);
    SG->horizontalHeader()->hide();
    SG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pl->addWidget(SG);
    v->addWidget(Panel11, 1);
    Panel11->hide();
    v->addWidget(new QLabel(
        "PROCEDIMENTOS\nEmissão própria\n1) Clique em Referenciar,\n2) Selecione o mes e ano da emissão,\n"
        "3) Clique na lupa,\n4) Localize a nota e clique em confirma\nRecebido de Terceiros\n"
        "1) Marque opção recebido de terceiros\n2) Clique no botão confirma",
        p));
  }

  // ---- Referenciar Cupom Fiscal ----
  {
    QWidget* p = ConteudoRolavel(TabSheet11);
    auto* f = new QFormLayout(p);
    cbRefCupom = new QCheckBox(" Referenciar", p);
    Edit86 = Texto(p, 15);
    EdNumeroCupom = Texto(p, 15);
    Filtrar(EdNumeroCupom, "[0-9]*");
    EdNCOO = Texto(p, 14);
    Filtrar(EdNCOO, "[0-9]*");
    SpeedButton8 = new QPushButton("Confirma", p);
    SpeedButton8->setToolTip("Confirma");
    f->addRow(cbRefCupom);
    f->addRow("Modelo", Edit86);
    f->addRow("Número ECF", EdNumeroCupom);
    f->addRow("Número COO", EdNCOO);
    f->addRow(SpeedButton8);
  }

  // ---- Referenciar NF 1/1A ----
  {
    QWidget* p = ConteudoRolavel(TabSheet12);
    auto* f = new QFormLayout(p);
    cbRefNota1A = new QCheckBox("Referenciar", p);
    // References to a model 1/1A note: issuer's state code (two characters), year and month as
    // AAMM (four digits), CNPJ (14 digits), model (two), and series (digits only).
    Edit80 = Texto(p, 2);
    Edit81 = Texto(p, 4);
    Filtrar(Edit81, "[0-9]*");
    Edit81->setToolTip("AAMM");
    Edit82 = Texto(p, 14);
    Filtrar(Edit82, "[0-9]*");
    Edit83 = Texto(p, 2);
    Edit84 = Texto(p);
    Filtrar(Edit84, "[0-9]*");
    edNumeroNota1a = Texto(p);
    SpeedButton7 = new QPushButton("Confirma", p);
    SpeedButton7->setToolTip("Confirma");
    f->addRow(cbRefNota1A);
    f->addRow("Código UF do Emitente  (Conforme tabela IBGE)", Edit80);
    f->addRow("Ano e Mês da emissão da NF ", Edit81);
    f->addRow("CNPJ do emitente ", Edit82);
    f->addRow("* Modelo do documento  (* 01=modelo 01 e 02=modelo 02)", Edit83);
    f->addRow("Série do documento  (Obs : informar zero se inexistente)", Edit84);
    f->addRow("Número do documento fiscal :", edNumeroNota1a);
    f->addRow(SpeedButton7);
  }

  // ---- Importa XML ----
  {
    // XML import: the fields on the left, the document's tree on the right, both with equal
    // stretch.
    QWidget* p = ConteudoRolavel(TabSheet10);
    auto* h = new QHBoxLayout(p);
    auto* f = new QFormLayout;
    h->addLayout(f, 1);
    BitBtn6 = new QPushButton("Pesquisa", p);
    BitBtn9 = new QPushButton("Utilizar", p);
    Edit70 = Texto(p);
    Edit53 = Texto(p);
    Edit68 = Texto(p);
    Edit63 = Texto(p);
    Edit64 = Texto(p);
    Edit65 = Texto(p);
    Edit69 = Texto(p);
    Edit66 = Texto(p);
    Edit67 = Texto(p);
    Edit54 = Texto(p);
    Edit55 = Texto(p);
    Edit61 = Texto(p);
    Edit62 = Texto(p);
    Edit57 = Texto(p);
    Edit60 = Texto(p);
    f->addRow(BitBtn6);
    f->addRow("CNPJ Emitente", Edit70);
    f->addRow("Chave de Acesso", Edit53);
    f->addRow("Emissão", Edit68);
    f->addRow("Transportador", Edit63);
    f->addRow("Endereço", Edit64);
    f->addRow("Município", Edit65);
    f->addRow("UF", Edit69);
    f->addRow("CNPJ/CPF", Edit66);
    f->addRow("IE", Edit67);
    auto* pl = new QHBoxLayout;
    pl->addWidget(Edit54);
    pl->addWidget(Edit55);
    f->addRow("Placas / UF", pl);
    f->addRow("Peso Líquido", Edit61);
    f->addRow("Peso Bruto", Edit62);
    f->addRow("Espécie", Edit57);
    f->addRow("Marca", Edit60);
    f->addRow(BitBtn9);
    trvwNFe = new QTreeWidget(p);
    trvwNFe->setHeaderHidden(true);
    h->addWidget(trvwNFe, 1);
  }

  // ---- Hidden working values ----
  memoInfo = new QPlainTextEdit(this);
  memoCont = new QPlainTextEdit(this);
  Memo2 = new QPlainTextEdit(this);
  Memo1 = new QPlainTextEdit(this);
  memoLocalEntrega = new QPlainTextEdit(this);
  edFederal = Texto(this);
  edEstadual = Texto(this);
  edMunicipal = Texto(this);
  edTotalImposto = Texto(this);
  Edit72 = Texto(this);
  edChaveAcesso = Texto(this);
  for (QWidget* w : {static_cast<QWidget*>(memoInfo), static_cast<QWidget*>(memoCont), static_cast<QWidget*>(Memo2),
                     static_cast<QWidget*>(Memo1), static_cast<QWidget*>(memoLocalEntrega),
                     static_cast<QWidget*>(edFederal), static_cast<QWidget*>(edEstadual),
                     static_cast<QWidget*>(edMunicipal), static_cast<QWidget*>(edTotalImposto),
                     static_cast<QWidget*>(Edit72), static_cast<QWidget*>(edChaveAcesso)})
    w->hide();

  // The bottom bar, with "Visualizar" and "Emitir" aligned to the right.
  auto* Panel21 = new QHBoxLayout;
  SpeedButton10 = new QPushButton("Visualizar", this);
  BitBtn2 = new QPushButton("Emitir", this);
  Panel21->addStretch();
  Panel21->addWidget(SpeedButton10);
  Panel21->addWidget(BitBtn2);
  raiz->addLayout(Panel21);

  // ---- Wiring ----
  // Every handler runs guarded: a failure is shown, never thrown past the
  // event loop, and the handler stops where it failed.
  auto guarda = [](auto f) {
    return [f] {
      try {
        f();
      } catch (const std::exception& e) {
        AvisoVenda(QString::fromUtf8(e.what()));
      }
    };
  };
  connect(Image1, &QPushButton::clicked, this, guarda([this] { Image1Click(); }));
  connect(SpeedButton5, &QPushButton::clicked, this, guarda([this] { SpeedButton5Click(); }));
  // `activated` fires only on a pick by the person, even when the same item is picked again.
  // Changes made by the program (Dbl1Enter's refill) do not reach Dbl1Click.
  connect(Dbl1, qOverload<int>(&QComboBox::activated), this, [this](int i) { Dbl1Click(i); });
  connect(cbConsumidorFinal, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this] { cbConsumidorFinalChange(); });
  // Any change of the exit date, including the one SeguirSaida makes, rewrites the exit time with
  // the current time.
  connect(DTDataSaida, &QDateTimeEdit::dateTimeChanged, this, [this] { DTDataSaidaChange(); });
  connect(CheckBox1, &QCheckBox::toggled, this, [this] { SeguirSaida(); });
  connect(BitBtn1, &QPushButton::clicked, this, guarda([this] { BitBtn1Click(); }));
  // "Seleciona" and a double click in the list place the chosen customer (acSairExecute). "Fecha"
  // reports the list closed without a pick (acConfirmaExecute).
  connect(BitBtn10, &QPushButton::clicked, this, guarda([this] { acSairExecute(); }));
  connect(BitBtn11, &QPushButton::clicked, this, [this] { acConfirmaExecute(); });
  connect(DBGrid3, &QTableWidget::cellDoubleClicked, this, guarda([this] { acSairExecute(); }));
  connect(sbAdicionaCliente, &QPushButton::clicked, this, guarda([this] { sbAdicionaClienteClick(); }));
  connect(BtAltera, &QPushButton::clicked, this, [this] { BtAlteraClick(); });
  connect(BtCancela, &QPushButton::clicked, this, [this] { BtCancelaClick(); });
  connect(BtGrava, &QPushButton::clicked, this, guarda([this] { BtGravaClick(); }));
  connect(SpeedButton3, &QPushButton::clicked, this, guarda([this] { SpeedButton3Click(); }));
  // Picking a municipality copies its code into Edit36 and hides the list.
  connect(DBLookupComboBox1, qOverload<int>(&QComboBox::activated), this, [this] { DBLookupComboBox1Exit(); });
  connect(BitBtn4, &QPushButton::clicked, this, guarda([this] { BitBtn4Click(); }));
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  // Each page moves the focus to its first field when selected. Billing recomputes its totals
  // instead.
  connect(PageControl2, &QTabWidget::currentChanged, this, guarda([this] {
            QWidget* w = PageControl2->currentWidget();
            if (w == TabSheet2) edDescricao->setFocus();
            if (w == TabSheet3) Edit22->setFocus();
            if (w == TabSheet4) Edit14->setFocus();
            if (w == TabSheet6) TabSheet6Show();
          }));
  connect(BitBtn7, &QPushButton::clicked, this, guarda([this] { BitBtn7Click(); }));
  connect(BitBtn8, &QPushButton::clicked, this, guarda([this] { BitBtn8Click(); }));
  connect(BitBtn5, &QPushButton::clicked, this, guarda([this] { BitBtn5Click(); }));
  connect(cbAlteraCFOP, &QCheckBox::toggled, this, [this] { cbAlteraCFOPClick(); });
  connect(dblCFOP, qOverload<int>(&QComboBox::activated), this, [this](int i) { dblCFOPClick(i); });
  connect(BitBtn12, &QPushButton::clicked, this, [this] { BitBtn12Click(); });
  connect(BitBtn13, &QPushButton::clicked, this, [this] { BitBtn13Click(); });
  connect(SpeedButton11, &QPushButton::clicked, this, guarda([this] { SpeedButton11Click(); }));
  connect(SpeedButton12, &QPushButton::clicked, this, [this] { SpeedButton12Click(); });
  // `currentIndexChanged` also fires when the program changes the selection, not only on a pick.
  connect(cbPag, qOverload<int>(&QComboBox::currentIndexChanged), this, guarda([this] { cbPagChange(); }));
  connect(cb1, &QCheckBox::clicked, this, [this] { cb1Click(); });
  connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
  connect(dt1, &QDateEdit::dateChanged, this, [this] { dt1Change(); });
  connect(SpeedButton2, &QPushButton::clicked, this, guarda([this] { SpeedButton2Click(); }));
  connect(SpeedButton9, &QPushButton::clicked, this, guarda([this] { SpeedButton9Click(); }));
  connect(SG, &QTableWidget::cellClicked, this, [this] { SGClick(); });
  connect(SpeedButton4, &QPushButton::clicked, this, guarda([this] { SpeedButton4Click(); }));
  connect(SpeedButton7, &QPushButton::clicked, this, guarda([this] { SpeedButton7Click(); }));
  connect(SpeedButton8, &QPushButton::clicked, this, guarda([this] { SpeedButton8Click(); }));
  connect(BitBtn6, &QPushButton::clicked, this, guarda([this] { BitBtn6Click(); }));
  connect(BitBtn9, &QPushButton::clicked, this, guarda([this] { BitBtn9Click(); }));
  // While a note waits on the authority the status window lets clicks and
  // keys through: they start nothing.
  connect(BitBtn2, &QPushButton::clicked, this, guarda([this] {
            // "Emitir" needs the emission callback. While an operation is under way, it does
            // nothing.
            if (!FAmbiente.emitir || TOperacaoNFe::EmAndamento()) return;
            // The exit date and time are brought to now before the checks, when "Data Saída = Data
            // Emissão" is checked, so the note carries the moment of sending.
            SeguirSaida();
            // Freight, insurance, weights and volumes are read again here: the exit check may have
            // been skipped when the focus went to this button.
            if (!ValoresDaNotaAceitos()) return;
            // Nothing reaches the note from two customers' rows.
            if (!cliente_tela::ConferirDaNota(*this, AvisoVenda, QStringLiteral("Necessário Selecionar cliente"),
                                              true))
              return;
            FAmbiente.emitir(*this);
          }));
  connect(SpeedButton10, &QPushButton::clicked, this, guarda([this] {
            if (!FAmbiente.visualizar || TOperacaoNFe::EmAndamento()) return;
            SeguirSaida();
            // "Visualizar" runs the same exit and value steps as "Emitir", but without the
            // customer check.
            if (ValoresDaNotaAceitos()) FAmbiente.visualizar(*this);
          }));
  // Enter moves through the item's fields in this order and reaches
  // "Adiciona" (a focused button is pressed by Enter); the search and remove
  // buttons come after it, so the chain never stops on a search.
  setTabOrder(edDescricao, Edit12);
  setTabOrder(Edit12, Edit13);
  setTabOrder(Edit13, Edit71);
  setTabOrder(Edit71, edPedCompra);
  setTabOrder(edPedCompra, edtItemPedidoCompra);
  setTabOrder(edtItemPedidoCompra, BitBtn8);
  setTabOrder(BitBtn8, cbAlteraCFOP);
  setTabOrder(cbAlteraCFOP, edCFOP);
  setTabOrder(edCFOP, BitBtn7);
  setTabOrder(BitBtn7, BitBtn5);
  // Names the checks of the note point at.
  for (auto [w, nome] : std::initializer_list<std::pair<QWidget*, const char*>>{
           {ComboBox1, "ComboBox1"}, {cbPag, "cbPag"},       {Dbl1, "Dbl1"},     {Edit1, "Edit1"},
           {Edit9, "Edit9"},         {Edit14, "Edit14"},     {Edit15, "Edit15"}, {Edit17, "Edit17"},
           {Edit20, "Edit20"},       {Edit21, "Edit21"},     {Edit23, "Edit23"}, {Edit24, "Edit24"},
           {Edit36, "Edit36"},       {edDescricao, "edDescricao"}, {Edit33, "Edit33"},
           {edNaturezaOpera, "edNaturezaOpera"}, {edtcMun, "edtcMun"}, {Edit22, "Edit22"}})
    w->setObjectName(QString::fromLatin1(nome));
  Edit73->setObjectName(QStringLiteral("Edit73"));
  Edit86->setObjectName(QStringLiteral("Edit86"));
  // Field exits and entries reach eventFilter through the application's
  // filter (installed by the constructor); a filter on the field as well
  // would run each exit twice, and tell a refusal twice.
}

QDateTime TFVendaProduto::AgoraNaUF() const {
  // The departure the user sees and types is in the issuer's state's time,
  // as the note's issue time is, whatever zone the computer is set to.
  return DataHoraQt(FAmbiente.nfe != nullptr ? DataHoraAtualNaUF(*FAmbiente.nfe) : Now());
}

// Without callbacks, the environment reads as "2" and the issuer as 0.
QString TFVendaProduto::CodigoAmbiente() const { return FAmbiente.ambiente ? FAmbiente.ambiente() : QString("2"); }
int TFVendaProduto::Emitente() const { return FAmbiente.emitente ? FAmbiente.emitente() : 0; }

// Builds a folder path under the program's root, always ending in "/". For example, root
// "/opt/app" and name "XML" give "/opt/app/XML/". An empty root in the environment falls back to
// PastaRaiz().
QString TFVendaProduto::PastaFixa(const char* nome) const {
  const std::string raiz = FAmbiente.raiz.empty() ? PastaRaiz() : FAmbiente.raiz;
  QString r = QString::fromStdString(raiz);
  if (!r.endsWith('/')) r += '/';
  return r + QString::fromLatin1(nome) + "/";
}

// Modal dialogs run through the environment's callback when it is set (tests drive them that way).
void TFVendaProduto::ExecutarModal(QDialog& d) { vizu::ExecutarModal(d, FAmbiente.executarModal); }

void TFVendaProduto::MostrarPagina(QWidget* pagina) { PageControl2->setCurrentWidget(pagina); }

// findChild searches all descendants by object name and returns null when none matches.
QWidget* TFVendaProduto::Controle(const QString& nome) const { return findChild<QWidget*>(nome); }

// Prepares the screen for the next note. The number, model and series are written again; the
// carrier, import, nature, order and numbering fields and the memos are emptied; the items and
// installments go. The recipient's fields are not in these lists, so the customer stays on the
// screen.
void TFVendaProduto::finalizaForm(const QString& proximoNumero) {
  Edit7->setText(proximoNumero);
  Edit5->setText("55");
  edtSerie->setText("001");
  for (QLineEdit* e : {Edit22, Edit26, Edit29, Edit30, Edit27, Edit28, edtRNTC, Edit76, Edit77, Edit78, Edit53, Edit63,
                       Edit64, Edit65, Edit69, Edit66, Edit67, Edit57, Edit60, Edit54, Edit55, Edit61, Edit62, Edit70,
                       Edit2, edNaturezaOpera, edPedCompra, edNumeracao})
    e->clear();
  for (QPlainTextEdit* m : {Memo3, Memo4, memoInfo, memoCont}) m->clear();
  CheckBox1->setChecked(false);
  cbTipoFrete->setCurrentIndex(0);
  Label49->setText("0");
  Label61->setText("0");
  Edit25->setText("0,00");
  // The note's lists go with it.
  Itens.clear();
  // An index of -1 means "no current row" in either list, before the grids are redrawn from the
  // now empty lists.
  ItensAtual = -1;
  cdsDuplicata.clear();
  cdsDuplicataAtual = -1;
  AtualizarGradeItens();
  AtualizarGradeDuplicatas();
  trvwNFe->clear();
}

void TFVendaProduto::chamaRelacaoNota() {
  // When the control screen already exists, nothing happens and this screen stays open.
  if (FAmbiente.controleExiste && FAmbiente.controleExiste()) return;
  if (FAmbiente.mostrarControle) FAmbiente.mostrarControle();
  // Set before close() so that closeEvent neither asks for confirmation nor refuses while an
  // operation is under way.
  FFechando = true;
  close();
}

// ---- Life cycle ------------------------------------------------------------------------------

void TFVendaProduto::FormCreate() {
  // The shared NF-e component is prepared first: AgoraNaUF depends on it for the state's time.
  if (FAmbiente.prepararAmbiente) FAmbiente.prepararAmbiente();
  dt1->setDate(AgoraNaUF().date());  // the state's month, as the notes are filed
  DTDataSaida->setDateTime(AgoraNaUF());
  // The month's name followed by the year, for the referencing page.
  Label70->setText(NomeMes(dt1->date()) + dt1->date().toString("yyyy"));
  ValorTribAprox = 0;
  MTotTrib = 0;
  Edit52->clear();
  cdsDuplicata.clear();
  AtualizarGradeDuplicatas();
  // Without the data module, only the screen-side setup above runs.
  if (FAmbiente.dados == nullptr) return;
  TDados& d = Dados();
  d.QEmitente.SetSQL("Select * from emitente with (noLock) where codigo=:P0");
  d.QEmitente.SetParametro(0, Emitente());
  d.QEmitente.Abrir();
  d.QAutorizaXml.SetSQL("select * from autorizaxml with (noLock)");
  d.QAutorizaXml.Abrir();
  DBGrid2->setRowCount(d.QAutorizaXml.Quantidade());
  // IrPara(i) moves the query to row i, whose columns fill grid row i.
  for (int i = 0; i < d.QAutorizaXml.Quantidade(); ++i) {
    d.QAutorizaXml.IrPara(i);
    DBGrid2->setItem(i, 0, new QTableWidgetItem(d.QAutorizaXml.Texto("Nome")));
    DBGrid2->setItem(i, 1, new QTableWidgetItem(d.QAutorizaXml.Texto("Cnpj")));
    DBGrid2->setItem(i, 2, new QTableWidgetItem(d.QAutorizaXml.Texto("Cargo")));
  }
  PageControl2->setCurrentWidget(TabSheet1);
}

void TFVendaProduto::FormShow() {
  // Centers the window on its screen and then shifts it 60 pixels left and 90 up, only when it is
  // a top-level window. On a 1366×768 screen: x = 683 − 496 − 60 = 127 and y = 384 − 255 − 90 =
  // 39.
  if (QScreen* s = screen(); s != nullptr && isWindow()) {
    const QRect r = s->geometry();
    move(r.width() / 2 - width() / 2 - 60, r.height() / 2 - height() / 2 - 90);
  }
  SG->setColumnWidth(0, 450);
  SG->setColumnWidth(1, 200);
  SG->setItem(0, 0, new QTableWidgetItem("CHAVE ACESSO"));
  SG->setItem(0, 1, new QTableWidgetItem("NÚMERO"));
  edFrete->setText("0");
  edSeguro->setText("0");
  // The exit time starts at the state's current time, and SeguirSaida then enables or locks it
  // according to the checkbox.
  Edit73->setText(TextoHoraSaida(AgoraNaUF().time()));
  SeguirSaida();
  edNaturezaOpera->clear();
  if (FAmbiente.dados == nullptr) return;
  try {
    TDados& d = Dados();
    d.QProcessa.SetSQL("Select * from ControleSerieNfe with (noLock)");
    d.QProcessa.Abrir();
    // The series is 1 when the control table is empty or its Serie column is null or zero. The
    // value is written without padding, so series 2 shows as "2". A failed read leaves "001".
    int serie = 1;
    if (!d.QProcessa.Vazia()) {
      d.QProcessa.Primeiro();
      const QVariant v = d.QProcessa.Campo("Serie");
      if (!v.isNull() && v.toInt() != 0) serie = v.toInt();
    }
    edtSerie->setText(QString::number(serie));
  } catch (const std::exception&) {
    edtSerie->setText("001");
  }
}

void TFVendaProduto::FormActivate() {
  // Stopping on the recipient's page first triggers its currentChanged step (the focus goes to the
  // name) before the general data page returns.
  PageControl2->setCurrentWidget(TabSheet4);
  dt1->setDate(AgoraNaUF().date());  // the state's month, as the notes are filed
  if (FAmbiente.dados != nullptr) {
    TDados& d = Dados();
    d.QEmitente.SetSQL("Select * from Emitente with (noLock)\nwhere codigo=:P0");
    d.QEmitente.SetParametro(0, Emitente());
    d.QEmitente.Abrir();
    if (!d.QEmitente.Vazia()) {
      d.QEmitente.Primeiro();
      Edit9->setText(d.QEmitente.Texto("UF"));
      Edit10->setText(d.QEmitente.Texto("Municipio"));
      const QString amb = d.QEmitente.Texto("Ambiente");
      // The counter of the issuer's environment becomes a nine-digit, zero-padded number: 123
      // shows as "000000123". Any environment other than "1" or "2" leaves the number shown as it
      // was.
      if (amb == "1") Edit7->setText(QString("%1").arg(d.QEmitente.Inteiro("NumeroNFProd"), 9, 10, QChar('0')));
      if (amb == "2") Edit7->setText(QString("%1").arg(d.QEmitente.Inteiro("NumeroNFHomolg"), 9, 10, QChar('0')));
    }
  }
  Edit2->setText("Em Digitação....");
  PageControl2->setCurrentWidget(TabSheet1);
  PageControl1->setCurrentWidget(TabSheet8);
  // Focusing the nature list fires its FocusIn through eventFilter, which loads the CFOP rows
  // (Dbl1Enter).
  Dbl1->setFocus();
}

void TFVendaProduto::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Only the first show runs FormShow and FormActivate; the screen shown again keeps what is
  // typed. A failure in FormActivate is shown as a warning.
  if (!FMostrado) {
    FMostrado = true;
    FormShow();
    try {
      FormActivate();
    } catch (const std::exception& ex) {
      AvisoVenda(QString::fromUtf8(ex.what()));
    }
  }
}

void TFVendaProduto::Ocupar(bool ocupada) {
  if (ocupada) {
    // A second call while busy is ignored, so the widgets disabled the first time, and the
    // previous focus, are what the release restores.
    if (!FDesligados.empty()) return;
    FFocoAntes = focusWidget();
    // The controls, not the window: the wait window switches whole windows
    // off and on by itself.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // Child windows are skipped, and so are widgets already disabled: those are not recorded, so
      // the release never enables a control that was disabled for its own reason. Disabling a
      // direct child also disables everything inside it.
      if (w->isWindow() || w->testAttribute(Qt::WA_Disabled)) continue;
      w->setEnabled(false);
      FDesligados.emplace_back(w);
    }
    return;
  }
  // QPointer drops widgets destroyed while busy, so only those still alive are enabled again.
  for (const QPointer<QWidget>& w : FDesligados)
    if (w) w->setEnabled(true);
  FDesligados.clear();
  QWidget* foco = QApplication::focusWidget();
  // The previous focus comes back only when it can take it (enabled, visible) and no control of
  // this screen already holds the focus.
  if (FFocoAntes && FFocoAntes->isEnabled() && FFocoAntes->isVisible() && (foco == nullptr || !isAncestorOf(foco)))
    FFocoAntes->setFocus();
  FFocoAntes = nullptr;
}

void TFVendaProduto::Image1Click() {
  // The screen is not closed under a note on its way.
  if (TOperacaoNFe::EmAndamento()) return;
  if (!MsgConfirma("Fecha esta página")) return;
  // The download-authorization query, opened by FormCreate, is closed before the control screen is
  // shown.
  if (FAmbiente.dados != nullptr) Dados().QAutorizaXml.Fechar();
  if (FAmbiente.mostrarControle) FAmbiente.mostrarControle();
  FFechando = true;
  close();
}

void TFVendaProduto::closeEvent(QCloseEvent* e) {
  // A close not started by the screen itself is refused while an operation is under way.
  if (!FFechando && TOperacaoNFe::EmAndamento()) {
    e->ignore();
    return;
  }
  if (!FFechando) {
    // Closing by the window's own means asks as the close image does.
    if (!MsgConfirma("Fecha esta página")) {
      e->ignore();
      return;
    }
    if (FAmbiente.dados != nullptr) Dados().QAutorizaXml.Fechar();
    if (FAmbiente.mostrarControle) FAmbiente.mostrarControle();
    FFechando = true;
  }
  // The pointer is cleared on every accepted close; WA_DeleteOnClose then deletes the object.
  if (FVendaProduto == this) FVendaProduto = nullptr;
  e->accept();
}

bool TFVendaProduto::eventFilter(QObject* objeto, QEvent* evento) {
  // Key handling is limited to widgets inside this screen: the filter sits on the whole
  // application.
  if (evento->type() == QEvent::KeyPress && objeto->isWidgetType() &&
      isAncestorOf(static_cast<QWidget*>(objeto))) {
    auto* k = static_cast<QKeyEvent*>(evento);
    if (k->key() == Qt::Key_Escape) {
      try {
        Image1Click();
      } catch (const std::exception& ex) {
        AvisoVenda(QString::fromUtf8(ex.what()));
      }
      // Esc is always consumed, even when the person declines to close, so it never reaches the
      // focused widget.
      return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      try {
        // Enter in the name or document field runs the customer search, in the description field
        // the product search, and in the customer list it places the current row. Returning true
        // keeps the widget from seeing the key.
        if (objeto == Edit14 || objeto == Edit15) {
          BitBtn1Click();
          return true;
        }
        if (objeto == edDescricao) {
          BitBtn7Click();
          return true;
        }
        if (objeto == DBGrid3 || objeto == DBGrid3->viewport()) {
          acSairExecute();
          return true;
        }
      } catch (const std::exception& ex) {
        AvisoVenda(QString::fromUtf8(ex.what()));
        return true;
      }
    }
    return false;
  }
  // Focus events are compared against the screen's own pointers, so events of other windows pass
  // through unchanged.
  if (evento->type() == QEvent::FocusIn) {
    // The focus coming back from a list's own drop-down is not an entry:
    // rebuilding the list then would drop the row just picked with the mouse.
    if (static_cast<QFocusEvent*>(evento)->reason() == Qt::PopupFocusReason) return false;
    // Entering a list rebuilds it from the table: Dbl1Enter for the nature list, dblCFOPEnter for
    // the item's CFOP list.
    if (objeto == Dbl1) Dbl1Enter();
    if (objeto == dblCFOP) dblCFOPEnter();
    return false;
  }
  if (evento->type() == QEvent::FocusOut) {
    // Set when a refused value must keep the focus in its field.
    bool ficar = false;
    try {
      if (objeto == Edit15) {
        // Left by Tab or a click: the document names the recipient. The
        // search and the quick registration take the typed document
        // themselves; a window or list that opens is no leaving.
        const Qt::FocusReason razao = static_cast<QFocusEvent*>(evento)->reason();
        QWidget* destino = QApplication::focusWidget();
        // "Emitir" reads a document typed alone itself, telling its refusal
        // once.
        if (razao != Qt::PopupFocusReason && razao != Qt::ActiveWindowFocusReason && destino != BitBtn1 &&
            destino != sbAdicionaCliente && !(ClienteAtual == 0 && destino == BitBtn2))
          ConferirDocumentoCliente();
      }
      // Another name typed over the customer on the note is searched.
      if (objeto == Edit14) cliente_tela::SaidaDoNome(*this, evento);
      // The exit time is checked on every focus loss, not only when the person leaves the field.
      if (objeto == Edit73) ficar = !Edit73Exit();
      // An amount is read when the person leaves its field (not when a
      // message box or a list takes the focus).
      if (SaiuDoCampo(evento)) {
        if (objeto == edFrete) ficar = !edFreteExit();
        if (objeto == edSeguro) ficar = !edSeguroExit();
        if (objeto == Edit12) Edit12Exit();
        if (objeto == Edit13) ficar = !Edit13Exit();
        if (objeto == Edit71) ficar = !Edit71Exit();
        // The billing value and the weights, when not empty, are parsed only to refuse bad text.
        // The value read is discarded, and a refusal is an exception caught below.
        for (const auto& [campo, nome] : {std::pair{edvalor, "R$ Valor"}, std::pair{Edit37, "PESO LÍQUIDO "},
                                          std::pair{Edit38, "PESO BRUTO "}})
          if (objeto == campo && !campo->text().trimmed().isEmpty()) LerValorTela(campo->text(), QString::fromUtf8(nome));
        // The volumes are read as a whole count by the count reader, so a value with decimals is
        // refused.
        if (objeto == Edit33 && !Edit33->text().trimmed().isEmpty())
          LerQuantidadeInteiraTela(Edit33->text(), QStringLiteral("QUANTIDADE "));
      }
      // Deferred, so that the move to the model field comes after Qt has finished moving the focus
      // away from the checkbox.
      if (objeto == cbRefCupom) QTimer::singleShot(0, Edit86, [this] { Edit86->setFocus(); });
    } catch (const std::exception& ex) {
      // Left for the button that reads the field again, the refusal is
      // told once, by that button.
      if (!LidoDeNovoPor(objeto, QApplication::focusWidget())) {
        AvisoVenda(QString::fromUtf8(ex.what()));
        ficar = true;
      }
    }
    if (ficar) {
      // Only the screen's own fields ask to keep the focus: the filter also
      // sees focus events of windows that are not widgets.
      auto* campo = static_cast<QWidget*>(objeto);
      // The refocus is deferred until the current focus change has finished. Since the field is
      // the timer's context, a field destroyed in the meantime cancels the timer.
      QTimer::singleShot(0, campo, [campo] { campo->setFocus(); });
    }
  }
  return false;
}

// ---- General data ----------------------------------------------------------------------------

void TFVendaProduto::Dbl1Enter() {
  if (FAmbiente.dados == nullptr) return;
  TDados& d = Dados();
  d.QCFOP.SetSQL("Select * from cadcfop with (noLock) Order by descricao");
  d.QCFOP.Abrir();
  // With signals blocked, the refill does not fire currentIndexChanged; Dbl1Click stays tied to
  // `activated`.
  const QSignalBlocker b(Dbl1);
  // The previous pick is remembered by its table code (the items' user data) and searched for
  // again after the refill. When that code is gone, findData gives -1 and the list shows no pick.
  const int atual = Dbl1->currentData().isValid() ? Dbl1->currentData().toInt() : -1;
  Dbl1->clear();
  // The list keeps its rows (the key, and the CFOP beside the description
  // shown): other windows reopen the shared CFOP query, and the pick is the
  // row the list shows.
  for (int i = 0; i < d.QCFOP.Quantidade(); ++i) {
    d.QCFOP.IrPara(i);
    Dbl1->addItem(d.QCFOP.Texto("Descricao"), d.QCFOP.Inteiro("CODIGO"));
    Dbl1->setItemData(i, d.QCFOP.Texto("CFOP"), kPapelCfop);
  }
  Dbl1->setCurrentIndex(Dbl1->findData(atual));
}

void TFVendaProduto::Dbl1Click(int indice) {
  if (FAmbiente.dados == nullptr || indice < 0 || indice >= Dbl1->count()) return;
  // The CFOP comes from the item's own data, stored at fill time, not from the shared query, which
  // other windows may have moved meanwhile.
  const QString cfop = Dbl1->itemData(indice, kPapelCfop).toString();
  if (cbCfopUnico->isChecked()) edNaturezaOpera->setText(Dbl1->itemText(indice));
  Edit1->setText(cfop);
  edCFOP->setText(cfop);
}

void TFVendaProduto::cbConsumidorFinalChange() {
  // A final consumer ("1 - Sim") selects "1 - Sim" for IPI in the ICMS base; any other index
  // selects "0 - Não".
  cbIpinaBaseIcms->setCurrentIndex(cbConsumidorFinal->currentIndex() == 1 ? 1 : 0);
}

void TFVendaProduto::SeguirSaida() {
  // Checked means the exit is the emission: both exit fields are locked and take the state's
  // current date and time. Unchecked, they are freed and keep what they show.
  const bool naEmissao = CheckBox1->isChecked();
  DTDataSaida->setEnabled(!naEmissao);
  Edit73->setEnabled(!naEmissao);
  if (!naEmissao) return;
  const QDateTime agora = AgoraNaUF();
  // Setting the date fires DTDataSaidaChange, which writes the time. The same time is written
  // again just below.
  DTDataSaida->setDateTime(agora);
  Edit73->setText(TextoHoraSaida(agora.time()));
}

// The time written is one the field's check and the builder read back.
void TFVendaProduto::DTDataSaidaChange() { Edit73->setText(TextoHoraSaida(AgoraNaUF().time())); }

bool TFVendaProduto::Edit73Exit() {
  // While the exit follows the emission, the typed time is not read and the hidden date and time
  // are not rebuilt.
  if (CheckBox1->isChecked()) return true;
  if (Edit73->text().isEmpty()) Edit73->setText(TextoHoraSaida(AgoraNaUF().time()));
  QTime hora;
  try {
    // An unreadable time raises invalid_argument. The warning is shown here, and false keeps the
    // focus in the field.
    hora = LerHoraSaida(Edit73->text());
  } catch (const std::invalid_argument&) {
    AvisoVenda("Formato de hora inválido\rCorreto: \"hh:mm\"");
    return false;
  }
  // The hidden field joins the exit date and the time with seconds: 14:30 typed gives the date as
  // dd/MM/yyyy followed by "14:30:00".
  Edit74->setText(DTDataSaida->date().toString("dd/MM/yyyy") + " " + hora.toString("HH:mm:ss"));
  return true;
}

// ---- Recipient -------------------------------------------------------------------------------

void TFVendaProduto::PreencherDestinatario(bool codigoMunNuloZero) {
  // Reads the current row of the customer query, so the caller must have positioned it (Primeiro,
  // or the list's pick) beforehand.
  TConsulta& q = Dados().QClientes;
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
  edtISUF->setText(q.Texto("ISUF"));
  MaskEdit3->setText(q.Texto("Fone"));
  const QVariant mun = q.Campo("CodigoMun");
  // The row's code is used when present. Without one, it becomes "0" for a pick from the list;
  // FORTALEZA gets a fixed code; any other city leaves the field empty.
  if (!mun.isNull()) {
    Edit36->setText(QString::number(mun.toLongLong()));
  } else if (codigoMunNuloZero) {
    Edit36->setText("0");
  } else if (Edit24->text() == "FORTALEZA") {
    Edit36->setText("2304400");
  } else {
    // Nothing of the customer before stays on the note.
    Edit36->clear();
  }
  // The type check runs before the name and document are recorded. A document that is not 11 or 14
  // characters long clears the fields, so both recorded values end up empty.
  tpcontribuinteClick();
  NomeClienteAtual = Edit14->text();
  DocumentoClienteAtual = Edit15->text();
  // A placed customer ends any told answer and any list of customers by document.
  DocumentoDito.clear();
  DocumentoDaLista.clear();
}

void TFVendaProduto::BitBtn1Click() {
  TDados& d = Dados();
  TConsulta& q = d.QClientes;
  // The document emptied: no customer is on the note any more.
  if (Edit15->text().trimmed().isEmpty() && ClienteAtual != 0 && !ClienteEmEdicao) EsvaziarDestinatario();
  // Another name typed over the customer on the note is a search by it:
  // the name never goes on the note beside that customer's document.
  const bool nomeSobreCliente = cliente_tela::NomeSobreCliente(*this);
  // A search by name runs for a name typed with no document, or for another name typed over the
  // placed customer. It lists every customer whose name contains the text.
  if ((!Edit14->text().isEmpty() && Edit15->text().isEmpty()) || nomeSobreCliente) {
    q.SetSQL("Select * from Clientes with (noLock) where Nome Like :P0");
    q.SetParametro(0, "%" + Edit14->text() + "%");
    q.Abrir();
    if (!q.Vazia()) {
      DocumentoDaLista.clear();
      cliente_tela::ListarClientes(DBGrid3, q);
      // Names and tax IDs whole.
      DBGrid3->resizeColumnsToContents();
      DBGrid3->setCurrentCell(0, 0);
      Panel19->show();
      // While the list is open, "+" is disabled: the search found customers by that name.
      sbAdicionaCliente->setEnabled(false);
      DBGrid3->setFocus();
    } else if (nomeSobreCliente) {
      // Nothing found for a name typed over the placed customer: the placed customer's name comes
      // back.
      Edit14->setText(NomeClienteAtual);
      AvisoVenda(QStringLiteral("Cliente não localizado\r") + cliente_tela::Continua(*this));
    } else {
      AvisoVenda("Cliente não localizado");
      sbAdicionaCliente->setEnabled(true);
    }
    return;
  }
  if (Edit14->text().isEmpty() && Edit15->text().isEmpty()) {
    // A search with nothing to look for says so rather than doing nothing.
    AvisoVenda("Informe o nome ou o CNPJ/CPF do cliente para pesquisar");
    Edit14->setFocus();
    return;
  }
  // A CNPJ/CPF typed over the customer on the note names another customer:
  // the note's recipient becomes that row whole, never the new document
  // with the address, IE and municipality of the one before. While the
  // customer's row is being changed (BtAltera) the document is an edit.
  const bool sobreCliente = !Edit14->text().isEmpty();
  // During an edit, the document is never treated as another customer's. Otherwise, any text
  // different from the placed customer's document counts as a new document.
  const bool outroDocumento = !ClienteEmEdicao && Edit15->text() != DocumentoClienteAtual;
  // Nothing to look up: no document, or the placed customer's own document beside a name.
  if (Edit15->text().isEmpty() || (sobreCliente && !outroDocumento)) return;
  if (ColocarClientePorDocumento(Edit15->text()) == cliente_tela::TPorDocumento::Nenhum) {
    // Only a document typed alone is recorded as told, so leaving the field unchanged does not
    // repeat the warning.
    if (ClienteAtual == 0) DocumentoDito = Edit15->text().trimmed();
    AvisoVenda("CLIENTE NÃO LOCALIZADO");
    sbAdicionaCliente->setEnabled(true);
    // Typed over the customer on the note: the note keeps that customer,
    // whole. (A document typed with the name emptied stays, for the quick
    // registration.)
    if (sobreCliente && ClienteAtual != 0) {
      Edit14->setText(NomeClienteAtual);
      Edit15->setText(DocumentoClienteAtual);
    }
  }
}

// Looks up a CNPJ/CPF exactly. No row gives Nenhum; several rows give Lista, for a pick; one row
// is placed on the note and gives Colocado.
cliente_tela::TPorDocumento TFVendaProduto::ColocarClientePorDocumento(const QString& documento) {
  TConsulta& q = Dados().QClientes;
  q.SetSQL("Select * from Clientes with (noLock) where Cnpj=:P0");
  q.SetParametro(0, documento);
  q.Abrir();
  if (q.Vazia()) return cliente_tela::TPorDocumento::Nenhum;
  sbAdicionaCliente->setEnabled(false);
  // Several customers under one document: the person picks the note's.
  if (q.Quantidade() > 1) {
    cliente_tela::ListarDoDocumento(*this, q, documento);
    return cliente_tela::TPorDocumento::Lista;
  }
  // A list of another document's customers has no pick to wait for.
  if (!DocumentoDaLista.isEmpty()) Panel19->hide();
  q.Primeiro();
  PreencherDestinatario(false);
  return cliente_tela::TPorDocumento::Colocado;
}

void TFVendaProduto::RecolocarClienteSalvo() {
  TConsulta& q = Dados().QClientes;
  q.SetSQL("Select * from Clientes with (noLock) where Codigo=:P0");
  q.SetParametro(0, ClienteAtual);
  q.Abrir();
  // Positions the query before testing for emptiness. A customer deleted meanwhile leaves the
  // fields as they are.
  q.Primeiro();
  if (q.Vazia()) return;
  PreencherDestinatario(false);
  sbAdicionaCliente->setEnabled(false);
}

bool TFVendaProduto::ConferirDocumentoCliente(bool naEmissao) {
  // Nothing to check: a check already running (its warnings move the focus and run this again), no
  // data, an edit under way, an operation under way, or the document unchanged.
  if (FConferindoDocumento || FAmbiente.dados == nullptr || ClienteEmEdicao || TOperacaoNFe::EmAndamento() ||
      Edit15->text() == DocumentoClienteAtual)
    return true;
  // With no customer placed, a document typed alone names one; beside a
  // typed name it is the search's to read.
  const bool sozinho = ClienteAtual == 0;
  // With no customer placed and a name typed, the document belongs to the name search, so no check
  // runs here.
  if (sozinho && !Edit14->text().trimmed().isEmpty()) return true;
  FConferindoDocumento = true;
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
  // ("Emitir" still refuses it aloud).
  if (!naEmissao && sozinho && documento == DocumentoDito) return false;
  switch (ColocarClientePorDocumento(documento)) {
    case cliente_tela::TPorDocumento::Colocado:
      return true;
    case cliente_tela::TPorDocumento::Lista:
      if (naEmissao) {
        // Pressed from another page: the list is shown, and picked from.
        PageControl2->setCurrentWidget(TabSheet4);
        DBGrid3->setFocus();
        // The count shown is the number of rows in the list, that is, the number of customers
        // under that document.
        AvisoVenda(QStringLiteral("O CNPJ/CPF %1 é de %2 clientes cadastrados: escolha na lista o cliente da nota.\r"
                                  "Nada foi enviado.")
                       .arg(documento)
                       .arg(DBGrid3->rowCount()));
      }
      return false;
    case cliente_tela::TPorDocumento::Nenhum:
      break;
  }
  sbAdicionaCliente->setEnabled(true);
  if (sozinho) {
    // Remembered, so that leaving the field again without a change says nothing.
    DocumentoDito = documento;
    // Kept as typed, for the quick registration; the note has no recipient.
    AvisoVenda(QStringLiteral("CLIENTE NÃO LOCALIZADO\rO CNPJ/CPF %1 não é de um cliente cadastrado: nenhum cliente "
                              "está no destinatário.\rPara cadastrá-lo, use o \"+\".")
                   .arg(documento));
    return false;
  }
  // Not a registered customer: the note keeps the one placed, whole.
  Edit14->setText(NomeClienteAtual);
  Edit15->setText(DocumentoClienteAtual);
  AvisoVenda(QStringLiteral("CLIENTE NÃO LOCALIZADO\rO CNPJ/CPF %1 não é de um cliente cadastrado: o destinatário "
                            "continua sendo %2 (%3).\rPara outro cliente, pesquise-o ou cadastre-o pelo \"+\".")
                 .arg(documento, NomeClienteAtual, DocumentoClienteAtual));
  return false;
}

void TFVendaProduto::EsvaziarDestinatario() {
  // Empties the recipient's fields through the shared helper; the name field is not among them, so
  // a name typed to search by stays.
  cliente_tela::Esvaziar(*this, {Edit15, Edit16, Edit52, Edit17, Edit18, Edit19, Edit20, Edit21, Edit23, Edit24,
                                 Edit36, MaskEdit3, edtISUF});
}

void TFVendaProduto::acSairExecute() {
  // Does nothing when no customer row is chosen in the list; otherwise the chosen row fills the
  // recipient.
  if (!cliente_tela::AbrirClienteEscolhido(DBGrid3, Dados().QClientes)) return;
  PreencherDestinatario(true);
  Panel19->hide();
}

void TFVendaProduto::acConfirmaExecute() { cliente_tela::ListaFechada(*this, AvisoVenda); }

void TFVendaProduto::tpcontribuinteClick() {
  // The length is counted before trimming, so only 11 or 14 characters pass. Anything else clears
  // the recipient's fields, the name included.
  const int n = static_cast<int>(Edit15->text().size());
  if (n != 11 && n != 14) {
    AvisoVenda(
        "CFP ou CNPJ inválido\rVerifique se consta Caracteres não válidos com espaço,\".\" ou \"-\".\rOu "
        "quantidade de dígitos diferente de 11 e 14");
    for (QLineEdit* e : {Edit14, Edit15, Edit16, Edit52, Edit17, Edit18, Edit19, Edit20, Edit21, Edit23, Edit24,
                         Edit36, MaskEdit3})
      e->clear();
    return;
  }
  const QString doc = Edit15->text().trimmed();
  // For a CNPJ, the type is "1" with an IE, "2" when the IE reads "ISENTO" (this overrides the "1"
  // set just before), and "9" without an IE. For a CPF, it is "9" unless the IE has a non-blank
  // value, then "1".
  if (doc.size() == 14) {
    if (!Edit16->text().isEmpty()) Edit52->setText("1");
    if (Edit16->text() == "ISENTO") Edit52->setText("2");
    if (Edit16->text().isEmpty()) Edit52->setText("9");
  } else if (doc.size() == 11) {
    Edit52->setText("9");
    if (!Edit16->text().trimmed().isEmpty()) Edit52->setText("1");
  }
}

void TFVendaProduto::sbAdicionaClienteClick() {
  // The CNPJ lookup comes from the environment when it is set, otherwise from ConsultaCnpjPublica.
  auto consulta = FAmbiente.consultaCnpj ? FAmbiente.consultaCnpj : ConsultaCnpjPublica;
  TfrmCadClientes d(Dados(), consulta, this);
  // The CNPJ already typed on the note is the one to register.
  if (Edit15->text().trimmed().size() == 14) d.EditCnpj->setText(Edit15->text().trimmed());
  ExecutarModal(d);
  // The customer just registered is the one this note is for: found by its
  // CNPJ, as a search would, so the recipient fields come from its row.
  if (d.CnpjIncluido.isEmpty()) return;
  // With the name cleared, BitBtn1Click searches by the new CNPJ and places that customer's row
  // whole.
  Edit14->clear();
  Edit15->setText(d.CnpjIncluido);
  BitBtn1Click();
}

void TFVendaProduto::BtAlteraClick() {
  // An edit needs a placed customer, because the update targets its Codigo.
  if (ClienteAtual == 0) {
    AvisoVenda("ALTERAÇÃO INVÁLIDA.\rNECESSÁRIO PESQUISA DE CLIENTE");
    return;
  }
  BtCancela->setEnabled(true);
  BtGrava->setEnabled(true);
  BtAltera->setEnabled(false);
  ClienteEmEdicao = true;
}

void TFVendaProduto::BtCancelaClick() {
  BtCancela->setEnabled(false);
  BtGrava->setEnabled(false);
  BtAltera->setEnabled(true);
  ClienteEmEdicao = false;
}

void TFVendaProduto::BtGravaClick() {
  // The customer's document is stored only with agreeing check digits; the
  // change stays open for the correction.
  if (ClienteEmEdicao && ClienteAtual != 0) {
    // A message from MensagemCNPJouCPF means the check digits do not agree. The edit stays open,
    // with the focus on the document.
    if (const QString m = MensagemCNPJouCPF(Edit15->text().trimmed()); !m.isEmpty()) {
      AvisoVenda(m);
      Edit15->setFocus();
      return;
    }
    // Stored as shown, or refused naming the field, the change still open.
    if (!ClienteCabe()) return;
  }
  BtCancela->setEnabled(false);
  BtGrava->setEnabled(false);
  BtAltera->setEnabled(true);
  if (!ClienteEmEdicao || ClienteAtual == 0) return;
  TDados& d = Dados();
  // A SUFRAMA registration is accepted only for the states listed here, read from the customer's
  // stored row, not from the UF field. A refusal empties the field.
  if (!edtISUF->text().isEmpty()) {
    d.QProcessa.SetSQL("Select Estado from Clientes with (noLock) where Codigo=:P0");
    d.QProcessa.SetParametro(0, ClienteAtual);
    d.QProcessa.Abrir();
    const QString uf = d.QProcessa.Vazia() ? QString() : d.QProcessa.Texto("Estado");
    if (!QStringList{"AM", "RR", "AP", "AC", "RO"}.contains(uf)) {
      AvisoVenda("UF não pertence ao grupo para inscrição suframa");
      edtISUF->clear();
      return;
    }
  }
  // A "Não" cancels the edit, as the "Cancela" button does.
  if (!PerguntaVenda("CONFIRMA ALTERAÇÃO")) {
    BtCancelaClick();
    return;
  }
  bool ok = false;
  const int mun = Edit36->text().trimmed().toInt(&ok);
  // The municipality code must parse as an integer. An empty field is refused too, with the error
  // raised to the button's guard.
  if (!ok) throw std::invalid_argument(("'" + Edit36->text() + "' não é um valor inteiro válido").toStdString());
  d.QProcessa.SetSQL(
      "Update Clientes set Nome=:P0, cnpj=:P1, IE=:P2, Complemento=:P3, Fone=:P4, CodigoMun=:P5, Cep=:P6, "
      "ISUF=:P7 where Codigo=:P8");
  // The parameters are bound by position: the order of this list must match :P0 through :P8 in the
  // statement, with the Codigo last.
  const QVariantList v{Edit14->text(), Edit15->text(), Edit16->text(), Edit19->text(), MaskEdit3->text(),
                       mun,            Edit21->text(), edtISUF->text(), ClienteAtual};
  for (int i = 0; i < v.size(); ++i) d.QProcessa.SetParametro(i, v[i]);
  d.QProcessa.Executar();
  ClienteEmEdicao = false;
  InformacaoVenda("REGISTRO GRAVADO COM SUCESSO");
  // The fields come again from the row as saved: read by its Codigo, since
  // its CNPJ may be on other customers' rows too.
  RecolocarClienteSalvo();
}

bool TFVendaProduto::ClienteCabe() {
  // Each entry gives the field, its caption, the text to store, and the table and column it goes
  // to. The refusal is shown through AvisoVenda.
  return TextosCabem({{Edit14, "NOME / RAZÃO SOCIAL", Edit14->text(), "Clientes", "Nome"},
                      {Edit15, "CNPJ / CPF", Edit15->text(), "Clientes", "cnpj"},
                      {Edit16, "INSCRIÇÃO ESTADUAL", Edit16->text(), "Clientes", "IE"},
                      {Edit19, "COMPLEMENTO", Edit19->text(), "Clientes", "Complemento"},
                      {MaskEdit3, "TELEFONE", MaskEdit3->text(), "Clientes", "Fone"},
                      {Edit21, "CEP", Edit21->text(), "Clientes", "Cep"},
                      {edtISUF, "INSCRIÇÃO SUFRAMA", edtISUF->text(), "Clientes", "ISUF"}},
                     AvisoVenda);
}

void TFVendaProduto::SpeedButton3Click() {
  DBLookupComboBox1->show();
  TConsulta& q = Dados().QCodMunicipio;
  // Lists the municipalities of the state shown, ordered by name. An empty state field gives an
  // empty list.
  q.SetSQL("select * from CodMunicipio where uf=:P0 order by nome");
  q.SetParametro(0, Edit23->text().trimmed());
  q.Abrir();
  DBLookupComboBox1->clear();
  for (int i = 0; i < q.Quantidade(); ++i) {
    q.IrPara(i);
    // Each item shows the name and carries the numeric code, converted from the query's real value
    // to an integer.
    DBLookupComboBox1->addItem(q.Texto("NOME"), static_cast<qlonglong>(q.Real("Codigo")));
  }
  DBLookupComboBox1->setFocus();
}

void TFVendaProduto::DBLookupComboBox1Exit() {
  // Without a selection, the code field keeps what it showed. The list hides either way, and its
  // query is closed.
  if (DBLookupComboBox1->currentIndex() >= 0)
    Edit36->setText(QString::number(DBLookupComboBox1->currentData().toLongLong()));
  DBLookupComboBox1->hide();
  Dados().QCodMunicipio.Fechar();
}

// ---- Transport -------------------------------------------------------------------------------

void TFVendaProduto::BitBtn4Click() {
  TConsulta& q = Dados().QTransporte;
  q.SetSQL("Select * from Transp with (noLock) where nome like :P0");
  // The first carrier whose name contains the typed text fills the carrier's fields; the other
  // matches are ignored.
  q.SetParametro(0, "%" + Edit22->text() + "%");
  q.Abrir();
  if (q.Vazia()) {
    AvisoVenda("TRANSPORTADOR NÃO LOCALIZADO....");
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

void TFVendaProduto::SpeedButton1Click() {
  // Copies the part of the quantity total before the comma into the volumes, after RetiraMascara.
  // A total with no comma empties the volumes.
  const QString t = Label61->text();
  const qsizetype virgula = t.indexOf(',');
  Edit33->setText(virgula < 0 ? QString() : RetiraMascara(t.left(virgula)));
}

namespace {
bool ValorSaida(QLineEdit* e, const QString& campo) {
  // The text as typed is read: "1.500" is fifteen hundred, "1.50" or "-1"
  // is refused naming the field, which keeps it.
  const QString t = e->text().trimmed();
  // An empty field, or one read as zero, shows "0". A refused text raises an exception from
  // LerValorTela, so the true here is reached only when the value was read.
  if (t.isEmpty() || LerValorTela(t, campo) == 0) e->setText("0");
  return true;
}
}  // namespace

bool TFVendaProduto::ValoresDaNotaAceitos() {
  for (const auto& [campo, nome] : {std::pair{edFrete, "(R$) Frete"}, std::pair{edSeguro, "(R$) Seguro"},
                                    std::pair{Edit37, "PESO LÍQUIDO "}, std::pair{Edit38, "PESO BRUTO "}}) {
    // Empty fields are skipped. The first refused value stops the check, with its warning shown by
    // ValorAceito.
    if (!campo->text().trimmed().isEmpty() && !ValorAceito(campo, QString::fromUtf8(nome), AvisoVenda)) return false;
  }
  // The volumes are a count: "1.500" is fifteen hundred, "2,5" none.
  return Edit33->text().trimmed().isEmpty() ||
         ValorAceito(Edit33, QStringLiteral("QUANTIDADE "), AvisoVenda, LerQuantidadeInteiraTela);
}

// Tells whether `botao` reads the field `campo` again. Item values are read by "Adiciona", the
// installment value by "+", and the note's amounts by "Emitir" and "Visualizar", with the volumes
// also read by "...".
bool TFVendaProduto::LidoDeNovoPor(const QObject* campo, const QWidget* botao) const {
  if (botao == nullptr) return false;
  if (campo == Edit12 || campo == Edit13 || campo == Edit71) return botao == BitBtn8;
  if (campo == edvalor) return botao == SpeedButton11;
  if (campo == edFrete || campo == edSeguro || campo == Edit37 || campo == Edit38 || campo == Edit33)
    return botao == BitBtn2 || botao == SpeedButton10 || (campo == Edit33 && botao == SpeedButton1);
  return false;
}

// Freight and insurance are read on leaving their field by the same rule as the other amounts.
bool TFVendaProduto::edFreteExit() { return ValorSaida(edFrete, "(R$) Frete"); }
bool TFVendaProduto::edSeguroExit() { return ValorSaida(edSeguro, "(R$) Seguro"); }

}  // namespace vizu
