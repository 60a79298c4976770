// The NF-e reader: totals, transport, billing, payment, closing groups,
// signature, supplement and protocol.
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

// Reads the full sample and checks a selection of ICMSTot, ISSQNtot and retTrib fields. retTrib in
// the text has only vRetPIS and vRetPrev, so vIRRF is expected to stay at the zero a new document
// has.
TEST(TNFeRTotal, TotaisDoDocumentoCompleto) {
  TNFe nfe;
  Ler(nfe, DocCompleto());
  const TICMSTot& i = nfe.Total.ICMSTot;
  EXPECT_EQ(i.vBC, M("20.25"));
  EXPECT_EQ(i.vFCPUFDest, M("0.41"));
  EXPECT_EQ(i.vProd, M("240.25"));
  EXPECT_EQ(i.vIPIDevol, M("1.23"));
  EXPECT_EQ(i.vNF, M("246.51"));
  EXPECT_EQ(i.vTotTrib, M("5"));
  const TISSQNtot& s = nfe.Total.ISSQNtot;
  EXPECT_EQ(s.vServ, M("100"));
  EXPECT_EQ(s.vISS, M("5"));
  // Dates are held as doubles, so the text "2023-09-01" is compared with EncodeDate using a
  // floating comparison.
  EXPECT_DOUBLE_EQ(s.dCompet, EncodeDate(2023, 9, 1));
  EXPECT_EQ(s.cRegTrib, RTISSMEEPP);
  EXPECT_EQ(nfe.Total.retTrib.vRetPIS, M("1"));
  EXPECT_EQ(nfe.Total.retTrib.vRetPrev, M("2"));
  EXPECT_EQ(nfe.Total.retTrib.vIRRF, M("0"));
}

TEST(TNFeRTotal, GruposDoTotalAusentesOuDeLayoutAntigo) {
  {
    TNFe nfe;
    // Preset so the test can tell whether ISSQNtot is touched. kTotal carries only ICMSTot, so
    // vServ must keep 9 while vNF becomes 10 from the text.
    nfe.Total.ISSQNtot.vServ = M("9");
    Ler(nfe, DocNFe(kTotal));
    EXPECT_EQ(nfe.Total.ISSQNtot.vServ, M("9"));
    EXPECT_EQ(nfe.Total.ICMSTot.vNF, M("10"));
  }
  {
    // Below 3.10 the service total has no competence date and no deductions.
    TNFe nfe;
    // Preset to 7 so a skipped element shows. At version 2.00 the reader still takes vCOFINS 5.00
    // but ignores the written dCompet and vDeducao, leaving dCompet at 0 and vDeducao at 7.
    nfe.Total.ISSQNtot.vDeducao = M("7");
    Ler(nfe, DocNFe("<total><ISSQNtot><vServ>1.00</vServ><vBC>2.00</vBC><vISS>3.00</vISS><vPIS>4.00</vPIS>"
                    "<vCOFINS>5.00</vCOFINS><dCompet>2010-01-01</dCompet><vDeducao>6.00</vDeducao>"
                    "</ISSQNtot></total>",
                    "2.00"));
    EXPECT_EQ(nfe.Total.ISSQNtot.vCOFINS, M("5"));
    EXPECT_DOUBLE_EQ(nfe.Total.ISSQNtot.dCompet, 0);
    EXPECT_EQ(nfe.Total.ISSQNtot.vDeducao, M("7"));
  }
}

TEST(TNFeRTransp, TransporteCompleto) {
  TNFe nfe;
  Ler(nfe, DocCompleto());
  const TTransp& t = nfe.Transp;
  EXPECT_EQ(t.modFrete, mfContaEmitente);
  EXPECT_EQ(t.Transporta.CNPJCPF, "44555666000177");
  EXPECT_EQ(t.Transporta.xEnder, "Rod 1");
  EXPECT_EQ(t.retTransp.pICMSRet, M("12"));
  EXPECT_EQ(t.retTransp.CFOP, "5352");
  EXPECT_EQ(t.retTransp.cMunFG, 3509502);
  EXPECT_EQ(t.veicTransp.placa, "ABC1D23");
  EXPECT_EQ(t.veicTransp.RNTC, "RN1");
  // ASSERT rather than EXPECT because the next line indexes the list. Index 1 holds the second
  // reboque of the text (UF RJ), so text order is kept.
  ASSERT_EQ(t.Reboque.Count(), 2);
  EXPECT_EQ(t.Reboque.Items(1)->UF, "RJ");
  ASSERT_EQ(t.Vol.Count(), 2);
  EXPECT_EQ(t.Vol.Items(0)->qVol, 2);
  EXPECT_EQ(t.Vol.Items(0)->pesoL, M("10.5"));
  ASSERT_EQ(t.Vol.Items(0)->Lacres.Count(), 2);
  EXPECT_EQ(t.Vol.Items(0)->Lacres.Items(1)->nLacre, "LA2");
  EXPECT_EQ(t.Vol.Items(1)->esp, "PALETE");
  // The second vol has no lacres element and ends with an empty seal list.
  EXPECT_EQ(t.Vol.Items(1)->Lacres.Count(), 0);
}

TEST(TNFeRTransp, SemTranspNadaMuda) {
  TNFe nfe;
  // These presets mark state that a missing transp group must leave alone: the mode is not reset
  // and neither list is cleared. The signature test shows the opposite behaviour for the
  // signature, which is emptied.
  nfe.Transp.modFrete = mfSemFrete;
  nfe.Transp.Vol.New()->esp = "velho";
  nfe.Transp.Reboque.New();
  Ler(nfe, DocNFe(kTotal));
  EXPECT_EQ(nfe.Transp.modFrete, mfSemFrete);
  EXPECT_EQ(nfe.Transp.Vol.Count(), 1);
  EXPECT_EQ(nfe.Transp.Reboque.Count(), 1);
}

TEST(TNFeRTransp, ConversoesInteirasQueFalham) {
  // cMunFG of retTransp and dia of forDia are converted strictly.
  const std::vector<std::string> textos = {
      DocNFe("<transp><modFrete>0</modFrete><retTransp><vServ>1.00</vServ></retTransp></transp>"),
      DocNFe("<transp><modFrete>0</modFrete><retTransp><cMunFG>ABC</cMunFG></retTransp></transp>"),
      DocNFe("<cana><safra>2023</safra><forDia><qtde>1</qtde></forDia></cana>"),
      DocNFe("<cana><safra>2023</safra><forDia dia=\"x\"><qtde>1</qtde></forDia></cana>"),
  };
  // Each text fails one strict integer conversion: retTransp without cMunFG, cMunFG "ABC", forDia
  // without a dia attribute, and dia="x". A missing value fails just as a non-numeric one does.
  // The failure is thrown as EConversaoInvalida, not reported through LerXml's bool.
  for (const std::string& xml : textos) {
    TNFe nfe;
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = xml;
    EXPECT_THROW(leitor.LerXml(), EConversaoInvalida) << xml;
    // After the throw, Arquivo still holds the exact input text.
    EXPECT_EQ(leitor.Leitor.Arquivo, xml);
  }
}

TEST(TNFeRCobr, FaturaEDuplicatas) {
  TNFe nfe;
  Ler(nfe, DocCompleto());
  EXPECT_EQ(nfe.Cobr.Fat.nFat, "F1");
  EXPECT_EQ(nfe.Cobr.Fat.vLiq, M("246.51"));
  ASSERT_EQ(nfe.Cobr.Dup.Count(), 3);
  EXPECT_EQ(nfe.Cobr.Dup.Items(0)->nDup, "001");
  EXPECT_DOUBLE_EQ(nfe.Cobr.Dup.Items(1)->dVenc, EncodeDate(2023, 11, 16));
  EXPECT_EQ(nfe.Cobr.Dup.Items(2)->vDup, M("46.51"));

  // A dup outside cobr is not read. With no cobr group, the preset duplicate stays the only one.
  TNFe semCobr;
  semCobr.Cobr.Dup.New()->nDup = "mantida";
  Ler(semCobr, DocNFe(kTotal + "<dup><nDup>solta</nDup></dup>"));
  ASSERT_EQ(semCobr.Cobr.Dup.Count(), 1);
  EXPECT_EQ(semCobr.Cobr.Dup.Items(0)->nDup, "mantida");
}

TEST(TNFeRPag, PagamentosDa400ComTrocoECartao) {
  TNFe nfe;
  Ler(nfe, DocCompleto());
  ASSERT_EQ(nfe.pag.Count(), 2);
  EXPECT_EQ(nfe.pag.vTroco, M("3.49"));
  const TpagCollectionItem& a = *nfe.pag.Items(0);
  EXPECT_EQ(a.indPag, ipVista);
  EXPECT_EQ(a.tPag, fpDinheiro);
  EXPECT_EQ(a.vPag, M("100"));
  EXPECT_EQ(a.CNPJ, "");
  // 255 is what New and Add give tBand, as the model test checks. A payment without a card group
  // keeps it.
  EXPECT_EQ(a.tBand, static_cast<TfscBandeiraCartao>(255));  // no card: as the new item made it
  const TpagCollectionItem& b = *nfe.pag.Items(1);
  EXPECT_EQ(b.indPag, ipPrazo);
  EXPECT_EQ(b.tPag, fpCartaoCredito);
  EXPECT_EQ(b.tpIntegra, tiPagNaoIntegrado);
  EXPECT_EQ(b.CNPJ, "01425787000104");
  EXPECT_EQ(b.tBand, bcMasterCard);
  EXPECT_EQ(b.cAut, "AUT1");
}

TEST(TNFeRPag, PagamentosPorVersao) {
  const std::string pags =
      "<pag><tPag>01</tPag><vPag>1.00</vPag></pag><pag><tPag>03</tPag><vPag>2.00</vPag></pag>";
  {
    TNFe nfe;
    nfe.pag.vTroco = M("5");
    // At 3.10 each pag element holds its own tPag and vPag and becomes one item. The text has no
    // vTroco, so the preset 5 survives.
    Ler(nfe, DocNFe(kTotal + pags, "3.10"));
    ASSERT_EQ(nfe.pag.Count(), 2);
    EXPECT_EQ(nfe.pag.Items(1)->tPag, fpCartaoCredito);
    EXPECT_EQ(nfe.pag.Items(1)->vPag, M("2"));
    EXPECT_EQ(nfe.pag.vTroco, M("5"));
  }
  {
    TNFe nfe;
    nfe.pag.New()->xPag = "mantido";
    // At 2.00 the pag elements are not read at all, so the preset item is neither cleared nor
    // joined by new ones.
    Ler(nfe, DocNFe(kTotal + pags, "2.00"));
    ASSERT_EQ(nfe.pag.Count(), 1);
    EXPECT_EQ(nfe.pag.Items(0)->xPag, "mantido");
  }
}

TEST(TNFeRFechamento, IntermediadorInformacoesExportacaoCompraCanaResponsavel) {
  TNFe nfe;
  Ler(nfe, DocCompleto());
  EXPECT_EQ(nfe.infIntermed.CNPJ, "22333444000155");
  EXPECT_EQ(nfe.infIntermed.idCadIntTran, "loja-x");

  const TInfAdic& a = nfe.InfAdic;
  EXPECT_EQ(a.infAdFisco, "Fisco");
  // The text holds &#13;&#10;, which is decoded to a carriage return and a line feed.
  EXPECT_EQ(a.infCpl, "Linha 1\r\nLinha 2");  // character entities decoded
  ASSERT_EQ(a.obsCont.Count(), 2);
  EXPECT_EQ(a.obsCont.Items(1)->xCampo, "Vendedor");
  EXPECT_EQ(a.obsCont.Items(1)->xTexto, "Ana");
  ASSERT_EQ(a.obsFisco.Count(), 1);
  EXPECT_EQ(a.obsFisco.Items(0)->xCampo, "Regime");
  ASSERT_EQ(a.procRef.Count(), 1);
  EXPECT_EQ(a.procRef.Items(0)->nProc, "PROC1");
  EXPECT_EQ(a.procRef.Items(0)->indProc, ipSEFAZ);
  EXPECT_EQ(a.procRef.Items(0)->tpAto, taTermoAcordo);

  EXPECT_EQ(nfe.exporta.UFSaidaPais, "SP");
  EXPECT_EQ(nfe.exporta.xLocDespacho, "Recinto");
  EXPECT_EQ(nfe.compra.xCont, "CT1");

  const TCana& c = nfe.cana;
  EXPECT_EQ(c.safra, "2023/2024");
  // qTotGer is a plain double, hence EXPECT_DOUBLE_EQ. vLiqFor, qtde and vDed are compared as
  // money.
  EXPECT_DOUBLE_EQ(c.qTotGer, 121.5);
  EXPECT_EQ(c.vLiqFor, M("499"));
  ASSERT_EQ(c.fordia.Count(), 2);
  // dia comes from the forDia attribute, not from a child element.
  EXPECT_EQ(c.fordia.Items(1)->dia, 2);
  EXPECT_EQ(c.fordia.Items(1)->qtde, M("11"));
  ASSERT_EQ(c.deduc.Count(), 1);
  EXPECT_EQ(c.deduc.Items(0)->vDed, M("1"));

  EXPECT_EQ(nfe.infRespTec.xContato, "Suporte");
  EXPECT_EQ(nfe.infRespTec.idCSRT, 1);
  EXPECT_EQ(nfe.infRespTec.hashCSRT, "aGFzaA==");
}

TEST(TNFeRFechamento, ExportacaoComNomesDoLayoutAntigo) {
  TNFe nfe;
  // At 2.00 export data uses the element names UFEmbarq and xLocEmbarq, which are read into
  // UFembarq and xLocEmbarq.
  Ler(nfe, DocNFe("<exporta><UFEmbarq>RJ</UFEmbarq><xLocEmbarq>Porto</xLocEmbarq></exporta>", "2.00"));
  EXPECT_EQ(nfe.exporta.UFembarq, "RJ");
  EXPECT_EQ(nfe.exporta.xLocEmbarq, "Porto");
}

TEST(TNFeRFechamento, IntermediadorEResponsavelEm310) {
  TNFe nfe;
  Ler(nfe, DocNFe("<infIntermed><CNPJ>1</CNPJ><idCadIntTran>x</idCadIntTran></infIntermed>"
                  "<infRespTec><CNPJ>2</CNPJ><xContato>C</xContato></infRespTec>",
                  "3.10"));
  EXPECT_EQ(nfe.infIntermed.CNPJ, "1");
  EXPECT_EQ(nfe.infRespTec.CNPJ, "2");
  EXPECT_EQ(nfe.infRespTec.xContato, "C");
}

TEST(TNFeRAssinatura, ValoresDaAssinaturaOuVazios) {
  TNFe nfe;
  Ler(nfe, DocCompleto());
  EXPECT_EQ(nfe.signature.URI, "#NFe" + kChave);
  EXPECT_EQ(nfe.signature.DigestValue, "ZGlnZXN0");
  EXPECT_EQ(nfe.signature.SignatureValue, "c2lnbmF0dXJl");
  EXPECT_EQ(nfe.signature.X509Certificate, "Y2VydA==");

  // Reads again into the same nfe, this time with no Signature in the text. All four fields come
  // back empty, so the signature is reset on each read, whereas transp and cobr are left as they
  // were.
  Ler(nfe, DocNFe(kTotal));
  EXPECT_EQ(nfe.signature.URI, "");
  EXPECT_EQ(nfe.signature.DigestValue, "");
  EXPECT_EQ(nfe.signature.SignatureValue, "");
  EXPECT_EQ(nfe.signature.X509Certificate, "");
}

TEST(TNFeRSupl, QrCodeEmCDATAOuComEntidades) {
  struct Caso {
    std::string qrCode;
    std::string esperado;
  };
  // The cases are: plain CDATA kept raw with its bare &, an escaped &amp; decoded to &, and a
  // CDATA nested inside CDATA reduced to the inner text.
  const std::vector<Caso> casos = {
      {"<![CDATA[https://x/qr?p=1|2&a=b]]>", "https://x/qr?p=1|2&a=b"},
      {"https://x/qr?p=1|2&amp;a=b", "https://x/qr?p=1|2&a=b"},
      {"<![CDATA[<![CDATA[https://x/qr]]>]]>", "https://x/qr"},
  };
  for (const Caso& c : casos) {
    TNFe nfe;
    // infNFeSupl follows infNFe inside NFe.
    std::string xml = DocNFe(kTotal);
    // rfind locates the closing NFe tag, so the supplement lands right after </infNFe>.
    xml.insert(xml.rfind("</NFe>"), "<infNFeSupl><qrCode>" + c.qrCode +
                                        "</qrCode><urlChave>https://x/c</urlChave></infNFeSupl>");
    Ler(nfe, xml);
    EXPECT_EQ(nfe.infNFeSupl.qrCode, c.esperado) << c.qrCode;
    EXPECT_EQ(nfe.infNFeSupl.urlChave, "https://x/c");
  }
}

TEST(TNFeRProtocolo, EnvelopePreencheOProtocoloENotaSimplesNao) {
  TNFe nfe;
  TNFeR leitor(nfe);
  leitor.Leitor.Arquivo = DocCompleto();
  leitor.LerXml();
  const TProcNFe& p = nfe.procNFe;
  EXPECT_EQ(p.tpAmb, taHomologacao);
  EXPECT_EQ(p.verAplic, "SP_NFE_PL_009_V4");
  EXPECT_EQ(p.chNFe, kChave);
  // dhRecbto is written with -03:00, yet the expected value is 10:21:00 with no shift. The offset
  // is dropped rather than converted.
  EXPECT_DOUBLE_EQ(p.dhRecbto, EncodeDateTime(2023, 9, 16, 10, 21, 0, 0));  // offset dropped
  EXPECT_EQ(p.nProt, "135230000000001");
  EXPECT_EQ(p.digVal, "ZGlnZXN0");
  EXPECT_EQ(p.cStat, 100);
  EXPECT_EQ(p.xMotivo, "Autorizado o uso da NF-e");
  // infProt has no cMsg, so it reads as 0.
  EXPECT_EQ(p.cMsg, 0);
  // The reader's group is the protocol read last.
  EXPECT_NE(leitor.Leitor.Grupo.find("<nProt>135230000000001</nProt>"), std::string::npos);

  // Same reader and same nfe, now with a document that has no protNFe. procNFe keeps the values
  // from the first read, while Leitor.Grupo is emptied.
  leitor.Leitor.Arquivo = DocNFe(kTotal);
  leitor.LerXml();
  EXPECT_EQ(nfe.procNFe.nProt, "135230000000001");
  EXPECT_EQ(nfe.procNFe.cStat, 100);
  EXPECT_EQ(leitor.Leitor.Grupo, "");
}

}  // namespace
}  // namespace vizu
