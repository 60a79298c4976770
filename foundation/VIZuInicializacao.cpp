#include "foundation/VIZuInicializacao.h"

#include "foundation/VIZuUtilStrings.h"

namespace vizu {

void InicializarFundacao() {
  detalhe::CapturarFormatoRegional();
}

void FinalizarFundacao() {
  detalhe::LiberarFormatoRegional();
}

}  // namespace vizu
