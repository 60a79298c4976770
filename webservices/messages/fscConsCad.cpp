// The ConsCad writer.
#include "webservices/messages/fscConsCad.h"

#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/messages/fscMensagensTextos.h"

namespace vizu {

namespace {
using mensagens::kNamespaceNFe;
}  // namespace

// Output and alerts are emptied first, so each call writes one request and reports only its own
// alerts.
bool TConsCad::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.clear();

  Gerador.wGrupo(std::string("ConsCad xmlns=\"") + kNamespaceNFe + "\" versao=\"" + Versao + "\"");
  Gerador.wGrupo("infCons");
  // The service text is fixed and exactly 8 characters, matching the 8..8 bounds.
  Gerador.wCampo(tcStr, "GP04", "xServ", 8, 8, 1, "CONS-CAD", "Descrição do serviço");
  // State abbreviations are upper case in the layout; "mt" asks for MT.
  Gerador.wCampo(tcStr, "GP05", "UF", 2, 2, 1, MaiusculasASCII(Aparar(UF)), "Sigla da UF");
  // Only one identifier is ever written, IE before CNPJ before CPF; when all three are empty no
  // identifier call is made and the group holds just xServ and UF.
  if (!IE.empty()) {
    Gerador.wCampo(tcStr, "GP06", "IE", 2, 14, 1, IE, "Inscrição Estadual");
  } else if (!CNPJ.empty()) {
    Gerador.wCampoCNPJCPF("GP07", "CNPJ", CNPJ);
  } else if (!CPF.empty()) {
    Gerador.wCampoCNPJCPF("GP08", "CPF", CPF);
  }
  Gerador.wGrupo("/infCons");
  Gerador.wGrupo("/ConsCad");
  return Gerador.ListaDeAlertas.empty();
}

}  // namespace vizu
