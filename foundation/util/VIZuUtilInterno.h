// Small helpers that several files of the foundation library share, written
// once. Private to the library: its files bring them in with a
// using-declaration.
#pragma once

#include <string_view>

namespace vizu::interno {

inline constexpr const char* kCRLF = "\r\n";

// The text without the characters #0..#32 around it, as a view.
inline std::string_view ApararVista(std::string_view s) {
  std::size_t i = 0, n = s.size();
  while (i < n && static_cast<unsigned char>(s[i]) <= 32) ++i;
  while (n > i && static_cast<unsigned char>(s[n - 1]) <= 32) --n;
  return s.substr(i, n - i);
}

}  // namespace vizu::interno
