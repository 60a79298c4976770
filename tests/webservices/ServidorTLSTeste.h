// A small HTTPS server on the loopback interface for the transport tests.
// It runs on its own thread with OpenSSL, binds a free port, can require a
// client certificate from a given CA and pin TLS versions, answers each
// request (one per connection) with what the test's handler returns, or
// holds, drops or cuts the reply short, and records every request.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/LoopbackTeste.h"

namespace vizu::teste {

struct PedidoTLS : RequisicaoHTTP {
  // One-line subject of the client certificate; "" without one.
  std::string CertificadoCliente;
};

struct RespostaTLS {
  enum class Acao {
    Responder,  // status line, headers, Content-Length and body
    Segurar,    // no answer until the client gives up or the server stops
    Derrubar,   // the connection closed right after the request
    Truncar,    // a 200 that announces more body than it sends
  };
  Acao acao = Acao::Responder;
  int Status = 200;
  std::string Motivo = "OK";
  std::vector<std::pair<std::string, std::string>> Cabecalhos;
  std::string Corpo;
};

class ServidorTLSTeste {
 public:
  using Tratador = std::function<RespostaTLS(const PedidoTLS&)>;
  struct Opcoes {
    std::string certificado;  // PEM of the server certificate
    std::string chave;        // its key
    std::string caClientes;   // client certificates required from this CA; "" asks none
    int versaoMinima = 0;     // TLS1_2_VERSION...; 0 leaves OpenSSL's limit
    int versaoMaxima = 0;
  };

  ServidorTLSTeste(Opcoes opcoes, Tratador tratador);
  ~ServidorTLSTeste();
  ServidorTLSTeste(const ServidorTLSTeste&) = delete;
  ServidorTLSTeste& operator=(const ServidorTLSTeste&) = delete;

  int Porta() const { return escuta_.Porta(); }
  std::string URL(const std::string& caminho = "/") const;
  std::string URLLocalhost(const std::string& caminho = "/") const;

  std::vector<PedidoTLS> Pedidos() const;
  // Failed TLS handshakes (no or untrusted client certificate, version...).
  int FalhasTLS() const { return falhasTLS_; }
  // Held connections that the client closed.
  int Desistencias() const { return desistencias_; }
  // Waits up to 10 s until n requests arrived; false when they did not.
  bool EsperarPedidos(std::size_t n) const;

 private:
  void Atender(int fd);

  Tratador tratador_;
  SSL_CTX* ctx_ = nullptr;
  EscutaLoopback escuta_;
  std::atomic<int> falhasTLS_{0};
  std::atomic<int> desistencias_{0};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<PedidoTLS> pedidos_;
};

// The test PKI's server certificate for 127.0.0.1, asking client
// certificates from the test CA when `exigirCliente`.
ServidorTLSTeste::Opcoes OpcoesDaPki(bool exigirCliente = true);

}  // namespace vizu::teste
