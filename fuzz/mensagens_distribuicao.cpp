// The readers of the register-query, CSC and distribution replies. The
// input is either a whole reply, or (first byte odd) a document that the
// target packs into a distribution reply itself, so that the document
// readers behind Base64 and compression are reached too. Any text must read
// or be refused, never crash or hang.
#include <zlib.h>

#include <exception>
#include <string>

#include "fuzz/FuzzComum.h"
#include "webservices/security/VIZuDFeSSL.h"
#include "webservices/messages/fscRetAdmCSCNFCe.h"
#include "webservices/messages/fscRetConsCad.h"
#include "webservices/messages/fscRetDistDFeInt.h"

namespace {

std::string Compactar(const std::string& dados) {
  uLongf tamanho = compressBound(static_cast<uLong>(dados.size()));
  std::string saida(tamanho, '\0');
  if (compress2(reinterpret_cast<Bytef*>(saida.data()), &tamanho, reinterpret_cast<const Bytef*>(dados.data()),
                static_cast<uLong>(dados.size()), 1) != Z_OK)
    return {};
  saida.resize(tamanho);
  return saida;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  std::string texto(fuzz::Texto(dados, tamanho));
  if (tamanho >= 2 && dados[0] % 2 == 1) {
    static const char* const kSchemas[] = {"resNFe_v1.01.xsd", "resEvento_v1.01.xsd", "procNFe_v4.00.xsd",
                                           "procEventoNFe_v1.00.xsd", "resXYZ_v1.00.xsd"};
    const char* schema = kSchemas[dados[1] % 5];
    texto = "<retDistDFeInt versao=\"1.01\"><cStat>138</cStat><loteDistDFeInt><docZip NSU=\"000000000000001\" "
            "schema=\"" + std::string(schema) + "\">" + EncodeBase64(Compactar(texto.substr(2))) +
            "</docZip></loteDistDFeInt></retDistDFeInt>";
  }
  try {
    TRetDistDFeInt r;
    r.Leitor.Arquivo = texto;
    r.LerXml();
  } catch (const std::exception&) {
  }
  try {
    TRetConsCad r;
    r.Leitor.Arquivo = texto;
    r.LerXml();
  } catch (const std::exception&) {
  }
  try {
    TRetAdmCSCNFCe r;
    r.Leitor.Arquivo = texto;
    r.LerXml();
  } catch (const std::exception&) {
  }
  return 0;
}
