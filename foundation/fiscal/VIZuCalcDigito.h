// Weighted check-digit calculator shared by the document validators and the
// access key.
#pragma once

#include <string>

namespace vizu {

enum TVIZuCalcDigFormula : int {
  frModulo11 = 0,     // 11 - (sum mod 11); 0 for remainders 0 and 1
  frModulo10PIS = 1,  // 11 - (sum mod 11); 0 when above 9
  frModulo10 = 2,     // products above 9 digit-summed; 10 - (sum mod 10), 0 when above 9
};

// Weighs the characters of Documento from the right with a cycle of
// multipliers and derives one check digit. Non-digit characters count as 0
// but still use up their weight. The results of the last Calcular stay
// readable so that rules with special cases can inspect the sum and the
// remainder.
class TVIZuCalcDigito {
 public:
  std::string Documento;
  // Weight of the rightmost character, and where the cycle restarts.
  int MultiplicadorInicial = 2;
  // Last weight of the cycle (may lie below MultiplicadorInicial for a
  // descending cycle).
  int MultiplicadorFinal = 9;
  // Optional first weight, used only when it lies within the ascending range.
  int MultiplicadorAtual = 0;
  TVIZuCalcDigFormula FormulaDigito = frModulo11;

  // Standard modulo-11 set-up (weights 2 to 9); leaves Documento and the
  // results alone.
  void CalculoPadrao();
  void Calcular();

  int DigitoFinal() const { return digitoFinal_; }
  int ModuloFinal() const { return moduloFinal_; }
  int SomaDigitos() const { return somaDigitos_; }

 private:
  int digitoFinal_ = 0;
  int moduloFinal_ = 0;
  int somaDigitos_ = 0;
};

}  // namespace vizu
