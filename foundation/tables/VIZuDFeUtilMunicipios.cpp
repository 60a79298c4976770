/*
 * Keeps one TVIZuIBGE for the whole program and answers municipality look-ups through it.
 * IBGECompartilhado creates the table on first use and points its cache file into the requested
 * folder before each search, so both look-ups share the lists already loaded.
 */
#include "foundation/tables/VIZuDFeUtilMunicipios.h"

#include <exception>
#include <filesystem>
#include <memory>

#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/fiscal/fscAuxiliar.h"

namespace vizu {

namespace {

std::unique_ptr<TVIZuIBGE>& IBGEDoPrograma() {
  static std::unique_ptr<TVIZuIBGE> ibge;
  return ibge;
}

}  // namespace

TVIZuIBGE& IBGECompartilhado(std::string_view pasta) {
  auto& ibge = IBGEDoPrograma();
  if (!ibge) ibge = std::make_unique<TVIZuIBGE>();
  // CacheArquivo first resolves a bare name into the cache folder. Only the file name is kept, so
  // the folder comes from `pasta` on every call.
  std::string nome = std::filesystem::path(ibge->CacheArquivo()).filename().string();
  if (nome.empty()) nome = "VIZuIBGE.txt";
  ibge->SetCacheArquivo(CaminhoComBarra(pasta) + nome);
  return *ibge;
}

std::string NomeMunicipioPorCodigo(int codigo, std::string& uf, std::string_view pasta,
                                   bool levantarExcecao) {
  uf.clear();
  std::string inicio = std::to_string(codigo).substr(0, 2);
  // A code whose first two digits are no valid state code returns empty without touching the
  // table. A negative code is one example, since its text starts with "-".
  if (!EhNumerico(inicio) || !CodigoUFValido(std::stoi(inicio))) return {};
  try {
    TVIZuIBGE& ibge = IBGECompartilhado(Aparar(pasta));
    if (ibge.BuscarPorCodigo(codigo) > 0) {
      const TVIZuIBGECidade* cidade = ibge.Cidades().Items(0);
      uf = cidade->UF;
      return cidade->Municipio;
    }
  } catch (const std::exception& e) {
    uf.clear();
    if (levantarExcecao) throw EVIZuDFeException(e.what());
  }
  return {};
}

int CodigoMunicipioPorNome(std::string_view cidade, std::string_view uf, std::string_view pasta) {
  TVIZuIBGE& ibge = IBGECompartilhado(Aparar(pasta));
  if (ibge.BuscarPorNome(cidade, uf, false) > 0) return ibge.Cidades().Items(0)->CodMunicipio;
  return 0;
}

}  // namespace vizu
