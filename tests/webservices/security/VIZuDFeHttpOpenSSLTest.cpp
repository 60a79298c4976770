// Tests of the HTTPS transport: the URL split, header block and error texts
// it keeps, and real exchanges with a loopback HTTPS server that requires a
// client certificate (TLS versions, verification, time-out, abort, faults).
#include "webservices/security/VIZuDFeHttpOpenSSL.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "webservices/PKITeste.h"
#include "webservices/ServidorTLSTeste.h"
#include "webservices/TransporteTeste.h"

namespace vizu {
namespace {

using teste::OpcoesDaPki;
using teste::PedidoTLS;
using teste::Pki;
using teste::RespostaTLS;
using teste::ServidorTLSTeste;

using teste::ConfigurarEnvio;
using teste::MensagemDe;
using teste::PortaRecusada;

RespostaTLS Corpo(std::string corpo, int status = 200) {
  RespostaTLS r;
  r.Status = status;
  r.Motivo = status == 200 ? "OK" : "Erro";
  r.Cabecalhos.emplace_back("Content-Type", "application/soap+xml; charset=utf-8");
  r.Corpo = std::move(corpo);
  return r;
}

RespostaTLS Acao(RespostaTLS::Acao acao) {
  RespostaTLS r = Corpo("parcial");
  r.acao = acao;
  return r;
}


TEST(DividirURL, PartesEPortas) {
  struct Caso {
    std::string url, prot, host, port, uri, hostLinha;
    unsigned numero;
  };
  const std::vector<Caso> casos = {
      {"https://nfe.sefaz.sp.gov.br/ws/a.asmx", "https", "nfe.sefaz.sp.gov.br", "443", "/ws/a.asmx",
       "nfe.sefaz.sp.gov.br", 443},
      {"HTTPS://h.br:8443/x", "HTTPS", "h.br", "8443", "/x", "h.br:8443", 8443},
      {"http://h.br:80/a?b=1", "http", "h.br", "80", "/a?b=1", "h.br", 80},
      {"https://h.br:80/", "https", "h.br", "80", "/", "h.br:80", 80},
      {"http://usuario:senha@h.br/p", "http", "h.br", "80", "/p", "h.br", 80},
      {"https://[::1]:9443/s", "https", "[::1]", "9443", "/s", "[::1]:9443", 9443},
      {"https://[::1]/s", "https", "[::1]", "443", "/s", "[::1]", 443},
      {"h.br", "http", "h.br", "80", "/", "h.br", 80},
      {"ftp://h.br/f", "ftp", "h.br", "21", "/f", "h.br:21", 21},
      {"https://h.br:abc/", "https", "h.br", "abc", "/", "h.br:abc", 443},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.url);
    TPartesURL p = DividirURL(c.url);
    EXPECT_EQ(p.Prot, c.prot);
    EXPECT_EQ(p.Host, c.host);
    EXPECT_EQ(p.Port, c.port);
    EXPECT_EQ(p.URI, c.uri);
    EXPECT_EQ(p.HostComPorta(), c.hostLinha);
    EXPECT_EQ(p.PortNumber(), c.numero);
  }
}

TEST(BuildHeaderReq, OrdemEConteudoDasLinhas) {
  THttpHeader extras;
  extras.AddHeader("Authorization", "Bearer abc");
  const TPartesURL url = DividirURL("https://h.br/ws");
  EXPECT_EQ(BuildHeaderReq(extras, url, "application/soap+xml; charset=utf-8", "utf-8", "urn:a\"b"),
            "Host: h.br\r\nAuthorization: Bearer abc\r\n"
            "Content-Type: application/soap+xml; charset=utf-8; charset=utf-8\r\nAccept-Charset: utf-8\r\n"
            "SOAPAction: \"urn:a\"\"b\"\r\n");
  EXPECT_EQ(BuildHeaderReq(THttpHeader(), DividirURL("http://h.br:8080/"), "", "utf-8", ""),
            "Host: h.br:8080\r\nAccept-Charset: utf-8\r\n");
  EXPECT_EQ(BuildHeaderReq(THttpHeader(), url, "text/xml", "", ""), "Host: h.br\r\nContent-Type: text/xml\r\n");
}

TEST(GetWinInetError, TextosPorCodigo) {
  EXPECT_EQ(GetWinInetError(0), "");
  EXPECT_EQ(GetWinInetError(99), "Erro: 99 - ");
  EXPECT_EQ(GetWinInetError(28), "Erro: 28 - TimeOut de Requisição");
  EXPECT_EQ(GetWinInetError(7, "Failed to connect"), "Erro: 7 - Conexão com o Servidor falhou (Failed to connect)");
  EXPECT_EQ(GetWinInetError(99, "detalhe"), "Erro: 99 - detalhe");
}

TEST(VerificarSSLType, VersoesQueABibliotecaNaoTem) {
  const std::string banner = OpenSSL_version(OPENSSL_VERSION);
  EXPECT_EQ(VerificarSSLType(LT_SSLv2), banner + ", não suporta LT_SSLv2");
  EXPECT_EQ(VerificarSSLType(LT_SSLv3), banner + ", não suporta LT_SSLv3");
  for (TSSLType t : {LT_all, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2}) EXPECT_EQ(VerificarSSLType(t), "") << t;
}

TEST(TDFeHttpOpenSSL, PostComCertificadoChegaAoServidor) {
  ServidorTLSTeste servidor(OpcoesDaPki(), [](const PedidoTLS&) { return Corpo("<retorno>çã</retorno>"); });
  struct Caso {
    TSSLHttpLib lib;
    std::string agente;
  };
  for (const Caso& c : {Caso{httpWinHttp, "WinHTTP VIZu/1.0"}, Caso{httpWinINet, "WinINet VIZu/1.0"},
                        Caso{httpOpenSSL, "Synapse OpenSSL VIZu/1.0"}, Caso{httpIndy, "WinINet VIZu/1.0"}}) {
    TDFeSSL ssl;
    ConfigurarEnvio(ssl, c.lib);
    EXPECT_EQ(ssl.SSLHttpClass().NomeClasse(), "TDFeHttpOpenSSL");
    const std::string envelope = "<soap12:Envelope>ação</soap12:Envelope>";
    EXPECT_EQ(ssl.Enviar(envelope, servidor.URL("/ws/NFeStatusServico4.asmx"), "urn:acao", "", "Bearer t"),
              "<retorno>çã</retorno>");
    EXPECT_EQ(ssl.HTTPResultCode(), 200);
    const PedidoTLS p = servidor.Pedidos().back();
    EXPECT_EQ(p.Metodo, "POST");
    EXPECT_EQ(p.Alvo, "/ws/NFeStatusServico4.asmx");
    EXPECT_EQ(p.Corpo, envelope);
    EXPECT_NE(p.CertificadoCliente.find("EMPRESA TESTE LTDA:11222333000181"), std::string::npos);
    EXPECT_EQ(p.Cabecalho("Host"), "127.0.0.1:" + std::to_string(servidor.Porta()));
    EXPECT_EQ(p.Cabecalho("Content-Type"), "application/soap+xml; charset=utf-8; charset=utf-8");
    EXPECT_EQ(p.Cabecalho("Accept-Charset"), "utf-8");
    EXPECT_EQ(p.Cabecalho("SOAPAction"), "\"urn:acao\"");
    EXPECT_EQ(p.Cabecalho("Authorization"), "Bearer t");
    EXPECT_EQ(p.Cabecalho("User-Agent"), c.agente);
    EXPECT_LT(p.Posicao("Host"), p.Posicao("Authorization"));
    EXPECT_LT(p.Posicao("Authorization"), p.Posicao("Content-Type"));
    EXPECT_LT(p.Posicao("Content-Type"), p.Posicao("Accept-Charset"));
    EXPECT_LT(p.Posicao("Accept-Charset"), p.Posicao("SOAPAction"));
  }

  // A GET without SOAP action or MIME type sends neither line.
  TDFeSSL ssl;
  ConfigurarEnvio(ssl);
  EXPECT_EQ(ssl.HTTPGet(servidor.URL("/consulta?x=1")), "<retorno>çã</retorno>");
  const PedidoTLS p = servidor.Pedidos().back();
  EXPECT_EQ(p.Metodo, "GET");
  EXPECT_EQ(p.Alvo, "/consulta?x=1");
  EXPECT_FALSE(p.Posicao("SOAPAction") >= 0);
  EXPECT_FALSE(p.Posicao("Content-Type") >= 0);
}

TEST(TDFeHttpOpenSSL, CadeiaDoPFXVaiJuntoComOCertificado) {
  // The server trusts the root only: the intermediate must travel with the
  // client certificate.
  ServidorTLSTeste servidor(OpcoesDaPki(), [](const PedidoTLS&) { return Corpo("ok"); });
  TDFeSSL ssl;
  ConfigurarEnvio(ssl, httpWinHttp, Pki().cadeia.pfx);
  EXPECT_EQ(ssl.Enviar("<a/>", servidor.URL(), ""), "ok");
  EXPECT_NE(servidor.Pedidos().back().CertificadoCliente.find("EMPRESA CADEIA LTDA"), std::string::npos);

  // From the certificate store, found by its serial number, too.
  const std::string pasta = teste::PastaTemporaria();
  std::filesystem::create_directories(pasta + "/store/My");
  std::filesystem::copy_file(Pki().cadeia.pfx, pasta + "/store/My/cadeia.pfx");
  teste::GravarArquivo(pasta + "/senhas", Pki().cadeia.serie + "=" + teste::PKITeste::kSenha + "\n");
  ::chmod((pasta + "/senhas").c_str(), 0600);
  TDFeSSL loja;
  loja.SetSSLCryptLib(cryWinCrypt);
  loja.SetSSLHttpLib(httpWinHttp);
  loja.Repositorio = {pasta + "/store", pasta + "/senhas"};
  loja.SetNumeroSerie(Pki().cadeia.serie);
  loja.CAFile = Pki().caPem;
  EXPECT_EQ(loja.Enviar("<a/>", servidor.URL(), ""), "ok");
  ASSERT_EQ(servidor.Pedidos().size(), 2u);

  // The same certificate without its chain is refused.
  ASSERT_EQ(teste::Executar("openssl pkcs12 -export -inkey " + Pki().cadeia.chave + " -in " + Pki().cadeia.pem +
                            " -out " + pasta + "/so.pfx -passout 'pass:" + teste::PKITeste::kSenha + "'"),
            0);
  TDFeSSL semCadeia;
  ConfigurarEnvio(semCadeia, httpWinHttp, pasta + "/so.pfx");
  EXPECT_EQ(MensagemDe([&] { semCadeia.Enviar("<a/>", servidor.URL(), ""); }).rfind("Erro Interno: ", 0), 0u);
  EXPECT_EQ(servidor.Pedidos().size(), 2u);
  std::filesystem::remove_all(pasta);
}

TEST(TDFeHttpOpenSSL, ServidorSempreVerificado) {
  struct Caso {
    std::string nome;
    ServidorTLSTeste::Opcoes opcoes;
    bool semCertificadoCliente = false;
    std::string caFile = Pki().caPem;
    std::string trecho;
  };
  auto outraCa = OpcoesDaPki();
  outraCa.certificado = Pki().servidorOutraCa.pem;
  outraCa.chave = Pki().servidorOutraCa.chave;
  auto outroNome = OpcoesDaPki();
  outroNome.certificado = Pki().servidorOutroNome.pem;
  outroNome.chave = Pki().servidorOutroNome.chave;
  const std::vector<Caso> casos = {
      {"servidor de outra AC", outraCa, false, Pki().caPem, "Falha Enviando a Requisição. Erro: 60 - "},
      {"nome do servidor errado", outroNome, false, Pki().caPem, "Falha Enviando a Requisição. Erro: 60 - "},
      {"AC de teste fora do repositório do sistema", OpcoesDaPki(), false, "", "Erro: 60 - "},
      {"sem certificado do cliente", OpcoesDaPki(), true, Pki().caPem, "Falha "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ServidorTLSTeste servidor(c.opcoes, [](const PedidoTLS&) { return Corpo("nunca"); });
    TDFeSSL ssl;
    ConfigurarEnvio(ssl);
    ssl.CAFile = c.caFile;
    ssl.UseCertificateHTTP = !c.semCertificadoCliente;
    const std::string msg = MensagemDe([&] { ssl.Enviar("<a/>", servidor.URL(), ""); });
    EXPECT_EQ(msg.rfind("Erro Interno: ", 0), 0u) << msg;
    EXPECT_NE(msg.find("\r\nErro HTTP: 0\r\nURL: " + servidor.URL() + "\r\n"), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.trecho), std::string::npos) << msg;
    EXPECT_TRUE(servidor.Pedidos().empty());
    EXPECT_NE(ssl.InternalErrorCode(), 0);
  }
}

TEST(TDFeHttpOpenSSL, VersaoTLSFixadaPeloSSLType) {
  struct Caso {
    int minimo, maximo;
    TSSLType tipo;
    bool aceita;
  };
  const std::vector<Caso> casos = {
      {0, TLS1_2_VERSION, LT_TLSv1_2, true},  {0, TLS1_2_VERSION, LT_TLSv1_3, false},
      {TLS1_3_VERSION, 0, LT_TLSv1_2, false}, {TLS1_3_VERSION, 0, LT_TLSv1_3, true},
      {TLS1_3_VERSION, 0, LT_all, true},      {0, TLS1_2_VERSION, LT_all, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(SSLTypeParaTexto(c.tipo) + " " + std::to_string(c.minimo) + "-" + std::to_string(c.maximo));
    auto opcoes = OpcoesDaPki();
    opcoes.versaoMinima = c.minimo;
    opcoes.versaoMaxima = c.maximo;
    ServidorTLSTeste servidor(opcoes, [](const PedidoTLS&) { return Corpo("ok"); });
    TDFeSSL ssl;
    ConfigurarEnvio(ssl);
    ssl.SSLType = c.tipo;
    if (c.aceita) {
      EXPECT_EQ(ssl.Enviar("<a/>", servidor.URL(), ""), "ok");
    } else {
      EXPECT_EQ(MensagemDe([&] { ssl.Enviar("<a/>", servidor.URL(), ""); }).rfind("Erro Interno: ", 0), 0u);
      EXPECT_TRUE(servidor.Pedidos().empty());
    }
  }

  // A version the library lacks fails before any connection.
  ServidorTLSTeste servidor(OpcoesDaPki(), [](const PedidoTLS&) { return Corpo("ok"); });
  TDFeSSL ssl;
  ConfigurarEnvio(ssl);
  ssl.SSLType = LT_SSLv3;
  const std::string msg = MensagemDe([&] { ssl.Enviar("<a/>", servidor.URL(), ""); });
  EXPECT_NE(msg.find(std::string(OpenSSL_version(OPENSSL_VERSION)) + ", não suporta LT_SSLv3"), std::string::npos)
      << msg;
  EXPECT_EQ(servidor.FalhasTLS(), 0);
  EXPECT_TRUE(servidor.Pedidos().empty());
}

TEST(TDFeHttpOpenSSL, RespostasComFalha) {
  struct Caso {
    std::string nome;
    RespostaTLS resposta;
    bool validar;
    std::vector<std::string> trechos;
    int status;
  };
  RespostaTLS redireciona = Corpo("movido", 307);
  redireciona.Cabecalhos.emplace_back("Location", "/outro");
  RespostaTLS encontrado = Corpo("achado", 302);
  encontrado.Cabecalhos.emplace_back("Location", "/outro");
  const std::vector<Caso> casos = {
      // No redirect is followed: a 307 never repeats the POST, with or without body.
      {"307", redireciona, true, {"Erro HTTP: 307\r\n", "\r\nmovido"}, 307},
      {"302", encontrado, true, {"Erro HTTP: 302\r\n"}, 302},
      {"500", Corpo("<soap:Fault/>", 500), true, {"Erro HTTP: 500\r\n", "\r\n<soap:Fault/>"}, 500},
      // A 200 whose body is cut short is no success.
      {"200 truncado", Acao(RespostaTLS::Acao::Truncar), false,
       {"Erro Interno: 18\r\nErro HTTP: 0\r\n", "Falha ao Receber Resposta. Erro: 18 - "}, 0},
      {"conexão derrubada", Acao(RespostaTLS::Acao::Derrubar), false,
       {"Erro HTTP: 0\r\n", "Falha ao Receber Resposta. Erro: 52 - "}, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ServidorTLSTeste servidor(OpcoesDaPki(), [&](const PedidoTLS&) { return c.resposta; });
    TDFeSSL ssl;
    ConfigurarEnvio(ssl);
    const std::string msg = MensagemDe([&] { ssl.Enviar("<envelope/>", servidor.URL("/ws"), "", "", "", c.validar); });
    for (const auto& t : c.trechos) EXPECT_NE(msg.find(t), std::string::npos) << msg;
    EXPECT_EQ(ssl.HTTPResultCode(), c.status);
    ASSERT_EQ(servidor.Pedidos().size(), 1u);
  }

  // Without status validation a 500 is the reply.
  ServidorTLSTeste servidor(OpcoesDaPki(), [](const PedidoTLS&) { return Corpo("<soap:Fault/>", 500); });
  TDFeSSL ssl;
  ConfigurarEnvio(ssl);
  EXPECT_EQ(ssl.Enviar("<e/>", servidor.URL(), "", "", "", false), "<soap:Fault/>");
  EXPECT_EQ(ssl.HTTPResultCode(), 500);
}

// After a failed exchange the transport tells whether any byte of the
// request can have reached the server: not when the connection (to the
// server or the proxy), the server's verification or the client
// certificate failed (in TLS 1.3 the server refuses the certificate after
// the client has finished its part of the handshake, while the request
// goes out), nor when the set-up failed or an abort came before the start;
// it can when the exchange broke once the request was written, and when a
// reply came with an error status. Also through the send thread.
TEST(TDFeHttpOpenSSL, NadaEnviadoSoQuandoOPedidoNaoSaiu) {
  using Ajuste = std::function<void(TDFeSSL&, const PortaRecusada&)>;
  struct Caso {
    std::string nome;
    ServidorTLSTeste::Opcoes opcoes;
    RespostaTLS resposta;
    Ajuste ajustar;
    bool recusada;  // the URL of a port that refuses connections
    bool nadaEnviado;
    bool chegou;  // the server recorded the request
    bool tambemPorThread = true;
  };
  auto outraCa = OpcoesDaPki();
  outraCa.certificado = Pki().servidorOutraCa.pem;
  outraCa.chave = Pki().servidorOutraCa.chave;
  auto tls13 = OpcoesDaPki();
  tls13.versaoMinima = TLS1_3_VERSION;
  const Ajuste nada = [](TDFeSSL&, const PortaRecusada&) {};
  const Ajuste estranho = [](TDFeSSL& ssl, const PortaRecusada&) {
    ssl.SetDadosPFX(teste::LerArquivo(Pki().estranho.pfx));
    ssl.SetSenha(teste::PKITeste::kSenha);
  };
  const std::vector<Caso> casos = {
      {"conexão recusada", OpcoesDaPki(), Corpo("nunca"), nada, true, true, false},
      {"servidor de AC não confiável", outraCa, Corpo("nunca"), nada, false, true, false},
      {"certificado do cliente recusado, TLS 1.2", OpcoesDaPki(), Corpo("nunca"), estranho, false, true, false},
      {"certificado do cliente recusado, TLS 1.3", tls13, Corpo("nunca"),
       [&](TDFeSSL& ssl, const PortaRecusada& p) {
         estranho(ssl, p);
         ssl.SSLType = LT_TLSv1_3;
       },
       false, true, false},
      {"sem certificado do cliente, TLS 1.3", tls13, Corpo("nunca"),
       [](TDFeSSL& ssl, const PortaRecusada&) {
         ssl.UseCertificateHTTP = false;
         ssl.SSLType = LT_TLSv1_3;
       },
       false, true, false},
      {"versão que a biblioteca não tem", OpcoesDaPki(), Corpo("nunca"),
       [](TDFeSSL& ssl, const PortaRecusada&) { ssl.SSLType = LT_SSLv3; }, false, true, false},
      {"proxy que recusa a conexão", OpcoesDaPki(), Corpo("nunca"),
       [](TDFeSSL& ssl, const PortaRecusada& p) {
         ssl.ProxyHost = "127.0.0.1";
         ssl.ProxyPort = std::to_string(p.Porta());
       },
       false, true, false},
      // An abort set beforehand reaches the facade's own transport only.
      {"abortado antes de começar", OpcoesDaPki(), Corpo("nunca"),
       [](TDFeSSL& ssl, const PortaRecusada&) { ssl.SSLHttpClass().Abortar(); }, false, true, false, false},
      {"conexão derrubada depois do pedido", OpcoesDaPki(), Acao(RespostaTLS::Acao::Derrubar), nada, false, false,
       true},
      {"200 cortado", OpcoesDaPki(), Acao(RespostaTLS::Acao::Truncar), nada, false, false, true},
      // The send thread's own time-out is told apart elsewhere. The time-out
      // covers the connection and handshake too: long enough for those on a
      // loaded machine, so that it runs out only while the reply is held.
      {"tempo esgotado à espera da resposta", OpcoesDaPki(), Acao(RespostaTLS::Acao::Segurar),
       [](TDFeSSL& ssl, const PortaRecusada&) { ssl.TimeOut = 2500; }, false, false, true, false},
      {"HTTP 500", OpcoesDaPki(), Corpo("<soap:Fault/>", 500), nada, false, false, true},
  };
  for (const bool porThread : {false, true}) {
    for (const auto& c : casos) {
      if (porThread && !c.tambemPorThread) continue;
      SCOPED_TRACE(c.nome + (porThread ? " (thread de envio)" : ""));
      ServidorTLSTeste servidor(c.opcoes, [&](const PedidoTLS&) { return c.resposta; });
      PortaRecusada recusada;
      TDFeSSL ssl;
      ConfigurarEnvio(ssl, httpOpenSSL);
      ssl.TimeOut = 10000;
      ssl.TimeOutPorThread = porThread;
      c.ajustar(ssl, recusada);
      const std::string msg =
          MensagemDe([&] { ssl.Enviar("<envelope/>", c.recusada ? recusada.URL("/ws") : servidor.URL("/ws"), ""); });
      EXPECT_NE(msg, "<sem exceção>");
      // A TLS 1.3 refusal of the client races the request: it comes as an
      // alert (nothing sent) or, when the server's reset wins, as a broken
      // send once the request may be on its way; either verdict is sound,
      // and the server takes nothing.
      if (c.nome.find("TLS 1.3") == std::string::npos) {
        EXPECT_EQ(ssl.NadaEnviado(), c.nadaEnviado) << msg;
      }
      if (c.chegou) {
        EXPECT_TRUE(servidor.EsperarPedidos(1));
      } else {
        EXPECT_TRUE(servidor.Pedidos().empty());
      }
    }
  }

  // The next exchange that works clears it.
  ServidorTLSTeste servidor(OpcoesDaPki(), [](const PedidoTLS&) { return Corpo("ok"); });
  PortaRecusada recusada;
  TDFeSSL ssl;
  ConfigurarEnvio(ssl, httpOpenSSL);
  EXPECT_NE(MensagemDe([&] { ssl.Enviar("<a/>", recusada.URL(), ""); }), "<sem exceção>");
  EXPECT_TRUE(ssl.NadaEnviado());
  EXPECT_EQ(ssl.Enviar("<a/>", servidor.URL(), ""), "ok");
  EXPECT_FALSE(ssl.NadaEnviado());
}

TEST(TDFeHttpOpenSSL, ProxyUsadoQuandoConfigurado) {
  ServidorTLSTeste servidor(OpcoesDaPki(), [](const PedidoTLS&) { return Corpo("ok"); });
  // A proxy on a port nobody listens to: the request goes to it, not to the server.
  ServidorTLSTeste fechado(OpcoesDaPki(), [](const PedidoTLS&) { return Corpo(""); });
  const std::string portaMorta = std::to_string(fechado.Porta());
  TDFeSSL ssl;
  ConfigurarEnvio(ssl);
  ssl.ProxyHost = "127.0.0.1";
  ssl.ProxyPort = portaMorta;
  ssl.ProxyUser = "usuario";
  ssl.ProxyPass = "senha";
  const std::string msg = MensagemDe([&] { ssl.Enviar("<a/>", servidor.URL(), ""); });
  EXPECT_EQ(msg.rfind("Erro Interno: ", 0), 0u) << msg;
  EXPECT_TRUE(servidor.Pedidos().empty());
  EXPECT_EQ(msg.find("senha"), std::string::npos);
}

TEST(TDFeHttpOpenSSL, TimeOutDoTransporte) {
  ServidorTLSTeste servidor(OpcoesDaPki(), [](const PedidoTLS&) { return Acao(RespostaTLS::Acao::Segurar); });
  TDFeSSL ssl;
  ConfigurarEnvio(ssl);
  ssl.TimeOut = 150;  // the only real wait of these tests: a fraction of a second
  const std::string msg = MensagemDe([&] { ssl.Enviar("<a/>", servidor.URL(), ""); });
  EXPECT_NE(msg.find("Falha ao Receber Resposta. Erro: 28 - TimeOut de Requisição"), std::string::npos) << msg;
  EXPECT_EQ(ssl.InternalErrorCode(), 28);
}

TEST(TDFeHttpOpenSSL, AbortarDeOutraThread) {
  ServidorTLSTeste servidor(OpcoesDaPki(), [](const PedidoTLS& p) {
    return p.Alvo == "/segura" ? Acao(RespostaTLS::Acao::Segurar) : Corpo("ok");
  });
  TDFeSSL ssl;
  ConfigurarEnvio(ssl);
  ssl.TimeOut = 60000;
  TDFeSSLHttpClass& transporte = ssl.SSLHttpClass();

  std::string msg;
  std::thread envio([&] { msg = MensagemDe([&] { ssl.Enviar("<a/>", servidor.URL("/segura"), ""); }); });
  ASSERT_TRUE(servidor.EsperarPedidos(1));
  const auto inicio = std::chrono::steady_clock::now();
  transporte.Abortar();
  envio.join();
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5));
  EXPECT_NE(msg.find("\r\nConexão foi abortada\r\n"), std::string::npos) << msg;
  EXPECT_EQ(ssl.HTTPResultCode(), 0);

  // The abort ends one exchange only; the next one works.
  EXPECT_EQ(ssl.Enviar("<a/>", servidor.URL("/livre"), ""), "ok");
  // An abort with nothing running ends the exchange that starts next, before it connects.
  transporte.Abortar();
  EXPECT_NE(MensagemDe([&] { ssl.Enviar("<a/>", servidor.URL("/livre"), ""); }).find("Conexão foi abortada"),
            std::string::npos);
  EXPECT_EQ(servidor.Pedidos().size(), 2u);
}

TEST(TDFeHttpOpenSSL, LogSemCorposNemSegredos) {
  const std::string resposta = "<cStat>NOTA-DO-CLIENTE-RESPOSTA</cStat>";
  ServidorTLSTeste servidor(OpcoesDaPki(), [&](const PedidoTLS&) { return Corpo(resposta); });
  const std::string pasta = teste::PastaTemporaria();
  TDFeSSL ssl;
  ConfigurarEnvio(ssl);
  auto& transporte = dynamic_cast<TDFeHttpOpenSSL&>(ssl.SSLHttpClass());
  transporte.LogFile = pasta + "/http.log";
  const std::string envelope = "<NFe>NOTA-DO-CLIENTE-PEDIDO</NFe>";
  ssl.Enviar(envelope, servidor.URL("/ws"), "urn:a", "", "Bearer TOKEN-SECRETO");
  const std::string log = teste::LerArquivo(transporte.LogFile);
  EXPECT_NE(log.find("SendData: " + std::to_string(envelope.size()) + " bytes"), std::string::npos) << log;
  EXPECT_NE(log.find("Response Data: " + std::to_string(resposta.size()) + " bytes"), std::string::npos) << log;
  EXPECT_NE(log.find("SOAPAction: \"urn:a\""), std::string::npos) << log;
  for (const char* segredo : {"NOTA-DO-CLIENTE", "TOKEN-SECRETO", teste::PKITeste::kSenha})
    EXPECT_EQ(log.find(segredo), std::string::npos) << segredo;
  std::filesystem::remove_all(pasta);
}

}  // namespace
}  // namespace vizu
