// The CSC administration request (admCscNFCe): query the taxpayer's NFC-e
// security codes, ask for a new one, or revoke one.
#pragma once

#include <string>

#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscGerador.h"

namespace vizu {

class TAdmCSCNFCe {
 public:
  TAdmCSCNFCe() = default;
  TAdmCSCNFCe(const TAdmCSCNFCe&) = delete;
  TAdmCSCNFCe& operator=(const TAdmCSCNFCe&) = delete;

  TGerador Gerador;
  std::string Versao;
  TfscTipoAmbiente tpAmb = taHomologacao;
  TfscIndOperacao indOP = ioConsultaCSC;
  // The first 8 digits of the CNPJ.
  std::string raizCNPJ;
  int idCsc = 0;
  std::string codigoCsc;

  // Writes the request into Gerador.ArquivoFormatoXML (emptied first); the
  // code to revoke only for a revocation. True when no alert was recorded;
  // a wrong length is an alert, never an exception.
  bool GerarXML();
  // The time (0: now) as "yyyymmddhhnnss" + "-ped-csc.xml".
  std::string ObterNomeArquivo(TDateTime Agora = 0) const;
};

}  // namespace vizu
