// Qt's own windows in Portuguese: the texts of the standard buttons and of
// the file, print and preview dialogs, as the running program shows them.
#include "app/shell/UTraducaoQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include "app/AplicacaoTeste.h"
#include "app/shell/UDialogos.h"

namespace vizu {
namespace {

TEST(TraducoesQt, TextosDoQtEmPortugues) {
  ASSERT_TRUE(CarregarTraducoesQt());
  // A second call adds no second copy of the texts.
  ASSERT_TRUE(CarregarTraducoesQt());
  EXPECT_EQ(QCoreApplication::instance()->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly).size(),
            1);

  const struct {
    const char* contexto;
    const char* texto;
    const char* esperado;
  } casos[] = {
      {"QPlatformTheme", "Cancel", "Cancelar"},
      {"QPlatformTheme", "Save", "Salvar"},
      {"QFileDialog", "Save As", "Salvar como"},
      {"QFileDialog", "&Open", "&Abrir"},
      {"QPrintDialog", "Print", "Imprimir"},
      {"QPrintPreviewDialog", "Print Preview", "Visualizar impressão"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(QCoreApplication::translate(c.contexto, c.texto), QString::fromUtf8(c.esperado))
        << c.contexto << " / " << c.texto;
  }

  // The real file chooser shows them.
  QString cancelar;
  QTimer::singleShot(0, [&] {
    auto* dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialogo, nullptr);
    auto* botoes = dialogo->findChild<QDialogButtonBox*>();
    ASSERT_NE(botoes, nullptr);
    if (QPushButton* b = botoes->button(QDialogButtonBox::Cancel)) cancelar = b->text();
    dialogo->reject();
  });
  TDialogosQt qt;
  EXPECT_EQ(qt.EscolherArquivoAbrir("Selecione a NFE", QDir::tempPath(), "Arquivos XML (*.xml)"), "");
  EXPECT_EQ(cancelar, "Cancelar");
}

}  // namespace
}  // namespace vizu
