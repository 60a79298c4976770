// Base of every call to an authority web service: a fixed template
// (Executar) that prepares the service, builds the request, wraps it in a
// SOAP 1.2 envelope, saves the request files, sends the envelope, reads the
// reply, logs it, saves the reply files and tidies up. Each service
// overrides only the steps that differ.
#pragma once

#include <exception>
#include <string>

#include "foundation/xml/fscGerador.h"
#include "webservices/component/VIZuDFe.h"

namespace vizu {

class TDFeWebService {
 public:
  static constexpr std::string_view kSoapEnvelopeAtributtes =
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";

  explicit TDFeWebService(TVIZuDFe* AOwner);
  virtual ~TDFeWebService() = default;
  TDFeWebService(const TDFeWebService&) = delete;
  TDFeWebService& operator=(const TDFeWebService&) = delete;

  // The run-time class name used in messages ("TNFeStatusServico").
  virtual std::string NomeClasse() const { return "TDFeWebService"; }

  // Empties the request and reply texts and the service's own results.
  virtual void Clear();
  // The template. True when the authority answered with the status the
  // service wants; false when it answered otherwise, or when a failure was
  // taken by the log handler (Msg then holds the failure); raises on any
  // other failure.
  virtual bool Executar();

  const std::string& SoapVersion() const { return FSoapVersion; }
  const std::string& SoapEnvelopeAtributtes() const { return FSoapEnvelopeAtributtes; }
  const std::string& HeaderElement() const { return FHeaderElement; }
  const std::string& BodyElement() const { return FBodyElement; }
  const std::string& CabMsg() const { return FCabMsg; }
  const std::string& DadosMsg() const { return FDadosMsg; }
  const std::string& EnvelopeSoap() const { return FEnvelopeSoap; }
  const std::string& RetornoWS() const { return FRetornoWS; }
  const std::string& RetWS() const { return FRetWS; }
  const std::string& Msg() const { return FMsg; }
  const std::string& URL() const { return FURL; }
  const std::string& VersaoServico() const { return FVersaoServico; }
  const std::string& ArqEnv() const { return FArqEnv; }
  const std::string& ArqResp() const { return FArqResp; }
  const std::string& Servico() const { return FServico; }
  const std::string& SoapAction() const { return FSoapAction; }
  const std::string& MimeType() const { return FMimeType; }
  const std::string& AuthorizationHeader() const { return FAuthorizationHeader; }
  bool ValidateReturnCode() const { return FValidateReturnCode; }

  // True when the owner has a fiscal integrator linked.
  bool UsaIntegrador() const;
  // True once the last TransmitirEnvelope got past its own checks and
  // handed the envelope to the transport: from then on the peer may have
  // received it, whatever came back. Only a failure that the facade's
  // transport knows to have come before any byte of the request left (name
  // look-up, connection refused, TLS handshake; TDFeSSL::NadaEnviado), on
  // every attempt made, leaves it false. A send through OnTransmit or the
  // integrator always counts as delivered.
  bool EnvelopeEntregue() const { return FEnvelopeEntregue; }
  // True when the last TransmitirEnvelope's transport failed, whether the
  // failure was raised or taken by OnTransmitError (no reply then).
  bool TransporteFalhou() const { return FTransporteFalhou; }

  // Calls the owner's GerarException; a failure the log handler takes still
  // ends the call (EVIZuDFeFalhaTratada).
  [[noreturn]] void GerarException(const std::string& Msg, const std::exception* E = nullptr);

 protected:
  // Non-empty Msg to the owner's log; with Exibir and Visualizar on, and
  // the handler not taking it, also shown to the user.
  virtual void FazerLog(const std::string& Msg, bool Exibir);
  virtual void PrepararServico();
  virtual void DefinirServicoEAction();
  virtual void DefinirURL();
  virtual void DefinirDadosMsg();
  // The linked integrator cleared, with "versaoDados" and "cUF" set.
  virtual void PrepararIntegrador();
  virtual void MontarEnvelopeSoap();
  virtual void GravarArquivosEnvio();
  virtual void TransmitirEnvelope();
  virtual bool TratarResposta();
  // RetWS := the message in the first non-empty of the reply's result
  // elements (any namespace prefix, any case). Some servers send the message
  // as the element's text, escaped ("&lt;retConsSitNFe ...&gt;") or in a
  // CDATA section: it is unescaped once here, and its XML declaration
  // dropped, so that RetWS holds the message as markup for every service.
  void ExtrairMensagem(const ListaDeTextos& elementosResultado);
  virtual void GravarArquivosResposta();
  virtual void EncerrarServico() {}
  // Raises "Erro ao obter resposta do webservice." (and the raw reply) when
  // RetWS is empty.
  virtual void ExigirResposta();
  virtual std::string PrefixoWsdl() const;
  // DadosMsg := the facade's signature of the XML; a failure is reported
  // with MsgErro in front.
  virtual void AssinarDadosMsg(const std::string& XML, const std::string& docElement,
                               const std::string& infElement, const std::string& MsgErro,
                               const std::string& SignatureNode = "", const std::string& SelectionNamespaces = "",
                               const std::string& IdSignature = "");
  // Whether a failed send may go again when OnTransmitError asks for it; a
  // service whose request must not reach the peer twice says no.
  virtual bool PodeReenviar() const { return true; }
  virtual std::string TextoDeLog() { return ""; }
  virtual std::string TextoDeErro(const std::exception&) { return ""; }
  virtual std::string MontarCabecalhoSoap();
  virtual std::string GerarVersaoDadosSoap();
  virtual std::string MontarCUFSoap();
  // The current local time as "yyyymmddhhnnss".
  virtual std::string PrefixoArquivo();

  // The generator's options from the owner's configuration.
  void AplicarOpcoesGerador(TGerador& gerador);
  // "<x> não implementado para: " + class name.
  [[noreturn]] void NaoImplementado(const std::string& operacao);
  // Sends the envelope through the linked integrator and reads its reply.
  void TransmitirPeloIntegrador(TVIZuIntegrador& integ);
  // Saves one request or reply file through the owner.
  void GravarArquivo(const std::string& nome, const std::string& conteudo);

  TVIZuDFe* FPDFeOwner;
  TConfiguracoes* FPConfiguracoes;

  std::string FSoapVersion;
  std::string FSoapEnvelopeAtributtes;
  std::string FHeaderElement;
  std::string FBodyElement;
  std::string FCabMsg;
  std::string FDadosMsg;
  std::string FEnvelopeSoap;
  std::string FRetornoWS;
  std::string FRetWS;
  std::string FMsg;
  std::string FURL;
  std::string FVersaoServico;
  std::string FArqEnv;
  std::string FArqResp;
  std::string FServico;
  std::string FSoapAction;
  std::string FMimeType;
  std::string FAuthorizationHeader;
  bool FValidateReturnCode = true;
  bool FEnvelopeEntregue = false;
  bool FTransporteFalhou = false;
};

}  // namespace vizu
