/*
 * Checks the numeric helpers against tables of cases: decimal rounding with ties to even, rounding
 * at a power of ten with ties away from zero, truncation that absorbs floating-point noise,
 * comparison within a tolerance, and setting a bit. Each result is compared with EXPECT_EQ, so the
 * expected doubles must be exactly the literals the helpers produce. One test also checks that the
 * caller's floating-point rounding mode survives a call.
 */
#include "foundation/util/VIZuUtilMath.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

namespace vizu {
namespace {

// Ties go to the even digit: 2.345 gives 2.34 and 2.335 also gives 2.34. 2.675 and 1.005 are
// stored slightly below the tie in binary but are still treated as decimal ties (2.68, 1.00).
// 2.3451 lies above the tie by more than the 0.00001 tolerance, so it rounds up. The -2 place
// cases expect the same results as 2 places, and -0.005 gives -0.0, which EXPECT_EQ treats as
// equal to 0.0.
TEST(ArredondarABNT, RoundsTiesToEvenAndRecognisesDecimalTies) {
  struct Caso {
    double valor;
    int casas;
    double esperado;
  };
  const Caso casos[] = {
      {2.345, 2, 2.34},     {2.335, 2, 2.34},   {2.3451, 2, 2.35},   {2.34501, 2, 2.35},
      {-2.335, 2, -2.34},   {123.456, 2, 123.46}, {0.005, 2, 0.0},   {0.015, 2, 0.02},
      {1.005, 2, 1.00},     {2.675, 2, 2.68},   {12.5, 0, 12},       {13.5, 0, 14},
      {2.345, -2, 2.34},    {2.3451, -2, 2.35}, {1234567.125, 2, 1234567.12},
      {1234567.135, 2, 1234567.14}, {9.995, 2, 10.0}, {0.0, 2, 0.0}, {8.125, 2, 8.12},
      {-0.005, 2, 0.0},     {1.23449, 2, 1.23}, {99.99, 3, 99.99}, {4.4445, 3, 4.444},
  };
  for (const auto& c : casos)
    EXPECT_EQ(ArredondarABNT(c.valor, c.casas, 0.00001), c.esperado) << c.valor << " casas " << c.casas;
}

TEST(ArredondarABNT, RestoresTheCallersRoundingMode) {
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  double r = ArredondarABNT(2.345, 2, 0.00001);
  int modo = std::fegetround();
  // Round-to-nearest is put back before the checks, so the rest of the suite runs in the default
  // mode whatever they find.
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(modo, FE_UPWARD);
  EXPECT_EQ(r, 2.34);
}

// n is the power of ten: -2 rounds to hundredths and 2 to hundreds, so 1250 ties up to 1300 and
// -1250 down to -1300. 14.9 at n=1 gives 10, and 0.1+0.2 at n=-9 gives exactly 0.3.
TEST(ArredondarPotencia10, RoundsHalfAwayFromZero) {
  struct Caso {
    int n;
    double valor;
    double esperado;
  };
  const Caso casos[] = {
      {-2, 2.345, 2.35}, {-2, -2.345, -2.35}, {-2, 1.005, 1.01}, {2, 1250, 1300},
      {2, -1250, -1300}, {0, 2.5, 3},         {-9, 0.1 + 0.2, 0.3}, {1, 14.9, 10},
  };
  for (const auto& c : casos)
    EXPECT_EQ(ArredondarPotencia10(static_cast<std::int8_t>(c.n), c.valor), c.esperado) << c.valor;
}

// 2.9999999999 is within the noise and becomes 3 (and -3 when negative), while 2.99 truncates to
// 2. NaN gives 0, and 1e300 saturates at the int64 maximum.
TEST(TruncarCorrigido, RemovesNoiseBelowTheNinthDecimal) {
  EXPECT_EQ(TruncarCorrigido(2.9999999999), 3);
  EXPECT_EQ(TruncarCorrigido(2.99), 2);
  EXPECT_EQ(TruncarCorrigido(-2.9999999999), -3);
  EXPECT_EQ(TruncarCorrigido(0.7 * 100), 70);  // 69.99999999999999
  EXPECT_EQ(TruncarCorrigido(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(TruncarCorrigido(1e300), std::numeric_limits<std::int64_t>::max());
}

// The result is -1, 0 or 1. A difference that equals the tolerance only after floating-point noise
// still counts as equal. NaN on either side gives -1.
TEST(CompararComTolerancia, ToleratesNoiseAroundTheTolerance) {
  struct Caso {
    double a, b, tolerancia;
    int esperado;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Caso casos[] = {
      {10.00, 10.005, 0.01, 0}, {10.00, 10.02, 0.01, -1}, {10.02, 10.00, 0.01, 1},
      {10.01, 10.00, 0.01, 0},  // 0.00999999999999979 counts as 0.01
      {1.1, 1.11, 0.009, -1},   {5, 5, 0, 0},             {nan, 1, 0.01, -1},
      {1, nan, 0.01, -1},
  };
  for (const auto& c : casos) EXPECT_EQ(CompararComTolerancia(c.a, c.b, c.tolerancia), c.esperado) << c.a << " " << c.b;
}

// The bit index is taken modulo 32, so 33 sets bit 1 and 0|1|2 gives 3.
TEST(LigarBit, SetsTheBitModulo32) {
  std::int32_t v = 0;
  LigarBit(v, 0);
  LigarBit(v, 33);  // bit 1
  EXPECT_EQ(v, 3);
  LigarBit(v, 31);
  // Bit 31 makes the signed value negative, so it is compared as unsigned.
  EXPECT_EQ(static_cast<std::uint32_t>(v), 0x80000003u);
}

}  // namespace
}  // namespace vizu
