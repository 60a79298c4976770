// The XML list and copy dialogs on files of the test notes: the month
// folder's notes listed whatever the case of their names (its voiding and
// event files left out), a chosen note registered
// once (a second registration refused by its key as well as its number),
// and only an authorised downloaded file copied under the standard name.
#include "app/fiscal/URelacaoArqXml.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QToolButton>
#include <QLineEdit>
#include <QTableWidget>

#include <filesystem>

#include "app/TelasFiscaisTeste.h"
#include "app/shell/UCamposTela.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
const QVariant kSimXml = QVariant::fromValue(TResultadoModal::Sim);
const QVariant kOkXml = QVariant::fromValue(TResultadoModal::Ok);

// The note with the authority's protocol, as the portal hands it out.
std::string NotaAutorizadaXml(int numero) {
  std::string nfe = teste::NotaDeTeste(numero);
  nfe.erase(0, nfe.find("<NFe"));
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
         nfe +
         "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
         teste::ChaveDeTeste(numero) +
         "</chNFe><dhRecbto>2024-01-15T10:00:05-03:00</dhRecbto><nProt>135240000000001</nProt><digVal>"
         "AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
         "</infProt></protNFe></nfeProc>";
}

class DialogosArquivosXml : public teste::TelasFiscaisNaAutoridade {
 protected:
  std::string Raiz() const { return banco.raiz() + "XML_NfeTeste/" + teste::BancoDeTeste::kCnpj; }
};

// The list opens with the keys on it (Enter there never reaches the close
// image), and the arrows choose a file as a click does.
TEST_F(DialogosArquivosXml, RelacaoAbreComOFocoNaLista) {
  const std::string mes = Raiz() + "/NFe/202403/";
  fs::create_directories(mes);
  for (int n = 1; n <= 2; ++n) teste::GravarArquivo(mes + teste::ChaveDeTeste(n) + "-nfe.xml", teste::NotaDeTeste(n));
  teste::RoteiroInstalado roteiro;
  TFRelacaoArqXml dialogo(Contexto(), nullptr, QDate(2024, 3, 10));
  dialogo.show();
  QApplication::setActiveWindow(&dialogo);
  EXPECT_EQ(QApplication::focusWidget(), dialogo.sg);
  EXPECT_EQ(dialogo.Image1->focusPolicy(), Qt::NoFocus);
  dialogo.sg->setCurrentCell(0, 0);
  QTest::keyClick(dialogo.sg, Qt::Key_Down);
  EXPECT_EQ(TFRelacaoArqXml::ArquivoEscolhido().toStdString(), teste::ChaveDeTeste(2) + "-NFe.xml");
  EXPECT_TRUE(dialogo.isVisible());
}

TEST_F(DialogosArquivosXml, RelacaoRegistraCadaNotaUmaVez) {
  // The folder and names as another program wrote them.
  const std::string mes = Raiz() + "/nfe/202403/";
  fs::create_directories(mes);
  for (int n = 1; n <= 3; ++n) {
    const std::string sufixo = n == 2 ? "-NFe.XML" : "-nfe.xml";
    teste::GravarArquivo(mes + teste::ChaveDeTeste(n) + sufixo, teste::NotaDeTeste(n));
  }
  // A voiding and an event kept in the same folder are no notes: not listed.
  const std::string voiding = "3524031122233300018155001000001000000001010";
  teste::GravarArquivo(mes + voiding.substr(0, 41) + "-procInutNFe.xml", "<procInutNFe/>");
  teste::GravarArquivo(mes + "110111" + teste::ChaveDeTeste(1) + "01-procEventoNFe.xml", "<procEventoNFe/>");
  teste::RoteiroInstalado roteiro;
  TFRelacaoArqXml dialogo(Contexto(), nullptr, QDate(2024, 3, 10));
  ASSERT_EQ(dialogo.sg->rowCount(), 3);
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(dialogo.sg->item(n - 1, 0)->text().toStdString(), teste::ChaveDeTeste(n));
    EXPECT_EQ(dialogo.sg->item(n - 1, 1)->text(), QStringLiteral("00000000%1").arg(n));
  }
  for (int linha = 0; linha < 3; ++linha) {
    dialogo.EscolherLinha(linha);
    roteiro->respostas = {kSimXml};
    ASSERT_TRUE(dialogo.Confirmar()) << Mensagens(*roteiro).join("|").toStdString();
  }
  EXPECT_EQ(TFRelacaoArqXml::ArquivoEscolhido().toStdString(), teste::ChaveDeTeste(3) + "-NFe.xml");

  TConsulta q(banco.dados(), "select * from VendaNfe order by numNota");
  q.Abrir();
  ASSERT_EQ(q.Quantidade(), 3);
  for (int n = 1; n <= 3; ++n, q.Proximo()) {
    EXPECT_EQ(q.Inteiro("numNota"), n);
    EXPECT_EQ(q.Texto("chaveNfe").toStdString(), teste::ChaveDeTeste(n));
    EXPECT_EQ(q.Inteiro("Status"), 0);
    EXPECT_EQ(q.Texto("descStatus"), QStringLiteral("Digitada"));
    EXPECT_EQ(q.Texto("cpfCNPJ"), QStringLiteral("11444777000161"));
    EXPECT_DOUBLE_EQ(q.Real("Valor"), 10.0);
    EXPECT_EQ(q.DataHora("dtEmissao").date(), QDate(2024, 3, 10));
    EXPECT_EQ(q.Texto("ambiente"), QStringLiteral("2"));
    EXPECT_EQ(q.Texto("CnpjEmitente"), QString::fromLatin1(teste::BancoDeTeste::kCnpj));
    EXPECT_EQ(q.Texto("Usuario"), QStringLiteral("MARIA"));
  }

  // The same note again, even after its row's number changed, is refused.
  Sql("update VendaNfe set numNota=99 where numNota=1");
  dialogo.EscolherLinha(0);
  roteiro->respostas = {kOkXml};
  EXPECT_FALSE(dialogo.Confirmar());
  EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, QStringLiteral("A nota Selecionada, já está relacionada"));
  EXPECT_EQ(Contar("select * from VendaNfe"), 3);
}

// The note's recipient is registered as the document names it: the
// longest name the note takes, whole; one longer than its column refused
// naming it, with no row.
TEST_F(DialogosArquivosXml, RelacaoGuardaONomeDoDocumentoInteiroOuRecusa) {
  const std::string mes = Raiz() + "/NFe/202403/";
  fs::create_directories(mes);
  const std::string homologacao = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
  const int largura = LarguraDaColuna(u"VendaNfe", u"Cliente");
  const QString nomes[] = {QString(60, QChar(u'Ã')), QString(largura + 1, QChar(u'N'))};
  for (int n = 1; n <= 2; ++n) {
    std::string xml = teste::NotaDeTeste(n);
    xml.replace(xml.find(homologacao), homologacao.size(), nomes[n - 1].toStdString());
    teste::GravarArquivo(mes + teste::ChaveDeTeste(n) + "-nfe.xml", xml);
  }
  teste::RoteiroInstalado roteiro;
  TFRelacaoArqXml dialogo(Contexto(), nullptr, QDate(2024, 3, 10));
  ASSERT_EQ(dialogo.sg->rowCount(), 2);
  dialogo.EscolherLinha(0);
  roteiro->respostas = {kSimXml};
  ASSERT_TRUE(dialogo.Confirmar()) << Mensagens(*roteiro).join("|").toStdString();
  TConsulta q(banco.dados(), "select Cliente from VendaNfe");
  q.Abrir();
  ASSERT_EQ(q.Quantidade(), 1);
  EXPECT_EQ(q.Texto("Cliente"), nomes[0]);

  roteiro->pedidos.clear();
  dialogo.EscolherLinha(1);
  roteiro->respostas = {kOkXml};
  EXPECT_FALSE(dialogo.Confirmar());
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, MensagemTextoLongo("Destinatário (xNome)", nomes[1], largura));
  EXPECT_EQ(Contar("select * from VendaNfe"), 1);
}

TEST_F(DialogosArquivosXml, CopiaSoOXmlAprovado) {
  const std::string baixados = banco.raiz() + "Downloads/";
  fs::create_directories(baixados);
  teste::GravarArquivo(baixados + teste::ChaveDeTeste(1) + ".xml", NotaAutorizadaXml(1));
  teste::GravarArquivo(baixados + teste::ChaveDeTeste(2) + ".xml", NotaAutorizadaXml(2));
  teste::GravarArquivo(baixados + "sem-protocolo.xml", teste::NotaDeTeste(3));
  const std::string destino = Raiz() + "/NFE/202403";
  fs::create_directories(destino);

  teste::RoteiroInstalado roteiro;
  TfrmCopiarXml dialogo(Contexto(), QString::fromStdString(teste::ChaveDeTeste(1)) + "-nfe.xml");
  EXPECT_EQ(roteiro->areaDeTransferencia.toStdString(), teste::ChaveDeTeste(1));
  ASSERT_EQ(roteiro->urls.size(), 1u);
  EXPECT_TRUE(roteiro->urls[0].toString().contains(QStringLiteral("portal/consultaRecaptcha.aspx?tipoConsulta=completa")));

  roteiro->respostas = {QString()};  // the folder choice given up
  dialogo.Pesquisar();
  EXPECT_EQ(dialogo.cdsDados->rowCount(), 0);
  roteiro->respostas = {QString::fromStdString(banco.raiz() + "Downloads")};
  dialogo.Pesquisar();
  ASSERT_EQ(dialogo.cdsDados->rowCount(), 3);
  EXPECT_EQ(dialogo.cdsDados->item(0, 0)->text(), QStringLiteral("1"));
  EXPECT_EQ(dialogo.cdsDados->item(1, 1)->text().toStdString(), teste::ChaveDeTeste(2));
  EXPECT_EQ(dialogo.cdsDados->item(2, 0)->text(), QStringLiteral("3"));
  EXPECT_TRUE(dialogo.cdsDados->item(2, 1)->text().isEmpty());

  const struct {
    int linha;
    QVariantList respostas;
    const char* mensagem;
  } recusas[] = {{2, {kOkXml}, "XML Não Aprovado"},
                 {0, {QStringLiteral("/tmp"), kOkXml}, "Selecione uma pasta dentro de "}};
  for (const auto& r : recusas) {
    dialogo.cdsDados->setCurrentCell(r.linha, 0);
    roteiro->respostas = {r.respostas.begin(), r.respostas.end()};
    dialogo.ConfirmarCopia();
    EXPECT_TRUE(roteiro->pedidos.back().mensagem.texto.startsWith(QString::fromUtf8(r.mensagem)));
  }
  EXPECT_FALSE(fs::exists(destino + "/" + teste::ChaveDeTeste(1) + "-nfe.xml"));

  dialogo.cdsDados->setCurrentCell(0, 0);
  roteiro->respostas = {QString::fromStdString(destino), kSimXml, kOkXml};
  dialogo.ConfirmarCopia();
  EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, QStringLiteral("Processo finalizado com sucesso"));
  EXPECT_EQ(roteiro->pedidos.back().mensagem.titulo, QStringLiteral("Parabéns"));
  const std::string copia = teste::LerArquivo(destino + "/" + teste::ChaveDeTeste(1) + "-nfe.xml");
  EXPECT_EQ(copia, NotaAutorizadaXml(1) + "\r\n");
}

}  // namespace
}  // namespace vizu
