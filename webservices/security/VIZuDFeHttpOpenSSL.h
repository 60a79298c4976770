// The HTTPS transport of the security facade, over libcurl and OpenSSL.
//
// Every transport choice but httpNone selects it. It presents the client
// certificate (the PKCS#12 of the crypto back-end, chain included), pins the
// TLS version of SSLType, always verifies the server, follows no redirect
// and can be aborted from another thread. The URL split, the header block
// and the error texts are those of the Windows request classes it stands in
// for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/base/VIZuBase.h"
#include "webservices/security/VIZuDFeSSL.h"

namespace vizu {

class TVIZuHTTPSend;

// The parts of a URL: protocol ("http" when absent), host, port (the
// protocol's default when absent: "443" for HTTPS, "21" for FTP, else "80")
// and URI ("/" and everything after the host, query included). A user and
// password before the host are dropped.
struct TPartesURL {
  std::string Prot = "http";
  std::string Host;
  std::string Port = "80";
  std::string URI = "/";

  bool UseSSL() const;
  // Port as a number; 443 for HTTPS and 80 otherwise when it reads as 0 or
  // not as a number.
  std::uint16_t PortNumber() const;
  // The Host line's value: the host alone on the protocol's default port.
  std::string HostComPorta() const;
};
TPartesURL DividirURL(std::string_view url);

// The request header block, each line followed by CR LF: "Host" first, then
// the caller's lines, then Content-Type (the MIME type with "; charset=" and
// the charset), Accept-Charset and SOAPAction (the action in double quotes,
// inner quotes doubled); an empty MIME type, charset or action leaves its
// line out.
std::string BuildHeaderReq(const THttpHeader& linhas, const TPartesURL& url, std::string_view mimeType,
                           std::string_view charsets, std::string_view soapAction);

// The description of a transport error code (a libcurl code): "Erro: ",
// the code, " - " and the text (Portuguese for the common failures, else
// libcurl's), with libcurl's detail in parentheses; "" for 0 without text.
std::string GetWinInetError(int codigo, std::string_view detalhe = "");

// "" when the TLS library offers the version, else "<library banner>, não
// suporta <value name>".
std::string VerificarSSLType(TSSLType tipo);

// The agent each transport choice announces.
std::string UserAgentDe(TSSLHttpLib lib);

class TDFeHttpOpenSSL : public TDFeSSLHttpClass {
 public:
  explicit TDFeHttpOpenSSL(TDFeSSL& dfeSSL);
  ~TDFeHttpOpenSSL() override;

  std::string NomeClasse() const override { return "TDFeHttpOpenSSL"; }
  std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const override;

  void PrepararRequisicao() override;
  // The failing step's text ("Falha Enviando a Requisição. Erro: 35 - ...").
  std::string LastErrorDesc() const override { return FLastErrorMsg; }
  // The exchange; a 2xx or any other reply is no failure here, a transport
  // failure raises EVIZuDFeException with LastErrorDesc as its text, and
  // NadaEnviado tells whether it came before any byte of the request left
  // (a failure of the request's set-up, the name look-up, the connection or
  // the TLS handshake) or when the server may have received it.
  void Execute() override;
  void Abortar() override;

  // Step log (request and reply sizes and headers, never their bodies nor
  // the Authorization value); empty: no log.
  std::string LogFile;

 private:
  void Log(std::string_view texto) const;
  [[noreturn]] void Falhar(std::string mensagem);

  std::unique_ptr<TVIZuHTTPSend> FHTTP;
  std::string FLastErrorMsg;
  std::string FCabecalhos;  // the block of the current request
};

}  // namespace vizu
