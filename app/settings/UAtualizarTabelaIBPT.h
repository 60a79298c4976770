// The update of the approximate-tax table: the state's file downloaded from
// the address in the settings ([CONSULTAS] URL_IBPT, followed by
// "tabelaibpt/TabelaIBPTax<UF>.csv"), kept under the root, and the ibpt table
// refilled from it in one transaction; and the period dialog of the sales
// report.
#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

#include <functional>
#include <string>

class QDateEdit;
class QLabel;
class QPushButton;

namespace vizu {

class TDados;

// <root>/Lumeno Systems/IBPT/TabelaIBPT.csv (root empty: PastaRaiz()).
std::string ArquivoTabelaIBPT(const std::string& raiz = {});
// The download address of the state's table; empty when no address is set.
QString URLTabelaIBPT(const QString& uf, const std::string& arquivoConfiguracao = {});

// What a refill did: rows written, or the reason nothing changed.
struct TResultadoIBPT {
  bool baixou = false;      // a new file was downloaded and saved
  QString erroDownload;     // why it was not (empty when it was)
  bool atualizou = false;   // the table now holds the file's rows
  int linhas = 0;
  QString erro;             // why the table was kept as it was
};

// Downloads the state's table (saved only when it holds rows, so a bad reply
// never replaces a good file), then refills ibpt from the saved file inside
// one transaction: a file that cannot be read or an insert that fails leaves
// the previous rows whole.
TResultadoIBPT AtualizarTabelaIBPT(TDados& dados, const QString& uf, const std::string& raiz = {},
                                   const std::function<void(const QString&)>& mensagem = {});

class TFrmAtualizarTabelaIBPT : public QDialog {
 public:
  TFrmAtualizarTabelaIBPT(TDados& dados, const QString& codigoEmitente, const std::string& raiz = {},
                          QWidget* dono = nullptr);

  QLabel* LblMensagem = nullptr;
  QPushButton* SpeedButton1 = nullptr;

  void SpeedButton1Click();

 private:
  TDados& FDados;
  int FCodigoEmitente;
  std::string FRaiz;
};

// The period of the sales report. Every date shown is handed at once to
// `aoMudar` (initial and final as "dd/MM/yyyy"); it closes only with the
// final date on or after the initial one.
class TFrmPeriodo : public QDialog {
 public:
  using TAoMudar = std::function<void(const QString& inicial, const QString& final)>;
  // `hoje`: the main window's today (the issuer's state's).
  TFrmPeriodo(TAoMudar aoMudar, const QDate& hoje, QWidget* dono = nullptr);

  QDateEdit* dtDataInicial = nullptr;
  QDateEdit* dtDataFinal = nullptr;
  QPushButton* Image1 = nullptr;

  // The close image: false (and a message) while the period is inverted.
  bool Image1Click();
  void reject() override;
  void accept() override;

 protected:
  void closeEvent(QCloseEvent* evento) override;

 private:
  bool PeriodoValido();
  TAoMudar FAoMudar;
};

}  // namespace vizu
