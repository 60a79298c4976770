// The service-status request (consStatServ): environment, state and the
// fixed service text, written through the XML generator so that its rules
// become alerts rather than exceptions.
#pragma once

#include <string>

#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscGerador.h"

namespace vizu {

class TConsStatServ {
 public:
  // ANameSpace is the whole attribute ("xmlns=\"...\"").
  TConsStatServ(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg, bool AGerarcUF);

  TGerador Gerador;
  TfscTipoAmbiente tpAmb = taHomologacao;
  int cUF = 0;
  std::string Versao;
  std::string NameSpace;
  std::string tagGrupoMsg;
  bool GerarcUF = true;

  // True when the generator recorded no alert.
  bool GerarXML();
  // The current local time as yyyymmddhhnnss followed by "-ped-sta.xml".
  std::string ObterNomeArquivo() const;
};

}  // namespace vizu
