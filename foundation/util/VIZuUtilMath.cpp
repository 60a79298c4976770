#include "foundation/util/VIZuUtilMath.h"

#include <cfenv>
#include <charconv>
#include <string>
#include <string_view>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vizu {

namespace {

// 10^n for n >= 0, exact in long double up to 10^27.
long double Potencia10(int n) {
  long double p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// The rounding of ArredondarPotencia10 in extended precision. For a
// negative exponent the value is multiplied by 10^-n (exact) instead of
// divided by the inexact 10^n, and the result divided back, so that
// 100.5 stays 100.5 instead of landing one unit off.
long double ArredondarPotencia10L(int n, long double v, long double& inteiro, long double& escala) {
  escala = Potencia10(std::abs(n));
  long double x = n < 0 ? v * escala : v / escala;
  inteiro = v >= 0 ? std::truncl(x + 0.5L) : std::truncl(x - 0.5L);
  return n < 0 ? inteiro / escala : inteiro * escala;
}

// Keeps round-to-nearest for the computations of one call and restores the
// caller's mode afterwards, also on exit by exception.
class ArredondamentoAoMaisProximo {
 public:
  ArredondamentoAoMaisProximo() : anterior_(std::fegetround()) {
    if (anterior_ != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  }
  ~ArredondamentoAoMaisProximo() {
    if (anterior_ != FE_TONEAREST && anterior_ >= 0) std::fesetround(anterior_);
  }
  ArredondamentoAoMaisProximo(const ArredondamentoAoMaisProximo&) = delete;
  ArredondamentoAoMaisProximo& operator=(const ArredondamentoAoMaisProximo&) = delete;

 private:
  int anterior_;
};

}  // namespace

double ArredondarPotencia10(std::int8_t n, double valor) {
  if (!std::isfinite(valor) || valor == 0) return valor;
  // Rounded on the value's decimal form of 15 significant digits (what a
  // double holds), so a tie written in decimal is a tie: 1.005 gives 1.01
  // at two decimals although the double lies just below 1.005.
  char buf[64];
  auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::scientific, 14);
  (void)ec;
  std::string_view s(buf, static_cast<std::size_t>(fim - buf));
  std::size_t e = s.find('e');
  std::string digitos;
  for (std::size_t i = 0; i < e; ++i)
    if (s[i] != '.') digitos += s[i];
  int expoente = 0;
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), expoente);
  // Digit i weighs 10^(expoente - i); keep those weighing at least 10^n.
  int manter = expoente - n + 1;
  if (manter >= static_cast<int>(digitos.size())) return valor;
  std::int64_t m = 0;
  for (int i = 0; i < manter; ++i) m = m * 10 + (digitos[static_cast<std::size_t>(i)] - '0');
  if (manter >= 0 && digitos[static_cast<std::size_t>(manter)] >= '5') ++m;
  if (m == 0) return 0.0;
  std::string texto = std::to_string(m) + "e" + std::to_string(static_cast<int>(n));
  double r = 0;
  std::from_chars(texto.data(), texto.data() + texto.size(), r);
  return valor < 0 ? -r : r;
}

std::int64_t TruncarCorrigido(double valor) {
  double v = std::trunc(ArredondarPotencia10(-9, valor));
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

double ArredondarABNT(double valor, int casas, double delta) {
  if (!std::isfinite(valor)) return valor;
  ArredondamentoAoMaisProximo modo;
  bool negativo = valor < 0;
  int d = std::abs(casas);
  long double k = Potencia10(d);

  // Split off the tens so the scaled part stays small.
  long double q = std::fabs(static_cast<long double>(valor)) / 10;
  long double dezenas = std::truncl(q);
  long double r = q - dezenas;

  long double inteiro, escala;
  long double p = ArredondarPotencia10L(-9, r * 10 * k, inteiro, escala);
  long double mantido = std::truncl(p);
  long double fracao = p - mantido;
  long double proximos2 = std::truncl(fracao * 100);

  if (proximos2 > 50) {
    mantido += 1;
  } else if (proximos2 == 50) {
    bool impar = std::fmod(mantido, 2.0L) != 0;
    if (impar) {
      mantido += 1;
    } else {
      long double p10 = p * 10;
      if (p10 - std::truncl(p10) > delta) mantido += 1;
    }
  }

  // Compose in one division of exact integers when they fit a double.
  long double numerador = dezenas * 10 * k + mantido;
  double resultado;
  if (numerador < 9007199254740992.0L && k < 9007199254740992.0L)
    resultado = static_cast<double>(numerador) / static_cast<double>(k);
  else
    resultado = static_cast<double>(numerador / k);
  if (resultado == 0) return 0.0;
  return negativo ? -resultado : resultado;
}

int CompararComTolerancia(double a, double b, double tolerancia) {
  if (std::isnan(a) || std::isnan(b)) return -1;
  double distancia = ArredondarPotencia10(-9, std::fabs(a - b));
  if (distancia <= tolerancia) return 0;
  return a > b ? 1 : -1;
}

void LigarBit(std::int32_t& valor, int indice) {
  unsigned bit = static_cast<unsigned>(((indice % 32) + 32) % 32);
  valor = static_cast<std::int32_t>(static_cast<std::uint32_t>(valor) | (1u << bit));
}

}  // namespace vizu
