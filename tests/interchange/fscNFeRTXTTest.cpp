// The TXT reader's frame: loading and decoding, the header and version
// check, the field lookup by tag, the field conversions, the division of a
// file into notes and the errors that name their line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "interchange/TXTTeste.h"
#include "interchange/fscNFeRTXT.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using teste::LerTXT;
using teste::Linhas;

// ---- header and version ------------------------------------------------------------------

TEST(NFeRTXT, CabecalhoEVersao) {
  struct Caso {
    const char* cabecalho;
    const char* linhaA;
    bool aceito;
  };
  // The header is found with or without its space, after other text and without its count, but not
  // in lower case or hyphenated. The version must be spelt as one of 1.10, 2.00, 3.10 or 4.00, so
  // 4.0 and 5.00 are refused.
  const std::vector<Caso> casos = {
      {"NOTAFISCAL|1", "A|4.00|NFe351", true},
      {"NOTA FISCAL|1", "A|4.00|NFe351", true},
      {"NOTAFISCAL", "A|4.00|NFe351", true},
      {"X NOTAFISCAL|1", "A|4.00|NFe351", true},
      {"notafiscal|1", "A|4.00|NFe351", false},
      {"NOTA-FISCAL|1", "A|4.00|NFe351", false},
      {"NOTAFISCAL|1", "A|4.0|NFe351", false},
      {"NOTAFISCAL|1", "A|5.00|NFe351", false},
      {"NOTAFISCAL|1", "a|3.10|NFe351", true},  // the first character is not examined
      {"NOTAFISCAL|1", "A|1.10|NFe351", true},
      {"NOTAFISCAL|1", "A|2.00|NFe351", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.cabecalho) + " / " + c.linhaA);
    TNFe nfe;
    TNFeRTXT r(nfe);
    // The B line supplies cUF 35 only when the header and A line are accepted; a rejected file
    // leaves the note at its defaults, so cUF stays 0 and the Id stays empty.
    r.ConteudoArquivo = {c.cabecalho, c.linhaA, "B|35|"};
    EXPECT_EQ(r.LerTxt(), c.aceito);
    EXPECT_EQ(nfe.infNFe.ID, c.aceito ? "NFe351" : "");
    EXPECT_EQ(nfe.Ide.cUF, c.aceito ? 35 : 0);
  }
}

TEST(NFeRTXT, ArquivoQueNaoEhTXTDeixaODocumentoIntacto) {
  // An empty file, an XML note and a header with no A line are all refused before anything is
  // written to the note.
  const std::vector<ListaDeTextos> casos = {
      {},
      {"<?xml version=\"1.0\"?>", "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"},
      {"NOTAFISCAL|1"},  // a header alone
  };
  for (const auto& linhas : casos) {
    TNFe nfe;
    nfe.Ide.natOp = "ANTES";
    TNFeRTXT r(nfe);
    r.ConteudoArquivo = linhas;
    EXPECT_FALSE(r.LerTxt());
    EXPECT_EQ(nfe.Ide.natOp, "ANTES");
    EXPECT_EQ(nfe.infNFe.ID, "");
  }
}

TEST(NFeRTXT, IdELeituraRepetida) {
  TNFe nfe;
  TNFeRTXT r(nfe);
  r.ConteudoArquivo = {"NOTAFISCAL|1", "A|4.00|NFe35230911222333000181550010000000071123456789|"};
  ASSERT_TRUE(r.LerTxt());
  // The Id is taken as written, a trailing bar included.
  EXPECT_EQ(nfe.infNFe.ID, "NFe35230911222333000181550010000000071123456789|");
  // The version text 4.00 from the A line is kept as the number 4.0.
  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao, 4.0);
  // The lines are prefixed in place: a second call finds no version.
  EXPECT_FALSE(r.LerTxt());
}

// ---- loading -------------------------------------------------------------------------

class NFeRTXTArquivo : public ::testing::Test {
 protected:
  // The folder name joins the run's random seed and the test's name, so different tests, and runs
  // with different seeds, get separate folders.
  void SetUp() override {
    pasta_ = fs::temp_directory_path() /
             ("vizu-rtxt-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(pasta_);
  }
  // Removes the folder with every file that Gravar wrote into it.
  void TearDown() override { fs::remove_all(pasta_); }
  std::string Gravar(const std::string& nome, const std::string& bytes) {
    const fs::path p = pasta_ / nome;
    // Binary mode writes the line endings and marks byte for byte. The temporary stream is closed
    // at the end of this statement, so the file is complete before its path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  fs::path pasta_;
};

TEST_F(NFeRTXTArquivo, CodificacaoPelaMarcaDeOrdemOuPeloConteudo) {
  struct Caso {
    const char* nome;
    std::string bytes;
  };
  // "AÇÃO" as Windows-1252, as UTF-8 with and without its mark, as UTF-16 LE
  // with its mark. Without a mark, bytes that are not valid UTF-8 are
  // Windows-1252.
  const std::vector<Caso> casos = {
      {"cp1252", "NOTAFISCAL|1\r\nA|4.00|NFe1\r\nB|35||A\xC7\xC3O|\r\n"},
      {"utf8", "\xEF\xBB\xBFNOTAFISCAL|1\nA|4.00|NFe1\nB|35||A\xC3\x87\xC3\x83O|\n"},
      {"utf8 sem marca", "NOTAFISCAL|1\r\nA|4.00|NFe1\r\nB|35||A\xC3\x87\xC3\x83O|\r\n"},
      // UTF-8 in the header, Windows-1252 further on: the whole file is.
      {"cp1252 com trecho de utf8", "NOTAFISCAL|1 \xC3\x87\rA|4.00|NFe1\rB|35||A\xC7\xC3O|\r"},
      {"utf16", std::string("\xFF\xFE", 2) + [] {
         // Builds UTF-16 LE by hand: low byte first, then high byte. For example, U+00C7 becomes
         // the bytes C7 00.
         std::string s;
         for (char16_t c : std::u16string(u"NOTAFISCAL|1\rA|4.00|NFe1\rB|35||A\u00C7\u00C3O|\r")) {
           s += static_cast<char>(c & 0xFF);
           s += static_cast<char>(c >> 8);
         }
         return s;
       }()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    TNFeRTXT r(nfe);
    ASSERT_TRUE(r.CarregarArquivo(Gravar(c.nome, c.bytes)));
    // Lines end in CR LF, LF or a lone CR in these cases. Each file splits into exactly three
    // lines, and the final terminator adds no empty fourth line.
    EXPECT_EQ(r.ConteudoArquivo.size(), 3u);
    ASSERT_TRUE(r.LerTxt());
    // Whatever the file's encoding, natOp is read back as UTF-8.
    EXPECT_EQ(nfe.Ide.natOp, "A\xC3\x87\xC3\x83O");
  }
}

TEST_F(NFeRTXTArquivo, ArquivoAusenteDaFalsoEMantemAsLinhas) {
  TNFe nfe;
  TNFeRTXT r(nfe);
  r.ConteudoArquivo = {"X"};
  // A missing file only returns false and leaves the lines already loaded as they were.
  EXPECT_FALSE(r.CarregarArquivo((pasta_ / "nao-existe.txt").string()));
  EXPECT_EQ(r.ConteudoArquivo, ListaDeTextos{"X"});
  // A folder path raises an exception instead of returning false.
  EXPECT_THROW(r.CarregarArquivo(pasta_.string()), std::exception);  // a folder
}

// ---- field lookup --------------------------------------------------------------------

TEST(NFeRTXT, LocalizarPosicaoTAG) {
  // Each tag ends in the same two-byte marker. This is why VBC matches only the fourth field and
  // not VBCST.
  const std::string linha = "\xC2\xA7N02|ORIG\xC2\xA8|CST\xC2\xA8|VBCST\xC2\xA8|VBC\xC2\xA8";
  EXPECT_EQ(TNFeRTXT::LocalizarPosicaoTAG("ORIG", linha), 1);
  EXPECT_EQ(TNFeRTXT::LocalizarPosicaoTAG("VBC", linha), 4);  // not VBCST
  // The tag is trimmed before the search. Positions count from 1 after the record id, and 0 means
  // the tag is absent.
  EXPECT_EQ(TNFeRTXT::LocalizarPosicaoTAG(" CST ", linha), 2);
  EXPECT_EQ(TNFeRTXT::LocalizarPosicaoTAG("PICMS", linha), 0);
}

TEST(NFeRTXT, CamposAusentesOuAMaisLeemVazio) {
  // The I line with only three fields, then a record with extra fields.
  const auto nfe = LerTXT("4.00", {"H|1|", "I|P1|SEM GTIN|CAMISA", "M|9.99|a|b|c"});
  ASSERT_EQ(nfe->Det.Count(), 1);
  const TProd& p = nfe->Det.Items(0)->Prod;
  EXPECT_EQ(p.xProd, "CAMISA");
  EXPECT_EQ(p.NCM, "");
  EXPECT_EQ(p.qCom, Currency(0));
  EXPECT_EQ(nfe->Det.Items(0)->Imposto.vTotTrib, Currency::Parse("9.99"));
}

// ---- field conversion ------------------------------------------------------------------

// The reader positioned on one record of the 4.00 layout.
struct TLeitorDeRegistro {
  TNFe nfe;
  TNFeRTXT r{nfe};
  explicit TLeitorDeRegistro(const std::string& linha) {
    r.ConteudoArquivo = {"NOTAFISCAL|1", "A|4.00|NFe1"};
    // The A line sets version 4.00, so later field lookups use the 4.00 layout.
    EXPECT_TRUE(r.LerTxt());
    // The line gets the leading marker and a closing bar, so its last field is bounded like the
    // others. ID is the upper-cased first field, for example C05 from "C05|||||12.345".
    r.Registro = "\xC2\xA7" + linha + "|";
    r.ID = MaiusculasASCII(linha.substr(0, linha.find('|')));
  }
};

TEST(NFeRTXT, ConversaoDosCamposNumericos) {
  // Fields of the 4.00 I line: cProd (text), qCom (decimal); of the C05
  // line: cMun (integer).
  struct Caso {
    const char* linha;
    TfscTipoCampo tipo;
    const char* tag;
    std::string esperado;  // the value as text; "!" for an error
  };
  // Integers drop dots and inner hyphens: 12.345 gives 12345 and 01001-000 gives 1001000. Eleven
  // nines overflow tcInt but fit tcInt64. Decimals use a comma for the point and dots for
  // thousands, so 1.234,56 gives 1234.56. An exponent, letters or a lone dot are errors, and an
  // empty field is 0.
  const std::vector<Caso> casos = {
      {"C05|||||12.345", tcInt, "cMun", "12345"},
      {"C05|||||-7", tcInt, "cMun", "-7"},  // the sign is kept
      {"C05|||||", tcInt, "cMun", "0"},
      {"C05||||| 42 ", tcInt, "cMun", "42"},
      {"C05|||||01001-000", tcInt, "cMun", "1001000"},
      {"C05|||||99999999999", tcInt, "cMun", "!"},
      {"C05|||||99999999999", tcInt64, "cMun", "99999999999"},
      {"C05|||||12a", tcInt, "cMun", "!"},
      {"C05|||||-", tcInt, "cMun", "!"},
      {"I||||||||1.234,56", tcDe4, "qCom", "1234.56"},
      {"I||||||||12,5", tcDe2, "qCom", "12.5"},
      {"I||||||||", tcDe3, "qCom", "0"},
      {"I||||||||-1,5", tcDe10, "qCom", "-1.5"},  // the sign is kept
      {"I||||||||,5", tcDe4, "qCom", "0.5"},
      {"I||||||||1.5e3", tcDe4, "qCom", "!"},
      {"I||||||||abc", tcDe4, "qCom", "!"},
      {"I||||||||.", tcDe4, "qCom", "!"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.linha) + " " + c.tag);
    TLeitorDeRegistro l(c.linha);
    if (c.esperado == "!") {
      try {
        l.r.LerCampo(c.tipo, c.tag);
        ADD_FAILURE() << "no error";
      } catch (const EErroLeituraTXT& e) {
        // The message repeats the raw field with only its leading blanks removed, for example
        // "Conteúdo inválido = 12a".
        const std::string bruto = l.r.RetornarConteudoTag(c.tag);
        EXPECT_EQ(std::string(e.what()), "Erro ao ler o campo " + std::string(c.tag) +
                                             ". Conteúdo inválido = " + ApararEsquerda(bruto));
      }
    } else {
      // Texto gives the converted value as text, so one column can check integers and decimals
      // alike.
      EXPECT_EQ(l.r.LerCampo(c.tipo, c.tag).Texto(), c.esperado);
    }
  }
}

TEST(NFeRTXT, ConversaoDeTextosEDatas) {
  struct Caso {
    const char* linha;
    TfscTipoCampo tipo;
    const char* tag;
    // A default TValorCampo has kind Vazio, and the loop below reads that as an expected
    // EErroLeituraTXT.
    TValorCampo esperado;  // Vazio: an error
  };
  // tcStr trims the text and decodes entities and CDATA, while tcEsp only drops the leading
  // blanks. Dates accept - or / but need two-digit parts and a real day. A blank date is 0. The
  // date-time keeps the clock as written and ignores the -03:00 offset, and it needs a time part.
  const std::vector<Caso> casos = {
      {"I|||  A &amp; B ", tcStr, "xProd", TValorCampo("A & B")},
      {"I|||  A &amp; B ", tcEsp, "xProd", TValorCampo("A &amp; B ")},
      {"I|||<![CDATA[x<y]]>", tcStr, "xProd", TValorCampo("x<y")},
      {"Y07||2023-02-30", tcDat, "dVenc", TValorCampo()},
      {"Y07||2023/05/17", tcDat, "dVenc", TValorCampo::DeDataHora(EncodeDate(2023, 5, 17))},
      {"Y07||", tcDat, "dVenc", TValorCampo::DeDataHora(0)},
      {"Y07||   ", tcDat, "dVenc", TValorCampo::DeDataHora(0)},
      {"Y07||2023-5-17", tcDat, "dVenc", TValorCampo()},
      {"B|||||||2023-05-17T10:20:30-03:00", tcDatHor, "dhEmi",
       TValorCampo::DeDataHora(EncodeDateTime(2023, 5, 17, 10, 20, 30, 0))},
      {"B|||||||2023-05-17T25:20:30", tcDatHor, "dhEmi", TValorCampo()},
      {"B|||||||2023-05-17", tcDatHor, "dhEmi", TValorCampo()},
      // A tag that the version's line does not carry reads empty.
      {"B|||||||2023-05-17T10:20:30", tcDat, "dEmi", TValorCampo::DeDataHora(0)},
      {"B|||||||12:30:45", tcHor, "dhEmi", TValorCampo::DeDataHora(EncodeTime(12, 30, 45))},
      {"B|||||||12:30:45", tcDe1, "dhEmi", TValorCampo()},  // a kind without conversion
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.linha) + " " + c.tag);
    TLeitorDeRegistro l(c.linha);
    if (c.esperado.Tipo() == TValorCampo::TTipo::Vazio) {
      EXPECT_THROW(l.r.LerCampo(c.tipo, c.tag), EErroLeituraTXT);
    } else {
      EXPECT_EQ(l.r.LerCampo(c.tipo, c.tag), c.esperado);
    }
  }
}

// ---- records and errors ------------------------------------------------------------------

TEST(NFeRTXT, IdsSemCaixaLinhasVaziasIgnoradas) {
  // Record ids are matched without case. Empty and blank lines are skipped, and so is a line whose
  // id is empty.
  const auto nfe = LerTXT("4.00", {"b|35|", "", "   ", "|solto|", "c02a|12345678909"});
  EXPECT_EQ(nfe->Ide.cUF, 35);
  EXPECT_EQ(nfe->Emit.CNPJCPF, "12345678909");
}

// Every failure names its line and record, and leaves the document as it
// was before the call.
TEST(NFeRTXT, ErrosNomeiamALinha) {
  struct Caso {
    const char* nome;
    ListaDeTextos registros;  // after the A line (line 2)
    int linha;
    const char* trecho;
  };
  // The cases cover records that come before the record they belong to, fields that do not
  // convert, and codes outside their domain. In the last case an empty municipality fails with
  // nothing after the "=".
  const std::vector<Caso> casos = {
      {"imposto antes de item", {"B|35|", "N02|0|00|"}, 4,
       "Linha 4 (registro N02): registro fora de lugar: não há registro H antes dele"},
      {"produto antes de item", {"I|P1|"}, 3, "(registro I): registro fora de lugar"},
      {"adicao antes da DI", {"H|1|", "I|P1|", "I25|1|1|"}, 5, "não há registro I18"},
      {"exportacao indireta antes", {"H|1|", "I52|1|"}, 4, "não há registro I50"},
      {"lacre antes do volume", {"X33|L1"}, 3, "não há registro X26"},
      {"cartao antes do pagamento", {"YA04|00623904000173|01|X"}, 3, "não há registro YA01"},
      {"produtor antes da nota", {"BA13|00623904000173"}, 3, "não há registro BA10"},
      {"numero malformado", {"H|1|", "I|P1|||||||2,x"}, 4,
       "Linha 4 (registro I): Erro ao ler o campo qCom. Conteúdo inválido = 2,x"},
      {"inteiro alem de 32 bits", {"B|99999999999|"}, 3,
       "Erro ao ler o campo cUF. Conteúdo inválido = 99999999999"},
      {"codigo desconhecido", {"B|35|1|VENDA|55|1|1|||7"}, 3,
       "Erro ao ler o campo tpNF. Conteúdo inválido = 7"},
      {"municipio do transporte vazio", {"X11|1|1|1|1|5353|"}, 3,
       "Erro ao ler o campo cMunFG. Conteúdo inválido = "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    nfe.Ide.natOp = "ANTES";
    TNFeRTXT r(nfe);
    r.ConteudoArquivo = {"NOTAFISCAL|1", "A|4.00|NFe1"};
    r.ConteudoArquivo.insert(r.ConteudoArquivo.end(), c.registros.begin(), c.registros.end());
    try {
      r.LerTxt();
      ADD_FAILURE() << "no error";
    } catch (const EErroLeituraTXT& e) {
      EXPECT_EQ(e.Linha, c.linha);
      EXPECT_NE(std::string(e.what()).find(c.trecho), std::string::npos) << e.what();
    }
    // The B line was read before the failure, yet cUF, natOp and the Id are unchanged. A failed
    // call therefore writes nothing into the note.
    EXPECT_EQ(nfe.Ide.natOp, "ANTES");
    EXPECT_EQ(nfe.Ide.cUF, 0);
    EXPECT_EQ(nfe.infNFe.ID, "");
  }
}

TEST(NFeRTXT, AliasesDeRegistroUsamALinhaDoLeiaute) {
  // LA1 is read by the LA11 layout line and UA03 by UA3's. So nTanque takes the third field, 3,
  // vEncFin takes the fifth, 2000.000, and vIPIDevol takes 3.01.
  const auto nfe = LerTXT("4.00", {"H|1|", "I|P1|", "LA1|1|2|3|1000.000|2000.000", "UA03|3.01"});
  const TDetCollectionItem& d = *nfe->Det.Items(0);
  EXPECT_EQ(d.Prod.comb.encerrante.nTanque, 3);
  EXPECT_EQ(d.Prod.comb.encerrante.vEncFin, Currency(2000));
  EXPECT_EQ(d.vIPIDevol, Currency::Parse("3.01"));
}

// ---- several notes in one file ---------------------------------------------------------------

TEST(NFeRTXT, VariasNotasUmaPorBloco) {
  std::vector<std::unique_ptr<TNFe>> outras;
  TNFe primeira;
  TNFeRTXT r(primeira);
  // NovaNota hands out the note for each A line after the first. Each one is kept in outras, so
  // the test can inspect it after the call.
  r.NovaNota = [&]() -> TNFe& { return *outras.emplace_back(std::make_unique<TNFe>()); };
  // Each A line, the lower-case one included, starts a new note with its own version. The header's
  // count of 3 matches the three A lines.
  r.ConteudoArquivo = {"NOTAFISCAL|3",  "A|4.00|NFe1", "B|35|1|PRIMEIRA", "H|1|", "I|P1|",
                       "A|3.10|NFe2",   "B|41|2|SEGUNDA", "H|7|", "I|P2|", "H|8|", "I|P3|",
                       "a|4.00|NFe3",   "B|43|3|TERCEIRA"};
  ASSERT_TRUE(r.LerTxt());
  ASSERT_EQ(outras.size(), 2u);
  EXPECT_EQ(primeira.infNFe.ID, "NFe1");
  EXPECT_EQ(primeira.Ide.natOp, "PRIMEIRA");
  EXPECT_EQ(primeira.Det.Count(), 1);
  EXPECT_EQ(outras[0]->infNFe.ID, "NFe2");
  EXPECT_DOUBLE_EQ(outras[0]->infNFe.Versao, 3.1);
  EXPECT_EQ(outras[0]->Ide.natOp, "SEGUNDA");
  ASSERT_EQ(outras[0]->Det.Count(), 2);
  // The second note's items carry H fields 7 and 8, yet the second one gets nItem 2. Item numbers
  // come from their order within the note.
  EXPECT_EQ(outras[0]->Det.Items(1)->Prod.nItem, 2);
  EXPECT_EQ(outras[1]->Ide.cUF, 43);
  EXPECT_EQ(outras[1]->Det.Count(), 0);
}

TEST(NFeRTXT, FalhaNaTerceiraNotaNaoDeixaNotaPelaMetade) {
  std::vector<std::unique_ptr<TNFe>> outras;
  TNFe primeira;
  TNFeRTXT r(primeira);
  r.NovaNota = [&]() -> TNFe& { return *outras.emplace_back(std::make_unique<TNFe>()); };
  r.ConteudoArquivo = {"NOTAFISCAL|3", "A|4.00|NFe1", "B|35|", "A|4.00|NFe2", "B|41|",
                       "A|4.00|NFe3",  "B|43|",       "H|1|",        "N02|0|00|abc|"};
  try {
    r.LerTxt();
    ADD_FAILURE() << "no error";
  } catch (const EErroLeituraTXT& e) {
    EXPECT_EQ(e.Linha, 9);
  }
  EXPECT_EQ(primeira.Ide.cUF, 35);
  // The first two notes stay as they were read. NovaNota handed out only the second, so nothing of
  // the third note reaches the caller.
  ASSERT_EQ(outras.size(), 1u);  // the second note; nothing of the third
  EXPECT_EQ(outras[0]->Ide.cUF, 41);
}

TEST(NFeRTXT, SegundaNotaSemDestinoEhErro) {
  TNFe nfe;
  TNFeRTXT r(nfe);
  r.ConteudoArquivo = {"NOTAFISCAL|2", "A|4.00|NFe1", "B|35|", "A|4.00|NFe2", "B|41|"};
  // With no NovaNota set, the second A line has nowhere to go and raises the reader's error.
  EXPECT_THROW(r.LerTxt(), EErroLeituraTXT);
  EXPECT_EQ(nfe.Ide.cUF, 35);  // the first note was whole and stays
}

TEST(NFeRTXT, VersaoDesconhecidaNumaNotaSeguinteEhErro) {
  std::vector<std::unique_ptr<TNFe>> outras;
  TNFe nfe;
  TNFeRTXT r(nfe);
  r.NovaNota = [&]() -> TNFe& { return *outras.emplace_back(std::make_unique<TNFe>()); };
  r.ConteudoArquivo = {"NOTAFISCAL|2", "A|4.00|NFe1", "B|35|", "A|9.99|NFe2", "B|41|"};
  try {
    r.LerTxt();
    ADD_FAILURE() << "no error";
  } catch (const EErroLeituraTXT& e) {
    // The unknown version is reported on its own A line, and the message quotes 9.99. NovaNota was
    // never called.
    EXPECT_EQ(e.Linha, 4);
    EXPECT_NE(std::string(e.what()).find("9.99"), std::string::npos);
  }
  EXPECT_TRUE(outras.empty());
}

// ---- any bytes ---------------------------------------------------------------------------------

// Whatever follows a valid header, the reader either reads it or stops with
// its own error naming a line; nothing else escapes and nothing crashes.
TEST(NFeRTXT, BytesQuaisquerNaoDerrubamOLeitor) {
  // A fixed seed makes each of the 300 rounds repeat exactly, so a failing text can be reproduced
  // from the trace.
  std::mt19937 gerador(20231);
  // Bars are repeated to make field separators common. The set also includes the marker bytes,
  // entity and tag characters, and stray CR bytes.
  const std::string alfabeto = "|||||\r\n0123456789.,-ABCDEFGHIJKLMNOPQRSTUVWXYZ \xC2\xA7\xA8&;<>";
  const ListaDeTextos ids = {"B", "H", "I", "N02", "N10A", "O10", "X11", "X26", "X33", "YA04",
                             "BA10", "BA13", "I25", "ZC", "K", "LA", "A", "W02", "Y07"};
  for (int rodada = 0; rodada < 300; ++rodada) {
    std::string texto = "NOTAFISCAL|1\nA|4.00|NFe1\n";
    const int linhas = static_cast<int>(gerador() % 30);
    for (int l = 0; l < linhas; ++l) {
      // One line in four has no record id. The others start with an id picked from a list that
      // includes out-of-order records such as I25, X33 and BA13.
      texto += gerador() % 4 == 0 ? std::string() : ids[gerador() % ids.size()];
      const int n = static_cast<int>(gerador() % 60);
      for (int k = 0; k < n; ++k) texto += alfabeto[gerador() % alfabeto.size()];
      texto += '\n';
    }
    SCOPED_TRACE(texto);
    std::vector<std::unique_ptr<TNFe>> outras;
    TNFe nfe;
    TNFeRTXT r(nfe);
    r.NovaNota = [&]() -> TNFe& { return *outras.emplace_back(std::make_unique<TNFe>()); };
    // Splitting only on LF keeps any CR inside the lines, and the trailing LF yields a final empty
    // line.
    std::size_t inicio = 0;
    for (std::size_t i = 0; i <= texto.size(); ++i)
      if (i == texto.size() || texto[i] == '\n') {
        r.ConteudoArquivo.push_back(texto.substr(inicio, i - inicio));
        inicio = i + 1;
      }
    try {
      r.LerTxt();
    } catch (const EErroLeituraTXT& e) {
      // Only the reader's own error is caught, so any other exception fails the test. Every error
      // must carry a line number from 1 up.
      EXPECT_GT(e.Linha, 0);
    }
  }
}

}  // namespace
}  // namespace vizu
