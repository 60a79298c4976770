// Schema validation of any text against the NF-e schema: a verdict and a
// message, never a crash.
#include <string>

#include "foundation/base/VIZuRecursos.h"
#include "fuzz/FuzzComum.h"
#include "fuzz/Seguranca.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  static const std::string schema = PastaSchemasNFePadrao() + "/nfe_v4.00.xsd";
  TDFeSSL* ssl = &fuzz::Facade();
  std::string erro;
  try {
    ssl->Validar(std::string(fuzz::Texto(dados, tamanho)), schema, erro);
  } catch (const std::exception&) {
  }
  return 0;
}
