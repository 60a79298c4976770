// Reading of the groups after the items: totals, transport, billing,
// payment, additional information, export, purchase, sugar cane, technical
// responsible, the signature values, the supplement and the protocol.
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeR.h"
#include "document/fscNFeRComum.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscConversaoNFe.h"
#include "foundation/fiscal/fscTimeZone.h"

namespace vizu {

void TNFeR::LerTotal() {
  // Without total nothing is read and NFe.Total keeps its earlier contents; each of the three
  // inner groups is likewise read only when found.
  if (!Extrai(1, "total")) return;
  TTotal& t = NFe.Total;
  if (Extrai(2, "ICMSTot")) {
    TICMSTot& i = t.ICMSTot;
    // All twenty-nine ICMSTot values use tcDe2, the qBCMono quantities included.
    i.vBC = Moeda(tcDe2, "vBC");
    i.vICMS = Moeda(tcDe2, "vICMS");
    i.vICMSDeson = Moeda(tcDe2, "vICMSDeson");
    i.vFCPUFDest = Moeda(tcDe2, "vFCPUFDest");
    i.vICMSUFDest = Moeda(tcDe2, "vICMSUFDest");
    i.vICMSUFRemet = Moeda(tcDe2, "vICMSUFRemet");
    i.vFCP = Moeda(tcDe2, "vFCP");
    i.vBCST = Moeda(tcDe2, "vBCST");
    i.vST = Moeda(tcDe2, "vST");
    i.vFCPST = Moeda(tcDe2, "vFCPST");
    i.vFCPSTRet = Moeda(tcDe2, "vFCPSTRet");
    i.qBCMono = Moeda(tcDe2, "qBCMono");
    i.vICMSMono = Moeda(tcDe2, "vICMSMono");
    i.qBCMonoReten = Moeda(tcDe2, "qBCMonoReten");
    i.vICMSMonoReten = Moeda(tcDe2, "vICMSMonoReten");
    i.qBCMonoRet = Moeda(tcDe2, "qBCMonoRet");
    i.vICMSMonoRet = Moeda(tcDe2, "vICMSMonoRet");
    i.vProd = Moeda(tcDe2, "vProd");
    i.vFrete = Moeda(tcDe2, "vFrete");
    i.vSeg = Moeda(tcDe2, "vSeg");
    i.vDesc = Moeda(tcDe2, "vDesc");
    i.vII = Moeda(tcDe2, "vII");
    i.vIPI = Moeda(tcDe2, "vIPI");
    i.vIPIDevol = Moeda(tcDe2, "vIPIDevol");
    i.vPIS = Moeda(tcDe2, "vPIS");
    i.vCOFINS = Moeda(tcDe2, "vCOFINS");
    i.vOutro = Moeda(tcDe2, "vOutro");
    i.vNF = Moeda(tcDe2, "vNF");
    i.vTotTrib = Moeda(tcDe2, "vTotTrib");
  }
  if (Extrai(2, "ISSQNtot")) {
    TISSQNtot& s = t.ISSQNtot;
    s.vServ = Moeda(tcDe2, "vServ");
    s.vBC = Moeda(tcDe2, "vBC");
    s.vISS = Moeda(tcDe2, "vISS");
    s.vPIS = Moeda(tcDe2, "vPIS");
    s.vCOFINS = Moeda(tcDe2, "vCOFINS");
    // The last seven fields are read only when Versao is at least 3: for a note of version 2.00
    // only vServ, vBC, vISS, vPIS and vCOFINS are read, and dCompet through cRegTrib keep their
    // earlier values.
    if (NFe.infNFe.Versao >= 3) {
      s.dCompet = Data(tcDat, "dCompet");
      s.vDeducao = Moeda(tcDe2, "vDeducao");
      s.vOutro = Moeda(tcDe2, "vOutro");
      s.vDescIncond = Moeda(tcDe2, "vDescIncond");
      s.vDescCond = Moeda(tcDe2, "vDescCond");
      s.vISSRet = Moeda(tcDe2, "vISSRet");
      s.cRegTrib = Enum(TextoParaRegTribISSQN, "cRegTrib");
    }
  }
  if (Extrai(2, "retTrib")) {
    TretTrib& r = t.retTrib;
    r.vRetPIS = Moeda(tcDe2, "vRetPIS");
    r.vRetCOFINS = Moeda(tcDe2, "vRetCOFINS");
    r.vRetCSLL = Moeda(tcDe2, "vRetCSLL");
    r.vBCIRRF = Moeda(tcDe2, "vBCIRRF");
    r.vIRRF = Moeda(tcDe2, "vIRRF");
    r.vBCRetPrev = Moeda(tcDe2, "vBCRetPrev");
    r.vRetPrev = Moeda(tcDe2, "vRetPrev");
  }
}

void TNFeR::LerTransp() {
  if (!Extrai(1, "transp")) return;
  TTransp& t = NFe.Transp;
  // modFrete, vagao and balsa are read from transp itself, before the inner groups are sought.
  t.modFrete = Enum(TextoParaModalidadeFrete, "modFrete");
  t.vagao = Str("vagao");
  t.balsa = Str("balsa");

  if (Extrai(2, "transporta")) {
    // rCampoCNPJCPF is called with no element name, unlike the other reads here.
    t.Transporta.CNPJCPF = Leitor.rCampoCNPJCPF();
    t.Transporta.xNome = Str("xNome");
    t.Transporta.IE = Str("IE");
    t.Transporta.xEnder = Str("xEnder");
    t.Transporta.xMun = Str("xMun");
    t.Transporta.UF = Str("UF");
  }
  if (Extrai(2, "retTransp")) {
    t.retTransp.vServ = Moeda(tcDe2, "vServ");
    t.retTransp.vBCRet = Moeda(tcDe2, "vBCRet");
    t.retTransp.pICMSRet = Moeda(tcDe2, "pICMSRet");
    t.retTransp.vICMSRet = Moeda(tcDe2, "vICMSRet");
    // CFOP is read with Esp, and cMunFG is read as text passed through nfer::InteiroEstrito, not
    // with Int as the ISSQN codes are.
    t.retTransp.CFOP = Esp("CFOP");
    t.retTransp.cMunFG = nfer::InteiroEstrito(Str("cMunFG"));
  }
  if (Extrai(2, "veicTransp")) {
    t.veicTransp.placa = Str("placa");
    t.veicTransp.UF = Str("UF");
    t.veicTransp.RNTC = Str("RNTC");
  }
  // Cleared before the loop so the list holds only the reboque groups read here; occurrences are
  // counted from 1 and the loop stops at the first i Extrai does not find, so two reboque groups
  // give i = 1, 2 and stop at 3.
  t.Reboque.Clear();
  for (int i = 1; Extrai(2, "reboque", i); ++i) {
    TreboqueCollectionItem& r = *t.Reboque.New();
    r.placa = Str("placa");
    r.UF = Str("UF");
    r.RNTC = Str("RNTC");
  }
  // Same counting for vol; pesoL and pesoB use tcDe3.
  t.Vol.Clear();
  for (int i = 1; Extrai(2, "vol", i); ++i) {
    TVolCollectionItem& v = *t.Vol.New();
    v.qVol = Int("qVol");
    v.esp = Str("esp");
    v.marca = Str("marca");
    v.nVol = Str("nVol");
    v.pesoL = Moeda(tcDe3, "pesoL");
    v.pesoB = Moeda(tcDe3, "pesoB");
    // The lacres of each vol are counted from j = 1 again, at level 3, one Lacres item per nLacre.
    for (int j = 1; Extrai(3, "lacres", j); ++j) v.Lacres.New()->nLacre = Str("nLacre");
  }
}

void TNFeR::LerCobr() {
  if (!Extrai(1, "cobr")) return;
  TCobr& c = NFe.Cobr;
  if (Extrai(1, "fat")) {
    c.Fat.nFat = Str("nFat");
    c.Fat.vOrig = Moeda(tcDe2, "vOrig");
    c.Fat.vDesc = Moeda(tcDe2, "vDesc");
    c.Fat.vLiq = Moeda(tcDe2, "vLiq");
  }
  // Dup is cleared and refilled the same way: one item per dup occurrence, from 1 up to the first
  // missing one.
  c.Dup.Clear();
  for (int i = 1; Extrai(1, "dup", i); ++i) {
    TDupCollectionItem& d = *c.Dup.New();
    d.nDup = Str("nDup");
    d.dVenc = Data(tcDat, "dVenc");
    d.vDup = Moeda(tcDe2, "vDup");
  }
}

void TNFeR::LerPag() {
  const double versao = NFe.infNFe.Versao;
  // Below version 3 the method returns before Clear, so pag keeps whatever it held.
  if (versao < 3) return;
  TpagCollection& pag = NFe.pag;
  pag.Clear();
  // Up to 3.10 each payment is a pag group; from 4.00 one pag holds the
  // change and a detPag per payment.
  TNomeCampo grupo = "pag";
  // Worked case: a 3.10 note with two pag groups gives two items and no vTroco; a 4.00 note with
  // one pag holding two detPag sets vTroco and also gives two items.
  if (versao >= 4) {
    if (Extrai(1, "pag")) pag.vTroco = Moeda(tcDe2, "vTroco");
    grupo = "detPag";
  }
  for (int i = 1; Extrai(1, grupo, i); ++i) {
    TpagCollectionItem& p = *pag.New();
    p.indPag = Enum(TextoParaIndicadorPagamento, "indPag");
    p.tPag = Enum(TextoParaFormaPagamento, "tPag");
    p.xPag = Str("xPag");
    p.vPag = Moeda(tcDe2, "vPag");
    // The card fields are assigned only when Extrai finds card at level 2; otherwise they are not
    // assigned.
    if (Extrai(2, "card")) {
      p.tpIntegra = Enum(TextoParaTpIntegra, "tpIntegra");
      p.CNPJ = Str("CNPJ");
      p.tBand = Enum(TextoParaBandeiraCartao, "tBand");
      p.cAut = Str("cAut");
    }
  }
}

void TNFeR::LerInfAdic() {
  if (!Extrai(1, "infAdic")) return;
  TInfAdic& a = NFe.InfAdic;
  a.infAdFisco = Str("infAdFisco");
  a.infCpl = Str("infCpl");

  // obsCont and obsFisco share this reader: xCampo comes from an attribute, xTexto from the
  // element.
  auto lerObs = [this](TObservacaoNFe& obs) {
    obs.xCampo = Leitor.rAtributo("xCampo").Texto();
    obs.xTexto = Str("xTexto");
  };
  // Each list is cleared before it is refilled, so its items are only this note's occurrences,
  // numbered from 1.
  a.obsCont.Clear();
  for (int i = 1; Extrai(2, "obsCont", i); ++i) lerObs(*a.obsCont.New());
  a.obsFisco.Clear();
  for (int i = 1; Extrai(2, "obsFisco", i); ++i) lerObs(*a.obsFisco.New());
  a.procRef.Clear();
  for (int i = 1; Extrai(2, "procRef", i); ++i) {
    TprocRefCollectionItem& p = *a.procRef.New();
    p.nProc = Str("nProc");
    p.indProc = Enum(TextoParaIndicadorProcesso, "indProc");
    p.tpAto = Enum(TextoParaTpAto, "tpAto");
  }
}

void TNFeR::LerExportaCompra() {
  if (Extrai(1, "exporta")) {
    TExporta& e = NFe.exporta;
    // The field UFembarq takes the element UFEmbarq; the other names match.
    e.UFembarq = Str("UFEmbarq");
    e.xLocEmbarq = Str("xLocEmbarq");
    e.UFSaidaPais = Str("UFSaidaPais");
    e.xLocExporta = Str("xLocExporta");
    e.xLocDespacho = Str("xLocDespacho");
  }
  if (Extrai(1, "compra")) {
    NFe.compra.xNEmp = Str("xNEmp");
    NFe.compra.xPed = Str("xPed");
    NFe.compra.xCont = Str("xCont");
  }
}

void TNFeR::LerCana() {
  if (!Extrai(1, "cana")) return;
  TCana& c = NFe.cana;
  c.safra = Str("safra");
  c.ref = Str("ref");
  // The three month totals use Dec with tcDe10, the money values Moeda with tcDe2.
  c.qTotMes = Dec(tcDe10, "qTotMes");
  c.qTotAnt = Dec(tcDe10, "qTotAnt");
  c.qTotGer = Dec(tcDe10, "qTotGer");
  c.vFor = Moeda(tcDe2, "vFor");
  c.vTotDed = Moeda(tcDe2, "vTotDed");
  c.vLiqFor = Moeda(tcDe2, "vLiqFor");

  c.fordia.Clear();
  for (int i = 1; Extrai(2, "forDia", i); ++i) {
    TForDiaCollectionItem& f = *c.fordia.New();
    // dia comes from an attribute of forDia, through nfer::InteiroEstrito; qtde uses tcDe10 though
    // it is read with Moeda.
    f.dia = nfer::InteiroEstrito(Leitor.rAtributo("dia").Texto());
    f.qtde = Moeda(tcDe10, "qtde");
  }
  c.deduc.Clear();
  for (int i = 1; Extrai(2, "deduc", i); ++i) {
    TDeducCollectionItem& d = *c.deduc.New();
    d.xDed = Str("xDed");
    d.vDed = Moeda(tcDe2, "vDed");
  }
}

void TNFeR::LerInfRespTec() {
  if (!Extrai(1, "infRespTec")) return;
  TinfRespTec& r = NFe.infRespTec;
  r.CNPJ = Str("CNPJ");
  r.xContato = Str("xContato");
  r.email = Str("email");
  r.fone = Str("fone");
  // idCSRT is read with Int, the hash as text.
  r.idCSRT = Int("idCSRT");
  r.hashCSRT = Str("hashCSRT");
}

void TNFeR::LerAssinatura() {
  // Read signed or not: without a signature the four values become empty.
  // The search starts at the signature, the first place its elements occur.
  const std::size_t k = nfer::BuscarAbertura(Leitor.Arquivo, "Signature");
  // The group is set from the raw file, not through Extrai, starting at the found position and
  // running to the end of the file.
  if (k == std::string::npos)
    Leitor.AtribuirGrupo("");
  else
    Leitor.AtribuirGrupo(std::string_view(Leitor.Arquivo).substr(k));
  TSignature& s = NFe.signature;
  // The URI comes from rAtributo with the key Reference URI=, and the other three values from
  // elements of the same group.
  s.URI = Leitor.rAtributo("Reference URI=").Texto();
  s.DigestValue = Str("DigestValue");
  s.SignatureValue = Str("SignatureValue");
  s.X509Certificate = Str("X509Certificate");
}

void TNFeR::LerInfNFeSupl() {
  if (!Extrai(1, "infNFeSupl")) return;
  // A CDATA section loses its delimiters when read; any left in the value
  // (a section written inside another) go too, the first of each.
  std::string qr = Str("qrCode");
  // Worked case: abc<![CDATA[x]]> loses the 9-character opener at its first place and then the
  // 3-character closer, giving abcx.
  if (const std::size_t k = qr.find("<![CDATA["); k != std::string::npos) qr.erase(k, 9);
  if (const std::size_t k = qr.find("]]>"); k != std::string::npos) qr.erase(k, 3);
  NFe.infNFeSupl.qrCode = std::move(qr);
  NFe.infNFeSupl.urlChave = Str("urlChave");
}

void TNFeR::LerProtNFe() {
  if (!Extrai(1, "protNFe")) return;
  TProcNFe& p = NFe.procNFe;
  p.tpAmb = Enum(TextoParaTipoAmbiente, "tpAmb");
  p.verAplic = Str("verAplic");
  p.chNFe = Str("chNFe");
  p.dhRecbto = Data(tcDatHor, "dhRecbto");
  // The time zone is taken from the Esp text of dhRecbto, which is read a second time after Data.
  p.dhRecbtoFuso = FusoDoTexto(Esp("dhRecbto"));
  p.nProt = Str("nProt");
  p.digVal = Str("digVal");
  p.cStat = Int("cStat");
  p.xMotivo = Str("xMotivo");
  p.cMsg = Int("cMsg");
  p.xMsg = Str("xMsg");
  // The Id of infProt, from its start tag only: searched further, it could
  // be taken from a later element. The protocol stays the current group.
  p.Id.clear();
  // Copied because AtribuirGrupo below replaces Leitor.Grupo; the copy both backs the substring
  // and restores the group afterwards.
  const std::string grupo = Leitor.Grupo;
  const std::size_t abre = nfer::BuscarAbertura(grupo, "infProt");
  // Worked case: if the group holds <infProt Id="X">..., the slice runs from the found position
  // through the first > after it, so only the start tag is searched.
  const std::size_t fecha = abre == std::string::npos ? std::string::npos : grupo.find('>', abre);
  if (fecha == std::string::npos) return;
  Leitor.AtribuirGrupo(std::string_view(grupo).substr(abre, fecha + 1 - abre));
  p.Id = Leitor.rAtributo("Id=", "infProt").Texto();
  Leitor.AtribuirGrupo(grupo);
}

}  // namespace vizu
