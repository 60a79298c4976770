// Small helpers that several screens share, written once. Private to the
// application library: a screen brings in the ones it uses with a
// using-declaration.
#pragma once

#include <QString>

#include <string>

#include "app/shell/UFuncoes.h"
#include "foundation/base/VIZuRecursos.h"

namespace vizu::comum {

inline void Aviso(const QString& texto) {
  MensagemDialogo(texto, mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso);
}

inline void Sucesso() {
  MensagemDialogo(QStringLiteral("Processo finalizado com sucesso"), mbOk, QStringLiteral("Parabéns"),
                  TTipoDialogo::Informacao);
}

// The folder given, ending in '/', or the program's root folder when none is.
inline std::string RaizOuPadrao(const std::string& raiz) {
  if (raiz.empty()) return PastaRaiz();
  return raiz.back() == '/' ? raiz : raiz + "/";
}

}  // namespace vizu::comum
