// Shared description of one code table for the parameterised table walk.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vizu::teste {

using FuncaoImprimir = std::function<std::string(std::uint8_t)>;
using FuncaoLer = std::function<std::uint8_t(bool&, std::string_view)>;

struct CasoEnumerado {
  std::string Nome;
  // Expected printed text of every declared ordinal, 0 upwards.
  std::vector<std::string> Textos;
  // Value a text without a matching row parses to.
  std::uint8_t Padrao = 0;
  // Whether the table carries the "" row for ordinal 255 (no value given).
  bool Tem255 = false;
  FuncaoImprimir Imprimir = {};  // empty for parse-only conversions
  FuncaoLer Ler = {};            // empty for print-only conversions
  // Texts that parse to a value although no value prints them.
  std::map<std::string, std::uint8_t> LeiturasExtras = {};
  // Ordinals whose printed text parses to another value.
  std::set<std::uint8_t> SemIdaEVolta = {};
};

inline void PrintTo(const CasoEnumerado& c, std::ostream* os) { *os << c.Nome; }

template <typename E>
FuncaoImprimir Imp(std::string (*f)(E)) {
  return [f](std::uint8_t o) { return f(static_cast<E>(o)); };
}

template <typename E>
FuncaoLer Le(E (*f)(bool&, std::string_view)) {
  return [f](bool& ok, std::string_view s) { return static_cast<std::uint8_t>(f(ok, s)); };
}

class TabelaDeCodigos : public ::testing::TestWithParam<CasoEnumerado> {};

inline std::string NomeDoCaso(const ::testing::TestParamInfo<CasoEnumerado>& info) {
  return info.param.Nome;
}

}  // namespace vizu::teste
