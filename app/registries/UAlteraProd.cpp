/*
 * Edits one product in a modal dialog with two independent parts: its own fields on the "Dados"
 * pages, saved by one update of the products table, and its per-CFOP tax rows from Tb_TribProduto,
 * listed in a read-only grid and edited in Panel4. FEstadoProduto and FEstadoLinha track each part
 * on its own, and the dialog will not close while either is not Navegando. Every shared query
 * taken from TDados (QProcessa, QTb_TributaProduto, QCFOP, QPesqProdNCM, QProdutos) gets its own
 * SQL right before use, because other screens reuse them. The emitter's regime, taken from the
 * first character of Campo_1, chooses between 2-digit CST and 3-digit CSOSN codes. A supplier NF-e
 * file can be read to show its fuel percentages, which can then be written to every product with
 * the same NCM.
 */
#include "app/registries/UAlteraProd.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

#include "app/data/EVIZuDados.h"
#include "app/data/UDados.h"
#include "app/shell/UCamposTela.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"
#include "document/fscNFe.h"
#include "interchange/fscNFeRTXT.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"
#include "app/shell/UAvisosComuns.h"

namespace vizu {

namespace {

// Brazilian Portuguese with the group separator turned off, so 1234.5 is shown as "1234,5" and not
// "1.234,5". It is built once, on the first call, as a function-local static.
const QLocale& BR() {
  static const QLocale l = [] {
    QLocale x(QLocale::Portuguese, QLocale::Brazil);
    x.setNumberOptions(QLocale::OmitGroupSeparator);
    return x;
  }();
  return l;
}

// ICMS CST choices. The list helper in Montar copies the first 2 characters of the picked entry
// into Edit1, so each entry must start with its code ("61-ICMS Monofásico" gives "61").
const QStringList kCSTIcms = {
    "00 - Tributada integralmente",
    "10 - Tributada e com cobrança do ICMS por substituição tributária",
    "20 - Com redução de base de cálculo",
    "30 - Isenta ou não tributada e com cobrança do ICMS por substituição tributária",
    "40 - Isenta",
    "41 - Não tributada",
    "50 - Suspensão",
    "51 - Diferimento",
    "60 - ICMS cobrado anteriormente por substituição tributária",
    "61-ICMS Monofásico",
    "70 - Com redução de base de cálculo e cobrança do ICMS por substituição tributária",
    "90 - Outros",
};

// CSOSN choices. The list helper copies the first 3 characters of the picked entry into the same
// Edit1 that the CST list writes to.
const QStringList kCSOSN = {
    "101 – Tributada pelo Simples Nacional com permissão de crédito",
    "102 – Tributada pelo Simples Nacional sem permissão de crédito",
    "103 – Isenção do ICMS no Simples Nacional para faixa de receita bruta",
    "201 – Tributada pelo Simples Nacional com permissão de crédito e com cobrança do ICMS por ST",
    "202 – Tributada pelo Simples Nacional sem permissão de crédito e com cobrança do ICMS por ST",
    "203 – Isenção do ICMS no Simples Nacional para faixa de receita bruta e com cobrança do ICMS por ST",
    "300 – Imune",
    "400 – Não tributada pelo Simples Nacional",
    "500 – ICMS cobrado anteriormente por substituição tributária (substituído) ou por antecipação",
    "900 – Outros",
};

// Base-calculation modes. The first character is copied into Edit10, so entry index 3 gives "3",
// the value NovaLinha puts there by default.
const QStringList kModBC = {"0 - Margem Valor Agregado (%)", "1 - Pauta (Valor)", "2 - Preço Tabelado Máx. (valor)",
                            "3 - valor da operação"};

// Shared by the PIS and COFINS lists. The first 2 characters go into Edit4 or Edit6.
const QStringList kCstPisCofins = {
    "01-Operação Tributável com Alíquota Básica",
    "02-Operação Tributável com Alíquota Diferenciada",
    "03-Operação Tributável com Alíquota por Unidade de Medida de Produto",
    "04-Operação Tributável Monofásica - Revenda a Alíquota Zero",
    "05-Operação Tributável por Substituição Tributária",
    "06-Operação Tributável a Alíquota Zero",
    "07-Operação Isenta da Contribuição",
    "08-Operação sem Incidência da Contribuição",
    "09-Operação com Suspensão da Contribuição",
    "49-Outras Operações de Saída",
    "50-Operação com Direito a Crédito - Vinculada Exclusivamente a Receita Tributada no Mercado Interno",
    "51-Operação com Direito a Crédito - Vinculada Exclusivamente a Receita Não Tributada no Mercado Interno",
    "52-Operação com Direito a Crédito - Vinculada Exclusivamente a Receita de Exportação",
    "53-Operação com Direito a Crédito - Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno",
    "54-Operação com Direito a Crédito - Vinculada a Receitas Tributadas no Mercado Interno e de Exportação",
    "55-Operação com Direito a Crédito - Vinculada a Receitas Não-Tributadas no Mercado Interno e de Exportação",
    "56-Operação com Direito a Crédito - Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno, e de "
    "Exportação",
    "60-Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita Tributada no Mercado Interno",
    "61-Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita Não-Tributada no Mercado "
    "Interno",
    "62-Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita de Exportação",
    "63-Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas e Não-Tributadas no Mercado "
    "Interno",
    "64-Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas no Mercado Interno e de "
    "Exportação",
    "65-Crédito Presumido - Operação de Aquisição Vinculada a Receitas Não-Tributadas no Mercado Interno e de "
    "Exportação",
    "66-Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas e Não-Tributadas no Mercado "
    "Interno, e de Exportação",
    "67-Crédito Presumido - Outras Operações",
    "70-Operação de Aquisição sem Direito a Crédito",
    "71-Operação de Aquisição com Isenção",
    "72-Operação de Aquisição com Suspensão",
    "73-Operação de Aquisição a Alíquota Zero",
    "74-Operação de Aquisição sem Incidência da Contribuição",
    "75-Operação de Aquisição por Substituição Tributária",
    "98-Outras Operações de Entrada",
    "99-Outras Operações",
};

// IPI CST choices. The first 2 characters go into Edit8.
const QStringList kCstIPI = {
    "00-Entrada com Recuperação de Crédito", "01-Entrada Tributada com Alíquota Zero", "02-Entrada Isenta",
    "03-Entrada Não-Tributada",              "04-Entrada Imune",                       "05-Entrada com Suspensão",
    "49-Outras Entradas",                    "50-Saída Tributada",                     "51-Saída Tributada com Alíquota Zero",
    "52-Saída Isenta",                       "53-Saída Não-Tributada",                 "54-Saída Imune",
    "55-Saída com Suspensão",                "99-Outras Saídas",
};

// cbOrigem writes the picked index itself into OrigemP, not the entry's text. Each entry's
// position must therefore equal its leading code, 0 through 7.
const QStringList kOrigem = {
    "0 – Nacional, exceto as indicadas nos códigos 3 a 5",
    "1 – Estrangeira – Importação direta, exceto a indicada no código 6",
    "2 – Estrangeira – Adquirida no mercado interno, exceto a indicada no código 7",
    "3 – Nacional, mercadoria ou bem com Conteúdo de Importação superior a 40% e inferior ou igual a 70%",
    "4 – Nacional, cuja produção tenha sido feita em conformidade com os processos produtivos básicos",
    "5 – Nacional, mercadoria ou bem com Conteúdo de Importação inferior ou igual a 40%",
    "6 – Estrangeira – Importação direta, sem similar nacional, constante em lista de Resolução CAMEX",
    "7 – Estrangeira – Adquirida no mercado interno, sem similar nacional, constante em lista de Resolução CAMEX",
};

using comum::Aviso;
using comum::Sucesso;

// A number read from the screen's own texts (the supplier note's values).
double Numero(const QString& texto) {
  // An unreadable text shows up as std::invalid_argument, which is turned into EVIZuDados, the
  // data error this screen reports.
  try {
    return LerNumeroTela(texto);
  } catch (const std::invalid_argument& e) {
    throw EVIZuDados(e.what());
  }
}

// A number field is told by the words of its label, kept as its accessible
// name: every refusal names it.
QLineEdit* Nomeado(QLineEdit* e, const QString& nome) {
  // This name is the one that ValorDe, InteiroDe and NumerosAceitos give in their refusals. It
  // replaces the trimmed label set by campo, so "Valor de Partida  *" is reported as "Valor de
  // Partida".
  e->setAccessibleName(nome);
  return e;
}

// What a number field holds as shown: empty is no number (stored null, as a
// row without one was loaded), else read by the one reader naming the field.
QVariant ValorDe(const QLineEdit* e) {
  // Blank or all-space text gives a null QVariant, which goes into the update as NULL. Any other
  // text goes through LerValorTela, and a failure becomes EVIZuDados.
  if (e->text().trimmed().isEmpty()) return QVariant();
  try {
    return LerValorTela(e->text(), e->accessibleName());
  } catch (const std::invalid_argument& erro) {
    throw EVIZuDados(erro.what());
  }
}

// Blank text gives a null QVariant that is still typed int, so the parameter keeps an integer
// type. Any other text must be a whole quantity, or EVIZuDados is thrown.
QVariant InteiroDe(const QLineEdit* e) {
  if (e->text().trimmed().isEmpty()) return QVariant(QMetaType::fromType<int>());
  try {
    return LerQuantidadeInteiraTela(e->text(), e->accessibleName());
  } catch (const std::invalid_argument& erro) {
    throw EVIZuDados(erro.what());
  }
}

// Before anything is stored: each number field with text is a number as it
// shows (a whole one for `inteiros`), or the person is told which field, its
// page shown and the focus in it, and false comes back.
bool NumerosAceitos(std::initializer_list<QLineEdit*> decimais, std::initializer_list<QLineEdit*> inteiros = {}) {
  // Blank fields are skipped because they are stored as null. Decimal fields are checked before
  // whole-number ones, and the first refusal stops the check, so only one field is reported at a
  // time.
  for (QLineEdit* e : decimais) {
    if (!e->text().trimmed().isEmpty() && !ValorAceito(e, e->accessibleName(), Aviso)) return false;
  }
  for (QLineEdit* e : inteiros) {
    if (!e->text().trimmed().isEmpty() && !ValorAceito(e, e->accessibleName(), Aviso, LerQuantidadeInteiraTela)) {
      return false;
    }
  }
  return true;
}

// Null or invalid gives empty text. Otherwise the number is written with up to 15 significant
// digits in the Brazilian locale, so 18.5 shows as "18,5" and 100.0 as "100", since 'g' drops
// trailing zeros.
QString TextoNumero(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return {};
  return BR().toString(v.toDouble(), 'g', 15);
}

// Every '.' in the Currency text becomes ',', the decimal comma that Numero reads back in
// AtualizarDados.
QString TextoCurrency(const Currency& c) { return QString::fromStdString(c.Texto()).replace('.', ','); }

// Copies the current row into a map, with one entry for each column that the products table
// description lists. At Eof the map is empty, so every later value() lookup returns an invalid
// QVariant.
QVariantMap Linha(const TConsulta& q) {
  QVariantMap m;
  if (q.Eof()) return m;
  const TTabela* t = AcharTabela(u"produtos");
  for (const TColuna& c : t->colunas) m.insert(QString::fromLatin1(c.nome), q.Campo(QString::fromLatin1(c.nome)));
  return m;
}

// Typing limited to the class; a value the row places stays whole.
QLineEdit* Digitos(QLineEdit* e, const QString& aceita) {
  // The given class is wrapped in brackets, so "0-9," becomes the pattern "[0-9,]".
  LimitarDigitacao(e, 0, "[" + aceita + "]");
  return e;
}

}  // namespace

// The order matters. The product row is loaded first, then Montar builds the widgets, and only
// then can MostrarProduto and AtualizarGrade fill FCamposProduto and Grade. The key filter is
// installed after every widget exists.
TFAlteraProd::TFAlteraProd(TDados& dados, TVIZuNFe& nfe, const QVariant& produto, const QString& ambiente,
                           const QString& raiz, QWidget* pai)
    : QDialog(pai), FDados(dados), FNFe(nfe), FAmbiente(ambiente), FRaiz(raiz) {
  setObjectName("FAlteraProd");
  setModal(true);
  resize(950, 590);
  // The product by its key: the shared product query is reopened by the
  // sale screens' searches, its current row is not the product picked.
  TConsulta p(FDados, "Select * from produtos with (noLock) where Codigo=:P0");
  // Parameter 0 is the product key passed in by the caller. The statement uses its own TConsulta,
  // not the shared QProdutos.
  p.SetParametro(0, produto);
  p.Abrir();
  // If no row matches, FProduto stays empty, and the title ends right after "PRODUTO : ".
  FProduto = Linha(p);
  setWindowTitle("PRODUTO : " + FProduto.value("Descricao").toString());
  Montar();
  MostrarProduto();
  AtualizarGrade();
  // Regime "0" shows the 2-digit CST list. Any other value, including empty when the emitter
  // cannot be read, shows the CSOSN list.
  const bool normal = Regime() == "0";
  cbCSTIcms->setVisible(normal);
  cbCSOSNIcms->setVisible(!normal);
  FFiltro = std::make_unique<FiltroTeclado>(this);
}

// Resets the shared QProdutos to every product ordered by description. Errors are swallowed, so
// nothing escapes the destructor.
TFAlteraProd::~TFAlteraProd() {
  // the product list shows every product again
  try {
    FDados.QProdutos.SetSQL("Select * from produtos with (noLock) order by descricao");
    FDados.QProdutos.Abrir();
  } catch (const std::exception&) {
  }
}

QString TFAlteraProd::Regime() const {
  try {
    // Only the first character of the emitter's Campo_1 counts. With no current emitter row, or on
    // a read error, the result is empty, which matches neither "0" nor "1" in the checks below.
    if (!FDados.QEmitente.Eof()) return FDados.QEmitente.Texto("Campo_1").left(1);
  } catch (const std::exception&) {
  }
  return {};
}

// isHidden looks only at the panel's own hide flag, so the answer stays correct even while the
// dialog itself is not shown.
bool TFAlteraProd::PainelVisivel() const { return !Panel4->isHidden(); }

// Linear, case-insensitive search over the fields that campo registered. The callers dereference
// the result directly, so only columns created in Montar may be passed in.
QLineEdit* TFAlteraProd::CampoProduto(const QString& coluna) const {
  for (const auto& [c, e] : FCamposProduto) {
    if (c.compare(coluna, Qt::CaseInsensitive) == 0) return e;
  }
  return nullptr;
}

// Builds every widget once. Fields made through the campo helper join FCamposProduto in creation
// order, and that order later sets the update's parameter numbers in GravarProduto.
void TFAlteraProd::Montar() {
  auto* raiz = new QVBoxLayout(this);
  auto* fechar = new QPushButton("X", this);
  fechar->setObjectName("ImagemFechar");
  fechar->setToolTip("Fechar | ");
  fechar->setFixedSize(24, 24);
  raiz->addWidget(fechar, 0, Qt::AlignRight);
  // The close image goes through FecharPelaImagem, so an open tax row can be dropped before the
  // close is tried.
  connect(fechar, &QPushButton::clicked, this, [this] { FecharPelaImagem(); });
  Abas = new QTabWidget(this);
  raiz->addWidget(Abas);
  BtnSair = new QPushButton("Sair", this);
  BtnSair->setObjectName("BtnSair");
  raiz->addWidget(BtnSair);
  connect(BtnSair, &QPushButton::clicked, this, [this] { Sair(); });

  // ---- Dados
  auto* dadosPag = new QWidget(Abas);
  auto* ld = new QVBoxLayout(dadosPag);
  auto* bd = new QHBoxLayout;
  DatasetEdit1 = new QPushButton("Alterar", dadosPag);
  DatasetEdit1->setToolTip("Alterar | dados Produto");
  DatasetPost1 = new QPushButton("Gravar", dadosPag);
  DatasetPost1->setToolTip("Gravar | Alterações");
  DatasetCancel1 = new QPushButton("Cancelar", dadosPag);
  DatasetCancel1->setToolTip("Cancelar | Alterações");
  bd->addWidget(DatasetEdit1);
  bd->addWidget(DatasetPost1);
  bd->addWidget(DatasetCancel1);
  ld->addLayout(bd);
  connect(DatasetEdit1, &QPushButton::clicked, this, [this] { AlterarProduto(); });
  connect(DatasetPost1, &QPushButton::clicked, this, [this] { GravarProduto(); });
  connect(DatasetCancel1, &QPushButton::clicked, this, [this] { CancelarProduto(); });
  AbasDados = new QTabWidget(dadosPag);
  ld->addWidget(AbasDados);
  // Each product field takes its column name as its object name and its trimmed label as its
  // accessible name. It is sized to the products column and is recorded with its column for
  // MostrarProduto, HabilitarProduto and GravarProduto.
  auto campo = [this](QFormLayout* f, const QString& rotulo, const QString& coluna) {
    auto* e = new QLineEdit;
    e->setObjectName(coluna);
    e->setAccessibleName(rotulo.trimmed());
    // a text column takes, typed, its width; what the row places stays whole
    LimitarAColuna(e, u"produtos", coluna);
    f->addRow(rotulo, e);
    FCamposProduto.emplace_back(coluna, e);
    return e;
  };
  auto* basicos = new QWidget;
  auto* fb = new QFormLayout(basicos);
  campo(fb, "N.C.M. ", "NCM");
  LimitarDigitacao(Digitos(campo(fb, "Origem", "OrigemP"), "0-9"), 1);
  cbOrigem = new QComboBox(basicos);
  cbOrigem->setObjectName("cbOrigem");
  cbOrigem->addItems(kOrigem);
  fb->addRow("", cbOrigem);
  // The picked index is written into OrigemP only while the product is being edited; while
  // browsing, a pick changes no field. MostrarProduto never sets this list from the stored origin.
  connect(cbOrigem, &QComboBox::activated, this, [this](int i) {
    if (FEstadoProduto == TEstado::Editando && i >= 0) CampoProduto("OrigemP")->setText(QString::number(i));
  });
  campo(fb, "CEST ", "CEST");
  campo(fb, "Código de Barras", "CodigoBarras");
  campo(fb, "Código do Fornecedor", "CodInterno");
  AbasDados->addTab(basicos, "Básicos");
  auto* glp = new QWidget;
  auto* fg = new QFormLayout(glp);
  campo(fg, "COD. PRODUTO  ANP  ", "Cod_Anp");
  campo(fg, "UF ", "UFCombustivel");
  // The somenteLeitura property keeps UnTrib read-only even while editing. AlterarProduto writes
  // "KG" into it instead.
  campo(fg, "UN Tributária", "UnTrib")->setProperty("somenteLeitura", true);
  Nomeado(campo(fg, "Peso líquido", "PesoL"), "Peso líquido");
  auto* grupo = new QGroupBox("Grupo Combustível (Exclusivo para Código ANP 210203001)   ", glp);
  auto* fc = new QFormLayout(grupo);
  Nomeado(campo(fc, "% do GLP", "pGLP"), "% do GLP");
  Nomeado(campo(fc, "% de Gás Nacional", "pGNn"), "% de Gás Nacional");
  Nomeado(campo(fc, "% de Gas Importado", "pGNi"), "% de Gas Importado");
  Nomeado(campo(fc, "Valor de Partida  *", "vPart"), "Valor de Partida");
  fc->addRow(new QLabel("(*) Deve ser informado neste campo o valor por quilograma sem ICMS.       "));
  fc->addRow(new QLabel("Nota técnica 2016.002(versão 1.10 abril/2017) página 13     "));
  auto* forn = new QGroupBox("Dados da NF-e do Fornecedor   ", grupo);
  auto* ff = new QHBoxLayout(forn);
  // These fields show the supplier note's values. They start at "0,00", LocalizarNFe fills them,
  // and AtualizarDados reads them through Numero.
  auto somenteLeitura = [&](const char* nome) {
    auto* e = new QLineEdit("0,00", forn);
    e->setObjectName(nome);
    e->setReadOnly(true);
    ff->addWidget(e);
    return e;
  };
  edtpGLP = somenteLeitura("edtpGLP");
  edtpGNn = somenteLeitura("edtpGNn");
  edtpGNi = somenteLeitura("edtpGNi");
  edtvPart = somenteLeitura("edtvPart");
  SpeedButton1 = new QPushButton("Localizar NF-e", forn);
  SpeedButton2 = new QPushButton("Atualizar Dados", forn);
  // Stays disabled until LocalizarNFe reads a pGLP that is neither empty nor "0".
  SpeedButton2->setEnabled(false);
  ff->addWidget(SpeedButton1);
  ff->addWidget(SpeedButton2);
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { LocalizarNFe(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { AtualizarDados(); });
  fc->addRow(forn);
  fg->addRow(grupo);
  AbasDados->addTab(glp, "   GLP   ");
  auto* agua = new QWidget;
  auto* fa = new QFormLayout(agua);
  Nomeado(campo(fa, "Valor da Pauta fiscal", "ICMS_Pauta"), "Valor da Pauta fiscal");
  AbasDados->addTab(agua, " Água");
  AbasDados->addTab(new QWidget, "Medicamentos");
  AbasDados->addTab(new QWidget, "Rastreamento");
  Abas->addTab(dadosPag, "       Dados        ");

  // ---- Parâmetros Fiscais
  auto* fiscal = new QWidget(Abas);
  auto* lf = new QVBoxLayout(fiscal);
  // Eleven columns, in the same order as the column list in AtualizarGrade.
  Grade = new QTableWidget(0, 11, fiscal);
  Grade->setObjectName("Grade");
  Grade->setHorizontalHeaderLabels({"CFOP", "CST ICMS", "% ICMS INTERNO", "%ICMS FORA UF", "CST PIS", "ALIQ. PIS",
                                    "CST COFINS", "ALIQ. COFINS", "CST IPI", "ALIQ. IPI", "%BC ICMS"});
  // The grid is only for viewing and picking one row. The edit and delete buttons turn the current
  // row into its key through FChavesLinhas.
  Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grade->setSelectionMode(QAbstractItemView::SingleSelection);
  lf->addWidget(Grade);
  auto* bl = new QHBoxLayout;
  BitBtn6 = new QPushButton("Novo", fiscal);
  BitBtn7 = new QPushButton("Alterar", fiscal);
  BitBtn8 = new QPushButton("Excluir", fiscal);
  bl->addWidget(BitBtn6);
  bl->addWidget(BitBtn7);
  bl->addWidget(BitBtn8);
  lf->addLayout(bl);
  connect(BitBtn6, &QPushButton::clicked, this, [this] { NovaLinha(); });
  connect(BitBtn7, &QPushButton::clicked, this, [this] { AlterarLinha(); });
  connect(BitBtn8, &QPushButton::clicked, this, [this] { ExcluirLinha(); });

  // Editor for one tax row. It is shown by NovaLinha and AlterarLinha and hidden when a row is
  // confirmed or cancelled.
  Panel4 = new QWidget(fiscal);
  Panel4->setObjectName("Panel4");
  auto* lp = new QVBoxLayout(Panel4);
  auto* bp = new QHBoxLayout;
  BitBtn4 = new QPushButton("Confirma", Panel4);
  BitBtn5 = new QPushButton("Cancela", Panel4);
  bp->addWidget(BitBtn4);
  bp->addWidget(BitBtn5);
  lp->addLayout(bp);
  connect(BitBtn4, &QPushButton::clicked, this, [this] { ConfirmaLinha(); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { CancelaLinha(); });
  // The row's pages scroll: with the ICMS page at its full height the dialog
  // was taller than a 1366x768 screen, its buttons off it.
  AbasPainel = new QTabWidget(Panel4);
  auto* abasPainel = AbasPainel;
  lp->addWidget(abasPainel);
  auto edit = [](QWidget* pai, const char* nome) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    return e;
  };
  // Each list starts with nothing picked. A pick copies the first `tamanho` characters of its text
  // into `destino`, but typing in `destino` never moves the list.
  auto lista = [this](QWidget* pai, const char* nome, const QStringList& itens, int tamanho, QLineEdit* destino) {
    auto* c = new QComboBox(pai);
    c->setObjectName(nome);
    c->addItems(itens);
    c->setCurrentIndex(-1);
    // The lists' long descriptions widened the dialog past a 1366-pixel
    // screen: the field shows their start, the open list shows them whole.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(30);
    // The popup is at least as wide as the widest entry plus a scroll bar, so the long
    // descriptions are shown whole.
    c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + c->view()->verticalScrollBar()->sizeHint().width());
    connect(c, &QComboBox::activated, this, [c, tamanho, destino](int i) {
      if (i >= 0) destino->setText(c->itemText(i).left(tamanho));
    });
    return c;
  };
  auto* icms = new QWidget;
  auto* fi = new QFormLayout(icms);
  MaskEdit1 = edit(icms, "MaskEdit1");
  // The CFOP is typed as digits around a literal dot. ConfirmaLinha checks its first character,
  // and SairCFOP looks its text up in cadcfop.
  MaskEdit1->setInputMask("0.000;_");
  // Digits only. eventFilter resets its limit on each focus to suit the regime.
  Edit1 = Digitos(edit(icms, "Edit1"), "0-9");
  // The number fields keep every character typed: "18.5" is refused naming
  // the field, where a filter without "." made it 185.
  Edit2 = Nomeado(edit(icms, "Edit2"), "Percentual de Venda No Estado");
  Edit3 = Nomeado(edit(icms, "Edit3"), "Percentual de Venda Fora Estado");
  Edit10 = edit(icms, "Edit10");
  LimitarDigitacao(Edit10, 1);
  Edit11 = Nomeado(edit(icms, "Edit11"), "% B. Cálculo");
  Edit12 = Nomeado(edit(icms, "Edit12"), "Cod. Receita");
  // Hidden field that carries idTipoOperacao of an edited row, so the update writes it back. A
  // null value is shown as "0".
  Edit13 = edit(icms, "Edit13");
  Edit13->hide();
  edpFCP = Nomeado(edit(icms, "pFCP"), "% FCP");
  edpST = Nomeado(edit(icms, "pST"), "Alíquota Total");
  edRetido = Nomeado(edit(icms, "vPERCICMSRETST"), "% ICMS Retido");
  edDestinatario = Nomeado(edit(icms, "VPERCICMSDESTST"), "% ICMS Destinatário");
  edAdRem = Nomeado(edit(icms, "ad_rem"), "Alíquota Ad rem");
  // The CST and CSOSN lists both write into Edit1; the regime decides which one is visible.
  cbCSTIcms = lista(icms, "cbCSTIcms", kCSTIcms, 2, Edit1);
  cbCSOSNIcms = lista(icms, "cbCSOSNIcms", kCSOSN, 3, Edit1);
  cbModBaseCalIcms = lista(icms, "cbModBaseCalIcms", kModBC, 1, Edit10);
  // This affects only the first display. NovaLinha clears the pick again while it sets Edit10 to
  // "3".
  cbModBaseCalIcms->setCurrentIndex(3);
  fi->addRow("CFOP ", MaskEdit1);
  auto* cst = new QHBoxLayout;
  cst->addWidget(Edit1);
  cst->addWidget(cbCSTIcms);
  cst->addWidget(cbCSOSNIcms);
  fi->addRow("CST / CSOSN", cst);
  fi->addRow("Percentual  de Venda No Estado", Edit2);
  fi->addRow("Fora Estado", Edit3);
  auto* mod = new QHBoxLayout;
  mod->addWidget(Edit10);
  mod->addWidget(cbModBaseCalIcms);
  fi->addRow("Modalidade B. Cálculo", mod);
  fi->addRow("% B. Cálculo", Edit11);
  fi->addRow("Cod. Receita", Edit12);
  fi->addRow("% FCP *", edpFCP);
  fi->addRow("**  Alíquota Total", edpST);
  fi->addRow(new QLabel("* Fundo de Combate à Pobreza"));
  fi->addRow(new QLabel("* * Soma da alíquota interna mais alíquota do Fundo de Combate à Pobreza para CST 60"));
  auto* st = new QGroupBox(" ICMS Por Substituição tributária  ");
  auto* fst = new QFormLayout(st);
  fst->addRow("% ICMS Retido", edRetido);
  fst->addRow("% ICMS Destinatário", edDestinatario);
  fi->addRow(st);
  auto* mono = new QGroupBox(" ICMS Monofásico");
  auto* fm = new QFormLayout(mono);
  fm->addRow("Alíquota Ad rem", edAdRem);
  fi->addRow(mono);
  abasPainel->addTab(AreaRolavel(icms), "  ICMS  ");
  auto* pis = new QWidget;
  auto* fp = new QFormLayout(pis);
  Edit4 = Digitos(edit(pis, "Edit4"), "0-9");
  Edit5 = Nomeado(edit(pis, "Edit5"), "ALIQUOTA do PIS");
  cbCstPis = lista(pis, "cbCstPis", kCstPisCofins, 2, Edit4);
  fp->addRow("CST ", Edit4);
  fp->addRow("", cbCstPis);
  fp->addRow("ALIQUOTA", Edit5);
  abasPainel->addTab(AreaRolavel(pis), "     PIS    ");
  auto* cof = new QWidget;
  auto* fco = new QFormLayout(cof);
  Edit6 = Digitos(edit(cof, "Edit6"), "0-9");
  Edit7 = Nomeado(edit(cof, "Edit7"), "ALIQUOTA do COFINS");
  cbCstCifins = lista(cof, "cbCstCifins", kCstPisCofins, 2, Edit6);
  fco->addRow("CST ", Edit6);
  fco->addRow("", cbCstCifins);
  fco->addRow("ALIQUOTA", Edit7);
  abasPainel->addTab(AreaRolavel(cof), "COFINS");
  auto* ipi = new QWidget;
  auto* fip = new QFormLayout(ipi);
  Edit8 = Digitos(edit(ipi, "Edit8"), "0-9");
  Edit9 = Nomeado(edit(ipi, "Edit9"), "ALIQUOTA do IPI");
  // Digits and commas, and no longer than Tb_TribProduto.cEnqIPI allows when typed.
  edCEnqIpi = Digitos(edit(ipi, "edCEnqIpi"), "0-9,");
  LimitarAColuna(edCEnqIpi, u"Tb_TribProduto", u"cEnqIPI");
  edSelo = edit(ipi, "CodSeloIPI");
  LimitarAColuna(edSelo, u"Tb_TribProduto", u"CodSeloIPI");
  edQtdeSelo = Nomeado(edit(ipi, "QtdeSeloIPI"), "Qtde Selo");
  cbCstIPI = lista(ipi, "cbCstIPI", kCstIPI, 2, Edit8);
  fip->addRow("CST ", Edit8);
  fip->addRow("", cbCstIPI);
  fip->addRow("ALIQUOTA", Edit9);
  fip->addRow("CÓDIGO ENQUADRAMENTO", edCEnqIpi);
  fip->addRow("Código do Selo", edSelo);
  fip->addRow("Qtde Selo", edQtdeSelo);
  abasPainel->addTab(AreaRolavel(ipi), "     IPI     ");
  lf->addWidget(Panel4);
  // Starts hidden, so PainelVisivel is false until a row is opened.
  Panel4->hide();
  Abas->addTab(fiscal, "Parâmetros Fiscais");
  Abas->setCurrentIndex(0);

  // Only these four fields pass through eventFilter.
  for (QLineEdit* e : {MaskEdit1, Edit1, Edit2, Edit3}) e->installEventFilter(this);
}

bool TFAlteraProd::eventFilter(QObject* objeto, QEvent* evento) {
  // Each time Edit1 gets focus, its limit is set from the current regime: 2 for "0", otherwise 3.
  if (evento->type() == QEvent::FocusIn && objeto == Edit1) LimitarDigitacao(Edit1, Regime() == "0" ? 2 : 3);
  // A focus loss caused by another window or a popup taking focus, such as a message box or a list
  // opening, does not run the leave rules.
  if (evento->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(evento)->reason() != Qt::ActiveWindowFocusReason &&
      static_cast<QFocusEvent*>(evento)->reason() != Qt::PopupFocusReason) {
    if (objeto == Edit2 || objeto == Edit3) SairAliquota();
    // The CFOP lookup runs only while a row is open and its panel is shown.
    if (objeto == MaskEdit1 && FEstadoLinha != TEstado::Navegando && !Panel4->isHidden()) SairCFOP();
  }
  // The event is always passed on, never consumed, so normal focus handling still happens.
  return QDialog::eventFilter(objeto, evento);
}

// ---- Product data --------------------------------------------------------------------------

void TFAlteraProd::MostrarProduto() {
  // Doubles are formatted by TextoNumero and other values by toString, so a null column shows as
  // empty text.
  for (const auto& [c, e] : FCamposProduto) {
    const QVariant v = FProduto.value(c);
    e->setText(v.typeId() == QMetaType::Double ? TextoNumero(v) : v.toString());
  }
  HabilitarProduto();
}

void TFAlteraProd::HabilitarProduto() {
  for (const auto& [c, e] : FCamposProduto) {
    // A field is read-only while browsing, and always when it is marked somenteLeitura.
    e->setReadOnly(FEstadoProduto == TEstado::Navegando || e->property("somenteLeitura").toBool());
  }
}

void TFAlteraProd::AlterarProduto() {
  // Works only from browsing. A second click while editing just warns the user.
  if (FEstadoProduto != TEstado::Navegando) {
    Aviso("Você já está no modo de alteração");
    return;
  }
  FEstadoProduto = TEstado::Editando;
  HabilitarProduto();
  // Entering edit mode forces UnTrib to "KG", so any save stores "KG" whatever was loaded.
  CampoProduto("UnTrib")->setText("KG");
  AbasDados->setCurrentIndex(0);
  CampoProduto("NCM")->setFocus();
}

void TFAlteraProd::CancelarProduto() {
  // Drops all typed text by showing FProduto again.
  FEstadoProduto = TEstado::Navegando;
  MostrarProduto();
}

void TFAlteraProd::GravarProduto() {
  auto texto = [this](const char* c) { return CampoProduto(c)->text().trimmed(); };
  // These columns are stored through ValorDe as numbers or null. All other columns are stored as
  // text and measured by TextosCabem.
  const QStringList numericos = {"PesoL", "pGLP", "pGNn", "pGNi", "vPart", "ICMS_Pauta"};
  if (!NumerosAceitos({CampoProduto("PesoL"), CampoProduto("pGLP"), CampoProduto("pGNn"), CampoProduto("pGNi"),
                       CampoProduto("vPart"), CampoProduto("ICMS_Pauta")})) {
    return;
  }
  const double pauta = ValorDe(CampoProduto("ICMS_Pauta")).toDouble();
  // A pauta counts only when it is nonzero, and it must be above Preco. For example, a pauta of
  // 5,00 with Preco 5.00 is refused and all edits are cancelled. A blank pauta becomes null, reads
  // as 0, and is skipped.
  if (pauta != 0 && !(pauta > FProduto.value("Preco").toDouble())) {
    Aviso("O valor da pauta fiscal não pode ser MENOR ou IGUAL ao preço de VendaOperação CANCELADA");
    CancelarProduto();
    return;
  }
  // ANP code 210203001 needs all four GLP fields filled. The GLP page, at index 1, is brought to
  // the front.
  if (texto("Cod_Anp") == "210203001" &&
      (texto("pGLP").isEmpty() || texto("pGNn").isEmpty() || texto("pGNi").isEmpty() || texto("vPart").isEmpty())) {
    Aviso("Para código ANP 210203001, necessário preencher todos os campos de percentuais e valores");
    AbasDados->setCurrentIndex(1);
    return;
  }
  // The mode check comes after the value checks, so outside edit mode a bad pauta still triggers
  // its own message first.
  if (FEstadoProduto == TEstado::Navegando) {
    CancelarProduto();
    Aviso("Você não está no modo de Edição de dados");
    return;
  }
  // Every text is stored as shown, or refused naming its field.
  std::vector<TTextoGravado> textos;
  for (const auto& [c, e] : FCamposProduto) {
    if (!numericos.contains(c)) textos.push_back({e, e->accessibleName(), e->text(), "produtos", c});
  }
  if (!TextosCabem(textos, Aviso)) return;
  if (!MsgConfirma("Confirma os dados")) return;
  // This runs only after confirmation. Blank GLP and gas percentages are stored as 0 instead of
  // null, but vPart stays null.
  for (const char* c : {"pGLP", "pGNi", "pGNn"}) {
    if (texto(c).isEmpty()) CampoProduto(c)->setText("0");
  }
  QStringList sets;
  QVariantList valores;
  try {
    for (const auto& [c, e] : FCamposProduto) {
      // Field i becomes parameter Pi. With 20 fields, P0 to P19 are the columns and P20 is the key
      // in the where clause.
      sets << c + "=:P" + QString::number(valores.size());
      valores << (numericos.contains(c) ? ValorDe(e) : QVariant(e->text()));
    }
    TConsulta& q = FDados.QProcessa;
    q.SetSQL("update produtos set " + sets.join(',') + " where Codigo=:P" + QString::number(valores.size()));
    for (int i = 0; i < valores.size(); ++i) q.SetParametro(i, valores[i]);
    q.SetParametro(static_cast<int>(valores.size()), FProduto.value("Codigo"));
    q.Executar();
  } catch (const std::exception& e) {
    Aviso(QString::fromUtf8(e.what()));
    return;
  }
  // FProduto is updated from the same index order, so the fields then show what was stored, for
  // example "0" for a blank pGLP.
  for (int i = 0; i < static_cast<int>(FCamposProduto.size()); ++i) FProduto.insert(FCamposProduto[i].first, valores[i]);
  FEstadoProduto = TEstado::Navegando;
  MostrarProduto();
  Sucesso();
}

void TFAlteraProd::Sair() {
  // Cancels only the product edit. A tax row still open makes closeEvent refuse the close.
  if (FEstadoProduto != TEstado::Navegando) CancelarProduto();
  close();
}

void TFAlteraProd::closeEvent(QCloseEvent* evento) {
  // Both parts must be back to browsing before the dialog may close.
  if (FEstadoProduto != TEstado::Navegando || FEstadoLinha != TEstado::Navegando) {
    Aviso("Antes de sair, salve ou cancele");
    evento->ignore();
    return;
  }
  QDialog::closeEvent(evento);
}

void TFAlteraProd::FecharPelaImagem() {
  // With a row open, the user is asked first. Yes drops the row's state and hides the panel
  // without clearing its fields. No leaves the row open, so the following close is refused.
  if (FEstadoLinha != TEstado::Navegando &&
      MsgConfirma("Você está com status de inserir ou alterar dados.\rSe fechar os dados não serão salvos\rConfirma?")) {
    FEstadoLinha = TEstado::Navegando;
    Panel4->hide();
  }
  close();
}

// ---- Tax rows ------------------------------------------------------------------------------

void TFAlteraProd::AtualizarGrade() {
  // This product's rows, whatever the sale screens' builders last set the
  // shared tax-row query to; the grid keeps their keys, and a pick is read
  // by its key.
  TConsulta& q = FDados.QTb_TributaProduto;
  // The SQL is set again on every reload, because other screens set this shared query for their
  // own use.
  q.SetSQL("select * from Tb_TribProduto with (noLock) where Id_Produto=:p0");
  q.SetParametro(0, FProduto.value("Codigo"));
  q.Abrir();
  FChavesLinhas.clear();
  // Signals are blocked while rows are added, so the grid does not report changes for a
  // half-filled table.
  Grade->blockSignals(true);
  Grade->setRowCount(q.Quantidade());
  const QStringList colunas = {"Cfop",       "Cst_Icms",    "Aliq_Icms", "Aliq_IcmsFE", "Cst_Pis", "Aliq_Pis",
                               "Cst_Cofins", "Aliq_Cofins", "Cst_IPI",   "Aliq_IPI",    "vBCIcms"};
  for (int i = 0; i < q.Quantidade(); ++i) {
    q.IrPara(i);
    // FChavesLinhas[i] holds the key of grid row i. Both are rebuilt together, so the indexes
    // always line up.
    FChavesLinhas.push_back(q.Campo("Id_TbTribPord"));
    for (int j = 0; j < colunas.size(); ++j) {
      const QVariant v = q.Campo(colunas[j]);
      Grade->setItem(i, j, new QTableWidgetItem(v.typeId() == QMetaType::Double ? TextoNumero(v) : v.toString()));
    }
  }
  // After the loop the cursor is on the last row; this leaves the shared query on its first row.
  q.Primeiro();
  // The first row is made current, so the edit and delete buttons have a row to act on.
  if (q.Quantidade() > 0) Grade->setCurrentCell(0, 0);
  Grade->blockSignals(false);
}

QVariant TFAlteraProd::ChaveDaLinhaEscolhida() const {
  const int linha = Grade->currentRow();
  // With no current row, or a row past the stored keys, an invalid QVariant comes back, and the
  // callers then do nothing.
  if (linha < 0 || linha >= static_cast<int>(FChavesLinhas.size())) return {};
  return FChavesLinhas[static_cast<std::size_t>(linha)];
}

void TFAlteraProd::NovaLinha() {
  // Works only from browsing, so an open row is never overwritten.
  if (FEstadoLinha != TEstado::Navegando) return;
  AbasPainel->setCurrentIndex(0);
  FEstadoLinha = TEstado::Inserindo;
  FIdLinha = QVariant();
  Panel4->show();
  // Defaults for a new row: CST "00", rates "0,00", mode "3", base and revenue code "0". Because
  // Edit12 holds "0", an untouched revenue code is stored as 0, not null.
  for (QLineEdit* e : {Edit1, Edit4, Edit6, Edit8}) e->setText("00");
  for (QLineEdit* e : {Edit2, Edit3, Edit5, Edit7, Edit9}) e->setText("0,00");
  Edit10->setText("3");
  Edit11->setText("0");
  Edit12->setText("0");
  for (QComboBox* c : {cbCSTIcms, cbCSOSNIcms, cbModBaseCalIcms, cbCstPis, cbCstCifins, cbCstIPI}) {
    c->setCurrentIndex(-1);
  }
  MaskEdit1->clear();
  for (QLineEdit* e : {edpFCP, edpST, edRetido, edDestinatario, edAdRem, edSelo, edQtdeSelo, Edit13, edCEnqIpi}) {
    e->clear();
  }
  MaskEdit1->setFocus();
}

void TFAlteraProd::AlterarLinha() {
  const QVariant chave = ChaveDaLinhaEscolhida();
  // Works only from browsing with a picked row. The row is read again by its key, so the panel
  // shows current values.
  if (FEstadoLinha != TEstado::Navegando || !chave.isValid()) return;
  TConsulta q(FDados, "select * from Tb_TribProduto with (noLock) where Id_TbTribPord=:P0");
  q.SetParametro(0, chave);
  q.Abrir();
  if (q.Eof()) return;  // gone meanwhile
  AbasPainel->setCurrentIndex(0);
  FEstadoLinha = TEstado::Editando;
  FIdLinha = q.Campo("Id_TbTribPord");
  Panel4->show();
  MaskEdit1->setText(q.Texto("Cfop"));
  LimitarDigitacao(Edit1, 3);
  // Stored CSTs begin with a 3-character prefix added by ValoresDoPainel, so mid(3, …) removes it.
  // For example, "CST00" gives "00" under regime "0", and "CST101" gives "101" otherwise.
  Edit1->setText(q.Texto("Cst_Icms").mid(3, Regime() == "0" ? 2 : 3));
  Edit4->setText(q.Texto("Cst_Pis").mid(3, 2));
  Edit6->setText(q.Texto("Cst_Cofins").mid(3, 2));
  Edit8->setText(q.Texto("Cst_IPI").mid(3, 2));
  Edit2->setText(TextoNumero(q.Campo("Aliq_Icms")));
  Edit3->setText(TextoNumero(q.Campo("Aliq_IcmsFE")));
  Edit5->setText(TextoNumero(q.Campo("Aliq_Pis")));
  Edit7->setText(TextoNumero(q.Campo("Aliq_Cofins")));
  Edit9->setText(TextoNumero(q.Campo("Aliq_IPI")));
  Edit10->setText(q.Texto("ModBCIcms"));
  Edit11->setText(TextoNumero(q.Campo("vBCIcms")));
  Edit12->setText(q.Texto("codReceita"));
  edCEnqIpi->setText(q.Texto("cEnqIPI"));
  // Null is shown as "0", so the later toInt in the update writes 0 back.
  Edit13->setText(q.Campo("idTipoOperacao").isNull() ? "0" : q.Texto("idTipoOperacao"));
  edpFCP->setText(TextoNumero(q.Campo("pFCP")));
  edpST->setText(TextoNumero(q.Campo("pST")));
  edRetido->setText(TextoNumero(q.Campo("vPERCICMSRETST")));
  edDestinatario->setText(TextoNumero(q.Campo("VPERCICMSDESTST")));
  edAdRem->setText(TextoNumero(q.Campo("ad_rem")));
  edSelo->setText(q.Texto("CodSeloIPI"));
  edQtdeSelo->setText(q.Texto("QtdeSeloIPI"));
  MaskEdit1->setFocus();
}

void TFAlteraProd::ExcluirLinha() {
  const QVariant chave = ChaveDaLinhaEscolhida();
  if (FEstadoLinha != TEstado::Navegando || !chave.isValid()) return;
  // After confirmation, the row is deleted by its key. The grid is reloaded even when the delete
  // fails.
  if (!MsgConfirma("Confirma EXCLUSÃO do registro")) return;
  try {
    TConsulta& p = FDados.QProcessa;
    p.SetSQL("delete from Tb_TribProduto where Id_TbTribPord=:P0");
    p.SetParametro(0, chave);
    p.Executar();
  } catch (const std::exception& e) {
    Aviso(QString::fromUtf8(e.what()));
  }
  AtualizarGrade();
}

void TFAlteraProd::SairAliquota() {
  try {
    // A positive internal rate sets the base percentage to 100, and zero or less sets it to 0. For
    // example, "18,5" gives "100" and "0,00" gives "0". Text that is not a number leaves the base
    // as it was.
    const double interna = LerNumeroTela(Edit2->text());
    Edit11->setText(interna <= 0 ? "0" : "100");
  } catch (const std::invalid_argument&) {
    // not a rate (yet): the base stays as it is
  }
}

void TFAlteraProd::SairCFOP() {
  // No lookup is made while browsing. The CFOP is searched in cadcfop exactly as the mask leaves
  // its text.
  if (FEstadoLinha == TEstado::Navegando) return;
  TConsulta& q = FDados.QCFOP;
  q.SetSQL("Select * from cadcfop with (noLock) where cfop =:P0");
  q.SetParametro(0, MaskEdit1->text());
  q.Abrir();
  if (!q.Vazia()) return;
  // A CFOP that is not found offers to cancel the row. Yes leads to CancelaLinha, which asks a
  // second time. No puts the focus back on the CFOP.
  if (MsgConfirma("CFOP não localizado ou não informado.\rCancela Operação")) {
    CancelaLinha();
  } else {
    MaskEdit1->setFocus();
  }
}

void TFAlteraProd::EsvaziarPainel() {
  // Only these fields are cleared. The CFOP and the FCP, ST, retained, destination, ad rem and
  // seal fields keep their text until NovaLinha or AlterarLinha sets them.
  for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11, Edit12, Edit13,
                       edCEnqIpi}) {
    e->clear();
  }
}

void TFAlteraProd::CancelaLinha() {
  // Nothing to cancel while browsing. After confirmation the panel is cleared and hidden, and the
  // row's key is forgotten.
  if (FEstadoLinha == TEstado::Navegando) return;
  if (!MsgConfirma("Confirma opção? ")) return;
  EsvaziarPainel();
  FEstadoLinha = TEstado::Navegando;
  FIdLinha = QVariant();
  Panel4->hide();
}

QVariantMap TFAlteraProd::ValoresDoPainel(bool novaLinha) const {
  QVariantMap v;
  v.insert("Cfop", MaskEdit1->text());
  // CSTs are stored with the prefixes "CST", "pis", "cof" and "ipi" in front of the typed code;
  // AlterarLinha removes them again with mid(3).
  v.insert("Cst_Icms", "CST" + Edit1->text().trimmed());
  // Each ValorDe call may throw EVIZuDados. ConfirmaLinha catches it and reports the message.
  v.insert("Aliq_Icms", ValorDe(Edit2));
  v.insert("Aliq_IcmsFE", ValorDe(Edit3));
  v.insert("Cst_Pis", "pis" + Edit4->text().trimmed());
  v.insert("Aliq_Pis", ValorDe(Edit5));
  v.insert("Cst_Cofins", "cof" + Edit6->text().trimmed());
  v.insert("Aliq_Cofins", ValorDe(Edit7));
  v.insert("Cst_IPI", "ipi" + Edit8->text().trimmed());
  v.insert("Aliq_IPI", ValorDe(Edit9));
  v.insert("vBCIcms", ValorDe(Edit11));
  v.insert("ModBCIcms", Edit10->text().trimmed());
  // a row without a revenue code keeps none
  v.insert("codReceita", InteiroDe(Edit12));
  // Only a new row under regime "1" is marked "1". Other rows leave RegimeTributacao unset, which
  // puts them in the null-or-empty class that CFOPRepetido checks.
  if (novaLinha && Regime() == "1") v.insert("RegimeTributacao", "1");
  // With the field empty, the key is left out entirely, so an update keeps the column's stored
  // value and an insert leaves it unset.
  if (!edCEnqIpi->text().isEmpty()) v.insert("cEnqIPI", edCEnqIpi->text());
  v.insert("pFCP", ValorDe(edpFCP));
  v.insert("pST", ValorDe(edpST));
  v.insert("vPERCICMSRETST", ValorDe(edRetido));
  v.insert("VPERCICMSDESTST", ValorDe(edDestinatario));
  v.insert("ad_rem", ValorDe(edAdRem));
  v.insert("CodSeloIPI", edSelo->text());
  v.insert("QtdeSeloIPI", InteiroDe(edQtdeSelo));
  return v;
}

// Looks for another row of this product with the same CFOP in the same regime class. When editing,
// the row's own key is excluded.
bool TFAlteraProd::CFOPRepetido(const QString& cfop, const QVariant& excetoId) {
  TConsulta& q = FDados.QProcessa;
  QString sql = "select Id_TbTribPord from Tb_TribProduto where Id_produto=:P0 and Cfop=:P1";
  sql += Regime() == "1" ? " and RegimeTributacao='1'" : " and (RegimeTributacao is null or RegimeTributacao='')";
  if (excetoId.isValid()) sql += " and Id_TbTribPord<>:P2";
  q.SetSQL(sql);
  q.SetParametro(0, FProduto.value("Codigo"));
  q.SetParametro(1, cfop);
  if (excetoId.isValid()) q.SetParametro(2, excetoId);
  q.Abrir();
  return !q.Vazia();
}

// Id_produto is bound as P0, and each map entry follows in key order. Names and markers are added
// in the same loop, so each name pairs with its own parameter.
void TFAlteraProd::InserirLinha(int produto, const QVariantMap& valores) {
  QStringList colunas = {"Id_produto"};
  QStringList marcas = {":P0"};
  QVariantList v = {produto};
  for (auto it = valores.begin(); it != valores.end(); ++it) {
    marcas << ":P" + QString::number(v.size());
    colunas << it.key();
    v << it.value();
  }
  TConsulta& q = FDados.QProcessa;
  q.SetSQL("insert into Tb_TribProduto (" + colunas.join(',') + ") values (" + marcas.join(',') + ")");
  for (int i = 0; i < v.size(); ++i) q.SetParametro(i, v[i]);
  q.Executar();
}

void TFAlteraProd::ConfirmaLinha() {
  // This runs before the mode check, so even a refused confirm may rewrite the base percentage
  // from the internal rate.
  SairAliquota();  // the leave rule of the rate fields runs first
  if (FEstadoLinha == TEstado::Navegando) {
    Aviso("Você não está no Modo de ALTERAÇÃO ou INCLUSÃO");
    return;
  }
  const QString cfop = MaskEdit1->text();
  // The first character must be 1, 2, 3, 5, 6 or 7. For example, "5.102" passes and "4.102" is
  // refused.
  if (cfop.isEmpty() || !QString("123567").contains(cfop.at(0))) {
    Aviso("CFOP Inválido");
    return;
  }
  // CST 60 needs an FCP percentage.
  if (Edit1->text() == "60" && edpFCP->text().trimmed().isEmpty()) {
    Aviso("Necessário informar o %FCP e Alíquota Total");
    return;
  }
  const QString regime = Regime();
  // The CST length must match the regime: 2 digits for "0" and 3 for "1". Any other regime value
  // skips this check.
  if ((regime == "0" && Edit1->text().size() != 2) || (regime == "1" && Edit1->text().size() != 3)) {
    Aviso("CST do Icms diverge do tipo de enquadramento do emitente\rconfirme se \"normal\" ou \"simples Nacional\"");
    return;
  }
  // Each field is checked first, so the refusal names the field and focuses it. The catch below
  // covers anything ValoresDoPainel still refuses.
  if (!NumerosAceitos({Edit2, Edit3, Edit11, edpFCP, edpST, edRetido, edDestinatario, edAdRem, Edit5, Edit7, Edit9},
                      {Edit12, edQtdeSelo})) {
    return;
  }
  QVariantMap valores;
  try {
    valores = ValoresDoPainel(FEstadoLinha == TEstado::Inserindo);
  } catch (const EVIZuDados& e) {
    Aviso(QString::fromUtf8(e.what()));
    return;
  }
  // the invoice builders pick a product's row by CFOP and regime: a second
  // row would make the choice arbitrary
  if (CFOPRepetido(cfop, FEstadoLinha == TEstado::Editando ? FIdLinha : QVariant())) {
    Aviso("Já existe parâmetro fiscal do CFOP " + cfop + " para este produto");
    return;
  }
  const int codigo = FProduto.value("Codigo").toInt();
  if (FEstadoLinha == TEstado::Inserindo) {
    if (!MsgConfirma("Confirma Dados")) return;
    // Every product with this NCM, this one included, gets the row unless it already has this CFOP
    // in the same regime class. All inserts share one transaction, which is rolled back and
    // rethrown on any failure.
    if (MsgConfirma("Adiciona todos os produtos com o mesmo NCM?")) {
      try {
        TConsulta& q = FDados.QPesqProdNCM;
        q.SetSQL(QString("Select codigo,ncm from produtos with (noLock) ") + "where ncm=:P0");
        q.SetParametro(0, FProduto.value("NCM"));
        q.Abrir();
        std::vector<int> produtos;
        for (q.Primeiro(); !q.Eof(); q.Proximo()) produtos.push_back(q.Inteiro("codigo"));
        FDados.IniciarTransacao();
        try {
          for (int p : produtos) {
            // products that already hold this CFOP keep their own row
            TConsulta& r = FDados.QProcessa;
            QString sql = "select Id_TbTribPord from Tb_TribProduto where Id_produto=:P0 and Cfop=:P1";
            sql += regime == "1" ? " and RegimeTributacao='1'"
                                 : " and (RegimeTributacao is null or RegimeTributacao='')";
            r.SetSQL(sql);
            r.SetParametro(0, p);
            r.SetParametro(1, cfop);
            r.Abrir();
            if (r.Vazia()) InserirLinha(p, valores);
          }
          FDados.Confirmar();
        } catch (...) {
          FDados.Desfazer();
          throw;
        }
      } catch (const std::exception& e) {
        Aviso(QString::fromUtf8(e.what()));
        return;
      }
      // The row state goes back to browsing while the panel stays shown. A later Confirma only
      // warns until a row is opened again.
      FEstadoLinha = TEstado::Navegando;
      AtualizarGrade();
      Sucesso();
      return;  // the panel stays for the next CFOP
    }
    // Shows the product code before the single insert.
    MensagemDialogo(QString("Id Produto %1").arg(codigo), mbOk, "Atenção", TTipoDialogo::Aviso);
    try {
      InserirLinha(codigo, valores);
    } catch (const std::exception& e) {
      Aviso(QString::fromUtf8(e.what()));
      return;
    }
    FEstadoLinha = TEstado::Navegando;
    Panel4->hide();
    AtualizarGrade();
    Sucesso();
    return;
  }
  // Answering no keeps the row open and puts the focus back on the CFOP.
  if (!MsgConfirma("Confirma a Alteração ")) {
    MaskEdit1->setFocus();
    return;
  }
  // Only updates write idTipoOperacao, taken from the hidden Edit13. Text that is not a number
  // becomes 0.
  valores.insert("idTipoOperacao", Edit13->text().toInt());
  try {
    QStringList sets;
    QVariantList v;
    for (auto it = valores.begin(); it != valores.end(); ++it) {
      sets << it.key() + "=:P" + QString::number(v.size());
      v << it.value();
    }
    TConsulta& q = FDados.QProcessa;
    // As in InserirLinha, the names and markers are built in one loop. The row's key takes the
    // next free parameter number.
    q.SetSQL("update Tb_TribProduto set " + sets.join(',') + " where Id_TbTribPord=:P" + QString::number(v.size()));
    for (int i = 0; i < v.size(); ++i) q.SetParametro(i, v[i]);
    q.SetParametro(static_cast<int>(v.size()), FIdLinha);
    q.Executar();
  } catch (const std::exception& e) {
    Aviso(QString::fromUtf8(e.what()));
    return;
  }
  FEstadoLinha = TEstado::Navegando;
  Panel4->hide();
  AtualizarGrade();
  Sucesso();
}

// ---- Supplier NF-e -------------------------------------------------------------------------

void TFAlteraProd::LocalizarNFe() {
  // The folder under FRaiz depends on FAmbiente being "1" or not. Cancelling the file dialog
  // changes nothing.
  const QString pasta = FRaiz + (FAmbiente == "1" ? "XML_NFeTavro/" : "XML_NfeTeste/");
  const QString arquivo = Dialogos().EscolherArquivoAbrir(
      "Selecione a NFE", pasta, "Arquivos NFE (*.XML *.xml);;Arquivos XML (*.XML *.xml);;Todos os Arquivos (*)");
  if (arquivo.isEmpty()) return;
  TNotasFiscais& notas = FNFe.NotasFiscais();
  // The component's notes are cleared and one new note is added. The file is first read as TXT
  // into that note, and an error counts as a failed read.
  notas.Clear();
  NotaFiscal* nota = notas.Add();
  bool lido = false;
  try {
    TNFeRTXT leitor(nota->NFe());
    lido = leitor.CarregarArquivo(arquivo.toStdString()) && leitor.LerTxt();
  } catch (const std::exception&) {
    lido = false;
  }
  if (!lido) {
    // When the TXT read fails, the notes are cleared again and the file is loaded as XML. A load
    // that fails or yields no notes is reported as an invalid file.
    notas.Clear();
    bool carregado = false;
    try {
      carregado = notas.LoadFromFile(arquivo.toStdString());
    } catch (const std::exception&) {
      carregado = false;
    }
    if (!carregado || notas.Count() == 0) {
      MensagemDialogo("Arquivo NFe Inválido", mbOk, QString(), TTipoDialogo::Informacao);
      return;
    }
  }
  for (const auto& n : notas) {
    const TNFe& doc = n->NFe();
    Currency glp{}, gnn{}, gni{}, part{};
    // Values come from the first item's fuel group. A note with no items shows zeros.
    if (doc.Det.Count() > 0) {
      const TComb& comb = doc.Det.Items(0)->Prod.comb;
      glp = comb.pGLP;
      gnn = comb.pGNn;
      gni = comb.pGNi;
      part = comb.vPart;
    }
    // The fields are overwritten for each note, so with several notes the last one's values stay.
    edtpGLP->setText(TextoCurrency(glp));
    edtpGNn->setText(TextoCurrency(gnn));
    edtpGNi->setText(TextoCurrency(gni));
    edtvPart->setText(TextoCurrency(part));
  }
  // Updating the products is enabled only when the pGLP text is neither empty nor "0".
  SpeedButton2->setEnabled(!(edtpGLP->text().isEmpty() || edtpGLP->text() == "0"));
}

void TFAlteraProd::AtualizarDados() {
  if (!MsgConfirma("Atualiza todos os produtos com mesmo NCM? ")) return;
  try {
    // Starting the transaction is inside the try. The catch rolls back only when a transaction is
    // open, then shows one general message.
    FDados.IniciarTransacao();
    TConsulta& q = FDados.QProcessa;
    // Writes the four shown supplier values into every product with this product's NCM, not only
    // this one. The fields on this screen are not refreshed.
    q.SetSQL("update produtos set pGLP=:P0,pGNn=:P1,pGNi=:P2,vPart=:P3 where ncm=:p4");
    q.SetParametro(0, Numero(edtpGLP->text()));
    q.SetParametro(1, Numero(edtpGNn->text()));
    q.SetParametro(2, Numero(edtpGNi->text()));
    q.SetParametro(3, Numero(edtvPart->text()));
    q.SetParametro(4, FProduto.value("NCM"));
    q.Executar();
    FDados.Confirmar();
  } catch (const std::exception&) {
    if (FDados.EmTransacao()) FDados.Desfazer();
    Aviso("Erro ao processar atualização");
    return;
  }
  Sucesso();
  // After success the dialog tries to close, and closeEvent still refuses while either part is
  // being edited.
  close();
}

}  // namespace vizu
