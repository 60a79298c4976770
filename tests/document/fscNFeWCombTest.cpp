// Medicines, firearms and fuel inside the product group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NFeTestFixtures.h"
#include "document/fscNFeW.h"

namespace vizu {
namespace {

using namespace teste;

// Each test starts from the minimal note built in SetUp. Versao rebuilds the note for the given
// layout version. In MedicamentoPorVersao, two medicines are added after Versao(3.10) and only two
// are counted, so the medicine added earlier does not survive the rebuild.
class TNFeWCombTeste : public ::testing::Test {
 protected:
  void SetUp() override { PreencherNFeMinima(nfe_); }

  // Every test writes into the first item of the note, so all expected text sits under det
  // nItem="1".
  TProd& Prod() { return nfe_.Det.Items(0)->Prod; }
  TComb& Comb() { return Prod().comb; }
  void Versao(double v) { PreencherNFeMinima(nfe_, v); }

  // Runs the whole writer each time, keeps its verdict in ok_, and returns only the prod element.
  // Tests change fields and call it again, so each call reflects the note as it stands at that
  // moment.
  std::string GerarProd() {
    ok_ = w_.GerarXml();
    return Elemento(w_.Gerador.ArquivoFormatoXML, "prod");
  }
  std::string AlertasGerados() const { return Alertas(w_.Gerador); }

  // Declaration order makes this member be constructed before the note and the writer and
  // destroyed after them.
  TFusoDaTabela fuso_;
  TNFe nfe_;
  // The writer is bound to nfe_, which works because nfe_ is declared just above and is therefore
  // constructed first.
  TNFeW w_{nfe_};
  bool ok_ = false;
};

// Prefix of every alert raised inside the prod group of the first item.
const std::string kCaminho = "TAG:<det nItem=\"1\"><prod>";

// Builds the expected alert for too many occurrences of a tag. For example, Maximo("K01", "med",
// 1) yields the prefix, then " ID:K01/med(Numero do item) - ", then the message, then "1.\n".
std::string Maximo(std::string_view id, std::string_view tag, int limite) {
  return kCaminho + " ID:" + std::string(id) + "/" + std::string(tag) + "(Numero do item) - " +
         std::string(MsgMaximoOcorrencias) + std::to_string(limite) + ".\n";
}

// ---- Medicines -----------------------------------------------------------------------

TEST(TNFeWCodigoANVISA, SeisCaracteresSoComoIsento) {
  // Only the exact uppercase "ISENTO" passes among the six-character codes. The 13-digit code, the
  // empty string and the 5- and 7-character codes are accepted, while "123456", "isento" and the
  // accented six-letter text are refused.
  const std::vector<std::pair<std::string, bool>> casos = {
      {"ISENTO", true},      {"123456", false},  {"isento", false}, {"1234567890123", true},
      {"", true},            {"12345", true},    {"1234567", true}, {"ÁÉÍÓÚÇ", false},
  };
  for (const auto& [codigo, valido] : casos)
    EXPECT_EQ(TNFeW::CodigoANVISAValido(codigo), valido) << codigo;
}

// Fills every medicine field. The version decides which of them are written: 4.00 writes
// cProdANVISA, xMotivoIsencao only when it is set, and vPMC, while 3.10 writes the batch fields
// and vPMC.
void PreencherMedicamento(TmedCollectionItem& m) {
  m.cProdANVISA = "1234567890123";
  m.xMotivoIsencao = "";
  m.nLote = "L10";
  m.qLote = Currency::Parse("3.5");
  m.dFab = EncodeDate(2023, 1, 2);
  m.dVal = EncodeDate(2025, 1, 2);
  m.vPMC = Currency::Parse("19.9");
}

TEST_F(TNFeWCombTeste, MedicamentoPorVersao) {
  PreencherMedicamento(*Prod().med.New());
  EXPECT_NE(GerarProd().find("<indTot>1</indTot><med><cProdANVISA>1234567890123</cProdANVISA>"
                             "<vPMC>19.90</vPMC></med></prod>"),
            std::string::npos)
      << w_.Gerador.ArquivoFormatoXML;
  EXPECT_TRUE(ok_) << AlertasGerados();

  // With the code "ISENTO", the exemption reason appears between the code and vPMC.
  Prod().med.Items(0)->cProdANVISA = "ISENTO";
  Prod().med.Items(0)->xMotivoIsencao = "Produto dispensado";
  EXPECT_EQ(Elemento(GerarProd(), "med"),
            "<med><cProdANVISA>ISENTO</cProdANVISA><xMotivoIsencao>Produto dispensado"
            "</xMotivoIsencao><vPMC>19.90</vPMC></med>");
  EXPECT_TRUE(ok_) << AlertasGerados();

  Versao(3.10);
  PreencherMedicamento(*Prod().med.New());
  PreencherMedicamento(*Prod().med.New());
  const std::string prod = GerarProd();
  EXPECT_EQ(Elemento(prod, "med"),
            "<med><nLote>L10</nLote><qLote>3.500</qLote><dFab>2023-01-02</dFab>"
            "<dVal>2025-01-02</dVal><vPMC>19.90</vPMC></med>");
  // Under 3.10 both medicines are written and ok_ stays true, because two is under that version's
  // limit of 500.
  EXPECT_EQ(ContarElementos(prod, "med"), 2);
  EXPECT_TRUE(ok_) << AlertasGerados();  // up to 500 before 4.00
}

// For each code, this compares the alert text produced under 4.00. An empty string means no alert
// is expected.
TEST_F(TNFeWCombTeste, CodigoANVISANoDocumento) {
  // The message brings its own full stop, and the alert format adds one.
  const std::string invalido =
      kCaminho + "<med> ID:K01a/cProdANVISA(Código de Produto da ANVISA) - Valor inválido..\n";
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"ISENTO", ""},
      {"123456", invalido},
      {"1234567890123", ""},
      {"", kCaminho + "<med> ID:K01a/cProdANVISA(Código de Produto da ANVISA) - Nenhum valor "
                      "informado.\n"},
  };
  for (const auto& [codigo, alertas] : casos) {
    SCOPED_TRACE(codigo);
    // Rebuilding on every pass keeps Items(0) pointing at the medicine added in this iteration.
    Versao(4.00);
    PreencherMedicamento(*Prod().med.New());
    Prod().med.Items(0)->cProdANVISA = codigo;
    GerarProd();
    EXPECT_EQ(AlertasGerados(), alertas);
  }
}

// The writer still writes every occurrence past the limit and only raises an alert. Under 4.00 the
// limit is 1 medicine; under 3.10 it is 500.
TEST_F(TNFeWCombTeste, LimiteDeMedicamentos) {
  PreencherMedicamento(*Prod().med.New());
  PreencherMedicamento(*Prod().med.New());
  EXPECT_EQ(ContarElementos(GerarProd(), "med"), 2);
  EXPECT_EQ(AlertasGerados(), Maximo("K01", "med", 1));

  Versao(3.10);
  // 501 is exactly one past the 3.10 limit.
  for (int k = 0; k < 501; ++k) PreencherMedicamento(*Prod().med.New());
  EXPECT_EQ(ContarElementos(GerarProd(), "med"), 501);
  EXPECT_EQ(AlertasGerados(), Maximo("K01", "med", 500));
}

// ---- Firearms ----------------------------------------------------------------------------

TEST_F(TNFeWCombTeste, Armas) {
  // taUsoRestrito is written as tpArma 1.
  TarmaCollectionItem* a = Prod().arma.New();
  a->tpArma = taUsoRestrito;
  a->nSerie = "S123";
  a->nCano = "C456";
  a->descr = "PISTOLA CALIBRE .40";
  EXPECT_NE(GerarProd().find("<arma><tpArma>1</tpArma><nSerie>S123</nSerie><nCano>C456</nCano>"
                             "<descr>PISTOLA CALIBRE .40</descr></arma></prod>"),
            std::string::npos);
  EXPECT_TRUE(ok_) << AlertasGerados();
  // The 500 default-constructed items plus the filled one make 501, one past the limit. Only the
  // last "TAG:" entry of the alerts is checked.
  for (int k = 0; k < 500; ++k) *Prod().arma.New() = TarmaCollectionItem();
  EXPECT_EQ(ContarElementos(GerarProd(), "arma"), 501);
  const std::string alertas = AlertasGerados();
  EXPECT_EQ(alertas.substr(alertas.rfind("TAG:")), Maximo("L01", "arma", 500));
}

// ---- Fuel ------------------------------------------------------------------------------------

TEST_F(TNFeWCombTeste, CombustivelAtual400) {
  // pGLP is set here, but the expected text has no pGLP because this is not the LPG code. ICMS is
  // likewise left out of the current layout. Decimal places vary by field: qTemp, CIDE bases and
  // pBio get 4, vCIDE gets 2, and the encerrante readings get 3.
  TComb& c = Comb();
  c.cProdANP = 320102001;
  c.descANP = "GASOLINA C COMUM";
  c.pGLP = 50;  // only for LPG
  c.CODIF = "123456789";
  c.qTemp = Currency::Parse("40.5");
  c.UFcons = "SP";
  c.CIDE.qBCProd = 40;
  c.CIDE.vAliqProd = Currency::Parse("0.1");
  c.CIDE.vCIDE = 4;
  c.encerrante.nBico = 1;
  c.encerrante.nTanque = 2;
  c.encerrante.vEncIni = Currency::Parse("1000.5");
  c.encerrante.vEncFin = 1041;
  c.pBio = 12;
  TorigCombCollectionItem* o = c.origComb.New();
  o->indImport = iiImportado;
  o->cUFOrig = 35;
  o->pOrig = 100;
  c.ICMS.vICMS = 10;  // the old tail is for layout 1.10 only
  EXPECT_EQ(Elemento(GerarProd(), "comb"),
            "<comb><cProdANP>320102001</cProdANP><descANP>GASOLINA C COMUM</descANP>"
            "<CODIF>123456789</CODIF><qTemp>40.5000</qTemp><UFCons>SP</UFCons>"
            "<CIDE><qBCProd>40.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vCIDE>4.00</vCIDE>"
            "</CIDE><encerrante><nBico>1</nBico><nTanque>2</nTanque><vEncIni>1000.500</vEncIni>"
            "<vEncFin>1041.000</vEncFin></encerrante><pBio>12.0000</pBio>"
            "<origComb><indImport>1</indImport><cUFOrig>35</cUFOrig><pOrig>100.0000</pOrig>"
            "</origComb></comb>");
  EXPECT_TRUE(ok_) << AlertasGerados();
}

// For the LPG code, pGLP, pGNn and pGNi are always written, with zeros filled in. The value 100
// comes out with 2 decimals, while 60.5 comes out with 4.
TEST_F(TNFeWCombTeste, GLP) {
  TComb& c = Comb();
  c.cProdANP = 210203001;
  c.descANP = "GLP";
  c.pGLP = 100;
  c.vPart = Currency::Parse("7.5");
  c.UFcons = "SP";
  EXPECT_EQ(Elemento(GerarProd(), "comb"),
            "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>100.00</pGLP>"
            "<pGNn>0.0000</pGNn><pGNi>0.0000</pGNi><vPart>7.50</vPart><UFCons>SP</UFCons></comb>");
  EXPECT_TRUE(ok_) << AlertasGerados();
  c.pGLP = Currency::Parse("60.5");
  c.pGNn = Currency::Parse("39.5");
  EXPECT_NE(GerarProd().find("<pGLP>60.5000</pGLP><pGNn>39.5000</pGNn><pGNi>0.0000</pGNi>"),
            std::string::npos);
  // Before 4.00: the gas-mix percentage and none of the LPG elements.
  Versao(3.10);
  // The rebuilt note has an empty comb, so the fields are set again through Comb().
  Comb().cProdANP = 210203001;
  Comb().pMixGN = Currency::Parse("1.5");
  Comb().pGLP = 100;
  Comb().UFcons = "SP";
  EXPECT_EQ(Elemento(GerarProd(), "comb"),
            "<comb><cProdANP>210203001</cProdANP><pMixGN>1.5000</pMixGN><UFCons>SP</UFCons>"
            "</comb>");
}

TEST_F(TNFeWCombTeste, CondicoesDoCombustivel) {
  // No product code: no group at all.
  Comb().CIDE.vCIDE = 4;
  Comb().UFcons = "SP";
  EXPECT_EQ(ContarElementos(GerarProd(), "comb"), 0);

  Comb().cProdANP = 320102001;
  Comb().descANP = "GASOLINA";
  // An all-zero CIDE is omitted, and so is a blank CODIF. A negative qTemp is still written. The
  // encerrante is left out even with nTanque and vEncIni set, because nBico is zero.
  Comb().CIDE = TCIDE();
  Comb().CODIF = "   ";
  Comb().qTemp = Currency::Parse("-1");
  Comb().encerrante.nTanque = 3;
  Comb().encerrante.vEncIni = 5;
  EXPECT_EQ(Elemento(GerarProd(), "comb"),
            "<comb><cProdANP>320102001</cProdANP><descANP>GASOLINA</descANP>"
            "<qTemp>-1.0000</qTemp><UFCons>SP</UFCons></comb>");

  // A CODIF with letters and a lowercase UF each raise a "Conteúdo inválido" alert, CODIF first.
  Comb().CODIF = "12AB";
  Comb().UFcons = "sp";
  GerarProd();
  EXPECT_EQ(AlertasGerados(),
            kCaminho + "<comb> ID:L103/CODIF(Código de autorização / registro do CODIF) - "
                       "Conteúdo inválido.\n" +
                kCaminho + "<comb> ID:L120/UFcons(Sigla da UF de consumo) - Conteúdo inválido.\n");
}

TEST_F(TNFeWCombTeste, LimiteDeOrigens) {
  Comb().cProdANP = 320102001;
  Comb().descANP = "GASOLINA";
  Comb().UFcons = "SP";
  // 31 origins, one past the limit of 30. All of them are written and a single alert is raised.
  for (int k = 0; k < 31; ++k) {
    TorigCombCollectionItem* o = Comb().origComb.New();
    o->cUFOrig = 35;
    o->pOrig = 1;
  }
  EXPECT_EQ(ContarElementos(GerarProd(), "origComb"), 31);
  EXPECT_EQ(AlertasGerados(), kCaminho + "<comb> ID:LA18/origComb(Numero do item) - " +
                                  std::string(MsgMaximoOcorrencias) + "30.\n");
}

// Under 1.10 with a nonzero old tail, the group holds pMixGN, CODIF, qTemp, CIDE and ICMSComb.
// UFcons, encerrante and pBio are not written.
TEST_F(TNFeWCombTeste, CombustivelDoLayout110) {
  Versao(1.10);
  TComb& c = Comb();
  c.cProdANP = 320102001;
  c.pMixGN = 2;
  c.CODIF = "987";
  c.qTemp = 10;
  c.UFcons = "SP";  // not written on the old tail
  c.CIDE.vCIDE = 1;
  c.ICMS.vICMS = Currency::Parse("12.5");
  c.encerrante.nBico = 1;
  c.pBio = 5;
  EXPECT_EQ(Elemento(GerarProd(), "comb"),
            "<comb><cProdANP>320102001</cProdANP><pMixGN>2.0000</pMixGN><CODIF>987</CODIF>"
            "<qTemp>10.0000</qTemp><CIDE><qBCProd>0.0000</qBCProd><vAliqProd>0.0000</vAliqProd>"
            "<vCIDE>1.00</vCIDE></CIDE><ICMSComb><vBCICMS>0.00</vBCICMS><vICMS>12.50</vICMS>"
            "<vBCICMSST>0.00</vBCICMSST><vICMSST>0.00</vICMSST></ICMSComb></comb>");

  // A nonzero ICMSInter or a set ICMSCons.UFcons appends those groups after ICMSComb. In that case
  // UFCons comes from ICMSCons, not from UFcons.
  c.ICMSInter.vICMSSTDest = 3;
  c.ICMSCons.UFcons = "RJ";
  EXPECT_NE(GerarProd().find("</ICMSComb><ICMSInter><vBCICMSSTDest>0.00</vBCICMSSTDest>"
                             "<vICMSSTDest>3.00</vICMSSTDest></ICMSInter><ICMSCons>"
                             "<vBCICMSSTCons>0.00</vBCICMSSTCons><vICMSSTCons>0.00</vICMSSTCons>"
                             "<UFCons>RJ</UFCons></ICMSCons></comb>"),
            std::string::npos)
      << w_.Gerador.ArquivoFormatoXML;

  // An unknown UF inside ICMSCons raises the alert under the ICMSCons path.
  c.ICMSCons.UFcons = "XX";
  GerarProd();
  EXPECT_NE(AlertasGerados().find("<ICMSCons> ID:L120/UFcons(Sigla da UF de consumo) - "
                                  "Conteúdo inválido."),
            std::string::npos)
      << AlertasGerados();

  // All eight values zero: the current tail, even in 1.10.
  c.ICMS = TICMSComb();
  // Once the ICMS, ICMSInter and CIDE values are zero and ICMSCons.UFcons is empty, the current
  // tail is written. It carries UFCons, the encerrante with nBico 1, and pBio.
  c.ICMSInter = TICMSInter();
  c.ICMSCons.UFcons = "";
  c.CIDE = TCIDE();
  c.encerrante.nTanque = 1;
  EXPECT_EQ(Elemento(GerarProd(), "comb"),
            "<comb><cProdANP>320102001</cProdANP><pMixGN>2.0000</pMixGN><CODIF>987</CODIF>"
            "<qTemp>10.0000</qTemp><UFCons>SP</UFCons><encerrante><nBico>1</nBico>"
            "<nTanque>1</nTanque><vEncIni>0.000</vEncIni><vEncFin>0.000</vEncFin></encerrante>"
            "<pBio>5.0000</pBio></comb>");
}

TEST_F(TNFeWCombTeste, ArmaEMedicamentoECombustivelNoMesmoProduto) {
  PreencherMedicamento(*Prod().med.New());
  TarmaCollectionItem* a = Prod().arma.New();
  a->nSerie = "1";
  a->nCano = "2";
  a->descr = "ARMA";
  Comb().cProdANP = 320102001;
  Comb().descANP = "GASOLINA";
  Comb().UFcons = "SP";
  Prod().nRECOPI = "20150101000000001100";
  const std::string prod = GerarProd();
  const std::size_t med = prod.find("<med>"), arma = prod.find("<arma>"),
                    comb = prod.find("<comb>"), recopi = prod.find("<nRECOPI>");
  // The three groups and nRECOPI must appear in this order within prod: medicine, firearm, fuel,
  // then nRECOPI.
  EXPECT_TRUE(med < arma && arma < comb && comb < recopi) << prod;
  EXPECT_TRUE(ok_) << AlertasGerados();
}

}  // namespace
}  // namespace vizu
