// The simplified DANFE on one roll page: the bands stacked in their order,
// the page as long as they are (never shorter than the paper's 280 mm).
#include "danfe/VIZuNFeDANFeRLSimplificado.h"

#include <algorithm>

#include "danfe/VIZuDFeReportFortes.h"
#include "danfe/VIZuNFeDANFeRLClass.h"
#include "danfe/VIZuNFeDANFeRLDados.h"
#include "danfe/VIZuNFeDANFeRLTela.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

namespace {

using relatorio::TContextoBanda;
using relatorio::TPintor;
using namespace tela;

// Width in layout pixels that every band here lays its texts and rules across; each TTela is built
// with the default stretch of 1, so these positions are drawn as they stand.
constexpr double kLargura = 264;


}  // namespace

// Without an attached component (null fpDANFe) the call does nothing; Montar reads the stored text
// back as d.Protocolo.
void TfrlDANFeRLSimplificado::ProtocoloNFE(const std::string& sProtocolo) {
  if (fpDANFe) fpDANFe->Protocolo = sProtocolo;
}

// Each band is built as a height plus a drawing lambda that runs later, when the pages are drawn,
// so the lambdas copy what they need by value; the issuer band alone holds the component by
// reference, so it must outlive the returned document. The running total y becomes the paper
// length at the end.
relatorio::TDocumentoRelatorio TfrlDANFeRLSimplificado::Montar() {
  TVIZuNFeDANFeRL& d = *fpDANFe;
  const TNFe& nfe = *fpNFe;
  // Held in a shared_ptr so that every band's lambda copy shares this one summary object.
  const auto s = std::make_shared<TSimplificadoDANFe>(MontarSimplificadoDANFe(
      nfe, d.Cancelada, d.Protocolo, d.ManterNomeImpresso(nfe.Emit.xNome, nfe.Emit.xFant)));
  const std::string chave = SomenteDigitos(nfe.infNFe.ID);
  const TFaturaDANFe fatura = MontarFaturaDANFe(nfe, d.ExibeCampoFatura, TFormaDANFe::Retrato, true);
  constexpr int kSlotsDuplicatas = 15;
  const TGrade duplicatas = MontarGradeDuplicatas(nfe, kSlotsDuplicatas, 1, 13, 0);
  // The instalments the grid has no slot for go on below it, one per line,
  // as the other forms carry theirs on in the additional information.
  const std::string duplicatasExcedentes = QuebrasParaLF(DuplicatasExcedentes(nfe, kSlotsDuplicatas));
  // Shared the same way; a load that leaves the image null makes the issuer band drop the logo and
  // take its shorter minimum height.
  auto logo = std::make_shared<QImage>();
  TDFeReportFortes::CarregarLogo(*logo, d.Logo);

  const char* serifa = relatorio::kFonteSerifa;
  // Sizes are given in layout pixels and turned into points; px gives the serif family, and arial
  // below gives the sans family.
  const auto px = [serifa](double pixels, bool negrito = false) {
    return relatorio::Fonte(PixelsParaPontos(pixels), negrito, serifa);
  };
  const auto arial = [](double pixels, bool negrito = false) {
    return relatorio::Fonte(PixelsParaPontos(pixels), negrito, relatorio::kFonteSans);
  };
  std::vector<TBlocoPagina> blocos;
  double y = 0;
  // Appends one band and advances y, so after the last band y is the sum of all heights.
  const auto colocar = [&](double altura, relatorio::TDesenhoBanda desenho) {
    blocos.push_back(TBlocoPagina{altura, std::move(desenho)});
    y += altura;
  };

  // Key and protocol.
  {
    const QFont fonteProtocolo = px(13);
    const double alturaProtocolo = Altura(s->ValorProtocolo, fonteProtocolo, kLargura);
    // The protocol memo starts at 110 and is alturaProtocolo + 2 tall, so its bottom is 112 +
    // alturaProtocolo, with 2 more below it. One 15-pixel line gives 129, the floor; two lines
    // (30) give 144.
    colocar(std::max(129.0, 112 + alturaProtocolo + 2),
            [=](TPintor& p, const QRectF& r, const TContextoBanda&) {
              TTela t(p, r);
              t.Texto(0, 2, kLargura, 18, "DANFE Simplificado da NF-e", px(13, true),
                      kCentroH | kTopo);
              // The bars take the whole roll width: thinner ones defeat a scanner.
              if (chave.size() == 44) {
                p.CodigoBarras128C(QRectF(r.left() + 6, r.top() + 23, r.width() - 12, 34), chave);
              }
              t.Texto(0, 60, kLargura, 16, "CHAVE DE ACESSO", px(13, true), kCentroH | kTopo);
              t.Texto(3, 77, 258, 14, ChaveAcessoFormatada(chave), px(9), kCentroH | kTopo);
              t.Texto(0, 93, kLargura, 16, s->LegendaProtocolo, px(13), kCentroH | kTopo);
              t.Memo(0, 110, kLargura, alturaProtocolo + 2, s->ValorProtocolo, fonteProtocolo,
                     kCentroH | kTopo);
            });
  }
  // Issuer: logo and the three lines.
  {
    std::string memo;
    // Lines are joined with a break between them, with none before the first.
    for (const auto& l : s->Emitente) memo += (memo.empty() ? "" : "\n") + l;
    const QFont fonte = px(11);
    const double alturaMemo = Altura(memo, fonte, 255);
    const bool expande = d.ExpandeLogoMarca;
    const bool comLogo = !logo->isNull();
    // The memo starts under whatever sits above it. The expanded logo box covers 13 to 121 and
    // leaves a 3-pixel gap (124), the small box ends at 66 (69), and with no logo the memo starts
    // at 1.
    const double topoMemo = expande ? 13 + 108 + 3 : comLogo ? 69 : 1;
    // Example with no logo and three 13-pixel lines: max(80, 1 + 39 + 4) = 80, so the floor holds
    // until the memo grows past 75 pixels.
    colocar(std::max(comLogo ? (expande ? 188.0 : 145.0) : 80.0, topoMemo + alturaMemo + 4),
            [=, &d](TPintor& p, const QRectF& r, const TContextoBanda&) {
              TTela t(p, r);
              if (comLogo) {
                QRectF caixa = expande ? t.R(2, 13, 260, 108) : t.R(89, 1, 88, 65);
                const auto& cfg = d.ExpandeLogoMarcaConfig();
                // The configured box replaces the default only when at least one of its four
                // values is positive; all zeros keep the built-in box.
                if (expande &&
                    (cfg.Altura > 0 || cfg.Esquerda > 0 || cfg.Topo > 0 || cfg.Largura > 0)) {
                  caixa = t.R(cfg.Esquerda, cfg.Topo, cfg.Largura, cfg.Altura);
                }
                // Proportions are kept for the small logo, and for the expanded one only when
                // Dimensionar is set; otherwise the image is stretched to the box.
                p.Imagem(caixa, *logo, !expande || cfg.Dimensionar);
              }
              t.Memo(2, topoMemo, 255, alturaMemo + 2, memo, fonte, kCentroH | kTopo);
            });
  }
  // Identification.
  const std::string tipoNF = TipoNFeParaTexto(nfe.Ide.tpNF);
  colocar(86, [=](TPintor& p, const QRectF& r, const TContextoBanda&) {
    TTela t(p, r);
    t.Texto(0, 2, kLargura, 20, s->TipoEmissao, px(16), kCentroH | kTopo);
    t.Caixa(40, 24, 22, 22);
    t.Texto(40, 24, 22, 22, tipoNF, px(11, true), kCentroH | kCentroV);
    t.Texto(68, 29, 190, 14, "0 - ENTRADA / 1 - SAÍDA", px(9));
    t.Texto(0, 50, kLargura, 16, s->LinhaNumero, px(13), kCentroH | kTopo);
    t.Texto(0, 67, kLargura, 16, s->LinhaEmissao, px(13), kCentroH | kTopo);
  });
  // Recipient and the message line.
  {
    std::string memo;
    for (const auto& l : s->Destinatario) memo += (memo.empty() ? "" : "\n") + l;
    const QFont fonte = px(11);
    const double alturaMemo = Altura(memo, fonte, 255);
    // A message longer than its two lines pushes the recipient down.
    const double alturaMensagem =
        s->MensagemVisivel ? std::max(28.0, Altura(s->Mensagem, px(13), kLargura)) : 28.0;
    const double topoMemo = 19 + alturaMensagem + 1;
    colocar(std::max(124.0, topoMemo + alturaMemo + 4), [=](TPintor& p, const QRectF& r,
                                                            const TContextoBanda&) {
      TTela t(p, r);
      t.Texto(0, 2, kLargura, 16, "DESTINATÁRIO", px(13, true), kCentroH | kTopo);
      if (s->MensagemVisivel) {
        t.Memo(0, 19, kLargura, alturaMensagem, s->Mensagem, px(13), kCentroH | kTopo);
      }
      t.Memo(3, topoMemo, 255, alturaMemo + 2, memo, fonte);
    });
  }
  // Item header and entries.
  const double larguraCodigo = d.LarguraCodProd;
  // The description starts 2 pixels after the code column, which begins at 34; for example a code
  // width of 50 puts it at 86.
  const double xDescricao = 34 + larguraCodigo + 2;
  colocar(34, [=](TPintor& p, const QRectF& r, const TContextoBanda&) {
    TTela t(p, r);
    const QFont f = px(11);
    t.H(0, kLargura, 1);
    t.Texto(2, 2, 30, 14, "Item", f);
    t.Texto(34, 2, 80, 14, "Codigo", f);
    t.Texto(xDescricao, 2, kLargura - xDescricao, 14, "Descrição do Produto", f);
    t.Texto(3, 18, 30, 14, "Cfop", f);
    t.Texto(34, 18, 40, 14, s->LegendaCST, f);
    t.Texto(72, 18, 30, 14, "Qtd", f);
    t.Texto(99, 18, 30, 14, "Und", f);
    t.Texto(120, 18, 80, 14, "V.Unit. (R$)", f, kDireita | kTopo);
    t.Texto(190, 18, 74, 14, "V.Item (R$)", f, kDireita | kTopo);
    t.H(0, kLargura, 33);
  });
  for (int i = 0; i < nfe.Det.Count(); ++i) {
    const TDetCollectionItem& item = *nfe.Det[i];
    const TProd& prod = item.Prod;
    const QFont f = px(11);
    const std::string descricao = DescricaoItemSimplificado(item);
    // Clamped to between 20 and 167; with xDescricao 86 the 178 pixels left are cut to 167.
    const double larguraDescricao = std::max(20.0, std::min(167.0, kLargura - xDescricao));
    const double alturaDescricao = std::max(14.0, Altura(descricao, f, larguraDescricao));
    const std::string numero = InteiroComZeros(i + 1, 3);
    const std::string codigo = d.ManterCodigo(prod.cEAN, prod.cProd);
    const std::string cst = CSTItem(item, nfe.Emit.CRT);
    const std::string quantidade = d.FormatarQuantidade(prod.qCom.ToDouble(), true);
    const std::string unitario = d.FormatarValorUnitario(prod.vUnCom);
    const std::string total = DinheiroDeMoeda(prod.vProd);
    const std::string cfop = prod.CFOP;
    const std::string unidade = prod.uCom;
    // A code wider than its column takes a smaller type, down to a legible
    // size, and then wraps between characters: it always prints whole.
    QFont fonteCodigo = f;
    const double larguraCodigoTexto = LarguraTexto(Q(codigo), f);
    if (larguraCodigoTexto > larguraCodigo - 1) {
      // The type shrinks in proportion to the overflow but not below 8 pixels. Example: a 50-pixel
      // column and a 60-pixel code give 11 × 49 / 60 ≈ 8.98; a 98-pixel code would give 5.5,
      // raised to 8, and then wraps.
      const double menor = std::max(8.0, 11.0 * (larguraCodigo - 1) / larguraCodigoTexto);
      fonteCodigo = px(menor);
    }
    const double alturaCodigo = std::max(14.0, Altura(codigo, fonteCodigo, larguraCodigo));
    // The second row starts below the taller of description and code. With both at 14, linha2 is
    // 18 and the band is 34 tall.
    const double linha2 = 2 + std::max(alturaDescricao, alturaCodigo) + 2;
    colocar(linha2 + 16, [=](TPintor& p, const QRectF& r, const TContextoBanda&) {
      TTela t(p, r);
      t.Texto(2, 2, 30, 14, numero, f);
      t.Memo(34, 2, larguraCodigo, alturaCodigo, codigo, fonteCodigo);
      t.Memo(xDescricao, 2, larguraDescricao, alturaDescricao, descricao, f);
      t.Texto(3, linha2, 25, 14, cfop, f);
      t.Texto(35, linha2, 25, 14, cst, f);
      // Side by side without overlapping: a value wider than its column
      // takes a smaller type and never runs into the next one.
      t.Texto(62, linha2, 40, 14, quantidade, f, kDireita | kTopo);
      t.Texto(104, linha2, 28, 14, unidade, f, kCentroH | kTopo);
      t.Texto(134, linha2, 64, 14, unitario, f, kDireita | kTopo);
      t.Texto(202, linha2, 62, 14, total, f, kDireita | kTopo);
    });
  }
  // Totals.
  colocar(60, [=](TPintor& p, const QRectF& r, const TContextoBanda&) {
    TTela t(p, r);
    t.H(0, kLargura, 1);
    const QFont f = px(13);
    t.Memo(2, 6, 139, 40, "Qtde Total de Itens\nValor Total", f);
    t.Memo(155, 6, 105, 40, s->QuantidadeItens + "\n" + s->ValorTotal, f, kDireita | kTopo);
  });
  // Invoice strip and duplicates.
  if (fatura.Visivel) {
    colocar(37, [=](TPintor& p, const QRectF& r, const TContextoBanda&) {
      TTela t(p, r);
      t.Texto(2, 1, 100, 12, "FATURA", arial(8, true));
      const QFont legenda = arial(7);
      const QFont valor = arial(9);
      t.Texto(2, 12, 60, 10, fatura.LegendaPagamento, legenda);
      t.Texto(2, 23, 60, 12, fatura.Pagamento, valor);
      if (!fatura.ComNumero) return;
      t.Texto(64, 12, 48, 10, "NÚMERO", legenda);
      t.Texto(112, 12, 50, 10, "Valor", legenda, kDireita | kTopo);
      t.Texto(162, 12, 48, 10, "Desconto", legenda, kDireita | kTopo);
      t.Texto(210, 12, 54, 10, "Valor Liquido", legenda, kDireita | kTopo);
      t.Texto(64, 23, 48, 12, fatura.Numero, valor);
      t.Texto(112, 23, 50, 12, fatura.ValorOriginal, valor, kDireita | kTopo);
      t.Texto(162, 23, 48, 12, fatura.ValorDesconto, valor, kDireita | kTopo);
      t.Texto(210, 23, 54, 12, fatura.ValorLiquido, valor, kDireita | kTopo);
    });
  }
  if (!duplicatas.Celulas.empty()) {
    // Every filled slot prints: the band reaches below the last one.
    const double altura =
        std::max(22.0 * duplicatas.Celulas.size(), 26.0 + 13.0 * duplicatas.Celulas.size() + 2);
    colocar(altura, [=](TPintor& p, const QRectF& r, const TContextoBanda&) {
      TTela t(p, r);
      t.Texto(2, 1, 100, 12, "DUPLICATAS", arial(8, true));
      const QFont legenda = arial(7);
      const QFont valor = arial(9);
      t.Texto(3, 13, 66, 10, "Nº DUPLICATA", legenda);
      t.Texto(98, 13, 53, 10, "VENC.", legenda, kDireita | kTopo);
      t.Texto(183, 13, 58, 10, "VALOR", legenda, kDireita | kTopo);
      for (std::size_t k = 0; k < duplicatas.Celulas.size(); ++k) {
        const auto& c = duplicatas.Celulas[k];
        const double yy = 26 + 13.0 * static_cast<double>(k);
        t.Texto(3, yy, 66, 13, c.Numero, valor);
        t.Texto(98, yy, 53, 13, c.Vencimento, valor, kDireita | kTopo);
        t.Texto(183, yy, 58, 13, c.Valor, valor, kDireita | kTopo);
      }
    });
  }
  if (!duplicatasExcedentes.empty()) {
    const QFont fonte = arial(9);
    const double alturaTexto = Altura(duplicatasExcedentes, fonte, 258);
    // The memo begins 2 pixels down and is given 2 extra pixels, so 6 leaves a small margin below
    // the measured text.
    colocar(alturaTexto + 6, [=](TPintor& p, const QRectF& r, const TContextoBanda&) {
      TTela t(p, r);
      t.Memo(3, 2, 258, alturaTexto + 2, duplicatasExcedentes, fonte);
    });
  }
  // Approximate taxes and the closing rule.
  colocar(40, [=](TPintor& p, const QRectF& r, const TContextoBanda&) {
    TTela t(p, r);
    t.Memo(2, 4, 260, 32, s->Tributos, px(11));
  });
  // A 1-pixel band whose rule sits on its top edge closes the receipt.
  colocar(1, [](TPintor& p, const QRectF& r, const TContextoBanda&) {
    TTela t(p, r);
    t.H(0, kLargura, 0);
  });

  // The page is as long as its content, up to the longest page a PDF
  // reader shows (200 inches); a longer note goes on over further pages of
  // that length, each band whole on one of them.
  const relatorio::TMargens margens = TDFeReportFortes::AjustarMargem(d);
  // The page's vertical margins plus 1 mm; alturaMm turns the pixel total into millimetres at the
  // layout's pixels per inch. For example, 1000 pixels at 96 per inch is about 264.6 mm before the
  // margins.
  const double margensMm = margens.Superior + margens.Inferior + 1;
  const double alturaMm = y * 25.4 / relatorio::kPixelsPorPolegada + margensMm;
  constexpr double kAlturaMaximaPapelMm = 5000;
  std::vector<TPaginaBlocos> paginas(1);
  double yPagina = 0;
  // Content height one page may hold, in layout pixels, once the margins are taken from the
  // longest paper.
  const double limite = relatorio::MmParaPx(kAlturaMaximaPapelMm - margensMm);
  for (auto& b : blocos) {
    // The yPagina > 0 test keeps a single band taller than the limit on the page it starts,
    // instead of opening page after page for it.
    if (yPagina > 0 && yPagina + b.altura > limite) {
      paginas.emplace_back();
      yPagina = 0;
    }
    const double altura = b.altura;
    paginas.back().Colocar(yPagina, std::move(b));
    yPagina += altura;
  }
  // The paper length comes from the whole content, so a short receipt still gets the 280 mm floor;
  // when the content spans several pages, alturaMm is past the cap and every page takes the
  // maximum length.
  const double papelMm = std::clamp(alturaMm, kAlturaMinimaPapelMm, kAlturaMaximaPapelMm);
  return DocumentoDePaginas(std::move(paginas), relatorio::TOrientacao::Retrato, margens,
                            QSizeF(kLarguraPapelMm, papelMm));
}

}  // namespace vizu
