// The XML e-mail screen: a customer picked by name (an address captured
// when missing), the issuer's XML files of a month listed from the folder
// tree the program writes, and one of them mailed to the customer.
#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "app/settings/UFConfiguraEmail.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace vizu {

class TDados;

// One instance at a time (FEnviaXml); frees itself on close. The SMTP
// server's certificate is checked against [EMAIL] CAFILE of the connection
// settings file (empty: the system's store).
class TFEnviaXml : public QWidget {
 public:
  // `codigoEmitente` and `ambiente` as the main window holds them; `hoje`
  // its today (the issuer's state's).
  TFEnviaXml(TDados& dados, const QString& codigoEmitente, const QString& ambiente, TOpcoesEmail opcoes,
             const QDate& hoje, QWidget* dono = nullptr);
  ~TFEnviaXml() override;

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabCadastro = nullptr;
  QWidget* TabConsultas = nullptr;
  QLabel* lblCliente = nullptr;
  QLabel* lblEmail = nullptr;
  QDateEdit* DateTimePicker1 = nullptr;
  QPushButton* btnPesquisa = nullptr;
  QTableWidget* StringGrid1 = nullptr;
  QLabel* Label5 = nullptr;  // month word
  QLabel* Label1 = nullptr;  // chosen file
  QPushButton* BitBtn1 = nullptr;
  QLineEdit* edtNome = nullptr;
  QPushButton* btnBusca = nullptr;
  QTableWidget* DBGrid1 = nullptr;

  void btnBuscaClick();
  // The customer grid's current row (double click or Enter).
  void DBGrid1Escolher();
  void btnPesquisaClick();
  void StringGrid1Escolher(int linha);
  void BitBtn1Click();

  // The folder listed by the last search.
  const QString& Pasta() const { return FPasta; }

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  struct TCliente {
    int codigo = 0;
    QString nome, email;
  };

  TDados& FDados;
  int FCodigoEmitente;
  QString FAmbiente;
  TOpcoesEmail FOpcoes;
  std::vector<TCliente> FPesquisa;
  TCliente FCliente;
  QString FPasta;
};

extern TFEnviaXml* FEnviaXml;

}  // namespace vizu
