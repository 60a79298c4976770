// Screens that no menu opens: the list of recorded cancellation and voiding
// protocols, the list of issued notes of the emission-control table, and
// the protocol query and correction letter for a note chosen as a file,
// whose stored settings ask for security back-ends this build does not
// have, so they never open (the user is told why).
#pragma once

#include <QWidget>

#include <memory>

#include "app/fiscal/UTelasFiscais.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace vizu {

class TVIZuNFe;

class TFConsNFe : public QWidget {
 public:
  TFConsNFe(TContextoFiscal contexto, QWidget* pai = nullptr);
  // "Pesquisa": the protocols of the kind in the period (both days whole).
  void Pesquisar();

  QRadioButton *CBC = nullptr, *CBI = nullptr;
  QDateEdit *DTI = nullptr, *DTF = nullptr;
  QPushButton *BtPesquisa = nullptr, *BtImprime = nullptr, *BtRetorna = nullptr;
  QTableWidget* Grade = nullptr;

 private:
  TContextoFiscal FContexto;
};

class TFControleNfe : public QWidget {
 public:
  TFControleNfe(TContextoFiscal contexto, QWidget* pai = nullptr);
  // "&Pesquisa": the issued notes of the period by recipient name, or by
  // CNPJ when Edit1 begins with "*".
  void Pesquisar();
  // "Imprime".
  void Imprimir();

  QDateEdit *dt1 = nullptr, *dt2 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr;
  QPushButton *BtPesquisa = nullptr, *BtImprime = nullptr, *BtRetorna = nullptr;
  QTableWidget* Grade = nullptr;

 private:
  TContextoFiscal FContexto;
};

// The protocol query ("CONSULTA ") and the correction letter ("CC-e (CARTA
// DE CORREÇÃO)") of a note chosen as a file. Their own component is set up
// with the CAPICOM back-ends their settings name, which the security facade
// refuses: the constructors throw the facade's error.
class TFConsulta : public QWidget {
 public:
  explicit TFConsulta(QWidget* pai = nullptr);
  ~TFConsulta() override;

 private:
  std::unique_ptr<TVIZuNFe> FNfe;
};

class TFCartaCorrecao : public QWidget {
 public:
  explicit TFCartaCorrecao(QWidget* pai = nullptr);
  ~TFCartaCorrecao() override;

 private:
  std::unique_ptr<TVIZuNFe> FNfe;
};

// Creates one of the two screens above; when its creation fails the user
// gets "A tela ... não pode ser aberta" with the reason, and the result is
// null.
TFConsulta* AbrirTFConsulta(QWidget* pai = nullptr);
TFCartaCorrecao* AbrirTFCartaCorrecao(QWidget* pai = nullptr);

}  // namespace vizu
