// The report layer: band layout over pages (worked out by hand), page
// numbering per document, and real PDFs checked with poppler and zbar
// (page count and size, document information, embedded fonts, text, bar codes).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "PDFTeste.h"
#include "danfe/VIZuRelatorio.h"

namespace vizu::relatorio {
namespace {

using teste::TPastaTemporaria;

// The drawing defaults to an empty one, so bands that only take up space need just a height.
TBanda Banda(double altura, TDesenhoBanda d = {}) { return TBanda{altura, std::move(d)}; }

// Page header 50, title 100, column header 20, `n` details of 30, summary
// 200, footer 30; default margins (8 mm top and bottom).
TDocumentoRelatorio DocumentoDeTeste(int n) {
  // No drawings, so Paginar can be checked on band heights alone.
  TDocumentoRelatorio d;
  d.cabecalhoPagina = Banda(50);
  d.titulo = Banda(100);
  d.cabecalhoColunas = Banda(20);
  for (int i = 0; i < n; ++i) d.detalhes.push_back(Banda(30));
  d.sumario = Banda(200);
  d.rodape = Banda(30);
  return d;
}

// Adds the comparison's bool as 0 or 1 for each band of that type on the page.
int Contar(const TPaginaRelatorio& p, TTipoBanda t) {
  int n = 0;
  for (const auto& b : p.bandas) n += b.contexto.tipo == t;
  return n;
}

// 297 mm at 96 dpi is about 1122.52 px, and less 16 mm of margins that is 1062.05 px; page 2's
// 33rd detail would end at 1060, past the 1032.05 available, and 28 + 32 uses up all 60 details.
TEST(Relatorio, BandsFlowOverPagesAndNumberingRestartsPerDocument) {
  // Printable height 297 mm - 16 mm = 1062.05 px, 1032.05 above the footer.
  // Page 1: 50 + 100 + 20 = 170, then 28 details (1010; a 29th would end at
  // 1040). Page 2: 50 + 20 + 32 details = 1030. The summary (200) does not
  // fit after it: page 3 holds the page header and the summary.
  TTrabalhoRelatorio job;
  job.Adicionar(DocumentoDeTeste(60));
  job.Adicionar(DocumentoDeTeste(1));
  const auto paginas = job.Paginar();
  ASSERT_EQ(paginas.size(), 4u);
  EXPECT_EQ(Contar(paginas[0], TTipoBanda::Titulo), 1);
  EXPECT_EQ(Contar(paginas[0], TTipoBanda::Detalhe), 28);
  EXPECT_EQ(Contar(paginas[1], TTipoBanda::Titulo), 0);
  EXPECT_EQ(Contar(paginas[1], TTipoBanda::CabecalhoColunas), 1);
  EXPECT_EQ(Contar(paginas[1], TTipoBanda::Detalhe), 32);
  EXPECT_EQ(Contar(paginas[2], TTipoBanda::Detalhe), 0);
  EXPECT_EQ(Contar(paginas[2], TTipoBanda::CabecalhoColunas), 0);
  EXPECT_EQ(Contar(paginas[2], TTipoBanda::Sumario), 1);
  for (const auto& p : paginas) {
    EXPECT_EQ(Contar(p, TTipoBanda::CabecalhoPagina), 1);
    EXPECT_EQ(Contar(p, TTipoBanda::Rodape), 1);
  }
  // Page numbers per document; job pages run on.
  const std::vector<std::array<int, 4>> esperado = {
      {0, 1, 3, 1}, {0, 2, 3, 2}, {0, 3, 3, 3}, {1, 1, 1, 4}};
  for (std::size_t k = 0; k < paginas.size(); ++k)
    for (const auto& b : paginas[k].bandas) {
      EXPECT_EQ(b.contexto.documento, esperado[k][0]);
      EXPECT_EQ(b.contexto.pagina, esperado[k][1]);
      EXPECT_EQ(b.contexto.totalPaginas, esperado[k][2]);
      EXPECT_EQ(b.contexto.paginaTrabalho, esperado[k][3]);
    }
  // Geometry: margins in mm, the 29th detail at the top of page 2 under the
  // page header and the column header; the footer at the bottom.
  const auto& det29 = paginas[1].bandas[2];
  EXPECT_EQ(det29.contexto.linha, 28);
  // The left margin is 6 mm and the right 5.1 mm, so the width is the A4 width less 11.1 mm.
  EXPECT_NEAR(det29.retangulo.left(), MmParaPx(6.0), 1e-9);
  // The 8 mm top margin plus the page header (50) and the column header (20).
  EXPECT_NEAR(det29.retangulo.top(), MmParaPx(8.0) + 70, 1e-9);
  EXPECT_NEAR(det29.retangulo.width(), kLarguraA4 - MmParaPx(6.0 + 5.1), 1e-9);
  // The last band of the page is the footer, pinned against the bottom margin.
  EXPECT_NEAR(paginas[1].bandas.back().retangulo.bottom(), kAlturaA4 - MmParaPx(8.0), 1e-9);
}

// A detail taller than the printable height is cut to it (1062.05 px) and takes a page alone; the
// next detail goes on page 2, so paging still ends.
TEST(Relatorio, BandTallerThanAPageIsClippedNotLooped) {
  TTrabalhoRelatorio job;
  TDocumentoRelatorio d;
  d.detalhes = {Banda(5000), Banda(10)};
  job.Adicionar(std::move(d));
  const auto paginas = job.Paginar();
  ASSERT_EQ(paginas.size(), 2u);
  EXPECT_NEAR(paginas[0].bandas[0].retangulo.height(), kAlturaA4 - MmParaPx(16.0), 1e-9);
}

std::string PngDeTeste() { return teste::PngDeTeste(40, 20); }

// 44 digits is an even count, which Code 128 C needs because it encodes digits in pairs.
const std::string kDigitos = "35230911222333000181550010000012341123456780";

// Two documents: the first with 40 details (two pages), bar codes and a
// picture; the second landscape with one line.
TTrabalhoRelatorio JobDeTeste() {
  TTrabalhoRelatorio job;
  job.metadados = {"Nota Fiscal Eletrônica", "Sistema Ação", "Assunto çã", "DANFE NF-e",
                   "Sistema Ação"};
  // The page and total come from the band context, which counts per document, so one job prints
  // both "Página 1 de 2" and "Página 1 de 1".
  auto cabecalho = [](TPintor& p, const QRectF& r, const TContextoBanda& c) {
    p.Caixa(r);
    p.Texto(r, "Página " + std::to_string(c.pagina) + " de " + std::to_string(c.totalPaginas),
            Fonte(9, true), Qt::AlignRight | Qt::AlignVCenter);
  };
  TDocumentoRelatorio d1;
  d1.cabecalhoPagina = Banda(30, cabecalho);
  const std::string png = PngDeTeste();
  // `png` is captured by value because the drawing runs later, at paging or printing time, after
  // this function has returned.
  d1.titulo = Banda(220, [png](TPintor& p, const QRectF& r, const TContextoBanda&) {
    p.Texto(QRectF(r.left(), r.top(), 300, 20), "EMISSÃO ÁGIL ção", Fonte(10));
    p.CodigoBarras128C(QRectF(r.left() + 10, r.top() + 30, 500, 60), kDigitos);
    p.QRCode(QRectF(r.left() + 560, r.top() + 30, 150, 150), "https://exemplo.com.br/q?p=1|2");
    p.Imagem(QRectF(r.left(), r.top() + 100, 100, 100), ImagemDeBytes(png));
    p.Linha(QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()));
  });
  // Forty details of 30 after a 220 title do not fit on one page, so the first document takes two
  // pages and the job three.
  for (int i = 0; i < 40; ++i)
    d1.detalhes.push_back(Banda(30, [](TPintor& p, const QRectF& r, const TContextoBanda& c) {
      // The context's `linha` counts from 0, so the labels run ITEM 1 to ITEM 40.
      p.Texto(r, "ITEM " + std::to_string(c.linha + 1), Fonte(8, false, kFonteMono));
    }));
  job.Adicionar(std::move(d1));
  TDocumentoRelatorio d2;
  d2.orientacao = TOrientacao::Paisagem;
  d2.cabecalhoPagina = Banda(30, cabecalho);
  d2.detalhes.push_back(Banda(30, [](TPintor& p, const QRectF& r, const TContextoBanda&) {
    p.Texto(r, "SEGUNDO DOCUMENTO", Fonte(8, false, kFonteSerifa, true));
  }));
  job.Adicionar(std::move(d2));
  return job;
}

// Output from the printer is checked for the title only, so the remaining metadata checks are
// behind `metadadosCompletos`.
void VerificarPDF(const std::string& arquivo, bool metadadosCompletos) {
  EXPECT_EQ(teste::CampoPdfInfo(arquivo, "Pages"), "3");
  EXPECT_EQ(teste::CampoPdfInfo(arquivo, "Title"), "Nota Fiscal Eletrônica");
  EXPECT_NE(teste::CampoPdfInfo(arquivo, "Page size").find("(A4)"), std::string::npos);
  if (metadadosCompletos) {
    EXPECT_EQ(teste::CampoPdfInfo(arquivo, "Author"), "Sistema Ação");
    EXPECT_EQ(teste::CampoPdfInfo(arquivo, "Subject"), "Assunto çã");
    EXPECT_EQ(teste::CampoPdfInfo(arquivo, "Keywords"), "DANFE NF-e");
    EXPECT_EQ(teste::CampoPdfInfo(arquivo, "Producer"), "Sistema Ação");
  }
  const auto fontes = teste::FontesPDF(arquivo);
  ASSERT_FALSE(fontes.empty());
  bool sans = false, mono = false, serif = false;
  for (const auto& f : fontes) {
    EXPECT_TRUE(f.embutida) << f.nome;
    sans |= f.nome.find("LiberationSans") != std::string::npos;
    mono |= f.nome.find("LiberationMono") != std::string::npos;
    serif |= f.nome.find("LiberationSerif") != std::string::npos;
  }
  EXPECT_TRUE(sans && mono && serif);
  const std::string texto = teste::TextoPDF(arquivo);
  // "ITEM 1\n" with its line break keeps "ITEM 10" to "ITEM 19" from passing for the first item.
  for (const char* t : {"Página 1 de 2", "Página 2 de 2", "Página 1 de 1", "EMISSÃO ÁGIL ção",
                        "ITEM 1\n", "ITEM 40", "SEGUNDO DOCUMENTO"})
    EXPECT_NE(texto.find(t), std::string::npos) << t;
}

TEST(Relatorio, PdfFileHasPagesInformationFontsTextAndBarCodes) {
  TPastaTemporaria pasta;
  // The subfolders do not exist yet; writing is expected to create them.
  const std::string arquivo = pasta / "sub/pasta/relatorio.pdf";
  JobDeTeste().GravarPDF(arquivo);
  VerificarPDF(arquivo, true);
  const std::string tamanhos = teste::Executar("pdfinfo -f 1 -l 3 '" + arquivo + "'");
  EXPECT_NE(tamanhos.find("Page    3 size:  842 x 595 pts (A4)"), std::string::npos)
      << tamanhos;
  const auto codigos = teste::CodigosDeBarrasPDF(arquivo);
  EXPECT_NE(std::find(codigos.begin(), codigos.end(), "CODE-128:" + kDigitos), codigos.end());
  EXPECT_NE(std::find(codigos.begin(), codigos.end(), "QR-Code:https://exemplo.com.br/q?p=1|2"),
            codigos.end());
  // The folder must hold only the finished file, with no intermediate file left next to it.
  for (const auto& e : std::filesystem::directory_iterator(pasta / "sub/pasta"))
    EXPECT_EQ(e.path().filename(), "relatorio.pdf");  // no temporary left behind
}

TEST(Relatorio, PdfStreamAndPrinterInPdfMode) {
  TPastaTemporaria pasta;
  std::ostringstream fluxo;
  // Writing to a stream must give the same PDF checks as writing to a file.
  JobDeTeste().GravarPDF(fluxo);
  teste::GravarArquivo(pasta / "fluxo.pdf", fluxo.str());
  VerificarPDF(pasta / "fluxo.pdf", true);

  // A QPrinter in PDF output mode writes to a file, so the printing path can be checked without a
  // real device.
  QPrinter impressora(QPrinter::HighResolution);
  impressora.setOutputFormat(QPrinter::PdfFormat);
  impressora.setOutputFileName(QString::fromStdString(pasta / "impressora.pdf"));
  JobDeTeste().Imprimir(impressora);
  VerificarPDF(pasta / "impressora.pdf", false);
}

TEST(Relatorio, PreviewGoesThroughTheHookAndUnknownPrinterIsRefused) {
  TTrabalhoRelatorio job = JobDeTeste();
  int vistas = 0;
  // Preview hands the whole job to this hook, and the job has three pages.
  job.visualizador = [&](const TTrabalhoRelatorio& j) {
    ++vistas;
    EXPECT_EQ(j.TotalPaginas(), 3);
  };
  job.Visualizar();
  EXPECT_EQ(vistas, 1);
  try {
    // An unknown printer name must raise ERelatorio with this message; reaching FAIL means nothing
    // was thrown.
    job.Imprimir("impressora-que-nao-existe");
    FAIL();
  } catch (const ERelatorio& e) {
    EXPECT_STREQ(e.what(), "Impressora \"impressora-que-nao-existe\" não encontrada");
  }
}

TEST(Relatorio, UnwritableTargetRaisesAndLeavesNothing) {
  TPastaTemporaria pasta;
  // A plain file named "arquivo" makes any path below it impossible to create.
  teste::GravarArquivo(pasta / "arquivo", "x");
  EXPECT_THROW(JobDeTeste().GravarPDF(pasta / "arquivo/dentro.pdf"), ERelatorio);
  // A job with no documents is refused, and no file is left behind.
  EXPECT_THROW(TTrabalhoRelatorio().GravarPDF(pasta / "vazio.pdf"), ERelatorio);
  EXPECT_FALSE(std::filesystem::exists(pasta / "vazio.pdf"));
}

TEST(Relatorio, PicturesFromFileOrBytes) {
  TPastaTemporaria pasta;
  teste::GravarArquivo(pasta / "logo.png", PngDeTeste());
  EXPECT_EQ(ImagemDeArquivo(pasta / "logo.png").width(), 40);
  EXPECT_EQ(ImagemDeBytes(PngDeTeste()).height(), 20);
  EXPECT_THROW(ImagemDeArquivo(pasta / "falta.png"), ERelatorio);
  // A folder is not an image file and is refused like a missing one.
  EXPECT_THROW(ImagemDeArquivo(pasta.Caminho()), ERelatorio);
  teste::GravarArquivo(pasta / "ruim.png", "nada de imagem");
  EXPECT_THROW(ImagemDeArquivo(pasta / "ruim.png"), ERelatorio);
  EXPECT_THROW(ImagemDeBytes("nada de imagem"), ERelatorio);
  EXPECT_THROW(ImagemDeBytes(""), ERelatorio);
}

TEST(Relatorio, MetadataNeedsATrailer) {
  // PDF text without a trailer cannot take the metadata, so it is refused.
  EXPECT_THROW(AplicarMetadadosPDF("%PDF-1.4 sem fim", {}), ERelatorio);
}

}  // namespace
}  // namespace vizu::relatorio
