// Bar codes printed on fiscal documents: Code 128 subset C (the access key
// and the contingency data, digits only) encoded here, and QR codes through
// libqrencode. Both give modules only; the report layer draws them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vizu::relatorio {

// Code 128 subset C of an even number of digits: the symbol values in order
// (start C 105, one value per pair of digits, the check character, stop 106).
// Raises ERelatorio for an odd length, an empty text or a non-digit.
std::vector<int> ValoresCode128C(std::string_view digitos);

// The check character of a subset-C symbol: (105 + sum of position x value)
// modulo 103, positions counted from 1 over the data values.
int DigitoCode128C(std::string_view digitos);

// Module widths of the whole symbol, bar first and alternating bar/space,
// without quiet zones (each value gives 6 widths, the stop 7).
std::vector<int> ModulosCode128C(std::string_view digitos);

// A QR code as a square matrix of dark (true) and light modules, quiet zone
// of `margem` modules included; error-correction level L, 8-bit mode, the
// text's bytes as given (UTF-8 without a byte-order mark).
struct TMatrizQR {
  int lado = 0;
  std::vector<bool> modulos;  // row by row, lado * lado
  bool Escuro(int x, int y) const { return modulos[static_cast<std::size_t>(y * lado + x)]; }
};
TMatrizQR CodificarQR(std::string_view texto, int margem = 1);

}  // namespace vizu::relatorio
