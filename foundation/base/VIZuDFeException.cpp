/*
 * Builds DFe exceptions, passing the message through TextoNativo or, with the int overload,
 * keeping it unchanged.
 */
#include "foundation/base/VIZuDFeException.h"

#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

EVIZuDFeException::EVIZuDFeException(std::string_view msg) : EVIZuException(TextoNativo(msg)) {}

EVIZuDFeException::EVIZuDFeException(std::string_view msg, int /*dummy*/)
    : EVIZuException(std::string(msg)) {}

}  // namespace vizu
