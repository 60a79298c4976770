/*
 * Builds the NF-e test documents and inspects what the writer produces. PreencherNFeMinima clears
 * the item and payment lists, fills the identification and parties, adds one item through
 * AdicionarItem, and writes totals that match that item. TFusoDaTabela saves the shared time-zone
 * setting and puts it back when destroyed. Elemento, SemElementos and ContarElementos all rely on
 * ProximaAbertura and FimDoElemento, which scan the raw text rather than a parsed tree.
 * ErrosDeEsquema loads a schema file with libxml2, validates the text against it and gathers every
 * message into one string.
 */
#include "NFeTestFixtures.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <sstream>

#include "foundation/base/VIZuRecursos.h"

namespace vizu::teste {

namespace {

// These deleters let unique_ptr free each libxml2 object, so every early return in ErrosDeEsquema
// releases whatever was already created.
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

// libxml2 error callback that formats the message and appends it to the std::string passed as
// context; vsnprintf cuts any message longer than 1023 characters.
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
  // The same callback receives both errors and warnings, so warnings also end up in the returned
  // text.
  xmlSchemaSetParserErrors(parser.get(), ColetarErro, ColetarErro, &erros);
  std::unique_ptr<xmlSchema, LiberarEsquema> schema(xmlSchemaParse(parser.get()));
  // The parser's collected messages explain why the schema could not be loaded.
  if (!schema) return "schema not loaded: " + erros;
  std::unique_ptr<xmlSchemaValidCtxt, LiberarValidacao> validacao(
      xmlSchemaNewValidCtxt(schema.get()));
  xmlSchemaSetValidErrors(validacao.get(), ColetarErro, ColetarErro, &erros);
  // XML_PARSE_NONET stops libxml2 from fetching anything over the network; "nfe.xml" is only the
  // name used in messages.
  std::unique_ptr<xmlDoc, LiberarDocumento> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "nfe.xml", "UTF-8",
                    XML_PARSE_NONET));
  if (!doc) return "not well-formed";
  const int r = xmlSchemaValidateDoc(validacao.get(), doc.get());
  // Validation can fail without producing any message, so "invalid" keeps the result non-empty
  // whenever r is not 0, including libxml2's negative internal-error codes.
  if (r != 0 && erros.empty()) return "invalid";
  return r == 0 ? std::string() : erros;
}

void AssinaturaFicticia(TNFe& nfe) {
  nfe.signature.DigestValue = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  nfe.signature.SignatureValue = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=";
  nfe.signature.X509Certificate = "TUlJQ2VydGlmaWNhZG9EZVRlc3Rl";
}

TDateTime DataEmissaoPadrao() { return EncodeDateTime(2023, 9, 16, 14, 5, 9); }

void PreencherNFeMinima(TNFe& nfe, double versao) {
  // Clearing both lists first means filling a document twice still leaves exactly one item and one
  // payment.
  nfe.Det.Clear();
  nfe.pag.Clear();
  nfe.infNFe.Versao = versao;

  TIde& ide = nfe.Ide;
  ide.cUF = 35;
  ide.cNF = kCodigoNumerico;
  ide.natOp = "VENDA DE MERCADORIA";
  ide.indPag = ipVista;
  ide.modelo = 55;
  ide.serie = 1;
  ide.nNF = 123;
  ide.dEmi = DataEmissaoPadrao();
  ide.tpNF = tnSaida;
  ide.idDest = doInterna;
  ide.cMunFG = 3550308;
  ide.tpImp = tiRetrato;
  ide.tpEmis = teNormal;
  ide.tpAmb = taProducao;
  ide.finNFe = fnNormal;
  ide.indFinal = cfConsumidorFinal;
  ide.indPres = pcPresencial;
  ide.indIntermed = iiSemOperacao;
  ide.procEmi = peAplicativoContribuinte;
  ide.verProc = "VIZu 1.0";

  TEmit& emitente = nfe.Emit;
  emitente.CNPJCPF = kCNPJEmitente;
  emitente.xNome = "EMPRESA EMITENTE LTDA";
  emitente.xFant = "EMITENTE";
  emitente.EnderEmit.xLgr = "RUA DAS FLORES";
  emitente.EnderEmit.nro = "100";
  emitente.EnderEmit.xBairro = "CENTRO";
  emitente.EnderEmit.cMun = 3550308;
  emitente.EnderEmit.xMun = "SAO PAULO";
  emitente.EnderEmit.UF = "SP";
  emitente.EnderEmit.CEP = 1001000;
  emitente.EnderEmit.fone = "(11) 3333-4444";
  emitente.IE = "110.042.490.114";
  emitente.CRT = crtRegimeNormal;

  TDest& dest = nfe.Dest;
  dest.CNPJCPF = kCPFDestinatario;
  dest.xNome = "JOSE DA SILVA";
  dest.EnderDest.xLgr = "AVENIDA PAULISTA";
  dest.EnderDest.nro = "1000";
  dest.EnderDest.xBairro = "BELA VISTA";
  dest.EnderDest.cMun = 3550308;
  dest.EnderDest.xMun = "SAO PAULO";
  dest.EnderDest.UF = "SP";
  dest.EnderDest.CEP = 1310100;
  dest.indIEDest = inNaoContribuinte;

  // AdicionarItem(nfe, 1) is the item whose values the totals below repeat.
  AdicionarItem(nfe, 1);

  TICMSTot& tot = nfe.Total.ICMSTot;
  // The totals mirror that single item: ICMS 18 = 100 × 18 %, PIS 1.65 = 100 × 1.65 %, COFINS 7.60
  // = 100 × 7.60 %, and vNF equals vProd because nothing is added on top.
  tot.vBC = 100;
  tot.vICMS = 18;
  tot.vProd = 100;
  tot.vPIS = Currency::Parse("1.65");
  tot.vCOFINS = Currency::Parse("7.60");
  tot.vNF = 100;

  nfe.Transp.modFrete = mfSemFrete;

  TpagCollectionItem* pag = nfe.pag.New();
  pag->tPag = fpDinheiro;
  pag->vPag = 100;

  nfe.infRespTec.CNPJ = "11222333000181";
  nfe.infRespTec.xContato = "SUPORTE";
  nfe.infRespTec.email = "suporte@example.com";
  nfe.infRespTec.fone = "1133334444";
}

// Det.New appends the item, and the reference is returned so a test can change it afterwards;
// vProd 100 = qCom 1 × vUnCom 100.
TDetCollectionItem& AdicionarItem(TNFe& nfe, int nItem) {
  TDetCollectionItem& det = *nfe.Det.New();
  TProd& prod = det.Prod;
  prod.nItem = nItem;
  prod.cProd = "001";
  prod.cEAN = "7891000100103";
  prod.xProd = "CAMISETA DE ALGODAO";
  prod.NCM = "61091000";
  prod.CFOP = "5102";
  prod.uCom = "UN";
  prod.qCom = 1;
  prod.vUnCom = 100;
  prod.vProd = 100;
  prod.cEANTrib = "7891000100103";
  prod.uTrib = "UN";
  prod.qTrib = 1;
  prod.vUnTrib = 100;
  prod.IndTot = itSomaTotalNFe;

  TICMS& icms = det.Imposto.ICMS;
  icms.orig = oeNacional;
  icms.CST = cst00;
  icms.modBC = dbiValorOperacao;
  icms.vBC = 100;
  icms.pICMS = 18;
  icms.vICMS = 18;

  det.Imposto.PIS.CST = pis01;
  det.Imposto.PIS.vBC = 100;
  det.Imposto.PIS.pPIS = Currency::Parse("1.65");
  det.Imposto.PIS.vPIS = Currency::Parse("1.65");
  det.Imposto.COFINS.CST = cof01;
  det.Imposto.COFINS.vBC = 100;
  det.Imposto.COFINS.pCOFINS = Currency::Parse("7.60");
  det.Imposto.COFINS.vCOFINS = Currency::Parse("7.60");
  return det;
}

// The current setting is copied before the detection mode changes to tzFSC; the destructor assigns
// that copy back.
TFusoDaTabela::TFusoDaTabela() {
  anterior_.Assign(FusoHorarioGlobal());
  FusoHorarioGlobal().SetModoDeteccao(tzFSC);
}

TFusoDaTabela::~TFusoDaTabela() { FusoHorarioGlobal().Assign(anterior_); }

namespace {

// Position of the next start or empty-element tag named exactly `tag` at or
// after `de`; npos when none.
std::size_t ProximaAbertura(std::string_view xml, std::string_view tag, std::size_t de) {
  // The character after the name must be '>', a space or '/', so a search for "det" does not match
  // "<detPag"; a name followed by a tab or newline is not found.
  const std::string inicio = "<" + std::string(tag);
  for (std::size_t p = xml.find(inicio, de); p != std::string_view::npos;
       p = xml.find(inicio, p + 1)) {
    const std::size_t depois = p + inicio.size();
    if (depois < xml.size() &&
        (xml[depois] == '>' || xml[depois] == ' ' || xml[depois] == '/'))
      return p;
  }
  return std::string_view::npos;
}

// [inicio, fim) of the element starting at `p` (nested elements of the same
// name included); fim is npos when it does not close.
std::size_t FimDoElemento(std::string_view xml, std::string_view tag, std::size_t p) {
  // If the character before the start tag's '>' is '/', the element is self-closing and ends right
  // after that '>'.
  const std::size_t fimTag = xml.find('>', p);
  if (fimTag == std::string_view::npos) return fimTag;
  if (xml[fimTag - 1] == '/') return fimTag + 1;
  const std::string fecha = "</" + std::string(tag) + ">";
  // nivel counts open elements of the same name: a nested opening adds one unless it is
  // self-closing, and each closing tag subtracts one. For example, in <a><a></a></a> the level
  // goes 1, 2, 1, 0, ending after the outer close.
  int nivel = 1;
  std::size_t cursor = fimTag + 1;
  while (nivel > 0) {
    const std::size_t abre = ProximaAbertura(xml, tag, cursor);
    const std::size_t fim = xml.find(fecha, cursor);
    if (fim == std::string_view::npos) return fim;
    // Whichever comes first, an opening or a closing tag, decides the step, so a nested element is
    // matched to its own closing tag.
    if (abre != std::string_view::npos && abre < fim) {
      const std::size_t f = xml.find('>', abre);
      if (xml[f - 1] != '/') ++nivel;
      cursor = f + 1;
    } else {
      --nivel;
      cursor = fim + fecha.size();
    }
  }
  return cursor;
}

}  // namespace

std::string Elemento(std::string_view xml, std::string_view tag) {
  const std::size_t p = ProximaAbertura(xml, tag, 0);
  if (p == std::string_view::npos) return {};
  const std::size_t fim = FimDoElemento(xml, tag, p);
  if (fim == std::string_view::npos) return {};
  return std::string(xml.substr(p, fim - p));
}

std::string SemElementos(std::string xml, std::initializer_list<std::string_view> tags) {
  for (std::string_view tag : tags) {
    for (std::size_t p = ProximaAbertura(xml, tag, 0); p != std::string::npos;
         p = ProximaAbertura(xml, tag, p)) {
      const std::size_t fim = FimDoElemento(xml, tag, p);
      if (fim == std::string::npos) break;
      xml.erase(p, fim - p);
    }
  }
  return xml;
}

int ContarElementos(std::string_view xml, std::string_view tag) {
  int n = 0;
  // Searching from p + 1 moves past the match just counted; nested and self-closing elements are
  // counted as well.
  for (std::size_t p = ProximaAbertura(xml, tag, 0); p != std::string_view::npos;
       p = ProximaAbertura(xml, tag, p + 1))
    ++n;
  return n;
}

std::string Alertas(const TGerador& g) {
  std::ostringstream s;
  // Each alert is followed by "\n", so an empty list gives "".
  for (const std::string& linha : g.ListaDeAlertas) s << linha << "\n";
  return s.str();
}


}  // namespace vizu::teste
