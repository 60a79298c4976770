/*
 * Provides TDFeWinCrypt's certificates from folders of PKCS#12 (.pfx/.p12) files, takes their
 * passwords from a user-only secrets file, and uses OpenSSL for loading, hashing and signing.
 * PastaStore builds the folder from the repository folder, VIZU_CERT_DIR or PastaRaiz, then the
 * location and the store name. AbrirStore lists the files, LerSenhas maps normalized serial
 * numbers to passwords, and the two loaders fill FCert, FChave and FCadeia. These three members
 * are cleared together by DescarregarCertificado and by the destructor, and CertPFXData keeps its
 * export in FpPFXData until DescarregarCertificado clears it. Smart-card locations are refused in
 * PastaStore and CarregarCertificadoDeDadosPFX.
 */
#include "webservices/security/VIZuDFeWinCrypt.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/base/VIZuRecursos.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/security/VIZuDFeSegredos.h"

namespace vizu {

namespace fs = std::filesystem;

namespace {

// An unset variable and an empty one both give "", which the callers treat as not set.
std::string Ambiente(const char* nome) {
  const char* v = std::getenv(nome);
  return v != nullptr ? std::string(v) : std::string();
}

// Falls back to the current directory when HOME is empty or unset.
std::string PastaPessoal() {
  std::string home = Ambiente("HOME");
  return home.empty() ? std::string(".") : home;
}

// A file that cannot be opened gives an empty string, and LerPFX then receives that string as
// data.
std::string LerArquivo(const fs::path& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The PKCS#12 files of the folder, in name order (the store's order).
std::vector<fs::path> ArquivosDoStore(const fs::path& pasta) {
  std::vector<fs::path> r;
  std::error_code ec;
  // The error_code overloads end the loop with no entries for a missing or unreadable folder
  // instead of throwing.
  for (const auto& entrada : fs::directory_iterator(pasta, ec)) {
    if (!entrada.is_regular_file(ec)) continue;
    // The extension is lowercased, so ".PFX" and ".P12" match too.
    std::string ext = MinusculasASCII(entrada.path().extension().string());
    if (ext == ".pfx" || ext == ".p12") r.push_back(entrada.path());
  }
  std::sort(r.begin(), r.end());
  return r;
}

// Shared by the store and the PFX-data paths, so both refuse A3 with the same message.
[[noreturn]] void NaoSuportadoA3() {
  throw EVIZuDFeException("Certificado A3 (cartão inteligente ou token) não suportado em: TDFeWinCrypt");
}

}  // namespace

TDFeWinCrypt::TDFeWinCrypt(TDFeSSL& dfeSSL) : TDFeSSLCryptClass(dfeSSL) {}

TDFeWinCrypt::~TDFeWinCrypt() {
  // The key is released before the certificate and the chain.
  FChave.reset();
  FCert.reset();
  FCadeia.clear();
}

std::string TDFeWinCrypt::PastaStore() const {
  if (FpDFeSSL.StoreLocation == slSmartCard) NaoSuportadoA3();
  std::string raiz = FpDFeSSL.Repositorio.Pasta;
  if (raiz.empty()) raiz = Ambiente("VIZU_CERT_DIR");
  // For example, a root of "/x" with the local-machine location and StoreName "My" gives
  // "/x/maquina/My".
  if (raiz.empty()) raiz = PastaRaiz() + "certificados";
  fs::path pasta(raiz);
  if (FpDFeSSL.StoreLocation == slLocalMachine) pasta /= "maquina";
  pasta /= FpDFeSSL.StoreName;
  return pasta.string();
}

std::vector<std::string> TDFeWinCrypt::PastasStore() const {
  std::vector<std::string> pastas{PastaStore()};
  // The user's personal store is also the certificate folder itself: a
  // PKCS#12 file copied straight into it is found as well as one in its
  // "My" subfolder.
  if (FpDFeSSL.StoreLocation != slLocalMachine && FpDFeSSL.StoreName == "My") {
    // For example, "/x/My" adds "/x". Each folder is sorted on its own and the lists are joined in
    // this order.
    pastas.push_back(fs::path(pastas.front()).parent_path().string());
  }
  return pastas;
}

std::vector<std::filesystem::path> TDFeWinCrypt::AbrirStore() const {
  std::vector<fs::path> arquivos;
  bool aberto = false;
  for (const auto& pasta : PastasStore()) {
    std::error_code ec;
    // Folders that do not exist are skipped. The store fails only when none of them is a folder;
    // an empty folder still counts as open.
    if (!fs::is_directory(pasta, ec)) continue;
    aberto = true;
    for (auto& arquivo : ArquivosDoStore(pasta)) arquivos.push_back(std::move(arquivo));
  }
  if (!aberto) {
    throw EVIZuDFeException("TDFeWinCrypt. Erro ao abrir StoreName: " + FpDFeSSL.StoreName +
                            " Location: " + std::to_string(static_cast<int>(FpDFeSSL.StoreLocation)));
  }
  return arquivos;
}

std::string TDFeWinCrypt::ArquivoSenhas() const {
  std::string arquivo = FpDFeSSL.Repositorio.ArquivoSenhas;
  // The repository setting comes first, then VIZU_CERT_SECRETS, then the file under the home
  // folder.
  if (arquivo.empty()) arquivo = Ambiente("VIZU_CERT_SECRETS");
  if (arquivo.empty()) arquivo = PastaPessoal() + "/.config/vizu/certificados.senhas";
  return arquivo;
}

std::map<std::string, std::string> TDFeWinCrypt::LerSenhas() const {
  std::map<std::string, std::string> senhas;
  for (const auto& [serie, senha] : LerArquivoDeSegredos(ArquivoSenhas(), "Arquivo de senhas dos certificados")) {
    // Keys go through NormalizarNumeroSerie, so two lines that normalize to the same serial keep
    // the later password.
    senhas[NormalizarNumeroSerie(serie)] = senha;
  }
  return senhas;
}

std::string TDFeWinCrypt::CertPFXData() {
  // Built once per loaded certificate. The PFX data given by the caller is returned as it is; only
  // otherwise is the loaded certificate exported.
  if (FpPFXData.empty()) {
    CarregarCertificadoSeNecessario();
    if (!FpDFeSSL.DadosPFX().empty()) {
      FpPFXData = FpDFeSSL.DadosPFX();
    } else {
      // The export uses the configured password and the loaded chain; an empty result is reported
      // as a key that cannot be exported.
      FpPFXData = dfeopenssl::CriarPFX(FCert.get(), FChave.get(), FpDFeSSL.Senha(), &FCadeia);
      if (FpPFXData.empty()) {
        throw EVIZuDFeExceptionNoPrivateKey("Certificado não permite Exportar Chave Privada.");
      }
    }
  }
  return FpPFXData;
}

void TDFeWinCrypt::CarregarCertificadoDeDadosPFX() {
  if (FpDFeSSL.StoreLocation == slSmartCard) NaoSuportadoA3();
  switch (dfeopenssl::LerPFX(FpDFeSSL.DadosPFX(), FpDFeSSL.Senha(), FCert, FChave, &FCadeia)) {
    case dfeopenssl::TResultadoPFX::Ok:
      return;
    case dfeopenssl::TResultadoPFX::NaoEhPFX:
      throw EVIZuDFeException("PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
    case dfeopenssl::TResultadoPFX::SenhaErrada:
      throw EVIZuDFeException("PFXDataToCertContextWinApi: Senha informada está errada");
    case dfeopenssl::TResultadoPFX::SemChavePrivada:
      // The certificate is dropped so that none stays loaded without its key.
      FCert.reset();
      throw EVIZuDFeException("PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
  }
}

void TDFeWinCrypt::CarregarCertificadoDeNumeroSerie() {
  std::vector<fs::path> arquivos = AbrirStore();
  const std::string serie = FpDFeSSL.NumeroSerie();
  const auto senhas = LerSenhas();
  auto achada = senhas.find(serie);
  // The serial is looked up exactly as NumeroSerie returns it; with no entry, the empty password
  // is tried.
  const std::string senha = achada != senhas.end() ? achada->second : std::string();

  // A file named after the serial is tried first; the others follow in
  // store order.
  std::stable_partition(arquivos.begin(), arquivos.end(),
                        [&](const fs::path& p) { return MaiusculasASCII(p.stem().string()) == serie; });
  // A file named after the serial that refuses the password is reported at once, because it must
  // be the certificate sought.
  const char* kSenhaErrada = "PFXDataToCertContextWinApi: Senha informada está errada";
  // A file that refuses the password may be the certificate sought: unless
  // another password of the secrets file shows it to be another one, the
  // password is reported wrong rather than the certificate missing.
  bool recusouSenha = false;
  for (const auto& arquivo : arquivos) {
    const std::string dados = LerArquivo(arquivo);
    dfeopenssl::X509Ptr cert;
    dfeopenssl::ChavePtr chave;
    dfeopenssl::CadeiaX509 cadeia;
    auto r = dfeopenssl::LerPFX(dados, senha, cert, chave, &cadeia);
    bool mesmoNome = MaiusculasASCII(arquivo.stem().string()) == serie;
    if (r == dfeopenssl::TResultadoPFX::SenhaErrada) {
      if (mesmoNome) throw EVIZuDFeException(kSenhaErrada);
      bool deOutro = false;
      // The first other password that opens the file decides. If the certificate inside has a
      // different serial, the refusal does not count; if no other password opens the file, it
      // does.
      for (const auto& [outraSerie, outraSenha] : senhas) {
        if (outraSenha == senha) continue;
        dfeopenssl::X509Ptr outro;
        dfeopenssl::ChavePtr outraChave;
        if (dfeopenssl::LerPFX(dados, outraSenha, outro, outraChave) != dfeopenssl::TResultadoPFX::SenhaErrada &&
            outro) {
          deOutro = dfeopenssl::NumeroSerie(outro.get()) != serie;
          break;
        }
      }
      if (!deOutro) recusouSenha = true;
      continue;
    }
    // Files that open but hold a different certificate are skipped.
    if (!cert || dfeopenssl::NumeroSerie(cert.get()) != serie) continue;
    if (r == dfeopenssl::TResultadoPFX::SemChavePrivada) {
      throw EVIZuDFeException("PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
    }
    // Any result other than Ok or SemChavePrivada, such as NaoEhPFX, passes over the file.
    if (r != dfeopenssl::TResultadoPFX::Ok) continue;
    FCert = std::move(cert);
    FChave = std::move(chave);
    FCadeia = std::move(cadeia);
    return;
  }
  // The wrong-password message takes precedence over "not found" only when some refusing file was
  // not shown to belong to another certificate.
  if (recusouSenha) throw EVIZuDFeException(kSenhaErrada);
  throw EVIZuDFeException("Certificado Série: \"" + serie + "\", não encontrado!");
}

void TDFeWinCrypt::PreencherDadosCertificado() {
  if (!FCert) throw EVIZuDFeException("Certificado Digital não Carregado!");
  dfeopenssl::PreencherDados(FCert.get(), FpDadosCertificado);
  // Every key of this store is a software key.
  FpDadosCertificado.Tipo = FChave ? tpcA1 : tpcDesconhecido;
  FpCertificadoLido = true;
}

std::string TDFeWinCrypt::Versao() { return std::string("PKCS#12 store, ") + OpenSSL_version(OPENSSL_VERSION); }

const EVP_MD* TDFeWinCrypt::DigestCryptoAPI(TSSLDgst digest) const {
  // RMD160 is refused by name before OpenSSL is asked.
  if (digest == dgstRMD160) {
    throw EVIZuDFeException("Digest " + SSLDgstParaTexto(digest) + " não suportado em " + NomeClasse());
  }
  const EVP_MD* md = dfeopenssl::Digest(digest);
  if (md == nullptr) {
    throw EVIZuDFeException("O Provedor de Criptografia não suporta o algoritmo: " + SSLDgstParaTexto(digest));
  }
  return md;
}

std::string TDFeWinCrypt::CalcHash(std::string_view dados, TSSLDgst digest, bool assina) {
  try {
    const EVP_MD* md = DigestCryptoAPI(digest);
    if (assina) {
      CarregarCertificadoSeNecessario();
      if (!FChave) throw EVIZuDFeException("Certificado não pode ser carregado po MS CryptoAPI");
    }
    std::string r;
    if (!dfeopenssl::CalcularHash(dados, md, assina ? FChave.get() : nullptr, r)) {
      throw EVIZuDFeException(assina ? "CryptSignHash" : "CryptHashData");
    }
    return r;
  } catch (const EVIZuDFeException& e) {
    // Adds the last OpenSSL error code, cut to 32 bits, to any failure; it is 0 when OpenSSL
    // queued no error.
    throw EVIZuDFeException(std::string(e.what()) + " , erro: $" +
                            CodigoErroHexa(static_cast<std::int64_t>(ERR_peek_last_error() & 0xFFFFFFFFu)));
  }
}

bool TDFeWinCrypt::ValidarHash(std::string_view dados, TSSLDgst digest, std::string_view hash, bool assinado) {
  try {
    const EVP_MD* md = DigestCryptoAPI(digest);
    // Only a missing certificate triggers loading; a public-only certificate is enough for
    // verification.
    if (assinado && !FCert) CarregarCertificado();
    return dfeopenssl::ConferirHash(dados, md, assinado ? FCert.get() : nullptr, hash);
  } catch (const EVIZuDFeException& e) {
    throw EVIZuDFeException(std::string(e.what()) + " , erro: $" +
                            CodigoErroHexa(static_cast<std::int64_t>(ERR_peek_last_error() & 0xFFFFFFFFu)));
  }
}

std::vector<std::string> TDFeWinCrypt::CertCadeiaDER() {
  // Loading goes through GarantirDados first so that FCadeia is filled.
  GarantirDados();
  return dfeopenssl::CadeiaEmDER(FCadeia);
}

void TDFeWinCrypt::DescarregarCertificado() {
  FChave.reset();
  FCert.reset();
  FCadeia.clear();
  FpPFXData.clear();
  // The base class is reset after this class's own members.
  TDFeSSLCryptClass::DescarregarCertificado();
}

void TDFeWinCrypt::LerCertificadosStore() {
  FpListaCertificados.Clear();
  const std::vector<fs::path> arquivos = AbrirStore();
  // The empty password is tried first. Each file is listed once, under the first password that
  // opens it, even when it has no private key.
  std::vector<std::string> senhas{""};
  for (const auto& [serie, senha] : LerSenhas()) senhas.push_back(senha);
  for (const auto& arquivo : arquivos) {
    const std::string dados = LerArquivo(arquivo);
    for (const auto& senha : senhas) {
      dfeopenssl::X509Ptr cert;
      dfeopenssl::ChavePtr chave;
      auto r = dfeopenssl::LerPFX(dados, senha, cert, chave);
      if (!cert || (r != dfeopenssl::TResultadoPFX::Ok && r != dfeopenssl::TResultadoPFX::SemChavePrivada)) {
        continue;
      }
      dfeopenssl::PreencherDados(cert.get(), FpListaCertificados.New());
      break;
    }
  }
}

std::string TDFeWinCrypt::SelecionarCertificado() {
  DescarregarCertificado();
  if (!FpDFeSSL.DialogoCertificado) NaoSuportado("SelecionarCertificado");
  LerCertificadosStore();
  int escolhido = FpDFeSSL.DialogoCertificado(FpListaCertificados);
  std::string serie;
  // An index out of range, including a cancel returning a negative value, leaves the serial empty
  // and nothing loaded.
  if (escolhido >= 0 && escolhido < FpListaCertificados.Count()) serie = FpListaCertificados[escolhido].NumeroSerie;
  // The listing state is cleared before the chosen certificate is loaded by serial.
  DescarregarCertificado();
  if (!serie.empty()) {
    FpDFeSSL.SetNumeroSerie(serie);
    CarregarCertificado();
  }
  return serie;
}

bool TDFeWinCrypt::CarregarCertificadoPublico(std::string_view derBase64) {
  DescarregarCertificado();
  // Loads only the public certificate, with no key and no chain.
  FCert = dfeopenssl::CertificadoDeBase64(derBase64);
  if (!FCert) return false;
  dfeopenssl::PreencherDados(FCert.get(), FpDadosCertificado);
  // A certificate that decodes but has an empty subject still gives false, while it stays loaded.
  return !FpDadosCertificado.SubjectName().empty();
}

}  // namespace vizu
