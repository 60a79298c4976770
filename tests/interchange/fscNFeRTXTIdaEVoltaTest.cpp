// TXT fixtures of the 4.00 and 3.10 layouts read into the document. Each is
// the system's own TXT output of the kitchen-sink document, completed by
// hand with what the writer leaves out of its TXT (the BA references, GA02,
// I05a, I05c, LB, LA, LA07, NA, the N10 line of CST 90, xPed, nItemPed and
// nFCI of the first I line, W04c/e/g, X33, YA09 or the 3.10 YA lines, UA in
// 3.10, ZA, ZB, ZC, ZD01, ZD07, and the header line). Read back, each equals
// the document it was made from but for what the layout has no place for;
// the 4.00 one, written as XML, validates against the official schema.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/NFeKitchenSink.h"
#include "document/NFeTestFixtures.h"
#include "document/NFeWTrechos.h"
#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "interchange/TXTTeste.h"
#include "interchange/fscNFeRTXT.h"

namespace vizu {
namespace {

using teste::LerFixture;

void ConfigurarKitchenSink(TNFeW& w) {
  w.IdCSRT = teste::kKitchenSinkIdCSRT;
  w.CSRT = teste::kKitchenSinkCSRT;
}

// The kitchen sink in the given layout, with one conveyance besides the
// vehicle (the 4.00 schema takes one of the three; 3.10 writes the wagon in
// the trailer's line), written once so that the fields the writer derives
// are set as the TXT carries them.
void PreencherOrigem(TNFe& nfe, double versao) {
  teste::PreencherNFeKitchenSink(nfe);
  nfe.infNFe.Versao = versao;
  if (versao >= 4.00) nfe.Transp.vagao.clear();
  nfe.Transp.balsa.clear();
  if (versao < 4.00) nfe.Det.Items(4)->Prod.comb.pMixGN = Currency::Parse("12.5");
  teste::GerarNFeW(nfe, ConfigurarKitchenSink);
}

// What 3.10 lacks of 4.00 in an item.
void AjustarItemAntes400(TDetCollectionItem& it) {
  TProd& p = it.Prod;
  p.indEscala = TProd().indEscala;
  p.CNPJFab.clear();
  p.cBenef.clear();
  p.rastro.Clear();
  p.comb.descANP.clear();
  p.comb.pGLP = p.comb.pGNn = p.comb.pGNi = p.comb.vPart = Currency();
  p.comb.encerrante.Assign(Tencerrante());
  TICMS& c = it.Imposto.ICMS;
  for (Currency* v : {&c.pFCP, &c.vFCP, &c.vBCFCP, &c.vBCFCPST, &c.pFCPST, &c.vFCPST, &c.pST,
                      &c.vICMSSubstituto, &c.vBCFCPSTRet, &c.pFCPSTRet, &c.vFCPSTRet,
                      &c.pRedBCEfet, &c.vBCEfet, &c.pICMSEfet, &c.vICMSEfet})
    *v = Currency();
  it.Imposto.ICMSUFDest.vBCFCPUFDest = Currency();
}

// What 3.10 lacks of 4.00 in the closing groups.
void AjustarFechamentoAntes400(TNFe& d) {
  const TNFe vazio;
  for (TLocalNFe* l : {static_cast<TLocalNFe*>(&d.Retirada), static_cast<TLocalNFe*>(&d.Entrega)}) {
    l->xNome.clear();
    l->CEP = l->cPais = 0;
    l->xPais.clear();
    l->fone.clear();
    l->Email.clear();
    l->IE.clear();
  }
  TICMSTot& t = d.Total.ICMSTot;
  t.vFCP = t.vFCPST = t.vFCPSTRet = t.vIPIDevol = Currency();
  d.pag.vTroco = Currency();
  bool ok = false;
  for (int i = 0; i < d.pag.Count(); ++i) {
    TpagCollectionItem& p = *d.pag.Items(i);
    p.indPag = TpagCollectionItem().indPag;
    if (p.tBand == TpagCollectionItem().tBand) p.tBand = TextoParaBandeiraCartao(ok, "");
  }
  d.infRespTec.Assign(vazio.infRespTec);
}

// A value as the layout writes it, with two decimals.
Currency DuasCasas(Currency v) { return Currency::Parse(DecimalEmTexto(v.ToDouble(), "0.00", '.')); }

// The document as the TXT of the version can carry it: the fields the
// layout has no place for go back to their defaults, and tax ids, phones and
// the CFOP of the transport retention take the digits-only form the writer
// gives them.
void AjustarAoLeiauteTXT(TNFe& d, double versao) {
  const TNFe vazio;
  if (versao >= 4.00) d.Ide.indPag = vazio.Ide.indPag;  // not in the 4.00 B line
  d.Ide.indIntermed = vazio.Ide.indIntermed;
  // The file's date-times carry the state's offset, and the reader keeps it.
  d.Ide.dEmiFuso = d.Ide.dSaiEntFuso = d.Ide.dhContFuso = "-03:00";
  d.infIntermed.Assign(vazio.infIntermed);
  d.infNFeSupl.Assign(vazio.infNFeSupl);
  d.signature.Assign(vazio.signature);
  d.procNFe.Assign(vazio.procNFe);
  // The technician's token id and hash, which the writer takes from its own
  // settings, travel in the ZD07 record.
  d.infRespTec.idCSRT = teste::kKitchenSinkIdCSRT;
  d.infRespTec.hashCSRT = "yAGAx2W1In+c6eAizLi2pgYsYXE=";
  d.Emit.CNPJCPF = SomenteDigitos(d.Emit.CNPJCPF);
  d.Emit.IE = SomenteDigitos(d.Emit.IE);
  d.Emit.EnderEmit.fone = SomenteDigitos(d.Emit.EnderEmit.fone);
  d.Dest.IE = SomenteDigitos(d.Dest.IE);
  d.Entrega.CNPJCPF = SomenteDigitos(d.Entrega.CNPJCPF);
  for (int i = 0; i < d.autXML.Count(); ++i)
    d.autXML.Items(i)->CNPJCPF = SomenteDigitos(d.autXML.Items(i)->CNPJCPF);
  d.Transp.Transporta.IE = SomenteDigitos(d.Transp.Transporta.IE);
  d.Transp.retTransp.CFOP = SomenteDigitos(d.Transp.retTransp.CFOP);
  for (int i = 0; i < d.Det.Count(); ++i) {
    TDetCollectionItem& it = *d.Det.Items(i);
    it.obsCont.Assign(TobsItem());
    it.obsFisco.Assign(TobsItem());
    // A code its record does not carry reads as the code table's value for
    // the empty text, not as the model's default.
    // (A service item has no ICMS record at all.)
    TICMS& icms = it.Imposto.ICMS;
    bool ok = false;
    if (it.Imposto.ISSQN.cListServ.empty() && icms.modBC == TICMS().modBC) icms.modBC = TextoParaDeterminacaoBaseIcms(ok, "");
    if (it.Imposto.ISSQN.cListServ.empty() && icms.modBCST == TICMS().modBCST)
      icms.modBCST = TextoParaDeterminacaoBaseIcmsST(ok, "");
    if (it.Imposto.ISSQN.cListServ.empty() && icms.motDesICMS == TICMS().motDesICMS)
      icms.motDesICMS = TextoParaMotivoDesoneracaoICMS(ok, "");
    if (it.Imposto.ISSQN.cListServ.empty() && icms.CSOSN == TICMS().CSOSN)
      icms.CSOSN = TextoParaCSOSNIcms(ok, "");
    it.Prod.comb.pBio = Currency();
    for (int k = 0; k < it.Prod.med.Count(); ++k) {
      TmedCollectionItem& m = *it.Prod.med.Items(k);
      if (versao >= 4.00) {  // the 4.00 K line has no batch, the others no ANVISA code
        m.nLote.clear();
        m.qLote = Currency();
        m.dFab = m.dVal = 0;
      } else {
        m.cProdANVISA.clear();
        m.xMotivoIsencao.clear();
      }
    }
    if (versao < 4.00) AjustarItemAntes400(it);
    it.Imposto.PIS.vPIS = DuasCasas(it.Imposto.PIS.vPIS);
    it.Imposto.COFINS.vCOFINS = DuasCasas(it.Imposto.COFINS.vCOFINS);
    it.Prod.comb.origComb.Clear();
    it.Imposto.PISST.indSomaPISST = TPISST().indSomaPISST;
    it.Imposto.COFINSST.indSomaCOFINSST = TCOFINSST().indSomaCOFINSST;
  }
  TICMSTot& t = d.Total.ICMSTot;
  t.qBCMono = t.vICMSMono = t.qBCMonoReten = t.vICMSMonoReten = t.qBCMonoRet = t.vICMSMonoRet =
      Currency();
  for (int i = 0; i < d.pag.Count(); ++i) d.pag.Items(i)->xPag.clear();
  for (int i = 0; i < d.InfAdic.procRef.Count(); ++i)
    d.InfAdic.procRef.Items(i)->tpAto = TprocRefCollectionItem().tpAto;
  if (versao < 4.00) AjustarFechamentoAntes400(d);
}

class NFeRTXTIdaEVoltaKitchenSink : public ::testing::Test {
 protected:
  teste::RelogioKitchenSink relogio_;
  teste::TFusoDaTabela fuso_;
};

TEST_F(NFeRTXTIdaEVoltaKitchenSink, KitchenSinkLidoIgualAoDocumentoDeOrigem) {
  TNFe origem;
  PreencherOrigem(origem, 4.00);
  AjustarAoLeiauteTXT(origem, 4.00);
  const auto lido = LerFixture("NFe400KitchenSink.txt");
  EXPECT_EQ(PrimeiraDiferenca(origem, *lido), "");
}

TEST_F(NFeRTXTIdaEVoltaKitchenSink, KitchenSinkLidoEscritoEmXmlValidaNoEsquemaOficial) {
  const auto lido = LerFixture("NFe400KitchenSink.txt");
  teste::AssinaturaFicticia(*lido);  // the TXT carries no signature
  const auto s = teste::GerarNFeW(*lido, ConfigurarKitchenSink);
  EXPECT_EQ(teste::ErrosDeEsquema(s.xml, "nfe_v4.00.xsd"), "") << s.xml;
}

// The 3.10 fixture: the writer's 3.10 output of the kitchen sink, completed
// by hand like the 4.00 one. It exercises what only the older layouts carry:
// the payment in one YA line with its card, the medicine batch in K, the
// natural-gas mix in LA, the returned IPI in UA, the wagon in the trailer's
// line, indPag in B.
TEST_F(NFeRTXTIdaEVoltaKitchenSink, KitchenSink310LidoIgualAoDocumentoDeOrigem) {
  TNFe origem;
  PreencherOrigem(origem, 3.10);
  AjustarAoLeiauteTXT(origem, 3.10);
  const auto lido = LerFixture("NFe310KitchenSink.txt");
  EXPECT_EQ(PrimeiraDiferenca(origem, *lido), "");
  EXPECT_EQ(lido->Ide.indPag, ipPrazo);
  EXPECT_EQ(lido->Det.Items(2)->Prod.med.Items(0)->nLote, "L123");
  EXPECT_EQ(lido->pag.Items(1)->tpIntegra, tiPagIntegrado);
}

}  // namespace
}  // namespace vizu
