// The local authority's NF-e services: message extraction from the SOAP
// envelope, schema and signature checks, the authority's memory of receipts,
// notes, events and codes, and the replies built from what was received.
#include "autoridade/VIZuAutoridadeServicos.h"

#include <libxml/parser.h>
#include <nlohmann/json.hpp>
#include <libxml/tree.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "autoridade/VIZuAutoridadeDiario.h"
#include "autoridade/VIZuAutoridadeRegras.h"
#include "foundation/base/VIZuRecursos.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/fscConversao.h"
#include "webservices/security/VIZuDFeOpenSSL.h"
#include "webservices/security/VIZuDFeSSL.h"

namespace vizu::autoridade {

namespace {

namespace fs = std::filesystem;

// Used in three ways: ElementoNFe looks for the first element in it to find the message, Abrir
// declares it on the root of every reply message, and NamespacePadrao builds the default service
// namespaces from it plus "/wsdl/…". Because that wrapper namespace differs from this exact text,
// the nfeDadosMsg wrapper itself is never taken as the message.
constexpr const char* kNsNFe = "http://www.portalfiscal.inf.br/nfe";
// Atender matches the envelope's namespace against these two. That match overrides the guess made
// from the Content-Type, and any other namespace counts as no SOAP envelope.
constexpr const char* kNsSoap12 = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kNsSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
// Written as verAplic in every reply message the authority builds itself.
constexpr const char* kVerAplic = "VIZU_AUTORIDADE_1.0";

// ---- Text helpers ----------------------------------------------------------------------------


std::string Digitos(long long valor, int largura) {
  // A negative value is written as zeros, and a value longer than the width keeps only its last
  // digits. For example, Digitos(5, 2) gives "05", Digitos(123, 2) gives "23" and Digitos(-4, 3)
  // gives "000".
  std::string s = std::to_string(valor < 0 ? 0 : valor);
  if (static_cast<int>(s.size()) > largura) s = s.substr(s.size() - static_cast<std::size_t>(largura));
  return std::string(static_cast<std::size_t>(largura) - s.size(), '0') + s;
}

// Only unsigned decimal text of at most nine digits is read, so the result always fits an int.
// Anything else gives padrao, including a sign or an inner space: "  042 " gives 42, while "-1",
// "" and "1 2" give padrao. Callers pass -1 as padrao where a bad field must never equal a real
// one.
int Inteiro(std::string_view s, int padrao = 0) {
  const std::string d = Aparar(s);
  if (d.empty() || d.size() > 9 || d.find_first_not_of("0123456789") != std::string::npos) return padrao;
  return std::stoi(d);
}

// Only the value is escaped, so the name must already be a valid element name. Every reply field
// is built this way.
std::string E(std::string_view nome, std::string_view valor) {
  return "<" + std::string(nome) + ">" + EscaparXml(valor) + "</" + std::string(nome) + ">";
}

std::string LerArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  // LerRoteiro's conteudo catches this exception and raises it again as a script error that names
  // the line.
  if (!f) throw std::invalid_argument("arquivo não encontrado: " + caminho);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Brasília time (UTC-3, no daylight saving), as the authorities write it.
std::string DataHora(std::time_t t) {
  // The instant is shifted back three hours and then formatted with gmtime_r, so the fields show
  // Brasília wall time. For example, 12:00:00 UTC becomes "T09:00:00-03:00". The result does not
  // depend on the process's time zone.
  const std::time_t local = t - 3 * 3600;
  std::tm tm{};
  gmtime_r(&local, &tm);
  char b[96];
  std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d-03:00", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return b;
}

int AnoCurto(std::time_t t) {
  // The same three-hour shift as DataHora, so the year changes at Brasília midnight rather than
  // UTC midnight. NovoProtocolo uses this year's last two digits.
  const std::time_t local = t - 3 * 3600;
  std::tm tm{};
  gmtime_r(&local, &tm);
  return (tm.tm_year + 1900) % 100;
}

}  // namespace

std::string Gzip(const std::string& dados) {
  z_stream z{};
  // A windowBits of 15 + 16 makes zlib write a gzip header and trailer instead of a zlib wrapper.
  // The distribution service needs gzip because it sends each document base64-encoded inside
  // docZip.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("gzip");
  // deflateBound gives the largest possible output for this input, and 32 spare bytes are added.
  // That lets the single Z_FINISH call below finish in one pass.
  std::string saida(deflateBound(&z, static_cast<uLong>(dados.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  const int rc = deflate(&z, Z_FINISH);
  // The output is trimmed to the bytes actually written before the stream is released.
  saida.resize(z.total_out);
  deflateEnd(&z);
  // Any result other than Z_STREAM_END means the data was not compressed completely, so nothing
  // partial is returned.
  if (rc != Z_STREAM_END) throw std::runtime_error("gzip");
  return saida;
}

namespace {

// Standard texts of the status codes the authority answers with.
std::string MotivoPadrao(TServico servico, int cStat) {
  // The CSC service is checked first because 150 means something else for notes. Here it is the
  // CSC query, while the general table below reads it as a late authorisation.
  if (servico == TServico::AdministrarCSC) {
    switch (cStat) {
      case 150: return "Consulta de CSC realizada";
      case 151: return "Solicitação de novo CSC realizada";
      case 152: return "Revogação de CSC realizada";
      case 462: return "Rejeição: Código Identificador do CSC não cadastrado na SEFAZ";
      default: break;
    }
  }
  // A code missing from the table gets a generic text. For example, a scripted 303 is answered as
  // "Situação 303", while 301 and 302 have texts of their own.
  switch (cStat) {
    case 100: return "Autorizado o uso da NF-e";
    case 101: return "Cancelamento de NF-e homologado";
    case 102: return "Inutilização de número homologado";
    case 103: return "Lote recebido com sucesso";
    case 104: return "Lote processado";
    case 105: return "Lote em processamento";
    case 106: return "Lote não localizado";
    case 107: return "Serviço em Operação";
    case 108: return "Serviço Paralisado Momentaneamente (curto prazo)";
    case 109: return "Serviço Paralisado sem Previsão";
    case 110: return "Uso Denegado";
    case 111: return "Consulta cadastro com uma ocorrência";
    case 112: return "Consulta cadastro com mais de uma ocorrência";
    case 128: return "Lote de Evento Processado";
    case 135: return "Evento registrado e vinculado a NF-e";
    case 136: return "Evento registrado, mas não vinculado a NF-e";
    case 137: return "Nenhum documento localizado para o Destinatário";
    case 138: return "Documento localizado para o Destinatário";
    case 150: return "Autorizado o uso da NF-e, autorização fora de prazo";
    case 204: return "Rejeição: Duplicidade de NF-e";
    case 205: return "Rejeição: NF-e está denegada na base de dados da SEFAZ";
    case 206: return "Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ";
    case 215: return "Rejeição: Falha no schema XML";
    case 217: return "Rejeição: NF-e não consta na base de dados da SEFAZ";
    case 218: return "Rejeição: NF-e já está cancelada na base de dados da SEFAZ";
    case 225: return "Rejeição: Falha no Schema XML do lote de NFe";
    case 241: return "Rejeição: Um número da faixa já foi utilizado";
    case 259: return "Rejeição: CNPJ da consulta não cadastrado como contribuinte na UF";
    case 297: return "Rejeição: Assinatura difere do calculado";
    case 301: return "Uso Denegado: Irregularidade fiscal do emitente";
    case 302: return "Uso Denegado: Irregularidade fiscal do destinatário";
    case 452: return "Rejeição: Solicitada resposta síncrona para Lote com mais de uma NF-e (indSinc=1)";
    case 539: return "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso";
    case 563: return "Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização";
    case 573: return "Rejeição: Duplicidade de Evento";
    case 656: return "Rejeição: Consumo Indevido";
    case 694: return "Rejeição: Não informado o grupo de ICMS para a UF de destino";
    case 778: return "Rejeição: Informado NCM inexistente";
    case 999: return "Rejeição: Erro não catalogado";
    default: return "Situação " + std::to_string(cStat);
  }
}

bool Processado(int cStat) {
  // These are the codes that give a note an nProt and a signed protNFe and make the authority keep
  // it: 100 and 150 as authorised, 110 and 301-303 as denied. The same test decides the
  // 204/205/218 duplicate check and which notes claim their number.
  return cStat == 100 || cStat == 110 || cStat == 150 || cStat == 301 || cStat == 302 || cStat == 303;
}

// ---- libxml2 helpers ---------------------------------------------------------------------------

struct LiberarDoc {
  // Deleters for unique_ptr, so libxml2 documents, strings and buffers are freed on every return
  // path.
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, LiberarDoc>;
struct LiberarTexto {
  void operator()(xmlChar* t) const { xmlFree(t); }
};
using TextoPtr = std::unique_ptr<xmlChar, LiberarTexto>;
struct LiberarBuffer {
  void operator()(xmlBuffer* b) const { xmlBufferFree(b); }
};

// libxml2 keeps text as unsigned char. This cast lets it be compared and copied as std::string.
const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// Network access, DTD loading and entity substitution stay off.
DocPtr Interpretar(std::string_view xml) {
  // xmlReadMemory takes an int length, so a larger body is treated as unreadable rather than
  // truncated.
  if (xml.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  // Returns null when the text is not well-formed XML. Callers treat a null document as no
  // envelope or no message.
  return DocPtr(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

bool Nome(const xmlNode* n, std::string_view local) {
  // Compares the local name only, with any namespace. Both "Body" of SOAP 1.1 and "Body" of SOAP
  // 1.2 match.
  return n != nullptr && n->type == XML_ELEMENT_NODE && local == C(n->name);
}

// Returns "" for an element with no namespace, which is how Atender tells that a body wrapper
// declared none.
std::string NsDe(const xmlNode* n) { return n != nullptr && n->ns != nullptr && n->ns->href ? C(n->ns->href) : ""; }

xmlNode* PrimeiroElemento(xmlNode* n) {
  // Text, comment and whitespace nodes are skipped, so indentation before the body element does
  // not matter.
  for (xmlNode* f = n ? n->children : nullptr; f != nullptr; f = f->next)
    if (f->type == XML_ELEMENT_NODE) return f;
  return nullptr;
}

xmlNode* Filho(xmlNode* n, std::string_view local) {
  // Direct children only, first match in document order.
  for (xmlNode* f = n ? n->children : nullptr; f != nullptr; f = f->next)
    if (Nome(f, local)) return f;
  return nullptr;
}

std::vector<xmlNode*> Filhos(xmlNode* n, std::string_view local) {
  // Returns direct children in document order. Atender relies on this order to pair each NFe or
  // evento with its entry in registro.Assinaturas.
  std::vector<xmlNode*> r;
  for (xmlNode* f = n ? n->children : nullptr; f != nullptr; f = f->next)
    if (Nome(f, local)) r.push_back(f);
  return r;
}

// First descendant (or the node itself) of that local name, depth first.
xmlNode* Descendente(xmlNode* n, std::string_view local) {
  if (n == nullptr) return nullptr;
  if (Nome(n, local)) return n;
  for (xmlNode* f = n->children; f != nullptr; f = f->next) {
    // A pre-order walk, so the result is the first match in document order, even when it lies deep
    // inside an earlier sibling.
    if (xmlNode* r = Descendente(f, local)) return r;
  }
  return nullptr;
}

// First element of the NF-e namespace, depth first.
xmlNode* ElementoNFe(xmlNode* n) {
  if (n == nullptr) return nullptr;
  // Returns the outermost element of that namespace. Inside the body wrapper this is the message
  // root, such as enviNFe, rather than one of its children.
  if (n->type == XML_ELEMENT_NODE && NsDe(n) == kNsNFe) return n;
  for (xmlNode* f = n->children; f != nullptr; f = f->next) {
    if (xmlNode* r = ElementoNFe(f)) return r;
  }
  return nullptr;
}

std::string Texto(const xmlNode* n) {
  if (n == nullptr) return "";
  // xmlNodeGetContent joins the text of every descendant, so for an element with children this is
  // all their text run together.
  TextoPtr t(xmlNodeGetContent(n));
  return t ? C(t.get()) : "";
}

// Returns "" when the child is absent, because Filho gives null and Texto returns "" for null.
std::string TextoFilho(xmlNode* n, std::string_view local) { return Aparar(Texto(Filho(n, local))); }

std::string Atributo(const xmlNode* n, const char* nome) {
  if (n == nullptr) return "";
  TextoPtr v(xmlGetProp(n, reinterpret_cast<const xmlChar*>(nome)));
  // Returns "" both when the attribute is absent and when it is empty.
  return v ? C(v.get()) : "";
}

// The element as a document of its own: the namespaces it uses from its
// ancestors are declared on it, the others (the envelope's) are left out, as
// when the sender wrote it.
std::string ComoDocumento(xmlNode* n) {
  DocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  // A recursive copy (the 1) into a fresh document. Returns "" when the copy fails.
  xmlNode* copia = xmlDocCopyNode(n, doc.get(), 1);
  if (copia == nullptr) return "";
  xmlDocSetRootElement(doc.get(), copia);
  std::unique_ptr<xmlBuffer, LiberarBuffer> buf(xmlBufferCreate());
  // Level 0 and format 0 add no indentation and no XML declaration. The element's own whitespace
  // is written unchanged, which matters because this text is what the signatures are verified and
  // stored from.
  xmlNodeDump(buf.get(), doc.get(), copia, 0, 0);
  return std::string(C(xmlBufferContent(buf.get())), static_cast<std::size_t>(xmlBufferLength(buf.get())));
}

std::string Serializar(xmlDoc* doc) {
  xmlChar* mem = nullptr;
  int tam = 0;
  // Unlike ComoDocumento, this writes the XML declaration with UTF-8. It is used only to write
  // back the whole reply after the prefixos rewrite.
  xmlDocDumpMemoryEnc(doc, &mem, &tam, "UTF-8");
  TextoPtr dono(mem);
  return std::string(mem ? C(mem) : "", static_cast<std::size_t>(tam));
}

// Every element of a namespace gets a prefix of its own; the default
// namespace declarations go. The "prefixos" fault.
void PorPrefixos(xmlDoc* doc) {
  xmlNode* raiz = xmlDocGetRootElement(doc);
  std::map<std::string, xmlNs*> prefixados;
  // Prefixes are numbered "ns1", "ns2"… in the order namespaces are first met. The NF-e namespace
  // always gets "nfe", so a reply holding it and the wsdl namespace gets "nfe" and "ns1".
  int n = 0;
  std::function<void(xmlNode*)> visitar = [&](xmlNode* no) {
    for (; no != nullptr; no = no->next) {
      if (no->type != XML_ELEMENT_NODE) continue;
      // Only elements in an unprefixed (default) namespace move. Elements that already use a
      // prefix, such as the soap: ones, keep theirs.
      if (no->ns != nullptr && no->ns->prefix == nullptr && no->ns->href != nullptr) {
        const std::string href = C(no->ns->href);
        auto it = prefixados.find(href);
        if (it == prefixados.end()) {
          const std::string prefixo = href == kNsNFe ? "nfe" : "ns" + std::to_string(++n);
          // Every new declaration goes on the root. A namespace met at any depth is declared once
          // and shared by all its elements.
          it = prefixados.emplace(href, xmlNewNs(raiz, no->ns->href, reinterpret_cast<const xmlChar*>(prefixo.c_str())))
                   .first;
        }
        no->ns = it->second;
      }
      visitar(no->children);
    }
  };
  visitar(raiz);
  // This pass must run after the first one. Until then elements still point at the default
  // declarations it frees.
  std::function<void(xmlNode*)> limpar = [&](xmlNode* no) {
    for (; no != nullptr; no = no->next) {
      if (no->type != XML_ELEMENT_NODE) continue;
      xmlNs** ref = &no->nsDef;
      while (*ref != nullptr) {
        if ((*ref)->prefix == nullptr) {
          // The entry is unlinked from the element's nsDef list before it is freed. Prefixed
          // declarations are stepped over and stay.
          std::unique_ptr<xmlNs, decltype(&xmlFreeNs)> morto(*ref, xmlFreeNs);
          *ref = morto->next;
          morto->next = nullptr;
        } else {
          ref = &(*ref)->next;
        }
      }
      limpar(no->children);
    }
  };
  limpar(raiz);
}

// ---- Envelopes ---------------------------------------------------------------------------------

std::string EnvelopeSoap(int versaoSoap, const std::string& nsServico, const std::string& mensagem) {
  // Any version other than 11 is written as SOAP 1.2. The message is inserted as raw text, so it
  // must already be well-formed. Its root declares the NF-e namespace itself (see Abrir), so it is
  // not caught by the wrapper's default namespace.
  const std::string ns = versaoSoap == 11 ? kNsSoap11 : kNsSoap12;
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + ns +
         "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
         "<soap:Body><nfeResultMsg xmlns=\"" +
         nsServico + "\">" + mensagem + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

std::string FaultSoap(int versaoSoap, bool doCliente, const std::string& texto) {
  // doCliente chooses between the two fault kinds: soap:Client or soap:Server under SOAP 1.1, and
  // soap:Sender or soap:Receiver under SOAP 1.2. The text is escaped.
  if (versaoSoap == 11) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") + kNsSoap11 +
           "\"><soap:Body><soap:Fault><faultcode>soap:" + (doCliente ? "Client" : "Server") +
           "</faultcode><faultstring>" + EscaparXml(texto) + "</faultstring></soap:Fault></soap:Body></soap:Envelope>";
  }
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") + kNsSoap12 +
         "\"><soap:Body><soap:Fault><soap:Code><soap:Value>soap:" + (doCliente ? "Sender" : "Receiver") +
         "</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">" + EscaparXml(texto) +
         "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
}

std::string ContentTypeSoap(int versaoSoap) {
  // SOAP 1.1 is sent as text/xml and SOAP 1.2 as application/soap+xml. Each reply follows the
  // version decided for its request.
  return versaoSoap == 11 ? "text/xml; charset=utf-8" : "application/soap+xml; charset=utf-8";
}

// The action of a SOAP 1.2 content type ("...; action=\"X\"").
std::string ActionDoContentType(const std::string& ct) {
  // The search runs on a lowercase copy, but the value is cut from the original text, so the
  // action keeps its case. The 7 skipped characters are "action=". For example,
  // `application/soap+xml; action="Op"; charset=utf-8` gives `Op`.
  const std::string m = MinusculasASCII(ct);
  const auto p = m.find("action=");
  if (p == std::string::npos) return "";
  std::string v = ct.substr(p + 7);
  v = v.substr(0, v.find(';'));
  v = Aparar(v);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

TServico ServicoDaRaiz(std::string_view raiz) {
  // Maps the message's root local name to its service. This settles a path the table lists for
  // several services. The cadastro request root is "ConsCad" with a capital C.
  if (raiz == "consStatServ") return TServico::StatusServico;
  if (raiz == "enviNFe") return TServico::Autorizacao;
  if (raiz == "consReciNFe") return TServico::RetAutorizacao;
  if (raiz == "consSitNFe") return TServico::ConsultaProtocolo;
  if (raiz == "envEvento") return TServico::RecepcaoEvento;
  if (raiz == "inutNFe") return TServico::Inutilizacao;
  if (raiz == "ConsCad") return TServico::ConsultaCadastro;
  if (raiz == "distDFeInt") return TServico::DistribuicaoDFe;
  if (raiz == "admCscNFCe") return TServico::AdministrarCSC;
  return TServico::Desconhecido;
}

std::string NamespacePadrao(TServico s) {
  // Used only when the request's body element declared no namespace. An unknown service gets the
  // bare "…/wsdl/" base.
  static const std::map<TServico, std::string> operacoes = {
      {TServico::StatusServico, "NFeStatusServico4"},   {TServico::Autorizacao, "NFeAutorizacao4"},
      {TServico::RetAutorizacao, "NFeRetAutorizacao4"}, {TServico::ConsultaProtocolo, "NFeConsultaProtocolo4"},
      {TServico::RecepcaoEvento, "NFeRecepcaoEvento4"}, {TServico::Inutilizacao, "NFeInutilizacao4"},
      {TServico::ConsultaCadastro, "CadConsultaCadastro4"}, {TServico::DistribuicaoDFe, "NFeDistribuicaoDFe"},
      {TServico::AdministrarCSC, "CscNFCe"}};
  auto it = operacoes.find(s);
  return std::string(kNsNFe) + "/wsdl/" + (it == operacoes.end() ? "" : it->second);
}

}  // namespace

// ---- Service names ---------------------------------------------------------------------------

std::string ServicoParaTexto(TServico servico) {
  // The inverse of the primary table names. It names the service in Fault texts.
  switch (servico) {
    case TServico::StatusServico: return "NfeStatusServico";
    case TServico::Autorizacao: return "NfeAutorizacao";
    case TServico::RetAutorizacao: return "NfeRetAutorizacao";
    case TServico::ConsultaProtocolo: return "NfeConsultaProtocolo";
    case TServico::RecepcaoEvento: return "RecepcaoEvento";
    case TServico::Inutilizacao: return "NfeInutilizacao";
    case TServico::ConsultaCadastro: return "NfeConsultaCadastro";
    case TServico::DistribuicaoDFe: return "NFeDistribuicaoDFe";
    case TServico::AdministrarCSC: return "AdministrarCSCNFCe";
    case TServico::Desconhecido: break;
  }
  return "Desconhecido";
}

TServico TextoParaServico(std::string_view texto) {
  static const std::map<std::string, TServico> nomes = {
      {"nfestatusservico", TServico::StatusServico},
      {"nfeautorizacao", TServico::Autorizacao},
      {"nferecepcao", TServico::Autorizacao},
      {"nferetautorizacao", TServico::RetAutorizacao},
      {"nferetrecepcao", TServico::RetAutorizacao},
      {"nfeconsultaprotocolo", TServico::ConsultaProtocolo},
      {"recepcaoevento", TServico::RecepcaoEvento},
      {"eventoepec", TServico::RecepcaoEvento},
      {"recepcaoepec", TServico::RecepcaoEvento},
      {"nfeinutilizacao", TServico::Inutilizacao},
      {"nfeconsultacadastro", TServico::ConsultaCadastro},
      {"nfedistribuicaodfe", TServico::DistribuicaoDFe},
      {"administrarcscnfce", TServico::AdministrarCSC},
      {"cscnfce", TServico::AdministrarCSC}};
  // The text is trimmed and ASCII-lowercased first, so "NFERECEPCAO" and " NfeRecepcao " both give
  // Autorizacao. An older spelling maps to the same service as the current one, so a table listing
  // both sends both paths there.
  auto it = nomes.find(MinusculasASCII(Aparar(texto)));
  return it == nomes.end() ? TServico::Desconhecido : it->second;
}

std::string FalhaParaTexto(TFalha falha) {
  switch (falha) {
    case TFalha::Nenhuma: return "";
    case TFalha::Http500: return "http500";
    case TFalha::CorpoVazio: return "vazio";
    case TFalha::Atraso: return "atraso";
    case TFalha::Prefixos: return "prefixos";
    case TFalha::Desconectar: return "desconectar";
    case TFalha::Descartar: return "descartar";
    case TFalha::Cortar: return "cortar";
  }
  return "";
}

// ---- Table and scripts -----------------------------------------------------------------------

std::map<std::string, std::vector<TServico>> LerTabelaServicos(const std::string& texto) {
  // Maps each URL path to the services the table lists at it, in the order each was first seen.
  std::map<std::string, std::vector<TServico>> caminhos;
  std::istringstream linhas(texto);
  std::string linha;
  while (std::getline(linhas, linha)) {
    linha = Aparar(linha);
    // Section headers are skipped along with comments. Entries from every section land in one map,
    // so a path from any section is served.
    if (linha.empty() || linha[0] == ';' || linha[0] == '[') continue;
    const auto igual = linha.find('=');
    if (igual == std::string::npos) continue;
    std::string chave = Aparar(linha.substr(0, igual));
    const std::string valor = Aparar(linha.substr(igual + 1));
    // "NfeStatusServico_4.00": the service name before the version.
    const auto sub = chave.rfind('_');
    // The text after the last '_' is cut only when it starts with a digit. So
    // "NfeStatusServico_4.00" gives "NfeStatusServico", while a key such as "URL-QRCode" stays
    // whole and, naming no service, is dropped.
    if (sub != std::string::npos && sub + 1 < chave.size() && std::isdigit(static_cast<unsigned char>(chave[sub + 1])))
      chave = chave.substr(0, sub);
    const TServico servico = TextoParaServico(chave);
    if (servico == TServico::Desconhecido) continue;
    const auto esquema = valor.find("://");
    // A value with no scheme separator is not a URL and is skipped.
    if (esquema == std::string::npos) continue;
    const auto barra = valor.find('/', esquema + 3);
    std::string caminho = barra == std::string::npos ? "/" : valor.substr(barra);
    caminho = caminho.substr(0, caminho.find_first_of("?#"));
    auto& lista = caminhos[caminho];
    // The same service listed twice at one path is kept once. Different services at one path are
    // all kept for Atender to settle by message root.
    if (std::find(lista.begin(), lista.end(), servico) == lista.end()) lista.push_back(servico);
  }
  return caminhos;
}

// Each section becomes one (service, entry) pair, in script order. Callers queue them in that
// order, so sections for one service are served one after another.
std::vector<std::pair<TServico, TRoteiro>> LerRoteiro(const std::string& texto, const std::string& pastaBase) {
  std::vector<std::pair<TServico, TRoteiro>> r;
  std::istringstream linhas(texto);
  std::string linha;
  // Counts every physical line, comments and blanks included, so error messages name the line a
  // text editor shows.
  int numero = 0;
  auto erro = [&](const std::string& motivo) {
    throw std::invalid_argument("roteiro, linha " + std::to_string(numero) + ": " + motivo);
  };
  // The same rule as Inteiro, but a bad value is an error naming the line instead of a default.
  auto inteiro = [&](const std::string& v) {
    const std::string a = Aparar(v);
    if (a.empty() || a.size() > 9 || a.find_first_not_of("0123456789") != std::string::npos)
      erro("número inválido \"" + v + "\"");
    return std::stoi(a);
  };
  // Items are trimmed. A trailing comma adds an empty last item, which getline alone would drop.
  // "100,539" gives two items, "100," gives "100" and "", and an empty value gives none.
  auto lista = [&](const std::string& v) {
    std::vector<std::string> itens;
    std::string item;
    std::istringstream s(v);
    while (std::getline(s, item, ',')) itens.push_back(Aparar(item));
    if (!v.empty() && v.back() == ',') itens.emplace_back();
    return itens;
  };
  // A value starting with "@" is replaced by that file's whole content, read relative to
  // pastaBase, or to the current folder when pastaBase is empty. A missing file becomes a script
  // error on this line.
  auto conteudo = [&](const std::string& v) {
    if (v.empty() || v[0] != '@') return v;
    const fs::path p = fs::path(pastaBase.empty() ? "." : pastaBase) / v.substr(1);
    try {
      return LerArquivo(p.string());
    } catch (const std::exception& e) {
      erro(e.what());
    }
    // erro always throws, so this return only satisfies the lambda's return type.
    return std::string();
  };
  while (std::getline(linhas, linha)) {
    ++numero;
    // Drops the CR of CRLF line endings, so scripts written on Windows parse the same.
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    const std::string a = Aparar(linha);
    // Both ';' and '#' start a comment line.
    if (a.empty() || a[0] == ';' || a[0] == '#') continue;
    if (a[0] == '[') {
      if (a.back() != ']') erro("seção sem \"]\"");
      const TServico s = TextoParaServico(a.substr(1, a.size() - 2));
      if (s == TServico::Desconhecido) erro("serviço desconhecido \"" + a.substr(1, a.size() - 2) + "\"");
      // Each section header starts a fresh entry with the defaults of TRoteiro. Every key until
      // the next header sets that entry.
      r.emplace_back(s, TRoteiro{});
      continue;
    }
    // A key before the first header has no entry to go to.
    if (r.empty()) erro("valor fora de uma seção");
    const auto igual = a.find('=');
    if (igual == std::string::npos) erro("linha sem \"=\"");
    // Keys are matched ignoring ASCII case. Values keep their own case, which matters for xMotivo
    // and contentType.
    const std::string chave = MinusculasASCII(Aparar(a.substr(0, igual)));
    const std::string valor = Aparar(a.substr(igual + 1));
    TRoteiro& t = r.back().second;
    if (chave == "cstat") {
      t.cStat = inteiro(valor);
    } else if (chave == "xmotivo") {
      t.xMotivo = valor;
    } else if (chave == "repetir") {
      t.Repeticoes = inteiro(valor);
    } else if (chave == "falha") {
      const std::string f = MinusculasASCII(valor);
      if (f == "http500") t.Falha = TFalha::Http500;
      else if (f == "vazio") t.Falha = TFalha::CorpoVazio;
      else if (f == "atraso") t.Falha = TFalha::Atraso;
      else if (f == "prefixos") t.Falha = TFalha::Prefixos;
      else if (f == "desconectar") t.Falha = TFalha::Desconectar;
      else if (f == "descartar") t.Falha = TFalha::Descartar;
      else if (f == "cortar") t.Falha = TFalha::Cortar;
      else erro("falha desconhecida \"" + valor + "\"");
    } else if (chave == "atrasoms") {
      t.AtrasoMs = inteiro(valor);
    } else if (chave == "modo") {
      const std::string m = MinusculasASCII(valor);
      if (m == "assincrono") t.Modo = TModoAutorizacao::Assincrono;
      else if (m == "sincrono") t.Modo = TModoAutorizacao::Sincrono;
      else erro("modo desconhecido \"" + valor + "\"");
    } else if (chave == "cstatitens") {
      // An empty item becomes 0, which means the authority decides that item. "cStatItens=,539"
      // gives {0, 539}: the first note is decided as usual and the second gets 539.
      for (const auto& i : lista(valor)) t.cStatItens.push_back(i.empty() ? 0 : inteiro(i));
    } else if (chave == "digval") {
      // Kept as text. An empty item leaves that note with its own DigestValue (see Atender).
      t.digVal = lista(valor);
    } else if (chave == "emprocessamento") {
      t.EmProcessamento = inteiro(valor);
    } else if (chave == "tmed") {
      t.TMed = inteiro(valor);
    } else if (chave == "exigirtmed") {
      const std::string v = MinusculasASCII(valor);
      // Only "1"/"sim" and "0"/"nao"/"não" are accepted. Leaving the key out keeps -1, which means
      // the configured setting.
      if (v == "1" || v == "sim") t.ExigirTMed = 1;
      else if (v == "0" || v == "nao" || v == "não") t.ExigirTMed = 0;
      else erro("exigirTMed inválido \"" + valor + "\"");
    } else if (chave == "ordem") {
      const std::string o = MinusculasASCII(valor);
      // "pedido" is accepted as the explicit default, request order.
      if (o == "inversa") t.RespostasEmOrdemInversa = true;
      else if (o != "pedido") erro("ordem desconhecida \"" + valor + "\"");
    } else if (chave == "mensagem") {
      t.Mensagem = conteudo(valor);
    } else if (chave == "corpo") {
      // TemCorpo is set even when the value is empty. "corpo=" therefore sends an empty body with
      // the scripted status, not a built reply.
      t.TemCorpo = true;
      t.Corpo = conteudo(valor);
    } else if (chave == "statushttp") {
      t.StatusHttp = inteiro(valor);
    } else if (chave == "contenttype") {
      t.ContentType = valor;
    } else {
      // Unknown keys are rejected, so a misspelt key does not silently leave a reply unscripted.
      erro("chave desconhecida \"" + chave + "\"");
    }
  }
  return r;
}

// ---- The authority's memory ----------------------------------------------------------------------

// The state records are named (not file-local) types: TServicos::Estado holds
// them.
namespace estado {

// One kept note, stored under its access key in Estado::notas. Only notes whose decided status
// passes Processado are kept.
struct Nota {
  std::string nfe;  // the signed NFe element as received
  // The signed protNFe sent for it. The protocol query returns it unchanged.
  std::string protNFe;
  // The decided status. It chooses between 204, 205 and 218 for a duplicate, and it is the
  // protocol query's answer.
  int cStat = 0;
  std::vector<std::string> eventos;  // procEventoNFe documents
  // Non-empty means the note is cancelled. That turns a later duplicate into 218 and the protocol
  // query into 101.
  std::string protCancelamento;      // nProt of the registered cancellation
  std::string dhCancelamento;
  // Named as [nRec:…] in 204/205/218 texts, and in 539 texts for the note holding the number.
  std::string nRec;    // the receipt of the batch it came in
  // The key into Estado::numeros. It is empty for a key that is not 44 characters long.
  std::string numero;  // the number it used (NumeroDaNota)
};

// One receipt's batch, kept under its nRec.
struct Lote {
  // In request order, one per note, rejections included. A 104 answer to a receipt query sends
  // them all.
  std::vector<std::string> protocolos;  // protNFe, one per note
  // The 105 answers still owed. Each receipt query answered 105 takes one away until it reaches 0
  // and the query gets 104.
  int emProcessamento = 0;
  int cUF = 0;
  std::string tpAmb;
  // Together with recebidoEm and exigirTMed, this decides 656 for an early receipt query.
  int tMed = 0;             // seconds, as the 103 said
  bool exigirTMed = false;  // a receipt query before tMed answers 656
  long long recebidoEm = 0;  // the clock at the 103
};

// One document the distribution service hands out to one party.
struct Documento {
  // Digits only; the party's CNPJ or CPF.
  std::string cnpjCpf;
  // The note's key, matched by consChNFe queries. It is empty for documents a test added.
  std::string chave;
  std::string xml;
  std::string schema;
  // Taken from the running NSU counter in Documentar, so each document has its own number. Aplicar
  // uses it to skip a document already known.
  long long nsu = 0;
};

// What was learnt of one note of a batch.
struct NotaRecebida {
  // The digits of infNFe's Id attribute. For an Id of "NFe" plus 44 digits, that is the 44-digit
  // key.
  std::string chave;
  // The DigestValue of the note's own signature. It is the default digVal of its protNFe.
  std::string digest;
  // The CNPJ and CPF texts joined. The party whose distribution receives the authorised note.
  std::string cnpjEmit;
  // Likewise for the recipient. It gets its own copy only when it differs from the issuer.
  std::string cnpjDest;
  // The NFe element as a document of its own. It is kept for the note, passed to the business
  // rules and put in nfeProc.
  std::string texto;
  std::string numero;
  // Copied from the signature check at the same position in the batch.
  bool assinaturaValida = true;
};

}  // namespace estado

using estado::Documento;
using estado::Lote;
using estado::Nota;
using estado::NotaRecebida;

namespace {

// What makes an event the same event: its key, kind and sequence (the
// parts of its Id).
std::string ChaveDoEvento(const std::string& chNFe, const std::string& tpEvento, const std::string& nSeqEvento) {
  // The sequence goes through Inteiro, so "01" and "1" make the same event: "<key>|110111|1". An
  // empty or unreadable sequence counts as 0.
  return chNFe + "|" + tpEvento + "|" + std::to_string(Inteiro(nSeqEvento));
}

// Whether the note of this key has a number voided by one of the ranges
// ("cUF|CNPJ or CPF|mod|serie|first|last"): the same state, issuer (a CPF
// stands in the key with zeros before it), model and series, and the number
// within the range.
bool NumeroInutilizado(const std::vector<std::string>& faixas, const std::string& chave) {
  // Fields are cut at fixed offsets of the 44-digit key: state at 0, issuer at 6 (14 digits),
  // model at 20, series at 22 and number at 25 (9 digits). A key that is not 44 digits never
  // matches a range.
  if (chave.size() != 44 || chave.find_first_not_of("0123456789") != std::string::npos) return false;
  const int cUF = Inteiro(chave.substr(0, 2));
  const std::string emitente = chave.substr(6, 14);
  const int modelo = Inteiro(chave.substr(20, 2));
  const int serie = Inteiro(chave.substr(22, 3));
  const int numero = Inteiro(chave.substr(25, 9));
  for (const std::string& faixa : faixas) {
    std::vector<std::string> p;
    std::istringstream partes(faixa);
    for (std::string parte; std::getline(partes, parte, '|');) p.push_back(parte);
    // A range must split into exactly six parts. Its issuer is left-padded to 14 digits to compare
    // with the key, so "123" is compared as "00000000000123".
    if (p.size() != 6 || p[1].size() > 14) continue;
    const std::string documento = std::string(14 - p[1].size(), '0') + p[1];
    // A malformed state, model, series or last number reads as -1, which no key field can equal,
    // so such a range matches nothing. Numbers are compared as integers, so "0010" and "10" are
    // the same number.
    if (Inteiro(p[0], -1) == cUF && documento == emitente && Inteiro(p[2], -1) == modelo &&
        Inteiro(p[3], -1) == serie && Inteiro(p[4], -1) <= numero && numero <= Inteiro(p[5], -1))
      return true;
  }
  return false;
}

// Whether the range ("cUF|CNPJ or CPF|mod|serie|first|last") of the
// environment `tpAmb` holds a number that a note taken here uses
// (authorised, denied, cancelled ...): `numeros` maps each number used
// (NumeroDaNota) to the key that used it.
bool FaixaComNumeroUsado(const std::map<std::string, std::string>& numeros, const std::string& faixa,
                         const std::string& tpAmb) {
  // Each stored number ends with "|" plus its environment, so only numbers of the request's
  // environment count. For tpAmb "2", a number ending in "|2" is checked and one ending in "|1" is
  // not.
  const std::string ambiente = "|" + tpAmb;
  const std::vector<std::string> faixas{faixa};
  return std::any_of(numeros.begin(), numeros.end(), [&](const auto& usado) {
    const std::string& numero = usado.first;
    return numero.size() > ambiente.size() &&
           numero.compare(numero.size() - ambiente.size(), ambiente.size(), ambiente) == 0 &&
           NumeroInutilizado(faixas, usado.second);
  });
}

// The number a note uses, whatever its key: issuer, model, series and
// number (from the key), and environment. Empty for a key too short.
std::string NumeroDaNota(const std::string& chave, const std::string& tpAmb) {
  // The key's first six characters and everything after the number are left out. Two keys that
  // differ only there therefore share one number, which is how a 539 is found.
  if (chave.size() != 44) return "";
  return chave.substr(6, 14) + "|" + chave.substr(20, 2) + "|" + chave.substr(22, 3) + "|" + chave.substr(25, 9) +
         "|" + tpAmb;
}

using JsonLinha = nlohmann::json;

// These field names must match what Aplicar reads back. A field renamed in only one of the two
// would make every journal line fail to apply.
JsonLinha NotaParaJson(const std::string& chave, const Nota& n) {
  return {{"chave", chave},          {"nfe", n.nfe},
          {"protNFe", n.protNFe},    {"cStat", n.cStat},
          {"eventos", n.eventos},    {"protCancelamento", n.protCancelamento},
          {"dhCancelamento", n.dhCancelamento}, {"nRec", n.nRec},
          {"numero", n.numero}};
}

JsonLinha LoteParaJson(const std::string& nRec, const Lote& l) {
  return {{"nRec", nRec}, {"protocolos", l.protocolos}, {"emProcessamento", l.emProcessamento},
          {"cUF", l.cUF}, {"tpAmb", l.tpAmb}, {"tMed", l.tMed}, {"exigirTMed", l.exigirTMed},
          {"recebidoEm", l.recebidoEm}};
}

JsonLinha DocumentoParaJson(const Documento& d) {
  return {{"cnpjCpf", d.cnpjCpf}, {"chave", d.chave}, {"xml", d.xml}, {"schema", d.schema}, {"nsu", d.nsu}};
}

// A journal line: compact, every text kept (bytes that are no UTF-8 are
// replaced rather than refused).
std::string Linha(const JsonLinha& j) { return j.dump(-1, ' ', false, JsonLinha::error_handler_t::replace); }

}  // namespace

// Every field is read and written only under trava. Each TServicos method locks it for its whole
// run.
struct TServicos::Estado {
  std::mutex trava;
  std::string pastaSchemas;
  std::string pfx;
  std::string senha;
  std::function<std::time_t()> relogio;
  // Set by CarregarCertificado. Assinar uses it for every processed protNFe, registered event and
  // voiding.
  std::unique_ptr<TDFeSSL> assinador;
  std::map<std::string, std::vector<TServico>> tabela;
  // One queue per service. tomarRoteiro takes from the front.
  std::map<TServico, std::deque<TRoteiro>> roteiros;
  std::map<std::string, Lote> lotes;
  std::map<std::string, Nota> notas;
  std::vector<Documento> documentos;
  // Maps a CNPJ root to its (idCsc, code) pairs, in issue order. A new id is the last one's id
  // plus one.
  std::map<std::string, std::vector<std::pair<int, std::string>>> cscs;
  // Ranges are only ever appended. Gravar writes the new ones by position from
  // inutilizadasGravadas.
  std::vector<std::string> inutilizadas;  // "cUF|CNPJ|mod|serie|ini|fin"
  std::set<std::string> eventos;  // ChaveDoEvento of every event registered
  int tMed = 0;
  bool exigirTMed = false;
  // Each number used by a kept note, mapped to the note's key. It drives 539 for a note and 241
  // for a voiding.
  std::map<std::string, std::string> numeros;  // NumeroDaNota -> the key that used it
  // Counters only grow, and Aplicar keeps the largest value seen, so no NSU, protocol or receipt
  // number is issued twice across restarts.
  long long nsu = 0;
  long long seqProtocolo = 0;
  long long seqRecibo = 0;

  // The journal, and what changed since its last line.
  TDiario diario;
  // Keys whose whole record changed since the last journal line. Gravar writes those records in
  // full.
  std::set<std::string> notasAlteradas;
  std::set<std::string> lotesAlterados;
  std::set<std::string> cscsAlterados;
  // Appended entries since the last line. For documents and ranges, the positions below mark what
  // was already written, since both vectors only grow.
  std::vector<std::pair<std::string, std::string>> numerosNovos;
  std::vector<std::string> eventosNovos;
  std::size_t documentosGravados = 0;
  std::size_t inutilizadasGravadas = 0;
  // In the order of the journal's "contadores" array: protocol, receipt, NSU.
  long long contadoresGravados[3] = {0, 0, 0};

  // Falls back to the system clock when no Relogio was configured.
  std::time_t Agora() const { return relogio ? relogio() : std::time(nullptr); }

  void UsarNumero(const std::string& numero, const std::string& chave) {
    // A key that is not 44 characters gives an empty number, which claims nothing.
    if (numero.empty()) return;
    // A later note with the same number replaces the earlier key, both here and in the journal
    // line.
    numeros[numero] = chave;
    numerosNovos.emplace_back(numero, chave);
  }

  void RegistrarEvento(const std::string& chaveEvento) {
    // Only an event not seen before is queued for the journal, so a 573 repeat writes nothing.
    if (eventos.insert(chaveEvento).second) eventosNovos.push_back(chaveEvento);
  }

  // Everything known, one journal line per item: the compacted journal.
  std::vector<std::string> Fotografia() const {
    std::vector<std::string> linhas;
    // Lines are replayed through Aplicar, which keeps the largest counter. This line's position
    // therefore does not matter.
    linhas.push_back(Linha({{"contadores", {seqProtocolo, seqRecibo, nsu}}}));
    // One line per note, lot and document keeps each line small. Numbers, ranges and events each
    // fit on one line. An empty collection writes no line.
    for (const auto& [chave, n] : notas) linhas.push_back(Linha({{"notas", JsonLinha::array({NotaParaJson(chave, n)})}}));
    JsonLinha nums = JsonLinha::array();
    for (const auto& [numero, chave] : numeros) nums.push_back({numero, chave});
    if (!nums.empty()) linhas.push_back(Linha({{"numeros", nums}}));
    for (const auto& [nRec, l] : lotes) linhas.push_back(Linha({{"lotes", JsonLinha::array({LoteParaJson(nRec, l)})}}));
    for (const auto& d : documentos) linhas.push_back(Linha({{"documentos", JsonLinha::array({DocumentoParaJson(d)})}}));
    if (!inutilizadas.empty()) linhas.push_back(Linha({{"inutilizadas", inutilizadas}}));
    if (!eventos.empty()) linhas.push_back(Linha({{"eventos", eventos}}));
    for (const auto& [raiz, codigos] : cscs) linhas.push_back(Linha({{"cscs", JsonLinha::array({{raiz, codigos}})}}));
    return linhas;
  }

  // One journal line applied over what is known; false when it is no line
  // of the journal (it is then skipped).
  bool Aplicar(const std::string& linha) {
    // Parsing does not throw. A line cut by a killed process, or any other bad JSON, comes back
    // discarded and is skipped.
    JsonLinha j = JsonLinha::parse(linha, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    // A line may hold several sections at once, as Gravar writes them. at() throws on a missing
    // field, and that makes the line count as not applied.
    try {
      if (j.contains("contadores")) {
        const auto& c = j["contadores"];
        // std::max keeps the largest count seen, so an older line replayed after a newer one never
        // moves a counter back.
        seqProtocolo = std::max(seqProtocolo, c.at(0).get<long long>());
        seqRecibo = std::max(seqRecibo, c.at(1).get<long long>());
        nsu = std::max(nsu, c.at(2).get<long long>());
      }
      if (j.contains("notas")) {
        for (const auto& n : j["notas"]) {
          // operator[] creates or overwrites the whole record. The last line that mentions a note
          // therefore decides its state.
          Nota& nota = notas[n.at("chave").get<std::string>()];
          nota.nfe = n.at("nfe").get<std::string>();
          nota.protNFe = n.at("protNFe").get<std::string>();
          nota.cStat = n.at("cStat").get<int>();
          nota.eventos = n.at("eventos").get<std::vector<std::string>>();
          nota.protCancelamento = n.at("protCancelamento").get<std::string>();
          nota.dhCancelamento = n.at("dhCancelamento").get<std::string>();
          nota.nRec = n.at("nRec").get<std::string>();
          nota.numero = n.at("numero").get<std::string>();
        }
      }
      if (j.contains("numeros"))
        for (const auto& p : j["numeros"]) numeros[p.at(0).get<std::string>()] = p.at(1).get<std::string>();
      if (j.contains("lotes")) {
        for (const auto& l : j["lotes"]) {
          // The whole lot is replaced, the same as for notes. The last line decides, for example,
          // how many 105s are still owed.
          Lote& lote = lotes[l.at("nRec").get<std::string>()];
          lote.protocolos = l.at("protocolos").get<std::vector<std::string>>();
          lote.emProcessamento = l.at("emProcessamento").get<int>();
          lote.cUF = l.at("cUF").get<int>();
          lote.tpAmb = l.at("tpAmb").get<std::string>();
          // Journals written before these were kept: nothing enforced.
          lote.tMed = l.value("tMed", 0);
          lote.exigirTMed = l.value("exigirTMed", false);
          lote.recebidoEm = l.value("recebidoEm", 0LL);
        }
      }
      if (j.contains("documentos")) {
        for (const auto& d : j["documentos"]) {
          Documento doc{d.at("cnpjCpf").get<std::string>(), d.at("chave").get<std::string>(),
                        d.at("xml").get<std::string>(), d.at("schema").get<std::string>(), d.at("nsu").get<long long>()};
          // A document whose NSU is already known is skipped. Replaying a line twice therefore
          // adds nothing.
          const bool repetido = std::any_of(documentos.begin(), documentos.end(),
                                            [&](const Documento& x) { return x.nsu == doc.nsu; });
          if (!repetido) documentos.push_back(std::move(doc));
        }
      }
      if (j.contains("inutilizadas")) {
        for (const auto& f : j["inutilizadas"]) {
          const std::string faixa = f.get<std::string>();
          // Ranges are compared as text and each is kept once.
          if (std::find(inutilizadas.begin(), inutilizadas.end(), faixa) == inutilizadas.end())
            inutilizadas.push_back(faixa);
        }
      }
      if (j.contains("eventos"))
        for (const auto& e : j["eventos"]) eventos.insert(e.get<std::string>());
      if (j.contains("cscs"))
        for (const auto& p : j["cscs"])
          cscs[p.at(0).get<std::string>()] = p.at(1).get<std::vector<std::pair<int, std::string>>>();
    } catch (const JsonLinha::exception&) {
      return false;
    }
    return true;
  }

  // Marks everything as written (after reading or compacting the journal).
  void Gravado() {
    // Called once the journal matches memory, after reading or after writing a line. From then on,
    // only changes made later are written.
    notasAlteradas.clear();
    lotesAlterados.clear();
    cscsAlterados.clear();
    numerosNovos.clear();
    eventosNovos.clear();
    documentosGravados = documentos.size();
    inutilizadasGravadas = inutilizadas.size();
    contadoresGravados[0] = seqProtocolo;
    contadoresGravados[1] = seqRecibo;
    contadoresGravados[2] = nsu;
  }

  // What changed since the last line, as one line of the journal, flushed
  // to the disk: a request's changes are kept whole or not at all. Nothing
  // without a journal.
  void Gravar() {
    if (!diario.Aberto()) {
      // Without a journal the marks are still cleared, so they do not pile up in memory.
      Gravado();
      return;
    }
    JsonLinha j = JsonLinha::object();
    // Counters are written only when one of them moved since the last line.
    if (contadoresGravados[0] != seqProtocolo || contadoresGravados[1] != seqRecibo || contadoresGravados[2] != nsu)
      j["contadores"] = {seqProtocolo, seqRecibo, nsu};
    for (const auto& chave : notasAlteradas) {
      auto it = notas.find(chave);
      // A marked key with no note is skipped rather than written empty.
      if (it != notas.end()) j["notas"].push_back(NotaParaJson(chave, it->second));
    }
    for (const auto& [numero, chave] : numerosNovos) j["numeros"].push_back({numero, chave});
    for (const auto& nRec : lotesAlterados) {
      auto it = lotes.find(nRec);
      if (it != lotes.end()) j["lotes"].push_back(LoteParaJson(nRec, it->second));
    }
    for (std::size_t i = documentosGravados; i < documentos.size(); ++i)
      j["documentos"].push_back(DocumentoParaJson(documentos[i]));
    for (std::size_t i = inutilizadasGravadas; i < inutilizadas.size(); ++i) j["inutilizadas"].push_back(inutilizadas[i]);
    for (const auto& e : eventosNovos) j["eventos"].push_back(e);
    // operator[] here finds the list just marked. Even an emptied list is written, so the
    // revocation of a root's last code is kept.
    for (const auto& raiz : cscsAlterados) j["cscs"].push_back({raiz, cscs[raiz]});
    // A request that changed nothing, such as a status query, adds no line.
    if (j.empty()) return;
    // If Acrescentar throws, Gravado is not reached. The changes stay marked and go out with the
    // next line that succeeds.
    diario.Acrescentar(Linha(j));
    Gravado();
  }

  std::string NovoProtocolo(int cUF) {
    // Fifteen digits: "1", the two-digit state, the two-digit year, then a ten-digit sequence. For
    // example, state 35 and sequence 7 give "135" + yy + "0000000007". The sequence is not per
    // state.
    return "1" + Digitos(cUF, 2) + Digitos(AnoCurto(Agora()), 2) + Digitos(++seqProtocolo, 10);
  }
  // Fifteen digits: the two-digit state, "1", then a twelve-digit sequence. State 35 and sequence
  // 3 give "351000000000003". A receipt query for an unknown receipt takes its cUF back from the
  // first two.
  std::string NovoRecibo(int cUF) { return Digitos(cUF, 2) + "1" + Digitos(++seqRecibo, 12); }

  // The signed element, signed with the authority's certificate.
  std::string Assinar(const std::string& xml, const std::string& doc, const std::string& inf) {
    // The XML declaration is removed so the signed element can be put inside a larger reply or
    // proc document.
    return RetirarDeclaracaoXml(assinador->Assinar(xml, doc, inf));
  }

  void Documentar(const std::string& cnpjCpf, const std::string& chave, const std::string& xml,
                  const std::string& schema) {
    // A party with no digits, such as a note without a dest CNPJ or CPF, gets no document and uses
    // up no NSU.
    if (cnpjCpf.empty()) return;
    documentos.push_back(Documento{cnpjCpf, chave, xml, schema, ++nsu});
  }
};

void TServicos::AbrirEstado(const std::string& pasta) {
  Estado& st = *FEstado;
  std::lock_guard<std::mutex> g(st.trava);
  // Abrir runs first. When it throws, for example because another authority holds the folder,
  // nothing in memory has been cleared yet.
  const std::vector<std::string> linhas = st.diario.Abrir(pasta);
  st.lotes.clear();
  st.notas.clear();
  st.numeros.clear();
  st.documentos.clear();
  st.inutilizadas.clear();
  st.eventos.clear();
  st.cscs.clear();
  // Counters are zeroed before the replay because Aplicar only raises them.
  st.nsu = st.seqProtocolo = st.seqRecibo = 0;
  // Lines that do not apply are skipped, so one damaged line does not stop the rest from loading.
  for (const auto& l : linhas) st.Aplicar(l);
  // A journal from before the events were listed: those of its notes.
  for (const auto& [chave, nota] : st.notas) {
    // Rebuilds the event set from the procEventoNFe kept with each note. A journal with no
    // "eventos" line still gives 573 for events registered on known notes.
    for (const std::string& proc : nota.eventos) {
      DocPtr doc = Interpretar(proc);
      xmlNode* inf = Descendente(doc ? xmlDocGetRootElement(doc.get()) : nullptr, "infEvento");
      if (inf != nullptr)
        st.eventos.insert(ChaveDoEvento(TextoFilho(inf, "chNFe"), TextoFilho(inf, "tpEvento"), TextoFilho(inf, "nSeqEvento")));
    }
  }
  // Everything just read is marked as written. The first request's line then carries only that
  // request's changes.
  st.Gravado();
  // Written again, compacted; should that fail, the journal read stays
  // and grows on (a journal left closed is an error: nothing would be kept).
  try {
    // Replaces the journal with one snapshot line per item. Replaying it through Aplicar gives
    // back the same memory.
    st.diario.Reescrever(st.Fotografia());
  } catch (const std::exception&) {
    if (!st.diario.Aberto()) throw;
  }
}

void TServicos::FecharEstado() {
  std::lock_guard<std::mutex> g(FEstado->trava);
  // Only the journal closes. Everything known stays in memory, and Gravar then just clears its
  // marks.
  FEstado->diario.Fechar();
}

TServicos::TServicos(std::string pastaSchemas, std::string pfxAssinatura, std::string senhaAssinatura,
                     std::function<std::time_t()> relogio)
    : FEstado(std::make_unique<Estado>()) {
  // An empty schema folder selects the project's copy of the official schemas.
  FEstado->pastaSchemas = pastaSchemas.empty() ? PastaSchemasNFePadrao() : std::move(pastaSchemas);
  FEstado->pfx = std::move(pfxAssinatura);
  FEstado->senha = std::move(senhaAssinatura);
  // May be empty, in which case Agora reads the system clock.
  FEstado->relogio = std::move(relogio);
}

TServicos::~TServicos() = default;

void TServicos::CarregarCertificado() {
  auto ssl = std::make_unique<TDFeSSL>();
  ssl->SetSSLCryptLib(cryOpenSSL);
  ssl->SetSSLXmlSignLib(xsLibXml2);
  ssl->SetArquivoPFX(FEstado->pfx);
  ssl->SetSenha(FEstado->senha);
  try {
    // The certificate is loaded outside the lock. Only the finished signer is swapped in under it,
    // so requests being answered are not held up by the load.
    ssl->CarregarCertificado();
  } catch (const std::exception& e) {
    // The library's reason is kept, prefixed so the caller of Iniciar can tell which certificate
    // failed.
    throw std::runtime_error("certificado de assinatura da autoridade: " + std::string(e.what()));
  }
  std::lock_guard<std::mutex> g(FEstado->trava);
  FEstado->assinador = std::move(ssl);
}

void TServicos::DefinirTempoMedio(int tMed, bool exigir) {
  std::lock_guard<std::mutex> g(FEstado->trava);
  // A negative tMed is clamped to 0, which means the batch may be queried at once.
  FEstado->tMed = std::max(0, tMed);
  FEstado->exigirTMed = exigir;
}

void TServicos::CarregarTabela(const std::string& texto) {
  // The table is parsed outside the lock and replaces the old one whole. A path missing from the
  // new text stops being served at once.
  auto tabela = LerTabelaServicos(texto);
  std::lock_guard<std::mutex> g(FEstado->trava);
  FEstado->tabela = std::move(tabela);
}

void TServicos::Roteirizar(TServico servico, TRoteiro roteiro) {
  std::lock_guard<std::mutex> g(FEstado->trava);
  // Added at the back of the service's queue, after any entries already waiting.
  FEstado->roteiros[servico].push_back(std::move(roteiro));
}

void TServicos::LimparRoteiros() {
  std::lock_guard<std::mutex> g(FEstado->trava);
  // Clears every queue. This includes repetir=0 entries, which otherwise serve every later request
  // and block the entries behind them.
  FEstado->roteiros.clear();
}

void TServicos::AdicionarDocumento(const std::string& cnpjCpf, const std::string& xml, const std::string& schema) {
  std::lock_guard<std::mutex> g(FEstado->trava);
  // Digits only, with an empty key. Such a document is found by NSU queries but never by a
  // consChNFe query.
  FEstado->Documentar(SomenteDigitos(cnpjCpf), "", xml, schema);
  // Written to the journal at once, like a request's changes.
  FEstado->Gravar();
}

std::vector<TServico> TServicos::ServicosDoCaminho(const std::string& caminho) const {
  std::lock_guard<std::mutex> g(FEstado->trava);
  // An exact, case-sensitive match on the path. A copy is returned so the caller holds no
  // reference into the table once the lock is released.
  auto it = FEstado->tabela.find(caminho);
  return it == FEstado->tabela.end() ? std::vector<TServico>{} : it->second;
}

// ---- Checks --------------------------------------------------------------------------------------

namespace {

// True when the certificate of a signature chains to the trusted CAs.
bool CertificadoConfiavel(xmlNode* assinatura, const std::string& caCertificados, std::string& motivo) {
  // The first X509Certificate under the signature is the one checked.
  xmlNode* cert = Descendente(assinatura, "X509Certificate");
  dfeopenssl::X509Ptr x509 = dfeopenssl::CertificadoDeBase64(Aparar(Texto(cert)));
  if (!x509) {
    motivo = "certificado da assinatura ausente ou ilegível";
    return false;
  }
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> loja(X509_STORE_new(), X509_STORE_free);
  // The CA bundle is read from its file on each check, so a bundle replaced on disk counts from
  // the next signature.
  if (!loja || X509_STORE_load_file(loja.get(), caCertificados.c_str()) != 1) {
    motivo = "cadeia de certificação confiável não carregada";
    return false;
  }
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  // No untrusted certificates are passed. Any intermediate CA must therefore be in the bundle
  // itself, or the chain does not build.
  X509_STORE_CTX_init(ctx.get(), loja.get(), x509.get(), nullptr);
  if (X509_verify_cert(ctx.get()) != 1) {
    // OpenSSL's text for the chain error is kept in the record as the reason.
    motivo = std::string("certificado da assinatura não confiável: ") +
             X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()));
    return false;
  }
  return true;
}

// Verifies the signature of one signed element (given as a document of its
// own) and its certificate's chain.
TAssinaturaConferida ConferirAssinatura(xmlNode* elemento, const std::string& infElement,
                                        const std::string& caCertificados) {
  TAssinaturaConferida r;
  // The Id comes from the inf element. It is recorded even when the signature is missing, so the
  // record shows which element failed.
  r.Id = Atributo(Filho(elemento, infElement), "Id");
  xmlNode* assinatura = Filho(elemento, "Signature");
  if (assinatura == nullptr) {
    r.Mensagem = "assinatura ausente";
    return r;
  }
  TDFeSSL verificador;
  verificador.SetSSLCryptLib(cryOpenSSL);
  verificador.SetSSLXmlSignLib(xsLibXml2);
  std::string msg;
  try {
    // The element is checked re-serialised as a document of its own. A library exception counts as
    // an invalid signature, with its text as the reason.
    r.Valida = verificador.VerificarAssinatura(ComoDocumento(elemento), msg, infElement);
  } catch (const std::exception& e) {
    msg = e.what();
    r.Valida = false;
  }
  if (!r.Valida) {
    r.Mensagem = msg.empty() ? "assinatura não confere" : msg;
    return r;
  }
  // The chain is checked only after the signature itself matches, so a failed record gives one
  // reason, not two.
  r.Valida = CertificadoConfiavel(assinatura, caCertificados, r.Mensagem);
  return r;
}

// The model of an access key (its characters 21 and 22).
std::string ModeloDaChave(const std::string& chave) { return chave.size() >= 22 ? chave.substr(20, 2) : ""; }

// The request schema of a batch of events: the kind's own when every event
// is of kinds that one schema covers (it checks the details too), the
// generic one otherwise.
std::string SchemaDoLoteDeEventos(xmlNode* raiz) {
  std::set<std::string> tipos;
  std::set<std::string> modelos;
  for (xmlNode* ev : Filhos(raiz, "evento")) {
    xmlNode* inf = Filho(ev, "infEvento");
    tipos.insert(TextoFilho(inf, "tpEvento"));
    modelos.insert(ModeloDaChave(TextoFilho(inf, "chNFe")));
  }
  // A batch with no evento is checked against the generic schema, which then reports what is
  // missing.
  if (tipos.empty()) return "envEvento";
  static const std::map<std::string, std::string> kPorTipo = {
      {"110110", "envCCe"},
      {"110111", "envEventoCancNFe"},
      {"110112", "envEventoCancSubst"},
      {"110130", "envEventoEntregaNFe"},
      {"110131", "envEventoCancEntregaNFe"},
      {"110150", "envEventoAtorInteressado"},
      {"210200", "envConfRecebto"},
      {"210210", "envConfRecebto"},
      {"210220", "envConfRecebto"},
      {"210240", "envConfRecebto"},
  };
  // EPEC is checked only when it is the only kind in the batch. Mixed with any other kind, it is
  // missing from kPorTipo below, so the generic schema is used.
  if (tipos == std::set<std::string>{"110140"}) {
    // The NFC-e's EPEC has a request layout of its own.
    if (modelos == std::set<std::string>{"65"}) return "eventoEPEC";
    if (modelos == std::set<std::string>{"55"}) return "envEPEC";
    return "envEvento";
  }
  std::string nome;
  for (const std::string& t : tipos) {
    auto it = kPorTipo.find(t);
    // All kinds must map to one and the same schema. Only 110111 gives envEventoCancNFe, and
    // 210200 with 210210 gives envConfRecebto, while 110111 with 110110 gives envEvento.
    if (it == kPorTipo.end() || (!nome.empty() && nome != it->second)) return "envEvento";
    nome = it->second;
  }
  return nome;
}

std::string SchemaDaMensagem(xmlNode* raiz, TServico servico, const std::string& pasta) {
  // The file name is root (or the mapped name) + "_v" + versao. enviNFe with versao 4.00 gives
  // enviNFe_v4.00.xsd. A missing versao gives a name ending "_v.xsd", which is not found and is
  // recorded as such.
  const std::string versao = Atributo(raiz, "versao");
  std::string nome = C(raiz->name);
  if (servico == TServico::RecepcaoEvento) nome = SchemaDoLoteDeEventos(raiz);
  if (servico == TServico::ConsultaCadastro) nome = "consCad";
  return (fs::path(pasta) / (nome + "_v" + versao + ".xsd")).string();
}

// Each event's detail against the schema of its kind and version, where the
// folder has one (the generic request leaves the detail unchecked); the
// first failure in `erro`.
bool DetalhesDosEventosValidos(xmlNode* raiz, const std::string& pasta, std::string& erro) {
  for (xmlNode* ev : Filhos(raiz, "evento")) {
    xmlNode* inf = Filho(ev, "infEvento");
    xmlNode* det = Filho(inf, "detEvento");
    const std::string tipo = TextoFilho(inf, "tpEvento");
    if (det == nullptr || tipo.empty()) continue;
    std::string nome = "e" + tipo;
    if (tipo == "110140") nome += ModeloDaChave(TextoFilho(inf, "chNFe")) == "65" ? "NFCe" : "NFe";
    // The detail file is "e" + kind + "_v" + verEvento, with the EPEC's file split by model. For
    // example, a 110111 event of version 1.00 uses e110111_v1.00.xsd.
    const std::string arquivo = (fs::path(pasta) / (nome + "_v" + TextoFilho(inf, "verEvento") + ".xsd")).string();
    // A kind with no schema file in the folder is not checked, and does not fail.
    if (!fs::exists(arquivo)) continue;
    TDFeSSL validador;
    validador.SetSSLXmlSignLib(xsLibXml2);
    std::string msg;
    if (!validador.Validar(ComoDocumento(det), arquivo, msg)) {
      erro = fs::path(arquivo).filename().string() + ": " + msg;
      return false;
    }
  }
  return true;
}

}  // namespace

// ---- Answering -----------------------------------------------------------------------------------

namespace {

// Everything one reply is built from.
struct Pedido {
  // A reference to the record being filled, so checks and replies are written straight into the
  // caller's TRegistro.
  TRegistro& registro;
  xmlNode* raiz = nullptr;
  TRoteiro roteiro;
  bool roteirizado = false;

  // A scripted non-zero status wins over the authority's own decision.
  int cStat(int padrao) const { return roteiro.cStat != 0 ? roteiro.cStat : padrao; }
  std::string xMotivo(TServico s, int codigo) const {
    // The script's text is used only when the script also set the status. Otherwise the text is
    // the standard one for the code actually answered.
    return roteiro.cStat != 0 && !roteiro.xMotivo.empty() ? roteiro.xMotivo : MotivoPadrao(s, codigo);
  }
  int Item(std::size_t i, int padrao) const {
    // Item i of cStatItens, or padrao when the list is shorter or the item is 0.
    return i < roteiro.cStatItens.size() && roteiro.cStatItens[i] != 0 ? roteiro.cStatItens[i] : padrao;
  }
};

std::string Versao(xmlNode* raiz, const char* padrao) {
  const std::string v = Atributo(raiz, "versao");
  // The request's versao is echoed when present, and the service's usual version is used
  // otherwise.
  return v.empty() ? padrao : v;
}

std::string Abrir(const std::string& nome, const std::string& versao) {
  // Each reply message declares the NF-e namespace on its own root. It is therefore valid both
  // inside nfeResultMsg and when stored as a document.
  return "<" + nome + " xmlns=\"" + kNsNFe + "\" versao=\"" + versao + "\">";
}

}  // namespace

TResposta TServicos::Atender(TRegistro& registro, const std::vector<TServico>& servicos,
                             const std::string& caCertificados) {
  Estado& st = *FEstado;
  // The whole request is answered under the lock. Requests are handled one at a time, so each
  // script entry serves exactly one request and every change reaches the journal in order.
  std::lock_guard<std::mutex> g(st.trava);
  TResposta resposta;

  // The SOAP version and action, from the headers and then the envelope.
  const std::string contentType = registro.Cabecalho("Content-Type");
  // A first guess from the Content-Type: "text/xml" means SOAP 1.1 and anything else 1.2. The
  // envelope's namespace below overrides it.
  registro.VersaoSoap = MinusculasASCII(contentType).find("text/xml") != std::string::npos ? 11 : 12;
  registro.SoapAction =
      registro.VersaoSoap == 11 ? registro.Cabecalho("SOAPAction") : ActionDoContentType(contentType);
  // A SOAPAction header arrives quoted, as in "\"X\"", and is stored as X. The content-type action
  // was already unquoted by ActionDoContentType.
  if (registro.SoapAction.size() >= 2 && registro.SoapAction.front() == '"' && registro.SoapAction.back() == '"')
    registro.SoapAction = registro.SoapAction.substr(1, registro.SoapAction.size() - 2);
  // A path with one service fixes the service now. A path with several leaves it unknown until the
  // message root settles it.
  registro.Servico = servicos.size() == 1 ? servicos.front() : TServico::Desconhecido;

  // The script entry for the path's service comes first: a literal body or a
  // dropped connection needs nothing of the request.
  auto tomarRoteiro = [&](TServico s, TRoteiro& r) {
    auto it = st.roteiros.find(s);
    if (it == st.roteiros.end() || it->second.empty()) return false;
    // The entry is copied out before its count changes, so the request sees the entry as scripted.
    r = it->second.front();
    // A count above 1 is lowered and the entry stays. A count of 1 removes it. A count of 0 or
    // less is never removed, so it serves every later request and hides the entries behind it.
    if (it->second.front().Repeticoes > 1) {
      --it->second.front().Repeticoes;
    } else if (it->second.front().Repeticoes == 1) {
      it->second.pop_front();
    }
    return true;
  };

  auto fault = [&](bool doCliente, const std::string& texto) {
    TResposta f;
    // Every Fault is HTTP 500, written in the request's SOAP version. Version 0 is written as 1.2,
    // because FaultSoap treats anything but 11 as 1.2.
    f.StatusHttp = 500;
    f.ContentType = ContentTypeSoap(registro.VersaoSoap);
    f.Corpo = FaultSoap(registro.VersaoSoap, doCliente, texto);
    return f;
  };

  DocPtr envelope = Interpretar(registro.Corpo);
  xmlNode* raizEnvelope = envelope ? xmlDocGetRootElement(envelope.get()) : nullptr;
  // The envelope's namespace wins over the Content-Type guess. A body that is not XML, whose root
  // is not Envelope, or whose namespace is neither SOAP namespace counts as no envelope (version
  // 0).
  if (raizEnvelope != nullptr && Nome(raizEnvelope, "Envelope")) {
    if (NsDe(raizEnvelope) == kNsSoap11) registro.VersaoSoap = 11;
    else if (NsDe(raizEnvelope) == kNsSoap12) registro.VersaoSoap = 12;
    else registro.VersaoSoap = 0;
  } else {
    registro.VersaoSoap = 0;
  }

  // The message: the first NF-e element of the body, or the unpacked content
  // of a zipped body element.
  DocPtr mensagemZip;
  xmlNode* raiz = nullptr;
  std::string erroMensagem;
  if (registro.VersaoSoap != 0) {
    xmlNode* corpo = Filho(raizEnvelope, "Body");
    // The first element of Body is the wsdl wrapper (nfeDadosMsg or its Zip form). Its namespace
    // is echoed on the reply's nfeResultMsg.
    xmlNode* dados = PrimeiroElemento(corpo);
    if (dados != nullptr) {
      registro.NamespaceServico = NsDe(dados);
      const std::string nomeDados = C(dados->name);
      // A wrapper whose name ends in "Zip", such as nfeDadosMsgZip, carries the message
      // base64-encoded and compressed, not as child elements.
      if (nomeDados.size() > 3 && nomeDados.compare(nomeDados.size() - 3, 3, "Zip") == 0) {
        registro.Zipado = true;
        std::string compactado;
        // Content that decodes to nothing is treated like content that is not base64 at all.
        if (!DecodeBase64(Aparar(Texto(dados)), compactado) || compactado.empty()) {
          erroMensagem = "conteúdo compactado não é Base64";
        } else {
          try {
            // When unpacking fails, Mensagem stays empty. Parsing it below fails too, but the
            // first, more precise error is the one kept.
            registro.Mensagem = DescompactarTexto(compactado);
          } catch (const std::exception& e) {
            erroMensagem = std::string("conteúdo compactado ilegível: ") + e.what();
          }
          mensagemZip = Interpretar(registro.Mensagem);
          raiz = mensagemZip ? xmlDocGetRootElement(mensagemZip.get()) : nullptr;
          if (raiz == nullptr && erroMensagem.empty()) erroMensagem = "conteúdo compactado não é XML";
        }
      } else {
        raiz = ElementoNFe(dados);
        // Mensagem holds the message as a document of its own. That text is what the schema check
        // validates.
        if (raiz != nullptr) registro.Mensagem = ComoDocumento(raiz);
      }
    }
    if (raiz == nullptr && erroMensagem.empty()) erroMensagem = "mensagem NF-e não encontrada no corpo SOAP";
  }

  // The service: the path's, or among several, the one of the message.
  if (raiz != nullptr) {
    const TServico daRaiz = ServicoDaRaiz(C(raiz->name));
    // The root's service is taken only if the path lists it. Otherwise a single-service path keeps
    // its service, and the mismatch check below refuses the request.
    if (std::find(servicos.begin(), servicos.end(), daRaiz) != servicos.end()) registro.Servico = daRaiz;
  }
  Pedido pedido{registro, raiz, TRoteiro{}, false};
  // The script entry is taken before any check. An entry is used up even by a request that is then
  // refused with a Fault.
  pedido.roteirizado = registro.Servico != TServico::Desconhecido && tomarRoteiro(registro.Servico, pedido.roteiro);
  const TRoteiro& rot = pedido.roteiro;
  registro.Falha = rot.Falha;
  resposta.Falha = rot.Falha;
  // The fault and the delay go back to the caller with the reply. Atraso, Descartar and Cortar
  // still get a fully built reply from here.
  resposta.AtrasoMs = rot.AtrasoMs;
  // Desconectar returns before anything is checked or decided, so the request changes no state.
  if (rot.Falha == TFalha::Desconectar) return resposta;
  // A literal body skips every check and decision. Status and type come from the script, and the
  // Content-Type defaults to the SOAP one.
  if (rot.TemCorpo) {
    resposta.StatusHttp = rot.StatusHttp;
    resposta.ContentType = rot.ContentType.empty() ? ContentTypeSoap(registro.VersaoSoap) : rot.ContentType;
    resposta.Corpo = rot.Corpo;
    return resposta;
  }
  if (rot.Falha == TFalha::CorpoVazio) {
    // An empty body with just the SOAP content type, whatever the request held.
    resposta.ContentType = ContentTypeSoap(registro.VersaoSoap);
    return resposta;
  }
  if (rot.Falha == TFalha::Http500) {
    TResposta f = fault(false, "Erro interno do servidor (falha roteirizada)");
    // The fault is kept on the reply, so the record shows that the 500 was scripted.
    f.Falha = rot.Falha;
    return f;
  }

  if (registro.VersaoSoap == 0) {
    // A body with no SOAP envelope is answered with a SOAP 1.2 Fault from the client side.
    registro.VersaoSoap = 12;
    return fault(true, "Envelope SOAP inválido");
  }
  if (raiz == nullptr) return fault(true, erroMensagem);
  // The message root must belong to the decided service. For example, a consStatServ posted to a
  // path that serves only events is refused here.
  if (registro.Servico == TServico::Desconhecido || ServicoDaRaiz(C(raiz->name)) != registro.Servico) {
    return fault(true, std::string("Mensagem \"") + C(raiz->name) + "\" não pertence ao serviço " +
                           ServicoParaTexto(registro.Servico));
  }
  const TServico servico = registro.Servico;

  // Schema and signatures.
  const std::string arqSchema = SchemaDaMensagem(raiz, servico, st.pastaSchemas);
  // A missing schema file leaves SchemaValido false and records why. The request is still
  // answered, with 215 (225 for a batch), except for the CSC service, which is taken as valid.
  if (fs::exists(arqSchema)) {
    registro.Schema = fs::path(arqSchema).filename().string();
    TDFeSSL validador;
    validador.SetSSLXmlSignLib(xsLibXml2);
    registro.SchemaValido = validador.Validar(registro.Mensagem, arqSchema, registro.ErroSchema);
    // Each event's detail is checked only when the whole request already passed. The first failing
    // detail's file and message then go to ErroSchema.
    if (registro.SchemaValido && servico == TServico::RecepcaoEvento)
      registro.SchemaValido = DetalhesDosEventosValidos(raiz, st.pastaSchemas, registro.ErroSchema);
  } else if (servico == TServico::AdministrarCSC) {
    registro.SchemaValido = true;  // no official schema of this message is carried
  } else {
    registro.ErroSchema = "schema não encontrado: " + fs::path(arqSchema).filename().string();
  }
  if (servico == TServico::Autorizacao) {
    // One check per NFe (or per evento), in document order. Index i of Assinaturas therefore
    // belongs to the i-th note or event when replies are built below.
    for (xmlNode* nfe : Filhos(raiz, "NFe")) registro.Assinaturas.push_back(ConferirAssinatura(nfe, "infNFe", caCertificados));
  } else if (servico == TServico::RecepcaoEvento) {
    for (xmlNode* ev : Filhos(raiz, "evento"))
      registro.Assinaturas.push_back(ConferirAssinatura(ev, "infEvento", caCertificados));
  } else if (servico == TServico::Inutilizacao) {
    registro.Assinaturas.push_back(ConferirAssinatura(raiz, "infInut", caCertificados));
  }

  // A scripted message skips the whole decision below. No receipt is issued, no note or event is
  // kept, and no counter moves.
  std::string mensagem = rot.Mensagem;
  if (mensagem.empty()) {
    // One clock reading per request. All dates, the rule check and the lot's recebidoEm use the
    // same instant.
    const std::time_t agora = st.Agora();
    const std::string dh = DataHora(agora);
    // tpAmb is a direct child when present, otherwise the first one found anywhere in the message,
    // otherwise "2". It is echoed in every reply.
    const std::string tpAmb = [&] {
      std::string t = TextoFilho(raiz, "tpAmb");
      if (t.empty()) t = Aparar(Texto(Descendente(raiz, "tpAmb")));
      return t.empty() ? std::string("2") : t;
    }();
    // A schema failure is answered with 215 (225 for a batch), not a Fault. Scripted statuses are
    // applied only when the schema passed.
    const bool valido = registro.SchemaValido;
    auto protNFe = [&](const NotaRecebida& n, int cStat, const std::string& digVal, int cUF,
                       const std::string& xMotivo = "") {
      std::string inf = E("tpAmb", tpAmb) + E("verAplic", kVerAplic) + E("chNFe", n.chave) + E("dhRecbto", dh);
      std::string id;
      // Only a processed status gets an nProt, an Id and the authority's signature. A rejection's
      // protNFe has none of them.
      if (Processado(cStat)) {
        const std::string nProt = st.NovoProtocolo(cUF);
        id = " Id=\"ID" + nProt + "\"";
        inf += E("nProt", nProt);
      }
      // An empty digVal leaves the element out. A note queried with a scripted status that was
      // never sent here gets no digVal.
      if (!digVal.empty()) inf += E("digVal", digVal);
      inf += E("cStat", std::to_string(cStat)) +
             E("xMotivo", xMotivo.empty() ? MotivoPadrao(TServico::Autorizacao, cStat) : xMotivo);
      std::string xml = Abrir("protNFe", "4.00") + "<infProt" + id + ">" + inf + "</infProt></protNFe>";
      return id.empty() ? xml : st.Assinar(xml, "protNFe", "infProt");
    };

    switch (servico) {
      case TServico::StatusServico: {
        const int cUF = Inteiro(TextoFilho(raiz, "cUF"));
        // Valid requests answer 107 unless scripted. tMed appears only when the final code is 107,
        // so a scripted 108 carries none.
        const int c = valido ? pedido.cStat(107) : 215;
        mensagem = Abrir("retConsStatServ", Versao(raiz, "4.00")) + E("tpAmb", tpAmb) + E("verAplic", kVerAplic) +
                   E("cStat", std::to_string(c)) + E("xMotivo", valido ? pedido.xMotivo(servico, c) : MotivoPadrao(servico, c)) +
                   E("cUF", Digitos(cUF, 2)) + E("dhRecbto", dh) + (c == 107 ? E("tMed", "1") : "") + "</retConsStatServ>";
        break;
      }
      case TServico::Autorizacao: {
        // The notes: key from the Id, digest from the signature.
        std::vector<NotaRecebida> notas;
        std::size_t i = 0;
        for (xmlNode* nfe : Filhos(raiz, "NFe")) {
          xmlNode* inf = Filho(nfe, "infNFe");
          NotaRecebida n;
          n.chave = SomenteDigitos(Atributo(inf, "Id"));
          n.digest = Aparar(Texto(Descendente(Filho(nfe, "Signature"), "DigestValue")));
          // The CNPJ and CPF texts are joined as digits, since only one of them is expected to be
          // present.
          n.cnpjEmit = SomenteDigitos(Texto(Filho(Filho(inf, "emit"), "CNPJ")) + Texto(Filho(Filho(inf, "emit"), "CPF")));
          xmlNode* dest = Filho(inf, "dest");
          n.cnpjDest = SomenteDigitos(Texto(Filho(dest, "CNPJ")) + Texto(Filho(dest, "CPF")));
          n.texto = ComoDocumento(nfe);
          // The number uses the note's own tpAmb from ide, not the batch's, so notes of different
          // environments never collide.
          n.numero = NumeroDaNota(n.chave, TextoFilho(Filho(inf, "ide"), "tpAmb"));
          // A note whose signature was not checked, or failed, counts as badly signed and gets
          // 297.
          n.assinaturaValida = i < registro.Assinaturas.size() && registro.Assinaturas[i].Valida;
          notas.push_back(std::move(n));
          ++i;
        }
        // The batch's state comes from the first note's key. An empty batch gives 0, and a key
        // shorter than two characters reads as 0 too.
        const int cUF = notas.empty() ? 0 : Inteiro(notas.front().chave.substr(0, 2));
        const bool sincrono = rot.Modo == TModoAutorizacao::Sincrono ||
                              (rot.Modo == TModoAutorizacao::ComoPedido && TextoFilho(raiz, "indSinc") == "1");
        // Chosen in order: 225 for a schema failure; under sync, 452 for more than one note and
        // 104 for one; otherwise 103. For example, indSinc 1 with two notes gives 452 and only the
        // header.
        int c = !valido ? 225 : (sincrono ? (notas.size() > 1 ? 452 : 104) : 103);
        if (valido) c = pedido.cStat(c);
        std::string cabecalho = Abrir("retEnviNFe", "4.00") + E("tpAmb", tpAmb) + E("verAplic", kVerAplic) +
                                E("cStat", std::to_string(c)) + E("xMotivo", pedido.xMotivo(servico, c)) +
                                E("cUF", Digitos(cUF, 2)) + E("dhRecbto", dh);
        // Any other code, whether rejection, 452 or scripted, is answered with the header alone.
        // Its notes are not decided, kept or given a receipt.
        if (c != 103 && c != 104) {
          mensagem = cabecalho + "</retEnviNFe>";
          break;
        }
        // Every batch taken has a receipt, the synchronous one too (it is
        // not in the reply, but the notes keep it and their duplicates name
        // it).
        const std::string nRec = st.NovoRecibo(cUF);
        // Each note's protocol, decided now: its signature, then whether its
        // key or its number was used before, then the business rules.
        std::vector<std::string> protocolos;
        for (std::size_t k = 0; k < notas.size(); ++k) {
          const NotaRecebida& n = notas[k];
          int cNota = 100;
          std::string motivo;
          // Only processed notes are kept, so a key earlier rejected, say with 297, is found
          // nowhere and is decided afresh.
          auto registrada = st.notas.find(n.chave);
          auto usado = n.numero.empty() ? st.numeros.end() : st.numeros.find(n.numero);
          if (!n.assinaturaValida) {
            cNota = 297;
          } else if (registrada != st.notas.end() && Processado(registrada->second.cStat)) {
            const Nota& antes = registrada->second;
            const std::string recibo = "[nRec:" + antes.nRec + "]";
            // Cancellation is checked before the stored status, so a note authorised and then
            // cancelled gets 218, not 204.
            if (!antes.protCancelamento.empty()) {
              cNota = 218;
              motivo = "Rejeição: NF-e já está cancelada na base de dados da SEFAZ " + recibo;
            } else if (antes.cStat == 100 || antes.cStat == 150) {
              cNota = 204;
              motivo = "Rejeição: Duplicidade de NF-e " + recibo;
            } else {
              cNota = 205;
              motivo = "Rejeição: NF-e está denegada na base de dados da SEFAZ " + recibo;
            }
          } else if (usado != st.numeros.end() && usado->second != n.chave) {
            auto outra = st.notas.find(usado->second);
            cNota = 539;
            // The other note's receipt is named when that note is known. Otherwise the brackets
            // stay empty.
            motivo = "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso [chNFe:" + usado->second +
                     "][nRec:" + (outra != st.notas.end() ? outra->second.nRec : "") + "]";
          } else if (NumeroInutilizado(st.inutilizadas, n.chave)) {
            cNota = 206;
          } else if (const TRegraQuebrada regra = PrimeiraRegraQuebrada(n.texto, agora); regra.cStat != 0) {
            cNota = regra.cStat;
            motivo = regra.xMotivo;
          }
          // A scripted status wins, with its standard text.
          if (n.assinaturaValida && pedido.Item(k, 0) != 0) {
            cNota = pedido.Item(k, cNota);
            motivo.clear();
          }
          const std::string digVal =
              k < rot.digVal.size() && !rot.digVal[k].empty() ? rot.digVal[k] : n.digest;
          const std::string prot = protNFe(n, cNota, digVal, cUF, motivo);
          protocolos.push_back(prot);
          if (Processado(cNota)) {
            Nota& nota = st.notas[n.chave];
            // The record is rebuilt from scratch. Only a scripted status can reach this for a key
            // already kept, and then that key's old events and cancellation are dropped.
            nota = Nota{};
            nota.nfe = n.texto;
            nota.protNFe = prot;
            nota.cStat = cNota;
            nota.nRec = nRec;
            nota.numero = n.numero;
            st.notasAlteradas.insert(n.chave);
            st.UsarNumero(n.numero, n.chave);
            // nfeProc, the note with its protocol, goes to the issuer's distribution, and to the
            // recipient's too when the recipient differs.
            const std::string proc = Abrir("nfeProc", "4.00") + n.texto + prot + "</nfeProc>";
            st.Documentar(n.cnpjEmit, n.chave, proc, "procNFe_v4.00.xsd");
            if (n.cnpjDest != n.cnpjEmit) st.Documentar(n.cnpjDest, n.chave, proc, "procNFe_v4.00.xsd");
          }
        }
        const int tMed = rot.TMed >= 0 ? rot.TMed : st.tMed;
        const bool exigir = rot.ExigirTMed >= 0 ? rot.ExigirTMed == 1 : st.exigirTMed;
        // The lot is kept for sync batches too, with nothing owed and no tMed enforced, so
        // duplicates can name its receipt. Only a 103 batch can be held to its tMed.
        st.lotes[nRec] = Lote{protocolos, c == 104 ? 0 : rot.EmProcessamento, cUF, tpAmb, tMed, exigir && c == 103,
                              static_cast<long long>(agora)};
        st.lotesAlterados.insert(nRec);
        if (c == 104) {
          // A synchronous reply holds the single note's protocol. The empty case is a batch with
          // no notes.
          mensagem = cabecalho + (protocolos.empty() ? "" : protocolos.front()) + "</retEnviNFe>";
          break;
        }
        mensagem = cabecalho + "<infRec>" + E("nRec", nRec) + E("tMed", std::to_string(tMed)) + "</infRec></retEnviNFe>";
        break;
      }
      case TServico::RetAutorizacao: {
        const std::string nRec = TextoFilho(raiz, "nRec");
        auto lote = st.lotes.find(nRec);
        // Asked before the time the 103 announced, where that is enforced.
        const bool cedo = lote != st.lotes.end() && lote->second.exigirTMed &&
                          static_cast<long long>(agora) - lote->second.recebidoEm < lote->second.tMed;
        // Chosen in order: 215, 106 for an unknown receipt, 656 when early, 105 while 105s are
        // owed, and 104. A script can replace any of these once the schema passes.
        int c = !valido ? 215
                        : (lote == st.lotes.end() ? 106
                                                  : (cedo ? 656 : (lote->second.emProcessamento > 0 ? 105 : 104)));
        if (valido) c = pedido.cStat(c);
        // An owed 105 is used up only when 105 is really answered. With emProcessamento=2, three
        // queries get 105, 105 and then 104. A scripted 105 on a lot that owes none changes
        // nothing.
        if (c == 105 && lote != st.lotes.end() && lote->second.emProcessamento > 0) {
          --lote->second.emProcessamento;
          st.lotesAlterados.insert(nRec);
        }
        // An unknown receipt takes its state from its own first two digits.
        const int cUF = lote != st.lotes.end() ? lote->second.cUF : Inteiro(nRec.substr(0, 2));
        // An empty nRec is echoed as fifteen zeros, so the element is never empty.
        mensagem = Abrir("retConsReciNFe", "4.00") + E("tpAmb", tpAmb) + E("verAplic", kVerAplic) +
                   E("nRec", nRec.empty() ? std::string(15, '0') : nRec) + E("cStat", std::to_string(c)) +
                   E("xMotivo", pedido.xMotivo(servico, c)) + E("cUF", Digitos(cUF, 2)) + E("dhRecbto", dh);
        // Every protocol of the batch is sent, rejections included, in request order.
        if (c == 104 && lote != st.lotes.end())
          for (const auto& p : lote->second.protocolos) mensagem += p;
        mensagem += "</retConsReciNFe>";
        break;
      }
      case TServico::ConsultaProtocolo: {
        const std::string chave = TextoFilho(raiz, "chNFe");
        auto nota = st.notas.find(chave);
        int padrao = 217;
        // Sets the default answer: 217 for an unknown key, 101 for a cancelled note, and the
        // stored status otherwise (100, 110, 150 or 30x).
        if (nota != st.notas.end()) padrao = nota->second.protCancelamento.empty() ? nota->second.cStat : 101;
        const int c = valido ? pedido.cStat(padrao) : 215;
        mensagem = Abrir("retConsSitNFe", "4.00") + E("tpAmb", tpAmb) + E("verAplic", kVerAplic) +
                   E("cStat", std::to_string(c)) + E("xMotivo", pedido.xMotivo(servico, c)) +
                   E("cUF", chave.substr(0, std::min<std::size_t>(2, chave.size()))) + E("dhRecbto", dh) +
                   E("chNFe", chave);
        // No protocol goes with 215 or 217. For a kept note, its stored protNFe is followed by
        // each registered event, in registration order.
        if (c != 217 && c != 215) {
          if (nota != st.notas.end()) {
            mensagem += nota->second.protNFe;
            for (const auto& ev : nota->second.eventos) mensagem += ev;
          } else if (Processado(c) || c == 101) {
            // A status scripted for a note never sent here: a protocol of its own.
            NotaRecebida n;
            n.chave = chave;
            // A scripted 101 for an unknown key gets a fresh signed protNFe of status 100. Any
            // other processed status keeps its own code.
            mensagem += protNFe(n, Processado(c) ? c : 100, "", Inteiro(chave.substr(0, 2)));
          }
        }
        mensagem += "</retConsSitNFe>";
        break;
      }
      case TServico::RecepcaoEvento: {
        const auto eventos = Filhos(raiz, "evento");
        // The answer's cOrgao is that of the first event, or "91" when the batch has none.
        const std::string cOrgao = eventos.empty() ? "91" : TextoFilho(Filho(eventos.front(), "infEvento"), "cOrgao");
        const int c = valido ? pedido.cStat(128) : 215;
        mensagem = Abrir("retEnvEvento", Versao(raiz, "1.00")) + E("idLote", TextoFilho(raiz, "idLote")) +
                   E("tpAmb", tpAmb) + E("verAplic", kVerAplic) + E("cOrgao", cOrgao) + E("cStat", std::to_string(c)) +
                   E("xMotivo", pedido.xMotivo(servico, c));
        // Per-event answers are sent only when the batch status is 128. A scripted batch status
        // other than 128 answers with the header alone and registers nothing.
        if (c == 128) {
          std::vector<std::string> respostas;
          for (std::size_t k = 0; k < eventos.size(); ++k) {
            xmlNode* inf = Filho(eventos[k], "infEvento");
            const bool assinado = k < registro.Assinaturas.size() && registro.Assinaturas[k].Valida;
            const std::string chave = TextoFilho(inf, "chNFe");
            const std::string tpEvento = TextoFilho(inf, "tpEvento");
            // An EPEC comes before its note: registered, but linked to no
            // note unless this one was already authorised here.
            const int cRegistro = tpEvento == "110140" && st.notas.find(chave) == st.notas.end() ? 136 : 135;
            // The same event (key, kind, sequence) registered before, in an
            // earlier batch or earlier in this one.
            const std::string chaveEvento = ChaveDoEvento(chave, tpEvento, TextoFilho(inf, "nSeqEvento"));
            // RegistrarEvento runs inside this loop, so a repeat later in the same batch also gets
            // 573.
            const int padrao = st.eventos.count(chaveEvento) > 0 ? 573 : cRegistro;
            // A bad signature is 297 whatever the script says. Otherwise the scripted item wins
            // over 573, 135 or 136.
            const int cEv = assinado ? pedido.Item(k, padrao) : 297;
            std::string xEvento = TextoFilho(Filho(inf, "detEvento"), "descEvento");
            // A descEvento shorter than five bytes is replaced by "Evento " followed by the kind.
            if (xEvento.size() < 5) xEvento = "Evento " + tpEvento;
            // Only 135, 136 and 155 register the event. That gives it an nProt, an Id, the
            // authority's signature and a place in the records. Any other code only answers.
            const bool registrado = cEv == 135 || cEv == 136 || cEv == 155;
            const std::string nProt = registrado ? st.NovoProtocolo(Inteiro(chave.substr(0, 2))) : "";
            // The answers of the kinds whose author names an authority
            // repeat it.
            const std::string cOrgaoAutor = TextoFilho(Filho(inf, "detEvento"), "cOrgaoAutor");
            const std::string orgaoAutor =
                (tpEvento == "110140" || tpEvento == "110112" || tpEvento == "110150") && !cOrgaoAutor.empty()
                    ? E("cOrgaoAutor", cOrgaoAutor)
                    : "";
            std::string ret = Abrir("retEvento", Versao(eventos[k], "1.00")) + "<infEvento" +
                              (registrado ? " Id=\"ID" + nProt + "\"" : "") + ">" + E("tpAmb", tpAmb) +
                              E("verAplic", kVerAplic) + E("cOrgao", TextoFilho(inf, "cOrgao")) +
                              E("cStat", std::to_string(cEv)) + E("xMotivo", MotivoPadrao(servico, cEv)) +
                              E("chNFe", chave) + E("tpEvento", tpEvento) + E("xEvento", xEvento) +
                              E("nSeqEvento", TextoFilho(inf, "nSeqEvento")) + orgaoAutor + E("dhRegEvento", dh) +
                              (registrado ? E("nProt", nProt) : "") + "</infEvento></retEvento>";
            if (registrado) {
              st.RegistrarEvento(chaveEvento);
              ret = st.Assinar(ret, "retEvento", "infEvento");
              const std::string proc = Abrir("procEventoNFe", Versao(eventos[k], "1.00")) +
                                       ComoDocumento(eventos[k]) + ret + "</procEventoNFe>";
              auto nota = st.notas.find(chave);
              // An event for a key not kept here is still registered and distributed, but is
              // attached to no note.
              if (nota != st.notas.end()) {
                st.notasAlteradas.insert(chave);
                nota->second.eventos.push_back(proc);
                if (tpEvento == "110111") {
                  // Only a registered cancellation cancels. Later duplicates of the note then get
                  // 218 and the protocol query 101.
                  nota->second.protCancelamento = nProt;
                  nota->second.dhCancelamento = dh;
                }
              }
              // The document goes to the party in the event's own CNPJ or CPF. An event without
              // one is not distributed.
              st.Documentar(SomenteDigitos(TextoFilho(inf, "CNPJ") + TextoFilho(inf, "CPF")), chave, proc,
                            "procEventoNFe_v1.00.xsd");
            }
            respostas.push_back(ret);
          }
          // Only the order of answers changes. Each answer was already decided with the status of
          // its request position.
          if (rot.RespostasEmOrdemInversa) std::reverse(respostas.begin(), respostas.end());
          for (const auto& ret : respostas) mensagem += ret;
        }
        mensagem += "</retEnvEvento>";
        break;
      }
      case TServico::Inutilizacao: {
        xmlNode* inf = Filho(raiz, "infInut");
        const bool assinado = !registro.Assinaturas.empty() && registro.Assinaturas.front().Valida;
        // The range is kept as its text, with CNPJ and CPF joined. The 563 test compares it as
        // text, so the same range written with other leading zeros counts as new.
        const std::string faixa = TextoFilho(inf, "cUF") + "|" + TextoFilho(inf, "CNPJ") + TextoFilho(inf, "CPF") +
                                  "|" + TextoFilho(inf, "mod") + "|" + TextoFilho(inf, "serie") + "|" +
                                  TextoFilho(inf, "nNFIni") + "|" + TextoFilho(inf, "nNFFin");
        const bool repetida =
            std::find(st.inutilizadas.begin(), st.inutilizadas.end(), faixa) != st.inutilizadas.end();
        // As the real authority: no number that a note uses is voided.
        const bool usada = !repetida && FaixaComNumeroUsado(st.numeros, faixa, tpAmb);
        // Chosen in order: 215, 297, 563, 241, 102. A script may replace the code only once schema
        // and signature have passed.
        int c = !valido ? 215 : (!assinado ? 297 : (repetida ? 563 : (usada ? 241 : 102)));
        if (valido && assinado) c = pedido.cStat(c);
        const int cUF = Inteiro(TextoFilho(inf, "cUF"));
        std::string corpoInf = E("tpAmb", tpAmb) + E("verAplic", kVerAplic) + E("cStat", std::to_string(c)) +
                               E("xMotivo", pedido.xMotivo(servico, c)) + E("cUF", Digitos(cUF, 2));
        // Only 102, authority-decided or scripted, records the range. Only then are the range's
        // fields echoed and the answer given an nProt and a signature.
        const bool homologada = c == 102;
        if (homologada) {
          st.inutilizadas.push_back(faixa);
          // The issuer is echoed as CNPJ when the request has one, and as CPF otherwise.
          const std::string doc = TextoFilho(inf, "CNPJ").empty() ? E("CPF", TextoFilho(inf, "CPF"))
                                                                  : E("CNPJ", TextoFilho(inf, "CNPJ"));
          corpoInf += E("ano", TextoFilho(inf, "ano")) + doc + E("mod", TextoFilho(inf, "mod")) +
                      E("serie", TextoFilho(inf, "serie")) + E("nNFIni", TextoFilho(inf, "nNFIni")) +
                      E("nNFFin", TextoFilho(inf, "nNFFin"));
        }
        corpoInf += E("dhRecbto", dh);
        std::string id;
        if (homologada) {
          const std::string nProt = st.NovoProtocolo(cUF);
          corpoInf += E("nProt", nProt);
          id = " Id=\"ID" + nProt + "\"";
        }
        mensagem = Abrir("retInutNFe", Versao(raiz, "4.00")) + "<infInut" + id + ">" + corpoInf + "</infInut></retInutNFe>";
        if (homologada) mensagem = st.Assinar(mensagem, "retInutNFe", "infInut");
        break;
      }
      case TServico::ConsultaCadastro: {
        xmlNode* cons = Filho(raiz, "infCons");
        const std::string uf = TextoFilho(cons, "UF");
        std::string ident;
        std::string identCad;
        // The first of IE, CNPJ and CPF that the request fills is echoed. Each registration pairs
        // it with fixed filler values for the other identifier.
        for (const char* campo : {"IE", "CNPJ", "CPF"}) {
          const std::string v = TextoFilho(cons, campo);
          if (!v.empty() && ident.empty()) {
            ident = E(campo, v);
            identCad = std::string(campo) == "IE" ? E("IE", v) + E("CNPJ", "11222333000181") : E("IE", "111111111111") + E(campo, v);
          }
        }
        const int c = valido ? pedido.cStat(111) : 215;
        // An unknown state sigla is written as "00", not a negative code.
        const int cUF = std::max(0, SiglaUFParaCodigoUF(uf));
        mensagem = "<retConsCad xmlns=\"" + std::string(kNsNFe) + "\" versao=\"" + Versao(raiz, "2.00") +
                   "\"><infCons>" + E("verAplic", kVerAplic) + E("cStat", std::to_string(c)) +
                   E("xMotivo", pedido.xMotivo(servico, c)) + E("UF", uf) + ident + E("dhCons", dh) +
                   E("cUF", Digitos(cUF, 2));
        // 111 builds one registration and 112 two, numbered in xNome and nro. Any other code
        // builds none.
        const int ocorrencias = c == 111 ? 1 : (c == 112 ? 2 : 0);
        for (int k = 1; k <= ocorrencias; ++k) {
          mensagem += "<infCad>" + identCad + E("UF", uf) + E("cSit", "1") + E("indCredNFe", "1") +
                      E("indCredCTe", "4") + E("xNome", "CONTRIBUINTE DE TESTE " + std::to_string(k)) +
                      E("xRegApur", "NORMAL") + E("CNAE", "4751201") + E("dIniAtiv", "2010-01-01") +
                      "<ender>" + E("xLgr", "RUA DA AUTORIDADE") + E("nro", std::to_string(k)) +
                      E("xBairro", "CENTRO") + E("cMun", "3550308") + E("xMun", "SAO PAULO") + E("CEP", "01001000") +
                      "</ender></infCad>";
        }
        mensagem += "</infCons></retConsCad>";
        break;
      }
      case TServico::DistribuicaoDFe: {
        const std::string parte = SomenteDigitos(TextoFilho(raiz, "CNPJ") + TextoFilho(raiz, "CPF"));
        std::vector<const Documento*> docs;
        long long maxNSU = 0;
        // maxNSU is the party's highest NSU overall, whatever the query asks.
        for (const auto& d : st.documentos) {
          if (d.cnpjCpf != parte) continue;
          maxNSU = std::max(maxNSU, d.nsu);
        }
        long long ultNSU = 0;
        if (xmlNode* um = Filho(raiz, "consNSU")) {
          // A single NSU is looked up exactly. Unreadable text reads as 0, which no document has.
          const long long nsu = std::atoll(TextoFilho(um, "NSU").c_str());
          for (const auto& d : st.documentos)
            if (d.cnpjCpf == parte && d.nsu == nsu) docs.push_back(&d);
          ultNSU = nsu;
        } else if (xmlNode* ch = Filho(raiz, "consChNFe")) {
          const std::string chave = TextoFilho(ch, "chNFe");
          for (const auto& d : st.documentos)
            if (d.cnpjCpf == parte && d.chave == chave) docs.push_back(&d);
          // A key query returns every document of that party for the key, and reports the party's
          // highest NSU as ultNSU.
          ultNSU = maxNSU;
        } else {
          ultNSU = std::atoll(TextoFilho(Filho(raiz, "distNSU"), "ultNSU").c_str());
          for (const auto& d : st.documentos) {
            // Documents are kept in NSU order, so this returns up to 50 of them after ultNSU. For
            // NSUs 3, 7 and 9 with ultNSU 5, it returns 7 and 9 and reports ultNSU 9.
            if (d.cnpjCpf == parte && d.nsu > ultNSU && docs.size() < 50) docs.push_back(&d);
          }
          if (!docs.empty()) ultNSU = docs.back()->nsu;
        }
        const int c = valido ? pedido.cStat(docs.empty() ? 137 : 138) : 215;
        mensagem = Abrir("retDistDFeInt", Versao(raiz, "1.01")) + E("tpAmb", tpAmb) + E("verAplic", kVerAplic) +
                   E("cStat", std::to_string(c)) + E("xMotivo", pedido.xMotivo(servico, c)) + E("dhResp", dh) +
                   E("ultNSU", Digitos(ultNSU, 15)) + E("maxNSU", Digitos(std::max(maxNSU, ultNSU), 15));
        if (c == 138 && !docs.empty()) {
          mensagem += "<loteDistDFeInt>";
          for (const Documento* d : docs) {
            // Each document is compressed with gzip and then base64-encoded, and carries its NSU
            // in fifteen digits and its schema name.
            mensagem += "<docZip NSU=\"" + Digitos(d->nsu, 15) + "\" schema=\"" + EscaparXml(d->schema) + "\">" +
                        EncodeBase64(Gzip(d->xml)) + "</docZip>";
          }
          mensagem += "</loteDistDFeInt>";
        }
        mensagem += "</retDistDFeInt>";
        break;
      }
      case TServico::AdministrarCSC: {
        const std::string indOp = TextoFilho(raiz, "indOp");
        const std::string raizCNPJ = TextoFilho(raiz, "raizCNPJ");
        // operator[] creates the root's list, and the root is marked changed. Even a query
        // therefore writes that root's list to the journal.
        auto& codigos = st.cscs[raizCNPJ];
        st.cscsAlterados.insert(raizCNPJ);
        // indOp 1 is a query (150) and 2 a new code (151). Any other value, including an empty
        // one, is handled as a revocation (152).
        int c = indOp == "1" ? 150 : (indOp == "2" ? 151 : 152);
        // A code is issued only when the schema passed and no status is scripted. Its id is the
        // last id plus one, starting at 1.
        if (indOp == "2" && valido && rot.cStat == 0) {
          const int id = codigos.empty() ? 1 : codigos.back().first + 1;
          char codigo[17];
          std::snprintf(codigo, sizeof codigo, "%016llX",
                        static_cast<unsigned long long>(id) * 0x9E3779B97F4A7C15ULL ^ std::hash<std::string>{}(raizCNPJ));
          codigos.emplace_back(id, codigo);
        } else if (indOp == "3" && valido && rot.cStat == 0) {
          xmlNode* dados = Filho(raiz, "dadosCsc");
          // The id to revoke is read as an integer, so "000001" revokes id 1. An unreadable id is
          // -1 and matches no code.
          const int id = Inteiro(TextoFilho(dados, "idCsc"), -1);
          auto it = std::find_if(codigos.begin(), codigos.end(), [&](const auto& p) { return p.first == id; });
          if (it == codigos.end()) {
            c = 462;
          } else {
            codigos.erase(it);
          }
        }
        if (!valido) c = 215;
        // The scripted status applies only once the schema passed. A schema failure stays 215.
        c = valido ? pedido.cStat(c) : c;
        mensagem = Abrir("retAdmCscNFCe", Versao(raiz, "1.00")) + E("tpAmb", tpAmb) + E("indOp", indOp) +
                   E("cStat", std::to_string(c)) + E("xMotivo", pedido.xMotivo(servico, c));
        // 150 and 151 list every code the root still holds, the new one last.
        if (c == 150 || c == 151) {
          for (const auto& [id, codigo] : codigos)
            mensagem += "<dadosCsc>" + E("idCsc", Digitos(id, 6)) + E("codigoCsc", codigo) + "</dadosCsc>";
        }
        mensagem += "</retAdmCscNFCe>";
        break;
      }
      case TServico::Desconhecido:
        break;
    }
  }
  // What the request changed is on the disk before its reply leaves; a
  // change that cannot be kept is no answer to give.
  try {
    // If the line cannot be written, the request gets a Fault. The memory has already changed and
    // stays marked, so the next line that succeeds writes these changes too.
    st.Gravar();
  } catch (const std::exception& e) {
    return fault(false, std::string("Estado da autoridade não gravado: ") + e.what());
  }

  // The reply wrapper reuses the namespace of the request's wrapper, and the service's default
  // only when none was declared.
  const std::string ns = registro.NamespaceServico.empty() ? NamespacePadrao(servico) : registro.NamespaceServico;
  resposta.ContentType = ContentTypeSoap(registro.VersaoSoap);
  resposta.Corpo = EnvelopeSoap(registro.VersaoSoap, ns, mensagem);
  // The reply is parsed again from its own text and rewritten. If parsing fails, the unprefixed
  // reply is sent.
  if (rot.Falha == TFalha::Prefixos) {
    DocPtr doc = Interpretar(resposta.Corpo);
    if (doc) {
      // The envelope's prefix changes as well.
      xmlNode* r = xmlDocGetRootElement(doc.get());
      if (r->ns != nullptr) {
        // The old prefix, here "soap", is handed to TextoPtr to be freed once "env" replaces it.
        TextoPtr antigo(const_cast<xmlChar*>(r->ns->prefix));
        r->ns->prefix = xmlStrdup(reinterpret_cast<const xmlChar*>("env"));
      }
      PorPrefixos(doc.get());
      resposta.Corpo = Serializar(doc.get());
    }
  }
  return resposta;
}

}  // namespace vizu::autoridade
