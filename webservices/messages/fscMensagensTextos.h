// Texts that several message writers and readers use, written once.
// Private to the web-services library.
#pragma once

namespace vizu::mensagens {

inline constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
inline constexpr const char* kConteudoInvalido = "Conteúdo inválido";

}  // namespace vizu::mensagens
