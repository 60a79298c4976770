// The NF-e services on the call template: the NF-e service base (address by
// layout, no SOAP header from layout 4.00 on, the component's status, the
// TLS setting restored after each call), the service-status query, the raw
// send of a caller-given XML, and the container that holds one object of
// each service for the NF-e component.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "webservices/services/VIZuDFeWebService.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {

// The request may have reached the authority, but no readable answer says
// what became of it. For a batch of notes: the connection dropped, was reset
// or timed out after the request may have left; an HTTP 200 reply could not
// be read (empty, an HTML page, an envelope cut short, without the result
// element or its message); after the batch was received (103), the receipt
// query never gave a final answer (every attempt failed, unreadable, still
// 105 or a temporary answer such as 106, 108, 109, 656, 999, or another
// answer that is not the processed batch); or the processed batch holds no
// protocol of a note (a protocol that names another key). The notes keep
// their signed XML: the receipt (Recibo, when there was a 103) and then the
// protocol query by access key settle each one; re-sending before that risks
// a duplicate. For an event or a voiding: the same transport failures and
// unreadable replies once the request may have left (TNFeEnvEvento,
// TWebServices::Inutiliza). A failure before any byte of the request left
// (name look-up, connection refused, TLS handshake refused) is never this:
// it is a plain EVIZuNFeException / EVIZuDFeException, the authority
// certainly not having taken the request. TWebServices::Envia documents the
// whole contract of a batch.
class EVIZuNFeSituacaoIndeterminada : public EVIZuNFeException {
 public:
  using EVIZuNFeException::EVIZuNFeException;
  EVIZuNFeSituacaoIndeterminada(const std::string& msg, std::string recibo)
      : EVIZuNFeException(msg), FRecibo(std::move(recibo)) {}
  // The batch's receipt number when the authority had received it (103),
  // so that it can be asked later (TNFeRecibo); empty when the fate of the
  // send itself is unknown, and for events and voidings.
  const std::string& Recibo() const { return FRecibo; }

 private:
  std::string FRecibo;
};

// A voiding answered 563 (the range is voided at the authority) for which no
// proof is held here: the request that got the authority's 102 had its
// reply lost. The numbers are voided; the protocol is not known and, NF-e
// having no voiding query, cannot be fetched. Neither a refusal nor a proof:
// nothing is saved as the voiding document (TWebServices::Inutiliza).
class EVIZuNFeInutilizadaSemComprovante : public EVIZuNFeException {
 public:
  using EVIZuNFeException::EVIZuNFeException;
};

// Logs "ERRO: " + the text (then the failure's own, `motivo`, on a line of
// its own) and raises EVIZuNFeSituacaoIndeterminada with it, never taken by
// the log handler: a request whose fate is unknown must not pass for one
// that did or did not reach the authority.
[[noreturn]] void GerarSituacaoIndeterminada(TVIZuNFe& owner, const std::string& texto,
                                             const std::string& motivo = "", const std::string& recibo = "");
// "Consulte a situação ... antes de reenviar.": what the caller should do.
extern const char* const kConsulteAntesDeReenviar;

// The bytes of a document saved before (a proof that must not be written
// over); empty when there is no such file.
std::string ConteudoSalvo(const std::string& nomeArquivo);

// The emission form an access key names (its 35th digit: 1 normal, 6 SVC-AN,
// 7 SVC-RS ...); teNormal for a text that holds no key's digit there or
// names no form.
TfscTipoEmissao FormaEmissaoDaChave(const std::string& chave);
// The state part of the address table that serves a note of this emission
// form issued in the state of code cUF: "SVC-AN" or "SVC-RS" for the two
// contingency services, else the state's abbreviation (the other forms are
// sent to the state's own authority once the note can be sent).
std::string AutorizadorDaForma(TfscTipoEmissao forma, int cUF);

// Register query, document distribution and CSC administration.
class TNFeConsultaCadastro;
class TDistribuicaoDFe;
class TAdministrarCSCNFCe;

class TNFeWebService : public TDFeWebService {
 public:
  explicit TNFeWebService(TVIZuNFe* AOwner);
  std::string NomeClasse() const override { return "TNFeWebService"; }

  void Clear() override;

  TStatusVIZuNFe Status() const { return FPStatus; }
  TLayOut Layout() const { return FPLayout; }
  // The key's model (characters 21-22); the configured one for a blank key
  // or another text.
  TfscModeloDF ModeloPorChave(const std::string& AChave) const;
  // The last call's outcome is unknown: the request may have reached the
  // authority, yet nothing readable says what became of it. True when the
  // transport failed after the request may have left (a connection reset,
  // closed or timed out while sending or reading, an HTTP error status; see
  // EnvelopeEntregue), and when a reply came that cannot be read
  // (RespostaIlegivel). False for a failure before any byte of the request
  // left (name look-up, connection refused, TLS handshake refused), which
  // is a plain failure: the authority certainly did not take the request.
  bool FalhaDeComunicacao() const { return FPFalhaDeComunicacao || FPRespostaIlegivel; }
  // The last call's transport failed, whether or not the request left.
  bool FalhaNoTransporte() const { return FPFalhaNoTransporte; }
  // The last call got a reply that cannot be read: an empty body, an HTML
  // page, an envelope cut short, or one without the service's result
  // element or message (no message element, no status).
  bool RespostaIlegivel() const { return FPRespostaIlegivel; }

 protected:
  void PrepararServico() override;
  void DefinirURL() override;
  std::string GerarVersaoDadosSoap() override;
  void TransmitirEnvelope() override;
  // The base's check; a reply that came and holds no result element is
  // marked unreadable.
  void ExigirResposta() override;
  void EncerrarServico() override;
  // Marks the reply unreadable and raises "Resposta do webservice
  // ilegível." with the raw reply: for a result element whose message
  // cannot be read.
  [[noreturn]] void RecusarRespostaIlegivel();

  TVIZuNFe* NFeOwner() const { return FPNFeOwner; }
  TConfiguracoesNFe& ConfiguracoesNFe() const { return *FPConfiguracoesNFe; }
  // The state part of the address table for a note of the emission form
  // issued in the state of code cUF (AutorizadorDaForma). A request about a
  // note passes that note's own form, never the configured one, which is
  // the form chosen for the next note and may have changed since.
  static std::string UFDoAutorizador(int cUF, TfscTipoEmissao forma) { return AutorizadorDaForma(forma, cUF); }
  // The linked integrator's "versaoDados" parameter set to `versao`.
  void DefinirVersaoDadosIntegrador(const std::string& versao) const;
  // Every alert of a writer, one a line.
  static std::string TextoDosAlertas(const TGerador& gerador);

  TSSLType FPOldSSLType = LT_TLSv1_2;
  std::string FPOldHeaderElement;
  TStatusVIZuNFe FPStatus = stIdle;
  TLayOut FPLayout = LayNfeStatusServico;
  bool FPFalhaDeComunicacao = false;
  bool FPFalhaNoTransporte = false;
  bool FPRespostaIlegivel = false;

 private:
  TVIZuNFe* FPNFeOwner;
  TConfiguracoesNFe* FPConfiguracoesNFe;
};

// Whether the authority's service is running (status 107).
class TNFeStatusServico : public TNFeWebService {
 public:
  // The host of the shared SVRS authorizer, whose receipt times may come an
  // hour off.
  static constexpr std::string_view kHostSVRS = "svrs.rs.gov.br";

  explicit TNFeStatusServico(TVIZuNFe* AOwner);
  std::string NomeClasse() const override { return "TNFeStatusServico"; }
  void Clear() override;

  const std::string& versao() const { return Fversao; }
  TfscTipoAmbiente tpAmb() const { return FtpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cUF() const { return FcUF; }
  TDateTime dhRecbto() const { return FdhRecbto; }
  int TMed() const { return FTMed; }
  TDateTime dhRetorno() const { return FdhRetorno; }
  const std::string& xObs() const { return FxObs; }

 protected:
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string TextoDeLog() override;
  std::string TextoDeErro(const std::exception& E) override;

 private:
  std::string Fversao;
  TfscTipoAmbiente FtpAmb = taHomologacao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo;
  int FcUF = 0;
  TDateTime FdhRecbto = 0;
  int FTMed = 0;
  TDateTime FdhRetorno = 0;
  std::string FxObs;
};

// Sends a caller-given XML to a caller-given address (no table lookup, no
// request or reply files); true when a reply body arrived.
class TNFeEnvioWebService : public TNFeWebService {
 public:
  explicit TNFeEnvioWebService(TVIZuNFe* AOwner);
  std::string NomeClasse() const override { return "TNFeEnvioWebService"; }
  void Clear() override;

  std::string XMLEnvio;
  std::string URLEnvio;
  std::string SoapActionEnvio;
  const std::string& Versao() const { return FVersao; }

 protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  std::string GerarVersaoDadosSoap() override;
  bool TratarResposta() override;
  std::string TextoDeErro(const std::exception& E) override;

 private:
  std::string FVersao;
};

class TNFeInutilizacao;
class TNFeEnvEvento;
class TNFeConsulta;
class TNFeRecepcao;
class TNFeRetRecepcao;
class TNFeRecibo;

// One object of each NF-e service, for the NF-e component.

class TWebServices {
 public:
  explicit TWebServices(TVIZuNFe* AOwner);
  ~TWebServices();
  TWebServices(const TWebServices&) = delete;
  TWebServices& operator=(const TWebServices&) = delete;

  TVIZuNFe* VIZuNFe() const { return FVIZuNFe; }
  TNFeStatusServico& StatusServico() const { return *FStatusServico; }
  TNFeRecepcao& Enviar() const { return *FEnviar; }
  TNFeRetRecepcao& Retorno() const { return *FRetorno; }
  TNFeRecibo& Recibo() const { return *FRecibo; }
  TNFeEnvioWebService& EnvioWebService() const { return *FEnvioWebService; }
  // Register query, document distribution and CSC administration.
  TNFeConsultaCadastro& ConsultaCadastro() const { return *FConsultaCadastro; }
  TAdministrarCSCNFCe& AdministrarCSCNFCe() const { return *FAdministrarCSCNFCe; }
  TDistribuicaoDFe& DistribuicaoDFe() const { return *FDistribuicaoDFe; }

  // Sends the notes of the component as one batch and, unless the
  // authority answered synchronously, follows its receipt until the
  // protocols are applied. True when a note was confirmed; every failure
  // raises.
  //
  // The "fate unknown" contract: a batch the authority may have taken but
  // whose outcome nothing readable tells raises EVIZuNFeSituacaoIndeterminada
  // (an EVIZuNFeException); its notes stay as they are, keeping their signed
  // XML, to be settled by the protocol query by access key. That is:
  //  - the send: a transport failure once the request may have left (the
  //    connection reset, closed or timed out while sending or reading, an
  //    HTTP error status), or an HTTP 200 reply that cannot be read (empty,
  //    an HTML page, an envelope cut short, no result element, no message
  //    or status in it);
  //  - the synchronous answer: a processed batch (104) whose protocol names
  //    no note of the batch (another access key); no protocol is attached.
  //    A synchronous request answered 103 with a receipt is followed as an
  //    asynchronous batch (below);
  //  - after a 103 (batch received): every end that is not the processed
  //    batch. The first receipt query waits AguardarConsultaRet, and at
  //    least the tMed the 103 announced; a batch still being processed
  //    (105) is asked again after IntervaloTentativas (at least 1 s); a
  //    failed or unreadable query, and a temporary answer (106, 108, 109,
  //    656, 999: TVIZuNFe::CstatTemporario), after a back-off from that
  //    interval, doubled on each such answer in a row up to four times it;
  //    every wait lasts at least the tMed (never more than the settings'
  //    whole polling, AguardarConsultaRet + Tentativas x interval), goes
  //    through the component's injectable sleep (TVIZuDFe::Dormir), and the
  //    queries are at most 1 + Tentativas. When they run out, or the
  //    receipt query gets another answer (a refused query), the batch's
  //    fate is unknown; so is a processed batch (104) that holds no
  //    protocol for one of the notes (a protocol naming another key).
  //    The exception's Recibo() holds the receipt number; it also stays in
  //    Enviar().Recibo() and Retorno().Recibo() until the next send.
  // A failure before any byte of the request left (name look-up, connection
  // refused, TLS handshake refused: server certificate not trusted, client
  // certificate refused; the certificate expired or not loaded; checks of
  // the batch) is a plain EVIZuDFeException (EVIZuNFeException): the
  // authority certainly did not take the batch. So is an answer the
  // authority gave and that was read: a batch rejected as a whole, an
  // unknown receipt, notes rejected ("Nota(s) não confirmadas:"), a
  // protocol whose digest is not the note's.
  bool Envia(std::int64_t ALote, bool ASincrono = false, bool AZipado = false);
  bool Envia(const std::string& ALote, bool ASincrono = false, bool AZipado = false);
  // Called with the receipt number as soon as the authority has taken a
  // batch (103), before its answer is asked: the caller records it where a
  // later run can ask the receipt again, should this one never learn the
  // answer (the program killed while it waits). It must not raise.
  std::function<void(const std::string& recibo)> AoReceberLote;

  // ---- Events, protocol query and number voiding ----
  TNFeInutilizacao& Inutilizacao() const { return *FInutilizacao; }
  // Sends the component's event batch.
  TNFeEnvEvento& EnvEvento() const { return *FEnvEvento; }
  // Queries a key, updating the component's note of that key.
  TNFeConsulta& Consulta() const { return *FConsulta; }
  // Voids the range: the CNPJ (or CPF) digits must be valid ("CNPJ: " +
  // digits + ", inválido."), the justification 15 characters or more; the
  // service's Msg is raised when the authority does not grant it. A 563 (the
  // range voided before) answers from the voiding document saved for the
  // range when it holds the authority's 102; without one it raises
  // EVIZuNFeInutilizadaSemComprovante and saves nothing.
  // A transport failure once the request may have left, or a reply that
  // cannot be read, raises EVIZuNFeSituacaoIndeterminada: the range may be
  // voided, and there is no voiding query; the same request sent again
  // answers 563 when it is.
  void Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Modelo, int Serie,
                 int NumeroInicial, int NumeroFinal);

 private:
  TVIZuNFe* FVIZuNFe;
  std::unique_ptr<TNFeStatusServico> FStatusServico;
  std::unique_ptr<TNFeRecepcao> FEnviar;
  std::unique_ptr<TNFeRetRecepcao> FRetorno;
  std::unique_ptr<TNFeRecibo> FRecibo;
  std::unique_ptr<TNFeEnvioWebService> FEnvioWebService;
  std::unique_ptr<TNFeInutilizacao> FInutilizacao;
  std::unique_ptr<TNFeEnvEvento> FEnvEvento;
  std::unique_ptr<TNFeConsulta> FConsulta;
  // Register query, document distribution and CSC administration.
  std::unique_ptr<TNFeConsultaCadastro> FConsultaCadastro;
  std::unique_ptr<TAdministrarCSCNFCe> FAdministrarCSCNFCe;
  std::unique_ptr<TDistribuicaoDFe> FDistribuicaoDFe;
};

}  // namespace vizu
