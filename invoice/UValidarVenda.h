// The checks of the product-sale screen's entries before a note is built:
// the first that fails tells the user why (and which field or page to look
// at) and stops the emission, so nothing is built, stored or sent.
#pragma once

#include <QDateTime>
#include <QString>

#include "invoice/UVendaProdutoDados.h"

namespace vizu {

class TDados;

// Runs the checks in their fixed order against the entries and the issuer
// (current row of dados.QEmitente). A failure shows its message and raises
// EAbortSilencioso with the field to focus and the page to show. A passing
// check leaves one change: the recipient's postal code cleaned of "." and
// "-". A card payment without card data is set back to "01-Dinheiro".
// `emissao` is the note's emission time as the builder would take it now
// (its clock, the issuer's state's time).
void ValidarDigitacao(TDadosVendaProduto& venda, TDados& dados, const QDateTime& emissao);

// The checks both sale screens run on their payment before a send, however
// the list was left: each gives the refusal to tell, or an empty text.
// `codigo` is the chosen item's first two characters ("01" ... "99").
// "99 - Outros" needs its description (the note's xPag).
QString RecusaDoPagamento99(const QString& codigo, const QString& descricao);
// A card ("03", "04") needs the card dialog's data: an integration type, the
// acquirer's CNPJ and the authorisation code.
QString RecusaDoCartao(const QString& codigo, int tpIntegra, const QString& cnpj, const QString& autorizacao);

// The exit date and time against the note's emission, as the authority
// weighs them: not before the emission (it refuses with 506), nor more than
// 30 days after it (504). Empty when the note may carry them; otherwise the
// refusal, naming the screen's field `campo`.
QString RecusaDaSaida(const QDateTime& saida, const QDateTime& emissao, const QString& campo);

}  // namespace vizu
