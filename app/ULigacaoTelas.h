// Joins the NF-e control screen to the screens it opens but does not own:
// the cancellation and correction-letter panels, the voiding screen, the
// XML list and copy dialogs and the product-sale screen with its builder
// and emission road.
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace vizu {

class TFControleEmissaoNFe;
struct TNotaSelecionada;

struct TLigacaoTelas {
  // Places a new screen in the main window's area; empty: the screen is
  // shown as a window of its own.
  std::function<void(QWidget*)> mostrar;
  // Opens the control screen (created first when there is none).
  std::function<void()> mostrarControle;
  // Runs a modal dialog; empty: exec() (tests answer it instead).
  std::function<void(QDialog&)> executarModal;
};

// Fills the control screen's hooks (TelasDoControle()).
void LigarTelasDoControle(TLigacaoTelas ligacao);

// The control screen's selected row (its note query's current row).
TNotaSelecionada NotaSelecionadaDoControle(TFControleEmissaoNFe& controle);

}  // namespace vizu
