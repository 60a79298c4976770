// Number parsing and formatting: decimal texts in both separators, implied
// decimals, integers, Currency, hexadecimal, and formatting by a mask taken
// from outside (the DANFE reads its masks from settings).
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "foundation/base/Currency.h"
#include "foundation/util/VIZuUtilBase.h"
#include "fuzz/FuzzComum.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  const auto partes = fuzz::Partes(fuzz::Texto(dados, tamanho), 2);
  const std::string& texto = partes[0];
  const std::string& mascara = partes[1];
  double valor = DecimalDeTextoOuPadrao(texto, 0);
  try {
    DecimalDeTexto(texto);
  } catch (const std::exception&) {
  }
  try {
    DecimalComCasasImplicitas(texto, static_cast<int>(tamanho % 12));
  } catch (const std::exception&) {
  }
  try {
    InteiroDeTexto(texto);
  } catch (const std::exception&) {
  }
  try {
    Currency::Parse(texto);
  } catch (const std::exception&) {
  }
  Currency::TryParse(texto);
  AnsiString bytes;
  TentarHexParaBytes(texto, bytes);
  DecodificarEscapesHex(texto);
  if (tamanho >= 8) {
    double bruto;
    std::memcpy(&bruto, dados, sizeof bruto);
    if (std::isfinite(bruto)) valor = bruto;
  }
  DecimalFormatadoBr(valor, mascara);
  DecimalEmTexto(valor, mascara, ',');
  DecimalFormatadoPorMascara(static_cast<int>(tamanho % 12), valor);
  return 0;
}
