/*
 * Checks the XML and HTML text helpers: escaping and decoding of entities, literal replacement,
 * detecting, adding and removing the XML declaration, cutting the content of an element by name,
 * and stripping or finding markup. Each test feeds literals or small tables straight to one helper
 * and compares the exact string or the 1-based position it returns.
 */
#include "foundation/util/VIZuUtilXMLHTML.h"

#include <gtest/gtest.h>

namespace vizu {
namespace {

// Only the five characters &, <, >, " and ' are escaped, and existing entities are escaped again
// ("&lt;" becomes "&amp;lt;"). Accented letters are kept.
TEST(ConverterEntidadesXml, EscapesTheFiveCharacters) {
  EXPECT_EQ(ConverterEntidadesXml("a&b<c>\"d'", TDirecaoEntidades::Escapar),
            "a&amp;b&lt;c&gt;&quot;d&#39;");
  EXPECT_EQ(ConverterEntidadesXml("&lt;", TDirecaoEntidades::Escapar), "&amp;lt;");
  EXPECT_EQ(ConverterEntidadesXml("ção", TDirecaoEntidades::Escapar), "ção");
  // What Windows-1252 cannot hold becomes "?".
  EXPECT_EQ(ConverterEntidadesXml("a\xE2\x82\xAC\xE4\xB8\xAD", TDirecaoEntidades::Escapar), "a€?");
}

// Decoding is a single pass, so "&amp;lt;" gives "&lt;" and not "<". Named letter entities are
// decoded, but "&nbsp;" and "&#65;" stay as written, while "&#39;" and "&#45;" decode. An "&"
// without a closing ";" is left alone. With the Ansi origin, the input bytes are converted as
// well.
TEST(ConverterEntidadesXml, DecodesKnownEntitiesInOnePass) {
  struct Caso {
    std::string entrada;
    TCodificacaoOrigem origem;
    std::string esperado;
  };
  const Caso casos[] = {
      {"&Ccedil;&atilde;o", TCodificacaoOrigem::UTF8, "Ção"},
      {"&#65;", TCodificacaoOrigem::UTF8, "&#65;"},
      {"&lt;b&gt;", TCodificacaoOrigem::UTF8, "<b>"},
      {"&amp;lt;", TCodificacaoOrigem::UTF8, "&lt;"},  // escaped once stays escaped once
      {"&amp;amp;", TCodificacaoOrigem::UTF8, "&amp;"},
      {"&apos;&#39;&#45;&quot;", TCodificacaoOrigem::UTF8, "''-\""},
      {"&Uuml;ber &nbsp;", TCodificacaoOrigem::UTF8, "Über &nbsp;"},
      {"\xE7&amp;", TCodificacaoOrigem::Ansi, "ç&"},
      {"& &amp", TCodificacaoOrigem::UTF8, "& &amp"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(ConverterEntidadesXml(c.entrada, TDirecaoEntidades::Decodificar, c.origem), c.esperado) << c.entrada;
}

// An empty search text returns the input unchanged instead of looping.
TEST(SubstituirTodas, ReplacesEveryOccurrence) {
  EXPECT_EQ(SubstituirTodas("a-b-c", "-", "+"), "a+b+c");
  EXPECT_EQ(SubstituirTodas("abc", "x", "+"), "abc");
  EXPECT_EQ(SubstituirTodas("abc", "", "+"), "abc");
}

// The encoding match ignores case and quote style, but an encoding far after the version text, or
// text without "<?xml", is not recognised.
TEST(DeclaracaoXml, FindsAddsAndRemovesTheDeclaration) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  EXPECT_TRUE(XmlDeclaraUTF8(decl + "<a/>"));
  EXPECT_TRUE(XmlDeclaraUTF8("<?xml version='1.0' ENCODING='utf-8'?>"));
  EXPECT_FALSE(XmlDeclaraUTF8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
  EXPECT_FALSE(XmlDeclaraUTF8("<?xml version=\"1.0\"                       encoding=\"UTF-8\"?>"));
  EXPECT_FALSE(XmlDeclaraUTF8("utf-8 encoding"));

  const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>ç</a>";
  // The UTF-8 declaration is put in front even when another declaration is present, and nothing is
  // added when one already declares UTF-8.
  EXPECT_EQ(XmlEmUTF8ComDeclaracao(latin), decl + latin);
  EXPECT_EQ(XmlEmUTF8ComDeclaracao(decl + "<a/>"), decl + "<a/>");

  // The declaration is found anywhere in the text, but only when "?>" follows the "<?".
  EXPECT_EQ(DeclaracaoXml("x" + decl + "<a/>"), decl);
  EXPECT_EQ(DeclaracaoXml("<?xml version=\"1.0\"<a/>"), "");
  EXPECT_EQ(DeclaracaoXml("<?>"), "");  // "?>" must begin after the "<?"
  EXPECT_EQ(RetirarDeclaracaoXml("<?xml version=\"1.0\"<a/>"), "<?xml version=\"1.0\"<a/>");
  // Only the first declaration is removed unless the second argument is true; an unterminated one
  // is left in place.
  EXPECT_EQ(RetirarDeclaracaoXml(decl + "<a/>" + decl), "<a/>" + decl);
  EXPECT_EQ(RetirarDeclaracaoXml(decl + "<a/>" + decl, true), "<a/>");

  // The declaration is added only when the one given is complete and the text has none yet.
  EXPECT_EQ(AcrescentarDeclaracaoXml("<a/>", decl), decl + "<a/>");
  EXPECT_EQ(AcrescentarDeclaracaoXml("<a/>", "<?xml version=\"1.0\""), "<a/>");
  EXPECT_EQ(AcrescentarDeclaracaoXml(decl + "<a/>", "<?xml version=\"1.1\"?>"), decl + "<a/>");
}

// The declaration is dropped, and a body that is not valid UTF-8 is read as Windows-1252.
TEST(XmlUTF8ParaTexto, DecodesAndDropsTheDeclaration) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  EXPECT_EQ(XmlUTF8ParaTexto(decl + "<a>ç</a>"), "<a>ç</a>");
  EXPECT_EQ(XmlUTF8ParaTexto(decl + "<a>\xE7</a>"), "<a>ç</a>");  // not UTF-8: Windows-1252
  EXPECT_EQ(XmlUTF8ParaTexto("<a>ç</a>"), "<a>ç</a>");
}

// Interno returns what lies between the tags and ElementoInteiro the tags too; only the first
// match counts. SemPrefixo needs the bare name, while AceitarPrefixo also matches "ns2:cStat".
// "<bb>" does not match "b", "<b/>" is skipped, attributes are allowed, and a missing closing tag
// gives "". The "Body" rows show that the name is matched only in element position and not inside
// attributes, values or longer names.
TEST(ConteudoDaTag, CutsTheFirstElement) {
  struct Caso {
    std::string xml, tag;
    TConteudoTag conteudo;
    TPrefixoTag prefixo;
    TCaixaTag caixa;
    std::string esperado;
  };
  using C = TConteudoTag;
  using P = TPrefixoTag;
  using K = TCaixaTag;
  const std::string ab = "<a><b>1</b><b>2</b></a>";
  const std::string ret = "<ns2:retEnviNFe xmlns:ns2=\"x\"><ns2:cStat>103</ns2:cStat></ns2:retEnviNFe>";
  const Caso casos[] = {
      {ab, "b", C::Interno, P::AceitarPrefixo, K::IgnorarCaixa, "1"},
      {ab, "a", C::ElementoInteiro, P::AceitarPrefixo, K::IgnorarCaixa, ab},
      {ab, "b", C::ElementoInteiro, P::SemPrefixo, K::Exata, "<b>1</b>"},
      {"<bb>3</bb>", "b", C::Interno, P::SemPrefixo, K::IgnorarCaixa, ""},
      {"<b/><b x=\"1\">4</b>", "b", C::Interno, P::SemPrefixo, K::Exata, "4"},
      {"<B>5</B>", "b", C::Interno, P::SemPrefixo, K::IgnorarCaixa, "5"},
      {"<B>5</B>", "b", C::Interno, P::SemPrefixo, K::Exata, ""},
      {ret, "retEnviNFe", C::Interno, P::AceitarPrefixo, K::IgnorarCaixa, "<ns2:cStat>103</ns2:cStat>"},
      {ret, "cStat", C::Interno, P::AceitarPrefixo, K::IgnorarCaixa, "103"},
      {ret, "retEnviNFe", C::Interno, P::SemPrefixo, K::IgnorarCaixa, ""},
      {"<a>sem fim", "a", C::Interno, P::AceitarPrefixo, K::IgnorarCaixa, ""},
      {"<a>sem fim", "a", C::ElementoInteiro, P::AceitarPrefixo, K::IgnorarCaixa, ""},
      {"<a></a>", "a", C::Interno, P::SemPrefixo, K::IgnorarCaixa, ""},
      {"", "a", C::Interno, P::AceitarPrefixo, K::IgnorarCaixa, ""},
      {"<x>ção</x>", "x", C::Interno, P::SemPrefixo, K::IgnorarCaixa, "ção"},
      // ":Body" first written in an attribute, a value or a longer name: the
      // prefixed element is still the one found.
      {"<Bodys:Envelope xmlns:Bodys=\"urn:e\"><Bodys:Body>r</Bodys:Body></Bodys:Envelope>", "Body", C::Interno,
       P::AceitarPrefixo, K::IgnorarCaixa, "r"},
      {"<e:Envelope a=\"urn:Body\"><e:Header><h:Bodyx>1</h:Bodyx></e:Header><e:Body>r</e:Body></e:Envelope>",
       "Body", C::Interno, P::AceitarPrefixo, K::IgnorarCaixa, "r"},
      {"<e:Envelope xmlns:Body=\"urn:e\"><e:Body>r</e:Body></e:Envelope>", "Body", C::ElementoInteiro,
       P::AceitarPrefixo, K::IgnorarCaixa, "<e:Body>r</e:Body>"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(ConteudoDaTag(c.xml, c.tag, c.conteudo, c.prefixo, c.caixa), c.esperado) << c.xml << " / " << c.tag;
}

// Names are tried in order and each result is trimmed: "a" holds only a blank, so "c" is used and
// gives "3".
TEST(ConteudoDaPrimeiraTag, TakesTheFirstNonEmptyTrimmedResult) {
  const std::string xml = "<r><a> </a><c> 3 </c><d>4</d></r>";
  EXPECT_EQ(ConteudoDaPrimeiraTag({"x", "a", "c", "d"}, xml), "3");
  EXPECT_EQ(ConteudoDaPrimeiraTag({"x", "y"}, xml), "");
  EXPECT_EQ(ConteudoDaPrimeiraTag({}, xml), "");
}

// Each "<" up to the next ">" is removed, and a "<" with no ">" after it stays. In "<<b>" the
// markup starts at the last "<", so the first one remains.
TEST(RetirarMarcacoes, RemovesEveryTag) {
  EXPECT_EQ(RetirarMarcacoes("a<b>c</b>d"), "acd");
  EXPECT_EQ(RetirarMarcacoes("x < y > z"), "x  z");
  EXPECT_EQ(RetirarMarcacoes("a < b"), "a < b");
  EXPECT_EQ(RetirarMarcacoes("<<b>ação"), "<ação");
  EXPECT_EQ(RetirarMarcacoes(""), "");
}

// The tag comes back in lower case, and pos is the 1-based position of its "<". Starting past the
// last tag gives pos 0 and an empty tag.
TEST(ProximaMarcacao, FindsTheTagAndItsPosition) {
  std::string tag;
  int pos = -1;
  ProximaMarcacao("ab<I>c", 1, tag, pos);
  EXPECT_EQ(tag, "<i>");
  EXPECT_EQ(pos, 3);
  ProximaMarcacao("a<b <c>", 1, tag, pos);  // the last "<" before ">" starts it
  EXPECT_EQ(tag, "<c>");
  EXPECT_EQ(pos, 5);
  ProximaMarcacao("ab<I>c", 4, tag, pos);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(tag, "");
}

// The third argument is a 1-based start; 0 or a start past the end gives 0, the same as not found.
TEST(PosicaoAnsi, SearchesFromTheStart) {
  EXPECT_EQ(PosicaoAnsi("b", "abcb", 1), 2);
  EXPECT_EQ(PosicaoAnsi("b", "abcb", 3), 4);
  EXPECT_EQ(PosicaoAnsi("b", "abcb", 0), 0);
  EXPECT_EQ(PosicaoAnsi("x", "abcb", 1), 0);
  EXPECT_EQ(PosicaoAnsi("b", "abcb", 9), 0);
}

}  // namespace
}  // namespace vizu
