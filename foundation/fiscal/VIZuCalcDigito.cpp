#include "foundation/fiscal/VIZuCalcDigito.h"

namespace vizu {

void TVIZuCalcDigito::CalculoPadrao() {
  MultiplicadorInicial = 2;
  MultiplicadorFinal = 9;
  MultiplicadorAtual = 0;
  FormulaDigito = frModulo11;
}

void TVIZuCalcDigito::Calcular() {
  somaDigitos_ = 0;
  digitoFinal_ = 0;
  moduloFinal_ = 0;

  const bool crescente = MultiplicadorInicial <= MultiplicadorFinal;
  int m = MultiplicadorInicial;
  if (MultiplicadorAtual >= MultiplicadorInicial && MultiplicadorAtual <= MultiplicadorFinal)
    m = MultiplicadorAtual;

  // Only ASCII digits carry a value; any other byte (including the bytes of a
  // multi-byte character) counts as 0. Weights are consumed per character.
  long long soma = 0;
  for (std::size_t i = Documento.size(); i-- > 0;) {
    const unsigned char c = static_cast<unsigned char>(Documento[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte of a multi-byte character
    const int valor = (c >= '0' && c <= '9') ? c - '0' : 0;
    long long p = static_cast<long long>(valor) * m;
    if (FormulaDigito == frModulo10 && p > 9) {
      // Sum of the first two digits of the product's decimal text.
      const std::string t = std::to_string(p);
      p = (t[0] - '0') + (t[1] - '0');
    }
    soma += p;
    if (crescente) {
      ++m;
      if (m > MultiplicadorFinal) m = MultiplicadorInicial;
    } else {
      --m;
      if (m < MultiplicadorFinal) m = MultiplicadorInicial;
    }
  }
  somaDigitos_ = static_cast<int>(soma);

  switch (FormulaDigito) {
    case frModulo11:
      moduloFinal_ = somaDigitos_ % 11;
      digitoFinal_ = (moduloFinal_ == 0 || moduloFinal_ == 1) ? 0 : 11 - moduloFinal_;
      break;
    case frModulo10PIS:
      moduloFinal_ = somaDigitos_ % 11;
      digitoFinal_ = 11 - moduloFinal_;
      if (digitoFinal_ > 9) digitoFinal_ = 0;
      break;
    case frModulo10:
      moduloFinal_ = somaDigitos_ % 10;
      digitoFinal_ = 10 - moduloFinal_;
      if (digitoFinal_ > 9) digitoFinal_ = 0;
      break;
  }
}

}  // namespace vizu
