/*
 * Carries one HTTP or HTTPS exchange for the security facade over a TVIZuHTTPSend, with the URL
 * split, the header block and the libcurl error texts as free helpers. PrepararRequisicao has to
 * run before Execute. It reads the connection parameters, splits the URL, loads the proxy,
 * timeout, TLS range, CA files and client certificate into the one sender the object owns, builds
 * the header block and sets the body. Execute sends with the stored method and copies the result
 * code, error, reply and headers back. Falhar keeps the failing text in FLastErrorMsg, logs it and
 * throws, so LastErrorDesc reads the text the exception carried.
 */
#include "webservices/security/VIZuDFeHttpOpenSSL.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <charconv>
#include <utility>

#include "foundation/tables/VIZuSocket.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

namespace {

// Texts of the common failures, by libcurl code.
std::string TextoDoErro(int codigo) {
  // A code outside this list gives "", and GetWinInetError then uses the caller's detail text
  // alone.
  switch (codigo) {
    case CURLE_OPERATION_TIMEDOUT:
      return "TimeOut de Requisição";
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
      return "O nome do servidor não pode ser resolvido";
    case CURLE_COULDNT_CONNECT:
      return "Conexão com o Servidor falhou";
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return "A conexão com o servidor foi redefinida";
    case CURLE_SSL_CONNECT_ERROR:
      return "Erro relacionado ao Canal Seguro";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo servidor";
    case CURLE_SSL_CERTPROBLEM:
      return "Falha ao obter a Chave Privada do Certificado para comunicação segura";
    default:
      return "";
  }
}

// The step of the exchange a libcurl failure belongs to, as the message
// that names it.
std::string MensagemDoPasso(int codigo, const std::string& descricao) {
  // Sorts the code by the step it failed in: an abort, the URL or protocol set-up, the
  // certificate, or receiving the reply. Every other code is reported as a failure while sending.
  switch (codigo) {
    case CURLE_ABORTED_BY_CALLBACK:
      return "Conexão foi abortada";
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return "Falha abrindo Conexão HTTP. " + descricao;
    case CURLE_SSL_CERTPROBLEM:
      return "Falha ajustando certificado na Conexão. " + descricao;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
      return "Falha ao Receber Resposta. " + descricao;
    default:
      return "Falha Enviando a Requisição. " + descricao;
  }
}

// The versions SSLType pins: exactly the one named, or any for the others.
std::pair<TVersaoTLS, TVersaoTLS> FaixaTLS(TSSLType tipo) {
  // Both ends of the pair are the same version, so the sender is held to exactly that one. The
  // default case, which also covers the SSL types, leaves both ends at Padrao.
  switch (tipo) {
    case LT_TLSv1:
      return {TVersaoTLS::TLS1_0, TVersaoTLS::TLS1_0};
    case LT_TLSv1_1:
      return {TVersaoTLS::TLS1_1, TVersaoTLS::TLS1_1};
    case LT_TLSv1_2:
      return {TVersaoTLS::TLS1_2, TVersaoTLS::TLS1_2};
    case LT_TLSv1_3:
      return {TVersaoTLS::TLS1_3, TVersaoTLS::TLS1_3};
    default:
      return {TVersaoTLS::Padrao, TVersaoTLS::Padrao};
  }
}

bool VersaoDisponivel(TSSLType tipo) {
  // VerificarSSLType refuses a type when this returns false. TLS 1.3 depends on the OpenSSL
  // headers the code is built against.
  switch (tipo) {
    case LT_SSLv2:
    case LT_SSLv3:
      // Neither OpenSSL 1.1+ nor libcurl speak SSL any more.
      return false;
    case LT_TLSv1_3:
#if defined(TLS1_3_VERSION) && !defined(OPENSSL_NO_TLS1_3)
      return true;
#else
      return false;
#endif
    default:
      return true;
  }
}

// The header lines with the Authorization value hidden, for the log.
std::string SemSegredos(const std::string& bloco) {
  // Every line comes back ended by CR LF, even a last line that had none. The first 14 characters
  // are compared without case, so "authorization:" is hidden too.
  std::string r;
  for (const auto& linha : LinhasDoTexto(bloco)) {
    if (IgualSemCaixa(std::string_view(linha).substr(0, 14), "Authorization:")) {
      r += "Authorization: ***\r\n";
    } else {
      r += linha + "\r\n";
    }
  }
  return r;
}

}  // namespace

// ---- Helpers ------------------------------------------------------------------------------------

bool TPartesURL::UseSSL() const { return IgualSemCaixa(Prot, "https"); }

// from_chars must consume the whole text. "8443" gives 8443, while "", "0", "70000" or "80a" fall
// back to 443 for https and to 80 otherwise.
std::uint16_t TPartesURL::PortNumber() const {
  unsigned valor = 0;
  auto [fim, erro] = std::from_chars(Port.data(), Port.data() + Port.size(), valor);
  if (erro != std::errc() || fim != Port.data() + Port.size() || valor == 0 || valor > 65535) {
    return UseSSL() ? 443 : 80;
  }
  return static_cast<std::uint16_t>(valor);
}

std::string TPartesURL::HostComPorta() const {
  if ((Port == "80" && !UseSSL()) || (Port == "443" && UseSSL())) return Host;
  return Host + ":" + Port;
}

TPartesURL DividirURL(std::string_view url) {
  TPartesURL p;
  std::string_view resto = url;
  auto esquema = resto.find("://");
  if (esquema != std::string_view::npos) {
    p.Prot = std::string(resto.substr(0, esquema));
    resto.remove_prefix(esquema + 3);
  }
  // The default port is set before the authority is read, so an explicit port replaces it. A URL
  // without "://" keeps Prot "http" and Port "80".
  if (IgualSemCaixa(p.Prot, "https")) p.Port = "443";
  if (IgualSemCaixa(p.Prot, "ftp")) p.Port = "21";

  auto barra = resto.find('/');
  std::string_view autoridade = resto.substr(0, barra);
  p.URI = "/" + (barra == std::string_view::npos ? std::string() : std::string(resto.substr(barra + 1)));
  auto arroba = autoridade.rfind('@');
  if (arroba != std::string_view::npos) autoridade.remove_prefix(arroba + 1);

  std::size_t doisPontos = std::string_view::npos;
  // For a bracketed IPv6 host a colon only counts right after ']'. "[::1]" without a port stays
  // whole as the host.
  if (!autoridade.empty() && autoridade.front() == '[') {
    auto fecha = autoridade.find(']');
    if (fecha != std::string_view::npos && fecha + 1 < autoridade.size() && autoridade[fecha + 1] == ':') {
      doisPontos = fecha + 1;
    }
  } else {
    doisPontos = autoridade.find(':');
  }
  if (doisPontos == std::string_view::npos) {
    p.Host = std::string(autoridade);
  } else {
    p.Host = std::string(autoridade.substr(0, doisPontos));
    p.Port = std::string(autoridade.substr(doisPontos + 1));
  }
  return p;
}

std::string BuildHeaderReq(const THttpHeader& linhas, const TPartesURL& url, std::string_view mimeType,
                           std::string_view charsets, std::string_view soapAction) {
  // Host is always the first line. In SOAPAction each inner quote is doubled: the action a"b goes
  // out as "a""b".
  THttpHeader h;
  h.Add("Host: " + url.HostComPorta());
  for (int i = 0; i < linhas.Count(); ++i) h.Add(linhas[i]);
  if (!mimeType.empty()) {
    std::string tipo(mimeType);
    if (!charsets.empty()) tipo += "; charset=" + std::string(charsets);
    h.AddHeader("Content-Type", tipo);
  }
  if (!charsets.empty()) h.AddHeader("Accept-Charset", charsets);
  if (!soapAction.empty()) {
    std::string acao = "\"";
    for (char c : soapAction) acao += c == '"' ? std::string("\"\"") : std::string(1, c);
    h.AddHeader("SOAPAction", acao + "\"");
  }
  return h.Text();
}

std::string GetWinInetError(int codigo, std::string_view detalhe) {
  // Code 28 with detail "x" gives "Erro: 28 - TimeOut de Requisição (x)". A code without its own
  // text uses the detail alone, and code 0 with an empty detail gives "".
  std::string texto = TextoDoErro(codigo);
  if (texto.empty()) {
    texto = std::string(detalhe);
  } else if (!detalhe.empty()) {
    texto += " (" + std::string(detalhe) + ")";
  }
  if (codigo != 0) texto = std::to_string(codigo) + " - " + texto;
  return texto.empty() ? texto : "Erro: " + texto;
}

std::string VerificarSSLType(TSSLType tipo) {
  if (VersaoDisponivel(tipo)) return "";
  return std::string(OpenSSL_version(OPENSSL_VERSION)) + ", não suporta " + SSLTypeParaTexto(tipo);
}

std::string UserAgentDe(TSSLHttpLib lib) {
  switch (lib) {
    case httpWinHttp:
      return "WinHTTP VIZu/1.0";
    case httpOpenSSL:
      return "Synapse OpenSSL VIZu/1.0";
    default:
      // The SOAP client of httpIndy posts through WinINet too.
      return "WinINet VIZu/1.0";
  }
}

// ---- Transport ------------------------------------------------------------------------------------

TDFeHttpOpenSSL::TDFeHttpOpenSSL(TDFeSSL& dfeSSL)
    : TDFeSSLHttpClass(dfeSSL), FHTTP(std::make_unique<TVIZuHTTPSend>()) {}

TDFeHttpOpenSSL::~TDFeHttpOpenSSL() = default;

// The copy uses the same TDFeSSL and log file but gets its own sender. Nothing of a prepared
// request is carried over.
std::unique_ptr<TDFeSSLHttpClass> TDFeHttpOpenSSL::NovaInstancia() const {
  auto novo = std::make_unique<TDFeHttpOpenSSL>(*FpDFeSSL);
  novo->LogFile = LogFile;
  return novo;
}

void TDFeHttpOpenSSL::Log(std::string_view texto) const {
  if (LogFile.empty()) return;
  AnexarAoLog(LogFile, DataHoraFormatada(Now(), "hh:nn:ss:zzz") + " - " + std::string(texto));
}

// The text is stored before the throw, so LastErrorDesc matches the exception's message.
void TDFeHttpOpenSSL::Falhar(std::string mensagem) {
  FLastErrorMsg = std::move(mensagem);
  Log("  " + FLastErrorMsg);
  throw EVIZuDFeException(FLastErrorMsg);
}

void TDFeHttpOpenSSL::PrepararRequisicao() {
  TDFeSSLHttpClass::PrepararRequisicao();
  FLastErrorMsg.clear();
  // Until the exchange runs, a failure is one of the request's set-up.
  NadaEnviado = true;
  TParametrosHttp p;
  try {
    // A failure while reading the parameters becomes this transport's exception with the same
    // text.
    p = Parametros();
  } catch (const std::exception& e) {
    Falhar(e.what());
  }
  const TPartesURL partes = DividirURL(URL);
  TVIZuHTTPSend& h = *FHTTP;
  // The sender is created once in the constructor and reused for every request, so it is cleared
  // before the new settings are loaded.
  h.Clear();
  h.ProxyHost = p.ProxyHost;
  h.ProxyPort = p.ProxyPort;
  h.ProxyUser = p.ProxyUser;
  h.ProxyPass = p.ProxyPass;
  std::string proxy = p.ProxyHost;
  if (!p.ProxyPort.empty()) proxy += ":" + p.ProxyPort;
  Log("OpenSession, URL: " + OcultarSegredosDaURL(URL) + ", Proxy: " + proxy);

  // A timeout of zero or less is stored as 0, and the connect timeout takes the same value.
  h.Timeout = p.TimeOut > 0 ? p.TimeOut : 0;
  h.ConnectTimeout = h.Timeout;
  Log("  SetConnectionTimeOut " + std::to_string(p.TimeOut));
  std::string semVersao = VerificarSSLType(p.SSLType);
  // An unavailable SSL type fails here, before any connection, while NadaEnviado is still true.
  if (!semVersao.empty()) Falhar(semVersao);
  std::tie(h.TLSMinimo, h.TLSMaximo) = FaixaTLS(p.SSLType);
  h.CAFile = p.CAFile;
  h.CAPath = p.CAPath;
  const char* usaSSL = partes.UseSSL() ? "True" : "False";
  Log(std::string("  SetConnectionSSL, UseSSL: ") + usaSSL);
  Log("OpenRequest, Method: " + Method + ", URI: " + partes.URI + ", UseSSL: " + usaSSL);
  // The client certificate is loaded only for HTTPS with PFX data. Otherwise it is cleared so that
  // a previous request's certificate is not presented.
  if (partes.UseSSL() && !p.CertificadoPFX.empty()) {
    h.CertificadoPFX = p.CertificadoPFX;
    h.SenhaPFX = p.SenhaPFX;
    Log(std::string("  SetConnectionCertificate, UseSSL: ") + usaSSL);
  } else {
    h.CertificadoPFX.clear();
    h.SenhaPFX.clear();
  }
  if (!Aparar(p.ProxyUser).empty()) Log("  SetProxyUser, User: " + p.ProxyUser);

  // The charset is fixed to utf-8, so Content-Type carries "; charset=utf-8" whenever a MIME type
  // is set, and Accept-Charset is always added.
  FCabecalhos = BuildHeaderReq(HeaderReq, partes, MimeType, "utf-8", SoapAction);
  Log("  SetHeaderReq:\r\n" + SemSegredos(FCabecalhos));
  h.Headers = LinhasDoTexto(FCabecalhos);
  // User-Agent is appended after the block was logged, so it is not in FCabecalhos.
  h.Headers.push_back("User-Agent: " + UserAgentDe(p.SSLHttpLib));
  // Without a MIME type no Content-Type goes out (libcurl would add a form
  // type to a POST).
  if (MimeType.empty()) h.Headers.push_back("Content-Type:");
  h.Document = DataReq;
}

void TDFeHttpOpenSSL::Execute() {
  TDFeSSLHttpClass::Execute();
  // An empty method is stored back as GET.
  if (Method.empty()) Method = "GET";
  Log("  SendData: " + std::to_string(DataReq.size()) + " bytes");
  TVIZuHTTPSend& h = *FHTTP;
  const bool ok = h.HTTPMethod(Method, URL);
  HTTPResultCode = h.ResultCode;
  InternalErrorCode = h.SockLastError;
  // After a success NadaEnviado is false. After a failure it takes the sender's own flag.
  NadaEnviado = !ok && h.NadaEnviado;
  DataResp = h.Response;
  // After the call, h.Headers is read as the reply's headers.
  HeaderResp.SetText(TextoDasLinhas(h.Headers));
  Log("  ReceiveResponse");
  Log("  Response Header: " + std::to_string(HeaderResp.Text().size()) + " bytes\r\n" + HeaderResp.Text());
  Log("  Response Data: " + std::to_string(DataResp.size()) + " bytes");
  // A TLS handshake failure with code 35 reads "Falha Enviando a Requisição. Erro: 35 - Erro
  // relacionado ao Canal Seguro (detail)". An HTTP status code alone does not raise.
  if (!ok) Falhar(MensagemDoPasso(InternalErrorCode, GetWinInetError(InternalErrorCode, h.SockLastErrorDesc)));
}

// This delegates to the sender, which stops an exchange running in Execute.
void TDFeHttpOpenSSL::Abortar() { FHTTP->Abortar(); }

}  // namespace vizu
