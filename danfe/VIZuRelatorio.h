// The report layer of the printed documents: A4 pages in logical 96-dpi
// pixels with margins in millimetres, bands laid out over pages, drawing
// primitives (text, line, box, picture, Code 128 C, QR), and one job over
// several documents written to PDF (file or bytes), a printer or a preview.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/base/VIZuDFeException.h"

class QPainter;
class QPrinter;
class QPagedPaintDevice;
class QPrintPreviewDialog;

namespace vizu::relatorio {

// A failure of the report layer (bad bar-code data, picture that does not
// decode, file that cannot be written, printer not found).
class ERelatorio : public EVIZuException {
 public:
  using EVIZuException::EVIZuException;
};

// Logical units: pixels at 96 per inch. A4 is 210 x 297 mm.
inline constexpr double kPixelsPorPolegada = 96.0;
inline constexpr double kLarguraA4 = 210.0 * kPixelsPorPolegada / 25.4;  // 793.7 px
inline constexpr double kAlturaA4 = 297.0 * kPixelsPorPolegada / 25.4;   // 1122.5 px
constexpr double MmParaPx(double mm) { return mm * kPixelsPorPolegada / 25.4; }

// Makes sure a Qt GUI application object exists (fonts and painting need
// one); creates a widget application when none does. Call from the thread
// that runs Qt.
void GarantirAplicacaoQt();

enum class TOrientacao { Retrato, Paisagem };

// Margins in millimetres (the report components' defaults).
struct TMargens {
  double Superior = 8.0;
  double Inferior = 8.0;
  double Esquerda = 6.0;
  double Direita = 5.1;
};

// The families that the printed documents use, embedded in every PDF.
inline constexpr const char* kFonteSans = "Liberation Sans";
inline constexpr const char* kFonteSerifa = "Liberation Serif";
inline constexpr const char* kFonteMono = "Liberation Mono";

// A font by family and size in points (1 pt = 96/72 px).
QFont Fonte(double pontos, bool negrito = false, const char* familia = kFonteSans,
            bool italico = false);

// Pictures: from a file (ERelatorio when it is missing or does not decode)
// or from bytes (ERelatorio when they do not decode).
QImage ImagemDeArquivo(const std::string& caminho);
QImage ImagemDeBytes(std::string_view bytes);

// Drawing primitives over a painter whose units are logical pixels.
class TPintor {
 public:
  explicit TPintor(QPainter& painter) : p_(painter) {}

  // Text inside `r` with Qt alignment flags; `quebrar` wraps at words.
  // Text that does not fit is clipped to the rectangle.
  void Texto(const QRectF& r, const QString& texto, const QFont& fonte,
             int alinhamento = 0x0001 | 0x0020 /* left | top */, bool quebrar = true);
  void Texto(const QRectF& r, std::string_view utf8, const QFont& fonte,
             int alinhamento = 0x0001 | 0x0020, bool quebrar = true);
  void Texto(const QRectF& r, const char* utf8, const QFont& fonte,
             int alinhamento = 0x0001 | 0x0020, bool quebrar = true) {
    Texto(r, std::string_view(utf8), fonte, alinhamento, quebrar);
  }
  void Linha(const QPointF& a, const QPointF& b, double espessura = 1.0);
  // A box's border; with a fill colour the inside is painted first.
  void Caixa(const QRectF& r, double espessura = 1.0,
             std::optional<QColor> preenchimento = std::nullopt);
  // A picture fitted into `r` (proportions kept, centred) or stretched.
  void Imagem(const QRectF& r, const QImage& imagem, bool manterProporcao = true);
  // Code 128 C of the digits across `r`, with a quiet zone of ten modules
  // on each side inside it (modules of equal width).
  void CodigoBarras128C(const QRectF& r, std::string_view digitos);
  // A QR code of the text, the largest square that fits `r`, centred.
  void QRCode(const QRectF& r, std::string_view texto);

  QPainter& Painter() { return p_; }

  // Dots per inch pictures are reduced to before they are drawn (0 draws
  // them whole): a PDF not optimised for printing keeps them at 96.
  double resolucaoImagens = 0;

 private:
  QPainter& p_;
};

// Height in logical pixels of the text wrapped at words into `largura`.
double AlturaTexto(const QString& texto, const QFont& fonte, double largura);

enum class TTipoBanda { CabecalhoPagina, Titulo, CabecalhoColunas, Detalhe, Sumario, Rodape };

// Where a band is drawn: its page within its document and the job.
struct TContextoBanda {
  TTipoBanda tipo = TTipoBanda::Detalhe;
  int pagina = 1;          // page within the document, from 1
  int totalPaginas = 1;    // pages of the document
  int paginaTrabalho = 1;  // page within the whole job, from 1
  int documento = 0;       // index of the document in the job
  int linha = -1;          // index of the detail band, -1 for the others
  // False while exporting a PDF without its page background: bands that
  // draw only a background (watermark overlays) draw nothing then.
  bool fundo = true;
};

using TDesenhoBanda = std::function<void(TPintor&, const QRectF&, const TContextoBanda&)>;

// A band: a height in logical pixels and what it draws in its rectangle
// (full printable width, that height).
struct TBanda {
  double altura = 0.0;
  TDesenhoBanda desenhar;
};

// One document of a job. Page header and footer print on every page, the
// title on the first page under the page header, the column header on every
// page that holds details, the details in order (a detail that does not fit
// moves to the next page), the summary after the last detail (on a new page
// when it does not fit). A band taller than a page is clipped to it.
struct TDocumentoRelatorio {
  TOrientacao orientacao = TOrientacao::Retrato;
  // Paper of another size (width, height in millimetres), such as a roll;
  // A4 in `orientacao` when unset.
  std::optional<QSizeF> papelMm;
  TMargens margens;
  std::optional<TBanda> cabecalhoPagina;
  std::optional<TBanda> titulo;
  std::optional<TBanda> cabecalhoColunas;
  std::vector<TBanda> detalhes;
  std::optional<TBanda> sumario;
  std::optional<TBanda> rodape;
};

// PDF document information (Info dictionary).
struct TMetadadosPDF {
  std::string titulo;
  std::string autor;
  std::string assunto;
  std::string palavrasChave;
  std::string criador;
};

// One band placed on a page.
struct TBandaPosicionada {
  const TBanda* banda = nullptr;
  QRectF retangulo;  // in page pixels, margins applied
  TContextoBanda contexto;
};

struct TPaginaRelatorio {
  int documento = 0;
  TOrientacao orientacao = TOrientacao::Retrato;
  std::optional<QSizeF> papelMm;
  std::vector<TBandaPosicionada> bandas;
};

// A job: documents printed one after the other, each with its own page
// numbering. Pages are laid out on demand; documents must stay unchanged
// while the job draws them.
// The initial zoom of the preview window.
enum class TZoomVisualizacao { Padrao, PaginaInteira, LarguraPagina, VariasPaginas };

// The preview window as the report engines' options ask: the initial zoom
// (Padrao: 100%), the toolbar's button captions and the title-bar buttons
// (without the system menu there are none; the window manager decides
// whether it honours them).
struct TJanelaVisualizacao {
  TZoomVisualizacao zoom = TZoomVisualizacao::Padrao;
  bool legendasBotoes = false;
  bool menuSistema = true;
  bool minimizar = true;
  bool maximizar = true;
  bool ajuda = false;
};

class TTrabalhoRelatorio {
 public:
  TMetadadosPDF metadados;
  int copias = 1;
  // Printing only: a paper (Windows paper code, such as 9 for A4 or 11 for
  // A5) every page is scaled onto, proportions kept; 0 prints each page on
  // its own paper.
  int folhaImpressao = 0;
  TJanelaVisualizacao janela;
  // A progress window while pages are drawn (only from the thread of a
  // widget application).
  bool mostrarProgresso = false;
  // PDF export: the page background (watermark overlays) drawn; pictures at
  // their own resolution (false: reduced to 96 dpi, a smaller file).
  bool pdfFundo = true;
  bool pdfImagensResolucaoTotal = true;

  // Shows the preview of the job; the default opens QPrintPreviewDialog.
  // Tests replace it so that no window opens.
  std::function<void(const TTrabalhoRelatorio&)> visualizador;

  void Adicionar(TDocumentoRelatorio documento);
  const std::vector<TDocumentoRelatorio>& Documentos() const { return documentos_; }
  std::vector<TDocumentoRelatorio>& Documentos() { return documentos_; }

  // The pages of the whole job, in order.
  std::vector<TPaginaRelatorio> Paginar() const;
  int TotalPaginas() const { return static_cast<int>(Paginar().size()); }

  // Draws every page on a paged device (a PDF writer or printer) whose
  // resolution is already 96 dpi.
  void Desenhar(QPagedPaintDevice& dispositivo) const;

  // The job as PDF bytes, with the document information and fonts embedded.
  std::string GerarPDF() const;
  // The PDF into a stream, or into a file written whole (temporary file and
  // rename; missing folders created). ERelatorio when it cannot be written.
  void GravarPDF(std::ostream& saida) const;
  void GravarPDF(const std::string& arquivo) const;

  // Prints on the named printer (empty: the default one); ERelatorio when
  // the printer does not exist. `mostrarDialogo` offers the print dialog.
  void Imprimir(const std::string& impressora, bool mostrarDialogo = false) const;
  // Prints on a printer already set up (tests use one in PDF mode).
  void Imprimir(QPrinter& impressora) const;
  // Preview through `visualizador`.
  void Visualizar() const;
  // Sets a preview dialog up as `janela` asks (the default preview uses it).
  void ConfigurarVisualizacao(QPrintPreviewDialog& dialogo) const;

 private:
  // Draws every page; `folha` (a Windows paper code, 0 for none) scales each
  // page onto that paper; `pdf` applies the PDF options.
  void Desenhar(QPagedPaintDevice& dispositivo, int folha, bool pdf) const;

  std::vector<TDocumentoRelatorio> documentos_;
};

// A preview window's size and place: most of the available area of the
// screen, centred on it, so a page is readable and the buttons stay within it.
QRect GeometriaDeVisualizacao(const QRect& disponivel);

// Adds the Title, Author, Subject, Keywords and Creator to a PDF made by
// Qt (an incremental update with a new Info dictionary); ERelatorio when the
// PDF's trailer cannot be found.
std::string AplicarMetadadosPDF(const std::string& pdf, const TMetadadosPDF& metadados);

}  // namespace vizu::relatorio
