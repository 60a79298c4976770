// The authorisation service's asynchronous reply (retEnviNFe): the batch's
// status and, when the batch was received, the receipt number to query and
// the authority's average processing time.
#pragma once

#include <string>

#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscLeitor.h"

namespace vizu {

class TInfREC {
 public:
  std::string nRec;
  TDateTime dhRecbto = 0;
  int tMed = 0;
};

class TretEnvNFe {
 public:
  std::string versao;
  TfscTipoAmbiente tpAmb = taHomologacao;
  int cStat = 0;
  // Arquivo holds the text to read.
  TLeitor Leitor;
  int cUF = 0;
  std::string verAplic;
  std::string xMotivo;
  TInfREC infRec;

  // False without a retEnviNFe element (nothing read) or when a typed
  // element holds invalid content (what was read stays); never throws.
  bool LerXml();
};

}  // namespace vizu
