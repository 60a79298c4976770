// The sender's mail account: the settings file (a client-dataset XML data
// packet with the fields email, porta, senha and Host, under the root) and
// its screen. The SMTP password lives in the user's secrets store, never in
// the file; a file of the older form has its password moved there once.
#pragma once

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vizu {

struct TContaEmail {
  QString email;  // sender address and SMTP user name
  QString porta;
  QString Host;
};

// <root>/Lumeno Systems/NF-eTavro_310/confemail.xml (root empty: PastaRaiz()).
std::string ArquivoConfEmail(const std::string& raiz = {});
// The secrets store's name of the account's password.
std::string NomeSegredoEmail(const QString& email);

// The rows of the file; none when it does not exist. A row that still holds
// its password ("@#" + password) has it moved to the secrets file and the
// file rewritten without it. Throws std::runtime_error when the file is not
// a data packet or the move fails (the file is then left as it was).
std::vector<TContaEmail> LerConfEmail(const std::string& arquivo, const std::string& arquivoSegredos);
// Writes the rows whole (or not at all). Throws std::runtime_error.
void GravarConfEmail(const std::string& arquivo, const std::vector<TContaEmail>& contas);

struct TOpcoesEmail {
  std::string raiz;             // empty: PastaRaiz()
  std::string arquivoSegredos;  // empty: ArquivoDeSegredosPadrao()
};

// One instance at a time (FConfiguraEmail); frees itself on close.
class TFConfiguraEmail : public QWidget {
 public:
  explicit TFConfiguraEmail(TOpcoesEmail opcoes = {}, QWidget* dono = nullptr);
  ~TFConfiguraEmail() override;

  QLineEdit* Edit1 = nullptr;  // e-mail
  QLineEdit* Edit2 = nullptr;  // password
  QLineEdit* Edit3 = nullptr;  // port
  QLineEdit* Edit4 = nullptr;  // host
  QTableWidget* DBGrid1 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // new
  QPushButton* BitBtn2 = nullptr;  // cancel
  QPushButton* BitBtn3 = nullptr;  // confirm
  QPushButton* BitBtn5 = nullptr;  // delete
  QPushButton* BitBtn6 = nullptr;  // close

  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn5Click();

  const std::vector<TContaEmail>& Contas() const { return FContas; }

 private:
  void MostrarGrade();
  bool Salvar();

  TOpcoesEmail FOpcoes;
  std::string FArquivo;
  std::string FSegredos;
  std::vector<TContaEmail> FContas;
  bool FInserindo = false;
};

extern TFConfiguraEmail* FConfiguraEmail;

}  // namespace vizu
