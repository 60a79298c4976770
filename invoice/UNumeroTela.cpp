/*
 * Reads numbers typed on the screens, trimmed, and throws std::invalid_argument quoting the text
 * when it is blank, no number or not finite.
 */
#include "invoice/UNumeroTela.h"

#include <cmath>
#include <stdexcept>

namespace vizu {

namespace {

[[noreturn]] void NaoNumero(const QString& texto) {
  throw std::invalid_argument(("'" + texto + "' não é um valor numérico válido").toStdString());
}

}  // namespace

double LerNumeroTela(const QString& texto) {
  QString t = texto.trimmed();
  if (t.isEmpty()) NaoNumero(texto);
  // With a comma, the comma is the decimal mark and dots group thousands: "1.234,56" becomes
  // "1234.56". Without one, a single dot is the mark and a second refuses the text.
  if (t.contains(',')) {
    t.remove('.');
    if (t.count(',') > 1) NaoNumero(texto);
    t.replace(',', '.');
  } else if (t.count('.') > 1) {
    NaoNumero(texto);
  }
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) NaoNumero(texto);
  return v;
}

int LerInteiroTela(const QString& texto) {
  bool ok = false;
  const int v = texto.trimmed().toInt(&ok);
  if (!ok) throw std::invalid_argument("'" + texto.toStdString() + "' não é um valor inteiro válido");
  return v;
}

}  // namespace vizu
