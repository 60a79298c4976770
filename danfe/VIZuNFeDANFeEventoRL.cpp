// The event report on the report layer: a page header with the title, the
// note's and the event's boxes, the justification or the conditions of use
// by event kind, the correction as the summary, and the print-time footer.
#include "danfe/VIZuNFeDANFeEventoRL.h"

#include <QPainter>

#include <filesystem>

#include "danfe/VIZuDFeReportFortes.h"
#include "danfe/VIZuNFeDANFeRL.h"
#include "danfe/VIZuNFeDANFeRLClass.h"
#include "danfe/VIZuNFeDANFeRLDados.h"
#include "danfe/VIZuNFeDANFeRLTela.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

namespace {

using relatorio::TBanda;
using relatorio::TContextoBanda;
using relatorio::TPintor;
using namespace tela;

// Everything a page of the event report draws from; shared by its bands.
struct TEventoImpressao {
  // Filled once in Montar; every band captures the same shared object, so data, pictures and fonts
  // live as long as the document.
  TEventoDANFe dados;
  QImage logo;
  QImage marcaDagua;
  std::string sistema;
  std::string usuario;
  // Built once from the DANFE's form font; only valor and memo follow its bold setting, while
  // titulo and secao are always bold.
  QFont legenda, valor, titulo, secao, cabecalho, memo;
};

// A box with a small caption and its value.
void Campo(TTela& t, double x, double y, double w, double h, const char* legenda,
           const std::string& valor, const TEventoImpressao& e) {
  // The caption and value boxes are both inset 3 from each side and start 1 below the top; the
  // value box spans the full inner height h − 2.
  t.Caixa(x, y, w, h);
  t.Texto(x + 3, y + 1, w - 6, 10, legenda, e.legenda);
  t.Texto(x + 3, y + 1, w - 6, h - 2, valor, e.valor, kEsquerda | kBase);
}

// 127 high: 20 for the title and three 34-high field rows (122), plus 5; the party data is
// captured by value.
TBanda Parte(const char* titulo, const TParteEvento& parte,
             const std::shared_ptr<TEventoImpressao>& e) {
  // Each row's fields are fractions of the width that add up to 1: 0.7/0.3, then 0.5/0.3/0.2, then
  // 0.4/0.25/0.1/0.25.
  return {127, [titulo, parte, e](TPintor& p, const QRectF& r, const TContextoBanda&) {
            TTela t(p, r);
            const double w = r.width();
            t.Texto(0, 4, w, 14, titulo, e->secao);
            const double h = 34;
            Campo(t, 0, 20, w * 0.7, h, "NOME / RAZÃO SOCIAL", parte.Nome, *e);
            Campo(t, w * 0.7, 20, w * 0.3, h, "CNPJ / CPF", parte.CNPJCPF, *e);
            Campo(t, 0, 20 + h, w * 0.5, h, "ENDEREÇO", parte.Endereco, *e);
            Campo(t, w * 0.5, 20 + h, w * 0.3, h, "BAIRRO / DISTRITO", parte.Bairro, *e);
            Campo(t, w * 0.8, 20 + h, w * 0.2, h, "CEP", parte.CEP, *e);
            Campo(t, 0, 20 + 2 * h, w * 0.4, h, "MUNICÍPIO", parte.Municipio, *e);
            Campo(t, w * 0.4, 20 + 2 * h, w * 0.25, h, "FONE / FAX", parte.Fone, *e);
            Campo(t, w * 0.65, 20 + 2 * h, w * 0.1, h, "UF", parte.UF, *e);
            Campo(t, w * 0.75, 20 + 2 * h, w * 0.25, h, "INSCRIÇÃO ESTADUAL", parte.IE, *e);
          }};
}

}  // namespace

// The tallest part of a long text in one band: well under a page, so that
// each part fits under the page header.
constexpr double kAlturaParteTexto = 600;

relatorio::TDocumentoRelatorio TfrlDANFeEventoRL::Montar(TVIZuNFeDANFeRL& ADANFe,
                                                         const TInfEventoCollectionItem& FEventoNFe,
                                                         const TNFe* ANFe) {
  auto e = std::make_shared<TEventoImpressao>();
  e->dados = MontarEventoDANFe(FEventoNFe, ANFe);
  TDFeReportFortes::CarregarLogo(e->logo, ADANFe.Logo);
  // The error_code form of is_regular_file does not throw; any error counts as not a file and no
  // watermark is loaded.
  std::error_code ec;
  if (!ADANFe.MarcadAgua.empty() && std::filesystem::is_regular_file(ADANFe.MarcadAgua, ec)) {
    try {
      e->marcaDagua = relatorio::ImagemDeArquivo(ADANFe.MarcadAgua);
    } catch (const relatorio::ERelatorio&) {
      // A file that is not a picture leaves a null image, which skips the watermark below.
      e->marcaDagua = QImage();
    }
  }
  e->sistema = ADANFe.Sistema;
  e->usuario = LinhaUsuarioImpressao(ADANFe.Usuario, ADANFe.AgoraDaImpressao());
  const bool negrito = ADANFe.Fonte().Negrito;
  e->legenda = TDFeReportFortes::FonteForm(ADANFe, 5.5);
  e->valor = TDFeReportFortes::FonteForm(ADANFe, 8, negrito);
  e->titulo = TDFeReportFortes::FonteForm(ADANFe, 12, true);
  e->secao = TDFeReportFortes::FonteForm(ADANFe, 8, true);
  e->cabecalho = TDFeReportFortes::FonteForm(ADANFe, 7);
  e->memo = TDFeReportFortes::FonteForm(ADANFe, 8, negrito);
  const TEventoDANFe& d = e->dados;

  relatorio::TDocumentoRelatorio doc;
  doc.margens = TDFeReportFortes::AjustarMargem(ADANFe);
  // Memo text is drawn 8 in from each side, so it is measured at the usable width minus 16 to
  // match what is drawn.
  const double largura = LarguraUtil(relatorio::TOrientacao::Retrato, doc.margens);
  const double larguraMemo = largura - 16;

  // The 94-high box leaves 4 below it; with a logo (80×66 at 4,14) the text starts at 88, without
  // one at 8, and always ends 8 from the right.
  doc.cabecalhoPagina = TBanda{98, [e](TPintor& p, const QRectF& r, const TContextoBanda&) {
    TTela t(p, r);
    const double w = r.width();
    t.Caixa(0, 0, w, 94);
    const bool comLogo = !e->logo.isNull();
    if (comLogo) p.Imagem(t.R(4, 14, 80, 66), e->logo);
    const double x = comLogo ? 88 : 8;
    const double lw = w - x - 8;
    t.Texto(x, 12, lw, 24, e->dados.Titulo, e->titulo, kCentroH | kTopo);
    t.Texto(x, 44, lw, 14,
            "Não possui valor fiscal. Simples representação do evento indicado abaixo.",
            e->cabecalho, kCentroH | kTopo);
    t.Texto(x, 60, lw, 14, "CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA.", e->cabecalho,
            kCentroH | kTopo);
  }};

  // The title bands printed once, stacked in their order.
  std::vector<TBanda> titulos;
  // The four fields on the left end at 350; the key field spans that width below them and the bar
  // code box takes w − 350 on the right.
  titulos.push_back({98, [e](TPintor& p, const QRectF& r, const TContextoBanda&) {
    TTela t(p, r);
    const double w = r.width();
    const auto& d = e->dados;
    t.Texto(0, 4, w, 14, "NOTA FISCAL ELETRÔNICA", e->secao);
    Campo(t, 0, 20, 60, 34, "MODELO", d.Modelo, *e);
    Campo(t, 60, 20, 60, 34, "SÉRIE", d.Serie, *e);
    Campo(t, 120, 20, 110, 34, "NÚMERO", d.Numero, *e);
    Campo(t, 230, 20, 120, 34, "MÊS / ANO DA EMISSÃO", d.MesAno, *e);
    Campo(t, 0, 54, 350, 40, "CHAVE DE ACESSO", d.ChaveFormatada, *e);
    t.Caixa(350, 20, w - 350, 74);
    const std::string digitos = SomenteDigitos(d.Chave);
    // Only the key's digits are encoded, and Code 128 set C needs an even count of them.
    if (!digitos.empty() && digitos.size() % 2 == 0) {
      p.CodigoBarras128C(t.R(368, 26, w - 386, 62), digitos);
    }
  }});
  // 20 for the title plus three 30-high rows, plus 1.
  titulos.push_back({111, [e](TPintor& p, const QRectF& r, const TContextoBanda&) {
    TTela t(p, r);
    const double w = r.width();
    const auto& d = e->dados;
    t.Texto(0, 4, w, 14, d.Titulo, e->secao);
    const double h = 30;
    Campo(t, 0, 20, w * 0.15, h, "ORGAO", d.Orgao, *e);
    Campo(t, w * 0.15, 20, w * 0.35, h, "AMBIENTE", d.Ambiente, *e);
    Campo(t, w * 0.5, 20, w * 0.25, h, "DATA / HORA DO EVENTO", d.DataHoraEvento, *e);
    Campo(t, w * 0.75, 20, w * 0.25, h, "EVENTO", d.Evento, *e);
    Campo(t, 0, 20 + h, w * 0.3, h, "DESCRIÇÃO DO EVENTO", d.DescricaoEvento, *e);
    // Who registered the event, also when no note goes with it.
    Campo(t, w * 0.3, 20 + h, w * 0.2, h, "CNPJ / CPF DO AUTOR", d.Autor, *e);
    Campo(t, w * 0.5, 20 + h, w * 0.25, h, "SEQUÊNCIA DO EVENTO", d.Sequencia, *e);
    Campo(t, w * 0.75, 20 + h, w * 0.25, h, "VERSÃO DO EVENTO", d.Versao, *e);
    Campo(t, 0, 20 + 2 * h, w * 0.5, h, "STATUS", d.Status, *e);
    Campo(t, w * 0.5, 20 + 2 * h, w * 0.25, h, "PROTOCOLO", d.Protocolo, *e);
    Campo(t, w * 0.75, 20 + 2 * h, w * 0.25, h, "DATA / HORA DO REGISTRO", d.DataHoraRegistro,
          *e);
  }});
  // The bands after the note's and the event's boxes follow each other over
  // as many pages as they take; a long justification or correction is cut
  // into parts a page holds, so that nothing of it is lost.
  std::vector<TBanda> corpo;
  // DividirEmPartes cuts the text into pieces each measuring at most kAlturaParteTexto at the memo
  // width; an empty result still gives one empty piece, so the band with its heading and box is
  // printed.
  const auto partes = [&](const std::string& texto) {
    std::vector<std::string> r = DividirEmPartes(texto, [&](const std::string& s) {
      return Altura(s, e->memo, larguraMemo) <= kAlturaParteTexto;
    });
    if (r.empty()) r.push_back({});
    return r;
  };
  if (d.JustificativaVisivel) {
    bool primeira = true;
    for (const std::string& parte : partes(d.Justificativa)) {
      // At least 14 high, so an empty justification still gets a one-line box.
      const double memo = std::max(14.0, Altura(parte, e->memo, larguraMemo));
      const double topo = primeira ? 20 : 0;
      // Only the first piece carries the heading, so it is 24 + memo + 4 high and at least 47;
      // later pieces have no heading (topo 0) and are memo + 10. A 14-high memo gives max(47, 42)
      // = 47.
      corpo.push_back({primeira ? std::max(47.0, 24 + memo + 4) : memo + 10,
                       [e, memo, topo, parte](TPintor& p, const QRectF& r, const TContextoBanda&) {
                         TTela t(p, r);
                         if (topo > 0) t.Texto(0, 4, r.width(), 14, "JUSTIFICATIVA", e->secao);
                         t.Caixa(0, topo, r.width(), memo + 6);
                         t.Memo(8, topo + 3, r.width() - 16, memo, parte, e->memo);
                       }});
      primeira = false;
    }
  }
  if (d.ComNota) {
    corpo.push_back(Parte("EMITENTE", d.Emitente, e));
    corpo.push_back(Parte("DESTINATÁRIO / REMETENTE", d.Destinatario, e));
  }
  if (d.CondicoesVisivel) {
    const double memo = Altura(d.Condicoes, e->memo, larguraMemo);
    // The conditions are one band, not cut into pieces, and at least 223 high; the "CORREÇÃO"
    // caption in its bottom 16 heads the correction bands that come next in the details.
    corpo.push_back({std::max(223.0, 24 + memo + 22),
                       [e, memo](TPintor& p, const QRectF& r, const TContextoBanda&) {
                         TTela t(p, r);
                         t.Texto(0, 4, r.width(), 14, e->dados.LegendaCondicoes, e->secao);
                         t.Memo(8, 22, r.width() - 16, memo + 2, e->dados.Condicoes, e->memo);
                         if (e->dados.LegendaCorrecaoVisivel) {
                           t.Texto(0, r.height() - 16, r.width(), 14, "CORREÇÃO", e->secao);
                         }
                       }});
  }
  double alturaTitulos = 0;
  for (const auto& b : titulos) alturaTitulos += b.altura;
  // The title bands become one band; each gets its own rectangle, so every one draws from local
  // coordinates starting at 0.
  doc.titulo = TBanda{alturaTitulos, [titulos](TPintor& p, const QRectF& r,
                                               const TContextoBanda& ctx) {
    double y = r.top();
    for (const auto& b : titulos) {
      b.desenhar(p, QRectF(r.left(), y, r.width(), b.altura), ctx);
      y += b.altura;
    }
  }};
  if (d.CorrecaoVisivel) {
    bool primeira = true;
    for (const std::string& parte : partes(d.Correcao)) {
      const double memo = Altura(parte, e->memo, larguraMemo);
      // The first correction piece is at least 71 high; each piece gets memo + 12, enough for its
      // memo + 8 box and a gap.
      corpo.push_back({primeira ? std::max(71.0, memo + 12) : memo + 12,
                       [e, memo, parte](TPintor& p, const QRectF& r, const TContextoBanda&) {
                         TTela t(p, r);
                         t.Caixa(0, 0, r.width(), memo + 8);
                         t.Memo(8, 4, r.width() - 16, memo + 2, parte, e->memo);
                       }});
      primeira = false;
    }
  }
  doc.detalhes = std::move(corpo);
  doc.rodape = TBanda{12, [e](TPintor& p, const QRectF& r, const TContextoBanda&) {
    TTela t(p, r);
    const QFont f = e->cabecalho;
    // The user and print time take the left half; the system name goes right-aligned in the right
    // half.
    t.Texto(0, 0, r.width() / 2, 12, e->usuario, f);
    t.Texto(r.width() / 2, 0, r.width() / 2, 12, e->sistema, f, kDireita | kTopo);
  }};
  // The background picture, centred on the page behind the bands.
  if (!e->marcaDagua.isNull()) {
    // The previous header drawing is kept and called after the picture, so the header draws on top
    // of it.
    auto desenho = doc.cabecalhoPagina->desenhar;
    doc.cabecalhoPagina->desenhar = [e, desenho](TPintor& p, const QRectF& r,
                                                 const TContextoBanda& ctx) {
      QPainter& painter = p.Painter();
      painter.save();
      // The picture lies 400 below the header's top, far outside its 98 height, so clipping is
      // turned off while it is drawn; save/restore puts the clipping back for the header.
      painter.setClipping(false);
      // 353 × 245, centred across the band's width.
      p.Imagem(QRectF(r.left() + (r.width() - 353) / 2, r.top() + 400, 353, 245), e->marcaDagua);
      painter.restore();
      desenho(p, r, ctx);
    };
  }
  return doc;
}

namespace {

// Shared by printing and both PDF outputs; only the PDF paths set the title and keywords, and only
// when the note belongs to the event.
relatorio::TTrabalhoRelatorio Trabalho(TVIZuNFeDANFeRL& ADANFe,
                                       const TInfEventoCollectionItem& FEventoNFe,
                                       const TNFe* ANFe, bool pdf) {
  relatorio::TTrabalhoRelatorio trabalho;
  TDFeReportFortes::AjustarReport(trabalho, ADANFe);
  trabalho.metadados.criador = "Projeto VIZu (Componente NF-e)";
  trabalho.metadados.autor = ADANFe.Sistema;
  // A note of another key says nothing of this event, not even its title.
  if (pdf && ANFe && EhNotaDoEvento(*ANFe, FEventoNFe.InfEvento)) {
    const TInformacoesPDF info = InformacoesPDFNota("Evento", *ANFe, true);
    trabalho.metadados.titulo = info.Titulo;
    trabalho.metadados.palavrasChave = info.PalavrasChave;
  }
  trabalho.Adicionar(TfrlDANFeEventoRL::Montar(ADANFe, FEventoNFe, ANFe));
  return trabalho;
}

}  // namespace

void TfrlDANFeEventoRL::Imprimir(TVIZuNFeDANFeRL& ADANFe,
                                 const TInfEventoCollectionItem& FEventoNFe, const TNFe* ANFe) {
  // Printing passes false, so the job carries no title or keywords from the note.
  ADANFe.Enviar(Trabalho(ADANFe, FEventoNFe, ANFe, false));
}

void TfrlDANFeEventoRL::SalvarPDF(TVIZuNFeDANFeRL& ADANFe,
                                  const TInfEventoCollectionItem& FEventoNFe,
                                  const std::string& AFile, const TNFe* ANFe) {
  // The name is passed through AjustarFiltroPDF before the PDF is written.
  const std::string arquivo = TDFeReportFortes::AjustarFiltroPDF(ADANFe, AFile);
  Trabalho(ADANFe, FEventoNFe, ANFe, true).GravarPDF(arquivo);
}

void TfrlDANFeEventoRL::SalvarPDF(TVIZuNFeDANFeRL& ADANFe,
                                  const TInfEventoCollectionItem& FEventoNFe,
                                  std::ostream& AStream, const TNFe* ANFe) {
  // The same job as the file version, written to the stream with no file name to adjust.
  Trabalho(ADANFe, FEventoNFe, ANFe, true).GravarPDF(AStream);
}

}  // namespace vizu
