// Report layer on QPainter: band layout over A4 pages, drawing primitives and
// the outputs (PDF through QPdfWriter, printer through QPrinter, preview
// through QPrintPreviewDialog). Units are logical pixels at 96 dpi.
#include "danfe/VIZuRelatorio.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QScreen>
#include <QThread>
#include <QToolBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "danfe/VIZuCodigoBarras.h"

namespace vizu::relatorio {

namespace {

// Flags used only for measuring; drawing passes its own alignment.
constexpr int kAlinhamentoPadrao = Qt::AlignLeft | Qt::AlignTop;

QString DeUtf8(std::string_view t) {
  return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

// A 96-dpi surface for measuring text the way the 96-dpi devices draw it.
const QImage& SuperficieDeMedida() {
  // 96 pixels per inch is about 3779.5 dots per metre, rounded to 3780, so measured sizes match
  // what the 96-dpi layout draws.
  static const QImage imagem = [] {
    QImage i(1, 1, QImage::Format_ARGB32);
    i.setDotsPerMeterX(static_cast<int>(kPixelsPorPolegada / 0.0254 + 0.5));
    i.setDotsPerMeterY(static_cast<int>(kPixelsPorPolegada / 0.0254 + 0.5));
    return i;
  }();
  return imagem;
}

// Margins are zero here because Paginar already offsets every band by the document's margins.
QPageLayout LayoutA4(TOrientacao o) {
  return QPageLayout(QPageSize(QPageSize::A4),
                     o == TOrientacao::Paisagem ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// A document's own paper size is always portrait; its orientation field is used only for A4.
QPageLayout LayoutPagina(const TPaginaRelatorio& p) {
  if (!p.papelMm) return LayoutA4(p.orientacao);
  return QPageLayout(QPageSize(*p.papelMm, QPageSize::Millimeter), QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

// An existing application must be a GUI one, or it throws. With none, a QApplication is created
// once and kept for the rest of the process; argc and argv are static because Qt keeps referring
// to them.
void GarantirAplicacaoQt() {
  if (QCoreApplication::instance()) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      throw ERelatorio("A impressão exige uma aplicação gráfica (QGuiApplication)");
    return;
  }
  // Without a display (servers, CI) Qt draws off screen.
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // The last argument 0 keeps any QT_QPA_PLATFORM the environment already set.
  if ((!display || !*display) && (!wayland || !*wayland)) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char nome[] = "vizu";
  static char* argv[] = {nome, nullptr};
  static QApplication* aplicacao = new QApplication(argc, argv);
  (void)aplicacao;
}

QFont Fonte(double pontos, bool negrito, const char* familia, bool italico) {
  QFont f(QString::fromLatin1(familia));
  f.setPointSizeF(pontos);
  f.setBold(negrito);
  f.setItalic(italico);
  f.setStyleStrategy(QFont::PreferOutline);
  return f;
}

QImage ImagemDeArquivo(const std::string& caminho) {
  // The error_code overload makes an unreadable path raise this exception instead of a filesystem
  // error.
  std::error_code ec;
  if (caminho.empty() || !std::filesystem::is_regular_file(caminho, ec))
    throw ERelatorio("Arquivo de imagem não encontrado: \"" + caminho + "\"");
  QImage imagem;
  if (!imagem.load(QString::fromStdString(caminho)))
    throw ERelatorio("Arquivo de imagem inválido: \"" + caminho + "\"");
  return imagem;
}

QImage ImagemDeBytes(std::string_view bytes) {
  QImage imagem;
  // The length is capped at the largest int, the type loadFromData takes; empty input throws
  // without trying to load.
  if (bytes.empty() ||
      !imagem.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                           static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7fffffff))))
    throw ERelatorio("Os dados informados não são uma imagem válida");
  return imagem;
}

double AlturaTexto(const QString& texto, const QFont& fonte, double largura) {
  // Empty text measures 0, not one line's height; the 1e9 height lets the width alone decide the
  // wrapping.
  if (texto.isEmpty()) return 0.0;
  QFontMetricsF m(fonte, &SuperficieDeMedida());
  return m.boundingRect(QRectF(0, 0, largura, 1e9), kAlinhamentoPadrao | Qt::TextWordWrap, texto)
      .height();
}

// ---- primitives

void TPintor::Texto(const QRectF& r, const QString& texto, const QFont& fonte, int alinhamento,
                    bool quebrar) {
  p_.save();
  // The clip intersects the band clip set in Desenhar, so text never spills out of its own
  // rectangle or its band.
  p_.setClipRect(r, Qt::IntersectClip);
  p_.setFont(fonte);
  p_.setPen(Qt::black);
  p_.drawText(r, alinhamento | (quebrar ? int(Qt::TextWordWrap) : 0), texto);
  p_.restore();
}

void TPintor::Texto(const QRectF& r, std::string_view utf8, const QFont& fonte, int alinhamento,
                    bool quebrar) {
  Texto(r, DeUtf8(utf8), fonte, alinhamento, quebrar);
}

void TPintor::Linha(const QPointF& a, const QPointF& b, double espessura) {
  p_.save();
  p_.setPen(QPen(Qt::black, espessura));
  p_.drawLine(a, b);
  p_.restore();
}

void TPintor::Caixa(const QRectF& r, double espessura, std::optional<QColor> preenchimento) {
  p_.save();
  if (preenchimento) p_.fillRect(r, *preenchimento);
  // A thickness of 0 only fills, which is how TTela::Fundo paints backgrounds without a border.
  if (espessura > 0) {
    p_.setPen(QPen(Qt::black, espessura));
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(r);
  }
  p_.restore();
}

void TPintor::Imagem(const QRectF& r, const QImage& imagem, bool manterProporcao) {
  if (imagem.isNull() || r.width() <= 0 || r.height() <= 0) return;
  QRectF alvo = r;
  if (manterProporcao) {
    // Example: a 200×100 image in a 100×100 box scales by 0.5 to 100×50 and is centred 25 pixels
    // down.
    const double escala =
        std::min(r.width() / imagem.width(), r.height() / imagem.height());
    const QSizeF tamanho(imagem.width() * escala, imagem.height() * escala);
    alvo = QRectF(r.center().x() - tamanho.width() / 2, r.center().y() - tamanho.height() / 2,
                  tamanho.width(), tamanho.height());
  }
  // Image pixels allowed per layout pixel. A larger image is scaled down to exactly that before
  // drawing: at 96 the ratio is 1, so a 300×150 logo in a 100×50 target is drawn as 100×50. A
  // value of 0 or less leaves images as they are.
  const double limite = resolucaoImagens / kPixelsPorPolegada;
  if (limite > 0 && (imagem.width() > alvo.width() * limite || imagem.height() > alvo.height() * limite)) {
    const QSize reduzida(std::max(1, static_cast<int>(alvo.width() * limite + 0.5)),
                         std::max(1, static_cast<int>(alvo.height() * limite + 0.5)));
    p_.drawImage(alvo, imagem.scaled(reduzida, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return;
  }
  p_.drawImage(alvo, imagem);
}

void TPintor::CodigoBarras128C(const QRectF& r, std::string_view digitos) {
  const std::vector<int> larguras = ModulosCode128C(digitos);
  int modulos = 0;
  for (int w : larguras) modulos += w;
  // Ten modules of quiet zone on each side, inside the rectangle.
  constexpr int kZonaDeSilencio = 10;
  // Example: 100 modules plus 20 of quiet zone in a 240-pixel rectangle give 2 pixels per module.
  const double modulo = r.width() / (modulos + 2 * kZonaDeSilencio);
  p_.save();
  p_.fillRect(r, Qt::white);
  p_.setPen(Qt::NoPen);
  p_.setBrush(Qt::black);
  double x = r.left() + kZonaDeSilencio * modulo;
  for (std::size_t i = 0; i < larguras.size(); ++i) {
    const double w = larguras[i] * modulo;
    // Widths alternate bar and space starting with a bar, so only even indexes are painted.
    if (i % 2 == 0) p_.drawRect(QRectF(x, r.top(), w, r.height()));
    x += w;
  }
  p_.restore();
}

void TPintor::QRCode(const QRectF& r, std::string_view texto) {
  const TMatrizQR m = CodificarQR(texto, 1);
  // The symbol is square and centred, sized by the shorter side, on a white square.
  const double lado = std::min(r.width(), r.height());
  const double modulo = lado / m.lado;
  const QPointF origem(r.center().x() - lado / 2, r.center().y() - lado / 2);
  p_.save();
  p_.fillRect(QRectF(origem, QSizeF(lado, lado)), Qt::white);
  p_.setPen(Qt::NoPen);
  p_.setBrush(Qt::black);
  for (int y = 0; y < m.lado; ++y)
    for (int x = 0; x < m.lado; ++x)
      if (m.Escuro(x, y))
        p_.drawRect(QRectF(origem.x() + x * modulo, origem.y() + y * modulo, modulo, modulo));
  p_.restore();
}

// ---- layout

void TTrabalhoRelatorio::Adicionar(TDocumentoRelatorio documento) {
  documentos_.push_back(std::move(documento));
}

// Documents are laid out one after another into one page list. Page numbers restart with each
// document, while paginaTrabalho counts across the whole job.
std::vector<TPaginaRelatorio> TTrabalhoRelatorio::Paginar() const {
  std::vector<TPaginaRelatorio> paginas;
  for (std::size_t d = 0; d < documentos_.size(); ++d) {
    const TDocumentoRelatorio& doc = documentos_[d];
    const bool paisagem = doc.orientacao == TOrientacao::Paisagem;
    // Landscape swaps the A4 sides; a document with its own paper uses it as given.
    const double larguraPagina = doc.papelMm ? MmParaPx(doc.papelMm->width())
                                 : paisagem  ? kAlturaA4
                                             : kLarguraA4;
    const double alturaPagina = doc.papelMm ? MmParaPx(doc.papelMm->height())
                                : paisagem  ? kLarguraA4
                                            : kAlturaA4;
    const double x0 = MmParaPx(doc.margens.Esquerda);
    const double y0 = MmParaPx(doc.margens.Superior);
    const double largura =
        std::max(0.0, larguraPagina - x0 - MmParaPx(doc.margens.Direita));
    const double altura =
        std::max(0.0, alturaPagina - y0 - MmParaPx(doc.margens.Inferior));
    const double alturaRodape = doc.rodape ? std::max(0.0, doc.rodape->altura) : 0.0;
    // The footer's height is kept free at the bottom of every page, and detail bands stop there.
    const double limite = std::max(0.0, altura - alturaRodape);
    const std::size_t primeira = paginas.size();

    double y = 0;
    bool conteudo = false;       // anything but the page header on this page
    bool colunasNaPagina = false;
    // A band that passes the limit is given only the visible part as its rectangle, so it is cut
    // off; y still advances by the full height, which makes the next band open a new page.
    auto colocar = [&](const TBanda& b, TTipoBanda tipo, int linha) {
      const double h = std::max(0.0, b.altura);
      const double visivel = std::max(0.0, std::min(h, limite - y));
      TBandaPosicionada p;
      p.banda = &b;
      p.retangulo = QRectF(x0, y0 + y, largura, y + h > limite ? visivel : h);
      p.contexto.tipo = tipo;
      p.contexto.documento = static_cast<int>(d);
      p.contexto.linha = linha;
      paginas.back().bandas.push_back(p);
      y += h;
    };
    // Each new page starts with the page header; conteudo stays false, so a header alone does not
    // count as content.
    auto novaPagina = [&] {
      TPaginaRelatorio p;
      p.documento = static_cast<int>(d);
      p.orientacao = doc.orientacao;
      p.papelMm = doc.papelMm;
      paginas.push_back(std::move(p));
      y = 0;
      conteudo = false;
      colunasNaPagina = false;
      if (doc.cabecalhoPagina) colocar(*doc.cabecalhoPagina, TTipoBanda::CabecalhoPagina, -1);
    };

    novaPagina();
    if (doc.titulo) {
      colocar(*doc.titulo, TTipoBanda::Titulo, -1);
      conteudo = true;
    }
    const double alturaColunas =
        doc.cabecalhoColunas ? std::max(0.0, doc.cabecalhoColunas->altura) : 0.0;
    for (std::size_t i = 0; i < doc.detalhes.size(); ++i) {
      const TBanda& det = doc.detalhes[i];
      // A page without the column header yet needs room for it as well, so the header never sits
      // alone at a page's foot.
      const double precisa = std::max(0.0, det.altura) + (colunasNaPagina ? 0.0 : alturaColunas);
      // Breaking only when the page already has content keeps a band too tall for any page on the
      // current page, clipped, instead of opening empty pages.
      if (y + precisa > limite && conteudo) novaPagina();
      if (!colunasNaPagina && doc.cabecalhoColunas) {
        colocar(*doc.cabecalhoColunas, TTipoBanda::CabecalhoColunas, -1);
        colunasNaPagina = true;
      }
      colocar(det, TTipoBanda::Detalhe, static_cast<int>(i));
      conteudo = true;
    }
    if (doc.sumario) {
      if (y + std::max(0.0, doc.sumario->altura) > limite && conteudo) novaPagina();
      colocar(*doc.sumario, TTipoBanda::Sumario, -1);
    }
    // The count is known only after the last page, so the page numbers and totals are filled in
    // this second pass.
    const int total = static_cast<int>(paginas.size() - primeira);
    for (std::size_t k = primeira; k < paginas.size(); ++k) {
      if (doc.rodape) {
        TBandaPosicionada p;
        p.banda = &*doc.rodape;
        p.retangulo = QRectF(x0, y0 + limite, largura, alturaRodape);
        p.contexto.tipo = TTipoBanda::Rodape;
        p.contexto.documento = static_cast<int>(d);
        paginas[k].bandas.push_back(p);
      }
      for (TBandaPosicionada& b : paginas[k].bandas) {
        b.contexto.pagina = static_cast<int>(k - primeira) + 1;
        b.contexto.totalPaginas = total;
        b.contexto.paginaTrabalho = static_cast<int>(k) + 1;
      }
    }
  }
  return paginas;
}

// ---- outputs

void TTrabalhoRelatorio::Desenhar(QPagedPaintDevice& dispositivo) const { Desenhar(dispositivo, 0, false); }

void TTrabalhoRelatorio::Desenhar(QPagedPaintDevice& dispositivo, int folha, bool pdf) const {
  GarantirAplicacaoQt();
  const std::vector<TPaginaRelatorio> paginas = Paginar();
  if (paginas.empty()) throw ERelatorio("Nenhuma página para imprimir");
  // The paper of a page: its own, or the sheet it is scaled onto (turned
  // like the page).
  const QPageSize::PageSizeId idFolha = folha > 0 ? QPageSize::id(folha) : QPageSize::Custom;
  auto papel = [idFolha](const TPaginaRelatorio& p) {
    const QPageLayout proprio = LayoutPagina(p);
    if (idFolha == QPageSize::Custom) return proprio;
    const QSizeF tamanho = proprio.fullRectPoints().size();
    // The sheet is turned landscape when the page is wider than tall.
    return QPageLayout(QPageSize(idFolha),
                       tamanho.width() > tamanho.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  };
  // A progress window only where widgets may be made: the thread of a
  // widget application.
  std::unique_ptr<QProgressDialog> progresso;
  // The dialog needs widgets, so it appears only in a widget application and on its main thread.
  if (mostrarProgresso && qobject_cast<QApplication*>(QCoreApplication::instance()) &&
      QThread::currentThread() == QCoreApplication::instance()->thread()) {
    progresso = std::make_unique<QProgressDialog>(QStringLiteral("Gerando as páginas do relatório..."), QString(),
                                                  0, static_cast<int>(paginas.size()));
    progresso->setWindowModality(Qt::ApplicationModal);
    // Jobs shorter than half a second never show the window.
    progresso->setMinimumDuration(500);
  }
  // The first page's layout must be set before begin, which opens that page; later pages set
  // theirs before newPage.
  dispositivo.setPageLayout(papel(paginas.front()));
  QPainter painter;
  if (!painter.begin(&dispositivo)) throw ERelatorio("Não foi possível iniciar a impressão");
  // Devices of another resolution draw the same logical pixels.
  const double escala = dispositivo.logicalDpiX() / kPixelsPorPolegada;
  constexpr double kPxPorPonto = kPixelsPorPolegada / 72.0;
  for (std::size_t k = 0; k < paginas.size(); ++k) {
    if (progresso) progresso->setValue(static_cast<int>(k));
    const QPageLayout layout = papel(paginas[k]);
    if (k > 0) {
      dispositivo.setPageLayout(layout);
      dispositivo.newPage();
    }
    // A page on another sheet: scaled to fit it, proportions kept, centred.
    double fator = 1.0;
    QPointF deslocamento;
    if (idFolha != QPageSize::Custom) {
      const QSizeF pagina = LayoutPagina(paginas[k]).fullRectPoints().size() * kPxPorPonto;
      const QSizeF destino = layout.fullRectPoints().size() * kPxPorPonto;
      // Example: a 100×200 page on a 200×200 sheet gets factor 1 and is shifted 50 to the right to
      // centre it.
      fator = std::min(destino.width() / pagina.width(), destino.height() / pagina.height());
      deslocamento = QPointF((destino.width() - pagina.width() * fator) / 2,
                             (destino.height() - pagina.height() * fator) / 2);
    }
    for (const TBandaPosicionada& b : paginas[k].bandas) {
      // Bands without a drawing function or with no visible height are skipped.
      if (!b.banda->desenhar || b.retangulo.height() <= 0) continue;
      painter.save();
      // The order matters: device scale first, then the centring shift in sheet pixels, then the
      // page's fit, so the clip and band rectangles stay in layout pixels.
      painter.scale(escala, escala);
      painter.translate(deslocamento);
      painter.scale(fator, fator);
      painter.setClipRect(b.retangulo);
      TPintor pintor(painter);
      TContextoBanda contexto = b.contexto;
      // The PDF background and the image resolution cap apply only to PDF output; printing and
      // preview draw images at full size.
      if (pdf) {
        contexto.fundo = pdfFundo;
        if (!pdfImagensResolucaoTotal) pintor.resolucaoImagens = kPixelsPorPolegada;
      }
      b.banda->desenhar(pintor, b.retangulo, contexto);
      painter.restore();
    }
  }
  painter.end();
}

std::string TTrabalhoRelatorio::GerarPDF() const {
  GarantirAplicacaoQt();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The writer lives only in this block, so it is finished with the buffer before the bytes are
    // read.
    QPdfWriter escritor(&buffer);
    // At 96 dpi the device's logical resolution equals the layout's, so Desenhar scales by 1.
    escritor.setResolution(static_cast<int>(kPixelsPorPolegada));
    escritor.setTitle(DeUtf8(metadados.titulo));
    escritor.setCreator(DeUtf8(metadados.criador));
    Desenhar(escritor, 0, true);
  }
  const QByteArray& bytes = buffer.data();
  // Qt's PDF is then extended with an information dictionary by an appended update.
  return AplicarMetadadosPDF(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                             metadados);
}

void TTrabalhoRelatorio::GravarPDF(std::ostream& saida) const {
  const std::string pdf = GerarPDF();
  saida.write(pdf.data(), static_cast<std::streamsize>(pdf.size()));
  if (!saida) throw ERelatorio("Não foi possível gravar o PDF no fluxo informado");
}

void TTrabalhoRelatorio::GravarPDF(const std::string& arquivo) const {
  namespace fs = std::filesystem;
  const std::string pdf = GerarPDF();
  const fs::path destino(arquivo);
  std::error_code ec;
  // A failure to create the folder is reported here, before anything is written.
  if (destino.has_parent_path()) fs::create_directories(destino.parent_path(), ec);
  if (ec) throw ERelatorio("Não foi possível criar a pasta de \"" + arquivo + "\": " + ec.message());
  std::random_device rd;
  // The PDF is written to a randomly named file beside the destination and renamed onto it, so the
  // destination is replaced only after the whole PDF is on disk; a failed write removes the
  // temporary file.
  const fs::path temporario =
      destino.string() + ".tmp" + std::to_string(rd()) + std::to_string(rd());
  {
    std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
    f.write(pdf.data(), static_cast<std::streamsize>(pdf.size()));
    f.close();
    if (!f) {
      fs::remove(temporario, ec);
      throw ERelatorio("Não foi possível gravar o arquivo \"" + arquivo + "\"");
    }
  }
  fs::rename(temporario, destino, ec);
  if (ec) {
    std::error_code ignorado;
    fs::remove(temporario, ignorado);
    throw ERelatorio("Não foi possível gravar o arquivo \"" + arquivo + "\": " + ec.message());
  }
}

void TTrabalhoRelatorio::Imprimir(QPrinter& impressora) const {
  // Resolution is set to 96 so the copy count and paper come from the printer while drawing stays
  // in layout pixels.
  impressora.setResolution(static_cast<int>(kPixelsPorPolegada));
  impressora.setCopyCount(std::max(1, copias));
  impressora.setDocName(DeUtf8(metadados.titulo));
  impressora.setCreator(DeUtf8(metadados.criador));
  Desenhar(impressora, folhaImpressao, false);
}

void TTrabalhoRelatorio::Imprimir(const std::string& impressora, bool mostrarDialogo) const {
  GarantirAplicacaoQt();
  // An empty name selects the default printer.
  const QPrinterInfo info = impressora.empty()
                                ? QPrinterInfo::defaultPrinter()
                                : QPrinterInfo::printerInfo(QString::fromStdString(impressora));
  if (info.isNull())
    throw ERelatorio(impressora.empty() ? std::string("Nenhuma impressora padrão disponível")
                                        : "Impressora \"" + impressora + "\" não encontrada");
  QPrinter printer(info, QPrinter::HighResolution);
  // Set before the dialog so the dialog shows the requested copies.
  printer.setCopyCount(std::max(1, copias));
  if (mostrarDialogo) {
    QPrintDialog dialogo(&printer);
    // A cancelled dialog returns quietly, with nothing printed and no exception.
    if (dialogo.exec() != QDialog::Accepted) return;
  }
  Imprimir(printer);
}

void TTrabalhoRelatorio::Visualizar() const {
  // A custom viewer, when set, replaces the Qt preview entirely.
  if (visualizador) {
    visualizador(*this);
    return;
  }
  GarantirAplicacaoQt();
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog dialogo(&printer);
  ConfigurarVisualizacao(dialogo);
  // The preview draws inside its own events: a progress window there would
  // process them again in the middle of its drawing.
  TTrabalhoRelatorio semProgresso = *this;
  semProgresso.mostrarProgresso = false;
  QObject::connect(&dialogo, &QPrintPreviewDialog::paintRequested,
                   [&semProgresso](QPrinter* p) { semProgresso.Imprimir(*p); });
  dialogo.exec();
}

QRect GeometriaDeVisualizacao(const QRect& disponivel) {
  // Example: an available 1920×1040 area gives a 1728×936 window centred on it.
  QRect r(QPoint(0, 0), QSize(disponivel.width() * 9 / 10, disponivel.height() * 9 / 10));
  r.moveCenter(disponivel.center());
  return r;
}

void TTrabalhoRelatorio::ConfigurarVisualizacao(QPrintPreviewDialog& dialogo) const {
  // As on Windows, the title-bar buttons come with the system menu only
  // (Qt itself adds the menu to any button).
  Qt::WindowFlags botoes = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  // Close, minimise, maximise and help buttons are added only together with the system menu.
  if (janela.menuSistema) {
    botoes |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (janela.minimizar) botoes |= Qt::WindowMinimizeButtonHint;
    if (janela.maximizar) botoes |= Qt::WindowMaximizeButtonHint;
    if (janela.ajuda) botoes |= Qt::WindowContextHelpButtonHint;
  }
  dialogo.setWindowFlags(botoes);
  // Qt's own size is a strip with a thumbnail: most of the screen instead,
  // centred, so a page is readable and the window stays within the screen.
  if (const QScreen* tela = QGuiApplication::primaryScreen())
    dialogo.setGeometry(GeometriaDeVisualizacao(tela->availableGeometry()));
  for (QToolBar* barra : dialogo.findChildren<QToolBar*>())
    barra->setToolButtonStyle(janela.legendasBotoes ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
  QPrintPreviewWidget* previa = dialogo.findChild<QPrintPreviewWidget*>();
  // Without the preview widget the zoom is left as Qt sets it.
  if (!previa) return;
  switch (janela.zoom) {
    case TZoomVisualizacao::Padrao:
      previa->setZoomFactor(1.0);
      break;
    case TZoomVisualizacao::PaginaInteira:
      previa->fitInView();
      break;
    case TZoomVisualizacao::LarguraPagina:
      previa->fitToWidth();
      break;
    case TZoomVisualizacao::VariasPaginas:
      previa->setAllPagesViewMode();
      break;
  }
}

// ---- PDF document information

namespace {

// A PDF text string: UTF-16BE with a byte-order mark, as hex.
std::string TextoPDF(const std::string& utf8) {
  // Each UTF-16 unit becomes four hex digits, so characters outside the basic plane come out as
  // surrogate pairs; "Aé" gives <FEFF004100E9>.
  const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  std::string r = "<FEFF";
  char buf[8];
  for (QChar c : s) {
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c.unicode()));
    r += buf;
  }
  return r + ">";
}

// Returns the first unsigned number after the key, searching from desde and skipping spaces and
// line breaks; -1 if the key is missing or no digit follows.
long NumeroApos(const std::string& texto, std::size_t desde, const std::string& chave) {
  const std::size_t p = texto.find(chave, desde);
  if (p == std::string::npos) return -1;
  std::size_t i = p + chave.size();
  while (i < texto.size() && (texto[i] == ' ' || texto[i] == '\r' || texto[i] == '\n')) ++i;
  long n = 0;
  bool algum = false;
  while (i < texto.size() && texto[i] >= '0' && texto[i] <= '9') {
    n = n * 10 + (texto[i] - '0');
    algum = true;
    ++i;
  }
  return algum ? n : -1;
}

}  // namespace

// Adds an incremental update: a new Info object numbered with the old /Size, a one-entry
// cross-reference section, and a trailer whose /Prev points to the previous one. Example: /Size 12
// makes object 12, and the new trailer says /Size 13.
std::string AplicarMetadadosPDF(const std::string& pdf, const TMetadadosPDF& m) {
  const std::size_t trailer = pdf.rfind("trailer");
  const std::size_t startxref = pdf.rfind("startxref");
  // Only the last trailer and startxref are used, and startxref must follow the trailer.
  if (trailer == std::string::npos || startxref == std::string::npos || startxref < trailer)
    throw ERelatorio("PDF sem trailer: não foi possível gravar as informações do documento");
  const long tamanho = NumeroApos(pdf, trailer, "/Size");
  const long raiz = NumeroApos(pdf, trailer, "/Root");
  const long anterior = NumeroApos(pdf, startxref, "startxref");
  if (tamanho <= 0 || raiz <= 0 || anterior < 0)
    throw ERelatorio("PDF sem trailer: não foi possível gravar as informações do documento");

  std::string r = pdf;
  // The new object must start on its own line.
  if (!r.empty() && r.back() != '\n') r += '\n';
  const std::size_t offsetObjeto = r.size();
  r += std::to_string(tamanho) + " 0 obj\n<<\n";
  r += "/Title " + TextoPDF(m.titulo) + "\n";
  r += "/Author " + TextoPDF(m.autor) + "\n";
  r += "/Subject " + TextoPDF(m.assunto) + "\n";
  r += "/Keywords " + TextoPDF(m.palavrasChave) + "\n";
  r += "/Creator " + TextoPDF(m.criador) + "\n";
  r += "/Producer " + TextoPDF(m.criador) + "\n";
  r += ">>\nendobj\n";
  const std::size_t offsetXref = r.size();
  char entrada[32];
  // Each cross-reference entry is a fixed 20 bytes: a 10-digit offset, a 5-digit generation
  // number, the in-use flag n, and CR LF.
  std::snprintf(entrada, sizeof entrada, "%010zu 00000 n\r\n", offsetObjeto);
  r += "xref\n" + std::to_string(tamanho) + " 1\n" + entrada;
  r += "trailer\n<<\n/Size " + std::to_string(tamanho + 1) + "\n/Root " + std::to_string(raiz) +
       " 0 R\n/Info " + std::to_string(tamanho) + " 0 R\n/Prev " + std::to_string(anterior) +
       "\n>>\nstartxref\n" + std::to_string(offsetXref) + "\n%%EOF\n";
  return r;
}

}  // namespace vizu::relatorio
