// The main window: the issuer chosen at start and published to every other
// screen, the issuer's XML folder tree, the login, the side bar and menus
// that open the other screens, the status window of the NF-e component, the
// version window, the sales report and the exit.
#pragma once

#include <QDate>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/fiscal/UNumeracaoNFe.h"
#include "app/settings/UAtualizarTabelaIBPT.h"
#include "foundation/fiscal/fscConversaoNFe.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QTableWidget;
class QToolButton;
class QDateEdit;

namespace vizu {

class TDados;
class TVIZuNFe;
class TVIZuNFeDANFEFR;
class TVIZuNFeDANFeRL;
class TVIZuIBPTax;
class TPreparacaoNFe;
class TFMenu;
class FiltroTeclado;
namespace relatorio {
class TTrabalhoRelatorio;
}

// What the main window takes from its surroundings.
struct TOpcoesMenu {
  std::string raiz;             // root folder; empty: PastaRaiz()
  // The maker's server for the start's reachability test; empty: no test.
  QString hostInternet;
  int portaInternet = 80;
  // The national portal's availability page.
  QString urlDisponibilidade =
      QStringLiteral("https://www.nfe.fazenda.gov.br/portal/disponibilidade.aspx?versao=2.00&tipoConteudo=Skeuqr8PQBY=");
  // Today (tests fix it); empty: the issuer's state's today (TFMenu::Hoje).
  std::function<QDate()> hoje;
  // Runs a modal window and returns its result (tests drive it instead).
  std::function<int(QDialog&)> executarModal = [](QDialog& d) { return d.exec(); };
  // Shows a report (default: the print preview).
  std::function<void(const relatorio::TTrabalhoRelatorio&)> visualizarRelatorio;
};

// A screen the main window can open by its form name.
struct TTelaRegistrada {
  QString nome;
  bool modal = false;
  std::function<QWidget*(TFMenu&, QWidget* pai)> criar;
};
// Every screen that exists, by form name: the one place that maps names to
// screens. The shell's own screens are there from the start; screens of the
// libraries built on top of the shell (the sale screens) are added by the
// program at start-up through RegistrarTela, so the shell never names them.
const std::vector<TTelaRegistrada>& TelasRegistradas();
// Adds a screen, or replaces the one of the same form name.
void RegistrarTela(TTelaRegistrada tela);

// The borderless "Por favor, aguarde..." window of the component's work.
class TfrmStatus : public QWidget {
 public:
  explicit TfrmStatus(QWidget* pai);
  QLabel* lblStatus = nullptr;
};

// "Informações do Aplicativo".
class TFVersao : public QWidget {
 public:
  explicit TFVersao(TFMenu& menu, QWidget* pai = nullptr);
  QLabel* LabelVersao = nullptr;
  QLabel* LabelData = nullptr;
  QLabel* LabelEmitente = nullptr;
  QLabel* LabelCnpj = nullptr;

 private:
  FiltroTeclado* FFiltro = nullptr;
};

// The sales report's period dialog (both dates start at today), writing
// its dates to the main window as they change.
TFrmPeriodo* NovoPeriodoRelatorio(TFMenu& menu, QWidget* pai = nullptr);

class TFMenu : public QMainWindow {
 public:
  static inline const QString kSemEmitente = QStringLiteral("Codigo do Emitente");

  explicit TFMenu(TOpcoesMenu opcoes = {}, QWidget* pai = nullptr);
  ~TFMenu() override;

  // The data module, once the start-up has created it: fills the issuer grid.
  void DefinirDados(TDados& dados);
  TDados* Dados() const { return FDados; }
  // True when the creation asked the program to end.
  bool EncerramentoPedido() const { return FEncerrar; }

  // ---- State read by other screens ----
  QLabel* Label6 = nullptr;     // selected issuer's code
  QLabel* Label7 = nullptr;     // its CNPJ
  QLabel* Label9 = nullptr;     // its environment
  QCheckBox* CheckBox1 = nullptr;  // the no-issuer gate
  QLineEdit* Edit1 = nullptr;   // last certificate serial
  QLineEdit* Edit2 = nullptr;   // month name + year at start
  QLineEdit* medataIRelacaoNota = nullptr;
  QLineEdit* medataFRelacaoNota = nullptr;
  QString mAno, mMes, mMesAno, mCnpj;
  QLabel* Titulo = nullptr;
  QLabel* Paineis[5] = {};      // status bar: date, issuer, CNPJ, environment, version
  QLabel* AvisoStatus = nullptr;  // status bar: start-up notices, beside the panels
  QWidget* Panel1 = nullptr;    // issuer selection
  QTableWidget* DBGrid2 = nullptr;
  QPushButton* bitbtn1 = nullptr;        // select
  QPushButton* SpeedButton20 = nullptr;  // no issuer
  QWidget* sv = nullptr;                 // side bar
  QMdiArea* Mdi = nullptr;
  TfrmStatus* frmStatus = nullptr;

  TVIZuNFe& VIZuNFe() { return *FNFe; }
  TVIZuNFeDANFEFR& VIZuNFeDANFEFR() { return *FDanfeFR; }
  TVIZuNFeDANFeRL& VIZuNFeDANFeRL() { return *FDanfeRL; }
  TVIZuIBPTax& VIZuIBPTax() { return *FIbpt; }
  // Null until the data module is set.
  TPreparacaoNFe* Preparacao() { return FPreparacao.get(); }
  const TOpcoesMenu& Opcoes() const { return FOpcoes; }
  // Now and today in the state of the issuer picked (before any pick, the
  // one under the grid's cursor; the states' table's default without one),
  // whatever zone the computer's clock keeps. Today as the options fix it.
  QDateTime AgoraNoEstado() const;
  QDate Hoje() const;
  const std::string& Raiz() const { return FRaiz; }

  // ---- Entry points ----
  bool EmitenteSelecionado() const;  // gate S
  // Gate N: false, after its message, on the no-issuer path.
  bool PermitidoComEmitente();
  // The grid click on row `linha`: that row's issuer (by its code) is the
  // one picked.
  void ClicarEmitente(int linha);
  void SelecionarEmitente();  // acSelectEmitente
  void SemEmitente();         // acCadEmitente
  // Opens the screen by its form name; a name without a screen yet says so.
  // Returns the screen (null for a modal one or none).
  QWidget* AbrirTela(const QString& nome);
  void AlternarMenuLateral();   // imgMenu
  void AcessoRemoto();          // Image3
  void VerificarDisponibilidade();
  void RelatorioVendas();
  // Builds the sales report of the two period texts; empty result: null.
  std::unique_ptr<relatorio::TTrabalhoRelatorio> MontarRelatorioVendas(const QString& dataInicial,
                                                                      const QString& dataFinal);
  void Sair();  // Image1, Image2
  // Removes this workstation's unsent rows of the current issuer.
  int ExcluirNotasEmDigitacao();
  // Notes of the selected issuer left sent with an unknown answer, settled by
  // the protocol query (after the login). Returns the rows settled.
  // With `silencioso` (the second look once the grace has passed), only the
  // notes settled are told.
  int SanearNotasDoEmitente(bool silencioso = false);
  // How long a send may still be in process at the authority: a note asked
  // about within it that the authority does not hold yet is asked again
  // once it has passed (TimerSaneamento).
  int CarenciaPendentes = kCarenciaEnvioSegundos;
  // Notes of the selected issuer this computer sent (this copy, or a copy
  // that has ended) whose fate is unknown.
  std::vector<TNotaNomeada> NotasSemDesfecho();
  // Names them in a message, when there are any (after the login's
  // recovery, and before a new fixed-asset sale): true when told.
  bool AvisarNotasSemDesfecho();
  // How often the running program looks for the outcome of its notes that
  // another copy or computer learned (TimerAvisos): each is told once, and
  // a note of its own still without an answer has the second look asked.
  int IntervaloAvisos = 60;
  // That look, now.
  void OlharDesfechos();

  void StatusForm(const QString& texto);
  void AtualizarStatus(TStatusVIZuNFe status);
  // The month folder of the selected issuer's XML files, ending in "/".
  QString GetEnderecoXML() const;
  // The folder root of an environment ("1" production), ending in "/".
  QString RaizXml(const QString& ambiente) const;
  bool Logado() const { return FLogado; }

 protected:
  void closeEvent(QCloseEvent* evento) override;
  void resizeEvent(QResizeEvent* evento) override;
  void showEvent(QShowEvent* evento) override;

 private:
  void CentralizarPainel();
  void CriarInterface();
  void Criacao();
  void PreencherEmitentes();
  void Login();
  void PedirEncerramento();
  QWidget* BotaoLateral(const QString& nome, const QString& texto, std::function<void()> acao);
  void Gated(const QString& tela, bool gateN, bool gateS, bool nAntes = true);
  // Tells the outcome of notes of this copy and of ended copies of this
  // computer (DesfechosParaAvisar) and marks them told.
  void ContarDesfechos(const std::vector<TNotaNomeada>& desfechos, QStringList& falhas);

  TOpcoesMenu FOpcoes;
  std::string FRaiz;
  TDados* FDados = nullptr;
  QVariant FEmitenteEscolhido;  // Codigo of the issuer picked in the grid
  // Makes the issuer picked the current row of the shared issuer query
  // (read again when another screen reopened it without that issuer).
  bool IrParaEmitenteEscolhido();
  std::unique_ptr<TVIZuNFe> FNFe;
  std::unique_ptr<TVIZuNFeDANFEFR> FDanfeFR;
  std::unique_ptr<TVIZuNFeDANFeRL> FDanfeRL;
  std::unique_ptr<TVIZuIBPTax> FIbpt;
  std::unique_ptr<TPreparacaoNFe> FPreparacao;
  std::map<QString, QPointer<QWidget>> FTelas;
  bool FEncerrar = false;
  bool FLogado = false;
  bool FSaindo = false;
  QTimer* FTimerSaneamento = nullptr;
  QTimer* FTimerAvisos = nullptr;
};

// The program's one main window (null when there is none).
TFMenu* FMenu();

// Workstation recorded in the note rows it writes: this machine and this
// copy of the program (EstacaoDaCopia), so exit removes only its own unsent
// rows and copies on one machine never take each other's numbers.
QString EstacaoAtual();

}  // namespace vizu
