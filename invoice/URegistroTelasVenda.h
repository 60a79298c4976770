// Makes the sale screens known to the shell, which never names them: the
// fixed-asset sale screen joins the main window's screens by form name, and
// the product-sale screen joins the NF-e control screen's "new note" button.
// The program calls this once at start-up, before the main window exists.
#pragma once

namespace vizu {

void RegistrarTelasDeVenda();

}  // namespace vizu
