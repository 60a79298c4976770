// The built-in portrait DANFE, drawn only from what the report datasets hold
// (the same contract an external layout has): header with the issuer, the
// DANFE box and the access key bar code on every page; recipient, billing,
// taxes and transport on the first; the items as details; the additional
// information at the end.
#include "danfe/VIZuNFeDANFEFRLayout.h"

#include <QPainter>

#include <algorithm>
#include <memory>

#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu::relatorio {

namespace {

// Cabecalho adds two of these rows under its 118-high top block, so the page header is 118 + 44 =
// 162 high, or 182 when the message line is present.
constexpr double kLinha = 22.0;     // height of a captioned field row
constexpr double kSecao = 11.0;     // height of a section caption
// A duplicate box holds three lines of 6-point text (number, due date, value), so its row is
// taller than a normal field row.
constexpr double kLinhaDuplicata = 28.0;
constexpr double kBorda = 0.6;

using TDados = std::shared_ptr<const TConjuntosRelatorio>;

// Reads only row 0, so it suits one-row datasets; on a dataset with no rows it returns an empty
// string and the field prints blank instead of failing.
std::string Txt(const TConjuntoDados& c, const char* campo) {
  return c.Linhas() > 0 ? TextoDoValor(c.Valor(0, campo)) : std::string();
}

// A captioned box: caption in small type at the top, the value below.
void Campo(TPintor& p, const QRectF& r, const char* titulo, const std::string& valor,
           int alinhamento = Qt::AlignLeft, double pontos = 7.5, bool negrito = false) {
  // The caption takes an 8-high strip starting 1 below the top, and the value takes the rest from
  // 9 below the top to 1 above the bottom; with kLinha 22 that leaves 12 for the value.
  p.Caixa(r, kBorda);
  p.Texto(QRectF(r.left() + 2, r.top() + 1, r.width() - 4, 8), titulo, Fonte(5), Qt::AlignLeft | Qt::AlignTop, false);
  p.Texto(QRectF(r.left() + 2, r.top() + 9, r.width() - 4, r.height() - 10), valor,
          Fonte(pontos, negrito), alinhamento | Qt::AlignVCenter);
}

// Draws only the caption, with no box, bottom-aligned in a strip starting 1 below y, so it sits
// just above the row drawn at y + kSecao.
void Secao(TPintor& p, double x, double y, double largura, const char* titulo) {
  p.Texto(QRectF(x, y + 1, largura, kSecao - 1), titulo, Fonte(6, true),
          Qt::AlignLeft | Qt::AlignBottom, false);
}

// A row of captioned fields whose widths are fractions of the whole width.
struct TCelula {
  const char* titulo;
  std::string valor;
  // A relative weight, not a share: Linha divides by the sum of all weights in the row, so the
  // weights need not add up to 1.
  double fracao;
  int alinhamento = Qt::AlignLeft;
};

// Each cell gets largura * fracao / sum of fractions, placed left to right; for example weights 1,
// 1, 1 on a 540 width give three 180-wide cells, and weights 0.57 and 0.43 give 307.8 and 232.2.
// The sum is only used inside the loop, so an empty list draws nothing.
void Linha(TPintor& p, double x, double y, double largura, const std::vector<TCelula>& celulas,
           double altura = kLinha) {
  double soma = 0;
  for (const TCelula& c : celulas) soma += c.fracao;
  double cx = x;
  for (const TCelula& c : celulas) {
    const double w = largura * c.fracao / soma;
    Campo(p, QRectF(cx, y, w, altura), c.titulo, c.valor, c.alinhamento);
    cx += w;
  }
}

// Unlike Txt it reads any row, which the duplicate, payment and volume lists need. Masks used here
// are ",0.00" for money, ",0.000" for weights and "0" for counts.
std::string Real(const TConjuntoDados& c, int linha, const char* campo, const char* mascara) {
  const TValorCampo& v = c.Valor(linha, campo);
  // An unset value prints blank rather than as a formatted zero.
  if (std::holds_alternative<std::monostate>(v)) return {};
  // An int is widened to double; any other alternative, such as text, is formatted as 0.
  const double d = std::holds_alternative<double>(v) ? std::get<double>(v)
                                                     : std::holds_alternative<int>(v) ? std::get<int>(v) : 0.0;
  return DecimalFormatadoBr(d, mascara);
}

// Sections of the first page, stacked.
struct TSecao {
  // Height reserved for the section; Desenhar advances by exactly this much, so a drawer that
  // draws below it overlaps the next section.
  double altura;
  std::function<void(TPintor&, double x, double y, double largura)> desenhar;
};

// The sum becomes the height of the title band, which must match how far Desenhar moves down.
double Altura(const std::vector<TSecao>& s) {
  double h = 0;
  for (const TSecao& x : s) h += x.altura;
  return h;
}

// Stacks from r.top() downwards and does not look at r.height(); it relies on the band having been
// sized with Altura.
void Desenhar(const std::vector<TSecao>& s, TPintor& p, const QRectF& r) {
  double y = r.top();
  for (const TSecao& x : s) {
    x.desenhar(p, r.left(), y, r.width());
    y += x.altura;
  }
}

// Receipt stub: who received, when, and the note's number and series.
TSecao Canhoto(const TDados& d) {
  // 62 high: the receipt boxes take 52, the dashed cut line is at 57 and 5 remain below it. The
  // lambda keeps the shared datasets alive for as long as the section exists.
  return {62, [d](TPintor& p, double x, double y, double w) {
            const auto& ide = (*d)["Identificacao"];
            const auto& par = (*d)["Parametros"];
            // Width of the note number box at the right; the receipt text and the two signature
            // fields share what is left.
            const double direita = 110;
            const std::string recebemos =
                "RECEBEMOS DE " + Txt((*d)["Emitente"], "XNome") +
                " OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA INDICADA AO LADO. " +
                Txt(par, "ResumoCanhoto");
            // The 24-high text box plus the 28-high fields below it make 52, the same height as
            // the number box on the right.
            p.Caixa(QRectF(x, y, w - direita, 24), kBorda);
            p.Texto(QRectF(x + 2, y + 1, w - direita - 4, 22), recebemos, Fonte(6));
            Campo(p, QRectF(x, y + 24, 120, 28), "DATA DE RECEBIMENTO", "");
            Campo(p, QRectF(x + 120, y + 24, w - direita - 120, 28),
                  "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", "");
            const QRectF nf(x + w - direita, y, direita, 52);
            p.Caixa(nf, kBorda);
            p.Texto(nf, "NF-e\nNº " + Txt(ide, "NNF") + "\nSÉRIE " + Txt(ide, "Serie"),
                    Fonte(9, true), Qt::AlignCenter);
            // The dashed line is drawn straight on the QPainter; save/restore keeps the dashed pen
            // from reaching later drawing.
            QPainter& q = p.Painter();
            q.save();
            q.setPen(QPen(Qt::black, kBorda, Qt::DashLine));
            q.drawLine(QPointF(x, y + 57), QPointF(x + w, y + 57));
            q.restore();
          }};
}

// Header of every page: issuer, DANFE box, key, nature, registrations.
TBanda Cabecalho(const TDados& d) {
  // Decided once from Parametros when the layout is built, so every page header has the same
  // height, whether or not the message row is empty.
  const bool mensagem = !Txt((*d)["Parametros"], "Mensagem0").empty();
  const double altura = 118 + 2 * kLinha + (mensagem ? 20 : 0);
  return {altura, [d, mensagem](TPintor& p, const QRectF& r, const TContextoBanda& ctx) {
            const auto& ide = (*d)["Identificacao"];
            const auto& emi = (*d)["Emitente"];
            const auto& par = (*d)["Parametros"];
            const double x = r.left(), y = r.top(), w = r.width();
            // The issuer takes 40% of the width, the DANFE box 17% and the key block the remaining
            // 43%; on a 540 width that is 216, 91.8 and 232.2.
            const double wEmit = w * 0.40, wDanfe = w * 0.17, wChave = w - wEmit - wDanfe;

            // Issuer, with the logo when one was loaded.
            const QRectF quadroEmit(x, y, wEmit, 118);
            p.Caixa(quadroEmit, kBorda);
            double textoX = quadroEmit.left() + 4;
            // Only a bytes value counts as a logo; any other value of LogoCarregado yields an
            // empty string and the branch below is skipped.
            const std::string logo = [&] {
              const TValorCampo& v = par.Valor(0, "LogoCarregado");
              const auto* b = std::get_if<TBytesCampo>(&v);
              return b ? b->bytes : std::string();
            }();
            if (!logo.empty()) {
              try {
                const QImage img = ImagemDeBytes(logo);
                const bool expandido = Txt(par, "LogoExpandido") == "1";
                // An expanded logo fills the whole issuer box inset by 3; otherwise it is a 70×70
                // square at the top left.
                const QRectF alvo = expandido ? quadroEmit.adjusted(3, 3, -3, -3)
                                              : QRectF(quadroEmit.left() + 3, quadroEmit.top() + 3, 70, 70);
                p.Imagem(alvo, img);
                // Text starts after the 70-wide logo and its 3 + 5 gaps; textoX = -1 marks that
                // the expanded logo leaves no room for the issuer's name and address.
                if (!expandido) textoX = quadroEmit.left() + 78;
                if (expandido) textoX = -1;
              } catch (const ERelatorio&) {
                // Bytes that are not a picture print no logo.
              }
            }
            // If the picture failed to decode, textoX is still the box's left + 4 and the name and
            // address use the full box width.
            if (textoX >= 0) {
              const double tw = quadroEmit.right() - textoX - 3;
              p.Texto(QRectF(textoX, quadroEmit.top() + 4, tw, 30), Txt(emi, "XNome"), Fonte(9, true),
                      Qt::AlignHCenter | Qt::AlignTop);
              p.Texto(QRectF(textoX, quadroEmit.top() + 36, tw, 78), Txt(emi, "DADOS_ENDERECO"),
                      Fonte(6.5), Qt::AlignHCenter | Qt::AlignTop);
            }

            // The DANFE box.
            const QRectF danfe(x + wEmit, y, wDanfe, 118);
            p.Caixa(danfe, kBorda);
            p.Texto(QRectF(danfe.left(), danfe.top() + 3, danfe.width(), 16), "DANFE",
                    Fonte(12, true), Qt::AlignHCenter | Qt::AlignTop, false);
            p.Texto(QRectF(danfe.left() + 3, danfe.top() + 19, danfe.width() - 6, 22),
                    "DOCUMENTO AUXILIAR DA NOTA FISCAL ELETRÔNICA", Fonte(5.5),
                    Qt::AlignHCenter | Qt::AlignTop);
            p.Texto(QRectF(danfe.left() + 6, danfe.top() + 43, 60, 20), "0 - ENTRADA\n1 - SAÍDA",
                    Fonte(6));
            // A 16×16 box near the right of the DANFE block holds the TpNF code beside the "0 -
            // ENTRADA / 1 - SAÍDA" legend.
            const QRectF tp(danfe.right() - 24, danfe.top() + 45, 16, 16);
            p.Caixa(tp, kBorda);
            p.Texto(tp, Txt(ide, "TpNF"), Fonte(9, true), Qt::AlignCenter, false);
            // The sheet number comes from the band context, so this text changes from page to page
            // even though the band itself is built once.
            p.Texto(QRectF(danfe.left() + 3, danfe.top() + 66, danfe.width() - 6, 50),
                    "Nº " + Txt(ide, "NNF") + "\nSÉRIE " + Txt(ide, "Serie") + "\nFOLHA " +
                        std::to_string(ctx.pagina) + "/" + std::to_string(ctx.totalPaginas),
                    Fonte(8, true), Qt::AlignHCenter | Qt::AlignTop);

            // Bar code and key; the contingency data or where to check below.
            const QRectF chave(x + wEmit + wDanfe, y, wChave, 118);
            p.Caixa(chave, kBorda);
            const std::string id = Txt(ide, "Id");
            // Code 128 set C encodes pairs of digits, so only a non-empty key of even length is
            // tried; a throw for non-digit content just leaves the area empty.
            if (id.size() % 2 == 0 && !id.empty()) {
              try {
                p.CodigoBarras128C(QRectF(chave.left() + 2, chave.top() + 4, chave.width() - 4, 38),
                                   id);
              } catch (const ERelatorio&) {
                // A key that is not digits prints no bar code.
              }
            }
            // Parametros may replace the caption of the key field; an empty value keeps the
            // default.
            std::string rotulo = Txt(par, "ChaveAcesso_Descricao");
            if (rotulo.empty()) rotulo = "CHAVE DE ACESSO";
            Campo(p, QRectF(chave.left(), chave.top() + 44, chave.width(), 22), rotulo.c_str(),
                  Txt(ide, "Chave"), Qt::AlignHCenter, 7.5, true);
            const std::string contingencia = Txt(par, "Contingencia_ID");
            const QRectF baixo(chave.left() + 4, chave.top() + 68, chave.width() - 8, 48);
            // A contingency id of even length gets a second bar code in the lower part of the key
            // block; an empty or odd-length one falls to the "where to check" text instead.
            if (!contingencia.empty() && contingencia.size() % 2 == 0) {
              try {
                p.CodigoBarras128C(baixo.adjusted(-2, 4, 2, -4), contingencia);
              } catch (const ERelatorio&) {
              }
            } else {
              p.Texto(baixo, Txt(par, "ConsultaAutenticidade"), Fonte(7),
                      Qt::AlignCenter);
            }

            // Nature of the operation and the protocol box.
            double ly = y + 118;
            // With a contingency description the protocol cell gets an empty caption and the
            // description is drawn where Campo would put a caption: 2 in from the cell's left (x +
            // w * 0.57, since the weights sum to 1), 1 down, 8 high, 5-point type.
            std::string descricao = Txt(par, "Contingencia_Descricao");
            Linha(p, x, ly, w,
                  {{"NATUREZA DA OPERAÇÃO", Txt(ide, "NatOp"), 0.57},
                   {descricao.empty() ? "PROTOCOLO DE AUTORIZAÇÃO DE USO" : "", Txt(par, "Contingencia_Valor"),
                    0.43, Qt::AlignHCenter}});
            if (!descricao.empty())
              p.Texto(QRectF(x + w * 0.57 + 2, ly + 1, w * 0.43 - 4, 8), descricao, Fonte(5),
                      Qt::AlignLeft | Qt::AlignTop, false);
            ly += kLinha;
            // Equal weights split the row into three equal thirds.
            Linha(p, x, ly, w,
                  {{"INSCRIÇÃO ESTADUAL", Txt(emi, "IE"), 1},
                   {"INSCRIÇÃO ESTADUAL DO SUBST. TRIBUT.", Txt(emi, "IEST"), 1},
                   {"CNPJ", Txt(emi, "CNPJ"), 1}});
            ly += kLinha;
            // Uses the 20 extra height reserved in altura when the header was built.
            if (mensagem)
              p.Texto(QRectF(x, ly + 1, w, 19), Txt(par, "Mensagem0"), Fonte(10, true),
                      Qt::AlignCenter);
          }};
}

std::vector<TSecao> PrimeiraPagina(const TDados& d) {
  std::vector<TSecao> s;
  const auto& par = (*d)["Parametros"];
  // The stub goes at the top of the first page unless poscanhoto is "1"; in that case
  // LayoutDANFERetrato puts it at the foot of the summary instead.
  if (Txt(par, "poscanhoto") != "1") s.push_back(Canhoto(d));

  // Caption plus three field rows: 11 + 66 = 77.
  s.push_back({kSecao + 3 * kLinha, [d](TPintor& p, double x, double y, double w) {
                 const auto& ide = (*d)["Identificacao"];
                 const auto& dst = (*d)["Destinatario"];
                 Secao(p, x, y, w, "DESTINATÁRIO / REMETENTE");
                 y += kSecao;
                 Linha(p, x, y, w,
                       {{"NOME / RAZÃO SOCIAL", Txt(dst, "XNome"), 0.55},
                        {"CNPJ / CPF", Txt(dst, "CNPJCPF"), 0.27},
                        {"DATA DA EMISSÃO", Txt(ide, "DEmi"), 0.18, Qt::AlignHCenter}});
                 // The number and the complement are added with their separators only when
                 // present; XLgr "Rua A", Nro "10" and an empty XCpl give "Rua A, 10".
                 std::string endereco = Txt(dst, "XLgr");
                 if (!Txt(dst, "Nro").empty()) endereco += ", " + Txt(dst, "Nro");
                 if (!Txt(dst, "XCpl").empty()) endereco += " - " + Txt(dst, "XCpl");
                 Linha(p, x, y + kLinha, w,
                       {{"ENDEREÇO", endereco, 0.47},
                        {"BAIRRO / DISTRITO", Txt(dst, "XBairro"), 0.23},
                        {"CEP", Txt(dst, "CEP"), 0.12, Qt::AlignHCenter},
                        {"DATA DA SAÍDA/ENTRADA", Txt(ide, "DSaiEnt"), 0.18, Qt::AlignHCenter}});
                 Linha(p, x, y + 2 * kLinha, w,
                       {{"MUNICÍPIO", Txt(dst, "XMun"), 0.36},
                        {"FONE / FAX", Txt(dst, "Fone"), 0.2},
                        {"UF", Txt(dst, "UF"), 0.06, Qt::AlignHCenter},
                        {"INSCRIÇÃO ESTADUAL", Txt(dst, "IE"), 0.2},
                        {"HORA DA SAÍDA/ENTRADA", Txt(ide, "HoraSaida"), 0.18, Qt::AlignHCenter}});
               }});

  // A pickup or delivery block is added only when its dataset has rows. The captured name is a
  // string literal, which lives for the whole program.
  for (const char* nome : {"LocalRetirada", "LocalEntrega"}) {
    if ((*d)[nome].Linhas() == 0) continue;
    const std::string titulo =
        std::string(nome) == "LocalRetirada" ? "LOCAL DE RETIRADA" : "LOCAL DE ENTREGA";
    s.push_back({kSecao + kLinha, [d, nome, titulo](TPintor& p, double x, double y, double w) {
                   const auto& l = (*d)[nome];
                   Secao(p, x, y, w, titulo.c_str());
                   Linha(p, x, y + kSecao, w,
                         {{"NOME / RAZÃO SOCIAL", Txt(l, "XNome"), 0.3},
                          {"CNPJ / CPF", Txt(l, "CNPJ"), 0.18},
                          {"ENDEREÇO", Txt(l, "XLgr") + ", " + Txt(l, "Nro") + " - " + Txt(l, "XBairro"), 0.34},
                          {"MUNICÍPIO", Txt(l, "XMun") + " - " + Txt(l, "UF"), 0.18}});
                 }});
  }

  const int duplicatas = (*d)["Duplicatas"].Linhas();
  const bool fatura = (*d)["Fatura"].Linhas() > 0;
  if (fatura || duplicatas > 0) {
    // Six duplicate boxes per row; linhasDup rounds up, so 7 duplicates take (7 + 5) / 6 = 2 rows
    // and, with a bill row, the section is 11 + 22 + 56 = 89 high.
    const int porLinha = 6;
    const int linhasDup = (duplicatas + porLinha - 1) / porLinha;
    s.push_back({kSecao + (fatura ? kLinha : 0) + linhasDup * kLinhaDuplicata,
                 [d, fatura, duplicatas, porLinha](TPintor& p, double x, double y, double w) {
                   Secao(p, x, y, w, "FATURA / DUPLICATA");
                   y += kSecao;
                   if (fatura) {
                     const auto& f = (*d)["Fatura"];
                     Linha(p, x, y, w,
                           {{"FORMA", Txt(f, "Pagamento"), 0.28},
                            {"NÚMERO", Txt(f, "nFat"), 0.18},
                            {"VALOR ORIGINAL", Real(f, 0, "vOrig", ",0.00"), 0.18, Qt::AlignRight},
                            {"DESCONTO", Real(f, 0, "vDesc", ",0.00"), 0.18, Qt::AlignRight},
                            {"VALOR LÍQUIDO", Real(f, 0, "vLiq", ",0.00"), 0.18, Qt::AlignRight}});
                     y += kLinha;
                   }
                   const auto& dup = (*d)["Duplicatas"];
                   // Duplicate i goes to column i % 6 and row i / 6; i = 7 lands in column 1 of
                   // the second row.
                   const double cw = w / porLinha;
                   for (int i = 0; i < duplicatas; ++i) {
                     const QRectF r(x + (i % porLinha) * cw, y + (i / porLinha) * kLinhaDuplicata, cw,
                                    kLinhaDuplicata);
                     p.Caixa(r, kBorda);
                     const std::string t = "Núm.: " + TextoDoValor(dup.Valor(i, "NDup")) +
                                           "\nVenc.: " + TextoDoValor(dup.Valor(i, "DVenc")) +
                                           "\nValor: " + Real(dup, i, "VDup", ",0.00");
                     p.Texto(r.adjusted(2, 1, -2, -1), t, Fonte(6));
                   }
                 }});
  }

  if ((*d)["Pagamento"].Linhas() > 0) {
    s.push_back({kSecao + kLinha, [d](TPintor& p, double x, double y, double w) {
                   const auto& pg = (*d)["Pagamento"];
                   Secao(p, x, y, w, "PAGAMENTO");
                   std::vector<TCelula> celulas;
                   // At most 8 payment entries are shown, all with weight 1, so they share the
                   // width equally; further rows of Pagamento are not drawn.
                   for (int i = 0; i < pg.Linhas() && i < 8; ++i)
                     celulas.push_back({"FORMA / VALOR",
                                        TextoDoValor(pg.Valor(i, "tPag")) + " " +
                                            Real(pg, i, "vPag", ",0.00"),
                                        1});
                   Linha(p, x, y + kSecao, w, celulas);
                 }});
  }

  s.push_back({kSecao + 2 * kLinha, [d](TPintor& p, double x, double y, double w) {
                 const auto& c = (*d)["CalculoImposto"];
                 Secao(p, x, y, w, "CÁLCULO DO IMPOSTO");
                 y += kSecao;
                 const int dir = Qt::AlignRight;
                 // Seven cells of weight 1 and the total of weight 1.2 make 8.2, so the total
                 // column gets 1.2 / 8.2, about 14.6% of the width.
                 Linha(p, x, y, w,
                       {{"BASE DE CÁLC. DO ICMS", Real(c, 0, "VBC", ",0.00"), 1, dir},
                        {"VALOR DO ICMS", Real(c, 0, "VICMS", ",0.00"), 1, dir},
                        {"BASE DE CÁLC. ICMS S.T.", Real(c, 0, "VBCST", ",0.00"), 1, dir},
                        {"VALOR DO ICMS SUBST.", Real(c, 0, "VST", ",0.00"), 1, dir},
                        {"V. IMP. IMPORTAÇÃO", Real(c, 0, "VII", ",0.00"), 1, dir},
                        {"VALOR DO PIS", Real(c, 0, "VPIS", ",0.00"), 1, dir},
                        {"V. TOT. TRIB.", Real(c, 0, "VTotTrib", ",0.00"), 1, dir},
                        {"V. TOTAL PRODUTOS", Real(c, 0, "VProd", ",0.00"), 1.2, dir}});
                 Linha(p, x, y + kLinha, w,
                       {{"VALOR DO FRETE", Real(c, 0, "VFrete", ",0.00"), 1, dir},
                        {"VALOR DO SEGURO", Real(c, 0, "VSeg", ",0.00"), 1, dir},
                        {"DESCONTO", Real(c, 0, "VDesc", ",0.00"), 1, dir},
                        {"OUTRAS DESPESAS", Real(c, 0, "VOutro", ",0.00"), 1, dir},
                        {"VALOR TOTAL IPI", Real(c, 0, "VIPI", ",0.00"), 1, dir},
                        {"VALOR DA COFINS", Real(c, 0, "VCOFINS", ",0.00"), 1, dir},
                        {"V. ICMS DESONERADO", Real(c, 0, "vICMSDeson", ",0.00"), 1, dir},
                        {"V. TOTAL DA NOTA", Real(c, 0, "VNF", ",0.00"), 1.2, dir}});
               }});

  // At least one volume row is always reserved and drawn, so with no volumes a blank row still
  // appears: 11 + 3 × 22 = 77 high; three volumes give 11 + 5 × 22 = 121.
  const int volumes = (*d)["Volumes"].Linhas();
  s.push_back({kSecao + (2 + std::max(volumes, 1)) * kLinha,
               [d, volumes](TPintor& p, double x, double y, double w) {
                 const auto& t = (*d)["Transportador"];
                 const auto& v = (*d)["Veiculo"];
                 Secao(p, x, y, w, "TRANSPORTADOR / VOLUMES TRANSPORTADOS");
                 y += kSecao;
                 Linha(p, x, y, w,
                       {{"NOME / RAZÃO SOCIAL", Txt(t, "XNome"), 0.34},
                        {"FRETE POR CONTA", Txt(t, "ModFrete"), 0.17},
                        {"CÓDIGO ANTT", Txt(v, "RNTC"), 0.1},
                        {"PLACA DO VEÍCULO", Txt(v, "PLACA"), 0.11},
                        {"UF", Txt(v, "UF"), 0.05, Qt::AlignHCenter},
                        {"CNPJ / CPF", Txt(t, "CNPJCPF"), 0.23}});
                 Linha(p, x, y + kLinha, w,
                       {{"ENDEREÇO", Txt(t, "XEnder"), 0.44},
                        {"MUNICÍPIO", Txt(t, "XMun"), 0.28},
                        {"UF", Txt(t, "UF"), 0.05, Qt::AlignHCenter},
                        {"INSCRIÇÃO ESTADUAL", Txt(t, "IE"), 0.23}});
                 const auto& vol = (*d)["Volumes"];
                 for (int i = 0; i < std::max(volumes, 1); ++i) {
                   // Past the real volumes (only with none at all) the row is drawn with empty
                   // values.
                   const bool tem = i < volumes;
                   Linha(p, x, y + (2 + i) * kLinha, w,
                         {{"QUANTIDADE", tem ? Real(vol, i, "QVol", "0") : "", 0.12, Qt::AlignRight},
                          {"ESPÉCIE", tem ? TextoDoValor(vol.Valor(i, "Esp")) : "", 0.2},
                          {"MARCA", tem ? TextoDoValor(vol.Valor(i, "Marca")) : "", 0.2},
                          {"NUMERAÇÃO", tem ? TextoDoValor(vol.Valor(i, "NVol")) : "", 0.18},
                          {"PESO BRUTO", tem ? Real(vol, i, "PesoB", ",0.000") : "", 0.15, Qt::AlignRight},
                          {"PESO LÍQUIDO", tem ? Real(vol, i, "PesoL", ",0.000") : "", 0.15, Qt::AlignRight}});
                 }
               }});
  return s;
}

// Item columns: caption and share of the width; the description takes what
// the others leave.
struct TColuna {
  const char* titulo;
  double largura;  // px; 0 for the description
  const char* campo;
  int alinhamento;
};

// The order of this list is the order of the columns, and its indices line up with those of
// Larguras and of the detail drawing; it is built once and shared.
const std::vector<TColuna>& Colunas() {
  static const std::vector<TColuna> c = {
      {"CÓDIGO", 52, "CProd", Qt::AlignLeft},
      {"DESCRIÇÃO DO PRODUTO / SERVIÇO", 0, "DescricaoProduto", Qt::AlignLeft},
      {"NCM/SH", 40, "NCM", Qt::AlignHCenter},
      {"CST", 22, "CST", Qt::AlignHCenter},
      {"CFOP", 24, "CFOP", Qt::AlignHCenter},
      {"UN", 24, "Unidade", Qt::AlignHCenter},
      {"QUANT.", 46, "Quantidade", Qt::AlignRight},
      {"VALOR UNIT.", 50, "ValorUnitario", Qt::AlignRight},
      {"VALOR TOTAL", 52, "VProd", Qt::AlignRight},
      {"VALOR DESC.", 42, "ValorDescontos", Qt::AlignRight},
      {"B.CÁLC. ICMS", 48, "vBC", Qt::AlignRight},
      {"VALOR ICMS", 42, "vICMS", Qt::AlignRight},
      {"VALOR IPI", 36, "vIPI", Qt::AlignRight},
      {"ALÍQ. ICMS", 28, "pICMS", Qt::AlignRight},
      {"ALÍQ. IPI", 26, "pIPI", Qt::AlignRight}};
  return c;
}

// The fixed columns add up to 532, so the description gets total − 532 but never less than 60; a
// total of 700 gives it 168.
std::vector<double> Larguras(double total) {
  double fixas = 0;
  for (const TColuna& c : Colunas()) fixas += c.largura;
  std::vector<double> l;
  for (const TColuna& c : Colunas()) l.push_back(c.largura > 0 ? c.largura : std::max(60.0, total - fixas));
  return l;
}

// One static font is used both to measure item rows in LayoutDANFERetrato and to draw them, so
// measured and drawn heights agree.
const QFont& FonteItem() {
  static const QFont f = Fonte(6);
  return f;
}

}  // namespace

TDocumentoRelatorio LayoutDANFERetrato(const TConjuntosRelatorio& conjuntos, const TMargens& margens) {
  // The datasets are copied into a shared object that every band captures, so the bands draw this
  // note even after the caller's datasets are refilled.
  const TDados d = std::make_shared<const TConjuntosRelatorio>(conjuntos);
  TDocumentoRelatorio doc;
  doc.margens = margens;
  // Usable width: the A4 width minus both margins, which are given in millimetres.
  const double largura = kLarguraA4 - MmParaPx(margens.Esquerda) - MmParaPx(margens.Direita);

  doc.cabecalhoPagina = Cabecalho(d);
  // The first-page sections are held by a shared pointer so the title band's lambda owns them; the
  // band's height is their summed heights.
  auto secoes = std::make_shared<std::vector<TSecao>>(PrimeiraPagina(d));
  doc.titulo = TBanda{Altura(*secoes), [secoes](TPintor& p, const QRectF& r, const TContextoBanda&) {
                        Desenhar(*secoes, p, r);
                      }};

  // Computed once and captured by value, so the column header and every item row use the same
  // widths.
  const std::vector<double> larguras = Larguras(largura);
  doc.cabecalhoColunas =
      TBanda{kSecao + 16, [larguras](TPintor& p, const QRectF& r, const TContextoBanda&) {
               Secao(p, r.left(), r.top(), r.width(), "DADOS DOS PRODUTOS / SERVIÇOS");
               double x = r.left();
               for (std::size_t i = 0; i < Colunas().size(); ++i) {
                 const QRectF c(x, r.top() + kSecao, larguras[i], 16);
                 p.Caixa(c, kBorda);
                 p.Texto(c.adjusted(1, 0, -1, 0), Colunas()[i].titulo, Fonte(5), Qt::AlignCenter);
                 x += larguras[i];
               }
             }};

  const TConjuntoDados& itens = (*d)["DadosProdutos"];
  for (int i = 0; i < itens.Linhas(); ++i) {
    // A row is at least 12 high; otherwise it is the tallest cell text wrapped at its column width
    // minus 4 (the 2 + 2 inset used when drawing), plus 4.
    double altura = 12;
    for (std::size_t k = 0; k < Colunas().size(); ++k) {
      const std::string t = TextoDoValor(itens.Valor(i, Colunas()[k].campo));
      // CR LF is turned into LF both when measuring and when drawing, so both count the same
      // number of lines.
      const QString q = QString::fromStdString(TrocarTexto(t, "\r\n", "\n"));
      altura = std::max(altura, AlturaTexto(q, FonteItem(), larguras[k] - 4) + 4);
    }
    // Each item is its own detail band that keeps its row index and reads the row when drawn, so
    // pages can break between items.
    doc.detalhes.push_back(
        TBanda{altura, [d, i, larguras](TPintor& p, const QRectF& r, const TContextoBanda&) {
                 const auto& it = (*d)["DadosProdutos"];
                 double x = r.left();
                 for (std::size_t k = 0; k < Colunas().size(); ++k) {
                   const QRectF c(x, r.top(), larguras[k], r.height());
                   p.Caixa(c, 0.3);
                   const std::string t = TrocarTexto(TextoDoValor(it.Valor(i, Colunas()[k].campo)),
                                                     "\r\n", "\n");
                   p.Texto(c.adjusted(2, 1, -2, -1), t, FonteItem(),
                           Colunas()[k].alinhamento | Qt::AlignTop);
                   x += larguras[k];
                 }
               }});
  }

  // Additional information, the tax authority's message, and the stub when
  // it goes at the foot.
  const TConjuntoDados& info = (*d)["InformacoesAdicionais"];
  std::string obs = TrocarTexto(Txt(info, "OBS"), "\r\n", "\n");
  const std::string sefaz = Txt(info, "MensagemSEFAZ");
  // The authority's message goes on its own line only when there is already text; an empty OBS and
  // a message "X" give just "X".
  if (!sefaz.empty()) obs += (obs.empty() ? "" : "\n") + sefaz;
  const double larguraObs = largura * 0.7;
  // The information box is at least 70 high; otherwise its text is measured at the drawn width
  // (box width − 6) and 14 added for the caption strip and margins.
  const double alturaObs =
      std::max(70.0, AlturaTexto(QString::fromStdString(obs), Fonte(6.5), larguraObs - 6) + 14);
  const bool canhotoNoRodape = Txt((*d)["Parametros"], "poscanhoto") == "1";
  std::shared_ptr<TSecao> canhoto;
  // The same section the first page would use, so the stub looks the same at the top or at the
  // foot.
  if (canhotoNoRodape) canhoto = std::make_shared<TSecao>(Canhoto(d));
  doc.sumario = TBanda{
      kSecao + alturaObs + (canhoto ? canhoto->altura + 4 : 0),
      [obs, alturaObs, larguraObs, canhoto](TPintor& p, const QRectF& r, const TContextoBanda&) {
        Secao(p, r.left(), r.top(), r.width(), "DADOS ADICIONAIS");
        const QRectF inf(r.left(), r.top() + kSecao, larguraObs, alturaObs);
        p.Caixa(inf, kBorda);
        p.Texto(QRectF(inf.left() + 2, inf.top() + 1, inf.width() - 4, 8),
                "INFORMAÇÕES COMPLEMENTARES", Fonte(5), Qt::AlignLeft | Qt::AlignTop, false);
        p.Texto(QRectF(inf.left() + 3, inf.top() + 10, inf.width() - 6, inf.height() - 11), obs,
                Fonte(6.5));
        // The reserved box takes the 30% of the width left beside the information box, at the same
        // height.
        Campo(p, QRectF(inf.right(), inf.top(), r.width() - larguraObs, alturaObs),
              "RESERVADO AO FISCO", "");
        if (canhoto) canhoto->desenhar(p, r.left(), inf.bottom() + 4, r.width());
      }};

  // The two parameters are joined with no separator between them.
  const std::string sistema = Txt((*d)["Parametros"], "Sistema") + Txt((*d)["Parametros"], "Usuario");
  doc.rodape = TBanda{12, [sistema](TPintor& p, const QRectF& r, const TContextoBanda&) {
                        p.Texto(r, sistema, Fonte(5.5), Qt::AlignLeft | Qt::AlignBottom, false);
                      }};
  return doc;
}

}  // namespace vizu::relatorio
