// The issuer registration screen: the rows of Emitente with their entry
// checks and new-row defaults, the search by name, and the look-up that fills
// the company data from a CNPJ registry service and the municipality code
// from a municipality-code service (both JSON over HTTP, addresses in the
// connection settings file, section [CONSULTAS]).
#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/UFuncoes.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace vizu {

class TDados;
class FiltroTeclado;

// ---- Look-up services -----------------------------------------------------------------------

// The base addresses of the two services: [CONSULTAS] URL_CNPJ (default the
// public registry) and URL_MUNICIPIO (empty: the codes come from the
// municipality table of the database instead); [CONSULTAS] CAFILE, the
// certificate authorities that verify their HTTPS servers (empty: the
// system's store).
struct TServicosConsulta {
  QString urlCNPJ;
  QString urlMunicipio;
  QString arquivoCA;
  int tempoLimite = 15000;  // milliseconds per request
};
inline constexpr const char* kURLConsultaCNPJPadrao = "https://receitaws.com.br";
// Reads the addresses from the settings file (empty: <root>/Connection.ini).
TServicosConsulta LerServicosConsulta(const std::string& arquivo = {});

// What the registry gives for a CNPJ, punctuation already removed from the
// postal code and phone.
struct TDadosCNPJ {
  QString nome, logradouro, numero, bairro, municipio, cep, uf, fantasia, telefone;
};
// GET <URL_CNPJ>/v1/cnpj/<digits>. Throws std::runtime_error on any failure
// (no connection, HTTP error, a reply that is not one JSON object, a member
// missing), so the caller takes all the members or none.
TDadosCNPJ ConsultarCNPJ(const TServicosConsulta& servicos, const QString& cnpj);
// GET <URL_MUNICIPIO>/municipio/?val=<UF>: one JSON object whose member named
// exactly like `municipio` holds the code. Throws std::runtime_error when the
// service fails, the member is missing or is not an integer. Without a
// service address the municipality table of `dados` answers (names compared
// upper case without accents).
int ConsultarCodigoMunicipio(const TServicosConsulta& servicos, TDados& dados, const QString& uf,
                             const QString& municipio);
// The code of the municipality of that name and state in the municipality
// table of `dados` (names compared upper case without accents); 0 when none.
int CodigoMunicipioPorNome(TDados& dados, const QString& uf, const QString& municipio);

// The shared issuer query read again and left on the same issuer, so every
// screen sees the row as saved. Harmless when the query is closed.
void RelerEmitenteCompartilhado(TDados& dados);

// ---- The screen -----------------------------------------------------------------------------

struct TOpcoesEmitente {
  std::string raiz;  // folder of Connection.ini; empty: PastaRaiz()
  // Called after the issuer table changed, so the program re-reads the
  // selected issuer (the shared issuer query).
  std::function<void()> aoGravar;
};

// One instance at a time: FEmitente while it is open. It frees itself when
// it closes.
class TFEmitente : public QWidget {
 public:
  // `codigoEmitente`: the issuer code the main window holds ("0" or empty
  // when none is selected yet).
  TFEmitente(TDados& dados, const QString& codigoEmitente, TOpcoesEmitente opcoes = {},
             QWidget* dono = nullptr);
  ~TFEmitente() override;

  TEstadoRegistro Estado() const { return FEstado; }
  // The code of the row on screen; 0 for a new row or none.
  int CodigoAtual() const { return FCodigo; }

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabCadastro = nullptr;
  QWidget* TabConsulta = nullptr;

  QAction* DataSetInsert1 = nullptr;
  QAction* DataSetCancel1 = nullptr;
  QAction* DataSetPost1 = nullptr;
  QAction* DataSetEdit1 = nullptr;
  QAction* DataSetDelete1 = nullptr;

  QLineEdit* DBEdit11 = nullptr;  // Cnpj
  QLineEdit* DBEdit1 = nullptr;   // Nome
  QLineEdit* DBEdit2 = nullptr;   // Fantasia
  QLineEdit* DBEdit3 = nullptr;   // Endereco
  QLineEdit* DBEdit4 = nullptr;   // Numero
  QLineEdit* DBEdit5 = nullptr;   // Bairro
  QLineEdit* DBEdit6 = nullptr;   // Municipio
  QLineEdit* DBEdit7 = nullptr;   // UF
  QLineEdit* DBEdit9 = nullptr;   // Cep
  QLineEdit* DBEdit10 = nullptr;  // Fone
  QLineEdit* DBEdit8 = nullptr;   // CodMunicipio
  QLineEdit* DBEdit12 = nullptr;  // IE
  QLineEdit* DBEdit13 = nullptr;  // Campo_1 (shown only)
  QLineEdit* DBEdit14 = nullptr;  // FonteInforma
  QLineEdit* DBEdit16 = nullptr;  // tipoCertificado (hidden)
  QPushButton* SpeedButton1 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QComboBox* cbFonteInforma = nullptr;
  QCheckBox* CheckBox1 = nullptr;

  QLineEdit* Edit1 = nullptr;
  QPushButton* BitBtn7 = nullptr;
  QTableWidget* DBGrid2 = nullptr;

  void SpeedButton1Click();
  void BitBtn7Click();
  // Loads the grid's current row (double click or Enter).
  void DBGrid2Escolher();

 protected:
  void closeEvent(QCloseEvent* evento) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void Montar();
  void Carregar(int codigo);
  void MostrarLinha();
  void AjustarEdicao();
  QString Valor(const char* coluna) const;
  void DataSetInsert1Execute();
  void DataSetEdit1Execute();
  void DataSetCancel1Execute();
  void DataSetDelete1Execute();
  void DataSetPost1Execute();
  void ComboBox1Change();
  void CheckBox1Click();
  bool Gravar();

  TDados& FDados;
  TOpcoesEmitente FOpcoes;
  TEstadoRegistro FEstado = TEstadoRegistro::Navegando;
  int FCodigo = 0;
  QMap<QString, QVariant> FLinha;  // the row as read (columns without a field)
  QMap<QString, QLineEdit*> FCampos;  // column -> field
  std::vector<int> FCodigosPesquisa;
};

extern TFEmitente* FEmitente;

}  // namespace vizu
