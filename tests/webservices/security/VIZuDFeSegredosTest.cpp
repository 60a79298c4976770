// The user-only secrets file: values kept and removed, mode 0600 on every
// write, files of others or readable by others refused.
#include "webservices/security/VIZuDFeSegredos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "foundation/base/VIZuDFeException.h"
#include "webservices/PKITeste.h"

namespace vizu {
namespace {

class ArquivoDeSegredos : public ::testing::Test {
 protected:
  void SetUp() override { pasta = teste::PastaTemporaria(); }
  void TearDown() override { std::filesystem::remove_all(pasta); }

  static unsigned Modo(const std::string& arquivo) {
    struct stat st {};
    EXPECT_EQ(::stat(arquivo.c_str(), &st), 0);
    return st.st_mode & 0777;
  }

  std::string pasta;
};

TEST_F(ArquivoDeSegredos, GuardaTrocaERemoveComModo0600EmPastaNova) {
  const std::string arquivo = pasta + "/nova/sub/segredos";
  TCofreSegredos cofre(arquivo);
  EXPECT_EQ(cofre.Ler("a"), "");
  cofre.Gravar("a", "um");
  cofre.Gravar("b", "dois=com igual");
  cofre.Gravar("a", "três");
  EXPECT_EQ(cofre.Ler("a"), "três");
  EXPECT_EQ(cofre.Ler("b"), "dois=com igual");
  EXPECT_EQ(Modo(arquivo), 0600u);
  EXPECT_EQ(Modo(pasta + "/nova/sub"), 0700u);

  cofre.Gravar("a", "");
  EXPECT_EQ(cofre.Ler("a"), "");
  EXPECT_EQ(teste::LerArquivo(arquivo), "b=dois=com igual\n");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta + "/nova/sub"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ArquivoDeSegredos, ArquivoLegivelPorOutrosERecusadoENaoMuda) {
  const std::string arquivo = pasta + "/segredos";
  teste::GravarArquivo(arquivo, "# comentário\nx=1\r\n");
  ::chmod(arquivo.c_str(), 0640);
  TCofreSegredos cofre(arquivo);
  for (auto acao : {+[](TCofreSegredos& c) { c.Ler("x"); }, +[](TCofreSegredos& c) { c.Gravar("y", "2"); }}) {
    try {
      acao(cofre);
      ADD_FAILURE() << "sem exceção";
    } catch (const EVIZuDFeException& e) {
      EXPECT_NE(std::string(e.what()).find("0600"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(teste::LerArquivo(arquivo), "# comentário\nx=1\r\n");

  ::chmod(arquivo.c_str(), 0600);
  EXPECT_EQ(cofre.Ler("x"), "1");
}

TEST_F(ArquivoDeSegredos, NomesEValoresQueQuebrariamOArquivoSaoRecusados) {
  TCofreSegredos cofre(pasta + "/segredos");
  for (const char* nome : {"", "a=b", "a\nb", "#a", " a"}) {
    EXPECT_THROW(cofre.Gravar(nome, "v"), EVIZuDFeException) << nome;
  }
  EXPECT_THROW(cofre.Gravar("a", "linha1\nlinha2"), EVIZuDFeException);
  EXPECT_FALSE(std::filesystem::exists(pasta + "/segredos"));
}

}  // namespace
}  // namespace vizu
