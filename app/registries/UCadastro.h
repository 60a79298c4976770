// The registry screens: one small master-data screen per table (carriers,
// CFOP codes, operation types, persons authorised to download the XML, NCM
// rates) built over one pattern. A row is shown in the registration fields,
// moves between browse, insert and edit through five buttons (New, Cancel,
// Confirm, Change, Delete), and a search reopens the registry's shared query.
// The grid keeps the rows that search gave, so the row picked there is the
// row shown, changed and deleted, whatever other windows do with the query.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/data/UDados.h"
#include "app/shell/UDialogos.h"
#include "app/shell/UFuncoes.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace vizu {

class FiltroTeclado;
class TFCadastro;

// A message box of a registry: its text, title and kind ("" text: none).
struct TAvisoCadastro {
  QString texto;
  QString titulo;
  TTipoDialogo tipo = TTipoDialogo::Informacao;
};

struct TCampoCadastro {
  enum class Tipo { Texto, Multilinha, Decimal };
  TCampoCadastro(QString rotulo_, QString coluna_, int maximo_ = 0, Tipo tipo_ = Tipo::Texto)
      : rotulo(std::move(rotulo_)), coluna(std::move(coluna_)), maximo(maximo_), tipo(tipo_) {}
  QString rotulo;
  QString coluna;
  int maximo = 0;           // characters the field takes (0: the column's width)
  Tipo tipo = Tipo::Texto;
  QString aceita;           // characters the field takes (regular expression class); "" any
  bool somenteLeitura = false;
  bool semFiltro = false;   // keeps what is typed (lower case, accents)
  std::function<void(TFCadastro&)> aoSair;  // leaving the field while a row is edited
  // The stored value of the typed text, and the text of a stored value
  // (unset: the text itself / the value's text).
  std::function<QVariant(const QString&)> paraGravar;
  std::function<QString(const QVariant&)> paraMostrar;
};

struct TColunaGrade {
  QString titulo;
  QString coluna;
};

struct TDefinicaoCadastro {
  QString nome;       // object name of the form
  QString tabela;
  QString chave;      // key column; "" when rows are told apart by their values only
  QString titulo;
  QSize tamanho;
  std::vector<TCampoCadastro> campos;
  QStringList dicas;  // New, Cancel, Confirm, Change, Delete

  // Search: the text typed goes between two "%" (or alone when `exata`).
  QString rotuloPesquisa;
  int maximoPesquisa = 0;
  QString aceitaPesquisa;
  QString sqlPesquisa;        // run by the search button
  QString sqlAoDigitar;       // run on every change of the field ("" none)
  bool exata = false;
  bool painelPesquisa = false;  // "Pesquisa" toggles a hidden panel instead of a tab
  std::vector<TColunaGrade> grade;
  TAvisoCadastro semResultado;  // a search that finds nothing
  bool semResultadoAoSair = false;  // said when leaving the search field rather than by the search

  TAvisoCadastro gravado;                 // after a successful Confirm
  TAvisoCadastro falhaGravar;             // text followed by the reason
  QString perguntaGravar;                 // asked before posting ("" none)
  QString perguntaExcluir;
  TAvisoCadastro falhaExcluir;
  TAvisoCadastro recusaFechar;
  TAvisoCadastro recusaNovo;              // New while editing ("" text: New cancels nothing and starts over)
  // Extra checks before posting; false stops (the check showed its message).
  std::function<bool(TFCadastro&)> validar;
  // Values of a new row before the user types.
  QVariantMap padroes;
};

class TFCadastro : public QWidget {
 public:
  TFCadastro(TDados& dados, TConsulta& consulta, TDefinicaoCadastro definicao, QWidget* pai = nullptr);
  ~TFCadastro() override;

  TEstadoRegistro Estado() const { return FEstado; }
  bool EmEdicao() const { return FEstado != TEstadoRegistro::Navegando; }
  const TDefinicaoCadastro& Definicao() const { return FDef; }
  TConsulta& Consulta() { return FConsulta; }
  TDados& Dados() { return FDados; }

  // The field of a column (QLineEdit or QPlainTextEdit).
  QWidget* Campo(const QString& coluna) const;
  QString TextoCampo(const QString& coluna) const;
  void SetTextoCampo(const QString& coluna, const QString& texto);
  // The value a column will be written with (decimals read with the comma).
  QVariant Valor(const QString& coluna) const;
  void SetValor(const QString& coluna, const QVariant& valor);

  // The button handlers.
  void Novo();
  void Cancelar();
  bool Confirmar();
  void Alterar();
  void Excluir();
  void Pesquisar(const QString& sql, bool moverFoco = true);
  // Shows the grid's row in the registration fields (double click / Enter).
  void EscolherDaGrade();

  QTabWidget* Abas = nullptr;
  QPushButton* BtnNovo = nullptr;
  QPushButton* BtnCancela = nullptr;
  QPushButton* BtnConfirma = nullptr;
  QPushButton* BtnAltera = nullptr;
  QPushButton* BtnExclui = nullptr;
  QPushButton* BtnPesquisa = nullptr;      // runs the search
  QPushButton* BtnMostraPesquisa = nullptr;  // "Pesquisa" of the panel variant
  QWidget* PainelPesquisa = nullptr;
  QLineEdit* EdPesquisa = nullptr;
  QTableWidget* Grade = nullptr;

 protected:
  void closeEvent(QCloseEvent* evento) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  // Where subclasses add their own controls below the fields.
  QWidget* PaginaCadastro = nullptr;
  // Called after the fields have been filled from a row or emptied.
  virtual void AoMostrarRegistro() {}
  // Lets subclasses set values of columns without a field.
  QVariantMap FExtras;

 private:
  void Montar();
  void MostrarRegistro(const QVariantMap& valores);
  void HabilitarCampos();
  // The grid's rows read from the query, kept, and shown.
  void PreencherGrade();
  void MostrarLinhas();
  // After a row was written (`antes` the row as it was, empty for a new
  // one) or deleted (`depois` empty): the search again, or the kept rows
  // changed.
  void Recarregar(const QVariantMap& antes, const QVariantMap& depois);
  void Avisar(const TAvisoCadastro& aviso, const QString& complemento = {});
  void Gravar();  // throws on a database failure
  // Each decimal field with text is read by `ler`; the first refused is told
  // naming the field, which gets the focus. False when one was refused.
  bool DecimaisAceitos(const std::function<double(const QString&, const QString&)>& ler);

  TDados& FDados;
  TConsulta& FConsulta;
  TDefinicaoCadastro FDef;
  TEstadoRegistro FEstado = TEstadoRegistro::Navegando;
  QVariantMap FAtual;     // the row shown (as read)
  QVariantMap FAnterior;  // the row shown before New
  std::vector<QVariantMap> FLinhas;  // the grid's rows, in its order
  QString FSqlPesquisa;              // the last search ("" none yet) and its text
  QVariant FParametroPesquisa;
  std::vector<std::pair<QString, QWidget*>> FCampos;
  std::unique_ptr<FiltroTeclado> FFiltro;
};

// The registries, each one its table's screen over the pattern.
class TFTransportador : public TFCadastro {
 public:
  explicit TFTransportador(TDados& dados, QWidget* pai = nullptr);
};

class TFCFOP : public TFCadastro {
 public:
  explicit TFCFOP(TDados& dados, QWidget* pai = nullptr);
};

class TFTipoOperacao : public TFCadastro {
 public:
  explicit TFTipoOperacao(TDados& dados, QWidget* pai = nullptr);
};

class TFAutorizado : public TFCadastro {
 public:
  explicit TFAutorizado(TDados& dados, QWidget* pai = nullptr);
};

// The NCM rates. `manual` is the "NCM Manualmente" screen of the main menu.
class TfrmNCM : public TFCadastro {
 public:
  explicit TfrmNCM(TDados& dados, bool manual = false, QWidget* pai = nullptr);
};

// "5102" as "5.102": the first character, a dot and characters 2 to 4; a
// text that already holds a dot stays.
QString FormataCFOP(const QString& texto);

}  // namespace vizu
