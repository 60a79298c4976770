// The report layouts the program ships (portrait, landscape and simplified
// DANFE, event report, voiding report), embedded in the program so that it
// prints with no file beside it, and copied into a folder where the user
// may adapt them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vizu::relatorio {

// The shipped layout of that file name ("DANFeRetrato.fr3", ...); "" when
// the program ships none of that name.
std::string_view LayoutPadrao(std::string_view nomeArquivo);

// The file names of the shipped layouts.
const std::vector<std::string_view>& NomesLayoutsPadrao();

// Writes each shipped layout into the folder (created when missing) unless a
// file of that name is already there: a user's own layout is never replaced.
// Each file is written whole (temporary file, then renamed). Throws
// ERelatorio when the folder or a file cannot be written.
void InstalarLayoutsPadrao(const std::string& pasta);

}  // namespace vizu::relatorio
