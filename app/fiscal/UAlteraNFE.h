// The two screens around the issuer's numbers and stored notes: the change
// of the next NF-e number of each environment, and the reprint of the DANFE
// of a stored NF-e file (from a month folder or chosen with a file dialog).
#pragma once

#include <QDate>
#include <QWidget>

#include "app/fiscal/UTelasFiscais.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace vizu {

class TVIZuNFeDANFEFR;

class TFAlteraNFE : public QWidget {
 public:
  TFAlteraNFE(TContextoFiscal contexto, QWidget* pai = nullptr);

  // SpeedButton1; true when a number was changed.
  bool Confirmar();

  QLabel *AtualProducao = nullptr, *AtualTeste = nullptr;
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QToolButton* Image1 = nullptr;

 private:
  void ReabrirEmitente();
  void Alterar(QLineEdit* edit, const char* coluna);

  TContextoFiscal FContexto;
};

// The maker's name printed on a reprinted DANFE.
inline constexpr const char* kSistemaReimpressao = "VIZu Sistemas - NF-e";

class TFReimprime : public QWidget {
 public:
  TFReimprime(TContextoFiscal contexto, TVIZuNFeDANFEFR& danfe, QWidget* pai = nullptr);

  // The month folder of the picker's date: the month name and the year.
  QString NomePastaMes() const;
  // The reprint root of the environment followed by the month folder.
  QString PastaReimpressao() const;
  // BitBtn1 "&Pesquisa".
  void Pesquisar();
  // A click on a grid row.
  void EscolherLinha(int linha);
  // BitBtn2 "&Imprime": prints the chosen file; false when it failed.
  bool Imprimir();
  // SpeedButton1 "Explorar".
  bool Explorar();

  QDateEdit* dt1 = nullptr;
  QTableWidget* SG = nullptr;
  QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *SpeedButton1 = nullptr, *BitBtn6 = nullptr;
  QString Label1;  // the chosen file name

 private:
  void ImprimirArquivo(const QString& arquivo, bool expandeLogo);

  TContextoFiscal FContexto;
  TVIZuNFeDANFEFR& FDanfe;
};

}  // namespace vizu
