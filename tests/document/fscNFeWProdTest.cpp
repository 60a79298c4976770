// The item loop and the product group with its lists, through whole runs of
// the writer on documents built in code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NFeTestFixtures.h"
#include "document/fscNFeW.h"
#include "foundation/util/VIZuUtilDateTime.h"

namespace vizu {
namespace {

using namespace teste;

constexpr const char* kChaveProd = "35230911222333000181550010000001231123456788";

// Each test gets a minimal document of its own, a writer bound to that document and a fixed clock.
// The helpers run the writer and cut out the piece that a test compares.
class TNFeWProdTeste : public ::testing::Test {
 protected:
  // Setting the clock to June 2023 keeps the year checks the same on every run. The nRE
  // "210000000001" in DetalheDeExportacao is two years away only because of this date.
  void SetUp() override {
    // Export registrations and drawback acts are checked against the year.
    DefinirRelogio([] { return EncodeDateTime(2023, 6, 1, 10, 0, 0); });
    PreencherNFeMinima(nfe_);
  }
  // Clears the clock set in SetUp, so later tests do not run with the fixed date.
  void TearDown() override { DefinirRelogio({}); }

  // Returns references into the model. Changes made through them are picked up by the next Gerar,
  // because the writer reads nfe_ on every run.
  TDetCollectionItem& Item(int i = 0) { return *nfe_.Det.Items(i); }
  TProd& Prod(int i = 0) { return Item(i).Prod; }

  // Stores the writer's result in ok_ and returns a reference to the generator's XML buffer. The
  // next run overwrites that buffer, so callers that need the text afterwards copy it into their
  // own std::string.
  const std::string& Gerar() {
    ok_ = w_.GerarXml();
    return w_.Gerador.ArquivoFormatoXML;
  }
  // Keeps only the prod element, so assertions ignore the frame, the taxes and the totals around
  // it.
  std::string GerarProd() { return Elemento(Gerar(), "prod"); }
  // The joined alert list is also printed as the failure message whenever ok_ is unexpectedly
  // false.
  std::string AlertasGerados() const { return Alertas(w_.Gerador); }

  // Declared before nfe_ and w_, so it is constructed before them and destroyed after them.
  TFusoDaTabela fuso_;
  TNFe nfe_;
  // nfe_ is declared just above, so it already exists when the writer is built from it.
  TNFeW w_{nfe_};
  bool ok_ = false;
};

// Builds the exact alert for a list with more occurrences than allowed. The description is always
// "(Numero do item)", whatever the tag. Example: Maximo("", "H02", "nItem", 990) gives "TAG:
// ID:H02/nItem(Numero do item) - " followed by MsgMaximoOcorrencias, "990." and a newline.
std::string Maximo(std::string_view caminho, std::string_view id, std::string_view tag,
                   int limite) {
  return "TAG:" + std::string(caminho) + " ID:" + std::string(id) + "/" + std::string(tag) +
         "(Numero do item) - " + std::string(MsgMaximoOcorrencias) + std::to_string(limite) + ".\n";
}

// ---- The item loop ------------------------------------------------------------------

TEST_F(TNFeWProdTeste, NumeroDoItemComoGuardado) {
  // The fixture item is set to 1 and another item with 1 is added, so two det elements share a
  // number. The writer writes them in stored order and does not renumber them.
  Prod().nItem = 1;
  AdicionarItem(nfe_, 1);
  AdicionarItem(nfe_, 5);
  const std::string xml = Gerar();
  EXPECT_EQ(ContarElementos(xml, "det"), 3);
  // Each search starts just past the previous match, so the three finds prove the order 1, 1, 5
  // and not just that the numbers appear.
  const std::size_t a = xml.find("<det nItem=\"1\">");
  const std::size_t b = xml.find("<det nItem=\"1\">", a + 1);
  const std::size_t c = xml.find("<det nItem=\"5\">", b + 1);
  EXPECT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos);
  EXPECT_TRUE(ok_) << AlertasGerados();
}

TEST_F(TNFeWProdTeste, LimiteDe990Itens) {
  // The fixture already holds item 1, so adding items 2 to 990 gives exactly the 990 items that
  // still produce no alert.
  for (int n = 2; n <= 990; ++n) AdicionarItem(nfe_, n);
  std::string xml = Gerar();
  EXPECT_EQ(ContarElementos(xml, "det"), 990);
  EXPECT_EQ(AlertasGerados(), "");
  // The 991st item is still written, so 991 det elements appear. Going over the limit only adds
  // one alert, and that alert has an empty path.
  AdicionarItem(nfe_, 991);
  xml = Gerar();
  EXPECT_EQ(ContarElementos(xml, "det"), 991);
  EXPECT_EQ(AlertasGerados(), Maximo("", "H02", "nItem", 990));
}

TEST_F(TNFeWProdTeste, InformacoesAdicionaisEObservacoesDoItem) {
  // infAdProd and obsItem follow prod inside det. imposto is cut out first, so everything from
  // </prod> onwards can be compared exactly.
  Item().infAdProd = "LOTE 12";
  // Puts & and quotes in an attribute value: the output shows & written as &amp; and " written as
  // &quot;.
  Item().obsFisco.xCampo = "Campo&\"Fisco\"";
  Item().obsFisco.xTexto = "TEXTO DO FISCO";
  std::string det = Elemento(Gerar(), "det");
  det = SemElementos(det, {"imposto"});
  EXPECT_EQ(det.substr(det.find("</prod>")),
            "</prod><infAdProd>LOTE 12</infAdProd><obsItem>"
            "<obsFisco xCampo=\"Campo&amp;&quot;Fisco&quot;\"><xTexto>TEXTO DO FISCO</xTexto>"
            "</obsFisco></obsItem></det>");
  EXPECT_TRUE(ok_) << AlertasGerados();

  // The contributor observation comes before the fiscal one inside obsItem. The spaces at both
  // ends of its xCampo are kept.
  Item().obsCont.xCampo = " Contribuinte ";
  Item().obsCont.xTexto = "TEXTO";
  det = Elemento(Gerar(), "det");
  EXPECT_NE(det.find("<obsItem><obsCont xCampo=\" Contribuinte \"><xTexto>TEXTO</xTexto>"
                     "</obsCont><obsFisco "),
            std::string::npos)
      << det;
}

TEST_F(TNFeWProdTeste, CampoDaObservacaoDoItem) {
  // A 21-character field name is still written in full, but it raises the VA03 size alert. A
  // fiscal field name made only of spaces raises the VA06 no-value alert.
  Item().obsCont.xCampo = std::string(21, 'C');
  Item().obsCont.xTexto = "TEXTO";
  Item().obsFisco.xCampo = "   ";
  Item().obsFisco.xTexto = "TEXTO";
  const std::string xml = Gerar();
  EXPECT_NE(xml.find("<obsCont xCampo=\"" + std::string(21, 'C') + "\">"), std::string::npos);
  // The observation groups stay out of the alert path.
  EXPECT_EQ(AlertasGerados(),
            "TAG:<det nItem=\"1\"><obsItem> ID:VA03/xCampo(Identificação do Campo) - Tamanho maior que o máximo "
            "permitido.\n"
            "TAG:<det nItem=\"1\"><obsItem> ID:VA06/xCampo(Identificação do Campo) - Nenhum valor informado.\n");
  // No text, no group, whatever the field name.
  Item().obsCont.xTexto = "";
  // Once both xTexto values are empty, obsItem is left out even though both xCampo values are
  // still set.
  Item().obsFisco.xTexto = "";
  EXPECT_EQ(ContarElementos(Gerar(), "obsItem"), 0);
}

// ---- The product group ---------------------------------------------------------------

TEST_F(TNFeWProdTeste, ProdutoCompleto400) {
  // Fills every optional field and list of prod at layout 4.00. The golden string below therefore
  // fixes their element order and number formats.
  TProd& p = Prod();
  p.cBarra = "ABC123";
  p.NVE.New()->NVE = "AB1234";
  p.NVE.New()->NVE = "CD5678";
  // The dotted CEST is written as digits only (2803800). The CFOP "5.102" is likewise written as
  // 5102.
  p.CEST = "28.038.00";
  p.indEscala = ieRelevante;
  p.CNPJFab = "11222333000181";
  p.cBenef = "SP123456";
  p.EXTIPI = "01";
  p.CFOP = "5.102";
  // Output precision differs by field: quantities get four decimals, unit values ten, and vProd,
  // vFrete and vDesc two.
  p.qCom = Currency::Parse("2.5");
  p.vUnCom = 10.5;
  p.vProd = Currency::Parse("26.25");
  p.cBarraTrib = "ABC123";
  p.qTrib = Currency::Parse("2.5");
  p.vUnTrib = 10.5;
  p.vFrete = Currency::Parse("1.5");
  p.vDesc = Currency::Parse("0.75");
  TDICollectionItem* di = p.DI.New();
  // The model field nDi is written as the nDI element, and nSeqAdi further down is written as
  // nSeqAdic.
  di->nDi = "2301234567";
  di->dDi = EncodeDate(2023, 5, 10);
  di->xLocDesemb = "SANTOS";
  di->UFDesemb = "SP";
  di->dDesemb = EncodeDate(2023, 5, 12);
  // With maritime transport, vAFRMM is written as 0.00 although it is never set. In
  // DeclaracaoDeImportacao, road transport leaves it out.
  di->tpViaTransp = tvMaritima;
  di->tpIntermedio = tiContaPropria;
  di->cExportador = "EXP01";
  TAdiCollectionItem* adi = di->adi.New();
  adi->nAdicao = 1;
  adi->nSeqAdi = 1;
  adi->cFabricante = "FAB";
  // This drawback act is accepted with no alert. "231234563" in DeclaracaoDeImportacao raises
  // I29a.
  adi->nDraw = "231234562";
  TdetExportCollectionItem* ex = p.detExport.New();
  ex->nDraw = "231234562";
  // Setting nRE and chNFe adds the exportInd subgroup inside detExport after nDraw; qExport is
  // written with four decimals.
  ex->nRE = "230000000001";
  ex->chNFe = kChaveProd;
  ex->qExport = Currency::Parse("2.5");
  p.xPed = "PED1";
  p.nItemPed = "0001";
  p.nFCI = "12345678-1234-1234-1234-123456789012";
  TRastroCollectionItem* r = p.rastro.New();
  r->nLote = "L1";
  // qLote is written with three decimals ("2.500"), unlike the four used for qCom and qExport.
  r->qLote = Currency::Parse("2.5");
  r->dFab = EncodeDate(2023, 1, 1);
  r->dVal = EncodeDate(2024, 1, 1);
  p.nRECOPI = "20150101000000001100";
  EXPECT_EQ(GerarProd(),
            "<prod><cProd>001</cProd><cEAN>7891000100103</cEAN><cBarra>ABC123</cBarra>"
            "<xProd>CAMISETA DE ALGODAO</xProd><NCM>61091000</NCM><NVE>AB1234</NVE>"
            "<NVE>CD5678</NVE><CEST>2803800</CEST><indEscala>S</indEscala>"
            "<CNPJFab>11222333000181</CNPJFab><cBenef>SP123456</cBenef><EXTIPI>01</EXTIPI>"
            "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.5000</qCom><vUnCom>10.5000000000</vUnCom>"
            "<vProd>26.25</vProd><cEANTrib>7891000100103</cEANTrib>"
            "<cBarraTrib>ABC123</cBarraTrib><uTrib>UN</uTrib><qTrib>2.5000</qTrib>"
            "<vUnTrib>10.5000000000</vUnTrib><vFrete>1.50</vFrete><vDesc>0.75</vDesc>"
            "<indTot>1</indTot>"
            "<DI><nDI>2301234567</nDI><dDI>2023-05-10</dDI><xLocDesemb>SANTOS</xLocDesemb>"
            "<UFDesemb>SP</UFDesemb><dDesemb>2023-05-12</dDesemb><tpViaTransp>1</tpViaTransp>"
            "<vAFRMM>0.00</vAFRMM><tpIntermedio>1</tpIntermedio><cExportador>EXP01</cExportador>"
            "<adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>FAB</cFabricante>"
            "<nDraw>231234562</nDraw></adi></DI>"
            "<detExport><nDraw>231234562</nDraw><exportInd><nRE>230000000001</nRE>"
            "<chNFe>" + std::string(kChaveProd) + "</chNFe><qExport>2.5000</qExport></exportInd>"
            "</detExport><xPed>PED1</xPed><nItemPed>0001</nItemPed>"
            "<nFCI>12345678-1234-1234-1234-123456789012</nFCI>"
            "<rastro><nLote>L1</nLote><qLote>2.500</qLote><dFab>2023-01-01</dFab>"
            "<dVal>2024-01-01</dVal></rastro><nRECOPI>20150101000000001100</nRECOPI></prod>");
  // ok_ shows that this fully filled product raises no alert at all.
  EXPECT_TRUE(ok_) << AlertasGerados();
}

TEST_F(TNFeWProdTeste, GTIN) {
  // One row per layout version and cEAN input. The row gives the element expected in the XML and
  // the value expected back in the model afterwards.
  struct TCaso {
    double versao;
    std::string cEAN;
    std::string elemento;  // as written
    std::string modelo;    // cEAN in the model afterwards
    bool alerta;
  };
  // At 4.00, an empty, blank or "SEM GTIN" code is written as SEM GTIN and also stored in the
  // model. At 3.10 an empty code gives <cEAN/>. A code with its last digit changed is still
  // written, but it raises alerts and makes GerarXml fail.
  const std::vector<TCaso> casos = {
      {4.00, "", "<cEAN>SEM GTIN</cEAN>", "SEM GTIN", false},
      {4.00, "   ", "<cEAN>SEM GTIN</cEAN>", "SEM GTIN", false},
      {4.00, "SEM GTIN", "<cEAN>SEM GTIN</cEAN>", "SEM GTIN", false},
      {4.00, "7891000100103", "<cEAN>7891000100103</cEAN>", "7891000100103", false},
      {4.00, "7891000100104", "<cEAN>7891000100104</cEAN>", "7891000100104", true},
      {3.10, "", "<cEAN/>", "", false},
      {3.10, "7891000100104", "<cEAN>7891000100104</cEAN>", "7891000100104", true},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.cEAN + " " + std::to_string(c.versao));
    // Each row starts from a fresh document of its version. Without this, the SEM GTIN stored in
    // the model by an earlier row would carry over.
    PreencherNFeMinima(nfe_, c.versao);
    Prod().cEAN = c.cEAN;
    Prod().cEANTrib = c.cEAN;
    const std::string prod = GerarProd();
    EXPECT_NE(prod.find(c.elemento), std::string::npos) << prod;
    // TrocarTexto renames the expected element, so cEANTrib is checked against the same rule as
    // cEAN.
    EXPECT_NE(prod.find(TrocarTexto(c.elemento, "cEAN", "cEANTrib")), std::string::npos) << prod;
    EXPECT_EQ(Prod().cEAN, c.modelo);
    EXPECT_EQ(Prod().cEANTrib, c.modelo);
    const std::string alertas = AlertasGerados();
    EXPECT_EQ(alertas.find("ID:I03/cEAN(Código de Barra do Item) - ") != std::string::npos,
              c.alerta)
        << alertas;
    EXPECT_EQ(alertas.find("ID:I12/cEANTrib(Código de Barra do Item Tributação) - ") !=
                  std::string::npos,
              c.alerta)
        << alertas;
    // ok_ must be false exactly when the code alerts are expected, so these are the only alerts
    // the minimal document can raise.
    EXPECT_EQ(ok_, !c.alerta) << alertas;
  }
}

TEST_F(TNFeWProdTeste, NCM) {
  // A dotted NCM is written unchanged, not reduced to digits. It raises a size alert that quotes
  // the value.
  Prod().NCM = "6109.10.00";
  EXPECT_NE(GerarProd().find("<NCM>6109.10.00</NCM>"), std::string::npos);
  EXPECT_EQ(AlertasGerados(),
            "TAG:<det nItem=\"1\"><prod> ID:I05/NCM(Código NCM) - Tamanho maior que o máximo "
            "permitido [6109.10.00].\n");
  // An empty NCM still gives <NCM/>, followed by two alerts in order: no value, then invalid
  // content.
  Prod().NCM = "";
  EXPECT_NE(GerarProd().find("<NCM/>"), std::string::npos);
  EXPECT_EQ(AlertasGerados(),
            "TAG:<det nItem=\"1\"><prod> ID:I05/NCM(Código NCM) - Nenhum valor informado.\n"
            "TAG:<det nItem=\"1\"><prod> ID:I05/NCM(Código NCM) - Conteúdo inválido.\n");
  // The two-digit value is accepted with no alert.
  Prod().NCM = "99";
  GerarProd();
  EXPECT_TRUE(ok_) << AlertasGerados();
  // Optional in the oldest layout.
  PreencherNFeMinima(nfe_, 1.10);
  Prod().NCM = "";
  EXPECT_EQ(ContarElementos(GerarProd(), "NCM"), 0);
}

TEST_F(TNFeWProdTeste, CESTEscalaEBeneficio) {
  // Each row gives the version, the CEST and the expected run of XML from NCM up to the start of
  // CFOP.
  struct TCaso {
    double versao;
    std::string CEST;
    std::string esperado;  // from NCM to EXTIPI
  };
  const std::string ncm = "<NCM>61091000</NCM>";
  // At 4.00 a CEST brings indEscala and CNPJFab after it, and cBenef is written with or without a
  // CEST. At 3.10 only the CEST is written.
  const std::vector<TCaso> casos = {
      {4.00, "28.038.00",
       ncm + "<CEST>2803800</CEST><indEscala>N</indEscala><CNPJFab>11222333000181</CNPJFab>"
             "<cBenef>SP123456</cBenef><CFOP>"},
      {4.00, "", ncm + "<cBenef>SP123456</cBenef><CFOP>"},
      {3.10, "28.038.00", ncm + "<CEST>2803800</CEST><CFOP>"},
      {3.10, "", ncm + "<CFOP>"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.CEST + " " + std::to_string(c.versao));
    PreencherNFeMinima(nfe_, c.versao);
    Prod().CEST = c.CEST;
    Prod().indEscala = ieNaoRelevante;
    Prod().CNPJFab = "11222333000181";
    Prod().cBenef = "SP123456";
    EXPECT_NE(GerarProd().find(c.esperado), std::string::npos) << w_.Gerador.ArquivoFormatoXML;
  }
  // 4.00 with the CEST but no scale indicator.
  PreencherNFeMinima(nfe_, 4.00);
  // After the refill, indEscala, CNPJFab and cBenef are unset, so nothing lies between CEST and
  // CFOP.
  Prod().CEST = "2803800";
  EXPECT_NE(GerarProd().find(ncm + "<CEST>2803800</CEST><CFOP>"), std::string::npos);
  // Before 4.00 the CEST is optional; from 4.00 a wrong size is still written.
  Prod().CEST = "123";
  GerarProd();
  EXPECT_NE(AlertasGerados().find("ID:I05c/CEST("), std::string::npos) << AlertasGerados();
}

TEST_F(TNFeWProdTeste, ValorUnitarioPorVersao) {
  // vUnCom and vUnTrib have four decimals at 1.10 and ten from 2.00. indTot appears only from
  // 2.00.
  const std::vector<std::pair<double, std::string>> casos = {
      {1.10, "<vUnCom>10.5000</vUnCom>"},
      {2.00, "<vUnCom>10.5000000000</vUnCom>"},
      {3.10, "<vUnCom>10.5000000000</vUnCom>"},
      {4.00, "<vUnCom>10.5000000000</vUnCom>"},
  };
  for (const auto& [versao, esperado] : casos) {
    SCOPED_TRACE(versao);
    PreencherNFeMinima(nfe_, versao);
    Prod().vUnCom = 10.5;
    Prod().vUnTrib = 10.5;
    const std::string prod = GerarProd();
    EXPECT_NE(prod.find(esperado), std::string::npos) << prod;
    EXPECT_NE(prod.find(TrocarTexto(esperado, "vUnCom", "vUnTrib")), std::string::npos) << prod;
    EXPECT_EQ(ContarElementos(prod, "indTot"), versao >= 2.00 ? 1 : 0);
  }
}

TEST_F(TNFeWProdTeste, DescricaoEmHomologacaoDaNFCe) {
  // NFC-e (model 65) in homologation. Only the first item's xProd is replaced by the fixed text;
  // item 2 keeps its own description.
  nfe_.Ide.modelo = 65;
  nfe_.Ide.tpAmb = taHomologacao;
  AdicionarItem(nfe_, 2);
  const std::string xml = Gerar();
  const std::string fixa =
      "<xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xProd>";
  const std::size_t p1 = xml.find(fixa);
  EXPECT_NE(p1, std::string::npos);
  // The second search starts past the first match and must fail, which proves the replacement
  // happens only once.
  EXPECT_EQ(xml.find(fixa, p1 + 1), std::string::npos);
  EXPECT_NE(xml.find("<det nItem=\"2\"><prod><cProd>001</cProd><cEAN>7891000100103</cEAN>"
                     "<xProd>CAMISETA DE ALGODAO</xProd>"),
            std::string::npos);
  // In production, and for the NF-e in homologation, nothing is replaced.
  for (auto [modelo, amb] : {std::pair{65, taProducao}, std::pair{55, taHomologacao}}) {
    nfe_.Ide.modelo = modelo;
    nfe_.Ide.tpAmb = amb;
    // With model 65 in production or model 55 in homologation, the fixed text never appears.
    EXPECT_EQ(Gerar().find(fixa), std::string::npos);
  }
}

TEST_F(TNFeWProdTeste, NVE) {
  // The empty NVE entry is not written, so only one NVE element appears. Even so, the list holds
  // the invalid-content alert twice.
  Prod().NVE.New()->NVE = "A11234";
  Prod().NVE.New()->NVE = "";
  GerarProd();
  EXPECT_EQ(ContarElementos(w_.Gerador.ArquivoFormatoXML, "NVE"), 1);
  const std::string alerta =
      "TAG:<det nItem=\"1\"><prod> ID:I05a/NVE(Nomenclatura de Valor Aduaneiro e Estatística) - "
      "Conteúdo inválido.\n";
  EXPECT_EQ(AlertasGerados(), alerta + alerta);
}

TEST_F(TNFeWProdTeste, DeclaracaoDeImportacao) {
  // A DI with road transport, intermediation by order, and a third party's CNPJ and UF. The golden
  // output has tpViaTransp 7 and tpIntermedio 3, "EX" is accepted as UFDesemb, nAdicao is left out
  // when unset, and nSeqAdic is written as 0.
  TDICollectionItem* di = Prod().DI.New();
  di->nDi = "123";
  di->dDi = EncodeDate(2023, 5, 10);
  di->xLocDesemb = "PORTO";
  di->UFDesemb = "EX";
  di->dDesemb = EncodeDate(2023, 5, 12);
  di->tpViaTransp = tvRodoviaria;
  di->tpIntermedio = tiEncomenda;
  di->CNPJ = "11222333000181";
  di->UFTerceiro = "RJ";
  di->cExportador = "X";
  di->adi.New()->cFabricante = "F";
  std::string x = Elemento(GerarProd(), "DI");
  EXPECT_EQ(x,
            "<DI><nDI>123</nDI><dDI>2023-05-10</dDI><xLocDesemb>PORTO</xLocDesemb>"
            "<UFDesemb>EX</UFDesemb><dDesemb>2023-05-12</dDesemb><tpViaTransp>7</tpViaTransp>"
            "<tpIntermedio>3</tpIntermedio><CNPJ>11222333000181</CNPJ>"
            "<UFTerceiro>RJ</UFTerceiro><cExportador>X</cExportador>"
            "<adi><nSeqAdic>0</nSeqAdic><cFabricante>F</cFabricante></adi></DI>");
  EXPECT_TRUE(ok_) << AlertasGerados();

  // Checks of the states and the drawback act.
  di->UFDesemb = "XX";
  di->UFTerceiro = "YY";
  di->adi.Items(0)->nDraw = "231234563";
  GerarProd();
  const std::string caminho = "TAG:<det nItem=\"1\"><prod><DI> ";
  EXPECT_EQ(AlertasGerados(),
            caminho +
                "ID:I22/UFDesemb(Sigla da UF onde ocorreu o Desembaraço Aduaneiro) - Conteúdo "
                "inválido.\n" +
                caminho + "ID:I23e/UFTerceiro(Sigla da UF) - Conteúdo inválido.\n" +
                "TAG:<det nItem=\"1\"><prod><DI><adi> ID:I29a/nDraw(Número do Drawback) - "
                "Conteúdo inválido.\n");

  // Version 2.00: none of the block of 3.00.
  PreencherNFeMinima(nfe_, 2.00);
  // The 2.00 refill drops the earlier DI, so this new DI is the one inspected. Its CNPJ and
  // maritime transport are set but must not appear.
  di = Prod().DI.New();
  di->nDi = "123";
  di->tpViaTransp = tvMaritima;
  di->CNPJ = "11222333000181";
  x = Elemento(GerarProd(), "DI");
  for (const char* tag : {"tpViaTransp", "vAFRMM", "tpIntermedio", "CNPJ", "UFTerceiro"})
    EXPECT_EQ(ContarElementos(x, tag), 0) << tag;
}

TEST_F(TNFeWProdTeste, DetalheDeExportacao) {
  // With only nDraw set, detExport holds no exportInd subgroup.
  TdetExportCollectionItem* ex = Prod().detExport.New();
  ex->nDraw = "231234562";
  EXPECT_EQ(Elemento(GerarProd(), "detExport"),
            "<detExport><nDraw>231234562</nDraw></detExport>");
  EXPECT_TRUE(ok_) << AlertasGerados();

  // An nRE alone brings exportInd, with an empty <chNFe/> and qExport 0.0000. The empty key raises
  // three chNFe alerts.
  ex->nRE = "230000000001";
  EXPECT_EQ(Elemento(GerarProd(), "detExport"),
            "<detExport><nDraw>231234562</nDraw><exportInd><nRE>230000000001</nRE><chNFe/>"
            "<qExport>0.0000</qExport></exportInd></detExport>");
  const std::string caminho = "TAG:<det nItem=\"1\"><prod><detExport><exportInd> ";
  EXPECT_EQ(AlertasGerados(),
            caminho + "ID:I54/chNFe(Chave de acesso das NF-e referenciadas) - Conteúdo inválido.\n" +
                caminho +
                "ID:I54/chNFe(Chave de acesso das NF-e referenciadas) - Nenhum valor informado.\n" +
                caminho +
                "ID:I54/chNFe(Chave de acesso das NF-e referenciadas) - Conteúdo inválido.\n");

  ex->nRE = "210000000001";  // two years away
  // With a valid key and nDraw cleared, only the nRE alert is left. The empty nDraw raises
  // nothing.
  ex->chNFe = kChaveProd;
  ex->nDraw = "";
  GerarProd();
  EXPECT_EQ(AlertasGerados(),
            caminho + "ID:I53/nRE(Número do Registro de Exportação) - Conteúdo inválido.\n");
}

TEST_F(TNFeWProdTeste, RastroSomenteA400) {
  // At 4.00 the unset qLote is written as 0.000 and the unset dates as empty elements, with cAgreg
  // last.
  TRastroCollectionItem* r = Prod().rastro.New();
  r->nLote = "L1";
  r->cAgreg = "AG1";
  EXPECT_NE(GerarProd().find("<rastro><nLote>L1</nLote><qLote>0.000</qLote><dFab/><dVal/>"
                             "<cAgreg>AG1</cAgreg></rastro>"),
            std::string::npos);
  // After the refill at 3.10, a lot set on the product is not written at all.
  PreencherNFeMinima(nfe_, 3.10);
  Prod().rastro.New()->nLote = "L1";
  EXPECT_EQ(ContarElementos(GerarProd(), "rastro"), 0);
}

TEST_F(TNFeWProdTeste, RECOPI) {
  // This 20-digit RECOPI is written just before </prod> even though it draws the L109
  // invalid-content alert.
  Prod().nRECOPI = "12345678901234567838";
  EXPECT_NE(GerarProd().find("<nRECOPI>12345678901234567838</nRECOPI></prod>"), std::string::npos);
  EXPECT_EQ(AlertasGerados(),
            "TAG:<det nItem=\"1\"><prod> ID:L109/nRECOPI(Número do RECOPI) - Conteúdo inválido.\n");
}

// Sets every veicProd field. Tests call it again after each PreencherNFeMinima, because that
// refill clears the model.
void PreencherVeiculo(TveicProd& v) {
  v.tpOP = toVendaConcessionaria;
  v.chassi = "9BWZZZ377VT004251";
  v.cCor = "1";
  v.xCor = "BRANCO";
  v.pot = "100";
  v.Cilin = "1600";
  v.pesoL = "1000";
  v.pesoB = "1200";
  v.nSerie = "123";
  v.tpComb = "16";
  v.nMotor = "MOTOR1";
  v.CMT = "1500";
  v.dist = "2500";
  v.anoMod = 2023;
  v.anoFab = 2022;
  v.tpPint = "S";
  v.tpVeic = 6;
  v.espVeic = 1;
  v.VIN = "N";
  v.condVeic = cvAcabado;
  v.cMod = "123456";
  v.cCorDENATRAN = "02";
  v.lota = 5;
  v.tpRest = 0;
}

TEST_F(TNFeWProdTeste, VeiculoNovo) {
  PreencherVeiculo(Prod().veicProd);
  // comum, meio and fim are the parts shared by the two layouts. Only the names of the engine and
  // traction fields, and the closing fields, differ between them.
  const std::string comum =
      "<tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>1</cCor><xCor>BRANCO</xCor>"
      "<pot>100</pot>";
  const std::string meio =
      "<pesoL>1000</pesoL><pesoB>1200</pesoB><nSerie>123</nSerie><tpComb>16</tpComb>"
      "<nMotor>MOTOR1</nMotor>";
  const std::string fim =
      "<dist>2500</dist><anoMod>2023</anoMod><anoFab>2022</anoFab><tpPint>S</tpPint>"
      "<tpVeic>6</tpVeic><espVeic>1</espVeic><VIN>N</VIN><condVeic>1</condVeic>"
      "<cMod>123456</cMod>";
  std::string prod = GerarProd();
  // At 4.00 the group uses cilin and CMT and ends with cCorDENATRAN, lota and tpRest. tpRest is
  // written even when it is 0.
  EXPECT_EQ(Elemento(prod, "veicProd"),
            "<veicProd>" + comum + "<cilin>1600</cilin>" + meio + "<CMT>1500</CMT>" + fim +
                "<cCorDENATRAN>02</cCorDENATRAN><lota>5</lota><tpRest>0</tpRest></veicProd>");
  EXPECT_NE(prod.find("</veicProd></prod>"), std::string::npos);
  EXPECT_TRUE(ok_) << AlertasGerados();

  PreencherNFeMinima(nfe_, 1.10);
  PreencherVeiculo(Prod().veicProd);
  // At 1.10 the same fields are named CM3 and CMKG, the three closing fields are left out, and the
  // leading zeros of CMT are kept.
  Prod().veicProd.CMT = "000001500";
  EXPECT_EQ(Elemento(GerarProd(), "veicProd"),
            "<veicProd>" + comum + "<CM3>1600</CM3>" + meio + "<CMKG>000001500</CMKG>" + fim +
                "</veicProd>");

  // A chassi made only of spaces removes the whole veicProd group.
  Prod().veicProd.chassi = "  ";
  EXPECT_EQ(ContarElementos(GerarProd(), "veicProd"), 0);
}

// ---- List limits ---------------------------------------------------------------------------

TEST_F(TNFeWProdTeste, LimitesDasListasDoProduto) {
  // encher is a lambda with no captures, so it converts to this plain function pointer. It fills a
  // list with n entries.
  struct TCaso {
    const char* nome;
    void (*encher)(TProd&, int);
    int limite;
    std::string alerta;
  };
  const std::string prod = "<det nItem=\"1\"><prod>";
  // Each row fills one list first to its limit, which must give no alert, and then one past it,
  // which must give all entries and one alert.
  const std::vector<TCaso> casos = {
      {"NVE", [](TProd& p, int n) { for (int k = 0; k < n; ++k) p.NVE.New()->NVE = "AB1234"; },
       8, Maximo(prod, "I05a", "NVE", 8)},
      {"DI",
       [](TProd& p, int n) {
         for (int k = 0; k < n; ++k) {
           TDICollectionItem* di = p.DI.New();
           di->nDi = "1";
           di->dDi = di->dDesemb = EncodeDate(2023, 1, 1);
           di->xLocDesemb = "PORTO";
           di->UFDesemb = "SP";
           di->tpViaTransp = tvAerea;
           di->cExportador = "X";
         }
       },
       100, Maximo(prod, "I18", "DI", 100)},
      {"adi",
       [](TProd& p, int n) {
         // All the additions hang on one DI, so the alert path ends in <DI>.
         TDICollectionItem* di = p.DI.New();
         di->nDi = "1";
         di->dDi = di->dDesemb = EncodeDate(2023, 1, 1);
         di->xLocDesemb = "PORTO";
         di->UFDesemb = "SP";
         di->tpViaTransp = tvAerea;
         di->cExportador = "X";
         for (int k = 0; k < n; ++k) {
           TAdiCollectionItem* a = di->adi.New();
           a->nSeqAdi = 1;
           a->cFabricante = "F";
         }
       },
       999, Maximo(prod + "<DI>", "I25", "adi", 999)},
      {"detExport",
       [](TProd& p, int n) { for (int k = 0; k < n; ++k) p.detExport.New()->nDraw = "231234562"; },
       // Closing a group named det... cuts the item out of the alert path.
       500, Maximo("", "I50", "detExport", 500)},
      {"rastro",
       [](TProd& p, int n) {
         for (int k = 0; k < n; ++k) {
           TRastroCollectionItem* r = p.rastro.New();
           r->nLote = "L";
           r->dFab = r->dVal = EncodeDate(2023, 1, 1);
         }
       },
       500, Maximo(prod, "I80", "rastro", 500)},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A refill before each fill stops entries from the previous row or pass from adding up.
    PreencherNFeMinima(nfe_);
    c.encher(Prod(), c.limite);
    std::string xml = Gerar();
    EXPECT_EQ(AlertasGerados(), "");
    PreencherNFeMinima(nfe_);
    c.encher(Prod(), c.limite + 1);
    xml = Gerar();
    // Every entry past the limit is still written; the limit only produces the alert.
    EXPECT_EQ(ContarElementos(xml, c.nome), c.limite + 1);
    EXPECT_EQ(AlertasGerados(), c.alerta);
  }
}

}  // namespace
}  // namespace vizu
