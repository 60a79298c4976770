// Validation of an NF-e XML text against one of the official schemas the
// project carries, for the tests of every unit that writes documents.
#pragma once

#include <string>

namespace vizu::teste {

// The schema's complaints about the XML text ("" when it validates);
// `esquema` is a file of the schema folder, such as "nfe_v4.00.xsd".
std::string ErrosDeEsquema(const std::string& xml, const std::string& esquema);

}  // namespace vizu::teste
