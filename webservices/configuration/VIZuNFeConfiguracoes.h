// NF-e form of the configuration tree: the general branch adds the document
// model and layout version, the consumer-invoice security code and the
// writer options; the file branch adds the folders of notes, events and
// number voidings and the saving rules. Its INI section is "NFe" and its
// built-in service-address table "VIZuNFeServicos".
#pragma once

#include <string>
#include <string_view>

#include "foundation/fiscal/fscConversaoNFe.h"
#include "webservices/configuration/VIZuDFeConfiguracoes.h"

namespace vizu {

class TGeralConfNFe : public TGeralConf {
 public:
  using TGeralConf::TGeralConf;

  TfscModeloDF ModeloDF() const { return FModeloDF; }
  void SetModeloDF(TfscModeloDF valor);
  int ModeloDFCodigo() const { return FModeloDFCodigo; }  // 55 or 65
  TfscVersaoDF VersaoDF = ve400;
  bool AtualizarXMLCancelado = false;
  // Six digits; a text that is no number, or a negative one, becomes
  // "000000".
  const std::string& IdCSC() const { return FIdCSC; }
  void SetIdCSC(std::string_view valor);
  // The consumer-invoice security code (a secret of the issuer), trimmed.
  const std::string& CSC() const { return FCSC; }
  void SetCSC(std::string_view valor);
  TfscVersaoQrCode VersaoQRCode = veqr200;
  bool CamposFatObrigatorios = true;
  TForcarGeracaoTag ForcarGerarTagRejeicao938 = fgtNunca;
  TForcarGeracaoTag ForcarGerarTagRejeicao906 = fgtNunca;

  void Assign(const TGeralConf& origem) override;

 protected:
  void CamposIni(TCamposIni& campos) override;

 private:
  TfscModeloDF FModeloDF = moNFe;
  int FModeloDFCodigo = 55;
  std::string FIdCSC;
  std::string FCSC;
};

class TArquivosConfNFe : public TArquivosConf {
 public:
  using TArquivosConf::TArquivosConf;

  // Kept for the INI files that carry it: a note's date folder follows its
  // emission date whatever it says (never the computer's calendar).
  bool EmissaoPathNFe = false;
  bool SalvarEvento = false;    // the distribution service saves the events it receives
  bool SalvarApenasNFeProcessadas = false;
  bool NormatizarMunicipios = false;
  std::string PathNFe;  // empty: PathSalvar
  std::string PathInu;
  std::string PathEvento;
  std::string PathArquivoMunicipios;

  // Folder of a note of the model (55, 65; 0: the configured model); the
  // model's name ("NFe", "NFCe") is both the literal and the model level.
  std::string GetPathNFe(TDateTime Data = 0, std::string_view CNPJ = "", std::string_view IE = "", int Modelo = 0);
  // Folder of number voidings, dated today in the configured state.
  std::string GetPathInu(std::string_view CNPJ = "", std::string_view IE = "");
  // Folder of events; with AdicionarLiteral a further level for the kind.
  std::string GetPathEvento(TfscTpEvento tipoEvento, std::string_view CNPJ = "", std::string_view IE = "",
                            TDateTime Data = 0);

  void Assign(const TArquivosConf& origem) override;

 protected:
  void CamposIni(TCamposIni& campos) override;
  // The project's own copy of the official NF-e schemas.
  std::string PastaSchemasPadrao() const override;
};

class TConfiguracoesNFe : public TConfiguracoes {
 public:
  explicit TConfiguracoesNFe(IVIZuDFeDonoConfiguracoes* dono = nullptr);

  TGeralConfNFe& Geral() const { return static_cast<TGeralConfNFe&>(TConfiguracoes::Geral()); }
  TArquivosConfNFe& Arquivos() const { return static_cast<TArquivosConfNFe&>(TConfiguracoes::Arquivos()); }

 protected:
  std::unique_ptr<TGeralConf> CriarGeralConf() override;
  std::unique_ptr<TArquivosConf> CriarArquivosConf() override;
};

}  // namespace vizu
