// What the product-sale tests share: a database seeded as a configured
// office holds it, and the sale a user types on the screen.
#pragma once

#include "app/AplicacaoTeste.h"
#include "app/data/UDados.h"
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

}  // namespace vizu::teste
