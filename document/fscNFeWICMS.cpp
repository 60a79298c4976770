// The ICMS element of an item: the container and the one group chosen by the
// item's tax situation (normal regime, monophasic fuel, Simples Nacional).
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "document/fscNFeWImpostos.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/fiscal/fscConversaoNFe.h"
#include "document/fscNFeWTextos.h"

namespace vizu {
namespace nfew {
namespace {

// Descriptions that several groups share.
constexpr std::string_view kDescOrig = "Origem da mercadoria";
constexpr std::string_view kDescModBC = "Modalidade de determinação da BC do ICMS";
constexpr std::string_view kDescPRedBC = "Percentual da Redução de BC";
constexpr std::string_view kDescPICMS = "Alíquota do imposto";
constexpr std::string_view kDescVICMS = "Valor do ICMS";
constexpr std::string_view kDescVBCFCP = "Valor da Base de Cálculo do FCP";
constexpr std::string_view kDescPFCP =
    "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)";
constexpr std::string_view kDescVFCP =
    "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)";
constexpr std::string_view kDescModBCST = "Modalidade de determinação da BC do ICMS ST";
constexpr std::string_view kDescPMVAST = "Percentual da margem de valor Adicionado do ICMS ST";
constexpr std::string_view kDescPRedBCST = "Percentual da Redução de BC do ICMS ST";
constexpr std::string_view kDescVBCST = "Valor da BC do ICMS ST";
constexpr std::string_view kDescPICMSST = "Alíquota do imposto do ICMS ST";
constexpr std::string_view kDescVICMSST = "Valor do ICMS Substituição Tributaria";
constexpr std::string_view kDescVBCFCPST =
    "Valor da Base de Cálculo do FCP por Substituição Tributária";
constexpr std::string_view kDescPFCPST = "Percentual do FCP retido por Substituição Tributária";
constexpr std::string_view kDescVFCPST = "Valor do FCP retido por Substituição Tributária";
constexpr std::string_view kDescVICMSDeson = "Valor do ICMS Desoneração";
constexpr std::string_view kDescMotDesICMS = "Motivo da desoneração do ICMS";
constexpr std::string_view kDescVICMSSTDeson = "Valor do ICMS- ST desonerado";
constexpr std::string_view kDescMotDesICMSST = "Motivo da desoneração do ICMS- ST";
constexpr std::string_view kDescPBCOp = "Percentual da BC operação própria";
constexpr std::string_view kDescUFST = "UF para qual é devido o ICMS ST";
constexpr std::string_view kDescVBCSTRet = "Valor da BC do ICMS ST Retido";
constexpr std::string_view kDescPST = "Alíquota suportada pelo Consumidor Final";
constexpr std::string_view kDescVICMSSubstituto = "Valor do ICMS Substituto";
constexpr std::string_view kDescVICMSSTRet = "Valor do ICMS Substituição Tributaria Retido";
constexpr std::string_view kDescPFCPSTRet =
    "Percentual do FCP retido anteriormente por Substituição Tributária";
constexpr std::string_view kDescPRedBCEfet = "Percentual de redução da base de cálculo efetiva";
constexpr std::string_view kDescVBCEfet = "Valor da base de cálculo efetiva";
constexpr std::string_view kDescPICMSEfet = "Alíquota do ICMS efetiva";
constexpr std::string_view kDescVICMSEfet = "Valor do ICMS efetivo";
constexpr std::string_view kDescQBCMono = "Quantidade tributada";
constexpr std::string_view kDescAdRemICMS = "Alíquota ad rem do imposto";
constexpr std::string_view kDescVICMSMono = "Valor do ICMS próprio";
constexpr std::string_view kDescPCredSN =
    "Alíquota aplicável de cálculo do crédito (Simples Nacional).";
constexpr std::string_view kDescVCredICMSSN =
    "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples "
    "Nacional)";

// Writes the groups of one item's ICMS.
class TEscritorICMS {
 public:
  // Binds to the ICMS of item i, which must be a valid index. R938 and R906 are computed once from
  // the options and the note, so every group of this item sees the same forcing decision.
  TEscritorICMS(const TContextoImposto& c, int i)
      : C(c),
        I(c.NFe.Det.Items(i)->Imposto.ICMS),
        F(c.Gerador, c.Usar_tcDe4),
        Versao(c.NFe.infNFe.Versao),
        R938(ForcarTagRejeicao938(c.ForcarGerarTagRejeicao938, c.NFe)),
        R906(ForcarTagRejeicao906(c.ForcarGerarTagRejeicao906, c.NFe)) {}

  // Monophasic CSTs 02, 15, 53 and 61 always take the CST path, whatever the regime. Any other CST
  // follows CRT: Simples Nacional takes the CSOSN path, excess-revenue and normal regime take the
  // CST path, and any other CRT leaves ICMS empty.
  void Escrever() {
    C.Gerador.wGrupo("ICMS", "N01");
    switch (I.CST) {
      case cst02:
      case cst15:
      case cst53:
      case cst61:
        GrupoCST();
        break;
      default:
        switch (C.NFe.Emit.CRT) {
          case crtSimplesNacional:
            GrupoCSOSN();
            break;
          case crtSimplesExcessoReceita:
          case crtRegimeNormal:
            GrupoCST();
            break;
          default:  // no such regime: no inner group
            break;
        }
    }
    C.Gerador.wGrupo("/ICMS");
  }

 private:
  // ---- normal regime and monophasic ----

  void GrupoCST() {
    // The name comes from SufixoGrupoICMS: cst50 gives ICMS40, cstPart90 gives ICMSPart, and
    // cstRep60 gives ICMS60 before 4.00 and ICMSST from 4.00.
    const std::string grupo = "ICMS" + SufixoGrupoICMS(I.CST, Versao);
    C.Gerador.wGrupo(grupo, "N" + CSTIcmsParaIdGrupo(I.CST));
    Orig();
    // orig and CST open every CST group; the switch then adds the fields of that situation.
    F.Texto("N12", "CST", 2, 2, 1, CSTIcmsParaTexto(I.CST), kDescCST);
    switch (I.CST) {
      case cst00: ICMS00(); break;
      case cst10: ICMS10(false); break;
      case cstPart10: ICMS10(true); break;
      case cst20: ICMS20(); break;
      case cst30: ICMS30(); break;
      case cst40:
      case cst41:
      case cst50: ICMS40(); break;
      case cst51: ICMS51(); break;
      case cst60: ICMS60(); break;
      case cst70: ICMS70(); break;
      case cst90: ICMS90(false); break;
      case cstPart90: ICMS90(true); break;
      case cstRep41:
      case cstRep60: ICMSST(); break;
      case cst02: ICMS02(); break;
      case cst15: ICMS15(); break;
      case cst53: ICMS53(); break;
      case cst61: ICMS61(); break;
      default: break;  // cst80, cst81, cst45 and the group-less situations
    }
    C.Gerador.wGrupo("/" + grupo);
  }

  void Orig() {
    F.Texto("N11", "orig", 1, 1, 1, OrigemMercadoriaParaTexto(I.orig), kDescOrig);
  }
  void ModBC() {
    F.Texto("N13", "modBC", 1, 1, 1, DeterminacaoBaseIcmsParaTexto(I.modBC), kDescModBC);
  }
  void VBC() { F.Valor("N15", "vBC", 1, I.vBC, kDescVBC); }
  void PICMS() { F.Aliquota("N16", "pICMS", 1, I.pICMS, kDescPICMS); }
  void VICMS() { F.Valor("N17", "vICMS", 1, I.vICMS, kDescVICMS); }

  // vBCFCP, pFCP, vFCP from 4.00 when any is above zero; occ as given.
  void BlocoFCP(std::string_view idBC, std::string_view idP, std::string_view idV, int occ) {
    // The three fields go out together or not at all, and never before 4.00. For example, a
    // positive pFCP alone still writes vBCFCP and vFCP with their stored values.
    if (Versao < 4.00 || !AlgumPositivo({I.vBCFCP, I.pFCP, I.vFCP})) return;
    F.Valor(idBC, "vBCFCP", occ, I.vBCFCP, kDescVBCFCP);
    F.Aliquota(idP, "pFCP", occ, I.pFCP, kDescPFCP);
    F.Valor(idV, "vFCP", occ, I.vFCP, kDescVFCP);
  }

  // modBCST to vICMSST; pMVAST follows the layout unless told otherwise.
  void BlocoST(bool pMVASTDuasCasas) {
    F.Texto("N18", "modBCST", 1, 1, 1, DeterminacaoBaseIcmsSTParaTexto(I.modBCST),
            kDescModBCST);
    // Only ICMS90 asks for the two-decimal pMVAST.
    if (pMVASTDuasCasas)
      F.Aliquota2("N19", "pMVAST", 0, I.pMVAST, kDescPMVAST);
    else
      F.Aliquota("N19", "pMVAST", 0, I.pMVAST, kDescPMVAST);
    F.Aliquota("N20", "pRedBCST", 0, I.pRedBCST, kDescPRedBCST);
    F.Valor("N21", "vBCST", 1, I.vBCST, kDescVBCST);
    F.Aliquota("N22", "pICMSST", 1, I.pICMSST, kDescPICMSST);
    F.Valor("N23", "vICMSST", 1, I.vICMSST, kDescVICMSST);
  }

  // vBCFCPST, pFCPST, vFCPST from 4.00 when any is above zero.
  void BlocoFCPST(int occ) {
    if (Versao < 4.00 || !AlgumPositivo({I.vBCFCPST, I.pFCPST, I.vFCPST})) return;
    F.Valor("N23a", "vBCFCPST", occ, I.vBCFCPST, kDescVBCFCPST);
    F.Aliquota("N23b", "pFCPST", occ, I.pFCPST, kDescPFCPST);
    F.Valor("N23d", "vFCPST", occ, I.vFCPST, kDescVFCPST);
  }

  // vICMSDeson and its reason when the value is above zero, from the given
  // version.
  void BlocoDeson(double aPartirDe) {
    // The threshold is 3.10 for ICMS20, ICMS30 and ICMS90 but 3.00 for ICMS70. For example,
    // version 3.00 with a positive vICMSDeson writes it in ICMS70 only.
    if (Versao < aPartirDe || !Positivo(I.vICMSDeson)) return;
    F.Valor("N27a", "vICMSDeson", 1, I.vICMSDeson, kDescVICMSDeson);
    F.Texto("N28", "motDesICMS", 1, 2, 1, MotivoDesoneracaoICMSParaTexto(I.motDesICMS),
            kDescMotDesICMS);
  }

  void BlocoSTDeson() {
    if (Versao < 4.00 || !Positivo(I.vICMSSTDeson)) return;
    F.Valor("N33a", "vICMSSTDeson", 1, I.vICMSSTDeson, kDescVICMSSTDeson);
    F.Texto("N33b", "motDesICMSST", 1, 2, 1, MotivoDesoneracaoICMSParaTexto(I.motDesICMSST),
            kDescMotDesICMSST);
  }

  // pBCOp and UFST of the partition group.
  void BlocoPartilha() {
    // Skipped only when UFST is empty and pBCOp is zero; if either is set, both are written.
    if (I.UFST.empty() && I.pBCOp.EhZero()) return;
    F.Aliquota("N25", "pBCOp", 1, I.pBCOp, kDescPBCOp);
    F.Texto("N24", "UFST", 2, 2, 1, I.UFST, kDescUFST);
  }

  // The effective-taxation fields, when any is above zero or forced.
  void BlocoEfetivo() {
    // With R906 all four are written even when zero; R906 needs a final-consumer note and the
    // option matching tpAmb.
    if (!R906 && !AlgumPositivo({I.pRedBCEfet, I.vBCEfet, I.pICMSEfet, I.vICMSEfet})) return;
    F.Aliquota("N34", "pRedBCEfet", 1, I.pRedBCEfet, kDescPRedBCEfet);
    F.Valor("N35", "vBCEfet", 1, I.vBCEfet, kDescVBCEfet);
    F.Aliquota("N36", "pICMSEfet", 1, I.pICMSEfet, kDescPICMSEfet);
    F.Valor("N37", "vICMSEfet", 1, I.vICMSEfet, kDescVICMSEfet);
  }

  // Retained ST of ICMS60 and ICMSSN500: from the first version that has
  // them, when any is above zero or forced.
  void BlocoSTRetido(std::string_view idPST) {
    // pST and vICMSSubstituto exist from 4.00, and vICMSSubstituto is required only under R938.
    // For example, version 3.10 with only pST positive passes the guard yet writes just vBCSTRet
    // and vICMSSTRet.
    if (!R938 && !AlgumPositivo({I.vBCSTRet, I.pST, I.vICMSSubstituto, I.vICMSSTRet})) return;
    F.Valor("N26", "vBCSTRet", 1, I.vBCSTRet, kDescVBCSTRet);
    if (Versao >= 4.00) {
      F.Aliquota(idPST, "pST", 1, I.pST, kDescPST);
      F.Valor("N26b", "vICMSSubstituto", R938 ? 1 : 0, I.vICMSSubstituto, kDescVICMSSubstituto);
    }
    F.Valor("N27", "vICMSSTRet", 1, I.vICMSSTRet, kDescVICMSSTRet);
  }

  // Retained FCP-ST of ICMS60 and ICMSSN500 (from 4.00).
  void BlocoFCPSTRetido(std::string_view idBC) {
    if (Versao < 4.00 || !AlgumPositivo({I.vBCFCPSTRet, I.pFCPSTRet, I.vFCPSTRet})) return;
    // Only the id of the base differs between callers: N23a for ICMS60 and N27a for ICMSSN500.
    F.Valor(idBC, "vBCFCPSTRet", 1, I.vBCFCPSTRet, kDescVBCFCPST);
    F.Aliquota("N27b", "pFCPSTRet", 1, I.pFCPSTRet, kDescPFCPSTRet);
    F.Valor("N27d", "vFCPSTRet", 1, I.vFCPSTRet, kDescVFCPST);
  }

  void ICMS00() {
    ModBC();
    VBC();
    PICMS();
    VICMS();
    // ICMS00 has no FCP base: only pFCP and vFCP are written, and the test ignores vBCFCP.
    if (Versao >= 4.00 && AlgumPositivo({I.pFCP, I.vFCP})) {
      F.Aliquota("N17b", "pFCP", 1, I.pFCP, kDescPFCP);
      F.Valor("N17c", "vFCP", 1, I.vFCP, kDescVFCP);
    }
  }

  // ICMS10, or ICMSPart with CST 10.
  void ICMS10(bool partilha) {
    ModBC();
    VBC();
    // The partition variant adds an optional two-decimal pRedBC and skips the FCP block. It ends
    // with pBCOp and UFST instead of the ST desoneration.
    if (partilha) F.Aliquota2("N14", "pRedBC", 0, I.pRedBC, kDescPRedBC);
    PICMS();
    VICMS();
    if (!partilha) BlocoFCP("N17a", "N17b", "N17c", 1);
    BlocoST(false);
    BlocoFCPST(1);
    if (partilha)
      BlocoPartilha();
    else
      BlocoSTDeson();
  }

  void ICMS20() {
    ModBC();
    // Here pRedBC is required and comes before vBC.
    F.Aliquota("N14", "pRedBC", 1, I.pRedBC, kDescPRedBC);
    VBC();
    PICMS();
    VICMS();
    BlocoFCP("N17a", "N17b", "N17c", 1);
    BlocoDeson(3.10);
  }

  void ICMS30() {
    // ICMS30 has no own-operation fields: it opens with the ST block.
    BlocoST(false);
    BlocoFCPST(1);
    BlocoDeson(3.10);
  }

  void ICMS40() {
    // Before 3.10, vICMS is optional, and an optional one-character reason follows only when it is
    // positive. From 3.10 the desoneration pair N13a/N13b is written only when vICMSDeson is
    // positive. CSTs 40, 41 and 50 all land here.
    if (Versao < 3.10) {
      F.Valor("N17", "vICMS", 0, I.vICMS, kDescVICMS);
      if (Positivo(I.vICMS))
        F.Texto("N28", "motDesICMS", 1, 1, 0, MotivoDesoneracaoICMSParaTexto(I.motDesICMS),
                kDescMotDesICMS);
    } else if (Positivo(I.vICMSDeson)) {
      F.Valor("N13a", "vICMSDeson", 1, I.vICMSDeson, kDescVICMSDeson);
      F.Texto("N13b", "motDesICMS", 1, 2, 1, MotivoDesoneracaoICMSParaTexto(I.motDesICMS),
              kDescMotDesICMS);
    }
  }

  void ICMS51() {
    // modBC is left out when it is dbiNenhum. The rest always goes out, with vICMSOp, pDif and
    // vICMSDif written before vICMS.
    if (I.modBC != dbiNenhum) ModBC();
    F.Aliquota("N14", "pRedBC", 1, I.pRedBC, kDescPRedBC);
    VBC();
    PICMS();
    F.Valor("N16a", "vICMSOp", 1, I.vICMSOp, kDescVICMS);
    F.Aliquota("N16b", "pDif", 1, I.pDif, "Percentual do diferimento");
    F.Valor("N16c", "vICMSDif", 1, I.vICMSDif, kDescVICMS);
    VICMS();
    BlocoFCP("N17a", "N17b", "N17c", 1);
    // The deferred FCP trio needs 4.00 and at least one positive value; vFCPEfet itself is
    // optional.
    if (Versao >= 4.00 && AlgumPositivo({I.pFCPDif, I.vFCPDif, I.vFCPEfet})) {
      F.Aliquota("N17d", "pFCPDif", 1, I.pFCPDif,
                 "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
      F.Valor("N17e", "vFCPDif", 1, I.vFCPDif,
              "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido");
      F.Valor("N17f", "vFCPEfet", 0, I.vFCPEfet,
              "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    }
  }

  void ICMS60() {
    // Before 2.00 this group holds only vBCST and vICMSST. From 2.00 it holds the retained blocks,
    // and from 4.00 also the effective-taxation block.
    if (Versao < 2.00) {
      F.Valor("N21", "vBCST", 1, I.vBCST, kDescVBCST);
      F.Valor("N23", "vICMSST", 1, I.vICMSST, kDescVICMSST);
      return;
    }
    BlocoSTRetido("N26a");
    BlocoFCPSTRetido("N23a");
    if (Versao >= 4.00) BlocoEfetivo();
  }

  void ICMS70() {
    ModBC();
    F.Aliquota("N14", "pRedBC", 1, I.pRedBC, kDescPRedBC);
    VBC();
    PICMS();
    VICMS();
    // In ICMS70 the own FCP uses ids N23a, N23b and N23d rather than N17a to N17c.
    BlocoFCP("N23a", "N23b", "N23d", 1);
    BlocoST(false);
    BlocoFCPST(1);
    BlocoDeson(3.00);
    BlocoSTDeson();
  }

  // ICMS90, or ICMSPart with CST 90.
  void ICMS90(bool partilha) {
    // Own-operation fields appear only when vBC or vICMS is positive, and the ST block only when
    // vBCST or vICMSST is positive. FCP and FCP-ST run their own checks with occurrence 0. For
    // example, a positive vICMSST alone writes orig, CST and the ST block, and nothing from the
    // own operation.
    if (AlgumPositivo({I.vBC, I.vICMS})) {
      ModBC();
      VBC();
      F.Aliquota("N14", "pRedBC", 0, I.pRedBC, kDescPRedBC);
      PICMS();
      VICMS();
    }
    if (!partilha) BlocoFCP("N17a", "N17b", "N17c", 0);
    if (AlgumPositivo({I.vBCST, I.vICMSST})) BlocoST(true);
    BlocoFCPST(0);
    if (partilha) {
      BlocoPartilha();
    } else {
      BlocoDeson(3.10);
      BlocoSTDeson();
    }
  }

  // ICMSST (CST 41 or 60 of the substitute's retention); the group of CST
  // 60 is named ICMS60 before 4.00, with the same fields.
  void ICMSST() {
    // The retained FCP-ST here uses ids N27a to N27c, is optional and has no version check, unlike
    // BlocoFCPSTRetido. vBCSTDest, vICMSSTDest and the effective block also run with no version
    // check.
    F.Valor("N26", "vBCSTRet", 1, I.vBCSTRet, "BC do ICMS ST retido");
    if (Versao >= 4.00) {
      // pST and vICMSSubstituto become required only when R938 holds.
      const int occ = R938 ? 1 : 0;
      F.Aliquota("N26a", "pST", occ, I.pST, kDescPST);
      F.Valor("N26b", "vICMSSubstituto", occ, I.vICMSSubstituto, kDescVICMSSubstituto);
    }
    F.Valor("N27", "vICMSSTRet", 1, I.vICMSSTRet, kDescVICMSSTRet);
    if (AlgumPositivo({I.vBCFCPSTRet, I.pFCPSTRet, I.vFCPSTRet})) {
      F.Valor("N27a", "vBCFCPSTRet", 0, I.vBCFCPSTRet, kDescVBCFCP);
      F.Aliquota("N27b", "pFCPSTRet", 0, I.pFCPSTRet, kDescPFCP);
      F.Valor("N27c", "vFCPSTRet", 0, I.vFCPSTRet, kDescVFCP);
    }
    F.Valor("N31", "vBCSTDest", 1, I.vBCSTDest, "BC do ICMS ST da UF de destino");
    F.Valor("N32", "vICMSSTDest", 1, I.vICMSSTDest, "Valor do ICMS ST da UF de destino");
    BlocoEfetivo();
  }

  // ---- monophasic fuel: fixed four decimals ----

  void MonoProprio(int occAdRem) {
    // qBCMono is always optional; adRemICMS has occurrence 1 for ICMS02 and ICMS15 and 0 for
    // ICMS53.
    F.Decimal4("N15", "qBCMono", 15, 0, I.qBCMono, kDescQBCMono);
    F.Decimal4("N15", "adRemICMS", 5, occAdRem, I.adRemICMS, kDescAdRemICMS);
  }

  void ICMS02() {
    MonoProprio(1);
    F.Valor("N17", "vICMSMono", 1, I.vICMSMono, kDescVICMSMono);
  }

  void ICMS15() {
    MonoProprio(1);
    F.Valor("N17", "vICMSMono", 1, I.vICMSMono, kDescVICMSMono);
    F.Decimal4("N15", "qBCMonoReten", 15, 0, I.qBCMonoReten,
               "Quantidade tributada sujeita a retenção");
    F.Decimal4("N15", "adRemICMSReten", 5, 1, I.adRemICMSReten,
               "Alíquota ad rem do imposto com retenção ");
    F.Valor("N17", "vICMSMonoReten", 1, I.vICMSMonoReten, "Valor do ICMS com retenção");
    // The ad rem reduction and its reason appear only when pRedAdRem is non-zero.
    if (!I.pRedAdRem.EhZero()) {
      F.Aliquota2("N17", "pRedAdRem", 1, I.pRedAdRem,
                  "Percentual de redução do valor da alíquota adrem do ICMS");
      F.Texto("N33b", "motRedAdRem", 1, 1, 1, MotRedAdRemParaTexto(I.motRedAdRem),
              "Motivo da redução do adrem");
    }
  }

  void ICMS53() {
    MonoProprio(0);
    // Every ICMS53 value is optional.
    F.Valor("N17", "vICMSMonoOp", 0, I.vICMSMonoOp, "Valor do ICMS da operação");
    F.Decimal4("N17", "pDif", 15, 0, I.pDif, "Percentual do diferimento");
    F.Valor("N17", "vICMSMonoDif", 0, I.vICMSMonoDif, "Valor do ICMS diferido");
    F.Valor("N17", "vICMSMono", 0, I.vICMSMono, kDescVICMSMono);
  }

  // ICMS61 has no own-operation values: after orig and CST it writes only the quantity, ad rem
  // rate and value retained before.
  void ICMS61() {
    F.Decimal4("N15", "qBCMonoRet", 15, 0, I.qBCMonoRet,
               "Quantidade tributada retida anteriormente");
    F.Decimal4("N15", "adRemICMSRet", 5, 1, I.adRemICMSRet,
               "Alíquota ad rem do imposto retido anteriormente");
    F.Valor("N17", "vICMSMonoRet", 1, I.vICMSMonoRet, "Valor do ICMS retido anteriormente");
  }

  // ---- Simples Nacional ----

  void GrupoCSOSN() {
    const std::string grupo = "ICMSSN" + CSOSNIcmsParaNomeGrupo(I.CSOSN);
    C.Gerador.wGrupo(grupo, "N" + CSOSNIcmsParaIdGrupo(I.CSOSN));
    // orig and CSOSN open every Simples Nacional group.
    Orig();
    F.Texto("N12a", "CSOSN", 3, 3, 1, CSOSNIcmsParaTexto(I.CSOSN),
            "Código de Situação da Operação – Simples Nacional");
    switch (I.CSOSN) {
      case csosn101:
        Credito();
        break;
      case csosn201:
        BlocoST(false);
        BlocoFCPST(1);
        Credito();
        break;
      case csosn202:
      case csosn203:
        BlocoST(false);
        BlocoFCPST(1);
        break;
      case csosn500:
        // ICMSSN500 reuses the ICMS60 blocks with its own ids: N26.1 for pST and N27a for the
        // FCP-ST base.
        BlocoSTRetido("N26.1");
        BlocoFCPSTRetido("N27a");
        if (Versao >= 4.00) BlocoEfetivo();
        break;
      case csosn900:
        ICMSSN900();
        break;
      default:  // 102, 103, 300, 400 and the empty CSOSN: orig and CSOSN only
        break;
    }
    C.Gerador.wGrupo("/" + grupo);
  }

  void Credito() {
    F.Aliquota("N29", "pCredSN", 1, I.pCredSN, kDescPCredSN);
    F.Valor("N30", "vCredICMSSN", 1, I.vCredICMSSN, kDescVCredICMSSN);
  }

  void ICMSSN900() {
    // Unlike ICMS90, pMVAST keeps the layout's decimals and FCP-ST uses occurrence 1. The credit
    // pair is written only when pCredSN is positive.
    if (AlgumPositivo({I.vBC, I.vICMS})) {
      ModBC();
      VBC();
      F.Aliquota("N14", "pRedBC", 0, I.pRedBC, kDescPRedBC);
      PICMS();
      VICMS();
    }
    if (AlgumPositivo({I.vBCST, I.vICMSST})) BlocoST(false);
    BlocoFCPST(1);
    if (Positivo(I.pCredSN)) Credito();
  }

  // Context of the note and the generator, held by reference, so it must outlive the writer.
  const TContextoImposto& C;
  // The item's ICMS, read directly from the note.
  const TICMS& I;
  // The field writer, built from the generator and Usar_tcDe4.
  TCamposImposto F;
  // Note version, read once; every version threshold in the groups compares against it.
  double Versao;
  // Makes the retained-ST values required even when zero; set by ForcarTagRejeicao938.
  bool R938;
  // Forces the effective-taxation block; set by ForcarTagRejeicao906.
  bool R906;
};

// fgtSempre always forces, the production-only and homologation-only options force only in their
// own environment, and any other option never forces.
bool ForcarPorAmbiente(TForcarGeracaoTag opcao, TfscTipoAmbiente tpAmb) {
  switch (opcao) {
    case fgtSempre: return true;
    case fgtSomenteProducao: return tpAmb == taProducao;
    case fgtSomenteHomologacao: return tpAmb == taHomologacao;
    default: return false;
  }
}

}  // namespace

// Maps a CST to its group suffix: 40, 41 and 50 share 40, both partition CSTs give Part, cstRep41
// gives ST, and cstRep60 gives 60 before 4.00 and ST from 4.00. CSTs with no group return an empty
// string.
std::string SufixoGrupoICMS(TfscCSTIcms CST, double versao) {
  switch (CST) {
    case cst00: return "00";
    case cst02: return "02";
    case cst10: return "10";
    case cst15: return "15";
    case cst20: return "20";
    case cst30: return "30";
    case cst40:
    case cst41:
    case cst50: return "40";
    case cst51: return "51";
    case cst53: return "53";
    case cst60: return "60";
    case cst61: return "61";
    case cst70: return "70";
    case cst80: return "80";
    case cst81: return "81";
    case cst90: return "90";
    case cstPart10:
    case cstPart90: return "Part";
    case cstRep41: return "ST";
    case cstRep60: return versao < 4.00 ? "60" : "ST";
    default: return {};  // cst45, cstVazio, cstICMSOutraUF, cstICMSSN
  }
}

// Depends only on the option and the environment.
bool ForcarTagRejeicao938(TForcarGeracaoTag opcao, const TNFe& nfe) {
  return ForcarPorAmbiente(opcao, nfe.Ide.tpAmb);
}

// Adds a final-consumer requirement to the environment test.
bool ForcarTagRejeicao906(TForcarGeracaoTag opcao, const TNFe& nfe) {
  return nfe.Ide.indFinal == cfConsumidorFinal && ForcarPorAmbiente(opcao, nfe.Ide.tpAmb);
}

// Builds a fresh writer for each item, so no state survives between items.
void GerarICMS(const TContextoImposto& c, int i) { TEscritorICMS(c, i).Escrever(); }

}  // namespace nfew
}  // namespace vizu
