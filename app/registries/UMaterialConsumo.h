// The fixed-asset and consumption items sold through the fixed-asset sale
// screen. Each item carries its own tax codes and rates, chosen from the
// standard lists, so its note needs no tax parameter rows.
#pragma once

#include "app/registries/UCadastro.h"

class QComboBox;

namespace vizu {

class TFMaterialConsumo : public TFCadastro {
 public:
  explicit TFMaterialConsumo(TDados& dados, QWidget* pai = nullptr);

  QComboBox* cbCSTIcms = nullptr;    // normal regime
  QComboBox* cbCSOSNIcms = nullptr;  // Simples Nacional
  QComboBox* cbModBC = nullptr;
  QComboBox* cbOrigem = nullptr;

  // The two-digit PIS, COFINS or IPI code of what was typed after the
  // prefilled "0" ("1" and "01" give "01", "001" gives "01"); the text
  // unchanged when it holds more than two significant digits or non-digits.
  static QString CodigoDoisDigitos(const QString& texto);

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
};

}  // namespace vizu
