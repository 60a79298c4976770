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
