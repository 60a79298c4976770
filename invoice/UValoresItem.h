// The money of one sale item, in cents: the builders round every amount of
// an item once, when it is computed, and the note's totals are the sums of
// those amounts, so the written totals always equal the written items.
// The rounding is the ABNT rule to two decimals (ties to the even cent)
// applied to the exact result, not to a floating-point approximation.
#pragma once

#include <QString>

#include <vector>

#include "foundation/base/Currency.h"

namespace vizu {

// The value ABNT-rounded to cents.
Currency Centavos(Currency valor);
// a x b, from the exact product, ABNT-rounded to cents: an item's value
// (quantity x unit price), its discount (quantity x unit discount), an
// amount per unit x a quantity.
Currency ProdutoEmCentavos(Currency a, Currency b);
// base x taxa / 100 (taxa in percent), from the exact result, ABNT-rounded
// to cents.
Currency PercentualEmCentavos(Currency base, Currency taxa);
// Shares of `valor` in proportion to the weights, each ABNT-rounded to
// cents; the last item with a weight takes what is left, so the shares add
// up to `valor` exactly. All zero when the weights add up to zero or less.
std::vector<Currency> RatearEmCentavos(Currency valor, const std::vector<Currency>& pesos);
// The same for an amount typed on a screen (freight, insurance), read as a
// person in Brazil writes it: all zero when the field is empty or the
// amount is not above zero; a text that is no number throws
// std::invalid_argument naming `campo`.
std::vector<Currency> RatearDigitado(const QString& digitado, const std::vector<Currency>& pesos,
                                     const QString& campo = {});
// A floating value read from a screen or a table column (a rate, a typed
// amount) taken by its decimal form, four decimals.
Currency DeReal(double valor);

}  // namespace vizu
