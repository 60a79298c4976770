/*
 * Converts NF-e enumerations to and from their XML code texts through constant tables of
 * TLinhaEnumerado rows, which the detalhe helpers ImprimirPorTabela and LerPorTabela pass to the
 * generic table converters. A local macro generates most of the printing and parsing pairs, while
 * version, QR-code and layout conversions are written out because they also map to numbers,
 * service names or schemas. DANFE description functions read TLinhaCodigo tables keyed by integer
 * codes and, on a miss, fall back to the received text plus a "not defined" suffix. The NF-e event
 * parser is a table lookup that RegistrarConversorTpEventoNFe adds to the shared per-family
 * registry under the name "NFe", where TextoParaTpEventoPorDFe can reach it.
 */
#include "foundation/fiscal/fscConversaoNFe.h"

#include <charconv>

#include "foundation/fiscal/fscConversaoTabela.h"

namespace vizu {

// Generates a printer and a parser from one table. For example, VIZU_CONVERSOES(TfscFinalidadeNFe,
// FinalidadeNFe, kFinalidadeNFe) defines FinalidadeNFeParaTexto and TextoParaFinalidadeNFe; it is
// undefined after its last use so it stays local to this file.
#define VIZU_CONVERSOES(Tipo, Nome, Tabela)                                  \
  std::string Nome##ParaTexto(Tipo v) {                                      \
    return detalhe::ImprimirPorTabela(v, Tabela);                            \
  }                                                                          \
  Tipo TextoPara##Nome(bool& ok, std::string_view s) {                       \
    return detalhe::LerPorTabela<Tipo>(ok, s, Tabela);                       \
  }

namespace {

// Each row pairs the code text written in the XML with the enumerator it stands for; the row order
// does not have to follow the enumerator order.
constexpr TLinhaEnumerado kFinalidadeNFe[] = {
    {"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao}};
constexpr TLinhaEnumerado kModeloDF[] = {{"55", moNFe}, {"65", moNFCe}};
constexpr TLinhaEnumerado kVersaoDF[] = {
    {"2.00", ve200}, {"3.00", ve300}, {"3.10", ve310}, {"4.00", ve400}};
constexpr TLinhaEnumerado kVersaoQrCode[] = {{"0", veqr000}, {"1", veqr100}, {"2", veqr200}};
// toOutros is coded "0" and listed last, so codes and ordinals differ here: toVendaConcessionaria,
// ordinal 0, is "1".
constexpr TLinhaEnumerado kTipoOperacao[] = {{"1", toVendaConcessionaria},
                                             {"2", toFaturamentoDireto},
                                             {"3", toVendaDireta},
                                             {"0", toOutros}};
constexpr TLinhaEnumerado kCondicaoVeiculo[] = {
    {"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado}};
constexpr TLinhaEnumerado kTipoArma[] = {{"0", taUsoPermitido}, {"1", taUsoRestrito}};
// ieNenhum is paired with the empty text, so "no indicator" prints as "" instead of a code.
constexpr TLinhaEnumerado kIndEscala[] = {
    {"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum}};
constexpr TLinhaEnumerado kModalidadeFrete[] = {
    {"0", mfContaEmitente},    {"1", mfContaDestinatario},   {"2", mfContaTerceiros},
    {"3", mfProprioRemetente}, {"4", mfProprioDestinatario}, {"9", mfSemFrete}};
constexpr TLinhaEnumerado kAutorizacao[] = {{"0", taNaoPermite}, {"1", taPermite}};
// Here too the empty text stands for the value meaning "none", iiSemOperacao.
constexpr TLinhaEnumerado kIndIntermed[] = {{"", iiSemOperacao},
                                            {"0", iiOperacaoSemIntermediador},
                                            {"1", iiOperacaoComIntermediador}};
// The codes keep their leading zero ("08"), so they must be compared as text, not as numbers.
constexpr TLinhaEnumerado kTpAto[] = {{"", taNenhum},
                                      {"08", taTermoAcordo},
                                      {"10", taRegimeEspecial},
                                      {"12", taAutorizacaoEspecifica}};
constexpr TLinhaEnumerado kIndImport[] = {{"0", iiNacional}, {"1", iiImportado}};
constexpr TLinhaEnumerado kMotRedAdRem[] = {{"1", motTranspColetivo}, {"9", motOutros}};

constexpr TLinhaEnumerado kServicos[] = {
    {"NfeRecepcao", LayNfeRecepcao},
    {"NfeRetRecepcao", LayNfeRetRecepcao},
    {"NfeCancelamento", LayNfeCancelamento},
    {"NfeInutilizacao", LayNfeInutilizacao},
    {"NfeConsultaProtocolo", LayNfeConsulta},
    {"NfeStatusServico", LayNfeStatusServico},
    {"NfeConsultaCadastro", LayNfeCadastro},
    {"RecepcaoEvento", LayNFeCCe},
    {"RecepcaoEvento", LayNFeEvento},
    {"RecepcaoEvento", LayNFeEventoAN},
    {"NfeConsultaDest", LayNFeConsNFeDest},
    {"NfeDownloadNF", LayNFeDownloadNFe},
    {"NfeAutorizacao", LayNfeAutorizacao},
    {"NfeRetAutorizacao", LayNfeRetAutorizacao},
    {"AdministrarCSCNFCe", LayAdministrarCSCNFCe},
    {"NFeDistribuicaoDFe", LayDistDFeInt},
    {"EventoEPEC", LayNFCeEPEC}};

// Indexed by the ordinal of TLayOut.
constexpr TSchemaNFe kSchemasLayOut[] = {
    schNfe,         schconsReciNFe, schcancNFe,     schInutNFe,     schconsSitNFe,
    schconsStatServ, schconsCad,    schenvEvento,   schenvEvento,   schenvEvento,
    schconsNFeDest, schdownloadNFe, schNfe,         schretEnviNFe,  schadmCscNFCe,
    schdistDFeInt,  scheventoEPEC};

// Indexed by the ordinal of TSchemaNFe.
constexpr std::string_view kNomesSchemaNFe[] = {
    "schErro",
    "schNfe",
    "schcancNFe",
    "schInutNFe",
    "schEnvCCe",
    "schEnvEventoCancNFe",
    "schEnvConfRecebto",
    "schEnvEPEC",
    "schconsReciNFe",
    "schconsSitNFe",
    "schconsStatServ",
    "schconsCad",
    "schenvEvento",
    "schconsNFeDest",
    "schdownloadNFe",
    "schretEnviNFe",
    "schadmCscNFCe",
    "schdistDFeInt",
    "scheventoEPEC",
    "schCancSubst",
    "schPedProrrog1",
    "schPedProrrog2",
    "schCanPedProrrog1",
    "schCanPedProrrog2",
    "schManifDestConfirmacao",
    "schManifDestCiencia",
    "schManifDestDesconhecimento",
    "schManifDestOperNaoRealizada",
    "schCompEntrega",
    "schCancCompEntrega",
    "schAtorInteressadoNFe"};

// Only event schemas have rows; each code carries an "e" prefix before the six-digit event code.
constexpr TLinhaEnumerado kCodigoEventoSchema[] = {
    {"e110111", schcancNFe},
    {"e110110", schEnvCCe},
    {"e110140", schEnvEPEC},
    {"e110112", schCancSubst},
    {"e111500", schPedProrrog1},
    {"e111501", schPedProrrog2},
    {"e111502", schCanPedProrrog1},
    {"e111503", schCanPedProrrog2},
    {"e210200", schManifDestConfirmacao},
    {"e210210", schManifDestCiencia},
    {"e210220", schManifDestDesconhecimento},
    {"e210240", schManifDestOperNaoRealizada},
    {"e110130", schCompEntrega},
    {"e110131", schCancCompEntrega},
    {"e110150", schAtorInteressadoNFe}};

// Holds only the event codes this family accepts, and "-99999" parses to teNaoMapeado; codes from
// other families, such as CT-e-only ones, fail to parse here.
constexpr TLinhaEnumerado kTpEventoNFe[] = {
    {"-99999", teNaoMapeado},
    {"110110", teCCe},
    {"110111", teCancelamento},
    {"110112", teCancSubst},
    {"110140", teEPECNFe},
    {"111500", tePedProrrog1},
    {"111501", tePedProrrog2},
    {"111502", teCanPedProrrog1},
    {"111503", teCanPedProrrog2},
    {"210200", teManifDestConfirmacao},
    {"210210", teManifDestCiencia},
    {"210220", teManifDestDesconhecimento},
    {"210240", teManifDestOperNaoRealizada},
    {"610600", teRegistroCTe},
    {"610614", teMDFeAutorizadoComCTe},
    {"790700", teAverbacaoExportacao},
    {"990900", teVistoriaSuframa},
    {"990910", teConfInternalizacao},
    {"110180", teComprEntrega},
    {"610554", teRegPasAutMDFeComCte},
    {"610510", teRegPasNfeProMDFe},
    {"610615", teCancelamentoMDFeAutComCTe},
    {"610610", teMDFeAutorizado},
    {"110130", teComprEntregaNFe},
    {"110131", teCancComprEntregaNFe},
    {"110150", teAtorInteressadoNFe},
    {"610130", teComprEntregaCTe},
    {"610131", teCancComprEntregaCTe},
    {"610601", teCTeCancelado}};
// Ties the row count to 29 at compile time, so adding or removing an event row also requires
// changing this number.
static_assert(std::size(kTpEventoNFe) == 29);

// ---- DANFE descriptions --------------------------------------------------------------

struct TLinhaCodigo {
  // Used where the source value is a plain integer code instead of an enumeration; the texts
  // already include their "NN-" prefix, so they print as they are.
  int Codigo;
  std::string_view Texto;
};

constexpr TLinhaCodigo kRestricaoVeiculo[] = {
    {0, "0-NÃO HÁ"},          {1, "1-ALIENAÇÃO FIDUCIÁRIA"}, {2, "2-RESERVA DE DOMICÍLIO"},
    {3, "3-RESERVA DE DOMÍNIO"}, {4, "4-PENHOR DE VEÍCULOS"}, {9, "9-OUTRAS"}};
constexpr TLinhaCodigo kCorDENATRAN[] = {
    {1, "01-AMARELO"}, {2, "02-AZUL"},    {3, "03-BEGE"},     {4, "04-BRANCA"},
    {5, "05-CINZA"},   {6, "06-DOURADA"}, {7, "07-GRENÁ"},    {8, "08-LARANJA"},
    {9, "09-MARROM"},  {10, "10-PRATA"},  {11, "11-PRETA"},   {12, "12-ROSA"},
    {13, "13-ROXA"},   {14, "14-VERDE"},  {15, "15-VERMELHA"}, {16, "16-FANTASIA"}};
constexpr TLinhaCodigo kEspecieVeiculo[] = {
    {1, "01-PASSAGEIRO"}, {2, "02-CARGA"},    {3, "03-MISTO"},   {4, "04-CORRIDA"},
    {5, "05-TRAÇÃO"},     {6, "06-ESPECIAL"}, {7, "07-COLEÇÃO"}};
constexpr TLinhaCodigo kTipoVeiculo[] = {
    {1, "01-BICICLETA"},        {2, "02-CICLOMOTOR"},       {3, "03-MOTONETA"},
    {4, "04-MOTOCICLETA"},      {5, "05-TRICICLO"},         {6, "06-AUTOMÓVEL"},
    {7, "07-MICROONIBUS"},      {8, "08-ONIBUS"},           {9, "09-BONDE"},
    {10, "10-REBOQUE"},         {11, "11-SEMI-REBOQUE"},    {12, "12-CHARRETE"},
    {13, "13-CAMIONETA"},       {14, "14-CAMINHÃO"},        {15, "15-CARROÇA"},
    {16, "16-CARRO DE MÃO"},    {17, "17-CAMINHÃO TRATOR"}, {18, "18-TRATOR DE RODAS"},
    {19, "19-TRATOR DE ESTEIRAS"}, {20, "20-TRATOR MISTO"}, {21, "21-QUADRICICLO"},
    {22, "22-CHASSI/PLATAFORMA"}, {23, "23-CAMINHONETE"},   {24, "24-SIDE-CAR"},
    {25, "25-UTILITÁRIO"},      {26, "26-MOTOR-CASA"}};
constexpr TLinhaCodigo kCombustivel[] = {
    {1, "01-ÁLCOOL"},            {2, "02-GASOLINA"},            {3, "03-DIESEL"},
    {4, "04-GASOGÊNIO"},         {5, "05-GÁS METANO"},          {6, "06-ELETRICO/F INTERNA"},
    {7, "07-ELETRICO/F EXTERNA"}, {8, "08-GASOLINA/GNC"},       {9, "09-ÁLCOOL/GNC"},
    {10, "10-DIESEL / GNC"},     {11, "11-VIDE CAMPO OBSERVAÇÃO"}, {12, "12-ÁLCOOL/GNV"},
    {13, "13-GASOLINA/GNV"},     {14, "14-DIESEL/GNV"},         {15, "15-GÁS NATURAL VEICULAR"},
    {16, "16-ÁLCOOL/GASOLINA"},  {17, "17-GASOLINA/ÁLCOOL/GNV"}, {18, "18-GASOLINA/ELÉTRICO"}};

constexpr TLinhaEnumerado kCondicaoVeiculoDescricao[] = {
    {"1-ACABADO", cvAcabado}, {"2-INACABADO", cvInacabado}, {"3-SEMI-ACABADO", cvSemiAcabado}};
constexpr TLinhaEnumerado kTipoOperacaoDescricao[] = {
    {"1-VENDA CONCESSIONÁRIA", toVendaConcessionaria},
    {"2-FAT. DIRETO CONS. FINAL", toFaturamentoDireto},
    {"3-VENDA DIRETA", toVendaDireta},
    {"0-OUTROS", toOutros}};
constexpr TLinhaEnumerado kTipoArmaDescricao[] = {
    {"0-USO PERMITIDO", taUsoPermitido}, {"1-USO RESTRITO", taUsoRestrito}};
// Labels for layouts below 4.00; the table for 4.00 differs only for codes 0 and 1 (EMITENTE and
// DEST/REM against REMETENTE and DESTINATARIO).
constexpr TLinhaEnumerado kModalidadeFreteDescricao[] = {
    {"0 - EMITENTE", mfContaEmitente},       {"1 - DEST/REM", mfContaDestinatario},
    {"2 - TERCEIROS", mfContaTerceiros},     {"3 - PROP/REMT", mfProprioRemetente},
    {"4 - PROP/DEST", mfProprioDestinatario}, {"9 - SEM FRETE", mfSemFrete}};
constexpr TLinhaEnumerado kModalidadeFreteDescricao400[] = {
    {"0 - REMETENTE", mfContaEmitente},      {"1 - DESTINATARIO", mfContaDestinatario},
    {"2 - TERCEIROS", mfContaTerceiros},     {"3 - PROP/REMT", mfProprioRemetente},
    {"4 - PROP/DEST", mfProprioDestinatario}, {"9 - SEM FRETE", mfSemFrete}};

// Scans linearly and returns the first match; every table text is non-empty, so an empty view can
// only mean the code was not found.
template <std::size_t N>
std::string_view ProcurarCodigo(const TLinhaCodigo (&tabela)[N], int codigo) {
  for (const auto& l : tabela)
    if (l.Codigo == codigo) return l.Texto;
  return {};
}

// The whole text as a decimal integer; 0 when it is not one.
int InteiroOuZero(std::string_view s) {
  // std::from_chars does not accept a leading '+', so it is removed first; "+7" then parses as 7.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int r = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), r);
  // The whole text must be consumed: "7a", "" and values out of int range all give 0, which no
  // description table contains, so they end in the fallback text.
  if (ec != std::errc() || p != s.data() + s.size()) return 0;
  return r;
}

// On a miss the received text is followed directly by the suffix with no separator: restriction
// code 5 gives "5NÃO DEFINIDO".
template <std::size_t N>
std::string DescricaoOuNaoDefinido(const TLinhaCodigo (&tabela)[N], int codigo,
                                   std::string_view recebido, std::string_view sufixo) {
  std::string_view t = ProcurarCodigo(tabela, codigo);
  if (!t.empty()) return std::string(t);
  return std::string(recebido) + std::string(sufixo);
}

}  // namespace

VIZU_CONVERSOES(TfscFinalidadeNFe, FinalidadeNFe, kFinalidadeNFe)
VIZU_CONVERSOES(TfscModeloDF, ModeloDF, kModeloDF)

std::string ModeloDFParaNome(TfscModeloDF v) {
  return v == moNFCe ? "NFCe" : "NFe";
}

std::string VersaoDFParaTexto(TfscVersaoDF v) {
  return detalhe::ImprimirPorTabela(v, kVersaoDF);
}

double VersaoDFParaNumero(TfscVersaoDF v) {
  constexpr double kNumeros[] = {2.0, 3.0, 3.1, 4.0};
  // The ordinal indexes the array directly, and the bounds check turns any ordinal past ve400 into
  // 0.0.
  return v < std::size(kNumeros) ? kNumeros[v] : 0.0;
}

// Thresholds are tested from highest to lowest, so the first hit wins: 3.05 gives ve300, 3.1 gives
// ve310 and 4.5 gives ve400.
TfscVersaoDF NumeroParaVersaoDF(bool& ok, double numero) {
  ok = true;
  if (numero >= 4.0) return ve400;
  if (numero >= 3.1) return ve310;
  if (numero >= 3.0) return ve300;
  return ve200;
}

std::string VersaoQrCodeParaTexto(TfscVersaoQrCode v) {
  return detalhe::ImprimirPorTabela(v, kVersaoQrCode);
}

double VersaoQrCodeParaNumero(TfscVersaoQrCode v) {
  // The ordinal is the version number itself, so veqr100 gives 1.0; values past veqr200 give 0.0.
  return v <= veqr200 ? static_cast<double>(v) : 0.0;
}

VIZU_CONVERSOES(TfscTipoOperacao, TipoOperacao, kTipoOperacao)
VIZU_CONVERSOES(TfscCondicaoVeiculo, CondicaoVeiculo, kCondicaoVeiculo)
VIZU_CONVERSOES(TfscTipoArma, TipoArma, kTipoArma)
VIZU_CONVERSOES(TfscIndEscala, IndEscala, kIndEscala)
VIZU_CONVERSOES(TfscModalidadeFrete, ModalidadeFrete, kModalidadeFrete)
VIZU_CONVERSOES(TAutorizacao, Autorizacao, kAutorizacao)
VIZU_CONVERSOES(TindIntermed, IndIntermed, kIndIntermed)
VIZU_CONVERSOES(TtpAto, TpAto, kTpAto)
VIZU_CONVERSOES(TindImport, IndImport, kIndImport)
VIZU_CONVERSOES(TmotRedAdRem, MotRedAdRem, kMotRedAdRem)

#undef VIZU_CONVERSOES

std::string LayOutParaServico(TLayOut v) {
  return detalhe::ImprimirPorTabela(v, kServicos);
}

TLayOut ServicoParaLayOut(bool& ok, std::string_view s) {
  return detalhe::LerPorTabela<TLayOut>(ok, s, kServicos);
}

TSchemaNFe LayOutParaSchemaNFe(TLayOut v) {
  // The array is indexed by the TLayOut ordinal; an ordinal outside it gives schErro instead of
  // reading past the end.
  return v < std::size(kSchemasLayOut) ? kSchemasLayOut[v] : schErro;
}

std::string SchemaNFeParaTexto(TSchemaNFe v) {
  std::string nome = EnumeradoParaTextoPorPosicao(v, kNomesSchemaNFe);
  // Removes the first three characters of the enumerator name, so schErro gives "Erro"; any name
  // of three characters or fewer, including an empty one, gives "".
  return nome.size() > 3 ? nome.substr(3) : std::string();
}

std::string SchemaNFeParaCodigoEvento(TSchemaNFe v) {
  return detalhe::ImprimirPorTabela(v, kCodigoEventoSchema);
}

std::string RestricaoVeiculoParaDescricao(int codigo) {
  return DescricaoOuNaoDefinido(kRestricaoVeiculo, codigo, std::to_string(codigo),
                                "NÃO DEFINIDO");
}

std::string CorDENATRANParaDescricao(std::string_view codigo) {
  // The original text, not the parsed number, goes into the fallback, so leading zeros survive:
  // "01" gives "01-AMARELO", "17" gives "17NÃO DEFINIDA" and "x" gives "xNÃO DEFINIDA".
  return DescricaoOuNaoDefinido(kCorDENATRAN, InteiroOuZero(codigo), codigo, "NÃO DEFINIDA");
}

std::string CondicaoVeiculoParaDescricao(TfscCondicaoVeiculo v) {
  return detalhe::ImprimirPorTabela(v, kCondicaoVeiculoDescricao);
}

std::string CondicaoVINParaDescricao(std::string_view condicao) {
  // Matching is exact and case-sensitive, so "r" falls through to "NÃO DEFINIDA".
  if (condicao == "R") return "R-REMARCADO";
  if (condicao == "N") return "N-NORMAL";
  return "NÃO DEFINIDA";
}

std::string EspecieVeiculoParaDescricao(int codigo) {
  return DescricaoOuNaoDefinido(kEspecieVeiculo, codigo, std::to_string(codigo),
                                "NÃO DEFINIDA");
}

std::string TipoVeiculoParaDescricao(int codigo) {
  return DescricaoOuNaoDefinido(kTipoVeiculo, codigo, std::to_string(codigo), "NÃO DEFINIDO");
}

std::string CombustivelParaDescricao(std::string_view codigo) {
  return DescricaoOuNaoDefinido(kCombustivel, InteiroOuZero(codigo), codigo, "NÃO DEFINIDO");
}

std::string TipoOperacaoParaDescricao(TfscTipoOperacao v) {
  return detalhe::ImprimirPorTabela(v, kTipoOperacaoDescricao);
}

std::string TipoArmaParaDescricao(TfscTipoArma v) {
  return detalhe::ImprimirPorTabela(v, kTipoArmaDescricao);
}

std::string ModalidadeFreteParaDescricao(TfscModalidadeFrete modFrete, TfscVersaoDF versao) {
  // Versions ve200 to ve310 use the older labels; ve400 and any higher ordinal use the 4.00 ones.
  if (versao < ve400) return detalhe::ImprimirPorTabela(modFrete, kModalidadeFreteDescricao);
  return detalhe::ImprimirPorTabela(modFrete, kModalidadeFreteDescricao400);
}

TfscTpEvento TextoParaTpEventoNFe(bool& ok, std::string_view s) {
  return detalhe::LerPorTabela<TfscTpEvento>(ok, s, kTpEventoNFe);
}

void RegistrarConversorTpEventoNFe() {
  // Because registration ignores a repeated family name, calling this again leaves a single "NFE"
  // entry in the registry.
  RegistrarConversorTpEvento(TextoParaTpEventoNFe, "NFe");
}

}  // namespace vizu
