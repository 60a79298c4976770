// The two dialogs that bring NF-e XML files into the system: the list of
// the issuer's files of the current month, whose chosen note is registered
// as a note row, and the copy of a downloaded authorised file into the
// issuer's XML folder under the standard name.
#pragma once

#include <QDate>
#include <QDialog>

#include <memory>

#include "app/fiscal/UTelasFiscais.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace vizu {

class TFRelacaoArqXml : public QDialog {
 public:
  // `hoje` names the month folder listed; unset: the issuer's state's today.
  TFRelacaoArqXml(TContextoFiscal contexto, QWidget* pai = nullptr, QDate hoje = QDate());

  // Clicking a row chooses its file.
  void EscolherLinha(int linha);
  // SpeedButton1 "Confirma": registers the chosen file's note; true when a
  // row was written.
  bool Confirmar();
  // The chosen file name (kept for the program's run).
  static QString ArquivoEscolhido();
  QString PastaDoMes() const;

  QTableWidget* sg = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QToolButton* Image1 = nullptr;

 private:
  void Registrar();

  TContextoFiscal FContexto;
  QDate FHoje;
};

class TVIZuNFe;

class TfrmCopiarXml : public QDialog {
 public:
  // `chaveSelecionada`: the chaveNfe of the control screen's selected row.
  TfrmCopiarXml(TContextoFiscal contexto, const QString& chaveSelecionada, QWidget* pai = nullptr);
  ~TfrmCopiarXml() override;

  // sbPesquisa: picks the folder and lists its XML files.
  void Pesquisar();
  // sbConfirma: copies the selected file; the dialog then closes.
  void ConfirmarCopia();

  QTableWidget* cdsDados = nullptr;  // NumeroNota, ChaveNota
  QLineEdit* edtOrigem = nullptr;
  QLineEdit* edtDestino = nullptr;
  QPushButton* sbPesquisa = nullptr;
  QPushButton* sbConfirma = nullptr;
  QToolButton* Image1 = nullptr;

 private:
  TContextoFiscal FContexto;
  std::unique_ptr<TVIZuNFe> FNfe;  // reads the files only
};

// The portal page where the user downloads an authorised note by its key.
QString EnderecoConsultaCompleta();

}  // namespace vizu
