/*
 * Out-of-line parts of Currency: the throwing helpers, parsing that tells overflow apart from
 * malformed text, conversion to and from double through decimal text, and printing.
 */
#include "foundation/base/Currency.h"

#include <charconv>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <system_error>

#include "foundation/util/VIZuUtilBase.h"

namespace vizu {

void Currency::Estouro() { throw std::overflow_error("Valor fora do intervalo de Currency"); }

void Currency::DivisaoPorZero() { throw std::domain_error("Divisão de Currency por zero"); }

Currency Currency::Parse(std::string_view texto) {
  auto c = TryParse(texto);
  if (c) return *c;
  // Distinguish a well-formed but too large value from malformed text.
  std::size_t i = (!texto.empty() && (texto[0] == '+' || texto[0] == '-')) ? 1 : 0;
  // forma starts false for empty text or a lone sign, so those reach the malformed-text error.
  bool temDigito = false, forma = i < texto.size();
  bool ponto = false;
  for (; i < texto.size(); ++i) {
    char ch = texto[i];
    if (ch >= '0' && ch <= '9') {
      temDigito = true;
    } else if (ch == '.' && !ponto) {
      ponto = true;
    } else {
      forma = false;
      break;
    }
  }
  // Text of digits with at most one point and at least one digit can only have failed TryParse by
  // range.
  if (forma && temDigito) Estouro();
  throw EConversaoInvalida("'" + std::string(texto) + "' não é um valor válido");
}

Currency Currency::FromDouble(double valor) {
  if (std::isnan(valor)) throw std::invalid_argument("Currency de um valor que não é número");
  // 922337203685477.5808 is one ten-thousandth past the largest raw count (2^63-1
  // ten-thousandths), so no larger magnitude reaches formatting.
  if (std::isinf(valor) || std::fabs(valor) >= 922337203685477.5808) Estouro();
  // The shortest text that reads back as the same double is the decimal the
  // value stands for; rounding that text avoids binary-representation errors.
  char buf[64];
  auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed);
  if (ec != std::errc()) Estouro();
  // Parse rounds half to even at the fourth decimal: "2.00005" becomes 2, "2.00015" becomes
  // 2.0002.
  return Parse(std::string_view(buf, static_cast<std::size_t>(fim - buf)));
}

double Currency::ToDouble() const {
  // "<raw>e-4" read by from_chars is the correctly rounded nearest double.
  char buf[48];
  // An int64 needs at most 20 characters, leaving room for the suffix: raw 12345 becomes
  // "12345e-4", read back as 1.2345.
  auto [fim, ec] = std::to_chars(buf, buf + 40, bruto_);
  (void)ec;
  *fim++ = 'e';
  *fim++ = '-';
  *fim++ = '4';
  double r = 0;
  std::from_chars(buf, fim, r);
  return r;
}

std::string Currency::Texto() const {
  // Unsigned negation handles the most negative raw count, whose int64 negation would overflow.
  unsigned long long m = bruto_ < 0 ? 0ULL - static_cast<unsigned long long>(bruto_)
                                    : static_cast<unsigned long long>(bruto_);
  std::string r = std::to_string(m / kEscala);
  unsigned long long f = m % kEscala;
  if (f != 0) {
    std::string d = std::to_string(f);
    // Raw 10050 gives whole 1 and remainder 50, padded to "0050", trimmed to "005", so the text is
    // "1.005".
    d.insert(0, 4 - d.size(), '0');
    while (d.back() == '0') d.pop_back();
    r += '.' + d;
  }
  if (bruto_ < 0) r.insert(0, 1, '-');
  return r;
}

std::ostream& operator<<(std::ostream& os, Currency c) { return os << c.Texto(); }

}  // namespace vizu
