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

namespace vizu::controles {

// Accepts only what the pattern matches.
inline void Filtrar(QLineEdit* e, const char* padrao) {
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(padrao)), e));
}

// Cuts the memo's text at `maximo` characters as it is typed.
inline void Limitar(QPlainTextEdit* m, int maximo) {
  QObject::connect(m, &QPlainTextEdit::textChanged, m, [m, maximo] {
    const QString t = m->toPlainText();
    if (t.size() > maximo) {
      m->setPlainText(t.left(maximo));
      m->moveCursor(QTextCursor::End);
    }
  });
}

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
