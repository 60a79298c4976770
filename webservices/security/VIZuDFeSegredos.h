// User-only secrets files: the passwords of the certificate store and the
// secrets of the configuration (certificate and proxy passwords, PKCS#12
// bytes, CSRT, CSC) live here and never in a shared settings file.
//
// A secrets file holds one "name=value" line per secret ("#" starts a
// comment). It must be a regular file owned by the user, readable and
// writable by nobody else (mode 0600); any other file is refused.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vizu {

// The "name=value" lines of a secrets file, in file order; none when the
// file does not exist. Throws EVIZuDFeException naming the file (and
// `descricao`, what the file holds) when it is not the user's own file of
// mode 0600 or cannot be read.
std::vector<std::pair<std::string, std::string>> LerArquivoDeSegredos(const std::string& arquivo,
                                                                      std::string_view descricao);

// The configuration's secrets file: $VIZU_SECRETS_FILE, else
// ~/.config/vizu/configuracoes.segredos.
std::string ArquivoDeSegredosPadrao();

// One secrets file, read and rewritten whole on each change.
class TCofreSegredos {
 public:
  explicit TCofreSegredos(std::string arquivo) : FArquivo(std::move(arquivo)) {}

  const std::string& Arquivo() const { return FArquivo; }

  // The value kept under the name; empty when there is none.
  std::string Ler(std::string_view nome) const;
  // Keeps the value under the name (an empty value removes the name). The
  // file is written anew beside the old one with mode 0600 and then put in
  // its place, so a failure leaves the previous file whole; its folder is
  // created (mode 0700) when missing. A name with "=", a line break or a
  // leading "#", or a value with a line break, is refused.
  void Gravar(std::string_view nome, std::string_view valor);

 private:
  std::string FArquivo;
};

}  // namespace vizu
