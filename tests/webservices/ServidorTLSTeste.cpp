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
#include <chrono>
#include <stdexcept>

namespace vizu::teste {

namespace {

// A stuck client must not hang the test run.
constexpr int kEsperaS = 10;

std::string Minusculas(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Aparar(const std::string& s) {
  auto i = s.find_first_not_of(" \t");
  if (i == std::string::npos) return {};
  auto f = s.find_last_not_of(" \t\r\n");
  return s.substr(i, f - i + 1);
}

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

std::string PedidoTLS::Cabecalho(const std::string& nome) const {
  for (const auto& [n, v] : Cabecalhos)
    if (Minusculas(n) == Minusculas(nome)) return v;
  return {};
}

int PedidoTLS::Posicao(const std::string& nome) const {
  for (std::size_t i = 0; i < Cabecalhos.size(); ++i)
    if (Minusculas(Cabecalhos[i].first) == Minusculas(nome)) return static_cast<int>(i);
  return -1;
}

ServidorTLSTeste::ServidorTLSTeste(Opcoes opcoes, Tratador tratador) : tratador_(std::move(tratador)) {
  ctx_ = SSL_CTX_new(TLS_server_method());
  if (ctx_ == nullptr || SSL_CTX_use_certificate_chain_file(ctx_, opcoes.certificado.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx_, opcoes.chave.c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(ctx_);
    throw std::runtime_error("servidor TLS: certificado " + opcoes.certificado);
  }
  if (!opcoes.caClientes.empty()) {
    SSL_CTX_load_verify_locations(ctx_, opcoes.caClientes.c_str(), nullptr);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }
  if (opcoes.versaoMinima != 0) SSL_CTX_set_min_proto_version(ctx_, opcoes.versaoMinima);
  if (opcoes.versaoMaxima != 0) SSL_CTX_set_max_proto_version(ctx_, opcoes.versaoMaxima);

  escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in end{};
  end.sin_family = AF_INET;
  end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (escuta_ < 0 || ::bind(escuta_, reinterpret_cast<sockaddr*>(&end), sizeof end) != 0 ||
      ::listen(escuta_, 16) != 0 || ::pipe2(paraParar_, O_CLOEXEC) != 0) {
    if (escuta_ >= 0) ::close(escuta_);
    SSL_CTX_free(ctx_);
    throw std::runtime_error("servidor TLS: socket");
  }
  socklen_t tam = sizeof end;
  ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&end), &tam);
  porta_ = ntohs(end.sin_port);
  thread_ = std::thread([this] { Executar(); });
}

ServidorTLSTeste::~ServidorTLSTeste() {
  char b = 'x';
  (void)!::write(paraParar_[1], &b, 1);
  if (thread_.joinable()) thread_.join();
  ::close(escuta_);
  ::close(paraParar_[0]);
  ::close(paraParar_[1]);
  SSL_CTX_free(ctx_);
}

std::string ServidorTLSTeste::URL(const std::string& caminho) const {
  return "https://127.0.0.1:" + std::to_string(porta_) + caminho;
}

std::string ServidorTLSTeste::URLLocalhost(const std::string& caminho) const {
  return "https://localhost:" + std::to_string(porta_) + caminho;
}

std::vector<PedidoTLS> ServidorTLSTeste::Pedidos() const {
  std::lock_guard<std::mutex> trava(mutex_);
  return pedidos_;
}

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

void ServidorTLSTeste::Executar() {
  for (;;) {
    pollfd fds[2] = {{escuta_, POLLIN, 0}, {paraParar_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    int fd = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    timeval espera{kEsperaS, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &espera, sizeof espera);
    Atender(fd);
    ::close(fd);
  }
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
  if (X509* cert = SSL_get1_peer_certificate(ssl)) {
    char nome[512];
    X509_NAME_oneline(X509_get_subject_name(cert), nome, sizeof nome);
    pedido.CertificadoCliente = nome;
    X509_free(cert);
  }

  std::string dados;
  char buf[8192];
  auto ler = [&]() -> bool {
    int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return false;
    dados.append(buf, static_cast<std::size_t>(n));
    return true;
  };
  std::size_t fimCab;
  bool completo = true;
  while ((fimCab = dados.find("\r\n\r\n")) == std::string::npos) {
    if (!ler()) {
      completo = false;
      break;
    }
  }
  if (!completo) {
    // The client left during the handshake's last steps (a TLS 1.3 server
    // sees a missing client certificate only here).
    ++falhasTLS_;
    ERR_clear_error();
    SSL_free(ssl);
    return;
  }
  std::string cab = dados.substr(0, fimCab);
  std::size_t pos = cab.find("\r\n");
  std::string linha1 = cab.substr(0, pos);
  auto e1 = linha1.find(' ');
  auto e2 = linha1.find(' ', e1 + 1);
  pedido.Metodo = linha1.substr(0, e1);
  pedido.Alvo = linha1.substr(e1 + 1, e2 - e1 - 1);
  while (pos != std::string::npos) {
    std::size_t inicio = pos + 2;
    pos = cab.find("\r\n", inicio);
    std::string l = cab.substr(inicio, pos == std::string::npos ? std::string::npos : pos - inicio);
    auto dp = l.find(':');
    if (dp != std::string::npos) pedido.Cabecalhos.emplace_back(l.substr(0, dp), Aparar(l.substr(dp + 1)));
  }
  std::size_t tamanho = 0;
  std::string cl = pedido.Cabecalho("Content-Length");
  if (!cl.empty()) tamanho = std::stoul(cl);
  while (dados.size() < fimCab + 4 + tamanho)
    if (!ler()) break;
  pedido.Corpo = dados.substr(fimCab + 4, tamanho);
  {
    std::lock_guard<std::mutex> trava(mutex_);
    pedidos_.push_back(pedido);
  }

  RespostaTLS resp = tratador_(pedido);
  switch (resp.acao) {
    case RespostaTLS::Acao::Segurar: {
      for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {paraParar_[0], POLLIN, 0}};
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
      std::size_t anunciado = resp.Corpo.size() + (resp.acao == RespostaTLS::Acao::Truncar ? 100 : 0);
      saida += "Content-Length: " + std::to_string(anunciado) + "\r\n";
      saida += "Connection: close\r\n\r\n" + resp.Corpo;
      EscreverTudo(ssl, saida);
      if (resp.acao == RespostaTLS::Acao::Responder) SSL_shutdown(ssl);
      break;
    }
  }
  ERR_clear_error();
  SSL_free(ssl);
}

}  // namespace vizu::teste
