// Value forms, escape and section names of the NF-e INI format (see
// NFeIniCampos.h). Numbers and dates have one fixed form, so a text written
// on one machine reads the same on any other, whatever its locale.
#include "interchange/NFeIniCampos.h"

#include <charconv>
#include <limits>

#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilDateTime.h"

namespace vizu::ini {

namespace {
constexpr std::string_view kFormatoData = "dd/mm/yyyy";
constexpr std::string_view kFormatoDataHora = "dd/mm/yyyy hh:nn:ss";
}  // namespace

std::string DecimalIni(double valor) { return DecimalEmTexto(valor, "", '.'); }

std::string DataIni(TDateTime valor, bool comHora) {
  // A zero time part writes only the date, even when comHora asks for the time.
  const bool meiaNoite = TimeOf(valor) == 0;
  return DataHoraFormatada(valor, comHora && !meiaNoite ? kFormatoDataHora : kFormatoData);
}

TDateTime LerDataIni(std::string_view texto) {
  // The time is optional, and a text without seconds reads as well.
  for (std::string_view formato : {kFormatoDataHora, std::string_view("dd/mm/yyyy hh:nn")}) {
    try {
      return DataHoraDeTexto(texto, formato);
    } catch (const EConversaoInvalida&) {
    }
  }
  // Both forms failed, so the first form is tried again outside any try and its EConversaoInvalida
  // reaches the caller.
  return DataHoraDeTexto(texto, kFormatoDataHora);
}

Currency LerMoedaIni(std::string_view texto, Currency padrao) {
  const double v = DecimalDeTextoOuPadrao(texto, padrao.ToDouble());
  // A four-place field holds about 9.2e14; anything else is no number here.
  if (!std::isfinite(v) || std::fabs(v) >= 9e14) return padrao;
  return Currency::FromDouble(v);
}

// The sign is read first, then an optional 0x prefix: "-0x1F" strips "-", reads "1F" in base 16 as
// 31 and gives -31.
bool LerInteiroIni(std::string_view texto, int& valor) {
  std::string_view s = texto;
  bool negativo = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negativo = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // The size() > 2 test keeps a bare "0x" in base 10, where from_chars stops at "x" and the text
  // is refused.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // A second sign, as in "+-5" or "0x-5", is refused here because from_chars would take a leading
  // "-" itself.
  if (s.empty() || s[0] == '-' || s[0] == '+') return false;
  long long v = 0;
  auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || fim != s.data() + s.size()) return false;
  if (negativo) v = -v;
  // The range is checked after the sign is applied, so "-2147483648" reads while "2147483648"
  // returns false.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  valor = static_cast<int>(v);
  return true;
}

std::string EscaparValorIni(std::string_view valor) {
  std::string r;
  r.reserve(valor.size());
  for (char c : valor) {
    switch (c) {
      case '\r': r += "\\0D"; break;
      case '\n': r += "\\0A"; break;
      case '[': r += "\\5B"; break;
      case '\\': r += "\\5C"; break;
      default: r += c;
    }
  }
  return r;
}

std::string DesescaparValorIni(std::string_view valor) {
  if (valor.find('\\') == std::string_view::npos) return std::string(valor);
  std::string r;
  r.reserve(valor.size());
  for (std::size_t i = 0; i < valor.size(); ++i) {
    // Only a backslash with two characters after it is decoded, in either case ("\0a" too); an
    // unknown code, or a backslash near the end, is kept as it stands.
    if (valor[i] == '\\' && i + 2 < valor.size()) {
      const std::string codigo = MaiusculasASCII(valor.substr(i + 1, 2));
      char c = 0;
      if (codigo == "0D") c = '\r';
      else if (codigo == "0A") c = '\n';
      else if (codigo == "5B") c = '[';
      else if (codigo == "5C") c = '\\';
      if (c != 0) {
        r += c;
        i += 2;
        continue;
      }
    }
    r += valor[i];
  }
  return r;
}

// With base "det", the counter {5, 3} gives "det005"; {1000, 3} does not fit its width and gives
// "det_1000".
std::string NomeSecao(std::string_view base, std::initializer_list<TContador> contadores) {
  bool cabe = true;
  for (const auto& c : contadores)
    if (std::to_string(c.valor).size() > static_cast<std::size_t>(c.largura)) cabe = false;
  std::string r(base);
  for (const auto& c : contadores)
    r += cabe ? InteiroComZeros(c.valor, c.largura) : "_" + std::to_string(c.valor);
  return r;
}

}  // namespace vizu::ini
