// The shipped report layouts: texts embedded at build time from
// resources/layouts (generated there by gerar_layouts.py).
#include "danfe/VIZuLayoutsPadrao.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "danfe/VIZuRelatorio.h"

namespace vizu {
// Accessors for the embedded layout texts, each paired with its file name in kLayouts below.
std::string_view TextoLayoutDANFeRetratoEmbutido();
std::string_view TextoLayoutDANFePaisagemEmbutido();
std::string_view TextoLayoutDANFeSimplificadoEmbutido();
std::string_view TextoLayoutDANFeEventoEmbutido();
std::string_view TextoLayoutDANFeInutilizacaoEmbutido();
}  // namespace vizu

namespace vizu::relatorio {

namespace {

// Pairs a file name with the function that gives its text, so a text is fetched only when
// LayoutPadrao or InstalarLayoutsPadrao asks for it.
struct TLayoutEmbutido {
  std::string_view nome;
  std::string_view (*texto)();
};

// The single list of shipped layouts: lookup, the name list and installation all walk it in this
// order, so a new layout needs an entry here and nowhere else.
const TLayoutEmbutido kLayouts[] = {
    {"DANFeRetrato.fr3", TextoLayoutDANFeRetratoEmbutido},
    {"DANFePaisagem.fr3", TextoLayoutDANFePaisagemEmbutido},
    {"DANFeSimplificado.fr3", TextoLayoutDANFeSimplificadoEmbutido},
    {"DANFeEvento.fr3", TextoLayoutDANFeEventoEmbutido},
    {"DANFeInutilizacao.fr3", TextoLayoutDANFeInutilizacaoEmbutido},
};

}  // namespace

// Linear search on the exact, case-sensitive name: "danferetrato.fr3" finds nothing and gives an
// empty view.
std::string_view LayoutPadrao(std::string_view nomeArquivo) {
  for (const TLayoutEmbutido& l : kLayouts)
    if (l.nome == nomeArquivo) return l.texto();
  return {};
}

const std::vector<std::string_view>& NomesLayoutsPadrao() {
  // Built once, on the first call, from kLayouts in its order.
  static const std::vector<std::string_view> nomes = [] {
    std::vector<std::string_view> v;
    for (const TLayoutEmbutido& l : kLayouts) v.push_back(l.nome);
    return v;
  }();
  return nomes;
}

void InstalarLayoutsPadrao(const std::string& pasta) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error_code overload reports failure instead of throwing, and an existing folder is no
  // error; is_directory catches a path that exists as something other than a folder.
  fs::create_directories(pasta, ec);
  if (ec || !fs::is_directory(pasta))
    throw ERelatorio("Não foi possível criar a pasta de layouts \"" + pasta + "\"" +
                     (ec ? ": " + ec.message() : std::string()));
  // Two random draws go into each temporary name, so installers running at once are unlikely to
  // share a temporary file.
  std::random_device rd;
  for (const TLayoutEmbutido& l : kLayouts) {
    const fs::path destino = fs::path(pasta) / std::string(l.nome);
    // symlink_status makes even a dangling link at the destination count as present, so it is left
    // untouched.
    if (fs::exists(fs::symlink_status(destino))) continue;
    const fs::path temporario = destino.string() + ".tmp" + std::to_string(rd()) + std::to_string(rd());
    const std::string_view texto = l.texto();
    {
      std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
      f.write(texto.data(), static_cast<std::streamsize>(texto.size()));
      f.close();
      // Checked after close, so a failure that only shows when the buffer is flushed is still
      // caught.
      if (!f) {
        fs::remove(temporario, ec);
        throw ERelatorio("Não foi possível gravar o layout \"" + destino.string() + "\"");
      }
    }
    // A file that appeared meanwhile is the user's: it stays.
    if (fs::exists(fs::symlink_status(destino))) {
      fs::remove(temporario, ec);
      continue;
    }
    // The file appears under its real name only once it is written whole.
    fs::rename(temporario, destino, ec);
    if (ec) {
      // A separate error code keeps ec's message for the thrown text.
      std::error_code ignorado;
      fs::remove(temporario, ignorado);
      throw ERelatorio("Não foi possível gravar o layout \"" + destino.string() + "\": " + ec.message());
    }
  }
}

}  // namespace vizu::relatorio
