// The fixed-asset sale on a seeded SQLite database with a fixed clock and
// random source: the two builders against golden documents, a table of
// item cases and a table of the ICMS totals by the items' groups; the road
// of "Emite" against the local tax authority (checks,
// authorised notes of both regimes with row, counter and DANFE, the answer
// table, a connection dropped after receipt); the screen over that road (the
// sale's note whose answer never came settled before anything else is sent,
// the recipient always one customer's row, whole).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <regex>

#include "danfe/VIZuLayoutsPadrao.h"
#include "app/AplicacaoTeste.h"
#include "app/data/UDados.h"
#include "app/fiscal/UControleEmissaoNFe.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/fiscal/UNumeracaoNFe.h"
#include "app/fiscal/UPreparacaoNFe.h"
#include "autoridade/VIZuAutoridadeLocal.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "app/fiscal/UTelasFiscais.h"
#include "app/registries/UCadastro.h"
#include "app/shell/UCamposTela.h"
#include "app/shell/UMenu.h"
#include "app/registries/UMaterialConsumo.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "invoice/UDialogosVenda.h"
#include "invoice/UEmissaoVendaProduto.h"
#include "invoice/UMontarNFeVenda.h"
#include "invoice/UNotaPendenteVenda.h"
#include "invoice/UVendaAtivo.h"
#include "invoice/UVendaAtivoTela.h"
#include "invoice/TotaisICMSTeste.h"
#include "invoice/UValoresItem.h"
#include "invoice/VendaTelaTeste.h"
#include "invoice/VendaTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/TransporteTeste.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/services/VIZuNFeConsulta.h"
#include "webservices/services/VIZuNFeWebServices.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using namespace literais;
using teste::Pki;

void ExecutarAtivo(TDados& dados, const QString& sql, const QVariantList& v = {}) {
  TConsulta q(dados, sql);
  for (int i = 0; i < v.size(); ++i) q.SetParametro(i, v[i]);
  q.Executar();
}

// The IBPT file of São Paulo under the database's root (where the builders
// of the tests look for it), with these rows.
std::string PastaIBPT(TDados& dados) { return dados.Raiz() + "ibpt/"; }
void GravarTabelaIBPT(TDados& dados, const std::string& linhas) {
  fs::create_directories(PastaIBPT(dados));
  teste::GravarArquivo(PastaIBPT(dados) + "TabelaIBPTaxSP.csv",
                       "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;"
                       "vigenciainicio;vigenciafim;chave;versao;fonte\n" + linhas);
}

// An issuer in São Paulo with the test certificate; two fixed-asset
// products (one with rate, barcode and enquadramento code, one without),
// their approximate-tax rates (the issuer's source, the IBPT file, and the
// database's table alike) and the nature of operation 5.551.
void SemearVendaAtivo(TDados& dados, const QString& regime) {
  ExecutarAtivo(dados,
                "update Emitente set Endereco='RUA DAS FLORES', Numero='100', Bairro='CENTRO', "
                "CodMunicipio=3550308, Municipio='SAO PAULO', UF='SP', Cep='01001000', IE='110042490114', "
                "Fone='1133334444', CPais=1058, Pais='BRASIL', SerirCert=:P0, tipoCertificado='A1', "
                "FonteInforma='IBPT', Campo_1=:P1, VisualizaDANFE='I', NumeroNFHomolg=1, NumeroNFProd=1, "
                "Ambiente='2'",
                {QString::fromStdString(Pki().cnpj.serie), regime});
  ExecutarAtivo(dados,
                "insert into ProdAtivoFixo (Codigo, Descricao, Unidade, OrigemP, CST_ICMS, ModBC_ICMS, CST_PIS, "
                "CST_COFINS, Aliq_PIS, Aliq_CONFINS, ICMS_Pauta, Aliq_ICMS, NCM, CST_IPI, Aliq_IPI, cEnqIPI, "
                "CodigoBarras, CodInterno) values (1, 'TORNO MECANICO', 'UN', '0', :P0, '3', 'pis01', 'cof01', "
                "1.65, 7.6, 0, 18, '84581199', 'ipi99', 0, '301', '7891234567895', 'AT-01')",
                {regime == "0" ? "CST00" : "CST101"});
  ExecutarAtivo(dados,
                "insert into ProdAtivoFixo (Codigo, Descricao, Unidade, OrigemP, CST_ICMS, ModBC_ICMS, CST_PIS, "
                "CST_COFINS, Aliq_PIS, Aliq_CONFINS, ICMS_Pauta, Aliq_ICMS, NCM, CST_IPI, Aliq_IPI) "
                "values (2, 'CADEIRA', 'UN', '0', :P0, '3', 'pis49', 'cof49', 0, 0, 0, 0, '94013000', "
                "'ipi99', 0)",
                {regime == "0" ? "CST41" : "CST400"});
  ExecutarAtivo(dados, "insert into ibpt (ncm, nacionalfederal, importadosfederal, estadual, municipal) "
                       "values ('84581199', 10, 12, 18, 0), ('94013000', 13.45, 15, 18, 0)");
  GravarTabelaIBPT(dados, "84581199;;0;Tornos;10,00;12,00;18,00;0,00;01/01/2024;31/12/2024;A1;24.1.A;IBPT\n"
                          "94013000;;0;Assentos;13,45;15,00;18,00;0,00;01/01/2024;31/12/2024;A1;24.1.A;IBPT\n");
  dados.QEmitente.Abrir();
}

// The screen as a user leaves it: two items of 30.00 and 70.00, CFOP 5.551,
// to a contributor in São Paulo, freight 10,00.
TDadosVendaAtivo VendaAtivo() {
  TDadosVendaAtivo v;
  v.naturezaOperacao = "VENDA DE ATIVO IMOBILIZADO";
  v.cfopInicial = "5.551";
  v.tipoDocumento = 1;
  v.ufEmitente = "SP";
  v.municipioEmitente = "SAO PAULO";
  v.destNome = "CLIENTE TESTE LTDA";
  v.destCnpjCpf = "11444777000161";
  v.destIE = "111222333444";
  v.destIndicadorIE = "1";
  v.destEndereco = "AVENIDA PAULISTA";
  v.destNumero = "1000";
  v.destBairro = "BELA VISTA";
  v.destCodMunicipio = "3550308";
  v.destMunicipio = "SAO PAULO";
  v.destUF = "SP";
  v.destFone = "1133-4455";
  v.clienteCep = "01.310-100";
  v.clienteFone = "1133334455";
  v.obsFixaCfop = "VENDA DE BEM DO ATIVO";
  v.frete = "10,00";
  v.total = "100,00";
  v.volumes = "1";
  v.itens = {{1, "TORNO MECANICO", "UN", 1.5_moeda, 20, 30, 0, "5.551"}, {2, "CADEIRA", "UN", 7, 10, 70, 0, "5.551"}};
  return v;
}

std::string TagAtivo(const std::string& xml, const std::string& tag, int ocorrencia = 0) {
  const std::regex r("<" + tag + ">([^<]*)</" + tag + ">");
  auto it = std::sregex_iterator(xml.begin(), xml.end(), r);
  for (int i = 0; it != std::sregex_iterator(); ++it, ++i)
    if (i == ocorrencia) return (*it)[1].str();
  return "<ausente>";
}

class VendaAtivoTeste : public ::testing::Test {
 protected:
  void Semear(const QString& regime) { SemearVendaAtivo(banco_.dados(), regime); }
  // The products and rates of another regime in place of the seeded ones.
  void SemearOutroRegime(const QString& regime) {
    TConsulta(banco_.dados(), "delete from ProdAtivoFixo").Executar();
    TConsulta(banco_.dados(), "delete from ibpt").Executar();
    Semear(regime);
  }
  void SetUp() override {
    montador_.Relogio = [] { return QDateTime(QDate(2024, 3, 10), QTime(12, 0)); };
    montador_.Aleatorio = [] { return 500; };
    montador_.PastaIBPT = PastaIBPT(banco_.dados());
  }
  // The built document as XML (unsigned).
  std::string Xml() { return nfe_.NotasFiscais().Items(0)->GerarXML(); }

  teste::BancoDeTeste banco_;
  TVIZuNFe nfe_;
  std::function<QString()> ambiente_ = [] { return QStringLiteral("2"); };
  std::function<int()> emitente_ = [this] { return banco_.emitente; };
  TMontadorNFeAtivo montador_{nfe_, banco_.dados(), emitente_, ambiente_};
};

// Both regimes against their golden documents.
TEST_F(VendaAtivoTeste, DocumentosIguaisAoGabarito) {
  for (const QString regime : {"0", "1"}) {
    SCOPED_TRACE(regime.toStdString());
    SemearOutroRegime(regime);
    nfe_.NotasFiscais().Clear();
    TDadosVendaAtivo v = VendaAtivo();
    ASSERT_TRUE(regime == "0" ? montador_.MontarNFeRegimeNormal(v) : montador_.MontarNFeSimplesNacional(v));
    ASSERT_EQ(nfe_.NotasFiscais().Count(), 1);
    const std::string arquivo = std::string(VIZU_TEST_SOURCE_DIR) + "/tests/invoice/dados/ativo_" +
                                (regime == "0" ? "normal" : "simples") + ".xml";
    const std::string xml = Xml();
    if (std::getenv("VIZU_GRAVAR_GABARITO")) teste::GravarArquivo(arquivo, xml);
    EXPECT_EQ(xml, teste::LerArquivo(arquivo));
  }
}

// Points the two regimes settle differently, one row per case.
TEST_F(VendaAtivoTeste, ItensPorRegime) {
  struct Caso {
    const char* nome;
    QString regime;
    std::function<void(TDadosVendaAtivo&)> mudar;
    std::vector<std::pair<std::string, std::string>> esperado;  // tag, value (first occurrence)
    std::function<void(const TNFe&)> conferir;  // checks on the model
  };
  const Caso casos[] = {
      {"normal: freight shares, ICMS of the first item only, barcode and enquadramento",
       "0",
       {},
       {{"vFrete", "3.00"}, {"cEAN", "7891234567895"}, {"cEnq", "301"}, {"CRT", "3"}, {"vBC", "33.00"},
        {"vICMS", "5.94"}}, {}},
      {"normal: contingency", "0", [](TDadosVendaAtivo& v) { v.formaEmissao = "Contigência-SVRS"; },
       {{"tpEmis", "7"}},
       [](const TNFe& n) { EXPECT_EQ(n.Ide.xJust, "WEB SERVICE EM MANUTENÇÃO"); }},
      {"normal: no payment", "0", [](TDadosVendaAtivo& v) { v.pagamento = 14; }, {{"tPag", "90"}, {"vPag", "0.00"}}, {}},
      {"simples: CSOSN, the product's barcode unused, the freight share as in the normal regime", "1", {},
       {{"CSOSN", "101"}, {"CRT", "1"}, {"vFrete", "3.00"}, {"cEAN", "SEM GTIN"}}, {}},
      {"simples: contingency", "1", [](TDadosVendaAtivo& v) { v.formaEmissao = "Contigência-SVRS"; },
       {{"tpEmis", "7"}},
       [](const TNFe& n) { EXPECT_EQ(n.Ide.xJust, "WEB SERVICE EM MANUTENÇÃO"); }},
      {"simples: interstate to a contributor takes the interstate 12 %", "1",
       [](TDadosVendaAtivo& v) {
         v.destUF = "BA";
         v.destCodMunicipio = "2927408";
       },
       {},
       [](const TNFe& n) { EXPECT_DOUBLE_EQ(n.Det[0]->Imposto.ICMS.pICMS.ToDouble(), 12); }},
      {"simples: interstate to a customer without IE keeps the product rate", "1",
       [](TDadosVendaAtivo& v) {
         v.destUF = "BA";
         v.destCodMunicipio = "2927408";
         v.destIE.clear();
         v.destIndicadorIE = "9";
       },
       {},
       [](const TNFe& n) { EXPECT_DOUBLE_EQ(n.Det[0]->Imposto.ICMS.pICMS.ToDouble(), 18); }},
      {"simples: PIS and COFINS on the item's value under the item's code", "1", {},
       {{"vPIS", "0.50"}, {"vCOFINS", "2.28"}, {"pPIS", "1.6500"}}, {}},
      {"simples: per-quantity code with a fractional quantity", "1",
       [this](TDadosVendaAtivo&) {
         TConsulta(banco_.dados(), "update ProdAtivoFixo set CST_PIS='pis03', Aliq_PIS=0.5 where Codigo=1").Executar();
       },
       {{"qBCProd", "1.5000"}, {"vAliqProd", "0.5000"}, {"vPIS", "0.75"}}, {}},
  };
  QString semeado;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (semeado != c.regime) {
      TConsulta(banco_.dados(), "delete from ProdAtivoFixo").Executar();
      TConsulta(banco_.dados(), "delete from ibpt").Executar();
      Semear(c.regime);
      semeado = c.regime;
    }
    TDadosVendaAtivo v = VendaAtivo();
    if (c.mudar) c.mudar(v);
    nfe_.NotasFiscais().Clear();
    ASSERT_TRUE(c.regime == "0" ? montador_.MontarNFeRegimeNormal(v) : montador_.MontarNFeSimplesNacional(v));
    const std::string xml = Xml();
    for (const auto& [tag, valor] : c.esperado) EXPECT_EQ(TagAtivo(xml, tag), valor) << tag << "\n" << xml;
    if (c.conferir) c.conferir(nfe_.NotasFiscais().Items(0)->NFe());
  }
}

// The note's ICMS totals are the sums of what the items' ICMS groups write:
// an item whose group carries no base or value of its own ICMS (CST 41 or
// 60, CSOSN 101, 102 or 500), or no substitution (CSOSN 101), adds none,
// whatever the rate and the pauta of its product. The second item (70.00)
// carries them at 18 % (CST 00, or CSOSN 900 for Simples Nacional); the
// first (30.00, freight share 3.00 in both regimes) is the case's.
TEST_F(VendaAtivoTeste, TotaisICMSSaoOsDosGruposDosItens) {
  const struct Caso {
    const char* nome;
    QString regime;
    const char* cst;  // the first product's CST_ICMS
    double pauta;     // the first product's ICMS_Pauta
    double vBC, vICMS, vBCST, vST;  // the note's totals
  } casos[] = {
      {"CST 00", "0", "CST00", 0, 110, 19.80, 0, 0},
      {"CST 10 com ST", "0", "CST10", 30, 110, 19.80, 45, 2.16},
      {"CST 20", "0", "CST20", 0, 110, 19.80, 0, 0},
      {"CST 41", "0", "CST41", 0, 77, 13.86, 0, 0},
      {"CST 60", "0", "CST60", 0, 77, 13.86, 0, 0},
      {"CSOSN 101", "1", "CST101", 0, 77, 13.86, 0, 0},
      {"CSOSN 101 com pauta", "1", "CST101", 30, 77, 13.86, 0, 0},
      {"CSOSN 102", "1", "CST102", 0, 77, 13.86, 0, 0},
      {"CSOSN 201 com pauta", "1", "CST201", 30, 77, 13.86, 45, 2.16},
      {"CSOSN 500", "1", "CST500", 0, 77, 13.86, 0, 0},
      {"CSOSN 900", "1", "CST900", 0, 110, 19.80, 0, 0},
      {"CSOSN 900 com pauta", "1", "CST900", 30, 110, 19.80, 45, 2.16},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TConsulta(banco_.dados(), "delete from ProdAtivoFixo").Executar();
    TConsulta(banco_.dados(), "delete from ibpt").Executar();
    Semear(c.regime);
    TConsulta um(banco_.dados(), "update ProdAtivoFixo set CST_ICMS=:P0, ICMS_Pauta=:P1 where Codigo=1");
    um.SetParametro(0, QString::fromLatin1(c.cst));
    um.SetParametro(1, c.pauta);
    um.Executar();
    TConsulta dois(banco_.dados(), "update ProdAtivoFixo set CST_ICMS=:P0, Aliq_ICMS=18 where Codigo=2");
    dois.SetParametro(0, c.regime == "0" ? QStringLiteral("CST00") : QStringLiteral("CST900"));
    dois.Executar();
    nfe_.NotasFiscais().Clear();
    TDadosVendaAtivo v = VendaAtivo();
    ASSERT_TRUE(c.regime == "0" ? montador_.MontarNFeRegimeNormal(v) : montador_.MontarNFeSimplesNacional(v));

    const TNFe& n = nfe_.NotasFiscais().Items(0)->NFe();
    const TICMSTot& t = n.Total.ICMSTot;
    EXPECT_DOUBLE_EQ(t.vBC.ToDouble(), c.vBC);
    EXPECT_DOUBLE_EQ(t.vICMS.ToDouble(), c.vICMS);
    EXPECT_DOUBLE_EQ(t.vBCST.ToDouble(), c.vBCST);
    EXPECT_DOUBLE_EQ(t.vST.ToDouble(), c.vST);
    teste::ConferirTotaisICMS(Xml());
    teste::ConferirICMSDeCadaItem(Xml());
    // The library's own check sums the items' model: it agrees.
    EXPECT_EQ(teste::RejeicoesDeTotais(n), std::vector<int>{});
  }
}

// Simples Nacional, CSOSN 900 at 18 %: the item's rate is the product's
// inside the state and towards a non-contributor, the interstate 12 %
// towards a contributor of another state; either way its ICMS value is its
// base at that rate, and the note's ICMS total is the items' values.
TEST_F(VendaAtivoTeste, SimplesICMSDoItemNaTaxaQueEscreve) {
  const struct {
    const char* nome;
    const char* uf;
    const char* ie;
    int valorUnitario;  // of the first item, quantity 1
    const char *pICMS, *vICMS, *total;  // of the first item; the note's vICMS
  } casos[] = {
      {"inside the state", "SP", "111222333444", 20, "18.0000", "3.60", "12.60"},
      {"to a contributor in another state", "RJ", "81234567", 20, "12.0000", "2.40", "8.40"},
      {"to a contributor in another state, 150,00", "RJ", "81234567", 150, "12.0000", "18.00", "24.00"},
      {"to a non-contributor in another state", "RJ", "", 20, "18.0000", "3.60", "12.60"},
  };
  Semear("1");
  TConsulta(banco_.dados(), "update ProdAtivoFixo set CST_ICMS='CST900', Aliq_ICMS=18").Executar();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TDadosVendaAtivo v = VendaAtivo();
    v.destUF = c.uf;
    v.destIE = c.ie;
    v.frete.clear();  // the rates alone
    v.destIndicadorIE = *c.ie ? "1" : "9";
    if (std::string(c.uf) == "RJ") {
      v.destCodMunicipio = "3304557";
      v.destMunicipio = "RIO DE JANEIRO";
    }
    v.itens = {{1, "TORNO MECANICO", "UN", 1, c.valorUnitario, c.valorUnitario, 0, "6.551"},
               {2, "CADEIRA", "UN", 5, 10, 50, 0, "6.551"}};
    nfe_.NotasFiscais().Clear();
    ASSERT_TRUE(montador_.MontarNFeSimplesNacional(v));
    const std::string xml = Xml();
    const std::string primeiro = teste::ItensDaNota(xml).at(0);
    EXPECT_EQ(TagAtivo(primeiro, "pICMS"), c.pICMS) << primeiro;
    EXPECT_EQ(TagAtivo(primeiro, "vICMS"), c.vICMS) << primeiro;
    EXPECT_EQ(TagAtivo(teste::BlocosXml(xml, "ICMSTot").at(0), "vICMS"), c.total) << xml;
    teste::ConferirICMSDeCadaItem(xml);
    teste::ConferirTotaisICMS(xml);
    EXPECT_EQ(teste::RejeicoesDeTotais(nfe_.NotasFiscais().Items(0)->NFe()), std::vector<int>{});
  }
}

// The issuer's source of approximate taxes the database's table: a missing
// row tells the user and leaves nothing to sign.
TEST_F(VendaAtivoTeste, SemLinhaIBPTNaoHaNota) {
  Semear("0");
  TConsulta(banco_.dados(), "update Emitente set FonteInforma='EMPRESA'").Executar();
  TConsulta(banco_.dados(), "delete from ibpt where ncm='94013000'").Executar();
  teste::RoteiroInstalado roteiro;
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
  TDadosVendaAtivo v = VendaAtivo();
  EXPECT_FALSE(montador_.MontarNFeRegimeNormal(v));
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  EXPECT_EQ(roteiro->pedidos[0].mensagem.texto,
            QString::fromUtf8("Atenção o NCM deste produto não foi localizado na tabela universal do IBPT\r"
                              "Necessário cadastro manualmente."));
  EXPECT_EQ(nfe_.NotasFiscais().Count(), 0);
}

// The DANFE of the emission, printed into a PDF file per print.
class DanfePdfAtivo : public TVIZuNFeDANFEFR {
 public:
  std::string pasta;
  int impressoes = 0;
  void ImprimirDANFE(const TNFe* nfe) override {
    ++impressoes;
    std::ofstream f(pasta + "/danfe" + std::to_string(impressoes) + ".pdf", std::ios::binary);
    ImprimirDANFEPDF(f, nfe);
  }
};

class EmissaoVendaAtivoE2E : public VendaAtivoTeste {
 protected:
  void SetUp() override {
    VendaAtivoTeste::SetUp();
    pasta_ = teste::PastaTemporaria();
    // The authority's clock, which a test may move (RelogioEm).
    autoridade::TConfiguracao configuracao = teste::ConfiguracaoAutoridade();
    relogioSefaz_ = configuracao.Relogio();
    configuracao.Relogio = [this] { return relogioSefaz_.load(); };
    sefaz_ = std::make_unique<autoridade::TAutoridadeLocal>(configuracao);
    sefaz_->Iniciar();
    // The state's services, and the contingency's (SVC-RS) at the same
    // local authority.
    for (const char* secao : {"[NFe_SP_H]\n", "[NFe_SVC-RS_H]\n"})
      tabela_ += secao + ("NfeAutorizacao_4.00=" + sefaz_->URL("/ws/autorizacao") + "\n") +
                 "NFeRetAutorizacao_4.00=" + sefaz_->URL("/ws/retautorizacao") + "\n" +
                 "NfeConsultaProtocolo_4.00=" + sefaz_->URL("/ws/consulta") + "\n";
    sefaz_->CarregarTabela(tabela_);
    danfe_.pasta = pasta_;
    emissao_.Danfe = &danfe_;
    banco_.dados().ConsultaConfgNota();
    const std::string layout = banco_.dados().QConfAmbiente.Texto("LocalRave").toStdString();
    fs::create_directories(fs::path(layout).parent_path());
    teste::GravarArquivo(layout, std::string(relatorio::LayoutPadrao("DANFeRetrato.fr3")));
    emissao_.DefinirLayout = [this](const std::string& f) { danfe_.SetFastFile(f); };
    emissao_.Tela.finalizaForm = [this](const QString& n) { finalizados_.push_back(n); };
    emissao_.Tela.HabilitarEmite = [this](bool b) { habilitacoes_.push_back(b); };
    emissao_.Tela.ChaveImpressa = [this](const QString& c) { chaveImpressa_ = c; };
  }
  void TearDown() override {
    sefaz_.reset();
    fs::remove_all(pasta_);
  }

  // The component as the preparation leaves it, pointed at the local
  // authority and signing with the test certificate's file.
  void Preparar() {
    preparacao_.getPrepararAmbiente();
    auto& conf = nfe_.Configuracoes();
    conf.WebServices().SetParams(DividirTexto(U'\n', tabela_));
    conf.Geral().SetSSLCryptLib(cryOpenSSL);
    conf.Geral().SetSSLHttpLib(httpOpenSSL);
    conf.Certificados().SetArquivoPFX(Pki().cnpj.pfx);
    conf.Certificados().SetSenha(teste::PKITeste::kSenha);
    conf.WebServices().AguardarConsultaRet = 0;
    conf.WebServices().SetIntervaloTentativas(0);
    nfe_.SSL().CAFile = Pki().caPem;
    nfe_.Relogio = relogioNFe_;
  }

  // Everything at the moment `emSaoPaulo` of São Paulo (-03:00): the
  // computer's clock shows it in its own zone (the next day's 01:30 for
  // 22:30 when it keeps UTC) and the component reads that clock, the
  // screen dates the note in the state, the authority's clock is the same
  // instant.
  void RelogioEm(TDateTime emSaoPaulo) {
    const TDateTime relogio = IncMinute(emSaoPaulo, 180 - MinutosAteUTC(FusoHorarioSistema()));
    DefinirRelogio([relogio] { return relogio; });
    relogioNFe_ = [] { return Now(); };
    relogioSefaz_ =
        static_cast<std::time_t>(std::llround((emSaoPaulo - EncodeDate(1970, 1, 1)) * 86400.0)) + 3 * 3600;
  }

  std::vector<std::pair<int, QString>> Linhas() {
    TConsulta q(banco_.dados(), "select Status, chaveNfe from VendaNfe order by id");
    q.Abrir();
    std::vector<std::pair<int, QString>> r;
    for (q.Primeiro(); !q.Eof(); q.Proximo()) r.emplace_back(q.Inteiro("Status"), q.Texto("chaveNfe"));
    return r;
  }
  int Proximo() {
    TConsulta q(banco_.dados(), "select NumeroNFHomolg from Emitente");
    q.Abrir();
    return q.Inteiro("NumeroNFHomolg");
  }
  // The requests the authority received for a service.
  std::vector<autoridade::TRegistro> Pedidos(autoridade::TServico servico) {
    std::vector<autoridade::TRegistro> r;
    for (const autoridade::TRegistro& p : sefaz_->Registros())
      if (p.Servico == servico) r.push_back(p);
    return r;
  }
  // The filed note of the key.
  std::string NotaArquivada(const QString& chave) {
    return teste::LerArquivo(
        (RetornaPastaXml(banco_.dados(), "2", QDate(2024, 3, 10)) + chave + "-nfe.xml").toStdString());
  }
  // The `dest` group of the filed note of the key.
  std::string Destinatario(const QString& chave) {
    const auto blocos = teste::BlocosXml(NotaArquivada(chave), "dest");
    return blocos.empty() ? std::string() : blocos[0];
  }
  // The customer's name and document on the row of the key.
  QStringList ClienteDaLinha(const QString& chave) {
    TConsulta q(banco_.dados(), "select Cliente, cpfCNPJ from VendaNfe where chaveNfe=:P0");
    q.SetParametro(0, chave);
    q.Abrir();
    return {q.Texto("Cliente").trimmed(), q.Texto("cpfCNPJ").trimmed()};
  }
  // "Emite" answered Yes; the messages shown besides the confirmation.
  std::vector<QString> Emitir(const TDadosVendaAtivo& v, bool esperaEnvio = true) {
    teste::RoteiroInstalado roteiro;
    roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim), QVariant::fromValue(TResultadoModal::Ok),
                          QVariant::fromValue(TResultadoModal::Ok)};
    EXPECT_EQ(emissao_.BitBtn2Click(v), esperaEnvio);
    std::vector<QString> r;
    for (std::size_t i = 1; i < roteiro->pedidos.size(); ++i) r.push_back(roteiro->pedidos[i].mensagem.texto);
    roteiro->respostas.clear();
    return r;
  }

  std::string pasta_;
  std::string tabela_;
  std::atomic<std::time_t> relogioSefaz_{0};  // UTC seconds, read on the authority's thread
  // The component's clock as the preparation sets it.
  std::function<TDateTime()> relogioNFe_ = [] { return EncodeDateTime(2024, 3, 10, 12, 0, 0, 0); };
  std::unique_ptr<autoridade::TAutoridadeLocal> sefaz_;
  DanfePdfAtivo danfe_;
  TPreparacaoNFe preparacao_{nfe_, banco_.dados(), ambiente_};
  TEmissaoVendaAtivo emissao_{nfe_, banco_.dados(), montador_, [this] { Preparar(); }, emitente_, ambiente_};
  std::vector<QString> finalizados_;
  std::vector<bool> habilitacoes_;
  QString chaveImpressa_;
};

// Both regimes authorised: row at 100 with protocol and digest, number
// advanced, authorised document filed and printed, screen finished.
TEST_F(EmissaoVendaAtivoE2E, NotasAutorizadasNosDoisRegimes) {
  int numero = 1;
  for (const QString regime : {"0", "1"}) {
    SCOPED_TRACE(regime.toStdString());
    TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
    SemearOutroRegime(regime);
    TConsulta(banco_.dados(), QStringLiteral("update Emitente set NumeroNFHomolg=%1").arg(numero)).Executar();
    finalizados_.clear();
    habilitacoes_.clear();
    danfe_.impressoes = 0;
    TDadosVendaAtivo v = VendaAtivo();
    v.numero = QString::number(numero).rightJustified(9, '0');
    for (const QString& m : Emitir(v)) ADD_FAILURE() << m.toStdString();
    EXPECT_EQ(emissao_.Resultado().cStat, 100);
    TConsulta r(banco_.dados(), "select * from VendaNfe");
    r.Abrir();
    ASSERT_EQ(r.Quantidade(), 1);
    EXPECT_EQ(r.Inteiro("numNota"), numero);
    EXPECT_EQ(r.Inteiro("Status"), 100);
    EXPECT_FALSE(r.Texto("Protocolo").isEmpty());
    EXPECT_FALSE(r.Texto("DigestValue").isEmpty());
    EXPECT_DOUBLE_EQ(r.Real("Valor"), 100.0);
    EXPECT_EQ(r.Texto("Usuario"), "MARIA");
    EXPECT_EQ(r.Texto("ambiente"), "2");
    EXPECT_EQ(r.Texto("CnpjEmitente"), teste::BancoDeTeste::kCnpj);
    const QString chave = r.Texto("chaveNfe");
    EXPECT_EQ(Proximo(), numero + 1);
    // The screen shows the number the next note will probably take.
    EXPECT_EQ(finalizados_, std::vector<QString>{QString::number(numero + 1).rightJustified(9, '0')});
    EXPECT_EQ(chaveImpressa_, chave + "-nfe");
    const QString arquivo = RetornaPastaXml(banco_.dados(), "2", QDate(2024, 3, 10)) + chave + "-nfe.xml";
    ASSERT_TRUE(QFileInfo::exists(arquivo)) << arquivo.toStdString();
    EXPECT_NE(teste::LerArquivo(arquivo.toStdString()).find("<nfeProc"), std::string::npos);
    ASSERT_EQ(danfe_.impressoes, 1);
    std::string texto;
    ASSERT_EQ(teste::Executar("pdftotext '" + pasta_ + "/danfe1.pdf' -", &texto), 0) << texto;
    EXPECT_NE(texto.find("TORNO MECANICO"), std::string::npos) << texto;
    // "Emite" is off while the note is on its way.
    EXPECT_EQ(habilitacoes_, (std::vector<bool>{false, true}));
    ++numero;
  }
}

// Quantities, prices and discounts that are not whole cents, with freight
// and insurance shared over three items, in both regimes: each note is
// authorised by the local authority, which applies the totals rules to the
// note as written, and each written total is the sum of the written items.
TEST_F(EmissaoVendaAtivoE2E, TotaisEscritosSaoASomaDosItensEscritos) {
  int numero = 40;
  for (const QString regime : {"0", "1"}) {
    SCOPED_TRACE(regime.toStdString());
    SemearOutroRegime(regime);
    TConsulta(banco_.dados(), QStringLiteral("update Emitente set NumeroNFHomolg=%1").arg(numero)).Executar();
    TDadosVendaAtivo v = VendaAtivo();
    v.numero = QString::number(numero).rightJustified(9, '0');
    // Rows as the screen makes them: value and discount in cents.
    auto item = [](int codigo, Currency qtde, Currency unitario, Currency descontoUnitario) {
      return TItemVendaAtivo{codigo, "ITEM", "UN", qtde, unitario, ProdutoEmCentavos(qtde, unitario),
                             ProdutoEmCentavos(qtde, descontoUnitario), "5.551"};
    };
    v.itens = {item(1, 2.5_moeda, 1.99_moeda, 0), item(1, 1.5_moeda, 0.33_moeda, 0.165_moeda),
               item(2, 0.333_moeda, 3, 0.015_moeda)};
    v.frete = "10,00";
    v.seguro = "1,00";
    v.total = "6,48";  // 4,98 + 0,50 + 1,00
    for (const QString& m : Emitir(v)) ADD_FAILURE() << m.toStdString();
    ASSERT_EQ(emissao_.Resultado().cStat, 100) << emissao_.Resultado().xMotivo.toStdString();
    teste::ConferirNotaArquivadaEscrita(banco_.dados(), emissao_.Resultado().chave);
    ++numero;
  }
}

// The substitution of a list price (CST 10; CSOSN 201) and, in the Simples
// Nacional, the IPI are part of the note's value as the authority adds it
// up: each note is authorised, its value and payment carry them.
TEST_F(EmissaoVendaAtivoE2E, SubstituicaoEIPIEntramNoValorDaNota) {
  const struct {
    const char* nome;
    QString regime;
    const char *cst, *cstIpi;
    double aliqIpi;
    const char *vST, *vIPI, *vNF;
  } casos[] = {
      // 30.00 at 18 % with freight 3.00: ICMS 5.94; 1.5 x 30.00 = 45.00 at
      // 18 % is 8.10, less 5.94; the note 100.00 + freight 10.00 + 2.16.
      {"CST 10 com pauta", "0", "CST10", "ipi99", 0, "2.16", "0.00", "112.16"},
      // The same ICMS and substitution; IPI 10 % of 30.00 with its freight
      // share; the note 100.00 + freight 10.00 + 2.16 + 3.30.
      {"CSOSN 201 com pauta e IPI", "1", "CST201", "ipi50", 10, "2.16", "3.30", "115.46"},
  };
  int numero = 60;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    SemearOutroRegime(c.regime);
    ExecutarAtivo(banco_.dados(),
                  "update ProdAtivoFixo set CST_ICMS=:P0, ICMS_Pauta=30, Aliq_ICMS=18, CST_IPI=:P1, Aliq_IPI=:P2 "
                  "where Codigo=1",
                  {QString::fromLatin1(c.cst), QString::fromLatin1(c.cstIpi), c.aliqIpi});
    TConsulta(banco_.dados(), QStringLiteral("update Emitente set NumeroNFHomolg=%1").arg(numero)).Executar();
    TDadosVendaAtivo v = VendaAtivo();
    v.numero = QString::number(numero).rightJustified(9, '0');
    for (const QString& m : Emitir(v)) ADD_FAILURE() << m.toStdString();
    ASSERT_EQ(emissao_.Resultado().cStat, 100) << emissao_.Resultado().xMotivo.toStdString();
    teste::ConferirNotaArquivadaEscrita(banco_.dados(), emissao_.Resultado().chave);
    const std::string xml = teste::LerArquivo(
        (RetornaPastaXml(banco_.dados(), "2", QDate(2024, 3, 10)) + emissao_.Resultado().chave + "-nfe.xml")
            .toStdString());
    const std::string total = teste::BlocosXml(xml, "ICMSTot").at(0);
    EXPECT_EQ(TagAtivo(total, "vST"), c.vST);
    EXPECT_EQ(TagAtivo(total, "vIPI"), c.vIPI);
    EXPECT_EQ(TagAtivo(total, "vNF"), c.vNF);
    EXPECT_EQ(TagAtivo(teste::BlocosXml(xml, "detPag").at(0), "vPag"), c.vNF);
    ++numero;
  }
}

// Each answer of the authority: the row's status, the number's advance
// (taken before the send, whatever the answer), the DANFE and the finish.
TEST_F(EmissaoVendaAtivoE2E, TabelaDeRespostas) {
  Semear("0");
  const struct {
    int cStat;
    int status;  // of the row
    int avanco;
    bool finalizado;
  } casos[] = {
      {110, 110, 1, true},
      {205, 205, 1, true},
      {302, 302, 1, true},
      // The number is held at the authority under another key: the row
      // waits for the resend's protocol query.
      {539, 11, 1, false},
  };
  int numero = 10;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cStat);
    ++numero;
    TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
    TConsulta(banco_.dados(), QStringLiteral("update Emitente set NumeroNFHomolg=%1").arg(numero)).Executar();
    finalizados_.clear();
    danfe_.impressoes = 0;
    sefaz_->LimparRoteiros();
    autoridade::TRoteiro r;
    r.cStatItens = {c.cStat};
    sefaz_->Roteirizar(autoridade::TServico::Autorizacao, r);
    TDadosVendaAtivo v = VendaAtivo();
    v.numero = QString::number(numero).rightJustified(9, '0');
    const auto mensagens = Emitir(v);
    EXPECT_EQ(emissao_.Resultado().cStat, c.cStat);
    const auto linhas = Linhas();
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].first, c.status);
    EXPECT_EQ(Proximo(), numero + c.avanco);
    EXPECT_EQ(danfe_.impressoes, 0);
    EXPECT_EQ(finalizados_.size(), c.finalizado ? 1u : 0u);
    // Every answer but an authorisation is told, by its code.
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_TRUE(mensagens[0].startsWith(QString::number(c.cStat) + " - ")) << mensagens[0].toStdString();
  }
}

// The connection drops after the authority took the batch: the row stays
// for the protocol query, which then records the note as authorised.
TEST_F(EmissaoVendaAtivoE2E, ConexaoPerdidaDepoisDoRecebimento) {
  Semear("0");
  autoridade::TRoteiro r;
  r.Falha = autoridade::TFalha::Descartar;
  sefaz_->Roteirizar(autoridade::TServico::Autorizacao, r);
  const auto mensagens = Emitir(VendaAtivo());
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_TRUE(mensagens[0].startsWith(QString::fromUtf8("Erro ao tentar Receber XML. \r")));
  const auto linhas = Linhas();
  ASSERT_EQ(linhas.size(), 1u);
  // Marked for the resend: leaving the program keeps it, and its number is
  // never taken again.
  EXPECT_EQ(linhas[0].first, 11);
  EXPECT_EQ(Proximo(), 2);
  EXPECT_FALSE(banco_.dados().EmTransacao());

  const QString chave = linhas[0].second;
  Preparar();
  nfe_.Consultar(chave.toStdString());
  const TNFeConsulta& c = nfe_.WebServices().Consulta();
  ASSERT_EQ(c.cStat(), 100);
  AtualizaStatusNota(banco_.dados(), c.cStat(), QString::fromStdString(c.XMotivo()),
                     QString::fromStdString(c.Protocolo()), "MARIA", chave, QString::fromStdString(c.protNFe().digVal));
  EXPECT_EQ(Linhas()[0].first, 100);
}

// The receipt query answered 656 (too many queries) after the batch was
// taken: the row waits, never refused nor released, and the next
// emission's recovery settles it authorised with its authorised XML.
TEST_F(EmissaoVendaAtivoE2E, RespostaTemporariaDepoisDoRecebimento) {
  Semear("0");
  autoridade::TRoteiro r;
  r.cStat = 656;
  sefaz_->Roteirizar(autoridade::TServico::RetAutorizacao, r);
  Emitir(VendaAtivo());
  ASSERT_EQ(Linhas().size(), 1u);
  const int status = Linhas()[0].first;
  EXPECT_TRUE(status == 11 || status == 100) << status;
  EXPECT_FALSE(LiberarNumero(banco_.dados(), 1));
  sefaz_->LimparRoteiros();
  emissao_.CarenciaPendentes = 0;
  Emitir(VendaAtivo());
  const auto linhas = Linhas();
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0].first, 100);
  EXPECT_EQ(linhas[1].first, 100);
  const QString arquivo = RetornaPastaXml(banco_.dados(), "2", QDate(2024, 3, 10)) + linhas[0].second + "-nfe.xml";
  EXPECT_NE(teste::LerArquivo(AcharSemCaixa(arquivo).toStdString()).find("<nfeProc"), std::string::npos);
}

// A sale in contingency (the SVC-RS) whose receipt is answered only for now
// (656), then a normal note built, the state's services and the
// contingency's at addresses of their own: the check before the next send
// asks the pending note's receipt and protocol at the SVC-RS, where it
// went, though the component was set normal by the note built last; the
// row takes the authorisation.
TEST_F(EmissaoVendaAtivoE2E, PendenteEmContingenciaPerguntadaAoSeuServico) {
  tabela_.clear();
  for (const std::string secao : {"SP", "SVC-RS"}) {
    tabela_ += "[NFe_" + secao + "_H]\n";
    for (const char* servico : {"NfeAutorizacao", "NFeRetAutorizacao", "NfeConsultaProtocolo"})
      tabela_ += std::string(servico) + "_4.00=" + sefaz_->URL("/" + secao + "/" + servico) + "\n";
  }
  sefaz_->CarregarTabela(tabela_);
  // Where the requests since `desde` went, a repeated one once.
  auto caminhos = [this](std::size_t desde) {
    std::vector<std::string> r;
    const auto registros = sefaz_->Registros();
    for (std::size_t i = desde; i < registros.size(); ++i)
      if (r.empty() || r.back() != registros[i].Caminho) r.push_back(registros[i].Caminho);
    return r;
  };
  Semear("0");
  // The receipt's waits pass at once.
  nfe_.Dormir = [](std::chrono::milliseconds) {};
  autoridade::TRoteiro r;
  r.cStat = 656;
  r.Repeticoes = 0;
  sefaz_->Roteirizar(autoridade::TServico::RetAutorizacao, r);
  TDadosVendaAtivo contingencia = VendaAtivo();
  contingencia.formaEmissao = QString::fromUtf8("Contigência-SVRS");
  Emitir(contingencia);
  const auto linhas = Linhas();
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].first, 11);
  EXPECT_EQ(FormaEmissaoDaChave(linhas[0].second.toStdString()), teSVCRS);
  EXPECT_EQ(caminhos(0), (std::vector<std::string>{"/SVC-RS/NfeAutorizacao", "/SVC-RS/NFeRetAutorizacao"}));
  sefaz_->LimparRoteiros();

  Preparar();
  nfe_.NotasFiscais().Clear();
  ASSERT_TRUE(montador_.MontarNFeRegimeNormal(VendaAtivo()));
  ASSERT_EQ(nfe_.Configuracoes().Geral().FormaEmissao(), teNormal);
  emissao_.CarenciaPendentes = 0;
  const std::size_t desde = sefaz_->TotalRegistros();
  Emitir(VendaAtivo());
  const auto pedidos = caminhos(desde);
  // The pending note's receipt, asked at its own service, holds its
  // authorisation: that settles it, and no protocol query is asked anywhere.
  ASSERT_GE(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0], "/SVC-RS/NFeRetAutorizacao");
  for (const std::string& p : pedidos) EXPECT_EQ(p.find("ConsultaProtocolo"), std::string::npos) << p;
  EXPECT_EQ(Linhas()[0].first, 100);
}

// The authorisation arrives and the database does not take it: the note is
// told authorised with its record pending, its DANFE printed, the screen
// finished (the same note is not offered again); the kept answer is written
// when the database takes it.
TEST_F(EmissaoVendaAtivoE2E, AutorizadaComRegistroPendente) {
  Semear("0");
  int esperas = 0;
  emissao_.TentativasRegistro.esperar = [&](int) { ++esperas; };
  emissao_.Tela.MostrarRetorno = [this](const QString&, const QString&, const QString&, const QString&) {
    TConsulta(banco_.dados(), "create trigger fora before update of Status on VendaNfe when new.Status=100 "
                              "begin select raise(abort, 'database is locked'); end")
        .Executar();
  };
  const auto mensagens = Emitir(VendaAtivo());
  EXPECT_TRUE(emissao_.Resultado().registroPendente);
  EXPECT_EQ(esperas, emissao_.TentativasRegistro.tentativas - 1);
  ASSERT_FALSE(mensagens.empty());
  EXPECT_NE(mensagens.back().indexOf("autorizada; registro pendente"), -1) << mensagens.back().toStdString();
  EXPECT_EQ(danfe_.impressoes, 1);
  EXPECT_EQ(finalizados_.size(), 1u);
  EXPECT_EQ(RespostasGuardadas(banco_.dados()), 1);
  EXPECT_NE(Linhas()[0].first, 100);

  TConsulta(banco_.dados(), "drop trigger fora").Executar();
  EXPECT_EQ(GravarRespostasGuardadas(banco_.dados()), 1);
  EXPECT_EQ(Linhas()[0].first, 100);
  EXPECT_EQ(RespostasGuardadas(banco_.dados()), 0);
}

// A key authorised before stops the emission only within its issuer and
// environment.
TEST_F(EmissaoVendaAtivoE2E, ChaveUsadaPorEmitenteEAmbiente) {
  Semear("0");
  const QString chave = "35240311222333000181550010000000011000005009";  // the sale, number 1
  auto usada = [&](const QString& cnpj, const QString& ambiente) {
    TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
    ExecutarAtivo(banco_.dados(),
                  "insert into VendaNfe (numNota, Status, chaveNfe, CnpjEmitente, ambiente) values (1, 100, :P0, "
                  ":P1, :P2)",
                  {chave, cnpj, ambiente});
  };
  usada(teste::BancoDeTeste::kCnpj, "2");
  const auto mensagens = Emitir(VendaAtivo(), false);
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_EQ(mensagens[0], QString::fromUtf8("A chave para esta Nota já foi utilizada. Tente outra"));
  // Beside the authorised row, the number taken for the note, kept for the next one.
  EXPECT_EQ(Linhas().size(), 2u);

  usada(teste::BancoDeTeste::kCnpj, "1");
  TConsulta(banco_.dados(), "update Emitente set NumeroNFHomolg=1").Executar();
  EXPECT_TRUE(Emitir(VendaAtivo()).empty());
  EXPECT_EQ(emissao_.Resultado().cStat, 100);
  EXPECT_EQ(emissao_.Resultado().chave, chave);
}

// The checks before the confirmation, in their order; none touches the
// database or asks for confirmation.
TEST_F(EmissaoVendaAtivoE2E, VerificacoesAntesDaConfirmacao) {
  Semear("0");
  const struct {
    std::function<void(TDadosVendaAtivo&)> mudar;
    const char* mensagem;
  } casos[] = {
      {[](TDadosVendaAtivo& v) { v.tipoDocumento = -1; }, "TIPO DE DOCUMENTO INVÁLIDO"},
      {[](TDadosVendaAtivo& v) { v.cfopInicial.clear(); }, "CFOP INVÁLIDO"},
      {[](TDadosVendaAtivo& v) { v.tipoDocumento = 0; }, "TIPO DE DOCUMENTO NÃO COMPATÍVEL COM CFOP"},
      {[](TDadosVendaAtivo& v) { v.cfopInicial = "1.551"; }, "TIPO DE DOCUMENTO NÃO COMPATÍVEL COM CFOP"},
      {[](TDadosVendaAtivo& v) { v.naturezaOperacao.clear(); }, "NATUREZA DA OPERAÇÃO INVÁLIDA"},
      {[](TDadosVendaAtivo& v) { v.destCnpjCpf = "11444777000162"; },
       "CNPJ inválido: dígitos verificadores não conferem."},
      {[](TDadosVendaAtivo& v) { v.destCnpjCpf = "12345678900"; }, "CPF inválido: dígitos verificadores não conferem."},
      {[](TDadosVendaAtivo& v) { v.destCnpjCpf = "114447770001"; },
       "CNPJ / CPF inválido: use 14 números (CNPJ) ou 11 (CPF)."},
      {[](TDadosVendaAtivo& v) { v.transpCnpj = "11222333000180"; },
       "Transportador: CNPJ inválido: dígitos verificadores não conferem."},
      {[](TDadosVendaAtivo& v) { v.total = "0,00"; }, "VERIFIQUE ÍTENS DE PRODUTOS"},
      {[](TDadosVendaAtivo& v) { v.clienteCep = "0131010"; }, "CEP Destinatário Inválido"},
      {[](TDadosVendaAtivo& v) { v.volumes.clear(); }, "QUANTIDADE TOTAL INVÁLIDA.\rVEJA ABA TRANSPORTE "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    TDadosVendaAtivo v = VendaAtivo();
    c.mudar(v);
    teste::RoteiroInstalado roteiro;
    roteiro->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
    EXPECT_FALSE(emissao_.BitBtn2Click(v));
    ASSERT_EQ(roteiro->pedidos.size(), 1u);
    EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, QString::fromUtf8(c.mensagem));
  }
  EXPECT_TRUE(Linhas().empty());
}

// The screen over the same road: a customer, a nature of operation and two
// items typed in (one with a fractional quantity), refused once by the
// authority and then authorised.
class VendaAtivoTelaE2E : public EmissaoVendaAtivoE2E {
 protected:
  // "Emite" clicked: with `recusa` (the start of the one message expected),
  // nothing is written nor sent and true comes back; without, the
  // confirmation is answered Yes and false comes back.
  bool EmiteRecusado(teste::TDialogosRoteiro& roteiro, const char* recusa) {
    const auto linhas = Linhas().size();
    const auto envios = Pedidos(autoridade::TServico::Autorizacao).size();
    roteiro.pedidos.clear();
    const bool recusado = *recusa != 0;
    roteiro.respostas = {QVariant::fromValue(recusado ? TResultadoModal::Ok : TResultadoModal::Sim)};
    QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
    if (!recusado) return false;
    EXPECT_EQ(roteiro.pedidos.size(), 1u);
    if (!roteiro.pedidos.empty()) {
      EXPECT_TRUE(roteiro.pedidos[0].mensagem.texto.startsWith(QString::fromUtf8(recusa)))
          << roteiro.pedidos[0].mensagem.texto.toStdString();
    }
    EXPECT_EQ(Linhas().size(), linhas);
    EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios);
    return true;
  }
  void AbrirTela() {
    TAmbienteVendaAtivo a;
    a.dados = &banco_.dados();
    a.nfe = &nfe_;
    a.emitente = emitente_;
    a.ambiente = ambiente_;
    a.prepararAmbiente = [this] {
      Preparar();
      if (tela_) emiteDuranteEnvio_ = tela_->BitBtn2->isEnabled();
    };
    a.mostrarControle = [this] { ++controle_; };
    a.danfe = &danfe_;
    a.definirLayout = [this](const std::string& f) { danfe_.SetFastFile(f); };
    a.executarModal = [this](QDialog& d) {
      if (modal_) modal_(d);
    };
    tela_ = CriarVendaAtivo(std::move(a));
    tela_->Montador().Relogio = montador_.Relogio;
    tela_->Montador().Aleatorio = montador_.Aleatorio;
    tela_->Montador().PastaIBPT = montador_.PastaIBPT;
    tela_->show();
  }
  void TearDown() override {
    delete tela_.data();
    EmissaoVendaAtivoE2E::TearDown();
  }
  // The seeded issuer in homologation, one customer and the CFOP of a
  // fixed-asset sale.
  void SemearClienteECfop() {
    Semear("0");
    ExecutarAtivo(banco_.dados(),
                  "insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Cidade, Estado, Cep, Fone, "
                  "CodigoMun) values ('CLIENTE TESTE LTDA', '11444777000161', '111222333444', 'AVENIDA PAULISTA', "
                  "'1000', 'BELA VISTA', 'SAO PAULO', 'SP', '01310100', '1133334455', 3550308)");
    ExecutarAtivo(banco_.dados(), "insert into CADCFOP (CFOP, Descricao, OBS_FIXA) values ('5.551', "
                                  "'VENDA DE ATIVO IMOBILIZADO', 'VENDA DE BEM DO ATIVO')");
  }
  // The two customers (São Paulo, Rio de Janeiro) and the CFOPs of a
  // fixed-asset sale inside the state and to another one, listed in that
  // order.
  void SemearCfopsEClientes() {
    ExecutarAtivo(banco_.dados(),
                  "insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Cidade, Estado, Cep, Fone, "
                  "CodigoMun) values ('CLIENTE TESTE LTDA', '11444777000161', '111222333444', 'AVENIDA PAULISTA', "
                  "'1000', 'BELA VISTA', 'SAO PAULO', 'SP', '01310100', '1133334455', 3550308)");
    SemearOutroCliente();
    ExecutarAtivo(banco_.dados(), "insert into CADCFOP (CFOP, Descricao, OBS_FIXA) values ('5.551', "
                                  "'VENDA DE ATIVO IMOBILIZADO', 'VENDA DE BEM DO ATIVO'), ('6.551', "
                                  "'VENDA DE ATIVO INTERESTADUAL', 'VENDA DE BEM DO ATIVO')");
  }
  // A person in Campinas (no IE) and a company in Rio de Janeiro (with IE).
  void SemearMaria() {
    ExecutarAtivo(banco_.dados(),
                  "insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Cidade, Estado, Cep, Fone, "
                  "CodigoMun) values ('MARIA DA SILVA', '52998224725', '', 'RUA DAS PALMEIRAS', '20', 'CAMBUI', "
                  "'CAMPINAS', 'SP', '13024000', '19988887777', 3509502)");
  }
  void SemearOutroCliente() {
    ExecutarAtivo(banco_.dados(),
                  "insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Cidade, Estado, Cep, Fone, "
                  "CodigoMun) values ('OUTRO CLIENTE SA', '33444555000181', '81234567', 'RUA DO OUVIDOR', '50', "
                  "'CENTRO', 'RIO DE JANEIRO', 'RJ', '20040030', '21987654321', 3304557)");
  }
  // The issuer under another regime (its products and rates with it), its
  // next number kept.
  void TrocarRegime(const QString& regime) {
    if (regime == banco_.dados().QEmitente.Texto("Campo_1")) return;
    const int proximo = Proximo();
    SemearOutroRegime(regime);
    ExecutarAtivo(banco_.dados(), "update Emitente set NumeroNFHomolg=:P0", {proximo});
    banco_.dados().QEmitente.Abrir();
  }
  // Types `texto` over a field's whole text (empty: erases it).
  static void Digitar(QLineEdit* campo, const QString& texto) {
    campo->setFocus();
    campo->selectAll();
    if (texto.isEmpty()) QTest::keyClick(campo, Qt::Key_Backspace);
    else QTest::keyClicks(campo, texto);
  }
  // The seeded customer by its CNPJ, and the seeded CFOP picked from its list.
  void ClienteECfop() {
    tela_->Edit15->setText("11444777000161");
    tela_->BitBtn1Click();
    tela_->Dbl1Enter();
    tela_->Dbl1Click(0);
  }
  // The seeded customer and CFOP, one item of 20,00 and one volume: a sale
  // ready for "Emite".
  void DigitarVenda(teste::TDialogosRoteiro& roteiro) {
    ClienteECfop();
    roteiro.respostas = {QVariant::fromValue(TResultadoModal::Sim)};
    Item("TORNO", "1", "20,00");
    tela_->Edit33->setText("1");
    roteiro.pedidos.clear();
  }
  // A note emitted closes the screen: a new one for the next sale.
  void ReabrirTela() {
    if (tela_) tela_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete tela_.data();
    AbrirTela();
  }
  void Item(const QString& descricao, const QString& qtde, const QString& valor) {
    tela_->Edit11->setText(descricao);
    tela_->BitBtn7Click();
    tela_->EdtQtde->setText(qtde);
    tela_->EdtQtdeExit();
    tela_->EdtValorUnit->setText(valor);
    ASSERT_TRUE(tela_->EdtValorUnitExit());
    tela_->BitBtn8Click();
  }
  // The sale typed and sent; the authority takes its batch, to refuse the
  // note (694), and the batch's receipt never answers: the row waits,
  // pending, on the screen. Returns the row's id.
  int VendaSemResposta(teste::TDialogosRoteiro& roteiro) {
    AbrirTela();
    DigitarVenda(roteiro);
    sefaz_->CarregarRoteiro("[NfeAutorizacao]\nmodo=assincrono\ncstatitens=694\nrepetir=0\n"
                            "[NfeRetAutorizacao]\nfalha=desconectar\nrepetir=0\n",
                            pasta_);
    nfe_.Dormir = [](std::chrono::milliseconds) {};
    roteiro.respostas = {QVariant::fromValue(TResultadoModal::Sim), QVariant::fromValue(TResultadoModal::Ok)};
    tela_->BitBtn2->click();
    sefaz_->LimparRoteiros();
    TConsulta q(banco_.dados(), "select id, Status, Recibo from VendaNfe");
    q.Abrir();
    EXPECT_EQ(q.Quantidade(), 1);
    EXPECT_EQ(q.Inteiro("Status"), 11);
    reciboPendente_ = q.Texto("Recibo").trimmed().toStdString();
    EXPECT_FALSE(reciboPendente_.empty());
    return q.Inteiro("id");
  }
  // "Emite" once the sale's number has left it (`como`: "liberado",
  // "inutilizado"): told so, the row neither asked about nor changed nor
  // printed, and the sale issued as a note of its own, number 2.
  void ConferirEmiteComoNotaPropria(teste::TDialogosRoteiro& roteiro, const QString& como) {
    TConsulta linha(banco_.dados(), "select numNota, Status, descStatus, chaveNfe, Protocolo, Reserva, Estacao "
                                    "from VendaNfe where numNota=1");
    linha.Abrir();
    const QVariantList antes = {linha.Campo("Status"), linha.Campo("descStatus"), linha.Campo("chaveNfe"),
                                linha.Campo("Protocolo"), linha.Campo("Reserva"), linha.Campo("Estacao")};
    const std::size_t consultas = Pedidos(autoridade::TServico::ConsultaProtocolo).size();
    const std::size_t recibos = Pedidos(autoridade::TServico::RetAutorizacao).size();
    roteiro.pedidos.clear();
    const QVariant ok = QVariant::fromValue(TResultadoModal::Ok), sim = QVariant::fromValue(TResultadoModal::Sim);
    roteiro.respostas = {ok, sim, ok};
    tela_->BitBtn2->click();
    ASSERT_GE(roteiro.pedidos.size(), 2u);
    const QString aviso = roteiro.pedidos[0].mensagem.texto;
    EXPECT_TRUE(aviso.contains(QString::fromUtf8("não foi autorizada")) && aviso.contains(como) &&
                aviso.contains("000000001"))
        << aviso.toStdString();
    EXPECT_EQ(roteiro.pedidos[1].mensagem.texto, QString::fromUtf8("CONFIRMA EMISSÃO"));
    EXPECT_EQ(Pedidos(autoridade::TServico::ConsultaProtocolo).size(), consultas);
    // The new note's own receipt only.
    const auto pedidosRecibo = Pedidos(autoridade::TServico::RetAutorizacao);
    for (std::size_t i = recibos; i < pedidosRecibo.size(); ++i)
      EXPECT_EQ(pedidosRecibo[i].Mensagem.find(reciboPendente_), std::string::npos);
    linha.Abrir();
    EXPECT_EQ((QVariantList{linha.Campo("Status"), linha.Campo("descStatus"), linha.Campo("chaveNfe"),
                            linha.Campo("Protocolo"), linha.Campo("Reserva"), linha.Campo("Estacao")}),
              antes);
    TConsulta nova(banco_.dados(), "select Status, chaveNfe from VendaNfe where numNota=2");
    nova.Abrir();
    ASSERT_EQ(nova.Quantidade(), 1);
    EXPECT_EQ(nova.Inteiro("Status"), 100);
    EXPECT_EQ(danfe_.impressoes, 1);
    EXPECT_EQ(Proximo(), 3);
  }
  // "Reenvia" on the control screen, with the sale's row selected: what
  // the screen said.
  QStringList Reenvia(teste::TDialogosRoteiro& roteiro) {
    QPointer<TFControleEmissaoNFe> controle = new TFControleEmissaoNFe(AmbienteDoControle());
    controle->SelecionarLinha(0);
    roteiro.pedidos.clear();
    const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
    roteiro.respostas = {sim, sim, ok, ok};
    controle->SpeedButton4Click();
    delete controle.data();
    QStringList r;
    for (const auto& p : roteiro.pedidos) r << p.mensagem.texto;
    roteiro.respostas.clear();
    return r;
  }
  TAmbienteControle AmbienteDoControle() {
    TAmbienteControle a;
    a.dados = &banco_.dados();
    a.nfe = &nfe_;
    a.danfe = &danfe_;
    a.definirLayout = [this](const std::string& f) { danfe_.SetFastFile(f); };
    a.codigoEmitente = [this] { return QString::number(banco_.emitente); };
    a.ambiente = ambiente_;
    a.cnpj = [this] { return banco_.dados().QEmitente.Texto("Cnpj"); };
    a.enderecoXML = [this] { return RetornaPastaXml(banco_.dados(), "2", QDate(2024, 3, 10)); };
    a.emissaoBloqueada = [] { return false; };
    a.prepararAmbiente = [this] { Preparar(); };
    a.pastaRaiz = banco_.raiz();
    return a;
  }
  // "Emite" answered Yes: the filed XML of the note it authorised (a test
  // failure when anything else was said or the note was not authorised).
  std::string EmitidaPelaTela(teste::TDialogosRoteiro& roteiro) {
    roteiro.pedidos.clear();
    roteiro.respostas = {QVariant::fromValue(TResultadoModal::Sim)};
    const auto linhas = Linhas().size();
    QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
    for (const auto& p : roteiro.pedidos)
      if (p.mensagem.texto != QString::fromUtf8("CONFIRMA EMISSÃO")) ADD_FAILURE() << p.mensagem.texto.toStdString();
    roteiro.pedidos.clear();
    if (Linhas().size() != linhas + 1 || Linhas().back().first != 100) {
      ADD_FAILURE() << "nota não autorizada: " << emissao_.Resultado().xMotivo.toStdString()
                    << tela_->Montador().Tributos().edTotalImposto.toStdString();
      return {};
    }
    return NotaArquivada(Linhas().back().second);
  }
  // A column of the sale's one row, as text.
  QString Coluna(const char* coluna) {
    TConsulta q(banco_.dados(), QString("select %1 from VendaNfe order by id").arg(coluna));
    q.Abrir();
    return q.Vazia() ? QString() : q.Texto(coluna).trimmed();
  }
  // The rows: number and status.
  std::vector<std::pair<int, int>> Numeros() {
    TConsulta q(banco_.dados(), "select numNota, Status from VendaNfe order by numNota");
    q.Abrir();
    std::vector<std::pair<int, int>> r;
    for (q.Primeiro(); !q.Eof(); q.Proximo()) r.emplace_back(q.Inteiro("numNota"), q.Inteiro("Status"));
    return r;
  }

  // The notices kept for the computer that sent a note.
  int AvisosGuardados() {
    TConsulta q(banco_.dados(), "select count(*) as n from DesfechoParaAvisar");
    q.Abrir();
    return q.Inteiro("n");
  }

  QPointer<TFVendaAtivo> tela_;
  // What a dialog the screen opens does (the card data's).
  std::function<void(QDialog&)> modal_;
  std::string reciboPendente_;  // the receipt of the batch VendaSemResposta sent
  int controle_ = 0;
  bool emiteDuranteEnvio_ = true;
};

TEST_F(VendaAtivoTelaE2E, NotaDigitadaNaTelaAutorizada) {
  SemearClienteECfop();
  teste::RoteiroInstalado roteiro;
  AbrirTela();
  EXPECT_EQ(tela_->Edit7->text(), "000000001");
  EXPECT_EQ(tela_->Edit2->text(), QString::fromUtf8("Em Digitação...."));

  tela_->Edit15->setText("11444777000161");
  tela_->BitBtn1Click();
  EXPECT_EQ(tela_->Edit14->text(), "CLIENTE TESTE LTDA");
  EXPECT_EQ(tela_->Edit52->text(), "1");
  EXPECT_EQ(tela_->Edit36->text(), "3550308");
  tela_->Dbl1Enter();
  tela_->Dbl1Click(0);
  EXPECT_EQ(tela_->edtCfopItem->text(), "5.551");

  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  roteiro->respostas = {sim, sim};
  Item("TORNO", "1,5", "20,00");
  Item("CADEIRA", "7", "10,00");
  EXPECT_EQ(tela_->Edit25->text(), "100,00");
  EXPECT_EQ(tela_->Label49->text(), "2");
  // Fractional quantities count as typed.
  EXPECT_EQ(tela_->Label61->text(), "8,5");
  ASSERT_EQ(tela_->MtbItensAtivo.size(), 2u);
  EXPECT_EQ(tela_->MtbItensAtivo[0].Qtde, 1.5_moeda);
  EXPECT_EQ(tela_->MtbItensAtivo[0].TotalItem, 30);
  tela_->Edit33->setText("1");
  tela_->edFrete->setText("10,00");

  // A refusal is told by its code and leaves the screen for a new try.
  autoridade::TRoteiro recusa;
  recusa.cStatItens = {539};
  sefaz_->Roteirizar(autoridade::TServico::Autorizacao, recusa);
  roteiro->pedidos.clear();
  roteiro->respostas = {sim, ok};
  tela_->BitBtn2->click();
  ASSERT_EQ(roteiro->pedidos.size(), 2u);
  EXPECT_TRUE(roteiro->pedidos[1].mensagem.texto.startsWith("539 - ")) << roteiro->pedidos[1].mensagem.texto.toStdString();
  EXPECT_FALSE(emiteDuranteEnvio_);
  EXPECT_TRUE(tela_->BitBtn2->isEnabled());
  EXPECT_EQ(tela_->Edit72->text().isEmpty(), false);
  // The number was taken before the send; the authority holds it, so the
  // next try takes the next one.
  EXPECT_EQ(Proximo(), 2);

  // The row of that note gone: told that it is not the sale's note, and the
  // sale goes as a new one.
  sefaz_->LimparRoteiros();
  TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
  roteiro->pedidos.clear();
  roteiro->respostas = {ok, sim};
  emiteDuranteEnvio_ = true;
  tela_->BitBtn2->click();
  ASSERT_EQ(roteiro->pedidos.size(), 2u);
  EXPECT_TRUE(roteiro->pedidos[0].mensagem.texto.contains(QString::fromUtf8("não foi autorizada")))
      << roteiro->pedidos[0].mensagem.texto.toStdString();
  EXPECT_FALSE(emiteDuranteEnvio_);
  const auto linhas = Linhas();
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].first, 100);
  EXPECT_EQ(Proximo(), 3);
  EXPECT_EQ(danfe_.impressoes, 1);
  const std::string xml = teste::LerArquivo(
      (RetornaPastaXml(banco_.dados(), "2", QDate(2024, 3, 10)) + linhas[0].second + "-nfe.xml").toStdString());
  EXPECT_EQ(TagAtivo(xml, "qCom"), "1.5000");
  EXPECT_NE(xml.find("VENDA DE BEM DO ATIVO"), std::string::npos);
  // Finished: handed over to the control screen and closed.
  EXPECT_EQ(controle_, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(tela_.isNull());
  EXPECT_EQ(FVendaAtivo, nullptr);
}

// While the note waits on the authority the status window lets events
// through: clicks and Enters on "Emite" then, and "Emite" reaching its
// handler all the same, are no second note.
TEST_F(VendaAtivoTelaE2E, EmiteDuranteOEnvioNaoFazSegundaNota) {
  SemearClienteECfop();
  teste::RoteiroInstalado roteiro;
  AbrirTela();
  ClienteECfop();
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim);
  roteiro->respostas = {sim};
  Item("TORNO", "1", "20,00");
  tela_->Edit33->setText("1");

  bool feito = false, emiteDuranteEnvio = true;
  nfe_.OnStatusChange = [&](TVIZuDFe&) {
    if (feito || nfe_.Status() != stNFeRecepcao || !tela_) return;
    feito = true;
    emiteDuranteEnvio = tela_->BitBtn2->isEnabled();
    QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
    QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
    QTest::keyClick(tela_->BitBtn2, Qt::Key_Return);
    QTest::keyClick(tela_->BitBtn2, Qt::Key_Enter);
    tela_->BitBtn2Click();
  };
  roteiro->pedidos.clear();
  // Should a second confirmation come, it would be answered Yes.
  roteiro->respostas = {sim, sim, sim, sim};
  QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
  nfe_.OnStatusChange = nullptr;

  EXPECT_TRUE(feito);
  EXPECT_FALSE(emiteDuranteEnvio);
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, QString::fromUtf8("CONFIRMA EMISSÃO"));
  int envios = 0;
  for (const autoridade::TRegistro& r : sefaz_->Registros()) envios += r.Servico == autoridade::TServico::Autorizacao;
  EXPECT_EQ(envios, 1);
  const auto linhas = Linhas();
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].first, 100);
  EXPECT_EQ(Proximo(), 2);
  EXPECT_EQ(danfe_.impressoes, 1);
}

// The authority took the sale's batch and its receipt query never
// answered: the note sent is the sale's. "Emite" again on the same screen
// asks about it first: while no answer comes nothing is sent, and once the
// authority tells it authorised, that note, under its first number, is the
// sale's only one.
TEST_F(VendaAtivoTelaE2E, EmiteDepoisDaRespostaPerdidaResolveANotaEnviada) {
  SemearClienteECfop();
  teste::RoteiroInstalado roteiro;
  AbrirTela();
  DigitarVenda(*roteiro);
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  sefaz_->CarregarRoteiro("[NfeRetAutorizacao]\nfalha=desconectar\nrepetir=0\n", pasta_);
  // The receipt queries' back-off between attempts passes at once.
  nfe_.Dormir = [](std::chrono::milliseconds) {};
  roteiro->respostas = {sim, ok};
  tela_->BitBtn2->click();
  ASSERT_EQ(roteiro->pedidos.size(), 2u);
  ASSERT_EQ(Linhas().size(), 1u);
  const QString chave = Linhas()[0].second;
  EXPECT_EQ(chave.mid(25, 9), "000000001");
  EXPECT_EQ(Proximo(), 2);
  ASSERT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), 1u);

  // Still no answer: told, with the note's number and key, and nothing sent.
  roteiro->pedidos.clear();
  roteiro->respostas = {ok};
  tela_->BitBtn2->click();
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  const QString pendente = roteiro->pedidos[0].mensagem.texto;
  EXPECT_TRUE(pendente.contains("000000001") && pendente.contains(chave) && pendente.contains("Reenvia"))
      << pendente.toStdString();
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), 1u);
  EXPECT_EQ(Linhas().size(), 1u);
  EXPECT_EQ(danfe_.impressoes, 0);
  EXPECT_TRUE(tela_->BitBtn2->isEnabled());

  sefaz_->LimparRoteiros();
  roteiro->pedidos.clear();
  roteiro->respostas = {ok};
  tela_->BitBtn2->click();
  TConsulta linha(banco_.dados(), "select numNota, Status, Protocolo from VendaNfe");
  linha.Abrir();
  ASSERT_EQ(linha.Quantidade(), 1);
  EXPECT_EQ(linha.Inteiro("numNota"), 1);
  EXPECT_EQ(linha.Inteiro("Status"), 100);
  const QString protocolo = linha.Texto("Protocolo").trimmed();
  EXPECT_EQ(protocolo.size(), 15);
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  EXPECT_TRUE(roteiro->pedidos[0].mensagem.texto.startsWith(
      "A NF-e nº 000000001 desta venda, enviada antes, foi autorizada pela SEFAZ (protocolo " + protocolo + ")"))
      << roteiro->pedidos[0].mensagem.texto.toStdString();
  // The authority holds one note, the first one, authorised under the
  // protocol the row keeps.
  const auto envios = Pedidos(autoridade::TServico::Autorizacao);
  ASSERT_EQ(envios.size(), 1u);
  EXPECT_NE(envios[0].Mensagem.find("<nNF>1</nNF>"), std::string::npos);
  // The batch's receipt, on the row, told the authorisation: its protocol
  // is the row's, and no protocol query was needed to say it again.
  const auto recibos = Pedidos(autoridade::TServico::RetAutorizacao);
  ASSERT_FALSE(recibos.empty());
  EXPECT_NE(recibos.back().Resposta.find("<cStat>100</cStat>"), std::string::npos) << recibos.back().Resposta;
  EXPECT_NE(recibos.back().Resposta.find("<nProt>" + protocolo.toStdString() + "</nProt>"), std::string::npos)
      << recibos.back().Resposta;
  EXPECT_TRUE(Pedidos(autoridade::TServico::ConsultaProtocolo).empty());
  EXPECT_EQ(Proximo(), 2);
  const std::string xml = NotaArquivada(chave);
  EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
  EXPECT_EQ(TagAtivo(xml, "nProt"), protocolo.toStdString());
  EXPECT_EQ(danfe_.impressoes, 1);
  // Finished as after any authorised note.
  EXPECT_EQ(controle_, 1);
}

// A CNPJ/CPF typed over the customer on the note puts that customer on the
// note whole; an unknown one is told and the note keeps its customer.
// The sale's batch refused, its number freed on the control screen and
// taken by another workstation's sale, authorised: not this sale's note.
TEST_F(VendaAtivoTelaE2E, NumeroLiberadoETomadoNaoEhANotaDaVenda) {
  SemearClienteECfop();
  teste::RoteiroInstalado roteiro;
  const int id = VendaSemResposta(*roteiro);
  ASSERT_TRUE(MarcarRecusada(banco_.dados(), id, Linhas()[0].second.trimmed(), 694, QString::fromUtf8("Rejeição"),
                             QString::fromStdString(reciboPendente_)));
  ASSERT_TRUE(LiberarNumero(banco_.dados(), id));
  TNumeracaoNota outra;
  outra.codigoEmitente = 1;
  outra.cnpjEmitente = banco_.dados().QEmitente.Texto("Cnpj");
  outra.ambiente = "2";
  outra.estacao = "OUTRA#" + InstanciaAtual();
  const TNotaReservada tomada = ReservarNumeroNota(banco_.dados(), outra);
  ASSERT_EQ(tomada.id, id);
  TLinhaNota l;
  l.chave = QString(44, '7');
  l.cliente = "OUTRO CLIENTE";
  l.valor = 150;
  GravarNotaReservada(banco_.dados(), tomada, outra, l, nullptr);
  ExecutarAtivo(banco_.dados(), "update VendaNfe set Status=100, descStatus='Autorizado o uso da NF-e', "
                                "Protocolo='135240000000001'");
  ConferirEmiteComoNotaPropria(*roteiro, "liberado");
}

// The batch refused (694), the answer of its receipt lost while the screen
// waits: the recovery (as the program's start runs it) reads the refusal,
// and the note is a refused note as every path leaves one. "Reenvia" on the
// control screen says so and sends nothing, whatever the authority would
// answer now (a refusal again, or an authorisation), before and while the
// screen mends it; "Emite" tells the refusal and keeps the number, and the
// mended note is the sale's one note: nothing left at 217.
TEST_F(VendaAtivoTelaE2E, RecusaLidaPelaRecuperacaoNaoEhReenviadaEFicaComAVenda) {
  SemearClienteECfop();
  teste::RoteiroInstalado roteiro;
  VendaSemResposta(*roteiro);
  ExecutarAtivo(banco_.dados(), "update VendaNfe set EnviadaEm='2000-01-01 00:00:00.000'");
  QStringList falhas;
  EXPECT_EQ(SanearNotasPendentes(banco_.dados(), nfe_, banco_.dados().QEmitente.Texto("Cnpj"), "2",
                                 kCarenciaEnvioSegundos, &falhas),
            1)
      << falhas.join('|').toStdString();
  ASSERT_EQ(Numeros(), (std::vector<std::pair<int, int>>{{1, 1}}));
  EXPECT_TRUE(Coluna("descStatus").startsWith("694 - ")) << Coluna("descStatus").toStdString();
  EXPECT_EQ(Coluna("Enviada"), "0");
  EXPECT_EQ(Coluna("Recibo"), "");

  const std::size_t envios = Pedidos(autoridade::TServico::Autorizacao).size();
  const std::size_t consultas = Pedidos(autoridade::TServico::ConsultaProtocolo).size();
  auto reenviaNadaEnvia = [&](const char* quando) {
    for (const bool recusaria : {true, false}) {
      SCOPED_TRACE(std::string(quando) + (recusaria ? ", a SEFAZ recusaria" : ", a SEFAZ autorizaria"));
      sefaz_->LimparRoteiros();
      if (recusaria) sefaz_->CarregarRoteiro("[NfeAutorizacao]\ncstatitens=228\nrepetir=0\n", pasta_);
      const QStringList dito = Reenvia(*roteiro);
      ASSERT_EQ(dito.size(), 1) << dito.join('|').toStdString();
      EXPECT_TRUE(dito[0].startsWith(QString::fromUtf8("A NF-e nº 1 foi rejeitada pela SEFAZ (694 - ")) &&
                  dito[0].contains("Nada foi enviado") && dito[0].contains("Excluir Registro"))
          << dito[0].toStdString();
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios);
      EXPECT_EQ(Pedidos(autoridade::TServico::ConsultaProtocolo).size(), consultas);
      EXPECT_EQ(Numeros(), (std::vector<std::pair<int, int>>{{1, 1}}));
    }
    sefaz_->LimparRoteiros();
  };
  reenviaNadaEnvia("recusa lida pela recuperação");

  // "Emite": the refusal told, with what can be done; nothing sent.
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  roteiro->pedidos.clear();
  roteiro->respostas = {ok};
  tela_->BitBtn2->click();
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  const QString recusa = roteiro->pedidos[0].mensagem.texto;
  EXPECT_TRUE(recusa.contains("000000001") && recusa.contains("694 - ") &&
              recusa.contains(QString::fromUtf8("mesmo número")))
      << recusa.toStdString();
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios);
  reenviaNadaEnvia("nota em correção na tela de venda");

  // Mended, it goes under the same number and is authorised: one note.
  roteiro->pedidos.clear();
  roteiro->respostas = {sim, ok};
  tela_->BitBtn2->click();
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, QString::fromUtf8("CONFIRMA EMISSÃO"));
  EXPECT_EQ(Numeros(), (std::vector<std::pair<int, int>>{{1, 100}}));
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios + 1);
  EXPECT_EQ(Proximo(), 2);
  EXPECT_EQ(danfe_.impressoes, 1);
}

// The refused note the screen mends, settled elsewhere all the same:
// authorised (sent again as it stands by another program), its number
// voided, or freed on the control screen ("Excluir Registro"). The next
// "Emite" says what became of it first. Authorised, it is the sale's note
// and nothing else is issued; voided or freed, the sale goes as a new note
// only after saying so. No number is left at 217.
TEST_F(VendaAtivoTelaE2E, NotaRecusadaEmCorrecaoResolvidaEmOutroLugar) {
  SemearClienteECfop();
  teste::RoteiroInstalado roteiro;
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  nfe_.Dormir = [](std::chrono::milliseconds) {};
  for (const char* como : {"autorizada", "inutilizado", "liberado"}) {
    SCOPED_TRACE(como);
    const QString c = QString::fromLatin1(como);
    ExecutarAtivo(banco_.dados(), "delete from VendaNfe");
    // Each case under numbers of its own: the authority keeps the notes of
    // the cases before.
    const int numero = Proximo();
    const QString nove = QString::number(numero).rightJustified(9, '0');
    ReabrirTela();
    DigitarVenda(*roteiro);
    // Refused at once: the screen keeps the number for the mended note.
    sefaz_->CarregarRoteiro("[NfeAutorizacao]\ncstatitens=694\n", pasta_);
    roteiro->respostas = {sim, ok};
    tela_->BitBtn2->click();
    sefaz_->LimparRoteiros();
    ASSERT_EQ(Numeros(), (std::vector<std::pair<int, int>>{{numero, 1}}));
    ASSERT_TRUE(Coluna("descStatus").startsWith("694 - ")) << Coluna("descStatus").toStdString();
    const QString chave = Coluna("chaveNfe");

    if (c == "autorizada") {
      nfe_.NotasFiscais().Clear();
      ASSERT_TRUE(nfe_.NotasFiscais().LoadFromFile(
          (RetornaPastaXml(banco_.dados(), "2", QDate(2024, 3, 10)) + chave + "-nfe.xml").toStdString()));
      nfe_.Enviar("1", false, true, false);
      const TProcNFe& p = nfe_.NotasFiscais().Items(0)->NFe().procNFe;
      ASSERT_EQ(p.cStat, 100);
      AtualizaStatusNota(banco_.dados(), p.cStat, QString::fromStdString(p.xMotivo), QString::fromStdString(p.nProt),
                         "OUTRO", chave, QString::fromStdString(p.digVal));
      nfe_.NotasFiscais().Clear();
    } else if (c == "inutilizado") {
      ASSERT_EQ(teste::InutilizacaoConcedida(banco_.dados(), numero), 1);
    } else {
      QPointer<TFControleEmissaoNFe> controle = new TFControleEmissaoNFe(AmbienteDoControle());
      controle->SelecionarLinha(0);
      roteiro->pedidos.clear();
      roteiro->respostas = {sim};  // "Confirma exclusão ..."
      controle->ExcluirRegistro1Click();
      delete controle.data();
      ASSERT_EQ(Numeros(), (std::vector<std::pair<int, int>>{{numero, 0}}));
    }

    const std::size_t envios = Pedidos(autoridade::TServico::Autorizacao).size();
    const int impressas = danfe_.impressoes;
    roteiro->pedidos.clear();
    roteiro->respostas = {ok, sim, ok};
    tela_->BitBtn2->click();
    ASSERT_FALSE(roteiro->pedidos.empty());
    const QString dito = roteiro->pedidos[0].mensagem.texto;
    for (const auto& [n, status] : Numeros()) EXPECT_NE(status, 217) << n;
    if (c == "autorizada") {
      EXPECT_EQ(roteiro->pedidos.size(), 1u);
      EXPECT_TRUE(
          dito.startsWith(QString::fromUtf8("A NF-e nº %1 desta venda, enviada antes, foi autorizada").arg(nove)))
          << dito.toStdString();
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios);
      EXPECT_EQ(Numeros(), (std::vector<std::pair<int, int>>{{numero, 100}}));
      EXPECT_EQ(Coluna("chaveNfe"), chave);
    } else {
      ASSERT_GE(roteiro->pedidos.size(), 2u);
      EXPECT_TRUE(dito.contains(QString::fromUtf8("não foi autorizada")) && dito.contains(c) && dito.contains(nove))
          << dito.toStdString();
      EXPECT_EQ(roteiro->pedidos[1].mensagem.texto, QString::fromUtf8("CONFIRMA EMISSÃO"));
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios + 1);
      // The sale's one note: under a new number when its number was
      // voided, under the freed one otherwise.
      const auto linhas = Numeros();
      EXPECT_EQ(std::count_if(linhas.begin(), linhas.end(), [](const auto& l) { return l.second == 100; }), 1);
      ASSERT_FALSE(linhas.empty());
      EXPECT_EQ(linhas.back(), std::make_pair(c == "inutilizado" ? numero + 1 : numero, 100));
    }
    EXPECT_EQ(danfe_.impressoes, impressas + 1);
  }
}

// The sale's number voided at another workstation while its note waited:
// the voiding granted settles the row, and the sale goes as a new note.
// Voided elsewhere while its answer was unknown: a notice was kept for this
// computer; "Emite" tells it, and told there it is not told again.
TEST_F(VendaAtivoTelaE2E, NumeroInutilizadoNaoEhANotaDaVenda) {
  SemearClienteECfop();
  teste::RoteiroInstalado roteiro;
  VendaSemResposta(*roteiro);
  ASSERT_EQ(teste::InutilizacaoConcedida(banco_.dados(), 1), 1);
  EXPECT_EQ(AvisosGuardados(), 1);
  ConferirEmiteComoNotaPropria(*roteiro, "inutilizado");
  EXPECT_EQ(AvisosGuardados(), 0);
}

// Copy X of this computer sends a fixed-asset sale; the authority
// authorises it but the answer is lost, and X is killed, not yet reaped by
// its parent. The sale typed on this copy's screen: "Emite" settles X's
// note at once (X has ended) and tells it before anything is sent (number,
// customer, value, outcome, the warning not to type it again), asking
// whether the new note goes: No sends nothing, Yes one new note. Told
// here, no notice is left for the next login.
TEST_F(VendaAtivoTelaE2E, NotaDeCopiaMortaResolvidaNoEmiteAvisadaAntesDoEnvio) {
  SemearClienteECfop();
  teste::RoteiroInstalado roteiro;
  AbrirTela();
  DigitarVenda(*roteiro);
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  int numero = 0;  // X's note
  for (const TResultadoModal resposta : {TResultadoModal::Nao, TResultadoModal::Sim}) {
    SCOPED_TRACE(resposta == TResultadoModal::Sim ? "Sim" : "Nao");
    ++numero;
    teste::CopiaMorta x(MaquinaDaEstacao(EstacaoAtual()));
    {
      // X's road, played here: gone with X, it holds no note of this
      // process any more.
      TEmissaoVendaAtivo copiaX{nfe_, banco_.dados(), montador_, [this] { Preparar(); }, emitente_, ambiente_};
      copiaX.Estacao = x.estacao;
      autoridade::TRoteiro descartar;
      descartar.Falha = autoridade::TFalha::Descartar;
      sefaz_->Roteirizar(autoridade::TServico::Autorizacao, descartar);
      roteiro->respostas = {sim, ok};
      EXPECT_TRUE(copiaX.BitBtn2Click(VendaAtivo()));
      sefaz_->LimparRoteiros();
    }
    ASSERT_EQ(Numeros().back(), std::make_pair(numero, 11));
    x.Matar();
    ASSERT_EQ(x.Estado(), 'Z');

    const auto envios = Pedidos(autoridade::TServico::Autorizacao).size();
    roteiro->pedidos.clear();
    roteiro->respostas = {sim, QVariant::fromValue(resposta)};
    tela_->BitBtn2->click();
    EXPECT_EQ(Numeros()[numero - 1], std::make_pair(numero, 100));
    ASSERT_EQ(roteiro->pedidos.size(), 2u);
    EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, QString::fromUtf8("CONFIRMA EMISSÃO"));
    const TPedidoMensagem& aviso = roteiro->pedidos[1].mensagem;
    TConsulta linha(banco_.dados(), "select Cliente, Valor from VendaNfe where numNota=:P0");
    linha.SetParametro(0, numero);
    linha.Abrir();
    const QString nome = QString::fromUtf8("NF-e nº %1 - %2 - R$ %3: 100 - ")
                             .arg(QString::number(numero).rightJustified(9, '0'), linha.Texto("Cliente").trimmed(),
                                  QLocale(QLocale::Portuguese, QLocale::Brazil).toString(linha.Real("Valor"), 'f', 2));
    EXPECT_TRUE(aviso.texto.contains(nome)) << nome.toStdString() << "\n" << aviso.texto.toStdString();
    EXPECT_TRUE(aviso.texto.contains(
        QString::fromUtf8("Confira a relação de notas antes de digitar qualquer destas vendas novamente.")))
        << aviso.texto.toStdString();
    EXPECT_EQ(aviso.botoes, mbSim | mbNao);
    EXPECT_EQ(AvisosGuardados(), 0);
    if (resposta == TResultadoModal::Nao) {
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios);
      EXPECT_EQ(Numeros().size(), 1u);
      EXPECT_TRUE(tela_->BitBtn2->isEnabled());
    } else {
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios + 1);
      EXPECT_EQ(Numeros(), (std::vector<std::pair<int, int>>{{1, 100}, {2, 100}, {3, 100}}));
    }
  }
}

// One copy, both sale screens. The fixed-asset "Emite" gets no answer (the
// authority refuses the note inside its batch) and that screen is closed:
// no screen holds the note any more. The product sale's "Emitir", on the
// same copy, runs its check, which settles it: the person is told before
// anything is sent (number, customer, outcome, the warning not to type it
// again), and "Não" sends nothing. Told there, the main window does not tell
// it again. While the fixed-asset screen is still open, the check leaves
// the note to it: nothing asked, the notice kept until "Emite" tells it.
TEST_F(VendaAtivoTelaE2E, NotaDaTelaFechadaResolvidaNaVendaDeProdutoAvisadaAntesDoEnvio) {
  SemearClienteECfop();
  // The product sale's product, tax row and CFOP beside the fixed asset's.
  ExecutarAtivo(banco_.dados(), "insert into produtos (Codigo, Descricao, Unidade, NCM, OrigemP, Preco) values (1, "
                                "'PRODUTO TESTE', 'UN', '84713012', '0', 10)");
  ExecutarAtivo(banco_.dados(),
                "insert into Tb_TribProduto (Id_produto, Cfop, Cst_Icms, Aliq_Icms, Aliq_IcmsFE, Cst_Pis, Aliq_Pis, "
                "Cst_Cofins, Aliq_Cofins, Cst_IPI, Aliq_IPI, cEnqIPI, pFCP) values (1, '5.102', 'CST00', 18, 12, "
                "'pis01', 1.65, 'cof01', 7.6, 'ipi53', 0, '999', 0)");
  ExecutarAtivo(banco_.dados(), "insert into CADCFOP (CFOP, OBS_FIXA, Descricao) values ('5.102', 'VENDA DE "
                                "MERCADORIA', 'VENDA')");
  teste::RoteiroInstalado roteiro;
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), nao = QVariant::fromValue(TResultadoModal::Nao);
  for (const bool fechada : {true, false}) {
    SCOPED_TRACE(fechada ? "tela de ativo fechada" : "tela de ativo aberta");
    TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
    TConsulta(banco_.dados(), "delete from DesfechoParaAvisar").Executar();
    TConsulta(banco_.dados(), "update Emitente set NumeroNFHomolg=1").Executar();
    delete tela_.data();
    VendaSemResposta(*roteiro);
    ASSERT_EQ(Numeros(), (std::vector<std::pair<int, int>>{{1, 11}}));
    if (fechada) {
      tela_->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      delete tela_.data();
    }
    const auto envios = Pedidos(autoridade::TServico::Autorizacao).size();
    roteiro->pedidos.clear();
    if (fechada) {
      TMontadorNFeVenda montadorVenda{nfe_, banco_.dados(), ambiente_};
      montadorVenda.Relogio = montador_.Relogio;
      montadorVenda.Aleatorio = montador_.Aleatorio;
      TEmissaoVendaProduto produto{nfe_, banco_.dados(), montadorVenda, [this] { Preparar(); }, ambiente_};
      produto.Estacao = EstacaoAtual();
      produto.CarenciaPendentes = 0;  // the fixed-asset note's grace has passed
      roteiro->respostas = {sim, nao};
      TDadosVendaProduto venda = teste::VendaDeQuatroUnidades();
      EXPECT_FALSE(produto.Emitir(venda));
      ASSERT_EQ(roteiro->pedidos.size(), 2u);
      EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, QString::fromUtf8("CONFIRMA EMISSÃO"));
      const QString aviso = roteiro->pedidos[1].mensagem.texto;
      EXPECT_TRUE(aviso.contains(QString::fromUtf8("NF-e nº 000000001 - CLIENTE TESTE LTDA - R$ ")) &&
                  aviso.contains(": 694 - "))
          << aviso.toStdString();
      EXPECT_TRUE(aviso.contains(
          QString::fromUtf8("Confira a relação de notas antes de digitar qualquer destas vendas novamente.")))
          << aviso.toStdString();
      EXPECT_EQ(roteiro->pedidos[1].mensagem.padrao, mbNao);
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios);
      EXPECT_EQ(Numeros(), (std::vector<std::pair<int, int>>{{1, 1}}));
      // Told once: nothing left for the main window.
      EXPECT_EQ(AvisosGuardados(), 0);
      EXPECT_TRUE(DesfechosParaAvisar(banco_.dados(), teste::BancoDeTeste::kCnpj, "2", EstacaoAtual()).empty());
    } else {
      // The product sale's check, with the fixed-asset screen holding the note.
      std::vector<TNotaNomeada> saneadas;
      SanearNotasPendentes(banco_.dados(), nfe_, teste::BancoDeTeste::kCnpj, "2", 0, nullptr, [this] { Preparar(); },
                           EstacaoAtual(), &saneadas);
      ASSERT_EQ(saneadas.size(), 1u);
      EXPECT_TRUE(ConfirmarEnvioAposSaneamento(banco_.dados(), saneadas, EstacaoAtual()));
      EXPECT_TRUE(roteiro->pedidos.empty()) << roteiro->pedidos[0].mensagem.texto.toStdString();
      EXPECT_EQ(AvisosGuardados(), 1);
      // Its screen tells it at its "Emite", and that clears it.
      roteiro->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
      tela_->BitBtn2->click();
      ASSERT_FALSE(roteiro->pedidos.empty());
      EXPECT_TRUE(roteiro->pedidos[0].mensagem.texto.contains(QString::fromUtf8("foi rejeitada pela SEFAZ")))
          << roteiro->pedidos[0].mensagem.texto.toStdString();
      EXPECT_EQ(AvisosGuardados(), 0);
    }
  }
}

TEST_F(VendaAtivoTelaE2E, DocumentoDigitadoSobreClienteTrocaODestinatarioInteiro) {
  Semear("0");
  ExecutarAtivo(banco_.dados(),
                "insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Cidade, Estado, Cep, CodigoMun) "
                "values ('CLIENTE TESTE LTDA', '11444777000161', '111222333444', 'AVENIDA PAULISTA', '1000', "
                "'BELA VISTA', 'SAO PAULO', 'SP', '01310100', 3550308)");
  ExecutarAtivo(banco_.dados(),
                "insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Cidade, Estado, Cep) "
                "values ('MARIA DA SILVA', '52998224725', '', 'RUA DAS PALMEIRAS', '20', 'CAMBUI', 'CAMPINAS', "
                "'SP', '13024000')");
  teste::RoteiroInstalado roteiro;
  AbrirTela();
  auto destinatario = [this] {
    QStringList r;
    for (QLineEdit* e : {tela_->Edit14, tela_->Edit15, tela_->Edit16, tela_->Edit52, tela_->Edit17, tela_->Edit24,
                         tela_->Edit36})
      r << e->text();
    return r;
  };
  auto pesquisar = [this](const QString& documento) {
    tela_->Edit15->setText(documento);
    QTest::mouseClick(tela_->BitBtn1, Qt::LeftButton);
  };
  pesquisar("11444777000161");
  ASSERT_EQ(destinatario(), (QStringList{"CLIENTE TESTE LTDA", "11444777000161", "111222333444", "1",
                                         "AVENIDA PAULISTA", "SAO PAULO", "3550308"}));
  pesquisar("52998224725");
  const QStringList maria{"MARIA DA SILVA", "52998224725", "", "9", "RUA DAS PALMEIRAS", "CAMPINAS", ""};
  EXPECT_EQ(destinatario(), maria);
  EXPECT_TRUE(roteiro->pedidos.empty());

  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
  pesquisar("11144477735");
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, QString::fromUtf8("CLIENTE NÃO LOCALIZADO"));
  EXPECT_EQ(destinatario(), maria);
}

// A CPF typed over the company on the note, the field left by Tab or by a
// click on "Emite": a registered person goes on the note whole (the row
// keeps the name the note carries as the homologation's text); an
// unregistered CPF is refused, the company's document shown again and
// nothing sent. Never a note with the CPF over the company's address.
TEST_F(VendaAtivoTelaE2E, CpfDigitadoSobreEmpresaNuncaMisturaODestinatario) {
  SemearClienteECfop();
  SemearMaria();
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  const struct {
    const char* nome;
    std::function<void(TFVendaAtivo&)> sair;
    bool emite;  // leaving is the click on "Emite" itself
  } modos[] = {
      {"Tab", [](TFVendaAtivo& t) { QTest::keyClick(t.Edit15, Qt::Key_Tab); }, false},
      // The click itself, the focus still in the field (as "Alt+E" does).
      {"clique no Emite", [](TFVendaAtivo& t) { t.BitBtn2->click(); }, true},
  };
  teste::RoteiroInstalado roteiro;
  for (const auto& modo : modos) {
    SCOPED_TRACE(modo.nome);
    ReabrirTela();
    DigitarVenda(*roteiro);
    QApplication::setActiveWindow(tela_);
    auto digitar = [&](const QString& cpf) {
      tela_->Edit15->setFocus();
      tela_->Edit15->selectAll();
      QTest::keyClicks(tela_->Edit15, cpf);
      ASSERT_EQ(tela_->Edit15->text(), cpf);
    };
    const auto envios = Pedidos(autoridade::TServico::Autorizacao).size();
    const auto linhas = Linhas().size();

    digitar("11144477735");
    roteiro->respostas = {ok};
    modo.sair(*tela_);
    ASSERT_EQ(roteiro->pedidos.size(), 1u);
    EXPECT_TRUE(roteiro->pedidos[0].mensagem.texto.startsWith(QString::fromUtf8("CLIENTE NÃO LOCALIZADO")))
        << roteiro->pedidos[0].mensagem.texto.toStdString();
    EXPECT_EQ(tela_->Edit15->text(), "11444777000161");
    EXPECT_EQ(tela_->Edit14->text(), "CLIENTE TESTE LTDA");
    EXPECT_EQ(tela_->Edit17->text(), "AVENIDA PAULISTA");
    EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios);
    EXPECT_EQ(Linhas().size(), linhas);

    roteiro->pedidos.clear();
    digitar("52998224725");
    roteiro->respostas = {sim};
    modo.sair(*tela_);
    if (!modo.emite) {
      EXPECT_EQ(tela_->Edit14->text(), "MARIA DA SILVA");
      EXPECT_EQ(tela_->Edit17->text(), "RUA DAS PALMEIRAS");
      tela_->BitBtn2->click();
    }
    ASSERT_EQ(Linhas().size(), linhas + 1);
    EXPECT_EQ(Linhas().back().first, 100);
    EXPECT_EQ(ClienteDaLinha(Linhas().back().second), (QStringList{"MARIA DA SILVA", "52998224725"}));
    const std::string dest = Destinatario(Linhas().back().second);
    EXPECT_EQ(TagAtivo(dest, "CPF"), "52998224725") << dest;
    EXPECT_EQ(TagAtivo(dest, "CNPJ"), "<ausente>") << dest;
    EXPECT_EQ(TagAtivo(dest, "xLgr"), "RUA DAS PALMEIRAS") << dest;
    EXPECT_EQ(TagAtivo(dest, "xMun"), "CAMPINAS") << dest;
    EXPECT_EQ(TagAtivo(dest, "cMun"), "3509502") << dest;
    EXPECT_EQ(TagAtivo(dest, "CEP"), "13024000") << dest;
    EXPECT_EQ(TagAtivo(dest, "fone"), "19988887777") << dest;
    EXPECT_EQ(TagAtivo(dest, "indIEDest"), "9") << dest;
    EXPECT_EQ(TagAtivo(dest, "IE"), "<ausente>") << dest;
    roteiro->pedidos.clear();
  }
}

// A CNPJ typed alone, key by key, into the empty "CNPJ / CPF" (no customer
// placed yet) and left by Tab, by Enter or by a click on "Emite": the
// registered customer is placed whole each time and the note goes to it.
// One not registered is told once, kept to be corrected, and nothing is
// sent.
TEST_F(VendaAtivoTelaE2E, DocumentoDigitadoSozinhoColocaOCliente) {
  SemearClienteECfop();
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  const struct {
    const char* nome;
    Qt::Key tecla;  // Qt::Key_unknown: a click on "Emite"
    const char* documento;
  } casos[] = {{"Tab", Qt::Key_Tab, "11444777000161"},
               {"Enter", Qt::Key_Return, "11444777000161"},
               {"clique no Emite", Qt::Key_unknown, "11444777000161"},
               {"não cadastrado, Tab", Qt::Key_Tab, "11222333000181"},
               {"não cadastrado, clique no Emite", Qt::Key_unknown, "11222333000181"}};
  teste::RoteiroInstalado roteiro;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const bool cadastrado = std::string(c.documento) == "11444777000161";
    ReabrirTela();
    tela_->Dbl1Enter();
    tela_->Dbl1Click(0);
    roteiro->respostas = {sim};
    Item("TORNO", "1", "20,00");
    tela_->Edit33->setText("1");
    QApplication::setActiveWindow(tela_);
    tela_->PageControl2->setCurrentWidget(tela_->TabSheet4);
    tela_->Edit15->setFocus();
    QTest::keyClicks(tela_->Edit15, c.documento);
    ASSERT_EQ(tela_->Edit14->text(), "");
    roteiro->pedidos.clear();
    if (!cadastrado) {
      const auto envios = Pedidos(autoridade::TServico::Autorizacao).size();
      const auto linhas = Linhas().size();
      roteiro->respostas = {ok};
      if (c.tecla != Qt::Key_unknown) QTest::keyClick(tela_->Edit15, c.tecla);
      else QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
      ASSERT_EQ(roteiro->pedidos.size(), 1u);
      EXPECT_TRUE(roteiro->pedidos[0].mensagem.texto.startsWith(QString::fromUtf8("CLIENTE NÃO LOCALIZADO")))
          << roteiro->pedidos[0].mensagem.texto.toStdString();
      EXPECT_EQ(tela_->Edit15->text(), c.documento);
      EXPECT_EQ(tela_->Edit14->text(), "");
      EXPECT_EQ(tela_->Edit17->text(), "");
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios);
      EXPECT_EQ(Linhas().size(), linhas);
      continue;
    }
    if (c.tecla != Qt::Key_unknown) {
      QTest::keyClick(tela_->Edit15, c.tecla);
      EXPECT_TRUE(roteiro->pedidos.empty()) << roteiro->pedidos[0].mensagem.texto.toStdString();
      EXPECT_FALSE(tela_->Edit15->hasFocus());
      EXPECT_EQ(tela_->Edit14->text(), "CLIENTE TESTE LTDA");
      EXPECT_EQ(tela_->Edit17->text(), "AVENIDA PAULISTA");
      EXPECT_EQ(tela_->Edit16->text(), "111222333444");
      EXPECT_EQ(tela_->Edit52->text(), "1");
      EXPECT_EQ(tela_->Edit36->text(), "3550308");
    }
    // "Emite" clicked: the note goes to the customer whole.
    const std::string xml = EmitidaPelaTela(*roteiro);
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(ClienteDaLinha(Linhas().back().second), (QStringList{"CLIENTE TESTE LTDA", "11444777000161"}));
    const std::string dest = Destinatario(Linhas().back().second);
    EXPECT_EQ(TagAtivo(dest, "CNPJ"), "11444777000161") << dest;
    EXPECT_EQ(TagAtivo(dest, "xLgr"), "AVENIDA PAULISTA") << dest;
    EXPECT_EQ(TagAtivo(dest, "cMun"), "3550308") << dest;
    EXPECT_EQ(TagAtivo(dest, "IE"), "111222333444") << dest;
  }
}

// One CNPJ on two customers' rows (as "Importa XML" registers a supplier
// under each of its names), typed alone key by key into the empty
// "CNPJ / CPF" and left by Tab or by a click on "Emite": the list shows
// both and none is placed by chance ("Emite" sends nothing and says so).
// The one picked goes on the note whole; the list closed without a pick
// places none, says so, and "Emite" still sends nothing.
TEST_F(VendaAtivoTelaE2E, DocumentoDeDoisClientesAbreALista) {
  SemearClienteECfop();
  ExecutarAtivo(banco_.dados(),
                "insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Cidade, Estado, Cep, CodigoMun) "
                "values ('FORNECEDOR ALFA LTDA', '33344455000183', '', 'RUA UM', '1', 'CAMBUI', 'CAMPINAS', 'SP', "
                "'13024000', 3509502)");
  ExecutarAtivo(banco_.dados(),
                "insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Cidade, Estado, Cep, CodigoMun) "
                "values ('ALFA FORNECEDORA', '33344455000183', '555666777888', 'RUA DOIS', '2', 'SE', 'SAO PAULO', "
                "'SP', '01001000', 3550308)");
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  const struct {
    const char* nome;
    bool emite;    // else Tab
    bool escolhe;  // else the list is closed ("Fecha")
  } casos[] = {{"Tab, escolhido", false, true},
               {"clique no Emite, escolhido", true, true},
               {"Tab, lista fechada", false, false},
               {"clique no Emite, lista fechada", true, false}};
  const QString varios = QString::fromUtf8("O CNPJ/CPF 33344455000183 é de 2 clientes cadastrados");
  teste::RoteiroInstalado roteiro;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ReabrirTela();
    tela_->Dbl1Enter();
    tela_->Dbl1Click(0);
    roteiro->respostas = {sim};
    Item("TORNO", "1", "20,00");
    tela_->Edit33->setText("1");
    QApplication::setActiveWindow(tela_);
    tela_->PageControl2->setCurrentWidget(tela_->TabSheet4);
    tela_->Edit15->setFocus();
    QTest::keyClicks(tela_->Edit15, "33344455000183");
    roteiro->pedidos.clear();
    const auto envios = Pedidos(autoridade::TServico::Autorizacao).size();
    const auto linhas = Linhas().size();
    if (c.emite) roteiro->respostas = {ok};
    else roteiro->respostas.clear();
    if (c.emite) QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
    else QTest::keyClick(tela_->Edit15, Qt::Key_Tab);
    // The list of both, nothing placed, nothing sent.
    if (c.emite) {
      ASSERT_EQ(roteiro->pedidos.size(), 1u);
      EXPECT_TRUE(roteiro->pedidos[0].mensagem.texto.startsWith(varios))
          << roteiro->pedidos[0].mensagem.texto.toStdString();
    } else {
      EXPECT_TRUE(roteiro->pedidos.empty()) << roteiro->pedidos[0].mensagem.texto.toStdString();
    }
    EXPECT_EQ(tela_->PageControl2->currentWidget(), tela_->TabSheet4);
    ASSERT_TRUE(tela_->Panel19->isVisible());
    EXPECT_TRUE(tela_->DBGrid3->hasFocus());
    ASSERT_EQ(tela_->DBGrid3->rowCount(), 2);
    QStringList nomes{tela_->DBGrid3->item(0, 0)->text(), tela_->DBGrid3->item(1, 0)->text()};
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{"ALFA FORNECEDORA", "FORNECEDOR ALFA LTDA"}));
    EXPECT_EQ(tela_->Edit14->text(), "");
    EXPECT_EQ(tela_->Edit17->text(), "");
    EXPECT_EQ(tela_->ClienteAtual, 0);
    EXPECT_EQ(Linhas().size(), linhas);
    EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios);

    roteiro->pedidos.clear();
    if (!c.escolhe) {
      roteiro->respostas = {ok};
      QTest::mouseClick(tela_->BitBtn11, Qt::LeftButton);
      ASSERT_EQ(roteiro->pedidos.size(), 1u);
      EXPECT_EQ(roteiro->pedidos[0].mensagem.texto,
                QString::fromUtf8("Nenhum cliente escolhido: nenhum cliente está no destinatário."));
      EXPECT_FALSE(tela_->Panel19->isVisible());
      EXPECT_EQ(tela_->Edit14->text(), "");
      EXPECT_EQ(tela_->Edit15->text(), "33344455000183");
      EXPECT_EQ(tela_->ClienteAtual, 0);
      // "Emite" again: the list again, told, nothing sent.
      roteiro->pedidos.clear();
      roteiro->respostas = {ok};
      QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
      ASSERT_EQ(roteiro->pedidos.size(), 1u);
      EXPECT_TRUE(roteiro->pedidos[0].mensagem.texto.startsWith(varios))
          << roteiro->pedidos[0].mensagem.texto.toStdString();
      EXPECT_TRUE(tela_->Panel19->isVisible());
      EXPECT_EQ(tela_->Edit14->text(), "");
      EXPECT_EQ(Linhas().size(), linhas);
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios);
      continue;
    }
    // The second customer picked by the keyboard: placed whole.
    int linha = 0;
    while (tela_->DBGrid3->item(linha, 0)->text() != "ALFA FORNECEDORA") ++linha;
    tela_->DBGrid3->setCurrentCell(linha, 0);
    QTest::keyClick(tela_->DBGrid3, Qt::Key_Return);
    EXPECT_TRUE(roteiro->pedidos.empty()) << roteiro->pedidos[0].mensagem.texto.toStdString();
    EXPECT_FALSE(tela_->Panel19->isVisible());
    EXPECT_EQ(tela_->Edit14->text(), "ALFA FORNECEDORA");
    EXPECT_EQ(tela_->Edit17->text(), "RUA DOIS");
    EXPECT_EQ(tela_->Edit16->text(), "555666777888");
    EXPECT_EQ(tela_->Edit36->text(), "3550308");
    const std::string xml = EmitidaPelaTela(*roteiro);
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(ClienteDaLinha(Linhas().back().second), (QStringList{"ALFA FORNECEDORA", "33344455000183"}));
    const std::string dest = Destinatario(Linhas().back().second);
    EXPECT_EQ(TagAtivo(dest, "CNPJ"), "33344455000183") << dest;
    EXPECT_EQ(TagAtivo(dest, "xLgr"), "RUA DOIS") << dest;
    EXPECT_EQ(TagAtivo(dest, "cMun"), "3550308") << dest;
    EXPECT_EQ(TagAtivo(dest, "IE"), "555666777888") << dest;
    for (const char* outro : {"RUA UM", "CAMPINAS", "FORNECEDOR ALFA LTDA"})
      EXPECT_EQ(dest.find(outro), std::string::npos) << outro << "\n" << dest;
  }
}

// "CLIENTE NÃO LOCALIZADO" is told once for one value: after "Emite" told
// it (or Tab did), the field entered and left unchanged says nothing; a
// changed value is checked again; "Emite" still refuses it aloud, and a
// registered one typed over it is placed.
TEST_F(VendaAtivoTelaE2E, ClienteNaoLocalizadoDitoUmaVezPorValor) {
  SemearClienteECfop();
  teste::RoteiroInstalado roteiro;
  ReabrirTela();
  tela_->Dbl1Enter();
  tela_->Dbl1Click(0);
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim)};
  Item("TORNO", "1", "20,00");
  tela_->Edit33->setText("1");
  QApplication::setActiveWindow(tela_);
  tela_->PageControl2->setCurrentWidget(tela_->TabSheet4);
  const auto envios = Pedidos(autoridade::TServico::Autorizacao).size();
  const auto linhas = Linhas().size();
  const QString naoLocalizado = QString::fromUtf8("CLIENTE NÃO LOCALIZADO");
  // Typed afresh (all selected, key by key), or only entered; then left.
  auto sair = [&](const char* documento, bool emite) {
    roteiro->pedidos.clear();
    roteiro->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
    QTest::mouseClick(tela_->Edit15, Qt::LeftButton);
    if (*documento != 0) {
      tela_->Edit15->selectAll();
      QTest::keyClicks(tela_->Edit15, documento);
    }
    if (emite) QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
    else QTest::keyClick(tela_->Edit15, Qt::Key_Tab);
    QStringList ditas;
    for (const auto& p : roteiro->pedidos) ditas << p.mensagem.texto;
    return ditas;
  };
  const struct {
    const char* passo;
    const char* documento;  // "": entered and left unchanged
    bool emite;
    int ditos;  // "CLIENTE NÃO LOCALIZADO" told
  } passos[] = {{"digitado, Emite", "12345678000195", true, 1},
                {"entrado e deixado igual", "", false, 0},
                {"de novo igual", "", false, 0},
                {"trocado, Tab", "11222333000181", false, 1},
                {"igual depois do Tab", "", false, 0},
                {"Emite de novo", "", true, 1},
                {"igual depois do Emite", "", false, 0}};
  for (const auto& p : passos) {
    SCOPED_TRACE(p.passo);
    const QStringList ditas = sair(p.documento, p.emite);
    EXPECT_EQ(ditas.size(), p.ditos) << ditas.join('|').toStdString();
    EXPECT_EQ(ditas.filter(naoLocalizado).size(), p.ditos) << ditas.join('|').toStdString();
    EXPECT_EQ(tela_->Edit14->text(), "");
    EXPECT_EQ(tela_->ClienteAtual, 0);
    EXPECT_EQ(Linhas().size(), linhas);
    EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios);
  }
  EXPECT_EQ(tela_->Edit15->text(), "11222333000181");
  // A registered one typed over it: placed, nothing told.
  const QStringList ditas = sair("11444777000161", false);
  EXPECT_TRUE(ditas.isEmpty()) << ditas.join('|').toStdString();
  EXPECT_EQ(tela_->Edit14->text(), "CLIENTE TESTE LTDA");
  EXPECT_EQ(tela_->Edit17->text(), "AVENIDA PAULISTA");
}

// The data module's customer query is shared: another screen's search
// moves it to another customer, and a search here that finds nobody
// empties it. The note still goes to the customer placed on this screen,
// field by field, in both regimes (the phone whole, as the registry holds
// it).
TEST_F(VendaAtivoTelaE2E, DestinatarioEOClienteDaTelaMesmoComAConsultaDeClientesMovida) {
  SemearClienteECfop();
  SemearOutroCliente();
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  teste::RoteiroInstalado roteiro;
  // As the product-sale screen's search leaves it.
  auto outroCliente = [this] {
    TConsulta& q = banco_.dados().QClientes;
    q.SetSQL("Select * from Clientes with (noLock) where Cnpj=:P0");
    q.SetParametro(0, QStringLiteral("33444555000181"));
    q.Abrir();
    ASSERT_EQ(q.Texto("Estado"), "RJ");
  };
  auto pesquisaSemResultado = [&] {
    tela_->Edit15->setText("11144477735");
    roteiro->respostas = {ok};
    tela_->BitBtn1Click();
    ASSERT_EQ(roteiro->pedidos.size(), 1u);
    roteiro->pedidos.clear();
    ASSERT_TRUE(banco_.dados().QClientes.Vazia());
    ASSERT_EQ(tela_->Edit15->text(), "11444777000161");
  };
  const struct {
    const char* nome;
    QString regime;
    std::function<void()> mover;
  } casos[] = {
      {"normal, consulta em outro cliente", "0", outroCliente},
      {"normal, pesquisa sem resultado", "0", pesquisaSemResultado},
      {"simples, consulta em outro cliente", "1", outroCliente},
      {"simples, pesquisa sem resultado", "1", pesquisaSemResultado},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TrocarRegime(c.regime);
    ReabrirTela();
    DigitarVenda(*roteiro);
    c.mover();
    roteiro->respostas = {sim};
    tela_->BitBtn2->click();
    for (const auto& p : roteiro->pedidos)
      if (p.mensagem.texto != QString::fromUtf8("CONFIRMA EMISSÃO")) ADD_FAILURE() << p.mensagem.texto.toStdString();
    roteiro->pedidos.clear();
    ASSERT_FALSE(Linhas().empty());
    ASSERT_EQ(Linhas().back().first, 100);
    const QString chave = Linhas().back().second;
    EXPECT_EQ(TagAtivo(NotaArquivada(chave), "CRT"), c.regime == "1" ? "1" : "3");
    // The note carries the homologation's text for the name: the row keeps it.
    EXPECT_EQ(ClienteDaLinha(chave), (QStringList{"CLIENTE TESTE LTDA", "11444777000161"}));
    const std::string dest = Destinatario(chave);
    const std::vector<std::pair<std::string, std::string>> esperado = {
        {"CNPJ", "11444777000161"}, {"xLgr", "AVENIDA PAULISTA"}, {"nro", "1000"}, {"xBairro", "BELA VISTA"},
        {"cMun", "3550308"},        {"xMun", "SAO PAULO"},        {"UF", "SP"},    {"CEP", "01310100"},
        {"fone", "1133334455"},     {"IE", "111222333444"},       {"indIEDest", "1"}};
    for (const auto& [tag, valor] : esperado) EXPECT_EQ(TagAtivo(dest, tag), valor) << tag << "\n" << dest;
  }
}

// "Altera" on the placed customer, new values typed, "Grava": the note then
// issued carries the row as saved (postcode, phone, state, IE), the checks
// before it read the same (a postcode of seven digits, corrected, lets the
// note go), and under Simples Nacional the item's rate is
// the one of the saved state (a customer moved from RJ to SP: the
// product's 18 %, its value at that rate).
TEST_F(VendaAtivoTelaE2E, AlteraEGravaDoClienteVaoParaANota) {
  SemearClienteECfop();
  SemearOutroCliente();
  ExecutarAtivo(banco_.dados(), "update Clientes set Cep='0453813' where cnpj='11444777000161'");
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  const struct {
    const char* nome;
    QString regime;
    const char* documento;
    std::vector<std::pair<QLineEdit* TFVendaAtivo::*, const char*>> digitado;
    std::vector<std::pair<std::string, std::string>> dest;  // tags of the note's dest
    const char *pICMS, *vICMS;  // of the item ("" none)
  } casos[] = {
      {"normal: postcode (seven digits before) and phone",
       "0",
       "11444777000161",
       {{&TFVendaAtivo::Edit21, "04538133"}, {&TFVendaAtivo::MaskEdit3, "1155556666"}},
       {{"CEP", "04538133"}, {"fone", "1155556666"}, {"UF", "SP"}, {"IE", "111222333444"}},
       "18.0000",
       "3.60"},
      {"simples: moved from RJ to SP, with another IE",
       "1",
       "33444555000181",
       {{&TFVendaAtivo::Edit17, "AVENIDA PAULISTA"},
        {&TFVendaAtivo::Edit24, "SAO PAULO"},
        {&TFVendaAtivo::Edit23, "SP"},
        {&TFVendaAtivo::Edit36, "3550308"},
        {&TFVendaAtivo::Edit21, "01310100"},
        {&TFVendaAtivo::MaskEdit3, "1144445555"},
        {&TFVendaAtivo::Edit16, "110042490114"}},
       {{"CEP", "01310100"}, {"fone", "1144445555"}, {"UF", "SP"}, {"IE", "110042490114"}, {"xMun", "SAO PAULO"},
        {"cMun", "3550308"}, {"indIEDest", "1"}},
       "18.0000",
       "3.60"},
  };
  teste::RoteiroInstalado roteiro;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TrocarRegime(c.regime);
    // An item whose group carries its rate and value.
    ExecutarAtivo(banco_.dados(), "update ProdAtivoFixo set CST_ICMS=:P0, Aliq_ICMS=18",
                  {c.regime == "0" ? "CST00" : "CST900"});
    ReabrirTela();
    DigitarVenda(*roteiro);
    if (QString(c.documento) != tela_->Edit15->text()) {
      tela_->Edit15->setText(c.documento);
      tela_->BitBtn1Click();
      ASSERT_EQ(tela_->Edit15->text(), c.documento);
    }
    QApplication::setActiveWindow(tela_);
    QTest::mouseClick(tela_->BtAltera, Qt::LeftButton);
    for (const auto& [campo, texto] : c.digitado) Digitar(tela_->*campo, texto);
    roteiro->pedidos.clear();
    roteiro->respostas = {sim, ok};  // "CONFIRMA ALTERAÇÃO", "REGISTRO GRAVADO COM SUCESSO"
    QTest::mouseClick(tela_->BtGrava, Qt::LeftButton);
    ASSERT_EQ(roteiro->pedidos.size(), 2u);
    EXPECT_EQ(roteiro->pedidos[1].mensagem.texto, QString::fromUtf8("REGISTRO GRAVADO COM SUCESSO"));

    roteiro->pedidos.clear();
    roteiro->respostas = {sim};
    QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
    for (const auto& p : roteiro->pedidos)
      if (p.mensagem.texto != QString::fromUtf8("CONFIRMA EMISSÃO")) ADD_FAILURE() << p.mensagem.texto.toStdString();
    ASSERT_FALSE(Linhas().empty());
    ASSERT_EQ(Linhas().back().first, 100);
    const QString chave = Linhas().back().second;
    const std::string dest = Destinatario(chave);
    for (const auto& [tag, valor] : c.dest) EXPECT_EQ(TagAtivo(dest, tag), valor) << tag << "\n" << dest;
    const std::string item = teste::ItensDaNota(NotaArquivada(chave)).at(0);
    EXPECT_EQ(TagAtivo(item, "pICMS"), c.pICMS) << item;
    EXPECT_EQ(TagAtivo(item, "vICMS"), c.vICMS) << item;
    roteiro->pedidos.clear();
  }
}

// A name typed over the customer on the note: leaving the field searches it
// (the person chosen goes on the note whole); "Emite" without a search puts
// the customer's name back, says so and sends nothing. The document
// emptied empties the recipient, and "Emite" then names the customer
// missing and sends nothing.
TEST_F(VendaAtivoTelaE2E, NomeDigitadoSobreClienteNuncaVaiComODocumentoDeOutro) {
  SemearClienteECfop();
  SemearMaria();
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  teste::RoteiroInstalado roteiro;
  const struct {
    const char* nome;
    std::function<void()> mudar;
    const char* mensagem;  // the start of "Emite"'s one message, which then sends nothing; or ""
    const char* cliente;   // the note's customer (after a refusal: "Emite" again), or "" none
  } casos[] = {
      {"nome e Tab",
       [&] {
         Digitar(tela_->Edit14, "MARIA");
         QTest::keyClick(tela_->Edit14, Qt::Key_Tab);
         ASSERT_TRUE(tela_->Panel19->isVisible());
         QTest::keyClick(tela_->DBGrid3, Qt::Key_Return);
         EXPECT_EQ(tela_->Edit17->text(), "RUA DAS PALMEIRAS");
       },
       "", "MARIA DA SILVA"},
      {"nome e Emite sem pesquisar", [&] { Digitar(tela_->Edit14, "MARIA DA SILVA"); },
       "O nome MARIA DA SILVA não é o do cliente do CNPJ/CPF 11444777000161: voltou ao do cadastro.",
       "CLIENTE TESTE LTDA"},
      {"documento esvaziado e Emite",
       [&] {
         Digitar(tela_->Edit15, "");
         QTest::keyClick(tela_->Edit15, Qt::Key_Tab);
         for (QLineEdit* e : {tela_->Edit14, tela_->Edit15, tela_->Edit16, tela_->Edit17, tela_->Edit21})
           EXPECT_EQ(e->text(), "");
       },
       "NECESSÁRIO SELECIONAR CLIENTE", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ReabrirTela();
    DigitarVenda(*roteiro);
    QApplication::setActiveWindow(tela_);
    const auto linhas = Linhas().size();
    ASSERT_NO_FATAL_FAILURE(c.mudar());
    if (EmiteRecusado(*roteiro, c.mensagem)) {
      if (!*c.cliente) {
        EXPECT_EQ(tela_->Edit15->text(), "");
        continue;
      }
      EXPECT_EQ(tela_->Edit14->text(), c.cliente);
      roteiro->pedidos.clear();
      roteiro->respostas = {sim};
      QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
    }
    ASSERT_EQ(Linhas().size(), linhas + 1);
    ASSERT_EQ(Linhas().back().first, 100);
    const bool maria = std::string(c.cliente) == "MARIA DA SILVA";
    EXPECT_EQ(ClienteDaLinha(Linhas().back().second),
              (QStringList{c.cliente, maria ? "52998224725" : "11444777000161"}));
    const std::string dest = Destinatario(Linhas().back().second);
    EXPECT_EQ(TagAtivo(dest, maria ? "CPF" : "CNPJ"), maria ? "52998224725" : "11444777000161") << dest;
    EXPECT_EQ(TagAtivo(dest, "xLgr"), maria ? "RUA DAS PALMEIRAS" : "AVENIDA PAULISTA") << dest;
    roteiro->pedidos.clear();
  }
}

// The DANFE's layout file missing after the authorisation: the note stays
// authorised and the screen ends as after a printed note (handed over to the
// control screen and closed, never offering "Emite" for it again); the print
// error is told.
TEST_F(VendaAtivoTelaE2E, ImpressaoFalhaDepoisDaAutorizacao) {
  SemearClienteECfop();
  const std::string faltante = pasta_ + "/sem/layout.fr3";
  ExecutarAtivo(banco_.dados(), "update ConfigNfe set LocalRave='" + QString::fromStdString(faltante) + "'");
  teste::RoteiroInstalado roteiro;
  AbrirTela();
  ClienteECfop();
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  roteiro->respostas = {sim};
  Item("TORNO", "1", "20,00");
  tela_->Edit33->setText("1");

  roteiro->pedidos.clear();
  roteiro->respostas = {sim, ok};
  tela_->BitBtn2->click();
  const auto linhas = Linhas();
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].first, 100);
  EXPECT_EQ(Proximo(), 2);
  EXPECT_EQ(danfe_.impressoes, 1);  // tried, and refused for the missing layout
  ASSERT_EQ(roteiro->pedidos.size(), 2u);
  const QString aviso = roteiro->pedidos[1].mensagem.texto;
  EXPECT_TRUE(aviso.startsWith("NF-e " + linhas[0].second + " autorizada, mas o DANFE não foi impresso:\r"))
      << aviso.toStdString();
  EXPECT_TRUE(aviso.contains(QString::fromStdString("Caminho do arquivo de impressão do DANFE \"" + faltante +
                                                    "\" inválido.")))
      << aviso.toStdString();
  // As after a printed note.
  EXPECT_EQ(controle_, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(tela_.isNull());
  EXPECT_EQ(FVendaAtivo, nullptr);
}

// Coming back to the screen keeps the reference lines; saving the customer
// writes the address too, and the screen does not close mid-edit.
// What is typed is read as written in Brazil and what the screen places is
// kept whole: a duplicate typed "1.500" is one thousand five hundred on the
// note, a value that is no number is refused naming its field and nothing is
// sent; the references appended after a full "Informações ao fisco" and a
// stored masked postcode reach the note.
TEST_F(VendaAtivoTelaE2E, DuplicataEmMilharReferenciasECepComMascaraVaoParaANota) {
  SemearClienteECfop();
  ExecutarAtivo(banco_.dados(), "update Clientes set Cep='60.000-100' where cnpj='11444777000161'");
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  teste::RoteiroInstalado roteiro;
  AbrirTela();
  DigitarVenda(*roteiro);
  EXPECT_EQ(tela_->Edit21->text(), "60.000-100");
  QApplication::setActiveWindow(tela_);
  tela_->PageControl2->setCurrentWidget(tela_->TabSheet6);
  tela_->Edit41->setText("001");
  Digitar(tela_->Edit42, "1.500");
  for (const char* valor : {"ABC", "1.50", "2,5,0"}) {
    tela_->Edit43->setText("002");
    Digitar(tela_->Edit44, valor);
    roteiro->pedidos.clear();
    roteiro->respostas = {ok};
    QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
    ASSERT_EQ(roteiro->pedidos.size(), 1u);
    EXPECT_EQ(roteiro->pedidos[0].mensagem.texto,
              QString::fromUtf8("Campo \"Valor : da 2ª duplicata\": '%1' não é um número (escreva como 1.500,00 ou "
                                "1,5)")
                  .arg(valor));
    EXPECT_TRUE(Pedidos(autoridade::TServico::Autorizacao).empty());
    EXPECT_TRUE(Linhas().empty());
    EXPECT_EQ(Proximo(), 1);
  }
  tela_->Edit43->clear();
  tela_->Edit44->clear();
  // Freight and insurance the same way: "1.50" is no amount (not 150).
  for (QLineEdit* campo : {tela_->edFrete, tela_->edSeguro}) {
    campo->setText("1.50");
    roteiro->pedidos.clear();
    roteiro->respostas = {ok};
    QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
    ASSERT_EQ(roteiro->pedidos.size(), 1u);
    EXPECT_TRUE(roteiro->pedidos[0].mensagem.texto.contains("'1.50'") &&
                roteiro->pedidos[0].mensagem.texto.contains(campo == tela_->edFrete ? "Frete" : "Seguro"))
        << roteiro->pedidos[0].mensagem.texto.toStdString();
    EXPECT_EQ(tela_->PageControl2->currentWidget(), tela_->TabSheet3);
    EXPECT_TRUE(Linhas().empty());
    campo->setText("0");
  }

  // "Informações ao fisco" typed to its limit, then both references.
  tela_->PageControl2->setCurrentWidget(tela_->TabSheet5);
  tela_->Memo3->setFocus();
  const QString digitado(995, 'A');
  QTest::keyClicks(tela_->Memo3, digitado + "BCDEFGHIJ");
  EXPECT_EQ(tela_->Memo3->toPlainText(), digitado + "BCDEF");
  const QString chave(44, '3');
  tela_->edChaveAcesso->setText(chave);
  roteiro->respostas = {ok};  // "Processo finalizado com sucesso"
  tela_->SpeedButton6Click();
  tela_->cbRefCupom->setChecked(true);
  tela_->Edit86->setText("2B");
  tela_->EdNumeroCupom->setText("123");
  tela_->EdNCOO->setText("654321");
  roteiro->respostas = {ok};  // "Documento referenciado com sucesso"
  tela_->SpeedButton8Click();
  const QString comReferencias = digitado + "BCDEF\nNF-E REFERENCIADA :" + chave + "\nCUPOM REFERENCIADO :123";
  EXPECT_EQ(tela_->Memo3->toPlainText(), comReferencias);
  tela_->Memo3->setFocus();
  tela_->Memo3->moveCursor(QTextCursor::End);
  QTest::keyClicks(tela_->Memo3, "X");
  EXPECT_EQ(tela_->Memo3->toPlainText(), comReferencias);

  roteiro->pedidos.clear();
  roteiro->respostas = {sim};
  QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
  for (const auto& p : roteiro->pedidos)
    if (p.mensagem.texto != QString::fromUtf8("CONFIRMA EMISSÃO")) ADD_FAILURE() << p.mensagem.texto.toStdString();
  ASSERT_EQ(Linhas().size(), 1u);
  ASSERT_EQ(Linhas()[0].first, 100);
  const std::string xml = NotaArquivada(Linhas()[0].second);
  EXPECT_EQ(TagAtivo(xml, "vDup"), "1500.00");
  EXPECT_EQ(TagAtivo(Destinatario(Linhas()[0].second), "CEP"), "60000100");
  const std::string fisco = TagAtivo(xml, "infAdFisco");
  EXPECT_NE(fisco.find("BCDEF;NF-E REFERENCIADA :" + chave.toStdString()), std::string::npos) << fisco;
  EXPECT_NE(fisco.find(";CUPOM REFERENCIADO :123"), std::string::npos) << fisco;
}

// The customer's change on this screen too: typed key by key, the street
// stops at its column and is stored as shown; a city placed over its
// column is refused naming the field, the change stays open and the row
// keeps what it had.
TEST_F(VendaAtivoTelaE2E, ClienteAlteradoGravaComoMostradoOuRecusa) {
  Semear("0");
  ExecutarAtivo(banco_.dados(), "insert into Clientes (Nome, cnpj, IE, Endereco, Cidade, Estado, Cep) values "
                                "('CLIENTE TESTE LTDA', '11444777000161', 'ISENTO', 'RUA VELHA', 'SAO PAULO', 'SP', "
                                "'01310100')");
  teste::RoteiroInstalado roteiro;
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  AbrirTela();
  QApplication::setActiveWindow(tela_);
  tela_->Edit15->setText("11444777000161");
  tela_->BitBtn1Click();
  tela_->BtAlteraClick();
  const QString rua = "AVENIDA ENGENHEIRO LUIZ CARLOS BERRINI NORTE CONJUNTO 1204 B";
  ASSERT_EQ(rua.size(), 60);
  Digitar(tela_->Edit17, rua);
  const QString mostrada = tela_->Edit17->text();
  EXPECT_EQ(mostrada, rua.left(LarguraDaColuna(u"Clientes", u"Endereco")));
  tela_->Edit36->setText("3550308");
  roteiro->pedidos.clear();
  roteiro->respostas = {sim, ok};
  tela_->BtGravaClick();
  ASSERT_EQ(roteiro->pedidos.size(), 2u);
  EXPECT_EQ(roteiro->pedidos[1].mensagem.texto, QString::fromUtf8("REGISTRO GRAVADO COM SUCESSO"));
  const auto linha = [this] {
    TConsulta q(banco_.dados(), "select Endereco, Cidade from Clientes");
    q.Abrir();
    return std::pair{q.Texto("Endereco"), q.Texto("Cidade")};
  };
  EXPECT_EQ(linha().first, mostrada);
  EXPECT_EQ(tela_->Edit17->text(), mostrada);

  tela_->BtAlteraClick();
  const int largura = LarguraDaColuna(u"Clientes", u"Cidade");
  const QString cidade(largura + 1, QChar(u'C'));
  tela_->Edit24->setText(cidade);
  roteiro->pedidos.clear();
  roteiro->respostas = {ok};
  tela_->BtGravaClick();
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, MensagemTextoLongo("Município", cidade, largura));
  EXPECT_EQ(linha().second, "SAO PAULO");
  EXPECT_TRUE(tela_->ClienteEmEdicao);
  EXPECT_TRUE(tela_->BtGrava->isEnabled());
  tela_->BtCancelaClick();
}

TEST_F(VendaAtivoTelaE2E, ReferenciasFicamEClienteGravaEndereco) {
  Semear("0");
  ExecutarAtivo(banco_.dados(), "insert into Clientes (Nome, cnpj, IE, Endereco, Cidade, Estado, Cep) values "
                                "('CLIENTE TESTE LTDA', '11444777000161', 'ISENTO', 'RUA VELHA', 'SAO PAULO', 'SP', "
                                "'01310100')");
  teste::RoteiroInstalado roteiro;
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  AbrirTela();
  tela_->cb1->setChecked(true);
  tela_->edChaveAcesso->setText(QString(44, '3'));
  roteiro->respostas = {ok};
  tela_->SpeedButton6Click();
  const QString linha = "NF-E REFERENCIADA :" + QString(44, '3');
  EXPECT_EQ(tela_->Memo3->toPlainText(), linha);
  tela_->FormActivate();
  EXPECT_EQ(tela_->Memo3->toPlainText(), linha);

  tela_->Edit15->setText("11444777000161");
  tela_->BitBtn1Click();
  EXPECT_EQ(tela_->Edit52->text(), "2");
  tela_->BtAlteraClick();
  roteiro->pedidos.clear();
  roteiro->respostas = {ok};
  tela_->close();
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, QString::fromUtf8("ANTES DE SAIR, SALVE OU CANCELE...."));
  EXPECT_TRUE(tela_->isVisible());

  tela_->Edit17->setText("RUA NOVA");
  tela_->Edit18->setText("55");
  tela_->Edit20->setText("CENTRO");
  tela_->Edit24->setText("CAMPINAS");
  tela_->Edit36->setText("3509502");
  roteiro->respostas = {sim, ok};
  tela_->BtGrava->setEnabled(true);
  tela_->BtGravaClick();
  TConsulta q(banco_.dados(), "select * from Clientes");
  q.Abrir();
  EXPECT_EQ(q.Texto("Endereco"), "RUA NOVA");
  EXPECT_EQ(q.Texto("Numero"), "55");
  EXPECT_EQ(q.Texto("Bairro"), "CENTRO");
  EXPECT_EQ(q.Texto("Cidade"), "CAMPINAS");
  EXPECT_EQ(q.Inteiro("CodigoMun"), 3509502);
  EXPECT_FALSE(tela_->ClienteEmEdicao);
}

// The recipient's state, IE or address typed over the placed customer's:
// "Emite" names the field and sends nothing; "Altera" then "Cancela" puts
// the saved row back in the fields; a state saved by "Grava" is the note's,
// and a CFOP or destination of another state's operation is refused. Each
// note sent writes one state, for which its destination, CFOP and rate are
// reckoned (Simples Nacional: 12 % towards a contributor of another state,
// the product's 18 % inside it; the normal regime keeps the product's).
TEST_F(VendaAtivoTelaE2E, EstadoDoDestinatarioUmSoNaNota) {
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  teste::RoteiroInstalado roteiro;
  Semear("0");
  auto altera = [this] { QTest::mouseClick(tela_->BtAltera, Qt::LeftButton); };
  auto cancela = [this] { QTest::mouseClick(tela_->BtCancela, Qt::LeftButton); };
  auto grava = [&] {
    roteiro->respostas = {sim, ok};  // "CONFIRMA ALTERAÇÃO", "REGISTRO GRAVADO COM SUCESSO"
    QTest::mouseClick(tela_->BtGrava, Qt::LeftButton);
    roteiro->pedidos.clear();
  };
  auto paraSP = [this] {
    Digitar(tela_->Edit24, "SAO PAULO");
    Digitar(tela_->Edit23, "SP");
    Digitar(tela_->Edit36, "3550308");
  };
  auto paraRJ = [this] {
    Digitar(tela_->Edit24, "RIO DE JANEIRO");
    Digitar(tela_->Edit23, "RJ");
    Digitar(tela_->Edit36, "3304557");
  };
  // The fields as the saved row of the customer in RJ (OUTRO CLIENTE SA) or SP.
  auto conferirCampos = [this](const char* uf, const char* ie) {
    EXPECT_EQ(tela_->Edit23->text(), uf);
    EXPECT_EQ(tela_->Edit16->text(), ie);
    EXPECT_EQ(tela_->Edit24->text(), std::string(uf) == "RJ" ? "RIO DE JANEIRO" : "SAO PAULO");
    EXPECT_EQ(tela_->Edit36->text(), std::string(uf) == "RJ" ? "3304557" : "3550308");
  };
  struct Emissao {
    std::function<void()> antes;
    const char* recusa;  // the start of "Emite"'s one message (nothing sent); "" authorised
    const char *uf = "", *ie = "", *idDest = "", *cfop = "", *pICMS = "";  // of the authorised note
  };
  const struct Caso {
    const char* nome;
    QString regime;
    const char* documento;
    int cfop;  // in the nature-of-operation list: 0 "5.551", 1 "6.551"
    std::function<void()> preparar;  // before the CFOP and the item
    std::vector<Emissao> emissoes;
  } casos[] = {
      {"normal: RJ customer, SP typed, Altera/Cancela", "0", "33444555000181", 1, paraSP,
       {{{}, "O campo Município mostra \"SAO PAULO\", mas o cadastro de OUTRO CLIENTE SA tem \"RIO DE JANEIRO\""},
        {[&] {
           altera();
           cancela();
           conferirCampos("RJ", "81234567");
         },
         "", "RJ", "81234567", "2", "6551", "18.0000"}}},
      {"simples: RJ customer, SP typed, Altera/Cancela, the destination chosen", "1", "33444555000181", 1, paraSP,
       {{{}, "O campo Município mostra \"SAO PAULO\""},
        {[&] {
           altera();
           cancela();
           conferirCampos("RJ", "81234567");
         },
         "Destino da Operação: operação interna, mas o destinatário é de RJ e o emitente de SP"},
        {[this] { tela_->ComboBox8->setCurrentIndex(1); }, "", "RJ", "81234567", "2", "6551", "12.0000"}}},
      {"normal: SP customer, IE and state typed after Altera, Cancela", "0", "11444777000161", 0,
       [&] {
         altera();
         Digitar(tela_->Edit16, "99999999");
         Digitar(tela_->Edit23, "RJ");
         cancela();
         conferirCampos("SP", "111222333444");
       },
       {{{}, "", "SP", "111222333444", "1", "5551", "18.0000"}}},
      {"simples: SP customer, IE and state typed after Altera, Cancela", "1", "11444777000161", 0,
       [&] {
         altera();
         Digitar(tela_->Edit16, "99999999");
         Digitar(tela_->Edit23, "RJ");
         cancela();
         conferirCampos("SP", "111222333444");
       },
       {{{}, "", "SP", "111222333444", "1", "5551", "18.0000"}}},
      {"simples: SP customer, IE typed without Altera", "1", "11444777000161", 0, {},
       {{[this] { Digitar(tela_->Edit16, "99999999"); },
         "O campo IE mostra \"99999999\", mas o cadastro de CLIENTE TESTE LTDA tem \"111222333444\""}}},
      {"normal: SP customer moved to RJ by Grava, CFOP of an internal sale", "0", "11444777000161", 0,
       [&] {
         altera();
         paraRJ();
         grava();
       },
       {{{}, "CFOP 5.551 é de operação interna, mas o destinatário é de RJ e o emitente de SP"}}},
      {"simples: SP customer moved to RJ by Grava, CFOP of an internal sale", "1", "11444777000161", 0,
       [&] {
         altera();
         paraRJ();
         grava();
       },
       {{{}, "CFOP 5.551 é de operação interna, mas o destinatário é de RJ e o emitente de SP"}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TrocarRegime(c.regime);
    TConsulta(banco_.dados(), "delete from Clientes").Executar();
    TConsulta(banco_.dados(), "delete from CADCFOP").Executar();
    SemearCfopsEClientes();
    ExecutarAtivo(banco_.dados(), "update ProdAtivoFixo set CST_ICMS=:P0, Aliq_ICMS=18 where Codigo=1",
                  {c.regime == "0" ? "CST00" : "CST900"});
    ReabrirTela();
    QApplication::setActiveWindow(tela_);
    tela_->Edit15->setText(c.documento);
    tela_->BitBtn1Click();
    ASSERT_EQ(tela_->Edit15->text(), c.documento);
    if (c.preparar) c.preparar();
    tela_->Dbl1Enter();
    tela_->Dbl1Click(c.cfop);
    roteiro->respostas = {sim};
    Item("TORNO", "1", "20,00");
    tela_->Edit33->setText("1");
    for (const Emissao& e : c.emissoes) {
      if (e.antes) {
        ASSERT_NO_FATAL_FAILURE(e.antes());
      }
      const auto linhas = Linhas().size();
      if (EmiteRecusado(*roteiro, e.recusa)) continue;
      for (const auto& p : roteiro->pedidos)
        if (p.mensagem.texto != QString::fromUtf8("CONFIRMA EMISSÃO")) ADD_FAILURE() << p.mensagem.texto.toStdString();
      ASSERT_EQ(Linhas().size(), linhas + 1);
      ASSERT_EQ(Linhas().back().first, 100);
      const std::string xml = NotaArquivada(Linhas().back().second);
      const std::string dest = Destinatario(Linhas().back().second);
      const std::string item = teste::ItensDaNota(xml).at(0);
      EXPECT_EQ(TagAtivo(dest, "UF"), e.uf) << dest;
      EXPECT_EQ(TagAtivo(dest, "IE"), e.ie) << dest;
      EXPECT_EQ(TagAtivo(xml, "idDest"), e.idDest);
      EXPECT_EQ(TagAtivo(item, "CFOP"), e.cfop) << item;
      EXPECT_EQ(TagAtivo(item, "pICMS"), e.pICMS) << item;
    }
  }
}

// The CFOP picked from the nature-of-operation list fills the header whole
// ("5.551"), and the note of a sale then carries its approximate taxes: the
// items' and the note's vTotTrib and the sentence of the additional
// information, in both regimes.
TEST_F(VendaAtivoTelaE2E, CfopDaListaInteiroNoCabecalhoEImpostosAproximados) {
  SemearClienteECfop();
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim);
  teste::RoteiroInstalado roteiro;
  for (const QString regime : {"0", "1"}) {
    SCOPED_TRACE(regime.toStdString());
    TrocarRegime(regime);
    ReabrirTela();
    DigitarVenda(*roteiro);
    EXPECT_EQ(tela_->EdtCfopInicial->text(), "5.551");
    EXPECT_EQ(tela_->edtCfopItem->text(), "5.551");
    roteiro->respostas = {sim};
    QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
    for (const auto& p : roteiro->pedidos)
      if (p.mensagem.texto != QString::fromUtf8("CONFIRMA EMISSÃO")) ADD_FAILURE() << p.mensagem.texto.toStdString();
    roteiro->pedidos.clear();
    ASSERT_EQ(Linhas().back().first, 100);
    const std::string xml = NotaArquivada(Linhas().back().second);
    // TORNO MECANICO, 20.00 at 10 + 18 + 0 %.
    EXPECT_EQ(TagAtivo(teste::ItensDaNota(xml).at(0), "vTotTrib"), "5.60") << xml;
    EXPECT_EQ(TagAtivo(teste::BlocosXml(xml, "ICMSTot").at(0), "vTotTrib"), "5.60") << xml;
    EXPECT_EQ(TagAtivo(xml, "infCpl"),
              "Val Aprox dos Trib. Fed. R$ 2,00(10%), Trib. Est. R$ 3,60(18%), Trib. Mun. R$ 0,00(0%)Fonte: IBPT");
  }
}

// Two items with discounts, freight and insurance typed on the screen, for
// each choice of "Tipo de Frete" and in both regimes: the note carries the
// discounts, the freight and insurance shared by the items' values, and its
// value (with the substitution of the normal regime's item and the IPI of
// the Simples Nacional's) is what "Total da Nota Fiscal" showed before
// "Emite", and the payment; its freight is the choice made and its time of
// emission the time it was issued.
TEST_F(VendaAtivoTelaE2E, DescontoFreteSeguroETipoDeFreteNaNota) {
  SemearClienteECfop();
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim);
  teste::RoteiroInstalado roteiro;
  const struct {
    QString regime;
    const char* total;  // the screen's, and the note's vNF
  } regimes[] = {
      // 100.00 - 10.00 + 5.00 + 2.00; the first item's ICMS 18 % of 29.10
      // (30.00 - 3.00 + 1.50 + 0.60) is 5.24, its substitution 18 % of
      // 1.5 x 30.00 less that: 2.86.
      {"0", "99,86"},
      // The first item's IPI 10 % of 28.50 (30.00 - 3.00 + 1.50): 2.85.
      {"1", "99,85"},
  };
  const struct {
    int indice;  // in "Tipo de Frete"
    const char* modFrete;
  } fretes[] = {{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "9"}};
  for (const auto& r : regimes) {
    TrocarRegime(r.regime);
    if (r.regime == "0")
      ExecutarAtivo(banco_.dados(), "update ProdAtivoFixo set CST_ICMS='CST10', ICMS_Pauta=30 where Codigo=1");
    else
      ExecutarAtivo(banco_.dados(), "update ProdAtivoFixo set CST_IPI='ipi50', Aliq_IPI=10 where Codigo=1");
    for (const auto& f : fretes) {
      SCOPED_TRACE(r.regime.toStdString() + " / " + f.modFrete);
      ReabrirTela();
      ClienteECfop();
      roteiro->respostas = {sim, sim};
      tela_->edDesconto->setText("2,00");
      Item("TORNO", "1,5", "20,00");
      tela_->edDesconto->setText("1,00");
      Item("CADEIRA", "7", "10,00");
      tela_->Edit33->setText("1");
      Digitar(tela_->edFrete, "5,00");
      Digitar(tela_->edSeguro, "2,00");
      tela_->ComboBox6->setCurrentIndex(f.indice);
      EXPECT_EQ(tela_->lbTotalDescontos->text(), "10,00");
      const QString total = tela_->Edit25->text();
      EXPECT_EQ(total, r.total);
      roteiro->pedidos.clear();
      roteiro->respostas = {sim};
      QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
      for (const auto& p : roteiro->pedidos)
        if (p.mensagem.texto != QString::fromUtf8("CONFIRMA EMISSÃO")) ADD_FAILURE() << p.mensagem.texto.toStdString();
      ASSERT_EQ(Linhas().back().first, 100);
      const std::string xml = NotaArquivada(Linhas().back().second);
      const std::string totais = teste::BlocosXml(xml, "ICMSTot").at(0);
      const std::string vNF = QString(total).replace(',', '.').toStdString();
      EXPECT_EQ(TagAtivo(totais, "vDesc"), "10.00") << totais;
      EXPECT_EQ(TagAtivo(totais, "vFrete"), "5.00") << totais;
      EXPECT_EQ(TagAtivo(totais, "vSeg"), "2.00") << totais;
      EXPECT_EQ(TagAtivo(totais, "vNF"), vNF) << totais;
      EXPECT_EQ(TagAtivo(teste::BlocosXml(xml, "detPag").at(0), "vPag"), vNF);
      const auto itens = teste::ItensDaNota(xml);
      ASSERT_EQ(itens.size(), 2u);
      const std::pair<const char*, const char*> partes[] = {{"vFrete", "1.50"}, {"vSeg", "0.60"}, {"vDesc", "3.00"}};
      for (const auto& [tag, valor] : partes) EXPECT_EQ(TagAtivo(itens[0], tag), valor) << itens[0];
      EXPECT_EQ(TagAtivo(xml, "modFrete"), f.modFrete);
      EXPECT_EQ(TagAtivo(xml, "dhEmi"), "2024-03-10T12:00:00-03:00");
      teste::ConferirNotaArquivadaEscrita(banco_.dados(), Linhas().back().second);
    }
  }
}

// Every money and quantity field typed key by key keeps what is typed. Its
// text is read as written ("1.500" fifteen hundred, "1,5" one and a half;
// the volumes, a count, take only whole numbers) when the field is left and
// again when it is used ("Adiciona", "Emite");
// a text that is no amount ("1.50", "2.5", "-1") is refused once, naming
// the field, which keeps showing it, and nothing is added or sent from it.
TEST_F(VendaAtivoTelaE2E, ValoresDigitadosLidosComoEscritos) {
  SemearClienteECfop();
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), nao = QVariant::fromValue(TResultadoModal::Nao),
                 ok = QVariant::fromValue(TResultadoModal::Ok);
  teste::RoteiroInstalado roteiro;
  AbrirTela();
  DigitarVenda(*roteiro);
  QApplication::setActiveWindow(tela_);
  auto item = [this](const QString& qtde, const QString& valor, const QString& desconto) {
    tela_->PageControl2->setCurrentWidget(tela_->TabSheet2);
    tela_->Edit11->setText("TORNO");
    tela_->BitBtn7Click();
    tela_->EdtQtde->setText(qtde);
    tela_->EdtValorUnit->setText(valor);
    tela_->edDesconto->setText(desconto);
  };
  auto ultimo = [this](Currency TItemVendaAtivo::*membro) {
    return tela_->MtbItensAtivo.empty() ? Currency() : tela_->MtbItensAtivo.back().*membro;
  };
  // The note's amounts typed: what the screen's total (the builder's vNF)
  // grows by.
  Currency semFrete;
  auto nota = [&] {
    for (QLineEdit* e : {tela_->edFrete, tela_->edSeguro}) e->setText("0");
    for (QLineEdit* e : {tela_->Edit37, tela_->Edit38, tela_->Edit41, tela_->Edit42}) e->clear();
    semFrete = DeReal(LerNumeroTela(tela_->Edit25->text()));
  };
  auto duplicata = [&] {
    nota();
    tela_->Edit41->setText("001");
  };
  auto acrescimo = [&] { return DeReal(LerNumeroTela(tela_->Edit25->text())) - semFrete; };
  const std::size_t itens = tela_->MtbItensAtivo.size();
  const struct Campo {
    QLineEdit* campo;
    const char* nome;  // as the refusal names it
    std::function<void()> preparar;
    QWidget* sair;      // where the person goes from the field
    QPushButton* usar;  // what reads the field again
    std::function<Currency()> lido;  // empty: not shown by the screen
    bool inteiro = false;            // a count: only the whole amounts are read
  } campos[] = {
      {tela_->EdtQtde, "QUANTIDADE", [&] { item("1", "20,00", "0,00"); }, tela_->Edit11, tela_->BitBtn8,
       [&] { return ultimo(&TItemVendaAtivo::Qtde); }},
      {tela_->EdtValorUnit, "VALOR", [&] { item("1", "20,00", "0,00"); }, tela_->Edit11, tela_->BitBtn8,
       [&] { return ultimo(&TItemVendaAtivo::ValorUnit); }},
      {tela_->edDesconto, "DESCONTO", [&] { item("1", "2.000,00", "0,00"); }, tela_->Edit11, tela_->BitBtn8,
       [&] { return ultimo(&TItemVendaAtivo::Desconto); }},
      {tela_->edFrete, "(R$) Frete", nota, tela_->Edit22, tela_->BitBtn2, acrescimo},
      {tela_->edSeguro, "(R$) Seguro", nota, tela_->Edit22, tela_->BitBtn2, acrescimo},
      {tela_->Edit42, "Valor : da 1ª duplicata", duplicata, tela_->Edit43, tela_->BitBtn2, {}},
      {tela_->Edit37, "PESO LÍQUIDO", nota, tela_->Edit34, tela_->BitBtn2, {}},
      {tela_->Edit38, "PESO BRUTO", nota, tela_->Edit34, tela_->BitBtn2, {}},
      {tela_->Edit33, "QUANTIDADE", nota, tela_->Edit34, tela_->BitBtn2, {}, true},
  };
  for (const Campo& c : campos) {
    const bool doItem = c.usar == tela_->BitBtn8;
    for (const teste::TValorDigitado& x : teste::ValoresDigitados()) {
      SCOPED_TRACE(std::string(c.nome) + " <- " + x.digitado);
      const std::optional<Currency> valor = x.LidoComo(c.inteiro);
      // (a text refused before leaves no message behind when the focus moves)
      c.campo->clear();
      c.preparar();
      Digitar(c.campo, x.digitado);
      EXPECT_EQ(c.campo->text(), x.digitado);
      const QString recusa = "Campo \"" + QString::fromUtf8(c.nome) + "\": '" + x.digitado + "'";
      roteiro->pedidos.clear();
      roteiro->respostas.clear();
      if (!valor) roteiro->respostas = {ok};
      c.sair->setFocus();
      QCoreApplication::processEvents();
      QStringList saida;
      for (const auto& p : roteiro->pedidos) saida << p.mensagem.texto;
      if (valor) {
        EXPECT_TRUE(saida.isEmpty()) << saida.join('|').toStdString();
      } else {
        ASSERT_EQ(saida.size(), 1);
        EXPECT_TRUE(saida[0].startsWith(recusa)) << saida[0].toStdString();
        EXPECT_EQ(c.campo->text(), x.digitado);
        EXPECT_EQ(QApplication::focusWidget(), c.campo);
      }
      // Used: the item confirmed, the note not ("CONFIRMA EMISSÃO": No).
      const std::size_t antes = tela_->MtbItensAtivo.size();
      roteiro->pedidos.clear();
      roteiro->respostas = {valor ? (doItem ? sim : nao) : ok};
      QTest::mouseClick(c.usar, Qt::LeftButton);
      QCoreApplication::processEvents();
      QStringList uso;
      for (const auto& p : roteiro->pedidos) uso << p.mensagem.texto;
      roteiro->respostas.clear();
      ASSERT_EQ(uso.size(), 1) << uso.join('|').toStdString();
      if (valor) {
        EXPECT_EQ(uso[0], doItem ? QStringLiteral("CONFIRMA PRODUTO") : QString::fromUtf8("CONFIRMA EMISSÃO"));
        EXPECT_EQ(tela_->MtbItensAtivo.size(), antes + (doItem ? 1 : 0));
        if (c.lido) {
          EXPECT_EQ(c.lido(), *valor);
        }
      } else {
        EXPECT_TRUE(uso[0].startsWith(recusa)) << uso[0].toStdString();
        EXPECT_EQ(tela_->MtbItensAtivo.size(), antes);
        EXPECT_EQ(c.campo->text(), x.digitado);
      }
      EXPECT_TRUE(Pedidos(autoridade::TServico::Autorizacao).empty());
      EXPECT_TRUE(Linhas().empty());
      c.campo->clear();
    }
  }
  // each of the three item fields added one item per text read
  const auto lidos = std::count_if(teste::ValoresDigitados().begin(), teste::ValoresDigitados().end(),
                                   [](const teste::TValorDigitado& x) { return x.valor.has_value(); });
  EXPECT_EQ(tela_->MtbItensAtivo.size(), itens + 3 * static_cast<std::size_t>(lidos));
}

// A small freight over items of very different values: every item's share
// is at least zero and they add up to it; the note is authorised.
TEST_F(VendaAtivoTelaE2E, FretePequenoSobreItensDesiguaisAutorizado) {
  SemearClienteECfop();
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim);
  teste::RoteiroInstalado roteiro;
  AbrirTela();
  ClienteECfop();
  roteiro->respostas = {sim, sim, sim, sim, sim, sim, sim};
  for (int i = 0; i < 6; ++i) Item("TORNO", "1", "1,00");
  Item("CADEIRA", "1", "0,01");
  ASSERT_EQ(tela_->MtbItensAtivo.size(), 7u);
  tela_->Edit33->setText("1");
  QApplication::setActiveWindow(tela_);
  Digitar(tela_->edFrete, "0,10");
  roteiro->pedidos.clear();
  roteiro->respostas = {sim};
  QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
  for (const auto& p : roteiro->pedidos)
    if (p.mensagem.texto != QString::fromUtf8("CONFIRMA EMISSÃO")) ADD_FAILURE() << p.mensagem.texto.toStdString();
  ASSERT_EQ(Linhas().size(), 1u);
  ASSERT_EQ(Linhas()[0].first, 100);
  const std::string xml = NotaArquivada(Linhas()[0].second);
  teste::ConferirPartesDosItens(xml, "vFrete", 0.1_moeda);
  EXPECT_EQ(TagAtivo(teste::BlocosXml(xml, "ICMSTot").at(0), "vFrete"), "0.10");
  teste::ConferirTotaisEscritos(xml);
}

// A discount at or above the unit value leaves the item nothing to be sold
// for: "Adiciona" refuses it, as the product sale does, and adds nothing.
TEST_F(VendaAtivoTelaE2E, DescontoDoValorDoItemRecusado) {
  SemearClienteECfop();
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  teste::RoteiroInstalado roteiro;
  AbrirTela();
  ClienteECfop();
  for (const char* desconto : {"20,00", "25,00"}) {
    SCOPED_TRACE(desconto);
    roteiro->pedidos.clear();
    roteiro->respostas = {ok};
    tela_->edDesconto->setText(desconto);
    Item("TORNO", "1", "20,00");
    ASSERT_EQ(roteiro->pedidos.size(), 1u);
    EXPECT_EQ(roteiro->pedidos[0].mensagem.texto,
              QString::fromUtf8("Valor desconto não pode ser maior e/ou igual ao valor do produto"));
    EXPECT_TRUE(tela_->MtbItensAtivo.empty());
  }
  roteiro->respostas = {sim};
  tela_->edDesconto->setText("19,99");
  Item("TORNO", "1", "20,00");
  ASSERT_EQ(tela_->MtbItensAtivo.size(), 1u);
  EXPECT_EQ(tela_->MtbItensAtivo[0].Desconto, 19.99_moeda);
}

}  // namespace
}  // namespace vizu

namespace vizu {
namespace {

// Each card brand chosen in the card data dialog, the first and the last
// included, reaches the authorised note as chosen, for a credit and a debit
// card: the payment picked in its list with the keys, the real dialog shown
// and answered through its own fields, then the list left by Tab. The
// dialog taking the focus is no leaving of the list: its answer stands. The
// dialog closed without its data is no brand: leaving the payment says so
// and puts cash back, and the note is paid in cash.
TEST_F(VendaAtivoTelaE2E, BandeiraDoCartaoEscolhidaChegaANota) {
  SemearClienteECfop();
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  teste::RoteiroInstalado roteiro;
  const struct {
    const char* pagamento;  // in "Forma de Pagamento"
    const char* bandeira;   // chosen in the dialog; null: closed without data
    const char* integracao;
    const char *tPag, *tBand, *tpIntegra;
  } casos[] = {
      {"03-Cartão de Crédito", "01-Visa", "1-Pagamento Integrado com sistema de automação", "03", "01", "1"},
      {"04-Cartão de Débito", "01-Visa", nullptr, "04", "01", "2"},
      {"03-Cartão de Crédito", "02-Mastercard", nullptr, "03", "02", "2"},
      {"04-Cartão de Débito", "27-Ticket", nullptr, "04", "27", "2"},
      {"04-Cartão de Débito", "99-Outros", nullptr, "04", "99", "2"},
      {"03-Cartão de Crédito", "99-Outros", nullptr, "03", "99", "2"},
      {"03-Cartão de Crédito", nullptr, nullptr, "01", "<ausente>", "<ausente>"},
  };
  // The dialogs run for real.
  modal_ = [](QDialog& d) { d.exec(); };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.pagamento) + " / " + (c.bandeira ? c.bandeira : "sem dados"));
    ReabrirTela();
    DigitarVenda(*roteiro);
    QApplication::setActiveWindow(tela_);
    tela_->PageControl1->setCurrentWidget(tela_->TabSheet1);
    teste::RespostaAJanela resposta(teste::RespostaAJanela::De<TfrmDadosCartao>([&](TfrmDadosCartao& cartao) {
      if (c.bandeira == nullptr) {
        QTest::mouseClick(cartao.Image1, Qt::LeftButton);
        return;
      }
      if (c.integracao != nullptr)
        teste::EscolherPeloTeclado(*cartao.cbIntegracaoCartao, QString::fromUtf8(c.integracao));
      cartao.edtCnpjInstituicao->setFocus();
      QTest::keyClicks(cartao.edtCnpjInstituicao, "01027058000191");
      teste::EscolherPeloTeclado(*cartao.cbCodBandeira, QString::fromUtf8(c.bandeira) + "\t");
      cartao.edtCodAutorizacao->setFocus();
      QTest::keyClicks(cartao.edtCodAutorizacao, "AUT123");
      roteiro->respostas = {sim};  // "Confirma os dados? "
      QTest::mouseClick(cartao.SpeedButton1, Qt::LeftButton);
    }));
    roteiro->pedidos.clear();
    teste::EscolherPeloTeclado(*tela_->cbPag, QString::fromUtf8(c.pagamento));
    EXPECT_EQ(resposta.respondidas, 1);
    // While the dialog was open nothing was said but its question.
    for (const auto& p : roteiro->pedidos)
      if (p.mensagem.texto != "Confirma os dados? ") ADD_FAILURE() << p.mensagem.texto.toStdString();
    EXPECT_EQ(tela_->cbPag->currentText(), QString::fromUtf8(c.pagamento));
    roteiro->pedidos.clear();
    roteiro->respostas = {ok};
    // Back in the list once the dialog is gone; then the list is left.
    ASSERT_NO_FATAL_FAILURE(teste::AtivaDeNovoCom(*tela_, *tela_->cbPag));
    QTest::keyClick(tela_->cbPag, Qt::Key_Tab);
    EXPECT_FALSE(tela_->cbPag->hasFocus());
    if (c.bandeira != nullptr) {
      EXPECT_TRUE(roteiro->pedidos.empty()) << roteiro->pedidos[0].mensagem.texto.toStdString();
      EXPECT_EQ(tela_->cbPag->currentText(), QString::fromUtf8(c.pagamento));
    } else {
      ASSERT_EQ(roteiro->pedidos.size(), 1u);
      EXPECT_TRUE(roteiro->pedidos[0].mensagem.texto.startsWith(
          QString::fromUtf8("Selecionado Cartão, no entanto, não foi definido os dados")));
      EXPECT_EQ(tela_->cbPag->currentText(), "01-Dinheiro");
    }
    const std::string xml = EmitidaPelaTela(*roteiro);
    ASSERT_FALSE(xml.empty());
    const std::string pag = teste::BlocosXml(xml, "detPag").at(0);
    EXPECT_EQ(TagAtivo(pag, "tPag"), c.tPag) << pag;
    EXPECT_EQ(TagAtivo(pag, "tpIntegra"), c.tpIntegra) << pag;
    EXPECT_EQ(TagAtivo(pag, "tBand"), c.tBand) << pag;
    EXPECT_EQ(TagAtivo(pag, "CNPJ"), c.bandeira ? "01027058000191" : "<ausente>") << pag;
    EXPECT_EQ(TagAtivo(pag, "cAut"), c.bandeira ? "AUT123" : "<ausente>") << pag;
  }
  modal_ = nullptr;
}

// "04-Cartão de Débito" picked with the keys: its real dialog opens on its
// first field (Enter there moves on, it does not close the dialog) and is
// closed by Escape; "Emite" at once by its key (Alt+E) sends nothing and
// tells the product sale's refusal once, the list keeping the card.
// "99-Outros" asks its description: cancelled, "Emite" refuses; typed, the
// authorised note names the payment by it (xPag of the stored XML).
TEST_F(VendaAtivoTelaE2E, CartaoFechadoPorEscEPagamento99PeloEmite) {
  SemearClienteECfop();
  const QVariant ok = QVariant::fromValue(TResultadoModal::Ok);
  teste::RoteiroInstalado roteiro;
  // The dialogs run for real.
  modal_ = [](QDialog& d) { d.exec(); };
  struct TFim {
    std::function<void(QDialog&)>& modal;
    ~TFim() { modal = nullptr; }
  } fim{modal_};
  ReabrirTela();
  DigitarVenda(*roteiro);
  QApplication::setActiveWindow(tela_);
  tela_->PageControl1->setCurrentWidget(tela_->TabSheet1);
  {
    teste::RespostaAJanela resposta(teste::RespostaAJanela::De<TfrmDadosCartao>([&](TfrmDadosCartao& cartao) {
      EXPECT_EQ(QApplication::focusWidget(), cartao.cbIntegracaoCartao);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      ASSERT_TRUE(cartao.isVisible()) << "Enter fechou o diálogo";
      EXPECT_EQ(QApplication::focusWidget(), cartao.edtCnpjInstituicao);
      QTest::keyClick(&cartao, Qt::Key_Escape);
    }));
    teste::EscolherPeloTeclado(*tela_->cbPag, QString::fromUtf8("04-Cartão de Débito"));
    EXPECT_EQ(resposta.respondidas, 1);
  }
  EXPECT_TRUE(roteiro->pedidos.empty()) << roteiro->pedidos[0].mensagem.texto.toStdString();
  ASSERT_NO_FATAL_FAILURE(teste::AtivaDeNovoCom(*tela_, *tela_->cbPag));
  const auto linhas = Linhas().size();
  const auto envios = Pedidos(autoridade::TServico::Autorizacao).size();
  roteiro->respostas = {ok};
  QTest::keyClick(tela_->cbPag, Qt::Key_E, Qt::AltModifier);
  // The key's click comes a moment later, as the button shows it pressed.
  for (int i = 0; i < 100 && roteiro->pedidos.empty(); ++i) QTest::qWait(20);
  QCoreApplication::processEvents();
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  EXPECT_EQ(roteiro->pedidos[0].mensagem.texto,
            QString::fromUtf8("Selecionado Cartão, no entanto, não foi definido os dados\r\nOperação não permitida"));
  EXPECT_EQ(Linhas().size(), linhas);
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios);
  EXPECT_EQ(tela_->cbPag->currentText(), QString::fromUtf8("04-Cartão de Débito"));
  EXPECT_TRUE(tela_->cbPag->hasFocus());

  {
    teste::RespostaAJanela resposta(teste::RespostaAJanela::De<TfrmDescFormaPagto_99>(
        [](TfrmDescFormaPagto_99& p) { QTest::mouseClick(p.SpeedButton2, Qt::LeftButton); }));
    teste::EscolherPeloTeclado(*tela_->cbPag, "99-Outros");
    EXPECT_EQ(resposta.respondidas, 1);
  }
  ASSERT_NO_FATAL_FAILURE(teste::AtivaDeNovoCom(*tela_, *tela_->cbPag));
  EXPECT_TRUE(EmiteRecusado(*roteiro, "Necessário descrição do pagamento"));
  {
    teste::RespostaAJanela resposta(teste::RespostaAJanela::De<TfrmDescFormaPagto_99>([](TfrmDescFormaPagto_99& p) {
      QTest::keyClicks(p.edtDescricao, "permuta de bens");
      QTest::mouseClick(p.SpeedButton1, Qt::LeftButton);
    }));
    teste::EscolherPeloTeclado(*tela_->cbPag, "01-Dinheiro");
    teste::EscolherPeloTeclado(*tela_->cbPag, "99-Outros");
    EXPECT_EQ(resposta.respondidas, 1);
  }
  ASSERT_NO_FATAL_FAILURE(teste::AtivaDeNovoCom(*tela_, *tela_->cbPag));
  const std::string xml = EmitidaPelaTela(*roteiro);
  ASSERT_FALSE(xml.empty());
  const std::string pag = teste::BlocosXml(xml, "detPag").at(0);
  EXPECT_EQ(TagAtivo(pag, "tPag"), "99") << pag;
  EXPECT_EQ(TagAtivo(pag, "xPag"), "PERMUTA DE BENS") << pag;
}

// "Data e hora de saída" unchecked: the exit offered is the minute the
// screen opened. Left so, it lies before the emission and nothing is sent:
// told, naming the field, which gets the focus. An exit the emission
// passed while the confirmation was open is refused after it, nothing
// sent either. One at or after the emission goes, as shown.
TEST_F(VendaAtivoTelaE2E, SaidaAnteriorAEmissaoNaoEhEnviada) {
  SemearClienteECfop();
  // The screen opens at 11:58 in São Paulo (the computer's clock in its own
  // zone); the note is emitted at 12:00.
  const TDateTime sp = EncodeDateTime(2024, 3, 10, 11, 58, 0, 0);
  DefinirRelogio([relogio = IncMinute(sp, 180 - MinutosAteUTC(FusoHorarioSistema()))] { return relogio; });
  struct TRestaurar {
    ~TRestaurar() { DefinirRelogio({}); }
  } restaurar;
  teste::RoteiroInstalado roteiro;
  auto emissao = std::make_shared<QDateTime>();
  const struct {
    const char* nome;
    const char* minuto;     // typed over the exit's minute; null: left as offered
    int esperaNaPergunta;   // minutes the confirmation stays open
    const char* recusa;     // null: authorised
  } casos[] = {
      {"deixada como oferecida", nullptr, 0, "Data e hora de saída anterior à data e hora de emissão"},
      {"depois da emissão", "01", 0, nullptr},
      {"passada durante a pergunta", "01", 2, "Data e hora de saída anterior à data e hora de emissão"},
  };
  // The rows of notes stored to be sent (a number taken for the sale is
  // no note).
  auto guardadas = [this] {
    int n = 0;
    for (const auto& [status, chave] : Linhas()) n += status != 0 ? 1 : 0;
    return n;
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ReabrirTela();
    *emissao = QDateTime(QDate(2024, 3, 10), QTime(12, 0));
    tela_->Montador().Relogio = [emissao] { return *emissao; };
    roteiro->aoPerguntar = [emissao, espera = c.esperaNaPergunta](const TPedidoMensagem& p) {
      if (p.texto == QString::fromUtf8("CONFIRMA EMISSÃO")) *emissao = emissao->addSecs(60 * espera);
    };
    DigitarVenda(*roteiro);
    QApplication::setActiveWindow(tela_);
    tela_->PageControl1->setCurrentWidget(tela_->TabSheet1);
    tela_->CheckBox1->setFocus();
    QTest::keyClick(tela_->CheckBox1, Qt::Key_Space);
    ASSERT_FALSE(tela_->CheckBox1->isChecked());
    EXPECT_EQ(tela_->DTDataSaida->text(), "10/03/2024 11:58");
    if (c.minuto != nullptr) {
      for (const auto& [secao, texto] :
           {std::pair{QDateTimeEdit::HourSection, "12"}, {QDateTimeEdit::MinuteSection, c.minuto}}) {
        tela_->DTDataSaida->setFocus();
        tela_->DTDataSaida->setSelectedSection(secao);
        QTest::keyClicks(tela_->DTDataSaida, texto);
      }
      EXPECT_EQ(tela_->DTDataSaida->text(), QString("10/03/2024 12:") + c.minuto);
    }
    const int linhas = guardadas();
    const auto envios = Pedidos(autoridade::TServico::Autorizacao).size();
    if (c.recusa != nullptr) {
      roteiro->pedidos.clear();
      roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim), QVariant::fromValue(TResultadoModal::Ok)};
      tela_->PageControl1->setCurrentWidget(tela_->TabSheet8);
      QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
      QStringList ditas;
      for (const auto& p : roteiro->pedidos) ditas << p.mensagem.texto;
      // Asked only when the exit passed the check before the question.
      ASSERT_EQ(ditas.size(), c.esperaNaPergunta > 0 ? 2 : 1) << ditas.join('|').toStdString();
      if (c.esperaNaPergunta > 0) {
        EXPECT_EQ(ditas.front(), QString::fromUtf8("CONFIRMA EMISSÃO"));
      }
      EXPECT_TRUE(ditas.back().startsWith(QString::fromUtf8(c.recusa))) << ditas.back().toStdString();
      EXPECT_EQ(guardadas(), linhas);
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao).size(), envios);
      EXPECT_EQ(tela_->PageControl1->currentWidget(), tela_->TabSheet1);
      EXPECT_TRUE(tela_->DTDataSaida->hasFocus());
      EXPECT_TRUE(tela_->BitBtn2->isEnabled());
    } else {
      const std::string xml = EmitidaPelaTela(*roteiro);
      ASSERT_FALSE(xml.empty());
      EXPECT_EQ(TagAtivo(xml, "dhEmi"), "2024-03-10T12:00:00-03:00");
      EXPECT_EQ(TagAtivo(xml, "dhSaiEnt"), std::string("2024-03-10T12:") + c.minuto + ":00-03:00");
    }
  }
  roteiro->aoPerguntar = nullptr;
}

// The nature of operation (and the item's CFOP) picked after the CFOP
// registry, in another window, searched the data module's shared CFOP query
// for "VENDA": the note carries the row picked, its description, CFOP and
// fixed observation.
TEST_F(VendaAtivoTelaE2E, NaturezaEscolhidaDepoisDaPesquisaEmOutraJanela) {
  SemearClienteECfop();
  ExecutarAtivo(banco_.dados(), "insert into CADCFOP (CFOP, Descricao, OBS_FIXA) values ('5.552', "
                                "'TRANSFERENCIA DE BEM DO ATIVO IMOBILIZADO', 'TRANSFERENCIA DE BEM DO ATIVO'), "
                                "('6.551', 'VENDA DE ATIVO INTERESTADUAL', 'VENDA INTERESTADUAL DE BEM DO ATIVO')");
  teste::RoteiroInstalado roteiro;
  auto pesquisaNoCadastro = [this] {
    TFCFOP cadastro(banco_.dados());
    cadastro.EdPesquisa->setText("VENDA");
    cadastro.BtnPesquisa->click();
    ASSERT_EQ(banco_.dados().QCFOP.Quantidade(), 2);
  };
  const struct {
    const char* nome;
    const char* natureza;  // picked in the nature list
    const char* cfopItem;  // then picked in the item's CFOP list ("" none)
    const char *natOp, *cfopNota, *fisco;
  } casos[] = {
      {"natureza", "TRANSFERENCIA DE BEM DO ATIVO IMOBILIZADO", "", "TRANSFERENCIA DE BEM DO ATIVO IMOBILIZADO", "5552",
       "TRANSFERENCIA DE BEM DO ATIVO"},
      {"CFOP do item", "VENDA DE ATIVO IMOBILIZADO", "5.552", "VENDA DE ATIVO IMOBILIZADO", "5552",
       "TRANSFERENCIA DE BEM DO ATIVO"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ReabrirTela();
    tela_->Edit15->setText("11444777000161");
    tela_->BitBtn1Click();
    tela_->Dbl1Enter();
    ASSERT_NO_FATAL_FAILURE(pesquisaNoCadastro());
    tela_->Dbl1Click(tela_->Dbl1->findText(c.natureza));
    EXPECT_EQ(tela_->Edit8->text(), c.natureza);
    if (*c.cfopItem) {
      tela_->DBLookupComboBox2Enter();
      ASSERT_NO_FATAL_FAILURE(pesquisaNoCadastro());
      tela_->DBLookupComboBox2Click(tela_->DBLookupComboBox2->findText(c.cfopItem));
      EXPECT_EQ(tela_->edtCfopItem->text(), c.cfopItem);
    }
    roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim)};
    Item("TORNO", "1", "20,00");
    tela_->Edit33->setText("1");
    const std::string xml = EmitidaPelaTela(*roteiro);
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(TagAtivo(xml, "natOp"), c.natOp);
    EXPECT_EQ(TagAtivo(teste::ItensDaNota(xml).at(0), "CFOP"), c.cfopNota);
    EXPECT_EQ(TagAtivo(xml, "infAdFisco").rfind(c.fisco, 0), 0u) << TagAtivo(xml, "infAdFisco");
  }
}

// The item found by the search is the one "Adiciona" places, and the note
// carries, though the item registry searched another item in its window
// meanwhile; and that registry's pick, made after this screen's search
// reopened the shared item query, shows the item it listed.
TEST_F(VendaAtivoTelaE2E, ItemDaPesquisaEEscolhaDoCadastroComOutraJanela) {
  SemearClienteECfop();
  teste::RoteiroInstalado roteiro;
  ReabrirTela();
  ClienteECfop();
  TFMaterialConsumo cadastro(banco_.dados());
  tela_->Edit11->setText("TORNO");
  tela_->BitBtn7Click();
  cadastro.EdPesquisa->setText("CADEIRA");
  cadastro.BtnPesquisa->click();
  ASSERT_EQ(banco_.dados().QProdutoAtivo.Texto("Descricao"), "CADEIRA");
  tela_->EdtQtde->setText("1");
  tela_->EdtQtdeExit();
  tela_->EdtValorUnit->setText("20,00");
  ASSERT_TRUE(tela_->EdtValorUnitExit());
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim)};
  tela_->BitBtn8Click();
  ASSERT_EQ(tela_->MtbItensAtivo.size(), 1u);
  EXPECT_EQ(tela_->MtbItensAtivo[0].Descricao, "TORNO MECANICO");
  EXPECT_EQ(tela_->MtbItensAtivo[0].Codigo, 1);
  tela_->Edit33->setText("1");
  const std::string xml = EmitidaPelaTela(*roteiro);
  ASSERT_FALSE(xml.empty());
  EXPECT_EQ(TagAtivo(teste::ItensDaNota(xml).at(0), "xProd"), "TORNO MECANICO");

  cadastro.EdPesquisa->clear();
  cadastro.BtnPesquisa->click();
  ASSERT_EQ(cadastro.Grade->rowCount(), 2);
  const int linha = cadastro.Grade->item(0, 1)->text() == "CADEIRA" ? 0 : 1;
  ReabrirTela();
  tela_->Edit11->setText("TORNO");
  tela_->BitBtn7Click();
  cadastro.Grade->setCurrentCell(linha, 0);
  cadastro.EscolherDaGrade();
  EXPECT_EQ(cadastro.TextoCampo("Descricao"), "CADEIRA");
  roteiro->pedidos.clear();
}

// "4 - Devolução/Retorno" and "Contigência-SVRS" in both regimes: the note
// carries the purpose and the form of emission the screen names, the
// contingency with its time of entry and its justification; each is
// authorised (the contingency by the SVC-RS).
TEST_F(VendaAtivoTelaE2E, FinalidadeEContingenciaNosDoisRegimes) {
  SemearClienteECfop();
  teste::RoteiroInstalado roteiro;
  const QString chaveReferenciada = "35240311222333000181550010000000011000005009";
  const struct {
    const char* nome;
    QString regime;
    bool devolucao;
  } casos[] = {{"normal, devolução", "0", true},
               {"simples, devolução", "1", true},
               {"normal, contingência", "0", false},
               {"simples, contingência", "1", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TrocarRegime(c.regime);
    ReabrirTela();
    DigitarVenda(*roteiro);
    if (c.devolucao) {
      tela_->ComboBox4->setCurrentText(QString::fromUtf8("4 - Devolução/Retorno"));
      // A return references its note and is paid by none.
      tela_->cb1->setChecked(true);
      tela_->edChaveAcesso->setText(chaveReferenciada);
      tela_->cbPag->setCurrentText("90-Sem pagamento");
    } else {
      tela_->ComboBox3->setCurrentText(QString::fromUtf8("Contigência-SVRS"));
    }
    const std::string xml = EmitidaPelaTela(*roteiro);
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(TagAtivo(xml, "finNFe"), c.devolucao ? "4" : "1");
    EXPECT_EQ(TagAtivo(xml, "tpEmis"), c.devolucao ? "1" : "7");
    EXPECT_EQ(TagAtivo(xml, "dhCont"), c.devolucao ? "<ausente>" : "2024-03-10T00:00:00-03:00");
    EXPECT_EQ(TagAtivo(xml, "xJust"), c.devolucao ? "<ausente>" : "WEB SERVICE EM MANUTENCAO");
    if (c.devolucao) {
      EXPECT_EQ(TagAtivo(xml, "refNFe"), chaveReferenciada.toStdString());
    }
  }
}

// The computer's clock in another zone than the issuer's state (this test
// runs with TZ=UTC as well): the screen offers the state's date and time,
// and the note leaves at the exit time shown. While "Data e hora de saída"
// is checked the exit shown is the emission's and cannot be typed over;
// unchecked, the date and time typed key by key are the note's.
TEST_F(VendaAtivoTelaE2E, HorariosOferecidosNoFusoDoEstado) {
  SemearClienteECfop();
  // 11:48 in São Paulo (before the local authority's 12:00), which the
  // computer's clock shows in its own zone.
  const TDateTime sp = EncodeDateTime(2024, 3, 10, 11, 48, 0, 0);
  const TDateTime relogio = IncMinute(sp, 180 - MinutosAteUTC(FusoHorarioSistema()));
  DefinirRelogio([relogio] { return relogio; });
  struct TRestaurar {
    ~TRestaurar() { DefinirRelogio({}); }
  } restaurar;
  teste::RoteiroInstalado roteiro;
  const struct {
    bool marcada;  // "Data e hora de saída"
    const char *mostrada, *dhSaiEnt;
  } casos[] = {{true, "10/03/2024 11:48", "2024-03-10T11:48:00-03:00"},
               {false, "11/03/2024 15:47", "2024-03-11T15:47:00-03:00"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.marcada ? "saída na emissão" : "saída digitada");
    ReabrirTela();
    // The program's own clock: the issuer's state's time.
    tela_->Montador().Relogio = [this] { return DataHoraQt(DataHoraAtualNaUF(nfe_)); };
    const QDateTime esperado(QDate(2024, 3, 10), QTime(11, 48));
    EXPECT_EQ(tela_->DateTimePicker1->dateTime(), esperado);
    EXPECT_EQ(tela_->DTDataSaida->dateTime(), esperado);
    DigitarVenda(*roteiro);
    QApplication::setActiveWindow(tela_);
    tela_->PageControl1->setCurrentWidget(tela_->TabSheet1);
    if (!c.marcada) {
      tela_->CheckBox1->setFocus();
      QTest::keyClick(tela_->CheckBox1, Qt::Key_Space);
    }
    ASSERT_EQ(tela_->CheckBox1->isChecked(), c.marcada);
    EXPECT_EQ(tela_->DTDataSaida->isEnabled(), !c.marcada);
    // 11/03 15:47 typed over the exit, section by section.
    for (const auto& [secao, texto] : {std::pair{QDateTimeEdit::DaySection, "11"}, {QDateTimeEdit::MonthSection, "03"},
                                       {QDateTimeEdit::HourSection, "15"}, {QDateTimeEdit::MinuteSection, "47"}}) {
      tela_->DTDataSaida->setFocus();
      tela_->DTDataSaida->setSelectedSection(secao);
      QTest::keyClicks(tela_->DTDataSaida, texto);
    }
    EXPECT_EQ(tela_->DTDataSaida->text(), c.mostrada);
    const std::string xml = EmitidaPelaTela(*roteiro);
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(TagAtivo(xml, "dhSaiEnt"), c.dhSaiEnt);
    EXPECT_EQ(TagAtivo(xml, "dhEmi"), "2024-03-10T11:48:00-03:00");
  }
}

// A fixed-asset sale authorised at 22:30 of 31 December in São Paulo, on a
// computer whose clock may be kept in UTC (the test runs again under
// TZ=UTC, where the computer already reads 1 January): the authorised
// document is filed under the note's own month (202612), the DANFE is
// printed from it, and no message but the confirmation is shown.
TEST_F(VendaAtivoTelaE2E, VendaNaViradaDoAnoGuardadaEImpressaNoMesDaNota) {
  SemearClienteECfop();
  RelogioEm(EncodeDateTime(2026, 12, 31, 22, 30, 0, 0));
  struct TRestaurar {
    ~TRestaurar() { DefinirRelogio({}); }
  } restaurar;
  teste::RoteiroInstalado roteiro;
  AbrirTela();
  // The program's own clock: the issuer's state's time.
  tela_->Montador().Relogio = [this] { return DataHoraQt(DataHoraAtualNaUF(nfe_)); };
  DigitarVenda(*roteiro);
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim)};
  QTest::mouseClick(tela_->BitBtn2, Qt::LeftButton);
  QStringList mensagens;
  for (const auto& p : roteiro->pedidos) mensagens << p.mensagem.texto;
  EXPECT_EQ(mensagens, QStringList{QString::fromUtf8("CONFIRMA EMISSÃO")});
  ASSERT_EQ(Linhas().size(), 1u);
  ASSERT_EQ(Linhas()[0].first, 100) << emissao_.Resultado().xMotivo.toStdString();

  const QString chave = Linhas()[0].second.trimmed();
  EXPECT_EQ(chave.mid(2, 4), "2612");
  TConsulta linha(banco_.dados(), "select dtEmissao from VendaNfe");
  linha.Abrir();
  EXPECT_EQ(linha.DataHora("dtEmissao").date(), QDate(2026, 12, 31));
  const QString pasta = RetornaPastaXml(banco_.dados(), "2", QDate(2026, 12, 31));
  ASSERT_TRUE(pasta.endsWith("/NFe/202612/")) << pasta.toStdString();
  const std::string xml = teste::LerArquivo((pasta + chave + "-nfe.xml").toStdString());
  EXPECT_EQ(TagAtivo(xml, "dhEmi"), "2026-12-31T22:30:00-03:00");
  const std::string protocolo = TagAtivo(xml, "nProt");
  ASSERT_EQ(protocolo.size(), 15u) << "sem o protocolo da autorização: " << xml;
  // Nothing filed under the month the computer's calendar may show.
  EXPECT_FALSE(QFileInfo::exists(pasta + "../202701")) << "pasta do mês do computador criada";

  ASSERT_EQ(danfe_.impressoes, 1);
  std::string texto;
  ASSERT_EQ(teste::Executar("pdftotext '" + pasta_ + "/danfe1.pdf' -", &texto), 0) << texto;
  EXPECT_NE(texto.find("31/12/2026"), std::string::npos) << texto;
  EXPECT_NE(texto.find(protocolo), std::string::npos) << protocolo << "\n" << texto;
}

// The sum of the amounts of the approximate-tax sentence, in cents.
int CentavosDaFrase(const std::string& frase) {
  static const std::regex valor("R\\$ ([0-9]+),([0-9]{2})");
  int soma = 0;
  for (auto it = std::sregex_iterator(frase.begin(), frase.end(), valor); it != std::sregex_iterator(); ++it)
    soma += std::stoi((*it)[1].str()) * 100 + std::stoi((*it)[2].str());
  return soma;
}

// Items with discounts and the person's texts, in both regimes: each item's
// approximate taxes are reckoned on its value less its discount, the
// sentence's amounts add up to the note's vTotTrib to the cent, and the
// person's texts stand apart from the program's.
TEST_F(VendaAtivoTelaE2E, ImpostosAproximadosSobreOValorComDescontoETextosSeparados) {
  SemearClienteECfop();
  teste::RoteiroInstalado roteiro;
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim);
  for (const QString regime : {"0", "1"}) {
    SCOPED_TRACE(regime.toStdString());
    TrocarRegime(regime);
    ReabrirTela();
    ClienteECfop();
    roteiro->respostas = {sim, sim, sim};
    // 50.00 less 1.66 at 10 + 18 %: 13.54 (28 % of 50.00 would be 14.00).
    tela_->edDesconto->setText("1,66");
    Item("TORNO", "1", "50,00");
    // 3 x 10.33 = 30.99 less 0.03 at 13.45 + 18 %: 9.74; and 7 x 1.01 =
    // 7.07 at 31.45 %: 2.22. The spheres rounded item by item would add up
    // to another total.
    tela_->edDesconto->setText("0,01");
    Item("CADEIRA", "3", "10,33");
    Item("CADEIRA", "7", "1,01");
    tela_->Edit33->setText("1");
    tela_->Memo3->setPlainText("FISCO DIGITADO");
    tela_->Memo4->setPlainText("CONTRIBUINTE DIGITADO");
    const std::string xml = EmitidaPelaTela(*roteiro);
    ASSERT_FALSE(xml.empty());
    const auto itens = teste::ItensDaNota(xml);
    ASSERT_EQ(itens.size(), 3u);
    EXPECT_EQ(TagAtivo(itens[0], "vTotTrib"), "13.54") << itens[0];
    EXPECT_EQ(TagAtivo(itens[1], "vTotTrib"), "9.74") << itens[1];
    EXPECT_EQ(TagAtivo(itens[2], "vTotTrib"), "2.22") << itens[2];
    const std::string total = TagAtivo(teste::BlocosXml(xml, "ICMSTot").at(0), "vTotTrib");
    EXPECT_EQ(total, "25.50");
    const std::string infCpl = TagAtivo(xml, "infCpl");
    EXPECT_EQ(infCpl.rfind("CONTRIBUINTE DIGITADO Val Aprox dos Trib. Fed. R$ ", 0), 0u) << infCpl;
    EXPECT_EQ(CentavosDaFrase(infCpl), 2550) << infCpl;
    EXPECT_EQ(TagAtivo(xml, "infAdFisco"),
              regime == "0" ? "VENDA DE BEM DO ATIVO FISCO DIGITADO"
                            : "EMPRESA OPTANTE DO SIMPLES NACIONAL - NAO GERA CREDITO DE ICMS. VENDA DE BEM DO ATIVO "
                              "FISCO DIGITADO");
  }
}

// The approximate-tax rates come from the source the issuer's setting
// names: "IBPT" the state's IBPT file (the database's table empty), any
// other the database's table (no file); each sale is authorised with its
// approximate taxes.
TEST_F(VendaAtivoTelaE2E, ImpostosAproximadosDaFonteDoEmitente) {
  SemearClienteECfop();
  teste::RoteiroInstalado roteiro;
  const struct {
    const char* fonte;
    const char* vTotTrib;  // of 20.00
  } casos[] = {{"IBPT", "5.60"}, {"EMPRESA", "2.00"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.fonte);
    ExecutarAtivo(banco_.dados(), "update Emitente set FonteInforma=:P0", {QString::fromLatin1(c.fonte)});
    if (std::string(c.fonte) == "IBPT") {
      TConsulta(banco_.dados(), "delete from ibpt").Executar();
    } else {
      fs::remove_all(PastaIBPT(banco_.dados()));
      ExecutarAtivo(banco_.dados(), "insert into ibpt (ncm, nacionalfederal, importadosfederal, estadual, municipal) "
                                    "values ('84581199', 5, 5, 5, 0)");
    }
    ReabrirTela();
    DigitarVenda(*roteiro);
    const std::string xml = EmitidaPelaTela(*roteiro);
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(TagAtivo(teste::ItensDaNota(xml).at(0), "vTotTrib"), c.vTotTrib) << xml;
    EXPECT_EQ(TagAtivo(teste::BlocosXml(xml, "ICMSTot").at(0), "vTotTrib"), c.vTotTrib) << xml;
    EXPECT_NE(TagAtivo(xml, "infCpl").find(std::string("Fonte: ") + c.fonte), std::string::npos);
  }
}

}  // namespace
}  // namespace vizu

