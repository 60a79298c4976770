// The taxpayer-register query on the NF-e call template.
#include "webservices/services/VIZuNFeCadastro.h"

#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "webservices/integrator/VIZuIntegrador.h"
#include "webservices/messages/fscConsCad.h"

namespace vizu {

// Starts from the cleared state, so the status, layout, file names, configured state code and an
// empty reply reader are in place before any run.
TNFeConsultaCadastro::TNFeConsultaCadastro(TVIZuNFe* AOwner) : TNFeWebService(AOwner) {
  TNFeConsultaCadastro::Clear();
}

// Only a non-empty value empties the other two identifiers; setting an empty IE clears just IE and
// keeps any CNPJ or CPF already set.
void TNFeConsultaCadastro::SetIE(std::string_view valor) {
  if (!valor.empty()) {
    FCNPJ.clear();
    FCPF.clear();
  }
  FIE = std::string(valor);
}

void TNFeConsultaCadastro::SetCNPJ(std::string_view valor) {
  if (!valor.empty()) {
    FIE.clear();
    FCPF.clear();
  }
  FCNPJ = std::string(valor);
}

void TNFeConsultaCadastro::SetCPF(std::string_view valor) {
  if (!valor.empty()) {
    FIE.clear();
    FCNPJ.clear();
  }
  FCPF = std::string(valor);
}

// The state to query and the three identifiers are kept, so a cleared service asks about the same
// taxpayer again; cUF returns to the configured state's code.
void TNFeConsultaCadastro::Clear() {
  TNFeWebService::Clear();
  FPStatus = stNFeCadastro;
  FPLayout = LayNfeCadastro;
  FArqEnv = "ped-cad";
  FArqResp = "cad";
  FverAplic.clear();
  FxMotivo.clear();
  Fversao.clear();
  FcStat = 0;
  FDhCons = 0;
  FcUF = ConfiguracoesNFe().WebServices().UFCodigo();
  // A fresh reader each time, so RetConsCad() then refers to an empty reply.
  FRetConsCad = std::make_unique<TRetConsCad>();
}

// DefinirURL may fill an empty UF from the configuration and PrepararServico may swap the body
// element; when the template raises at any step, both are put back so the next run starts as the
// caller left it.
bool TNFeConsultaCadastro::Executar() {
  const std::string ufAntes = FUF;
  const std::string corpoAntes = FBodyElement;
  try {
    return TNFeWebService::Executar();
  } catch (...) {
    FUF = ufAntes;
    FBodyElement = corpoAntes;
    throw;
  }
}

// For example, UF "mt" with layout 4.00 gives true; the same state under 3.10 gives false.
bool TNFeConsultaCadastro::CorpoMT() const {
  return ConfiguracoesNFe().Geral().VersaoDF >= ve400 && MaiusculasASCII(FUF) == "MT";
}

void TNFeConsultaCadastro::PrepararServico() {
  TNFeWebService::PrepararServico();
  // Kept so EncerrarServico can restore the element after the run.
  FOldBodyElement = FBodyElement;
  if (CorpoMT()) FBodyElement = "consultaCadastro";
}

void TNFeConsultaCadastro::EncerrarServico() {
  TNFeWebService::EncerrarServico();
  FBodyElement = FOldBodyElement;
}

void TNFeConsultaCadastro::DefinirURL() {
  FVersaoServico.clear();
  FURL.clear();
  FServico.clear();
  FSoapAction.clear();
  // The configured state is stored in FUF, so later runs keep it until the caller sets another UF.
  if (FUF.empty()) FUF = ConfiguracoesNFe().WebServices().UF();
  double versao = VersaoDFParaNumero(ConfiguracoesNFe().Geral().VersaoDF);
  NFeOwner()->TVIZuDFe::LerServicoDeParams(NFeOwner()->GetNomeModeloDFe(), MaiusculasASCII(FUF),
                                           ConfiguracoesNFe().WebServices().Ambiente, "NfeConsultaCadastro", versao,
                                           FURL, FServico, FSoapAction);
  FVersaoServico = VersaoComDuasCasas(versao);
}

void TNFeConsultaCadastro::DefinirServicoEAction() {
  // Before 4.00 both names are fixed whatever the table says; from 4.00 the table's names win and
  // the defaults fill only what it left empty.
  if (ConfiguracoesNFe().Geral().VersaoDF < ve400) {
    FServico = PrefixoWsdl() + "CadConsultaCadastro2";
    FSoapAction = FServico;
    return;
  }
  if (FServico.empty()) FServico = PrefixoWsdl() + "CadConsultaCadastro4";
  if (FSoapAction.empty()) FSoapAction = FServico + "/consultaCadastro";
}

void TNFeConsultaCadastro::DefinirDadosMsg() {
  TConsCad cons;
  cons.UF = FUF;
  cons.IE = FIE;
  cons.CNPJ = FCNPJ;
  cons.CPF = FCPF;
  // The message layout is 2.00 whatever the service's version.
  cons.Versao = "2.00";
  AplicarOpcoesGerador(cons.Gerador);
  cons.GerarXML();
  FDadosMsg = cons.Gerador.ArquivoFormatoXML;
  // The authority refuses a request that breaks its layout (no identifier,
  // a state that does not exist): it is not sent.
  std::string msg;
  if (!NFeOwner()->SSL().Validar(FDadosMsg, NFeOwner()->GerarNomeArqSchema(LayNfeCadastro, 2.00), msg))
    throw EVIZuNFeException("Falha na validação dos dados da Consulta Cadastro: " + msg);
  // Wrapped only after validation, so the schema sees the bare request.
  if (CorpoMT()) FDadosMsg = "<nfeDadosMsg>" + FDadosMsg + "</nfeDadosMsg>";
}

void TNFeConsultaCadastro::PrepararIntegrador() {
  TNFeWebService::PrepararIntegrador();
  if (!UsaIntegrador()) return;
  TVIZuIntegrador& integ = *NFeOwner()->Integrador();
  const std::string versao = "versaoDados=" + VersaoDFParaTexto(ConfiguracoesNFe().Geral().VersaoDF);
  bool trocado = false;
  // Every existing versaoDados entry is replaced and one is added when none exists, so the
  // integrator always carries the configured layout version.
  for (std::string& p : integ.Parametros) {
    if (p.starts_with("versaoDados=")) {
      p = versao;
      trocado = true;
    }
  }
  if (!trocado) integ.Parametros.push_back(versao);
  integ.SetNomeMetodo("CadConsultaCadastro2Soap12", ConfiguracoesNFe().WebServices().Ambiente == taHomologacao);
}

std::string TNFeConsultaCadastro::MontarCUFSoap() {
  // Built from FUF, which DefinirURL has already filled when it was empty.
  return "<cUF>" + std::to_string(SiglaUFParaCodigoIBGE(MaiusculasASCII(FUF))) + "</cUF>";
}

bool TNFeConsultaCadastro::TratarResposta() {
  ExtrairMensagem({"consultaCadastro2Result", "nfeResultMsg", "consultaCadastro4Result"});
  ExigirResposta();

  // Entities are decoded before the reader parses the reply.
  FRetConsCad->Leitor.Arquivo =
      ConverterEntidadesXml(FRetWS, TDirecaoEntidades::Decodificar, TCodificacaoOrigem::UTF8);
  FRetConsCad->LerXml();

  Fversao = FRetConsCad->versao;
  FverAplic = FRetConsCad->verAplic;
  FcStat = FRetConsCad->cStat;
  FxMotivo = FRetConsCad->xMotivo;
  FDhCons = FRetConsCad->dhCons;
  FcUF = FRetConsCad->cUF;
  FMsg = FxMotivo;
  // Only 111 and 112 count as success; any other status still fills the fields and the log.
  return FcStat == 111 || FcStat == 112;
}

std::string TNFeConsultaCadastro::TextoDeLog() {
  const TRetConsCad& r = *FRetConsCad;
  return "Versão Layout: " + r.versao + " \r\n" +
         "Versão Aplicativo: " + r.verAplic + " \r\n" +
         "Status Código: " + std::to_string(r.cStat) + " \r\n" +
         "Status Descrição: " + r.xMotivo + " \r\n" +
         "UF: " + CodigoIBGEParaSiglaUF(r.cUF) + " \r\n" +
         "Consulta: " + (r.dhCons == 0 ? std::string() : DataHoraFormatada(r.dhCons, "dd/mm/yyyy hh:nn:ss")) +
         " \r\n";
}

}  // namespace vizu
