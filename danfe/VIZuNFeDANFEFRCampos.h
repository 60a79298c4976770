// The contract between the program and any DANFE layout: the 18 report
// datasets by name, in the order a layout binds them, with their fields
// (names, types, sizes) as every layout expects to find them.
#pragma once

#include <string_view>
#include <vector>

#include "danfe/VIZuConjuntoDados.h"

namespace vizu::relatorio {

// The dataset names in binding order (Identificacao ... Inutilizacao).
const std::vector<std::string_view>& NomesConjuntosDANFE();

// The fields of a dataset at creation; Eventos and Inutilizacao are
// created without fields (their fills define them). Empty for an unknown name.
std::vector<TDefinicaoCampo> CamposConjuntoDANFE(std::string_view nome);

}  // namespace vizu::relatorio
