// The notes collection loading any bytes as one or more documents: it may
// not crash, hang or read out of bounds; a document that fails to read
// raises and leaves no note behind.
#include <exception>

#include "fuzz/FuzzComum.h"
#include "webservices/component/VIZuNFe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  static TVIZuNFe componente;
  TNotasFiscais& notas = componente.NotasFiscais();
  notas.Clear();
  const std::string_view texto = fuzz::Texto(dados, tamanho);
  // The first byte chooses whether each note is written again after reading.
  const bool gerar = tamanho > 0 && (dados[0] & 1) != 0;
  try {
    const bool lido = notas.LoadFromString(texto, gerar);
    VIZU_FUZZ_EXIGIR(lido == (notas.Count() > 0));
  } catch (const std::exception&) {
  }
  for (int i = 0; i < notas.Count(); ++i) VIZU_FUZZ_EXIGIR(!notas[i]->XMLOriginal().empty());
  return 0;
}
