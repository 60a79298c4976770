/*
 * Validates an XML text against an XSD from the schema folder with libxml2. A parser context loads
 * the schema, a validation context is built from it, and the text is parsed from memory and then
 * validated. One printf-style callback appends the messages from both schema loading and
 * validation to the same string, which is returned. Each libxml2 object is held by a unique_ptr
 * with its matching free function, so every return path releases what was created.
 */
#include "document/NFeEsquema.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "foundation/VIZuRecursos.h"

namespace vizu::teste {

namespace {

struct LiberarParserEsquema {
  void operator()(xmlSchemaParserCtxt* p) const { xmlSchemaFreeParserCtxt(p); }
};
struct LiberarEsquema {
  void operator()(xmlSchema* p) const { xmlSchemaFree(p); }
};
struct LiberarValidacao {
  void operator()(xmlSchemaValidCtxt* p) const { xmlSchemaFreeValidCtxt(p); }
};
struct LiberarDocumento {
  void operator()(xmlDoc* p) const { xmlFreeDoc(p); }
};

// Formats each message into a 1024-byte buffer, truncating longer ones, and appends it to the
// std::string passed as the context.
void ColetarErro(void* contexto, const char* formato, ...) {
  char linha[1024];
  va_list args;
  va_start(args, formato);
  std::vsnprintf(linha, sizeof linha, formato, args);
  va_end(args);
  *static_cast<std::string*>(contexto) += linha;
}

}  // namespace

std::string ErrosDeEsquema(const std::string& xml, const std::string& esquema) {
  const std::string caminho = vizu::PastaSchemasNFePadrao() + "/" + esquema;
  std::string erros;
  std::unique_ptr<xmlSchemaParserCtxt, LiberarParserEsquema> parser(
      xmlSchemaNewParserCtxt(caminho.c_str()));
  if (!parser) return "schema parser not created";
  xmlSchemaSetParserErrors(parser.get(), ColetarErro, ColetarErro, &erros);
  std::unique_ptr<xmlSchema, LiberarEsquema> schema(xmlSchemaParse(parser.get()));
  if (!schema) return "schema not loaded: " + erros;
  std::unique_ptr<xmlSchemaValidCtxt, LiberarValidacao> validacao(
      xmlSchemaNewValidCtxt(schema.get()));
  xmlSchemaSetValidErrors(validacao.get(), ColetarErro, ColetarErro, &erros);
  std::unique_ptr<xmlDoc, LiberarDocumento> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "nfe.xml", "UTF-8",
                    XML_PARSE_NONET));
  if (!doc) return "not well-formed";
  const int r = xmlSchemaValidateDoc(validacao.get(), doc.get());
  // A nonzero r means the document is invalid or an internal error occurred; when no message was
  // collected, a generic "invalid" is returned.
  if (r != 0 && erros.empty()) return "invalid";
  return r == 0 ? std::string() : erros;
}

}  // namespace vizu::teste
