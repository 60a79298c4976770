// The receipt query's reply (retConsReciNFe): the batch's status and, once
// the batch is processed (104), one protocol per note with the whole
// protNFe element as received, to be joined to its note.
#pragma once

#include <string>

#include "document/fscNFeLista.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscLeitor.h"

namespace vizu {

class TProtDFeCollectionItem {
 public:
  std::string Id;
  TfscTipoAmbiente tpAmb = taHomologacao;
  std::string verAplic;
  std::string chDFe;
  TDateTime dhRecbto = 0;
  // UTC offset dhRecbto was written with ("-03:00"); empty when it had none.
  std::string dhRecbtoFuso;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  // The whole protNFe element, element names without namespace prefix.
  std::string XMLprotDFe;
  int cMsg = 0;
  std::string xMsg;

  void Assign(const TProtDFeCollectionItem& Source) { *this = Source; }
};

class TProtDFeCollection : public TColecaoNFe<TProtDFeCollectionItem> {
 public:
  void SetItem(int Index, const TProtDFeCollectionItem& Value) { GetItem(Index)->Assign(Value); }
  // The write accessor of the reply's list: a copy of the other list's items.
  void Assign(const TProtDFeCollection& Source) {
    if (&Source == this) return;
    Clear();
    for (int i = 0; i < Source.Count(); ++i) New()->Assign(*Source.GetItem(i));
  }
};

class TRetConsReciDFe {
 public:
  explicit TRetConsReciDFe(std::string AtagGrupoMsg = "NFe") : tagGrupoMsg(std::move(AtagGrupoMsg)) {}
  TRetConsReciDFe(const TRetConsReciDFe&) = delete;
  TRetConsReciDFe& operator=(const TRetConsReciDFe&) = delete;

  // Arquivo holds the text to read.
  TLeitor Leitor;
  std::string versao;
  TfscTipoAmbiente tpAmb = taHomologacao;
  std::string verAplic;
  std::string nRec;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  int cMsg = 0;
  std::string xMsg;
  TProtDFeCollection ProtDFe;
  std::string tagGrupoMsg;

  // False without a retConsReci element (nothing read) or when a typed
  // element holds invalid content (the protocols read so far stay); never
  // throws. The protocols are read only from a processed batch (104).
  bool LerXML();
};

}  // namespace vizu
