// The event report (correction letter, cancellation, recipient's
// manifestations, EPEC, cancellation by substitution): one A4 portrait page
// per event, with the note's key, the event and the authority's registration,
// the issuer and recipient when the note is known, and the event's texts.
#pragma once

#include <ostream>
#include <string>

#include "danfe/VIZuRelatorio.h"
#include "webservices/messages/fscEnvEventoNFe.h"

namespace vizu {

class TNFe;
class TVIZuNFeDANFeRL;

class TfrlDANFeEventoRL {
 public:
  // Prints or previews one event (`ANFe` may be null).
  static void Imprimir(TVIZuNFeDANFeRL& ADANFe, const TInfEventoCollectionItem& FEventoNFe,
                       const TNFe* ANFe);
  // Its PDF into a file (checked by AjustarFiltroPDF) or a stream.
  static void SalvarPDF(TVIZuNFeDANFeRL& ADANFe, const TInfEventoCollectionItem& FEventoNFe,
                        const std::string& AFile, const TNFe* ANFe);
  static void SalvarPDF(TVIZuNFeDANFeRL& ADANFe, const TInfEventoCollectionItem& FEventoNFe,
                        std::ostream& AStream, const TNFe* ANFe);

  // The event's report document (the layout of the portrait event form).
  static relatorio::TDocumentoRelatorio Montar(TVIZuNFeDANFeRL& ADANFe,
                                               const TInfEventoCollectionItem& FEventoNFe,
                                               const TNFe* ANFe);
};

}  // namespace vizu
