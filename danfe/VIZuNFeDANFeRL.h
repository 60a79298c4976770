// The base of the built-in DANFE forms: one form per note turns the note into
// a document of the report layer; the class operations join the forms of
// several notes into one job (page numbers per note) or write one note's PDF
// with its document information.
#pragma once

#include <QColor>

#include <functional>
#include <optional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "danfe/VIZuRelatorio.h"

namespace vizu {

class TNFe;
class TVIZuNFeDANFeRL;

// A block of a page drawn by a form that lays out its own pages: a height
// and what it draws in its rectangle (the page's width, that height).
struct TBlocoPagina {
  double altura = 0;
  relatorio::TDesenhoBanda desenhar;
};

// Blocks placed on one page, each at its distance from the printable top
// and left edge; a block without a width takes the rest of the line.
struct TBlocoColocado {
  double y = 0;
  double x = 0;
  double largura = -1;
  TBlocoPagina bloco;
};
struct TPaginaBlocos {
  std::vector<TBlocoColocado> blocos;
  void Colocar(double y, TBlocoPagina bloco, double x = 0, double largura = -1) {
    blocos.push_back({y, x, largura, std::move(bloco)});
  }
};

// The printable height and width of a page with these margins.
double AlturaUtil(relatorio::TOrientacao orientacao, const relatorio::TMargens& margens);
double LarguraUtil(relatorio::TOrientacao orientacao, const relatorio::TMargens& margens);
// A document of the report layer with one page per entry (each page one
// band of the full printable height); `papelMm` for paper other than A4.
relatorio::TDocumentoRelatorio DocumentoDePaginas(std::vector<TPaginaBlocos> paginas,
                                                  relatorio::TOrientacao orientacao,
                                                  const relatorio::TMargens& margens,
                                                  std::optional<QSizeF> papelMm = std::nullopt);

class TfrlDANFeRL {
 public:
  virtual ~TfrlDANFeRL() = default;

  using TFabrica = std::function<std::unique_ptr<TfrlDANFeRL>()>;

  // Prints or previews the notes as one job, each note from page 1; nothing
  // happens for an empty list.
  static void Imprimir(const TFabrica& AForm, TVIZuNFeDANFeRL& ADANFe,
                       const std::vector<const TNFe*>& ANotas);
  // One note's PDF into a file (checked by AjustarFiltroPDF) or a stream.
  static void SalvarPDF(const TFabrica& AForm, TVIZuNFeDANFeRL& ADANFe, const TNFe& ANFe,
                        const std::string& AFile);
  static void SalvarPDF(const TFabrica& AForm, TVIZuNFeDANFeRL& ADANFe, const TNFe& ANFe,
                        std::ostream& AStream);

  // The note's report; the form must outlive the drawing of the result.
  virtual relatorio::TDocumentoRelatorio Montar() = 0;

 protected:
  // The job of one note with its PDF title and keywords.
  static relatorio::TTrabalhoRelatorio TrabalhoPDF(TfrlDANFeRL& form, TVIZuNFeDANFeRL& ADANFe,
                                                   const TNFe& ANFe);

  const TNFe* fpNFe = nullptr;
  TVIZuNFeDANFeRL* fpDANFe = nullptr;
  QColor fpCorDestaqueProdutos{229, 229, 229};
  int fpAuxDiferencaPDF = 0;  // 10 while writing a PDF
  int fpQuantItens = 0;
  int fpItemAtual = 0;
};

}  // namespace vizu
