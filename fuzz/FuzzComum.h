// What the fuzz targets share: the input cut into pieces, and a check that
// stops the run (as a crash libFuzzer reports) when a property fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace vizu::fuzz {

inline std::string_view Texto(const std::uint8_t* dados, std::size_t tamanho) {
  return {reinterpret_cast<const char*>(dados), tamanho};
}

// The input cut at each byte 0x00 into at most `n` pieces (the last keeps
// the rest); missing pieces are empty.
inline std::vector<std::string> Partes(std::string_view texto, std::size_t n) {
  std::vector<std::string> r;
  while (r.size() + 1 < n) {
    const std::size_t k = texto.find('\0');
    if (k == std::string_view::npos) break;
    r.emplace_back(texto.substr(0, k));
    texto.remove_prefix(k + 1);
  }
  r.emplace_back(texto);
  r.resize(n);
  return r;
}

[[noreturn]] inline void Falha(const char* o_que) {
  std::fprintf(stderr, "propriedade violada: %s\n", o_que);
  std::abort();
}

#define VIZU_FUZZ_EXIGIR(condicao) \
  do {                             \
    if (!(condicao)) ::vizu::fuzz::Falha(#condicao); \
  } while (0)

}  // namespace vizu::fuzz
