// The NF-e TXT reader on any lines: every note of the file read, or an
// exception naming the line, never a crash or a hang.
#include <deque>
#include <exception>
#include <string>

#include "document/fscNFe.h"
#include "fuzz/FuzzComum.h"
#include "interchange/fscNFeRTXT.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  std::string_view texto = fuzz::Texto(dados, tamanho);
  TNFe nfe;
  std::deque<TNFe> outras;
  TNFeRTXT leitor(nfe);
  leitor.NovaNota = [&outras]() -> TNFe& { return outras.emplace_back(); };
  while (!texto.empty()) {
    const std::size_t k = texto.find('\n');
    leitor.ConteudoArquivo.emplace_back(texto.substr(0, k));
    if (k == std::string_view::npos) break;
    texto.remove_prefix(k + 1);
  }
  try {
    leitor.LerTxt();
  } catch (const std::exception&) {
  }
  return 0;
}
