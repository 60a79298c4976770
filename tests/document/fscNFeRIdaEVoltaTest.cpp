// Writer and reader together: a document written, read back and written
// again gives the same XML, and the document read back holds what was
// written.
#include <gtest/gtest.h>

#include <string>

#include "document/NFeKitchenSink.h"
#include "document/NFeTestFixtures.h"
#include "document/NFeWTrechos.h"
#include "document/fscNFe.h"
#include "document/fscNFeR.h"
#include "document/fscNFeW.h"

namespace vizu {
namespace {

using teste::GerarNFeW;

void ConfigurarKitchenSink(TNFeW& w) {
  w.IdCSRT = teste::kKitchenSinkIdCSRT;
  w.CSRT = teste::kKitchenSinkCSRT;
}

void LerTexto(TNFe& nfe, const std::string& xml) {
  TNFeR leitor(nfe);
  leitor.Leitor.Arquivo = xml;
  ASSERT_TRUE(leitor.LerXml());
  EXPECT_EQ(leitor.Leitor.Arquivo, xml);
}

class TNFeRIdaEVolta : public ::testing::TestWithParam<bool> {
 protected:
  teste::RelogioKitchenSink relogio_;
  teste::TFusoDaTabela fuso_;
};

TEST_P(TNFeRIdaEVolta, KitchenSinkEscritoLidoEEscritoDeNovoDaOMesmoXml) {
  const bool identar = GetParam();
  auto configurar = [identar](TNFeW& w) {
    ConfigurarKitchenSink(w);
    w.Gerador.Opcoes.IdentarXML = identar;
  };

  TNFe original;
  teste::PreencherNFeKitchenSink(original);
  const teste::TSaidaNFeW primeira = GerarNFeW(original, configurar);
  ASSERT_FALSE(primeira.xml.empty());

  TNFe lido;
  LerTexto(lido, primeira.xml);
  const teste::TSaidaNFeW segunda = GerarNFeW(lido, configurar);

  EXPECT_EQ(segunda.xml, primeira.xml);
  EXPECT_EQ(segunda.alertas, primeira.alertas);
  EXPECT_EQ(segunda.txt, primeira.txt);
}

INSTANTIATE_TEST_SUITE_P(Identacao, TNFeRIdaEVolta, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Identado" : "EmUmaLinha"; });

// Replaces the one occurrence of `de` (which must occur) by `para`.
void TrocarUma(std::string& xml, const std::string& de, const std::string& para) {
  const std::size_t k = xml.find(de);
  ASSERT_NE(k, std::string::npos) << de;
  ASSERT_EQ(xml.find(de, k + 1), std::string::npos) << de;
  xml.replace(k, de.size(), para);
}

// Modulo-11 check digit of the first 43 digits of a key, weights 2..9 from
// the right.
char DigitoDaChaveTeste(const std::string& chave43) {
  int soma = 0, peso = 2;
  for (auto i = chave43.rbegin(); i != chave43.rend(); ++i) {
    soma += (*i - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
}

// A note as other issuers send it: numeric code 00000000 and date-times
// named in zones other than the issuer state's. Read and written again, it
// keeps its key and names the same instants.
TEST(TNFeRIdaEVoltaModelo, NotaLidaMantemChaveEFusos) {
  teste::RelogioKitchenSink relogio;
  teste::TFusoDaTabela fuso;
  TNFe original;
  teste::PreencherNFeKitchenSink(original);
  // Without the technical-responsible token: its hash covers the key.
  std::string xml = GerarNFeW(original).xml;
  const std::string chave = original.infNFe.ID.substr(3);
  ASSERT_EQ(chave.size(), 44u);
  const std::string base = chave.substr(0, 35) + "00000000";
  const std::string chaveZero = base + DigitoDaChaveTeste(base);
  for (std::size_t k; (k = xml.find(chave)) != std::string::npos;) xml.replace(k, 44, chaveZero);
  TrocarUma(xml, "<cNF>" + chave.substr(35, 8) + "</cNF>", "<cNF>00000000</cNF>");
  TrocarUma(xml, std::string("<cDV>") + chave.back() + "</cDV>",
            std::string("<cDV>") + chaveZero.back() + "</cDV>");
  TrocarUma(xml, "T14:05:09-03:00</dhEmi>", "T14:05:09-02:00</dhEmi>");
  TrocarUma(xml, "T08:30:00-03:00</dhSaiEnt>", "T08:30:00-04:00</dhSaiEnt>");
  TrocarUma(xml, "T13:00:00-03:00</dhCont>", "T13:00:00-02:00</dhCont>");
  TrocarUma(xml, "T14:06:10-03:00</dhRecbto>", "T14:06:10-04:00</dhRecbto>");

  TNFe lido;
  LerTexto(lido, xml);
  EXPECT_EQ(GerarNFeW(lido).xml, xml);
  EXPECT_EQ(lido.infNFe.ID, "NFe" + chaveZero);
  // Written twice, still the same: no new code is drawn on the way.
  EXPECT_EQ(GerarNFeW(lido).xml, xml);
}

TEST(TNFeRIdaEVoltaModelo, KitchenSinkLidoDevolveOsGruposEscritos) {
  teste::RelogioKitchenSink relogio;
  teste::TFusoDaTabela fuso;
  TNFe original;
  teste::PreencherNFeKitchenSink(original);
  const teste::TSaidaNFeW escrito = GerarNFeW(original, ConfigurarKitchenSink);
  TNFe lido;
  LerTexto(lido, escrito.xml);

  // Reading is a fixed point: what was read, written and read again is the
  // same document, field by field.
  {
    const teste::TSaidaNFeW reescrito = GerarNFeW(lido, ConfigurarKitchenSink);
    TNFe relido;
    LerTexto(relido, reescrito.xml);
    EXPECT_EQ(PrimeiraDiferenca(lido, relido), "");
  }

  // The groups the writer writes as they are held come back whole. (Others
  // do not, by the layout: tax ids and phones are written as digits, a
  // group that lacks an element reads it as empty, 4.00 writes no batch of
  // the medicine, the protocol's version is not read.)
  EXPECT_EQ(PrimeiraDiferenca(original.infNFe, lido.infNFe), "");
  EXPECT_EQ(PrimeiraDiferenca(original.Avulsa, lido.Avulsa), "");
  EXPECT_EQ(PrimeiraDiferenca(original.Dest.EnderDest, lido.Dest.EnderDest), "");
  EXPECT_EQ(lido.Dest.indIEDest, original.Dest.indIEDest);
  EXPECT_EQ(PrimeiraDiferenca(original.Retirada, lido.Retirada), "");
  EXPECT_EQ(PrimeiraDiferenca(original.Total.ISSQNtot, lido.Total.ISSQNtot), "");
  EXPECT_EQ(PrimeiraDiferenca(original.Total.retTrib, lido.Total.retTrib), "");
  EXPECT_EQ(lido.Transp.retTransp.vICMSRet, original.Transp.retTransp.vICMSRet);
  EXPECT_EQ(lido.Transp.retTransp.cMunFG, original.Transp.retTransp.cMunFG);
  EXPECT_EQ(PrimeiraDiferenca(original.Transp.veicTransp, lido.Transp.veicTransp), "");
  EXPECT_EQ(PrimeiraDiferenca(original.Transp.Vol, lido.Transp.Vol), "");
  EXPECT_EQ(PrimeiraDiferenca(original.Transp.Reboque, lido.Transp.Reboque), "");
  EXPECT_EQ(PrimeiraDiferenca(original.Cobr, lido.Cobr), "");
  EXPECT_EQ(PrimeiraDiferenca(original.pag, lido.pag), "");
  EXPECT_EQ(PrimeiraDiferenca(original.infIntermed, lido.infIntermed), "");
  EXPECT_EQ(PrimeiraDiferenca(original.InfAdic, lido.InfAdic), "");
  EXPECT_EQ(PrimeiraDiferenca(original.exporta, lido.exporta), "");
  EXPECT_EQ(PrimeiraDiferenca(original.compra, lido.compra), "");
  EXPECT_EQ(PrimeiraDiferenca(original.cana, lido.cana), "");
  EXPECT_EQ(PrimeiraDiferenca(original.infNFeSupl, lido.infNFeSupl), "");
  EXPECT_EQ(PrimeiraDiferenca(original.signature, lido.signature), "");

  ASSERT_EQ(lido.Det.Count(), original.Det.Count());
  for (int i = 0; i < original.Det.Count(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i + 1));
    const TDetCollectionItem& o = *original.Det.Items(i);
    const TDetCollectionItem& l = *lido.Det.Items(i);
    EXPECT_EQ(l.Prod.nItem, o.Prod.nItem);
    EXPECT_EQ(l.Prod.cProd, o.Prod.cProd);
    EXPECT_EQ(l.Prod.vProd, o.Prod.vProd);
    EXPECT_DOUBLE_EQ(l.Prod.vUnCom, o.Prod.vUnCom);
    EXPECT_EQ(PrimeiraDiferenca(o.Prod.NVE, l.Prod.NVE), "");
    EXPECT_EQ(PrimeiraDiferenca(o.Prod.DI, l.Prod.DI), "");
    EXPECT_EQ(PrimeiraDiferenca(o.Prod.detExport, l.Prod.detExport), "");
    EXPECT_EQ(PrimeiraDiferenca(o.Prod.rastro, l.Prod.rastro), "");
    EXPECT_EQ(PrimeiraDiferenca(o.Prod.veicProd, l.Prod.veicProd), "");
    EXPECT_EQ(PrimeiraDiferenca(o.Prod.arma, l.Prod.arma), "");
    EXPECT_EQ(PrimeiraDiferenca(o.Prod.comb.CIDE, l.Prod.comb.CIDE), "");
    EXPECT_EQ(PrimeiraDiferenca(o.Prod.comb.encerrante, l.Prod.comb.encerrante), "");
    EXPECT_EQ(PrimeiraDiferenca(o.Prod.comb.origComb, l.Prod.comb.origComb), "");
    EXPECT_EQ(PrimeiraDiferenca(o.Imposto.IPI, l.Imposto.IPI), "");
    EXPECT_EQ(PrimeiraDiferenca(o.Imposto.II, l.Imposto.II), "");
    EXPECT_EQ(PrimeiraDiferenca(o.Imposto.ISSQN, l.Imposto.ISSQN), "");
    EXPECT_EQ(PrimeiraDiferenca(o.Imposto.ICMSUFDest, l.Imposto.ICMSUFDest), "");
    EXPECT_EQ(l.Imposto.ICMS.CST, o.Imposto.ICMS.CST);
    EXPECT_EQ(l.Imposto.ICMS.CSOSN, o.Imposto.ICMS.CSOSN);
    EXPECT_EQ(l.infAdProd, o.infAdProd);
    EXPECT_EQ(PrimeiraDiferenca(o.obsCont, l.obsCont), "");
    EXPECT_EQ(PrimeiraDiferenca(o.obsFisco, l.obsFisco), "");
  }

  // The protocol of the envelope.
  EXPECT_EQ(lido.procNFe.nProt, original.procNFe.nProt);
  EXPECT_EQ(lido.procNFe.cStat, original.procNFe.cStat);
  EXPECT_EQ(lido.procNFe.chNFe, original.procNFe.chNFe);
  EXPECT_DOUBLE_EQ(lido.procNFe.dhRecbto, original.procNFe.dhRecbto);
}

}  // namespace
}  // namespace vizu
