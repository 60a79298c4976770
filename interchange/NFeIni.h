// The NF-e INI interchange form: one NF-e document read from, and written
// as, INI text (one section per group or list entry, one key per field).
//
// These are the document-level operations; the notes collection's
// LerArqIni / LoadFromIni and GerarNFeIni / GerarIni call them (the note then
// generates its XML after a read, which builds the access key and the Id).
#pragma once

#include <string>
#include <string_view>

#include "foundation/fiscal/fscConversao.h"
#include "foundation/fiscal/fscConversaoNFe.h"

namespace vizu {

class TNFe;

// What the INI operations take from the NF-e component's configuration.
struct TConfiguracaoNFeIni {
  TfscVersaoDF VersaoDF = ve400;         // default of infNFe versao
  TfscModeloDF ModeloDF = moNFe;         // names the model in the export's error
  int FormaEmissaoCodigo = 1;            // default of tpEmis (its tpEmis code)
  TfscTipoAmbiente Ambiente = taProducao;  // default of tpAmb
};

// Fills the document from INI text (when it holds "[", "]" and "=") or from
// the INI file of that name. The document is not cleared first: values read
// replace the fields they fill and list entries are appended. The reading is
// all or nothing: on any failure (invalid argument, missing file, a date or
// strict integer that does not convert) the exception reaches the caller and
// the document is left exactly as it was, so a collection that reads into a
// new note appends it only after this returns.
void LerNFeIni(TNFe& nfe, std::string_view iniOuArquivo, const TConfiguracaoNFeIni& config);

// The document as INI text, lines ending in CR LF. Raises EVIZuNFeException
// ("NFe Inconsistente para gerar INI. Chave Inválida.", the model's name
// first) when infNFe.ID holds no valid access key. The document is not
// changed.
std::string GerarNFeIni(const TNFe& nfe, const TConfiguracaoNFeIni& config);

}  // namespace vizu
