// Reader of the authority's reply to a number voiding (retInutNFe), also
// inside a voiding document (the signed request joined with the reply).
#pragma once

#include <string>

#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscLeitor.h"

namespace vizu {

class TRetInutNFe {
 public:
  TRetInutNFe() = default;
  TRetInutNFe(const TRetInutNFe&) = delete;
  TRetInutNFe& operator=(const TRetInutNFe&) = delete;

  std::string versao;
  std::string Id;
  TfscTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  // Arquivo holds the text to read.
  TLeitor Leitor;
  int cStat = 0;
  std::string xMotivo;
  std::string xJust;
  int cUF = 0;
  int ano = 0;
  std::string CNPJ;
  int Modelo = 0;
  int Serie = 0;
  int nNFIni = 0;
  int nNFFin = 0;
  TDateTime dhRecbto = 0;
  std::string nProt;

  // Reads Leitor.Arquivo: the request's Id (of an inutNFe in the text),
  // the reply's fields (of retInutNFe, else of the first infInut) and the
  // justification of the first infInut. False without either group or when
  // a typed element holds invalid content; never throws for any text.
  bool LerXml();
};

}  // namespace vizu
