/*
 * Checks that choosing MsXml signing is refused with an exception naming the signer class, that
 * the earlier LibXml2 choice stays in force, and that the MsXml signer throws on signing,
 * validation and signature checks.
 */
#include "webservices/security/VIZuDFeXsMsXml.h"

#include <gtest/gtest.h>

#include <string>

namespace vizu {
namespace {

TEST(AssinadorMsXml, EscolhaRecusadaEOperacoesNaoSuportadas) {
  TDFeSSL ssl;
  ssl.SetSSLXmlSignLib(xsLibXml2);
  try {
    ssl.SetSSLXmlSignLib(xsMsXml);
    ADD_FAILURE() << "sem exceção";
  } catch (const EVIZuDFeException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("\"xsMsXml\" não suportado em: TDFeSSLXmlSignMsXml", 0), 0u) << e.what();
  }
  EXPECT_EQ(ssl.SSLXmlSignLib(), xsLibXml2);

  TDFeSSLXmlSignMsXml assinador(ssl);
  std::string msg = "antiga";
  EXPECT_THROW(assinador.Assinar("<a/>", "a", "", "", "", "", ""), EVIZuDFeException);
  EXPECT_THROW(assinador.Validar("<a/>", "a.xsd", msg), EVIZuDFeException);
  // Validar must have emptied the message argument before throwing, so the earlier "antiga" text
  // does not survive.
  EXPECT_TRUE(msg.empty());
  try {
    assinador.VerificarAssinatura("<a/>", msg, "", "", "", "", "");
    ADD_FAILURE() << "sem exceção";
  } catch (const EVIZuDFeException& e) {
    EXPECT_STREQ(e.what(), "\"VerificarAssinatura\" não suportado em: TDFeSSLXmlSignMsXml");
  }
}

}  // namespace
}  // namespace vizu
