// The voiding report: one A4 portrait page with the voided number range,
// its series, model and year, the authority's status and protocol and the
// justification, printed, previewed or written as PDF.
#pragma once

#include <ostream>
#include <string>

#include "danfe/VIZuRelatorio.h"
#include "webservices/messages/fscInutNFe.h"

namespace vizu {

class TNFe;
class TVIZuNFeDANFeRL;

class TfrmNFeDAInutRL {
 public:
  static void Imprimir(TVIZuNFeDANFeRL& aDANFe, const TinutNFe& AInutNFe, const TNFe* ANFe);
  static void SalvarPDF(TVIZuNFeDANFeRL& aDANFe, const TinutNFe& AInutNFe, const std::string& AFile,
                        const TNFe* ANFe);
  static void SalvarPDF(TVIZuNFeDANFeRL& aDANFe, const TinutNFe& AInutNFe, std::ostream& AStream,
                        const TNFe* ANFe);

  // The voiding's report document (the layout of the portrait voiding form).
  static relatorio::TDocumentoRelatorio Montar(TVIZuNFeDANFeRL& aDANFe, const TinutNFe& AInutNFe);
};

}  // namespace vizu
