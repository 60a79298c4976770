// The product list, the way into the product tax parameters, and its filter
// by description. Both work on the shared product query.
#pragma once

#include <QDialog>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace vizu {

class TDados;
class FiltroTeclado;

class TFProdutos : public QWidget {
 public:
  explicit TFProdutos(TDados& dados, QWidget* pai = nullptr);
  ~TFProdutos() override;

  // Reloads the grid from the product query.
  void Atualizar();
  // Opens the tax parameters of the product picked in the grid, handing
  // over its key.
  void AbrirTributacao();
  // The Codigo of the product picked in the grid (invalid: none).
  QVariant ProdutoEscolhido() const;
  void AbrirFiltro();

  // Shows the tax parameter dialog of the product with that Codigo (set by
  // the program with its NF-e component and environment).
  std::function<void(QWidget* pai, const QVariant& produto)> mostrarTributacao;
  // Shows the filter dialog; the default runs it modally.
  std::function<void(class TFFiltroProd&)> mostrarFiltro;

  QPushButton* SpeedButton1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;
  QTableWidget* DBGrid2 = nullptr;

 private:
  TDados& FDados;
  std::vector<QVariant> FCodigos;  // the grid's products, in its order
  std::unique_ptr<FiltroTeclado> FFiltro;
};

class TFFiltroProd : public QDialog {
 public:
  explicit TFFiltroProd(TDados& dados, QWidget* pai = nullptr);
  ~TFFiltroProd() override;

  // "&OK": reopens the product query with the description filter.
  void Filtrar();

  QLineEdit* Edit1 = nullptr;
  QRadioButton* RB1 = nullptr;
  QRadioButton* RB2 = nullptr;
  QRadioButton* RB3 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn1 = nullptr;

 private:
  TDados& FDados;
  std::unique_ptr<FiltroTeclado> FFiltro;
};

}  // namespace vizu
