// Child-process checks of generated PDFs with poppler-utils and zbar-tools.
#include "PDFTeste.h"

#include <unistd.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vizu::teste {

// mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable buffer; on
// failure the constructor throws and no folder is left to remove.
TPastaTemporaria::TPastaTemporaria() {
  std::string modelo = (std::filesystem::temp_directory_path() / "vizu-danfe-XXXXXX").string();
  if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp failed");
  caminho_ = modelo;
}

TPastaTemporaria::~TPastaTemporaria() {
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind without notice.
  std::error_code ec;
  std::filesystem::remove_all(caminho_, ec);
}

std::string PngDeTeste(int largura, int altura) {
  // The picture is encoded to PNG into a QByteArray in memory, so no file is written.
  QImage img(largura, altura, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string Executar(const std::string& comando, int* codigo) {
  std::string saida;
  // popen captures standard output only; callers append 2>&1 to keep the tool's messages in the
  // result or 2>/dev/null to drop them.
  FILE* f = ::popen(comando.c_str(), "r");
  if (!f) throw std::runtime_error("popen failed: " + comando);
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) saida.append(buf.data(), n);
  const int st = ::pclose(f);
  // A child ended by a signal reports -1 instead of an exit code.
  if (codigo) *codigo = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return saida;
}

void GravarArquivo(const std::string& caminho, const std::string& bytes) {
  std::ofstream f(caminho, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string LerArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string CampoPdfInfo(const std::string& pdf, const std::string& campo) {
  std::istringstream linhas(Executar("pdfinfo '" + pdf + "' 2>&1"));
  std::string linha;
  while (std::getline(linhas, linha)) {
    // rfind at position 0 tests that the line starts with the field name and a colon, and the
    // first such line wins; "Pages:      3" gives "3".
    if (linha.rfind(campo + ":", 0) == 0) {
      std::string v = linha.substr(campo.size() + 1);
      const auto p = v.find_first_not_of(' ');
      return p == std::string::npos ? std::string() : v.substr(p);
    }
  }
  return {};
}

std::vector<TFontePDF> FontesPDF(const std::string& pdf) {
  // name type encoding emb sub uni object ID; the type may hold blanks
  // ("CID TrueType"), so the flags are read from the right.
  std::istringstream linhas(Executar("pdffonts '" + pdf + "' 2>&1"));
  std::string linha;
  std::vector<TFontePDF> fontes;
  int n = 0;
  while (std::getline(linhas, linha)) {
    // The first two lines are the column titles and the dashes under them.
    if (++n <= 2) continue;
    std::istringstream campos(linha);
    std::vector<std::string> c;
    std::string x;
    while (campos >> x) c.push_back(x);
    // Blank lines and messages are shorter than a font row and are skipped.
    if (c.size() < 7) continue;
    TFontePDF f;
    f.nome = c[0];
    // From the right, the object number and generation are the last two tokens, then uni, sub and
    // emb; "ABCDEF+Sans CID TrueType Identity-H yes yes yes 12 0" has 9 tokens and emb at index 4.
    f.embutida = c[c.size() - 5] == "yes";
    fontes.push_back(f);
  }
  return fontes;
}

// Without -layout the text comes in pdftotext's reading order, with the tool's messages folded in.
std::string TextoPDF(const std::string& pdf) { return Executar("pdftotext -enc UTF-8 '" + pdf + "' - 2>&1"); }

std::vector<std::string> CodigosDeBarrasPDF(const std::string& pdf) {
  const std::string prefixo = pdf + "-pagina";
  // Plain grey maps: zbarimg reads them as it reads PNGs, which pdftoppm
  // would spend most of its time compressing.
  Executar("pdftoppm -r 200 -gray '" + pdf + "' '" + prefixo + "' 2>&1");
  std::vector<std::string> paginas;
  const std::filesystem::path pasta = std::filesystem::path(pdf).parent_path();
  for (const auto& e : std::filesystem::directory_iterator(pasta)) {
    const std::string nome = e.path().string();
    if (nome.rfind(prefixo, 0) == 0 && e.path().extension() == ".pgm") paginas.push_back(nome);
  }
  // Pages are scanned in file-name order, and each picture is deleted once read so a later call on
  // the same PDF finds none left.
  std::sort(paginas.begin(), paginas.end());
  std::vector<std::string> codigos;
  for (const std::string& p : paginas) {
    // zbarimg prints one "TYPE:data" line per symbol found; blank lines are dropped.
    std::istringstream linhas(Executar("zbarimg --quiet '" + p + "' 2>/dev/null"));
    std::string linha;
    while (std::getline(linhas, linha))
      if (!linha.empty()) codigos.push_back(linha);
    std::filesystem::remove(p);
  }
  return codigos;
}

}  // namespace vizu::teste
