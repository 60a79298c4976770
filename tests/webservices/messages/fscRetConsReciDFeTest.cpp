// The receipt query's reply reader on a processed batch of two notes, as
// the official schema and as other issuers write it, on a batch still in
// processing, with elements missing or empty, and on any bytes.
#include "webservices/messages/fscRetConsReciDFe.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/util/VIZuUtilDateTime.h"
#include "webservices/MensagensTeste.h"

namespace vizu {
namespace {

// The default namespace of every reply the helpers build; ComoOutroEmissor later rewrites the text
// into the prefixed form that other issuers send.
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

// Builds one protNFe whose Id is "ID" followed by nProt, with tpAmb 2 (read as taHomologacao) and
// a reception time at offset -03:00; an empty digVal yields an empty element, which the second
// note uses.
std::string Protocolo(const std::string& chave, const std::string& nProt, int cStat, const std::string& xMotivo,
                      const std::string& digVal) {
  return "<protNFe versao=\"4.00\"><infProt Id=\"ID" + nProt + "\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4"
         "</verAplic><chNFe>" + chave + "</chNFe><dhRecbto>2024-03-10T12:00:05-03:00</dhRecbto><nProt>" + nProt +
         "</nProt><digVal>" + digVal + "</digVal><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
         "</xMotivo></infProt></protNFe>";
}

// Wraps the protocols in a retConsReciNFe whose xMotivo depends only on cStat: 104 gives the
// processed text, any other value gives the in-processing one. xMsg holds an escaped ampersand, so
// the reader must decode entities.
std::string Resposta(int cStat, const std::string& protocolos) {
  return "<retConsReciNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4"
         "</verAplic><nRec>351000000000123</nRec><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" +
         (cStat == 104 ? "Lote processado" : "Lote em processamento") + "</xMotivo><cUF>35</cUF>"
         "<dhRecbto>2024-03-10T12:00:06-03:00</dhRecbto><cMsg>7</cMsg><xMsg>Aviso &amp; teste</xMsg>" +
         protocolos + "</retConsReciNFe>";
}

TEST(LeitorRetornoRecibo, LoteProcessadoComProtocolosDeQualquerEmissor) {
  const std::string chave1 = teste::Chave(35, "11222333000181");
  const std::string chave2 = teste::Chave(35, "11222333000181", 2);
  const std::string xml = Resposta(104, Protocolo(chave1, "135240000000001", 100, "Autorizado o uso da NF-e",
                                                  "6YdcwMxM+rBzYKuCgoE2cA2odbo=") +
                                            Protocolo(chave2, "135240000000002", 110, "Uso Denegado", ""));
  teste::AssinadorMensagens assinador;
  std::string msg;
  // The fixture must pass the schema before it is read, so a failure further down points at the
  // reader and not at the fixture.
  ASSERT_TRUE(assinador.Validar(xml, "retConsReciNFe_v4.00.xsd", msg)) << msg;

  // The same checks run on the default-namespace text and on its ComoOutroEmissor rewriting, so
  // both spellings must give identical fields.
  for (const std::string& texto : {xml, teste::ComoOutroEmissor(xml)}) {
    TRetConsReciDFe r;
    r.Leitor.Arquivo = texto;
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(r.versao, "4.00");
    EXPECT_EQ(r.tpAmb, taHomologacao);
    EXPECT_EQ(r.verAplic, "SP_NFE_PL009_V4");
    EXPECT_EQ(r.nRec, "351000000000123");
    // The batch's status, not the first protocol's.
    EXPECT_EQ(r.cStat, 104);
    EXPECT_EQ(r.xMotivo, "Lote processado");
    EXPECT_EQ(r.cUF, 35);
    EXPECT_EQ(r.cMsg, 7);
    EXPECT_EQ(r.xMsg, "Aviso & teste");
    ASSERT_EQ(r.ProtDFe.Count(), 2);
    const TProtDFeCollectionItem& p1 = *r.ProtDFe.GetItem(0);
    EXPECT_EQ(p1.Id, "ID135240000000001");
    EXPECT_EQ(p1.chDFe, chave1);
    EXPECT_EQ(p1.nProt, "135240000000001");
    EXPECT_EQ(p1.digVal, "6YdcwMxM+rBzYKuCgoE2cA2odbo=");
    EXPECT_EQ(p1.cStat, 100);
    EXPECT_EQ(p1.xMotivo, "Autorizado o uso da NF-e");
    // The date is stored without its offset, which is split off into dhRecbtoFuso.
    EXPECT_EQ(p1.dhRecbto, EncodeDateTime(2024, 3, 10, 12, 0, 5, 0));
    EXPECT_EQ(p1.dhRecbtoFuso, "-03:00");
    EXPECT_EQ(p1.tpAmb, taHomologacao);
    // Each item keeps the raw text of its own protNFe only; the find on the next lines proves the
    // second note's key does not appear in the first item's copy.
    EXPECT_TRUE(p1.XMLprotDFe.starts_with("<protNFe versao="));
    EXPECT_TRUE(p1.XMLprotDFe.ends_with("</protNFe>"));
    EXPECT_EQ(p1.XMLprotDFe.find(chave2), std::string::npos);
    const TProtDFeCollectionItem& p2 = *r.ProtDFe.GetItem(1);
    EXPECT_EQ(p2.chDFe, chave2);
    EXPECT_EQ(p2.cStat, 110);
    EXPECT_EQ(p2.digVal, "");

    // A second read makes the list anew; the list's copy is deep.
    ASSERT_TRUE(r.LerXML());
    // The count is two, not four: reading again replaces the list instead of appending to it.
    EXPECT_EQ(r.ProtDFe.Count(), 2);
    TProtDFeCollection copia;
    copia.Assign(r.ProtDFe);
    // Clearing the source after Assign shows that the copy shares no items with it.
    r.ProtDFe.Clear();
    ASSERT_EQ(copia.Count(), 2);
    EXPECT_EQ(copia.GetItem(1)->nProt, "135240000000002");
  }
}

TEST(LeitorRetornoRecibo, EmProcessamentoVazioOuAusente) {
  // One input, the value LerXML must return, the batch status it must read and the number of
  // protocols that must end up in the list.
  struct Caso {
    std::string texto;
    bool lido;
    int cStat;
    int protocolos;
  };
  const std::string prot = Protocolo(teste::Chave(35, "11222333000181"), "135240000000001", 100, "Autorizado", "");
  const Caso casos[] = {
      // Protocols are taken only from a processed batch.
      {Resposta(105, prot), true, 105, 0},
      {Resposta(104, ""), true, 104, 0},
      // Empty elements read as empty and zero.
      {"<retConsReciNFe versao=\"4.00\"><tpAmb/><verAplic></verAplic><nRec/><cStat>104</cStat><xMotivo/>"
       "<cUF></cUF><protNFe><infProt><chNFe/><cStat/></infProt></protNFe></retConsReciNFe>",
       true, 104, 1},
      {"", false, 0, 0},
      {"<retEnviNFe versao=\"4.00\"><cStat>103</cStat></retEnviNFe>", false, 0, 0},
      // A status that is no number reads as 0: no protocol is taken.
      {"<retConsReciNFe versao=\"4.00\"><cStat>abc</cStat>" + prot + "</retConsReciNFe>", true, 0, 0},
  };
  // Each case gets a new reader, so no field carries over from the previous text.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    TRetConsReciDFe r;
    r.Leitor.Arquivo = c.texto;
    EXPECT_EQ(r.LerXML(), c.lido);
    // For the two unreadable texts, cStat stays at its initial 0.
    EXPECT_EQ(r.cStat, c.cStat);
    EXPECT_EQ(r.ProtDFe.Count(), c.protocolos);
  }
}

TEST(LeitorRetornoRecibo, BytesQuaisquer) {
  const std::string base = teste::ComoOutroEmissor(
      Resposta(104, Protocolo(teste::Chave(35, "11222333000181"), "135240000000001", 100, "Autorizado", "AA==")));
  // A fixed seed makes every run apply the same mutations, so a crash can be replayed.
  std::mt19937 aleatorio(23);
  for (int i = 0; i < 300; ++i) {
    std::string xml = base;
    // The branch is chosen by i % 3: truncate at a random length, overwrite 30 random positions
    // with any byte value, or erase up to 399 bytes from a random position (erase clamps a count
    // that runs past the end).
    if (i % 3 == 0) {
      xml.resize(aleatorio() % xml.size());
    } else if (i % 3 == 1) {
      for (int k = 0; k < 30; ++k) xml[aleatorio() % xml.size()] = static_cast<char>(aleatorio() % 256);
    } else {
      xml.erase(aleatorio() % xml.size(), aleatorio() % 400);
    }
    TRetConsReciDFe r;
    r.Leitor.Arquivo = xml;
    // The result is ignored; the only requirement is that reading damaged text does not crash.
    r.LerXML();
  }
}

}  // namespace
}  // namespace vizu
