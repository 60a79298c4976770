// Code 128 C encoder (check character worked by hand, symbol structure) and
// the QR matrix; decoding of both from a real PDF is in the report tests.
#include <gtest/gtest.h>

#include <numeric>

#include "danfe/VIZuCodigoBarras.h"
#include "danfe/VIZuRelatorio.h"

namespace vizu::relatorio {
namespace {

TEST(Code128C, CheckCharacterWorkedByHand) {
  // 105 + 1*12 + 2*34 + 3*56 + 4*78 = 665; 665 mod 103 = 47.
  EXPECT_EQ(DigitoCode128C("12345678"), 47);
  // 105 + 1*0 = 105; 105 mod 103 = 2.
  EXPECT_EQ(DigitoCode128C("00"), 2);
  // 105 + 99*1 + 99*2 + 99*3 = 699; 699 mod 103 = 81.
  EXPECT_EQ(DigitoCode128C("999999"), 81);
  // An access key: 22 pairs; the sum is worked out independently here.
  const std::string chave = "35230911222333000181550010000012341123456780";
  long soma = 105;
  for (std::size_t i = 0; i < chave.size(); i += 2)
    soma += static_cast<long>(i / 2 + 1) * std::stoi(chave.substr(i, 2));
  EXPECT_EQ(DigitoCode128C(chave), soma % 103);
}

TEST(Code128C, SymbolStructure) {
  const std::vector<int> v = ValoresCode128C("123456");
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v.front(), 105);  // start C
  EXPECT_EQ(v[1], 12);
  EXPECT_EQ(v[2], 34);
  EXPECT_EQ(v[3], 56);
  EXPECT_EQ(v.back(), 106);  // stop
  // Every symbol is 11 modules wide, the stop 13: (5 symbols) * 11 + 13.
  const std::vector<int> m = ModulosCode128C("123456");
  EXPECT_EQ(m.size(), 5u * 6 + 7);
  EXPECT_EQ(std::accumulate(m.begin(), m.end(), 0), 5 * 11 + 13);
  // 36 contingency digits: 18 data symbols.
  EXPECT_EQ(ValoresCode128C(std::string(36, '7')).size(), 21u);
}

TEST(Code128C, RefusesWhatSubsetCCannotHold) {
  for (const char* ruim : {"", "1", "123", "12a4", "12 4", "1234\xC3\xA9"})
    EXPECT_THROW(ValoresCode128C(ruim), ERelatorio) << ruim;
}

TEST(QRCode, MatrixHasFinderPatternsAndQuietZone) {
  const TMatrizQR m = CodificarQR("https://www.nfce.fazenda.sp.gov.br/qrcode?p=1", 1);
  // Version sizes are 21 + 4k; one module of quiet zone on each side.
  ASSERT_EQ((m.lado - 2 - 21) % 4, 0);
  for (int i = 0; i < m.lado; ++i) {
    EXPECT_FALSE(m.Escuro(i, 0));
    EXPECT_FALSE(m.Escuro(0, i));
  }
  // The top-left finder: a dark 7x7 ring with a dark 3x3 centre.
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(m.Escuro(1 + i, 1));
    EXPECT_TRUE(m.Escuro(1, 1 + i));
  }
  EXPECT_FALSE(m.Escuro(2, 2));
  EXPECT_TRUE(m.Escuro(4, 4));
}

}  // namespace
}  // namespace vizu::relatorio
