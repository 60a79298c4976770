// Notes that push a printed DANFE to its limits, built in code from the
// authorised DANFE fixture: a very long additional text, one endless word,
// many instalments, payments and volumes, a thousand items, long product
// codes and one item with many detail lines. Any DANFE engine's tests can
// print them and check the PDF with VerificarPDF.h.
#pragma once

#include <string>
#include <vector>

namespace vizu {
class TNFe;
}

namespace vizu::teste {

struct TNotaEstresse {
  const char* nome;
  // Fills a fresh document (reads the authorised fixture, then changes it).
  void (*preencher)(TNFe&);
  // Slow to print and read back (hundreds of items): tests may run it apart.
  bool pesada = false;
};

// 2000-word additional text; a 600-character word followed by "FIM"; 61
// instalments, 40 payments and 6 volumes; 990 items; 60-character product
// codes; a single item with 14 detail lines; a homologation note never sent
// whose additional text fills its box; an item with 200 detail lines.
const std::vector<TNotaEstresse>& NotasEstresse();

// The product codes (cProd) of the items, in order.
std::vector<std::string> CodigosDosItens(const TNFe& nfe);

}  // namespace vizu::teste
