// The cents of a sale item: the ABNT rounding to two decimals on exact
// values (the rounding edge cases of the number functions, ties to the even
// cent, digits beyond the fourth decimal that break a tie), an item's value
// and discount, a tax by its rate, and shares that add up to the amount.
#include "invoice/UValoresItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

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

// Shares by the largest remainder: each item its proportion rounded down to
// the cent, the cents left over to the largest remainders (a tie to the
// later item).
TEST(ValoresItem, RateioPeloMaiorResto) {
  const struct {
    const char* caso;
    Currency valor;
    std::vector<Currency> pesos, partes;
  } casos[] = {
      {"three equal items", 100, {10, 10, 10}, {33.33_moeda, 33.33_moeda, 33.34_moeda}},
      {"uneven items", 10, {0.5_moeda, 4.98_moeda, 7.61_moeda}, {0.38_moeda, 3.81_moeda, 5.81_moeda}},
      {"an item without weight takes nothing", 1, {1, 1, 0}, {0.5_moeda, 0.5_moeda, 0}},
      {"a small amount over six items of 1,00 and one of 0,01",
       0.1_moeda,
       {1, 1, 1, 1, 1, 1, 0.01_moeda},
       {0.01_moeda, 0.01_moeda, 0.02_moeda, 0.02_moeda, 0.02_moeda, 0.02_moeda, 0}},
      {"no weight", 10, {0, 0}, {0, 0}},
      {"no item", 10, {}, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    EXPECT_EQ(RatearEmCentavos(c.valor, c.pesos), c.partes);
  }
}

// Amounts over items of very different values: no share below zero, none a
// cent or more from its proportion, the sum exact; with the items' values
// as their limits (a discount), no share above its item either.
TEST(ValoresItem, RateioNuncaNegativoNemAcimaDoItem) {
  const struct {
    Currency valor;
    std::vector<Currency> pesos;
  } casos[] = {
      {0.1_moeda, {1, 1, 1, 1, 1, 1, 0.01_moeda}},
      {0.15_moeda, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {0.07_moeda, {0.01_moeda, 0.01_moeda, 0.01_moeda, 1000000, 0.01_moeda}},
      {999.99_moeda, {0.01_moeda, 1000, 0.02_moeda, 0.03_moeda}},
      {1000.06_moeda, {0.01_moeda, 1000, 0.02_moeda, 0.03_moeda}},
      {12.34_moeda, {5000, 0.01_moeda, 0.01_moeda, 7.77_moeda, 0.5_moeda, 123.45_moeda}},
      {0.01_moeda, {3, 3, 3}},
      {5000, {0.01_moeda, 0.01_moeda, 7.77_moeda}},
  };
  for (const auto& c : casos) {
    for (const bool limitado : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.valor << (limitado ? " limited" : ""));
      Currency cabe;
      for (Currency p : c.pesos) cabe += p;
      if (limitado && c.valor > cabe) {
        EXPECT_THROW(RatearEmCentavos(c.valor, c.pesos, c.pesos), std::invalid_argument);
        continue;
      }
      const std::vector<Currency> partes = limitado ? RatearEmCentavos(c.valor, c.pesos, c.pesos)
                                                    : RatearEmCentavos(c.valor, c.pesos);
      ASSERT_EQ(partes.size(), c.pesos.size());
      Currency soma;
      for (std::size_t k = 0; k < partes.size(); ++k) {
        EXPECT_GE(partes[k], Currency()) << k;
        if (limitado) {
          EXPECT_LE(partes[k], c.pesos[k]) << k;
        }
        // Within a cent of the exact proportion.
        const double exata = c.valor.ToDouble() * c.pesos[k].ToDouble() / cabe.ToDouble();
        EXPECT_LT(std::abs(partes[k].ToDouble() - exata), 0.01 + 1e-9) << k;
        soma += partes[k];
      }
      EXPECT_EQ(soma, c.valor);
    }
  }
}

// Limits below the proportion: a full item's excess goes to the others, in
// proportion; an amount above what all can carry, or a negative one, is
// refused naming the field.
TEST(ValoresItem, RateioLimitadoRedistribuiOExcesso) {
  // 30 over weights 1:1:1, the first item carrying at most 4: 4 + 13 + 13.
  EXPECT_EQ(RatearEmCentavos(30, {10, 10, 10}, {4, 100, 100}), (std::vector<Currency>{4, 13, 13}));
  // Two items full in turn.
  EXPECT_EQ(RatearEmCentavos(10, {1, 1, 1, 1}, {1, 2, 100, 100}), (std::vector<Currency>{1, 2, 3.5_moeda, 3.5_moeda}));
  try {
    RatearEmCentavos(10, {5, 4}, {5, 4}, "Desconto");
    ADD_FAILURE() << "10 over 9 was shared";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Campo \"Desconto\": o valor de 10,00 é maior do que os itens comportam (9,00)");
  }
  EXPECT_THROW(RatearEmCentavos(-1, {5, 4}), std::invalid_argument);
  // Typed: "-1" refused naming the field; "1.500" is fifteen hundred.
  try {
    RatearDigitado("-1", {1, 1}, "(R$) Frete");
    ADD_FAILURE() << "-1 was shared";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Campo \"(R$) Frete\": '-1' não é um valor aceito (não pode ser negativo)");
  }
  EXPECT_EQ(RatearDigitado("1.500", {1, 2}), (std::vector<Currency>{500, 1000}));
  EXPECT_EQ(RatearDigitado("", {1, 2}), (std::vector<Currency>{0, 0}));
}

}  // namespace
}  // namespace vizu
