// Exact fixed-point money and quantity type: a 64-bit count of
// ten-thousandths (four decimals). Addition and subtraction are exact;
// multiplication and division round their exact result to four decimals,
// ties to even. Overflow and division by zero throw instead of wrapping.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vizu {

class Currency {
 public:
  static constexpr std::int64_t kEscala = 10000;

  constexpr Currency() = default;
  // Whole amounts convert implicitly: Currency c = 5; c * 3.
  template <std::integral T>
  constexpr Currency(T inteiro) : bruto_(DeInteiro(static_cast<std::int64_t>(inteiro))) {}

  // From the raw count of ten-thousandths.
  static constexpr Currency DeBruto(std::int64_t bruto) {
    Currency c;
    c.bruto_ = bruto;
    return c;
  }
  // From a double: the double is taken by its shortest decimal form (the text
  // it prints as), then rounded half to even at the fourth decimal, so
  // FromDouble(1.005) is exactly 1.005. Throws std::overflow_error for a
  // value out of range and std::invalid_argument for NaN.
  static Currency FromDouble(double valor);
  // From literal text "[+-]digits[.digits]" ('.' as decimal point whatever
  // the locale; more than four decimals round half to even). Throws
  // EConversaoInvalida (see VIZuUtilBase.h) for malformed text and
  // std::overflow_error when out of range.
  static Currency Parse(std::string_view texto);
  static constexpr std::optional<Currency> TryParse(std::string_view texto);

  constexpr std::int64_t Bruto() const { return bruto_; }
  // The nearest double.
  double ToDouble() const;
  // Shortest exact text with '.' as decimal point: "1.005", "-3", "0.0001".
  std::string Texto() const;

  constexpr bool EhZero() const { return bruto_ == 0; }

  friend constexpr auto operator<=>(Currency, Currency) = default;
  friend constexpr bool operator==(Currency, Currency) = default;

  constexpr Currency operator-() const {
    if (bruto_ == std::numeric_limits<std::int64_t>::min()) Estouro();
    return DeBruto(-bruto_);
  }
  constexpr Currency operator+() const { return *this; }

  friend constexpr Currency operator+(Currency a, Currency b) {
    std::int64_t r;
    if (__builtin_add_overflow(a.bruto_, b.bruto_, &r)) Estouro();
    return DeBruto(r);
  }
  friend constexpr Currency operator-(Currency a, Currency b) {
    std::int64_t r;
    if (__builtin_sub_overflow(a.bruto_, b.bruto_, &r)) Estouro();
    return DeBruto(r);
  }
  friend constexpr Currency operator*(Currency a, Currency b) {
    __int128 p = static_cast<__int128>(a.bruto_) * b.bruto_;
    return DeBruto128(DividirParEven(p, kEscala));
  }
  // Throws std::domain_error when b is zero.
  friend constexpr Currency operator/(Currency a, Currency b) {
    if (b.bruto_ == 0) DivisaoPorZero();
    __int128 n = static_cast<__int128>(a.bruto_) * kEscala;
    return DeBruto128(DividirParEven(n, b.bruto_));
  }

  constexpr Currency& operator+=(Currency o) { return *this = *this + o; }
  constexpr Currency& operator-=(Currency o) { return *this = *this - o; }
  constexpr Currency& operator*=(Currency o) { return *this = *this * o; }
  constexpr Currency& operator/=(Currency o) { return *this = *this / o; }

 private:
  [[noreturn]] static void Estouro();
  [[noreturn]] static void DivisaoPorZero();

  static constexpr std::int64_t DeInteiro(std::int64_t v) {
    std::int64_t r;
    if (__builtin_mul_overflow(v, kEscala, &r)) Estouro();
    return r;
  }
  static constexpr Currency DeBruto128(__int128 v) {
    if (v > std::numeric_limits<std::int64_t>::max() ||
        v < std::numeric_limits<std::int64_t>::min())
      Estouro();
    return DeBruto(static_cast<std::int64_t>(v));
  }
  // n / d rounded to nearest, ties to even (d != 0).
  static constexpr __int128 DividirParEven(__int128 n, __int128 d) {
    if (d < 0) {
      n = -n;
      d = -d;
    }
    __int128 q = n / d;
    __int128 r = n % d;  // same sign as n
    __int128 dobro = (r < 0 ? -r : r) * 2;
    if (dobro > d || (dobro == d && (q % 2 != 0))) q += (n < 0 ? -1 : 1);
    return q;
  }

  std::int64_t bruto_ = 0;
};

constexpr std::optional<Currency> Currency::TryParse(std::string_view s) {
  std::size_t i = 0;
  bool negativo = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativo = s[i++] == '-';
  __int128 inteiro = 0;
  int digitosInteiros = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digitosInteiros) {
    inteiro = inteiro * 10 + (s[i] - '0');
    if (inteiro > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  }
  __int128 fracao = 0;  // four decimals
  int casas = 0;
  int seguinte = -1;    // fifth decimal
  bool restoNaoZero = false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++casas) {
      int d = s[i] - '0';
      if (casas < 4)
        fracao = fracao * 10 + d;
      else if (casas == 4)
        seguinte = d;
      else if (d != 0)
        restoNaoZero = true;
    }
  }
  if (i != s.size() || digitosInteiros + casas == 0) return std::nullopt;
  for (int c = casas; c < 4; ++c) fracao *= 10;
  __int128 bruto = inteiro * kEscala + fracao;
  if (seguinte > 5 || (seguinte == 5 && (restoNaoZero || bruto % 2 != 0))) ++bruto;
  if (negativo) bruto = -bruto;
  if (bruto > std::numeric_limits<std::int64_t>::max() ||
      bruto < std::numeric_limits<std::int64_t>::min())
    return std::nullopt;
  return DeBruto(static_cast<std::int64_t>(bruto));
}

std::ostream& operator<<(std::ostream& os, Currency c);

namespace literais {
// 1.005_moeda is exactly 1.005 (checked at compile time).
consteval Currency operator""_moeda(const char* texto) {
  std::string_view s(texto);
  auto c = Currency::TryParse(s);
  if (!c) throw "literal de moeda inválido";
  return *c;
}
}  // namespace literais

}  // namespace vizu
