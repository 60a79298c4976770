// The layout-file DANFE component: its entry points hand over to the engine.
#include "danfe/VIZuNFeDANFEFR.h"

namespace vizu {

// The engine receives this component, and the unique_ptr ties the engine's lifetime to the
// component's.
TVIZuNFeDANFEFR::TVIZuNFeDANFEFR(TVIZuComponent* AOwner)
    : TVIZuNFeDANFEClass(AOwner), FdmDanfe(std::make_unique<TVIZuNFeFRClass>(this)) {}

TVIZuNFeDANFEFR::~TVIZuNFeDANFEFR() = default;

void TVIZuNFeDANFEFR::ImprimirDANFE(const TNFe* NFE) { FdmDanfe->ImprimirDANFE(NFE); }

void TVIZuNFeDANFEFR::ImprimirDANFEResumido(const TNFe* NFE) { FdmDanfe->ImprimirDANFEResumido(NFE); }

void TVIZuNFeDANFEFR::ImprimirDANFEPDF(const TNFe* NFE) {
  // ArquivoPDF is cleared before the engine runs, so if the call throws it stays empty instead of
  // keeping an earlier file; the returned path is stored afterwards.
  SetArquivoPDF("");
  SetArquivoPDF(FdmDanfe->ImprimirDANFEPDF(NFE, nullptr));
}

void TVIZuNFeDANFEFR::ImprimirDANFEPDF(std::ostream& AStream, const TNFe* ANFe) {
  // The stream overloads write to the caller's stream and leave ArquivoPDF as it was.
  FdmDanfe->ImprimirDANFEPDF(ANFe, &AStream);
}

void TVIZuNFeDANFEFR::ImprimirEVENTO(const TNFe* NFE) { FdmDanfe->ImprimirEVENTO(NFE); }

void TVIZuNFeDANFEFR::ImprimirEVENTOPDF(const TNFe* NFE) {
  SetArquivoPDF("");
  SetArquivoPDF(FdmDanfe->ImprimirEVENTOPDF(NFE, nullptr));
}

void TVIZuNFeDANFEFR::ImprimirEVENTOPDF(std::ostream& AStream, const TNFe* ANFe) {
  FdmDanfe->ImprimirEVENTOPDF(ANFe, &AStream);
}

void TVIZuNFeDANFEFR::ImprimirINUTILIZACAO(const TNFe* NFE) { FdmDanfe->ImprimirINUTILIZACAO(NFE); }

void TVIZuNFeDANFEFR::ImprimirINUTILIZACAOPDF(const TNFe* NFE) {
  SetArquivoPDF("");
  SetArquivoPDF(FdmDanfe->ImprimirINUTILIZACAOPDF(NFE, nullptr));
}

void TVIZuNFeDANFEFR::ImprimirINUTILIZACAOPDF(std::ostream& AStream, const TNFe* ANFe) {
  FdmDanfe->ImprimirINUTILIZACAOPDF(ANFe, &AStream);
}

}  // namespace vizu
