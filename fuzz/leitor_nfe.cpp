// The NF-e reader on any bytes, and the written copy of what it read read
// again: neither may crash, hang or read out of bounds; failures are
// exceptions.
#include <exception>

#include "document/fscNFe.h"
#include "document/fscNFeR.h"
#include "document/fscNFeW.h"
#include "fuzz/FuzzComum.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  TNFe nfe;
  try {
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = std::string(fuzz::Texto(dados, tamanho));
    leitor.LerXml();
  } catch (const std::exception&) {
    return 0;
  }
  std::string escrito;
  try {
    TNFeW escritor(nfe);
    escritor.GerarXml();
    escrito = escritor.Gerador.ArquivoFormatoXML;
  } catch (const std::exception&) {
    return 0;
  }
  try {
    TNFe copia;
    TNFeR leitor(copia);
    leitor.Leitor.Arquivo = escrito;
    leitor.LerXml();
  } catch (const std::exception&) {
  }
  return 0;
}
