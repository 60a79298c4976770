// The landscape DANFE form: the portrait form's blocks stretched over the
// wider line with rotated section titles, plus its own side stub, grids and
// item table.
#include "danfe/VIZuNFeDANFeRLPaisagem.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "danfe/VIZuDFeReportFortes.h"
#include "danfe/VIZuNFeDANFeRLClass.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

namespace {

using relatorio::TContextoBanda;
using relatorio::TPintor;
using namespace tela;

// Width of the landscape item line in form pixels, the same 998 that LarguraLinhaItens returns;
// the item header draws its own TTela at this width, so the header and the item lines share one
// scale.
constexpr double kLarguraItens = 998;
// X where the right panel of item columns starts; code, EAN and description must end left of it,
// and every right-panel position in the header and the item lines is added to it.
constexpr double kPainelEsquerdo = 363;

std::string DinheiroDeDouble(double v) { return DecimalFormatadoBr(v); }

// Text turned a quarter left (read upwards) inside `r`.
void TextoGirado(TPintor& p, const QRectF& r, std::string_view texto, const QFont& fonte,
                 int alinhamento = kCentroH | kCentroV) {
  // Empty text returns before the painter is saved or turned, so nothing is drawn and the painter
  // is left as it was.
  if (texto.empty()) return;
  QPainter& painter = p.Painter();
  painter.save();
  // Moving the origin to the bottom-left corner and turning -90 degrees makes the local x axis run
  // up the rectangle's left edge, so text drawn along x reads upwards inside r.
  painter.translate(r.left(), r.bottom());
  painter.rotate(-90);
  // Width and height swap in the turned frame: a 16 x 134 strip becomes a 134-long, 16-high line
  // of text.
  p.Texto(QRectF(0, 0, r.height(), r.width()), Q(texto), fonte, alinhamento, true);
  // Restoring undoes the move and the turn, so later drawing on the page uses the unturned frame
  // again.
  painter.restore();
}

}  // namespace

// Landscape grid for duplicates and payments: up to 15 slots in rows of five, 12 pixels apart,
// with one pixel added to the band instead of the portrait's 17.
TfrlDANFeRLRetrato::TLayoutGrade TfrlDANFeRLPaisagem::LayoutGrade(bool duplicatas) const {
  TLayoutGrade l;
  l.Maximo = 15;
  l.PorLinha = 5;
  l.Passo = 12;
  l.PrimeiraLinha = 15;
  l.ExtraBanda = 1;
  // Positions inside the box, right of its title strip.
  l.LarguraDesenho = 970;
  // The box is two pixels narrower than the drawing width, as the portrait's 740 is inside its
  // 742.
  l.LarguraCaixa = 968;
  // Columns start about 193 apart (5, 198, 391...), each just right of a separator; payments start
  // four pixels further right than duplicates.
  l.Colunas = duplicatas ? std::vector<double>{5, 198, 391, 584, 777}
                         : std::vector<double>{9, 202, 392, 586, 780};
  l.Separadores = {195, 388, 581, 774};
  return l;
}

// Builds the side stub for page 1. Montar passes the usable page height and places the stub at the
// left, or at the right when PosCanhoto is prRodape. The stub is a 57-pixel box, and a 16-pixel
// gap holds the dotted cut line, which together give the 73 of LarguraCanhotoLateral.
TBlocoPagina TfrlDANFeRLPaisagem::BlocoCanhotoLateral(double altura) {
  const TVIZuNFeDANFeRL& opcoes = *fpDANFe;
  const bool direita = opcoes.PosCanhoto == prRodape;
  const bool resumo = opcoes.ExibeResumoCanhoto;
  // The sentence and the summary are built once, when the block is made, and the drawing lambda
  // copies them.
  const std::string sentenca = TextoRecebemosDe(fpNFe->Emit.xNome);
  const std::string textoResumo = resumo ? TextoResumoCanhoto(*fpNFe, opcoes.TextoResumoCanhoto) : "";
  return {altura, [=, this](TPintor& p, const QRectF& r, const TContextoBanda&) {
            const TVIZuNFeDANFeRL& d = *fpDANFe;
            // Left stub: box at 0..57 and cut line at 65, past the box. Right stub: cut line at 8
            // and box at 16..73, so the cut always falls between the stub and the form.
            const double xCanhoto = r.left() + (direita ? 16 : 0);
            const double xCorte = r.left() + (direita ? 8 : 57 + 8);
            const double h = r.height();
            const QRectF c(xCanhoto, r.top(), 57, h);
            QPainter& painter = p.Painter();
            painter.save();
            painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
            painter.drawLine(QPointF(xCorte, r.top()), QPointF(xCorte, r.bottom()));
            painter.restore();
            // On continuous forms only the cut line is drawn; the box, its texts and its lines are
            // left to the printed paper.
            if (d.FormularioContinuo) return;
            const QFont legenda = TDFeReportFortes::FonteForm(d, PixelsParaPontos(7));
            const QFont pequena = TDFeReportFortes::FonteForm(d, PixelsParaPontos(8));
            p.Caixa(c);
            // Number and series at the stub's top, closed by a line.
            TextoGirado(p, QRectF(c.left() + 2, c.top() + 2, 16, 134), "NF-e",
                        TDFeReportFortes::FonteForm(d, PixelsParaPontos(13)));
            // The title, number and series stand as three upward text columns at 2, 19 and 38, all
            // 134 long, across the stub's width.
            TextoGirado(p, QRectF(c.left() + 19, c.top() + 2, 18, 134), fId.Numero,
                        TDFeReportFortes::FonteForm(d, PixelsParaPontos(11), true));
            TextoGirado(p, QRectF(c.left() + 38, c.top() + 2, 17, 134), fId.Serie,
                        TDFeReportFortes::FonteForm(d, PixelsParaPontos(11)));
            p.Linha(QPointF(c.left(), c.top() + 138), QPointF(c.right(), c.top() + 138));
            // Width taken at the stub's left by the receipt sentence (15), or by the sentence plus
            // the summary line (25); the vertical line drawn there separates them from the
            // signature and date areas.
            const double deslocamento = resumo ? 25 : 15;
            const double resto = h - 138;
            TextoGirado(p, QRectF(c.left() + 1, c.top() + 139, 12, resto - 2), sentenca, legenda,
                        kEsquerda | kCentroV);
            if (resumo) {
              TextoGirado(p, QRectF(c.left() + 13, c.top() + 139, 11, resto - 2), textoResumo,
                          pequena, kEsquerda | kCentroV);
            }
            const double xv = c.left() + deslocamento;
            p.Linha(QPointF(xv, c.top() + 138), QPointF(xv, c.bottom()));
            // Y of the line between the signature area and the date area: 617 down, or 60 above
            // the bottom when the stub is shorter. For example h = 650 gives min(617, 590) = 590.
            const double yCurta = std::min(617.0, h - 60);
            p.Linha(QPointF(xv, c.top() + yCurta), QPointF(c.right(), c.top() + yCurta));
            // The signature caption fills the strip from just under the top part to just above
            // that line, and the date caption fills the strip below it.
            TextoGirado(p, QRectF(xv + 3, c.top() + 140, 12, yCurta - 142),
                        "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", legenda, kEsquerda | kCentroV);
            TextoGirado(p, QRectF(xv + 3, c.top() + yCurta + 2, 12, h - yCurta - 4),
                        "DATA DE RECEBIMENTO", legenda, kEsquerda | kCentroV);
          }};
}

// Works out the left-panel columns from LarguraCodProd and the EAN option. For example, a code
// width of 54 without EAN puts the divider at 56 and the description at 58, 302 wide; with EAN,
// the EAN column sits at 58 (70 wide) and the description at 132, 228 wide.
TfrlDANFeRLPaisagem::TColunasPaisagem TfrlDANFeRLPaisagem::Colunas() const {
  const TVIZuNFeDANFeRL& d = *fpDANFe;
  TColunasPaisagem c;
  c.codigoX = 2;
  c.codigoW = d.LarguraCodProd;
  const double divisorCodigo = d.LarguraCodProd + 2;
  c.ean = d.ExibeEAN();
  double x = divisorCodigo + 2;
  if (c.ean) {
    c.eanX = x;
    c.eanW = 70;
    x = c.eanX + c.eanW + 2 + 2;
  }
  c.descricaoX = x;
  // Keeps at least 20 pixels for the description even when a wide code column pushes x past the
  // panel.
  c.descricaoW = std::max(20.0, kPainelEsquerdo - 3 - x);
  TColunasValores padrao;
  padrao.Quantidade = {128, 51};
  padrao.ValorUnitario = {182, 62};
  padrao.Total = {247, 43};
  padrao.DivisorUnitario = 180;
  padrao.DivisorTotal = 244;
  // Right-panel quantity, unit and total positions, given relative to kPainelEsquerdo and adjusted
  // by MontarColunasValores for the discount flag.
  c.valores = MontarColunasValores(fDescontoVisivel, 128, 348, padrao);
  return c;
}

// Landscape item header, 35 high: an 11-pixel title line, then a grey box from 12, 22 high,
// holding two-line captions; each divider runs from 12 to 34.
TBlocoPagina TfrlDANFeRLPaisagem::BlocoCabecalhoItens() {
  const TColunasPaisagem col = Colunas();
  const bool simples = fpNFe->Emit.CRT == crtSimplesNacional;
  const bool percentual = fpDANFe->ImprimeDescPorPercentual;
  // A percentage discount cannot also be subtracted: the net column goes.
  const bool liquido = fpDANFe->ImprimeTotalLiquido && !percentual;
  return {35, [=, this](TPintor& p, const QRectF& r, const TContextoBanda& ctx) {
            TTela t = Tela(p, r, kLarguraItens);
            const QFont legenda = FonteLegenda();
            t.Texto(0, 0, kLarguraItens, 11,
                    ctx.pagina > fPaginaInicioItens ? "CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS"
                                   : "DADOS DO PRODUTO / SERVIÇOS",
                    FonteTitulo());
            t.Caixa(0, 12, kLarguraItens - 1, 22, kCinza);
            const int c = kCentroH | kTopo;
            t.Memo(col.codigoX, 13, col.codigoW, 20, LegendaCodigo(static_cast<int>(col.codigoW)),
                   legenda, c);
            // The code divider; BlocoItem draws its item-line divider at the same x.
            t.V(col.codigoX + col.codigoW, 12, 34);
            if (col.ean) {
              t.Memo(col.eanX, 13, col.eanW, 20, "EAN", legenda, c);
              // Two pixels past the EAN column, matching the step Colunas takes before the
              // description.
              t.V(col.eanX + col.eanW + 2, 12, 34);
            }
            t.Memo(col.descricaoX, 13, col.descricaoW, 20,
                   LegendaDescricao(static_cast<int>(col.descricaoW)), legenda, c);
            // Divider between the left panel and the right panel; the positions in the captions
            // below are offsets from it.
            t.V(kPainelEsquerdo, 12, 34);
            const double o = kPainelEsquerdo;
            const auto& v = col.valores;
            struct TLeg {
              double x, w;
              std::string texto;
            };
            // X and width within the right panel. When the net total is printed, the total column
            // is captioned as the discount and the column at 293 as the net value, which matches
            // the way BlocoItem swaps their contents.
            std::vector<TLeg> legendas = {
                {0, 46, "NCM / SH"},
                {46, 25, simples ? "CSOSN\n/ CST" : "CST"},
                {71, 25, "CFOP"},
                {96, 30, "UNID."},
                {double(v.Quantidade.X), double(v.Quantidade.Largura), v.LegendaQuantidade},
                {double(v.ValorUnitario.X), double(v.ValorUnitario.Largura),
                 v.LegendaUnitarioSuperior ? "VALOR\n" + v.LegendaUnitario : v.LegendaUnitario},
                {double(v.Total.X), double(v.Total.Largura),
                 liquido ? "VALOR\nDESCONTO"
                         : (v.LegendaTotalSuperior ? "VALOR\n" + v.LegendaTotal : v.LegendaTotal)},
                {349, 58, "BASE\nCÁLC. ICMS"},
                {407, 40, "VALOR\nI.C.M.S."},
                {447, 52, "BASE CALC\nICMS S.T."},
                {499, 42, "VALOR\nICMS S.T."},
                {541, 40, "VALOR\nI.P.I."},
                {581, 26, "ALÍQ.\nICMS"},
                {607, 26, "ALÍQ.\nIPI"},
            };
            if (v.DescontoVisivel) {
              legendas.push_back({293, 56,
                                  liquido ? "VALOR\nLÍQUIDO"
                                          : std::string(percentual ? "PERC.(%)" : "VALOR") +
                                                "\nDESCONTO"});
            }
            // Each caption is followed by a divider at its right edge; for example NCM at 0 with
            // width 46 puts a divider at 363 + 46 = 409.
            for (const auto& l : legendas) {
              t.Memo(o + l.x, 13, l.w, 20, l.texto, legenda, c);
              t.V(o + l.x + l.w, 12, 34);
            }
          }};
}

// Builds one landscape item line: fields positioned in the Colunas layout, then LinhaItem to
// measure it, split it if needed and draw it.
TBlocoPagina TfrlDANFeRLPaisagem::BlocoItem(int i) {
  TVIZuNFeDANFeRL& d = *fpDANFe;
  const TNFe& nfe = *fpNFe;
  const TDetCollectionItem& item = *nfe.Det[i];
  const TProd& prod = item.Prod;
  const TImposto& imp = item.Imposto;
  const TColunasPaisagem col = Colunas();
  const auto& v = col.valores;
  const int e = kEsquerda | kTopo, c = kCentroH | kTopo, dr = kDireita | kTopo;
  const TUnidadeItem u = TextosUnidade(prod);
  // The discount amount is decided by ManterVDesc from vDesc, the commercial unit value and the
  // quantity.
  const double desconto = d.ManterVDesc(prod.vDesc, prod.vUnCom, prod.qCom.ToDouble());
  const bool liquido = d.ImprimeTotalLiquido && !d.ImprimeDescPorPercentual;
  std::string total, descontoTexto;
  // For a net total the total column shows the discount and the discount column shows vProd minus
  // it; for example vProd 100 with discount 10 shows 10 and 90. Otherwise they show 100 and 10.
  if (liquido) {
    total = DinheiroDeDouble(desconto);
    descontoTexto = DinheiroDeDouble(prod.vProd.ToDouble() - desconto);
  } else {
    total = DinheiroDeDouble(prod.vProd.ToDouble());
    descontoTexto = DinheiroDeDouble(desconto);
  }
  const double o = kPainelEsquerdo;
  // Right-panel fields start two pixels inside their caption columns, for example base at o+351
  // under the caption at o+349.
  std::vector<TCampoItem> campos = {
      {col.codigoX, col.codigoW, prod.cProd, e},
      {col.descricaoX, col.descricaoW, QuebrasParaLF(d.ManterXProd(nfe, i)), e},
      {o + 0, 42, prod.NCM, c},
      {o + 48, 22, OrigemMercadoriaParaTexto(imp.ICMS.orig) +
                       d.ManterCst(nfe.Emit.CRT, imp.ICMS.CSOSN, imp.ICMS.CST), c},
      {o + 72, 22, prod.CFOP, e},
      {o + 97, 25, u.unidade, e},
      {o + v.Quantidade.X, double(v.Quantidade.Largura), u.quantidade, dr},
      {o + v.ValorUnitario.X, double(v.ValorUnitario.Largura), u.unitario, dr},
      {o + v.Total.X, double(v.Total.Largura), total, dr},
      {o + 351, 56, DinheiroDeDouble(imp.ICMS.vBC.ToDouble()), dr},
      {o + 409, 38, DinheiroDeDouble(imp.ICMS.vICMS.ToDouble()), dr},
      {o + 449, 50, DinheiroDeDouble(imp.ICMS.vBCST.ToDouble()), dr},
      {o + 501, 40, DinheiroDeDouble(imp.ICMS.vICMSST.ToDouble()), dr},
      {o + 543, 38, DinheiroDeDouble(imp.IPI.vIPI.ToDouble()), dr},
      {o + 582, 24, DinheiroDeDouble(imp.ICMS.pICMS.ToDouble()), dr},
      {o + 608, 24, DinheiroDeDouble(imp.IPI.pIPI.ToDouble()), dr},
  };
  if (col.ean) campos.push_back({col.eanX, col.eanW, prod.cEAN, e});
  if (v.DescontoVisivel) campos.push_back({o + 295, 53, descontoTexto, dr});
  // Minimum line height is 10 for Courier New and 11 otherwise; EspacoEntreProdutos replaces it
  // only when it is more than two above that, so 12 keeps 11 and 14 gives 14.
  double altura = d.Fonte().Nome == nfCourierNew ? 10 : 11;
  if (d.EspacoEntreProdutos > altura + 2) altura = d.EspacoEntreProdutos;
  // The same dividers the header draws, right-panel ones offset by o, so each item line continues
  // the header's columns.
  std::vector<double> divisores = {col.codigoX + col.codigoW, kPainelEsquerdo};
  if (col.ean) divisores.push_back(col.eanX + col.eanW + 2);
  for (double x : {46.0, 71.0, 96.0, 126.0, double(v.DivisorUnitario), double(v.DivisorTotal),
                   349.0, 407.0, 447.0, 499.0, 541.0, 581.0, 607.0}) {
    divisores.push_back(o + x);
  }
  if (v.DescontoVisivel) divisores.push_back(o + 293);
  return LinhaItem(i, std::move(campos), std::move(divisores), altura);
}

}  // namespace vizu
