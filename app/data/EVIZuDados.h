// The failure of a database operation: the message (UTF-8, Portuguese where
// it is the program's own) is what the user reads; the driver's own text,
// when the message replaces it, is kept apart as the detail.
#pragma once

#include <stdexcept>
#include <string>

namespace vizu {

class EVIZuDados : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  EVIZuDados(const std::string& mensagem, std::string detalhe)
      : std::runtime_error(mensagem), FDetalhe(std::move(detalhe)) {}
  // The driver's text behind a message in the program's words ("" when the
  // message is the driver's text itself).
  const std::string& Detalhe() const { return FDetalhe; }

 private:
  std::string FDetalhe;
};

// The connection went between a change being sent and its answer, and the
// database could not say whether it kept the change: whoever acts on it
// must read the state back instead of taking the change for undone.
class EVIZuDadosIncerto : public EVIZuDados {
 public:
  using EVIZuDados::EVIZuDados;
};

}  // namespace vizu
