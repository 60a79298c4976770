// Folders of the project's data files (the installed copy beside the
// program, else the source copy the build names) and the root folder of the
// program's own files.
#include "foundation/base/VIZuRecursos.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#if !defined(VIZU_PASTA_RECURSOS) || !defined(VIZU_RECURSOS_INSTALADOS)
#error "VIZU_PASTA_RECURSOS and VIZU_RECURSOS_INSTALADOS must name the resources folders"
#endif

namespace vizu {

namespace {

// The folder of the running program, empty when the system does not say.
std::string PastaDoPrograma() {
  std::error_code ec;
  const std::filesystem::path programa = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : programa.parent_path().string();
}

}  // namespace

std::string PastaRecursosDoPrograma(const std::string& pastaPrograma) {
  // An installed program finds its data beside it (bin/ -> share/vizu/);
  // the copy in the source tree is for the program as it was built.
  if (!pastaPrograma.empty()) {
    std::error_code ec;
    const std::filesystem::path instalada =
        (std::filesystem::path(pastaPrograma) / VIZU_RECURSOS_INSTALADOS).lexically_normal();
    if (std::filesystem::is_directory(instalada / "schemas", ec)) return instalada.string();
  }
  return VIZU_PASTA_RECURSOS;
}

std::string PastaRecursos() {
  static const std::string pasta = PastaRecursosDoPrograma(PastaDoPrograma());
  return pasta;
}

std::string PastaSchemasNFePadrao() {
  const char* v = std::getenv("VIZU_SCHEMAS_DIR");
  if (v != nullptr && *v != '\0') return v;
  return PastaRecursos() + "/schemas/NFe";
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
