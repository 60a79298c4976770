// What the reader holds a line to besides the shape of its record: every
// value suits the field it lands in, the identification agrees with the key
// of the A line, the value of a product is its quantity times its unit
// value, a gap in a code field is told, and the date-times keep the offset
// the file gives them. The notes are the complete note of another system
// (fixture NFe400Revisao.txt) with one line replaced: a line shifted by one
// empty value, the mistake of a writer that adds a revision's field in
// another place, is refused rather than read into its neighbours' fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/NFeTestFixtures.h"
#include "document/NFeWTrechos.h"
#include "document/fscNFe.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "interchange/fscNFeRTXT.h"

namespace vizu {
namespace {

std::string IdDe(const std::string& linha) {
  return MaiusculasASCII(std::string_view(linha).substr(0, linha.find('|')));
}

ListaDeTextos Fixture(const std::string& nome) {
  TNFe nfe;
  TNFeRTXT r(nfe);
  EXPECT_TRUE(r.CarregarArquivo(std::string(VIZU_TEST_SOURCE_DIR) + "/tests/interchange/fixtures/" +
                                nome));
  return r.ConteudoArquivo;
}

// The fixture's lines with each line given in place of the first of its
// record (the A line too); `numero` is the 1-based line of the last one.
ListaDeTextos NotaCom(const ListaDeTextos& trocas, int& numero,
                      const std::string& fixture = "NFe400Revisao.txt") {
  ListaDeTextos l = Fixture(fixture);
  for (const std::string& linha : trocas) {
    const std::string id = IdDe(linha);
    const auto it =
        std::find_if(l.begin(), l.end(), [&](const std::string& x) { return IdDe(x) == id; });
    EXPECT_NE(it, l.end()) << id;
    *it = linha;
    numero = static_cast<int>(it - l.begin()) + 1;
  }
  return l;
}

struct TLeitura {
  std::unique_ptr<TNFe> nfe = std::make_unique<TNFe>();
  ListaDeTextos alertas;
  std::optional<EErroLeituraTXT> erro;
};

TLeitura Ler(const ListaDeTextos& linhas) {
  TLeitura l;
  TNFeRTXT r(*l.nfe);
  r.ConteudoArquivo = linhas;
  try {
    EXPECT_TRUE(r.LerTxt());
  } catch (const EErroLeituraTXT& e) {
    l.erro = e;
  }
  for (const TAlertaLeituraTXT& a : r.Alertas) l.alertas.push_back(a.Texto());
  return l;
}

const std::string kAlertaBA =
    "Linha 4 (registro BA): registro desconhecido no leiaute 4.00, linha ignorada";

const std::string kNatOp = "B|35|10000001|A\xC3\x87\xC3\x83O PROMOCIONAL DE VENDA|55|1|1|";
const std::string kDhEmi = "2024-01-15T10:00:00-03:00";
// The fixture's B line in the table's order (without indIntermed).
const std::string kB22 = kNatOp + kDhEmi + "||1|1|3550308|1|1|0|2|1|1|1|0|SISTEMA X 2.1|||";
const std::string kIComum = "I|P1|SEM GTIN|PRODUTO DE TESTE|84713012|";
// The I line in the table's order, with the order's number and item.
const std::string kI22 = kIComum +
                         "|5102|UN|1.0000|100.0000000000|100.00|SEM GTIN|UN|1.0000|100.0000000000"
                         "|||||1|PED1|1|";
// A key whose check digit (2) is a code tpAmb takes, so that only the key
// tells a B line shifted past cDV.
const std::string kA2 = "A|4.00|NFe35240111222333000181550010000000011100000052|";
const std::string kB22Digito2 = "B|35|10000005|VENDA|55|1|1|" + kDhEmi +
                                "||1|1|3550308|1|1|2|2|1|1|1|0|SISTEMA X 2.1|||";

TEST(NFeRTXTConferencia, LinhaDeslocadaOuQueNaoConfereEhRecusada) {
  struct Caso {
    const char* nome;
    ListaDeTextos trocas;   // the A line, when another, then the line refused
    ListaDeTextos trechos;  // in the message, after "Linha <n> (registro <id>): "
  };
  auto semLugar = [](const std::string& id, std::vector<int> campos) {
    ListaDeTextos t{"os valores da linha não cabem em nenhum dos leiautes do registro, e ela não "
                    "foi lida. Leiautes possíveis: "};
    for (int n : campos) t.push_back(id + " de " + std::to_string(n) + " campos (");
    return t;
  };
  const std::vector<Caso> casos = {
      {"B na ordem da tabela com um valor vazio a mais depois de cMunFG",
       {kNatOp + kDhEmi + "||1|1|3550308||1|1|0|2|1|1|1|0|SISTEMA X 2.1|||"},
       semLugar("B", {22, 23, 24, 30})},
      {"B na ordem da tabela com um valor vazio a mais depois de idDest",
       {kNatOp + kDhEmi + "||1|1||3550308|1|1|0|2|1|1|1|0|SISTEMA X 2.1|||"},
       semLugar("B", {22, 23, 24, 30})},
      {"B deslocado que so a chave denuncia (cDV lido em tpAmb)",
       {kA2, "B|35|10000005|VENDA|55|1|1|" + kDhEmi +
                 "||1|1|3550308||1|1|2|2|1|1|1|0|SISTEMA X 2.1|||"},
       {"a linha não confere com a chave de acesso da linha A "
        "(35240111222333000181550010000000011100000052): cDV = 1 (na chave, 2), e ela não foi "
        "lida. Leiautes possíveis: B de 22 campos (",
        "B de 23 campos (", "em que DHCONT = SISTEMA X 2.1 não convém"}},
      {"a propria linha da nota, que confere com a chave: lida",
       {kNatOp + kDhEmi + "||1|1|3550308|1|1|0|2|1|1|1|0|0|SISTEMA X 2.1|||"},
       {}},  // the fixture's own line: read (control of the next cases)
      {"B de outro numero que o da chave",
       {"B|35|10000001|VENDA|55|1|2|" + kDhEmi + "||1|1|3550308|1|1|0|2|1|1|1|0|0|SISTEMA|||"},
       {"a linha não confere com a chave de acesso da linha A "
        "(35240111222333000181550010000000011100000010): nNF = 2 (na chave, 000000001)"}},
      {"B de outro mes, serie e digito que os da chave",
       {"B|35|10000001|VENDA|55|2|1|2024-02-15T10:00:00-03:00||1|1|3550308|1|1|7|2|1|1|1|0|0|"
        "SISTEMA|||"},
       {"serie = 2 (na chave, 001), dhEmi = 2024-02-15T10:00:00-03:00 (na chave, 2401), cDV = 7 "
        "(na chave, 0), e ela não foi lida"}},
      {"I na ordem da tabela com um valor vazio a mais antes de indTot",
       {kIComum + "|5102|UN|1.0000|100.0000000000|100.00|SEM GTIN|UN|1.0000|100.0000000000"
                  "||||||1|PED1|1|"},
       semLugar("I", {25, 23, 24})},
      {"valor que nao cabe no seu campo em nenhum leiaute (o nome do produto no NCM)",
       {"I|P1|SEM GTIN|PRODUTO DE TESTE|SP800001||5102|UN|1.0000|100.0000000000|100.00|SEM GTIN"
        "|UN|1.0000|100.0000000000|||||1||||"},
       {"Erro ao ler o campo NCM. Conteúdo inválido = SP800001: o 4º valor da linha não convém "
        "ao seu campo em nenhum dos leiautes do registro, e ela não foi lida. Leiautes "
        "possíveis: I de 25 campos (",
        "em que NCM = SP800001 não convém; I de 23 campos ("}},
      {"data-hora com um fuso malformado",
       {kNatOp + "2024-01-15T10:00:00-0300||1|1|3550308|1|1|0|2|1|1|1|0|0|SISTEMA X 2.1|||"},
       {"Erro ao ler o campo dhEmi. Conteúdo inválido = 2024-01-15T10:00:00-0300: o 7º valor da "
        "linha não convém ao seu campo em nenhum dos leiautes do registro"}},
      {"cada leiaute falha num valor seu: todos nomeados, nao so o da tabela",
       {kNatOp + kDhEmi + "||1|1|3550308|1|1|0|2|1|1|1|0|0|SISTEMA X 2.1|0||"},
       {"os valores da linha não cabem em nenhum dos leiautes do registro, e ela não foi lida. "
        "Leiautes possíveis: B de 22 campos (",
        "em que DHCONT = SISTEMA X 2.1 não convém", "em que DHCONT = 0 não convém",
        "B de 24 campos ("}},
      {"I com um valor vazio a mais antes de qTrib: o valor unitario iria para o frete",
       {kIComum + "|5102|UN|1.0000|100.0000000000|100.00|SEM GTIN|UN||1.0000|100.0000000000"
                  "|||||1|||"},
       {"vProd = 100.00 não confere com qTrib x vUnTrib ( x 1.0000) a menos de um centavo, e a "
        "linha não foi lida"}},
      {"vProd que nao e qCom x vUnCom",
       {kIComum + "SP800001||5102|UN|2.0000|45.0000000000|100.00|SEM GTIN|UN|2.0000"
                  "|50.0000000000|||||1||||"},
       {"vProd = 100.00 não confere com qCom x vUnCom (2.0000 x 45.0000000000) a menos de um "
        "centavo, e a linha não foi lida"}},
      {"vProd a mais de um centavo do produto",
       {kIComum + "SP800001||5102|UN|1.0000|100.0110000000|100.00|SEM GTIN|UN|1.0000"
                  "|100.0000000000|||||1||||"},
       {"vProd = 100.00 não confere com qCom x vUnCom (1.0000 x 100.0110000000)"}},
      {"indTot fora de 0 e 1",
       {kIComum + "SP800001||5102|UN|1.0000|100.0000000000|100.00|SEM GTIN|UN|1.0000"
                  "|100.0000000000|||||2||||"},
       {"os valores da linha não cabem em nenhum dos leiautes do registro",
        "I de 23 campos (", "em que INDTOT = 2 não convém"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    int numero = 0;
    const TLeitura l = Ler(NotaCom(c.trocas, numero));
    if (c.trechos.empty()) {
      EXPECT_FALSE(l.erro) << l.erro->what();
      continue;
    }
    ASSERT_TRUE(l.erro) << "lida sem erro";
    EXPECT_EQ(l.erro->Linha, numero);
    const std::string msg = l.erro->what();
    const std::string inicio =
        "Linha " + std::to_string(numero) + " (registro " + IdDe(c.trocas.back()) + "): ";
    EXPECT_EQ(msg.rfind(inicio, 0), 0u) << msg;
    for (const std::string& t : c.trechos) EXPECT_NE(msg.find(t), std::string::npos) << msg;
  }
}

// The 3.10 layout has one B line: a line that disagrees with the key is
// refused naming its fields.
TEST(NFeRTXTConferencia, BQueNaoConfereComAChaveNoLeiaute310) {
  ListaDeTextos l = Fixture("NFe310KitchenSink.txt");
  ASSERT_EQ(IdDe(l[2]), "B");
  EXPECT_FALSE(Ler(l).erro);
  l[2].replace(l[2].find("|55|1|1234|"), 11, "|55|1|1235|");
  const TLeitura lida = Ler(l);
  ASSERT_TRUE(lida.erro);
  EXPECT_EQ(lida.erro->Linha, 3);
  EXPECT_EQ(std::string(lida.erro->what()),
            "Linha 3 (registro B): a linha não confere com a chave de acesso da linha A "
            "(35230900623904000173550010000012341123456787): nNF = 1235 (na chave, 000001234), e "
            "ela não foi lida");
}

// Each note of a file is held to the key of its own A line.
TEST(NFeRTXTConferencia, CadaNotaConfereComASuaChave) {
  const std::string a10 = "A|4.00|NFe35240111222333000181550010000000011100000010|";
  const std::string b10 = "B|35|10000001|VENDA|55|1|1|" + kDhEmi +
                          "||1|1|3550308|1|1|0|2|1|1|1|0|SISTEMA X 2.1|||";
  const std::string b05Digito0 = "B|35|10000005|VENDA|55|1|1|" + kDhEmi +
                                 "||1|1|3550308|1|1|0|2|1|1|1|0|SISTEMA X 2.1|||";
  auto ler = [](const ListaDeTextos& linhas, std::deque<TNFe>& outras) {
    TNFe nfe;
    TNFeRTXT r(nfe);
    r.NovaNota = [&outras]() -> TNFe& { return outras.emplace_back(); };
    r.ConteudoArquivo = linhas;
    r.LerTxt();
    return nfe.Ide.cNF;
  };
  std::deque<TNFe> outras;
  EXPECT_EQ(ler({"NOTAFISCAL|2", kA2, kB22Digito2, a10, b10}, outras), 10000005);
  ASSERT_EQ(outras.size(), 1u);
  EXPECT_EQ(outras[0].Ide.cNF, 10000001);
  // The second note's B line with the first note's code.
  outras.clear();
  try {
    ler({"NOTAFISCAL|2", kA2, kB22Digito2, a10, b05Digito0}, outras);
    ADD_FAILURE() << "lida sem erro";
  } catch (const EErroLeituraTXT& e) {
    EXPECT_EQ(e.Linha, 5);
    EXPECT_EQ(std::string(e.what()).rfind(
                  "Linha 5 (registro B): a linha não confere com a chave de acesso da linha A "
                  "(35240111222333000181550010000000011100000010): cNF = 10000005 (na chave, "
                  "10000001), e ela não foi lida. Leiautes possíveis: B de 22 campos (",
                  0),
              0u)
        << e.what();
  }
  EXPECT_TRUE(outras.empty());
}

// Lines that fit: read as written, and what the reader filled in told.
TEST(NFeRTXTConferencia, LinhasQueConferemSaoLidasComoEscritas) {
  teste::TFusoDaTabela fuso;
  struct Caso {
    const char* nome;
    ListaDeTextos trocas;
    ListaDeTextos alertas;  // besides the BA line's, for the last line given
    void (*conferir)(const TNFe&);
  };
  const std::vector<Caso> casos = {
      {"B na ordem da tabela", {kB22}, {}, [](const TNFe& n) {
         EXPECT_EQ(n.Ide.tpAmb, taHomologacao);
         EXPECT_EQ(n.Ide.finNFe, fnNormal);
       }},
      {"B na ordem da tabela sob uma chave de digito 2", {kA2, kB22Digito2}, {},
       [](const TNFe& n) { EXPECT_EQ(n.Ide.cDV, 2); }},
      {"I de 23 campos com xPed 1 e nada depois",
       {kIComum + "SP800001||5102|UN|1.0000|100.0000000000|100.00|SEM GTIN|UN|1.0000"
                  "|100.0000000000|||||1|1|||"},
       {},
       [](const TNFe& n) {
         const TProd& p = n.Det.Items(0)->Prod;
         EXPECT_EQ(p.xPed, "1");
         EXPECT_EQ(p.cBenef, "SP800001");
         EXPECT_EQ(p.IndTot, itSomaTotalNFe);
       }},
      {"I na ordem da tabela", {kI22}, {}, [](const TNFe& n) {
         EXPECT_EQ(n.Det.Items(0)->Prod.xPed, "PED1");
       }},
      {"vProd a um centavo do produto",
       {kIComum + "SP800001||5102|UN|3.0000|33.3366666667|100.00|SEM GTIN|UN|1.0000"
                  "|100.0100000000|||||1||||"},
       {},
       [](const TNFe& n) { EXPECT_EQ(n.Det.Items(0)->Prod.vProd, Currency(100)); }},
      {"tpAmb vazio",
       {kNatOp + kDhEmi + "||1|1|3550308|1|1|0||1|1|1|0|0|SISTEMA X 2.1|||"},
       {"campo tpAmb vazio: lido com o valor padrão 1"},
       [](const TNFe& n) { EXPECT_EQ(n.Ide.tpAmb, taProducao); }},
      {"tpNF e finNFe vazios",
       {kNatOp + kDhEmi + "|||1|3550308|1|1|0|2||1|1|0|0|SISTEMA X 2.1|||"},
       {"campo tpNF vazio: lido com o valor padrão 0", "campo finNFe vazio: lido com o valor "
                                                        "padrão 1"},
       [](const TNFe& n) {
         EXPECT_EQ(n.Ide.tpNF, tnEntrada);
         EXPECT_EQ(n.Ide.finNFe, fnNormal);
       }},
      {"indTot vazio",
       {kIComum + "SP800001||5102|UN|1.0000|100.0000000000|100.00|SEM GTIN|UN|1.0000"
                  "|100.0000000000||||||||"},
       {"campo indTot vazio: lido com o valor padrão 0"},
       [](const TNFe& n) { EXPECT_EQ(n.Det.Items(0)->Prod.IndTot, itNaoSomaTotalNFe); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    int numero = 0;
    const TLeitura l = Ler(NotaCom(c.trocas, numero));
    ASSERT_FALSE(l.erro) << l.erro->what();
    ListaDeTextos alertas{kAlertaBA};
    for (const std::string& a : c.alertas)
      alertas.push_back("Linha " + std::to_string(numero) + " (registro " +
                        IdDe(c.trocas.back()) + "): " + a);
    ListaDeTextos lidos = l.alertas;
    std::sort(lidos.begin(), lidos.end());
    std::sort(alertas.begin(), alertas.end());
    EXPECT_EQ(lidos, alertas);
    c.conferir(*l.nfe);
  }
}

// The process's zone and the offset mode for one test; both restored.
class TZonaDaMaquina {
 public:
  explicit TZonaDaMaquina(const char* tz) {
    if (const char* v = std::getenv("TZ")) anterior_ = v;
    setenv("TZ", tz, 1);
    tzset();
    conf_.Assign(FusoHorarioGlobal());
    FusoHorarioGlobal().SetModoDeteccao(tzSistema);
  }
  ~TZonaDaMaquina() {
    if (anterior_)
      setenv("TZ", anterior_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    FusoHorarioGlobal().Assign(conf_);
  }
  TZonaDaMaquina(const TZonaDaMaquina&) = delete;
  TZonaDaMaquina& operator=(const TZonaDaMaquina&) = delete;

 private:
  std::optional<std::string> anterior_;
  TTimeZoneConf conf_;
};

std::string XmlDaNota(TNFe& nfe) {
  teste::AssinaturaFicticia(nfe);
  const auto s = teste::GerarNFeW(nfe);
  EXPECT_TRUE(s.ok);
  return s.xml;
}

// A note of Manaus read on a machine at UTC is written naming the same
// instants: the offsets the file gives are kept.
TEST(NFeRTXTConferencia, DataHoraGuardaOFusoDoArquivo) {
  TZonaDaMaquina utc("UTC");
  ASSERT_EQ(FusoHorarioSistema(), "+00:00");
  int numero = 0;
  const TLeitura l = Ler(NotaCom(
      {kNatOp + "2024-01-15T10:00:00-04:00|2024-01-15T11:30:00-04:00|1|1|3550308|1|1|0|2|1|1|1"
                "|0|0|SISTEMA X 2.1|||"},
      numero));
  ASSERT_FALSE(l.erro) << l.erro->what();
  EXPECT_EQ(l.nfe->Ide.dEmiFuso, "-04:00");
  EXPECT_EQ(l.nfe->Ide.dSaiEntFuso, "-04:00");
  const std::string xml = XmlDaNota(*l.nfe);
  EXPECT_NE(xml.find("<dhEmi>2024-01-15T10:00:00-04:00</dhEmi>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<dhSaiEnt>2024-01-15T11:30:00-04:00</dhSaiEnt>"), std::string::npos)
      << xml;
}

// Without an offset in the file, the date-time takes the issuer state's
// zone when written, as the setting says.
TEST(NFeRTXTConferencia, DataHoraSemFusoTomaOFusoDaUF) {
  teste::TFusoDaTabela fuso;
  int numero = 0;
  const TLeitura l = Ler(NotaCom(
      {kNatOp + "2024-01-15T10:00:00||1|1|3550308|1|1|0|2|1|1|1|0|0|SISTEMA X 2.1|||"}, numero));
  ASSERT_FALSE(l.erro) << l.erro->what();
  EXPECT_EQ(l.nfe->Ide.dEmiFuso, "");
  const std::string xml = XmlDaNota(*l.nfe);
  EXPECT_NE(xml.find("<dhEmi>2024-01-15T10:00:00-03:00</dhEmi>"), std::string::npos) << xml;
}

}  // namespace
}  // namespace vizu
