// The dialect layer: the program's statements, written for SQL Server, run
// unchanged on SQLite and PostgreSQL. Table hints go, placeholders become
// positional in order of appearance, and the values written into a column
// obey its width and scale: a text longer than its column is refused, never
// stored cut (neither engine would refuse it by itself).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

#include "app/data/VIZuEsquema.h"

namespace vizu {

struct TComandoTraduzido {
  QString sql;              // with "?" for each placeholder
  QStringList parametros;   // name of each placeholder in order ("" for "?")
  // The column each placeholder is written into (INSERT values, UPDATE SET);
  // null for the others (conditions).
  std::vector<const TColuna*> destinos;
  QString tabela;           // the table read (SELECT ... FROM t) or written; "" when unknown
  // A SELECT: running it twice changes nothing (a statement that writes,
  // RETURNING or not, may not run again).
  bool leitura = false;
};

// Hints "with (noLock)" dropped; ":name" and "?" placeholders, outside
// quotes and comments, replaced by "?" in order of appearance.
TComandoTraduzido TraduzirComando(const QString& sql);

// The stored form of date-times: text that sorts in time order on SQLite,
// a timestamp literal on PostgreSQL.
inline constexpr const char* kFormatoDataHora = "yyyy-MM-dd HH:mm:ss.zzz";
QString TextoDataHora(const QDateTime& valor);
// The SQL text of the database server's clock in UTC, less `segundosAntes`:
// workstations whose clocks (or time zones) differ read the same time.
QString AgoraNoServidor(TMotorBanco motor, int segundosAntes = 0);
// A date-time read back from either engine (or from the stored text); an
// invalid QDateTime for null or unreadable values.
QDateTime DataHoraLida(const QVariant& valor);

// The value as it is bound: dates and date-times in the stored format; a
// decimal column's value rounded half away from zero to its scale. A text
// is never cut: one longer than its column (counted in Unicode code points)
// throws EVIZuDados naming the table and the column (see TextoCabeNaColuna).
QVariant ValorParaGravar(const QVariant& valor, const TColuna* destino, QStringView tabela = {});

// Throws EVIZuDados "O texto de <tabela>.<coluna> tem N caracteres; a coluna
// aceita M." when `valor` is a text longer than the text column `destino`;
// does nothing for other columns, null values and a null `destino`.
void TextoCabeNaColuna(const QVariant& valor, const TColuna* destino, QStringView tabela);

// The number of characters (Unicode code points) of a text as the widths count them.
qsizetype CaracteresDoTexto(const QString& texto);

// Rounds half away from zero to `casas` decimals, reading the double as its
// shortest decimal text (so 2.675 gives 2.68, as the user typed it).
double ArredondarDecimal(double valor, int casas);

}  // namespace vizu
