// The wait window offscreen: its text, one instance at a time, the windows
// it disables while up, and its closing as soon as a modal window or a
// message of the dialog service appears.
#include "app/shell/UMensagem.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app/AplicacaoTeste.h"
#include "app/shell/UFuncoes.h"

namespace vizu {
namespace {

class Aguarde : public ::testing::Test {
 protected:
  void SetUp() override {
    janela_.resize(800, 600);
    janela_.show();
    QApplication::setActiveWindow(&janela_);
  }
  void TearDown() override { FechaAguarde(); }
  QWidget janela_;
};

TEST_F(Aguarde, TextoEmBrancoUmaInstanciaEJanelasDesabilitadas) {
  MostraAguarde("   ");
  TWaitForm* w = FormAguarde();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->objectName(), "WaitForm");
  EXPECT_EQ(w->LabelMessage->text(), "Processando ...");
  EXPECT_EQ(w->size(), janela_.frameGeometry().size());  // covers its owner
  EXPECT_FALSE(janela_.isEnabled());
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

  MostraAguarde("  Transmitindo nota  ");
  EXPECT_EQ(FormAguarde(), w);  // only the text changes
  EXPECT_EQ(w->LabelMessage->text(), "Transmitindo nota");

  FechaAguarde();
  EXPECT_EQ(FormAguarde(), nullptr);
  EXPECT_TRUE(janela_.isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  FechaAguarde();  // harmless without a window
}

TEST_F(Aguarde, JanelaModalFechaOAguardeAntesDeAparecer) {
  MostraAguarde("Consultando");
  ASSERT_NE(FormAguarde(), nullptr);
  QDialog dialogo(&janela_);
  bool aguardeNaAbertura = true;
  QTimer::singleShot(0, [&] {
    aguardeNaAbertura = FormAguarde() != nullptr;
    EXPECT_TRUE(dialogo.isEnabled());  // its owner was enabled again
    dialogo.accept();
  });
  dialogo.exec();
  EXPECT_FALSE(aguardeNaAbertura);
  EXPECT_TRUE(janela_.isEnabled());
}

TEST_F(Aguarde, MensagemDoServicoFechaOAguarde) {
  teste::RoteiroInstalado roteiro;
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
  MostraAguarde("Gravando");
  MsgAtencao("Falha na gravação");
  EXPECT_EQ(FormAguarde(), nullptr);
  EXPECT_TRUE(janela_.isEnabled());
}

TEST_F(Aguarde, TeclasPostadasDuranteOTrabalhoSaoDescartadas) {
  QLineEdit campo(&janela_);
  campo.show();
  MostraAguarde("Trabalhando");
  QCoreApplication::postEvent(&campo, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
  FechaAguarde();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(campo.text(), "");
}

// Showing, changing and closing run no event of the caller's queue: no
// handler can re-enter while the work is under way.
TEST_F(Aguarde, NaoRodaOLacoDeEventos) {
  bool rodou = false;
  QTimer::singleShot(0, [&] { rodou = true; });
  MostraAguarde("Um");
  MostraAguarde("Dois");
  FechaAguarde();
  EXPECT_FALSE(rodou);
  QCoreApplication::processEvents();
  EXPECT_TRUE(rodou);
}

TEST(TextoVersao, QuatroNumerosComOBuildDeTresDigitos) {
  const QString antes = QCoreApplication::applicationVersion();
  QCoreApplication::setApplicationVersion("2.10.3.7");
  EXPECT_EQ(TextoVersao(), "v2.10.3 (007)");
  QCoreApplication::setApplicationVersion("1.0.0.1234");
  EXPECT_EQ(TextoVersao(), "v1.0.0 (1234)");
  QCoreApplication::setApplicationVersion("");
  EXPECT_EQ(TextoVersao(), "");
  QCoreApplication::setApplicationVersion(antes);
}

}  // namespace
}  // namespace vizu
