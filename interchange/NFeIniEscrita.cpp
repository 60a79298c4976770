// NF-e INI export: the document written section by section through the key
// tables of NFeIniTabelas.h, in the order the format fixes. What is written
// here is only when a section or a key is written at all.
#include <functional>
#include <stdexcept>
#include <unordered_set>

#include "document/fscNFe.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "interchange/NFeIni.h"
#include "interchange/NFeIniTabelas.h"

namespace vizu {

namespace {

using namespace ini;

using TFiltro = std::function<bool(std::string_view chave)>;

// Sections are written one after the other, each complete before the next
// begins; each goes through its own INI document (a key written again
// replaces its value in place) and is then appended to the text, so a large
// note is written in time linear in its size.
class TEscritor {
 public:
  // Opens a new section whenever the name differs from the open one, and flushes the previous
  // section first. Names are compared exactly here but recorded upper-cased, so coming back to a
  // closed section throws, even with other letter case. All keys of one section must therefore be
  // written by consecutive calls.
  void Valor(const std::string& secao, std::string_view chave, std::string_view valor) {
    if (secao != atual_) {
      Fechar();
      if (!escritas_.insert(MaiusculasASCII(secao)).second)
        throw std::logic_error("INI section written twice: " + secao);
      atual_ = secao;
    }
    ini_.WriteString(secao, chave, EscaparValorIni(valor));
  }

  // Walks the table's keys in table order. Each key's path is resolved from raiz through
  // CampoOuFalha, and the field's text is written under the key's written name. A key marked
  // kNaoEscrever, or one the filter rejects, is skipped; an empty filter lets every key through.
  // When no key is written, Valor is never called, so the section is never opened and does not
  // appear in the text.
  template <class R>
  void Tabela(const std::string& secao, const R& raiz, const TTabelaIni& tabela, const TFiltro& filtro = {}) {
    for (const auto& c : tabela.chaves) {
      if ((c.marcas & kNaoEscrever) || (filtro && !filtro(c.chave))) continue;
      CampoOuFalha(raiz, tabela.Caminho(c),
                   [&](const auto& campo) { Valor(secao, c.NomeEscrito(), TextoDoCampo(campo, c.marcas)); });
    }
  }

  // Every line followed by CR LF, no empty line between sections.
  std::string Texto() {
    // Flushes the section still open; without this the last section would never reach the text.
    Fechar();
    return std::move(texto_);
  }

 private:
  // Appends the open section's lines to the text, each ending in CR LF, and skips empty lines. It
  // then clears the document so it holds only the next section. It runs on every change of section
  // and once more in Texto.
  void Fechar() {
    for (const auto& linha : ini_.GetStrings())
      if (!linha.empty()) texto_ += linha + "\r\n";
    ini_.Clear();
  }

  // Holds only the keys of the section being written.
  TMemIniFile ini_;
  // Name of the open section exactly as the caller gave it; empty before the first write.
  std::string atual_;
  // Upper-cased names of every section opened so far, used for the duplicate check.
  std::unordered_set<std::string> escritas_;
  // Output built so far from the closed sections.
  std::string texto_;
};

// Builds a filter that lets through only the listed keys. For example, Apenas({"refNFe"}) accepts
// refNFe and rejects refNFeSig. The names are copied into a vector because the array behind an
// initializer_list ends with the call's full expression, while the lambda outlives it.
TFiltro Apenas(std::initializer_list<std::string_view> chaves) {
  std::vector<std::string_view> lista(chaves);
  return [lista](std::string_view chave) {
    for (auto c : lista)
      if (c == chave) return true;
    return false;
  };
}

// True for a string that Aparar leaves empty, so a value of only blanks counts as absent in the
// reference tests.
bool Vazio(std::string_view s) { return Aparar(s).empty(); }

// Each reference gets its own section, numbered i+1 with width 3. Its type is decided by the first
// non-blank field in the order refNFe, refNFeSig, RefNF.CNPJ, RefNFP.CNPJCPF, refCTe, RefECF.nCOO.
// A reference with none of them writes nothing, but its number is still used up.
void EscreverReferencias(TEscritor& e, const TNFe& nfe) {
  for (int i = 0; i < nfe.Ide.NFref.Count(); ++i) {
    const TNFrefCollectionItem& ref = *nfe.Ide.NFref.Items(i);
    const std::string secao = NomeSecao("NFRef", {{i + 1, 3}});
    // Tipo is written before the table, so it is the first key of the section.
    auto tipo = [&](std::string_view t) { e.Valor(secao, "Tipo", t); };
    // refNFe and refNFeSig share the NFe type and the same table; only the filter decides which of
    // the two keys is written.
    if (!Vazio(ref.refNFe)) {
      tipo("NFe");
      e.Tabela(secao, ref, Chaves(kRefNFe), Apenas({"refNFe"}));
    } else if (!Vazio(ref.refNFeSig)) {
      tipo("NFe");
      e.Tabela(secao, ref, Chaves(kRefNFe), Apenas({"refNFeSig"}));
    } else if (!Vazio(ref.RefNF.CNPJ)) {
      tipo("NF");
      e.Tabela(secao, ref, Chaves(kRefNF, "RefNF."));
    } else if (!Vazio(ref.RefNFP.CNPJCPF)) {
      tipo("NFP");
      e.Tabela(secao, ref, Chaves(kRefNFP, "RefNFP."));
    } else if (!Vazio(ref.refCTe)) {
      tipo("CTe");
      e.Tabela(secao, ref, Chaves(kRefCTe));
    } else if (!Vazio(ref.RefECF.nCOO)) {
      tipo("ECF");
      e.Tabela(secao, ref, Chaves(kRefECF, "RefECF."));
    }
  }
}

// Emitente and Destinatario are each filled by two tables called back to back: the party, then its
// address. Both land in one section; separating the calls would reopen a closed section and throw.
// Avulsa, Retirada and Entrega are written only when their document number is non-empty.
void EscreverPartes(TEscritor& e, const TNFe& nfe) {
  e.Tabela("Emitente", nfe.Emit, Chaves(kEmit));
  e.Tabela("Emitente", nfe.Emit.EnderEmit, Chaves(kEndereco));
  if (!nfe.Avulsa.CNPJ.empty()) e.Tabela("Avulsa", nfe.Avulsa, Chaves(kAvulsa));
  // idEstrangeiro is left out when empty; every other key of the table is written.
  e.Tabela("Destinatario", nfe.Dest, Chaves(kDest),
           [&](std::string_view c) { return c != "idEstrangeiro" || !nfe.Dest.idEstrangeiro.empty(); });
  e.Tabela("Destinatario", nfe.Dest.EnderDest, Chaves(kEndereco));
  if (!nfe.Retirada.CNPJCPF.empty()) e.Tabela("Retirada", nfe.Retirada, Chaves(kLocal));
  if (!nfe.Entrega.CNPJCPF.empty()) e.Tabela("Entrega", nfe.Entrega, Chaves(kLocal));
}

// The whole fuel group is skipped unless cProdANP is positive. origComb is numbered by item with
// width 3 and by entry with width 2, the widths the reader uses. CIDE, encerrante and ICMSComb are
// always written; ICMSInter and ICMSCons only with a positive base.
void EscreverCombustivel(TEscritor& e, int i, const TComb& comb) {
  if (comb.cProdANP <= 0) return;
  auto sec = [&](std::string_view base) { return NomeSecao(base, {{i, 3}}); };
  e.Tabela(sec("Combustivel"), comb, Chaves(kComb));
  for (int j = 0; j < comb.origComb.Count(); ++j)
    e.Tabela(NomeSecao("origComb", {{i, 3}, {j + 1, 2}}), *comb.origComb.Items(j), Chaves(kOrigComb));
  e.Tabela(sec("CIDE"), comb, Chaves(kCIDE, "CIDE."));
  e.Tabela(sec("encerrante"), comb, Chaves(kEncerrante, "encerrante."));
  e.Tabela(sec("ICMSComb"), comb, Chaves(kICMSComb, "ICMS."));
  if (comb.ICMSInter.vBCICMSSTDest > Currency{}) e.Tabela(sec("ICMSInter"), comb, Chaves(kICMSInter, "ICMSInter."));
  if (comb.ICMSCons.vBCICMSSTCons > Currency{}) e.Tabela(sec("ICMSCons"), comb, Chaves(kICMSCons, "ICMSCons."));
}

// The PIS and COFINS values the situation carries.
TFiltro ValoresPorCST(int cst, std::string_view aliquota, std::string_view valor) {
  // cst: 1 and 2 by rate, 3 by quantity, 99 both; any other, none.
  return [=](std::string_view c) {
    // Worked cases with aliquota pPIS and valor vPIS: group 1 writes CST, vPIS, vBC and pPIS;
    // group 3 writes CST, vPIS, qBCProd and vAliqProd; group 99 writes all six; group 0 writes CST
    // only. Keys outside these six are never written.
    if (c == "CST") return true;
    const bool porAliquota = c == "vBC" || c == aliquota;
    const bool porQuantidade = c == "qBCProd" || c == "vAliqProd";
    if (c == valor) return cst == 1 || cst == 3 || cst == 99;
    if (porAliquota) return cst == 1 || cst == 99;
    if (porQuantidade) return cst == 3 || cst == 99;
    return false;
  };
}

// Maps the PIS CST to the group code ValoresPorCST expects: 01 and 02 to 1, 03 to 3 and 99 to 99.
// Every other code maps to 0, so those sections carry only CST.
int GrupoPIS(TfscCstPis cst) {
  switch (cst) {
    case pis01: case pis02: return 1;
    case pis03: return 3;
    case pis99: return 99;
    default: return 0;
  }
}

// Same mapping as GrupoPIS, for the COFINS codes.
int GrupoCOFINS(TfscCstCofins cst) {
  switch (cst) {
    case cof01: case cof02: return 1;
    case cof03: return 3;
    case cof99: return 99;
    default: return 0;
  }
}

// Sections are named with the item counter at width 3. ICMS, ICMSUFDEST, PIS and COFINS are always
// written. IPI needs a cEnq; II, PISST, COFINSST and ISSQN need a positive base; the item
// observations need a non-empty text.
void EscreverImpostos(TEscritor& e, int i, const TDetCollectionItem& det) {
  const TImposto& imp = det.Imposto;
  auto sec = [&](std::string_view base) { return NomeSecao(base, {{i, 3}}); };
  e.Tabela(sec("ICMS"), imp.ICMS, Chaves(kICMS));
  e.Tabela(sec("ICMSUFDEST"), imp.ICMSUFDest, Chaves(kICMSUFDest));
  if (!imp.IPI.cEnq.empty()) e.Tabela(sec("IPI"), imp.IPI, Chaves(kIPI));
  if (imp.II.vBc > Currency{}) e.Tabela(sec("II"), imp.II, Chaves(kII));
  e.Tabela(sec("PIS"), imp.PIS, Chaves(kPIS), ValoresPorCST(GrupoPIS(imp.PIS.CST), "pPIS", "vPIS"));
  if (imp.PISST.vBc > Currency{}) e.Tabela(sec("PISST"), imp.PISST, Chaves(kPISST));
  e.Tabela(sec("COFINS"), imp.COFINS, Chaves(kCOFINS), ValoresPorCST(GrupoCOFINS(imp.COFINS.CST), "pCOFINS", "vCOFINS"));
  if (imp.COFINSST.vBC > Currency{}) e.Tabela(sec("COFINSST"), imp.COFINSST, Chaves(kCOFINSST));
  if (imp.ISSQN.vBC > Currency{}) e.Tabela(sec("ISSQN"), imp.ISSQN, Chaves(kISSQN));
  if (!det.obsCont.xTexto.empty()) e.Tabela(sec("obsContItem"), det.obsCont, Chaves(kObsItem));
  if (!det.obsFisco.xTexto.empty()) e.Tabela(sec("obsFiscoItem"), det.obsFisco, Chaves(kObsItem));
}

// Writes one item's sections in a fixed order: product, NVE, Rastro, DI with its LADI entries,
// detExport, impostoDevol, Veiculo, Medicamento, Arma, then fuel and taxes.
void EscreverItem(TEscritor& e, const TNFe& nfe, int i, const TDetCollectionItem& det) {
  const TProd& prod = det.Prod;
  auto sec = [&](std::string_view base) { return NomeSecao(base, {{i, 3}}); };
  auto sec2 = [&](std::string_view base, int j) { return NomeSecao(base, {{i, 3}, {j, 3}}); };

  e.Tabela(sec("Produto"), det, Chaves(kProduto, "Prod."));
  // The NVE, Rastro and DI lists stop at the first entry whose key field is empty, so later
  // entries are not written. detExport below skips only the empty entries and goes on.
  for (int j = 0; j < prod.NVE.Count() && !prod.NVE.Items(j)->NVE.empty(); ++j)
    e.Tabela(sec2("NVE", j + 1), *prod.NVE.Items(j), Chaves(kNVE));
  for (int j = 0; j < prod.rastro.Count() && !prod.rastro.Items(j)->nLote.empty(); ++j)
    e.Tabela(sec2("Rastro", j + 1), *prod.rastro.Items(j), Chaves(kRastro));

  for (int j = 0; j < prod.DI.Count() && !prod.DI.Items(j)->nDi.empty(); ++j) {
    const TDICollectionItem& di = *prod.DI.Items(j);
    // via and intermedio are true when the enumeration has a text form. The filter writes
    // tpViaTransp and tpIntermedio only in that case, and vAFRMM only for maritime transport. CNPJ
    // and UFTerceiro are written only when an intermediary is known and it is not tiContaPropria.
    const bool via = !TipoViaTranspParaTexto(di.tpViaTransp).empty();
    const bool intermedio = !TipoIntermedioParaTexto(di.tpIntermedio).empty();
    e.Tabela(sec2("DI", j + 1), di, Chaves(kDI), [&](std::string_view c) {
      if (c == "tpViaTransp") return via;
      if (c == "vAFRMM") return via && di.tpViaTransp == tvMaritima;
      if (c == "tpIntermedio") return intermedio;
      if (c == "CNPJ" || c == "UFTerceiro") return intermedio && di.tpIntermedio != tiContaPropria;
      return true;
    });
    // Additions are numbered by item, declaration and addition, each at width 3.
    for (int k = 0; k < di.adi.Count(); ++k)
      e.Tabela(NomeSecao("LADI", {{i, 3}, {j + 1, 3}, {k + 1, 3}}), *di.adi.Items(k), Chaves(kAdi));
  }

  for (int j = 0; j < prod.detExport.Count(); ++j)
    if (!prod.detExport.Items(j)->nDraw.empty())
      e.Tabela(sec2("detExport", j + 1), *prod.detExport.Items(j), Chaves(kDetExport));

  if (det.pDevol > Currency{}) e.Tabela(sec("impostoDevol"), det, Chaves(kImpostoDevol));
  if (!prod.veicProd.chassi.empty()) e.Tabela(sec("Veiculo"), prod.veicProd, Chaves(kVeiculo));

  // Worked case for the medicine filter: with Versao 4.00, layout4 is true, so only vPMC,
  // cProdANVISA and xMotivoIsencao pass. Below 4.0 those last two are dropped and every other key
  // of the table passes.
  const bool layout4 = static_cast<double>(nfe.infNFe.Versao) >= 4.0;
  for (int j = 0; j < prod.med.Count(); ++j)
    e.Tabela(sec2("Medicamento", j + 1), *prod.med.Items(j), Chaves(kMed), [&](std::string_view c) {
      const bool de4 = c == "cProdANVISA" || c == "xMotivoIsencao";
      return c == "vPMC" || de4 == layout4;
    });
  for (int j = 0; j < prod.arma.Count(); ++j) e.Tabela(sec2("Arma", j + 1), *prod.arma.Items(j), Chaves(kArma));

  EscreverCombustivel(e, i, prod.comb);
  EscreverImpostos(e, i, det);
}

// Calls f with a 1-based position and the item, the numbering every list section here uses.
template <class L, class F>
void CadaUm(const L& lista, F f) {
  for (int i = 0; i < lista.Count(); ++i) f(i + 1, *lista.Items(i));
}

void EscreverFechamento(TEscritor& e, const TNFe& nfe) {
  e.Tabela("Total", nfe.Total.ICMSTot, Chaves(kTotal));
  e.Tabela("ISSQNtot", nfe.Total.ISSQNtot, Chaves(kISSQNtot));
  e.Tabela("retTrib", nfe.Total.retTrib, Chaves(kRetTrib));
  e.Tabela("Transportador", nfe.Transp, Chaves(kTransp));
  CadaUm(nfe.autXML, [&](int i, const auto& a) { e.Tabela(NomeSecao("autXML", {{i, 2}}), a, Chaves(kAutXML)); });
  CadaUm(nfe.Transp.Reboque, [&](int i, const auto& r) { e.Tabela(NomeSecao("Reboque", {{i, 3}}), r, Chaves(kReboque)); });
  CadaUm(nfe.Transp.Vol, [&](int i, const TVolCollectionItem& v) {
    e.Tabela(NomeSecao("Volume", {{i, 3}}), v, Chaves(kVol));
    // Seals are numbered by volume and seal, both at width 3, and written right after their
    // volume.
    CadaUm(v.Lacres, [&](int j, const auto& l) { e.Tabela(NomeSecao("Lacre", {{i, 3}, {j, 3}}), l, Chaves(kLacre)); });
  });
  e.Tabela("Fatura", nfe.Cobr.Fat, Chaves(kFat));
  CadaUm(nfe.Cobr.Dup, [&](int i, const auto& d) { e.Tabela(NomeSecao("Duplicata", {{i, 3}}), d, Chaves(kDup)); });
  CadaUm(nfe.pag, [&](int i, const auto& p) { e.Tabela(NomeSecao("pag", {{i, 3}}), p, Chaves(kPag)); });
  // vTroco goes into the last pag section. After the loop that section is still the open one when
  // its table wrote keys, so vTroco joins it. Putting any other write in between would close that
  // section and make this write throw.
  if (nfe.pag.Count() > 0) e.Valor(NomeSecao("pag", {{nfe.pag.Count(), 3}}), "vTroco", nfe.pag.vTroco.Texto());

  e.Tabela("infIntermed", nfe.infIntermed, Chaves(kInfIntermed));
  e.Tabela("DadosAdicionais", nfe.InfAdic, Chaves(kInfAdic));
  // Contributor observations are written as numbered InfAdic sections; the reader looks for
  // obsCont first and falls back to that name.
  CadaUm(nfe.InfAdic.obsCont, [&](int i, const auto& o) { e.Tabela(NomeSecao("InfAdic", {{i, 3}}), o, Chaves(kObs)); });
  CadaUm(nfe.InfAdic.obsFisco, [&](int i, const auto& o) { e.Tabela(NomeSecao("ObsFisco", {{i, 3}}), o, Chaves(kObs)); });
  CadaUm(nfe.InfAdic.procRef, [&](int i, const auto& p) { e.Tabela(NomeSecao("procRef", {{i, 3}}), p, Chaves(kProcRef)); });

  // Exporta is written when either UF is set; Compra only when xNEmp is set.
  if (!nfe.exporta.UFembarq.empty() || !nfe.exporta.UFSaidaPais.empty()) e.Tabela("Exporta", nfe.exporta, Chaves(kExporta));
  if (!nfe.compra.xNEmp.empty()) e.Tabela("Compra", nfe.compra, Chaves(kCompra));
  e.Tabela("cana", nfe.cana, Chaves(kCana));
  CadaUm(nfe.cana.fordia, [&](int i, const auto& f) { e.Tabela(NomeSecao("forDia", {{i, 3}}), f, Chaves(kForDia)); });
  CadaUm(nfe.cana.deduc, [&](int i, const auto& d) { e.Tabela(NomeSecao("deduc", {{i, 3}}), d, Chaves(kDeduc)); });
  e.Tabela("infRespTec", nfe.infRespTec, Chaves(kInfRespTec));
  e.Tabela("procNFe", nfe.procNFe, Chaves(kProcNFe));
}

}  // namespace

// Rejects a note whose access key fails ChaveAcessoValida before anything is written; config is
// used only to name the model in the message. The order of the calls below is the order of the
// sections in the text.
std::string GerarNFeIni(const TNFe& nfe, const TConfiguracaoNFeIni& config) {
  if (!ChaveAcessoValida(nfe.infNFe.ID))
    throw EVIZuNFeException(ModeloDFParaNome(config.ModeloDF) + " Inconsistente para gerar INI. Chave Inválida.");
  TEscritor e;
  e.Tabela("infNFe", nfe, Chaves(kInfNFe));
  e.Tabela("Identificacao", nfe.Ide, Chaves(kIde));
  EscreverReferencias(e, nfe);
  EscreverPartes(e, nfe);
  CadaUm(nfe.Det, [&](int i, const TDetCollectionItem& det) { EscreverItem(e, nfe, i, det); });
  EscreverFechamento(e, nfe);
  return e.Texto();
}

}  // namespace vizu
