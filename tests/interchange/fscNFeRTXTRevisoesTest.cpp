// The TXT reader on files as other systems write them: records it does not
// know (passed over, each an alert naming its line), values the document
// has no place for, and the later revisions of the 4.00 layout (B with
// indIntermed, I with cBenef after NCM, I05C with the scale indicator, one
// YA line per payment), told apart from the table's lines by what their
// fields hold. The complete note of the fixture, in every payment form, is
// written as XML and validated against the schema.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/NFeTestFixtures.h"
#include "document/NFeWTrechos.h"
#include "document/fscNFe.h"
#include "interchange/TXTTeste.h"
#include "interchange/fscNFeRTXT.h"

namespace vizu {
namespace {

using teste::Linhas;

// A document read from the lines, with the reader's alerts as text.
struct TLido {
  std::unique_ptr<TNFe> nfe = std::make_unique<TNFe>();
  ListaDeTextos alertas;
};

TLido LerSemErro(const ListaDeTextos& linhas) {
  TLido l;
  TNFeRTXT r(*l.nfe);
  r.ConteudoArquivo = linhas;
  EXPECT_TRUE(r.LerTxt());
  for (const TAlertaLeituraTXT& a : r.Alertas) l.alertas.push_back(a.Texto());
  return l;
}

std::string CaminhoFixture(const std::string& nome) {
  return std::string(VIZU_TEST_SOURCE_DIR) + "/tests/interchange/fixtures/" + nome;
}

// The lines of the complete note of the fixture (a 4.00 file in the later
// revisions' shape, UTF-8 without a byte-order mark), without its payment.
ListaDeTextos NotaSemPagamento() {
  TNFe nfe;
  TNFeRTXT r(nfe);
  EXPECT_TRUE(r.CarregarArquivo(CaminhoFixture("NFe400Revisao.txt")));
  ListaDeTextos linhas;
  for (const std::string& l : r.ConteudoArquivo)
    if (!l.starts_with("YA")) linhas.push_back(l);
  return linhas;
}

constexpr const char* kAlertaBADesconhecido =
    "Linha 4 (registro BA): registro desconhecido no leiaute 4.00, linha ignorada";

// ---- the complete note of another system ---------------------------------------------

TEST(NFeRTXTRevisoes, NotaDeOutroSistemaLidaEscritaValidaNoEsquema) {
  teste::TFusoDaTabela fuso;
  TNFe nfe;
  TNFeRTXT r(nfe);
  ASSERT_TRUE(r.CarregarArquivo(CaminhoFixture("NFe400Revisao.txt")));
  ASSERT_TRUE(r.LerTxt());
  // Only the referenced-documents group line, which no record reads.
  ASSERT_EQ(r.Alertas.size(), 1u);
  EXPECT_EQ(r.Alertas[0], (TAlertaLeituraTXT{4, "BA",
                                             "registro desconhecido no leiaute 4.00, linha ignorada"}));
  EXPECT_EQ(r.Alertas[0].Texto(), kAlertaBADesconhecido);

  EXPECT_EQ(nfe.Ide.natOp, "A\xC3\x87\xC3\x83O PROMOCIONAL DE VENDA");  // UTF-8, no mark
  EXPECT_EQ(nfe.Ide.indIntermed, iiOperacaoSemIntermediador);
  EXPECT_EQ(nfe.Ide.verProc, "SISTEMA X 2.1");
  EXPECT_EQ(nfe.Emit.xNome, "EMPRESA DE TESTES LTDA");
  ASSERT_EQ(nfe.Det.Count(), 1);
  const TProd& p = nfe.Det.Items(0)->Prod;
  EXPECT_EQ(p.NCM, "84713012");
  EXPECT_EQ(p.cBenef, "SP800001");
  EXPECT_EQ(p.EXTIPI, "");
  EXPECT_EQ(p.CFOP, "5102");
  EXPECT_EQ(p.vProd, Currency(100));
  EXPECT_EQ(p.nFCI, "");
  EXPECT_EQ(p.CEST, "2104700");
  EXPECT_EQ(p.indEscala, ieRelevante);
  ASSERT_EQ(nfe.pag.Count(), 1);
  EXPECT_EQ(nfe.pag.Items(0)->tpIntegra, tiPagNaoIntegrado);

  teste::AssinaturaFicticia(nfe);
  const auto s = teste::GerarNFeW(nfe);
  EXPECT_TRUE(s.ok);
  for (const std::string& a : s.alertas) ADD_FAILURE() << a;
  EXPECT_EQ(teste::ErrosDeEsquema(s.xml, "nfe_v4.00.xsd"), "") << s.xml;
  // The writer takes the accents off, from the letters read right.
  EXPECT_NE(s.xml.find("<natOp>ACAO PROMOCIONAL DE VENDA</natOp>"), std::string::npos);
  EXPECT_NE(s.xml.find("<indPres>1</indPres><indIntermed>0</indIntermed><procEmi>0</procEmi>"),
            std::string::npos);
  EXPECT_NE(s.xml.find("<NCM>84713012</NCM><CEST>2104700</CEST><indEscala>S</indEscala>"
                       "<cBenef>SP800001</cBenef><CFOP>5102</CFOP>"),
            std::string::npos);
}

// ---- payments ---------------------------------------------------------------------------

TEST(NFeRTXTRevisoes, PagamentosEmUmaLinhaOuNoParDoLeiaute) {
  struct Caso {
    const char* nome;
    ListaDeTextos pagamento;
    const char* pag;  // the pag group written
    ListaDeTextos alertas;  // besides the BA line's
  };
  const char* cartaoIntegrado =
      "<pag><detPag><indPag>1</indPag><tPag>03</tPag><vPag>100.00</vPag><card>"
      "<tpIntegra>1</tpIntegra><CNPJ>00623904000173</CNPJ><tBand>01</tBand><cAut>AUT123</cAut>"
      "</card></detPag></pag>";
  const std::vector<Caso> casos = {
      {"so a forma", {"YA|0|01|100.00|"},
       "<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>100.00</vPag></detPag></pag>", {}},
      // A card without its integration type is taken as integrated, as YA04
      // takes it.
      {"com o cartao", {"YA|1|03|100.00|00623904000173|01|AUT123|"}, cartaoIntegrado, {}},
      {"com integracao e troco, duas linhas",
       {"YA|0|03|60.00|00623904000173|02|AUT9|2|0.00|", "YA|0|01|50.00|||||10.00|"},
       "<pag><detPag><indPag>0</indPag><tPag>03</tPag><vPag>60.00</vPag><card>"
       "<tpIntegra>2</tpIntegra><CNPJ>00623904000173</CNPJ><tBand>02</tBand><cAut>AUT9</cAut>"
       "</card></detPag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>50.00</vPag></detPag>"
       "<vTroco>10.00</vTroco></pag>",
       {}},
      {"linha de grupo com um campo vazio, e YA01", {"YA||", "YA01|0|01|100.00|"},
       "<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>100.00</vPag></detPag></pag>", {}},
      {"par da tabela com o cartao", {"YA|", "YA01|1|03|100.00|", "YA04|00623904000173|01|AUT123|"},
       cartaoIntegrado, {}},
      // Counts that no list has: the nearest that holds the values, else
      // the largest, and what is left over is an alert.
      {"campos a menos", {"YA|1|03|100.00|00623904000173|01|AUT123|2|"},
       "<pag><detPag><indPag>1</indPag><tPag>03</tPag><vPag>100.00</vPag><card>"
       "<tpIntegra>2</tpIntegra><CNPJ>00623904000173</CNPJ><tBand>01</tBand><cAut>AUT123</cAut>"
       "</card></detPag></pag>",
       {}},
      {"campos a mais", {"YA|0|01|100.00|||||0.00|X|"},
       "<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>100.00</vPag></detPag></pag>",
       {"Linha 24 (registro YA): 1 valor além dos 8 campos do leiaute, ignorado: X"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::TFusoDaTabela fuso;
    ListaDeTextos linhas = NotaSemPagamento();
    linhas.insert(linhas.end(), c.pagamento.begin(), c.pagamento.end());
    TLido l = LerSemErro(linhas);
    ListaDeTextos alertas{kAlertaBADesconhecido};
    alertas.insert(alertas.end(), c.alertas.begin(), c.alertas.end());
    EXPECT_EQ(l.alertas, alertas);
    teste::AssinaturaFicticia(*l.nfe);
    const auto s = teste::GerarNFeW(*l.nfe);
    EXPECT_TRUE(s.ok);
    for (const std::string& a : s.alertas) ADD_FAILURE() << a;
    EXPECT_EQ(teste::Trecho(s.xml, "pag"), c.pag);
    EXPECT_EQ(teste::ErrosDeEsquema(s.xml, "nfe_v4.00.xsd"), "");
  }
}

// A 4.00 file whose payment the reader cannot find still reads; the writer
// then says the note has none instead of writing an empty pag as if whole.
TEST(NFeRTXTRevisoes, NotaSemPagamentoEhAlertaDoEscritor) {
  teste::TFusoDaTabela fuso;
  TLido l = LerSemErro(NotaSemPagamento());
  EXPECT_EQ(l.alertas, ListaDeTextos{kAlertaBADesconhecido});
  teste::AssinaturaFicticia(*l.nfe);
  const auto s = teste::GerarNFeW(*l.nfe);
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.alertas, ListaDeTextos{"TAG:<pag> ID:YA01a/detPag(Grupo Detalhamento do Pagamento) - "
                                     "Nenhum valor informado."});
}

// ---- the field lists by what the values hold -----------------------------------------------

TEST(NFeRTXTRevisoes, ListaDeCamposPelaContagem) {
  struct Caso {
    const char* nome;
    ListaDeTextos registros;
    std::function<void(const TNFe&)> conferir;
  };
  const std::string dh = "2024-01-15T10:00:00-03:00";
  const std::vector<Caso> casos = {
      {"B da tabela, 22 campos",
       {"B|35|1|VENDA|55|1|1|" + dh + "||1|1|3550308|1|1|3|2|1|1|1|3|V1|||"},
       [](const TNFe& n) {
         EXPECT_EQ(n.Ide.indPres, pcPresencial);
         EXPECT_EQ(n.Ide.indIntermed, iiSemOperacao);
         EXPECT_EQ(n.Ide.procEmi, peContribuinteAplicativoFisco);
         EXPECT_EQ(n.Ide.verProc, "V1");
       }},
      {"B da revisao, 23 campos",
       {"B|35|1|VENDA|55|1|1|" + dh + "||1|1|3550308|1|1|3|2|1|1|1|1|3|V1|||"},
       [](const TNFe& n) {
         EXPECT_EQ(n.Ide.indPres, pcPresencial);
         EXPECT_EQ(n.Ide.indIntermed, iiOperacaoComIntermediador);
         EXPECT_EQ(n.Ide.procEmi, peContribuinteAplicativoFisco);
         EXPECT_EQ(n.Ide.verProc, "V1");
       }},
      {"I da tabela, 25 campos, e I05c so com o CEST",
       {"H|1|",
        "I|P1|SEM GTIN|CAMISA|61091000||5102|UN|1|10|10|SEM GTIN|UN|1|10|||||1||||N|"
        "00623904000173|SP800001|",
        "I05c|2104700|"},
       [](const TNFe& n) {
         const TProd& p = n.Det.Items(0)->Prod;
         EXPECT_EQ(p.CFOP, "5102");
         EXPECT_EQ(p.cBenef, "SP800001");
         EXPECT_EQ(p.indEscala, ieNaoRelevante);  // I's, kept by the shorter I05c
         EXPECT_EQ(p.CNPJFab, "00623904000173");
         EXPECT_EQ(p.CEST, "2104700");
       }},
      {"I da revisao, 23 campos, e I05C com escala e fabricante",
       {"H|1|",
        "I|P1|SEM GTIN|CAMISA|61091000|SP800001||5102|UN|1|10|10|SEM GTIN|UN|1|10|||||1||||",
        "I05C|2104700|N|00623904000173|"},
       [](const TNFe& n) {
         const TProd& p = n.Det.Items(0)->Prod;
         EXPECT_EQ(p.NCM, "61091000");
         EXPECT_EQ(p.cBenef, "SP800001");
         EXPECT_EQ(p.EXTIPI, "");
         EXPECT_EQ(p.CFOP, "5102");
         EXPECT_EQ(p.vProd, Currency(10));
         EXPECT_EQ(p.indEscala, ieNaoRelevante);
         EXPECT_EQ(p.CNPJFab, "00623904000173");
         EXPECT_EQ(p.CEST, "2104700");
       }},
      // Short of the last fields, a line follows the table, whose missing
      // fields read empty.
      {"I com 22 campos, como o de 3.10",
       {"H|1|", "I|P1|SEM GTIN|CAMISA|61091000||5102|UN|1|10|10|SEM GTIN|UN|1|10|||||1|||"},
       [](const TNFe& n) {
         const TProd& p = n.Det.Items(0)->Prod;
         EXPECT_EQ(p.EXTIPI, "");
         EXPECT_EQ(p.CFOP, "5102");
         EXPECT_EQ(p.cBenef, "");
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TLido l = LerSemErro(Linhas("4.00", c.registros));
    EXPECT_EQ(l.alertas, ListaDeTextos{});
    c.conferir(*l.nfe);
  }
}

// ---- what the reader passes over ---------------------------------------------------------

TEST(NFeRTXTRevisoes, OQueOLeitorDeixaDeLadoEhAlerta) {
  struct Caso {
    const char* nome;
    const char* versao;
    ListaDeTextos registros;  // from line 3 on
    ListaDeTextos alertas;
    std::function<void(const TNFe&)> conferir;
  };
  const std::vector<Caso> casos = {
      {"registros desconhecidos, um deles com branco antes do id",
       "4.00",
       {"B|35|", "BA|", " B|41|", "XYZ|1|2", "BA02|35230911222333000181550010000000071123456789"},
       {kAlertaBADesconhecido, "Linha 5 (registro  B): registro desconhecido no leiaute 4.00, linha ignorada",
        "Linha 6 (registro XYZ): registro desconhecido no leiaute 4.00, linha ignorada"},
       [](const TNFe& n) {
         EXPECT_EQ(n.Ide.cUF, 35);
         ASSERT_EQ(n.Ide.NFref.Count(), 1);  // the records after them are read
       }},
      {"linhas de grupo, vazias e sem id nao sao alertas",
       "4.00",
       {"B|35|", "", "   ", "|solto|", "N|", "Q", "W|", "Y|", "YA||"},
       {},
       [](const TNFe& n) { EXPECT_EQ(n.pag.Count(), 0); }},
      {"registro de outro leiaute: criado, sem campos",
       "4.00",
       {"B13|35230911222333000181550010000000071123456789"},
       {"Linha 3 (registro B13): registro que não consta do leiaute 4.00: seus campos não foram "
        "lidos"},
       [](const TNFe& n) {
         ASSERT_EQ(n.Ide.NFref.Count(), 1);
         EXPECT_EQ(n.Ide.NFref.Items(0)->refNFe, "");
       }},
      {"valores alem do leiaute",
       "4.00",
       {"H|1|", "M|9.99|a||b|"},
       {"Linha 4 (registro M): 2 valores além dos 1 campos do leiaute, ignorados: a|b"},
       [](const TNFe& n) { EXPECT_EQ(n.Det.Items(0)->Imposto.vTotTrib, Currency::Parse("9.99")); }},
      {"campo sem lugar no documento: o genero de 1.10",
       "1.10",
       {"H|1|", "I|P1||CAMISA|61091000||84|5102|"},
       {"Linha 4 (registro I): campo GENERO = 84 não tem lugar no documento, ignorado"},
       [](const TNFe& n) { EXPECT_EQ(n.Det.Items(0)->Prod.CFOP, "5102"); }},
      {"o numero do item nao e lido de proposito", "4.00", {"H|7|", "I|P1|"}, {},
       [](const TNFe& n) { EXPECT_EQ(n.Det.Items(0)->Prod.nItem, 1); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TLido l = LerSemErro(Linhas(c.versao, c.registros));
    EXPECT_EQ(l.alertas, c.alertas);
    c.conferir(*l.nfe);
  }
}

// The fixtures of the system's own TXT output read without an alert: the
// record table reads every value that the system writes.
TEST(NFeRTXTRevisoes, FixturesDoProprioSistemaSemAlertas) {
  for (const char* nome : {"NFe400KitchenSink.txt", "NFe310KitchenSink.txt"}) {
    SCOPED_TRACE(nome);
    TNFe nfe;
    TNFeRTXT r(nfe);
    ASSERT_TRUE(r.CarregarArquivo(CaminhoFixture(nome)));
    ASSERT_TRUE(r.LerTxt());
    for (const TAlertaLeituraTXT& a : r.Alertas) ADD_FAILURE() << a.Texto();
  }
}

// A second call reads again from a clean list.
TEST(NFeRTXTRevisoes, AlertasDeUmaLeituraSo) {
  TNFe nfe;
  TNFeRTXT r(nfe);
  r.ConteudoArquivo = Linhas("4.00", {"BA|"});
  ASSERT_TRUE(r.LerTxt());
  EXPECT_EQ(r.Alertas.size(), 1u);
  r.ConteudoArquivo = Linhas("4.00", {"B|35|"});
  ASSERT_TRUE(r.LerTxt());
  EXPECT_TRUE(r.Alertas.empty());
}

}  // namespace
}  // namespace vizu
