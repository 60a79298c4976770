// Writer of the note totals: ICMS totals, service (ISSQN) totals and the
// retained taxes.
#include "document/fscNFe.h"
#include "document/fscNFeW.h"

namespace vizu {

// Opens the total group and fills it in schema order: ICMSTot is always written, then ISSQNtot and
// retTrib, which each leave themselves out when none of their trigger values is above zero.
void TNFeW::GerarTotal() {
  Gerador.wGrupo("total", "W01");
  GerarICMSTot();
  GerarISSQNtot();
  GerarRetTrib();
  Gerador.wGrupo("/total");
}

// Which fields are written depends on the layout version. An occurrence argument of 1 marks a
// field as required and 0 as optional. For example, a 3.10 note gets W04a to W04g but not vFCP,
// the FCP-ST and monophasic fields, or vIPIDevol; a 4.00 note gets all of them.
void TNFeW::GerarICMSTot() {
  const TICMSTot& t = NFe.Total.ICMSTot;
  // The version is a double, so each threshold check is a numeric comparison against 3.10 or 4.00.
  const double versao = NFe.infNFe.Versao;
  TGerador& g = Gerador;

  g.wGrupo("ICMSTot", "W02");
  g.wCampo(tcDe2, "W03", "vBC", 1, 15, 1, t.vBC, "Valor da BC do ICMS");
  g.wCampo(tcDe2, "W04", "vICMS", 1, 15, 1, t.vICMS, "Valor do ICMS");
  if (versao >= 3.10) {
    g.wCampo(tcDe2, "W04a", "vICMSDeson", 1, 15, 1, t.vICMSDeson, "Valor do ICMS Desoneração");
    // The interstate destination and sender shares are optional, while vICMSDeson, written beside
    // them, is required.
    g.wCampo(tcDe2, "W04c", "vFCPUFDest", 1, 15, 0, t.vFCPUFDest, "Valor do ICMS");
    g.wCampo(tcDe2, "W04e", "vICMSUFDest", 1, 15, 0, t.vICMSUFDest, "Valor do ICMS");
    g.wCampo(tcDe2, "W04g", "vICMSUFRemet", 1, 15, 0, t.vICMSUFRemet, "Valor do ICMS");
  }
  if (versao >= 4.00)
    g.wCampo(tcDe2, "W04h", "vFCP", 1, 15, 1, t.vFCP,
             "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
  // The ST base and value are written for every version, between the 4.00-only vFCP and the
  // 4.00-only FCP-ST group, so that the sequence the schema expects is kept.
  g.wCampo(tcDe2, "W05", "vBCST", 1, 15, 1, t.vBCST, "Valor da BC do ICMS ST");
  g.wCampo(tcDe2, "W06", "vST", 1, 15, 1, t.vST, "Valor TOTAL Icms substituição Tributária");
  if (versao >= 4.00) {
    g.wCampo(tcDe2, "W06a", "vFCPST", 1, 15, 1, t.vFCPST,
             "Valor do FCP retido por Substituição Tributária");
    g.wCampo(tcDe2, "W06b", "vFCPSTRet", 1, 15, 1, t.vFCPSTRet,
             "Valor do FCP retido por Substituição Tributária");
    // The monophasic quantities are totalled with two decimals, although the
    // items carry them with four.
    g.wCampo(tcDe2, "W06b1", "qBCMono", 1, 15, 0, t.qBCMono, "Quantidade tributada");
    g.wCampo(tcDe2, "W06c", "vICMSMono", 1, 15, 0, t.vICMSMono, "Valor do ICMS próprio");
    g.wCampo(tcDe2, "W06c1", "qBCMonoReten", 1, 15, 0, t.qBCMonoReten,
             "Quantidade tributada sujeita a retenção");
    g.wCampo(tcDe2, "W06d", "vICMSMonoReten", 1, 15, 0, t.vICMSMonoReten,
             "Valor do ICMS com retenção");
    g.wCampo(tcDe2, "W06d1", "qBCMonoRet", 1, 15, 0, t.qBCMonoRet,
             "Quantidade tributada retida anteriormente");
    g.wCampo(tcDe2, "W06e", "vICMSMonoRet", 1, 15, 0, t.vICMSMonoRet,
             "Valor do ICMS retido anteriormente");
  }
  // From vProd to vNF, each total is required in every version; only vIPIDevol (4.00 on) is
  // slotted between vIPI and vPIS.
  g.wCampo(tcDe2, "W07", "vProd", 1, 15, 1, t.vProd, "Valor Total Bruto dos Produtos ou Serviços");
  g.wCampo(tcDe2, "W08", "vFrete", 1, 15, 1, t.vFrete, "Valor Total do Frete");
  g.wCampo(tcDe2, "W09", "vSeg", 1, 15, 1, t.vSeg, "Valor Total do Seguro");
  g.wCampo(tcDe2, "W10", "vDesc", 1, 15, 1, t.vDesc, "Valor do desconto");
  g.wCampo(tcDe2, "W11", "vII", 1, 15, 1, t.vII, "Valor do Imposto de Importação");
  g.wCampo(tcDe2, "W12", "vIPI", 1, 15, 1, t.vIPI,
           "Valor do Imposto sobre Produtos Industrializados");
  if (versao >= 4.00)
    g.wCampo(tcDe2, "W12a", "vIPIDevol", 1, 15, 1, t.vIPIDevol, "Valor do IPI Devolvido");
  g.wCampo(tcDe2, "W13", "vPIS", 1, 15, 1, t.vPIS, "Valor do PIS");
  g.wCampo(tcDe2, "W14", "vCOFINS", 1, 15, 1, t.vCOFINS, "Valor do COFINS");
  g.wCampo(tcDe2, "W15", "vOutro", 1, 15, 1, t.vOutro, "Outras Despesas Acessórias");
  g.wCampo(tcDe2, "W16", "vNF", 1, 15, 1, t.vNF, "Valor Total do DF-e");
  // The approximate tax total is the one optional field after vNF.
  g.wCampo(tcDe2, "W16a", "vTotTrib", 1, 15, 0, t.vTotTrib, "Valor Aproximado Total de Tributos");
  g.wGrupo("/ICMSTot");
}

// The group is written only when at least one of vServ, vBC, vISS, vPIS or vCOFINS is above zero.
// The 3.10 fields never trigger it alone: a note with only vDeducao = 10 gets no ISSQNtot at all.
void TNFeW::GerarISSQNtot() {
  const TISSQNtot& t = NFe.Total.ISSQNtot;
  // The default Currency serves as the zero to compare with, so negative values count as absent
  // just like zero.
  const Currency zero{};
  if (!(t.vServ > zero || t.vBC > zero || t.vISS > zero || t.vPIS > zero || t.vCOFINS > zero))
    return;

  TGerador& g = Gerador;
  g.wGrupo("ISSQNtot", "W17");
  g.wCampo(tcDe2, "W18", "vServ", 1, 15, 0, t.vServ,
           "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do "
           "Serviço");
  g.wCampo(tcDe2, "W19", "vBC", 1, 15, 0, t.vBC, "Valor da BC do ICMS");
  g.wCampo(tcDe2, "W20", "vISS", 1, 15, 0, t.vISS, "Valor do Imposto sobre Serviço");
  g.wCampo(tcDe2, "W21", "vPIS", 1, 15, 0, t.vPIS, "Valor do PIS");
  g.wCampo(tcDe2, "W22", "vCOFINS", 1, 15, 0, t.vCOFINS, "Valor do COFINS");
  // From 3.10 on, the service date is required and has a fixed length of 10.
  if (NFe.infNFe.Versao >= 3.10) {
    g.wCampo(tcDat, "W22a", "dCompet", 10, 10, 1, TValorCampo::DeDataHora(t.dCompet),
             "Data da Prestação do Serviço");
    g.wCampo(tcDe2, "W22b", "vDeducao", 1, 15, 0, t.vDeducao, "Valor da Dedução");
    g.wCampo(tcDe2, "W22c", "vOutro", 1, 15, 0, t.vOutro, "Valor Outras Deduções");
    g.wCampo(tcDe2, "W22d", "vDescIncond", 1, 15, 0, t.vDescIncond,
             "Valor Desconto Incondicionado");
    g.wCampo(tcDe2, "W22e", "vDescCond", 1, 15, 0, t.vDescCond, "Valor Desconto Condicionado");
    g.wCampo(tcDe2, "W22f", "vISSRet", 1, 15, 0, t.vISSRet, "Valor Retenção ISS");
    // The special regime code is left out when it is RTISSNenhum; otherwise it is written as its
    // one-character text.
    if (t.cRegTrib != RTISSNenhum)
      g.wCampo(tcStr, "W22g", "cRegTrib", 1, 1, 0, RegTribISSQNParaTexto(t.cRegTrib),
               "Código do Regime Especial de Tributação");
  }
  g.wGrupo("/ISSQNtot");
}

// Same rule as ISSQNtot: the group appears only if at least one of its seven values is above zero,
// and every field inside it is optional.
void TNFeW::GerarRetTrib() {
  const TretTrib& t = NFe.Total.retTrib;
  const Currency zero{};
  if (!(t.vRetPIS > zero || t.vRetCOFINS > zero || t.vRetCSLL > zero || t.vBCIRRF > zero ||
        t.vIRRF > zero || t.vBCRetPrev > zero || t.vRetPrev > zero))
    return;

  TGerador& g = Gerador;
  g.wGrupo("retTrib", "W23");
  g.wCampo(tcDe2, "W24", "vRetPIS", 1, 15, 0, t.vRetPIS, "Valor Retido do PIS");
  g.wCampo(tcDe2, "W25", "vRetCOFINS", 1, 15, 0, t.vRetCOFINS, "Valor Retido do COFINS");
  g.wCampo(tcDe2, "W26", "vRetCSLL", 1, 15, 0, t.vRetCSLL,
           "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
  g.wCampo(tcDe2, "W27", "vBCIRRF", 1, 15, 0, t.vBCIRRF, "Base de Cálculo do IRRF");
  g.wCampo(tcDe2, "W28", "vIRRF", 1, 15, 0, t.vIRRF, "Valor do Imposto de Renda Retido na Fonte");
  g.wCampo(tcDe2, "W29", "vBCRetPrev", 1, 15, 0, t.vBCRetPrev,
           "Base de Cálculo da Retenção da Previdência Social");
  g.wCampo(tcDe2, "W30", "vRetPrev", 1, 15, 0, t.vRetPrev,
           "Valor da Retenção da Previdência Social");
  g.wGrupo("/retTrib");
}

}  // namespace vizu
