// Unicode NOCASE collation and LIKE for SQLite, registered on the handle of
// Qt's SQLite driver (the same system library).
#include "app/data/VIZuSQLiteUnicode.h"

#include <sqlite3.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QVariant>

#include <vector>

#include "app/data/EVIZuDados.h"

namespace vizu {

namespace {

QString DeUtf8(const void* p, int n) { return QString::fromUtf8(static_cast<const char*>(p), n); }

int CompararSemCaixa(void*, int na, const void* a, int nb, const void* b) {
  return DeUtf8(a, na).compare(DeUtf8(b, nb), Qt::CaseInsensitive);
}

std::vector<char32_t> Dobrado(const unsigned char* texto) {
  const QList<uint> u = QString::fromUtf8(reinterpret_cast<const char*>(texto)).toCaseFolded().toUcs4();
  return std::vector<char32_t>(u.begin(), u.end());
}

// Matches `s` against the LIKE pattern `p` ('%' any run, '_' one character,
// `esc` quoting the next one). Greedy with one back-track point, so the time
// stays proportional to the product of the lengths at worst.
bool Casa(const std::vector<char32_t>& p, const std::vector<char32_t>& s, char32_t esc) {
  size_t i = 0, j = 0, estrela = SIZE_MAX, marca = 0;
  while (j < s.size()) {
    if (i < p.size() && p[i] == U'%' && p[i] != esc) {
      estrela = ++i;
      marca = j;
      continue;
    }
    if (i < p.size()) {
      const bool escapado = esc != 0 && p[i] == esc && i + 1 < p.size();
      const char32_t c = escapado ? p[i + 1] : p[i];
      if ((!escapado && c == U'_') || c == s[j]) {
        i += escapado ? 2 : 1;
        ++j;
        continue;
      }
    }
    if (estrela == SIZE_MAX) return false;
    i = estrela;
    j = ++marca;
  }
  while (i < p.size() && p[i] == U'%') ++i;
  return i == p.size();
}

void Like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  for (int k = 0; k < argc; ++k) {
    if (sqlite3_value_type(argv[k]) == SQLITE_NULL) {
      sqlite3_result_null(ctx);
      return;
    }
  }
  char32_t esc = 0;
  if (argc == 3) {
    const std::vector<char32_t> e = Dobrado(sqlite3_value_text(argv[2]));
    if (e.size() != 1) {
      sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
      return;
    }
    esc = e[0];
  }
  // like(pattern, text[, escape]) is how SQLite calls "text LIKE pattern".
  sqlite3_result_int(ctx, Casa(Dobrado(sqlite3_value_text(argv[0])), Dobrado(sqlite3_value_text(argv[1])), esc));
}

}  // namespace

void InstalarTextoSemCaixaSQLite(QSqlDatabase& db) {
  const QVariant v = db.driver()->handle();
  if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) throw EVIZuDados("Conexão SQLite sem acesso ao banco");
  sqlite3* h = *static_cast<sqlite3* const*>(v.data());
  if (h == nullptr ||
      sqlite3_create_collation_v2(h, "NOCASE", SQLITE_UTF8, nullptr, CompararSemCaixa, nullptr) != SQLITE_OK ||
      sqlite3_create_function(h, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Like, nullptr, nullptr) !=
          SQLITE_OK ||
      sqlite3_create_function(h, "like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Like, nullptr, nullptr) !=
          SQLITE_OK) {
    throw EVIZuDados("Não foi possível preparar o banco SQLite: " +
                     std::string(h != nullptr ? sqlite3_errmsg(h) : "sem conexão"));
  }
}

}  // namespace vizu
