/*
 * Starting the foundation captures the regional format and registers the NF-e event converter;
 * finishing releases both in reverse.
 */
#include "foundation/VIZuInicializacao.h"

#include "foundation/VIZuUtilStrings.h"
#include "foundation/fscConversaoNFe.h"

namespace vizu {

void InicializarFundacao() {
  detalhe::CapturarFormatoRegional();
  RegistrarConversorTpEventoNFe();
}

void FinalizarFundacao() {
  detalhe::LiberarConversoresTpEvento();
  detalhe::LiberarFormatoRegional();
}

}  // namespace vizu
