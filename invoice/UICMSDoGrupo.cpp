#include "invoice/UICMSDoGrupo.h"

#include "document/fscNFe.h"

namespace vizu {

namespace {

// Which of the total-feeding amounts a group writes.
struct TCamposGrupo {
  bool vBC = false, vICMS = false, vICMSDeson = false, vFCP = false;
  bool vBCST = false, vICMSST = false, vFCPST = false, vFCPSTRet = false;
  bool mono = false;        // qBCMono, vICMSMono
  bool monoReten = false;   // qBCMonoReten, vICMSMonoReten
  bool monoRet = false;     // qBCMonoRet, vICMSMonoRet
};

// The same choices as TEscritorICMS in document/fscNFeWICMS.cpp (group by
// CST, or by CSOSN for a Simples Nacional issuer except for the monophase
// CSTs; FCP fields from 4.00; the relief of the ICMS from 3.10, of CST 70
// from 3.00; the ICMS value of CST 40, 41 and 50 before 3.10 only).
TCamposGrupo CamposGrupo(const TICMS& icms, TfscCRT crt, double versao) {
  const bool v4 = versao >= 4.00;
  TCamposGrupo c;
  auto proprio = [&](bool fcp) {
    c.vBC = c.vICMS = true;
    c.vFCP = fcp && v4;
  };
  auto st = [&] {
    c.vBCST = c.vICMSST = true;
    c.vFCPST = v4;
  };
  const bool monofasico = icms.CST == cst02 || icms.CST == cst15 || icms.CST == cst53 || icms.CST == cst61;
  if (!monofasico && crt == crtSimplesNacional) {
    switch (icms.CSOSN) {
      case csosn201:
      case csosn202:
      case csosn203:
        st();
        break;
      case csosn500:
        c.vFCPSTRet = v4;
        break;
      case csosn900:
        proprio(false);
        st();
        break;
      default:  // 101 (credit only), 102, 103, 300, 400: orig and CSOSN only
        break;
    }
    return c;
  }
  if (!monofasico && crt != crtRegimeNormal && crt != crtSimplesExcessoReceita) return c;
  switch (icms.CST) {
    case cst00:
    case cst51:
      proprio(true);
      break;
    case cst10:
      proprio(true);
      st();
      break;
    case cstPart10:
    case cstPart90:
      proprio(false);
      st();
      break;
    case cst20:
      proprio(true);
      c.vICMSDeson = versao >= 3.10;
      break;
    case cst30:
      st();
      c.vICMSDeson = versao >= 3.10;
      break;
    case cst40:
    case cst41:
    case cst50:
      c.vICMS = versao < 3.10;
      c.vICMSDeson = versao >= 3.10;
      break;
    case cst60:
      if (versao < 2.00) {
        c.vBCST = c.vICMSST = true;
      } else {
        c.vFCPSTRet = v4;
      }
      break;
    case cst70:
      proprio(true);
      st();
      c.vICMSDeson = versao >= 3.00;
      break;
    case cst90:
      proprio(true);
      st();
      c.vICMSDeson = versao >= 3.10;
      break;
    case cstRep41:
    case cstRep60:
      c.vFCPSTRet = true;
      break;
    case cst02:
    case cst53:
      c.mono = true;
      break;
    case cst15:
      c.mono = c.monoReten = true;
      break;
    case cst61:
      c.monoRet = true;
      break;
    default:  // 45, 80, 81 and the group-less situations
      break;
  }
  return c;
}

void Zerar(bool manter, Currency& valor) {
  if (!manter) valor = Currency();
}

}  // namespace

void ManterICMSDoGrupo(TICMS& icms, TfscCRT crt, double versao) {
  const TCamposGrupo c = CamposGrupo(icms, crt, versao);
  Zerar(c.vBC, icms.vBC);
  Zerar(c.vICMS, icms.vICMS);
  Zerar(c.vICMSDeson, icms.vICMSDeson);
  Zerar(c.vFCP, icms.vFCP);
  Zerar(c.vBCST, icms.vBCST);
  Zerar(c.vICMSST, icms.vICMSST);
  Zerar(c.vFCPST, icms.vFCPST);
  Zerar(c.vFCPSTRet, icms.vFCPSTRet);
  Zerar(c.mono, icms.qBCMono);
  Zerar(c.mono, icms.vICMSMono);
  Zerar(c.monoReten, icms.qBCMonoReten);
  Zerar(c.monoReten, icms.vICMSMonoReten);
  Zerar(c.monoRet, icms.qBCMonoRet);
  Zerar(c.monoRet, icms.vICMSMonoRet);
}

}  // namespace vizu
