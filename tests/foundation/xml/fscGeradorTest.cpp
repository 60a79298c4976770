/*
 * Drives the field writer that builds an XML document and, from a record template, a
 * pipe-delimited TXT file, while collecting validation alerts. Each test creates a fresh
 * generator, writes fields and groups with wCampo, wCampoCNPJCPF and wGrupo, and then compares the
 * accumulated ArquivoFormatoXML, ArquivoFormatoTXT and alert list exactly. Groups must be opened
 * and closed in order, because the alert path, indentation and TXT records depend on the groups
 * currently open. Values reach the writer as TValorCampo, whose conversions from text, numbers,
 * currency and dates are checked at the end.
 */
#include "foundation/xml/fscGerador.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// Joins the alerts with a "\n" after each, so an empty result means no alerts at all.
std::string Alertas(const TGerador& g) {
  std::string r;
  for (const auto& a : g.ListaDeAlertas) r += a + "\n";
  return r;
}

// ---- wCampo by kind, size and occurrence ------------------------------------------------

struct CasoCampo {
  const char* nome;
  TfscTipoCampo tipo;
  const char* id;
  const char* tag;
  // An occurrence of 1 means required, 0 optional, and -1 means the field is not written at all.
  int min, max, ocorrencias;
  TValorCampo valor;
  std::string xml;
  // The expected alerts in the order they are raised, concatenated.
  std::string alertas;  // one line per alert, each ending with "\n"
};

TEST(TGeradorWCampo, TableOfKindsSizesAndOccurrences) {
  // The 750 ms are there so the tests can show that they are dropped.
  const TDateTime dataHora = EncodeDateTime(2023, 9, 16, 14, 5, 9, 750);
  const TDateTime soData = EncodeDate(2023, 9, 16);
  const TDateTime soHora = EncodeTime(7, 8, 9);
  std::string acentos60, acentos61;
  // "é" is two bytes in UTF-8, so 60 of them are 120 bytes but 60 characters; the size limit must
  // count characters. With accent removal on by default they come out as "e".
  for (int i = 0; i < 60; ++i) acentos60 += "é";
  acentos61 = acentos60 + "é";

  // The tcDe2 rows show that the decimal point does not count against max: 999.99 has five digits
  // and fits max 5, while 1234.50 has six. min is widened the same way, so min 5 gives "001.50",
  // and a minus sign goes before the padding zeros. tcDe1 writes 2.25 as 2.3, so ties go away from
  // zero, and a currency 1.005 gives 1.01. tcInt drops values outside 32 bits to 0. An empty
  // required tcEsp raises the invalid-content alert before the empty-value one. tcDe7 and tcDatBol
  // write an empty open-and-close pair without an alert.
  const std::vector<CasoCampo> casos = {
      // Required and empty.
      {"required empty text, min 2", tcStr, "C03", "xNome", 2, 60, 1, "", "<xNome/>",
       "TAG: ID:C03/xNome() - Nenhum valor informado.\n"},
      {"required empty text, min 0", tcStr, "C03", "xNome", 0, 60, 1, "", "<xNome/>", ""},
      {"required blank text counts as empty", tcStr, "C03", "xNome", 1, 60, 1, "   ",
       "<xNome/>", "TAG: ID:C03/xNome() - Nenhum valor informado.\n"},
      // Optional and empty: nothing written, nothing raised.
      {"optional empty text", tcStr, "C03", "xNome", 2, 60, 0, "", "", ""},
      {"optional zero decimal", tcDe2, "I11", "vProd", 1, 15, 0, 0.0, "", ""},
      {"optional zero currency", tcDe2, "I11", "vProd", 1, 15, 0, Currency(), "", ""},
      {"optional zero integer", tcInt, "B08", "nNF", 1, 9, 0, 0, "", ""},
      {"optional zero date", tcDat, "B09", "dEmi", 10, 10, 0, TValorCampo::DeDataHora(0), "",
       ""},
      {"optional zero date-time", tcDatHor, "B09", "dhEmi", 19, 19, 0, 0.0, "", ""},
      {"optional zero time", tcHor, "B10", "hSaiEnt", 8, 8, 0, 0.0, "", ""},
      {"optional ignore time of a zero date", tcDatHor, "B09", "dhEmi", 19, 19, 0, soHora, "",
       ""},
      // Zero numbers when required.
      {"required zero decimal", tcDe2, "I11", "vProd", 1, 15, 1, 0.0, "<vProd>0.00</vProd>", ""},
      {"required zero integer", tcInt, "B08", "nNF", 1, 9, 1, 0, "<nNF>0</nNF>", ""},
      // Padded names never reach the output.
      {"tag and id trimmed", tcStr, "I08 ", "xNome  ", 2, 60, 1, "", "<xNome/>",
       "TAG: ID:I08/xNome() - Nenhum valor informado.\n"},
      // Decimal kinds.
      {"tcDe2 1.5", tcDe2, "I11", "vProd", 1, 15, 1, 1.5, "<vProd>1.50</vProd>", ""},
      {"tcDe2 not a number", tcDe2, "I11", "vProd", 1, 15, 1, "abc", "<vProd>0.00</vProd>", ""},
      {"tcDe2 text number", tcDe2, "I11", "vProd", 1, 15, 1, "12,3", "<vProd>12.30</vProd>", ""},
      {"tcDe2 1-5 accepts 999.99", tcDe2, "I11", "vProd", 1, 5, 1, 999.99,
       "<vProd>999.99</vProd>", ""},
      {"tcDe2 1-5 rejects 1234.50", tcDe2, "I11", "vProd", 1, 5, 1, 1234.5,
       "<vProd>1234.50</vProd>",
       "TAG: ID:I11/vProd() - Tamanho maior que o máximo permitido [1234.5].\n"},
      {"tcDe2 currency exact", tcDe2, "I11", "vProd", 1, 15, 1, 10.5_moeda,
       "<vProd>10.50</vProd>", ""},
      {"tcDe2 currency tie", tcDe2, "I11", "vProd", 1, 15, 1, 1.005_moeda,
       "<vProd>1.01</vProd>", ""},
      {"tcDe4 integer", tcDe4, "I10", "qCom", 1, 11, 1, 3, "<qCom>3.0000</qCom>", ""},
      {"tcDe10", tcDe10, "I10a", "vUnCom", 1, 21, 1, 0.1, "<vUnCom>0.1000000000</vUnCom>", ""},
      {"tcDe1", tcDe1, "X", "p", 1, 5, 1, 2.25, "<p>2.3</p>", ""},
      {"tcDe2 padded to widened min", tcDe2, "X", "v", 5, 15, 1, 1.5, "<v>001.50</v>", ""},
      {"tcDe2 negative keeps sign before zeros", tcDe2, "X", "v", 6, 15, 1, -1.5,
       "<v>-001.50</v>", ""},
      // Integer kinds.
      {"tcInt min 3", tcInt, "B03", "cNF", 3, 8, 1, 7, "<cNF>007</cNF>", ""},
      {"tcInt not an integer", tcInt, "B03", "cNF", 1, 8, 1, "abc", "<cNF>0</cNF>", ""},
      {"tcInt text", tcInt, "B03", "cNF", 1, 8, 1, " 42 ", "<cNF>42</cNF>", ""},
      {"tcInt out of 32 bits", tcInt, "B03", "cNF", 1, 12, 1, 3000000000LL, "<cNF>0</cNF>", ""},
      {"tcInt negative padded", tcInt, "B03", "n", 3, 8, 1, -5, "<n>-05</n>", ""},
      {"tcInt64 wide", tcInt64, "B03", "n", 1, 20, 1, 12345678901234LL,
       "<n>12345678901234</n>", ""},
      {"tcInt too long", tcInt, "B03", "cUF", 2, 2, 1, 355,
       "<cUF>355</cUF>", "TAG: ID:B03/cUF() - Tamanho maior que o máximo permitido [355].\n"},
      // Numeric text.
      {"tcNumStr filled", tcNumStr, "X", "n", 4, 8, 1, "12", "<n>0012</n>", ""},
      {"tcNumStr empty optional", tcNumStr, "X", "n", 4, 8, 0, "", "", ""},
      // Digits only.
      {"tcEsp with a letter", tcEsp, "I03", "cEAN", 0, 14, 1, "12A4", "<cEAN>12A4</cEAN>",
       "TAG: ID:I03/cEAN() - Conteúdo inválido.\n"},
      {"tcEsp empty and required", tcEsp, "I03", "cEAN", 8, 14, 1, "", "<cEAN/>",
       "TAG: ID:I03/cEAN() - Conteúdo inválido.\nTAG: ID:I03/cEAN() - Nenhum valor informado.\n"},
      {"tcEsp digits", tcEsp, "I03", "cEAN", 8, 14, 1, " 78912345 ", "<cEAN>78912345</cEAN>",
       ""},
      // Dates and times.
      {"tcDatHor drops milliseconds", tcDatHor, "B09", "dhEmi", 19, 19, 1, dataHora,
       "<dhEmi>2023-09-16T14:05:09</dhEmi>", ""},
      {"tcDat zero and required", tcDat, "B09", "dEmi", 10, 10, 1, 0.0, "<dEmi/>",
       "TAG: ID:B09/dEmi() - Nenhum valor informado.\n"},
      {"tcDat", tcDat, "B09", "dEmi", 10, 10, 1, dataHora, "<dEmi>2023-09-16</dEmi>", ""},
      {"tcDatCFe", tcDatCFe, "X", "d", 8, 8, 1, dataHora, "<d>20230916</d>", ""},
      {"tcDatVcto", tcDatVcto, "X", "d", 10, 10, 1, soData, "<d>16/09/2023</d>", ""},
      {"tcDatHorCFe", tcDatHorCFe, "X", "d", 14, 14, 1, dataHora, "<d>20230916140509</d>", ""},
      {"tcHor", tcHor, "X", "h", 8, 8, 1, dataHora, "<h>14:05:09</h>", ""},
      {"tcHorCFe", tcHorCFe, "X", "h", 6, 6, 1, soHora, "<h>070809</h>", ""},
      {"tcHor zero required", tcHor, "X", "h", 8, 8, 1, soData, "<h/>",
       "TAG: ID:X/h() - Nenhum valor informado.\n"},
      // Boolean and the kinds without conversion.
      {"tcBoolStr true", tcBoolStr, "X", "b", 4, 5, 1, true, "<b>true</b>", ""},
      {"tcBoolStr false optional", tcBoolStr, "X", "b", 4, 5, 0, false, "<b>false</b>", ""},
      {"tcDe7 optional", tcDe7, "X", "v", 1, 15, 0, 3.0, "<v></v>", ""},
      {"tcDatBol required", tcDatBol, "X", "d", 8, 8, 1, soData, "<d></d>", ""},
      // Sizes count characters, measured before escaping.
      {"too short", tcStr, "C03", "xNome", 3, 60, 1, "ab", "<xNome>ab</xNome>",
       "TAG: ID:C03/xNome() - Tamanho menor que o mínimo permitido [ab].\n"},
      {"60 accented letters fit 60", tcStr, "C03", "xNome", 2, 60, 1, acentos60,
       "<xNome>" + std::string(60, 'e') + "</xNome>", ""},
      {"61 accented letters do not", tcStr, "C03", "xNome", 2, 60, 1, acentos61,
       "<xNome>" + std::string(61, 'e') + "</xNome>",
       "TAG: ID:C03/xNome() - Tamanho maior que o máximo permitido [" + acentos61 + "].\n"},
      {"escaped once, measured before", tcStr, "C03", "xNome", 1, 5, 1, "a&b<c",
       "<xNome>a&amp;b&lt;c</xNome>", ""},
      {"quotes escaped", tcStr, "C03", "xNome", 1, 60, 1, "O \"Rei\" d'Agua",
       "<xNome>O &quot;Rei&quot; d&#39;Agua</xNome>", ""},
      {"blanks collapsed", tcStr, "C03", "xNome", 1, 60, 1, "a   b", "<xNome>a b</xNome>", ""},
      // Not written at all.
      {"occurrence -1", tcStr, "C03", "xNome", 2, 60, -1, "", "", ""},
  };
  // A new generator for each case keeps output and alerts from carrying over to the next row.
  for (const auto& c : casos) {
    TGerador g;
    g.wCampo(c.tipo, c.id, c.tag, c.min, c.max, c.ocorrencias, c.valor);
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml) << c.nome;
    EXPECT_EQ(Alertas(g), c.alertas) << c.nome;
  }
}

// Each block changes one option on its own generator.
TEST(TGeradorWCampo, OptionsChangeTheText) {
  {
    TGerador g;
    g.Opcoes.TagVaziaNoFormatoResumido = false;
    g.wCampo(tcStr, "C03", "xNome", 2, 60, 1, "");
    EXPECT_EQ(g.ArquivoFormatoXML, "<xNome></xNome>");
  }
  {
    TGerador g;
    g.Opcoes.DecimalChar = ',';
    g.wCampo(tcDe2, "I11", "vProd", 1, 15, 1, 1.5);
    g.wCampo(tcDe2, "I11", "vProd", 1, 15, 1, "abc");
    // The "," is applied only to the formatted number; text that does not parse still comes out as
    // "0.00" and raises no alert.
    EXPECT_EQ(g.ArquivoFormatoXML, "<vProd>1,50</vProd><vProd>0.00</vProd>");
    EXPECT_EQ(Alertas(g), "");
  }
  {
    TGerador g;
    g.Opcoes.SuprimirDecimais = true;
    g.wCampo(tcDe2, "I11", "v", 1, 15, 1, 5);
    g.wCampo(tcDe2, "I11", "v", 1, 15, 1, 5.25);
    // Not widened: 5.25 is 4 characters against a max of 3.
    g.wCampo(tcDe2, "I11", "v", 1, 3, 1, 5.25);
    EXPECT_EQ(g.ArquivoFormatoXML, "<v>5</v><v>5.25</v><v>5.25</v>");
    EXPECT_EQ(Alertas(g), "TAG: ID:I11/v() - Tamanho maior que o máximo permitido [5.25].\n");
  }
  {
    TGerador g;
    g.Opcoes.RetirarAcentos = false;
    g.Opcoes.RetirarEspacos = false;
    g.wCampo(tcStr, "C03", "xNome", 1, 60, 1, "José   Ávila");
    EXPECT_EQ(g.ArquivoFormatoXML, "<xNome>José   Ávila</xNome>");
  }
  {
    TGerador g;
    g.Opcoes.QuebraLinha = ";";
    // QuebraLinha replaces the CRLF inside the value.
    g.wCampo(tcStr, "Z03", "infCpl", 1, 5000, 1, "linha 1\r\nlinha 2");
    EXPECT_EQ(g.ArquivoFormatoXML, "<infCpl>linha 1;linha 2</infCpl>");
  }
  {
    TGerador g;
    // The alert template's %MSG%, %TAG% and %ID% are filled with the message, the tag and the id.
    g.Opcoes.FormatoAlerta = "%MSG% em %TAG% (%ID%)";
    g.wCampo(tcStr, "C03", "xNome", 2, 60, 1, "");
    EXPECT_EQ(Alertas(g), "Nenhum valor informado em xNome (C03)\n");
  }
}

// The integer-based currency path must agree with DecimalEmTexto on the double for every decimal
// kind and both separators, including 5 and 50 at the rounding edge and the int64 extremes.
TEST(TGeradorWCampo, CurrencyDecimalsAsTheDoubleWouldGive) {
  // A currency value is written from its integer; the text must be what
  // DecimalEmTexto gives for the value's double, for every kind, both
  // separators and values near every rounding edge.
  const std::pair<TfscTipoCampo, int> tipos[] = {{tcDe1, 1}, {tcDe2, 2}, {tcDe3, 3}, {tcDe4, 4},
                                                 {tcDe6, 6}, {tcDe10, 10}};
  std::vector<std::int64_t> brutos = {0, 1, -1, 5, -5, 49, 50, -50, 4999, 5000, 9999, -9999, 99995,
                                      999999999999999, -999999999999999, 1000000000000000, INT64_MAX, INT64_MIN};
  // A fixed seed makes the pseudo-random values the same on every run, and unsigned arithmetic
  // wraps modulo 2^32 without overflow. Every third value is multiplied by 10007 to reach larger
  // magnitudes, and the sign alternates.
  unsigned estado = 99;
  for (int i = 0; i < 400; ++i) {
    estado = estado * 1103515245u + 12345u;
    brutos.push_back(static_cast<std::int64_t>(estado % 100000000) * (i % 3 == 0 ? 10007 : 1) * (i % 2 ? -1 : 1));
  }
  for (const auto& [tipo, casas] : tipos) {
    // For example, 2 places give the mask "0.00".
    const std::string mascara = "0." + std::string(static_cast<std::size_t>(casas), '0');
    for (char decimal : {'.', ','}) {
      TGerador g;
      g.Opcoes.DecimalChar = decimal;
      std::string esperado;
      for (std::int64_t b : brutos) {
        const Currency c = Currency::DeBruto(b);
        // min 0 and max 40 keep size alerts out of the comparison.
        g.wCampo(tipo, "X", "v", 0, 40, 1, c);
        esperado += "<v>" + DecimalEmTexto(c.ToDouble(), mascara, decimal) + "</v>";
      }
      EXPECT_EQ(g.ArquivoFormatoXML, esperado) << casas << decimal;
    }
  }
}

// tcStrOrig with the false argument keeps blanks and "&" untouched. An attribute is trimmed and
// written after one space, and an empty value with an attribute gives a self-closing element that
// keeps it. The prefix goes into both the tag and the alert.
TEST(TGeradorWCampo, TextWithoutPreparationAttributeAndPrefix) {
  TGerador g;
  g.wCampo(tcStrOrig, "X", "a", 0, 10, 1, " a&b ", "", false);
  g.wCampo(tcStr, "X", "b", 0, 10, 1, "v", "", true, "  Id=\"1\"  ");
  g.wCampo(tcStr, "X", "c", 0, 10, 1, "", "", true, "Id=\"2\"");
  g.Prefixo = "nfe:";
  g.wCampo(tcStr, "X", "d", 2, 10, 1, "");
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<a> a&b </a><b Id=\"1\">v</b><c Id=\"2\"/><nfe:d/>");
  EXPECT_EQ(Alertas(g), "TAG: ID:X/nfe:d() - Nenhum valor informado.\n");
}

// The alert's TAG part lists each open group as "<name>", and the description is trimmed before it
// goes into the parentheses.
TEST(TGeradorWCampo, AlertsCarryTheGroupPathAndTheDescription) {
  TGerador g;
  g.wGrupo("emit", "C01");
  g.wGrupo("enderEmit", "C05");
  g.wCampo(tcStr, "C06", "xLgr", 2, 60, 1, "", "Logradouro do Emitente ");
  g.wGrupo("/enderEmit");
  g.wCampo(tcStr, "C17", "IE", 2, 14, 1, "", "IE");
  g.wGrupo("/emit");
  g.wCampo(tcStr, "Z", "z", 2, 14, 1, "");
  EXPECT_EQ(Alertas(g),
            "TAG:<emit><enderEmit> ID:C06/xLgr(Logradouro do Emitente) - Nenhum valor informado.\n"
            "TAG:<emit> ID:C17/IE(IE) - Nenhum valor informado.\n"
            "TAG: ID:Z/z() - Nenhum valor informado.\n");
}

// The value is inserted into the template only once, so a "%DESCRICAO%" inside the value is not
// replaced.
TEST(TGeradorWCampo, AlertTemplateIsFilledInOnePass) {
  TGerador g;
  g.wCampo(tcStr, "C03", "xNome", 1, 2, 1, "%DESCRICAO%");
  EXPECT_EQ(Alertas(g),
            "TAG: ID:C03/xNome() - Tamanho maior que o máximo permitido [%DESCRICAO%].\n");
}

// Both generators run the same calls, including a TXT template, so validation-only mode can be
// compared alert for alert while writing neither text.
TEST(TGeradorWCampo, SomenteValidarRaisesTheSameAlertsAndWritesNothing) {
  auto escrever = [](TGerador& g) {
    g.LayoutArquivoTXT = {"<C01>     C|XNOME\xC2\xA8"};
    g.wGrupo("emit", "C01");
    g.wCampo(tcStr, "C03", "xNome", 2, 60, 1, "");
    g.wCampo(tcDe2, "I11", "vProd", 1, 5, 1, 1234.5);
    g.wCampoCNPJCPF("C02", "C02a", "123");
    g.wGrupo("/emit");
  };
  TGerador normal, validar;
  validar.Opcoes.SomenteValidar = true;
  escrever(normal);
  escrever(validar);
  EXPECT_FALSE(normal.ArquivoFormatoXML.empty());
  EXPECT_FALSE(normal.ArquivoFormatoTXT.empty());
  EXPECT_EQ(validar.ArquivoFormatoXML, "");
  EXPECT_EQ(validar.ArquivoFormatoTXT, "");
  EXPECT_EQ(validar.ListaDeAlertas, normal.ListaDeAlertas);
  EXPECT_EQ(validar.ListaDeAlertas.size(), 3u);
}

// ---- CNPJ and CPF -------------------------------------------------------------------------------

TEST(TGeradorCNPJCPF, ChoosesByDigitCount) {
  struct Caso {
    const char* nome;
    const char* documento;
    bool obrigatorio, preencheZeros;
    const char* xml;
    const char* alertas;
  };
  // Eleven digits or fewer give CPF and more give CNPJ; padding fills to 11 or 14 digits (9 digits
  // become "00123456789") and 15 digits are cut to 14. Without padding, a wrong length also raises
  // the combined CNPJ-CPF alert. An empty required document is written as 14 zeros with an alert
  // when padded, as "<CNPJ/>" without one when not padded, and not at all when optional.
  const Caso casos[] = {
      {"formatted CPF", "123.456.789-09", true, true, "<CPF>12345678909</CPF>", ""},
      {"CNPJ", "11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", ""},
      {"13 digits filled to 14", "1222333000181", true, true, "<CNPJ>01222333000181</CNPJ>",
       "TAG: ID:C02/CNPJ(CNPJ) - Conteúdo inválido.\n"},
      {"9 digits not filled", "123456789", true, false, "<CPF>123456789</CPF>",
       "TAG: ID:C02a/CPF(CPF) - Conteúdo inválido.\n"
       "TAG: ID:C02-C02a/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido.\n"},
      {"9 digits filled", "123456789", true, true, "<CPF>00123456789</CPF>",
       "TAG: ID:C02a/CPF(CPF) - Conteúdo inválido.\n"},
      {"empty, required, filled", "", true, true, "<CNPJ>00000000000000</CNPJ>",
       "TAG: ID:C02/CNPJ(CNPJ) - Conteúdo inválido.\n"},
      {"empty, optional", "", false, true, "", ""},
      {"empty, required, not filled", "", true, false, "<CNPJ/>", ""},
      {"15 digits cut to 14", "112223330001810", true, true, "<CNPJ>11222333000181</CNPJ>", ""},
      {"12 digits not filled", "112223330001", true, false, "<CNPJ>112223330001</CNPJ>",
       "TAG: ID:C02/CNPJ(CNPJ) - Conteúdo inválido.\n"
       "TAG: ID:C02-C02a/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido.\n"},
  };
  for (const auto& c : casos) {
    TGerador g;
    g.wCampoCNPJCPF("C02", "C02a", c.documento, c.obrigatorio, c.preencheZeros);
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml) << c.nome;
    EXPECT_EQ(Alertas(g), c.alertas) << c.nome;
  }
}

// The second alert is the combined one, and it carries the open group in its path.
TEST(TGeradorCNPJCPF, AlertInsideThePickupGroup) {
  TGerador g;
  g.wGrupo("retirada", "F01");
  g.wCampoCNPJCPF("F02", "F02a", "123456789012", true, false);
  ASSERT_EQ(g.ListaDeAlertas.size(), 2u);
  EXPECT_EQ(g.ListaDeAlertas[1], "TAG:<retirada> ID:F02-F02a/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido.");
}

// Only the calls with 1058 write the digits; 2496 writes an empty CNPJ, and the empty CPF with
// 1058 writes an empty element while the 5860 call writes nothing. The CNPJ description is
// "CNPJ(MF)", and the only CNPJ alert is for the number ending in 82.
TEST(TGeradorCNPJCPF, OnlyForBrazil) {
  TGerador g;
  g.wCampoCNPJ("B17", "11.222.333/0001-81", 1058, true);
  g.wCampoCNPJ("B17", "11.222.333/0001-82", 1058, true);
  g.wCampoCNPJ("B17", "11.222.333/0001-81", 2496, true);
  g.wCampoCPF("E03", "123.456.789-09", 1058, true);
  g.wCampoCPF("E03", "", 1058, false);
  g.wCampoCPF("E03", "123.456.789-09", 5860, false);
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<CNPJ>11222333000181</CNPJ><CNPJ>11222333000182</CNPJ><CNPJ/>"
            "<CPF>12345678909</CPF><CPF/>");
  EXPECT_EQ(Alertas(g),
            "TAG: ID:B17/CNPJ(CNPJ(MF)) - Conteúdo inválido.\n"
            "TAG: ID:E03/CPF(CPF) - Conteúdo inválido.\n"
            "TAG: ID:E03/CPF(CPF) - Conteúdo inválido.\n");
}

// ---- Groups --------------------------------------------------------------------------------

TEST(TGeradorWGrupo, PathOfItemGroupsAndIgnoredGroups) {
  TGerador g;
  // Groups whose opening text starts with a "|"-delimited entry are written but left out of the
  // alert path; det and prod, which are not listed, appear in it with their attributes.
  g.FIgnorarTagNivel = "|infNFe versao|obsCont|";
  g.wGrupo("infNFe versao=\"4.00\" Id=\"NFe1\"", "A01");
  g.wGrupo("det nItem=\"1\"", "H01");
  g.wGrupo("prod", "I01");
  EXPECT_EQ(g.TagNivel(), "<det nItem=\"1\"><prod>");
  g.wGrupo("/prod");
  g.wGrupo("/det");
  EXPECT_EQ(g.TagNivel(), "");
  g.wGrupo("pag", "YA01");
  g.wGrupo("detPag", "YA01a");
  g.wGrupo("/detPag");
  EXPECT_EQ(g.TagNivel(), "<pag>");
  g.wGrupo("/pag");
  g.wGrupo("obsCont xCampo=\"a\"", "Z04");
  EXPECT_EQ(g.TagNivel(), "");
  g.wGrupo("/obsCont");
  g.wGrupo("/infNFe");
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<infNFe versao=\"4.00\" Id=\"NFe1\"><det nItem=\"1\"><prod></prod></det><pag><detPag>"
            "</detPag></pag><obsCont xCampo=\"a\"></obsCont></infNFe>");
  // Balanced opening and closing brings the indentation level back to 0.
  EXPECT_EQ(g.NivelIdentacao(), 0);
}

TEST(TGeradorWGrupo, IndentationAndPrefix) {
  TGerador g;
  g.Opcoes.IdentarXML = true;
  g.Opcoes.TamanhoIdentacao = 2;
  g.Prefixo = "p:";
  // The declaration is passed with false so that it opens no level; "<p:a>" still starts at column
  // 0. The prefix is applied even to it.
  g.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
  g.wGrupo("a", "A");
  g.wGrupo("b", "B");
  g.wCampo(tcStr, "X", "c", 0, 9, 1, "v");
  g.wGrupo("/b");
  g.wGrupo("/a");
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<p:?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<p:a>\r\n"
            "  <p:b>\r\n"
            "    <p:c>v</p:c>\r\n"
            "  </p:b>\r\n"
            "</p:a>\r\n");
  EXPECT_EQ(g.NivelIdentacao(), 0);
}

// The default is three spaces per level; with "e/" keeping a level open, "x/" would otherwise go
// one level deeper than it does.
TEST(TGeradorWGrupo, IndentationExceptionListWritesOneLevelOut) {
  TGerador g;
  g.Opcoes.IdentarXML = true;
  g.FIgnorarTagIdentacao = "|x|";
  g.wGrupo("a");
  g.wGrupo("e/");  // an empty element written as a group keeps a level open
  g.wGrupo("x/");  // the same, but listed: written one level out
  EXPECT_EQ(g.ArquivoFormatoXML, "<a>\r\n   <e/>\r\n   <x/>\r\n");
  EXPECT_EQ(g.NivelIdentacao(), 2);
}

TEST(TGeradorWTexto, AppendsUnchanged) {
  TGerador g;
  // wTexto does no escaping, so "&amp;" stays as written.
  g.wTexto("<a>&amp;</a>");
  EXPECT_EQ(g.ArquivoFormatoXML, "<a>&amp;</a>");
}

// ---- TXT output --------------------------------------------------------------------------------

TEST(TGeradorTXT, FillsRecordsDropsEmptyOnesAndRemovesKeys) {
  // Each template line ties a group id to a record id and its field names. Records none of whose
  // fields were written (B, C02A and I05A) are dropped, while C05 is kept with empty columns
  // because its fields were written empty. Group ids match regardless of case ("c05"), padded tag
  // names are trimmed, and TXT values are not escaped.
  TGerador g;
  g.LayoutArquivoTXT = {
      "<B>       NOTA FISCAL|1",
      "<A01>     A|VERSAO\xC2\xA8|^ID^",
      "<C01>     C|XNOME\xC2\xA8|XFANT\xC2\xA8|IE\xC2\xA8",
      "<C01>   C02|CNPJ\xC2\xA8",
      "<C01>  C02A|CPF\xC2\xA8",
      "<C05>   C05|XLGR\xC2\xA8|NRO\xC2\xA8",
      "<I05A> I05A|NVE\xC2\xA8",
  };
  g.wGrupo("infNFe versao=\"4.00\" Id=\"NFe35\"", "A01");
  g.wGrupo("emit", "C01");
  g.wCampoCNPJCPF("C02", "C02a", "11.222.333/0001-81");
  g.wCampo(tcStr, "C03", "xNome  ", 2, 60, 1, "ACME & Filhos");
  g.wCampo(tcStr, "C04", "xFant", 1, 60, 0, "");
  g.wGrupo("enderEmit", "c05");
  g.wCampo(tcStr, "C06", "xLgr", 2, 60, 1, "");
  g.wGrupo("/enderEmit");
  g.wGrupo("/emit");
  g.wGrupo("/infNFe");
  // Closing every group leaves no current record id.
  EXPECT_EQ(g.IDNivel, "");
  g.gtAjustarRegistros("NFe35");
  EXPECT_EQ(g.ArquivoFormatoTXT,
            "A|4.00|NFe35\r\n"
            "C|ACME & Filhos||\r\n"
            "C02|11222333000181\r\n"
            "C05||\r\n");
}

// gtNivel stores the id in upper case, and the written record id gets its last letter in lower
// case ("E03A" becomes "E03a"). The E02 record has no fields and is dropped.
TEST(TGeradorTXT, LowerCasesTheLastLetterOfRecordIds) {
  TGerador g;
  g.LayoutArquivoTXT = {"<E01> E03A|IDESTRANGEIRO\xC2\xA8", "<E01>   E02|CNPJ\xC2\xA8"};
  g.gtNivel("e01");
  EXPECT_EQ(g.IDNivel, "E01");
  g.gtCampo("idEstrangeiro", "X1");
  g.gtAjustarRegistros("");
  EXPECT_EQ(g.ArquivoFormatoTXT, "E03a|X1\r\n");
}

// Without a template no TXT is produced, yet the current group id is still tracked, and C01 stays
// current because it is never closed.
TEST(TGeradorTXT, NothingWithoutATemplate) {
  TGerador g;
  g.wGrupo("emit", "C01");
  g.wCampo(tcStr, "C03", "xNome", 2, 60, 1, "A");
  g.gtAjustarRegistros("x");
  EXPECT_EQ(g.ArquivoFormatoTXT, "");
  EXPECT_EQ(g.IDNivel, "C01");
}

// ---- Saving ----------------------------------------------------------------------------------

TEST(TGeradorSalvarArquivo, WritesTheChosenTextAsWindows1252) {
  // The process id in the folder name keeps parallel runs apart.
  const auto pasta = std::filesystem::temp_directory_path() /
                     ("fscGerador_" + std::to_string(::getpid()));
  std::filesystem::create_directories(pasta);
  TGerador g;
  g.ArquivoFormatoXML = "<a>é</a>";
  g.ArquivoFormatoTXT = "A|1";
  const std::string xml = (pasta / "a.xml").string(), txt = (pasta / "a.txt").string();
  EXPECT_TRUE(g.SalvarArquivo(xml, fgXML));
  EXPECT_TRUE(g.SalvarArquivo(txt, fgTXT));
  auto ler = [](const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };
  // Saving converts to Windows-1252 ("é" becomes the single byte E9) and appends CRLF, and the
  // second argument chooses which of the two texts is written.
  EXPECT_EQ(ler(xml), "<a>\xE9</a>\r\n");
  EXPECT_EQ(ler(txt), "A|1\r\n");
  // A missing folder makes SalvarArquivo throw instead of returning false.
  EXPECT_THROW(g.SalvarArquivo((pasta / "nao" / "existe.xml").string(), fgXML), std::runtime_error);
  std::filesystem::remove_all(pasta);
}

// ---- Values ----------------------------------------------------------------------------------

TEST(TValorCampo, ConversionsDoNotDependOnTheLocale) {
  // Texto prints a currency as 1.005 without rounding, a bool as "True", a date as dd/mm/yyyy, and
  // adds the time only when there is one. Decimal reads "." as the thousands separator and "," as
  // the decimal one, and Inteiro rounds ties to even for doubles and currency alike. Text that is
  // not an integer ("1.5") gives 0.
  EXPECT_EQ(TValorCampo(1234.5).Texto(), "1234.5");
  EXPECT_EQ(TValorCampo(1.005_moeda).Texto(), "1.005");
  EXPECT_EQ(TValorCampo(-7).Texto(), "-7");
  EXPECT_EQ(TValorCampo(true).Texto(), "True");
  EXPECT_EQ(TValorCampo().Texto(), "");
  EXPECT_EQ(TValorCampo::DeDataHora(EncodeDate(2023, 9, 16)).Texto(), "16/09/2023");
  EXPECT_EQ(TValorCampo::DeDataHora(EncodeDateTime(2023, 9, 16, 10, 20, 30)).Texto(),
            "16/09/2023 10:20:30");
  EXPECT_EQ(TValorCampo("1.234,5").Decimal(), 1234.5);
  EXPECT_EQ(TValorCampo("x").Decimal(), 0);
  EXPECT_EQ(TValorCampo(2.5).Inteiro(), 2);  // ties to even
  EXPECT_EQ(TValorCampo(2.5_moeda).Inteiro(), 2);
  EXPECT_EQ(TValorCampo(3.5_moeda).Inteiro(), 4);
  EXPECT_EQ(TValorCampo("1.5").Inteiro(), 0);
  EXPECT_EQ(TValorCampo(0.1).Moeda(), 0.1_moeda);
  EXPECT_EQ(TValorCampo("12,34").Moeda(), 12.34_moeda);
  EXPECT_TRUE(TValorCampo("TRUE").Logico());
  EXPECT_FALSE(TValorCampo("0").Logico());
}

// Day-first dates with "/" or "-", with optional hh:nn[:ss], and ISO dates with "T" are read. A
// zone offset or fraction is dropped without shifting the time. Month-first, impossible dates,
// two-digit years, a bare hour and trailing junk all give 0.
TEST(TValorCampo, DateTextReadsTheSameUnderEveryLocale) {
  struct Caso {
    const char* texto;
    TDateTime esperado;
  };
  const Caso casos[] = {
      {"16/09/2023", EncodeDate(2023, 9, 16)},
      {" 16-09-2023 ", EncodeDate(2023, 9, 16)},
      {"16/09/2023 10:20:30", EncodeDateTime(2023, 9, 16, 10, 20, 30)},
      {"16/09/2023 10:20", EncodeDateTime(2023, 9, 16, 10, 20, 0)},
      {"2023-09-16", EncodeDate(2023, 9, 16)},
      {"2023-09-16T10:20:30-03:00", EncodeDateTime(2023, 9, 16, 10, 20, 30)},
      {"2023-09-16T10:20:30.250Z", EncodeDateTime(2023, 9, 16, 10, 20, 30)},
      {"09/16/2023", 0},  // month first is not read
      {"31/02/2023", 0},
      {"16/09/23", 0},
      {"16/09/2023 10", 0},
      {"16/09/2023x", 0},
      {"amanhã", 0},
      {"", 0},
  };
  for (const auto& c : casos) EXPECT_EQ(TValorCampo(c.texto).DataHora(), c.esperado) << c.texto;

  // wCampo parses date text the same way and writes it in the kind's format without raising
  // alerts.
  TGerador g;
  g.wCampo(tcDat, "B09", "dEmi", 10, 10, 1, "16/09/2023");
  g.wCampo(tcDatHor, "B09", "dhEmi", 19, 19, 1, "16/09/2023 10:20:30");
  EXPECT_EQ(g.ArquivoFormatoXML, "<dEmi>2023-09-16</dEmi><dhEmi>2023-09-16T10:20:30</dhEmi>");
  EXPECT_TRUE(g.ListaDeAlertas.empty());
}

}  // namespace
}  // namespace vizu
