#include "foundation/util/VIZuUtilBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vizu {
namespace {

TEST(DecimalDeTexto, TheLastSeparatorIsTheDecimalPoint) {
  struct Caso {
    const char* texto;
    double valor;
  };
  const Caso casos[] = {
      {" 7 ", 7},        {"1.000", 1},        {"1.234,56", 1234.56}, {"1,234.56", 1234.56},
      {"1.234.567,8", 1234567.8}, {"-0,5", -0.5}, {"+3", 3},         {",5", 0.5},
      {"1e3", 1000},     {"2,5E-2", 0.025},   {"10.", 10},
  };
  for (const auto& c : casos) EXPECT_EQ(DecimalDeTexto(c.texto), c.valor) << c.texto;
}

TEST(DecimalDeTexto, MalformedTextRaisesAndTheDefaultVariantSwallows) {
  for (const char* t : {"abc", "", "1a", "--1", "nan", "inf", "1e", ".", "1 2"})
    EXPECT_THROW(DecimalDeTexto(t), EConversaoInvalida) << t;
  EXPECT_EQ(DecimalDeTextoOuPadrao("abc", 5), 5);
  EXPECT_EQ(DecimalDeTextoOuPadrao("", 5), 5);
  EXPECT_EQ(DecimalDeTextoOuPadrao("2,5", 5), 2.5);
}

TEST(DecimalComCasasImplicitas, InsertsTheDecimalPoint) {
  EXPECT_EQ(DecimalComCasasImplicitas("12345", 2), 123.45);
  EXPECT_EQ(DecimalComCasasImplicitas("5", 2), 0.05);
  EXPECT_EQ(DecimalComCasasImplicitas("5", 0), 5);
  EXPECT_THROW(DecimalComCasasImplicitas("1x", 1), EConversaoInvalida);
}

TEST(MascaraDecimais, BuildsTheMask) {
  EXPECT_EQ(MascaraDecimais(2, true), ",0.00");
  EXPECT_EQ(MascaraDecimais(3, false), "0.000");
  EXPECT_EQ(MascaraDecimais(0, true), "0");
  EXPECT_EQ(MascaraDecimais(-1, false), "0");
}

TEST(DecimalFormatadoBr, FormatsWithBrazilianSeparators) {
  struct Caso {
    double valor;
    const char* mascara;
    const char* esperado;
  };
  const Caso casos[] = {
      {1234.5, ",0.00", "1.234,50"},
      {7, "#00%", "07%"},
      {0.5, "#,##0.00", "0,50"},
      {1.005, ",0.00", "1,01"},  // the decimal 1.005 rounds up (half away from zero)
      {2.675, "0.00", "2,68"},
      {-1234567.891, "#,##0.00", "-1.234.567,89"},
      {1234567, "", "1.234.567,00"},
      {-0.001, "0.00", "0,00"},  // no negative zero
      {1.5, "0.##", "1,5"},
      {1, "0.##", "1"},
      {0.5, "#.##", ",5"},
      {12345.678, "0.000", "12345,678"},
      {-5, "0.00;(0.00)", "(5,00)"},
      {0, "0.00;(0.00);'zero'", "zero"},
      {3, "'R$ '0.00", "R$ 3,00"},
      {1234.5, "0.00E+00", "1,23E+03"},
      {0.000123, "0.0E-00", "1,2E-04"},
      {999.999, ",0.00", "1.000,00"},
      {1e15, ",0", "1.000.000.000.000.000"},
      // Placeholders after the exponent (a mask from the settings) are no
      // placeholders: they write nothing, and nothing is read past the digits.
      {1234.5, "0.00E+00#0", "1,23E+03"},
      {1234.5, "0.0E+00 0.0 kg", "1,2E+03  kg"},
      {-0.5, "#E-0##,0", "-5E-1"},
  };
  for (const auto& c : casos) EXPECT_EQ(DecimalFormatadoBr(c.valor, c.mascara), c.esperado) << c.valor << " " << c.mascara;
}

TEST(DecimalFormatadoPorMascara, UsesTheFixedMasks) {
  EXPECT_EQ(DecimalFormatadoPorMascara(0, 1234.5), "1.234,50");
  EXPECT_EQ(DecimalFormatadoPorMascara(4, 123456789.1), "123.456.789,10");
  EXPECT_EQ(DecimalFormatadoPorMascara(6, 1.23456), "1,235");
  EXPECT_EQ(DecimalFormatadoPorMascara(7, 1.23456), "1,2346");
  EXPECT_EQ(DecimalFormatadoPorMascara(8, 7), "07%");
  EXPECT_EQ(DecimalFormatadoPorMascara(9, 1.5), "1,50");
  EXPECT_EQ(DecimalFormatadoPorMascara(-1, 1.5), "1,50");
}

TEST(DecimalEmTexto, WritesWithTheGivenDecimalCharAndNoThousands) {
  struct Caso {
    double valor;
    const char* mascara;
    char decimal;
    const char* esperado;
  };
  const Caso casos[] = {
      {1234.5, "0.00", '.', "1234.50"},  {1234.5, ",0.00", '.', "1234.50"},
      {1234.5, ",0.00", ',', "1234,50"}, {0.125, "0.00", '.', "0.13"},
      {7, "0", '.', "7"},                {1.0 / 3, "", '.', "0.333333333333333"},
      {100, "", '.', "100"},             {0.1 + 0.2, "", '.', "0.3"},
      {1e20, "", '.', "1E20"},           {0.000001, "", ',', "1E-6"},
      {-2.5, "", ',', "-2,5"},           {123456789012345.0, "", '.', "123456789012345"},
  };
  for (const auto& c : casos) EXPECT_EQ(DecimalEmTexto(c.valor, c.mascara, c.decimal), c.esperado) << c.valor;
  EXPECT_EQ(DecimalEmTexto(std::numeric_limits<double>::quiet_NaN(), "0.00", '.'), "NAN");
}

TEST(DecimalEmTexto, FixedDecimalMasksMatchTheGeneralMaskReading) {
  // "0.00" and "0.00;" (an empty negative section) mean the same; only the
  // first is read by the short way the writer takes.
  unsigned estado = 777;
  auto sortear = [&estado] {
    estado = estado * 1103515245u + 12345u;
    return static_cast<int>((estado >> 8) % 2000001) - 1000000;
  };
  std::vector<double> valores = {0, -0.0, 0.005, -0.005, -0.004, 1.005, 2.675, 0.125, 9.995, 99.9999999,
                                 -99.99999, 123456789012.345, 1e15, 1e20, -1e-7, 5e-11, 0.45, 1.4999999999};
  for (int i = 0; i < 1000; ++i) valores.push_back(sortear() / std::pow(10.0, i % 12) * (i % 7 == 0 ? 1e6 : 1));
  for (int casas = 0; casas <= 10; ++casas) {
    const std::string mascara = casas == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(casas), '0');
    for (double v : valores) {
      for (char decimal : {'.', ','})
        ASSERT_EQ(DecimalEmTexto(v, mascara, decimal), DecimalEmTexto(v, mascara + ";", decimal))
            << v << " " << mascara;
    }
  }
  EXPECT_EQ(DecimalEmTexto(1.005, "0.00", '.'), "1.01");
  EXPECT_EQ(DecimalEmTexto(-0.004, "0.00", '.'), "0.00");
  EXPECT_EQ(DecimalEmTexto(-0.005, "0.00", ','), "-0,01");
  EXPECT_EQ(DecimalEmTexto(9.995, "0.00", '.'), "10.00");
  EXPECT_EQ(DecimalEmTexto(0.4, "0", '.'), "0");
}

TEST(InteiroComZeros, PadsLikeTheTextHelper) {
  EXPECT_EQ(InteiroComZeros(42, 5), "00042");
  EXPECT_EQ(InteiroComZeros(42, 5), ZerosAEsquerdaInt(42, 5));
}

TEST(Predicados, ZeroTests) {
  EXPECT_TRUE(InteiroZerado(0));
  EXPECT_FALSE(InteiroZerado(-1));
  EXPECT_TRUE(DecimalZerado(0.0));
  EXPECT_FALSE(DecimalZerado(1e-300));
  EXPECT_TRUE(DecimalNaoZerado(1e-300));
}

TEST(Hexadecimal, PairsToBytesAndBack) {
  EXPECT_EQ(HexParaBytes("414"), "A");
  EXPECT_EQ(HexParaBytes(" 0aff "), std::string("\x0a\xff", 2));
  EXPECT_EQ(HexParaBytes(""), "");
  EXPECT_THROW(HexParaBytes("4G"), EConversaoInvalida);
  AnsiString b = "lixo";
  EXPECT_FALSE(TentarHexParaBytes("4G", b));
  EXPECT_EQ(b, "");
  EXPECT_TRUE(TentarHexParaBytes("4142", b));
  EXPECT_EQ(b, "AB");
  EXPECT_EQ(BytesParaHex(std::string("\x0a\xff", 2)), "0AFF");
  EXPECT_EQ(BytesParaHex(std::string("\0", 1)), "00");
}

TEST(DecodificarEscapesHex, DecodesValidEscapesOnly) {
  struct Caso {
    const char* texto;
    std::string esperado;
  };
  const Caso casos[] = {
      {"a\\x41b\\x41", "aAbA"},
      {"\\x4", "\\x4"},
      {"\\xZZ", "\\xZZ"},
      {"\\xe7a", "\xe7" "a"},
      {"\\x5Cx41", "\\x41"},  // a decoded backslash does not start a new escape
      {"ção", "\xe7\xe3o"},    // the result is Windows-1252
  };
  for (const auto& c : casos) EXPECT_EQ(DecodificarEscapesHex(c.texto), c.esperado) << c.texto;

  // A text of many escapes (an INI file of many lines) decodes in one pass
  // per kind of escape.
  std::string muitos, esperado;
  for (int i = 0; i < 50000; ++i) {
    muitos += i % 2 ? "k\\x41\n" : "k\\x62\\x4\n";
    esperado += i % 2 ? "kA\n" : "kb\\x4\n";
  }
  EXPECT_TRUE(DecodificarEscapesHex(muitos) == esperado);
}

class Exportador : public TPropriedadesPublicadas {
 public:
  Exportador() {
    PublicarPropriedade("Resolucao", [this](std::string_view v) { resolucao = static_cast<int>(DecimalDeTexto(v)); });
    PublicarPropriedade("Titulo", [this](std::string_view v) { titulo = v; });
  }
  int resolucao = 0;
  std::string titulo;
};

TEST(AtribuirPropriedadePublicada, SetsKnownPropertiesAndIgnoresOthers) {
  Exportador e;
  AtribuirPropriedadePublicada(&e, "resolucao", "300");
  AtribuirPropriedadePublicada(&e, "Titulo", "NF-e");
  AtribuirPropriedadePublicada(&e, "Inexistente", "x");
  AtribuirPropriedadePublicada(nullptr, "Titulo", "x");
  EXPECT_EQ(e.resolucao, 300);
  EXPECT_EQ(e.titulo, "NF-e");
  EXPECT_THROW(AtribuirPropriedadePublicada(&e, "Resolucao", "alta"), EConversaoInvalida);
}

}  // namespace
}  // namespace vizu

namespace vizu {
namespace {

TEST(InteiroDeTexto, AceitaSoInteirosDecimais) {
  EXPECT_EQ(InteiroDeTexto(" 42 "), 42);
  EXPECT_EQ(InteiroDeTexto("+7"), 7);
  EXPECT_EQ(InteiroDeTexto("-15"), -15);
  for (const char* ruim : {"", "  ", "1.5", "12a", "99999999999", "+", "0x10"})
    EXPECT_THROW(InteiroDeTexto(ruim), EConversaoInvalida) << ruim;
}

}  // namespace
}  // namespace vizu
