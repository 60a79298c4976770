// The item's ICMS as its XML group carries it, shared by the note builders.
//
// The XML writer (document/fscNFeWICMS.cpp) writes one ICMS group per item,
// chosen by the item's CST or, for a Simples Nacional issuer, its CSOSN, and
// each group carries only some of the amounts that feed the note's ICMS
// totals: ICMSSN101 and ICMSSN102 have no vBC or vICMS, ICMS40 none either,
// ICMS60 and ICMSSN500 only the retained amounts. The builders compute the
// amounts by rate before the group is settled; the totals must be the sums
// of what the items' groups write (the authority's rejections 531 to 534,
// 795 and 859 to 862: "Total ... difere do somatório dos itens").
#pragma once

#include "foundation/fiscal/fscConversao.h"

namespace vizu {

class TICMS;

// Sets to zero, in the item's ICMS, every amount feeding Total.ICMSTot that
// the item's group does not write: vBC, vICMS, vICMSDeson, vFCP, vBCST,
// vICMSST, vFCPST, vFCPSTRet and the monophase quantities and values. The
// group is the one the writer chooses for the issuer's regime `crt` and the
// layout version `versao` (the document's infNFe.Versao). The other fields
// (rates, bases of the retained amounts, codes) are left as they are. After
// it, the item's amounts are those of its XML, and the note's totals are
// the sums of the items' amounts.
void ManterICMSDoGrupo(TICMS& icms, TfscCRT crt, double versao);

}  // namespace vizu
