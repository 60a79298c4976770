// The protocol-query request writer.
#include "webservices/messages/fscConsSitNFe.h"

#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/messages/fscMensagensTextos.h"

namespace vizu {

namespace {
using mensagens::kNamespaceNFe;
}  // namespace

// Output and alerts are emptied first, so each call writes one request and reports only its own
// alerts.
bool TConsSitNFe::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.clear();
  Gerador.wGrupo(std::string("consSitNFe xmlns=\"") + kNamespaceNFe + "\" versao=\"" + Versao + "\"");
  Gerador.wCampo(tcStr, "EP03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb), "Identificação do Ambiente");
  // The service text is fixed and exactly 9 characters, matching the 9..9 bounds.
  Gerador.wCampo(tcStr, "EP04", "xServ", 9, 9, 1, "CONSULTAR", "Descrição do serviço");
  // The key is written as tcEsp with fixed 44..44 bounds; unlike the event writer, no check-digit
  // test is made here.
  Gerador.wCampo(tcEsp, "EP05", "chNFe", 44, 44, 1, chNFe, "Chave da NFe");
  Gerador.wGrupo("/consSitNFe");
  return Gerador.ListaDeAlertas.empty();
}

// Only the key's digits are kept, so characters from outside cannot lead the file name elsewhere.
std::string TConsSitNFe::ObterNomeArquivo() const { return SomenteDigitos(chNFe) + "-ped-sit.xml"; }

}  // namespace vizu
