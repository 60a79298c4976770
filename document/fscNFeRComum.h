// Helpers shared by the source files of the NF-e reader; not part of its
// interface.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/xml/fscLeitor.h"

namespace vizu::nfer {

// The path of every element of the text (in the form TextoParaLeitura
// gives) that the reader does not take into the document, such as
// "/NFe/infNFe/det[1]/imposto/IBSCBS", in the order of the text; what lies
// inside such an element is not listed apart. A repeating element's path
// names its occurrence among its siblings, from 1. One pass over the text.
ListaDeTextos ElementosNaoLidos(std::string_view texto);

// The whole text as a 32-bit decimal integer with an optional sign; throws
// EConversaoInvalida otherwise (an empty text included).
int InteiroEstrito(std::string_view texto);

// Position of the first occurrence of `busca` in `texto` from `de` on; npos
// when there is none. Much faster than a search by first character on XML,
// where "<" is everywhere.
std::size_t Buscar(std::string_view texto, std::string_view busca, std::size_t de = 0);

// Position of the first start tag of the element `nome` ("<nome>", "<nome "
// or "<nome/"), not of a longer name that begins alike; npos when none.
std::size_t BuscarAbertura(std::string_view texto, std::string_view nome);

// The text as the reader searches it: element names without namespace
// prefix, the blanks between the attributes of a tag shrunk to one space and
// none around "=" or before the end of the tag, comments and processing
// instructions dropped. Contents, attribute values and CDATA sections are
// kept as they are.
std::string TextoParaLeitura(std::string_view texto);

// Takes the reader's text away for the time it is replaced and puts it back
// when the guard goes, whether by return or by exception.
class TGuardaArquivo {
 public:
  explicit TGuardaArquivo(TLeitor& leitor)
      : leitor_(leitor), original_(std::move(leitor.Arquivo)) {}
  TGuardaArquivo(const TGuardaArquivo&) = delete;
  TGuardaArquivo& operator=(const TGuardaArquivo&) = delete;
  ~TGuardaArquivo() { leitor_.Arquivo = std::move(original_); }
  const std::string& Original() const { return original_; }

 private:
  TLeitor& leitor_;
  std::string original_;
};

}  // namespace vizu::nfer
