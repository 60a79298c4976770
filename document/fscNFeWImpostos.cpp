// The imposto group of an item and its taxes other than ICMS (IPI, II, PIS,
// COFINS and their substitution groups, ISSQN, ICMSUFDest), and the
// returned-goods group impostoDevol.
#include "document/fscNFeWImpostos.h"

#include <cstdint>
#include <limits>
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/fiscal/fscConversao.h"
#include "document/fscNFeWTextos.h"

namespace vizu {
namespace nfew {
namespace {

// These descriptions are shared by PIS, COFINS and their ST groups, so each text is written in one
// place only.
constexpr std::string_view kDescQBCProd = "BC da CIDE";
constexpr std::string_view kDescVAliqProd = "Valor da alíquota (em reais)";
constexpr std::string_view kDescPPIS = "Alíquota do PIS (em percentual)";
constexpr std::string_view kDescVPIS = "Valor do PIS";
constexpr std::string_view kDescPCOFINS = "Alíquota da COFINS (em percentual)";
constexpr std::string_view kDescVCOFINS = "Valor do COFINS";
constexpr std::string_view kDescVIPI = "Valor do Imposto sobre Produtos Industrializados";
constexpr std::string_view kDescICMSUFDestBC = "Valor da BC do ICMS na UF do destinatário";

// Item returns the i-th det entry, so i must be a valid index into NFe.Det.
TDetCollectionItem& Item(const TContextoImposto& c, int i) { return *c.NFe.Det.Items(i); }
double Versao(const TContextoImposto& c) { return c.NFe.infNFe.Versao; }

// The text read as a 32-bit integer; 0 when it does not read as one.
int InteiroOuZero(std::string_view texto) {
  std::int64_t v = 0;
  if (!TValorCampo(texto).LerInteiro(v)) return 0;
  // The range is tested before the narrowing cast, so the cast never loses digits.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(v);
}

// PIS and COFINS are written by the same rules on their own names and ids.
struct TLayoutContribuicao {
  std::string_view Grupo, IdGrupo;
  std::string_view Aliq, IdAliq, Qtde, IdQtde, NT, IdNT, Outr, IdOutr;
  std::string_view IdCST, IdVBC, TagP, IdP, DescP, IdQBCProd, IdVAliqProd, TagV, IdV, DescV;
  std::string_view DescOutr, MsgOutr;
};

// This is aggregate initialization, so the values must follow the struct's member order exactly;
// for example, "Q06" lands in IdCST and "Q10" in IdQBCProd.
constexpr TLayoutContribuicao kPIS{
    "PIS", "Q01", "PISAliq", "Q02", "PISQtde", "Q03", "PISNT", "Q04", "PISOutr", "Q05",
    "Q06", "Q07", "pPIS", "Q08", kDescPPIS, "Q10", "Q11", "vPIS", "Q09", kDescVPIS,
    "Grupo PIS outras operações",
    "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
    "<vAliqProd>"};

constexpr TLayoutContribuicao kCOFINS{
    "COFINS", "S01", "COFINSAliq", "S02", "COFINSQtde", "S03", "COFINSNT", "S04",
    "COFINSOutr", "S05", "S06", "S07", "pCOFINS", "S08", kDescPCOFINS, "S09", "S10",
    "vCOFINS", "S11", kDescVCOFINS, "Grupo COFINS outras operações",
    "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
    "<vAliqProd>"};

// The sub-group a PIS or COFINS situation selects.
enum class TFormaContribuicao { Aliquota, Quantidade, NaoTributada, Outras };

// The values of one PIS or COFINS group.
struct TValoresContribuicao {
  std::string CST;
  Currency vBC, p, v, qBCProd, vAliqProd;
};

// Writes the outer group, one sub-group chosen by forma, and then closes both. CST always comes
// first, and the tax value v is written in every form except NaoTributada.
void EscreverContribuicao(const TContextoImposto& c, const TLayoutContribuicao& L,
                          TFormaContribuicao forma, const TValoresContribuicao& x) {
  TGerador& g = c.Gerador;
  // f writes the typed fields to g, with the 4-decimal choice taken from the context.
  TCamposImposto f(g, c.Usar_tcDe4);
  auto cst = [&] { f.Texto(L.IdCST, "CST", 2, 2, 1, x.CST, kDescCST); };
  auto formaAliquota = [&] {
    f.Valor(L.IdVBC, "vBC", 1, x.vBC, kDescVBC);
    f.Aliquota(L.IdP, L.TagP, 1, x.p, L.DescP);
  };
  auto formaQuantidade = [&] {
    f.Decimal4(L.IdQBCProd, "qBCProd", 16, 1, x.qBCProd, kDescQBCProd);
    f.Decimal4(L.IdVAliqProd, "vAliqProd", 15, 1, x.vAliqProd, kDescVAliqProd);
  };
  auto valor = [&] { f.Valor(L.IdV, L.TagV, 1, x.v, L.DescV); };

  g.wGrupo(L.Grupo, L.IdGrupo);
  switch (forma) {
    case TFormaContribuicao::Aliquota:
      g.wGrupo(L.Aliq, L.IdAliq);
      cst();
      formaAliquota();
      valor();
      g.wGrupo("/" + std::string(L.Aliq));
      break;
    case TFormaContribuicao::Quantidade:
      g.wGrupo(L.Qtde, L.IdQtde);
      cst();
      formaQuantidade();
      valor();
      g.wGrupo("/" + std::string(L.Qtde));
      break;
    case TFormaContribuicao::NaoTributada:
      g.wGrupo(L.NT, L.IdNT);
      cst();
      g.wGrupo("/" + std::string(L.NT));
      break;
    case TFormaContribuicao::Outras: {
      // For Outras, the values pick the layout: vBC=100 and p=1.65 with qBCProd=vAliqProd=0 gives
      // the rate form. If both pairs are filled, an alert is raised first.
      const bool porAliquota = SomaPositiva(x.vBC, x.p);
      const bool porQuantidade = SomaPositiva(x.qBCProd, x.vAliqProd);
      if (porAliquota && porQuantidade) g.wAlerta(L.IdOutr, L.Outr, L.DescOutr, L.MsgOutr);
      g.wGrupo(L.Outr, L.IdOutr);
      cst();
      // The quantity form wins when both pairs are filled because it is tested first. When neither
      // is filled, the rate form is written with the zero values it was given.
      if (porQuantidade)
        formaQuantidade();
      else
        formaAliquota();
      valor();
      g.wGrupo("/" + std::string(L.Outr));
      break;
    }
  }
  g.wGrupo("/" + std::string(L.Grupo));
}

// PISST and COFINSST are written by the same rules on their own names and ids.
struct TLayoutSubstituicao {
  std::string_view Grupo, Id, IdVBC, TagP, IdP, DescP, IdQBCProd, IdVAliqProd, TagV, IdV,
      DescV, TagInd, IdInd, DescInd, DescAlerta, MsgAlerta;
};

// The alert text is taken from kPIS.MsgOutr, so the ST alert and the PIS alert always read the
// same.
constexpr TLayoutSubstituicao kPISST{
    "PISST", "R01", "R02", "pPIS", "R03", kDescPPIS, "R04", "R05", "vPIS", "R06", kDescVPIS,
    "indSomaPISST", "R07", "Indica se o valor do PIS ST compõe o valor total da NF-e",
    "Grupo PIS outras operações", kPIS.MsgOutr};

constexpr TLayoutSubstituicao kCOFINSST{
    "COFINSST", "T01", "T02", "pCOFINS", "T03", kDescPCOFINS, "T04", "T05", "vCOFINS", "T06",
    kDescVCOFINS, "indSomaCOFINSST", "T07",
    "Indica se o valor da COFINS ST compõe o valor total da NF-e",
    "Grupo de COFINS Substituição Tributária", kCOFINS.MsgOutr};

// indSoma holds the already-converted text of the indicator.
struct TValoresSubstituicao {
  Currency vBC, p, qBCProd, vAliqProd, v;
  std::string indSoma;  // empty: not written
};

void EscreverSubstituicao(const TContextoImposto& c, const TLayoutSubstituicao& L,
                          const TValoresSubstituicao& x) {
  // When AlgumPositivo finds no positive value among the five, no group is written at all, so an
  // all-zero ST item leaves no trace.
  if (!AlgumPositivo({x.vBC, x.p, x.qBCProd, x.vAliqProd, x.v})) return;
  TGerador& g = c.Gerador;
  TCamposImposto f(g, c.Usar_tcDe4);
  const bool porAliquota = SomaPositiva(x.vBC, x.p);
  const bool porQuantidade = SomaPositiva(x.qBCProd, x.vAliqProd);
  // Unlike EscreverContribuicao, both forms are written here when both are filled, as two separate
  // groups after this alert.
  if (porAliquota && porQuantidade) g.wAlerta(L.Id, L.Grupo, L.DescAlerta, L.MsgAlerta);

  // fim closes the group that either branch opened, so each branch must open exactly one group
  // before calling it.
  auto fim = [&] {
    f.Valor(L.IdV, L.TagV, 1, x.v, L.DescV);
    // The indicator appears only from 4.00 and only when set. The callers map the None value to an
    // empty string.
    if (Versao(c) >= 4.00 && !x.indSoma.empty())
      f.Texto(L.IdInd, L.TagInd, 1, 1, 1, x.indSoma, L.DescInd);
    g.wGrupo("/" + std::string(L.Grupo));
  };
  // The two forms are independent: both filled gives two groups.
  if (porAliquota) {
    g.wGrupo(L.Grupo, L.Id);
    f.Valor(L.IdVBC, "vBC", 1, x.vBC, kDescVBC);
    f.Aliquota(L.IdP, L.TagP, 1, x.p, L.DescP);
    fim();
  }
  if (porQuantidade) {
    g.wGrupo(L.Grupo, L.Id);
    f.Decimal4(L.IdQBCProd, "qBCProd", 16, 1, x.qBCProd, kDescQBCProd);
    f.Decimal4(L.IdVAliqProd, "vAliqProd", 15, 1, x.vAliqProd, kDescVAliqProd);
    fim();
  }
}

}  // namespace

// The order is vTotTrib, then either the service taxes (IPI from 3.00, then ISSQN) or the goods
// taxes (ICMS, IPI, II). PIS, PISST, COFINS, COFINSST and the optional ICMSUFDest follow in both
// cases.
void GerarImposto(const TContextoImposto& c, int i) {
  const TDetCollectionItem& det = Item(c, i);
  const TISSQN& issqn = det.Imposto.ISSQN;
  c.Gerador.wGrupo("imposto", "M01");
  c.Gerador.wCampo(tcDe2, "M02", "vTotTrib", 1, 15, 0, det.Imposto.vTotTrib,
                   "Valor Aproximado Total de Tributos");

  // An item counts as a service when its ISSQN situation is set, or, above version 3.00, when a
  // service list item is given. For example, version 4.00 with cListServ "14.01" and an empty
  // cSitTrib is a service.
  const bool servico = issqn.cSitTrib != ISSQNcSitTribVazio ||
                       (Versao(c) > 3.00 && !issqn.cListServ.empty());
  if (servico) {
    if (Versao(c) >= 3.00) GerarIPI(c, i);
    GerarISSQN(c, i);
  } else {
    GerarICMS(c, i);
    GerarIPI(c, i);
    GerarII(c, i);
  }
  GerarPIS(c, i);
  GerarPISST(c, i);
  GerarCOFINS(c, i);
  GerarCOFINSST(c, i);
  // ICMSUFDest is written only when the interstate share percentage is positive; its other values
  // alone never trigger it.
  if (Positivo(det.Imposto.ICMSUFDest.pICMSInterPart)) GerarICMSUFDest(c, i);
  c.Gerador.wGrupo("/imposto");
}

void GerarIPI(const TContextoImposto& c, int i) {
  // IPI is written only for model 55; any other model returns before touching the item.
  if (c.NFe.Ide.modelo != 55) return;
  TIPI& ipi = Item(c, i).Imposto.IPI;
  // These four CSTs use the IPITrib group; every other CST uses IPINT.
  const bool tributado =
      ipi.CST == ipi00 || ipi.CST == ipi49 || ipi.CST == ipi50 || ipi.CST == ipi99;
  // A non-taxed CST is written only when the GerarTagIPIparaNaoTributado option asks for it.
  if (!c.GerarTagIPIparaNaoTributado && !tributado) return;
  // An untouched group is not written.
  if (ipi.cEnq.empty() && ipi.CST == ipi00 && ipi.vBC.EhZero() && ipi.qUnid.EhZero() &&
      ipi.vUnid.EhZero() && ipi.pIPI.EhZero() && ipi.vIPI.EhZero())
    return;

  TGerador& g = c.Gerador;
  TCamposImposto f(g, c.Usar_tcDe4);
  g.wGrupo("IPI", "O01");
  // clEnq exists only in layouts before 4.00.
  if (Versao(c) < 4.00)
    f.Texto("O02", "clEnq", 1, 5, 0, ipi.clEnq,
            "Classe de enquadramento do IPI para Cigarros e Bebidas");
  f.Texto("O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd,
          "CNPJ do produtor da mercadoria, quando diferente do emitente");
  f.Texto("O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo");
  f.Inteiro("O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
  // The layout requires a code; 999 is "no specific framing". Kept in the
  // document so that what was written and what is stored agree.
  if (ipi.cEnq.empty()) ipi.cEnq = "999";
  // Because of the default just set, cEnq is never written empty, and the item keeps that value
  // after the call.
  f.Texto("O06", "cEnq", 3, 3, 1, ipi.cEnq, "Código de Enquadramento Legal do IPI");

  if (tributado) {
    // As in PIS Outras, the quantity pair takes precedence. If the rate pair is filled too, an
    // alert is raised and that pair is not written.
    const bool porQuantidade = SomaPositiva(ipi.qUnid, ipi.vUnid);
    if (porQuantidade && SomaPositiva(ipi.vBC, ipi.pIPI))
      g.wAlerta("O07", "IPITrib", "IPI Tributável",
                "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> "
                "e <vUnid>");
    g.wGrupo("IPITrib", "O07");
    f.Texto("O09", "CST", 2, 2, 1, CstIpiParaTexto(ipi.CST), kDescCST);
    if (porQuantidade) {
      f.Decimal4("O11", "qUnid", 16, 1, ipi.qUnid,
                 "Quantidade total na unidade padrão para tributação (somente para os "
                 "produtos tributados por unidade)");
      f.Decimal4("O12", "vUnid", 15, 1, ipi.vUnid, "Valor por Unidade Tributável");
    } else {
      f.Valor("O10", "vBC", 1, ipi.vBC, kDescVBC);
      f.Aliquota("O13", "pIPI", 1, ipi.pIPI, "Alíquota do IPI");
    }
    f.Valor("O14", "vIPI", 1, ipi.vIPI, kDescVIPI);
    g.wGrupo("/IPITrib");
  } else {
    g.wGrupo("IPINT", "O08");
    f.Texto("O09", "CST", 2, 2, 1, CstIpiParaTexto(ipi.CST), kDescCST);
    g.wGrupo("/IPINT");
  }
  g.wGrupo("/IPI");
}

void GerarII(const TContextoImposto& c, int i) {
  const TDetCollectionItem& det = Item(c, i);
  const TII& ii = det.Imposto.II;
  // A CFOP starting with '3' marks an import. II is then written even with all-zero values;
  // otherwise it is written only when one value is positive.
  const bool importacao = !det.Prod.CFOP.empty() && det.Prod.CFOP.front() == '3';
  if (!importacao && !AlgumPositivo({ii.vBc, ii.vDespAdu, ii.vII, ii.vIOF})) return;

  TCamposImposto f(c.Gerador, c.Usar_tcDe4);
  c.Gerador.wGrupo("II", "P01");
  f.Valor("P02", "vBC", 1, ii.vBc, kDescVBC);
  f.Valor("P03", "vDespAdu", 1, ii.vDespAdu, "Valor das despesas aduaneiras");
  f.Valor("P04", "vII", 1, ii.vII, "Valor do Imposto de Importação");
  f.Valor("P05", "vIOF", 1, ii.vIOF, "Valor do Imposto sobre operações Financeiras");
  c.Gerador.wGrupo("/II");
}

// Every CST not listed falls to Outras, including pis49 and pis99.
void GerarPIS(const TContextoImposto& c, int i) {
  const TPIS& pis = Item(c, i).Imposto.PIS;
  TFormaContribuicao forma;
  switch (pis.CST) {
    case pis01:
    case pis02: forma = TFormaContribuicao::Aliquota; break;
    case pis03: forma = TFormaContribuicao::Quantidade; break;
    case pis04:
    case pis05:
    case pis06:
    case pis07:
    case pis08:
    case pis09: forma = TFormaContribuicao::NaoTributada; break;
    default: forma = TFormaContribuicao::Outras; break;
  }
  // The emptiness rule applies only to models other than 55. Model 55 always writes the group.
  if (c.NFe.Ide.modelo != 55) {
    // A consumer note leaves out an empty group, unless its situation has
    // no values by nature (not taxed) or is one of the catch-all codes.
    const bool manter = forma == TFormaContribuicao::NaoTributada || pis.CST == pis49 ||
                        pis.CST == pis99;
    // An item counts as empty only when all five values are zero, whatever its CST.
    const bool vazio = pis.vBC.EhZero() && pis.pPIS.EhZero() && pis.vPIS.EhZero() &&
                       pis.qBCProd.EhZero() && pis.vAliqProd.EhZero();
    if (vazio && !manter) return;
  }
  // The CST is converted to its text here, so EscreverContribuicao only handles strings.
  EscreverContribuicao(c, kPIS, forma,
                       {CstPisParaTexto(pis.CST), pis.vBC, pis.pPIS, pis.vPIS, pis.qBCProd,
                        pis.vAliqProd});
}

// This follows the same CST mapping and emptiness rule as GerarPIS, with the COFINS codes and
// layout.
void GerarCOFINS(const TContextoImposto& c, int i) {
  const TCOFINS& cof = Item(c, i).Imposto.COFINS;
  TFormaContribuicao forma;
  switch (cof.CST) {
    case cof01:
    case cof02: forma = TFormaContribuicao::Aliquota; break;
    case cof03: forma = TFormaContribuicao::Quantidade; break;
    case cof04:
    case cof05:
    case cof06:
    case cof07:
    case cof08:
    case cof09: forma = TFormaContribuicao::NaoTributada; break;
    default: forma = TFormaContribuicao::Outras; break;
  }
  if (c.NFe.Ide.modelo != 55) {
    const bool manter = forma == TFormaContribuicao::NaoTributada || cof.CST == cof49 ||
                        cof.CST == cof99;
    const bool vazio = cof.vBC.EhZero() && cof.pCOFINS.EhZero() && cof.vCOFINS.EhZero() &&
                       cof.qBCProd.EhZero() && cof.vAliqProd.EhZero();
    if (vazio && !manter) return;
  }
  EscreverContribuicao(c, kCOFINS, forma,
                       {CstCofinsParaTexto(cof.CST), cof.vBC, cof.pCOFINS, cof.vCOFINS,
                        cof.qBCProd, cof.vAliqProd});
}

// ispNenhum becomes an empty string, so indSomaPISST is left out of the group.
void GerarPISST(const TContextoImposto& c, int i) {
  const TPISST& st = Item(c, i).Imposto.PISST;
  EscreverSubstituicao(c, kPISST,
                       {st.vBc, st.pPis, st.qBCProd, st.vAliqProd, st.vPIS,
                        st.indSomaPISST == ispNenhum ? std::string()
                                                     : IndSomaPISSTParaTexto(st.indSomaPISST)});
}

// iscNenhum becomes an empty string, so indSomaCOFINSST is left out of the group.
void GerarCOFINSST(const TContextoImposto& c, int i) {
  const TCOFINSST& st = Item(c, i).Imposto.COFINSST;
  EscreverSubstituicao(
      c, kCOFINSST,
      {st.vBC, st.pCOFINS, st.qBCProd, st.vAliqProd, st.vCOFINS,
       st.indSomaCOFINSST == iscNenhum ? std::string()
                                       : IndSomaCOFINSSTParaTexto(st.indSomaCOFINSST)});
}

void GerarISSQN(const TContextoImposto& c, int i) {
  const TISSQN& iss = Item(c, i).Imposto.ISSQN;
  // The group is skipped only when no value is positive, no municipality code above zero is set,
  // and the service list item is empty.
  if (!AlgumPositivo({iss.vBC, iss.vAliq, iss.vISSQN}) && iss.cMunFG <= 0 &&
      iss.cListServ.empty())
    return;

  const double versao = Versao(c);
  TGerador& g = c.Gerador;
  TCamposImposto f(g, c.Usar_tcDe4);
  g.wGrupo("ISSQN", "U01");
  f.Valor("U02", "vBC", 1, iss.vBC, "Valor da Base de Cálculo do ISSQN");
  f.Aliquota("U03", "vAliq", 1, iss.vAliq, "Alíquota");
  f.Valor("U04", "vISSQN", 1, iss.vISSQN, "Valor do Imposto sobre Serviço de Qualquer Natureza");
  f.Inteiro("U05", "cMunFG", 7, 7, 1, iss.cMunFG, "Código do Município FG");
  if (!CodigoMunicipioValido(iss.cMunFG))
    g.wAlerta("U05", "cMunFG", "Código do Município FG", "Conteúdo inválido");

  // From 3.10 the item is written as nn.nn; the check takes its four digits.
  const bool formaNova = versao >= 3.10;
  // Length limits follow the format: 5 to 5 characters for the nn.nn form, 3 to 4 before 3.10.
  f.Texto("U06", "cListServ", formaNova ? 5 : 3, formaNova ? 5 : 4, 1, iss.cListServ,
          "Lista Prestação de Serviços");
  if (c.ValidarListaServicos && !iss.cListServ.empty()) {
    // Copiar takes characters 1-2 and 4-5, which skips the separator: "14.01" becomes "1401" and
    // is checked as 1401. Text that is not a number reads as 0.
    const std::string numero =
        formaNova ? Copiar(iss.cListServ, 1, 2) + Copiar(iss.cListServ, 4, 2) : iss.cListServ;
    if (!ItemListaServicosValido(InteiroOuZero(numero)))
      g.wAlerta("U06", "cListServ", "Lista Prestação de Serviços", "Conteúdo inválido");
  }

  // cSitTrib exists only in the 2.xx layouts.
  if (versao >= 2.00 && versao < 3.00)
    f.Texto("U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribParaTexto(iss.cSitTrib),
            "Código de Tributação do ISSQN");
  // The deduction, discount and incentive fields appear only in the 3.10-and-later layout.
  if (formaNova) {
    f.Valor("U07", "vDeducao", 0, iss.vDeducao, "Valor da Dedução");
    f.Valor("U08", "vOutro", 0, iss.vOutro, "Valor Outras Deduções");
    f.Valor("U09", "vDescIncond", 0, iss.vDescIncond, "Valor Desconto Incondicionado");
    f.Valor("U10", "vDescCond", 0, iss.vDescCond, "Valor Desconto Condicionado");
    f.Valor("U12", "vISSRet", 0, iss.vISSRet, "Valor Retenção ISS");
    f.Texto("U13", "indISS", 1, 1, 1, IndISSParaTexto(iss.indISS),
            "Indicador da Exigibilidade do ISS");
    f.Texto("U14", "cServico", 1, 20, 0, iss.cServico, "Código do Serviço");
    f.Inteiro("U15", "cMun", 1, 7, 0, iss.cMun, "Código do Município");
    f.Inteiro("U16", "cPais", 1, 4, 0, iss.cPais, "Código do País");
    f.Texto("U17", "nProcesso", 1, 30, 0, iss.nProcesso, "Número do Processo");
    f.Texto("U18", "indIncentivo", 1, 1, 1, IndIncentivoParaTexto(iss.indIncentivo),
            "Indicador de Incentivo Fiscal");
  }
  g.wGrupo("/ISSQN");
}

void GerarICMSUFDest(const TContextoImposto& c, int i) {
  const TICMSUFDest& u = Item(c, i).Imposto.ICMSUFDest;
  TCamposImposto f(c.Gerador, c.Usar_tcDe4);
  c.Gerador.wGrupo("ICMSUFDest", "NA01");
  f.Valor("NA03", "vBCUFDest", 1, u.vBCUFDest, kDescICMSUFDestBC);
  // The FCP base is written only from 4.00, and it reuses the destination base description.
  if (Versao(c) >= 4.00) f.Valor("NA04", "vBCFCPUFDest", 1, u.vBCFCPUFDest, kDescICMSUFDestBC);
  f.Aliquota("NA05", "pFCPUFDest", 1, u.pFCPUFDest,
             "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza");
  f.Aliquota("NA07", "pICMSUFDest", 1, u.pICMSUFDest, "Alíquota interna da UF do destinatário");
  // pICMSInter goes through Aliquota2, unlike the other rates in this group, which use Aliquota.
  f.Aliquota2("NA09", "pICMSInter", 1, u.pICMSInter, "Alíquota interestadual das UF envolvidas");
  f.Aliquota("NA11", "pICMSInterPart", 1, u.pICMSInterPart,
             "Percentual provisório de partilha entre os Estados");
  f.Valor("NA13", "vFCPUFDest", 1, u.vFCPUFDest,
          "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
  f.Valor("NA15", "vICMSUFDest", 1, u.vICMSUFDest,
          "Valor do ICMS de partilha para a UF do destinatário");
  f.Valor("NA17", "vICMSUFRemet", 1, u.vICMSUFRemet,
          "Valor do ICMS de partilha para a UF do remetente");
  c.Gerador.wGrupo("/ICMSUFDest");
}

// No emptiness check is made here: pDevol and the nested IPI group with vIPIDevol are always
// written.
void GerarImpostoDevol(const TContextoImposto& c, int i) {
  const TDetCollectionItem& det = Item(c, i);
  TCamposImposto f(c.Gerador, c.Usar_tcDe4);
  c.Gerador.wGrupo("impostoDevol", "U50");
  f.Aliquota2("U51", "pDevol", 1, det.pDevol, "Percentual da Mercadoria Devolvida");
  c.Gerador.wGrupo("IPI", "U60");
  f.Valor("U61", "vIPIDevol", 1, det.vIPIDevol, "Valor do IPI Devolvido");
  c.Gerador.wGrupo("/IPI");
  c.Gerador.wGrupo("/impostoDevol");
}

}  // namespace nfew

// ---- TNFeW's members: its own state as the context of the tax writers ----

namespace {
// A fresh context is built on every call, so a change to Opcoes or Usar_tcDe4 is seen by the next
// writer call.
nfew::TContextoImposto Contexto(TNFeW& w, bool usarDe4) {
  return {w.Gerador,
          w.NFe,
          usarDe4,
          w.Opcoes.GerarTagIPIparaNaoTributado,
          w.Opcoes.ValidarListaServicos,
          w.Opcoes.ForcarGerarTagRejeicao938,
          w.Opcoes.ForcarGerarTagRejeicao906};
}
}  // namespace

// Each wrapper builds the context from the writer's current state and passes the item index on
// unchanged.
void TNFeW::GerarImposto(int i) { nfew::GerarImposto(Contexto(*this, Usar_tcDe4), i); }
void TNFeW::GerarIPI(int i) { nfew::GerarIPI(Contexto(*this, Usar_tcDe4), i); }
void TNFeW::GerarII(int i) { nfew::GerarII(Contexto(*this, Usar_tcDe4), i); }
void TNFeW::GerarPIS(int i) { nfew::GerarPIS(Contexto(*this, Usar_tcDe4), i); }
void TNFeW::GerarPISST(int i) { nfew::GerarPISST(Contexto(*this, Usar_tcDe4), i); }
void TNFeW::GerarCOFINS(int i) { nfew::GerarCOFINS(Contexto(*this, Usar_tcDe4), i); }
void TNFeW::GerarCOFINSST(int i) { nfew::GerarCOFINSST(Contexto(*this, Usar_tcDe4), i); }
void TNFeW::GerarISSQN(int i) { nfew::GerarISSQN(Contexto(*this, Usar_tcDe4), i); }
void TNFeW::GerarICMSUFDest(int i) { nfew::GerarICMSUFDest(Contexto(*this, Usar_tcDe4), i); }
void TNFeW::GerarImpostoDevol(int i) {
  nfew::GerarImpostoDevol(Contexto(*this, Usar_tcDe4), i);
}
void TNFeW::GerarICMS(int i) { nfew::GerarICMS(Contexto(*this, Usar_tcDe4), i); }
// The ICMS group suffix depends on both the CST and the layout version.
std::string TNFeW::SufixoGrupoICMS(TfscCSTIcms CST) const {
  return nfew::SufixoGrupoICMS(CST, NFe.infNFe.Versao);
}
// The option flag and the whole NFe are both given to the nfew function, which decides whether the
// tag is forced.
bool TNFeW::ForcarTagRejeicao938() const {
  return nfew::ForcarTagRejeicao938(Opcoes.ForcarGerarTagRejeicao938, NFe);
}
bool TNFeW::ForcarTagRejeicao906() const {
  return nfew::ForcarTagRejeicao906(Opcoes.ForcarGerarTagRejeicao906, NFe);
}

}  // namespace vizu
