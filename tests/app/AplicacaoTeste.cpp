// The test program's QApplication (offscreen unless another platform is
// asked for; made before the first test), the scripted dialog service and the
// SQLite test database.
#include "AplicacaoTeste.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "PostgresTeste.h"
#include "app/data/UPrimeiroUso.h"
#include "app/fiscal/UNumeracaoNFe.h"

namespace vizu::teste {

namespace {

// A test-program-wide environment: SetUp runs once before the first test and TearDown after the
// last, so every test shares one QApplication, and widgets can exist only between the two.
class AmbienteQt : public ::testing::Environment {
 public:
  void SetUp() override {
    // Offscreen unless a real X server is asked for (VIZU_TESTES_QPA=xcb),
    // which places and sizes windows as the users' desktops do.
    const char* plataforma = std::getenv("VIZU_TESTES_QPA");
    ::setenv("QT_QPA_PLATFORM", plataforma && *plataforma ? plataforma : "offscreen", 1);
    // QApplication keeps the argc and argv it is given, so both are members of this environment
    // and outlive the application, which TearDown destroys first.
    aplicacao_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { aplicacao_.reset(); }

 private:
  int argc_ = 1;
  // Eight letters plus the terminating zero fill the nine chars.
  char nome_[9] = "test_app";
  char* argv_[2] = {nome_, nullptr};
  std::unique_ptr<QApplication> aplicacao_;
};

// Registered during static initialisation, before main runs the tests; gtest takes ownership of
// the environment.
[[maybe_unused]] ::testing::Environment* const kAmbienteQt = ::testing::AddGlobalTestEnvironment(new AmbienteQt);

}  // namespace

// Focus first so the key events reach the field as a person's would; selectAll makes the typed
// text replace what was there instead of being added to it.
void DigitarSobre(QLineEdit* campo, const QString& texto) {
  campo->setFocus();
  campo->selectAll();
  QTest::keyClicks(campo, texto);
}

// Answers are used first in, first out. With none left, the failure is recorded but the test goes
// on with an invalid QVariant, which each caller turns into its "gave up" value: Nenhum, -1, an
// empty string or false.
QVariant TDialogosRoteiro::Proxima(const QString& tipo) {
  if (respostas.empty()) {
    ADD_FAILURE() << "pedido sem resposta no roteiro: " << tipo.toStdString();
    return {};
  }
  QVariant r = respostas.front();
  respostas.pop_front();
  return r;
}

// The request is recorded and aoPerguntar runs before the answer is taken, so the hook can see
// this request in pedidos and can still add to respostas.
TResultadoModal TDialogosRoteiro::Mensagem(const TPedidoMensagem& pedido) {
  pedidos.push_back({"Mensagem", pedido, {}, pedido.titulo, {}});
  if (aoPerguntar) aoPerguntar(pedido);
  const QVariant r = Proxima("Mensagem");
  return r.isValid() ? r.value<TResultadoModal>() : TResultadoModal::Nenhum;
}

QString TDialogosRoteiro::EscolherArquivoAbrir(const QString& titulo, const QString& pasta, const QString&) {
  pedidos.push_back({"EscolherArquivoAbrir", {}, {}, titulo, pasta});
  return Proxima("EscolherArquivoAbrir").toString();
}

QString TDialogosRoteiro::EscolherArquivoSalvar(const QString& titulo, const QString& pasta, const QString&) {
  pedidos.push_back({"EscolherArquivoSalvar", {}, {}, titulo, pasta});
  return Proxima("EscolherArquivoSalvar").toString();
}

QString TDialogosRoteiro::EscolherPasta(const QString& titulo, const QString& pasta) {
  pedidos.push_back({"EscolherPasta", {}, {}, titulo, pasta});
  return Proxima("EscolherPasta").toString();
}

bool TDialogosRoteiro::EscolherImpressora(QPrinter&) {
  pedidos.push_back({"EscolherImpressora", {}, {}, {}, {}});
  return Proxima("EscolherImpressora").toBool();
}

int TDialogosRoteiro::EscolherItem(const TPedidoEscolha& pedido) {
  pedidos.push_back({"EscolherItem", {}, pedido, pedido.titulo, {}});
  const QVariant r = Proxima("EscolherItem");
  return r.isValid() ? r.toInt() : -1;
}

QString TDialogosRoteiro::PedirTexto(const QString& titulo, const QString& rotulo) {
  // The label is kept in mensagem.texto, since a recorded request has no field of its own for it.
  TPedidoFeito p{"PedirTexto", {}, {}, titulo, {}};
  p.mensagem.texto = rotulo;
  pedidos.push_back(p);
  return Proxima("PedirTexto").toString();
}

// Only recorded and reported as opened; no scripted answer is used.
bool TDialogosRoteiro::AbrirURL(const QUrl& url) {
  urls.push_back(url);
  return true;
}

// Ownership goes to the installed service; FRoteiro stays usable only while this object lives,
// because the destructor installs nullptr.
RoteiroInstalado::RoteiroInstalado() {
  auto roteiro = std::make_unique<TDialogosRoteiro>();
  FRoteiro = roteiro.get();
  InstalarDialogos(std::move(roteiro));
}

RoteiroInstalado::~RoteiroInstalado() { InstalarDialogos(nullptr); }

// FRaiz ends in "/", so every path below is built by plain concatenation inside the temporary
// folder.
BancoDeTeste::BancoDeTeste() : FRaiz(PastaTemporaria("vizu-app") + "/") {
  FIbge.PastaCache = FRaiz;
  FIbge.URLServico = "http://127.0.0.1:1";  // never downloads
  TOpcoesDados opcoes;
  opcoes.raiz = FRaiz;
  opcoes.ibge = &FIbge;
  opcoes.arquivoSegredos = FRaiz + "segredos";
  TParametrosConexao p;
  p.tipo = TTipoConexao::Embutida;
  p.arquivo = QString::fromStdString(FRaiz) + "teste.sqlite3";
  FDados = std::make_unique<TDados>(p, opcoes);
  TNovoEmitente e;
  e.cnpj = kCnpj;
  e.nome = "EMPRESA TESTE LTDA";
  e.uf = "SP";
  emitente = CriarEmitente(*FDados, e);
  CriarUsuario(*FDados, "MARIA", "123");
  FDados->QUsuarios.Abrir();
}

BancoDeTeste::~BancoDeTeste() {
  // The data module is released before the folder is removed, so the database file is closed
  // first.
  FDados.reset();
  std::error_code ec;
  std::filesystem::remove_all(FRaiz, ec);
}

namespace {

// The fields of the process's line in /proc after its program's name.
QList<QByteArray> CamposDoProcessoTeste(int pid) {
  // No readable /proc entry gives an empty list.
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray linha = f.readAll();
  // The search goes to the last ')' because the program's name may itself hold spaces or
  // parentheses; +2 skips ") ". Index 0 is then the state.
  return linha.mid(linha.lastIndexOf(')') + 2).split(' ');
}

}  // namespace

CopiaMorta::CopiaMorta(const QString& maquina) {
  pid = ::fork();
  if (pid == 0) {
    // The child only waits; pause returns on a handled signal, and SIGKILL ends it.
    for (;;) ::pause();
  }
  // This copy's name with the child's process and start: id.boot.pid.start.
  QStringList partes = InstanciaAtual().split('.');
  const QList<QByteArray> campos = CamposDoProcessoTeste(pid);
  // The list starts at the stat line's third field, so the start time (field 22) is index 19. A
  // name that does not split into four parts is kept unchanged.
  if (partes.size() == 4 && campos.size() > 19) {
    partes[2] = QString::number(pid);
    partes[3] = QString::fromLatin1(campos[19]);
  }
  // E.g. "pc-01" gives "PC-01#<id>.<boot>.<pid>.<start>".
  estacao = maquina.toUpper() + '#' + partes.join('.');
}

CopiaMorta::~CopiaMorta() {
  // Zero means no child, and negative means already reaped by Recolher.
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  Recolher();
}

void CopiaMorta::Matar() {
  ::kill(pid, SIGKILL);
  // Polls every 10 ms for up to 500 rounds, about 5 s.
  for (int i = 0; i < 500 && Estado() != 'Z'; ++i) QThread::msleep(10);
}

void CopiaMorta::Recolher() {
  if (pid <= 0) return;
  int estado = 0;
  ::waitpid(pid, &estado, 0);
  // Negated rather than cleared, so later kills and waits are skipped and Estado returns 0.
  pid = -pid;
}

char CopiaMorta::Estado() const {
  const QList<QByteArray> campos = CamposDoProcessoTeste(pid);
  return pid > 0 && !campos.isEmpty() && !campos[0].isEmpty() ? campos[0][0] : 0;
}
struct RespostaAJanela::TVigia {
  QTimer relogio;
  int esperas = 0;
};

RespostaAJanela::RespostaAJanela(std::function<bool(QWidget&)> responder) : FVigia(std::make_unique<TVigia>()) {
  // At 20 ms per tick, the 50 waits below come to about one second.
  FVigia->relogio.setInterval(20);
  QObject::connect(&FVigia->relogio, &QTimer::timeout, [this, responder = std::move(responder)] {
    // A QPointer, because the responder may close and delete the window; it is checked again
    // afterwards.
    QPointer<QWidget> janela = QApplication::activeModalWidget();
    if (janela == nullptr || !janela->isVisible()) return;
    // Answered once it is before the person: shown and active (a second at
    // most, as a window manager would make it).
    if (!janela->isActiveWindow() && ++FVigia->esperas < 50) return;
    FVigia->esperas = 0;
    FVigia->relogio.stop();  // not again from the answer's own event loops
    if (responder(*janela)) {
      ++respondidas;
      // Checked only when the responder claimed the window.
      if (janela != nullptr && janela->isVisible()) {
        ADD_FAILURE() << "janela ainda aberta depois da resposta: " << janela->windowTitle().toStdString();
        if (auto* d = qobject_cast<QDialog*>(janela.data())) d->reject();
        else janela->close();
      }
    }
    // Restarted in every case, so later windows are answered too.
    FVigia->relogio.start();
  });
  FVigia->relogio.start();
}

RespostaAJanela::~RespostaAJanela() = default;

}  // namespace vizu::teste
