// Small conversions and messages that several sale screens and builders
// share, written once. Private to the invoice library: a file brings in the
// ones it uses with a using-declaration.
#pragma once

#include <QString>

#include <string>

#include "app/shell/UFuncoes.h"
#include "foundation/base/Currency.h"

namespace vizu::venda {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& t) { return t.toStdString(); }
inline Currency Moeda(double v) { return Currency::FromDouble(v); }
inline void Avisar(const QString& texto) {
  MensagemDialogo(texto, mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso);
}

}  // namespace vizu::venda
