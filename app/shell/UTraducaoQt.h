// Qt's own windows (the print, print preview and file dialogs, the standard
// buttons) in Brazilian Portuguese, like the rest of the program.
#pragma once

namespace vizu {

// Installs in the running application the Brazilian Portuguese texts of Qt's
// own windows, read from the translations Qt was installed with. Calling it
// again installs nothing more. False when they are not found: those windows
// then stay in English and the program goes on.
bool CarregarTraducoesQt();

}  // namespace vizu
