// Joins the NF-e control screen to the screens it opens but does not own:
// the cancellation and correction-letter panels, the voiding screen and the
// XML list and copy dialogs. Screens of the libraries above the shell (the
// product-sale screen with its builder and emission road) join through a
// hook registered by the program at start-up.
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

struct TTelasDoControle;

// Fills the control screen's hooks (TelasDoControle()), then runs every
// registered hook-filler with the same placement.
void LigarTelasDoControle(TLigacaoTelas ligacao);

// Fills further control-screen hooks each time LigarTelasDoControle runs.
using TLigadorDoControle = std::function<void(const TLigacaoTelas&, TTelasDoControle&)>;
void RegistrarLigacaoDoControle(TLigadorDoControle ligador);

// Shows a screen where the placement says (its own window when unset).
void MostrarPelaLigacao(const TLigacaoTelas& ligacao, QWidget* tela);
// Runs a modal dialog through the placement (exec() when unset).
void ExecutarModalPelaLigacao(const TLigacaoTelas& ligacao, QDialog& dialogo);

// The control screen's selected row (its note query's current row).
TNotaSelecionada NotaSelecionadaDoControle(TFControleEmissaoNFe& controle);

}  // namespace vizu
