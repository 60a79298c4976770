// Lines of the 4.00 revisions that other systems write, each in a note of
// its own: the reader tells the revision by what the fields hold, never by
// their count alone, reads the values the document holds, names those it
// does not, and the note written back validates against the schema with
// every value of the line where its field belongs. A line whose values
// cannot tell the revision, or suit none, refuses the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/NFeTestFixtures.h"
#include "document/NFeWTrechos.h"
#include "document/fscNFe.h"
#include "interchange/fscNFeRTXT.h"

namespace vizu {
namespace {

std::string IdDaLinha(const std::string& linha) {
  return MaiusculasASCII(std::string_view(linha).substr(0, linha.find('|')));
}

std::vector<std::string> Campos(const std::string& linha) {
  std::vector<std::string> r;
  std::size_t p = linha.find('|');
  while (p != std::string::npos) {
    const std::size_t q = linha.find('|', p + 1);
    r.push_back(linha.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1));
    p = q;
  }
  return r;
}

// The complete note of another system (fixture NFe400Revisao.txt) with the
// line given in place of the line of its record; a record the note lacks
// goes where a file has it: BA19 after B, UA at the end of the item.
ListaDeTextos NotaCom(const std::string& linha, int& numero) {
  TNFe nfe;
  TNFeRTXT r(nfe);
  EXPECT_TRUE(r.CarregarArquivo(std::string(VIZU_TEST_SOURCE_DIR) +
                                "/tests/interchange/fixtures/NFe400Revisao.txt"));
  ListaDeTextos l = r.ConteudoArquivo;
  const std::string id = IdDaLinha(linha);
  auto it = std::find_if(l.begin(), l.end(), [&](const std::string& x) { return IdDaLinha(x) == id; });
  if (it != l.end()) {
    *it = linha;
  } else {
    const std::string antes = id == "BA19" ? "BA" : "W";
    it = std::find_if(l.begin(), l.end(), [&](const std::string& x) { return IdDaLinha(x) == antes; });
    it = l.insert(it, linha);
  }
  numero = static_cast<int>(it - l.begin()) + 1;
  return l;
}

std::string Alerta(int linha, const std::string& id, const std::string& msg) {
  return "Linha " + std::to_string(linha) + " (registro " + id + "): " + msg;
}

// The alert of the fixture's group line "BA|", which no record reads.
std::string AlertaBA(const ListaDeTextos& linhas) {
  const auto it = std::find(linhas.begin(), linhas.end(), "BA|");
  return Alerta(static_cast<int>(it - linhas.begin()) + 1, "BA",
                "registro desconhecido no leiaute 4.00, linha ignorada");
}

ListaDeTextos Ordenada(ListaDeTextos l) {
  std::sort(l.begin(), l.end());
  return l;
}

const std::string kDhEmiDasLinhasB = "2024-01-15T10:00:00-03:00";
// The B lines carry the check digit of the key the writer composes from
// their fields (cDV 0).

// The fields of each shape in the order the other systems write them, as
// the schema orders the elements of the group.
const std::vector<std::string> kITabela22 = {
    "cProd", "cEAN",   "xProd", "NCM",   "EXTIPI", "CFOP",    "uCom",  "qCom",
    "vUnCom", "vProd", "cEANTrib", "uTrib", "qTrib", "vUnTrib", "vFrete", "vSeg",
    "vDesc", "vOutro", "indTot", "xPed", "nItemPed", "nFCI"};
const std::vector<std::string> kICBenef23 = {
    "cProd", "cEAN",   "xProd",    "NCM",   "cBenef", "EXTIPI",  "CFOP",   "uCom",
    "qCom",  "vUnCom", "vProd",    "cEANTrib", "uTrib", "qTrib", "vUnTrib", "vFrete",
    "vSeg",  "vDesc",  "vOutro",   "indTot", "xPed",  "nItemPed", "nFCI"};
const std::vector<std::string> kICBenef24 = {
    "cProd", "cEAN",   "xProd",  "NCM",   "cBenef", "EXTIPI", "CFOP",  "uCom",
    "qCom",  "vUnCom", "vProd",  "cEANTrib", "uTrib", "qTrib", "vUnTrib", "vFrete",
    "vSeg",  "vDesc",  "vOutro", "indTot", "indBemMovelUsado", "xPed", "nItemPed", "nFCI"};
const std::vector<std::string> kB24 = {
    "cUF",   "cNF",    "natOp",  "mod",      "serie",  "nNF",    "dhEmi",   "dhSaiEnt",
    "dPrevEntrega", "tpNF", "idDest", "cMunFG", "tpImp", "tpEmis", "cDV",   "tpAmb",
    "finNFe", "indFinal", "indPres", "indIntermed", "procEmi", "verProc", "dhCont", "xJust"};
const std::vector<std::string> kB30 = {
    "cUF",    "cNF",       "natOp",    "mod",       "serie",     "nNF",      "dhEmi",
    "dhSaiEnt", "dPrevEntrega", "tpNF", "idDest",   "cMunFG",    "cMunFGIBS", "tpImp",
    "tpEmis", "cDV",       "tpAmb",    "finNFe",    "tpNFDebito", "tpNFCredito", "indFinal",
    "indPres", "indIntermed", "procEmi", "verProc", "dhCont",    "xJust",    "tpEnteGov",
    "pRedutor", "tpOperGov"};
const std::vector<std::string> kYA8 = {"indPag", "tPag", "vPag",      "CNPJ",
                                       "tBand",  "cAut", "tpIntegra", "vTroco"};

const std::string kIValores =
    "|SEM GTIN|UN|1.0000|100.0000000000|||||1|";  // cEANTrib .. indTot

TEST(NFeRTXTEscolhaDoLeiaute, CadaFormaLidaEscritaEValidaCampoACampo) {
  struct Caso {
    const char* nome;
    std::string linha;
    std::vector<std::string> campos;  // the names of the line's fields
    std::string grupo;                // the XML group they go to
    std::set<std::string> semLugar;   // fields the document does not hold
    std::set<std::string> deixados;   // fields passed over with their own alert
    ListaDeTextos alertas;            // besides the BA line's and the semLugar ones
    std::function<void(const TNFe&, const std::string& xml)> conferir;
  };
  const std::string iComum = "I|P1|SEM GTIN|PRODUTO DE TESTE|84713012|";
  const std::vector<Caso> casos = {
      {"I de 22 campos na ordem da tabela, sem cBenef",
       iComum + "|5102|UN|1.0000|100.0000000000|100.00" + kIValores + "PED1|1|",
       kITabela22, "prod", {}, {}, {},
       [](const TNFe& n, const std::string&) {
         EXPECT_EQ(n.Det.Items(0)->Prod.cBenef, "");
         EXPECT_EQ(n.Det.Items(0)->Prod.qCom, Currency(1));
       }},
      {"I de 23 campos com cBenef depois do NCM",
       iComum + "SP800001||5102|UN|1.0000|100.0000000000|100.00" + kIValores + "PED1|1|",
       kICBenef23, "prod", {}, {}, {},
       [](const TNFe& n, const std::string&) { EXPECT_EQ(n.Det.Items(0)->Prod.EXTIPI, ""); }},
      {"I de 23 campos e um campo vazio no fim: a mesma revisao",
       iComum + "SP800001||5102|UN|1.0000|100.0000000000|100.00" + kIValores + "PED1|1|||",
       kICBenef23, "prod", {}, {}, {}, nullptr},
      {"I de 24 campos, com o bem movel usado",
       iComum + "SP800001||5102|UN|1.0000|100.0000000000|100.00" + kIValores + "1|PED1|1||",
       kICBenef24, "prod", {"indBemMovelUsado"}, {}, {},
       [](const TNFe& n, const std::string&) {
         EXPECT_EQ(n.Det.Items(0)->Prod.xPed, "PED1");
         EXPECT_EQ(n.Det.Items(0)->Prod.nItemPed, "1");
       }},
      {"B de 24 campos, indIntermed e a previsao de entrega",
       "B|35|10000001|VENDA|55|1|1|" + kDhEmiDasLinhasB + "||2024-01-20|1|1|3550308|1|1|0|2|1|1|1|0|0|"
       "SISTEMA X 2.1|||",
       kB24, "ide", {"dPrevEntrega"}, {}, {},
       [](const TNFe& n, const std::string&) {
         EXPECT_EQ(n.Ide.indIntermed, iiOperacaoSemIntermediador);
       }},
      {"B de 30 campos, da reforma tributaria",
       "B|35|10000001|VENDA|55|1|1|" + kDhEmiDasLinhasB + "||2024-01-20|1|1|3550308|3550308|1|1|0|2|1|||1|"
       "1|0|0|SISTEMA X 2.1|||1|10.0000|1|",
       kB30, "ide", {"dPrevEntrega", "cMunFGIBS", "tpEnteGov", "pRedutor", "tpOperGov"}, {}, {},
       [](const TNFe& n, const std::string&) {
         EXPECT_EQ(n.Ide.procEmi, peAplicativoContribuinte);
         EXPECT_EQ(n.Ide.verProc, "SISTEMA X 2.1");
       }},
      {"UA em uma linha, a parte devolvida e o IPI", "UA|10.00|1.50|", {"pDevol", "vIPIDevol"},
       "impostoDevol", {}, {}, {},
       [](const TNFe& n, const std::string&) {
         EXPECT_EQ(n.Det.Items(0)->vIPIDevol, Currency::Parse("1.50"));
       }},
      {"BA19, a chave do CT-e referenciado",
       "BA19|35240111222333000181570010000000011100000017|", {"refCTe"}, "NFref", {}, {}, {},
       [](const TNFe& n, const std::string&) { ASSERT_EQ(n.Ide.NFref.Count(), 1); }},
      {"YA em dinheiro com codigos de cartao de preenchimento", "YA|0|01|100.00||00||0||", kYA8,
       "detPag", {}, {"tBand", "tpIntegra"},
       {"grupo do cartão com valores de preenchimento (tpIntegra 0, tBand 00) no pagamento "
        "tPag 01 (Dinheiro), a que não se aplica: ignorado"},
       [](const TNFe& n, const std::string& xml) {
         EXPECT_EQ(n.pag.Items(0)->tpIntegra, tiNaoInformado);
         EXPECT_EQ(xml.find("<card>"), std::string::npos);
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::TFusoDaTabela fuso;
    int numero = 0;
    const ListaDeTextos linhas = NotaCom(c.linha, numero);
    TNFe nfe;
    TNFeRTXT r(nfe);
    r.ConteudoArquivo = linhas;
    ASSERT_TRUE(r.LerTxt());

    const std::string id = IdDaLinha(c.linha);
    const std::vector<std::string> valores = Campos(c.linha);
    ListaDeTextos alertas{AlertaBA(linhas)};
    for (const std::string& a : c.alertas) alertas.push_back(Alerta(numero, id, a));
    for (std::size_t i = 0; i < c.campos.size() && i < valores.size(); ++i)
      if (c.semLugar.contains(c.campos[i]) && !valores[i].empty())
        alertas.push_back(Alerta(numero, id,
                                 "campo " + MaiusculasASCII(c.campos[i]) + " = " + valores[i] +
                                     " não tem lugar no documento, ignorado"));
    ListaDeTextos lidos;
    for (const TAlertaLeituraTXT& a : r.Alertas) lidos.push_back(a.Texto());
    EXPECT_EQ(Ordenada(lidos), Ordenada(alertas));

    teste::AssinaturaFicticia(nfe);
    const auto s = teste::GerarNFeW(nfe);
    EXPECT_TRUE(s.ok);
    for (const std::string& a : s.alertas) ADD_FAILURE() << a;
    EXPECT_EQ(teste::ErrosDeEsquema(s.xml, "nfe_v4.00.xsd"), "") << s.xml;
    // Every value of the line the document holds is written under its own
    // field, as the file gave it.
    const std::string grupo = teste::Trecho(s.xml, c.grupo);
    ASSERT_FALSE(grupo.empty()) << s.xml;
    std::size_t comparados = 0;
    for (std::size_t i = 0; i < c.campos.size() && i < valores.size(); ++i) {
      const std::string& nome = c.campos[i];
      if (valores[i].empty() || c.semLugar.contains(nome) || c.deixados.contains(nome)) continue;
      ++comparados;
      EXPECT_NE(grupo.find("<" + nome + ">" + valores[i] + "</" + nome + ">"), std::string::npos)
          << nome << " = " << valores[i] << " em " << grupo;
    }
    EXPECT_GT(comparados, 0u);
    if (c.conferir) c.conferir(nfe, s.xml);
  }
}

TEST(NFeRTXTEscolhaDoLeiaute, LinhaQueNaoDizSuaRevisaoRecusaOArquivo) {
  struct Caso {
    const char* nome;
    std::string linha;
    ListaDeTextos trechos;  // in the message, after "Linha <n> (registro <id>): "
  };
  const std::string iComum = "I|P1|SEM GTIN|PRODUTO DE TESTE|84713012|";
  const std::vector<Caso> casos = {
      // Without CFOP and unit, the two prices fit the table's vUnCom and
      // vProd as well as the revision's qCom and vUnCom.
      {"cabe igualmente em duas revisoes", iComum + "||||100.00|100.00|",
       {"os valores da linha cabem igualmente em mais de um leiaute do registro, e ela não foi "
        "lida. Leiautes possíveis: I de 25 campos (CPROD|CEAN|XPROD|NCM|EXTIPI|CFOP|UCOM|QCOM|",
        "; I de 23 campos (CPROD|CEAN|XPROD|NCM|CBENEF|EXTIPI|CFOP|UCOM|QCOM|"}},
      {"nao cabe em nenhuma",
       iComum + "SP800001||ABCD|UN|1.0000|100.0000000000|100.00" + kIValores + "||",
       {"os valores da linha não cabem em nenhum dos leiautes do registro, e ela não foi lida. "
        "Leiautes possíveis: I de 25 campos (",
        "), em que EXTIPI = SP800001 não convém; I de 23 campos (",
        "), em que CFOP = ABCD não convém"}},
      {"cartao de verdade num pagamento em dinheiro",
       "YA|0|01|100.00|00623904000173|01|AUT123|2||",
       {"o pagamento tPag 01 (Dinheiro) traz dados de cartão (tpIntegra 2, CNPJ 00623904000173, "
        "tBand 01, cAut AUT123), e o grupo do cartão não cabe nessa forma de pagamento"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    int numero = 0;
    const ListaDeTextos linhas = NotaCom(c.linha, numero);
    TNFe nfe;
    TNFeRTXT r(nfe);
    r.ConteudoArquivo = linhas;
    try {
      r.LerTxt();
      ADD_FAILURE() << "lida sem erro";
    } catch (const EErroLeituraTXT& e) {
      EXPECT_EQ(e.Linha, numero);
      const std::string msg = e.what();
      const std::string inicio = Alerta(numero, IdDaLinha(c.linha), "");
      EXPECT_EQ(msg.rfind(inicio, 0), 0u) << msg;
      for (const std::string& t : c.trechos) EXPECT_NE(msg.find(t), std::string::npos) << msg;
    }
    // Nothing of the refused file reaches the document.
    EXPECT_EQ(nfe.Det.Count(), 0);
    EXPECT_EQ(nfe.Ide.natOp, "");
  }
}

// The table's pair: a cash YA01 followed by a YA04 of placeholders is an
// alert too, and the payment is written without a card; a YA04 with a real
// brand on that payment refuses the file.
TEST(NFeRTXTEscolhaDoLeiaute, CartaoDoParDaTabelaNumPagamentoEmDinheiro) {
  for (const bool real : {false, true}) {
    SCOPED_TRACE(real ? "bandeira de verdade" : "valores de preenchimento");
    teste::TFusoDaTabela fuso;
    int numero = 0;
    ListaDeTextos linhas = NotaCom("YA|", numero);
    linhas.push_back("YA01|0|01|100.00|");
    linhas.push_back(real ? "YA04||03||" : "YA04|00000000000000|00||");
    TNFe nfe;
    TNFeRTXT r(nfe);
    r.ConteudoArquivo = linhas;
    const int linhaYA04 = static_cast<int>(linhas.size());
    if (real) {
      try {
        r.LerTxt();
        ADD_FAILURE() << "lida sem erro";
      } catch (const EErroLeituraTXT& e) {
        EXPECT_EQ(std::string(e.what()),
                  Alerta(linhaYA04, "YA04",
                         "o pagamento tPag 01 (Dinheiro) traz dados de cartão (tBand 03), e o "
                         "grupo do cartão não cabe nessa forma de pagamento"));
      }
      continue;
    }
    ASSERT_TRUE(r.LerTxt());
    ListaDeTextos lidos;
    for (const TAlertaLeituraTXT& a : r.Alertas) lidos.push_back(a.Texto());
    EXPECT_EQ(lidos, (ListaDeTextos{AlertaBA(linhas),
                                    Alerta(linhaYA04, "YA04",
                                           "grupo do cartão com valores de preenchimento (CNPJ "
                                           "00000000000000, tBand 00) no pagamento tPag 01 "
                                           "(Dinheiro), a que não se aplica: ignorado")}));
    teste::AssinaturaFicticia(nfe);
    const auto s = teste::GerarNFeW(nfe);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(teste::Trecho(s.xml, "pag"),
              "<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>100.00</vPag></detPag></pag>");
    EXPECT_EQ(teste::ErrosDeEsquema(s.xml, "nfe_v4.00.xsd"), "");
  }
}

}  // namespace
}  // namespace vizu
