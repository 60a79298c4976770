// The shared key filter driven with QTest offscreen (accents, case, Esc,
// Enter in a form and in a grid, the e-mail exemption) and the placement
// rule that keeps a window inside the screen.
#include "app/shell/UFiltroTeclado.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include "app/AplicacaoTeste.h"

namespace vizu {
namespace {

// Types each character as a keyboard would: the key of its upper-case form
// with the character as text (QTest::keyClicks takes ASCII only).
void Digitar(QWidget* w, const QString& texto) {
  for (QChar c : texto) {
    const auto tecla = static_cast<Qt::Key>(c.toUpper().unicode());
    QTest::sendKeyEvent(QTest::Click, w, tecla, QString(c), Qt::NoModifier);
  }
}

class Teclado : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&form_);
    a_ = new QLineEdit(&form_);
    b_ = new QLineEdit(&form_);
    grade_ = new QTableWidget(2, 3, &form_);
    layout->addWidget(a_);
    layout->addWidget(b_);
    layout->addWidget(grade_);
    form_.show();
    QApplication::setActiveWindow(&form_);
    a_->setFocus();
  }
  QWidget form_;
  QLineEdit* a_;
  QLineEdit* b_;
  QTableWidget* grade_;
};

TEST_F(Teclado, LetrasMaiusculasSemAcentos) {
  new FiltroTeclado(&form_);
  Digitar(a_, QString::fromUtf8("ção"));
  EXPECT_EQ(a_->text(), "CAO");
  a_->clear();
  Digitar(a_, QString::fromUtf8("José Müller, 12º-ÿ"));
  EXPECT_EQ(a_->text(), QString::fromUtf8("JOSE MULLER, 12º-ÿ"));  // other characters as typed
}

TEST_F(Teclado, TextoCompostoPeloMetodoDeEntrada) {
  new FiltroTeclado(&form_);
  QInputMethodEvent composto;
  composto.setCommitString(QString::fromUtf8("ção"));
  QCoreApplication::sendEvent(a_, &composto);
  EXPECT_EQ(a_->text(), "CAO");
}

TEST_F(Teclado, CampoIsentoGuardaOQueFoiDigitado) {
  new FiltroTeclado(&form_);
  IsentarDoFiltroTeclado(b_);
  Digitar(b_, QString::fromUtf8("joão@loja.com.br"));
  EXPECT_EQ(b_->text(), QString::fromUtf8("joão@loja.com.br"));
}

TEST_F(Teclado, EnterPassaAoProximoControleEAProximaColunaNaGrade) {
  new FiltroTeclado(&form_);
  QTest::keyClick(a_, Qt::Key_Return);
  EXPECT_TRUE(b_->hasFocus());
  EXPECT_EQ(a_->text(), "");
  grade_->setFocus();
  grade_->setCurrentCell(1, 1);
  QTest::keyClick(grade_, Qt::Key_Enter);
  EXPECT_EQ(grade_->currentColumn(), 2);
  QTest::keyClick(grade_, Qt::Key_Return);
  EXPECT_EQ(grade_->currentColumn(), 0);  // wraps on the same row
  EXPECT_EQ(grade_->currentRow(), 1);
}

TEST_F(Teclado, EnterPressionaOBotaoEmFocoEmTodasAsVariantes) {
  const TOpcoesFiltroTeclado variantes[] = {{}, {.escFecha = false, .enterAvanca = false}};
  for (const auto& opcoes : variantes) {
    auto* filtro = new FiltroTeclado(&form_, opcoes);
    QPushButton botao(&form_);
    QToolButton ferramenta(&form_);
    botao.show();
    ferramenta.show();
    int cliques = 0;
    QObject::connect(&botao, &QPushButton::clicked, [&] { ++cliques; });
    QObject::connect(&ferramenta, &QToolButton::clicked, [&] { cliques += 10; });
    for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Enter}) {
      botao.setFocus();
      QTest::keyClick(&botao, tecla);
      EXPECT_TRUE(botao.hasFocus());  // pressed, not passed over
      ferramenta.setFocus();
      QTest::keyClick(&ferramenta, tecla);
    }
    EXPECT_EQ(cliques, 22);
    botao.setEnabled(false);
    QTest::keyClick(&botao, Qt::Key_Return);
    EXPECT_EQ(cliques, 22);
    delete filtro;
  }
}

TEST_F(Teclado, EscFechaOFormSalvoNaVarianteDoLogin) {
  auto* filtro = new FiltroTeclado(&form_, {.escFecha = false, .enterAvanca = false});
  QTest::keyClick(a_, Qt::Key_Escape);
  QTest::keyClick(a_, Qt::Key_Return);
  EXPECT_TRUE(a_->hasFocus());
  delete filtro;
  new FiltroTeclado(&form_);
  ASSERT_TRUE(form_.isVisible());
  QTest::keyClick(a_, Qt::Key_Escape);
  EXPECT_FALSE(form_.isVisible());
}

TEST_F(Teclado, OutroFormNaoEAfetado) {
  new FiltroTeclado(&form_);
  QWidget outro;
  auto* c = new QLineEdit(&outro);
  outro.show();
  Digitar(c, QString::fromUtf8("ção"));
  EXPECT_EQ(c->text(), QString::fromUtf8("ção"));
}

// A form shown inside a main window's MDI area is not a window of its own:
// the filter still acts on its controls, Enter moves on among them only (never
// to the main window's other controls or to another screen), presses a
// focused button, and Esc closes the form.
TEST(TecladoNaJanelaPrincipal, FormDentroDaAreaDaJanelaPrincipal) {
  QMainWindow principal;
  auto* central = new QWidget(&principal);
  auto* lc = new QVBoxLayout(central);
  auto* fora = new QLineEdit(central);
  auto* area = new QMdiArea(central);
  lc->addWidget(fora);
  lc->addWidget(area);
  principal.setCentralWidget(central);
  auto* outra = new QWidget;
  new QVBoxLayout(outra);
  auto* deOutra = new QLineEdit(outra);
  outra->layout()->addWidget(deOutra);
  area->addSubWindow(outra)->show();
  auto* form = new QWidget;
  auto* l = new QVBoxLayout(form);
  auto* a = new QLineEdit(form);
  auto* b = new QLineEdit(form);
  auto* botao = new QPushButton("OK", form);
  l->addWidget(a);
  l->addWidget(b);
  l->addWidget(botao);
  QMdiSubWindow* sub = area->addSubWindow(form);
  sub->show();
  principal.resize(800, 600);
  principal.show();
  QApplication::setActiveWindow(&principal);
  new FiltroTeclado(form);
  int cliques = 0;
  QObject::connect(botao, &QPushButton::clicked, [&] { ++cliques; });

  a->setFocus();
  Digitar(a, QString::fromUtf8("ção"));
  EXPECT_EQ(a->text(), "CAO");
  QTest::keyClick(a, Qt::Key_Return);
  EXPECT_TRUE(b->hasFocus());
  QTest::keyClick(b, Qt::Key_Enter);
  EXPECT_TRUE(botao->hasFocus());
  QTest::keyClick(botao, Qt::Key_Return);
  EXPECT_EQ(cliques, 1);
  EXPECT_TRUE(botao->hasFocus());
  // From the form's last control back to its first one.
  b->setFocus();
  botao->setEnabled(false);
  QTest::keyClick(b, Qt::Key_Return);
  EXPECT_TRUE(a->hasFocus());
  EXPECT_FALSE(fora->hasFocus());
  EXPECT_FALSE(deOutra->hasFocus());
  // The other controls of the main window are not this form's.
  Digitar(fora, QString::fromUtf8("ção"));
  EXPECT_EQ(fora->text(), QString::fromUtf8("ção"));
  QTest::keyClick(deOutra, Qt::Key_Escape);
  EXPECT_TRUE(form->isVisible());
  QTest::keyClick(a, Qt::Key_Escape);
  EXPECT_FALSE(form->isVisible());
}

// The focused control is framed in the highlight colour, in a screen inside
// the main window as anywhere, and the frame follows the focus.
TEST(TecladoNaJanelaPrincipal, FocoDoTecladoEmoldurado) {
  MostrarFocoDoTeclado();
  MostrarFocoDoTeclado();  // once is enough
  QMainWindow principal;
  auto* area = new QMdiArea(&principal);
  principal.setCentralWidget(area);
  auto* form = new QWidget;
  auto* l = new QVBoxLayout(form);
  auto* a = new QLineEdit(form);
  auto* botao = new QPushButton("OK", form);
  l->addWidget(a);
  l->addWidget(botao);
  area->addSubWindow(form)->show();
  principal.resize(600, 400);
  principal.show();
  QApplication::setActiveWindow(&principal);
  const QColor destaque = form->palette().color(QPalette::Active, QPalette::Highlight);
  for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(botao), static_cast<QWidget*>(a)}) {
    w->setFocus();
    QCoreApplication::processEvents();
    const auto molduras = principal.findChildren<QWidget*>(QLatin1String(kMolduraFoco));
    ASSERT_EQ(molduras.size(), 1);
    QWidget* moldura = molduras.front();
    ASSERT_EQ(moldura->parentWidget(), w->parentWidget());
    EXPECT_TRUE(moldura->isVisible());
    EXPECT_TRUE(moldura->geometry().contains(w->geometry()));
    const QImage imagem = form->grab().toImage();
    for (const QPoint& p : {QPoint(-2, w->height() / 2), QPoint(w->width() / 2, -2), QPoint(w->width() + 1, 2)})
      EXPECT_EQ(imagem.pixelColor(w->mapTo(form, p)), destaque) << p.x() << "," << p.y();
  }
  // Inside a splitter (Qt's file dialog) the frame would become a pane: none.
  auto* divisor = new QSplitter(form);
  l->addWidget(divisor);
  auto* lado = new QLineEdit(divisor);
  new QLineEdit(divisor);
  QCoreApplication::processEvents();
  lado->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(divisor->count(), 2);
  EXPECT_TRUE(principal.findChild<QWidget*>(QLatin1String(kMolduraFoco))->isHidden());
}

// A grid's columns show their whole titles, however short their values.
TEST(Tela, TitulosDeColunaInteiros) {
  QTableWidget grade(1, 2);
  grade.setHorizontalHeaderLabels({QString::fromUtf8("CÓDIGO BARRAS"), QString::fromUtf8("Número de Série")});
  grade.setItem(0, 0, new QTableWidgetItem("1"));
  grade.setItem(0, 1, new QTableWidgetItem("2"));
  grade.resizeColumnsToContents();
  grade.setColumnWidth(0, 10);
  grade.setColumnWidth(1, 10);
  TitulosInteiros(&grade);
  for (int c = 0; c < 2; ++c) {
    const QString titulo = grade.horizontalHeaderItem(c)->text();
    EXPECT_GE(grade.columnWidth(c), grade.horizontalHeader()->fontMetrics().horizontalAdvance(titulo))
        << titulo.toStdString();
  }
}

TEST(Tela, JanelaMantidaDentroDaTela) {
  const QRect tela(0, 0, 1024, 768);
  const struct {
    QRect janela;
    QPoint esperado;
  } casos[] = {
      {{10, 20, 300, 200}, {10, 20}},     // inside
      {{-5, -9, 300, 200}, {0, 0}},       // negative left and top
      {{900, 700, 300, 200}, {724, 568}}, // right and bottom edges past the screen
      {{-1, 600, 300, 200}, {0, 568}},
  };
  for (const auto& c : casos) EXPECT_EQ(PosicaoDentroDaTela(c.janela, tela), c.esperado);
}

TEST(Tela, FilhaMantidaDentroDoPai) {
  QWidget pai;
  pai.resize(400, 300);
  QWidget filha(&pai);
  filha.resize(100, 50);
  ManterNaTela(&filha);
  pai.show();
  EXPECT_EQ(filha.pos(), QPoint(0, 0));
  filha.move(350, 280);
  EXPECT_EQ(filha.pos(), QPoint(300, 250));
}

}  // namespace
}  // namespace vizu
