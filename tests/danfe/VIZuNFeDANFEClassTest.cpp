// The NF-e DANFE base: item detail texts (vehicle, medicine, batch, arm,
// fuel), approximate taxes, referenced documents, contingency, protocol,
// payments, the additional-information text, percentages and clamps; each
// expected text is written out from the rules, not from the code.
#include <gtest/gtest.h>

#include "danfe/VIZuNFeDANFEClass.h"
#include "document/NFeTestFixtures.h"
#include "document/fscNFe.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

// Each test gets a fresh DANFE object and document. SetUp fills a minimal NF-e whose single item
// the tests change in place, and the out-of-range test below relies on it having exactly one item.
struct Base : ::testing::Test {
  TVIZuNFeDANFEClass danfe;
  TNFe nfe;
  void SetUp() override {
    teste::PreencherNFeMinima(nfe);
    danfe.QuebraLinhaEmDetalhamentos = false;  // " - " keeps expected texts on one line
  }
  // Returns the first item by reference, so changes made through it are what the Manter* calls
  // read at index 0.
  TDetCollectionItem& Item() { return *nfe.Det.Items(0); }
};

using DANFEClass = Base;

TEST_F(DANFEClass, VehicleDetailsOnlyWithChassisAndInEnumOrder) {
  TveicProd& v = Item().Prod.veicProd;
  v.xCor = "PRATA";
  EXPECT_EQ(danfe.ManterVeiculos(nfe, 0), "");  // no chassis: nothing at all
  v.chassi = "9BWZZZ377VT004251";
  v.nSerie = "004251";
  v.tpComb = "16";
  v.nMotor = "AB123";
  v.anoMod = 2021;
  v.anoFab = 2020;
  v.cCor = "01";  // not in the default set
  // The default detail set prints chassis, colour name, serial, fuel, engine, model year and
  // manufacture year, each followed by " - ". The colour code is left out because dv_cCor is not
  // in that set.
  EXPECT_EQ(danfe.ManterVeiculos(nfe, 0),
            " - CHASSI: 9BWZZZ377VT004251 - NOME DA COR: PRATA - NÚMERO DE SÉRIE: 004251 - "
            "COMBUSTÍVEL: " + CombustivelParaDescricao("16") +
                " - NÚMERO DO MOTOR: AB123 - ANO DO MODELO: 2021 - ANO DE FABRICAÇÃO: 2020 - ");
  // The set is listed as {lota, cCor}, yet the text shows the colour code first, so output order
  // follows the enum, not the order given. The chassis is not in this set and is not printed, but
  // it must still be filled for anything to appear.
  danfe.DetVeiculos = {dv_lota, dv_cCor};
  v.lota = 5;
  EXPECT_EQ(danfe.ManterVeiculos(nfe, 0), " - CÓDIGO DA COR: 01 - CAPACIDADE MÁXIMA DE LOTAÇÃO: 5 - ");
  // An index past the last item gives an empty text here rather than an exception.
  EXPECT_EQ(danfe.ManterVeiculos(nfe, 1), "");
}

TEST_F(DANFEClass, MedicinesByLayoutVersion) {
  TmedCollectionItem& m = *Item().Prod.med.New();
  m.cProdANVISA = "1234567890123";
  m.nLote = "L1";
  m.qLote = Currency::Parse("1.5");
  m.dFab = EncodeDateTime(2023, 1, 2, 0, 0, 0);
  m.dVal = EncodeDateTime(2025, 3, 4, 0, 0, 0);
  m.vPMC = Currency::Parse("1234.5");
  danfe.DetMedicamentos = {dm_vPMC};  // the ANVISA code prints anyway from 4.00
  // The PMC is printed as a currency value with a thousands separator: 1234.5 becomes
  // "R$1.234,50".
  EXPECT_EQ(danfe.ManterMedicamentos(nfe, 0), " - C.P. ANVISA 1234567890123 - PMC: R$1.234,50 - ");
  // Below layout 4.00 the ANVISA code is no longer forced, so only the four selected lot fields
  // appear. qLote 1.5 prints with three decimals.
  nfe.infNFe.Versao = 3.10;
  danfe.DetMedicamentos = {dm_nLote, dm_qLote, dm_dFab, dm_dVal};
  // Dates use the regional short format, so the expected text is built the same way instead of
  // being a fixed string.
  const std::string f = FormatoRegional().ShortDateFormat;
  EXPECT_EQ(danfe.ManterMedicamentos(nfe, 0), " - LOTE: L1 - QTD: 1,500 - FAB: " +
                                                  DataHoraFormatada(m.dFab, f) + " - VAL: " +
                                                  DataHoraFormatada(m.dVal, f) + " - ");
}

TEST_F(DANFEClass, BatchesArmsAndFuel) {
  TRastroCollectionItem& r = *Item().Prod.rastro.New();
  r.nLote = "LT9";
  r.qLote = 12;
  r.dFab = EncodeDateTime(2023, 5, 6, 0, 0, 0);
  r.dVal = EncodeDateTime(2024, 7, 8, 0, 0, 0);
  // With the default set, the quantity has two decimals and the dates are fixed as dd/mm/yyyy.
  EXPECT_EQ(danfe.ManterRastro(nfe, 0), " - LOTE: LT9 - QTD: 12,00 - FAB: 06/05/2023 - VAL: 08/07/2024 - ");
  r.cAgreg = "AG1";
  danfe.DetRastros = {dr_cAgreg};
  EXPECT_EQ(danfe.ManterRastro(nfe, 0), " - C.AGREGAÇÃO: AG1 - ");
  danfe.DetRastros = {};
  // An empty set prints nothing, even though a batch exists.
  EXPECT_EQ(danfe.ManterRastro(nfe, 0), "");

  TarmaCollectionItem& a = *Item().Prod.arma.New();
  a.tpArma = taUsoPermitido;
  a.nSerie = "S1";
  a.nCano = "C1";
  a.descr = "PISTOLA";
  EXPECT_EQ(danfe.ManterArma(nfe, 0), " - TIPO DE ARMA: " + TipoArmaParaDescricao(taUsoPermitido) +
                                          " - No. SÉRIE ARMA: S1 - No. SÉRIE CANO: C1 - DESCRIÇÃO ARMA: PISTOLA - ");

  TComb& c = Item().Prod.comb;
  c.UFcons = "SP";
  EXPECT_EQ(danfe.ManterCombustivel(nfe, 0), "");  // cProdANP 0
  c.cProdANP = 320102001;
  c.qTemp = Currency::Parse("1000.5");
  c.encerrante.nBico = 3;
  c.encerrante.nTanque = 2;
  c.encerrante.vEncIni = Currency::Parse("100.25");
  c.encerrante.vEncFin = Currency::Parse("200.5");
  // The quantity at ambient temperature prints with four decimals and the meter readings with
  // three. There is no CIDE or pump part yet, because those values are still zero.
  EXPECT_EQ(danfe.ManterCombustivel(nfe, 0),
            " - CÓD. PRODUTO ANP: 320102001 - QTD. FATURADA TEMP. AMBIENTE: 1.000,5000 - UF DE CONSUMO: SP - "
            "ENCERRANTE - BICO: 3 - TANQUE: 2 - NO INÍCIO: 100,250 - NO FINAL: 200,500 - ");
  c.CIDE.qBCProd = 10;
  c.CIDE.vAliqProd = Currency::Parse("0.1");
  c.CIDE.vCIDE = 1;
  c.encerrante.nBomba = 7;
  const std::string t = danfe.ManterCombustivel(nfe, 0);
  // Only parts of the text are checked. Once nBomba is nonzero, the pump appears between nozzle
  // and tank.
  EXPECT_NE(t.find("BASE DE CÁLCULO CIDE: 10,0000 - ALÍQUOTA CIDE: 0,1000 - VALOR CIDE: 1,00 - "), std::string::npos);
  EXPECT_NE(t.find("BICO: 3 - BOMBA: 7 - TANQUE: 2"), std::string::npos);
}

TEST_F(DANFEClass, ApproximateTaxAndTheItemDescription) {
  Item().Imposto.vTotTrib = 30;
  Item().Prod.vFrete = 20;
  EXPECT_EQ(danfe.ManterValAprox(nfe, 0), "");  // switch off
  danfe.ExibeTotalTributosItem = true;
  // The default base is the products value. Switching to ptValorNF adds the 20 of freight, making
  // the base 120, and 30/120 = 25%.
  EXPECT_EQ(danfe.ManterValAprox(nfe, 0), " - Val Aprox Tributos: 30,00 (30,00%)");  // 30 of 100
  danfe.SetTributosPercentual(ptValorNF);
  EXPECT_EQ(danfe.ManterValAprox(nfe, 0), " - Val Aprox Tributos: 30,00 (25,00%)");  // 30 of 120
  // Each ";" in infAdProd becomes its own " - " segment.
  Item().infAdProd = "A;B";
  Item().Prod.veicProd.chassi = "X";
  danfe.DetVeiculos = {dv_chassi};
  // Joins the product name, the infAdProd segments, the tax text and the vehicle detail.
  EXPECT_EQ(danfe.ManterXProd(nfe, 0),
            "CAMISETA DE ALGODAO - A - B - Val Aprox Tributos: 30,00 (25,00%) - CHASSI: X - ");
  danfe.ImprimeDetalhamentoEspecifico = false;
  // With specific detailing off, the chassis part is gone and only the additional text and the tax
  // text remain.
  EXPECT_EQ(danfe.ManterinfAdProd(nfe, 0), " - A - B - Val Aprox Tributos: 30,00 (25,00%)");
  // A missing item gives an empty text.
  EXPECT_EQ(danfe.ManterXProd(nfe, 5), "");
}

TEST_F(DANFEClass, ItemIndexOutOfRangeIsRefusedByThePurchaseOrderText) {
  danfe.ImprimeXPedNItemPed = true;
  Item().Prod.xPed = "123";
  Item().Prod.nItemPed = "2";
  // Note the two spaces before "N.Item".
  EXPECT_EQ(danfe.ManterXPedNItemPed(nfe, 0), " - N.Pedido = 123  N.Item = 2");
  // Unlike the other texts, a bad index here throws. Every case, negative or too large, reports
  // the index and the item count in the message.
  for (int i : {-1, 1, 99}) {
    try {
      danfe.ManterXPedNItemPed(nfe, i);
      ADD_FAILURE() << i;
    } catch (const EVIZuNFeException& e) {
      EXPECT_EQ(std::string(e.what()),
                "Item " + std::to_string(i) + " inexistente: o documento tem 1 itens");
    }
  }
}

TEST_F(DANFEClass, ReferencedDocuments) {
  const std::string k1 = "35230911222333000181550010000000011000000017";
  const std::string k2 = "35230911222333000181650010000000021000000025";
  nfe.Ide.NFref.New()->refNFe = k1;
  nfe.Ide.NFref.New()->refNFe = k1;
  // Duplicate keys are kept and both are listed, separated by ", ".
  EXPECT_EQ(danfe.ManterDocreferenciados(nfe),
            "NFe Ref.:(" + ChaveAcessoFormatada(k1) + "), (" + ChaveAcessoFormatada(k1) + ") - ");
  nfe.Ide.NFref.New()->refNFe = k2;  // model 65 in characters 21-22
  TNFrefCollectionItem& nf = *nfe.Ide.NFref.New();
  nf.RefNF.CNPJ = "11222333000181";
  nf.RefNF.serie = 1;
  nf.RefNF.nNF = 55;
  nf.RefNF.modelo = 1;
  const std::string t = danfe.ManterDocreferenciados(nfe);
  EXPECT_NE(t.find(", NFCe Ref.:(" + ChaveAcessoFormatada(k2) + ")"), std::string::npos) << t;
  // A paper note reference shows series, number, formatted CNPJ and model.
  EXPECT_NE(t.find(", NF Ref.:(série: 1 número: 55 emit: 11.222.333/0001-81 modelo: 1) - "), std::string::npos) << t;
  danfe.ExibeDadosDocReferenciados = false;
  EXPECT_EQ(danfe.ManterDocreferenciados(nfe), "");
}

TEST_F(DANFEClass, ContingencyAndProtocolNotes) {
  EXPECT_EQ(danfe.ManterContingencia(nfe), "");
  EXPECT_EQ(danfe.ManterProtocolo(nfe), "");
  nfe.procNFe.cStat = 100;
  nfe.procNFe.nProt = "135230000012345";
  nfe.procNFe.dhRecbto = EncodeDateTime(2023, 9, 16, 14, 6, 10);
  // In normal emission the protocol note is not printed, even when a protocol exists.
  EXPECT_EQ(danfe.ManterProtocolo(nfe), "");  // normal emission
  nfe.Ide.tpEmis = teFSDA;
  EXPECT_EQ(danfe.ManterContingencia(nfe), "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS;");
  // In FSDA contingency the protocol prints with its number and dd/mm/yyyy hh:mm:ss date.
  EXPECT_EQ(danfe.ManterProtocolo(nfe), "PROTOCOLO DE AUTORIZAÇÃO DE USO: 135230000012345 16/09/2023 14:06:10;");
  nfe.Ide.tpEmis = teDPEC;
  // For DPEC, the start time and reason are unset here, so each label is followed by two spaces
  // and nothing else.
  EXPECT_EQ(danfe.ManterContingencia(nfe),
            "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL;"
            "DATA/HORA INÍCIO:  ;MOTIVO CONTINGÊNCIA:  ;");
  nfe.Dest.ISUF = "123456789";
  EXPECT_EQ(danfe.ManterSuframa(nfe), "INSCRIÇÃO SUFRAMA: 123456789;");
  danfe.ExibeDadosInscricaoSuframa = false;
  EXPECT_EQ(danfe.ManterSuframa(nfe), "");
}

TEST_F(DANFEClass, PaymentsNote) {
  nfe.pag.Clear();
  nfe.pag.New()->vPag = 10;
  TpagCollectionItem& c = *nfe.pag.New();
  c.tPag = fpCartaoCredito;
  c.vPag = 5;
  // Nothing is printed while the switch is at its default. The first payment's type is never set
  // and still reads as "Dinheiro".
  EXPECT_EQ(danfe.ManterPagamentos(nfe), "");  // eipNunca
  danfe.ExibeCampoDePagamento = eipAdicionais;
  // Payments are listed in order inside one parenthesis, each with its value as currency.
  EXPECT_EQ(danfe.ManterPagamentos(nfe), "Pagamento(s): (Dinheiro R$10,00, Cartão de Crédito R$5,00) - ");
}

TEST_F(DANFEClass, AdditionalInformationBreaksSystemNotesButKeepsTheTaxpayersSemicolons) {
  nfe.Ide.tpEmis = teFSDA;
  nfe.procNFe.cStat = 100;
  nfe.procNFe.nProt = "1";
  nfe.InfAdic.infAdFisco = "FISCO";
  nfe.InfAdic.infCpl = "PORTAO 2; HORARIO|COMERCIAL";
  TobsContCollectionItem& o = *nfe.InfAdic.obsCont.New();
  o.xCampo = "VENDEDOR";
  o.xTexto = "MARIA";
  // Unlinked: no line-break text is configured, the ";" stays. The
  // contingency notice starts its own line, not run into "COMERCIAL".
  EXPECT_EQ(danfe.ManterInformacoesDadosAdicionais(nfe),
            "PROTOCOLO DE AUTORIZAÇÃO DE USO: 1 30/12/1899 00:00:00\r\nFISCO\r\n VENDEDOR: MARIA\r\n "
            "PORTAO 2; HORARIO|COMERCIAL\r\n"
            "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS\r\n");
  // Linked: the component's line-break text ("|") breaks the taxpayer's text.
  TVIZuNFe componente;
  // Linking the component supplies "|" as the line-break text, so "|" becomes CRLF while the ";"
  // stays.
  danfe.SetVIZuNFe(&componente);
  const std::string t = danfe.ManterInformacoesDadosAdicionais(nfe);
  EXPECT_NE(t.find("PORTAO 2; HORARIO\r\nCOMERCIAL"), std::string::npos) << t;
  // The link is cleared before the component goes out of scope at the end of the test.
  danfe.SetVIZuNFe(nullptr);
}

TEST_F(DANFEClass, DiscountAndTaxPercentagesAndSwitches) {
  EXPECT_DOUBLE_EQ(danfe.ManterVDesc(10, 50, 2), 10);
  danfe.ImprimeDescPorPercentual = true;
  // With percentages on, a discount of 10 on quantity 2 at 50 is 10/(2*50) = 10%. A zero quantity
  // gives 0.
  EXPECT_DOUBLE_EQ(danfe.ManterVDesc(10, 50, 2), 10);  // 10 of 100
  EXPECT_DOUBLE_EQ(danfe.ManterVDesc(10, 50, 0), 0);
  EXPECT_DOUBLE_EQ(danfe.ManterVTribPerc(25, 100, 200), 25);
  danfe.SetTributosPercentual(ptValorNF);
  // ptValorNF divides by the third argument: 25/200 = 12.5%. A zero base gives 0.
  EXPECT_DOUBLE_EQ(danfe.ManterVTribPerc(25, 100, 200), 12.5);
  EXPECT_DOUBLE_EQ(danfe.ManterVTribPerc(25, 100, 0), 0);
  danfe.SetTributosPercentualPersonalizado(12.5);
  // A custom percentage is ignored unless the mode is ptPersonalizado, and switching to another
  // mode resets it to 0.
  EXPECT_EQ(danfe.TributosPercentualPersonalizado(), 0);
  danfe.SetTributosPercentual(ptPersonalizado);
  danfe.SetTributosPercentualPersonalizado(12.5);
  EXPECT_DOUBLE_EQ(danfe.ManterVTribPerc(0, 0, 0), 12.5);
  danfe.SetTributosPercentual(ptValorProdutos);
  EXPECT_EQ(danfe.TributosPercentualPersonalizado(), 0);
  // By default the column shows even for a zero discount. idaiNunca hides it always, and
  // idaiComValor shows it only for a nonzero value.
  EXPECT_TRUE(danfe.ManterColunaDesconto(0));
  danfe.ImprimeDescAcrescItem = idaiNunca;
  EXPECT_FALSE(danfe.ManterColunaDesconto(5));
  danfe.ImprimeDescAcrescItem = idaiComValor;
  EXPECT_FALSE(danfe.ManterColunaDesconto(0));
  EXPECT_TRUE(danfe.ManterColunaDesconto(0.01));
}

TEST_F(DANFEClass, QuantitiesFormatNegativesLikeAnyOtherNumber) {
  struct Caso {
    double valor;
    bool forcar;
    const char* esperado;
  };
  // Whole quantities print without decimals unless forced, fractions get two decimals, and
  // negatives follow the same rules.
  for (const Caso& c : std::initializer_list<Caso>{{5, false, "5"},
                                                   {5, true, "5,00"},
                                                   {1000.5, true, "1.000,50"},
                                                   {-5, false, "-5"},
                                                   {-2.5, false, "-2,50"},
                                                   {-1000.5, true, "-1.000,50"},
                                                   {2.5, false, "2,50"}})
    EXPECT_EQ(danfe.FormatarQuantidade(c.valor, c.forcar), c.esperado) << c.valor;
  // In mask mode the mask ",0.000" sets three decimals for every quantity, forced or not.
  danfe.CasasDecimais().Formato = tdetMascara;
  danfe.CasasDecimais().MaskqCom = ",0.000";
  EXPECT_EQ(danfe.FormatarQuantidade(-2.5, false), "-2,500");
  EXPECT_EQ(danfe.ManterQuantidades(3, -1.25), "3,000");  // no second line for a non-positive qTrib
}

TEST_F(DANFEClass, EntryPointsAreNotImplementedHere) {
  try {
    danfe.ImprimirDANFEPDF(&nfe);
    FAIL();
  } catch (const EVIZuNFeException& e) {
    EXPECT_STREQ(e.what(), "ImprimirDANFEPDF não implementado em: TVIZuNFeDANFEClass");
  }
  EXPECT_THROW(danfe.ImprimirDANFECancelado(&nfe), EVIZuNFeException);
  // A refused cancelled print leaves Cancelada false.
  EXPECT_FALSE(danfe.Cancelada);
}

}  // namespace
}  // namespace vizu
