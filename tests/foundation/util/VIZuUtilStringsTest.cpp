/*
 * Checks the text helpers, which count Unicode characters and not bytes: padding and cutting,
 * 1-based searching, character-class predicates, accent removal, conversion between UTF-8 and
 * ANSI, quoted delimited lists, line wrapping and the locale snapshot of regional formats. Most
 * tests are tables whose cases are run one by one, with a label streamed into each failure
 * message. The regional-format tests set LC_ALL and restore it afterwards. They release and retake
 * the start-up snapshot through the detail functions, so later tests see the snapshot of their own
 * locale.
 */
#include "foundation/util/VIZuUtilStrings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <optional>

namespace vizu {
namespace {

// Each case holds its call in a lambda, so cases for helpers with different signatures fit in one
// table.
struct CasoTexto {
  const char* nome;
  std::function<std::string()> chamar;
  std::string esperado;
};

TEST(TextoUtil, CortarCompletarEProcurar) {
  // CompletarEsquerda keeps the leftmost characters when it cuts ("12345" to 3 gives "123") and
  // pads on the left. The CompletarDireita cases count "ç" as one character, so it is never split.
  // RetirarZerosAEsquerda leaves a single "0" for an all-zero input. DetectarSeparador returns " "
  // when no candidate occurs, and with "|;" it picks the first listed candidate found.
  // SomenteLetrasDigitos drops accented letters completely ("São" gives "So"). For "A|B|C" at
  // width 9, four padding characters are shared between two gaps (3 and 3 spaces); at width 8 the
  // extra one goes to the last gap (2 and 3).
  const std::vector<CasoTexto> casos = {
      {"CompletarEsquerda corta pela esquerda", [] { return CompletarEsquerda("12345", 3, U'0'); }, "123"},
      {"CompletarEsquerda preenche", [] { return CompletarEsquerda("7", 3, U'0'); }, "007"},
      {"CompletarDireita preenche", [] { return CompletarDireita("ab", 4, U'.'); }, "ab.."},
      {"CompletarDireita corta", [] { return CompletarDireita("abcdef", 3); }, "abc"},
      {"CompletarDireita conta caracteres", [] { return CompletarDireita("ção", 5, U'*'); }, "ção**"},
      {"CompletarDireita corta acentos inteiros", [] { return CompletarDireita("ççç", 2); }, "çç"},
      {"ZerosAEsquerda apara", [] { return ZerosAEsquerda(" 12 ", 5); }, "00012"},
      {"ZerosAEsquerdaInt", [] { return ZerosAEsquerdaInt(7, 2); }, "07"},
      {"ZerosAEsquerdaInt longo corta", [] { return ZerosAEsquerdaInt(12345, 3); }, "123"},
      {"RetirarZeros 000", [] { return RetirarZerosAEsquerda("000"); }, "0"},
      {"RetirarZeros 0012", [] { return RetirarZerosAEsquerda("0012"); }, "12"},
      {"RetirarZeros vazio", [] { return RetirarZerosAEsquerda(""); }, ""},
      {"InicioDoTexto curto", [] { return InicioDoTexto("ab", 5); }, "ab"},
      {"Espacos", [] { return Espacos(3); }, "   "},
      {"ValorSeVazio aparado", [] { return ValorSeVazio("  ", "x", true); }, "x"},
      {"ValorSeVazio sem aparar", [] { return ValorSeVazio("  ", "x", false); }, "  "},
      {"ValorSeVazio mantem original", [] { return ValorSeVazio(" a ", "x", true); }, " a "},
      {"TextoEntreMarcas", [] { return TextoEntreMarcas("x<a>1</a>y", "<a>", "</a>"); }, "1"},
      {"TextoEntreMarcas com marcas", [] { return TextoEntreMarcas("x<a>1</a>y", "<a>", "</a>", true); }, "<a>1</a>"},
      {"TextoEntreMarcas sem abertura", [] { return TextoEntreMarcas("x1</a>", "<a>", "</a>"); }, ""},
      {"TextoEntreMarcas sem fechamento", [] { return TextoEntreMarcas("<a>1", "<a>", "</a>"); }, ""},
      {"DetectarSeparador ordem dos candidatos", [] { return DetectarSeparador("a|b;c", ""); }, ";"},
      {"DetectarSeparador nenhum", [] { return DetectarSeparador("abc"); }, " "},
      {"DetectarSeparador candidatos dados", [] { return DetectarSeparador("a|b;c", "|;"); }, "|"},
      {"SomenteDigitos", [] { return SomenteDigitos("12.345.678/0001-9ç5"); }, "12345678000195"},
      {"SomenteLetrasDigitos tira acentos", [] { return SomenteLetrasDigitos("São Paulo-1"); }, "SoPaulo1"},
      {"Justificar largura 9", [] { return JustificarNoSeparador("A|B|C", 9, "|", U' ', false); }, "A   B   C"},
      {"Justificar largura 8", [] { return JustificarNoSeparador("A|B|C", 8, "|", U' ', false); }, "A  B   C"},
      {"Justificar sem separador", [] { return JustificarNoSeparador("AB", 4, "|", U'.', false); }, "AB.."},
      {"Justificar separador igual ao preenchimento", [] { return JustificarNoSeparador("A B", 5, " ", U' ', false); }, "A   B"},
      {"Justificar aparando", [] { return JustificarNoSeparador(" A|B ", 5, "|", U'-', true); }, "A---B"},
  };
  // The case name is streamed so a failure shows which row broke.
  for (const auto& c : casos) EXPECT_EQ(c.chamar(), c.esperado) << c.nome;
}

// Counting overlaps: "aa" occurs in "aaaa" at positions 1, 2 and 3. An empty needle counts as 0.
TEST(TextoUtil, ContagensEPosicoes) {
  EXPECT_EQ(ContarOcorrencias("aaaa", "aa"), 3);
  EXPECT_EQ(ContarOcorrencias("abc", ""), 0);
  // Positions are 1-based and 0 means not found; the last "aa" in "aaa" starts at 2.
  EXPECT_EQ(PosicaoUltima("aa", "aaa"), 2);
  EXPECT_EQ(PosicaoUltima("x", "aaa"), 0);
  EXPECT_EQ(PosicaoUltima("b", "ããb"), 3);  // counts characters, not bytes
  EXPECT_EQ(TamanhoTexto("Ação"), 4);
  EXPECT_EQ(Posicao("o", "Ação"), 4);
  // Copiar takes a 1-based start and a length in characters: from "Ação", start 2 and length 2
  // give "çã".
  EXPECT_EQ(Copiar("Ação", 2, 2), "çã");
}

// The empty string is numeric-false but hexadecimal- and alphanumeric-true. Base64 needs a length
// that is a multiple of 4 ("QUJDRE" fails) and at most two "=" of padding ("Q===" fails). "+" and
// "/" are Base64 but not alphanumeric.
TEST(TextoUtil, Predicados) {
  struct Caso {
    std::string texto;
    bool numerico, hexa, alfa, base64;
  };
  const std::vector<Caso> casos = {
      {"", false, true, true, false},
      {"123", true, true, true, false},
      {"QUJD", false, false, true, true},
      {"QUI=", false, false, false, true},
      {"QQ==", false, false, false, true},
      {"Q===", false, false, false, false},
      {"QUJDRE", false, false, true, false},
      {"ab+/", false, false, false, true},
      {"aF09", false, true, true, true},
      {"ação", false, false, false, false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(EhNumerico(c.texto), c.numerico) << c.texto;
    EXPECT_EQ(EhHexadecimal(c.texto), c.hexa) << c.texto;
    EXPECT_EQ(EhAlfanumerico(c.texto), c.alfa) << c.texto;
    EXPECT_EQ(EhBase64(c.texto), c.base64) << c.texto;
  }
  // The single-character predicates treat "ç" as no letter and "=" as no Base64 alphabet
  // character, even though whole strings may end in "=".
  EXPECT_FALSE(EhLetra(U'ç'));
  EXPECT_TRUE(EhDigitoHexadecimal(U'f'));
  EXPECT_FALSE(EhCaractereBase64(U'='));
}

// TextoSemAcentos maps each Latin letter to an ASCII look-alike. Tab, the euro sign and DEL become
// spaces, CR and LF are kept, and characters outside the Latin range become "?".
TEST(TextoUtil, AcentosEAnsi) {
  struct Caso {
    std::string entrada, esperado;
  };
  const std::vector<Caso> semAcentos = {
      {"Ação", "Acao"},
      {"ÀÁÂÃÄÅÆ Ç ÈÉÊË ÌÍÎÏ Ð Ñ ÒÓÔÕÖ × Ø ÙÚÛÜ Ý Þ ß", "AAAAAAA C EEEE IIII D N OOOOO x 0 UUUU Y b B"},
      {"àáâãäåæ ç èéêë ìíîï ð ñ òóôõö ÷ ø ùúûü ý þ ÿ", "aaaaaaa c eeee iiii o n ooooo / 0 uuuu y b y"},
      {"a\tb", "a b"},
      {"10€", "10 "},
      {"linha1\r\nlinha2\n", "linha1\r\nlinha2\n"},
      {"日本", "??"},
      {"\x7f""x", " x"},
  };
  for (const auto& c : semAcentos) EXPECT_EQ(TextoSemAcentos(c.entrada), c.esperado) << c.entrada;

  // TextoParaAnsi and AnsiParaTexto are inverses for text that Windows-1252 can hold.
  // AjustarParaAnsi keeps UTF-8 and only replaces what Windows-1252 cannot hold with "?".
  EXPECT_EQ(TextoParaAnsi("Ação €"), "A\xE7\xE3o \x80");
  EXPECT_EQ(AnsiParaTexto("A\xE7\xE3o \x80"), "Ação €");
  EXPECT_EQ(AjustarParaAnsi("ok ☃ ç"), "ok ? ç");
  // LetraSemAcento works on a single byte in the ANSI range.
  EXPECT_EQ(LetraSemAcento('\xC7'), 'C');
  EXPECT_EQ(LetraSemAcento('a'), 'a');
  // UTF-8 bytes come back as they are; invalid UTF-8 falls back to ANSI.
  EXPECT_EQ(Utf8ParaTexto("Ação"), "Ação");
  EXPECT_EQ(Utf8ParaTexto("A\xE7\xE3o"), "Ação");
  EXPECT_EQ(Utf8ParaTexto(""), "");
  // The second argument says whether the bytes are UTF-8 (true) or ANSI (false).
  EXPECT_EQ(DecodificarTexto("\xE7", false), "ç");
  EXPECT_EQ(DecodificarTexto("\xC3\xA7", true), "ç");
  EXPECT_EQ(TextoParaUtf8("ç"), "\xC3\xA7");
  // Overlong and surrogate encodings are not valid UTF-8.
  EXPECT_FALSE(Utf8Valido("\xC0\xAF"));
  EXPECT_FALSE(Utf8Valido("\xED\xA0\x80"));
  EXPECT_TRUE(Utf8Valido("\xF0\x9F\x98\x80"));
}

// DividirTexto on ";" with double-quote quoting: a doubled quote is a literal quote, an unclosed
// quote runs to the end, and text after a closing quote starts a new item. A trailing separator
// adds an empty item, an empty text gives an empty list, and surrounding spaces are kept.
TEST(TextoUtil, ListasDelimitadas) {
  struct Caso {
    std::string texto;
    ListaDeTextos esperado;
  };
  const std::vector<Caso> dividir = {
      {"a;;\"b;c\";", {"a", "", "b;c", ""}},
      {"", {}},
      {"a", {"a"}},
      {" a ; b", {" a ", " b"}},
      {"\"x\"\"y\"", {"x\"y"}},
      {"\"aberto;sem fim", {"aberto;sem fim"}},
      {"\"q\"resto;z", {"q", "resto", "z"}},
      {";", {"", ""}},
  };
  for (const auto& c : dividir) EXPECT_EQ(DividirTexto(U';', c.texto), c.esperado) << c.texto;

  ListaDeTextos lista = {"antes"};
  // The call appends to the existing list and returns how many items it added; an empty text adds
  // none.
  EXPECT_EQ(AdicionarTextoDelimitado("1|2", U'|', lista, U'"'), 2);
  EXPECT_EQ(lista, (ListaDeTextos{"antes", "1", "2"}));
  EXPECT_EQ(AdicionarTextoDelimitado("", U'|', lista, U'"'), 0);

  ListaDeTextos carregada = {"velho"};
  // CarregarListaComAspas replaces the previous contents ("velho" is gone) and trims the blanks
  // around items. The call without quote and separator arguments still splits on ";" and honours
  // the double quote.
  CarregarListaComAspas("a; b;\"c\"\"d\"", carregada, U'"', U';');
  EXPECT_EQ(carregada, (ListaDeTextos{"a", "b", "c\"d"}));
  CarregarListaComAspas("x;\t\"y;z\"", carregada);
  EXPECT_EQ(carregada, (ListaDeTextos{"x", "y;z"}));
}

// Longer entries are removed first: in "abcabc", "abc" goes twice before "b" is tried, leaving "".
// In "<a><ab>", "<ab>" goes first, leaving "<a>", and then "<a" leaves ">".
TEST(TextoUtil, RemoverTextosMaisLongoPrimeiro) {
  EXPECT_EQ(RemoverTextos("abcabc", {"b", "abc"}), "");
  EXPECT_EQ(RemoverTextos("<a><ab>", {"<a", "<ab>"}), ">");
  // Equal lengths: the entry listed last goes first.
  EXPECT_EQ(RemoverTextos("abc", {"ab", "bc"}), "a");
  EXPECT_EQ(RemoverTextos("abc", {"bc", "ab"}), "c");
  EXPECT_EQ(RemoverTextos("abc", {"x", "bc", "ab", "abcd"}), "c");
  EXPECT_EQ(RemoverTextos("texto", {}), "texto");
  EXPECT_EQ(RemoverTextos("", {"a"}), "");
  // The search resumes where the deletion happened, not before it.
  EXPECT_EQ(RemoverTextos("aabb", {"ab"}), "ab");
}

// CRLF and a lone CR each become one replacement, and the one-argument call replaces with "\n". A
// blank text is returned unchanged.
TEST(TextoUtil, QuebrasDeLinha) {
  EXPECT_EQ(TrocarQuebrasDeLinha("a\r\nb\rc", "|"), "a|b|c");
  EXPECT_EQ(TrocarQuebrasDeLinha("   ", "|"), "   ");
  EXPECT_EQ(TrocarQuebrasDeLinha("a\r\nb", ""), "ab");
  EXPECT_EQ(TrocarQuebrasDeLinha("a\rb"), "a\nb");

  // largura is the number of characters per line, maximo is the line limit (0 means none), and
  // completar pads each line with spaces to the width.
  struct Caso {
    std::string texto;
    int largura, maximo;
    bool completar;
    std::string esperado;
  };
  // Every line ends in "\n", so an empty text still gives one line. With width 3 and maximo 2,
  // "abcdefg" keeps two lines and drops "g". A CRLF in the input comes out as "\n". The last case
  // takes ANSI bytes, each counted as one character, so width 2 breaks before "o".
  const std::vector<Caso> casos = {
      {"", 10, 0, false, "\n"},
      {"", 10, 0, true, "          \n"},
      {"abcdef", 3, 0, false, "abc\ndef\n"},
      {"abcdefg", 3, 2, false, "abc\ndef\n"},
      {"ab\ncd", 10, 0, true, "ab        \ncd        \n"},
      {"ab\r\ncd", 10, 0, false, "ab\ncd\n"},
      {"ab<cd", 3, 0, false, "ab<cd\n"},        // "<" is never left at a line end
      {"a</bcd", 3, 0, false, "a</bc\nd\n"},    // nor "</"
      {"abc\ndef", 3, 0, false, "abc\ndef\n"},  // LF right at the width
      {"\xE7\xE3o", 2, 0, false, "\xE7\xE3\no\n"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(QuebrarEmLinhas(c.texto, c.largura, c.maximo, c.completar), c.esperado) << c.texto;
}

// Writing to the live FormatoRegional() must not change the start-up snapshot. The separator is
// flipped to the other of "," and "." so that a shared copy would show.
TEST(TextoUtil, FormatoRegionalInicialNaoMudaComOProcesso) {
  TFormatSettings antes = FormatoRegionalInicial();
  FormatoRegional().DecimalSeparator = antes.DecimalSeparator == ',' ? '.' : ',';
  TFormatSettings depois = FormatoRegionalInicial();
  EXPECT_EQ(depois.DecimalSeparator, antes.DecimalSeparator);
  EXPECT_EQ(depois.ShortDateFormat, antes.ShortDateFormat);
  // Put back so later tests see the original live format.
  FormatoRegional() = antes;

  // A null argument only queries the current locale. Locale-specific values are checked just for
  // pt_BR and C/POSIX; other locales only get the snapshot check.
  const char* lc = std::setlocale(LC_ALL, nullptr);
  std::string nome = lc ? lc : "";
  if (nome.rfind("pt_BR", 0) == 0) {
    EXPECT_EQ(antes.DecimalSeparator, ',');
    EXPECT_EQ(antes.ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(antes.CurrencyString, "R$");
  } else if (nome == "C" || nome == "POSIX") {
    EXPECT_EQ(antes.DecimalSeparator, '.');
  }
}

}  // namespace
}  // namespace vizu

namespace vizu {
namespace {

// A leading byte-order mark picks UTF-8, UTF-16LE or UTF-16BE. A surrogate pair becomes one
// four-byte UTF-8 character and a lone surrogate becomes the replacement character. Without a
// mark, valid UTF-8 is kept and other bytes are read as ANSI, unless semMarcaAnsi is true, which
// reads even valid UTF-8 as ANSI ("\xC3\xA7" becomes two characters).
TEST(TextoUtil, BytesComMarcaDeOrdem) {
  struct Caso {
    std::string bytes;
    bool semMarcaAnsi;
    std::string esperado;
  };
  // The UTF-16 cases use the (pointer, length) constructor because they contain NUL bytes, which
  // would otherwise end the literal early.
  const std::vector<Caso> casos = {
      {"\xEF\xBB\xBF" "Ação", false, "Ação"},
      {std::string("\xFF\xFE" "A\0\xE7\0", 6), false, "Aç"},
      {std::string("\xFE\xFF\0A\0\xE7", 6), false, "Aç"},
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), false, "\xF0\x9F\x98\x80"},  // surrogate pair
      {std::string("\xFF\xFE\x3D\xD8", 4), false, "\xEF\xBF\xBD"},             // lone surrogate
      {"Ação", false, "Ação"},
      {"A\xE7\xE3o", false, "Ação"},
      {"\xC3\xA7", true, "Ã§"},
  };
  for (const auto& c : casos) EXPECT_EQ(BytesParaTexto(c.bytes, c.semMarcaAnsi), c.esperado) << c.bytes;
}

// The start-up snapshot taken under a given LC_ALL; the snapshot of the
// test's own locale is restored afterwards.
TFormatSettings SnapshotSob(const char* locale) {
  // The old value is copied into an optional because the pointer getenv returns may not survive
  // setenv, and because an unset variable must be told apart from one set to empty.
  const char* anterior = std::getenv("LC_ALL");
  const std::optional<std::string> guardado =
      anterior ? std::optional<std::string>(anterior) : std::nullopt;
  // The snapshot is taken once per start-up: released first, as at the
  // end of a run, so that it is taken again.
  ::setenv("LC_ALL", locale, 1);
  detalhe::LiberarFormatoRegional();
  detalhe::CapturarFormatoRegional();
  TFormatSettings r = FormatoRegionalInicial();
  // LC_ALL is restored and the snapshot retaken, so the tests that follow see the snapshot of
  // their own locale and not the requested one.
  if (guardado) ::setenv("LC_ALL", guardado->c_str(), 1);
  else ::unsetenv("LC_ALL");
  detalhe::LiberarFormatoRegional();
  detalhe::CapturarFormatoRegional();
  return r;
}

// LC_ALL is switched to a locale whose decimal separator differs from the current snapshot, so if
// CapturarFormatoRegional rewrote the snapshot without a release first, the separator would
// change.
TEST(FormatoRegional, ASecondStartUpLeavesTheSnapshot) {
  // Notes built on other threads read the snapshot without a lock: a
  // second start-up call must not write it.
  const TFormatSettings antes = FormatoRegionalInicial();
  const char* anterior = std::getenv("LC_ALL");
  const std::optional<std::string> guardado =
      anterior ? std::optional<std::string>(anterior) : std::nullopt;
  ::setenv("LC_ALL", std::string(antes.DecimalSeparator == ',' ? "C" : "pt_BR.UTF-8").c_str(), 1);
  // No LiberarFormatoRegional before this call, unlike SnapshotSob.
  detalhe::CapturarFormatoRegional();
  const TFormatSettings depois = FormatoRegionalInicial();
  if (guardado) ::setenv("LC_ALL", guardado->c_str(), 1);
  else ::unsetenv("LC_ALL");
  EXPECT_EQ(depois.DecimalSeparator, antes.DecimalSeparator);
  EXPECT_EQ(depois.ShortDateFormat, antes.ShortDateFormat);
}

// Each row gives the values the snapshot must take under one locale, so every field is checked
// rather than only the separators.
TEST(FormatoRegional, SnapshotTakesEveryFieldFromTheLocale) {
  // Expected values: glibc's locale data (`locale -k LC_TIME LC_MONETARY
  // LC_NUMERIC`), written in the date and time letters of the record.
  struct Caso {
    const char* locale;
    const char* moeda;
    // The two format codes are compared as plain integers; the row's comment shows the text they
    // stand for.
    int formatoMoeda;
    int formatoNegativo;
    char decimal, milhar;
    const char* dataCurta;
    const char* dataLonga;
    const char* am;
    char lista;
    const char* setembro;
  };
  const Caso casos[] = {
      {"C", "", 0, 1, '.', ',', "mm/dd/yy", "ddd mmm d yyyy", "AM", ',', "September"},
      // "R$ 1" and "-R$ 1".
      {"pt_BR.UTF-8", "R$", 2, 9, ',', '.', "dd/mm/yyyy", "ddd dd mmm yyyy", "", ';', "setembro"},
  };
  for (const auto& c : casos) {
    // Labels every failure in this iteration with the locale name.
    SCOPED_TRACE(c.locale);
    const TFormatSettings f = SnapshotSob(c.locale);
    EXPECT_EQ(f.CurrencyString, c.moeda);
    EXPECT_EQ(f.CurrencyFormat, c.formatoMoeda);
    EXPECT_EQ(f.NegCurrFormat, c.formatoNegativo);
    EXPECT_EQ(f.DecimalSeparator, c.decimal);
    EXPECT_EQ(f.ThousandSeparator, c.milhar);
    EXPECT_EQ(f.CurrencyDecimals, 2);
    EXPECT_EQ(f.DateSeparator, '/');
    EXPECT_EQ(f.ShortDateFormat, c.dataCurta);
    EXPECT_EQ(f.LongDateFormat, c.dataLonga);
    EXPECT_EQ(f.TimeSeparator, ':');
    EXPECT_EQ(f.TimeAMString, c.am);
    // The PM string is expected to be empty exactly when the AM string is.
    EXPECT_EQ(f.TimePMString, *c.am ? "PM" : "");
    EXPECT_EQ(f.ShortTimeFormat, "hh:nn");  // %T expanded
    EXPECT_EQ(f.LongTimeFormat, "hh:nn:ss");
    EXPECT_EQ(f.ListSeparator, c.lista);
    // LongMonthNames is indexed from 0, so [8] is the ninth month.
    EXPECT_EQ(f.LongMonthNames[8], c.setembro);
  }
}

}  // namespace
}  // namespace vizu
