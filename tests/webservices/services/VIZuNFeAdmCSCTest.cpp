// The CSC administration: a new code, the list, a revocation and a code the
// authority never issued, end to end against the local authority through
// the component; the request writer's rules and the reply reader's edge
// cases.
#include "webservices/services/VIZuNFeAdmCSC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webservices/DistribuicaoTeste.h"
#include "webservices/messages/fscAdmCSCNFCe.h"
#include "webservices/messages/fscRetAdmCSCNFCe.h"

namespace vizu {
namespace {

using autoridade::TServico;
using teste::MensagemDe;

// Fixture on top of the shared local-authority fixture, which supplies the component nfe and the
// authority sefaz; each test here runs with the document model set to NFC-e.
class CSCNaAutoridade : public teste::ServicosAuxiliaresNaAutoridade {
 protected:
  void SetUp() override {
    ServicosAuxiliaresNaAutoridade::SetUp();
    // This runs after the base SetUp has built nfe, so the model change applies to that component.
    nfe->Configuracoes().Geral().SetModeloDF(moNFCe);
  }
  // Gives access to the service object that holds the last parsed reply, which the test reads
  // after each component call.
  TAdministrarCSCNFCe& Adm() { return nfe->WebServices().AdministrarCSCNFCe(); }
};

TEST_F(CSCNaAutoridade, NovoConsultaRevogaERecusa) {
  std::vector<std::string> log;
  // Collects every log line the component emits; the handler leaves its bool out-parameter
  // untouched.
  nfe->OnGerarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };
  ASSERT_TRUE(nfe->AdministrarCSC("11222333", ioNovoCSC, 0, ""));
  // Each call logs two lines, and the second one is the reply summary checked below.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "Versão Layout: 1.00 \r\nAmbiente: 2 \r\nStatus Código: 151 \r\n"
                    "Status Descrição: Solicitação de novo CSC realizada \r\n");
  auto r = sefaz->Registros().back();
  EXPECT_EQ(r.Servico, TServico::AdministrarCSC);
  EXPECT_EQ(r.Cabecalho("SOAPAction"), "\"http://www.portalfiscal.inf.br/nfe/wsdl/CscNFCe/admCscNFCe\"");
  // A request for a new code carries indOp 2 and the CNPJ root only, with no dadosCsc group.
  EXPECT_EQ(r.Mensagem,
            "<admCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><tpAmb>2</tpAmb><indOp>2</indOp>"
            "<raizCNPJ>11222333</raizCNPJ></admCscNFCe>");
  const TRetAdmCSCNFCe& novo = Adm().retAdmCSCNFCe();
  EXPECT_EQ(novo.cStat, 151);
  EXPECT_EQ(novo.indOP, ioNovoCSC);
  EXPECT_EQ(novo.tpAmb, taHomologacao);
  ASSERT_EQ(novo.dadosCsc.Count(), 1);
  // The authority numbers the first issued code 1, and the code text is 16 characters long.
  EXPECT_EQ(novo.dadosCsc.GetItem(0)->idCsc, 1);
  const std::string codigo = novo.dadosCsc.GetItem(0)->codigoCsc;
  EXPECT_EQ(codigo.size(), 16u);

  // The consultation (cStat 150) lists the code just issued, with the same text.
  ASSERT_TRUE(nfe->AdministrarCSC("11222333", ioConsultaCSC, 0, ""));
  EXPECT_EQ(Adm().retAdmCSCNFCe().cStat, 150);
  EXPECT_EQ(Adm().retAdmCSCNFCe().dadosCsc.GetItem(0)->codigoCsc, codigo);

  // A revocation sends the id zero-padded to six digits (1 becomes 000001) together with the code.
  ASSERT_TRUE(nfe->AdministrarCSC("11222333", ioRevogaCSC, 1, codigo));
  r = sefaz->Registros().back();
  EXPECT_NE(r.Mensagem.find("<indOp>3</indOp><raizCNPJ>11222333</raizCNPJ><dadosCsc><idCsc>000001</idCsc><codigoCsc>" +
                            codigo + "</codigoCsc></dadosCsc>"),
            std::string::npos)
      << r.Mensagem;
  // The reply for a revocation lists no code, yet the reader still holds one default item.
  EXPECT_EQ(Adm().retAdmCSCNFCe().cStat, 152);
  // No code listed: one empty item.
  ASSERT_EQ(Adm().retAdmCSCNFCe().dadosCsc.Count(), 1);
  EXPECT_EQ(Adm().retAdmCSCNFCe().dadosCsc.GetItem(0)->idCsc, 0);

  // Revoking the same code a second time gets 462; the component raises with the reply's xMotivo
  // and returns to stIdle.
  EXPECT_EQ(MensagemDe([&] { nfe->AdministrarCSC("11222333", ioRevogaCSC, 1, codigo); }),
            "Rejeição: Código Identificador do CSC não cadastrado na SEFAZ");
  EXPECT_EQ(Adm().retAdmCSCNFCe().cStat, 462);
  EXPECT_EQ(nfe->Status(), stIdle);
}

TEST(AdmCSCNFCe, DadosDoCscSoNaRevogacaoEComprimentosComoAlerta) {
  // Each case gives the request fields, a fragment the generated XML must contain, and the result
  // GerarXML must return.
  struct Caso {
    TfscIndOperacao op;
    std::string raiz;
    int id;
    std::string codigo;
    std::string corpo;
    bool valido;
  } casos[] = {
      {ioConsultaCSC, "11222333", 7, "0123456789ABCDEF", "<indOp>1</indOp><raizCNPJ>11222333</raizCNPJ>", true},
      {ioRevogaCSC, "11222333", 1, "0123456789ABCDEF",
       "<indOp>3</indOp><raizCNPJ>11222333</raizCNPJ><dadosCsc><idCsc>000001</idCsc><codigoCsc>0123456789ABCDEF"
       "</codigoCsc></dadosCsc>",
       true},
      {ioNovoCSC, "1122233", 0, "", "<indOp>2</indOp><raizCNPJ>1122233</raizCNPJ>", false},
      {ioRevogaCSC, "11222333", 1, "CURTO", "<codigoCsc>CURTO</codigoCsc>", false},
  };
  for (const Caso& c : casos) {
    TAdmCSCNFCe adm;
    adm.Versao = "1.00";
    adm.tpAmb = taProducao;
    adm.indOP = c.op;
    adm.raizCNPJ = c.raiz;
    adm.idCsc = c.id;
    adm.codigoCsc = c.codigo;
    // A 7-digit root or a 5-character code makes GerarXML return false, but the XML is still
    // written, so these length rules act as warnings.
    EXPECT_EQ(adm.GerarXML(), c.valido) << c.corpo;
    const std::string& xml = adm.Gerador.ArquivoFormatoXML;
    EXPECT_NE(xml.find(c.corpo), std::string::npos) << xml;
    // taProducao is written as tpAmb 1, whatever the operation.
    EXPECT_TRUE(xml.starts_with("<admCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                                "<tpAmb>1</tpAmb>"))
        << xml;
    // The dadosCsc group appears only for ioRevogaCSC; the consultation case with id 7 and a code
    // omits it.
    EXPECT_EQ(xml.find("dadosCsc") != std::string::npos, c.op == ioRevogaCSC) << xml;
  }
  TAdmCSCNFCe adm;
  // The name is built from the timestamp as year, month, day, hour, minute and second: 2024-03-10
  // 12:05:09 gives 20240310120509.
  EXPECT_EQ(adm.ObterNomeArquivo(EncodeDateTime(2024, 3, 10, 12, 5, 9, 0)), "20240310120509-ped-csc.xml");
}

TEST(RetAdmCSCNFCe, CodigosListadosOuNenhum) {
  // The reader accepts elements under a namespace prefix (ns: here) as well as unprefixed ones.
  TRetAdmCSCNFCe ret;
  ret.Leitor.Arquivo =
      "<ns:retAdmCscNFCe xmlns:ns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><ns:tpAmb>1</ns:tpAmb>"
      "<ns:indOp>1</ns:indOp><ns:cStat>150</ns:cStat><ns:xMotivo>Consulta de CSC realizada</ns:xMotivo>"
      "<ns:dadosCsc><ns:idCsc>000001</ns:idCsc><ns:codigoCsc>AAAABBBBCCCCDDDD</ns:codigoCsc></ns:dadosCsc>"
      "<ns:dadosCsc><ns:idCsc>000002</ns:idCsc><ns:codigoCsc>EEEEFFFF00001111</ns:codigoCsc></ns:dadosCsc>"
      "</ns:retAdmCscNFCe>";
  ASSERT_TRUE(ret.LerXml());
  EXPECT_EQ(ret.versao, "1.00");
  EXPECT_EQ(ret.tpAmb, taProducao);
  EXPECT_EQ(ret.cStat, 150);
  ASSERT_EQ(ret.dadosCsc.Count(), 2);
  // The idCsc is read as a number, so 000002 becomes 2.
  EXPECT_EQ(ret.dadosCsc.GetItem(1)->idCsc, 2);
  EXPECT_EQ(ret.dadosCsc.GetItem(1)->codigoCsc, "EEEEFFFF00001111");

  // An unknown operation reads as the first value; no reply group is a
  // failure.
  ret.Leitor.Arquivo = "<retAdmCscNFCe versao=\"1.00\"><tpAmb>2</tpAmb><indOp>9</indOp><cStat>154</cStat>"
                       "</retAdmCscNFCe>";
  // The same object is reused: the second read replaces the earlier list rather than adding to it.
  ASSERT_TRUE(ret.LerXml());
  // indOp 9 is not a known operation and falls back to ioConsultaCSC; with no dadosCsc, the list
  // still holds one item.
  EXPECT_EQ(ret.indOP, ioConsultaCSC);
  EXPECT_EQ(ret.dadosCsc.Count(), 1);
  ret.Leitor.Arquivo = "<retConsCad/>";
  // A root element other than retAdmCscNFCe makes LerXml return false.
  EXPECT_FALSE(ret.LerXml());
}

}  // namespace
}  // namespace vizu
