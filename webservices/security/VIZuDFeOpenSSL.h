// OpenSSL crypto back-end of the security facade, and the OpenSSL routines
// that the certificate-store back-end shares with it.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "webservices/security/VIZuDFeSSL.h"

namespace vizu {

namespace dfeopenssl {

struct LiberarX509 {
  void operator()(X509* p) const { X509_free(p); }
};
struct LiberarChave {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using X509Ptr = std::unique_ptr<X509, LiberarX509>;
using ChavePtr = std::unique_ptr<EVP_PKEY, LiberarChave>;
// The certificates that come with a certificate in its PKCS#12 file
// (intermediates and root), the certificate's issuer first.
using CadeiaX509 = std::vector<X509Ptr>;

// The digest algorithm of the enumeration, fetched once per process; null
// when the library does not offer it.
const EVP_MD* Digest(TSSLDgst dgst);

enum class TResultadoPFX { Ok, NaoEhPFX, SenhaErrada, SemChavePrivada };

// Reads PKCS#12 bytes. Old ciphers (RC2, 3DES of older exports) are read
// through OpenSSL's legacy provider, loaded on first need. With `cadeia`,
// the file's other certificates are kept there, ordered from the
// certificate's issuer up.
TResultadoPFX LerPFX(std::string_view dados, const std::string& senha, X509Ptr& certificado, ChavePtr& chave,
                     CadeiaX509* cadeia = nullptr);
// PKCS#12 bytes of a certificate, its key and its chain, protected by the
// password.
std::string CriarPFX(X509* certificado, EVP_PKEY* chave, const std::string& senha,
                     const CadeiaX509* cadeia = nullptr);
// DER bytes of each certificate of the chain, in its order.
std::vector<std::string> CadeiaEmDER(const CadeiaX509& cadeia);

// Serial number as upper-case hexadecimal, most significant byte first.
std::string NumeroSerie(const X509* certificado);
// Everything but the kind: serial, thumbprint, subject, issuer, CNPJ or
// CPF, end of validity (local time), DER in Base64.
void PreencherDados(X509* certificado, TDadosCertificado& dados);
// The certificate of DER bytes given in Base64; null when they hold none.
X509Ptr CertificadoDeBase64(std::string_view derBase64);

// Raw digest of the data, or with a key its RSA signature (PKCS #1 v1.5).
// Returns false when the library fails.
bool CalcularHash(std::string_view dados, const EVP_MD* md, EVP_PKEY* chave, std::string& resultado);
// With a certificate, verifies `hash` as a signature of the data; without,
// true when the data's digest occurs within `hash`.
bool ConferirHash(std::string_view dados, const EVP_MD* md, X509* certificado, std::string_view hash);

}  // namespace dfeopenssl

// Crypto back-end working from PFX bytes only (no certificate store).
class TDFeOpenSSL : public TDFeSSLCryptClass {
 public:
  explicit TDFeOpenSSL(TDFeSSL& dfeSSL);
  ~TDFeOpenSSL() override;

  std::string NomeClasse() const override { return "TDFeOpenSSL"; }

  void CarregarCertificadoDeDadosPFX() override;
  void Clear() override;
  std::string Versao() override;
  std::string CalcHash(std::string_view dados, TSSLDgst digest, bool assina) override;
  bool ValidarHash(std::string_view dados, TSSLDgst digest, std::string_view hash, bool assinado) override;
  void DescarregarCertificado() override;
  bool CarregarCertificadoPublico(std::string_view derBase64) override;

  std::string OpenSSLVersion();
  bool OpenSSLOldVersion();
  X509* Certificado() const { return FCert.get(); }
  // The other certificates of the loaded PKCS#12 (owned here), the
  // certificate's issuer first.
  const dfeopenssl::CadeiaX509& Cadeia() const { return FCadeia; }
  std::vector<std::string> CertCadeiaDER() override;

 private:
  const EVP_MD* DigestPorNome(TSSLDgst digest) const;

  dfeopenssl::ChavePtr FPrivKey;
  dfeopenssl::X509Ptr FCert;
  dfeopenssl::CadeiaX509 FCadeia;
  std::string FVersion;
  bool FOldVersion = false;
};

}  // namespace vizu
