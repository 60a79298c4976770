// Statement translation for the dialect layer: one pass over the tokens of a
// statement (quotes and comments kept whole), the hints removed, the
// placeholders numbered and, for INSERT and UPDATE, tied to their columns.
#include "app/data/VIZuDialetoSQL.h"

#include <charconv>
#include <cmath>
#include <string>

#include "app/data/EVIZuDados.h"

namespace vizu {

namespace {

enum class TToken { Palavra, Simbolo, Literal, Parametro, Espaco };

struct Token {
  TToken tipo;
  QString texto;  // as written; for a parameter, its name ("" for "?")
};

bool InicioDePalavra(QChar c) { return c.isLetter() || c == '_' || c == '@' || c == '#'; }
bool CorpoDePalavra(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '.' || c == '@' || c == '#' || c == '$'; }

// Splits the text into tokens whose texts, joined, give back the input exactly. Each branch
// advances `i` by at least one character, so the loop ends. A quote or block comment left open
// runs to the end of the text and becomes a single token.
std::vector<Token> Tokens(const QString& s) {
  std::vector<Token> r;
  const qsizetype n = s.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = s[i];
    const qsizetype ini = i;
    if (c.isSpace()) {
      while (i < n && s[i].isSpace()) ++i;
      r.push_back({TToken::Espaco, s.mid(ini, i - ini)});
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
      r.push_back({TToken::Espaco, s.mid(ini, i - ini)});
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      qsizetype fim = s.indexOf(QStringLiteral("*/"), i + 2);
      i = fim < 0 ? n : fim + 2;
      r.push_back({TToken::Espaco, s.mid(ini, i - ini)});
    } else if (c == '\'' || c == '"' || c == '[') {
      // Quoted texts end at a doubled quote only when it is not doubled; a bracketed name ends at
      // its first ']' because brackets are never doubled.
      const QChar fecha = c == '[' ? QChar(']') : c;
      ++i;
      while (i < n) {
        if (s[i] == fecha) {
          if (fecha != ']' && i + 1 < n && s[i + 1] == fecha) {
            i += 2;  // doubled quote inside the literal
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      r.push_back({TToken::Literal, s.mid(ini, i - ini)});
    } else if (c == ':' && i + 1 < n && InicioDePalavra(s[i + 1]) && (i == 0 || s[i - 1] != ':')) {
      ++i;
      while (i < n && (s[i].isLetterOrNumber() || s[i] == '_')) ++i;
      r.push_back({TToken::Parametro, s.mid(ini + 1, i - ini - 1)});
    } else if (c == '?') {
      ++i;
      r.push_back({TToken::Parametro, QString()});
    } else if (InicioDePalavra(c)) {
      while (i < n && CorpoDePalavra(s[i])) ++i;
      r.push_back({TToken::Palavra, s.mid(ini, i - ini)});
    } else if (c.isDigit()) {
      while (i < n && (s[i].isLetterOrNumber() || s[i] == '.')) ++i;
      r.push_back({TToken::Palavra, s.mid(ini, i - ini)});
    } else {
      ++i;
      r.push_back({TToken::Simbolo, QString(c)});
    }
  }
  return r;
}

bool Eh(const Token& t, const char* palavra) {
  return t.tipo == TToken::Palavra && t.texto.compare(QLatin1StringView(palavra), Qt::CaseInsensitive) == 0;
}
bool EhSimbolo(const Token& t, char c) { return t.tipo == TToken::Simbolo && t.texto == QChar(c); }

// The column name without a table qualifier.
QString SemQualificador(const QString& nome) { return nome.mid(nome.lastIndexOf('.') + 1); }

// Drops "WITH ( NOLOCK )" (any case and spacing).
std::vector<Token> SemDicas(const std::vector<Token>& in) {
  // Only the exact sequence WITH ( NOLOCK ) is dropped; any other WITH is kept. The spaces around
  // the hint stay, so "t WITH (NOLOCK) WHERE" becomes "t  WHERE".
  std::vector<Token> out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (Eh(in[i], "with")) {
      size_t j = i + 1;
      auto pular = [&] {
        while (j < in.size() && in[j].tipo == TToken::Espaco) ++j;
      };
      pular();
      if (j < in.size() && EhSimbolo(in[j], '(')) {
        ++j;
        pular();
        if (j < in.size() && Eh(in[j], "nolock")) {
          ++j;
          pular();
          if (j < in.size() && EhSimbolo(in[j], ')')) {
            // Jumping to the ')' and continuing lets the loop's ++i resume right after the hint.
            i = j;
            continue;
          }
        }
      }
    }
    out.push_back(in[i]);
  }
  return out;
}

}  // namespace

TComandoTraduzido TraduzirComando(const QString& sql) {
  TComandoTraduzido r;
  const std::vector<Token> tokens = SemDicas(Tokens(sql));

  // Significant tokens with their placeholder index (-1 for others).
  std::vector<const Token*> sig;
  std::vector<int> indice;
  int nParam = 0;
  for (const Token& t : tokens) {
    if (t.tipo == TToken::Parametro) {
      r.sql += '?';
      r.parametros << t.texto;
      // One null slot per placeholder keeps `destinos` the same size and order as `parametros`.
      r.destinos.push_back(nullptr);
      sig.push_back(&t);
      indice.push_back(nParam++);
    } else {
      r.sql += t.texto;
      if (t.tipo != TToken::Espaco) {
        sig.push_back(&t);
        indice.push_back(-1);
      }
    }
  }

  const size_t n = sig.size();
  if (n == 0) return r;
  // Only a statement whose first word is SELECT counts as a read. A statement that begins with
  // WITH, for example, is treated as one that may write.
  r.leitura = Eh(*sig[0], "select");
  // Records the name even when the schema has no such table; in that case it returns null and no
  // destinations are set.
  auto tabelaApos = [&](size_t k) -> const TTabela* {
    if (k < n && sig[k]->tipo == TToken::Palavra) {
      r.tabela = SemQualificador(sig[k]->texto);
      return AcharTabela(r.tabela);
    }
    return nullptr;
  };

  if (Eh(*sig[0], "insert")) {
    size_t k = 1;
    if (k < n && Eh(*sig[k], "into")) ++k;
    const TTabela* tabela = tabelaApos(k);
    // Steps past the table name whether or not the name was found.
    ++k;
    QStringList colunas;
    if (k < n && EhSimbolo(*sig[k], '(')) {
      for (++k; k < n && !EhSimbolo(*sig[k], ')'); ++k) {
        if (sig[k]->tipo == TToken::Palavra) colunas << SemQualificador(sig[k]->texto);
      }
      ++k;
    }
    if (tabela != nullptr && k < n && Eh(*sig[k], "values") && k + 1 < n && EhSimbolo(*sig[k + 1], '(')) {
      // Each value that is a placeholder alone goes into its column.
      int prof = 0;
      int pos = 0;
      size_t inicioValor = k + 2;
      for (size_t j = k + 2; j < n; ++j) {
        const bool fimValor = prof == 0 && (EhSimbolo(*sig[j], ',') || EhSimbolo(*sig[j], ')'));
        if (fimValor) {
          // A value gets its column only when it is a lone placeholder. For "(a, b) VALUES (:x,
          // upper(:y))", the comma comes right after :x, so destinos[0] is column a. The ')'
          // closing upper has depth 1 and does not end the value, so :y stays null. Without a
          // column list, `pos` never fits and no value gets a column.
          if (j == inicioValor + 1 && indice[inicioValor] >= 0 && pos < colunas.size()) {
            r.destinos[indice[inicioValor]] = AcharColuna(*tabela, colunas[pos]);
          }
          ++pos;
          inicioValor = j + 1;
          // Only the first row of VALUES is matched to columns.
          if (EhSimbolo(*sig[j], ')')) break;
        } else if (EhSimbolo(*sig[j], '(')) {
          ++prof;
        } else if (EhSimbolo(*sig[j], ')')) {
          --prof;
        }
      }
    }
  } else if (Eh(*sig[0], "update")) {
    const TTabela* tabela = tabelaApos(1);
    // The SET must be the third significant token, so an aliased "UPDATE t a SET" sets no
    // destinations.
    if (tabela != nullptr && n > 2 && Eh(*sig[2], "set")) {
      int prof = 0;
      for (size_t j = 3; j < n; ++j) {
        // Placeholders in WHERE and FROM are conditions, so they keep null.
        if (prof == 0 && (Eh(*sig[j], "where") || Eh(*sig[j], "from"))) break;
        if (EhSimbolo(*sig[j], '(')) ++prof;
        if (EhSimbolo(*sig[j], ')')) --prof;
        // column = placeholder, followed by "," or the end of the SET list
        if (prof == 0 && sig[j]->tipo == TToken::Palavra && j + 2 < n && EhSimbolo(*sig[j + 1], '=') &&
            indice[j + 2] >= 0) {
          // "SET a = :x, b = :y + 1 WHERE c = :z" gives [a, null, null]: the ":y + 1" is not a
          // lone placeholder.
          const bool sozinho = j + 3 >= n || EhSimbolo(*sig[j + 3], ',') || Eh(*sig[j + 3], "where") ||
                               Eh(*sig[j + 3], "from");
          if (sozinho) r.destinos[indice[j + 2]] = AcharColuna(*tabela, SemQualificador(sig[j]->texto));
        }
      }
    }
  } else if (Eh(*sig[0], "delete")) {
    size_t k = 1;
    if (k < n && Eh(*sig[k], "from")) ++k;
    tabelaApos(k);
  } else {
    // Any other statement takes the word after its first FROM, even when that FROM belongs to a
    // subquery.
    for (size_t k = 0; k + 1 < n; ++k) {
      if (Eh(*sig[k], "from")) {
        tabelaApos(k + 1);
        break;
      }
    }
  }
  return r;
}

QString TextoDataHora(const QDateTime& valor) { return valor.toString(QLatin1StringView(kFormatoDataHora)); }

// Tries the stored format first, then ISO with milliseconds, then plain ISO. Anything else gives
// an invalid value.
QDateTime DataHoraLida(const QVariant& valor) {
  if (valor.isNull()) return {};
  if (valor.typeId() == QMetaType::QDateTime) return valor.toDateTime();
  if (valor.typeId() == QMetaType::QDate) return valor.toDate().startOfDay();
  const QString s = valor.toString();
  QDateTime d = QDateTime::fromString(s, QLatin1StringView(kFormatoDataHora));
  if (!d.isValid()) d = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(s, Qt::ISODate);
  return d;
}

double ArredondarDecimal(double valor, int casas) {
  if (!std::isfinite(valor)) return valor;
  // The shortest text that reads back as the same double is what the user
  // typed or the computation meant; round that text, not the binary value.
  char buf[64];
  // With no precision given, fixed-format to_chars writes the shortest text that reads back as the
  // same double, for example "2.675" rather than the binary expansion.
  auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, std::abs(valor), std::chars_format::fixed);
  if (ec != std::errc()) return valor;
  std::string s(buf, fim);
  const size_t ponto = s.find('.');
  // A value with `casas` or fewer decimals is returned unchanged.
  if (ponto == std::string::npos || s.size() - ponto - 1 <= static_cast<size_t>(casas)) return valor;
  // Only the first dropped digit decides. For 2.675 with 2 decimals, the digit '5' rounds up:
  // "2.67" becomes 2.67 + 0.01.
  const bool sobe = s[ponto + 1 + casas] >= '5';
  s.resize(casas == 0 ? ponto : ponto + 1 + casas);
  double r = 0;
  std::from_chars(s.data(), s.data() + s.size(), r);  // never the process locale
  if (sobe) r += std::pow(10.0, -casas);
  // Clears the binary error of the addition, so 2.67 + 0.01 yields 2.68. Working on the absolute
  // value and restoring the sign rounds -1.005 to -1.01.
  r = std::round(r * std::pow(10.0, casas)) / std::pow(10.0, casas);
  return valor < 0 ? -r : r;
}

// Counts a valid surrogate pair once, so "a😀" (3 UTF-16 units) counts 2. A lone surrogate counts
// as one character.
qsizetype CaracteresDoTexto(const QString& texto) {
  qsizetype n = 0;
  for (qsizetype i = 0; i < texto.size(); ++i, ++n) {
    if (texto[i].isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) ++i;
  }
  return n;
}

void TextoCabeNaColuna(const QVariant& valor, const TColuna* destino, QStringView tabela) {
  if (valor.isNull() || destino == nullptr) return;
  if (destino->tipo != TTipoColuna::Texto && destino->tipo != TTipoColuna::TextoFixo) return;
  // Dates are not texts for this check, even when the column is a text column.
  if (valor.typeId() == QMetaType::QDateTime || valor.typeId() == QMetaType::QDate) return;
  const qsizetype n = CaracteresDoTexto(valor.toString());
  if (n <= destino->largura) return;
  // The schema's own spelling of the table, whatever case the statement used.
  const TTabela* t = AcharTabela(tabela);
  // When the schema does not know the table, the message uses the name as the caller passed it.
  const QString nomeTabela = t != nullptr ? QString::fromLatin1(t->nome) : tabela.toString();
  const QString onde = nomeTabela.isEmpty() ? QString::fromLatin1(destino->nome)
                                            : nomeTabela + '.' + QString::fromLatin1(destino->nome);
  throw EVIZuDados(QString("O texto de %1 tem %2 caracteres; a coluna aceita %3.")
                       .arg(onde)
                       .arg(n)
                       .arg(destino->largura)
                       .toStdString());
}

QVariant ValorParaGravar(const QVariant& valor, const TColuna* destino, QStringView tabela) {
  if (valor.isNull()) return valor;
  // Dates are converted before `destino` is checked, so condition parameters get the stored format
  // too.
  if (valor.typeId() == QMetaType::QDateTime) return TextoDataHora(valor.toDateTime());
  if (valor.typeId() == QMetaType::QDate) return TextoDataHora(valor.toDate().startOfDay());
  if (destino == nullptr) return valor;
  switch (destino->tipo) {
    case TTipoColuna::Texto:
    case TTipoColuna::TextoFixo:
      TextoCabeNaColuna(valor, destino, tabela);
      return valor.toString();
    case TTipoColuna::Decimal: {
      bool ok = false;
      const double d = valor.typeId() == QMetaType::QString ? valor.toString().toDouble(&ok) : valor.toDouble(&ok);
      return ok ? QVariant(ArredondarDecimal(d, destino->escala)) : valor;
    }
    default:
      return valor;
  }
}

// `segundosAntes` goes into the text as an int, so only digits reach the SQL.
QString AgoraNoServidor(TMotorBanco motor, int segundosAntes) {
  // Integers from this code only, never a text.
  if (motor == TMotorBanco::PostgreSQL) {
    return segundosAntes == 0
               ? QStringLiteral("(now() at time zone 'utc')")
               : QString("((now() at time zone 'utc') - interval '%1 seconds')").arg(segundosAntes);
  }
  // '%f' gives seconds with milliseconds, which is the same layout as kFormatoDataHora. This lets
  // stored texts and the clock be compared as text.
  return segundosAntes == 0 ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%f','now')")
                            : QString("strftime('%Y-%m-%d %H:%M:%f','now','-%1 seconds')").arg(segundosAntes);
}

}  // namespace vizu
