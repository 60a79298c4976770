// What the loopback test servers share (the plain server of the download
// tests and the TLS server of the web-service tests): the listening socket
// with its accept loop, and the reading of one HTTP/1.1 request.
// Header-only, so that every test program can use it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vizu::teste {

namespace detalhe {

inline std::string Minusculas(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

inline std::string Aparar(const std::string& s) {
  auto i = s.find_first_not_of(" \t");
  if (i == std::string::npos) return {};
  auto f = s.find_last_not_of(" \t\r\n");
  return s.substr(i, f - i + 1);
}

}  // namespace detalhe

struct RequisicaoHTTP {
  std::string Metodo;
  std::string Alvo;  // path and query as sent
  // In the order received, names as sent.
  std::vector<std::pair<std::string, std::string>> Cabecalhos;
  std::string Corpo;

  // Path without the query.
  std::string Caminho() const { return Alvo.substr(0, Alvo.find('?')); }
  // Position of a header among the received ones, the name compared
  // ignoring case; -1 when absent.
  int Posicao(const std::string& nome) const {
    for (std::size_t i = 0; i < Cabecalhos.size(); ++i)
      if (detalhe::Minusculas(Cabecalhos[i].first) == detalhe::Minusculas(nome)) return static_cast<int>(i);
    return -1;
  }
  bool TemCabecalho(const std::string& nome) const { return Posicao(nome) >= 0; }
  // The value of a header; "" when absent.
  std::string Cabecalho(const std::string& nome) const {
    int i = Posicao(nome);
    return i < 0 ? std::string() : Cabecalhos[static_cast<std::size_t>(i)].second;
  }
};

// Reads the head and the Content-Length body of one request. `ler` appends
// the next bytes it receives to its argument and returns false when there
// are none. False when the head did not arrive whole.
inline bool LerRequisicaoHTTP(const std::function<bool(std::string&)>& ler, RequisicaoHTTP& req) {
  std::string dados;
  std::size_t fimCab;
  while ((fimCab = dados.find("\r\n\r\n")) == std::string::npos)
    if (!ler(dados)) return false;
  std::string cab = dados.substr(0, fimCab);
  std::size_t pos = cab.find("\r\n");
  std::string linha1 = cab.substr(0, pos);
  auto e1 = linha1.find(' ');
  auto e2 = linha1.find(' ', e1 + 1);
  req.Metodo = linha1.substr(0, e1);
  req.Alvo = linha1.substr(e1 + 1, e2 - e1 - 1);
  while (pos != std::string::npos) {
    std::size_t inicio = pos + 2;
    pos = cab.find("\r\n", inicio);
    std::string l = cab.substr(inicio, pos == std::string::npos ? std::string::npos : pos - inicio);
    auto dp = l.find(':');
    if (dp != std::string::npos) req.Cabecalhos.emplace_back(l.substr(0, dp), detalhe::Aparar(l.substr(dp + 1)));
  }
  std::size_t tamanho = 0;
  std::string cl = req.Cabecalho("Content-Length");
  if (!cl.empty()) tamanho = std::stoul(cl);
  while (dados.size() < fimCab + 4 + tamanho)
    if (!ler(dados)) break;
  req.Corpo = dados.substr(fimCab + 4, tamanho);
  return true;
}

// A socket listening on 127.0.0.1 at a free port, and the loop that hands
// each accepted connection to the server until Parar.
class EscutaLoopback {
 public:
  EscutaLoopback() {
    escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in end{};
    end.sin_family = AF_INET;
    end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (escuta_ < 0 || ::bind(escuta_, reinterpret_cast<sockaddr*>(&end), sizeof end) != 0 ||
        ::listen(escuta_, 16) != 0 || ::pipe2(parar_, O_CLOEXEC) != 0) {
      if (escuta_ >= 0) ::close(escuta_);
      throw std::runtime_error("servidor de teste: socket");
    }
    socklen_t tam = sizeof end;
    ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&end), &tam);
    porta_ = ntohs(end.sin_port);
  }
  ~EscutaLoopback() {
    ::close(escuta_);
    ::close(parar_[0]);
    ::close(parar_[1]);
  }
  EscutaLoopback(const EscutaLoopback&) = delete;
  EscutaLoopback& operator=(const EscutaLoopback&) = delete;

  int Porta() const { return porta_; }
  // Readable once Parar was called: waits of the server poll it too.
  int FdParada() const { return parar_[0]; }
  void Parar() {
    char b = 'x';
    (void)!::write(parar_[1], &b, 1);
  }
  // Accepts one connection at a time and hands it to `atender`, which
  // must not close it.
  void Laco(const std::function<void(int fd)>& atender) {
    for (;;) {
      pollfd fds[2] = {{escuta_, POLLIN, 0}, {parar_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      int fd = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      atender(fd);
      ::close(fd);
    }
  }

 private:
  int escuta_ = -1;
  int parar_[2] = {-1, -1};
  int porta_ = 0;
};

}  // namespace vizu::teste
