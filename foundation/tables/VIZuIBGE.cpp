/*
 * Loads Brazil's federative units and municipalities into TVIZuIBGE, which derives from TVIZuHTTP,
 * from one of three sources: a pipe-separated cache file read once, the localidades REST service,
 * or a carried list used when a download cannot be made. The component keeps three lists:
 * fListaUFs, fListaCidades for everything loaded, and fCidades for the current search result. The
 * Buscar* methods call ObterCidades, which calls ObterUFs (and so CarregarCache), then Baixar,
 * then SalvarCache. The lists track their sort state, so Find sorts lazily and can reorder items
 * behind earlier indices. Indicator requests fill Area and Populacao.
 */
#include "foundation/tables/VIZuIBGE.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>
#include <vector>

#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilFilesIO.h"

namespace vizu {

namespace {

namespace fs = std::filesystem;
using JsonOrdenado = nlohmann::ordered_json;

// ObterUFs skips the download once the UF list holds at least this many entries.
constexpr int kTotalUFs = 27;

// The federative units, for the carried municipality list (which names only
// their abbreviations).
struct UnidadeFederativa {
  std::int32_t cod;
  const char* sigla;
  const char* nome;
  const char* siglaRegiao;
  const char* regiao;
};

// CarregarListaEmbutida adds each of these whose code is not yet in the UF list.
constexpr UnidadeFederativa kUnidades[] = {
    {11, "RO", "Rondônia", "N", "Norte"},
    {12, "AC", "Acre", "N", "Norte"},
    {13, "AM", "Amazonas", "N", "Norte"},
    {14, "RR", "Roraima", "N", "Norte"},
    {15, "PA", "Pará", "N", "Norte"},
    {16, "AP", "Amapá", "N", "Norte"},
    {17, "TO", "Tocantins", "N", "Norte"},
    {21, "MA", "Maranhão", "NE", "Nordeste"},
    {22, "PI", "Piauí", "NE", "Nordeste"},
    {23, "CE", "Ceará", "NE", "Nordeste"},
    {24, "RN", "Rio Grande do Norte", "NE", "Nordeste"},
    {25, "PB", "Paraíba", "NE", "Nordeste"},
    {26, "PE", "Pernambuco", "NE", "Nordeste"},
    {27, "AL", "Alagoas", "NE", "Nordeste"},
    {28, "SE", "Sergipe", "NE", "Nordeste"},
    {29, "BA", "Bahia", "NE", "Nordeste"},
    {31, "MG", "Minas Gerais", "SE", "Sudeste"},
    {32, "ES", "Espírito Santo", "SE", "Sudeste"},
    {33, "RJ", "Rio de Janeiro", "SE", "Sudeste"},
    {35, "SP", "São Paulo", "SE", "Sudeste"},
    {41, "PR", "Paraná", "S", "Sul"},
    {42, "SC", "Santa Catarina", "S", "Sul"},
    {43, "RS", "Rio Grande do Sul", "S", "Sul"},
    {50, "MS", "Mato Grosso do Sul", "CO", "Centro-Oeste"},
    {51, "MT", "Mato Grosso", "CO", "Centro-Oeste"},
    {52, "GO", "Goiás", "CO", "Centro-Oeste"},
    {53, "DF", "Distrito Federal", "CO", "Centro-Oeste"},
};

// Fields of a tab-separated line.
std::vector<std::string_view> CamposTab(std::string_view linha) {
  // The result always has at least one field. A trailing tab gives an empty last field, which is
  // kept here, unlike in PedacosDaLinha.
  std::vector<std::string_view> r;
  std::size_t inicio = 0;
  for (;;) {
    auto p = linha.find('\t', inicio);
    r.push_back(linha.substr(inicio, p == std::string_view::npos ? std::string_view::npos : p - inicio));
    if (p == std::string_view::npos) break;
    inicio = p + 1;
  }
  return r;
}

// The whole text must be the number. "12x", " 12" and "" all fail and leave the line skipped.
bool InteiroDe(std::string_view t, std::int32_t& valor) {
  auto [fim, ec] = std::from_chars(t.data(), t.data() + t.size(), valor);
  return !t.empty() && ec == std::errc() && fim == t.data() + t.size();
}
// The number of municipality codes per indicator request in ObterEstatisticasCidadesUF. For
// example, 60 codes are sent as batches of 25, 25 and 10.
constexpr int kLoteEstatisticas = 25;

// A three-way result built from operator< alone, as FindObject and Sort expect.
template <typename T>
int Comparar(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompararTexto(const std::string& a, const std::string& b) {
  // Byte order of UTF-8 is code-point order.
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}


// Pieces of a cache line: the text split at "|", an empty last piece dropped.
ListaDeTextos PedacosDaLinha(std::string_view linha) {
  // Only the final empty piece is dropped. A line ending in "|" keeps its count: "a||" splits into
  // "a", "", "" and then loses the last, giving "a" and "". An empty line gives no pieces.
  ListaDeTextos r;
  if (linha.empty()) return r;
  std::size_t inicio = 0;
  for (;;) {
    auto p = linha.find('|', inicio);
    r.emplace_back(linha.substr(inicio, p == std::string_view::npos ? std::string_view::npos : p - inicio));
    if (p == std::string_view::npos) break;
    inicio = p + 1;
  }
  if (r.back().empty()) r.pop_back();
  return r;
}

// UF lines begin with a two-digit code and city lines with a longer municipality code, so the
// position of the first "|" separates them. The piece count does not.
bool LinhaDeUF(std::string_view linha) { return Posicao("|", linha) == 3; }

// ---- JSON members: a missing member reads as 0 or "", numeric text as a number.

const JsonOrdenado* Membro(const JsonOrdenado& objeto, std::initializer_list<const char*> caminho) {
  // Follows a nested path such as {"regiao", "sigla"}. The result is null as soon as a step is not
  // an object or lacks the member.
  const JsonOrdenado* atual = &objeto;
  for (const char* nome : caminho) {
    if (!atual->is_object()) return nullptr;
    auto it = atual->find(nome);
    if (it == atual->end()) return nullptr;
    atual = &*it;
  }
  return atual;
}

// A JSON integer is returned as it is. A float or numeric string is truncated toward zero and must
// fit int32: "12.9" gives 12, " -3 " gives -3 after trimming, and "abc", NaN or 3e10 give 0.
std::int64_t JsonInteiro(const JsonOrdenado* v) {
  if (v == nullptr) return 0;
  double d = 0;
  if (v->is_number_integer()) return v->get<std::int64_t>();
  if (v->is_number()) {
    d = v->get<double>();
  } else if (v->is_string()) {
    std::string t = Aparar(v->get_ref<const std::string&>());
    auto [fim, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    if (t.empty() || ec != std::errc() || fim != t.data() + t.size()) return 0;
  } else {
    return 0;
  }
  if (!std::isfinite(d)) return 0;
  d = std::trunc(d);
  if (d > static_cast<double>(std::numeric_limits<std::int32_t>::max()) ||
      d < static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return 0;
  return static_cast<std::int64_t>(d);
}

// Integer members are not range-checked by JsonInteiro, so values outside int32 become 0 here.
std::int32_t JsonInt32(const JsonOrdenado* v) {
  std::int64_t r = JsonInteiro(v);
  if (r > std::numeric_limits<std::int32_t>::max() || r < std::numeric_limits<std::int32_t>::min()) return 0;
  return static_cast<std::int32_t>(r);
}

// Numbers and booleans come back as their JSON text, e.g. 35 as "35". Objects and arrays give "".
std::string JsonTexto(const JsonOrdenado* v) {
  if (v == nullptr || v->is_null()) return {};
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number() || v->is_boolean()) return v->dump();
  return {};
}

// The reply's array; a reply that is not one raises the JSON reader's error.
JsonOrdenado LerArrayJson(std::string_view texto) {
  JsonOrdenado j = JsonOrdenado::parse(texto);
  // Asking a non-array for an array throws the library's type error, so callers never iterate an
  // object reply. Text that is not JSON at all throws from parse.
  if (!j.is_array()) (void)j.get<JsonOrdenado::array_t>();
  return j;
}

// Indicator replies: calls aplicar(indicator, place code, value) per place.
template <typename F>
void PercorrerEstatisticas(std::string_view texto, F aplicar) {
  // Expects an array of indicators, each with "id" and "res". "res" is a list of places, each with
  // "localidade" and an object series. The value of the series' last member is used; ordered_json
  // keeps the members in reply order. A place without a series reports 0.
  JsonOrdenado j = LerArrayJson(texto);
  for (const JsonOrdenado& indicador : j) {
    std::int64_t id = JsonInteiro(Membro(indicador, {"id"}));
    const JsonOrdenado* lugares = Membro(indicador, {"res"});
    if (lugares == nullptr || !lugares->is_array()) continue;
    for (const JsonOrdenado& lugar : *lugares) {
      std::int64_t local = JsonInteiro(Membro(lugar, {"localidade"}));
      const JsonOrdenado* serie = Membro(lugar, {"res"});
      std::int32_t valor = 0;
      if (serie != nullptr && serie->is_object() && !serie->empty()) valor = JsonInt32(&serie->back());
      aplicar(id, local, valor);
    }
  }
}

// Gzip, zlib or zip data by the bit tests of the decompression facility.
bool PareceCompactado(std::string_view d) {
  // Data shorter than a signature never matches it. The result is combined with Content-Encoding
  // in LerConteudoResposta.
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(d[i]); };
  auto tem = [&](std::size_t i, unsigned bits) { return (b(i) & bits) == bits; };
  if (d.size() >= 3 && tem(0, 0x1F) && tem(1, 0x8B) && tem(2, 0x08)) return true;
  if (d.size() >= 2 && tem(0, 0x78) && tem(1, 0x9C)) return true;
  return d.size() >= 4 && tem(0, 0x50) && tem(1, 0x4B) && tem(2, 0x03) && tem(3, 0x04);
}

std::string PastaCachePadrao() {
  // Relative environment values are ignored. With XDG_CACHE_HOME unset and HOME=/home/u, the
  // result is "/home/u/.cache/vizu/"; otherwise it falls back to the temporary folder.
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && *xdg == '/') return CaminhoComBarra(xdg) + "vizu/";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return CaminhoComBarra(home) + ".cache/vizu/";
  return CaminhoComBarra(fs::temp_directory_path().string()) + "vizu/";
}

AnsiString LinhasParaAnsi(const ListaDeTextos& linhas) { return TextoParaAnsi(TextoDasLinhas(linhas)); }

// Replaces the file through a temporary one, so a failed write never leaves
// a truncated cache behind.
void GravarArquivoSubstituindo(const std::string& nome, const AnsiString& bytes) {
  fs::path destino(nome);
  if (destino.has_parent_path()) fs::create_directories(destino.parent_path());
  // The temporary file sits beside the destination, so the rename stays within one file system.
  std::string temporario = nome + ".tmp";
  GravarArquivoTexto(temporario, bytes, TCriarPasta::Sim);
  std::error_code ec;
  fs::rename(temporario, destino, ec);
  if (ec) {
    fs::remove(temporario, ec);
    throw EErroDeArquivo("Não foi possível gravar o arquivo " + nome);
  }
}

std::string LerArquivoComoTexto(const std::string& nome) {
  std::ifstream f(nome, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  std::string bytes = ss.str();
  // A UTF-8 byte-order mark selects UTF-8. Anything else is read as ANSI, which is how SalvarCache
  // writes the file.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return Utf8ParaTexto(std::string_view(bytes).substr(3));
  return AnsiParaTexto(bytes);
}

// Puts `valor` where the template has %s, for the exception messages.
std::string FormatarUmValor(const char* modelo, std::string_view valor) {
  return TrocarTexto(modelo, "%s", valor);
}

// MunicipioIdx is built with the owning list's ChaveDeBusca, so name searches compare it under the
// same case and accent rule.
std::unique_ptr<TVIZuIBGECidade> CidadeDoJson(const JsonOrdenado& o, const TVIZuIBGECidades& dono) {
  auto c = std::make_unique<TVIZuIBGECidade>();
  c->CodMunicipio = JsonInt32(Membro(o, {"id"}));
  c->Municipio = JsonTexto(Membro(o, {"nome"}));
  c->MunicipioIdx = dono.ChaveDeBusca(c->Municipio);
  c->CodUF = JsonInt32(Membro(o, {"microrregiao", "mesorregiao", "UF", "id"}));
  c->UF = JsonTexto(Membro(o, {"microrregiao", "mesorregiao", "UF", "sigla"}));
  // Newer municipalities come without the old micro-region; the immediate
  // region still names the unit, and the code's first two digits are its code.
  if (c->CodUF == 0) c->CodUF = JsonInt32(Membro(o, {"regiao-imediata", "regiao-intermediaria", "UF", "id"}));
  if (c->UF.empty()) c->UF = JsonTexto(Membro(o, {"regiao-imediata", "regiao-intermediaria", "UF", "sigla"}));
  // The last fallback uses the code itself: 3550308 / 100000 = 35.
  if (c->CodUF == 0 && c->CodMunicipio >= 1000000) c->CodUF = c->CodMunicipio / 100000;
  if (c->UF.empty() && dono.IBGE() != nullptr) {
    // Find by code sorts the UF list by code as a side effect.
    int i = dono.IBGE()->ListaUFs().Find(c->CodUF);
    if (i >= 0) c->UF = dono.IBGE()->ListaUFs().Items(i)->UF;
  }
  return c;
}

std::vector<std::unique_ptr<TVIZuIBGECidade>> CidadesDoJson(std::string_view texto,
                                                            const TVIZuIBGECidades& dono) {
  JsonOrdenado j = LerArrayJson(texto);
  std::vector<std::unique_ptr<TVIZuIBGECidade>> r;
  r.reserve(j.size());
  for (const JsonOrdenado& o : j) r.push_back(CidadeDoJson(o, dono));
  return r;
}

}  // namespace

// ---- TVIZuIBGEUF ------------------------------------------------------------------------------

void TVIZuIBGEUF::Clear() {
  CodUF = 0;
  UF.clear();
  Nome.clear();
  CodRegiao.clear();
  Regiao.clear();
  Area = 0;
  Populacao = 0;
  CidadesCarregadas = false;
}

std::string TVIZuIBGEUF::AsString() const {
  return std::to_string(CodUF) + "|" + UF + "|" + Nome + "|" + CodRegiao + "|" + Regiao + "|" +
         DecimalEmTexto(Area, "", '.') + "|" + std::to_string(Populacao);
}

// The numeric pieces are converted before any field is assigned. A conversion that throws
// therefore leaves the object as it was. CidadesCarregadas is left to the caller.
void TVIZuIBGEUF::SetAsString(std::string_view linha) {
  ListaDeTextos p = PedacosDaLinha(linha);
  // Exactly seven pieces are required, the count AsString writes.
  if (p.size() != 7) throw EVIZuIBGEException(FormatarUmValor("Linha de UF inválida: %s", linha));
  std::int32_t cod = InteiroDeTexto(p[0]);
  double area = DecimalDeTexto(p[5]);
  std::int32_t pop = InteiroDeTexto(p[6]);
  CodUF = cod;
  UF = p[1];
  Nome = p[2];
  CodRegiao = p[3];
  Regiao = p[4];
  Area = area;
  Populacao = pop;
}

// ---- TVIZuIBGECidade ------------------------------------------------------------------------

void TVIZuIBGECidade::Clear() {
  CodMunicipio = 0;
  Municipio.clear();
  CodUF = 0;
  UF.clear();
  Area = 0;
}

void TVIZuIBGECidade::Assign(const TVIZuIBGECidade& origem) {
  CodMunicipio = origem.CodMunicipio;
  Municipio = origem.Municipio;
  CodUF = origem.CodUF;
  UF = origem.UF;
  Area = origem.Area;
  Populacao = origem.Populacao;
}

std::string TVIZuIBGECidade::AsString() const {
  // Six pieces, one fewer than a UF line. CarregarCache still tells the two apart by LinhaDeUF,
  // not by count.
  return std::to_string(CodMunicipio) + "|" + Municipio + "|" + std::to_string(CodUF) + "|" + UF + "|" +
         DecimalEmTexto(Area, "", '.') + "|" + std::to_string(Populacao);
}

// As with the UF line, conversions come before assignment, and exactly six pieces are accepted.
void TVIZuIBGECidade::SetAsString(std::string_view linha) {
  ListaDeTextos p = PedacosDaLinha(linha);
  if (p.size() != 6) throw EVIZuIBGEException(FormatarUmValor("Linha de Cidade inválida: %s", linha));
  std::int32_t cod = InteiroDeTexto(p[0]);
  std::int32_t codUF = InteiroDeTexto(p[2]);
  double area = DecimalDeTexto(p[4]);
  std::int32_t pop = InteiroDeTexto(p[5]);
  CodMunicipio = cod;
  Municipio = p[1];
  CodUF = codUF;
  UF = p[3];
  Area = area;
  Populacao = pop;
}

// ---- TVIZuIBGEUFs ---------------------------------------------------------------------------

namespace {
int CompararUFPorCodigo(const TVIZuIBGEUF* a, const TVIZuIBGEUF* b) { return Comparar(a->CodUF, b->CodUF); }
int CompararUFPorNome(const TVIZuIBGEUF* a, const TVIZuIBGEUF* b) { return CompararTexto(a->Nome, b->Nome); }
int CompararCidadePorCodigo(const TVIZuIBGECidade* a, const TVIZuIBGECidade* b) {
  return Comparar(a->CodMunicipio, b->CodMunicipio);
}
// Compares the search keys, not the display names, so the order follows IgnorarCaixaEAcentos.
int CompararCidadePorNome(const TVIZuIBGECidade* a, const TVIZuIBGECidade* b) {
  return CompararTexto(a->MunicipioIdx, b->MunicipioIdx);
}
}  // namespace

// Sorts by code first, which reorders the list and invalidates indices taken earlier, then
// searches by code.
int TVIZuIBGEUFs::Find(std::int32_t ACodUF) {
  SortCodUF();
  TVIZuIBGEUF procurado;
  procurado.CodUF = ACodUF;
  return FindObject(&procurado, CompararUFPorCodigo, false);
}

// A linear scan that leaves the order alone. Only the argument is uppercased, so stored
// abbreviations are compared as they stand.
int TVIZuIBGEUFs::Find(std::string_view AUF) const {
  std::string uf = MaiusculasASCII(AUF);
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->UF == uf) return i;
  return -1;
}

// Returns -1 for an unknown abbreviation. Callers treat any value below 1 as invalid.
std::int32_t TVIZuIBGEUFs::UFToCodUF(std::string_view AUF) const {
  int i = Find(AUF);
  return i >= 0 ? Items(i)->CodUF : -1;
}

void TVIZuIBGEUFs::SortCodUF() {
  // The sort is skipped only when the list was last sorted this way and is still in order. Add,
  // SetObject and Clear reset the state.
  if (fSortState == kIBGEPorCodigo && IsSorted()) return;
  Sort(CompararUFPorCodigo);
  fSortState = kIBGEPorCodigo;
}

void TVIZuIBGEUFs::SortNome() {
  if (fSortState == kIBGEPorNome && IsSorted()) return;
  Sort(CompararUFPorNome);
  fSortState = kIBGEPorNome;
}

// Despite the name, the new units replace the whole list. They carry no area or population until
// ParseJSonStat runs.
void TVIZuIBGEUFs::AddFromJSonStr(std::string_view AJSonStr) {
  // The whole reply is read before the list changes.
  JsonOrdenado j = LerArrayJson(AJSonStr);
  std::vector<std::unique_ptr<TVIZuIBGEUF>> novas;
  for (const JsonOrdenado& o : j) {
    auto uf = std::make_unique<TVIZuIBGEUF>();
    uf->CodUF = JsonInt32(Membro(o, {"id"}));
    uf->UF = JsonTexto(Membro(o, {"sigla"}));
    uf->Nome = JsonTexto(Membro(o, {"nome"}));
    uf->CodRegiao = JsonTexto(Membro(o, {"regiao", "sigla"}));
    uf->Regiao = JsonTexto(Membro(o, {"regiao", "nome"}));
    novas.push_back(std::move(uf));
  }
  Clear();
  for (auto& uf : novas) Add(std::move(uf));
}

void TVIZuIBGEUFs::ParseJSonStat(std::string_view AJSonStr) {
  // One indicator fills Area and the other Populacao; every other id is ignored. Negative or
  // oversized place codes are dropped before Find, which re-sorts the list by code.
  PercorrerEstatisticas(AJSonStr, [this](std::int64_t id, std::int64_t local, std::int32_t valor) {
    if (id != 48980 && id != 48985) return;
    if (local > std::numeric_limits<std::int32_t>::max() || local < 0) return;
    int i = Find(static_cast<std::int32_t>(local));
    if (i < 0) return;
    if (id == 48980)
      Items(i)->Area = valor;
    else
      Items(i)->Populacao = valor;
  });
}

void TVIZuIBGEUFs::SetObject(int Index, TVIZuIBGEUF* Item) {
  // A replaced item may break the current order, so the next Find sorts again.
  SetItem(Index, Item);
  fSortState = kIBGENaoOrdenado;
}

int TVIZuIBGEUFs::Add(TVIZuIBGEUF* Item) {
  fSortState = kIBGENaoOrdenado;
  return TVIZuObjectList::Add(Item);
}

int TVIZuIBGEUFs::Add(std::unique_ptr<TVIZuIBGEUF> Item) {
  fSortState = kIBGENaoOrdenado;
  return TVIZuObjectList::Add(std::move(Item));
}

// The list owns the item; the returned pointer stays valid only while it is held there.
TVIZuIBGEUF* TVIZuIBGEUFs::New() {
  auto* p = new TVIZuIBGEUF();
  Add(std::unique_ptr<TVIZuIBGEUF>(p));
  return p;
}

void TVIZuIBGEUFs::Clear() {
  TVIZuObjectList::Clear();
  fSortState = kIBGENaoOrdenado;
}

// ---- TVIZuIBGECidades -----------------------------------------------------------------------

std::string TVIZuIBGECidades::ChaveDeBusca(std::string_view nome) const {
  // The same transform is applied to stored names (MunicipioIdx) and to searched text, so both
  // sides compare alike. Without an owning component the name is used unchanged.
  if (fIBGE != nullptr && fIBGE->IgnorarCaixaEAcentos()) return MinusculasASCII(TextoSemAcentos(nome));
  return std::string(nome);
}

// The argument is compared directly with MunicipioIdx, so callers pass text already put through
// ChaveDeBusca. An empty name or an empty list gives -1.
int TVIZuIBGECidades::Find(std::string_view AMunicipio, bool Exato) {
  if (Count() == 0 || AMunicipio.empty()) return -1;
  SortByMunicipio();
  TVIZuIBGECidade procurado;
  procurado.MunicipioIdx = AMunicipio;
  return FindObject(&procurado, CompararCidadePorNome, !Exato);
}

// With Exato false the returned item need not match. Callers of that form check the item
// themselves, as ParseJSonStat and BuscarPorcUF do.
int TVIZuIBGECidades::Find(std::int32_t ACodMunicipio, bool Exato) {
  if (Count() == 0) return -1;
  SortByCodMunicipio();
  TVIZuIBGECidade procurado;
  procurado.CodMunicipio = ACodMunicipio;
  return FindObject(&procurado, CompararCidadePorCodigo, !Exato);
}

int TVIZuIBGECidades::Copy(const TVIZuIBGECidade& ACidade) {
  auto c = std::make_unique<TVIZuIBGECidade>();
  c->Assign(ACidade);
  return Add(std::move(c));
}

void TVIZuIBGECidades::SortByCodMunicipio() {
  if (fSortState == kIBGEPorCodigo && IsSorted()) return;
  Sort(CompararCidadePorCodigo);
  fSortState = kIBGEPorCodigo;
}

void TVIZuIBGECidades::SortByMunicipio() {
  if (fSortState == kIBGEPorNome && IsSorted()) return;
  Sort(CompararCidadePorNome);
  fSortState = kIBGEPorNome;
}

void TVIZuIBGECidades::AddFromJSonStr(std::string_view AJSonStr) {
  // The whole reply is read before the list changes.
  for (auto& c : CidadesDoJson(AJSonStr, *this)) Add(std::move(c));
}

void TVIZuIBGECidades::ParseJSonStat(std::string_view AJSonStr) {
  // Indicator places use the municipality code without its last digit. `local * 10` is searched
  // inexactly and accepted when the found code divided by 10 equals `local`. For example, 355030
  // searches 3550300, lands on 3550308, and 3550308 / 10 = 355030 matches. The max/10 limit keeps
  // the multiplication within int32.
  PercorrerEstatisticas(AJSonStr, [this](std::int64_t id, std::int64_t local, std::int32_t valor) {
    if (id != 29167 && id != 29171) return;
    if (local <= 0 || local > std::numeric_limits<std::int32_t>::max() / 10) return;
    int i = Find(static_cast<std::int32_t>(local * 10), false);
    if (i < 0 || i >= Count() || Items(i)->CodMunicipio / 10 != local) return;
    if (id == 29167)
      Items(i)->Area = valor;
    else
      Items(i)->Populacao = valor;
  });
}

void TVIZuIBGECidades::SetObject(int Index, TVIZuIBGECidade* Item) {
  SetItem(Index, Item);
  fSortState = kIBGENaoOrdenado;
}

int TVIZuIBGECidades::Add(TVIZuIBGECidade* Item) {
  fSortState = kIBGENaoOrdenado;
  return TVIZuObjectList::Add(Item);
}

int TVIZuIBGECidades::Add(std::unique_ptr<TVIZuIBGECidade> Item) {
  fSortState = kIBGENaoOrdenado;
  return TVIZuObjectList::Add(std::move(Item));
}

TVIZuIBGECidade* TVIZuIBGECidades::New() {
  auto* p = new TVIZuIBGECidade();
  Add(std::unique_ptr<TVIZuIBGECidade>(p));
  return p;
}

void TVIZuIBGECidades::Clear() {
  TVIZuObjectList::Clear();
  fSortState = kIBGENaoOrdenado;
}

// ---- TVIZuIBGE ---------------------------------------------------------------------------------

TVIZuIBGE::TVIZuIBGE(TVIZuComponent* AOwner)
    : TVIZuHTTP(AOwner),
      fListaUFs(std::make_unique<TVIZuIBGEUFs>(this)),
      fListaCidades(std::make_unique<TVIZuIBGECidades>(this)),
      fCidades(std::make_unique<TVIZuIBGECidades>(this)) {
  HTTPSend().TLSMinimo = TVersaoTLS::TLS1_2;
}

TVIZuIBGE::~TVIZuIBGE() = default;

// A bare file name, one with no "/" or "\\", is prefixed with PastaCache or the default folder and
// stored. For example, "VIZuIBGE.txt" becomes "/home/u/.cache/vizu/VIZuIBGE.txt" when only HOME is
// set, and later calls return it unchanged.
const std::string& TVIZuIBGE::CacheArquivo() {
  if (!fCacheArquivo.empty() && fCacheArquivo.find('/') == std::string::npos &&
      fCacheArquivo.find('\\') == std::string::npos) {
    std::string pasta = Aparar(PastaCache).empty() ? PastaCachePadrao() : CaminhoComBarra(PastaCache);
    fCacheArquivo = pasta + fCacheArquivo;
  }
  return fCacheArquivo;
}

void TVIZuIBGE::SetIgnorarCaixaEAcentos(bool valor) {
  if (valor == fIgnorarCaixaEAcentos) return;
  fIgnorarCaixaEAcentos = valor;
  // Clearing fCacheLido makes the next ObterUFs reread the cache and rebuild every MunicipioIdx
  // under the new rule.
  fCacheLido = false;
}

std::string TVIZuIBGE::URLDe(std::string_view caminho) const {
  std::string base = Aparar(URLServico);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + std::string(caminho);
}

void TVIZuIBGE::HTTPGetCompactado(const std::string& AURL) {
  // The request is started afresh, so headers from an earlier call do not pile up.
  HTTPSend().Clear();
  HTTPSend().Headers.push_back("Accept-Encoding: deflate, gzip");
  HTTPMethod("GET", AURL);
}

std::string TVIZuIBGE::LerConteudoResposta() {
  const std::string& corpo = HTTPSend().Response;
  std::string codificacao = MinusculasASCII(GetHeaderValue("Content-Encoding:"));
  // The body's leading bytes count as well as the header, so a compressed body is inflated even
  // when Content-Encoding is missing.
  bool compactado = PareceCompactado(corpo) || codificacao.find("gzip") != std::string::npos ||
                    codificacao.find("deflate") != std::string::npos;
  AnsiString bytes = compactado ? DescompactarTexto(corpo) : corpo;
  // JSON is UTF-8 unless the server says otherwise.
  std::string ct = MinusculasASCII(GetHeaderValue("Content-Type:"));
  bool utf8 = ct.find("utf-8") != std::string::npos || ct.find("json") != std::string::npos;
  return utf8 ? Utf8ParaTexto(bytes) : AnsiParaTexto(bytes);
}

void TVIZuIBGE::CarregarListaEmbutida() {
  // The first stage adds the missing units. The second adds carried cities only for units not yet
  // marked loaded, so cities already in the list are not duplicated.
  for (const auto& u : kUnidades) {
    if (fListaUFs->Find(u.cod) >= 0) continue;
    auto uf = std::make_unique<TVIZuIBGEUF>();
    uf->CodUF = u.cod;
    uf->UF = u.sigla;
    uf->Nome = u.nome;
    uf->CodRegiao = u.siglaRegiao;
    uf->Regiao = u.regiao;
    fListaUFs->Add(std::move(uf));
  }
  std::vector<TVIZuIBGEUF*> faltam;
  for (TVIZuIBGEUF* uf : *fListaUFs)
    if (!uf->CidadesCarregadas) faltam.push_back(uf);
  if (faltam.empty()) return;
  auto falta = [&](std::int32_t cod) {
    return std::any_of(faltam.begin(), faltam.end(), [cod](const TVIZuIBGEUF* uf) { return uf->CodUF == cod; });
  };

  // Carried lines have four tab-separated fields: UF code, abbreviation, municipality code and
  // name.
  std::string_view texto = TextoMunicipiosIBGEEmbutido();
  while (!texto.empty()) {
    auto fim = texto.find('\n');
    std::string_view linha = texto.substr(0, fim);
    // A last line without a newline is still read, and a trailing "\r" is removed before
    // splitting.
    texto = fim == std::string_view::npos ? std::string_view() : texto.substr(fim + 1);
    if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
    auto campos = CamposTab(linha);
    std::int32_t codUF = 0, codMun = 0;
    // The header and anything malformed are not municipalities.
    if (campos.size() != 4 || !InteiroDe(campos[0], codUF) || !InteiroDe(campos[2], codMun)) continue;
    if (!falta(codUF)) continue;
    auto c = std::make_unique<TVIZuIBGECidade>();
    c->CodMunicipio = codMun;
    c->Municipio = campos[3];
    c->MunicipioIdx = fListaCidades->ChaveDeBusca(c->Municipio);
    c->CodUF = codUF;
    c->UF = campos[1];
    fListaCidades->Add(std::move(c));
  }
  for (TVIZuIBGEUF* uf : faltam) uf->CidadesCarregadas = true;
}

template <typename F>
bool TVIZuIBGE::Baixar(F baixar) {
  if (!UsarListaEmbutida) {
    baixar();
    return true;
  }
  if (Aparar(URLServico).empty()) {
    CarregarListaEmbutida();
    return false;
  }
  fFalhaAtualizacao.clear();
  try {
    baixar();
    return true;
  } catch (const std::exception& e) {
    // Only a refresh failed: the carried list stands in, and the caller
    // tells the user once.
    fFalhaAtualizacao = e.what();
    CarregarListaEmbutida();
    return false;
  }
}

void TVIZuIBGE::CarregarCache() {
  // Set first, so an empty, expired or damaged cache is not retried on every call.
  fCacheLido = true;
  std::string nome = CacheArquivo();
  if (nome.empty() && !OnLerCache) return;

  ListaDeTextos linhas;
  bool tratado = false;
  // OnLerCache may supply the lines and set `tratado` to skip the file.
  if (OnLerCache) OnLerCache(linhas, tratado);

  if (!tratado && !nome.empty()) {
    std::error_code ec;
    if (fs::exists(nome, ec)) {
      if (CacheDiasValidade > 0) {
        auto gravado = fs::last_write_time(nome, ec);
        if (!ec) {
          auto idade = fs::file_time_type::clock::now() - gravado;
          // Age is counted in whole days, truncated. With CacheDiasValidade 30, a file 30 days and
          // 23 hours old is kept; at 31 days it is deleted and nothing is loaded.
          auto dias = std::chrono::duration_cast<std::chrono::hours>(idade).count() / 24;
          if (dias > CacheDiasValidade) {
            fs::remove(nome, ec);
            return;
          }
        }
      }
      linhas = LinhasDoTexto(LerArquivoComoTexto(nome));
    }
  }

  if (linhas.empty()) return;
  // Both lists are replaced only when there are lines to load. Each UF read from the cache counts
  // as having its cities loaded.
  fListaUFs->Clear();
  fListaCidades->Clear();
  for (const auto& linha : linhas) {
    try {
      if (LinhaDeUF(linha)) {
        auto uf = std::make_unique<TVIZuIBGEUF>();
        uf->SetAsString(linha);
        uf->CidadesCarregadas = true;
        fListaUFs->Add(std::move(uf));
      } else {
        auto c = std::make_unique<TVIZuIBGECidade>();
        c->SetAsString(linha);
        c->MunicipioIdx = fListaCidades->ChaveDeBusca(c->Municipio);
        fListaCidades->Add(std::move(c));
      }
    } catch (const std::exception&) {
      // A damaged line is skipped; the rest of the cache is still useful.
    }
  }
}

void TVIZuIBGE::SalvarCache() {
  std::string nome = CacheArquivo();
  if (nome.empty() && !OnGravarCache) return;
  // Both lists must hold entries, so the cache is never written with one half missing.
  if (fListaUFs->Count() == 0) throw EVIZuIBGEException("Tabelas de UF não está na memória");
  if (fListaCidades->Count() == 0) throw EVIZuIBGEException("Tabelas de Cidades não está na memória");
  ListaDeTextos linhas;
  SalvarCidades(linhas);
  bool tratado = false;
  // OnGravarCache receives the lines and may set `tratado` to keep them from the file.
  if (OnGravarCache) OnGravarCache(linhas, tratado);
  if (!tratado && !nome.empty()) GravarArquivoSubstituindo(nome, LinhasParaAnsi(linhas));
}

void TVIZuIBGE::SalvarCidades(ListaDeTextos& ALista) {
  // Sorting by code groups each UF's cities, since their codes start with the UF code. A UF line
  // is written before the first city of each UF; for example, "11|RO|..." is followed by RO's
  // cities and then "12|AC|...". Units without cities, or a CodUF missing from the UF list,
  // produce no UF line.
  fListaCidades->SortByCodMunicipio();
  ALista.clear();
  std::int32_t ufAnterior = 0;
  bool primeira = true;
  for (const TVIZuIBGECidade* c : *fListaCidades) {
    if (primeira || c->CodUF != ufAnterior) {
      int i = fListaUFs->Find(c->CodUF);
      if (i >= 0) ALista.push_back(fListaUFs->Items(i)->AsString());
      ufAnterior = c->CodUF;
      primeira = false;
    }
    ALista.push_back(c->AsString());
  }
}

void TVIZuIBGE::SalvarCidades(std::ostream& AStream) {
  ListaDeTextos linhas;
  SalvarCidades(linhas);
  AnsiString bytes = LinhasParaAnsi(linhas);
  // The bytes are the same ANSI text the cache file holds.
  AStream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TVIZuIBGE::SalvarCidades(std::string_view AArquivo, bool Sobrescrever) {
  std::string nome = Aparar(AArquivo);
  if (nome.empty()) throw EVIZuIBGEException("Nome do Arquivo não informado");
  std::error_code ec;
  // Without Sobrescrever an existing file is refused before any line is built.
  if (!Sobrescrever && fs::exists(nome, ec))
    throw EVIZuIBGEException(FormatarUmValor("Arquivo %s já existente", AArquivo));
  ListaDeTextos linhas;
  SalvarCidades(linhas);
  GravarArquivoTexto(nome, LinhasParaAnsi(linhas));
}

void TVIZuIBGE::ObterUFs() {
  if (!fCacheLido) CarregarCache();
  // A cache holding every unit skips the download altogether.
  if (fListaUFs->Count() >= kTotalUFs) return;

  // AddFromJSonStr replaces the UF objects, so the loaded flags are remembered by abbreviation and
  // restored after a successful download.
  std::vector<std::string> carregadas;
  for (const TVIZuIBGEUF* uf : *fListaUFs)
    if (uf->CidadesCarregadas) carregadas.push_back(uf->UF);

  if (!Baixar([this] {
        HTTPGetCompactado(URLDe("/api/v1/localidades/estados/"));
        fListaUFs->AddFromJSonStr(LerConteudoResposta());
      }))
    return;

  for (TVIZuIBGEUF* uf : *fListaUFs)
    uf->CidadesCarregadas = std::find(carregadas.begin(), carregadas.end(), uf->UF) != carregadas.end();
}

void TVIZuIBGE::ObterCidades() {
  ObterUFs();
  bool todas = true;
  for (const TVIZuIBGEUF* uf : *fListaUFs) todas = todas && uf->CidadesCarregadas;
  if (todas) return;

  if (!Baixar([this] {
        // The full municipality reply replaces the whole city list, and then every UF is marked
        // loaded and the cache saved.
        HTTPGet(URLDe("/api/v1/localidades/municipios"));
        // Read the whole reply first: a failure leaves the loaded cities alone.
        auto novas = CidadesDoJson(LerConteudoResposta(), *fListaCidades);
        fListaCidades->Clear();
        for (auto& c : novas) fListaCidades->Add(std::move(c));
      }))
    return;
  for (TVIZuIBGEUF* uf : *fListaUFs) uf->CidadesCarregadas = true;
  SalvarCache();
}

void TVIZuIBGE::ObterCidades(std::int32_t AcUF) {
  ObterUFs();
  int i = fListaUFs->Find(AcUF);
  if (i < 0) throw EVIZuIBGEException("Código da UF: " + std::to_string(AcUF) + " inválido");
  TVIZuIBGEUF* uf = fListaUFs->Items(i);
  // AddFromJSonStr appends, so this guard is what keeps a UF's cities from being added twice.
  if (uf->CidadesCarregadas) return;

  if (!Baixar([this, AcUF] {
        // The UF code is sent with two digits, e.g. 35 gives ".../estados/35/municipios".
        HTTPGet(URLDe("/api/v1/localidades/estados/" + ZerosAEsquerdaInt(AcUF, 2) + "/municipios"));
        fListaCidades->AddFromJSonStr(LerConteudoResposta());
      }))
    return;
  uf->CidadesCarregadas = true;
  SalvarCache();
}

void TVIZuIBGE::ObterCidades(std::string_view AUF) {
  // The UF list is fetched only when empty. An unknown abbreviation gives -1 and throws.
  if (fListaUFs->Count() == 0) ObterUFs();
  std::int32_t cod = fListaUFs->UFToCodUF(Aparar(AUF));
  if (cod <= 0) throw EVIZuIBGEException(FormatarUmValor("UF: %s inválida", AUF));
  ObterCidades(cod);
}

std::int32_t TVIZuIBGE::UFToCodUF(std::string_view AUF) {
  if (fListaUFs->Count() == 0) ObterUFs();
  return fListaUFs->UFToCodUF(AUF);
}

void TVIZuIBGE::CopiarParaResultado(const TVIZuIBGECidade& c) { fCidades->Copy(c); }

void TVIZuIBGE::FinalizarBusca() {
  // Runs after every search, including one with no results.
  if (OnBuscaEfetuada) OnBuscaEfetuada(*this);
}

int TVIZuIBGE::BuscarPorCodigo(std::int32_t ACodMun) {
  RespHTTP().clear();
  fCidades->Clear();
  if (ACodMun == 0) throw EVIZuIBGEException("Código do Município deve ser informado");
  // The UF code comes from the leading digits: 3550308 gives 35, and an unknown UF throws in
  // ObterCidades. The exact search leaves at most one result.
  std::int32_t cUF = InteiroDeTexto(Copiar(std::to_string(ACodMun), 1, 2));
  ObterCidades(cUF);
  int i = fListaCidades->Find(ACodMun, true);
  if (i >= 0) CopiarParaResultado(*fListaCidades->Items(i));
  FinalizarBusca();
  return fCidades->Count();
}

int TVIZuIBGE::BuscarPorcUF(std::int32_t AcUF) {
  RespHTTP().clear();
  fCidades->Clear();
  ObterCidades(AcUF);
  // AcUF * 100000 lies below every seven-digit code of that UF (35 gives 3500000), so the inexact
  // search aims at the first of them. The loop copies until the UF changes.
  int i = fListaCidades->Find(AcUF * 100000, false);
  if (i >= 0) {
    for (; i < fListaCidades->Count(); ++i) {
      const TVIZuIBGECidade* c = fListaCidades->Items(i);
      if (c->CodUF != AcUF) break;
      CopiarParaResultado(*c);
    }
  }
  FinalizarBusca();
  return fCidades->Count();
}

// An unknown abbreviation gives -1, and ObterCidades(-1) then throws "inválido".
int TVIZuIBGE::BuscarPorUF(std::string_view AUF) { return BuscarPorcUF(UFToCodUF(Aparar(AUF))); }

int TVIZuIBGE::BuscarPorNome(std::string_view ACidade, std::string_view AUF, bool Exata) {
  RespHTTP().clear();
  fCidades->Clear();
  if (Aparar(ACidade).empty()) throw EVIZuIBGEException("Nome do Município deve ser informado");

  std::int32_t filtroUF = 0;
  std::string uf = Aparar(AUF);
  // With a UF only that UF's cities are loaded; without one, all of them are.
  if (!uf.empty()) {
    filtroUF = UFToCodUF(uf);
    if (filtroUF < 0) throw EVIZuIBGEException(FormatarUmValor("UF %s não encontrada", AUF));
    ObterCidades(filtroUF);
  } else {
    ObterCidades();
  }

  std::string chave = fListaCidades->ChaveDeBusca(ACidade);
  // Find sorts by search key, so every name starting with the key is contiguous, and the loop
  // stops at the first that does not. An exact search ends at the first match in the requested UF.
  int i = fListaCidades->Find(chave, Exata);
  if (i >= 0) {
    for (; i < fListaCidades->Count(); ++i) {
      const TVIZuIBGECidade* c = fListaCidades->Items(i);
      bool confere = Exata ? c->MunicipioIdx == chave : ComecaCom(c->MunicipioIdx, chave);
      if (!confere) break;
      if (filtroUF == 0 || c->CodUF == filtroUF) {
        CopiarParaResultado(*c);
        if (Exata) break;
      }
    }
  }
  FinalizarBusca();
  return fCidades->Count();
}

void TVIZuIBGE::ObterEstatisticasUF() {
  std::string lugares;
  // Every UF code is joined with "|", e.g. "11|12|...|53|". This uses the UF list as it stands,
  // without ObterUFs, and saves nothing.
  for (const TVIZuIBGEUF* uf : *fListaUFs) lugares += ZerosAEsquerdaInt(uf->CodUF, 2) + "|";
  HTTPGetCompactado(URLDe("/api/v1/pesquisas/indicadores/48980|48985/resultados/" + lugares));
  fListaUFs->ParseJSonStat(LerConteudoResposta());
}

void TVIZuIBGE::ObterEstatisticasCidades(std::string_view ACodigos) {
  HTTPGetCompactado(URLDe("/api/v1/pesquisas/indicadores/29167|29171/resultados/" + std::string(ACodigos)));
  fListaCidades->ParseJSonStat(LerConteudoResposta());
  // Runs after every call. SalvarCache throws when either list is empty.
  SalvarCache();
}

void TVIZuIBGE::ObterEstatisticasCidade(std::int32_t ACodMun) {
  ObterEstatisticasCidades(std::to_string(ACodMun));
}

void TVIZuIBGE::ObterEstatisticasCidadesUF(std::int32_t AcUF) {
  ObterCidades(AcUF);
  std::vector<std::int32_t> codigos;
  int i = fListaCidades->Find(AcUF * 100000, false);
  for (; i >= 0 && i < fListaCidades->Count(); ++i) {
    const TVIZuIBGECidade* c = fListaCidades->Items(i);
    if (c->CodUF != AcUF) break;
    codigos.push_back(c->CodMunicipio);
  }

  // The batches do not write the cache file; it is written once at the end.
  struct RestaurarCache {
    std::string& ref;
    std::string valor;
    ~RestaurarCache() { ref = valor; }
  } restaurar{fCacheArquivo, CacheArquivo()};
  fCacheArquivo.clear();

  std::string lote;
  int noLote = 0;
  for (std::int32_t cod : codigos) {
    lote += std::to_string(cod) + "|";
    if (++noLote == kLoteEstatisticas) {
      ObterEstatisticasCidades(lote);
      lote.clear();
      noLote = 0;
    }
  }
  if (noLote > 0) ObterEstatisticasCidades(lote);

  // Restored here explicitly because the destructor would only run after the final SalvarCache.
  fCacheArquivo = restaurar.valor;
  SalvarCache();
}

void TVIZuIBGE::ObterEstatisticasCidadesUF(std::string_view AUF) {
  std::int32_t cod = UFToCodUF(Aparar(AUF));
  // An unknown abbreviation does nothing, unlike BuscarPorUF, which throws.
  if (cod > 0) ObterEstatisticasCidadesUF(cod);
}

}  // namespace vizu
