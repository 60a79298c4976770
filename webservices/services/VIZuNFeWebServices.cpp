// The NF-e service base, the service-status query, the raw send and the
// services container.
#include "webservices/services/VIZuNFeWebServices.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/xml/fscLeitor.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "webservices/integrator/VIZuIntegrador.h"
#include "webservices/services/VIZuNFeAdmCSC.h"
#include "webservices/services/VIZuNFeCadastro.h"
#include "webservices/services/VIZuNFeAutorizacao.h"
#include "webservices/services/VIZuNFeConsulta.h"
#include "webservices/services/VIZuNFeDistribuicao.h"
#include "webservices/services/VIZuNFeEventos.h"
#include "webservices/services/VIZuNFeInutilizacao.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"
#include "webservices/messages/fscConsStatServ.h"
#include "webservices/messages/fscRetConsStatServ.h"

namespace vizu {

namespace {

// The XML with the namespace prefixes of its element names dropped
// ("<ns2:cStat>" reads "<cStat>"), as some servers write every element; one
// pass over the text.
std::string SemPrefixos(std::string_view xml) {
  // Rebuilds the text one character at a time, and only a name that directly follows "<" or "</"
  // loses its prefix. The name characters (letters, digits, "_", "-", ".") are scanned up to a
  // ":". For "</ns2:cStat>", "<" and "/" are copied, k stops at the ":", and j moves past it, so
  // "cStat>" follows: "</cStat>". A prefixed attribute such as xmlns:ns2 is not after "<" and
  // stays as it is. "<?xml" and "<!--" have no name characters and pass unchanged.
  std::string r;
  r.reserve(xml.size());
  for (std::size_t i = 0; i < xml.size(); ++i) {
    r += xml[i];
    if (xml[i] != '<') continue;
    std::size_t j = i + 1;
    if (j < xml.size() && xml[j] == '/') r += xml[j++];
    std::size_t k = j;
    while (k < xml.size() && (std::isalnum(static_cast<unsigned char>(xml[k])) || xml[k] == '_' || xml[k] == '-' ||
                              xml[k] == '.')) {
      ++k;
    }
    // The prefix is dropped only when at least one name character precedes the ":". A lone "<:" is
    // left as it is.
    if (k > j && k < xml.size() && xml[k] == ':') j = k + 1;
    // Resumes at j, the first character not yet copied (the "/" was already appended when
    // present), so nothing is copied twice.
    i = j - 1;
  }
  return r;
}

}  // namespace

// ---- NF-e service base -----------------------------------------------------------------------

TNFeWebService::TNFeWebService(TVIZuNFe* AOwner)
    : TDFeWebService(AOwner), FPNFeOwner(AOwner), FPConfiguracoesNFe(&AOwner->Configuracoes()) {
  // This is only the default layout. Each service's Clear sets its own layout before DefinirURL
  // reads the parameters by it.
  FPLayout = LayNfeStatusServico;
}

// The three failure flags describe one run only. Clear resets them, so a service reused by the
// container does not carry an earlier run's failure into the next decision.
void TNFeWebService::Clear() {
  TDFeWebService::Clear();
  FPStatus = stIdle;
  FPFalhaDeComunicacao = false;
  FPFalhaNoTransporte = false;
  FPRespostaIlegivel = false;
  // The client certificate goes with every NF-e request.
  if (FPNFeOwner) FPNFeOwner->SSL().UseCertificateHTTP = true;
}

// An empty or blank key falls back to the configured model. So does a key whose model digits
// TextoParaModeloDF cannot read. Only a readable key overrides the configuration.
TfscModeloDF TNFeWebService::ModeloPorChave(const std::string& AChave) const {
  const TfscModeloDF configurado = FPConfiguracoesNFe->Geral().ModeloDF();
  if (Aparar(AChave).empty()) return configurado;
  bool ok = false;
  const TfscModeloDF modelo = TextoParaModeloDF(ok, ModeloDaChave(AChave));
  return ok ? modelo : configurado;
}

// The emission form is the digit at index 34 of the key's digits. A key with fewer than 35 digits,
// or one whose digit there is not a known form, counts as normal emission.
TfscTipoEmissao FormaEmissaoDaChave(const std::string& chave) {
  const std::string digitos = SomenteDigitos(chave);
  if (digitos.size() < 35) return teNormal;
  bool ok = false;
  const TfscTipoEmissao forma = TextoParaTipoEmissao(ok, digitos.substr(34, 1));
  return ok ? forma : teNormal;
}

// The two SVC contingency forms name their contingency authorizer. Every other form is answered by
// the state whose code is given.
std::string AutorizadorDaForma(TfscTipoEmissao forma, int cUF) {
  switch (forma) {
    case teSVCAN: return "SVC-AN";
    case teSVCRS: return "SVC-RS";
    default: return CodigoUFParaSiglaUF(cUF);
  }
}

// Rewrites the first "versaoDados=" parameter in place, or appends one when there is none, so
// repeated runs never pile up duplicates. Without an integrator there is nothing to set.
void TNFeWebService::DefinirVersaoDadosIntegrador(const std::string& versao) const {
  TVIZuIntegrador* integ = FPNFeOwner->Integrador();
  if (integ == nullptr) return;
  for (std::string& p : integ->Parametros)
    if (ComecaCom(p, "versaoDados=")) {
      p = "versaoDados=" + versao;
      return;
    }
  integ->Parametros.push_back("versaoDados=" + versao);
}

// Joins the writer's alerts with CRLF, with no leading separator. An empty alert list gives an
// empty string.
std::string TNFeWebService::TextoDosAlertas(const TGerador& gerador) {
  std::string r;
  for (const std::string& a : gerador.ListaDeAlertas) r += (r.empty() ? "" : "\r\n") + a;
  return r;
}

// Saves the SSL type and the header element so that EncerrarServico can put them back after the
// run. Layout versions above 3.10 send no SOAP header element.
void TNFeWebService::PrepararServico() {
  TDFeWebService::PrepararServico();
  FPOldSSLType = FPNFeOwner->SSL().SSLType;
  FPOldHeaderElement = FHeaderElement;
  if (FPConfiguracoesNFe->Geral().VersaoDF > ve310) FHeaderElement.clear();
  FPNFeOwner->SetStatus(FPStatus);
}

// All four values are cleared first, so a service or action left by an earlier run never survives
// a lookup that does not fill it.
void TNFeWebService::DefinirURL() {
  FVersaoServico.clear();
  FURL.clear();
  FServico.clear();
  FSoapAction.clear();
  double versao = 0;
  FPNFeOwner->LerServicoDeParams(FPLayout, versao, FURL, FServico, FSoapAction);
  FVersaoServico = VersaoComDuasCasas(versao);
}

// Falls back to the parameters' version for the layout when DefinirURL left no version.
std::string TNFeWebService::GerarVersaoDadosSoap() {
  if (FVersaoServico.empty()) FVersaoServico = FPNFeOwner->LerVersaoDeParams(FPLayout);
  return "<versaoDados>" + FVersaoServico + "</versaoDados>";
}

// Both paths record the failure the same way: a thrown failure, which is rethrown, and one the
// transmit-error handler absorbed. FPFalhaDeComunicacao follows EnvelopeEntregue, and it is what
// the container reads to decide whether the authority may hold the request.
void TNFeWebService::TransmitirEnvelope() {
  try {
    TDFeWebService::TransmitirEnvelope();
  } catch (...) {
    FPFalhaNoTransporte = TransporteFalhou();
    FPFalhaDeComunicacao = EnvelopeEntregue();
    throw;
  }
  // A failed send that the transmit-error handler took leaves no reply.
  if (TransporteFalhou()) {
    FPFalhaNoTransporte = true;
    FPFalhaDeComunicacao = EnvelopeEntregue();
  }
}

// An empty reply with no transport failure means the server answered with nothing readable. That
// answer is flagged unreadable rather than treated as a failed connection.
void TNFeWebService::ExigirResposta() {
  // Without a transport failure a reply came, empty or not.
  if (FRetWS.empty() && !FPFalhaNoTransporte) FPRespostaIlegivel = true;
  TDFeWebService::ExigirResposta();
}

// Marks the run unreadable before raising. The container then reports that the outcome is unknown
// instead of a plain refusal. The raw reply, when there is one, is appended to the message.
void TNFeWebService::RecusarRespostaIlegivel() {
  FPRespostaIlegivel = true;
  std::string texto = "Resposta do webservice ilegível.";
  if (!FRetornoWS.empty()) texto += "\r\n" + FRetornoWS;
  throw EVIZuDFeException(texto);
}

void TNFeWebService::EncerrarServico() {
  FPNFeOwner->SSL().SSLType = FPOldSSLType;
  FHeaderElement = FPOldHeaderElement;
  FPNFeOwner->SetStatus(stIdle);
}

// ---- Service status ----------------------------------------------------------------------------

TNFeStatusServico::TNFeStatusServico(TVIZuNFe* AOwner) : TNFeWebService(AOwner) { TNFeStatusServico::Clear(); }

// Resets every reply field and takes the environment and state from the configuration. These
// fields then hold configured values until a reply is read.
void TNFeStatusServico::Clear() {
  TNFeWebService::Clear();
  FPStatus = stNFeStatusServico;
  FPLayout = LayNfeStatusServico;
  FArqEnv = "ped-sta";
  FArqResp = "sta";
  Fversao.clear();
  FverAplic.clear();
  FxMotivo.clear();
  FxObs.clear();
  FcStat = 0;
  FdhRecbto = 0;
  FTMed = 0;
  FdhRetorno = 0;
  FtpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  FcUF = ConfiguracoesNFe().WebServices().UFCodigo();
}

void TNFeStatusServico::DefinirServicoEAction() {
  const TGeralConfNFe& geral = ConfiguracoesNFe().Geral();
  if (geral.VersaoDF < ve400) {
    if (ConfiguracoesNFe().WebServices().UFCodigo() == 29 && geral.ModeloDF() == moNFe && geral.VersaoDF == ve310 &&
        geral.FormaEmissao() == teNormal) {
      FServico = PrefixoWsdl() + "NfeStatusServico";
      FSoapAction = FServico + "/NfeStatusServicoNF";
    } else {
      FServico = PrefixoWsdl() + "NfeStatusServico2";
      FSoapAction = FServico;
    }
    return;
  }
  // From 4.00 on, a service or action already read from the parameters is kept. Only empty ones
  // get the defaults.
  if (FServico.empty()) FServico = PrefixoWsdl() + "NFeStatusServico4";
  if (FSoapAction.empty()) FSoapAction = FServico + "/nfeStatusServicoNF";
}

void TNFeStatusServico::DefinirDadosMsg() {
  TConsStatServ cons(FVersaoServico, "xmlns=\"" + NFeOwner()->GetNameSpaceURI() + "\"", "", true);
  cons.tpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  cons.cUF = ConfiguracoesNFe().WebServices().UFCodigo();
  AplicarOpcoesGerador(cons.Gerador);
  cons.GerarXML();
  FDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

// The answer may sit under any of three result elements. Prefixes are stripped and entities
// decoded before reading, so the reader finds the plain element names.
bool TNFeStatusServico::TratarResposta() {
  ExtrairMensagem({"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"});
  ExigirResposta();

  TRetConsStatServ ret;
  ret.Leitor.Arquivo =
      ConverterEntidadesXml(SemPrefixos(FRetWS), TDirecaoEntidades::Decodificar, TCodificacaoOrigem::UTF8);
  ret.LerXml();

  Fversao = ret.versao;
  FtpAmb = ret.tpAmb;
  FverAplic = ret.verAplic;
  FcStat = ret.cStat;
  FxMotivo = ret.xMotivo;
  FcUF = ret.cUF;

  // The SVRS authorizer has been seen answering an hour off outside
  // daylight-saving time.
  FdhRecbto = ret.dhRecbto;
  // The hour correction applies only to the SVRS host and only when a receipt time came. It
  // subtracts one hour (1.0/24 of a day) when the time is more than 50 minutes from now outside
  // daylight-saving time. For example, a reply time of 15:00 read at 14:02 differs by 58 minutes
  // and is stored as 14:00.
  if (FURL.find(kHostSVRS) != std::string::npos && ret.dhRecbto != 0) {
    const TDateTime agora = NFeOwner()->Agora();
    const double diferencaMin = std::fabs(ret.dhRecbto - agora) * 24 * 60;
    if (diferencaMin > 50 && !EmHorarioDeVerao(CodigoUFParaSiglaUF(FcUF), agora)) {
      FdhRecbto = ret.dhRecbto - 1.0 / 24;
    }
  }

  FTMed = ret.tMed;
  FdhRetorno = ret.dhRetorno;
  FxObs = ret.xObs;
  FMsg = FxMotivo + "\r\n" + FxObs;

  // When adjustment is on, the wait before a receipt query becomes the reported mean time in
  // milliseconds. A tMed of 3 gives 3000, and a negative tMed gives 0.
  if (ConfiguracoesNFe().WebServices().AjustaAguardaConsultaRet) {
    ConfiguracoesNFe().WebServices().AguardarConsultaRet = static_cast<std::uint32_t>(FTMed < 0 ? 0 : FTMed) * 1000;
  }
  // Only 107 counts as the service running. Any other status returns false, with its texts kept in
  // the reply fields.
  return FcStat == 107;
}

std::string TNFeStatusServico::TextoDeLog() {
  // A zero date prints as an empty field rather than a formatted zero date.
  auto dataHora = [](TDateTime dt) { return dt == 0 ? std::string() : DataHoraFormatada(dt, "dd/mm/yyyy hh:nn:ss"); };
  return "Versão Layout: " + Fversao + " \r\n" +
         "Ambiente: " + TipoAmbienteParaTexto(FtpAmb) + "\r\n" +
         "Versão Aplicativo: " + FverAplic + " \r\n" +
         "Status Código: " + std::to_string(FcStat) + "\r\n" +
         "Status Descrição: " + FxMotivo + "\r\n" +
         "UF: " + CodigoUFParaSiglaUF(FcUF) + "\r\n" +
         "Recebimento: " + dataHora(FdhRecbto) + "\r\n" +
         "Tempo Médio: " + std::to_string(FTMed) + "\r\n" +
         "Retorno: " + dataHora(FdhRetorno) + "\r\n" +
         "Observação: " + FxObs + "\r\n";
}

// The same message is given whatever the exception was.
std::string TNFeStatusServico::TextoDeErro(const std::exception&) {
  return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

// ---- Raw send ----------------------------------------------------------------------------------

TNFeEnvioWebService::TNFeEnvioWebService(TVIZuNFe* AOwner) : TNFeWebService(AOwner) {
  TNFeEnvioWebService::Clear();
}

void TNFeEnvioWebService::Clear() {
  TNFeWebService::Clear();
  FPStatus = stEnvioWebService;
  FVersao.clear();
}

// The raw send uses the caller's address, service and action exactly as given, with no parameter
// lookup.
void TNFeEnvioWebService::DefinirURL() { FURL = URLEnvio; }

void TNFeEnvioWebService::DefinirServicoEAction() {
  FSoapAction = SoapActionEnvio;
  FServico = SoapActionEnvio;
}

// The SOAP versaoDados is the versao attribute of the caller's root element. The XML itself is
// sent unchanged.
void TNFeEnvioWebService::DefinirDadosMsg() {
  TLeitor leitor;
  leitor.Arquivo = XMLEnvio;
  leitor.Grupo = XMLEnvio;
  FVersao = leitor.rAtributo("versao").Texto();
  FDadosMsg = XMLEnvio;
}

std::string TNFeEnvioWebService::GerarVersaoDadosSoap() { return "<versaoDados>" + FVersao + "</versaoDados>"; }

// Returns the whole SOAP body untouched and never judges its content. Only an empty body, through
// ExigirResposta, counts against it.
bool TNFeEnvioWebService::TratarResposta() {
  // The body element under any prefix ("soap:", "soap12:", "env:").
  FRetWS = Aparar(ConteudoDaTag(FRetornoWS, "Body"));
  ExigirResposta();
  return true;
}

std::string TNFeEnvioWebService::TextoDeErro(const std::exception&) {
  return "WebService: " + FServico + "\r\n- Inativo ou Inoperante tente novamente.";
}

// ---- Container ---------------------------------------------------------------------------------

TWebServices::TWebServices(TVIZuNFe* AOwner)
    : FVIZuNFe(AOwner),
      FStatusServico(std::make_unique<TNFeStatusServico>(AOwner)),
      FEnviar(std::make_unique<TNFeRecepcao>(AOwner, &AOwner->NotasFiscais())),
      FRetorno(std::make_unique<TNFeRetRecepcao>(AOwner, &AOwner->NotasFiscais())),
      FRecibo(std::make_unique<TNFeRecibo>(AOwner, &AOwner->NotasFiscais())),
      FEnvioWebService(std::make_unique<TNFeEnvioWebService>(AOwner)),
      FInutilizacao(std::make_unique<TNFeInutilizacao>(AOwner)),
      FEnvEvento(std::make_unique<TNFeEnvEvento>(AOwner, AOwner->EventoNFe())),
      FConsulta(std::make_unique<TNFeConsulta>(AOwner, AOwner->NotasFiscais())) {
  // Register query, document distribution and CSC administration.
  FConsultaCadastro = std::make_unique<TNFeConsultaCadastro>(AOwner);
  FAdministrarCSCNFCe = std::make_unique<TAdministrarCSCNFCe>(AOwner);
  FDistribuicaoDFe = std::make_unique<TDistribuicaoDFe>(AOwner);
}

TWebServices::~TWebServices() = default;

// An empty name, a missing path or anything that is not a regular file gives an empty string. The
// error_code overload keeps the existence check from throwing.
std::string ConteudoSalvo(const std::string& nomeArquivo) {
  std::error_code ec;
  if (nomeArquivo.empty() || !std::filesystem::is_regular_file(nomeArquivo, ec)) return "";
  std::ifstream f(nomeArquivo, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

const char* const kConsulteAntesDeReenviar =
    "Consulte a situação de cada NF-e pela chave de acesso antes de reenviar.";

// The failure's text goes on its own line, unless it already starts with CRLF. The whole text is
// logged before the exception carries it, together with any receipt, to the caller.
void GerarSituacaoIndeterminada(TVIZuNFe& owner, const std::string& texto, const std::string& motivo,
                                const std::string& recibo) {
  // The explanation, then the failure's own text on a line of its own.
  std::string completo = texto;
  if (!motivo.empty()) completo += (motivo.rfind("\r\n", 0) == 0 ? "" : "\r\n") + motivo;
  bool tratado = false;
  owner.FazerLog("ERRO: " + completo, tratado);
  throw EVIZuNFeSituacaoIndeterminada(completo, recibo);
}

bool TWebServices::Envia(std::int64_t ALote, bool ASincrono, bool AZipado) {
  return Envia(std::to_string(ALote), ASincrono, AZipado);
}

// Both the send and the receipt services are cleared first, so no status, receipt or failure flag
// from an earlier batch takes part in this one's decisions.
bool TWebServices::Envia(const std::string& ALote, bool ASincrono, bool AZipado) {
  FEnviar->Clear();
  FRetorno->Clear();
  FEnviar->SetLote(ALote);
  FEnviar->Sincrono = ASincrono;
  FEnviar->Zipado = AZipado;

  // The batch may have been taken: a transport failure once it may have
  // left, or a reply that cannot be read.
  auto semResposta = [&](const std::string& motivo) {
    // The wording tells an unreadable reply from a failed connection, but both end in the same
    // exception saying the outcome is unknown.
    const std::string texto = (FEnviar->RespostaIlegivel() ? "Resposta ilegível ao envio do lote "
                                                           : "Falha de comunicação no envio do lote ") +
                              FEnviar->Lote() + ": a autoridade pode tê-lo recebido. " + kConsulteAntesDeReenviar;
    GerarSituacaoIndeterminada(*FVIZuNFe, texto, motivo);
  };
  bool enviado = false;
  try {
    enviado = FEnviar->Executar();
  } catch (const EVIZuDFeException& e) {
    // Only a failure after the batch may have left becomes an unknown outcome. Anything raised
    // before sending is rethrown as it was.
    if (FEnviar->FalhaDeComunicacao()) semResposta(e.what());
    throw;
  }
  // A synchronous request the authority took asynchronously (103 with a
  // receipt): the batch is the authority's, and its receipt is followed as
  // an asynchronous one's.
  const bool recebidoSemProtocolo = !enviado && FEnviar->Sincrono && FEnviar->cStat() == 103 &&
                                    !FEnviar->Recibo().empty() && !FEnviar->FalhaDeComunicacao();
  // A batch that was refused, and is not the synchronous 103 taken with a receipt, is checked in
  // order. A communication failure comes first, then a protocol naming another key (the batch was
  // processed), and only then does it become a plain refusal.
  if (!enviado && !recebidoSemProtocolo) {
    if (FEnviar->FalhaDeComunicacao()) semResposta(FEnviar->Msg());
    if (FEnviar->ProtocoloDeOutraChave())
      GerarSituacaoIndeterminada(*FVIZuNFe,
                                 FEnviar->Msg() + ": o lote foi processado pela autoridade. " + kConsulteAntesDeReenviar);
    FVIZuNFe->GerarException(FEnviar->Msg());
  }

  // A synchronous send that was not answered 103 with a receipt is finished: its protocols came in
  // the reply itself.
  if (ASincrono && (FEnviar->Recibo().empty() || FEnviar->cStat() != 103)) return true;
  // An NFC-e is always answered synchronously: its protocol is already in
  // the note, and without a receipt there is nothing to follow.
  if (FEnviar->Sincrono && FEnviar->Recibo().empty()) return true;

  // From here on the batch is the authority's (103): whatever keeps its
  // answer from being read leaves the notes' fate unknown. The receipt
  // service has already asked again within its attempts.
  // The receipt is asked where the batch went.
  FRetorno->SetRecibo(FEnviar->Recibo(), FEnviar->FormaEmissao());
  // The send's mean processing time is handed to the receipt service along with the receipt.
  FRetorno->SetTMed(FEnviar->TMed());
  const std::string recibo = FRetorno->Recibo();
  // The caller hears of the receipt before polling starts, so it can keep the receipt even if the
  // query later fails.
  if (AoReceberLote) AoReceberLote(recibo);
  const std::string recebido = ": o lote foi recebido pela autoridade. ";
  auto semRetorno = [&](const std::string& motivo) {
    const std::string texto = (FRetorno->RespostaIlegivel() ? "Resposta ilegível na consulta do recibo "
                                                            : "Falha de comunicação na consulta do recibo ") +
                              recibo + recebido + kConsulteAntesDeReenviar;
    GerarSituacaoIndeterminada(*FVIZuNFe, texto, motivo, recibo);
  };
  bool confirmada = false;
  try {
    confirmada = FRetorno->Executar();
  } catch (const EVIZuDFeException& e) {
    // No answer read (cStat 0): a failed or unreadable query, or one that
    // never left. An answer read and then refused (a digest that differs)
    // is the authority's word and goes on as it is.
    if (FRetorno->cStat() == 0 || FRetorno->FalhaDeComunicacao()) semRetorno(e.what());
    throw;
  }
  // Status 104 is what marks the batch as processed; it is checked apart from the query's own
  // result.
  const bool processado = FRetorno->NFeRetorno().cStat == 104;
  // An unconfirmed query is tested in order. A missing reply or failed connection comes first,
  // then a batch still in processing (105), and then any status other than a processed batch, each
  // reported as an unknown outcome with the receipt.
  if (!confirmada) {
    if (FRetorno->cStat() == 0 || FRetorno->FalhaDeComunicacao()) semRetorno(FRetorno->Msg());
    // Still being processed after the last query: the notes may yet be
    // authorised.
    if (FRetorno->cStat() == 105) GerarSituacaoIndeterminada(*FVIZuNFe, FRetorno->Msg(), "", recibo);
    // Any other end of the polling but the processed batch says nothing of
    // the notes: a temporary answer to the last attempt, or a query refused.
    if (!processado) {
      GerarSituacaoIndeterminada(*FVIZuNFe,
                                 "Consulta do recibo " + recibo + " sem resposta definitiva (" +
                                     std::to_string(FRetorno->cStat()) + ")" + recebido + kConsulteAntesDeReenviar,
                                 FRetorno->Msg(), recibo);
    }
  }
  // A processed batch without a protocol for a note (one that names another
  // key, or none): that note's fate is unknown.
  if (processado && !FRetorno->NotasSemProtocolo().empty()) {
    // The notes left without a protocol are listed by key, joined with ", ", in the message.
    std::string chaves;
    for (const std::string& c : FRetorno->NotasSemProtocolo()) chaves += (chaves.empty() ? "" : ", ") + c;
    GerarSituacaoIndeterminada(*FVIZuNFe,
                               "Lote processado sem protocolo para a(s) NF-e " + chaves + " (recibo " + recibo + ")" +
                                   recebido + kConsulteAntesDeReenviar,
                               "", recibo);
  }
  // Reached only when the batch was processed and every note has a protocol while the query still
  // reported no success. That is the authority's own answer, raised as a plain error.
  if (!confirmada) FVIZuNFe->GerarException(FRetorno->Msg());
  return true;
}

// The CNPJ or CPF is reduced to digits and validated, and the justification checked, before
// anything is sent. Bad input therefore never reaches the authority.
void TWebServices::Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Modelo,
                             int Serie, int NumeroInicial, int NumeroFinal) {
  const std::string digitos = SomenteDigitos(ACNPJ);
  if (!CNPJouCPFValido(digitos)) throw EVIZuNFeException("CNPJ: " + digitos + ", inválido.");
  TNFeInutilizacao& inut = *FInutilizacao;
  inut.CNPJ = digitos;
  inut.Modelo = Modelo;
  inut.Serie = Serie;
  inut.Ano = Ano;
  inut.NumeroInicial = NumeroInicial;
  inut.NumeroFinal = NumeroFinal;
  inut.SetJustificativa(AJustificativa);
  // A voiding the authority may have granted without a readable answer:
  // NF-e has no voiding query, so only the same request sent again (563)
  // tells that the range is voided.
  auto semResposta = [&](const std::string& motivo) {
    GerarSituacaoIndeterminada(*FVIZuNFe,
                               std::string(inut.RespostaIlegivel() ? "Resposta ilegível à inutilização "
                                                                   : "Falha de comunicação na inutilização ") +
                                   "dos números " + std::to_string(NumeroInicial) + " a " +
                                   std::to_string(NumeroFinal) + ": a autoridade pode tê-la homologado.",
                               motivo);
  };
  bool homologada = false;
  try {
    homologada = inut.Executar();
  } catch (const EVIZuDFeException& e) {
    // Only a failure once the request may have left becomes an unknown outcome. Other failures are
    // rethrown as they were.
    if (inut.FalhaDeComunicacao()) semResposta(e.what());
    throw;
  }
  // A refused voiding is tested in order: a communication failure first, then a 563 with no saved
  // proof, and only then a plain refusal with the reply's message.
  if (!homologada) {
    if (inut.FalhaDeComunicacao()) semResposta(inut.Msg());
    // Already voided at the authority with no proof held here. This gets its own exception after
    // logging, so the caller can tell it apart from a refusal and from an unknown outcome.
    if (inut.InutilizadaSemComprovante()) {
      const std::string texto = "Números " + std::to_string(NumeroInicial) + " a " + std::to_string(NumeroFinal) +
                                " já inutilizados na autoridade (" + std::to_string(inut.cStat()) + " - " +
                                inut.xMotivo() + "): o protocolo da inutilização não está guardado aqui.";
      bool tratado = false;
      FVIZuNFe->FazerLog("ERRO: " + texto, tratado);
      throw EVIZuNFeInutilizadaSemComprovante(texto);
    }
    inut.GerarException(inut.Msg());
  }
}

}  // namespace vizu
