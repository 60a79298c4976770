/*
 * Serves HTTPS on the loopback interface for tests: the constructor builds an OpenSSL context from
 * the options and starts a thread whose EscutaLoopback loop calls Atender for each accepted
 * socket, after setting 10-s receive and send timeouts. Atender does the handshake, keeps the
 * client certificate's subject, reads one HTTP request, appends it to pedidos_ under mutex_, then
 * answers as the handler's RespostaTLS says. The test thread reads pedidos_ under that same mutex,
 * and the failure counters are atomics. The destructor stops the listener, joins the thread and
 * only then frees the context.
 */
#include "webservices/ServidorTLSTeste.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "webservices/PKITeste.h"

#include <cerrno>
#include <csignal>
#include <chrono>
#include <stdexcept>

namespace vizu::teste {

namespace {

// A stuck client must not hang the test run.
constexpr int kEsperaS = 10;

// Repeats SSL_write until every byte is sent; false at the first error or closed connection, a
// result the caller ignores.
bool EscreverTudo(SSL* ssl, const std::string& dados) {
  std::size_t enviado = 0;
  while (enviado < dados.size()) {
    int n = SSL_write(ssl, dados.data() + enviado, static_cast<int>(dados.size() - enviado));
    if (n <= 0) return false;
    enviado += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

ServidorTLSTeste::Opcoes OpcoesDaPki(bool exigirCliente) {
  ServidorTLSTeste::Opcoes o;
  o.certificado = Pki().servidor.pem;
  o.chave = Pki().servidor.chave;
  if (exigirCliente) o.caClientes = Pki().caPem;
  return o;
}

ServidorTLSTeste::ServidorTLSTeste(Opcoes opcoes, Tratador tratador) : tratador_(std::move(tratador)) {
  // OpenSSL writes to the socket with write(): a client that left must not
  // end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  ctx_ = SSL_CTX_new(TLS_server_method());
  // The || chain stops at the first failure; the context is freed before the throw, and
  // SSL_CTX_free accepts null.
  if (ctx_ == nullptr || SSL_CTX_use_certificate_chain_file(ctx_, opcoes.certificado.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx_, opcoes.chave.c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(ctx_);
    throw std::runtime_error("servidor TLS: certificado " + opcoes.certificado);
  }
  if (!opcoes.caClientes.empty()) {
    SSL_CTX_load_verify_locations(ctx_, opcoes.caClientes.c_str(), nullptr);
    // With FAIL_IF_NO_PEER_CERT, a client with no certificate, or with one not verifiable against
    // caClientes, fails the handshake.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }
  if (opcoes.versaoMinima != 0) SSL_CTX_set_min_proto_version(ctx_, opcoes.versaoMinima);
  if (opcoes.versaoMaxima != 0) SSL_CTX_set_max_proto_version(ctx_, opcoes.versaoMaxima);

  // The lambda captures this, so ctx_ and the options must be set up before the thread starts.
  thread_ = std::thread([this] {
    escuta_.Laco([this](int fd) {
      timeval espera{kEsperaS, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &espera, sizeof espera);
      Atender(fd);
    });
  });
}

// Parar comes first so the loop returns and the join can end; the context is freed only after no
// connection can use it.
ServidorTLSTeste::~ServidorTLSTeste() {
  escuta_.Parar();
  if (thread_.joinable()) thread_.join();
  SSL_CTX_free(ctx_);
}

std::string ServidorTLSTeste::URL(const std::string& caminho) const {
  return "https://127.0.0.1:" + std::to_string(Porta()) + caminho;
}

std::string ServidorTLSTeste::URLLocalhost(const std::string& caminho) const {
  return "https://localhost:" + std::to_string(Porta()) + caminho;
}

std::vector<PedidoTLS> ServidorTLSTeste::Pedidos() const {
  std::lock_guard<std::mutex> trava(mutex_);
  return pedidos_;
}

// Checks every 2 ms, for at most kEsperaS (10 s).
bool ServidorTLSTeste::EsperarPedidos(std::size_t n) const {
  auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(kEsperaS);
  while (std::chrono::steady_clock::now() < limite) {
    {
      std::lock_guard<std::mutex> trava(mutex_);
      if (pedidos_.size() >= n) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

void ServidorTLSTeste::Atender(int fd) {
  SSL* ssl = SSL_new(ctx_);
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) != 1) {
    ++falhasTLS_;
    ERR_clear_error();
    SSL_free(ssl);
    return;
  }

  PedidoTLS pedido;
  // get1 takes a reference, hence the X509_free; the subject is cut to 511 characters.
  if (X509* cert = SSL_get1_peer_certificate(ssl)) {
    char nome[512];
    X509_NAME_oneline(X509_get_subject_name(cert), nome, sizeof nome);
    pedido.CertificadoCliente = nome;
    X509_free(cert);
  }

  char buf[8192];
  // Appends at most 8192 bytes per call; false on error, timeout or a closed connection.
  auto ler = [&](std::string& dados) -> bool {
    int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return false;
    dados.append(buf, static_cast<std::size_t>(n));
    return true;
  };
  if (!LerRequisicaoHTTP(ler, pedido)) {
    // The client left during the handshake's last steps (a TLS 1.3 server
    // sees a missing client certificate only here).
    ++falhasTLS_;
    ERR_clear_error();
    SSL_free(ssl);
    return;
  }
  {
    std::lock_guard<std::mutex> trava(mutex_);
    pedidos_.push_back(pedido);
  }

  // The request is recorded before the handler runs, and the handler runs without the lock.
  RespostaTLS resp = tratador_(pedido);
  switch (resp.acao) {
    case RespostaTLS::Acao::Segurar: {
      for (;;) {
        // Waits on the client and on the listener's stop descriptor; a timeout, a poll error or a
        // stop ends the hold, and data from the client is read and discarded.
        pollfd fds[2] = {{fd, POLLIN, 0}, {escuta_.FdParada(), POLLIN, 0}};
        if (::poll(fds, 2, kEsperaS * 1000) <= 0 || fds[1].revents != 0) break;
        if (SSL_read(ssl, buf, sizeof buf) <= 0) {
          ++desistencias_;
          break;
        }
      }
      break;
    }
    case RespostaTLS::Acao::Derrubar:
      break;
    case RespostaTLS::Acao::Responder:
    case RespostaTLS::Acao::Truncar: {
      std::string saida = "HTTP/1.1 " + std::to_string(resp.Status) + " " + resp.Motivo + "\r\n";
      for (const auto& [n, v] : resp.Cabecalhos) saida += n + ": " + v + "\r\n";
      // Truncar announces 100 bytes more than it sends, e.g. a 50-byte body with Content-Length
      // 150, and sends no close_notify.
      std::size_t anunciado = resp.Corpo.size() + (resp.acao == RespostaTLS::Acao::Truncar ? 100 : 0);
      saida += "Content-Length: " + std::to_string(anunciado) + "\r\n";
      saida += "Connection: close\r\n\r\n" + resp.Corpo;
      EscreverTudo(ssl, saida);
      if (resp.acao == RespostaTLS::Acao::Responder) SSL_shutdown(ssl);
      break;
    }
  }
  // Clears OpenSSL's per-thread error queue so this connection's errors do not reach the next
  // connection on the thread.
  ERR_clear_error();
  SSL_free(ssl);
}

}  // namespace vizu::teste
