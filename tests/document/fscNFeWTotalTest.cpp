// Writer groups of the note totals (total) and of the billing (cobr).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/NFeWTrechos.h"
#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "document/MoedaTeste.h"

namespace vizu {
namespace {

using teste::AlertasDosGrupos;
using teste::GerarNFeW;
using teste::Trecho;

using teste::M;

// ---- ICMSTot -----------------------------------------------------------------

struct CasoICMSTot {
  const char* nome;
  // The version picks the layout, so the same filled totals give a different element list for each
  // value.
  double versao;
  // Runs on a default ICMSTot before writing; an empty lambda leaves every value unset.
  std::function<void(TICMSTot&)> preencher;
  const char* esperado;
};

// Each case sets the version, fills the ICMS totals, writes the note and compares the whole total
// group text, then expects no group W alerts.
TEST(NFeWTotal, ICMSTotPorVersao) {
  // With version 4.00 and nothing filled, each element listed here is written as 0.00, and
  // elements not listed, such as vFCPUFDest, qBCMono or vTotTrib, are left out.
  const std::string zeros400 =
      "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson>"
      "<vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST>"
      "<vFCPSTRet>0.00</vFCPSTRet><vProd>0.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg>"
      "<vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol>"
      "<vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>0.00</vNF></ICMSTot>";
  const std::vector<CasoICMSTot> casos = {
      {"4.00 zerado: obrigatorios com zero, opcionais fora", 4.00, [](TICMSTot&) {},
       zeros400.c_str()},
      {"3.10: sem FCP nem IPI devolvido", 3.10,
       [](TICMSTot& t) {
         // Under 3.10 the expected text drops vFCP, vIPIDevol and qBCMono even though they are
         // set, while vFCPUFDest (3.5) is written as 3.50 right after vICMSDeson.
         t.vFCP = M("1");
         t.vIPIDevol = M("2");
         t.vFCPUFDest = M("3.5");
         t.qBCMono = M("4");
       },
       "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson>"
       "<vFCPUFDest>3.50</vFCPUFDest><vBCST>0.00</vBCST><vST>0.00</vST><vProd>0.00</vProd>"
       "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII>"
       "<vIPI>0.00</vIPI><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
       "<vNF>0.00</vNF></ICMSTot>"},
      {"2.00: sem desoneracao nem partilha", 2.00,
       [](TICMSTot& t) {
         // Under 2.00 vICMSDeson and vICMSUFDest are dropped though set, and vTotTrib, which is
         // optional, appears last after vNF as 9.99.
         t.vICMSDeson = M("1");
         t.vICMSUFDest = M("1");
         t.vTotTrib = M("9.99");
       },
       "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vBCST>0.00</vBCST><vST>0.00</vST>"
       "<vProd>0.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc>"
       "<vII>0.00</vII><vIPI>0.00</vIPI><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS>"
       "<vOutro>0.00</vOutro><vNF>0.00</vNF><vTotTrib>9.99</vTotTrib></ICMSTot>"},
      {"4.00: monofasicos com duas casas, na ordem do leiaute", 4.00,
       [](TICMSTot& t) {
         // 1000.5 is expected as 1000.50: monophase quantities are written with two decimals like
         // the money values.
         t.qBCMono = M("1000.5");
         t.vICMSMono = M("1.11");
         // 2.2567 is expected as 2.26, rounded to two decimals.
         t.qBCMonoReten = M("2.2567");
         t.vICMSMonoReten = M("2.22");
         // 3.125 is expected as 3.13, so the half rounds up here.
         t.qBCMonoRet = M("3.125");
         t.vICMSMonoRet = M("3.33");
         t.vNF = M("123456.78");
         t.vTotTrib = M("-1");  // negative counts as a value
       },
       "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson>"
       "<vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST>"
       "<vFCPSTRet>0.00</vFCPSTRet><qBCMono>1000.50</qBCMono><vICMSMono>1.11</vICMSMono>"
       "<qBCMonoReten>2.26</qBCMonoReten><vICMSMonoReten>2.22</vICMSMonoReten>"
       "<qBCMonoRet>3.13</qBCMonoRet><vICMSMonoRet>3.33</vICMSMonoRet>"
       "<vProd>0.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg>"
       "<vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol>"
       "<vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>123456.78</vNF>"
       "<vTotTrib>-1.00</vTotTrib></ICMSTot>"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    nfe.infNFe.Versao = c.versao;
    // Only the ICMSTot part of the totals is filled; ISSQNtot and retTrib stay empty, so the
    // expected text holds ICMSTot alone.
    c.preencher(nfe.Total.ICMSTot);
    const auto s = GerarNFeW(nfe);
    // Trecho returns the group including its own tags, which is why the comparison wraps the
    // expected text in total tags.
    const std::string total = Trecho(s.xml, "total");
    EXPECT_EQ(total, std::string("<total>") + c.esperado + "</total>");
    // AlertasDosGrupos keeps only alerts of group W, so alerts from other groups of the default
    // note do not fail the test.
    EXPECT_TRUE(AlertasDosGrupos(s.alertas, "W").empty());
  }
}

// A value longer than the layout allows is still written in full but raises one W16 alert carrying
// the value.
TEST(NFeWTotal, ValorGrandeDemaisGeraAlertaComOValor) {
  TNFe nfe;
  nfe.infNFe.Versao = 4.00;
  nfe.Total.ICMSTot.vNF = M("12345678901234.5");  // 14 integer digits: 17 characters
  const auto s = GerarNFeW(nfe);
  // The XML keeps two decimals, 12345678901234.50, even though the size is over the limit.
  EXPECT_NE(s.xml.find("<vNF>12345678901234.50</vNF>"), std::string::npos);
  // The alert shows the value without the padding zero, 12345678901234.5.
  const ListaDeTextos esperado = {
      "TAG:<total><ICMSTot> ID:W16/vNF(Valor Total do DF-e) - Tamanho maior que o máximo "
      "permitido [12345678901234.5]."};
  EXPECT_EQ(AlertasDosGrupos(s.alertas, "W"), esperado);
}

// ---- ISSQNtot and retTrib --------------------------------------------------------

struct CasoServico {
  const char* nome;
  double versao;
  std::function<void(TTotal&)> preencher;
  const char* issqn;    // expected ISSQNtot group, "" when absent
  const char* retTrib;  // expected retTrib group, "" when absent
  // Expected group W alerts, compared as a whole list, order included.
  ListaDeTextos alertas;
};

TEST(NFeWTotal, ServicosERetencoes) {
  const std::vector<CasoServico> casos = {
      {"so deducao nao abre o grupo de servicos", 4.00,
       [](TTotal& t) {
         // Neither the deduction nor a non-default regime counts as content, so no ISSQNtot is
         // opened.
         t.ISSQNtot.vDeducao = M("5");
         t.ISSQNtot.cRegTrib = RTISSMEEPP;
       },
       "", "", {}},
      {"valor negativo nao abre grupo", 4.00,
       [](TTotal& t) {
         // A negative value does not open ISSQNtot or retTrib, unlike vTotTrib in ICMSTot, which
         // is written when negative.
         t.ISSQNtot.vServ = M("-5");
         t.retTrib.vIRRF = M("-1");
       },
       "", "", {}},
      // The model's default regime is the first one ("1"); only RTISSNenhum
      // leaves the element out.
      {"3.10 com servico escreve a competencia mesmo vazia", 3.10,
       [](TTotal& t) { t.ISSQNtot.vServ = M("100"); },
       "<ISSQNtot><vServ>100.00</vServ><dCompet/><cRegTrib>1</cRegTrib></ISSQNtot>", "",
       {"TAG:<total><ISSQNtot> ID:W22a/dCompet(Data da Prestação do Serviço) - Nenhum valor "
        "informado."}},
      {"2.00 nao tem competencia nem regime", 2.00,
       [](TTotal& t) {
         // Under 2.00 vDeducao and cRegTrib are set but only vISS comes out.
         t.ISSQNtot.vISS = M("3");
         t.ISSQNtot.vDeducao = M("5");
         t.ISSQNtot.cRegTrib = RTISSMEEPP;
       },
       "<ISSQNtot><vISS>3.00</vISS></ISSQNtot>", "", {}},
      {"4.00 completo", 4.00,
       [](TTotal& t) {
         TISSQNtot& s = t.ISSQNtot;
         s.vServ = M("200");
         s.vBC = M("190");
         s.vISS = M("9.5");
         s.vPIS = M("3.3");
         s.vCOFINS = M("15.2");
         // The date is expected as 2023-09-16, year-month-day.
         s.dCompet = EncodeDate(2023, 9, 16);
         s.vDeducao = M("1");
         s.vOutro = M("2");
         s.vDescIncond = M("3");
         s.vDescCond = M("4");
         s.vISSRet = M("5");
         // RTISSMEEPP is written as code 6.
         s.cRegTrib = RTISSMEEPP;
       },
       "<ISSQNtot><vServ>200.00</vServ><vBC>190.00</vBC><vISS>9.50</vISS><vPIS>3.30</vPIS>"
       "<vCOFINS>15.20</vCOFINS><dCompet>2023-09-16</dCompet><vDeducao>1.00</vDeducao>"
       "<vOutro>2.00</vOutro><vDescIncond>3.00</vDescIncond><vDescCond>4.00</vDescCond>"
       "<vISSRet>5.00</vISSRet><cRegTrib>6</cRegTrib></ISSQNtot>",
       "", {}},
      {"regime nenhum fica fora", 4.00,
       [](TTotal& t) {
         t.ISSQNtot.vBC = M("1");
         t.ISSQNtot.dCompet = EncodeDate(2023, 1, 2);
         // With RTISSNenhum cRegTrib is absent while the other filled values and dCompet are still
         // written.
         t.ISSQNtot.cRegTrib = RTISSNenhum;
       },
       "<ISSQNtot><vBC>1.00</vBC><dCompet>2023-01-02</dCompet></ISSQNtot>", "", {}},
      {"retencoes: so os valores informados", 4.00,
       [](TTotal& t) {
         // Assignment order does not matter: the expected text lists vRetCSLL, vBCIRRF, vRetPrev
         // in layout order.
         t.retTrib.vRetCSLL = M("3.3");
         t.retTrib.vRetPrev = M("55");
         // Once the group is open through other values, the negative base is written as -2.00.
         t.retTrib.vBCIRRF = M("-2");
       },
       "",
       "<retTrib><vRetCSLL>3.30</vRetCSLL><vBCIRRF>-2.00</vBCIRRF><vRetPrev>55.00</vRetPrev>"
       "</retTrib>",
       {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    nfe.infNFe.Versao = c.versao;
    c.preencher(nfe.Total);
    const auto s = GerarNFeW(nfe);
    const std::string total = Trecho(s.xml, "total");
    // Trecho gives an empty string when the group is absent, matching the "" cases.
    EXPECT_EQ(Trecho(total, "ISSQNtot"), c.issqn);
    EXPECT_EQ(Trecho(total, "retTrib"), c.retTrib);
    // ISSQNtot and retTrib follow ICMSTot inside total, in this order.
    const std::string fim = std::string(c.issqn) + c.retTrib + "</total>";
    // Compares the tail of the total group, so ISSQNtot and retTrib must come last; with both
    // absent only the closing tag is checked.
    EXPECT_EQ(total.substr(total.size() - fim.size()), fim);
    EXPECT_EQ(AlertasDosGrupos(s.alertas, "W"), c.alertas);
  }
}

// ---- cobr --------------------------------------------------------------------------

struct CasoCobr {
  const char* nome;
  double versao;
  // Passed to the writer's CamposFatObrigatorios option, which under 4.00 decides whether unset
  // fat values are written as 0.00.
  bool camposFatObrigatorios;
  std::function<void(TCobr&)> preencher;
  const char* esperado;  // the cobr group, "" when absent
  ListaDeTextos alertas;
};

TEST(NFeWTotal, Cobranca) {
  const std::vector<CasoCobr> casos = {
      {"sem dados nao ha cobr", 4.00, true, [](TCobr&) {}, "", {}},
      {"fatura so com valor negativo nao abre", 4.00, true,
       [](TCobr& c) {
         // A number of blanks only counts as empty, so with a negative vLiq the fat has nothing
         // and no cobr is written.
         c.Fat.nFat = "   ";
         c.Fat.vLiq = M("-1");
       },
       "", {}},
      {"4.00 com campos obrigatorios: valores zerados", 4.00, true,
       [](TCobr& c) { c.Fat.nFat = "001"; },
       "<cobr><fat><nFat>001</nFat><vOrig>0.00</vOrig><vDesc>0.00</vDesc><vLiq>0.00</vLiq>"
       "</fat></cobr>",
       {}},
      {"4.00 sem campos obrigatorios", 4.00, false, [](TCobr& c) { c.Fat.nFat = "001"; },
       "<cobr><fat><nFat>001</nFat></fat></cobr>", {}},
      {"3.10 ignora a opcao", 3.10, true, [](TCobr& c) { c.Fat.vLiq = M("10"); },
       "<cobr><fat><vLiq>10.00</vLiq></fat></cobr>", {}},
      {"4.00 fatura sem numero: alerta", 4.00, true, [](TCobr& c) { c.Fat.vOrig = M("10"); },
       "<cobr><fat><nFat/><vOrig>10.00</vOrig><vDesc>0.00</vDesc><vLiq>0.00</vLiq></fat></cobr>",
       {"TAG:<cobr><fat> ID:Y03/nFat(Número da fatura) - Nenhum valor informado."}},
      {"3.10 duplicata sem numero nem vencimento: so o valor", 3.10, true,
       [](TCobr& c) { c.Dup.New()->vDup = M("50"); },
       "<cobr><dup><vDup>50.00</vDup></dup></cobr>", {}},
      {"4.00 duplicata sem numero nem vencimento: vazios com alerta", 4.00, true,
       [](TCobr& c) { c.Dup.New()->vDup = M("50"); },
       "<cobr><dup><nDup/><dVenc/><vDup>50.00</vDup></dup></cobr>",
       {"TAG:<cobr><dup> ID:Y08/nDup(Número da duplicata) - Nenhum valor informado.",
        "TAG:<cobr><dup> ID:Y09/dVenc(Data de vencimento) - Nenhum valor informado."}},
      {"fatura e duplicatas na ordem", 4.00, true,
       [](TCobr& c) {
         // vDesc is left unset and is expected as 0.00 because the option is on under 4.00.
         c.Fat.nFat = "F1";
         c.Fat.vOrig = M("100");
         c.Fat.vLiq = M("100");
         // Two duplicates with numbers 001 and 002 and due dates in months 11 and 12 (10 + i),
         // written after fat in insertion order.
         for (int i = 1; i <= 2; ++i) {
           TDupCollectionItem* d = c.Dup.New();
           d->nDup = "00" + std::to_string(i);
           d->dVenc = EncodeDate(2023, 10 + i, 5);
           d->vDup = M("50");
         }
       },
       "<cobr><fat><nFat>F1</nFat><vOrig>100.00</vOrig><vDesc>0.00</vDesc><vLiq>100.00</vLiq>"
       "</fat><dup><nDup>001</nDup><dVenc>2023-11-05</dVenc><vDup>50.00</vDup></dup>"
       "<dup><nDup>002</nDup><dVenc>2023-12-05</dVenc><vDup>50.00</vDup></dup></cobr>",
       {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    nfe.infNFe.Versao = c.versao;
    c.preencher(nfe.Cobr);
    nfe.pag.New()->tPag = fpDinheiro;  // so that the payment raises no alert of its own
    // The callback sets the option on the writer before the note is generated.
    const auto s =
        GerarNFeW(nfe, [&](TNFeW& w) { w.Opcoes.CamposFatObrigatorios = c.camposFatObrigatorios; });
    EXPECT_EQ(Trecho(s.xml, "cobr"), c.esperado);
    // Only group Y alerts are compared, since cobr fields carry Y identifiers.
    EXPECT_EQ(AlertasDosGrupos(s.alertas, "Y"), c.alertas);
  }
}

// Checks that a list over the maximum is still written in full and that the limit only adds an
// alert.
TEST(NFeWTotal, LimiteDeDuplicatasAlertaDepoisDeEscreverTodas) {
  // 120 sits exactly on the limit and 121 is one over it.
  for (int quantidade : {120, 121}) {
    SCOPED_TRACE(quantidade);
    TNFe nfe;
    nfe.infNFe.Versao = 4.00;
    for (int i = 0; i < quantidade; ++i) {
      TDupCollectionItem* d = nfe.Cobr.Dup.New();
      d->nDup = std::to_string(i + 1);
      // Adding i to the date gives consecutive days, so each duplicate has a distinct due date.
      d->dVenc = EncodeDate(2024, 1, 1) + i;
      d->vDup = M("1");
    }
    nfe.pag.New()->tPag = fpDinheiro;  // so that the payment raises no alert of its own
    const auto s = GerarNFeW(nfe);
    const std::string cobr = Trecho(s.xml, "cobr");
    int grupos = 0;
    // Counts dup openings; starting the next search at p + 1 avoids finding the same tag again.
    for (std::size_t p = cobr.find("<dup>"); p != std::string::npos; p = cobr.find("<dup>", p + 1))
      ++grupos;
    // Every duplicate is written, even the 121st.
    EXPECT_EQ(grupos, quantidade);
    ListaDeTextos esperado;
    // The alert appears only above 120; at exactly 120 no alert is expected.
    if (quantidade > 120)
      esperado.push_back(
          "TAG:<cobr> ID:Y07/dup(Numero do item) - Número de ocorrências maior que o máximo "
          "permitido - Máximo 120.");
    EXPECT_EQ(AlertasDosGrupos(s.alertas, "Y"), esperado);
  }
}

}  // namespace
}  // namespace vizu
