// The CSC administration on the NF-e call template.
#include "webservices/services/VIZuNFeAdmCSC.h"

#include "foundation/util/VIZuUtilXMLHTML.h"
#include "webservices/messages/fscAdmCSCNFCe.h"

namespace vizu {

// Clear is called by its qualified name, so a new object starts with this service's status,
// layout, file names and an empty reply object.
TAdministrarCSCNFCe::TAdministrarCSCNFCe(TVIZuNFe* AOwner) : TNFeWebService(AOwner) {
  TAdministrarCSCNFCe::Clear();
}

// Each call replaces the reply object, so a later TratarResposta never reads fields left by an
// earlier answer. Requests are saved as "ped-csc" files and replies as "csc" files.
void TAdministrarCSCNFCe::Clear() {
  TNFeWebService::Clear();
  FPStatus = stAdmCSCNFCe;
  FPLayout = LayAdministrarCSCNFCe;
  FArqEnv = "ped-csc";
  FArqResp = "csc";
  FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
}

void TAdministrarCSCNFCe::DefinirServicoEAction() {
  FServico = PrefixoWsdl() + "CscNFCe";
  FSoapAction = FServico + "/admCscNFCe";
}

void TAdministrarCSCNFCe::DefinirDadosMsg() {
  TAdmCSCNFCe adm;
  adm.tpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  adm.raizCNPJ = RaizCNPJ;
  adm.indOP = indOP;
  adm.idCsc = idCsc;
  adm.codigoCsc = codigoCsc;
  adm.Versao = FVersaoServico;
  AplicarOpcoesGerador(adm.Gerador);
  adm.GerarXML();
  FDadosMsg = adm.Gerador.ArquivoFormatoXML;
}

bool TAdministrarCSCNFCe::TratarResposta() {
  // The message is taken from the first non-empty of these two result elements.
  ExtrairMensagem({"cscNFCeResult", "nfeResultMsg"});
  ExigirResposta();
  // The message's XML entities are decoded from UTF-8 before the reader parses it.
  FretAdmCSCNFCe->Leitor.Arquivo =
      ConverterEntidadesXml(FRetWS, TDirecaoEntidades::Decodificar, TCodificacaoOrigem::UTF8);
  FretAdmCSCNFCe->LerXml();
  FMsg = FretAdmCSCNFCe->xMotivo;
  const int c = FretAdmCSCNFCe->cStat;
  // Only a status from 150 to 153 counts as success: 151 gives true, while 149 or 154 give false.
  // Msg holds xMotivo either way.
  return c >= 150 && c <= 153;
}

std::string TAdministrarCSCNFCe::TextoDeLog() {
  const TRetAdmCSCNFCe& r = *FretAdmCSCNFCe;
  return "Versão Layout: " + r.versao + " \r\n" +
         "Ambiente: " + TipoAmbienteParaTexto(r.tpAmb) + " \r\n" +
         "Status Código: " + std::to_string(r.cStat) + " \r\n" +
         "Status Descrição: " + r.xMotivo + " \r\n";
}

std::string TAdministrarCSCNFCe::TextoDeErro(const std::exception&) {
  return "WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace vizu
