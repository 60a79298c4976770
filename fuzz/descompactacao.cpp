// Decompression of gzip, zlib and zip data: any bytes give the content or
// EErroDescompactacao, never more than the size cap.
#include "foundation/util/VIZuUtilFilesIO.h"
#include "fuzz/FuzzComum.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  try {
    const AnsiString r = DescompactarTexto(fuzz::Texto(dados, tamanho), 1 << 20);
    VIZU_FUZZ_EXIGIR(r.size() <= (1u << 20));
  } catch (const EErroDescompactacao&) {
  }
  return 0;
}
