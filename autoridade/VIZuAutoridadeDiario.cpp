// The local authority's append-only journal: whole lines flushed to the
// disk, a partial last line cut off on opening, compaction by a temporary
// file renamed over the journal, and a lock file that keeps a second
// authority out of the folder.
#include "autoridade/VIZuAutoridadeDiario.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace vizu::autoridade {

namespace {

namespace fs = std::filesystem;

std::runtime_error Erro(const std::string& oque, const std::string& caminho, int erro) {
  return std::runtime_error(oque + " \"" + caminho + "\": " + std::strerror(erro));
}

// Writes every byte, going on after a partial write or a signal.
bool EscreverTudo(int fd, const std::string& dados) {
  std::size_t feito = 0;
  while (feito < dados.size()) {
    const ssize_t n = ::write(fd, dados.data() + feito, dados.size() - feito);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    feito += static_cast<std::size_t>(n);
  }
  return true;
}

// A rename or a new file lasts across a crash once its folder is flushed.
void SincronizarPasta(const std::string& pasta) {
  const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

TDiario::~TDiario() { Fechar(); }

std::vector<std::string> TDiario::Abrir(const std::string& pasta) {
  Fechar();
  pasta_ = pasta;
  caminho_ = (fs::path(pasta) / kNomeArquivo).string();
  const std::string trava = (fs::path(pasta) / "estado-autoridade.trava").string();
  fdTrava_ = ::open(trava.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fdTrava_ < 0) throw Erro("trava do estado da autoridade", trava, errno);
  if (::flock(fdTrava_, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fdTrava_);
    fdTrava_ = -1;
    if (e == EWOULDBLOCK)
      throw std::runtime_error("pasta de registros \"" + pasta + "\" em uso por outra autoridade");
    throw Erro("trava do estado da autoridade", trava, e);
  }

  fd_ = ::open(caminho_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    const int e = errno;
    Fechar();
    throw Erro("estado da autoridade", caminho_, e);
  }
  std::string conteudo;
  char bloco[65536];
  for (;;) {
    const ssize_t n = ::pread(fd_, bloco, sizeof bloco, static_cast<off_t>(conteudo.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      Fechar();
      throw Erro("estado da autoridade", caminho_, e);
    }
    if (n == 0) break;
    conteudo.append(bloco, static_cast<std::size_t>(n));
  }
  // A line not ended was being written when the process stopped: it never
  // counted (its reply had not left), and new lines must not join it.
  const std::size_t fimCompleto = conteudo.rfind('\n') == std::string::npos ? 0 : conteudo.rfind('\n') + 1;
  if (fimCompleto < conteudo.size()) {
    if (::ftruncate(fd_, static_cast<off_t>(fimCompleto)) != 0) {
      const int e = errno;
      Fechar();
      throw Erro("estado da autoridade", caminho_, e);
    }
    ::fdatasync(fd_);
    conteudo.resize(fimCompleto);
  }
  std::vector<std::string> linhas;
  std::size_t inicio = 0;
  while (inicio < conteudo.size()) {
    const std::size_t fim = conteudo.find('\n', inicio);
    if (fim > inicio) linhas.push_back(conteudo.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }
  return linhas;
}

void TDiario::Reescrever(const std::vector<std::string>& linhas) {
  if (fd_ < 0) throw std::runtime_error("estado da autoridade não aberto");
  const std::string temporario = caminho_ + ".tmp";
  std::string dados;
  for (const auto& l : linhas) dados += l + "\n";
  const int fd = ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw Erro("estado da autoridade", temporario, errno);
  if (!EscreverTudo(fd, dados) || ::fsync(fd) != 0) {
    const int e = errno;
    ::close(fd);
    ::unlink(temporario.c_str());
    throw Erro("estado da autoridade", temporario, e);
  }
  ::close(fd);
  if (::rename(temporario.c_str(), caminho_.c_str()) != 0) {
    const int e = errno;
    ::unlink(temporario.c_str());
    throw Erro("estado da autoridade", caminho_, e);
  }
  SincronizarPasta(pasta_);
  const int novo = ::open(caminho_.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  if (novo < 0) {
    // The old file is gone from the folder: writing on to it would lose
    // every later line, so the journal is closed instead.
    const int e = errno;
    Fechar();
    throw Erro("estado da autoridade", caminho_, e);
  }
  ::close(fd_);
  fd_ = novo;
}

void TDiario::Acrescentar(const std::string& linha) {
  if (fd_ < 0) throw std::runtime_error("estado da autoridade não aberto");
  if (linha.find('\n') != std::string::npos) throw std::invalid_argument("linha do estado com quebra de linha");
  struct stat antes{};
  const bool temTamanho = ::fstat(fd_, &antes) == 0;
  if (!EscreverTudo(fd_, linha + "\n") || ::fdatasync(fd_) != 0) {
    const int e = errno;
    // A line written in part must not join the next one: cut it off.
    if (temTamanho) ::ftruncate(fd_, antes.st_size);
    throw Erro("estado da autoridade", caminho_, e);
  }
}

void TDiario::Fechar() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (fdTrava_ >= 0) {
    ::flock(fdTrava_, LOCK_UN);
    ::close(fdTrava_);
  }
  fdTrava_ = -1;
}

}  // namespace vizu::autoridade
