// The cents of a sale item: the ABNT rounding to two decimals on exact
// values (the rounding edge cases of the number functions, ties to the even
// cent, digits beyond the fourth decimal that break a tie), an item's value
// and discount, a tax by its rate, and shares that add up to the amount.
#include "invoice/UValoresItem.h"

#include <gtest/gtest.h>

namespace vizu {
namespace {

using namespace literais;

TEST(ValoresItem, CentavosPelaRegraABNT) {
  const struct {
    Currency valor, esperado;
  } casos[] = {
      {2.345_moeda, 2.34_moeda}, {2.335_moeda, 2.34_moeda},   {2.3451_moeda, 2.35_moeda}, {2.3450_moeda, 2.34_moeda},
      {-2.335_moeda, -2.34_moeda}, {123.456_moeda, 123.46_moeda}, {0.005_moeda, 0},        {0.015_moeda, 0.02_moeda},
      {1.005_moeda, 1},          {2.675_moeda, 2.68_moeda},   {4.975_moeda, 4.98_moeda},  {0.495_moeda, 0.5_moeda},
      {7.2_moeda, 7.2_moeda},
  };
  for (const auto& c : casos) EXPECT_EQ(Centavos(c.valor), c.esperado) << c.valor;
}

TEST(ValoresItem, ProdutoEPercentualSobreOValorExato) {
  const struct {
    Currency a, b, produto;
  } produtos[] = {
      {2.5_moeda, 1.99_moeda, 4.98_moeda},  // 4.975
      {1.5_moeda, 0.33_moeda, 0.5_moeda},   // 0.495
      {3, 0.165_moeda, 0.5_moeda},          // 0.495
      {0.333_moeda, 3, 1},                  // 0.999
      {3, 2, 6},
      // 0.00505: the 5 after the tie breaks it upwards, which the four
      // decimals of the type alone would have lost.
      {0.0001_moeda, 50.5_moeda, 0.01_moeda},
      {1.22_moeda, 26, 31.72_moeda},
  };
  for (const auto& c : produtos) EXPECT_EQ(ProdutoEmCentavos(c.a, c.b), c.produto) << c.a << " x " << c.b;
  const struct {
    Currency base, taxa, valor;
  } percentuais[] = {
      {40, 18, 7.2_moeda},       {4.98_moeda, 1.65_moeda, 0.08_moeda}, {150, 2, 3},
      {0.25_moeda, 2, 0},        {0.75_moeda, 2, 0.02_moeda},          {1000, 6, 60},
      {9.96_moeda, 31.45_moeda, 3.13_moeda},  // 3.13242
  };
  for (const auto& c : percentuais)
    EXPECT_EQ(PercentualEmCentavos(c.base, c.taxa), c.valor) << c.base << " x " << c.taxa << "%";
}

TEST(ValoresItem, RateioSomaOValorEOUltimoItemLevaOResto) {
  const struct {
    const char* caso;
    Currency valor;
    std::vector<Currency> pesos, partes;
  } casos[] = {
      {"three equal items", 100, {10, 10, 10}, {33.33_moeda, 33.33_moeda, 33.34_moeda}},
      {"uneven items", 10, {0.5_moeda, 4.98_moeda, 7.61_moeda}, {0.38_moeda, 3.8_moeda, 5.82_moeda}},
      {"the last item with a weight takes the rest", 1, {1, 1, 0}, {0.5_moeda, 0.5_moeda, 0}},
      {"no weight", 10, {0, 0}, {0, 0}},
      {"no item", 10, {}, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const std::vector<Currency> partes = RatearEmCentavos(c.valor, c.pesos);
    EXPECT_EQ(partes, c.partes);
  }
}

}  // namespace
}  // namespace vizu
