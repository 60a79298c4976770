// Time of the layout-file DANFE beside the built-in portrait form (not run
// by the tests): benchmark_danfe_layout [rounds]
//
// Writes the PDF of the 29-item note (the 40-item fixture cut to 29 items)
// and of the 1-item authorised note through the layout-file component with
// the shipped portrait layout, and through the built-in portrait form. The
// target is the layout file within 1.5x of the built-in form.
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "danfe/VIZuLayoutsPadrao.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "danfe/VIZuNFeDANFeRLClass.h"
#include "document/fscNFe.h"
#include "document/fscNFeR.h"
#include "foundation/base/VIZuInicializacao.h"

namespace {

using Relogio = std::chrono::steady_clock;

void LerNota(const std::string& nome, vizu::TNFe& nfe) {
  std::ifstream f(std::string(VIZU_PASTA_FIXTURAS) + "/" + nome + ".xml", std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  vizu::TNFeR r(nfe);
  r.Leitor.Arquivo = s.str();
  r.LerXml();
}

// Best time of `rodadas` runs, and the size of the last PDF.
template <class F>
double Melhor(int rodadas, F&& f) {
  double melhor = 1e300;
  for (int r = 0; r < rodadas; ++r) {
    const auto t0 = Relogio::now();
    f();
    melhor = std::min(melhor, std::chrono::duration<double>(Relogio::now() - t0).count());
  }
  return melhor;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  vizu::InicializarFundacao();
  const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

  vizu::TVIZuNFeDANFEFR arquivo;
  arquivo.SetFastFile(std::string(vizu::relatorio::LayoutPadrao("DANFeRetrato.fr3")));
  vizu::TVIZuNFeDANFeRL embutido;

  std::printf("%-12s %6s %14s %14s %7s\n", "note", "items", "layout file s", "built-in s", "ratio");
  struct Caso {
    const char* fixtura;
    int itens;
  };
  for (const Caso& c : {Caso{"autorizada", 0}, Caso{"quarenta-itens", 29}}) {
    vizu::TNFe nfe;
    LerNota(c.fixtura, nfe);
    if (c.itens > 0)
      while (nfe.Det.Count() > c.itens) nfe.Det.Delete(nfe.Det.Count() - 1);
    const double tArquivo = Melhor(rodadas, [&] {
      std::ostringstream pdf;
      arquivo.ImprimirDANFEPDF(pdf, &nfe);
    });
    const double tEmbutido = Melhor(rodadas, [&] {
      std::ostringstream pdf;
      embutido.ImprimirDANFEPDF(pdf, &nfe);
    });
    std::printf("%-12s %6d %14.4f %14.4f %6.2fx\n", c.fixtura, nfe.Det.Count(), tArquivo, tEmbutido,
                tArquivo / tEmbutido);
  }
  vizu::FinalizarFundacao();
  return 0;
}
