// The NF-e component: the fiscal-document component for models 55 and 65.
// It owns the notes collection, the event batch, the correction letters, the
// voiding data and the container of service objects, links one DANFE, names
// the model, namespace and schemas of the service-address lookups, keeps the
// status the services show, and builds the texts printed on an NFC-e and on
// a contingency DANFE (QR code, query address, contingency string).
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "document/fscNFe.h"
#include "foundation/Currency.h"
#include "foundation/fscConversaoNFe.h"
#include "webservices/VIZuDFe.h"
#include "webservices/VIZuNFeConfiguracoes.h"
#include "webservices/VIZuNFeNotasFiscais.h"
#include "webservices/fscEnvEventoNFe.h"
#include "webservices/fscInutNFe.h"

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

  TStatusVIZuNFe Status() const { return FStatus; }
  // Stores the status; OnStatusChange only when it changed.
  void SetStatus(TStatusVIZuNFe stNewStatus);

  static bool CstatConfirmada(int AValue);
  static bool CstatProcessado(int AValue);
  static bool CstatCancelada(int AValue);

  // "NFe" or "NFCe" by the configured model.
  std::string GetNomeModeloDFe() const override;
  std::string GetNameSpaceURI() const override { return std::string(kNameSpaceNFe); }
  // The schema name of the service's layout; empty for a name that is no
  // service.
  std::string NomeSchemaDoServico(const std::string& NomeServico) const override;

  using TVIZuDFe::LerServicoDeParams;
  using TVIZuDFe::LerVersaoDeParams;
  // The lookup of a layout's service for the configured state (or the
  // contingency authority of the emission form), environment and version.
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

 protected:
  void Notification(TVIZuComponent* AComponent, TOperation Operation) override;

 private:
  // Raises "Componente DANFE não associado." without a linked DANFE.
  TVIZuDFeDANFeReport& DANFEAssociado() const;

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
