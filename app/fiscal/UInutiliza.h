// The voiding screen: a range of invoice numbers that were never issued is
// voided at the authority, the reply shown field by field, and each voided
// number recorded as a note row (all of the range or none).
#pragma once

#include <QWidget>

#include "app/fiscal/UTelasFiscais.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vizu {

class TFInutiliza : public QWidget {
 public:
  TFInutiliza(TContextoFiscal contexto, QWidget* pai = nullptr);

  // Empties the thirteen result fields.
  void limpaEditRetorno();
  // BitBtn1; true when the range was voided and recorded.
  bool Confirmar();

  QLineEdit *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr, *Edit6 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QToolButton* Image1 = nullptr;
  QLineEdit *edAmbiente = nullptr, *edVersao = nullptr, *edStatus = nullptr, *edMotivo = nullptr, *edUf = nullptr,
            *edAno = nullptr, *edCnpj = nullptr, *edModelo = nullptr, *edSerie = nullptr, *edNumeroI = nullptr,
            *ednumeroF = nullptr, *edData = nullptr, *edProtocolo = nullptr;

 protected:
  void showEvent(QShowEvent* evento) override;
  void closeEvent(QCloseEvent* evento) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void Inutilizar();
  void ReabrirEmitente(const char* sql);

  TContextoFiscal FContexto;
};

// The control screen's "Inutilizar": refused with "Operação não permitida."
// while issuing is blocked (no issuer registered); with an issuer selected,
// shows the one voiding screen (created when there is none). Returns the
// screen shown, or null.
TFInutiliza* AbrirInutiliza(const TContextoFiscal& contexto, bool emissaoBloqueada, QWidget* pai = nullptr);

}  // namespace vizu
