// Elements taken out of an XML text with the parser, each as a text of its
// own: the namespaces it uses declared on it, its content and signatures as
// they were. The services join such pieces into the documents they save
// (procEventoNFe, nfeProc, NFeDFe) instead of cutting the text by position,
// so prefixes, quoting and spacing of other servers do no harm.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vizu {

// Every element of the local name `nome` (any namespace prefix), in
// document order, outermost ones only (an element inside a match is not a
// match of its own). Empty when the text is not well-formed XML. Entities
// are not expanded, no DTD nor anything from the network is loaded.
std::vector<std::string> ElementosXml(std::string_view xml, std::string_view nome);

// The element children of the first element `nome`, each as ElementosXml
// writes them, joined; empty when there is none.
std::string ConteudoElementoXml(std::string_view xml, std::string_view nome);

// The value of the attribute `atributo` of the first element `nome`; empty
// when either is missing.
std::string AtributoElementoXml(std::string_view xml, std::string_view nome, std::string_view atributo);

}  // namespace vizu
