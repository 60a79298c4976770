// The mail-account settings and the XML e-mail screen: the settings file
// round-trips with the password only in the secrets store (an old file's
// password moved there once), and a note's XML reaches a loopback SMTP
// server (STARTTLS, test CA) with the subject, body and attachment, sent to
// the address captured on the screen.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "app/AplicacaoTeste.h"
#include "app/settings/UFConfiguraEmail.h"
#include "app/fiscal/UFEnviaXml.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "webservices/PKITeste.h"
#include "webservices/ServidorSMTPTeste.h"
#include "webservices/security/VIZuDFeSegredos.h"

namespace vizu {
namespace {

// Wraps a modal result as a queued answer. Text answers, such as the one for a PedirTexto dialog,
// are queued as plain QStrings instead.
QVariant RespostaEmail(TResultadoModal r) { return QVariant::fromValue(r); }

TEST(ConfiguraEmail, ArquivoIdaEVoltaComASenhaNoCofre) {
  teste::BancoDeTeste banco;
  teste::RoteiroInstalado roteiro;
  TOpcoesEmail o{banco.raiz(), banco.raiz() + "segredos"};
  const std::string arquivo = ArquivoConfEmail(banco.raiz());
  {
    // The screen is destroyed inside the block, before the settings file is read back below.
    auto* tela = new TFConfiguraEmail(o);
    tela->BitBtn1Click();
    tela->Edit1->setText("emissor@empresa.com.br");
    tela->Edit3->setText("587");
    tela->Edit4->setText("smtp.empresa.com.br");
    roteiro->respostas = {RespostaEmail(TResultadoModal::Ok)};
    // With the password still empty, saving refuses with the mandatory-fields message.
    tela->BitBtn3Click();
    EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, "Todos os campos são obrigatórios");
    // The password is stored trimmed: spaces before and after are dropped, spaces inside are kept.
    tela->Edit2->setText("  s3nha secreta ");
    roteiro->respostas = {RespostaEmail(TResultadoModal::Sim)};
    tela->BitBtn3Click();
    EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, "Confirma inclusão");
    // Answering Sim to the confirmation adds the account, and the grid shows one row.
    EXPECT_EQ(tela->DBGrid1->rowCount(), 1);
    delete tela;
  }
  const std::string texto = teste::LerArquivo(arquivo);
  EXPECT_NE(texto.find("<DATAPACKET"), std::string::npos);
  // The file keeps the account but never the password, which lives only in the secrets store under
  // the account's name.
  EXPECT_EQ(texto.find("s3nha"), std::string::npos);
  EXPECT_EQ(TCofreSegredos(o.arquivoSegredos).Ler(NomeSegredoEmail("emissor@empresa.com.br")), "s3nha secreta");
  const auto contas = LerConfEmail(arquivo, o.arquivoSegredos);
  ASSERT_EQ(contas.size(), 1u);
  EXPECT_EQ(contas[0].email, "emissor@empresa.com.br");
  EXPECT_EQ(contas[0].porta, "587");
  EXPECT_EQ(contas[0].Host, "smtp.empresa.com.br");

  // A file of the older form: its password moves to the store, once.
  teste::GravarArquivo(arquivo,
                       "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                       "<FIELD attrname=\"email\" fieldtype=\"string\" WIDTH=\"120\"/></FIELDS><PARAMS/></METADATA>"
                       "<ROWDATA><ROW email=\"velho@empresa.com.br\" porta=\"25\" senha=\"@# antiga\" "
                       "Host=\"mail\"/></ROWDATA></DATAPACKET>");
  // Reading a file in the older form moves its password into the store. The "@# " at its start is
  // dropped, leaving "antiga", and the file is rewritten without it.
  EXPECT_EQ(LerConfEmail(arquivo, o.arquivoSegredos).at(0).email, "velho@empresa.com.br");
  EXPECT_EQ(TCofreSegredos(o.arquivoSegredos).Ler(NomeSegredoEmail("velho@empresa.com.br")), "antiga");
  EXPECT_EQ(teste::LerArquivo(arquivo).find("antiga"), std::string::npos);

  teste::GravarArquivo(arquivo, "<html>");
  // Content that is not a DATAPACKET is rejected with std::runtime_error, not read as an empty
  // list.
  EXPECT_THROW(LerConfEmail(arquivo, o.arquivoSegredos), std::runtime_error);
}

class EnviaXmlTela : public ::testing::Test {
 protected:
  teste::BancoDeTeste banco_;
  teste::RoteiroInstalado roteiro_;
  teste::ServidorSMTPTeste smtp_{teste::ModoSMTP::StartTLS,
                                 {{"usuario", "emissor@empresa.com.br"}, {"senha", "s3nha"}}};
  TOpcoesEmail opcoes_{banco_.raiz(), banco_.raiz() + "segredos"};
  const std::string chave_ = "35240311222333000181550010000001231000001234";
  int cliente_ = 0;

  void SetUp() override {
    GravarConfEmail(ArquivoConfEmail(banco_.raiz()), {{"emissor@empresa.com.br", QString::fromStdString(smtp_.Porta()),
                                                       "127.0.0.1"}});
    TCofreSegredos(opcoes_.arquivoSegredos).Gravar(NomeSegredoEmail("emissor@empresa.com.br"), "s3nha");
    // CAFILE lets the client trust the test server's certificate during STARTTLS.
    teste::GravarArquivo(banco_.raiz() + "Connection.ini", "[EMAIL]\nCAFILE=" + teste::CASMTP() + "\n");
    TConsulta c(banco_.dados(), "insert into clientes (Nome, email) values ('CLIENTE SEM EMAIL', '')");
    c.Executar();
    TConsulta u(banco_.dados(), "update emitente set Fantasia='PADARIA TESTE' where codigo=:P0");
    u.SetParametro(0, banco_.emitente);
    u.Executar();
    banco_.dados().QEmitente.Abrir();
    const QString pasta = RetornaPastaXml(banco_.dados(), "2", QDate(2024, 3, 1));
    QDir().mkpath(pasta);
    // The file name is the key plus "-nfe.xml", which the search lists and the mail attaches under
    // that name.
    teste::GravarArquivo(pasta.toStdString() + chave_ + "-nfe.xml", "<NFe>conteudo</NFe>");
  }
  TFEnviaXml* Tela() {
    // The screen gets the environment "2" and a date in the month of the XML folder. Label5 shows
    // that month's name and year.
    auto* t = new TFEnviaXml(banco_.dados(), QString::number(banco_.emitente), "2", opcoes_, QDate(2024, 3, 15));
    t->show();
    return t;
  }
};

TEST_F(EnviaXmlTela, XmlChegaAoClienteComOEmailCapturado) {
  TFEnviaXml* tela = Tela();
  EXPECT_EQ(tela->Label5->text(), "Março2024");
  tela->edtNome->setText("SEM EMAIL");
  tela->btnBuscaClick();
  ASSERT_EQ(tela->DBGrid1->rowCount(), 1);
  // In order: Sim to the question, the text typed into the PedirTexto dialog (the client's new
  // e-mail), then Sim to confirm.
  roteiro_->respostas = {RespostaEmail(TResultadoModal::Sim), QString("cliente@destino.com.br"),
                         RespostaEmail(TResultadoModal::Sim)};
  tela->DBGrid1Escolher();
  // Choosing a client moves the screen to TabCadastro.
  EXPECT_EQ(tela->PageControl1->currentWidget(), tela->TabCadastro);
  EXPECT_EQ(roteiro_->pedidos[1].tipo, "PedirTexto");
  EXPECT_EQ(roteiro_->pedidos[1].titulo, "NF-eTavro");

  tela->btnPesquisaClick();
  ASSERT_EQ(tela->StringGrid1->rowCount(), 1);
  EXPECT_EQ(tela->StringGrid1->item(0, 0)->text().toStdString(), chave_);
  // The second column shows the note number zero-padded to nine digits.
  EXPECT_EQ(tela->StringGrid1->item(0, 1)->text(), "000000123");
  tela->StringGrid1Escolher(0);
  EXPECT_EQ(tela->Label1->text().toStdString(), chave_ + "-nfe.xml");

  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaEmail(TResultadoModal::Ok)};
  tela->BitBtn1Click();
  // Sending raises only the final message, with no questions in between.
  ASSERT_EQ(roteiro_->pedidos.size(), 1u);
  EXPECT_EQ(roteiro_->pedidos[0].mensagem.texto, "Operação finalizada") << roteiro_->pedidos[0].mensagem.texto.toStdString();

  const auto mensagens = smtp_.Mensagens();
  ASSERT_EQ(mensagens.size(), 1u);
  // EstruturaMime turns the raw message into JSON with headers, from, to and parts.
  const nlohmann::json e = teste::EstruturaMime(mensagens[0]);
  EXPECT_EQ(e["cabecalhos"]["Subject"], "Arquivo Nota fiscal Eletrônica");
  EXPECT_EQ(e["from"][0]["endereco"], "emissor@empresa.com.br");
  EXPECT_EQ(e["from"][0]["nome"], "PADARIA TESTE");
  EXPECT_EQ(e["to"][0]["endereco"], "cliente@destino.com.br");
  bool corpo = false, anexo = false;
  for (const auto& p : e["partes"]) {
    if (p["tipo"] == "text/plain" && p.contains("texto")) {
      corpo = p["texto"].get<std::string>().find("Anexo arquivo XML. Ficamos à disposição emissor@empresa.com.br") !=
              std::string::npos;
    }
    // anexo is set only by the part named after the note's file, and then only if its bytes match
    // the file written in SetUp.
    if (p["arquivo"] == chave_ + "-nfe.xml") anexo = p["hex"] == "3c4e46653e636f6e746575646f3c2f4e46653e";
  }
  EXPECT_TRUE(corpo) << e.dump();
  EXPECT_TRUE(anexo) << e.dump();
  // The login went only inside TLS.
  for (const auto& r : smtp_.Registro()) {
    if (r.contains("usuario")) {
      EXPECT_TRUE(r["tls"].get<bool>());
    }
  }
  delete tela;
}

TEST_F(EnviaXmlTela, SemConfiguracaoOuSemClienteNaoEnvia) {
  TFEnviaXml* tela = Tela();
  // With no client chosen, both sending and searching refuse with the same message, one Ok each.
  roteiro_->respostas = {RespostaEmail(TResultadoModal::Ok), RespostaEmail(TResultadoModal::Ok)};
  tela->BitBtn1Click();
  tela->btnPesquisaClick();
  EXPECT_EQ(roteiro_->pedidos[0].mensagem.texto, "Necessário selecionar cliente");
  EXPECT_EQ(roteiro_->pedidos[1].mensagem.texto, "Necessário selecionar cliente");
  // Without the settings file, sending refuses with a message pointing to the settings screen, and
  // nothing reaches the server.
  QFile::remove(QString::fromStdString(ArquivoConfEmail(banco_.raiz())));
  roteiro_->respostas = {RespostaEmail(TResultadoModal::Ok)};
  tela->BitBtn1Click();
  EXPECT_EQ(roteiro_->pedidos.back().mensagem.texto,
            "Arquivo de configuração ausente. Clique em Cadastro opção parâmetros de email");
  EXPECT_TRUE(smtp_.Mensagens().empty());
  delete tela;
}

}  // namespace
}  // namespace vizu
