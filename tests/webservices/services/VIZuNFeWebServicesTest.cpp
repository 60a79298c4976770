// The call template and the NF-e status service with an injected transmit
// handler: the SOAP envelope (layouts 4.00 and 3.10, the request checked
// against the official schema), the reply fields, the request and reply
// files, the component's status, the transmit-error handler's bounded
// retries, the failures that end a call, and the raw send.
#include "webservices/services/VIZuNFeWebServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/ConfiguracaoTeste.h"
#include "webservices/PKITeste.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;

using teste::LerArquivo;
using teste::MensagemDe;

constexpr const char* kTabelaStatus =
    "[NFe_SP_H]\n"
    "NfeStatusServico_4.00=https://sp.teste/status4\n"
    "NfeStatusServico_3.10=https://sp.teste/status310\n"
    "[NFe_AC_H]\nUsar=NFe_SVRS_H\n"
    "[NFe_SVRS_H]\nNfeStatusServico_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico4.asmx\n"
    "[NFe_BA_H]\nSoapAction=SOAP_V4_BA\nNfeStatusServico_4.00=https://ba.teste/status4\n"
    "[SOAP_V4_BA]\nNfeStatusServico_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/acaoBA\n";

// Namespace attributes of the soap12:Envelope root; the expected envelope in the first test is
// built around them.
const std::string kEnvelopeAtributos =
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";
// The start of every failed status call's message; each test appends the cause it expects after
// the second CRLF.
const std::string kErroStatus = "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n";

// Builds a SOAP 1.2 status reply: xMotivo is "Serviço em Operação" only for cStat 107 and "Serviço
// Paralisado" for any other code, and xObs is written only when non-empty; e.g. Resposta(108, ...,
// 0, "Manutenção programada") gives the paralysed reply with an observation.
std::string Resposta(int cStat, const std::string& dhRecbto = "2024-03-10T12:00:05-03:00", int tMed = 1,
                     const std::string& xObs = "") {
  return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
         "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
         "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
         "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>" +
         std::to_string(cStat) + "</cStat><xMotivo>" + (cStat == 107 ? "Serviço em Operação" : "Serviço Paralisado") +
         "</xMotivo><cUF>35</cUF><dhRecbto>" + dhRecbto + "</dhRecbto><tMed>" + std::to_string(tMed) +
         "</tMed>" + (xObs.empty() ? "" : "<xObs>" + xObs + "</xObs>") +
         "</retConsStatServ></nfeResultMsg></soap:Body></soap:Envelope>";
}

// Status calls without a network: OnTransmit records what would be sent and answers from the
// queued replies, so each test sets respostas or falhasAntes before calling Executar.
class ServicoNFe : public teste::TesteComRaiz {
 protected:
  void SetUp() override {
    TesteComRaiz::SetUp();
    nfe = std::make_unique<TVIZuNFe>();
    auto& conf = nfe->Configuracoes();
    std::vector<std::string> linhas;
    std::istringstream in(kTabelaStatus);
    // SetParams takes the table as lines, so the string is split on newlines first.
    for (std::string l; std::getline(in, l);) linhas.push_back(l);
    conf.WebServices().SetParams(linhas);
    conf.WebServices().SetUF("SP");
    conf.WebServices().Ambiente = taHomologacao;
    conf.Arquivos().SetPathSalvar(pasta + "/salvar");
    conf.Geral().Salvar = true;
    conf.WebServices().Salvar = true;
    // A fixed clock; it gives every saved file the prefix 20240310120000.
    nfe->Relogio = [] { return EncodeDateTime(2024, 3, 10, 12, 0, 0, 0); };
    // While falhasAntes is positive each transmission is counted down and fails with internal code
    // 1 and no reply; otherwise HTTP 200 with the first queued reply, or a 107 when none is
    // queued. front() is never removed, so one queued reply answers every later call.
    nfe->OnTransmit = [this](const std::string& dados, const std::string& url, const std::string& acao,
                             const std::string&, std::string& resposta, int& http, int& interno) {
      enviados.push_back(dados);
      urls.push_back(url);
      acoes.push_back(acao);
      if (falhasAntes > 0) {
        --falhasAntes;
        interno = 1;
        return;
      }
      http = 200;
      resposta = respostas.empty() ? Resposta(107) : respostas.front();
    };
    // Records each status the component passes through, in order.
    nfe->OnStatusChange = [this](TVIZuDFe&) { status.push_back(nfe->Status()); };
  }

  // Uses the error_code overload so a folder that was never created gives an empty set rather than
  // an exception.
  std::set<std::string> Arquivos() {
    std::set<std::string> r;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(pasta + "/salvar", ec)) r.insert(e.path().filename().string());
    return r;
  }

  std::unique_ptr<TVIZuNFe> nfe;
  std::vector<std::string> enviados, urls, acoes, respostas;
  std::vector<TStatusVIZuNFe> status;
  // How many of the next transmissions fail before the handler starts replying.
  int falhasAntes = 0;
};

TEST_F(ServicoNFe, StatusEmOperacaoEnvelopeArquivosEStatus) {
  std::vector<std::string> log, exibidas;
  nfe->OnGerarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };
  nfe->ExibirMensagem = [&](const std::string& texto) { exibidas.push_back(texto); };
  nfe->Configuracoes().WebServices().Visualizar = true;
  TNFeStatusServico& s = nfe->WebServices().StatusServico();
  ASSERT_TRUE(s.Executar());
  // Visualizar is on, so the same summary reaches both the log and the message display.
  const std::string textoDeLog =
      "Versão Layout: 4.00 \r\nAmbiente: 2\r\nVersão Aplicativo: SP_NFE_PL009_V4 \r\nStatus Código: 107\r\n"
      "Status Descrição: Serviço em Operação\r\nUF: SP\r\nRecebimento: 10/03/2024 12:00:05\r\nTempo Médio: 1\r\n"
      "Retorno: \r\nObservação: \r\n";
  EXPECT_EQ(log, (std::vector<std::string>{"Inicio TNFeStatusServico", textoDeLog}));
  EXPECT_EQ(exibidas, (std::vector<std::string>{textoDeLog}));

  // tpAmb 2 comes from taHomologacao and cUF 35 from SP.
  const std::string corpo =
      "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
      "<xServ>STATUS</xServ></consStatServ>";
  ASSERT_EQ(enviados.size(), 1u);
  EXPECT_EQ(enviados[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope " + kEnvelopeAtributos +
                             "><soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                             "NFeStatusServico4\">" + corpo + "</nfeDadosMsg></soap12:Body></soap12:Envelope>");
  EXPECT_EQ(urls[0], "https://sp.teste/status4");
  EXPECT_EQ(acoes[0], "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");
  EXPECT_EQ(s.VersaoServico(), "4.00");

  EXPECT_EQ(s.cStat(), 107);
  EXPECT_EQ(s.xMotivo(), "Serviço em Operação");
  EXPECT_EQ(s.versao(), "4.00");
  EXPECT_EQ(s.verAplic(), "SP_NFE_PL009_V4");
  EXPECT_EQ(s.cUF(), 35);
  EXPECT_EQ(s.TMed(), 1);
  EXPECT_EQ(DataHoraFormatada(s.dhRecbto()), "10/03/2024 12:00:05");
  EXPECT_EQ(s.Msg(), "Serviço em Operação\r\n");
  // One change to the service's status when the call starts and one back to idle when it ends.
  EXPECT_EQ(status, (std::vector<TStatusVIZuNFe>{stNFeStatusServico, stIdle}));

  const std::string p = pasta + "/salvar/20240310120000";
  EXPECT_EQ(Arquivos(), (std::set<std::string>{"20240310120000-ped-sta.xml", "20240310120000-ped-sta-soap.xml",
                                               "20240310120000-sta.xml", "20240310120000-sta-soap.xml"}));
  // Four files: the bare request with an XML declaration, the envelope exactly as sent, the raw
  // reply with a declaration prepended, and the extracted reply group.
  EXPECT_EQ(LerArquivo(p + "-ped-sta.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + corpo);
  EXPECT_EQ(LerArquivo(p + "-ped-sta-soap.xml"), enviados[0]);
  EXPECT_EQ(LerArquivo(p + "-sta-soap.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Resposta(107));
  EXPECT_NE(LerArquivo(p + "-sta.xml").find("<cStat>107</cStat>"), std::string::npos);

  // The request meets the official schema.
  std::string saida;
  // Needs xmllint on the PATH; a non-zero exit prints its output.
  EXPECT_EQ(teste::Executar("xmllint --noout --schema '" + teste::PastaSchemas() + "/consStatServ_v4.00.xsd' '" + p +
                                "-ped-sta.xml'",
                            &saida),
            0)
      << saida;
  EXPECT_EQ(teste::Executar("xmllint --noout '" + p + "-ped-sta-soap.xml'", &saida), 0) << saida;
}

TEST_F(ServicoNFe, StatusParalisadoRetornaFalsoComAMensagem) {
  // With 108 the call returns false and Msg joins xMotivo, a CRLF and xObs.
  respostas = {Resposta(108, "2024-03-10T12:00:05-03:00", 0, "Manutenção programada")};
  TNFeStatusServico& s = nfe->WebServices().StatusServico();
  EXPECT_FALSE(s.Executar());
  EXPECT_EQ(s.cStat(), 108);
  EXPECT_EQ(s.Msg(), "Serviço Paralisado\r\nManutenção programada");
  EXPECT_EQ(s.xObs(), "Manutenção programada");
  EXPECT_EQ(nfe->Status(), stIdle);
}

TEST_F(ServicoNFe, LayoutAnteriorTemCabecalhoEAcaoDoBA) {
  // Layout 3.10 selects the 3.10 address, the older action name and a header carrying cUF and
  // versaoDados.
  nfe->Configuracoes().Geral().VersaoDF = ve310;
  ASSERT_TRUE(nfe->WebServices().StatusServico().Executar());
  EXPECT_EQ(urls.back(), "https://sp.teste/status310");
  EXPECT_EQ(acoes.back(), "http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2");
  EXPECT_NE(enviados.back().find("<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                                 "NfeStatusServico2\"><cUF>35</cUF><versaoDados>3.10</versaoDados></nfeCabecMsg>"
                                 "</soap12:Header><soap12:Body>"),
            std::string::npos)
      << enviados.back();

  // Layout 4.00 again: no header, and the Bahia section's own action.
  nfe->Configuracoes().Geral().VersaoDF = ve400;
  // Switching UF to BA takes the address and the action from the Bahia sections.
  nfe->Configuracoes().WebServices().SetUF("BA");
  ASSERT_TRUE(nfe->WebServices().StatusServico().Executar());
  EXPECT_EQ(enviados.back().find("Header"), std::string::npos);
  EXPECT_EQ(acoes.back(), "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/acaoBA");
}

// With both flags off nothing is written; with only the web-service flag on, only the two SOAP
// files appear, so the bare request and reply files depend on the general flag too.
TEST_F(ServicoNFe, ArquivosSegundoAsOpcoesDeSalvar) {
  auto& conf = nfe->Configuracoes();
  conf.Geral().Salvar = false;
  conf.WebServices().Salvar = false;
  ASSERT_TRUE(nfe->WebServices().StatusServico().Executar());
  EXPECT_TRUE(Arquivos().empty());
  conf.WebServices().Salvar = true;
  ASSERT_TRUE(nfe->WebServices().StatusServico().Executar());
  EXPECT_EQ(Arquivos(), (std::set<std::string>{"20240310120000-ped-sta-soap.xml", "20240310120000-sta-soap.xml"}));
}

TEST_F(ServicoNFe, HoraDoAutorizadorSVRSCorrigida) {
  struct Caso {
    std::string uf, dhRecbto, esperado;
  };
  const Caso casos[] = {
      {"AC", "2024-03-10T13:10:00-03:00", "10/03/2024 12:10:00"},  // 70 min ahead: one hour back
      {"AC", "2024-03-10T12:40:00-03:00", "10/03/2024 12:40:00"},  // 40 min: unchanged
      {"SP", "2024-03-10T13:10:00-03:00", "10/03/2024 13:10:00"},  // another authorizer: unchanged
  };
  // Each case sets the UF and queues a single reply, so one call reads that case's dhRecbto; the
  // clock stays at 12:00.
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.uf + " " + k.dhRecbto);
    nfe->Configuracoes().WebServices().SetUF(k.uf);
    respostas = {Resposta(107, k.dhRecbto)};
    ASSERT_TRUE(nfe->WebServices().StatusServico().Executar());
    EXPECT_EQ(DataHoraFormatada(nfe->WebServices().StatusServico().dhRecbto()), k.esperado);
  }
}

// tMed 3 becomes 3 × 1000 = 3000 ms of first wait, but only after AjustaAguardaConsultaRet is on;
// before that 5000 stays.
TEST_F(ServicoNFe, TempoMedioAjustaAPrimeiraEspera) {
  auto& ws = nfe->Configuracoes().WebServices();
  ws.AguardarConsultaRet = 5000;
  respostas = {Resposta(107, "2024-03-10T12:00:05-03:00", 3)};
  ASSERT_TRUE(nfe->WebServices().StatusServico().Executar());
  EXPECT_EQ(ws.AguardarConsultaRet, 5000u);
  ws.AjustaAguardaConsultaRet = true;
  ASSERT_TRUE(nfe->WebServices().StatusServico().Executar());
  EXPECT_EQ(ws.AguardarConsultaRet, 3000u);
}

TEST_F(ServicoNFe, FalhasDeTransmissaoERetentativas) {
  TNFeStatusServico& s = nfe->WebServices().StatusServico();

  // A non-zero internal code from the handler.
  falhasAntes = 1;
  // No OnTransmitError handler is set yet, so one failure ends the call with the transmit error.
  EXPECT_EQ(MensagemDe([&] { s.Executar(); }), kErroStatus + "Erro ao Transmitir");
  EXPECT_EQ(nfe->Status(), stIdle);

  // Retry asked once: the same envelope twice.
  int perguntas = 0;
  // retentar is true only on the first question; falhasAntes is 1, so the second send gets a reply
  // and the call succeeds.
  nfe->OnTransmitError = [&](int, int interno, const std::string&, const std::string&, const std::string&,
                             bool& retentar, bool&) {
    EXPECT_EQ(interno, 1);
    retentar = ++perguntas == 1;
  };
  enviados.clear();
  falhasAntes = 1;
  EXPECT_TRUE(s.Executar());
  ASSERT_EQ(enviados.size(), 2u);
  // The retry sends the envelope unchanged.
  EXPECT_EQ(enviados[0], enviados[1]);

  // A handler that always asks again: bounded.
  nfe->OnTransmitError = [&](int, int, const std::string&, const std::string&, const std::string&, bool& retentar,
                             bool&) { retentar = true; };
  enviados.clear();
  // Failures outnumber the limit, so sends stop at the first one plus kMaximoRetentativasPadrao
  // retries.
  falhasAntes = 100;
  EXPECT_EQ(MensagemDe([&] { s.Executar(); }), kErroStatus + "Erro ao Transmitir");
  EXPECT_EQ(enviados.size(), static_cast<std::size_t>(1 + TVIZuDFe::kMaximoRetentativasPadrao));

  // Handled without retry: no reply, reported as such.
  nfe->OnTransmitError = [&](int, int, const std::string&, const std::string&, const std::string&, bool&,
                             bool& tratado) { tratado = true; };
  // A handler that marks the failure handled without retrying leaves no reply, so the message
  // reports a missing reply rather than the transmit error.
  falhasAntes = 1;
  EXPECT_EQ(MensagemDe([&] { s.Executar(); }), kErroStatus + "Erro ao obter resposta do webservice.");
}

TEST_F(ServicoNFe, RespostasSemMensagemOuIlegiveis) {
  TNFeStatusServico& s = nfe->WebServices().StatusServico();
  // An empty body counts as no reply.
  respostas = {""};
  EXPECT_EQ(MensagemDe([&] { s.Executar(); }), kErroStatus + "Erro ao obter resposta do webservice.");
  // A body that is not SOAP is appended to the message after a CRLF.
  respostas = {"<html>Bad gateway</html>"};
  EXPECT_EQ(MensagemDe([&] { s.Executar(); }),
            kErroStatus + "Erro ao obter resposta do webservice.\r\n<html>Bad gateway</html>");
  // Reply files are written all the same.
  EXPECT_EQ(LerArquivo(pasta + "/salvar/20240310120000-sta-soap.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html>Bad gateway</html>");

  // Prefixed elements as other servers write them are read.
  respostas = {"<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>"
               "<ns2:nfeResultMsg xmlns:ns2=\"x\"><ns3:retConsStatServ xmlns:ns3=\"y\" versao=\"4.00\">"
               "<ns3:cStat>107</ns3:cStat><ns3:xMotivo>ok</ns3:xMotivo></ns3:retConsStatServ></ns2:nfeResultMsg>"
               "</env:Body></env:Envelope>"};
  // Only local element names are matched, so ns2/ns3 prefixes with any namespace still give cStat
  // and xMotivo.
  EXPECT_TRUE(s.Executar());
  EXPECT_EQ(s.xMotivo(), "ok");

  // A message without its group, arbitrary bytes: no crash, no success.
  for (const std::string& r : {std::string("<nfeResultMsg><outro/></nfeResultMsg>"),
                               std::string("<nfeResultMsg>\xff\xfe<<&&</nfeResultMsg>", 34),
                               std::string("<nfeResultMsg><retConsStatServ><cStat>1x7</cStat>")}) {
    // ok starts false and MensagemDe catches a throw, so either a throw or a false return passes;
    // only a true return fails.
    respostas = {r};
    bool ok = false;
    MensagemDe([&] { ok = s.Executar(); });
    EXPECT_FALSE(ok) << r;
  }
}

// A failure that the log handler takes still ends the call: false with the
// text, nothing sent.
TEST_F(ServicoNFe, FalhaAssumidaPeloLogEncerraAChamada) {
  std::vector<std::string> log;
  // Lines starting "ERRO: " are marked handled, which turns the failure into a false return
  // instead of an exception.
  nfe->OnGerarLog = [&](const std::string& linha, bool& tratado) {
    log.push_back(linha);
    tratado = ComecaCom(linha, "ERRO: ");
  };
  // A raw send with no URL stops before transmitting, with the class name in the message.
  TNFeEnvioWebService& bruto = nfe->WebServices().EnvioWebService();
  bruto.XMLEnvio = "<a versao=\"4.00\"/>";
  bruto.SoapActionEnvio = "acao";
  EXPECT_FALSE(bruto.Executar());
  EXPECT_EQ(bruto.Msg(), "URL não definida para: TNFeEnvioWebService");
  EXPECT_TRUE(enviados.empty());

  // One transmit failure on the status call: with the log taking it, Executar returns false and
  // the full text goes both to Msg and the log.
  falhasAntes = 1;
  TNFeStatusServico& s = nfe->WebServices().StatusServico();
  EXPECT_FALSE(s.Executar());
  EXPECT_EQ(s.Msg(), kErroStatus + "Erro ao Transmitir");
  // The log's first line comes from the raw send attempted above.
  EXPECT_EQ(log.front(), "Inicio TNFeEnvioWebService");
  EXPECT_EQ(log.back(), "ERRO: " + kErroStatus + "Erro ao Transmitir");
  EXPECT_EQ(nfe->Status(), stIdle);
}

TEST_F(ServicoNFe, CertificadoVencido) {
  // The expired test certificate is loaded with OpenSSL; validity is checked before anything is
  // sent, and the message ends with an expiry date in 2020 or 2021.
  nfe->Configuracoes().Geral().SetSSLCryptLib(cryOpenSSL);
  nfe->Configuracoes().Certificados().SetArquivoPFX(teste::Pki().vencido.pfx);
  nfe->Configuracoes().Certificados().SetSenha(teste::PKITeste::kSenha);
  TNFeStatusServico& s = nfe->WebServices().StatusServico();
  const std::string erro = MensagemDe([&] { s.Executar(); });
  EXPECT_TRUE(std::regex_match(erro, std::regex(kErroStatus + "Data de Validade do Certificado já expirou: "
                                                              "\\d\\d/\\d\\d/20(20|21)")))
      << erro;
  EXPECT_TRUE(enviados.empty());
  // With the check off the same certificate is sent once.
  nfe->Configuracoes().Certificados().VerificarValidade = false;
  EXPECT_TRUE(s.Executar());
  EXPECT_EQ(enviados.size(), 1u);
}

TEST_F(ServicoNFe, EnvioBrutoDeXmlDoChamador) {
  TNFeEnvioWebService& bruto = nfe->WebServices().EnvioWebService();
  bruto.XMLEnvio = "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><x/></consSitNFe>";
  bruto.URLEnvio = "https://outro.teste/ws";
  bruto.SoapActionEnvio = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4";
  // Layout 3.10 adds a header, yet versaoDados and Versao come from the versao attribute of
  // XMLEnvio, 4.00 here.
  nfe->Configuracoes().Geral().VersaoDF = ve310;
  respostas = {"<soap12:Envelope><soap12:Body> <ret>ok</ret> </soap12:Body></soap12:Envelope>"};
  ASSERT_TRUE(bruto.Executar());
  EXPECT_EQ(bruto.Versao(), "4.00");
  // RetWS is the body's content with the surrounding spaces removed.
  EXPECT_EQ(bruto.RetWS(), "<ret>ok</ret>");
  EXPECT_EQ(urls.back(), "https://outro.teste/ws");
  EXPECT_NE(enviados.back().find("<versaoDados>4.00</versaoDados>"), std::string::npos);
  EXPECT_NE(enviados.back().find("<nfeDadosMsg xmlns=\"" + bruto.SoapActionEnvio + "\">" + bruto.XMLEnvio +
                                 "</nfeDadosMsg>"),
            std::string::npos);
  // The raw send saves no files, even with both Salvar flags on.
  EXPECT_TRUE(Arquivos().empty());

  // An empty Body fails with a message naming the action instead of a service name.
  respostas = {"<soap12:Envelope><soap12:Body></soap12:Body></soap12:Envelope>"};
  EXPECT_TRUE(ComecaCom(MensagemDe([&] { bruto.Executar(); }),
                        "WebService: " + bruto.SoapActionEnvio +
                            "\r\n- Inativo ou Inoperante tente novamente.\r\nErro ao obter resposta do webservice."));
  // Without an action the call stops with its own message before sending.
  bruto.SoapActionEnvio.clear();
  EXPECT_EQ(MensagemDe([&] { bruto.Executar(); }), "Servico não definido para: TNFeEnvioWebService");
}

TEST_F(ServicoNFe, ModeloPorChave) {
  TNFeWebService& s = nfe->WebServices().StatusServico();
  // Digits 21–22 of the key give the model: 65 is NFC-e, 55 is NF-e.
  EXPECT_EQ(s.ModeloPorChave("35240111222333000181650010000000011000000010"), moNFCe);
  EXPECT_EQ(s.ModeloPorChave("35240111222333000181550010000000011000000010"), moNFe);
  // Keys that are blank, too short or carry no known model fall back to the configured model,
  // moNFe by default.
  EXPECT_EQ(s.ModeloPorChave("  "), moNFe);
  EXPECT_EQ(s.ModeloPorChave("35240111222333000181XX"), moNFe);
  nfe->Configuracoes().Geral().SetModeloDF(moNFCe);
  EXPECT_EQ(s.ModeloPorChave(""), moNFCe);
}

}  // namespace
}  // namespace vizu
