// Enumerations of the security layer that lower layers also need.
//
// The digest enumeration lives here, below the security facade, so that the
// signature template of the foundation can choose its algorithms without the
// foundation depending on the security code above it.
#pragma once

#include <cstdint>

namespace vizu {

// Digest algorithm of hashes and signatures. dgstSHA and dgstSHA1 both mean
// SHA-1.
enum TSSLDgst : std::uint8_t {
  dgstMD2,
  dgstMD4,
  dgstMD5,
  dgstRMD160,
  dgstSHA,
  dgstSHA1,
  dgstSHA256,
  dgstSHA512
};

}  // namespace vizu
