/*
 * Dialog that lists card operators from the shared QOpcartao query, lets a listed row be picked
 * into the CNPJ and name fields, and writes those two fields back to that operator's Credenciadora
 * row by its codigo. Pesquisar reopens the query with a name filter and calls PreencherGrade.
 * PreencherGrade copies the query's rows into FLinhas, so the grid and a pick stay stable when
 * other screens move or reopen the query. Escolher sets FEscolhido from the current list row.
 * Confirmar needs that pick, checks the document, updates through QProcessa, then searches again
 * and clears the pick.
 */
#include "app/registries/UCadOpCartao.h"

#include <QAction>
#include <QFormLayout>
#include <QIcon>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/data/UDados.h"
#include "app/registries/UDocumentoCadastro.h"
#include "app/shell/UCamposTela.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"

namespace vizu {

// Builds the widgets and wires the search icon and Enter to Pesquisar, a double click to Escolher
// and the button to Confirmar. The grid is filled from whatever the shared query already holds;
// the constructor does not open it.
TfrmCadOpCartao::TfrmCadOpCartao(TDados& dados, QWidget* pai) : QDialog(pai), FDados(dados) {
  setObjectName("frmCadOpCartao");
  setWindowTitle("Cadastro Operadora Cartão");
  setModal(true);
  auto* raiz = new QVBoxLayout(this);
  raiz->addWidget(new QLabel("Cadastro Operadora Cartão", this));
  edtPesquisa = new QLineEdit(this);
  edtPesquisa->setObjectName("edtPesquisa");
  edtPesquisa->setPlaceholderText("Pesquisar pela Razão Social ...");
  raiz->addWidget(edtPesquisa);
  Grade = new QTableWidget(0, 2, this);
  Grade->setObjectName("Grade");
  Grade->setHorizontalHeaderLabels({"Nome / Razão Social", "CNPJ"});
  Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
  raiz->addWidget(Grade);
  auto* forma = new QFormLayout;
  edtCnpj = new QLineEdit(this);
  edtCnpj->setObjectName("edtCnpj");
  // Typing limited to the columns; a picked row's values stay whole.
  LimitarAColuna(edtCnpj, u"Credenciadora", u"cnpj", QStringLiteral("[0-9]"));
  edtNome = new QLineEdit(this);
  edtNome->setObjectName("edtNome");
  // The name field gets the nome column's limit, with no character filter.
  LimitarAColuna(edtNome, u"Credenciadora", u"nome");
  forma->addRow("CNPJ", edtCnpj);
  forma->addRow("Razão Social", edtNome);
  raiz->addLayout(forma);
  BtnConfirma = new QPushButton("Confirma", this);
  BtnConfirma->setObjectName("BtnConfirma");
  raiz->addWidget(BtnConfirma);
  QAction* pesquisar = edtPesquisa->addAction(QIcon::fromTheme("edit-find"), QLineEdit::TrailingPosition);
  pesquisar->setObjectName("AcaoPesquisar");
  connect(pesquisar, &QAction::triggered, this, [this] { Pesquisar(); });
  connect(edtPesquisa, &QLineEdit::returnPressed, this, [this] { Pesquisar(); });
  connect(Grade, &QTableWidget::cellDoubleClicked, this, [this] { Escolher(); });
  connect(BtnConfirma, &QPushButton::clicked, this, [this] { Confirmar(); });
  FFiltro = std::make_unique<FiltroTeclado>(this);
  PreencherGrade();
}

TfrmCadOpCartao::~TfrmCadOpCartao() = default;

void TfrmCadOpCartao::PreencherGrade() {
  // The list keeps the operators it shows: the card data dialog of a sale
  // screen reopens the shared query, and a pick is the row shown.
  TConsulta& q = FDados.QOpcartao;
  Grade->setRowCount(0);
  FLinhas.clear();
  // A closed query leaves both the grid and FLinhas empty.
  if (!q.Aberta()) return;
  // The query's current row is saved and restored after the walk, so other users of the shared
  // query find it where they left it.
  const int atual = q.Atual();
  for (q.Primeiro(); !q.Eof(); q.Proximo()) FLinhas.push_back({q.Campo("codigo"), q.Texto("nome"), q.Texto("cnpj")});
  q.IrPara(atual);
  Grade->setRowCount(static_cast<int>(FLinhas.size()));
  for (int i = 0; i < static_cast<int>(FLinhas.size()); ++i) {
    Grade->setItem(i, 0, new QTableWidgetItem(FLinhas[static_cast<std::size_t>(i)].nome));
    Grade->setItem(i, 1, new QTableWidgetItem(FLinhas[static_cast<std::size_t>(i)].cnpj));
  }
}

void TfrmCadOpCartao::Pesquisar() {
  TConsulta& q = FDados.QOpcartao;
  // Contains-match on the name: the text "ban" becomes the parameter "%ban%". An empty search text
  // gives "%%", which lists every operator with a name.
  q.SetSQL("Select * from Credenciadora with (noLock) where nome like :pNome order by nome");
  q.SetParametro("pNome", "%" + edtPesquisa->text() + "%");
  q.Abrir();
  PreencherGrade();
}

void TfrmCadOpCartao::Escolher() {
  // currentRow is -1 when no row is current; the bound check also covers a grid row with no kept
  // entry.
  const int linha = Grade->currentRow();
  if (linha < 0 || linha >= static_cast<int>(FLinhas.size())) return;
  const TLinha& l = FLinhas[static_cast<std::size_t>(linha)];
  edtCnpj->setText(l.cnpj);
  edtNome->setText(l.nome);
  // the change goes to this operator, by its code
  FEscolhido = l.codigo;
}

// Checks run in this order: required fields, a pick, the document, and then the update. The typed
// values are kept on every refusal.
void TfrmCadOpCartao::Confirmar() {
  if (edtCnpj->text().isEmpty() || edtNome->text().isEmpty()) {
    MensagemDialogo("Campos de preenchimento obrigatórios", mbOk, "Atenção", TTipoDialogo::Aviso);
    return;
  }
  if (!FEscolhido.isValid()) return;  // nothing picked: nothing is stored
  // Stored only with agreeing check digits, as in the other registries; the
  // typed text stays for correction.
  if (const QString m = MensagemCNPJouCPF(edtCnpj->text().trimmed()); !m.isEmpty()) {
    MensagemDialogo(m, mbOk, "Atenção", TTipoDialogo::Aviso);
    edtCnpj->setFocus();
    return;
  }
  try {
    TConsulta& p = FDados.QProcessa;
    p.SetSQL("Update Credenciadora set nome=:p0, cnpj=:p1 where codigo=:p2");
    p.SetParametro(0, edtNome->text());
    p.SetParametro(1, edtCnpj->text());
    p.SetParametro(2, FEscolhido);
    p.Executar();
  } catch (const std::exception& e) {
    MensagemDialogo("Erro ao tentar alterar" + QString::fromUtf8(e.what()), mbOk, "Atenção", TTipoDialogo::Aviso);
    return;
  }
  MensagemDialogo("Processo finalizado com sucesso", mbOk, "Parabéns", TTipoDialogo::Informacao);
  // The search is rerun with the text still in edtPesquisa, so the list shows the stored values.
  // The pick is cleared, so a second Confirma needs a new double click.
  Pesquisar();
  edtCnpj->clear();
  edtNome->clear();
  FEscolhido = QVariant();
}

}  // namespace vizu
