// The record mapping: the hand-written 1.10 and 2.00 fixtures (made from
// the layout table, each record with values of its own) read field by
// field, and the edge cases of the header, closing and item records.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "interchange/TXTTeste.h"
#include "interchange/fscNFeRTXT.h"

namespace vizu {
namespace {

using teste::LerFixture;
using teste::LerTXT;

// Parses the text as a Currency, so each expected amount below is written the way the files write
// it, as in C("15.9").
Currency C(const char* texto) { return Currency::Parse(texto); }

// ---- hand-written fixtures -----------------------------------------------------------

TEST(NFeRTXTFixtures, Leiaute110) {
  // Each check below names one field of one record, so a failure points straight at that field's
  // place in the 1.10 mapping.
  const auto n = LerFixture("NFe110Manual.txt");
  EXPECT_EQ(n->infNFe.ID, "NFe35080599999090910270550010000000015180051273");
  // Versao is a double, and EXPECT_DOUBLE_EQ accepts a few units of rounding, so 1.1 read from
  // text matches the literal.
  EXPECT_DOUBLE_EQ(n->infNFe.Versao, 1.1);
  const TIde& ide = n->Ide;
  EXPECT_EQ(ide.cNF, 518005127);
  EXPECT_EQ(ide.natOp, "Venda a vista");
  EXPECT_EQ(ide.indPag, ipVista);
  EXPECT_EQ(ide.modelo, 55);
  EXPECT_EQ(ide.dEmi, EncodeDate(2008, 5, 6));
  EXPECT_EQ(ide.dSaiEnt, EncodeDate(2008, 5, 7));
  // Not in the 1.10 B line.
  EXPECT_EQ(ide.hSaiEnt, 0);
  // The contingency fields are not in the 1.10 B line either and keep their zero and empty
  // defaults.
  EXPECT_EQ(ide.dhCont, 0);
  EXPECT_EQ(ide.xJust, "");
  EXPECT_EQ(ide.tpAmb, taHomologacao);
  EXPECT_EQ(ide.verProc, "NF-eletronica.com");
  // ASSERT ends the test on a wrong count, so the Items(0) and Items(1) lookups below never index
  // past the list.
  ASSERT_EQ(ide.NFref.Count(), 2);
  EXPECT_EQ(ide.NFref.Items(0)->refNFe, "35080599999090910270550010000000015180051273");
  EXPECT_EQ(ide.NFref.Items(1)->RefNF.AAMM, "0805");
  EXPECT_EQ(ide.NFref.Items(1)->RefNF.nNF, 10);

  EXPECT_EQ(n->Emit.CNPJCPF, "99999090910270");
  EXPECT_EQ(n->Emit.xFant, "NF-e");
  // CEP is compared as an integer, which has no leading zero to keep.
  EXPECT_EQ(n->Emit.EnderEmit.CEP, 1001000);
  EXPECT_EQ(n->Dest.CNPJCPF, "00000000000191");
  // The country left empty takes Brazil.
  EXPECT_EQ(n->Dest.EnderDest.cPais, 1058);
  // The name is filled along with the code here; PaisPadraoDoEndereco shows that a code given
  // without a name keeps the name empty.
  EXPECT_EQ(n->Dest.EnderDest.xPais, "BRASIL");
  // The 1.10 F line carries the tax id itself.
  EXPECT_EQ(n->Retirada.CNPJCPF, "99171171000194");
  EXPECT_EQ(n->Retirada.xBairro, "Industrial");

  ASSERT_EQ(n->Det.Count(), 3);
  const TDetCollectionItem& d1 = *n->Det.Items(0);
  EXPECT_EQ(d1.infAdProd, "Informacao do item");
  EXPECT_EQ(d1.Prod.CFOP, "5101");
  EXPECT_EQ(d1.Prod.uCom, "dz");
  EXPECT_EQ(d1.Prod.qTrib, C("12000000"));
  // vUnTrib is a double and is compared as one, while the quantities and values beside it are
  // Currency.
  EXPECT_DOUBLE_EQ(d1.Prod.vUnTrib, 0.0833);
  EXPECT_EQ(d1.Prod.vFrete, C("10"));
  ASSERT_EQ(d1.Prod.DI.Count(), 1);
  EXPECT_EQ(d1.Prod.DI.Items(0)->dDesemb, EncodeDate(2008, 4, 3));
  EXPECT_EQ(d1.Prod.DI.Items(0)->cExportador, "EXP-77");
  EXPECT_EQ(d1.Prod.DI.Items(0)->adi.Items(0)->vDescDI, C("2.5"));
  EXPECT_EQ(d1.Imposto.ICMS.CST, cst00);
  EXPECT_EQ(d1.Imposto.ICMS.vICMS, C("180000"));
  EXPECT_EQ(d1.Imposto.IPI.CNPJProd, "99171171000194");
  EXPECT_EQ(d1.Imposto.IPI.cEnq, "999");
  EXPECT_EQ(d1.Imposto.IPI.vIPI, C("1500"));  // from O07: the 1.10 O10 has none
  EXPECT_EQ(d1.Imposto.IPI.pIPI, C("0.15"));
  EXPECT_EQ(d1.Imposto.COFINS.vCOFINS, C("30000"));

  // Items are numbered by their order in the file, not by the number their H line gives.
  const TDetCollectionItem& d2 = *n->Det.Items(1);
  EXPECT_EQ(d2.Prod.nItem, 2);  // the H line says 7
  EXPECT_EQ(d2.Prod.veicProd.chassi, "9BWZZZ377VT004251");
  EXPECT_EQ(d2.Prod.veicProd.Cilin, "1598");  // CM3 in 1.10
  EXPECT_EQ(d2.Prod.veicProd.CMT, "1400");    // CMKG in 1.10
  EXPECT_EQ(d2.Prod.veicProd.anoFab, 2007);
  EXPECT_EQ(d2.Prod.veicProd.cMod, "012345");
  EXPECT_EQ(d2.Imposto.ICMS.CST, cst40);

  const TDetCollectionItem& d3 = *n->Det.Items(2);
  ASSERT_EQ(d3.Prod.med.Count(), 1);
  EXPECT_EQ(d3.Prod.med.Items(0)->nLote, "L1");
  EXPECT_EQ(d3.Prod.med.Items(0)->dVal, EncodeDate(2010, 1, 1));
  EXPECT_EQ(d3.Prod.med.Items(0)->vPMC, C("15.9"));
  // cProdANP is compared as an integer code, CODIF as text.
  EXPECT_EQ(d3.Prod.comb.cProdANP, 210203001);
  EXPECT_EQ(d3.Prod.comb.CODIF, "123");
  EXPECT_EQ(d3.Prod.comb.qTemp, C("20.5"));

  EXPECT_EQ(n->Total.ICMSTot.vProd, C("1030015"));
  // vNF exceeds vProd by 1500, which is the vIPI of the first item.
  EXPECT_EQ(n->Total.ICMSTot.vNF, C("1031515"));
  EXPECT_EQ(n->Transp.modFrete, mfContaEmitente);
  EXPECT_EQ(n->Transp.Transporta.UF, "SP");  // before the town in 1.10
  EXPECT_EQ(n->Transp.Transporta.xMun, "Sao Paulo");
  EXPECT_EQ(n->Transp.Transporta.CNPJCPF, "99171171000194");
  ASSERT_EQ(n->Transp.Vol.Count(), 1);
  EXPECT_EQ(n->Transp.Vol.Items(0)->pesoB, C("110"));
  EXPECT_EQ(n->Transp.Vol.Items(0)->Lacres.Items(0)->nLacre, "LACRE-1");
  EXPECT_EQ(n->Cobr.Dup.Items(0)->dVenc, EncodeDate(2008, 6, 6));
  EXPECT_EQ(n->InfAdic.obsCont.Items(0)->xTexto, "Texto");
  EXPECT_EQ(n->exporta.UFembarq, "SP");
  EXPECT_EQ(n->exporta.xLocEmbarq, "Santos");
  EXPECT_EQ(n->compra.xCont, "CONT-1");
}

// Checks the fields that the 1.10 test finds empty or absent: the exit time, the contingency
// date-time and reason, the producer, CT-e and ECF references, CRT, and the CSOSN and partilha
// ICMS records.
TEST(NFeRTXTFixtures, Leiaute200) {
  const auto n = LerFixture("NFe200Manual.txt");
  EXPECT_DOUBLE_EQ(n->infNFe.Versao, 2.0);
  const TIde& ide = n->Ide;
  EXPECT_EQ(ide.indPag, ipPrazo);
  // hSaiEnt holds only a time of day, while dhCont below holds a full date-time.
  EXPECT_EQ(ide.hSaiEnt, EncodeTime(10, 20, 30));
  EXPECT_EQ(ide.tpEmis, teSVCAN);
  EXPECT_EQ(ide.dhCont, EncodeDateTime(2011, 5, 6, 9, 0, 0, 0));
  EXPECT_EQ(ide.xJust, "Falha de conexao com a SEFAZ");
  // The three references keep file order: producer note, CT-e key, then ECF.
  ASSERT_EQ(ide.NFref.Count(), 3);
  const TRefNFP& nfp = ide.NFref.Items(0)->RefNFP;
  EXPECT_EQ(nfp.IE, "9012345678");
  EXPECT_EQ(nfp.modelo, "04");
  EXPECT_EQ(nfp.CNPJCPF, "99171171000194");  // B20d completes the B20a entry
  EXPECT_EQ(ide.NFref.Items(1)->refCTe, "41110599999090910270570010000000015180051273");
  EXPECT_EQ(ide.NFref.Items(2)->RefECF.modelo, ECFModRef2D);
  EXPECT_EQ(ide.NFref.Items(2)->RefECF.nCOO, "000123");

  EXPECT_EQ(n->Emit.CRT, crtSimplesNacional);
  EXPECT_EQ(n->Emit.CNAE, "6201500");
  EXPECT_EQ(n->Dest.CNPJCPF, "12345678909");
  EXPECT_EQ(n->Dest.Email, "cliente@example.com");
  EXPECT_EQ(n->Retirada.CNPJCPF, "99171171000194");
  EXPECT_EQ(n->Entrega.CNPJCPF, "12345678909");
  EXPECT_EQ(n->Entrega.xLgr, "Rua W");

  ASSERT_EQ(n->Det.Count(), 2);
  const TDetCollectionItem& d1 = *n->Det.Items(0);
  EXPECT_EQ(d1.Prod.vOutro, C("5"));
  EXPECT_EQ(d1.Prod.IndTot, itSomaTotalNFe);
  EXPECT_EQ(d1.Prod.xPed, "PED-9");
  EXPECT_EQ(d1.Prod.nItemPed, "3");
  const TComb& comb = d1.Prod.comb;
  EXPECT_EQ(comb.UFcons, "PR");
  EXPECT_EQ(comb.CIDE.vCIDE, C("10"));
  EXPECT_EQ(comb.ICMS.vICMS, C("54"));
  EXPECT_EQ(comb.ICMSInter.vICMSSTDest, C("1.8"));
  EXPECT_EQ(comb.ICMSCons.UFcons, "SC");
  // A Simples Nacional item sets CSOSN and leaves CST at cstVazio.
  EXPECT_EQ(d1.Imposto.ICMS.CSOSN, csosn101);
  EXPECT_EQ(d1.Imposto.ICMS.CST, cstVazio);
  EXPECT_EQ(d1.Imposto.ICMS.vCredICMSSN, C("3.75"));
  EXPECT_EQ(d1.Imposto.IPI.qSelo, 1);
  // The same item carries both an ICMS record and an ISSQN record.
  EXPECT_EQ(d1.Imposto.ISSQN.cListServ, "14.01");
  EXPECT_EQ(d1.Imposto.ISSQN.cSitTrib, ISSQNcSitTribNORMAL);

  const TICMS& part = n->Det.Items(1)->Imposto.ICMS;
  // The second item's CST text 10 is read from the partilha record, so it maps to cstPart10 rather
  // than cst10.
  EXPECT_EQ(part.CST, cstPart10);
  EXPECT_EQ(part.pBCOp, C("100"));
  EXPECT_EQ(part.UFST, "SP");
  EXPECT_EQ(part.vICMSST, C("11.4"));

  EXPECT_EQ(n->Transp.modFrete, mfSemFrete);
  ASSERT_EQ(n->Transp.Reboque.Count(), 1);
  EXPECT_EQ(n->Transp.Reboque.Items(0)->RNTC, "RNTC");
  EXPECT_EQ(n->InfAdic.obsFisco.Items(0)->xCampo, "Regime");
}

// ---- header and closing records ----------------------------------------------------------

TEST(NFeRTXTRegistros, IdentificacaoPorVersao) {
  {
    TNFe nfe;
    // Set before reading, so the check after LerTxt proves the reader leaves indPag alone instead
    // of resetting it.
    nfe.Ide.indPag = ipOutras;
    TNFeRTXT r(nfe);
    r.ConteudoArquivo =
        teste::Linhas("4.00", {"B|35|1|VENDA|55|1|9|2024-03-05T14:30:00-03:00|"});
    ASSERT_TRUE(r.LerTxt());
    EXPECT_EQ(nfe.Ide.indPag, ipOutras);  // 4.00 has no indPag
    // The clock time 14:30 is kept as written; the -03:00 offset is not subtracted from it.
    EXPECT_EQ(nfe.Ide.dEmi, EncodeDateTime(2024, 3, 5, 14, 30, 0, 0));
  }
  // The 3.10 B line has one more field, indPag, between natOp and the model: its 1 reads as
  // ipPrazo and 55 moves one place right.
  const auto n310 = LerTXT("3.10", {"B|35|1|VENDA|1|55|1|9|2024-03-05T14:30:00-03:00|"});
  EXPECT_EQ(n310->Ide.indPag, ipPrazo);
  EXPECT_EQ(n310->Ide.dEmi, EncodeDateTime(2024, 3, 5, 14, 30, 0, 0));
}

TEST(NFeRTXTRegistros, EmitenteEDestinatario) {
  struct Caso {
    const char* nome;
    ListaDeTextos registros;
    std::string emitente, destinatario;
  };
  // The emitter's id is set by the first C02 or C02a and then kept, while the recipient's id is
  // the last E02 or E03 read; E02 then E03, for example, leaves the CPF 12345678909.
  const std::vector<Caso> casos = {
      {"C e depois C02", {"C|X|", "C02|11222333000181"}, "11222333000181", ""},
      // C carries no tax id in any layout: it keeps the one C02 gave.
      {"C02 e depois C", {"C02|11222333000181", "C|X|"}, "11222333000181", ""},
      {"C02 so enquanto vazio", {"C02|11222333000181", "C02a|12345678909"}, "11222333000181", ""},
      {"dois E02", {"E02|11222333000181", "E02|78393592000146"}, "", "78393592000146"},
      {"E02 e E03", {"E02|11222333000181", "E03|12345678909"}, "", "12345678909"},
  };
  for (const auto& c : casos) {
    // SCOPED_TRACE labels any failure with the case name, so the single loop still shows which
    // case broke.
    SCOPED_TRACE(c.nome);
    const auto n = LerTXT("4.00", c.registros);
    EXPECT_EQ(n->Emit.CNPJCPF, c.emitente);
    EXPECT_EQ(n->Dest.CNPJCPF, c.destinatario);
  }
}

TEST(NFeRTXTRegistros, PaisPadraoDoEndereco) {
  // The C05 line leaves both country fields empty, while the E05 line gives 1058 with no name.
  const auto n = LerTXT("4.00", {"C05|R|1||B|3550308|SP|SP|1000||", "E05|R|1||B|1|X|EX|0|1058||"});
  EXPECT_EQ(n->Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(n->Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(n->Dest.EnderDest.cPais, 1058);
  EXPECT_EQ(n->Dest.EnderDest.xPais, "");  // given 1058 without a name: left empty
}

TEST(NFeRTXTRegistros, NotaDeProdutorCompletadaPorBA13) {
  // BA13 adds no reference of its own: it completes the one BA10 opened, so the count stays one.
  const auto n = LerTXT("4.00", {"BA10|35|2307|ISENTO|04|0|77|", "BA13|00623904000173"});
  ASSERT_EQ(n->Ide.NFref.Count(), 1);
  EXPECT_EQ(n->Ide.NFref.Items(0)->RefNFP.nNF, 77);
  EXPECT_EQ(n->Ide.NFref.Items(0)->RefNFP.CNPJCPF, "00623904000173");
}

TEST(NFeRTXTRegistros, PagamentosECartao) {
  // Decimals are read with either separator: 10.00, 20,00 and YA09's 10,00 all parse.
  const auto n = LerTXT("4.00", {"YA|", "YA01|0|01|10.00", "YA01|1|03|20,00",
                                 "YA04|00623904000173|02|AUT1", "YA01||99|0", "YA09|10,00"});
  ASSERT_EQ(n->pag.Count(), 3);
  // Only a payment that a YA04 follows becomes integrated; the first keeps the model's default.
  EXPECT_EQ(n->pag.Items(0)->tpIntegra, TpagCollectionItem().tpIntegra);
  EXPECT_EQ(n->pag.Items(1)->vPag, C("20"));
  // YA04 applies to the payment just before it, index 1, and its band code 02 reads as
  // bcMasterCard.
  EXPECT_EQ(n->pag.Items(1)->tpIntegra, tiPagIntegrado);
  EXPECT_EQ(n->pag.Items(1)->tBand, bcMasterCard);
  EXPECT_EQ(n->pag.Items(1)->cAut, "AUT1");
  EXPECT_EQ(n->pag.Items(2)->cAut, "");
  EXPECT_EQ(n->pag.vTroco, C("10"));

  // YA09 on its own sets the change without creating a payment.
  const auto troco = LerTXT("4.00", {"YA09|10,00"});
  EXPECT_EQ(troco->pag.Count(), 0);
  EXPECT_EQ(troco->pag.vTroco, C("10"));
}

TEST(NFeRTXTRegistros, VagaoBalsaECana) {
  // The lower-case id x25b is still matched to the ferry record.
  const auto n = LerTXT("4.00", {"X25A|VAGAO-1", "x25b|BALSA-1", "ZC|2023/2024|09/2023|300,75|1000|"
                                 "1300.75|3007.50|50.00|2957.50",
                                 "ZC04|1|100.5", "ZC10|TAXA|5.00"});
  EXPECT_EQ(n->Transp.vagao, "VAGAO-1");
  EXPECT_EQ(n->Transp.balsa, "BALSA-1");
  EXPECT_EQ(n->cana.safra, "2023/2024");
  // qTotMes is a double read from 300,75. The line's totals agree (1000 + 300.75 = 1300.75 and
  // 3007.50 - 50.00 = 2957.50), though only the values read are checked.
  EXPECT_DOUBLE_EQ(n->cana.qTotMes, 300.75);
  EXPECT_EQ(n->cana.vLiqFor, C("2957.5"));
  ASSERT_EQ(n->cana.fordia.Count(), 1);
  EXPECT_EQ(n->cana.fordia.Items(0)->dia, 1);
  EXPECT_EQ(n->cana.fordia.Items(0)->qtde, C("100.5"));
  EXPECT_EQ(n->cana.deduc.Items(0)->vDed, C("5"));

  // Before 4.00 the wagon and the ferry end the trailer's line.
  const auto n310 = LerTXT("3.10", {"X22|ABC1234|PR||VAGAO-2|", "X22|DEF5678|SC|||"});
  // Each X22 adds a trailer, and the second line's empty wagon field does not clear the VAGAO-2
  // read before it.
  EXPECT_EQ(n310->Transp.Reboque.Count(), 2);
  EXPECT_EQ(n310->Transp.vagao, "VAGAO-2");
}

// ---- item records ----------------------------------------------------------------------

TEST(NFeRTXTRegistros, ItensNumeradosPelaOrdem) {
  // The H lines' own numbers, 5 and 9, are ignored, and the items get 1 and 2 by order.
  const auto n = LerTXT("4.00", {"H|5|", "I|A|", "X|9", "H|9|", "I|B|", "X26|1|", "M|1.00"});
  ASSERT_EQ(n->Det.Count(), 2);
  EXPECT_EQ(n->Det.Items(0)->Prod.nItem, 1);
  EXPECT_EQ(n->Det.Items(1)->Prod.nItem, 2);
  EXPECT_EQ(n->Det.Items(1)->Prod.cProd, "B");
  // Transport records between items leave the last item the last.
  EXPECT_EQ(n->Det.Items(1)->Imposto.vTotTrib, C("1"));
}

TEST(NFeRTXTRegistros, ListasDoProduto) {
  const auto n = LerTXT("4.00", {"H|1|", "I|P|", "I18|D1|", "I25|1|1|", "I25|2|2|", "I18|D2|",
                                 "I25|3|3|", "I50|DRAW-1", "I52|RE-1|3523|1,5", "I05a|AA0001",
                                 "I80|L1|2,000|2023-01-10|2025-01-10|AG"});
  // Each I25 adds to the latest I18, so D1 gets two additions and D2 one. I52 completes the export
  // entry I50 opened instead of adding a second.
  const TProd& p = n->Det.Items(0)->Prod;
  ASSERT_EQ(p.DI.Count(), 2);
  EXPECT_EQ(p.DI.Items(0)->adi.Count(), 2);
  EXPECT_EQ(p.DI.Items(0)->adi.Items(1)->nSeqAdi, 2);
  EXPECT_EQ(p.DI.Items(1)->adi.Count(), 1);
  ASSERT_EQ(p.detExport.Count(), 1);
  EXPECT_EQ(p.detExport.Items(0)->nDraw, "DRAW-1");
  EXPECT_EQ(p.detExport.Items(0)->nRE, "RE-1");
  EXPECT_EQ(p.detExport.Items(0)->qExport, C("1.5"));
  EXPECT_EQ(p.NVE.Items(0)->NVE, "AA0001");
  EXPECT_EQ(p.rastro.Items(0)->dFab, EncodeDate(2023, 1, 10));
}

TEST(NFeRTXTRegistros, CSTDoICMSPeloRegistro) {
  struct Caso {
    const char* linha;
    TfscCSTIcms cst;
  };
  // The same CST text maps to a different value by record: 10 in N10a is cstPart10 but in N02
  // cst10, and 90 in N10a is cstPart90 but in N10 cst90.
  const std::vector<Caso> casos = {{"N10a|0|10|", cstPart10}, {"N10a|0|90|", cstPart90},
                                   {"N10b|0|60|", cstRep60},  {"N10b|0|41|", cstRep41},
                                   {"N02|0|10|", cst10},      {"N10|0|90|", cst90}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linha);
    // Each case reads a new document holding one item, so no case sees another's ICMS.
    const auto n = LerTXT("4.00", {"H|1|", c.linha});
    EXPECT_EQ(n->Det.Items(0)->Imposto.ICMS.CST, c.cst);
  }
}

TEST(NFeRTXTRegistros, SimplesNacionalNaoGuardaCST) {
  // Origin 2 reads as oeEstrangeiraAdquiridaBrasil, and the comma decimals 1,25 and 3,75 parse;
  // vBC and vICMS stay zero.
  const auto n = LerTXT("4.00", {"H|1|", "N10c|2|101|1,25|3,75"});
  const TICMS& i = n->Det.Items(0)->Imposto.ICMS;
  EXPECT_EQ(i.orig, oeEstrangeiraAdquiridaBrasil);
  EXPECT_EQ(i.CSOSN, csosn101);
  EXPECT_EQ(i.CST, cstVazio);
  EXPECT_EQ(i.pCredSN, C("1.25"));
  EXPECT_EQ(i.vCredICMSSN, C("3.75"));
  EXPECT_EQ(i.vBC, C("0"));
  EXPECT_EQ(i.vICMS, C("0"));
}

TEST(NFeRTXTRegistros, IPIDoO07SobreviveAoO10Vazio) {
  // The vIPI set by O07 survives a later O10 whose last field is empty, while O10's base is still
  // read.
  const auto n = LerTXT("4.00", {"H|1|", "O07|50|12.50", "O10|100.00|12.50|"});
  EXPECT_EQ(n->Det.Items(0)->Imposto.IPI.vIPI, C("12.5"));
  EXPECT_EQ(n->Det.Items(0)->Imposto.IPI.vBC, C("100"));
  // An O11 ending in 0 leaves the O07 value too.
  const auto m = LerTXT("4.00", {"H|1|", "O07|50|12.50", "O11|1|2|0"});
  EXPECT_EQ(m->Det.Items(0)->Imposto.IPI.vIPI, C("12.5"));
}

TEST(NFeRTXTRegistros, MedicamentoPorVersao) {
  // The 3.10 K line carries the batch: number, quantity, the two dates and vPMC.
  const auto n310 = LerTXT("3.10", {"H|1|", "K|L9|5|2023-01-01|2024-01-01|9.90"});
  const TmedCollectionItem& m = *n310->Det.Items(0)->Prod.med.Items(0);
  EXPECT_EQ(m.nLote, "L9");
  EXPECT_EQ(m.qLote, C("5"));
  EXPECT_EQ(m.cProdANVISA, "");
  // The 4.00 K line carries the ANVISA code, the exemption reason and vPMC, and the batch fields
  // stay empty.
  const auto n400 = LerTXT("4.00", {"H|1|", "K|1234567890123|ISENTO POR LEI|9.90"});
  const TmedCollectionItem& k = *n400->Det.Items(0)->Prod.med.Items(0);
  EXPECT_EQ(k.cProdANVISA, "1234567890123");
  EXPECT_EQ(k.xMotivoIsencao, "ISENTO POR LEI");
  EXPECT_EQ(k.vPMC, C("9.9"));
  EXPECT_EQ(k.nLote, "");
}

TEST(NFeRTXTRegistros, ServicoArmaEDevolucao) {
  const auto n = LerTXT("4.00", {"H|1|", "U|100|5|5|3550308|14.01|||||5.00|1|1406||1058|P1|2",
                                 "L|0|AB0123|C1|DESCR", "UA|10.00", "UA3|3.01"});
  const TDetCollectionItem& d = *n->Det.Items(0);
  // In the U line, indISS 1 reads as iiExigivel and indIncentivo 2 as iiNao.
  EXPECT_EQ(d.Imposto.ISSQN.indISS, iiExigivel);
  EXPECT_EQ(d.Imposto.ISSQN.indIncentivo, iiNao);
  EXPECT_EQ(d.Imposto.ISSQN.vISSRet, C("5"));
  // The empty municipality field reads as 0.
  EXPECT_EQ(d.Imposto.ISSQN.cMun, 0);
  EXPECT_EQ(d.Prod.arma.Items(0)->nSerie, "AB0123");
  EXPECT_EQ(d.pDevol, C("10"));
  EXPECT_EQ(d.vIPIDevol, C("3.01"));
  // The 3.10 UA line carries both values.
  const auto n310 = LerTXT("3.10", {"H|1|", "UA||10.00||3.01"});
  // Here the values come from the line's second and fourth fields; the first and third are left
  // empty.
  EXPECT_EQ(n310->Det.Items(0)->pDevol, C("10"));
  EXPECT_EQ(n310->Det.Items(0)->vIPIDevol, C("3.01"));
}

}  // namespace
}  // namespace vizu
