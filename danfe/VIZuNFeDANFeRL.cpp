// The base of the built-in DANFE forms: pages of blocks as documents of the
// report layer, one job over several notes, and one note's PDF.
#include "danfe/VIZuNFeDANFeRL.h"

#include <algorithm>
#include <fstream>

#include "danfe/VIZuDFeReportFortes.h"
#include "danfe/VIZuNFeDANFeRLClass.h"
#include "danfe/VIZuNFeDANFeRLDados.h"
#include "document/fscNFe.h"

namespace vizu {

namespace {

// Pages are one band a hair shorter than the printable height, so that the
// layer never pushes a page's band to a page of its own.
constexpr double kFolgaPagina = 0.05;

}  // namespace

// Landscape swaps the A4 sides, so the printable height comes from the A4 width. The margins are
// in millimetres and are converted before they are subtracted, and margins larger than the page
// give 0 instead of a negative height.
double AlturaUtil(relatorio::TOrientacao orientacao, const relatorio::TMargens& m) {
  const double altura =
      orientacao == relatorio::TOrientacao::Paisagem ? relatorio::kLarguraA4 : relatorio::kAlturaA4;
  return std::max(0.0, altura - relatorio::MmParaPx(m.Superior) - relatorio::MmParaPx(m.Inferior));
}

// This mirrors AlturaUtil: in landscape the printable width comes from the A4 height, less the
// left and right margins, and it never drops below 0.
double LarguraUtil(relatorio::TOrientacao orientacao, const relatorio::TMargens& m) {
  const double largura =
      orientacao == relatorio::TOrientacao::Paisagem ? relatorio::kAlturaA4 : relatorio::kLarguraA4;
  return std::max(0.0, largura - relatorio::MmParaPx(m.Esquerda) - relatorio::MmParaPx(m.Direita));
}

relatorio::TDocumentoRelatorio DocumentoDePaginas(std::vector<TPaginaBlocos> paginas,
                                                  relatorio::TOrientacao orientacao,
                                                  const relatorio::TMargens& margens,
                                                  std::optional<QSizeF> papelMm) {
  relatorio::TDocumentoRelatorio doc;
  doc.orientacao = orientacao;
  doc.margens = margens;
  doc.papelMm = papelMm;
  // With a custom paper size, the margins are subtracted in millimetres and the result is
  // converted once. Otherwise the A4 height for this orientation is used. Either way the height is
  // trimmed by kFolgaPagina.
  const double altura =
      (papelMm ? std::max(0.0, relatorio::MmParaPx(papelMm->height() - margens.Superior -
                                                   margens.Inferior))
               : AlturaUtil(orientacao, margens)) -
      kFolgaPagina;
  for (auto& pagina : paginas) {
    // The page moves into a shared_ptr so the band's std::function can be copied. Every copy draws
    // from the same blocks, and those blocks outlive this call.
    auto blocos = std::make_shared<TPaginaBlocos>(std::move(pagina));
    relatorio::TBanda banda;
    banda.altura = altura;
    banda.desenhar = [blocos](relatorio::TPintor& p, const QRectF& r,
                              const relatorio::TContextoBanda& ctx) {
      for (const auto& b : blocos->blocos) {
        // Blocks without a drawing are skipped but keep their place, so the blocks after them do
        // not move up.
        if (!b.bloco.desenhar) continue;
        // A negative width means the block runs to the right edge. For example, with a band 500
        // wide and x = 120, the block gets 380.
        const double largura = b.largura >= 0 ? b.largura : r.width() - b.x;
        // Each block gets its own height, measured from its y offset below the band's top. It is
        // not clipped to the band.
        b.bloco.desenhar(p, QRectF(r.left() + b.x, r.top() + b.y, largura, b.bloco.altura), ctx);
      }
    };
    doc.detalhes.push_back(std::move(banda));
  }
  return doc;
}

void TfrlDANFeRL::Imprimir(const TFabrica& AForm, TVIZuNFeDANFeRL& ADANFe,
                           const std::vector<const TNFe*>& ANotas) {
  // An empty list returns before any form is built, so nothing reaches the printer or the preview.
  if (ANotas.empty()) return;
  // The forms live until the job is drawn: their bands draw from them.
  std::vector<std::unique_ptr<TfrlDANFeRL>> forms;
  relatorio::TTrabalhoRelatorio trabalho;
  for (const TNFe* nfe : ANotas) {
    // Null entries are skipped. A list holding only nulls ends at the forms.empty() check below.
    if (!nfe) continue;
    // Each note gets a fresh form from the factory. Its offset is 0 because this path prints or
    // previews and does not write a PDF.
    auto form = AForm();
    form->fpNFe = nfe;
    form->fpDANFe = &ADANFe;
    form->fpAuxDiferencaPDF = 0;
    // Documents join the job in the order of the notes, one document per note.
    trabalho.Adicionar(form->Montar());
    forms.push_back(std::move(form));
  }
  if (forms.empty()) return;
  // The job is adjusted only after every note's document has been added, and is then handed to
  // Enviar.
  TDFeReportFortes::AjustarReport(trabalho, ADANFe);
  ADANFe.Enviar(trabalho);
}

relatorio::TTrabalhoRelatorio TfrlDANFeRL::TrabalhoPDF(TfrlDANFeRL& form, TVIZuNFeDANFeRL& ADANFe,
                                                       const TNFe& ANFe) {
  form.fpNFe = &ANFe;
  form.fpDANFe = &ADANFe;
  // The value 10 marks the form as writing a PDF, as the field's declaration states.
  form.fpAuxDiferencaPDF = 10;
  relatorio::TTrabalhoRelatorio trabalho;
  // Here the job is adjusted before the single document is added, whereas Imprimir adjusts after
  // all documents are added.
  TDFeReportFortes::AjustarReport(trabalho, ADANFe);
  // Passing true adds the note's total value to the PDF keywords.
  const TInformacoesPDF info = InformacoesPDFNota("DANFE", ANFe, true);
  trabalho.metadados.titulo = info.Titulo;
  trabalho.metadados.palavrasChave = info.PalavrasChave;
  trabalho.metadados.autor = ADANFe.Sistema;
  trabalho.metadados.criador = "Projeto VIZu (Componente NF-e)";
  trabalho.Adicionar(form.Montar());
  return trabalho;
}

void TfrlDANFeRL::SalvarPDF(const TFabrica& AForm, TVIZuNFeDANFeRL& ADANFe, const TNFe& ANFe,
                            const std::string& AFile) {
  // The target name goes through AjustarFiltroPDF before anything is built.
  const std::string arquivo = TDFeReportFortes::AjustarFiltroPDF(ADANFe, AFile);
  auto form = AForm();
  // The form stays alive until GravarPDF returns, because the bands that Montar produced draw from
  // it.
  TrabalhoPDF(*form, ADANFe, ANFe).GravarPDF(arquivo);
}

void TfrlDANFeRL::SalvarPDF(const TFabrica& AForm, TVIZuNFeDANFeRL& ADANFe, const TNFe& ANFe,
                            std::ostream& AStream) {
  auto form = AForm();
  TrabalhoPDF(*form, ADANFe, ANFe).GravarPDF(AStream);
}

}  // namespace vizu
