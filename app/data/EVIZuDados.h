// The failure of a database operation: the message (UTF-8, Portuguese where
// it is the program's own) carries the driver's reason.
#pragma once

#include <stdexcept>
#include <string>

namespace vizu {

class EVIZuDados : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vizu
