// Helpers of the TXT reader tests: read a few records of one layout version,
// or a fixture file, into a fresh document.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "interchange/fscNFeRTXT.h"

namespace vizu::teste {

// The header, the A line of the version, then the records.
inline ListaDeTextos Linhas(const std::string& versao, const ListaDeTextos& registros) {
  ListaDeTextos l = {"NOTAFISCAL|1", "A|" + versao + "|NFe1"};
  l.insert(l.end(), registros.begin(), registros.end());
  return l;
}

// A fresh document read from the records; a failed check when the reader
// answers false.
inline std::unique_ptr<TNFe> LerTXT(const std::string& versao, const ListaDeTextos& registros) {
  auto nfe = std::make_unique<TNFe>();
  TNFeRTXT r(*nfe);
  r.ConteudoArquivo = Linhas(versao, registros);
  EXPECT_TRUE(r.LerTxt());
  return nfe;
}

// A fresh document read from a file of tests/interchange/fixtures.
inline std::unique_ptr<TNFe> LerFixture(const std::string& nome) {
  auto nfe = std::make_unique<TNFe>();
  TNFeRTXT r(*nfe);
  EXPECT_TRUE(r.CarregarArquivo(std::string(VIZU_TEST_SOURCE_DIR) +
                                "/tests/interchange/fixtures/" + nome));
  EXPECT_TRUE(r.LerTxt());
  return nfe;
}

}  // namespace vizu::teste
