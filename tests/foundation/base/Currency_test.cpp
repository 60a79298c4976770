/*
 * Tests Currency as a fixed-point decimal whose raw value (Bruto) counts ten-thousandths, so 1.005
 * is 10050. The tests cover parsing text, the _moeda literals and integer conversion, exact
 * addition, and multiplication and division rounded to four decimals half to even. They also cover
 * the overflow and division-by-zero exceptions, conversion to and from double, the shortest text
 * form and ordering.
 */
#include "foundation/base/Currency.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "foundation/util/VIZuUtilBase.h"

namespace vizu {
namespace {

using namespace literais;

// Digits past the fourth are rounded half to even on the exact text. For example, 0.00015 is
// halfway between raw 1 and 2 and goes to the even 2, and 0.00005 goes to 0. The last case is
// INT64_MAX raw, the largest value that parses.
TEST(Currency, ParseIsExactAndRoundsExtraDecimalsHalfToEven) {
  struct Caso {
    const char* texto;
    std::int64_t bruto;
  };
  const Caso casos[] = {
      {"1.005", 10050},   {"2.675", 26750},    {"-3", -30000},         {"+0.0001", 1},
      {".5", 5000},       {"7.", 70000},       {"0.00005", 0},         {"0.00015", 2},
      {"0.000151", 2},    {"-0.00025", -2},    {"0.00035", 4},         {"12.34567", 123457},
      {"922337203685477.5807", INT64_MAX},
  };
  for (const auto& c : casos) EXPECT_EQ(Currency::Parse(c.texto).Bruto(), c.bruto) << c.texto;
}

// Leading blanks, exponents, commas and stray signs are malformed, but one raw unit past INT64_MAX
// is an overflow instead. TryParse reports failure as an empty optional.
TEST(Currency, ParseRejectsMalformedTextAndOverflow) {
  for (const char* t : {"", "-", ".", "1,5", "1.2.3", " 1", "1e3", "abc", "1-"})
    EXPECT_THROW(Currency::Parse(t), EConversaoInvalida) << t;
  EXPECT_THROW(Currency::Parse("922337203685477.5808"), std::overflow_error);
  EXPECT_FALSE(Currency::TryParse("x").has_value());
}

TEST(Currency, LiteralsAndIntegersConvert) {
  // static_assert shows that the literals and the integer constructor work at compile time.
  static_assert((1.005_moeda).Bruto() == 10050);
  static_assert(Currency(3).Bruto() == 30000);
  Currency c = 5;
  EXPECT_EQ(c, 5_moeda);
  EXPECT_EQ(-2.5_moeda, Currency::Parse("-2.5"));
}

TEST(Currency, AdditionIsExactWhereDoubleIsNot) {
  Currency soma;
  // 0.1 is exactly 1000 raw units, so ten additions give exactly 10000.
  for (int i = 0; i < 10; ++i) soma += 0.1_moeda;
  EXPECT_EQ(soma, 1_moeda);
  EXPECT_EQ(0.1_moeda + 0.2_moeda, 0.3_moeda);
  EXPECT_EQ(1_moeda - 0.0001_moeda, 0.9999_moeda);
}

// The exact product is rounded back to four decimals: 1.2345 times 1.2345 is 1.52399025, which
// becomes 1.5240.
TEST(Currency, MultiplicationAndDivisionRoundToFourDecimalsHalfToEven) {
  struct Caso {
    Currency a, b, produto;
  };
  const Caso produtos[] = {
      {1.5_moeda, 2_moeda, 3_moeda},
      {0.0001_moeda, 0.5_moeda, 0_moeda},       // 0.00005 -> even 0
      {0.0003_moeda, 0.5_moeda, 0.0002_moeda},  // 0.00015 -> even 2
      {-0.0003_moeda, 0.5_moeda, -0.0002_moeda},
      {1.2345_moeda, 1.2345_moeda, 1.524_moeda},  // 1.52399025
      {12.3456_moeda, 3_moeda, 37.0368_moeda},
  };
  for (const auto& c : produtos) EXPECT_EQ(c.a * c.b, c.produto) << c.a << " * " << c.b;
  EXPECT_EQ(1_moeda / 3_moeda, 0.3333_moeda);
  EXPECT_EQ(2_moeda / 3_moeda, 0.6667_moeda);
  EXPECT_EQ(-2_moeda / 3_moeda, -0.6667_moeda);
  EXPECT_EQ(0.0001_moeda / 2_moeda, 0_moeda);       // tie -> even
  EXPECT_EQ(0.0003_moeda / 2_moeda, 0.0002_moeda);  // tie -> even
  EXPECT_EQ(10_moeda / -4_moeda, -2.5_moeda);
}

TEST(Currency, OverflowAndDivisionByZeroThrow) {
  Currency max = Currency::DeBruto(INT64_MAX);
  EXPECT_THROW(max + 0.0001_moeda, std::overflow_error);
  EXPECT_THROW(Currency::DeBruto(INT64_MIN) - 0.0001_moeda, std::overflow_error);
  EXPECT_THROW(-Currency::DeBruto(INT64_MIN), std::overflow_error);
  EXPECT_THROW(max * 2_moeda, std::overflow_error);
  EXPECT_THROW(1_moeda / 0_moeda, std::domain_error);
  // The integer is scaled by 10000 raw units, so INT64_MAX does not fit.
  EXPECT_THROW(Currency(INT64_MAX), std::overflow_error);
}

TEST(Currency, DoubleConversionsRoundTheDecimalTheDoubleStandsFor) {
  struct Caso {
    double v;
    std::int64_t bruto;
  };
  // The expected values treat 1.00015 and 1.00025 as exact ties, and both give the even 10002.
  const Caso casos[] = {
      {1.005, 10050},     {2.675, 26750},   {0.1 + 0.2, 3000},  // 0.30000000000000004
      {-1.23456, -12346}, {1.00015, 10002}, {1.00025, 10002},  // ties to even
      {123456789.1234, 1234567891234},
  };
  for (const auto& c : casos) EXPECT_EQ(Currency::FromDouble(c.v).Bruto(), c.bruto) << c.v;
  EXPECT_THROW(Currency::FromDouble(1e300), std::overflow_error);
  EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);

  EXPECT_EQ((1.005_moeda).ToDouble(), 1.005);
  EXPECT_EQ((-0.0001_moeda).ToDouble(), -0.0001);
  EXPECT_EQ(Currency::DeBruto(INT64_MAX).ToDouble(), 922337203685477.5807);
}

TEST(Currency, TextIsShortestExactForm) {
  EXPECT_EQ((1.005_moeda).Texto(), "1.005");
  EXPECT_EQ((-3_moeda).Texto(), "-3");
  EXPECT_EQ((-0.0001_moeda).Texto(), "-0.0001");
  // The most negative raw value still prints in full.
  EXPECT_EQ(Currency::DeBruto(INT64_MIN).Texto(), "-922337203685477.5808");
  std::ostringstream os;
  os << 12.5_moeda;
  EXPECT_EQ(os.str(), "12.5");
}

TEST(Currency, ComparisonFollowsValue) {
  EXPECT_LT(-1_moeda, 0.0001_moeda);
  EXPECT_GT(1.0001_moeda, 1_moeda);
  EXPECT_TRUE((0_moeda).EhZero());
}

}  // namespace
}  // namespace vizu
