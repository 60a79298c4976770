// The voiding report on the report layer: a framed title, the voiding's
// boxes with the growing justification, and the print-time footer.
#include "danfe/VIZuNFeDAInutRL.h"

#include "danfe/VIZuDFeReportFortes.h"
#include "danfe/VIZuNFeDANFeRL.h"
#include "danfe/VIZuNFeDANFeRLClass.h"
#include "danfe/VIZuNFeDANFeRLDados.h"
#include "danfe/VIZuNFeDANFeRLTela.h"

namespace vizu {

namespace {

using relatorio::TBanda;
using relatorio::TContextoBanda;
using relatorio::TPintor;
using namespace tela;

// Every band closure holds this through a shared pointer, so the voiding's data and fonts outlive
// Montar and stay valid while the document is drawn later.
struct TInutImpressao {
  TInutilizacaoDANFe dados;
  QFont legenda, valor, titulo, texto;
};

// One job holding one document. The title stays "Inutilização" unless a PDF is made for a given
// note, in which case title and keywords come from InformacoesPDFNota.
relatorio::TTrabalhoRelatorio Trabalho(TVIZuNFeDANFeRL& aDANFe, const TinutNFe& AInutNFe,
                                       const TNFe* ANFe, bool pdf) {
  relatorio::TTrabalhoRelatorio trabalho;
  TDFeReportFortes::AjustarReport(trabalho, aDANFe);
  trabalho.metadados.criador = "Projeto VIZu (Componente NF-e)";
  trabalho.metadados.autor = aDANFe.Sistema;
  trabalho.metadados.titulo = "Inutilização";
  if (pdf && ANFe) {
    const TInformacoesPDF info = InformacoesPDFNota("Inutilização", *ANFe, false);
    trabalho.metadados.titulo = info.Titulo;
    trabalho.metadados.palavrasChave = info.PalavrasChave;
  }
  trabalho.Adicionar(TfrmNFeDAInutRL::Montar(aDANFe, AInutNFe));
  return trabalho;
}

}  // namespace

relatorio::TDocumentoRelatorio TfrmNFeDAInutRL::Montar(TVIZuNFeDANFeRL& aDANFe,
                                                       const TinutNFe& AInutNFe) {
  auto e = std::make_shared<TInutImpressao>();
  e->dados = MontarInutilizacaoDANFe(AInutNFe.RetInutNFe, aDANFe.Sistema, aDANFe.Usuario,
                                     TVIZuDFeReport::kSistemaPadrao, aDANFe.AgoraDaImpressao());
  // The voiding form's base font is Courier New unless the component says
  // otherwise.
  e->legenda = TDFeReportFortes::FonteForm(aDANFe, 6);
  e->valor = TDFeReportFortes::FonteForm(aDANFe, 9, true);
  e->titulo = TDFeReportFortes::FonteForm(aDANFe, 12, true);
  e->texto = TDFeReportFortes::FonteForm(aDANFe, 8);

  relatorio::TDocumentoRelatorio doc;
  doc.margens = TDFeReportFortes::AjustarMargem(aDANFe);
  // Usable width of a portrait page within the margins. Memos sit 8 in from each side, so heights
  // are measured at largura - 16.
  const double largura = LarguraUtil(relatorio::TOrientacao::Retrato, doc.margens);
  // A long justification is cut into parts a page holds: the first in the
  // voiding box, the others in boxes of their own on as many pages as they
  // take.
  std::vector<std::string> partes =
      DividirEmPartes(e->dados.Justificativa, [&](const std::string& s) {
        // A part fits when its height at memo width is at most 600.
        return Altura(s, e->valor, largura - 16) <= 600;
      });
  // An empty justification gives no parts; one empty part keeps the justification box drawn.
  if (partes.empty()) partes.push_back({});
  const std::string justificativa = partes.front();
  // At least 14, so an empty justification still gets one line's room.
  const double alturaJust = std::max(14.0, Altura(justificativa, e->valor, largura - 16));

  std::vector<TBanda> titulos;
  // Title band of 61: a frame 58 high with three centred lines at 6, 26 and 40.
  titulos.push_back({61, [e](TPintor& p, const QRectF& r, const TContextoBanda&) {
    TTela t(p, r);
    const double w = r.width();
    t.Caixa(0, 0, w, 58);
    t.Texto(0, 6, w, 20, "INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", e->titulo, kCentroH | kTopo);
    t.Texto(0, 26, w, 14,
            "Não possui valor fiscal, simples representação do fato indicado abaixo.", e->texto,
            kCentroH | kTopo);
    t.Texto(0, 40, w, 14, "CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA.", e->texto,
            kCentroH | kTopo);
  }});
  // Top 20, three field rows of 34, 12 for the label, the memo and 10 below, with a floor of 220.
  // For example, alturaJust 14 gives 20+102+12+14+10 = 158, so the band is 220; alturaJust 100
  // gives 244.
  const double alturaInut = std::max(220.0, 20 + 3 * 34 + 12 + alturaJust + 10);
  titulos.push_back({alturaInut, [e, alturaJust, justificativa](TPintor& p, const QRectF& r,
                                                                const TContextoBanda&) {
    TTela t(p, r);
    const double w = r.width();
    const auto& d = e->dados;
    t.Caixa(0, 0, w, r.height() - 2);
    t.Texto(6, 4, w - 12, 14, "INUTILIZAÇÃO DE NUMERAÇÃO", e->titulo);
    const double h = 34;
    // Each field is a framed box one row high, with its small legend at the top and its value set
    // on the baseline.
    const auto campo = [&](double x, double y, double cw, const char* legenda,
                           const std::string& valor) {
      t.Caixa(x, y, cw, h);
      t.Texto(x + 3, y + 1, cw - 6, 10, legenda, e->legenda);
      t.Texto(x + 3, y + 1, cw - 6, h - 3, valor, e->valor, kEsquerda | kBase);
    };
    // Rows start at 22, 56 and 90, and the justification at 124. Each row's widths add up to the
    // full width (0.12+0.43+0.15+0.3, 0.2+0.2+0.6, 0.6+0.4).
    const double y0 = 22;
    campo(0, y0, w * 0.12, "ORGÃO", d.Orgao);
    campo(w * 0.12, y0, w * 0.43, "AMBIENTE", d.Ambiente);
    campo(w * 0.55, y0, w * 0.15, "ANO", d.Ano);
    // Whose numbers were voided: the reply itself names no one else.
    campo(w * 0.7, y0, w * 0.3, "CNPJ", d.CNPJ);
    campo(0, y0 + h, w * 0.2, "MODELO", d.Modelo);
    campo(w * 0.2, y0 + h, w * 0.2, "SÉRIE", d.Serie);
    campo(w * 0.4, y0 + h, w * 0.6, "NÚMERAÇÃO INUTILIZADA", d.Numeracao);
    campo(0, y0 + 2 * h, w * 0.6, "STATUS", d.Status);
    campo(w * 0.6, y0 + 2 * h, w * 0.4, "Nº PROTOCOLO", d.Protocolo);
    const double yj = y0 + 3 * h;
    // Height 14 + alturaJust: the label above the memo that starts 12 down.
    t.Caixa(0, yj, w, 14 + alturaJust);
    t.Texto(3, yj + 1, w - 6, 10, "JUSTIFICATIVA", e->legenda);
    t.Memo(8, yj + 12, w - 16, alturaJust, justificativa, e->valor);
  }});
  // Each part after the first becomes a detail band 8 taller than its memo; the report layer
  // places these on as many pages as they take.
  for (std::size_t k = 1; k < partes.size(); ++k) {
    // Copied into the closure, since partes is local to Montar.
    const std::string parte = partes[k];
    const double memo = std::max(14.0, Altura(parte, e->valor, largura - 16));
    doc.detalhes.push_back({memo + 8, [e, memo, parte](TPintor& p, const QRectF& r,
                                                       const TContextoBanda&) {
      TTela t(p, r);
      t.Caixa(0, 0, r.width(), memo + 6);
      t.Memo(8, 3, r.width() - 16, memo, parte, e->valor);
    }});
  }
  // Both title bands are merged into one title whose height is their sum; it draws each band in
  // turn, moving down by its height.
  double altura = 0;
  for (const auto& b : titulos) altura += b.altura;
  doc.titulo = TBanda{altura, [titulos](TPintor& p, const QRectF& r, const TContextoBanda& ctx) {
    double y = r.top();
    for (const auto& b : titulos) {
      b.desenhar(p, QRectF(r.left(), y, r.width(), b.altura), ctx);
      y += b.altura;
    }
  }};
  // Footer of 32: a rule at 4, the print time on the left and the system name on the right.
  doc.rodape = TBanda{32, [e](TPintor& p, const QRectF& r, const TContextoBanda&) {
    TTela t(p, r);
    const double w = r.width();
    t.H(0, w, 4);
    t.Texto(0, 8, w / 2, 14, e->dados.DataHoraImpressao, e->texto);
    t.Texto(w / 2, 8, w / 2, 14, e->dados.Sistema, e->texto, kDireita | kTopo);
  }};
  return doc;
}

void TfrmNFeDAInutRL::Imprimir(TVIZuNFeDANFeRL& aDANFe, const TinutNFe& AInutNFe,
                               const TNFe* ANFe) {
  // Printing passes false, so the job keeps the plain "Inutilização" title.
  aDANFe.Enviar(Trabalho(aDANFe, AInutNFe, ANFe, false));
}

void TfrmNFeDAInutRL::SalvarPDF(TVIZuNFeDANFeRL& aDANFe, const TinutNFe& AInutNFe,
                                const std::string& AFile, const TNFe* ANFe) {
  // The file name goes through AjustarFiltroPDF before the PDF is written.
  const std::string arquivo = TDFeReportFortes::AjustarFiltroPDF(aDANFe, AFile);
  Trabalho(aDANFe, AInutNFe, ANFe, true).GravarPDF(arquivo);
}

void TfrmNFeDAInutRL::SalvarPDF(TVIZuNFeDANFeRL& aDANFe, const TinutNFe& AInutNFe,
                                std::ostream& AStream, const TNFe* ANFe) {
  Trabalho(aDANFe, AInutNFe, ANFe, true).GravarPDF(AStream);
}

}  // namespace vizu
