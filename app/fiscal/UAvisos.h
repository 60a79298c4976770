// The three small modal notices that tell the user why an NF-e step cannot
// go on and what to do next: the note number already in use, the status
// query's limits and the rejected emission. None of them changes data.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace vizu {

class TDados;

// The issuer's next number already has a row: either the number must be
// changed (tab "abaAprovada") or the open note resent (tab "abaReenvia").
// The tab follows the control screen's `vSt`.
class TfrmAvisoNotaPendente : public QDialog {
 public:
  TfrmAvisoNotaPendente(TDados& dados, QWidget* dono = nullptr);

  QLabel* lbNome = nullptr;
  QLabel* lbNumeroNota = nullptr;
  QLabel* lbStatus = nullptr;
  QLabel* lbDescricaoStatus = nullptr;
  QLabel* lbCliente = nullptr;
  QLabel* lbValor = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget* abaAprovada = nullptr;
  QWidget* abaReenvia = nullptr;

 protected:
  void showEvent(QShowEvent* evento) override;

 private:
  TDados& FDados;
};

// Shown before the status query: it updates the list only, not the XML file.
class TfrmAviso : public QDialog {
 public:
  explicit TfrmAviso(QWidget* dono = nullptr);
  QToolButton* Image2 = nullptr;  // closes the notice
};

// The emission's rejection notice: the reason and what to do.
class TfrmAvisoErro : public QDialog {
 public:
  explicit TfrmAvisoErro(QWidget* dono = nullptr);
  QToolButton* Image1 = nullptr;  // closes the notice
  QPlainTextEdit* memoObs = nullptr;
  QPlainTextEdit* memSolucao = nullptr;
};

// Shows a notice modally and returns its result; tests install one that
// shows it without a nested event loop (null restores the modal one).
// Returns the previous one.
using TExibicaoAviso = std::function<int(QDialog&)>;
TExibicaoAviso InstalarExibicaoAvisos(TExibicaoAviso exibicao);
int ExibirAviso(QDialog& aviso);

}  // namespace vizu
