// The NF-e reader: items, products and taxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/fscNFe.h"
#include "document/fscNFeR.h"
#include "fscNFeRTestXml.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "document/MoedaTeste.h"

namespace vizu {
namespace {

using namespace teste_nfer;

using teste::M;

// A 4.00 document with the given items and a total after them.
std::string ComItens(const std::string& itens, const std::string& versao = "4.00") {
  // Items are followed by kTotal, because SemTotalNenhumItemEListaEsvaziada expects a document
  // without it to yield no items at all.
  return DocNFe(itens + kTotal, versao);
}

// One item of a 4.00 document holding `imposto` as its tax group.
const TICMS& ICMSDe(TNFe& nfe, const std::string& icms) {
  // Reads a one-item document into nfe. The reference returned points into nfe's first item, so it
  // holds only while nfe lives and is not read again.
  Ler(nfe, ComItens(Det(1, "<prod><cProd>A</cProd></prod><imposto><ICMS>" + icms + "</ICMS></imposto>")));
  return nfe.Det.Items(0)->Imposto.ICMS;
}

// ---- Cutting the items -----------------------------------------------------------

TEST(TNFeRItens, NumeradosPeloProprioNItemNaOrdemDoTexto) {
  // The second list runs 5 then 2. Items must keep text order with their nItem as written, with no
  // sorting by number and no renumbering.
  for (const std::vector<int>& numeros : {std::vector<int>{1, 2, 3}, std::vector<int>{5, 2}}) {
    std::string itens;
    for (int n : numeros) itens += Det(n, "<prod><cProd>P" + std::to_string(n) + "</cProd></prod>");
    TNFe nfe;
    Ler(nfe, ComItens(itens));
    ASSERT_EQ(nfe.Det.Count(), static_cast<int>(numeros.size()));
    for (int i = 0; i < nfe.Det.Count(); ++i) {
      EXPECT_EQ(nfe.Det.Items(i)->Prod.nItem, numeros[static_cast<std::size_t>(i)]);
      EXPECT_EQ(nfe.Det.Items(i)->Prod.cProd, "P" + std::to_string(numeros[static_cast<std::size_t>(i)]));
    }
  }
}

TEST(TNFeRItens, SemTotalNenhumItemEListaEsvaziada) {
  TNFe nfe;
  // A stale item is placed in the list first, to show that reading clears the list even when no
  // item is then kept.
  nfe.Det.New()->Prod.cProd = "velho";
  Ler(nfe, DocNFe(Det(1, "<prod><cProd>A</cProd></prod>")));
  EXPECT_EQ(nfe.Det.Count(), 0);
}

// Single-quoted attributes, including the item number '7', must be read just like double-quoted
// ones.
TEST(TNFeRItens, AspasSimplesEmTodoOTexto) {
  TNFe nfe;
  Ler(nfe, "<NFe><infNFe Id='NFe" + kChave + "' versao='4.00'><det nItem='7'><prod><cProd>A</cProd>"
           "</prod></det>" + kTotal + "</infNFe></NFe>");
  ASSERT_EQ(nfe.Det.Count(), 1);
  EXPECT_EQ(nfe.Det.Items(0)->Prod.nItem, 7);
  EXPECT_EQ(nfe.Det.Items(0)->Prod.cProd, "A");
}

TEST(TNFeRItens, QuebraCRLFSaiDosItensEFicaForaDeles) {
  TNFe nfe;
  Ler(nfe, ComItens(Det(1, "<prod><cProd>A</cProd></prod><infAdProd>linha 1\r\nlinha 2\nlinha 3</infAdProd>")));
  ASSERT_EQ(nfe.Det.Count(), 1);
  // Inside an item, CR LF is removed as a pair ("linha 1\r\nlinha 2" joins into "linha 1linha 2"),
  // while a lone LF stays.
  EXPECT_EQ(nfe.Det.Items(0)->infAdProd, "linha 1linha 2\nlinha 3");

  TNFe fora;
  Ler(fora, DocNFe(kTotal + "<infAdic><infCpl>a\r\nb</infCpl></infAdic>"));
  // Outside the items, the same CR LF in infCpl is kept.
  EXPECT_EQ(fora.InfAdic.infCpl, "a\r\nb");
}

TEST(TNFeRItens, ElementoEntreItensEIgnorado) {
  TNFe nfe;
  // An unknown element between det elements is skipped. The next det still becomes the second
  // item, at index 1.
  Ler(nfe, ComItens(Det(1, "<prod><cProd>A</cProd></prod>") + "<lixo><cProd>X</cProd></lixo>" +
                    Det(2, "<prod><cProd>B</cProd></prod>")));
  ASSERT_EQ(nfe.Det.Count(), 2);
  EXPECT_EQ(nfe.Det.Items(1)->Prod.cProd, "B");
}

TEST(TNFeRItens, NumeroInvalidoParaMantemItensAnterioresETextoDeVolta) {
  TNFe nfe;
  TNFeR leitor(nfe);
  const std::string xml = ComItens(Det(1, "<prod><cProd>A</cProd></prod>") +
                                   "<det nItem=\"x\"><prod><cProd>B</cProd></prod></det>");
  leitor.Leitor.Arquivo = xml;
  // An nItem that is not a number throws EConversaoInvalida. Items read before the failing one
  // remain in the list.
  EXPECT_THROW(leitor.LerXml(), EConversaoInvalida);
  ASSERT_EQ(nfe.Det.Count(), 1);
  EXPECT_EQ(nfe.Det.Items(0)->Prod.cProd, "A");
  // The reader holds the whole text again, not the failing item's.
  EXPECT_EQ(leitor.Leitor.Arquivo, xml);
}

TEST(TNFeRItens, DataMalformadaNoItemDevolveOTextoInteiro) {
  TNFe nfe;
  TNFeR leitor(nfe);
  const std::string xml =
      ComItens(Det(1, "<prod><cProd>A</cProd><rastro><nLote>L</nLote><dFab>2023-02-30</dFab></rastro></prod>"));
  leitor.Leitor.Arquivo = xml;
  // An impossible date (30 February) inside an item also throws, and the reader's text is restored
  // to the whole document.
  EXPECT_THROW(leitor.LerXml(), EConversaoInvalida);
  EXPECT_EQ(leitor.Leitor.Arquivo, xml);
  // A second text reads normally with the same reader.
  leitor.Leitor.Arquivo = ComItens(Det(1, "<prod><cProd>B</cProd></prod>"));
  // The reader is reusable after the failure. The new read replaces the items with those of the
  // second text.
  EXPECT_TRUE(leitor.LerXml());
  ASSERT_EQ(nfe.Det.Count(), 1);
  EXPECT_EQ(nfe.Det.Items(0)->Prod.cProd, "B");
}

TEST(TNFeRItens, ItemSemProdNaoHerdaGruposDoAnterior) {
  TNFe nfe;
  Ler(nfe, ComItens(Det(1, "<prod><cProd>A</cProd><NVE>AA0001</NVE><comb><cProdANP>1</cProdANP></comb></prod>"
                           "<imposto><ICMS><ICMS00><CST>00</CST></ICMS00></ICMS></imposto>") +
                    Det(2, "<infAdProd>sem produto</infAdProd>")));
  ASSERT_EQ(nfe.Det.Count(), 2);
  const TDetCollectionItem& segundo = *nfe.Det.Items(1);
  EXPECT_EQ(segundo.infAdProd, "sem produto");
  EXPECT_EQ(segundo.Prod.cProd, "");
  EXPECT_EQ(segundo.Prod.NVE.Count(), 0);
  EXPECT_EQ(segundo.Prod.comb.cProdANP, 0);
  EXPECT_EQ(segundo.Imposto.ICMS.CST, cst00);  // the new item's own value, not read
  EXPECT_EQ(nfe.Det.Items(0)->Imposto.ICMS.CST, cst00);
}

// ---- Product ---------------------------------------------------------------------

TEST(TNFeRProd, CamposEListasDoProduto) {
  TNFe nfe;
  // The first item of DocCompleto carries every product list: NVE, DI with its additions,
  // detExport, rastro and med.
  Ler(nfe, DocCompleto());
  ASSERT_EQ(nfe.Det.Count(), 2);
  const TProd& p = nfe.Det.Items(0)->Prod;
  EXPECT_EQ(p.nItem, 1);
  EXPECT_EQ(p.cEAN, "7891234567895");
  EXPECT_EQ(p.CEST, "2101600");
  EXPECT_EQ(p.indEscala, ieRelevante);
  EXPECT_EQ(p.CFOP, "6102");
  EXPECT_EQ(p.qCom, M("2"));
  // vUnCom is compared as a double with EXPECT_DOUBLE_EQ, unlike the other quantities.
  EXPECT_DOUBLE_EQ(p.vUnCom, 10.123456789);
  EXPECT_EQ(p.vProd, M("20.25"));
  EXPECT_EQ(p.vFrete, M("1.5"));
  EXPECT_EQ(p.vDesc, M("0.5"));
  EXPECT_EQ(p.IndTot, itSomaTotalNFe);
  EXPECT_EQ(p.xPed, "PED1");
  EXPECT_EQ(p.nFCI, "B01F70AF-10BF-4B1F-848C-65FF57F616FE");

  ASSERT_EQ(p.NVE.Count(), 2);
  EXPECT_EQ(p.NVE.Items(1)->NVE, "AB0002");

  ASSERT_EQ(p.DI.Count(), 1);
  const TDICollectionItem& di = *p.DI.Items(0);
  EXPECT_EQ(di.nDi, "DI123");
  // Dates are compared against EncodeDate values.
  EXPECT_DOUBLE_EQ(di.dDi, EncodeDate(2023, 8, 1));
  EXPECT_DOUBLE_EQ(di.dDesemb, EncodeDate(2023, 8, 2));
  EXPECT_EQ(di.tpViaTransp, tvMaritima);
  EXPECT_EQ(di.vAFRMM, M("12.34"));
  EXPECT_EQ(di.tpIntermedio, tiContaOrdem);
  EXPECT_EQ(di.CNPJ, "55444333000122");
  EXPECT_EQ(di.UFTerceiro, "RJ");
  ASSERT_EQ(di.adi.Count(), 2);
  EXPECT_EQ(di.adi.Items(0)->cFabricante, "FAB1");
  EXPECT_EQ(di.adi.Items(0)->vDescDI, M("1"));
  EXPECT_EQ(di.adi.Items(1)->nSeqAdi, 2);
  EXPECT_EQ(di.adi.Items(1)->nDraw, "20230001");

  ASSERT_EQ(p.detExport.Count(), 1);
  EXPECT_EQ(p.detExport.Items(0)->nDraw, "20239999");
  EXPECT_EQ(p.detExport.Items(0)->nRE, "123456789012");
  EXPECT_EQ(p.detExport.Items(0)->qExport, M("1.5"));

  ASSERT_EQ(p.rastro.Count(), 1);
  EXPECT_EQ(p.rastro.Items(0)->qLote, M("1"));
  EXPECT_DOUBLE_EQ(p.rastro.Items(0)->dVal, EncodeDate(2024, 1, 1));
  EXPECT_EQ(p.rastro.Items(0)->cAgreg, "AG");

  ASSERT_EQ(p.med.Count(), 1);
  EXPECT_EQ(p.med.Items(0)->cProdANVISA, "1234567890123");
  EXPECT_EQ(p.med.Items(0)->vPMC, M("99.9"));
}

TEST(TNFeRProd, IndicadorDeTotal) {
  struct Caso {
    std::string elemento;
    TfscIndicadorTotal esperado;
  };
  // A missing indTot reads as itNaoSomaTotalNFe, the same as an explicit 0.
  const std::vector<Caso> casos = {
      {"<indTot>1</indTot>", itSomaTotalNFe},
      {"<indTot>0</indTot>", itNaoSomaTotalNFe},
      {"", itNaoSomaTotalNFe},
  };
  for (const Caso& c : casos) {
    TNFe nfe;
    Ler(nfe, ComItens(Det(1, "<prod><cProd>A</cProd>" + c.elemento + "</prod>")));
    EXPECT_EQ(nfe.Det.Items(0)->Prod.IndTot, c.esperado) << c.elemento;
  }
}

TEST(TNFeRProd, CamposDa400SoNaVersao400) {
  const std::string item =
      Det(1, "<prod><cProd>A</cProd><indEscala>N</indEscala><CNPJFab>1</CNPJFab><cBenef>B</cBenef></prod>");
  TNFe nfe;
  // As 3.10, the 4.00-only elements are ignored and indEscala stays ieNenhum. The same nfe is then
  // read again as 4.00, and that read replaces the values, with "N" becoming ieNaoRelevante.
  Ler(nfe, ComItens(item, "3.10"));
  EXPECT_EQ(nfe.Det.Items(0)->Prod.indEscala, ieNenhum);
  EXPECT_EQ(nfe.Det.Items(0)->Prod.cBenef, "");
  Ler(nfe, ComItens(item));
  EXPECT_EQ(nfe.Det.Items(0)->Prod.indEscala, ieNaoRelevante);
  EXPECT_EQ(nfe.Det.Items(0)->Prod.CNPJFab, "1");
}

TEST(TNFeRProd, ExportacaoSemExportInd) {
  TNFe nfe;
  // A detExport holding only nDraw is accepted. Fields that are absent stay empty or zero, without
  // any exportInd group.
  Ler(nfe, ComItens(Det(1, "<prod><cProd>A</cProd><detExport><nDraw>123</nDraw></detExport></prod>")));
  const TdetExportCollectionItem& e = *nfe.Det.Items(0)->Prod.detExport.Items(0);
  EXPECT_EQ(e.nDraw, "123");
  EXPECT_EQ(e.nRE, "");
  EXPECT_EQ(e.chNFe, "");
  EXPECT_EQ(e.qExport, M("0"));
}

TEST(TNFeRProd, VeiculoEArma) {
  TNFe nfe;
  // The enumerated codes are mapped as follows: tpOp 1 to toVendaConcessionaria, condVeic 1 to
  // cvAcabado, tpArma 1 to taUsoRestrito and tpArma 0 to taUsoPermitido. The element cilin fills
  // the field Cilin.
  Ler(nfe, ComItens(Det(
               1, "<prod><cProd>V</cProd><veicProd><tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi>"
                  "<cCor>01</cCor><xCor>Branco</xCor><pot>100</pot><cilin>1600</cilin><pesoL>1000</pesoL>"
                  "<pesoB>1100</pesoB><nSerie>S1</nSerie><tpComb>16</tpComb><nMotor>M1</nMotor>"
                  "<CMT>1500</CMT><dist>250</dist><anoMod>2024</anoMod><anoFab>2023</anoFab>"
                  "<tpPint>S</tpPint><tpVeic>6</tpVeic><espVeic>1</espVeic><VIN>N</VIN>"
                  "<condVeic>1</condVeic><cMod>123456</cMod><cCorDENATRAN>02</cCorDENATRAN>"
                  "<lota>5</lota><tpRest>0</tpRest></veicProd>"
                  "<arma><tpArma>1</tpArma><nSerie>A1</nSerie><nCano>C1</nCano><descr>Pistola</descr></arma>"
                  "<arma><tpArma>0</tpArma><nSerie>A2</nSerie></arma></prod>")));
  const TProd& p = nfe.Det.Items(0)->Prod;
  EXPECT_EQ(p.veicProd.tpOP, toVendaConcessionaria);
  EXPECT_EQ(p.veicProd.chassi, "9BWZZZ377VT004251");
  EXPECT_EQ(p.veicProd.Cilin, "1600");
  EXPECT_EQ(p.veicProd.anoMod, 2024);
  EXPECT_EQ(p.veicProd.tpVeic, 6);
  EXPECT_EQ(p.veicProd.condVeic, cvAcabado);
  EXPECT_EQ(p.veicProd.cCorDENATRAN, "02");
  EXPECT_EQ(p.veicProd.lota, 5);
  EXPECT_EQ(p.veicProd.nSerie, "S1");
  ASSERT_EQ(p.arma.Count(), 2);
  EXPECT_EQ(p.arma.Items(0)->tpArma, taUsoRestrito);
  EXPECT_EQ(p.arma.Items(0)->descr, "Pistola");
  EXPECT_EQ(p.arma.Items(1)->tpArma, taUsoPermitido);
}

TEST(TNFeRProd, MedicamentoDeLayoutAntigoLeLote) {
  TNFe nfe;
  // In the 3.10 layout, med carries its own lot fields, which are read into the med item itself.
  Ler(nfe, ComItens(Det(1, "<prod><cProd>A</cProd><med><nLote>L9</nLote><qLote>2.500</qLote>"
                           "<dFab>2022-01-02</dFab><dVal>2024-03-04</dVal><vPMC>10.00</vPMC></med></prod>"),
                    "3.10"));
  const TmedCollectionItem& m = *nfe.Det.Items(0)->Prod.med.Items(0);
  EXPECT_EQ(m.nLote, "L9");
  EXPECT_EQ(m.qLote, M("2.5"));
  EXPECT_DOUBLE_EQ(m.dFab, EncodeDate(2022, 1, 2));
  EXPECT_EQ(m.vPMC, M("10"));
}

TEST(TNFeRProd, Combustivel) {
  {
    TNFe nfe;
    Ler(nfe, DocCompleto());
    // The second item of DocCompleto holds the fuel group with CIDE, encerrante and one origComb
    // entry.
    const TComb& c = nfe.Det.Items(1)->Prod.comb;
    EXPECT_EQ(c.cProdANP, 320102001);
    EXPECT_EQ(c.descANP, "GASOLINA C COMUM");
    EXPECT_EQ(c.CODIF, "123");
    EXPECT_EQ(c.qTemp, M("40"));
    EXPECT_EQ(c.UFcons, "SP");
    EXPECT_EQ(c.ICMSCons.UFcons, "SP");  // the same element, found in any case
    EXPECT_EQ(c.pBio, M("12"));
    EXPECT_EQ(c.CIDE.vAliqProd, M("0.1"));
    EXPECT_EQ(c.CIDE.vCIDE, M("4"));
    EXPECT_EQ(c.encerrante.nTanque, 3);
    EXPECT_EQ(c.encerrante.vEncFin, M("1040"));
    ASSERT_EQ(c.origComb.Count(), 1);
    EXPECT_EQ(c.origComb.Items(0)->indImport, iiNacional);
    EXPECT_EQ(c.origComb.Items(0)->cUFOrig, 35);
    EXPECT_EQ(c.origComb.Items(0)->pOrig, M("100"));
  }
  {
    // Layout 2.00: pMixGN and the ICMS groups of the fuel; ICMSCons brings its
    // own consumer state.
    TNFe nfe;
    // The 2.00 fuel group, whose UFCons element fills UFcons here, while ICMSCons brings its own
    // state.
    Ler(nfe, ComItens(Det(1, "<prod><cProd>A</cProd><comb><cProdANP>1</cProdANP><pMixGN>1.2345</pMixGN>"
                             "<CODIF>9</CODIF><qTemp>1</qTemp><UFCons>PR</UFCons>"
                             "<ICMSComb><vBCICMS>1</vBCICMS><vICMS>2</vICMS><vBCICMSST>3</vBCICMSST><vICMSST>4</vICMSST></ICMSComb>"
                             "<ICMSInter><vBCICMSSTDest>5</vBCICMSSTDest><vICMSSTDest>6</vICMSSTDest></ICMSInter>"
                             "<ICMSCons><vBCICMSSTCons>7</vBCICMSSTCons><vICMSSTCons>8</vICMSSTCons><UFcons>SC</UFcons></ICMSCons>"
                             "</comb></prod>"),
                      "2.00"));
    const TComb& c = nfe.Det.Items(0)->Prod.comb;
    EXPECT_EQ(c.pMixGN, M("1.2345"));
    EXPECT_EQ(c.UFcons, "PR");
    EXPECT_EQ(c.ICMS.vBCICMS, M("1"));
    EXPECT_EQ(c.ICMS.vICMSST, M("4"));
    EXPECT_EQ(c.ICMSInter.vICMSSTDest, M("6"));
    EXPECT_EQ(c.ICMSCons.vBCICMSSTCons, M("7"));
    EXPECT_EQ(c.ICMSCons.UFcons, "SC");
  }
}

TEST(TNFeRItens, ObservacoesDoItemEDevolucao) {
  TNFe nfe;
  Ler(nfe, DocCompleto());
  // Additional item text and the contributor and tax-authority observation pairs come from the
  // first item, while return data comes from the second.
  const TDetCollectionItem& um = *nfe.Det.Items(0);
  EXPECT_EQ(um.infAdProd, "Item um");
  EXPECT_EQ(um.obsCont.xCampo, "Lote");
  EXPECT_EQ(um.obsCont.xTexto, "L1");
  EXPECT_EQ(um.obsFisco.xCampo, "Regime");
  EXPECT_EQ(um.obsFisco.xTexto, "Especial");
  const TDetCollectionItem& dois = *nfe.Det.Items(1);
  EXPECT_EQ(dois.pDevol, M("50"));
  EXPECT_EQ(dois.vIPIDevol, M("1.23"));
}

// ---- Taxes -----------------------------------------------------------------------

TEST(TNFeRImpostos, SituacaoDoICMSPeloCSTEPeloGrupoInterno) {
  struct Caso {
    std::string grupo;
    TfscCSTIcms cst;
    TfscCSOSNIcms csosn;
  };
  // The situation depends on the inner group as well as the CST: CST 10 inside ICMSPart gives
  // cstPart10, and CST 60 gives cst60 in ICMS60 but cstRep60 in ICMSST. The ICMSSN groups leave
  // CST at cstVazio and set CSOSN instead.
  const std::vector<Caso> casos = {
      {"<ICMS00><orig>0</orig><CST>00</CST></ICMS00>", cst00, csosnVazio},
      {"<ICMS60><orig>0</orig><CST>60</CST></ICMS60>", cst60, csosnVazio},
      {"<ICMSPart><orig>0</orig><CST>10</CST><UFST>SP</UFST></ICMSPart>", cstPart10, csosnVazio},
      {"<ICMSPart><orig>0</orig><CST>90</CST></ICMSPart>", cstPart90, csosnVazio},
      {"<ICMSST><orig>0</orig><CST>41</CST></ICMSST>", cstRep41, csosnVazio},
      {"<ICMSST><orig>0</orig><CST>60</CST></ICMSST>", cstRep60, csosnVazio},
      {"<ICMS90><orig>0</orig><CST>90</CST></ICMS90>", cst90, csosnVazio},
      {"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>", cstVazio, csosn102},
      {"<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>", cstVazio, csosn900},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.grupo);
    TNFe nfe;
    const TICMS& icms = ICMSDe(nfe, c.grupo);
    EXPECT_EQ(icms.CST, c.cst);
    EXPECT_EQ(icms.CSOSN, c.csosn);
  }
}

TEST(TNFeRImpostos, CamposDoICMS) {
  TNFe nfe;
  // One ICMS70 group with every field. The codes map as orig 2 to oeEstrangeiraAdquiridaBrasil,
  // modBC 3 to dbiValorOperacao, modBCST 4 to dbisMargemValorAgregado, motDesICMS 9 to mdiOutros
  // and motDesICMSST 3 to mdiProdutorAgropecuario.
  const TICMS& i = ICMSDe(
      nfe, "<ICMS70><orig>2</orig><CST>70</CST><modBC>3</modBC><pRedBC>10.00</pRedBC><vBC>90.00</vBC>"
           "<pICMS>18.00</pICMS><vICMS>16.20</vICMS><vBCFCP>90.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>1.80</vFCP>"
           "<modBCST>4</modBCST><pMVAST>40.00</pMVAST><pRedBCST>5.00</pRedBCST><vBCST>120.00</vBCST>"
           "<pICMSST>18.00</pICMSST><vICMSST>5.40</vICMSST><vBCFCPST>120.00</vBCFCPST><pFCPST>2.0000</pFCPST>"
           "<vFCPST>0.60</vFCPST><vICMSDeson>1.00</vICMSDeson><motDesICMS>9</motDesICMS>"
           "<vICMSSTDeson>0.50</vICMSSTDeson><motDesICMSST>3</motDesICMSST></ICMS70>");
  EXPECT_EQ(i.orig, oeEstrangeiraAdquiridaBrasil);
  EXPECT_EQ(i.CST, cst70);
  EXPECT_EQ(i.modBC, dbiValorOperacao);
  EXPECT_EQ(i.pRedBC, M("10"));
  EXPECT_EQ(i.vICMS, M("16.2"));
  EXPECT_EQ(i.pFCP, M("2"));
  EXPECT_EQ(i.modBCST, dbisMargemValorAgregado);
  EXPECT_EQ(i.pMVAST, M("40"));
  EXPECT_EQ(i.vICMSST, M("5.4"));
  EXPECT_EQ(i.vFCPST, M("0.6"));
  EXPECT_EQ(i.vICMSDeson, M("1"));
  EXPECT_EQ(i.motDesICMS, mdiOutros);
  EXPECT_EQ(i.vICMSSTDeson, M("0.5"));
  EXPECT_EQ(i.motDesICMSST, mdiProdutorAgropecuario);
  // pCredSN is not in the group, so it keeps its zero.
  EXPECT_EQ(i.pCredSN, M("0"));

  TNFe mono;
  // Single-phase fields of ICMS02, in a separate document so that none of the ICMS70 values
  // remain.
  const TICMS& m = ICMSDe(
      mono, "<ICMS02><orig>0</orig><CST>02</CST><qBCMono>100.0000</qBCMono><adRemICMS>1.2345</adRemICMS>"
            "<vICMSMono>123.45</vICMSMono></ICMS02>");
  EXPECT_EQ(m.CST, cst02);
  EXPECT_EQ(m.qBCMono, M("100"));
  EXPECT_EQ(m.adRemICMS, M("1.2345"));
  EXPECT_EQ(m.vICMSMono, M("123.45"));

  TNFe sn;
  const TICMS& s = ICMSDe(sn, "<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.50</pCredSN>"
                              "<vCredICMSSN>1.25</vCredICMSSN></ICMSSN101>");
  EXPECT_EQ(s.CSOSN, csosn101);
  EXPECT_EQ(s.pCredSN, M("2.5"));
  EXPECT_EQ(s.vCredICMSSN, M("1.25"));
}

TEST(TNFeRImpostos, SituacaoDoIPI) {
  struct Caso {
    std::string tpNF;
    std::string ipi;
    TfscCstIpi esperado;
  };
  // Without an inner IPI group, the situation follows the note type, with exit (tpNF 1) giving
  // ipi03 and entry (tpNF 0) giving ipi53. An inner group sets the CST directly.
  const std::vector<Caso> casos = {
      {"1", "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>", ipi53},
      {"1", "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>10.00</vBC></IPITrib></IPI>", ipi50},
      {"1", "<IPI><cEnq>999</cEnq></IPI>", ipi03},  // exit note without inner group
      {"0", "<IPI><cEnq>999</cEnq></IPI>", ipi53},  // entry note without inner group
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ipi + " tpNF " + c.tpNF);
    TNFe nfe;
    // The ide element with tpNF is placed before the item so that its value is in place when the
    // item is read.
    Ler(nfe, ComItens("<ide><tpNF>" + c.tpNF + "</tpNF></ide>" +
                      Det(1, "<prod><cProd>A</cProd></prod><imposto>" + c.ipi + "</imposto>")));
    EXPECT_EQ(nfe.Det.Items(0)->Imposto.IPI.CST, c.esperado);
    EXPECT_EQ(nfe.Det.Items(0)->Imposto.IPI.cEnq, "999");
  }
}

TEST(TNFeRImpostos, DemaisImpostosDoItem) {
  TNFe nfe;
  Ler(nfe, DocCompleto());
  const TImposto& um = nfe.Det.Items(0)->Imposto;
  EXPECT_EQ(um.vTotTrib, M("5"));
  EXPECT_EQ(um.IPI.CST, ipi50);
  EXPECT_EQ(um.IPI.pIPI, M("10"));
  EXPECT_EQ(um.IPI.vIPI, M("2.03"));
  EXPECT_EQ(um.II.vBc, M("20.25"));
  EXPECT_EQ(um.II.vIOF, M("0.1"));
  EXPECT_EQ(um.PIS.CST, pis01);
  EXPECT_EQ(um.PIS.pPIS, M("1.65"));
  EXPECT_EQ(um.COFINS.vCOFINS, M("1.54"));
  EXPECT_EQ(um.ICMSUFDest.pICMSInterPart, M("100"));
  EXPECT_EQ(um.ICMSUFDest.vICMSUFDest, M("1.22"));
  EXPECT_EQ(um.ICMS.pFCP, M("2"));

  const TImposto& dois = nfe.Det.Items(1)->Imposto;
  // The second item has exempt PIS and COFINS (04) and an IPI read as 53.
  EXPECT_EQ(dois.PIS.CST, pis04);
  EXPECT_EQ(dois.COFINS.CST, cof04);
  EXPECT_EQ(dois.IPI.CST, ipi53);
}

TEST(TNFeRImpostos, SubstituicaoDePISECOFINSEISSQN) {
  TNFe nfe;
  // ISSQN plus the quantity and substitution variants of PIS and COFINS. The codes map as indISS 1
  // to iiExigivel, indIncentivo 2 to iiNao, indSomaPISST 1 to ispPISSTCompoe and indSomaCOFINSST 0
  // to iscCOFINSSTNaoCompoe.
  Ler(nfe, ComItens(Det(
               1, "<prod><cProd>S</cProd></prod><imposto>"
                  "<ISSQN><vBC>100.00</vBC><vAliq>5.00</vAliq><vISSQN>5.00</vISSQN><cMunFG>3550308</cMunFG>"
                  "<cListServ>01.01</cListServ><vDeducao>1.00</vDeducao><vOutro>2.00</vOutro>"
                  "<vDescIncond>3.00</vDescIncond><vDescCond>4.00</vDescCond><vISSRet>0.50</vISSRet>"
                  "<indISS>1</indISS><cServico>S1</cServico><cMun>3550308</cMun><cPais>1058</cPais>"
                  "<nProcesso>P1</nProcesso><indIncentivo>2</indIncentivo></ISSQN>"
                  "<PIS><PISQtde><CST>03</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.1234</vAliqProd><vPIS>1.23</vPIS></PISQtde></PIS>"
                  "<PISST><vBC>10.00</vBC><pPIS>1.65</pPIS><vPIS>0.17</vPIS><indSomaPISST>1</indSomaPISST></PISST>"
                  "<COFINS><COFINSOutr><CST>99</CST><vBC>10.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>0.76</vCOFINS></COFINSOutr></COFINS>"
                  "<COFINSST><qBCProd>5.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vCOFINS>2.50</vCOFINS><indSomaCOFINSST>0</indSomaCOFINSST></COFINSST>"
                  "</imposto>")));
  const TImposto& i = nfe.Det.Items(0)->Imposto;
  EXPECT_EQ(i.ISSQN.vAliq, M("5"));
  EXPECT_EQ(i.ISSQN.cMunFG, 3550308);
  EXPECT_EQ(i.ISSQN.cListServ, "01.01");
  EXPECT_EQ(i.ISSQN.vDescCond, M("4"));
  EXPECT_EQ(i.ISSQN.indISS, iiExigivel);
  EXPECT_EQ(i.ISSQN.cPais, 1058);
  EXPECT_EQ(i.ISSQN.indIncentivo, iiNao);
  EXPECT_EQ(i.PIS.CST, pis03);
  EXPECT_EQ(i.PIS.vAliqProd, M("0.1234"));
  // The PISST fields vBc and pPis are spelled differently from their elements vBC and pPIS.
  EXPECT_EQ(i.PISST.vBc, M("10"));
  EXPECT_EQ(i.PISST.pPis, M("1.65"));
  EXPECT_EQ(i.PISST.indSomaPISST, ispPISSTCompoe);
  EXPECT_EQ(i.COFINS.CST, cof99);
  EXPECT_EQ(i.COFINS.pCOFINS, M("7.6"));
  EXPECT_EQ(i.COFINSST.qBCProd, M("5"));
  EXPECT_EQ(i.COFINSST.vCOFINS, M("2.5"));
  EXPECT_EQ(i.COFINSST.indSomaCOFINSST, iscCOFINSSTNaoCompoe);
}

}  // namespace
}  // namespace vizu
