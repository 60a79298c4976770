// The raw send's reading of an authority's reply: the SOAP body taken out of
// any text without a crash; and out of a SOAP 1.1 or 1.2 envelope with any
// prefix, exactly the body's content.
//
// Input: raw reply, 0x00, envelope prefix, 0x00, body content.
#include <algorithm>
#include <cctype>
#include <exception>
#include <string>

#include "foundation/util/VIZuUtilStrings.h"
#include "fuzz/FuzzComum.h"
#include "fuzz/Respostas.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/services/VIZuNFeWebServices.h"

namespace {

class Sonda : public vizu::TNFeEnvioWebService {
 public:
  using TNFeEnvioWebService::TNFeEnvioWebService;
  void Ler(std::string resposta) {
    FRetornoWS = std::move(resposta);
    TratarResposta();
  }
};

bool TemBody(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s.find("body") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  static TVIZuNFe* nfe = new TVIZuNFe();
  const auto partes = fuzz::Partes(fuzz::Texto(dados, tamanho), 3);

  try {
    Sonda(nfe).Ler(partes[0]);
  } catch (const std::exception&) {
  }

  // Content that names no other body element comes out whole, trimmed.
  const std::string& conteudo = partes[2];
  if (TemBody(conteudo) || Aparar(conteudo).empty()) return 0;
  const std::string prefixo = fuzz::NomeXml(partes[1]);
  Sonda s(nfe);
  try {
    s.Ler(fuzz::EnvelopeSoap(prefixo, tamanho & 1, conteudo));
  } catch (const std::exception&) {
    fuzz::Falha("o corpo de um envelope não foi encontrado");
  }
  VIZU_FUZZ_EXIGIR(s.RetWS() == Aparar(conteudo));
  return 0;
}
