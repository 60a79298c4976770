// The NF-e component's preparation on a real SQLite file: the settings it
// writes for production and homologation, the libraries by certificate
// type, an A1 issuer's note signed and checked by xmlsec1, and the
// certificate picker over a store folder of the test PKI.
#include "app/fiscal/UPreparacaoNFe.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "app/AplicacaoTeste.h"
#include "app/data/UDados.h"
#include "app/shell/UFuncoes.h"
#include "foundation/base/VIZuRecursos.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "webservices/PKITeste.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using teste::Pki;
using teste::PKITeste;

// Each test gets a fresh test database, an NF-e component and a preparation bound to both.
// preparacao_ is declared after banco_, nfe_ and ambiente_, so they are built before it; its
// lambda reads ambiente_ on every preparation, so a test can change the environment between calls.
class Preparacao : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store folder sits under the database's root and holds the two certificates of the test
    // PKI, one for a company and one for a person, so the picker later lists exactly two lines.
    store_ = banco_.raiz() + "store";
    fs::create_directories(store_ + "/My");
    fs::copy_file(Pki().cnpj.pfx, store_ + "/My/empresa.pfx");
    fs::copy_file(Pki().cpf.pfx, store_ + "/My/pessoa.p12");
    // The password file has one "serial=password" line per certificate, so the store can open both
    // files with the PKI's password.
    teste::GravarArquivo(banco_.raiz() + "senhas", Pki().cnpj.serie + "=" + PKITeste::kSenha + "\n" +
                                                      Pki().cpf.serie + "=" + PKITeste::kSenha + "\n");
    ::chmod((banco_.raiz() + "senhas").c_str(), 0600);
    // The component's certificate store reads the certificates from this folder and their
    // passwords from this file.
    nfe_.Configuracoes().Certificados().SetRepositorio({store_, banco_.raiz() + "senhas"});
    // These are the production and homologation XML folders; the preparation returns them with a
    // trailing slash.
    Executar("update ConfigNfe set LocalArqXML='/xml/producao', LocalArqXMLTeste='/xml/teste'");
  }
  // Positional values are bound to :P0, :P1 and so on by index. QEmitente is then reopened so the
  // preparation reads the changed issuer row rather than the one it had loaded.
  void Executar(const QString& sql, const QVariantList& valores = {}) {
    TConsulta q(banco_.dados(), sql);
    for (int i = 0; i < valores.size(); ++i) q.SetParametro(i, valores[i]);
    q.Executar();
    banco_.dados().QEmitente.Abrir();
  }
  // With no where clause, this sets the serial, the certificate type and the state MG on every
  // issuer row.
  void Emitente(const QString& serie, const QString& tipo) {
    Executar("update Emitente set SerirCert=:P0, tipoCertificado=:P1, UF='MG'", {serie, tipo});
  }

  teste::BancoDeTeste banco_;
  TVIZuNFe nfe_;
  QString ambiente_ = "2";
  TPreparacaoNFe preparacao_{nfe_, banco_.dados(), [this] { return ambiente_; }};
  std::string store_;
};

TEST_F(Preparacao, ConfiguracaoDeProducaoEHomologacao) {
  // The stored serial has spaces and lower-case letters; the preparation hands the component
  // "0A1B2C", trimmed and in upper case.
  Emitente(" 0a1b2c ", "");
  // Only "1" after trimming selects production. "01", an empty value and "2" all fall to
  // homologation and its test folder.
  const struct {
    QString ambiente;
    TfscTipoAmbiente esperado;
    const char* pasta;
  } casos[] = {{"1", taProducao, "/xml/producao/"},
               {" 1 ", taProducao, "/xml/producao/"},
               {"2", taHomologacao, "/xml/teste/"},
               {"", taHomologacao, "/xml/teste/"},
               {"01", taHomologacao, "/xml/teste/"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ambiente.toStdString());
    ambiente_ = c.ambiente;
    // Settings another operation left behind are all written again.
    nfe_.Configuracoes().Geral().SetModeloDF(moNFCe);
    nfe_.Configuracoes().WebServices().SetTimeOut(1000);
    nfe_.Configuracoes().Arquivos().SepararPorAno = true;
    // Each call rewrites the values changed just above. The model goes back to NF-e, the split by
    // year back to false, and the 1000 ms timeout becomes 18000.
    preparacao_.getPrepararAmbiente();
    const TConfiguracoesNFe& conf = nfe_.Configuracoes();
    EXPECT_EQ(conf.Geral().ModeloDF(), moNFe);
    EXPECT_EQ(conf.Geral().ForcarGerarTagRejeicao938, fgtSempre);
    EXPECT_EQ(conf.Geral().VersaoDF, ve400);
    EXPECT_EQ(conf.Certificados().NumeroSerie(), "0A1B2C");
    EXPECT_EQ(conf.Arquivos().PathSchemas(), CaminhoComBarra(PastaSchemasNFePadrao()));
    EXPECT_EQ(preparacao_.vLocalShemas(), CaminhoComBarra(PastaSchemasNFePadrao()));
    EXPECT_FALSE(conf.WebServices().Visualizar);
    EXPECT_EQ(conf.WebServices().UF(), "MG");
    EXPECT_TRUE(conf.Arquivos().Salvar);
    EXPECT_EQ(conf.WebServices().Ambiente, c.esperado);
    EXPECT_EQ(conf.Arquivos().PathSalvar(), c.pasta);
    EXPECT_FALSE(conf.Arquivos().SepararPorAno);
    EXPECT_TRUE(conf.Arquivos().SepararPorCNPJ);
    EXPECT_TRUE(conf.Arquivos().SepararPorMes());
    EXPECT_TRUE(conf.Arquivos().SepararPorModelo);
    EXPECT_FALSE(conf.Arquivos().SalvarEvento);
    EXPECT_EQ(conf.Arquivos().PathEvento, PastaRaiz() + "NFETavro/Eventos/");
    EXPECT_EQ(conf.WebServices().TimeOut(), 18000);
    EXPECT_EQ(conf.WebServices().AguardarConsultaRet, 5000u);
    EXPECT_EQ(conf.WebServices().IntervaloTentativas(), 3000u);
    EXPECT_EQ(conf.WebServices().Tentativas(), 10);
    EXPECT_TRUE(conf.WebServices().AjustaAguardaConsultaRet);
    EXPECT_EQ(nfe_.SSL().SSLCryptLib(), cryWinCrypt);
    EXPECT_EQ(conf.Geral().SSLCryptLib(), cryWinCrypt);
    EXPECT_EQ(conf.Geral().SSLHttpLib(), httpWinHttp);
    EXPECT_EQ(conf.Geral().SSLXmlSignLib(), xsLibXml2);
    EXPECT_EQ(conf.WebServices().SSLType(), LT_TLSv1_2);
  }
}

// The bundle that verifies the authority's servers comes from the
// connection settings; without the key the component keeps its own.
TEST_F(Preparacao, BundleDeAutoridadesDaConexao) {
  // Connection.ini has no CAFILE key yet, so the bundle set on the component beforehand stays.
  Emitente("", "A1");
  const std::string conexao = banco_.raiz() + "Connection.ini";
  nfe_.SSL().CAFile = "/anterior/ca.pem";
  preparacao_.getPrepararAmbiente();
  EXPECT_EQ(nfe_.SSL().CAFile, "/anterior/ca.pem");

  // The key's value is trimmed of spaces before it becomes the component's bundle.
  GravaIniConexao("SEFAZ", "CAFILE", " /etc/vizu/icp-brasil.pem ", conexao);
  preparacao_.getPrepararAmbiente();
  EXPECT_EQ(nfe_.SSL().CAFile, "/etc/vizu/icp-brasil.pem");

  GravaIniConexao("SEFAZ", "CAFILE", QString::fromStdString(Pki().caPem), conexao);
  // The transport is set to WinHttp before preparing, and the bundle is still taken from the
  // connection settings.
  nfe_.Configuracoes().Geral().SetSSLHttpLib(httpWinHttp);
  preparacao_.getPrepararAmbiente();
  EXPECT_EQ(nfe_.SSL().CAFile, Pki().caPem);
}

TEST_F(Preparacao, TipoDeCertificadoEscolheOTransporte) {
  const struct {
    const char* tipo;
    TSSLHttpLib http;
  } casos[] = {{"A1", httpOpenSSL}, {"a1", httpWinHttp}, {"A3", httpWinHttp}, {"", httpWinHttp}};
  for (const auto& c : casos) {
    Emitente("", c.tipo);
    preparacao_.getPrepararAmbiente();
    EXPECT_EQ(nfe_.Configuracoes().Geral().SSLHttpLib(), c.http) << c.tipo;
    EXPECT_EQ(nfe_.SSL().SSLHttpLib(), c.http) << c.tipo;
    EXPECT_EQ(nfe_.SSL().SSLXmlSignLib(), xsLibXml2) << c.tipo;
    EXPECT_EQ(nfe_.SSL().SSLType, LT_TLSv1_2) << c.tipo;
  }
}

// An issuer with an A1 certificate signs: the note's signature passes
// xmlsec1 trusting only the test CA.
TEST_F(Preparacao, EmitenteA1AssinaANota) {
  Emitente(QString::fromStdString(Pki().cnpj.serie), "A1");
  preparacao_.getPrepararAmbiente();
  // The component signs the test note's infNFe element. xmlsec1 then checks it, finding the
  // element by its Id attribute in the NF-e namespace, and must exit with 0.
  const std::string assinado = nfe_.SSL().Assinar(teste::NFeDeTeste(2), "NFe", "infNFe");
  const std::string pasta = teste::PastaTemporaria();
  teste::GravarArquivo(pasta + "/nota.xml", assinado);
  std::string saida;
  EXPECT_EQ(teste::Executar("xmlsec1 --verify --trusted-pem " + Pki().caPem +
                                " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe " + pasta + "/nota.xml",
                            &saida),
            0)
      << saida;
  fs::remove_all(pasta);
}

TEST_F(Preparacao, CertificadoEscolhidoGravadoComOEmitente) {
  teste::RoteiroInstalado roteiro;
  Emitente("ANTIGA", "A1");
  // An answer of -1 gives up the picker, so the call returns the serial already stored and writes
  // nothing.
  roteiro->respostas = {-1};
  EXPECT_EQ(preparacao_.SelecionarCertificado(true), "ANTIGA");  // giving up keeps the stored serial
  EXPECT_EQ(banco_.dados().QEmitente.Texto("SerirCert"), "ANTIGA");
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  const TPedidoEscolha& lista = roteiro->pedidos[0].escolha;
  ASSERT_EQ(lista.linhas.size(), 2u);

  int linhaEmpresa = -1;
  // The order of the lines is not fixed, so the company's line is found by its serial in column 0.
  // Column 2 of that line carries its CNPJ.
  for (int i = 0; i < 2; ++i) {
    if (lista.linhas[i][0].toStdString() == Pki().cnpj.serie) linhaEmpresa = i;
  }
  ASSERT_GE(linhaEmpresa, 0);
  EXPECT_EQ(lista.linhas[linhaEmpresa][2], "11222333000181");
  roteiro->respostas = {linhaEmpresa};
  EXPECT_EQ(preparacao_.SelecionarCertificado(true).toStdString(), Pki().cnpj.serie);
  EXPECT_EQ(banco_.dados().QEmitente.Texto("SerirCert").toStdString(), Pki().cnpj.serie);
  // After a certificate is chosen, the test expects the web services' SSL type to be LT_all.
  EXPECT_EQ(nfe_.Configuracoes().WebServices().SSLType(), LT_all);

  // No issuer selected: nothing is asked.
  EXPECT_EQ(preparacao_.SelecionarCertificado(false), "");
  EXPECT_EQ(roteiro->pedidos.size(), 2u);
}

TEST_F(Preparacao, SemLinhaDeConfiguracaoNadaEGravado) {
  teste::RoteiroInstalado roteiro;
  Emitente("ANTIGA", "");
  // Without a ConfigNfe row, saving fails. One message, answered with Ok, tells the user to
  // validate the schema settings, and the issuer keeps its old serial.
  Executar("delete from ConfigNfe");
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
  EXPECT_FALSE(preparacao_.GravarCertificado("NOVA"));
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  EXPECT_EQ(roteiro->pedidos[0].mensagem.texto,
            QString::fromUtf8("Necessário Validar arquivo de configuração de Schema\n"
                              "Clique em Sistema / Parâmetros da Nota"));
  EXPECT_EQ(roteiro->pedidos[0].mensagem.titulo, QString::fromUtf8("Atenção"));
  EXPECT_EQ(banco_.dados().QEmitente.Texto("SerirCert"), "ANTIGA");
}

}  // namespace
}  // namespace vizu
