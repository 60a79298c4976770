/*
 * Wraps OpenSSL for the A1 certificate back-end. Free functions in dfeopenssl read and write
 * PKCS#12 data, describe a certificate, and compute or check digests and signatures, and
 * TDFeOpenSSL keeps the loaded key, certificate and chain and calls them. Loading a PFX fills
 * FCert, FPrivKey and FCadeia together and then the certificate data. CalcHash and ValidarHash
 * load the certificate first when it is missing. Digests are fetched once per kind and cached for
 * the process behind a mutex, and the legacy provider is loaded only for the old algorithms.
 */
#include "webservices/security/VIZuDFeOpenSSL.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

namespace dfeopenssl {

namespace {

// Deleters that let unique_ptr own OpenSSL objects and free them with the matching OpenSSL call.
struct LiberarMdCtx {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct LiberarPKCS12 {
  void operator()(PKCS12* p) const { PKCS12_free(p); }
};
struct LiberarBio {
  void operator()(BIO* p) const { BIO_free(p); }
};
struct LiberarPilhaX509 {
  void operator()(STACK_OF(X509)* p) const { sk_X509_free(p); }
};
struct LiberarNomesGerais {
  void operator()(GENERAL_NAMES* p) const { GENERAL_NAMES_free(p); }
};

// Old PKCS#12 exports (RC2-40, 3DES) and MD4 need the legacy provider. Once
// any provider is loaded explicitly the default one is no longer loaded on
// its own, so both are loaded together, once, and kept for the process.
void GarantirProvedorLegado() {
  // The providers are held in statics and never unloaded, so digests fetched from them stay valid
  // for the whole process.
  static std::once_flag uma;
  std::call_once(uma, [] {
    static OSSL_PROVIDER* padrao = OSSL_PROVIDER_load(nullptr, "default");
    static OSSL_PROVIDER* legado = OSSL_PROVIDER_load(nullptr, "legacy");
    (void)padrao;
    (void)legado;
    ERR_clear_error();
  });
}

// These are the names passed to EVP_MD_fetch. Any value not listed, dgstSHA1 included, falls back
// to "SHA1".
const char* NomeDigest(TSSLDgst dgst) {
  switch (dgst) {
    case dgstMD2:
      return "MD2";
    case dgstMD4:
      return "MD4";
    case dgstMD5:
      return "MD5";
    case dgstRMD160:
      return "RIPEMD160";
    case dgstSHA256:
      return "SHA256";
    case dgstSHA512:
      return "SHA512";
    default:
      return "SHA1";
  }
}

// Prints the name on one line with short field names, ", " between fields and "+" inside
// multi-valued ones. Unknown fields are hex-dumped and UTF-8 bytes are left unescaped. Any failure
// gives "".
std::string TextoDoNome(const X509_NAME* nome) {
  std::unique_ptr<BIO, LiberarBio> bio(BIO_new(BIO_s_mem()));
  if (!bio) return "";
  const unsigned long flags = XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_FN_SN | XN_FLAG_DUMP_UNKNOWN_FIELDS |
                              (ASN1_STRFLGS_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  if (X509_NAME_print_ex(bio.get(), nome, 0, flags) < 0) return "";
  char* dados = nullptr;
  long n = BIO_get_mem_data(bio.get(), &dados);
  return n > 0 ? std::string(dados, static_cast<std::size_t>(n)) : std::string();
}

// The ICP-Brasil value of an other-name entry of the subject alternative
// name (2.16.76.1.3.3: company CNPJ; 2.16.76.1.3.1: the responsible
// person's birth date, CPF, ...).
std::string ValorOutroNome(X509* certificado, const char* oid) {
  // The decoded names are owned here and freed on return. The first other-name entry whose OID
  // text matches and whose value is a string wins, and other entries are skipped.
  std::unique_ptr<GENERAL_NAMES, LiberarNomesGerais> nomes(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificado, NID_subject_alt_name, nullptr, nullptr)));
  if (!nomes) return "";
  for (int i = 0; i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
    const GENERAL_NAME* nome = sk_GENERAL_NAME_value(nomes.get(), i);
    if (nome->type != GEN_OTHERNAME) continue;
    // An OID whose dotted text does not fit in 80 characters comes back truncated, so it does not
    // match.
    char texto[80];
    if (OBJ_obj2txt(texto, sizeof texto, nome->d.otherName->type_id, 1) <= 0) continue;
    if (std::string_view(texto) != oid) continue;
    const ASN1_TYPE* valor = nome->d.otherName->value;
    if (valor == nullptr) continue;
    switch (valor->type) {
      case V_ASN1_OCTET_STRING:
      case V_ASN1_UTF8STRING:
      case V_ASN1_PRINTABLESTRING:
      case V_ASN1_IA5STRING:
      case V_ASN1_VISIBLESTRING: {
        const ASN1_STRING* s = valor->value.asn1_string;
        return Aparar(std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                       static_cast<std::size_t>(ASN1_STRING_length(s))));
      }
      default:
        break;
    }
  }
  return "";
}

// Returns 0 when the date is missing or unreadable. Otherwise the UTC end date is moved by the
// local offset in minutes.
TDateTime FimDaValidade(const X509* certificado) {
  const ASN1_TIME* fim = X509_get0_notAfter(certificado);
  if (fim == nullptr) return 0;
  std::tm t{};
  if (ASN1_TIME_to_tm(fim, &t) != 1) return 0;
  TDateTime utc = 0;
  if (!TryEncodeDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0, utc)) {
    return 0;
  }
  return IncMinute(utc, MinutosDoFusoLocal(utc));
}

}  // namespace

// One cache slot exists for each enum value up to 8, and out-of-range values give null. A failed
// fetch is also remembered as null, so it is not retried, and DigestPorNome turns that null into
// an exception. The mutex stays held during the fetch.
const EVP_MD* Digest(TSSLDgst dgst) {
  static std::mutex trava;
  static std::array<const EVP_MD*, 8> cache{};
  static std::array<bool, 8> buscado{};
  auto i = static_cast<std::size_t>(dgst);
  if (i >= cache.size()) return nullptr;
  std::lock_guard<std::mutex> guarda(trava);
  if (!buscado[i]) {
    if (dgst == dgstMD4 || dgst == dgstMD2 || dgst == dgstRMD160) GarantirProvedorLegado();
    cache[i] = EVP_MD_fetch(nullptr, NomeDigest(dgst), nullptr);
    buscado[i] = true;
    ERR_clear_error();
  }
  return cache[i];
}

namespace {

// Takes the stack's certificates (the stack is freed) and orders them from
// the certificate's issuer up; those off the path follow in file order.
CadeiaX509 OrdenarCadeia(X509* certificado, STACK_OF(X509)* outros) {
  // Example in file order [root, intermediate, other]: the cert's issuer, the intermediate, comes
  // first, then the root that issued it. "other" matches nothing and is appended last.
  CadeiaX509 resto;
  while (X509* c = outros ? sk_X509_shift(outros) : nullptr) resto.emplace_back(c);
  sk_X509_free(outros);
  CadeiaX509 r;
  X509* atual = certificado;
  while (atual != nullptr && !resto.empty()) {
    auto emissor = std::find_if(resto.begin(), resto.end(),
                                [&](const X509Ptr& c) { return X509_check_issued(c.get(), atual) == X509_V_OK; });
    if (emissor == resto.end()) break;
    r.push_back(std::move(*emissor));
    resto.erase(emissor);
    atual = r.back().get();
  }
  for (auto& c : resto) r.push_back(std::move(c));
  return r;
}

}  // namespace

// The outputs are reset first. A PFX that does not parse as DER returns NaoEhPFX without touching
// them.
TResultadoPFX LerPFX(std::string_view dados, const std::string& senha, X509Ptr& certificado, ChavePtr& chave,
                     CadeiaX509* cadeiaLida) {
  certificado.reset();
  chave.reset();
  if (cadeiaLida) cadeiaLida->clear();
  GarantirProvedorLegado();
  const auto* p = reinterpret_cast<const unsigned char*>(dados.data());
  std::unique_ptr<PKCS12, LiberarPKCS12> pfx(d2i_PKCS12(nullptr, &p, static_cast<long>(dados.size())));
  if (!pfx) {
    ERR_clear_error();
    return TResultadoPFX::NaoEhPFX;
  }
  // An empty password may have been written as "no password" or as "".
  const char* s = senha.c_str();
  // With an empty password the MAC is checked as "" and then as no password, and the form that
  // passes is used for parsing. A wrong non-empty password returns SenhaErrada. A file without a
  // MAC goes straight to parsing.
  if (PKCS12_mac_present(pfx.get())) {
    if (!PKCS12_verify_mac(pfx.get(), s, static_cast<int>(senha.size()))) {
      if (!senha.empty() || !PKCS12_verify_mac(pfx.get(), nullptr, 0)) {
        ERR_clear_error();
        return TResultadoPFX::SenhaErrada;
      }
      s = nullptr;
    }
  }
  EVP_PKEY* k = nullptr;
  X509* c = nullptr;
  STACK_OF(X509)* cadeia = nullptr;
  int ok = PKCS12_parse(pfx.get(), s, &k, &c, &cadeia);
  chave.reset(k);
  certificado.reset(c);
  // The chain is always ordered so the stack gets freed, but it is handed to the caller only when
  // parsing succeeded.
  CadeiaX509 ordenada = OrdenarCadeia(c, cadeia);
  if (cadeiaLida && ok == 1) *cadeiaLida = std::move(ordenada);
  ERR_clear_error();
  // A parse failure after a good MAC is also reported as SenhaErrada. A parse with no certificate
  // gives NaoEhPFX, and one with no key gives SemChavePrivada.
  if (ok != 1) return TResultadoPFX::SenhaErrada;
  if (!certificado) return TResultadoPFX::NaoEhPFX;
  if (!chave) return TResultadoPFX::SemChavePrivada;
  return TResultadoPFX::Ok;
}

// The zero arguments ask PKCS12_create for its default algorithms and iteration counts. Any
// failure returns "".
std::string CriarPFX(X509* certificado, EVP_PKEY* chave, const std::string& senha, const CadeiaX509* cadeia) {
  std::unique_ptr<STACK_OF(X509), LiberarPilhaX509> outros(sk_X509_new_null());
  if (!outros) return "";
  // The stack only borrows the certificates.
  if (cadeia)
    for (const auto& c : *cadeia)
      if (!sk_X509_push(outros.get(), c.get())) return "";
  std::unique_ptr<PKCS12, LiberarPKCS12> pfx(
      PKCS12_create(senha.c_str(), nullptr, chave, certificado, outros.get(), 0, 0, 0, 0, 0));
  if (!pfx) {
    ERR_clear_error();
    return "";
  }
  unsigned char* bytes = nullptr;
  int n = i2d_PKCS12(pfx.get(), &bytes);
  if (n <= 0) return "";
  std::string r(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(n));
  OPENSSL_free(bytes);
  return r;
}

// A certificate that fails to encode is skipped, so the list can be shorter than the chain.
std::vector<std::string> CadeiaEmDER(const CadeiaX509& cadeia) {
  std::vector<std::string> r;
  for (const auto& c : cadeia) {
    unsigned char* bytes = nullptr;
    const int n = i2d_X509(c.get(), &bytes);
    if (n <= 0) continue;
    r.emplace_back(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(n));
    OPENSSL_free(bytes);
  }
  return r;
}

// Two uppercase hex digits are written per byte of the serial's content. The bytes 0x0A 0x1B give
// "0A1B".
std::string NumeroSerie(const X509* certificado) {
  const ASN1_INTEGER* serie = X509_get0_serialNumber(certificado);
  if (serie == nullptr) return "";
  std::string bytes(reinterpret_cast<const char*>(ASN1_STRING_get0_data(serie)),
                    static_cast<std::size_t>(ASN1_STRING_length(serie)));
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string r;
  for (unsigned char b : bytes) {
    r += kHex[b >> 4];
    r += kHex[b & 0x0F];
  }
  return r;
}

// ThumbPrint is the SHA-1 of the certificate in uppercase hex, 40 characters for its 20 bytes.
void PreencherDados(X509* certificado, TDadosCertificado& dados) {
  dados.Clear();
  dados.NumeroSerie = NumeroSerie(certificado);

  unsigned char sha1[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (X509_digest(certificado, Digest(dgstSHA1), sha1, &n) == 1) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned int i = 0; i < n; ++i) {
      dados.ThumbPrint += kHex[sha1[i] >> 4];
      dados.ThumbPrint += kHex[sha1[i] & 0x0F];
    }
  }

  dados.SetSubjectName(TextoDoNome(X509_get_subject_name(certificado)));
  // The alternative names are read only when SetSubjectName left CNPJ empty. The company OID gives
  // its first 14 characters. Otherwise the person OID gives the 11 characters that follow its
  // first 8.
  if (dados.CNPJ.empty()) {
    std::string cnpj = ValorOutroNome(certificado, "2.16.76.1.3.3");
    if (!cnpj.empty()) {
      dados.CNPJ = cnpj.substr(0, 14);
    } else {
      std::string pessoa = ValorOutroNome(certificado, "2.16.76.1.3.1");
      if (pessoa.size() > 8) dados.CNPJ = pessoa.substr(8, 11);
    }
  }
  dados.DataVenc = FimDaValidade(certificado);
  dados.SetIssuerName(TextoDoNome(X509_get_issuer_name(certificado)));

  // DERBase64 stays empty when encoding fails.
  unsigned char* der = nullptr;
  int tamanho = i2d_X509(certificado, &der);
  if (tamanho > 0) {
    dados.DERBase64 = EncodeBase64(std::string_view(reinterpret_cast<char*>(der), static_cast<std::size_t>(tamanho)));
    OPENSSL_free(der);
  }
  ERR_clear_error();
}

// Returns null for text that is not Base64, decodes to nothing, or is not a DER certificate.
X509Ptr CertificadoDeBase64(std::string_view derBase64) {
  std::string der;
  if (!DecodeBase64(derBase64, der) || der.empty()) return nullptr;
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  X509Ptr c(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  ERR_clear_error();
  return c;
}

// Without a key this is a plain digest, for example 32 bytes for SHA-256. With a key it signs in
// two passes. The first pass asks for the largest size, the second writes the signature, and the
// result is then cut to the length actually written.
bool CalcularHash(std::string_view dados, const EVP_MD* md, EVP_PKEY* chave, std::string& resultado) {
  resultado.clear();
  if (md == nullptr) return false;
  if (chave == nullptr) {
    unsigned char valor[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(dados.data(), dados.size(), valor, &n, md, nullptr) != 1) {
      ERR_clear_error();
      return false;
    }
    resultado.assign(reinterpret_cast<char*>(valor), n);
    return true;
  }
  std::unique_ptr<EVP_MD_CTX, LiberarMdCtx> ctx(EVP_MD_CTX_new());
  std::size_t tamanho = 0;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, chave) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &tamanho, reinterpret_cast<const unsigned char*>(dados.data()),
                     dados.size()) != 1) {
    ERR_clear_error();
    return false;
  }
  resultado.resize(tamanho);
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(resultado.data()), &tamanho,
                     reinterpret_cast<const unsigned char*>(dados.data()), dados.size()) != 1) {
    ERR_clear_error();
    resultado.clear();
    return false;
  }
  resultado.resize(tamanho);
  return true;
}

// Without a certificate the digest is recomputed, and the given hash passes when it contains the
// computed bytes at any position. With a certificate, hash is checked as a signature against the
// certificate's public key.
bool ConferirHash(std::string_view dados, const EVP_MD* md, X509* certificado, std::string_view hash) {
  if (md == nullptr) return false;
  if (certificado == nullptr) {
    std::string calculado;
    if (!CalcularHash(dados, md, nullptr, calculado)) return false;
    return hash.find(calculado) != std::string_view::npos;
  }
  // The public key is borrowed from the certificate and is not freed here.
  EVP_PKEY* publica = X509_get0_pubkey(certificado);
  std::unique_ptr<EVP_MD_CTX, LiberarMdCtx> ctx(EVP_MD_CTX_new());
  bool ok = publica != nullptr && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, publica) == 1 &&
            EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(hash.data()), hash.size(),
                             reinterpret_cast<const unsigned char*>(dados.data()), dados.size()) == 1;
  ERR_clear_error();
  return ok;
}

}  // namespace dfeopenssl

// ---- TDFeOpenSSL ------------------------------------------------------------------------------

TDFeOpenSSL::TDFeOpenSSL(TDFeSSL& dfeSSL) : TDFeSSLCryptClass(dfeSSL) { TDFeOpenSSL::Clear(); }

TDFeOpenSSL::~TDFeOpenSSL() {
  FPrivKey.reset();
  FCert.reset();
  FCadeia.clear();
}

// Any result other than Ok clears all three members and throws the same message, whatever the
// cause. Tipo is set after PreencherDados, which starts by clearing the data.
void TDFeOpenSSL::CarregarCertificadoDeDadosPFX() {
  FPrivKey.reset();
  FCert.reset();
  if (dfeopenssl::LerPFX(FpDFeSSL.DadosPFX(), FpDFeSSL.Senha(), FCert, FPrivKey, &FCadeia) !=
      dfeopenssl::TResultadoPFX::Ok) {
    FPrivKey.reset();
    FCert.reset();
    FCadeia.clear();
    throw EVIZuDFeException("Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
  }
  dfeopenssl::PreencherDados(FCert.get(), FpDadosCertificado);
  FpDadosCertificado.Tipo = tpcA1;
}

// Clearing FVersion makes the next OpenSSLOldVersion read the library version again.
void TDFeOpenSSL::Clear() {
  TDFeSSLCryptClass::Clear();
  FVersion.clear();
  FOldVersion = false;
}

std::string TDFeOpenSSL::Versao() { return OpenSSLVersion(); }

std::string TDFeOpenSSL::OpenSSLVersion() {
  // Called first so that the version cache is filled.
  OpenSSLOldVersion();
  return OpenSSL_version(OPENSSL_VERSION);
}

// The number is printed as 9 hex digits and cut 2.2.2.3. The number 0x1A2B3C4D5 gives
// "1A.2B.3C.4D5". When the number is 0, the text between the banner's first and second spaces is
// used. The result is cached until Clear.
bool TDFeOpenSSL::OpenSSLOldVersion() {
  if (FVersion.empty()) {
    unsigned long numero = OpenSSL_version_num();
    if (numero == 0) {
      std::string banner = OpenSSL_version(OPENSSL_VERSION);
      std::size_t i = banner.find(' ');
      std::string resto = i == std::string::npos ? banner : banner.substr(i + 1);
      std::size_t f = resto.find(' ');
      FVersion = Aparar(f == std::string::npos ? resto : resto.substr(0, f));
    } else {
      char hex[32];
      std::snprintf(hex, sizeof hex, "%09lX", numero);
      std::string h(hex);
      FVersion = h.substr(0, 2) + "." + h.substr(2, 2) + "." + h.substr(4, 2) + "." + h.substr(6, 3);
    }
    FOldVersion = CompararVersoes(FVersion, "1.1.0", '.') < 0;
  }
  return FOldVersion;
}

const EVP_MD* TDFeOpenSSL::DigestPorNome(TSSLDgst digest) const {
  // These names are used only in the error text, indexed by the enum value, with "?" when the
  // value is out of range.
  static constexpr std::array<const char*, 8> kNomes = {"md2",  "md4",  "md5",    "rmd160",
                                                        "sha",  "sha1", "sha256", "sha512"};
  const EVP_MD* md = dfeopenssl::Digest(digest);
  if (md == nullptr) {
    auto i = static_cast<std::size_t>(digest);
    throw EVIZuDFeException(std::string("Erro ao carregar Digest: ") + (i < kNomes.size() ? kNomes[i] : "?"));
  }
  return md;
}

std::string TDFeOpenSSL::CalcHash(std::string_view dados, TSSLDgst digest, bool assina) {
  // Signing needs the private key, so the certificate is loaded on demand. Without assina no key
  // is used and a plain digest is returned.
  if (assina && !FPrivKey) CarregarCertificado();
  const EVP_MD* md = DigestPorNome(digest);
  std::string r;
  if (!dfeopenssl::CalcularHash(dados, md, assina ? FPrivKey.get() : nullptr, r)) {
    throw EVIZuDFeException("Erro ao calcular Hash com " + SSLDgstParaTexto(digest) + " em: " + NomeClasse());
  }
  return r;
}

bool TDFeOpenSSL::ValidarHash(std::string_view dados, TSSLDgst digest, std::string_view hash, bool assinado) {
  // Checking a signature needs the certificate, which is loaded on demand. Otherwise the hash is
  // compared with a recomputed digest.
  if (assinado && !FCert) CarregarCertificado();
  const EVP_MD* md = DigestPorNome(digest);
  return dfeopenssl::ConferirHash(dados, md, assinado ? FCert.get() : nullptr, hash);
}

std::vector<std::string> TDFeOpenSSL::CertCadeiaDER() {
  GarantirDados();
  // Returns each chain entry as DER, in the order LerPFX stored it.
  return dfeopenssl::CadeiaEmDER(FCadeia);
}

void TDFeOpenSSL::DescarregarCertificado() {
  // The local key, certificate and chain are released before the base class unloads.
  FPrivKey.reset();
  FCert.reset();
  FCadeia.clear();
  TDFeSSLCryptClass::DescarregarCertificado();
}

bool TDFeOpenSSL::CarregarCertificadoPublico(std::string_view derBase64) {
  // Anything loaded before is dropped first. This path loads no key and no chain, and on bad input
  // it returns false with nothing loaded.
  DescarregarCertificado();
  FCert = dfeopenssl::CertificadoDeBase64(derBase64);
  if (!FCert) return false;
  dfeopenssl::PreencherDados(FCert.get(), FpDadosCertificado);
  return true;
}

}  // namespace vizu
