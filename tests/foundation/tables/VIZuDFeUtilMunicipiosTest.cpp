/*
 * Tests the two lookups, municipality name by code and code by name, which work through the single
 * TVIZuIBGE that IBGECompartilhado returns and repoints to a cache folder. SetUp writes a small
 * cache into a fresh temporary folder, points the service at an unreachable port and empties the
 * lists, so each lookup reloads from that file. TearDown restores the URL and the default cache
 * name and empties the lists again, so the shared object carries nothing over between tests.
 */
#include "foundation/tables/VIZuDFeUtilMunicipios.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "foundation/base/VIZuDFeException.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;

// The shared table read from a cache file in a temporary folder; the data
// service points at a closed loopback port, so nothing is ever downloaded.
class VIZuDFeUtilMunicipios : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string modelo = (fs::temp_directory_path() / "vizu-municipios-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so modelo ends up holding the real folder name; on
    // failure the test stops before pasta_ is used.
    ASSERT_NE(::mkdtemp(modelo.data()), nullptr);
    pasta_ = modelo;
    EscreverCache(pasta_ + "/VIZuIBGE.txt");
    TVIZuIBGE& ibge = IBGECompartilhado(pasta_);
    urlAnterior_ = ibge.URLServico;
    ibge.URLServico = "http://127.0.0.1:1";
    // The shared lists may still hold data from earlier tests in the process; emptying them forces
    // the next lookup to read this folder's cache.
    Recarregar(ibge);
  }
  void TearDown() override {
    TVIZuIBGE& ibge = IBGECompartilhado(pasta_);
    ibge.URLServico = urlAnterior_;
    ibge.SetCacheArquivo("VIZuIBGE.txt");
    Recarregar(ibge);
    std::error_code ec;
    fs::remove_all(pasta_, ec);
  }

  // Empties the lists and makes the next look-up read the cache again.
  static void Recarregar(TVIZuIBGE& ibge) {
    ibge.ListaCidades().Clear();
    ibge.ListaUFs().Clear();
    // Flipping the flag twice leaves its value unchanged; the calls are made because setting it
    // makes the next lookup read the cache again.
    ibge.SetIgnorarCaixaEAcentos(!ibge.IgnorarCaixaEAcentos());
    ibge.SetIgnorarCaixaEAcentos(!ibge.IgnorarCaixaEAcentos());
  }

  // Every state (the table wants all 27), with a few municipalities; the
  // cache is Windows-1252 with CR LF.
  static void EscreverCache(const std::string& nome) {
    // Each unit line has seven fields: code, sigla, name, region sigla, region name, area and
    // population. Municipality lines have six: code, name, unit code, sigla, area and population.
    const char* ufs[][3] = {
        {"11", "RO", "Norte"},  {"12", "AC", "Norte"},        {"13", "AM", "Norte"},
        {"14", "RR", "Norte"},  {"15", "PA", "Norte"},        {"16", "AP", "Norte"},
        {"17", "TO", "Norte"},  {"21", "MA", "Nordeste"},     {"22", "PI", "Nordeste"},
        {"23", "CE", "Nordeste"}, {"24", "RN", "Nordeste"},   {"25", "PB", "Nordeste"},
        {"26", "PE", "Nordeste"}, {"27", "AL", "Nordeste"},   {"28", "SE", "Nordeste"},
        {"29", "BA", "Nordeste"}, {"31", "MG", "Sudeste"},    {"32", "ES", "Sudeste"},
        {"33", "RJ", "Sudeste"},  {"35", "SP", "Sudeste"},    {"41", "PR", "Sul"},
        {"42", "SC", "Sul"},      {"43", "RS", "Sul"},        {"50", "MS", "Centro-Oeste"},
        {"51", "MT", "Centro-Oeste"}, {"52", "GO", "Centro-Oeste"}, {"53", "DF", "Centro-Oeste"},
    };
    std::string texto;
    for (const auto& u : ufs) {
      texto += std::string(u[0]) + "|" + u[1] + "|Estado " + u[1] + "|X|" + u[2] + "|0|0\r\n";
      if (std::string(u[1]) == "AM") texto += "1302603|Manaus|13|AM|0|0\r\n";
      if (std::string(u[1]) == "SP") {
        texto += "3509502|Campinas|35|SP|0|0\r\n";
        texto += "3548500|Santos|35|SP|0|0\r\n";
        texto += "3550308|S\xE3o Paulo|35|SP|0|0\r\n";
      }
    }
    // Binary mode writes the CR LF exactly as given.
    std::ofstream(nome, std::ios::binary) << texto;
  }

  std::string pasta_;
  std::string urlAnterior_;
};

TEST_F(VIZuDFeUtilMunicipios, NomeMunicipioPorCodigo) {
  std::string uf = "XX";
  // uf is an output parameter: it is set to the unit of the match and cleared when nothing is
  // found.
  EXPECT_EQ(NomeMunicipioPorCodigo(3550308, uf, pasta_), "S\u00e3o Paulo");
  EXPECT_EQ(uf, "SP");
  // Spaces around the folder are trimmed before the cache path is built.
  EXPECT_EQ(NomeMunicipioPorCodigo(1302603, uf, "  " + pasta_ + "  "), "Manaus");
  EXPECT_EQ(uf, "AM");
  // 3550307 is in SP's code range but not in the file, so both the name and uf come back empty.
  EXPECT_EQ(NomeMunicipioPorCodigo(3550307, uf, pasta_), "");
  EXPECT_EQ(uf, "");
}

TEST_F(VIZuDFeUtilMunicipios, CodigoSemEstadoNaoTocaNaTabela) {
  const std::string cache = IBGECompartilhado(pasta_).CacheArquivo();
  std::string uf = "XX";
  // The first two digits of each of these codes name no unit, so the call returns "" before
  // touching the table. Even with the raising flag and a bogus folder it neither throws nor
  // repoints the cache.
  for (int codigo : {9999999, 0, 7, -3550308, 1002603}) {
    EXPECT_EQ(NomeMunicipioPorCodigo(codigo, uf, "/outra/pasta", true), "") << codigo;
    EXPECT_EQ(uf, "") << codigo;
  }
  EXPECT_EQ(IBGECompartilhado(pasta_).CacheArquivo(), cache);  // never re-pointed
}

TEST_F(VIZuDFeUtilMunicipios, CodigoMunicipioPorNome) {
  EXPECT_EQ(CodigoMunicipioPorNome("Campinas", "SP", pasta_), 3509502);
  // A name is matched by prefix, so "Sant" finds Santos.
  EXPECT_EQ(CodigoMunicipioPorNome("Sant", "SP", pasta_), 3548500);  // not exact
  // An empty unit searches every unit; a unit that does not contain the name gives 0.
  EXPECT_EQ(CodigoMunicipioPorNome("Manaus", "", pasta_), 1302603);
  EXPECT_EQ(CodigoMunicipioPorNome("Manaus", "SP", pasta_), 0);
  EXPECT_EQ(CodigoMunicipioPorNome("Curitiba", "", pasta_), 0);
}

TEST_F(VIZuDFeUtilMunicipios, FalhaDaBusca) {
  // A folder without a cache file: the table must download its lists, and
  // the service is unreachable.
  const std::string vazia = pasta_ + "/vazia";
  std::string uf = "XX";
  // With false, a failed download is swallowed and "" is returned; with true it surfaces as
  // EVIZuDFeException. CodigoMunicipioPorNome has no such flag and always throws.
  EXPECT_EQ(NomeMunicipioPorCodigo(3550308, uf, vazia, false), "");
  EXPECT_EQ(uf, "");
  EXPECT_THROW(NomeMunicipioPorCodigo(3550308, uf, vazia, true), EVIZuDFeException);
  EXPECT_EQ(uf, "");
  EXPECT_ANY_THROW(CodigoMunicipioPorNome("Campinas", "SP", vazia));
}

TEST_F(VIZuDFeUtilMunicipios, IBGECompartilhadoRepontaOCache) {
  TVIZuIBGE& ibge = IBGECompartilhado(pasta_);
  EXPECT_EQ(ibge.CacheArquivo(), pasta_ + "/VIZuIBGE.txt");
  // Every call returns the same object and repoints its cache file; the trailing slash does not
  // double the separator.
  EXPECT_EQ(&IBGECompartilhado(pasta_ + "/sub/"), &ibge);
  EXPECT_EQ(ibge.CacheArquivo(), pasta_ + "/sub/VIZuIBGE.txt");
  // The file's own name is kept.
  ibge.SetCacheArquivo("/algum/lugar/municipios.txt");
  // Repointing keeps the current file name and replaces only the folder.
  IBGECompartilhado(pasta_);
  EXPECT_EQ(ibge.CacheArquivo(), pasta_ + "/municipios.txt");
  // An empty name goes back to the default VIZuIBGE.txt on the next repoint.
  ibge.SetCacheArquivo("");
  IBGECompartilhado(pasta_);
  EXPECT_EQ(ibge.CacheArquivo(), pasta_ + "/VIZuIBGE.txt");

  // No folder: the user's cache folder.
  std::optional<std::string> xdg;
  if (const char* v = std::getenv("XDG_CACHE_HOME")) xdg = v;
  setenv("XDG_CACHE_HOME", pasta_.c_str(), 1);
  // An empty folder falls back to $XDG_CACHE_HOME/vizu.
  IBGECompartilhado("");
  EXPECT_EQ(ibge.CacheArquivo(), pasta_ + "/vizu/VIZuIBGE.txt");
  if (xdg) setenv("XDG_CACHE_HOME", xdg->c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace vizu
