// Base of the fiscal-document components: it owns the configuration tree,
// the security facade and the service-address table with its lookups, the
// schema-file search, the log and exception funnel and the saving of XML
// files. Every web-service call reads its address, namespace, SOAP action
// and version here and reports through the log and exception methods.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/base/VIZuBase.h"
#include "foundation/base/VIZuDFeConfiguracaoLeitura.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/fiscal/fscConversao.h"
#include "webservices/configuration/VIZuDFeConfiguracoes.h"
#include "webservices/security/VIZuDFeSSL.h"

namespace vizu {

class TVIZuMail;
class TVIZuIntegrador;

// Replaces the HTTP send: the handler answers in Resposta and may set the
// two codes; a non-zero internal code makes the call fail.
using TVIZuDFeOnTransmit =
    std::function<void(const std::string& Dados, const std::string& URL, const std::string& SoapAction,
                       const std::string& MimeType, std::string& Resposta, int& HTTPResultCode,
                       int& InternalErrorCode)>;
// Asked after a failed send: Retentar sends again (a bounded number of
// times), Tratado ends the send without a reply.
using TVIZuDFeOnTransmitError =
    std::function<void(int HttpError, int InternalError, const std::string& URL, const std::string& DadosEnviados,
                       const std::string& SoapAction, bool& Retentar, bool& Tratado)>;
// Every log line passes here; Tratado says the handler took it.
using TVIZuGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
// Shows a text to the user (the application supplies its message box).
using TVIZuExibirMensagem = std::function<void(const std::string& texto)>;

// A failure that a log handler took (its Tratado set). The call it happened
// in still ends: a web-service call returns false with the text as its Msg,
// other callers see this exception.
class EVIZuDFeFalhaTratada : public EVIZuDFeException {
 public:
  using EVIZuDFeException::EVIZuDFeException;
};

// A service or schema version as "0.00" with "." whatever the locale.
std::string VersaoComDuasCasas(double versao);

class TVIZuDFe : public TVIZuComponent,
                 public IVIZuDFeDonoConfiguracoes,
                 public IVIZuDFeConfiguracaoLeitura {
 public:
  static constexpr std::string_view kSeparadorVersaoSchema = "_v";
  // Sends asked again by OnTransmitError after the first one.
  static constexpr int kMaximoRetentativasPadrao = 3;

  explicit TVIZuDFe(TVIZuComponent* AOwner = nullptr);
  ~TVIZuDFe() override;

  // ---- Linked components (not owned; cleared when they go away) ----
  TVIZuMail* MAIL() const { return FMAIL; }
  void SetMAIL(TVIZuMail* AValue);
  TVIZuIntegrador* Integrador() const { return FIntegrador; }
  void SetIntegrador(TVIZuIntegrador* AValue);

  // ---- Owned parts ----
  TDFeSSL& SSL() override { return *FSSL; }
  TConfiguracoes& Configuracoes() const { return *FConfiguracoes; }

  // ---- Events ----
  TVIZuDFeOnTransmit OnTransmit;
  TVIZuDFeOnTransmitError OnTransmitError;
  TVIZuGravarLog OnGerarLog;
  std::function<void(TVIZuDFe& sender)> OnStatusChange;
  TVIZuExibirMensagem ExibirMensagem;
  // Stored in the security facade.
  const TDFeSSLAntesDeAssinar& OnAntesDeAssinar() const { return FSSL->AntesDeAssinar; }
  void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar valor) { FSSL->AntesDeAssinar = std::move(valor); }

  // Retries that OnTransmitError may ask for one send (then the failure
  // goes to the caller).
  int MaximoRetentativas = kMaximoRetentativasPadrao;

  // Clock (local date-time) and sleep of the component and its services;
  // tests replace them.
  std::function<TDateTime()> Relogio = [] { return Now(); };
  std::function<void(std::chrono::milliseconds)> Dormir;
  TDateTime Agora() const override { return Relogio ? Relogio() : Now(); }
  // That clock's moment as the issuer's state reads it (its time-zone
  // setting): what dates the documents it makes.
  TDateTime AgoraNaUF() const;
  void Aguardar(std::chrono::milliseconds tempo) const;

  // ---- Log and failures ----
  // Tratado := false; a non-empty line goes to OnGerarLog.
  void FazerLog(const std::string& Msg, bool& Tratado);
  // Logs "ERRO: " + the text (Msg, then CR LF and E's message when given)
  // and raises EVIZuDFeException with the text; when the log handler took
  // it, returns normally.
  void GerarException(const std::string& Msg, const std::exception* E = nullptr);

  // Saves an XML file (see the .cpp); true when written. The file is
  // written whole or not at all.
  bool Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath = "",
              bool ConteudoEhUTF8 = true);

  // Sends one message through MAIL: the document stream (when given) under
  // NomeArq and the files of Anexos as attachments; the body is sMensagem,
  // with its tags removed as the plain-text part. Lists and stream may be
  // null. No MAIL linked: EVIZuDFeException.
  virtual void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const ListaDeTextos* sMensagem = nullptr, const ListaDeTextos* sCC = nullptr,
                           const ListaDeTextos* Anexos = nullptr, std::istream* StreamNFe = nullptr,
                           const std::string& NomeArq = "", const ListaDeTextos* sReplyTo = nullptr,
                           const ListaDeTextos* sBCC = nullptr);

  // ---- Service-address table ----
  void CarregarIniServicos(bool UmaVez = true);
  bool IniParamsCarregado() const { return FIniParamsCarregado; }
  const TMemIniFile& IniParams() const { return FIniParams; }

  void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TfscTipoAmbiente TipoAmbiente,
                          const std::string& NomeServico, double& Versao, std::string& URL, std::string& Servico,
                          std::string& SoapAction);
  void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TfscTipoAmbiente TipoAmbiente,
                          const std::string& NomeServico, double& Versao, std::string& URL);
  void LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                               std::string& URL);
  void LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                   std::string& Servico);
  virtual double LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                   TfscTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                   double VersaoBase);
  virtual std::string LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TfscTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                     double VersaoBase);

  // ---- Schemas ----
  virtual std::string NomeSchemaDoServico(const std::string& NomeServico) const;
  virtual std::string VersaoDoNomeSchema(const std::string& NomeArquivo) const;
  virtual std::string VersaoSchemaParaTexto(double Versao) const;
  virtual double TextoParaVersaoSchema(const std::string& Texto) const;
  // The schema file (with folder) of the name at the version, or the
  // highest version below it; Versao becomes the version found (0: none).
  virtual std::string LocalizarSchema(const std::string& Nome, double& Versao);
  const ListaDeTextos& ListaDeSchemas() const { return FListaDeSchemas; }
  const std::string& PathSchemas() const { return FPathSchemas; }

  // ---- Document kind ----
  std::string GetNomeModeloDFe() const override { return ""; }
  virtual std::string GetNameSpaceURI() const { return ""; }

  // ---- What the foundation reads ----
  const TTimeZoneConf& TimeZoneConf() const override;
  std::string UF() const override;

 protected:
  using TFabricaConfiguracoes = std::function<std::unique_ptr<TConfiguracoes>(TVIZuDFe& dono)>;
  // For the document components: their configuration tree.
  TVIZuDFe(TVIZuComponent* AOwner, const TFabricaConfiguracoes& criarConfiguracoes);
  void Notification(TVIZuComponent* AComponent, TOperation Operation) override;

 private:
  void Inicializar(const TFabricaConfiguracoes& criarConfiguracoes);

  TVIZuMail* FMAIL = nullptr;
  TVIZuIntegrador* FIntegrador = nullptr;
  std::unique_ptr<TDFeSSL> FSSL;
  std::unique_ptr<TConfiguracoes> FConfiguracoes;
  ListaDeTextos FListaDeSchemas;
  std::string FPathSchemas;
  TMemIniFile FIniParams;
  bool FIniParamsCarregado = false;
};

}  // namespace vizu
