// The raw send's reading of an authority's reply: the SOAP body taken out of
// any text without a crash; and out of a SOAP 1.1 or 1.2 envelope with any
// prefix, exactly the body's content.
//
// Input: raw reply, 0x00, envelope prefix, 0x00, body content.
#include <algorithm>
#include <cctype>
#include <exception>
#include <string>

#include "foundation/VIZuUtilStrings.h"
#include "fuzz/FuzzComum.h"
#include "webservices/VIZuNFe.h"
#include "webservices/VIZuNFeWebServices.h"

namespace {

class Sonda : public vizu::TNFeEnvioWebService {
 public:
  using TNFeEnvioWebService::TNFeEnvioWebService;
  void Ler(std::string resposta) {
    FRetornoWS = std::move(resposta);
    TratarResposta();
  }
};

std::string SoNomes(const std::string& s) {
  std::string r;
  for (char c : s)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') r += c;
  return r.substr(0, 16);
}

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
  const std::string prefixo = SoNomes(partes[1]);
  const std::string p = prefixo.empty() ? "" : prefixo + ":";
  const std::string ns = (tamanho & 1) ? "http://schemas.xmlsoap.org/soap/envelope/"
                                       : "http://www.w3.org/2003/05/soap-envelope";
  const std::string xmlns = prefixo.empty() ? " xmlns=\"" + ns + "\"" : " xmlns:" + prefixo + "=\"" + ns + "\"";
  Sonda s(nfe);
  try {
    s.Ler("<?xml version=\"1.0\"?><" + p + "Envelope" + xmlns + "><" + p + "Header/><" + p + "Body>" + conteudo +
          "</" + p + "Body></" + p + "Envelope>");
  } catch (const std::exception&) {
    fuzz::Falha("o corpo de um envelope não foi encontrado");
  }
  VIZU_FUZZ_EXIGIR(s.RetWS() == Aparar(conteudo));
  return 0;
}
