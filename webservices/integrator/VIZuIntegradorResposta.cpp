// Reader of the generic part of a fiscal integrator's reply.
#include "webservices/integrator/VIZuIntegradorResposta.h"

namespace vizu {

void TIntegradorResposta::Clear() {
  Identificador = 0;
  Codigo.clear();
  Valor.clear();
}

// Without an "Integrador" group nothing changes; Identificador and the Codigo/Valor pair are each
// set only when their own group is found, so call Clear first for fresh values.
void TIntegradorResposta::LerResposta(std::string_view texto) {
  FLeitor.Arquivo = std::string(texto);
  if (FLeitor.rExtrai(1, "Integrador").empty()) return;
  if (!FLeitor.rExtrai(2, "Identificador").empty())
    Identificador = static_cast<std::int32_t>(FLeitor.rCampo(tcInt, "valor").Inteiro());
  if (!FLeitor.rExtrai(2, "IntegradorResposta").empty()) {
    Codigo = FLeitor.rCampo(tcStr, "Codigo").Texto();
    Valor = FLeitor.rCampo(tcStr, "Valor").Texto();
  }
}

}  // namespace vizu
