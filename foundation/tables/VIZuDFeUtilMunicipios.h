// Municipality names and codes for the fiscal documents, looked up through
// one IBGE table shared by the whole program.
#pragma once

#include <string>
#include <string_view>

#include "foundation/tables/VIZuIBGE.h"

namespace vizu {

// The shared IBGE table, created on first use and kept until the program
// ends. Every call points its cache file (keeping the file's name,
// "VIZuIBGE.txt" by default) into `pasta`; an empty `pasta` leaves the file
// in the table's default cache folder, the user's cache folder (the
// program's own folder is usually not writable). The lists already loaded
// stay in memory.
TVIZuIBGE& IBGECompartilhado(std::string_view pasta = "");

// The name of the municipality and, in `uf`, its state; both empty when the
// code's first two digits are no state code, when the code is not found, or
// when the look-up fails (with `levantarExcecao` the failure is thrown as
// EVIZuDFeException with the same message).
std::string NomeMunicipioPorCodigo(int codigo, std::string& uf, std::string_view pasta = "",
                                   bool levantarExcecao = false);

// The code of the first municipality whose name begins with `cidade`
// (in the state `uf`, when given); 0 when none. Failures of the look-up
// (download, cache) are thrown as they are.
int CodigoMunicipioPorNome(std::string_view cidade, std::string_view uf, std::string_view pasta = "");

}  // namespace vizu
