// The NF-e component: the fiscal-document component for models 55 and 65.
// It owns the notes collection, the event batch, the correction letters, the
// voiding data and the container of service objects, links one DANFE, names
// the model, namespace and schemas of the service-address lookups, keeps the
// status the services show, and builds the texts printed on an NFC-e and on
// a contingency DANFE (QR code, query address, contingency string).
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "document/fscNFe.h"
#include "foundation/base/Currency.h"
#include "foundation/fiscal/fscConversaoNFe.h"
#include "webservices/component/VIZuDFe.h"
#include "webservices/configuration/VIZuNFeConfiguracoes.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"
#include "webservices/messages/fscEnvEventoNFe.h"
#include "webservices/messages/fscInutNFe.h"

namespace vizu {

class TWebServices;
class TVIZuDFeDANFeReport;

// The correction letters to send (EnviarCartaCorrecao copies them into the
// event batch).
class TCartaCorrecao {
 public:
  TCartaCorrecao() : FCCe(std::make_unique<TEventoNFe>()) {}
  TEventoNFe& CCe() const { return *FCCe; }

 private:
  std::unique_ptr<TEventoNFe> FCCe;
};

class TVIZuNFe : public TVIZuDFe {
 public:
  static constexpr std::string_view kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

  explicit TVIZuNFe(TVIZuComponent* AOwner = nullptr);
  ~TVIZuNFe() override;

  TConfiguracoesNFe& Configuracoes() const {
    return static_cast<TConfiguracoesNFe&>(TVIZuDFe::Configuracoes());
  }
  TWebServices& WebServices() const { return *FWebServices; }

  // ---- Owned parts and the DANFE link ----
  TNotasFiscais& NotasFiscais() const { return *FNotasFiscais; }
  TCartaCorrecao& CartaCorrecao() const { return *FCartaCorrecao; }
  TEventoNFe& EventoNFe() const { return *FEventoNFe; }
  TinutNFe& InutNFe() const { return *FInutNFe; }
  // The linked DANFE (not owned; cleared when it goes away). Setting it
  // links the report back to this component; null unlinks.
  TVIZuDFeDANFeReport* DANFE() const { return FDANFE; }
  void SetDANFE(TVIZuDFeDANFeReport* AValue);
  // The linked DANFE; without one, EVIZuNFeException "Componente DANFE não
  // associado.".
  TVIZuDFeDANFeReport& DANFEAssociado() const;

  TStatusVIZuNFe Status() const { return FStatus; }
  // Stores the status; OnStatusChange only when it changed.
  void SetStatus(TStatusVIZuNFe stNewStatus);

  static bool CstatConfirmada(int AValue);
  static bool CstatProcessado(int AValue);
  static bool CstatCancelada(int AValue);
  // The authority's "try again later" answers, which say nothing of the
  // document: 108 and 109 (service stopped), 656 (too many requests), 999
  // (unclassified failure).
  static bool CstatTemporario(int AValue);

  // "NFe" or "NFCe" by the configured model.
  std::string GetNomeModeloDFe() const override;
  std::string GetNameSpaceURI() const override { return std::string(kNameSpaceNFe); }
  // The schema name of the service's layout; empty for a name that is no
  // service.
  std::string NomeSchemaDoServico(const std::string& NomeServico) const override;

  using TVIZuDFe::LerServicoDeParams;
  using TVIZuDFe::LerVersaoDeParams;
  // The lookup of a layout's service for the configured state (or the
  // contingency authority of the configured emission form, the one chosen
  // for the next note), environment and version: for a request about no
  // note. A request about a note looks its note's own form up instead.
  void LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL, std::string& Servico,
                          std::string& SoapAction);
  // The version the lookup settles on, as "0.00".
  std::string LerVersaoDeParams(TLayOut LayOutServico);

  // True for layout 3.10 and later (the authorisation services), except an
  // NFC-e of 3.10 in Amazonas (state 13).
  static bool EhAutorizacao(TfscVersaoDF AVersao, TfscModeloDF AModelo, int AUFCodigo);
  // The schema of a document or event text, by the elements it holds.
  static TSchemaNFe IdentificaSchema(const std::string& AXML);
  // The schema file (with folder) of the layout's service at the version;
  // empty when the layout has no schema.
  std::string GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico);
  // The event schema file name at the version (existence not tested);
  // empty for version 0.
  std::string GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico);

  // ---- Authorisation ----
  // Signs and validates every note, sends them as one batch (asynchronous
  // unless Sincrono, zipped with Zipado) and follows it to the protocols;
  // with Imprimir, prints the confirmed notes through the linked DANFE.
  // True when a note was confirmed; every failure raises (no notes, more
  // than 50, the services' messages). A batch whose fate is unknown raises
  // EVIZuNFeSituacaoIndeterminada and leaves the notes as they are.
  bool Enviar(std::int64_t ALote, bool Imprimir = false, bool Sincrono = false, bool Zipado = false);
  bool Enviar(const std::string& ALote, bool Imprimir = false, bool Sincrono = false, bool Zipado = false);

  // ---- Printing of events and voidings through the DANFE ----
  // Without a linked DANFE: "Componente DANFE não associado.".
  void ImprimirEvento();
  void ImprimirEventoPDF();
  void ImprimirInutilizacao();
  void ImprimirInutilizacaoPDF();

  // ---- E-mail ----
  // The base's send with the status stNFeEmail while it runs.
  void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const ListaDeTextos* sMensagem = nullptr,
                   const ListaDeTextos* sCC = nullptr, const ListaDeTextos* Anexos = nullptr,
                   std::istream* StreamNFe = nullptr, const std::string& NomeArq = "",
                   const ListaDeTextos* sReplyTo = nullptr, const ListaDeTextos* sBCC = nullptr) override;
  // The event batch's XML and its PDF (from the DANFE) sent as attachments;
  // the XML is named after the first event's Id + "-procEventoNFe.xml".
  void EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                         const ListaDeTextos* sMensagem = nullptr, const ListaDeTextos* sCC = nullptr,
                         const ListaDeTextos* Anexos = nullptr, const ListaDeTextos* sReplyTo = nullptr);
  // The event batch's XML (generated when none is held) written into the
  // emptied stream.
  bool GravarStream(std::stringstream& AStream);

  // ---- Texts printed on the documents ----
  static TfscVersaoQrCode AjustarVersaoQRCode(TfscVersaoQrCode AVersaoQRCode, TfscVersaoDF AVersaoXML);
  std::string GetURLConsultaNFCe(int CUF, TfscTipoAmbiente TipoAmbiente, double Versao);
  // Refuses (EVIZuNFeException) when no CSC is configured.
  std::string GetURLQRCode(int CUF, TfscTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                           const std::string& Destinatario, TDateTime DataHoraEmissao, Currency ValorTotalNF,
                           Currency ValorTotalICMS, const std::string& DigestValue, double Versao);
  std::string GerarChaveContingencia(const TNFe& FNFe) const;

  // ---- CSC administration and document distribution ----
  // Each runs its service and raises the service's Msg when it fails (unless
  // the log handler takes it); the result is the service's.
  bool AdministrarCSC(const std::string& ARaizCNPJ, TfscIndOperacao AIndOP, int AIdCSC,
                      const std::string& ACodigoCSC);
  bool DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                       const std::string& ANSU, const std::string& AchNFe = "");
  bool DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU);
  bool DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU);
  bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AchNFe);

  // ---- Events, protocol query and number voiding (VIZuNFeOperacoesEventos.cpp) ----
  // Sends EventoNFe (1 to 20 events): each gets sequence 1 when it has none
  // and the configured environment; with notes loaded, the key, author and
  // (for a cancellation) protocol come from the note of its key. True when
  // the batch was processed; failures raise.
  bool EnviarEvento(std::int64_t idLote);
  // Cancels every loaded note, each in a batch of its own, after querying
  // its protocol. Always true; failures raise.
  bool Cancelamento(const std::string& AJustificativa, std::int64_t ALote = 0);
  // Sends the correction letters of CartaCorrecao through EnviarEvento.
  bool EnviarCartaCorrecao(std::int64_t idLote);
  // Queries the key (emptying the loaded notes first) or, for an empty key,
  // every loaded note in order. Always true; the query service keeps what
  // the authority answered.
  bool Consultar(const std::string& AChave = "", bool AExtrairEventos = false);
  // Voids the range for the configured model through the container's
  // Inutiliza; failures raise. Always true.
  bool Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie,
                  int ANumInicial, int ANumFinal);

 protected:
  void Notification(TVIZuComponent* AComponent, TOperation Operation) override;

 private:
  TVIZuDFeDANFeReport* FDANFE = nullptr;
  // The same report as a component, compared when it goes away.
  TVIZuComponent* FDANFEComponente = nullptr;
  // Created and destroyed in this order.
  std::unique_ptr<TNotasFiscais> FNotasFiscais;
  std::unique_ptr<TCartaCorrecao> FCartaCorrecao;
  std::unique_ptr<TEventoNFe> FEventoNFe;
  std::unique_ptr<TinutNFe> FInutNFe;
  TStatusVIZuNFe FStatus = stIdle;
  std::unique_ptr<TWebServices> FWebServices;
};

// The check digit of the contingency data string's first 35 digits.
int DigitoChaveContingencia(const std::string& texto);

}  // namespace vizu
