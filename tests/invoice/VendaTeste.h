// What the product-sale tests share: a database seeded as a configured
// office holds it, and the sale a user types on the screen.
#pragma once

#include <optional>
#include <vector>

#include "app/data/UDados.h"
#include "foundation/base/Currency.h"
#include "invoice/UVendaProdutoDados.h"

namespace vizu::teste {

// An issuer in São Paulo with the test certificate, one product at 10.00,
// its tax row for CFOP 5.102 and its approximate-tax rates.
void SemearVendaProduto(TDados& dados);

// 4 units at 10.00, CFOP 5.102, to a contributor in the issuer's state.
TDadosVendaProduto VendaDeQuatroUnidades();

// The authorised note of the access key, as the emission filed it in the
// issuer's homologation folder of March 2024: every money total it writes
// is the sum of what its items write (TotaisICMSTeste.h).
void ConferirNotaArquivadaEscrita(TDados& dados, const QString& chave);

// A voiding of `numero` (model 55, series 1, homologation) granted at
// another workstation and recorded as the voiding screen does; returns the
// rows it marked.
int InutilizacaoConcedida(TDados& dados, int numero);

// What a person may type into a money or quantity field, and what each
// text is read as (none: refused); a count (`inteiro`) takes only the whole
// ones.
struct TValorDigitado {
  const char* digitado;
  std::optional<Currency> valor;
  std::optional<Currency> LidoComo(bool inteiro) const {
    return inteiro && valor && valor->Bruto() % Currency::kEscala != 0 ? std::nullopt : valor;
  }
};
inline const std::vector<TValorDigitado>& ValoresDigitados() {
  using namespace literais;
  static const std::vector<TValorDigitado> textos = {{"1.500", 1500}, {"1.500,25", 1500.25_moeda},
                                                     {"1,5", 1.5_moeda}, {"1.50", {}},
                                                     {"2.5", {}},        {"-1", {}}};
  return textos;
}

}  // namespace vizu::teste
