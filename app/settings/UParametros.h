// The parameters screen: the selected issuer's web-service state,
// environment, DANFE preview and number of copies, the trade-name option of
// the connection settings file, and the folder settings of ConfigNfe.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vizu {

class TDados;

struct TOpcoesParametros {
  std::string raiz;  // root of the folders and of Connection.ini; empty: PastaRaiz()
  // The environment just stored: its code ("1" or "2") and the text of the
  // main window's environment panel.
  std::function<void(const QString& ambiente, const QString& textoPainel)> aoMudarAmbiente;
};

// The text of the main window's environment panel for a stored environment.
QString TextoPainelAmbiente(const QString& ambiente);

// One instance at a time: FParametros while it is open; frees itself on close.
class TFParametros : public QWidget {
 public:
  TFParametros(TDados& dados, const QString& codigoEmitente, TOpcoesParametros opcoes = {},
               QWidget* dono = nullptr);
  ~TFParametros() override;

  // Read-only information panel.
  QLineEdit* DBEditUFWeb = nullptr;
  QLineEdit* DBEditAmbiente = nullptr;
  QLineEdit* DBEditVisualiza = nullptr;
  QLineEdit* DBEditNVias = nullptr;
  QLineEdit* DBEditSerieCert = nullptr;
  QCheckBox* CheckCertificado = nullptr;
  QLineEdit* DBEditLocalXML = nullptr;
  QLineEdit* DBEditLocalXMLTeste = nullptr;
  QLineEdit* DBEditLocalRave = nullptr;

  QCheckBox* CheckBox1 = nullptr;  // UF_WEB
  QCheckBox* CheckBox2 = nullptr;  // Ambiente
  QCheckBox* CheckBox3 = nullptr;  // VisualizaDANFE
  QCheckBox* CheckBox4 = nullptr;  // NViasDANFE
  QComboBox* ComboBox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QComboBox* ComboBox3 = nullptr;
  QComboBox* ComboBox4 = nullptr;
  QCheckBox* cbFantasia = nullptr;
  QPushButton* SpeedButton1 = nullptr;  // "Atualiza"
  QPushButton* SpeedButton2 = nullptr;  // confirm

  void SpeedButton1Click();
  void SpeedButton2Click();

 protected:
  void showEvent(QShowEvent* evento) override;

 private:
  void Montar();
  void PrepararConfigNfe();
  void MostrarValores();
  std::string Raiz() const;

  TDados& FDados;
  int FCodigoEmitente;
  TOpcoesParametros FOpcoes;
  bool FPreparado = false;
};

extern TFParametros* FParametros;

}  // namespace vizu
