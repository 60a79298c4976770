// The ICMS groups of an item: group choice by CST, CSOSN and regime, the
// fields of every group in every layout version, the forcing options, and
// the ids and descriptions that reach the alerts.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "document/fscNFe.h"
#include "document/fscNFeWImpostos.h"
#include "tests/document/fscNFeWImpostosTeste.h"

namespace vizu {
namespace {

using literais::operator""_moeda;
using teste::TCenarioImposto;
using teste::Xml;

// Every value of the flat ICMS object distinct, so that a field written from
// the wrong member shows.
void PreencherDistintos(TICMS& I) {
  // The codes are set to values that differ from the 0 an untouched scenario writes, so an
  // expected orig=1 or modBCST=4 can only come from these members. motDesICMS and motRedAdRem
  // share 9, but no group writes both: ICMS15 carries motRedAdRem alone.
  I.orig = oeEstrangeiraImportacaoDireta;  // "1"
  I.modBC = dbiValorOperacao;              // "3"
  I.modBCST = dbisMargemValorAgregado;     // "4"
  I.motDesICMS = mdiOutros;                // "9"
  I.motDesICMSST = mdiSuframa;             // "7"
  I.motRedAdRem = motOutros;               // "9"
  I.UFST = "SP";
  // Each Currency member gets its own whole number, counting up in declaration order, so the
  // number in an expected field names its source. For example, vICMSSTRet=12.00 can only come from
  // vICMSSTRet, and a group that wrote vBCST where vBCSTRet belongs would show 7.00 instead of
  // 11.00.
  I.pRedBC = 1;
  I.vBC = 2;
  I.pICMS = 3;
  I.vICMS = 4;
  I.pMVAST = 5;
  I.pRedBCST = 6;
  I.vBCST = 7;
  I.pICMSST = 8;
  I.vICMSST = 9;
  I.pBCOp = 10;
  I.vBCSTRet = 11;
  I.vICMSSTRet = 12;
  I.pCredSN = 13;
  I.vCredICMSSN = 14;
  I.vBCSTDest = 15;
  I.vICMSSTDest = 16;
  I.vICMSDeson = 17;
  I.vICMSOp = 18;
  I.pDif = 19;
  I.vICMSDif = 20;
  I.vBCFCP = 21;
  I.pFCP = 22;
  I.vFCP = 23;
  I.vBCFCPST = 24;
  I.pFCPST = 25;
  I.vFCPST = 26;
  I.vBCFCPSTRet = 27;
  I.pFCPSTRet = 28;
  I.vFCPSTRet = 29;
  I.pST = 30;
  I.pRedBCEfet = 31;
  I.vBCEfet = 32;
  I.pICMSEfet = 33;
  I.vICMSEfet = 34;
  I.vICMSSubstituto = 35;
  I.vICMSSTDeson = 36;
  I.pFCPDif = 37;
  I.vFCPDif = 38;
  I.vFCPEfet = 39;
  // The three ad rem rates get halves (1.5, 2.5, 3.5) instead of whole numbers, so the expected
  // 1.5000 also checks that they are written with four decimals.
  I.adRemICMS = 1.5_moeda;
  I.vICMSMono = 41;
  I.qBCMono = 42;
  I.adRemICMSReten = 2.5_moeda;
  I.vICMSMonoReten = 44;
  I.qBCMonoReten = 45;
  I.pRedAdRem = 46;
  I.vICMSMonoOp = 47;
  I.vICMSMonoDif = 48;
  I.adRemICMSRet = 3.5_moeda;
  I.vICMSMonoRet = 49;
  I.qBCMonoRet = 50;
}

// Every value too long for its field and every code empty, so that every
// element written raises exactly one alert carrying its id.
void PreencherInvalidos(TICMS& I) {
  // The same value goes into every Currency member. With one id per written element, in writing
  // order, the alert list becomes a trace of which elements a group writes.
  const Currency x = Currency(900000000000000LL);
  // The braced list holds pointers, so each member is set in place. A Currency member left off
  // this list keeps its default, raises no length alert, and its id is then missing from the
  // sequences the ids test expects.
  for (Currency* c :
       {&I.pRedBC, &I.vBC, &I.pICMS, &I.vICMS, &I.pMVAST, &I.pRedBCST, &I.vBCST, &I.pICMSST,
        &I.vICMSST, &I.pBCOp, &I.vBCSTRet, &I.vICMSSTRet, &I.pCredSN, &I.vCredICMSSN,
        &I.vBCSTDest, &I.vICMSSTDest, &I.vICMSDeson, &I.vICMSOp, &I.pDif, &I.vICMSDif,
        &I.vBCFCP, &I.pFCP, &I.vFCP, &I.vBCFCPST, &I.pFCPST, &I.vFCPST, &I.vBCFCPSTRet,
        &I.pFCPSTRet, &I.vFCPSTRet, &I.pST, &I.pRedBCEfet, &I.vBCEfet, &I.pICMSEfet,
        &I.vICMSEfet, &I.vICMSSubstituto, &I.vICMSSTDeson, &I.pFCPDif, &I.vFCPDif, &I.vFCPEfet,
        &I.adRemICMS, &I.vICMSMono, &I.qBCMono, &I.adRemICMSReten, &I.vICMSMonoReten,
        &I.qBCMonoReten, &I.pRedAdRem, &I.vICMSMonoOp, &I.vICMSMonoDif, &I.adRemICMSRet,
        &I.vICMSMonoRet, &I.qBCMonoRet})
    *c = x;
  // oeVazio and dbiNenhum are named empty values; the other codes are cast from OrdinalSemValor.
  // ICMS51 leaves an empty modBC out altogether, as the block test and the ids of CST 51 show.
  I.orig = oeVazio;
  I.modBC = dbiNenhum;
  I.modBCST = static_cast<TfscDeterminacaoBaseIcmsST>(OrdinalSemValor);
  I.motDesICMS = static_cast<TfscMotivoDesoneracaoICMS>(OrdinalSemValor);
  I.motDesICMSST = static_cast<TfscMotivoDesoneracaoICMS>(OrdinalSemValor);
  I.motRedAdRem = static_cast<TmotRedAdRem>(OrdinalSemValor);
  // Three letters, where the cases otherwise use two-letter codes such as SP and MG, so UFST
  // raises its alert too (N24 in the partition ids).
  I.UFST = "XYZ";
}

// Every group key the ICMS writer may pass, as TXT template lines: the
// records the generator appends show which group ids were passed.
std::vector<std::string> ChavesDeGrupo() {
  // Each id is wrapped in angle brackets so that GruposPassados can find it again in the TXT
  // output.
  std::vector<std::string> r;
  // This order does not decide the order of the result. For an empty CST the test expects "N01 N",
  // with N after N01 although N comes first here, so ids appear in the order the writer passes
  // them.
  for (const char* id : {"N", "N01", "N02", "N03", "N04", "N05", "N06", "N07", "N08", "N09",
                         "N10", "N11", "N12", "N13", "N14", "N15", "N16", "N10a", "N10b",
                         "N10c", "N10d", "N10e", "N10f", "N10g", "N10h"})
    r.push_back("<" + std::string(id) + ">");
  return r;
}

// Collects the text between each pair of angle brackets in the TXT output, in order of appearance,
// joined by single spaces. For output holding <N01> and then <N02> it returns "N01 N02", which is
// what the group test expects for CST 00; output with no bracketed key gives an empty string.
std::string GruposPassados(const TGerador& g) {
  std::string r;
  // The pattern is static, so it is compiled once for all cases. [^>]* stops each match at the
  // first closing bracket, so two adjacent keys never merge into one.
  static const std::regex chave("<([^>]*)>");
  for (auto it = std::sregex_iterator(g.ArquivoFormatoTXT.begin(), g.ArquivoFormatoTXT.end(),
                                      chave);
       it != std::sregex_iterator(); ++it)
    r += (r.empty() ? "" : " ") + (*it)[1].str();
  return r;
}

// Short forms of the field runs that recur.
const std::string ST = "modBCST=4 pMVAST=5% pRedBCST=6% vBCST=7.00 pICMSST=8% vICMSST=9.00";
const std::string FCP = "vBCFCP=21.00 pFCP=22% vFCP=23.00";
const std::string FCPST = "vBCFCPST=24.00 pFCPST=25% vFCPST=26.00";
// The group cases show this pair only from 3.10 on for ICMS20 and ICMS30, but already at 3.00 for
// ICMS70.
const std::string DESON = "vICMSDeson=17.00 motDesICMS=9";
// Appears only in the 4.00 cases of ICMS10, ICMS70 and ICMS90, each time at the end of the group.
const std::string STDESON = "vICMSSTDeson=36.00 motDesICMSST=7";
const std::string PROPRIO = "modBC=3 vBC=2.00 pICMS=3% vICMS=4.00";
// Expected for ICMS60 and ICMSSN500 only at 4.00, but in every version of the retained-ST group,
// including where that group is named ICMS60.
const std::string EFETIVO = "pRedBCEfet=31% vBCEfet=32.00 pICMSEfet=33% vICMSEfet=34.00";
// Same spread as EFETIVO: ICMS60 and ICMSSN500 at 4.00, the retained-ST group in every version.
const std::string FCPSTRET = "vBCFCPSTRet=27.00 pFCPSTRet=28% vFCPSTRet=29.00";
// Only the retained-ST group writes the destination pair, in every version.
const std::string DEST = "vBCSTDest=15.00 vICMSSTDest=16.00";

// One case of the group test: the situation and version, the inner element and the TXT id
// expected, the fields in short form, and the alerts, which default to none.
struct TCasoGrupo {
  TfscCSTIcms CST;
  // Kept as a double and compared with 3.10 when calling Xml, so 1.10, 2.00 and 3.00 all fall on
  // the older side.
  double versao;
  const char* grupo;   // inner group element
  const char* chave;   // group id passed
  std::string campos;  // short form (see Xml)
  std::string alertas = {};
};

// Every member holds a distinct non-zero value, so each expected string shows which members a
// group writes in a version and in what order. Members a group does not use must stay out even
// though they are not zero.
TEST(NFeWICMS, EveryCSTInEveryVersionWritesItsGroupAndFields) {
  // At 4.00, ICMS00 adds pFCP and vFCP but not vBCFCP, while ICMS10, ICMS70 and ICMS90 add the
  // FCP, FCP-ST and desonerated-ST runs. Before 3.10, ICMS40 writes vICMS where later versions
  // write vICMSDeson, both before motDesICMS; CST 41 and 50 share that group. ICMS60 at 1.10
  // writes vBCST and vICMSST, and from 2.00 the retained values. An empty CST still writes ICMS
  // with orig and an empty CST, plus its one alert.
  const std::vector<TCasoGrupo> casos = {
      {cst00, 2.00, "ICMS00", "N02", "orig=1 CST=00 " + PROPRIO},
      {cst00, 3.10, "ICMS00", "N02", "orig=1 CST=00 " + PROPRIO},
      {cst00, 4.00, "ICMS00", "N02", "orig=1 CST=00 " + PROPRIO + " pFCP=22% vFCP=23.00"},

      {cst10, 2.00, "ICMS10", "N03", "orig=1 CST=10 " + PROPRIO + " " + ST},
      {cst10, 3.10, "ICMS10", "N03", "orig=1 CST=10 " + PROPRIO + " " + ST},
      {cst10, 4.00, "ICMS10", "N03",
       "orig=1 CST=10 " + PROPRIO + " " + FCP + " " + ST + " " + FCPST + " " + STDESON},

      {cstPart10, 2.00, "ICMSPart", "N10a",
       "orig=1 CST=10 modBC=3 vBC=2.00 pRedBC=1.00 pICMS=3% vICMS=4.00 " + ST +
           " pBCOp=10% UFST=SP"},
      {cstPart10, 3.10, "ICMSPart", "N10a",
       "orig=1 CST=10 modBC=3 vBC=2.00 pRedBC=1.00 pICMS=3% vICMS=4.00 " + ST +
           " pBCOp=10% UFST=SP"},
      {cstPart10, 4.00, "ICMSPart", "N10a",
       "orig=1 CST=10 modBC=3 vBC=2.00 pRedBC=1.00 pICMS=3% vICMS=4.00 " + ST + " " + FCPST +
           " pBCOp=10% UFST=SP"},

      {cst20, 2.00, "ICMS20", "N04", "orig=1 CST=20 modBC=3 pRedBC=1% vBC=2.00 pICMS=3% vICMS=4.00"},
      {cst20, 3.00, "ICMS20", "N04", "orig=1 CST=20 modBC=3 pRedBC=1% vBC=2.00 pICMS=3% vICMS=4.00"},
      {cst20, 3.10, "ICMS20", "N04",
       "orig=1 CST=20 modBC=3 pRedBC=1% vBC=2.00 pICMS=3% vICMS=4.00 " + DESON},
      {cst20, 4.00, "ICMS20", "N04",
       "orig=1 CST=20 modBC=3 pRedBC=1% vBC=2.00 pICMS=3% vICMS=4.00 " + FCP + " " + DESON},

      {cst30, 2.00, "ICMS30", "N05", "orig=1 CST=30 " + ST},
      {cst30, 3.10, "ICMS30", "N05", "orig=1 CST=30 " + ST + " " + DESON},
      {cst30, 4.00, "ICMS30", "N05", "orig=1 CST=30 " + ST + " " + FCPST + " " + DESON},

      {cst40, 2.00, "ICMS40", "N06", "orig=1 CST=40 vICMS=4.00 motDesICMS=9"},
      {cst40, 3.10, "ICMS40", "N06", "orig=1 CST=40 " + DESON},
      {cst41, 4.00, "ICMS40", "N06", "orig=1 CST=41 " + DESON},
      {cst50, 2.00, "ICMS40", "N06", "orig=1 CST=50 vICMS=4.00 motDesICMS=9"},
      {cst50, 4.00, "ICMS40", "N06", "orig=1 CST=50 " + DESON},

      {cst51, 2.00, "ICMS51", "N07",
       "orig=1 CST=51 modBC=3 pRedBC=1% vBC=2.00 pICMS=3% vICMSOp=18.00 pDif=19% "
       "vICMSDif=20.00 vICMS=4.00"},
      {cst51, 3.10, "ICMS51", "N07",
       "orig=1 CST=51 modBC=3 pRedBC=1% vBC=2.00 pICMS=3% vICMSOp=18.00 pDif=19% "
       "vICMSDif=20.00 vICMS=4.00"},
      {cst51, 4.00, "ICMS51", "N07",
       "orig=1 CST=51 modBC=3 pRedBC=1% vBC=2.00 pICMS=3% vICMSOp=18.00 pDif=19% "
       "vICMSDif=20.00 vICMS=4.00 " +
           FCP + " pFCPDif=37% vFCPDif=38.00 vFCPEfet=39.00"},

      {cst60, 1.10, "ICMS60", "N08", "orig=1 CST=60 vBCST=7.00 vICMSST=9.00"},
      {cst60, 2.00, "ICMS60", "N08", "orig=1 CST=60 vBCSTRet=11.00 vICMSSTRet=12.00"},
      {cst60, 3.10, "ICMS60", "N08", "orig=1 CST=60 vBCSTRet=11.00 vICMSSTRet=12.00"},
      {cst60, 4.00, "ICMS60", "N08",
       "orig=1 CST=60 vBCSTRet=11.00 pST=30% vICMSSubstituto=35.00 vICMSSTRet=12.00 " +
           FCPSTRET + " " + EFETIVO},

      {cst70, 2.00, "ICMS70", "N09",
       "orig=1 CST=70 modBC=3 pRedBC=1% vBC=2.00 pICMS=3% vICMS=4.00 " + ST},
      {cst70, 3.00, "ICMS70", "N09",
       "orig=1 CST=70 modBC=3 pRedBC=1% vBC=2.00 pICMS=3% vICMS=4.00 " + ST + " " + DESON},
      {cst70, 3.10, "ICMS70", "N09",
       "orig=1 CST=70 modBC=3 pRedBC=1% vBC=2.00 pICMS=3% vICMS=4.00 " + ST + " " + DESON},
      {cst70, 4.00, "ICMS70", "N09",
       "orig=1 CST=70 modBC=3 pRedBC=1% vBC=2.00 pICMS=3% vICMS=4.00 " + FCP + " " + ST + " " +
           FCPST + " " + DESON + " " + STDESON},

      {cst80, 2.00, "ICMS80", "N10", "orig=1 CST=80"},
      {cst80, 4.00, "ICMS80", "N10", "orig=1 CST=80"},
      {cst81, 4.00, "ICMS81", "N11", "orig=1 CST=81"},

      {cst90, 2.00, "ICMS90", "N12",
       "orig=1 CST=90 modBC=3 vBC=2.00 pRedBC=1% pICMS=3% vICMS=4.00 modBCST=4 pMVAST=5.00 "
       "pRedBCST=6% vBCST=7.00 pICMSST=8% vICMSST=9.00"},
      {cst90, 3.10, "ICMS90", "N12",
       "orig=1 CST=90 modBC=3 vBC=2.00 pRedBC=1% pICMS=3% vICMS=4.00 modBCST=4 pMVAST=5.00 "
       "pRedBCST=6% vBCST=7.00 pICMSST=8% vICMSST=9.00 " +
           DESON},
      {cst90, 4.00, "ICMS90", "N12",
       "orig=1 CST=90 modBC=3 vBC=2.00 pRedBC=1% pICMS=3% vICMS=4.00 " + FCP +
           " modBCST=4 pMVAST=5.00 pRedBCST=6% vBCST=7.00 pICMSST=8% vICMSST=9.00 " + FCPST +
           " " + DESON + " " + STDESON},

      {cstPart90, 2.00, "ICMSPart", "N10a",
       "orig=1 CST=90 modBC=3 vBC=2.00 pRedBC=1% pICMS=3% vICMS=4.00 modBCST=4 pMVAST=5.00 "
       "pRedBCST=6% vBCST=7.00 pICMSST=8% vICMSST=9.00 pBCOp=10% UFST=SP"},
      {cstPart90, 4.00, "ICMSPart", "N10a",
       "orig=1 CST=90 modBC=3 vBC=2.00 pRedBC=1% pICMS=3% vICMS=4.00 modBCST=4 pMVAST=5.00 "
       "pRedBCST=6% vBCST=7.00 pICMSST=8% vICMSST=9.00 " +
           FCPST + " pBCOp=10% UFST=SP"},

      {cstRep41, 2.00, "ICMSST", "N10b",
       "orig=1 CST=41 vBCSTRet=11.00 vICMSSTRet=12.00 " + FCPSTRET + " " + DEST + " " + EFETIVO},
      {cstRep41, 3.10, "ICMSST", "N10b",
       "orig=1 CST=41 vBCSTRet=11.00 vICMSSTRet=12.00 " + FCPSTRET + " " + DEST + " " + EFETIVO},
      {cstRep41, 4.00, "ICMSST", "N10b",
       "orig=1 CST=41 vBCSTRet=11.00 pST=30% vICMSSubstituto=35.00 vICMSSTRet=12.00 " +
           FCPSTRET + " " + DEST + " " + EFETIVO},
      // Before 4.00 the retained-ST group of CST 60 is named ICMS60, with the
      // fields and the id of ICMSST.
      {cstRep60, 2.00, "ICMS60", "N10b",
       "orig=1 CST=60 vBCSTRet=11.00 vICMSSTRet=12.00 " + FCPSTRET + " " + DEST + " " + EFETIVO},
      {cstRep60, 3.10, "ICMS60", "N10b",
       "orig=1 CST=60 vBCSTRet=11.00 vICMSSTRet=12.00 " + FCPSTRET + " " + DEST + " " + EFETIVO},
      {cstRep60, 4.00, "ICMSST", "N10b",
       "orig=1 CST=60 vBCSTRet=11.00 pST=30% vICMSSubstituto=35.00 vICMSSTRet=12.00 " +
           FCPSTRET + " " + DEST + " " + EFETIVO},

      // Monophasic fuel: four decimals in every version.
      {cst02, 2.00, "ICMS02", "N13",
       "orig=1 CST=02 qBCMono=42.0000 adRemICMS=1.5000 vICMSMono=41.00"},
      {cst02, 4.00, "ICMS02", "N13",
       "orig=1 CST=02 qBCMono=42.0000 adRemICMS=1.5000 vICMSMono=41.00"},
      {cst15, 4.00, "ICMS15", "N14",
       "orig=1 CST=15 qBCMono=42.0000 adRemICMS=1.5000 vICMSMono=41.00 qBCMonoReten=45.0000 "
       "adRemICMSReten=2.5000 vICMSMonoReten=44.00 pRedAdRem=46.00 motRedAdRem=9"},
      {cst53, 4.00, "ICMS53", "N15",
       "orig=1 CST=53 qBCMono=42.0000 adRemICMS=1.5000 vICMSMonoOp=47.00 pDif=19.0000 "
       "vICMSMonoDif=48.00 vICMSMono=41.00"},
      {cst61, 2.00, "ICMS61", "N16",
       "orig=1 CST=61 qBCMonoRet=50.0000 adRemICMSRet=3.5000 vICMSMonoRet=49.00"},
      {cst61, 4.00, "ICMS61", "N16",
       "orig=1 CST=61 qBCMonoRet=50.0000 adRemICMSRet=3.5000 vICMSMonoRet=49.00"},

      // Situations without a group of their own: a plain ICMS element.
      {cst45, 4.00, "ICMS", "N", "orig=1 CST=45"},
      {cstICMSOutraUF, 4.00, "ICMS", "N", "orig=1 CST=90"},
      {cstICMSSN, 4.00, "ICMS", "N", "orig=1 CST=SN"},
      {cstVazio, 4.00, "ICMS", "N", "orig=1 CST=",
       "TAG:<ICMS><ICMS> ID:N12/CST(Código da situação tributária) - Nenhum valor "
       "informado.\n"},
  };

  // Every case builds its own scenario, so output, TXT keys and alerts from one case cannot carry
  // into the next.
  for (const TCasoGrupo& caso : casos) {
    // The trace names group, CST and version, which tells apart the many cases that share a group.
    SCOPED_TRACE(std::string(caso.grupo) + " CST " + CSTIcmsParaTexto(caso.CST) + " versao " +
                 std::to_string(caso.versao));
    TCenarioImposto c(caso.versao);
    TICMS& icms = c.Imposto().ICMS;
    // The fill never touches CST or CSOSN, so the CST set next alone picks the group.
    PreencherDistintos(icms);
    icms.CST = caso.CST;
    // The layout has to be in place before GerarICMS runs, since the TXT records that
    // GruposPassados reads are appended during that call.
    c.G.LayoutArquivoTXT = ChavesDeGrupo();
    nfew::GerarICMS(c.Contexto(), 0);
    // The inner group is always wrapped in the ICMS container; the flag tells Xml whether the case
    // is at 3.10 or later.
    EXPECT_EQ(c.G.ArquivoFormatoXML,
              "<ICMS>" + Xml(caso.grupo, caso.campos, caso.versao >= 3.10) + "</ICMS>");
    // N01 precedes the group id in every case, including the empty CST, whose id is N rather than
    // a group of its own.
    EXPECT_EQ(GruposPassados(c.G), std::string("N01 ") + caso.chave);
    // Most cases expect an empty string here; only the empty CST expects its N12 alert.
    EXPECT_EQ(c.Alertas(), caso.alertas);
  }
}

// Same shape as the CST case, keyed by CSOSN for the Simples Nacional groups.
struct TCasoSN {
  TfscCSOSNIcms CSOSN;
  double versao;
  const char* grupo;
  const char* chave;
  std::string campos;
  std::string alertas = {};
};

// Several CSOSNs share one group and write their own code in it: 102, 103, 300 and 400 in
// ICMSSN102, and 202 and 203 in ICMSSN202. The credit pair appears only in ICMSSN101, ICMSSN201
// and ICMSSN900.
TEST(NFeWICMS, EveryCSOSNInEveryVersionWritesItsSimplesNacionalGroup) {
  // Rate and value as PreencherDistintos sets them, 13 and 14.
  const std::string credito = "pCredSN=13% vCredICMSSN=14.00";
  // At 4.00, ICMSSN201, ICMSSN202 and ICMSSN900 add the FCP-ST run after ST, and ICMSSN500 adds
  // pST, vICMSSubstituto, the retained FCP and the effective run. An empty CSOSN writes a bare
  // ICMSSN under id N with one N12a alert.
  const std::vector<TCasoSN> casos = {
      {csosn101, 2.00, "ICMSSN101", "N10c", "orig=1 CSOSN=101 " + credito},
      {csosn101, 4.00, "ICMSSN101", "N10c", "orig=1 CSOSN=101 " + credito},
      {csosn102, 4.00, "ICMSSN102", "N10d", "orig=1 CSOSN=102"},
      {csosn103, 4.00, "ICMSSN102", "N10d", "orig=1 CSOSN=103"},
      {csosn300, 2.00, "ICMSSN102", "N10d", "orig=1 CSOSN=300"},
      {csosn400, 4.00, "ICMSSN102", "N10d", "orig=1 CSOSN=400"},
      {csosn201, 2.00, "ICMSSN201", "N10e", "orig=1 CSOSN=201 " + ST + " " + credito},
      {csosn201, 3.10, "ICMSSN201", "N10e", "orig=1 CSOSN=201 " + ST + " " + credito},
      {csosn201, 4.00, "ICMSSN201", "N10e",
       "orig=1 CSOSN=201 " + ST + " " + FCPST + " " + credito},
      {csosn202, 3.10, "ICMSSN202", "N10f", "orig=1 CSOSN=202 " + ST},
      {csosn202, 4.00, "ICMSSN202", "N10f", "orig=1 CSOSN=202 " + ST + " " + FCPST},
      {csosn203, 4.00, "ICMSSN202", "N10f", "orig=1 CSOSN=203 " + ST + " " + FCPST},
      {csosn500, 2.00, "ICMSSN500", "N10g", "orig=1 CSOSN=500 vBCSTRet=11.00 vICMSSTRet=12.00"},
      {csosn500, 3.10, "ICMSSN500", "N10g", "orig=1 CSOSN=500 vBCSTRet=11.00 vICMSSTRet=12.00"},
      {csosn500, 4.00, "ICMSSN500", "N10g",
       "orig=1 CSOSN=500 vBCSTRet=11.00 pST=30% vICMSSubstituto=35.00 vICMSSTRet=12.00 " +
           FCPSTRET + " " + EFETIVO},
      {csosn900, 2.00, "ICMSSN900", "N10h",
       "orig=1 CSOSN=900 modBC=3 vBC=2.00 pRedBC=1% pICMS=3% vICMS=4.00 " + ST + " " + credito},
      {csosn900, 4.00, "ICMSSN900", "N10h",
       "orig=1 CSOSN=900 modBC=3 vBC=2.00 pRedBC=1% pICMS=3% vICMS=4.00 " + ST + " " + FCPST +
           " " + credito},
      {csosnVazio, 4.00, "ICMSSN", "N", "orig=1 CSOSN=",
       "TAG:<ICMS><ICMSSN> ID:N12a/CSOSN(Código de Situação da Operação – Simples Nacional) - "
       "Nenhum valor informado.\n"},
  };

  for (const TCasoSN& caso : casos) {
    SCOPED_TRACE(std::string(caso.grupo) + " CSOSN " + CSOSNIcmsParaTexto(caso.CSOSN) +
                 " versao " + std::to_string(caso.versao));
    // The Simples Nacional regime sends GerarICMS down the CSOSN branch, which is why the CST set
    // below has no effect.
    TCenarioImposto c(caso.versao, 55, crtSimplesNacional);
    TICMS& icms = c.Imposto().ICMS;
    PreencherDistintos(icms);
    icms.CST = cst00;  // ignored in the Simples Nacional
    icms.CSOSN = caso.CSOSN;
    c.G.LayoutArquivoTXT = ChavesDeGrupo();
    nfew::GerarICMS(c.Contexto(), 0);
    EXPECT_EQ(c.G.ArquivoFormatoXML,
              "<ICMS>" + Xml(caso.grupo, caso.campos, caso.versao >= 3.10) + "</ICMS>");
    // As in the CST test, N01 is passed first and the group id second.
    EXPECT_EQ(GruposPassados(c.G), std::string("N01 ") + caso.chave);
    EXPECT_EQ(c.Alertas(), caso.alertas);
  }
}

// The regime picks the CST or the CSOSN branch, yet CST 02 and 61 write their monophasic groups
// even under the Simples Nacional.
TEST(NFeWICMS, RegimeChoosesTheBranchButMonophasicCSTsWinOverIt) {
  struct TCaso {
    TfscCRT CRT;
    TfscCSTIcms CST;
    std::string xml;
  };
  // At zero, ICMS02 writes adRemICMS and vICMSMono but leaves qBCMono out, and ICMS61 likewise
  // leaves out qBCMonoRet; in the group test the non-zero quantities do appear.
  // crtSimplesExcessoReceita follows the CST branch like the normal regime. CRT 7 matches no
  // branch, so only the empty container is written.
  const std::vector<TCaso> casos = {
      // Simples Nacional: the CSOSN group, whatever the CST...
      {crtSimplesNacional, cst00, "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"},
      // ...except for the monophasic CSTs.
      {crtSimplesNacional, cst02,
       "<ICMS><ICMS02><orig>0</orig><CST>02</CST><adRemICMS>0.0000</adRemICMS>"
       "<vICMSMono>0.00</vICMSMono></ICMS02></ICMS>"},
      {crtSimplesNacional, cst61,
       "<ICMS><ICMS61><orig>0</orig><CST>61</CST><adRemICMSRet>0.0000</adRemICMSRet>"
       "<vICMSMonoRet>0.00</vICMSMonoRet></ICMS61></ICMS>"},
      {crtSimplesExcessoReceita, cst80, "<ICMS><ICMS80><orig>0</orig><CST>80</CST></ICMS80></ICMS>"},
      {crtRegimeNormal, cst81, "<ICMS><ICMS81><orig>0</orig><CST>81</CST></ICMS81></ICMS>"},
      // A regime the enumeration does not have: the container alone.
      {static_cast<TfscCRT>(7), cst00, "<ICMS></ICMS>"},
  };
  // CSOSN is csosn102 in every case, so an ICMSSN102 group in the output can only mean the CSOSN
  // branch was taken.
  for (const TCaso& caso : casos) {
    // CRT is printed as its integer, which also covers the value with no enumerator.
    SCOPED_TRACE(CSTIcmsParaTexto(caso.CST) + " CRT " + std::to_string(int(caso.CRT)));
    TCenarioImposto c(4.00, 55, caso.CRT);
    c.Imposto().ICMS.CST = caso.CST;
    c.Imposto().ICMS.CSOSN = csosn102;
    nfew::GerarICMS(c.Contexto(), 0);
    EXPECT_EQ(c.G.ArquivoFormatoXML, caso.xml);
  }
}

// ---- the forcing options -------------------------------------------------------

struct TCasoForcado {
  const char* nome;
  TfscCRT CRT;
  TfscCSTIcms CST;
  TfscCSOSNIcms CSOSN;
  double versao;
  // As the cases show, op938 governs the retained-value fields and op906 the effective fields.
  TForcarGeracaoTag op938, op906;
  TfscTipoAmbiente tpAmb;
  TfscConsumidorFinal indFinal;
  std::string xml;  // the inner group; every value zero
};

// Only the situation, options, environment and final-consumer flag are set, so every forced field
// comes out as zero. Each case therefore shows exactly which elements an option adds, in which
// version and environment.
TEST(NFeWICMS, ForcingOptionsAddTheRetainedAndEffectiveFieldsAsZeros) {
  // Short aliases keep each case on a single row of the table: N and SN for the regimes, P and H
  // for the environments, CF and NCF for the final-consumer flag.
  const TfscCRT N = crtRegimeNormal, SN = crtSimplesNacional;
  const TfscTipoAmbiente P = taProducao, H = taHomologacao;
  const TfscConsumidorFinal CF = cfConsumidorFinal, NCF = cfNao;
  const std::string st60 = "<ICMS60><orig>0</orig><CST>60</CST>";
  // At 4.00 the forced retained block has four fields, with pST at four decimals between the two
  // base values.
  const std::string ret4 =
      "<vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST><vICMSSubstituto>0.00</vICMSSubstituto>"
      "<vICMSSTRet>0.00</vICMSSTRet>";
  // Before 4.00 the same block holds only the base and the retained ICMS.
  const std::string ret2 = "<vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>";
  // The effective block at 4.00, with its two rates at four decimals.
  const std::string efet4 =
      "<pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>0.00</vBCEfet><pICMSEfet>0.0000</pICMSEfet>"
      "<vICMSEfet>0.00</vICMSEfet>";
  // The same block in 2.00, with its rates at two decimals; here only the retained-ST group uses
  // it.
  const std::string efet2 =
      "<pRedBCEfet>0.00</pRedBCEfet><vBCEfet>0.00</vBCEfet><pICMSEfet>0.00</pICMSEfet>"
      "<vICMSEfet>0.00</vICMSEfet>";
  // ICMSST writes vBCSTRet even unforced; the forced pST and vICMSSubstituto go right after it.
  const std::string icmsst41 = "<ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>0.00</vBCSTRet>";
  // vICMSSTRet and the destination pair are also written unforced, and they close the ICMSST
  // group.
  const std::string dest =
      "<vICMSSTRet>0.00</vICMSSTRet><vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest>";
  // Opening of the Simples Nacional retained-ST group; the cases append whatever the options add
  // and the closing tag.
  const std::string sn500 = "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN>";

  // For ICMS60 and ICMSSN500, 938 adds the retained block in every listed version, with two fields
  // before 4.00; the production-only and homologation-only values add it only in the matching
  // environment. 906 adds the effective block only at 4.00 and only for a final consumer, but the
  // retained-ST group gets it in 2.00 as well. In ICMSST, 938 at 4.00 adds only pST and
  // vICMSSubstituto, and nothing before 4.00.
  const std::vector<TCasoForcado> casos = {
      {"ICMS60 not forced", N, cst60, csosnVazio, 4.00, fgtNunca, fgtNunca, P, CF,
       st60 + "</ICMS60>"},
      {"ICMS60 938 always", N, cst60, csosnVazio, 4.00, fgtSempre, fgtNunca, P, CF,
       st60 + ret4 + "</ICMS60>"},
      {"ICMS60 938 before 4.00", N, cst60, csosnVazio, 3.10, fgtSempre, fgtNunca, P, CF,
       st60 + ret2 + "</ICMS60>"},
      {"ICMS60 938 in 2.00", N, cst60, csosnVazio, 2.00, fgtSempre, fgtNunca, H, CF,
       st60 + ret2 + "</ICMS60>"},
      {"938 production only, in homologation", N, cst60, csosnVazio, 4.00, fgtSomenteProducao,
       fgtNunca, H, CF, st60 + "</ICMS60>"},
      {"938 production only, in production", N, cst60, csosnVazio, 4.00, fgtSomenteProducao,
       fgtNunca, P, CF, st60 + ret4 + "</ICMS60>"},
      {"938 homologation only, in production", N, cst60, csosnVazio, 4.00,
       fgtSomenteHomologacao, fgtNunca, P, CF, st60 + "</ICMS60>"},
      {"938 homologation only, in homologation", N, cst60, csosnVazio, 4.00,
       fgtSomenteHomologacao, fgtNunca, H, CF, st60 + ret4 + "</ICMS60>"},
      {"ICMS60 906 always, final consumer", N, cst60, csosnVazio, 4.00, fgtNunca, fgtSempre, P,
       CF, st60 + efet4 + "</ICMS60>"},
      {"ICMS60 906 always, not a final consumer", N, cst60, csosnVazio, 4.00, fgtNunca,
       fgtSempre, P, NCF, st60 + "</ICMS60>"},
      {"ICMS60 906 before 4.00", N, cst60, csosnVazio, 3.10, fgtNunca, fgtSempre, P, CF,
       st60 + "</ICMS60>"},
      {"906 homologation only, in production", N, cst60, csosnVazio, 4.00, fgtNunca,
       fgtSomenteHomologacao, P, CF, st60 + "</ICMS60>"},

      {"ICMSST not forced", N, cstRep41, csosnVazio, 4.00, fgtNunca, fgtNunca, P, CF,
       icmsst41 + dest + "</ICMSST>"},
      {"ICMSST 938 always", N, cstRep41, csosnVazio, 4.00, fgtSempre, fgtNunca, P, CF,
       icmsst41 + "<pST>0.0000</pST><vICMSSubstituto>0.00</vICMSSubstituto>" + dest +
           "</ICMSST>"},
      {"ICMSST 938 before 4.00", N, cstRep41, csosnVazio, 3.10, fgtSempre, fgtNunca, P, CF,
       icmsst41 + dest + "</ICMSST>"},
      {"ICMSST 906 in 2.00, under the name ICMS60", N, cstRep60, csosnVazio, 2.00, fgtNunca,
       fgtSempre, P, CF,
       "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet>" + dest + efet2 +
           "</ICMS60>"},

      {"ICMSSN500 not forced", SN, cst00, csosn500, 4.00, fgtNunca, fgtNunca, P, CF,
       sn500 + "</ICMSSN500>"},
      {"ICMSSN500 938 always", SN, cst00, csosn500, 4.00, fgtSempre, fgtNunca, P, CF,
       sn500 + ret4 + "</ICMSSN500>"},
      {"ICMSSN500 938 in 3.10", SN, cst00, csosn500, 3.10, fgtSempre, fgtNunca, P, CF,
       sn500 + ret2 + "</ICMSSN500>"},
      {"ICMSSN500 906 always, final consumer", SN, cst00, csosn500, 4.00, fgtNunca, fgtSempre,
       P, CF, sn500 + efet4 + "</ICMSSN500>"},
      {"ICMSSN500 906 always, not a final consumer", SN, cst00, csosn500, 4.00, fgtNunca,
       fgtSempre, P, NCF, sn500 + "</ICMSSN500>"},
  };
  for (const TCasoForcado& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TCenarioImposto c(caso.versao, 55, caso.CRT);
    // Environment, final-consumer flag and both options are set on the scenario before GerarICMS,
    // which reads them during the call.
    c.NFe.Ide.tpAmb = caso.tpAmb;
    c.NFe.Ide.indFinal = caso.indFinal;
    c.Forcar938 = caso.op938;
    c.Forcar906 = caso.op906;
    c.Imposto().ICMS.CST = caso.CST;
    c.Imposto().ICMS.CSOSN = caso.CSOSN;
    nfew::GerarICMS(c.Contexto(), 0);
    EXPECT_EQ(c.G.ArquivoFormatoXML, "<ICMS>" + caso.xml + "</ICMS>");
    // Forced zeros are written without raising any alert.
    EXPECT_EQ(c.Alertas(), "");
  }
}

TEST(NFeWICMS, RetainedSubstituteValueIsOptionalUnlessForced) {
  // Without the option, pST of ICMSST and vICMSSubstituto of every group
  // appear only when not zero; pST of ICMS60 and ICMSSN500 is always there
  // once the block is.
  struct TCaso {
    TfscCRT CRT;
    TfscCSTIcms CST;
    TfscCSOSNIcms CSOSN;
    // These two are the only values a case sets; every other member stays zero.
    Currency pST, vICMSSubstituto;
    std::string xml;
  };
  // In ICMS60 a pST of 12 alone brings in the retained block, and the zero vICMSSubstituto stays
  // out. In ICMSSN500 a vICMSSubstituto of 7 brings in pST as 0.0000.
  const std::vector<TCaso> casos = {
      {crtRegimeNormal, cstRep41, csosnVazio, 12, 0,
       "<ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>0.00</vBCSTRet><pST>12.0000</pST>"
       "<vICMSSTRet>0.00</vICMSSTRet><vBCSTDest>0.00</vBCSTDest>"
       "<vICMSSTDest>0.00</vICMSSTDest></ICMSST>"},
      {crtRegimeNormal, cstRep41, csosnVazio, 0, 7,
       "<ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>0.00</vBCSTRet>"
       "<vICMSSubstituto>7.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet>"
       "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMSST>"},
      {crtRegimeNormal, cst60, csosnVazio, 12, 0,
       "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>12.0000</pST>"
       "<vICMSSTRet>0.00</vICMSSTRet></ICMS60>"},
      {crtSimplesNacional, cst00, csosn500, 0, 7,
       "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>0.00</vBCSTRet>"
       "<pST>0.0000</pST><vICMSSubstituto>7.00</vICMSSubstituto>"
       "<vICMSSTRet>0.00</vICMSSTRet></ICMSSN500>"},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(CSTIcmsParaTexto(caso.CST) + "/" + CSOSNIcmsParaTexto(caso.CSOSN));
    // All cases run at 4.00, and none of them sets a forcing option on the scenario.
    TCenarioImposto c(4.00, 55, caso.CRT);
    TICMS& icms = c.Imposto().ICMS;
    icms.CST = caso.CST;
    icms.CSOSN = caso.CSOSN;
    icms.pST = caso.pST;
    icms.vICMSSubstituto = caso.vICMSSubstituto;
    nfew::GerarICMS(c.Contexto(), 0);
    EXPECT_EQ(c.G.ArquivoFormatoXML, "<ICMS>" + caso.xml + "</ICMS>");
  }
}

// ---- conditions of the blocks ------------------------------------------------------

TEST(NFeWICMS, BlocksTestAboveZeroOrNonZeroAsEachRuleSays) {
  // preparar adjusts the ICMS object after CST and CSOSN are set; the cases pass captureless
  // lambdas, which convert to this plain function pointer.
  struct TCaso {
    const char* nome;
    TfscCRT CRT;
    TfscCSTIcms CST;
    TfscCSOSNIcms CSOSN;
    void (*preparar)(TICMS&);
    std::string xml;
    std::string alertas = {};
  };
  // A block whose rule asks for a value above zero drops out on a negative value, while one that
  // asks for non-zero is written with it. ICMS90's own-ICMS block opens on vICMS alone but not on
  // a negative vBC, and the partition block opens on UFST alone. ICMSSN900 writes the credit only
  // with a rate; ICMSSN201 always writes it.
  const std::vector<TCaso> casos = {
      {"negative vICMSDeson and pFCP count as absent", crtRegimeNormal, cst20, csosnVazio,
       [](TICMS& I) {
         // Both blocks require a value above zero, so -1 drops them, and the reason mdiOutros goes
         // out with vICMSDeson.
         I.vICMSDeson = -1;
         I.pFCP = -1;
         I.motDesICMS = mdiOutros;
       },
       "<ICMS20><orig>0</orig><CST>20</CST><modBC>0</modBC><pRedBC>0.0000</pRedBC>"
       "<vBC>0.00</vBC><pICMS>0.0000</pICMS><vICMS>0.00</vICMS></ICMS20>"},
      {"negative vBC leaves the own-ICMS block of ICMS90 out", crtRegimeNormal, cst90,
       csosnVazio, [](TICMS& I) { I.vBC = -5; },
       "<ICMS90><orig>0</orig><CST>90</CST></ICMS90>"},
      {"ICMS90 own-ICMS block on vICMS alone", crtRegimeNormal, cst90, csosnVazio,
       [](TICMS& I) { I.vICMS = 3; },
       "<ICMS90><orig>0</orig><CST>90</CST><modBC>0</modBC><vBC>0.00</vBC>"
       "<pICMS>0.0000</pICMS><vICMS>3.00</vICMS></ICMS90>"},
      {"a negative pRedAdRem is not zero: the reduction is written", crtRegimeNormal, cst15,
       csosnVazio,
       [](TICMS& I) {
         // The reduction block only requires a non-zero value, so -1 is written as -1.00, and the
         // reason motTranspColetivo comes out as 1.
         I.pRedAdRem = -1;
         I.motRedAdRem = motTranspColetivo;
       },
       "<ICMS15><orig>0</orig><CST>15</CST><adRemICMS>0.0000</adRemICMS>"
       "<vICMSMono>0.00</vICMSMono><adRemICMSReten>0.0000</adRemICMSReten>"
       "<vICMSMonoReten>0.00</vICMSMonoReten><pRedAdRem>-1.00</pRedAdRem>"
       "<motRedAdRem>1</motRedAdRem></ICMS15>"},
      {"a negative pBCOp is not zero: the partition block is written, UFST missing",
       crtRegimeNormal, cstPart10, csosnVazio, [](TICMS& I) { I.pBCOp = -1; },
       "<ICMSPart><orig>0</orig><CST>10</CST><modBC>0</modBC><vBC>0.00</vBC>"
       "<pICMS>0.0000</pICMS><vICMS>0.00</vICMS><modBCST>0</modBCST><vBCST>0.00</vBCST>"
       "<pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST><pBCOp>-1.0000</pBCOp><UFST/>"
       "</ICMSPart>",
       "TAG:<ICMS><ICMSPart> ID:N24/UFST(UF para qual é devido o ICMS ST) - Nenhum valor "
       "informado.\n"},
      {"partition block on UFST alone", crtRegimeNormal, cstPart90, csosnVazio,
       [](TICMS& I) { I.UFST = "MG"; },
       "<ICMSPart><orig>0</orig><CST>90</CST><pBCOp>0.0000</pBCOp><UFST>MG</UFST>"
       "</ICMSPart>"},
      {"ICMS51 without modBC, every other own-ICMS field written", crtRegimeNormal, cst51,
       csosnVazio, [](TICMS& I) { I.modBC = dbiNenhum; },
       "<ICMS51><orig>0</orig><CST>51</CST><pRedBC>0.0000</pRedBC><vBC>0.00</vBC>"
       "<pICMS>0.0000</pICMS><vICMSOp>0.00</vICMSOp><pDif>0.0000</pDif>"
       "<vICMSDif>0.00</vICMSDif><vICMS>0.00</vICMS></ICMS51>"},
      {"ICMS51 deferred FCP block on vFCPDif; vFCPEfet optional", crtRegimeNormal, cst51,
       csosnVazio, [](TICMS& I) { I.vFCPDif = 2; },
       "<ICMS51><orig>0</orig><CST>51</CST><modBC>0</modBC><pRedBC>0.0000</pRedBC>"
       "<vBC>0.00</vBC><pICMS>0.0000</pICMS><vICMSOp>0.00</vICMSOp><pDif>0.0000</pDif>"
       "<vICMSDif>0.00</vICMSDif><vICMS>0.00</vICMS><pFCPDif>0.0000</pFCPDif>"
       "<vFCPDif>2.00</vFCPDif></ICMS51>"},
      {"ICMS40 with a zero vICMSDeson: no reason either", crtRegimeNormal, cst41, csosnVazio,
       [](TICMS& I) { I.motDesICMS = mdiTaxi; },
       "<ICMS40><orig>0</orig><CST>41</CST></ICMS40>"},
      {"ICMS90 optional FCP fields: zeros left out", crtRegimeNormal, cst90, csosnVazio,
       [](TICMS& I) { I.vFCP = 1; },
       "<ICMS90><orig>0</orig><CST>90</CST><vFCP>1.00</vFCP></ICMS90>"},
      {"ICMSSN900 with everything zero: orig and CSOSN", crtSimplesNacional, cst00, csosn900,
       [](TICMS&) {}, "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>"},
      {"ICMSSN900 credit value without a rate is left out", crtSimplesNacional, cst00,
       csosn900, [](TICMS& I) { I.vCredICMSSN = 5; },
       "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>"},
      {"ICMSSN201 always writes the credit", crtSimplesNacional, cst00, csosn201,
       [](TICMS& I) { I.modBCST = dbisPauta; },
       "<ICMSSN201><orig>0</orig><CSOSN>201</CSOSN><modBCST>5</modBCST><vBCST>0.00</vBCST>"
       "<pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST><pCredSN>0.0000</pCredSN>"
       "<vCredICMSSN>0.00</vCredICMSSN></ICMSSN201>"},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TCenarioImposto c(4.00, 55, caso.CRT);
    TICMS& icms = c.Imposto().ICMS;
    icms.CST = caso.CST;
    icms.CSOSN = caso.CSOSN;
    // Runs on top of the scenario defaults, so every member the preparer leaves alone is zero.
    caso.preparar(icms);
    nfew::GerarICMS(c.Contexto(), 0);
    EXPECT_EQ(c.G.ArquivoFormatoXML, "<ICMS>" + caso.xml + "</ICMS>");
    // Only the partition case with a negative pBCOp expects an alert, because its block is written
    // with an empty UFST.
    EXPECT_EQ(c.Alertas(), caso.alertas);
  }
}

// Before 3.10, ICMS40 writes motDesICMS only together with vICMS. Here vICMS is zero, so the taxi
// reason is dropped and the group holds only orig and CST.
TEST(NFeWICMS, ICMS40BeforeLayout310WritesTheOldReasonOnlyWithAValue) {
  TCenarioImposto c(2.00);
  c.Imposto().ICMS.CST = cst40;
  c.Imposto().ICMS.motDesICMS = mdiTaxi;
  nfew::GerarICMS(c.Contexto(), 0);
  EXPECT_EQ(c.G.ArquivoFormatoXML, "<ICMS><ICMS40><orig>0</orig><CST>40</CST></ICMS40></ICMS>");
}

// ---- ids and descriptions in the alerts ----------------------------------------------

struct TCasoIds {
  TfscCRT CRT;
  TfscCSTIcms CST;
  TfscCSOSNIcms CSOSN;
  double versao;
  std::string ids;  // "ID/element" of every alert, in order
};

// With every value too long and every code empty, the "ID/element" list gives both the id each
// written element carries and the order in which the group writes them.
TEST(NFeWICMS, EveryElementCarriesItsFieldIdIntoTheAlerts) {
  // Of the codes, only orig and the ones each group uses show up: CST and CSOSN are set to real
  // values after the fill, and ICMS51 leaves the empty modBC out, so no N13 appears for CST 51.
  const TfscCRT N = crtRegimeNormal, SN = crtSimplesNacional;
  const std::string st = "N18/modBCST N19/pMVAST N20/pRedBCST N21/vBCST N22/pICMSST N23/vICMSST";
  const std::string fcpst = "N23a/vBCFCPST N23b/pFCPST N23d/vFCPST";
  const std::string efet = "N34/pRedBCEfet N35/vBCEfet N36/pICMSEfet N37/vICMSEfet";
  // One element can carry different ids in different groups. vBCFCP, pFCP and vFCP are N17a-c in
  // ICMS10 but N23a, N23b and N23d in ICMS70. pST is N26a in ICMS60 and ICMSST but N26.1 in
  // ICMSSN500. vFCPSTRet is N27d in ICMS60 and N27c in ICMSST. vICMSDeson is N13a in the ICMS40
  // group. ICMSPart, ICMS90 and ICMSSN900 write vBC before pRedBC, unlike ICMS20.
  const std::vector<TCasoIds> casos = {
      {N, cst00, csosnVazio, 4.00,
       "N11/orig N13/modBC N15/vBC N16/pICMS N17/vICMS N17b/pFCP N17c/vFCP"},
      {N, cst10, csosnVazio, 4.00,
       "N11/orig N13/modBC N15/vBC N16/pICMS N17/vICMS N17a/vBCFCP N17b/pFCP N17c/vFCP " + st +
           " " + fcpst + " N33a/vICMSSTDeson N33b/motDesICMSST"},
      {N, cstPart10, csosnVazio, 4.00,
       "N11/orig N13/modBC N15/vBC N14/pRedBC N16/pICMS N17/vICMS " + st + " " + fcpst +
           " N25/pBCOp N24/UFST"},
      {N, cst20, csosnVazio, 4.00,
       "N11/orig N13/modBC N14/pRedBC N15/vBC N16/pICMS N17/vICMS N17a/vBCFCP N17b/pFCP "
       "N17c/vFCP N27a/vICMSDeson N28/motDesICMS"},
      {N, cst30, csosnVazio, 4.00,
       "N11/orig " + st + " " + fcpst + " N27a/vICMSDeson N28/motDesICMS"},
      {N, cst40, csosnVazio, 2.00, "N11/orig N17/vICMS"},
      {N, cst50, csosnVazio, 4.00, "N11/orig N13a/vICMSDeson N13b/motDesICMS"},
      {N, cst51, csosnVazio, 4.00,
       "N11/orig N14/pRedBC N15/vBC N16/pICMS N16a/vICMSOp N16b/pDif N16c/vICMSDif N17/vICMS "
       "N17a/vBCFCP N17b/pFCP N17c/vFCP N17d/pFCPDif N17e/vFCPDif N17f/vFCPEfet"},
      {N, cst60, csosnVazio, 1.10, "N11/orig N21/vBCST N23/vICMSST"},
      {N, cst60, csosnVazio, 4.00,
       "N11/orig N26/vBCSTRet N26a/pST N26b/vICMSSubstituto N27/vICMSSTRet N23a/vBCFCPSTRet "
       "N27b/pFCPSTRet N27d/vFCPSTRet " +
           efet},
      {N, cst70, csosnVazio, 4.00,
       "N11/orig N13/modBC N14/pRedBC N15/vBC N16/pICMS N17/vICMS N23a/vBCFCP N23b/pFCP "
       "N23d/vFCP " +
           st + " " + fcpst +
           " N27a/vICMSDeson N28/motDesICMS N33a/vICMSSTDeson N33b/motDesICMSST"},
      {N, cst90, csosnVazio, 4.00,
       "N11/orig N13/modBC N15/vBC N14/pRedBC N16/pICMS N17/vICMS N17a/vBCFCP N17b/pFCP "
       "N17c/vFCP " +
           st + " " + fcpst +
           " N27a/vICMSDeson N28/motDesICMS N33a/vICMSSTDeson N33b/motDesICMSST"},
      {N, cstPart90, csosnVazio, 4.00,
       "N11/orig N13/modBC N15/vBC N14/pRedBC N16/pICMS N17/vICMS " + st + " " + fcpst +
           " N25/pBCOp N24/UFST"},
      {N, cstRep41, csosnVazio, 4.00,
       "N11/orig N26/vBCSTRet N26a/pST N26b/vICMSSubstituto N27/vICMSSTRet N27a/vBCFCPSTRet "
       "N27b/pFCPSTRet N27c/vFCPSTRet N31/vBCSTDest N32/vICMSSTDest " +
           efet},
      {N, cst02, csosnVazio, 4.00, "N11/orig N15/qBCMono N15/adRemICMS N17/vICMSMono"},
      {N, cst15, csosnVazio, 4.00,
       "N11/orig N15/qBCMono N15/adRemICMS N17/vICMSMono N15/qBCMonoReten "
       "N15/adRemICMSReten N17/vICMSMonoReten N17/pRedAdRem N33b/motRedAdRem"},
      {N, cst53, csosnVazio, 4.00,
       "N11/orig N15/qBCMono N15/adRemICMS N17/vICMSMonoOp N17/pDif N17/vICMSMonoDif "
       "N17/vICMSMono"},
      {N, cst61, csosnVazio, 4.00, "N11/orig N15/qBCMonoRet N15/adRemICMSRet N17/vICMSMonoRet"},
      {SN, cst00, csosn101, 4.00, "N11/orig N29/pCredSN N30/vCredICMSSN"},
      {SN, cst00, csosn201, 4.00, "N11/orig " + st + " " + fcpst + " N29/pCredSN N30/vCredICMSSN"},
      {SN, cst00, csosn203, 4.00, "N11/orig " + st + " " + fcpst},
      {SN, cst00, csosn500, 4.00,
       "N11/orig N26/vBCSTRet N26.1/pST N26b/vICMSSubstituto N27/vICMSSTRet N27a/vBCFCPSTRet "
       "N27b/pFCPSTRet N27d/vFCPSTRet " +
           efet},
      {SN, cst00, csosn900, 4.00,
       "N11/orig N13/modBC N15/vBC N14/pRedBC N16/pICMS N17/vICMS " + st + " " + fcpst +
           " N29/pCredSN N30/vCredICMSSN"},
  };
  for (const TCasoIds& caso : casos) {
    SCOPED_TRACE(CSTIcmsParaTexto(caso.CST) + "/" + CSOSNIcmsParaTexto(caso.CSOSN) + " versao " +
                 std::to_string(caso.versao));
    TCenarioImposto c(caso.versao, 55, caso.CRT);
    // Each alert becomes just its id and element name, for example "N11/orig".
    c.G.Opcoes.FormatoAlerta = "%ID%/%TAG%";
    TICMS& icms = c.Imposto().ICMS;
    // CST and CSOSN are set after the fill, so the case alone picks the group.
    PreencherInvalidos(icms);
    icms.CST = caso.CST;
    icms.CSOSN = caso.CSOSN;
    nfew::GerarICMS(c.Contexto(), 0);
    std::string ids;
    // Alerts are joined in list order, so the comparison checks their order as well as their
    // content.
    for (const std::string& a : c.G.ListaDeAlertas) ids += (ids.empty() ? "" : " ") + a;
    EXPECT_EQ(ids, caso.ids);
  }
}

// Gathers the description each alert carries for every element over a set of groups, checks each
// one against the table, and finally requires every table entry to have been seen at least once.
TEST(NFeWICMS, DescriptionsOfTheElementsInTheAlerts) {
  // Element -> description; "group:element" where a group has its own.
  const std::map<std::string, std::string> esperadas = {
      {"orig", "Origem da mercadoria"},
      {"modBC", "Modalidade de determinação da BC do ICMS"},
      {"pRedBC", "Percentual da Redução de BC"},
      {"vBC", "Valor da BC do ICMS"},
      {"pICMS", "Alíquota do imposto"},
      {"vICMS", "Valor do ICMS"},
      {"vICMSOp", "Valor do ICMS"},
      {"vICMSDif", "Valor do ICMS"},
      {"vBCFCP", "Valor da Base de Cálculo do FCP"},
      {"pFCP", "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
      {"vFCP", "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
      {"modBCST", "Modalidade de determinação da BC do ICMS ST"},
      {"pMVAST", "Percentual da margem de valor Adicionado do ICMS ST"},
      {"pRedBCST", "Percentual da Redução de BC do ICMS ST"},
      {"vBCST", "Valor da BC do ICMS ST"},
      {"pICMSST", "Alíquota do imposto do ICMS ST"},
      {"vICMSST", "Valor do ICMS Substituição Tributaria"},
      {"vBCFCPST", "Valor da Base de Cálculo do FCP por Substituição Tributária"},
      {"pFCPST", "Percentual do FCP retido por Substituição Tributária"},
      {"vFCPST", "Valor do FCP retido por Substituição Tributária"},
      {"pBCOp", "Percentual da BC operação própria"},
      {"UFST", "UF para qual é devido o ICMS ST"},
      {"vICMSDeson", "Valor do ICMS Desoneração"},
      {"motDesICMS", "Motivo da desoneração do ICMS"},
      {"vICMSSTDeson", "Valor do ICMS- ST desonerado"},
      {"motDesICMSST", "Motivo da desoneração do ICMS- ST"},
      {"pDif", "Percentual do diferimento"},
      {"pFCPDif",
       "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
      {"vFCPDif", "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido"},
      {"vFCPEfet", "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
      {"vBCSTRet", "Valor da BC do ICMS ST Retido"},
      {"ICMSST:vBCSTRet", "BC do ICMS ST retido"},
      {"pST", "Alíquota suportada pelo Consumidor Final"},
      {"vICMSSubstituto", "Valor do ICMS Substituto"},
      {"vICMSSTRet", "Valor do ICMS Substituição Tributaria Retido"},
      {"vBCFCPSTRet", "Valor da Base de Cálculo do FCP por Substituição Tributária"},
      {"ICMSST:vBCFCPSTRet", "Valor da Base de Cálculo do FCP"},
      {"pFCPSTRet", "Percentual do FCP retido anteriormente por Substituição Tributária"},
      {"ICMSST:pFCPSTRet", "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
      {"vFCPSTRet", "Valor do FCP retido por Substituição Tributária"},
      {"ICMSST:vFCPSTRet", "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
      {"vBCSTDest", "BC do ICMS ST da UF de destino"},
      {"vICMSSTDest", "Valor do ICMS ST da UF de destino"},
      {"pRedBCEfet", "Percentual de redução da base de cálculo efetiva"},
      {"vBCEfet", "Valor da base de cálculo efetiva"},
      {"pICMSEfet", "Alíquota do ICMS efetiva"},
      {"vICMSEfet", "Valor do ICMS efetivo"},
      {"qBCMono", "Quantidade tributada"},
      {"adRemICMS", "Alíquota ad rem do imposto"},
      {"vICMSMono", "Valor do ICMS próprio"},
      {"qBCMonoReten", "Quantidade tributada sujeita a retenção"},
      {"adRemICMSReten", "Alíquota ad rem do imposto com retenção"},
      {"vICMSMonoReten", "Valor do ICMS com retenção"},
      {"pRedAdRem", "Percentual de redução do valor da alíquota adrem do ICMS"},
      {"motRedAdRem", "Motivo da redução do adrem"},
      {"vICMSMonoOp", "Valor do ICMS da operação"},
      {"ICMS53:pDif", "Percentual do diferimento"},
      {"vICMSMonoDif", "Valor do ICMS diferido"},
      {"qBCMonoRet", "Quantidade tributada retida anteriormente"},
      {"adRemICMSRet", "Alíquota ad rem do imposto retido anteriormente"},
      {"vICMSMonoRet", "Valor do ICMS retido anteriormente"},
      {"pCredSN", "Alíquota aplicável de cálculo do crédito (Simples Nacional)."},
      {"vCredICMSSN",
       "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 "
       "(Simples Nacional)"},
  };

  // A regime with a CST or CSOSN, enough to select one group.
  struct TGrupo {
    TfscCRT CRT;
    TfscCSTIcms CST;
    TfscCSOSNIcms CSOSN;
  };
  // Together these groups write every element in the table, including the ICMSST-specific
  // descriptions and the ICMS53 pDif; the final loop fails if any entry is never reached.
  const std::vector<TGrupo> grupos = {
      {crtRegimeNormal, cst10, csosnVazio},    {crtRegimeNormal, cstPart90, csosnVazio},
      {crtRegimeNormal, cst20, csosnVazio},    {crtRegimeNormal, cst51, csosnVazio},
      {crtRegimeNormal, cst60, csosnVazio},    {crtRegimeNormal, cst90, csosnVazio},
      {crtRegimeNormal, cstRep41, csosnVazio}, {crtRegimeNormal, cst15, csosnVazio},
      {crtRegimeNormal, cst53, csosnVazio},    {crtRegimeNormal, cst61, csosnVazio},
      {crtSimplesNacional, cst00, csosn201},   {crtSimplesNacional, cst00, csosn500},
  };
  // Maps each key used, plain or group-qualified, to the description last seen for it.
  std::map<std::string, std::string> vistas;
  for (const TGrupo& grupo : grupos) {
    TCenarioImposto c(4.00, 55, grupo.CRT);
    // Three fields split by '|': the path of enclosing elements, the element name and its
    // description.
    c.G.Opcoes.FormatoAlerta = "%TAGNIVEL%|%TAG%|%DESCRICAO%";
    TICMS& icms = c.Imposto().ICMS;
    PreencherInvalidos(icms);
    // Unlike the ids test, modBC gets the cast empty ordinal instead of dbiNenhum, the value
    // ICMS51 treats as absent.
    icms.modBC = static_cast<TfscDeterminacaoBaseIcms>(OrdinalSemValor);
    icms.CST = grupo.CST;
    icms.CSOSN = grupo.CSOSN;
    nfew::GerarICMS(c.Contexto(), 0);
    for (const std::string& a : c.G.ListaDeAlertas) {
      // "<ICMS><ICMSxx>|tag|description"
      const std::size_t b1 = a.find('|'), b2 = a.find('|', b1 + 1);
      // The path of enclosing elements, for example "<ICMS><ICMSST>".
      const std::string caminho = a.substr(0, b1);
      // Takes the text after the last '<' without the closing '>'. For "<ICMS><ICMSST>" the last
      // '<' is at 6 and the size is 14, so substr(7, 6) yields "ICMSST".
      const std::string grupoXml =
          caminho.substr(caminho.rfind('<') + 1, caminho.size() - caminho.rfind('<') - 2);
      const std::string tag = a.substr(b1 + 1, b2 - b1 - 1);
      const std::string desc = a.substr(b2 + 1);
      // A group-qualified key wins where the table has one, as "ICMSST:vBCSTRet" does; every other
      // group falls back to the plain element name.
      const std::string chave =
          esperadas.count(grupoXml + ":" + tag) ? grupoXml + ":" + tag : tag;
      SCOPED_TRACE(a);
      // ASSERT ends the whole test on an element the table does not know, before at() could be
      // called with a missing key.
      ASSERT_TRUE(esperadas.count(chave));
      EXPECT_EQ(desc, esperadas.at(chave));
      // Keyed the same way as the lookup, so the plain and qualified entries for one element are
      // tracked separately.
      vistas[chave] = desc;
    }
  }
  // An entry that no group produced fails here, with its key in the message.
  for (const auto& [chave, desc] : esperadas) EXPECT_TRUE(vistas.count(chave)) << chave;
}

}  // namespace
}  // namespace vizu
