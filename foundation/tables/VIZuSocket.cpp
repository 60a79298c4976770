#include "foundation/tables/VIZuSocket.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "foundation/tables/VIZuCurl.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/util/VIZuUtilInterno.h"

namespace vizu {

namespace {

using interno::kCRLF;
// Redirects followed before the reply in hand is taken as final.
constexpr int kMaxRedirecionamentos = 11;

std::string SemQuebraFinal(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return std::string(s);
}

bool ComecaComSemCaixa(std::string_view s, std::string_view prefixo) {
  return s.size() >= prefixo.size() && IgualSemCaixa(s.substr(0, prefixo.size()), prefixo);
}

// ---- URL pieces -----------------------------------------------------------------------

struct PartesURL {
  std::string esquema;    // lower case, "" when the URL has none
  std::string autoridade; // [user[:pass]@]host[:port]
  std::string caminho;    // from the first "/" after the authority, without query/fragment
  std::string resto;      // "?query#fragment" as written
};

PartesURL Decompor(std::string_view url) {
  PartesURL p;
  std::string_view r = url;
  auto esq = r.find("://");
  auto barra = r.find('/');
  if (esq != std::string_view::npos && (barra == std::string_view::npos || esq < barra)) {
    p.esquema = MinusculasASCII(r.substr(0, esq));
    r.remove_prefix(esq + 3);
  } else if (r.substr(0, 2) == "//") {
    r.remove_prefix(2);
  }
  auto fimAut = r.find_first_of("/?#");
  p.autoridade = std::string(r.substr(0, fimAut));
  if (fimAut == std::string_view::npos) return p;
  r.remove_prefix(fimAut);
  auto fimCaminho = r.find_first_of("?#");
  p.caminho = std::string(r.substr(0, fimCaminho));
  if (fimCaminho != std::string_view::npos) p.resto = std::string(r.substr(fimCaminho));
  return p;
}

// scheme://host:port in lower case, with the default port filled in; the
// user part is left out. Requests with the same origin may share headers.
std::string Origem(std::string_view url) {
  PartesURL p = Decompor(url);
  std::string esquema = p.esquema.empty() ? "http" : p.esquema;
  std::string aut = p.autoridade;
  auto arroba = aut.rfind('@');
  if (arroba != std::string::npos) aut.erase(0, arroba + 1);
  aut = MinusculasASCII(aut);
  bool temPorta = false;
  auto doisPontos = aut.rfind(':');
  if (doisPontos != std::string::npos && aut.find(']', doisPontos) == std::string::npos) temPorta = true;
  if (!temPorta) aut += esquema == "https" ? ":443" : esquema == "ftp" ? ":21" : ":80";
  return esquema + "://" + aut;
}

// Absolute in the component's sense: "//host...", a scheme of HTTP, HTTPS or
// FTP (any case), or a bare "www." host.
bool LocationAbsoluta(std::string_view loc) {
  if (loc.substr(0, 2) == "//") return true;
  if (!loc.empty() && loc.front() == '/') return false;
  for (std::string_view esquema : {"http://", "https://", "ftp://"})
    if (ComecaComSemCaixa(loc, esquema)) return true;
  return loc.substr(0, 4) == "www.";
}

// The next URL for a redirect to `loc` from `atual`.
std::string ResolverLocation(const std::string& atual, const std::string& loc) {
  PartesURL p = Decompor(atual);
  std::string esquema = p.esquema.empty() ? "http" : p.esquema;
  if (LocationAbsoluta(loc)) {
    // A protocol-relative location keeps the current scheme.
    if (loc.substr(0, 2) == "//") return esquema + ":" + loc;
    return loc;
  }
  std::string raiz = esquema + "://" + p.autoridade;
  // "/path" belongs to the server's root, not to the current folder.
  if (!loc.empty() && loc.front() == '/') return raiz + loc;
  std::string caminho = p.caminho.empty() ? "/" : p.caminho;
  // "?query" keeps the current path.
  if (!loc.empty() && loc.front() == '?') return raiz + caminho + loc;
  return raiz + caminho.substr(0, caminho.rfind('/') + 1) + loc;
}

bool ChaveSecreta(std::string_view chave) {
  std::string c = MinusculasASCII(chave);
  for (std::string_view s : {"token", "senha", "pass", "pwd", "secret", "key", "auth", "credential"})
    if (c.find(s) != std::string::npos) return true;
  return false;
}

// Headers still sent after a redirect to another origin: content
// negotiation only, never credentials, cookies or the caller's own headers.
bool CabecalhoDeNegociacao(std::string_view linha) {
  for (std::string_view n : {"Accept:", "Accept-Charset:", "Accept-Encoding:", "Accept-Language:",
                             "User-Agent:"})
    if (ComecaComSemCaixa(linha, n)) return true;
  return false;
}

// Reply header value by name, the exact spelling first and then ignoring
// case, since HTTP header names are case-insensitive.
std::string ValorCabecalhoResposta(const TVIZuHTTP& http, std::string_view nome) {
  std::string v = http.GetHeaderValue(nome);
  if (!v.empty()) return v;
  for (const auto& linha : http.HTTPSend().Headers) {
    if (ComecaComSemCaixa(linha, nome)) {
      std::string valor = Aparar(std::string_view(linha).substr(nome.size()));
      if (!valor.empty()) return valor;
    }
  }
  return {};
}

std::string DecodificarPercentual(std::string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && EhDigitoHexadecimal(static_cast<unsigned char>(s[i + 1])) &&
        EhDigitoHexadecimal(static_cast<unsigned char>(s[i + 2]))) {
      r += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      r += s[i];
    }
  }
  return r;
}

}  // namespace

// ---- Shared helpers -------------------------------------------------------------------

ListaDeTextos LinhasDoTexto(std::string_view texto) {
  ListaDeTextos linhas;
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '\r' || texto[i] == '\n') {
      linhas.emplace_back(texto.substr(inicio, i - inicio));
      if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
      inicio = i + 1;
    }
  }
  if (inicio < texto.size()) linhas.emplace_back(texto.substr(inicio));
  return linhas;
}

std::string TextoDasLinhas(const ListaDeTextos& linhas) {
  std::string r;
  for (const auto& l : linhas) {
    r += l;
    r += kCRLF;
  }
  return r;
}

std::string CodificarPercentual(std::string_view bytes, std::string_view livres) {
  static const char* kHex = "0123456789ABCDEF";
  std::string r;
  for (unsigned char b : bytes) {
    bool livre = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                 livres.find(static_cast<char>(b)) != std::string_view::npos;
    if (livre) {
      r += static_cast<char>(b);
    } else {
      r += '%';
      r += kHex[b >> 4];
      r += kHex[b & 0x0F];
    }
  }
  return r;
}

std::string OcultarSegredosDaURL(std::string_view url) {
  std::string r(url);
  // user:password@ in the authority.
  auto esq = r.find("://");
  std::size_t inicioAut = esq == std::string::npos ? 0 : esq + 3;
  std::size_t fimAut = r.find_first_of("/?#", inicioAut);
  if (fimAut == std::string::npos) fimAut = r.size();
  auto arroba = r.rfind('@', fimAut == 0 ? 0 : fimAut - 1);
  if (arroba != std::string::npos && arroba >= inicioAut && arroba < fimAut) {
    auto dp = r.find(':', inicioAut);
    if (dp != std::string::npos && dp < arroba) r.replace(dp + 1, arroba - dp - 1, "***");
  }
  // Query values of secret-looking keys.
  auto q = r.find('?');
  if (q == std::string::npos) return r;
  auto fimQuery = r.find('#', q);
  std::string query = r.substr(q + 1, fimQuery == std::string::npos ? std::string::npos : fimQuery - q - 1);
  std::string resto = fimQuery == std::string::npos ? "" : r.substr(fimQuery);
  std::string nova;
  std::size_t pos = 0;
  while (pos <= query.size()) {
    auto amp = query.find('&', pos);
    std::string par = query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    auto igual = par.find('=');
    if (igual != std::string::npos && ChaveSecreta(par.substr(0, igual)))
      par = par.substr(0, igual + 1) + "***";
    nova += par;
    if (amp == std::string::npos) break;
    nova += '&';
    pos = amp + 1;
  }
  return r.substr(0, q + 1) + nova + resto;
}

// ---- Transport --------------------------------------------------------------------------

namespace {

long VersaoCurl(TVersaoTLS v, bool maxima) {
  switch (v) {
    case TVersaoTLS::TLS1_0:
      return maxima ? static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_0) : static_cast<long>(CURL_SSLVERSION_TLSv1_0);
    case TVersaoTLS::TLS1_1:
      return maxima ? static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_1) : static_cast<long>(CURL_SSLVERSION_TLSv1_1);
    case TVersaoTLS::TLS1_2:
      return maxima ? static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2) : static_cast<long>(CURL_SSLVERSION_TLSv1_2);
    case TVersaoTLS::TLS1_3:
      return maxima ? static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3) : static_cast<long>(CURL_SSLVERSION_TLSv1_3);
    default:
      return maxima ? static_cast<long>(CURL_SSLVERSION_MAX_DEFAULT) : static_cast<long>(CURL_SSLVERSION_DEFAULT);
  }
}

// Failures libcurl reports only before the request is written: resolving,
// connecting (to the server or the proxy), the TLS handshake and the TLS
// library's own set-up, a URL it cannot use. A TLS error once the handshake
// is over comes as a send or receive error instead.
bool FalhaAntesDoPedido(CURLcode rc) {
  switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:  // also CURLE_SSL_CACERT
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_PROXY:
    case CURLE_SSL_CLIENTCERT:
      return true;
    default:
      return false;
  }
}

// A TLS 1.3 server judges the client certificate after the client has
// finished its side of the handshake, so a refusal reaches the client as a
// TLS alert while it writes the request or waits for the reply. The server
// rejected the connection before taking any application data: these alerts
// are sent only while a certificate is being checked.
bool CertificadoRecusadoPeloServidor(CURLcode rc, int status, std::string_view erro) {
  if (rc != CURLE_RECV_ERROR && rc != CURLE_SEND_ERROR) return false;
  if (status != 0) return false;  // a reply had begun
  const std::string texto = MinusculasASCII(erro);
  for (std::string_view alerta : {"alert certificate required", "alert bad certificate", "alert unknown ca",
                                  "alert certificate unknown", "alert unsupported certificate",
                                  "alert certificate revoked", "alert certificate expired"}) {
    if (texto.find(alerta) != std::string::npos) return true;
  }
  return false;
}

// Nothing of the request can have left: a failure of the phases before it,
// or libcurl never reached the transfer (no pre-transfer time) and counted
// no request or upload byte.
bool NadaSaiu(CURL* c, CURLcode rc, int status, std::string_view erro) {
  if (FalhaAntesDoPedido(rc) || CertificadoRecusadoPeloServidor(rc, status, erro)) return true;
  long cabecalhos = 0;
  curl_off_t corpo = 0;
  curl_off_t preTransferencia = 0;
  if (curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &cabecalhos) != CURLE_OK) return false;
  if (curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &corpo) != CURLE_OK) return false;
  if (curl_easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &preTransferencia) != CURLE_OK) return false;
  return status == 0 && cabecalhos == 0 && corpo == 0 && preTransferencia == 0;
}

}  // namespace

struct TVIZuHTTPSend::Impl {
  // The request runs in a multi handle so that another thread can wake it
  // up and end it at once (curl_multi_wakeup is thread-safe).
  curl::MultiPtr multi;
  std::atomic<bool> abortado{false};
  curl::EasyPtr curl;
  char erro[CURL_ERROR_SIZE] = {};
  ListaDeTextos cabecalhosResposta;
  std::string corpo;
  int status = 0;
  std::string statusTexto;

  std::size_t limiteCorpo = kTamanhoMaximoRespostaHTTP;
  bool corpoAcimaDoLimite = false;

  // Runs the request on the multi handle until it ends or is aborted. An
  // abort is consumed here: it ends this request (or, set while no request
  // ran, this one before it starts) and no later one.
  CURLcode Executar(CURL* c) {
    CURLM* m = multi.get();
    if (curl_multi_add_handle(m, c) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode rc = CURLE_OK;
    for (;;) {
      if (abortado.load()) {
        rc = CURLE_ABORTED_BY_CALLBACK;
        std::snprintf(erro, sizeof erro, "%s", "Requisição abortada");
        break;
      }
      int ativos = 0;
      if (curl_multi_perform(m, &ativos) != CURLM_OK) {
        rc = CURLE_FAILED_INIT;
        break;
      }
      bool fim = false;
      int restantes = 0;
      while (CURLMsg* msg = curl_multi_info_read(m, &restantes)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) {
          rc = msg->data.result;
          fim = true;
        }
      }
      if (fim) break;
      if (curl_multi_poll(m, nullptr, 0, 1000, nullptr) != CURLM_OK) {
        rc = CURLE_FAILED_INIT;
        break;
      }
    }
    // Leaves the connection cache; an unfinished transfer closes its
    // connection.
    curl_multi_remove_handle(m, c);
    abortado = false;
    return rc;
  }

  static size_t AoReceberCorpo(char* dados, size_t tam, size_t n, void* ud) {
    auto* self = static_cast<Impl*>(ud);
    if (tam * n > self->limiteCorpo - self->corpo.size()) {
      self->corpoAcimaDoLimite = true;
      return 0;  // libcurl stops the transfer
    }
    self->corpo.append(dados, tam * n);
    return tam * n;
  }

  static size_t AoReceberCabecalho(char* dados, size_t tam, size_t n, void* ud) {
    auto* self = static_cast<Impl*>(ud);
    std::string linha = SemQuebraFinal(std::string_view(dados, tam * n));
    if (linha.substr(0, 5) == "HTTP/") {
      // A new reply (after "100 Continue" or a proxy's CONNECT answer).
      self->cabecalhosResposta.clear();
      self->status = 0;
      self->statusTexto.clear();
      auto esp = linha.find(' ');
      if (esp != std::string::npos) {
        std::string resto = linha.substr(esp + 1);
        auto esp2 = resto.find(' ');
        self->status = std::atoi(resto.substr(0, esp2).c_str());
        if (esp2 != std::string::npos) self->statusTexto = Aparar(resto.substr(esp2 + 1));
      }
    }
    if (!linha.empty()) self->cabecalhosResposta.push_back(std::move(linha));
    return tam * n;
  }
};

TVIZuHTTPSend::TVIZuHTTPSend() : impl_(std::make_unique<Impl>()) {
  curl::GarantirGlobal();
  impl_->curl.reset(curl_easy_init());
  impl_->multi.reset(curl_multi_init());
}

void TVIZuHTTPSend::Abortar() {
  impl_->abortado = true;
  if (impl_->multi) curl_multi_wakeup(impl_->multi.get());
}

TVIZuHTTPSend::~TVIZuHTTPSend() = default;

void TVIZuHTTPSend::Clear() {
  Headers.clear();
  Document.clear();
  RangeStart = 0;
  RangeEnd = 0;
}

bool TVIZuHTTPSend::HTTPMethod(std::string_view metodo, std::string_view url) {
  Impl& im = *impl_;
  im.cabecalhosResposta.clear();
  im.corpo.clear();
  im.limiteCorpo = TamanhoMaximoResposta;
  im.corpoAcimaDoLimite = false;
  im.status = 0;
  im.statusTexto.clear();
  im.erro[0] = '\0';
  Response.clear();
  ResultCode = 0;
  ResultString.clear();
  SockLastError = 0;
  SockLastErrorDesc.clear();
  NadaEnviado = false;

  CURL* c = im.curl.get();
  if (c == nullptr || im.multi == nullptr) {
    SockLastError = CURLE_FAILED_INIT;
    SockLastErrorDesc = curl_easy_strerror(CURLE_FAILED_INIT);
    NadaEnviado = true;
    return false;
  }
  // Keeps open connections, forgets the previous request's options.
  curl_easy_reset(c);

  std::string urlTexto(url);
  std::string metodoTexto(metodo);
  curl_easy_setopt(c, CURLOPT_URL, urlTexto.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Reply header names keep the server's spelling (HTTP/2 would lower-case them).
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, im.erro);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Impl::AoReceberCorpo);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &im);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Impl::AoReceberCabecalho);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &im);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; VIZu)");

  // TLS: the peer's certificate and host name are always verified.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CAFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, CAFile.c_str());
  if (!CAPath.empty()) curl_easy_setopt(c, CURLOPT_CAPATH, CAPath.c_str());
  curl_easy_setopt(c, CURLOPT_SSLVERSION, VersaoCurl(TLSMinimo, false) | VersaoCurl(TLSMaximo, true));
  if (!CertificadoPFX.empty()) {
    curl_blob pfx{const_cast<char*>(CertificadoPFX.data()), CertificadoPFX.size(), CURL_BLOB_COPY};
    curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &pfx);
    curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
    curl_easy_setopt(c, CURLOPT_KEYPASSWD, SenhaPFX.c_str());
  }

  std::string proxy;
  if (!Aparar(ProxyHost).empty()) {
    proxy = Aparar(ProxyHost);
    if (!Aparar(ProxyPort).empty()) proxy += ":" + Aparar(ProxyPort);
    if (!ProxyUser.empty()) curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
    if (!ProxyPass.empty()) curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, ProxyPass.c_str());
  }
  // An empty proxy text also keeps libcurl from reading proxy variables.
  curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
  // The caller's header lines go to the server only, never to the proxy.
  curl_easy_setopt(c, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);

  if (Timeout > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(Timeout));
  if (ConnectTimeout > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout));

  std::string range;
  if (RangeStart > 0 || RangeEnd > 0) {
    range = std::to_string(RangeStart) + "-";
    if (RangeEnd > 0) range += std::to_string(RangeEnd);
    curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());
  }

  curl::SlistPtr lista;
  auto acrescentar = [&lista](const std::string& linha) { curl::Acrescentar(lista, linha); };
  bool temExpect = false;
  for (const auto& h : Headers) {
    std::string linha = SemQuebraFinal(h);
    if (linha.empty()) continue;
    if (ComecaComSemCaixa(linha, "Expect:")) temExpect = true;
    acrescentar(linha);
  }
  // No "100-continue" round trip before a body.
  if (!temExpect) acrescentar("Expect:");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista.get());

  if (metodoTexto == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else if (metodoTexto == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else {
    if (metodoTexto != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, metodoTexto.c_str());
    if (metodoTexto == "POST" || !Document.empty()) {
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Document.size()));
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, Document.data());
    }
  }

  CURLcode rc = im.Executar(c);
  // The options point to locals of this call.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, nullptr);

  Headers = std::move(im.cabecalhosResposta);
  Response = std::move(im.corpo);
  ResultCode = im.status;
  ResultString = im.statusTexto;
  if (im.corpoAcimaDoLimite) {
    // Half a body is no reply: none is kept.
    Response.clear();
    ResultCode = 0;
    ResultString.clear();
    SockLastError = static_cast<int>(CURLE_WRITE_ERROR);
    SockLastErrorDesc =
        "Resposta HTTP maior que o limite de " + std::to_string(TamanhoMaximoResposta) + " bytes";
    return false;
  }
  if (rc != CURLE_OK) {
    NadaEnviado = NadaSaiu(c, rc, im.status, im.erro);
    if (ResultCode >= 200 && ResultCode <= 299) {
      ResultCode = 0;
      ResultString.clear();
    }
    SockLastError = static_cast<int>(rc);
    SockLastErrorDesc = im.erro[0] != '\0' ? std::string(im.erro) : std::string(curl_easy_strerror(rc));
    return false;
  }
  return true;
}

// ---- Component ----------------------------------------------------------------------------

TVIZuHTTP::TVIZuHTTP(TVIZuComponent* AOwner)
    : TVIZuComponent(AOwner), HTTPSend_(std::make_unique<TVIZuHTTPSend>()) {}

TVIZuHTTP::~TVIZuHTTP() = default;

void TVIZuHTTP::HTTPGet(const std::string& AURL) {
  HTTPSend_->Clear();
  HTTPMethod("GET", AURL);
}

void TVIZuHTTP::HTTPPost(const std::string& AURL) { HTTPMethod("POST", AURL); }

void TVIZuHTTP::HTTPPost(const std::string& AURL, const AnsiString& APostData) {
  HTTPSend_->Clear();
  HTTPSend_->Document = APostData;
  HTTPPost(AURL);
}

void TVIZuHTTP::HTTPPut(const std::string& AURL) { HTTPMethod("PUT", AURL); }

void TVIZuHTTP::HTTPMethod(const std::string& Method, const std::string& AURL) {
  RespHTTP_.clear();
  URL_ = AURL;
  TVIZuHTTPSend& t = *HTTPSend_;
  t.Headers.push_back("Accept-Charset: utf-8;q=*;q=0.7");

  if (OnAntesAbrirHTTP) OnAntesAbrirHTTP(URL_);

  if (TimeOut > 0) {
    t.Timeout = TimeOut;
    t.ConnectTimeout = TimeOut;
  }

  const ListaDeTextos cabecalhosPedido = t.Headers;
  const std::string corpoPedido = t.Document;
  std::string motivoRecusa;

  // A reply whose transfer failed (cut short, or over the size cap) is no
  // success, whatever its status line said.
  bool transferido = t.HTTPMethod(Method, URL_);

  for (int rodada = 0; rodada < kMaxRedirecionamentos; ++rodada) {
    int status = t.ResultCode;
    if (!transferido || (status != 301 && status != 302 && status != 303 && status != 307)) break;

    std::string location = ValorCabecalhoResposta(*this, "Location:");
    auto pv = location.find(';');
    if (pv != std::string::npos) location.erase(pv);
    location = Aparar(location);
    if (location.empty()) {
      motivoRecusa = "Redirecionamento HTTP sem o cabeçalho \"Location\"";
      break;
    }
    std::string destino = ResolverLocation(URL_, location);
    std::string origemAtual = Origem(URL_);
    std::string origemDestino = Origem(destino);
    if (ComecaComSemCaixa(origemAtual, "https://") && !ComecaComSemCaixa(origemDestino, "https://")) {
      motivoRecusa = "Redirecionamento de HTTPS para HTTP recusado: " + OcultarSegredosDaURL(destino);
      break;
    }

    t.Clear();
    if (origemAtual == origemDestino) {
      t.Headers = cabecalhosPedido;
    } else {
      for (const auto& linha : cabecalhosPedido)
        if (CabecalhoDeNegociacao(linha)) t.Headers.push_back(linha);
    }
    URL_ = destino;

    std::string metodo = Method;
    if (status == 303 || ((status == 301 || status == 302) && Method == "POST")) metodo = "GET";
    // A request repeated with its own method keeps its body (a 307, or a PUT
    // moved by 301/302); only the switch to GET leaves the body behind.
    if (metodo == Method && metodo != "GET" && metodo != "HEAD") t.Document = corpoPedido;
    transferido = t.HTTPMethod(metodo, URL_);
  }

  const bool sucesso = motivoRecusa.empty() && transferido && t.ResultCode == 200;

  // Body bytes to text.
  std::string_view corpo = t.Response;
  bool utf8 = false;
  bool jaTexto = false;
  std::string texto;
  if (corpo.substr(0, 3) == "\xEF\xBB\xBF") {
    texto = std::string(corpo.substr(3));
    utf8 = true;
    jaTexto = true;
  } else if (corpo.substr(0, 2) == "\xFF\xFE" || corpo.substr(0, 2) == "\xFE\xFF") {
    texto = Utf16ParaTexto(corpo.substr(2), corpo[0] == '\xFE');
    utf8 = true;
    jaTexto = true;
  }

  if (!jaTexto) {
    if (IsUTF8) {
      utf8 = true;
    } else {
      std::string ct = MinusculasASCII(ValorCabecalhoResposta(*this, "Content-Type:"));
      if (ct.find("utf-8") != std::string::npos) {
        utf8 = true;
      } else if (ct.find("xhtml+xml") != std::string::npos) {
        utf8 = XmlDeclaraUTF8(AnsiParaTexto(corpo));
      } else if (ct.find("html") != std::string::npos) {
        std::string cabeca = TextoEntreMarcas(MinusculasASCII(AnsiParaTexto(corpo)), "<head>", "</head>");
        utf8 = cabeca.find("charset=\"utf-8\"") != std::string::npos;
      }
    }
    texto = std::string(corpo);
  }

  std::string decodificado =
      ParseText ? ConverterEntidadesXml(texto, TDirecaoEntidades::Decodificar,
                                        utf8 ? TCodificacaoOrigem::UTF8 : TCodificacaoOrigem::Ansi)
                : DecodificarTexto(texto, utf8);
  RespHTTP_ = LinhasDoTexto(decodificado);

  if (!sucesso) {
    std::string msg;
    if (!motivoRecusa.empty()) msg = motivoRecusa + kCRLF;
    msg += "Erro HTTP: " + std::to_string(t.ResultCode) + " " + t.ResultString + kCRLF;
    msg += "Socket Error: " + std::to_string(t.SockLastError) + " " + t.SockLastErrorDesc + kCRLF;
    msg += "URL: " + OcultarSegredosDaURL(AURL) + kCRLF + kCRLF;
    msg += std::string("Resposta HTTP:") + kCRLF;
    msg += AnsiParaTexto(QuebrarEmLinhas(TextoParaAnsi(TextoDasLinhas(RespHTTP_)), 80, 20, false));
    throw EVIZuHTTPError(msg);
  }
}

std::string TVIZuHTTP::GetHeaderValue(std::string_view AHeader) const {
  for (const auto& linha : HTTPSend_->Headers) {
    if (linha.size() >= AHeader.size() && std::string_view(linha).substr(0, AHeader.size()) == AHeader) {
      std::string valor = Aparar(std::string_view(linha).substr(AHeader.size()));
      if (!valor.empty()) return valor;
    }
  }
  return {};
}

std::string TVIZuHTTP::AjustaParam(std::string_view AParam) {
  return CodificarPercentual(TextoParaAnsi(Aparar(AParam)), "!$'()*,-._~");
}

void TVIZuHTTP::LerConfiguracoesProxy() {
  std::string host, porta, usuario, senha;
  const char* env = std::getenv("http_proxy");
  if (env == nullptr || *env == '\0') env = std::getenv("HTTP_PROXY");
  std::string texto = env != nullptr ? Aparar(env) : std::string();
  if (!texto.empty()) {
    auto esq = texto.find("://");
    if (esq != std::string::npos) texto.erase(0, esq + 3);
    auto barra = texto.find('/');
    if (barra != std::string::npos) texto.erase(barra);
    auto arroba = texto.rfind('@');
    if (arroba != std::string::npos) {
      std::string cred = texto.substr(0, arroba);
      texto.erase(0, arroba + 1);
      auto dp = cred.find(':');
      usuario = DecodificarPercentual(cred.substr(0, dp));
      if (dp != std::string::npos) senha = DecodificarPercentual(cred.substr(dp + 1));
    }
    auto dp = texto.find(':');
    if (dp != std::string::npos) {
      host = texto.substr(0, dp);
      porta = texto.substr(dp + 1);
    } else {
      host = texto;
    }
  }
  SetProxyHost(host);
  SetProxyPort(porta);
  SetProxyUser(usuario);
  SetProxyPass(senha);
}

}  // namespace vizu
