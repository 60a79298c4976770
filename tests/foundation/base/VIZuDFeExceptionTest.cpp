/*
 * Checks that an exception message survives being thrown and caught, and that the DFe exception
 * derives from EVIZuException and std::runtime_error.
 */
#include "foundation/base/VIZuDFeException.h"

#include <gtest/gtest.h>

namespace vizu {
namespace {

TEST(VIZuDFeException, MensagemEHierarquia) {
  const std::string msg = "Certificado não permite Exportar Chave Privada.";
  try {
    throw EVIZuDFeExceptionNoPrivateKey(msg);
  } catch (const EVIZuDFeException& e) {
    EXPECT_EQ(e.what(), msg);
  }
  EXPECT_THROW(throw EVIZuDFeException("x"), EVIZuException);
  EXPECT_THROW(throw EVIZuDFeException("x"), std::runtime_error);
  // Passing a numeric code, here 0, still leaves what() as the bare message.
  EXPECT_STREQ(EVIZuDFeException("Código inválido", 0).what(), "Código inválido");
}

}  // namespace
}  // namespace vizu
