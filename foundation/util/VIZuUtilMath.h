// Rounding and comparison of floating-point amounts.
#pragma once

#include <cstdint>

namespace vizu {

// The value rounded half away from zero to a multiple of 10^n, on its
// decimal form (1.005 at n = -2 gives 1.01). With n = -9 it removes
// floating-point noise below 1e-9.
double ArredondarPotencia10(std::int8_t n, double valor);
// Integer part of the value after the noise below 1e-9 is removed:
// 2.9999999999 gives 3. Saturates at the int64 limits; NaN gives 0.
std::int64_t TruncarCorrigido(double valor);
// The value rounded to |casas| decimals by the ABNT rule: a tie goes to the
// even digit, but a 5 followed by more than `delta` rounds up. Ties written
// in decimal are recognised as ties (1.005 and 2.675 are ties).
double ArredondarABNT(double valor, int casas, double delta = 0.00001);
// 0 when |a - b|, rounded to 9 decimals, is at most the tolerance; else 1
// when a > b and -1 when a < b (also -1 when either is NaN).
int CompararComTolerancia(double a, double b, double tolerancia);
// Sets bit (indice mod 32) of the variable.
void LigarBit(std::int32_t& valor, int indice);

}  // namespace vizu
