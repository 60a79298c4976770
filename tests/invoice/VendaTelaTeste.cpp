// The sale screens' steps the tests share.
#include "invoice/VendaTelaTeste.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>

#include "invoice/UVendaProduto.h"

namespace vizu::teste {

// Opens the CFOP list through Dbl1Enter, then clicks its entries in order, stopping at the first
// whose click leaves 5.102 in Edit1; the assertion fails when no entry does.
void EscolherCfopDeVenda(TFVendaProduto& t) {
  t.Dbl1Enter();
  for (int i = 0; i < t.Dbl1->count() && t.Edit1->text() != "5.102"; ++i) {
    t.Dbl1->setCurrentIndex(i);
    t.Dbl1Click(i);
  }
  ASSERT_EQ(t.Edit1->text(), "5.102");
}

void EscolherPeloTeclado(QComboBox& lista, const QString& texto) {
  const int alvo = lista.findText(texto);
  ASSERT_GE(alvo, 0) << texto.toStdString();
  lista.setFocus();
  QTest::keyClick(&lista, Qt::Key_Down, Qt::AltModifier);
  QAbstractItemView* itens = lista.view();
  ASSERT_TRUE(itens->isVisible()) << "a lista não abriu";
  // Signed distance from the highlighted row to the target: row 1 to row 4 gives 3 Down presses,
  // row 2 to row 0 gives 2 Up presses.
  const int passos = alvo - itens->currentIndex().row();
  for (int i = 0; i < std::abs(passos); ++i) QTest::keyClick(itens, passos > 0 ? Qt::Key_Down : Qt::Key_Up);
  QTest::keyClick(itens, Qt::Key_Return);
  EXPECT_EQ(lista.currentText(), texto);
}

void AtivaDeNovoCom(QWidget& janela, QWidget& campo) {
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  // At most 50 waits of 20 ms, about one second, for the focus to come back.
  for (int i = 0; i < 50 && !campo.hasFocus(); ++i) QTest::qWait(20);
  ASSERT_TRUE(campo.hasFocus());
}

}  // namespace vizu::teste
