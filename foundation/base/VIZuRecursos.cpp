// Folders of the project's data files (the build names the source copy)
// and the root folder of the program's own files.
#include "foundation/base/VIZuRecursos.h"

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

std::string PastaRaiz() {
  std::string pasta;
  if (const char* v = std::getenv("VIZU_ROOT_DIR"); v != nullptr && *v != '\0') {
    pasta = v;
  } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    pasta = std::string(xdg) + "/vizu";
  } else {
    const char* home = std::getenv("HOME");
    pasta = std::string(home != nullptr && *home != '\0' ? home : ".") + "/.local/share/vizu";
  }
  if (pasta.back() != '/') pasta += '/';
  return pasta;
}

}  // namespace vizu
