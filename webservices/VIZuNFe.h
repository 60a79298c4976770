// The NF-e component: the fiscal-document component for models 55 and 65.
// It names the model and namespace of the service-address lookups, looks a
// service up by its layout, keeps the status the services show, owns the
// container of service objects, and builds the texts printed on an NFC-e
// and on a contingency DANFE (QR code, query address, contingency string).
#pragma once

#include <memory>
#include <string>

#include "document/fscNFe.h"
#include "foundation/Currency.h"
#include "foundation/fscConversaoNFe.h"
#include "webservices/VIZuDFe.h"
#include "webservices/VIZuNFeConfiguracoes.h"

namespace vizu {

class TWebServices;

class TVIZuNFe : public TVIZuDFe {
 public:
  static constexpr std::string_view kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

  explicit TVIZuNFe(TVIZuComponent* AOwner = nullptr);
  ~TVIZuNFe() override;

  TConfiguracoesNFe& Configuracoes() const {
    return static_cast<TConfiguracoesNFe&>(TVIZuDFe::Configuracoes());
  }
  TWebServices& WebServices() const { return *FWebServices; }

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

  // ---- Texts printed on the documents ----
  static TfscVersaoQrCode AjustarVersaoQRCode(TfscVersaoQrCode AVersaoQRCode, TfscVersaoDF AVersaoXML);
  std::string GetURLConsultaNFCe(int CUF, TfscTipoAmbiente TipoAmbiente, double Versao);
  // Refuses (EVIZuNFeException) when no CSC is configured.
  std::string GetURLQRCode(int CUF, TfscTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                           const std::string& Destinatario, TDateTime DataHoraEmissao, Currency ValorTotalNF,
                           Currency ValorTotalICMS, const std::string& DigestValue, double Versao);
  std::string GerarChaveContingencia(const TNFe& FNFe) const;

  // ---- Events, protocol query and number voiding (VIZuNFeOperacoesEventos.cpp) ----
  // Voids the range for the configured model through the container's
  // Inutiliza; failures raise. Always true.
  bool Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie,
                  int ANumInicial, int ANumFinal);

 private:
  TStatusVIZuNFe FStatus = stIdle;
  std::unique_ptr<TWebServices> FWebServices;
};

// The check digit of the contingency data string's first 35 digits.
int DigitoChaveContingencia(const std::string& texto);

}  // namespace vizu
