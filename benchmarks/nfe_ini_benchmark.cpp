// Export and import time of the NF-e INI form by number of items and of
// volumes (not run by the tests): benchmark_nfe_ini [rounds]
//
// Builds notes of 1, 100 and 990 items (each with a product, a batch, ICMS,
// IPI, PIS and COFINS) and one of 5000 volumes, and prints the best time of
// several rounds for the export and for the import, per entry. Both should
// grow linearly: the time per entry stays flat as the note grows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/fscNFe.h"
#include "foundation/base/VIZuInicializacao.h"
#include "interchange/NFeIni.h"

namespace {

using Relogio = std::chrono::steady_clock;

void Nota(vizu::TNFe& nfe, int itens, int volumes) {
  nfe.infNFe.ID = "NFe35230900623904000173550010000012341123456787";
  nfe.infNFe.Versao = 4.0;
  nfe.Emit.xNome = "EMITENTE";
  for (int i = 1; i <= itens; ++i) {
    vizu::TDetCollectionItem& d = *nfe.Det.New();
    d.Prod.nItem = i;
    d.Prod.cProd = std::to_string(i);
    d.Prod.xProd = "PRODUTO DE TESTE " + std::to_string(i);
    d.Prod.qCom = vizu::Currency(1);
    d.Prod.vUnCom = 10;
    d.Prod.rastro.New()->nLote = "L" + std::to_string(i);
    d.Imposto.ICMS.vBC = vizu::Currency(10);
    d.Imposto.IPI.cEnq = "999";
    d.Imposto.PIS.CST = vizu::pis01;
    d.Imposto.COFINS.CST = vizu::cof01;
  }
  for (int i = 1; i <= volumes; ++i) nfe.Transp.Vol.New()->qVol = i;
}

template <class F>
double Melhor(int rodadas, F f) {
  double melhor = 1e99;
  for (int r = 0; r < rodadas; ++r) {
    const auto t0 = Relogio::now();
    f();
    melhor = std::min(melhor, std::chrono::duration<double, std::milli>(Relogio::now() - t0).count());
  }
  return melhor;
}

}  // namespace

int main(int argc, char** argv) {
  vizu::InicializarFundacao();
  const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const vizu::TConfiguracaoNFeIni config;
  std::printf("%-22s %12s %12s %16s %16s\n", "note", "export ms", "import ms", "export us/entry",
              "import us/entry");
  for (auto [itens, volumes] : {std::pair{1, 0}, std::pair{100, 0}, std::pair{990, 0}, std::pair{1, 5000}}) {
    vizu::TNFe nfe;
    Nota(nfe, itens, volumes);
    std::string texto;
    const double exportar = Melhor(rodadas, [&] { texto = vizu::GerarNFeIni(nfe, config); });
    const double importar = Melhor(rodadas, [&] {
      vizu::TNFe lido;
      vizu::LerNFeIni(lido, texto, config);
    });
    const int entradas = itens + volumes;
    const std::string nome = std::to_string(itens) + " items, " + std::to_string(volumes) + " volumes";
    std::printf("%-22s %12.2f %12.2f %16.2f %16.2f\n", nome.c_str(), exportar, importar, 1000 * exportar / entradas,
                1000 * importar / entradas);
  }
  return 0;
}
