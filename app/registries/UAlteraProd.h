// The product tax parameters: the product's own fiscal data (NCM, origin,
// CEST, fuel data, fiscal guideline value) and its tax rows, one per CFOP and
// regime, which the invoice builders copy into each item. A supplier's NF-e
// (TXT or XML) gives the gas percentages of the fuel group, spread to every
// product of the same NCM.
#pragma once

#include <QDialog>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QWidget;

namespace vizu {

class TDados;
class TVIZuNFe;
class FiltroTeclado;

class TFAlteraProd : public QDialog {
 public:
  // For the product whose Codigo is `produto` (read by that key; the grid
  // shows its tax rows). `ambiente` is the main window's environment ("1"
  // production); `raiz` the root folder below which the supplier NF-e
  // folders are.
  TFAlteraProd(TDados& dados, TVIZuNFe& nfe, const QVariant& produto, const QString& ambiente, const QString& raiz,
               QWidget* pai = nullptr);
  ~TFAlteraProd() override;

  enum class TEstado { Navegando, Inserindo, Editando };
  TEstado EstadoProduto() const { return FEstadoProduto; }
  TEstado EstadoLinha() const { return FEstadoLinha; }
  bool PainelVisivel() const;

  // Product data.
  void AlterarProduto();   // DatasetEdit1
  void CancelarProduto();  // DatasetCancel1
  void GravarProduto();    // DatasetPost1
  void Sair();

  // Tax rows.
  void NovaLinha();        // BitBtn6
  void AlterarLinha();     // BitBtn7
  void ExcluirLinha();     // BitBtn8
  void CancelaLinha();     // BitBtn5
  void ConfirmaLinha();    // BitBtn4
  void SairCFOP();         // leaving the CFOP field
  void SairAliquota();     // leaving Edit2 / Edit3
  void FecharPelaImagem();

  // Supplier NF-e.
  void LocalizarNFe();     // SpeedButton1
  void AtualizarDados();   // SpeedButton2

  // The tax rows shown (reopens the query).
  void AtualizarGrade();

  // Product fields, by column.
  QLineEdit* CampoProduto(const QString& coluna) const;

  QTabWidget* Abas = nullptr;
  QTabWidget* AbasDados = nullptr;
  QTabWidget* AbasPainel = nullptr;  // ICMS, PIS, COFINS, IPI
  QTableWidget* Grade = nullptr;
  QWidget* Panel4 = nullptr;
  QLineEdit* MaskEdit1 = nullptr;
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
            *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr, *Edit10 = nullptr,
            *Edit11 = nullptr, *Edit12 = nullptr, *Edit13 = nullptr, *edCEnqIpi = nullptr;
  // The row's values edited directly (pFCP, pST, vPERCICMSRETST,
  // VPERCICMSDESTST, ad_rem, CodSeloIPI, QtdeSeloIPI).
  QLineEdit *edpFCP = nullptr, *edpST = nullptr, *edRetido = nullptr, *edDestinatario = nullptr,
            *edAdRem = nullptr, *edSelo = nullptr, *edQtdeSelo = nullptr;
  QComboBox *cbCSTIcms = nullptr, *cbCSOSNIcms = nullptr, *cbModBaseCalIcms = nullptr, *cbCstPis = nullptr,
            *cbCstCifins = nullptr, *cbCstIPI = nullptr, *cbOrigem = nullptr;
  QLineEdit *edtpGLP = nullptr, *edtpGNn = nullptr, *edtpGNi = nullptr, *edtvPart = nullptr;
  QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;
  QPushButton *BitBtn4 = nullptr, *BitBtn5 = nullptr, *BitBtn6 = nullptr, *BitBtn7 = nullptr, *BitBtn8 = nullptr;
  QPushButton *DatasetEdit1 = nullptr, *DatasetPost1 = nullptr, *DatasetCancel1 = nullptr, *BtnSair = nullptr;

 protected:
  void closeEvent(class QCloseEvent* evento) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void Montar();
  void MostrarProduto();
  void HabilitarProduto();
  QString Regime() const;
  // The panel's values as the columns they are written into; throws on a
  // rate that is not a number.
  QVariantMap ValoresDoPainel(bool novaLinha) const;
  bool CFOPRepetido(const QString& cfop, const QVariant& excetoId);
  void InserirLinha(int produto, const QVariantMap& valores);
  void EsvaziarPainel();
  // The key of the tax row picked in the grid (invalid: none).
  QVariant ChaveDaLinhaEscolhida() const;

  TDados& FDados;
  TVIZuNFe& FNFe;
  QString FAmbiente;
  QString FRaiz;
  QVariantMap FProduto;  // the product row as read
  TEstado FEstadoProduto = TEstado::Navegando;
  TEstado FEstadoLinha = TEstado::Navegando;
  QVariant FIdLinha;     // key of the row being changed
  std::vector<QVariant> FChavesLinhas;  // keys of the grid's tax rows, in its order
  std::vector<std::pair<QString, QLineEdit*>> FCamposProduto;
  std::unique_ptr<FiltroTeclado> FFiltro;
};

}  // namespace vizu
