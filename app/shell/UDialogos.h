// The one service through which every screen talks to the user outside its
// own window: message boxes and questions, file and folder choosers, the
// printer choice, a pick from a list, URL opening, the clipboard and the quit
// request. The program installs the Qt form; tests install one that answers
// by script and records what was asked, so no test ever blocks on a dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/UContagemNoEscopo.h"

class QDialog;
class QPrinter;

namespace vizu {

// Kind of a message dialog (its icon).
enum class TTipoDialogo : std::uint8_t { Aviso, Erro, Informacao, Confirmacao, Personalizado };

// Buttons of a message dialog; shown as "&Sim", "&Não", "&Ok", "&Cancela".
enum TBotaoDialogo : std::uint8_t { mbSim = 1, mbNao = 2, mbOk = 4, mbCancela = 8 };
using TBotoesDialogo = std::uint8_t;

// Which button closed the dialog; Nenhum when it was closed otherwise.
enum class TResultadoModal : std::uint8_t { Nenhum, Ok, Cancela, Sim, Nao };

struct TPedidoMensagem {
  QString texto;
  QString titulo;
  TTipoDialogo tipo = TTipoDialogo::Aviso;
  TBotoesDialogo botoes = mbOk;
  // The button Enter presses; 0: the box's own choice (the first).
  TBotoesDialogo padrao = 0;
};

// A pick from a table: one line per item, one text per column.
struct TPedidoEscolha {
  QString titulo;
  QStringList colunas;
  std::vector<QStringList> linhas;
};

class IVIZuDialogos {
 public:
  virtual ~IVIZuDialogos() = default;

  virtual TResultadoModal Mensagem(const TPedidoMensagem& pedido) = 0;
  // The chosen path; empty when the user gives up.
  virtual QString EscolherArquivoAbrir(const QString& titulo, const QString& pasta, const QString& filtro) = 0;
  virtual QString EscolherArquivoSalvar(const QString& titulo, const QString& pasta, const QString& filtro) = 0;
  virtual QString EscolherPasta(const QString& titulo, const QString& pasta) = 0;
  // Sets up `impressora` as the user chose; false when the user gives up.
  virtual bool EscolherImpressora(QPrinter& impressora) = 0;
  // The index of the chosen line; -1 when the user gives up.
  virtual int EscolherItem(const TPedidoEscolha& pedido) = 0;
  // A line of text typed by the user (an input box); empty when the user
  // gives up.
  virtual QString PedirTexto(const QString& titulo, const QString& rotulo) {
    (void)titulo;
    (void)rotulo;
    return {};
  }
  virtual bool AbrirURL(const QUrl& url) = 0;
  virtual void CopiarTexto(const QString& texto) = 0;
  virtual QString TextoCopiado() = 0;
  // Asks the program to end once the current handler returns.
  virtual void PedirSaida() = 0;
};

// A question or dialog open before the person, for the scope of the object:
// the front of the service below holds one for every request it hands on
// (a message box runs an event loop of its own until it is answered), and
// so does every modal window the program runs. Work started by a timer must
// not run inside one (the person is answering about what it would change):
// it waits while Aberta() is true.
class TPerguntaAberta : public TContagemNoEscopo<TPerguntaAberta> {
 public:
  // A question held open above, or any modal window of the application.
  static bool Aberta();
};

// Runs a modal window holding the question open: through `executar` when
// given (the way the window's owner runs it, or a test), else exec(). Every
// modal window of the program runs through here.
int ExecutarModal(QDialog& janela, const std::function<int(QDialog&)>& executar = {});
void ExecutarModal(QDialog& janela, const std::function<void(QDialog&)>& executar);

// The service in force (the Qt dialogs until another is installed). Any
// request first closes the wait window, as a modal window would, and holds
// a TPerguntaAberta until it is answered.
IVIZuDialogos& Dialogos();
// Installs a service; null restores the Qt dialogs. Returns the previous one.
std::unique_ptr<IVIZuDialogos> InstalarDialogos(std::unique_ptr<IVIZuDialogos> servico);

// Where a file or folder chooser opens when the screen names no folder and
// none was chosen before: the user's documents folder, or the home folder
// when there is none.
QString PastaDoUsuario();

// The Qt dialogs. A chooser given no folder opens in the folder of the last
// choice, or in the user's folder; never in the program's own folder.
class TDialogosQt : public IVIZuDialogos {
 public:
  TResultadoModal Mensagem(const TPedidoMensagem& pedido) override;
  QString EscolherArquivoAbrir(const QString& titulo, const QString& pasta, const QString& filtro) override;
  QString EscolherArquivoSalvar(const QString& titulo, const QString& pasta, const QString& filtro) override;
  QString EscolherPasta(const QString& titulo, const QString& pasta) override;
  bool EscolherImpressora(QPrinter& impressora) override;
  int EscolherItem(const TPedidoEscolha& pedido) override;
  QString PedirTexto(const QString& titulo, const QString& rotulo) override;
  bool AbrirURL(const QUrl& url) override;
  void CopiarTexto(const QString& texto) override;
  QString TextoCopiado() override;
  void PedirSaida() override;
};

}  // namespace vizu
