// The layout-file DANFE component of the tests that print through the
// shipped layouts: linked to its own NF-e component, never previewing.
#pragma once

#include <cstdlib>
#include <string>

#include "PDFTeste.h"
#include "danfe/VIZuLayoutsPadrao.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu::teste {

// The component pointed at the shipped portrait layout installed in a
// folder, as the application sets it up: the DANFE type asked for picks its
// sibling (landscape, simplified) beside it.
struct TComponenteFR {
  TPastaTemporaria pasta;
  TVIZuNFe nfe;
  TVIZuNFeDANFEFR danfe;
  TComponenteFR() {
    relatorio::InstalarLayoutsPadrao(pasta.Caminho());
    danfe.SetVIZuNFe(&nfe);
    danfe.MostraPreview = false;
    danfe.SetFastFile(pasta / "DANFeRetrato.fr3");
    danfe.SetFastFileEvento(pasta / "DANFeEvento.fr3");
    danfe.SetFastFileInutilizacao(pasta / "DANFeInutilizacao.fr3");
    // VIZU_DANFE_SAIDA keeps the PDFs for a look.
    const char* saida = std::getenv("VIZU_DANFE_SAIDA");
    danfe.SetPathPDF(saida && *saida ? std::string(saida) : pasta.Caminho());
    danfe.Engine().Visualizar = [](const relatorio::TTrabalhoRelatorio&) {};
    danfe.Engine().Imprimir = [](const relatorio::TTrabalhoRelatorio&) {};
  }
};

}  // namespace vizu::teste
