/*
 * Exercises the OpenSSL backend of TDFeSSL. It loads PFX bytes for three test certificates,
 * including a legacy one, and checks the failure texts for a wrong password and for lookups this
 * backend rejects. It also checks the library version text and signs with one instance and
 * verifies with another that holds only the public certificate. SetUp gives each test a fresh
 * TDFeSSL already switched to cryOpenSSL.
 */
#include "webservices/VIZuDFeOpenSSL.h"

#include <gtest/gtest.h>

#include <string>

#include "webservices/PKITeste.h"

namespace vizu {
namespace {

using teste::Pki;
using teste::PKITeste;

// Returns the text of an EVIZuDFeException thrown by f, or the "<sem exceção>" sentinel when f
// returns normally; exceptions of other types propagate and fail the test.
template <typename F>
std::string MensagemDe(F&& f) {
  try {
    f();
  } catch (const EVIZuDFeException& e) {
    return e.what();
  }
  return "<sem exceção>";
}

class CryptoOpenSSL : public ::testing::Test {
 protected:
  void SetUp() override { ssl.SetSSLCryptLib(cryOpenSSL); }
  TDFeSSL ssl;
};

TEST_F(CryptoOpenSSL, CarregaPFXEmBytesInclusiveLegado) {
  // The same ssl object loads each certificate in turn, so every load must replace what the
  // previous one left.
  for (const auto* c : {&Pki().cnpj, &Pki().legado, &Pki().cpf}) {
    SCOPED_TRACE(c->pfx);
    ssl.SetDadosPFX(teste::LerArquivo(c->pfx));
    ssl.SetSenha(PKITeste::kSenha);
    ssl.CarregarCertificado();
    EXPECT_EQ(ssl.CertNumeroSerie(), c->serie);
    EXPECT_EQ(ssl.CertTipo(), tpcA1);
    EXPECT_FALSE(ssl.CertCNPJ().empty());
  }
}

TEST_F(CryptoOpenSSL, FalhasDeCarga) {
  ssl.SetDadosPFX(teste::LerArquivo(Pki().cnpj.pfx));
  ssl.SetSenha("errada");
  EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
            "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
  // With a serial number set, loading goes by serial, which this backend refuses.
  ssl.SetNumeroSerie(Pki().cnpj.serie);
  EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
            "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeOpenSSL");
  EXPECT_EQ(MensagemDe([&] { ssl.LerCertificadosStore(); }), "\"LerCertificadosStore\" não suportado em: TDFeOpenSSL");
  EXPECT_FALSE(ssl.CertificadoLido());
}

TEST_F(CryptoOpenSSL, VersaoDaBiblioteca) {
  auto& crypt = static_cast<TDFeOpenSSL&>(ssl.SSLCryptClass());
  EXPECT_EQ(crypt.Versao().rfind("OpenSSL ", 0), 0u);
  EXPECT_FALSE(crypt.OpenSSLOldVersion());
}

TEST_F(CryptoOpenSSL, AssinaturaConfereComOCertificadoPublico) {
  ssl.SetDadosPFX(teste::LerArquivo(Pki().cnpj.pfx));
  ssl.SetSenha(PKITeste::kSenha);
  const std::string assinatura = ssl.CalcHash(std::string_view("texto"), dgstSHA1, outBinary, true);
  const std::string der = ssl.DadosCertificado().DERBase64;

  // Signing used the private key from the PFX; this second instance verifies using only the base64
  // DER, and one changed letter must fail.
  TDFeSSL verificador;
  verificador.SetSSLCryptLib(cryOpenSSL);
  ASSERT_TRUE(verificador.CarregarCertificadoPublico(der));
  EXPECT_TRUE(verificador.ValidarHash(std::string_view("texto"), dgstSHA1, assinatura, true));
  EXPECT_FALSE(verificador.ValidarHash(std::string_view("textO"), dgstSHA1, assinatura, true));
}

}  // namespace
}  // namespace vizu
