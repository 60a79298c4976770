#include "foundation/base/VIZuInicializacao.h"

#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscConversaoNFe.h"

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
