// Groups that follow the items of an NF-e: totals, transport, billing,
// payment, intermediary, additional information, export, purchase,
// sugar cane and technical responsible. Included through fscNFe.h.
#pragma once

#include <cstdint>
#include <string>

#include "document/fscNFeLista.h"
#include "foundation/base/Currency.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/fiscal/fscConversaoNFe.h"

namespace vizu {

// ---- Totals ----------------------------------------------------------------

class TICMSTot : public TObjetoNFe<TICMSTot> {
 public:
  // Every member here is value-initialized by its braces; the last three, whose names begin with q
  // rather than v, use the same Currency type as the amounts.
  Currency vBC{};
  Currency vICMS{};
  Currency vICMSDeson{};
  Currency vFCPUFDest{};
  Currency vICMSUFDest{};
  Currency vICMSUFRemet{};
  Currency vFCP{};
  Currency vBCST{};
  Currency vST{};
  Currency vFCPST{};
  Currency vFCPSTRet{};
  Currency vProd{};
  Currency vFrete{};
  Currency vSeg{};
  Currency vDesc{};
  Currency vII{};
  Currency vIPI{};
  Currency vIPIDevol{};
  Currency vPIS{};
  Currency vCOFINS{};
  Currency vOutro{};
  Currency vNF{};
  Currency vTotTrib{};
  Currency vICMSMono{};
  Currency vICMSMonoReten{};
  Currency vICMSMonoRet{};
  Currency qBCMono{};
  Currency qBCMonoReten{};
  Currency qBCMonoRet{};

  // Hands each member to the visitor v through VIZU_CAMPO, in the order listed, which here matches
  // the declaration order. A member added to the class but not listed here is never seen by the
  // visitor.
  template <class V>
  static void Campos(V& v) {
    using C = TICMSTot;
    VIZU_CAMPO(vBC);
    VIZU_CAMPO(vICMS);
    VIZU_CAMPO(vICMSDeson);
    VIZU_CAMPO(vFCPUFDest);
    VIZU_CAMPO(vICMSUFDest);
    VIZU_CAMPO(vICMSUFRemet);
    VIZU_CAMPO(vFCP);
    VIZU_CAMPO(vBCST);
    VIZU_CAMPO(vST);
    VIZU_CAMPO(vFCPST);
    VIZU_CAMPO(vFCPSTRet);
    VIZU_CAMPO(vProd);
    VIZU_CAMPO(vFrete);
    VIZU_CAMPO(vSeg);
    VIZU_CAMPO(vDesc);
    VIZU_CAMPO(vII);
    VIZU_CAMPO(vIPI);
    VIZU_CAMPO(vIPIDevol);
    VIZU_CAMPO(vPIS);
    VIZU_CAMPO(vCOFINS);
    VIZU_CAMPO(vOutro);
    VIZU_CAMPO(vNF);
    VIZU_CAMPO(vTotTrib);
    VIZU_CAMPO(vICMSMono);
    VIZU_CAMPO(vICMSMonoReten);
    VIZU_CAMPO(vICMSMonoRet);
    VIZU_CAMPO(qBCMono);
    VIZU_CAMPO(qBCMonoReten);
    VIZU_CAMPO(qBCMonoRet);
  }
};

// Unlike TICMSTot, this group holds a date, dCompet, and an enumeration, cRegTrib, beside its
// Currency amounts.
class TISSQNtot : public TObjetoNFe<TISSQNtot> {
 public:
  Currency vServ{};
  Currency vBC{};
  Currency vISS{};
  Currency vPIS{};
  Currency vCOFINS{};
  TDateTime dCompet{};
  Currency vDeducao{};
  Currency vOutro{};
  Currency vDescIncond{};
  Currency vDescCond{};
  Currency vISSRet{};
  // Empty braces give the enumerator whose underlying value is 0, whichever that is for
  // TfscRegTribISSQN.
  TfscRegTribISSQN cRegTrib{};

  template <class V>
  static void Campos(V& v) {
    using C = TISSQNtot;
    VIZU_CAMPO(vServ);
    VIZU_CAMPO(vBC);
    VIZU_CAMPO(vISS);
    VIZU_CAMPO(vPIS);
    VIZU_CAMPO(vCOFINS);
    VIZU_CAMPO(dCompet);
    VIZU_CAMPO(vDeducao);
    VIZU_CAMPO(vOutro);
    VIZU_CAMPO(vDescIncond);
    VIZU_CAMPO(vDescCond);
    VIZU_CAMPO(vISSRet);
    VIZU_CAMPO(cRegTrib);
  }
};

class TretTrib : public TObjetoNFe<TretTrib> {
 public:
  Currency vRetPIS{};
  Currency vRetCOFINS{};
  Currency vRetCSLL{};
  Currency vBCIRRF{};
  Currency vIRRF{};
  Currency vBCRetPrev{};
  Currency vRetPrev{};

  template <class V>
  static void Campos(V& v) {
    using C = TretTrib;
    VIZU_CAMPO(vRetPIS);
    VIZU_CAMPO(vRetCOFINS);
    VIZU_CAMPO(vRetCSLL);
    VIZU_CAMPO(vBCIRRF);
    VIZU_CAMPO(vIRRF);
    VIZU_CAMPO(vBCRetPrev);
    VIZU_CAMPO(vRetPrev);
  }
};

// Holds the three total groups by value, so every TTotal contains all three objects even when one
// of them carries nothing.
class TTotal : public TObjetoNFe<TTotal> {
 public:
  TICMSTot ICMSTot;
  TISSQNtot ISSQNtot;
  TretTrib retTrib;

  // Lists whole subobjects rather than their members: each name here is a group class with its own
  // Campos.
  template <class V>
  static void Campos(V& v) {
    using C = TTotal;
    VIZU_CAMPO(ICMSTot);
    VIZU_CAMPO(ISSQNtot);
    VIZU_CAMPO(retTrib);
  }
};

// ---- Transport -------------------------------------------------------------

class TTransporta : public TObjetoNFe<TTransporta> {
 public:
  // A single string holds the identifier; no separate member records which kind of number it is.
  std::string CNPJCPF;
  std::string xNome;
  std::string IE;
  std::string xEnder;
  std::string xMun;
  std::string UF;

  template <class V>
  static void Campos(V& v) {
    using C = TTransporta;
    VIZU_CAMPO(CNPJCPF);
    VIZU_CAMPO(xNome);
    VIZU_CAMPO(IE);
    VIZU_CAMPO(xEnder);
    VIZU_CAMPO(xMun);
    VIZU_CAMPO(UF);
  }
};

class TretTransp : public TObjetoNFe<TretTransp> {
 public:
  Currency vServ{};
  Currency vBCRet{};
  Currency pICMSRet{};
  Currency vICMSRet{};
  std::string CFOP;
  // An int that starts at 0, while the other members of this group are value-initialized Currency
  // amounts or a string.
  int cMunFG = 0;

  template <class V>
  static void Campos(V& v) {
    using C = TretTransp;
    VIZU_CAMPO(vServ);
    VIZU_CAMPO(vBCRet);
    VIZU_CAMPO(pICMSRet);
    VIZU_CAMPO(vICMSRet);
    VIZU_CAMPO(CFOP);
    VIZU_CAMPO(cMunFG);
  }
};

// Fields shared by the vehicle and the trailers.
class TVeiculoNFe {
 public:
  std::string placa;
  std::string UF;
  std::string RNTC;

  // TVeiculoNFe has no TObjetoNFe base of its own. TveicTransp and TreboqueCollectionItem each add
  // that base as a second parent, so both share exactly these three fields.
  template <class V>
  static void Campos(V& v) {
    using C = TVeiculoNFe;
    VIZU_CAMPO(placa);
    VIZU_CAMPO(UF);
    VIZU_CAMPO(RNTC);
  }
};

// Declares nothing of its own; its three members and its field list come from TVeiculoNFe, where C
// names the base class.
class TveicTransp : public TVeiculoNFe, public TObjetoNFe<TveicTransp> {};

// The trailer item shares the vehicle's fields. As a TItemNFe it sits in TreboqueCollection, so a
// transport can list several trailers while veicTransp stays a single object.
class TreboqueCollectionItem : public TVeiculoNFe, public TItemNFe<TreboqueCollectionItem> {};
using TreboqueCollection = TColecaoNFe<TreboqueCollectionItem>;

class TLacresCollectionItem : public TItemNFe<TLacresCollectionItem> {
 public:
  std::string nLacre;

  template <class V>
  static void Campos(V& v) {
    using C = TLacresCollectionItem;
    VIZU_CAMPO(nLacre);
  }
};
using TLacresCollection = TColecaoNFe<TLacresCollectionItem>;

class TVolCollectionItem : public TItemNFe<TVolCollectionItem> {
 public:
  int qVol = 0;
  std::string esp;
  std::string marca;
  std::string nVol;
  Currency pesoL{};
  Currency pesoB{};
  // Each volume carries its own seal list, so seals nest two levels below TTransp: first Vol, then
  // Lacres.
  TLacresCollection Lacres;

  template <class V>
  static void Campos(V& v) {
    using C = TVolCollectionItem;
    VIZU_CAMPO(qVol);
    VIZU_CAMPO(esp);
    VIZU_CAMPO(marca);
    VIZU_CAMPO(nVol);
    VIZU_CAMPO(pesoL);
    VIZU_CAMPO(pesoB);
    VIZU_CAMPO(Lacres);
  }
};
using TVolCollection = TColecaoNFe<TVolCollectionItem>;

class TTransp : public TObjetoNFe<TTransp> {
 public:
  // Value-initialized to the enumerator whose underlying value is 0.
  TfscModalidadeFrete modFrete{};
  TTransporta Transporta;
  TretTransp retTransp;
  TveicTransp veicTransp;
  // Vol and Reboque are lists, while Transporta, retTransp and veicTransp are single groups held
  // by value.
  TVolCollection Vol;
  TreboqueCollection Reboque;
  std::string vagao;
  std::string balsa;

  template <class V>
  static void Campos(V& v) {
    using C = TTransp;
    VIZU_CAMPO(modFrete);
    VIZU_CAMPO(Transporta);
    VIZU_CAMPO(retTransp);
    VIZU_CAMPO(veicTransp);
    VIZU_CAMPO(Vol);
    VIZU_CAMPO(Reboque);
    VIZU_CAMPO(vagao);
    VIZU_CAMPO(balsa);
  }
};

// ---- Billing ---------------------------------------------------------------

class TFat : public TObjetoNFe<TFat> {
 public:
  // vOrig, vDesc and vLiq are independent members; nothing here keeps vLiq equal to vOrig minus
  // vDesc.
  std::string nFat;
  Currency vOrig{};
  Currency vDesc{};
  Currency vLiq{};

  template <class V>
  static void Campos(V& v) {
    using C = TFat;
    VIZU_CAMPO(nFat);
    VIZU_CAMPO(vOrig);
    VIZU_CAMPO(vDesc);
    VIZU_CAMPO(vLiq);
  }
};

class TDupCollectionItem : public TItemNFe<TDupCollectionItem> {
 public:
  std::string nDup;
  TDateTime dVenc{};
  Currency vDup{};

  template <class V>
  static void Campos(V& v) {
    using C = TDupCollectionItem;
    VIZU_CAMPO(nDup);
    VIZU_CAMPO(dVenc);
    VIZU_CAMPO(vDup);
  }
};
using TDupCollection = TColecaoNFe<TDupCollectionItem>;

// One invoice and a list of instalments; nothing here checks the vDup values against the Fat
// amounts.
class TCobr : public TObjetoNFe<TCobr> {
 public:
  TFat Fat;
  TDupCollection Dup;

  template <class V>
  static void Campos(V& v) {
    using C = TCobr;
    VIZU_CAMPO(Fat);
    VIZU_CAMPO(Dup);
  }
};

// ---- Payment ---------------------------------------------------------------

class TpagCollectionItem : public TItemNFe<TpagCollectionItem> {
 public:
  // Starts at ipNenhum, rather than at the enumerator with value 0 as tPag and tpIntegra do.
  TfscIndicadorPagamento indPag = TfscIndicadorPagamento::ipNenhum;
  TfscFormaPagamento tPag{};
  std::string xPag;
  Currency vPag{};
  TtpIntegra tpIntegra{};
  std::string CNPJ;
  // 255 stands for no brand (its code text is empty) until one is chosen.
  TfscBandeiraCartao tBand = static_cast<TfscBandeiraCartao>(255);
  std::string cAut;

  template <class V>
  static void Campos(V& v) {
    using C = TpagCollectionItem;
    VIZU_CAMPO(indPag);
    VIZU_CAMPO(tPag);
    VIZU_CAMPO(xPag);
    VIZU_CAMPO(vPag);
    VIZU_CAMPO(tpIntegra);
    VIZU_CAMPO(CNPJ);
    VIZU_CAMPO(tBand);
    VIZU_CAMPO(cAut);
  }
};

// The payments, with the change given back.
class TpagCollection : public TColecaoNFe<TpagCollectionItem> {
 public:
  // The change amount belongs to the whole list rather than to one payment, so it lives on the
  // collection. The payment items themselves are held by the TColecaoNFe base.
  Currency vTroco{};

  // Delegates the whole copy to CopiarCampos, with both sides typed as TpagCollection.
  void Assign(const TpagCollection& Source) { CopiarCampos(*this, Source); }

  template <class V>
  static void Campos(V& v) {
    using C = TpagCollection;
    // Only vTroco is listed; the items are not members of this class.
    VIZU_CAMPO(vTroco);
  }
};

class TinfIntermed : public TObjetoNFe<TinfIntermed> {
 public:
  std::string CNPJ;
  std::string idCadIntTran;

  template <class V>
  static void Campos(V& v) {
    using C = TinfIntermed;
    VIZU_CAMPO(CNPJ);
    VIZU_CAMPO(idCadIntTran);
  }
};

// ---- Additional information ------------------------------------------------

// Fields shared by the contributor's and the tax office's observations.
class TObservacaoNFe {
 public:
  // The observation item types below add nothing but their TItemNFe base to these two strings.
  std::string xCampo;
  std::string xTexto;

  template <class V>
  static void Campos(V& v) {
    using C = TObservacaoNFe;
    VIZU_CAMPO(xCampo);
    VIZU_CAMPO(xTexto);
  }
};

// Has the same fields as TobsFiscoCollectionItem, but as a distinct type its collection cannot be
// mixed up with obsFisco's at compile time.
class TobsContCollectionItem : public TObservacaoNFe, public TItemNFe<TobsContCollectionItem> {};
using TobsContCollection = TColecaoNFe<TobsContCollectionItem>;

class TobsFiscoCollectionItem : public TObservacaoNFe,
                                public TItemNFe<TobsFiscoCollectionItem> {};
using TobsFiscoCollection = TColecaoNFe<TobsFiscoCollectionItem>;

class TprocRefCollectionItem : public TItemNFe<TprocRefCollectionItem> {
 public:
  std::string nProc;
  // indProc and tpAto start at the enumerators whose underlying value is 0.
  TfscIndicadorProcesso indProc{};
  TtpAto tpAto{};

  template <class V>
  static void Campos(V& v) {
    using C = TprocRefCollectionItem;
    VIZU_CAMPO(nProc);
    VIZU_CAMPO(indProc);
    VIZU_CAMPO(tpAto);
  }
};
using TprocRefCollection = TColecaoNFe<TprocRefCollectionItem>;

// Two free-text members and three independent lists; an empty list is just a collection with no
// items.
class TInfAdic : public TObjetoNFe<TInfAdic> {
 public:
  std::string infAdFisco;
  std::string infCpl;
  TobsContCollection obsCont;
  TobsFiscoCollection obsFisco;
  TprocRefCollection procRef;

  template <class V>
  static void Campos(V& v) {
    using C = TInfAdic;
    VIZU_CAMPO(infAdFisco);
    VIZU_CAMPO(infCpl);
    VIZU_CAMPO(obsCont);
    VIZU_CAMPO(obsFisco);
    VIZU_CAMPO(procRef);
  }
};

// ---- Export, purchase, sugar cane, technical responsible --------------------

class TExporta : public TObjetoNFe<TExporta> {
 public:
  std::string UFembarq;
  std::string xLocEmbarq;
  std::string UFSaidaPais;
  std::string xLocExporta;
  std::string xLocDespacho;

  template <class V>
  static void Campos(V& v) {
    using C = TExporta;
    VIZU_CAMPO(UFembarq);
    VIZU_CAMPO(xLocEmbarq);
    VIZU_CAMPO(UFSaidaPais);
    VIZU_CAMPO(xLocExporta);
    VIZU_CAMPO(xLocDespacho);
  }
};

class TCompra : public TObjetoNFe<TCompra> {
 public:
  std::string xNEmp;
  std::string xPed;
  std::string xCont;

  template <class V>
  static void Campos(V& v) {
    using C = TCompra;
    VIZU_CAMPO(xNEmp);
    VIZU_CAMPO(xPed);
    VIZU_CAMPO(xCont);
  }
};

// One day's entry: the day as an int starting at 0 and the quantity in Currency.
class TForDiaCollectionItem : public TItemNFe<TForDiaCollectionItem> {
 public:
  int dia = 0;
  Currency qtde{};

  template <class V>
  static void Campos(V& v) {
    using C = TForDiaCollectionItem;
    VIZU_CAMPO(dia);
    VIZU_CAMPO(qtde);
  }
};
using TForDiaCollection = TColecaoNFe<TForDiaCollectionItem>;

class TDeducCollectionItem : public TItemNFe<TDeducCollectionItem> {
 public:
  std::string xDed;
  Currency vDed{};

  template <class V>
  static void Campos(V& v) {
    using C = TDeducCollectionItem;
    VIZU_CAMPO(xDed);
    VIZU_CAMPO(vDed);
  }
};
using TDeducCollection = TColecaoNFe<TDeducCollectionItem>;

class TCana : public TObjetoNFe<TCana> {
 public:
  std::string safra;
  std::string ref;
  TForDiaCollection fordia;
  // The three totals are doubles, unlike the Currency amounts in this group, and nothing here
  // derives them from fordia.
  double qTotMes = 0;
  double qTotAnt = 0;
  double qTotGer = 0;
  TDeducCollection deduc;
  // vFor, vTotDed and vLiqFor are stored independently; vTotDed is not summed from deduc here.
  Currency vFor{};
  Currency vTotDed{};
  Currency vLiqFor{};

  template <class V>
  static void Campos(V& v) {
    using C = TCana;
    VIZU_CAMPO(safra);
    VIZU_CAMPO(ref);
    VIZU_CAMPO(fordia);
    VIZU_CAMPO(qTotMes);
    VIZU_CAMPO(qTotAnt);
    VIZU_CAMPO(qTotGer);
    VIZU_CAMPO(deduc);
    VIZU_CAMPO(vFor);
    VIZU_CAMPO(vTotDed);
    VIZU_CAMPO(vLiqFor);
  }
};

class TinfRespTec : public TObjetoNFe<TinfRespTec> {
 public:
  std::string CNPJ;
  std::string xContato;
  std::string email;
  std::string fone;
  // idCSRT defaults to 0, and the matching hash travels as text in hashCSRT.
  int idCSRT = 0;
  std::string hashCSRT;

  template <class V>
  static void Campos(V& v) {
    using C = TinfRespTec;
    VIZU_CAMPO(CNPJ);
    VIZU_CAMPO(xContato);
    VIZU_CAMPO(email);
    VIZU_CAMPO(fone);
    VIZU_CAMPO(idCSRT);
    VIZU_CAMPO(hashCSRT);
  }
};

}  // namespace vizu
