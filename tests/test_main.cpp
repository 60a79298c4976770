#include <clocale>
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "foundation/base/VIZuInicializacao.h"

#ifdef VIZU_TESTES_QT
#include <QApplication>
#endif

int main(int argc, char** argv) {
  // The time zone the test is given is kept (a computer whose clock keeps
  // UTC: TZ=UTC); without one, São Paulo's. The test PKI is shared by every
  // test process of the build.
  const char* fuso = std::getenv("TZ");
  if (fuso == nullptr || *fuso == '\0') ::setenv("TZ", "America/Sao_Paulo", 1);
  ::tzset();
#ifdef VIZU_TEST_PKI_DIR_PADRAO
  ::setenv("VIZU_TEST_PKI_DIR", VIZU_TEST_PKI_DIR_PADRAO, 0);
#endif
  // Adopt the locale of the environment (C or pt_BR in CTest) so that any
  // hidden dependence on it shows up as a failing test.
  std::setlocale(LC_ALL, "");
  vizu::InicializarFundacao();
#ifdef VIZU_TESTES_QT
  // Drawing tests need no display and never open a window. The screens'
  // tests also run under a real X server (VIZU_TESTES_QPA=xcb), which places
  // and sizes windows as the users' desktops do.
  const char* plataforma = std::getenv("VIZU_TESTES_QPA");
  ::setenv("QT_QPA_PLATFORM", plataforma && *plataforma ? plataforma : "offscreen", 1);
  QApplication aplicacao(argc, argv);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  vizu::FinalizarFundacao();
  return rc;
}
