// What the product-sale tests share: a database seeded as a configured
// office holds it, and the sale a user types on the screen.
#pragma once

#include "app/data/UDados.h"
#include "invoice/UVendaProdutoDados.h"

namespace vizu::teste {

// An issuer in São Paulo with the test certificate, one product at 10.00,
// its tax row for CFOP 5.102 and its approximate-tax rates.
void SemearVendaProduto(TDados& dados);

// 4 units at 10.00, CFOP 5.102, to a contributor in the issuer's state.
TDadosVendaProduto VendaDeQuatroUnidades();

}  // namespace vizu::teste
