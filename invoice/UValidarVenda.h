// The checks of the product-sale screen's entries before a note is built:
// the first that fails tells the user why (and which field or page to look
// at) and stops the emission, so nothing is built, stored or sent.
#pragma once

#include "invoice/UVendaProdutoDados.h"

namespace vizu {

class TDados;

// Runs the checks in their fixed order against the entries and the issuer
// (current row of dados.QEmitente). A failure shows its message and raises
// EAbortSilencioso with the field to focus and the page to show. A passing
// check leaves one change: the recipient's postal code cleaned of "." and
// "-". A card payment without card data is set back to "01-Dinheiro".
void ValidarDigitacao(TDadosVendaProduto& venda, TDados& dados);

}  // namespace vizu
