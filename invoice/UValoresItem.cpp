// Cents of a sale item: exact integer arithmetic on the ten-thousandths of
// Currency, rounded once by the ABNT rule (ties to the even digit).
#include "invoice/UValoresItem.h"

#include <cmath>
#include <stdexcept>

#include "app/shell/UCamposTela.h"

namespace vizu {

namespace {

// Cents in ten-thousandths.
constexpr __int128 kCentavo = Currency::kEscala / 100;

// n / d rounded to the nearest integer, an exact tie to the even one (the
// ABNT rule when nothing follows the 5); d > 0.
__int128 DividirABNT(__int128 n, __int128 d) {
  const bool negativo = n < 0;
  const __int128 a = negativo ? -n : n;
  __int128 q = a / d;
  const __int128 dobro = (a % d) * 2;
  if (dobro > d || (dobro == d && q % 2 != 0)) ++q;
  return negativo ? -q : q;
}

Currency DeCentavos(__int128 centavos) {
  const __int128 bruto = centavos * kCentavo;
  if (bruto > INT64_MAX || bruto < INT64_MIN) throw std::overflow_error("valor fora do intervalo");
  return Currency::DeBruto(static_cast<std::int64_t>(bruto));
}

}  // namespace

Currency Centavos(Currency valor) { return DeCentavos(DividirABNT(valor.Bruto(), kCentavo)); }

Currency ProdutoEmCentavos(Currency a, Currency b) {
  // The product is in units of 10^-8.
  const __int128 p = static_cast<__int128>(a.Bruto()) * b.Bruto();
  return DeCentavos(DividirABNT(p, kCentavo * Currency::kEscala));
}

Currency PercentualEmCentavos(Currency base, Currency taxa) {
  const __int128 p = static_cast<__int128>(base.Bruto()) * taxa.Bruto();
  return DeCentavos(DividirABNT(p, kCentavo * Currency::kEscala * 100));
}

std::vector<Currency> RatearEmCentavos(Currency valor, const std::vector<Currency>& pesos) {
  std::vector<Currency> partes(pesos.size());
  Currency soma;
  for (Currency p : pesos) soma += p;
  if (soma <= Currency()) return partes;
  std::size_t ultimo = 0;
  for (std::size_t k = 0; k < pesos.size(); ++k)
    if (!pesos[k].EhZero()) ultimo = k;
  Currency distribuido;
  for (std::size_t k = 0; k < pesos.size(); ++k) {
    if (k == ultimo) continue;
    const __int128 n = static_cast<__int128>(valor.Bruto()) * pesos[k].Bruto();
    partes[k] = DeCentavos(DividirABNT(n, static_cast<__int128>(soma.Bruto()) * kCentavo));
    distribuido += partes[k];
  }
  partes[ultimo] = valor - distribuido;
  return partes;
}

std::vector<Currency> RatearDigitado(const QString& digitado, const std::vector<Currency>& pesos,
                                     const QString& campo) {
  if (digitado.trimmed().isEmpty()) return std::vector<Currency>(pesos.size());
  const Currency valor = Centavos(DeReal(LerNumeroTela(digitado, campo)));
  if (!(valor > Currency())) return std::vector<Currency>(pesos.size());
  return RatearEmCentavos(valor, pesos);
}

Currency DeReal(double valor) { return std::isfinite(valor) ? Currency::FromDouble(valor) : Currency(); }

}  // namespace vizu
