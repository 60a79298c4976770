// The event service: sends a batch of events (cancellation, correction
// letter, manifestations, EPEC and the others) to the authority's event
// reception, each event signed on its own and checked against the official
// schemas first, and brings back the authority's answer for each event; for
// every event the authority registered it builds and saves the authorised
// event document (procEventoNFe).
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
};

}  // namespace vizu
