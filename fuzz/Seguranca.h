// The security facade as the fuzz targets use it (OpenSSL and libxml2), and
// a throw-away signing certificate: an RSA key and a self-signed e-CNPJ
// certificate made in memory, as PKCS#12 bytes.
#pragma once

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "webservices/security/VIZuDFeSSL.h"

namespace vizu::fuzz {

inline constexpr const char* kSenhaCertificado = "fuzz";

inline std::string PfxDeTeste() {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(EVP_RSA_gen(2048), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  if (!chave || !cert) std::abort();
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 4242);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24 * 365);
  X509_set_pubkey(cert.get(), chave.get());
  X509_NAME* nome = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("EMPRESA FUZZ LTDA:11222333000181"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), nome);
  if (X509_sign(cert.get(), chave.get(), EVP_sha256()) == 0) std::abort();
  std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
      PKCS12_create(kSenhaCertificado, "fuzz", chave.get(), cert.get(), nullptr, 0, 0, 0, 0, 0), PKCS12_free);
  if (!p12) std::abort();
  unsigned char* der = nullptr;
  const int n = i2d_PKCS12(p12.get(), &der);
  if (n <= 0) std::abort();
  std::string r(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n));
  OPENSSL_free(der);
  return r;
}

// One facade for the whole run (never freed: libFuzzer ends the process).
inline TDFeSSL& Facade() {
  static TDFeSSL* ssl = [] {
    auto* s = new TDFeSSL;
    s->SetSSLCryptLib(cryOpenSSL);
    s->SetSSLXmlSignLib(xsLibXml2);
    return s;
  }();
  return *ssl;
}

}  // namespace vizu::fuzz
