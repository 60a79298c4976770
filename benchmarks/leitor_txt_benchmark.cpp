// Reading time of the NF-e TXT reader by number of items (not run by the
// tests): benchmark_leitor_txt [rounds]
//
// Reads 4.00 TXT files of 1, 100 and 990 items, each item with a product,
// a batch, ICMS, IPI, PIS and COFINS, and prints the best time of several
// rounds per size with the time per item. The reading should grow linearly:
// the time per item stays flat from 100 to 990 items.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/fscNFe.h"
#include "interchange/fscNFeRTXT.h"

namespace {

vizu::ListaDeTextos Arquivo(int itens) {
  vizu::ListaDeTextos l = {
      "NOTAFISCAL|1", "A|4.00|NFe35230912345678000190550010000000011000000010",
      "B|35|00000001|VENDA|55|1|1|2023-09-16T10:20:30-03:00||1|1|3550308|1|1|0|2|1|1|1|0|VIZu||",
      "C|EMITENTE||111222333444||||3", "C02|12345678000190",
      "C05|RUA A|1||CENTRO|3550308|SAO PAULO|SP|01001000|1058|BRASIL|",
      "E|CLIENTE|9||||", "E03|12345678909"};
  for (int i = 1; i <= itens; ++i) {
    const std::string n = std::to_string(i);
    l.push_back("H|" + n + "|Informacao adicional do item " + n);
    l.push_back("I|P" + n + "|7891234567895|PRODUTO DE TESTE NUMERO " + n +
                "|84713012||5102|UN|2.0000|10.1234567890|20.25|7891234567895|UN|2.0000|"
                "10.1234567890|||0.50||1|PED1|" + n + "||S||");
    l.push_back("I80|L" + n + "|1.000|2023-01-01|2024-01-01|");
    l.push_back("M|5.00");
    l.push_back("N02|0|00|3|20.25|18.00|3.65||");
    l.push_back("O||||999");
    l.push_back("O07|50|2.03");
    l.push_back("O10|20.25|10.00|2.03");
    l.push_back("Q02|01|20.25|1.65|0.33");
    l.push_back("S02|01|20.25|7.60|1.54");
  }
  l.push_back("W02|20.25|3.65|0|0|0|0|0|0|20.25|0|0|0|0|0|0|0.33|1.54|0|20.25|5.00");
  l.push_back("X|9");
  l.push_back("YA01|0|01|20.25");
  return l;
}

}  // namespace

int main(int argc, char** argv) {
  const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  for (int itens : {1, 100, 990}) {
    const vizu::ListaDeTextos linhas = Arquivo(itens);
    double melhor = 1e300;
    for (int r = 0; r < rodadas; ++r) {
      vizu::TNFe nfe;
      vizu::TNFeRTXT leitor(nfe);
      leitor.ConteudoArquivo = linhas;
      const auto t0 = std::chrono::steady_clock::now();
      if (!leitor.LerTxt() || nfe.Det.Count() != itens) {
        std::fprintf(stderr, "reading failed for %d items\n", itens);
        return 1;
      }
      const auto t1 = std::chrono::steady_clock::now();
      melhor = std::min(melhor, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::printf("%4d items: %9.3f ms  (%.4f ms per item)\n", itens, melhor, melhor / itens);
  }
  return 0;
}
