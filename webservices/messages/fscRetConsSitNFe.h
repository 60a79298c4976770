// Reader of the protocol query's reply (retConsSitNFe, layout 4.00): the
// note's situation, its authorisation protocol (protNFe), an old-style
// cancellation (infCanc) and every event document (procEventoNFe) the
// authority holds for it.
#pragma once

#include <string>

#include "document/fscProcNFe.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscLeitor.h"
#include "webservices/messages/fscEventoNFe.h"
#include "webservices/messages/fscRetEnvEventoNFe.h"

namespace vizu {

class TRetCancNFe {
 public:
  std::string versao;
  TfscTipoAmbiente tpAmb = taProducao;
  TDateTime dhRecbto = 0;
  int cStat = 0;
  int cUF = 0;
  std::string chNFE;
  std::string verAplic;
  std::string nProt;
  std::string xMotivo;
};

class TRetEventoNFeCollectionItem {
 public:
  TRetEventoNFe RetEventoNFe;
};
using TRetEventoNFeCollection = TListaEvento<TRetEventoNFeCollectionItem>;

class TRetConsSitNFe {
 public:
  TRetConsSitNFe() = default;
  TRetConsSitNFe(const TRetConsSitNFe&) = delete;
  TRetConsSitNFe& operator=(const TRetConsSitNFe&) = delete;

  // Arquivo holds the text to read.
  TLeitor Leitor;
  std::string versao;
  TfscTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TDateTime dhRecbto = 0;
  std::string chNfe;
  // The authorisation protocol read from protNFe.
  TProcNFe protNFe;
  TRetCancNFe retCancNFe;
  // One reader per procEventoNFe of the reply, in document order; made anew
  // by each read.
  TRetEventoNFeCollection procEventoNFe;
  std::string nRec;
  // The whole protNFe element, element names without namespace prefix.
  std::string XMLprotNFe;

  // False without a retConsSitNFe element (nothing read) or when a typed
  // element holds invalid content (what was read stays); never throws for
  // any text.
  bool LerXml();
};

}  // namespace vizu
