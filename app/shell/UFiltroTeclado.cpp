// The shared key filter (an application event filter scoped to one form)
// and the placement filter that keeps a window inside its screen.
#include "app/shell/UFiltroTeclado.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>
#include <QPushButton>
#include <QToolButton>
#include <QApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>

namespace vizu {

namespace {

constexpr const char* kIsento = "vizuSemFiltroTeclado";
constexpr const char* kEnterProprio = "vizuEnterNoProprioCampo";

// The grid of `form` a widget belongs to (itself, or the grid of the editor it is).
QAbstractItemView* GradeDe(QWidget* w, QWidget* form) {
  for (QWidget* p = w; p != nullptr && p != form && !p->isWindow(); p = p->parentWidget()) {
    if (auto* g = qobject_cast<QAbstractItemView*>(p)) return g;
  }
  return nullptr;
}

void ProximaColuna(QAbstractItemView* grade) {
  QAbstractItemModel* modelo = grade->model();
  if (modelo == nullptr) return;
  QModelIndex atual = grade->currentIndex();
  if (!atual.isValid()) return;
  const int colunas = modelo->columnCount(atual.parent());
  if (colunas <= 0) return;
  const int proxima = (atual.column() + 1) % colunas;
  grade->setCurrentIndex(modelo->index(atual.row(), proxima, atual.parent()));
}

// The next control of `form` in tab order that can take the focus. The form
// may be a window of its own or a screen inside the main window's area, whose
// focus chain runs on through the main window and the other screens.
void ProximoControle(QWidget* w, QWidget* form) {
  for (QWidget* p = w->nextInFocusChain(); p != nullptr && p != w; p = p->nextInFocusChain()) {
    if (p != form && form->isAncestorOf(p) && p->isEnabled() && p->isVisibleTo(form) &&
        (p->focusPolicy() & Qt::TabFocus)) {
      p->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

}  // namespace

QChar NormalizaCaractere(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'a' && u <= u'z') return QChar(u - u'a' + u'A');
  // Latin-1 accented vowels, both cases.
  static const struct {
    const char16_t* letras;
    char16_t base;
  } kVogais[] = {{u"ÀÁÂÃÄàáâãä", u'A'}, {u"ÈÉÊËèéêë", u'E'}, {u"ÌÍÎÏìíîï", u'I'},
                 {u"ÒÓÔÕÖòóôõö", u'O'}, {u"ÙÚÛÜùúûü", u'U'}, {u"Çç", u'C'},
                 {u"Ññ", u'N'}};
  for (const auto& v : kVogais) {
    for (const char16_t* p = v.letras; *p != 0; ++p) {
      if (*p == u) return QChar(v.base);
    }
  }
  return c;
}

QString NormalizaTexto(const QString& texto) {
  QString r = texto;
  for (QChar& c : r) c = NormalizaCaractere(c);
  return r;
}

FiltroTeclado::FiltroTeclado(QWidget* form, TOpcoesFiltroTeclado opcoes)
    : QObject(form), FForm(form), FOpcoes(opcoes) {
  qApp->installEventFilter(this);
}

FiltroTeclado::~FiltroTeclado() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool FiltroTeclado::eventFilter(QObject* objeto, QEvent* evento) {
  const QEvent::Type tipo = evento->type();
  if ((tipo != QEvent::KeyPress && tipo != QEvent::InputMethod) || !objeto->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(objeto);
  // The form's own controls, whether the form is a window or a screen inside
  // the main window's area (then its window is the main window).
  if (!FForm->isAncestorOf(w)) return false;
  if (tipo == QEvent::InputMethod) {
    // Accents composed by the input method (dead keys) arrive as committed text.
    auto* im = static_cast<QInputMethodEvent*>(evento);
    if (w->property(kIsento).toBool()) return false;
    const QString normal = NormalizaTexto(im->commitString());
    if (normal == im->commitString()) return false;
    QInputMethodEvent novo(im->preeditString(), im->attributes());
    novo.setCommitString(normal, im->replacementStart(), im->replacementLength());
    QCoreApplication::sendEvent(w, &novo);
    return true;
  }
  auto* tecla = static_cast<QKeyEvent*>(evento);
  if (FOpcoes.escFecha && tecla->key() == Qt::Key_Escape) {
    FForm->close();
    return true;
  }
  const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
  // A focused button is pressed by Enter, as by Space, on every form: moving
  // on past it would leave the keyboard user no way to reach its action.
  if (enter && (qobject_cast<QPushButton*>(w) != nullptr || qobject_cast<QToolButton*>(w) != nullptr)) {
    auto* botao = static_cast<QAbstractButton*>(w);
    if (botao->isEnabled()) botao->click();
    return true;  // the click may have closed the form: touch nothing after it
  }
  if (enter && w->property(kEnterProprio).toBool()) return false;
  if (FOpcoes.enterAvanca && enter) {
    if (QAbstractItemView* grade = GradeDe(w, FForm)) {
      ProximaColuna(grade);
    } else {
      ProximoControle(w, FForm);
    }
    return true;
  }
  if (tecla->text().isEmpty() || w->property(kIsento).toBool()) return false;
  const QString normal = NormalizaTexto(tecla->text());
  if (normal == tecla->text()) return false;
  // The control receives the key as if the normalised character were typed.
  QKeyEvent novo(QEvent::KeyPress, tecla->key(), tecla->modifiers() & ~Qt::ShiftModifier, normal,
                 tecla->isAutoRepeat(), static_cast<ushort>(tecla->count()));
  QCoreApplication::sendEvent(w, &novo);
  return true;
}

void IsentarDoFiltroTeclado(QWidget* campo) { campo->setProperty(kIsento, true); }
void EnterNoProprioCampo(QWidget* campo) { campo->setProperty(kEnterProprio, true); }

QPoint PosicaoDentroDaTela(const QRect& janela, const QRect& tela) {
  int x = janela.x();
  int y = janela.y();
  if (x < tela.left()) x = tela.left();
  if (y < tela.top()) y = tela.top();
  if (x + janela.width() > tela.left() + tela.width()) x = tela.left() + tela.width() - janela.width();
  if (y + janela.height() > tela.top() + tela.height()) y = tela.top() + tela.height() - janela.height();
  return {x, y};
}

namespace {

class TManterNaTela : public QObject {
 public:
  explicit TManterNaTela(QWidget* janela) : QObject(janela), FJanela(janela) { janela->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (objeto == FJanela && evento->type() == QEvent::Move && !FMovendo) {
      QRect tela;
      if (FJanela->isWindow()) {
        if (QScreen* s = FJanela->screen()) tela = s->availableGeometry();
      } else if (QWidget* pai = FJanela->parentWidget()) {
        tela = pai->rect();
      }
      if (tela.isValid()) {
        const QRect atual = FJanela->isWindow() ? FJanela->frameGeometry() : FJanela->geometry();
        const QPoint destino = PosicaoDentroDaTela(atual, tela);
        if (destino != atual.topLeft()) {
          FMovendo = true;
          FJanela->move(destino);
          FMovendo = false;
        }
      }
    }
    return false;
  }

 private:
  QWidget* FJanela;
  bool FMovendo = false;
};

}  // namespace

namespace {

class TMolduraFoco : public QWidget {
 public:
  static constexpr int kMargem = 3;

  explicit TMolduraFoco(QWidget* pai) : QWidget(pai) {
    setObjectName(QLatin1String(kMolduraFoco));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QPen caneta(palette().color(QPalette::Active, QPalette::Highlight), 2);
    caneta.setJoinStyle(Qt::MiterJoin);
    p.setPen(caneta);
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
};

// Follows the focus: the frame is a sibling of the focused control, so it
// scrolls and is clipped with it, and moves with the control's own moves.
class TFocoVisivel : public QObject {
 public:
  explicit TFocoVisivel(QObject* dono) : QObject(dono) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* novo) { Seguir(novo); });
  }

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (objeto == FAlvo) {
      const QEvent::Type t = evento->type();
      if (t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show) Posicionar();
      if (t == QEvent::Hide && FMoldura) FMoldura->hide();
    }
    return false;
  }

 private:
  void Seguir(QWidget* novo) {
    if (FAlvo) FAlvo->removeEventFilter(this);
    FAlvo = nullptr;
    QWidget* pai = novo == nullptr || novo->isWindow() ? nullptr : novo->parentWidget();
    // A splitter takes every child widget as one of its panes (Qt's own file
    // dialog has one): no frame there rather than a pane.
    if (pai == nullptr || qobject_cast<QSplitter*>(pai) != nullptr || novo->window()->windowType() == Qt::Popup) {
      if (FMoldura) FMoldura->hide();
      return;
    }
    if (!FMoldura) {
      FMoldura = new TMolduraFoco(pai);
    } else if (FMoldura->parentWidget() != pai) {
      FMoldura->setParent(pai);
    }
    FAlvo = novo;
    novo->installEventFilter(this);
    Posicionar();
  }

  void Posicionar() {
    if (!FMoldura || !FAlvo) return;
    const int m = TMolduraFoco::kMargem;
    FMoldura->setGeometry(FAlvo->geometry().adjusted(-m, -m, m, m));
    FMoldura->setVisible(FAlvo->isVisible());
    FMoldura->raise();
  }

  QPointer<TMolduraFoco> FMoldura;
  QPointer<QWidget> FAlvo;
};

}  // namespace

void MostrarFocoDoTeclado() {
  static QPointer<TFocoVisivel> instalado;
  if (instalado || qApp == nullptr) return;
  instalado = new TFocoVisivel(qApp);
}

void ManterNaTela(QWidget* janela) {
  janela->move(0, 0);
  new TManterNaTela(janela);
}

void TitulosInteiros(QAbstractItemView* grade) {
  auto* tabela = qobject_cast<QTableView*>(grade);
  if (tabela == nullptr) return;
  QHeaderView* cabecalho = tabela->horizontalHeader();
  for (int i = 0; i < cabecalho->count(); ++i) {
    const int titulo = cabecalho->sectionSizeHint(i);
    if (tabela->columnWidth(i) < titulo) tabela->setColumnWidth(i, titulo);
  }
}

QScrollArea* AreaRolavel(QWidget* conteudo, QWidget* pai) {
  auto* area = new QScrollArea(pai);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  // Only its controls take the focus: Enter and Tab never stop on the area.
  area->setFocusPolicy(Qt::NoFocus);
  area->setWidget(conteudo);
  QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* novo) {
    if (novo != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(novo))
      area->ensureWidgetVisible(novo);
  });
  return area;
}

QWidget* ConteudoRolavel(QWidget* pagina) {
  auto* l = new QVBoxLayout(pagina);
  l->setContentsMargins(0, 0, 0, 0);
  auto* conteudo = new QWidget;
  l->addWidget(AreaRolavel(conteudo, pagina));
  return conteudo;
}

void AjustarAoConteudo(QWidget* tela) {
  // Inside the main window's area the screen sits in a frame (its parent),
  // which is what is sized and placed.
  QWidget* janela = tela->isWindow() || tela->parentWidget() == nullptr ? tela : tela->parentWidget();
  QRect area;
  if (janela->isWindow()) {
    if (QScreen* s = janela->screen()) area = s->availableGeometry();
  } else if (QWidget* pai = janela->parentWidget()) {
    area = pai->rect();
  }
  // The new values' sizes reach the screen's layout through posted layout
  // requests, one level of widgets at a time.
  for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (QLayout* l = tela->layout()) l->activate();
  const QSize moldura = janela == tela ? QSize(0, 0) : janela->size() - tela->size();
  QSize alvo = (tela->sizeHint().expandedTo(tela->minimumSizeHint()) + moldura).expandedTo(janela->size());
  if (area.isValid()) alvo = alvo.boundedTo(area.size());
  if (alvo != janela->size()) janela->resize(alvo);
  if (area.isValid()) {
    const QRect atual = janela->isWindow() ? janela->frameGeometry() : janela->geometry();
    const QPoint destino = PosicaoDentroDaTela(atual, area);
    if (destino != atual.topLeft()) janela->move(destino);
  }
}

}  // namespace vizu
