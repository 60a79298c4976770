// Reader of event documents and event replies: an evento, a retEnvEvento,
// a single retEvento or a procEventoNFe (the event joined with its answer),
// from this system or from any other issuer.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscLeitor.h"
#include "foundation/xml/fscSignature.h"
#include "webservices/messages/fscEventoNFe.h"

namespace vizu {

class TRetInfEventoCollectionItem {
 public:
  TRetInfEvento RetInfEvento;
};
using TRetInfEventoCollection = TListaEvento<TRetInfEventoCollectionItem>;

class TRetEventoNFe {
 public:
  TRetEventoNFe() = default;
  TRetEventoNFe(const TRetEventoNFe&) = delete;
  TRetEventoNFe& operator=(const TRetEventoNFe&) = delete;

  std::int64_t idLote = 0;
  std::string versao;
  TfscTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  // Arquivo holds the text to read.
  TLeitor Leitor;
  int cStat = 0;
  int cOrgao = 0;
  std::string xMotivo;
  // The answers, appended in document order (never cleared by a read).
  TRetInfEventoCollection retEvento;
  // The event read from an evento element.
  TInfEvento InfEvento;
  TSignature signature;
  // Set by the users of the reader.
  std::string XML;

  // Reads Leitor.Arquivo: first the event (evento), then the reply
  // (retEnvEvento, else retEvento) with one answer per infEvento inside it.
  // True when an event or a reply was read; false when the text holds
  // neither, or when a typed element holds invalid content (what was read
  // until then stays). Never throws for any content of the text; the text
  // stays in Leitor.Arquivo.
  //
  // Element names may carry namespace prefixes (ds:Signature, nfe:evento),
  // attributes any quote and the tags any blanks.
  bool LerXml();

 private:
  void LerEvento(const std::string& texto);
  void LerResposta(const std::string& texto);
};

}  // namespace vizu
