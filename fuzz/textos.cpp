// Entity decoding and encoding conversions: XML entities both ways, the
// reader's value decoding, UTF-8 / UTF-16 / Windows-1252 conversions and
// markup removal, on any bytes.
#include <string>

#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "fuzz/FuzzComum.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  const std::string_view texto = fuzz::Texto(dados, tamanho);
  DecodificarTextoXml(texto);
  ConverterEntidadesXml(texto, TDirecaoEntidades::Decodificar, TCodificacaoOrigem::UTF8);
  ConverterEntidadesXml(texto, TDirecaoEntidades::Decodificar, TCodificacaoOrigem::Ansi);
  ConverterEntidadesXml(texto, TDirecaoEntidades::Escapar);
  const std::string escapado = EscaparXml(texto);
  if (Utf8Valido(texto)) VIZU_FUZZ_EXIGIR(DecodificarTextoXml(escapado).size() <= texto.size() + 1);
  XmlUTF8ParaTexto(texto);
  RetirarDeclaracaoXml(texto, true);
  DeclaracaoXml(texto);
  RetirarMarcacoes(texto);
  BytesParaTexto(texto);
  Utf16ParaTexto(texto, tamanho & 1);
  AnsiParaTexto(texto);
  TextoParaAnsi(texto);
  AjustarParaAnsi(texto);
  Utf8ParaCodigos(texto);
  PrepararTextoXml(true, texto, true, true, ";");
  return 0;
}
