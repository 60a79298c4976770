/*
 * Shows the product list from the shared QProdutos query and opens the product tax dialog or the
 * description filter. Atualizar rebuilds the grid from that query and keeps a parallel list of
 * product keys, so a picked row maps back to its Codigo. TFFiltroProd reopens the same query with
 * a LIKE pattern; TFProdutos refreshes after the filter dialog or the tax dialog returns, so the
 * grid reflects whatever the query then holds.
 */
#include "app/registries/UProdutos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/data/UDados.h"
#include "app/shell/UDialogos.h"
#include "app/shell/UFiltroTeclado.h"

namespace vizu {

TFProdutos::TFProdutos(TDados& dados, QWidget* pai) : QWidget(pai), FDados(dados) {
  setObjectName("FProdutos");
  setWindowTitle("Produtos");
  auto* raiz = new QVBoxLayout(this);
  raiz->addWidget(new QLabel("Produtos", this));
  auto* botoes = new QHBoxLayout;
  SpeedButton1 = new QPushButton("Tributação", this);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setToolTip("Cadastro |Tributação Fiscal | 0");
  SpeedButton2 = new QPushButton("Filtro", this);
  SpeedButton2->setObjectName("SpeedButton2");
  SpeedButton2->setToolTip("Seleção |Filtro de Produtos | 0");
  botoes->addWidget(SpeedButton1);
  botoes->addWidget(SpeedButton2);
  botoes->addStretch();
  raiz->addLayout(botoes);
  DBGrid2 = new QTableWidget(0, 6, this);
  DBGrid2->setObjectName("DBGrid2");
  DBGrid2->setHorizontalHeaderLabels({"DESCRIÇÃO", "PREÇO", "UN", "NCM", "CÓDIGO BARRAS", "COD. INTERNO"});
  DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
  raiz->addWidget(DBGrid2);
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { AbrirTributacao(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { AbrirFiltro(); });
  FFiltro = std::make_unique<FiltroTeclado>(this);
  // Opens the unfiltered list ordered by description before the first fill.
  FDados.QProdutos.SetSQL("select * from produtos with (noLock) order by descricao");
  FDados.QProdutos.Abrir();
  Atualizar();
}

TFProdutos::~TFProdutos() = default;

void TFProdutos::Atualizar() {
  // The list keeps its products' keys: the sale screens' product searches
  // reopen the shared query, and a pick is the product shown.
  TConsulta& q = FDados.QProdutos;
  const QLocale br(QLocale::Portuguese, QLocale::Brazil);
  // Read before the grid is rebuilt, while FCodigos still matches the old rows.
  const QVariant escolhido = ProdutoEscolhido();
  // Blocks the grid's signals so the rebuild and reselection emit none of its notifications.
  DBGrid2->blockSignals(true);
  // A closed query gives an empty grid instead of reading a query that is not open.
  DBGrid2->setRowCount(q.Aberta() ? q.Quantidade() : 0);
  FCodigos.clear();
  const int atual = q.Atual();
  for (int i = 0; i < DBGrid2->rowCount(); ++i) {
    q.IrPara(i);
    FCodigos.push_back(q.Campo("Codigo"));
    // Prices use Brazilian formatting with two decimals: 1250.9 shows as "1.250,90".
    const QStringList t = {q.Texto("Descricao"), br.toString(q.Real("Preco"), 'f', 2), q.Texto("Unidade"),
                           q.Texto("NCM"),       q.Texto("CodigoBarras"),                q.Texto("CodInterno")};
    for (int j = 0; j < t.size(); ++j) DBGrid2->setItem(i, j, new QTableWidgetItem(t[j]));
  }
  // Walking the rows moved the query's cursor; it goes back to its earlier row, or to the first
  // row if the list shrank.
  q.IrPara(atual < DBGrid2->rowCount() ? atual : 0);
  // the product picked stays picked when it is still listed
  const auto achado = std::find(FCodigos.begin(), FCodigos.end(), escolhido);
  if (escolhido.isValid() && achado != FCodigos.end()) q.IrPara(static_cast<int>(achado - FCodigos.begin()));
  if (DBGrid2->rowCount() > 0) DBGrid2->setCurrentCell(q.Atual(), 0);
  TitulosInteiros(DBGrid2);
  DBGrid2->blockSignals(false);
}

QVariant TFProdutos::ProdutoEscolhido() const {
  const int linha = DBGrid2->currentRow();
  // Returns an invalid QVariant when no row is current or the row is beyond the known keys.
  if (linha < 0 || linha >= static_cast<int>(FCodigos.size())) return {};
  return FCodigos[static_cast<std::size_t>(linha)];
}

void TFProdutos::AbrirTributacao() {
  const QVariant produto = ProdutoEscolhido();
  // Does nothing without a picked product or without a dialog supplied by the program.
  if (!produto.isValid() || !mostrarTributacao) return;
  // Opens the product's tax rows before the dialog runs, so the dialog finds them already loaded.
  FDados.QTb_TributaProduto.SetSQL("select * from Tb_TribProduto with (noLock) where Id_Produto=:p0");
  FDados.QTb_TributaProduto.SetParametro(0, produto);
  FDados.QTb_TributaProduto.Abrir();
  mostrarTributacao(this, produto);
  // the dialog reloaded every product when it went
  Atualizar();
}

void TFProdutos::AbrirFiltro() {
  // The dialog is built on the stack and lives only for this call.
  TFFiltroProd filtro(FDados, this);
  if (mostrarFiltro) {
    const TPerguntaAberta aberta;
    mostrarFiltro(filtro);
  } else {
    ExecutarModal(filtro);
  }
  // Refreshes even after "Retorna", when the query is unchanged.
  Atualizar();
}

TFFiltroProd::TFFiltroProd(TDados& dados, QWidget* pai) : QDialog(pai), FDados(dados) {
  setObjectName("FFiltroProd");
  setModal(true);
  resize(536, 296);
  auto* raiz = new QVBoxLayout(this);
  raiz->addWidget(new QLabel("Descrição :", this));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  raiz->addWidget(Edit1);
  RB1 = new QRadioButton("Campo inteiro", this);
  RB2 = new QRadioButton("Começando", this);
  RB3 = new QRadioButton("Contendo", this);
  // "Contendo" is the default match.
  RB3->setChecked(true);
  raiz->addWidget(RB1);
  raiz->addWidget(RB2);
  raiz->addWidget(RB3);
  BitBtn2 = new QPushButton("&OK", this);
  BitBtn1 = new QPushButton("&Retorna", this);
  raiz->addWidget(BitBtn2);
  raiz->addWidget(BitBtn1);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { Filtrar(); });
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  FFiltro = std::make_unique<FiltroTeclado>(this);
}

TFFiltroProd::~TFFiltroProd() = default;

void TFFiltroProd::Filtrar() {
  const QString t = Edit1->text();
  // Exact text for "Campo inteiro", a trailing % for "Começando", and % on both sides otherwise:
  // "CAF" gives "CAF", "CAF%" or "%CAF%".
  const QString padrao = RB1->isChecked() ? t : RB2->isChecked() ? t + "%" : "%" + t + "%";
  TConsulta& q = FDados.QProdutos;
  q.SetSQL("Select * from Produtos with (noLock) where descricao like :P1");
  q.SetParametro(0, padrao);
  q.Abrir();
  // Closes the dialog; AbrirFiltro then refreshes the grid from the reopened query.
  accept();
}

}  // namespace vizu
