// Small conversions and messages that several sale screens and builders
// share, written once. Private to the invoice library: a file brings in the
// ones it uses with a using-declaration.
#pragma once

#include <QString>

#include <string>

#include "app/shell/UFuncoes.h"
#include "foundation/base/Currency.h"
#include "foundation/fiscal/fscConversao.h"

namespace vizu::venda {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& t) { return t.toStdString(); }
inline Currency Moeda(double v) { return Currency::FromDouble(v); }
// The card brand of its code ("01" Visa ... "27", "99"); an empty or unknown
// code is no brand (the model's "not given").
inline TfscBandeiraCartao BandeiraDoCartao(const QString& codigo) {
  bool ok = false;
  const TfscBandeiraCartao b = TextoParaBandeiraCartao(ok, codigo.trimmed().toStdString());
  return ok && !codigo.trimmed().isEmpty() ? b : static_cast<TfscBandeiraCartao>(OrdinalSemValor);
}
inline void Avisar(const QString& texto) {
  MensagemDialogo(texto, mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso);
}

}  // namespace vizu::venda
