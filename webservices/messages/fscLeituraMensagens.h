// What the readers of the authority's messages share: the text in the form
// the reader searches (no namespace prefixes, one way of writing a tag) and
// the elements of one name taken in order in a single pass.
#pragma once

#include <string>

#include "foundation/base/Currency.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscLeitor.h"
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

// Runs a read that returns whether it found its group: false as well when
// it throws (invalid content of a typed element; what was read until then
// stays). The reader's current group is emptied either way.
template <class F>
bool LerProtegido(TLeitor& leitor, F&& ler) {
  bool resultado = false;
  try {
    resultado = ler();
  } catch (...) {
    resultado = false;
  }
  leitor.Grupo.clear();
  return resultado;
}

// Typed reads inside the reader's current group.
struct TCampos {
  TLeitor& l;
  std::string Str(std::string_view tag) { return l.rCampo(tcStr, tag).Texto(); }
  int Int(std::string_view tag) { return static_cast<int>(l.rCampo(tcInt, tag).Inteiro()); }
  std::int64_t Int64(std::string_view tag) { return l.rCampo(tcInt64, tag).Inteiro(); }
  double Dec(TfscTipoCampo tipo, std::string_view tag) { return l.rCampo(tipo, tag).Decimal(); }
  Currency Moeda(std::string_view tag) { return MoedaOuZero(Dec(tcDe2, tag)); }
  TDateTime Data(std::string_view tag) { return l.rCampo(tcDatHor, tag).DataHora(); }
  // The first element's text, or the second's when that is empty.
  std::string CNPJCPF(std::string_view cnpj, std::string_view cpf) {
    std::string r = Str(cnpj);
    return r.empty() ? Str(cpf) : r;
  }
  TfscTipoAmbiente Ambiente() {
    bool ok = false;
    return TextoParaTipoAmbiente(ok, Str("tpAmb"));
  }
  void Grupo(std::string_view texto) { l.Grupo.assign(texto); }
};

}  // namespace vizu::leitura
