// Folders of the data files the project carries with it (the official NF-e
// schemas), found beside the installed program or in the project, and the root folder
// below which the program keeps the files it writes.
#pragma once

#include <string>

namespace vizu {

// The folder of the data files the project carries (schemas/, the
// service-address table, layouts): for an installed program the copy
// installed beside it (<prefix>/share/vizu for <prefix>/bin), else the
// project's own copy named by the build.
std::string PastaRecursos();
// The same choice for a program in `pastaPrograma` (empty: the build's copy).
std::string PastaRecursosDoPrograma(const std::string& pastaPrograma);

// The project's own copy of the official NF-e schemas. The environment
// variable VIZU_SCHEMAS_DIR replaces it (a newer package, an installed copy).
std::string PastaSchemasNFePadrao();

// The root of the program's own files (saved documents, settings files,
// the certificate store), ending in "/": $VIZU_ROOT_DIR, else
// $XDG_DATA_HOME/vizu, else ~/.local/share/vizu. Fixed folders of the
// original Windows program live below it under their own names.
std::string PastaRaiz();

}  // namespace vizu
