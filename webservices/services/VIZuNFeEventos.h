// The event service: sends a batch of events (cancellation, correction
// letter, manifestations, EPEC and the others) to the authority's event
// reception, each event signed on its own and checked against the official
// schemas first, and brings back the authority's answer for each event; for
// every event the authority registered it builds and saves the authorised
// event document (procEventoNFe). An event the authority answers as a
// duplicate (573) is settled from what the authority holds; a send whose
// fate is unknown raises EVIZuNFeSituacaoIndeterminada (see Executar).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "webservices/services/VIZuNFeWebServices.h"
#include "webservices/messages/fscEnvEventoNFe.h"
#include "webservices/messages/fscRetEnvEventoNFe.h"

namespace vizu {

class TNFeEnvEvento : public TNFeWebService {
 public:
  // The batch is the caller's (the component's EventoNFe), not owned.
  TNFeEnvEvento(TVIZuNFe* AOwner, TEventoNFe& AEvento);
  std::string NomeClasse() const override { return "TNFeEnvEvento"; }
  void Clear() override;

  // The template, then the duplicates settled. True when the reply's cStat
  // is 128 (each event's outcome is in its answer).
  //  - A transport failure once the request may have left (the connection
  //    reset, closed or timed out, an HTTP error status) or a reply that
  //    cannot be read raises EVIZuNFeSituacaoIndeterminada: the authority
  //    may have registered the events. A failure before any byte left
  //    stays a plain EVIZuDFeException.
  //  - An event answered 573 (duplicate) is looked up by the protocol query
  //    of its key (the container's Consulta), which lists the events the
  //    authority registered: when one has this event's Id (key, kind,
  //    sequence) and, but for a cancellation, the same correction and
  //    justification, the event takes that registration (its cStat 135 or
  //    136, protocol, time and procEventoNFe, saved as a new registration
  //    is, a document already saved being kept), in its RetInfEvento and in
  //    the matching answer of EventoRetorno, as if registered now. Else the
  //    573 stays, as it does when the query cannot be made at all (no
  //    address for it, the connection refused). A query that failed once it
  //    may have reached the authority, or whose reply cannot be read, raises
  //    EVIZuNFeSituacaoIndeterminada (the 573 says the event is there, but
  //    its proof could not be had).
  bool Executar() override;

  std::int64_t idLote = 0;
  TEventoNFe& Evento() const { return FEvento; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  TfscTipoAmbiente TpAmb() const { return FTpAmb; }
  // The reply as read; made anew by every Clear.
  TRetEventoNFe& EventoRetorno() const { return *FEventoRetorno; }

 protected:
  // Refuses (EVIZuNFeException) an empty batch and a batch whose events go
  // to different authorities or have different detail schemas.
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  // Refuses (EVIZuNFeException) a batch whose writer recorded alerts or
  // that fails the official schemas: nothing the authority would refuse
  // is sent.
  void DefinirDadosMsg() override;
  void PrepararIntegrador() override;
  bool TratarResposta() override;
  std::string TextoDeLog() override;
  std::string PrefixoArquivo() override;

 private:
  TEventoNFe& FEvento;
  std::unique_ptr<TRetEventoNFe> FEventoRetorno;
  int FcStat = 0;
  std::string FxMotivo;
  TfscTipoAmbiente FTpAmb = taHomologacao;
  std::string FCNPJ;
  std::string FIE;
  TSchemaNFe FSchemaEvento = schErro;
  // Each event of the request as it was signed, in batch order.
  std::vector<std::string> FEventosAssinados;
  // Per event, the index of its answer in EventoRetorno; -1: none.
  std::vector<int> FRespostaDoEvento;

  // The event document's full name in its folder.
  // The proof's file name, dated by the event (or by `data` when given: the
  // date of the registration the authority already holds).
  std::string NomeDoDocumento(const TInfEvento& e, TDateTime data = 0) const;
  // Takes for event i the registration the authority holds (573 above).
  void AcertarDuplicidade(int i);
};

}  // namespace vizu
