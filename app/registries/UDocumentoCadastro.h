// Check digits of a CNPJ or CPF typed on a screen, refused before the
// document is stored or sent: the tax authority rejects a note whose
// issuer, recipient or carrier has a document with wrong digits.
#pragma once

#include <QString>
#include <string>

#include "foundation/fiscal/VIZuValidador.h"

namespace vizu {

// "" when the text is a CNPJ (14 digits) or a CPF (11 digits) whose check
// digits agree, else the message shown to the user. Dots, slashes, dashes
// and blanks of a masked entry are ignored; any other character refuses.
inline QString MensagemCNPJouCPF(const QString& documento) {
  QString digitos;
  for (const QChar c : documento) {
    if (c.isDigit()) {
      digitos += c;
    } else if (c != '.' && c != '/' && c != '-' && c != ' ') {
      return QStringLiteral("CNPJ / CPF inválido: use 14 números (CNPJ) ou 11 (CPF).");
    }
  }
  const std::string d = digitos.toStdString();
  if (digitos.size() == 14)
    return CNPJValido(d) ? QString() : QStringLiteral("CNPJ inválido: dígitos verificadores não conferem.");
  if (digitos.size() == 11)
    return CPFValido(d) ? QString() : QStringLiteral("CPF inválido: dígitos verificadores não conferem.");
  return QStringLiteral("CNPJ / CPF inválido: use 14 números (CNPJ) ou 11 (CPF).");
}

}  // namespace vizu
