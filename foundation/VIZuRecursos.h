// Folders of the data files the project carries with it (the official NF-e
// schemas), found without looking outside the project.
#pragma once

#include <string>

namespace vizu {

// The project's own copy of the official NF-e schemas. The environment
// variable VIZU_SCHEMAS_DIR replaces it (a newer package, an installed copy).
std::string PastaSchemasNFePadrao();

}  // namespace vizu
