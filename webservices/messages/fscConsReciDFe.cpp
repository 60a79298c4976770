// The receipt query writer.
#include "webservices/messages/fscConsReciDFe.h"

#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

TConsReciDFe::TConsReciDFe(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg)
    : Versao(std::move(AVersao)), NameSpace(std::move(ANameSpace)), tagGrupoMsg(std::move(AtagGrupoMsg)) {}

bool TConsReciDFe::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.clear();
  // NameSpace is pasted in whole, so it must already be a complete attribute; tagGrupoMsg finishes
  // both the opening and the closing tag names, so "NFe" gives consReciNFe on each side.
  Gerador.wGrupo("consReci" + tagGrupoMsg + " " + NameSpace + " versao=\"" + Versao + "\"");
  Gerador.wCampo(tcStr, "BP03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb), "Identificação do Ambiente");
  // The receipt number goes out as tcEsp with fixed 15..15 bounds; a receipt of another length is
  // left to the generator to report.
  Gerador.wCampo(tcEsp, "BP04", "nRec", 15, 15, 1, nRec, "Numero do recibo");
  Gerador.wGrupo("/consReci" + tagGrupoMsg);
  return Gerador.ListaDeAlertas.empty();
}

// Non-digits are dropped from nRec, so separators or path characters in the receipt cannot reach
// the file name.
std::string TConsReciDFe::ObterNomeArquivo() const { return SomenteDigitos(nRec) + "-ped-rec.xml"; }

}  // namespace vizu
