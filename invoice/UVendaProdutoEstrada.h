// Joins the product-sale screen to the note builder and the emission road:
// the screen's controls copied into the entries they read, and the screen's
// "Emitir", "Visualizar" and item check answered by them.
#pragma once

#include "invoice/UVendaProdutoDados.h"

namespace vizu {

class TFVendaProduto;
class TMontadorNFeVenda;
class TEmissaoVendaProduto;
struct TAmbienteVendaProduto;

// The entries of the screen as the builder and the road read them.
TDadosVendaProduto DadosDaTela(const TFVendaProduto& tela);

// Sets the screen's emission, preview and item check to run through the
// builder and the road (both must outlive the screen). A check that stops
// shows its control or page; the screen is reset after a finished note.
void LigarEstradaVenda(TAmbienteVendaProduto& ambiente, TMontadorNFeVenda& montador, TEmissaoVendaProduto& emissao);

}  // namespace vizu
