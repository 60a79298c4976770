// Pages per second of the portrait DANFE (not run by the tests):
// benchmark_danfe_retrato [rounds]
//
// Writes the PDF of the authorised fixture note (1 page) and of the 40-item
// note (2 pages) through the component, and beside each the floor: the same
// pages' texts, lines and bar codes replayed from a recording into a bare
// QPdfWriter, without laying out or measuring anything. The target is the
// component within 1.5x of that floor.
#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "danfe/VIZuNFeDANFeRLClass.h"
#include "danfe/VIZuNFeDANFeRLRetrato.h"
#include "danfe/VIZuRelatorio.h"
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

// The pages of the note's job as recordings of what they draw.
std::vector<QPicture> Gravacoes(const vizu::relatorio::TTrabalhoRelatorio& trabalho) {
  std::vector<QPicture> paginas;
  for (const auto& pagina : trabalho.Paginar()) {
    QPicture picture;
    QPainter painter(&picture);
    for (const auto& b : pagina.bandas) {
      if (!b.banda->desenhar) continue;
      painter.save();
      painter.setClipRect(b.retangulo);
      vizu::relatorio::TPintor pintor(painter);
      b.banda->desenhar(pintor, b.retangulo, b.contexto);
      painter.restore();
    }
    painter.end();
    paginas.push_back(std::move(picture));
  }
  return paginas;
}

double Piso(const std::vector<QPicture>& paginas) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  const auto t0 = Relogio::now();
  {
    QPdfWriter escritor(&buffer);
    escritor.setResolution(96);
    QPainter painter(&escritor);
    for (std::size_t k = 0; k < paginas.size(); ++k) {
      if (k > 0) escritor.newPage();
      painter.drawPicture(0, 0, paginas[k]);
    }
  }
  return std::chrono::duration<double>(Relogio::now() - t0).count();
}

// Exposes the form's document for the recordings.
class TFormulario : public vizu::TfrlDANFeRLRetrato {
 public:
  vizu::relatorio::TDocumentoRelatorio Documento(vizu::TVIZuNFeDANFeRL& d, const vizu::TNFe& n) {
    fpDANFe = &d;
    fpNFe = &n;
    return Montar();
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  vizu::InicializarFundacao();
  const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  vizu::TVIZuNFeDANFeRL danfe;
  std::printf("%-16s %6s %14s %14s %7s\n", "note", "pages", "DANFE pg/s", "floor pg/s", "ratio");
  for (const char* nome : {"autorizada", "quarenta-itens"}) {
    vizu::TNFe nfe;
    LerNota(nome, nfe);
    double melhor = 1e300;
    for (int r = 0; r < rodadas; ++r) {
      std::ostringstream pdf;
      const auto t0 = Relogio::now();
      danfe.ImprimirDANFEPDF(pdf, &nfe);
      melhor = std::min(melhor, std::chrono::duration<double>(Relogio::now() - t0).count());
    }
    TFormulario form;
    vizu::relatorio::TTrabalhoRelatorio trabalho;
    trabalho.Adicionar(form.Documento(danfe, nfe));
    const std::vector<QPicture> gravacoes = Gravacoes(trabalho);
    const int paginas = static_cast<int>(gravacoes.size());
    double piso = 1e300;
    for (int r = 0; r < rodadas; ++r) piso = std::min(piso, Piso(gravacoes));
    std::printf("%-16s %6d %14.1f %14.1f %6.2fx\n", nome, paginas, paginas / melhor,
                paginas / piso, melhor / piso);
  }
  vizu::FinalizarFundacao();
  return 0;
}
