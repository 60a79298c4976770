// Signature verification of any text: true or false with a message (or an
// exception), never a crash.
#include <string>

#include "fuzz/FuzzComum.h"
#include "fuzz/Seguranca.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  TDFeSSL* ssl = &fuzz::Facade();
  std::string erro;
  try {
    ssl->VerificarAssinatura(std::string(fuzz::Texto(dados, tamanho)), erro, "infNFe");
    ssl->VerificarAssinatura(std::string(fuzz::Texto(dados, tamanho)), erro, "");
  } catch (const std::exception&) {
  }
  return 0;
}
