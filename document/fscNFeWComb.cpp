// Fuel inside prod (comb) with the fuel contribution (CIDE), the pump meter
// readings (encerrante), the fuel origins (origComb) and the three fuel ICMS
// groups of the oldest layout.
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscAuxiliar.h"

namespace vizu {

namespace {
constexpr int kCodigoGLP = 210203001;  // liquefied petroleum gas
constexpr const char* kDescricaoUFCons = "Sigla da UF de consumo";
}  // namespace

// Writes the comb group of item i. Before 4.00, the optional pMixGN follows cProdANP. From 4.00,
// descANP follows it, and only for the GLP code also the three percentages and vPart. The ICMS
// part then depends on the layout and on the old fuel ICMS values.
void TNFeW::GerarComb(int i) {
  const TComb& comb = NFe.Det.Items(i)->Prod.comb;
  // A zero or negative cProdANP leaves the whole group out, with no alert.
  if (!(comb.cProdANP > 0)) return;
  const double versao = NFe.infNFe.Versao;

  Gerador.wGrupo("comb", "L01");
  Gerador.wCampo(tcInt, "L102", "cProdANP", 9, 9, 1, comb.cProdANP, "Código do produto ANP");
  if (versao < 4.00) {
    Gerador.wCampo(tcDe4, "L102a", "pMixGN", 0, 6, 0, comb.pMixGN, "Percentual de Gás Natural");
  } else {
    Gerador.wCampo(tcStr, "LA03", "descANP", 2, 95, 1, comb.descANP,
                   "Descrição do produto conforme ANP");
    if (comb.cProdANP == kCodigoGLP) {
      // A whole 100 per cent is written 100.00 (and left out when optional).
      struct TPercentual {
        const char* id;
        const char* tag;
        Currency valor;
        const char* descricao;
      };
      const TPercentual percentuais[] = {
          {"LA03a", "pGLP", comb.pGLP, "Percentual do GLP derivado do petróleo no produto GLP"},
          {"LA03b", "pGNn", comb.pGNn,
           "Percentual de Gás Natural Nacional – GLGNn para o produto GLP"},
          {"LA03c", "pGNi", comb.pGNi,
           "Percentual de Gás Natural Importado – GLGNi para o produto GLP"}};
      for (const TPercentual& p : percentuais) {
        // The comparison with 100 is exact. pGLP 100 gives tcDe2 with occurrence 0, while 99.5
        // gives tcDe4 with occurrence 1, and so does 0.
        const bool cem = p.valor == Currency(100);
        Gerador.wCampo(cem ? tcDe2 : tcDe4, p.id, p.tag, 1, 7, cem ? 0 : 1, p.valor, p.descricao);
      }
      // vPart is written only inside the GLP branch, never for other fuel codes.
      Gerador.wCampo(tcDe2, "LA03d", "vPart", 1, 15, 1, comb.vPart, "Valor de partida");
    }
  }
  // The field is written only when Aparar leaves some text, but the value sent to the generator is
  // the untouched comb.CODIF.
  if (!Aparar(comb.CODIF).empty())
    Gerador.wCampo(tcEsp, "L103", "CODIF", 0, 21, 1, comb.CODIF,
                   "Código de autorização / registro do CODIF");
  // Left out only when exactly zero; a negative quantity is still written.
  if (comb.qTemp != Currency(0))
    Gerador.wCampo(tcDe4, "L104", "qTemp", 1, 16, 1, comb.qTemp,
                   "Quantidade de combustível faturada à temperatura ambiente.");

  // Before 2.00 the fuel carried its own ICMS groups when any of them held a value.
  const bool icmsAntigo =
      comb.ICMS.vBCICMS > 0 || comb.ICMS.vICMS > 0 || comb.ICMS.vBCICMSST > 0 ||
      comb.ICMS.vICMSST > 0 || comb.ICMSInter.vBCICMSSTDest > 0 ||
      comb.ICMSInter.vICMSSTDest > 0 || comb.ICMSCons.vBCICMSSTCons > 0 ||
      comb.ICMSCons.vICMSSTCons > 0;
  // From 2.00 this branch is always taken, and any old fuel ICMS values are not written. Before
  // 2.00 it is taken only when all eight values are zero or less. Example: layout 1.10 with
  // ICMS.vICMS 5 takes the else branch, while 4.00 with the same value takes this one.
  if (versao >= 2.00 || !icmsAntigo) {
    // The field is written even when invalid; the alert below then makes GerarXml return false
    // while the XML still carries the value.
    Gerador.wCampo(tcStr, "L120", "UFCons", 2, 2, 1, comb.UFcons, kDescricaoUFCons);
    if (!SiglaUFValida(comb.UFcons))
      Gerador.wAlerta("L120", "UFcons", kDescricaoUFCons, "Conteúdo inválido");
    GerarCIDE(i);
    // The encerrante group needs a positive nbico; without one, its other readings are dropped
    // too.
    if (comb.encerrante.nBico > 0) GerarEncerrante(i);
    Gerador.wCampo(tcDe4, "LA17", "pBio", 1, 7, 0, comb.pBio,
                   "Percentual do índice de mistura do Biodiesel");
    if (comb.origComb.Count() > 0) GerarOrigComb(i);
  } else {
    // The old layout writes no UFCons at this level; it appears only inside ICMSCons, and only
    // when that group is written.
    GerarCIDE(i);
    // ICMSComb has no guard of its own. Because this branch needs only one positive old value, it
    // can come out with all four of its fields zero when only the interstate or consumption values
    // are set.
    GerarICMSComb(i);
    GerarICMSInter(i);
    GerarICMSCons(i);
  }
  Gerador.wGrupo("/comb");
}

void TNFeW::GerarCIDE(int i) {
  const TCIDE& cide = NFe.Det.Items(i)->Prod.comb.CIDE;
  // Written when any of the three is positive. For example, with qBCProd 0, vAliqProd 0 and vCIDE
  // 0.10, all three fields are written, the two zeros included.
  if (!(cide.qBCProd > 0 || cide.vAliqProd > 0 || cide.vCIDE > 0)) return;
  Gerador.wGrupo("CIDE", "L105");
  Gerador.wCampo(tcDe4, "L106", "qBCProd", 1, 16, 1, cide.qBCProd, "BC da CIDE");
  Gerador.wCampo(tcDe4, "L107", "vAliqProd", 1, 15, 1, cide.vAliqProd,
                 "Valor da alíquota (em reais)");
  Gerador.wCampo(tcDe2, "L108", "vCIDE", 1, 15, 1, cide.vCIDE, "Valor da CIDE");
  Gerador.wGrupo("/CIDE");
}

void TNFeW::GerarEncerrante(int i) {
  const Tencerrante& enc = NFe.Det.Items(i)->Prod.comb.encerrante;
  Gerador.wGrupo("encerrante", "LA11");
  Gerador.wCampo(tcInt, "LA12", "nBico", 1, 3, 1, enc.nBico, "Número de identificação do bico");
  // nBomba is the only optional field of this group.
  Gerador.wCampo(tcInt, "LA13", "nBomba", 1, 3, 0, enc.nBomba,
                 "Número de identificação da bomba");
  Gerador.wCampo(tcInt, "LA14", "nTanque", 1, 3, 1, enc.nTanque,
                 "Número de identificação do tanque");
  Gerador.wCampo(tcDe3, "LA15", "vEncIni", 1, 15, 1, enc.vEncIni,
                 "Valor do Encerrante no início do abastecimento");
  Gerador.wCampo(tcDe3, "LA16", "vEncFin", 1, 15, 1, enc.vEncFin,
                 "Valor do Encerrante no final do abastecimento");
  Gerador.wGrupo("/encerrante");
}

void TNFeW::GerarOrigComb(int i) {
  const TorigCombCollection& lista = NFe.Det.Items(i)->Prod.comb.origComb;
  const int n = lista.Count();
  // Writes every origin, including those past the limit; the alert comes after the loop.
  for (int k = 0; k < n; ++k) {
    const TorigCombCollectionItem& orig = *lista.Items(k);
    Gerador.wGrupo("origComb", "LA18");
    Gerador.wCampo(tcStr, "LA19", "indImport", 1, 1, 1, IndImportParaTexto(orig.indImport),
                   "indicador de importação");
    Gerador.wCampo(tcInt, "LA20", "cUFOrig", 2, 2, 1, orig.cUFOrig,
                   "Código do UF (Unidade da Federação)");
    Gerador.wCampo(tcDe4, "LA21", "pOrig", 1, 7, 1, orig.pOrig, "Percentual originário para a UF");
    Gerador.wGrupo("/origComb");
  }
  // Example: 31 origins give 31 origComb groups plus one alert whose text ends with the limit 30.
  if (n > 30)
    Gerador.wAlerta("LA18", "origComb", "Numero do item",
                    std::string(MsgMaximoOcorrencias) + "30");
}

void TNFeW::GerarICMSComb(int i) {
  const TICMSComb& icms = NFe.Det.Items(i)->Prod.comb.ICMS;
  Gerador.wGrupo("ICMSComb", "L109");
  Gerador.wCampo(tcDe2, "L110", "vBCICMS", 1, 15, 1, icms.vBCICMS, "BC do ICMS");
  Gerador.wCampo(tcDe2, "L111", "vICMS", 1, 15, 1, icms.vICMS, "Valor do ICMS");
  Gerador.wCampo(tcDe2, "L112", "vBCICMSST", 1, 15, 1, icms.vBCICMSST, "BC do ICMS ST retido");
  Gerador.wCampo(tcDe2, "L113", "vICMSST", 1, 15, 1, icms.vICMSST,
                 "Valor do ICMS Substituição Tributaria");
  Gerador.wGrupo("/ICMSComb");
}

void TNFeW::GerarICMSInter(int i) {
  const TICMSInter& inter = NFe.Det.Items(i)->Prod.comb.ICMSInter;
  if (!(inter.vBCICMSSTDest > 0 || inter.vICMSSTDest > 0)) return;
  Gerador.wGrupo("ICMSInter", "L114");
  Gerador.wCampo(tcDe2, "L115", "vBCICMSSTDest", 1, 15, 1, inter.vBCICMSSTDest,
                 "BC do ICMS ST da UF de destino");
  Gerador.wCampo(tcDe2, "L116", "vICMSSTDest", 1, 15, 1, inter.vICMSSTDest,
                 "Valor do ICMS Substituição Tributaria da UF de Destino");
  Gerador.wGrupo("/ICMSInter");
}

void TNFeW::GerarICMSCons(int i) {
  const TICMSCons& cons = NFe.Det.Items(i)->Prod.comb.ICMSCons;
  // Also written when both values are zero but UFcons holds text, so an invalid UF then raises the
  // alert below.
  if (!(cons.vBCICMSSTCons > 0 || cons.vICMSSTCons > 0 || !Aparar(cons.UFcons).empty())) return;
  Gerador.wGrupo("ICMSCons", "L117");
  Gerador.wCampo(tcDe2, "L118", "vBCICMSSTCons", 1, 15, 1, cons.vBCICMSSTCons,
                 "Valor do ICMS ST da UF de consumo");
  Gerador.wCampo(tcDe2, "L119", "vICMSSTCons", 1, 15, 1, cons.vICMSSTCons,
                 "Valor do ICMS Substituição Tributaria da UF de Consumo");
  Gerador.wCampo(tcStr, "L120", "UFCons", 2, 2, 1, cons.UFcons, kDescricaoUFCons);
  if (!SiglaUFValida(cons.UFcons))
    Gerador.wAlerta("L120", "UFcons", kDescricaoUFCons, "Conteúdo inválido");
  Gerador.wGrupo("/ICMSCons");
}

}  // namespace vizu
