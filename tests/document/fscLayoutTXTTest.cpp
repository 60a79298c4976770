/*
 * Checks the per-version TXT layout tables that ObterLayoutTXT returns, and the line appender
 * AdicionarLinhaLayout. Linhas splits a table on its LF CR terminators, Analisar breaks each line
 * into group key, record id and the rest, and Registros chains the two for one version. The tests
 * check line counts and terminators, casing, field syntax, the exact set of record ids per
 * version, selected lines byte for byte, and which records an older table rewrites or leaves out
 * compared with a newer one. Every test fetches its tables afresh, and unrecognised version
 * strings are expected to give an empty text.
 */
#include "document/fscLayoutTXT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vizu {
namespace {

// The four version strings expected to have a table. The count and record-id tests keep their own
// maps with these same keys.
const std::vector<std::string> kVersoes = {"1.10", "2.00", "3.10", "4.00"};

// Splits a table on its LF CR terminators; fails the test if the text does
// not end with one or holds a stray LF or CR.
std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas;
  size_t ini = 0;
  // An empty text skips the loop and gives no lines and no failure, so an unknown version yields
  // an empty table without reporting anything here.
  while (ini < texto.size()) {
    // The terminator is LF followed by CR, the reverse of the usual CR LF. For example,
    // "a\n\rb\n\r" splits into {"a", "b"}.
    const auto fim = texto.find("\n\r", ini);
    // A trailing piece with no terminator is reported and dropped, so callers only ever receive
    // complete lines.
    if (fim == std::string::npos) {
      ADD_FAILURE() << "text does not end with LF CR";
      break;
    }
    linhas.push_back(texto.substr(ini, fim - ini));
    // A stray CR or LF inside a line would mean a mixed or reversed terminator somewhere in the
    // text.
    EXPECT_EQ(linhas.back().find_first_of("\r\n"), std::string::npos) << linhas.back();
    // Steps past both terminator bytes to the start of the next line.
    ini = fim + 2;
  }
  return linhas;
}

// One parsed table line, as split by Analisar.
struct Registro {
  std::string chave;   // group key between "<" and ">"
  std::string id;      // record id
  std::string resto;   // everything after the id
};

// Splits one line into its parts. "<C01>     C|XNOME¨|XFANT¨" gives key "C01", id "C" and rest
// "|XNOME¨|XFANT¨". A group line such as "<N01>     N" gives an empty rest. The header "<B>
// NOTA FISCAL|1" gives the id "NOTA FISCAL", because the id runs up to the first bar and may
// contain a space.
Registro Analisar(const std::string& linha) {
  Registro r;
  EXPECT_EQ(linha.front(), '<') << linha;
  const auto fecha = linha.find('>');
  r.chave = linha.substr(1, fecha - 1);
  // The blanks between key and id are alignment padding and vary in number. "<YA01A>YA01" has
  // none.
  const auto inicioId = linha.find_first_not_of(' ', fecha + 1);
  const auto barra = linha.find('|', inicioId);
  r.id = linha.substr(inicioId, barra == std::string::npos ? std::string::npos : barra - inicioId);
  // The rest keeps its leading bar, so callers can tell a bare "|" from no fields at all.
  r.resto = barra == std::string::npos ? "" : linha.substr(barra);
  return r;
}

// The parsed lines of one version, in table order.
std::vector<Registro> Registros(const std::string& versao) {
  std::vector<Registro> regs;
  for (const auto& l : Linhas(ObterLayoutTXT(versao))) regs.push_back(Analisar(l));
  return regs;
}

// Rejects the empty string, so a missing key or field name fails the check instead of passing
// vacuously.
bool SoMaiusculasEDigitos(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

TEST(ObterLayoutTXT, LineCountsAndLfCrTerminators) {
  const std::map<std::string, size_t> tamanhos = {
      {"1.10", 87}, {"2.00", 105}, {"3.10", 118}, {"4.00", 130}};
  for (const auto& [versao, tamanho] : tamanhos) {
    SCOPED_TRACE(versao);
    const std::string texto = ObterLayoutTXT(versao);
    EXPECT_EQ(Linhas(texto).size(), tamanho);
    ASSERT_GE(texto.size(), 2u);
    EXPECT_EQ(texto.substr(texto.size() - 2), "\n\r");
    // Matching LF and CR counts to the line count means no lone terminator byte hides anywhere in
    // the text.
    EXPECT_EQ(std::count(texto.begin(), texto.end(), '\n'), static_cast<long>(tamanho));
    EXPECT_EQ(std::count(texto.begin(), texto.end(), '\r'), static_cast<long>(tamanho));
    // Split on LF alone, every piece after the first starts with the CR.
    size_t pos = 0;
    while ((pos = texto.find('\n', pos)) != std::string::npos) {
      ++pos;
      // Guards the read below. Since the text ends in "\n\r", the last LF is followed by a byte,
      // and an LF at the very end would fail here.
      ASSERT_LT(pos, texto.size());
      EXPECT_EQ(texto[pos], '\r');
    }
  }
}

TEST(ObterLayoutTXT, OnlyTheExactVersionTextsHaveATable) {
  // The version must match one of the four strings exactly. Missing or extra zeros, blanks, commas
  // and prefixes all give an empty text. The last entry is built with an explicit length so that
  // the embedded NUL stays part of the value.
  const std::vector<std::string> invalidas = {
      "", "4.0", "4", "4.00 ", " 4.00", "4,00", "3,10", "3.00", "1.1", "2.0",
      "4.000", "04.00", "v4.00", std::string("4.00\0", 5)};
  for (const auto& v : invalidas) EXPECT_EQ(ObterLayoutTXT(v), "") << '"' << v << '"';
}

TEST(ObterLayoutTXT, EveryCallBuildsTheSameFreshText) {
  // Two calls must produce equal text, so generating a table depends on nothing but the version.
  for (const auto& v : kVersoes) EXPECT_EQ(ObterLayoutTXT(v), ObterLayoutTXT(v)) << v;
}

TEST(ObterLayoutTXT, TextIsUpperCaseAndKeepsTheDiaeresis) {
  for (const auto& v : kVersoes) {
    const std::string texto = ObterLayoutTXT(v);
    // No ASCII lowercase letter may appear, yet the multibyte ¨ terminator must survive. The
    // search below looks for it after the first three fields of the B record.
    EXPECT_EQ(std::count_if(texto.begin(), texto.end(), [](char c) { return c >= 'a' && c <= 'z'; }),
              0)
        << v;
    EXPECT_NE(texto.find("|CUF\xC2\xA8|CNF\xC2\xA8|NATOP\xC2\xA8|"), std::string::npos) << v;
  }
}

// Every line: key, blanks, record id, then "|" + field + "¨" per field. The
// header and the version line carry constants instead of fields.
TEST(ObterLayoutTXT, EveryLineFollowsTheRecordSyntax) {
  for (const auto& v : kVersoes) {
    SCOPED_TRACE(v);
    for (const auto& r : Registros(v)) {
      SCOPED_TRACE(r.id);
      EXPECT_TRUE(SoMaiusculasEDigitos(r.chave)) << r.chave;
      // The header is handled before the id check, because its id contains a blank and would fail
      // SoMaiusculasEDigitos.
      if (r.id == "NOTA FISCAL") {
        EXPECT_EQ(r.resto, "|1");
        continue;
      }
      EXPECT_TRUE(SoMaiusculasEDigitos(r.id));
      if (r.id == "A") {
        // The version line carries the version itself and a placeholder, with no ¨ terminators.
        EXPECT_EQ(r.resto, "|" + v + "|^ID^");
        continue;
      }
      // Group lines have no fields. The 4.00 N line ends in a bare bar, so "|" is accepted too.
      if (r.resto.empty() || r.resto == "|") continue;  // group line
      // The two-byte field terminator, the same ¨ that appears literally in the expected lines
      // further down.
      const std::string fimCampo = "\xC2\xA8";
      size_t pos = 0;
      // Walks the rest one field at a time: "|CUF¨|CNF¨" yields CUF and then CNF. ASSERT_NE ends
      // the test on a missing terminator, because pos could not advance past it.
      while (pos < r.resto.size()) {
        ASSERT_EQ(r.resto[pos], '|') << r.resto;
        const auto fim = r.resto.find(fimCampo, pos);
        ASSERT_NE(fim, std::string::npos) << r.resto;
        EXPECT_TRUE(SoMaiusculasEDigitos(r.resto.substr(pos + 1, fim - pos - 1))) << r.resto;
        pos = fim + fimCampo.size();
      }
    }
  }
}

TEST(ObterLayoutTXT, GroupLinesWithoutFields) {
  // Only 4.00 has YA as a field-less group line, and its N line keeps a trailing bar.
  const std::map<std::string, std::vector<std::string>> grupos = {
      {"1.10", {"<N01>     N", "<Q01>     Q", "<S01>     S", "<W01>     W", "<Y01>     Y"}},
      {"2.00", {"<N01>     N", "<Q01>     Q", "<S01>     S", "<W01>     W", "<Y01>     Y"}},
      {"3.10", {"<N01>     N", "<Q01>     Q", "<S01>     S", "<W01>     W", "<Y01>     Y"}},
      {"4.00", {"<N01>     N|", "<Q01>     Q", "<S01>     S", "<W01>     W", "<Y01>     Y", "<YA01>   YA"}},
  };
  for (const auto& [v, esperadas] : grupos) {
    std::vector<std::string> achadas;
    for (const auto& l : Linhas(ObterLayoutTXT(v))) {
      const auto resto = Analisar(l).resto;
      // Uses the same group-line test as EveryLineFollowsTheRecordSyntax.
      if (resto.empty() || resto == "|") achadas.push_back(l);
    }
    EXPECT_EQ(achadas, esperadas) << v;
  }
}

// Builds a set from string literals. Repeated literals collapse into one entry.
std::set<std::string> Ids(std::initializer_list<const char*> ids) { return {ids.begin(), ids.end()}; }

// Union. The first set is taken by value, so the caller's set stays unchanged.
std::set<std::string> Unir(std::set<std::string> a, const std::set<std::string>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Set difference. Erasing an id the set lacks does nothing.
std::set<std::string> Tirar(std::set<std::string> a, const std::set<std::string>& b) {
  for (const auto& x : b) a.erase(x);
  return a;
}

// The record ids the TXT reader looks up, per version, plus the header.
TEST(ObterLayoutTXT, RecordIdsPerVersionAreUniqueAndComplete) {
  // Only 1.10 is listed in full. Each later version is the previous one plus and minus the records
  // it adds or drops, so a change to one version appears in one place.
  const auto v110 = Ids({"NOTA FISCAL", "A", "B", "B13", "B14", "C", "C02", "C02A", "C05", "D", "E",
                         "E02", "E03", "E05", "F", "G", "H", "I", "I18", "I25", "J", "K", "L", "L01",
                         "L105", "L109", "L114", "L117", "M", "N", "N02", "N03", "N04", "N05", "N06",
                         "N07", "N08", "N09", "N10", "O", "O07", "O10", "O11", "O08", "P", "Q", "Q02",
                         "Q03", "Q04", "Q05", "Q07", "Q10", "R", "R02", "R04", "S", "S02", "S03", "S04",
                         "S05", "S07", "S09", "T", "T02", "T04", "U", "W", "W02", "W17", "W23", "X",
                         "X03", "X04", "X05", "X11", "X18", "X22", "X26", "X33", "Y", "Y02", "Y07", "Z",
                         "Z04", "Z10", "ZA", "ZB"});
  const auto v200 = Unir(v110, Ids({"B20A", "B20D", "B20E", "B20I", "B20J", "F02", "F02A", "G02",
                                    "G02A", "N10A", "N10B", "N10C", "N10D", "N10E", "N10F", "N10G",
                                    "N10H", "Z07"}));
  const auto v310 = Unir(Tirar(v200, Ids({"B13", "B14", "B20A", "B20D", "B20E", "B20I", "B20J", "J",
                                          "L01", "L105", "L109", "L114", "L117"})),
                         Ids({"BA02", "BA03", "BA10", "BA13", "BA14", "BA20", "JA", "LA", "LA07", "LB",
                              "E03A", "GA02", "GA03", "I05A", "I05C", "I50", "I52", "NA", "UA", "W04C",
                              "W04E", "W04G", "YA", "ZC", "ZC04", "ZC10"}));
  const auto v400 = Unir(v310, Ids({"F02B", "G02B", "I80", "LA11", "UA3", "X25A", "X25B", "YA01",
                                    "YA04", "YA09", "ZD01", "ZD07"}));
  const std::map<std::string, std::set<std::string>> esperados = {
      {"1.10", v110}, {"2.00", v200}, {"3.10", v310}, {"4.00", v400}};
  for (const auto& [v, ids] : esperados) {
    const auto regs = Registros(v);
    std::set<std::string> achados;
    // A false second from insert means the table repeats an id, and each repeat is reported on its
    // own.
    for (const auto& r : regs) EXPECT_TRUE(achados.insert(r.id).second) << v << ": repeated " << r.id;
    EXPECT_EQ(achados, ids) << v;
    // Together with set equality, equal sizes show there are exactly as many lines as distinct
    // ids.
    EXPECT_EQ(regs.size(), ids.size()) << v;
  }
}

struct LinhaFixa {
  std::string versao;
  // Line numbers start at 1 to match the way the table is read, so the lookup below subtracts one.
  size_t numero;  // 1-based
  std::string texto;
};

TEST(ObterLayoutTXT, SelectedLinesVerbatim) {
  // The 1.10 and 2.00 headers use the key B01, while 3.10 and 4.00 use B. Lines like "<YA01A>YA01"
  // and "<B12A>  B13" show that key and id need not match.
  const std::vector<LinhaFixa> casos = {
      {"4.00", 1, "<B>       NOTA FISCAL|1"},
      {"4.00", 2, "<B01>     A|4.00|^ID^"},
      {"4.00", 3, "<B01>     B|CUF¨|CNF¨|NATOP¨|MOD¨|SERIE¨|NNF¨|DHEMI¨|DHSAIENT¨|TPNF¨|IDDEST¨|CMUNFG¨|TPIMP¨|TPEMIS¨|CDV¨|TPAMB¨|FINNFE¨|INDFINAL¨|INDPRES¨|PROCEMI¨|VERPROC¨|DHCONT¨|XJUST¨"},
      {"4.00", 10, "<C01>     C|XNOME¨|XFANT¨|IE¨|IEST¨|IM¨|CNAE¨|CRT¨"},
      {"4.00", 32, "<I05A> I05A|NVE¨"},
      {"4.00", 33, "<I05C> I05C|CEST¨"},
      {"4.00", 47, "<N01>     N|"},
      {"4.00", 64, "<N10H> N10H|ORIG¨|CSOSN¨|MODBC¨|VBC¨|PREDBC¨|PICMS¨|VICMS¨|MODBCST¨|PMVAST¨|PREDBCST¨|VBCST¨|PICMSST¨|VICMSST¨|VBCFCPST¨|PFCPST¨|VFCPST¨|PCREDSN¨|VCREDICMSSN¨"},
      {"4.00", 109, "<X25A>   X25A|VAGAO¨"},
      {"4.00", 116, "<YA01>   YA"},
      {"4.00", 117, "<YA01A>YA01|INDPAG¨|TPAG¨|VPAG¨"},
      {"4.00", 125, "<ZB>     ZB|XNEMP¨|XPED¨|XCONT¨"},
      {"4.00", 126, "<ZC>     ZC|SAFRA¨|REF¨|QTOTMES¨|QTOTANT¨|QTOTGER¨|VFOR¨|VTOTDED¨|VLIQFOR¨"},
      {"4.00", 127, "<ZC04> ZC04|DIA¨|QTDE¨"},
      {"4.00", 128, "<ZC10> ZC10|XDED¨|VDED¨"},
      {"4.00", 130, "<ZD07> ZD07|IDCSRT¨|HASHCSRT¨"},
      {"3.10", 1, "<B>       NOTA FISCAL|1"},
      {"3.10", 2, "<B01>     A|3.10|^ID^"},
      {"3.10", 3, "<B01>     B|CUF¨|CNF¨|NATOP¨|INDPAG¨|MOD¨|SERIE¨|NNF¨|DHEMI¨|DHSAIENT¨|TPNF¨|IDDEST¨|CMUNFG¨|TPIMP¨|TPEMIS¨|CDV¨|TPAMB¨|FINNFE¨|INDFINAL¨|INDPRES¨|PROCEMI¨|VERPROC¨|DHCONT¨|XJUST¨"},
      {"3.10", 39, "<LA>     LA|CPRODANP¨|PMIXGN¨|CODIF¨|QTEMP¨|UFCONS¨"},
      {"3.10", 43, "<N01>     N"},
      {"3.10", 89, "<UA>     UA|IMPOSTODEVOL¨|PDEVOL¨|IPI¨|VIPIDEVOL¨"},
      {"3.10", 103, "<X22>   X22|PLACA¨|UF¨|RNTC¨|VAGAO¨|BALSA¨"},
      {"3.10", 109, "<YA>     YA|TPAG¨|VPAG¨|CARD¨|CNPJ¨|TBAND¨|CAUT¨"},
      {"3.10", 115, "<ZB>     ZB|XNEMP¨|XPED¨|XCONT¨"},
      {"3.10", 116, "<ZC>     ZC|SAFRA¨|REF¨|QTOTMES¨|QTOTANT¨|QTOTGER¨|VFOR¨|VTOTDED¨|VLIQFOR¨"},
      {"3.10", 117, "<ZC04> ZC04|DIA¨|QTDE¨"},
      {"3.10", 118, "<ZC10> ZC10|XDED¨|VDED¨"},
      {"2.00", 1, "<B01>       NOTA FISCAL|1"},
      {"2.00", 2, "<B01>     A|2.00|^ID^"},
      {"2.00", 3, "<B01>     B|CUF¨|CNF¨|NATOP¨|INDPAG¨|MOD¨|SERIE¨|NNF¨|DEMI¨|DSAIENT¨|HSAIENT¨|TPNF¨|CMUNFG¨|TPIMP¨|TPEMIS¨|CDV¨|TPAMB¨|FINNFE¨|PROCEMI¨|VERPROC¨|DHCONT¨|XJUST¨"},
      {"2.00", 4, "<B12A>  B13|REFNFE¨"},
      {"2.00", 11, "<C01>     C|XNOME¨|XFANT¨|IE¨|IEST¨|IM¨|CNAE¨|CRT¨"},
      {"2.00", 32, "<L00>     L|TPARMA¨|NSERIE¨|NCANO¨|DESCR¨"},
      {"2.00", 39, "<N01>     N"},
      {"2.00", 96, "<X33>   X33|NLACRE¨"},
      {"2.00", 104, "<ZA01>   ZA|UFEMBARQ¨|XLOCEMBARQ¨"},
      {"2.00", 105, "<ZB01>   ZB|XNEMP¨|XPED¨|XCONT¨"},
      {"1.10", 1, "<B01>       NOTA FISCAL|1"},
      {"1.10", 2, "<B01>     A|1.10|^ID^"},
      {"1.10", 3, "<B01>     B|CUF¨|CNF¨|NATOP¨|INDPAG¨|MOD¨|SERIE¨|NNF¨|DEMI¨|DSAIENT¨|TPNF¨|CMUNFG¨|TPIMP¨|TPEMIS¨|CDV¨|TPAMB¨|FINNFE¨|PROCEMI¨|VERPROC¨"},
      {"1.10", 6, "<C01>     C|XNOME¨|XFANT¨|IE¨|IEST¨|IM¨|CNAE¨"},
      {"1.10", 15, "<F01>     F|CNPJ¨|XLGR¨|NRO¨|XCPL¨|XBAIRRO¨|CMUN¨|XMUN¨|UF¨"},
      {"1.10", 21, "<J01>     J|TPOP¨|CHASSI¨|CCOR¨|XCOR¨|POT¨|CM3¨|PESOL¨|PESOB¨|NSERIE¨|TPCOMB¨|NMOTOR¨|CMKG¨|DIST¨|RENAVAM¨|ANOMOD¨|ANOFAB¨|TPPINT¨|TPVEIC¨|ESPVEIC¨|VIN¨|CONDVEIC¨|CMOD¨"},
      {"1.10", 37, "<N08>   N08|ORIG¨|CST¨|VBCST¨|VICMSST¨"},
      {"1.10", 87, "<ZB01>   ZB|XNEMP¨|XPED¨|XCONT¨"},
  };
  std::map<std::string, std::vector<std::string>> tabelas;
  // Each table is split once and shared by all its cases.
  for (const auto& v : kVersoes) tabelas[v] = Linhas(ObterLayoutTXT(v));
  for (const auto& c : casos) {
    const auto& linhas = tabelas[c.versao];
    // Stops before indexing past the end if a table is shorter than the case expects.
    ASSERT_LE(c.numero, linhas.size()) << c.versao;
    EXPECT_EQ(linhas[c.numero - 1], c.texto) << c.versao << " line " << c.numero;
  }
}

// An older table is the newer one with some records rewritten and some left
// out; every other line is the same, in the same order.
struct Derivacao {
  std::string antiga, nova;
  std::set<std::string> reescritos, omitidos;
};

TEST(ObterLayoutTXT, OlderTablesDifferFromNewerOnlyWhereExpected) {
  const std::vector<Derivacao> casos = {
      {"3.10", "4.00",
       Ids({"A", "B", "F", "G", "I", "K", "LA", "N", "N02", "N03", "N04", "N05", "N07", "N08", "N09",
            "N10", "N10B", "N10E", "N10F", "N10G", "N10H", "NA", "O", "R02", "R04", "UA", "W02", "X22",
            "YA"}),
       Ids({"F02B", "G02B", "I80", "LA11", "UA3", "X25A", "X25B", "YA01", "YA04", "YA09", "ZD01",
            "ZD07"})},
      {"1.10", "2.00", Ids({"A", "B", "C", "E", "F", "G", "I", "J", "L01", "N08", "N10", "U"}),
       Ids({"B20A", "B20D", "B20E", "B20I", "B20J", "F02", "F02A", "G02", "G02A", "N10A", "N10B", "N10C",
            "N10D", "N10E", "N10F", "N10G", "N10H", "Z07"})},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.antiga + " from " + c.nova);
    const auto antigas = Linhas(ObterLayoutTXT(c.antiga));
    const auto novas = Linhas(ObterLayoutTXT(c.nova));
    // Newer lines indexed by id. This relies on ids being unique within a table, which
    // RecordIdsPerVersionAreUniqueAndComplete checks.
    std::map<std::string, std::string> porId;
    std::vector<std::string> ordemNova;
    for (const auto& l : novas) {
      const auto id = Analisar(l).id;
      porId[id] = l;
      // The newer order with the omitted ids removed is the exact order the older table must have.
      if (!c.omitidos.contains(id)) ordemNova.push_back(id);
    }
    std::vector<std::string> ordemAntiga;
    for (const auto& l : antigas) {
      const auto id = Analisar(l).id;
      ordemAntiga.push_back(id);
      EXPECT_FALSE(c.omitidos.contains(id)) << id;
      // Every older line needs a counterpart in the newer table, otherwise the comparison below
      // would have nothing to compare against.
      ASSERT_TRUE(porId.contains(id)) << id;
      // Rewritten records must actually differ, and all other records must be byte-identical.
      if (c.reescritos.contains(id))
        EXPECT_NE(l, porId[id]) << id;
      else
        EXPECT_EQ(l, porId[id]) << id;
    }
    // Equal order lists show that the older table neither moves nor adds records.
    EXPECT_EQ(ordemAntiga, ordemNova);
  }
}

TEST(AdicionarLinhaLayout, AppendsTheUpperCasedLineAndLfCr) {
  struct Caso {
    std::string antes, linha, depois;
  };
  // An empty line still gets its terminator. Only ASCII a to z are uppercased, so "ação" becomes
  // "AçãO" and the bytes of ç and ã are left as they are.
  const std::vector<Caso> casos = {
      {"", "", "\n\r"},
      {"", "<B01>     A|4.00|^id^", "<B01>     A|4.00|^ID^\n\r"},
      {"X\n\r", "<ya01a>YA01|indPag¨|tPag¨", "X\n\r<YA01A>YA01|INDPAG¨|TPAG¨\n\r"},
      // Only a to z change: accented letters stay as they are.
      {"", "ação|Ç¨é", "AçãO|Ç¨é\n\r"},
  };
  for (const auto& c : casos) {
    std::string texto = c.antes;
    // Appends to the existing text, leaving earlier lines untouched.
    AdicionarLinhaLayout(c.linha, texto);
    EXPECT_EQ(texto, c.depois) << c.linha;
  }
}

}  // namespace
}  // namespace vizu
