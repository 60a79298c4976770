// The simplified DANFE: one NF-e on a 90 mm roll whose length grows with the
// items: key and protocol, issuer, identification, recipient, a two-line
// entry per item, totals, invoice and duplicates, and the approximate taxes.
#pragma once

#include <QImage>

#include "danfe/VIZuNFeDANFeRL.h"

namespace vizu {

class TfrlDANFeRLSimplificado : public TfrlDANFeRL {
 public:
  relatorio::TDocumentoRelatorio Montar() override;

  // Stores the protocol text printed in place of the note's own.
  void ProtocoloNFE(const std::string& sProtocolo);

  // Paper: 90 mm wide, at least 280 mm long.
  static constexpr double kLarguraPapelMm = 90;
  static constexpr double kAlturaMinimaPapelMm = 280;
};

}  // namespace vizu
