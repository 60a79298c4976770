// The receipt query writer: valid against the official schema, and a
// receipt of the wrong length recorded as an alert rather than raised.
#include "webservices/messages/fscConsReciDFe.h"

#include <gtest/gtest.h>

#include "webservices/MensagensTeste.h"

namespace vizu {
namespace {

TEST(ConsultaRecibo, EscreveOPedidoDoSchema) {
  TConsReciDFe c("4.00", "xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "NFe");
  c.tpAmb = taProducao;
  c.nRec = "351000000000123";
  ASSERT_TRUE(c.GerarXML());
  EXPECT_EQ(c.Gerador.ArquivoFormatoXML,
            "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>1</tpAmb>"
            "<nRec>351000000000123</nRec></consReciNFe>");
  teste::AssinadorMensagens assinador;
  std::string msg;
  EXPECT_TRUE(assinador.Validar(c.Gerador.ArquivoFormatoXML, "consReciNFe_v4.00.xsd", msg)) << msg;
  EXPECT_EQ(c.ObterNomeArquivo(), "351000000000123-ped-rec.xml");

  c.nRec = "123";
  EXPECT_FALSE(c.GerarXML());
  EXPECT_FALSE(c.Gerador.ListaDeAlertas.empty());
}

}  // namespace
}  // namespace vizu
