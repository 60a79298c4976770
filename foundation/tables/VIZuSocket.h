// HTTP base component of the download tables (IBGE, IBPT).
//
// TVIZuHTTPSend is the transport: one libcurl easy handle that performs one
// request at a time and never follows redirects by itself. TVIZuHTTP sits on
// it and follows redirects by hand, asks for UTF-8, applies one time-out to
// the whole transport, lets a hook rewrite the URL, decodes the reply body
// into text lines and raises EVIZuHTTPError for every unsuccessful request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/base/VIZuBase.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

// Any unsuccessful request: the message tells the status, the transport's
// error, the URL (secrets masked) and the start of the reply.
class EVIZuHTTPError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// TLS protocol versions a request may use.
enum class TVersaoTLS : std::uint8_t { Padrao, TLS1_0, TLS1_1, TLS1_2, TLS1_3 };
// Default cap of a reply body: far above any reply or table the system
// downloads, far below what would exhaust memory.
constexpr std::size_t kTamanhoMaximoRespostaHTTP = std::size_t{256} << 20;

// The transport. HTTPS always verifies the server's certificate and name.
class TVIZuHTTPSend {
 public:
  TVIZuHTTPSend();
  ~TVIZuHTTPSend();
  TVIZuHTTPSend(const TVIZuHTTPSend&) = delete;
  TVIZuHTTPSend& operator=(const TVIZuHTTPSend&) = delete;

  // Before a request: the request header lines ("Name: value"). After it:
  // the reply's header lines, its status line first.
  ListaDeTextos Headers;
  // Request body bytes.
  std::string Document;
  // Byte range asked of the server; both 0: the whole resource.
  std::int64_t RangeStart = 0;
  std::int64_t RangeEnd = 0;

  // The last reply: raw body bytes (never decompressed here), status. When
  // the exchange failed after a 2xx status line (body cut short, abort,
  // time-out) the status is 0: a failure never reads as success.
  std::string Response;
  int ResultCode = 0;
  std::string ResultString;
  // The transport's own error of the last request (a libcurl code; 0 when
  // the exchange completed) and its description.
  int SockLastError = 0;
  std::string SockLastErrorDesc;
  // After a failed request: true when certainly no byte of the request
  // reached the server, the failure having come before the request was
  // written: the name look-up, the connection (or the proxy's), the TLS
  // handshake (server certificate not trusted, client certificate refused,
  // no common version), the local TLS set-up, or a malformed URL; also when
  // libcurl never got to the transfer phase and wrote nothing. False
  // whenever the request may have left (a connection reset or time-out
  // while sending or reading, a reply cut short), and after a success.
  bool NadaEnviado = false;

  // Proxy; an empty host means no proxy (the environment is not consulted).
  std::string ProxyHost;
  std::string ProxyPort;
  std::string ProxyUser;
  std::string ProxyPass;

  // Milliseconds for the whole request and for establishing the connection
  // (through a proxy or tunnel too); 0 keeps libcurl's own defaults.
  int Timeout = 0;
  int ConnectTimeout = 0;

  // Certificate authorities that verify HTTPS servers: a bundle file and/or
  // a hashed folder; both empty: the system's store.
  std::string CAFile;
  std::string CAPath;
  // Lowest and highest TLS version accepted; Padrao leaves libcurl's own
  // limit at that end.
  TVersaoTLS TLSMinimo = TVersaoTLS::Padrao;
  TVersaoTLS TLSMaximo = TVersaoTLS::Padrao;
  // Client certificate for HTTPS: PKCS#12 bytes (every certificate of the
  // chain they hold is presented) and their password; empty: none.
  std::string CertificadoPFX;
  std::string SenhaPFX;
  // Most bytes of a reply body: a longer body stops the transfer, and the
  // request fails (HTTPMethod false, SockLastErrorDesc says why).
  std::size_t TamanhoMaximoResposta = kTamanhoMaximoRespostaHTTP;

  // Empties the request: header lines, body and range.
  void Clear();
  // Sends one request with the current header lines and body. True when a
  // reply was received (whatever its status); false when the transport
  // failed, with SockLastError and SockLastErrorDesc set.
  bool HTTPMethod(std::string_view metodo, std::string_view url);
  // Safe from any thread: ends the request in progress at once (or, when
  // none is running, the next one) with SockLastError
  // CURLE_ABORTED_BY_CALLBACK.
  void Abortar();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class TVIZuHTTP : public TVIZuComponent {
 public:
  using TAntesAbrirHTTP = std::function<void(std::string& url)>;

  explicit TVIZuHTTP(TVIZuComponent* AOwner = nullptr);
  ~TVIZuHTTP() override;

  // Proxy settings, kept in the transport.
  const std::string& ProxyHost() const { return HTTPSend_->ProxyHost; }
  const std::string& ProxyPort() const { return HTTPSend_->ProxyPort; }
  const std::string& ProxyUser() const { return HTTPSend_->ProxyUser; }
  const std::string& ProxyPass() const { return HTTPSend_->ProxyPass; }
  void SetProxyHost(std::string_view v) { HTTPSend_->ProxyHost = v; }
  void SetProxyPort(std::string_view v) { HTTPSend_->ProxyPort = v; }
  void SetProxyUser(std::string_view v) { HTTPSend_->ProxyUser = v; }
  void SetProxyPass(std::string_view v) { HTTPSend_->ProxyPass = v; }

  // Decode XML/HTML character entities in the reply text.
  bool ParseText = false;
  // Take the reply body as UTF-8 whatever the headers say.
  bool IsUTF8 = false;
  // Milliseconds; 0 or less leaves the transport's time-outs alone.
  std::int32_t TimeOut = 90000;
  // Called before each request with the URL, which it may change.
  TAntesAbrirHTTP OnAntesAbrirHTTP;

  TVIZuHTTPSend& HTTPSend() { return *HTTPSend_; }
  const TVIZuHTTPSend& HTTPSend() const { return *HTTPSend_; }
  // The decoded reply text, one item per line.
  ListaDeTextos& RespHTTP() { return RespHTTP_; }
  const ListaDeTextos& RespHTTP() const { return RespHTTP_; }
  // The URL of the last request actually sent (after the hook and redirects).
  const std::string& URL() const { return URL_; }

  // Resets the transport's request and sends a GET.
  virtual void HTTPGet(const std::string& AURL);
  // POST with the header lines and body already put into HTTPSend().
  virtual void HTTPPost(const std::string& AURL);
  // Resets the transport's request, sets the body and posts it.
  virtual void HTTPPost(const std::string& AURL, const AnsiString& APostData);
  // Performs the request, following redirects; raises EVIZuHTTPError unless
  // the final status is 200.
  virtual void HTTPMethod(const std::string& Method, const std::string& AURL);
  // PUT with the caller's header lines and body.
  void HTTPPut(const std::string& AURL);

  // The trimmed value of the first reply header line that begins with the
  // name (give the colon: "Location:"; case-sensitive) and has a value.
  std::string GetHeaderValue(std::string_view AHeader) const;
  // A query value made safe for a URL: trimmed, as Windows-1252 bytes, and
  // every byte outside A-Z a-z 0-9 ! $ ' ( ) * , - . _ ~ percent-encoded.
  static std::string AjustaParam(std::string_view AParam);
  // Copies the proxy given by the environment (http_proxy / HTTP_PROXY, as
  // [scheme://][user[:password]@]host[:port][/]) into the proxy settings;
  // empty values when there is none.
  void LerConfiguracoesProxy();

 private:
  std::unique_ptr<TVIZuHTTPSend> HTTPSend_;
  ListaDeTextos RespHTTP_;
  std::string URL_;
};

// ---- Helpers shared by the download tables -------------------------------------

// Splits a text into lines at CR LF, LF or CR; a final line break does not
// make an empty last line.
ListaDeTextos LinhasDoTexto(std::string_view texto);
// The lines joined, each followed by CR LF.
std::string TextoDasLinhas(const ListaDeTextos& linhas);
// Every byte of the text outside A-Z a-z 0-9 and the `livres` characters as
// "%" and two upper-case hexadecimal digits.
std::string CodificarPercentual(std::string_view bytes, std::string_view livres);
// The URL with the password of its user part and the values of query keys
// that look secret (token, senha, password, key, secret, auth...) replaced
// by "***"; safe to show in messages and logs.
std::string OcultarSegredosDaURL(std::string_view url);

}  // namespace vizu
