#include "foundation/tables/VIZuSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/ServidorHTTPTeste.h"

namespace vizu {
namespace {

using teste::RequisicaoHTTP;
using teste::RespostaHTTP;
using teste::ServidorHTTPTeste;

std::string MensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const EVIZuHTTPError& e) {
    return e.what();
  }
  return "(nenhuma exceção)";
}

// A chain of redirects: /r/N answers 302 to /r/N+1 until N reaches `total`.
RespostaHTTP Cadeia(const RequisicaoHTTP& req, int total) {
  if (req.Caminho().rfind("/r/", 0) != 0) return RespostaHTTP::Erro(404, "Not Found");
  int n = std::stoi(req.Caminho().substr(3));
  if (n < total) return RespostaHTTP::Redirecionar(302, std::to_string(n + 1));
  return RespostaHTTP::Texto("fim " + std::to_string(n));
}

TEST(VIZuHTTPRedirecionamento, ElevenRedirectsSucceedTwelveFail) {
  ServidorHTTPTeste onze([](const RequisicaoHTTP& r) { return Cadeia(r, 11); });
  TVIZuHTTP http;
  http.HTTPGet(onze.URL("/r/0"));
  EXPECT_EQ(onze.TotalRequisicoes(), 12u);
  ASSERT_EQ(http.RespHTTP().size(), 1u);
  EXPECT_EQ(http.RespHTTP()[0], "fim 11");
  EXPECT_EQ(http.URL(), onze.URL("/r/11"));

  ServidorHTTPTeste doze([](const RequisicaoHTTP& r) { return Cadeia(r, 12); });
  std::string msg = MensagemDe([&] { http.HTTPGet(doze.URL("/r/0")); });
  EXPECT_EQ(msg.rfind("Erro HTTP: 302 Found\r\n", 0), 0u) << msg;
  EXPECT_EQ(doze.TotalRequisicoes(), 12u);
  EXPECT_EQ(http.HTTPSend().ResultCode, 302);
}

TEST(VIZuHTTPRedirecionamento, MethodAndBodyAfterEachStatus) {
  struct Caso {
    std::string metodo;
    int status;
    std::string metodoEsperado;
    std::string corpoEsperado;
  };
  const std::vector<Caso> casos = {
      {"POST", 302, "GET", ""},      {"POST", 301, "GET", ""},         {"POST", 303, "GET", ""},
      {"POST", 307, "POST", "dados"}, {"PUT", 302, "PUT", "dados"},     {"PUT", 303, "GET", ""},
  };
  for (const auto& c : casos) {
    ServidorHTTPTeste srv([&](const RequisicaoHTTP& r) {
      if (r.Caminho() == "/origem") return RespostaHTTP::Redirecionar(c.status, "/destino");
      return RespostaHTTP::Texto("ok");
    });
    TVIZuHTTP http;
    http.HTTPSend().Document = "dados";
    if (c.metodo == "POST")
      http.HTTPPost(srv.URL("/origem"));
    else
      http.HTTPPut(srv.URL("/origem"));
    auto reqs = srv.Requisicoes();
    ASSERT_EQ(reqs.size(), 2u) << c.metodo << " " << c.status;
    EXPECT_EQ(reqs[0].Metodo, c.metodo);
    EXPECT_EQ(reqs[0].Corpo, "dados");
    EXPECT_EQ(reqs[1].Metodo, c.metodoEsperado) << c.metodo << " " << c.status;
    EXPECT_EQ(reqs[1].Corpo, c.corpoEsperado) << c.metodo << " " << c.status;
  }
}

TEST(VIZuHTTPRedirecionamento, LocationResolution) {
  std::optional<ServidorHTTPTeste> srv;
  std::string location;
  srv.emplace([&](const RequisicaoHTTP& r) {
    if (r.Caminho() == "/pasta/a.csv") return RespostaHTTP::Redirecionar(302, location);
    return RespostaHTTP::Texto("em " + r.Alvo);
  });
  const std::string base = "127.0.0.1:" + std::to_string(srv->Porta());
  struct Caso {
    std::string location;
    std::string alvo;  // what the server receives next
    std::string url;   // URL() afterwards
  };
  const std::vector<Caso> casos = {
      {"b.csv", "/pasta/b.csv", "http://" + base + "/pasta/b.csv"},
      {"sub/c.csv;x=1", "/pasta/sub/c.csv", "http://" + base + "/pasta/sub/c.csv"},
      {"/raiz/c.csv", "/raiz/c.csv", "http://" + base + "/raiz/c.csv"},
      // The same path again, so this one redirects until the limit.
      {"?q=2", "/pasta/a.csv?q=2", ""},
      {"HTTP://" + base + "/Outra", "/Outra", "HTTP://" + base + "/Outra"},
      {"//" + base + "/rel", "/rel", "http://" + base + "/rel"},
  };
  for (const auto& c : casos) {
    location = c.location;
    srv->ZerarContagem();
    TVIZuHTTP http;
    try {
      http.HTTPGet(srv->URL("/pasta/a.csv"));
    } catch (const EVIZuHTTPError&) {
    }
    auto reqs = srv->Requisicoes();
    ASSERT_GE(reqs.size(), 2u) << c.location;
    EXPECT_EQ(reqs[1].Alvo, c.alvo) << c.location;
    if (!c.url.empty()) {
      EXPECT_EQ(http.URL(), c.url) << c.location;
    }
  }
}

TEST(VIZuHTTPRedirecionamento, WithoutLocationFailsClearly) {
  ServidorHTTPTeste srv([](const RequisicaoHTTP&) {
    RespostaHTTP r;
    r.Status = 302;
    r.Motivo = "Found";
    return r;
  });
  TVIZuHTTP http;
  std::string msg = MensagemDe([&] { http.HTTPGet(srv.URL("/pasta/a.csv")); });
  EXPECT_NE(msg.find("sem o cabeçalho \"Location\""), std::string::npos) << msg;
  EXPECT_NE(msg.find("Erro HTTP: 302 Found"), std::string::npos) << msg;
  EXPECT_EQ(srv.TotalRequisicoes(), 1u);
}

TEST(VIZuHTTPRedirecionamento, LowerCaseLocationIsStillFollowed) {
  ServidorHTTPTeste srv([](const RequisicaoHTTP& r) {
    if (r.Caminho() == "/a") {
      RespostaHTTP resp;
      resp.Status = 301;
      resp.Motivo = "Moved Permanently";
      resp.Cabecalhos.emplace_back("location", "/b");
      return resp;
    }
    return RespostaHTTP::Texto("b");
  });
  TVIZuHTTP http;
  http.HTTPGet(srv.URL("/a"));
  EXPECT_EQ(http.RespHTTP(), ListaDeTextos{"b"});
}

TEST(VIZuHTTPRedirecionamento, HeadersKeptOnlyWithinTheSameOrigin) {
  std::optional<ServidorHTTPTeste> srv;
  std::string destino;
  srv.emplace([&](const RequisicaoHTTP& r) {
    if (r.Caminho() == "/inicio") return RespostaHTTP::Redirecionar(307, destino);
    return RespostaHTTP::Texto("ok");
  });
  struct Caso {
    std::string destino;
    bool levaCredenciais;
  };
  const std::vector<Caso> casos = {{srv->URL("/mesma"), true}, {srv->URLLocalhost("/outra"), false}};
  for (const auto& c : casos) {
    destino = c.destino;
    srv->ZerarContagem();
    TVIZuHTTP http;
    http.HTTPSend().Headers = {"Authorization: Bearer segredo", "X-Chave: 123", "Accept-Encoding: gzip"};
    http.HTTPPost(srv->URL("/inicio"));
    auto reqs = srv->Requisicoes();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_TRUE(reqs[0].TemCabecalho("Authorization"));
    EXPECT_EQ(reqs[1].TemCabecalho("Authorization"), c.levaCredenciais) << c.destino;
    EXPECT_EQ(reqs[1].TemCabecalho("X-Chave"), c.levaCredenciais) << c.destino;
    EXPECT_EQ(reqs[1].Cabecalho("Accept-Encoding"), "gzip");
    EXPECT_EQ(reqs[1].Cabecalho("Accept-Charset"), "utf-8;q=*;q=0.7");
  }
}

TEST(VIZuHTTPErro, MessageShowsStatusUrlAndReplyWithoutSecrets) {
  ServidorHTTPTeste srv([](const RequisicaoHTTP&) {
    return RespostaHTTP::Erro(404, "Not Found", "Recurso inexistente\nlinha 2");
  });
  TVIZuHTTP http;
  const std::string url = "http://usuario:senhaforte@127.0.0.1:" + std::to_string(srv.Porta()) +
                          "/api?token=ABC123&cnpj=11222333000181&Senha=xyz&api_key=k9#frag";
  std::string msg = MensagemDe([&] { http.HTTPGet(url); });
  const std::string esperado =
      "Erro HTTP: 404 Not Found\r\n"
      "Socket Error: 0 \r\n"
      "URL: http://usuario:***@127.0.0.1:" + std::to_string(srv.Porta()) +
      "/api?token=***&cnpj=11222333000181&Senha=***&api_key=***#frag\r\n"
      "\r\n"
      "Resposta HTTP:\r\n";
  EXPECT_EQ(msg.substr(0, esperado.size()), esperado);
  EXPECT_NE(msg.find("Recurso inexistente"), std::string::npos);
  for (const char* segredo : {"ABC123", "senhaforte", "xyz", "k9"})
    EXPECT_EQ(msg.find(segredo), std::string::npos) << segredo;
  // The failed reply stays available.
  EXPECT_EQ(http.RespHTTP(), (ListaDeTextos{"Recurso inexistente", "linha 2"}));
  EXPECT_EQ(http.HTTPSend().ResultCode, 404);
}

TEST(VIZuHTTPErro, ConnectionFailureReportsTheTransportError) {
  // A port that was free a moment ago: nobody listens there.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in end{};
  end.sin_family = AF_INET;
  end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&end), sizeof end), 0);
  socklen_t tam = sizeof end;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&end), &tam);
  ::close(fd);
  TVIZuHTTP http;
  std::string msg =
      MensagemDe([&] { http.HTTPGet("http://127.0.0.1:" + std::to_string(ntohs(end.sin_port)) + "/x"); });
  EXPECT_EQ(msg.rfind("Erro HTTP: 0 \r\nSocket Error: 7 ", 0), 0u) << msg;
  EXPECT_NE(http.HTTPSend().SockLastError, 0);
}

TEST(VIZuHTTPResposta, BodyAboveTheCapFailsAndKeepsNothing) {
  const std::size_t limite = std::size_t{1} << 20;
  ServidorHTTPTeste srv([&](const RequisicaoHTTP& req) {
    return RespostaHTTP::Texto(std::string(req.Caminho() == "/grande" ? 3 * limite : limite, 'x'));
  });
  TVIZuHTTP http;
  http.HTTPSend().TamanhoMaximoResposta = limite;
  const std::string msg = MensagemDe([&] { http.HTTPGet(srv.URL("/grande")); });
  EXPECT_NE(msg.find("Socket Error: 23 Resposta HTTP maior que o limite de 1048576 bytes"), std::string::npos)
      << msg.substr(0, 200);
  EXPECT_TRUE(http.HTTPSend().Response.empty());
  EXPECT_TRUE(http.RespHTTP().empty());

  // A body of exactly the cap is a reply like any other.
  http.HTTPGet(srv.URL("/justo"));
  EXPECT_EQ(http.HTTPSend().Response.size(), limite);
  EXPECT_GE(kTamanhoMaximoRespostaHTTP, std::size_t{64} << 20);
}

TEST(VIZuHTTPResposta, CharsetDetection) {
  struct Caso {
    std::string nome;
    std::string contentType;  // "" sends none
    std::string corpo;
    bool isUTF8;
    bool parseText;
    ListaDeTextos esperado;
  };
  const std::string utf8 = "Ol\xC3\xA1";  // "Olá" as UTF-8
  const std::string ansi = "Ol\xE1";      // "Olá" as Windows-1252
  const std::vector<Caso> casos = {
      {"ansi sem charset", "text/plain", ansi, false, false, {"Olá"}},
      {"utf-8 no content-type", "text/plain; charset=UTF-8", utf8, false, false, {"Olá"}},
      {"utf-8 sem aviso vira ansi", "text/plain", utf8, false, false, {"OlÃ¡"}},
      {"IsUTF8 dispensa cabeçalho", "", utf8, true, false, {"Olá"}},
      {"html com charset na head", "text/html",
       "<html><HEAD><meta charset=\"UTF-8\"></HEAD><body>" + utf8 + "</body></html>", false, false,
       {"<html><HEAD><meta charset=\"UTF-8\"></HEAD><body>Olá</body></html>"}},
      {"html sem charset", "text/html", "<html><head></head>" + ansi + "</html>", false, false,
       {"<html><head></head>Olá</html>"}},
      {"xhtml com declaracao", "application/xhtml+xml",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><p>" + utf8 + "</p>", false, false,
       {"<?xml version=\"1.0\" encoding=\"utf-8\"?><p>Olá</p>"}},
      {"BOM UTF-8", "text/plain", "\xEF\xBB\xBF" + utf8, false, false, {"Olá"}},
      {"linhas", "text/plain", "a\r\nb\nc\r\n", false, false, {"a", "b", "c"}},
      {"entidades", "text/plain; charset=utf-8", "Ca&ccedil;&atilde;o &lt;b&gt; &#65;", false, true,
       {"Cação <b> &#65;"}},
  };
  for (const auto& c : casos) {
    ServidorHTTPTeste srv([&](const RequisicaoHTTP&) {
      RespostaHTTP r;
      if (!c.contentType.empty()) r.Cabecalhos.emplace_back("Content-Type", c.contentType);
      r.Corpo = c.corpo;
      return r;
    });
    TVIZuHTTP http;
    http.IsUTF8 = c.isUTF8;
    http.ParseText = c.parseText;
    http.HTTPGet(srv.URL("/"));
    EXPECT_EQ(http.RespHTTP(), c.esperado) << c.nome;
    EXPECT_EQ(http.HTTPSend().Response, c.corpo) << c.nome;
  }
}

TEST(VIZuHTTPRequisicao, HookHeadersResetAndTimeOut) {
  ServidorHTTPTeste srv([](const RequisicaoHTTP& r) { return RespostaHTTP::Texto(r.Metodo + " " + r.Alvo); });
  TVIZuHTTP http;
  EXPECT_EQ(http.TimeOut, 90000);
  http.TimeOut = 0;
  http.OnAntesAbrirHTTP = [](std::string& url) { url += "?via=gancho"; };
  http.HTTPSend().Headers = {"X-Antigo: 1"};
  http.HTTPSend().Document = "velho";
  http.HTTPGet(srv.URL("/a"));
  auto reqs = srv.Requisicoes();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].Alvo, "/a?via=gancho");
  EXPECT_FALSE(reqs[0].TemCabecalho("X-Antigo"));
  EXPECT_EQ(reqs[0].Corpo, "");
  EXPECT_EQ(reqs[0].Cabecalho("Accept-Charset"), "utf-8;q=*;q=0.7");
  EXPECT_EQ(http.URL(), srv.URL("/a?via=gancho"));
  // TimeOut 0 leaves the transport's own settings.
  EXPECT_EQ(http.HTTPSend().Timeout, 0);
  EXPECT_EQ(http.HTTPSend().ConnectTimeout, 0);
  // After the request the header list holds the reply, status line first.
  ASSERT_FALSE(http.HTTPSend().Headers.empty());
  EXPECT_EQ(http.HTTPSend().Headers[0], "HTTP/1.1 200 OK");
  EXPECT_EQ(http.GetHeaderValue("Content-Type:"), "text/plain");

  http.OnAntesAbrirHTTP = nullptr;
  http.TimeOut = 5000;
  http.HTTPPost(srv.URL("/p"), "corpo \xE1");
  reqs = srv.Requisicoes();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].Metodo, "POST");
  EXPECT_EQ(reqs[1].Corpo, "corpo \xE1");
  EXPECT_EQ(http.HTTPSend().Timeout, 5000);
  EXPECT_EQ(http.HTTPSend().ConnectTimeout, 5000);
}

TEST(VIZuHTTPCabecalhos, GetHeaderValue) {
  TVIZuHTTP http;
  http.HTTPSend().Headers = {"HTTP/1.1 302 Found", "location: /minusculo", "Location:", "Location:  /certo ",
                             "Location: /segundo"};
  EXPECT_EQ(http.GetHeaderValue("Location:"), "/certo");
  EXPECT_EQ(http.GetHeaderValue("location:"), "/minusculo");
  EXPECT_EQ(http.GetHeaderValue("Content-Type:"), "");
}

TEST(VIZuHTTPParametros, AjustaParam) {
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"  açúcar & sal  ", "a%E7%FAcar%20%26%20sal"},
      {"   ", ""},
      {"", ""},
      {"AZaz09!$'()*,-._~", "AZaz09!$'()*,-._~"},
      {"a/b?c=d&e#f+g%", "a%2Fb%3Fc%3Dd%26e%23f%2Bg%25"},
      {"€", "%80"},
      {"中", "%3F"},
  };
  for (const auto& [entrada, esperado] : casos) EXPECT_EQ(TVIZuHTTP::AjustaParam(entrada), esperado) << entrada;
}

TEST(VIZuHTTPProxy, SettingsFromTheEnvironmentAndUse) {
  const char* antigo = std::getenv("http_proxy");
  std::string guardado = antigo != nullptr ? antigo : "";

  TVIZuHTTP http;
  ::setenv("http_proxy", "http://usr:p%40ss@proxy.local:3128/", 1);
  http.LerConfiguracoesProxy();
  EXPECT_EQ(http.ProxyHost(), "proxy.local");
  EXPECT_EQ(http.ProxyPort(), "3128");
  EXPECT_EQ(http.ProxyUser(), "usr");
  EXPECT_EQ(http.ProxyPass(), "p@ss");
  EXPECT_EQ(http.HTTPSend().ProxyHost, "proxy.local");

  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  http.LerConfiguracoesProxy();
  EXPECT_EQ(http.ProxyHost(), "");
  EXPECT_EQ(http.ProxyPass(), "");
  if (antigo != nullptr) ::setenv("http_proxy", guardado.c_str(), 1);

  // The loopback server plays the proxy: it receives the absolute URL.
  ServidorHTTPTeste proxy([](const RequisicaoHTTP& r) { return RespostaHTTP::Texto(r.Alvo); });
  http.SetProxyHost("127.0.0.1");
  http.SetProxyPort(std::to_string(proxy.Porta()));
  http.HTTPGet("http://servidor.invalid/tabela.csv");
  EXPECT_EQ(http.RespHTTP(), ListaDeTextos{"http://servidor.invalid/tabela.csv"});
}

TEST(VIZuHTTPTLS, PeerIsVerifiedAndNoDowngradeRedirect) {
  ServidorHTTPTeste claro([](const RequisicaoHTTP&) { return RespostaHTTP::Texto("claro"); });
  teste::ServidorHTTPSTeste seguro(claro.URL("/inseguro"));
  if (!seguro.Disponivel()) GTEST_SKIP() << "python3 or openssl not available";

  TVIZuHTTP http;
  // A certificate no known authority signed is refused.
  std::string msg = MensagemDe([&] { http.HTTPGet(seguro.URL("/")); });
  EXPECT_NE(msg.find("Socket Error: 60 "), std::string::npos) << msg;

  // With the configured CA bundle it is accepted.
  http.HTTPSend().CAFile = seguro.Certificado();
  http.HTTPGet(seguro.URL("/"));
  EXPECT_EQ(http.RespHTTP(), ListaDeTextos{"seguro"});

  // A redirect from HTTPS to plain HTTP is not followed.
  msg = MensagemDe([&] { http.HTTPGet(seguro.URL("/redir")); });
  EXPECT_NE(msg.find("HTTPS para HTTP"), std::string::npos) << msg;
  EXPECT_EQ(claro.TotalRequisicoes(), 0u);
}

TEST(VIZuHTTPUtil, LinesAndUrlMasking) {
  EXPECT_EQ(LinhasDoTexto("a\r\n\r\nb\rc\n"), (ListaDeTextos{"a", "", "b", "c"}));
  EXPECT_EQ(LinhasDoTexto(""), ListaDeTextos{});
  EXPECT_EQ(TextoDasLinhas({"a", "b"}), "a\r\nb\r\n");
  EXPECT_EQ(OcultarSegredosDaURL("https://h/p?a=1&access_token=x&b"), "https://h/p?a=1&access_token=***&b");
  EXPECT_EQ(OcultarSegredosDaURL("https://u@h/p"), "https://u@h/p");
  EXPECT_EQ(OcultarSegredosDaURL("https://h/p@x?pwd=1"), "https://h/p@x?pwd=***");
}

}  // namespace
}  // namespace vizu
