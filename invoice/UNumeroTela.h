// Numbers as the sale screens show and read them, shared by the screens and
// the note builders that read the screens' texts.
#pragma once

#include <QString>

namespace vizu {

// "," is the decimal mark and "." groups thousands; a text without ","
// whose only "." separates decimals ("2.5") is read as that decimal. Throws
// std::invalid_argument with the platform's message for anything else.
double LerNumeroTela(const QString& texto);
// A whole number; throws std::invalid_argument for anything else.
int LerInteiroTela(const QString& texto);

}  // namespace vizu
