// The protocol query on the call template: the consSitNFe request, the
// reply read by its reader, the protocol (or the cancellation) chosen, and
// the loaded note brought up to date. The pieces of the reply that join the
// saved documents (protNFe, each procEventoNFe) are taken with the parser,
// as the authority wrote them.
#include "webservices/services/VIZuNFeConsulta.h"

#include <filesystem>

#include "document/fscNFe.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "webservices/integrator/VIZuIntegrador.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"
#include "webservices/messages/VIZuNFeXmlElementos.h"
#include "webservices/messages/fscConsSitNFe.h"

namespace vizu {

namespace {
// Prefixed to each document this service builds (the NFeDFe bundle and each event document).
constexpr const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
}  // namespace

// The collection is held by reference, so it must outlive the service.
TNFeConsulta::TNFeConsulta(TVIZuNFe* AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais) {
  TNFeConsulta::Clear();
}

TNFeConsulta::~TNFeConsulta() = default;

// The key is not emptied, so a cleared service queries the same note again; the reply reader is
// replaced by an empty one.
void TNFeConsulta::Clear() {
  TNFeWebService::Clear();
  FPStatus = stNFeConsulta;
  FPLayout = LayNfeConsulta;
  FArqEnv = "ped-sit";
  FArqResp = "sit";
  FverAplic.clear();
  FXMotivo.clear();
  FProtocolo.clear();
  Fversao.clear();
  FRetNFeDFe.clear();
  FEventos.clear();
  FcStat = 0;
  FDhRecbto = 0;
  FTpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  FcUF = ConfiguracoesNFe().WebServices().UFCodigo();
  FRetorno = std::make_unique<TRetConsSitNFe>();
}

// Non-digits are stripped before validation; an invalid key raises and leaves the previous key in
// place.
void TNFeConsulta::SetNFeChave(const std::string& valor) {
  if (valor == FNFeChave) return;
  const std::string digitos = SomenteDigitos(valor);
  if (!ChaveAcessoValida(digitos)) throw EVIZuNFeException("Chave \"" + valor + "\" inválida.");
  FNFeChave = digitos;
}

void TNFeConsulta::DefinirURL() {
  FVersaoServico.clear();
  FURL.clear();
  const TConfiguracoesNFe& conf = ConfiguracoesNFe();
  // The model and the authority's state both come from the key, not from the configuration.
  const std::string modelo = ModeloDFParaNome(ModeloPorChave(FNFeChave));
  FcUF = CodigoUFDaChave(FNFeChave);
  double versao = VersaoDFParaNumero(conf.Geral().VersaoDF);
  // The first loaded note's environment wins over the configured one.
  FTpAmb = FNotasFiscais.Count() > 0 ? FNotasFiscais.Items(0)->NFe().Ide.tpAmb : conf.WebServices().Ambiente;
  // The service of the note's own emission form, as its key says.
  NFeOwner()->LerServicoDeParams(modelo, UFDoAutorizador(FcUF, FormaEmissaoDaChave(FNFeChave)), FTpAmb, LayOutParaServico(LayNfeConsulta), versao, FURL, FServico,
                                 FSoapAction);
  FVersaoServico = VersaoComDuasCasas(versao);
}

// Before 4.00, state code 29 with NF-e layout 3.10 and a key of normal emission uses NfeConsulta;
// every other case uses NfeConsulta2.
void TNFeConsulta::DefinirServicoEAction() {
  const TGeralConfNFe& geral = ConfiguracoesNFe().Geral();
  if (geral.VersaoDF < ve400) {
    if (ConfiguracoesNFe().WebServices().UFCodigo() == 29 && geral.ModeloDF() == moNFe && geral.VersaoDF == ve310 &&
        FormaEmissaoDaChave(FNFeChave) == teNormal)
      FServico = PrefixoWsdl() + "NfeConsulta";
    else
      FServico = PrefixoWsdl() + "NfeConsulta2";
    FSoapAction = FServico;
    return;
  }
  if (FServico.empty()) FServico = PrefixoWsdl() + "NFeConsultaProtocolo4";
  if (FSoapAction.empty()) FSoapAction = FServico + "/nfeConsultaNF";
}

void TNFeConsulta::DefinirDadosMsg() {
  TConsSitNFe cons;
  cons.tpAmb = FTpAmb;
  cons.chNFe = FNFeChave;
  // The request carries the service version that DefinirURL set, so that step must run first.
  cons.Versao = FVersaoServico;
  AplicarOpcoesGerador(cons.Gerador);
  cons.GerarXML();
  FDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

void TNFeConsulta::PrepararIntegrador() {
  TNFeWebService::PrepararIntegrador();
  DefinirVersaoDadosIntegrador(VersaoDFParaTexto(ConfiguracoesNFe().Geral().VersaoDF));
  NFeOwner()->Integrador()->SetNomeMetodo("NfeConsulta2Soap12",
                                          ConfiguracoesNFe().WebServices().Ambiente == taHomologacao);
}

std::string TNFeConsulta::MontarCUFSoap() { return "<cUF>" + std::to_string(FcUF) + "</cUF>"; }

// Request and reply files are named after the key.
std::string TNFeConsulta::PrefixoArquivo() { return Aparar(FNFeChave); }

bool TNFeConsulta::TratarResposta() {
  ExtrairMensagem({"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"});
  ExigirResposta();

  // The reader decodes the entities of each value itself.
  TRetConsSitNFe& ret = *FRetorno;
  ret.Leitor.Arquivo = FRetWS;
  ret.LerXml();

  Fversao = ret.versao;
  FTpAmb = ret.tpAmb;
  FverAplic = ret.verAplic;
  FcStat = ret.cStat;
  FXMotivo = ret.xMotivo;
  FcUF = ret.cUF;
  FMsg = FXMotivo;

  // Precedence: the old cancellation reply first, then each cancellation event overwrites it; the
  // authorisation protocol is used only when neither was found. For example, a reply holding
  // protNFe and a cancellation event reports the event's nProt and xMotivo.
  bool cancelada = false;
  if (ret.retCancNFe.cStat > 0) {
    cancelada = true;
    FProtocolo = ret.retCancNFe.nProt;
    FDhRecbto = ret.retCancNFe.dhRecbto;
    FMsg = ret.xMotivo;
  }
  // The last cancellation among the events wins.
  for (int i = 0; i < ret.procEventoNFe.Count(); ++i) {
    const TRetEventoNFe& ev = ret.procEventoNFe.Items(i)->RetEventoNFe;
    for (int k = 0; k < ev.retEvento.Count(); ++k) {
      const TRetInfEvento& r = ev.retEvento.Items(k)->RetInfEvento;
      if (r.tpEvento != teCancelamento && r.tpEvento != teCancSubst) continue;
      cancelada = true;
      FProtocolo = r.nProt;
      FDhRecbto = r.dhRegEvento;
      FMsg = r.xMotivo;
    }
  }
  if (!cancelada && !ret.protNFe.nProt.empty()) {
    FProtocolo = ret.protNFe.nProt;
    FDhRecbto = ret.protNFe.dhRecbto;
    FMsg = ret.protNFe.xMotivo;
  }

  // Any status that is neither processed nor cancelled stops here, with the fields filled and no
  // note touched.
  const bool resultado = TVIZuNFe::CstatProcessado(FcStat) || TVIZuNFe::CstatCancelada(FcStat);
  if (!resultado) return false;

  // The pieces as the authority wrote them, from the envelope where their
  // namespaces are declared.
  std::string fonte = FRetornoWS;
  std::vector<std::string> protocolos = ElementosXml(fonte, "protNFe");
  if (protocolos.empty() && !ret.XMLprotNFe.empty()) {
    fonte = FRetWS;
    protocolos = ElementosXml(fonte, "protNFe");
  }
  std::string& eventos = FEventos;
  for (const std::string& e : ElementosXml(fonte, "procEventoNFe")) eventos += e;
  // When the parser found nothing, the reader's own protNFe text is used.
  const std::string protNFeXml = protocolos.empty() ? ret.XMLprotNFe : protocolos.front();
  const std::string versaoProt = AtributoElementoXml(protNFeXml, "protNFe", "versao");

  // Only the first loaded note whose identifier equals the key is updated. With no notes loaded,
  // events are saved only when ExtrairEventos and file saving are both on.
  if (FNotasFiscais.Count() > 0) {
    for (const auto& nota : FNotasFiscais) {
      if (nota->NumID() != FNFeChave) continue;
      // An empty protocol goes down when the reader had none, so AtualizarNota relies on protNFe's
      // status alone.
      AtualizarNota(*nota, ret.XMLprotNFe.empty() ? std::string() : protNFeXml, versaoProt, eventos);
      break;
    }
  } else if (ExtrairEventos && ConfiguracoesNFe().Arquivos().Salvar) {
    ExtrairEventosDe();
  }
  return true;
}

void TNFeConsulta::AtualizarNota(NotaFiscal& nota, const std::string& protNFeXml, const std::string& versaoProt,
                                 const std::string& eventos) {
  const TRetConsSitNFe& ret = *FRetorno;
  const TConfiguracoesNFe& conf = ConfiguracoesNFe();
  TNFe& nfe = nota.NFe();

  // Traced: a cancelled note with a protocol and AtualizarXMLCancelado off starts as false, but
  // turns true again when protNFe's own status is processed, so the switch only holds back notes
  // whose protocol is not processed.
  bool atualizar = !protNFeXml.empty();
  if (TVIZuNFe::CstatCancelada(FcStat) && !conf.Geral().AtualizarXMLCancelado) atualizar = false;
  if (!atualizar && TVIZuNFe::CstatProcessado(ret.protNFe.cStat)) atualizar = true;

  // A protocol for another document than the one loaded must not join it.
  if (conf.Geral().ValidarDigest && !ret.protNFe.digVal.empty() && !nfe.signature.DigestValue.empty() &&
      !IgualSemCaixa(ret.protNFe.digVal, nfe.signature.DigestValue))
    throw EVIZuNFeException("DigestValue do documento " + nota.NumID() + " não confere.");

  TProcNFe& proc = nfe.procNFe;
  // The status is stored even when nothing else is updated.
  proc.cStat = FcStat;
  if (atualizar) {
    // The protNFe element's own version attribute when present, else the service's.
    const std::string versao = versaoProt.empty() ? FVersaoServico : versaoProt;
    // With cancellation updates on, the fields come from the reply and the chosen cancellation
    // protocol, with no time zone, and the note's XML is generated again from its fields.
    if (TVIZuNFe::CstatCancelada(FcStat) && conf.Geral().AtualizarXMLCancelado) {
      proc.tpAmb = ret.tpAmb;
      proc.verAplic = ret.verAplic;
      proc.chNFe = ret.chNfe;
      proc.dhRecbto = FDhRecbto;
      proc.dhRecbtoFuso.clear();
      proc.nProt = FProtocolo;
      proc.digVal = ret.protNFe.digVal;
      proc.cStat = ret.cStat;
      proc.xMotivo = ret.xMotivo;
      proc.Versao = versao;
      nota.GerarXML();
    } else {
      const TProcNFe& p = ret.protNFe;
      proc.tpAmb = p.tpAmb;
      proc.verAplic = p.verAplic;
      proc.chNFe = p.chNFe;
      proc.dhRecbto = p.dhRecbto;
      proc.dhRecbtoFuso = p.dhRecbtoFuso;
      proc.nProt = p.nProt;
      proc.digVal = p.digVal;
      proc.cStat = p.cStat;
      proc.xMotivo = p.xMotivo;
      proc.Versao = versao;
      proc.cMsg = p.cMsg;
      proc.xMsg = p.xMsg;

      // The protocol joins the note as received: its texts keep every
      // character (apostrophes too) and its signature stays verifiable.
      TProcNFe envelope;
      envelope.XML_NFe = RetirarDeclaracaoXml(nota.XMLOriginal());
      envelope.XML_prot = protNFeXml;
      envelope.Versao = versao;
      AplicarOpcoesGerador(envelope.Gerador);
      // The note's XML is replaced only when the envelope was generated.
      if (envelope.GerarXML()) nota.SetXMLOriginal(envelope.Gerador.ArquivoFormatoXML);
    }
  }

  // Rebuilt on each call and built only when events exist; both version attributes take the
  // reply's version and the body is the content of the note's nfeProc.
  FRetNFeDFe.clear();
  if (!eventos.empty()) {
    FRetNFeDFe = std::string(kDeclaracao) + "<NFeDFe><procNFe versao=\"" + EscaparXml(Fversao) + "\">" +
                 ConteudoElementoXml(nota.XMLOriginal(), "nfeProc") + "</procNFe><procEventoNFe versao=\"" +
                 EscaparXml(Fversao) + "\">" + eventos + "</procEventoNFe></NFeDFe>";
  }

  TArquivosConfNFe& arquivos = ConfiguracoesNFe().Arquivos();
  // The bundle is still built when nothing is saved, so it can be read afterwards.
  if (!arquivos.Salvar || !atualizar) return;
  const std::string pasta =
      CaminhoComBarra(arquivos.GetPathNFe(nfe.Ide.dEmi, nfe.Emit.CNPJCPF, nfe.Emit.IE,
                                          nfe.Ide.modelo));
  // Any failed write raises at once, leaving files already written in place.
  auto gravar = [&](const std::string& nome, const std::string& conteudo) {
    if (!NFeOwner()->Gravar(nome, conteudo, "", true)) throw EVIZuDFeFalhaTratada("Erro ao salvar.\r\n" + nome);
  };
  if (!FRetNFeDFe.empty()) gravar(pasta + FNFeChave + "-NFeDFe.xml", FRetNFeDFe);
  std::error_code ec;
  bool regravada = false;
  // An existing note file is rewritten in place; GravarXML then also saves under the computed name
  // whenever there was no such file or its name differs, so a note loaded from another name ends
  // up in both places.
  if (!nota.NomeArq().empty() && std::filesystem::is_regular_file(nota.NomeArq(), ec)) {
    gravar(nota.NomeArq(), nota.XMLOriginal());
    regravada = true;
  }
  if (!regravada || nota.NomeArq() != nota.CalcularNomeArquivoCompleto()) nota.GravarXML();
  if (ExtrairEventos) ExtrairEventosDe();
}

std::vector<std::string> TNFeConsulta::DocumentosDeEventos() const {
  std::vector<std::string> documentos;
  if (FEventos.empty()) return documentos;
  // Wrapped in one root so each procEventoNFe is found as a separate element.
  for (const std::string& proc : ElementosXml("<eventos>" + FEventos + "</eventos>", "procEventoNFe")) {
    // The event document's own version (the reply's belongs to the query's
    // layout, which the event schemas do not take).
    std::string versao = AtributoElementoXml(proc, "procEventoNFe", "versao");
    if (versao.empty()) versao = Fversao;
    // Each document declares the owner's namespace on its root.
    documentos.push_back(std::string(kDeclaracao) + "<procEventoNFe versao=\"" + EscaparXml(versao) + "\" xmlns=\"" +
                         NFeOwner()->GetNameSpaceURI() + "\">" + ConteudoElementoXml(proc, "procEventoNFe") +
                         "</procEventoNFe>");
  }
  return documentos;
}

void TNFeConsulta::ExtrairEventosDe() {
  TArquivosConfNFe& arquivos = ConfiguracoesNFe().Arquivos();
  for (const std::string& documento : DocumentosDeEventos()) {
    // Named after the event's own Id.
    TRetEventoNFe leitor;
    leitor.Leitor.Arquivo = documento;
    leitor.LerXml();
    const std::string id = SomenteDigitos(leitor.InfEvento.id);
    // Named after the digits of the event's Id; with none, after the current time.
    const std::string nome = (id.empty() ? DataHoraParaTextoCompacto(NFeOwner()->Agora()) : id) + "-procEventoNFe.xml";
    // In the folder of the event's own date, as its sender filed it.
    const std::string pasta = CaminhoComBarra(arquivos.GetPathEvento(
        leitor.InfEvento.tpEvento, SomenteDigitos(leitor.InfEvento.CNPJ), "", leitor.InfEvento.dhEvento));
    // A failed write raises, leaving the event files before it written.
    if (!NFeOwner()->Gravar(pasta + nome, documento, "", true))
      throw EVIZuDFeFalhaTratada("Erro ao salvar.\r\n" + pasta + nome);
  }
}

std::string TNFeConsulta::TextoDeLog() {
  // A zero receipt time prints empty; the digest comes from the authorisation protocol even when a
  // cancellation supplied the protocol number.
  return "Versão Layout: " + Fversao + " \r\n" +
         "Identificador: " + FNFeChave + " \r\n" +
         "Ambiente: " + TipoAmbienteParaTexto(FTpAmb) + " \r\n" +
         "Versão Aplicativo: " + FverAplic + " \r\n" +
         "Status Código: " + std::to_string(FcStat) + " \r\n" +
         "Status Descrição: " + FXMotivo + " \r\n" +
         "UF: " + CodigoIBGEParaSiglaUF(FcUF) + " \r\n" +
         "Chave Acesso: " + FNFeChave + " \r\n" +
         "Recebimento: " + (FDhRecbto == 0 ? std::string() : DataHoraFormatada(FDhRecbto, "dd/mm/yyyy hh:nn:ss")) +
         " \r\n" +
         "Protocolo: " + FProtocolo + " \r\n" +
         "Digest Value: " + FRetorno->protNFe.digVal + " \r\n";
}

}  // namespace vizu
