// Cents of a sale item: exact integer arithmetic on the ten-thousandths of
// Currency, rounded once by the ABNT rule (ties to the even digit).
#include "invoice/UValoresItem.h"

#include <algorithm>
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

std::vector<Currency> RatearEmCentavos(Currency valor, const std::vector<Currency>& pesos,
                                       const std::vector<Currency>& limites, const QString& campo) {
  auto recusar = [&](const QString& motivo) {
    QString m = motivo;
    if (!campo.trimmed().isEmpty()) m = "Campo \"" + campo.trimmed() + "\": " + m;
    throw std::invalid_argument(m.toStdString());
  };
  if (valor < Currency()) recusar(QStringLiteral("o valor não pode ser negativo"));
  const std::size_t n = pesos.size();
  std::vector<Currency> partes(n);
  // Integer cents of the amount, ten-thousandths of the weights.
  const __int128 total = DividirABNT(valor.Bruto(), kCentavo);
  std::vector<__int128> peso(n), limite(n), centavos(n);
  std::vector<bool> livre(n);
  __int128 cabe = 0;
  bool algum = false;
  for (std::size_t k = 0; k < n; ++k) {
    peso[k] = pesos[k] > Currency() ? pesos[k].Bruto() : 0;
    livre[k] = peso[k] > 0;
    algum = algum || livre[k];
    // What the item carries, in whole cents (rounded down: never above it).
    limite[k] = limites.empty() ? -1 : std::max<__int128>(0, limites.at(k).Bruto() / kCentavo);
    if (livre[k] && !limites.empty()) cabe += limite[k];
  }
  if (!algum || total == 0) return partes;
  if (!limites.empty() && total > cabe)
    recusar(QStringLiteral("o valor de %1 é maior do que os itens comportam (%2)")
                .arg(QString::number(static_cast<double>(total) / 100, 'f', 2).replace('.', ','),
                     QString::number(static_cast<double>(cabe) / 100, 'f', 2).replace('.', ',')));
  // Items whose proportion passes their limit take the limit; the rest is
  // shared again among the others, until every proportion fits.
  __int128 resto = total;
  for (;;) {
    __int128 somaPesos = 0;
    for (std::size_t k = 0; k < n; ++k)
      if (livre[k]) somaPesos += peso[k];
    bool cheio = false;
    for (std::size_t k = 0; k < n; ++k) {
      if (!livre[k] || limite[k] < 0 || resto * peso[k] <= limite[k] * somaPesos) continue;
      centavos[k] = limite[k];
      livre[k] = false;
      cheio = true;
    }
    if (!cheio) {
      // Largest remainder among the free items.
      std::vector<std::size_t> ordem;
      __int128 dado = 0;
      for (std::size_t k = 0; k < n; ++k) {
        if (!livre[k]) continue;
        centavos[k] = resto * peso[k] / somaPesos;
        dado += centavos[k];
        ordem.push_back(k);
      }
      std::stable_sort(ordem.begin(), ordem.end(), [&](std::size_t a, std::size_t b) {
        const __int128 ra = resto * peso[a] % somaPesos, rb = resto * peso[b] % somaPesos;
        return ra > rb || (ra == rb && a > b);
      });
      for (std::size_t i = 0; dado < resto; ++i, ++dado) ++centavos[ordem[i]];
      break;
    }
    resto = total;
    for (std::size_t k = 0; k < n; ++k)
      if (!livre[k] && peso[k] > 0) resto -= centavos[k];
  }
  for (std::size_t k = 0; k < n; ++k) partes[k] = DeCentavos(centavos[k]);
  return partes;
}

std::vector<Currency> RatearDigitado(const QString& digitado, const std::vector<Currency>& pesos,
                                     const QString& campo) {
  if (digitado.trimmed().isEmpty()) return std::vector<Currency>(pesos.size());
  return RatearEmCentavos(Centavos(DeReal(LerValorTela(digitado, campo))), pesos, {}, campo);
}

Currency DeReal(double valor) { return std::isfinite(valor) ? Currency::FromDouble(valor) : Currency(); }

}  // namespace vizu
