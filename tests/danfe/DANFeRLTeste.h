// The fixture of the built-in DANFE tests: an NF-e component with a linked
// DANFE component that writes its PDFs into a temporary folder and never
// previews; notes are loaded from the fixture files into the component.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "FixturasDanfe.h"
#include "PDFTeste.h"
#include "danfe/VIZuNFeDANFeRLClass.h"
#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu::teste {

class TTesteDANFeRL : public ::testing::Test {
 protected:
  void SetUp() override {
    danfe.SetVIZuNFe(&componente);
    danfe.MostraPreview = false;
    danfe.SetPathPDF(pasta.Caminho());
  }
  // Loads the fixture as a note of the component and returns its document.
  const TNFe& Carregar(const std::string& nome) {
    NotaFiscal* nota = componente.NotasFiscais().Add();
    LerFixturaDanfe(nome, nota->NFe());
    return nota->NFe();
  }
  static std::string Chave(const TNFe& nfe) { return SomenteDigitos(nfe.infNFe.ID); }
  // The pdftotext output on one line (the layout's wraps become blanks).
  static std::string UmaLinha(const std::string& pdf) {
    return TrocarTexto(TextoPDF(pdf), "\n", " ");
  }

  TPastaTemporaria pasta;
  TVIZuNFe componente;
  TVIZuNFeDANFeRL danfe;
};

}  // namespace vizu::teste
