// User-only secrets files: reading with the ownership and mode checks, and
// whole-file rewriting through a private temporary file.
#include "webservices/security/VIZuDFeSegredos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

namespace fs = std::filesystem;

namespace {

// Turns an errno value into its message through the generic category, so the stat, mkstemp, write
// and rename failures below all read the same way.
std::string MensagemErro(int erro) { return std::error_code(erro, std::generic_category()).message(); }

// Closes a POSIX descriptor on scope exit.
struct TDescritor {
  int fd = -1;
  // Closes the descriptor on every exit from Gravar, including the throws from falhar, so the
  // temporary file's handle is never left open; -1 means nothing to close.
  ~TDescritor() {
    if (fd >= 0) ::close(fd);
  }
};

// Refuses a name that LerArquivoDeSegredos could not give back unchanged: a leading "#" makes it a
// comment line, an "=" moves the split point, a line break splits the line, and a name that Aparar
// would change is refused as well.
bool NomeValido(std::string_view nome) {
  if (nome.empty() || nome.front() == '#') return false;
  return nome.find_first_of("=\r\n") == std::string_view::npos && Aparar(nome) == nome;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> LerArquivoDeSegredos(const std::string& arquivo,
                                                                      std::string_view descricao) {
  std::vector<std::pair<std::string, std::string>> linhas;
  struct stat st {};
  if (::stat(arquivo.c_str(), &st) != 0) {
    // A missing file counts as an empty one, so the first Gravar starts from no pairs.
    if (errno == ENOENT) return linhas;
    throw EVIZuDFeException(std::string(descricao) + " \"" + arquivo + "\" ilegível: " + MensagemErro(errno));
  }
  // The mask 077 holds every group and other permission bit: mode 0640 leaves 040 and is refused,
  // while 0600 and 0400 leave 0 and pass; the owner must also be the effective user.
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    throw EVIZuDFeException(std::string(descricao) + " \"" + arquivo +
                            "\" recusado: deve pertencer ao usuário e ter permissão 0600");
  }
  std::ifstream f(arquivo, std::ios::binary);
  if (!f) throw EVIZuDFeException(std::string(descricao) + " \"" + arquivo + "\" ilegível");
  std::string linha;
  while (std::getline(f, linha)) {
    // Drops a trailing carriage return, so a file saved with CRLF endings gives the same values.
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (linha.empty() || linha[0] == '#') continue;
    std::size_t igual = linha.find('=');
    // A line with no "=" is skipped. The split is at the first "=", so "a=b=c" gives the name "a"
    // and the value "b=c". Repeated names are all kept, in file order.
    if (igual == std::string::npos) continue;
    linhas.emplace_back(linha.substr(0, igual), linha.substr(igual + 1));
  }
  return linhas;
}

std::string ArquivoDeSegredosPadrao() {
  if (const char* v = std::getenv("VIZU_SECRETS_FILE"); v != nullptr && *v != '\0') return v;
  const char* home = std::getenv("HOME");
  std::string pasta = (home != nullptr && *home != '\0') ? home : ".";
  return pasta + "/.config/vizu/configuracoes.segredos";
}

namespace {
constexpr std::string_view kDescricao = "Arquivo de segredos da configuração";
}

std::string TCofreSegredos::Ler(std::string_view nome) const {
  // Rereads the file on every call; when a name appears twice, the first line wins.
  for (const auto& [n, v] : LerArquivoDeSegredos(FArquivo, kDescricao)) {
    if (n == nome) return v;
  }
  // A missing name and a line such as "a=" both give the empty string.
  return "";
}

void TCofreSegredos::Gravar(std::string_view nome, std::string_view valor) {
  if (!NomeValido(nome)) throw EVIZuDFeException("Nome de segredo inválido: \"" + std::string(nome) + "\"");
  if (valor.find_first_of("\r\n") != std::string_view::npos) {
    throw EVIZuDFeException("Segredo \"" + std::string(nome) + "\" com quebra de linha");
  }
  // Comment lines and lines without "=" are not returned by the reader, so the rewritten file
  // holds only name=value pairs.
  auto linhas = LerArquivoDeSegredos(FArquivo, kDescricao);
  bool achou = false;
  bool mudou = false;
  std::string texto;
  for (auto& [n, v] : linhas) {
    if (n == nome) {
      // Later copies of the name are dropped, and an empty value drops every copy. For example,
      // "a=1" and "a=2" with Gravar("a","3") give one line "a=3", and mudou is true because the
      // second copy is gone.
      if (achou || valor.empty()) {
        mudou = true;
        continue;
      }
      mudou = mudou || v != valor;
      v = std::string(valor);
      achou = true;
    }
    texto += n + "=" + v + "\n";
  }
  if (!achou && !valor.empty()) {
    texto += std::string(nome) + "=" + std::string(valor) + "\n";
    mudou = true;
  }
  // Writing the same value again, or removing a name that is absent, leaves the file untouched.
  if (!mudou) return;

  const fs::path destino(FArquivo);
  if (destino.has_parent_path() && !fs::exists(destino.parent_path())) {
    std::error_code ec;
    fs::create_directories(destino.parent_path(), ec);
    if (ec) {
      throw EVIZuDFeException(std::string(kDescricao) + ": não foi possível criar a pasta \"" +
                              destino.parent_path().string() + "\": " + ec.message());
    }
    // Only a folder created by this call is set to owner-only; an existing folder keeps its mode.
    fs::permissions(destino.parent_path(), fs::perms::owner_all, fs::perm_options::replace, ec);
  }

  // A private temporary file in the same folder, so that the rename is
  // atomic and the secrets are never readable by others, even for a moment.
  std::string modelo = FArquivo + ".XXXXXX";
  TDescritor t;
  // mkstemp replaces the six X's with a unique suffix and creates the file exclusively.
  t.fd = ::mkstemp(modelo.data());
  if (t.fd < 0) {
    throw EVIZuDFeException(std::string(kDescricao) + " \"" + FArquivo + "\" não gravado: " + MensagemErro(errno));
  }
  // Removes the temporary file before throwing, so the destination still holds its previous
  // contents.
  auto falhar = [&](int erro) {
    ::unlink(modelo.c_str());
    throw EVIZuDFeException(std::string(kDescricao) + " \"" + FArquivo + "\" não gravado: " + MensagemErro(erro));
  };
  if (::fchmod(t.fd, 0600) != 0) falhar(errno);
  std::string_view resto = texto;
  while (!resto.empty()) {
    ssize_t n = ::write(t.fd, resto.data(), resto.size());
    // An interrupted write is retried, and a short write only advances past the bytes it wrote.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) falhar(errno);
    resto.remove_prefix(static_cast<std::size_t>(n));
  }
  // The bytes reach the disk before the rename, so the renamed file is never a partial one.
  if (::fsync(t.fd) != 0) falhar(errno);
  // rename replaces any old file in a single step within the same folder.
  if (::rename(modelo.c_str(), FArquivo.c_str()) != 0) falhar(errno);
}

}  // namespace vizu
