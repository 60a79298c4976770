// The cancellation and correction-letter panels of the NF-e control screen:
// each asks what it needs, sends its event through the shared NF-e
// component and records the authority's answer on the note's row (and, for
// a correction letter, in the letters' log). The control screen places the
// panels, guards their opening and runs its period search when told to.
#pragma once

#include <QFrame>
#include <QString>

#include <functional>

#include "app/fiscal/UTelasFiscais.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vizu {

// The control screen's selected row.
struct TNotaSelecionada {
  int id = 0;
  int numNota = 0;
  QString chaveNfe;
  QString protocolo;
  int status = 0;
  QString serie;
  QString cliente;
};

class TPainelCancelamento : public QFrame {
 public:
  TPainelCancelamento(TContextoFiscal contexto, QWidget* pai);

  // SpeedButton2: the panel opens, centred on its parent, for an
  // authorised note (status 100) only. False when it did not open.
  bool Abrir(const TNotaSelecionada& nota);
  // SpeedButton6: sends the cancellation; true when the authority took it
  // and the row was updated.
  bool Confirmar();

  // The note the panel cancels: number, series, customer and key.
  QLabel* lbNota = nullptr;
  QLineEdit* Edit2 = nullptr;
  QPushButton* SpeedButton6 = nullptr;
  QToolButton* Image3 = nullptr;
  // Run after a successful cancellation (the period search).
  std::function<void()> AoAtualizar;

 private:
  TContextoFiscal FContexto;
  TNotaSelecionada FNota;
};

class TPainelCartaCorrecao : public QFrame {
 public:
  TPainelCartaCorrecao(TContextoFiscal contexto, QWidget* pai);

  // SpeedButton7: asks, then opens the panel with the next sequence of the
  // note's letters selected. False when it did not open.
  bool Abrir(const TNotaSelecionada& nota);
  // BitBtn2: sends the letter; true when it was recorded.
  bool Confirmar();
  // BitBtn4: hands the remembered letter's row code to the report.
  void Imprimir();
  // Image1: empties the text, hides the panel, runs the period search;
  // nothing while an operation with the authority is under way.
  void Fechar();

  // The log row of the last letter accepted (0: none yet).
  static int UltimaCarta();

  QComboBox* ComboBox1 = nullptr;
  QLineEdit* edTextoCorrecao = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QToolButton* Image1 = nullptr;
  std::function<void()> AoAtualizar;
  // Shows the correction-letter report of the ControleCCorrecao row.
  std::function<void(int codigo)> ImprimirCarta;

 private:
  // False when the letter's outcome is unknown (the user was told).
  bool Enviar();

  TContextoFiscal FContexto;
  TNotaSelecionada FNota;
};

// Number of correction letters the authority accepted for the key.
int CartasEnviadas(TDados& dados, const QString& chave);

}  // namespace vizu
