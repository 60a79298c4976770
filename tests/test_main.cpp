#include <clocale>

#include <gtest/gtest.h>

#include "foundation/VIZuInicializacao.h"

int main(int argc, char** argv) {
  // Adopt the locale of the environment (C or pt_BR in CTest) so that any
  // hidden dependence on it shows up as a failing test.
  std::setlocale(LC_ALL, "");
  vizu::InicializarFundacao();
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  vizu::FinalizarFundacao();
  return rc;
}
