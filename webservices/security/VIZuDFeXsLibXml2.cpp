#include "webservices/security/VIZuDFeXsLibXml2.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/xml/fscSignature.h"

namespace vizu {

namespace {

constexpr const char* kNsDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr const char* kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Entities are never substituted, no DTD is loaded and nothing is fetched
// from the network.
constexpr int kOpcoesParser = XML_PARSE_NONET;
// Documents to sign or validate also keep short texts inside their nodes:
// fewer allocations to make and free. Only the signature, built apart, is
// changed in such a tree.
constexpr int kOpcoesParserCompacto = kOpcoesParser | XML_PARSE_COMPACT;

struct LiberarDoc {
  void operator()(xmlDoc* p) const { xmlFreeDoc(p); }
};
struct LiberarBuffer {
  void operator()(xmlBuffer* p) const { xmlBufferFree(p); }
};
struct LiberarSchema {
  void operator()(xmlSchema* p) const { xmlSchemaFree(p); }
};
struct LiberarParserSchema {
  void operator()(xmlSchemaParserCtxt* p) const { xmlSchemaFreeParserCtxt(p); }
};
struct LiberarValidacao {
  void operator()(xmlSchemaValidCtxt* p) const { xmlSchemaFreeValidCtxt(p); }
};
using DocPtr = std::unique_ptr<xmlDoc, LiberarDoc>;

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// ---- Errors ------------------------------------------------------------------------------

struct UltimoErro {
  bool existe = false;
  int codigo = 0;
  int linha = 0;
  std::string mensagem;
  std::string elemento;
  std::string texto;
};

void GuardarErro(void* contexto, xmlErrorPtr erro) {
  auto* u = static_cast<UltimoErro*>(contexto);
  if (u == nullptr || erro == nullptr) return;
  u->existe = true;
  u->codigo = erro->code;
  u->linha = erro->line;
  u->mensagem = erro->message != nullptr ? erro->message : "";
  u->elemento.clear();
  u->texto.clear();
  auto* no = static_cast<xmlNodePtr>(erro->node);
  if (no != nullptr && no->type == XML_ELEMENT_NODE) {
    u->elemento = C(no->name);
    if (no->line > 0) u->linha = no->line;
    bool simples = true;
    for (xmlNodePtr f = no->children; f != nullptr; f = f->next) {
      if (f->type == XML_ELEMENT_NODE) simples = false;
    }
    if (simples) {
      xmlChar* conteudo = xmlNodeGetContent(no);
      if (conteudo != nullptr) {
        u->texto = C(conteudo);
        xmlFree(conteudo);
      }
    }
  }
}

void IgnorarErroGenerico(void*, const char*, ...) {}

// Collects the library's errors of one operation instead of letting them
// reach stderr; restores the previous handlers afterwards.
class CapturaDeErros {
 public:
  CapturaDeErros()
      : FEstruturadoAnterior(xmlStructuredError),
        FContextoEstruturadoAnterior(xmlStructuredErrorContext),
        FGenericoAnterior(xmlGenericError),
        FContextoGenericoAnterior(xmlGenericErrorContext) {
    xmlResetLastError();
    xmlSetStructuredErrorFunc(&Erro, GuardarErro);
    xmlSetGenericErrorFunc(nullptr, IgnorarErroGenerico);
  }
  ~CapturaDeErros() {
    xmlSetStructuredErrorFunc(FContextoEstruturadoAnterior, FEstruturadoAnterior);
    xmlSetGenericErrorFunc(FContextoGenericoAnterior, FGenericoAnterior);
  }
  CapturaDeErros(const CapturaDeErros&) = delete;
  CapturaDeErros& operator=(const CapturaDeErros&) = delete;

  // M + " --> " + number + " - " + text, when the library recorded an error.
  std::string Detalhar(const std::string& mensagem) const {
    if (!Erro.existe) return mensagem;
    return mensagem + " --> " + std::to_string(Erro.codigo) + " - " + Erro.mensagem;
  }

  UltimoErro Erro;

 private:
  xmlStructuredErrorFunc FEstruturadoAnterior;
  void* FContextoEstruturadoAnterior;
  xmlGenericErrorFunc FGenericoAnterior;
  void* FContextoGenericoAnterior;
};

// ---- Tree helpers -------------------------------------------------------------------------

std::string SemPrefixo(const std::string& nome) {
  std::size_t p = nome.find(':');
  return Aparar(p == std::string::npos ? nome : nome.substr(p + 1));
}

bool Corresponde(xmlNodePtr no, std::string_view nome, const char* ns) {
  if (no == nullptr || no->type != XML_ELEMENT_NODE || nome != C(no->name)) return false;
  if (ns == nullptr) return true;
  return no->ns != nullptr && no->ns->href != nullptr && std::strcmp(C(no->ns->href), ns) == 0;
}

// The node itself when it matches, else the first match in document order
// among its descendants; the node itself for an empty name.
xmlNodePtr Encontrar(xmlNodePtr no, std::string_view nome, const char* ns = nullptr) {
  if (no == nullptr || nome.empty()) return no;
  if (Corresponde(no, nome, ns)) return no;
  for (xmlNodePtr f = no->children; f != nullptr; f = f->next) {
    if (f->type != XML_ELEMENT_NODE) continue;
    if (xmlNodePtr r = Encontrar(f, nome, ns)) return r;
  }
  return nullptr;
}

std::vector<xmlNodePtr> Filhos(xmlNodePtr no, std::string_view nome, const char* ns) {
  std::vector<xmlNodePtr> r;
  for (xmlNodePtr f = no != nullptr ? no->children : nullptr; f != nullptr; f = f->next) {
    if (Corresponde(f, nome, ns)) r.push_back(f);
  }
  return r;
}

std::string Atributo(xmlNodePtr no, const char* nome) {
  if (no == nullptr) return "";
  xmlChar* v = xmlGetProp(no, X(nome));
  if (v == nullptr) return "";
  std::string r = C(v);
  xmlFree(v);
  return r;
}

bool TemAtributo(xmlNodePtr no, const char* nome) { return no != nullptr && xmlHasProp(no, X(nome)) != nullptr; }

std::string Conteudo(xmlNodePtr no) {
  if (no == nullptr) return "";
  xmlChar* v = xmlNodeGetContent(no);
  if (v == nullptr) return "";
  std::string r = C(v);
  xmlFree(v);
  return r;
}

xmlNodePtr UltimoElemento(xmlNodePtr no) {
  for (xmlNodePtr f = no->last; f != nullptr; f = f->prev) {
    if (f->type == XML_ELEMENT_NODE) return f;
  }
  return nullptr;
}

// The signature of the signed element: among the parent's children from the
// last back to the signed element, then among its following siblings, and
// failing that the root's last element.
xmlNodePtr EncontrarAssinatura(xmlNodePtr raiz, xmlNodePtr assinado, const std::string& nomeSig,
                               const char* nsSig) {
  if (raiz == nullptr) return nullptr;
  if (assinado != nullptr && assinado->parent != nullptr && assinado->parent->type == XML_ELEMENT_NODE) {
    for (xmlNodePtr c = assinado->parent->last; c != nullptr && c != assinado; c = c->prev) {
      if (Corresponde(c, nomeSig, nsSig)) return c;
    }
    for (xmlNodePtr c = assinado->next; c != nullptr; c = c->next) {
      if (Corresponde(c, nomeSig, nsSig)) return c;
    }
  }
  xmlNodePtr ultimo = UltimoElemento(raiz);
  return Corresponde(ultimo, nomeSig, nsSig) ? ultimo : nullptr;
}

// ---- Canonical XML ----------------------------------------------------------------------------

struct Subconjunto {
  xmlNodePtr raiz;     // null: the whole document
  xmlNodePtr excluir;  // the enveloped signature, left out
};

int NoVisivel(void* dados, xmlNodePtr no, xmlNodePtr pai) {
  const auto* s = static_cast<const Subconjunto*>(dados);
  xmlNodePtr n = (no == nullptr || no->type == XML_NAMESPACE_DECL) ? pai : no;
  for (; n != nullptr; n = n->parent) {
    if (n == s->excluir) return 0;
    if (n == s->raiz) return 1;
  }
  return s->raiz == nullptr ? 1 : 0;
}

std::string ExecutarC14N(xmlDocPtr doc, xmlC14NIsVisibleCallback visivel, void* dados) {
  xmlOutputBufferPtr saida = xmlAllocOutputBuffer(nullptr);
  if (saida == nullptr) throw EVIZuDFeException("Erro ao aplicar transformação C14N");
  int r = xmlC14NExecute(doc, visivel, dados, XML_C14N_1_0, nullptr, 0, saida);
  std::string bytes;
  if (r >= 0) {
    const xmlChar* conteudo = xmlOutputBufferGetContent(saida);
    std::size_t tamanho = xmlOutputBufferGetSize(saida);
    if (conteudo != nullptr) bytes.assign(C(conteudo), tamanho);
  }
  xmlOutputBufferClose(saida);
  if (r < 0 || bytes.empty()) throw EVIZuDFeException("Erro ao aplicar transformação C14N");
  return bytes;
}

// Canonical XML 1.0 without comments of an element's subtree, written
// straight from the tree in one walk (libxml2's own canonicaliser visits
// the whole document and allocates per node). It covers what signed
// documents hold: elements, attributes, namespaces, text and CDATA. For
// anything else (entity references, processing instructions, relative
// namespace names, xml:* attributes inherited from above the element) it
// declines and libxml2 does the work.
class TCanonico {
 public:
  bool Escrever(xmlNodePtr apice, xmlNodePtr excluir, std::string& saida) {
    for (xmlNodePtr a = apice->parent; a != nullptr && a->type == XML_ELEMENT_NODE; a = a->parent) {
      for (xmlAttrPtr at = a->properties; at != nullptr; at = at->next) {
        if (at->ns != nullptr && xmlStrEqual(at->ns->href, XML_XML_NAMESPACE)) return false;
      }
    }
    FSaida = &saida;
    FExcluir = excluir;
    FEscopo.clear();
    // The apex declares every namespace in scope, as the node set of a
    // subtree carries them all.
    std::vector<xmlNsPtr> declarar;
    if (xmlNsPtr* lista = xmlGetNsList(apice->doc, apice)) {
      for (xmlNsPtr* ns = lista; *ns != nullptr; ++ns) declarar.push_back(*ns);
      xmlFree(lista);
    }
    return Elemento(apice, declarar, true);
  }

 private:
  struct TVinculo {
    const xmlChar* prefixo;  // null: the default namespace
    const xmlChar* href;
  };

  const xmlChar* Vinculado(const xmlChar* prefixo) const {
    for (auto it = FEscopo.rbegin(); it != FEscopo.rend(); ++it) {
      if (xmlStrEqual(it->prefixo, prefixo)) return it->href;
    }
    return nullptr;
  }

  static bool Relativo(const xmlChar* href) {
    return href != nullptr && href[0] != 0 && std::strchr(C(href), ':') == nullptr;
  }

  void Texto(const xmlChar* t, bool atributo) {
    std::string& s = *FSaida;
    for (const xmlChar* p = t; p != nullptr && *p != 0; ++p) {
      switch (*p) {
        case '&': s += "&amp;"; break;
        case '<': s += "&lt;"; break;
        case '>':
          if (atributo)
            s += '>';
          else
            s += "&gt;";
          break;
        case '"':
          if (atributo)
            s += "&quot;";
          else
            s += '"';
          break;
        case '\t':
          if (atributo)
            s += "&#x9;";
          else
            s += '\t';
          break;
        case '\n':
          if (atributo)
            s += "&#xA;";
          else
            s += '\n';
          break;
        case '\r': s += "&#xD;"; break;
        default: s += static_cast<char>(*p);
      }
    }
  }

  void Nome(const xmlNs* ns, const xmlChar* nome) {
    if (ns != nullptr && ns->prefix != nullptr) {
      *FSaida += C(ns->prefix);
      *FSaida += ':';
    }
    *FSaida += C(nome);
  }

  // `candidatos`: the namespace declarations to consider on this element.
  bool Elemento(xmlNodePtr no, const std::vector<xmlNsPtr>& candidatos, bool apice) {
    const std::size_t escopo = FEscopo.size();
    std::vector<TVinculo> novos;
    for (xmlNsPtr ns : candidatos) {
      if (ns->type != XML_NAMESPACE_DECL) return false;
      if (Relativo(ns->href)) return false;
      if (ns->prefix != nullptr && xmlStrEqual(ns->prefix, BAD_CAST "xml")) continue;
      const bool vazio = ns->href == nullptr || ns->href[0] == 0;
      const xmlChar* atual = Vinculado(ns->prefix);
      if (apice) {
        if (vazio) continue;
      } else if (vazio ? (atual == nullptr || atual[0] == 0) : (atual != nullptr && xmlStrEqual(atual, ns->href))) {
        continue;
      }
      if (vazio && ns->prefix != nullptr) return false;  // a prefix undeclared (XML 1.1)
      novos.push_back({ns->prefix, ns->href});
    }
    std::sort(novos.begin(), novos.end(), [](const TVinculo& a, const TVinculo& b) {
      if (a.prefixo == nullptr || b.prefixo == nullptr) return a.prefixo == nullptr && b.prefixo != nullptr;
      return xmlStrcmp(a.prefixo, b.prefixo) < 0;
    });
    std::vector<xmlAttrPtr> atributos;
    for (xmlAttrPtr at = no->properties; at != nullptr; at = at->next) {
      for (xmlNodePtr f = at->children; f != nullptr; f = f->next) {
        if (f->type != XML_TEXT_NODE) return false;
      }
      atributos.push_back(at);
    }
    std::sort(atributos.begin(), atributos.end(), [](xmlAttrPtr a, xmlAttrPtr b) {
      const xmlChar* na = a->ns != nullptr ? a->ns->href : BAD_CAST "";
      const xmlChar* nb = b->ns != nullptr ? b->ns->href : BAD_CAST "";
      const int c = xmlStrcmp(na, nb);
      return c != 0 ? c < 0 : xmlStrcmp(a->name, b->name) < 0;
    });

    std::string& s = *FSaida;
    s += '<';
    Nome(no->ns, no->name);
    for (const TVinculo& v : novos) {
      s += " xmlns";
      if (v.prefixo != nullptr) {
        s += ':';
        s += C(v.prefixo);
      }
      s += "=\"";
      Texto(v.href, true);
      s += '"';
      FEscopo.push_back(v);
    }
    for (xmlAttrPtr at : atributos) {
      s += ' ';
      Nome(at->ns, at->name);
      s += "=\"";
      for (xmlNodePtr f = at->children; f != nullptr; f = f->next) Texto(f->content, true);
      s += '"';
    }
    s += '>';
    for (xmlNodePtr f = no->children; f != nullptr; f = f->next) {
      if (f == FExcluir) continue;
      switch (f->type) {
        case XML_ELEMENT_NODE: {
          std::vector<xmlNsPtr> proprios;
          for (xmlNsPtr ns = f->nsDef; ns != nullptr; ns = ns->next) proprios.push_back(ns);
          if (!Elemento(f, proprios, false)) return false;
          break;
        }
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE: Texto(f->content, false); break;
        case XML_COMMENT_NODE: break;
        default: return false;
      }
    }
    s += "</";
    Nome(no->ns, no->name);
    s += '>';
    FEscopo.resize(escopo);
    return true;
  }

  std::string* FSaida = nullptr;
  xmlNodePtr FExcluir = nullptr;
  std::vector<TVinculo> FEscopo;
};

// Canonical XML 1.0 without comments of the element's subtree as a node set
// of the document (so the namespaces in scope are carried), or of the whole
// document; the excluded subtree is left out (enveloped signature).
// `tamanhoTexto`, the size of the text the document was read from, sizes
// the output once: a large note grown step by step copied itself several
// times into ever new memory.
std::string Canonicalizar(xmlDocPtr doc, xmlNodePtr elemento, xmlNodePtr excluir,
                          std::size_t tamanhoTexto) {
  if (elemento != nullptr) {
    std::string bytes;
    bytes.reserve(tamanhoTexto + tamanhoTexto / 16);
    if (TCanonico().Escrever(elemento, excluir, bytes)) return bytes;
  }
  if (elemento == nullptr && excluir == nullptr) return ExecutarC14N(doc, nullptr, nullptr);
  Subconjunto s{elemento, excluir};
  return ExecutarC14N(doc, NoVisivel, &s);
}

// The same canonical form of a small element (SignedInfo) without visiting
// the rest of its document: the subtree is copied into a document of its
// own whose root declares every namespace in scope at the element and
// carries the xml:* attributes it inherits, which is what the canonical form
// of a subtree renders on its apex.
std::string CanonicalizarIsolado(xmlNodePtr elemento) {
  {
    std::string bytes;
    if (TCanonico().Escrever(elemento, nullptr, bytes)) return bytes;
  }
  DocPtr isolado(xmlNewDoc(X("1.0")));
  if (!isolado) throw EVIZuDFeException("Erro ao aplicar transformação C14N");
  xmlNodePtr copia = xmlDocCopyNode(elemento, isolado.get(), 1);
  if (copia == nullptr) throw EVIZuDFeException("Erro ao aplicar transformação C14N");
  xmlDocSetRootElement(isolado.get(), copia);

  auto declarado = [copia](const xmlChar* prefixo) {
    for (xmlNsPtr d = copia->nsDef; d != nullptr; d = d->next) {
      if (xmlStrEqual(d->prefix, prefixo)) return true;
    }
    return false;
  };
  if (xmlNsPtr* lista = xmlGetNsList(elemento->doc, elemento)) {
    for (xmlNsPtr* ns = lista; *ns != nullptr; ++ns) {
      const bool vazio = (*ns)->href == nullptr || (*ns)->href[0] == 0;
      if (!vazio && !declarado((*ns)->prefix)) xmlNewNs(copia, (*ns)->href, (*ns)->prefix);
    }
    xmlFree(lista);
  }
  for (xmlNodePtr a = elemento->parent; a != nullptr && a->type == XML_ELEMENT_NODE; a = a->parent) {
    for (xmlAttrPtr at = a->properties; at != nullptr; at = at->next) {
      if (at->ns == nullptr || !xmlStrEqual(at->ns->href, XML_XML_NAMESPACE)) continue;
      if (xmlHasNsProp(copia, at->name, XML_XML_NAMESPACE) != nullptr) continue;
      xmlChar* valor = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(at));
      xmlSetNsProp(copia, xmlSearchNsByHref(isolado.get(), copia, XML_XML_NAMESPACE), at->name, valor);
      xmlFree(valor);
    }
  }
  return ExecutarC14N(isolado.get(), nullptr, nullptr);
}

// The document's top-level nodes serialised one after the other, without
// declaration and without the line breaks the serialiser puts between them;
// empty elements are written with start and end tags.
std::string Serializar(xmlDocPtr doc) {
  std::unique_ptr<xmlBuffer, LiberarBuffer> buffer(xmlBufferCreate());
  if (!buffer) throw EVIZuDFeException("Erro ao gravar o XML assinado");
  xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_NO_EMPTY);
  if (ctx == nullptr) throw EVIZuDFeException("Erro ao gravar o XML assinado");
  for (xmlNodePtr no = doc->children; no != nullptr; no = no->next) xmlSaveTree(ctx, no);
  xmlSaveClose(ctx);
  return std::string(C(xmlBufferContent(buffer.get())), static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

std::string SerializarNo(xmlNodePtr no) {
  std::unique_ptr<xmlBuffer, LiberarBuffer> buffer(xmlBufferCreate());
  if (!buffer) throw EVIZuDFeException("Erro ao gravar o XML assinado");
  xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_NO_EMPTY);
  if (ctx == nullptr) throw EVIZuDFeException("Erro ao gravar o XML assinado");
  xmlSaveTree(ctx, no);
  xmlSaveClose(ctx);
  return std::string(C(xmlBufferContent(buffer.get())), static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

// Position of the root element's end tag in the text it was read from, when
// nothing but blanks follows it; npos otherwise.
std::size_t FimDaRaiz(const std::string& xml, xmlNodePtr raiz) {
  std::string nome = "</";
  if (raiz->ns != nullptr && raiz->ns->prefix != nullptr) {
    nome += C(raiz->ns->prefix);
    nome += ':';
  }
  nome += C(raiz->name);
  const std::size_t p = xml.rfind(nome);
  if (p == std::string::npos) return p;
  std::size_t i = p + nome.size();
  while (i < xml.size() && (xml[i] == ' ' || xml[i] == '\t')) ++i;
  if (i >= xml.size() || xml[i] != '>') return std::string::npos;
  for (++i; i < xml.size(); ++i) {
    if (xml[i] != ' ' && xml[i] != '\t') return std::string::npos;
  }
  return p;
}

DocPtr Interpretar(std::string_view xml, int opcoes = kOpcoesParser) {
  return DocPtr(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, opcoes));
}

TSSLDgst DigestDoMetodo(const std::string& algoritmo, bool& reconhecido) {
  reconhecido = true;
  if (algoritmo == "http://www.w3.org/2000/09/xmldsig#sha1") return dgstSHA1;
  if (algoritmo == "http://www.w3.org/2001/04/xmlenc#sha256") return dgstSHA256;
  if (algoritmo == "http://www.w3.org/2001/04/xmlenc#sha512") return dgstSHA512;
  reconhecido = false;
  return dgstSHA1;
}

// ---- Schema cache ------------------------------------------------------------------------------

struct SchemaCompilado {
  std::shared_ptr<xmlSchema> schema;
  std::filesystem::file_time_type data;
  std::uintmax_t tamanho = 0;
};

struct CacheSchemas {
  std::mutex trava;
  std::map<std::string, SchemaCompilado> itens;
};

CacheSchemas& Cache() {
  static CacheSchemas cache;
  return cache;
}

// The compiled schema of the file: one compilation per file, done again
// only when the file's time or size changes. Empty on failure, with the
// message in `erro`.
std::shared_ptr<xmlSchema> SchemaDoArquivo(const std::string& arquivo, CapturaDeErros& erros, std::string& erro) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string chave = fs::weakly_canonical(fs::path(arquivo), ec).string();
  if (ec) chave = arquivo;
  const auto data = fs::last_write_time(arquivo, ec);
  const auto tamanho = fs::file_size(arquivo, ec);

  auto& cache = Cache();
  std::lock_guard<std::mutex> guarda(cache.trava);
  auto it = cache.itens.find(chave);
  if (it != cache.itens.end() && it->second.data == data && it->second.tamanho == tamanho) return it->second.schema;

  std::unique_ptr<xmlSchemaParserCtxt, LiberarParserSchema> parser(xmlSchemaNewParserCtxt(arquivo.c_str()));
  if (!parser) {
    erro = erros.Detalhar("Error: não foi possivel criar um contexto de validação para o Schema");
    return nullptr;
  }
  xmlSchemaSetParserStructuredErrors(parser.get(), GuardarErro, &erros.Erro);
  xmlSchema* compilado = xmlSchemaParse(parser.get());
  if (compilado == nullptr) {
    erro = erros.Detalhar("Erro: Schema inválido");
    return nullptr;
  }
  std::shared_ptr<xmlSchema> schema(compilado, LiberarSchema());
  cache.itens[chave] = SchemaCompilado{schema, data, tamanho};
  return schema;
}

constexpr const char* kErroCaractereNulo = "Erro: o XML contém o caractere nulo, que um XML não admite";

// Signing refuses what verification would reject: the reference must name
// one element only (an identifier held by two elements does not verify),
// and the signature found for the signed element must be the one just
// added (a signature placed elsewhere would be looked for in vain).
void RecusarAssinaturaQueNaoConfere(xmlNodePtr raiz, xmlNodePtr assinatura, const std::string& nomeInf,
                                    const std::string& id, const char* atributoId, const std::string& nomeSig,
                                    const char* nsSig) {
  if (!id.empty()) {
    int encontrados = 0;
    std::vector<xmlNodePtr> pendentes{raiz};
    while (!pendentes.empty()) {
      xmlNodePtr n = pendentes.back();
      pendentes.pop_back();
      if (TemAtributo(n, atributoId) && Atributo(n, atributoId) == id) ++encontrados;
      for (xmlNodePtr f = n->children; f != nullptr; f = f->next)
        if (f->type == XML_ELEMENT_NODE) pendentes.push_back(f);
    }
    if (encontrados != 1)
      throw EVIZuDFeException("Erro: o identificador \"" + id + "\" de \"" + nomeInf +
                              "\" está em mais de um elemento; a assinatura não poderia ser verificada");
  }
  if (EncontrarAssinatura(raiz, Encontrar(raiz, nomeInf), nomeSig, nsSig) != assinatura)
    throw EVIZuDFeException("Erro: a assinatura não ficaria junto de \"" + nomeInf +
                            "\" e não poderia ser verificada");
}

// A signed text and the tree it was written from: the tree holds exactly
// what the text says, so it can be validated without reading the text again.
struct TAssinado {
  std::string texto;
  DocPtr doc;
};

TAssinado AssinarDocumento(TDFeSSL& ssl, const std::string& ConteudoXML, const std::string& docElement,
                           const std::string& infElement, const std::string& nomeSig, const std::string& nsSig,
                           const std::string& IdSignature, const std::string& IdAttr) {
  // The parser stops at a null character: what follows it would be neither
  // signed nor seen, yet kept in the text.
  if (ConteudoXML.find('\0') != std::string::npos) throw EVIZuDFeException(kErroCaractereNulo);

  const bool declaraUTF8 = XmlDeclaraUTF8NoInicio(ConteudoXML);
  std::string xml = declaraUTF8 ? ConteudoXML : kDeclaracaoUTF8 + RetirarDeclaracaoXml(ConteudoXML);
  // The signed text carries no line break: they are taken out before the
  // digest, never after, so the output is exactly the signed content.
  // (Two scans for one character each: find_first_of tests every byte
  // against the set one by one.)
  if (xml.find('\n') != std::string::npos || xml.find('\r') != std::string::npos)
    xml = TrocarQuebrasDeLinha(xml, "");

  CapturaDeErros erros;
  DocPtr doc = Interpretar(xml, kOpcoesParserCompacto);
  xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!doc || raiz == nullptr) {
    throw EVIZuDFeException(erros.Detalhar("Erro: Falha ao interpretar o XML \"xmlParseDoc\""));
  }

  const std::string nomeDoc = SemPrefixo(docElement);
  const std::string nomeInf = SemPrefixo(infElement);
  xmlNodePtr elementoDoc = Encontrar(raiz, nomeDoc);
  if (elementoDoc == nullptr) throw EVIZuDFeException("Nenhum elemento encontrado");

  // The signed element is looked up in the tree and its identifier read
  // from it, so the reference and the digest always name the same element.
  xmlNodePtr assinado = nullptr;
  std::string id;
  if (!nomeInf.empty()) {
    assinado = Encontrar(elementoDoc, nomeInf);
    if (assinado == nullptr) assinado = Encontrar(raiz, nomeInf);
    if (assinado == nullptr) throw EVIZuDFeException("Erro: Falha ao localizar o nó de Assinatura");
    id = Atributo(assinado, IdAttr.empty() ? "Id" : IdAttr.c_str());
  }
  if (id.empty()) assinado = nullptr;

  xmlNodePtr antiga =
      EncontrarAssinatura(raiz, assinado != nullptr ? assinado : Encontrar(raiz, nomeInf), nomeSig, nsSig.c_str());
  if (antiga != nullptr) {
    xmlUnlinkNode(antiga);
    xmlFreeNode(antiga);
  }

  const std::string canonico = Canonicalizar(doc.get(), assinado, nullptr, xml.size());

  // The template, parsed on its own and copied into the document.
  const std::string modelo = "<a>" + ModeloElementoAssinatura(id, true, IdSignature, ssl.SSLDgst) + "</a>";
  DocPtr docModelo = Interpretar(modelo);
  xmlNodePtr raizModelo = docModelo ? xmlDocGetRootElement(docModelo.get()) : nullptr;
  if (raizModelo == nullptr) throw EVIZuDFeException(erros.Detalhar("Erro ao interpretar o modelo da assinatura"));
  xmlNodePtr assinatura = nullptr;
  for (xmlNodePtr f = raizModelo->children; f != nullptr; f = f->next) {
    xmlNodePtr copia = xmlDocCopyNode(f, doc.get(), 1);
    if (copia == nullptr) throw EVIZuDFeException("Erro ao selecionar os elementos do XML.");
    xmlNodePtr adicionado = xmlAddChild(elementoDoc, copia);
    if (Corresponde(adicionado, nomeSig, nsSig.c_str())) assinatura = adicionado;
  }
  if (assinatura == nullptr) throw EVIZuDFeException("Erro: Falha ao localizar o nó de Assinatura");
  RecusarAssinaturaQueNaoConfere(raiz, assinatura, nomeInf, id, IdAttr.empty() ? "Id" : IdAttr.c_str(), nomeSig,
                                 nsSig.c_str());

  xmlNodePtr digestValue = Encontrar(assinatura, "DigestValue", nsSig.c_str());
  if (digestValue == nullptr) throw EVIZuDFeException("Node DigestValue não encontrado");
  const std::string digest = ssl.CalcHash(std::string_view(canonico), ssl.SSLDgst, outBase64, false);
  xmlNodeSetContent(digestValue, X(digest.c_str()));

  xmlNodePtr signedInfo = Encontrar(assinatura, "SignedInfo", nsSig.c_str());
  if (signedInfo == nullptr) throw EVIZuDFeException("Node SignedInfo não encontrado");
  xmlNodePtr signatureValue = Encontrar(assinatura, "SignatureValue", nsSig.c_str());
  if (signatureValue == nullptr) throw EVIZuDFeException("Node SignatureValue não encontrado");
  const std::string canonicoSignedInfo = CanonicalizarIsolado(signedInfo);
  const std::string valor =
      ssl.CalcHash(std::string_view(canonicoSignedInfo), ssl.SSLDgst, outBase64, true);
  xmlNodeSetContent(signatureValue, X(valor.c_str()));

  xmlNodePtr certificado = Encontrar(assinatura, "X509Certificate", nsSig.c_str());
  if (certificado == nullptr) throw EVIZuDFeException("Node X509Certificate não encontrado");
  xmlNodeSetContent(certificado, X(ssl.DadosCertificado().DERBase64.c_str()));

  // When the signature closes the root element of an unsigned text, it is
  // put into the text itself; otherwise the whole tree is written out.
  // Either way the signed element's content is what was digested.
  const std::size_t inicio = declaraUTF8 ? 0 : std::strlen(kDeclaracaoUTF8);
  const std::size_t fimRaiz = antiga == nullptr && elementoDoc == raiz ? FimDaRaiz(xml, raiz) : std::string::npos;
  if (fimRaiz != std::string::npos) {
    std::string resultado;
    const std::string textoAssinatura = SerializarNo(assinatura);
    resultado.reserve(xml.size() - inicio + textoAssinatura.size());
    resultado.append(xml, inicio, fimRaiz - inicio);
    resultado += textoAssinatura;
    resultado.append(xml, fimRaiz, std::string::npos);
    return {std::move(resultado), std::move(doc)};
  }
  std::string resultado = Serializar(doc.get());
  if (declaraUTF8) resultado = DeclaracaoXml(xml) + resultado;
  return {std::move(resultado), std::move(doc)};
}

}  // namespace

// ---- Signer ------------------------------------------------------------------------------------

TDFeSSLXmlSignLibXml2::TDFeSSLXmlSignLibXml2(TDFeSSL& dfeSSL) : TDFeSSLXmlSignClass(dfeSSL) {}

void TDFeSSLXmlSignLibXml2::InicializarLibXml2() {
  if (FLibXml2Inicializada) return;
  // No process-wide parser defaults are changed: entity substitution and
  // DTD loading stay off, and the output options are given per call.
  static std::once_flag uma;
  std::call_once(uma, [] { xmlInitParser(); });
  FLibXml2Inicializada = true;
}

void TDFeSSLXmlSignLibXml2::NormalizarNoAssinatura(std::string& nome, std::string& nameSpace) {
  nome = "Signature";
  nameSpace = kNsDSig;
}

void TDFeSSLXmlSignLibXml2::LimparCacheSchemas() {
  std::lock_guard<std::mutex> guarda(Cache().trava);
  Cache().itens.clear();
}

std::string TDFeSSLXmlSignLibXml2::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                           const std::string& infElement, const std::string& SignatureNode,
                                           const std::string& SelectionNamespaces, const std::string& IdSignature,
                                           const std::string& IdAttr) {
  InicializarLibXml2();
  std::string nomeSig = SignatureNode;
  std::string nsSig = SelectionNamespaces;
  NormalizarNoAssinatura(nomeSig, nsSig);
  return AssinarDocumento(FpDFeSSL, ConteudoXML, docElement, infElement, nomeSig, nsSig, IdSignature, IdAttr).texto;
}

std::string TDFeSSLXmlSignLibXml2::AssinarEValidar(const std::string& ConteudoXML, const std::string& docElement,
                                                   const std::string& infElement, const std::string& SignatureNode,
                                                   const std::string& SelectionNamespaces,
                                                   const std::string& IdSignature, const std::string& IdAttr,
                                                   const std::string& ArqSchema, bool& Valido,
                                                   std::string& MsgErro) {
  InicializarLibXml2();
  MsgErro.clear();
  Valido = false;
  std::string nomeSig = SignatureNode;
  std::string nsSig = SelectionNamespaces;
  NormalizarNoAssinatura(nomeSig, nsSig);
  TAssinado assinado =
      AssinarDocumento(FpDFeSSL, ConteudoXML, docElement, infElement, nomeSig, nsSig, IdSignature, IdAttr);

  {
    CapturaDeErros erros;
    std::string erroSchema;
    std::shared_ptr<xmlSchema> schema = SchemaDoArquivo(ArqSchema, erros, erroSchema);
    std::unique_ptr<xmlSchemaValidCtxt, LiberarValidacao> validacao(
        schema ? xmlSchemaNewValidCtxt(schema.get()) : nullptr);
    if (validacao) {
      UltimoErro descartado;
      xmlSchemaSetValidStructuredErrors(validacao.get(), GuardarErro, &descartado);
      Valido = xmlSchemaValidateDoc(validacao.get(), assinado.doc.get()) == 0;
    }
  }
  // A text that does not pass is checked again from the text, so that the
  // message is the one Validar gives for it.
  if (!Valido) Valido = Validar(assinado.texto, ArqSchema, MsgErro);
  return std::move(assinado.texto);
}

bool TDFeSSLXmlSignLibXml2::Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                                    std::string& MsgErro) {
  InicializarLibXml2();
  MsgErro.clear();
  CapturaDeErros erros;

  std::string erroSchema;
  std::shared_ptr<xmlSchema> schema = SchemaDoArquivo(ArqSchema, erros, erroSchema);

  // A valid document is checked while it is read, without building its
  // tree; only a failure is read again into a tree to say where it is.
  if (schema) {
    std::unique_ptr<xmlSchemaValidCtxt, LiberarValidacao> validacao(xmlSchemaNewValidCtxt(schema.get()));
    if (validacao) {
      UltimoErro descartado;
      xmlSchemaSetValidStructuredErrors(validacao.get(), GuardarErro, &descartado);
      xmlParserInputBufferPtr entrada = xmlParserInputBufferCreateMem(
          ConteudoXML.data(), static_cast<int>(ConteudoXML.size()), XML_CHAR_ENCODING_NONE);
      if (entrada != nullptr &&
          xmlSchemaValidateStream(validacao.get(), entrada, XML_CHAR_ENCODING_NONE, nullptr, nullptr) == 0) {
        return true;
      }
    }
  }

  erros.Erro = UltimoErro{};
  DocPtr doc = Interpretar(ConteudoXML);
  if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
    MsgErro = erros.Detalhar("Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
    return false;
  }
  if (!schema) {
    MsgErro = erroSchema;
    return false;
  }

  std::unique_ptr<xmlSchemaValidCtxt, LiberarValidacao> validacao(xmlSchemaNewValidCtxt(schema.get()));
  if (!validacao) {
    MsgErro = erros.Detalhar("Erro: Não foi possivel criar um contexto para o Schema");
    return false;
  }
  erros.Erro = UltimoErro{};
  xmlSchemaSetValidStructuredErrors(validacao.get(), GuardarErro, &erros.Erro);
  if (xmlSchemaValidateDoc(validacao.get(), doc.get()) == 0) return true;

  if (!erros.Erro.existe) {
    MsgErro = "Erro indefinido, ao validar o Documento com o Schema";
    return false;
  }
  MsgErro = erros.Detalhar("");
  // Where the fault is: the element's line and, for a simple element, its
  // text.
  std::string onde;
  if (erros.Erro.linha > 0) onde = "linha " + std::to_string(erros.Erro.linha);
  if (!erros.Erro.elemento.empty()) {
    onde += (onde.empty() ? "" : ", ") + std::string("elemento ") + erros.Erro.elemento;
    if (!erros.Erro.texto.empty()) onde += ": \"" + erros.Erro.texto + "\"";
  }
  if (!onde.empty()) {
    while (!MsgErro.empty() && (MsgErro.back() == '\n' || MsgErro.back() == '\r')) MsgErro.pop_back();
    MsgErro += " (" + onde + ")";
  }
  return false;
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                                const std::string& infElement, const std::string& SignatureNode,
                                                const std::string& SelectionNamespaces, const std::string&,
                                                const std::string& IdAttr) {
  InicializarLibXml2();
  MsgErro.clear();
  std::string nomeSig = SignatureNode;
  std::string nsSig = SelectionNamespaces;
  NormalizarNoAssinatura(nomeSig, nsSig);
  const char* ns = nsSig.c_str();

  // Whatever happens, the next signature loads the signing certificate again.
  struct Descarregar {
    TDFeSSL& ssl;
    ~Descarregar() {
      try {
        ssl.DescarregarCertificado();
      } catch (...) {
      }
    }
  } descarregar{FpDFeSSL};

  if (ConteudoXML.find('\0') != std::string::npos) {
    MsgErro = kErroCaractereNulo;
    return false;
  }
  CapturaDeErros erros;
  DocPtr doc = Interpretar(ConteudoXML, kOpcoesParserCompacto);
  if (!doc) {
    MsgErro = erros.Detalhar("Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
    return false;
  }
  xmlNodePtr raiz = xmlDocGetRootElement(doc.get());
  if (raiz == nullptr) {
    MsgErro = "Erro: Falha ao localizar o nó Raiz";
    return false;
  }
  const std::string nomeInf = SemPrefixo(infElement);
  xmlNodePtr assinatura = EncontrarAssinatura(raiz, Encontrar(raiz, nomeInf), nomeSig, ns);
  if (assinatura == nullptr) {
    MsgErro = "Erro: Falha ao localizar o nó de Assinatura";
    return false;
  }

  auto signedInfos = Filhos(assinatura, "SignedInfo", ns);
  xmlNodePtr signedInfo = signedInfos.size() == 1 ? signedInfos[0] : nullptr;
  auto referencias = Filhos(signedInfo, "Reference", ns);
  xmlNodePtr metodoC14N = signedInfo ? Encontrar(signedInfo, "CanonicalizationMethod", ns) : nullptr;
  xmlNodePtr metodoAssinatura = signedInfo ? Encontrar(signedInfo, "SignatureMethod", ns) : nullptr;
  if (signedInfo == nullptr || referencias.size() != 1 || metodoC14N == nullptr || metodoAssinatura == nullptr) {
    MsgErro = "Erro: Assinatura incompleta ou com mais de uma referência";
    return false;
  }
  if (Atributo(metodoC14N, "Algorithm") != kC14N) {
    MsgErro = "CanonicalizationMethod não suportado: " + Atributo(metodoC14N, "Algorithm");
    return false;
  }
  xmlNodePtr referencia = referencias[0];
  for (xmlNodePtr t : Filhos(Encontrar(referencia, "Transforms", ns), "Transform", ns)) {
    std::string algoritmo = Atributo(t, "Algorithm");
    if (algoritmo != kEnveloped && algoritmo != kC14N) {
      MsgErro = "Transform não suportado: " + algoritmo;
      return false;
    }
  }

  // The reference must name the signed element by its identifier: an
  // element of another name, or an identifier held by more than one
  // element, does not verify.
  const std::string uri = Atributo(referencia, "URI");
  xmlNodePtr referenciado = nullptr;
  if (!uri.empty()) {
    if (uri[0] != '#' || uri.size() < 2) {
      MsgErro = "Reference URI não suportada: " + uri;
      return false;
    }
    const std::string id = uri.substr(1);
    const char* atributoId = IdAttr.empty() ? "Id" : IdAttr.c_str();
    int encontrados = 0;
    std::vector<xmlNodePtr> pendentes{raiz};
    while (!pendentes.empty()) {
      xmlNodePtr n = pendentes.back();
      pendentes.pop_back();
      if (TemAtributo(n, atributoId) && Atributo(n, atributoId) == id) {
        referenciado = n;
        ++encontrados;
      }
      for (xmlNodePtr f = n->children; f != nullptr; f = f->next) {
        if (f->type == XML_ELEMENT_NODE) pendentes.push_back(f);
      }
    }
    if (encontrados != 1 || (!nomeInf.empty() && !Corresponde(referenciado, nomeInf, nullptr))) {
      MsgErro = "Reference URI \"" + uri + "\" não corresponde ao elemento \"" + nomeInf + "\"";
      return false;
    }
  }

  bool reconhecido = false;
  TSSLDgst digestRef = DigestDoMetodo(Atributo(Encontrar(referencia, "DigestMethod", ns), "Algorithm"), reconhecido);
  if (!reconhecido) {
    MsgErro = "DigestMethod não suportado";
    return false;
  }
  TSSLDgst digestAssinatura =
      ObterDigestAssinatura("SignatureMethod Algorithm=\"" + Atributo(metodoAssinatura, "Algorithm") + "\"");

  std::string digestInformado;
  DecodeBase64(Conteudo(Encontrar(referencia, "DigestValue", ns)), digestInformado);
  const std::string canonico = Canonicalizar(doc.get(), referenciado, assinatura, ConteudoXML.size());
  const std::string digestCalculado = FpDFeSSL.CalcHash(std::string_view(canonico), digestRef, outBinary, false);
  if (digestInformado != digestCalculado) {
    MsgErro = "DigestValue não confere. Conteúdo de \"" + infElement + "\" foi alterado";
    return false;
  }

  if (!FpDFeSSL.CarregarCertificadoPublico(Aparar(Conteudo(Encontrar(assinatura, "X509Certificate", ns))))) {
    MsgErro = "Erro obter a Chave Publica de <X509Certificate>";
    return false;
  }
  std::string valorAssinatura;
  DecodeBase64(Conteudo(Encontrar(assinatura, "SignatureValue", ns)), valorAssinatura);
  if (valorAssinatura.empty()) return false;
  const std::string canonicoSignedInfo = CanonicalizarIsolado(signedInfo);
  return FpDFeSSL.ValidarHash(std::string_view(canonicoSignedInfo), digestAssinatura, valorAssinatura, true);
}

}  // namespace vizu
