// The CSC administration service: query the taxpayer's NFC-e security
// codes at the state authority, ask for a new one, or revoke one.
#pragma once

#include <memory>
#include <string>

#include "webservices/services/VIZuNFeWebServices.h"
#include "webservices/messages/fscRetAdmCSCNFCe.h"

namespace vizu {

class TAdministrarCSCNFCe : public TNFeWebService {
 public:
  explicit TAdministrarCSCNFCe(TVIZuNFe* AOwner);
  std::string NomeClasse() const override { return "TAdministrarCSCNFCe"; }
  void Clear() override;

  // The first 8 digits of the CNPJ.
  std::string RaizCNPJ;
  TfscIndOperacao indOP = ioConsultaCSC;
  int idCsc = 0;
  std::string codigoCsc;

  TRetAdmCSCNFCe& retAdmCSCNFCe() const { return *FretAdmCSCNFCe; }

 protected:
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string TextoDeLog() override;
  std::string TextoDeErro(const std::exception& E) override;

 private:
  std::unique_ptr<TRetAdmCSCNFCe> FretAdmCSCNFCe;
};

}  // namespace vizu
