// IBGE codes of the federative units and their municipalities, downloaded on
// demand from the IBGE data service, kept in memory and in a cache file, and
// looked up by municipality code, by unit and by municipality name.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/base/VIZuBase.h"
#include "foundation/tables/VIZuSocket.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

// The municipality list the program carries (tab-separated: unit code, unit,
// municipality code, name; a header line first), in UTF-8.
std::string_view TextoMunicipiosIBGEEmbutido();

class TVIZuIBGE;

class EVIZuIBGEException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One federative unit.
class TVIZuIBGEUF {
 public:
  TVIZuIBGEUF() { Clear(); }

  std::int32_t CodUF = 0;
  std::string UF;
  std::string Nome;
  std::string CodRegiao;
  std::string Regiao;
  double Area = 0;
  std::int32_t Populacao = 0;
  bool CidadesCarregadas = false;

  void Clear();
  // The cache line: CodUF|UF|Nome|CodRegiao|Regiao|Area|Populacao.
  std::string AsString() const;
  // Parses a cache line; raises EVIZuIBGEException "Linha de UF inválida: ..."
  // unless it has 7 fields, EConversaoInvalida for a non-integer code.
  void SetAsString(std::string_view linha);
};

// One municipality.
class TVIZuIBGECidade {
 public:
  TVIZuIBGECidade() { Clear(); }

  std::int32_t CodMunicipio = 0;
  std::string Municipio;
  // Search key: Municipio, or without accents in lower case when the
  // owner ignores case and accents.
  std::string MunicipioIdx;
  std::int32_t CodUF = 0;
  std::string UF;
  double Area = 0;
  std::int32_t Populacao = 0;

  void Clear();
  // Copies everything but the search key.
  void Assign(const TVIZuIBGECidade& origem);
  // The cache line: CodMunicipio|Municipio|CodUF|UF|Area|Populacao.
  std::string AsString() const;
  // Parses a cache line; raises EVIZuIBGEException "Linha de Cidade
  // inválida: ..." unless it has 6 fields, EConversaoInvalida for a
  // non-integer field.
  void SetAsString(std::string_view linha);
};

// Order of a list: 0 unsorted, 1 by code, 2 by name.
enum : int { kIBGENaoOrdenado = 0, kIBGEPorCodigo = 1, kIBGEPorNome = 2 };

class TVIZuIBGEUFs : public TVIZuObjectList<TVIZuIBGEUF> {
 public:
  explicit TVIZuIBGEUFs(TVIZuIBGE* AIBGE = nullptr) : TVIZuObjectList(true), fIBGE(AIBGE) {}

  TVIZuIBGE* IBGE() const { return fIBGE; }
  int SortState() const { return fSortState; }

  // Index of the unit with that code (sorts by code), or -1.
  int Find(std::int32_t ACodUF);
  // Index of the unit with that abbreviation (any case), or -1.
  int Find(std::string_view AUF) const;
  // Code of the abbreviation, or -1.
  std::int32_t UFToCodUF(std::string_view AUF) const;
  void SortCodUF();
  void SortNome();
  // Replaces the list with the units of the service's JSON array.
  void AddFromJSonStr(std::string_view AJSonStr);
  // Area (48980) and population (48985) of the units from the service's
  // indicator reply.
  void ParseJSonStat(std::string_view AJSonStr);

  TVIZuIBGEUF* GetObject(int Index) const { return Items(Index); }
  void SetObject(int Index, TVIZuIBGEUF* Item);
  int Add(TVIZuIBGEUF* Item);
  int Add(std::unique_ptr<TVIZuIBGEUF> Item);
  TVIZuIBGEUF* New();
  void Clear() override;

 private:
  TVIZuIBGE* fIBGE;
  int fSortState = kIBGENaoOrdenado;
};

class TVIZuIBGECidades : public TVIZuObjectList<TVIZuIBGECidade> {
 public:
  explicit TVIZuIBGECidades(TVIZuIBGE* AIBGE = nullptr) : TVIZuObjectList(true), fIBGE(AIBGE) {}

  TVIZuIBGE* IBGE() const { return fIBGE; }
  int SortState() const { return fSortState; }

  // By search key (sorts by name): exact, or the nearest position (which may
  // be Count()); -1 for an empty list or an empty name.
  int Find(std::string_view AMunicipio, bool Exato = true);
  // By code (sorts by code): exact, or the nearest position; -1 for an
  // empty list.
  int Find(std::int32_t ACodMunicipio, bool Exato = true);
  // Appends a copy (Assign) of the municipality; returns its index.
  int Copy(const TVIZuIBGECidade& ACidade);
  void SortByCodMunicipio();
  void SortByMunicipio();
  // Appends the municipalities of the service's JSON array.
  void AddFromJSonStr(std::string_view AJSonStr);
  // Area (29167) and population (29171) of municipalities from the
  // service's indicator reply (6-digit codes without the check digit).
  void ParseJSonStat(std::string_view AJSonStr);

  TVIZuIBGECidade* GetObject(int Index) const { return Items(Index); }
  void SetObject(int Index, TVIZuIBGECidade* Item);
  int Add(TVIZuIBGECidade* Item);
  int Add(std::unique_ptr<TVIZuIBGECidade> Item);
  TVIZuIBGECidade* New();
  void Clear() override;

  // The search key of a name under the owner's setting.
  std::string ChaveDeBusca(std::string_view nome) const;

 private:
  TVIZuIBGE* fIBGE;
  int fSortState = kIBGENaoOrdenado;
};

class TVIZuIBGE : public TVIZuHTTP {
 public:
  using TNotifyEvent = std::function<void(TVIZuIBGE& Sender)>;
  using TCacheEvent = std::function<void(ListaDeTextos& Linhas, bool& Handled)>;

  explicit TVIZuIBGE(TVIZuComponent* AOwner = nullptr);
  ~TVIZuIBGE() override;

  // The cache file. A bare file name is placed in PastaCache (or, when that
  // is empty, in the user's cache folder: $XDG_CACHE_HOME/vizu/, else
  // ~/.cache/vizu/), and the full path is kept from then on. Empty: no file.
  const std::string& CacheArquivo();
  void SetCacheArquivo(std::string_view valor) { fCacheArquivo = valor; }
  // Folder for a bare cache file name; empty: the user's cache folder.
  std::string PastaCache;
  // Days a cache file stays valid; 0 or less: no limit.
  std::int32_t CacheDiasValidade = 0;
  bool IgnorarCaixaEAcentos() const { return fIgnorarCaixaEAcentos; }
  // A change reloads the lists from the cache on the next lookup (so that
  // the search keys are rebuilt).
  void SetIgnorarCaixaEAcentos(bool valor);
  // The IBGE data service: scheme and host (no final "/"). Empty: no
  // download is tried.
  std::string URLServico = "https://servicodados.ibge.gov.br";
  // When set, a list that is neither in memory nor in the cache and cannot
  // be downloaded (no URLServico, or the download fails) comes from the
  // municipality list the program carries; the download then only
  // refreshes it, and its failure is kept in FalhaAtualizacao instead of
  // being raised.
  bool UsarListaEmbutida = false;
  // Why the last download tried failed, when the carried list stood in for
  // it; empty otherwise.
  const std::string& FalhaAtualizacao() const { return fFalhaAtualizacao; }

  TNotifyEvent OnBuscaEfetuada;
  TCacheEvent OnGravarCache;
  TCacheEvent OnLerCache;

  TVIZuIBGEUFs& ListaUFs() { return *fListaUFs; }
  TVIZuIBGECidades& ListaCidades() { return *fListaCidades; }
  // Copies of the municipalities found by the last search.
  TVIZuIBGECidades& Cidades() { return *fCidades; }

  int BuscarPorCodigo(std::int32_t ACodMun);
  int BuscarPorcUF(std::int32_t AcUF);
  int BuscarPorUF(std::string_view AUF);
  int BuscarPorNome(std::string_view ACidade, std::string_view AUF = "", bool Exata = false);

  void ObterUFs();
  void ObterCidades();
  void ObterCidades(std::int32_t AcUF);
  void ObterCidades(std::string_view AUF);
  std::int32_t UFToCodUF(std::string_view AUF);

  void SalvarCidades(ListaDeTextos& ALista);
  void SalvarCidades(std::ostream& AStream);
  void SalvarCidades(std::string_view AArquivo, bool Sobrescrever = false);

  void CarregarCache();
  void SalvarCache();
  // Completes the lists from the carried municipality list: the units
  // missing are added and every unit without municipalities gets them.
  void CarregarListaEmbutida();

  void ObterEstatisticasUF();
  void ObterEstatisticasCidades(std::string_view ACodigos);
  void ObterEstatisticasCidade(std::int32_t ACodMun);
  void ObterEstatisticasCidadesUF(std::int32_t AcUF);
  void ObterEstatisticasCidadesUF(std::string_view AUF);

 protected:
  // GET asking for a compressed reply.
  void HTTPGetCompactado(const std::string& AURL);
  // The last reply body as text: decompressed when compressed, decoded as
  // UTF-8 or as 8-bit text.
  std::string LerConteudoResposta();

 private:
  std::string URLDe(std::string_view caminho) const;
  // Runs a download; with the carried list allowed, a failure (or no
  // service configured) completes the lists from it and returns false.
  template <typename F>
  bool Baixar(F baixar);
  void CopiarParaResultado(const TVIZuIBGECidade& c);
  void FinalizarBusca();

  std::string fCacheArquivo = "VIZuIBGE.txt";
  bool fIgnorarCaixaEAcentos = false;
  bool fCacheLido = false;
  std::string fFalhaAtualizacao;
  std::unique_ptr<TVIZuIBGEUFs> fListaUFs;
  std::unique_ptr<TVIZuIBGECidades> fListaCidades;
  std::unique_ptr<TVIZuIBGECidades> fCidades;
};

}  // namespace vizu
