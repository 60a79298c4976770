// The shared print settings: the PDF folder and file-name pair, the guarded
// setters, and the Brazilian formatting of quantities and unit values as a
// table of cases.
#include "webservices/report/VIZuDFeReport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vizu {
namespace {

// The executable's folder as the system names it.
std::string PastaDoPrograma() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
}

TEST(DFeReport, PastaENomeDoPDF) {
  TVIZuDFeReport r;
  EXPECT_EQ(r.PathPDF(), PastaDoPrograma() + "pdf/");
  EXPECT_EQ(r.NomeDocumento(), "");

  r.SetPathPDF("  /tmp/relatorios/danfe.pdf ");
  EXPECT_EQ(r.PathPDF(), "/tmp/relatorios/");
  EXPECT_EQ(r.NomeDocumento(), "danfe.pdf");

  r.SetPathPDF("/tmp/outra");
  EXPECT_EQ(r.PathPDF(), "/tmp/outra/");
  EXPECT_EQ(r.NomeDocumento(), "danfe.pdf");

  r.SetNomeDocumento("nota");
  EXPECT_EQ(r.NomeDocumento(), "nota.pdf");
  r.SetNomeDocumento("/tmp/terceira/nota.PDF");
  EXPECT_EQ(r.NomeDocumento(), "nota.PDF");
  EXPECT_EQ(r.PathPDF(), "/tmp/terceira/");

  r.SetPathPDF("");
  r.SetPathPDF("   ");
  r.SetNomeDocumento("");
  r.SetNomeDocumento("  ");
  EXPECT_EQ(r.PathPDF(), "/tmp/terceira/");
  EXPECT_EQ(r.NomeDocumento(), "nota.PDF");

  // While designed, the folder reads as stored.
  TVIZuDFeReport vazio;
  vazio.EmDesenho = true;
  EXPECT_EQ(vazio.PathPDF(), "");
}

TEST(DFeReport, SettersGuardadosEValoresIniciais) {
  TVIZuDFeReport r;
  EXPECT_EQ(r.NumCopias(), 1);
  EXPECT_TRUE(r.MostraPreview);
  EXPECT_EQ(r.MargemDireita(), 5.1);
  EXPECT_EQ(r.CasasDecimais().Name, "CasasDecimais");
  EXPECT_EQ(r.ExpandeLogoMarcaConfig().Name, "ExpandeLogoMarcaConfig");
  EXPECT_TRUE(r.ExpandeLogoMarcaConfig().Esticar);
  EXPECT_EQ(r.NovaEscala, 96);

  r.SetNumCopias(3);
  r.SetNumCopias(-2);
  EXPECT_EQ(r.NumCopias(), 3);
  r.CasasDecimais().SetqCom(7);
  r.CasasDecimais().SetvUnCom(-1);
  EXPECT_EQ(r.CasasDecimais().qCom(), 4);
  EXPECT_EQ(r.CasasDecimais().vUnCom(), 0);
  r.CasasDecimais().SetvUnCom(11);
  EXPECT_EQ(r.CasasDecimais().vUnCom(), 10);

  r.SetMargemSuperior(0);
  EXPECT_EQ(r.MargemSuperior(), 0);
  r.EmDesenho = true;
  r.SetMargemInferior(0);
  r.SetMargemEsquerda(-1);
  EXPECT_EQ(r.MargemInferior(), 8.0);
  EXPECT_EQ(r.MargemEsquerda(), -1);
}

TEST(DFeReport, FormatacaoDeQuantidadesEValores) {
  struct Caso {
    double valor;
    bool forcar;
    TDetFormato formato;
    int casas;
    const char* mascara;
    const char* quantidade;
    const char* unitario;
  };
  const Caso casos[] = {
      {5, false, tdetInteger, 2, "", "5", "5,00"},
      {5, true, tdetInteger, 2, "", "5,00", "5,00"},
      {1000.5, true, tdetInteger, 2, "", "1.000,50", "1.000,50"},
      {1000.5, false, tdetInteger, 2, "", "1.000,50", "1.000,50"},
      {1234567.125, true, tdetInteger, 4, "", "1.234.567,1250", "1.234.567,1250"},
      // The setting is the least printed: what the note holds beyond it
      // prints too, up to 4 places for quantities and 10 for unit values,
      // never rounded away.
      {2.5, true, tdetInteger, 0, "", "2,5", "2,5"},
      {2.375, true, tdetInteger, 2, "", "2,375", "2,375"},
      {2.375, true, tdetInteger, 4, "", "2,3750", "2,3750"},
      {7.123457, true, tdetInteger, 2, "", "7,1235", "7,123457"},
      {1.0123456789, true, tdetInteger, 2, "", "1,0123", "1,0123456789"},
      {1234567.1234567891, true, tdetInteger, 2, "", "1.234.567,1235", "1.234.567,12345679"},
      {-1.5, false, tdetInteger, 2, "", "-1,5", "-1,50"},
      {12.3456, true, tdetMascara, 2, "#,##0.000", "12,3456", "12,3456"},
      {12.5, true, tdetMascara, 2, "#,##0.000", "12,500", "12,500"},
      {12.3456, true, tdetMascara, 2, "0.00 'un.';-0.00 'un.'", "12,3456 un.", "12,3456 un."},
      {-12.3456, true, tdetMascara, 2, "0.00 'un.';(0.00)", "(12,3456)", "(12,3456)"},
      {7.5, true, tdetMascara, 2, "0", "7,5", "7,5"},
      {2.375, true, tdetMascara, 2, "", "2,375", "2,375"},
      {3, false, tdetMascara, 2, "0.0", "3", "3,0"},
  };
  for (const Caso& c : casos) {
    TVIZuDFeReport r;
    r.CasasDecimais().Formato = c.formato;
    r.CasasDecimais().SetqCom(c.casas);
    r.CasasDecimais().SetvUnCom(c.casas);
    r.CasasDecimais().MaskqCom = c.mascara;
    r.CasasDecimais().MaskvUnCom = c.mascara;
    EXPECT_EQ(r.FormatarQuantidade(c.valor, c.forcar), c.quantidade) << c.valor << " " << c.casas;
    EXPECT_EQ(r.FormatarValorUnitario(c.valor), c.unitario) << c.valor << " " << c.casas;
  }
}

}  // namespace
}  // namespace vizu
