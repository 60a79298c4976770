// Cutting a long text into parts that fit: at blanks where it can, between
// characters (never inside one) where a word alone does not fit.
#include <gtest/gtest.h>

#include <string>

#include "danfe/VIZuNFeDANFeRLDados.h"

namespace vizu {
namespace {

// Fits when it has at most `n` bytes.
auto AteBytes(std::size_t n) {
  return [n](const std::string& s) { return s.size() <= n; };
}

TEST(DANFeRLDivisao, NoCaractereNuncaParteUmCaractereUTF8) {
  // "Ç" and "Ã" take two bytes each: three bytes hold "Ç" and half of "Ã",
  // so the cut falls after "Ç".
  const auto d = DividirNoCaractere("ÇÃOX", AteBytes(3));
  EXPECT_EQ(d.Primeira, "Ç");
  EXPECT_EQ(d.Continuacao, "ÃOX");
  // Not even one character fits: one goes anyway, so the text always moves on.
  const auto um = DividirNoCaractere("ÇA", AteBytes(0));
  EXPECT_EQ(um.Primeira, "Ç");
  EXPECT_EQ(um.Continuacao, "A");
  EXPECT_EQ(DividirNoCaractere("", AteBytes(3)).Primeira, "");
}

TEST(DANFeRLDivisao, EmPartesNadaSePerde) {
  struct Caso {
    std::string texto;
    std::size_t limite;
    std::string juntas;  // the parts joined with "|"
  } casos[] = {
      {"UM DOIS TRES QUATRO", 8, "UM DOIS|TRES|QUATRO"},
      {std::string(10, 'X') + " FIM", 4, "XXXX|XXXX|XX|FIM"},
      {"A\nBB CCCCCC", 3, "A|BB|CCC|CCC"},
      {"", 5, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    const auto partes = DividirEmPartes(c.texto, AteBytes(c.limite));
    std::string juntas;
    for (const auto& p : partes) {
      EXPECT_LE(p.size(), c.limite);
      juntas += (juntas.empty() ? "" : "|") + p;
    }
    EXPECT_EQ(juntas, c.juntas);
  }
}

}  // namespace
}  // namespace vizu
