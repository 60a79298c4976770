// The small modal windows the product-sale screen opens: the product lookup,
// the quick customer registration through the public CNPJ registry, the card
// data of a card payment and the description of payment type 99.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vizu {

class TDados;
class TFVendaProduto;

// Lists the products whose description contains the screen's description
// and hands the chosen one back to the screen's product search.
class TFPesquisaProduto : public QDialog {
 public:
  TFPesquisaProduto(TFVendaProduto& tela, QWidget* pai = nullptr);

  QTableWidget* DBGrid1;
  QPushButton* Button1;
  // The rows shown: product code and description.
  std::vector<std::pair<int, QString>> QPesquisa;

  void FormShow();
  void Button1Click();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  TFVendaProduto& FTela;
};

// The public CNPJ registry lookup through libcurl: GET <base>/v1/cnpj/<digits>
// asking for JSON; the base is the settings' [CONSULTAS] URL_CNPJ (default a
// public service) and the server is verified with [CONSULTAS] CAFILE (empty:
// the system's store), as for the issuer screen. Throws std::runtime_error with the reason on any failure.
std::string ConsultaCnpjPublica(const QString& cnpj);

class TfrmCadClientes : public QDialog {
 public:
  TfrmCadClientes(TDados& dados, std::function<std::string(const QString&)> consulta, QWidget* pai = nullptr);

  QLineEdit *EditCnpj, *EditRazaoSocial, *EditFantasia, *EditAbertura, *EditTipo, *EditEndereco, *EditNumero,
      *EditComplemento, *EditBairro, *EditCidade, *EditUF, *EditCEP, *EditTelefone, *EditEmail, *EditSituacao,
      *EditIE;
  QPushButton *SpeedButton1, *SpeedButton2, *Image1;
  // The CNPJ of the last successful lookup (punctuation removed).
  QString CnpjConsultado;
  // The municipality code of the last lookup: the registry's, or else that
  // of its city and state in the municipality table (0 when neither).
  int CodigoMunConsultado = 0;
  // The CNPJ of the customer this window stored (empty when none).
  QString CnpjIncluido;

  void SpeedButton1Click();
  void SpeedButton2Click();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  TDados& FDados;
  std::function<std::string(const QString&)> FConsulta;
};

class TfrmDadosCartao : public QDialog {
 public:
  TfrmDadosCartao(TDados& dados, QWidget* pai = nullptr);

  QComboBox* cbIntegracaoCartao;
  QLineEdit *edtCnpjInstituicao, *edtNomeCredenciadora, *edtCodAutorizacao;
  QComboBox* cbCodBandeira;
  QPushButton *SpeedButton1, *Image1;

  int vDCtpIntegra = 0;
  QString vDCcnpjInstPagto;
  // The brand's code ("01" for Visa ... "27", "99"); empty until confirmed.
  QString vDCtBand;
  QString vDCcAut;
  int vDCtroco = 0;

  void edtCnpjInstituicaoInvokeSearch();
  void SpeedButton1Click();

 private:
  TDados& FDados;
};

class TfrmDescFormaPagto_99 : public QDialog {
 public:
  explicit TfrmDescFormaPagto_99(QWidget* pai = nullptr);

  QLineEdit* edtDescricao;
  QPushButton *SpeedButton1, *SpeedButton2;
  std::function<void(const QString&)> ExecuteOnClose;

  void SpeedButton1Click();
  void SpeedButton2Click();
};

}  // namespace vizu
