/*
 * Tests TVIZuIBGE, a table of units and municipalities that fetches JSON lists from an IBGE-style
 * service, keeps them in memory and stores them in a Windows-1252, CR LF line cache.
 * ServicoIBGEFalso serves 27 units and a fixed set of municipalities on loopback, counts requests
 * per path, and can be made to fail with a status or a forced body. IBGETest gives each test a
 * fresh temporary folder and service, and Novo builds tables pointed at both, so request counts
 * and cache bytes show where data came from. The last two suites cover the carried list without
 * any service and the sorted list class.
 */
#include "foundation/tables/VIZuIBGE.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "foundation/ServidorHTTPTeste.h"
#include "foundation/util/VIZuUtilBase.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using teste::RequisicaoHTTP;
using teste::RespostaHTTP;
using teste::ServidorHTTPTeste;

struct UFFalsa {
  int cod;
  const char* sigla;
  const char* nome;
  const char* regiao;
  const char* nomeRegiao;
};

const std::vector<UFFalsa> kUFs = {
    {11, "RO", "Rondônia", "N", "Norte"},         {12, "AC", "Acre", "N", "Norte"},
    {13, "AM", "Amazonas", "N", "Norte"},         {14, "RR", "Roraima", "N", "Norte"},
    {15, "PA", "Pará", "N", "Norte"},             {16, "AP", "Amapá", "N", "Norte"},
    {17, "TO", "Tocantins", "N", "Norte"},        {21, "MA", "Maranhão", "NE", "Nordeste"},
    {22, "PI", "Piauí", "NE", "Nordeste"},        {23, "CE", "Ceará", "NE", "Nordeste"},
    {24, "RN", "Rio Grande do Norte", "NE", "Nordeste"}, {25, "PB", "Paraíba", "NE", "Nordeste"},
    {26, "PE", "Pernambuco", "NE", "Nordeste"},   {27, "AL", "Alagoas", "NE", "Nordeste"},
    {28, "SE", "Sergipe", "NE", "Nordeste"},      {29, "BA", "Bahia", "NE", "Nordeste"},
    {31, "MG", "Minas Gerais", "SE", "Sudeste"},  {32, "ES", "Espírito Santo", "SE", "Sudeste"},
    {33, "RJ", "Rio de Janeiro", "SE", "Sudeste"}, {35, "SP", "São Paulo", "SE", "Sudeste"},
    {41, "PR", "Paraná", "S", "Sul"},             {42, "SC", "Santa Catarina", "S", "Sul"},
    {43, "RS", "Rio Grande do Sul", "S", "Sul"},  {50, "MS", "Mato Grosso do Sul", "CO", "Centro-Oeste"},
    {51, "MT", "Mato Grosso", "CO", "Centro-Oeste"}, {52, "GO", "Goiás", "CO", "Centro-Oeste"},
    {53, "DF", "Distrito Federal", "CO", "Centro-Oeste"},
};

// A linear search; an unknown code throws so that a broken fixture shows up at once.
const UFFalsa& UFDe(int cod) {
  for (const auto& u : kUFs)
    if (u.cod == cod) return u;
  throw std::runtime_error("UF desconhecida");
}

// The IBGE data service as the tests need it, on the loopback interface.
class ServicoIBGEFalso {
 public:
  // cidades_ is declared before srv_, so the map Responder reads already exists when the server is
  // built.
  ServicoIBGEFalso() : srv_([this](const RequisicaoHTTP& r) { return Responder(r); }) {
    // Municipalities are grouped by unit code, the first two digits: 3550308 / 100000 = 35.
    auto cidade = [this](int cod, std::string nome) { cidades_[cod / 100000].push_back({cod, std::move(nome)}); };
    cidade(3550308, "São Paulo");
    cidade(3548500, "Santos");
    cidade(3548708, "São Bernardo do Campo");
    cidade(3547809, "Santo André");
    cidade(3509502, "Campinas");
    cidade(3304557, "Rio de Janeiro");
    cidade(3303302, "Niterói");
    cidade(2201903, "Bom Jesus");
    cidade(4302600, "Bom Jesus");
    cidade(5101837, "Boa Esperança do Norte");  // comes without the micro-region
    // Rondônia: 60 municipalities.
    for (int k = 0; k < 60; ++k)
      cidade(1100010 + k * 100 + k % 10, "Cidade " + std::to_string(100 + k));
    // Every other unit has at least its capital.
    for (const auto& u : kUFs)
      if (cidades_[u.cod].empty()) cidade(u.cod * 100000 + 10, std::string("Capital ") + u.sigla);
  }

  std::string URL() const { return srv_.URL(""); }
  ServidorHTTPTeste& Servidor() { return srv_; }
  std::size_t Pedidos(const std::string& caminho) const { return srv_.ContarCaminho(caminho); }
  // Returns the rest of each request target that starts with the prefix, so tests can inspect the
  // code lists that were sent.
  std::vector<std::string> AlvosComPrefixo(const std::string& prefixo) const {
    std::vector<std::string> r;
    for (const auto& req : srv_.Requisicoes())
      if (req.Alvo.rfind(prefixo, 0) == 0) r.push_back(req.Alvo.substr(prefixo.size()));
    return r;
  }

  // Status of every reply from now on (200: normal); a body replaces the JSON.
  std::atomic<int> status{200};
  // Sent as is, without gzip, so tests can feed truncated or wrongly shaped JSON.
  std::string corpoForcado;

 private:
  struct Cidade {
    int cod;
    std::string nome;
  };

  static Json UFJson(const UFFalsa& u) {
    return {{"id", u.cod}, {"sigla", u.sigla}, {"nome", u.nome},
            {"regiao", {{"id", 1}, {"sigla", u.regiao}, {"nome", u.nomeRegiao}}}};
  }

  static Json CidadeJson(const Cidade& c) {
    const UFFalsa& u = UFDe(c.cod / 100000);
    // 5101837 gets a text id and a null micro-region; the table must still parse the id and work
    // out the unit from the code.
    if (c.cod == 5101837)
      return {{"id", std::to_string(c.cod)}, {"nome", c.nome}, {"microrregiao", nullptr}};
    return {{"id", c.cod},
            {"nome", c.nome},
            {"microrregiao",
             {{"id", 1},
              {"nome", "micro"},
              {"mesorregiao", {{"id", 2}, {"nome", "meso"}, {"UF", UFJson(u)}}}}}};
  }

  // The body is compressed only when the request's Accept-Encoding mentions gzip.
  RespostaHTTP Json200(const RequisicaoHTTP& r, const Json& j) const {
    RespostaHTTP resp = RespostaHTTP::Texto(j.dump(), "application/json;charset=UTF-8");
    if (r.Cabecalho("Accept-Encoding").find("gzip") != std::string::npos) {
      resp.Corpo = teste::CompactarGzip(resp.Corpo);
      resp.Cabecalhos.emplace_back("Content-Encoding", "gzip");
    }
    return resp;
  }

  // The separator may arrive percent-encoded as %7C. Empty pieces are dropped, so a trailing "|"
  // adds no empty place.
  static std::vector<std::string> Dividir(std::string s) {
    std::vector<std::string> r;
    std::size_t p;
    while ((p = s.find("%7C")) != std::string::npos) s.replace(p, 3, "|");
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, '|'))
      if (!item.empty()) r.push_back(item);
    return r;
  }

  RespostaHTTP Responder(const RequisicaoHTTP& r) {
    if (status != 200) return RespostaHTTP::Erro(status, "Falha", "servico indisponivel");
    if (!corpoForcado.empty()) return RespostaHTTP::Texto(corpoForcado, "application/json");
    const std::string c = r.Caminho();
    const std::string est = "/api/v1/localidades/estados/";
    if (c == est) {
      Json j = Json::array();
      for (const auto& u : kUFs) j.push_back(UFJson(u));
      // A numeric text counts as a number.
      j[0]["id"] = "11";
      return Json200(r, j);
    }
    if (c == "/api/v1/localidades/municipios") {
      Json j = Json::array();
      for (const auto& [uf, lista] : cidades_)
        for (const auto& cid : lista) j.push_back(CidadeJson(cid));
      return Json200(r, j);
    }
    // 13 is the length of "NN/municipios": two digits plus the 11 characters of "/municipios".
    if (c.rfind(est, 0) == 0 && c.size() == est.size() + 13) {
      int uf = std::stoi(c.substr(est.size(), 2));
      Json j = Json::array();
      for (const auto& cid : cidades_[uf]) j.push_back(CidadeJson(cid));
      return Json200(r, j);
    }
    const std::string ind = "/api/v1/pesquisas/indicadores/";
    if (c.rfind(ind, 0) == 0) {
      std::string resto = c.substr(ind.size());
      auto barra = resto.find("/resultados/");
      std::vector<std::string> indicadores = Dividir(resto.substr(0, barra));
      // 12 skips the length of "/resultados/".
      std::vector<std::string> lugares = Dividir(resto.substr(barra + 12));
      Json j = Json::array();
      for (const auto& i : indicadores) {
        Json res = Json::array();
        for (const auto& l : lugares) {
          int local = std::stoi(l);
          // A municipality code of 7 digits becomes 6: 1100010 becomes 110001.
          if (l.size() == 7) local /= 10;  // the service speaks 6-digit codes
          // The 2022 value is local % 1000 followed by ".75" (110001 gives "1.75"). For indicators
          // 29171 and 48985 the series holds the place code itself.
          Json serie = {{"2010", "1"}, {"2022", std::to_string(local % 1000) + ".75"}};
          if (i == "29171" || i == "48985") serie = {{"2010", std::to_string(local)}};
          res.push_back({{"localidade", std::to_string(local)}, {"res", serie}});
        }
        // A place the lists do not know is skipped.
        res.push_back({{"localidade", "999999"}, {"res", {{"2010", "5"}}}});
        j.push_back({{"id", std::stoi(i)}, {"res", res}});
      }
      // An extra indicator with no results, which the table must tolerate.
      j.push_back({{"id", 1}, {"res", Json::array()}});
      return Json200(r, j);
    }
    return RespostaHTTP::Erro(404, "Not Found");
  }

  // A std::map keeps units in ascending code order, so the full list comes out by unit and, within
  // a unit, in insertion order.
  std::map<int, std::vector<Cidade>> cidades_;
  ServidorHTTPTeste srv_;
};

class IBGETest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string modelo = (fs::temp_directory_path() / "vizu-ibge-XXXXXX").string();
    ASSERT_NE(::mkdtemp(modelo.data()), nullptr);
    pasta_ = modelo;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(pasta_, ec);
  }

  // Each call builds an independent table on the same folder and service, so a second table sees
  // only what the first wrote to the cache.
  std::unique_ptr<TVIZuIBGE> Novo(bool ignorar = false) {
    auto ibge = std::make_unique<TVIZuIBGE>();
    ibge->URLServico = servico_.URL();
    ibge->PastaCache = pasta_;
    ibge->SetIgnorarCaixaEAcentos(ignorar);
    return ibge;
  }

  std::string Cache() const { return pasta_ + "/VIZuIBGE.txt"; }

  static std::string LerBytes(const std::string& nome) {
    std::ifstream f(nome, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  // Names in the current result order.
  static ListaDeTextos Nomes(TVIZuIBGECidades& lista) {
    ListaDeTextos r;
    for (const auto* c : lista) r.push_back(c->Municipio);
    return r;
  }

  std::string pasta_;
  ServicoIBGEFalso servico_;
};

TEST_F(IBGETest, FetchesEachUnitOnceAndWritesTheCache) {
  auto ibge = Novo();
  // A lookup by code costs two requests: the unit list and that unit's municipalities.
  ASSERT_EQ(ibge->BuscarPorCodigo(3550308), 1);
  const TVIZuIBGECidade* sp = ibge->Cidades().Items(0);
  EXPECT_EQ(sp->Municipio, "São Paulo");
  EXPECT_EQ(sp->UF, "SP");
  EXPECT_EQ(sp->CodUF, 35);
  EXPECT_EQ(ibge->ListaUFs().Count(), 27);
  EXPECT_EQ(ibge->ListaUFs().Items(ibge->ListaUFs().Find(11))->Nome, "Rondônia");

  // A second code in the same unit, found or not, costs no further request.
  EXPECT_EQ(ibge->BuscarPorCodigo(3548500), 1);
  EXPECT_EQ(ibge->BuscarPorCodigo(3548501), 0);
  EXPECT_EQ(servico_.Pedidos("/api/v1/localidades/estados/"), 1u);
  EXPECT_EQ(servico_.Pedidos("/api/v1/localidades/estados/35/municipios"), 1u);
  EXPECT_EQ(servico_.Servidor().TotalRequisicoes(), 2u);

  // The cache: Windows-1252, CR LF, the unit line before its municipalities in code order.
  EXPECT_EQ(ibge->CacheArquivo(), Cache());
  // Only the fetched unit is cached, and its municipalities are sorted by code, so Campinas comes
  // first although it was added last.
  EXPECT_EQ(LerBytes(Cache()),
            "35|SP|S\xE3o Paulo|SE|Sudeste|0|0\r\n"
            "3509502|Campinas|35|SP|0|0\r\n"
            "3547809|Santo Andr\xE9|35|SP|0|0\r\n"
            "3548500|Santos|35|SP|0|0\r\n"
            "3548708|S\xE3o Bernardo do Campo|35|SP|0|0\r\n"
            "3550308|S\xE3o Paulo|35|SP|0|0\r\n");
}

TEST_F(IBGETest, StartsFromTheCache) {
  Novo()->BuscarPorUF("SP");
  servico_.Servidor().ZerarContagem();

  auto ibge = Novo();
  ASSERT_EQ(ibge->BuscarPorCodigo(3550308), 1);
  // Fewer than 27 units were cached: the unit list is fetched once; the
  // cached unit stays loaded.
  EXPECT_EQ(servico_.Pedidos("/api/v1/localidades/estados/"), 1u);
  EXPECT_EQ(servico_.Pedidos("/api/v1/localidades/estados/35/municipios"), 0u);

  // The cache is rewritten with units in code order, so RJ (33) now leads and SP's block follows.
  ASSERT_EQ(ibge->BuscarPorCodigo(3304557), 1);
  EXPECT_EQ(ibge->Cidades().Items(0)->Municipio, "Rio de Janeiro");
  EXPECT_EQ(servico_.Pedidos("/api/v1/localidades/estados/33/municipios"), 1u);
  EXPECT_EQ(servico_.Pedidos("/api/v1/localidades/estados/"), 1u);
  std::string cache = LerBytes(Cache());
  EXPECT_EQ(cache.rfind("33|RJ|Rio de Janeiro|SE|Sudeste|0|0\r\n", 0), 0u);
  EXPECT_NE(cache.find("\r\n35|SP|S\xE3o Paulo|SE|Sudeste|0|0\r\n"), std::string::npos);
}

TEST_F(IBGETest, CacheEventsReplaceTheFile) {
  ListaDeTextos guardadas;
  auto ibge = Novo();
  // Setting tratado replaces the file write, so no file appears; the lines arrive without CR LF,
  // one for the unit and one per municipality (3 for RJ).
  ibge->OnGravarCache = [&](ListaDeTextos& linhas, bool& tratado) {
    guardadas = linhas;
    tratado = true;
  };
  ibge->BuscarPorUF("RJ");
  EXPECT_FALSE(fs::exists(Cache()));
  ASSERT_EQ(guardadas.size(), 3u);
  EXPECT_EQ(guardadas[0], "33|RJ|Rio de Janeiro|SE|Sudeste|0|0");

  servico_.Servidor().ZerarContagem();
  auto outro = Novo();
  // The handler supplies the lines in place of the file, so RJ's two municipalities load with no
  // municipality request.
  outro->OnLerCache = [&](ListaDeTextos& linhas, bool& tratado) {
    linhas = guardadas;
    tratado = true;
  };
  EXPECT_EQ(outro->BuscarPorcUF(33), 2);
  EXPECT_EQ(servico_.Pedidos("/api/v1/localidades/estados/33/municipios"), 0u);
}

TEST_F(IBGETest, SearchesByName) {
  struct Caso {
    bool ignorar;
    std::string nome;
    std::string uf;
    bool exata;
    ListaDeTextos esperado;
  };
  // With ignorar false the search keys keep case and accents, so "sao paulo" finds nothing; with
  // true the input is folded as well. A non-exact search matches by prefix and returns results in
  // key order: Santo André comes before Santos.
  const std::vector<Caso> casos = {
      {false, "sao paulo", "", true, {}},
      {true, "sao paulo", "", true, {"São Paulo"}},
      {true, "SÃO PAULO", "", true, {"São Paulo"}},
      {false, "São Paulo", "", true, {"São Paulo"}},
      {false, "São Paulo", "SP", true, {"São Paulo"}},
      {false, "São Paulo", "RJ", true, {}},
      {false, "São", "", false, {"São Bernardo do Campo", "São Paulo"}},
      {false, "Sant", "", false, {"Santo André", "Santos"}},
      {true, "santo", "", false, {"Santo André", "Santos"}},
      {true, "SANTO A", "sp", false, {"Santo André"}},
      {false, "santo", "", false, {}},
      {false, "Zzz", "", false, {}},
      {false, "\xC3\x9A", "", false, {}},  // sorts after every key
      {false, "Bom Jesus", "", true, {"Bom Jesus"}},
      {false, "Bom", "", false, {"Bom Jesus", "Bom Jesus"}},
      {false, "Boa", "MT", false, {"Boa Esperança do Norte"}},
  };
  auto ibge = Novo();
  for (const auto& c : casos) {
    ibge->SetIgnorarCaixaEAcentos(c.ignorar);
    EXPECT_EQ(ibge->BuscarPorNome(c.nome, c.uf, c.exata), static_cast<int>(c.esperado.size())) << c.nome;
    EXPECT_EQ(Nomes(ibge->Cidades()), c.esperado) << c.nome << " / " << c.uf;
  }
  // Every municipality came in one request; toggling the key rule reloads
  // them from the cache, not from the service.
  EXPECT_EQ(servico_.Pedidos("/api/v1/localidades/municipios"), 1u);

  // The same name in two units: the unit filter picks the right one.
  for (const auto& [uf, cod] : std::vector<std::pair<std::string, int>>{{"PI", 22}, {"RS", 43}}) {
    // "Bom Jesus" appears in both PI (22) and RS (43); the unit filter keeps only one.
    ASSERT_EQ(ibge->BuscarPorNome("Bom Jesus", uf, true), 1);
    EXPECT_EQ(ibge->Cidades().Items(0)->CodUF, cod);
  }
  // A municipality that came without the micro-region still has its unit.
  ASSERT_EQ(ibge->BuscarPorCodigo(5101837), 1);
  EXPECT_EQ(ibge->Cidades().Items(0)->UF, "MT");
  EXPECT_EQ(ibge->Cidades().Items(0)->CodUF, 51);
}

TEST_F(IBGETest, SearchesByUnitAndNotifies) {
  auto ibge = Novo();
  int avisos = 0;
  ibge->OnBuscaEfetuada = [&](TVIZuIBGE&) { ++avisos; };
  // The sigla is trimmed and its case ignored. Results come in code order, and each of the three
  // searches fires OnBuscaEfetuada once.
  EXPECT_EQ(ibge->BuscarPorUF(" sp "), 5);
  ListaDeTextos codigos;
  for (const auto* c : ibge->Cidades()) codigos.push_back(std::to_string(c->CodMunicipio));
  EXPECT_EQ(codigos, (ListaDeTextos{"3509502", "3547809", "3548500", "3548708", "3550308"}));
  EXPECT_EQ(ibge->BuscarPorcUF(11), 60);
  EXPECT_EQ(ibge->BuscarPorcUF(53), 1);
  EXPECT_EQ(avisos, 3);
  EXPECT_EQ(ibge->UFToCodUF("rj"), 33);
  // An unknown sigla gives -1.
  EXPECT_EQ(ibge->UFToCodUF("XX"), -1);
}

TEST_F(IBGETest, FailedFetchKeepsWhatWasLoaded) {
  auto ibge = Novo();
  ASSERT_EQ(ibge->BuscarPorUF("SP"), 5);

  servico_.status = 500;
  // A 500 surfaces as EVIZuHTTPError and leaves the 5 SP municipalities and 27 units in memory.
  EXPECT_THROW(ibge->BuscarPorNome("Rio"), EVIZuHTTPError);
  EXPECT_EQ(ibge->ListaCidades().Count(), 5);
  EXPECT_EQ(ibge->ListaUFs().Count(), 27);

  servico_.status = 200;
  servico_.corpoForcado = "[{\"id\": 1,";
  // Truncated JSON and an object where a list is expected both raise without touching the loaded
  // lists, so SP still answers from memory.
  EXPECT_THROW(ibge->BuscarPorNome("Rio"), std::exception);
  servico_.corpoForcado = "{\"erro\": 1}";
  EXPECT_THROW(ibge->BuscarPorUF("RJ"), std::exception);
  EXPECT_EQ(ibge->ListaCidades().Count(), 5);
  EXPECT_EQ(ibge->BuscarPorcUF(35), 5);

  // Units cached, the unit list unreachable: the cached unit survives.
  servico_.corpoForcado.clear();
  servico_.status = 503;
  auto outro = Novo();
  // The new table loads SP from the cache, then the unit-list request fails with 503; the cached
  // unit and its 5 municipalities remain.
  EXPECT_THROW(outro->BuscarPorCodigo(3550308), EVIZuHTTPError);
  ASSERT_EQ(outro->ListaUFs().Count(), 1);
  EXPECT_EQ(outro->ListaUFs().Items(0)->UF, "SP");
  EXPECT_EQ(outro->ListaCidades().Count(), 5);
}

// With the carried list allowed, a failed download only fails a refresh:
// units and municipalities the cache holds stay, everything else comes from
// the carried list, nothing is raised and the failure is kept for the caller.
TEST_F(IBGETest, FailedFetchFallsBackToTheCarriedList) {
  ASSERT_EQ(Novo()->BuscarPorUF("SP"), 5);  // the cache holds SP with the service's 5 municipalities
  servico_.status = 503;
  servico_.Servidor().ZerarContagem();
  auto ibge = Novo();
  ibge->UsarListaEmbutida = true;
  // 5300108 is not among the fake service's municipalities, so finding it shows that the carried
  // list answered.
  ASSERT_EQ(ibge->BuscarPorCodigo(5300108), 1);
  EXPECT_EQ(ibge->Cidades().Items(0)->Municipio, "Brasília");
  EXPECT_FALSE(ibge->FalhaAtualizacao().empty());
  EXPECT_EQ(servico_.Servidor().TotalRequisicoes(), 1u);  // one try, not one per unit
  EXPECT_EQ(ibge->ListaUFs().Count(), 27);
  EXPECT_EQ(ibge->BuscarPorcUF(35), 5);    // the cached unit is kept
  // MG was never cached, so its municipalities come from the carried list without any request.
  EXPECT_EQ(ibge->BuscarPorcUF(31), 853);  // the others from the carried list
  EXPECT_EQ(servico_.Servidor().TotalRequisicoes(), 1u);

  // The carried list is not written over the cache: a later start that
  // reaches the service refreshes it.
  servico_.status = 200;
  auto depois = Novo();
  depois->UsarListaEmbutida = true;
  EXPECT_EQ(depois->BuscarPorCodigo(3304557), 1);
  EXPECT_TRUE(depois->FalhaAtualizacao().empty());
  EXPECT_EQ(servico_.Pedidos("/api/v1/localidades/estados/33/municipios"), 1u);

  // Without the carried list the failure is raised as before.
  servico_.status = 503;
  auto semLista = Novo();
  semLista->SetCacheArquivo("");
  // The cache is disabled as well, so nothing cached can answer either.
  EXPECT_THROW(semLista->BuscarPorCodigo(5300108), EVIZuHTTPError);
}

TEST_F(IBGETest, ExpiredCacheIsDeletedAndFetchedAgain) {
  Novo()->BuscarPorUF("SP");
  // 9 days is within the 10-day validity and 11 is past it. An expired file is deleted on load and
  // the lists start empty, so SP is fetched again, while the fresh file answers with no request.
  for (int dias : {9, 11}) {
    // Backdating the modification time makes the file that many days old.
    fs::last_write_time(Cache(), fs::file_time_type::clock::now() - std::chrono::hours(24 * dias));
    servico_.Servidor().ZerarContagem();
    auto ibge = Novo();
    ibge->CacheDiasValidade = 10;
    ibge->CarregarCache();
    EXPECT_EQ(ibge->ListaCidades().Count(), dias == 9 ? 5 : 0) << dias;
    EXPECT_EQ(fs::exists(Cache()), dias == 9) << dias;
    EXPECT_EQ(ibge->BuscarPorcUF(35), 5);
    EXPECT_EQ(servico_.Pedidos("/api/v1/localidades/estados/35/municipios"), dias == 9 ? 0u : 1u) << dias;
  }
}

TEST_F(IBGETest, CacheFileLocation) {
  TVIZuIBGE ibge;
  const char* antigo = std::getenv("XDG_CACHE_HOME");
  std::string guardado = antigo != nullptr ? antigo : "";
  ::setenv("XDG_CACHE_HOME", pasta_.c_str(), 1);
  // The environment is read on the first call and the resulting path is stored, which is why
  // restoring XDG_CACHE_HOME does not change it.
  EXPECT_EQ(ibge.CacheArquivo(), pasta_ + "/vizu/VIZuIBGE.txt");
  if (antigo != nullptr)
    ::setenv("XDG_CACHE_HOME", guardado.c_str(), 1);
  else
    ::unsetenv("XDG_CACHE_HOME");
  // Kept as a full path from then on.
  EXPECT_EQ(ibge.CacheArquivo(), pasta_ + "/vizu/VIZuIBGE.txt");

  // An absolute name is used as given; a relative one is joined to PastaCache.
  ibge.SetCacheArquivo("/outra/pasta/cache.txt");
  EXPECT_EQ(ibge.CacheArquivo(), "/outra/pasta/cache.txt");
  ibge.PastaCache = pasta_ + "/sub";
  ibge.SetCacheArquivo("ibge.txt");
  EXPECT_EQ(ibge.CacheArquivo(), pasta_ + "/sub/ibge.txt");

  // The folder is created when the cache is written.
  auto comPasta = Novo();
  comPasta->PastaCache = pasta_ + "/nova/pasta";
  // Missing folders on the cache path are created before the file is written.
  comPasta->BuscarPorUF("RJ");
  EXPECT_TRUE(fs::exists(pasta_ + "/nova/pasta/VIZuIBGE.txt"));

  // No file name: nothing is read or written.
  auto semCache = Novo();
  semCache->SetCacheArquivo("");
  semCache->BuscarPorUF("RJ");
  semCache->SalvarCache();
  EXPECT_EQ(semCache->CacheArquivo(), "");
}

TEST_F(IBGETest, CacheLines) {
  TVIZuIBGEUF uf;
  // The area is read with a decimal comma and written back with a point: "248219,481" becomes
  // 248219.481.
  uf.SetAsString("35|SP|São Paulo|SE|Sudeste|248219,481|46024937");
  EXPECT_EQ(uf.CodUF, 35);
  EXPECT_EQ(uf.Nome, "São Paulo");
  EXPECT_DOUBLE_EQ(uf.Area, 248219.481);
  EXPECT_EQ(uf.Populacao, 46024937);
  EXPECT_EQ(uf.AsString(), "35|SP|São Paulo|SE|Sudeste|248219.481|46024937");
  // An empty last piece is dropped, so a final "|" is tolerated.
  uf.SetAsString("33|RJ|Rio de Janeiro|SE|Sudeste|0|0|");
  EXPECT_EQ(uf.UF, "RJ");

  TVIZuIBGECidade c;
  c.SetAsString("3550308|São Paulo|35|SP|1521.11|11451999");
  EXPECT_EQ(c.CodMunicipio, 3550308);
  EXPECT_EQ(c.AsString(), "3550308|São Paulo|35|SP|1521.11|11451999");

  struct Caso {
    bool ehUF;
    std::string linha;
    std::string mensagem;  // "" : a conversion error
  };
  // A unit line needs seven pieces. "…|0|" loses its empty last piece and is left with six, so it
  // is rejected. A non-numeric code raises EConversaoInvalida instead. A municipality line needs
  // six pieces.
  const std::vector<Caso> ruins = {
      {true, "35|SP|São Paulo|SE|Sudeste|0", "Linha de UF inválida: 35|SP|São Paulo|SE|Sudeste|0"},
      {true, "35|SP|São Paulo|SE|Sudeste|0|", "Linha de UF inválida: 35|SP|São Paulo|SE|Sudeste|0|"},
      {true, "3X|SP|São Paulo|SE|Sudeste|0|0", ""},
      {false, "3550308|São Paulo|35|SP|0", "Linha de Cidade inválida: 3550308|São Paulo|35|SP|0"},
      {false, "355030A|São Paulo|35|SP|0|0", ""},
      {false, "3550308|São Paulo|35|SP|abc|0", ""},
  };
  for (const auto& r : ruins) {
    try {
      if (r.ehUF)
        TVIZuIBGEUF().SetAsString(r.linha);
      else
        TVIZuIBGECidade().SetAsString(r.linha);
      ADD_FAILURE() << "aceitou " << r.linha;
    } catch (const EVIZuIBGEException& e) {
      EXPECT_EQ(e.what(), r.mensagem);
    } catch (const EConversaoInvalida&) {
      EXPECT_EQ(r.mensagem, "") << r.linha;
    }
  }

  // The cache reader skips those lines and keeps the rest.
  std::string conteudo;
  for (const auto& r : ruins) conteudo += r.linha + "\r\n";
  conteudo += "35|SP|S\xE3o Paulo|SE|Sudeste|0|0\r\n3550308|S\xE3o Paulo|35|SP|0|0\r\n";
  std::ofstream(Cache(), std::ios::binary) << conteudo;
  auto ibge = Novo(true);
  ibge->CarregarCache();
  ASSERT_EQ(ibge->ListaUFs().Count(), 1);
  // The unit counts as loaded because its municipality came from the cache.
  EXPECT_TRUE(ibge->ListaUFs().Items(0)->CidadesCarregadas);
  ASSERT_EQ(ibge->ListaCidades().Count(), 1);
  EXPECT_EQ(ibge->ListaCidades().Items(0)->Municipio, "São Paulo");
  // Novo(true) folds case and accents, so the index key of São Paulo is "sao paulo".
  EXPECT_EQ(ibge->ListaCidades().Items(0)->MunicipioIdx, "sao paulo");
}

TEST_F(IBGETest, StatisticsOfMunicipalitiesGoInBatches) {
  auto ibge = Novo();
  int gravacoes = 0;
  ibge->OnGravarCache = [&](ListaDeTextos&, bool&) { ++gravacoes; };
  ibge->ObterEstatisticasCidadesUF("RO");
  auto lotes = servico_.AlvosComPrefixo("/api/v1/pesquisas/indicadores/29167|29171/resultados/");
  // The 60 RO codes go in batches of at most 25: 25, 25 and 10. Each code is followed by "|", so
  // the count of "|" equals the count of codes.
  ASSERT_EQ(lotes.size(), 3u);
  std::vector<std::size_t> tamanhos;
  for (const auto& l : lotes) tamanhos.push_back(static_cast<std::size_t>(std::count(l.begin(), l.end(), '|')));
  EXPECT_EQ(tamanhos, (std::vector<std::size_t>{25, 25, 10}));
  EXPECT_EQ(lotes[0].rfind("1100010|1100111|", 0), 0u);  // the unit's first municipality included

  ASSERT_EQ(ibge->BuscarPorCodigo(1100010), 1);
  EXPECT_EQ(ibge->Cidades().Items(0)->Area, 1.0);  // 110001 % 1000 = 1, "1.75" read as 1
  EXPECT_EQ(ibge->Cidades().Items(0)->Populacao, 110001);
  // Cities load (1), three batches (3) and the final write (1).
  EXPECT_EQ(gravacoes, 5);
  std::string cache = LerBytes(Cache());
  EXPECT_NE(cache.find("1100010|Cidade 100|11|RO|1|110001\r\n"), std::string::npos);
  EXPECT_NE(cache.find("1105919|Cidade 159|11|RO|591|110591\r\n"), std::string::npos);

  // A municipality that is not loaded sends no request.
  ibge->ObterEstatisticasCidade(3550308);  // not loaded: skipped
  ibge->ObterEstatisticasUF();
  auto ufs = servico_.AlvosComPrefixo("/api/v1/pesquisas/indicadores/48980|48985/resultados/");
  ASSERT_EQ(ufs.size(), 1u);
  EXPECT_EQ(ufs[0].substr(0, 9), "11|12|13|");
  // 27 two-digit unit codes, each followed by "|", make 81 characters.
  EXPECT_EQ(ufs[0].size(), 27u * 3);
  const TVIZuIBGEUF* sp = ibge->ListaUFs().Items(ibge->ListaUFs().Find(35));
  // For SP, 35 % 1000 = 35 gives "35.75", read as 35; population indicator 48985 returns the code
  // 35 itself.
  EXPECT_EQ(sp->Area, 35.0);
  EXPECT_EQ(sp->Populacao, 35);
}

TEST_F(IBGETest, Errors) {
  auto ibge = Novo();
  const std::string arquivo = pasta_ + "/cidades.txt";
  std::ofstream(arquivo) << "x";
  struct Caso {
    std::function<void()> chamada;
    std::string mensagem;
  };
  // Messages keep the input untrimmed, as in "UF  XX". The code 9912345 fails on its unit, 99.
  const std::vector<Caso> casos = {
      {[&] { ibge->SalvarCache(); }, "Tabelas de UF não está na memória"},
      {[&] { ibge->BuscarPorCodigo(0); }, "Código do Município deve ser informado"},
      {[&] { ibge->BuscarPorNome("  "); }, "Nome do Município deve ser informado"},
      {[&] { ibge->BuscarPorNome("Rio", " XX"); }, "UF  XX não encontrada"},
      {[&] { ibge->ObterCidades(" XX"); }, "UF:  XX inválida"},
      {[&] { ibge->BuscarPorUF("XX"); }, "Código da UF: -1 inválido"},
      {[&] { ibge->BuscarPorCodigo(9912345); }, "Código da UF: 99 inválido"},
      {[&] { ibge->SalvarCidades(" "); }, "Nome do Arquivo não informado"},
      {[&] { ibge->SalvarCidades(arquivo); }, "Arquivo " + arquivo + " já existente"},
  };
  for (const auto& c : casos) {
    try {
      c.chamada();
      ADD_FAILURE() << "sem exceção: " << c.mensagem;
    } catch (const EVIZuIBGEException& e) {
      EXPECT_EQ(e.what(), c.mensagem);
    }
  }
  ibge->ListaCidades().Clear();
  // Saving with an empty municipality list also raises.
  EXPECT_THROW(ibge->SalvarCache(), EVIZuIBGEException);

  ibge->BuscarPorUF("RJ");
  // true allows overwriting the existing file; the bytes written match the cache format exactly.
  ibge->SalvarCidades(arquivo, true);
  EXPECT_EQ(LerBytes(arquivo), LerBytes(Cache()));
  std::ostringstream fluxo;
  ibge->SalvarCidades(fluxo);
  EXPECT_EQ(fluxo.str(), LerBytes(Cache()));
}

// The list the program carries, with no service configured: every
// municipality of the country, names decoded with their accents.
TEST(IBGEListaEmbutida, TodosOsMunicipiosSemRede) {
  TVIZuIBGE ibge;
  // There is no cache file and no service URL, so every datum comes from the carried list and no
  // failure is recorded.
  ibge.SetCacheArquivo("");
  ibge.URLServico.clear();
  ibge.UsarListaEmbutida = true;
  ibge.ObterCidades();
  EXPECT_TRUE(ibge.FalhaAtualizacao().empty());
  EXPECT_EQ(ibge.ListaCidades().Count(), 5570);
  ASSERT_EQ(ibge.ListaUFs().Count(), 27);
  const TVIZuIBGEUF* sp = ibge.ListaUFs().Items(ibge.ListaUFs().Find(35));
  EXPECT_EQ(sp->Nome, "São Paulo");
  EXPECT_EQ(sp->Regiao, "Sudeste");

  struct Caso {
    std::int32_t codigo;
    const char* nome;
    const char* uf;
    std::int32_t codUF;
  };
  for (const Caso& c : {Caso{3550308, "São Paulo", "SP", 35}, Caso{5300108, "Brasília", "DF", 53},
                        Caso{1302603, "Manaus", "AM", 13}, Caso{1100015, "Alta Floresta D'Oeste", "RO", 11},
                        Caso{2201919, "Bom Princípio do Piauí", "PI", 22},
                        Caso{5222302, "Vila Propício", "GO", 52}}) {
    ASSERT_EQ(ibge.BuscarPorCodigo(c.codigo), 1) << c.codigo;
    const TVIZuIBGECidade* m = ibge.Cidades().Items(0);
    EXPECT_EQ(m->Municipio, c.nome);
    EXPECT_EQ(m->UF, c.uf);
    EXPECT_EQ(m->CodUF, c.codUF);
  }
  EXPECT_EQ(ibge.BuscarPorUF("SP"), 645);
  EXPECT_EQ(ibge.BuscarPorUF("DF"), 1);

  // Search keys are built from the decoded names.
  TVIZuIBGE semAcentos;
  semAcentos.SetCacheArquivo("");
  semAcentos.URLServico.clear();
  semAcentos.UsarListaEmbutida = true;
  semAcentos.SetIgnorarCaixaEAcentos(true);
  // The folded key of "São Paulo" matches "sao paulo", which shows the keys were built from the
  // decoded names.
  ASSERT_EQ(semAcentos.BuscarPorNome("sao paulo", "SP", true), 1);
  EXPECT_EQ(semAcentos.Cidades().Items(0)->CodMunicipio, 3550308);
}

TEST(IBGELista, FindAndSortState) {
  TVIZuIBGECidades lista;
  EXPECT_EQ(lista.Find(3550308), -1);
  EXPECT_EQ(lista.Find("x"), -1);
  for (auto [cod, nome] : std::vector<std::pair<int, std::string>>{{30, "c"}, {10, "b"}, {20, "a"}}) {
    TVIZuIBGECidade* c = lista.New();
    c->CodMunicipio = cod;
    c->Municipio = c->MunicipioIdx = nome;
  }
  EXPECT_EQ(lista.SortState(), kIBGENaoOrdenado);
  // A lookup by code sorts by code on demand, changing SortState.
  EXPECT_EQ(lista.Find(20), 1);
  EXPECT_EQ(lista.SortState(), kIBGEPorCodigo);
  // With false, a missing code gives its insertion position: 25 goes at 2, between 20 and 30, and
  // 99 goes at 3, past the end.
  EXPECT_EQ(lista.Find(25, false), 2);
  EXPECT_EQ(lista.Find(99, false), 3);
  EXPECT_EQ(lista.Find(25), -1);
  EXPECT_EQ(lista.Find(""), -1);
  // A lookup by name re-sorts the list by index key, so "a" moves to position 0.
  EXPECT_EQ(lista.Find("b"), 1);
  EXPECT_EQ(lista.SortState(), kIBGEPorNome);
  EXPECT_EQ(lista.Items(0)->MunicipioIdx, "a");
  // Copy appends the item, returns its index and marks the list unsorted.
  EXPECT_EQ(lista.Copy(*lista.Items(0)), 3);
  EXPECT_EQ(lista.SortState(), kIBGENaoOrdenado);
  EXPECT_EQ(lista.Items(3)->MunicipioIdx, "");  // the key is not copied
  lista.Clear();
  EXPECT_EQ(lista.Count(), 0);
}

}  // namespace
}  // namespace vizu
