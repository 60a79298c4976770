// The protocol-query request (consSitNFe): environment, the fixed service
// text and the access key, written through the XML generator so that its
// rules become alerts rather than exceptions.
#pragma once

#include <string>

#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscGerador.h"

namespace vizu {

class TConsSitNFe {
 public:
  TGerador Gerador;
  TfscTipoAmbiente tpAmb = taHomologacao;
  std::string chNFe;
  std::string Versao;

  // Writes the request into Gerador.ArquivoFormatoXML (emptied first, with
  // the alerts); true when the generator recorded no alert.
  bool GerarXML();
  // The key's digits followed by "-ped-sit.xml".
  std::string ObterNomeArquivo() const;
};

}  // namespace vizu
