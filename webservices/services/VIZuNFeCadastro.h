// The taxpayer-register query service: asks a state authority for the
// registrations of a taxpayer by state registration, CNPJ or CPF.
#pragma once

#include <memory>
#include <string>

#include "webservices/services/VIZuNFeWebServices.h"
#include "webservices/messages/fscRetConsCad.h"

namespace vizu {

class TNFeConsultaCadastro : public TNFeWebService {
 public:
  explicit TNFeConsultaCadastro(TVIZuNFe* AOwner);
  std::string NomeClasse() const override { return "TNFeConsultaCadastro"; }
  void Clear() override;
  // The template; the caller's UF and the body element are as before when
  // the call raises.
  bool Executar() override;

  const std::string& versao() const { return Fversao; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  // The state to query; empty means the configured state (stored by the
  // run).
  const std::string& UF() const { return FUF; }
  void SetUF(std::string_view valor) { FUF = std::string(valor); }
  // Setting one of the three identifiers non-empty empties the other two.
  const std::string& IE() const { return FIE; }
  void SetIE(std::string_view valor);
  const std::string& CNPJ() const { return FCNPJ; }
  void SetCNPJ(std::string_view valor);
  const std::string& CPF() const { return FCPF; }
  void SetCPF(std::string_view valor);
  int cUF() const { return FcUF; }
  TDateTime DhCons() const { return FDhCons; }
  TRetConsCad& RetConsCad() const { return *FRetConsCad; }

 protected:
  void PrepararServico() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  void PrepararIntegrador() override;
  bool TratarResposta() override;
  std::string TextoDeLog() override;
  std::string MontarCUFSoap() override;
  void EncerrarServico() override;

 private:
  // MT answers at another body element from layout 4.00 on.
  bool CorpoMT() const;

  std::string FOldBodyElement;
  std::string Fversao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo;
  std::string FUF;
  std::string FIE;
  std::string FCNPJ;
  std::string FCPF;
  int FcUF = 0;
  TDateTime FDhCons = 0;
  std::unique_ptr<TRetConsCad> FRetConsCad;
};

}  // namespace vizu
