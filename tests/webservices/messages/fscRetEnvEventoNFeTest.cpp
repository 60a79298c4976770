// The event reader on real-shaped documents (checked against the official
// schemas), as this system and as other issuers write them, on replies with
// several answers, and on any bytes; and the batch filled from such a
// document.
#include "webservices/messages/fscRetEnvEventoNFe.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/util/VIZuUtilDateTime.h"
#include "webservices/MensagensTeste.h"
#include "webservices/messages/fscEnvEventoNFe.h"

namespace vizu {
namespace {

using teste::Chave;

using teste::kCNPJ;

// The authority's answer for a correction letter; its texts keep their
// apostrophes, written plain and as entities.
std::string Resposta(const std::string& chave) {
  // Status 135 and nProt are the values the reader tests expect. The recipient is a CPF, and
  // dhRegEvento is five seconds after the event.
  return "<infEvento Id=\"ID135240000000002\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
         "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e 'CC-e' d&apos;Oeste"
         "</xMotivo><chNFe>" + chave + "</chNFe><tpEvento>110110</tpEvento><xEvento>Carta de Correcao registrada"
         "</xEvento><nSeqEvento>1</nSeqEvento><CPFDest>12345678909</CPFDest><emailDest>compras@cliente.com.br"
         "</emailDest><dhRegEvento>2024-01-15T11:00:05-03:00</dhRegEvento><nProt>135240000000002</nProt>"
         "</infEvento>";
}

// The fixture's suite setup writes, signs and wraps one correction letter, and every test that
// uses the fixture reads the resulting procEventoNFe.
class LeitorEvento : public ::testing::Test {
 protected:
  // A correction letter written, signed with the test certificate and
  // joined with the authority's answer.
  static void SetUpTestSuite() {
    chave_ = Chave(35, kCNPJ);
    TEventoNFe lote;
    lote.Versao = "1.00";
    TInfEvento& e = lote.Evento.New()->InfEvento;
    e.tpEvento = teCCe;
    e.chNFe = chave_;
    e.tpAmb = taHomologacao;
    e.nSeqEvento = 1;
    e.dhEvento = EncodeDateTime(2024, 1, 15, 11, 0, 0, 0);
    // The ampersand must be escaped when written and restored when read.
    e.detEvento.xCorrecao = "Onde se le rua A & B, leia-se rua C";
    lote.GerarXML();
    const std::string& xml = lote.Gerador.ArquivoFormatoXML;
    // Only the evento element is signed and embedded; 9 is the length of "</evento>", so the cut
    // ends after the closing tag.
    const std::size_t ini = xml.find("<evento ");
    const std::string evento = xml.substr(ini, xml.find("</evento>") + 9 - ini);
    teste::AssinadorMensagens assinador;
    // ProcEventoNFe joins the signed event with the authority's answer into one document.
    proc_ = teste::ProcEventoNFe(assinador.Assinar(evento, "evento", "infEvento"), Resposta(chave_));
  }

  static std::string chave_;
  static std::string proc_;
};
std::string LeitorEvento::chave_;
std::string LeitorEvento::proc_;

TEST_F(LeitorEvento, ProcEventoDeQualquerEmissorLidoIgual) {
  teste::AssinadorMensagens assinador;
  std::string msg;
  // Both forms must pass the official schema, and the prefixed form must place the signature under
  // the ds prefix.
  ASSERT_TRUE(assinador.Validar(proc_, "procEventoNFe_v1.00.xsd", msg)) << msg;
  const std::string outro = teste::ComoOutroEmissor(proc_);
  ASSERT_TRUE(assinador.Validar(outro, "procEventoNFe_v1.00.xsd", msg)) << msg << "\n" << outro;
  ASSERT_NE(outro.find("<ds:Signature xmlns:ds"), std::string::npos);
  std::string saida;
  // The signature is verified on the unprefixed text before either form is read.
  EXPECT_TRUE(assinador.XmlSecAceita(proc_, "infEvento", &saida)) << saida;

  for (const std::string& xml : {proc_, outro}) {
    TRetEventoNFe r;
    r.Leitor.Arquivo = xml;
    ASSERT_TRUE(r.LerXml());
    // Reading leaves the input text untouched.
    EXPECT_EQ(r.Leitor.Arquivo, xml);

    const TInfEvento& e = r.InfEvento;
    // The event Id is "ID", then the type 110110, then the key, then the sequence as two digits.
    EXPECT_EQ(e.id, "ID110110" + chave_ + "01");
    EXPECT_EQ(e.cOrgao(), 35);
    EXPECT_EQ(e.tpAmb, taHomologacao);
    EXPECT_EQ(e.CNPJ, kCNPJ);
    EXPECT_EQ(e.chNFe, chave_);
    EXPECT_EQ(e.dhEvento, EncodeDateTime(2024, 1, 15, 11, 0, 0, 0));
    EXPECT_EQ(e.tpEvento, teCCe);
    EXPECT_EQ(e.nSeqEvento, 1);
    EXPECT_EQ(e.versaoEvento, "1");
    EXPECT_EQ(e.detEvento.descEvento, "Carta de Correcao");
    EXPECT_EQ(e.detEvento.xCorrecao, "Onde se le rua A & B, leia-se rua C");
    EXPECT_EQ(e.detEvento.xCondUso(), kCondicaoUsoCCe);

    // The signature's reference points at the event's own Id.
    EXPECT_EQ(r.signature.URI, "#" + e.id);
    EXPECT_FALSE(r.signature.DigestValue.empty());
    // Only sizes are checked for the signature and certificate values.
    EXPECT_GT(r.signature.SignatureValue.size(), 100u);
    EXPECT_GT(r.signature.X509Certificate.size(), 100u);

    EXPECT_EQ(r.versao, "1.00");
    EXPECT_EQ(r.cStat, 135);
    ASSERT_EQ(r.retEvento.Count(), 1);
    const TRetInfEvento& a = r.retEvento.Items(0)->RetInfEvento;
    EXPECT_EQ(a.Id, "ID135240000000002");
    EXPECT_EQ(a.cStat, 135);
    // Both the plain apostrophes and the &apos; entity read back as plain apostrophes.
    EXPECT_EQ(a.xMotivo, "Evento registrado e vinculado a NF-e 'CC-e' d'Oeste");
    EXPECT_EQ(a.chNFe, chave_);
    EXPECT_EQ(a.tpEvento, teCCe);
    // The recipient's CPF is read into CNPJDest.
    EXPECT_EQ(a.CNPJDest, "12345678909");
    EXPECT_EQ(a.emailDest, "compras@cliente.com.br");
    EXPECT_EQ(a.dhRegEvento, EncodeDateTime(2024, 1, 15, 11, 0, 5, 0));
    EXPECT_EQ(a.nProt, "135240000000002");
    // The answer's own text is kept with an XML declaration added in front.
    EXPECT_TRUE(a.XML.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><infEvento Id="));
    EXPECT_TRUE(a.XML.ends_with("</infEvento>"));
  }
}

TEST_F(LeitorEvento, LoteRecebeEventoComSuaResposta) {
  TEventoNFe lote;
  // The batch reader takes the same prefixed document into one item that carries the event, its
  // signature and the answer.
  ASSERT_TRUE(lote.LerXMLFromString(teste::ComoOutroEmissor(proc_)));
  ASSERT_EQ(lote.Evento.Count(), 1);
  const TInfEventoCollectionItem& item = *lote.Evento.Items(0);
  EXPECT_EQ(item.InfEvento.id, "ID110110" + chave_ + "01");
  EXPECT_EQ(item.InfEvento.detEvento.xCorrecao, "Onde se le rua A & B, leia-se rua C");
  EXPECT_EQ(item.signature.URI, "#" + item.InfEvento.id);
  EXPECT_EQ(item.RetInfEvento.nProt, "135240000000002");
  EXPECT_EQ(item.RetInfEvento.xMotivo, "Evento registrado e vinculado a NF-e 'CC-e' d'Oeste");
  EXPECT_FALSE(item.RetInfEvento.XML.empty());

  // Written again from what was read, it is the event that was signed:
  // the old signature still holds.
  lote.Versao = "1.00";
  lote.GerarXML();
  const std::string& xml = lote.Gerador.ArquivoFormatoXML;
  // Cuts the rewritten evento and checks the original signature on it, so what is written from the
  // read fields must match what was signed.
  const std::size_t ini = xml.find("<evento ");
  const std::string evento = xml.substr(ini, xml.find("</evento>") + 9 - ini);
  teste::AssinadorMensagens assinador;
  std::string saida;
  EXPECT_TRUE(assinador.XmlSecAceita(evento, "infEvento", &saida)) << saida << "\n" << evento;
}

TEST(LeitorRespostaEvento, DuasRespostasEmOrdemComPendencias) {
  // Two keys from the same issuer, told apart by the third argument.
  const std::string a = Chave(35, kCNPJ), b = Chave(35, kCNPJ, 2);
  // Builds one answer with a given status, key and pending keys; xMotivo is "Motivo " followed by
  // the status, and cOrgao is 91.
  auto resposta = [](const std::string& chave, int cStat, const std::string& pend) {
    return "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>AN_1</verAplic><cOrgao>91</cOrgao>"
           "<cStat>" + std::to_string(cStat) + "</cStat><xMotivo>Motivo " + std::to_string(cStat) +
           "</xMotivo><chNFe>" + chave + "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
           "<dhRegEvento>2024-01-15T11:00:05-03:00</dhRegEvento>" + pend + "</infEvento></retEvento>";
  };
  // A reply with status 128, cOrgao 35 and a 15-digit idLote that answers key b first and key a
  // second.
  const std::string xml =
      "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>123456789012345</idLote>"
      "<tpAmb>2</tpAmb><verAplic>SP_1</verAplic><cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote de evento "
      "processado</xMotivo>" +
      resposta(b, 573, "<chNFePend>" + a + "</chNFePend><chNFePend>" + b + "</chNFePend>") +
      resposta(a, 135, "<chNFePend>" + b + "</chNFePend>") + "</retEnvEvento>";
  for (const std::string& texto : {xml, teste::ComoOutroEmissor(xml)}) {
    TRetEventoNFe r;
    r.Leitor.Arquivo = texto;
    ASSERT_TRUE(r.LerXml());
    // idLote is read as a number; 15 digits exceed the range of a 32-bit int.
    EXPECT_EQ(r.idLote, 123456789012345);
    EXPECT_EQ(r.verAplic, "SP_1");  // the reply's, not the first answer's
    EXPECT_EQ(r.cOrgao, 35);
    EXPECT_EQ(r.cStat, 128);
    ASSERT_EQ(r.retEvento.Count(), 2);
    const TRetInfEvento& primeira = r.retEvento.Items(0)->RetInfEvento;
    const TRetInfEvento& segunda = r.retEvento.Items(1)->RetInfEvento;
    EXPECT_EQ(primeira.chNFe, b);
    EXPECT_EQ(primeira.cStat, 573);
    // Each answer keeps its own cOrgao, 91, apart from the reply's 35.
    EXPECT_EQ(primeira.cOrgao, 91);
    EXPECT_EQ(primeira.tpEvento, teCancelamento);
    // Pending keys stay with their own answer: two on the first and one on the second, in document
    // order.
    ASSERT_EQ(primeira.chNFePend.Count(), 2);
    EXPECT_EQ(primeira.chNFePend.Items(1)->ChavePend, b);
    EXPECT_EQ(segunda.chNFe, a);
    EXPECT_EQ(segunda.cStat, 135);
    ASSERT_EQ(segunda.chNFePend.Count(), 1);
    EXPECT_EQ(segunda.chNFePend.Items(0)->ChavePend, b);
  }
}

TEST(LeitorRespostaEvento, AutorCPFNaoConfundidoComDocumentosDoDetalhe) {
  // An EPEC by an issuer with a CPF: the recipient's CNPJ comes later.
  const std::string xml =
      "<evento versao='1.00'><infEvento Id='ID1101403524'><cOrgao>91</cOrgao><tpAmb>1</tpAmb>"
      "<CPF>12345678909</CPF><chNFe>3524</chNFe><dhEvento>2024-01-15T11:00:00-03:00</dhEvento>"
      "<tpEvento>110140</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
      "<detEvento versao='1.00'><descEvento>EPEC</descEvento><cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor>"
      "<verAplic>1</verAplic><dhEmi>2024-01-15T10:00:00-03:00</dhEmi><tpNF>1</tpNF><IE>110042490114</IE>"
      "<dest><UF>SP</UF><CNPJ>11222333000181</CNPJ><IE>99</IE><vNF>1234.56</vNF><vICMS>18.00</vICMS>"
      "<vST>1.5</vST></dest></detEvento></infEvento></evento>";
  TRetEventoNFe r;
  r.Leitor.Arquivo = xml;
  ASSERT_TRUE(r.LerXml());
  // The author's CPF is read into CNPJ, and the recipient's CNPJ inside dest does not overwrite
  // it.
  EXPECT_EQ(r.InfEvento.CNPJ, "12345678909");
  EXPECT_EQ(r.InfEvento.tpAmb, taProducao);
  const TDetEvento& d = r.InfEvento.detEvento;
  // The issuer's IE in detEvento and the recipient's IE in dest are kept apart.
  EXPECT_EQ(d.IE, "110042490114");
  EXPECT_EQ(d.dest.CNPJCPF, kCNPJ);
  EXPECT_EQ(d.dest.IE, "99");
  // Amounts are Currency values, compared with ones built from the same numbers.
  EXPECT_EQ(d.vNF, Currency::FromDouble(1234.56));
  EXPECT_EQ(d.vST, Currency::FromDouble(1.5));
  // tpNF 1 maps to tnSaida, as tpAmb 1 maps to taProducao above.
  EXPECT_EQ(d.tpNF, tnSaida);
  // The text has no retEvento, so the answer list stays empty while the read still succeeds.
  EXPECT_EQ(r.retEvento.Count(), 0);
}

TEST(LeitorRespostaEvento, AtorInteressadoComDuasPartesEAssinaturaComPrefixo) {
  // Two autXML parties, one with a CNPJ and one with a CPF, and a signature whose elements all
  // carry the ds prefix and whose short base64 values must be read back verbatim.
  const std::string xml =
      "<procEventoNFe xmlns='http://www.portalfiscal.inf.br/nfe' versao='1.00'><evento versao='1.00'>"
      "<infEvento Id='ID1101503524'><cOrgao>91</cOrgao><detEvento versao='1.00'><descEvento>Ator interessado na "
      "NF-e</descEvento><autXML><CNPJ>11222333000181</CNPJ></autXML><autXML><CPF>12345678909</CPF></autXML>"
      "<tpAutorizacao>1</tpAutorizacao></detEvento></infEvento><ds:Signature xmlns:ds='http://www.w3.org/2000/09/"
      "xmldsig#'><ds:SignedInfo><ds:Reference URI='#ID1101503524'><ds:DigestValue>ZGlnZXN0</ds:DigestValue>"
      "</ds:Reference></ds:SignedInfo><ds:SignatureValue>c2ln</ds:SignatureValue><ds:KeyInfo><ds:X509Data>"
      "<ds:X509Certificate>Y2VydA==</ds:X509Certificate></ds:X509Data></ds:KeyInfo></ds:Signature></evento>"
      "</procEventoNFe>";
  TRetEventoNFe r;
  r.Leitor.Arquivo = xml;
  ASSERT_TRUE(r.LerXml());
  ASSERT_EQ(r.InfEvento.detEvento.autXML.Count(), 2);
  EXPECT_EQ(r.InfEvento.detEvento.autXML.Items(1)->CNPJCPF, "12345678909");
  // tpAutorizacao 1 maps to taPermite.
  EXPECT_EQ(r.InfEvento.detEvento.tpAutorizacao, taPermite);
  EXPECT_EQ(r.signature.URI, "#ID1101503524");
  EXPECT_EQ(r.signature.DigestValue, "ZGlnZXN0");
  EXPECT_EQ(r.signature.SignatureValue, "c2ln");
  EXPECT_EQ(r.signature.X509Certificate, "Y2VydA==");

  // Into a batch only the first party goes.
  TEventoNFe lote;
  // The batch reader accepts the same document, but its item holds only one autXML, the CNPJ one.
  EXPECT_TRUE(lote.LerXMLFromString(xml));
  ASSERT_EQ(lote.Evento.Items(0)->InfEvento.detEvento.autXML.Count(), 1);
  EXPECT_EQ(lote.Evento.Items(0)->InfEvento.detEvento.autXML.Items(0)->CNPJCPF, kCNPJ);
  // The item's XML is the whole input text.
  EXPECT_EQ(lote.Evento.Items(0)->XML, xml);
}

TEST(LeitorRespostaEvento, TextoSemEventoNemRespostaOuConteudoInvalido) {
  // A label for the trace, the input, and the value LerXml must return.
  struct Caso {
    const char* nome;
    std::string xml;
    bool resultado;
  };
  // Empty text, a different message, an answer whose date does not parse, an event cut off before
  // its end, and an answer on its own, which reads as success.
  for (const Caso& c : {
           Caso{"vazio", "", false},
           Caso{"outro documento", "<retConsStatServ><cStat>107</cStat></retConsStatServ>", false},
           Caso{"data invalida",
                "<retEvento versao='1.00'><infEvento><cStat>135</cStat><dhRegEvento>ontem</dhRegEvento></infEvento>"
                "</retEvento>",
                false},
           Caso{"evento sem fechamento", "<evento><infEvento Id='x'><cOrgao>35</cOrgao>", false},
           Caso{"so a resposta", "<retEvento versao='1.00'><infEvento><cStat>135</cStat></infEvento></retEvento>",
                true},
       }) {
    SCOPED_TRACE(c.nome);
    TRetEventoNFe r;
    r.Leitor.Arquivo = c.xml;
    EXPECT_EQ(r.LerXml(), c.resultado);
  }
  // What was read before the bad date stays.
  TRetEventoNFe r;
  r.Leitor.Arquivo =
      "<retEvento versao='1.00'><infEvento><cStat>135</cStat><dhRegEvento>ontem</dhRegEvento></infEvento>"
      "</retEvento>";
  // The result is ignored here; the answer list is checked instead.
  r.LerXml();
  ASSERT_EQ(r.retEvento.Count(), 1);
  EXPECT_EQ(r.retEvento.Items(0)->RetInfEvento.cStat, 135);
}

TEST_F(LeitorEvento, QuaisquerBytesNaoDerrubamOLeitor) {
  // Cuts, flipped bytes and random texts of the real document.
  std::mt19937 aleatorio(2024);
  const std::string base = teste::ComoOutroEmissor(proc_);
  for (int i = 0; i < 400; ++i) {
    std::string xml = base;
    // The branch is chosen by i % 4: truncate, overwrite 20 bytes, erase up to 199 bytes, or build
    // a new text shorter than 300 characters.
    switch (i % 4) {
      case 0:
        xml.resize(aleatorio() % xml.size());
        break;
      case 1:
        for (int k = 0; k < 20; ++k) xml[aleatorio() % xml.size()] = static_cast<char>(aleatorio() % 256);
        break;
      case 2:
        xml.erase(aleatorio() % xml.size(), aleatorio() % 200);
        break;
      default:
        xml.assign(aleatorio() % 300, '\0');
        // The alphabet has 23 characters, so index % 23 never reaches the literal's terminating
        // null.
        for (char& ch : xml) ch = "<>/='\" abcdefgINFEVnto:"[aleatorio() % 23];
    }
    TRetEventoNFe r;
    r.Leitor.Arquivo = xml;
    // Both readers take each text, and only survival is checked.
    r.LerXml();
    TEventoNFe lote;
    lote.LerXMLFromString(xml);
  }
}

}  // namespace
}  // namespace vizu
