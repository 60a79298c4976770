// Certificate-store crypto back-end of the security facade.
//
// The store is a folder of PKCS#12 files (see TDFeSSLRepositorio): a
// certificate is found by its serial number (upper-case hexadecimal, most
// significant byte first), and the password of each file comes from the
// user-only secrets file, keyed by that serial. Keys held in smart cards or
// tokens (A3) are not supported.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "webservices/security/VIZuDFeOpenSSL.h"
#include "webservices/security/VIZuDFeSSL.h"

namespace vizu {

class TDFeWinCrypt : public TDFeSSLCryptClass {
 public:
  explicit TDFeWinCrypt(TDFeSSL& dfeSSL);
  ~TDFeWinCrypt() override;

  std::string NomeClasse() const override { return "TDFeWinCrypt"; }

  std::string CertPFXData() override;
  void CarregarCertificadoDeDadosPFX() override;
  void CarregarCertificadoDeNumeroSerie() override;
  void PreencherDadosCertificado() override;
  std::string Versao() override;
  std::string CalcHash(std::string_view dados, TSSLDgst digest, bool assina) override;
  bool ValidarHash(std::string_view dados, TSSLDgst digest, std::string_view hash, bool assinado) override;
  void DescarregarCertificado() override;
  std::string SelecionarCertificado() override;
  void LerCertificadosStore() override;
  bool CarregarCertificadoPublico(std::string_view derBase64) override;

  X509* Certificado() const { return FCert.get(); }
  // The other certificates of the loaded PKCS#12 (owned here), the
  // certificate's issuer first.
  const dfeopenssl::CadeiaX509& Cadeia() const { return FCadeia; }
  std::vector<std::string> CertCadeiaDER() override;

  // The store folder and the secrets file in force for the facade's
  // settings.
  std::string PastaStore() const;
  // Every folder the store reads, in search order: the store's folder and,
  // for the current user's "My" store, the certificate folder above it.
  std::vector<std::string> PastasStore() const;
  std::string ArquivoSenhas() const;
  // Passwords by serial number. A secrets file readable or writable by
  // anyone but its owner is refused.
  std::map<std::string, std::string> LerSenhas() const;

 private:
  // The PKCS#12 files of the store's folders, in store order; none of the
  // folders existing raises the store's opening failure.
  std::vector<std::filesystem::path> AbrirStore() const;
  const EVP_MD* DigestCryptoAPI(TSSLDgst digest) const;

  dfeopenssl::ChavePtr FChave;
  dfeopenssl::X509Ptr FCert;
  dfeopenssl::CadeiaX509 FCadeia;
  std::string FpPFXData;
};

}  // namespace vizu
