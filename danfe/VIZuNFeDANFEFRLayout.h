// The built-in DANFE layout: draws a portrait DANFE from the report datasets
// alone (a layout file only selects it; its contents are not interpreted).
#pragma once

#include "danfe/VIZuConjuntoDados.h"
#include "danfe/VIZuRelatorio.h"

namespace vizu::relatorio {

// One document of a job for the note whose data the datasets hold now. The
// datasets are copied, so the engine may refill them for the next note.
TDocumentoRelatorio LayoutDANFERetrato(const TConjuntosRelatorio& dados, const TMargens& margens);

}  // namespace vizu::relatorio
