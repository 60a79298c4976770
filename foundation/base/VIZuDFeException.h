// Exceptions of the fiscal-document and web-service layers.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vizu {

// Root of the fiscal pack's own exceptions; carries only its message.
class EVIZuException : public std::runtime_error {
 public:
  explicit EVIZuException(const std::string& msg) : std::runtime_error(msg) {}
  explicit EVIZuException(const char* msg) : std::runtime_error(msg) {}
};

// A failure of the document or web-service layers that cannot go on; the
// message is Portuguese, for the user.
class EVIZuDFeException : public EVIZuException {
 public:
  // The message passed through TextoNativo.
  explicit EVIZuDFeException(std::string_view msg);
  // The message as given (the second argument is not used).
  EVIZuDFeException(std::string_view msg, int dummy);
};

// A certificate that does not allow its private key to be exported.
class EVIZuDFeExceptionNoPrivateKey : public EVIZuDFeException {
 public:
  using EVIZuDFeException::EVIZuDFeException;
};

// A failure of the NF-e component (and of the NF-e INI export).
class EVIZuNFeException : public EVIZuDFeException {
 public:
  using EVIZuDFeException::EVIZuDFeException;
};

}  // namespace vizu
