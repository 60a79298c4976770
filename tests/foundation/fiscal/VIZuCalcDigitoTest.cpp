#include "foundation/fiscal/VIZuCalcDigito.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vizu {
namespace {

struct CasoCalculo {
  std::string documento;
  int inicial;
  int final_;
  int atual;
  TVIZuCalcDigFormula formula;
  int soma;
  int modulo;
  int digito;
};

TEST(VIZuCalcDigito, CalculaSomaRestoEDigito) {
  const std::vector<CasoCalculo> casos = {
      // Empty text: everything 0 with every formula.
      {"", 2, 9, 0, frModulo11, 0, 0, 0},
      {"", 2, 9, 0, frModulo10PIS, 0, 0, 0},
      {"", 2, 9, 0, frModulo10, 0, 0, 0},
      // 3x2 + 2x3 + 1x4 = 16; 16 mod 11 = 5; 11 - 5 = 6.
      {"123", 2, 9, 0, frModulo11, 16, 5, 6},
      // Weights cycle back to 2 after 9: 1x2+1x3+...+1x9 + 1x2 = 46 -> r 2 -> 9.
      {"111111111", 2, 9, 0, frModulo11, 46, 2, 9},
      // Remainders 0 and 1 give 0 under modulo 11.
      {"11", 2, 9, 0, frModulo11, 5, 5, 6},
      {"5", 2, 9, 0, frModulo11, 10, 10, 1},
      {"0", 2, 9, 0, frModulo11, 0, 0, 0},
      {"6", 2, 9, 0, frModulo11, 12, 1, 0},
      // PIS variant: 11 - r, 0 when above 9 (r 0 and 1).
      {"6", 2, 9, 0, frModulo10PIS, 12, 1, 0},
      {"123", 2, 9, 0, frModulo10PIS, 16, 5, 6},
      // Modulo 10: products above 9 are digit-summed (8x2 = 16 counts 7).
      {"8", 2, 9, 0, frModulo10, 7, 7, 3},
      {"55", 2, 9, 0, frModulo10, 7, 7, 3},  // 5x2=10 counts 1, 5x3=15 counts 6
      // CPF weights 2..11: nine digits weigh 10..2 from the left.
      {"123456789", 2, 11, 0, frModulo11, 210, 1, 0},
      {"1234567890", 2, 11, 0, frModulo11, 255, 2, 9},
      // A letter counts 0 but still takes its weight: "1A3" = 3x2 + 0x3 + 1x4.
      {"1A3", 2, 9, 0, frModulo11, 10, 10, 1},
      // MultiplicadorAtual inside the range starts the cycle there: 5,6,7,8,9,2.
      {"111111", 2, 9, 5, frModulo11, 37, 4, 7},
      // ... and outside the range it is ignored.
      {"123", 2, 9, 12, frModulo11, 16, 5, 6},
      // Descending cycle 9..2 always starts at MultiplicadorInicial.
      {"123", 9, 2, 5, frModulo11, 3 * 9 + 2 * 8 + 1 * 7, 6, 5},
      // Provisional CNS: weights 15..1 from the left over fifteen characters.
      {"766617603137219", 1, 15, 0, frModulo11, 561, 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.documento + " " + std::to_string(c.inicial) + ".." + std::to_string(c.final_));
    TVIZuCalcDigito calc;
    calc.Documento = c.documento;
    calc.MultiplicadorInicial = c.inicial;
    calc.MultiplicadorFinal = c.final_;
    calc.MultiplicadorAtual = c.atual;
    calc.FormulaDigito = c.formula;
    calc.Calcular();
    EXPECT_EQ(calc.SomaDigitos(), c.soma);
    EXPECT_EQ(calc.ModuloFinal(), c.modulo);
    EXPECT_EQ(calc.DigitoFinal(), c.digito);
    // Inputs are left alone.
    EXPECT_EQ(calc.Documento, c.documento);
    EXPECT_EQ(calc.MultiplicadorAtual, c.atual);
  }
}

TEST(VIZuCalcDigito, ValoresIniciaisECalculoPadrao) {
  TVIZuCalcDigito calc;
  EXPECT_EQ(calc.MultiplicadorInicial, 2);
  EXPECT_EQ(calc.MultiplicadorFinal, 9);
  EXPECT_EQ(calc.MultiplicadorAtual, 0);
  EXPECT_EQ(calc.FormulaDigito, frModulo11);
  EXPECT_EQ(calc.DigitoFinal(), 0);
  EXPECT_EQ(calc.ModuloFinal(), 0);
  EXPECT_EQ(calc.SomaDigitos(), 0);

  calc.Documento = "123";
  calc.MultiplicadorInicial = 1;
  calc.MultiplicadorFinal = 15;
  calc.MultiplicadorAtual = 5;
  calc.FormulaDigito = frModulo10;
  calc.Calcular();
  const int soma = calc.SomaDigitos();
  calc.CalculoPadrao();
  EXPECT_EQ(calc.MultiplicadorInicial, 2);
  EXPECT_EQ(calc.MultiplicadorFinal, 9);
  EXPECT_EQ(calc.MultiplicadorAtual, 0);
  EXPECT_EQ(calc.FormulaDigito, frModulo11);
  EXPECT_EQ(calc.Documento, "123");
  EXPECT_EQ(calc.SomaDigitos(), soma);  // results kept until the next Calcular
  calc.Calcular();
  EXPECT_EQ(calc.SomaDigitos(), 16);
  EXPECT_EQ(calc.DigitoFinal(), 6);
}

}  // namespace
}  // namespace vizu
