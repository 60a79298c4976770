// The small settings dialogs: the NF-e series, the DANFE options file (an
// ini named after the program, section DANFE, keys ImpFantasia and
// ImpUNTrib) and the trade-name option of the connection settings file.
#pragma once

#include <QDialog>
#include <QString>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vizu {

class TDados;

// ---- DANFE options file ------------------------------------------------------------------

// <root>/<program name>.ini (root empty: PastaRaiz()).
std::string ArquivoOpcoesDanfe(const std::string& raiz = {});

struct TOpcoesDanfe {
  QString ImpFantasia = "N";
  QString ImpUNTrib = "S";
};
// The two keys as stored, with their defaults when absent.
TOpcoesDanfe LerOpcoesDanfe(const std::string& arquivo);
// Writes both keys (the file is created when missing, other content kept).
// Throws EVIZuDados when it cannot be written.
void GravarOpcoesDanfe(const std::string& arquivo, const TOpcoesDanfe& opcoes);
// How a DANFE printer reads a stored option: "S" true, "N" or empty false,
// anything else keeps `atual`.
bool AplicarOpcaoDanfe(const QString& valor, bool atual);

// ---- Series ----------------------------------------------------------------------------------

class TfrmNumeroSerie : public QDialog {
 public:
  explicit TfrmNumeroSerie(TDados& dados, QWidget* dono = nullptr);

  QLineEdit* edtSerie = nullptr;
  QPushButton* btnConfirma = nullptr;

  void btnConfirmaClick();

 private:
  TDados& FDados;
};

// ---- DANFE options ---------------------------------------------------------------------------

class TfrmConfiguracoes : public QDialog {
 public:
  explicit TfrmConfiguracoes(const std::string& raiz = {}, QWidget* dono = nullptr);

  QLineEdit* edtUnTrib = nullptr;
  QLineEdit* edtNomeFantasia = nullptr;
  QPushButton* btnConfirma = nullptr;

  void btnConfirmaClick();
  // Both fields from the file.
  void LerArquivo();

 private:
  std::string FArquivo;
};

// ---- Trade-name option of the connection settings file ---------------------------------------

class TFConfigurar : public QDialog {
 public:
  explicit TFConfigurar(const std::string& raiz = {}, QWidget* dono = nullptr);

  QCheckBox* cbFantasia = nullptr;
  QPushButton* btnConfirma = nullptr;

  void btnConfirmaClick();

 private:
  std::string FArquivo;
};

}  // namespace vizu
