/*
 * Tests the OpenSSL crypto back-end behind the TDFeSSL facade: loading PKCS#12 bytes, the
 * operations it refuses, its library version, signatures checked with only the public certificate,
 * and extraction of the issuer chain. Every test uses a fixture whose SetUp selects cryOpenSSL
 * before any certificate data is given. The chain test checks its results against the openssl
 * command line, through two helpers that run it to count the certificates in a PFX and to convert
 * a PEM to DER.
 */
#include "webservices/security/VIZuDFeOpenSSL.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "webservices/PKITeste.h"

namespace vizu {
namespace {

using teste::Pki;
using teste::PKITeste;

using teste::MensagemDeFalhaDFe;

class CryptoOpenSSL : public ::testing::Test {
 protected:
  // Each test starts from a fresh facade that already has the OpenSSL back-end selected.
  void SetUp() override { ssl.SetSSLCryptLib(cryOpenSSL); }
  TDFeSSL ssl;
};

TEST_F(CryptoOpenSSL, CarregaPFXEmBytesInclusiveLegado) {
  // The three test certificates include one in a legacy PFX format; each must load with the shared
  // password and report its own serial number, type A1 and a non-empty CertCNPJ, the CPF
  // certificate included.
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
  // The wrong password gives the facade's generic wrong-password message. Loading by serial number
  // and listing the store are refused by this back-end, and after all three failures nothing
  // counts as loaded.
  EXPECT_EQ(MensagemDeFalhaDFe([&] { ssl.CarregarCertificado(); }),
            "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
  ssl.SetNumeroSerie(Pki().cnpj.serie);
  EXPECT_EQ(MensagemDeFalhaDFe([&] { ssl.CarregarCertificado(); }),
            "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeOpenSSL");
  EXPECT_EQ(MensagemDeFalhaDFe([&] { ssl.LerCertificadosStore(); }), "\"LerCertificadosStore\" não suportado em: TDFeOpenSSL");
  EXPECT_FALSE(ssl.CertificadoLido());
}

TEST_F(CryptoOpenSSL, VersaoDaBiblioteca) {
  auto& crypt = static_cast<TDFeOpenSSL&>(ssl.SSLCryptClass());
  // rfind with position 0 only matches at the start, so this checks that the version text begins
  // with "OpenSSL ".
  EXPECT_EQ(crypt.Versao().rfind("OpenSSL ", 0), 0u);
  EXPECT_FALSE(crypt.OpenSSLOldVersion());
}

TEST_F(CryptoOpenSSL, AssinaturaConfereComOCertificadoPublico) {
  ssl.SetDadosPFX(teste::LerArquivo(Pki().cnpj.pfx));
  ssl.SetSenha(PKITeste::kSenha);
  // Passing true makes CalcHash sign the SHA1 digest with the private key. A second facade holding
  // only the DER certificate verifies it, and one changed letter in the text makes the check fail.
  const std::string assinatura = ssl.CalcHash(std::string_view("texto"), dgstSHA1, outBinary, true);
  const std::string der = ssl.DadosCertificado().DERBase64;

  TDFeSSL verificador;
  verificador.SetSSLCryptLib(cryOpenSSL);
  ASSERT_TRUE(verificador.CarregarCertificadoPublico(der));
  EXPECT_TRUE(verificador.ValidarHash(std::string_view("texto"), dgstSHA1, assinatura, true));
  EXPECT_FALSE(verificador.ValidarHash(std::string_view("textO"), dgstSHA1, assinatura, true));
}

// Number of certificates in a PKCS#12 file, as the openssl command lists them.
int CertificadosNoPFX(const std::string& arquivo, const std::string& senha) {
  std::string saida;
  // Returns -1 when the command fails. Otherwise it counts the PEM begin markers, moving one
  // character past each hit so that the same marker is not counted twice.
  if (teste::Executar("openssl pkcs12 -in '" + arquivo + "' -nokeys -passin 'pass:" + senha + "'", &saida) != 0)
    return -1;
  int n = 0;
  for (std::size_t k = 0; (k = saida.find("-----BEGIN CERTIFICATE-----", k)) != std::string::npos; ++k) ++n;
  return n;
}

// DER bytes of a PEM certificate, converted by the openssl command.
std::string DerDoPem(const std::string& pem) {
  // The conversion runs in a new temporary folder that is removed afterwards, and an empty result
  // means the conversion failed.
  const std::string pasta = teste::PastaTemporaria();
  const std::string der = pasta + "/c.der";
  std::string r;
  if (teste::Executar("openssl x509 -in '" + pem + "' -outform DER -out '" + der + "'") == 0)
    r = teste::LerArquivo(der);
  std::filesystem::remove_all(pasta);
  return r;
}

TEST_F(CryptoOpenSSL, CadeiaDeTresNiveisFicaInteira) {
  // The PFX must hold three certificates. CertCadeiaDER leaves out the leaf and lists the issuer
  // before the root, so here it holds the intermediate and then the CA: 1 + 2 = 3.
  ASSERT_EQ(CertificadosNoPFX(Pki().cadeia.pfx, PKITeste::kSenha), 3);
  ssl.SetDadosPFX(teste::LerArquivo(Pki().cadeia.pfx));
  ssl.SetSenha(PKITeste::kSenha);
  EXPECT_EQ(ssl.CertNumeroSerie(), Pki().cadeia.serie);
  const std::vector<std::string> cadeia = ssl.CertCadeiaDER();
  EXPECT_EQ(1 + cadeia.size(), 3u);
  // The file holds the root first; the chain starts at the issuer.
  ASSERT_EQ(cadeia.size(), 2u);
  EXPECT_EQ(cadeia[0], DerDoPem(Pki().intermediariaPem));
  EXPECT_EQ(cadeia[1], DerDoPem(Pki().caPem));
  EXPECT_EQ(static_cast<TDFeOpenSSL&>(ssl.SSLCryptClass()).Cadeia().size(), 2u);

  // One level under the CA: the CA alone; unloaded: nothing.
  ssl.SetDadosPFX(teste::LerArquivo(Pki().cnpj.pfx));
  ASSERT_EQ(ssl.CertCadeiaDER().size(), 1u);
  EXPECT_EQ(ssl.CertCadeiaDER()[0], DerDoPem(Pki().caPem));
  ssl.DescarregarCertificado();
  EXPECT_TRUE(static_cast<TDFeOpenSSL&>(ssl.SSLCryptClass()).Cadeia().empty());
}

}  // namespace
}  // namespace vizu
