// Items of an NF-e: product with its specific groups, and the item's taxes.
// Included through fscNFe.h.
#pragma once

#include <string>

#include "document/fscNFeLista.h"
#include "foundation/base/Currency.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/fiscal/fscConversaoNFe.h"

namespace vizu {

// ---- Product lists ---------------------------------------------------------

class TNVECollectionItem : public TItemNFe<TNVECollectionItem> {
 public:
  // The stringized member name becomes the path segment, so a difference here is reported from
  // TProd as ".NVE[0].NVE": first the list field NVE, then item 0, then this field of the same
  // name.
  std::string NVE;

  // VIZU_CAMPO(x) expands to v("x", &C::x), so the parameter has to stay named v and the alias C
  // has to name this class. Copy and comparison reach the members only through the calls made
  // here, in this order.
  template <class V>
  static void Campos(V& v) {
    using C = TNVECollectionItem;
    // A member left out of this body is skipped by Assign, PrimeiraDiferenca and CamposIguais
    // alike, since none of them touches a field except through this list.
    VIZU_CAMPO(NVE);
  }
};
using TNVECollection = TColecaoNFe<TNVECollectionItem>;

class TAdiCollectionItem : public TItemNFe<TAdiCollectionItem> {
 public:
  // Plain values such as ints and strings take the last branch of CopiarValor, which is
  // assignment, and the last branch of Diferenca, which is operator==.
  int nAdicao = 0;
  int nSeqAdi = 0;
  std::string cFabricante;
  Currency vDescDI{};
  std::string nDraw;

  template <class V>
  static void Campos(V& v) {
    using C = TAdiCollectionItem;
    // Comparison follows this order, and TComparador ignores later fields once one differs. If
    // nAdicao and vDescDI both differ, the path is ".nAdicao" only.
    VIZU_CAMPO(nAdicao);
    VIZU_CAMPO(nSeqAdi);
    VIZU_CAMPO(cFabricante);
    VIZU_CAMPO(vDescDI);
    VIZU_CAMPO(nDraw);
  }
};
using TAdiCollection = TColecaoNFe<TAdiCollectionItem>;

class TDICollectionItem : public TItemNFe<TDICollectionItem> {
 public:
  std::string nDi;
  TDateTime dDi{};
  std::string xLocDesemb;
  std::string UFDesemb;
  TDateTime dDesemb{};
  // Value-initialisation with {} gives the enumeration the value 0; this applies to every enum
  // member written this way.
  TfscTipoViaTransp tpViaTransp{};
  Currency vAFRMM{};
  TfscTipoIntermedio tpIntermedio{};
  std::string CNPJ;
  std::string UFTerceiro;
  std::string cExportador;
  // This is a list nested inside a list item. Copying a DI collection copies each DI item and,
  // through this field, that item's additions, so one Assign duplicates the whole tree.
  TAdiCollection adi;

  template <class V>
  static void Campos(V& v) {
    using C = TDICollectionItem;
    VIZU_CAMPO(nDi);
    VIZU_CAMPO(dDi);
    VIZU_CAMPO(xLocDesemb);
    VIZU_CAMPO(UFDesemb);
    VIZU_CAMPO(dDesemb);
    VIZU_CAMPO(tpViaTransp);
    VIZU_CAMPO(vAFRMM);
    VIZU_CAMPO(tpIntermedio);
    VIZU_CAMPO(CNPJ);
    VIZU_CAMPO(UFTerceiro);
    VIZU_CAMPO(cExportador);
    // Because it is listed last, a copy assigns the item's plain fields before its adi list.
    // Taking TColecaoNFe as a ListaNFe, a count mismatch seen from TProd reads ".DI[0].adi.Count".
    VIZU_CAMPO(adi);
  }
};
using TDICollection = TColecaoNFe<TDICollectionItem>;

class TdetExportCollectionItem : public TItemNFe<TdetExportCollectionItem> {
 public:
  // This nDraw is separate from the nDraw of TAdiCollectionItem. Each is copied and compared only
  // within its own class's list.
  std::string nDraw;
  std::string nRE;
  std::string chNFe;
  Currency qExport{};

  template <class V>
  static void Campos(V& v) {
    using C = TdetExportCollectionItem;
    VIZU_CAMPO(nDraw);
    VIZU_CAMPO(nRE);
    VIZU_CAMPO(chNFe);
    VIZU_CAMPO(qExport);
  }
};
using TdetExportCollection = TColecaoNFe<TdetExportCollectionItem>;

class TRastroCollectionItem : public TItemNFe<TRastroCollectionItem> {
 public:
  std::string nLote;
  Currency qLote{};
  TDateTime dFab{};
  TDateTime dVal{};
  std::string cAgreg;

  template <class V>
  static void Campos(V& v) {
    using C = TRastroCollectionItem;
    VIZU_CAMPO(nLote);
    VIZU_CAMPO(qLote);
    VIZU_CAMPO(dFab);
    VIZU_CAMPO(dVal);
    VIZU_CAMPO(cAgreg);
  }
};
using TRastroCollection = TColecaoNFe<TRastroCollectionItem>;

// TveicProd is held by value in TProd as a group, not as a list. Assign copies it field by field,
// and from TDetCollectionItem a difference reads like ".Prod.veicProd.chassi".
class TveicProd : public TObjetoNFe<TveicProd> {
 public:
  TfscTipoOperacao tpOP{};
  std::string chassi;
  std::string cCor;
  std::string xCor;
  std::string pot;
  std::string Cilin;
  std::string pesoL;
  std::string pesoB;
  std::string nSerie;
  std::string tpComb;
  std::string nMotor;
  std::string CMT;
  std::string dist;
  int anoMod = 0;
  int anoFab = 0;
  std::string tpPint;
  int tpVeic = 0;
  int espVeic = 0;
  std::string VIN;
  TfscCondicaoVeiculo condVeic{};
  std::string cMod;
  std::string cCorDENATRAN;
  int lota = 0;
  int tpRest = 0;

  // The fuel's printed name for the codes 1 to 18 (tpComb read as an
  // integer, 0 when it is not one); tpComb as stored for any other value.
  std::string CombDescricao() const;

  // Only the order of this list matters to the visitors: a comparison of two vehicles stops at the
  // first listed member that differs, starting with tpOP.
  template <class V>
  static void Campos(V& v) {
    using C = TveicProd;
    VIZU_CAMPO(tpOP);
    VIZU_CAMPO(chassi);
    VIZU_CAMPO(cCor);
    VIZU_CAMPO(xCor);
    VIZU_CAMPO(pot);
    VIZU_CAMPO(Cilin);
    VIZU_CAMPO(pesoL);
    VIZU_CAMPO(pesoB);
    VIZU_CAMPO(nSerie);
    VIZU_CAMPO(tpComb);
    VIZU_CAMPO(nMotor);
    VIZU_CAMPO(CMT);
    VIZU_CAMPO(dist);
    VIZU_CAMPO(anoMod);
    VIZU_CAMPO(anoFab);
    VIZU_CAMPO(tpPint);
    VIZU_CAMPO(tpVeic);
    VIZU_CAMPO(espVeic);
    VIZU_CAMPO(VIN);
    VIZU_CAMPO(condVeic);
    VIZU_CAMPO(cMod);
    VIZU_CAMPO(cCorDENATRAN);
    VIZU_CAMPO(lota);
    VIZU_CAMPO(tpRest);
  }
};

// The nLote, qLote, dFab and dVal fields repeat those of TRastroCollectionItem but are separate
// members. Paths tell them apart, for example ".med[0].nLote" against ".rastro[0].nLote".
class TmedCollectionItem : public TItemNFe<TmedCollectionItem> {
 public:
  std::string cProdANVISA;
  std::string xMotivoIsencao;
  std::string nLote;
  Currency qLote{};
  TDateTime dFab{};
  TDateTime dVal{};
  Currency vPMC{};

  template <class V>
  static void Campos(V& v) {
    using C = TmedCollectionItem;
    VIZU_CAMPO(cProdANVISA);
    VIZU_CAMPO(xMotivoIsencao);
    VIZU_CAMPO(nLote);
    VIZU_CAMPO(qLote);
    VIZU_CAMPO(dFab);
    VIZU_CAMPO(dVal);
    VIZU_CAMPO(vPMC);
  }
};
using TmedCollection = TColecaoNFe<TmedCollectionItem>;

class TarmaCollectionItem : public TItemNFe<TarmaCollectionItem> {
 public:
  TfscTipoArma tpArma{};
  std::string nSerie;
  std::string nCano;
  std::string descr;

  template <class V>
  static void Campos(V& v) {
    using C = TarmaCollectionItem;
    VIZU_CAMPO(tpArma);
    VIZU_CAMPO(nSerie);
    VIZU_CAMPO(nCano);
    VIZU_CAMPO(descr);
  }
};
using TarmaCollection = TColecaoNFe<TarmaCollectionItem>;

// ---- Fuel ------------------------------------------------------------------

class TCIDE : public TObjetoNFe<TCIDE> {
 public:
  // TCIDE is a group owned by value in TComb, so from TProd its fields are reached as
  // ".comb.CIDE.vCIDE".
  Currency qBCProd{};
  Currency vAliqProd{};
  Currency vCIDE{};

  template <class V>
  static void Campos(V& v) {
    using C = TCIDE;
    VIZU_CAMPO(qBCProd);
    VIZU_CAMPO(vAliqProd);
    VIZU_CAMPO(vCIDE);
  }
};

// This group is named ICMS inside TComb, which keeps its path ".Prod.comb.ICMS.vICMS" apart from
// the item's TICMS at ".Imposto.ICMS.vICMS", even though both end in vICMS.
class TICMSComb : public TObjetoNFe<TICMSComb> {
 public:
  Currency vBCICMS{};
  Currency vICMS{};
  Currency vBCICMSST{};
  Currency vICMSST{};

  template <class V>
  static void Campos(V& v) {
    using C = TICMSComb;
    VIZU_CAMPO(vBCICMS);
    VIZU_CAMPO(vICMS);
    VIZU_CAMPO(vBCICMSST);
    VIZU_CAMPO(vICMSST);
  }
};

class TICMSInter : public TObjetoNFe<TICMSInter> {
 public:
  Currency vBCICMSSTDest{};
  Currency vICMSSTDest{};

  template <class V>
  static void Campos(V& v) {
    using C = TICMSInter;
    VIZU_CAMPO(vBCICMSSTDest);
    VIZU_CAMPO(vICMSSTDest);
  }
};

class TICMSCons : public TObjetoNFe<TICMSCons> {
 public:
  Currency vBCICMSSTCons{};
  Currency vICMSSTCons{};
  // A second UFcons exists directly in TComb. The two are independent members, copied and compared
  // separately as ".comb.UFcons" and ".comb.ICMSCons.UFcons".
  std::string UFcons;

  template <class V>
  static void Campos(V& v) {
    using C = TICMSCons;
    VIZU_CAMPO(vBCICMSSTCons);
    VIZU_CAMPO(vICMSSTCons);
    VIZU_CAMPO(UFcons);
  }
};

class Tencerrante : public TObjetoNFe<Tencerrante> {
 public:
  int nBico = 0;
  int nBomba = 0;
  int nTanque = 0;
  Currency vEncIni{};
  Currency vEncFin{};

  template <class V>
  static void Campos(V& v) {
    using C = Tencerrante;
    VIZU_CAMPO(nBico);
    VIZU_CAMPO(nBomba);
    VIZU_CAMPO(nTanque);
    VIZU_CAMPO(vEncIni);
    VIZU_CAMPO(vEncFin);
  }
};

class TorigCombCollectionItem : public TItemNFe<TorigCombCollectionItem> {
 public:
  TindImport indImport{};
  int cUFOrig = 0;
  Currency pOrig{};

  template <class V>
  static void Campos(V& v) {
    using C = TorigCombCollectionItem;
    VIZU_CAMPO(indImport);
    VIZU_CAMPO(cUFOrig);
    VIZU_CAMPO(pOrig);
  }
};
using TorigCombCollection = TColecaoNFe<TorigCombCollectionItem>;

class TComb : public TObjetoNFe<TComb> {
 public:
  int cProdANP = 0;
  Currency pMixGN{};
  std::string descANP;
  Currency pGLP{};
  Currency pGNn{};
  Currency pGNi{};
  Currency vPart{};
  std::string CODIF;
  Currency qTemp{};
  std::string UFcons;
  TCIDE CIDE;
  TICMSComb ICMS;
  TICMSInter ICMSInter;
  TICMSCons ICMSCons;
  Tencerrante encerrante;
  Currency pBio{};
  // origComb is the list at the end, so comparing two TComb objects checks every preceding value
  // and group before the Count of this list.
  TorigCombCollection origComb;

  // TComb mixes the three kinds that the visitors tell apart: plain values (cProdANP, pBio), owned
  // groups (CIDE through encerrante) that are recursed field by field, and the list origComb.
  // CopiarValor picks the branch by type at compile time, so no runtime tag is kept.
  template <class V>
  static void Campos(V& v) {
    using C = TComb;
    VIZU_CAMPO(cProdANP);
    VIZU_CAMPO(pMixGN);
    VIZU_CAMPO(descANP);
    VIZU_CAMPO(pGLP);
    VIZU_CAMPO(pGNn);
    VIZU_CAMPO(pGNi);
    VIZU_CAMPO(vPart);
    VIZU_CAMPO(CODIF);
    VIZU_CAMPO(qTemp);
    VIZU_CAMPO(UFcons);
    VIZU_CAMPO(CIDE);
    VIZU_CAMPO(ICMS);
    VIZU_CAMPO(ICMSInter);
    VIZU_CAMPO(ICMSCons);
    VIZU_CAMPO(encerrante);
    VIZU_CAMPO(pBio);
    VIZU_CAMPO(origComb);
  }
};

// ---- Product ---------------------------------------------------------------

class TProd : public TObjetoNFe<TProd> {
 public:
  std::string cProd;
  int nItem = 0;  // the item number written in the det attribute
  std::string cEAN;
  std::string cBarra;
  std::string xProd;
  std::string NCM;
  TNVECollection NVE;
  std::string EXTIPI;
  std::string CFOP;
  std::string uCom;
  Currency qCom{};
  // vUnCom and vUnTrib are double, not Currency. As plain values they are compared with ==, so
  // unit prices that differ in the last bit of the double are reported as a difference.
  double vUnCom = 0;
  Currency vProd{};
  std::string cEANTrib;
  std::string cBarraTrib;
  std::string uTrib;
  Currency qTrib{};
  double vUnTrib = 0;
  Currency vFrete{};
  Currency vSeg{};
  Currency vDesc{};
  Currency vOutro{};
  TfscIndicadorTotal IndTot{};
  TDICollection DI;
  std::string xPed;
  std::string nItemPed;
  TdetExportCollection detExport;
  TRastroCollection rastro;
  TveicProd veicProd;
  TmedCollection med;
  TarmaCollection arma;
  TComb comb;
  std::string nRECOPI;
  std::string nFCI;
  std::string CEST;
  // indEscala alone starts from a named enumerator instead of value-initialisation. Assign still
  // overwrites it with the source's value like any other listed field.
  TfscIndEscala indEscala = TfscIndEscala::ieNenhum;
  std::string CNPJFab;
  std::string cBenef;

  // This order fixes which path is reported first: if cProd and vProd both differ between two det
  // items, PrimeiraDiferenca gives ".Prod.cProd". The nested lists and groups (DI, detExport,
  // rastro, veicProd, med, arma, comb) are copied by recursion from this one list.
  template <class V>
  static void Campos(V& v) {
    using C = TProd;
    VIZU_CAMPO(cProd);
    VIZU_CAMPO(nItem);
    VIZU_CAMPO(cEAN);
    VIZU_CAMPO(cBarra);
    VIZU_CAMPO(xProd);
    VIZU_CAMPO(NCM);
    VIZU_CAMPO(NVE);
    VIZU_CAMPO(EXTIPI);
    VIZU_CAMPO(CFOP);
    VIZU_CAMPO(uCom);
    VIZU_CAMPO(qCom);
    VIZU_CAMPO(vUnCom);
    VIZU_CAMPO(vProd);
    VIZU_CAMPO(cEANTrib);
    VIZU_CAMPO(cBarraTrib);
    VIZU_CAMPO(uTrib);
    VIZU_CAMPO(qTrib);
    VIZU_CAMPO(vUnTrib);
    VIZU_CAMPO(vFrete);
    VIZU_CAMPO(vSeg);
    VIZU_CAMPO(vDesc);
    VIZU_CAMPO(vOutro);
    VIZU_CAMPO(IndTot);
    VIZU_CAMPO(DI);
    VIZU_CAMPO(xPed);
    VIZU_CAMPO(nItemPed);
    VIZU_CAMPO(detExport);
    VIZU_CAMPO(rastro);
    VIZU_CAMPO(veicProd);
    VIZU_CAMPO(med);
    VIZU_CAMPO(arma);
    VIZU_CAMPO(comb);
    VIZU_CAMPO(nRECOPI);
    VIZU_CAMPO(nFCI);
    VIZU_CAMPO(CEST);
    VIZU_CAMPO(indEscala);
    VIZU_CAMPO(CNPJFab);
    VIZU_CAMPO(cBenef);
  }
};

// ---- Taxes -----------------------------------------------------------------

// One flat object for every ICMS situation: the writer takes the fields of
// the group that CST (normal regime) or CSOSN (Simples Nacional) selects.
class TICMS : public TObjetoNFe<TICMS> {
 public:
  TfscOrigemMercadoria orig{};
  TfscCSTIcms CST{};
  TfscCSOSNIcms CSOSN{};
  TfscDeterminacaoBaseIcms modBC{};
  Currency pRedBC{};
  Currency vBC{};
  Currency pICMS{};
  Currency vICMS{};
  TfscDeterminacaoBaseIcmsST modBCST{};
  Currency pMVAST{};
  Currency pRedBCST{};
  Currency vBCST{};
  Currency pICMSST{};
  Currency vICMSST{};
  std::string UFST;
  Currency pBCOp{};
  Currency vBCSTRet{};
  Currency vICMSSTRet{};
  TfscMotivoDesoneracaoICMS motDesICMS{};
  Currency pCredSN{};
  Currency vCredICMSSN{};
  Currency vBCSTDest{};
  Currency vICMSSTDest{};
  Currency vICMSDeson{};
  Currency vICMSOp{};
  Currency pDif{};
  Currency vICMSDif{};
  Currency vBCFCP{};
  Currency pFCP{};
  Currency vFCP{};
  Currency vBCFCPST{};
  Currency pFCPST{};
  Currency vFCPST{};
  Currency vBCFCPSTRet{};
  Currency pFCPSTRet{};
  Currency vFCPSTRet{};
  Currency pST{};
  Currency pRedBCEfet{};
  Currency vBCEfet{};
  Currency pICMSEfet{};
  Currency vICMSEfet{};
  Currency vICMSSubstituto{};
  Currency vICMSSTDeson{};
  TfscMotivoDesoneracaoICMS motDesICMSST{};
  Currency pFCPDif{};
  Currency vFCPDif{};
  Currency vFCPEfet{};
  Currency adRemICMS{};
  Currency vICMSMono{};
  Currency qBCMono{};
  Currency adRemICMSReten{};
  Currency vICMSMonoReten{};
  Currency qBCMonoReten{};
  Currency pRedAdRem{};
  TmotRedAdRem motRedAdRem{};
  Currency vICMSMonoOp{};
  Currency vICMSMonoDif{};
  Currency adRemICMSRet{};
  Currency vICMSMonoRet{};
  Currency qBCMonoRet{};

  // Every field is listed, whatever CST or CSOSN selects. Assign therefore also carries values of
  // unselected groups, and two objects with the same CST compare as different if an unselected
  // field differs, for example a left-over vICMSDeson.
  template <class V>
  static void Campos(V& v) {
    using C = TICMS;
    VIZU_CAMPO(orig);
    // CST and CSOSN are both kept, copied and compared. Setting one does not clear the other.
    VIZU_CAMPO(CST);
    VIZU_CAMPO(CSOSN);
    VIZU_CAMPO(modBC);
    VIZU_CAMPO(pRedBC);
    VIZU_CAMPO(vBC);
    VIZU_CAMPO(pICMS);
    VIZU_CAMPO(vICMS);
    VIZU_CAMPO(modBCST);
    VIZU_CAMPO(pMVAST);
    VIZU_CAMPO(pRedBCST);
    VIZU_CAMPO(vBCST);
    VIZU_CAMPO(pICMSST);
    VIZU_CAMPO(vICMSST);
    VIZU_CAMPO(UFST);
    VIZU_CAMPO(pBCOp);
    VIZU_CAMPO(vBCSTRet);
    VIZU_CAMPO(vICMSSTRet);
    VIZU_CAMPO(motDesICMS);
    VIZU_CAMPO(pCredSN);
    VIZU_CAMPO(vCredICMSSN);
    VIZU_CAMPO(vBCSTDest);
    VIZU_CAMPO(vICMSSTDest);
    VIZU_CAMPO(vICMSDeson);
    VIZU_CAMPO(vICMSOp);
    VIZU_CAMPO(pDif);
    VIZU_CAMPO(vICMSDif);
    VIZU_CAMPO(vBCFCP);
    VIZU_CAMPO(pFCP);
    VIZU_CAMPO(vFCP);
    VIZU_CAMPO(vBCFCPST);
    VIZU_CAMPO(pFCPST);
    VIZU_CAMPO(vFCPST);
    VIZU_CAMPO(vBCFCPSTRet);
    VIZU_CAMPO(pFCPSTRet);
    VIZU_CAMPO(vFCPSTRet);
    VIZU_CAMPO(pST);
    VIZU_CAMPO(pRedBCEfet);
    VIZU_CAMPO(vBCEfet);
    VIZU_CAMPO(pICMSEfet);
    VIZU_CAMPO(vICMSEfet);
    VIZU_CAMPO(vICMSSubstituto);
    VIZU_CAMPO(vICMSSTDeson);
    VIZU_CAMPO(motDesICMSST);
    VIZU_CAMPO(pFCPDif);
    VIZU_CAMPO(vFCPDif);
    VIZU_CAMPO(vFCPEfet);
    VIZU_CAMPO(adRemICMS);
    VIZU_CAMPO(vICMSMono);
    VIZU_CAMPO(qBCMono);
    VIZU_CAMPO(adRemICMSReten);
    VIZU_CAMPO(vICMSMonoReten);
    VIZU_CAMPO(qBCMonoReten);
    VIZU_CAMPO(pRedAdRem);
    VIZU_CAMPO(motRedAdRem);
    VIZU_CAMPO(vICMSMonoOp);
    VIZU_CAMPO(vICMSMonoDif);
    VIZU_CAMPO(adRemICMSRet);
    VIZU_CAMPO(vICMSMonoRet);
    VIZU_CAMPO(qBCMonoRet);
  }
};

class TIPI : public TObjetoNFe<TIPI> {
 public:
  std::string clEnq;
  std::string CNPJProd;
  std::string cSelo;
  int qSelo = 0;
  std::string cEnq;
  // TIPI's CST has its own enumeration type, TfscCstIpi. Only the enclosing group in a path
  // separates it from TICMS's CST, as in ".Imposto.IPI.CST" against ".Imposto.ICMS.CST".
  TfscCstIpi CST{};
  Currency vBC{};
  Currency qUnid{};
  Currency vUnid{};
  Currency pIPI{};
  Currency vIPI{};

  template <class V>
  static void Campos(V& v) {
    using C = TIPI;
    VIZU_CAMPO(clEnq);
    VIZU_CAMPO(CNPJProd);
    VIZU_CAMPO(cSelo);
    VIZU_CAMPO(qSelo);
    VIZU_CAMPO(cEnq);
    VIZU_CAMPO(CST);
    VIZU_CAMPO(vBC);
    VIZU_CAMPO(qUnid);
    VIZU_CAMPO(vUnid);
    VIZU_CAMPO(pIPI);
    VIZU_CAMPO(vIPI);
  }
};

class TII : public TObjetoNFe<TII> {
 public:
  // The lower-case vBc is stringized as written, so paths read ".Imposto.II.vBc" while TIPI and
  // TPIS report ".vBC".
  Currency vBc{};
  Currency vDespAdu{};
  Currency vII{};
  Currency vIOF{};

  template <class V>
  static void Campos(V& v) {
    using C = TII;
    VIZU_CAMPO(vBc);
    VIZU_CAMPO(vDespAdu);
    VIZU_CAMPO(vII);
    VIZU_CAMPO(vIOF);
  }
};

class TPIS : public TObjetoNFe<TPIS> {
 public:
  TfscCstPis CST{};
  Currency vBC{};
  Currency pPIS{};
  Currency vPIS{};
  Currency qBCProd{};
  Currency vAliqProd{};

  template <class V>
  static void Campos(V& v) {
    using C = TPIS;
    VIZU_CAMPO(CST);
    VIZU_CAMPO(vBC);
    VIZU_CAMPO(pPIS);
    VIZU_CAMPO(vPIS);
    VIZU_CAMPO(qBCProd);
    VIZU_CAMPO(vAliqProd);
  }
};

class TPISST : public TObjetoNFe<TPISST> {
 public:
  Currency vBc{};
  Currency pPis{};
  Currency qBCProd{};
  Currency vAliqProd{};
  Currency vPIS{};
  // indSomaPISST is copied and compared like the Currency fields before it. TPISST carries no CST
  // of its own.
  TIndSomaPISST indSomaPISST{};

  template <class V>
  static void Campos(V& v) {
    using C = TPISST;
    VIZU_CAMPO(vBc);
    VIZU_CAMPO(pPis);
    VIZU_CAMPO(qBCProd);
    VIZU_CAMPO(vAliqProd);
    VIZU_CAMPO(vPIS);
    VIZU_CAMPO(indSomaPISST);
  }
};

class TCOFINS : public TObjetoNFe<TCOFINS> {
 public:
  TfscCstCofins CST{};
  Currency vBC{};
  Currency pCOFINS{};
  Currency vCOFINS{};
  // TCOFINS lists vBCProd besides qBCProd, while TPIS lists only qBCProd. Each Campos covers its
  // own class only.
  Currency vBCProd{};
  Currency vAliqProd{};
  Currency qBCProd{};

  template <class V>
  static void Campos(V& v) {
    using C = TCOFINS;
    VIZU_CAMPO(CST);
    VIZU_CAMPO(vBC);
    VIZU_CAMPO(pCOFINS);
    VIZU_CAMPO(vCOFINS);
    VIZU_CAMPO(vBCProd);
    VIZU_CAMPO(vAliqProd);
    VIZU_CAMPO(qBCProd);
  }
};

class TCOFINSST : public TObjetoNFe<TCOFINSST> {
 public:
  Currency vBC{};
  Currency pCOFINS{};
  Currency qBCProd{};
  Currency vAliqProd{};
  Currency vCOFINS{};
  TIndSomaCOFINSST indSomaCOFINSST{};

  template <class V>
  static void Campos(V& v) {
    using C = TCOFINSST;
    VIZU_CAMPO(vBC);
    VIZU_CAMPO(pCOFINS);
    VIZU_CAMPO(qBCProd);
    VIZU_CAMPO(vAliqProd);
    VIZU_CAMPO(vCOFINS);
    VIZU_CAMPO(indSomaCOFINSST);
  }
};

class TISSQN : public TObjetoNFe<TISSQN> {
 public:
  Currency vBC{};
  Currency vAliq{};
  Currency vISSQN{};
  // cMunFG, cMun and cPais are ints, so these codes are held as numbers that start at 0, not as
  // text.
  int cMunFG = 0;
  std::string cListServ;
  TfscISSQNcSitTrib cSitTrib{};
  Currency vDeducao{};
  Currency vOutro{};
  Currency vDescIncond{};
  Currency vDescCond{};
  TfscindISSRet indISSRet{};
  Currency vISSRet{};
  TfscindISS indISS{};
  std::string cServico;
  int cMun = 0;
  int cPais = 0;
  std::string nProcesso;
  TfscindIncentivo indIncentivo{};

  template <class V>
  static void Campos(V& v) {
    using C = TISSQN;
    VIZU_CAMPO(vBC);
    VIZU_CAMPO(vAliq);
    VIZU_CAMPO(vISSQN);
    VIZU_CAMPO(cMunFG);
    VIZU_CAMPO(cListServ);
    VIZU_CAMPO(cSitTrib);
    VIZU_CAMPO(vDeducao);
    VIZU_CAMPO(vOutro);
    VIZU_CAMPO(vDescIncond);
    VIZU_CAMPO(vDescCond);
    VIZU_CAMPO(indISSRet);
    VIZU_CAMPO(vISSRet);
    VIZU_CAMPO(indISS);
    VIZU_CAMPO(cServico);
    VIZU_CAMPO(cMun);
    VIZU_CAMPO(cPais);
    VIZU_CAMPO(nProcesso);
    VIZU_CAMPO(indIncentivo);
  }
};

class TICMSUFDest : public TObjetoNFe<TICMSUFDest> {
 public:
  Currency vBCUFDest{};
  Currency vBCFCPUFDest{};
  Currency pFCPUFDest{};
  Currency pICMSUFDest{};
  Currency pICMSInter{};
  Currency pICMSInterPart{};
  Currency vFCPUFDest{};
  Currency vICMSUFDest{};
  Currency vICMSUFRemet{};

  template <class V>
  static void Campos(V& v) {
    using C = TICMSUFDest;
    VIZU_CAMPO(vBCUFDest);
    VIZU_CAMPO(vBCFCPUFDest);
    VIZU_CAMPO(pFCPUFDest);
    VIZU_CAMPO(pICMSUFDest);
    VIZU_CAMPO(pICMSInter);
    VIZU_CAMPO(pICMSInterPart);
    VIZU_CAMPO(vFCPUFDest);
    VIZU_CAMPO(vICMSUFDest);
    VIZU_CAMPO(vICMSUFRemet);
  }
};

// TImposto holds each tax group by value, so copying an item's Imposto copies every tax group,
// whether or not that item's taxes use it.
class TImposto : public TObjetoNFe<TImposto> {
 public:
  // vTotTrib is listed first, so it is compared before any tax group.
  Currency vTotTrib{};
  TICMS ICMS;
  TIPI IPI;
  TII II;
  TPIS PIS;
  TPISST PISST;
  TCOFINS COFINS;
  TCOFINSST COFINSST;
  TISSQN ISSQN;
  TICMSUFDest ICMSUFDest;

  template <class V>
  static void Campos(V& v) {
    using C = TImposto;
    VIZU_CAMPO(vTotTrib);
    VIZU_CAMPO(ICMS);
    VIZU_CAMPO(IPI);
    VIZU_CAMPO(II);
    VIZU_CAMPO(PIS);
    VIZU_CAMPO(PISST);
    VIZU_CAMPO(COFINS);
    VIZU_CAMPO(COFINSST);
    VIZU_CAMPO(ISSQN);
    VIZU_CAMPO(ICMSUFDest);
  }
};

// ---- Item ------------------------------------------------------------------

// obsCont and obsFisco of one item (obsItem).
class TobsItem : public TObjetoNFe<TobsItem> {
 public:
  // Both fields are plain strings, compared with ==, so an empty string and a text differing only
  // in spacing count as different.
  std::string xCampo;
  std::string xTexto;

  template <class V>
  static void Campos(V& v) {
    using C = TobsItem;
    VIZU_CAMPO(xCampo);
    VIZU_CAMPO(xTexto);
  }
};

// TDetCollectionItem is the item of TDetCollection. Assign, inherited through its base, runs the
// copy over the list below, and a self-assignment returns at once in CopiarValor.
class TDetCollectionItem : public TItemNFe<TDetCollectionItem> {
 public:
  TProd Prod;
  TImposto Imposto;
  Currency pDevol{};  // percentage of the goods returned
  Currency vIPIDevol{};
  std::string infAdProd;
  // obsCont and obsFisco share the TobsItem class. The member name in the path tells them apart,
  // as in ".obsCont.xTexto" against ".obsFisco.xTexto".
  TobsItem obsCont;
  TobsItem obsFisco;

  template <class V>
  static void Campos(V& v) {
    using C = TDetCollectionItem;
    // Prod is listed first, so a difference anywhere in the product, including its nested lists,
    // is reported before any difference in Imposto. Compared from TDetCollection, a path reads
    // "[2].Prod.vProd".
    VIZU_CAMPO(Prod);
    VIZU_CAMPO(Imposto);
    VIZU_CAMPO(pDevol);
    VIZU_CAMPO(vIPIDevol);
    VIZU_CAMPO(infAdProd);
    VIZU_CAMPO(obsCont);
    VIZU_CAMPO(obsFisco);
  }
};
using TDetCollection = TColecaoNFe<TDetCollectionItem>;

}  // namespace vizu
