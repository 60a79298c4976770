// The in-memory form of one NF-e (layout 4.00 and its predecessors): a tree
// of plain classes whose members carry the layout's element names. It holds
// data only: it validates nothing, formats nothing and raises nothing; every
// rule of the layout lives in the writer.
//
// Groups are members of their owner and exist as long as it does; lists own
// their items. Every class lists its fields once (Campos, see fscNFeCampos.h)
// and gets a deep Assign from that list.
#pragma once

#include <string>

#include "document/fscNFeItens.h"
#include "document/fscNFeLista.h"
#include "document/fscNFeTotais.h"
#include "document/fscProcNFe.h"
#include "foundation/base/Currency.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/fiscal/fscConversaoNFe.h"
#include "foundation/xml/fscSignature.h"

namespace vizu {

// The signature block is a class of the foundation; its four values are
// listed here so that the document's copy and comparison include them.
template <>
struct TCamposDe<TSignature> {
  template <class V>
  static void Campos(V& v) {
    using C = TSignature;
    VIZU_CAMPO(URI);
    VIZU_CAMPO(DigestValue);
    VIZU_CAMPO(SignatureValue);
    VIZU_CAMPO(X509Certificate);
  }
};

// Layout version of the document. Reads as the stored value when it is above
// 0 and as 2.0 otherwise; copying one version into another copies the value
// as read.
class TVersaoNFe {
 public:
  TVersaoNFe() = default;
  TVersaoNFe(const TVersaoNFe& outra) : valor_(static_cast<double>(outra)) {}
  TVersaoNFe& operator=(const TVersaoNFe& outra) {
    valor_ = static_cast<double>(outra);
    return *this;
  }
  TVersaoNFe& operator=(double valor) {
    valor_ = valor;
    return *this;
  }
  operator double() const { return valor_ > 0 ? valor_ : 2.0; }
  // The value as stored (0 while unset).
  double Armazenada() const { return valor_; }

 private:
  double valor_ = 0;
};

// ---- Identification --------------------------------------------------------

class TInfNFe : public TObjetoNFe<TInfNFe> {
 public:
  std::string ID;  // "NFe" + the 44-digit access key; set by the XML writer
  TVersaoNFe Versao;

  // The version attribute for the writer: versao="4.00"; versao="2.00"
  // while no version is set.
  std::string VersaoStr() const;

  template <class V>
  static void Campos(V& v) {
    using C = TInfNFe;
    VIZU_CAMPO(ID);
    VIZU_CAMPO(Versao);
  }
};

class TinfNFeSupl : public TObjetoNFe<TinfNFeSupl> {
 public:
  std::string qrCode;
  std::string urlChave;

  template <class V>
  static void Campos(V& v) {
    using C = TinfNFeSupl;
    VIZU_CAMPO(qrCode);
    VIZU_CAMPO(urlChave);
  }
};

class TRefNF : public TObjetoNFe<TRefNF> {
 public:
  int cUF = 0;
  std::string AAMM;
  std::string CNPJ;
  int modelo = 0;
  int serie = 0;
  int nNF = 0;

  template <class V>
  static void Campos(V& v) {
    using C = TRefNF;
    VIZU_CAMPO(cUF);
    VIZU_CAMPO(AAMM);
    VIZU_CAMPO(CNPJ);
    VIZU_CAMPO(modelo);
    VIZU_CAMPO(serie);
    VIZU_CAMPO(nNF);
  }
};

class TRefNFP : public TObjetoNFe<TRefNFP> {
 public:
  int cUF = 0;
  std::string AAMM;
  std::string CNPJCPF;
  std::string IE;
  std::string modelo;
  int serie = 0;
  int nNF = 0;

  template <class V>
  static void Campos(V& v) {
    using C = TRefNFP;
    VIZU_CAMPO(cUF);
    VIZU_CAMPO(AAMM);
    VIZU_CAMPO(CNPJCPF);
    VIZU_CAMPO(IE);
    VIZU_CAMPO(modelo);
    VIZU_CAMPO(serie);
    VIZU_CAMPO(nNF);
  }
};

class TRefECF : public TObjetoNFe<TRefECF> {
 public:
  TfscECFModRef modelo{};
  std::string nECF;
  std::string nCOO;

  template <class V>
  static void Campos(V& v) {
    using C = TRefECF;
    VIZU_CAMPO(modelo);
    VIZU_CAMPO(nECF);
    VIZU_CAMPO(nCOO);
  }
};

class TNFrefCollectionItem : public TItemNFe<TNFrefCollectionItem> {
 public:
  std::string refNFe;
  std::string refNFeSig;
  std::string refCTe;
  TRefNF RefNF;
  TRefNFP RefNFP;
  TRefECF RefECF;

  template <class V>
  static void Campos(V& v) {
    using C = TNFrefCollectionItem;
    VIZU_CAMPO(refNFe);
    VIZU_CAMPO(refNFeSig);
    VIZU_CAMPO(refCTe);
    VIZU_CAMPO(RefNF);
    VIZU_CAMPO(RefNFP);
    VIZU_CAMPO(RefECF);
  }
};
using TNFrefCollection = TColecaoNFe<TNFrefCollectionItem>;

class TIde : public TObjetoNFe<TIde> {
 public:
  int cUF = 0;
  int cNF = 0;
  std::string natOp;
  TfscIndicadorPagamento indPag{};
  int modelo = 0;  // 55 or 65
  int serie = 0;
  int nNF = 0;
  TDateTime dEmi{};
  TDateTime dSaiEnt{};
  TDateTime hSaiEnt{};
  // UTC offsets ("-03:00") that dhEmi, dhSaiEnt and dhCont were read with,
  // written back with them; empty for a note composed in code, which takes
  // the offset of its state.
  std::string dEmiFuso;
  std::string dSaiEntFuso;
  std::string dhContFuso;
  TfscTipoNFe tpNF{};
  TfscDestinoOperacao idDest{};
  int cMunFG = 0;
  TNFrefCollection NFref;
  TfscTipoImpressao tpImp{};
  TfscTipoEmissao tpEmis{};
  int cDV = 0;
  TfscTipoAmbiente tpAmb{};
  TfscFinalidadeNFe finNFe{};
  TfscConsumidorFinal indFinal{};
  TfscPresencaComprador indPres{};
  TindIntermed indIntermed{};
  TfscProcessoEmissao procEmi{};
  std::string verProc;
  TDateTime dhCont{};
  std::string xJust;

  template <class V>
  static void Campos(V& v) {
    using C = TIde;
    VIZU_CAMPO(cUF);
    VIZU_CAMPO(cNF);
    VIZU_CAMPO(natOp);
    VIZU_CAMPO(indPag);
    VIZU_CAMPO(modelo);
    VIZU_CAMPO(serie);
    VIZU_CAMPO(nNF);
    VIZU_CAMPO(dEmi);
    VIZU_CAMPO(dSaiEnt);
    VIZU_CAMPO(hSaiEnt);
    VIZU_CAMPO(dEmiFuso);
    VIZU_CAMPO(dSaiEntFuso);
    VIZU_CAMPO(dhContFuso);
    VIZU_CAMPO(tpNF);
    VIZU_CAMPO(idDest);
    VIZU_CAMPO(cMunFG);
    VIZU_CAMPO(NFref);
    VIZU_CAMPO(tpImp);
    VIZU_CAMPO(tpEmis);
    VIZU_CAMPO(cDV);
    VIZU_CAMPO(tpAmb);
    VIZU_CAMPO(finNFe);
    VIZU_CAMPO(indFinal);
    VIZU_CAMPO(indPres);
    VIZU_CAMPO(indIntermed);
    VIZU_CAMPO(procEmi);
    VIZU_CAMPO(verProc);
    VIZU_CAMPO(dhCont);
    VIZU_CAMPO(xJust);
  }
};

// ---- Parties ---------------------------------------------------------------

// Address of the issuer and of the recipient; Brazil unless told otherwise.
class TEnderecoNFe {
 public:
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  std::string UF;
  int CEP = 0;  // leading zeros are restored by the writer
  int cPais = 1058;
  std::string xPais = "BRASIL";
  std::string fone;

  template <class V>
  static void Campos(V& v) {
    using C = TEnderecoNFe;
    VIZU_CAMPO(xLgr);
    VIZU_CAMPO(nro);
    VIZU_CAMPO(xCpl);
    VIZU_CAMPO(xBairro);
    VIZU_CAMPO(cMun);
    VIZU_CAMPO(xMun);
    VIZU_CAMPO(UF);
    VIZU_CAMPO(CEP);
    VIZU_CAMPO(cPais);
    VIZU_CAMPO(xPais);
    VIZU_CAMPO(fone);
  }
};

class TenderEmit : public TEnderecoNFe, public TObjetoNFe<TenderEmit> {};
class TenderDest : public TEnderecoNFe, public TObjetoNFe<TenderDest> {};

class TEmit : public TObjetoNFe<TEmit> {
 public:
  std::string CNPJCPF;  // either kind of tax id, formatted or not
  std::string xNome;
  std::string xFant;
  TenderEmit EnderEmit;
  std::string IE;
  std::string IEST;
  std::string IM;
  std::string CNAE;
  TfscCRT CRT = TfscCRT::crtRegimeNormal;

  template <class V>
  static void Campos(V& v) {
    using C = TEmit;
    VIZU_CAMPO(CNPJCPF);
    VIZU_CAMPO(xNome);
    VIZU_CAMPO(xFant);
    VIZU_CAMPO(EnderEmit);
    VIZU_CAMPO(IE);
    VIZU_CAMPO(IEST);
    VIZU_CAMPO(IM);
    VIZU_CAMPO(CNAE);
    VIZU_CAMPO(CRT);
  }
};

class TAvulsa : public TObjetoNFe<TAvulsa> {
 public:
  std::string CNPJ;
  std::string xOrgao;
  std::string matr;
  std::string xAgente;
  std::string fone;
  std::string UF;
  std::string nDAR;
  TDateTime dEmi{};
  Currency vDAR{};
  std::string repEmi;
  TDateTime dPag{};

  template <class V>
  static void Campos(V& v) {
    using C = TAvulsa;
    VIZU_CAMPO(CNPJ);
    VIZU_CAMPO(xOrgao);
    VIZU_CAMPO(matr);
    VIZU_CAMPO(xAgente);
    VIZU_CAMPO(fone);
    VIZU_CAMPO(UF);
    VIZU_CAMPO(nDAR);
    VIZU_CAMPO(dEmi);
    VIZU_CAMPO(vDAR);
    VIZU_CAMPO(repEmi);
    VIZU_CAMPO(dPag);
  }
};

class TDest : public TObjetoNFe<TDest> {
 public:
  std::string CNPJCPF;
  std::string idEstrangeiro;
  std::string xNome;
  TenderDest EnderDest;
  TfscindIEDest indIEDest{};
  std::string IE;
  std::string ISUF;
  std::string IM;
  std::string Email;

  template <class V>
  static void Campos(V& v) {
    using C = TDest;
    VIZU_CAMPO(CNPJCPF);
    VIZU_CAMPO(idEstrangeiro);
    VIZU_CAMPO(xNome);
    VIZU_CAMPO(EnderDest);
    VIZU_CAMPO(indIEDest);
    VIZU_CAMPO(IE);
    VIZU_CAMPO(ISUF);
    VIZU_CAMPO(IM);
    VIZU_CAMPO(Email);
  }
};

// Pickup and delivery places; unlike the parties' addresses they carry no
// country by default.
class TLocalNFe {
 public:
  std::string CNPJCPF;
  std::string xNome;
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  std::string UF;
  int CEP = 0;
  int cPais = 0;
  std::string xPais;
  std::string fone;
  std::string Email;
  std::string IE;

  template <class V>
  static void Campos(V& v) {
    using C = TLocalNFe;
    VIZU_CAMPO(CNPJCPF);
    VIZU_CAMPO(xNome);
    VIZU_CAMPO(xLgr);
    VIZU_CAMPO(nro);
    VIZU_CAMPO(xCpl);
    VIZU_CAMPO(xBairro);
    VIZU_CAMPO(cMun);
    VIZU_CAMPO(xMun);
    VIZU_CAMPO(UF);
    VIZU_CAMPO(CEP);
    VIZU_CAMPO(cPais);
    VIZU_CAMPO(xPais);
    VIZU_CAMPO(fone);
    VIZU_CAMPO(Email);
    VIZU_CAMPO(IE);
  }
};

class TRetirada : public TLocalNFe, public TObjetoNFe<TRetirada> {};
class TEntrega : public TLocalNFe, public TObjetoNFe<TEntrega> {};

class TautXMLCollectionItem : public TItemNFe<TautXMLCollectionItem> {
 public:
  std::string CNPJCPF;

  template <class V>
  static void Campos(V& v) {
    using C = TautXMLCollectionItem;
    VIZU_CAMPO(CNPJCPF);
  }
};
using TautXMLCollection = TColecaoNFe<TautXMLCollectionItem>;

// ---- The document ----------------------------------------------------------

class TNFe : public TObjetoNFe<TNFe> {
 public:
  TNFe() = default;
  TNFe(const TNFe&) = delete;
  TNFe& operator=(const TNFe&) = delete;

  TInfNFe infNFe;
  TIde Ide;
  TEmit Emit;
  TAvulsa Avulsa;
  TDest Dest;
  TRetirada Retirada;
  TEntrega Entrega;
  TautXMLCollection autXML;
  TDetCollection Det;
  TTotal Total;
  TTransp Transp;
  TCobr Cobr;
  TpagCollection pag;
  TinfIntermed infIntermed;
  TInfAdic InfAdic;
  TExporta exporta;
  TCompra compra;
  TCana cana;
  TinfNFeSupl infNFeSupl;
  TSignature signature;
  TProcNFe procNFe;
  TinfRespTec infRespTec;

  template <class V>
  static void Campos(V& v) {
    using C = TNFe;
    VIZU_CAMPO(infNFe);
    VIZU_CAMPO(Ide);
    VIZU_CAMPO(Emit);
    VIZU_CAMPO(Avulsa);
    VIZU_CAMPO(Dest);
    VIZU_CAMPO(Retirada);
    VIZU_CAMPO(Entrega);
    VIZU_CAMPO(autXML);
    VIZU_CAMPO(Det);
    VIZU_CAMPO(Total);
    VIZU_CAMPO(Transp);
    VIZU_CAMPO(Cobr);
    VIZU_CAMPO(pag);
    VIZU_CAMPO(infIntermed);
    VIZU_CAMPO(InfAdic);
    VIZU_CAMPO(exporta);
    VIZU_CAMPO(compra);
    VIZU_CAMPO(cana);
    VIZU_CAMPO(infNFeSupl);
    VIZU_CAMPO(signature);
    VIZU_CAMPO(procNFe);
    VIZU_CAMPO(infRespTec);
  }
};

}  // namespace vizu
