// The ".fr3" layout interpreter over small hand-written layouts: band kinds
// and their order, data bands over rows with the column header reprinted,
// page numbers, a stretched band split over pages with every word printed
// in order, shrinking and money columns that never wrap, expressions and
// display formats (seen through the before-print callback), bar codes read
// back with zbarimg, warnings, and texts that are no layout.
#include <gtest/gtest.h>

#include <QImage>

#include <random>
#include <regex>

#include "PDFTeste.h"
#include "danfe/VIZuCodigoBarras.h"
#include "danfe/VIZuLayoutFR3.h"
#include "danfe/VIZuLayoutsPadrao.h"
#include "foundation/util/VIZuUtilDateTime.h"

namespace vizu::relatorio {
namespace {

using teste::TPastaTemporaria;

// Itens: rows named ITEM001.. with a value; Cab: one row of header data.
TConjuntosRelatorio Dados(int itens, const std::string& obs = "") {
  // Two data sets: Itens with one row per item and Cab with a single header row; k = 3 gives Nome
  // ITEM003, Valor 3001.5 and Qtd 3.
  TConjuntosRelatorio d;
  TConjuntoDados& i = d.Adicionar(TConjuntoDados(
      "Itens", {{"Nome", TTipoCampo::Texto, 60}, {"Valor", TTipoCampo::Real, 0}, {"Qtd", TTipoCampo::Inteiro, 0}}));
  i.Recriar();
  for (int k = 1; k <= itens; ++k) {
    i.Anexar();
    char nome[16];
    std::snprintf(nome, sizeof nome, "ITEM%03d", k);
    i.Texto("Nome", nome);
    i.Real("Valor", k * 1000.5);
    i.Inteiro("Qtd", k);
  }
  // Obs is declared with size 1000000 to hold the long texts of the split test; Vazio is never
  // filled, so it evaluates to an empty text.
  TConjuntoDados& c = d.Adicionar(TConjuntoDados("Cab", {{"Titulo", TTipoCampo::Texto, 60},
                                                         {"Obs", TTipoCampo::Texto, 1000000},
                                                         {"Chave", TTipoCampo::Texto, 44},
                                                         {"Emissao", TTipoCampo::DataHora, 0},
                                                         {"Vazio", TTipoCampo::Texto, 10}}));
  c.Recriar();
  c.Anexar();
  c.Texto("Titulo", "Nota de teste");
  c.Texto("Obs", obs);
  c.Texto("Chave", "35230911222333000181550010000012341000012345");
  c.DataHora("Emissao", EncodeDateTime(2023, 9, 16, 14, 6, 10));
  return d;
}

std::string Memo(const std::string& nome, const std::string& texto, const std::string& extra = "",
                 double left = 0, double top = 0, double w = 300, double h = 18) {
  // The text goes into the attribute unescaped, so callers pass it already XML-escaped (&quot;,
  // &lt;, &#13;&#10;); std::to_string writes 20 as "20.000000".
  return "<TfrxMemoView Name=\"" + nome + "\" Left=\"" + std::to_string(left) + "\" Top=\"" + std::to_string(top) +
         "\" Width=\"" + std::to_string(w) + "\" Height=\"" + std::to_string(h) +
         "\" Font.Name=\"Arial\" Font.Height=\"-13\" Text=\"" + texto + "\" " + extra + "/>";
}

std::string Banda(const std::string& tipo, const std::string& nome, double h, const std::string& objetos,
                  const std::string& extra = "", double topo = 0) {
  // Every band spans 718 across; extra attributes such as DataSetName or Stretched go straight
  // into the opening tag.
  return "<" + tipo + " Name=\"" + nome + "\" Left=\"0\" Top=\"" + std::to_string(topo) + "\" Width=\"718\" Height=\"" + std::to_string(h) +
         "\" " + extra + ">" + objetos + "</" + tipo + ">";
}

std::string Layout(const std::string& bandas) {
  // An A4 portrait page of 210 x 297 with 10 on each margin, after an empty data page.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6\"><TfrxDataPage Name=\"Data\"/>"
         "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" RightMargin=\"10\" "
         "TopMargin=\"10\" BottomMargin=\"10\" Orientation=\"poPortrait\">" +
         bandas + "</TfrxReportPage></TfrxReport>";
}

// The layout prepared and written to a PDF in the folder; the page count.
int GerarPdf(const TLayoutFR3& l, const TConjuntosRelatorio& d, const std::string& pdf) {
  // Every prepared document is moved into one job, so the PDF holds them all and the count is the
  // job's total.
  TTrabalhoRelatorio job;
  for (TDocumentoRelatorio& doc : l.Preparar(d)) job.Adicionar(std::move(doc));
  job.GravarPDF(pdf);
  return job.TotalPaginas();
}

std::string TextoPagina(const std::string& pdf, int pagina) {
  // -f and -l with the same number limit the text to one page; the tool's messages are dropped.
  return teste::Executar("pdftotext -f " + std::to_string(pagina) + " -l " + std::to_string(pagina) + " '" + pdf +
                         "' - 2>/dev/null");
}

// Every match of the pattern in the text, in order.
std::vector<std::string> Achados(const std::string& texto, const std::string& padrao) {
  std::vector<std::string> r;
  const std::regex re(padrao);
  // The iterator yields non-overlapping matches from left to right.
  for (auto it = std::sregex_iterator(texto.begin(), texto.end(), re); it != std::sregex_iterator(); ++it)
    r.push_back(it->str());
  return r;
}

TEST(LayoutFR3, BandsPrintByKindInTheirOrder) {
  // Declared out of order on purpose: the kind decides the place.
  const std::string l = Layout(
      Banda("TfrxPageFooter", "PF", 20, Memo("m1", "RODAPE [Page#]/[TotalPages#]")) +
      Banda("TfrxReportSummary", "RS", 20, Memo("m2", "SUMARIO")) +
      Banda("TfrxHeader", "H", 20, Memo("m3", "COLUNAS")) +
      Banda("TfrxMasterData", "MD", 20, Memo("m4", "LINHA [Itens.&quot;Nome&quot;]"), "DataSetName=\"Itens\"") +
      Banda("TfrxFooter", "F", 20, Memo("m5", "FIMDADOS")) +
      Banda("TfrxReportTitle", "RT", 20, Memo("m6", "TITULO [&lt;Cab.&quot;Titulo&quot;&gt;]")) +
      Banda("TfrxPageHeader", "PH", 20, Memo("m7", "CABECALHO")) +
      Banda("TfrxOverlay", "OV", 20, Memo("m8", "MARCA"), "", 500) +
      Banda("TfrxChild", "FILHA", 20, Memo("m9", "FILHA DO TITULO")) +
      Banda("TfrxMasterData", "VAZIO", 20, Memo("m10", "NUNCA"), "DataSetName=\"Nenhum\"") +
      Banda("TfrxMasterData", "FIXO", 20, Memo("m11", "FIXA [Line#]"), "RowCount=\"2\""));
  std::string l2 = l;
  // 9 is the length of Name="RT"; the added Child attribute makes FILHA print right after the
  // title, while FIXO's RowCount 2 prints it twice with Line# 1 and 2.
  l2.replace(l2.find("Name=\"RT\""), 9, "Name=\"RT\" Child=\"FILHA\"");
  TPastaTemporaria pasta;
  const TLayoutFR3 layout = TLayoutFR3::Ler(l2);
  EXPECT_EQ(GerarPdf(layout, Dados(3), pasta / "a.pdf"), 1);
  const std::string t = teste::TextoPDF(pasta / "a.pdf");
  std::size_t pos = 0;
  // Each text is searched from where the previous one was found, so any change of order fails; pos
  // keeps the start of that match, not its end.
  for (const char* esperado : {"CABECALHO", "TITULO Nota de teste", "FILHA DO TITULO", "COLUNAS", "LINHA ITEM001",
                               "LINHA ITEM002", "LINHA ITEM003", "FIMDADOS", "FIXA 1", "FIXA 2", "SUMARIO",
                               "RODAPE 1/1"}) {
    const std::size_t p = t.find(esperado, pos);
    ASSERT_NE(p, std::string::npos) << esperado << "\n" << t;
    pos = p;
  }
  // The overlay only has to appear: its place in the reading order is not checked.
  EXPECT_NE(t.find("MARCA"), std::string::npos);
  // A data band over an unknown set never prints and is reported through Avisos instead.
  EXPECT_EQ(t.find("NUNCA"), std::string::npos);
  EXPECT_NE(std::find(layout.Avisos().begin(), layout.Avisos().end(), "Conjunto de dados desconhecido: Nenhum"),
            layout.Avisos().end());
}

TEST(LayoutFR3, RowsOverPagesReprintTheHeaderAndNumberThePages) {
  const std::string l = Layout(
      Banda("TfrxPageHeader", "PH", 30, Memo("m1", "CABECALHO")) +
      Banda("TfrxHeader", "H", 20, Memo("m2", "COLUNAS"), "ReprintOnNewPage=\"True\"") +
      Banda("TfrxMasterData", "MD", 25, Memo("m3", "[Itens.&quot;Nome&quot;]"), "DataSetName=\"Itens\"") +
      Banda("TfrxPageFooter", "PF", 20, Memo("m4", "FOLHA [Page#] DE [TotalPages#]"), "PrintOnFirstPage=\"True\""));
  TPastaTemporaria pasta;
  // At 25 per row, 120 rows overflow at least two pages.
  const int paginas = GerarPdf(TLayoutFR3::Ler(l), Dados(120), pasta / "a.pdf");
  ASSERT_GE(paginas, 3);
  std::vector<std::string> itens;
  for (int p = 1; p <= paginas; ++p) {
    const std::string t = TextoPagina(pasta / "a.pdf", p);
    // Every page has exactly one page header and one reprinted column header, and its footer shows
    // its own number and the final total.
    EXPECT_EQ(Achados(t, "CABECALHO").size(), 1u) << p;
    EXPECT_EQ(Achados(t, "COLUNAS").size(), 1u) << p;
    EXPECT_NE(t.find("FOLHA " + std::to_string(p) + " DE " + std::to_string(paginas)), std::string::npos) << t;
    for (const std::string& i : Achados(t, "ITEM\\d{3}")) itens.push_back(i);
  }
  // The rows gathered over all pages must come out in order with none lost or repeated; k counts
  // from 0, so k = 8 expects ITEM009 and k = 99 ITEM100.
  ASSERT_EQ(itens.size(), 120u);
  for (int k = 0; k < 120; ++k) EXPECT_EQ(itens[static_cast<std::size_t>(k)], "ITEM" + std::string(k < 9 ? "00" : k < 99 ? "0" : "") + std::to_string(k + 1));
}

TEST(LayoutFR3, StretchedBandSplitsOverPagesWithEveryWordInOrder) {
  std::string obs;
  // 2000 numbered words with a line break after every 37th, so wrapped and explicit line ends both
  // occur.
  for (int k = 1; k <= 2000; ++k) obs += "palavra" + std::to_string(k) + (k % 37 == 0 ? "\r\n" : " ");
  struct Caso {
    const char* tipo;
    const char* extra;
    const char* alinhamento;
  };
  // Split where it is allowed, and also without AllowSplit (taller than a
  // page); justified lines too.
  for (const Caso& caso : {Caso{"TfrxReportSummary", "Stretched=\"True\" AllowSplit=\"True\"", "haLeft"},
                           Caso{"TfrxMasterData", "Stretched=\"True\" RowCount=\"1\"", "haLeft"},
                           Caso{"TfrxReportSummary", "Stretched=\"True\" AllowSplit=\"True\"", "haBlock"}}) {
    // SCOPED_TRACE names the band kind in any failure raised inside this loop.
    SCOPED_TRACE(caso.tipo);
    // A 200-high title pushes the band down; obs is 500 wide, AO LADO sits beside it at 510,
    // ABAIXO starts 30 below its top, and the line at 505 stands between them.
    const std::string l = Layout(
        Banda("TfrxPageHeader", "PH", 20, Memo("m1", "CABECALHO")) +
        Banda("TfrxReportTitle", "RT", 200, Memo("m0", "TITULO")) +
        Banda(caso.tipo, "B", 60,
              Memo("obs", "[Cab.&quot;Obs&quot;]",
                   "StretchMode=\"smActualHeight\" Frame.Typ=\"15\" HAlign=\"" + std::string(caso.alinhamento) + "\"",
                   0, 0, 500, 20) +
                  Memo("lado", "AO LADO", "", 510, 0, 100, 20) + Memo("abaixo", "ABAIXO", "", 0, 30, 300, 20) +
                  "<TfrxLineView Name=\"L\" Left=\"505\" Top=\"0\" Width=\"0\" Height=\"60\"/>",
              caso.extra));
    TPastaTemporaria pasta;
    const int paginas = GerarPdf(TLayoutFR3::Ler(l), Dados(0, obs), pasta / "a.pdf");
    // Three pages or more show the band was really split rather than cut.
    EXPECT_GE(paginas, 3);
    // Kept as laid out: the reading-order guess takes a justified page's
    // wide gaps for columns.
    const std::string t = teste::Executar("pdftotext -layout '" + pasta / "a.pdf" + "' - 2>/dev/null");
    const std::vector<std::string> palavras = Achados(t, "palavra\\d+");
    // ASSERT stops the case at the first missing or misplaced word, since every later index would
    // be off too.
    ASSERT_EQ(palavras.size(), 2000u);
    for (int k = 0; k < 2000; ++k) ASSERT_EQ(palavras[static_cast<std::size_t>(k)], "palavra" + std::to_string(k + 1));
    // What lies below the memo follows its last word; what is beside it stays.
    EXPECT_GT(t.find("ABAIXO"), t.find("palavra2000"));
    // AO LADO must stay on page 1 with the band's first part instead of moving with the overflow.
    EXPECT_NE(TextoPagina(pasta / "a.pdf", 1).find("AO LADO"), std::string::npos);
    // The last page still gets the page header, and only once.
    EXPECT_EQ(Achados(TextoPagina(pasta / "a.pdf", paginas), "CABECALHO").size(), 1u);
  }
}

TEST(LayoutFR3, TextIsNeverCut) {
  const std::string longa = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string l = Layout(Banda(
      "TfrxReportTitle", "RT", 300,
      // money: one line, the font shrinks to the width
      Memo("dinheiro", "[Itens.&quot;Valor&quot;]",
           "HAlign=\"haRight\" WordWrap=\"False\" DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2n\"",
           0, 0, 45, 18) +
      // a long text in a small box: smaller font, every word kept
      Memo("pequeno", "um dois tres quatro cinco seis sete oito nove dez onze doze treze catorze quinze", "", 0,
           40, 120, 30) +
      // a word wider than the memo breaks between characters
      Memo("palavra", longa, "", 0, 100, 60, 120)));
  // IrPara(0) moves to the only row before Valor is overwritten; 1234567.891 with %2.2n prints as
  // 1.234.567,89, wider than the 45-wide memo at its own font size.
  TConjuntosRelatorio d = Dados(1);
  d["Itens"].IrPara(0);
  d["Itens"].Real("Valor", 1234567.891);
  TPastaTemporaria pasta;
  GerarPdf(TLayoutFR3::Ler(l), d, pasta / "a.pdf");
  const std::string t = teste::TextoPDF(pasta / "a.pdf");
  // The number must appear whole, which only happens if the font shrinks instead of the text
  // wrapping or being cut.
  EXPECT_NE(t.find("1.234.567,89"), std::string::npos) << t;
  for (const char* w : {"um", "dois", "tres", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez", "onze",
                        "doze", "treze", "catorze", "quinze"})
    EXPECT_NE(t.find(w), std::string::npos) << w;
  // Line breaks, blanks and page breaks are stripped so a word broken over several lines is found
  // as one string.
  std::string junto;
  for (char c : t)
    if (c != '\n' && c != ' ' && c != '\f') junto += c;
  EXPECT_NE(junto.find(longa), std::string::npos) << t;
}

TEST(LayoutFR3, ExpressionsAndDisplayFormats) {
  struct Caso {
    const char* texto;  // XML-escaped memo text
    const char* extra;
    const char* esperado;
  };
  // Each case runs on row 1 of Itens (Valor 1000.5, Qtd 1, Nome ITEM001): Qtd > 1 is false, giving
  // 'um'; 'a' + 'b' + 1 joins to ab1; Copy('ABCDEF', 2, 3) is BCD, Length('ação') counts 4
  // characters and Pos('C', 'ABC') is 3.
  const Caso casos[] = {
      {"[FormatFloat('#,##0.00', 1234.5)]", "", "1.234,50"},
      {"[FormatFloat('0.0000', &lt;Itens.&quot;Valor&quot;&gt;)]", "", "1000,5000"},
      {"[IIF(&lt;Itens.&quot;Qtd&quot;&gt; &gt; 1, 'muitos', 'um')]", "", "um"},
      {"[IIF((1 + 2 * 3 = 7) and not (2 &lt;&gt; 2), 'sim', 'nao')]", "", "sim"},
      {"[IIF('abc' &lt; 'abd', 'menor', 'maior')] [IIF(2 &gt;= 3 or 1 &lt;= 1, 'v', 'f')]", "", "menor v"},
      {"Nº [Itens.&quot;Qtd&quot;] de [Itens.&quot;Nome&quot;] + ['a' + 'b' + 1]", "", "Nº 1 de ITEM001 + ab1"},
      {"[Copy('ABCDEF', 2, 3)][Length('ação')][Pos('C', 'ABC')]", "", "BCD43"},
      {"[UpperCase(Trim('  ação  '))]", "", "AÇÃO"},
      {"[FormatDateTime('dd/mm/yyyy hh:nn', &lt;Cab.&quot;Emissao&quot;&gt;)]", "", "16/09/2023 14:06"},
      {"[FormatMaskText('00.000.000/0000-00;0;_', '11222333000181')]", "", "11.222.333/0001-81"},
      {"[StrToFloat('2,5') * 2] [FloatToStr(0.25)]", "", "5 0,25"},
      {"[Itens.&quot;Valor&quot;]", "DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2n\"", "1.000,50"},
      {"[Itens.&quot;Valor&quot;]", "DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"#,##0.000\"",
       "1.000,500"},
      {"[Itens.&quot;Valor&quot;]", "", "1000,5"},
      {"[Cab.&quot;Emissao&quot;]", "DisplayFormat.Kind=\"fkDateTime\" DisplayFormat.FormatStr=\"dd/mm/yyyy\"",
       "16/09/2023"},
      {"[Itens.&quot;Nome&quot;]", "AllowExpressions=\"False\"", "[Itens.\"Nome\"]"},
      {"[PossuiNFe]-[&lt;PossuiNFe&gt;]", "", "S-S"},
      {"linha 1&#13;&#10;linha 2", "", "linha 1\r\nlinha 2"},
      {"[Cab.&quot;NaoExiste&quot;]|[Outro.&quot;X&quot;]|[Cab.&quot;Vazio&quot;]", "", "||"},
  };
  std::string objetos;
  for (std::size_t k = 0; k < std::size(casos); ++k)
    objetos += Memo("c" + std::to_string(k), casos[k].texto, casos[k].extra, 0, 20.0 * static_cast<double>(k));
  TLayoutFR3 layout = TLayoutFR3::Ler(Layout(Banda("TfrxMasterData", "MD", 500, objetos, "DataSetName=\"Itens\"")));
  // The variable's value is itself an expression, the quoted literal 'S', so both [PossuiNFe] and
  // [<PossuiNFe>] give S.
  layout.Variaveis["PossuiNFe"] = "'S'";
  std::map<std::string, std::string> vistos;
  // The callback sees each memo's text after expressions and display formats are applied; the map
  // keeps the last text seen under each memo name.
  layout.AntesDeImprimir = [&](TObjetoAntesImprimir& o) {
    if (o.tipo == TTipoObjetoFR3::Memo) vistos[o.nome] = o.texto;
  };
  layout.Preparar(Dados(2));  // the last row's texts are kept: row 2
  // Clearing and preparing again with one row leaves the texts of row 1, and shows that one layout
  // can be prepared more than once.
  vistos.clear();
  layout.Preparar(Dados(1));
  for (std::size_t k = 0; k < std::size(casos); ++k)
    EXPECT_EQ(vistos["c" + std::to_string(k)], casos[k].esperado) << casos[k].texto;
  const auto& avisos = layout.Avisos();
  // Each unknown field or set is reported exactly once across both preparations and all their
  // rows.
  for (const char* a : {"Campo desconhecido: Cab.NaoExiste", "Conjunto de dados desconhecido: Outro"})
    EXPECT_EQ(std::count(avisos.begin(), avisos.end(), a), 1) << a;
}

TEST(LayoutFR3, BarCodesDecode) {
  const std::string l = Layout(Banda(
      "TfrxReportTitle", "RT", 300,
      "<TfrxBarCodeView Name=\"B\" Left=\"10\" Top=\"10\" Width=\"400\" Height=\"50\" BarType=\"bcCode128C\" "
      "Expression=\"&lt;Cab.&quot;Chave&quot;&gt;\" ShowText=\"False\" Rotation=\"0\"/>"
      "<TfrxBarcode2DView Name=\"Q\" Left=\"10\" Top=\"100\" Width=\"150\" Height=\"150\" BarType=\"bcCodeQR\" "
      "Text=\"https://exemplo.com.br/q?c=[Cab.&quot;Chave&quot;]\"/>"
      "<TfrxPictureView Name=\"ImgQrCode\" Left=\"300\" Top=\"100\" Width=\"150\" Height=\"150\"/>"));
  TLayoutFR3 layout = TLayoutFR3::Ler(l);
  // The picture is filled by the callback from a QR matrix drawn at one pixel per module, so the
  // code must still read after scaling to 150.
  layout.AntesDeImprimir = [](TObjetoAntesImprimir& o) {
    if (o.nome != "ImgQrCode") return;
    const TMatrizQR m = CodificarQR("PELO GANCHO", 1);
    QImage img(m.lado, m.lado, QImage::Format_RGB32);
    for (int y = 0; y < m.lado; ++y)
      for (int x = 0; x < m.lado; ++x) img.setPixel(x, y, m.Escuro(x, y) ? 0xFF000000u : 0xFFFFFFFFu);
    o.imagem = img;
  };
  TPastaTemporaria pasta;
  GerarPdf(layout, Dados(0), pasta / "a.pdf");
  auto codigos = teste::CodigosDeBarrasPDF(pasta / "a.pdf");
  // Sorted so the order in which zbarimg reports the symbols does not matter.
  std::sort(codigos.begin(), codigos.end());
  EXPECT_EQ(codigos, (std::vector<std::string>{"CODE-128:35230911222333000181550010000012341000012345",
                                                "QR-Code:PELO GANCHO",
                                                "QR-Code:https://exemplo.com.br/q?c=35230911222333000181550010000012341000012345"}));
}

TEST(LayoutFR3, WhatIsNotInterpretedIsReportedOnce) {
  // Three RichView objects, an unknown element, a group header and an invented attribute, prepared
  // twice below: each distinct warning must be listed once.
  const std::string l =
      "<TfrxReport><TfrxDesconhecido/><TfrxReportPage>" +
      Banda("TfrxReportTitle", "RT", 50,
            "<TfrxRichView Name=\"R1\"/><TfrxRichView Name=\"R2\"/>" + Memo("m", "ok", "Inventado=\"1\"")) +
      Banda("TfrxGroupHeader", "G", 20, "") + Banda("TfrxReportSummary", "RS", 20, "<TfrxRichView Name=\"R3\"/>") +
      "</TfrxReportPage></TfrxReport>";
  const TLayoutFR3 layout = TLayoutFR3::Ler(l);
  layout.Preparar(Dados(0));
  layout.Preparar(Dados(0));
  const auto& a = layout.Avisos();
  for (const char* aviso : {"Objeto não interpretado: TfrxRichView", "Elemento não interpretado: TfrxGroupHeader",
                            "Elemento não interpretado: TfrxDesconhecido", "Atributo não interpretado: TfrxMemoView.Inventado"})
    EXPECT_EQ(std::count(a.begin(), a.end(), aviso), 1) << aviso;
}

TEST(LayoutFR3, TextsThatAreNoLayout) {
  struct Caso {
    std::string texto;
    std::string inicio;
  };
  // Each bad text must throw ERelatorio with a message starting with the given prefix; returning
  // normally is a failure.
  for (const Caso& c : {Caso{"", "Layout de relatório inválido: "},
                        Caso{"<TfrxReport><TfrxReportPage></TfrxReport>", "Layout de relatório inválido: XML malformado na linha 1"},
                        Caso{"<NFe/>", "Layout de relatório inválido: o elemento raiz é \"NFe\" e não TfrxReport"},
                        Caso{"texto qualquer", "Layout de relatório inválido: "}}) {
    try {
      TLayoutFR3::Ler(c.texto);
      ADD_FAILURE() << c.texto;
    } catch (const ERelatorio& e) {
      // rfind at 0 checks the prefix only, so the detail after it may vary.
      EXPECT_EQ(std::string(e.what()).rfind(c.inicio, 0), 0u) << e.what();
    }
  }
  // A report without pages prepares nothing.
  EXPECT_TRUE(TLayoutFR3::Ler("<TfrxReport Version=\"6\"/>").Preparar(Dados(1)).empty());
}

TEST(LayoutFR3, LayoutsSavedInTheWindowsCodePageRead) {
  // "AÇÃO" in Windows-1252 bytes, with and without a declaration naming it.
  const std::string memo = Memo("m", "A\xC7\xC3O");
  // With and without a prologue naming the code page, the memo text must reach the callback as the
  // UTF-8 string AÇÃO.
  for (const std::string& prologo :
       {std::string(), std::string("<?xml version=\"1.0\" encoding=\"windows-1252\"?>")}) {
    TLayoutFR3 l = TLayoutFR3::Ler(prologo + "<TfrxReport><TfrxReportPage>" +
                                   Banda("TfrxReportTitle", "T", 20, memo) + "</TfrxReportPage></TfrxReport>");
    std::string visto;
    l.AntesDeImprimir = [&visto](TObjetoAntesImprimir& o) {
      if (o.nome == "m") visto = o.texto;
    };
    l.Preparar(Dados(0));
    EXPECT_EQ(visto, "AÇÃO") << prologo;
  }
}

TEST(LayoutFR3, TruncatedAndGarbledLayoutsNeverCrash) {
  // The standard portrait DANFE layout is the seed for every damaged input below.
  const std::string base(LayoutPadrao("DANFeRetrato.fr3"));
  ASSERT_FALSE(base.empty());
  // A fixed seed makes the damaged layouts the same on every run, so a failure can be reproduced.
  std::mt19937 gerador(12345);
  const TConjuntosRelatorio dados = Dados(3);
  int lidos = 0;
  // Only ERelatorio is caught: any other exception or a crash fails the test; lidos counts inputs
  // that were read and prepared without error.
  auto tentar = [&](const std::string& texto) {
    try {
      const TLayoutFR3 l = TLayoutFR3::Ler(texto);
      TTrabalhoRelatorio job;
      for (TDocumentoRelatorio& d : l.Preparar(dados)) job.Adicionar(std::move(d));
      ++lidos;
    } catch (const ERelatorio&) {
    }
  };
  // Prefixes in steps of one fortieth of the layout, starting with the empty text.
  for (std::size_t corte = 0; corte < base.size(); corte += base.size() / 40) tentar(base.substr(0, corte));
  for (int k = 0; k < 40; ++k) {
    std::string t = base;
    // Each of the 40 copies has 20 random bytes written at random places.
    for (int n = 0; n < 20; ++n) t[gerador() % t.size()] = static_cast<char>(gerador() % 256);
    tentar(t);
  }
  std::string lixo(5000, '\0');
  for (char& c : lixo) c = static_cast<char>(gerador() % 256);
  tentar(lixo);
  // Negative sizes, a band naming itself as its child, an enormous height and unbalanced brackets,
  // all in one layout.
  tentar("<TfrxReport><TfrxReportPage><TfrxMasterData Name=\"M\" Height=\"-5\" RowCount=\"3\" Child=\"M\">"
         "<TfrxMemoView Text=\"[[[[(((('\" Width=\"-3\" Height=\"1e308\" Font.Height=\"0\"/></TfrxMasterData>"
         "</TfrxReportPage></TfrxReport>");
  // Texts built to exhaust the stack or the time: long chains, deep
  // parentheses, one enormous word.
  std::string cadeia = "1";
  for (int k = 0; k < 50000; ++k) cadeia += "+1";
  // A sum of 50001 ones, 100000 nested parentheses and a 300000-character word in a memo 15000
  // wide.
  tentar(Layout(Banda("TfrxReportTitle", "T", 20,
                      Memo("a", "[" + cadeia + "]") + Memo("b", "[" + std::string(100000, '(') + "1" +
                                                               std::string(100000, ')') + "]") +
                          Memo("c", std::string(300000, 'W'), "", 0, 0, 15000, 20))));
  // More than one input must get through, so the test cannot pass just because every input is
  // refused.
  EXPECT_GT(lidos, 1);
}

TEST(LayoutFR3, MarginsGreaterThanZeroReplaceTheLayoutsOwn) {
  const TLayoutFR3 l = TLayoutFR3::Ler(Layout(""));
  // Only margins above zero replace the layout's 10: Superior 0, Inferior -1 and Direita 0 keep
  // 10, while Esquerda 3 is used.
  TMargens m;
  m.Superior = 0;
  m.Inferior = -1;
  m.Esquerda = 3;
  m.Direita = 0;
  // A layout with no bands still yields one document, which carries the resulting margins.
  const auto docs = l.Preparar(Dados(0), &m);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].margens.Superior, 10);
  EXPECT_EQ(docs[0].margens.Inferior, 10);
  EXPECT_EQ(docs[0].margens.Esquerda, 3);
  EXPECT_EQ(docs[0].margens.Direita, 10);
}

}  // namespace
}  // namespace vizu::relatorio

