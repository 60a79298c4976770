// The number-voiding request (inutNFe) with its Id, and the reader of a
// stored request or voiding document.
#pragma once

#include <string>

#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscGerador.h"
#include "foundation/xml/fscLeitor.h"
#include "foundation/xml/fscSignature.h"
#include "webservices/messages/fscRetInutNFe.h"

namespace vizu {

class TinutNFe {
 public:
  TinutNFe() = default;
  TinutNFe(const TinutNFe&) = delete;
  TinutNFe& operator=(const TinutNFe&) = delete;

  TGerador Gerador;
  TLeitor Leitor;
  TfscTipoAmbiente tpAmb = taProducao;
  int cUF = 0;
  // Two or four digits; a year above 2000 is reduced by 2000 when written.
  int ano = 0;
  std::string CNPJ;
  int modelo = 0;
  int serie = 0;
  int nNFIni = 0;
  int nNFFin = 0;
  std::string xJust;
  // Set by GerarXML (and by the readers).
  std::string ID;
  std::string Versao;
  // The reply part of a voiding document read.
  TRetInutNFe RetInutNFe;
  TSignature signature;
  // The last text read.
  std::string XML;

  // Writes the request into Gerador.ArquivoFormatoXML (emptied first, with
  // the alerts). Never throws for bad content: every broken rule is an
  // alert (invalid Id, state code or CNPJ, inverted range, a series outside
  // 0 to 999), and the result is true only without alerts, so a caller can
  // refuse to send a request the authority would reject.
  bool GerarXML();
  // Reads a stored request or voiding document (signature and reply
  // included); the result is the reply reader's. Never throws for any text.
  bool LerXMLFromString(const std::string& AXML);
  // The same from a file; a file that cannot be read throws.
  bool LerXML(const std::string& CaminhoArquivo);
  // The digits of ID + "-ped-inu.xml".
  std::string ObterNomeArquivo() const;
};

}  // namespace vizu
