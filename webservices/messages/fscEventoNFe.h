// One event about an authorised NF-e (cancellation, correction letter,
// recipient manifestations, EPEC and the others) and the authority's answer
// to it, as the event request writer, the event readers and the event
// report use them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "document/fscNFeLista.h"
#include "foundation/base/Currency.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/fiscal/fscConversaoNFe.h"

namespace vizu {

// The owning lists of the event messages: New (and Add, its twin) creates
// an empty item, appends it and returns it; GetItem and SetItem by position.
template <class Item>
using TListaEvento = TColecaoNFe<Item>;

// The fixed condition of use of the correction letter.
extern const char* const kCondicaoUsoCCe;

// The recipient of an EPEC event.
class TDestinatario {
 public:
  std::string UF;
  std::string CNPJCPF;
  std::string idEstrangeiro;
  std::string IE;
};

class TitemPedidoCollectionItem {
 public:
  int numItem = 0;
  Currency qtdeItem;
};
using TitemPedidoCollection = TListaEvento<TitemPedidoCollectionItem>;

// The interested parties of an event; the document model has lists of the
// same name, hence the unit's own namespace.
namespace fscEventoNFe {
class TautXMLCollectionItem {
 public:
  std::string CNPJCPF;
  void Assign(const TautXMLCollectionItem& Source) { CNPJCPF = Source.CNPJCPF; }
};
using TautXMLCollection = TListaEvento<TautXMLCollectionItem>;
}  // namespace fscEventoNFe

// The detail group of one event; which fields count depends on its kind.
class TDetEvento {
 public:
  TDetEvento() = default;
  TDetEvento(const TDetEvento&) = delete;
  TDetEvento& operator=(const TDetEvento&) = delete;

  std::string versao;
  std::string descEvento;
  std::string xCorrecao;
  // Stores the value, or the correction letter's fixed condition of use
  // when the value is empty. A new detail holds an empty condition.
  void SetxCondUso(std::string_view valor);
  const std::string& xCondUso() const { return FxCondUso; }
  std::string nProt;
  std::string xJust;
  int cOrgaoAutor = 0;
  TfscTipoAutor tpAutor = taEmpresaEmitente;
  std::string verAplic;
  TDateTime dhEmi = 0;
  TfscTipoNFe tpNF = tnEntrada;
  std::string IE;
  TDestinatario dest;
  Currency vNF;
  Currency vICMS;
  Currency vST;
  TitemPedidoCollection itemPedido;
  std::string idPedidoCancelado;
  std::string chNFeRef;
  TDateTime dhEntrega = 0;
  std::string nDoc;
  std::string xNome;
  double latGPS = 0;
  double longGPS = 0;
  std::string hashComprovante;
  TDateTime dhHashComprovante = 0;
  std::string nProtEvento;
  fscEventoNFe::TautXMLCollection autXML;
  TAutorizacao tpAutorizacao = taNaoPermite;

 private:
  std::string FxCondUso;
};

// One event.
class TInfEvento {
 public:
  TInfEvento() = default;
  TInfEvento(const TInfEvento&) = delete;
  TInfEvento& operator=(const TInfEvento&) = delete;

  // "ID" + event code + key digits + sequence; set by the writer.
  std::string id;
  TfscTipoAmbiente tpAmb = taProducao;
  // Author's CNPJ or CPF; empty means the issuer's document of the key.
  std::string CNPJ;
  std::string chNFe;
  TDateTime dhEvento = 0;
  TfscTpEvento tpEvento = teNaoMapeado;
  int nSeqEvento = 0;
  std::string versaoEvento;
  TDetEvento detEvento;

  // The receiving authority's IBGE code; while 0 is stored, the key's first
  // two digits (0 when they are not digits).
  int cOrgao() const;
  void SetcOrgao(int valor) { FcOrgao = valor; }

  // The short description written as descEvento; "" for kinds without one.
  std::string DescEvento() const;
  // The six-digit code of tpEvento; "" when it has none.
  std::string TipoEvento() const;
  // The printed title of a kind ("Não Definido" for kinds without one).
  static std::string DescricaoTipoEvento(TfscTpEvento TipoEvento);

 private:
  int FcOrgao = 0;
};

class TRetchNFePendCollectionItem {
 public:
  std::string ChavePend;
};
using TRetchNFePendCollection = TListaEvento<TRetchNFePendCollectionItem>;

// The authority's answer for one event.
class TRetInfEvento {
 public:
  TRetInfEvento() = default;
  TRetInfEvento(const TRetInfEvento&) = delete;
  TRetInfEvento& operator=(const TRetInfEvento&) = delete;

  std::string Id;
  // Full name of the saved procEventoNFe file.
  std::string NomeArquivo;
  TfscTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  std::string chNFe;
  TfscTpEvento tpEvento = teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  std::string CNPJDest;
  std::string emailDest;
  int cOrgaoAutor = 0;
  TDateTime dhRegEvento = 0;
  std::string nProt;
  TRetchNFePendCollection chNFePend;
  // The event's procEventoNFe or the answer's XML.
  std::string XML;
};

}  // namespace vizu
