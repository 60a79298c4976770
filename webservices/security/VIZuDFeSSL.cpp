/*
 * Implements the security facade TDFeSSL, the base classes of its three back-ends (crypto, HTTP
 * transport, XML signer), a background send worker, and small Base64 and naming helpers. The
 * facade holds one certificate source at a time: PFX bytes, a PFX file, a URL, or a serial number.
 * Its setters clear the competing sources and unload the current certificate. The crypto back-end
 * loads lazily: each Cert* getter goes through GarantirDados, which runs CarregarCertificado when
 * no serial number has been read yet. Signing and hashing are delegated to whichever back-end
 * objects the SetSSL*Lib setters installed. Enviar either sends directly under the shared send
 * mutex or starts a TDFeSendThread and polls it until TimeOut.
 */
#include "webservices/security/VIZuDFeSSL.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "foundation/tables/VIZuSocket.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "webservices/security/VIZuDFeHttpOpenSSL.h"
#include "webservices/security/VIZuDFeOpenSSL.h"
#include "webservices/security/VIZuDFeWinCrypt.h"
#include "webservices/security/VIZuDFeXsLibXml2.h"
#include "webservices/security/VIZuDFeXsMsXml.h"

namespace vizu {

namespace {

// Searches for `fechamento` only after the end of the first `abertura`, and returns "" when either
// is absent. For example, Entre("a=\"x\" b", "a=\"", "\"") finds the opening at 0, starts at 3,
// finds the closing quote at 4, and returns "x".
std::string Entre(std::string_view texto, std::string_view abertura, std::string_view fechamento) {
  std::size_t i = texto.find(abertura);
  if (i == std::string_view::npos) return "";
  i += abertura.size();
  std::size_t f = texto.find(fechamento, i);
  if (f == std::string_view::npos) return "";
  return std::string(texto.substr(i, f - i));
}

}  // namespace

// ---- Names and Base64 ---------------------------------------------------------------

std::string SSLDgstParaTexto(TSSLDgst dgst) {
  // Indexed by the enumeration's ordinal. An ordinal past the table prints as its number, so 9
  // gives "9" rather than reading out of bounds.
  static constexpr std::array<const char*, 8> kNomes = {"dgstMD2", "dgstMD4", "dgstMD5",    "dgstRMD160",
                                                        "dgstSHA", "dgstSHA1", "dgstSHA256", "dgstSHA512"};
  auto i = static_cast<std::size_t>(dgst);
  return i < kNomes.size() ? kNomes[i] : std::to_string(i);
}

std::string SSLXmlSignLibParaTexto(TSSLXmlSignLib lib) {
  static constexpr std::array<const char*, 5> kNomes = {"xsNone", "xsXmlSec", "xsMsXml", "xsMsXmlCapicom",
                                                        "xsLibXml2"};
  auto i = static_cast<std::size_t>(lib);
  return i < kNomes.size() ? kNomes[i] : std::to_string(i);
}

// Spaces and tabs are removed anywhere in the value, not only at the ends. The rest then goes
// through MaiusculasASCII and Aparar, so "ab 12\tcd" becomes "AB12CD".
std::string NormalizarNumeroSerie(std::string_view valor) {
  std::string semBrancos;
  for (char c : valor) {
    if (c != ' ' && c != '\t') semBrancos += c;
  }
  return Aparar(MaiusculasASCII(semBrancos));
}

std::string SSLTypeParaTexto(TSSLType tipo) {
  static constexpr std::array<const char*, 8> kNomes = {"LT_all",     "LT_SSLv2",   "LT_SSLv3",   "LT_TLSv1",
                                                        "LT_TLSv1_1", "LT_TLSv1_2", "LT_TLSv1_3", "LT_SSHv2"};
  auto i = static_cast<std::size_t>(tipo);
  return i < kNomes.size() ? kNomes[i] : std::to_string(i);
}

std::string EncodeBase64(std::string_view bytes) {
  if (bytes.empty()) return "";
  // EVP_EncodeBlock writes 4 characters per 3 input bytes, rounded up, plus a terminating NUL. For
  // 5 bytes that is 4*((5+2)/3)+1 = 9, and the resize to the returned 8 drops the NUL.
  std::string r(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  r.resize(static_cast<std::size_t>(n));
  return r;
}

// Whitespace anywhere in the text is skipped first. Text that is empty after skipping decodes to
// no bytes and returns true. A length that is not a multiple of 4 is rejected.
bool DecodeBase64(std::string_view texto, std::string& bytes) {
  bytes.clear();
  std::string limpo;
  limpo.reserve(texto.size());
  for (char c : texto) {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
    limpo += c;
  }
  if (limpo.empty()) return true;
  if (limpo.size() % 4 != 0) return false;
  std::string r(limpo.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                          reinterpret_cast<const unsigned char*>(limpo.data()), static_cast<int>(limpo.size()));
  // EVP_DecodeBlock counts each '=' of padding as a zero output byte. The trailing padding is
  // subtracted below: "QQ==" decodes to n = 3, minus 2 gives 1 byte.
  if (n < 0) return false;
  std::size_t tamanho = static_cast<std::size_t>(n);
  if (limpo.ends_with("==")) {
    tamanho -= 2;
  } else if (limpo.ends_with("=")) {
    tamanho -= 1;
  }
  r.resize(tamanho);
  bytes = std::move(r);
  return true;
}

bool XmlDeclaraUTF8NoInicio(std::string_view xml) {
  // 50 characters take at most 200 bytes of UTF-8.
  return XmlDeclaraUTF8(xml.substr(0, 200));
}

// ---- Certificate data -------------------------------------------------------------------

void TDadosCertificado::Clear() {
  // The private subject and issuer names are cleared directly rather than through their setters,
  // so RazaoSocial, CNPJ and Certificadora are cleared explicitly as well.
  ThumbPrint.clear();
  Certificadora.clear();
  CNPJ.clear();
  DataVenc = 0;
  FIssuerName.clear();
  NumeroSerie.clear();
  RazaoSocial.clear();
  FSubjectName.clear();
  Tipo = tpcDesconhecido;
  DERBase64.clear();
}

void TDadosCertificado::SetSubjectName(std::string_view valor) {
  // An unchanged value returns before the derived fields are touched, so they keep what the last
  // real change put in them.
  if (valor == FSubjectName) return;
  FSubjectName = std::string(valor);

  // ICP-Brasil e-CNPJ and e-CPF subjects carry "CN=<name>:<number>".
  RazaoSocial.clear();
  CNPJ.clear();
  std::size_t cn = FSubjectName.find("CN=");
  if (cn == std::string::npos) return;
  // RazaoSocial runs from just after "CN=" to the first ':' or, failing that, the next ',' or the
  // end. "CN=EMPRESA X:12345678000190,OU=Y" gives "EMPRESA X".
  std::size_t inicio = cn + 3;
  std::size_t doisPontos = FSubjectName.find(':', inicio);
  std::size_t fim = doisPontos;
  if (fim == std::string::npos) fim = FSubjectName.find(',', inicio);
  if (fim == std::string::npos) fim = FSubjectName.size();
  RazaoSocial = FSubjectName.substr(inicio, fim - inicio);

  if (doisPontos == std::string::npos) return;
  // Up to 14 characters after the colon are reduced to digits. The number is kept only when it
  // passes as a CNPJ or as a CPF, so an 11-digit CPF also lands in the CNPJ field.
  std::string numero = SomenteDigitos(std::string_view(FSubjectName).substr(doisPontos + 1, 14));
  if (CNPJValido(numero) || CPFValido(numero)) CNPJ = numero;
}

void TDadosCertificado::SetIssuerName(std::string_view valor) {
  // Certificadora runs from after "CN=" to the first "RFB" after it, else the next ',', else the
  // end, and is trimmed. "CN=Autoridade X RFB v5,O=Y" gives "Autoridade X".
  if (valor == FIssuerName) return;
  FIssuerName = std::string(valor);
  Certificadora.clear();
  std::size_t cn = FIssuerName.find("CN=");
  if (cn == std::string::npos) return;
  std::size_t inicio = cn + 3;
  std::size_t fim = FIssuerName.find("RFB", inicio);
  if (fim == std::string::npos) fim = FIssuerName.find(',', inicio);
  if (fim == std::string::npos) fim = FIssuerName.size();
  Certificadora = Aparar(std::string_view(FIssuerName).substr(inicio, fim - inicio));
}

// The item lives on the heap behind a unique_ptr, so the returned reference stays valid when later
// pushes grow the vector.
TDadosCertificado& TListaCertificados::New() {
  FItens.push_back(std::make_unique<TDadosCertificado>());
  return *FItens.back();
}

void TListaCertificados::Add(std::unique_ptr<TDadosCertificado> item) { FItens.push_back(std::move(item)); }

// ---- Crypto back-end base ---------------------------------------------------------------------

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL& dfeSSL) : FpDFeSSL(dfeSSL) {}

// NomeClasse is virtual, so the message names the concrete back-end whose base method was reached.
void TDFeSSLCryptClass::NaoSuportado(std::string_view operacao) const {
  throw EVIZuDFeException("\"" + std::string(operacao) + "\" não suportado em: " + NomeClasse());
}

void TDFeSSLCryptClass::NaoImplementado(std::string_view operacao) const {
  throw EVIZuDFeException("\"" + std::string(operacao) + "\" não implementado em: " + NomeClasse());
}

// Returns the facade's DadosPFX, not anything held by the back-end.
std::string TDFeSSLCryptClass::CertPFXData() { return FpDFeSSL.DadosPFX(); }

// A path that is missing or not a regular file is refused before any read. A stream error other
// than reaching the end gives the same message.
void TDFeSSLCryptClass::CarregarCertificadoDeArquivoPFX() {
  const std::string caminho = FpDFeSSL.ArquivoPFX();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(caminho, ec)) {
    throw EVIZuDFeException("Arquivo: " + caminho + " não encontrado");
  }
  std::ifstream f(caminho, std::ios::binary);
  std::string dados((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (!f.good() && !f.eof()) throw EVIZuDFeException("Arquivo: " + caminho + " não encontrado");
  // From now on the bytes are the source, so later loads do not read the
  // file again.
  FpDFeSSL.SetDadosPFX(dados);
  // SetDadosPFX with non-empty bytes also clears the facade's file path, URL and serial number.
  // The bytes then become the only source.
  CarregarCertificadoDeDadosPFX();
}

namespace {

// Writes the bytes as the file's new content, readable by the user only
// from the first byte on; the old file is replaced in one step.
void GravarSomenteUsuario(const std::string& caminho, const std::string& dados) {
  // Failure to create the parent folders is ignored here; mkstemp then fails and reports the
  // error.
  std::filesystem::path destino(caminho);
  std::error_code ec;
  if (destino.has_parent_path()) std::filesystem::create_directories(destino.parent_path(), ec);
  // The temporary file sits in the target's folder, so the final rename stays on one filesystem
  // and replaces the old file in a single step.
  std::string temporario = caminho + ".XXXXXX";
  int fd = ::mkstemp(temporario.data());
  if (fd < 0) throw EVIZuDFeException("Erro ao gravar o certificado em: " + caminho);
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  std::size_t escrito = 0;
  // write may store only part of the buffer, so the loop continues from the offset reached. It
  // stops on an error or on a zero return, and the size check below catches that case.
  while (escrito < dados.size()) {
    ssize_t n = ::write(fd, dados.data() + escrito, dados.size() - escrito);
    if (n <= 0) break;
    escrito += static_cast<std::size_t>(n);
  }
  // The data is flushed to disk with fsync before the rename, so the name never points to a partly
  // written file.
  bool ok = escrito == dados.size() && ::fsync(fd) == 0;
  ::close(fd);
  // On any failure the temporary file is removed, and the old file, if any, is left as it was.
  if (!ok || std::rename(temporario.c_str(), caminho.c_str()) != 0) {
    ::unlink(temporario.c_str());
    throw EVIZuDFeException("Erro ao gravar o certificado em: " + caminho);
  }
}

std::string Formatar(const char* modelo, std::int64_t numero, std::string_view texto) {
  std::string r = modelo;
  auto d = r.find("%d");
  if (d != std::string::npos) r.replace(d, 2, std::to_string(numero));
  auto t = r.find("%s");
  if (t != std::string::npos) r.replace(t, 2, texto);
  return r;
}

}  // namespace

// ArquivoPFX serves as a cache for the URL. A cached file is reused when its certificate expires
// in more than 15 days or the file was written today. Otherwise the PFX is downloaded, checked,
// and written back to the cache. The CNPJ of the cached certificate, when there was one, must
// match the downloaded one.
void TDFeSSLCryptClass::CarregarCertificadoDeURLPFX() {
  const std::string cache = FpDFeSSL.ArquivoPFX();
  const std::string url = FpDFeSSL.URLPFX();
  // Only this masked form of the URL appears in messages.
  const std::string urlVisivel = OcultarSegredosDaURL(url);
  // The file holds the private key: it only travels over a verified TLS
  // connection.
  if (!IgualSemCaixa(std::string_view(url).substr(0, 8), "https://")) {
    throw EVIZuDFeException("Certificado de " + urlVisivel + " recusado: o download exige HTTPS");
  }

  std::string cnpjAtual;
  std::error_code ec;
  if (!cache.empty() && std::filesystem::is_regular_file(cache, ec)) {
    CarregarCertificadoDeArquivoPFX();
    PreencherDadosCertificado();
    cnpjAtual = FpDadosCertificado.CNPJ;
    // Compares whole days. With DataVenc at day 45000.7 and today at 44980.2, the difference is
    // 45000 - 44980 = 20, which is more than 15, so the cache is kept.
    const bool valido = std::floor(FpDadosCertificado.DataVenc) - std::floor(Date()) > 15;
    bool gravadoHoje = false;
    struct stat st {};
    // The file's modification time is turned into a local date at midnight. ">= Date()" therefore
    // means written today. If stat fails, gravadoHoje stays false.
    if (::stat(cache.c_str(), &st) == 0) {
      std::tm local{};
      localtime_r(&st.st_mtime, &local);
      TDateTime dia = 0;
      gravadoHoje = TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0, 0, dia) &&
                    dia >= Date();
    }
    if (valido || gravadoHoje) return;
  }

  std::string corpo;
  std::int32_t status = 0;
  // Turned off for the download, because with it on, ParametrosHttp would try to load the very
  // certificate being fetched. The old value is restored on the normal path and before rethrowing.
  const bool usarCertificado = FpDFeSSL.UseCertificateHTTP;
  FpDFeSSL.UseCertificateHTTP = false;
  try {
    corpo = FpDFeSSL.HTTPGet(url);
    status = FpDFeSSL.HTTPResultCode();
  } catch (...) {
    FpDFeSSL.UseCertificateHTTP = usarCertificado;
    throw;
  }
  FpDFeSSL.UseCertificateHTTP = usarCertificado;

  // Only statuses 200 to 202 count as success.
  if (status < 200 || status > 202) throw EVIZuDFeException(Formatar("Http erro %d, baixando Certificado de %s", status, urlVisivel));
  // The template has no "%d", so the 0 is never used.
  const std::string invalido = Formatar("Certificado obtido de %s é inválido", 0, urlVisivel);
  if (corpo.empty()) throw EVIZuDFeException(invalido);
  // Any std::exception raised while loading the downloaded bytes is reported with the single
  // "invalid" message.
  try {
    FpDFeSSL.SetDadosPFX(corpo);
    DescarregarCertificado();
    CarregarCertificadoDeDadosPFX();
    // The store back-end reads the data only here.
    PreencherDadosCertificado();
  } catch (const std::exception&) {
    throw EVIZuDFeException(invalido);
  }
  // The CNPJ is compared only when the cached certificate supplied one. A first download with no
  // cache is accepted whatever its CNPJ.
  if (!cnpjAtual.empty() && FpDadosCertificado.CNPJ != cnpjAtual) {
    throw EVIZuDFeException(Formatar("CNPJ do Certificado obtido de %s é diferente do CNPJ atual", 0, urlVisivel));
  }
  // A file that opens without a password would hold the private key in
  // clear: it is not kept on disk.
  if (!cache.empty() && !FpDFeSSL.Senha().empty()) GravarSomenteUsuario(cache, corpo);
}

// The base back-end cannot read PFX bytes; back-ends that can, override this.
void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX() { NaoImplementado("CarregarCertificadoDeDadosPFX"); }

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie() { NaoSuportado("CarregarCertificadoDeNumeroSerie"); }

// Leaves FpCertificadoLido untouched; DescarregarCertificado is the method that also resets it.
void TDFeSSLCryptClass::Clear() {
  FpDadosCertificado.Clear();
  FpListaCertificados.Clear();
}

std::string TDFeSSLCryptClass::CalcHash(std::string_view, TSSLDgst, bool) { NaoSuportado("CalcHash"); }

bool TDFeSSLCryptClass::ValidarHash(std::string_view, TSSLDgst, std::string_view, bool) {
  NaoSuportado("ValidarHash");
}

void TDFeSSLCryptClass::DescarregarCertificado() {
  Clear();
  FpCertificadoLido = false;
}

std::string TDFeSSLCryptClass::SelecionarCertificado() { NaoSuportado("SelecionarCertificado"); }

void TDFeSSLCryptClass::LerCertificadosStore() { NaoSuportado("LerCertificadosStore"); }

bool TDFeSSLCryptClass::CarregarCertificadoPublico(std::string_view) {
  NaoSuportado("CarregarCertificadoPublico");
}

// The source is chosen in this order: URL, then bytes, then file, then serial number. When any
// step throws, FpCertificadoLido stays false, so the next getter tries again.
void TDFeSSLCryptClass::CarregarCertificado() {
  DescarregarCertificado();
  Clear();
  if (!FpDFeSSL.URLPFX().empty()) {
    CarregarCertificadoDeURLPFX();
  } else if (!FpDFeSSL.DadosPFX().empty()) {
    CarregarCertificadoDeDadosPFX();
  } else if (!FpDFeSSL.ArquivoPFX().empty()) {
    CarregarCertificadoDeArquivoPFX();
  } else if (!FpDFeSSL.NumeroSerie().empty()) {
    CarregarCertificadoDeNumeroSerie();
  } else {
    throw EVIZuDFeException("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
  }
  PreencherDadosCertificado();
  FpCertificadoLido = true;
}

void TDFeSSLCryptClass::CarregarCertificadoSeNecessario() {
  if (!FpCertificadoLido) CarregarCertificado();
}

// The load is keyed on an empty serial number, not on FpCertificadoLido. Data that already carries
// a serial is therefore not reloaded.
void TDFeSSLCryptClass::GarantirDados() {
  if (FpDadosCertificado.NumeroSerie.empty()) CarregarCertificadoSeNecessario();
}

// Like every Cert* getter below, the first call may trigger a full load and throw that load's
// exception.
std::string TDFeSSLCryptClass::CertNumeroSerie() {
  GarantirDados();
  return FpDadosCertificado.NumeroSerie;
}
std::string TDFeSSLCryptClass::CertIssuerName() {
  GarantirDados();
  return FpDadosCertificado.IssuerName();
}
std::string TDFeSSLCryptClass::CertCertificadora() {
  GarantirDados();
  return FpDadosCertificado.Certificadora;
}
TDateTime TDFeSSLCryptClass::CertDataVenc() {
  GarantirDados();
  return FpDadosCertificado.DataVenc;
}
std::string TDFeSSLCryptClass::CertSubjectName() {
  GarantirDados();
  return FpDadosCertificado.SubjectName();
}
std::string TDFeSSLCryptClass::CertRazaoSocial() {
  GarantirDados();
  return FpDadosCertificado.RazaoSocial;
}
std::string TDFeSSLCryptClass::CertCNPJ() {
  GarantirDados();
  return FpDadosCertificado.CNPJ;
}
TSSLTipoCertificado TDFeSSLCryptClass::CertTipo() {
  GarantirDados();
  return FpDadosCertificado.Tipo;
}

// ---- XML signer base ------------------------------------------------------------------------

std::string TDFeSSLXmlSignClass::Assinar(const std::string&, const std::string&, const std::string&,
                                         const std::string&, const std::string&, const std::string&,
                                         const std::string&) {
  // The base signer has no signing of its own; back-ends override this.
  throw EVIZuDFeException(NomeClasse() + ".Assinar, não implementado");
}

bool TDFeSSLXmlSignClass::Validar(const std::string&, const std::string&, std::string& MsgErro) {
  // Cleared before throwing, so a caller that catches the exception does not read a stale message.
  MsgErro.clear();
  throw EVIZuDFeException("\"Validar\" não suportado em: " + NomeClasse());
}

std::string TDFeSSLXmlSignClass::AssinarEValidar(const std::string& ConteudoXML, const std::string& docElement,
                                                 const std::string& infElement, const std::string& SignatureNode,
                                                 const std::string& SelectionNamespaces,
                                                 const std::string& IdSignature, const std::string& IdAttr,
                                                 const std::string& ArqSchema, bool& Valido, std::string& MsgErro) {
  // Both calls are virtual, so a signer that overrides only Assinar and Validar gets this combined
  // path for free.
  std::string assinado =
      Assinar(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature, IdAttr);
  Valido = Validar(assinado, ArqSchema, MsgErro);
  return assinado;
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const std::string&, std::string& MsgErro, const std::string&,
                                              const std::string&, const std::string&, const std::string&,
                                              const std::string&) {
  MsgErro.clear();
  throw EVIZuDFeException("\"ValidarAssinatura\" não suportado em: " + NomeClasse());
}

TSSLDgst TDFeSSLXmlSignClass::ObterDigestAssinatura(std::string_view xmlAssinatura) {
  // The algorithm name is taken from the SignatureMethod Algorithm attribute under the 2000/09
  // xmldsig namespace, or else under the 2001/04 xmldsig-more one. With the latter and
  // "#rsa-sha256", the first search gives "" and the second gives "rsa-sha256", which maps to
  // dgstSHA256.
  std::string nome =
      Entre(xmlAssinatura, "SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#", "\"");
  if (nome.empty()) {
    nome = Entre(xmlAssinatura, "SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#", "\"");
  }
  nome = MinusculasASCII(nome);
  if (nome == "rsa-sha1") return dgstSHA1;
  if (nome == "rsa-sha256") return dgstSHA256;
  if (nome == "rsa-sha512") return dgstSHA512;
  // A missing attribute and an unknown name raise different messages.
  if (nome.empty()) throw EVIZuDFeException("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
  throw EVIZuDFeException("Digest Algorithm, \"" + nome + "\" não suportado");
}

// ---- Facade -----------------------------------------------------------------------------------

TDFeSSL::TDFeSSL() { Clear(); }

TDFeSSL::~TDFeSSL() {
  // Lets the current back-end release its certificate before the object goes away.
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
}

// Resets sources, password and key, and proxy settings. It installs base back-ends, unloading the
// old crypto one first, and restores defaults: 5000 ms timeout, TLS 1.2, SHA-1, store "My". Until
// SetSSLCryptLib installs a real back-end, certificate operations throw the base class's "not
// supported" or "not implemented" errors.
void TDFeSSL::Clear() {
  FArquivoPFX.clear();
  FDadosPFX.clear();
  FURLPFX.clear();
  FNumeroSerie.clear();
  ProxyHost.clear();
  ProxyPort.clear();
  ProxyUser.clear();
  ProxyPass.clear();
  FSenha.clear();
  FK.clear();

  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
  FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
  FSSLCryptLib = cryNone;
  FSSLHttpLib = httpNone;
  FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(*this);
  FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
  FSSLXmlSignLib = xsNone;

  TimeOut = 5000;
  TimeOutPorThread = false;
  NameSpaceURI.clear();
  SSLType = LT_TLSv1_2;
  SSLDgst = dgstSHA1;
  StoreLocation = slCurrentUser;
  StoreName = "My";
  UseCertificateHTTP = true;
  CAFile.clear();
  CAPath.clear();
}

// Selects the crypto back-end, protocol, an 18000 ms timeout, the HTTP back-end and the libxml2
// signer in one call. The type is trimmed and compared in upper case, so " a1" also counts as A1.
void TDFeSSL::ConfigurarParaEmissao(std::string_view tipoCertificado) {
  SetSSLCryptLib(cryWinCrypt);
  SSLType = LT_TLSv1_2;
  TimeOut = 18000;
  // An A1 certificate (key in software) signs with the same libxml2 signer
  // as every other issuer; the xmlsec choice is not available here.
  if (MaiusculasASCII(Aparar(tipoCertificado)) == "A1") {
    SetSSLHttpLib(httpOpenSSL);
  } else {
    SetSSLHttpLib(httpWinHttp);
  }
  SetSSLXmlSignLib(xsLibXml2);
}

void TDFeSSL::SetSSLCryptLib(TSSLCryptLib valor) {
  // Setting the current value again keeps the loaded certificate. A Capicom request is refused
  // before anything changes.
  if (valor == FSSLCryptLib) return;
  if (valor == cryCapicom) {
    throw EVIZuDFeException("Suporte a libCapicom foi desativado por compilação {$DEFINE DFE_SEM_CAPICOM}");
  }
  // The old back-end releases its certificate before it is replaced. FSSLCryptLib is updated only
  // after the new object has been built.
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
  switch (valor) {
    case cryOpenSSL:
      FSSLCryptClass = std::make_unique<TDFeOpenSSL>(*this);
      break;
    case cryWinCrypt:
      FSSLCryptClass = std::make_unique<TDFeWinCrypt>(*this);
      break;
    default:
      FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
      break;
  }
  FSSLCryptLib = valor;
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib valor) {
  if (valor == FSSLXmlSignLib) return;
  // The three refused choices throw before any assignment, so both the signer object and
  // FSSLXmlSignLib keep their previous values.
  switch (valor) {
    case xsXmlSec:
      throw EVIZuDFeException(
          "Suporte a \"xsXmlSec\" foi desativado por compilação {$DEFINE DFE_SEM_OPENSSL} ou {$DEFINE "
          "DFE_SEM_XMLSEC}");
    case xsMsXmlCapicom:
      throw EVIZuDFeException(
          "Suporte a \"xsMsXmlCapicom\" disponível apenas em MSWINDOWS, e sem a diretiva de compilação {$DEFINE "
          "DFE_SEM_CAPICOM}");
    case xsMsXml:
      // MSXML exists only on Windows: the choice is refused here rather than
      // failing at the first signature.
      throw EVIZuDFeException(TDFeSSLXmlSignMsXml::MensagemNaoSuportado());
    case xsLibXml2:
      FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignLibXml2>(*this);
      break;
    default:
      FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
      break;
  }
  FSSLXmlSignLib = valor;
}

void TDFeSSL::Descarregar() {
  // Unloads only when a certificate has actually been read.
  if (FSSLCryptClass && FSSLCryptClass->CertificadoLido()) FSSLCryptClass->DescarregarCertificado();
}

// A non-empty path clears the serial number and the bytes but not the URL. With both a URL and a
// path set, CarregarCertificado uses the URL and keeps the path as its download cache. An empty
// path is stored without touching anything else.
void TDFeSSL::SetArquivoPFX(std::string_view valor) {
  if (valor == FArquivoPFX) return;
  FArquivoPFX = std::string(valor);
  if (!FArquivoPFX.empty()) {
    FNumeroSerie.clear();
    FDadosPFX.clear();
    Descarregar();
  }
}

void TDFeSSL::SetDadosPFX(std::string_view valor) {
  if (valor == FDadosPFX) return;
  FDadosPFX = std::string(valor);
  // Bytes are a complete source on their own, so they clear every other source.
  if (!FDadosPFX.empty()) {
    FArquivoPFX.clear();
    FURLPFX.clear();
    FNumeroSerie.clear();
    Descarregar();
  }
}

void TDFeSSL::SetURLPFX(std::string_view valor) {
  if (valor == FURLPFX) return;
  FURLPFX = std::string(valor);
  // Like the path setter, it leaves ArquivoPFX in place so the file can act as the download cache.
  if (!FURLPFX.empty()) {
    FNumeroSerie.clear();
    FDadosPFX.clear();
    Descarregar();
  }
}

// The raw value is compared with the stored normalized one. With "AB12" stored, setting "ab12" is
// not equal, so it normalizes again to "AB12" and still clears the other sources and unloads.
void TDFeSSL::SetNumeroSerie(std::string_view valor) {
  if (valor == FNumeroSerie) return;
  FNumeroSerie = NormalizarNumeroSerie(valor);
  if (!FNumeroSerie.empty()) {
    FArquivoPFX.clear();
    FDadosPFX.clear();
    FURLPFX.clear();
    Descarregar();
  }
}

// The password is kept scrambled with FK, and the same EmbaralharComChave call with the same key
// turns it back into plain text.
std::string TDFeSSL::Senha() const { return EmbaralharComChave(FSenha, FK); }

void TDFeSSL::SetSenha(std::string_view valor) {
  // Before the first set, FK is empty, so the first call always stores. Afterwards, a value that
  // scrambles to the stored one changes nothing and leaves the certificate loaded.
  if (!FK.empty() && EmbaralharComChave(valor, FK) == FSenha) return;
  // Each real change draws a new key from the current time of day, then unloads so the next load
  // uses the new password.
  FK = DataHoraFormatada(Now(), "hhnnsszzz");
  FSenha = EmbaralharComChave(valor, FK);
  Descarregar();
}

// ---- XML ---------------------------------------------------------------------------------------

namespace {

// The signed text with the declaration the input opened with, when it
// declared UTF-8 at its start.
void RestaurarDeclaracao(const std::string& declaracao, std::string& resultado) {
  // Nothing happens when the input had no UTF-8 declaration at its start. Otherwise a declaration
  // the signer dropped is put back in front, and a different one is replaced where it first
  // occurs.
  if (declaracao.empty()) return;
  std::string atual = DeclaracaoXml(resultado);
  if (atual.empty()) {
    resultado = declaracao + resultado;
  } else if (atual != declaracao) {
    std::size_t p = resultado.find(atual);
    resultado.replace(p, atual.size(), declaracao);
  }
}

// A path whose existence cannot be checked is treated as missing, because the error_code overload
// returns false.
void ExigirSchema(const std::string& ArqSchema) {
  if (ArqSchema.empty()) throw EVIZuDFeException("Arquivo de Schema não especificado");
  std::error_code ec;
  if (!std::filesystem::exists(ArqSchema, ec)) {
    throw EVIZuDFeException("Arquivo \r\n" + ArqSchema + "\r\nNão encontrado");
  }
}

}  // namespace

std::string TDFeSSL::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                             const std::string& infElement, const std::string& SignatureNode,
                             const std::string& SelectionNamespaces, const std::string& IdSignature,
                             const std::string& IdAttr) {
  std::string declaracao;
  // The declaration is remembered only when UTF-8 is declared within the first 200 bytes.
  if (XmlDeclaraUTF8NoInicio(ConteudoXML)) declaracao = DeclaracaoXml(ConteudoXML);

  // The hook works on a copy. If it changes the text, that text is returned as it is, without the
  // back-end signing it or the declaration being restored.
  if (AntesDeAssinar) {
    std::string copia = ConteudoXML;
    AntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
    if (copia != ConteudoXML) return copia;
  }

  std::string resultado = FSSLXmlSignClass->Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                                    SelectionNamespaces, IdSignature, IdAttr);
  RestaurarDeclaracao(declaracao, resultado);
  return resultado;
}

bool TDFeSSL::Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) {
  // The schema is checked before MsgErro is cleared, so a schema error leaves the caller's message
  // untouched.
  ExigirSchema(ArqSchema);
  MsgErro.clear();
  return FSSLXmlSignClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

std::string TDFeSSL::AssinarEValidar(const std::string& ConteudoXML, const std::string& docElement,
                                     const std::string& infElement, const std::string& ArqSchema, bool& Valido,
                                     std::string& MsgErro, const std::string& SignatureNode,
                                     const std::string& SelectionNamespaces, const std::string& IdSignature,
                                     const std::string& IdAttr) {
  // Both outputs are reset first, so any exception leaves Valido false.
  Valido = false;
  MsgErro.clear();
  // A hook may hand back a text of its own: that text is what is validated.
  // Without a schema file the two steps run apart, so that the same
  // exception comes from the same step.
  std::error_code ec;
  // These cases go through the facade's own Assinar and Validar. A missing schema then throws from
  // Validar after signing, the same way a separate call would.
  if (AntesDeAssinar || ArqSchema.empty() || !std::filesystem::exists(ArqSchema, ec)) {
    std::string assinado =
        Assinar(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature, IdAttr);
    Valido = Validar(assinado, ArqSchema, MsgErro);
    return assinado;
  }
  std::string declaracao;
  if (XmlDeclaraUTF8NoInicio(ConteudoXML)) declaracao = DeclaracaoXml(ConteudoXML);
  std::string assinado = FSSLXmlSignClass->AssinarEValidar(ConteudoXML, docElement, infElement, SignatureNode,
                                                           SelectionNamespaces, IdSignature, IdAttr, ArqSchema,
                                                           Valido, MsgErro);
  // A copy is taken only when a declaration may be restored; a change it causes triggers a fresh
  // validation of the final text.
  const std::string antes = declaracao.empty() ? std::string() : assinado;
  RestaurarDeclaracao(declaracao, assinado);
  if (!declaracao.empty() && assinado != antes) Valido = Validar(assinado, ArqSchema, MsgErro);
  return assinado;
}

bool TDFeSSL::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                  const std::string& infElement, const std::string& SignatureNode,
                                  const std::string& SelectionNamespaces, const std::string& IdSignature,
                                  const std::string& IdAttr) {
  // Cleared here as well as in the base class, so back-ends that override do not inherit stale
  // text.
  MsgErro.clear();
  return FSSLXmlSignClass->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode,
                                               SelectionNamespaces, IdSignature, IdAttr);
}

// ---- Digests ------------------------------------------------------------------------------------

namespace {

// The error state is cleared and the stream is rewound, so a stream already read to its end is
// hashed from its first byte. An empty stream throws.
std::string LerStream(std::istream* stream) {
  if (stream == nullptr) throw EVIZuDFeException("Stream inválido");
  stream->clear();
  stream->seekg(0);
  std::string dados((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
  if (dados.empty()) throw EVIZuDFeException("Stream vazio");
  return dados;
}

// Every line is followed by CRLF, the last one included: {"a","b"} gives "a\r\nb\r\n".
std::string TextoDaLista(const ListaDeTextos& lista) {
  std::string r;
  for (const auto& linha : lista) {
    r += linha;
    r += "\r\n";
  }
  return r;
}

// Hex and Base64 are text forms of the raw bytes. Any other mode returns the bytes unchanged.
std::string FormatarSaida(const std::string& bytes, TSSLHashOutput modo) {
  switch (modo) {
    case outHexa:
      return BytesParaHex(bytes);
    case outBase64:
      return Aparar(EncodeBase64(bytes));
    default:
      return bytes;
  }
}

}  // namespace

std::string TDFeSSL::CalcHash(std::istream* stream, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina) {
  std::string dados = LerStream(stream);
  return FormatarSaida(FSSLCryptClass->CalcHash(dados, Digest, Assina), ModoSaida);
}

// Empty data is refused before the back-end sees it.
std::string TDFeSSL::CalcHash(std::string_view dados, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina) {
  if (dados.empty()) throw EVIZuDFeException("Stream vazio");
  return FormatarSaida(FSSLCryptClass->CalcHash(dados, Digest, Assina), ModoSaida);
}

std::string TDFeSSL::CalcHash(const ListaDeTextos& lista, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                              bool Assina) {
  // The temporary string lives until the end of the full expression, so the view stays valid for
  // the whole call.
  return CalcHash(std::string_view(TextoDaLista(lista)), Digest, ModoSaida, Assina);
}

std::string TDFeSSL::CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                                     bool Assina) {
  // Opened in binary mode so the bytes are hashed exactly as stored. The stream overload then
  // rejects an empty file.
  std::ifstream f(NomeArquivo, std::ios::binary);
  if (!f) throw EVIZuDFeException("Arquivo: " + NomeArquivo + " não encontrado");
  return CalcHash(static_cast<std::istream*>(&f), Digest, ModoSaida, Assina);
}

bool TDFeSSL::ValidarHash(std::istream* stream, TSSLDgst Digest, std::string_view Hash, bool Assinado) {
  std::string dados = LerStream(stream);
  return ValidarHash(std::string_view(dados), Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(std::string_view dados, TSSLDgst Digest, std::string_view Hash, bool Assinado) {
  // Both the data and the expected hash must be non-empty; the back-end decides the result.
  if (dados.empty()) throw EVIZuDFeException("Stream vazio");
  if (Hash.empty()) throw EVIZuDFeException("Hash vazio");
  return FSSLCryptClass->ValidarHash(dados, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const ListaDeTextos& lista, TSSLDgst Digest, std::string_view Hash, bool Assinado) {
  return ValidarHash(std::string_view(TextoDaLista(lista)), Digest, Hash, Assinado);
}

// Computes HMAC with the back-end's plain digest (Assina false). A key longer than the block is
// hashed first, then padded with zeros to the block size. The result is H((key^0x5C) ||
// H((key^0x36) || message)). A 20-byte key with SHA-256, for example, becomes 20 key bytes plus 44
// zeros.
std::string TDFeSSL::CalcHMAC(std::string_view BinaryString, std::string_view AKey, TSSLDgst Digest) {
  // The pads are as long as the digest's own input block: 128 bytes for
  // SHA-512, 16 for MD2, 64 for the others.
  std::size_t bloco = 64;
  if (Digest == dgstSHA512) bloco = 128;
  if (Digest == dgstMD2) bloco = 16;

  std::string chave(AKey);
  if (chave.size() > bloco) chave = CalcHash(std::string_view(chave), Digest, outBinary, false);
  chave.resize(bloco, '\0');

  std::string interno(bloco, '\x36');
  std::string externo(bloco, '\x5C');
  for (std::size_t i = 0; i < bloco; ++i) {
    interno[i] = static_cast<char>(interno[i] ^ chave[i]);
    externo[i] = static_cast<char>(externo[i] ^ chave[i]);
  }
  // The inner text always holds at least one block, so the empty-data check in CalcHash never
  // fires here, even for an empty message.
  interno.append(BinaryString);
  externo += CalcHash(std::string_view(interno), Digest, outBinary, false);
  return CalcHash(std::string_view(externo), Digest, outBinary, false);
}

// ---- Certificate --------------------------------------------------------------------------------

void TDFeSSL::CarregarCertificado() { FSSLCryptClass->CarregarCertificado(); }

void TDFeSSL::CarregarCertificadoSeNecessario() { FSSLCryptClass->CarregarCertificadoSeNecessario(); }

void TDFeSSL::DescarregarCertificado() { FSSLCryptClass->DescarregarCertificado(); }

void TDFeSSL::LerCertificadosStore() { FSSLCryptClass->LerCertificadosStore(); }

std::string TDFeSSL::SelecionarCertificado() {
  // Loads the certificate only when the back-end returned a serial number; an empty one means
  // nothing was selected.
  std::string serie = FSSLCryptClass->SelecionarCertificado();
  if (!serie.empty()) CarregarCertificado();
  return serie;
}

bool TDFeSSL::CarregarCertificadoPublico(std::string_view DadosX509Base64) {
  // Unloads first, so an empty argument returns false with no certificate loaded.
  DescarregarCertificado();
  if (DadosX509Base64.empty()) return false;
  return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

void TDFeSSL::ValidarCNPJCertificado(std::string_view CNPJDocumento) {
  // Only 14-digit numbers on both sides are checked; anything else returns without error. CertCNPJ
  // may load the certificate.
  std::string documento = SomenteDigitos(CNPJDocumento);
  if (documento.size() != 14) return;
  std::string certificado = SomenteDigitos(CertCNPJ());
  if (certificado.size() != 14) return;
  std::string erro = VerificarCNPJ(documento);
  if (!erro.empty()) throw EVIZuDFeException("Erro CNPJ Documento: " + erro);
  // Only the first eight digits are compared, the part CNPJs of the same company share. So
  // 12345678000190 against 12345678000271 passes.
  if (documento.compare(0, 8, certificado, 0, 8) != 0) {
    throw EVIZuDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
  }
}

// Null-safe; the accessors below rely on the crypto back-end that Clear always creates.
bool TDFeSSL::CertificadoLido() const { return FSSLCryptClass && FSSLCryptClass->CertificadoLido(); }
std::string TDFeSSL::CertNumeroSerie() { return FSSLCryptClass->CertNumeroSerie(); }
std::vector<std::string> TDFeSSL::CertCadeiaDER() { return FSSLCryptClass->CertCadeiaDER(); }
TDateTime TDFeSSL::CertDataVenc() { return FSSLCryptClass->CertDataVenc(); }
std::string TDFeSSL::CertCertificadora() { return FSSLCryptClass->CertCertificadora(); }
std::string TDFeSSL::CertIssuerName() { return FSSLCryptClass->CertIssuerName(); }
std::string TDFeSSL::CertSubjectName() { return FSSLCryptClass->CertSubjectName(); }
std::string TDFeSSL::CertRazaoSocial() { return FSSLCryptClass->CertRazaoSocial(); }
std::string TDFeSSL::CertCNPJ() { return FSSLCryptClass->CertCNPJ(); }
TSSLTipoCertificado TDFeSSL::CertTipo() { return FSSLCryptClass->CertTipo(); }
TDadosCertificado& TDFeSSL::DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }
TListaCertificados& TDFeSSL::ListaCertificados() { return FSSLCryptClass->ListaCertificados(); }

// ---- HTTP transport base --------------------------------------------------------------------

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL& dfeSSL) : FpDFeSSL(&dfeSSL) { Clear(); }

// The base transport's copy is a fresh base transport bound to the same facade.
std::unique_ptr<TDFeSSLHttpClass> TDFeSSLHttpClass::NovaInstancia() const {
  return std::make_unique<TDFeSSLHttpClass>(*FpDFeSSL);
}

// Resets only the response side, leaving the request body, headers and URL in place.
void TDFeSSLHttpClass::PrepararRequisicao() {
  DataResp.clear();
  HTTPResultCode = 0;
  InternalErrorCode = 0;
  NadaEnviado = false;
}

// The base transport sends nothing: DataResp stays empty and HTTPResultCode stays 0.
void TDFeSSLHttpClass::Execute() { PrepararRequisicao(); }

void TDFeSSLHttpClass::Clear() {
  DataReq.clear();
  DataResp.clear();
  HeaderReq.Clear();
  HeaderResp.Clear();
  HTTPResultCode = 0;
  InternalErrorCode = 0;
  NadaEnviado = false;
  URL.clear();
  Method.clear();
  SoapAction.clear();
  MimeType.clear();
}

// Execute is virtual, so the concrete transport performs the request with the fields just set.
void TDFeSSLHttpClass::HTTPMethod(std::string_view AMethod, std::string_view AURL) {
  Method = std::string(AMethod);
  URL = std::string(AURL);
  Execute();
}

// Uses GET for an empty body and POST otherwise, and adds Authorization only when it is given. A
// transport exception and, with AValidateReturnCode, a status outside 200 to 202 both end in one
// exception. It carries the internal code, the HTTP code, the masked URL, LastErrorDesc and the
// response body.
std::string TDFeSSLHttpClass::Enviar(const std::string& ConteudoXML, const std::string& AURL,
                                     const std::string& ASoapAction, const std::string& AMimeType,
                                     const std::string& AAuthorizationHeader, bool AValidateReturnCode) {
  DataReq.clear();
  std::string metodo = "GET";
  if (!ConteudoXML.empty()) {
    metodo = "POST";
    DataReq = ConteudoXML;
  }
  HeaderReq.Clear();
  if (!AAuthorizationHeader.empty()) HeaderReq.AddHeader("Authorization", AAuthorizationHeader);
  SoapAction = ASoapAction;
  MimeType = AMimeType;
  std::string resultado;
  bool falhou = false;
  try {
    HTTPMethod(metodo, AURL);
    resultado = DataResp;
    falhou = AValidateReturnCode && (HTTPResultCode < 200 || HTTPResultCode > 202);
  } catch (const std::exception&) {
    // The transport's own text reaches the message through LastErrorDesc.
    falhou = true;
  }
  if (falhou) {
    throw EVIZuDFeException("Erro Interno: " + std::to_string(InternalErrorCode) +
                            "\r\nErro HTTP: " + std::to_string(HTTPResultCode) +
                            "\r\nURL: " + OcultarSegredosDaURL(AURL) + "\r\n" + LastErrorDesc() + "\r\n" + DataResp);
  }
  return resultado;
}

// After this, Parametros returns the snapshot and never reaches the facade.
void TDFeSSLHttpClass::FixarParametros(TParametrosHttp parametros) {
  FParametrosFixos = std::move(parametros);
  FpDFeSSL = nullptr;
}

// Without a snapshot it asks the facade, which may load the certificate and throw.
TParametrosHttp TDFeSSLHttpClass::Parametros() {
  if (FParametrosFixos) return *FParametrosFixos;
  return FpDFeSSL->ParametrosHttp();
}

// ---- Send thread ----------------------------------------------------------------------------

struct TDFeSendThread::Estado {
  // Estado is shared through shared_ptr by the TDFeSendThread and the worker's lambda, so it lives
  // as long as either of them.
  std::unique_ptr<TDFeSSLHttpClass> transporte;
  // The facade's send mutex, so worker sends and direct sends never overlap.
  std::shared_ptr<std::mutex> travaEnvio;
  std::string conteudo, url, soapAction, mimeType;

  mutable std::mutex trava;  // guards the three results below
  std::string response;
  std::string exceptMessage;
  bool nadaEnviado = false;
  bool terminado = false;
  // Written by Abort on the caller's thread and read by the destructor.
  std::atomic<bool> abandonado{false};

  void Executar() {
    try {
      // The send mutex is held for the whole request. The results are written under `trava`, and
      // terminado is set last on every path.
      std::lock_guard<std::mutex> envio(*travaEnvio);
      // Status codes are always validated and no Authorization travels.
      std::string r = transporte->Enviar(conteudo, url, soapAction, mimeType, "", true);
      std::lock_guard<std::mutex> guarda(trava);
      response = std::move(r);
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> guarda(trava);
      exceptMessage = e.what();
      // NadaEnviado is copied only for std::exception failures; other exceptions leave it false.
      nadaEnviado = transporte->NadaEnviado;
    } catch (...) {
      std::lock_guard<std::mutex> guarda(trava);
      exceptMessage = "Erro desconhecido";
    }
    std::lock_guard<std::mutex> guarda(trava);
    terminado = true;
  }
};

TDFeSendThread::TDFeSendThread(TDFeSSL* ADFeSSL, const std::string& AConteudoXML, const std::string& AURL,
                               const std::string& ASoapAction, const std::string& AMimeType) {
  // Refuses a null facade, an empty body or an empty URL before any thread starts.
  if (ADFeSSL == nullptr || AConteudoXML.empty() || AURL.empty()) {
    throw EVIZuDFeException("TDFeSendThread, parâmetros inválidos");
  }
  FEstado = std::make_shared<Estado>();
  // A fresh transport of the facade's current kind, so the worker shares no transport state with
  // the facade.
  FEstado->transporte = ADFeSSL->SSLHttpClass().NovaInstancia();
  // The worker never reads the facade: it may be gone before the worker ends.
  FEstado->transporte->FixarParametros(ADFeSSL->ParametrosHttp());
  FEstado->travaEnvio = ADFeSSL->HttpSendCriticalSection();
  FEstado->conteudo = AConteudoXML;
  FEstado->url = AURL;
  FEstado->soapAction = ASoapAction;
  FEstado->mimeType = AMimeType;
  // The thread starts at once, and the lambda holds its own reference to the state.
  FThread = std::thread([estado = FEstado] { estado->Executar(); });
}

namespace {

// Workers given up on by their callers. A detached worker could still be inside
// libcurl or OpenSSL when the process ends and their global state is torn
// down; these are joined instead, when the next one is given up (those already
// finished) and at exit. The registry is created at the first abandonment, so
// after OpenSSL's own initialisation, and is therefore destroyed before
// OpenSSL's exit handlers run. An aborted worker ends quickly: the transport
// checks the abort flag.
class TTrabalhosAbandonados {
 public:
  // Created on first use; static local initialization is thread-safe in C++.
  static TTrabalhosAbandonados& Instancia() {
    static TTrabalhosAbandonados registro;
    return registro;
  }
  // Under the lock it moves out the workers that have finished and records the new one. The
  // finished ones are joined after the lock is released, so a join never blocks other callers. The
  // predicate takes each state's `trava` while FTrava is held; the worker never takes FTrava.
  void Adicionar(std::thread t, std::function<bool()> terminou) {
    std::vector<std::thread> prontos;
    {
      std::lock_guard<std::mutex> guarda(FTrava);
      for (auto it = FTrabalhos.begin(); it != FTrabalhos.end();) {
        if (it->second()) {
          prontos.push_back(std::move(it->first));
          it = FTrabalhos.erase(it);
        } else {
          ++it;
        }
      }
      FTrabalhos.emplace_back(std::move(t), std::move(terminou));
    }
    for (auto& p : prontos) p.join();
  }
  // Blocks at exit until every remaining worker returns.
  ~TTrabalhosAbandonados() {
    for (auto& t : FTrabalhos) t.first.join();
  }

 private:
  std::mutex FTrava;
  std::vector<std::pair<std::thread, std::function<bool()>>> FTrabalhos;
};

}  // namespace

TDFeSendThread::~TDFeSendThread() {
  // A thread that was already joined or moved away needs nothing.
  if (!FThread.joinable()) return;
  // An aborted worker is handed to the registry with a predicate that reads terminado under the
  // state's lock. Otherwise the destructor waits for the send to end.
  if (FEstado->abandonado) {
    auto estado = FEstado;
    TTrabalhosAbandonados::Instancia().Adicionar(std::move(FThread), [estado] {
      std::lock_guard<std::mutex> guarda(estado->trava);
      return estado->terminado;
    });
  } else {
    FThread.join();
  }
}

bool TDFeSendThread::Done() const {
  std::lock_guard<std::mutex> guarda(FEstado->trava);
  // Also true as soon as a response or an error is visible, before terminado is set.
  return FEstado->terminado || !FEstado->response.empty() || !FEstado->exceptMessage.empty();
}

std::string TDFeSendThread::Response() const {
  std::lock_guard<std::mutex> guarda(FEstado->trava);
  return FEstado->response;
}

std::string TDFeSendThread::ExceptMessage() const {
  std::lock_guard<std::mutex> guarda(FEstado->trava);
  return FEstado->exceptMessage;
}

bool TDFeSendThread::NadaEnviado() const {
  std::lock_guard<std::mutex> guarda(FEstado->trava);
  // Meaningful only after a failure; a success always reports false.
  return !FEstado->exceptMessage.empty() && FEstado->nadaEnviado;
}

void TDFeSendThread::Abort() {
  // The flag is set before the transport is asked to abort, so the destructor will hand the worker
  // to the registry instead of joining it.
  FEstado->abandonado = true;
  FEstado->transporte->Abortar();
}

// ---- Facade: HTTP ---------------------------------------------------------------------------

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib valor) {
  // Setting the same value again with a transport present changes nothing. Every value other than
  // httpNone gets TDFeHttpOpenSSL, while the chosen value is still recorded and passed along in
  // ParametrosHttp. For example, httpWinHttp from ConfigurarParaEmissao yields TDFeHttpOpenSSL
  // with SSLHttpLib set to httpWinHttp.
  if (valor == FSSLHttpLib && FSSLHttpClass) return;
  FSSLHttpClass.reset();
  FSSLHttpLib = valor;
  if (valor == httpNone) {
    FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(*this);
  } else {
    FSSLHttpClass = std::make_unique<TDFeHttpOpenSSL>(*this);
  }
}

// Copies the connection settings. With UseCertificateHTTP it also loads the certificate if needed,
// which may throw, and adds the PFX bytes and the plain-text password.
TParametrosHttp TDFeSSL::ParametrosHttp() {
  TParametrosHttp p;
  p.ProxyHost = ProxyHost;
  p.ProxyPort = ProxyPort;
  p.ProxyUser = ProxyUser;
  p.ProxyPass = ProxyPass;
  p.TimeOut = TimeOut;
  p.SSLType = SSLType;
  p.SSLHttpLib = FSSLHttpLib;
  p.CAFile = CAFile;
  p.CAPath = CAPath;
  if (UseCertificateHTTP) {
    CarregarCertificadoSeNecessario();
    // The PKCS#12 bytes carry the chain along with the certificate.
    p.CertificadoPFX = FSSLCryptClass->CertPFXData();
    p.SenhaPFX = Senha();
  }
  return p;
}

std::string TDFeSSL::Enviar(const std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                            const std::string& AMimeType, const std::string& AAuthorizationHeader,
                            bool AValidateReturnCode) {
  // Until the transport runs, a failure is one of the request's set-up.
  FNadaEnviado = true;
  // The certificate is loaded before any lock is taken, so a load failure is reported with
  // FNadaEnviado still true.
  if (UseCertificateHTTP) CarregarCertificadoSeNecessario();
  // An empty MIME type defaults to SOAP 1.2 XML in UTF-8.
  const std::string mime = AMimeType.empty() ? std::string("application/soap+xml; charset=utf-8") : AMimeType;

  if (!TimeOutPorThread) {
    // The send mutex is held through the whole request. On failure, the transport's own
    // NadaEnviado says whether anything went out.
    std::lock_guard<std::mutex> envio(*FHttpSendCriticalSection);
    try {
      std::string resposta =
          FSSLHttpClass->Enviar(ConteudoXML, AURL, ASoapAction, mime, AAuthorizationHeader, AValidateReturnCode);
      FNadaEnviado = false;
      return resposta;
    } catch (...) {
      FNadaEnviado = FSSLHttpClass->NadaEnviado;
      throw;
    }
  }

  // Whole seconds only, by integer division: 18000 gives 18 s and 1500 gives 1 s.
  const auto limite = Agora() + std::chrono::seconds(TimeOut / 1000);
  TDFeSendThread envio(this, ConteudoXML, AURL, ASoapAction, mime);
  // A worker given up on may still be sending.
  FNadaEnviado = false;
  // Polls every 50 ms, through the Dormir hook when one is set and otherwise with a plain sleep.
  while (!envio.Done() && !(Agora() > limite)) {
    if (Dormir) {
      Dormir(std::chrono::milliseconds(50));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // The results are read before Abort. A worker still running is then aborted, and the destructor
  // of `envio` hands it to the registry instead of waiting.
  std::string resultado = envio.Response();
  const std::string erro = envio.ExceptMessage();
  if (!envio.Done()) envio.Abort();
  if (!erro.empty()) {
    FNadaEnviado = envio.NadaEnviado();
    throw EVIZuDFeException("Erro na thread de envio: " + erro);
  }
  // An empty response with no error is also reported as a timeout, even when the worker had
  // finished.
  if (resultado.empty()) throw EVIZuDFeException("Timeout - Não foi possível obter a resposta do servidor");
  return resultado;
}

void TDFeSSL::HTTPMethod(const std::string& AMethod, const std::string& AURL) {
  // Runs on the current transport without clearing its earlier request fields.
  FSSLHttpClass->HTTPMethod(AMethod, AURL);
}

std::string TDFeSSL::HTTPGet(const std::string& AURL) {
  // Cleared first so earlier headers and bodies do not go out. The status is not checked here;
  // callers read HTTPResultCode, as CarregarCertificadoDeURLPFX does.
  FSSLHttpClass->Clear();
  FSSLHttpClass->HTTPMethod("GET", AURL);
  return FSSLHttpClass->DataResp;
}

std::string TDFeSSL::HTTPPost(const std::string& ADataToSend, const std::string& AURL) {
  // Same as HTTPGet, with the body set after the clear so that it is sent.
  FSSLHttpClass->Clear();
  FSSLHttpClass->DataReq = ADataToSend;
  FSSLHttpClass->HTTPMethod("POST", AURL);
  return FSSLHttpClass->DataResp;
}

}  // namespace vizu
