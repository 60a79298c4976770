// Security facade of the fiscal-document component.
//
// TDFeSSL is the one object through which the component reaches
// certificates, digests, XML signatures, XML-schema validation and HTTPS. It
// does no cryptography, HTTP or XML work itself: it owns one crypto
// back-end, one HTTP transport and one XML signer, chosen by the library
// settings, and forwards to them.
//
// XML texts handed to and returned by the facade and its signers are UTF-8
// bytes in a std::string.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/base/VIZuBase.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/fiscal/fscSSLTipos.h"

namespace vizu {

// ---- Enumerations ----------------------------------------------------------------

enum TSSLLib : std::uint8_t { libNone, libOpenSSL, libCapicom, libCapicomSoap, libWinCrypt, libCustom };
enum TSSLCryptLib : std::uint8_t { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum TSSLHttpLib : std::uint8_t { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum TSSLXmlSignLib : std::uint8_t { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
// A1: private key in software; A3: private key in a smart card or token.
enum TSSLTipoCertificado : std::uint8_t { tpcDesconhecido, tpcA1, tpcA3 };
enum TSSLHashOutput : std::uint8_t { outHexa, outBase64, outBinary };
enum TSSLStoreLocation : std::uint8_t {
  slMemory,
  slLocalMachine,
  slCurrentUser,
  slActiveDirectory,
  slSmartCard
};
enum TSSLType : std::uint8_t {
  LT_all,
  LT_SSLv2,
  LT_SSLv3,
  LT_TLSv1,
  LT_TLSv1_1,
  LT_TLSv1_2,
  LT_TLSv1_3,
  LT_SSHv2
};

// Value names, as messages show them ("dgstSHA256").
std::string SSLDgstParaTexto(TSSLDgst dgst);
std::string SSLXmlSignLibParaTexto(TSSLXmlSignLib lib);
std::string SSLTypeParaTexto(TSSLType tipo);

// Standard Base64 (RFC 4648 alphabet, "=" padding, one line).
std::string EncodeBase64(std::string_view bytes);
// Decodes standard Base64, ignoring blanks and line breaks; false on any
// other character or a bad length.
bool DecodeBase64(std::string_view texto, std::string& bytes);

// A certificate serial number as kept: blanks and tabs removed, upper-cased.
std::string NormalizarNumeroSerie(std::string_view valor);

// XmlDeclaraUTF8 of a whole document, looking only at its head (the
// declaration sits within its first 50 characters).
bool XmlDeclaraUTF8NoInicio(std::string_view xml);

// ---- Certificate data ------------------------------------------------------------

// The data of one certificate. Setting SubjectName derives RazaoSocial and
// CNPJ; setting IssuerName derives Certificadora.
class TDadosCertificado {
 public:
  TDadosCertificado() { Clear(); }
  void Clear();

  std::string ThumbPrint;     // SHA-1 of the DER, upper-case hexadecimal
  std::string Certificadora;  // issuing authority, derived from IssuerName
  std::string CNPJ;           // holder's CNPJ or CPF
  TDateTime DataVenc = 0;     // end of validity, local time
  std::string NumeroSerie;    // upper-case hexadecimal, most significant byte first
  std::string RazaoSocial;    // holder's name, derived from SubjectName
  TSSLTipoCertificado Tipo = tpcDesconhecido;
  std::string DERBase64;

  const std::string& SubjectName() const { return FSubjectName; }
  void SetSubjectName(std::string_view valor);
  const std::string& IssuerName() const { return FIssuerName; }
  void SetIssuerName(std::string_view valor);

 private:
  std::string FSubjectName;
  std::string FIssuerName;
};

// Owning list of certificate data.
class TListaCertificados {
 public:
  TDadosCertificado& New();
  void Add(std::unique_ptr<TDadosCertificado> item);
  int Count() const { return static_cast<int>(FItens.size()); }
  TDadosCertificado& operator[](int i) { return *FItens.at(static_cast<std::size_t>(i)); }
  const TDadosCertificado& operator[](int i) const { return *FItens.at(static_cast<std::size_t>(i)); }
  void Clear() { FItens.clear(); }

 private:
  std::vector<std::unique_ptr<TDadosCertificado>> FItens;
};

class TDFeSSL;

// ---- Crypto back-end ---------------------------------------------------------------

// Base of the crypto back-ends. The bare base loads nothing: every
// operation a back-end must supply raises "não suportado" / "não
// implementado" with the class name.
class TDFeSSLCryptClass {
 public:
  explicit TDFeSSLCryptClass(TDFeSSL& dfeSSL);
  virtual ~TDFeSSLCryptClass() = default;
  TDFeSSLCryptClass(const TDFeSSLCryptClass&) = delete;
  TDFeSSLCryptClass& operator=(const TDFeSSLCryptClass&) = delete;

  virtual std::string NomeClasse() const { return "TDFeSSLCryptClass"; }

  // PFX bytes of the loaded certificate (the base: the facade's DadosPFX).
  virtual std::string CertPFXData();
  // DER bytes of the certificates that came with the loaded one
  // (intermediates, root), its issuer first: a TLS client presents them
  // after the certificate. Empty when none came (the base keeps none).
  virtual std::vector<std::string> CertCadeiaDER() { return {}; }
  virtual void CarregarCertificadoDeArquivoPFX();
  virtual void CarregarCertificadoDeURLPFX();
  virtual void CarregarCertificadoDeDadosPFX();
  virtual void CarregarCertificadoDeNumeroSerie();
  // Called after every successful load.
  virtual void PreencherDadosCertificado() {}
  virtual void Clear();
  virtual std::string Versao() { return ""; }
  // Raw digest of the bytes, or with `assina` the RSA signature (PKCS #1
  // v1.5, most significant byte first) made with the loaded private key.
  virtual std::string CalcHash(std::string_view dados, TSSLDgst digest, bool assina);
  // `assinado` false: `hash` is a raw digest; true: a raw signature checked
  // with the loaded certificate's public key.
  virtual bool ValidarHash(std::string_view dados, TSSLDgst digest, std::string_view hash, bool assinado);
  virtual void DescarregarCertificado();
  // Serial number of the chosen certificate, empty when cancelled.
  virtual std::string SelecionarCertificado();
  virtual void LerCertificadosStore();
  // Loads a certificate without private key (for verification); true when
  // the bytes hold one.
  virtual bool CarregarCertificadoPublico(std::string_view derBase64);

  void CarregarCertificado();
  void CarregarCertificadoSeNecessario();

  std::string CertNumeroSerie();
  std::string CertIssuerName();
  std::string CertCertificadora();
  TDateTime CertDataVenc();
  std::string CertSubjectName();
  std::string CertRazaoSocial();
  std::string CertCNPJ();
  TSSLTipoCertificado CertTipo();

  bool CertificadoLido() const { return FpCertificadoLido; }
  TDadosCertificado& DadosCertificado() { return FpDadosCertificado; }
  TListaCertificados& ListaCertificados() { return FpListaCertificados; }

 protected:
  [[noreturn]] void NaoSuportado(std::string_view operacao) const;
  [[noreturn]] void NaoImplementado(std::string_view operacao) const;
  void GarantirDados();

  TDadosCertificado FpDadosCertificado;
  TListaCertificados FpListaCertificados;
  TDFeSSL& FpDFeSSL;
  bool FpCertificadoLido = false;
};

// ---- XML signer ------------------------------------------------------------------------

class TDFeSSLXmlSignClass {
 public:
  explicit TDFeSSLXmlSignClass(TDFeSSL& dfeSSL) : FpDFeSSL(dfeSSL) {}
  virtual ~TDFeSSLXmlSignClass() = default;
  TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass&) = delete;
  TDFeSSLXmlSignClass& operator=(const TDFeSSLXmlSignClass&) = delete;

  virtual std::string NomeClasse() const { return "TDFeSSLXmlSignClass"; }

  virtual std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                              const std::string& infElement, const std::string& SignatureNode,
                              const std::string& SelectionNamespaces, const std::string& IdSignature,
                              const std::string& IdAttr);
  virtual bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
  // Assinar followed by Validar of the signed text; a signer may do both on
  // one parsed document. Valido and MsgErro are what Validar would give.
  virtual std::string AssinarEValidar(const std::string& ConteudoXML, const std::string& docElement,
                                      const std::string& infElement, const std::string& SignatureNode,
                                      const std::string& SelectionNamespaces, const std::string& IdSignature,
                                      const std::string& IdAttr, const std::string& ArqSchema, bool& Valido,
                                      std::string& MsgErro);
  virtual bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                   const std::string& infElement, const std::string& SignatureNode,
                                   const std::string& SelectionNamespaces, const std::string& IdSignature,
                                   const std::string& IdAttr);

 protected:
  // The digest named by the SignatureMethod of a serialised signature.
  static TSSLDgst ObterDigestAssinatura(std::string_view xmlAssinatura);

  TDFeSSL& FpDFeSSL;
};

// ---- HTTP transport -------------------------------------------------------------------------

// What a transport reads of the facade for one request.
struct TParametrosHttp {
  std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
  std::int32_t TimeOut = 0;
  TSSLType SSLType = LT_TLSv1_2;
  TSSLHttpLib SSLHttpLib = httpNone;
  // Client certificate as PKCS#12 bytes and their password; empty: none.
  std::string CertificadoPFX;
  std::string SenhaPFX;
  // Certificate authorities that verify the server; empty: the system's.
  std::string CAFile, CAPath;
};

// Base of the HTTP transports. The bare base (choice httpNone) sends
// nothing: Execute only prepares, so a send ends with HTTP status 0.
class TDFeSSLHttpClass {
 public:
  explicit TDFeSSLHttpClass(TDFeSSL& dfeSSL);
  virtual ~TDFeSSLHttpClass() = default;
  TDFeSSLHttpClass(const TDFeSSLHttpClass&) = delete;
  TDFeSSLHttpClass& operator=(const TDFeSSLHttpClass&) = delete;

  virtual std::string NomeClasse() const { return "TDFeSSLHttpClass"; }
  // A new transport of the same class on the same facade.
  virtual std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const;

  // Before every request: reply and codes emptied.
  virtual void PrepararRequisicao();
  virtual std::string LastErrorDesc() const { return ""; }
  virtual void Execute();
  // Safe from another thread while Execute runs.
  virtual void Abortar() {}

  // Request and reply emptied, codes 0, URL, method, SOAP action and MIME
  // type empty.
  void Clear();
  void HTTPMethod(std::string_view AMethod, std::string_view AURL);
  // POST of the content (GET when it is empty); the reply body. Every
  // failure, and with AValidateReturnCode a status outside 200..202, raises
  // one EVIZuDFeException with the codes, the URL, LastErrorDesc and the
  // reply received so far.
  std::string Enviar(const std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                     const std::string& AMimeType, const std::string& AAuthorizationHeader = "",
                     bool AValidateReturnCode = true);

  // From now on the transport reads these settings instead of the facade's,
  // and never touches the facade again (a worker thread may outlive it).
  void FixarParametros(TParametrosHttp parametros);

  std::string DataReq;
  std::string DataResp;
  THttpHeader HeaderReq;
  THttpHeader HeaderResp;
  std::string URL, Method, MimeType, SoapAction;
  std::int32_t HTTPResultCode = 0;
  std::int32_t InternalErrorCode = 0;
  // After a failed exchange: true when the transport knows that no byte of
  // the request reached the server (name look-up, connection or TLS
  // handshake failed); false when it may have, or cannot tell.
  bool NadaEnviado = false;

 protected:
  // The settings of the current request.
  TParametrosHttp Parametros();

  TDFeSSL* FpDFeSSL;
  std::optional<TParametrosHttp> FParametrosFixos;
};

// One send on a worker thread of its own, with a transport of its own. The
// waiting caller polls Done; an abandoned (aborted) worker ends on its own
// and keeps the facade's lock only until its transport returns.
class TDFeSendThread {
 public:
  // Raises "TDFeSendThread, parâmetros inválidos" without a facade, content
  // or URL. The worker starts at once.
  TDFeSendThread(TDFeSSL* ADFeSSL, const std::string& AConteudoXML, const std::string& AURL,
                 const std::string& ASoapAction, const std::string& AMimeType);
  // Waits for a worker that was not aborted.
  ~TDFeSendThread();
  TDFeSendThread(const TDFeSendThread&) = delete;
  TDFeSendThread& operator=(const TDFeSendThread&) = delete;

  bool Done() const;
  std::string Response() const;
  std::string ExceptMessage() const;
  // With ExceptMessage: the worker's transport knows that no byte of the
  // request left (TDFeSSLHttpClass::NadaEnviado).
  bool NadaEnviado() const;
  // Ends the send in progress (or the one about to start); the worker then
  // frees itself.
  void Abort();

 private:
  struct Estado;
  std::shared_ptr<Estado> FEstado;
  std::thread FThread;
};

// ---- Facade -------------------------------------------------------------------------------

using TDFeSSLAntesDeAssinar =
    std::function<void(std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                       const std::string& SignatureNode, const std::string& SelectionNamespaces,
                       const std::string& IdSignature)>;

// The certificate selection dialog: the index of the chosen certificate of
// the list, or -1 when the user cancels.
using TDFeSSLDialogoCertificado = std::function<int(const TListaCertificados& lista)>;

// Where the certificate store lives. The store is a folder of PKCS#12 files;
// the password of each file is kept in a user-only secrets file (mode 0600,
// one "SERIAL=password" line per certificate). Empty values take the
// defaults: $VIZU_CERT_DIR, else "certificados" below the program's root
// folder (PastaRaiz; the StoreName is a subfolder; slLocalMachine adds
// "maquina/" before it; the current user's "My" store also reads the
// folder itself), and $VIZU_CERT_SECRETS, else
// ~/.config/vizu/certificados.senhas. The configuration tree's certificate
// branch sets them.
struct TDFeSSLRepositorio {
  std::string Pasta;
  std::string ArquivoSenhas;
};

class TDFeSSL {
 public:
  TDFeSSL();
  virtual ~TDFeSSL();
  TDFeSSL(const TDFeSSL&) = delete;
  TDFeSSL& operator=(const TDFeSSL&) = delete;

  // Every setting back to its default; bare back-ends.
  void Clear();

  // The configuration the application applies before every emission: the
  // store back-end, TLS 1.2, 18 s time-out and the libxml2 signer (also for
  // an issuer whose certificate type is "A1").
  void ConfigurarParaEmissao(std::string_view tipoCertificado);

  // ---- Library choices (a refused choice leaves the previous one) ----
  TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
  void SetSSLCryptLib(TSSLCryptLib valor);
  // Every choice but httpNone builds the one HTTPS transport (libcurl);
  // httpNone the bare base.
  TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
  void SetSSLHttpLib(TSSLHttpLib valor);
  TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
  void SetSSLXmlSignLib(TSSLXmlSignLib valor);

  TDFeSSLCryptClass& SSLCryptClass() { return *FSSLCryptClass; }
  TDFeSSLXmlSignClass& SSLXmlSignClass() { return *FSSLXmlSignClass; }
  TDFeSSLHttpClass& SSLHttpClass() { return *FSSLHttpClass; }

  // ---- Certificate sources ----
  const std::string& ArquivoPFX() const { return FArquivoPFX; }
  void SetArquivoPFX(std::string_view valor);
  const std::string& DadosPFX() const { return FDadosPFX; }
  void SetDadosPFX(std::string_view valor);
  const std::string& URLPFX() const { return FURLPFX; }
  void SetURLPFX(std::string_view valor);
  const std::string& NumeroSerie() const { return FNumeroSerie; }
  // Blanks removed, upper-cased.
  void SetNumeroSerie(std::string_view valor);
  // The password is kept scrambled; it exists in clear only while it is set
  // or read.
  std::string Senha() const;
  void SetSenha(std::string_view valor);

  // ---- Plain settings ----
  TSSLType SSLType = LT_TLSv1_2;
  TSSLDgst SSLDgst = dgstSHA1;
  TSSLStoreLocation StoreLocation = slCurrentUser;
  std::string StoreName = "My";
  std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
  std::int32_t TimeOut = 5000;
  bool TimeOutPorThread = false;
  std::string NameSpaceURI;
  bool UseCertificateHTTP = true;
  // Certificate authorities that verify the servers: a bundle file and/or a
  // hashed folder; both empty: the system's store. The server's certificate
  // and name are always verified.
  std::string CAFile, CAPath;
  TDFeSSLAntesDeAssinar AntesDeAssinar;
  TDFeSSLRepositorio Repositorio;
  TDFeSSLDialogoCertificado DialogoCertificado;

  // Clock and sleep of the wait for the send thread (tests replace them).
  std::function<std::chrono::steady_clock::time_point()> Agora = [] { return std::chrono::steady_clock::now(); };
  std::function<void(std::chrono::milliseconds)> Dormir;

  // ---- HTTP ----
  // One exchange under the send lock (or on a send thread with
  // TimeOutPorThread); the reply body. An empty MIME type is the SOAP 1.2
  // one.
  std::string Enviar(const std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                     const std::string& AMimeType = "", const std::string& AAuthorizationHeader = "",
                     bool AValidateReturnCode = true);
  // Plain requests through the transport, outside the lock, status not
  // checked.
  void HTTPMethod(const std::string& AMethod, const std::string& AURL);
  std::string HTTPGet(const std::string& AURL);
  std::string HTTPPost(const std::string& ADataToSend, const std::string& AURL);
  std::int32_t HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode; }
  std::int32_t InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode; }
  // After Enviar raised: true when certainly no byte of the request reached
  // the server (the certificate could not be loaded, or the name look-up,
  // the connection or the TLS handshake failed); false when it may have (a
  // failure while sending or reading, an HTTP error status, a time-out of
  // the send thread) or the transport cannot tell.
  bool NadaEnviado() const { return FNadaEnviado; }
  // What the transports read for one request; with UseCertificateHTTP the
  // certificate is loaded when needed.
  TParametrosHttp ParametrosHttp();
  // The lock that serialises sends; shared with the send threads.
  const std::shared_ptr<std::mutex>& HttpSendCriticalSection() const { return FHttpSendCriticalSection; }

  // ---- XML ----
  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                      const std::string& infElement, const std::string& SignatureNode = "",
                      const std::string& SelectionNamespaces = "", const std::string& IdSignature = "",
                      const std::string& IdAttr = "");
  bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
  // Signs as Assinar does and validates the signed text as Validar does
  // (same exceptions, same messages), parsing the document once where the
  // signer allows it. Valido tells the validation's verdict.
  std::string AssinarEValidar(const std::string& ConteudoXML, const std::string& docElement,
                              const std::string& infElement, const std::string& ArqSchema, bool& Valido,
                              std::string& MsgErro, const std::string& SignatureNode = "",
                              const std::string& SelectionNamespaces = "", const std::string& IdSignature = "",
                              const std::string& IdAttr = "");
  bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                           const std::string& infElement = "", const std::string& SignatureNode = "",
                           const std::string& SelectionNamespaces = "", const std::string& IdSignature = "",
                           const std::string& IdAttr = "");

  // ---- Digests ----
  std::string CalcHash(std::istream* stream, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                       bool Assina = false);
  std::string CalcHash(std::string_view dados, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                       bool Assina = false);
  // The list in its saved text form: every line followed by CR LF.
  std::string CalcHash(const ListaDeTextos& lista, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                       bool Assina = false);
  std::string CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest,
                              TSSLHashOutput ModoSaida = outHexa, bool Assina = false);
  bool ValidarHash(std::istream* stream, TSSLDgst Digest, std::string_view Hash, bool Assinado = false);
  bool ValidarHash(std::string_view dados, TSSLDgst Digest, std::string_view Hash, bool Assinado = false);
  bool ValidarHash(const ListaDeTextos& lista, TSSLDgst Digest, std::string_view Hash,
                   bool Assinado = false);
  // HMAC (RFC 2104) with the digest's own block size.
  std::string CalcHMAC(std::string_view BinaryString, std::string_view AKey, TSSLDgst Digest);

  // ---- Certificate ----
  void CarregarCertificado();
  void CarregarCertificadoSeNecessario();
  void DescarregarCertificado();
  void LerCertificadosStore();
  std::string SelecionarCertificado();
  virtual bool CarregarCertificadoPublico(std::string_view DadosX509Base64);
  // Raises when the document's CNPJ and the certificate's CNPJ (both of 14
  // digits) differ in their first 8 digits.
  void ValidarCNPJCertificado(std::string_view CNPJDocumento);

  bool CertificadoLido() const;
  std::string CertNumeroSerie();
  // The loaded certificate's chain in DER, its issuer first (see
  // TDFeSSLCryptClass::CertCadeiaDER).
  std::vector<std::string> CertCadeiaDER();
  TDateTime CertDataVenc();
  std::string CertCertificadora();
  std::string CertIssuerName();
  std::string CertSubjectName();
  std::string CertRazaoSocial();
  std::string CertCNPJ();
  TSSLTipoCertificado CertTipo();
  TDadosCertificado& DadosCertificado();
  TListaCertificados& ListaCertificados();

 private:
  void Descarregar();

  std::string FURLPFX;
  std::string FArquivoPFX;
  std::string FDadosPFX;
  std::string FNumeroSerie;
  std::string FSenha;  // scrambled with FK
  std::string FK;
  std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
  TSSLCryptLib FSSLCryptLib = cryNone;
  TSSLHttpLib FSSLHttpLib = httpNone;
  std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
  std::shared_ptr<std::mutex> FHttpSendCriticalSection = std::make_shared<std::mutex>();
  bool FNadaEnviado = false;
  std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
  TSSLXmlSignLib FSSLXmlSignLib = xsNone;
};

}  // namespace vizu
