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
// Shares of `valor` over the items in proportion to their weights, in
// cents, by the largest remainder: each share is its exact proportion
// rounded down to the cent, and the cents left over go one each to the
// largest remainders (on a tie, to the later item). So no share is below
// zero, none is a cent or more away from its proportion, and the shares
// add up to `valor` exactly. An item without weight takes nothing; all
// zero when no item has a weight.
// With `limites` (one per item: what each item can carry, e.g. its value
// for a discount), no share exceeds its item's limit: what a full item
// cannot take is shared among the others in proportion to their weights.
// An amount above what the weighted items can carry together is refused
// (std::invalid_argument naming `campo`), as is a negative amount.
std::vector<Currency> RatearEmCentavos(Currency valor, const std::vector<Currency>& pesos,
                                       const std::vector<Currency>& limites = {}, const QString& campo = {});
// The same for an amount typed on a screen (freight, insurance), read as a
// person in Brazil writes it: all zero when the field is empty or the
// amount is zero; a text that is no amount, or a negative one, throws
// std::invalid_argument naming `campo`.
std::vector<Currency> RatearDigitado(const QString& digitado, const std::vector<Currency>& pesos,
                                     const QString& campo = {});
// A floating value read from a screen or a table column (a rate, a typed
// amount) taken by its decimal form, four decimals.
Currency DeReal(double valor);

}  // namespace vizu
