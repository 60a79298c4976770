// The taxpayer-register query: the request and the registrations end to end
// against the local authority, the identifier setters, the MT body element
// and wrapper (restored after the call, also when it raises), and the reply
// reader on replies the authority does not give (short CNPJs, entries with
// their own documents, no entry, no infCons).
#include "webservices/services/VIZuNFeCadastro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webservices/DistribuicaoTeste.h"

namespace vizu {
namespace {

using autoridade::TRoteiro;
using autoridade::TServico;
using teste::MensagemDe;

// Fixture for the register query on top of the shared authority fixture; it adds a shortcut to the
// service and a way to answer with a hand-written reply while recording each message sent.
class CadastroNaAutoridade : public teste::ServicosAuxiliaresNaAutoridade {
 protected:
  // The same service object comes back through the component each time, so identifiers set in one
  // step of a test are still there at the next Executar.
  TNFeConsultaCadastro& Cad() { return nfe->WebServices().ConsultaCadastro(); }
  // Replies given by hand instead of the authority's.
  void Responder(const std::string& retConsCad) {
    // Replacing OnTransmit routes the send through this lambda instead of the local authority;
    // retConsCad is captured by value, so the reply text outlives the caller's string.
    nfe->OnTransmit = [this, retConsCad](const std::string& dados, const std::string&, const std::string&,
                                         const std::string&, std::string& resposta, int& http, int&) {
      // Keeping each outgoing message lets a test check what the request carried, as
      // CadaOcorrenciaComSeuDocumento does with the padded CNPJ.
      enviados.push_back(dados);
      http = 200;
      // The given retConsCad goes inside nfeResultMsg in the CadConsultaCadastro4 namespace,
      // within a SOAP 1.2 envelope.
      resposta = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                 "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4\">" +
                 retConsCad + "</nfeResultMsg></soap:Body></soap:Envelope>";
    };
  }
  // Messages handed to OnTransmit, in send order; filled only after Responder has been called.
  std::vector<std::string> enviados;
};

// Wraps any fragment in a version 2.00 retConsCad root, so the reader can be fed replies with
// missing parts.
std::string RetConsCad(const std::string& infCons) {
  return "<retConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">" + infCons + "</retConsCad>";
}

// One query by CNPJ: the authority's cStat 111 gives one entry, a scripted 112 gives two, and 259
// becomes a false result.
TEST_F(CadastroNaAutoridade, ConsultaPorCNPJComUmaEDuasOcorrencias) {
  std::vector<std::string> log;
  nfe->OnGerarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };
  TNFeConsultaCadastro& c = Cad();
  c.SetCNPJ(teste::kCNPJInteressado);
  ASSERT_TRUE(c.Executar()) << c.Msg();
  // The second log line is the reply summary, each field ending in " \r\n".
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1],
            "Versão Layout: 2.00 \r\nVersão Aplicativo: VIZU_AUTORIDADE_1.0 \r\nStatus Código: 111 \r\n"
            "Status Descrição: Consulta cadastro com uma ocorrência \r\nUF: SP \r\n"
            "Consulta: 10/03/2024 12:00:00 \r\n");

  const auto r = sefaz->Registros().back();
  EXPECT_EQ(r.Servico, TServico::ConsultaCadastro);
  EXPECT_EQ(r.Cabecalho("SOAPAction"),
            "\"http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/consultaCadastro\"");
  EXPECT_EQ(r.Mensagem,
            "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ>"
            "<UF>SP</UF><CNPJ>11444777000161</CNPJ></infCons></ConsCad>");
  EXPECT_EQ(c.UF(), "SP");  // the configured state, as the run stored it
  EXPECT_EQ(c.cStat(), 111);
  EXPECT_EQ(c.cUF(), 35);
  EXPECT_EQ(c.versao(), "2.00");
  // On success Msg mirrors the reply's xMotivo.
  EXPECT_EQ(c.Msg(), c.xMotivo());
  // A nonzero DhCons shows that dhCons was read from the reply.
  EXPECT_NE(c.DhCons(), 0);
  const TRetConsCad& ret = c.RetConsCad();
  EXPECT_EQ(ret.CNPJ, teste::kCNPJInteressado);
  ASSERT_EQ(ret.InfCad.Count(), 1);
  const TInfCadCollectionItem& cad = *ret.InfCad.GetItem(0);
  EXPECT_EQ(cad.IE, "111111111111");
  EXPECT_EQ(cad.CNPJ, teste::kCNPJInteressado);
  EXPECT_EQ(cad.xNome, "CONTRIBUINTE DE TESTE 1");
  EXPECT_EQ(cad.cSit, 1);
  EXPECT_EQ(cad.indCredCTe, 4);
  EXPECT_EQ(cad.CNAE, 4751201);
  EXPECT_EQ(DataFormatada(cad.dIniAtiv), "01/01/2010");
  // A zero date means the entry carried no dBaixa.
  EXPECT_EQ(cad.dBaixa, 0);
  EXPECT_EQ(cad.xLgr, "RUA DA AUTORIDADE");
  EXPECT_EQ(cad.cMun, 3550308);
  // CEP is held as a number, so it is compared without leading zeros.
  EXPECT_EQ(cad.CEP, 1001000);
  EXPECT_EQ(nfe->Status(), stIdle);

  // The CNPJ set above is still in place for this second run on the same service object.
  TRoteiro duas;
  duas.cStat = 112;
  sefaz->Roteirizar(TServico::ConsultaCadastro, duas);
  ASSERT_TRUE(c.Executar());
  EXPECT_EQ(c.RetConsCad().InfCad.Count(), 2);

  // A rejection is a false result with the authority's text.
  TRoteiro rejeicao;
  rejeicao.cStat = 259;
  sefaz->Roteirizar(TServico::ConsultaCadastro, rejeicao);
  // A rejection comes back as false rather than as an exception.
  EXPECT_FALSE(c.Executar());
  EXPECT_EQ(c.cStat(), 259);
  EXPECT_EQ(c.Msg(), "Rejeição: CNPJ da consulta não cadastrado como contribuinte na UF");
}

// Only one identifier is kept, so each setter with a value clears the other two.
TEST_F(CadastroNaAutoridade, UmIdentificadorApenas) {
  TNFeConsultaCadastro& c = Cad();
  c.SetCNPJ(teste::kCNPJInteressado);
  c.SetIE("123456789012");
  // SetIE cleared the CNPJ set just before it.
  EXPECT_EQ(c.CNPJ(), "");
  ASSERT_TRUE(c.Executar());
  EXPECT_NE(sefaz->Registros().back().Mensagem.find("<UF>SP</UF><IE>123456789012</IE></infCons>"),
            std::string::npos);

  // An 11-digit number given as CNPJ goes as a CPF.
  c.SetCNPJ("12345678909");
  // The CNPJ setter clears the IE even when the number is taken as a CPF.
  EXPECT_EQ(c.IE(), "");
  ASSERT_TRUE(c.Executar());
  EXPECT_NE(sefaz->Registros().back().Mensagem.find("<UF>SP</UF><CPF>12345678909</CPF></infCons>"),
            std::string::npos);
  c.SetCPF("12345678909");
  // SetCPF clears the CNPJ taken as a CPF just before.
  EXPECT_EQ(c.CNPJ(), "");
  c.SetIE("");  // an empty value clears nothing
  EXPECT_EQ(c.CPF(), "12345678909");
}

// The request is checked against its schema before the send, at the
// authority too; one the authority would refuse never leaves.
TEST_F(CadastroNaAutoridade, PedidoForaDoSchemaNaoSai) {
  TNFeConsultaCadastro& c = Cad();
  c.SetIE("111111111111");
  ASSERT_TRUE(c.Executar()) << c.Msg();
  const auto r = sefaz->Registros().back();
  // The valid request is checked at the authority against consCad_v2.00.xsd.
  EXPECT_EQ(r.Schema, "consCad_v2.00.xsd");
  EXPECT_TRUE(r.SchemaValido) << r.ErroSchema;
  // Record count before the bad requests, to prove that neither of them reaches the authority.
  const std::size_t enviados = sefaz->TotalRegistros();

  for (const std::string& ie : {std::string("12-345"), std::string()}) {  // not digits; no identifier
    c.SetIE(ie);
    c.SetCNPJ("");
    c.SetCPF("");
    const std::string erro = MensagemDe([&] { c.Executar(); });
    // rfind at position 0 checks that the error begins with the validation prefix.
    EXPECT_EQ(erro.rfind("Falha na validação dos dados da Consulta Cadastro: ", 0), 0u) << ie << ": " << erro;
  }
  EXPECT_EQ(sefaz->TotalRegistros(), enviados);
  // The component is idle again even though Executar raised.
  EXPECT_EQ(nfe->Status(), stIdle);
}

TEST_F(CadastroNaAutoridade, MatoGrossoUsaOutroCorpoSoDuranteAChamada) {
  TNFeConsultaCadastro& c = Cad();
  // Lower-case "mt" is accepted; the message carries "MT".
  c.SetUF("mt");
  c.SetIE("131234567");
  ASSERT_TRUE(c.Executar()) << c.Msg();
  const auto r = sefaz->Registros().back();
  EXPECT_EQ(r.Caminho, "/ws/cadastro-mt");
  EXPECT_NE(r.Corpo.find("<soap12:Body><consultaCadastro xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                         "CadConsultaCadastro4\"><nfeDadosMsg><ConsCad "),
            std::string::npos)
      << r.Corpo;
  EXPECT_NE(r.Mensagem.find("<UF>MT</UF>"), std::string::npos) << r.Mensagem;
  // The MT wrapper held only during the call; BodyElement reads nfeDadosMsg afterwards.
  EXPECT_EQ(c.BodyElement(), "nfeDadosMsg");
  EXPECT_EQ(c.cUF(), 51);

  // A call that raises leaves the request as the caller set it.
  nfe->OnTransmit = [](const std::string&, const std::string&, const std::string&, const std::string&,
                       std::string&, int&, int& interno) { interno = 1; };
  // A successful run stores the state it used in UF; a failing run with UF cleared must leave it
  // empty.
  c.SetUF("");
  // Setting the last out-parameter makes the send fail, so Executar must raise rather than return.
  EXPECT_NE(MensagemDe([&] { c.Executar(); }), "<sem exceção>");
  EXPECT_EQ(c.UF(), "");
  c.SetUF("MT");
  EXPECT_NE(MensagemDe([&] { c.Executar(); }), "<sem exceção>");
  // Raising from an MT call still restores the body element.
  EXPECT_EQ(c.BodyElement(), "nfeDadosMsg");
  EXPECT_EQ(nfe->Status(), stIdle);
}

// Each reply entry keeps its own document, and short numbers are left-padded: the 13-digit CNPJ
// 1444777000161 reads as 01444777000161 and the 9-digit CPF 345678909 as 00345678909.
TEST_F(CadastroNaAutoridade, CadaOcorrenciaComSeuDocumento) {
  Responder(RetConsCad(
      "<infCons><verAplic>SP_NFE_PL009_V4</verAplic><cStat>112</cStat><xMotivo>Consulta cadastro com mais de uma "
      "ocorrência</xMotivo><UF>SP</UF><CNPJ>1444777000161</CNPJ><dhCons>2024-03-10T12:00:00-03:00</dhCons>"
      "<cUF>35</cUF><infCad><IE>111111111111</IE><CNPJ>1444777000161</CNPJ><UF>SP</UF><cSit>1</cSit>"
      "<xNome>MATRIZ</xNome><dUltSit>2020-05-06</dUltSit></infCad><infCad><IE>222222222222</IE><CPF>345678909</CPF>"
      "<UF>SP</UF><cSit>0</cSit><xNome>PRODUTOR</xNome><dBaixa>2023-12-31</dBaixa><ender><xLgr>ESTRADA</xLgr>"
      "<nro>S/N</nro><cMun>3550308</cMun><CEP>1001000</CEP></ender></infCad></infCons>"));
  TNFeConsultaCadastro& c = Cad();
  c.SetCNPJ("1444777000161");
  ASSERT_TRUE(c.Executar());
  const TRetConsCad& ret = c.RetConsCad();
  // The top-level CNPJ of the reply is padded to 14 digits as well.
  EXPECT_EQ(ret.CNPJ, "01444777000161");
  EXPECT_EQ(ret.CPF, "");
  ASSERT_EQ(ret.InfCad.Count(), 2);
  EXPECT_EQ(ret.InfCad.GetItem(0)->CNPJ, "01444777000161");
  EXPECT_EQ(ret.InfCad.GetItem(0)->CPF, "");
  EXPECT_EQ(DataFormatada(ret.InfCad.GetItem(0)->dUltSit), "06/05/2020");
  // The second entry has only a CPF; its CNPJ stays empty rather than taking the first entry's.
  EXPECT_EQ(ret.InfCad.GetItem(1)->CNPJ, "");
  EXPECT_EQ(ret.InfCad.GetItem(1)->CPF, "00345678909");
  EXPECT_EQ(ret.InfCad.GetItem(1)->IE, "222222222222");
  EXPECT_EQ(ret.InfCad.GetItem(1)->nro, "S/N");
  EXPECT_EQ(DataFormatada(ret.InfCad.GetItem(1)->dBaixa), "31/12/2023");
  // The request went with the CNPJ filled out to 14 digits.
  ASSERT_EQ(enviados.size(), 1u);
  // The request carried the CNPJ given to SetCNPJ, filled out to 14 digits.
  EXPECT_NE(enviados[0].find("<CNPJ>01444777000161</CNPJ>"), std::string::npos);
}

// An infCons with no infCad is a success with zero entries; a retConsCad without infCons is a
// failure.
TEST_F(CadastroNaAutoridade, RespostasSemOcorrenciaOuSemInfCons) {
  TNFeConsultaCadastro& c = Cad();
  c.SetIE("111111111111");
  Responder(RetConsCad("<infCons><cStat>111</cStat><xMotivo>Consulta cadastro com uma ocorrência</xMotivo>"
                       "<UF>SP</UF><IE>111111111111</IE><cUF>35</cUF></infCons>"));
  ASSERT_TRUE(c.Executar());
  EXPECT_EQ(c.RetConsCad().InfCad.Count(), 0);

  // A cStat outside infCons is not read, so cStat stays 0 and Executar returns false.
  Responder(RetConsCad("<cStat>111</cStat>"));
  EXPECT_FALSE(c.Executar());
  EXPECT_EQ(c.cStat(), 0);
  EXPECT_EQ(c.RetConsCad().InfCad.Count(), 0);
}

}  // namespace
}  // namespace vizu
