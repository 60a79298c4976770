// Settings of the report base applied to one report of the built-in forms:
// margins, printer and copies, the PDF file (checked and its folder made),
// the logo from a file or from bytes, and the fonts the forms draw with.
#pragma once

#include <QFont>
#include <QImage>

#include <string>

#include "danfe/VIZuRelatorio.h"

namespace vizu {

class TVIZuDFeReport;
class TVIZuNFeDANFeRL;

class TDFeReportFortes {
 public:
  // The report's margins from the component's, in millimetres.
  static relatorio::TMargens AjustarMargem(const TVIZuDFeReport& AConfig);
  // Copies of a job from NumCopias (at least one).
  static void AjustarReport(relatorio::TTrabalhoRelatorio& FReport, const TVIZuDFeReport& AConfig);
  // The PDF file to write: trimmed; empty raises "Erro ao gerar PDF. Arquivo
  // não informado"; a bare name goes to the PDF folder (PathPDF); a missing
  // folder is created (or "Erro ao gerar PDF. Diretório: ... não pode ser
  // criado" is raised).
  static std::string AjustarFiltroPDF(TVIZuDFeReport& AConfig, const std::string& AFile);
  // The logo from a file of that name, else from the text's own bytes;
  // false (and an empty picture) when there is none or it does not decode.
  static bool CarregarLogo(QImage& ALogoImage, const std::string& ALogo);
  // The font family of a form by the component's font name, and a font of
  // that family at a size in points.
  static const char* FamiliaFonte(const TVIZuNFeDANFeRL& ADANFe);
  static QFont FonteForm(const TVIZuNFeDANFeRL& ADANFe, double pontos, bool negrito = false);
};

// A size given in layout pixels as points (96 pixels per inch).
constexpr double PixelsParaPontos(double pixels) { return pixels * 72.0 / 96.0; }

}  // namespace vizu
