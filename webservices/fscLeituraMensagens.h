// What the readers of the authority's messages share: the text in the form
// the reader searches (no namespace prefixes, one way of writing a tag) and
// the elements of one name taken in order in a single pass.
#pragma once

#include <string>

#include "foundation/Currency.h"
#include <string_view>
#include <vector>

namespace vizu::leitura {

// Element names lose their namespace prefix and the blanks between the
// attributes of a tag shrink to one; contents and attribute values stay, but
// for the entity &apos;, written as &#39; so that the reader decodes it.
std::string TextoNormalizado(std::string_view texto);

// Every element `nome` of the text, in document order, each from its start
// tag through the first closing tag of its name after it (a self-closing
// tag alone); an element without a closing tag ends the list. Linear in the
// size of the text.
std::vector<std::string_view> Elementos(std::string_view texto, std::string_view nome);
// The first of them; empty when there is none.
std::string_view PrimeiroElemento(std::string_view texto, std::string_view nome);

// The text before the first start tag of `nome` (the whole text when there
// is none): the fields of a group that precede a nested group.
std::string_view AntesDe(std::string_view texto, std::string_view nome);

// A number read as money; 0 for what no money field holds (not finite, or
// beyond about 9e14).
Currency MoedaOuZero(double valor);

}  // namespace vizu::leitura
