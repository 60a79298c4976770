// The receipt query (consReciNFe): the environment and the receipt number
// that the authorisation service gave for a batch, written through the XML
// generator so that its rules become alerts rather than exceptions.
#pragma once

#include <string>

#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscGerador.h"

namespace vizu {

class TConsReciDFe {
 public:
  // ANameSpace is the whole attribute ("xmlns=\"...\""); AtagGrupoMsg is
  // "NFe" for the NF-e messages.
  TConsReciDFe(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg);

  TGerador Gerador;
  TfscTipoAmbiente tpAmb = taHomologacao;
  std::string nRec;
  std::string Versao;
  std::string NameSpace;
  std::string tagGrupoMsg;

  // True when the generator recorded no alert.
  bool GerarXML();
  // The receipt's digits followed by "-ped-rec.xml".
  std::string ObterNomeArquivo() const;
};

}  // namespace vizu
