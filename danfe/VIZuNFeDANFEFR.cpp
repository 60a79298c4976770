// The layout-file DANFE component: its entry points hand over to the engine.
#include "danfe/VIZuNFeDANFEFR.h"

namespace vizu {

TVIZuNFeDANFEFR::TVIZuNFeDANFEFR(TVIZuComponent* AOwner)
    : TVIZuNFeDANFEClass(AOwner), FdmDanfe(std::make_unique<TVIZuNFeFRClass>(this)) {}

TVIZuNFeDANFEFR::~TVIZuNFeDANFEFR() = default;

void TVIZuNFeDANFEFR::ImprimirDANFE(const TNFe* NFE) { FdmDanfe->ImprimirDANFE(NFE); }

void TVIZuNFeDANFEFR::ImprimirDANFEResumido(const TNFe* NFE) { FdmDanfe->ImprimirDANFEResumido(NFE); }

void TVIZuNFeDANFEFR::ImprimirDANFEPDF(const TNFe* NFE) {
  SetArquivoPDF("");
  SetArquivoPDF(FdmDanfe->ImprimirDANFEPDF(NFE, nullptr));
}

void TVIZuNFeDANFEFR::ImprimirDANFEPDF(std::ostream& AStream, const TNFe* ANFe) {
  FdmDanfe->ImprimirDANFEPDF(ANFe, &AStream);
}

}  // namespace vizu
