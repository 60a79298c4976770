// Numbers as text: tolerant reading, mask formatting with fixed Brazilian
// separators, decimals for the XML with a chosen decimal character, simple
// predicates, and bytes <-> hexadecimal text.
//
// Nothing here depends on the process locale: separators are either fixed
// or given by the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

// Malformed text given to a conversion (number, date, hexadecimal...).
class EConversaoInvalida : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// ---- Reading numbers ------------------------------------------------------------

// Reads a number whose last "." or "," is the decimal point; earlier ones are
// dropped as thousands separators ("1.234,56" and "1,234.56" read 1234.56,
// "1.000" reads 1). Surrounding blanks are ignored. Throws EConversaoInvalida.
double DecimalDeTexto(std::string_view texto);
// The default when the text is empty or does not read as a number.
double DecimalDeTextoOuPadrao(std::string_view texto, double padrao);
// The digits read with n implied decimals: ("12345", 2) gives 123.45.
// Throws EConversaoInvalida.
double DecimalComCasasImplicitas(std::string_view digitos, int casas);

// ---- Writing numbers ----------------------------------------------------------------

// "0" when casas <= 0; otherwise ("," when milhar) + "0." + casas zeros.
std::string MascaraDecimais(int casas, bool milhar);
// The value formatted by the mask ("0", "#", ".", ",", quotes, ";" sections,
// E+/E-) with "," as decimal and "." as thousands separator. An empty mask
// means ",0.00". Rounds half away from zero at the last decimal written.
std::string DecimalFormatadoBr(double valor, std::string_view mascara = "");
// DecimalFormatadoBr with the fixed mask of the index (0..8); any other index
// uses ",0.00".
std::string DecimalFormatadoPorMascara(int indiceMascara, double valor);
// The value formatted by the mask without thousands separators and with
// `decimal` as decimal character; an empty mask gives the general form with
// up to 15 significant digits. The XML writer formats its decimals with it.
std::string DecimalEmTexto(double valor, std::string_view mascara, char decimal);
// The decimal text of the integer left-padded with "0" to the width (a
// longer text is cut to its first width characters).
std::string InteiroComZeros(std::int64_t valor, int largura);
// A decimal 32-bit integer, blanks and a "+" in front allowed; raises
// EConversaoInvalida for anything else.
std::int32_t InteiroDeTexto(std::string_view texto);

// ---- Predicates (no trimming) ------------------------------------------------------

inline bool InteiroZerado(std::int64_t v) { return v == 0; }
inline bool DecimalZerado(double v) { return v == 0.0; }
inline bool DecimalNaoZerado(double v) { return v != 0.0; }

// ---- Bytes and hexadecimal -----------------------------------------------------------

// Bytes from hexadecimal pairs of the trimmed text; a last odd character is
// ignored. Throws EConversaoInvalida for a pair that is not hexadecimal.
AnsiString HexParaBytes(std::string_view texto);
// Empties `bytes`, then HexParaBytes; false when the text is malformed.
bool TentarHexParaBytes(std::string_view texto, AnsiString& bytes);
// Two upper-case hexadecimal digits per byte.
std::string BytesParaHex(std::string_view bytes);
// The text as Windows-1252 bytes with every "\xHH" escape decoded; an escape
// without two hexadecimal digits stays as it is.
AnsiString DecodificarEscapesHex(std::string_view texto);

// ---- Properties set by name --------------------------------------------------------------

// An object whose options can be set by name from text (export filters of
// the printed documents). Names compare ASCII case-insensitively.
class TPropriedadesPublicadas {
 public:
  using Setter = std::function<void(std::string_view valor)>;
  virtual ~TPropriedadesPublicadas() = default;

 protected:
  // Registers a property; the setter converts the text to the property's
  // type (and may throw EConversaoInvalida).
  void PublicarPropriedade(std::string_view nome, Setter setter);

 private:
  friend void AtribuirPropriedadePublicada(TPropriedadesPublicadas*, std::string_view,
                                           std::string_view);
  std::map<std::string, Setter> propriedades_;  // key: upper-cased name
};

// Sets the named property from the text when the object has it; does
// nothing when it has not (or when the object is null).
void AtribuirPropriedadePublicada(TPropriedadesPublicadas* objeto, std::string_view nome,
                                  std::string_view valor);

}  // namespace vizu
