/*
 * Exercises the TLeitor XML reader through GoogleTest: rExtrai and its variants cut a group out of
 * the whole text in Arquivo, or out of a stored level, and leave it in Grupo. rCampo,
 * rCampoDoGrupoLido and rAtributo then read typed values from that current Grupo. Levels 1 to 10
 * keep the groups already cut, so a deeper extraction searches inside the level above it, and
 * walks that pass an occurrence index go on from where the previous item ended. The tests also
 * cover typed conversions, the conversion hook, the group stack, file loading with its encoding
 * and line-break handling, and reading back what TGerador writes.
 */
#include "foundation/xml/fscLeitor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "foundation/base/Currency.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilDateTime.h"

namespace vizu {
namespace {

using literais::operator""_moeda;

// Builds a reader whose current group is set directly, so field tests need neither Arquivo nor an
// extraction; the argument is moved into Grupo.
TLeitor LeitorDoGrupo(std::string grupo) {
  TLeitor l;
  l.Grupo = std::move(grupo);
  return l;
}

// ---- rExtrai -------------------------------------------------------------------------------

TEST(TLeitorRExtrai, FindsGroupsByLevelAndOccurrence) {
  TLeitor l;
  l.Arquivo =
      "<NFe><infNFe Id=\"NFe1\" versao=\"4.00\"><ide><cUF>35</cUF></ide>"
      "<det nItem=\"1\"><prod><cProd>A</cProd></prod></det>"
      "<det nItem=\"2\"><prod><cProd>B</cProd></prod></det></infNFe></NFe>  ";
  // Level 1 searches the whole Arquivo and the returned group also becomes Grupo, so only a prefix
  // is compared here and the group's ending is checked on Grupo.
  EXPECT_EQ(l.rExtrai(1, "infNFe").substr(0, 40), "<infNFe Id=\"NFe1\" versao=\"4.00\"><ide><cU");
  EXPECT_TRUE(l.Grupo.ends_with("</infNFe>"));
  // Level 2 searches inside the level-1 group, and the fourth argument picks the second det of the
  // two.
  EXPECT_EQ(l.rExtrai(2, "det", "", 2), "<det nItem=\"2\"><prod><cProd>B</cProd></prod></det>");
  // Level 3 searches the level-2 group just cut, so prod comes from item 2, and rCampo then reads
  // cProd from that prod.
  EXPECT_EQ(l.rExtrai(3, "prod"), "<prod><cProd>B</cProd></prod>");
  EXPECT_EQ(l.rCampo(tcStr, "cProd").Texto(), "B");
  // Asking for a third det when only two exist returns empty and also clears Grupo.
  EXPECT_EQ(l.rExtrai(2, "det", "", 3), "");
  EXPECT_EQ(l.Grupo, "");
  // Blanks around the name are ignored, and the two trailing spaces after the closing tag are not
  // part of the group, hence the size minus 2.
  EXPECT_EQ(l.rExtrai(1, " NFe "), l.Arquivo.substr(0, l.Arquivo.size() - 2));
}

TEST(TLeitorRExtrai, AbsentGroupLeavesItsLevelAsItWas) {
  TLeitor l;
  l.Arquivo = "<a><b><c>1</c></b></a>";
  ASSERT_EQ(l.rExtrai(1, "b"), "<b><c>1</c></b>");
  // A failed lookup at level 1 clears Grupo but keeps the earlier Nivel(1), so the level-2 search
  // below still finds c inside b.
  EXPECT_EQ(l.rExtrai(1, "x"), "");
  EXPECT_EQ(l.Grupo, "");
  EXPECT_EQ(l.Nivel(1), "<b><c>1</c></b>");
  EXPECT_EQ(l.rExtrai(2, "c"), "<c>1</c>");
}

TEST(TLeitorRExtrai, EndTagAndNamespaceForms) {
  TLeitor l;
  l.Arquivo = "<r><ns:x>1</ns:x><a:b>2</a:b><retEnvEvento>ok</retEnvEvento></r>";
  // An opening tag with a prefix is not found; "<tag:" is an opening form.
  EXPECT_EQ(l.rExtrai(1, "x"), "");
  EXPECT_EQ(l.rExtrai(1, "retEnvEvento"), "<retEnvEvento>ok</retEnvEvento>");
  l.Arquivo = "<a><g>1</g></a>";
  // The third argument gives another closing name, so the group runs from <a> to the end of </g>
  // instead of to </a>.
  EXPECT_EQ(l.rExtrai(1, "a", "g"), "<a><g>1</g>");
}

TEST(TLeitorRExtrai, NestedElementOfTheSameNameCutsTheOuterShort) {
  TLeitor l;
  l.Arquivo = "<a><a>1</a>2</a>";
  // The first matching closing tag ends the group; nesting of the same name is not counted.
  EXPECT_EQ(l.rExtrai(1, "a"), "<a><a>1</a>");
}

// Every group an item walk returns, until the first empty one.
std::vector<std::string> Caminhar(TLeitor& l, const std::string& tag, int nivel = 1) {
  std::vector<std::string> r;
  // The bound keeps a walk that never ends from hanging the test; every expected list is far
  // shorter.
  for (int i = 1; i < 100000; ++i) {
    std::string g = l.rExtrai(nivel, tag, "", i);
    if (g.empty()) break;
    r.push_back(std::move(g));
  }
  return r;
}

TEST(TLeitorRExtrai, ItemWalksReturnOnlyTheGroupsTheTextHolds) {
  // Counting items past the last closing tag once dropped a few characters
  // per item and found the last group again and again: thousands of copies
  // of one element, in time cubic in the text.
  const std::string resto(20000, ' ');
  struct Caso {
    const char* nome;
    const char* tag;
    std::string texto;
    std::vector<std::string> esperado;
  };
  // Each case lists exactly the groups the walk must yield. A closing tag with a suffix ends its
  // group just after the ':', and the walk stops there.
  const Caso casos[] = {
      {"fechamento com sufixo", "autXML", "<r><autXML><CNPJ>1</CNPJ></autXML:x>" + resto + "</r>",
       {"<autXML><CNPJ>1</CNPJ></autXML:"}},
      // An unclosed last group gives its opening tag once, as before.
      {"fechamento ausente", "a", "<r><a>1</a><a>2" + resto + "</r>", {"<a>1</a>", "<a>"}},
      {"dois e um com sufixo", "a", "<r><a>1</a><a>2</a><a>3</a:y>" + resto + "</r>",
       {"<a>1</a>", "<a>2</a>", "<a>3</a:"}},
      // Comments and processing instructions are text to this reader: a
      // closing tag inside one counts, and the walk ends at the group it cuts.
      {"comentarios e instrucoes", "a", "<r><!-- <a>x</a> --><a>1</a><?p </a>?><a>2</a></r>",
       {"<a>x</a>", "<a>1</a>"}},
  };
  for (const Caso& c : casos) {
    // All cases share one EXPECT, so SCOPED_TRACE labels each failure with the case name.
    SCOPED_TRACE(c.nome);
    TLeitor l;
    l.Arquivo = c.texto;
    EXPECT_EQ(Caminhar(l, c.tag), c.esperado);
  }
}

TEST(TLeitorRExtrai, NestedWalksOverManyGroups) {
  // 5000 volumes with their seals: each walk goes on where the item before
  // ended, whatever the walks inside it did meanwhile.
  std::string texto = "<transp><modFrete>9</modFrete>";
  const int n = 5000;
  // Each vol holds its number and two lacres groups, the first with A followed by the volume
  // number, so both the counts and the contents show whether a walk lost its place.
  for (int i = 1; i <= n; ++i)
    texto += "<vol><nVol>" + std::to_string(i) + "</nVol><lacres><nLacre>A" + std::to_string(i) +
             "</nLacre></lacres><lacres><nLacre>B</nLacre></lacres></vol>";
  texto += "</transp>";
  TLeitor l;
  l.Arquivo = texto;
  ASSERT_FALSE(l.rExtrai(1, "transp").empty());
  int volumes = 0, lacres = 0;
  // The level-2 walk over vol and the level-3 walk over lacres share one reader; index i must
  // still resume after the previous vol.
  for (int i = 1; !l.rExtrai(2, "vol", "", i).empty(); ++i) {
    ++volumes;
    // The inner walk for this item has not run yet, so Grupo is still the vol just cut.
    EXPECT_EQ(l.rCampo(tcInt, "nVol").Inteiro(), i);
    for (int j = 1; !l.rExtrai(3, "lacres", "", j).empty(); ++j) {
      ++lacres;
      if (j == 1) {
        EXPECT_EQ(l.rCampo(tcStr, "nLacre").Texto(), "A" + std::to_string(i));
      }
    }
  }
  // 5000 volumes with two lacres each must give exactly 10000 seals, with no group skipped or
  // repeated.
  EXPECT_EQ(volumes, n);
  EXPECT_EQ(lacres, 2 * n);
  // A walk started again from item 1 after another text was assigned.
  l.Arquivo = "<transp><vol><nVol>7</nVol></vol></transp>";
  l.rExtrai(1, "transp");
  EXPECT_EQ(Caminhar(l, "vol", 2), (std::vector<std::string>{"<vol><nVol>7</nVol></vol>"}));
}

TEST(TLeitorRCampo, TagsFoundWhateverTheirCaseAndSurroundings) {
  // The first "<TAG>" of the group in any letter case, also inside a
  // comment, and keys holding ">" or "<" still found by a plain search.
  TLeitor l = LeitorDoGrupo(
      "<g><!-- <vBC>1</vBC> --><VBC>2</VBC><a b='x>y'>3</a><x<y>4</x<y><vazio></vazio><c attr=\"1\">5</c></g>");
  EXPECT_EQ(l.rCampo(tcStr, "vbc").Texto(), "1");
  EXPECT_EQ(l.rCampo(tcStr, "x<y").Texto(), "4");
  EXPECT_EQ(l.rCampo(tcStr, "a b='x").Texto(), "");  // no "</a b='x>" closes it
  EXPECT_EQ(l.rCampo(tcStr, "vazio").Texto(), "");
  // An opening tag carrying attributes still matches the bare name c.
  EXPECT_EQ(l.rCampo(tcStr, "c").Texto(), "5");
  EXPECT_EQ(l.rCampo(tcStr, "ausente").Texto(), "");
}

TEST(TLeitorRCampo, NamesOfEveryLengthFoundInAnyCase) {
  // Names shorter and longer than a machine word, in mixed case and with
  // the bytes around the letters ("@", "[", "`", "{") and accented letters,
  // asked for in another case; in a group of its own and in one cut out by
  // rExtrai.
  const std::string sinais = "aZ@[`{m_9";
  std::vector<std::string> nomes;
  for (std::size_t n = 1; n <= 20; ++n) {
    std::string nome;
    // Each name of length n takes signs at stride 7 from offset n; for n = 2 that gives indexes 2
    // and 0 ('@' then 'a'), and the first byte is then set to 'x' so every name starts with a
    // letter.
    for (std::size_t i = 0; i < n; ++i) nome += sinais[(i * 7 + n) % sinais.size()];
    nome[0] = 'x';
    nomes.push_back(nome);
  }
  nomes.push_back("a\xC3\xA7\xC3\xA3oLongaDeMais");
  std::string grupo = "<g>";
  for (std::size_t i = 0; i < nomes.size(); ++i)
    grupo += "<" + nomes[i] + ">" + std::to_string(i) + "</" + nomes[i] + ">";
  grupo += "</g>";
  TLeitor proprio = LeitorDoGrupo(grupo);
  TLeitor cortado;
  cortado.Arquivo = "<r>" + grupo + "</r>";
  // The same group is read two ways, once as an assigned Grupo and once as a group cut from
  // Arquivo, and both must agree.
  ASSERT_EQ(cortado.rExtrai(1, "g"), grupo);
  for (std::size_t i = 0; i < nomes.size(); ++i) {
    std::string outro = nomes[i];
    for (char& c : outro) {
      // Only ASCII letters are swapped by 32; '@', '[', '`' and '{' sit just outside those ranges
      // and stay as they are.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    EXPECT_EQ(proprio.rCampo(tcStr, outro).Texto(), std::to_string(i)) << outro;
    EXPECT_EQ(cortado.rCampo(tcStr, outro).Texto(), std::to_string(i)) << outro;
    // The same name worked out ahead (its hash computed byte by byte).
    EXPECT_EQ(cortado.rCampoDoGrupoLido(tcStr, TNomeCampo::DeTexto(" " + outro + "\t")).Texto(),
              std::to_string(i))
        << outro;
  }
  // Accented letters are not folded.
  EXPECT_EQ(proprio.rCampo(tcStr, "A\xC3\x87\xC3\x83OLONGADEMAIS").Texto(), "");
}

TEST(TLeitorRExtrai, LevelOutsideTheListThrows) {
  TLeitor l;
  l.Arquivo = "<a/>";
  // Valid levels are 1 to 10: 0 and 11 throw std::out_of_range, while 10 does not.
  EXPECT_THROW(l.rExtrai(0, "a"), std::out_of_range);
  EXPECT_THROW(l.rExtrai(11, "a"), std::out_of_range);
  EXPECT_NO_THROW(l.rExtrai(10, "a"));
}

TEST(TLeitorRExtrai, MultibyteTextAroundTheGroup) {
  TLeitor l;
  l.Arquivo = "<r><xNome>Ação</xNome>é<b>ç</b></r>";
  // Multibyte characters before and after each group must not shift where the cut starts or ends.
  EXPECT_EQ(l.rExtrai(1, "xNome"), "<xNome>Ação</xNome>");
  EXPECT_EQ(l.rExtrai(1, "b"), "<b>ç</b>");
}

TEST(TLeitorRExtraiGrupoFechado, ReadsAsTheClosingTagSearchThenRExtrai) {
  // Reference: without any "</name" in the text searched the group is
  // absent; otherwise rExtraiGrupo decides (a group without its own closing
  // tag is found only where it opens at the very start). Level 2 is cut out
  // of level 1, whose tags are indexed once a field was read there, or not.
  struct Caso {
    const char* arquivo;
    const char* nivel1;  // opening and closing name of level 1
    const char* fimNivel1;
    const char* nome;
  };
  const Caso casos[] = {
      {"<r><a><x>1</x></a><b>2</b></r>", "r", "r", "a"},
      {"<r><a><x>1</x></a><b>2</b></r>", "r", "r", "c"},
      {"<r><a><x>1</x></a><a>2</a></r>", "r", "r", "a"},
      {"<r><a x=\"1\">1</a></r>", "r", "r", "a"},
      {"<r><Ab>1</AB></r>", "r", "r", "Ab"},
      {"<r><Ab>1</AB><Ab>2</Ab></r>", "r", "r", "Ab"},
      {"<a>1</A>", "a", "A", "a"},
      {"<a>1</ab>", "a", "ab", "a"},
      {"<a >1</ab>", "a", "ab", "a"},
      {"<r><a>1</ab></r>", "r", "r", "a"},
      {"<r><a>1</a:x></r>", "r", "r", "a"},
      {"<r><a>1</a ></r>", "r", "r", "a"},
      {"<r><a>1</a</r>", "r", "r", "a"},
      {"<r><a>é</a></r>", "r", "r", "a"},
      {"<r></a><a>1</a></r>", "r", "r", "a"},
      {"<r><a>1</a><![CDATA[</a:]]></r>", "r", "r", "a"},
  };
  for (const Caso& c : casos) {
    for (bool indexado : {true, false}) {
      // onde labels every failure with the text, the name and whether level 1 was indexed.
      const std::string onde = std::string(c.arquivo) + " " + c.nome + (indexado ? " (index)" : "");
      TLeitor l, ref;
      for (TLeitor* x : {&l, &ref}) {
        x->Arquivo = c.arquivo;
        ASSERT_TRUE(x->rExtraiGrupo(1, c.nivel1, c.fimNivel1)) << onde;
        // Both readers take the same step, so the indexed and unindexed paths are compared on
        // equal terms.
        if (indexado) x->rCampo(tcStr, "x");
      }
      const bool achou = l.rExtraiGrupoFechado(2, TNomeCampo::DeTexto(c.nome));
      bool esperado = false;
      if (ref.Nivel(1).find(std::string("</") + c.nome) == std::string::npos)
        ref.Grupo.clear();
      else
        esperado = ref.rExtraiGrupo(2, c.nome);
      EXPECT_EQ(achou, esperado) << onde;
      // Besides the result, the current group, level 2 and a later field read must all match, so
      // no stale state may survive the call.
      EXPECT_EQ(l.Grupo, ref.Grupo) << onde;
      EXPECT_EQ(l.Nivel(2), ref.Nivel(2)) << onde;
      EXPECT_EQ(l.rCampo(tcStr, "x").Texto(), ref.rCampo(tcStr, "x").Texto()) << onde;
    }
  }
  TLeitor l;
  // rExtraiGrupoFechado checks levels the same way rExtrai does.
  EXPECT_THROW(l.rExtraiGrupoFechado(0, "a"), std::out_of_range);
  EXPECT_THROW(l.rExtraiGrupoFechado(11, "a"), std::out_of_range);
}

// ---- rCampo ---------------------------------------------------------------------------------

TEST(TLeitorRCampo, TextKinds) {
  TLeitor l = LeitorDoGrupo(
      "<emit><xNome> Pães &amp; Cia </xNome><xFant><![CDATA[A & <B>]]></xFant>"
      "<IE>ISENTO</IE><x a=\"1\">attr</x><vazio/><enderEmit><CNPJ>1</CNPJ></enderEmit></emit>");
  // tcStr trims the spaces and turns &amp; into &, while tcEsp trims but keeps the entity as
  // written.
  EXPECT_EQ(l.rCampo(tcStr, "xnome").Texto(), "Pães & Cia");
  EXPECT_EQ(l.rCampo(tcEsp, "XNOME").Texto(), "Pães &amp; Cia");
  // CDATA content comes back raw, without its markers.
  EXPECT_EQ(l.rCampo(tcStr, "xFant").Texto(), "A & <B>");
  EXPECT_EQ(l.rCampo(tcStr, "x").Texto(), "attr");
  EXPECT_EQ(l.rCampo(tcStr, "vazio").Texto(), "");
  EXPECT_EQ(l.rCampo(tcStr, "ausente").Texto(), "");
  // The second argument stops the search at enderEmit, so the CNPJ inside it is not reached, while
  // IE before it is.
  EXPECT_EQ(l.rCampo(tcStr, "CNPJ", "enderEmit").Texto(), "");
  EXPECT_EQ(l.rCampo(tcStr, "IE", "enderEmit").Texto(), "ISENTO");
  EXPECT_EQ(l.rCampo(tcStr, "CNPJ").Texto(), "1");
}

TEST(TLeitorRCampo, ReadsTheGroupAsItIsNow) {
  // Changing the group between reads, even for one of the same size, reads
  // the new group; a stop tag still limits the search.
  TLeitor l = LeitorDoGrupo("<a><x>1</x><y>2</y></a>");
  EXPECT_EQ(l.rCampo(tcStr, "x").Texto(), "1");
  l.Grupo = "<a><x>3</x><y>4</y></a>";
  EXPECT_EQ(l.rCampo(tcStr, "x").Texto(), "3");
  // Index 6 is the digit inside <x>, so the group keeps its size and only its content changes to
  // 5.
  l.Grupo[6] = '5';
  EXPECT_EQ(l.rCampo(tcStr, "X").Texto(), "5");
  // Stopping at x hides y, which comes after it; stopping at y still leaves x, which comes before
  // it.
  EXPECT_EQ(l.rCampo(tcStr, "y", "x").Texto(), "");
  EXPECT_EQ(l.rCampo(tcStr, "x", "y").Texto(), "5");
  l.Grupo.clear();
  EXPECT_EQ(l.rCampo(tcStr, "x").Texto(), "");
}

TEST(TLeitorRCampo, NamesWorkedOutAhead) {
  // Names written in the program are worked out where it is built, as they
  // are at run time.
  constexpr TNomeCampo nome(" vBCSTRet\t");
  // Surrounding blanks are dropped even when the name is built at compile time.
  static_assert(nome.Nome() == "vBCSTRet");
  // A name holding '/' or '<' is not indexable, and rCampoDoGrupoLido finds nothing for '/x'
  // below.
  static_assert(nome.Indexavel() && !TNomeCampo("/x").Indexavel() && !TNomeCampo("a<b").Indexavel());
  static_assert(TNomeCampo("qBCMonoReten").Hash() == detalhe::HashNomeTag("QBCMONORETEN"));
  for (std::string n : {"", "a", "qBCMonoReten", "vICMSMonoRetenX", "abcdefghijklmnopqrstu"}) {
    std::string m = n;
    for (char& c : m) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The hash folds letter case, so a name and its upper-case form agree, including the empty
    // name and names over 20 characters.
    EXPECT_EQ(TNomeCampo::DeTexto(n).Hash(), TNomeCampo::DeTexto(m).Hash()) << n;
  }
  EXPECT_EQ(TNomeCampo::DeTexto("qbcmonoreten").Hash(), TNomeCampo("qBCMonoReten").Hash());
  EXPECT_EQ(TNomeCampo::DeTexto("abcdefghijklmnopqrstu").Hash(),
            TNomeCampo("ABCDEFGHIJKLMNOPQRSTU").Hash());
  TLeitor l;
  l.Arquivo = "<r><a><vBCSTRet>1.50</vBCSTRet><x>2</x></a></r>";
  l.rExtraiGrupo(1, "a");
  EXPECT_EQ(l.rCampoDoGrupoLido(tcDe2, "VBCSTRET").Decimal(), 1.5);
  EXPECT_EQ(l.rCampoDoGrupoLido(tcStr, "x").Texto(), "2");
  EXPECT_EQ(l.rCampoDoGrupoLido(tcStr, "/x").Texto(), "");
}

TEST(TLeitorRCampo, TheGroupReadReadsAsRCampo) {
  // rCampoDoGrupoLido follows every change the reader itself makes to the
  // group: extraction (found or not), assignment, the group stack.
  TLeitor l;
  l.Arquivo = "<r><a><x>1</x><Y>2</Y><b><x>3</x></b></a><c><x>4</x></c></r>";
  const std::vector<std::string> tags = {"x", "Y", "y", "b", "/x", "<x>", "", "z"};
  // confere checks, for every tag, that the reading through the name object gives what plain
  // rCampo gives, including tags that cannot be indexed.
  auto confere = [&](const std::string& quando) {
    for (const std::string& t : tags)
      EXPECT_EQ(l.rCampoDoGrupoLido(tcStr, TNomeCampo::DeTexto(t)).Texto(), l.rCampo(tcStr, t).Texto()) << quando << " " << t;
  };
  l.rExtraiGrupo(1, "a");
  confere("nivel 1");
  l.rExtraiGrupo(2, "b");
  confere("nivel 2");
  // The level-2 group b is pushed before a failed lookup empties Grupo.
  l.GroupStore();
  EXPECT_FALSE(l.rExtraiGrupoFechado(2, "c"));
  confere("ausente");
  l.AtribuirGrupo("<c><x>4</x></c>");
  EXPECT_EQ(l.rCampoDoGrupoLido(tcStr, "x").Texto(), "4");
  // GroupRestore(true) pops the pushed b, so x reads 3 again rather than the assigned 4.
  l.GroupRestore(true);
  EXPECT_EQ(l.rCampoDoGrupoLido(tcStr, "x").Texto(), "3");
  confere("restaurado");
  // A new level-1 group replaces a, and the readings must follow it.
  EXPECT_TRUE(l.rExtraiGrupoFechado(1, "c"));
  confere("outro nivel 1");
}

TEST(TLeitorRCampo, IntegersKeepTheirSign) {
  struct Caso {
    const char* conteudo;
    std::int64_t valor;
  };
  // Separators between digits are dropped, so 1.2-3 gives 123. Surrounding blanks are ignored, and
  // text that is not a number, empty text, a lone sign and values too large for tcInt all read 0.
  const Caso casos[] = {{"1.2-3", 123},       {"-5", -5},  {"\xE2\x88\x92" "5", -5},
                        {" 42 ", 42},         {"abc", 0},  {"", 0},
                        {"99999999999", 0},   {"-", 0},    {"+7", 7}};
  for (const auto& c : casos) {
    TLeitor l = LeitorDoGrupo(std::string("<n>") + c.conteudo + "</n>");
    EXPECT_EQ(l.rCampo(tcInt, "n").Inteiro(), c.valor) << c.conteudo;
  }
  TLeitor l = LeitorDoGrupo("<n>-99999999999</n>");
  // tcInt64 accepts the size tcInt rejected, and an absent tag reads 0.
  EXPECT_EQ(l.rCampo(tcInt64, "n").Inteiro(), -99999999999LL);
  EXPECT_EQ(l.rCampo(tcInt64, "m").Inteiro(), 0);
}

TEST(TLeitorRCampo, Decimals) {
  struct Caso {
    const char* conteudo;
    double valor;
  };
  // A comma or a point as the decimal separator, and a thousands point before a comma, read the
  // same for every decimal kind.
  const Caso casos[] = {{"10,50", 10.5}, {"10.50", 10.5}, {"1.234,56", 1234.56},
                        {"abc", 0},       {"", 0}};
  for (const auto& c : casos)
    for (auto tipo : {tcDe2, tcDe3, tcDe4, tcDe5, tcDe6, tcDe7, tcDe8, tcDe10}) {
      TLeitor l = LeitorDoGrupo(std::string("<v>") + c.conteudo + "</v>");
      EXPECT_EQ(l.rCampo(tipo, "v").Decimal(), c.valor) << c.conteudo << " " << int(tipo);
    }
  TLeitor l = LeitorDoGrupo("<v>12345</v>");
  EXPECT_EQ(l.rCampo(tcDe2, "ausente").Decimal(), 0);
  // With FloatIsIntString the digits are a scaled integer: tcDe2 turns 12345 into 123.45 and tcDe4
  // turns it into 1.2345.
  l.FloatIsIntString = true;
  EXPECT_EQ(l.rCampo(tcDe2, "v").Decimal(), 123.45);
  EXPECT_EQ(l.rCampo(tcDe4, "v").Decimal(), 1.2345);
  l.Grupo = "<v>12x</v>";
  // In that mode a non-digit throws EConversaoInvalida instead of reading 0.
  EXPECT_THROW(l.rCampo(tcDe2, "v"), EConversaoInvalida);
}

TEST(TLeitorRCampo, PlainDecimalsReadAsTheGeneralReadingDoes) {
  // Up to 15 digits are read by a shortcut; it must give the very double
  // the general reading gives, on both sides of that limit.
  const char* casos[] = {"0.1",  "0.3",   "-0.00", ".5",  "5.",   "10.1234567890", "2.675",
                         "1.005", "999999999999999", "99999999999999.9", "0.000000000000001",
                         "9999999999999999", "-123456789.012345", "4.35", "1e3", "+7.5"};
  for (const char* c : casos) {
    TLeitor l = LeitorDoGrupo(std::string("<v>") + c + "</v>");
    const double lido = l.rCampo(tcDe10, "v").Decimal();
    // DecimalDeTexto is the general reading the shortcut must match exactly, and the sign of zero
    // is checked too, as -0.00 shows.
    const double esperado = DecimalDeTexto(c);
    EXPECT_EQ(lido, esperado) << c;
    EXPECT_EQ(std::signbit(lido), std::signbit(esperado)) << c;
  }
}

TEST(TLeitorBuscarTrecho, FindsWhatAPlainSearchFinds) {
  // Patterns of every length up to past the one the library gets, at every
  // offset of a markup text, with near misses around them.
  std::string texto;
  for (int i = 0; i < 12; ++i)
    texto += "<det nItem=\"" + std::to_string(i) + "\"><ICMS><ICMS00><vBC>1.00</vBC></ICMS00></ICMS>"
             "<ICMSUFDest/></det>";
  // A long run of 'a' ending in 'b' puts near misses for patterns longer than 64 bytes at the end
  // of the text.
  texto += std::string(70, 'a') + "b";
  const std::string_view t = texto;
  std::vector<std::string> buscas = {"<", ">", "</ICMS", "</ICMS>", "<ICMSUFDest", "</det>", "</vBC",
                                     "</nada>", std::string(64, 'a') + "b", std::string(65, 'a') + "b",
                                     std::string(70, 'a') + "c", ""};
  for (std::size_t n = 1; n < 20; ++n) buscas.push_back(texto.substr(texto.size() - n));
  // Every start from 0 to one past the end is tried: past the size the result must be npos,
  // otherwise exactly what std::string_view::find returns, the empty pattern included.
  for (const std::string& b : buscas)
    for (std::size_t de = 0; de <= texto.size() + 1; ++de)
      ASSERT_EQ(BuscarTrecho(t, b, de), de > t.size() ? std::string_view::npos : t.find(b, de))
          << b << " de " << de;
}

TEST(TLeitorRCampo, DatesAndTimes) {
  struct Caso {
    TfscTipoCampo tipo;
    const char* conteudo;
    TDateTime valor;
  };
  // A zone offset after the time is ignored, and missing or unreadable seconds read as zero.
  // Day-first forms accept a space, a T or nothing before the time.
  const Caso casos[] = {
      {tcDatHor, "2023-09-16T10:20:30-03:00", EncodeDateTime(2023, 9, 16, 10, 20, 30)},
      {tcDatHor, "2023-09-16T10:20", EncodeDateTime(2023, 9, 16, 10, 20, 0)},
      {tcDatHor, "2023-09-16T10:20:xx", EncodeDateTime(2023, 9, 16, 10, 20, 0)},
      {tcDatHor, "16/09/2023 10:20", EncodeDateTime(2023, 9, 16, 10, 20, 0)},
      {tcDatHor, "16/09/2023T10:20:30", EncodeDateTime(2023, 9, 16, 10, 20, 30)},
      {tcDatHor, "16/09/202310:20:30", EncodeDateTime(2023, 9, 16, 10, 20, 30)},
      {tcDat, "2023-09-16T10:20:30-03:00", EncodeDate(2023, 9, 16)},
      {tcDat, "", 0},
      {tcHor, "07:08:09", EncodeTime(7, 8, 9)},
      {tcDatCFe, "20230916", EncodeDate(2023, 9, 16)},
      {tcHorCFe, "070809", EncodeTime(7, 8, 9)},
      {tcDatVcto, "16/09/2023", EncodeDate(2023, 9, 16)},
      {tcDatHorCFe, "20230916070809", EncodeDateTime(2023, 9, 16, 7, 8, 9)},
      {tcDatBol, "16092023", EncodeDate(2023, 9, 16)},
  };
  for (const auto& c : casos) {
    TLeitor l = LeitorDoGrupo(std::string("<d>") + c.conteudo + "</d>");
    EXPECT_DOUBLE_EQ(l.rCampo(c.tipo, "d").DataHora(), c.valor) << c.conteudo;
  }
  // A date without a time, month 13 or a non-digit in the day makes tcDatHor throw.
  for (const char* ruim : {"2023-09-16", "2023-13-01T00:00:00", "2023-09-3xT00:00:00"}) {
    TLeitor l = LeitorDoGrupo(std::string("<d>") + ruim + "</d>");
    EXPECT_THROW(l.rCampo(tcDatHor, "d"), EConversaoInvalida) << ruim;
  }
  TLeitor l = LeitorDoGrupo("<d>2023-02-30</d>");
  // February 30 does not exist, so tcDat throws rather than rolling over.
  EXPECT_THROW(l.rCampo(tcDat, "d"), EConversaoInvalida);
}

TEST(TLeitorRCampo, KindsThatCannotBeRead) {
  for (auto tipo : {tcBoolStr, tcStrOrig, tcNumStr, tcDe1}) {
    TLeitor l = LeitorDoGrupo("<g><indPag>true</indPag></g>");
    try {
      // The message shows the name trimmed and upper-cased; these kinds throw
      // ELeitorConteudoInvalido even when the tag is absent.
      l.rCampo(tipo, " indPag ");
      ADD_FAILURE() << int(tipo);
    } catch (const ELeitorConteudoInvalido& e) {
      EXPECT_STREQ(e.what(), "Tag <INDPAG> com conteúdo inválido. true");
    }
    EXPECT_THROW(l.rCampo(tipo, "ausente"), ELeitorConteudoInvalido);
  }
}

TEST(TLeitorRCampo, ConversionHook) {
  TLeitor l = LeitorDoGrupo("<g><b>sim</b><c>x</c></g>");
  // The hook receives the tag in upper case, as the check on "B" shows, and setting tratado
  // replaces the built-in conversion; other kinds still take the normal path.
  LeitorConversao() = [](TfscTipoCampo tipo, const std::string& tag, const std::string& conteudo,
                         TValorCampo& resultado, bool& tratado) {
    if (tipo == tcBoolStr && tag == "B") {
      resultado = TValorCampo(conteudo == "sim");
      tratado = true;
    }
  };
  EXPECT_TRUE(l.rCampo(tcBoolStr, "b").Logico());
  EXPECT_EQ(l.rCampo(tcStr, "c").Texto(), "x");
  // Clearing the hook brings back the throw for tcBoolStr.
  LeitorConversao() = nullptr;
  EXPECT_THROW(l.rCampo(tcBoolStr, "b"), ELeitorConteudoInvalido);
}

TEST(TLeitorRCampoCNPJCPF, FallsBackToCPF) {
  TLeitor l = LeitorDoGrupo("<dest><CPF>12345678909</CPF></dest>");
  // With no CNPJ the CPF is returned.
  EXPECT_EQ(l.rCampoCNPJCPF(), "12345678909");
  l.Grupo = "<dest><CNPJ>11222333000181</CNPJ><CPF>1</CPF></dest>";
  // When both are present the CNPJ wins.
  EXPECT_EQ(l.rCampoCNPJCPF(), "11222333000181");
}

// ---- rAtributo, PosLast, group stack ----------------------------------------------------------

TEST(TLeitorRAtributo, QuotesTagsAndAbsence) {
  TLeitor l = LeitorDoGrupo("<x versao=\"1.00\"><infNFe versao='4.00' Id=\"NFe35&amp;\">");
  // The second argument picks the tag whose attributes are read; single and double quotes both
  // work, and entities are decoded.
  EXPECT_EQ(l.rAtributo("versao", "infNFe").Texto(), "4.00");
  EXPECT_EQ(l.rAtributo("versao").Texto(), "1.00");
  EXPECT_EQ(l.rAtributo("Id=", "infNFe").Texto(), "NFe35&");
  EXPECT_EQ(l.rAtributo(" ").Texto(), "");
  l.Grupo = "<infNFe versao=\"4.00\">";
  // An attribute missing from the chosen tag reads empty and does not fall back to another tag.
  EXPECT_EQ(l.rAtributo("Id=", "infNFe").Texto(), "");
  l.Grupo = "<Reference URI=\"#NFe1\">";
  EXPECT_EQ(l.rAtributo("Reference URI=").Texto(), "#NFe1");
  l.Grupo = "<a b = \" x\" c=\"\" d=e>";
  // Spaces around '=' and inside the quotes are trimmed, and an unquoted value reads as empty.
  EXPECT_EQ(l.rAtributo("b").Texto(), "x");
  EXPECT_EQ(l.rAtributo("c").Texto(), "");
  EXPECT_EQ(l.rAtributo("d").Texto(), "");
}

TEST(TLeitorPosLast, LastOccurrence) {
  TLeitor l;
  // PosLast gives the 1-based position of the last match, here index 5 plus one, and 0 when there
  // is none.
  EXPECT_EQ(l.PosLast(">", "<a><b>"), 6);
  EXPECT_EQ(l.PosLast("x", "<a><b>"), 0);
}

TEST(TLeitorGroupStack, StoreAndRestore) {
  TLeitor l;
  l.Arquivo = "<doc/>";
  // With the stack empty, GroupRestore puts the whole Arquivo into Grupo.
  l.GroupRestore(false);
  EXPECT_EQ(l.Grupo, "<doc/>");
  l.Grupo = "g1";
  l.GroupStore();
  l.Grupo = "g2";
  l.GroupStore();
  l.Grupo = "x";
  // false copies the top without removing it, true pops it, and popping past the bottom falls back
  // to Arquivo.
  l.GroupRestore(false);
  EXPECT_EQ(l.Grupo, "g2");
  l.GroupRestore(true);
  EXPECT_EQ(l.Grupo, "g2");
  l.GroupRestore(true);
  EXPECT_EQ(l.Grupo, "g1");
  l.GroupRestore(true);
  EXPECT_EQ(l.Grupo, "<doc/>");
}

// ---- Loading -------------------------------------------------------------------------------------

TEST(TLeitorCarregarArquivo, EncodingsAndLineBreaks) {
  // A folder named after the process id keeps parallel runs apart, and it is removed at the end.
  const auto pasta = std::filesystem::temp_directory_path() /
                     ("fscLeitor_" + std::to_string(::getpid()));
  std::filesystem::create_directories(pasta);
  auto gravar = [&](const char* nome, const std::string& bytes) {
    std::ofstream(pasta / nome, std::ios::binary) << bytes;
    return (pasta / nome).string();
  };
  struct Caso {
    const char* nome;
    std::string bytes;
    const char* texto;
  };
  // Each non-empty result ends its lines with CR LF whether the file used LF, CR or CR LF, and
  // gains a final CR LF where the file had none. A BOM is dropped, and single-byte and UTF-16
  // input come out as the same multibyte text.
  const Caso casos[] = {
      {"utf8.xml", "<a>\xC3\xA9</a>\n<b/>", "<a>é</a>\r\n<b/>\r\n"},
      {"bom.xml", "\xEF\xBB\xBF<a>\xC3\xA9</a>\r\n", "<a>é</a>\r\n"},
      {"ansi.xml", "<a>\xE9</a>\r<b/>\r\n", "<a>é</a>\r\n<b/>\r\n"},
      {"utf16.xml", std::string("\xFF\xFE<\0a\0>\0\xE9\0\n\0", 12), "<a>é\r\n"},
      {"vazio.xml", "", ""},
  };
  for (const auto& c : casos) {
    TLeitor l;
    EXPECT_TRUE(l.CarregarArquivo(gravar(c.nome, c.bytes)));
    EXPECT_EQ(l.Arquivo, c.texto) << c.nome;
  }
  TLeitor l;
  // A missing file throws std::runtime_error instead of returning false.
  EXPECT_THROW(l.CarregarArquivo((pasta / "ausente.xml").string()), std::runtime_error);
  std::istringstream fluxo("<a>\r\n1</a>");
  // Loading from a stream keeps this text exactly as given.
  EXPECT_TRUE(l.CarregarArquivo(fluxo));
  EXPECT_EQ(l.Arquivo, "<a>\r\n1</a>");
  std::filesystem::remove_all(pasta);
}

// ---- Generator output read back --------------------------------------------------------------

TEST(TLeitorComGerador, FieldsWrittenByTheGeneratorReadBack) {
  const TDateTime dhEmi = EncodeDateTime(2023, 9, 16, 14, 5, 9);
  TGerador g;
  // Accents are kept so natOp can be compared unchanged after reading.
  g.Opcoes.RetirarAcentos = false;
  g.wGrupo("infNFe versao=\"4.00\" Id=\"NFe35230911222333000181550010000000011000000010\"",
           "A01");
  g.wGrupo("ide", "B01");
  g.wCampo(tcInt, "B02", "cUF", 2, 2, 1, 35);
  g.wCampo(tcStr, "B04", "natOp", 1, 60, 1, "Venda \"A & B\" <especial> ação");
  g.wCampo(tcDatHor, "B09", "dhEmi", 19, 19, 1, dhEmi);
  g.wCampo(tcDat, "B10", "dSaiEnt", 10, 10, 1, dhEmi);
  g.wCampo(tcHor, "B10a", "hSaiEnt", 8, 8, 1, dhEmi);
  g.wCampo(tcInt64, "B11", "nNF", 1, 18, 1, 123456789012LL);
  g.wCampo(tcEsp, "B12", "cEAN", 0, 14, 1, "7891234567895");
  g.wGrupo("/ide");
  g.wGrupo("emit", "C01");
  // The mask is removed from the CNPJ and the CPF, as the digits read back show.
  g.wCampoCNPJCPF("C02", "C02a", "11.222.333/0001-81");
  g.wGrupo("/emit");
  g.wGrupo("dest", "E01");
  g.wCampoCNPJCPF("E02", "E03", "123.456.789-09");
  g.wGrupo("/dest");
  g.wGrupo("det nItem=\"1\"", "H01");
  g.wCampo(tcDe4, "I10", "qCom", 1, 11, 1, 2.5_moeda);
  g.wCampo(tcDe10, "I10a", "vUnCom", 1, 21, 1, 3.1234567891);
  g.wCampo(tcDe2, "I11", "vProd", 1, 15, 1, 7.81_moeda);
  g.wGrupo("/det");
  g.wGrupo("/infNFe");
  // Any alert means the generator rejected a field, and its first message is printed.
  ASSERT_TRUE(g.ListaDeAlertas.empty()) << g.ListaDeAlertas.front();

  TLeitor l;
  // The generator's XML is the reader's input, so the escaped quotes, ampersands and angle
  // brackets in natOp must read back as written.
  l.Arquivo = g.ArquivoFormatoXML;
  ASSERT_NE(l.rExtrai(1, "infNFe"), "");
  EXPECT_EQ(l.rAtributo("Id=", "infNFe").Texto(), "NFe35230911222333000181550010000000011000000010");
  EXPECT_EQ(l.rAtributo("versao=", "infNFe").Texto(), "4.00");
  ASSERT_NE(l.rExtrai(2, "ide"), "");
  EXPECT_EQ(l.rCampo(tcInt, "cUF").Inteiro(), 35);
  EXPECT_EQ(l.rCampo(tcStr, "natOp").Texto(), "Venda \"A & B\" <especial> ação");
  EXPECT_DOUBLE_EQ(l.rCampo(tcDatHor, "dhEmi").DataHora(), dhEmi);
  EXPECT_DOUBLE_EQ(l.rCampo(tcDat, "dSaiEnt").DataHora(), EncodeDate(2023, 9, 16));
  EXPECT_DOUBLE_EQ(l.rCampo(tcHor, "hSaiEnt").DataHora(), EncodeTime(14, 5, 9));
  EXPECT_EQ(l.rCampo(tcInt64, "nNF").Inteiro(), 123456789012LL);
  EXPECT_EQ(l.rCampo(tcEsp, "cEAN").Texto(), "7891234567895");
  l.rExtrai(2, "emit");
  EXPECT_EQ(l.rCampoCNPJCPF(), "11222333000181");
  l.rExtrai(2, "dest");
  EXPECT_EQ(l.rCampoCNPJCPF(), "12345678909");
  l.rExtrai(2, "det");
  EXPECT_EQ(l.rAtributo("nItem", "det").Inteiro(), 1);
  // Moeda values compare exactly, while the tcDe10 value is a double compared with
  // EXPECT_DOUBLE_EQ.
  EXPECT_EQ(l.rCampo(tcDe4, "qCom").Moeda(), 2.5_moeda);
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe10, "vUnCom").Decimal(), 3.1234567891);
  EXPECT_EQ(l.rCampo(tcDe2, "vProd").Moeda(), 7.81_moeda);
}

}  // namespace
}  // namespace vizu
