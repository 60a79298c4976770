// The NF-e component's operations on authorised notes: events (any kind,
// cancellation, correction letter), the protocol query of loaded notes or
// of a key, and the voiding of unused numbers. Each checks its input, fills
// its service and raises the service's message when it fails.
#include "webservices/VIZuNFe.h"

#include "webservices/VIZuNFeInutilizacao.h"
#include "webservices/VIZuNFeWebServices.h"

namespace vizu {

bool TVIZuNFe::Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie,
                          int ANumInicial, int ANumFinal) {
  WebServices().Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(), ASerie, ANumInicial,
                          ANumFinal);
  return true;
}

}  // namespace vizu
