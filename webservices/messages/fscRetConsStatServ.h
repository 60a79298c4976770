// The service-status reply (retConsStatServ), read through the XML reader:
// status, its text, the authority's times and remarks.
#pragma once

#include <string>

#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscLeitor.h"

namespace vizu {

class TRetConsStatServ {
 public:
  explicit TRetConsStatServ(std::string AtagGrupoMsg = "") : tagGrupoMsg(std::move(AtagGrupoMsg)) {}

  std::string versao;
  TfscTipoAmbiente tpAmb = taHomologacao;
  TDateTime dhRecbto = 0;
  int cStat = 0;
  TLeitor Leitor;
  std::string xMotivo;
  int cUF = 0;
  std::string verAplic;
  int tMed = 0;
  TDateTime dhRetorno = 0;
  std::string xObs;
  std::string tagGrupoMsg;

  // True when the retConsStatServ element was found and read; any failure
  // while reading gives false.
  bool LerXml();
};

}  // namespace vizu
