// The web-service call template relayed through a linked fiscal integrator
// (a simulated one in temporary folders): the parameters and the Base64
// envelope it receives, the reply taken from its seventh field, and the
// answers too short to hold one. And every NF-e service reading a reply
// whose result element holds the message as text (escaped, or in a CDATA
// section) from the local authority.
#include "webservices/services/VIZuDFeWebService.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "autoridade/VIZuAutoridadeLocal.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "webservices/ConfiguracaoTeste.h"
#include "webservices/DistribuicaoTeste.h"
#include "webservices/IntegradorTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/TransporteTeste.h"
#include "webservices/integrator/VIZuIntegrador.h"
#include "webservices/services/VIZuNFeAdmCSC.h"
#include "webservices/services/VIZuNFeAutorizacao.h"
#include "webservices/services/VIZuNFeCadastro.h"
#include "webservices/services/VIZuNFeConsulta.h"
#include "webservices/services/VIZuNFeDistribuicao.h"
#include "webservices/services/VIZuNFeEventos.h"
#include "webservices/services/VIZuNFeInutilizacao.h"
#include "webservices/services/VIZuNFeWebServices.h"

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
  // The request text is UTF-8, with two bytes for each accented letter; the envelope test expects
  // each as a single 8-bit byte after sending.
  void DefinirDadosMsg() override { FDadosMsg = "<consStatServ><xServ>situa\xC3\xA7\xC3\xA3o</xServ></consStatServ>"; }
  // The base preparation runs first, then the component and method are set; the envelope test
  // expects the command to name the method "HNfeStatusServico" after this call.
  void PrepararIntegrador() override {
    TDFeWebService::PrepararIntegrador();
    FPDFeOwner->Integrador()->NomeComponente = "NFCE";
    FPDFeOwner->Integrador()->SetNomeMetodo("NfeStatusServico", true);
  }
  // The raw answer is copied into FRetWS before ExigirResposta runs, so RetornoWS can be compared
  // with the seventh field exactly as the service decoded it.
  bool TratarResposta() override {
    FRetWS = FRetornoWS;
    ExigirResposta();
    return true;
  }
};

// Links a fresh component to an integrator that answers from temporary folders; the integrator is
// prepared before it is linked, and torn down before the component and before Encerrar stops the
// simulated side.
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
    // The integrator goes first: the HTTPS test shows that destroying it leaves the component's
    // Integrador() null, so the component never holds a dangling pointer.
    integ.reset();
    dfe.reset();
    Encerrar();
    TesteComRaiz::TearDown();
  }
  // The answer of the integrator: its "|" fields.
  void Responder(const std::string& campos) {
    // Each session gets the same fields wrapped as the retorno of a Resposta, whatever command it
    // carried; a later call replaces this handler.
    AtenderCom([campos](std::int32_t s, const std::string&) {
      return teste::RespostaDaSessao(s, "<Resposta><retorno>" + campos + "</retorno></Resposta>");
    });
  }
  // Returns the Valor text of the first Parametro with this Nome in the last command; for
  // "<Parametro><Nome>cUF</Nome><Valor>35</Valor>" it gives "35". "?" marks an absent parameter so
  // the comparison fails with a visible value.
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
  // Fields one to six are placeholders; only the seventh is read, and being Base64 it is decoded
  // into the reply checked next.
  Responder("1|2|3|4|5|6|PHJldG9ybm8+b2s8L3JldG9ybm8+");
  EXPECT_TRUE(s.Executar());
  EXPECT_EQ(s.RetornoWS(), "<retorno>ok</retorno>");
  EXPECT_NE(comandoRecebido.find("<Componente Nome=\"NFCE\"><Metodo Nome=\"HNfeStatusServico\">"), std::string::npos)
      << comandoRecebido;
  EXPECT_EQ(Parametro("versaoDados"), "4.00");
  // No state is set on dfe: versaoDados comes from DefinirURL, and cUF comes from the component's
  // own configuration.
  EXPECT_EQ(Parametro("cUF"), "35");
  // The envelope as sent, in 8-bit text: decoded by the base64 command.
  const std::string arq = IntegradorSimulado::pasta + "/dados.b64";
  // Decoding uses the external base64 command rather than the library's decoder, so the check does
  // not depend on the code under test; the command must exist and exit with 0.
  teste::GravarArquivo(arq, Parametro("dados"));
  std::string envelope;
  ASSERT_EQ(teste::Executar("base64 -d '" + arq + "'", &envelope), 0);
  EXPECT_EQ(envelope.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope ", 0), 0u) << envelope;
  // The request sits inside nfeDadosMsg, whose namespace is the FServico value, and its accented
  // letters arrive as single bytes.
  EXPECT_NE(envelope.find("<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
                          "<consStatServ><xServ>situa\xE7\xE3o</xServ></consStatServ></nfeDadosMsg>"),
            std::string::npos)
      << envelope;

  // A seventh field that is not Base64 is the reply as it is.
  Responder("1|2|3|4|5|6|resposta em texto");
  EXPECT_TRUE(s.Executar());
  EXPECT_EQ(s.RetornoWS(), "resposta em texto");
}

// Answers with fewer than seven fields fail: with a third field, the error is that field's text;
// with two fields or no "|" at all, a fixed message. Each error begins with "\r\n", e.g. "1|2|Sem
// retorno|4|5|6" gives "\r\nSem retorno".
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
    // A fresh service each time, so a failure from one case cannot carry into the next.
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

// ---- The message as the text of the result element ---------------------------------------------

using autoridade::TServico;

const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
const std::string kChave = teste::kChaveTeste;
// The status text as the message writes it, and as read.
const std::string kMotivo = "Situa\xC3\xA7\xC3\xA3o &amp; \"motivo\"";
// The same text after exactly one decoding step: "&amp;" becomes "&", and the quotes stay as they
// are.
const std::string kMotivoLido = "Situa\xC3\xA7\xC3\xA3o & \"motivo\"";

// The value goes in unescaped, so callers pass text already escaped, such as kMotivo or "LOJA
// &amp; CIA".
std::string E(const std::string& nome, const std::string& valor) { return "<" + nome + ">" + valor + "</" + nome + ">"; }

// What a call left: the service that ran, its status and its status text.
struct Resultado {
  const TDFeWebService* servico;
  int cStat;
  std::string xMotivo;
};

// One row for each NF-e service: the authority route it is served on, the reply markup, the
// expected cStat, a call that runs the service and returns a Resultado, and the extra check.
struct ServicoComMensagem {
  const char* nome;
  TServico servico;
  std::string mensagem;  // the reply message as markup
  int cStat;
  std::function<Resultado(TVIZuNFe&)> chamar;
  // What the service took from the message beyond its status.
  std::function<void(TVIZuNFe&)> conferir;
};

// Lets gtest show the case by name instead of dumping its bytes.
void PrintTo(const ServicoComMensagem& caso, std::ostream* os) { *os << caso.nome; }

// Nine cases. Each puts kMotivo in the top-level xMotivo. protNFe is shared by Recibo and
// ConsultaProtocolo and carries a plain status text of its own, so only the outer status is
// checked against kMotivoLido.
std::vector<ServicoComMensagem> ServicosComMensagem() {
  const std::string dh = "2024-03-10T12:00:00-03:00";
  const std::string comum = E("tpAmb", "2") + E("verAplic", "SVRS202403");
  const std::string protNFe = "<protNFe versao=\"4.00\"><infProt>" + comum + E("chNFe", kChave) + E("dhRecbto", dh) +
                              E("nProt", "135240000000555") + E("digVal", "bm90IGEgcmVhbCBkaWdlc3Q=") +
                              E("cStat", "100") + E("xMotivo", "Autorizado o uso da NF-e") + "</infProt></protNFe>";
  return {
      {"Status", TServico::StatusServico,
       "<retConsStatServ xmlns=\"" + kNs + "\" versao=\"4.00\">" + comum + E("cStat", "107") + E("xMotivo", kMotivo) +
           E("cUF", "35") + E("dhRecbto", dh) + E("tMed", "1") + "</retConsStatServ>",
       107,
       [](TVIZuNFe& nfe) {
         TNFeStatusServico& s = nfe.WebServices().StatusServico();
         EXPECT_TRUE(s.Executar());
         return Resultado{&s, s.cStat(), s.xMotivo()};
       },
       [](TVIZuNFe& nfe) { EXPECT_EQ(nfe.WebServices().StatusServico().TMed(), 1); }},
      {"Autorizacao", TServico::Autorizacao,
       "<retEnviNFe xmlns=\"" + kNs + "\" versao=\"4.00\">" + comum + E("cStat", "103") + E("xMotivo", kMotivo) +
           E("cUF", "35") + E("dhRecbto", dh) + "<infRec>" + E("nRec", "351000000000077") + E("tMed", "1") +
           "</infRec></retEnviNFe>",
       103,
       [](TVIZuNFe& nfe) {
         TNFeRecepcao& s = nfe.WebServices().Enviar();
         // Lot "1" is given before sending; the reply's nRec is then expected back as Recibo().
         s.SetLote("1");
         EXPECT_TRUE(s.Executar());
         return Resultado{&s, s.cStat(), s.xMotivo()};
       },
       [](TVIZuNFe& nfe) { EXPECT_EQ(nfe.WebServices().Enviar().Recibo(), "351000000000077"); }},
      {"Recibo", TServico::RetAutorizacao,
       "<retConsReciNFe xmlns=\"" + kNs + "\" versao=\"4.00\">" + comum + E("nRec", "351000000000077") +
           E("cStat", "104") + E("xMotivo", kMotivo) + E("cUF", "35") + E("dhRecbto", dh) + protNFe +
           "</retConsReciNFe>",
       104,
       [](TVIZuNFe& nfe) {
         TNFeRecibo& s = nfe.WebServices().Recibo();
         s.SetRecibo("351000000000077");
         EXPECT_TRUE(s.Executar());
         return Resultado{&s, s.cStat(), s.xMotivo()};
       },
       [](TVIZuNFe& nfe) {
         const auto& prots = nfe.WebServices().Recibo().NFeRetorno().ProtDFe;
         ASSERT_EQ(prots.Count(), 1);
         EXPECT_EQ(prots.GetItem(0)->nProt, "135240000000555");
       }},
      {"ConsultaProtocolo", TServico::ConsultaProtocolo,
       "<retConsSitNFe xmlns=\"" + kNs + "\" versao=\"4.00\">" + comum + E("cStat", "100") + E("xMotivo", kMotivo) +
           E("cUF", "35") + E("dhRecbto", dh) + E("chNFe", kChave) + protNFe + "</retConsSitNFe>",
       100,
       [](TVIZuNFe& nfe) {
         TNFeConsulta& s = nfe.WebServices().Consulta();
         s.SetNFeChave(kChave);
         EXPECT_TRUE(s.Executar());
         return Resultado{&s, s.cStat(), s.XMotivo()};
       },
       [](TVIZuNFe& nfe) { EXPECT_EQ(nfe.WebServices().Consulta().Protocolo(), "135240000000555"); }},
      {"Evento", TServico::RecepcaoEvento,
       "<retEnvEvento xmlns=\"" + kNs + "\" versao=\"1.00\">" + E("idLote", "7") + comum + E("cOrgao", "35") +
           E("cStat", "128") + E("xMotivo", kMotivo) + "<retEvento versao=\"1.00\"><infEvento>" + comum +
           E("cOrgao", "35") + E("cStat", "135") + E("xMotivo", "Evento registrado e vinculado a NF-e") +
           E("chNFe", kChave) + E("tpEvento", "110111") + E("xEvento", "Cancelamento registrado") +
           E("nSeqEvento", "1") + E("dhRegEvento", dh) + E("nProt", "135240000000556") +
           "</infEvento></retEvento></retEnvEvento>",
       128,
       [](TVIZuNFe& nfe) {
         // The event is added to the component's own event list; EnviarEvento(7) sends it as lot
         // 7, matching idLote 7 in the reply.
         TInfEvento& e = nfe.EventoNFe().Evento.New()->InfEvento;
         e.tpEvento = teCancelamento;
         e.chNFe = kChave;
         e.CNPJ = "11222333000181";
         e.nSeqEvento = 1;
         e.dhEvento = EncodeDateTime(2024, 3, 10, 11, 30, 0, 0);
         e.detEvento.nProt = "135240000000555";
         e.detEvento.xJust = "Cancelamento por erro de digitacao";
         EXPECT_TRUE(nfe.EnviarEvento(7));
         TNFeEnvEvento& s = nfe.WebServices().EnvEvento();
         return Resultado{&s, s.cStat(), s.xMotivo()};
       },
       [](TVIZuNFe& nfe) {
         // The inner retEvento carries cStat 135 and its own nProt, unlike the lot's 128; these
         // must land on the first event's RetInfEvento, along with its XML.
         const TRetInfEvento& r = nfe.EventoNFe().Evento.Items(0)->RetInfEvento;
         EXPECT_EQ(r.cStat, 135);
         EXPECT_EQ(r.nProt, "135240000000556");
         EXPECT_NE(r.XML.find("<nProt>135240000000556</nProt>"), std::string::npos) << r.XML;
       }},
      {"Inutilizacao", TServico::Inutilizacao,
       "<retInutNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><infInut>" + comum + E("cStat", "102") +
           E("xMotivo", kMotivo) + E("cUF", "35") + E("ano", "24") + E("CNPJ", "11222333000181") + E("mod", "55") +
           E("serie", "1") + E("nNFIni", "10") + E("nNFFin", "12") + E("dhRecbto", dh) +
           E("nProt", "135240000000557") + "</infInut></retInutNFe>",
       102,
       [](TVIZuNFe& nfe) {
         // Year 2024, series 1, numbers 10 to 12 line up with ano 24, serie 1, nNFIni 10 and
         // nNFFin 12 in the reply.
         EXPECT_TRUE(nfe.Inutilizar("11222333000181", "Numeracao pulada por falha do sistema", 2024, 1, 10, 12));
         TNFeInutilizacao& s = nfe.WebServices().Inutilizacao();
         return Resultado{&s, s.cStat(), s.xMotivo()};
       },
       [](TVIZuNFe& nfe) { EXPECT_EQ(nfe.WebServices().Inutilizacao().Protocolo, "135240000000557"); }},
      {"Cadastro", TServico::ConsultaCadastro,
       "<retConsCad xmlns=\"" + kNs + "\" versao=\"2.00\"><infCons>" + E("verAplic", "SVRS202403") +
           E("cStat", "111") + E("xMotivo", kMotivo) + E("UF", "SP") + E("CNPJ", teste::kCNPJInteressado) +
           E("dhCons", dh) + E("cUF", "35") + "<infCad>" + E("IE", "111111111111") +
           E("CNPJ", teste::kCNPJInteressado) + E("UF", "SP") + E("cSit", "1") + E("xNome", "LOJA &amp; CIA") +
           "</infCad></infCons></retConsCad>",
       111,
       [](TVIZuNFe& nfe) {
         TNFeConsultaCadastro& s = nfe.WebServices().ConsultaCadastro();
         s.SetCNPJ(teste::kCNPJInteressado);
         EXPECT_TRUE(s.Executar());
         return Resultado{&s, s.cStat(), s.xMotivo()};
       },
       [](TVIZuNFe& nfe) {
         const auto& cad = nfe.WebServices().ConsultaCadastro().RetConsCad().InfCad;
         ASSERT_EQ(cad.Count(), 1);
         EXPECT_EQ(cad.GetItem(0)->xNome, "LOJA & CIA");
       }},
      {"Distribuicao", TServico::DistribuicaoDFe,
       "<retDistDFeInt xmlns=\"" + kNs + "\" versao=\"1.01\">" + comum + E("cStat", "138") + E("xMotivo", kMotivo) +
           E("dhResp", dh) + E("ultNSU", "000000000000001") + E("maxNSU", "000000000000001") + "<loteDistDFeInt>" +
           teste::DocZip("000000000000001", "resEvento_v1.01.xsd", teste::ResumoEvento()) +
           "</loteDistDFeInt></retDistDFeInt>",
       138,
       [](TVIZuNFe& nfe) {
         // Asks for documents after NSU "0"; the reply returns one resEvento document with NSU 1.
         EXPECT_TRUE(nfe.DistribuicaoDFePorUltNSU(35, teste::kCNPJInteressado, "0"));
         TDistribuicaoDFe& s = nfe.WebServices().DistribuicaoDFe();
         return Resultado{&s, s.retDistDFeInt().cStat, s.retDistDFeInt().xMotivo};
       },
       [](TVIZuNFe& nfe) {
         const auto& docs = nfe.WebServices().DistribuicaoDFe().retDistDFeInt().docZip;
         ASSERT_EQ(docs.Count(), 1);
         EXPECT_EQ(docs.GetItem(0)->resEvento.tpEvento, teCancelamento);
       }},
      {"CSC", TServico::AdministrarCSC,
       "<retAdmCscNFCe xmlns=\"" + kNs + "\" versao=\"1.00\">" + E("tpAmb", "2") + E("indOp", "1") +
           E("cStat", "150") + E("xMotivo", kMotivo) + "<dadosCsc>" + E("idCsc", "000001") +
           E("codigoCsc", "0123456789ABCDEF") + "</dadosCsc></retAdmCscNFCe>",
       150,
       [](TVIZuNFe& nfe) {
         // The CSC route appears only under [NFCe_SP_H], so the model is switched to NFC-e before
         // the call.
         nfe.Configuracoes().Geral().SetModeloDF(moNFCe);
         EXPECT_TRUE(nfe.AdministrarCSC("11222333", ioConsultaCSC, 0, ""));
         TAdministrarCSCNFCe& s = nfe.WebServices().AdministrarCSCNFCe();
         return Resultado{&s, s.retAdmCSCNFCe().cStat, s.retAdmCSCNFCe().xMotivo};
       },
       [](TVIZuNFe& nfe) {
         const auto& dados = nfe.WebServices().AdministrarCSCNFCe().retAdmCSCNFCe().dadosCsc;
         ASSERT_EQ(dados.Count(), 1);
         EXPECT_EQ(dados.GetItem(0)->codigoCsc, "0123456789ABCDEF");
       }},
  };
}

// How the result element carries the message.
enum class TFormaMensagem { Escapada, EscapadaComDeclaracao, CDATA };

// Escapada escapes the message, EscapadaComDeclaracao prepends an XML declaration and then escapes
// both, and CDATA wraps the message unchanged; the final return is reached only for a value
// outside the three.
std::string NaForma(TFormaMensagem forma, const std::string& mensagem) {
  switch (forma) {
    case TFormaMensagem::Escapada: return EscaparXml(mensagem);
    case TFormaMensagem::EscapadaComDeclaracao:
      return EscaparXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + mensagem);
    case TFormaMensagem::CDATA: return "<![CDATA[" + mensagem + "]]>";
  }
  return mensagem;
}

// Prints the enum's number.
void PrintTo(TFormaMensagem forma, std::ostream* os) { *os << static_cast<int>(forma); }

// The local authority serving every NF-e service to a component set up for
// SP in homologation.
class MensagemComoTexto : public teste::TesteComRaiz,
                          public ::testing::WithParamInterface<std::tuple<ServicoComMensagem, TFormaMensagem>> {
 protected:
  // Starts the local authority, then builds one URL table: the NF-e services under [NFe_SP_H], CSC
  // under [NFCe_SP_H] and distribution under [NFe_AN_H]. The same table goes to the authority and
  // to the component, so both agree on every route.
  void SetUp() override {
    TesteComRaiz::SetUp();
    sefaz = std::make_unique<autoridade::TAutoridadeLocal>(teste::ConfiguracaoAutoridade());
    sefaz->Iniciar();
    std::string tabela = "[NFe_SP_H]\n";
    for (const char* s : {"NfeStatusServico_4.00", "NfeAutorizacao_4.00", "NfeRetAutorizacao_4.00",
                          "NfeConsultaProtocolo_4.00", "RecepcaoEvento_1.00", "NfeInutilizacao_4.00",
                          "NfeConsultaCadastro_4.00"})
      tabela += std::string(s) + "=" + sefaz->URL(std::string("/ws/") + s) + "\n";
    tabela += "[NFCe_SP_H]\nAdministrarCSCNFCe_1.00=" + sefaz->URL("/ws/csc") + "\n" +
              "[NFe_AN_H]\nNFeDistribuicaoDFe_1.01=" + sefaz->URL("/ws/distribuicao") + "\n";
    sefaz->CarregarTabela(tabela);
    nfe = std::make_unique<TVIZuNFe>();
    // Files the component saves go under the test root; the schemas folder comes from the test
    // helpers.
    teste::ConfigurarComponente(*nfe, tabela, pasta + "/salvar");
    nfe->Configuracoes().Arquivos().SetPathSchemas(teste::PastaSchemas());
  }
  void TearDown() override {
    // The component goes first, while the authority it talks to still exists.
    nfe.reset();
    sefaz.reset();
    TesteComRaiz::TearDown();
  }

  std::unique_ptr<autoridade::TAutoridadeLocal> sefaz;
  std::unique_ptr<TVIZuNFe> nfe;
};

// The message is read as if it had come as markup: the status and its text
// (decoded once: "&amp;" in the message is "&"), what else the service
// takes from it, and RetWS holding the message itself, without the
// declaration some servers put in front.
TEST_P(MensagemComoTexto, LidaComoSeViesseEmMarcacao) {
  // Routes the message in the chosen form to this case's service, runs the call, then checks the
  // status, the decoded text and the service's own extra data.
  const auto& [caso, forma] = GetParam();
  autoridade::TRoteiro roteiro;
  roteiro.Mensagem = NaForma(forma, caso.mensagem);
  sefaz->Roteirizar(caso.servico, roteiro);

  const Resultado r = caso.chamar(*nfe);
  EXPECT_EQ(r.cStat, caso.cStat);
  EXPECT_EQ(r.xMotivo, kMotivoLido);
  // RetWS must equal the plain markup: unescaped once, CDATA removed and any leading declaration
  // dropped.
  EXPECT_EQ(r.servico->RetWS(), caso.mensagem);
  caso.conferir(*nfe);
  // The authority must have logged exactly one request, so a retry or a follow-up call during the
  // service would fail here.
  EXPECT_EQ(sefaz->TotalRegistros(), 1u);
}

// Builds names such as "Status_CDATA"; kFormas is indexed by the enum value, so it must follow the
// enum's order.
std::string NomeDoCaso(const ::testing::TestParamInfo<MensagemComoTexto::ParamType>& info) {
  static const char* const kFormas[] = {"Escapada", "EscapadaComDeclaracao", "CDATA"};
  return std::string(std::get<0>(info.param).nome) + "_" + kFormas[static_cast<int>(std::get<1>(info.param))];
}

// Every service in every form: 9 × 3 = 27 tests.
INSTANTIATE_TEST_SUITE_P(TodosOsServicos, MensagemComoTexto,
                         ::testing::Combine(::testing::ValuesIn(ServicosComMensagem()),
                                            ::testing::Values(TFormaMensagem::Escapada,
                                                              TFormaMensagem::EscapadaComDeclaracao,
                                                              TFormaMensagem::CDATA)),
                         NomeDoCaso);

}  // namespace
}  // namespace vizu
