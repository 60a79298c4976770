// What the tests that drive the sale screens share: the steps a user takes
// on them the same way in every test.
#pragma once

class QComboBox;
class QString;
class QWidget;

namespace vizu {
class TFVendaProduto;
}

namespace vizu::teste {

// Picks the CFOP 5.102 (a sale inside the state) in the screen's list, as
// the user does; a test failure when the list has none.
void EscolherCfopDeVenda(TFVendaProduto& tela);

// Picks `texto` in `lista` as a person does with the keys: the list opened
// (Alt+Down), the arrows to the item, Enter. What the choice opens (a
// dialog) runs before this returns. A test failure when the list has no
// such item.
void EscolherPeloTeclado(QComboBox& lista, const QString& texto);

// `janela` active again once a dialog it opened is gone (as a window
// manager makes it on a desktop) and the focus back in `campo`, where it
// was: a test failure otherwise.
void AtivaDeNovoCom(QWidget& janela, QWidget& campo);

}  // namespace vizu::teste
