// Record table of the NF-e TXT reader for the items: the item (H), its
// product with the product's lists and special groups (I to LB), and its
// taxes (M to UA3). Every record but H works on the last item read.
#include "interchange/fscNFeRTXTRegistros.h"

#include <cmath>
#include <string>

namespace vizu::rtxt {

namespace {

// ---- item and product -----------------------------------------------------------------

std::span<const TRegraCampo> CamposItem() {
  using G = TDetCollectionItem;
  using E = Em<G>;
  // The H table reads only infAdProd into the new item. The item number is not among its fields;
  // NovoItem sets it.
  static const TRegraCampo t[] = {STR(infAdProd)};
  return t;
}

std::span<const TRegraCampo> CamposProd() {
  using G = TProd;
  using E = Em<G>;
  static const TRegraCampo t[] = {
      STR(cProd),   STR(cEAN),    STR(xProd),  STR(NCM),     STR(EXTIPI),
      ESP(CFOP),    STR(uCom),    DEC(qCom),   DEC(vUnCom),  DEC(vProd),
      STR(cEANTrib), STR(uTrib),  DEC(qTrib),  DEC(vUnTrib), DEC(vFrete),
      DEC(vSeg),    DEC(vDesc),   DEC(vOutro),
      E::Cod<&G::IndTot, TextoParaIndicadorTotal, IndicadorTotalParaTexto>("indTot"),
      STR(xPed),    STR(nItemPed), STR(nFCI),
      E::Cod<&G::indEscala, TextoParaIndEscala, IndEscalaParaTexto>("indEscala", V::Desde400),
      E::Str<&G::CNPJFab>("CNPJFab", V::Desde400),
      E::Str<&G::cBenef>("cBenef", V::Desde400)};
  return t;
}

// The value of the product is its quantity times its unit value, in the
// commercial unit and in the taxable one, within a cent (as the authority
// checks it): a line whose values were read into neighbouring fields, or
// that does not add up, is refused naming them. The 1.10 layout's unit
// values have four decimals only and cannot be held to the cent.
void ConferirValorDoProduto(const TLeituraRegistro& r, void* grupo) {
  // Versao() is compared as a number. A 1.10 file returns here unchecked; 2.00 and every later
  // layout go on to both checks.
  if (r.Versao() < 2.00) return;
  const auto& p = *static_cast<const TProd*>(grupo);
  // vProd is its raw Bruto() value divided by Currency::kEscala in long double. The quantities
  // below are scaled the same way, so both sides of the comparison are in the same units.
  const long double vProd = static_cast<long double>(p.vProd.Bruto()) / Currency::kEscala;
  std::string erros;
  // Each call compares one quantity and unit-value pair against vProd. On a mismatch it appends
  // the two tag names and the texts the line gave for them; the tag names also serve as the keys
  // passed to r.Texto.
  auto conferir = [&](std::string_view q, Currency qtd, std::string_view u, double unitario) {
    // Example: vProd 10.00, qCom 3. A unit value of 3.3333 gives 9.9999, off by 0.0001; 3.33 gives
    // 9.99, off by 0.01. Both pass. 3.32 gives 9.96, off by 0.04, and the pair is recorded.
    const long double produto =
        static_cast<long double>(qtd.Bruto()) / Currency::kEscala * unitario;
    // A millionth above the cent absorbs the binary form of the values.
    if (std::fabs(produto - vProd) <= 0.010001L) return;
    // Pairs after the first are joined with "; ". A line wrong in both units yields one message
    // naming both qCom x vUnCom and qTrib x vUnTrib.
    erros += std::string(erros.empty() ? "" : "; ") + std::string(q) + " x " + std::string(u) +
             " (" + r.Texto(tcStr, q) + " x " + r.Texto(tcStr, u) + ")";
  };
  // Both pairs are checked before any refusal, so the message reports every failing pair, not only
  // the first.
  conferir("qCom", p.qCom, "vUnCom", p.vUnCom);
  conferir("qTrib", p.qTrib, "vUnTrib", p.vUnTrib);
  // Recusar is called only when at least one pair failed. A line whose pairs both agree within the
  // tolerance passes untouched.
  if (!erros.empty())
    r.Recusar("vProd = " + r.Texto(tcStr, "vProd") + " não confere com " + erros +
              " a menos de um centavo, e a linha não foi lida");
}

std::span<const TRegraCampo> CamposNVE() {
  using G = TNVECollectionItem;
  using E = Em<G>;
  // The I05a locator creates a fresh NVE entry for each line, so this one-field table fills a new
  // element rather than overwriting the last one.
  static const TRegraCampo t[] = {STR(NVE)};
  return t;
}

// The later 4.00 revisions carry the scale indicator and the manufacturer
// here instead of in I; the table's I05c line has only the CEST, and must
// not erase what I gave.
std::span<const TRegraCampo> CamposCEST() {
  using G = TProd;
  using E = Em<G>;
  static const TRegraCampo t[] = {
      STR(CEST), E::Cod<&G::indEscala, TextoParaIndEscala, IndEscalaParaTexto>("indEscala", V::Desde400, true),
      E::Str<&G::CNPJFab>("CNPJFab", V::Desde400, true)};
  return t;
}

std::span<const TRegraCampo> CamposDI() {
  using G = TDICollectionItem;
  using E = Em<G>;
  // The tags "nDI" and "dDI" feed the members nDi and dDi. The string is the name looked up in the
  // line and the template argument is the member, so renaming a member must not change the tag
  // text.
  static const TRegraCampo t[] = {
      E::Str<&G::nDi>("nDI"), E::Dat<&G::dDi>("dDI"), STR(xLocDesemb), STR(UFDesemb),
      DAT(dDesemb),
      E::Cod<&G::tpViaTransp, TextoParaTipoViaTransp, TipoViaTranspParaTexto>("tpViaTransp"),
      E::Dec<&G::vAFRMM>("vAFRMM", V::Desde310),
      E::Cod<&G::tpIntermedio, TextoParaTipoIntermedio, TipoIntermedioParaTexto>("tpIntermedio", V::Desde310),
      E::Str<&G::CNPJ>("CNPJ", V::Desde310), E::Str<&G::UFTerceiro>("UFTerceiro", V::Desde310),
      // Every layout's I18 line carries the exporter, 1.10 and 2.00 too.
      STR(cExportador)};
  return t;
}

std::span<const TRegraCampo> CamposAdi() {
  using G = TAdiCollectionItem;
  using E = Em<G>;
  // The tag "nSeqAdic" fills nSeqAdi. Each I25 line adds an entry to the adi list of the DI that
  // Ultimo returns for the last item's product.
  static const TRegraCampo t[] = {INT(nAdicao), E::Int<&G::nSeqAdi>("nSeqAdic"),
                                  STR(cFabricante), DEC(vDescDI), STR(nDraw)};
  return t;
}

std::span<const TRegraCampo> CamposExportDraw() {
  using G = TdetExportCollectionItem;
  using E = Em<G>;
  // The I50 locator creates the export entry and this table reads its drawback number. I52 adds
  // nRE, chNFe and qExport to that same last entry instead of creating another, so the two tables
  // split one TdetExportCollectionItem.
  static const TRegraCampo t[] = {STR(nDraw)};
  return t;
}

std::span<const TRegraCampo> CamposExportInd() {
  using G = TdetExportCollectionItem;
  using E = Em<G>;
  static const TRegraCampo t[] = {STR(nRE), STR(chNFe), DEC(qExport)};
  return t;
}

std::span<const TRegraCampo> CamposRastro() {
  using G = TRastroCollectionItem;
  using E = Em<G>;
  // Each I80 line gets a new rastro entry, so the batch, quantity and dates of each line stay
  // separate.
  static const TRegraCampo t[] = {STR(nLote), DEC(qLote), DAT(dFab), DAT(dVal), STR(cAgreg)};
  return t;
}

std::span<const TRegraCampo> CamposVeicProd() {
  using G = TveicProd;
  using E = Em<G>;
  // "Cilin" and "CM3" both target Cilin, and "CMT" and "CMKG" both target CMT, so either spelling
  // in the line fills the member. "tpOp" fills tpOP and "cCorDenatran" fills cCorDENATRAN.
  static const TRegraCampo t[] = {
      E::Cod<&G::tpOP, TextoParaTipoOperacao, TipoOperacaoParaTexto>("tpOp"),
      STR(chassi), STR(cCor), STR(xCor), STR(pot), STR(Cilin),
      // 1.10 names the displacement and the traction capacity otherwise.
      E::Str<&G::Cilin>("CM3", V::Todas, true),
      STR(pesoL), STR(pesoB), STR(nSerie), STR(tpComb), STR(nMotor), STR(CMT),
      E::Str<&G::CMT>("CMKG", V::Todas, true),
      STR(dist), INT(anoMod), INT(anoFab), STR(tpPint), INT(tpVeic), INT(espVeic), STR(VIN),
      E::Cod<&G::condVeic, TextoParaCondicaoVeiculo, CondicaoVeiculoParaTexto>("condVeic"),
      STR(cMod), E::Str<&G::cCorDENATRAN>("cCorDenatran"), INT(lota), INT(tpRest)};
  return t;
}

std::span<const TRegraCampo> CamposMed() {
  using G = TmedCollectionItem;
  using E = Em<G>;
  // nLote, qLote, dFab and dVal here carry V::Antes400. The ANVISA code and the exemption reason
  // carry V::Desde400, and vPMC carries neither. The same batch names also appear in the I80
  // table, on a different group.
  static const TRegraCampo t[] = {
      E::Str<&G::cProdANVISA>("cProdANVISA", V::Desde400),
      E::Str<&G::xMotivoIsencao>("xMotivoIsencao", V::Desde400),
      E::Str<&G::nLote>("nLote", V::Antes400),
      E::Dec<&G::qLote>("qLote", V::Antes400),
      E::Dat<&G::dFab>("dFab", V::Antes400),
      E::Dat<&G::dVal>("dVal", V::Antes400),
      DEC(vPMC)};
  return t;
}

std::span<const TRegraCampo> CamposArma() {
  using G = TarmaCollectionItem;
  using E = Em<G>;
  // Each L line adds a new weapon entry. tpArma goes through its pair of text conversion
  // functions, like the other coded fields.
  static const TRegraCampo t[] = {E::Cod<&G::tpArma, TextoParaTipoArma, TipoArmaParaTexto>("tpArma"), STR(nSerie),
                                  STR(nCano), STR(descr)};
  return t;
}

// ---- fuel -------------------------------------------------------------------------------

std::span<const TRegraCampo> CamposComb() {
  using G = TComb;
  using E = Em<G>;
  // L01 and LA share this table on the single comb group. The tag "UFCons" fills the member
  // UFcons; the L117 table reads a UFcons of its own, under the tag "UFcons", into the ICMSCons
  // group.
  static const TRegraCampo t[] = {
      INT(cProdANP),
      E::Str<&G::descANP>("descANP", V::Desde400),
      E::Dec<&G::pGLP>("pGLP", V::Desde400),
      E::Dec<&G::pGNn>("pGNn", V::Desde400),
      E::Dec<&G::pGNi>("pGNi", V::Desde400),
      E::Dec<&G::vPart>("vPart", V::Desde400),
      E::Dec<&G::pMixGN>("pMixGN", V::Antes400),
      ESP(CODIF), DEC(qTemp), E::Str<&G::UFcons>("UFCons")};
  return t;
}

std::span<const TRegraCampo> CamposCIDE() {
  using G = TCIDE;
  using E = Em<G>;
  // L105 and LA07 both resolve to comb.CIDE, nested in the same comb group that L01 and LA fill.
  static const TRegraCampo t[] = {DEC(qBCProd), DEC(vAliqProd), DEC(vCIDE)};
  return t;
}

std::span<const TRegraCampo> CamposEncerrante() {
  using G = Tencerrante;
  using E = Em<G>;
  // LA1 and LA11 both locate comb.encerrante, a single member, so every such line of an item
  // writes into that one group.
  static const TRegraCampo t[] = {INT(nBico), INT(nBomba), INT(nTanque), DEC(vEncIni),
                                  DEC(vEncFin)};
  return t;
}

std::span<const TRegraCampo> CamposRECOPI() {
  using G = TProd;
  using E = Em<G>;
  // LB has no group of its own. nRECOPI is a member of TProd, so the LB locator returns the
  // product itself.
  static const TRegraCampo t[] = {STR(nRECOPI)};
  return t;
}

std::span<const TRegraCampo> CamposICMSComb() {
  using G = TICMSComb;
  using E = Em<G>;
  // L109, L114 and L117 each fill a separate sub-group of comb. These are located directly, with
  // no list entry created.
  static const TRegraCampo t[] = {DEC(vBCICMS), DEC(vICMS), DEC(vBCICMSST), DEC(vICMSST)};
  return t;
}

std::span<const TRegraCampo> CamposICMSInter() {
  using G = TICMSInter;
  using E = Em<G>;
  static const TRegraCampo t[] = {DEC(vBCICMSSTDest), DEC(vICMSSTDest)};
  return t;
}

std::span<const TRegraCampo> CamposICMSCons() {
  using G = TICMSCons;
  using E = Em<G>;
  static const TRegraCampo t[] = {DEC(vBCICMSSTCons), DEC(vICMSSTCons), STR(UFcons)};
  return t;
}

// ---- taxes -------------------------------------------------------------------------------

std::span<const TRegraCampo> CamposTotTrib() {
  using G = TImposto;
  using E = Em<G>;
  // M writes vTotTrib directly on the item's TImposto, the object whose ICMS, IPI, PIS, COFINS and
  // other members the later rules locate.
  static const TRegraCampo t[] = {DEC(vTotTrib)};
  return t;
}

// One list for every ICMS record: the layout line of the record's id decides
// which tags carry values; the others store empty values.
std::span<const TRegraCampo> CamposICMS() {
  using G = TICMS;
  using E = Em<G>;
  // CST and CSOSN are both listed. AjustarCSTPorRegistro later inspects the CST member this table
  // fills, so that function needs the fields already read into the group.
  static const TRegraCampo t[] = {
      E::Cod<&G::orig, TextoParaOrigemMercadoria, OrigemMercadoriaParaTexto>("orig"),
      E::Cod<&G::CST, TextoParaCSTIcms, CSTIcmsParaTexto>("CST"),
      E::Cod<&G::CSOSN, TextoParaCSOSNIcms, CSOSNIcmsParaTexto>("CSOSN"),
      E::Cod<&G::modBC, TextoParaDeterminacaoBaseIcms, DeterminacaoBaseIcmsParaTexto>("modBC"),
      DEC(pRedBC), DEC(vBC), DEC(pICMS), DEC(vICMSOp), DEC(pDif), DEC(vICMSDif), DEC(vICMS),
      E::Cod<&G::modBCST, TextoParaDeterminacaoBaseIcmsST, DeterminacaoBaseIcmsSTParaTexto>("modBCST"),
      DEC(pMVAST), DEC(pRedBCST), DEC(vBCST), DEC(pICMSST), DEC(vICMSST), STR(UFST), DEC(pBCOp),
      DEC(vBCSTRet), DEC(vICMSSTRet),
      E::Cod<&G::motDesICMS, TextoParaMotivoDesoneracaoICMS, MotivoDesoneracaoICMSParaTexto>("motDesICMS"),
      DEC(pCredSN), DEC(vCredICMSSN), DEC(vBCSTDest), DEC(vICMSSTDest), DEC(vICMSDeson),
      E::Dec<&G::pFCP>("pFCP", V::Desde400),
      E::Dec<&G::vFCP>("vFCP", V::Desde400),
      E::Dec<&G::vBCFCP>("vBCFCP", V::Desde400),
      E::Dec<&G::vBCFCPST>("vBCFCPST", V::Desde400),
      E::Dec<&G::pFCPST>("pFCPST", V::Desde400),
      E::Dec<&G::vFCPST>("vFCPST", V::Desde400),
      E::Dec<&G::pST>("pST", V::Desde400),
      E::Dec<&G::vICMSSubstituto>("vICMSSubstituto", V::Desde400),
      E::Dec<&G::vBCFCPSTRet>("vBCFCPSTRet", V::Desde400),
      E::Dec<&G::pFCPSTRet>("pFCPSTRet", V::Desde400),
      E::Dec<&G::vFCPSTRet>("vFCPSTRet", V::Desde400),
      E::Dec<&G::pRedBCEfet>("pRedBCEfet", V::Desde400),
      E::Dec<&G::vBCEfet>("vBCEfet", V::Desde400),
      E::Dec<&G::pICMSEfet>("pICMSEfet", V::Desde400),
      E::Dec<&G::vICMSEfet>("vICMSEfet", V::Desde400)};
  return t;
}

// The partition (N10a) and the repassed ICMS (N10b) share their CST codes
// with the plain groups; the record id tells which is meant.
void AjustarCSTPorRegistro(const TLeituraRegistro& r, void* grupo) {
  // A reference, so the reassignments below change the CST stored in the ICMS group that the N
  // rules' locator returns.
  TfscCSTIcms& cst = static_cast<TICMS*>(grupo)->CST;
  // Ids are compared in upper case, as the rule list spells them. Example: an N10A line read with
  // cst10 leaves cstPart10, while any other code is left as read.
  if (r.ID() == "N10A") {
    // The two tests are independent. Once cst10 becomes cstPart10 the next test cannot match, so
    // each code is remapped at most once.
    if (cst == cst10) cst = cstPart10;
    if (cst == cst90) cst = cstPart90;
  } else if (r.ID() == "N10B") {
    // For N10B only cst41 and cst60 change. Any other code, and every record id besides N10A and
    // N10B, keeps the CST as read.
    if (cst == cst41) cst = cstRep41;
    if (cst == cst60) cst = cstRep60;
  }
}

std::span<const TRegraCampo> CamposICMSUFDest() {
  using G = TICMSUFDest;
  using E = Em<G>;
  // NA fills the item's ICMSUFDest group. Only vBCFCPUFDest carries V::Desde400; the other eight
  // entries are listed plainly.
  static const TRegraCampo t[] = {DEC(vBCUFDest),
                                  E::Dec<&G::vBCFCPUFDest>("vBCFCPUFDest", V::Desde400),
                                  DEC(pFCPUFDest),
                                  DEC(vFCPUFDest),
                                  DEC(pICMSUFDest),
                                  DEC(pICMSInter),
                                  DEC(pICMSInterPart),
                                  DEC(vICMSUFDest),
                                  DEC(vICMSUFRemet)};
  return t;
}

std::span<const TRegraCampo> CamposIPI() {
  using G = TIPI;
  using E = Em<G>;
  // O, O07, O08, O10 and O11 all locate the item's single TIPI, each table filling its own subset
  // of members. clEnq alone carries V::Antes400.
  static const TRegraCampo t[] = {E::Str<&G::clEnq>("clEnq", V::Antes400), STR(CNPJProd),
                                  STR(cSelo), INT(qSelo), STR(cEnq)};
  return t;
}

std::span<const TRegraCampo> CamposIPITrib() {
  using G = TIPI;
  using E = Em<G>;
  // O07 and O08 both read CST into the same member. vIPI is read here and again in the O10 and O11
  // tables, all three writing TIPI::vIPI.
  static const TRegraCampo t[] = {E::Cod<&G::CST, TextoParaCstIpi, CstIpiParaTexto>("CST"), DEC(vIPI)};
  return t;
}

std::span<const TRegraCampo> CamposIPINT() {
  using G = TIPI;
  using E = Em<G>;
  static const TRegraCampo t[] = {E::Cod<&G::CST, TextoParaCstIpi, CstIpiParaTexto>("CST")};
  return t;
}

// The tax value of O10 and O11 only when given: 1.10 and 2.00 carry it in
// O07 alone.
std::span<const TRegraCampo> CamposIPIAliquota() {
  using G = TIPI;
  using E = Em<G>;
  // The O10 and O11 tables share the same vIPI entry shape and target the member that O07 fills.
  static const TRegraCampo t[] = {DEC(vBC), DEC(pIPI), E::Dec<&G::vIPI>("vIPI", V::Todas, true)};
  return t;
}

std::span<const TRegraCampo> CamposIPIUnidade() {
  using G = TIPI;
  using E = Em<G>;
  static const TRegraCampo t[] = {DEC(qUnid), DEC(vUnid),
                                  E::Dec<&G::vIPI>("vIPI", V::Todas, true)};
  return t;
}

std::span<const TRegraCampo> CamposII() {
  using G = TII;
  using E = Em<G>;
  // The tag "vBC" fills the member vBc; the other three tags match their members.
  static const TRegraCampo t[] = {E::Dec<&G::vBc>("vBC"), DEC(vDespAdu), DEC(vII), DEC(vIOF)};
  return t;
}

// PIS (Q), PIS-ST (R), COFINS (S), COFINS-ST (T).
std::span<const TRegraCampo> CamposPISAliq() {
  using G = TPIS;
  using E = Em<G>;
  // Q02 through Q10 all locate the item's single TPIS. The CST is read by Q02, Q03, Q04 and Q05,
  // while Q07 and Q10 read only base and rate fields.
  static const TRegraCampo t[] = {E::Cod<&G::CST, TextoParaCstPis, CstPisParaTexto>("CST"), DEC(vBC), DEC(pPIS),
                                  DEC(vPIS)};
  return t;
}
std::span<const TRegraCampo> CamposPISQtde() {
  using G = TPIS;
  using E = Em<G>;
  static const TRegraCampo t[] = {E::Cod<&G::CST, TextoParaCstPis, CstPisParaTexto>("CST"), DEC(qBCProd),
                                  DEC(vAliqProd), DEC(vPIS)};
  return t;
}
std::span<const TRegraCampo> CamposPISNT() {
  using G = TPIS;
  using E = Em<G>;
  static const TRegraCampo t[] = {E::Cod<&G::CST, TextoParaCstPis, CstPisParaTexto>("CST")};
  return t;
}
std::span<const TRegraCampo> CamposPISOutr() {
  using G = TPIS;
  using E = Em<G>;
  static const TRegraCampo t[] = {E::Cod<&G::CST, TextoParaCstPis, CstPisParaTexto>("CST"), DEC(vPIS)};
  return t;
}
std::span<const TRegraCampo> CamposPISOutrAliq() {
  using G = TPIS;
  using E = Em<G>;
  // vPIS is listed here with V::Desde310, besides its plain entry in the Q05 table; both write
  // TPIS::vPIS.
  static const TRegraCampo t[] = {DEC(vBC), DEC(pPIS), E::Dec<&G::vPIS>("vPIS", V::Desde310)};
  return t;
}
std::span<const TRegraCampo> CamposPISOutrQtde() {
  using G = TPIS;
  using E = Em<G>;
  static const TRegraCampo t[] = {DEC(qBCProd), DEC(vAliqProd)};
  return t;
}
std::span<const TRegraCampo> CamposPISST() {
  using G = TPISST;
  using E = Em<G>;
  // R, R02 and R04 all fill the item's TPISST. R's table lists vPIS plainly, while R02 and R04
  // list it with extra arguments.
  static const TRegraCampo t[] = {DEC(vPIS)};
  return t;
}
// The 4.00 lines R02 and R04 repeat the value of R; read where given, so
// that a file carrying it only there does not lose it.
std::span<const TRegraCampo> CamposPISSTAliq() {
  using G = TPISST;
  using E = Em<G>;
  // The tags "vBC" and "pPIS" fill the members vBc and pPis.
  static const TRegraCampo t[] = {E::Dec<&G::vBc>("vBC"), E::Dec<&G::pPis>("pPIS"),
                                  E::Dec<&G::vPIS>("vPIS", V::Desde400, true)};
  return t;
}
std::span<const TRegraCampo> CamposPISSTQtde() {
  using G = TPISST;
  using E = Em<G>;
  static const TRegraCampo t[] = {DEC(qBCProd), DEC(vAliqProd),
                                  E::Dec<&G::vPIS>("vPIS", V::Desde400, true)};
  return t;
}
std::span<const TRegraCampo> CamposCOFINSAliq() {
  using G = TCOFINS;
  using E = Em<G>;
  // S02 through S09 map onto the item's single TCOFINS, in parallel with the Q rules. The S07
  // table, unlike Q07's, lists no value field.
  static const TRegraCampo t[] = {E::Cod<&G::CST, TextoParaCstCofins, CstCofinsParaTexto>("CST"), DEC(vBC),
                                  DEC(pCOFINS), DEC(vCOFINS)};
  return t;
}
std::span<const TRegraCampo> CamposCOFINSQtde() {
  using G = TCOFINS;
  using E = Em<G>;
  static const TRegraCampo t[] = {E::Cod<&G::CST, TextoParaCstCofins, CstCofinsParaTexto>("CST"), DEC(vBC),
                                  DEC(qBCProd), DEC(vAliqProd), DEC(vCOFINS)};
  return t;
}
std::span<const TRegraCampo> CamposCOFINSNT() {
  using G = TCOFINS;
  using E = Em<G>;
  static const TRegraCampo t[] = {E::Cod<&G::CST, TextoParaCstCofins, CstCofinsParaTexto>("CST")};
  return t;
}
std::span<const TRegraCampo> CamposCOFINSOutr() {
  using G = TCOFINS;
  using E = Em<G>;
  static const TRegraCampo t[] = {E::Cod<&G::CST, TextoParaCstCofins, CstCofinsParaTexto>("CST"), DEC(vCOFINS)};
  return t;
}
std::span<const TRegraCampo> CamposCOFINSOutrAliq() {
  using G = TCOFINS;
  using E = Em<G>;
  static const TRegraCampo t[] = {DEC(vBC), DEC(pCOFINS)};
  return t;
}
std::span<const TRegraCampo> CamposCOFINSOutrQtde() {
  using G = TCOFINS;
  using E = Em<G>;
  static const TRegraCampo t[] = {DEC(qBCProd), DEC(vAliqProd)};
  return t;
}
std::span<const TRegraCampo> CamposCOFINSST() {
  using G = TCOFINSST;
  using E = Em<G>;
  // T, T02 and T04 fill TCOFINSST. Unlike the R02 and R04 tables, those for T02 and T04 list no
  // value, so vCOFINS comes from T alone.
  static const TRegraCampo t[] = {DEC(vCOFINS)};
  return t;
}
std::span<const TRegraCampo> CamposCOFINSSTAliq() {
  using G = TCOFINSST;
  using E = Em<G>;
  static const TRegraCampo t[] = {DEC(vBC), DEC(pCOFINS)};
  return t;
}
std::span<const TRegraCampo> CamposCOFINSSTQtde() {
  using G = TCOFINSST;
  using E = Em<G>;
  static const TRegraCampo t[] = {DEC(qBCProd), DEC(vAliqProd)};
  return t;
}

std::span<const TRegraCampo> CamposISSQN() {
  using G = TISSQN;
  using E = Em<G>;
  // U fills the item's ISSQN group. indISS, indIncentivo and cSitTrib each go through their own
  // pair of text conversion functions.
  static const TRegraCampo t[] = {
      DEC(vBC), DEC(vAliq), DEC(vISSQN), INT(cMunFG), STR(cListServ), DEC(vDeducao),
      DEC(vOutro), DEC(vDescIncond), DEC(vDescCond), DEC(vISSRet),
      E::Cod<&G::indISS, TextoParaIndISS, IndISSParaTexto>("indISS"), STR(cServico), INT(cMun), INT(cPais),
      STR(nProcesso), E::Cod<&G::indIncentivo, TextoParaIndIncentivo, IndIncentivoParaTexto>("indIncentivo"),
      E::Cod<&G::cSitTrib, TextoParaISSQNcSitTrib, ISSQNcSitTribParaTexto>("cSitTrib")};
  return t;
}

// Returned goods: the 4.00 table splits the share and the IPI value into
// UA and UA3; the 3.10 UA line, and the one-line UA of later 4.00 files,
// carry both.
std::span<const TRegraCampo> CamposDevolucao() {
  using G = TDetCollectionItem;
  using E = Em<G>;
  // The one-line UA of later 4.00 files (and of 3.10) carries the IPI too;
  // the table's 4.00 UA does not, and must not erase what UA3 gives.
  static const TRegraCampo t[] = {DEC(pDevol),
                                  E::Dec<&G::vIPIDevol>("vIPIDevol", V::Todas, true)};
  return t;
}
std::span<const TRegraCampo> CamposIPIDevol() {
  using G = TDetCollectionItem;
  using E = Em<G>;
  // pDevol is read only by UA; this table writes vIPIDevol alone.
  static const TRegraCampo t[] = {DEC(vIPIDevol)};
  return t;
}

// ---- where each record goes ------------------------------------------------------------

TDetCollectionItem* Item(const TLeituraRegistro& r) { return r.Ultimo(r.NFe().Det, "H"); }
// Prod and Imp both go through Item, so every product and tax record writes into the last item of
// Det.
TProd& Prod(const TLeituraRegistro& r) { return Item(r)->Prod; }
TImposto& Imp(const TLeituraRegistro& r) { return Item(r)->Imposto; }

void* NovoItem(const TLeituraRegistro& r) {
  // New is called before Count, so the count already includes this item. The first H line gives
  // nItem 1 and the third gives 3.
  TDetCollectionItem* det = r.NFe().Det.New();
  // Items are numbered by their order in the file, not by the H line.
  det->Prod.nItem = r.NFe().Det.Count();
  // The returned item is the group the H table fills, so infAdProd lands on the new item.
  return det;
}

}  // namespace

void AdicionarRegistrosItens(std::vector<TRegraRegistro>& t) {
  using L = const TLeituraRegistro&;
  // H is the only rule here that creates an item; every other rule locates the last one through
  // Item.
  t.push_back({{"H"}, NovoItem, CamposItem()});
  t.push_back({{"I"}, [](L r) -> void* { return &Prod(r); }, CamposProd(), ConferirValorDoProduto});
  t.push_back({{"I05A"}, [](L r) -> void* { return Prod(r).NVE.New(); }, CamposNVE()});
  t.push_back({{"I05C"}, [](L r) -> void* { return &Prod(r); }, CamposCEST()});
  // I18 starts a new DI entry on the product; the I25 rule below attaches its additions to the DI
  // that Ultimo returns.
  t.push_back({{"I18"}, [](L r) -> void* { return Prod(r).DI.New(); }, CamposDI()});
  t.push_back({{"I25"},
               [](L r) -> void* { return r.Ultimo(Prod(r).DI, "I18")->adi.New(); },
               CamposAdi()});
  t.push_back({{"I50"}, [](L r) -> void* { return Prod(r).detExport.New(); },
               CamposExportDraw()});
  // I52 creates no entry; it fills the last export that I50 created.
  t.push_back({{"I52"}, [](L r) -> void* { return r.Ultimo(Prod(r).detExport, "I50"); },
               CamposExportInd()});
  t.push_back({{"I80"}, [](L r) -> void* { return Prod(r).rastro.New(); }, CamposRastro()});
  // J and JA share one table and the single veicProd member.
  t.push_back({{"J", "JA"}, [](L r) -> void* { return &Prod(r).veicProd; }, CamposVeicProd()});
  t.push_back({{"K"}, [](L r) -> void* { return Prod(r).med.New(); }, CamposMed()});
  t.push_back({{"L"}, [](L r) -> void* { return Prod(r).arma.New(); }, CamposArma()});

  t.push_back({{"L01", "LA"}, [](L r) -> void* { return &Prod(r).comb; }, CamposComb()});
  t.push_back({{"L105", "LA07"}, [](L r) -> void* { return &Prod(r).comb.CIDE; }, CamposCIDE()});
  t.push_back({{"LA1", "LA11"}, [](L r) -> void* { return &Prod(r).comb.encerrante; },
               CamposEncerrante()});
  t.push_back({{"LB"}, [](L r) -> void* { return &Prod(r); }, CamposRECOPI()});
  t.push_back({{"L109"}, [](L r) -> void* { return &Prod(r).comb.ICMS; }, CamposICMSComb()});
  t.push_back({{"L114"}, [](L r) -> void* { return &Prod(r).comb.ICMSInter; },
               CamposICMSInter()});
  t.push_back({{"L117"}, [](L r) -> void* { return &Prod(r).comb.ICMSCons; },
               CamposICMSCons()});

  t.push_back({{"M"}, [](L r) -> void* { return &Imp(r); }, CamposTotTrib()});
  // These seventeen ids share one locator, table and adjuster, all writing the item's single ICMS
  // group.
  t.push_back({{"N02", "N03", "N04", "N05", "N06", "N07", "N08", "N09", "N10", "N10A", "N10B",
                "N10C", "N10D", "N10E", "N10F", "N10G", "N10H"},
               [](L r) -> void* { return &Imp(r).ICMS; }, CamposICMS(), AjustarCSTPorRegistro});
  t.push_back({{"NA"}, [](L r) -> void* { return &Imp(r).ICMSUFDest; }, CamposICMSUFDest()});

  // One locator shared by the five IPI rules, so all of them reach the same TIPI.
  auto ipi = [](L r) -> void* { return &Imp(r).IPI; };
  t.push_back({{"O"}, ipi, CamposIPI()});
  t.push_back({{"O07"}, ipi, CamposIPITrib()});
  t.push_back({{"O08"}, ipi, CamposIPINT()});
  t.push_back({{"O10"}, ipi, CamposIPIAliquota()});
  t.push_back({{"O11"}, ipi, CamposIPIUnidade()});
  t.push_back({{"P"}, [](L r) -> void* { return &Imp(r).II; }, CamposII()});

  // Each tax has several rules, and these named locators make every rule of one tax point at the
  // same group.
  auto pis = [](L r) -> void* { return &Imp(r).PIS; };
  auto pisST = [](L r) -> void* { return &Imp(r).PISST; };
  auto cofins = [](L r) -> void* { return &Imp(r).COFINS; };
  auto cofinsST = [](L r) -> void* { return &Imp(r).COFINSST; };
  t.push_back({{"Q02"}, pis, CamposPISAliq()});
  t.push_back({{"Q03"}, pis, CamposPISQtde()});
  t.push_back({{"Q04"}, pis, CamposPISNT()});
  t.push_back({{"Q05"}, pis, CamposPISOutr()});
  t.push_back({{"Q07"}, pis, CamposPISOutrAliq()});
  t.push_back({{"Q10"}, pis, CamposPISOutrQtde()});
  t.push_back({{"R"}, pisST, CamposPISST()});
  t.push_back({{"R02"}, pisST, CamposPISSTAliq()});
  t.push_back({{"R04"}, pisST, CamposPISSTQtde()});
  t.push_back({{"S02"}, cofins, CamposCOFINSAliq()});
  t.push_back({{"S03"}, cofins, CamposCOFINSQtde()});
  t.push_back({{"S04"}, cofins, CamposCOFINSNT()});
  t.push_back({{"S05"}, cofins, CamposCOFINSOutr()});
  t.push_back({{"S07"}, cofins, CamposCOFINSOutrAliq()});
  t.push_back({{"S09"}, cofins, CamposCOFINSOutrQtde()});
  t.push_back({{"T"}, cofinsST, CamposCOFINSST()});
  t.push_back({{"T02"}, cofinsST, CamposCOFINSSTAliq()});
  t.push_back({{"T04"}, cofinsST, CamposCOFINSSTQtde()});

  t.push_back({{"U"}, [](L r) -> void* { return &Imp(r).ISSQN; }, CamposISSQN()});
  // UA and UA3 locate the item itself, not a tax group, because pDevol and vIPIDevol are members
  // of TDetCollectionItem.
  t.push_back({{"UA"}, [](L r) -> void* { return Item(r); }, CamposDevolucao()});
  t.push_back({{"UA03", "UA3"}, [](L r) -> void* { return Item(r); }, CamposIPIDevol()});
}

}  // namespace vizu::rtxt
