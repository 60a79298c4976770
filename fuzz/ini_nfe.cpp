// The NF-e INI import on any INI text: the note filled, or an exception
// with the note left as it was.
#include <exception>
#include <string>

#include "document/fscNFe.h"
#include "fuzz/FuzzComum.h"
#include "interchange/NFeIni.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  // Only INI text itself: anything else would be taken for a file name.
  const std::string texto = "[infNFe]\n=\n" + std::string(fuzz::Texto(dados, tamanho));
  TNFe nfe;
  try {
    LerNFeIni(nfe, texto, TConfiguracaoNFeIni{});
  } catch (const std::exception&) {
    return 0;
  }
  try {
    GerarNFeIni(nfe, TConfiguracaoNFeIni{});
  } catch (const std::exception&) {
  }
  return 0;
}
