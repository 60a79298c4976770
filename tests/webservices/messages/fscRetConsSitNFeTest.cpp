// The protocol query's reply reader on a layout 4.00 reply for a cancelled
// note (its protocol and one procEventoNFe per event), checked against the
// official schema, as other issuers write it, on old-style cancellations
// and on any bytes.
#include "webservices/messages/fscRetConsSitNFe.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/util/VIZuUtilDateTime.h"
#include "webservices/MensagensTeste.h"
#include "webservices/messages/fscEnvEventoNFe.h"

namespace vizu {
namespace {

using teste::kCNPJ;

// An event written by the batch writer and signed with the test
// certificate.
std::string EventoAssinado(TfscTpEvento tipo, const std::string& chave, int seq) {
  // Builds a layout 1.00 batch with one event. The correction text, the protocol number and the
  // justification are all filled whatever the type, and the minute of dhEvento equals seq.
  TEventoNFe lote;
  lote.Versao = "1.00";
  TInfEvento& e = lote.Evento.New()->InfEvento;
  e.tpEvento = tipo;
  e.chNFe = chave;
  e.tpAmb = taHomologacao;
  e.nSeqEvento = seq;
  e.dhEvento = EncodeDateTime(2024, 1, 15, 11, seq, 0, 0);
  e.detEvento.xCorrecao = "Correcao do endereco de entrega";
  e.detEvento.nProt = "135240000000001";
  e.detEvento.xJust = "Cancelamento por erro de digitacao";
  lote.GerarXML();
  const std::string& xml = lote.Gerador.ArquivoFormatoXML;
  // Cuts the evento element out of the batch text; 9 is the length of "</evento>", so the
  // substring ends just after the closing tag.
  const std::size_t ini = xml.find("<evento ");
  teste::AssinadorMensagens assinador;
  // The signature covers infEvento, the element that XmlSecAceita later checks on the kept text.
  return assinador.Assinar(xml.substr(ini, xml.find("</evento>") + 9 - ini), "evento", "infEvento");
}

// Builds the authority's answer to one event: Id is "ID" plus nProt and the status is fixed at
// 135. tpEvento is passed as text so the same helper serves the correction code 110110 and the
// cancellation code 110111.
std::string Resposta(const std::string& chave, const char* tpEvento, int seq, const char* nProt, const char* dh) {
  return std::string("<infEvento Id=\"ID") + nProt + "\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
         "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
         chave + "</chNFe><tpEvento>" + tpEvento + "</tpEvento><nSeqEvento>" + std::to_string(seq) +
         "</nSeqEvento><dhRegEvento>" + dh + "</dhRegEvento><nProt>" + nProt + "</nProt></infEvento>";
}

class LeitorConsultaSituacao : public ::testing::Test {
 protected:
  // Runs once before the suite's tests, so every test reads the same two static strings.
  static void SetUpTestSuite() {
    chave_ = teste::Chave(35, kCNPJ);
    // Each procEventoNFe as the authority keeps it, without its declaration.
    auto proc = [](const std::string& evento, const std::string& resposta) {
      std::string p = teste::ProcEventoNFe(evento, resposta);
      // Drops everything up to the end of the declaration; the + 2 skips the "?>" itself.
      return p.substr(p.find("?>") + 2);
    };
    // A layout 4.00 reply with status 101, then the note's authorization protocol (received at
    // -02:00, unlike the reply's -03:00), then the correction letter and the cancellation, in that
    // order.
    xml_ = "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
           "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado"
           "</xMotivo><cUF>35</cUF><dhRecbto>2024-01-20T09:00:00-03:00</dhRecbto><chNFe>" + chave_ +
           "</chNFe><protNFe versao=\"4.00\"><infProt Id=\"ID135240000000001\"><tpAmb>2</tpAmb><verAplic>"
           "SP_NFE_PL009_V4</verAplic><chNFe>" + chave_ + "</chNFe><dhRecbto>2024-01-10T10:00:00-02:00"
           "</dhRecbto><nProt>135240000000001</nProt><digVal>6YdcwMxM+rBzYKuCgoE2cA2odbo=</digVal><cStat>100"
           "</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>" +
           proc(EventoAssinado(teCCe, chave_, 1),
                Resposta(chave_, "110110", 1, "135240000000002", "2024-01-15T11:01:05-03:00")) +
           proc(EventoAssinado(teCancelamento, chave_, 1),
                Resposta(chave_, "110111", 1, "135240000000003", "2024-01-16T08:00:00-03:00")) +
           "</retConsSitNFe>";
  }
  // Shared by all tests of the fixture and written only in SetUpTestSuite.
  static std::string chave_;
  static std::string xml_;
};
std::string LeitorConsultaSituacao::chave_;
std::string LeitorConsultaSituacao::xml_;

TEST_F(LeitorConsultaSituacao, CanceladaComProtocoloEEventosDeQualquerEmissor) {
  teste::AssinadorMensagens assinador;
  std::string msg;
  // Both spellings must pass the schema before either is read.
  ASSERT_TRUE(assinador.Validar(xml_, "retConsSitNFe_v4.00.xsd", msg)) << msg;
  const std::string outro = teste::ComoOutroEmissor(xml_);
  ASSERT_TRUE(assinador.Validar(outro, "retConsSitNFe_v4.00.xsd", msg)) << msg;

  for (const std::string& xml : {xml_, outro}) {
    TRetConsSitNFe r;
    r.Leitor.Arquivo = xml;
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, "4.00");
    EXPECT_EQ(r.tpAmb, taHomologacao);
    EXPECT_EQ(r.cStat, 101);
    EXPECT_EQ(r.xMotivo, "Cancelamento de NF-e homologado");
    EXPECT_EQ(r.cUF, 35);
    // This is the reply's own reception time, with its offset dropped.
    EXPECT_EQ(r.dhRecbto, EncodeDateTime(2024, 1, 20, 9, 0, 0, 0));
    EXPECT_EQ(r.chNfe, chave_);

    // The note's own protocol, not the reply's status.
    EXPECT_EQ(r.protNFe.cStat, 100);
    EXPECT_EQ(r.protNFe.nProt, "135240000000001");
    EXPECT_EQ(r.protNFe.digVal, "6YdcwMxM+rBzYKuCgoE2cA2odbo=");
    EXPECT_EQ(r.protNFe.dhRecbto, EncodeDateTime(2024, 1, 10, 10, 0, 0, 0));
    // The -02:00 comes from the protocol's own dhRecbto, so the offset is taken per element and
    // not from the reply.
    EXPECT_EQ(r.protNFe.dhRecbtoFuso, "-02:00");
    EXPECT_EQ(r.protNFe.xMotivo, "Autorizado o uso da NF-e");
    EXPECT_TRUE(r.XMLprotNFe.starts_with("<protNFe versao="));
    EXPECT_TRUE(r.XMLprotNFe.ends_with("</protNFe>"));
    // A 4.00 reply has no retCancNFe, so the old-style cancellation stays at 0.
    EXPECT_EQ(r.retCancNFe.cStat, 0);

    // The list has one item per procEventoNFe, in document order.
    ASSERT_EQ(r.procEventoNFe.Count(), 2);
    const TRetEventoNFe& cce = r.procEventoNFe.Items(0)->RetEventoNFe;
    const TRetEventoNFe& canc = r.procEventoNFe.Items(1)->RetEventoNFe;
    EXPECT_EQ(cce.InfEvento.tpEvento, teCCe);
    EXPECT_EQ(cce.InfEvento.detEvento.xCorrecao, "Correcao do endereco de entrega");
    EXPECT_EQ(canc.InfEvento.tpEvento, teCancelamento);
    EXPECT_EQ(canc.InfEvento.detEvento.nProt, "135240000000001");
    EXPECT_FALSE(canc.signature.SignatureValue.empty());
    ASSERT_EQ(canc.retEvento.Count(), 1);
    EXPECT_EQ(canc.retEvento.Items(0)->RetInfEvento.nProt, "135240000000003");
    EXPECT_EQ(canc.retEvento.Items(0)->RetInfEvento.dhRegEvento, EncodeDateTime(2024, 1, 16, 8, 0, 0, 0));
    // Each event item keeps the whole procEventoNFe, and XML is the same text its own Leitor was
    // given.
    EXPECT_TRUE(canc.XML.ends_with("</procEventoNFe>"));
    EXPECT_EQ(canc.XML, canc.Leitor.Arquivo);
  }

  // Each event document kept as it came (unprefixed) still verifies.
  TRetConsSitNFe r;
  r.Leitor.Arquivo = xml_;
  ASSERT_TRUE(r.LerXml());
  std::string saida;
  // The signature is checked on the item read from the unprefixed original; its kept text must
  // still match what was signed.
  EXPECT_TRUE(assinador.XmlSecAceita(r.procEventoNFe.Items(1)->RetEventoNFe.XML, "infEvento", &saida)) << saida;

  // A second read makes the list anew.
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.procEventoNFe.Count(), 2);
}

TEST(LeitorConsultaSituacaoAntiga, CancelamentoAntigoEProtocoloPorSituacao) {
  struct Caso {
    int cStat;
    bool protocolo;
    bool cancelamento;
  };
  // The same reply is read with only its cStat changed. 100 and 110 keep just the protocol; 101,
  // 151 and 155 keep the protocol and the retCancNFe; 217 and 135 keep neither.
  for (const Caso& c : {Caso{100, true, false}, Caso{101, true, true}, Caso{151, true, true}, Caso{155, true, true},
                        Caso{110, true, false}, Caso{217, false, false}, Caso{135, false, false}}) {
    SCOPED_TRACE(c.cStat);
    // Layout 3.10 with single-quoted attributes and no namespace; the retCancNFe's dhRecbto has no
    // offset and must still parse.
    const std::string xml =
        "<retConsSitNFe versao='3.10'><tpAmb>1</tpAmb><verAplic>RS1</verAplic><cStat>" + std::to_string(c.cStat) +
        "</cStat><xMotivo>Situacao</xMotivo><cUF>43</cUF><chNFe>4324</chNFe><protNFe versao='3.10'><infProt>"
        "<tpAmb>1</tpAmb><nProt>143000000000001</nProt><cStat>100</cStat></infProt></protNFe>"
        "<retCancNFe versao='2.00'><infCanc><tpAmb>1</tpAmb><verAplic>RS2</verAplic><cStat>101</cStat>"
        "<xMotivo>Cancelada</xMotivo><cUF>43</cUF><chNFe>4324</chNFe><dhRecbto>2012-05-01T10:00:00</dhRecbto>"
        "<nProt>143000000000002</nProt></infCanc></retCancNFe></retConsSitNFe>";
    TRetConsSitNFe r;
    r.Leitor.Arquivo = xml;
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.verAplic, "RS1");
    EXPECT_EQ(r.protNFe.nProt, c.protocolo ? "143000000000001" : "");
    EXPECT_EQ(r.XMLprotNFe.empty(), !c.protocolo);
    EXPECT_EQ(r.retCancNFe.cStat, c.cancelamento ? 101 : 0);
    EXPECT_EQ(r.retCancNFe.nProt, c.cancelamento ? "143000000000002" : "");
    EXPECT_EQ(r.retCancNFe.chNFE, c.cancelamento ? "4324" : "");
    // When the cancellation is not taken, its date stays 0.
    EXPECT_EQ(r.retCancNFe.dhRecbto, c.cancelamento ? EncodeDateTime(2012, 5, 1, 10, 0, 0, 0) : 0);
  }
}

TEST_F(LeitorConsultaSituacao, SemRespostaOuComBytesQuaisquer) {
  // Each text must make LerXml return false: no text at all, a different message, and a reply
  // whose only date does not parse.
  for (const char* texto : {"", "<retConsStatServ/>", "<retConsSitNFe versao='4.00'><dhRecbto>ontem</dhRecbto>"
                                                      "</retConsSitNFe>"}) {
    TRetConsSitNFe r;
    r.Leitor.Arquivo = texto;
    EXPECT_FALSE(r.LerXml()) << texto;
  }
  // The seed is fixed at 7 and the base is the prefixed form of the suite's reply.
  std::mt19937 aleatorio(7);
  const std::string base = teste::ComoOutroEmissor(xml_);
  for (int i = 0; i < 300; ++i) {
    std::string xml = base;
    // The branch is chosen by i % 3: truncation, 30 overwritten bytes, or an erase of up to 499
    // bytes.
    if (i % 3 == 0) xml.resize(aleatorio() % xml.size());
    else if (i % 3 == 1)
      for (int k = 0; k < 30; ++k) xml[aleatorio() % xml.size()] = static_cast<char>(aleatorio() % 256);
    else
      xml.erase(aleatorio() % xml.size(), aleatorio() % 500);
    TRetConsSitNFe r;
    r.Leitor.Arquivo = xml;
    // The result is not checked; reading must only survive the input.
    r.LerXml();
  }
}

}  // namespace
}  // namespace vizu
