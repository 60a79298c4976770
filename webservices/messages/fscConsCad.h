// The taxpayer-register query request (ConsCad): one state and one
// identifier (state registration, CNPJ or CPF) of the taxpayer asked for.
#pragma once

#include <string>

#include "foundation/xml/fscGerador.h"

namespace vizu {

class TConsCad {
 public:
  TConsCad() = default;
  TConsCad(const TConsCad&) = delete;
  TConsCad& operator=(const TConsCad&) = delete;

  TGerador Gerador;
  std::string UF;
  std::string IE;
  std::string CNPJ;
  std::string CPF;
  std::string Versao;

  // Writes the request into Gerador.ArquivoFormatoXML (emptied first) with
  // the first non-empty identifier of IE, CNPJ, CPF; none set writes none.
  // True when no alert was recorded; never throws for bad content.
  bool GerarXML();
};

}  // namespace vizu
