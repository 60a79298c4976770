// The dialog service: the installed service behind a front that closes the
// wait window before anything modal, and the Qt form of every request.
#include "app/shell/UDialogos.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QScreen>
#include <QStyle>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UMensagem.h"

#include <algorithm>

namespace vizu {

namespace {

// Closes the wait window before each modal request, then hands the request
// on, with the question held open until it is answered.
class TFrenteDialogos : public IVIZuDialogos {
 public:
  // The service requests are handed on to; it starts as the Qt dialogs, and InstalarDialogos swaps
  // it for another, such as a test's scripted service.
  std::unique_ptr<IVIZuDialogos> servico = std::make_unique<TDialogosQt>();

  // FechaAguarde runs before the guard is taken, and the guard lives until the request returns its
  // answer, so timer work that checks TPerguntaAberta::Aberta() waits through the dialog's own
  // event loop.
  template <typename Pedido>
  auto Perguntar(Pedido pedido) {
    FechaAguarde();
    const TPerguntaAberta aberta;
    return pedido(*servico);
  }
  TResultadoModal Mensagem(const TPedidoMensagem& p) override {
    return Perguntar([&](IVIZuDialogos& s) { return s.Mensagem(p); });
  }
  QString EscolherArquivoAbrir(const QString& t, const QString& p, const QString& f) override {
    return Perguntar([&](IVIZuDialogos& s) { return s.EscolherArquivoAbrir(t, p, f); });
  }
  QString EscolherArquivoSalvar(const QString& t, const QString& p, const QString& f) override {
    return Perguntar([&](IVIZuDialogos& s) { return s.EscolherArquivoSalvar(t, p, f); });
  }
  QString EscolherPasta(const QString& t, const QString& p) override {
    return Perguntar([&](IVIZuDialogos& s) { return s.EscolherPasta(t, p); });
  }
  bool EscolherImpressora(QPrinter& impressora) override {
    return Perguntar([&](IVIZuDialogos& s) { return s.EscolherImpressora(impressora); });
  }
  int EscolherItem(const TPedidoEscolha& p) override {
    return Perguntar([&](IVIZuDialogos& s) { return s.EscolherItem(p); });
  }
  QString PedirTexto(const QString& t, const QString& r) override {
    return Perguntar([&](IVIZuDialogos& s) { return s.PedirTexto(t, r); });
  }
  // These four requests open nothing modal: they go straight to the service, with no wait-window
  // closing and no guard held.
  bool AbrirURL(const QUrl& url) override { return servico->AbrirURL(url); }
  void CopiarTexto(const QString& texto) override { servico->CopiarTexto(texto); }
  QString TextoCopiado() override { return servico->TextoCopiado(); }
  void PedirSaida() override { servico->PedirSaida(); }
};

// A function-local static, built on first use, so the front and its default Qt service exist
// before any screen or test installs another.
TFrenteDialogos& Frente() {
  static TFrenteDialogos frente;
  return frente;
}

// Parent of every Qt dialog here; it is null when no window of the application is active, and the
// dialogs then open with no parent.
QWidget* JanelaAtiva() { return QApplication::activeWindow(); }

// The folder of the last file or folder chosen through the Qt dialogs.
QString& UltimaPastaEscolhida() {
  // Shared by the three choosers; it stays empty until the first non-empty choice.
  static QString pasta;
  return pasta;
}

// An explicit folder wins, then the last chosen folder, then PastaDoUsuario(): for example, an
// empty `pasta` before any choice opens the documents folder.
QString PastaInicial(const QString& pasta) {
  if (!pasta.isEmpty()) return pasta;
  return UltimaPastaEscolhida().isEmpty() ? PastaDoUsuario() : UltimaPastaEscolhida();
}

// The choice is returned unchanged; an empty one (the user gave up) keeps the folder remembered
// before. For a file the folder holding it is kept, so "/dados/notas.txt" remembers "/dados".
QString Lembrar(const QString& escolhido, bool ehPasta) {
  if (!escolhido.isEmpty()) {
    UltimaPastaEscolhida() = ehPasta ? QDir(escolhido).absolutePath() : QFileInfo(escolhido).absolutePath();
  }
  return escolhido;
}

}  // namespace

// Covers guards held by the front and by ExecutarModal, and also modal widgets opened some other
// way. The cast checks that a widget application exists before activeModalWidget is asked, so a
// core-only application relies on the count alone.
bool TPerguntaAberta::Aberta() {
  return Alguma() || (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
                      QApplication::activeModalWidget() != nullptr);
}

// The guard is held for the whole run, whether `executar` or exec() runs the window.
int ExecutarModal(QDialog& janela, const std::function<int(QDialog&)>& executar) {
  const TPerguntaAberta aberta;
  return executar ? executar(janela) : janela.exec();
}

void ExecutarModal(QDialog& janela, const std::function<void(QDialog&)>& executar) {
  const TPerguntaAberta aberta;
  if (executar)
    executar(janela);
  else
    janela.exec();
}

IVIZuDialogos& Dialogos() { return Frente(); }

// A null service becomes the Qt dialogs; after the swap `servico` holds the previous service,
// which the caller owns and may install again later.
std::unique_ptr<IVIZuDialogos> InstalarDialogos(std::unique_ptr<IVIZuDialogos> servico) {
  if (!servico) servico = std::make_unique<TDialogosQt>();
  std::swap(Frente().servico, servico);
  return servico;
}

// The documents location may be empty or name no existing folder; the home folder is used then.
QString PastaDoUsuario() {
  const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documentos.isEmpty() && QFileInfo(documentos).isDir()) return documentos;
  return QDir::homePath();
}

// ---- Qt --------------------------------------------------------------------------------

TResultadoModal TDialogosQt::Mensagem(const TPedidoMensagem& p) {
  QMessageBox caixa(JanelaAtiva());
  caixa.setWindowTitle(p.titulo);
  // Messages written with carriage returns break lines as on the old boxes.
  caixa.setText(QString(p.texto).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n'));
  // Each TTipoDialogo value has its case, so every kind sets an icon.
  switch (p.tipo) {
    case TTipoDialogo::Aviso: caixa.setIcon(QMessageBox::Warning); break;
    case TTipoDialogo::Erro: caixa.setIcon(QMessageBox::Critical); break;
    case TTipoDialogo::Informacao: caixa.setIcon(QMessageBox::Information); break;
    case TTipoDialogo::Confirmacao: caixa.setIcon(QMessageBox::Question); break;
    case TTipoDialogo::Personalizado: caixa.setIcon(QMessageBox::NoIcon); break;
  }
  // A fixed border without the title bar's buttons: the dialog closes only
  // through its own buttons.
  caixa.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  caixa.setBackgroundRole(QPalette::Button);
  caixa.setAutoFillBackground(true);
  // Maps each button flag to its Qt standard button, its label and its result. The order sets the
  // order in which the buttons are added, and the same table turns exec()'s return back into a
  // result.
  const struct {
    TBotaoDialogo botao;
    QMessageBox::StandardButton padrao;
    const char* legenda;
    TResultadoModal resultado;
  } botoes[] = {{mbSim, QMessageBox::Yes, "&Sim", TResultadoModal::Sim},
                {mbNao, QMessageBox::No, "&Não", TResultadoModal::Nao},
                {mbOk, QMessageBox::Ok, "&Ok", TResultadoModal::Ok},
                {mbCancela, QMessageBox::Cancel, "&Cancela", TResultadoModal::Cancela}};
  for (const auto& b : botoes) {
    // Each bit is tested on its own: botoes = mbSim | mbNao (3) adds Yes and No. `padrao` is
    // compared for equality, so only a single-bit value picks a default.
    if ((p.botoes & b.botao) == 0) continue;
    QPushButton* botao = caixa.addButton(b.padrao);
    botao->setText(QString::fromUtf8(b.legenda));
    if (p.padrao == b.botao) caixa.setDefaultButton(botao);
  }
  // With no button flag the box still gets an Ok, since the title bar's close button is removed
  // and the box would have no way to close.
  if (p.botoes == 0) caixa.addButton(QMessageBox::Ok)->setText(QStringLiteral("&Ok"));
  // A short text leaves the box narrower than its title, which the window
  // manager then cuts: the box is made as wide as the whole title and the
  // title bar's buttons.
  if (auto* grade = qobject_cast<QGridLayout*>(caixa.layout())) {
    // The title's width plus eight line heights of room for the title bar's buttons: a 200 px
    // title with 16 px lines gives 328 px. The spacer sits in a new row spanning every column and
    // only sets a minimum width.
    const int titulo = caixa.fontMetrics().horizontalAdvance(p.titulo) + 8 * caixa.fontMetrics().height();
    grade->addItem(new QSpacerItem(titulo, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grade->rowCount(), 0, 1,
                   grade->columnCount());
  }
  // exec() returns the standard button pressed, which the loop matches against the table; any
  // other value yields Nenhum.
  const auto escolhido = static_cast<QMessageBox::StandardButton>(caixa.exec());
  for (const auto& b : botoes) {
    if (escolhido == b.padrao) return b.resultado;
  }
  return TResultadoModal::Nenhum;
}

QString TDialogosQt::EscolherArquivoAbrir(const QString& titulo, const QString& pasta, const QString& filtro) {
  return Lembrar(QFileDialog::getOpenFileName(JanelaAtiva(), titulo, PastaInicial(pasta), filtro), false);
}

QString TDialogosQt::EscolherArquivoSalvar(const QString& titulo, const QString& pasta, const QString& filtro) {
  return Lembrar(QFileDialog::getSaveFileName(JanelaAtiva(), titulo, PastaInicial(pasta), filtro), false);
}

QString TDialogosQt::EscolherPasta(const QString& titulo, const QString& pasta) {
  return Lembrar(QFileDialog::getExistingDirectory(JanelaAtiva(), titulo, PastaInicial(pasta)), true);
}

bool TDialogosQt::EscolherImpressora(QPrinter& impressora) {
  QPrintDialog dialogo(&impressora, JanelaAtiva());
  return dialogo.exec() == QDialog::Accepted;
}

QString TDialogosQt::PedirTexto(const QString& titulo, const QString& rotulo) {
  return QInputDialog::getText(JanelaAtiva(), titulo, rotulo);
}

int TDialogosQt::EscolherItem(const TPedidoEscolha& p) {
  QDialog dialogo(JanelaAtiva());
  dialogo.setWindowTitle(p.titulo);
  // One row per line and one column per title; the dialog owns the table and deletes it.
  auto* tabela = new QTableWidget(static_cast<int>(p.linhas.size()), static_cast<int>(p.colunas.size()), &dialogo);
  tabela->setHorizontalHeaderLabels(p.colunas);
  tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabela->setSelectionMode(QAbstractItemView::SingleSelection);
  tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabela->horizontalHeader()->setStretchLastSection(true);
  for (int l = 0; l < tabela->rowCount(); ++l) {
    const QStringList& linha = p.linhas[static_cast<std::size_t>(l)];
    // A line with fewer texts than columns leaves its last cells empty; extra texts are left out.
    for (int c = 0; c < tabela->columnCount() && c < linha.size(); ++c) {
      tabela->setItem(l, c, new QTableWidgetItem(linha[c]));
    }
  }
  // The first row starts selected, so Ok pressed at once returns 0.
  if (tabela->rowCount() > 0) tabela->selectRow(0);
  // Titles and values whole, the window as wide as the table within its
  // screen.
  tabela->resizeColumnsToContents();
  TitulosInteiros(tabela);
  auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialogo);
  botoes->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Ok"));
  botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancela"));
  QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
  QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
  QObject::connect(tabela, &QTableWidget::cellDoubleClicked, &dialogo, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialogo);
  layout->addWidget(tabela);
  layout->addWidget(botoes);
  // Room outside the columns (row header, both frames, a vertical scroll bar, the layout's side
  // margins), to which each column's width is added.
  int largura = tabela->verticalHeader()->sizeHint().width() + 2 * tabela->frameWidth() +
                tabela->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tabela) +
                layout->contentsMargins().left() + layout->contentsMargins().right();
  for (int c = 0; c < tabela->columnCount(); ++c) largura += tabela->columnWidth(c);
  // At least 640 wide and 320 high, then cut to the available area of the active window's screen,
  // or of the primary screen when no window is active.
  QSize tamanho(std::max(640, largura), 320);
  if (const QScreen* tela = JanelaAtiva() != nullptr ? JanelaAtiva()->screen() : QGuiApplication::primaryScreen())
    tamanho = tamanho.boundedTo(tela->availableGeometry().size());
  dialogo.resize(tamanho);
  // Cancel or closing the dialog gives -1; Ok or a double-click gives the current row, which the
  // double-click has just set.
  if (dialogo.exec() != QDialog::Accepted) return -1;
  return tabela->currentRow();
}

bool TDialogosQt::AbrirURL(const QUrl& url) { return QDesktopServices::openUrl(url); }

void TDialogosQt::CopiarTexto(const QString& texto) { QGuiApplication::clipboard()->setText(texto); }

QString TDialogosQt::TextoCopiado() { return QGuiApplication::clipboard()->text(); }

void TDialogosQt::PedirSaida() {
  // Queued, so that a request made before the message loop starts ends the
  // loop as soon as it runs.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // With no application object the request is dropped.
    QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
  }
}

}  // namespace vizu
