/*
 * Tests the NF-e code conversions in two ways: a list of CasoEnumerado tables run through the
 * shared TabelaDeCodigos parameterized walk, and plain tests for the cases a table cannot express.
 * In each table, the position in Textos is the ordinal that must print that text. Padrao is the
 * value a failed parse must return, and a case without Ler is only printed. The plain tests cover
 * version numbers, the layout-to-schema mapping, vehicle descriptions built from free codes and
 * the event codes, including their fallbacks for unknown or out-of-range input.
 */
#include "foundation/fiscal/fscConversaoNFe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/foundation/CasosEnumerado.h"

namespace vizu {
namespace {

using teste::CasoEnumerado;
using teste::Imp;
using teste::Le;
using teste::TabelaDeCodigos;

// Built on each call and handed to ValuesIn. Imp and Le adapt each typed conversion to the
// ordinal-based signatures the walk calls. An empty string in Textos is a real code: IndEscala
// ordinal 2 prints "" and the walk expects "" to parse back to ordinal 2.
std::vector<CasoEnumerado> CasosNFe() {
  // The description tables are print-only, and SchemaNFeCodigoEvento holds "" for each schema that
  // has no event code. The two ModalidadeFrete description tables differ only at ordinals 0 and 1,
  // e.g. "0 - EMITENTE" under ve310 against "0 - REMETENTE" under ve400.
  return {
      {.Nome = "FinalidadeNFe", .Textos = {"1", "2", "3", "4"}, .Padrao = fnNormal,
       .Imprimir = Imp(FinalidadeNFeParaTexto), .Ler = Le(TextoParaFinalidadeNFe)},
      {.Nome = "ModeloDF", .Textos = {"55", "65"}, .Padrao = moNFe,
       .Imprimir = Imp(ModeloDFParaTexto), .Ler = Le(TextoParaModeloDF)},
      {.Nome = "VersaoDF", .Textos = {"2.00", "3.00", "3.10", "4.00"},
       .Imprimir = Imp(VersaoDFParaTexto)},
      {.Nome = "VersaoQrCode", .Textos = {"0", "1", "2"}, .Imprimir = Imp(VersaoQrCodeParaTexto)},
      {.Nome = "TipoOperacao", .Textos = {"1", "2", "3", "0"}, .Padrao = toVendaConcessionaria,
       .Imprimir = Imp(TipoOperacaoParaTexto), .Ler = Le(TextoParaTipoOperacao)},
      {.Nome = "CondicaoVeiculo", .Textos = {"1", "2", "3"}, .Padrao = cvAcabado,
       .Imprimir = Imp(CondicaoVeiculoParaTexto), .Ler = Le(TextoParaCondicaoVeiculo)},
      {.Nome = "TipoArma", .Textos = {"0", "1"}, .Padrao = taUsoPermitido,
       .Imprimir = Imp(TipoArmaParaTexto), .Ler = Le(TextoParaTipoArma)},
      {.Nome = "IndEscala", .Textos = {"S", "N", ""}, .Padrao = ieRelevante,
       .Imprimir = Imp(IndEscalaParaTexto), .Ler = Le(TextoParaIndEscala)},
      {.Nome = "ModalidadeFrete", .Textos = {"0", "1", "2", "3", "4", "9"},
       .Padrao = mfContaEmitente, .Imprimir = Imp(ModalidadeFreteParaTexto),
       .Ler = Le(TextoParaModalidadeFrete)},
      {.Nome = "Autorizacao", .Textos = {"0", "1"}, .Padrao = taNaoPermite,
       .Imprimir = Imp(AutorizacaoParaTexto), .Ler = Le(TextoParaAutorizacao)},
      {.Nome = "IndIntermed", .Textos = {"", "0", "1"}, .Padrao = iiSemOperacao,
       .Imprimir = Imp(IndIntermedParaTexto), .Ler = Le(TextoParaIndIntermed)},
      {.Nome = "TpAto", .Textos = {"", "08", "10", "12"}, .Padrao = taNenhum,
       .Imprimir = Imp(TpAtoParaTexto), .Ler = Le(TextoParaTpAto)},
      {.Nome = "IndImport", .Textos = {"0", "1"}, .Padrao = iiNacional,
       .Imprimir = Imp(IndImportParaTexto), .Ler = Le(TextoParaIndImport)},
      {.Nome = "MotRedAdRem", .Textos = {"1", "9"}, .Padrao = motTranspColetivo,
       .Imprimir = Imp(MotRedAdRemParaTexto), .Ler = Le(TextoParaMotRedAdRem)},
      // The three event layouts share one service name, which parses as the last.
      {.Nome = "LayOutServico",
       .Textos = {"NfeRecepcao", "NfeRetRecepcao", "NfeCancelamento", "NfeInutilizacao",
                  "NfeConsultaProtocolo", "NfeStatusServico", "NfeConsultaCadastro",
                  "RecepcaoEvento", "RecepcaoEvento", "RecepcaoEvento", "NfeConsultaDest",
                  "NfeDownloadNF", "NfeAutorizacao", "NfeRetAutorizacao", "AdministrarCSCNFCe",
                  "NFeDistribuicaoDFe", "EventoEPEC"},
       .Padrao = LayNfeRecepcao, .Imprimir = Imp(LayOutParaServico),
       .Ler = Le(ServicoParaLayOut), .SemIdaEVolta = {LayNFeCCe, LayNFeEvento}},
      {.Nome = "SchemaNFeCodigoEvento",
       .Textos = {"", "", "e110111", "", "e110110", "", "", "e110140", "", "", "", "", "", "",
                  "", "", "", "", "", "e110112", "e111500", "e111501", "e111502", "e111503",
                  "e210200", "e210210", "e210220", "e210240", "e110130", "e110131", "e110150"},
       .Imprimir = Imp(SchemaNFeParaCodigoEvento)},
      {.Nome = "SchemaNFeTexto",
       .Textos = {"Erro", "Nfe", "cancNFe", "InutNFe", "EnvCCe", "EnvEventoCancNFe",
                  "EnvConfRecebto", "EnvEPEC", "consReciNFe", "consSitNFe", "consStatServ",
                  "consCad", "envEvento", "consNFeDest", "downloadNFe", "retEnviNFe",
                  "admCscNFCe", "distDFeInt", "eventoEPEC", "CancSubst", "PedProrrog1",
                  "PedProrrog2", "CanPedProrrog1", "CanPedProrrog2", "ManifDestConfirmacao",
                  "ManifDestCiencia", "ManifDestDesconhecimento", "ManifDestOperNaoRealizada",
                  "CompEntrega", "CancCompEntrega", "AtorInteressadoNFe"},
       .Imprimir = Imp(SchemaNFeParaTexto)},
      {.Nome = "CondicaoVeiculoDescricao", .Textos = {"1-ACABADO", "2-INACABADO", "3-SEMI-ACABADO"},
       .Imprimir = Imp(CondicaoVeiculoParaDescricao)},
      {.Nome = "TipoOperacaoDescricao",
       .Textos = {"1-VENDA CONCESSIONÁRIA", "2-FAT. DIRETO CONS. FINAL", "3-VENDA DIRETA",
                  "0-OUTROS"},
       .Imprimir = Imp(TipoOperacaoParaDescricao)},
      {.Nome = "TipoArmaDescricao", .Textos = {"0-USO PERMITIDO", "1-USO RESTRITO"},
       .Imprimir = Imp(TipoArmaParaDescricao)},
      {.Nome = "ModalidadeFreteDescricao310",
       .Textos = {"0 - EMITENTE", "1 - DEST/REM", "2 - TERCEIROS", "3 - PROP/REMT",
                  "4 - PROP/DEST", "9 - SEM FRETE"},
       .Imprimir = [](std::uint8_t o) {
         // Casts the ordinal back to the enumeration and fixes the version at ve310, fitting the
         // two-argument function to the one-argument Imprimir.
         return ModalidadeFreteParaDescricao(static_cast<TfscModalidadeFrete>(o), ve310);
       }},
      {.Nome = "ModalidadeFreteDescricao400",
       .Textos = {"0 - REMETENTE", "1 - DESTINATARIO", "2 - TERCEIROS", "3 - PROP/REMT",
                  "4 - PROP/DEST", "9 - SEM FRETE"},
       .Imprimir = [](std::uint8_t o) {
         // Same adapter with the version fixed at ve400, so ordinal 1 prints "1 - DESTINATARIO"
         // instead of "1 - DEST/REM".
         return ModalidadeFreteParaDescricao(static_cast<TfscModalidadeFrete>(o), ve400);
       }},
  };
}

// Adds these tables as NFe instances of the TabelaDeCodigos suite, each named through
// teste::NomeDoCaso.
INSTANTIATE_TEST_SUITE_P(NFe, TabelaDeCodigos, ::testing::ValuesIn(CasosNFe()),
                         teste::NomeDoCaso);

TEST(ConversaoNFe, VersoesComoNumero) {
  // Numbers map to versions by ranges: 4.0 and above give ve400, 3.1 up to 3.99 give ve310, 3.0 up
  // to 3.09 give ve300, and anything lower, including 0.0 and NaN, falls to ve200.
  const std::vector<std::pair<double, TfscVersaoDF>> casos = {
      {4.0, ve400}, {4.01, ve400}, {3.1, ve310}, {3.99, ve310}, {3.09, ve300}, {3.0, ve300},
      {2.0, ve200}, {1.1, ve200},  {0.0, ve200}, {std::numeric_limits<double>::quiet_NaN(), ve200}};
  for (const auto& [numero, esperado] : casos) {
    bool ok = false;
    EXPECT_EQ(NumeroParaVersaoDF(ok, numero), esperado) << numero;
    // ok must be true even for 0.0 and NaN, so the ve200 fallback counts as success, not failure.
    EXPECT_TRUE(ok);
  }
  EXPECT_DOUBLE_EQ(VersaoDFParaNumero(ve310), 3.1);
  EXPECT_DOUBLE_EQ(VersaoDFParaNumero(ve400), 4.0);
  // Ordinal 4, one past ve400, converts to 0.0 instead of a version number.
  EXPECT_DOUBLE_EQ(VersaoDFParaNumero(static_cast<TfscVersaoDF>(4)), 0.0);
  // Each version's number must parse back to the same version, e.g. ve310 to 3.1 and back to
  // ve310.
  for (auto v : {ve200, ve300, ve310, ve400}) {
    bool ok = false;
    EXPECT_EQ(NumeroParaVersaoDF(ok, VersaoDFParaNumero(v)), v);
  }
  EXPECT_DOUBLE_EQ(VersaoQrCodeParaNumero(veqr200), 2.0);
  // Likewise ordinal 3, past veqr200, gives 0.0.
  EXPECT_DOUBLE_EQ(VersaoQrCodeParaNumero(static_cast<TfscVersaoQrCode>(3)), 0.0);
  EXPECT_EQ(ModeloDFParaNome(moNFCe), "NFCe");
  EXPECT_EQ(ModeloDFParaNome(moNFe), "NFe");
  // Every model other than moNFCe is named "NFe", even the undeclared ordinal 7.
  EXPECT_EQ(ModeloDFParaNome(static_cast<TfscModeloDF>(7)), "NFe");
}

TEST(ConversaoNFe, LayoutsESchemas) {
  // Expected schema for each layout ordinal from 0 to 16. The three event layouts at 7, 8 and 9
  // all map to schenvEvento, and ordinal 12 shares schNfe with ordinal 0.
  const std::vector<TSchemaNFe> esperado = {
      schNfe,         schconsReciNFe, schcancNFe,   schInutNFe,    schconsSitNFe,
      schconsStatServ, schconsCad,    schenvEvento, schenvEvento,  schenvEvento,
      schconsNFeDest, schdownloadNFe, schNfe,       schretEnviNFe, schadmCscNFCe,
      schdistDFeInt,  scheventoEPEC};
  for (std::size_t i = 0; i < esperado.size(); ++i)
    EXPECT_EQ(LayOutParaSchemaNFe(static_cast<TLayOut>(i)), esperado[i]) << i;
  // Ordinal 17, the first past the list, and 255 both fall back to schErro.
  EXPECT_EQ(LayOutParaSchemaNFe(static_cast<TLayOut>(17)), schErro);
  EXPECT_EQ(LayOutParaSchemaNFe(static_cast<TLayOut>(255)), schErro);
  bool ok = false;
  // Service names match ignoring case. The text shared by the three event layouts resolves to
  // LayNFeEventoAN, the one the walk lets round-trip.
  EXPECT_EQ(ServicoParaLayOut(ok, "recepcaoevento"), LayNFeEventoAN);
  EXPECT_TRUE(ok);
}

TEST(ConversaoNFe, DescricoesDeVeiculo) {
  // Known codes give "code-TEXT". Unknown codes glue the input to "NÃO DEFINIDO" or "NÃO DEFINIDA"
  // with no hyphen, e.g. 5 gives "5NÃO DEFINIDO". A one-digit color is padded ("7" gives
  // "07-GRENÁ"), but fuel codes are not normalized, so "019" is unknown. VIN conditions match
  // case, and an unknown VIN condition, like the empty color, yields only the suffix.
  // CondicaoVeiculo ordinal 3, one past its table, gives "".
  const std::vector<std::pair<std::string, std::string>> casos = {
      {RestricaoVeiculoParaDescricao(0), "0-NÃO HÁ"},
      {RestricaoVeiculoParaDescricao(9), "9-OUTRAS"},
      {RestricaoVeiculoParaDescricao(5), "5NÃO DEFINIDO"},
      {RestricaoVeiculoParaDescricao(-1), "-1NÃO DEFINIDO"},
      {CorDENATRANParaDescricao("01"), "01-AMARELO"},
      {CorDENATRANParaDescricao("7"), "07-GRENÁ"},
      {CorDENATRANParaDescricao("16"), "16-FANTASIA"},
      {CorDENATRANParaDescricao("99"), "99NÃO DEFINIDA"},
      {CorDENATRANParaDescricao("AZ"), "AZNÃO DEFINIDA"},
      {CorDENATRANParaDescricao(""), "NÃO DEFINIDA"},
      {CondicaoVINParaDescricao("R"), "R-REMARCADO"},
      {CondicaoVINParaDescricao("N"), "N-NORMAL"},
      {CondicaoVINParaDescricao("r"), "NÃO DEFINIDA"},
      {EspecieVeiculoParaDescricao(5), "05-TRAÇÃO"},
      {EspecieVeiculoParaDescricao(8), "8NÃO DEFINIDA"},
      {TipoVeiculoParaDescricao(1), "01-BICICLETA"},
      {TipoVeiculoParaDescricao(16), "16-CARRO DE MÃO"},
      {TipoVeiculoParaDescricao(26), "26-MOTOR-CASA"},
      {TipoVeiculoParaDescricao(27), "27NÃO DEFINIDO"},
      {TipoVeiculoParaDescricao(0), "0NÃO DEFINIDO"},
      {CombustivelParaDescricao("01"), "01-ÁLCOOL"},
      {CombustivelParaDescricao("10"), "10-DIESEL / GNC"},
      {CombustivelParaDescricao("18"), "18-GASOLINA/ELÉTRICO"},
      {CombustivelParaDescricao("019"), "019NÃO DEFINIDO"},
      {CombustivelParaDescricao("x1"), "x1NÃO DEFINIDO"},
      {CondicaoVeiculoParaDescricao(static_cast<TfscCondicaoVeiculo>(3)), ""},
  };
  // Each pair's first element was computed when the vector was built, so the loop only compares.
  for (const auto& [obtido, esperado] : casos) EXPECT_EQ(obtido, esperado);
}

TEST(ConversaoNFe, CodigosDeEventoDaNFe) {
  // Covers codes from the 110xxx range up to 990xxx. It also covers "-99999" of teNaoMapeado,
  // which must parse with ok true like the others.
  const std::vector<std::pair<std::string, TfscTpEvento>> pares = {
      {"-99999", teNaoMapeado},          {"110110", teCCe},
      {"110111", teCancelamento},        {"110112", teCancSubst},
      {"110140", teEPECNFe},             {"111500", tePedProrrog1},
      {"111501", tePedProrrog2},         {"111502", teCanPedProrrog1},
      {"111503", teCanPedProrrog2},      {"210200", teManifDestConfirmacao},
      {"210210", teManifDestCiencia},    {"210220", teManifDestDesconhecimento},
      {"210240", teManifDestOperNaoRealizada}, {"610600", teRegistroCTe},
      {"610614", teMDFeAutorizadoComCTe}, {"790700", teAverbacaoExportacao},
      {"990900", teVistoriaSuframa},     {"990910", teConfInternalizacao},
      {"110180", teComprEntrega},        {"610554", teRegPasAutMDFeComCte},
      {"610510", teRegPasNfeProMDFe},    {"610615", teCancelamentoMDFeAutComCTe},
      {"610610", teMDFeAutorizado},      {"110130", teComprEntregaNFe},
      {"110131", teCancComprEntregaNFe}, {"110150", teAtorInteressadoNFe},
      {"610130", teComprEntregaCTe},     {"610131", teCancComprEntregaCTe},
      {"610601", teCTeCancelado}};
  // Pins the count at 29, so an added or dropped pair fails here.
  ASSERT_EQ(pares.size(), 29u);
  for (const auto& [codigo, valor] : pares) {
    bool ok = false;
    EXPECT_EQ(TextoParaTpEventoNFe(ok, codigo), valor) << codigo;
    EXPECT_TRUE(ok);
    // Each parsed type prints the same code back.
    EXPECT_EQ(TpEventoParaCodigo(valor), codigo);
  }
  // Unknown codes, the empty text, a neighbouring code and a code with a leading space must all
  // fail, so the parser does no trimming. ok starts true, so the parser must clear it.
  for (std::string_view desconhecido : {"123456", "", "110113", " 110110"}) {
    bool ok = true;
    EXPECT_EQ(TextoParaTpEventoNFe(ok, desconhecido), teNaoMapeado) << desconhecido;
    EXPECT_FALSE(ok);
  }
}

}  // namespace
}  // namespace vizu
