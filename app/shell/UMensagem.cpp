// The wait window: built in code, a translucent window with one dark band,
// shown without re-entering the event loop (its text is repainted at once),
// and closed by an application-wide filter when any modal window opens.
#include "app/shell/UMensagem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <vector>

namespace vizu {

namespace {

// Shown whenever the trimmed message is blank.
const QString kProcessando = QStringLiteral("Processando ...");

// Process-wide state shared by MostraAguarde and FechaAguarde. The QPointer fields become null if
// their widget is destroyed elsewhere, so closing never touches a deleted window.
struct TEstadoAguarde {
  QPointer<TWaitForm> janela;
  std::vector<QPointer<QWidget>> desabilitadas;
  QPointer<QWidget> dono;
  // True only when the owner had painting enabled before MostraAguarde turned it off, so that only
  // such an owner has painting turned back on.
  bool pinturaTravada = false;
  bool cursorTrocado = false;
};

TEstadoAguarde& Estado() {
  static TEstadoAguarde estado;
  return estado;
}

// Watches every window that appears: a modal one closes the wait window
// before it is seen.
class TEventosAplicacao : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Always returns false, so the Show event still reaches its window. The filter only closes the
  // wait window as that event passes.
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (evento->type() == QEvent::Show && objeto->isWidgetType()) {
      auto* w = static_cast<QWidget*>(objeto);
      if (w->isWindow() && w->isModal() && dynamic_cast<TWaitForm*>(w) == nullptr) FechaAguarde();
    }
    return false;
  }
};

QFont Fonte(int pontos, bool negrito) {
  QFont f(QStringLiteral("Tahoma"), pontos);
  f.setBold(negrito);
  return f;
}

QLabel* Rotulo(QWidget* pai, const QString& texto, int pontos, bool negrito) {
  auto* l = new QLabel(texto, pai);
  l->setFont(Fonte(pontos, negrito));
  l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  return l;
}

// Returns null when no window is active or the active one is the wait window itself. The wait
// window is then 450x120, framed and centred on the primary screen.
QWidget* EscolherDono() {
  QWidget* ativa = QApplication::activeWindow();
  if (ativa == nullptr || dynamic_cast<TWaitForm*>(ativa) != nullptr) return nullptr;
  return ativa;  // an MDI child's window is the main window itself
}

}  // namespace

TWaitForm::TWaitForm(QWidget* dono)
    : QWidget(dono, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("WaitForm"));
  setProperty("tag", -99);
  setWindowTitle(QApplication::applicationDisplayName());
  setAttribute(Qt::WA_TranslucentBackground);  // only the band is seen
  setWindowOpacity(240.0 / 255.0);
  // With an owner, the window covers the owner's frame and the 120-pixel band is centred in it
  // vertically. For example, an owner 600 pixels high puts the band at y = 240.
  const QSize tamanho = dono != nullptr ? dono->frameGeometry().size() : QSize(450, 120);
  resize(tamanho);

  PanelContainer = new QFrame(this);
  PanelContainer->setObjectName(QStringLiteral("PanelContainer"));
  PanelContainer->setFrameShape(dono != nullptr ? QFrame::NoFrame : QFrame::Panel);
  PanelContainer->setStyleSheet(QStringLiteral("QFrame#PanelContainer { background-color: rgb(0, 64, 128); }"));
  PanelContainer->setGeometry(0, tamanho.height() / 2 - 60, tamanho.width(), 120);

  auto* versao = Rotulo(PanelContainer, TextoVersao(), 7, false);
  versao->move(8, 5);
  auto* layout = new QVBoxLayout(PanelContainer);
  layout->setContentsMargins(0, 15, 0, 0);
  auto* titulo = Rotulo(PanelContainer, QStringLiteral("Aguarde"), 18, true);
  titulo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  LabelMessage = Rotulo(PanelContainer, kProcessando, 12, true);
  LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
  LabelMessage->setAlignment(Qt::AlignCenter);
  LabelMessage->setWordWrap(true);
  layout->addWidget(titulo);
  layout->addWidget(LabelMessage, 1);

  if (dono != nullptr) {
    move(dono->frameGeometry().topLeft());
  } else if (QScreen* tela = QGuiApplication::primaryScreen()) {
    move(tela->availableGeometry().center() - rect().center());
  }

  // The filter is installed on the whole application here and removed in FechaAguarde before the
  // window is deleted.
  AppEvents = new TEventosAplicacao(this);
  qApp->installEventFilter(AppEvents);
}

void MostraAguarde(const QString& mensagem) {
  TEstadoAguarde& e = Estado();
  // Only the first call builds the window, disables the other windows and sets the cursor; later
  // calls just change the text.
  if (e.janela.isNull()) {
    e.dono = EscolherDono();
    if (e.dono) {
      e.pinturaTravada = e.dono->updatesEnabled();
      e.dono->setUpdatesEnabled(false);
    }
    e.janela = new TWaitForm(e.dono);
    // Only windows that were visible and enabled are disabled and remembered, so FechaAguarde
    // re-enables exactly those.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w == e.janela || !w->isVisible() || !w->isEnabled()) continue;
      w->setEnabled(false);
      e.desabilitadas.emplace_back(w);
    }
    e.janela->show();
    e.janela->raise();
    // The cursorTrocado flag pairs this single override with exactly one restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    e.cursorTrocado = true;
  }
  const QString texto = mensagem.trimmed();
  e.janela->LabelMessage->setText(texto.isEmpty() ? kProcessando : texto);
  // Painted now, without running the event loop inside the caller's handler.
  e.janela->repaint();
}

void FechaAguarde() {
  TEstadoAguarde& e = Estado();
  if (!e.janela.isNull()) {
    // The pointer is cleared before the teardown, so FormAguarde returns null and a nested
    // FechaAguarde call skips this block.
    TWaitForm* janela = e.janela.data();
    e.janela.clear();
    for (const QPointer<QWidget>& w : e.desabilitadas) {
      if (w) w->setEnabled(true);
    }
    e.desabilitadas.clear();
    qApp->removeEventFilter(janela->AppEvents);
    janela->setProperty("tag", -1);
    janela->hide();
    janela->deleteLater();
    // Keys and clicks posted while the windows were disabled are dropped, so they do not act on
    // the screen once it is enabled again.
    DescartaTeclado();
    DescartaMouse();
    if (e.cursorTrocado) QApplication::restoreOverrideCursor();
    e.cursorTrocado = false;
  }
  // Runs even when no window is open, so a painting lock is still released and the owner
  // forgotten.
  if (e.pinturaTravada && e.dono) e.dono->setUpdatesEnabled(true);
  e.pinturaTravada = false;
  e.dono.clear();
}

TWaitForm* FormAguarde() { return Estado().janela.data(); }

QString TextoVersao() {
  const QStringList partes = QCoreApplication::applicationVersion().split('.');
  if (QCoreApplication::applicationVersion().trimmed().isEmpty()) return {};
  int n[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4 && i < partes.size(); ++i) n[i] = partes[i].trimmed().toInt();
  return QString::asprintf("v%d.%d.%d (%.3d)", n[0], n[1], n[2], n[3]);
}

void DescartaTeclado() {
  // A null receiver removes the posted events of these types for every object.
  for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease, QEvent::ShortcutOverride}) {
    QCoreApplication::removePostedEvents(nullptr, t);
  }
}

void DescartaMouse() {
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                         QEvent::MouseMove, QEvent::Wheel}) {
    QCoreApplication::removePostedEvents(nullptr, t);
  }
}

}  // namespace vizu
