// The approximate-tax table update against a loopback HTTP server: the
// state's file refills the table in one transaction; a failed download goes
// on with the file already saved; a failure half-way keeps the old rows and
// says so. And the period dialog that refuses an inverted period.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QSqlQuery>

#include "app/AplicacaoTeste.h"
#include "app/settings/UAtualizarTabelaIBPT.h"
#include "foundation/ServidorHTTPTeste.h"
#include "webservices/PKITeste.h"

namespace vizu {
namespace {

using teste::RespostaHTTP;

// The header has thirteen semicolon-separated columns: the caller's text supplies the first eight
// and LinhaIBPTTela appends the other five.
const std::string kCabecalhoIBPTTela =
    "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
    "vigenciafim;chave;versao;fonte\n";
// Appends the validity dates, key, version and source to the caller's eight fields. For example,
// "01012100;;0;Cavalos;13,45;4.2;18,00;0" becomes a full thirteen-field row.
std::string LinhaIBPTTela(const std::string& inicio) {
  return inicio + ";01/01/2024;31/03/2024;A1B2C3;24.1.A;IBPTax\n";
}

class AtualizaIBPT : public ::testing::Test {
 protected:
  teste::BancoDeTeste banco_;
  teste::RoteiroInstalado roteiro_;
  // The rates mix a decimal comma ("13,45", "1,5") and a point ("4.2"). Linhas expects 13.45 and
  // 1.5, so the import reads the comma as a decimal separator.
  std::string tabela_ = kCabecalhoIBPTTela + LinhaIBPTTela("01012100;;0;Cavalos;13,45;4.2;18,00;0") +
                        LinhaIBPTTela("02011000;;0;Carnes;10;12;18;1,5");
  // Each test sets this before calling Confirmar. Any value other than 200 makes the server answer
  // with that error code instead of the table.
  int status_ = 200;
  // Only the SP file path gets the table; any other path gets 404. ContarCaminho in the tests
  // counts hits on this path.
  teste::ServidorHTTPTeste servidor_{[this](const teste::RequisicaoHTTP& r) {
    if (r.Caminho() != "/tabelaibpt/TabelaIBPTaxSP.csv") return RespostaHTTP::Erro(404, "Not Found");
    return status_ == 200 ? RespostaHTTP::Texto(tabela_, "text/csv; charset=utf-8")
                          : RespostaHTTP::Erro(status_, "Erro");
  }};

  void SetUp() override {
    // Points the screen's URL_IBPT at the loopback server's root, so the screen builds its
    // download address from this server.
    teste::GravarArquivo(banco_.raiz() + "Connection.ini", "[CONSULTAS]\nURL_IBPT=" + servidor_.URL("/") + "\n");
    // This sentinel row must disappear after a successful reload and survive a failed one. It lets
    // the tests tell a replaced table from a kept one.
    Executar("insert into ibpt (ncm, nacionalfederal, importadosfederal, estadual, municipal) "
             "values ('99999999', 1, 2, 3, 4)");
  }
  // ASSERT_TRUE inside a void helper returns only from this helper. The test goes on, but the
  // failure is still recorded.
  void Executar(const QString& sql) {
    QSqlQuery q(banco_.dados().Conexao());
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
  }
  // Gives one "ncm nacionalfederal municipal" string per row, ordered by ncm. QString::number
  // prints 10.0 as "10" and 0 as "0", which the expected strings depend on.
  std::vector<std::string> Linhas() {
    TConsulta q(banco_.dados(), "select ncm, nacionalfederal, municipal from ibpt order by ncm");
    q.Abrir();
    std::vector<std::string> r;
    for (q.Primeiro(); !q.Eof(); q.Proximo()) {
      r.push_back(q.Texto("ncm").toStdString() + " " + QString::number(q.Real("nacionalfederal")).toStdString() +
                  " " + QString::number(q.Real("municipal")).toStdString());
    }
    return r;
  }
  // Runs the screen's "Confirma" answering Yes and OK to everything.
  QString Confirmar(int mensagens) {
    // Queues one Sim for the confirmation question, then one Ok for each message the caller
    // expects. The count must match the messages shown, or the answers run out or are left over.
    TFrmAtualizarTabelaIBPT tela(banco_.dados(), QString::number(banco_.emitente), banco_.raiz());
    roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Sim)};
    for (int i = 0; i < mensagens; ++i) roteiro_->respostas.push_back(QVariant::fromValue(TResultadoModal::Ok));
    tela.SpeedButton1Click();
    return tela.LblMensagem->text();
  }
};

TEST_F(AtualizaIBPT, BaixaGuardaERecarregaATabela) {
  EXPECT_EQ(Confirmar(0), "Fim Processamento");
  EXPECT_EQ(Linhas(), (std::vector<std::string>{"01012100 13.45 0", "02011000 10 1.5"}));
  EXPECT_EQ(servidor_.ContarCaminho("/tabelaibpt/TabelaIBPTaxSP.csv"), 1u);
  // Only the confirmation question was shown: a successful update shows no message box and reports
  // through the label.
  EXPECT_EQ(roteiro_->pedidos.size(), 1u);  // only the question
  EXPECT_NE(teste::LerArquivo(ArquivoTabelaIBPT(banco_.raiz())).find("Cavalos"), std::string::npos);

  // No network: the message, then the table rebuilt from the saved file.
  status_ = 500;
  Executar("delete from ibpt where ncm='02011000'");
  EXPECT_EQ(Confirmar(1), "Fim Processamento");
  EXPECT_EQ(roteiro_->pedidos.back().mensagem.texto, "Erro ao tentar Baixar arquivo atualizado.");
  EXPECT_EQ(Linhas().size(), 2u);
}

TEST_F(AtualizaIBPT, FalhaNoMeioMantemATabelaAnterior) {
  // The database refuses the second row of the file.
  Executar("CREATE TRIGGER recusa_ibpt BEFORE INSERT ON ibpt WHEN NEW.ncm='02011000' "
           "BEGIN SELECT RAISE(ABORT, 'recusada'); END");
  const QString rotulo = Confirmar(0);
  EXPECT_TRUE(rotulo.startsWith("Erro ao tentar atualizar Tabela.\r\n")) << rotulo.toStdString();
  EXPECT_TRUE(rotulo.contains("recusada"));
  EXPECT_TRUE(rotulo.endsWith("A tabela anterior foi mantida."));
  EXPECT_EQ(Linhas(), std::vector<std::string>{"99999999 1 4"});
  // The failed update leaves no transaction open on the shared connection.
  EXPECT_FALSE(banco_.dados().EmTransacao());
}

TEST_F(AtualizaIBPT, SemArquivoNenhumATabelaFica) {
  // With no file saved yet, a 404 leaves nothing to load. One message is shown, the label reports
  // the error, and the sentinel row stays.
  status_ = 404;
  const QString rotulo = Confirmar(1);
  EXPECT_TRUE(rotulo.startsWith("Erro ao tentar atualizar Tabela.\r\n")) << rotulo.toStdString();
  EXPECT_EQ(Linhas(), std::vector<std::string>{"99999999 1 4"});

  // A reply that is no table does not replace a good saved file.
  status_ = 200;
  ASSERT_EQ(Confirmar(0), "Fim Processamento");
  // A 200 reply whose body is not a table: one message is shown, and the table is still loaded
  // from the good file saved just before.
  tabela_ = "<html>manutenção</html>";
  EXPECT_EQ(Confirmar(1), "Fim Processamento");
  EXPECT_EQ(Linhas().size(), 2u);

  // Declined: nothing asked of the server.
  servidor_.ZerarContagem();
  TFrmAtualizarTabelaIBPT tela(banco_.dados(), QString::number(banco_.emitente), banco_.raiz());
  roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Nao)};
  tela.SpeedButton1Click();
  EXPECT_EQ(servidor_.TotalRequisicoes(), 0u);
  // The label keeps its initial text when the question is declined.
  EXPECT_EQ(tela.LblMensagem->text(), ".....");
}

TEST(PeriodoRelatorio, PeriodoInvertidoNaoFecha) {
  teste::RoteiroInstalado roteiro;
  std::vector<std::pair<QString, QString>> datas;
  // Building the dialog already calls the callback, with both dates set to the given day.
  TFrmPeriodo tela([&](const QString& i, const QString& f) { datas.emplace_back(i, f); }, QDate(2024, 3, 15));
  ASSERT_FALSE(datas.empty());
  EXPECT_EQ(datas.back(), std::make_pair(QString("15/03/2024"), QString("15/03/2024")));
  tela.show();
  tela.dtDataInicial->setDate(QDate(2024, 3, 20));
  EXPECT_EQ(datas.back().first, "20/03/2024");
  // Two Oks are queued and two requests are expected: one from Image1Click and one from Esc. Both
  // leave the inverted period open, and only the first text is checked.
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Ok), QVariant::fromValue(TResultadoModal::Ok)};
  EXPECT_FALSE(tela.Image1Click());
  tela.reject();  // Esc
  EXPECT_TRUE(tela.isVisible());
  ASSERT_EQ(roteiro->pedidos.size(), 2u);
  EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, "A Data inicial não pode ser maior que a Final");

  // Once the end date is after the start date, the callback reports the pair, and Image1Click
  // closes the dialog as Accepted.
  tela.dtDataFinal->setDate(QDate(2024, 3, 31));
  EXPECT_EQ(datas.back(), std::make_pair(QString("20/03/2024"), QString("31/03/2024")));
  EXPECT_TRUE(tela.Image1Click());
  EXPECT_FALSE(tela.isVisible());
  EXPECT_EQ(tela.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace vizu
