// The item's ICMS kept to what its group writes, against the XML writer
// itself: for every CST and CSOSN under every regime and the layouts 4.00
// and 3.10, an item with every total-feeding amount filled is written, and
// an amount is kept exactly when its group writes it.
#include "invoice/UICMSDoGrupo.h"

#include <gtest/gtest.h>

#include <string>

#include "document/fscNFe.h"
#include "invoice/TotaisICMSTeste.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

struct TCampoICMS {
  const char* tag;
  Currency TICMS::*campo;
};

const TCampoICMS kCampos[] = {
    {"vBC", &TICMS::vBC},
    {"vICMS", &TICMS::vICMS},
    {"vICMSDeson", &TICMS::vICMSDeson},
    {"vFCP", &TICMS::vFCP},
    {"vBCST", &TICMS::vBCST},
    {"vICMSST", &TICMS::vICMSST},
    {"vFCPST", &TICMS::vFCPST},
    {"vFCPSTRet", &TICMS::vFCPSTRet},
    {"qBCMono", &TICMS::qBCMono},
    {"vICMSMono", &TICMS::vICMSMono},
    {"qBCMonoReten", &TICMS::qBCMonoReten},
    {"vICMSMonoReten", &TICMS::vICMSMonoReten},
    {"qBCMonoRet", &TICMS::qBCMonoRet},
    {"vICMSMonoRet", &TICMS::vICMSMonoRet},
};

// Every amount a group may write, each with its own value, and the rates
// and bases that let the optional blocks be written.
void Preencher(TICMS& i) {
  int n = 1;
  for (const TCampoICMS& c : kCampos) i.*c.campo = Currency::DeBruto(1000 * n++ + 100);
  i.pICMS = i.pFCP = i.pFCPST = i.pFCPSTRet = i.pST = Currency(2);
  i.vBCFCP = i.vBCFCPST = i.vBCFCPSTRet = i.vBCSTRet = i.vICMSSTRet = Currency(50);
  i.adRemICMS = i.adRemICMSReten = i.adRemICMSRet = Currency(1);
}

void Conferir(TfscCRT crt, TfscCSTIcms cst, TfscCSOSNIcms csosn, double versao) {
  SCOPED_TRACE("CRT " + std::to_string(crt) + ", CST " + std::to_string(cst) + ", CSOSN " + std::to_string(csosn) +
               ", versão " + std::to_string(versao));
  TVIZuNFe componente;
  TNFe& nfe = componente.NotasFiscais().Add()->NFe();
  nfe.infNFe.Versao = versao;
  nfe.Emit.CRT = crt;
  TICMS& icms = nfe.Det.Add()->Imposto.ICMS;
  icms.CST = cst;
  icms.CSOSN = csosn;
  Preencher(icms);
  const std::string xml = componente.NotasFiscais().Items(0)->GerarXML();
  const std::vector<std::string> grupos = teste::BlocosXml(xml, "ICMS");
  ASSERT_EQ(grupos.size(), 1u) << xml;

  TICMS mantido = icms;
  ManterICMSDoGrupo(mantido, crt, versao);
  for (const TCampoICMS& c : kCampos) {
    bool escrito = false;
    const Currency valor = teste::SomaTag(grupos[0], c.tag, &escrito);
    EXPECT_EQ(escrito, !(mantido.*c.campo).EhZero()) << c.tag << " in " << grupos[0];
    if (escrito) {
      EXPECT_EQ(valor, mantido.*c.campo) << c.tag;
    }
  }
  // What is not an amount of the totals stays as it was.
  EXPECT_EQ(mantido.pICMS, icms.pICMS);
  EXPECT_EQ(mantido.vBCSTRet, icms.vBCSTRet);
  EXPECT_EQ(mantido.CST, icms.CST);
}

TEST(ICMSDoGrupo, MantemOQueOGrupoEscreve) {
  for (double versao : {4.00, 3.10}) {
    for (TfscCRT crt : {crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal}) {
      for (int cst = cst00; cst <= cst61; ++cst)
        Conferir(crt, static_cast<TfscCSTIcms>(cst), csosnVazio, versao);
      for (int csosn = csosnVazio; csosn <= csosn900; ++csosn)
        Conferir(crt, cst00, static_cast<TfscCSOSNIcms>(csosn), versao);
    }
  }
}

}  // namespace
}  // namespace vizu
