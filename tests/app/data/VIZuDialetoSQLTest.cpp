// Statement translation of the dialect layer, without a database: what is
// dropped, how placeholders are numbered and which column each one writes.
#include "app/data/VIZuDialetoSQL.h"
#include "app/data/EVIZuDados.h"

#include <gtest/gtest.h>

namespace vizu {
namespace {

// Each case pairs an input with its expected SQL and its placeholder names in order. The cases
// show that a "with (nolock)" hint is dropped in any letter case and with blanks or newlines
// inside its parentheses, while the blanks around it stay. A ":name" becomes "?" and is listed by
// name, and a bare "?" is listed as "". Quoted text, double-quoted or bracketed names, "::" casts
// and comments are copied untouched. A "with" that opens a CTE is kept, and an unclosed quote
// leaves the rest as it is.
TEST(DialetoSQL, DicasEMarcadores) {
  struct Caso {
    const char *entrada, *sql;
    QStringList parametros;
  } casos[] = {
      {"select * from emitente with (noLock) order by nome", "select * from emitente  order by nome", {}},
      {"Select * from X WITH(NOLOCK) where a=:P0", "Select * from X  where a=?", {"P0"}},
      {"select * from x with\n(\tnolock )", "select * from x ", {}},
      {"select * from vendanfe n with (noLock) inner join t", "select * from vendanfe n  inner join t", {}},
      {"values(?,?,:a)", "values(?,?,?)", {"", "", "a"}},
      {"where a=:P0 and b=:p0", "where a=? and b=?", {"P0", "p0"}},
      {"where a='x:y?' and \"c:d\"=[e:f] and g=:h", "where a='x:y?' and \"c:d\"=[e:f] and g=?", {"h"}},
      {"where a='it''s :x' and b=:y", "where a='it''s :x' and b=?", {"y"}},
      {"select a::text, :b -- :c ?\n/* :d ? */", "select a::text, ? -- :c ?\n/* :d ? */", {"b"}},
      {"with cte as (select 1) select * from cte", "with cte as (select 1) select * from cte", {}},
      {"where a = 'sem fim :x", "where a = 'sem fim :x", {}},
  };
  // The input is streamed with each failure so the failing case can be told apart.
  for (const Caso& c : casos) {
    const TComandoTraduzido t = TraduzirComando(c.entrada);
    EXPECT_EQ(t.sql, c.sql) << c.entrada;
    EXPECT_EQ(t.parametros, c.parametros) << c.entrada;
  }
}

// Destinations line up one to one with the placeholders. Insert columns match by position. A
// placeholder inside a function or an expression, in a where clause, in a select or on an unknown
// table writes no column (null). Names come back in the schema's spelling, e.g. STATUS is reported
// as "Status".
TEST(DialetoSQL, ColunaDeCadaMarcadorGravado) {
  struct Caso {
    const char* sql;
    std::vector<const char*> colunas;  // "" where the placeholder writes no column
  } casos[] = {
      {"insert into Emitente (Nome, UF) values (:P0, :P1)", {"Nome", "UF"}},
      {"Insert into ibpt(\nncm,nacionalfederal,importadosfederal,\nestadual,municipal)\nvalues(?,?,?,?,?)",
       {"ncm", "nacionalfederal", "importadosfederal", "estadual", "municipal"}},
      {"insert into Emitente (Nome, UF) values (upper(:P0), :P1)", {"", "UF"}},
      {"update VENDANFE set STATUS=:P0, DESCSTATUS=:P1,Protocolo=:P2 where CHAVENFE=:P3",
       {"Status", "descStatus", "Protocolo", ""}},
      {"update produtos set pGLP=:P0,pGNn=:P1,pGNi=:P2,vPart=:P3 where ncm=:p4", {"pGLP", "pGNn", "pGNi", "vPart", ""}},
      {"Update Emitente set NumeroNFProd=NumeroNFProd+:P0 where Codigo=:P1", {"", ""}},
      {"update NaoExiste set a=:P0", {""}},
      {"select * from Emitente where Nome=:P0", {""}},
  };
  for (const Caso& c : casos) {
    const TComandoTraduzido t = TraduzirComando(c.sql);
    // Sizes are asserted first so destinos[i] below stays in range.
    ASSERT_EQ(t.destinos.size(), c.colunas.size()) << c.sql;
    for (size_t i = 0; i < c.colunas.size(); ++i) {
      const char* nome = t.destinos[i] != nullptr ? t.destinos[i]->nome : "";
      EXPECT_STREQ(nome, c.colunas[i]) << c.sql << " #" << i;
    }
  }
}

TEST(DialetoSQL, ValoresGravados) {
  const TTabela& emitente = *AcharTabela(u"EMITENTE");
  // A text is stored whole or refused naming its table and column; the
  // width counts characters, not UTF-16 units.
  EXPECT_EQ(ValorParaGravar(QString::fromUtf8("ÁÉ"), AcharColuna(emitente, u"uf"), u"emitente").toString(),
            QString::fromUtf8("ÁÉ"));
  // Two emoji are four UTF-16 units but two characters, so they fit the 2-wide UF column; the
  // table name argument may be left out.
  EXPECT_EQ(ValorParaGravar(QString::fromUtf8("😀😀"), AcharColuna(emitente, u"UF")).toString(),
            QString::fromUtf8("😀😀"));
  struct {
    QString texto;
    const char* mensagem;
  } longos[] = {{QString::fromUtf8("ÁÉÍ"), "O texto de Emitente.UF tem 3 caracteres; a coluna aceita 2."},
                {QString::fromUtf8("😀😀😀"), "O texto de Emitente.UF tem 3 caracteres; a coluna aceita 2."}};
  // Both texts count 3 characters, though the emoji one is 6 UTF-16 units. The message spells the
  // table "Emitente" although "EMITENTE" was passed.
  for (const auto& l : longos) {
    try {
      ValorParaGravar(l.texto, AcharColuna(emitente, u"UF"), u"EMITENTE");
      ADD_FAILURE() << "aceito: " << l.texto.toStdString();
    } catch (const EVIZuDados& e) {
      EXPECT_EQ(std::string(e.what()), l.mensagem);
    }
  }
  // Table and column names match in any letter case; a column that holds no text and an unknown
  // table both give 0.
  EXPECT_EQ(LarguraDaColuna(u"emitente", u"NOME"), 60);
  EXPECT_EQ(LarguraDaColuna(u"ItensVendaNfe", u"Descricao"), 120);
  EXPECT_EQ(LarguraDaColuna(u"Emitente", u"Codigo"), 0);  // no text
  EXPECT_EQ(LarguraDaColuna(u"Nenhuma", u"Nome"), 0);
  // Dates are written as text in "yyyy-MM-dd HH:mm:ss.zzz" form, even with no column given; a date
  // alone gets midnight.
  EXPECT_EQ(ValorParaGravar(QDateTime(QDate(2024, 2, 29), QTime(23, 5, 7, 9)), nullptr).toString(),
            "2024-02-29 23:05:07.009");
  EXPECT_EQ(ValorParaGravar(QDate(2024, 2, 29), nullptr).toString(), "2024-02-29 00:00:00.000");
  EXPECT_TRUE(ValorParaGravar(QVariant(), AcharColuna(emitente, u"UF")).isNull());
  // DataHoraLida reads that same form back; a null value gives an invalid date-time.
  EXPECT_EQ(DataHoraLida("2024-02-29 23:05:07.009"), QDateTime(QDate(2024, 2, 29), QTime(23, 5, 7, 9)));
  EXPECT_FALSE(DataHoraLida(QVariant()).isValid());
  // Halves round away from zero: -0.5 gives -1 and 0.125 gives 0.13. 1.005, stored as a double
  // just below 1.005, still gives 1.01, while 1.0049 gives 1.0. 5e-7 at two places is 0.
  struct {
    double v;
    int casas;
    double r;
  } arred[] = {{1.005, 2, 1.01}, {1.0049, 2, 1.0}, {-0.5, 0, -1}, {0.125, 2, 0.13}, {123.4, 2, 123.4}, {5e-7, 2, 0}};
  for (const auto& a : arred) EXPECT_DOUBLE_EQ(ArredondarDecimal(a.v, a.casas), a.r) << a.v;
}

}  // namespace
}  // namespace vizu
