// Date and time texts: parsing with and without a format, the compact form,
// zone designators and offsets, and formatting by a mask from outside.
#include <cmath>
#include <exception>
#include <string>

#include "foundation/util/VIZuUtilDateTime.h"
#include "fuzz/FuzzComum.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  const auto partes = fuzz::Partes(fuzz::Texto(dados, tamanho), 2);
  const std::string& texto = partes[0];
  const std::string& formato = partes[1];
  TDateTime d = DataHoraDeTextoOuPadrao(texto, formato);
  try {
    d = DataHoraDeTexto(texto);
  } catch (const std::exception&) {
  }
  DataHoraDeTextoCompacto(texto);
  EhDesignadorDeFuso(texto);
  TemDesignadorDeFuso(texto);
  RemoverFusoDoTexto(texto);
  NormalizarSeparadoresDataHora(texto, '/', ':');
  try {
    MinutosAteUTC(texto);
  } catch (const std::exception&) {
  }
  try {
    DataHoraParaUTC(d, texto);
  } catch (const std::exception&) {
  }
  CompararVersoes(texto, formato);
  if (std::isfinite(d) && std::fabs(d) < 3e6) {
    DataFormatada(d, formato);
    DataHoraFormatada(d, formato);
    DataHoraParaTextoCompacto(d);
  }
  return 0;
}
