// The approximate taxes of a sale item (Law 12.741/2012), for both note
// builders: the rates of the item's NCM from the source the issuer's setting
// names, and the item's amounts on the value it is sold for.
#pragma once

#include <QString>

#include <optional>
#include <string>

#include "foundation/base/Currency.h"

namespace vizu {

class TConsulta;
class TDados;
class TVIZuIBPTax;

// Rates in percent of one NCM.
struct TTaxasAproximadas {
  Currency federal, estadual, municipal;
  // Read from the IBPT file, whose amounts are kept with four decimals
  // before they are rounded to cents.
  bool doArquivo = false;
};

// The rates of `ncm` from the source the issuer row's FonteInforma names:
// exactly "IBPT" is the state's IBPT file, `pasta` + "TabelaIBPTax" + the
// issuer's UF + ".csv" (an NCM the file does not list has rates 0); any
// other value is the database's ibpt table, read through the data module's
// IBPT query (no row: nullopt, the caller tells the user). A missing or
// empty file throws with the reason.
std::optional<TTaxasAproximadas> TaxasAproximadas(TDados& dados, const TConsulta& emitente, TVIZuIBPTax& tabela,
                                                  const std::string& pasta, const QString& ncm);

// The amounts of an item of value `base` (its value less its discount), in
// cents: `total` is the item's vTotTrib; the three spheres share it in
// proportion to their rates, so they add up to it exactly.
struct TTributoAproximado {
  Currency total, federal, estadual, municipal;
};
TTributoAproximado TributoAproximado(Currency base, const TTaxasAproximadas& taxas);

}  // namespace vizu
