// States, event types, the registry of event-code parsers and the schemas of
// the distribution service.
#include <array>
#include <stdexcept>
#include <vector>

#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscConversao.h"

namespace vizu {

// ---- States ------------------------------------------------------------------------------

namespace {

// Pairs a state abbreviation with its numeric state code.
struct TLinhaUF {
  std::string_view Sigla;
  int Codigo;
};

// Both abbreviations and codes are unique in this table, so the linear searches below find at most
// one row in either direction.
constexpr TLinhaUF kUFs[] = {
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17}};

}  // namespace

// The comparison is exact and case-sensitive: "SP" gives 35, while "sp" or any text not in the
// table gives -1.
int SiglaUFParaCodigoUF(std::string_view UF) {
  for (const auto& l : kUFs)
    if (l.Sigla == UF) return l.Codigo;
  return -1;
}

// An unknown code such as 99 gives an empty string rather than an error.
std::string CodigoUFParaSiglaUF(int codigo) {
  for (const auto& l : kUFs)
    if (l.Codigo == codigo) return std::string(l.Sigla);
  return {};
}

// ---- Event types --------------------------------------------------------------------------

namespace {

// Indexed by the ordinal of TfscTpEvento.
constexpr std::array<std::string_view, QuantidadeTpEvento> kCodigosTpEvento = {
    "-99999", "110110", "110111", "210200", "210210", "210220", "210240", "110112", "110113",
    "110114", "110160", "310620", "510620", "110140", "610600", "610501", "610550", "610601",
    "610611", "990900", "111500", "111501", "111502", "111503", "411500", "411501", "411502",
    "411503", "610500", "990910", "000000", "610610", "610110", "110170", "310610", "110115",
    "310611", "610614", "610510", "610514", "610554", "610615", "790700", "240130", "240131",
    "240140", "240150", "240160", "240170", "440130", "440140", "440150", "440160", "110112",
    "110116", "110180", "110181", "110115", "240140", "240150", "240170", "110116", "110117",
    "310112", "110130", "110131", "110150", "610130", "610131", "110117", "110118", "610111",
    "110190", "110191"};

// Has the same positions as the code array above, one per TfscTpEvento ordinal; positions left
// empty carry no name.
constexpr std::array<std::string_view, QuantidadeTpEvento> kNomesTpEvento = {
    "NaoMapeado",
    "CCe",
    "Cancelamento",
    "ManifDestConfirmacao",
    "ManifDestCiencia",
    "ManifDestDesconhecimento",
    "ManifDestOperNaoRealizada",
    "Encerramento",
    "EPEC",
    "InclusaoCondutor",
    "MultiModal",
    "RegistroPassagem",
    "RegistroPassagemBRId",
    "EPECNFe",
    "RegistroCTe",
    "RegistroPassagemNFeCancelado",
    "RegistroPassagemNFeRFID",
    "CTeCancelado",
    "MDFeCancelado",
    "VistoriaSuframa",
    "PedProrrog1",
    "PedProrrog2",
    "CanPedProrrog1",
    "CanPedProrrog2",
    "EventoFiscoPP1",
    "EventoFiscoPP2",
    "EventoFiscoCPP1",
    "EventoFiscoCPP2",
    "RegistroPassagemNFe",
    "ConfInternalizacao",
    "CTeAutorizado",
    "MDFeAutorizado",
    "PrestDesacordo",
    "GTV",
    "MDFeAutorizado2",
    "NaoEmbarque",
    "MDFeCancelado2",
    "MDFeAutorizadoComCTe",
    "RegPasNfeProMDFe",
    "RegPasNfeProMDFeCte",
    "RegPasAutMDFeComCte",
    "CancelamentoMDFeAutComCTe",
    "AverbacaoExportacao",
    "AutCteComplementar",
    "CancCteComplementar",
    "CTeSubstituicao",
    "CTeAnulacao",
    "LiberacaoEPEC",
    "LiberacaoPrazoCanc",
    "AutorizadoRedespacho",
    "AutorizadoRedespIntermed",
    "AutorizadoSubcontratacao",
    "AutorizadoServMultimodal",
    "CancelamentoPorSubstituicao",
    "AlteracaoPoltrona",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "ExcessoBagagem",
    "EncerramentoFisco",
    "ComprEntregaNFe",
    "CancComprEntregaNFe",
    "AtorInteressadoNFe",
    "ComprEntregaCTe",
    "CancComprEntregaCTe",
    "",
    "",
    "CancPrestDesacordo",
    "InsucessoEntregaCTe",
    "CancInsucessoEntregaCTe"};

}  // namespace

// Looks the value up by ordinal, so an enumerator appended to TfscTpEvento needs a row at the same
// position in both arrays.
std::string TpEventoParaCodigo(TfscTpEvento v) {
  return EnumeradoParaTextoPorPosicao(v, kCodigosTpEvento);
}

std::string TpEventoParaNome(TfscTpEvento v) {
  return EnumeradoParaTextoPorPosicao(v, kNomesTpEvento);
}

// ---- Registry of event-code parsers -----------------------------------------------

namespace {

// A function-local static is built on first use, so registrations that run during start-up find
// the vector ready whatever the order of static initialisation; registering, parsing and freeing
// all share this one instance.
std::vector<TStrToTpEventoDFe>& RegistroConversores() {
  static std::vector<TStrToTpEventoDFe> registro;
  return registro;
}

}  // namespace

// The family name is upper-cased, so "nfe" and "NFe" are the same family; only the first
// registration for a name is kept, and a later call with a different converter is silently
// ignored.
void RegistrarConversorTpEvento(TStrToTpEvento conversor, std::string_view nomeDFe) {
  std::string nome = MaiusculasASCII(nomeDFe);
  auto& registro = RegistroConversores();
  for (const auto& e : registro)
    if (e.NomeDFe == nome) return;
  registro.push_back(TStrToTpEventoDFe{conversor, std::move(nome)});
}

// With duplicates refused at registration, at most one entry matches; entries with a null function
// are skipped. When nothing matches, the result stays teNaoMapeado and ok keeps whatever value the
// caller gave it.
TfscTpEvento TextoParaTpEventoPorDFe(bool& ok, std::string_view s, std::string_view nomeDFe) {
  TfscTpEvento r = teNaoMapeado;
  std::string nome = MaiusculasASCII(nomeDFe);
  for (const auto& e : RegistroConversores())
    if (e.NomeDFe == nome && e.StrToTpEventoMethod != nullptr) r = e.StrToTpEventoMethod(ok, s);
  return r;
}

namespace detalhe {
// After this, every lookup yields teNaoMapeado until converters are registered again.
void LiberarConversoresTpEvento() {
  RegistroConversores().clear();
}
}  // namespace detalhe

// ---- Distribution schemas -----------------------------------------------------------

namespace {

// The position of each name is cast directly to TSchemaDFe, so this order must follow the
// enumeration's ordinals.
constexpr std::string_view kNomesSchemaDFe[] = {
    "schresNFe",    "schresEvento",     "schprocNFe",   "schprocEventoNFe", "schresCTe",
    "schprocCTe",   "schprocCTeOS",     "schprocEventoCTe", "schresMDFe",   "schprocMDFe",
    "schprocEventoMDFe", "schresBPe",   "schprocBPe",   "schprocEventoBPe", "schprocGTVe"};

}  // namespace

// Keeps the text before the first '_' (the whole text if there is none) and adds "sch" unless the
// text already starts with lower-case "sch", then compares without case. "resNFe_v1.01.xsd"
// becomes "schresNFe" and gives ordinal 0, but "SCHresNFe" becomes "schSCHresNFe", matches nothing
// and throws std::runtime_error.
TSchemaDFe TextoParaSchemaDFe(std::string_view s) {
  std::string nome(s.substr(0, s.find('_')));
  if (nome.compare(0, 3, "sch") != 0) nome = "sch" + nome;
  for (std::size_t i = 0; i < std::size(kNomesSchemaDFe); ++i)
    if (IgualSemCaixa(kNomesSchemaDFe[i], nome)) return static_cast<TSchemaDFe>(i);
  throw std::runtime_error("\"" + nome + "\" não é um valor TSchemaDFe válido.");
}

}  // namespace vizu
