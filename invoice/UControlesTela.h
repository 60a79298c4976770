// Small builders of the sale screens' controls, shared by the product-sale
// and fixed-asset screens.
#pragma once

#include <QAbstractItemView>
#include <QObject>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QLineEdit>
#include <QStringList>
#include <QTableWidget>
#include <QTextCursor>

#include "app/shell/UCamposTela.h"

namespace vizu::controles {

// Lets a person type only the characters of the class ("[0-9,]*"); what
// the program sets is kept whole.
inline void Filtrar(QLineEdit* e, const char* padrao) {
  QString classe = QString::fromLatin1(padrao);
  if (classe.endsWith('*')) classe.chop(1);
  LimitarDigitacao(e, 0, classe);
}

// At most `maximo` characters typed in the memo; the screen's own appends
// (AcrescentarLinha, ColocarTexto) are kept whole.
inline void Limitar(QPlainTextEdit* m, int maximo) { LimitarDigitacao(m, maximo); }

// A read-only grid selecting whole rows, one at a time.
inline QTableWidget* Grade(QWidget* pai, const QStringList& colunas) {
  auto* g = new QTableWidget(0, static_cast<int>(colunas.size()), pai);
  g->setHorizontalHeaderLabels(colunas);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  return g;
}

}  // namespace vizu::controles
