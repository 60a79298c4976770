// The service status screen: asks the authority of the issuer's state and
// environment whether its NF-e services are in operation and shows every
// reply, in operation or not.
#pragma once

#include <QWidget>

#include "app/fiscal/UTelasFiscais.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace vizu {

// The mean response time as a clock text, minutes and seconds carried
// ("00:01:15" for 75 seconds).
QString TempoMedioTexto(int segundos);

class TFStatus : public QWidget {
 public:
  TFStatus(TContextoFiscal contexto, QWidget* pai = nullptr);

  // SpeedButton1 (also run when the screen is shown); false when the query
  // failed or another operation with the authority is under way (the labels
  // keep their values).
  bool Consultar();

  QLabel *lbAmbiente = nullptr, *lbStatus = nullptr, *lbVersao = nullptr, *lbUF = nullptr, *lbEnvio = nullptr,
         *lbRetorno = nullptr, *lbTempo = nullptr;
  QPlainTextEdit *MemoResp = nullptr, *memoRespWS = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QToolButton* Image1 = nullptr;

 protected:
  void showEvent(QShowEvent* evento) override;
  void closeEvent(QCloseEvent* evento) override;

 private:
  TContextoFiscal FContexto;
  bool FConsultou = false;
};

}  // namespace vizu
