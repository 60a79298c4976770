// The document-distribution request (distDFeInt): the interested party and
// one of three searches (the documents after a last NSU, the document of
// one NSU, the document of one access key).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscGerador.h"

namespace vizu {

// An NSU text as a number: NSUs run past 2^31, so 64-bit; a text that is no
// number of at most 15 digits counts as 0.
std::int64_t NSUParaNumero(std::string_view texto);

class TDistDFeInt {
 public:
  // AVersao: the version attribute; ANameSpace: the namespace attribute as
  // written ("xmlns=\"...\""); AtagGrupoMsg: a wrapper element (empty:
  // none); AtagconsChDFe / AtagchDFe: the key-query and key element names;
  // AGerarcUFAutor: whether cUFAutor is written.
  TDistDFeInt(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg, std::string AtagconsChDFe,
              std::string AtagchDFe, bool AGerarcUFAutor);
  TDistDFeInt(const TDistDFeInt&) = delete;
  TDistDFeInt& operator=(const TDistDFeInt&) = delete;

  TGerador Gerador;
  TfscTipoAmbiente tpAmb = taHomologacao;
  int cUFAutor = 0;
  std::string CNPJCPF;
  std::string ultNSU;
  std::string NSU;
  std::string Chave;

  // Writes the request into Gerador.ArquivoFormatoXML (emptied first): by
  // NSU when NSU is set, else by key when Chave is set, else after ultNSU.
  // True when no alert was recorded (a key that fails its check digit is
  // still written, with an alert).
  bool GerarXML();
  // The time (0: now) as "yyyymmddhhnnss" + "-con-dist-dfe.xml".
  std::string ObterNomeArquivo(TDateTime Agora = 0) const;

 private:
  std::string FVersao;
  std::string FNameSpace;
  std::string FtagGrupoMsg;
  std::string FtagconsChDFe;
  std::string FtagchDFe;
  bool FGerarcUFAutor;
};

}  // namespace vizu
