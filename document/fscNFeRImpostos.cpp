// Reading of the taxes of one item.
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeR.h"

namespace vizu {

void TNFeR::LerImposto(TDetCollectionItem& item) {
  // As for prod: without imposto the groups inside are not looked for, so
  // that they cannot be taken from the previous item.
  const bool achou = Extrai(2, "imposto");
  // Assigned before the early return, so every call writes vTotTrib, whether imposto was found or
  // not.
  item.Imposto.vTotTrib = Moeda(tcDe2, "vTotTrib");
  // Each reader below returns, or skips its block, when its group is absent, so the fields of a
  // group not found keep whatever the item already held.
  if (!achou) return;

  // The groups are sought in this order: ICMS first, then ICMSUFDest, IPI, II, PIS and COFINS, and
  // ISSQN last; each is read only if its own group is found.
  LerICMS(item);
  // All nine values of the destination-state group are read with tcDe2, the rates included.
  if (Extrai(3, "ICMSUFDest")) {
    TICMSUFDest& u = item.Imposto.ICMSUFDest;
    u.vBCUFDest = Moeda(tcDe2, "vBCUFDest");
    u.vBCFCPUFDest = Moeda(tcDe2, "vBCFCPUFDest");
    u.pFCPUFDest = Moeda(tcDe2, "pFCPUFDest");
    u.pICMSUFDest = Moeda(tcDe2, "pICMSUFDest");
    u.pICMSInter = Moeda(tcDe2, "pICMSInter");
    u.pICMSInterPart = Moeda(tcDe2, "pICMSInterPart");
    u.vFCPUFDest = Moeda(tcDe2, "vFCPUFDest");
    u.vICMSUFDest = Moeda(tcDe2, "vICMSUFDest");
    u.vICMSUFRemet = Moeda(tcDe2, "vICMSUFRemet");
  }
  LerIPI(item);
  // The II element vBC lands in the field spelled vBc; the four values all use tcDe2.
  if (Extrai(3, "II")) {
    TII& ii = item.Imposto.II;
    ii.vBc = Moeda(tcDe2, "vBC");
    ii.vDespAdu = Moeda(tcDe2, "vDespAdu");
    ii.vII = Moeda(tcDe2, "vII");
    ii.vIOF = Moeda(tcDe2, "vIOF");
  }
  LerPISCOFINS(item);
  LerISSQN(item);
}

void TNFeR::LerICMS(TDetCollectionItem& item) {
  // Without an ICMS group nothing is assigned, so orig, CST and the rest keep their earlier
  // values.
  if (!Extrai(3, "ICMS")) return;
  // The whole ICMS group is read, whatever inner group it holds: every
  // element from the first place it occurs, a missing one as empty or 0.
  TICMS& i = item.Imposto.ICMS;
  i.orig = Enum(TextoParaOrigemMercadoria, "orig");
  // CST and CSOSN are both read, whichever regime the inner group belongs to; the CST may be
  // replaced at the end by the inner-group check.
  i.CST = Enum(TextoParaCSTIcms, "CST");
  {
    bool ok = false;
    // CSOSN goes through Int and then back to text, so a value written with leading zeros, as
    // 0102, reaches TextoParaCSOSNIcms as 102.
    i.CSOSN = TextoParaCSOSNIcms(ok, std::to_string(Int("CSOSN")));
  }
  i.modBC = Enum(TextoParaDeterminacaoBaseIcms, "modBC");

  i.pRedBC = Moeda(tcDe2, "pRedBC");
  i.vBC = Moeda(tcDe2, "vBC");
  i.pICMS = Moeda(tcDe2, "pICMS");
  i.vICMSOp = Moeda(tcDe2, "vICMSOp");
  // pDif is read with tcDe4, as are pFCP, pFCPST, pFCPSTRet, pST, pRedBCEfet, pICMSEfet, pFCPDif
  // and the ad rem and quantity fields below; most other values use tcDe2.
  i.pDif = Moeda(tcDe4, "pDif");
  i.vICMSDif = Moeda(tcDe2, "vICMSDif");
  i.vICMS = Moeda(tcDe2, "vICMS");
  i.vBCFCP = Moeda(tcDe2, "vBCFCP");
  i.pFCP = Moeda(tcDe4, "pFCP");
  i.vFCP = Moeda(tcDe2, "vFCP");

  i.modBCST = Enum(TextoParaDeterminacaoBaseIcmsST, "modBCST");
  i.pMVAST = Moeda(tcDe2, "pMVAST");
  i.pRedBCST = Moeda(tcDe2, "pRedBCST");
  i.vBCST = Moeda(tcDe2, "vBCST");
  i.pICMSST = Moeda(tcDe2, "pICMSST");
  i.vICMSST = Moeda(tcDe2, "vICMSST");
  i.vBCFCPST = Moeda(tcDe2, "vBCFCPST");
  i.pFCPST = Moeda(tcDe4, "pFCPST");
  i.vFCPST = Moeda(tcDe2, "vFCPST");
  i.UFST = Str("UFST");
  i.pBCOp = Moeda(tcDe2, "pBCOp");
  i.vBCSTRet = Moeda(tcDe2, "vBCSTRet");
  i.vICMSSTRet = Moeda(tcDe2, "vICMSSTRet");
  i.vICMSDeson = Moeda(tcDe2, "vICMSDeson");
  i.vBCFCPSTRet = Moeda(tcDe2, "vBCFCPSTRet");
  i.pFCPSTRet = Moeda(tcDe4, "pFCPSTRet");
  i.vFCPSTRet = Moeda(tcDe2, "vFCPSTRet");
  i.pST = Moeda(tcDe4, "pST");

  i.motDesICMS = Enum(TextoParaMotivoDesoneracaoICMS, "motDesICMS");
  i.pCredSN = Moeda(tcDe2, "pCredSN");
  i.vCredICMSSN = Moeda(tcDe2, "vCredICMSSN");
  i.vBCSTDest = Moeda(tcDe2, "vBCSTDest");
  i.vICMSSTDest = Moeda(tcDe2, "vICMSSTDest");
  i.pRedBCEfet = Moeda(tcDe4, "pRedBCEfet");
  i.vBCEfet = Moeda(tcDe2, "vBCEfet");
  i.pICMSEfet = Moeda(tcDe4, "pICMSEfet");
  i.vICMSEfet = Moeda(tcDe2, "vICMSEfet");
  i.vICMSSTDeson = Moeda(tcDe2, "vICMSSTDeson");
  i.motDesICMSST = Enum(TextoParaMotivoDesoneracaoICMS, "motDesICMSST");
  i.pFCPDif = Moeda(tcDe4, "pFCPDif");
  i.vFCPDif = Moeda(tcDe2, "vFCPDif");
  i.vFCPEfet = Moeda(tcDe2, "vFCPEfet");

  i.adRemICMS = Moeda(tcDe4, "adRemICMS");
  i.vICMSMono = Moeda(tcDe2, "vICMSMono");
  i.adRemICMSReten = Moeda(tcDe4, "adRemICMSReten");
  i.vICMSMonoReten = Moeda(tcDe2, "vICMSMonoReten");
  i.vICMSMonoDif = Moeda(tcDe2, "vICMSMonoDif");
  i.adRemICMSRet = Moeda(tcDe4, "adRemICMSRet");
  i.vICMSMonoRet = Moeda(tcDe2, "vICMSMonoRet");
  i.qBCMono = Moeda(tcDe4, "qBCMono");
  i.qBCMonoReten = Moeda(tcDe4, "qBCMonoReten");
  i.pRedAdRem = Moeda(tcDe4, "pRedAdRem");
  i.motRedAdRem = Enum(TextoParaMotRedAdRem, "motRedAdRem");
  i.qBCMonoRet = Moeda(tcDe4, "qBCMonoRet");
  i.vICMSMonoOp = Moeda(tcDe2, "vICMSMonoOp");
  i.vICMSSubstituto = Moeda(tcDe2, "vICMSSubstituto");

  // The partition and the ST repass share their CST with other groups; the
  // inner group tells them apart.
  if (Extrai(4, "ICMSPart")) {
    // Worked case: a CST read as 10 inside ICMSPart becomes cstPart10, and 90 becomes cstPart90;
    // any other CST there is left as read.
    if (i.CST == cst10) i.CST = cstPart10;
    else if (i.CST == cst90) i.CST = cstPart90;
  } else if (Extrai(4, "ICMSST")) {
    // Likewise inside ICMSST, 41 becomes cstRep41 and 60 becomes cstRep60; ICMSPart is tested
    // first, so when both are found only the partition change applies.
    if (i.CST == cst41) i.CST = cstRep41;
    else if (i.CST == cst60) i.CST = cstRep60;
  }
}

void TNFeR::LerIPI(TDetCollectionItem& item) {
  // Without an IPI group the item's IPI fields, CST included, are not touched.
  if (!Extrai(3, "IPI")) return;
  TIPI& ipi = item.Imposto.IPI;
  // These five elements are read from the IPI group itself, outside IPITrib and IPINT.
  ipi.clEnq = Str("clEnq");
  ipi.CNPJProd = Str("CNPJProd");
  ipi.cSelo = Str("cSelo");
  ipi.qSelo = Int("qSelo");
  ipi.cEnq = Str("cEnq");
  // The situation of an IPI group that holds neither IPITrib nor IPINT.
  ipi.CST = NFe.Ide.tpNF == tnEntrada ? ipi53 : ipi03;

  // IPITrib replaces the default CST with the one it holds and brings the base, unit and value
  // fields.
  if (Extrai(3, "IPITrib")) {
    ipi.CST = Enum(TextoParaCstIpi, "CST");
    ipi.vBC = Moeda(tcDe2, "vBC");
    ipi.qUnid = Moeda(tcDe4, "qUnid");
    ipi.vUnid = Moeda(tcDe4, "vUnid");
    ipi.pIPI = Moeda(tcDe2, "pIPI");
    ipi.vIPI = Moeda(tcDe2, "vIPI");
  }
  // Read after IPITrib, so if both inner groups were found, the CST of IPINT is the one kept.
  if (Extrai(3, "IPINT")) ipi.CST = Enum(TextoParaCstIpi, "CST");
}

void TNFeR::LerPISCOFINS(TDetCollectionItem& item) {
  TImposto& imp = item.Imposto;
  // PIS and COFINS are read from the whole group, whichever inner group
  // (Aliq, Qtde, NT, Outr) it holds.
  if (Extrai(3, "PIS")) {
    // Each of the four groups is tested on its own; PISST and COFINSST are read even when PIS or
    // COFINS is absent.
    imp.PIS.CST = Enum(TextoParaCstPis, "CST");
    imp.PIS.vBC = Moeda(tcDe2, "vBC");
    imp.PIS.pPIS = Moeda(tcDe2, "pPIS");
    imp.PIS.vPIS = Moeda(tcDe2, "vPIS");
    imp.PIS.qBCProd = Moeda(tcDe4, "qBCProd");
    imp.PIS.vAliqProd = Moeda(tcDe4, "vAliqProd");
  }
  if (Extrai(3, "PISST")) {
    // PISST writes into fields spelled vBc and pPis, unlike the PIS group above.
    imp.PISST.vBc = Moeda(tcDe2, "vBC");
    imp.PISST.pPis = Moeda(tcDe2, "pPIS");
    imp.PISST.qBCProd = Moeda(tcDe4, "qBCProd");
    imp.PISST.vAliqProd = Moeda(tcDe4, "vAliqProd");
    imp.PISST.vPIS = Moeda(tcDe2, "vPIS");
    imp.PISST.indSomaPISST = Enum(TextoParaIndSomaPISST, "indSomaPISST");
  }
  if (Extrai(3, "COFINS")) {
    imp.COFINS.CST = Enum(TextoParaCstCofins, "CST");
    imp.COFINS.vBC = Moeda(tcDe2, "vBC");
    imp.COFINS.pCOFINS = Moeda(tcDe2, "pCOFINS");
    imp.COFINS.qBCProd = Moeda(tcDe4, "qBCProd");
    imp.COFINS.vAliqProd = Moeda(tcDe4, "vAliqProd");
    imp.COFINS.vCOFINS = Moeda(tcDe2, "vCOFINS");
  }
  if (Extrai(3, "COFINSST")) {
    imp.COFINSST.vBC = Moeda(tcDe2, "vBC");
    imp.COFINSST.pCOFINS = Moeda(tcDe2, "pCOFINS");
    imp.COFINSST.qBCProd = Moeda(tcDe4, "qBCProd");
    imp.COFINSST.vAliqProd = Moeda(tcDe4, "vAliqProd");
    imp.COFINSST.vCOFINS = Moeda(tcDe2, "vCOFINS");
    imp.COFINSST.indSomaCOFINSST = Enum(TextoParaIndSomaCOFINSST, "indSomaCOFINSST");
  }
}

void TNFeR::LerISSQN(TDetCollectionItem& item) {
  if (!Extrai(3, "ISSQN")) return;
  TISSQN& s = item.Imposto.ISSQN;
  s.vBC = Moeda(tcDe2, "vBC");
  s.vAliq = Moeda(tcDe2, "vAliq");
  s.vISSQN = Moeda(tcDe2, "vISSQN");
  // cMunFG, cMun and cPais are read with Int; the codes cListServ and cServico are read as text.
  s.cMunFG = Int("cMunFG");
  s.cListServ = Str("cListServ");
  s.cSitTrib = Enum(TextoParaISSQNcSitTrib, "cSitTrib");
  s.vDeducao = Moeda(tcDe2, "vDeducao");
  s.vOutro = Moeda(tcDe2, "vOutro");
  s.vDescIncond = Moeda(tcDe2, "vDescIncond");
  s.vDescCond = Moeda(tcDe2, "vDescCond");
  s.vISSRet = Moeda(tcDe2, "vISSRet");
  s.indISS = Enum(TextoParaIndISS, "indISS");
  s.cServico = Str("cServico");
  s.cMun = Int("cMun");
  s.cPais = Int("cPais");
  s.nProcesso = Str("nProcesso");
  s.indIncentivo = Enum(TextoParaIndIncentivo, "indIncentivo");
}

void TNFeR::LerImpostoDevol(TDetCollectionItem& item) {
  // Without impostoDevol, pDevol and vIPIDevol keep the item's earlier values.
  if (!Extrai(2, "impostoDevol")) return;
  item.pDevol = Moeda(tcDe2, "pDevol");
  // vIPIDevol is assigned only when Extrai finds IPI at level 3; pDevol is set either way once
  // impostoDevol is found.
  if (Extrai(3, "IPI")) item.vIPIDevol = Moeda(tcDe2, "vIPIDevol");
}

}  // namespace vizu
