// Texts that several parts of the NF-e writer report, written once so that
// they cannot drift apart. Private to the document library.
#pragma once

#include <string_view>

namespace vizu::nfew {

inline constexpr const char* kConteudoInvalido = "Conteúdo inválido";

// Descriptions of the ICMS fields that the tax groups share.
inline constexpr std::string_view kDescCST = "Código da situação tributária ";
inline constexpr std::string_view kDescVBC = "Valor da BC do ICMS";

}  // namespace vizu::nfew
