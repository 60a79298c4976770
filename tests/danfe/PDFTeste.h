// Helpers of the report tests: a temporary folder per test and the outside
// checkers of a PDF (poppler's pdfinfo, pdffonts, pdftotext; pdftoppm and
// zbarimg for bar codes), run as child processes on files.
#pragma once

#include <string>
#include <vector>

namespace vizu::teste {

// A fresh folder under the system's temporary folder, removed with the object.
class TPastaTemporaria {
 public:
  TPastaTemporaria();
  ~TPastaTemporaria();
  TPastaTemporaria(const TPastaTemporaria&) = delete;
  TPastaTemporaria& operator=(const TPastaTemporaria&) = delete;
  const std::string& Caminho() const { return caminho_; }
  std::string operator/(const std::string& nome) const { return caminho_ + "/" + nome; }

 private:
  std::string caminho_;
};

// A small PNG picture of one colour, made with Qt.
std::string PngDeTeste(int largura, int altura);

// Standard output of a shell command; `codigo` receives its exit status.
std::string Executar(const std::string& comando, int* codigo = nullptr);

void GravarArquivo(const std::string& caminho, const std::string& bytes);
std::string LerArquivo(const std::string& caminho);

// pdfinfo's "Key: value" lines as a map-like lookup ("" when absent).
std::string CampoPdfInfo(const std::string& pdf, const std::string& campo);
// pdffonts rows: one entry per font with its name and embedded flag.
struct TFontePDF {
  std::string nome;
  bool embutida = false;
};
std::vector<TFontePDF> FontesPDF(const std::string& pdf);
// pdftotext of the whole file (layout kept off: reading order).
std::string TextoPDF(const std::string& pdf);
// Every bar code zbarimg finds on the pages rendered at 200 dpi, as
// "TYPE:data" lines, in page order.
std::vector<std::string> CodigosDeBarrasPDF(const std::string& pdf);

}  // namespace vizu::teste
