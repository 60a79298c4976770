// The product-sale screen driven offscreen: a note filled through its pages
// (recipient, items, billing, card payment, references), its refusals, its
// dialogs and the import of a supplier's XML, on a real SQLite database.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <stdexcept>
#include <QTreeWidget>

#include <functional>
#include <optional>
#include <tuple>

#include "app/data/UDados.h"
#include "app/fiscal/UNumeracaoNFe.h"
#include "app/registries/UAlteraProd.h"
#include "app/registries/UCadastro.h"
#include "app/registries/UProdutos.h"
#include "app/shell/UCamposTela.h"
#include "invoice/UDialogosVenda.h"
#include "invoice/UEmissaoVendaProduto.h"
#include "invoice/UMontarNFeVenda.h"
#include "invoice/UVendaProduto.h"
#include "invoice/UValoresItem.h"
#include "invoice/UVendaProdutoEstrada.h"
#include "tests/app/AplicacaoTeste.h"
#include "invoice/VendaTelaTeste.h"
#include "invoice/VendaTeste.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"

namespace vizu {
namespace {

using namespace literais;
using teste::BancoDeTeste;
using teste::RoteiroInstalado;

// Wraps a modal result in a QVariant so the scripted answers in roteiro_->respostas can hold
// button results next to plain strings, which the import tests queue as file paths for the
// chooser.
QVariant R(TResultadoModal r) { return QVariant::fromValue(r); }
// The three answers the tests queue: kOk acknowledges a message, kSim and kNao answer a yes/no
// question. Each queued answer is taken by the next dialog the screen asks.
const QVariant kOk = R(TResultadoModal::Ok);
const QVariant kSim = R(TResultadoModal::Sim);
const QVariant kNao = R(TResultadoModal::Nao);

// Runs a statement on the shared QProcessa query. The values bind in list order to :P0, :P1 and so
// on, so the list must follow the numbering of the placeholders. Any SQL or result the query held
// before is replaced.
void Sql(TDados& d, const QString& sql, const QVariantList& valores = {}) {
  d.QProcessa.SetSQL(sql);
  for (int i = 0; i < valores.size(); ++i) d.QProcessa.SetParametro(i, valores[i]);
  d.QProcessa.Executar();
}

// Counts rows through the same shared QProcessa query, so a call drops any result that query had
// open. The SQL must name its count column "n", and the answer is read from the first row. With no
// values the statement runs unbound.
int Contar(TDados& d, const QString& sql, const QVariantList& valores = {}) {
  d.QProcessa.SetSQL(sql);
  for (int i = 0; i < valores.size(); ++i) d.QProcessa.SetParametro(i, valores[i]);
  d.QProcessa.Abrir();
  d.QProcessa.Primeiro();
  return d.QProcessa.Inteiro("n");
}

// Builds fixture paths under the source tree from the VIZU_TEST_SOURCE_DIR macro, so the files are
// found whatever the working directory.
QString Fonte(const char* relativo) { return QString(VIZU_TEST_SOURCE_DIR) + "/" + relativo; }

// Each test gets a fresh database seeded in SetUp, the scripted dialog route and a sale screen
// opened on them. The screen reaches the issuer, the environment, dialogs, the control screen and
// the CNPJ lookup only through the callbacks set in Abrir, so a test steers it by setting the
// members below.
class VendaProdutoTela : public ::testing::Test {
 protected:
  // banco_ supplies the database, the issuer code, the root folder and the issuer CNPJ compared
  // against. roteiro_ records every dialog asked in pedidos and hands out the queued answers from
  // respostas.
  BancoDeTeste banco_;
  RoteiroInstalado roteiro_;
  TVIZuNFe nfe_;
  // A QPointer, so it turns null when the screen destroys itself (Esc confirmed,
  // chamaRelacaoNota). Tests check isNull, and TearDown's delete then deletes nothing.
  QPointer<TFVendaProduto> tela_;
  // Called for each dialog the screen runs. While it is empty the dialog is never executed, so the
  // screen carries on as if the dialog closed without an answer. Tests that need the real window
  // set it to call exec().
  std::function<void(QDialog&)> modal_;
  // Answers the screen's CNPJ lookups with a JSON text or by throwing. The callback in Abrir calls
  // it unconditionally, so it must be set before any test path reaches a lookup; an empty
  // std::function throws std::bad_function_call.
  std::function<std::string(const QString&)> consulta_;
  // Counts the times the screen asks for the control screen; the closing tests expect exactly one.
  int controleMostrado_ = 0;
  // Read only in Abrir. VendaProdutoEstrada sets it in its constructor, which runs before SetUp,
  // so its first screen is already wired to the builder and the emission.
  bool ligar_ = false;
  // Read through a lambda each time the screen asks, so a change reaches the screen reopened after
  // it. NumeroPuladoFicaParaInutilizar pairs "2" with the NumeroNFHomolg counter and "1" with
  // NumeroNFProd.
  QString ambiente_ = "2";
  // Created only when ligar_ is set and owned by the fixture, so they live as long as the screen
  // wired to them through LigarEstradaVenda.
  std::unique_ptr<TMontadorNFeVenda> montador_;
  std::unique_ptr<TEmissaoVendaProduto> emissao_;

  // Seeds rows chosen for particular tests: three customers whose IE is filled, "ISENTO" and
  // empty; products with and without a barcode and an ANP code; two "OLEO" products with one
  // description for the product list; and two CFOPs, a card acquirer and a carrier.
  void SetUp() override {
    TDados& d = banco_.dados();
    // CodigoMun binds a null QVariant, so the first customer is stored without a municipality code
    // and the screen must find one from its city and state.
    Sql(d, "Insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Cidade, Estado, Cep, CodigoMun) values "
           "(:P0, :P1, :P2, 'RUA A', '10', :P3, 'CE', '60000000', :P4)",
        {"MERCADO CENTRAL LTDA", "11444777000161", "123456789", "FORTALEZA", QVariant()});
    Sql(d, "Insert into Clientes (Nome, cnpj, IE, Cidade, Estado) values (:P0, :P1, :P2, 'SAO PAULO', 'SP')",
        {"ASSOCIACAO ISENTA", "22333444000181", "ISENTO"});
    Sql(d, "Insert into Clientes (Nome, cnpj, IE, Cidade, Estado) values (:P0, :P1, :P2, 'SAO PAULO', 'SP')",
        {"JOSE DA SILVA", "12345678909", ""});
    // The empty Cod_Anp keeps this product from passing the fuel CFOP check in RecusasDoItem.
    Sql(d, "Insert into produtos (Descricao, Preco, Unidade, CodigoBarras, Cod_Anp) values (:P0, :P1, 'UN', "
           "'7891000100103', :P2)",
        {"CAMISETA", 10.0, ""});
    Sql(d, "Insert into produtos (Descricao, Preco, Unidade, Cod_Anp) values (:P0, :P1, 'LT', :P2)",
        {"GASOLINA COMUM", 5.5, "320102001"});
    // The same description twice, at different prices, makes the product search open its list
    // instead of taking a row (PesquisaComDescricaoRepetidaAbreALista).
    Sql(d, "Insert into produtos (Descricao, Preco, Unidade) values ('OLEO', 20, 'LT')");
    Sql(d, "Insert into produtos (Descricao, Preco, Unidade) values ('OLEO', 22, 'LT')");
    Sql(d, "Insert into CADCFOP (CFOP, Descricao) values ('5.102', 'VENDA DE MERCADORIA')");
    Sql(d, "Insert into CADCFOP (CFOP, Descricao) values ('5.656', 'VENDA DE COMBUSTIVEL')");
    Sql(d, "Insert into Credenciadora (nome, cnpj) values ('CIELO SA', '01027058000191')");
    Sql(d, "Insert into Transp (Nome, Endereco, CNPJ_T, IE_T, Cidade, UF_T) values ('RAPIDO SUL', 'RUA B', "
           "'11444777000161', 'ISENTO', 'CURITIBA', 'PR')");
    // A global that outlives each screen. It is cleared so a description stored by one test's "99"
    // payment never shows in the next.
    DescricaoPagamento99.clear();
    Abrir();
  }

  // Builds the screen's environment from the fixture. Tests that need a screen under new
  // conditions delete tela_ and call this again.
  void Abrir() {
    TAmbienteVendaProduto a;
    a.dados = &banco_.dados();
    a.nfe = &nfe_;
    // Read at call time, so the screen gets the issuer code banco_ holds when it asks.
    a.emitente = [this] { return banco_.emitente; };
    a.ambiente = [this] { return ambiente_; };
    a.mostrarControle = [this] { ++controleMostrado_; };
    // Only forwards to modal_ when it is set; otherwise the dialog is built but not run.
    a.executarModal = [this](QDialog& dlg) {
      if (modal_) modal_(dlg);
    };
    // Forwards to consulta_ at the time of the lookup, so a test may set or change consulta_ after
    // the screen is open.
    a.consultaCnpj = [this](const QString& c) { return consulta_(c); };
    a.raiz = banco_.raiz();
    // The wired builder and emission take their own fixed environment "2", not ambiente_.
    if (ligar_) {
      auto ambiente = [] { return QString("2"); };
      montador_ = std::make_unique<TMontadorNFeVenda>(nfe_, banco_.dados(), ambiente);
      emissao_ = std::make_unique<TEmissaoVendaProduto>(nfe_, banco_.dados(), *montador_, [] {}, ambiente);
      LigarEstradaVenda(a, *montador_, *emissao_);
    }
    // Shown so that focus, visibility and keyboard checks behave as for a window on screen, under
    // the offscreen platform too.
    tela_ = CriarVendaProduto(std::move(a));
    tela_->show();
  }

  // Deleting a null pointer does nothing, so this also holds after the screen closed itself.
  void TearDown() override {
    delete tela_.data();
    // Every queued answer must have been taken; one left over means a dialog the test expected
    // never appeared.
    EXPECT_TRUE(roteiro_->respostas.empty()) << "respostas não usadas";
  }

  // Dereferences the screen without a check, so it is only valid while tela_ is not null.
  TFVendaProduto& t() { return *tela_; }

  // The texts of the messages asked since the last call.
  QStringList Mensagens() {
    // Clears every recorded request, not only messages, so pedidos indexes start again at zero and
    // requests of other kinds are dropped unread.
    QStringList r;
    for (const auto& p : roteiro_->pedidos)
      if (p.tipo == "Mensagem") r << p.mensagem.texto;
    roteiro_->pedidos.clear();
    return r;
  }

  // Enters the nature list so it is loaded, then clicks each row in turn until Edit1 shows the
  // wanted CFOP. FAIL() only returns from this helper; the calling test goes on, already failed.
  void EscolherCfop(const QString& cfop) {
    t().Dbl1Enter();
    for (int i = 0; i < t().Dbl1->count(); ++i) {
      t().Dbl1->setCurrentIndex(i);
      t().Dbl1Click(i);
      if (t().Edit1->text() == cfop) return;
    }
    FAIL() << "CFOP ausente";
  }

  // Searches the product and adds it with the quantity, price and discount.
  void Adicionar(const QString& produto, const QString& qtde, const QString& preco, const QString& desconto) {
    // The exit handlers run in the order a person would leave the fields, since they normalise the
    // texts the add reads. An ASSERT failure returns from this helper only. The kSim queued at the
    // end stays queued when the item is refused before the confirmation, so callers that expect a
    // refusal clear respostas afterwards.
    t().edDescricao->setText(produto);
    t().BitBtn7Click();
    t().Edit12->setText(qtde);
    t().Edit12Exit();
    t().Edit13->setText(preco);
    ASSERT_TRUE(t().Edit13Exit());
    t().Edit71->setText(desconto);
    ASSERT_TRUE(t().Edit71Exit());
    roteiro_->respostas.push_back(kSim);  // "CONFIRMA PRODUTO"
    t().BitBtn8Click();
  }
};

// The opening state: the status text, Edit9 showing "SP", the next number in nine digits, series
// "1", the first page, and an exit time of five characters (hh:mm).
TEST_F(VendaProdutoTela, AberturaMostraEmissorNumeroSerieEDigitacao) {
  EXPECT_EQ(t().Edit2->text(), "Em Digitação....");
  EXPECT_EQ(t().Edit9->text(), "SP");
  EXPECT_EQ(t().Edit7->text(), "000000001");
  EXPECT_EQ(t().edtSerie->text(), "1");
  EXPECT_EQ(t().PageControl2->currentWidget(), t().TabSheet1);
  EXPECT_EQ(t().Edit73->text().size(), 5);
}

// Quantities and a unit discount that are not whole cents: each row holds
// its value and discount in cents, and the totals under the grid are the
// sums of the rows, as the note will carry them.
TEST_F(VendaProdutoTela, TotaisDaGradeSaoOsCentavosDaNota) {
  EscolherCfop("5.102");
  // Each row is rounded to cents before the totals are summed: 2,5 × 1,99 = 4,975 becomes 4,98.
  Adicionar("CAMISETA", "2,5", "1,99", "0,00");
  Adicionar("CAMISETA", "2,5", "1,99", "0,00");
  // 3 × 2,00 = 6,00 with a unit discount of 0,165. That gives 3 × 0,165 = 0,495, stored as 0,50.
  Adicionar("CAMISETA", "3", "2,00", "0,165");
  ASSERT_EQ(t().Itens.size(), 3U);
  EXPECT_EQ(t().Itens[0].Total, 4.98_moeda);  // 4.975
  EXPECT_EQ(t().Itens[2].Total, 6);
  EXPECT_EQ(t().Itens[2].Desconto, 0.5_moeda);  // 0.495
  // Column 5 of the grid shows the row's total and column 6 its discount, both with two decimals.
  EXPECT_EQ(t().DBGrid4->item(0, 5)->text(), "4,98");
  EXPECT_EQ(t().DBGrid4->item(2, 6)->text(), "0,50");
  EXPECT_EQ(t().Edit25->text(), "15,46");  // 4,98 + 4,98 + 6,00 - 0,50
  EXPECT_EQ(t().lbTotalDescontos->text(), "0,50");
  // The sum of the quantities, with three decimals: 2,5 + 2,5 + 3.
  EXPECT_EQ(t().Label61->text(), "8,000");
}

// Each expected indicator follows the customer's IE as seeded: filled gives "1", "ISENTO" gives
// "2" and empty (the CPF customer) gives "9". Only the first customer, stored without a code, gets
// a municipality code: the one the screen finds for its city and state.
TEST_F(VendaProdutoTela, DestinatarioPorCnpjComIndicador) {
  struct Caso {
    const char* documento;
    const char* nome;
    const char* indicador;
    const char* municipio;
  };
  const Caso casos[] = {
      {"11444777000161", "MERCADO CENTRAL LTDA", "1", "2304400"},  // IE filled; FORTALEZA without code
      {"22333444000181", "ASSOCIACAO ISENTA", "2", ""},
      {"12345678909", "JOSE DA SILVA", "9", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.documento);
    // Cleared before each case, so a name or code left by the case before cannot satisfy the
    // checks.
    t().Edit14->clear();
    t().Edit36->clear();
    t().Edit15->setText(c.documento);
    t().BitBtn1Click();
    EXPECT_EQ(t().Edit14->text(), c.nome);
    EXPECT_EQ(t().Edit52->text(), c.indicador);
    EXPECT_EQ(t().Edit36->text(), c.municipio);
    // The quick registration stays disabled while the search finds a customer.
    EXPECT_FALSE(t().sbAdicionaCliente->isEnabled());
  }
  // An unknown CNPJ is told and enables the quick registration.
  t().Edit14->clear();
  t().Edit15->setText("99999999000191");
  // Acknowledges the "not found" message.
  roteiro_->respostas.push_back(kOk);
  t().BitBtn1Click();
  EXPECT_EQ(Mensagens(), QStringList{"CLIENTE NÃO LOCALIZADO"});
  EXPECT_TRUE(t().sbAdicionaCliente->isEnabled());
  // A 12-digit document is refused and empties the recipient.
  t().Edit15->setText("123456789012");
  roteiro_->respostas.push_back(kOk);
  // tpcontribuinteClick checks the document's length. Twelve digits is neither a CPF's 11 nor a
  // CNPJ's 14. The message has more lines after "\r", so only its start is compared.
  t().tpcontribuinteClick();
  EXPECT_TRUE(Mensagens().first().startsWith("CFP ou CNPJ inválido\r"));
  EXPECT_TRUE(t().Edit15->text().isEmpty());
  EXPECT_TRUE(t().Edit14->text().isEmpty());
}

// A CNPJ/CPF typed over the customer on the note, with Enter, puts the
// customer of that document on the note whole (nothing of the one before
// stays: address, IE, municipality, indicator); one that is not registered
// is told and leaves the note as it was.
TEST_F(VendaProdutoTela, DocumentoDigitadoSobreClienteTrocaODestinatarioInteiro) {
  // Reads the recipient fields in a fixed order: name, document, IE, indicator, street, number,
  // city, state, postcode and municipality code. The expected lists below follow the same order.
  auto destinatario = [this] {
    QStringList r;
    for (QLineEdit* e : {t().Edit14, t().Edit15, t().Edit16, t().Edit52, t().Edit17, t().Edit18, t().Edit24,
                         t().Edit23, t().Edit21, t().Edit36})
      r << e->text();
    return r;
  };
  // Types as a person would: it gives focus, selects all so the keys replace the old text, then
  // presses Return. The search then starts through the key handling rather than through
  // BitBtn1Click.
  auto digitar = [this](const QString& documento) {
    t().Edit15->setFocus();
    t().Edit15->selectAll();
    QTest::keyClicks(t().Edit15, documento);
    QTest::keyClick(t().Edit15, Qt::Key_Return);
  };
  t().Edit15->setText("11444777000161");
  t().BitBtn1Click();
  ASSERT_EQ(destinatario(), (QStringList{"MERCADO CENTRAL LTDA", "11444777000161", "123456789", "1", "RUA A", "10",
                                         "FORTALEZA", "CE", "60000000", "2304400"}));

  digitar("12345678909");
  EXPECT_TRUE(Mensagens().isEmpty());
  // The CPF customer has no IE, address, postcode or code, so each empty field here proves the
  // first customer's value was not kept.
  const QStringList jose{"JOSE DA SILVA", "12345678909", "", "9", "", "", "SAO PAULO", "SP", "", ""};
  EXPECT_EQ(destinatario(), jose);

  // Assigned rather than appended, so the queue holds exactly the one answer the "not found"
  // message takes.
  roteiro_->respostas = {kOk};
  digitar("11144477735");
  EXPECT_EQ(Mensagens(), QStringList{"CLIENTE NÃO LOCALIZADO"});
  EXPECT_EQ(destinatario(), jose);

  // The same document again is no new search: the note stays as it is.
  digitar("12345678909");
  EXPECT_TRUE(Mensagens().isEmpty());
  EXPECT_EQ(destinatario(), jose);
}

// With the document empty, Return in the name field opens the customer list (Panel19) for
// "MERCADO", and acSairExecute places the list's current row. Unlike the CNPJ search in
// DestinatarioPorCnpjComIndicador, which fills this customer's code from its city, the list leaves
// the municipality code as "0".
TEST_F(VendaProdutoTela, ListaDeClientesPorNomeDaCodigoZeroSemMunicipio) {
  t().Edit15->clear();
  t().Edit14->setText("MERCADO");
  QTest::keyClick(t().Edit14, Qt::Key_Return);
  ASSERT_FALSE(t().Panel19->isHidden());
  t().acSairExecute();
  EXPECT_EQ(t().Edit15->text(), "11444777000161");
  EXPECT_EQ(t().Edit36->text(), "0");
  EXPECT_TRUE(t().Panel19->isHidden());
}

// Fills a note page by page: recipient, items, transport, billing, a card payment and references.
// The totals and stored values are checked after each step.
TEST_F(VendaProdutoTela, NotaPreenchidaPelaTela) {
  // Recipient.
  t().Edit15->setText("11444777000161");
  t().BitBtn1Click();
  // Items.
  EscolherCfop("5.102");
  EXPECT_EQ(t().edNaturezaOpera->text(), "VENDA DE MERCADORIA");
  EXPECT_EQ(t().edCFOP->text(), "5.102");
  // 2,5 × 10,00 = 25,00, with 1,00 off each unit: 2,5 × 1,00 = 2,50, so the row adds 22,50.
  Adicionar("CAMISETA", "2,5", "10,00", "1,00");
  // "1.000,50" is read with the point grouping thousands: 3 × 1000,50 = 3001,50.
  Adicionar("CAMISETA", "3", "1.000,50", "0,00");
  ASSERT_EQ(t().Itens.size(), 2U);
  EXPECT_EQ(t().Itens[0].Qtde, 2.5_moeda);
  EXPECT_EQ(t().Itens[0].Total, 25);
  EXPECT_EQ(t().Itens[0].Desconto, 2.5_moeda);
  EXPECT_EQ(t().Itens[0].UN, "UN");
  EXPECT_EQ(t().Itens[0].CodBarras, "7891000100103");
  EXPECT_EQ(t().Itens[0].CFOP, "5.102");
  EXPECT_EQ(t().Edit25->text(), "3024,00");  // 22,50 + 3001,50
  EXPECT_EQ(t().lbTotalDescontos->text(), "2,50");
  // Label49 counts the rows, and Label61 sums the quantities: 2,5 + 3 = 5,500.
  EXPECT_EQ(t().Label49->text(), "2");
  EXPECT_EQ(t().Label61->text(), "5,500");
  EXPECT_EQ(t().DBGrid4->rowCount(), 2);
  // The discount field is set back to 0,00 after each add.
  EXPECT_EQ(t().Edit71->text(), "0,00");
  // Removing the first item.
  t().DBGrid4->setCurrentCell(0, 0);
  roteiro_->respostas.push_back(kSim);
  // The current row is the one removed, once the queued Sim confirms. The total falls to the
  // second row's 3001,50.
  t().BitBtn5Click();
  EXPECT_EQ(t().Edit25->text(), "3001,50");
  EXPECT_EQ(t().Label49->text(), "1");
  // Transport: the volumes come from the total quantity.
  t().SpeedButton1Click();
  // Only the quantity 3 is left, so the volumes become 3.
  EXPECT_EQ(t().Edit33->text(), "3");
  t().edFrete->setText("10,00");
  // Freight is added to the note: 3001,50 + 10,00 = 3011,50, which the billing page shows with a
  // thousands point.
  ASSERT_TRUE(t().edFreteExit());
  // Billing on "A Prazo" by bank slip, three installments at most.
  t().cbIndPag->setCurrentText("A Prazo");
  t().cbPag->setCurrentText("15-Boleto Bancário");
  // Showing the page enables the installment button here, with items present on an "A Prazo" note;
  // CobrancaRecusas shows it disabled without items.
  t().PageControl2->setCurrentWidget(t().TabSheet6);
  EXPECT_TRUE(t().SpeedButton11->isEnabled());
  EXPECT_EQ(t().lblTotalNotaDup->text(), "3.011,50");
  EXPECT_EQ(t().lblLiquido->text(), "3.011,50");
  // The suggested due date is seven days after today.
  EXPECT_EQ(t().dtVencimento->date(), QDate::currentDate().addDays(7));
  t().edFatura->setText("1");
  // Three installments of 1003,83 (3011,49 in all, a cent under the total) are each confirmed and
  // stored.
  for (const char* parcela : {"1/3", "2/3", "3/3"}) {
    t().edDupl->setText(parcela);
    t().edvalor->setText("1003,83");
    roteiro_->respostas.push_back(kSim);  // "Confirma fatura? "
    t().SpeedButton11Click();
  }
  ASSERT_EQ(t().cdsDuplicata.size(), 3U);
  EXPECT_EQ(t().cdsDuplicata[2].dNDUP, "3/3");
  EXPECT_EQ(t().cdsDuplicata[2].dVDUP, 1003.83_moeda);
  t().edDupl->setText("4/4");
  t().edvalor->setText("1,00");
  roteiro_->respostas.push_back(kOk);
  // A fourth installment is refused with the limit message, which takes the kOk, and the list
  // keeps three.
  t().SpeedButton11Click();
  EXPECT_EQ(Mensagens().last(), "Numero máximo de vencimentos permitidos na nota, somente 3 parcelas.");
  EXPECT_EQ(t().cdsDuplicata.size(), 3U);

  // A card payment through its dialog.
  modal_ = [this](QDialog& dlg) {
    // Answers the card dialog in place. A search by part of the acquirer's name fills its name
    // here and its CNPJ on the screen after confirmation. The brand text is set together with its
    // trailing tab.
    auto& c = dynamic_cast<TfrmDadosCartao&>(dlg);
    c.edtCnpjInstituicao->setText("CIELO");
    c.edtCnpjInstituicaoInvokeSearch();
    EXPECT_EQ(c.edtNomeCredenciadora->text(), "CIELO SA");
    c.cbIntegracaoCartao->setCurrentIndex(0);
    c.cbCodBandeira->setCurrentText("99-Outros\t");
    c.edtCodAutorizacao->setText("A1");
    roteiro_->respostas.push_back(kSim);  // "Confirma os dados? "
    c.SpeedButton1Click();
  };
  // Changing the payment text opens the card dialog through modal_. What the dialog confirmed
  // lands in the screen's vtpIntegra, vcnpjInstPagto, vtBand and vcAut.
  t().cbPag->setCurrentText("03-Cartão de Crédito");
  EXPECT_EQ(t().vtpIntegra, 1);
  EXPECT_EQ(t().vcnpjInstPagto, "01027058000191");
  EXPECT_EQ(t().vtBand, "99");
  EXPECT_EQ(t().vcAut, "A1");
  // Changing away from a card clears what was captured.
  modal_ = nullptr;
  // With modal_ empty, no dialog runs when the payment changes.
  t().cbPag->setCurrentText("01-Dinheiro");
  EXPECT_EQ(t().vtpIntegra, 0);
  EXPECT_TRUE(t().vcnpjInstPagto.isEmpty());

  // References: a third party's NF-e and a fiscal coupon.
  const QString chave = "35230911222333000181550010000012341123456781";
  // cb1 turns on the NF-e reference and CheckBox2 marks it as a third party's. Each click handler
  // is called directly after its setChecked, as a click would run it.
  t().cb1->setChecked(true);
  t().cb1Click();
  t().CheckBox2->setChecked(true);
  t().CheckBox2Click();
  t().Edit48->setText(chave);
  t().SGClick();
  // Adds the key from Edit48; afterwards the add button is disabled.
  t().SpeedButton4Click();
  EXPECT_FALSE(t().SpeedButton4->isEnabled());
  // The coupon reference takes Edit86 and the coupon number, and kOk answers its notice.
  t().cbRefCupom->setChecked(true);
  t().Edit86->setText("2C");
  t().EdNumeroCupom->setText("123");
  roteiro_->respostas.push_back(kOk);
  t().SpeedButton8Click();
  EXPECT_EQ(roteiro_->pedidos.back().mensagem.tipo, TTipoDialogo::Informacao);  // a success, not a warning
  EXPECT_EQ(Mensagens().last(), "Documento referenciado com sucesso");
  // The note's remarks carry both references in the order added, with this exact spacing, and the
  // screen moves to TabSheet4.
  EXPECT_EQ(t().Memo3->toPlainText(), "NF-E REFERENCIADA :" + chave + "  CUPOM REFERENCIADO :123. ");
  EXPECT_EQ(t().PageControl2->currentWidget(), t().TabSheet4);
}

// A Suframa registration is refused for this customer's state: the field is emptied and nothing of
// the change is stored. The second save, without the registration and with a municipality code, is
// confirmed and stored.
TEST_F(VendaProdutoTela, AlteracaoDoClienteSuframaSoNaAmazoniaOcidental) {
  TDados& d = banco_.dados();
  t().Edit15->setText("11444777000161");
  t().BitBtn1Click();
  // BtAltera opens the shown customer for change, which enables BtGrava.
  t().BtAlteraClick();
  EXPECT_TRUE(t().BtGrava->isEnabled());
  t().edtISUF->setText("123");
  t().Edit19->setText("SALA 9");
  roteiro_->respostas.push_back(kOk);
  t().BtGravaClick();
  EXPECT_EQ(Mensagens(), QStringList{"UF não pertence ao grupo para inscrição suframa"});
  EXPECT_TRUE(t().edtISUF->text().isEmpty());
  // Counting by Complemento proves that no part of the refused change was written, not just the
  // Suframa field.
  EXPECT_EQ(Contar(d, "select count(*) as n from Clientes where Complemento='SALA 9'"), 0);
  t().BtAlteraClick();
  t().Edit19->setText("SALA 9");
  t().Edit36->setText("2304400");
  // The confirmation and the success notice, in that order.
  roteiro_->respostas = {kSim, kOk};
  t().BtGravaClick();
  EXPECT_EQ(Mensagens(), (QStringList{"CONFIRMA ALTERAÇÃO", "REGISTRO GRAVADO COM SUCESSO"}));
  EXPECT_EQ(Contar(d, "select count(*) as n from Clientes where Complemento='SALA 9' and CodigoMun=2304400"), 1);
  EXPECT_EQ(t().Edit14->text(), "MERCADO CENTRAL LTDA");  // reloaded by CNPJ
  EXPECT_EQ(t().Edit19->text(), "SALA 9");
}

// A registry's grid picked after this screen reopened the registry's shared
// query (its nature list entered, its carrier search, its creation): the row
// shown, changed and deleted is the row picked, never the one now at that
// position of the query.
TEST_F(VendaProdutoTela, RegistroEscolhidoDepoisDaTelaReabrirAConsulta) {
  // Adds a row for each case beyond the seeds, and two authorised persons, so each case has a row
  // to change and an "outro" row that must stay as it is.
  TDados& d = banco_.dados();
  Sql(d, "Insert into CADCFOP (CFOP, Descricao) values ('5.949', 'OUTRA SAIDA')");
  Sql(d, "Insert into Transp (Nome, Cidade, UF_T) values ('RAPIDO NORTE', 'MANAUS', 'AM')");
  Sql(d, "Insert into autorizaxml (Nome, Cnpj, Cargo) values ('ANA CONTADORA', '12345678909', 'CONTADORA')");
  Sql(d, "Insert into autorizaxml (Nome, Cnpj, Cargo) values ('BRUNO AUDITOR', '11144477735', 'AUDITOR')");
  const struct {
    const char* nome;
    std::function<std::unique_ptr<TFCadastro>()> criar;
    QString tabela, pesquisa, escolhido, colunaEscolhido;  // the row picked, by its grid text and column
    std::function<void()> outraJanela;                     // what this screen does meanwhile
    QString coluna, texto;                                 // the change typed
    QVariantList respostas;                                // Confirm's answers
    QString outro;  // a row of the table, by its column, that nothing changes
  } casos[] = {
      {"CFOP", [&] { return std::make_unique<TFCFOP>(d); }, "CADCFOP", "VEND", "VENDA DE MERCADORIA", "Descricao",
       [&] { t().Dbl1Enter(); }, "OBS_FIXA", "ICMS RECOLHIDO", {kOk}, "OUTRA SAIDA"},
      {"Transportador", [&] { return std::make_unique<TFTransportador>(d); }, "Transp", "RAPI", "RAPIDO SUL", "Nome",
       [&] {
         t().Edit22->setText("NORTE");
         t().BitBtn4Click();
       },
       "Cidade", "LONDRINA", {kOk}, "RAPIDO NORTE"},
      {"Autorizado", [&] { return std::make_unique<TFAutorizado>(d); }, "autorizaxml", "", "BRUNO AUDITOR", "Nome",
       [&] {
         // Here the other window's action is reopening the screen itself, which reads the shared
         // query again.
         delete tela_.data();
         Abrir();  // the screen's creation reads every authorised person
       },
       "Cargo", "PERITO", {kOk}, "ANA CONTADORA"},
  };
  // For each registry: search, find the row to pick by its text in any column, then pick it after
  // the other window's action. One column is changed and the row is deleted, and the database is
  // checked after each step.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto registro = c.criar();
    // Only some registries have a button that shows the search; it is pressed where present.
    if (registro->BtnMostraPesquisa) registro->BtnMostraPesquisa->click();
    registro->EdPesquisa->setText(c.pesquisa);
    registro->BtnPesquisa->click();
    int linha = -1;
    // Every cell is compared; with several matches the last row wins.
    for (int i = 0; i < registro->Grade->rowCount(); ++i) {
      for (int j = 0; j < registro->Grade->columnCount(); ++j)
        if (registro->Grade->item(i, j)->text() == c.escolhido) linha = i;
    }
    ASSERT_GE(linha, 0);
    // outraJanela runs first, so the shared query has been reopened before the pick. The check
    // inside then proves the registry shows the picked row.
    const auto escolher = [&] {
      c.outraJanela();
      registro->Grade->setCurrentCell(linha, 0);
      registro->EscolherDaGrade();
      EXPECT_EQ(registro->TextoCampo(c.colunaEscolhido), c.escolhido);
    };
    escolher();
    registro->BtnAltera->click();
    registro->SetTextoCampo(c.coluna, c.texto);
    // Built from the case's list. TearDown flags any answer left over.
    roteiro_->respostas = {c.respostas.begin(), c.respostas.end()};
    registro->BtnConfirma->click();
    // The picked row now has the typed value. The next count, over the whole table, proves it is
    // the only row that has it.
    EXPECT_EQ(Contar(d, "select count(*) as n from " + c.tabela + " where " + c.colunaEscolhido + "=:P0 and " +
                            c.coluna + "=:P1",
                     {c.escolhido, c.texto}),
              1);
    EXPECT_EQ(Contar(d, "select count(*) as n from " + c.tabela + " where " + c.coluna + "=:P0", {c.texto}), 1);
    // Picked again after another reopening, so the deletion also has to reach the picked row.
    escolher();
    roteiro_->respostas = {kSim};
    registro->BtnExclui->click();
    EXPECT_EQ(Contar(d, "select count(*) as n from " + c.tabela + " where " + c.colunaEscolhido + "=:P0",
                     {c.escolhido}),
              0);
    // The row named by "outro" is still there, so nothing else was deleted.
    EXPECT_EQ(Contar(d, "select count(*) as n from " + c.tabela + " where " + c.colunaEscolhido + "=:P0",
                     {c.outro}),
              1);
    // Drops this case's requests so the next case starts clean.
    roteiro_->pedidos.clear();
  }
}

// The nature list keeps its rows: the CFOP registry searched in another
// window between the list's entry and the pick leaves the pick the row shown.
TEST_F(VendaProdutoTela, NaturezaEscolhidaDepoisDaPesquisaNoCadastroDeCFOP) {
  Sql(banco_.dados(), "Insert into CADCFOP (CFOP, Descricao) values ('5.949', 'OUTRA SAIDA')");
  t().Dbl1Enter();
  // The registry's search reopens the shared QCFOP query with its one match, as asserted below. It
  // runs between the list's entry and the pick.
  TFCFOP cadastro(banco_.dados());
  cadastro.EdPesquisa->setText("OUTR");
  cadastro.BtnPesquisa->click();
  ASSERT_EQ(banco_.dados().QCFOP.Quantidade(), 1);
  // The pick goes by the description's row in the list, which must still give that description's
  // own CFOP.
  t().Dbl1Click(t().Dbl1->findText("VENDA DE MERCADORIA"));
  EXPECT_EQ(t().edNaturezaOpera->text(), "VENDA DE MERCADORIA");
  EXPECT_EQ(t().Edit1->text(), "5.102");
  EXPECT_EQ(t().edCFOP->text(), "5.102");
  Adicionar("CAMISETA", "1", "10,00", "0,00");
  ASSERT_EQ(t().Itens.size(), 1u);
  EXPECT_EQ(t().Itens[0].CFOP, "5.102");
}

// The product list hands the tax parameters the product picked, by its key:
// this screen's product search reopened the shared product query with the
// one product it found, and the dialog and the tax row typed are the
// picked product's.
TEST_F(VendaProdutoTela, TributacaoDoProdutoEscolhidoDepoisDaPesquisaNaVenda) {
  TDados& d = banco_.dados();
  // The product list opens on every product. The gasoline row is made current before the sale
  // screen's search.
  TFProdutos lista(d);
  int linha = -1;
  for (int i = 0; i < lista.DBGrid2->rowCount(); ++i)
    if (lista.DBGrid2->item(i, 0)->text() == "GASOLINA COMUM") linha = i;
  ASSERT_GE(linha, 0);
  lista.DBGrid2->setCurrentCell(linha, 0);
  t().edDescricao->setText("CAMISETA");
  t().BitBtn7Click();
  // The sale search leaves the shared query holding only CAMISETA.
  ASSERT_EQ(d.QProdutos.Quantidade(), 1);
  QString titulo;
  // Replaces the list's tax window with one built and driven here. The title is read and the sale
  // screen searches again. A 5.102 row with "00" is then typed and confirmed with four queued
  // answers.
  lista.mostrarTributacao = [&](QWidget*, const QVariant& produto) {
    TFAlteraProd f(d, nfe_, produto, "2", QString::fromStdString(banco_.raiz()));
    titulo = f.windowTitle();
    // the sale screen searches again while the dialog is open
    t().BitBtn7Click();
    f.NovaLinha();
    f.MaskEdit1->setText("5.102");
    f.Edit1->setText("00");
    roteiro_->respostas = {kSim, kNao, kOk, kOk};
    f.ConfirmaLinha();
  };
  lista.AbrirTributacao();
  EXPECT_EQ(titulo, "PRODUTO : GASOLINA COMUM");
  // The row is stored against the gasoline product, and the second count shows no other row was
  // stored.
  EXPECT_EQ(Contar(d, "select count(*) as n from Tb_TribProduto t join produtos p on p.Codigo=t.Id_produto where "
                      "p.Descricao=:P0 and t.Cfop='5.102'",
                   {"GASOLINA COMUM"}),
            1);
  EXPECT_EQ(Contar(d, "select count(*) as n from Tb_TribProduto"), 1);
  // The requests answered inside the dialog are not checked.
  roteiro_->pedidos.clear();
}

// A search by part of the carrier's name fills its state and CNPJ. The next-number button asks
// nothing without items; with one item it skips the number after a confirmation.
TEST_F(VendaProdutoTela, TransportadorEProximoNumero) {
  t().Edit22->setText("RAPIDO");
  t().BitBtn4Click();
  EXPECT_EQ(t().Edit28->text(), "PR");
  EXPECT_EQ(t().Edit29->text(), "11444777000161");
  // No items: the next-number button does nothing.
  EscolherCfop("5.102");
  t().SpeedButton5Click();
  EXPECT_TRUE(Mensagens().isEmpty());
  Adicionar("CAMISETA", "1", "10,00", "0,00");
  // The skip's confirmation and the success notice.
  roteiro_->respostas = {kSim, kOk};
  t().SpeedButton5Click();
  EXPECT_EQ(roteiro_->pedidos.back().mensagem.tipo, TTipoDialogo::Informacao);
  const QStringList m = Mensagens();
  // The first message is Adicionar's "CONFIRMA PRODUTO", still recorded because no Mensagens call
  // cleared it.
  ASSERT_EQ(m.size(), 3);
  EXPECT_EQ(m[0], "CONFIRMA PRODUTO");
  EXPECT_TRUE(m[1].startsWith("CONFIRMA ALTERAÇÃO\rO número 000000001 será pulado")) << m[1].toStdString();
  EXPECT_EQ(m[2], "Processo realizado com sucesso");
  // The next number moves on by one.
  EXPECT_EQ(t().Edit7->text(), "000000002");
}

// The "+" beside the number skips the number the issuer's counter holds, in
// either environment: the question names it and answers "Não" by default;
// "Não" changes nothing; "Sim" moves the counter of that environment on and
// leaves the number a row marked to be voided, which no note then takes.
TEST_F(VendaProdutoTela, NumeroPuladoFicaParaInutilizar) {
  const struct {
    const char* ambiente;
    const char* coluna;
    int numero;
  } casos[] = {{"2", "NumeroNFHomolg", 4}, {"1", "NumeroNFProd", 7}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ambiente);
    // Each case closes the screen, sets the environment, resets both counters and empties VendaNfe
    // before reopening. The screen then reads the new counter, and the row count checks only this
    // case's skip.
    delete tela_.data();
    ambiente_ = c.ambiente;
    Sql(banco_.dados(), "update Emitente set NumeroNFHomolg=4, NumeroNFProd=7");
    Sql(banco_.dados(), "delete from VendaNfe");
    Abrir();
    EscolherCfop("5.102");
    Adicionar("CAMISETA", "1", "10,00", "0,00");
    // Drops "CONFIRMA PRODUTO", so the next request is the skip question alone.
    Mensagens();
    // The counter in nine digits: 4 gives "000000004".
    const QString numero = QString::number(c.numero).rightJustified(9, '0');

    roteiro_->respostas = {kNao};
    // A real mouse click, through the button's signal rather than a direct handler call.
    QTest::mouseClick(t().SpeedButton5, Qt::LeftButton);
    ASSERT_EQ(roteiro_->pedidos.size(), 1u);
    const TPedidoMensagem pergunta = roteiro_->pedidos[0].mensagem;
    EXPECT_TRUE(pergunta.texto.contains("O número " + numero + " será pulado")) << pergunta.texto.toStdString();
    EXPECT_EQ(pergunta.botoes, mbSim | mbNao);
    EXPECT_EQ(pergunta.padrao, mbNao);
    Mensagens();
    // The environment's counter, read straight from Emitente, still holds the value set above.
    TConsulta e(banco_.dados(), QString("select %1 from Emitente").arg(c.coluna));
    e.Abrir();
    EXPECT_EQ(e.Inteiro(c.coluna), c.numero);
    TConsulta nenhuma(banco_.dados(), "select count(*) as n from VendaNfe");
    nenhuma.Abrir();
    EXPECT_EQ(nenhuma.Inteiro("n"), 0);

    // Sim skips the number, then Ok answers the success notice.
    roteiro_->respostas = {kSim, kOk};
    QTest::mouseClick(t().SpeedButton5, Qt::LeftButton);
    EXPECT_EQ(Mensagens().value(1), "Processo realizado com sucesso");
    EXPECT_EQ(t().Edit7->text(), QString::number(c.numero + 1).rightJustified(9, '0'));
    e.Abrir();
    EXPECT_EQ(e.Inteiro(c.coluna), c.numero + 1);
    // One row records the skipped number: status 0, the kNumeroPulado text, the environment and
    // the issuer's CNPJ (compared trimmed).
    TConsulta linha(banco_.dados(), "select numNota, Status, descStatus, ambiente, CnpjEmitente from VendaNfe");
    linha.Abrir();
    ASSERT_EQ(linha.Quantidade(), 1);
    EXPECT_EQ(linha.Inteiro("numNota"), c.numero);
    EXPECT_EQ(linha.Inteiro("Status"), 0);
    EXPECT_EQ(linha.Texto("descStatus"), QString::fromUtf8(kNumeroPulado));
    EXPECT_EQ(linha.Texto("ambiente"), c.ambiente);
    EXPECT_EQ(linha.Texto("CnpjEmitente").trimmed(), BancoDeTeste::kCnpj);

    // The next note's number is the one after it, never the skipped one.
    TNumeracaoNota n;
    n.codigoEmitente = banco_.emitente;
    n.cnpjEmitente = BancoDeTeste::kCnpj;
    n.ambiente = c.ambiente;
    n.estacao = EstacaoDaCopia("TESTE");
    // Reserving through the numbering code gives the number after the skipped one. The reservation
    // is handed back with DevolverReserva after the check.
    const TNotaReservada reservada = ReservarNumeroNota(banco_.dados(), n);
    EXPECT_EQ(reservada.numero, c.numero + 1);
    DevolverReserva(banco_.dados(), reservada);
  }
}

// Lists the XML files of the chosen month. dt1 sets the month folder name shown in Label70, and
// SpeedButton2 reads raiz + "XML_NfeTeste/" + that name.
TEST_F(VendaProdutoTela, ListagemDasNotasDoMesReferencia) {
  const QString chave = "35230911222333000181550010000012341123456781";
  t().dt1->setDate(QDate(2023, 9, 1));
  EXPECT_EQ(t().Label70->text(), "Setembro2023");
  t().cb1->setChecked(true);
  t().cb1Click();
  roteiro_->respostas.push_back(kOk);
  // The folder does not exist yet, so one message is shown and acknowledged.
  t().SpeedButton2Click();
  EXPECT_EQ(Mensagens(), QStringList{"DIRETÓRIO NÃO EXISTE"});
  const QString pasta = QString::fromStdString(banco_.raiz()) + "XML_NfeTeste/Setembro2023/";
  ASSERT_TRUE(QDir().mkpath(pasta));
  // Two empty files named after their keys are enough for the listing. The directory named
  // "subpasta.xml" must not be listed.
  for (const QString& nome : {chave + "-nfe.xml", QString("35230911222333000181550010000012351123456782-nfe.xml")}) {
    QFile f(pasta + nome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QDir().mkpath(pasta + "subpasta.xml");
  t().SpeedButton2Click();
  // Row 0 holds no file and the first key is at row 1. The second column is the nine-digit number
  // the screen takes from the key, and the current row ends on the last.
  ASSERT_EQ(t().SG->rowCount(), 3);
  EXPECT_EQ(t().SG->item(1, 0)->text(), chave);
  EXPECT_EQ(t().SG->item(1, 1)->text(), "000001234");
  EXPECT_EQ(t().SG->currentRow(), 2);
  t().SG->setCurrentCell(1, 0);
  t().SGClick();
  // References the chosen key: Edit48 takes it, the remarks gain it, the list panel hides and the
  // add button is disabled.
  t().SpeedButton4Click();
  EXPECT_EQ(t().Edit48->text(), chave);
  EXPECT_EQ(t().Memo3->toPlainText(), " NF-E REFERENCIADA :" + chave + ". ");
  EXPECT_TRUE(t().Panel11->isHidden());
  EXPECT_FALSE(t().SpeedButton4->isEnabled());
}

// finalizaForm starts a new note under the number given. Items, installments, remarks, carrier and
// total are emptied, and the series shows as "001" where the opening showed "1".
TEST_F(VendaProdutoTela, ReinicioAposNotaFinalizada) {
  EscolherCfop("5.102");
  Adicionar("CAMISETA", "1", "10,00", "0,00");
  t().Memo3->setPlainText("X");
  t().Edit22->setText("RAPIDO SUL");
  // An installment pushed straight into the list, bypassing the page, so that its clearing can be
  // seen.
  t().cdsDuplicata.push_back({"1", QDate::currentDate(), 10});
  // Dropped so that the later check covers only chamaRelacaoNota.
  roteiro_->pedidos.clear();
  t().finalizaForm("000000007");
  EXPECT_EQ(t().Edit7->text(), "000000007");
  EXPECT_EQ(t().edtSerie->text(), "001");
  EXPECT_TRUE(t().Itens.empty());
  EXPECT_TRUE(t().cdsDuplicata.empty());
  EXPECT_TRUE(t().Memo3->toPlainText().isEmpty());
  EXPECT_TRUE(t().Edit22->text().isEmpty());
  EXPECT_EQ(t().Edit25->text(), "0,00");
  // Without a control screen one is opened and this screen closes, asking nothing.
  t().chamaRelacaoNota();
  // The screen closes with a deferred delete. Delivering those events destroys it and turns tela_
  // null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(tela_.isNull());
  EXPECT_EQ(controleMostrado_, 1);
  EXPECT_TRUE(Mensagens().isEmpty());
}

// Uses the nature list with the mouse. The last case returns to the first row, so a change back is
// covered too. The window must be active for the popup to open.
TEST_F(VendaProdutoTela, CfopEscolhidoComOMouseFica) {
  QApplication::setActiveWindow(tela_);
  const struct {
    const char* descricao;
    const char* cfop;
  } casos[] = {{"VENDA DE MERCADORIA", "5.102"}, {"VENDA DE COMBUSTIVEL", "5.656"}, {"VENDA DE MERCADORIA", "5.102"}};
  for (const auto& c : casos) {
    QTest::mouseClick(t().Dbl1, Qt::LeftButton);
    // If the click did not open the popup, it is opened directly, since the test needs the list
    // visible either way.
    if (!t().Dbl1->view()->isVisible()) t().Dbl1->showPopup();
    ASSERT_TRUE(t().Dbl1->view()->isVisible());
    // A release right after the list opens belongs to the click that opened it.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const int linha = t().Dbl1->findText(c.descricao);
    ASSERT_GE(linha, 0);
    QAbstractItemView* lista = t().Dbl1->view();
    // The centre of the row's rectangle in the popup, in viewport coordinates, where the click
    // lands.
    const QPoint ponto = lista->visualRect(lista->model()->index(linha, 0)).center();
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, ponto);
    // Lets the popup close and the selection handlers run before the checks.
    QTest::qWait(50);
    EXPECT_EQ(t().Dbl1->currentText(), c.descricao);
    EXPECT_EQ(t().Edit1->text(), c.cfop);
    EXPECT_EQ(t().edNaturezaOpera->text(), c.descricao);
  }
}

// Each field filters keys as they are typed: the IE drops the space and goes to capitals, the
// quantity capitalises letters, the time drops the "x", MaskEdit3 keeps only digits, and the name
// goes to capitals.
TEST_F(VendaProdutoTela, TeclasMaiusculasEFiltrosDosCampos) {
  // The exit time is typed once it is not the emission's.
  t().CheckBox1->setChecked(false);
  struct Caso {
    QLineEdit* campo;
    const char* digitado;
    const char* fica;
  };
  for (const Caso& c : {Caso{t().Edit16, "isento 12", "ISENTO12"}, Caso{t().Edit12, "2a.5,", "2A.5,"},
                        Caso{t().Edit73, "12:3x", "12:3"}, Caso{t().MaskEdit3, "(85)9", "859"},
                        Caso{t().Edit14, "jose", "JOSE"}}) {
    c.campo->clear();
    QTest::keyClicks(c.campo, c.digitado);
    EXPECT_EQ(c.campo->text(), c.fica) << c.digitado;
  }
}

// Each refusal leaves the items empty: a discount equal to the price, quantities 0 and 0,0, a fuel
// CFOP on a product without an ANP code, and an interstate CFOP on an internal operation. The
// gasoline product, with its ANP code, gets as far as the confirmation, which is answered Não.
TEST_F(VendaProdutoTela, RecusasDoItem) {
  EscolherCfop("5.102");
  // A discount equal to the price.
  t().edDescricao->setText("CAMISETA");
  t().BitBtn7Click();
  t().Edit12->setText("1");
  t().Edit13->setText("10,00");
  // Four decimals in the discount still read as 10,00, which equals the price.
  t().Edit71->setText("10,0000");
  roteiro_->respostas.push_back(kOk);
  t().BitBtn8Click();
  EXPECT_EQ(Mensagens(), QStringList{"Valor desconto não pode ser maior e/ou igual ao valor do produto"});
  // Quantities that are no quantity.
  t().Edit71->setText("0,00");
  for (const char* q : {"0", "0,0"}) {
    t().Edit12->setText(q);
    roteiro_->respostas.push_back(kOk);
    t().BitBtn8Click();
    EXPECT_EQ(Mensagens(), QStringList{"QUANTIDADE INVÁLIDA"}) << q;
  }
  EXPECT_TRUE(t().Itens.empty());
  // A fuel CFOP on a product without ANP code; the same product with one passes the check.
  t().edCFOP->setText("5.656");
  roteiro_->respostas.push_back(kOk);
  t().Edit12->setText("1");
  t().BitBtn8Click();
  EXPECT_EQ(Mensagens(), QStringList{"CFOP INFORMADO, REQUER CODIGO ANP NO PRODUTO...."});
  t().edDescricao->setText("GASOLINA COMUM");
  t().BitBtn7Click();
  t().Edit12->setText("1");
  // Typed again after the new search, over the nature's CFOP.
  t().edCFOP->setText("5.656");
  roteiro_->respostas.push_back(kNao);  // "CONFIRMA PRODUTO"
  t().BitBtn8Click();
  EXPECT_EQ(Mensagens(), QStringList{"CONFIRMA PRODUTO"});
  // An interstate CFOP on an internal operation.
  t().edCFOP->setText("6.102");
  roteiro_->respostas.push_back(kOk);
  t().BitBtn8Click();
  EXPECT_EQ(Mensagens(), QStringList{"CFOP diverge do destino da Operação.\rFavor corrigir"});
  // The refusal leaves the screen on TabSheet1.
  EXPECT_EQ(t().PageControl2->currentWidget(), t().TabSheet1);
}

// Leaving the quantity normalises it: thousands points are dropped, and empty or zero becomes 1. A
// point that groups nothing throws from the exit handler itself instead of showing a message.
TEST_F(VendaProdutoTela, QuantidadeEPrecoLidosPorInteiro) {
  struct Caso {
    const char* digitado;
    const char* depois;
  };
  for (const Caso& c : {Caso{"2,5", "2,5"}, Caso{"1.500", "1500"}, Caso{"", "1"}, Caso{"0", "1"},
                        Caso{"1.000,5", "1000,5"}}) {
    t().Edit12->setText(c.digitado);
    t().Edit12Exit();
    EXPECT_EQ(t().Edit12->text(), c.depois) << c.digitado;
  }
  // A point that does not group thousands is no number in the screen's form.
  t().Edit12->setText("2.5");
  try {
    t().Edit12Exit();
    ADD_FAILURE() << "2.5 was read";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Campo \"QUANTIDADE\": '2.5' não é um número (escreva como 1.500,00 ou 1,5)");
  }
  // A price without decimals is a whole amount.
  t().Edit13->setText("1234");
  EXPECT_TRUE(t().Edit13Exit());
  // Normalised to two decimals without a thousands point; the next case shows "1.234,5" becoming
  // "1234,50".
  EXPECT_EQ(t().Edit13->text(), "1234,00");
  EXPECT_TRUE(Mensagens().isEmpty());
  t().Edit13->setText("1.234,5");
  EXPECT_TRUE(t().Edit13Exit());
  EXPECT_EQ(t().Edit13->text(), "1234,50");
}

// Every money and quantity field typed key by key keeps what is typed. Its
// text is read as written ("1.500" fifteen hundred, "1,5" one and a half;
// the volumes, a count, take only whole numbers) when the field is left and
// again when it is used; a text that is no amount ("1.50", "2.5", "-1") is
// refused once, naming the field, which keeps showing it, and nothing is
// added or sent from it.
TEST_F(VendaProdutoTela, ValoresDigitadosLidosComoEscritos) {
  EscolherCfop("5.102");
  t().Edit15->setText("11444777000161");
  t().BitBtn1Click();
  Adicionar("CAMISETA", "1", "10,00", "0,00");
  ASSERT_EQ(t().Itens.size(), 1U);
  Mensagens();
  // Makes the window active, so the focus moves below deliver focus-out and run the exit checks.
  QApplication::setActiveWindow(tela_);
  // "Emitir" reached: the freight and insurance as the builder shares them
  // over the items, the weights as it writes them.
  int enviados = 0;
  Currency frete, seguro, pesoL, pesoB, volumes;
  // Replaces "Emitir" on the open screen. Each send is counted, and its values are read as the
  // builder would take them.
  t().Ambiente().emitir = [&](TFVendaProduto& tela) {
    ++enviados;
    const TDadosVendaProduto v = DadosDaTela(tela);
    // Reset at each send, so the sums cover this send alone. RatearValor shares a value over the
    // items, and the sum of the shares is what is compared with the typed amount.
    frete = seguro = Currency();
    for (Currency c : TMontadorNFeVenda::RatearValor(v.frete, v.itens)) frete += c;
    for (Currency c : TMontadorNFeVenda::RatearValor(v.seguro, v.itens)) seguro += c;
    // An empty weight or count reads as zero. Otherwise it is read with the screen's own readers,
    // the volumes as a whole number.
    pesoL = v.pesoLiquido.isEmpty() ? Currency() : DeReal(LerValorTela(v.pesoLiquido));
    pesoB = v.pesoBruto.isEmpty() ? Currency() : DeReal(LerValorTela(v.pesoBruto));
    volumes = v.volumes.isEmpty() ? Currency() : Currency(LerQuantidadeInteiraTela(v.volumes));
  };
  // Fills the item fields without running their exit handlers, so the value under test is read
  // only on focus-out or on use.
  auto item = [this](const QString& qtde, const QString& preco, const QString& desconto) {
    t().PageControl2->setCurrentWidget(t().TabSheet2);
    t().edDescricao->setText("CAMISETA");
    t().BitBtn7Click();
    t().Edit12->setText(qtde);
    t().Edit13->setText(preco);
    t().Edit71->setText(desconto);
  };
  // Takes a pointer to a member of the last item; the value is zero while there is no item.
  auto ultimo = [this](Currency TItemVendaTela::*membro) {
    return t().Itens.empty() ? Currency() : t().Itens.back().*membro;
  };
  // Prepares an "A Prazo" bank-slip installment with invoice and number set, so only the value
  // field is under test. The list is emptied first.
  auto cobranca = [this] {
    t().cdsDuplicata.clear();
    t().cbIndPag->setCurrentText("A Prazo");
    t().cbPag->setCurrentText("15-Boleto Bancário");
    t().Edit33->setText("1");
    t().PageControl2->setCurrentWidget(t().TabSheet6);
    t().edFatura->setText("9");
    t().edDupl->setText("1");
  };
  // Prepares the transport page with a cash "A vista" note, zero freight and insurance and empty
  // weights, so only the field under test can stop "Emitir".
  auto nota = [this] {
    t().cbIndPag->setCurrentText("A vista");
    t().cbPag->setCurrentText("01-Dinheiro");
    for (QLineEdit* e : {t().edFrete, t().edSeguro}) e->setText("0");
    for (QLineEdit* e : {t().Edit37, t().Edit38}) e->clear();
    t().PageControl2->setCurrentWidget(t().TabSheet3);
  };
  const struct Campo {
    QLineEdit* campo;
    const char* nome;  // as the refusal names it
    std::function<void()> preparar;
    QWidget* sair;         // where the person goes from the field
    QPushButton* usar;     // what reads the field again
    bool confirma;         // "usar" asks for a confirmation first
    std::function<int()> usados;
    std::function<Currency()> lido;
    bool inteiro = false;  // a count: only the whole amounts are read
  } campos[] = {
      {t().Edit12, "QUANTIDADE", [&] { item("1", "10,00", "0,00"); }, t().edPedCompra, t().BitBtn8, true,
       [this] { return static_cast<int>(t().Itens.size()); }, [&] { return ultimo(&TItemVendaTela::Qtde); }},
      {t().Edit13, "VALOR", [&] { item("1", "10,00", "0,00"); }, t().edPedCompra, t().BitBtn8, true,
       [this] { return static_cast<int>(t().Itens.size()); }, [&] { return ultimo(&TItemVendaTela::Preco); }},
      {t().Edit71, "R$ Desconto S/Preço unitário", [&] { item("1", "2.000,00", "0,00"); }, t().edPedCompra,
       t().BitBtn8, true, [this] { return static_cast<int>(t().Itens.size()); },
       [&] { return ultimo(&TItemVendaTela::Desconto); }},
      {t().edvalor, "R$ Valor", cobranca, t().edDupl, t().SpeedButton11, true,
       [this] { return static_cast<int>(t().cdsDuplicata.size()); },
       [this] { return t().cdsDuplicata.empty() ? Currency() : t().cdsDuplicata.back().dVDUP; }},
      {t().edFrete, "(R$) Frete", nota, t().Edit22, t().BitBtn2, false, [&] { return enviados; }, [&] { return frete; }},
      {t().edSeguro, "(R$) Seguro", nota, t().Edit22, t().BitBtn2, false, [&] { return enviados; },
       [&] { return seguro; }},
      {t().Edit37, "PESO LÍQUIDO", nota, t().Edit34, t().BitBtn2, false, [&] { return enviados; },
       [&] { return pesoL; }},
      {t().Edit38, "PESO BRUTO", nota, t().Edit34, t().BitBtn2, false, [&] { return enviados; },
       [&] { return pesoB; }},
      {t().Edit33, "QUANTIDADE", nota, t().Edit34, t().BitBtn2, false, [&] { return enviados; },
       [&] { return volumes; }, true},
  };
  // Runs every field against every typed text in ValoresDigitados. LidoComo gives the amount the
  // text must read as, or none when it must be refused; inteiro picks the whole-number reading for
  // the volumes.
  for (const Campo& c : campos) {
    for (const teste::TValorDigitado& x : teste::ValoresDigitados()) {
      SCOPED_TRACE(std::string(c.nome) + " <- " + x.digitado);
      const std::optional<Currency> valor = x.LidoComo(c.inteiro);
      // (a text refused before leaves no message behind when the focus moves)
      c.campo->clear();
      c.preparar();
      // Focus and select-all, so the keys replace what the field showed.
      c.campo->setFocus();
      c.campo->selectAll();
      QTest::keyClicks(c.campo, x.digitado);
      // Typing key by key keeps the whole text, whether it will be refused or not.
      EXPECT_EQ(c.campo->text(), x.digitado);
      // The start every refusal shares: Campo "<field>": '<text>'.
      const QString recusa = "Campo \"" + QString::fromUtf8(c.nome) + "\": '" + x.digitado + "'";
      // Left for another field.
      if (!valor) roteiro_->respostas = {kOk};
      // Leaving the field runs its exit check once the events are delivered. A refused text takes
      // the one kOk queued; an accepted one asks nothing.
      c.sair->setFocus();
      QCoreApplication::processEvents();
      const QStringList saida = Mensagens();
      if (valor) {
        EXPECT_TRUE(saida.isEmpty()) << saida.join('|').toStdString();
      } else {
        ASSERT_EQ(saida.size(), 1) << saida.join("|").toStdString();
        EXPECT_TRUE(saida[0].startsWith(recusa)) << saida[0].toStdString();
        EXPECT_EQ(c.campo->text(), x.digitado);
        // The refusal gives the focus back to the field.
        EXPECT_EQ(QApplication::focusWidget(), c.campo);
      }
      // Used.
      const int antes = c.usados();
      if (!valor) roteiro_->respostas = {kOk};
      else if (c.confirma) roteiro_->respostas = {kSim};  // "CONFIRMA PRODUTO", "Confirma fatura? "
      // A real click. Against the count taken before, an accepted text must add exactly one item,
      // installment or send, and a refused one none.
      QTest::mouseClick(c.usar, Qt::LeftButton);
      QCoreApplication::processEvents();
      const QStringList uso = Mensagens();
      // Answers not taken are dropped; otherwise TearDown flags them, or later dialogs take them.
      roteiro_->respostas.clear();
      if (valor) {
        EXPECT_EQ(c.usados(), antes + 1);
        EXPECT_EQ(c.lido(), *valor);
        // Only the confirmation is asked, where "usar" has one.
        EXPECT_EQ(uso.size(), c.confirma ? 1 : 0) << uso.join('|').toStdString();
      } else {
        EXPECT_EQ(c.usados(), antes);
        ASSERT_EQ(uso.size(), 1) << uso.join('|').toStdString();
        EXPECT_TRUE(uso[0].startsWith(recusa)) << uso[0].toStdString();
        EXPECT_EQ(c.campo->text(), x.digitado);
      }
      c.campo->clear();
    }
  }
  // A count refused in the volumes is no obstacle to "...", which writes
  // the items' whole quantity there; "Emitir" sends that.
  t().PageControl2->setCurrentWidget(t().TabSheet3);
  // Typed but never left, so no refusal comes before the button.
  t().Edit33->setFocus();
  QTest::keyClicks(t().Edit33, "2,5");
  Currency quantidade;
  for (const TItemVendaTela& i : t().Itens) quantidade += i.Qtde;
  // The whole units of the items' total quantity. Bruto is the raw Currency value and kEscala its
  // scale, so the division truncates: 3,5 would give 3.
  const std::int64_t inteiros = quantidade.Bruto() / Currency::kEscala;
  QTest::mouseClick(t().SpeedButton1, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(Mensagens(), QStringList{});
  // SpeedButton1 replaced the unread "2,5" with the whole quantity and asked nothing.
  EXPECT_EQ(t().Edit33->text(), QString::number(inteiros));
  const int antes = enviados;
  QTest::mouseClick(t().BitBtn2, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(Mensagens(), QStringList{});
  EXPECT_EQ(enviados, antes + 1);
  EXPECT_EQ(volumes, Currency(inteiros));
}

// With the exit time no longer tied to the emission, each malformed time is refused with one
// message and the exit returns false. A good time joins the exit date in Edit74, with seconds
// ":00".
TEST_F(VendaProdutoTela, HoraDeSaidaConferidaPorInteiro) {
  t().CheckBox1->setChecked(false);
  for (const char* ruim : {"123", "12345", "25:00", "12:60", "12:30:00"}) {
    t().Edit73->setText(ruim);
    roteiro_->respostas.push_back(kOk);
    EXPECT_FALSE(t().Edit73Exit()) << ruim;
    EXPECT_EQ(Mensagens(), QStringList{"Formato de hora inválido\rCorreto: \"hh:mm\""});
  }
  t().DTDataSaida->setDate(QDate(2026, 3, 4));
  t().Edit73->setText("08:15");
  EXPECT_TRUE(t().Edit73Exit());
  EXPECT_EQ(t().Edit74->text(), "04/03/2026 08:15:00");
  // Another date picked: the time the screen writes is one its check takes.
  t().DTDataSaida->setDate(QDate(2026, 3, 5));
  EXPECT_TRUE(t().Edit73Exit()) << t().Edit73->text().toStdString();
  // The combined text uses whatever time Edit73 then holds.
  EXPECT_EQ(t().Edit74->text(), "05/03/2026 " + t().Edit73->text() + ":00");
}

// Installment refusals: without items the page warns and its button stays disabled. An empty value
// and an "A vista" note are each refused, and no installment is stored.
TEST_F(VendaProdutoTela, CobrancaRecusas) {
  // Without items the page is not usable.
  t().cbIndPag->setCurrentText("A Prazo");
  t().cbPag->setCurrentText("16-Depósito Bancário");
  roteiro_->respostas.push_back(kOk);
  t().TabSheet6Show();
  EXPECT_TRUE(Mensagens().first().startsWith("Necessário preencher :"));
  EXPECT_FALSE(t().SpeedButton11->isEnabled());
  // An empty value becomes "0,00" and is refused.
  t().edFatura->setText("9");
  t().edDupl->setText("1");
  t().edvalor->clear();
  roteiro_->respostas.push_back(kOk);
  t().SpeedButton11Click();
  EXPECT_EQ(Mensagens(), QStringList{"Valor Inválido"});
  // "A vista" has its own refusal.
  t().cbIndPag->setCurrentText("A vista");
  roteiro_->respostas.push_back(kOk);
  t().SpeedButton11Click();
  EXPECT_EQ(Mensagens(), QStringList{"Informações de cobrança desnecessária. Foi marcado A vista"});
  EXPECT_TRUE(t().cdsDuplicata.empty());
}

// Edit81 takes four digits, and "00" or "13" in the last two is refused as a month. "2312" passes,
// and the reference is written to the remarks.
TEST_F(VendaProdutoTela, ReferenciaNota1AConfereMes) {
  t().cbRefNota1A->setChecked(true);
  for (QLineEdit* e : {t().Edit82, t().Edit80, t().Edit83, t().Edit84, t().edNumeroNota1a}) e->setText("1");
  for (const char* aamm : {"2300", "2313"}) {
    t().Edit81->setText(aamm);
    roteiro_->respostas.push_back(kOk);
    t().SpeedButton7Click();
    EXPECT_EQ(Mensagens(), QStringList{"Mês inválido"}) << aamm;
  }
  t().Edit81->setText("2312");
  roteiro_->respostas.push_back(kOk);
  t().SpeedButton7Click();
  EXPECT_EQ(t().Memo3->toPlainText(), "  NF REFERENCIADA :1 Emitente:1. ");
}

// Esc asks before closing. Não keeps the screen and the global FVendaProduto pointing at it. Sim
// closes the screen with a deferred delete, sets the global to null and shows the control screen
// once.
TEST_F(VendaProdutoTela, EscPerguntaAntesDeFechar) {
  roteiro_->respostas.push_back(kNao);
  QTest::keyClick(t().Edit14, Qt::Key_Escape);
  EXPECT_EQ(Mensagens(), QStringList{"Fecha esta página"});
  ASSERT_FALSE(tela_.isNull());
  EXPECT_EQ(FVendaProduto, tela_.data());
  roteiro_->respostas.push_back(kSim);
  QTest::keyClick(t().Edit14, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(tela_.isNull());
  EXPECT_EQ(FVendaProduto, nullptr);
  EXPECT_EQ(controleMostrado_, 1);
}

// Two products share "OLEO", so the search opens the product list with both. Closing the list with
// reject leaves no product chosen: the add stays disabled and no price is filled.
TEST_F(VendaProdutoTela, PesquisaComDescricaoRepetidaAbreALista) {
  int aberturas = 0;
  modal_ = [&](QDialog& dlg) {
    auto& p = dynamic_cast<TFPesquisaProduto&>(dlg);
    ++aberturas;
    // One row for each "OLEO" product.
    ASSERT_EQ(p.DBGrid1->rowCount(), 1 + 1);  // "OLEO" twice
    if (aberturas == 1) {
      p.reject();  // closing the list changes nothing
      return;
    }
    p.DBGrid1->setCurrentCell(0, 0);
    p.Button1Click();
  };
  t().edDescricao->setText("OLEO");
  t().BitBtn7Click();
  EXPECT_EQ(aberturas, 1);
  EXPECT_FALSE(t().BitBtn8->isEnabled());
  EXPECT_TRUE(t().Edit13->text().isEmpty());
}

// The quick registration looks the CNPJ up through consulta_. A 13-digit text, a failed lookup and
// an error answer each give one message, and saving before a good lookup is refused. A good lookup
// fills the form, and the saved row keeps the CNPJ and the phone without punctuation.
TEST_F(VendaProdutoTela, CadastroRapidoGuardaOCnpjConsultado) {
  consulta_ = [](const QString& cnpj) -> std::string {
    // A thrown error makes the lookup fail; the screen shows the exception's text.
    if (cnpj == "00000000000000") throw std::runtime_error("Falha na consulta do CNPJ: Timeout was reached");
    // Every other CNPJ gets an error answer, which the 14-digit 11444777000161 receives below.
    if (cnpj != "11444777000242") return R"({"status":"ERROR","message":"CNPJ inválido"})";
    return R"({"cnpj":"11.444.777/0002-42","nome":"LOJA NOVA LTDA","logradouro":"RUA C","numero":"5",
      "complemento":"","bairro":"CENTRO","municipio":"FORTALEZA","cep":"60.000-100","uf":"CE",
      "fantasia":"LOJA","telefone":"(85) 3333-4444","email":"a@b.c","situacao":"ATIVA",
      "abertura":"01/01/2000","tipo":"MATRIZ"})";
  };
  TDados& d = banco_.dados();
  modal_ = [&](QDialog& dlg) {
    auto& c = dynamic_cast<TfrmCadClientes&>(dlg);
    c.EditCnpj->setText("1144477700024");
    roteiro_->respostas.push_back(kOk);
    c.SpeedButton1Click();
    c.EditCnpj->setText("00000000000000");
    roteiro_->respostas.push_back(kOk);
    c.SpeedButton1Click();
    c.EditCnpj->setText("11444777000161");
    roteiro_->respostas.push_back(kOk);
    c.SpeedButton1Click();
    EXPECT_EQ(Mensagens(), (QStringList{"CNPJ Inválido", "Falha na consulta do CNPJ: Timeout was reached",
                                        "Verifique se situação cadastral do cliente está ativa junto à Receita Federal"}));
    // Saving without a lookup of this CNPJ is refused.
    roteiro_->respostas.push_back(kOk);
    c.SpeedButton2Click();
    EXPECT_EQ(Mensagens(), QStringList{"Os campos são de preenchimento obrigatório"});
    c.EditCnpj->setText("11444777000242");
    c.SpeedButton1Click();
    // The postcode is kept without its point and dash.
    EXPECT_EQ(c.EditCEP->text(), "60000100");
    c.EditIE->setText("ISENTO");
    roteiro_->respostas.push_back(kSim);
    c.SpeedButton2Click();
  };
  // Enabled by hand, since no failed search came before.
  t().sbAdicionaCliente->setEnabled(true);
  t().sbAdicionaClienteClick();
  EXPECT_EQ(Contar(d, "select count(*) as n from Clientes where cnpj=:P0 and Nome='LOJA NOVA LTDA' and "
                      "Fone='8533334444' and IE='ISENTO'",
                   {"11444777000242"}),
            1);
  // Found by CNPJ it is a FORTALEZA customer, with its municipality code.
  t().Edit14->clear();
  t().Edit15->setText("11444777000242");
  t().BitBtn1Click();
  // The IE "ISENTO" typed in the dialog gives indicator "2", as for the seeded exempt customer.
  EXPECT_EQ(t().Edit36->text(), "2304400");
  EXPECT_EQ(t().Edit52->text(), "2");
}

// The quick registration stores the municipality code the registry
// answers, else that of the registry's city and state in the municipality
// table (case and accents aside), else none; the new customer is then on the
// note as a search by its CNPJ puts it.
TEST_F(VendaProdutoTela, CadastroRapidoGuardaOCodigoDoMunicipio) {
  const struct {
    const char* cnpj;
    const char* codigoDoCadastro;  // member codigo_municipio_ibge; "" absent
    const char* municipio;
    const char* uf;
    int codigo;  // 0: none stored
  } casos[] = {
      {"11444777000323", "3509502", "CAMPINAS", "SP", 3509502},
      {"11444777000404", "", "São Paulo", "SP", 3550308},
      {"11444777000595", "", "CIDADE QUE NAO EXISTE", "SP", 0},
  };
  TDados& d = banco_.dados();
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.cnpj);
    // Builds the answer for each case. The codigo_municipio_ibge member is added only when the
    // case has one, and the CNPJ echoes the one asked.
    consulta_ = [&caso](const QString& cnpj) -> std::string {
      // An empty C string, tested by its first character.
      const std::string codigo = *caso.codigoDoCadastro == 0
                                     ? std::string()
                                     : std::string(R"(,"codigo_municipio_ibge":")") + caso.codigoDoCadastro + "\"";
      return R"({"cnpj":")" + cnpj.toStdString() + R"(","nome":"LOJA )" + caso.cnpj +
             R"(","logradouro":"RUA C","numero":"5","complemento":"","bairro":"CENTRO","municipio":")" +
             caso.municipio + R"(","cep":"13.000-100","uf":")" + caso.uf +
             R"(","fantasia":"LOJA","telefone":"","email":"","situacao":"ATIVA","abertura":"01/01/2000",)"
             R"("tipo":"MATRIZ")" + codigo + "}";
    };
    modal_ = [&](QDialog& dlg) {
      auto& c = dynamic_cast<TfrmCadClientes&>(dlg);
      c.EditCnpj->setText(caso.cnpj);
      c.SpeedButton1Click();
      roteiro_->respostas.push_back(kSim);
      c.SpeedButton2Click();
    };
    // A code no case gives, so each check proves the field was overwritten.
    t().Edit36->setText("9999999");
    t().sbAdicionaCliente->setEnabled(true);
    t().sbAdicionaClienteClick();
    TConsulta q(d, "select CodigoMun from Clientes where cnpj=:P0");
    q.SetParametro(0, QString::fromLatin1(caso.cnpj));
    q.Abrir();
    ASSERT_EQ(q.Quantidade(), 1);
    if (caso.codigo == 0) {
      // With no code found, the column is stored as NULL, not as zero.
      EXPECT_TRUE(q.Campo("CodigoMun").isNull());
    } else {
      EXPECT_EQ(q.Inteiro("CodigoMun"), caso.codigo);
    }
    EXPECT_EQ(t().Edit15->text(), caso.cnpj);
    EXPECT_EQ(t().Edit14->text(), QString("LOJA ") + caso.cnpj);
    // The field is checked only where a code was stored.
    if (caso.codigo != 0) {
      EXPECT_EQ(t().Edit36->text(), QString::number(caso.codigo));
    }
  }
}

// Where a customer's document is stored from the sale screen (the quick
// registration and the change of the customer shown), wrong check digits
// are refused and the typed document stays.
TEST_F(VendaProdutoTela, DocumentoDoClienteComDigitosErradosNaoEGravado) {
  consulta_ = [](const QString& cnpj) -> std::string {
    return R"({"cnpj":")" + cnpj.toStdString() + R"(","nome":"LOJA NOVA LTDA","logradouro":"RUA C","numero":"5",
      "complemento":"","bairro":"CENTRO","municipio":"FORTALEZA","cep":"60.000-100","uf":"CE",
      "fantasia":"LOJA","telefone":"(85) 3333-4444","email":"a@b.c","situacao":"ATIVA",
      "abertura":"01/01/2000","tipo":"MATRIZ"})";
  };
  TDados& d = banco_.dados();
  const auto clientes = [&](const QString& cnpj) {
    return Contar(d, "select count(*) as n from Clientes where cnpj=:P0", {cnpj});
  };
  // The first save, with wrong check digits, is refused inside the dialog and the typed CNPJ
  // stays. The second, after a lookup of the right CNPJ, is confirmed.
  modal_ = [&](QDialog& dlg) {
    auto& c = dynamic_cast<TfrmCadClientes&>(dlg);
    c.EditCnpj->setText("11444777000243");
    c.SpeedButton1Click();
    roteiro_->respostas.push_back(kOk);
    c.SpeedButton2Click();
    EXPECT_EQ(Mensagens(), QStringList{"CNPJ inválido: dígitos verificadores não conferem."});
    EXPECT_EQ(c.EditCnpj->text(), "11444777000243");
    c.EditCnpj->setText("11444777000242");
    c.SpeedButton1Click();
    roteiro_->respostas.push_back(kSim);
    c.SpeedButton2Click();
  };
  t().sbAdicionaCliente->setEnabled(true);
  t().sbAdicionaClienteClick();
  // Only the inclusion's confirmation is left, since the refusal was read inside the dialog.
  EXPECT_EQ(Mensagens(), QStringList{"Confirma Inclusão na base de dados? "});
  EXPECT_EQ(clientes("11444777000243"), 0);
  EXPECT_EQ(clientes("11444777000242"), 1);

  // Changing the shown customer: a CNPJ and a CPF that each differ in the last digit from a
  // document accepted elsewhere, and a twelve-digit document. Each is refused with its own
  // message.
  const struct {
    const char* documento;
    const char* mensagem;
  } casos[] = {
      {"11444777000162", "CNPJ inválido: dígitos verificadores não conferem."},
      {"12345678908", "CPF inválido: dígitos verificadores não conferem."},
      {"114447770001", "CNPJ / CPF inválido: use 14 números (CNPJ) ou 11 (CPF)."},
  };
  t().Edit15->setText("11444777000161");
  t().BitBtn1Click();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.documento);
    t().BtAlteraClick();
    t().Edit15->setText(c.documento);
    roteiro_->respostas.push_back(kOk);
    t().BtGravaClick();
    EXPECT_EQ(Mensagens(), QStringList{QString::fromUtf8(c.mensagem)});
    EXPECT_EQ(clientes(c.documento), 0);
    EXPECT_EQ(t().Edit15->text(), c.documento);
    EXPECT_TRUE(t().BtGrava->isEnabled()) << "the change stays open";
  }
  // The customer's own CNPJ and a municipality code are put back, and the change is then confirmed
  // and stored.
  t().Edit15->setText("11444777000161");
  t().Edit36->setText("2304400");
  roteiro_->respostas = {kSim, kOk};
  t().BtGravaClick();
  EXPECT_EQ(Mensagens(), (QStringList{"CONFIRMA ALTERAÇÃO", "REGISTRO GRAVADO COM SUCESSO"}));
}

// The quick registration stores the customer as the look-up showed it: the
// longest texts the note takes (60) whole where the customer's columns hold
// them, else the first that does not fit is refused naming its field, the
// window stays open and nothing is stored.
TEST_F(VendaProdutoTela, CadastroRapidoGuardaTextosLongosInteirosOuRecusa) {
  const struct {
    const char* cnpj;
    const char* nome;
    const char* logradouro;
    const char* complemento;
    const char* bairro;
    const char* municipio;
  } casos[] = {
      {"11444777000242", "DISTRIBUIDORA DE PRODUTOS ALIMENTICIOS SERTAO CENTRAL LTDA",
       "AVENIDA ENGENHEIRO LUIZ CARLOS BERRINI NORTE", "BLOCO B SALA 1204 TORRE NORTE",
       "PARQUE RESIDENCIAL JARDIM DAS ACACIAS II", "SAO JOSE DOS CAMPOS"},
      {"11444777000323", "COMERCIO E INDUSTRIA DE CONFECCOES DO NORDESTE BRASILEIRO S.A.", "RUA C", "", "CENTRO",
       "FORTALEZA"},  // 62: never fits
  };
  TDados& d = banco_.dados();
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.cnpj);
    consulta_ = [&caso](const QString& cnpj) -> std::string {
      return R"({"cnpj":")" + cnpj.toStdString() + R"(","nome":")" + caso.nome + R"(","logradouro":")" +
             caso.logradouro + R"(","numero":"5","complemento":")" + caso.complemento + R"(","bairro":")" +
             caso.bairro + R"(","municipio":")" + caso.municipio +
             R"(","cep":"12.227-000","uf":"SP","fantasia":"LOJA","telefone":"(12) 3333-4444","email":"a@b.c",)"
             R"("situacao":"ATIVA","abertura":"01/01/2000","tipo":"MATRIZ"})";
    };
    // Builds the expected refusal with the same MensagemTextoLongo and LarguraDaColuna the screen
    // uses. Fields are checked in the order below and the first non-empty message is kept; an
    // empty recusa means every text fits.
    QString recusa;
    for (const auto& [rotulo, coluna, texto] :
         {std::tuple{"Razão Social", u"Nome", caso.nome}, std::tuple{"Endereço:", u"Endereco", caso.logradouro},
          std::tuple{"Bairro", u"Bairro", caso.bairro}, std::tuple{"Cidade", u"Cidade", caso.municipio},
          std::tuple{"Complemento", u"Complemento", caso.complemento}}) {
      const QString m = MensagemTextoLongo(QString::fromUtf8(rotulo), QString::fromUtf8(texto),
                                           LarguraDaColuna(u"Clientes", QStringView(coluna)));
      if (!m.isEmpty() && recusa.isEmpty()) recusa = m;
    }
    modal_ = [&](QDialog& dlg) {
      auto& c = dynamic_cast<TfrmCadClientes&>(dlg);
      c.EditCnpj->setText(caso.cnpj);
      c.SpeedButton1Click();
      EXPECT_EQ(c.EditRazaoSocial->text(), QString::fromUtf8(caso.nome));
      EXPECT_EQ(c.EditCidade->text(), QString::fromUtf8(caso.municipio));
      // Sim confirms an inclusion; Ok acknowledges a refusal.
      roteiro_->respostas.push_back(recusa.isEmpty() ? kSim : kOk);
      c.SpeedButton2Click();
      if (!recusa.isEmpty()) {
        EXPECT_EQ(Mensagens(), QStringList{recusa});
        EXPECT_NE(c.result(), QDialog::Accepted) << "the window stays open";
        EXPECT_TRUE(c.CnpjIncluido.isEmpty());
        // Closes the window the refusal left open.
        c.reject();
      }
    };
    t().Edit14->clear();
    t().sbAdicionaCliente->setEnabled(true);
    t().sbAdicionaClienteClick();
    TConsulta q(d, "select * from Clientes where cnpj=:P0");
    q.SetParametro(0, QString::fromLatin1(caso.cnpj));
    q.Abrir();
    if (!recusa.isEmpty()) {
      EXPECT_EQ(q.Quantidade(), 0);
      // After a refusal nothing of the customer is stored, and the case ends here.
      continue;
    }
    EXPECT_EQ(Mensagens(), QStringList{"Confirma Inclusão na base de dados? "});
    ASSERT_EQ(q.Quantidade(), 1);
    EXPECT_EQ(q.Texto("Nome"), QString::fromUtf8(caso.nome));
    EXPECT_EQ(q.Texto("Endereco"), QString::fromUtf8(caso.logradouro));
    EXPECT_EQ(q.Texto("Complemento"), QString::fromUtf8(caso.complemento));
    EXPECT_EQ(q.Texto("Bairro"), QString::fromUtf8(caso.bairro));
    EXPECT_EQ(q.Texto("Cidade"), QString::fromUtf8(caso.municipio));
    // On the note as stored.
    EXPECT_EQ(t().Edit14->text(), QString::fromUtf8(caso.nome));
    EXPECT_EQ(t().Edit17->text(), QString::fromUtf8(caso.logradouro));
    EXPECT_EQ(t().Edit24->text(), QString::fromUtf8(caso.municipio));
  }
}

// The item's description typed key by key stops at the product's column
// (the note's 120 characters); the product of that whole description is
// found and its item keeps it whole, as the note and its rows will.
TEST_F(VendaProdutoTela, DescricaoDoItemDigitadaAteAColunaFicaInteira) {
  TDados& d = banco_.dados();
  const int largura = LarguraDaColuna(u"produtos", u"Descricao");
  // Padded with 'M' to exactly the column's width, so typing more must stop at it.
  const QString descricao = QString("CAMISETA DE ALGODAO PENTEADO GOLA CARECA MANGA CURTA ").leftJustified(largura, 'M');
  Sql(d, "Insert into produtos (Descricao, Preco, Unidade) values (:P0, 10, 'UN')", {descricao});
  // Reads the new product's code through the shared query, for its tax row.
  d.QProcessa.SetSQL("select Codigo from produtos where Descricao=:P0");
  d.QProcessa.SetParametro(0, descricao);
  d.QProcessa.Abrir();
  const int codigo = d.QProcessa.Inteiro("Codigo");
  Sql(d, "Insert into Tb_TribProduto (Id_produto, Cfop, Cst_Icms) values (:P0, '5.102', 'CST00')", {codigo});
  EscolherCfop("5.102");
  QApplication::setActiveWindow(tela_);
  t().PageControl2->setCurrentWidget(t().TabSheet2);
  t().edDescricao->setFocus();
  // Typed in lower case with " EXTRA" after it. The field shows capitals and stops at the width.
  QTest::keyClicks(t().edDescricao, descricao.toLower() + " EXTRA");
  EXPECT_EQ(t().edDescricao->text(), descricao);
  t().BitBtn7Click();
  t().Edit12->setText("1");
  t().Edit12Exit();
  t().Edit13->setText("10,00");
  ASSERT_TRUE(t().Edit13Exit());
  t().Edit71->setText("0,00");
  ASSERT_TRUE(t().Edit71Exit());
  roteiro_->respostas.push_back(kSim);  // "CONFIRMA PRODUTO"
  t().BitBtn8Click();
  ASSERT_EQ(t().Itens.size(), 1U);
  EXPECT_EQ(t().Itens[0].Descricao, descricao);
  // The data handed to the builder carry the same whole description.
  EXPECT_EQ(DadosDaTela(t()).itens.at(0).Descricao, descricao);
}

// "Altera | Dados": a name typed key by key stops at the customer's column
// and is stored as shown, "REGISTRO GRAVADO COM SUCESSO" and the note's
// recipient alike; a name placed over the column is refused naming the
// field, the change stays open and the row keeps what it had.
TEST_F(VendaProdutoTela, AlteraDadosGravaONomeComoMostradoOuRecusa) {
  QApplication::setActiveWindow(tela_);
  t().Edit15->setText("11444777000161");
  t().BitBtn1Click();
  ASSERT_EQ(t().Edit14->text(), "MERCADO CENTRAL LTDA");
  const int largura = LarguraDaColuna(u"Clientes", u"Nome");
  const QString nome = "DISTRIBUIDORA DE PRODUTOS ALIMENTICIOS SERTAO CENTRAL LTDA";
  t().BtAlteraClick();
  // Types over the name key by key, so the field stops at the column's width.
  teste::DigitarSobre(t().Edit14, nome);
  const QString mostrado = t().Edit14->text();
  EXPECT_EQ(mostrado, nome.left(largura));
  roteiro_->respostas = {kSim, kOk};
  t().BtGravaClick();
  EXPECT_EQ(Mensagens(), (QStringList{"CONFIRMA ALTERAÇÃO", "REGISTRO GRAVADO COM SUCESSO"}));
  const auto gravado = [&] {
    TConsulta q(banco_.dados(), "select Nome from Clientes where cnpj='11444777000161'");
    q.Abrir();
    return q.Texto("Nome");
  };
  EXPECT_EQ(gravado(), mostrado);
  EXPECT_EQ(t().Edit14->text(), mostrado);
  EXPECT_EQ(DadosDaTela(t()).destNome, mostrado);

  t().BtAlteraClick();
  // One character over the width, placed with setText instead of typed. The field keeps all of it,
  // as checked below.
  const QString longo = QString(largura + 1, QChar(u'Z'));
  t().Edit14->setText(longo);
  roteiro_->respostas = {kOk};
  t().BtGravaClick();
  EXPECT_EQ(Mensagens(), QStringList{MensagemTextoLongo("NOME / RAZÃO SOCIAL", longo, largura)});
  EXPECT_EQ(gravado(), mostrado);
  EXPECT_EQ(t().Edit14->text(), longo);
  EXPECT_TRUE(t().BtGrava->isEnabled()) << "the change stays open";
  // Ends the change still open.
  t().BtCancelaClick();
}

// The payment picked with the keys, its real dialog answered through its
// own fields and buttons (also under Xvfb): the card dialog opens on its
// first field, its refusals keep it open and its close image leaves no
// card; the description dialog refuses an empty text, keeps the one typed
// (in capitals), and its "Cancela" leaves none.
TEST_F(VendaProdutoTela, CartaoFechadoSemConfirmarEPagamento99) {
  // Runs each dialog for real. RespostaAJanela answers the window of the given type once it is
  // shown.
  modal_ = [](QDialog& dlg) { dlg.exec(); };
  QApplication::setActiveWindow(tela_);
  t().PageControl1->setCurrentWidget(t().TabSheet8);
  auto digitar = [](QLineEdit* campo, const QString& texto) {
    campo->setFocus();
    campo->selectAll();
    QTest::keyClicks(campo, texto);
  };
  {
    teste::RespostaAJanela resposta(teste::RespostaAJanela::De<TfrmDadosCartao>([&](TfrmDadosCartao& c) {
      // It opens on its first field, not on its close button.
      EXPECT_EQ(QApplication::focusWidget(), c.cbIntegracaoCartao);
      // A punctuated CNPJ is refused for its non-digits, then an authorisation code of "1" is
      // refused. A search for "NADA" then finds no acquirer and empties the field. Each leaves the
      // window open, and the close image ends it.
      digitar(c.edtCnpjInstituicao, "11.444.777/0001-61");
      roteiro_->respostas.push_back(kOk);
      QTest::mouseClick(c.SpeedButton1, Qt::LeftButton);
      digitar(c.edtCnpjInstituicao, "11444777000161");
      digitar(c.edtCodAutorizacao, "1");
      roteiro_->respostas.push_back(kOk);
      QTest::mouseClick(c.SpeedButton1, Qt::LeftButton);
      digitar(c.edtCnpjInstituicao, "NADA");
      roteiro_->respostas.push_back(kOk);
      c.edtCnpjInstituicaoInvokeSearch();
      EXPECT_TRUE(c.edtCnpjInstituicao->text().isEmpty());
      EXPECT_TRUE(c.isVisible());
      QTest::mouseClick(c.Image1, Qt::LeftButton);
    }));
    // The payment is chosen with the keys, which opens the card dialog exactly once.
    teste::EscolherPeloTeclado(*t().cbPag, QString::fromUtf8("04-Cartão de Débito"));
    EXPECT_EQ(resposta.respondidas, 1);
  }
  EXPECT_EQ(Mensagens(), (QStringList{"CNPJ Deve conter apenas número", "Código Autorização inválido",
                                      "Operadora não localizada"}));
  // Closing without confirming leaves no card data.
  EXPECT_EQ(t().vtpIntegra, 0);
  EXPECT_TRUE(t().vtBand.isEmpty());
  EXPECT_TRUE(t().vcAut.isEmpty());

  {
    // An empty description is refused and the window stays. The text typed in lower case is kept
    // in capitals.
    teste::RespostaAJanela resposta(teste::RespostaAJanela::De<TfrmDescFormaPagto_99>([&](TfrmDescFormaPagto_99& p) {
      roteiro_->respostas.push_back(kOk);
      QTest::mouseClick(p.SpeedButton1, Qt::LeftButton);
      EXPECT_TRUE(p.isVisible());
      digitar(p.edtDescricao, "troca de mercadoria");
      QTest::mouseClick(p.SpeedButton1, Qt::LeftButton);
    }));
    teste::EscolherPeloTeclado(*t().cbPag, "99-Outros");
    EXPECT_EQ(resposta.respondidas, 1);
  }
  EXPECT_EQ(Mensagens(), QStringList{"Necessário Informar a Descrição"});
  EXPECT_EQ(DescricaoPagamento99, "TROCA DE MERCADORIA");
  {
    teste::RespostaAJanela resposta(teste::RespostaAJanela::De<TfrmDescFormaPagto_99>(
        [](TfrmDescFormaPagto_99& p) { QTest::mouseClick(p.SpeedButton2, Qt::LeftButton); }));
    // Moves away from "99" first, so choosing it again is a change that opens the dialog. Its
    // Cancela then leaves no description.
    teste::EscolherPeloTeclado(*t().cbPag, "01-Dinheiro");
    teste::EscolherPeloTeclado(*t().cbPag, "99-Outros");
    EXPECT_EQ(resposta.respondidas, 1);
  }
  EXPECT_TRUE(DescricaoPagamento99.isEmpty());
}

// ---- The screen joined to the builder and the road ------------------------------------------

class VendaProdutoEstrada : public VendaProdutoTela {
 protected:
  // Set in the constructor, which runs before SetUp calls Abrir.
  VendaProdutoEstrada() { ligar_ = true; }
};

// With the builder wired, an item whose product has no tax row for the CFOP is refused and not
// added. A stored row lets the same item in, and DadosDaTela then shows what the builder receives.
TEST_F(VendaProdutoEstrada, ItemSemParametroFiscalRecusadoEEntradasEntregues) {
  EscolherCfop("5.102");
  Adicionar("CAMISETA", "2", "10,00", "0,00");  // no tax row: no "CONFIRMA PRODUTO"
  EXPECT_EQ(Mensagens().first(),
            "Operação não permitida\rMotivo : O ítem selecionado, não tem CFOP Associado ou\r"
            "não fora informado a natureza da operação");
  EXPECT_TRUE(t().Itens.empty());
  // Drops the kSim Adicionar queued, which the refusal did not use.
  roteiro_->respostas.clear();
  // Id_produto 1 must be CAMISETA, the first product SetUp inserts, for the item below to pass.
  Sql(banco_.dados(), "Insert into Tb_TribProduto (Id_produto, Cfop, Cst_Icms) values (1, '5.102', 'CST00')");
  Adicionar("CAMISETA", "2", "10,00", "0,00");
  ASSERT_EQ(t().Itens.size(), 1U);

  t().Edit15->setText("11444777000161");
  t().BitBtn1Click();
  t().cbPag->setCurrentText("16-Depósito Bancário");
  t().edFatura->setText("77");
  // An installment placed straight into the list.
  t().cdsDuplicata.push_back({"1", QDate(2026, 1, 10), 20});
  t().cb1->setChecked(true);
  t().Edit48->setText("35230911222333000181550010000012341123456781");
  const TDadosVendaProduto v = DadosDaTela(t());
  EXPECT_EQ(v.cfop, "5.102");
  EXPECT_EQ(v.naturezaOperacao, "VENDA DE MERCADORIA");
  EXPECT_EQ(v.destCnpjCpf, "11444777000161");
  EXPECT_EQ(v.destIndicadorIE, "1");
  EXPECT_EQ(v.destCodMunicipio, "2304400");
  EXPECT_EQ(v.pagamento, 10);
  EXPECT_EQ(v.fatura, "77");
  ASSERT_EQ(v.duplicatas.size(), 1U);
  EXPECT_EQ(v.duplicatas[0].valor, 20);
  EXPECT_TRUE(v.referenciarNFe);
  EXPECT_EQ(v.chaveReferenciada, "35230911222333000181550010000012341123456781");
  ASSERT_EQ(v.itens.size(), 1U);
  EXPECT_EQ(v.itens[0].Total, 20);
  EXPECT_EQ(v.itens[0].CFOP, "5.102");
}

// Each button stops at its first missing datum with one message, and the screen stays open.
TEST_F(VendaProdutoEstrada, EmitirEVisualizarParamNaPrimeiraRecusa) {
  roteiro_->respostas.push_back(kOk);
  t().SpeedButton10->click();
  EXPECT_EQ(Mensagens(), QStringList{"Necessário informar natureza da operação"});
  roteiro_->respostas.push_back(kOk);
  t().BitBtn2->click();
  EXPECT_EQ(Mensagens(), QStringList{"Necessário Informar destinatário."});
  EXPECT_FALSE(tela_.isNull());
}

// ---- Import tab ----------------------------------------------------------------------------

class VendaProdutoImportacao : public VendaProdutoTela {
 protected:
  // Writes the content under the database's root folder and returns the full path.
  QString Escrever(const QString& nome, const QByteArray& conteudo) {
    const QString caminho = QString::fromStdString(banco_.raiz()) + nome;
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    return caminho;
  }
  QByteArray Fornecedor() {
    QFile f(Fonte("tests/invoice/dados/fornecedor.xml"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  // Queues the path as the file chooser's answer before pressing the import button. An empty
  // QString in its place gives up on the chooser.
  void Importar(const QString& arquivo) {
    roteiro_->respostas.push_back(arquivo);
    t().BitBtn6Click();
  }
  // Returns the direct child whose first column has the text, or null.
  QTreeWidgetItem* Grupo(QTreeWidgetItem* pai, const QString& texto) {
    for (int i = 0; i < pai->childCount(); ++i)
      if (pai->child(i)->text(0) == texto) return pai->child(i);
    return nullptr;
  }
};

// Imported twice, the supplier is registered once, and the tree, the page and the note's recipient
// are filled from the file. No items are added.
TEST_F(VendaProdutoImportacao, XmlDoFornecedorPreencheArvoreEDestinatarioUmaVez) {
  const QString arquivo = Escrever("fornecedor.xml", Fornecedor());
  TDados& d = banco_.dados();
  for (int vez = 0; vez < 2; ++vez) {
    t().Edit14->clear();
    Importar(arquivo);
  }
  // The postcode keeps its leading zero: eight digits, as a note needs it.
  EXPECT_EQ(Contar(d, "select count(*) as n from Clientes where cnpj='11222333000181' and Nome=:P0 and "
                      "Cep='01001000'",
                   {"EMPRESA EMITENTE LTDA"}),
            1);
  // One root for the one note, even after the second import.
  ASSERT_EQ(t().trvwNFe->topLevelItemCount(), 1);
  QTreeWidgetItem* raiz = t().trvwNFe->topLevelItem(0);
  EXPECT_EQ(raiz->text(0), "NFe35230911222333000181550010000012341123456781");
  EXPECT_EQ(raiz->child(0)->text(0), "ID= NFe35230911222333000181550010000012341123456781");
  QTreeWidgetItem* item = Grupo(raiz, "Produto001");
  ASSERT_NE(item, nullptr);
  // Children are checked by position: child 8 of the first product carries its quantity with a
  // decimal comma.
  EXPECT_EQ(item->child(8)->text(0), "qCom=2,5");
  ASSERT_NE(Grupo(raiz, "Produto002"), nullptr);
  QTreeWidgetItem* imposto = Grupo(item, "Imposto");
  ASSERT_NE(imposto, nullptr);
  ASSERT_NE(Grupo(imposto, "ICMS"), nullptr);
  // Only the tax groups present in the file appear.
  EXPECT_EQ(Grupo(imposto, "ISSQN"), nullptr);
  EXPECT_EQ(Grupo(imposto, "PIS")->child(3)->text(0), "vPIS=1,65");
  QTreeWidgetItem* volume = Grupo(Grupo(raiz, "Transp"), "Volume001");
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->child(5)->text(0), "pesoB11,25");
  // The fields of the page and of the screen.
  EXPECT_EQ(t().Edit53->text(), "35230911222333000181550010000012341123456781");
  EXPECT_EQ(t().Edit68->text(), "16/09/2023");
  EXPECT_EQ(t().Edit63->text(), "TRANSPORTADORA RAPIDA LTDA");
  EXPECT_EQ(t().Edit54->text(), "ABC1D23");
  EXPECT_EQ(t().Edit57->text(), "CAIXA");
  EXPECT_EQ(t().Edit61->text(), "10,5");
  EXPECT_EQ(t().Edit25->text(), "3179,25");
  EXPECT_EQ(t().Edit33->text(), "2");
  EXPECT_EQ(t().Edit14->text(), "EMPRESA EMITENTE LTDA");
  EXPECT_EQ(t().Edit15->text(), "11222333000181");
  // The NF-e component holds the one note imported.
  EXPECT_EQ(nfe_.NotasFiscais().Count(), 1);
  EXPECT_TRUE(t().Itens.empty());

  // "Utilizar": referenced and copied onto the transport page.
  roteiro_->respostas = {kSim, kSim};
  // "Utilizar" takes two Sim answers. It references the key and copies the carrier, Edit54's text
  // and the gross weight to the transport page.
  t().BitBtn9Click();
  EXPECT_EQ(t().Memo3->toPlainText(), "NF-E REFERENCIADA :35230911222333000181550010000012341123456781");
  EXPECT_EQ(t().Edit22->text(), "TRANSPORTADORA RAPIDA LTDA");
  EXPECT_EQ(t().Edit31->text(), "ABC1D23");
  EXPECT_EQ(t().Edit38->text(), "11,25");
  EXPECT_EQ(t().PageControl2->currentWidget(), t().TabSheet4);
}

// The supplier's CNPJ already registered under another name: the import
// registers it under its own name as well, and the recipient is not the
// first row found but the list of both, for the person to pick.
TEST_F(VendaProdutoImportacao, FornecedorDeOutroNomeCadastradoAbreALista) {
  TDados& d = banco_.dados();
  // An earlier row with the supplier's CNPJ under another name and address.
  TConsulta ins(d, "insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Cidade, Estado, Cep, CodigoMun) "
                   "values ('EMITENTE FILIAL', '11222333000181', '', 'RUA VELHA', '9', 'CENTRO', 'CAMPINAS', 'SP', "
                   "'13010000', 3509502)");
  ins.Executar();
  t().Edit14->clear();
  Importar(Escrever("fornecedor.xml", Fornecedor()));
  EXPECT_EQ(Contar(d, "select count(*) as n from Clientes where cnpj='11222333000181'", {}), 2);
  ASSERT_FALSE(t().Panel19->isHidden());
  ASSERT_EQ(t().DBGrid3->rowCount(), 2);
  QStringList nomes{t().DBGrid3->item(0, 0)->text(), t().DBGrid3->item(1, 0)->text()};
  nomes.sort();
  EXPECT_EQ(nomes, (QStringList{"EMITENTE FILIAL", "EMPRESA EMITENTE LTDA"}));
  // With two rows for the CNPJ, nothing but the CNPJ is placed, and ClienteAtual stays 0.
  EXPECT_EQ(t().Edit14->text(), "");
  EXPECT_EQ(t().Edit17->text(), "");
  EXPECT_EQ(t().ClienteAtual, 0);
  EXPECT_EQ(t().Edit15->text(), "11222333000181");
  // The imported supplier's row picked: placed whole.
  t().DBGrid3->setCurrentCell(t().DBGrid3->item(0, 0)->text() == "EMPRESA EMITENTE LTDA" ? 0 : 1, 0);
  // The rows may come in either order, so the imported supplier's row is chosen by its name, then
  // placed.
  t().acSairExecute();
  EXPECT_EQ(t().Edit14->text(), "EMPRESA EMITENTE LTDA");
  // The whole row is placed: not the other row's street, and the postcode from the file.
  EXPECT_NE(t().Edit17->text(), "RUA VELHA");
  EXPECT_EQ(t().Edit21->text(), "01001000");
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join('|').toStdString();
}

// An issuer name of 60 characters, with the items and protocol cut out. If the customer column is
// narrower, the import is refused, naming the field, and nothing changes. Otherwise the customer
// is registered once across two imports, and the empty note totals zero.
TEST_F(VendaProdutoImportacao, NomeLongoCadastradoUmaVezENotaSemItensZeraTotal) {
  QByteArray xml = Fornecedor();
  // The longest name the note takes: registered whole (once), or refused.
  const QByteArray longo = "COMERCIO E INDUSTRIA DE CONFECCOES DO NORDESTE BRASILEIRO SA";
  ASSERT_EQ(longo.size(), 60);
  xml.replace("<xNome>EMPRESA EMITENTE LTDA</xNome>", "<xNome>" + longo + "</xNome>");
  // Without its items and protocol.
  const qsizetype ini = xml.indexOf("<det ");
  // 6 is the length of "</det>", so the cut ends after the last item's closing tag.
  const qsizetype fim = xml.lastIndexOf("</det>") + 6;
  xml.remove(ini, fim - ini);
  // Likewise, 10 is the length of "</protNFe>".
  xml.remove(xml.indexOf("<protNFe"), xml.indexOf("</protNFe>") + 10 - xml.indexOf("<protNFe"));
  const QString arquivo = Escrever("sem-itens.xml", xml);
  const int largura = LarguraDaColuna(u"Clientes", u"Nome");
  // Which branch runs depends on the column's width in this database.
  if (largura < longo.size()) {
    roteiro_->respostas = {arquivo, kOk};
    t().BitBtn6Click();
    EXPECT_EQ(Mensagens(), QStringList{"A nota não foi importada: o emitente dela não cabe no cadastro de "
                                       "clientes.\r" +
                                       MensagemTextoLongo("NOME / RAZÃO SOCIAL (xNome do emitente)",
                                                          QString::fromLatin1(longo), largura)});
    EXPECT_EQ(Contar(banco_.dados(), "select count(*) as n from Clientes where cnpj='11222333000181'"), 0);
    EXPECT_EQ(t().trvwNFe->topLevelItemCount(), 0);
    return;
  }
  Importar(arquivo);
  Importar(arquivo);
  EXPECT_EQ(Contar(banco_.dados(), "select count(*) as n from Clientes where cnpj='11222333000181' and Nome=:P0",
                   {QString::fromLatin1(longo)}),
            1);
  EXPECT_EQ(t().Edit14->text(), QString::fromLatin1(longo));
  EXPECT_EQ(t().Edit25->text(), "0,00");
  // Without the protocol the key field stays empty, and "Utilizar" then asks for a search.
  EXPECT_TRUE(t().Edit53->text().isEmpty());
  roteiro_->respostas.push_back(kOk);
  t().BitBtn9Click();
  EXPECT_EQ(Mensagens().last(), "Necessário realizar pesquisa");
}

// An issuer whose texts do not fit the customer table (over what the note
// itself takes) is refused naming the field before anything is registered
// or shown: the page, the recipient and the customers stay as they were.
TEST_F(VendaProdutoImportacao, EmitenteQueNaoCabeNaoECadastradoNemMostrado) {
  // A good import first, whose key, recipient and customer count every refused case must leave as
  // they are.
  Importar(Escrever("fornecedor.xml", Fornecedor()));
  Mensagens();
  const QString chave = t().Edit53->text();
  const QString destinatario = t().Edit14->text();
  const int clientes = Contar(banco_.dados(), "select count(*) as n from Clientes");
  const struct {
    const char* de;
    const char* para;
    const char* rotulo;
    const char16_t* coluna;
  } casos[] = {
      {"<xNome>EMPRESA EMITENTE LTDA</xNome>", "<xNome>%1</xNome>", "NOME / RAZÃO SOCIAL (xNome do emitente)",
       u"Nome"},
      // another company (not registered yet) with a district too long
      {"<xBairro>", "<xBairro>%1", "BAIRRO (xBairro do emitente)", u"Bairro"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.rotulo);
    QByteArray xml = Fornecedor();
    const qsizetype ini = xml.indexOf("<emit>");
    ASSERT_GE(ini, 0);
    // The search starts from <emit>, so it finds the issuer's tag and not one from an earlier
    // block.
    const qsizetype pos = xml.indexOf(c.de, ini);
    ASSERT_GE(pos, 0);
    const int largura = LarguraDaColuna(u"Clientes", QStringView(c.coluna));
    // One more than both the column's width and 60, so the text is over either limit.
    const QString longo = QString(std::max(largura, 60) + 1, QChar(u'K'));
    // qstrlen gives the length of the matched text to replace.
    xml.replace(pos, qstrlen(c.de), QString::fromLatin1(c.para).arg(longo).toLatin1());
    // The name changes too, so the issuer is not the customer already registered.
    xml.replace("<xNome>EMPRESA EMITENTE LTDA</xNome>", "<xNome>OUTRA EMPRESA LTDA</xNome>");
    const QString arquivo = Escrever("longo.xml", xml);
    roteiro_->respostas = {arquivo, kOk};
    t().BitBtn6Click();
    const QStringList m = Mensagens();
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].startsWith("A nota não foi importada")) << m[0].toStdString();
    EXPECT_TRUE(m[0].contains(QString("Campo \"%1\"").arg(QString::fromUtf8(c.rotulo)))) << m[0].toStdString();
    EXPECT_EQ(Contar(banco_.dados(), "select count(*) as n from Clientes"), clientes);
    EXPECT_EQ(t().Edit53->text(), chave);
    EXPECT_EQ(t().Edit14->text(), destinatario);
    EXPECT_EQ(t().trvwNFe->topLevelItemCount(), 1);
  }
}

// A truncated XML is refused with one message, and the tree keeps the note imported before. An
// empty answer from the chooser changes nothing.
TEST_F(VendaProdutoImportacao, ArquivoInvalidoNaoMudaATela) {
  Importar(Escrever("fornecedor.xml", Fornecedor()));
  Mensagens();
  const QString ruim = Escrever("ruim.xml", "<nfeProc><NFe><infNFe>");
  roteiro_->respostas = {ruim, kOk};
  t().BitBtn6Click();
  EXPECT_EQ(Mensagens(), QStringList{"Arquivo NFe Inválido"});
  EXPECT_EQ(t().trvwNFe->topLevelItemCount(), 1);
  // Giving up on the chooser changes nothing either.
  roteiro_->respostas = {QString()};
  t().BitBtn6Click();
  EXPECT_EQ(t().trvwNFe->topLevelItemCount(), 1);
}

// A supplier's TXT note imports as well, filling the tree and the recipient's document.
TEST_F(VendaProdutoImportacao, TxtDoFornecedor) {
  Importar(Fonte("tests/interchange/fixtures/NFe400KitchenSink.txt"));
  ASSERT_GE(t().trvwNFe->topLevelItemCount(), 1);
  EXPECT_FALSE(t().Edit15->text().isEmpty());
}

}  // namespace
}  // namespace vizu
