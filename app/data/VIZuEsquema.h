// The database schema, declared once: every table and column with its type
// and width. The tables of both engines (SQLite, PostgreSQL), the width and
// rounding rules applied on write and the numbered migrations derive from it.
#pragma once

#include <QString>
#include <QStringView>

#include <climits>
#include <functional>
#include <span>
#include <vector>

class QSqlDatabase;

namespace vizu {

enum class TMotorBanco { SQLite, PostgreSQL };

enum class TTipoColuna {
  Identidade,  // auto-increment integer key
  Inteiro,
  Texto,       // at most `largura` characters
  TextoFixo,   // char(largura)
  Decimal,     // decimal(largura, escala)
  DataHora,
  Real,        // float
};

struct TColuna {
  const char* nome;
  TTipoColuna tipo;
  int largura = 0;
  int escala = 0;
  int desde = 1;  // schema version that added the column
  const char* padrao = nullptr;  // DEFAULT of the column (also fills the rows it is added to)
  // A text column made wider by a later version: `largura` is its width
  // from version `alargadaEm` on, `larguraAnterior` the one before.
  int alargadaEm = 0;
  int larguraAnterior = 0;
};

struct TTabela {
  const char* nome;
  std::vector<TColuna> colunas;
  int desde = 1;  // schema version that added the table
};

// Every table of the schema, in creation order.
const std::vector<TTabela>& TabelasDoEsquema();
// Look-ups without regard to case (as the statements name them); null when
// there is none.
const TTabela* AcharTabela(QStringView nome);
const TColuna* AcharColuna(const TTabela& tabela, QStringView nome);

// The number of characters a text column of the schema takes (what a screen
// limits typing to and checks a placed value against); 0 for an unknown
// table or column, or one that holds no text.
int LarguraDaColuna(QStringView tabela, QStringView coluna);

// The column's width at schema version `versao` (see TColuna::alargadaEm).
int LarguraNaVersao(const TColuna& coluna, int versao);
// The column's declaration on the engine ("Nome citext", "Preco NUMERIC(10,2)"
// ...) as of schema version `versao` (the current one by default).
QString DeclaracaoDaColuna(const TColuna& coluna, TMotorBanco motor, int versao = INT_MAX);
// CREATE TABLE of the table's columns added up to `versao`.
QString CriacaoDaTabela(const TTabela& tabela, TMotorBanco motor, int versao);

// One numbered migration: its statements run in one transaction together
// with the version update, so a failure leaves the previous version.
struct TMigracao {
  int versao;
  std::function<void(QSqlDatabase& db, TMotorBanco motor)> aplicar;
};

// The project's migrations, in order.
const std::vector<TMigracao>& MigracoesPadrao();
// The version recorded in the database (0 for an empty database).
int VersaoDoEsquema(QSqlDatabase& db);
// Applies, in order, each migration above the recorded version. Throws
// EVIZuDados naming the version that failed; that migration leaves nothing.
// Programs starting together on one database migrate one at a time: an
// advisory lock on PostgreSQL, an exclusive transaction on SQLite; each
// reads the version again once it holds the lock.
void MigrarEsquema(QSqlDatabase& db, TMotorBanco motor, std::span<const TMigracao> migracoes);
inline void MigrarEsquema(QSqlDatabase& db, TMotorBanco motor) { MigrarEsquema(db, motor, MigracoesPadrao()); }

// Runs one statement without parameters; throws EVIZuDados with the driver's text.
void ExecutarDireto(QSqlDatabase& db, const QString& sql);

}  // namespace vizu
