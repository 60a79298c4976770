// The web-service call template: preparation and checks, SOAP 1.2
// envelope, request and reply files, the send (through OnTransmit or the
// security facade, with bounded retries asked by OnTransmitError) and the
// failure funnel, where every failure ends the call.
#include "webservices/services/VIZuDFeWebService.h"

#include "foundation/base/VIZuDFeException.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "webservices/integrator/VIZuIntegrador.h"

namespace vizu {

// Without an owner FPConfiguracoes stays null, and every step that reads configuration falls back
// to its default. The defaults give a SOAP 1.2 envelope with nfeCabecMsg and nfeDadosMsg, which
// descendants may change. Clear is named with its class, and during construction only the base
// version would run anyway.
TDFeWebService::TDFeWebService(TVIZuDFe* AOwner)
    : FPDFeOwner(AOwner), FPConfiguracoes(AOwner ? &AOwner->Configuracoes() : nullptr) {
  FSoapVersion = "soap12";
  FHeaderElement = "nfeCabecMsg";
  FBodyElement = "nfeDadosMsg";
  FSoapEnvelopeAtributtes = std::string(kSoapEnvelopeAtributtes);
  FValidateReturnCode = true;
  TDFeWebService::Clear();
}

void TDFeWebService::Clear() {
  FDadosMsg.clear();
  FRetornoWS.clear();
  FRetWS.clear();
  FMsg.clear();
  // A reused service also drops the integrator's parameters and answers from its previous call.
  if (UsaIntegrador()) FPDFeOwner->Integrador()->Clear();
}

// True only with both an owner and an integrator, and each integrator branch below relies on it.
bool TDFeWebService::UsaIntegrador() const { return FPDFeOwner && FPDFeOwner->Integrador(); }

// Clears first, so TransmitirPeloIntegrador's "dados=" lands after these two. Version "4.00" and
// UF code 35 give "versaoDados=4.00" and "cUF=35". Without configuration it gives "cUF=" with
// nothing after it.
void TDFeWebService::PrepararIntegrador() {
  if (!UsaIntegrador()) return;
  TVIZuIntegrador& integ = *FPDFeOwner->Integrador();
  integ.Clear();
  integ.Parametros.push_back("versaoDados=" + FVersaoServico);
  integ.Parametros.push_back("cUF=" + (FPConfiguracoes ? std::to_string(FPConfiguracoes->WebServices().UFCodigo())
                                                       : std::string()));
}

// The base hooks call this, so a descendant that lacks an override ends the call with, say,
// "DefinirURL não implementado para: " followed by the class name.
void TDFeWebService::NaoImplementado(const std::string& operacao) {
  GerarException(operacao + " não implementado para: " + NomeClasse());
}

// Never returns. Without an owner it throws EVIZuDFeException carrying the message, plus the
// exception text on a new line. With an owner, the owner's GerarException runs first; if that
// returns, EVIZuDFeFalhaTratada is thrown, and Executar turns it into FMsg and a false result.
void TDFeWebService::GerarException(const std::string& Msg, const std::exception* E) {
  if (!FPDFeOwner) {
    std::string texto = Msg;
    if (E) texto += "\r\n" + std::string(E->what());
    throw EVIZuDFeException(texto);
  }
  FPDFeOwner->GerarException(Msg, E);
  // The log handler took the failure: the call still ends.
  std::string texto = Msg;
  if (E) texto += "\r\n" + std::string(E->what());
  throw EVIZuDFeFalhaTratada(texto);
}

void TDFeWebService::FazerLog(const std::string& Msg, bool Exibir) {
  // The message is shown only when the owner's log handler left it untreated, Exibir is set,
  // Visualizar is on and ExibirMensagem is assigned.
  if (Msg.empty() || !FPDFeOwner) return;
  bool tratado = false;
  FPDFeOwner->FazerLog(Msg, tratado);
  if (!tratado && Exibir && FPConfiguracoes && FPConfiguracoes->WebServices().Visualizar &&
      FPDFeOwner->ExibirMensagem) {
    FPDFeOwner->ExibirMensagem(Msg);
  }
}

// ---- The template --------------------------------------------------------------------------

bool TDFeWebService::Executar() {
  FazerLog("Inicio " + NomeClasse(), false);
  try {
    // Only handled failures are turned into false here, and before EncerrarServico is called.
    // Other exceptions from preparation leave Executar directly.
    PrepararServico();
  } catch (const EVIZuDFeFalhaTratada& e) {
    FMsg = e.what();
    return false;
  }

  bool resultado = false;
  try {
    DefinirDadosMsg();
    if (UsaIntegrador()) PrepararIntegrador();
    MontarEnvelopeSoap();
    GravarArquivosEnvio();
    try {
      TransmitirEnvelope();
      // The reply is logged and saved whether TratarResposta succeeds or throws, so the files hold
      // the reply that failed as well.
      try {
        resultado = TratarResposta();
      } catch (...) {
        FazerLog(TextoDeLog(), true);
        GravarArquivosResposta();
        throw;
      }
      FazerLog(TextoDeLog(), true);
      GravarArquivosResposta();
    } catch (const EVIZuDFeFalhaTratada&) {
      throw;
    } catch (const std::exception& e) {
      resultado = false;
      GerarException(TextoDeErro(e), &e);
    }
  } catch (const EVIZuDFeFalhaTratada& e) {
    FMsg = e.what();
    resultado = false;
  } catch (...) {
    EncerrarServico();
    throw;
  }
  EncerrarServico();
  return resultado;
}

void TDFeWebService::PrepararServico() {
  // Clear runs first, so nothing from a previous call reaches the checks. SoapAction "*" means
  // send with no action: it passes the empty check and is then cleared.
  Clear();
  DefinirURL();
  if (FURL.empty()) GerarException("URL não definida para: " + NomeClasse());
  DefinirServicoEAction();
  if (FServico.empty()) GerarException("Servico não definido para: " + NomeClasse());
  if (FSoapAction.empty()) GerarException("SoapAction não definido para: " + NomeClasse());
  if (FSoapAction == "*") FSoapAction.clear();
}

void TDFeWebService::DefinirServicoEAction() {
  FServico.clear();
  FSoapAction.clear();
  NaoImplementado("DefinirServicoEAction");
}

void TDFeWebService::DefinirURL() { NaoImplementado("DefinirURL"); }

void TDFeWebService::DefinirDadosMsg() {
  FDadosMsg.clear();
  NaoImplementado("DefinirDadosMsg");
}

// This hook and the one below only reach NaoImplementado, which always throws, so no value is ever
// returned from them.
bool TDFeWebService::TratarResposta() { NaoImplementado("TratarResposta"); }

std::string TDFeWebService::GerarVersaoDadosSoap() { NaoImplementado("GerarVersaoDadosSoap"); }

// ---- Envelope ------------------------------------------------------------------------------

void TDFeWebService::MontarEnvelopeSoap() {
  // With the defaults this builds soap12:Envelope, then soap12:Header wrapping nfeCabecMsg
  // xmlns=FServico around the header, then soap12:Body wrapping nfeDadosMsg xmlns=FServico around
  // FDadosMsg. The header is left out when FHeaderElement is empty. FDadosMsg is inserted as it
  // is, without escaping.
  std::string e = "<" + FSoapVersion + ":Envelope " + FSoapEnvelopeAtributtes + ">";
  if (!FHeaderElement.empty()) {
    e += "<" + FSoapVersion + ":Header>";
    e += "<" + FHeaderElement + " xmlns=\"" + FServico + "\">";
    e += MontarCabecalhoSoap();
    e += "</" + FHeaderElement + ">";
    e += "</" + FSoapVersion + ":Header>";
  }
  e += "<" + FSoapVersion + ":Body>";
  e += "<" + FBodyElement + " xmlns=\"" + FServico + "\">";
  e += FDadosMsg;
  e += "</" + FBodyElement + ">";
  e += "</" + FSoapVersion + ":Body>";
  e += "</" + FSoapVersion + ":Envelope>";
  FEnvelopeSoap = std::move(e);
}

// The base GerarVersaoDadosSoap throws, so any service that keeps a header must override it.
std::string TDFeWebService::MontarCabecalhoSoap() { return MontarCUFSoap() + GerarVersaoDadosSoap(); }

std::string TDFeWebService::MontarCUFSoap() {
  // 0 when there is no configuration.
  const int cUF = FPConfiguracoes ? FPConfiguracoes->WebServices().UFCodigo() : 0;
  return "<cUF>" + std::to_string(cUF) + "</cUF>";
}

std::string TDFeWebService::PrefixoWsdl() const {
  // Without an owner this is just "/wsdl/".
  return (FPDFeOwner ? FPDFeOwner->GetNameSpaceURI() : std::string()) + "/wsdl/";
}

// ---- Files ---------------------------------------------------------------------------------

std::string TDFeWebService::PrefixoArquivo() {
  // Reads the owner's clock when there is one, and Now otherwise. Gives 14 digits: a four-digit
  // year, then month, day, hour, minute and second with two digits each. Milliseconds are dropped.
  int a = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
  DecodeDateTime(FPDFeOwner ? FPDFeOwner->Agora() : Now(), a, m, d, h, n, s, z);
  return InteiroComZeros(a, 4) + InteiroComZeros(m, 2) + InteiroComZeros(d, 2) + InteiroComZeros(h, 2) +
         InteiroComZeros(n, 2) + InteiroComZeros(s, 2);
}

void TDFeWebService::GravarArquivo(const std::string& nome, const std::string& conteudo) {
  // Without an owner nothing is written.
  if (!FPDFeOwner) return;
  // Gravar returns false only when the log handler took the failure; the
  // call ends all the same.
  if (!FPDFeOwner->Gravar(nome, conteudo, "", true)) throw EVIZuDFeFalhaTratada("Erro ao salvar.\r\n" + nome);
}

void TDFeWebService::GravarArquivosEnvio() {
  if (FArqEnv.empty() || !FPConfiguracoes) return;
  // The prefix is taken once, so the message file and the envelope file share a timestamp.
  // Geral.Salvar controls the first file and WebServices.Salvar the second.
  const std::string prefixo = PrefixoArquivo();
  if (FPConfiguracoes->Geral().Salvar) GravarArquivo(prefixo + "-" + FArqEnv + ".xml", FDadosMsg);
  if (FPConfiguracoes->WebServices().Salvar) GravarArquivo(prefixo + "-" + FArqEnv + "-soap.xml", FEnvelopeSoap);
}

void TDFeWebService::GravarArquivosResposta() {
  if (FArqResp.empty() || !FPConfiguracoes) return;
  // Saves the extracted message FRetWS and the raw reply FRetornoWS, under the same rules as the
  // send files.
  const std::string prefixo = PrefixoArquivo();
  if (FPConfiguracoes->Geral().Salvar) GravarArquivo(prefixo + "-" + FArqResp + ".xml", FRetWS);
  if (FPConfiguracoes->WebServices().Salvar) GravarArquivo(prefixo + "-" + FArqResp + "-soap.xml", FRetornoWS);
}

// ---- Send ----------------------------------------------------------------------------------

void TDFeWebService::TransmitirEnvelope() {
  FRetWS.clear();
  FRetornoWS.clear();
  FEnvelopeEntregue = false;
  FTransporteFalhou = false;
  if (!FPDFeOwner) throw EVIZuDFeException("Erro ao Transmitir");
  TDFeSSL& ssl = FPDFeOwner->SSL();

  const TCertificadosConf& cert = FPConfiguracoes->Certificados();
  const bool temCertificado = !cert.NumeroSerie().empty() || !cert.DadosPFX().empty() || !cert.ArquivoPFX().empty();
  // Expiry is checked only when a serial number, PFX data or PFX file is configured and
  // VerificarValidade is on, and it compares the owner's clock with the certificate's expiry date.
  if (temCertificado && cert.VerificarValidade) {
    const TDateTime vencimento = ssl.CertDataVenc();
    if (FPDFeOwner->Agora() > vencimento) {
      throw EVIZuDFeException("Data de Validade do Certificado já expirou: " + DataFormatada(vencimento, "dd/mm/yyyy"));
    }
  }

  // A signed envelope is never re-encoded, so its signed bytes stay as they are. Otherwise a
  // non-empty envelope is converted to UTF-8 with a declaration when the MIME type is empty or
  // contains "xml" in any case.
  if ((FMimeType.empty() || MinusculasASCII(FMimeType).find("xml") != std::string::npos) &&
      !XmlAssinado(FEnvelopeSoap) && !FEnvelopeSoap.empty()) {
    FEnvelopeSoap = XmlEmUTF8ComDeclaracao(FEnvelopeSoap);
  }

  // Whether an attempt so far may have reached the peer.
  bool algumaPodeTerChegado = false;
  int retentativas = 0;
  for (;;) {
    bool retentar = false;
    bool tratado = false;
    FRetWS.clear();
    FRetornoWS.clear();
    int codigoHttp = 0;
    int codigoInterno = 0;
    bool nadaEnviado = false;
    // Each attempt starts from an empty reply and zero codes, and counts as delivered unless it
    // fails.
    FEnvelopeEntregue = true;
    FTransporteFalhou = false;
    try {
      // There are three transports, in priority order: the OnTransmit handler, which reports
      // failure through a non-zero internal code, then the integrator, then the facade's Enviar.
      if (FPDFeOwner->OnTransmit) {
        FPDFeOwner->OnTransmit(FEnvelopeSoap, FURL, FSoapAction, FMimeType, FRetornoWS, codigoHttp, codigoInterno);
        if (codigoInterno != 0) throw EVIZuDFeException("Erro ao Transmitir");
      } else if (UsaIntegrador()) {
        TransmitirPeloIntegrador(*FPDFeOwner->Integrador());
      } else {
        try {
          FRetornoWS = ssl.Enviar(FEnvelopeSoap, FURL, FSoapAction, FMimeType, FAuthorizationHeader,
                                  FValidateReturnCode);
        } catch (...) {
          codigoHttp = ssl.HTTPResultCode();
          codigoInterno = ssl.InternalErrorCode();
          // Only the facade's own transport can tell that nothing left.
          nadaEnviado = ssl.NadaEnviado();
          throw;
        }
        codigoHttp = ssl.HTTPResultCode();
        codigoInterno = ssl.InternalErrorCode();
      }
    } catch (const std::exception&) {
      // Once any failed attempt may have reached the peer, FEnvelopeEntregue stays true for the
      // rest of the call. Failures through OnTransmit or the integrator always count as possibly
      // delivered.
      FTransporteFalhou = true;
      if (!nadaEnviado) algumaPodeTerChegado = true;
      FEnvelopeEntregue = algumaPodeTerChegado;
      if (FPDFeOwner->OnTransmitError) {
        FPDFeOwner->OnTransmitError(codigoHttp, codigoInterno, FURL, FEnvelopeSoap, FSoapAction, retentar, tratado);
      }
      // Retries are bounded: past the limit the failure goes on.
      if (retentar && PodeReenviar() && retentativas < FPDFeOwner->MaximoRetentativas) {
        ++retentativas;
        continue;
      }
      // A refused retry request, or a failure no handler took, rethrows the original exception. A
      // handled failure returns with an empty reply.
      if (retentar || !tratado) throw;
      return;  // taken by the handler: no reply (ExigirResposta reports it)
    }
    return;
  }
}

void TDFeWebService::TransmitirPeloIntegrador(TVIZuIntegrador& integ) {
  // The integrator relays 8-bit text: the envelope goes as Windows-1252 in
  // Base64 and the reply comes back Base64-encoded in its seventh field.
  integ.Parametros.push_back("dados=" + EncodeBase64(TextoParaAnsi(FEnvelopeSoap)));
  integ.Enviar(false);
  const ListaDeTextos& resp = integ.Respostas();
  if (resp.size() < 7) {
    // An answer of fewer than seven fields has no reply field; its third
    // field, when there is one, says why.
    if (resp.size() < 3) throw EVIZuDFeException("Resposta do Integrador inválida");
    throw EVIZuDFeException(resp[2]);
  }
  const std::string& retorno = resp[6];
  std::string decodificado;
  // Only text that is Base64 and decodes is replaced by its decoding. Anything else is kept as it
  // came.
  if (EhBase64(retorno) && DecodeBase64(retorno, decodificado)) {
    FRetornoWS = decodificado;
  } else {
    FRetornoWS = retorno;
  }
}

namespace {

// The result element carries the message as text rather than as markup.
bool MensagemComoTexto(std::string_view conteudo) {
  // A leading "&lt;" counts as text only when no raw '<' appears anywhere. "&lt;ret&gt;" is text,
  // while "&lt;a&gt;<b/>" is markup.
  if (ComecaCom(conteudo, "<![CDATA[")) return true;
  return ComecaCom(conteudo, "&lt;") && conteudo.find('<') == std::string_view::npos;
}

}  // namespace

void TDFeWebService::ExtrairMensagem(const ListaDeTextos& elementosResultado) {
  // Markup content is kept as ConteudoDaPrimeiraTag returns it. Only escaped or CDATA content is
  // decoded below.
  FRetWS = ConteudoDaPrimeiraTag(elementosResultado, FRetornoWS);
  if (!MensagemComoTexto(FRetWS)) return;
  // One level only: what the message itself escapes ("&amp;" in a value)
  // stays escaped, as in a message sent as markup.
  FRetWS = DecodificarTextoXml(FRetWS);
  // A declaration at the start of the decoded message is removed, and the rest is trimmed.
  if (ComecaCom(FRetWS, "<?xml")) FRetWS = Aparar(RetirarDeclaracaoXml(FRetWS));
}

void TDFeWebService::ExigirResposta() {
  // This also covers a failure a handler took without a retry: there is no reply, so this raises
  // the error. Any raw reply is attached on a new line.
  if (!FRetWS.empty()) return;
  std::string texto = "Erro ao obter resposta do webservice.";
  if (!FRetornoWS.empty()) texto += "\r\n" + FRetornoWS;
  throw EVIZuDFeException(texto);
}

void TDFeWebService::AssinarDadosMsg(const std::string& XML, const std::string& docElement,
                                     const std::string& infElement, const std::string& MsgErro,
                                     const std::string& SignatureNode, const std::string& SelectionNamespaces,
                                     const std::string& IdSignature) {
  try {
    // On success the signed text replaces FDadosMsg. A facade error becomes MsgErro and the error
    // text on separate lines, while handled failures pass through unchanged.
    FDadosMsg = FPDFeOwner->SSL().Assinar(XML, docElement, infElement, SignatureNode, SelectionNamespaces,
                                          IdSignature);
  } catch (const EVIZuDFeFalhaTratada&) {
    throw;
  } catch (const std::exception& e) {
    GerarException(MsgErro + (MsgErro.empty() ? "" : "\r\n") + e.what());
  }
}

void TDFeWebService::AplicarOpcoesGerador(TGerador& gerador) {
  // Without configuration the generator keeps its own options. The line-break option comes from
  // the web-service settings, not the general ones.
  if (!FPConfiguracoes) return;
  const TGeralConf& geral = FPConfiguracoes->Geral();
  gerador.Opcoes.FormatoAlerta = geral.FormatoAlerta();
  gerador.Opcoes.RetirarAcentos = geral.RetirarAcentos;
  gerador.Opcoes.RetirarEspacos = geral.RetirarEspacos;
  gerador.Opcoes.IdentarXML = geral.IdentarXML;
  gerador.Opcoes.QuebraLinha = FPConfiguracoes->WebServices().QuebradeLinha;
  // Besides filling the options, this also sets the time zone through DefinirFusoHorarioGlobal
  // from the web-service configuration.
  DefinirFusoHorarioGlobal(FPConfiguracoes->WebServices().TimeZoneConf);
}

}  // namespace vizu
