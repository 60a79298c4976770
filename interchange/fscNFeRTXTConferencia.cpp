// What each field of the records that several layout lines describe may
// hold: a CFOP is four digits, a quantity a number, a code one of its list.
// The reader weighs a line against each layout line of its record by these
// tests, so that a line of one revision is never read in another's fields.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interchange/fscNFeRTXTRegistros.h"

namespace vizu::rtxt {

namespace {

bool SoDigitos(std::string_view v) {
  return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits, in one of the lengths given.
auto Digitos(std::initializer_list<std::size_t> tamanhos) {
  const std::vector<std::size_t> t(tamanhos);
  return [t](std::string_view v) {
    return SoDigitos(v) && std::find(t.begin(), t.end(), v.size()) != t.end();
  };
}

auto DigitosAte(std::size_t maximo) {
  return [maximo](std::string_view v) { return SoDigitos(v) && v.size() <= maximo; };
}

auto Lista(std::initializer_list<std::string_view> valores) {
  const std::vector<std::string_view> l(valores);
  return [l](std::string_view v) { return std::find(l.begin(), l.end(), v) != l.end(); };
}

// A decimal as the reader takes it: digits with "." or "," (a thousands
// separator allowed), an optional sign.
bool Numero(std::string_view v) {
  std::size_t i = (v.front() == '-' || v.front() == '+') ? 1 : 0;
  bool digito = false;
  for (; i < v.size(); ++i) {
    if (v[i] >= '0' && v[i] <= '9')
      digito = true;
    else if (v[i] != '.' && v[i] != ',')
      return false;
  }
  return digito;
}

// yyyy-mm-dd, and for a date-time the "T" and the time after it.
bool Data(std::string_view v) {
  return v.size() == 10 && SoDigitos(v.substr(0, 4)) && v[4] == '-' && SoDigitos(v.substr(5, 2)) &&
         v[7] == '-' && SoDigitos(v.substr(8, 2));
}

// What may follow the time: fractions of a second, then nothing, "Z" or
// an offset "+hh:mm" / "-hh:mm".
bool ZonaDaHora(std::string_view v) {
  if (!v.empty() && v.front() == '.') {
    std::size_t n = 1;
    while (n < v.size() && v[n] >= '0' && v[n] <= '9') ++n;
    if (n == 1) return false;
    v.remove_prefix(n);
  }
  if (v.empty() || v == "Z") return true;
  return v.size() == 6 && (v[0] == '+' || v[0] == '-') && SoDigitos(v.substr(1, 2)) &&
         v[3] == ':' && SoDigitos(v.substr(4, 2));
}

bool DataHora(std::string_view v) {
  return v.size() >= 19 && Data(v.substr(0, 10)) && v[10] == 'T' && SoDigitos(v.substr(11, 2)) &&
         v[13] == ':' && SoDigitos(v.substr(14, 2)) && v[16] == ':' && SoDigitos(v.substr(17, 2)) &&
         ZonaDaHora(v.substr(19));
}

bool GTIN(std::string_view v) { return v == "SEM GTIN" || Digitos({8, 12, 13, 14})(v); }

// A benefit code: 8 or 10 characters without blanks, or the text for none.
bool CodigoBeneficio(std::string_view v) {
  return v == "SEM CBENEF" ||
         ((v.size() == 8 || v.size() == 10) && v.find(' ') == std::string_view::npos);
}

using TTeste = std::function<bool(std::string_view)>;

const std::unordered_map<std::string_view, TTeste>& Testes() {
  static const std::unordered_map<std::string_view, TTeste> t = [] {
    std::unordered_map<std::string_view, TTeste> m;
    auto numeros = {"QCOM", "VUNCOM", "VPROD", "QTRIB", "VUNTRIB", "VFRETE", "VSEG", "VDESC",
                    "VOUTRO", "VPAG", "VTROCO", "PDEVOL", "VIPIDEVOL", "PREDUTOR"};
    for (std::string_view n : numeros) m[n] = Numero;
    for (std::string_view n : {"DHEMI", "DHSAIENT", "DHCONT"}) m[n] = DataHora;
    m["DPREVENTREGA"] = Data;
    // identification
    m["CUF"] = Digitos({2});
    m["CNF"] = DigitosAte(8);
    m["MOD"] = Lista({"55", "65"});
    m["SERIE"] = DigitosAte(3);
    m["NNF"] = DigitosAte(9);
    m["TPNF"] = Lista({"0", "1"});
    m["IDDEST"] = Lista({"1", "2", "3"});
    m["CMUNFG"] = Digitos({7});
    m["CMUNFGIBS"] = Digitos({7});
    m["TPIMP"] = Lista({"0", "1", "2", "3", "4", "5"});
    m["TPEMIS"] = Lista({"1", "2", "3", "4", "5", "6", "7", "9"});
    m["CDV"] = Digitos({1});
    m["TPAMB"] = Lista({"1", "2"});
    m["FINNFE"] = Lista({"1", "2", "3", "4", "5", "6"});
    m["TPNFDEBITO"] = Digitos({2});
    m["TPNFCREDITO"] = Digitos({2});
    m["INDFINAL"] = Lista({"0", "1"});
    m["INDPRES"] = Lista({"0", "1", "2", "3", "4", "5", "9"});
    m["INDINTERMED"] = Lista({"0", "1"});
    m["PROCEMI"] = Lista({"0", "1", "2", "3"});
    m["TPENTEGOV"] = Lista({"1", "2", "3", "4"});
    m["TPOPERGOV"] = Lista({"1", "2"});
    // product
    m["CEAN"] = GTIN;
    m["CEANTRIB"] = GTIN;
    m["NCM"] = Digitos({2, 8});
    m["CBENEF"] = CodigoBeneficio;
    m["EXTIPI"] = Digitos({2, 3});
    m["CFOP"] = Digitos({4});
    m["INDTOT"] = Lista({"0", "1"});
    m["INDBEMMOVELUSADO"] = Lista({"1"});
    m["NITEMPED"] = DigitosAte(6);
    m["NFCI"] = [](std::string_view v) { return v.size() == 36; };
    m["INDESCALA"] = Lista({"S", "N"});
    m["CNPJFAB"] = Digitos({14});
    m["CEST"] = Digitos({7});
    // payment
    m["INDPAG"] = Lista({"0", "1"});
    m["TPAG"] = Digitos({2});
    m["CNPJ"] = Digitos({14});
    m["TBAND"] = Digitos({2});
    m["TPINTEGRA"] = Digitos({1});
    m["CARD"] = Digitos({1});
    return m;
  }();
  return t;
}

}  // namespace

bool ConversaoRecusaValorQueNaoConvem(std::string_view tag) {
  // Numbers, date-times and the codes that the record's rows convert by
  // their tables: a value that does not suit them fails the conversion.
  static constexpr std::string_view recusados[] = {
      "QCOM",  "VUNCOM", "VPROD",   "QTRIB",    "VUNTRIB", "VFRETE",   "VSEG",     "VDESC",
      "VOUTRO", "VPAG",  "VTROCO",  "PDEVOL",   "VIPIDEVOL", "DHEMI",  "DHSAIENT", "DHCONT",
      "TPNF",  "IDDEST", "TPIMP",   "TPEMIS",   "TPAMB",   "FINNFE",   "INDFINAL", "INDPRES",
      "INDINTERMED", "PROCEMI", "INDTOT", "INDESCALA", "INDPAG", "TPAG", "TBAND", "TPINTEGRA",
      "CARD"};
  return std::find(std::begin(recusados), std::end(recusados), tag) != std::end(recusados);
}

std::optional<bool> ValorConvemAoCampo(std::string_view tag, std::string_view valor) {
  const auto& t = Testes();
  const auto it = t.find(tag);
  if (it == t.end() || valor.empty()) return std::nullopt;
  return it->second(valor);
}

}  // namespace vizu::rtxt
