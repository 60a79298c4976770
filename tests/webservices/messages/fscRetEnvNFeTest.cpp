// The batch-send reply reader: a received batch as the official schema and
// as other issuers write it, a rejected batch, a synchronous answer whose
// protocol must not be taken for the batch, missing or empty elements and
// any bytes.
#include "webservices/messages/fscRetEnvNFe.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/util/VIZuUtilDateTime.h"
#include "webservices/MensagensTeste.h"

namespace vizu {
namespace {

const std::string kRecebido =
    "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
    "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo>"
    "<cUF>35</cUF><dhRecbto>2024-03-10T12:00:00-03:00</dhRecbto><infRec><nRec>351000000000123</nRec>"
    "<tMed>3</tMed></infRec></retEnviNFe>";

TEST(LeitorRetornoEnvio, LoteRecebidoDeQualquerEmissor) {
  teste::AssinadorMensagens assinador;
  std::string msg;
  ASSERT_TRUE(assinador.Validar(kRecebido, "retEnviNFe_v4.00.xsd", msg)) << msg;
  for (const std::string& texto : {kRecebido, teste::ComoOutroEmissor(kRecebido)}) {
    TretEnvNFe r;
    r.Leitor.Arquivo = texto;
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, "4.00");
    EXPECT_EQ(r.tpAmb, taHomologacao);
    EXPECT_EQ(r.verAplic, "SP_NFE_PL009_V4");
    EXPECT_EQ(r.cStat, 103);
    EXPECT_EQ(r.xMotivo, "Lote recebido com sucesso");
    EXPECT_EQ(r.cUF, 35);
    EXPECT_EQ(r.infRec.nRec, "351000000000123");
    EXPECT_EQ(r.infRec.tMed, 3);
    EXPECT_EQ(r.infRec.dhRecbto, EncodeDateTime(2024, 3, 10, 12, 0, 0, 0));
  }
}

TEST(LeitorRetornoEnvio, RejeicaoSincronoEAusentes) {
  struct Caso {
    std::string texto;
    bool lido;
    int cStat;
    std::string xMotivo;
    std::string nRec;
  };
  const Caso casos[] = {
      {"<retEnviNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>X</verAplic><cStat>225</cStat>"
       "<xMotivo>Rejeição: Falha no Schema XML do lote de NFe</xMotivo><cUF>35</cUF>"
       "<dhRecbto>2024-03-10T12:00:00-03:00</dhRecbto></retEnviNFe>",
       true, 225, "Rejeição: Falha no Schema XML do lote de NFe", ""},
      // The protocol's status and text belong to the note, not the batch.
      {"<retEnviNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>X</verAplic><cStat>104</cStat>"
       "<xMotivo>Lote processado</xMotivo><cUF>35</cUF><dhRecbto>2024-03-10T12:00:00-03:00</dhRecbto>"
       "<protNFe versao=\"4.00\"><infProt><cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe>"
       "</retEnviNFe>",
       true, 104, "Lote processado", ""},
      {"<retEnviNFe><cStat/><xMotivo></xMotivo><infRec><nRec/></infRec></retEnviNFe>", true, 0, "", ""},
      {"<retConsReciNFe><cStat>104</cStat></retConsReciNFe>", false, 0, "", ""},
      {"", false, 0, "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    TretEnvNFe r;
    r.Leitor.Arquivo = c.texto;
    EXPECT_EQ(r.LerXml(), c.lido);
    EXPECT_EQ(r.cStat, c.cStat);
    EXPECT_EQ(r.xMotivo, c.xMotivo);
    EXPECT_EQ(r.infRec.nRec, c.nRec);
  }
}

TEST(LeitorRetornoEnvio, BytesQuaisquer) {
  const std::string base = teste::ComoOutroEmissor(kRecebido);
  std::mt19937 aleatorio(31);
  for (int i = 0; i < 300; ++i) {
    std::string xml = base;
    if (i % 3 == 0) {
      xml.resize(aleatorio() % xml.size());
    } else if (i % 3 == 1) {
      for (int k = 0; k < 20; ++k) xml[aleatorio() % xml.size()] = static_cast<char>(aleatorio() % 256);
    } else {
      xml.erase(aleatorio() % xml.size(), aleatorio() % 200);
    }
    TretEnvNFe r;
    r.Leitor.Arquivo = xml;
    r.LerXml();
  }
}

}  // namespace
}  // namespace vizu
