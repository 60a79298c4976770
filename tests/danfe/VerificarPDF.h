// Checks of a printed PDF read back from outside, for any form or engine:
// the words of its text layer with their boxes (poppler's pdftotext
// -bbox-layout), whether an expected text is there whole and in order,
// whether texts of different lines are drawn over each other, and what its
// bar codes decode to (pdftoppm and zbarimg).
//
//   const auto paginas = teste::PalavrasPDF(pdf);
//   EXPECT_EQ(teste::FaltaNaSequencia(teste::PalavrasEmOrdem(pdf),
//                                     teste::Palavras(nfe.InfAdic.infCpl)), "");
//   EXPECT_EQ(teste::DescreverSobreposicoes(teste::Sobreposicoes(paginas)), "");
//   EXPECT_TRUE(teste::DecodificaChave(pdf, chave, 1));
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vizu::teste {

// A word of the text layer with its box in points (origin at the page's
// top left), its page (from 1) and the text line pdftotext put it in
// (numbered through the whole file).
struct TPalavraPDF {
  int pagina = 0;
  int linha = 0;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::string texto;
};

struct TPaginaPDF {
  double largura = 0, altura = 0;
  std::vector<TPalavraPDF> palavras;
};

// Every page of the PDF with its words (pdftotext -bbox-layout). Throws
// std::runtime_error when pdftotext cannot read the file.
std::vector<TPaginaPDF> PalavrasPDF(const std::string& pdf);

// The words of the text layer in the order they were drawn (pdftotext
// -raw), over all pages: a form's fields come out in their logical order
// rather than in columns.
std::vector<std::string> PalavrasEmOrdem(const std::string& pdf);

// A text cut into words at blanks and line breaks; `tambemEm` are further
// characters that separate words (";" of the DANFE's line-break marker).
std::vector<std::string> Palavras(std::string_view texto, std::string_view tambemEm = {});

// Checks that every expected word appears in the PDF's words in order.
// An expected word may come split over several whole PDF words (a long word
// broken over lines, with or without a hyphen at the break). With
// `palavrasInteiras` an expected word must start and end where PDF words do:
// a word run into the next field's text ("10015300336PRODUTO", two fields
// drawn over each other) is not found. Without it a PDF word may be longer
// than the expected one. Returns "" when all are found, otherwise which word
// is missing, its position and the PDF's words after the last match.
std::string FaltaNaSequencia(const std::vector<std::string>& pdf,
                             const std::vector<std::string>& esperadas,
                             bool palavrasInteiras = true);

// Two words of different text lines on the same page whose boxes overlap by
// more than `tolerancia` points both across and down.
struct TSobreposicao {
  int pagina = 0;
  TPalavraPDF a, b;
};
std::vector<TSobreposicao> Sobreposicoes(const std::vector<TPaginaPDF>& paginas,
                                         double tolerancia = 0.5);
// One line per overlap ("" when none), at most `maximo` lines.
std::string DescreverSobreposicoes(const std::vector<TSobreposicao>& s, std::size_t maximo = 20);

// Words whose box leaves the page, one line each ("" when none).
std::string PalavrasForaDaPagina(const std::vector<TPaginaPDF>& paginas, double tolerancia = 0.5);

// Words of the text layer that are not all drawn: the page is rendered at
// `dpi` and each word must have ink at both its ends (the first and the last
// character's room along its writing direction). A text cut by its box keeps
// its whole string in the text layer, so only the picture shows the loss.
// One line per word ("" when none). Texts must be darker than `claro` (0-255
// grey; the forms' light grey fills stay out).
std::string PalavrasCortadas(const std::string& pdf, const std::vector<TPaginaPDF>& paginas,
                             int dpi = 144, int claro = 160);

// Words crossed by a line: in the rendered page some pixel column runs dark
// through the whole height of the word's box, or some pixel row through its
// whole width (a column divider or a rule drawn over a caption). One line
// per word ("" when none).
std::string PalavrasRiscadas(const std::string& pdf, const std::vector<TPaginaPDF>& paginas,
                             int dpi = 144, int escuro = 128);

// Bar codes zbarimg finds on pages `primeira`..`ultima` (0: to the last)
// rendered at `dpi`, as "TYPE:data", page by page (a page taller than 40
// inches at 300 dpi is read in overlapping strips, so a code lying across
// two strips may be listed twice).
std::vector<std::string> CodigosDeBarras(const std::string& pdf, int primeira = 1, int ultima = 0,
                                         int dpi = 300);
// Whether a Code 128 on page `pagina` decodes to `chave` (stops at the
// first strip of a tall page that has it).
bool DecodificaChave(const std::string& pdf, const std::string& chave, int pagina = 1,
                     int dpi = 300);

}  // namespace vizu::teste
