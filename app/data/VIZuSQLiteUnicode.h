// Case-insensitive text on SQLite beyond ASCII: the NOCASE collation of the
// text columns and the LIKE operator fold every Unicode letter (SQLite's own
// fold only A-Z), as PostgreSQL's citext and SQL Server's collation do.
#pragma once

class QSqlDatabase;

namespace vizu {

// Installs the collation and LIKE on the open SQLite connection. Throws
// EVIZuDados when the connection's handle cannot be reached.
void InstalarTextoSemCaixaSQLite(QSqlDatabase& db);

}  // namespace vizu
