// The imposto group of an item and its taxes other than ICMS (IPI, II, PIS,
// COFINS and their ST groups, ISSQN, ICMSUFDest), impostoDevol, and the tax
// groups as the whole writer produces them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "document/fscNFeWImpostos.h"
#include "tests/document/NFeTestFixtures.h"
#include "tests/document/fscNFeWImpostosTeste.h"

namespace vizu {
namespace {

using literais::operator""_moeda;
using teste::TCenarioImposto;

// ---- IPI -------------------------------------------------------------------------

struct TCasoIPI {
  // Label handed to SCOPED_TRACE, so a failing expectation names the case it came from.
  const char* nome;
  // Document model passed to TCenarioImposto. The case named for the consumer note uses 65 and
  // expects no IPI at all; every other case uses 55.
  int modelo;
  // Layout version. It decides whether clEnq is written (2.00 and 3.10 yes, 4.00 no) and how many
  // decimals pIPI gets: 12.5 becomes 12.50 in 2.00 and 12.5000 in 3.10 and 4.00.
  double versao;
  // Copied into GerarTagIPIparaNaoTributado. In these cases it only changes the outcome for the
  // not-taxed CST 53. The CST 50 case clears it and still gets IPITrib.
  bool gerarNaoTributado;
  // Fills the IPI of the scenario item before GerarIPI runs. An empty lambda leaves every field at
  // its default.
  std::function<void(TIPI&)> preparar;
  // The exact text expected in the generator buffer after the call. An empty string means the
  // writer must not emit the IPI group.
  std::string xml;
  // Expected alert text, one newline-terminated line per alert. Empty means no alert may be
  // raised.
  std::string alertas = {};
  // cEnq expected in the item after the call. The writer can store 999 back into the data as well
  // as writing it to the XML, so this is checked separately.
  std::string cEnqDepois = {};
};

// Each case builds its own TCenarioImposto, so XML, alerts and the cEnq written back never carry
// over from one case into the next.
TEST(NFeWImpostos, IPI) {
  // The rate form with CST 00 and every value zero. Several cases expect exactly this when no
  // value is set.
  const std::string tribZeros =
      "<IPITrib><CST>00</CST><vBC>0.00</vBC><pIPI>0.0000</pIPI><vIPI>0.00</vIPI></IPITrib>";
  const std::vector<TCasoIPI> casos = {
      {"consumer note: never", 65, 4.00, true,
       [](TIPI& x) {
         // Even with cEnq and a value, model 65 expects an empty buffer and cEnq stays the 999
         // given here.
         x.cEnq = "999";
         x.vIPI = 5;
       },
       "", "", "999"},
      {"untouched group: nothing, cEnq left empty", 55, 4.00, true, [](TIPI&) {}, ""},
      {"only cEnq set: the rate form with zeros", 55, 4.00, true,
       [](TIPI& x) { x.cEnq = "999"; }, "<IPI><cEnq>999</cEnq>" + tribZeros + "</IPI>", "",
       "999"},
      {"not taxed, option set: IPINT, empty cEnq becomes 999 in the document", 55, 4.00, true,
       [](TIPI& x) { x.CST = ipi53; },
       "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>", "", "999"},
      {"not taxed, option cleared: nothing", 55, 4.00, false, [](TIPI& x) { x.CST = ipi53; },
       ""},
      {"taxed CST 50 whatever the option", 55, 4.00, false,
       [](TIPI& x) {
         // CST 50 is taxed, so IPITrib appears although the not-taxed option is cleared. The empty
         // cEnq is written as 999 and kept in the item.
         x.CST = ipi50;
         x.vBC = 100;
         x.pIPI = 5;
         x.vIPI = 5;
       },
       "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>100.00</vBC><pIPI>5.0000</pIPI>"
       "<vIPI>5.00</vIPI></IPITrib></IPI>",
       "", "999"},
      {"rate and quantity together: alert, then the quantity form", 55, 4.00, true,
       [](TIPI& x) {
         // vBC with pIPI and qUnid are all set. Expect one alert and the quantity form only: vBC
         // and pIPI disappear, while vUnid is written as 0.0000 beside qUnid 5.0000.
         x.cEnq = "101";
         x.vBC = 100;
         x.pIPI = 10;
         x.qUnid = 5;
         x.vIPI = 3;
       },
       "<IPI><cEnq>101</cEnq><IPITrib><CST>00</CST><qUnid>5.0000</qUnid><vUnid>0.0000</vUnid>"
       "<vIPI>3.00</vIPI></IPITrib></IPI>",
       "TAG:<IPI> ID:O07/IPITrib(IPI Tributável) - As TAG <vBC> e <pIPI> não podem ser "
       "informadas em conjunto com as TAG <qUnid> e <vUnid>.\n",
       "101"},
      {"quantities that cancel out: the rate form", 55, 4.00, true,
       [](TIPI& x) {
         // Per the case name, the quantities cancel out: 5 + (-5) = 0. So no quantity form is
         // chosen and the zero rate form is written, with no alert.
         x.cEnq = "101";
         x.qUnid = 5;
         x.vUnid = -5;
       },
       "<IPI><cEnq>101</cEnq>" + tribZeros + "</IPI>", "", "101"},
      {"every field in 3.10, clEnq included", 55, 3.10, true,
       [](TIPI& x) {
         // In 3.10, clEnq, CNPJProd, cSelo and qSelo come before cEnq, in that order.
         x.clEnq = "ABC";
         x.CNPJProd = "11222333000181";
         x.cSelo = "SELO1";
         x.qSelo = 3;
         x.cEnq = "101";
         x.CST = ipi99;
         x.vBC = 80;
         // _moeda turns the literal into a Currency. 12.5 is written as 12.5000 under 3.10.
         x.pIPI = 12.5_moeda;
         x.vIPI = 10;
       },
       "<IPI><clEnq>ABC</clEnq><CNPJProd>11222333000181</CNPJProd><cSelo>SELO1</cSelo>"
       "<qSelo>3</qSelo><cEnq>101</cEnq><IPITrib><CST>99</CST><vBC>80.00</vBC>"
       "<pIPI>12.5000</pIPI><vIPI>10.00</vIPI></IPITrib></IPI>",
       "", "101"},
      {"4.00 never writes clEnq", 55, 4.00, true,
       [](TIPI& x) {
         // 4.00 drops clEnq. CST 49 with only pIPI set still writes vBC and vIPI as 0.00.
         x.clEnq = "ABC";
         x.cEnq = "101";
         x.CST = ipi49;
         x.pIPI = 12.5_moeda;
       },
       "<IPI><cEnq>101</cEnq><IPITrib><CST>49</CST><vBC>0.00</vBC><pIPI>12.5000</pIPI>"
       "<vIPI>0.00</vIPI></IPITrib></IPI>",
       "", "101"},
      {"2.00 writes the rate with two decimals", 55, 2.00, true,
       [](TIPI& x) {
         // 2.00 keeps clEnq. With no cEnq given, the XML and the item both end up with 999.
         x.clEnq = "ABC";
         x.pIPI = 12.5_moeda;
       },
       "<IPI><clEnq>ABC</clEnq><cEnq>999</cEnq><IPITrib><CST>00</CST><vBC>0.00</vBC>"
       "<pIPI>12.50</pIPI><vIPI>0.00</vIPI></IPITrib></IPI>",
       "", "999"},
  };
  for (const TCasoIPI& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Passing the version and model to the scenario makes each generator see the same layout and
    // model that a full document would give it.
    TCenarioImposto c(caso.versao, caso.modelo);
    // The option must be set before GerarIPI, because the writer reads it during the call.
    c.GerarTagIPIparaNaoTributado = caso.gerarNaoTributado;
    caso.preparar(c.Imposto().IPI);
    nfew::GerarIPI(c.Contexto(), 0);
    // The whole buffer is compared, so an extra element, a different order or other decimals all
    // fail the case.
    EXPECT_EQ(c.G.ArquivoFormatoXML, caso.xml);
    EXPECT_EQ(c.Alertas(), caso.alertas);
    // Checked after the call to confirm whether the writer changed cEnq in the data.
    EXPECT_EQ(c.Imposto().IPI.cEnq, caso.cEnqDepois);
  }
}

// ---- II --------------------------------------------------------------------------

TEST(NFeWImpostos, ImportTaxOnImportsOrWithAValue) {
  // The II cases need no name; the trace uses CFOP and vIOF instead.
  struct TCaso {
    // CFOP of the item. With all values zero, 3102 yields the group, while 5102 or an empty CFOP
    // yields nothing.
    const char* CFOP;
    // With CFOP 5102, a positive vIOF of 2 brings the group, while -2 leaves it out, so only a
    // value above zero counts here.
    Currency vIOF;
    std::string xml;
    std::string alertas = {};
  };
  // The three leading values always present, as 0.00, whenever the group is written.
  const std::string zeros = "<vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII>";
  // The last case uses a 15-digit value: it is still written in full, but a size alert is raised
  // as well.
  const std::vector<TCaso> casos = {
      {"3102", 0, "<II>" + zeros + "<vIOF>0.00</vIOF></II>"},
      {"5102", 0, ""},
      {"", 0, ""},
      {"5102", 2, "<II>" + zeros + "<vIOF>2.00</vIOF></II>"},
      {"5102", -2, ""},
      {"5102", Currency(900000000000000LL),
       "<II>" + zeros + "<vIOF>900000000000000.00</vIOF></II>",
       "TAG:<II> ID:P05/vIOF(Valor do Imposto sobre operações Financeiras) - Tamanho maior que "
       "o máximo permitido [900000000000000].\n"},
  };
  for (const TCaso& caso : casos) {
    // Texto() gives the Currency as text so the trace can show it next to the CFOP.
    SCOPED_TRACE(std::string(caso.CFOP) + " " + caso.vIOF.Texto());
    TCenarioImposto c(4.00);
    c.Det().Prod.CFOP = caso.CFOP;
    c.Imposto().II.vIOF = caso.vIOF;
    nfew::GerarII(c.Contexto(), 0);
    EXPECT_EQ(c.G.ArquivoFormatoXML, caso.xml);
    EXPECT_EQ(c.Alertas(), caso.alertas);
  }
  // The other values, each in its own element.
  TCenarioImposto c(4.00);
  // The member is spelled vBc, but the element is vBC.
  c.Imposto().II.vBc = 1;
  c.Imposto().II.vDespAdu = 2;
  c.Imposto().II.vII = 3;
  // vIOF is left at zero and still written as 0.00 after vBC, vDespAdu and vII, in that fixed
  // order.
  nfew::GerarII(c.Contexto(), 0);
  EXPECT_EQ(c.G.ArquivoFormatoXML,
            "<II><vBC>1.00</vBC><vDespAdu>2.00</vDespAdu><vII>3.00</vII><vIOF>0.00</vIOF></II>");
}

// ---- PIS and COFINS --------------------------------------------------------------

struct TValores {
  // Values shared by PIS, COFINS and their ST groups: p is the rate and v the value. Brace order
  // matters, so {100, 1, 5, 10, 0.5} means vBC 100, p 1, v 5, qBCProd 10 and vAliqProd 0.5.
  Currency vBC, p, v, qBCProd, vAliqProd;
};

struct TCasoContribuicao {
  const char* nome;
  // Picks TCOFINS and GerarCOFINS in the loop; false picks TPIS and GerarPIS.
  bool cofins;  // else PIS
  // 65 turns on the rule that can leave the group out; 55 always writes it.
  int modelo;
  double versao;
  int CST;  // ordinal; the PIS and COFINS codes run in the same order
  // Copied into the tax's own fields, where p becomes pPIS or pCOFINS and v becomes vPIS or
  // vCOFINS.
  TValores valores;
  std::string xml;
  std::string alertas = {};
};

// Each case checks which sub-group is written (Aliq, Qtde, NT or Outr) and which values it
// carries.
TEST(NFeWImpostos, PISAndCOFINSBySituation) {
  // In model 65, an empty group with CST 01 or 50 is dropped. The not-taxed codes and 49 and 99
  // are always kept, and CST 01 returns once vPIS is 1.
  const std::vector<TCasoContribuicao> casos = {
      {"consumer note, taxed and empty: left out", false, 65, 4.00, pis01, {}, ""},
      {"consumer note, other code and empty: left out", false, 65, 4.00, pis50, {}, ""},
      {"consumer note, not taxed: kept", false, 65, 4.00, pis07, {},
       "<PIS><PISNT><CST>07</CST></PISNT></PIS>"},
      {"consumer note, 49: kept", false, 65, 4.00, pis49, {},
       "<PIS><PISOutr><CST>49</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS>"
       "</PISOutr></PIS>"},
      {"consumer note, 99: kept", false, 65, 4.00, pis99, {},
       "<PIS><PISOutr><CST>99</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS>"
       "</PISOutr></PIS>"},
      {"consumer note, taxed with a value", false, 65, 4.00, pis01, {0, 0, 1, 0, 0},
       "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>1.00</vPIS>"
       "</PISAliq></PIS>"},
      {"NF-e: always written", false, 55, 4.00, pis01, {},
       "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS>"
       "</PISAliq></PIS>"},
      {"rate form in 2.00", false, 55, 2.00, pis02, {100, 1.65_moeda, 1.65_moeda, 0, 0},
       "<PIS><PISAliq><CST>02</CST><vBC>100.00</vBC><pPIS>1.65</pPIS><vPIS>1.65</vPIS>"
       "</PISAliq></PIS>"},
      {"quantity", false, 55, 4.00, pis03, {100, 1, 5, 10, 0.5_moeda},
       "<PIS><PISQtde><CST>03</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
       "<vPIS>5.00</vPIS></PISQtde></PIS>"},
      {"not taxed: the CST only", false, 55, 4.00, pis06, {100, 1, 1, 10, 1},
       "<PIS><PISNT><CST>06</CST></PISNT></PIS>"},
      {"other operations, rate form", false, 55, 4.00, pis70, {100, 1, 1, 0, 0},
       "<PIS><PISOutr><CST>70</CST><vBC>100.00</vBC><pPIS>1.0000</pPIS><vPIS>1.00</vPIS>"
       "</PISOutr></PIS>"},
      {"other operations, quantity form", false, 55, 4.00, pis98, {0, 0, 10, 10, 1},
       "<PIS><PISOutr><CST>98</CST><qBCProd>10.0000</qBCProd><vAliqProd>1.0000</vAliqProd>"
       "<vPIS>10.00</vPIS></PISOutr></PIS>"},
      {"other operations, both forms: alert and the quantity form", false, 55, 4.00, pis99,
       {100, 1, 10, 10, 1},
       "<PIS><PISOutr><CST>99</CST><qBCProd>10.0000</qBCProd><vAliqProd>1.0000</vAliqProd>"
       "<vPIS>10.00</vPIS></PISOutr></PIS>",
       "TAG:<PIS> ID:Q05/PISOutr(Grupo PIS outras operações) - As TAG <vBC> e <pPIS> não "
       "podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>.\n"},

      {"COFINS consumer note, taxed and empty: left out", true, 65, 4.00, cof01, {}, ""},
      {"COFINS consumer note, not taxed: kept", true, 65, 4.00, cof09, {},
       "<COFINS><COFINSNT><CST>09</CST></COFINSNT></COFINS>"},
      {"COFINS consumer note, 49: kept", true, 65, 4.00, cof49, {},
       "<COFINS><COFINSOutr><CST>49</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS>"
       "<vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS>"},
      {"COFINS rate form", true, 55, 3.10, cof01, {100, 7.6_moeda, 7.6_moeda, 0, 0},
       "<COFINS><COFINSAliq><CST>01</CST><vBC>100.00</vBC><pCOFINS>7.6000</pCOFINS>"
       "<vCOFINS>7.60</vCOFINS></COFINSAliq></COFINS>"},
      {"COFINS quantity", true, 55, 4.00, cof03, {0, 0, 5, 10, 0.5_moeda},
       "<COFINS><COFINSQtde><CST>03</CST><qBCProd>10.0000</qBCProd>"
       "<vAliqProd>0.5000</vAliqProd><vCOFINS>5.00</vCOFINS></COFINSQtde></COFINS>"},
      {"COFINS other operations, both forms", true, 55, 4.00, cof99, {100, 1, 10, 10, 1},
       "<COFINS><COFINSOutr><CST>99</CST><qBCProd>10.0000</qBCProd>"
       "<vAliqProd>1.0000</vAliqProd><vCOFINS>10.00</vCOFINS></COFINSOutr></COFINS>",
       "TAG:<COFINS> ID:S05/COFINSOutr(Grupo COFINS outras operações) - As TAG <vBC> e "
       "<pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
       "<vAliqProd>.\n"},
  };
  // A new scenario per case keeps the buffer and alert list empty at the start of each case.
  for (const TCasoContribuicao& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TCenarioImposto c(caso.versao, caso.modelo);
    const TValores& x = caso.valores;
    if (caso.cofins) {
      TCOFINS& cof = c.Imposto().COFINS;
      // The ordinal from the case is cast to the COFINS enum, relying on both code lists having
      // the same order.
      cof.CST = static_cast<TfscCstCofins>(caso.CST);
      cof.vBC = x.vBC;
      cof.pCOFINS = x.p;
      cof.vCOFINS = x.v;
      cof.qBCProd = x.qBCProd;
      cof.vAliqProd = x.vAliqProd;
      // When rate and quantity values are both set, Outr keeps the quantity pair and raises the
      // alert, as with IPI.
      nfew::GerarCOFINS(c.Contexto(), 0);
    } else {
      TPIS& pis = c.Imposto().PIS;
      // Same ordinal, cast to the PIS enum.
      pis.CST = static_cast<TfscCstPis>(caso.CST);
      pis.vBC = x.vBC;
      pis.pPIS = x.p;
      pis.vPIS = x.v;
      pis.qBCProd = x.qBCProd;
      pis.vAliqProd = x.vAliqProd;
      nfew::GerarPIS(c.Contexto(), 0);
    }
    // Exact match, so vBC and pPIS must be absent whenever the quantity form wins.
    EXPECT_EQ(c.G.ArquivoFormatoXML, caso.xml);
    EXPECT_EQ(c.Alertas(), caso.alertas);
  }
}

// Walks every ordinal from pis01 to pis99 and records the sub-group chosen for each. The same
// ordinal is used for COFINS, giving the 33 codes in the expected strings.
TEST(NFeWImpostos, EveryPISAndCOFINSCodeChoosesItsSubGroup) {
  // One line per code: "CST:sub-group".
  std::string pis, cofins;
  // All values stay zero, so only the CST decides the sub-group.
  for (int cst = pis01; cst <= pis99; ++cst) {
    TCenarioImposto c(4.00);
    c.Imposto().PIS.CST = static_cast<TfscCstPis>(cst);
    c.Imposto().COFINS.CST = static_cast<TfscCstCofins>(cst);
    nfew::GerarPIS(c.Contexto(), 0);
    const std::string xmlPIS = c.G.ArquivoFormatoXML;
    // Offset 6 skips "<PIS><", so "<PIS><PISAliq>..." yields "PISAliq", ending at the next '>'.
    pis += CstPisParaTexto(static_cast<TfscCstPis>(cst)) + ":" +
           xmlPIS.substr(6, xmlPIS.find('>', 6) - 6) + " ";
    // Clears the buffer so the COFINS text starts at position 0 and the offset of 9 below holds.
    c.G.ArquivoFormatoXML.clear();
    nfew::GerarCOFINS(c.Contexto(), 0);
    const std::string xmlCOFINS = c.G.ArquivoFormatoXML;
    // Offset 9 skips "<COFINS><".
    cofins += CstCofinsParaTexto(static_cast<TfscCstCofins>(cst)) + ":" +
              xmlCOFINS.substr(9, xmlCOFINS.find('>', 9) - 9) + " ";
  }
  // Expected result: 01 and 02 map to Aliq, 03 to Qtde, 04 to 09 to NT, and every code from 49 on
  // to Outr.
  EXPECT_EQ(pis,
            "01:PISAliq 02:PISAliq 03:PISQtde 04:PISNT 05:PISNT 06:PISNT 07:PISNT 08:PISNT "
            "09:PISNT 49:PISOutr 50:PISOutr 51:PISOutr 52:PISOutr 53:PISOutr 54:PISOutr "
            "55:PISOutr 56:PISOutr 60:PISOutr 61:PISOutr 62:PISOutr 63:PISOutr 64:PISOutr "
            "65:PISOutr 66:PISOutr 67:PISOutr 70:PISOutr 71:PISOutr 72:PISOutr 73:PISOutr "
            "74:PISOutr 75:PISOutr 98:PISOutr 99:PISOutr ");
  EXPECT_EQ(cofins,
            "01:COFINSAliq 02:COFINSAliq 03:COFINSQtde 04:COFINSNT 05:COFINSNT 06:COFINSNT "
            "07:COFINSNT 08:COFINSNT 09:COFINSNT 49:COFINSOutr 50:COFINSOutr 51:COFINSOutr "
            "52:COFINSOutr 53:COFINSOutr 54:COFINSOutr 55:COFINSOutr 56:COFINSOutr "
            "60:COFINSOutr 61:COFINSOutr 62:COFINSOutr 63:COFINSOutr 64:COFINSOutr "
            "65:COFINSOutr 66:COFINSOutr 67:COFINSOutr 70:COFINSOutr 71:COFINSOutr "
            "72:COFINSOutr 73:COFINSOutr 74:COFINSOutr 75:COFINSOutr 98:COFINSOutr "
            "99:COFINSOutr ");
}

TEST(NFeWImpostos, PISAndCOFINSFieldIds) {
  TCenarioImposto c(4.00);
  // This format reduces each alert to "ID/element", so the list reads as the IDs of the fields
  // that failed.
  c.G.Opcoes.FormatoAlerta = "%ID%/%TAG%";
  // A value too large for every field, so each field that is written raises a size alert, as in
  // the II test.
  const Currency x = Currency(900000000000000LL);
  TPIS& pis = c.Imposto().PIS;
  TCOFINS& cof = c.Imposto().COFINS;
  pis.CST = static_cast<TfscCstPis>(OrdinalSemValor);  // no code text: CST alert
  cof.CST = static_cast<TfscCstCofins>(OrdinalSemValor);
  // First round: only the rate pair and the value are set, so the rate form is written.
  pis.vBC = pis.pPIS = pis.vPIS = x;
  cof.vBC = cof.pCOFINS = cof.vCOFINS = x;
  // Yields Q06 to Q09 for PIS; COFINS then adds S06, S07, S08 and S11 for its value.
  nfew::GerarPIS(c.Contexto(), 0);
  nfew::GerarCOFINS(c.Contexto(), 0);
  // Second round: the rate pair is zeroed and the quantity pair filled, so the quantity IDs appear
  // while the value keeps Q09 and S11.
  pis.vBC = pis.pPIS = cof.vBC = cof.pCOFINS = 0;
  pis.qBCProd = pis.vAliqProd = cof.qBCProd = cof.vAliqProd = x;
  nfew::GerarPIS(c.Contexto(), 0);
  nfew::GerarCOFINS(c.Contexto(), 0);
  std::string ids;
  // ListaDeAlertas keeps alerts in the order they were raised, so the expected string also fixes
  // the write order.
  for (const std::string& a : c.G.ListaDeAlertas) ids += a + " ";
  EXPECT_EQ(ids,
            "Q06/CST Q07/vBC Q08/pPIS Q09/vPIS S06/CST S07/vBC S08/pCOFINS S11/vCOFINS "
            "Q06/CST Q10/qBCProd Q11/vAliqProd Q09/vPIS S06/CST S09/qBCProd S10/vAliqProd "
            "S11/vCOFINS ");
}

// ---- PISST and COFINSST ------------------------------------------------------------

struct TCasoST {
  const char* nome;
  bool cofins;
  double versao;
  // Unlike the PIS and COFINS cases, the ST cases pass no model, so the scenario default applies.
  TValores valores;  // vBC, p, v, qBCProd, vAliqProd
  // Cast to TIndSomaPISST or TIndSomaCOFINSST. ispNenhum writes no indicator; Compoe writes 1 and
  // NaoCompoe writes 0.
  int indSoma;       // ordinal of the indicator
  std::string xml;
  std::string alertas = {};
};

// The ST groups are written only when a rate or quantity field is set: a lone value of 3 gives
// nothing and raises no alert.
TEST(NFeWImpostos, SubstitutionGroupsOfPISAndCOFINS) {
  // When both forms are set, one alert is raised and two whole groups are written, one per form,
  // each repeating the value and the indicator. The expected ST alerts have an empty TAG path.
  const std::vector<TCasoST> casos = {
      {"all zero: nothing", false, 4.00, {}, ispPISSTCompoe, ""},
      {"only the value: nothing, no alert", false, 4.00, {0, 0, 3, 0, 0}, ispNenhum, ""},
      {"rate form, adds to the total", false, 4.00, {100, 1, 1, 0, 0}, ispPISSTCompoe,
       "<PISST><vBC>100.00</vBC><pPIS>1.0000</pPIS><vPIS>1.00</vPIS>"
       "<indSomaPISST>1</indSomaPISST></PISST>"},
      {"3.10 never writes the indicator", false, 3.10, {100, 1, 1, 0, 0}, ispPISSTCompoe,
       "<PISST><vBC>100.00</vBC><pPIS>1.0000</pPIS><vPIS>1.00</vPIS></PISST>"},
      {"quantity form, no indicator", false, 4.00, {0, 0, 5, 10, 0.5_moeda}, ispNenhum,
       "<PISST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>5.00</vPIS>"
       "</PISST>"},
      {"both forms: alert and two groups", false, 4.00, {100, 1, 2, 10, 1}, ispPISSTNaoCompoe,
       "<PISST><vBC>100.00</vBC><pPIS>1.0000</pPIS><vPIS>2.00</vPIS>"
       "<indSomaPISST>0</indSomaPISST></PISST>"
       "<PISST><qBCProd>10.0000</qBCProd><vAliqProd>1.0000</vAliqProd><vPIS>2.00</vPIS>"
       "<indSomaPISST>0</indSomaPISST></PISST>",
       "TAG: ID:R01/PISST(Grupo PIS outras operações) - As TAG <vBC> e <pPIS> não podem ser "
       "informadas em conjunto com as TAG <qBCProd> e <vAliqProd>.\n"},
      {"COFINSST rate form in 2.00", true, 2.00, {100, 7.6_moeda, 7.6_moeda, 0, 0},
       iscCOFINSSTCompoe,
       "<COFINSST><vBC>100.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>7.60</vCOFINS></COFINSST>"},
      {"COFINSST both forms", true, 4.00, {100, 1, 2, 10, 1}, iscCOFINSSTCompoe,
       "<COFINSST><vBC>100.00</vBC><pCOFINS>1.0000</pCOFINS><vCOFINS>2.00</vCOFINS>"
       "<indSomaCOFINSST>1</indSomaCOFINSST></COFINSST>"
       "<COFINSST><qBCProd>10.0000</qBCProd><vAliqProd>1.0000</vAliqProd>"
       "<vCOFINS>2.00</vCOFINS><indSomaCOFINSST>1</indSomaCOFINSST></COFINSST>",
       "TAG: ID:T01/COFINSST(Grupo de COFINS Substituição Tributária) - As TAG <vBC> e "
       "<pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
       "<vAliqProd>.\n"},
  };
  for (const TCasoST& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Only the version varies here; 3.10 and 2.00 never write the indicator, and 2.00 writes rates
    // with two decimals.
    TCenarioImposto c(caso.versao);
    const TValores& x = caso.valores;
    if (caso.cofins) {
      TCOFINSST& st = c.Imposto().COFINSST;
      st.vBC = x.vBC;
      st.pCOFINS = x.p;
      st.vCOFINS = x.v;
      st.qBCProd = x.qBCProd;
      st.vAliqProd = x.vAliqProd;
      st.indSomaCOFINSST = static_cast<TIndSomaCOFINSST>(caso.indSoma);
      nfew::GerarCOFINSST(c.Contexto(), 0);
    } else {
      TPISST& st = c.Imposto().PISST;
      // PISST spells its members vBc and pPis, while COFINSST uses vBC and pCOFINS.
      st.vBc = x.vBC;
      st.pPis = x.p;
      st.vPIS = x.v;
      st.qBCProd = x.qBCProd;
      st.vAliqProd = x.vAliqProd;
      st.indSomaPISST = static_cast<TIndSomaPISST>(caso.indSoma);
      nfew::GerarPISST(c.Contexto(), 0);
    }
    EXPECT_EQ(c.G.ArquivoFormatoXML, caso.xml);
    EXPECT_EQ(c.Alertas(), caso.alertas);
  }
}

// Checks the IDs behind each ST element when every field is too large.
TEST(NFeWImpostos, SubstitutionGroupFieldIds) {
  TCenarioImposto c(4.00);
  c.G.Opcoes.FormatoAlerta = "%ID%/%TAG%";
  const Currency x = Currency(900000000000000LL);
  TPISST& p = c.Imposto().PISST;
  TCOFINSST& s = c.Imposto().COFINSST;
  // All five fields are set, so both forms are written. That is why R06/vPIS and T06/vCOFINS occur
  // twice, each after the group alert R01 or T01.
  p.vBc = p.pPis = p.qBCProd = p.vAliqProd = p.vPIS = x;
  s.vBC = s.pCOFINS = s.qBCProd = s.vAliqProd = s.vCOFINS = x;
  nfew::GerarPISST(c.Contexto(), 0);
  nfew::GerarCOFINSST(c.Contexto(), 0);
  std::string ids;
  for (const std::string& a : c.G.ListaDeAlertas) ids += a + " ";
  EXPECT_EQ(ids,
            "R01/PISST R02/vBC R03/pPIS R06/vPIS R04/qBCProd R05/vAliqProd R06/vPIS "
            "T01/COFINSST T02/vBC T03/pCOFINS T06/vCOFINS T04/qBCProd T05/vAliqProd "
            "T06/vCOFINS ");
}

// ---- ISSQN -----------------------------------------------------------------------

struct TCasoISSQN {
  const char* nome;
  double versao;
  // Copied into ValidarListaServicos. When false, an item outside the list raises no content
  // alert, but the length checks still raise theirs.
  bool validarLista;
  std::function<void(TISSQN&)> preparar;
  std::string xml;
  std::string alertas = {};
};

TEST(NFeWImpostos, ISSQN) {
  // The municipality element shared by most cases.
  const std::string sp = "<cMunFG>3550308</cMunFG>";
  // Zero values as written in 4.00, with a four-decimal vAliq.
  const std::string zeros4 = "<vBC>0.00</vBC><vAliq>0.0000</vAliq><vISSQN>0.00</vISSQN>";
  // Zero values as written in 2.00 and 3.00, where vAliq has two decimals.
  const std::string zeros2 = "<vBC>0.00</vBC><vAliq>0.00</vAliq><vISSQN>0.00</vISSQN>";
  // Content alert expected when the list check is on and the item is not in the list.
  const std::string listaInvalida =
      "TAG:<ISSQN> ID:U06/cListServ(Lista Prestação de Serviços) - Conteúdo inválido.\n";
  // The first case sets cMunFG to -1 and nothing else, and expects no group and no alert.
  const std::vector<TCasoISSQN> casos = {
      {"nothing set: nothing", 4.00, true, [](TISSQN& x) { x.cMunFG = -1; }, ""},
      {"every field in 4.00", 4.00, true,
       [](TISSQN& x) {
         // In 4.00, cSitTrib and indISSRet are set but never written. vDeducao through vISSRet
         // appear because they are nonzero, and indISS and indIncentivo are written as the numbers
         // 4 and 2.
         x.vBC = 100;
         x.vAliq = 5;
         x.vISSQN = 5;
         x.cMunFG = 3550308;
         x.cListServ = "14.01";
         x.cSitTrib = ISSQNcSitTribNORMAL;
         x.vDeducao = 1;
         x.vOutro = 2;
         x.vDescIncond = 3;
         x.vDescCond = 4;
         x.indISSRet = iirSim;
         x.vISSRet = 6;
         x.indISS = iiExportacao;
         x.cServico = "123";
         x.cMun = 3550308;
         x.cPais = 1058;
         x.nProcesso = "P1";
         x.indIncentivo = iiNao;
       },
       "<ISSQN><vBC>100.00</vBC><vAliq>5.0000</vAliq><vISSQN>5.00</vISSQN>" + sp +
           "<cListServ>14.01</cListServ><vDeducao>1.00</vDeducao><vOutro>2.00</vOutro>"
           "<vDescIncond>3.00</vDescIncond><vDescCond>4.00</vDescCond><vISSRet>6.00</vISSRet>"
           "<indISS>4</indISS><cServico>123</cServico><cMun>3550308</cMun><cPais>1058</cPais>"
           "<nProcesso>P1</nProcesso><indIncentivo>2</indIncentivo></ISSQN>"},
      {"4.00 optional values left out", 4.00, true,
       [](TISSQN& x) {
         // The optional amounts are zero, so they are omitted. indISS and indIncentivo are still
         // written, each as 1, from their defaults.
         x.cMunFG = 3550308;
         x.cListServ = "14.01";
       },
       "<ISSQN>" + zeros4 + sp +
           "<cListServ>14.01</cListServ><indISS>1</indISS><indIncentivo>1</indIncentivo>"
           "</ISSQN>"},
      {"4.00 item outside the service list", 4.00, true,
       [](TISSQN& x) {
         // 99.99 has a valid length but is not in the list, so the group is written together with
         // the content alert.
         x.cMunFG = 3550308;
         x.cListServ = "99.99";
       },
       "<ISSQN>" + zeros4 + sp +
           "<cListServ>99.99</cListServ><indISS>1</indISS><indIncentivo>1</indIncentivo>"
           "</ISSQN>",
       listaInvalida},
      {"without the list check nothing is raised", 4.00, false,
       [](TISSQN& x) {
         x.cMunFG = 3550308;
         x.cListServ = "99.99";
       },
       "<ISSQN>" + zeros4 + sp +
           "<cListServ>99.99</cListServ><indISS>1</indISS><indIncentivo>1</indIncentivo>"
           "</ISSQN>"},
      {"2.00: the old item form and the situation code", 2.00, true,
       [](TISSQN& x) {
         // 2.00 takes the item without its dot and writes the situation letter R. vDeducao is not
         // written in this version.
         x.cMunFG = 3550308;
         x.cListServ = "1401";
         x.cSitTrib = ISSQNcSitTribRETIDA;
         x.vDeducao = 1;
       },
       "<ISSQN>" + zeros2 + sp + "<cListServ>1401</cListServ><cSitTrib>R</cSitTrib></ISSQN>"},
      {"2.00 reads a dotted item as 0", 2.00, true,
       [](TISSQN& x) {
         // A dotted item under 2.00 raises the maximum-size alert first and then the list alert,
         // while the text is still written as given.
         x.cMunFG = 3550308;
         x.cListServ = "14.01";
         x.cSitTrib = ISSQNcSitTribNORMAL;
       },
       "<ISSQN>" + zeros2 + sp + "<cListServ>14.01</cListServ><cSitTrib>N</cSitTrib></ISSQN>",
       "TAG:<ISSQN> ID:U06/cListServ(Lista Prestação de Serviços) - Tamanho maior que o máximo "
       "permitido [14.01].\n" +
           listaInvalida},
      {"2.00 item of two characters is too short", 2.00, false,
       [](TISSQN& x) {
         // Two characters fall below the minimum. With the list check off, only the size alert
         // remains.
         x.cMunFG = 3550308;
         x.cListServ = "14";
         x.cSitTrib = ISSQNcSitTribISENTA;
       },
       "<ISSQN>" + zeros2 + sp + "<cListServ>14</cListServ><cSitTrib>I</cSitTrib></ISSQN>",
       "TAG:<ISSQN> ID:U06/cListServ(Lista Prestação de Serviços) - Tamanho menor que o mínimo "
       "permitido [14].\n"},
      {"4.00 item without its dot is too short", 4.00, false,
       [](TISSQN& x) {
         // 4.00 needs the dotted form, so four characters without the dot count as too short.
         x.cMunFG = 3550308;
         x.cListServ = "1401";
       },
       "<ISSQN>" + zeros4 + sp +
           "<cListServ>1401</cListServ><indISS>1</indISS><indIncentivo>1</indIncentivo>"
           "</ISSQN>",
       "TAG:<ISSQN> ID:U06/cListServ(Lista Prestação de Serviços) - Tamanho menor que o mínimo "
       "permitido [1401].\n"},
      {"3.00: neither the situation nor the 3.10 fields", 3.00, true,
       [](TISSQN& x) {
         // 3.00 writes neither cSitTrib, vDeducao, indISS nor indIncentivo, ending right after
         // cListServ.
         x.cMunFG = 3550308;
         x.cListServ = "1401";
         x.cSitTrib = ISSQNcSitTribNORMAL;
         x.vDeducao = 1;
       },
       "<ISSQN>" + zeros2 + sp + "<cListServ>1401</cListServ></ISSQN>"},
      {"invalid municipality, no item", 4.00, true,
       [](TISSQN& x) {
         // Only vAliq and an unknown municipality are set. The group is still written, with a
         // self-closing cListServ, a content alert on cMunFG and a no-value alert on cListServ.
         x.vAliq = 2;
         x.cMunFG = 1234567;
       },
       "<ISSQN><vBC>0.00</vBC><vAliq>2.0000</vAliq><vISSQN>0.00</vISSQN>"
       "<cMunFG>1234567</cMunFG><cListServ/><indISS>1</indISS><indIncentivo>1</indIncentivo>"
       "</ISSQN>",
       "TAG:<ISSQN> ID:U05/cMunFG(Código do Município FG) - Conteúdo inválido.\n"
       "TAG:<ISSQN> ID:U06/cListServ(Lista Prestação de Serviços) - Nenhum valor "
       "informado.\n"},
  };
  for (const TCasoISSQN& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TCenarioImposto c(caso.versao);
    // Must be set before GerarISSQN, because the check runs while the group is written.
    c.ValidarListaServicos = caso.validarLista;
    caso.preparar(c.Imposto().ISSQN);
    nfew::GerarISSQN(c.Contexto(), 0);
    EXPECT_EQ(c.G.ArquivoFormatoXML, caso.xml);
    EXPECT_EQ(c.Alertas(), caso.alertas);
  }
}

// ---- ICMSUFDest and impostoDevol ------------------------------------------------------

TEST(NFeWImpostos, InterstateSaleToAFinalConsumer) {
  // Run under both versions, because vBCFCPUFDest exists only from 4.00.
  for (double versao : {3.10, 4.00}) {
    SCOPED_TRACE(versao);
    TCenarioImposto c(versao);
    TICMSUFDest& u = c.Imposto().ICMSUFDest;
    // pICMSInter is written with two decimals, while the other rates have four. vICMSUFRemet is
    // never set yet still appears as 0.00.
    u.vBCUFDest = 100;
    u.vBCFCPUFDest = 90;
    u.pFCPUFDest = 2;
    u.pICMSUFDest = 18;
    u.pICMSInter = 12;
    u.pICMSInterPart = 100;
    u.vFCPUFDest = 2;
    u.vICMSUFDest = 6;
    nfew::GerarICMSUFDest(c.Contexto(), 0);
    EXPECT_EQ(c.G.ArquivoFormatoXML,
              std::string("<ICMSUFDest><vBCUFDest>100.00</vBCUFDest>") +
                  (versao >= 4.00 ? "<vBCFCPUFDest>90.00</vBCFCPUFDest>" : "") +
                  "<pFCPUFDest>2.0000</pFCPUFDest><pICMSUFDest>18.0000</pICMSUFDest>"
                  "<pICMSInter>12.00</pICMSInter><pICMSInterPart>100.0000</pICMSInterPart>"
                  "<vFCPUFDest>2.00</vFCPUFDest><vICMSUFDest>6.00</vICMSUFDest>"
                  "<vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>");
    EXPECT_EQ(c.Alertas(), "");
  }
}

TEST(NFeWImpostos, ReturnedGoods) {
  TCenarioImposto c(4.00);
  // pDevol is written with two decimals, and vIPIDevol goes inside a nested IPI element.
  c.Det().pDevol = 50;
  c.Det().vIPIDevol = 5;
  nfew::GerarImpostoDevol(c.Contexto(), 0);
  EXPECT_EQ(c.G.ArquivoFormatoXML,
            "<impostoDevol><pDevol>50.00</pDevol><IPI><vIPIDevol>5.00</vIPIDevol></IPI>"
            "</impostoDevol>");
  EXPECT_EQ(c.Alertas(), "");
}

// ---- the imposto group: goods or service path --------------------------------------

// The names of the direct children of the first <imposto>.
std::string FilhosDeImposto(const std::string& xml) {
  // Walks the tags after the first "<imposto>", keeping depth in nivel. For
  // "<imposto><ICMS><ICMS00>...</ICMS00></ICMS><PIS>", <imposto> takes nivel to 1, <ICMS> is
  // recorded at level 1, and the </imposto> that brings nivel back to 0 ends the walk.
  std::string r;
  int nivel = 0;
  // When "<imposto>" is absent, find returns npos, the loop never runs and the result is empty.
  for (std::size_t p = xml.find("<imposto>"); p != std::string::npos && p < xml.size();) {
    const std::size_t fim = xml.find('>', p);
    const std::string tag = xml.substr(p + 1, fim - p - 1);
    if (tag[0] == '/') {
      if (--nivel == 0) break;
    } else {
      // Keeps the name up to a space or '/', so attributes are dropped and "<cListServ/>" becomes
      // "cListServ".
      if (nivel == 1) r += (r.empty() ? "" : " ") + tag.substr(0, tag.find_first_of(" /"));
      // A self-closing tag opens no level, so it does not upset the depth count.
      if (tag.back() != '/') ++nivel;
    }
    // Jumps to the next '<', skipping the text between tags.
    p = xml.find('<', fim);
  }
  return r;
}

struct TCasoCaminho {
  const char* nome;
  double versao;
  int modelo;
  // Gets the whole item, so a case can change ISSQN, ST or ICMSUFDest data as well as the tax
  // fields.
  std::function<void(TDetCollectionItem&)> preparar;
  // Space-separated child names of imposto, in document order.
  std::string filhos;
};

TEST(NFeWImpostos, ImpostoTakesTheGoodsOrTheServicePath) {
  // Every case starts from an item whose IPI, II, PIS and COFINS would be
  // written on the goods path of an NF-e.
  const std::vector<TCasoCaminho> casos = {
      {"goods", 4.00, 55, [](TDetCollectionItem&) {}, "ICMS IPI II PIS COFINS"},
      {"approximate taxes first", 4.00, 55,
       [](TDetCollectionItem& d) { d.Imposto.vTotTrib = 10; },
       "vTotTrib ICMS IPI II PIS COFINS"},
      {"service in 2.00: no ICMS, no II, no IPI", 2.00, 55,
       [](TDetCollectionItem& d) {
         d.Imposto.ISSQN.cSitTrib = ISSQNcSitTribNORMAL;
         d.Imposto.ISSQN.vISSQN = 5;
       },
       "ISSQN PIS COFINS"},
      {"service in 4.00 keeps IPI", 4.00, 55,
       [](TDetCollectionItem& d) {
         d.Imposto.ISSQN.cSitTrib = ISSQNcSitTribNORMAL;
         d.Imposto.ISSQN.vISSQN = 5;
       },
       "IPI ISSQN PIS COFINS"},
      {"service without ISSQN values: neither ICMS nor ISSQN", 4.00, 55,
       [](TDetCollectionItem& d) { d.Imposto.ISSQN.cSitTrib = ISSQNcSitTribISENTA; },
       "IPI PIS COFINS"},
      {"service item code alone: service from 3.10", 3.10, 55,
       [](TDetCollectionItem& d) { d.Imposto.ISSQN.cListServ = "14.01"; },
       "IPI ISSQN PIS COFINS"},
      {"service item code alone: goods in 3.00", 3.00, 55,
       [](TDetCollectionItem& d) { d.Imposto.ISSQN.cListServ = "1401"; },
       "ICMS IPI II PIS COFINS"},
      {"service item code alone: goods in 2.00", 2.00, 55,
       [](TDetCollectionItem& d) { d.Imposto.ISSQN.cListServ = "1401"; },
       "ICMS IPI II PIS COFINS"},
      {"substitution groups after their taxes", 4.00, 55,
       [](TDetCollectionItem& d) {
         // Each ST group follows its own tax: PIS, PISST, COFINS, COFINSST.
         d.Imposto.PISST.vBc = 1;
         d.Imposto.COFINSST.vBC = 1;
       },
       "ICMS IPI II PIS PISST COFINS COFINSST"},
      {"interstate sharing only with a sharing rate", 4.00, 55,
       [](TDetCollectionItem& d) {
         // vBCUFDest and pICMSUFDest alone do not bring ICMSUFDest; the next case shows
         // pICMSInterPart does, placing it last.
         d.Imposto.ICMSUFDest.vBCUFDest = 100;
         d.Imposto.ICMSUFDest.pICMSUFDest = 18;
       },
       "ICMS IPI II PIS COFINS"},
      {"interstate sharing last", 4.00, 55,
       [](TDetCollectionItem& d) { d.Imposto.ICMSUFDest.pICMSInterPart = 100; },
       "ICMS IPI II PIS COFINS ICMSUFDest"},
      {"consumer note: no IPI, empty taxed PIS and COFINS left out", 4.00, 65,
       [](TDetCollectionItem&) {}, "ICMS II"},
  };
  for (const TCasoCaminho& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TCenarioImposto c(caso.versao, caso.modelo);
    TDetCollectionItem& d = c.Det();
    // CFOP 3102 brings II, cEnq 999 brings IPI, and CST 01 brings PIS and COFINS, so the goods
    // path on an NF-e writes all four.
    d.Prod.CFOP = "3102";
    d.Imposto.IPI.cEnq = "999";
    d.Imposto.PIS.CST = pis01;
    d.Imposto.COFINS.CST = cof01;
    caso.preparar(d);
    nfew::GerarImposto(c.Contexto(), 0);
    EXPECT_EQ(FilhosDeImposto(c.G.ArquivoFormatoXML), caso.filhos);
    // "</imposto>" is 10 characters long, so this proves GerarImposto writes nothing after closing
    // its group.
    EXPECT_EQ(c.G.ArquivoFormatoXML.rfind("</imposto>"), c.G.ArquivoFormatoXML.size() - 10);
  }
}

// ---- through the whole writer -------------------------------------------------------------

// Alert lines raised inside the item taxes.
std::string AlertasDeImposto(const TGerador& g) {
  // Each alert text carries the element path, so filtering on these two names keeps only alerts
  // raised inside the item taxes.
  std::string r;
  for (const std::string& a : g.ListaDeAlertas)
    if (a.find("<imposto>") != std::string::npos || a.find("<impostoDevol>") != std::string::npos)
      r += a + "\n";
  return r;
}

// Runs the whole TNFeW writer over a document instead of calling one group generator.
class NFeWImpostosNoDocumento : public ::testing::Test {
 protected:
  teste::TFusoDaTabela fuso;
  TNFe nfe;
  // Members are built in declaration order, so nfe must stay declared before w, which is built
  // from it.
  TNFeW w{nfe};
  // Assumes the document already holds an item, as PreencherNFeMinima is called first in each
  // test.
  TDetCollectionItem& Item() { return *nfe.Det.Items(0); }
};

TEST_F(NFeWImpostosNoDocumento, RatesFollowTheLayoutVersionOfTheDocument) {
  for (double versao : {2.00, 4.00}) {
    SCOPED_TRACE(versao);
    // The document is filled again for each version before generating.
    teste::PreencherNFeMinima(nfe, versao);
    w.GerarXml();
    // p is "0000" for 4.00 and "00" for 2.00. Through p.substr(2), pPIS becomes 1.6500 or 1.65 and
    // pCOFINS 7.6000 or 7.60, while pICMS gets 18.0000 or 18.00.
    const std::string p = versao >= 3.10 ? "0000" : "00";
    EXPECT_EQ(teste::Elemento(w.Gerador.ArquivoFormatoXML, "imposto"),
              "<imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC>"
              "<vBC>100.00</vBC><pICMS>18." + p + "</pICMS><vICMS>18.00</vICMS></ICMS00></ICMS>"
              "<PIS><PISAliq><CST>01</CST><vBC>100.00</vBC><pPIS>1.65" + p.substr(2) +
                  "</pPIS><vPIS>1.65</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST>"
                  "<vBC>100.00</vBC><pCOFINS>7.60" + p.substr(2) +
                  "</pCOFINS><vCOFINS>7.60</vCOFINS></COFINSAliq></COFINS></imposto>");
    // Only alerts from the tax groups are checked; other parts of the minimal document may raise
    // their own.
    EXPECT_EQ(AlertasDeImposto(w.Gerador), "");
  }
}

TEST_F(NFeWImpostosNoDocumento, WriterOptionsReachTheICMSGroups) {
  teste::PreencherNFeMinima(nfe, 4.00);  // production, final consumer
  Item().Imposto.ICMS.CST = cst60;
  // With both options set in production for a final consumer, ICMS60 gets the retained-ST and
  // effective-value elements, all zero.
  w.Opcoes.ForcarGerarTagRejeicao938 = fgtSomenteProducao;
  w.Opcoes.ForcarGerarTagRejeicao906 = fgtSempre;
  w.GerarXml();
  EXPECT_EQ(teste::Elemento(w.Gerador.ArquivoFormatoXML, "ICMS60"),
            "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
            "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet>"
            "<pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>0.00</vBCEfet><pICMSEfet>0.0000</pICMSEfet>"
            "<vICMSEfet>0.00</vICMSEfet></ICMS60>");

  // Switching the option to homologation only and indFinal to cfNao reduces ICMS60 to orig and
  // CST.
  w.Opcoes.ForcarGerarTagRejeicao938 = fgtSomenteHomologacao;
  nfe.Ide.indFinal = cfNao;
  w.GerarXml();
  EXPECT_EQ(teste::Elemento(w.Gerador.ArquivoFormatoXML, "ICMS60"),
            "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>");
}

TEST_F(NFeWImpostosNoDocumento, ReadOnlyOptionsKeepTheirEffect) {
  teste::PreencherNFeMinima(nfe, 4.00);
  // Non-taxed IPI is written, and its empty framing code becomes 999.
  Item().Imposto.IPI.CST = ipi53;
  // The service list is not checked.
  TDetCollectionItem& servico = teste::AdicionarItem(nfe, 2);
  // A second item made a service, with an item code outside the list.
  servico.Imposto.ISSQN.cSitTrib = ISSQNcSitTribNORMAL;
  servico.Imposto.ISSQN.cMunFG = 3550308;
  servico.Imposto.ISSQN.cListServ = "99.99";
  w.GerarXml();
  EXPECT_EQ(teste::Elemento(w.Gerador.ArquivoFormatoXML, "IPI"),
            "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>");
  // The writer stores 999 back into the document data, not only into the XML.
  EXPECT_EQ(Item().Imposto.IPI.cEnq, "999");
  // Exactly one ISSQN group, from the service item; the first item stays on the goods path.
  EXPECT_EQ(teste::ContarElementos(w.Gerador.ArquivoFormatoXML, "ISSQN"), 1);
  // No list alert appears, so the full writer leaves the service list unchecked.
  EXPECT_EQ(AlertasDeImposto(w.Gerador), "");
}

TEST_F(NFeWImpostosNoDocumento, ReturnedGoodsFollowTheItemTaxesOnlyWithAPercentage) {
  teste::PreencherNFeMinima(nfe, 4.00);
  // vIPIDevol alone gives no impostoDevol; pDevol must be set as well.
  Item().vIPIDevol = 5;
  w.GerarXml();
  EXPECT_EQ(teste::ContarElementos(w.Gerador.ArquivoFormatoXML, "impostoDevol"), 0);

  Item().pDevol = 10;
  w.GerarXml();
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  const std::string devol =
      "<impostoDevol><pDevol>10.00</pDevol><IPI><vIPIDevol>5.00</vIPIDevol></IPI>"
      "</impostoDevol>";
  // impostoDevol must directly follow the closing imposto tag.
  EXPECT_NE(xml.find("</imposto>" + devol), std::string::npos);
  EXPECT_EQ(AlertasDeImposto(w.Gerador), "");
}

TEST_F(NFeWImpostosNoDocumento, AlertsCarryThePathOfTheItem) {
  teste::PreencherNFeMinima(nfe, 4.00);
  // An ICMSPart item with pBCOp but no UFST. The alert carries the path det nItem="1", then
  // imposto, ICMS and ICMSPart.
  Item().Imposto.ICMS.CST = cstPart10;
  Item().Imposto.ICMS.pBCOp = 50;
  w.GerarXml();
  EXPECT_EQ(AlertasDeImposto(w.Gerador),
            "TAG:<det nItem=\"1\"><imposto><ICMS><ICMSPart> ID:N24/UFST(UF para qual é devido "
            "o ICMS ST) - Nenhum valor informado.\n");
}

}  // namespace
}  // namespace vizu
