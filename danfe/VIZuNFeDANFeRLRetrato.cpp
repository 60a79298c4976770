// The portrait DANFE form: blocks at the layout's 96-dpi positions inside a
// 742-pixel line, laid out over pages here (stub and footers on page 1 only,
// the issuer header and item header on every page, the continuation box
// after the last item).
#include "danfe/VIZuNFeDANFeRLRetrato.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "danfe/VIZuDFeReportFortes.h"
#include "danfe/VIZuNFeDANFeRLTela.h"
#include "danfe/VIZuNFeDANFeRLClass.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {

namespace {

using relatorio::TContextoBanda;
using relatorio::TPintor;
using namespace tela;

// Light grey fill behind the cancelled/denied band and the contingency warning.
const QColor kCinzaAviso(229, 229, 229);


}  // namespace

// Caption type at 7 pixels; the other helpers below give the bold 8-pixel section titles, the
// value type sized and weighted by the component's font settings, the 8-pixel item type, and the
// additional-data type.
QFont TfrlDANFeRLRetrato::FonteLegenda() const {
  return TDFeReportFortes::FonteForm(*fpDANFe, PixelsParaPontos(7));
}
QFont TfrlDANFeRLRetrato::FonteTitulo() const {
  return TDFeReportFortes::FonteForm(*fpDANFe, PixelsParaPontos(8), true);
}
QFont TfrlDANFeRLRetrato::FonteValor() const {
  return TDFeReportFortes::FonteForm(*fpDANFe, fpDANFe->Fonte().TamanhoFonteDemaisCampos,
                                     fpDANFe->Fonte().Negrito);
}
QFont TfrlDANFeRLRetrato::FonteItem() const {
  return TDFeReportFortes::FonteForm(*fpDANFe, PixelsParaPontos(8));
}
QFont TfrlDANFeRLRetrato::FonteInformacoes() const {
  return TDFeReportFortes::FonteForm(*fpDANFe,
                                     fpDANFe->Fonte().TamanhoFonteInformacoesComplementares);
}

// Fills the state that the blocks read: row heights, logo, watermark, fId, value columns, the
// page-1 additional text, its continuation, and the item count. Montar calls it after setting fFx,
// because the additional text is measured at 458 * fFx.
void TfrlDANFeRLRetrato::Preparar() {
  const TNFe& nfe = *fpNFe;
  TVIZuNFeDANFeRL& d = *fpDANFe;
  // Rows of the boxes are never lower than 20 pixels.
  fH = std::max(d.AltLinhaComun, 20);
  // A spacing below 13 gives 12; 13 or more is used as it is.
  fAlturaLinhaItem = d.EspacoEntreProdutos < 13 ? 12 : d.EspacoEntreProdutos;
  TDFeReportFortes::CarregarLogo(fLogo, d.Logo);
  std::error_code ec;
  // The error_code overload makes a missing or unreadable path count as "not a regular file"
  // rather than throw.
  if (!d.MarcadAgua.empty() && std::filesystem::is_regular_file(d.MarcadAgua, ec)) {
    try {
      fMarcaDagua = relatorio::ImagemDeArquivo(d.MarcadAgua);
    } catch (const relatorio::ERelatorio&) {
      fMarcaDagua = QImage();  // a watermark that does not decode is skipped
    }
  }
  std::string contingencia;
  // A contingency key is made only for contingency or FS-DA emission and only when a component is
  // attached; otherwise an empty string is passed on.
  if (nfe.Ide.tpEmis == teContingencia || nfe.Ide.tpEmis == teFSDA) {
    if (auto* componente = d.NFeComponente()) contingencia = componente->GerarChaveContingencia(nfe);
  }
  fId = MontarIdentificacaoDANFe(nfe, d.Cancelada, d.Protocolo, contingencia, Forma());

  // Value columns: the discount column is shown by the component's rule.
  fDescontoVisivel = d.ManterColunaDesconto(nfe.Total.ICMSTot.vDesc.ToDouble());
  // Portrait defaults for quantity, unit value and total, with their dividers at 404 and 455,
  // passed to MontarColunasValores together with the discount flag.
  TColunasValores padrao;
  padrao.Quantidade = {359, 45};
  padrao.ValorUnitario = {405, 50};
  padrao.Total = {455, 52};
  padrao.DivisorUnitario = 404;
  padrao.DivisorTotal = 455;
  fColunas = MontarColunasValores(fDescontoVisivel, 359, 553, padrao);

  // Additional data: as many whole words as fit the memo on page 1.
  const std::string texto = QuebrasParaLF(d.ManterInformacoesDadosAdicionais(nfe));
  const QFont fonte = FonteInformacoes();
  // A growing box stops at three fifths of the page: a taller one would
  // leave page 1 no room, and its rest goes to the continuation box rather
  // than off the page.
  const double maximo =
      d.ExpandirDadosAdicionaisAuto
          ? std::max(AlturaMemoInformacoes(),
                     0.6 * AlturaUtil(Orientacao(), TDFeReportFortes::AjustarMargem(d)))
          : AlturaMemoInformacoes();
  const auto divisao =
      DividirInformacoesComplementares(texto, [this, &fonte, maximo](const std::string& s) {
        // 458 form pixels, scaled by fFx to the real page-1 width, is the width of the memo that
        // prints this text.
        return Altura(s, fonte, 458 * fFx) <= maximo;
      });
  // The first part goes in page 1's memo; the rest is printed after the last item in the
  // continuation box that Montar builds.
  fInfCompl = divisao.Primeira;
  fContinuacao = divisao.Continuacao;
  // The duplicates and payments the grids have no slot for go on after the
  // additional text, where the reader finds the rest of page 1.
  const auto continuar = [this](const std::string& texto) {
    if (texto.empty()) return;
    fContinuacao += (fContinuacao.empty() ? "" : "\n") + texto;
  };
  // The grid maximum comes from the virtual LayoutGrade, so portrait and landscape hand on
  // different excess duplicates.
  continuar(DuplicatasExcedentes(nfe, LayoutGrade(true).Maximo));
  // Excess payments are handed on only when payments are shown as a grid, the same condition
  // Montar uses to add the grid.
  if (d.ExibeCampoDePagamento == eipQuadro) continuar(PagamentosExcedentes(nfe, LayoutGrade(false).Maximo));
  fpQuantItens = nfe.Det.Count();
}

// Portrait: an 11-pixel title line above and the area below it. Landscape: a kFaixaTitulo-wide box
// as tall as alturaCaixa with the title turned inside, and the area right of that strip at full
// height, since nothing sits above.
QRectF TfrlDANFeRLRetrato::Secao(TPintor& p, const QRectF& r, const std::string& titulo,
                                 const std::string& tituloGirado, double alturaCaixa) const {
  if (!TitulosGirados()) {
    TTela(p, r).Texto(0, 0, r.width(), 11, titulo, FonteTitulo());
    return QRectF(r.left(), r.top() + 11, r.width(), std::max(0.0, r.height() - 11));
  }
  // Landscape: the title turned a quarter left in a strip inside the box.
  const double faixa = kFaixaTitulo;
  const QRectF caixa(r.left(), r.top(), faixa, alturaCaixa);
  p.Caixa(caixa, 1.0);
  QPainter& painter = p.Painter();
  painter.save();
  painter.translate(caixa.center());
  painter.rotate(-90);
  // Centred on the strip's centre in the turned frame: the text runs along the box's height, three
  // pixels short of it, across the strip's width.
  const QRectF girado(-alturaCaixa / 2 + 1, -faixa / 2, alturaCaixa - 3, faixa);
  p.Texto(girado, Q(tituloGirado), FonteLegendaGirada(), kCentroH | kCentroV, true);
  painter.restore();
  return QRectF(r.left() + faixa, r.top(), std::max(0.0, r.width() - faixa), r.height());
}

TTela TfrlDANFeRLRetrato::SecaoTela(TPintor& p, const QRectF& r, const std::string& titulo,
                                    const std::string& tituloGirado, double alturaCaixa) const {
  return Tela(p, Secao(p, r, titulo, tituloGirado, alturaCaixa));
}

QFont TfrlDANFeRLRetrato::FonteLegendaGirada() const {
  return TDFeReportFortes::FonteForm(*fpDANFe, PixelsParaPontos(7), true);
}

// ---- Receipt stub ---------------------------------------------------------------

TBlocoPagina TfrlDANFeRLRetrato::BlocoCanhoto() {
  // Portrait receipt stub, at the top or the bottom of page 1 depending on PosCanhoto;
  // PosCanhotoLayout chooses between the classic layout and the bar-code layout.
  const TVIZuNFeDANFeRL& opcoes = *fpDANFe;
  const TNFe& nfe = *fpNFe;
  const bool barra = opcoes.PosCanhotoLayout == prlBarra;
  const bool resumo = opcoes.ExibeResumoCanhoto;
  const std::string sentenca = TextoRecebemosDe(nfe.Emit.xNome);
  const std::string textoResumo = resumo ? TextoResumoCanhoto(nfe, opcoes.TextoResumoCanhoto) : "";
  const bool continuo = opcoes.FormularioContinuo;
  // Bar layout: 85 high with the summary line, 65 without; classic layout: always 57.
  const double altura = barra ? (resumo ? 85 : 65) : 57;
  return {altura, [=, this](TPintor& p, const QRectF& r, const TContextoBanda&) {
            TTela t = Tela(p, r);
            const TVIZuNFeDANFeRL& d = *fpDANFe;
            const QFont legenda = FonteLegenda();
            const QFont pequena = TDFeReportFortes::FonteForm(d, PixelsParaPontos(8));
            const QFont nfeFonte = TDFeReportFortes::FonteForm(d, PixelsParaPontos(15));
            const QFont numero = TDFeReportFortes::FonteForm(d, PixelsParaPontos(13), true);
            const QFont serie = TDFeReportFortes::FonteForm(d, PixelsParaPontos(13));
            // Classic layout: the receipt sentence with an optional summary, a line at 15 or 25,
            // the date and signature cells under it, and the NF-e box at the right from 602.
            if (!barra) {
              const double offset = resumo ? 25 : 15;
              // On continuous forms only the number and series are printed, into the printed stub.
              if (!continuo) {
                t.Caixa(0, 0, 740, 57);
                t.Texto(2, 1, 598, 12, sentenca, legenda);
                if (resumo) t.Texto(58, 14, 486, 10, textoResumo, pequena, kCentroH | kTopo);
                t.H(0, 603, offset);
                t.V(102, offset, 57);
                t.Texto(2, offset + 3, 98, 10, "DATA DE RECEBIMENTO", legenda);
                t.Texto(105, offset + 3, 495, 10, "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR",
                        legenda);
                t.V(602, 0, 57);
                t.Texto(608, 2, 128, 18, "NF-e", nfeFonte, kCentroH | kTopo);
              }
              t.Texto(608, 20, 128, 17, fId.Numero, numero, kCentroH | kTopo);
              t.Texto(608, 37, 128, 17, fId.Serie, serie, kCentroH | kTopo);
              return;
            }
            // Bar layout: sentence, summary, captions, and the key's bar code
            // beside the number and series.
            t.Caixa(0, 0, 740, altura);
            t.Texto(2, 1, 736, 12, sentenca, legenda);
            // Without a summary the caption line is at 11 and the number row at 1; with one, the
            // line moves to 36 and the row to trunc(18) - 5 = 13.
            double linha = 11;
            double y = 1;
            if (resumo) {
              t.Texto(2, 16, 736, 10, textoResumo, pequena);
              linha = 36;
              y = std::trunc(linha / 2) - 5;
            }
            t.H(0, 740, linha);
            t.Texto(2, linha + 1, 98, 10, "DATA DE RECEBIMENTO", legenda);
            t.V(102, linha, altura);
            t.Texto(105, linha + 1, 330, 10, "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", legenda);
            const double x0 = 530;
            t.V(x0 - 83, linha, altura);
            t.Texto(x0 - 80, y, 38, 14, "NF-e", legenda);
            t.Texto(x0 - 40, y, 108, 14, fId.Numero, numero);
            t.Texto(x0 + 70, y, 100, 14, fId.Serie, serie);
            // The key's bar code fills the area from x 450 under the caption line, 290 wide, three
            // pixels clear of the line and of the bottom.
            t.Pintor().CodigoBarras128C(t.R(x0 - 80, linha + 3, 290, altura - linha - 6), fId.Chave);
          }};
}

TBlocoPagina TfrlDANFeRLRetrato::BlocoDivisao() {
  const bool continuo = fpDANFe->FormularioContinuo;
  return {16, [continuo](TPintor& p, const QRectF& r, const TContextoBanda&) {
            if (continuo) return;
            QPainter& painter = p.Painter();
            painter.save();
            painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
            painter.drawLine(QPointF(r.left(), r.top() + 6), QPointF(r.left() + 741, r.top() + 6));
            painter.restore();
          }};
}

// ---- Issuer header (every page) ------------------------------------------------

TBlocoPagina TfrlDANFeRLRetrato::BlocoEmitente() {
  // Built once in Montar and placed again at the top of every later page; the page number is taken
  // from the band context at draw time.
  TVIZuNFeDANFeRL& d = *fpDANFe;
  const TNFe& nfe = *fpNFe;
  const int h = fH;
  // 117 for the three top boxes, two rows of fH, one for the lower border and two of gap; fH 20
  // gives 160.
  const double altura = 117 + 2 * h + 1 + 2;
  // The component and the NF-e are captured by reference, so they must still exist when the pages
  // are painted.
  return {altura, [=, this, &d, &nfe](TPintor& p, const QRectF& r, const TContextoBanda& ctx) {
    TTela t = Tela(p, r);
    const bool continuo = d.FormularioContinuo;
    const QFont legenda = FonteLegenda();
    const QFont valor = FonteValor();
    // Issuer box.
    if (!continuo) {
      t.Caixa(0, 0, 273, 117);
      t.Texto(2, 2, 268, 10, "IDENTIFICAÇAO DO EMITENTE", legenda);
    }
    const std::string nome = d.ManterNomeImpresso(nfe.Emit.xNome, nfe.Emit.xFant);
    std::string endereco;
    for (const auto& l : LinhasEnderecoEmitente(nfe, d.Site, d.Email, Forma())) {
      if (!endereco.empty()) endereco += "\n";
      endereco += l;
    }
    // A font size of zero or less for the address falls back to 7.
    const int tamEndereco = d.Fonte().TamanhoFonteEndereco > 0 ? d.Fonte().TamanhoFonteEndereco : 7;
    const QFont fonteNome =
        TDFeReportFortes::FonteForm(d, d.Fonte().TamanhoFonteRazaoSocial, true);
    const QFont fonteEndereco = TDFeReportFortes::FonteForm(d, tamEndereco);
    if (!continuo) {
      if (d.ExpandeLogoMarca) {
        const auto& cfg = d.ExpandeLogoMarcaConfig();
        QRectF caixa = t.R(2, 14, 268, 101);
        // Any positive value in the expanded-logo settings replaces the default 268 x 101 area
        // with the configured one.
        if (cfg.Altura > 0 || cfg.Esquerda > 0 || cfg.Topo > 0 || cfg.Largura > 0) {
          caixa = t.R(cfg.Esquerda, cfg.Topo, cfg.Largura, cfg.Altura);
        }
        p.Imagem(caixa, fLogo, cfg.Dimensionar || !cfg.Esticar);
      } else if (d.LogoemCima) {
        p.Imagem(t.R(8, 16, 258, 42), fLogo);
        t.Memo(8, 58, 255, 28, nome, fonteNome, kCentroH | kTopo);
        t.Memo(8, 80, 255, 25, endereco, fonteEndereco, kCentroH | kTopo);
      } else {
        t.Memo(8, 18, 258, 32, nome, fonteNome, kCentroH | kCentroV);
        // Without a logo the address is centred over the full 258 width instead of sitting beside
        // the image.
        if (!fLogo.isNull()) {
          p.Imagem(t.R(8, 48, 67, 63), fLogo);
          t.Memo(80, 50, 185, 117 - 48 - 15, endereco, fonteEndereco);
        } else {
          t.Memo(8, 50, 258, 117 - 48 - 15, endereco, fonteEndereco, kCentroH | kTopo);
        }
      }
    }
    // DANFE title box.
    if (!continuo) {
      t.Caixa(273, 0, 156, 117);
      t.Texto(273, 2, 156, 24, "DANFE", TDFeReportFortes::FonteForm(d, PixelsParaPontos(19), true),
              kCentroH | kTopo);
      t.Texto(273, 26, 156, 10, "DOCUMENTO AUXILIAR DA", legenda, kCentroH | kTopo);
      t.Texto(273, 36, 156, 12, "NOTA FISCAL ELETRÔNICA",
              TDFeReportFortes::FonteForm(d, PixelsParaPontos(9), true), kCentroH | kTopo);
      t.Texto(285, 52, 80, 10, "0 - ENTRADA", legenda);
      t.Texto(285, 63, 80, 10, "1 - SAÍDA", legenda);
      t.Caixa(378, 50, 25, 25);
    }
    // The entry/exit digit is printed even on continuous forms, in the square drawn on printed
    // forms.
    t.Texto(378, 50, 25, 25, fId.TipoNF, TDFeReportFortes::FonteForm(d, PixelsParaPontos(16), true),
            kCentroH | kCentroV);
    const QFont numero = TDFeReportFortes::FonteForm(d, PixelsParaPontos(13), true);
    t.Texto(273, 78, 156, 16, fId.Numero, numero, kCentroH | kTopo);
    const QFont pequena = TDFeReportFortes::FonteForm(d, PixelsParaPontos(10), true);
    t.Texto(278, 96, 72, 14, fId.Serie, pequena);
    t.Texto(350, 96, 76, 14,
            std::string(Forma() == TFormaDANFe::Paisagem ? "FL. " : "fl. ") +
                std::to_string(ctx.pagina) + "/" + std::to_string(ctx.totalPaginas),
            pequena, kDireita | kTopo);
    // Key box: status text under the bar code, the key, the portal lines or
    // the contingency bar code.
    if (!continuo) {
      t.Caixa(429, 0, 311, 117);
      t.H(429, 740, 48);
      t.H(429, 740, 78);
      t.Texto(433, 50, 200, 10, "CHAVE DE ACESSO", legenda);
    }
    // The status text takes a strip of its own under shorter bars: neither
    // covers the other, so a scanner reads the bars and a person the status.
    const bool status = fId.StatusVisivel && !fId.StatusTexto.empty();
    if (status) {
      t.Texto(429, 32, 311, 16, fId.StatusTexto,
              TDFeReportFortes::FonteForm(d, PixelsParaPontos(13), true), kCentroH | kCentroV);
    }
    // Only a 44-character key gets a bar code; with a status text the bars shrink to 3..31 so the
    // status at 32..48 sits below them.
    if (fId.Chave.size() == 44) {
      p.CodigoBarras128C(status ? t.R(441, 3, 286, 28) : t.R(441, 5, 286, 40), fId.Chave);
    }
    // The key's type size is passed as 8 directly, without the pixel conversion used elsewhere.
    QFont fonteChave = TDFeReportFortes::FonteForm(d, 8, true);
    t.Texto(432, 61, 305, 14, fId.ChaveFormatada, fonteChave, kCentroH | kTopo);
    const QFont portal = TDFeReportFortes::FonteForm(d, PixelsParaPontos(9));
    // Code 128 C encodes digits in pairs, so the second bar code needs a non-empty key of even
    // length; otherwise the portal lines are printed.
    if (fId.SegundaBarraVisivel && fId.ChaveContingencia.size() % 2 == 0 &&
        !fId.ChaveContingencia.empty()) {
      // The 36 digits need about 240 pixels for bars a scanner can read.
      p.CodigoBarras128C(t.R(466, 81, 240, 33), fId.ChaveContingencia);
    } else {
      const bool paisagem = Forma() == TFormaDANFe::Paisagem;
      const char* linhas[] = {"Consulta de autenticidade no portal nacional da NF-e",
                              paisagem ? "www.nfe.fazenda.gov.br/portal ou no site da Sefaz "
                                         "autorizadora"
                                       : "www.nfe.fazenda.gov.br/portal",
                              "ou no site da Sefaz Autorizadora"};
      // At most LinhasPortal lines, capped at two in landscape (whose second line already names
      // the Sefaz) and three in portrait.
      for (int i = 0; i < fId.LinhasPortal && i < (paisagem ? 2 : 3); ++i) {
        t.Texto(432, 81 + i * 11, 305, 11, linhas[i], portal, kCentroH | kTopo);
      }
    }
    // Operation and registration rows.
    const double y1 = 117;
    // Two rows of fH: the operation nature and protocol split at 429; the registrations split at
    // 247 and 493.
    t.Caixa(0, y1, 740, 2 * h + 1);
    t.H(0, 740, y1 + h);
    t.V(429, y1, y1 + h);
    t.Texto(3, y1 + 1, 420, 10, "NATUREZA DE OPERAÇÃO", legenda);
    // The caption and the value share the cell: the caption is at the top and the value is aligned
    // to the base.
    t.Texto(3, y1 + 1, 424, h - 2, fId.NatOp, valor, kEsquerda | kBase);
    t.Texto(432, y1 + 1, 305, 10, fId.LegendaProtocolo, legenda);
    if (fId.ProtocoloVisivel) t.Texto(432, y1 + 1, 305, h - 2, fId.ValorProtocolo, valor,
                                      kCentroH | kBase);
    const double y2 = y1 + h;
    t.V(247, y2, y2 + h + 1);
    t.V(493, y2, y2 + h + 1);
    t.Texto(3, y2 + 1, 240, 10, "INSCRIÇÃO ESTADUAL", legenda);
    t.Texto(3, y2 + 1, 240, h - 2, nfe.Emit.IE, valor, kEsquerda | kBase);
    t.Texto(250, y2 + 1, 240, 10, "INSCRIÇÃO ESTADUAL DO SUBST. TRIB.", legenda);
    t.Texto(250, y2 + 1, 240, h - 2, nfe.Emit.IEST, valor, kEsquerda | kBase);
    t.Texto(496, y2 + 1, 240, 10, "CNPJ / CPF", legenda);
    t.Texto(496, y2 + 1, 240, h - 2, CNPJouCPFFormatado(nfe.Emit.CNPJCPF), valor,
            kEsquerda | kBase);
  }};
}

// ---- Parties ----------------------------------------------------------------------

TBlocoPagina TfrlDANFeRLRetrato::BlocoCelulas(std::string titulo, std::string tituloGirado,
                                              std::vector<std::vector<TCelula>> linhas) {
  // Generic box of cell rows, each fH high; a cell spans x1..x2 with its caption on top and its
  // value at the base. Height is the rows plus 2 for the border, plus TopoSecao and 2 of gap;
  // three rows at 20 give a 62-pixel box.
  const int h = fH;
  const double alturaCaixa = static_cast<double>(linhas.size()) * h + 2;
  const double altura = TopoSecao() + alturaCaixa + 2;
  return {altura, [=, this](TPintor& p, const QRectF& r, const TContextoBanda&) {
            TTela t = SecaoTela(p, r, titulo, tituloGirado, alturaCaixa);
            const QFont legenda = FonteLegenda();
            const QFont valor = FonteValor();
            t.Caixa(0, 0, 740, alturaCaixa);
            for (std::size_t i = 0; i < linhas.size(); ++i) {
              // Rows start one pixel down, inside the top border.
              const double y = 1 + static_cast<double>(i) * h;
              if (i > 0) t.H(0, 740, y);
              for (const auto& c : linhas[i]) {
                // A cell at x 0 draws no divider, since the box's edge is there.
                if (c.x1 > 0) t.V(c.x1, y, y + h);
                // Three pixels of padding on each side of the caption and the value.
                t.Texto(c.x1 + 3, y + 1, c.x2 - c.x1 - 6, 10, c.legenda, legenda);
                t.Texto(c.x1 + 3, y + 1, c.x2 - c.x1 - 6, h - 2, c.valor, valor, c.alinhamento);
              }
            }
          }};
}

TBlocoPagina TfrlDANFeRLRetrato::BlocoDestinatario() {
  const TNFe& nfe = *fpNFe;
  const TDest& dest = nfe.Dest;
  const auto& e = dest.EnderDest;
  const int c = kCentroH | kBase;
  return BlocoCelulas(
      "DESTINATÁRIO / REMETENTE", "DESTINATÁRIO\n/ REMETENTE",
      {{{0, 522, "NOME / RAZÃO SOCIAL", dest.xNome},
        {522, 647, "CNPJ / CPF", DocumentoDestinatario(dest), c},
        {647, 740, "DATA DA EMISSÃO", fId.DataEmissao, c}},
       {{0, 410, "ENDEREÇO", EnderecoComNumero(e.xLgr, e.nro, e.xCpl, " ")},
        {410, 574, "BAIRRO / DISTRITO", e.xBairro},
        {574, 647, "CEP", CEPFormatadoDeInteiro(e.CEP), c},
        {647, 740, "DATA SAÍDA / ENTRADA", fId.DataSaida, c}},
       {{0, 316, "MUNICÍPIO", e.xMun},
        {316, 473, "FONE / FAX", FormatarTelefone(e.fone)},
        {473, 522, "UF", e.UF, c},
        {522, 647, "INSCRIÇÃO ESTADUAL", dest.IE, c},
        {647, 740, "HORA DA SAÍDA", fId.HoraSaida, c}}});
}

TBlocoPagina TfrlDANFeRLRetrato::BlocoLocal(bool entrega) {
  const TNFe& nfe = *fpNFe;
  // The delivery and pickup locations are read through their common TLocalNFe type, so one layout
  // serves both.
  const TLocalNFe& l = entrega ? static_cast<const TLocalNFe&>(nfe.Entrega)
                               : static_cast<const TLocalNFe&>(nfe.Retirada);
  return BlocoCelulas(
      entrega ? "INFORMAÇÕES DO LOCAL DE ENTREGA" : "INFORMAÇÕES DO LOCAL DE RETIRADA",
      entrega ? "INFORMAÇÕES\nDE ENTREGA" : "INFORMAÇÕES\nDE RETIRADA",
      {{{0, 522, "NOME / RAZÃO SOCIAL", l.xNome},
        {522, 647, "CNPJ / CPF", CNPJouCPFFormatado(l.CNPJCPF)},
        {647, 740, "INSCRIÇÃO ESTADUAL", l.IE}},
       {{0, 480, "ENDEREÇO", EnderecoComNumero(l.xLgr, l.nro, l.xCpl, " - ")},
        {480, 647, "BAIRRO / DISTRITO", l.xBairro},
        {647, 740, "CEP", CEPFormatadoDeInteiro(l.CEP)}},
       {{0, 610, "MUNICÍPIO", l.xMun},
        {610, 647, "UF", l.UF},
        {647, 740, "TELEFONE / FAX", FormatarTelefone(l.fone)}}});
}

// ---- Invoice, duplicates, payments ---------------------------------------------------

TBlocoPagina TfrlDANFeRLRetrato::BlocoFatura() {
  // Built once when the block is made; Montar makes the same call again only to decide whether the
  // block is shown.
  const TFaturaDANFe f = MontarFaturaDANFe(*fpNFe, fpDANFe->ExibeCampoFatura, Forma());
  const int h = fH;
  const double altura = TopoSecao() + h + 1 + 2;
  return {altura, [=, this](TPintor& p, const QRectF& r, const TContextoBanda&) {
            TTela t = SecaoTela(p, r, "FATURA", "FATURA", h + 1);
            const QFont legenda = FonteLegenda();
            const QFont valor = FonteValor();
            t.Caixa(0, 0, 740, h + 1);
            t.Fundo(1, 1, 738, 11, kCinza);
            t.Texto(3, 1, 200, 10, f.LegendaPagamento, legenda);
            t.Texto(3, 0, 250, h, f.Pagamento, valor, kEsquerda | kBase);
            // Without an invoice number only the payment caption and value are printed.
            if (!f.ComNumero) return;
            const double xs[] = {264, 439, 541, 652};
            const char* legendas[] = {"NÚMERO", "VALOR ORIGINAL", "VALOR DESCONTO", "VALOR LÍQUIDO"};
            const std::string valores[] = {f.Numero, f.ValorOriginal, f.ValorDesconto,
                                           f.ValorLiquido};
            for (int i = 0; i < 4; ++i) {
              t.Texto(xs[i], 1, 100, 10, legendas[i], legenda);
              t.Texto(xs[i], 0, 95, h, valores[i], valor, kEsquerda | kBase);
            }
          }};
}

TfrlDANFeRLRetrato::TLayoutGrade TfrlDANFeRLRetrato::LayoutGrade(bool duplicatas) const {
  TLayoutGrade l;
  // Portrait grids: up to 60 duplicates (15 rows of four) or 16 payments (four rows), 13 pixels
  // per row.
  l.Maximo = duplicatas ? 60 : 16;
  l.PorLinha = 4;
  l.Passo = 13;
  l.PrimeiraLinha = 14;
  l.ExtraBanda = 17;
  l.LarguraDesenho = 742;
  l.LarguraCaixa = 740;
  l.Colunas = duplicatas ? std::vector<double>{3, 188, 373, 558} : std::vector<double>{5, 192, 377, 562};
  l.Separadores = duplicatas ? std::vector<double>{185, 370, 555} : std::vector<double>{189, 372, 558};
  return l;
}

TBlocoPagina TfrlDANFeRLRetrato::BlocoGrade(bool duplicatas) {
  const TLayoutGrade l = LayoutGrade(duplicatas);
  // The grid builders take the layout's maximum, row size, step and extra band, and return the
  // cells and the box and band heights.
  const TGrade g = duplicatas
                       ? MontarGradeDuplicatas(*fpNFe, l.Maximo, l.PorLinha, l.Passo, l.ExtraBanda)
                       : MontarGradePagamentos(*fpNFe, l.Maximo, l.PorLinha, l.Passo, l.ExtraBanda);
  // Fewer than six slots in the narrow landscape strip get the short title.
  const bool curto = TitulosGirados() && g.Celulas.size() < 6;
  const std::string titulo = duplicatas ? "DUPLICATAS" : "PAGAMENTO";
  const std::string girado = duplicatas ? (curto ? "DUPL" : "DUPLICATA") : (curto ? "PAGT" : "PAGAMENTO");
  return {static_cast<double>(g.AlturaBanda), [=, this](TPintor& p, const QRectF& r,
                                                        const TContextoBanda&) {
            // The drawing width is the layout's: 742 in portrait, 970 in landscape, right of the
            // title strip.
            TTela t = Tela(p, Secao(p, r, titulo, girado, g.AlturaCaixa), l.LarguraDesenho);
            const QFont legenda = FonteLegenda();
            const QFont valor = TDFeReportFortes::FonteForm(*fpDANFe, PixelsParaPontos(9));
            t.Caixa(0, 0, l.LarguraCaixa, g.AlturaCaixa);
            t.Fundo(1, 1, l.LarguraCaixa - 2, 11, kCinza);
            for (double x : l.Separadores) t.V(x, 0, g.AlturaCaixa);
            // Captions are repeated over every column, including columns with no cell under them.
            for (double x : l.Colunas) {
              if (duplicatas) {
                t.Texto(x, 1, 66, 10, "Nº DUPLICATA", legenda);
                t.Texto(x + 66, 1, 53, 10, "VENC.", legenda, kDireita | kTopo);
                t.Texto(x + 121, 1, 58, 10, "VALOR", legenda, kDireita | kTopo);
              } else {
                t.Texto(x, 1, 82, 10, "DESCRIÇÃO", legenda);
                t.Texto(x + 90, 1, 80, 10, "VALOR", legenda, kDireita | kTopo);
              }
            }
            for (std::size_t i = 0; i < g.Celulas.size(); ++i) {
              // Cell i goes to column i mod n and row i / n; in landscape, duplicate cell 7 lands
              // at x 391, y 15 + 12 = 27.
              const double x = l.Colunas[i % l.Colunas.size()];
              const double y = l.PrimeiraLinha + l.Passo * static_cast<double>(i / l.Colunas.size());
              const auto& c = g.Celulas[i];
              if (duplicatas) {
                t.Texto(x, y, 66, l.Passo, c.Numero, valor);
                t.Texto(x + 66, y, 53, l.Passo, c.Vencimento, valor, kDireita | kTopo);
                t.Texto(x + 121, y, 58, l.Passo, c.Valor, valor, kDireita | kTopo);
              } else {
                t.Texto(x, y, 82, l.Passo, c.Numero, valor);
                t.Texto(x + 90, y, 80, l.Passo, c.Valor, valor, kDireita | kTopo);
              }
            }
          }};
}

// ---- Taxes and transport ------------------------------------------------------------

TBlocoPagina TfrlDANFeRLRetrato::BlocoImposto() {
  // Two rows of totals: the first row's dividers come from MontarLinhaImpostos, which depend on
  // whether the approximate taxes are shown; the second row is fixed.
  const TICMSTot& tot = fpNFe->Total.ICMSTot;
  const TLinhaImpostos linha = MontarLinhaImpostos(
      tot.vTotTrib.ToDouble(), fpDANFe->ImprimeTributos == trbNormal, 460, 573, 116, 144);
  const int h = fH;
  std::vector<std::pair<const char*, std::string>> primeira = {
      {"BASE DE CÁLCULO DO ICMS", DinheiroDeMoeda(tot.vBC)},
      {"VALOR DO ICMS", DinheiroDeMoeda(tot.vICMS)},
      {"BASE CÁLC. ICMS SUBST.", DinheiroDeMoeda(tot.vBCST)},
      {"VALOR DO ICMS SUBST.", DinheiroDeMoeda(tot.vST)}};
  // The approximate-taxes cell is added before the products total, so the total stays the last
  // cell of the row.
  if (linha.TributosVisivel) primeira.push_back({"VALOR APROX. DOS TRIBUTOS", DinheiroDeMoeda(tot.vTotTrib)});
  primeira.push_back({"VALOR TOTAL DOS PRODUTOS", DinheiroDeMoeda(tot.vProd)});
  const std::vector<std::pair<const char*, std::string>> segunda = {
      {"VALOR DO FRETE", DinheiroDeMoeda(tot.vFrete)},   {"VALOR DO SEGURO", DinheiroDeMoeda(tot.vSeg)},
      {"DESCONTO", DinheiroDeMoeda(tot.vDesc)},          {"OUTRAS DESP. ACESS.", DinheiroDeMoeda(tot.vOutro)},
      {"VALOR DO IPI", DinheiroDeMoeda(tot.vIPI)},       {"VALOR TOTAL DA NOTA", DinheiroDeMoeda(tot.vNF)}};
  const double altura = TopoSecao() + 2 * h + 1 + 2;
  return {altura, [=, this](TPintor& p, const QRectF& r, const TContextoBanda&) {
            TTela t = SecaoTela(p, r, "CÁLCULO DO IMPOSTO", "CÁLCULO\nDO IMPOSTO", 2 * h + 1);
            const QFont legenda = FonteLegenda();
            const QFont valor = FonteValor();
            const double topo = 0;
            t.Caixa(0, topo, 740, 2 * h + 1);
            // Grey behind the last cell of the second row, the note total from 574.
            t.Fundo(574, topo + h + 1, 165, h - 1, kCinza);
            t.H(0, 740, topo + h);
            // Cell i spans from divider i-1 (0 for the first cell) to divider i (740 after the
            // last divider); six cells with five dividers make the last one 573..740.
            const auto linhaCelulas = [&](const std::vector<int>& divisores,
                                          const std::vector<std::pair<const char*, std::string>>&
                                              celulas,
                                          double y) {
              for (std::size_t i = 0; i < celulas.size(); ++i) {
                const double x1 = i == 0 ? 0 : divisores[i - 1];
                const double x2 = i < divisores.size() ? divisores[i] : 740;
                if (i > 0) t.V(x1, y, y + h);
                t.Texto(x1 + 3, y + 1, x2 - x1 - 4, 10, celulas[i].first, legenda);
                t.Texto(x1 + 3, y + 1, x2 - x1 - 7, h - 2, celulas[i].second, valor,
                        kDireita | kBase);
              }
            };
            linhaCelulas(linha.Divisores, primeira, topo);
            linhaCelulas({112, 228, 344, 460, 573}, segunda, topo + h);
          }};
}

// Three rows of fH, the last holding the first volume, with one more line of alturaVolume for each
// further volume.
TBlocoPagina TfrlDANFeRLRetrato::BlocoTransporte() {
  const TTransporteDANFe tr = MontarTransporteDANFe(*fpNFe);
  const int h = fH;
  // Volume rows are as far apart as the values' type needs.
  const double alturaVolume = std::max(12.0, std::ceil(Metricas(FonteValor()).height()));
  // For example, three volumes at 12 pixels add 24 to the band and the box.
  const double extra = (static_cast<double>(tr.Volumes.size()) - 1) * alturaVolume;
  const double altura = TopoSecao() + 3 * h + 1 + extra + 2;
  return {altura, [=, this](TPintor& p, const QRectF& r, const TContextoBanda&) {
            TTela t = SecaoTela(p, r, "TRANSPORTADOR / VOLUMES TRANSPORTADOS",
                            "TRANSPORTADOR\nVOL. TRANSP.", 3 * h + 1 + extra);
            const QFont legenda = FonteLegenda();
            const QFont valor = FonteValor();
            const int c = kCentroH | kBase;
            const int d = kDireita | kBase;
            const double topo = 0;
            t.Caixa(0, topo, 740, 3 * h + 1 + extra);
            t.H(0, 740, topo + h);
            t.H(0, 740, topo + 2 * h);
            const auto celula = [&](double x1, double x2, double y, const char* leg,
                                    const std::string& v, int al) {
              if (x1 > 0) t.V(x1, y, y + h);
              t.Texto(x1 + 3, y + 1, x2 - x1 - 6, 10, leg, legenda);
              t.Texto(x1 + 3, y + 1, x2 - x1 - 6, h - 2, v, valor, al);
            };
            const int e = kEsquerda | kBase;
            celula(0, 316, topo, "RAZÃO SOCIAL", tr.Nome, e);
            celula(316, 424, topo, "FRETE POR CONTA", tr.ModalidadeFrete, e);
            celula(424, 501, topo, "CÓDIGO ANTT", tr.CodigoANTT, e);
            celula(501, 581, topo, "PLACA DO VEÍCULO", tr.Placa, e);
            celula(581, 614, topo, "UF", tr.UFVeiculo, e);
            celula(614, 740, topo, "CNPJ / CPF", tr.CNPJCPF, c);
            celula(0, 380, topo + h, "ENDEREÇO", tr.Endereco, e);
            celula(380, 581, topo + h, "MUNICÍPIO", tr.Municipio, e);
            celula(581, 614, topo + h, "UF", tr.UF, e);
            celula(614, 740, topo + h, "INSCRIÇÃO ESTADUAL", tr.IE, e);
            const double y3 = topo + 2 * h;
            // Seven edges bound the six volume columns; the dividers run through the extra volume
            // lines.
            const double xs[] = {0, 91, 226, 356, 487, 614, 740};
            const char* legendas[] = {"QUANTIDADE", "ESPÉCIE", "MARCA", "NUMERAÇÃO", "PESO BRUTO",
                                      "PESO LÍQUIDO"};
            for (int i = 0; i < 6; ++i) {
              if (i > 0) t.V(xs[i], y3, y3 + h + extra);
              t.Texto(xs[i] + 3, y3 + 1, xs[i + 1] - xs[i] - 6, 10, legendas[i], legenda);
            }
            for (std::size_t k = 0; k < tr.Volumes.size(); ++k) {
              const auto& v = tr.Volumes[k];
              const std::string valores[] = {v.Quantidade, v.Especie, v.Marca, v.Numeracao,
                                             v.PesoBruto, v.PesoLiquido};
              // Quantity and both weights are right-aligned; species, brand and numbering are
              // left-aligned.
              const int alinhamentos[] = {d, kEsquerda | kBase, kEsquerda | kBase,
                                          kEsquerda | kBase, d, d};
              const double y = y3 + 1 + static_cast<double>(k) * alturaVolume;
              for (int i = 0; i < 6; ++i) {
                t.Texto(xs[i] + 3, y, xs[i + 1] - xs[i] - 6, h - 2, valores[i], valor,
                        alinhamentos[i]);
              }
            }
          }};
}

// ---- Column headers (every page) -------------------------------------------------------

TBlocoPagina TfrlDANFeRLRetrato::BlocoCanceladaDenegada() {
  // Band that Montar adds above the item header on every page while FaixaVisivel holds.
  const std::string texto = fId.FaixaTexto;
  return {30, [=, this](TPintor& p, const QRectF& r, const TContextoBanda&) {
            TTela t = Tela(p, r);
            t.Caixa(0, 2, 740, 26, kCinzaAviso);
            t.Texto(0, 2, 740, 26, texto,
                    TDFeReportFortes::FonteForm(*fpDANFe, PixelsParaPontos(19), true),
                    kCentroH | kCentroV);
          }};
}

// Two-line warning: the notice in 12-pixel bold, then the entry line in caption type.
TBlocoPagina TfrlDANFeRLRetrato::BlocoAvisoContingencia() {
  const std::string aviso = fId.AvisoContingencia;
  const std::string entrada = fId.LinhaEntradaContingencia;
  return {36, [=, this](TPintor& p, const QRectF& r, const TContextoBanda&) {
            TTela t = Tela(p, r);
            t.Caixa(0, 2, 740, 32, kCinzaAviso);
            t.Texto(0, 3, 740, 16, aviso,
                    TDFeReportFortes::FonteForm(*fpDANFe, PixelsParaPontos(12), true),
                    kCentroH | kTopo);
            t.Texto(0, 19, 740, 14, entrada, FonteLegenda(), kCentroH | kTopo);
          }};
}

namespace {

// Dividers of the item line and header.
std::vector<double> DivisoresItens(const TColunasValores& c, double codigo) {
  // The header and the item lines both draw these, so their columns line up; the divider at 508
  // exists only with the discount column.
  std::vector<double> d = {codigo, 243, 282, 307, 330, 359};
  d.push_back(c.DivisorUnitario);
  d.push_back(c.DivisorTotal);
  if (c.DescontoVisivel) d.push_back(508);
  for (double x : {554.0, 609.0, 650.0, 690.0, 714.0}) d.push_back(x);
  return d;
}

}  // namespace

// Portrait item header, 31 high: the title, then a grey 20-pixel box whose captions are placed at
// DivisoresItens' positions.
TBlocoPagina TfrlDANFeRLRetrato::BlocoCabecalhoItens() {
  const TNFe& nfe = *fpNFe;
  const int larguraCodigo = fpDANFe->LarguraCodProd;
  const bool simples = nfe.Emit.CRT == crtSimplesNacional;
  return {31, [=, this](TPintor& p, const QRectF& r, const TContextoBanda& ctx) {
            TTela t = Tela(p, r);
            const QFont legenda = FonteLegenda();
            t.Texto(0, 0, 740, 11,
                    ctx.pagina > fPaginaInicioItens ? "CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS"
                                   : "DADOS DO PRODUTO / SERVIÇOS",
                    FonteTitulo());
            t.Caixa(0, 11, 740, 20, kCinza);
            const double codigoDiv = larguraCodigo + 2;
            // The rate columns share the "ALÍQUOTAS" caption: their divider
            // starts under it.
            for (double x : DivisoresItens(fColunas, codigoDiv)) t.V(x, x == 714 ? 21 : 11, 31);
            const int c = kCentroH | kTopo;
            t.Memo(1, 13, larguraCodigo, 18, LegendaCodigo(larguraCodigo), legenda, c);
            const double descX = codigoDiv + 2;
            // The description ends three pixels before the NCM column at 243.
            const double descW = 243 - 3 - descX;
            t.Memo(descX, 13, descW, 18, LegendaDescricao(static_cast<int>(descW)), legenda, c);
            t.Memo(243, 13, 39, 18, "NCM / SH", legenda, c);
            t.Memo(282, 13, 25, 18, simples ? "CSOSN\n/ CST" : "CST", legenda, c);
            t.Memo(307, 13, 23, 18, "CFOP", legenda, c);
            t.Memo(330, 13, 29, 18, "UNID.", legenda, c);
            const auto& col = fColunas;
            t.Memo(col.Quantidade.X, 13, col.Quantidade.Largura, 18, col.LegendaQuantidade, legenda, c);
            // The unit-value caption is one pixel wider on each side than its column.
            t.Memo(col.ValorUnitario.X - 1, 13, col.ValorUnitario.Largura + 2, 18,
                   col.LegendaUnitarioSuperior ? "VALOR\n" + col.LegendaUnitario : col.LegendaUnitario,
                   legenda, c);
            t.Memo(col.Total.X, 13, col.Total.Largura, 18,
                   col.LegendaTotalSuperior ? "VALOR\n" + col.LegendaTotal : col.LegendaTotal,
                   legenda, c);
            if (col.DescontoVisivel) t.Memo(509, 13, 44, 18, "DESCONTO", legenda, c);
            t.Memo(554, 13, 55, 18, "BASE\nCÁLC. ICMS", legenda, c);
            t.Memo(609, 13, 41, 18, "VALOR\nI.C.M.S.", legenda, c);
            t.Memo(650, 13, 40, 18, "VALOR\nI.P.I.", legenda, c);
            t.Memo(690, 13, 49, 9, "ALÍQUOTAS", legenda, c);
            t.H(690, 739, 21);
            t.Memo(690, 21, 24, 9, "ICMS", legenda, c);
            t.Memo(714, 21, 25, 9, "IPI", legenda, c);
          }};
}

// ---- Items ---------------------------------------------------------------------------

TfrlDANFeRLRetrato::TUnidadeItem TfrlDANFeRLRetrato::TextosUnidade(const TProd& prod) const {
  // Taxable mode prints the taxable unit, quantity and value; commercial-and-taxable mode with two
  // different units prints both, through the Manter* helpers, on separate lines; every other case
  // prints the commercial ones.
  TVIZuNFeDANFeRL& d = *fpDANFe;
  if (d.ImprimeValor == iuTributavel) {
    return {prod.uTrib, d.FormatarQuantidade(prod.qTrib.ToDouble(), true),
            d.FormatarValorUnitario(prod.vUnTrib)};
  }
  if (d.ImprimeValor == iuComercialETributavel && prod.uCom != prod.uTrib) {
    return {QuebrasParaLF(d.ManterUnidades(prod.uCom, prod.uTrib)),
            QuebrasParaLF(d.ManterQuantidades(prod.qCom.ToDouble(), prod.qTrib.ToDouble())),
            QuebrasParaLF(d.ManterValoresUnitarios(prod.vUnCom, prod.vUnTrib))};
  }
  return {prod.uCom, d.FormatarQuantidade(prod.qCom.ToDouble(), true),
          d.FormatarValorUnitario(prod.vUnCom)};
}

// Measures an item line, splits it when Montar has set a smaller room in fAlturaMaximaItem, and
// draws it. A split leaves the remaining fields in fRestoItem for Montar to print as a further
// line.
TBlocoPagina TfrlDANFeRLRetrato::LinhaItem(int i, std::vector<TCampoItem> campos,
                                           std::vector<double> divisores, double alturaMinima) {
  const double l = LarguraLinhaItens();
  const QFont fonte = FonteItem();
  // Texts are measured at page 1's width, the narrowest the line gets.
  const double fx = fFx * 742 / l;
  // Right-aligned fields are amounts and quantities: they keep their lines
  // and take a smaller type when wider than the column; the others wrap.
  const auto numerico = [](const TCampoItem& c) { return (c.alinhamento & kDireita) != 0; };
  const auto alturaCampo = [&](const TCampoItem& c, const std::string& texto) {
    // Numeric fields are measured at an unbounded width, so only their explicit line breaks add
    // height; two pixels of padding are added.
    return Altura(texto, fonte, numerico(c) ? 1e6 : c.w * fx) + 2;
  };
  double altura = alturaMinima;
  for (const auto& campo : campos) altura = std::max(altura, alturaCampo(campo, campo.texto));
  // Splitting only happens when Montar gave a positive room at least as high as the minimum; at 0,
  // the normal case, the line takes its full height.
  if (fAlturaMaximaItem > 0 && altura > fAlturaMaximaItem && fAlturaMaximaItem >= alturaMinima) {
    // Too tall for the room left on the page: the wrapping fields give
    // their first lines here and the rest goes on as a line of its own.
    std::vector<TCampoItem> primeira = campos, resto = campos;
    bool sobrou = false, divisivel = true;
    double alturaPrimeira = alturaMinima;
    // A field that fits stays whole in the first part and empty in the rest; a wrapping field is
    // cut at words; a numeric field or one whose first words do not fit cancels the split.
    for (std::size_t k = 0; k < campos.size() && divisivel; ++k) {
      resto[k].texto.clear();
      const auto cabe = [&](const std::string& s) {
        return alturaCampo(campos[k], s) <= fAlturaMaximaItem;
      };
      if (!cabe(campos[k].texto)) {
        const TDivisaoInformacoes d =
            numerico(campos[k]) ? TDivisaoInformacoes{}
                                : DividirInformacoesComplementares(campos[k].texto, cabe);
        if (d.Primeira.empty()) {
          divisivel = false;
          break;
        }
        primeira[k].texto = d.Primeira;
        resto[k].texto = d.Continuacao;
        sobrou = true;
      }
      alturaPrimeira = std::max(alturaPrimeira, alturaCampo(campos[k], primeira[k].texto));
    }
    // The split is kept only if something actually moved to the rest; otherwise the line keeps its
    // full height.
    if (divisivel && sobrou) {
      // The rest keeps the field positions and the dividers, so its line continues the same
      // columns.
      fRestoItem = TRestoItem{std::move(resto), divisores};
      campos = std::move(primeira);
      altura = alturaPrimeira;
    }
  }
  // Odd-numbered items get the highlight colour when alternating colours are on.
  const bool destaque = fpDANFe->AlternaCoresProdutos && i % 2 == 1;
  return {altura, [=, this](TPintor& p, const QRectF& r, const TContextoBanda&) {
            TTela t = Tela(p, r, l);
            if (destaque) t.Fundo(0, 0, l - 2, altura, fpCorDestaqueProdutos);
            t.V(0, 0, altura);
            for (double x : divisores) t.V(x, 0, altura);
            // Only the right edge and the bottom line are drawn; the top comes from the line or
            // header above.
            t.V(l - 3, 0, altura);
            t.H(0, l - 3, altura);
            for (const auto& campo : campos) {
              // Numeric fields are drawn on one line, the others wrap inside their column.
              if (numerico(campo)) {
                t.Texto(campo.x, 1, campo.w, altura - 1, campo.texto, fonte, campo.alinhamento);
              } else {
                t.Memo(campo.x, 1, campo.w, altura - 1, campo.texto, fonte, campo.alinhamento);
              }
            }
          }};
}

// Portrait item line, with the columns of fColunas that Preparar computed and the divider set of
// the header.
TBlocoPagina TfrlDANFeRLRetrato::BlocoItem(int i) {
  TVIZuNFeDANFeRL& d = *fpDANFe;
  const TNFe& nfe = *fpNFe;
  const TDetCollectionItem& item = *nfe.Det[i];
  const TProd& prod = item.Prod;
  const TImposto& imp = item.Imposto;
  const int e = kEsquerda | kTopo, c = kCentroH | kTopo, dr = kDireita | kTopo;
  const TUnidadeItem u = TextosUnidade(prod);
  // Service items, those with an ISSQN list code, get no origin/CST text.
  const std::string cst =
      imp.ISSQN.cListServ.empty()
          ? OrigemMercadoriaParaTexto(imp.ICMS.orig) +
                d.ManterCst(nfe.Emit.CRT, imp.ICMS.CSOSN, imp.ICMS.CST)
          : std::string();
  const double larguraCodigo = d.LarguraCodProd;
  const double descX = 54 + 2;
  const double descW = 243 - 54 - 24;
  const auto& col = fColunas;
  std::vector<TCampoItem> campos = {
      {1, larguraCodigo, d.ManterCodigo(prod.cEAN, prod.cProd), e},
      {descX, descW, QuebrasParaLF(d.ManterXProd(nfe, i)), e},
      {244, 38, prod.NCM, c},
      {283, 23, cst, c},
      {308, 21, prod.CFOP, e},
      {331, 27, u.unidade, e},
      {double(col.Quantidade.X), double(col.Quantidade.Largura), u.quantidade, dr},
      {double(col.ValorUnitario.X), double(col.ValorUnitario.Largura), u.unitario, dr},
      {double(col.Total.X), double(col.Total.Largura), DinheiroDeMoeda(prod.vProd), dr},
      {556, 52, DinheiroDeMoeda(imp.ICMS.vBC), dr},
      {611, 38, DinheiroDeMoeda(imp.ICMS.vICMS), dr},
      {652, 37, DinheiroDeMoeda(imp.IPI.vIPI), dr},
      {692, 21, DinheiroDeMoeda(imp.ICMS.pICMS), dr},
      {716, 22, DinheiroDeMoeda(imp.IPI.pIPI), dr},
  };
  // The discount field goes in at 509, just right of the divider at 508.
  if (col.DescontoVisivel) campos.push_back({509, 44, DinheiroDeMoeda(prod.vDesc), dr});
  // fAlturaLinhaItem, set in Preparar, is the minimum height.
  return LinhaItem(i, std::move(campos), DivisoresItens(col, 54), fAlturaLinhaItem);
}

TBlocoPagina TfrlDANFeRLRetrato::BlocoInfAdItem(int i) {
  const TDetCollectionItem& item = *fpNFe->Det[i];
  const std::string texto = TrocarTexto(Aparar(item.infAdProd), ";", "\n");
  // A zero-height block with no drawing; Montar checks the height and adds nothing for it.
  if (texto.empty() || fpDANFe->ExibeInforAdicProduto != infSeparadamente) return {0, {}};
  const double l = LarguraLinhaItens();
  const QFont fonte = FonteItem();
  // Semicolons have become line breaks; the memo is measured at its real width, and the block is
  // never lower than 14.
  const double altura = std::max(14.0, Altura(texto, fonte, (l - 6) * fFx * 742 / l) + 3);
  return {altura, [=, this](TPintor& p, const QRectF& r, const TContextoBanda&) {
            TTela t = Tela(p, r, l);
            t.V(0, 0, altura);
            t.V(l - 3, 0, altura);
            t.H(0, l - 3, altura);
            t.Memo(4, 1, l - 6, altura - 1, texto, fonte);
          }};
}

// ---- Footers (page 1) and the continuation ---------------------------------------------

TBlocoPagina TfrlDANFeRLRetrato::BlocoISSQN() {
  const TNFe& nfe = *fpNFe;
  const TISSQNtot& iss = nfe.Total.ISSQNtot;
  // One row of four 185-wide cells, amounts right-aligned.
  return BlocoCelulas("CÁLCULO DO ISSQN", "ISSQN",
                      {{{0, 185, "INSCRIÇÃO MUNICIPAL", nfe.Emit.IM},
                        {185, 370, "VALOR TOTAL DOS SERVIÇOS", DinheiroDeMoeda(iss.vServ),
                         kDireita | kBase},
                        {370, 555, "BASE DE CÁLCULO DO ISSQN", DinheiroDeMoeda(iss.vBC), kDireita | kBase},
                        {555, 740, "VALOR DO ISSQN", DinheiroDeMoeda(iss.vISS), kDireita | kBase}}});
}

TBlocoPagina TfrlDANFeRLRetrato::BlocoDadosAdicionais() {
  TVIZuNFeDANFeRL& d = *fpDANFe;
  const QFont fonte = FonteInformacoes();
  // With automatic expansion the memo grows to fit fInfCompl, which Preparar already cut to the
  // limit it measured.
  double alturaMemo = AlturaMemoInformacoes();
  if (d.ExpandirDadosAdicionaisAuto) {
    alturaMemo = std::max(alturaMemo, Altura(fInfCompl, fonte, 458 * fFx));
  }
  const double alturaCaixa = alturaMemo + 16;
  // The homologation or "not sent" mark has a strip of its own under the
  // box, so that it never covers the additional data.
  const double alturaMarca = fId.MarcaVisivel ? 24 : 0;
  // TopoSecao, a 9-pixel gap, the box (memo plus 16), the optional mark strip and a 13-pixel
  // footer line.
  const double altura = TopoSecao() + 9 + alturaCaixa + alturaMarca + 13;
  const std::string fisco = fpNFe->procNFe.xMsg;
  const std::string usuario = LinhaUsuarioImpressao(d.Usuario, d.AgoraDaImpressao());
  const std::string sistema = d.Sistema;
  return {altura, [=, this](TPintor& p, const QRectF& r, const TContextoBanda&) {
            const QRectF caixa(r.left(), r.top() + 9, r.width(), r.height() - 9);
            TTela t = SecaoTela(p, caixa, "DADOS ADICIONAIS", "DADOS\nADICIONAIS", alturaCaixa);
            const QFont legenda = FonteLegenda();
            t.Caixa(0, 0, 740, alturaCaixa);
            // Divider between the complementary information and the area reserved to the tax
            // authority.
            t.V(468, 0, alturaCaixa);
            t.Texto(3, 2, 300, 10, "INFORMAÇÕES COMPLEMENTARES", legenda);
            t.Memo(8, 14, 458, alturaMemo, fInfCompl, fonte);
            t.Texto(472, 2, 200, 10, "RESERVADO AO FISCO", legenda);
            t.Memo(475, 14, 261, alturaMemo, fisco, fonte);
            const QFont rodape = TDFeReportFortes::FonteForm(*fpDANFe, PixelsParaPontos(7));
            if (alturaMarca > 0) {
              t.Texto(0, alturaCaixa + 1, 740, alturaMarca - 1, fId.MarcaTexto,
                      TDFeReportFortes::FonteForm(*fpDANFe, PixelsParaPontos(19), true),
                      kCentroH | kCentroV);
            }
            // The user and print-time line at the left and the system name right-aligned share the
            // footer line under the box and the mark.
            t.Texto(0, 1 + alturaCaixa + alturaMarca, 470, 11, usuario, rodape);
            t.Texto(300, 1 + alturaCaixa + alturaMarca, 440, 11, sistema, rodape,
                    kDireita | kTopo);
          }};
}

TBlocoPagina TfrlDANFeRLRetrato::BlocoContinuacao(const std::string& texto) {
  const QFont fonte = FonteInformacoes();
  // Measured at the memo's 673 form pixels scaled to the real width, the same measure Montar uses
  // to cut the text.
  const double alturaMemo = Altura(texto, fonte, 673 * fFx);
  const double altura = 4 + TopoSecao() + alturaMemo + 12;
  return {altura, [=, this](TPintor& p, const QRectF& r, const TContextoBanda&) {
            const QRectF caixa(r.left(), r.top() + 4, r.width(), r.height() - 4);
            TTela t = SecaoTela(p, caixa, "CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES",
                            "CONTINUAÇÃO", alturaMemo + 10);
            t.Caixa(0, 0, 740, alturaMemo + 10);
            t.Memo(8, 5, 673, alturaMemo + 2, texto, fonte);
          }};
}

// ---- Pages -----------------------------------------------------------------------------

relatorio::TDocumentoRelatorio TfrlDANFeRLRetrato::Montar() {
  // Sets the page geometry and fFx, calls Preparar, builds page 1's upper blocks, the bands
  // repeated above the items and page 1's footers, then lays out the items and the continuation
  // page by page.
  TVIZuNFeDANFeRL& d = *fpDANFe;
  const TNFe& nfe = *fpNFe;
  const relatorio::TMargens margens = TDFeReportFortes::AjustarMargem(d);
  const relatorio::TOrientacao orientacao = Orientacao();
  const double larguraPagina = LarguraUtil(orientacao, margens);
  // Page 1 leaves room for a stub along its side (landscape).
  const double lateral = LarguraCanhotoLateral();
  // Page-1 content shifts right by the stub width only for a side stub on the left.
  const double x1 = lateral > 0 && d.PosCanhoto != prRodape ? lateral : 0;
  // The stub's width comes off page 1 on either side; for example a 1000 line with a 73 stub
  // leaves 927.
  const double largura1 = larguraPagina - lateral;
  // Every measurement through fFx depends on this, so it must be set before Preparar and before
  // any block is built.
  fFx = (largura1 - (TitulosGirados() ? kFaixaTitulo : 0)) / 742;
  Preparar();
  const double alturaPagina = AlturaUtil(orientacao, margens) - 0.1;

  const bool canhotoNoRodape = d.PosCanhoto == prRodape;
  std::vector<TBlocoPagina> topo1;     // page 1 header
  // Without a side stub, the portrait stub and its cut line go above the issuer unless they are
  // placed under the footers.
  if (lateral <= 0 && !canhotoNoRodape) {
    topo1.push_back(BlocoCanhoto());
    topo1.push_back(BlocoDivisao());
  }
  const TBlocoPagina emitente = BlocoEmitente();
  topo1.push_back(emitente);
  topo1.push_back(BlocoDestinatario());
  // Pickup and delivery boxes are shown only when their street is filled in.
  if (!nfe.Retirada.xLgr.empty()) topo1.push_back(BlocoLocal(false));
  if (!nfe.Entrega.xLgr.empty()) topo1.push_back(BlocoLocal(true));
  if (MontarFaturaDANFe(nfe, d.ExibeCampoFatura, Forma()).Visivel) topo1.push_back(BlocoFatura());
  if (nfe.Cobr.Dup.Count() > 0) topo1.push_back(BlocoGrade(true));
  if (d.ExibeCampoDePagamento == eipQuadro && nfe.pag.Count() > 0) {
    topo1.push_back(BlocoGrade(false));
  }
  topo1.push_back(BlocoImposto());
  topo1.push_back(BlocoTransporte());

  std::vector<TBlocoPagina> colunas;
  if (fId.FaixaVisivel) colunas.push_back(BlocoCanceladaDenegada());
  if (fId.AvisoContingenciaVisivel) colunas.push_back(BlocoAvisoContingencia());
  colunas.push_back(BlocoCabecalhoItens());

  std::vector<TBlocoPagina> rodape1;
  if (ISSQNVisivel(nfe, d.ExibeDadosISSQN)) rodape1.push_back(BlocoISSQN());
  rodape1.push_back(BlocoDadosAdicionais());
  if (lateral <= 0 && canhotoNoRodape) {
    rodape1.push_back(BlocoDivisao());
    rodape1.push_back(BlocoCanhoto());
  }

  const auto soma = [](const std::vector<TBlocoPagina>& v) {
    double s = 0;
    for (const auto& b : v) s += b.altura;
    return s;
  };
  std::vector<TPaginaBlocos> paginas;
  double y = 0;
  double limite = 0;
  // Places blocks one under another from y on the last page; page 1 uses its shifted x and
  // narrower width, and later pages x 0 and -1.
  const auto empilhar = [&](const std::vector<TBlocoPagina>& v) {
    const bool primeira = paginas.size() == 1;
    for (const auto& b : v) {
      paginas.back().Colocar(y, b, primeira ? x1 : 0, primeira ? largura1 : -1);
      y += b.altura;
    }
  };
  // Page 1: its footers are pinned to the bottom, the side stub beside all.
  paginas.emplace_back();
  if (lateral > 0) {
    // The side stub spans the whole usable height and sits at the right edge when placed for
    // prRodape.
    paginas.back().Colocar(0, BlocoCanhotoLateral(alturaPagina),
                           canhotoNoRodape ? larguraPagina - lateral : 0, lateral);
  }
  const double alturaRodape1 = soma(rodape1);
  {
    // Footers are pinned so that the last one ends at the page's usable height.
    double yr = alturaPagina - alturaRodape1;
    for (const auto& b : rodape1) {
      paginas.back().Colocar(yr, b, x1, largura1);
      yr += b.altura;
    }
  }
  limite = alturaPagina - alturaRodape1;
  // Every later page starts with the issuer header, and blocks there may use the full height.
  const auto paginaSeguinte = [&] {
    paginas.emplace_back();
    y = 0;
    empilhar({emitente});
    limite = alturaPagina;
  };
  // Page 1's blocks in order; one that does not fit above the footers goes
  // on the next page (many instalments, payments and volumes), never over them.
  for (const auto& b : topo1) {
    // A block at the very top of a page is placed even when it is too tall, so the loop cannot
    // open pages forever.
    if (y > 0 && y + b.altura > limite) paginaSeguinte();
    empilhar({b});
  }
  const double inicioItens1 = y;
  const double alturaColunas = soma(colunas);
  const auto novaPagina = [&] {
    paginaSeguinte();
    if (fpQuantItens > 0) empilhar(colunas);
  };
  // The item header goes where at least one item line fits under it: a
  // table without a line is not printed.
  const double linhaMinima = fpQuantItens > 0 ? fAlturaLinhaItem + 2.0 : 0.0;
  // For example, with a limit of 700 at y 600, a 31 header and a 12 line: 600 + 31 + 14 = 645
  // fits.
  if (y + alturaColunas + linhaMinima <= limite) {
    empilhar(colunas);
  } else if (fpQuantItens > 0) {
    // With no items and no room, the header is left out entirely.
    novaPagina();
  }
  // The headers compare their page number with this to choose the continuation title.
  fPaginaInicioItens = static_cast<int>(paginas.size());
  const auto paginaVazia = [&] {
    // A later page holding only the issuer header and the item bands, allowing half a pixel of
    // rounding.
    return paginas.size() > 1 && y <= emitente.altura + alturaColunas + 0.5;
  };
  int itensNaPagina = 0;
  for (int i = 0; i < nfe.Det.Count(); ++i) {
    // Cleared so BlocoItem sizes the item whole, with no split.
    fAlturaMaximaItem = 0;
    fRestoItem.reset();
    TBlocoPagina linha = BlocoItem(i);
    TBlocoPagina adicional = BlocoInfAdItem(i);
    const double precisa = linha.altura + adicional.altura;
    // An item that does not fit goes whole to the next page when it fits
    // there; a taller one starts here and goes on over the next pages.
    const double alturaLivre = alturaPagina - emitente.altura - alturaColunas;
    // The first item on a page never moves; it starts here and splits instead.
    if (y + precisa > limite && itensNaPagina > 0 && linha.altura <= alturaLivre) {
      novaPagina();
      itensNaPagina = 0;
    }
    std::optional<TRestoItem> resto;
    // While the line overflows, LinhaItem is asked to split at the room left, the first time on
    // the whole item and afterwards on its remainder.
    while (y + linha.altura > limite + 0.01) {
      fAlturaMaximaItem = limite - y;
      fRestoItem.reset();
      TBlocoPagina parte = resto ? LinhaItem(i, resto->campos, resto->divisores, 0) : BlocoItem(i);
      fAlturaMaximaItem = 0;
      // The part is taken only if it fits and left a remainder; the remainder then becomes the
      // line checked on the next page.
      if (parte.altura <= limite - y + 0.01 && fRestoItem) {
        empilhar({parte});
        resto = std::move(fRestoItem);
        fRestoItem.reset();
        novaPagina();
        itensNaPagina = 0;
        linha = LinhaItem(i, resto->campos, resto->divisores, 0);
        continue;
      }
      // Nothing of it fits the room left: a new page, unless this one is
      // already empty (then it prints as it is).
      if (paginaVazia()) break;
      novaPagina();
      itensNaPagina = 0;
    }
    empilhar({linha});
    if (adicional.altura > 0) {
      // The additional item data breaks to a new page on its own, unless the page is already
      // empty.
      if (y + adicional.altura > limite && !paginaVazia()) novaPagina();
      empilhar({adicional});
    }
    ++itensNaPagina;
  }
  // The continuation box after the last item: on a new page when it would
  // print on page 1 (unless asked for there) or does not fit; a text longer
  // than a page goes on over further pages.
  std::string resto = fContinuacao;
  bool primeiraParte = true;
  while (!resto.empty()) {
    const bool naPrimeira = paginas.size() == 1;
    // By default the continuation never starts on page 1.
    if (naPrimeira && primeiraParte && !d.ImprimeContinuacaoDadosAdicionaisPrimeiraPagina) {
      novaPagina();
    }
    // 28 pixels stay free for the part of the block's height that is not the memo.
    const double disponivel = limite - y - 28;
    const QFont fonte = FonteInformacoes();
    const auto cabe = [&](const std::string& s) {
      return Altura(s, fonte, 673 * fFx) <= disponivel;
    };
    // The whole text when it fits, otherwise as many whole words as fit.
    TDivisaoInformacoes parte = cabe(resto) ? TDivisaoInformacoes{resto, {}}
                                            : DividirInformacoesComplementares(resto, cabe);
    if (parte.Primeira.empty()) {
      // When even the first word does not fit, a page holding more than its headers hands the text
      // to a fresh page first.
      if (y > emitente.altura + alturaColunas + 0.5) {
        novaPagina();
        primeiraParte = false;
        continue;
      }
      // Not even the first word fits an empty page: it is cut between
      // characters, as far as fits, and goes on on the next page.
      parte = DividirNoCaractere(resto, cabe);
    }
    empilhar({BlocoContinuacao(parte.Primeira)});
    resto = parte.Continuacao;
    primeiraParte = false;
    // Any text still left continues on a new page.
    if (!resto.empty()) novaPagina();
  }

  // Watermark: behind the items, centred between the item header and the
  // footers on page 1, at 300 on the other pages.
  if (!fMarcaDagua.isNull()) {
    for (std::size_t k = 0; k < paginas.size(); ++k) {
      const double topoMarca =
          k == 0 ? inicioItens1 + (alturaPagina - alturaRodape1 - inicioItens1) / 2 - 117 : 300;
      auto& blocos = paginas[k].blocos;
      TBlocoColocado marca;
      marca.y = topoMarca;
      // A 327 x 234 image centred horizontally on the band.
      marca.bloco = {234, [this](TPintor& p, const QRectF& r, const TContextoBanda&) {
                       p.Imagem(QRectF(r.center().x() - 327 / 2.0, r.top(), 327, 234),
                                fMarcaDagua);
                     }};
      blocos.insert(blocos.begin(), std::move(marca));
    }
  }
  return DocumentoDePaginas(std::move(paginas), orientacao, margens);
}

}  // namespace vizu
