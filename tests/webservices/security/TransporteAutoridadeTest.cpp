// The facade's HTTPS send against the in-process local authority: the
// scripted body comes back over a mutually authenticated connection; a
// missing client certificate, a server from another CA, the time-out and an
// abort from another thread each end the send with the transport's message.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "autoridade/VIZuAutoridadeLocal.h"
#include "webservices/PKITeste.h"
#include "webservices/TransporteTeste.h"
#include "webservices/security/VIZuDFeSSL.h"

namespace vizu {
namespace {

using autoridade::TFalha;
using autoridade::TRoteiro;
using autoridade::TServico;
using teste::MensagemDe;
using teste::Pki;

const std::string kEnvelope =
    "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
    "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>";
const std::string kAcao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";

// An authority with the status service at /ws/status, started from the
// settings given (the test PKI's by default).
std::unique_ptr<autoridade::TAutoridadeLocal> Autoridade(
    autoridade::TConfiguracao c = teste::ConfiguracaoAutoridade()) {
  auto a = std::make_unique<autoridade::TAutoridadeLocal>(std::move(c));
  a->Iniciar();
  a->CarregarTabela("[NFe_SP_H]\nNfeStatusServico_4.00=" + a->URL("/ws/status") + "\n");
  return a;
}

TRoteiro Atraso() {
  TRoteiro r;
  r.Falha = TFalha::Atraso;
  r.AtrasoMs = 600000;  // ended early by the client leaving or the authority stopping
  return r;
}

// The facade's failure text: codes, the URL, then the transport's message.
void ExpectFalhaDeTransporte(const std::string& msg, const std::string& url, const std::string& trecho) {
  EXPECT_EQ(msg.rfind("Erro Interno: ", 0), 0u) << msg;
  EXPECT_NE(msg.find("\r\nErro HTTP: 0\r\nURL: " + url + "\r\n" + trecho), std::string::npos) << msg;
}

TEST(TransporteNaAutoridade, PostComCertificadoRecebeCorpoRoteirizado) {
  auto sefaz = Autoridade();
  TRoteiro roteiro;
  roteiro.TemCorpo = true;
  roteiro.Corpo = "<corpo>roteirizado: ação</corpo>";
  roteiro.ContentType = "application/soap+xml; charset=utf-8";
  sefaz->Roteirizar(TServico::StatusServico, roteiro);

  TDFeSSL ssl;
  teste::ConfigurarEnvio(ssl);
  EXPECT_EQ(ssl.Enviar(kEnvelope, sefaz->URL("/ws/status"), kAcao), roteiro.Corpo);
  EXPECT_EQ(ssl.HTTPResultCode(), 200);

  const auto registros = sefaz->Registros();
  ASSERT_EQ(registros.size(), 1u);
  EXPECT_EQ(registros[0].Servico, TServico::StatusServico);
  EXPECT_EQ(registros[0].Corpo, kEnvelope);
  EXPECT_EQ(registros[0].VersaoSoap, 12);
  EXPECT_NE(registros[0].CertificadoCliente.find("EMPRESA TESTE LTDA:11222333000181"), std::string::npos)
      << registros[0].CertificadoCliente;
}

TEST(TransporteNaAutoridade, SemCertificadoDoClienteOuServidorDeOutraAC) {
  {
    SCOPED_TRACE("sem certificado do cliente");
    auto sefaz = Autoridade();
    TDFeSSL ssl;
    teste::ConfigurarEnvio(ssl);
    ssl.UseCertificateHTTP = false;
    const std::string url = sefaz->URL("/ws/status");
    // TLS 1.2: the authority refuses the handshake itself.
    ExpectFalhaDeTransporte(MensagemDe([&] { ssl.Enviar(kEnvelope, url, kAcao); }), url,
                            "Falha Enviando a Requisição. Erro: 35 - ");
    EXPECT_EQ(ssl.InternalErrorCode(), 35);
    EXPECT_EQ(sefaz->TotalRegistros(), 0u);
  }
  {
    SCOPED_TRACE("servidor de outra AC");
    auto c = teste::ConfiguracaoAutoridade();
    c.CertificadoServidor = Pki().servidorOutraCa.pem;
    c.ChaveServidor = Pki().servidorOutraCa.chave;
    auto sefaz = Autoridade(c);
    TDFeSSL ssl;
    teste::ConfigurarEnvio(ssl);
    const std::string url = sefaz->URL("/ws/status");
    ExpectFalhaDeTransporte(MensagemDe([&] { ssl.Enviar(kEnvelope, url, kAcao); }), url,
                            "Falha Enviando a Requisição. Erro: 60 - ");
    EXPECT_EQ(ssl.InternalErrorCode(), 60);
    EXPECT_EQ(sefaz->TotalRegistros(), 0u);
  }
}

TEST(TransporteNaAutoridade, TempoEsgotadoDoTransporte) {
  auto sefaz = Autoridade();
  sefaz->Roteirizar(TServico::StatusServico, Atraso());
  TDFeSSL ssl;
  teste::ConfigurarEnvio(ssl);
  // libcurl keeps its own clock: three seconds of real wait, long enough for
  // the handshake of a loaded machine to end well before it.
  ssl.TimeOut = 3000;
  const std::string url = sefaz->URL("/ws/status");
  ExpectFalhaDeTransporte(MensagemDe([&] { ssl.Enviar(kEnvelope, url, kAcao); }), url,
                          "Falha ao Receber Resposta. Erro: 28 - TimeOut de Requisição");
  EXPECT_EQ(ssl.InternalErrorCode(), 28);
  EXPECT_EQ(sefaz->TotalRegistros(), 1u);  // the request arrived; the reply never did
}

TEST(TransporteNaAutoridade, AbortarDeOutraThread) {
  auto sefaz = Autoridade();
  sefaz->Roteirizar(TServico::StatusServico, Atraso());
  TDFeSSL ssl;
  teste::ConfigurarEnvio(ssl);
  ssl.TimeOut = 60000;
  const std::string url = sefaz->URL("/ws/status");

  std::string msg;
  std::thread envio([&] { msg = MensagemDe([&] { ssl.Enviar(kEnvelope, url, kAcao); }); });
  // The authority records a request before it starts holding the reply.
  for (int i = 0; i < 5000 && sefaz->TotalRegistros() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(sefaz->TotalRegistros(), 1u);
  const auto inicio = std::chrono::steady_clock::now();
  ssl.SSLHttpClass().Abortar();
  envio.join();
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5));
  ExpectFalhaDeTransporte(msg, url, "Conexão foi abortada\r\n");
  EXPECT_EQ(ssl.HTTPResultCode(), 0);

  // Only that exchange ended: the next one gets the authority's own reply.
  EXPECT_NE(ssl.Enviar(kEnvelope, url, kAcao).find("<cStat>107</cStat>"), std::string::npos);
}

}  // namespace
}  // namespace vizu
