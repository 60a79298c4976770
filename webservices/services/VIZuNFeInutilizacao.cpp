// The number-voiding service on the call template: address by model and
// configured state, the signed request (refused when its writer objects),
// the reply and the voiding document.
#include "webservices/services/VIZuNFeInutilizacao.h"

#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "webservices/integrator/VIZuIntegrador.h"
#include "webservices/messages/VIZuNFeXmlElementos.h"
#include "webservices/messages/fscInutNFe.h"
#include "webservices/messages/fscRetInutNFe.h"

namespace vizu {

TNFeInutilizacao::TNFeInutilizacao(TVIZuNFe* AOwner) : TNFeWebService(AOwner) { TNFeInutilizacao::Clear(); }

void TNFeInutilizacao::Clear() {
  TNFeWebService::Clear();
  FPStatus = stNFeInutilizacao;
  FPLayout = LayNfeInutilizacao;
  FArqEnv = "ped-inu";
  FArqResp = "inu";
  FverAplic.clear();
  FxMotivo.clear();
  Fversao.clear();
  Protocolo.clear();
  FXML_ProcInutNFe.clear();
  NomeArquivo.clear();
  FSemComprovante = false;
  FcStat = 0;
  FdhRecbto = 0;
  FTpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  FcUF = ConfiguracoesNFe().WebServices().UFCodigo();
}

void TNFeInutilizacao::SetJustificativa(const std::string& valor) {
  const std::string texto = Aparar(valor);
  if (texto.empty())
    GerarException("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
  if (Utf8ParaCodigos(texto).size() < 15)
    GerarException(
        "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres");
  FJustificativa = texto;
}

void TNFeInutilizacao::DefinirURL() {
  FVersaoServico.clear();
  FURL.clear();
  const std::string modelo = std::to_string(Modelo);
  bool ok = false;
  const TfscModeloDF modeloDF = TextoParaModeloDF(ok, modelo);
  if (!ok || (modelo != "55" && modelo != "65")) throw EVIZuNFeException("Modelo Inválido: " + modelo);

  const TConfiguracoesNFe& conf = ConfiguracoesNFe();
  double versao = VersaoDFParaNumero(conf.Geral().VersaoDF);
  NFeOwner()->LerServicoDeParams(ModeloDFParaNome(modeloDF), conf.WebServices().UF(), conf.WebServices().Ambiente,
                                 LayOutParaServico(LayNfeInutilizacao), versao, FURL, FServico, FSoapAction);
  FVersaoServico = VersaoComDuasCasas(versao);
}

void TNFeInutilizacao::DefinirServicoEAction() {
  const TGeralConfNFe& geral = ConfiguracoesNFe().Geral();
  if (geral.VersaoDF >= ve400) {
    if (FServico.empty()) FServico = PrefixoWsdl() + "NFeInutilizacao4";
    if (FSoapAction.empty()) FSoapAction = FServico + "/nfeInutilizacaoNF";
    return;
  }
  if (ConfiguracoesNFe().WebServices().UFCodigo() == 29 && Modelo == 55 && geral.VersaoDF == ve310 &&
      geral.FormaEmissao() == teNormal) {
    if (FServico.empty()) FServico = PrefixoWsdl() + "NfeInutilizacao";
    FSoapAction = FServico + "/NfeInutilizacao";
  } else {
    FServico = PrefixoWsdl() + "NfeInutilizacao2";
    FSoapAction = FServico;
  }
}

void TNFeInutilizacao::DefinirDadosMsg() {
  TinutNFe inut;
  AplicarOpcoesGerador(inut.Gerador);
  inut.tpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  inut.cUF = ConfiguracoesNFe().WebServices().UFCodigo();
  inut.ano = Ano;
  inut.CNPJ = CNPJ;
  inut.modelo = Modelo;
  inut.serie = Serie;
  inut.nNFIni = NumeroInicial;
  inut.nNFFin = NumeroFinal;
  inut.xJust = FJustificativa;
  inut.Versao = FVersaoServico;
  // A request that breaks the layout's rules is refused by the authority,
  // or (a series above 999 in the Id) voids numbers of another series: it
  // is not sent.
  if (!inut.GerarXML())
    throw EVIZuNFeException("Falha na validação dos dados da Inutilização: " + TextoDosAlertas(inut.Gerador));

  AssinarDadosMsg(inut.Gerador.ArquivoFormatoXML, "inutNFe", "infInut",
                  "Falha ao assinar Inutilização Nota Fiscal Eletrônica ");
  ID = inut.ID;
}

void TNFeInutilizacao::PrepararIntegrador() {
  TNFeWebService::PrepararIntegrador();
  DefinirVersaoDadosIntegrador(VersaoDFParaTexto(ConfiguracoesNFe().Geral().VersaoDF));
  NFeOwner()->Integrador()->SetNomeMetodo("NfeInutilizacao2Soap12",
                                          ConfiguracoesNFe().WebServices().Ambiente == taHomologacao);
}

bool TNFeInutilizacao::TratarResposta() {
  ExtrairMensagem({"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult", "nfeResultMsg"});
  ExigirResposta();

  // The reader decodes the entities of each value itself.
  TRetInutNFe ret;
  ret.Leitor.Arquivo = FRetWS;
  // A result element without a readable answer says nothing of the range.
  if (!ret.LerXml() || ret.cStat == 0) RecusarRespostaIlegivel();

  TomarCampos(ret);

  TArquivosConfNFe& arquivos = ConfiguracoesNFe().Arquivos();
  std::string pasta = arquivos.GetPathInu(arquivos.SepararPorCNPJ ? SomenteDigitos(CNPJ) : "", "");
  if (pasta.empty() || pasta.back() != '/') pasta += '/';
  const std::string nome = pasta + PrefixoArquivo() + "-procInutNFe.xml";
  if (FcStat == 563) {
    // The range voided before: when that was our request and we hold its
    // proof (the authority's 102), the proof stands and answers. Otherwise
    // the numbers are voided at the authority and the protocol is not held
    // here; the 563 is no proof and is not saved as one.
    NomeArquivo = nome;
    if (AdotarComprovanteSalvo()) return true;
    NomeArquivo.clear();
    FSemComprovante = true;
    return false;
  }
  if (FcStat == 102) {
    // The signed request and the reply element, each as it was (the
    // authority's signature stays verifiable).
    std::string retorno;
    for (const std::string& e : ElementosXml(FRetornoWS, "retInutNFe")) retorno += e;
    if (retorno.empty()) retorno = RetirarDeclaracaoXml(FRetWS);
    FXML_ProcInutNFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"" + FVersaoServico +
                       "\" xmlns=\"" + NFeOwner()->GetNameSpaceURI() + "\">" + RetirarDeclaracaoXml(FDadosMsg) +
                       retorno + "</ProcInutNFe>";
    NomeArquivo = nome;
    if (arquivos.Salvar) {
      if (!NFeOwner()->Gravar(NomeArquivo, FXML_ProcInutNFe, "", true))
        throw EVIZuDFeFalhaTratada("Erro ao salvar.\r\n" + NomeArquivo);
    }
  }
  return FcStat == 102;
}

void TNFeInutilizacao::TomarCampos(const TRetInutNFe& ret) {
  Fversao = ret.versao;
  FTpAmb = ret.tpAmb;
  FverAplic = ret.verAplic;
  FcStat = ret.cStat;
  FxMotivo = ret.xMotivo;
  FcUF = ret.cUF;
  FdhRecbto = ret.dhRecbto;
  Protocolo = ret.nProt;
  FMsg = FxMotivo;
}

bool TNFeInutilizacao::AdotarComprovanteSalvo() {
  const std::string salvo = ConteudoSalvo(NomeArquivo);
  TRetInutNFe comprovante;
  comprovante.Leitor.Arquivo = salvo;
  // The same range (the request's Id) and the authority's grant.
  if (salvo.empty() || !comprovante.LerXml() || comprovante.cStat != 102 ||
      SomenteDigitos(comprovante.Id) != SomenteDigitos(ID))
    return false;
  FXML_ProcInutNFe = salvo;
  TomarCampos(comprovante);
  return true;
}

std::string TNFeInutilizacao::TextoDeLog() {
  return "Versão Layout: " + Fversao + " \r\n" +
         "Ambiente: " + TipoAmbienteParaTexto(FTpAmb) + " \r\n" +
         "Versão Aplicativo: " + FverAplic + " \r\n" +
         "Status Código: " + std::to_string(FcStat) + " \r\n" +
         "Status Descrição: " + FxMotivo + " \r\n" +
         "UF: " + CodigoUFParaSiglaUF(FcUF) + " \r\n" +
         "Recebimento: " + (FdhRecbto == 0 ? std::string() : DataHoraFormatada(FdhRecbto, "dd/mm/yyyy hh:nn:ss")) +
         " \r\n";
}

std::string TNFeInutilizacao::PrefixoArquivo() { return Aparar(SomenteDigitos(ID)); }

}  // namespace vizu
