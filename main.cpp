// vizu: the program. With a first-run command it creates the first user or
// issuer and ends; otherwise it starts the application: the update check,
// the main window, the data module, then the message loop.
#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/data/UDados.h"
#include "app/shell/UDialogos.h"
#include "app/shell/UFuncoes.h"
#include "app/shell/UMenu.h"
#include "app/shell/UTraducaoQt.h"
#include "app/data/UPrimeiroUso.h"
#include "app/shell/UVerificaVersao.h"
#include "foundation/base/VIZuInicializacao.h"
#include "invoice/URegistroTelasVenda.h"

namespace {

const char* const kUso =
    "uso: vizu                  (abre o aplicativo)\n"
    "     vizu --criar-usuario NOME\n"
    "          (a senha, de 1 a 6 caracteres, é a primeira linha da entrada padrão)\n"
    "     vizu --criar-emitente CNPJ NOME UF [--ie IE] [--fantasia F] [--municipio CODIGO]\n"
    "                           [--certificado SERIE] [--simples]\n"
    "          (o emitente é criado em homologação)\n"
    "     vizu --criar-demonstracao [--certificado SERIE]\n"
    "          (o que falta da demonstração: usuário DEMO, emitente, produtos, clientes, tabela IBPT)\n"
    "     vizu --diagnostico       (o formato regional e os eventos de NF-e reconhecidos)\n"
    "Os arquivos ficam na pasta raiz: $VIZU_ROOT_DIR, senão $XDG_DATA_HOME/vizu, senão ~/.local/share/vizu.\n";

bool SemTela() {
  const auto vazia = [](const char* v) { return v == nullptr || *v == '\0'; };
  return vazia(std::getenv("DISPLAY")) && vazia(std::getenv("WAYLAND_DISPLAY"));
}

// What the main window shows, for a run nobody can see.
void DescreverJanela(const vizu::TFMenu& menu, std::ostream& saida) {
  saida << "Janela principal aberta: " << menu.windowTitle().toStdString() << "\n";
  if (vizu::TDados* dados = menu.Dados()) {
    saida << "Emitentes para selecionar: " << dados->QEmitente.Quantidade() << "\n";
    for (int i = 0; i < dados->QEmitente.Quantidade(); ++i) {
      dados->QEmitente.IrPara(i);
      saida << "  " << dados->QEmitente.Texto("Nome").toStdString() << " - CNPJ "
            << dados->QEmitente.Texto("Cnpj").toStdString() << " - Ambiente "
            << dados->QEmitente.Texto("Ambiente").toStdString() << "\n";
    }
    dados->QEmitente.Primeiro();
  }
}

// Where nobody can answer a window: messages go to the error output, every
// question is answered No and every chooser is given up.
class TDialogosSemTela : public vizu::TDialogosQt {
 public:
  vizu::TResultadoModal Mensagem(const vizu::TPedidoMensagem& pedido) override {
    std::cerr << pedido.titulo.toStdString() << ": " << pedido.texto.toStdString() << "\n";
    if (pedido.botoes & vizu::mbOk) return vizu::TResultadoModal::Ok;
    return pedido.botoes & vizu::mbNao ? vizu::TResultadoModal::Nao : vizu::TResultadoModal::Nenhum;
  }
  QString EscolherArquivoAbrir(const QString&, const QString&, const QString&) override { return {}; }
  QString EscolherArquivoSalvar(const QString&, const QString&, const QString&) override { return {}; }
  QString EscolherPasta(const QString&, const QString&) override { return {}; }
  bool EscolherImpressora(QPrinter&) override { return false; }
  int EscolherItem(const vizu::TPedidoEscolha&) override { return -1; }
};

}  // namespace

int main(int argc, char** argv) {
  // Before anything else reads a date, a number or an event code.
  const vizu::TFundacaoIniciada fundacao;
  {
    QStringList argumentos;
    for (int i = 1; i < argc; ++i) argumentos << QString::fromLocal8Bit(argv[i]);
    if (argumentos.size() == 1 && argumentos[0] == QLatin1String("--diagnostico")) {
      std::cout << vizu::DiagnosticoDaFundacao();
      return 0;
    }
    if (!argumentos.isEmpty()) {
      QCoreApplication aplicacao(argc, argv);
      int codigo = 0;
      if (vizu::ExecutarPrimeiroUso(argumentos, std::cin, std::cout, std::cerr, codigo)) return codigo;
      std::cerr << "vizu: argumento desconhecido: " << argumentos[0].toStdString() << "\n" << kUso;
      return 2;
    }
  }

  // Without a display the program still opens, offscreen, and says so.
  const char* plataforma = std::getenv("QT_QPA_PLATFORM");
  if ((plataforma == nullptr || *plataforma == '\0') && SemTela()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::cout << "Nenhuma tela disponível (DISPLAY e WAYLAND_DISPLAY vazios): o aplicativo abre sem janela "
                 "visível (offscreen), mostra aqui o que a janela principal exibe e termina.\n";
  }
  const bool offscreen = QString::fromLocal8Bit(std::getenv("QT_QPA_PLATFORM")).startsWith("offscreen");

  QApplication aplicacao(argc, argv);
  // Qt's own print, preview and file dialogs speak Portuguese too.
  vizu::CarregarTraducoesQt();
  if (offscreen) vizu::InstalarDialogos(std::make_unique<TDialogosSemTela>());
  QCoreApplication::setApplicationVersion(QString::fromLatin1(vizu::MarcaVersao()).section(' ', 1));
  // The update check; a newer checked copy on the server starts the updater
  // and the start goes on to the message loop, which then ends at once.
  vizu::VerificarVersaoInicio();
  QApplication::setApplicationDisplayName(QStringLiteral("Nota Fiscal Eletrônica"));

  // The sale screens join the main window and the control screen, which do
  // not know them by name.
  vizu::RegistrarTelasDeVenda();
  vizu::TOpcoesMenu opcoes;
  opcoes.hostInternet = vizu::LeIniConexao(QStringLiteral("SISTEMA"), QStringLiteral("HOST_INTERNET"));
  const QString url = vizu::LeIniConexao(QStringLiteral("SISTEMA"), QStringLiteral("URL_DISPONIBILIDADE"));
  if (!url.isEmpty()) opcoes.urlDisponibilidade = url;
  vizu::TFMenu menu(opcoes);
  std::unique_ptr<vizu::TDados> dados;
  if (!menu.EncerramentoPedido()) {
    try {
      dados = std::make_unique<vizu::TDados>();
      for (const QString& aviso : dados->Avisos()) vizu::MsgAtencao(aviso);
      // A connection reopened in the middle of a statement is told once,
      // after the action that met it, not from inside the statement.
      dados->AoReconectar = [&menu](const QString& aviso) {
        QTimer::singleShot(0, &menu, [aviso] { vizu::MsgAtencao(aviso); });
      };
      menu.DefinirDados(*dados);
    } catch (const std::exception& e) {
      vizu::MensagemDialogo(QString::fromUtf8(e.what()), vizu::mbOk, QStringLiteral("Atenção"),
                            vizu::TTipoDialogo::Aviso);
      vizu::Dialogos().PedirSaida();
    }
  }
  menu.show();
  if (offscreen) {
    QTimer::singleShot(0, &menu, [&menu] {
      DescreverJanela(menu, std::cout);
      std::cout.flush();
      QCoreApplication::quit();
    });
  }
  const int codigo = QApplication::exec();
  return dados ? codigo : 1;
}
