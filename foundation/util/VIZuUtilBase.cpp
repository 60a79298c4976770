/*
 * Converts between numbers and text: it parses decimals with '.' or ',' as the point, writes
 * doubles by Delphi-style masks, by a fixed count of decimals or in a general form, and converts
 * bytes to and from hexadecimal. Every written number goes through DigitosDe (15 significant
 * digits) and then half-away-from-zero rounding. Arredondar does that rounding for the mask path,
 * and FormatarCasasFixas repeats both steps on stack buffers for "0.00"-style masks. Bad input
 * raises EConversaoInvalida, which the OuPadrao and Tentar variants catch. Published properties
 * are setters looked up by their upper-cased name.
 */
#include "foundation/util/VIZuUtilBase.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace vizu {

namespace {

// The message quotes the caller's text as given, not the normalised form that failed to parse.
[[noreturn]] void ErroNumero(std::string_view texto) {
  throw EConversaoInvalida("'" + std::string(texto) + "' não é um valor de ponto flutuante válido");
}

// Reads "[+-]digits[.digits][(e|E)[+-]digits]" (at least one digit in the
// mantissa) with '.' as decimal point; nothing else.
bool LerDecimalPonto(std::string_view s, double& r) {
  // The grammar is checked by hand; from_chars then only converts. Example "-1.5e2":
  // inicioMantissa is 1, t is "1.5e2", v is 150 and r is -150.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t inicioMantissa = i;
  bool digito = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digito = true;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digito = true;
  }
  // A sign or point alone ("+", ".") has no mantissa digit and fails; ".5" and "5." pass.
  if (!digito) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool exp = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, exp = true;
    // "1e" and "1e+" fail: an exponent needs at least one digit.
    if (!exp) return false;
  }
  if (i != s.size()) return false;
  std::string t(s.substr(inicioMantissa));
  double v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // A value outside double's range (such as "1e999") gives result_out_of_range and so fails.
  if (ec != std::errc() || p != t.data() + t.size()) return false;
  r = (inicioMantissa == 1 && s[0] == '-') ? -v : v;
  return true;
}

// ---- Decimal digits of a double -------------------------------------------------

// A finite non-negative value as decimal digits: value = 0.d1d2d3... x 10^exp.
struct Digitos {
  std::string d;  // no leading zeros; empty for zero
  int exp = 0;    // position of the decimal point relative to d's start
};

// The value's decimal form with 15 significant digits: the precision a
// double carries, so a decimal input such as 1.005 keeps its last 5.
Digitos DigitosDe(double v) {
  // Zero returns empty digits with exp 0; callers test d.empty() for it.
  Digitos r;
  if (v == 0) return r;
  char buf[64];
  // With 14 digits after the point, 1.005 becomes "1.00500000000000e+00", giving d "1005" and exp
  // 1, which means 0.1005 x 10^1.
  auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
  (void)ec;
  std::string_view s(buf, static_cast<std::size_t>(fim - buf));
  std::size_t e = s.find('e');
  for (std::size_t i = 0; i < e; ++i)
    if (s[i] != '.') r.d += s[i];
  int expoente = 0;
  // The '+' of the exponent is skipped because from_chars rejects it; a '-' is kept. For example,
  // 0.00123 gives exponent -3 and exp -2.
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), expoente);
  r.exp = expoente + 1;
  while (!r.d.empty() && r.d.back() == '0') r.d.pop_back();
  return r;
}

// Rounds half away from zero keeping `casas` decimals; returns integer
// digits (no leading zeros, may be empty) and exactly `casas` decimals.
void Arredondar(const Digitos& g, int casas, std::string& inteiro, std::string& fracao) {
  // All digits as a string with the point at position exp.
  std::string todos;
  int pontoEm = g.exp;
  // A negative exponent is turned into leading zeros so the point sits at position 0. For example,
  // 0.00123 gives "00123".
  if (pontoEm < 0) {
    todos.assign(static_cast<std::size_t>(-pontoEm), '0');
    todos += g.d;
    pontoEm = 0;
  } else {
    todos = g.d;
    if (static_cast<int>(todos.size()) < pontoEm) todos.append(pontoEm - todos.size(), '0');
  }
  int necessario = pontoEm + casas;
  if (static_cast<int>(todos.size()) < necessario + 1) todos.append(necessario + 1 - todos.size(), '0');
  bool sobe = todos[necessario] >= '5';
  todos.resize(necessario);
  if (sobe) {
    int i = necessario - 1;
    while (i >= 0 && todos[i] == '9') todos[i--] = '0';
    if (i >= 0) {
      ++todos[i];
    } else {
      // The carry ran past every digit ("999" to "000"), so a new leading 1 is added and the point
      // moves one place right.
      todos.insert(0, 1, '1');
      ++pontoEm;
    }
  }
  inteiro = todos.substr(0, pontoEm);
  fracao = todos.substr(pontoEm);
  std::size_t nz = inteiro.find_first_not_of('0');
  // An integer part made only of zeros becomes empty; callers pad it back to their minimum.
  inteiro = nz == std::string::npos ? std::string() : inteiro.substr(nz);
}

// ---- Mask formatting -------------------------------------------------------------

std::vector<std::string> SecoesDaMascara(std::string_view m) {
  // Splits at ';' outside quotes and keeps the quotes in the section text. The result always has
  // at least one section, and ";;" yields empty ones.
  std::vector<std::string> secoes(1);
  char aspas = 0;
  for (char c : m) {
    if (aspas) {
      if (c == aspas) aspas = 0;
    } else if (c == '"' || c == '\'') {
      aspas = c;
    } else if (c == ';') {
      secoes.emplace_back();
      continue;
    }
    secoes.back() += c;
  }
  return secoes;
}

std::string FormatoGeral(double v, char decimal) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  Digitos g = DigitosDe(v);
  if (g.d.empty()) return "0";
  std::string r = v < 0 ? "-" : "";
  // Scientific form is used above 15 integer digits or below 1e-5. For example, 1.5e20 has d "15"
  // and exp 21, giving "1,5E20" with ',' as decimal.
  if (g.exp > 15 || std::fabs(v) < 0.00001) {
    r += g.d[0];
    if (g.d.size() > 1) r += decimal + g.d.substr(1);
    r += 'E' + std::to_string(g.exp - 1);
    return r;
  }
  // Magnitudes below 1 get "0", the point and -exp zeros: 0.05 has exp -1 and gives "0,05".
  if (g.exp <= 0) {
    r += '0';
    r += decimal;
    r.append(static_cast<std::size_t>(-g.exp), '0');
    r += g.d;
  } else {
    std::string d = g.d;
    if (static_cast<int>(d.size()) < g.exp) d.append(g.exp - d.size(), '0');
    r += d.substr(0, g.exp);
    if (static_cast<int>(d.size()) > g.exp) r += decimal + d.substr(g.exp);
  }
  return r;
}

// Formats by a mask (Delphi FormatFloat rules); milhar == 0 writes no
// thousands separator.
std::string FormatarPorMascara(double valor, std::string_view mascara, char decimal, char milhar) {
  if (std::isnan(valor)) return "NAN";
  if (std::isinf(valor)) return valor < 0 ? "-INF" : "INF";
  std::vector<std::string> secoes = SecoesDaMascara(mascara);
  std::string secao = secoes[0];
  bool sinal = valor < 0;
  // A non-empty second section formats negatives; its own text carries any sign, so no '-' is
  // added.
  if (valor < 0 && secoes.size() > 1 && !secoes[1].empty()) {
    secao = secoes[1];
    sinal = false;
  }

  // Analysis of the section.
  int phInteiros = 0, primeiroZeroInteiro = -1, phDecimais = 0, ultimoZeroDecimal = 0;
  bool temPonto = false, agrupar = false, cientifico = false, expSinal = false;
  int digitosExp = 0;
  {
    char aspas = 0;
    for (std::size_t i = 0; i < secao.size(); ++i) {
      char c = secao[i];
      if (aspas) {
        if (c == aspas) aspas = 0;
        continue;
      }
      if (c == '"' || c == '\'') {
        aspas = c;
      } else if (cientifico) {
        continue;
      } else if (c == '0' || c == '#') {
        if (!temPonto) {
          if (c == '0' && primeiroZeroInteiro < 0) primeiroZeroInteiro = phInteiros;
          ++phInteiros;
        } else {
          ++phDecimais;
          if (c == '0') ultimoZeroDecimal = phDecimais;
        }
      } else if (c == '.' && !temPonto) {
        temPonto = true;
      } else if (c == ',' && !temPonto) {
        agrupar = true;
      } else if ((c == 'E' || c == 'e') && i + 1 < secao.size() &&
                 (secao[i + 1] == '+' || secao[i + 1] == '-')) {
        cientifico = true;
        expSinal = secao[i + 1] == '+';
        // The '0's after "E+" or "E-" set the least width of the exponent.
        for (std::size_t j = i + 2; j < secao.size() && secao[j] == '0'; ++j) ++digitosExp;
      }
    }
  }
  // Integer digits from the first '0' on are required: "#,##0" keeps at least one.
  int minInteiros = primeiroZeroInteiro < 0 ? 0 : phInteiros - primeiroZeroInteiro;

  Digitos g = DigitosDe(valor);
  int expoente = 0;
  // Scientific masks move the point so that the integer placeholders hold the leading digits. For
  // example, 12345 with "0.00E+00" has g.exp 5, so expoente is 4, and the result is "1.23E+04".
  if (cientifico && !g.d.empty()) {
    int noInteiro = phInteiros > 0 ? phInteiros : 1;
    expoente = g.exp - noInteiro;
    g.exp = noInteiro;
  }
  std::string inteiro, fracao;
  Arredondar(g, phDecimais, inteiro, fracao);
  if (cientifico && static_cast<int>(inteiro.size()) > (phInteiros > 0 ? phInteiros : 1)) {
    // Rounding carried into a new digit: 9.99E+00 -> 1.00E+01.
    ++expoente;
    fracao = inteiro.back() + fracao;
    fracao.pop_back();
    inteiro.pop_back();
  }
  // Only the trailing zeros that fall on '#' decimals are dropped; decimals up to the last '0'
  // stay.
  while (static_cast<int>(fracao.size()) > ultimoZeroDecimal && !fracao.empty() && fracao.back() == '0')
    fracao.pop_back();
  // This test comes after rounding, so -0.001 with "0.00" writes "0.00", not "-0.00".
  if (inteiro.find_first_not_of('0') == std::string::npos &&
      fracao.find_first_not_of('0') == std::string::npos) {
    sinal = false;  // no "-0,00"
    // The recursion stops after one level: the zero section holds no unquoted ';', so it splits
    // into only one section.
    if (secoes.size() > 2 && !secoes[2].empty() && !cientifico) {
      // Zero section, formatted as zero.
      return FormatarPorMascara(0.0, secoes[2], decimal, milhar);
    }
  }
  if (static_cast<int>(inteiro.size()) < minInteiros) inteiro.insert(0, minInteiros - inteiro.size(), '0');

  std::string r;
  if (sinal) r += '-';
  int totalInteiros = static_cast<int>(inteiro.size());
  // A separator follows a digit whenever a positive multiple of 3 digits remains to its right:
  // "1234567" becomes "1.234.567".
  auto emitirDigitoInteiro = [&](int indice) {  // indice in `inteiro`
    r += inteiro[indice];
    int restantes = totalInteiros - 1 - indice;
    if (agrupar && milhar && restantes > 0 && restantes % 3 == 0) r += milhar;
  };
  int ph = 0, phDec = 0;
  bool pontoEscrito = false, expoenteEscrito = false;
  char aspas = 0;
  for (std::size_t i = 0; i < secao.size(); ++i) {
    char c = secao[i];
    if (aspas) {
      if (c == aspas)
        aspas = 0;
      else
        r += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      aspas = c;
    } else if (expoenteEscrito && (c == '0' || c == '#' || c == '.' || c == ',')) {
      // After the exponent nothing is a placeholder any more (the analysis
      // above counted none there): such characters write nothing.
    } else if ((c == '0' || c == '#') && !pontoEscrito) {
      // Placeholders are matched to digits from the right. For example, "12345" with "#,##0"
      // writes the extra "1" at the first placeholder and then 2, 3, 4, 5, giving "12.345". A '#'
      // with no digit left writes nothing.
      int direita = phInteiros - 1 - ph;  // digits to the right among placeholders
      if (ph == 0) {
        // The first placeholder also writes the digits that have none.
        for (int k = 0; k < totalInteiros - phInteiros; ++k) emitirDigitoInteiro(k);
      }
      int indice = totalInteiros - 1 - direita;
      if (indice >= 0 && direita < totalInteiros) emitirDigitoInteiro(indice);
      ++ph;
    } else if (c == '.' && !pontoEscrito) {
      pontoEscrito = true;
      // A mask with no integer placeholders, such as ".00", writes the integer digits at the
      // point.
      if (phInteiros == 0 && totalInteiros > 0) {
        for (int k = 0; k < totalInteiros; ++k) emitirDigitoInteiro(k);
      }
      // The decimal character is left out when trimming removed every fraction digit.
      if (!fracao.empty()) r += decimal;
    } else if ((c == '0' || c == '#') && pontoEscrito) {
      if (phDec < static_cast<int>(fracao.size())) r += fracao[phDec];
      ++phDec;
    } else if (c == ',') {
      // grouping flag, not written
    } else if ((c == 'E' || c == 'e') && cientifico && i + 1 < secao.size() &&
               (secao[i + 1] == '+' || secao[i + 1] == '-')) {
      r += c;
      if (expoente < 0)
        r += '-';
      else if (expSinal)
        r += '+';
      std::string e = std::to_string(std::abs(expoente));
      if (static_cast<int>(e.size()) < digitosExp) e.insert(0, digitosExp - e.size(), '0');
      r += e;
      // Skips the exponent's sign and its '0' characters, which the exponent written above
      // replaces.
      i += 1 + static_cast<std::size_t>(digitosExp);
      expoenteEscrito = true;
    } else {
      r += c;
    }
  }
  return r;
}

}  // namespace

// ---- Reading -----------------------------------------------------------------------

double DecimalDeTexto(std::string_view texto) {
  // Example "1.234,56" becomes "1234.56". "1,234" reads as 1.234, because the last separator
  // always counts as the decimal point.
  std::string s = Aparar(texto);
  // The last "." or "," is the decimal point; the earlier ones are dropped.
  std::size_t ultimo = s.find_last_of(".,");
  std::string t;
  t.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '.' || s[i] == ',') {
      if (i == ultimo) t += '.';
    } else {
      t += s[i];
    }
  }
  double r = 0;
  if (!LerDecimalPonto(t, r)) ErroNumero(texto);
  return r;
}

double DecimalDeTextoOuPadrao(std::string_view texto, double padrao) {
  // An empty text gives padrao; text that is not a number also gives padrao, through the caught
  // exception.
  if (texto.empty()) return padrao;
  try {
    return DecimalDeTexto(texto);
  } catch (const EConversaoInvalida&) {
    return padrao;
  }
}

// Inserts a point before the last `casas` digits, padding with zeros when the text is shorter. For
// example, "12345" with 2 gives 123.45. The error message quotes the digits as given.
double DecimalComCasasImplicitas(std::string_view digitos, int casas) {
  std::string s(digitos);
  if (casas > 0) {
    int n = TamanhoTexto(s);
    if (n < casas) s = ZerosAEsquerda(s, casas);
    n = TamanhoTexto(s);
    s = Copiar(s, 1, n - casas) + "." + Copiar(s, n - casas + 1, casas);
  }
  double r = 0;
  if (!LerDecimalPonto(Aparar(s), r)) ErroNumero(digitos);
  return r;
}

// ---- Writing -----------------------------------------------------------------------

std::string MascaraDecimais(int casas, bool milhar) {
  // The leading ',' only turns grouping on: (2, true) gives ",0.00".
  if (casas <= 0) return "0";
  return std::string(milhar ? "," : "") + "0." + std::string(static_cast<std::size_t>(casas), '0');
}

std::string DecimalFormatadoBr(double valor, std::string_view mascara) {
  // The default mask uses ',' as decimal and '.' for thousands: 1234.5 gives "1.234,50".
  if (mascara.empty()) mascara = ",0.00";
  return FormatarPorMascara(valor, mascara, ',', '.');
}

std::string DecimalFormatadoPorMascara(int indiceMascara, double valor) {
  static constexpr std::string_view kMascaras[] = {
      "#,##0.00",         "#,###,##0.00",         "###,###,##0.00",
      "#,###,###,##0.00", "#,###,###,###,##0.00", "###,###,###,###,##0.00",
      ",0.000",           ",0.0000",              "#00%"};
  std::string_view m;
  // An index outside 0..8 leaves the mask empty, so the default ",0.00" applies. "#00%" writes '%'
  // literally and does not multiply the value by 100.
  if (indiceMascara >= 0 && indiceMascara < 9) m = kMascaras[indiceMascara];
  return DecimalFormatadoBr(valor, m);
}

namespace {

// Decimals of a mask "0", "0.0", "0.00", ...; -1 for any other mask.
int CasasDaMascaraFixa(std::string_view m) {
  // "0" gives 0 and "0.000" gives 3; "0.", "#0.0" and "0.0#" give -1.
  if (m.empty() || m[0] != '0') return -1;
  if (m.size() == 1) return 0;
  if (m[1] != '.' || m.size() == 2) return -1;
  for (std::size_t i = 2; i < m.size(); ++i)
    if (m[i] != '0') return -1;
  return static_cast<int>(m.size() - 2);
}

// What FormatarPorMascara gives for such a mask, without reading the mask:
// the sign (not for a value that rounds to zero), at least one integer digit,
// and with decimals the decimal character and exactly `casas` digits.
std::string FormatarCasasFixas(double valor, int casas, char decimal) {
  if (std::isnan(valor)) return "NAN";
  if (std::isinf(valor)) return valor < 0 ? "-INF" : "INF";
  // The same steps as DigitosDe and Arredondar (15 significant digits, then
  // half away from zero at `casas` decimals), on a buffer of the stack.
  char digitos[32];
  int nDigitos = 0, expoente = 0;
  if (valor != 0) {
    char buf[64];
    auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::scientific, 14);
    (void)ec;
    const char* p = buf;
    for (; p < fim && *p != 'e'; ++p)
      if (*p != '.') digitos[nDigitos++] = *p;
    ++p;  // 'e'
    // The exponent of to_chars always carries a sign, so the sign character is read and then
    // skipped.
    const bool negativo = *p == '-';
    ++p;  // sign
    for (; p < fim; ++p) expoente = expoente * 10 + (*p - '0');
    expoente = (negativo ? -expoente : expoente) + 1;
    while (nDigitos > 0 && digitos[nDigitos - 1] == '0') --nDigitos;
  }
  // All digits with the point at `ponto`; room for the largest exponents.
  char todos[720];
  int n = 0, ponto = expoente;
  if (ponto < 0) {
    for (int k = 0; k < -ponto; ++k) todos[n++] = '0';
    ponto = 0;
  }
  for (int k = 0; k < nDigitos; ++k) todos[n++] = digitos[k];
  while (n < ponto) todos[n++] = '0';
  const int necessario = ponto + casas;
  while (n < necessario + 1) todos[n++] = '0';
  const bool sobe = todos[necessario] >= '5';
  n = necessario;
  int inicio = 1;  // todos[0] is kept free for a carry out of the first digit
  std::memmove(todos + 1, todos, static_cast<std::size_t>(n));
  if (sobe) {
    int i = n;
    while (i >= 1 && todos[i] == '9') todos[i--] = '0';
    if (i >= 1) {
      ++todos[i];
    } else {
      todos[0] = '1';
      inicio = 0;
      ++ponto;
    }
  }
  const char* inteiro = todos + inicio;
  int nInteiro = ponto;
  // fracao is set before leading zeros are skipped, so it still starts right after the `ponto`
  // integer digits.
  const char* fracao = inteiro + ponto;
  while (nInteiro > 0 && *inteiro == '0') {
    ++inteiro;
    --nInteiro;
  }
  // A value that rounds to zero drops its sign: -0.004 with 2 decimals gives "0.00".
  bool zero = nInteiro == 0;
  for (int k = 0; zero && k < casas; ++k) zero = fracao[k] == '0';
  std::string r;
  r.reserve(static_cast<std::size_t>(nInteiro + casas + 3));
  if (valor < 0 && !zero) r += '-';
  if (nInteiro == 0)
    r += '0';
  else
    r.append(inteiro, static_cast<std::size_t>(nInteiro));
  if (casas > 0) {
    r += decimal;
    r.append(fracao, static_cast<std::size_t>(casas));
  }
  return r;
}

}  // namespace

std::string DecimalEmTexto(double valor, std::string_view mascara, char decimal) {
  if (mascara.empty()) return FormatoGeral(valor, decimal);
  // The writer's masks take the short way.
  if (const int casas = CasasDaMascaraFixa(mascara); casas >= 0 && casas <= 20)
    return FormatarCasasFixas(valor, casas, decimal);
  // This path never groups thousands, because milhar is passed as 0.
  return FormatarPorMascara(valor, mascara, decimal, 0);
}

std::string InteiroComZeros(std::int64_t valor, int largura) { return ZerosAEsquerdaInt(valor, largura); }

// ---- Hexadecimal -------------------------------------------------------------------

namespace {
int ValorHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

AnsiString HexParaBytes(std::string_view texto) {
  std::string s = Aparar(texto);
  AnsiString r;
  r.reserve(s.size() / 2);
  // Characters are read in pairs, so an odd last character is ignored: "ABC" gives a single byte.
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
    int a = ValorHex(s[i]), b = ValorHex(s[i + 1]);
    if (a < 0 || b < 0)
      throw EConversaoInvalida("'" + s.substr(i, 2) + "' não é um valor hexadecimal válido");
    r += static_cast<char>(a * 16 + b);
  }
  return r;
}

bool TentarHexParaBytes(std::string_view texto, AnsiString& bytes) {
  // Cleared first, so a failed conversion leaves bytes empty.
  bytes.clear();
  try {
    bytes = HexParaBytes(texto);
    return true;
  } catch (const EConversaoInvalida&) {
    return false;
  }
}

std::string BytesParaHex(std::string_view bytes) {
  static constexpr char kDigitos[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    // The high nibble comes first, in upper-case digits.
    r += kDigitos[b >> 4];
    r += kDigitos[b & 15];
  }
  return r;
}

AnsiString DecodificarEscapesHex(std::string_view texto) {
  AnsiString s = TextoParaAnsi(texto);
  std::size_t p = s.find("\\x");
  // Each distinct valid escape is replaced everywhere in one pass. The search then resumes one
  // byte after the decoded byte. A "\x" not followed by two hex digits is skipped along with the
  // next two characters.
  while (p != std::string::npos) {
    if (p + 3 < s.size() && ValorHex(s[p + 2]) >= 0 && ValorHex(s[p + 3]) >= 0) {
      const std::string escape = s.substr(p, 4);
      const char byte = static_cast<char>(ValorHex(s[p + 2]) * 16 + ValorHex(s[p + 3]));
      // Every occurrence of this escape in the whole text, in one pass that
      // builds the new text (replacing each in place made a text with many
      // escapes quadratic).
      AnsiString novo;
      novo.reserve(s.size());
      std::size_t de = 0;
      for (std::size_t q = s.find(escape); q != std::string::npos; q = s.find(escape, q + 4)) {
        novo.append(s, de, q - de);
        novo += byte;
        de = q + 4;
      }
      novo.append(s, de, std::string::npos);
      s = std::move(novo);
      p = s.find("\\x", p + 1);
    } else {
      p = s.find("\\x", p + 4);
    }
  }
  return s;
}

// ---- Properties --------------------------------------------------------------------

void TPropriedadesPublicadas::PublicarPropriedade(std::string_view nome, Setter setter) {
  // Names are upper-cased so lookups ignore ASCII case; publishing a name again replaces its
  // setter.
  propriedades_[MaiusculasASCII(nome)] = std::move(setter);
}

void AtribuirPropriedadePublicada(TPropriedadesPublicadas* objeto, std::string_view nome,
                                  std::string_view valor) {
  // A null object or an unknown name does nothing.
  if (!objeto) return;
  auto it = objeto->propriedades_.find(MaiusculasASCII(nome));
  if (it != objeto->propriedades_.end()) it->second(valor);
}

std::int32_t InteiroDeTexto(std::string_view texto) {
  std::string t = Aparar(texto);
  std::string_view v = t;
  // '+' is removed because from_chars rejects it. A value outside the int32 range gives an error
  // code and raises the exception.
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  std::int32_t r = 0;
  auto [fim, ec] = std::from_chars(v.data(), v.data() + v.size(), r);
  if (v.empty() || ec != std::errc() || fim != v.data() + v.size())
    throw EConversaoInvalida("'" + std::string(texto) + "' não é um valor inteiro válido");
  return r;
}

}  // namespace vizu
