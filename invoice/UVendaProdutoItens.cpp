// The product-sale screen's items, billing, payment type and references to
// earlier documents, and the header's next-number button.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <stdexcept>

#include "app/data/UDados.h"
#include "app/fiscal/UTelasFiscais.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "app/shell/UFuncoes.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/fiscal/UNumeracaoNFe.h"
#include "app/fiscal/UOperacaoNFe.h"
#include "app/shell/UDialogos.h"
#include "invoice/UDialogosVenda.h"
#include "invoice/UMontarNFeVenda.h"
#include "invoice/UValoresItem.h"
#include "invoice/UVendaProduto.h"

namespace vizu {

namespace {

// The new item is passed straight to setItem, and the table then owns it.
QTableWidgetItem* Celula(const QString& t) { return new QTableWidgetItem(t); }

// The unit discount field, as its label names it.
const QString kCampoDesconto = QStringLiteral("R$ Desconto S/Preço unitário");

// The product of the last search, as the next item takes it.
struct TProdutoAchado {
  // Filled only when BitBtn7Click finds exactly one product. BitBtn8Click reads it to build the
  // item and to check the ANP code.
  QString Descricao, Unidade, CodigoBarras, CodAnp;
};
// A function-local static, so there is one instance for the whole process. It keeps the last
// single match until another search replaces it, and it holds empty strings until the first such
// match.
TProdutoAchado& ProdutoAchado() {
  static TProdutoAchado p;
  return p;
}

// The screen's own append: kept whole, past the limit of what is typed.
void Acrescentar(QPlainTextEdit* memo, const QString& texto) { ColocarTexto(memo, memo->toPlainText() + texto); }

}  // namespace

// ---- Items -----------------------------------------------------------------------------------

void TFVendaProduto::BitBtn7Click() {
  // An empty description would search for products with no description, so the search is refused.
  if (edDescricao->text().isEmpty()) {
    AvisoVenda("Selecione algo para pesquisa");
    edDescricao->setFocus();
    return;
  }
  TConsulta& q = Dados().QProdutos;
  // The match is on the whole description, not on part of it.
  q.SetSQL("Select * from Produtos with (noLock) where Descricao = :P0");
  q.SetParametro(0, edDescricao->text());
  q.Abrir();
  // Exactly one row is taken at once. Zero rows or several open the lookup dialog.
  if (q.Quantidade() == 1) {
    q.Primeiro();
    ProdutoAtual = q.Inteiro("Codigo");
    ProdutoAchado() = {q.Texto("Descricao"), q.Texto("Unidade"), q.Texto("CodigoBarras"), q.Texto("Cod_Anp")};
    edDescricao->setText(q.Texto("Descricao"));
    Edit13->setText(FormatarNumeroTela(q.Real("Preco"), 2));
    // The add button is enabled only here and is disabled again once an item is added.
    BitBtn8->setEnabled(true);
    Edit12->setFocus();
    return;
  }
  TFPesquisaProduto lookup(*this, this);
  ExecutarModal(lookup);
  // The chosen description runs the search again (one product: its price
  // and "Adiciona"; several: the lookup again).
  if (lookup.result() == QDialog::Accepted && !edDescricao->text().isEmpty()) {
    // Recursive: a unique description ends here, while several matches open the lookup again. The
    // loop goes on until the user cancels, clears the field or a single product is found.
    BitBtn7Click();
    Edit12->setFocus();
  }
}

void TFVendaProduto::Edit12Exit() {
  QString t = Edit12->text().trimmed();
  // An empty quantity becomes "1", and so does any text read as zero or less.
  if (t.isEmpty()) {
    Edit12->setText("1");
    return;
  }
  if (LerValorTela(t, "QUANTIDADE ") <= 0) {
    Edit12->setText("1");
    return;
  }
  // "1.500" is one thousand five hundred: the points only group thousands.
  t.remove('.');
  // For example "1.500" becomes "1500", while "2,5" stays as it is.
  Edit12->setText(t.trimmed());
}

// The price and the discount are read as typed ("1.500" is fifteen
// hundred, "1,5" one and a half); a text refused ("1.50", "-1") stays in
// the field as typed. What is read is shown in the screen's own form.
bool TFVendaProduto::Edit13Exit() {
  const QString t = Edit13->text();
  // An empty price is left empty; BitBtn8Click refuses it later. The method always returns true.
  if (t.trimmed().isEmpty()) return true;
  const double v = LerValorTela(t, "VALOR ");
  // For example, "0" or "-3" is shown as "1,00" and "12,5" as "12,50".
  Edit13->setText(v <= 0 ? QString("1,00") : FormatarNumeroTela(v, 2, false));
  return true;
}

bool TFVendaProduto::Edit71Exit() {
  const QString t = Edit71->text();
  // The discount is shown with four decimals, for example "0,1" as "0,1000". An empty field stays
  // empty.
  if (!t.trimmed().isEmpty()) Edit71->setText(FormatarNumeroTela(LerValorTela(t, kCampoDesconto), 4, false));
  return true;
}

void TFVendaProduto::BitBtn8Click() {
  if (edDescricao->text().isEmpty()) {
    AvisoVenda("Necessário informar descrição do produto");
    edDescricao->setFocus();
    return;
  }
  // Nothing is added from a text the reader refuses: the refusal names
  // the field, which keeps the text and gets the focus.
  for (const auto& [campo, nome] : {std::pair{Edit12, QStringLiteral("QUANTIDADE ")},
                                    std::pair{Edit13, QStringLiteral("VALOR ")}, std::pair{Edit71, kCampoDesconto}})
    if (!campo->text().trimmed().isEmpty() && !ValorAceito(campo, nome, AvisoVenda)) return;
  // With no hook set, the CFOP registry check is skipped.
  if (FAmbiente.verificaCadCFOP && !FAmbiente.verificaCadCFOP(*this)) return;
  const QString cfop = edCFOP->text();
  // The destination and consumer checks below apply only to sale CFOPs.
  if (EhCFOPVenda(cfop)) {
    const int destino = cbxDestinoOperacao->currentIndex();
    // A CFOP starting with '5' needs destination index 0 and one starting with '6' needs index 1.
    // For example, "6.102" with index 0 is refused.
    if ((cfop.startsWith('5') && destino != 0) || (cfop.startsWith('6') && destino != 1)) {
      AvisoVenda("CFOP diverge do destino da Operação.\rFavor corrigir");
      MostrarPagina(TabSheet1);
      return;
    }
    // A final consumer (index 1) with IPI outside the ICMS base (index 0) is refused.
    if (cbConsumidorFinal->currentIndex() == 1 && cbIpinaBaseIcms->currentIndex() == 0) {
      AvisoVenda("Foi informado consumidor final, no entanto o valor do IPI não integra a base de ICMS");
      MostrarPagina(TabSheet1);
      return;
    }
  }
  // The ANP code comes from the last single match, which may belong to an earlier search than the
  // description now typed.
  if (cfop.startsWith("5.6") && ProdutoAchado().CodAnp.trimmed().isEmpty()) {
    AvisoVenda("CFOP INFORMADO, REQUER CODIGO ANP NO PRODUTO....");
    return;
  }
  // An empty price becomes zero. With an empty discount as well, the discount check below refuses
  // it before "VALOR INVÁLIDO" is reached.
  const Currency preco =
      Edit13->text().trimmed().isEmpty() ? Currency() : DeReal(LerValorTela(Edit13->text(), "VALOR "));
  const Currency descontoUnitario =
      Edit71->text().trimmed().isEmpty() ? Currency() : DeReal(LerValorTela(Edit71->text(), kCampoDesconto));
  // For example, price 10,00 with discount 10,00 is refused; with discount 9,99 it passes.
  if (descontoUnitario >= preco) {
    AvisoVenda("Valor desconto não pode ser maior e/ou igual ao valor do produto");
    return;
  }
  // The quantity as written: "2,5" is two and a half, "1.500" fifteen hundred.
  if (Edit12->text().trimmed().isEmpty()) {
    AvisoVenda("QUANTIDADE INVÁLIDA");
    return;
  }
  const Currency qtde = DeReal(LerValorTela(Edit12->text(), "QUANTIDADE "));
  // A quantity read as zero or less is refused here; Edit12Exit has usually replaced it with "1"
  // already.
  if (qtde <= Currency()) {
    AvisoVenda("QUANTIDADE INVÁLIDA");
    return;
  }
  if (Edit13->text().trimmed().isEmpty() || preco.EhZero()) {
    AvisoVenda("VALOR INVÁLIDO");
    return;
  }
  // Answering no adds nothing and leaves every field as typed.
  if (!PerguntaVenda("CONFIRMA PRODUTO")) return;
  TItemVendaTela item;
  item.Codigo = ProdutoAtual;
  item.Descricao = ProdutoAchado().Descricao;
  item.UN = ProdutoAchado().Unidade;
  item.CodBarras = ProdutoAchado().CodigoBarras;
  item.Qtde = qtde;
  item.Preco = preco;
  // The row's value and discount in cents, as the note will carry them.
  item.Total = ProdutoEmCentavos(qtde, preco);
  // The discount is per unit times quantity: 0,10 with a quantity of 3 gives 0,30.
  item.Desconto = ProdutoEmCentavos(descontoUnitario, qtde);
  // The order and its item stay apart: an order may itself hold "/".
  if (!edPedCompra->text().isEmpty()) {
    item.Pedido = edPedCompra->text();
    item.ItemPedido = edtItemPedidoCompra->text();
  }
  item.CFOP = cfop;
  Itens.push_back(item);
  // The new row becomes the current one, so the grid selects it when redrawn.
  ItensAtual = static_cast<int>(Itens.size()) - 1;
  BitBtn8->setEnabled(false);
  // Recomputes the totals and redraws the grid, which now shows the new row.
  totalizarPedido();
  edDescricao->clear();
  Edit12->clear();
  Edit13->clear();
  edtItemPedidoCompra->clear();
  // The discount goes back to "0,00" rather than empty, so the next item starts with no discount.
  Edit71->setText("0,00");
  edDescricao->setFocus();
  cbAlteraCFOP->setChecked(false);
  // Each new item starts from the header's CFOP, with the per-item change switched off.
  edCFOP->setText(Edit1->text());
}

void TFVendaProduto::BitBtn5Click() {
  ItensAtual = DBGrid4->currentRow();
  // No selection (-1) or a stale row does nothing.
  if (ItensAtual < 0 || ItensAtual >= static_cast<int>(Itens.size())) return;
  if (!MsgConfirma("Confirma exclusão")) return;
  Itens.erase(Itens.begin() + ItensAtual);
  // Keeps the current row in range. When the last row is removed, the row before it becomes
  // current, and an empty list gives -1, which selects nothing.
  if (ItensAtual >= static_cast<int>(Itens.size())) ItensAtual = static_cast<int>(Itens.size()) - 1;
  totalizarPedido();
}

void TFVendaProduto::AtualizarGradeItens() {
  // Every row is rebuilt from Itens on each call, so the grid never holds rows of its own.
  DBGrid4->setRowCount(static_cast<int>(Itens.size()));
  for (int i = 0; i < static_cast<int>(Itens.size()); ++i) {
    const TItemVendaTela& it = Itens[static_cast<size_t>(i)];
    const QStringList c{QString::number(it.Codigo),
                        it.Descricao,
                        it.UN,
                        FormatarNumeroTela(it.Qtde, 3),
                        FormatarNumeroTela(it.Preco, 2),
                        FormatarNumeroTela(it.Total, 2),
                        FormatarNumeroTela(it.Desconto, 2),
                        it.CFOP,
                        it.CodBarras,
                        PedidoComItem(it.Pedido, it.ItemPedido)};
    // Ten columns in the order of the list above, with quantity to three decimals and money to
    // two.
    for (int j = 0; j < c.size(); ++j) DBGrid4->setItem(i, j, Celula(c[j]));
  }
  if (ItensAtual >= 0) DBGrid4->setCurrentCell(ItensAtual, 0);
}

// Builds the same items as DadosDaTela and lets the builder's totalizarPedido compute the totals
// and their texts, so the screen shows the sums the note will use.
void TFVendaProduto::totalizarPedido() {
  std::vector<TItemVendaProduto> itens;
  for (const TItemVendaTela& i : Itens)
    itens.push_back({i.Codigo, i.Descricao, i.Qtde, i.Preco, i.Total, i.Desconto, i.Pedido, i.ItemPedido, i.CFOP});
  const TTotaisGrade t = TMontadorNFeVenda::totalizarPedido(itens);
  MTotItens = t.itens;
  QuantidadeTotal = t.quantidade;
  ValorTotalItens = t.valorItens;
  Edit25->setText(t.Edit25);
  lbTotalDescontos->setText(t.lbTotalDescontos);
  Label49->setText(QString::number(t.itens));
  Label61->setText(t.Label61);
  AtualizarGradeItens();
}

void TFVendaProduto::cbAlteraCFOPClick() { pnCFOP->setVisible(cbAlteraCFOP->isChecked()); }

// The list is reloaded on every entry into the control. The signal blocker keeps clear and addItem
// from firing dblCFOPClick. Index -1 leaves edCFOP unchanged until a choice is made.
void TFVendaProduto::dblCFOPEnter() {
  if (FAmbiente.dados == nullptr) return;
  TConsulta& q = Dados().QCFOP;
  q.SetSQL("Select * from cadcfop with (noLock) Order by descricao");
  q.Abrir();
  const QSignalBlocker b(dblCFOP);
  dblCFOP->clear();
  for (int i = 0; i < q.Quantidade(); ++i) {
    q.IrPara(i);
    dblCFOP->addItem(q.Texto("Descricao"), q.Texto("CFOP"));
  }
  dblCFOP->setCurrentIndex(-1);
}

void TFVendaProduto::dblCFOPClick(int indice) {
  // Each item's text is the description and its data is the CFOP code, so the code is what is
  // written.
  if (indice >= 0) edCFOP->setText(dblCFOP->itemData(indice).toString());
}

void TFVendaProduto::BitBtn12Click() {
  if (dblCFOP->currentIndex() < 0) {
    AvisoVenda("Necessário selecionar CFOP");
    return;
  }
  edCFOP->setText(dblCFOP->currentData().toString());
  pnCFOP->hide();
}

void TFVendaProduto::BitBtn13Click() {
  // Unchecking the box hides the panel; the CFOP already in edCFOP stays.
  if (cbAlteraCFOP->isChecked()) cbAlteraCFOP->setChecked(false);
  pnCFOP->hide();
}

// ---- Billing ---------------------------------------------------------------------------------

void TFVendaProduto::TabSheet6Show() {
  const QString pag = cbPag->currentText();
  // Billing is open only for "A Prazo" with boleto or deposit, with at least one item and a volume
  // count (Edit33).
  const bool usavel = cbIndPag->currentText() == "A Prazo" &&
                      (pag == "15-Boleto Bancário" || pag == "16-Depósito Bancário") && !Itens.empty() &&
                      !Edit33->text().isEmpty();
  if (!usavel) {
    AvisoVenda("Necessário preencher :\r Dados do produto, Forma de Pagamento, tipo de pagamento e Transporte");
    SpeedButton11->setEnabled(false);
    return;
  }
  // The default due date is seven days after today in the issuer's state time.
  dtVencimento->setDate(AgoraNaUF().date().addDays(7));
  // The thousand points are taken out before the discount label is read.
  const Currency descontos = DeReal(LerNumeroTela(RetiraPontos(lbTotalDescontos->text())));
  // The typed freight and insurance in cents, as the items' shares add up,
  // and the IPI the note will carry for the sale's items as they are now:
  // an installment of the net value shown is the note's net value.
  const Currency ipi = FAmbiente.ipiDaVenda ? FAmbiente.ipiDaVenda(*this) : Currency();
  // For example, Edit25 at 100,00, freight 10,00, insurance 0, IPI 5,00 and discounts 2,00 give a
  // gross of 117,00 and a net of 115,00.
  ValorBrutoCobranca = DeReal(LerNumeroTela(Edit25->text())) +
                       Centavos(DeReal(LerValorTela(edFrete->text(), "(R$) Frete"))) +
                       Centavos(DeReal(LerValorTela(edSeguro->text(), "(R$) Seguro"))) + ipi + descontos;
  lblTotalNotaDup->setText(FormatarNumeroTela(ValorBrutoCobranca, 2));
  lblDesconto->setText(lbTotalDescontos->text());
  lblLiquido->setText(FormatarNumeroTela(ValorBrutoCobranca - descontos, 2));
  SpeedButton11->setEnabled(true);
}

void TFVendaProduto::SpeedButton11Click() {
  // At most three installments; the fourth is refused before any other check.
  if (cdsDuplicata.size() >= 3) {
    AvisoVenda("Numero máximo de vencimentos permitidos na nota, somente 3 parcelas.");
    return;
  }
  // "A vista" is told; any other payment that is not "A Prazo" with boleto or deposit returns
  // silently.
  if (cbIndPag->currentText() == "A vista") {
    AvisoVenda("Informações de cobrança desnecessária. Foi marcado A vista");
    return;
  }
  const QString pag = cbPag->currentText();
  if (cbIndPag->currentText() != "A Prazo" || (pag != "15-Boleto Bancário" && pag != "16-Depósito Bancário"))
    return;
  // Because an empty value becomes "0,00", the check below never sees it empty. It is refused
  // later as not positive.
  if (edvalor->text().isEmpty()) edvalor->setText("0,00");
  if (edFatura->text().isEmpty()) {
    AvisoVenda("Necessário informar número da fatura");
    return;
  }
  if (edDupl->text().isEmpty() || edvalor->text().isEmpty()) {
    AvisoVenda("Necessário informar número duplicata e valor");
    return;
  }
  // "1.500" is one thousand five hundred; a text that is no number in
  // that form is refused, naming the field, and no installment is added.
  if (!ValorAceito(edvalor, QStringLiteral("R$ Valor"), AvisoVenda)) return;
  const Currency valor = Centavos(DeReal(LerValorTela(edvalor->text(), "R$ Valor")));
  if (valor <= Currency()) {
    AvisoVenda("Valor Inválido");
    return;
  }
  if (!MsgConfirma("Confirma fatura? ")) return;
  // Installment numbers are not checked for repeats; the due date is the one shown in
  // dtVencimento.
  cdsDuplicata.push_back({edDupl->text(), dtVencimento->date(), valor});
  cdsDuplicataAtual = static_cast<int>(cdsDuplicata.size()) - 1;
  AtualizarGradeDuplicatas();
  edDupl->clear();
  edvalor->clear();
}

void TFVendaProduto::SpeedButton12Click() {
  const int linha = DBGrid5->currentRow();
  if (linha < 0 || linha >= static_cast<int>(cdsDuplicata.size())) return;
  cdsDuplicata.erase(cdsDuplicata.begin() + linha);
  // After a removal the last row becomes current, not the neighbour of the removed one; an empty
  // list gives -1.
  cdsDuplicataAtual = static_cast<int>(cdsDuplicata.size()) - 1;
  AtualizarGradeDuplicatas();
}

void TFVendaProduto::AtualizarGradeDuplicatas() {
  DBGrid5->setRowCount(static_cast<int>(cdsDuplicata.size()));
  for (int i = 0; i < static_cast<int>(cdsDuplicata.size()); ++i) {
    const TDuplicataTela& d = cdsDuplicata[static_cast<size_t>(i)];
    DBGrid5->setItem(i, 0, Celula(d.dNDUP));
    // The due date is shown as day/month/year.
    DBGrid5->setItem(i, 1, Celula(d.dDVENC.toString("dd/MM/yyyy")));
    DBGrid5->setItem(i, 2, Celula(FormatarNumeroTela(d.dVDUP, 2)));
  }
  if (cdsDuplicataAtual >= 0) DBGrid5->setCurrentCell(cdsDuplicataAtual, 0);
}

// ---- Payment ---------------------------------------------------------------------------------

void TFVendaProduto::GuardarDescricaoPagamento99(const QString& texto) { DescricaoPagamento99 = texto; }

void TFVendaProduto::cbPagChange() {
  // All card data, change and the "99" description are cleared first, so a new payment type never
  // keeps the previous one's details.
  vtpIntegra = 0;
  vcnpjInstPagto.clear();
  vtBand.clear();
  vcAut.clear();
  vtroco = 0;
  DescricaoPagamento99.clear();
  // The code is the first two characters of the combo text: "03" and "04" open the card dialog,
  // "99" the description dialog, and any other code opens nothing.
  const QString codigo = cbPag->currentText().left(2);
  if (codigo == "03" || codigo == "04") {
    TfrmDadosCartao d(Dados(), this);
    ExecutarModal(d);
    vtpIntegra = d.vDCtpIntegra;
    vcnpjInstPagto = d.vDCcnpjInstPagto;
    vtBand = d.vDCtBand;
    vcAut = d.vDCcAut;
    vtroco = d.vDCtroco;
  } else if (codigo == "99") {
    TfrmDescFormaPagto_99 d(this);
    // The text is stored when the dialog closes; this is where DescricaoPagamento99 is filled.
    d.ExecuteOnClose = [this](const QString& t) { GuardarDescricaoPagamento99(t); };
    ExecutarModal(d);
  }
}

// ---- References ------------------------------------------------------------------------------

void TFVendaProduto::cb1Click() {
  // Checking clears the key and opens it for typing and for searching; unchecking clears it and
  // locks both.
  if (cb1->isChecked()) {
    Edit48->setEnabled(true);
    Edit48->clear();
    Edit48->setFocus();
    SpeedButton2->setEnabled(true);
  } else {
    Edit48->clear();
    Edit48->setEnabled(false);
    SpeedButton2->setEnabled(false);
  }
}

void TFVendaProduto::CheckBox2Click() {
  if (CheckBox2->isChecked()) {
    Panel11->hide();
    Edit48->setFocus();
  }
}

// The month name is joined to the four-digit year with no separator, and SpeedButton2Click uses
// this text as the folder name.
void TFVendaProduto::dt1Change() { Label70->setText(NomeMes(dt1->date()) + dt1->date().toString("yyyy")); }

// Lists the matching files in Dir by name, ignoring case. Rows start at 1, so row 0 is left
// untouched. With no files, the earlier rows stay and nothing is selected.
void TFVendaProduto::ListarReferencias(const QString& mascara) {
  Label69->setText(Dir + mascara);
  Panel11->show();
  QDir pasta(Dir);
  const QFileInfoList arquivos =
      pasta.entryInfoList({mascara}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  if (arquivos.isEmpty()) return;
  SG->setRowCount(static_cast<int>(arquivos.size()) + 1);
  for (int i = 0; i < arquivos.size(); ++i) {
    const QString nome = arquivos[i].fileName();
    // Column 0 holds the first 44 characters of the name, column 1 nine characters from position
    // 25.
    SG->setItem(i + 1, 0, Celula(nome.left(44)));
    SG->setItem(i + 1, 1, Celula(nome.mid(25, 9)));
  }
  // The last file listed becomes the current row.
  SG->setCurrentCell(static_cast<int>(arquivos.size()), 0);
}

void TFVendaProduto::SpeedButton2Click() {
  if (!cb1->isChecked()) return;
  if (CheckBox2->isChecked()) {
    AvisoVenda("Digite a chave de acesso. Se já o fez, clique no botão confirma");
    return;
  }
  Edit48->clear();
  // Environment code "1" uses one fixed folder and any other code the other, each followed by the
  // month folder from Label70.
  Dir = PastaFixa(CodigoAmbiente() != "1" ? "XML_NfeTeste" : "XML_NFeTavro") + Label70->text().trimmed() + "/";
  if (!QFileInfo(Dir).isDir()) {
    AvisoVenda("DIRETÓRIO NÃO EXISTE");
    return;
  }
  ListarReferencias("*.xml");
}

void TFVendaProduto::SpeedButton9Click() {
  Dir = RetornaPastaXml(Dados(), CodigoAmbiente(), dt1->date());
  // In manual-key mode the folder is stored but nothing is listed.
  if (CheckBox2->isChecked()) return;
  if (!Dir.endsWith('/')) Dir += '/';
  ListarReferencias("*-nfe.xml");
}

void TFVendaProduto::SGClick() { SpeedButton4->setEnabled(true); }

void TFVendaProduto::SpeedButton4Click() {
  // The guard disables SpeedButton4 on every way out of the method, so a new row must be clicked
  // before another reference is made.
  struct Desabilita {
    QPushButton* b;
    ~Desabilita() { b->setEnabled(false); }
  } fim{SpeedButton4};
  if (CheckBox2->isChecked()) {
    if (Edit48->text().isEmpty()) {
      AvisoVenda("Necessário informar a chave da Nf-e");
      return;
    }
    AcrescentarLinha(Memo3, "NF-E REFERENCIADA :" + Edit48->text().trimmed());
    return;
  }
  QTableWidgetItem* celula = SG->currentItem();
  const QString texto = celula != nullptr ? celula->text() : QString();
  // A row whose text begins with 'C' is skipped; any other text is taken as the key and added to
  // the fiscal information.
  if (!texto.startsWith('C')) {
    Edit48->setText(texto);
    Acrescentar(Memo3, " NF-E REFERENCIADA :" + Edit48->text().trimmed() + ". ");
    Panel11->hide();
  }
}

void TFVendaProduto::SpeedButton8Click() {
  if (!cbRefCupom->isChecked()) {
    AvisoVenda("Necessário marcar opção Referenciar");
    return;
  }
  // The note carries the model typed: one the layout allows.
  try {
    // Refused models come back as std::invalid_argument, whose message is shown before the focus
    // moves to the model field.
    ModeloCupomReferenciado(Edit86->text());
  } catch (const std::invalid_argument& e) {
    AvisoVenda(QString::fromUtf8(e.what()));
    Edit86->setFocus();
    return;
  }
  Acrescentar(Memo3, "  CUPOM REFERENCIADO :" + EdNumeroCupom->text().trimmed() + ". ");
  MostrarPagina(TabSheet4);
  InformacaoVenda("Documento referenciado com sucesso");
}

void TFVendaProduto::SpeedButton7Click() {
  // All six fields are required before the date is checked.
  for (QLineEdit* e : {Edit82, Edit81, Edit80, Edit83, Edit84, edNumeroNota1a}) {
    if (e->text().isEmpty()) {
      AvisoVenda("Os campos são de preenchimento obrigatórios");
      return;
    }
  }
  // AAMM must be exactly four characters, and its last two must be a month from 1 to 12. For
  // example, "2413" is refused with "Mês inválido".
  if (Edit81->text().size() != 4) {
    AvisoVenda("Ano e Mês de emissão inválido");
    return;
  }
  bool ok = false;
  const int mes = Edit81->text().right(2).toInt(&ok);
  // A non-numeric month throws std::invalid_argument to the caller instead of showing a warning.
  if (!ok) throw std::invalid_argument(("'" + Edit81->text().right(2) + "' não é um valor inteiro válido").toStdString());
  if (mes < 1 || mes > 12) {
    AvisoVenda("Mês inválido");
    return;
  }
  // The checkbox is checked only after every field has passed.
  if (!cbRefNota1A->isChecked()) {
    AvisoVenda("Necessário marcar opção referenciar");
    return;
  }
  Acrescentar(Memo3, "  NF REFERENCIADA :" + edNumeroNota1a->text().trimmed() + " Emitente:" + Edit82->text() + ". ");
  MostrarPagina(TabSheet4);
  InformacaoVenda("Documento referenciado com sucesso");
}

// ---- Next number -----------------------------------------------------------------------------

void TFVendaProduto::SpeedButton5Click() {
  // Nothing is skipped while a note operation is running, or before a CFOP, Edit4 and a nonzero
  // total are filled.
  if (TOperacaoNFe::EmAndamento()) return;
  if (edCFOP->text().isEmpty() || Edit4->text().isEmpty() || Edit25->text() == "0,00") return;
  TDados& d = Dados();
  const bool producao = CodigoAmbiente() == "1";
  // Production and homologation keep separate counters in the issuer row.
  const char* coluna = producao ? "NumeroNFProd" : "NumeroNFHomolg";
  // The number skipped is the counter's as it stands now, not as the header
  // showed it when the screen opened.
  auto releEmitente = [&] {
    d.QEmitente.SetSQL("Select * from Emitente with (noLock) where codigo=:P0");
    d.QEmitente.SetParametro(0, Emitente());
    d.QEmitente.Abrir();
    // With no issuer row, -1 makes the caller stop. Otherwise Edit7 shows the counter padded to
    // nine digits, for example 42 as "000000042".
    if (d.QEmitente.Vazia()) return -1;
    d.QEmitente.Primeiro();
    const int proximo = d.QEmitente.Inteiro(coluna);
    Edit7->setText(QString("%1").arg(proximo, 9, 10, QChar('0')));
    return proximo;
  };
  const int numero = releEmitente();
  if (numero < 0) return;
  const QString texto = QString("%1").arg(numero, 9, 10, QChar('0'));
  // A skipped number is never used by a note: it must be voided at the
  // authority, so the question names it and answers "Não" by default.
  TPedidoMensagem pergunta;
  pergunta.texto = "CONFIRMA ALTERAÇÃO\rO número " + texto +
                   " será pulado: nenhuma nota o usará, e ele ficará na relação de notas para ser inutilizado.";
  pergunta.titulo = "CONFIRMAÇÃO";
  pergunta.tipo = TTipoDialogo::Confirmacao;
  pergunta.botoes = mbSim | mbNao;
  pergunta.padrao = mbNao;
  if (Dialogos().Mensagem(pergunta) != TResultadoModal::Sim) return;
  TNumeracaoNota n;
  n.codigoEmitente = Emitente();
  n.cnpjEmitente = d.QEmitente.Texto("Cnpj");
  // The environment is "1" for production and "2" otherwise, with model 55 always.
  n.ambiente = producao ? QString("1") : QString("2");
  n.modelo = "55";
  n.serie = edtSerie->text().trimmed().toInt();
  // A series that is not numeric, or is zero or less, becomes 1.
  if (n.serie <= 0) n.serie = 1;
  // False means another station already took the number. The skip is recorded at midnight of today
  // in the issuer's state time.
  const bool pulado = PularNumeroNota(d, n, numero, QDateTime(AgoraNaUF().date(), QTime(0, 0)));
  // Read again either way, so Edit7 shows the counter as it stands after the attempt.
  releEmitente();
  if (!pulado) {
    AvisoVenda("O número " + texto + " já foi tomado por outra estação; nada foi alterado.");
    return;
  }
  InformacaoVenda("Processo realizado com sucesso");
}

}  // namespace vizu
