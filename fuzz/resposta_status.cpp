// The status service's reading of an authority's reply: any body text goes
// through the same steps as a real reply (result element, prefixes dropped,
// entities decoded, retConsStatServ read) without a crash; and a well-formed
// reply in a SOAP 1.1 or 1.2 envelope with any prefix gives its status.
//
// Input: raw reply, 0x00, envelope prefix, 0x00, status text.
#include <cstdlib>
#include <exception>
#include <string>

#include "fuzz/FuzzComum.h"
#include "fuzz/Respostas.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/services/VIZuNFeWebServices.h"
#include "webservices/messages/fscRetConsStatServ.h"

namespace {

// The reply step alone, on a reply body given as if it had arrived.
class Sonda : public vizu::TNFeStatusServico {
 public:
  using TNFeStatusServico::TNFeStatusServico;
  bool Ler(std::string resposta) {
    FRetornoWS = std::move(resposta);
    return TratarResposta();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  static TVIZuNFe* nfe = new TVIZuNFe();
  const auto partes = fuzz::Partes(fuzz::Texto(dados, tamanho), 3);

  try {
    Sonda(nfe).Ler(partes[0]);
  } catch (const std::exception&) {
  }
  try {
    TRetConsStatServ ret;
    ret.Leitor.Arquivo = partes[0];
    ret.LerXml();
  } catch (const std::exception&) {
  }

  // A genuine reply, wrapped in an envelope with the prefix given.
  const std::string prefixo = fuzz::NomeXml(partes[1]);
  const bool soap11 = !partes[2].empty() && (partes[2][0] & 1);
  const int cStat = 100 + static_cast<int>(tamanho % 900);
  const std::string xMotivo = fuzz::NomeXml(partes[2]);
  const std::string resposta = fuzz::EnvelopeSoap(
      prefixo, soap11,
      "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
      "<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
      "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
          "</xMotivo><cUF>35</cUF><dhRecbto>2024-03-10T12:00:00-03:00</dhRecbto><tMed>1</tMed></retConsStatServ>"
          "</nfeResultMsg>");
  Sonda s(nfe);
  bool emOperacao = false;
  try {
    emOperacao = s.Ler(resposta);
  } catch (const std::exception&) {
    fuzz::Falha("uma resposta bem formada não foi lida");
  }
  VIZU_FUZZ_EXIGIR(s.cStat() == cStat);
  VIZU_FUZZ_EXIGIR(emOperacao == (cStat == 107));
  VIZU_FUZZ_EXIGIR(s.xMotivo() == xMotivo);
  VIZU_FUZZ_EXIGIR(s.cUF() == 35);
  return 0;
}
