// The product-sale screen's steps the tests share.
#include "invoice/VendaTelaTeste.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "invoice/UVendaProduto.h"

namespace vizu::teste {

void EscolherCfopDeVenda(TFVendaProduto& t) {
  t.Dbl1Enter();
  for (int i = 0; i < t.Dbl1->count() && t.Edit1->text() != "5.102"; ++i) {
    t.Dbl1->setCurrentIndex(i);
    t.Dbl1Click(i);
  }
  ASSERT_EQ(t.Edit1->text(), "5.102");
}

}  // namespace vizu::teste
