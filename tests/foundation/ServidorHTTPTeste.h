// A small HTTP/1.1 server on the loopback interface for the download tests.
// It runs on its own thread, binds a free port, answers each request with
// what the test's handler returns (one request per connection) and records
// every request it received.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/LoopbackTeste.h"

namespace vizu::teste {

struct RespostaHTTP {
  int Status = 200;
  std::string Motivo = "OK";
  // Sent as given (name spelling included); Content-Length is added.
  std::vector<std::pair<std::string, std::string>> Cabecalhos;
  std::string Corpo;

  static RespostaHTTP Texto(std::string corpo, std::string contentType = "text/plain");
  static RespostaHTTP Redirecionar(int status, std::string location);
  static RespostaHTTP Erro(int status, std::string motivo, std::string corpo = "");
};

class ServidorHTTPTeste {
 public:
  using Tratador = std::function<RespostaHTTP(const RequisicaoHTTP&)>;

  explicit ServidorHTTPTeste(Tratador tratador);
  ~ServidorHTTPTeste();
  ServidorHTTPTeste(const ServidorHTTPTeste&) = delete;
  ServidorHTTPTeste& operator=(const ServidorHTTPTeste&) = delete;

  int Porta() const { return escuta_.Porta(); }
  // "http://127.0.0.1:port" followed by the path.
  std::string URL(const std::string& caminho = "/") const;
  // Another spelling of the same server (a different origin for the client).
  std::string URLLocalhost(const std::string& caminho = "/") const;

  std::size_t TotalRequisicoes() const;
  std::vector<RequisicaoHTTP> Requisicoes() const;
  // Requests whose path (without query) equals the given one.
  std::size_t ContarCaminho(const std::string& caminho) const;
  void ZerarContagem();

 private:
  void Atender(int fd);

  Tratador tratador_;
  EscutaLoopback escuta_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<RequisicaoHTTP> requisicoes_;
};

// An HTTPS server (python3 in a child process) with a self-signed
// certificate for 127.0.0.1 made by the openssl tool. "/redir" answers 302
// to the given location; any other path answers 200 "seguro".
class ServidorHTTPSTeste {
 public:
  explicit ServidorHTTPSTeste(const std::string& location = "/");
  ~ServidorHTTPSTeste();
  ServidorHTTPSTeste(const ServidorHTTPSTeste&) = delete;
  ServidorHTTPSTeste& operator=(const ServidorHTTPSTeste&) = delete;

  // False when python3 or openssl is not available.
  bool Disponivel() const { return porta_ > 0; }
  std::string URL(const std::string& caminho = "/") const;
  // The certificate (PEM) that verifies the server.
  std::string Certificado() const { return pasta_ + "/cert.pem"; }

 private:
  std::string pasta_;
  int pid_ = -1;
  int porta_ = 0;
};

// gzip and zlib compression for fixtures.
std::string CompactarGzip(const std::string& dados);
std::string CompactarZlib(const std::string& dados);

}  // namespace vizu::teste
