// The card operators (acquirers) offered by the card data dialog of the sale
// screen: a search by name, a pick from the list and the change of the
// operator picked.
#pragma once

#include <QDialog>
#include <QVariant>

#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vizu {

class TDados;
class FiltroTeclado;

class TfrmCadOpCartao : public QDialog {
 public:
  explicit TfrmCadOpCartao(TDados& dados, QWidget* pai = nullptr);
  ~TfrmCadOpCartao() override;

  void Pesquisar();
  // Picks the list's current row for a change (double click).
  void Escolher();
  void Confirmar();
  // The codigo of the operator picked; null when none is.
  QVariant Escolhido() const { return FEscolhido; }

  QLineEdit* edtPesquisa = nullptr;
  QTableWidget* Grade = nullptr;
  QLineEdit* edtCnpj = nullptr;
  QLineEdit* edtNome = nullptr;
  QPushButton* BtnConfirma = nullptr;

 private:
  void PreencherGrade();

  TDados& FDados;
  struct TLinha {
    QVariant codigo;
    QString nome, cnpj;
  };
  std::vector<TLinha> FLinhas;  // the list's rows, in its order
  QVariant FEscolhido;
  std::unique_ptr<FiltroTeclado> FFiltro;
};

}  // namespace vizu
