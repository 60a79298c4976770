// Folders of the project's data files; the build names the source copy.
#include "foundation/VIZuRecursos.h"

#include <cstdlib>

#ifndef VIZU_PASTA_RECURSOS
#error "VIZU_PASTA_RECURSOS must name the project's resources folder"
#endif

namespace vizu {

std::string PastaSchemasNFePadrao() {
  const char* v = std::getenv("VIZU_SCHEMAS_DIR");
  if (v != nullptr && *v != '\0') return v;
  return VIZU_PASTA_RECURSOS "/schemas/NFe";
}

}  // namespace vizu
