// Report-base settings applied to the built-in forms' reports: margins,
// copies, the checked PDF target, the logo and the forms' font family.
#include "danfe/VIZuDFeReportFortes.h"

#include <filesystem>
#include <system_error>

#include "danfe/VIZuNFeDANFeRLClass.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

relatorio::TMargens TDFeReportFortes::AjustarMargem(const TVIZuDFeReport& AConfig) {
  relatorio::TMargens m;
  m.Superior = AConfig.MargemSuperior();
  m.Inferior = AConfig.MargemInferior();
  m.Esquerda = AConfig.MargemEsquerda();
  m.Direita = AConfig.MargemDireita();
  return m;
}

void TDFeReportFortes::AjustarReport(relatorio::TTrabalhoRelatorio& FReport,
                                     const TVIZuDFeReport& AConfig) {
  FReport.copias = AConfig.NumCopias() > 0 ? AConfig.NumCopias() : 1;
}

std::string TDFeReportFortes::AjustarFiltroPDF(TVIZuDFeReport& AConfig, const std::string& AFile) {
  namespace fs = std::filesystem;
  std::string arquivo = Aparar(AFile);
  if (arquivo.empty()) throw EVIZuException("Erro ao gerar PDF. Arquivo não informado");
  fs::path caminho(arquivo);
  // A bare name belongs with the other PDFs, not beside the program.
  if (!caminho.has_parent_path()) caminho = fs::path(AConfig.PathPDF()) / caminho;
  const fs::path pasta = caminho.parent_path();
  std::error_code ec;
  if (!fs::is_directory(pasta, ec)) {
    fs::create_directories(pasta, ec);
    if (!fs::is_directory(pasta, ec)) {
      throw EVIZuException("Erro ao gerar PDF. Diretório: " + pasta.string() +
                           " não pode ser criado");
    }
  }
  return caminho.string();
}

bool TDFeReportFortes::CarregarLogo(QImage& ALogoImage, const std::string& ALogo) {
  ALogoImage = QImage();
  const std::string logo = Aparar(ALogo);
  if (logo.empty()) return false;
  std::error_code ec;
  try {
    if (std::filesystem::is_regular_file(logo, ec)) {
      ALogoImage = relatorio::ImagemDeArquivo(logo);
    } else {
      // Not a file: the setting holds the picture's own bytes.
      ALogoImage = relatorio::ImagemDeBytes(ALogo);
    }
  } catch (const relatorio::ERelatorio&) {
    ALogoImage = QImage();
    return false;
  }
  return !ALogoImage.isNull();
}

const char* TDFeReportFortes::FamiliaFonte(const TVIZuNFeDANFeRL& ADANFe) {
  switch (ADANFe.Fonte().Nome) {
    case nfCourierNew:
      return relatorio::kFonteMono;
    case nfArial:
      return relatorio::kFonteSans;
    case nfTimesNewRoman:
    default:
      return relatorio::kFonteSerifa;
  }
}

QFont TDFeReportFortes::FonteForm(const TVIZuNFeDANFeRL& ADANFe, double pontos, bool negrito) {
  // Courier is wider: its texts are one point smaller.
  const double tamanho = ADANFe.Fonte().Nome == nfCourierNew ? pontos - 1 : pontos;
  return relatorio::Fonte(tamanho > 1 ? tamanho : 1, negrito, FamiliaFonte(ADANFe));
}

}  // namespace vizu
