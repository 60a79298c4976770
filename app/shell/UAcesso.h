// The login shown after the issuer is chosen, and the notice of an older
// version. The typed password is checked against the user's salted hash;
// the stored value never reaches a widget, and after a few wrong passwords
// the program ends.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace vizu {

class TDados;
class FiltroTeclado;

class TFAcesso : public QDialog {
 public:
  // Wrong passwords allowed before the program ends.
  static constexpr int kMaxTentativas = 5;

  explicit TFAcesso(TDados& dados, QWidget* pai = nullptr);

  QComboBox* DBL1 = nullptr;     // the users who may log in
  QLineEdit* Edit1 = nullptr;    // the chosen user's name
  QLineEdit* Edit2 = nullptr;    // the typed password
  QPushButton* BitBtn1 = nullptr;  // "&Confirma"
  QToolButton* Image2 = nullptr;   // leaves the program

  // Reopens the list: users with Situacao empty, null or "0", by name.
  void AbrirUsuarios();
  // Makes the user of list line `indice` the chosen one.
  void EscolherUsuario(int indice);
  // Makes the user picked in the list (by its code) the current row of the
  // shared users query; false when no user is picked or the user is gone.
  bool IrParaUsuarioEscolhido();
  // The confirm button.
  void Confirmar();
  int TentativasErradas() const { return FTentativas; }
  // Code of the user logged in (0 before a successful confirmation).
  int UsuarioLogado() const { return FUsuario; }

 protected:
  void keyPressEvent(QKeyEvent* evento) override;
  void showEvent(QShowEvent* evento) override;

 private:
  TDados& FDados;
  FiltroTeclado* FFiltro = nullptr;
  int FTentativas = 0;
  int FUsuario = 0;
};

// "Versão desatualizada.": the local and the server version; its close
// button is enabled five seconds after it opens and is its only way out.
class TFAvisoVersao : public QDialog {
 public:
  explicit TFAvisoVersao(QWidget* pai = nullptr);
  QLabel* Label4 = nullptr;  // local version
  QLabel* Label5 = nullptr;  // server version
  QPushButton* SpeedButton1 = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* evento) override;
  void closeEvent(QCloseEvent* evento) override;
  void reject() override;

 private:
  bool FPodeFechar = false;
};

// After a successful login on a workstation that is not the server named by
// [INFO] SRV of `arquivoConfiguracao`: when the server's copy of the program
// is newer (and its checksum matches) shows the notice, starts the updater
// and returns true, and the caller ends the program.
bool VerificarVersaoAposLogin(const QString& arquivoConfiguracao, QWidget* pai = nullptr);

}  // namespace vizu
