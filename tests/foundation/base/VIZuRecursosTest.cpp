// The program's root folder: the environment variable, then the user's
// data folder of the desktop standard, then the home default.
#include "foundation/base/VIZuRecursos.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace vizu {
namespace {

// Saves one environment variable when constructed and restores it, or removes it if it was unset,
// when destroyed, so each test leaves the process environment as it found it.
class Ambiente {
 public:
  explicit Ambiente(const char* nome) : nome_(nome) {
    if (const char* v = std::getenv(nome)) antes_ = v;
  }
  ~Ambiente() {
    if (antes_) {
      ::setenv(nome_, antes_->c_str(), 1);
    } else {
      ::unsetenv(nome_);
    }
  }
  // A null value unsets the variable instead of setting it to empty, which lets the cases below
  // tell an unset variable from an empty one.
  void Definir(const char* valor) {
    if (valor) {
      ::setenv(nome_, valor, 1);
    } else {
      ::unsetenv(nome_);
    }
  }

 private:
  // Keeps the caller's pointer, so the name must outlive the object; the string literals used here
  // do.
  const char* nome_;
  std::optional<std::string> antes_;
};

TEST(PastaRaiz, VariavelDepoisPastaDeDadosDoUsuario) {
  Ambiente raiz("VIZU_ROOT_DIR"), xdg("XDG_DATA_HOME"), home("HOME");
  struct Caso {
    const char *raiz, *xdg, *home, *esperado;
  };
  // Reading the rows: a trailing slash is not doubled, an empty root variable counts as absent,
  // and a relative data folder is passed over for the home default.
  const Caso casos[] = {
      {"/srv/vizu", "/x", "/home/u", "/srv/vizu/"},
      {"/srv/vizu/", nullptr, "/home/u", "/srv/vizu/"},
      {"", "/x/dados", "/home/u", "/x/dados/vizu/"},
      {nullptr, "relativo", "/home/u", "/home/u/.local/share/vizu/"},
      {nullptr, nullptr, "/home/u", "/home/u/.local/share/vizu/"},
  };
  for (const auto& c : casos) {
    raiz.Definir(c.raiz);
    xdg.Definir(c.xdg);
    home.Definir(c.home);
    EXPECT_EQ(PastaRaiz(), c.esperado) << (c.raiz ? c.raiz : "-") << " " << (c.xdg ? c.xdg : "-");
  }
}

// An installed program (<prefix>/bin) takes the data installed beside it
// (<prefix>/share/vizu); anywhere else, the project's own copy.
TEST(PastaRecursos, InstaladaAoLadoDoProgramaSenaoADoProjeto) {
  namespace fs = std::filesystem;
  const std::string projeto = PastaRecursosDoPrograma("");
  EXPECT_TRUE(fs::is_regular_file(projeto + "/schemas/NFe/nfe_v4.00.xsd")) << projeto;

  // A per-process prefix keeps concurrent runs apart, and removing it first clears anything left
  // by an earlier run with the same id.
  const fs::path prefixo = fs::temp_directory_path() / ("vizu-recursos-" + std::to_string(::getpid()));
  fs::remove_all(prefixo);
  fs::create_directories(prefixo / "bin");
  // A bin folder with no share/vizu beside it still falls back to the project's copy.
  EXPECT_EQ(PastaRecursosDoPrograma((prefixo / "bin").string()), projeto);
  fs::create_directories(prefixo / "share/vizu/schemas/NFe");
  EXPECT_EQ(PastaRecursosDoPrograma((prefixo / "bin").string()), (prefixo / "share/vizu").string());
  fs::remove_all(prefixo);

  Ambiente schemas("VIZU_SCHEMAS_DIR");
  schemas.Definir(nullptr);
  EXPECT_EQ(PastaSchemasNFePadrao(), PastaRecursos() + "/schemas/NFe");
  schemas.Definir("/opt/schemas");
  EXPECT_EQ(PastaSchemasNFePadrao(), "/opt/schemas");
}

}  // namespace
}  // namespace vizu
