// Number voiding: asks the authority to void a range of invoice numbers that
// were never used. The signed inutNFe request goes out; when the authority
// grants the range (102), the request and the reply are joined into the
// voiding document (ProcInutNFe) and saved. A 563 (the range voided before)
// is no proof: a saved document holding the authority's 102 for the same
// range answers instead; without one the range is voided at the authority
// with its protocol not held here (InutilizadaSemComprovante), and nothing
// is saved (NF-e has no voiding query, so the proof cannot be fetched).
#pragma once

#include <string>

#include "webservices/services/VIZuNFeWebServices.h"

namespace vizu {

class TRetInutNFe;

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
  // Full name of the voiding document, set when the voiding is granted (or
  // answered from the saved proof on a 563).
  std::string NomeArquivo;
  // The last reply was 563 and no saved proof of the range answered it:
  // the numbers are voided at the authority, the protocol is not held.
  bool InutilizadaSemComprovante() const { return FSemComprovante; }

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
  // The voiding document saved under NomeArquivo, when it holds the
  // authority's 102 for this request's range, becomes the answer (its
  // status, text, protocol and time, and XML_ProcInutNFe); false otherwise.
  bool AdotarComprovanteSalvo();
  // The reply's (or the saved document's) status, texts, time and protocol.
  void TomarCampos(const TRetInutNFe& ret);

  std::string FJustificativa;
  std::string Fversao;
  std::string FverAplic;
  std::string FxMotivo;
  TfscTipoAmbiente FTpAmb = taHomologacao;
  int FcStat = 0;
  int FcUF = 0;
  TDateTime FdhRecbto = 0;
  std::string FXML_ProcInutNFe;
  bool FSemComprovante = false;
};

}  // namespace vizu
