// Read-back checks of printed PDFs with poppler-utils and zbar-tools, run as
// child processes on files.
#include "VerificarPDF.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "PDFTeste.h"

namespace vizu::teste {

namespace {

// Quotes a path for the shell command lines below: the text is wrapped in single quotes, and each
// single quote inside becomes '\'' (close, escaped quote, reopen), so a'b turns into 'a'\''b'.
std::string Aspas(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'') r += "'\\''";
    else r += c;
  }
  return r + "'";
}

// The five entities pdftotext writes into its XHTML.
std::string SemEntidades(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  // Copies byte by byte. At each '&' the entity table is tried in order; the first entity spelled
  // out at i is replaced by its character, and i moves to the entity's last byte. Example: in
  // "a&lt;b", "&lt;" matches at i = 1, '<' is appended, i becomes 4, and the loop goes on at 'b'.
  // An '&' that starts no listed entity is copied as is.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      static const std::pair<const char*, char> entidades[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''},
          {"&apos;", '\''}};
      bool achou = false;
      for (const auto& [nome, c] : entidades) {
        const std::string n(nome);
        if (s.compare(i, n.size(), n) == 0) {
          r += c;
          i += n.size() - 1;
          achou = true;
          break;
        }
      }
      if (achou) continue;
    }
    r += s[i];
  }
  return r;
}

// Returns the number right after the first name=" in the line, or 0 when the attribute is absent.
// std::stod stops at the closing quote and throws std::invalid_argument when no number follows.
double Atributo(const std::string& linha, const char* nome) {
  const std::string chave = std::string(nome) + "=\"";
  const auto p = linha.find(chave);
  if (p == std::string::npos) return 0;
  return std::stod(linha.substr(p + chave.size()));
}

}  // namespace

// Runs pdftotext and walks its XHTML one line at a time, recognising tags only by their first six
// characters after leading spaces, so each page, line and word tag must start its own line. A page
// tag opens a new entry with its width and height, and each line tag raises a counter. Each word
// goes to the most recent page, tagged with that page's 1-based number and the current counter.
// Throws std::runtime_error on a nonzero exit code.
std::vector<TPaginaPDF> PalavrasPDF(const std::string& pdf) {
  int codigo = 0;
  const std::string xhtml =
      Executar("pdftotext -enc UTF-8 -bbox-layout " + Aspas(pdf) + " - 2>/dev/null", &codigo);
  if (codigo != 0) throw std::runtime_error("pdftotext could not read " + pdf);
  std::vector<TPaginaPDF> paginas;
  std::istringstream in(xhtml);
  std::string linha;
  // Never reset between pages, so line numbers run through the whole file and words of different
  // pages never share one; the first line's words get 1.
  int linhas = 0;
  while (std::getline(in, linha)) {
    const auto inicio = linha.find_first_not_of(' ');
    if (inicio == std::string::npos) continue;
    if (linha.compare(inicio, 6, "<page ") == 0) {
      TPaginaPDF p;
      p.largura = Atributo(linha, "width");
      p.altura = Atributo(linha, "height");
      paginas.push_back(std::move(p));
    } else if (linha.compare(inicio, 6, "<line ") == 0) {
      ++linhas;
    } else if (linha.compare(inicio, 6, "<word ") == 0 && !paginas.empty()) {
      // The first '>' after the tag start closes the opening tag, whose attributes hold only
      // numbers, and the last "</word>" closes the text. A line without both, or with them out of
      // order, is skipped.
      const auto abre = linha.find('>', inicio);
      const auto fecha = linha.rfind("</word>");
      if (abre == std::string::npos || fecha == std::string::npos || fecha < abre) continue;
      TPalavraPDF w;
      w.pagina = static_cast<int>(paginas.size());
      w.linha = linhas;
      w.xMin = Atributo(linha, "xMin");
      w.yMin = Atributo(linha, "yMin");
      w.xMax = Atributo(linha, "xMax");
      w.yMax = Atributo(linha, "yMax");
      w.texto = SemEntidades(linha.substr(abre + 1, fecha - abre - 1));
      paginas.back().palavras.push_back(std::move(w));
    }
  }
  return paginas;
}

// Splits at space, newline, carriage return, tab, form feed and any byte of tambemEm; runs of
// separators and separators at either end yield no empty words. Example: "Pedido 778; entrega"
// with tambemEm ";" gives "Pedido", "778", "entrega".
std::vector<std::string> Palavras(std::string_view texto, std::string_view tambemEm) {
  std::vector<std::string> r;
  std::string atual;
  for (char c : texto) {
    const bool separa = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' ||
                        tambemEm.find(c) != std::string_view::npos;
    if (separa) {
      if (!atual.empty()) r.push_back(std::move(atual));
      // A moved-from string is only guaranteed to be valid, not empty, so it is cleared before the
      // next word is collected.
      atual.clear();
    } else {
      atual += c;
    }
  }
  if (!atual.empty()) r.push_back(std::move(atual));
  return r;
}

std::vector<std::string> PalavrasEmOrdem(const std::string& pdf) {
  int codigo = 0;
  const std::string texto =
      Executar("pdftotext -enc UTF-8 -raw " + Aspas(pdf) + " - 2>/dev/null", &codigo);
  if (codigo != 0) throw std::runtime_error("pdftotext could not read " + pdf);
  // Cut at blanks only; no further separators are passed.
  return Palavras(texto);
}

std::string FaltaNaSequencia(const std::vector<std::string>& pdf,
                             const std::vector<std::string>& esperadas, bool palavrasInteiras) {
  // The PDF's words as one stream of characters with the words' starts
  // marked: an expected word matches from a word start (or right where the
  // previous one ended, inside a word) across as many PDF words as it
  // takes, skipping a hyphen left at a break.
  std::string s;
  // One entry per character of s: inicio is 1 where a PDF word begins, and palavraDe holds the
  // index of the PDF word the character belongs to, used by the failure message.
  std::vector<char> inicio;
  std::vector<std::size_t> palavraDe;
  for (std::size_t i = 0; i < pdf.size(); ++i) {
    for (std::size_t k = 0; k < pdf[i].size(); ++k) {
      s += pdf[i][k];
      inicio.push_back(k == 0);
      palavraDe.push_back(i);
    }
  }
  // A sentinel at index s.size() makes the end of the stream count as a word start. A match ending
  // at the last character therefore passes the whole-word test, and inicio[q + 1] in casa stays in
  // range for every q below s.size().
  inicio.push_back(1);
  // Matches e from character p and returns the index just after the match, or npos. A '-' is
  // skipped when it differs from the expected character, ends a PDF word, and k is past the
  // expected word's first character. Example: PDF words "ENTRE-" and "GA" give s = "ENTRE-GA". For
  // "ENTREGA", at k = 5 s[5] is '-' and inicio[6] is set, so q moves to 6, "GA" matches, and 8 is
  // returned.
  const auto casa = [&](const std::string& e, std::size_t p) -> std::size_t {
    std::size_t q = p;
    for (std::size_t k = 0; k < e.size(); ++k) {
      if (q < s.size() && s[q] != e[k] && s[q] == '-' && inicio[q + 1] && k > 0) ++q;
      if (q >= s.size() || s[q] != e[k]) return std::string::npos;
      ++q;
    }
    // Example: for the PDF word "10015300336PRODUTO" and the expected word "10015300336", q ends
    // on 'P', which starts no word, so there is no match.
    if (palavrasInteiras && !inicio[q]) return std::string::npos;
    return q;
  };
  // Index just past the previous match. Each expected word is searched only from there, which
  // keeps the order and never reuses characters.
  std::size_t pos = 0;
  for (std::size_t n = 0; n < esperadas.size(); ++n) {
    const std::string& e = esperadas[n];
    if (e.empty()) continue;
    std::size_t fim = std::string::npos;
    // Without whole words, a previous match that ended inside a PDF word is first continued in
    // place: PDF "Pedido778" with expected "Pedido", "778" matches "778" at the 7. If that fails,
    // pos moves to the next word start, so the rest of that PDF word is not searched again.
    if (!palavrasInteiras && pos < s.size() && !inicio[pos]) {
      fim = casa(e, pos);
      if (fim == std::string::npos) {
        while (pos < s.size() && !inicio[pos]) ++pos;
      }
    }
    // Only word starts are tried, from pos on, and the earliest one that matches wins.
    for (std::size_t p = pos; fim == std::string::npos && p < s.size(); ++p) {
      if (inicio[p]) fim = casa(e, p);
    }
    if (fim == std::string::npos) {
      std::ostringstream m;
      m << "expected word " << n + 1 << " of " << esperadas.size() << " \"" << e
        << "\" not found in order; PDF words after the last match:";
      // Lists up to 15 PDF words, starting with the one that holds pos; when every character was
      // consumed, none are listed.
      const std::size_t de = pos < s.size() ? palavraDe[pos] : pdf.size();
      for (std::size_t i = de; i < pdf.size() && i < de + 15; ++i) m << " [" << pdf[i] << "]";
      return m.str();
    }
    pos = fim;
  }
  return {};
}

// On each page, pointers to the words are sorted by top edge, so the inner loop can stop at the
// first word starting at or below a's bottom minus tolerancia. Words of the same pdftotext line
// are skipped. Example: a (10,100)-(50,110) and b (40,105)-(80,115) give dx = 50 − 40 = 10 and dy
// = 110 − 105 = 5, both above 0.5, so the pair is reported once, with a being the word sorted
// first.
std::vector<TSobreposicao> Sobreposicoes(const std::vector<TPaginaPDF>& paginas,
                                         double tolerancia) {
  std::vector<TSobreposicao> r;
  for (const TPaginaPDF& pagina : paginas) {
    std::vector<const TPalavraPDF*> ps;
    for (const auto& w : pagina.palavras) ps.push_back(&w);
    std::sort(ps.begin(), ps.end(),
              [](const TPalavraPDF* a, const TPalavraPDF* b) { return a->yMin < b->yMin; });
    // Sweep down the page: only words that start above the current one's
    // bottom can overlap it.
    for (std::size_t i = 0; i < ps.size(); ++i) {
      const TPalavraPDF& a = *ps[i];
      for (std::size_t j = i + 1; j < ps.size() && ps[j]->yMin < a.yMax - tolerancia; ++j) {
        const TPalavraPDF& b = *ps[j];
        if (a.linha == b.linha) continue;
        const double dx = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
        const double dy = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
        if (dx > tolerancia && dy > tolerancia) r.push_back({a.pagina, a, b});
      }
    }
  }
  return r;
}

// Writes up to maximo lines, with boxes printed to one decimal; the rest is counted on a last
// line. Example: 25 overlaps with maximo 20 give 20 lines and "... and 5 more".
std::string DescreverSobreposicoes(const std::vector<TSobreposicao>& s, std::size_t maximo) {
  std::ostringstream m;
  for (std::size_t i = 0; i < s.size() && i < maximo; ++i) {
    const auto caixa = [](const TPalavraPDF& w) {
      std::ostringstream c;
      c.precision(1);
      c << std::fixed << "\"" << w.texto << "\" (" << w.xMin << "," << w.yMin << ")-(" << w.xMax
        << "," << w.yMax << ")";
      return c.str();
    };
    m << "page " << s[i].pagina << ": " << caixa(s[i].a) << " overlaps " << caixa(s[i].b) << "\n";
  }
  if (s.size() > maximo) m << "... and " << s.size() - maximo << " more\n";
  return m.str();
}

// A word is reported when its box reaches more than tolerancia points past any edge. Example: on a
// page 595 wide with tolerancia 0.5, xMax 595.4 passes and 595.6 is reported.
std::string PalavrasForaDaPagina(const std::vector<TPaginaPDF>& paginas, double tolerancia) {
  std::ostringstream m;
  for (std::size_t k = 0; k < paginas.size(); ++k) {
    const TPaginaPDF& p = paginas[k];
    for (const auto& w : p.palavras) {
      if (w.xMin < -tolerancia || w.yMin < -tolerancia || w.xMax > p.largura + tolerancia ||
          w.yMax > p.altura + tolerancia)
        m << "page " << k + 1 << ": \"" << w.texto << "\" leaves the page\n";
    }
  }
  return m.str();
}

namespace {

// A grey picture read from a binary PGM file (pdftoppm -gray).
struct TImagemCinza {
  int largura = 0, altura = 0;
  std::string pixels;
  // Pixels lie row by row, one byte each. A coordinate outside the picture reads as 255 (white),
  // so probes of boxes that run off the page find no ink instead of reading past the buffer.
  int Em(int x, int y) const {
    if (x < 0 || y < 0 || x >= largura || y >= altura) return 255;
    return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * largura + x]);
  }
};

// Reads "P5", width, height and maximum separated by blanks, then the pixel bytes. Only a maximum
// of 255 (one byte per pixel) is accepted. A wrong header, or fewer bytes than width times height,
// gives an empty picture with largura 0, which callers test.
TImagemCinza LerPGM(const std::string& caminho) {
  TImagemCinza img;
  const std::string bytes = LerArquivo(caminho);
  std::istringstream in(bytes);
  std::string magico;
  int maximo = 0;
  in >> magico >> img.largura >> img.altura >> maximo;
  if (magico != "P5" || maximo != 255) return {};
  // Consumes the single blank after the maximum, so tellg points at the first pixel byte.
  in.get();
  const std::size_t inicio = static_cast<std::size_t>(in.tellg());
  img.pixels = bytes.substr(inicio, static_cast<std::size_t>(img.largura) * img.altura);
  if (img.pixels.size() != static_cast<std::size_t>(img.largura) * img.altura) return {};
  return img;
}

}  // namespace

namespace {

// Renders each page at `dpi` and hands it to `olhar` with the page's words;
// `olhar` writes its findings into the message.
std::string OlharPaginas(
    const std::string& pdf, const std::vector<TPaginaPDF>& paginas, int dpi,
    const std::function<void(std::size_t, const TImagemCinza&, const TPaginaPDF&,
                             std::ostringstream&)>& olhar) {
  namespace fs = std::filesystem;
  // Shared by every call in the process, so each rendered page gets a new "tinta-N" prefix next to
  // the PDF.
  static int contador = 0;
  std::ostringstream m;
  for (std::size_t k = 0; k < paginas.size(); ++k) {
    const std::string prefixo =
        (fs::path(pdf).parent_path() / ("tinta-" + std::to_string(++contador))).string();
    // Renders only page k + 1 in grey; -singlefile makes pdftoppm write prefixo.pgm without a page
    // number. The exit code is not checked, so a failed render shows up as an unreadable picture.
    Executar("pdftoppm -r " + std::to_string(dpi) + " -gray -singlefile -f " +
             std::to_string(k + 1) + " -l " + std::to_string(k + 1) + " " + Aspas(pdf) + " " +
             Aspas(prefixo) + " 2>&1");
    const TImagemCinza img = LerPGM(prefixo + ".pgm");
    std::error_code ec;
    // The error_code overload does not throw on a missing file. The picture is already in memory,
    // so it is deleted before being inspected.
    fs::remove(prefixo + ".pgm", ec);
    if (img.largura == 0) {
      m << "page " << k + 1 << ": could not be rendered\n";
      continue;
    }
    // paginas[k] is taken to be page k + 1 of the same file, as PalavrasPDF returns them.
    olhar(k, img, paginas[k], m);
  }
  return m.str();
}

}  // namespace

std::string PalavrasCortadas(const std::string& pdf, const std::vector<TPaginaPDF>& paginas,
                             int dpi, int claro) {
  // Converts points to pixels: at 144 dpi escala is 2, so a box (10,20)-(30,32) covers pixel
  // columns 20 to 59 and rows 40 to 63.
  const double escala = dpi / 72.0;
  return OlharPaginas(pdf, paginas, dpi, [&](std::size_t k, const TImagemCinza& img,
                                             const TPaginaPDF& pagina, std::ostringstream& m) {
    // Whether any pixel of the rectangle (in points) is ink.
    const auto tinta = [&](double x0, double y0, double x1, double y1) {
      // Near edges are truncated and far edges rounded up, so partly covered pixels are read: x1 =
      // 30.3 at escala 2 gives 60.6 + 0.999, so b = 61 and column 60 is included.
      const int a = static_cast<int>(x0 * escala), b = static_cast<int>(x1 * escala + 0.999);
      const int c = static_cast<int>(y0 * escala), d = static_cast<int>(y1 * escala + 0.999);
      for (int y = c; y < d; ++y)
        for (int x = a; x < b; ++x)
          if (img.Em(x, y) < claro) return true;
      return false;
    };
    for (const auto& w : pagina.palavras) {
      const double largura = w.xMax - w.xMin, altura = w.yMax - w.yMin;
      if (largura <= 0 || altura <= 0) continue;
      // Characters, not bytes: a UTF-8 continuation byte starts none.
      std::size_t n = 0;
      for (unsigned char ch : w.texto) n += (ch & 0xC0) != 0x80;
      if (n == 0) continue;
      // Writing across or down the page (turned titles and stubs).
      const bool deitada = largura >= altura || n == 1;
      const double passo = (deitada ? largura : altura) / static_cast<double>(n);
      bool inicio, fim;
      if (deitada) {
        inicio = tinta(w.xMin, w.yMin, w.xMin + passo, w.yMax);
        fim = tinta(w.xMax - passo, w.yMin, w.xMax, w.yMax);
      } else {
        // For text written down the page, the start is probed at the box's bottom and the end at
        // its top.
        inicio = tinta(w.xMin, w.yMax - passo, w.xMax, w.yMax);
        fim = tinta(w.xMin, w.yMin, w.xMax, w.yMin + passo);
      }
      // Names the end or ends that have no pixel darker than claro.
      if (!inicio || !fim) {
        m << "page " << k + 1 << ": \"" << w.texto << "\" is cut (" << (inicio ? "" : "start ")
          << (fim ? "" : "end ") << "not drawn)\n";
      }
    }
  });
}

std::string PalavrasRiscadas(const std::string& pdf, const std::vector<TPaginaPDF>& paginas,
                             int dpi, int escuro) {
  const double escala = dpi / 72.0;
  return OlharPaginas(pdf, paginas, dpi, [&](std::size_t k, const TImagemCinza& img,
                                             const TPaginaPDF& pagina, std::ostringstream& m) {
    for (const auto& w : pagina.palavras) {
      std::size_t n = 0;
      for (unsigned char ch : w.texto) n += (ch & 0xC0) != 0x80;
      // A single glyph (a digit's stem, a hyphen) looks like a line itself.
      if (n < 2 || w.xMax - w.xMin < w.yMax - w.yMin) continue;
      // Example at 144 dpi: a box (100,50)-(160,60) with 6 characters gives passo 10. Columns run
      // from a = 220 to b = 300 over rows c = 101 to d = 118; the row test runs over rows c2 = 105
      // to d2 = 115 across columns a2 = 201 to b2 = 319.
      const double passo = (w.xMax - w.xMin) / static_cast<double>(n);
      const double altura = w.yMax - w.yMin;
      // Columns between the first and the last character (their stems may
      // reach the box's edges); rows of the middle half (a frame may touch
      // the box's top, where the type has no ink).
      const int a = static_cast<int>((w.xMin + passo) * escala);
      const int b = static_cast<int>((w.xMax - passo) * escala);
      const int c = static_cast<int>((w.yMin + 0.08 * altura) * escala);
      const int d = static_cast<int>((w.yMax - 0.08 * altura) * escala);
      const int c2 = static_cast<int>((w.yMin + 0.25 * altura) * escala);
      const int d2 = static_cast<int>((w.yMax - 0.25 * altura) * escala);
      const int a2 = static_cast<int>(w.xMin * escala) + 1;
      const int b2 = static_cast<int>(w.xMax * escala) - 1;
      // A column counts as a line only when every pixel from row c through d, both included, is
      // darker than escuro; linha does the same for every column from a2 through b2.
      const auto coluna = [&](int x) {
        for (int y = c; y <= d; ++y)
          if (img.Em(x, y) >= escuro) return false;
        return true;
      };
      const auto linha = [&](int y) {
        for (int x = a2; x <= b2; ++x)
          if (img.Em(x, y) >= escuro) return false;
        return true;
      };
      bool riscada = false;
      // Columns are tried first, and the search stops at the first dark one; rows are tried only
      // for words of three or more characters.
      for (int x = a; x <= b && !riscada; ++x) riscada = coluna(x);
      if (n >= 3) {
        for (int y = c2; y <= d2 && !riscada; ++y) riscada = linha(y);
      }
      if (riscada) m << "page " << k + 1 << ": \"" << w.texto << "\" is crossed by a line\n";
    }
  });
}

namespace {

// Page count and each page's size in points, from pdfinfo.
std::vector<std::pair<double, double>> TamanhosDasPaginas(const std::string& pdf) {
  // pdfinfo prints one "Page N size:" line per page in the -f..-l range. Each is read as width,
  // the "x" token and height, in points, so entry i is page i + 1; an unreadable size gives 0 x 0.
  std::vector<std::pair<double, double>> r;
  std::istringstream linhas(Executar("pdfinfo -f 1 -l 100000 " + Aspas(pdf) + " 2>/dev/null"));
  std::string linha;
  while (std::getline(linhas, linha)) {
    // "Page    1 size: 595 x 842 pts (A4)"
    if (linha.rfind("Page ", 0) != 0) continue;
    const auto p = linha.find("size:");
    if (p == std::string::npos) continue;
    std::istringstream campos(linha.substr(p + 5));
    double w = 0, h = 0;
    std::string x;
    campos >> w >> x >> h;
    r.push_back({w, h});
  }
  return r;
}

// zbarimg --quiet prints one "TYPE:data" line per code found, and blank lines are dropped. The
// picture is deleted after decoding, whatever the outcome.
std::vector<std::string> Decodificar(const std::string& imagem) {
  std::vector<std::string> codigos;
  std::istringstream linhas(Executar("zbarimg --quiet " + Aspas(imagem) + " 2>/dev/null"));
  std::string linha;
  while (std::getline(linhas, linha))
    if (!linha.empty()) codigos.push_back(linha);
  std::error_code ec;
  std::filesystem::remove(imagem, ec);
  return codigos;
}

}  // namespace

namespace {

// Decodes pages `primeira`..`ultima` (0: to the last) one strip at a time,
// handing each code to `achou` until it returns true.
void PercorrerCodigos(const std::string& pdf, int primeira, int ultima, int dpi,
                      const std::function<bool(const std::string&)>& achou) {
  namespace fs = std::filesystem;
  // A counter separate from the one in OlharPaginas, used for "codigos-N" prefixes.
  static int contador = 0;
  const auto tamanhos = TamanhosDasPaginas(pdf);
  const int total = static_cast<int>(tamanhos.size());
  // A primeira below 1 starts at page 1. An ultima of 0 or less means the last page, and one past
  // the total is clamped to it. When de is above ate, nothing is read.
  const int de = std::max(1, primeira);
  const int ate = ultima > 0 ? std::min(ultima, total) : total;
  const double escala = dpi / 72.0;
  for (int pagina = de; pagina <= ate; ++pagina) {
    // Example: an 842-point page at 300 dpi gives 842 × 300 / 72 = 3508.3, which plus 1 and
    // truncated is 3509.
    const int largura = static_cast<int>(tamanhos[pagina - 1].first * escala + 1);
    const int altura = static_cast<int>(tamanhos[pagina - 1].second * escala + 1);
    // A roll page metres long is read in overlapping strips from the top:
    // the tools refuse pictures that tall.
    constexpr int kFaixa = 12000, kSobreposicao = 1200;
    // Strips start every 10800 pixels and are up to 12000 tall, so neighbours share 1200 pixels
    // and a code no taller than that lies whole in one of them. Example: a 25000-pixel page gives
    // strips at 0 (12000 tall), 10800 (12000 tall) and 21600 (3400 tall).
    for (int y = 0; y < altura; y += kFaixa - kSobreposicao) {
      const std::string prefixo =
          (fs::path(pdf).parent_path() / ("codigos-" + std::to_string(++contador))).string();
      // A plain grey map: zbarimg reads it as it reads a PNG, and pdftoppm
      // spends most of its time compressing a PNG.
      std::string comando = "pdftoppm -r " + std::to_string(dpi) + " -gray -singlefile -f " +
                            std::to_string(pagina) + " -l " + std::to_string(pagina);
      // A page of at most kFaixa pixels is rendered whole, and the break at the end of the loop
      // reads it only once.
      if (altura > kFaixa) {
        comando += " -x 0 -y " + std::to_string(y) + " -W " + std::to_string(largura) + " -H " +
                   std::to_string(std::min(kFaixa, altura - y));
      }
      Executar(comando + " " + Aspas(pdf) + " " + Aspas(prefixo) + " 2>&1");
      // A true answer from achou ends the whole walk, skipping the remaining strips and pages.
      for (const auto& c : Decodificar(prefixo + ".pgm"))
        if (achou(c)) return;
      if (altura <= kFaixa) break;
    }
  }
}

}  // namespace

std::vector<std::string> CodigosDeBarras(const std::string& pdf, int primeira, int ultima,
                                         int dpi) {
  std::vector<std::string> codigos;
  // Returning false keeps the walk going, so every strip of every page in range is decoded.
  PercorrerCodigos(pdf, primeira, ultima, dpi, [&](const std::string& c) {
    codigos.push_back(c);
    return false;
  });
  return codigos;
}

bool DecodificaChave(const std::string& pdf, const std::string& chave, int pagina, int dpi) {
  bool achou = false;
  // The first and last page are both pagina, so pagina 0 reads from page 1 to the last. achou is
  // overwritten for each code, but the walk stops at the first match, so it ends true only when
  // some code equals "CODE-128:" + chave; a page with no codes leaves it false.
  PercorrerCodigos(pdf, pagina, pagina, dpi, [&](const std::string& c) {
    achou = c == "CODE-128:" + chave;
    return achou;
  });
  return achou;
}

}  // namespace vizu::teste
