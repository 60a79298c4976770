// NF-e INI export: the document written section by section through the key
// tables of NFeIniTabelas.h, in the order the format fixes. What is written
// here is only when a section or a key is written at all.
#include <functional>

#include "document/fscNFe.h"
#include "foundation/VIZuDFeException.h"
#include "foundation/VIZuUtilFilesIO.h"
#include "foundation/fscAuxiliar.h"
#include "interchange/NFeIni.h"
#include "interchange/NFeIniTabelas.h"

namespace vizu {

namespace {

using namespace ini;

TTabelaIni T(std::span<const TChaveIni> chaves, std::string_view prefixo = {}) { return {prefixo, chaves}; }

using TFiltro = std::function<bool(std::string_view chave)>;

class TEscritor {
 public:
  void Valor(const std::string& secao, std::string_view chave, std::string_view valor) {
    ini_.WriteString(secao, chave, EscaparValorIni(valor));
  }

  template <class R>
  void Tabela(const std::string& secao, const R& raiz, const TTabelaIni& tabela, const TFiltro& filtro = {}) {
    for (const auto& c : tabela.chaves) {
      if ((c.marcas & kNaoEscrever) || (filtro && !filtro(c.chave))) continue;
      CampoOuFalha(raiz, tabela.Caminho(c),
                   [&](const auto& campo) { Valor(secao, c.NomeEscrito(), TextoDoCampo(campo, c.marcas)); });
    }
  }

  // Every line followed by CR LF, no empty line between sections.
  std::string Texto() const {
    std::string r;
    for (const auto& linha : ini_.GetStrings())
      if (!linha.empty()) r += linha + "\r\n";
    return r;
  }

 private:
  TMemIniFile ini_;
};

TFiltro Apenas(std::initializer_list<std::string_view> chaves) {
  std::vector<std::string_view> lista(chaves);
  return [lista](std::string_view chave) {
    for (auto c : lista)
      if (c == chave) return true;
    return false;
  };
}

bool Vazio(std::string_view s) { return Aparar(s).empty(); }

void EscreverReferencias(TEscritor& e, const TNFe& nfe) {
  for (int i = 0; i < nfe.Ide.NFref.Count(); ++i) {
    const TNFrefCollectionItem& ref = *nfe.Ide.NFref.Items(i);
    const std::string secao = NomeSecao("NFRef", {{i + 1, 3}});
    auto tipo = [&](std::string_view t) { e.Valor(secao, "Tipo", t); };
    if (!Vazio(ref.refNFe)) {
      tipo("NFe");
      e.Tabela(secao, ref, T(kRefNFe), Apenas({"refNFe"}));
    } else if (!Vazio(ref.refNFeSig)) {
      tipo("NFe");
      e.Tabela(secao, ref, T(kRefNFe), Apenas({"refNFeSig"}));
    } else if (!Vazio(ref.RefNF.CNPJ)) {
      tipo("NF");
      e.Tabela(secao, ref, T(kRefNF, "RefNF."));
    } else if (!Vazio(ref.RefNFP.CNPJCPF)) {
      tipo("NFP");
      e.Tabela(secao, ref, T(kRefNFP, "RefNFP."));
    } else if (!Vazio(ref.refCTe)) {
      tipo("CTe");
      e.Tabela(secao, ref, T(kRefCTe));
    } else if (!Vazio(ref.RefECF.nCOO)) {
      tipo("ECF");
      e.Tabela(secao, ref, T(kRefECF, "RefECF."));
    }
  }
}

void EscreverPartes(TEscritor& e, const TNFe& nfe) {
  e.Tabela("Emitente", nfe.Emit, T(kEmit));
  e.Tabela("Emitente", nfe.Emit.EnderEmit, T(kEndereco));
  if (!nfe.Avulsa.CNPJ.empty()) e.Tabela("Avulsa", nfe.Avulsa, T(kAvulsa));
  e.Tabela("Destinatario", nfe.Dest, T(kDest),
           [&](std::string_view c) { return c != "idEstrangeiro" || !nfe.Dest.idEstrangeiro.empty(); });
  e.Tabela("Destinatario", nfe.Dest.EnderDest, T(kEndereco));
  if (!nfe.Retirada.CNPJCPF.empty()) e.Tabela("Retirada", nfe.Retirada, T(kLocal));
  if (!nfe.Entrega.CNPJCPF.empty()) e.Tabela("Entrega", nfe.Entrega, T(kLocal));
}

void EscreverCombustivel(TEscritor& e, int i, const TComb& comb) {
  if (comb.cProdANP <= 0) return;
  auto sec = [&](std::string_view base) { return NomeSecao(base, {{i, 3}}); };
  e.Tabela(sec("Combustivel"), comb, T(kComb));
  for (int j = 0; j < comb.origComb.Count(); ++j)
    e.Tabela(NomeSecao("origComb", {{i, 3}, {j + 1, 2}}), *comb.origComb.Items(j), T(kOrigComb));
  e.Tabela(sec("CIDE"), comb, T(kCIDE, "CIDE."));
  e.Tabela(sec("encerrante"), comb, T(kEncerrante, "encerrante."));
  e.Tabela(sec("ICMSComb"), comb, T(kICMSComb, "ICMS."));
  if (comb.ICMSInter.vBCICMSSTDest > Currency{}) e.Tabela(sec("ICMSInter"), comb, T(kICMSInter, "ICMSInter."));
  if (comb.ICMSCons.vBCICMSSTCons > Currency{}) e.Tabela(sec("ICMSCons"), comb, T(kICMSCons, "ICMSCons."));
}

// The PIS and COFINS values the situation carries.
TFiltro ValoresPorCST(int cst, std::string_view aliquota, std::string_view valor) {
  // cst: 1 and 2 by rate, 3 by quantity, 99 both; any other, none.
  return [=](std::string_view c) {
    if (c == "CST") return true;
    const bool porAliquota = c == "vBC" || c == aliquota;
    const bool porQuantidade = c == "qBCProd" || c == "vAliqProd";
    if (c == valor) return cst == 1 || cst == 3 || cst == 99;
    if (porAliquota) return cst == 1 || cst == 99;
    if (porQuantidade) return cst == 3 || cst == 99;
    return false;
  };
}

int GrupoPIS(TfscCstPis cst) {
  switch (cst) {
    case pis01: case pis02: return 1;
    case pis03: return 3;
    case pis99: return 99;
    default: return 0;
  }
}

int GrupoCOFINS(TfscCstCofins cst) {
  switch (cst) {
    case cof01: case cof02: return 1;
    case cof03: return 3;
    case cof99: return 99;
    default: return 0;
  }
}

void EscreverImpostos(TEscritor& e, int i, const TDetCollectionItem& det) {
  const TImposto& imp = det.Imposto;
  auto sec = [&](std::string_view base) { return NomeSecao(base, {{i, 3}}); };
  e.Tabela(sec("ICMS"), imp.ICMS, T(kICMS));
  e.Tabela(sec("ICMSUFDEST"), imp.ICMSUFDest, T(kICMSUFDest));
  if (!imp.IPI.cEnq.empty()) e.Tabela(sec("IPI"), imp.IPI, T(kIPI));
  if (imp.II.vBc > Currency{}) e.Tabela(sec("II"), imp.II, T(kII));
  e.Tabela(sec("PIS"), imp.PIS, T(kPIS), ValoresPorCST(GrupoPIS(imp.PIS.CST), "pPIS", "vPIS"));
  if (imp.PISST.vBc > Currency{}) e.Tabela(sec("PISST"), imp.PISST, T(kPISST));
  e.Tabela(sec("COFINS"), imp.COFINS, T(kCOFINS), ValoresPorCST(GrupoCOFINS(imp.COFINS.CST), "pCOFINS", "vCOFINS"));
  if (imp.COFINSST.vBC > Currency{}) e.Tabela(sec("COFINSST"), imp.COFINSST, T(kCOFINSST));
  if (imp.ISSQN.vBC > Currency{}) e.Tabela(sec("ISSQN"), imp.ISSQN, T(kISSQN));
  if (!det.obsCont.xTexto.empty()) e.Tabela(sec("obsContItem"), det.obsCont, T(kObsItem));
  if (!det.obsFisco.xTexto.empty()) e.Tabela(sec("obsFiscoItem"), det.obsFisco, T(kObsItem));
}

void EscreverItem(TEscritor& e, const TNFe& nfe, int i, const TDetCollectionItem& det) {
  const TProd& prod = det.Prod;
  auto sec = [&](std::string_view base) { return NomeSecao(base, {{i, 3}}); };
  auto sec2 = [&](std::string_view base, int j) { return NomeSecao(base, {{i, 3}, {j, 3}}); };

  e.Tabela(sec("Produto"), det, T(kProduto, "Prod."));
  for (int j = 0; j < prod.NVE.Count() && !prod.NVE.Items(j)->NVE.empty(); ++j)
    e.Tabela(sec2("NVE", j + 1), *prod.NVE.Items(j), T(kNVE));
  for (int j = 0; j < prod.rastro.Count() && !prod.rastro.Items(j)->nLote.empty(); ++j)
    e.Tabela(sec2("Rastro", j + 1), *prod.rastro.Items(j), T(kRastro));

  for (int j = 0; j < prod.DI.Count() && !prod.DI.Items(j)->nDi.empty(); ++j) {
    const TDICollectionItem& di = *prod.DI.Items(j);
    const bool via = !TipoViaTranspParaTexto(di.tpViaTransp).empty();
    const bool intermedio = !TipoIntermedioParaTexto(di.tpIntermedio).empty();
    e.Tabela(sec2("DI", j + 1), di, T(kDI), [&](std::string_view c) {
      if (c == "tpViaTransp") return via;
      if (c == "vAFRMM") return via && di.tpViaTransp == tvMaritima;
      if (c == "tpIntermedio") return intermedio;
      if (c == "CNPJ" || c == "UFTerceiro") return intermedio && di.tpIntermedio != tiContaPropria;
      return true;
    });
    for (int k = 0; k < di.adi.Count(); ++k)
      e.Tabela(NomeSecao("LADI", {{i, 3}, {j + 1, 3}, {k + 1, 3}}), *di.adi.Items(k), T(kAdi));
  }

  for (int j = 0; j < prod.detExport.Count(); ++j)
    if (!prod.detExport.Items(j)->nDraw.empty())
      e.Tabela(sec2("detExport", j + 1), *prod.detExport.Items(j), T(kDetExport));

  if (det.pDevol > Currency{}) e.Tabela(sec("impostoDevol"), det, T(kImpostoDevol));
  if (!prod.veicProd.chassi.empty()) e.Tabela(sec("Veiculo"), prod.veicProd, T(kVeiculo));

  const bool layout4 = static_cast<double>(nfe.infNFe.Versao) >= 4.0;
  for (int j = 0; j < prod.med.Count(); ++j)
    e.Tabela(sec2("Medicamento", j + 1), *prod.med.Items(j), T(kMed), [&](std::string_view c) {
      const bool de4 = c == "cProdANVISA" || c == "xMotivoIsencao";
      return c == "vPMC" || de4 == layout4;
    });
  for (int j = 0; j < prod.arma.Count(); ++j) e.Tabela(sec2("Arma", j + 1), *prod.arma.Items(j), T(kArma));

  EscreverCombustivel(e, i, prod.comb);
  EscreverImpostos(e, i, det);
}

template <class L, class F>
void CadaUm(const L& lista, F f) {
  for (int i = 0; i < lista.Count(); ++i) f(i + 1, *lista.Items(i));
}

void EscreverFechamento(TEscritor& e, const TNFe& nfe) {
  e.Tabela("Total", nfe.Total.ICMSTot, T(kTotal));
  e.Tabela("ISSQNtot", nfe.Total.ISSQNtot, T(kISSQNtot));
  e.Tabela("retTrib", nfe.Total.retTrib, T(kRetTrib));
  e.Tabela("Transportador", nfe.Transp, T(kTransp));
  CadaUm(nfe.autXML, [&](int i, const auto& a) { e.Tabela(NomeSecao("autXML", {{i, 2}}), a, T(kAutXML)); });
  CadaUm(nfe.Transp.Reboque, [&](int i, const auto& r) { e.Tabela(NomeSecao("Reboque", {{i, 3}}), r, T(kReboque)); });
  CadaUm(nfe.Transp.Vol, [&](int i, const TVolCollectionItem& v) {
    e.Tabela(NomeSecao("Volume", {{i, 3}}), v, T(kVol));
    CadaUm(v.Lacres, [&](int j, const auto& l) { e.Tabela(NomeSecao("Lacre", {{i, 3}, {j, 3}}), l, T(kLacre)); });
  });
  e.Tabela("Fatura", nfe.Cobr.Fat, T(kFat));
  CadaUm(nfe.Cobr.Dup, [&](int i, const auto& d) { e.Tabela(NomeSecao("Duplicata", {{i, 3}}), d, T(kDup)); });
  CadaUm(nfe.pag, [&](int i, const auto& p) { e.Tabela(NomeSecao("pag", {{i, 3}}), p, T(kPag)); });
  if (nfe.pag.Count() > 0) e.Valor(NomeSecao("pag", {{nfe.pag.Count(), 3}}), "vTroco", nfe.pag.vTroco.Texto());

  e.Tabela("infIntermed", nfe.infIntermed, T(kInfIntermed));
  e.Tabela("DadosAdicionais", nfe.InfAdic, T(kInfAdic));
  CadaUm(nfe.InfAdic.obsCont, [&](int i, const auto& o) { e.Tabela(NomeSecao("InfAdic", {{i, 3}}), o, T(kObs)); });
  CadaUm(nfe.InfAdic.obsFisco, [&](int i, const auto& o) { e.Tabela(NomeSecao("ObsFisco", {{i, 3}}), o, T(kObs)); });
  CadaUm(nfe.InfAdic.procRef, [&](int i, const auto& p) { e.Tabela(NomeSecao("procRef", {{i, 3}}), p, T(kProcRef)); });

  if (!nfe.exporta.UFembarq.empty() || !nfe.exporta.UFSaidaPais.empty()) e.Tabela("Exporta", nfe.exporta, T(kExporta));
  if (!nfe.compra.xNEmp.empty()) e.Tabela("Compra", nfe.compra, T(kCompra));
  e.Tabela("cana", nfe.cana, T(kCana));
  CadaUm(nfe.cana.fordia, [&](int i, const auto& f) { e.Tabela(NomeSecao("forDia", {{i, 3}}), f, T(kForDia)); });
  CadaUm(nfe.cana.deduc, [&](int i, const auto& d) { e.Tabela(NomeSecao("deduc", {{i, 3}}), d, T(kDeduc)); });
  e.Tabela("infRespTec", nfe.infRespTec, T(kInfRespTec));
  e.Tabela("procNFe", nfe.procNFe, T(kProcNFe));
}

}  // namespace

std::string GerarNFeIni(const TNFe& nfe, const TConfiguracaoNFeIni& config) {
  if (!ChaveAcessoValida(nfe.infNFe.ID))
    throw EVIZuNFeException(ModeloDFParaNome(config.ModeloDF) + " Inconsistente para gerar INI. Chave Inválida.");
  TEscritor e;
  e.Tabela("infNFe", nfe, T(kInfNFe));
  e.Tabela("Identificacao", nfe.Ide, T(kIde));
  EscreverReferencias(e, nfe);
  EscreverPartes(e, nfe);
  CadaUm(nfe.Det, [&](int i, const TDetCollectionItem& det) { EscreverItem(e, nfe, i, det); });
  EscreverFechamento(e, nfe);
  return e.Texto();
}

}  // namespace vizu
