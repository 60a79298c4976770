// The web-service call template relayed through a linked fiscal integrator
// (a simulated one in temporary folders): the parameters and the Base64
// envelope it receives, the reply taken from its seventh field, and the
// answers too short to hold one.
#include "webservices/services/VIZuDFeWebService.h"

#include <gtest/gtest.h>

#include <string>

#include "webservices/ConfiguracaoTeste.h"
#include "webservices/IntegradorTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/integrator/VIZuIntegrador.h"

namespace vizu {
namespace {

// A service of the smallest shape: fixed address, action and request; the
// reply is the raw answer.
class ServicoTeste : public TDFeWebService {
 public:
  // Layout 4.00: no SOAP header.
  explicit ServicoTeste(TVIZuDFe* dono) : TDFeWebService(dono) { FHeaderElement.clear(); }
  std::string NomeClasse() const override { return "TServicoTeste"; }

 protected:
  void DefinirURL() override {
    FURL = "https://127.0.0.1:1/ws";  // never reached: the integrator relays
    FVersaoServico = "4.00";
  }
  void DefinirServicoEAction() override {
    FServico = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
    FSoapAction = "*";
  }
  void DefinirDadosMsg() override { FDadosMsg = "<consStatServ><xServ>situa\xC3\xA7\xC3\xA3o</xServ></consStatServ>"; }
  void PrepararIntegrador() override {
    TDFeWebService::PrepararIntegrador();
    FPDFeOwner->Integrador()->NomeComponente = "NFCE";
    FPDFeOwner->Integrador()->SetNomeMetodo("NfeStatusServico", true);
  }
  bool TratarResposta() override {
    FRetWS = FRetornoWS;
    ExigirResposta();
    return true;
  }
};

class ServicoPeloIntegrador : public teste::TesteComRaiz, public teste::IntegradorSimulado {
 protected:
  void SetUp() override {
    TesteComRaiz::SetUp();
    dfe = std::make_unique<TVIZuDFe>();
    integ = std::make_unique<TVIZuIntegrador>();
    Preparar(*integ);
    dfe->SetIntegrador(integ.get());
  }
  void TearDown() override {
    integ.reset();
    dfe.reset();
    Encerrar();
    TesteComRaiz::TearDown();
  }
  // The answer of the integrator: its "|" fields.
  void Responder(const std::string& campos) {
    AtenderCom([campos](std::int32_t s, const std::string&) {
      return teste::RespostaDaSessao(s, "<Resposta><retorno>" + campos + "</retorno></Resposta>");
    });
  }
  std::string Parametro(const std::string& nome) {
    const std::string abre = "<Parametro><Nome>" + nome + "</Nome><Valor>";
    auto i = comandoRecebido.find(abre);
    if (i == std::string::npos) return "?";
    i += abre.size();
    return comandoRecebido.substr(i, comandoRecebido.find("</Valor>", i) - i);
  }

  std::unique_ptr<TVIZuDFe> dfe;
  std::unique_ptr<TVIZuIntegrador> integ;
};

TEST_F(ServicoPeloIntegrador, EnvelopeEmBase64ERespostaDoSetimoCampo) {
  ServicoTeste s(dfe.get());
  Responder("1|2|3|4|5|6|PHJldG9ybm8+b2s8L3JldG9ybm8+");
  EXPECT_TRUE(s.Executar());
  EXPECT_EQ(s.RetornoWS(), "<retorno>ok</retorno>");
  EXPECT_NE(comandoRecebido.find("<Componente Nome=\"NFCE\"><Metodo Nome=\"HNfeStatusServico\">"), std::string::npos)
      << comandoRecebido;
  EXPECT_EQ(Parametro("versaoDados"), "4.00");
  EXPECT_EQ(Parametro("cUF"), "35");
  // The envelope as sent, in 8-bit text: decoded by the base64 command.
  const std::string arq = IntegradorSimulado::pasta + "/dados.b64";
  teste::GravarArquivo(arq, Parametro("dados"));
  std::string envelope;
  ASSERT_EQ(teste::Executar("base64 -d '" + arq + "'", &envelope), 0);
  EXPECT_EQ(envelope.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope ", 0), 0u) << envelope;
  EXPECT_NE(envelope.find("<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
                          "<consStatServ><xServ>situa\xE7\xE3o</xServ></consStatServ></nfeDadosMsg>"),
            std::string::npos)
      << envelope;

  // A seventh field that is not Base64 is the reply as it is.
  Responder("1|2|3|4|5|6|resposta em texto");
  EXPECT_TRUE(s.Executar());
  EXPECT_EQ(s.RetornoWS(), "resposta em texto");
}

TEST_F(ServicoPeloIntegrador, RespostaCurtaDemaisFalha) {
  struct Caso {
    const char* campos;
    const char* erro;
  } casos[] = {
      {"1|2|Certificado recusado|4", "\r\nCertificado recusado"},
      {"1|2|Sem retorno|4|5|6", "\r\nSem retorno"},
      {"1|2", "\r\nResposta do Integrador inválida"},
      {"erro", "\r\nResposta do Integrador inválida"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.campos);
    ServicoTeste s(dfe.get());
    Responder(c.campos);
    EXPECT_EQ(teste::MensagemDe([&] { s.Executar(); }), c.erro);
  }
}

// Without an integrator (or once it is gone) the send goes over HTTPS.
TEST_F(ServicoPeloIntegrador, SemIntegradorEnviaPorHTTPS) {
  integ.reset();
  EXPECT_EQ(dfe->Integrador(), nullptr);
  ServicoTeste s(dfe.get());
  const std::string erro = teste::MensagemDe([&] { s.Executar(); });
  EXPECT_EQ(erro.rfind("\r\n", 0), 0u) << erro;  // the transport's failure
  EXPECT_EQ(comandoRecebido, "");
}

}  // namespace
}  // namespace vizu
