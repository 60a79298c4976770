/*
 * Defines the walk that TabelaDeCodigos runs over every CasoEnumerado instance, and supplies the
 * general fiscal tables for it. The walk prints each ordinal and parses each text in its original,
 * upper and lower ASCII case. It also checks that unknown texts fall to Padrao with ok cleared and
 * that the empty text is accepted only where a row, the 255 sentinel or an extra reading provides
 * it. Plain tests then pin what the walk states only indirectly: codes that print and parse
 * differently, the OrdinalSemValor sentinel, the raw table traversal, state codes, event codes and
 * names, the per-family event parser registry, and parsing of distribution schema names with their
 * error messages.
 */
#include "foundation/fiscal/fscConversao.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "foundation/util/VIZuUtilStrings.h"
#include "tests/foundation/CasosEnumerado.h"

namespace vizu {
namespace {

using teste::CasoEnumerado;
using teste::Imp;
using teste::Le;
using teste::TabelaDeCodigos;

// ---- The mapping rule, walked over every table ---------------------------------------

void VerificarLeitura(const CasoEnumerado& c, const std::string& texto, std::uint8_t esperado) {
  // Each text is tried as given, ASCII-uppercased and ASCII-lowercased, so every Ler must ignore
  // ASCII case. For example, "10part" is also tried as "10PART".
  for (const std::string& variante : {texto, MaiusculasASCII(texto), MinusculasASCII(texto)}) {
    bool ok = false;
    // ok starts false, so the check below passes only if Ler actively sets it.
    EXPECT_EQ(c.Ler(ok, variante), esperado) << "texto \"" << variante << "\"";
    EXPECT_TRUE(ok) << "texto \"" << variante << "\"";
  }
}

}  // namespace

namespace teste {

// One walk serves every instance, NF-e and general alike. Print checks run only when Imprimir is
// set, and parse checks only when Ler is set.
TEST_P(TabelaDeCodigos, SegueARegraDeMapeamento) {
  const CasoEnumerado& c = GetParam();
  // Ordinals are uint8, and n doubles as the first undeclared ordinal; the longest table here,
  // cst2, has 33 entries.
  const auto n = static_cast<std::uint8_t>(c.Textos.size());

  if (c.Imprimir) {
    // Position i in Textos is the text ordinal i must print, including "" where a row holds it.
    for (std::uint8_t i = 0; i < n; ++i) EXPECT_EQ(c.Imprimir(i), c.Textos[i]) << "ordinal " << int(i);
    // Both one past the table and the 255 sentinel must print as "" instead of reading outside the
    // table.
    EXPECT_EQ(c.Imprimir(n), "") << "first undeclared ordinal";
    EXPECT_EQ(c.Imprimir(OrdinalSemValor), "");
  }
  // Print-only cases such as the description tables stop here.
  if (!c.Ler) return;

  for (std::uint8_t i = 0; i < n; ++i) {
    // A SemIdaEVolta ordinal prints a text owned by another row, e.g. CSTIcms cstPart10 prints
    // "10", which parses to cst10. The parse must still succeed but must not return the ordinal
    // itself.
    if (c.SemIdaEVolta.count(i)) {
      bool ok = false;
      EXPECT_NE(c.Ler(ok, c.Textos[i]), i) << "ordinal " << int(i) << " must not round-trip";
      EXPECT_TRUE(ok);
    } else {
      VerificarLeitura(c, c.Textos[i], i);
    }
  }
  // Extra readings are texts only the parser accepts, such as "91" for cstICMSOutraUF, checked in
  // all three cases too.
  for (const auto& [texto, valor] : c.LeiturasExtras) VerificarLeitura(c, texto, valor);

  // No matching row: ok false and the first row's value, whatever ok held.
  for (const std::string& desconhecido : {std::string("#?"), " " + c.Textos.back() + " ",
                                          c.Textos.back() + "x"}) {
    // The padded and suffixed forms of the last text show that parsing neither trims nor matches
    // prefixes. ok starts true, so it must be cleared.
    bool ok = true;
    EXPECT_EQ(c.Ler(ok, desconhecido), c.Padrao) << "texto \"" << desconhecido << "\"";
    EXPECT_FALSE(ok) << "texto \"" << desconhecido << "\"";
  }

  // The empty text is accepted only where a row holds it.
  std::optional<std::uint8_t> vazio;
  // Takes the last round-tripping row whose text is empty. Later steps override it: Tem255 makes
  // "" parse to the sentinel, and an explicit "" extra reading, as in CRT, wins over both.
  for (std::uint8_t i = 0; i < n; ++i)
    if (c.Textos[i].empty() && !c.SemIdaEVolta.count(i)) vazio = i;
  if (c.Tem255) vazio = OrdinalSemValor;
  if (auto it = c.LeiturasExtras.find(""); it != c.LeiturasExtras.end()) vazio = it->second;
  // ok is primed to the opposite of the expected result, so a Ler that leaves ok untouched fails
  // the check below.
  bool ok = !vazio.has_value();
  std::uint8_t r = c.Ler(ok, "");
  EXPECT_EQ(ok, vazio.has_value());
  // With nothing accepting "", the result must be Padrao, e.g. TipoAmbiente gives taProducao.
  EXPECT_EQ(r, vazio.value_or(c.Padrao));
}

}  // namespace teste

namespace {

// General tables run through the same walk as the NF-e ones.
std::vector<CasoEnumerado> CasosGerais() {
  // One list of codes serves both CstPis and CstCofins, since both enumerations print the same 33
  // codes in the same order.
  const std::vector<std::string> cst2 = {"01", "02", "03", "04", "05", "06", "07", "08", "09",
                                         "49", "50", "51", "52", "53", "54", "55", "56", "60",
                                         "61", "62", "63", "64", "65", "66", "67", "70", "71",
                                         "72", "73", "74", "75", "98", "99"};
  // In these tables, the empty text can be a first row (ECFModRef, IndSomaPISST) or a last row
  // (OrigemMercadoria, DeterminacaoBaseIcms). CSTIcmsIdGrupo repeats group ids across ordinals and
  // prints "" for some. Tables marked Tem255 have no empty row, yet "" must parse to 255 with ok
  // true. SituacaoDFe and Modal are parse-only.
  return {
      {.Nome = "TipoAmbiente", .Textos = {"1", "2"}, .Padrao = taProducao,
       .Imprimir = Imp(TipoAmbienteParaTexto), .Ler = Le(TextoParaTipoAmbiente)},
      {.Nome = "TipoEmissao", .Textos = {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
       .Padrao = teNormal, .Imprimir = Imp(TipoEmissaoParaTexto), .Ler = Le(TextoParaTipoEmissao)},
      {.Nome = "ProcessoEmissao", .Textos = {"0", "1", "2", "3"},
       .Padrao = peAplicativoContribuinte, .Imprimir = Imp(ProcessoEmissaoParaTexto),
       .Ler = Le(TextoParaProcessoEmissao)},
      {.Nome = "TipoNFe", .Textos = {"0", "1"}, .Padrao = tnEntrada,
       .Imprimir = Imp(TipoNFeParaTexto), .Ler = Le(TextoParaTipoNFe)},
      {.Nome = "TipoImpressao", .Textos = {"0", "1", "2", "3", "4", "5"}, .Padrao = tiSemGeracao,
       .Imprimir = Imp(TipoImpressaoParaTexto), .Ler = Le(TextoParaTipoImpressao)},
      {.Nome = "IndicadorPagamento", .Textos = {"0", "1", "2", ""}, .Padrao = ipVista,
       .Imprimir = Imp(IndicadorPagamentoParaTexto), .Ler = Le(TextoParaIndicadorPagamento)},
      {.Nome = "DestinoOperacao", .Textos = {"1", "2", "3"}, .Padrao = doInterna,
       .Imprimir = Imp(DestinoOperacaoParaTexto), .Ler = Le(TextoParaDestinoOperacao)},
      {.Nome = "ConsumidorFinal", .Textos = {"0", "1"}, .Padrao = cfNao,
       .Imprimir = Imp(ConsumidorFinalParaTexto), .Ler = Le(TextoParaConsumidorFinal)},
      {.Nome = "PresencaComprador", .Textos = {"0", "1", "2", "3", "4", "5", "9"},
       .Padrao = pcNao, .Imprimir = Imp(PresencaCompradorParaTexto),
       .Ler = Le(TextoParaPresencaComprador)},
      {.Nome = "IndIEDest", .Textos = {"1", "2", "9"}, .Padrao = inContribuinte,
       .Imprimir = Imp(IndIEDestParaTexto), .Ler = Le(TextoParaIndIEDest)},
      // crtRegimeNormal has the rows "" (first, so the default) and "3" (last, so printed).
      {.Nome = "CRT", .Textos = {"1", "2", "3"}, .Padrao = crtRegimeNormal,
       .Imprimir = Imp(CRTParaTexto), .Ler = Le(TextoParaCRT),
       .LeiturasExtras = {{"", crtRegimeNormal}}},
      // Codes run against the ordinals.
      {.Nome = "IndicadorTotal", .Textos = {"1", "0"}, .Padrao = itNaoSomaTotalNFe,
       .Imprimir = Imp(IndicadorTotalParaTexto), .Ler = Le(TextoParaIndicadorTotal)},
      {.Nome = "ECFModRef", .Textos = {"", "2B", "2C", "2D"}, .Padrao = ECFModRefVazio,
       .Imprimir = Imp(ECFModRefParaTexto), .Ler = Le(TextoParaECFModRef)},
      {.Nome = "IndicadorProcesso", .Textos = {"0", "1", "2", "3", "9"}, .Padrao = ipSEFAZ,
       .Imprimir = Imp(IndicadorProcessoParaTexto), .Ler = Le(TextoParaIndicadorProcesso)},
      {.Nome = "IndicadorProcessoDescricao",
       .Textos = {"SEFAZ", "JUSTIÇA FEDERAL", "JUSTIÇA ESTADUAL", "SECEX / RFB", "OUTROS"},
       .Imprimir = Imp(IndicadorProcessoParaDescricao)},

      {.Nome = "OrigemMercadoria",
       .Textos = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ""}, .Padrao = oeNacional,
       .Imprimir = Imp(OrigemMercadoriaParaTexto), .Ler = Le(TextoParaOrigemMercadoria)},
      // Five situations print the plain code and parse only from their own texts.
      {.Nome = "CSTIcms",
       .Textos = {"00", "10", "20", "30", "40", "41", "45", "50", "51", "60", "70", "80", "81",
                  "90", "10", "90", "41", "", "90", "SN", "60", "02", "15", "53", "61"},
       .Padrao = cstVazio, .Imprimir = Imp(CSTIcmsParaTexto), .Ler = Le(TextoParaCSTIcms),
       .LeiturasExtras = {{"91", cstICMSOutraUF}, {"10part", cstPart10}, {"90part", cstPart90},
                          {"41rep", cstRep41}, {"60rep", cstRep60}},
       .SemIdaEVolta = {cstPart10, cstPart90, cstRep41, cstICMSOutraUF, cstRep60}},
      {.Nome = "CSTIcmsIdGrupo",
       .Textos = {"02", "03", "04", "05", "06", "06", "", "06", "07", "08", "09", "10", "11",
                  "12", "10a", "10a", "10b", "", "", "", "10b", "13", "14", "15", "16"},
       .Imprimir = Imp(CSTIcmsParaIdGrupo)},
      {.Nome = "CSOSNIcms",
       .Textos = {"", "101", "102", "103", "201", "202", "203", "300", "400", "500", "900"},
       .Padrao = csosnVazio, .Imprimir = Imp(CSOSNIcmsParaTexto), .Ler = Le(TextoParaCSOSNIcms)},
      {.Nome = "CSOSNIcmsNomeGrupo",
       .Textos = {"", "101", "102", "102", "201", "202", "202", "102", "102", "500", "900"},
       .Imprimir = Imp(CSOSNIcmsParaNomeGrupo)},
      {.Nome = "CSOSNIcmsIdGrupo",
       .Textos = {"", "10c", "10d", "10d", "10e", "10f", "10f", "10d", "10d", "10g", "10h"},
       .Imprimir = Imp(CSOSNIcmsParaIdGrupo)},
      {.Nome = "DeterminacaoBaseIcms", .Textos = {"0", "1", "2", "3", ""},
       .Padrao = dbiMargemValorAgregado, .Imprimir = Imp(DeterminacaoBaseIcmsParaTexto),
       .Ler = Le(TextoParaDeterminacaoBaseIcms)},
      {.Nome = "DeterminacaoBaseIcmsST", .Textos = {"0", "1", "2", "3", "4", "5", "6"},
       .Padrao = dbisPrecoTabelado, .Tem255 = true,
       .Imprimir = Imp(DeterminacaoBaseIcmsSTParaTexto),
       .Ler = Le(TextoParaDeterminacaoBaseIcmsST)},
      {.Nome = "MotivoDesoneracaoICMS",
       .Textos = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "16", "90"},
       .Padrao = mdiTaxi, .Tem255 = true, .Imprimir = Imp(MotivoDesoneracaoICMSParaTexto),
       .Ler = Le(TextoParaMotivoDesoneracaoICMS)},
      {.Nome = "CstIpi",
       .Textos = {"00", "49", "50", "99", "01", "02", "03", "04", "05", "51", "52", "53", "54",
                  "55"},
       .Padrao = ipi00, .Imprimir = Imp(CstIpiParaTexto), .Ler = Le(TextoParaCstIpi)},
      {.Nome = "CstPis", .Textos = cst2, .Padrao = pis01, .Imprimir = Imp(CstPisParaTexto),
       .Ler = Le(TextoParaCstPis)},
      {.Nome = "CstCofins", .Textos = cst2, .Padrao = cof01, .Imprimir = Imp(CstCofinsParaTexto),
       .Ler = Le(TextoParaCstCofins)},
      {.Nome = "IndSomaPISST", .Textos = {"", "0", "1"}, .Padrao = ispNenhum,
       .Imprimir = Imp(IndSomaPISSTParaTexto), .Ler = Le(TextoParaIndSomaPISST)},
      {.Nome = "IndSomaCOFINSST", .Textos = {"", "0", "1"}, .Padrao = iscNenhum,
       .Imprimir = Imp(IndSomaCOFINSSTParaTexto), .Ler = Le(TextoParaIndSomaCOFINSST)},
      {.Nome = "ISSQNcSitTrib", .Textos = {"", "N", "R", "S", "I"}, .Padrao = ISSQNcSitTribVazio,
       .Imprimir = Imp(ISSQNcSitTribParaTexto), .Ler = Le(TextoParaISSQNcSitTrib)},
      {.Nome = "IndISS", .Textos = {"1", "2", "3", "4", "5", "6", "7"}, .Padrao = iiExigivel,
       .Imprimir = Imp(IndISSParaTexto), .Ler = Le(TextoParaIndISS)},
      {.Nome = "IndIncentivo", .Textos = {"1", "2"}, .Padrao = iiSim,
       .Imprimir = Imp(IndIncentivoParaTexto), .Ler = Le(TextoParaIndIncentivo)},
      {.Nome = "RegTribISSQN", .Textos = {"1", "2", "3", "4", "5", "6", "0"},
       .Padrao = RTISSNenhum, .Imprimir = Imp(RegTribISSQNParaTexto),
       .Ler = Le(TextoParaRegTribISSQN)},

      {.Nome = "TipoViaTransp",
       .Textos = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"},
       .Padrao = tvMaritima, .Imprimir = Imp(TipoViaTranspParaTexto),
       .Ler = Le(TextoParaTipoViaTransp)},
      {.Nome = "TipoIntermedio", .Textos = {"1", "2", "3"}, .Padrao = tiContaPropria,
       .Imprimir = Imp(TipoIntermedioParaTexto), .Ler = Le(TextoParaTipoIntermedio)},
      {.Nome = "FormaPagamento",
       .Textos = {"01", "02", "03", "04", "05", "10", "11", "12", "13", "14", "15", "16", "17",
                  "18", "19", "90", "98", "99"},
       .Padrao = fpDinheiro, .Imprimir = Imp(FormaPagamentoParaTexto),
       .Ler = Le(TextoParaFormaPagamento)},
      {.Nome = "FormaPagamentoDescricao",
       .Textos = {"Dinheiro", "Cheque", "Cartão de Crédito", "Cartão de Débito", "Crédito Loja",
                  "Vale Alimentação", "Vale Refeição", "Vale Presente", "Vale Combustível",
                  "Duplicata Mercantil", "Boleto Bancário", "Deposito Bancário",
                  "Pagamento Instantâneo (PIX)", "Transferência Bancária", "Programa Fidelidade",
                  "Sem Pagamento", "Regime Especial NFF", "Outro"},
       .Imprimir = [](std::uint8_t o) {
         // The empty custom text keeps the standard description for fpOutro too; ordinal 18, one
         // past the table, must print "".
         return FormaPagamentoParaDescricao(static_cast<TfscFormaPagamento>(o), "");
       }},
      {.Nome = "BandeiraCartao",
       .Textos = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10",
                  "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
                  "21", "22", "23", "24", "25", "26", "27", "99"},
       .Padrao = bcVisa, .Tem255 = true, .Imprimir = Imp(BandeiraCartaoParaTexto),
       .Ler = Le(TextoParaBandeiraCartao)},
      {.Nome = "BandeiraCartaoDescricao",
       .Textos = {"Visa", "MasterCard", "AmericanExpress", "Sorocred", "Diners Club", "Elo",
                  "Hipercard", "Aura", "Cabal", "Alelo", "BanesCard", "CalCard", "Credz",
                  "Discover", "GoodCard", "GreenCard", "Hiper", "JcB", "Mais", "MaxVan",
                  "Policard", "RedeCompras", "Sodexo", "ValeCard", "Verocheque", "VR", "Ticket",
                  "Outros"},
       .Imprimir = Imp(BandeiraCartaoParaDescricao)},
      {.Nome = "TpIntegra", .Textos = {"", "1", "2"}, .Padrao = tiNaoInformado,
       .Imprimir = Imp(TpIntegraParaTexto), .Ler = Le(TextoParaTpIntegra)},

      {.Nome = "SituacaoDFe", .Textos = {"1", "2", "3", "4"}, .Padrao = snAutorizado,
       .Ler = Le(TextoParaSituacaoDFe)},
      {.Nome = "Modal", .Textos = {"01", "02", "03", "04", "05", "06"}, .Padrao = mdRodoviario,
       .Ler = Le(TextoParaModal)},
      {.Nome = "TipoAutor", .Textos = {"1", "2", "3", "5", "6", "9"}, .Padrao = taEmpresaEmitente,
       .Imprimir = Imp(TipoAutorParaTexto), .Ler = Le(TextoParaTipoAutor)},
      {.Nome = "IndOperacao", .Textos = {"1", "2", "3"}, .Padrao = ioConsultaCSC,
       .Imprimir = Imp(IndOperacaoParaTexto), .Ler = Le(TextoParaIndOperacao)},
  };
}

// Adds the general tables as Geral instances of the TabelaDeCodigos suite.
INSTANTIATE_TEST_SUITE_P(Geral, TabelaDeCodigos, ::testing::ValuesIn(CasosGerais()),
                         teste::NomeDoCaso);

// ---- Cases the walk states only indirectly -------------------------------------------------

TEST(Conversao, CodigosQueImprimemELeemDiferente) {
  // ok is shared across these calls and checked only after "10PART", which parses ignoring case,
  // and after "99", which has no row and falls back to cstVazio.
  bool ok = false;
  EXPECT_EQ(TextoParaCSTIcms(ok, "91"), cstICMSOutraUF);
  // cstICMSOutraUF prints "90", but "90" parses to cst90, so this situation never round-trips.
  EXPECT_EQ(CSTIcmsParaTexto(cstICMSOutraUF), "90");
  EXPECT_EQ(TextoParaCSTIcms(ok, "90"), cst90);
  EXPECT_EQ(TextoParaCSTIcms(ok, "10PART"), cstPart10);
  EXPECT_TRUE(ok);
  EXPECT_EQ(CSTIcmsParaTexto(cstPart10), "10");
  EXPECT_EQ(TextoParaCSTIcms(ok, "10"), cst10);
  EXPECT_EQ(TextoParaCSTIcms(ok, "41"), cst41);
  EXPECT_EQ(TextoParaCSTIcms(ok, "60"), cst60);
  EXPECT_EQ(TextoParaCSTIcms(ok, "99"), cstVazio);
  EXPECT_FALSE(ok);

  // crtRegimeNormal is both CRT's printed "3" and the fallback, yet the fallback on "x" still
  // clears ok.
  EXPECT_EQ(CRTParaTexto(crtRegimeNormal), "3");
  EXPECT_EQ(TextoParaCRT(ok, "x"), crtRegimeNormal);
  EXPECT_FALSE(ok);
  // itSomaTotalNFe is ordinal 0 yet prints "1". A failed parse gives itNaoSomaTotalNFe, ordinal 1,
  // which shows the fallback is the first row's value, not ordinal 0.
  EXPECT_EQ(IndicadorTotalParaTexto(itSomaTotalNFe), "1");
  EXPECT_EQ(TextoParaIndicadorTotal(ok, "7"), itNaoSomaTotalNFe);
  EXPECT_FALSE(ok);
  // RTISSNenhum is the last ordinal, printing "0", yet it is also the fallback for the unknown
  // "9".
  EXPECT_EQ(RegTribISSQNParaTexto(RTISSNenhum), "0");
  EXPECT_EQ(TextoParaRegTribISSQN(ok, "9"), RTISSNenhum);
  EXPECT_FALSE(ok);
}

// Casts 255 to the enumeration type of its argument, giving the sentinel for any enumeration
// without naming its type.
TEST(Conversao, OrdinalSemValor) {
  const auto sem = [](auto tipo) { return static_cast<decltype(tipo)>(OrdinalSemValor); };
  bool ok = false;
  // BandeiraCartao accepts "" as the sentinel with ok true, and the sentinel prints and describes
  // as "".
  EXPECT_EQ(TextoParaBandeiraCartao(ok, ""), sem(bcVisa));
  EXPECT_TRUE(ok);
  EXPECT_EQ(BandeiraCartaoParaTexto(sem(bcVisa)), "");
  EXPECT_EQ(BandeiraCartaoParaDescricao(sem(bcVisa)), "");
  // "28" follows the last numbered code "27" but has no row, so it falls back to bcVisa.
  EXPECT_EQ(TextoParaBandeiraCartao(ok, "28"), bcVisa);
  EXPECT_FALSE(ok);
  // Cast to int so a mismatch prints as a number; "" yields the 255 sentinel.
  EXPECT_EQ(static_cast<int>(TextoParaDeterminacaoBaseIcmsST(ok, "")), 255);
  EXPECT_EQ(DeterminacaoBaseIcmsSTParaTexto(sem(dbisPauta)), "");
  EXPECT_EQ(static_cast<int>(TextoParaMotivoDesoneracaoICMS(ok, "")), 255);
  EXPECT_EQ(MotivoDesoneracaoICMSParaTexto(sem(mdiTaxi)), "");
  // "13" falls in the gap between "12" and "16", so it is unknown.
  EXPECT_EQ(TextoParaMotivoDesoneracaoICMS(ok, "13"), mdiTaxi);
  EXPECT_FALSE(ok);
}

TEST(Conversao, DescricaoDePagamento) {
  // The custom text replaces the description only for fpOutro and only when it is not empty;
  // fpDepositoBancario and fpDinheiro ignore it.
  EXPECT_EQ(FormaPagamentoParaDescricao(fpDepositoBancario, "qualquer"), "Deposito Bancário");
  EXPECT_EQ(FormaPagamentoParaDescricao(fpOutro, ""), "Outro");
  EXPECT_EQ(FormaPagamentoParaDescricao(fpOutro, "Cashback"), "Cashback");
  EXPECT_EQ(FormaPagamentoParaDescricao(fpDinheiro, "Cashback"), "Dinheiro");
  // Ordinal 18, one past fpOutro, describes as "".
  EXPECT_EQ(FormaPagamentoParaDescricao(static_cast<TfscFormaPagamento>(18), ""), "");
}

TEST(Conversao, PercursoDasTabelas) {
  // Value 1 appears twice and "a" and "A" differ only in case, so the test can show which
  // duplicate each direction picks.
  constexpr TLinhaEnumerado tabela[] = {{"a", 2}, {"b", 1}, {"c", 1}, {"A", 3}};
  EXPECT_EQ(EnumeradoParaTexto(1, tabela), "c");  // last row holding the value
  EXPECT_EQ(EnumeradoParaTexto(9, tabela), "");
  bool ok = false;
  EXPECT_EQ(TextoParaEnumerado(ok, "a", tabela), 3);  // last match, case ignored
  EXPECT_TRUE(ok);
  EXPECT_EQ(TextoParaEnumerado(ok, "z", tabela), 2);  // first row's value, not 0
  EXPECT_FALSE(ok);
  ok = true;
  // An empty table has no first row, so the fallback is 0, and ok is cleared even though it
  // started true.
  EXPECT_EQ(TextoParaEnumerado(ok, "z", std::span<const TLinhaEnumerado>()), 0);
  EXPECT_FALSE(ok);

  constexpr std::string_view textos[] = {"x", "y"};
  // The positional variant indexes the array directly, and any ordinal at or past its size, up to
  // 255, gives "".
  EXPECT_EQ(EnumeradoParaTextoPorPosicao(1, textos), "y");
  EXPECT_EQ(EnumeradoParaTextoPorPosicao(2, textos), "");
  EXPECT_EQ(EnumeradoParaTextoPorPosicao(255, textos), "");
}

// ---- States ------------------------------------------------------------------------------

TEST(Conversao, EstadosECodigosIBGE) {
  // All 27 states with their IBGE codes, checked in both directions.
  const std::vector<std::pair<std::string, int>> ufs = {
      {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
      {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
      {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
      {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17}};
  for (const auto& [uf, codigo] : ufs) {
    EXPECT_EQ(SiglaUFParaCodigoUF(uf), codigo) << uf;
    EXPECT_EQ(CodigoUFParaSiglaUF(codigo), uf) << codigo;
  }
  // State lookup is exact, unlike enumeration parsing: lowercase, empty, unknown or padded text
  // gives -1.
  for (std::string_view s : {"sp", "", "EX", "SP "}) EXPECT_EQ(SiglaUFParaCodigoUF(s), -1) << s;
  // Codes with no state, including 0 and negatives, give "".
  for (int c : {0, 90, 91, 99, -1}) EXPECT_EQ(CodigoUFParaSiglaUF(c), "") << c;
}

// ---- Event types and the parser registry ----------------------------------------------

TEST(Conversao, CodigosENomesDosTiposDeEvento) {
  // The unmapped type still has a six-character code, which the length check below relies on.
  EXPECT_EQ(TpEventoParaCodigo(teNaoMapeado), "-99999");
  EXPECT_EQ(TpEventoParaCodigo(teCancSubst), "110112");
  // teCancSubst and teEncerramento share "110112", one of the repeated codes counted below.
  EXPECT_EQ(TpEventoParaCodigo(teEncerramento), "110112");
  EXPECT_EQ(TpEventoParaCodigo(teCTeAutorizado), "000000");
  EXPECT_EQ(TpEventoParaCodigo(teCancInsucessoEntregaCTe), "110191");
  EXPECT_EQ(TpEventoParaNome(teCancSubst), "CancelamentoPorSubstituicao");
  EXPECT_EQ(TpEventoParaNome(teautorizadoRedespIntermed), "AutorizadoRedespIntermed");
  EXPECT_EQ(TpEventoParaNome(teCancInsucessoEntregaCTe), "CancInsucessoEntregaCTe");

  // The only types expected to have an empty name.
  const std::set<TfscTpEvento> semNome = {
      teComprEntrega,      teCancComprEntrega,        teInclusaoDFe,
      teAutorizadoSubstituicao, teAutorizadoAjuste,   teLiberacaoPrazoCancelado,
      tePagamentoOperacao, teConfirmaServMDFe,        teAlteracaoPagtoServMDFe};
  std::map<std::string, int> usos;
  // Walks every declared ordinal: each code must be six characters long, each code's uses are
  // counted, and the name must be empty exactly for the types in semNome.
  for (int i = 0; i < QuantidadeTpEvento; ++i) {
    auto v = static_cast<TfscTpEvento>(i);
    std::string codigo = TpEventoParaCodigo(v);
    EXPECT_EQ(codigo.size(), 6u) << i;
    ++usos[codigo];
    EXPECT_EQ(TpEventoParaNome(v).empty(), semNome.count(v) == 1) << i;
  }
  // Seven codes are shared by two types each.
  int repetidos = 0;
  for (const auto& [codigo, n] : usos) repetidos += n > 1 ? 1 : 0;
  EXPECT_EQ(repetidos, 7);
  // QuantidadeTpEvento itself and 255 are out of range and give "" for both code and name.
  for (int fora : {QuantidadeTpEvento, 255}) {
    EXPECT_EQ(TpEventoParaCodigo(static_cast<TfscTpEvento>(fora)), "");
    EXPECT_EQ(TpEventoParaNome(static_cast<TfscTpEvento>(fora)), "");
  }
}

// Accepts any text, sets ok and returns teGTV, so a call routed to it is easy to recognize.
TfscTpEvento ConversorFalso(bool& ok, std::string_view) {
  ok = true;
  return teGTV;
}

TEST(Conversao, RegistroDeConversoresDeEvento) {
  // The NF-e parser is registered by the foundation's start-up.
  bool ok = false;
  // The family name matches ignoring case, so "nFe" reaches the NF-e parser.
  EXPECT_EQ(TextoParaTpEventoPorDFe(ok, "110111", "nFe"), teCancelamento);
  EXPECT_TRUE(ok);

  // A family keeps its first parser, whatever the case of the later name.
  RegistrarConversorTpEvento(ConversorFalso, "nfe");
  // A second registration under "nfe" must not replace the NF-e parser. "123456" therefore fails
  // with ok false, where the stub would have set it true.
  EXPECT_EQ(TextoParaTpEventoPorDFe(ok, "110111", "NFE"), teCancelamento);
  EXPECT_EQ(TextoParaTpEventoPorDFe(ok, "123456", "NFe"), teNaoMapeado);
  EXPECT_FALSE(ok);

  // An unknown family leaves ok as the caller set it.
  for (bool inicial : {true, false}) {
    ok = inicial;
    // With no parser for "CTe", the result is teNaoMapeado and ok is not touched, checked from
    // both starting values.
    EXPECT_EQ(TextoParaTpEventoPorDFe(ok, "110111", "CTe"), teNaoMapeado);
    EXPECT_EQ(ok, inicial);
  }

  // A new family does take the stub, and the lookup below finds it in lowercase.
  RegistrarConversorTpEvento(ConversorFalso, "TesteRegistro");
  ok = false;
  EXPECT_EQ(TextoParaTpEventoPorDFe(ok, "x", "testeregistro"), teGTV);
  EXPECT_TRUE(ok);
}

// ---- Distribution schemas -----------------------------------------------------------

TEST(Conversao, SchemaDFe) {
  // The name is cut at the first "_", which drops the version and file suffix. The "sch" prefix is
  // optional, and the remaining name matches ignoring case, as "RESNFE_v1" shows.
  const std::vector<std::pair<std::string, TSchemaDFe>> validos = {
      {"resNFe_v1.01.xsd", schresNFe},   {"procEventoNFe_v1.00.xsd", schprocEventoNFe},
      {"schprocNFe", schprocNFe},        {"RESNFE_v1", schresNFe},
      {"procGTVe_v3.00.xsd", schprocGTVe}, {"resEvento", schresEvento}};
  for (const auto& [texto, esperado] : validos) EXPECT_EQ(TextoParaSchemaDFe(texto), esperado) << texto;

  // The message quotes the cut text with "sch" prepended. Because "SCH" is not taken as the
  // prefix, "SCHresNFe" becomes "schSCHresNFe", and both "" and "_x" become "sch".
  const std::vector<std::pair<std::string, std::string>> invalidos = {
      {"SCHresNFe", "\"schSCHresNFe\" não é um valor TSchemaDFe válido."},
      {"", "\"sch\" não é um valor TSchemaDFe válido."},
      {"_x", "\"sch\" não é um valor TSchemaDFe válido."},
      {"xyz_1.00", "\"schxyz\" não é um valor TSchemaDFe válido."}};
  for (const auto& [texto, mensagem] : invalidos) {
    // Each invalid text must throw std::runtime_error. ADD_FAILURE records a missing throw, and
    // any other exception type escapes and fails the test.
    try {
      TextoParaSchemaDFe(texto);
      ADD_FAILURE() << "no error for \"" << texto << "\"";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), mensagem);
    }
  }
}

}  // namespace
}  // namespace vizu
