// The NF-e control screen: the notes of the selected issuer and environment
// for a period, coloured by status, and what can be done with the selected
// one (new note, resend, reprint, status from the stored XML, status query,
// deletion, customer search, the period list report). The screens it opens
// that live elsewhere (product sale, cancellation, correction letter,
// voiding, XML list and copy) are reached through hooks that the program
// sets when it starts.
#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class QDateEdit;
class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;

namespace vizu {

class TDados;
class TVIZuNFe;
class TVIZuNFeDANFEFR;
class TFControleEmissaoNFe;

// What the screen takes from the main window.
struct TAmbienteControle {
  TDados* dados = nullptr;
  TVIZuNFe* nfe = nullptr;            // the program's NF-e component
  TVIZuNFeDANFEFR* danfe = nullptr;   // the layout-file DANFE of the main window
  std::function<void(const std::string&)> definirLayout;  // the DANFE's layout file
  std::function<QString()> codigoEmitente;   // the selected issuer's code ("Codigo do Emitente": none)
  std::function<QString()> ambiente;         // "1" production, otherwise homologation
  std::function<QString()> cnpj;             // the selected issuer's CNPJ
  std::function<QString()> enderecoXML;      // the month folder taken when the issuer was chosen, ending in "/"
  std::function<bool()> emissaoBloqueada;    // no issuer registered
  std::function<void()> prepararAmbiente;    // configures the component for the issuer
  std::function<void()> tempoEspera;         // the web-service waits
  std::string pastaRaiz;                     // empty: the program's root folder
  std::string arquivoIni;                    // the program's DANFE options; empty: beside the root's settings
};

// The screens this one opens and does not own. `vendaProduto` opens the
// product-sale screen and returns true, or returns false when it is already
// open. An empty hook tells the user the screen is not available.
struct TTelasDoControle {
  std::function<bool(TFControleEmissaoNFe&)> vendaProduto;
  std::function<void(TFControleEmissaoNFe&)> cancelamento;
  std::function<void(TFControleEmissaoNFe&)> cartaCorrecao;
  std::function<void(TFControleEmissaoNFe&)> inutilizacao;
  std::function<void(TFControleEmissaoNFe&)> relacaoArqXml;
  std::function<void(TFControleEmissaoNFe&)> copiarXml;
};
TTelasDoControle& TelasDoControle();

// The digest value of the last protocol reply (written by the resend and
// the product-sale emission, emptied by the cancellation).
QString& UltimoDigestValue();

// The grid's rows: the data module's note query, coloured by status.
class TModeloNotasControle : public QAbstractTableModel {
 public:
  explicit TModeloNotasControle(TDados& dados, QObject* dono = nullptr);
  int rowCount(const QModelIndex& pai = {}) const override;
  int columnCount(const QModelIndex& pai = {}) const override;
  QVariant data(const QModelIndex& indice, int papel) const override;
  QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;
  void Recarregar();

 private:
  TDados& FDados;
};

class TFControleEmissaoNFe : public QWidget {
 public:
  explicit TFControleEmissaoNFe(TAmbienteControle ambiente, QWidget* dono = nullptr);
  ~TFControleEmissaoNFe() override;

  // Reopens the note list: rows issued from the first day through the last
  // day, the day after excluded.
  void PesquisaNotas(const QDate& primeiro, const QDate& segundo);
  // Advances the issuer's next number of the issuer's environment.
  void AtualizarNumeroNota();
  // The guards: false (after telling the user) when the command must stop.
  bool VerificaPesquisa();
  bool VerificaDoisPanelAtivo(QWidget* a, QWidget* b);
  bool verificaTresPanelAtivo(QWidget* a, QWidget* b, QWidget* c);

  // The commands.
  void SpeedButton1Click();   // new note
  void SpeedButton4Click();   // resend
  void SpeedButton5Click();   // reprint
  void SpeedButton13Click();  // status from the stored XML
  void SpeedButton11Click();  // status query
  void SpeedButton9Click();   // customer-search panel
  void btnConfirmaClick();    // customer search
  void sbPesquisaClick();     // period search
  void RelerRelacao();        // the list's search again, on the same note
  void SpeedButton3Click();   // list report
  void SpeedButton12Click();  // copy of a downloaded XML
  void ExcluirRegistro1Click();
  // Shows the correction letter recorded with this code; false when there is none.
  bool ImprimirCartaCorrecao(int codigo);

  // Selects the row (0-based) of the list, as a click on the grid does.
  void SelecionarLinha(int linha);

  QString vSt;
  QString mendereco;

  QLineEdit* meDi = nullptr;
  QLineEdit* meDf = nullptr;
  QDateEdit* dtInicial = nullptr;
  QDateEdit* dtFinal = nullptr;
  QTableView* DBGrid1 = nullptr;
  TModeloNotasControle* Modelo = nullptr;

  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  QToolButton* SpeedButton5 = nullptr;
  QToolButton* SpeedButton7 = nullptr;
  QToolButton* SpeedButton8 = nullptr;
  QToolButton* SpeedButton9 = nullptr;
  QToolButton* SpeedButton10 = nullptr;
  QToolButton* SpeedButton11 = nullptr;
  QToolButton* SpeedButton12 = nullptr;
  QToolButton* SpeedButton13 = nullptr;
  QToolButton* sbPesquisa = nullptr;
  QToolButton* Image2 = nullptr;

  // The overlay panels: cancellation and correction letter are filled by
  // their own screens.
  QFrame* Panel3 = nullptr;
  QFrame* PnCartaCorrecao = nullptr;
  QFrame* pnSelecao = nullptr;
  QRadioButton* rbNome = nullptr;
  QRadioButton* rbCnpj = nullptr;
  QDateEdit* dtISeleClie = nullptr;
  QDateEdit* dtFSeleClie = nullptr;
  QLineEdit* edNomeCnpj = nullptr;
  QPushButton* btnConfirma = nullptr;
  QPushButton* BitBtn1 = nullptr;

  const TAmbienteControle& Ambiente() const { return FAmbiente; }

 protected:
  void showEvent(QShowEvent* evento) override;
  void moveEvent(QMoveEvent* evento) override;
  void closeEvent(QCloseEvent* evento) override;

 private:
  void Montar();
  // Runs a command; a failure it does not handle is shown to the user.
  void Executar(const std::function<void()>& comando);
  TDados& Dados() const { return *FAmbiente.dados; }
  QString Ambiente9() const;
  QDate DataDi() const;
  QDate DataDf() const;
  // The row's file in the month folders: the preferred months first.
  QDate MesDoArquivo(const QString& arquivo, QDate primeiro) const;
  void ReenviarNaoRecebida(int id, const QString& chave, const QString& usuario, const QString& motivo,
                           bool comRecibo);
  // "Reenvia" and "Atualiza Status" on a row holding its batch's receipt
  // ask the receipt first (LerReciboDaNota): false when that settled the
  // row or left it pending (the protocol query and the resend do not
  // follow). `reenvio`: an authorisation read there is printed, as the
  // resend's own is. `situacao`: the row's status as listed.
  bool PerguntarReciboAntes(int id, const QString& chave, const QString& recibo, int situacao,
                            const QString& usuario, const QDate& emissao, const QString& arquivo, bool reenvio);
  void ImprimirDanfe(const QString& chave, const QString& usuario);

  TAmbienteControle FAmbiente;
  bool FAjustando = false;
  bool FMostrada = false;
};

// The screen's single instance; null when it is closed.
TFControleEmissaoNFe* FControleEmissaoNFe();

// The open control screen lists its rows again as they stand now (another
// screen issued a note, or gave back its number); its selection stays on the
// same note. Nothing happens without the screen or before its first search,
// and a database that does not answer leaves the list as it was.
void AtualizarRelacaoDoControle() noexcept;

}  // namespace vizu
