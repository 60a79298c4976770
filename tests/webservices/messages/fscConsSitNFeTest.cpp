// The protocol-query request: what the writer produces validates against the
// official schema, and a key that is not 44 digits becomes an alert.
#include "webservices/messages/fscConsSitNFe.h"

#include <gtest/gtest.h>

#include <string>

#include "webservices/MensagensTeste.h"

namespace vizu {
namespace {

// tpAmb 2 comes from taHomologacao, and xServ is always CONSULTAR. The exact text must also
// validate against the official XSD, and the file name is built from the key plus "-ped-sit.xml".
TEST(EscritorConsultaSituacao, PedidoValidaNoSchemaOficial) {
  TConsSitNFe cons;
  cons.tpAmb = taHomologacao;
  cons.chNFe = teste::Chave(35, "11222333000181");
  cons.Versao = "4.00";
  ASSERT_TRUE(cons.GerarXML());
  const std::string& xml = cons.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(xml, "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                 "<xServ>CONSULTAR</xServ><chNFe>" + cons.chNFe + "</chNFe></consSitNFe>");
  teste::AssinadorMensagens ssl;
  std::string msg;
  EXPECT_TRUE(ssl.Validar(xml, "consSitNFe_v4.00.xsd", msg)) << msg;
  EXPECT_EQ(cons.ObterNomeArquivo(), cons.chNFe + "-ped-sit.xml");
}

TEST(EscritorConsultaSituacao, ChaveInvalidaViraAlerta) {
  const std::string valida = teste::Chave(35, "11222333000181");
  // Covers a key that is too short, a 44-character key whose last character is not a digit, and an
  // empty key. Each makes GerarXML return false and leave an alert.
  for (const std::string& chave : {std::string("123"), valida.substr(0, 43) + "X", std::string()}) {
    TConsSitNFe cons;
    cons.Versao = "4.00";
    cons.chNFe = chave;
    EXPECT_FALSE(cons.GerarXML()) << chave;
    EXPECT_FALSE(cons.Gerador.ListaDeAlertas.empty()) << chave;
  }
}

}  // namespace
}  // namespace vizu
