// The writer as one whole: the kitchen-sink document against its golden XML,
// TXT and alert files; a clean document against the official schema; the
// records of the TXT layout that no writer group fills.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "document/NFeKitchenSink.h"
#include "document/NFeWTrechos.h"
#include "document/fscNFe.h"
#include "document/fscNFeW.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using testes::GerarNFeW;
using testes::Trecho;

// ---- files ----------------------------------------------------------------------------------

fs::path PastaGolden() { return fs::path(VIZU_TEST_SOURCE_DIR) / "tests/document/golden"; }

std::string LerArquivo(const fs::path& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Compares with the golden file; with VIZU_REGRAVAR_GOLDEN set in the
// environment the file is rewritten instead (review the diff before
// committing it).
void CompararComGolden(const std::string& nome, const std::string& obtido) {
  const fs::path caminho = PastaGolden() / nome;
  if (std::getenv("VIZU_REGRAVAR_GOLDEN") != nullptr) {
    fs::create_directories(caminho.parent_path());
    std::ofstream(caminho, std::ios::binary) << obtido;
    return;
  }
  ASSERT_TRUE(fs::exists(caminho)) << caminho;
  EXPECT_EQ(LerArquivo(caminho), obtido) << "golden file " << caminho;
}

std::string Juntar(const ListaDeTextos& linhas) {
  std::string r;
  for (const auto& l : linhas) r += l + "\n";
  return r;
}

// ---- kitchen sink ------------------------------------------------------------------------

void ConfigurarKitchenSink(TNFeW& w) {
  w.IdCSRT = testes::kKitchenSinkIdCSRT;
  w.CSRT = testes::kKitchenSinkCSRT;
}

TEST(NFeWGerarXml, KitchenSinkXmlGolden) {
  testes::RelogioKitchenSink relogio;
  TNFe nfe;
  testes::PreencherNFeKitchenSink(nfe);
  const auto s = GerarNFeW(nfe, [](TNFeW& w) {
    ConfigurarKitchenSink(w);
    w.Gerador.Opcoes.IdentarXML = true;  // one element per line: readable diffs
  });
  CompararComGolden("NFeKitchenSink.xml", s.xml);
  CompararComGolden("NFeKitchenSink.alertas.txt", Juntar(s.alertas));
}

TEST(NFeWGerarXml, KitchenSinkTxtGolden) {
  testes::RelogioKitchenSink relogio;
  TNFe nfe;
  testes::PreencherNFeKitchenSink(nfe);
  const auto s = GerarNFeW(nfe, [](TNFeW& w) {
    ConfigurarKitchenSink(w);
    w.Opcoes.GerarTXTSimultaneamente = true;
  });
  ASSERT_FALSE(s.txt.empty());
  CompararComGolden("NFeKitchenSink.txt", s.txt);
}

}  // namespace
}  // namespace vizu
