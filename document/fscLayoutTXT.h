// Templates of the NF-e TXT records, one table per layout version.
//
// A table has one line per record type: "<" group key ">", blanks that
// align the ids, the record id, then "|" + field name + "¨" per field. Each
// line is upper-cased (ASCII letters only) and ends with LF followed by CR.
// The NF-e writer fills the table while it writes the XML; the TXT reader
// looks up the fields of a record in it.
#pragma once

#include <string>
#include <string_view>

namespace vizu {

// Returns the TXT layout table of the given layout version: "1.10", "2.00",
// "3.10" or "4.00", compared exactly (case, blanks and all). Any other text,
// the empty one included, yields an empty text.
std::string ObterLayoutTXT(std::string_view versao);

// Appends one table line, upper-cased (a to z only) and followed by LF and
// CR (in that order), to the text under construction.
void AdicionarLinhaLayout(std::string_view linha, std::string& layout);

}  // namespace vizu
