// The control screen's reports: rows copied out of the queries first, so a
// report stays the same while the screen's queries move on; bands drawn on
// the report layer; the same content written as HTML for the export.
#include "app/fiscal/URelatoriosControle.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLocale>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "app/data/UDados.h"
#include "app/fiscal/UTelasFiscais.h"
#include "app/shell/UDialogos.h"
#include "document/fscNFe.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

namespace {

using relatorio::Fonte;
using relatorio::TBanda;
using relatorio::TContextoBanda;
using relatorio::TDocumentoRelatorio;
using relatorio::TPintor;
using relatorio::TTrabalhoRelatorio;

// Each flag pairs a horizontal edge with vertical centring, so the text of every cell sits at
// mid-height in its band whatever the band's height.
constexpr int kEsquerda = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kCentro = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr int kDireita = Qt::AlignRight | Qt::AlignVCenter;

// The HTML export repeats these three colours as hex values in its style sheet, so a change here
// has to be made there as well to keep the two outputs alike.
const QColor kMarrom(0x80, 0x00, 0x00);
const QColor kCinzaTitulo(0x80, 0x80, 0x80);
const QColor kCinzaGrupo(0xF4, 0xF4, 0xF4);

// Two decimals in Brazilian conventions: 1234.5 becomes "1.234,50". Both the printed amounts and
// the HTML amounts go through this.
QString Valor(double v) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2); }

// The field comes back trimmed; when the query throws EVIZuDados, the field is returned empty and
// the report still builds.
QString Campo(const TConsulta& q, const char* nome) {
  try {
    return q.Texto(QString::fromLatin1(nome)).trimmed();
  } catch (const EVIZuDados&) {
    return {};  // an empty query: nothing to print
  }
}

// An invalid date gives an empty string, so a missing date prints as a blank cell rather than as
// text.
QString DataTexto(const QDateTime& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// Text painted in a colour of its own.
void TextoCor(TPintor& p, const QRectF& r, const QString& t, const QFont& f, int alinhamento, const QColor& cor) {
  // save and restore around the font and pen change keep this colour from leaking into the next
  // TPintor call on the same painter.
  QPainter& pt = p.Painter();
  pt.save();
  pt.setFont(f);
  pt.setPen(cor);
  pt.drawText(r, alinhamento | Qt::TextSingleLine, t);
  pt.restore();
}

// Every value taken from the data passes through this before it goes into the HTML, so a name
// holding "<" or "&" cannot break the markup.
QString Esc(const QString& t) { return t.toHtmlEscaped(); }

// Columns of the list: left edge and width as fractions of the band.
struct TColunaLista {
  // x and largura are fractions of the band's width; the seven entries run from 0.00 to 1.00
  // without gaps or overlaps.
  double x, largura;
  int alinhamento;
};
// The order matches the texts of the detail band: number, date, client, CPF/CNPJ, status, key,
// value. The total band also uses index 6, so the value column has to stay last.
constexpr TColunaLista kColunas[] = {{0.00, 0.07, kEsquerda}, {0.07, 0.09, kEsquerda}, {0.16, 0.30, kEsquerda},
                                     {0.46, 0.12, kCentro},   {0.58, 0.05, kCentro},   {0.63, 0.27, kCentro},
                                     {0.90, 0.10, kDireita}};

// The cell is inset by 2 px on each side. For a band 1000 px wide that starts at 0, column 2 has
// left = 160 + 2 = 162 and width = 300 - 4 = 296.
QRectF RetColuna(const QRectF& r, int i) {
  return {r.left() + r.width() * kColunas[i].x + 2, r.top(), r.width() * kColunas[i].largura - 4, r.height()};
}

}  // namespace

// The issuer's fields are copied once into a plain struct, so the report does not depend on where
// the issuer query stands later; a field that fails to read comes back empty through Campo.
TEmitenteRelatorio EmitenteDoRelatorio(const TConsulta& e) {
  TEmitenteRelatorio r;
  r.Nome = Campo(e, "Nome");
  r.Endereco = Campo(e, "Endereco");
  r.Numero = Campo(e, "Numero");
  r.Fone = Campo(e, "Fone");
  r.Cnpj = Campo(e, "Cnpj");
  r.IE = Campo(e, "IE");
  r.Bairro = Campo(e, "Bairro");
  r.Municipio = Campo(e, "Municipio");
  r.UF = Campo(e, "UF");
  return r;
}

double TGrupoNotasRelatorio::Total() const {
  // Cents add exactly; the sum of doubles would drift on long lists.
  long long centavos = 0;
  // Each value is rounded to whole cents before it is added. For example, 0.1 and 0.2 give 10 + 20
  // = 30 cents, returned as 0.30 rather than 0.30000000000000004.
  for (const TLinhaNotaRelatorio& l : linhas) centavos += static_cast<long long>(std::llround(l.Valor * 100.0));
  return static_cast<double>(centavos) / 100.0;
}

TRelatorioNotasFiscais::TRelatorioNotasFiscais(TConsulta& notas, const TConsulta& emitente, QString di, QString df)
    : FEmitente(EmitenteDoRelatorio(emitente)), FDi(std::move(di)), FDf(std::move(df)) {
  // The cursor's row is saved so that, after the full scan below, the screen's query is left on
  // the row the user had.
  const int atual = notas.Atual();
  // Maps a status to its group's index in FGrupos. Groups follow the order in which each status
  // first appears, not a sorted order, and rows keep the query's order inside their group.
  std::map<QString, std::size_t> indice;
  for (notas.Primeiro(); !notas.Eof(); notas.Proximo()) {
    TLinhaNotaRelatorio l;
    l.numNota = notas.Texto("numNota");
    l.dtEmissao = DataTexto(notas.DataHora("dtEmissao"));
    l.Cliente = notas.Texto("Cliente");
    l.cpfCNPJ = notas.Texto("cpfCNPJ");
    l.Status = notas.Texto("Status");
    l.descStatus = notas.Texto("descStatus");
    l.chaveNfe = notas.Texto("chaveNfe");
    // A voided number carries no value, whatever its row held before it
    // was voided.
    l.Valor = l.Status.trimmed() == QLatin1String("102") ? 0.0 : notas.Real("Valor");
    // emplace inserts only for a status not seen yet, otherwise it returns the existing index. A
    // new group takes its description from its first row. The key is Status as read, untrimmed.
    auto [it, novo] = indice.emplace(l.Status, FGrupos.size());
    if (novo) FGrupos.push_back({l.Status, l.descStatus, {}});
    FGrupos[it->second].linhas.push_back(std::move(l));
  }
  // Returns the query to the row saved above.
  notas.IrPara(atual);
}

// Builds one landscape document: a page header, then for each group a heading band, one band per
// note and a total band, plus a footer on every page.
TTrabalhoRelatorio TRelatorioNotasFiscais::Trabalho() const {
  TDocumentoRelatorio doc;
  doc.orientacao = relatorio::TOrientacao::Paisagem;
  // The lambdas capture copies of the issuer and the period, so the job returned stays usable
  // after this report object is gone.
  const TEmitenteRelatorio e = FEmitente;
  const QString di = FDi, df = FDf;
  // The header band is 150 px tall. It holds a 26 px title strip, four text lines at 32, 52, 72
  // and 92 px, and a double rule at 116 and 120 px, all within the band.
  doc.cabecalhoPagina = TBanda{150.0, [e, di, df](TPintor& p, const QRectF& r, const TContextoBanda&) {
    const QRectF titulo(r.left(), r.top(), r.width(), 26);
    p.Caixa(titulo, 0.0, kCinzaTitulo);
    TextoCor(p, titulo, QStringLiteral("MOVIMENTO DAS NOTAS FISCAIS"), Fonte(12, true), kCentro, Qt::white);
    const QFont f = Fonte(9);
    const double x = r.left(), w = r.width();
    double y = r.top() + 32;
    p.Texto(QRectF(x, y, w, 18), QStringLiteral("Nome / Razão Social : ") + e.Nome, f, kEsquerda, false);
    y += 20;
    p.Texto(QRectF(x, y, w * 0.6, 18), QStringLiteral("Endereço : ") + e.Endereco, f, kEsquerda, false);
    p.Texto(QRectF(x + w * 0.6, y, w * 0.4, 18), QStringLiteral("Número : ") + e.Numero, f, kEsquerda, false);
    y += 20;
    p.Texto(QRectF(x, y, w * 0.6, 18), QStringLiteral("Fone : ") + e.Fone, f, kEsquerda, false);
    p.Texto(QRectF(x + w * 0.6, y, w * 0.4, 18), QStringLiteral("CNPJ : ") + e.Cnpj, f, kEsquerda, false);
    y += 20;
    // The label takes 80 px. The start date sits at x+80 and the end date at x+190, with a 10 px
    // gap between them.
    p.Texto(QRectF(x, y, 80, 18), QStringLiteral("Período : "), f, kEsquerda, false);
    p.Texto(QRectF(x + 80, y, 100, 18), di, f, kCentro, false);
    p.Texto(QRectF(x + 190, y, 100, 18), df, f, kCentro, false);
    y += 24;
    p.Linha(QPointF(x, y), QPointF(x + w, y));
    p.Linha(QPointF(x, y + 4), QPointF(x + w, y + 4));
  }};
  for (const TGrupoNotasRelatorio& g : FGrupos) {
    const QString desc = g.descStatus;
    // Heading band, 22 px tall, shaded, with the group's description in the group colour.
    doc.detalhes.push_back(TBanda{22.0, [desc](TPintor& p, const QRectF& r, const TContextoBanda&) {
      p.Caixa(r, 0.0, kCinzaGrupo);
      TextoCor(p, r.adjusted(4, 0, -4, 0), desc, Fonte(10, true), kEsquerda, kMarrom);
    }});
    for (const TLinhaNotaRelatorio& l : g.linhas) {
      // One 18 px band per note. It captures its row by value, so later changes to FGrupos do not
      // touch what is printed.
      doc.detalhes.push_back(TBanda{18.0, [l](TPintor& p, const QRectF& r, const TContextoBanda&) {
        const QFont f = Fonte(8);
        const QString textos[] = {l.numNota, l.dtEmissao, l.Cliente, l.cpfCNPJ, l.Status, l.chaveNfe, Valor(l.Valor)};
        // The bound of 7 must match both the textos array and kColunas.
        for (int i = 0; i < 7; ++i) p.Texto(RetColuna(r, i), textos[i], f, kColunas[i].alinhamento, false);
      }});
    }
    // The group's total is worked out once, while the job is built, and captured as finished text.
    const QString total = Valor(g.Total());
    doc.detalhes.push_back(TBanda{24.0, [total](TPintor& p, const QRectF& r, const TContextoBanda&) {
      const QFont f = Fonte(9, true);
      // The label spans 88% of the width and is right-aligned, so it ends just before the value
      // column, which starts at 0.90.
      p.Texto(QRectF(r.left(), r.top(), r.width() * 0.88, r.height()), QStringLiteral("TOTAL  >>>>>  "), f,
              kDireita, false);
      p.Texto(RetColuna(r, 6), total, f, kDireita, false);
    }});
  }
  // Printed at the issuer's state's time, as the notes listed are dated.
  const QString impresso =
      DataHoraQt(DataHoraAtualNaUF(e.UF.toStdString())).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
  // The timestamp is taken once, when the job is built, so every page shows the same time; the
  // page number comes from the band context of each page.
  doc.rodape = TBanda{22.0, [impresso](TPintor& p, const QRectF& r, const TContextoBanda& c) {
    p.Linha(r.topLeft(), r.topRight());
    const QFont f = Fonte(8);
    p.Texto(QRectF(r.left(), r.top() + 3, r.width() / 2, 16), impresso, f, kEsquerda, false);
    p.Texto(QRectF(r.left() + r.width() / 2, r.top() + 3, r.width() / 2, 16),
            QStringLiteral("Page ") + QString::number(c.pagina), f, kDireita, false);
  }};
  TTrabalhoRelatorio t;
  // Only the title changes from report to report; the other metadata fields are fixed strings.
  t.metadados = MetadadosExportacaoPDF(QStringLiteral("MOVIMENTO DAS NOTAS FISCAIS"));
  t.Adicionar(std::move(doc));
  return t;
}

// Mirrors the printed layout: the same header lines, a group row spanning all seven columns, and a
// total row whose label spans the first six.
QString TRelatorioNotasFiscais::Html() const {
  QString h = QStringLiteral(
      "<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>MOVIMENTO DAS NOTAS FISCAIS</title>"
      "<style>body{font-family:Arial,sans-serif;width:1060px}table{width:100%;border-collapse:collapse}"
      ".titulo{background:#808080;color:#fff;font-weight:bold;text-align:center}"
      ".grupo{background:#F4F4F4;color:#800000;font-weight:bold}.total{font-weight:bold;text-align:right}"
      ".c{text-align:center}.d{text-align:right}</style></head><body>\n");
  h += QStringLiteral("<div class=\"titulo\">MOVIMENTO DAS NOTAS FISCAIS</div>\n");
  // The multi-argument arg fills %1 to %7 in a single pass, so a "%" inside an escaped value is
  // not substituted again.
  h += QStringLiteral("<p>Nome / Razão Social : %1<br>Endereço : %2 Número : %3<br>Fone : %4 CNPJ : %5<br>"
                      "Período : %6 %7</p><hr><hr>\n<table>\n")
           .arg(Esc(FEmitente.Nome), Esc(FEmitente.Endereco), Esc(FEmitente.Numero), Esc(FEmitente.Fone),
                Esc(FEmitente.Cnpj), Esc(FDi), Esc(FDf));
  for (const TGrupoNotasRelatorio& g : FGrupos) {
    h += QStringLiteral("<tr><td colspan=\"7\" class=\"grupo\">%1</td></tr>\n").arg(Esc(g.descStatus));
    for (const TLinhaNotaRelatorio& l : g.linhas) {
      h += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td class=\"c\">%4</td><td class=\"c\">%5</td>"
                          "<td class=\"c\">%6</td><td class=\"d\">%7</td></tr>\n")
               .arg(Esc(l.numNota), Esc(l.dtEmissao), Esc(l.Cliente), Esc(l.cpfCNPJ), Esc(l.Status),
                    Esc(l.chaveNfe), Valor(l.Valor));
    }
    h += QStringLiteral("<tr><td colspan=\"6\" class=\"total\">TOTAL  &gt;&gt;&gt;&gt;&gt;  </td>"
                        "<td class=\"total\">%1</td></tr>\n")
             .arg(Valor(g.Total()));
  }
  h += QStringLiteral("</table></body></html>\n");
  return h;
}

// Reads the letter's fields from the current row of c. The date is read through DataHora; the text
// fields go through Campo, which gives an empty value on failure.
TRelatorioCartaCorrecao::TRelatorioCartaCorrecao(const TConsulta& c, const TConsulta& emitente)
    : FEmitente(EmitenteDoRelatorio(emitente)) {
  FData = DataTexto(c.DataHora("Data"));
  FNumeroNfe = Campo(c, "NumeroNfe");
  FChave = Campo(c, "chave");
  FCorrecao = Campo(c, "Correcao");
  FSequencia = Campo(c, "sequencia");
  FStatus = Campo(c, "Status");
  FMotivo = Campo(c, "Motivo");
  FProtocolo = Campo(c, "Protocolo");
}

TTrabalhoRelatorio TRelatorioCartaCorrecao::Trabalho() const {
  TDocumentoRelatorio doc;
  // The whole report is copied into the band's capture, so the job does not refer back to this
  // object.
  const TRelatorioCartaCorrecao d = *this;
  // The letter's whole text (up to 1000 characters): its box, and the band,
  // grow with it. Measured a little narrower than drawn, so that no line of
  // it is cut.
  const double larguraTexto =
      relatorio::kLarguraA4 - relatorio::MmParaPx(doc.margens.Esquerda + doc.margens.Direita) - 20 - 150;
  // The box is never shorter than 100 px. Text needing 60 px gets 100 px, and text needing 230.4
  // px gets 231 px.
  const double alturaCorrecao =
      std::max(100.0, std::ceil(relatorio::AlturaTexto(FCorrecao, Fonte(10), larguraTexto - 4)));
  // The band's fixed 460 px holds the title, the issuer lines, the rules and the return lines; the
  // measured height of the correction is added on top of that.
  doc.cabecalhoPagina = TBanda{460.0 + alturaCorrecao, [d, alturaCorrecao](TPintor& p, const QRectF& r,
                                                                          const TContextoBanda&) {
    const TEmitenteRelatorio& e = d.FEmitente;
    const QFont f = Fonte(10), n = Fonte(10, true);
    const double x = r.left() + 10, w = r.width() - 20;
    p.Caixa(r);
    double y = r.top() + 10;
    // Puts the label in a 150 px column and the value, top-aligned, in the rest of the width; each
    // call moves y down by 24 px.
    auto linha = [&](const QString& rotulo, const QString& valor, const QFont& fv) {
      p.Texto(QRectF(x, y, 150, 20), rotulo, f, kEsquerda, false);
      p.Texto(QRectF(x + 150, y, w - 150, 40), valor, fv, Qt::AlignLeft | Qt::AlignTop, true);
      y += 24;
    };
    p.Texto(QRectF(x, y, w, 26), QStringLiteral("Carta de Correção Eletrônica"), Fonte(14, true), kCentro, false);
    y += 36;
    p.Texto(QRectF(x, y, w, 20), e.Nome, n, kEsquerda, false);
    y += 24;
    linha(QStringLiteral("CNPJ :"), e.Cnpj, f);
    linha(QStringLiteral("I.E.:"), e.IE, f);
    linha(QStringLiteral("Endereço :"),
          e.Endereco + ", " + e.Numero + " - " + e.Bairro + " - " + e.Municipio + " - " + e.UF, f);
    linha(QStringLiteral("Data :"), d.FData, f);
    linha(QStringLiteral("Número da Nota"), d.FNumeroNfe, n);
    linha(QStringLiteral("Chave de Acesso"), d.FChave, n);
    y += 6;
    p.Linha(QPointF(x, y), QPointF(x + w, y));
    p.Texto(QRectF(x, y + 4, w, 20), QStringLiteral("Dados da Correção"), n, kEsquerda, false);
    y += 28;
    p.Linha(QPointF(x, y), QPointF(x + w, y));
    y += 6;
    p.Texto(QRectF(x, y, 150, 20), QStringLiteral("Correção :"), f, kEsquerda, false);
    // The correction gets a box of the measured height, and y then moves past it plus 4 px.
    p.Texto(QRectF(x + 150, y, w - 150, alturaCorrecao), d.FCorrecao, f, Qt::AlignLeft | Qt::AlignTop, true);
    y += alturaCorrecao + 4;
    linha(QStringLiteral("Sequência :"), d.FSequencia, f);
    y += 6;
    p.Linha(QPointF(x, y), QPointF(x + w, y));
    p.Texto(QRectF(x, y + 4, w, 20), QStringLiteral("Retorno da Correção"), n, kEsquerda, false);
    y += 28;
    p.Linha(QPointF(x, y), QPointF(x + w, y));
    y += 6;
    linha(QStringLiteral("Status :"), d.FStatus, f);
    linha(QStringLiteral("Motivo : "), d.FMotivo, f);
    linha(QStringLiteral("Protocolo :"), d.FProtocolo, n);
  }};
  TTrabalhoRelatorio t;
  t.metadados = MetadadosExportacaoPDF(QStringLiteral("Carta de Correção Eletrônica"));
  t.Adicionar(std::move(doc));
  return t;
}

// Built from two strings, each with its own numbering from %1, so the placeholders of the second
// string start again at %1.
QString TRelatorioCartaCorrecao::Html() const {
  const TEmitenteRelatorio& e = FEmitente;
  return QStringLiteral(
             "<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>Carta de Correção "
             "Eletrônica</title></head><body style=\"font-family:Arial,sans-serif;width:760px\">\n"
             "<h2>Carta de Correção Eletrônica</h2>\n<p><b>%1</b><br>CNPJ : %2<br>I.E.: %3<br>Endereço : %4, %5 - "
             "%6 - %7 - %8</p>\n<p>Data : %9<br>")
             .arg(Esc(e.Nome), Esc(e.Cnpj), Esc(e.IE), Esc(e.Endereco), Esc(e.Numero), Esc(e.Bairro),
                  Esc(e.Municipio), Esc(e.UF), Esc(FData)) +
         QStringLiteral("Número da Nota <b>%1</b><br>Chave de Acesso <b>%2</b></p>\n<hr><b>Dados da Correção</b><hr>"
                        "\n<p>Correção : %3<br>Sequência : %4</p>\n<hr><b>Retorno da Correção</b><hr>\n"
                        "<p>Status : %5<br>Motivo : %6<br>Protocolo : <b>%7</b></p>\n</body></html>\n")
             .arg(Esc(FNumeroNfe), Esc(FChave), Esc(FCorrecao), Esc(FSequencia), Esc(FStatus), Esc(FMotivo),
                  Esc(FProtocolo));
}

// Only the title depends on the report; the author, creator and subject are fixed strings.
relatorio::TMetadadosPDF MetadadosExportacaoPDF(const QString& titulo) {
  relatorio::TMetadadosPDF m;
  m.titulo = titulo.toStdString();
  m.autor = "FastReport";
  m.criador = "FastReport";
  m.assunto = "FastReport PDF export";
  return m;
}

// QSaveFile writes to a temporary file and puts it in place only on commit, so a failed or short
// write leaves any existing file as it was and throws ERelatorio naming the file.
void GravarHtmlRelatorio(const QString& html, const std::string& arquivo) {
  QSaveFile f(QString::fromStdString(arquivo));
  const QByteArray bytes = html.toUtf8();
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    throw relatorio::ERelatorio("Não foi possível gravar o arquivo " + arquivo);
  }
}

namespace {

// A function-local static, built on first use. While it is empty, VisualizarRelatorio opens the
// built-in window.
TVisualizadorRelatorio& VisualizadorInstalado() {
  static TVisualizadorRelatorio v;
  return v;
}

// The folder the export chooser opens in: that of the last export, or the
// user's folder before the first one.
QString& PastaDaUltimaExportacao() {
  // Kept in memory only, for as long as the program runs.
  static QString pasta;
  return pasta;
}

// `nome`, when given, is offered in that folder.
QString EscolherArquivoExportacao(const QString& titulo, const QString& filtro, const QString& nome = {}) {
  // Starts in the remembered folder, or the user's folder. Only a non-empty choice updates the
  // remembered folder, so cancelling keeps the folder as it was.
  QString inicial = PastaDaUltimaExportacao().isEmpty() ? PastaDoUsuario() : PastaDaUltimaExportacao();
  if (!nome.isEmpty()) inicial = QDir(inicial).filePath(nome);
  const QString arquivo = Dialogos().EscolherArquivoSalvar(titulo, inicial, filtro);
  if (!arquivo.isEmpty()) PastaDaUltimaExportacao() = QFileInfo(arquivo).absolutePath();
  return arquivo;
}

// The name the PDF export offers: the report's own, else its title made a
// file name.
QString NomeDoPDF(const TRelatorioParaVisualizar& r) {
  if (!r.arquivoPDF.isEmpty()) return r.arquivoPDF;
  QString nome = r.titulo.trimmed();
  // Characters not allowed in file names become "-", so "Entradas/Saídas" is offered as
  // "Entradas-Saídas.pdf". A blank title gives no name, and then only the folder is offered.
  nome.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("-"));
  return nome.isEmpty() ? QString() : nome + QStringLiteral(".pdf");
}

// The preview window: the pages, and the commands to print and export.
void JanelaDeVisualizacao(TRelatorioParaVisualizar& r) {
  // The Qt application has to exist before any widget below is created.
  relatorio::GarantirAplicacaoQt();
  QDialog janela;
  janela.setWindowTitle(r.titulo);
  // Sized from the screen it opens on, never a fixed size that puts the
  // buttons below a small screen.
  const QScreen* tela = QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->screen()
                                                                : QGuiApplication::primaryScreen();
  // availableGeometry leaves out the taskbars, so the computed window fits the usable area of the
  // screen it opens on.
  if (tela != nullptr) janela.setGeometry(relatorio::GeometriaDeVisualizacao(tela->availableGeometry()));
  QPrinter impressora(QPrinter::HighResolution);
  // The orientation follows the first document of the job; a job with no documents gets portrait.
  impressora.setPageOrientation(r.trabalho.Documentos().empty() ||
                                        r.trabalho.Documentos().front().orientacao == relatorio::TOrientacao::Retrato
                                    ? QPageLayout::Portrait
                                    : QPageLayout::Landscape);
  // The window is the parent of the preview and of every button, so they are deleted along with
  // it.
  auto* previa = new QPrintPreviewWidget(&impressora, &janela);
  previa->setObjectName(QStringLiteral("previa"));
  // The page as wide as the window: a whole page in view is too small to
  // read on a laptop's screen. The zoom buttons change it from there.
  previa->fitToWidth();
  // The whole job is painted again each time the preview needs its pages. r is captured by
  // reference, and it outlives the window because this function returns only after the window
  // closes.
  QObject::connect(previa, &QPrintPreviewWidget::paintRequested, [&r](QPrinter* p) { r.trabalho.Imprimir(*p); });
  auto* largura = new QPushButton(QStringLiteral("Ajustar à largura"), &janela);
  auto* ampliar = new QPushButton(QStringLiteral("Ampliar"), &janela);
  auto* reduzir = new QPushButton(QStringLiteral("Reduzir"), &janela);
  ampliar->setShortcut(QKeySequence::ZoomIn);
  reduzir->setShortcut(QKeySequence::ZoomOut);
  // Each click zooms in or out by a factor of 1.25 from the current zoom.
  constexpr qreal kPassoZoom = 1.25;
  QObject::connect(largura, &QPushButton::clicked, previa, &QPrintPreviewWidget::fitToWidth);
  QObject::connect(ampliar, &QPushButton::clicked, previa, [previa] { previa->zoomIn(kPassoZoom); });
  QObject::connect(reduzir, &QPushButton::clicked, previa, [previa] { previa->zoomOut(kPassoZoom); });
  auto* imprimir = new QPushButton(QStringLiteral("Imprimir"), &janela);
  auto* pdf = new QPushButton(QStringLiteral("Exportar PDF"), &janela);
  auto* html = new QPushButton(QStringLiteral("Exportar HTML"), &janela);
  auto* fechar = new QPushButton(QStringLiteral("Fechar"), &janela);
  // Any std::exception thrown while printing or exporting is shown as an error message instead of
  // escaping the button's slot.
  auto tentar = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      Dialogos().Mensagem({QString::fromUtf8(e.what()), QStringLiteral("Atenção"), TTipoDialogo::Erro, mbOk});
    }
  };
  QObject::connect(imprimir, &QPushButton::clicked, [&] {
    tentar([&] {
      QPrinter p(QPrinter::HighResolution);
      // The dialog gets a printer of its own, separate from the preview's; if the user cancels the
      // choice, nothing is printed.
      if (Dialogos().EscolherImpressora(p)) r.trabalho.Imprimir(p);
    });
  });
  QObject::connect(pdf, &QPushButton::clicked, [&] {
    tentar([&] {
      const QString a = EscolherArquivoExportacao(QStringLiteral("Exportar PDF"), QStringLiteral("PDF (*.pdf)"),
                                                NomeDoPDF(r));
      // An empty path means the user cancelled, and nothing is written.
      if (!a.isEmpty()) r.trabalho.GravarPDF(a.toStdString());
    });
  });
  QObject::connect(html, &QPushButton::clicked, [&] {
    tentar([&] {
      // Unlike the PDF export, the HTML export offers no default file name.
      const QString a = EscolherArquivoExportacao(QStringLiteral("Exportar HTML"),
                                                QStringLiteral("HTML (*.html *.htm)"));
      if (!a.isEmpty()) GravarHtmlRelatorio(r.html, a.toStdString());
    });
  });
  QObject::connect(fechar, &QPushButton::clicked, &janela, &QDialog::accept);
  // The button is hidden when the report has no HTML; VisualizarDANFE passes an empty one.
  html->setVisible(!r.html.isEmpty());
  auto* botoes = new QHBoxLayout;
  for (QPushButton* b : {imprimir, pdf, html}) botoes->addWidget(b);
  botoes->addStretch();
  for (QPushButton* b : {largura, ampliar, reduzir}) botoes->addWidget(b);
  botoes->addStretch();
  botoes->addWidget(fechar);
  auto* layout = new QVBoxLayout(&janela);
  layout->addWidget(previa);
  layout->addLayout(botoes);
  ExecutarModal(janela);
}

}  // namespace

// Only the digits of the ID are kept. An ID with no digits gives an empty name, so the export
// offers no default name.
QString NomePDFDaNota(const TNFe& nota) {
  const std::string chave = SomenteDigitos(nota.infNFe.ID);
  return chave.empty() ? QString() : QString::fromStdString(chave) + QStringLiteral("-nfe.pdf");
}

// The title comes from the job's metadata, with "DANFE" when that is empty; the HTML is empty, so
// the HTML button is hidden.
void VisualizarDANFE(const relatorio::TTrabalhoRelatorio& trabalho, const QString& arquivoPDF) {
  TRelatorioParaVisualizar r{trabalho, QString(), QString::fromStdString(trabalho.metadados.titulo), arquivoPDF};
  if (r.titulo.isEmpty()) r.titulo = QStringLiteral("DANFE");
  VisualizarRelatorio(r);
}

// Returns the viewer that was installed before, so the caller can put it back. Installing an empty
// function brings back the built-in window.
TVisualizadorRelatorio InstalarVisualizadorRelatorio(TVisualizadorRelatorio visualizador) {
  TVisualizadorRelatorio anterior = std::move(VisualizadorInstalado());
  VisualizadorInstalado() = std::move(visualizador);
  return anterior;
}

void VisualizarRelatorio(TRelatorioParaVisualizar& relatorio) {
  // An installed viewer takes the report in place of the built-in window.
  if (VisualizadorInstalado()) {
    VisualizadorInstalado()(relatorio);
    return;
  }
  JanelaDeVisualizacao(relatorio);
}

}  // namespace vizu
