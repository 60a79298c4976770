// Internal helpers that bind a typed enumeration to its code table.
#pragma once

#include "foundation/fiscal/fscConversao.h"

namespace vizu::detalhe {

template <typename E>
std::string ImprimirPorTabela(E v, std::span<const TLinhaEnumerado> tabela) {
  return EnumeradoParaTexto(static_cast<std::uint8_t>(v), tabela);
}

template <typename E>
E LerPorTabela(bool& ok, std::string_view s, std::span<const TLinhaEnumerado> tabela) {
  return static_cast<E>(TextoParaEnumerado(ok, s, tabela));
}

}  // namespace vizu::detalhe
