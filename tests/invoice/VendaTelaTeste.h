// What the tests that drive the product-sale screen share: the steps a user
// takes on it the same way in every test.
#pragma once

namespace vizu {
class TFVendaProduto;
}

namespace vizu::teste {

// Picks the CFOP 5.102 (a sale inside the state) in the screen's list, as
// the user does; a test failure when the list has none.
void EscolherCfopDeVenda(TFVendaProduto& tela);

}  // namespace vizu::teste
