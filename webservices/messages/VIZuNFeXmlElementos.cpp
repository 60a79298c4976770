// Element extraction over libxml2: one parse, a walk without recursion (any
// depth of nesting is safe) and each match copied into a document of its
// own before it is written.
#include "webservices/messages/VIZuNFeXmlElementos.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

namespace vizu {

namespace {

struct LiberarDoc {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct LiberarBuffer {
  void operator()(xmlBuffer* b) const { xmlBufferFree(b); }
};
using DocPtr = std::unique_ptr<xmlDoc, LiberarDoc>;

const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

DocPtr Interpretar(std::string_view xml) {
  if (xml.empty() || xml.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  return DocPtr(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

bool EhElemento(const xmlNode* n, std::string_view nome) {
  return n->type == XML_ELEMENT_NODE && nome == C(n->name);
}

// The outermost elements `nome` under `raiz`, in document order.
std::vector<xmlNode*> Buscar(xmlNode* raiz, std::string_view nome, std::size_t limite = SIZE_MAX) {
  std::vector<xmlNode*> r;
  xmlNode* n = raiz;
  while (n != nullptr && r.size() < limite) {
    if (EhElemento(n, nome)) {
      r.push_back(n);
    } else if (n->type == XML_ELEMENT_NODE && n->children != nullptr) {
      n = n->children;
      continue;
    }
    // The next node after n outside its subtree, not leaving raiz.
    while (n != nullptr && n != raiz && n->next == nullptr) n = n->parent;
    if (n == nullptr || n == raiz) break;
    n = n->next;
  }
  return r;
}

// The element as a text of its own: copied into a new document, where the
// namespaces it uses from its ancestors are declared on it.
std::string ComoTexto(xmlNode* n) {
  DocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  if (!doc) return "";
  xmlNode* copia = xmlDocCopyNode(n, doc.get(), 1);
  if (copia == nullptr) return "";
  xmlDocSetRootElement(doc.get(), copia);
  std::unique_ptr<xmlBuffer, LiberarBuffer> buf(xmlBufferCreate());
  if (!buf) return "";
  xmlNodeDump(buf.get(), doc.get(), copia, 0, 0);
  return std::string(C(xmlBufferContent(buf.get())), static_cast<std::size_t>(xmlBufferLength(buf.get())));
}

}  // namespace

std::vector<std::string> ElementosXml(std::string_view xml, std::string_view nome) {
  std::vector<std::string> r;
  DocPtr doc = Interpretar(xml);
  if (!doc) return r;
  for (xmlNode* n : Buscar(xmlDocGetRootElement(doc.get()), nome)) r.push_back(ComoTexto(n));
  return r;
}

std::string ConteudoElementoXml(std::string_view xml, std::string_view nome) {
  DocPtr doc = Interpretar(xml);
  if (!doc) return "";
  const std::vector<xmlNode*> achados = Buscar(xmlDocGetRootElement(doc.get()), nome, 1);
  if (achados.empty()) return "";
  std::string r;
  for (xmlNode* f = achados.front()->children; f != nullptr; f = f->next)
    if (f->type == XML_ELEMENT_NODE) r += ComoTexto(f);
  return r;
}

std::string AtributoElementoXml(std::string_view xml, std::string_view nome, std::string_view atributo) {
  DocPtr doc = Interpretar(xml);
  if (!doc) return "";
  const std::vector<xmlNode*> achados = Buscar(xmlDocGetRootElement(doc.get()), nome, 1);
  if (achados.empty()) return "";
  const std::string a(atributo);
  xmlChar* v = xmlGetProp(achados.front(), reinterpret_cast<const xmlChar*>(a.c_str()));
  if (v == nullptr) return "";
  std::string r(C(v));
  xmlFree(v);
  return r;
}

}  // namespace vizu
