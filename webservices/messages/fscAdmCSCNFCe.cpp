// The admCscNFCe writer.
#include "webservices/messages/fscAdmCSCNFCe.h"

#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/messages/fscMensagensTextos.h"

namespace vizu {

namespace {
using mensagens::kNamespaceNFe;
}  // namespace

// Both the output text and the alert list are emptied first, so a second call writes one fresh
// request and reports only its own alerts; the return value rests solely on that list.
bool TAdmCSCNFCe::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.clear();

  Gerador.wGrupo(std::string("admCscNFCe xmlns=\"") + kNamespaceNFe + "\" versao=\"" + Versao + "\"");
  Gerador.wCampo(tcStr, "AP03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb), "Identificação do Ambiente");
  Gerador.wCampo(tcStr, "AP04", "indOp", 1, 1, 1, IndOperacaoParaTexto(indOP), "Identificador do Tipo de Operação");
  Gerador.wCampo(tcStr, "AP05", "raizCNPJ", 8, 8, 1, raizCNPJ, "Raiz do CNPJ do Contribuinte");
  // Only a revocation carries the dadosCsc group; a query or a request for a new code sends just
  // the environment, the operation and the CNPJ root.
  if (indOP == ioRevogaCSC) {
    Gerador.wGrupo("dadosCsc");
    // idCsc goes through ZerosAEsquerdaInt at width 6 so that a small id still meets the fixed
    // 6..6 bounds of the field.
    Gerador.wCampo(tcStr, "AP07", "idCsc", 6, 6, 1, ZerosAEsquerdaInt(idCsc, 6), "Identificador do CSC");
    Gerador.wCampo(tcStr, "AP08", "codigoCsc", 16, 16, 1, codigoCsc, "Código do CSC");
    Gerador.wGrupo("/dadosCsc");
  }
  Gerador.wGrupo("/admCscNFCe");
  return Gerador.ListaDeAlertas.empty();
}

std::string TAdmCSCNFCe::ObterNomeArquivo(TDateTime Agora) const {
  // An Agora of 0 stands for the current time; any other value names the file after that moment,
  // so a caller can fix the name in advance.
  return DataHoraParaTextoCompacto(Agora == 0 ? Now() : Agora) + "-ped-csc.xml";
}

}  // namespace vizu
