// Number voiding: asks the authority to void a range of invoice numbers that
// were never used. The signed inutNFe request goes out; when the authority
// grants the range (102), or already holds it (563), the request and the
// reply are joined into the voiding document (ProcInutNFe) and saved.
#pragma once

#include <string>

#include "webservices/services/VIZuNFeWebServices.h"

namespace vizu {

class TNFeInutilizacao : public TNFeWebService {
 public:
  explicit TNFeInutilizacao(TVIZuNFe* AOwner);
  std::string NomeClasse() const override { return "TNFeInutilizacao"; }
  void Clear() override;

  // Set by the caller before each run; they survive Clear.
  int Modelo = 0;  // 55 or 65
  int Serie = 0;
  std::string CNPJ;  // the issuer's CNPJ (or CPF) as given
  int Ano = 0;       // two or four digits
  int NumeroInicial = 0;
  int NumeroFinal = 0;
  const std::string& Justificativa() const { return FJustificativa; }
  // Trimmed; raises (through GerarException) when empty or shorter than 15
  // characters.
  void SetJustificativa(const std::string& valor);

  // The request's Id, set when the request is built.
  std::string ID;
  // The reply's protocol number.
  std::string Protocolo;
  // Full name of the voiding document, set when the voiding is granted.
  std::string NomeArquivo;

  const std::string& versao() const { return Fversao; }
  const std::string& verAplic() const { return FverAplic; }
  const std::string& xMotivo() const { return FxMotivo; }
  TfscTipoAmbiente TpAmb() const { return FTpAmb; }
  int cStat() const { return FcStat; }
  int cUF() const { return FcUF; }
  TDateTime dhRecbto() const { return FdhRecbto; }
  const std::string& XML_ProcInutNFe() const { return FXML_ProcInutNFe; }

 protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  // Refuses (EVIZuNFeException) a request whose writer recorded alerts: the
  // authority would refuse it, and a series above 999 would void numbers
  // of another series.
  void DefinirDadosMsg() override;
  void PrepararIntegrador() override;
  bool TratarResposta() override;
  std::string TextoDeLog() override;
  std::string PrefixoArquivo() override;

 private:
  std::string FJustificativa;
  std::string Fversao;
  std::string FverAplic;
  std::string FxMotivo;
  TfscTipoAmbiente FTpAmb = taHomologacao;
  int FcStat = 0;
  int FcUF = 0;
  TDateTime FdhRecbto = 0;
  std::string FXML_ProcInutNFe;
};

}  // namespace vizu
