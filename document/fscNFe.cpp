/*
 * Builds text for the NF-e model: the version attribute of infNFe and the readable name of a
 * vehicle's fuel code. Numbers go through charconv, so the process locale never changes the
 * output.
 */
#include "document/fscNFe.h"

#include <array>
#include <charconv>
#include <string_view>

namespace vizu {

std::string TInfNFe::VersaoStr() const {
  const double armazenada = Versao.Armazenada();
  // Unset, zero, negative or NaN (the negated test catches NaN) gives 2.00, as TVersaoNFe reads.
  if (!(armazenada > 0)) return "versao=\"2.00\"";
  // Fixed two decimals with "." whatever the process locale.
  std::array<char, 64> buf{};
  auto [fim, erro] =
      std::to_chars(buf.data(), buf.data() + buf.size(), armazenada, std::chars_format::fixed, 2);
  // A conversion error falls back to 2.00; a stored 4.0 prints as 4.00.
  std::string texto = erro == std::errc() ? std::string(buf.data(), fim) : std::string("2.00");
  return "versao=\"" + texto + "\"";
}

namespace {

// The whole text as a decimal integer; 0 when it is not one.
int InteiroOuZero(std::string_view s) {
  int valor = 0;
  const char* ini = s.data();
  const char* fim = s.data() + s.size();
  // The plus sign is skipped because from_chars rejects it for integers.
  if (ini != fim && *ini == '+') ++ini;
  auto [p, erro] = std::from_chars(ini, fim, valor);
  // Empty text, trailing characters or overflow all give 0, so "2a" gives 0.
  if (erro != std::errc() || p != fim) return 0;
  return valor;
}

}  // namespace

std::string TveicProd::CombDescricao() const {
  static constexpr std::array<std::string_view, 18> kDescricoes = {
      "01 - ALCOOL",
      "02 - GASOLINA",
      "03 - DIESEL",
      "04 - GASOGENIO",
      "05 - GAS METANO",
      "06 - ELETRICO/FONTE INTERNA",
      "07 - ELETRICO/FONTE EXTERNA",
      "08 - GASOL/GAS NATURAL COMBUSTIVEL",
      "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
      "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
      "11 - VIDE/CAMPO/OBSERVACAO",
      "12 - ALCOOL/GAS NATURAL VEICULAR",
      "13 - GASOLINA/GAS NATURAL VEICULAR",
      "14 - DIESEL/GAS NATURAL VEICULAR",
      "15 - GAS NATURAL VEICULAR",
      "16 - ALCOOL/GASOLINA",
      "17 - GASOLINA/ALCOOL/GAS NATURAL",
      "18 - GASOLINA/ELETRICO",
  };
  // Codes 1 to 18 pick the entry by position ("03" gives index 2); any other text comes back
  // unchanged.
  const int codigo = InteiroOuZero(tpComb);
  if (codigo >= 1 && codigo <= static_cast<int>(kDescricoes.size()))
    return std::string(kDescricoes[static_cast<std::size_t>(codigo - 1)]);
  return tpComb;
}

}  // namespace vizu
