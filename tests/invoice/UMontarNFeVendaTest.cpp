// The product-sale builder on a seeded SQLite database: the item taxes as a
// table of cases (FCP, retained FCP-ST, interstate GLP, fuel monophase,
// interstate share for final consumers, approximate taxes from the table
// and from the IBPT file), the ICMS totals by the items' groups, the
// freight shares and the tax-row choice.
#include "invoice/UMontarNFeVenda.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/AplicacaoTeste.h"
#include "app/data/UDados.h"
#include "invoice/TotaisICMSTeste.h"
#include "invoice/UValoresItem.h"
#include "webservices/PKITeste.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;

using TLinhaBanco = std::vector<std::pair<QString, QVariant>>;

// The marks :P0, :P1 and so on follow the order of the pairs, so SetParametro(i) binds each value
// to the mark of its own column.
void InserirLinha(TDados& dados, const QString& tabela, const TLinhaBanco& linha) {
  QStringList colunas, marcas;
  for (std::size_t i = 0; i < linha.size(); ++i) {
    colunas << linha[i].first;
    marcas << ":P" + QString::number(i);
  }
  TConsulta q(dados, "insert into " + tabela + " (" + colunas.join(',') + ") values (" + marcas.join(',') + ")");
  for (std::size_t i = 0; i < linha.size(); ++i) q.SetParametro(static_cast<int>(i), linha[i].second);
  q.Executar();
}

// The values given replace or extend the defaults.
TLinhaBanco Com(TLinhaBanco base, const TLinhaBanco& mudancas) {
  // base is taken by value, so shared defaults such as kProduto stay as they are. Every pair of
  // base with a changed column is overwritten, and a column base lacks is appended. For example,
  // Com(kProduto, {{"Cod_Anp", …}}) gives kProduto plus one column.
  for (const auto& [coluna, valor] : mudancas) {
    bool achou = false;
    for (auto& [c, v] : base)
      if (c == coluna) {
        v = valor;
        achou = true;
      }
    if (!achou) base.emplace_back(coluna, valor);
  }
  return base;
}

// Codigo 1 ties this product to Id_produto 1 of kTributacao. NCM 84713012 is the one NCM that
// Semear puts in the ibpt table. "LOTE 7" opens the item's infAdProd in the cases.
const TLinhaBanco kProduto = {{"Codigo", 1},      {"Descricao", "PRODUTO TESTE"}, {"Unidade", "UN"},
                              {"NCM", "84713012"}, {"OrigemP", "2"},              {"infAdicProduto", "LOTE 7"}};
// Default tax row: Aliq_Icms 18 applies to internal sales and Aliq_IcmsFE 12 to the interstate
// cases. pFCP 0 is what the "FCP zero" case runs on.
const TLinhaBanco kTributacao = {{"Id_produto", 1},       {"Cfop", "5.102"},      {"Cst_Icms", "CST00"},
                                 {"Aliq_Icms", 18},       {"Aliq_IcmsFE", 12},    {"Cst_Pis", "pis01"},
                                 {"Aliq_Pis", 0},         {"Cst_Cofins", "cof01"}, {"Aliq_Cofins", 0},
                                 {"Cst_IPI", "ipi53"},    {"Aliq_IPI", 0},        {"cEnqIPI", "999"},
                                 {"pFCP", 0}};

// The fifth field is the line total, ProdutoEmCentavos(qtde, preco), for example 2 × 130 in the
// fuel case. The CFOP defaults to the internal 5.102.
TItemVendaProduto Item(Currency qtde, Currency preco, const QString& cfop = "5.102") {
  return {1, "PRODUTO TESTE", qtde, preco, ProdutoEmCentavos(qtde, preco), 0, {}, {}, cfop};
}

// The sale's CFOP is taken from the first item, so itens needs at least one entry. A CFOP starting
// with '6' makes the sale interstate by moving the recipient from SP to RJ with its municipality
// code.
TDadosVendaProduto Venda(std::vector<TItemVendaProduto> itens) {
  TDadosVendaProduto v;
  v.naturezaOperacao = "VENDA";
  v.cfop = itens.front().CFOP;
  v.destNome = "CLIENTE";
  v.destCnpjCpf = "11444777000161";
  v.destIndicadorIE = "1";
  v.destCep = "01310100";
  v.destCodMunicipio = "3550308";
  v.destUF = "SP";
  if (v.cfop.startsWith('6')) {
    v.destinoOperacao = "2 - Operação Interestadual";
    v.destUF = "RJ";
    v.destCodMunicipio = "3304557";
  }
  v.volumes = "1";
  v.itens = std::move(itens);
  return v;
}

class MontadorNFeVenda : public ::testing::Test {
 protected:
  // The emitter's row is reset before each test and QEmitente is reopened so the builder reads the
  // new values. Campo_1 '0' is the regime the totals test maps to crtRegimeNormal. The fixed clock
  // and a random part of 0 make the emission time and the numeric code the same on every run.
  void SetUp() override {
    TConsulta(banco_.dados(),
              "update Emitente set CodMunicipio=3550308, Cep='01001000', CPais=1058, FonteInforma='EMPRESA', "
              "Campo_1='0'")
        .Executar();
    banco_.dados().QEmitente.Abrir();
    montador_.Relogio = [] { return QDateTime(QDate(2024, 3, 10), QTime(12, 0)); };
    montador_.Aleatorio = [] { return 0; };
    montador_.PastaIBPT = banco_.raiz() + "ibpt/";
  }
  // Products, tax rows and the ibpt table are emptied first, so each case starts only from its own
  // rows. The ibpt row exists for NCM 84713012 alone, so any other NCM misses the table under the
  // "CONTADOR" source.
  void Semear(const TLinhaBanco& produto, const std::vector<TLinhaBanco>& tributacao, const QString& fonte) {
    for (const char* t : {"produtos", "Tb_TribProduto", "ibpt"})
      TConsulta(banco_.dados(), QStringLiteral("delete from ") + t).Executar();
    InserirLinha(banco_.dados(), "produtos", produto);
    for (const TLinhaBanco& t : tributacao) InserirLinha(banco_.dados(), "Tb_TribProduto", t);
    InserirLinha(banco_.dados(), "ibpt",
                 {{"ncm", "84713012"}, {"nacionalfederal", 13.45}, {"importadosfederal", 15}, {"estadual", 18},
                  {"municipal", 0}});
    // FonteInforma picks the source of the approximate taxes: "CONTADOR" reads the ibpt table and
    // "IBPT" reads the CSV in PastaIBPT. QEmitente is reopened so the builder sees the change.
    TConsulta q(banco_.dados(), "update Emitente set FonteInforma=:P0");
    q.SetParametro(0, fonte);
    q.Executar();
    banco_.dados().QEmitente.Abrir();
  }
  TNFe& Nota() { return nfe_.NotasFiscais().Items(0)->NFe(); }

  teste::BancoDeTeste banco_;
  TVIZuNFe nfe_;
  // Declared after banco_ and nfe_, because members are built in declaration order and the builder
  // receives both at construction.
  TMontadorNFeVenda montador_{nfe_, banco_.dados(), [] { return QStringLiteral("2"); }};
};

// Amounts are compared as doubles so the expectations can be written as plain literals.
double D(Currency c) { return c.ToDouble(); }

TEST_F(MontadorNFeVenda, ImpostosDoItem) {
  const QString semTabelaIbpt =
      QString::fromUtf8("Atenção o NCM deste produto não foi localizado na tabela universal do IBPT\r"
                        "Necessário cadastro manualmente.");
  // The CSV's 84713012 row differs from the database row only in the municipal rate (1,00 against
  // 0). That is what tells the two sources apart: 13.45 + 18 + 1 = 32.45 from the file against
  // 31.45 from the table.
  fs::create_directories(montador_.PastaIBPT);
  teste::GravarArquivo(montador_.PastaIBPT + "TabelaIBPTaxSP.csv",
                       "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;"
                       "vigenciainicio;vigenciafim;chave;versao;fonte\n"
                       "84713012;;0;Maquinas;13,45;15,00;18,00;1,00;01/01/2024;31/12/2024;A1;24.1.A;IBPT\n"
                       "22011000;;0;Agua;1,00;1,00;1,00;1,00;01/01/2024;31/12/2024;A1;24.1.A;IBPT\n");
  // Each case brings its product, its tax rows, the sale, the approximate-tax source, the warnings
  // it expects in order, and the checks run on the built note.
  const struct Caso {
    const char* nome;
    TLinhaBanco produto;
    std::vector<TLinhaBanco> tributacao;
    TDadosVendaProduto venda;
    QString fonte;
    std::vector<QString> avisos;
    std::function<void(const TNFe&, const TMontadorNFeVenda&)> conferir;
  } casos[] = {
      {"FCP de venda interna", kProduto, {Com(kTributacao, {{"pFCP", 2}})}, Venda({Item(1, 150)}), "CONTADOR", {},
       [](const TNFe& n, const TMontadorNFeVenda&) {
         const TICMS& i = n.Det[0]->Imposto.ICMS;
         // FCP of an internal sale: 150.00 at pFCP 2 % gives vFCP 3.00. The value is echoed in
         // infAdProd after the product's own text and added to the note's total.
         EXPECT_EQ(D(i.pFCP), 2);
         EXPECT_EQ(D(i.vFCP), 3);
         EXPECT_EQ(n.Det[0]->infAdProd, "LOTE 7 pFCP : 2,00 | VFCP 3,00. ");
         EXPECT_EQ(D(n.Total.ICMSTot.vFCP), 3);
         EXPECT_EQ(i.orig, oeEstrangeiraAdquiridaBrasil);  // the product's origin
       }},
      {"FCP zero", kProduto, {kTributacao}, Venda({Item(1, 150)}), "CONTADOR", {},
       [](const TNFe& n, const TMontadorNFeVenda&) {
         EXPECT_EQ(D(n.Det[0]->Imposto.ICMS.vFCP), 0);
         // Even at a zero rate, the FCP text is appended to infAdProd on an internal sale.
         EXPECT_EQ(n.Det[0]->infAdProd, "LOTE 7 pFCP : 0,00 | VFCP 0,00. ");
         EXPECT_EQ(D(n.Total.ICMSTot.vFCP), 0);
       }},
      {"venda interestadual sem FCP", kProduto, {Com(kTributacao, {{"Cfop", "6.102"}, {"pFCP", 2}})},
       Venda({Item(1, 150, "6.102")}), "CONTADOR", {},
       [](const TNFe& n, const TMontadorNFeVenda&) {
         // Across states no FCP is computed and infAdProd keeps only the product's text, although
         // the row has pFCP 2. The ICMS uses Aliq_IcmsFE: 150 × 12 % = 18.
         EXPECT_EQ(D(n.Det[0]->Imposto.ICMS.vFCP), 0);
         EXPECT_EQ(n.Det[0]->infAdProd, "LOTE 7");
         EXPECT_EQ(D(n.Det[0]->Imposto.ICMS.vICMS), 18);  // 12% interstate rate
       }},
      {"FCP-ST retido de dois itens CST60", kProduto,
       {Com(kTributacao, {{"Cst_Icms", "CST60"}, {"pFCP", 2}, {"vPERCICMSRETST", 10}, {"VPERCICMSDESTST", 5}})},
       Venda({Item(1, 50), Item(2, 50)}), "CONTADOR", {},
       [](const TNFe& n, const TMontadorNFeVenda&) {
         EXPECT_EQ(n.Det[0]->Imposto.ICMS.CST, cst60);
         // pFCP 2 % of each item's value: 50 × 2 % = 1 and 100 × 2 % = 2, summed to 3 in the note.
         // The second item's base, 100, is stored apart from its rate.
         EXPECT_EQ(D(n.Det[0]->Imposto.ICMS.vFCPSTRet), 1);
         EXPECT_EQ(D(n.Det[1]->Imposto.ICMS.vFCPSTRet), 2);
         // Base and rate of the value, each in its own field.
         EXPECT_EQ(D(n.Det[1]->Imposto.ICMS.vBCFCPSTRet), 100);
         EXPECT_EQ(D(n.Det[1]->Imposto.ICMS.pFCPSTRet), 2);
         EXPECT_EQ(D(n.Total.ICMSTot.vFCPSTRet), 3);
       }},
      {"GLP interestadual", Com(kProduto, {{"Cod_Anp", "210203001"}}),
       {Com(kTributacao, {{"Cfop", "6.102"}, {"Cst_Icms", "CST60"}})}, Venda({Item(1, 100, "6.102")}), "CONTADOR",
       {},
       [](const TNFe& n, const TMontadorNFeVenda&) {
         const TICMS& i = n.Det[0]->Imposto.ICMS;
         EXPECT_EQ(i.CST, cst60);
         // On this interstate CST 60 sale with Cod_Anp set, the row's 18 % lands in pST. The
         // retained and destination bases and values all stay zero.
         EXPECT_EQ(D(i.pST), 18);
         EXPECT_EQ(D(i.vBCSTRet) + D(i.vICMSSTRet) + D(i.vBCSTDest) + D(i.vICMSSTDest), 0);
       }},
      {"combustível monofásico de venda", Com(kProduto, {{"Cod_Anp", "210203001"}, {"UFCombustivel", "SP"}, {"PesoL", 13}}),
       {Com(kTributacao, {{"Cfop", "5.656"}, {"Cst_Icms", "CST61"}, {"ad_rem", 1.22}})},
       Venda({Item(2, 130, "5.656")}), "CONTADOR", {},
       [](const TNFe& n, const TMontadorNFeVenda&) {
         const TProd& p = n.Det[0]->Prod;
         // The taxed unit becomes KG: 2 units × PesoL 13 = 26 kg, and vUnTrib = 260 / 26 = 10.
         // vICMSMonoRet = 26 × ad_rem 1.22 = 31.72, and both amounts are carried into the note's
         // totals.
         EXPECT_EQ(p.uTrib, "KG");
         EXPECT_EQ(D(p.qTrib), 26);
         EXPECT_DOUBLE_EQ(p.vUnTrib, 10);
         EXPECT_EQ(p.comb.origComb.Count(), 2);
         EXPECT_EQ(p.comb.origComb[0]->cUFOrig, 35);
         EXPECT_EQ(D(n.Det[0]->Imposto.ICMS.vICMSMonoRet), 31.72);
         EXPECT_EQ(D(n.Total.ICMSTot.qBCMonoRet), 26);
         EXPECT_EQ(D(n.Total.ICMSTot.vICMSMonoRet), 31.72);
       }},
      {"combustível fora de venda CST61: taxa ad rem da linha", Com(kProduto, {{"Cod_Anp", "210203001"}, {"UFCombustivel", "SP"}, {"PesoL", 1}}),
       {Com(kTributacao, {{"Cfop", "5.659"}, {"Cst_Icms", "CST61"}, {"ad_rem", 1.5}})},
       Venda({Item(10, 5, "5.659")}), "CONTADOR", {},
       [](const TNFe& n, const TMontadorNFeVenda&) {
         // On CFOP 5.659 the item still takes the row's ad_rem 1.5, so 10 kg × 1.5 = 15. The
         // note's monophase total and the approximate taxes stay zero.
         EXPECT_EQ(D(n.Det[0]->Imposto.ICMS.adRemICMSRet), 1.5);
         EXPECT_EQ(D(n.Det[0]->Imposto.ICMS.vICMSMonoRet), 15);
         EXPECT_EQ(D(n.Total.ICMSTot.vICMSMonoRet), 0);  // not a fuel sale
         EXPECT_EQ(D(n.Det[0]->Imposto.vTotTrib), 0);     // nor a sale
       }},
      {"partilha para consumidor final não contribuinte", kProduto,
       {Com(kTributacao, {{"Cfop", "6.102"}, {"pFCP", 2}})},
       [] {
         TDadosVendaProduto v = Venda({Item(1, 1000, "6.102")});
         // consumidorFinal 1 together with indicador IE "9" marks a non-contributor, which is the
         // case that fills the ICMSUFDest group.
         v.consumidorFinal = 1;
         v.destIndicadorIE = "9";
         return v;
       }(),
       "CONTADOR", {},
       [](const TNFe& n, const TMontadorNFeVenda& m) {
         const TICMSUFDest& u = n.Det[0]->Imposto.ICMSUFDest;
         // Base 1000: FCP at 2 % gives 20. The gap between 18 % internal and 12 % interstate is
         // 60. Of that, pICMSInterPart 80 % (48) goes to the destination state and 12 to the
         // sender.
         EXPECT_EQ(D(u.vBCUFDest), 1000);
         EXPECT_EQ(D(u.vFCPUFDest), 20);
         EXPECT_EQ(D(u.vICMSUFDest), 48);
         EXPECT_EQ(D(u.vICMSUFRemet), 12);
         EXPECT_EQ(D(u.pICMSInterPart), 80);
         EXPECT_EQ(D(n.Total.ICMSTot.vICMSUFDest), 48);
         EXPECT_TRUE(m.memoInfo().contains("  Total vFCP : 20,00. "));
         EXPECT_EQ(n.Dest.indIEDest, inNaoContribuinte);
       }},
      {"tributos aproximados da tabela", kProduto, {kTributacao}, Venda({Item(1, 100)}), "CONTADOR", {},
       [](const TNFe& n, const TMontadorNFeVenda& m) {
         // Table rates on 100.00: nacionalfederal 13.45 + estadual 18 + municipal 0 = 31.45. The
         // importados rate of 15 is not the one applied to this product.
         EXPECT_EQ(D(n.Det[0]->Imposto.vTotTrib), 31.45);
         EXPECT_EQ(D(n.Total.ICMSTot.vTotTrib), 31.45);
         EXPECT_TRUE(m.memoInfo().contains(QString::fromUtf8(
             "  ** Valor Trib. Aprox. 31,45 Fonte Informação : CONTADOR. ")));
       }},
      {"NCM fora da tabela", Com(kProduto, {{"NCM", "22011000"}}), {kTributacao}, Venda({Item(1, 100)}), "CONTADOR",
       {semTabelaIbpt},
       [](const TNFe& n, const TMontadorNFeVenda&) {
         // NCM 22011000 is in the CSV but not in the ibpt table, so under CONTADOR the
         // semTabelaIbpt warning is shown. The item then carries no approximate taxes, and vNF
         // stays the item's 100.
         EXPECT_EQ(D(n.Det[0]->Imposto.vTotTrib), 0);
         EXPECT_EQ(D(n.Total.ICMSTot.vNF), 100);
       }},
      {"tributos aproximados do arquivo do IBPT", kProduto, {kTributacao}, Venda({Item(1, 100)}), "IBPT", {},
       [](const TNFe& n, const TMontadorNFeVenda&) { EXPECT_EQ(D(n.Det[0]->Imposto.vTotTrib), 32.45); }},
      {"NCM fora do arquivo do IBPT", Com(kProduto, {{"NCM", "99999999"}}), {kTributacao}, Venda({Item(1, 100)}),
       "IBPT", {}, [](const TNFe& n, const TMontadorNFeVenda&) { EXPECT_EQ(D(n.Det[0]->Imposto.vTotTrib), 0); }},
  };
  // Each case reseeds the database, installs a fresh dialog script and builds with the same
  // builder. The NCM missing from the IBPT file gives zero taxes with no warning, as its empty
  // avisos list shows.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Semear(c.produto, c.tributacao, c.fonte);
    teste::RoteiroInstalado roteiro;
    // One Ok is queued for each expected warning. The number of dialogs shown must then equal the
    // list's size exactly, and each text must match in order.
    for (std::size_t i = 0; i < c.avisos.size(); ++i) roteiro->respostas.push_back(QVariant::fromValue(TResultadoModal::Ok));
    montador_.MontarNFe(c.venda);
    ASSERT_EQ(roteiro->pedidos.size(), c.avisos.size());
    for (std::size_t i = 0; i < c.avisos.size(); ++i) EXPECT_EQ(roteiro->pedidos[i].mensagem.texto, c.avisos[i]);
    c.conferir(Nota(), montador_);
  }
}

// The note's ICMS totals are the sums of what the items' ICMS groups write:
// an item whose group carries no base or value of its own ICMS (CST 41 or
// 60, CSOSN 101, 102 or 500) adds none, whatever the rate of its tax row.
// Each note has two items of 100.00 at 18 %: the item of the case, and one
// whose group carries them (CST 00, or CSOSN 900 for Simples Nacional).
TEST_F(MontadorNFeVenda, TotaisICMSSaoOsDosGruposDosItens) {
  const struct Caso {
    const char* nome;
    QString regime;  // the issuer's Campo_1
    TLinhaBanco tributacao;  // changes to the first item's tax row
    double vBC, vICMS, vFCP, vFCPSTRet;  // the note's totals
  } casos[] = {
      {"CST 00 com FCP", "0", {{"Cst_Icms", "CST00"}, {"pFCP", 2}}, 200, 36, 2, 0},
      {"CST 20", "0", {{"Cst_Icms", "CST20"}}, 200, 36, 0, 0},
      {"CST 41", "0", {{"Cst_Icms", "CST41"}}, 100, 18, 0, 0},
      {"CST 60 com FCP-ST retido", "0",
       {{"Cst_Icms", "CST60"}, {"pFCP", 2}, {"vPERCICMSRETST", 10}, {"VPERCICMSDESTST", 5}}, 100, 18, 0, 2},
      {"CSOSN 101", "1", {{"Cst_Icms", "CST101"}}, 100, 18, 0, 0},
      {"CSOSN 102", "1", {{"Cst_Icms", "CST102"}}, 100, 18, 0, 0},
      {"CSOSN 500 com FCP-ST retido", "1", {{"Cst_Icms", "CST500"}, {"pFCP", 2}}, 100, 18, 0, 2},
      {"CSOSN 900", "1", {{"Cst_Icms", "CST900"}}, 200, 36, 0, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Campo_1 "1" is the Simples regime. Its tax rows carry RegimeTributacao "1" and the
    // normal-regime rows carry a null, which is how the builder picks the row (see
    // LinhaFiscalPeloRegime).
    const bool simples = c.regime == "1";
    const TLinhaBanco regime = {{"RegimeTributacao", simples ? QVariant("1") : QVariant()}};
    // Com is applied twice: first the case's changes, then the regime column. Both items' rows
    // therefore belong to the same regime.
    Semear(kProduto, {Com(Com(kTributacao, c.tributacao), regime)}, "CONTADOR");
    InserirLinha(banco_.dados(), "produtos", Com(kProduto, {{"Codigo", 2}, {"Descricao", "PRODUTO DOIS"}}));
    InserirLinha(banco_.dados(), "Tb_TribProduto",
                 Com(Com(kTributacao, {{"Id_produto", 2}, {"Cst_Icms", simples ? "CST900" : "CST00"}}), regime));
    TConsulta q(banco_.dados(), "update Emitente set Campo_1=:P0");
    q.SetParametro(0, c.regime);
    q.Executar();
    banco_.dados().QEmitente.Abrir();
    teste::RoteiroInstalado roteiro;
    // The second item, 100 × 18 %, always adds vBC 100 and vICMS 18. So CST 41 totals 100/18 and
    // CST 00 totals 200/36, while the retained FCP-ST of 2 is 100 × pFCP 2 % on the case's item
    // alone.
    montador_.MontarNFe(Venda({Item(1, 100), {2, "PRODUTO DOIS", 1, 100, 100, 0, {}, {}, "5.102"}}));

    const TNFe& n = Nota();
    EXPECT_EQ(n.Emit.CRT, simples ? crtSimplesNacional : crtRegimeNormal);
    const TICMSTot& t = n.Total.ICMSTot;
    EXPECT_EQ(D(t.vBC), c.vBC);
    EXPECT_EQ(D(t.vICMS), c.vICMS);
    EXPECT_EQ(D(t.vFCP), c.vFCP);
    EXPECT_EQ(D(t.vFCPSTRet), c.vFCPSTRet);
    // The totals written in the XML must equal the sums of what each item's group writes, so an
    // amount its group leaves out must not reach the totals.
    const std::string xml = nfe_.NotasFiscais().Items(0)->GerarXML();
    teste::ConferirTotaisICMS(xml);
    teste::ConferirICMSDeCadaItem(xml);
    // The library's own check sums the items' model: it agrees.
    EXPECT_EQ(teste::RejeicoesDeTotais(n), std::vector<int>{});
  }
}

// Freight 100.00 over three equal items: the shares add up to the freight.
TEST_F(MontadorNFeVenda, FreteRateadoSomaOFreteDigitado) {
  Semear(kProduto, {kTributacao}, "CONTADOR");
  TDadosVendaProduto v = Venda({Item(1, 10), Item(1, 10), Item(1, 10)});
  v.frete = "100,00";
  teste::RoteiroInstalado roteiro;
  montador_.MontarNFe(v);
  // 100 / 3 rounds to 33.33 for each item and the last item takes the remainder, 33.34, so the
  // shares sum exactly to 100. vNF = 3 × 10 + 100 = 130.
  EXPECT_EQ(D(Nota().Det[0]->Prod.vFrete), 33.33);
  EXPECT_EQ(D(Nota().Det[2]->Prod.vFrete), 33.34);
  EXPECT_EQ(D(Nota().Total.ICMSTot.vFrete), 100);
  EXPECT_EQ(D(Nota().Total.ICMSTot.vNF), 130);
}

// The numeric code is half the number plus a random part; where that lands on
// a code the authority refuses (the number itself, a repeated pattern) the
// next allowed code is used.
TEST_F(MontadorNFeVenda, CodigoNumericoQueAAutoridadeAceita) {
  Semear(kProduto, {kTributacao}, "CONTADOR");
  const struct {
    const char* numero;
    int aleatorio;
    int cNF;
  } casos[] = {{"000000002", 1, 3}, {"000000004", 2, 5}, {"000000010", 5, 11}, {"000000010", 7, 12}};
  // Half the number plus the random part: 1 + 1 = 2 equals nNF 2, so 3 is used. Likewise 2 + 2 = 4
  // becomes 5, and 5 + 5 = 10 becomes 11. 5 + 7 = 12 differs from 10 and is kept.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.numero);
    montador_.Aleatorio = [&c] { return c.aleatorio; };
    TDadosVendaProduto v = Venda({Item(1, 10)});
    v.numeroNota = c.numero;
    teste::RoteiroInstalado roteiro;
    // The list is emptied before each build, so index 0, where Nota() reads, can only hold this
    // build's note.
    nfe_.NotasFiscais().Clear();
    montador_.MontarNFe(v);
    EXPECT_EQ(Nota().Ide.cNF, c.cNF);
    EXPECT_NE(Nota().Ide.cNF, Nota().Ide.nNF);
  }
}

// "Contigência" on the screen: the contingency service of the state's
// (SVC-AN or SVC-RS), entered today at midnight with its justification, on
// the note and in the component that sends it; "Normal" carries none.
TEST_F(MontadorNFeVenda, FormaDeEmissaoPeloEstado) {
  Semear(kProduto, {kTributacao}, "CONTADOR");
  const struct {
    const char* forma;
    const char* uf;
    TfscTipoEmissao tpEmis;
  } casos[] = {{"Contigência", "CE", teSVCAN},
               {"Contigência", "SP", teSVCAN},
               {"Contigência", "BA", teSVCRS},
               {"Normal", "BA", teNormal}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.forma) + " " + c.uf);
    // The state set on the web services decides the contingency service: here CE and SP give
    // SVC-AN, and BA gives SVC-RS.
    nfe_.Configuracoes().WebServices().SetUF(c.uf);
    TDadosVendaProduto v = Venda({Item(1, 10)});
    v.formaEmissao = QString::fromUtf8(c.forma);
    teste::RoteiroInstalado roteiro;
    montador_.MontarNFe(v);
    const TIde& ide = Nota().Ide;
    EXPECT_EQ(ide.tpEmis, c.tpEmis);
    // The same form of emission is set on the component's configuration, so sending follows what
    // the note says.
    EXPECT_EQ(nfe_.Configuracoes().Geral().FormaEmissao(), c.tpEmis);
    if (c.tpEmis == teNormal) {
      EXPECT_EQ(ide.dhCont, TDateTime{});
      EXPECT_EQ(ide.xJust, "");
    } else {
      // dhCont is midnight of the fixed clock's day, not the clock's 12:00.
      EXPECT_EQ(ide.dhCont, EncodeDateTime(2024, 3, 10, 0, 0, 0, 0));
      EXPECT_EQ(ide.xJust, "WEB SERVICE EM MANUTENÇÃO");
    }
  }
}

// The purchase order and its item reach the item as typed, each in its
// own element, whatever the order holds.
TEST_F(MontadorNFeVenda, PedidoDeCompraComoDigitado) {
  Semear(kProduto, {kTributacao}, "CONTADOR");
  const struct {
    const char* pedido;
    const char* item;
    const char* infCpl;
  } casos[] = {{"OC-77/2024", "7", "Pedido OC-77/2024/7"},
               {"OC-77/2024", "", "Pedido OC-77/2024"},
               {"4510", "12", "Pedido 4510/12"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.pedido) + " " + c.item);
    TItemVendaProduto item = Item(1, 10);
    item.Pedido = c.pedido;
    item.ItemPedido = c.item;
    teste::RoteiroInstalado roteiro;
    montador_.MontarNFe(Venda({item}));
    // The order and its item stay as typed, slash included. infCpl gets "Pedido " and the order,
    // with "/item" appended only when an item is given.
    EXPECT_EQ(Nota().Det[0]->Prod.xPed, c.pedido);
    EXPECT_EQ(Nota().Det[0]->Prod.nItemPed, c.item);
    EXPECT_NE(Nota().InfAdic.infCpl.find(c.infCpl), std::string::npos) << Nota().InfAdic.infCpl;
  }
}

// The regime picks the tax row by one rule; none for the regime stops the
// build with its warning and leaves no note behind.
TEST_F(MontadorNFeVenda, LinhaFiscalPeloRegime) {
  Semear(kProduto,
         {Com(kTributacao, {{"RegimeTributacao", "1"}, {"Cst_Icms", "CST102"}}),
          Com(kTributacao, {{"Cst_Icms", "CST20"}})},
         "CONTADOR");
  teste::RoteiroInstalado roteiro;
  // With Campo_1 '0' from SetUp, the row with a null RegimeTributacao is chosen (CST 20), not the
  // Simples row listed first.
  montador_.MontarNFe(Venda({Item(1, 10)}));
  EXPECT_EQ(Nota().Det[0]->Imposto.ICMS.CST, cst20);

  // With no row for the normal regime, the build shows one warning, answered by the single queued
  // Ok. It then throws EAbortSilencioso and leaves the note list empty.
  TConsulta(banco_.dados(), "delete from Tb_TribProduto where RegimeTributacao is null").Executar();
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
  EXPECT_THROW(montador_.MontarNFe(Venda({Item(1, 10)})), EAbortSilencioso);
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, QString::fromUtf8("Necessário configurar parâmetros fiscais do produto"));
  EXPECT_EQ(nfe_.NotasFiscais().Count(), 0);

  // Switching the emitter to Simples makes the build pick the row with RegimeTributacao "1". No
  // dialog is expected, so no reply is queued.
  TConsulta(banco_.dados(), "update Emitente set Campo_1='1'").Executar();
  banco_.dados().QEmitente.Abrir();
  montador_.MontarNFe(Venda({Item(1, 10)}));
  EXPECT_EQ(Nota().Det[0]->Imposto.ICMS.CSOSN, csosn102);
  EXPECT_EQ(Nota().Emit.CRT, crtSimplesNacional);
}

}  // namespace
}  // namespace vizu
