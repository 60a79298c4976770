// Quantities and unit values on the printed DANFE, read back from the PDF:
// every form of both engines prints them with as many places as the note
// holds (a note of 2,375 x 7,123457 never prints 2,38 x 7,12), the issuer's
// setting being the least it prints, each value whole on one line and drawn
// over nothing; what is printed multiplies to the printed total.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "FixturasDanfe.h"
#include "PDFTeste.h"
#include "VerificarPDF.h"
#include "danfe/VIZuLayoutsPadrao.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "danfe/VIZuNFeDANFeRLClass.h"
#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

// The first item of the authorised fixture: 2,375 UN at 7,123457 (16,92),
// the same as 4,75 CX at 3,5617285 in the taxable unit.
void ItemComMuitasCasas(TNFe& nfe) {
  TProd& prod = nfe.Det[0]->Prod;
  prod.uCom = "UN";
  prod.qCom = Currency::Parse("2.375");
  prod.vUnCom = 7.123457;
  prod.uTrib = "CX";
  prod.qTrib = Currency::Parse("4.75");
  prod.vUnTrib = 3.5617285;
  prod.vProd = Currency::Parse("16.92");
  prod.vDesc = 0;
}

// The widest values the note's fields take: 4 places of a quantity in the
// ten thousands, 10 places of a unit value.
void ItemMaisLargo(TNFe& nfe) {
  ItemComMuitasCasas(nfe);
  TProd& prod = nfe.Det[0]->Prod;
  prod.qCom = Currency::Parse("12345.6789");
  prod.vUnCom = 1.0123456789;
  prod.qTrib = Currency::Parse("12345.6789");
  prod.vUnTrib = 1.0123456789;
  prod.vProd = Currency::Parse("12498.09");
}

enum class TTipoMotor { Formularios, Layout };

struct TFormaCasas {
  TTipoMotor motor;
  TfscTipoImpressao tipo;
  const char* nome;
  const char* layout;  // the shipped layout file of the layout engine
};

const TFormaCasas kFormasCasas[] = {
    {TTipoMotor::Formularios, tiRetrato, "FormularioRetrato", nullptr},
    {TTipoMotor::Formularios, tiPaisagem, "FormularioPaisagem", nullptr},
    {TTipoMotor::Formularios, tiSimplificado, "FormularioSimplificado", nullptr},
    {TTipoMotor::Layout, tiRetrato, "LayoutRetrato", "DANFeRetrato.fr3"},
    {TTipoMotor::Layout, tiPaisagem, "LayoutPaisagem", "DANFePaisagem.fr3"},
    {TTipoMotor::Layout, tiSimplificado, "LayoutSimplificado", "DANFeSimplificado.fr3"},
};

// Prints the authorised fixture, changed by `alterar`, as a note of an NF-e
// component, to a PDF in `pasta`, and returns the file.
std::string ImprimirPDF(const TFormaCasas& forma, void (*alterar)(TNFe&), TImprimirUnidQtdeValor imprimeValor,
                        int casas, const teste::TPastaTemporaria& pasta, const std::string& nome) {
  TVIZuNFe componente;
  NotaFiscal* nota = componente.NotasFiscais().Add();
  teste::LerFixturaDanfe("autorizada", nota->NFe());
  alterar(nota->NFe());
  const auto preparar = [&](TVIZuNFeDANFEClass& d) {
    d.SetVIZuNFe(&componente);
    d.MostraPreview = false;
    // VIZU_DANFE_SAIDA keeps the PDFs for a look.
    const char* saida = std::getenv("VIZU_DANFE_SAIDA");
    d.SetPathPDF(saida && *saida ? std::string(saida) : pasta.Caminho());
    d.SetNomeDocumento(nome);
    d.SetTipoDANFE(forma.tipo);
    d.ImprimeValor = imprimeValor;
    d.CasasDecimais().SetqCom(casas);
    d.CasasDecimais().SetvUnCom(casas);
  };
  if (forma.motor == TTipoMotor::Formularios) {
    TVIZuNFeDANFeRL danfe;
    preparar(danfe);
    danfe.ImprimirDANFEPDF(&nota->NFe());
    return danfe.ArquivoPDF();
  }
  TVIZuNFeDANFEFR danfe;
  preparar(danfe);
  danfe.SetFastFile(std::string(relatorio::LayoutPadrao(forma.layout)));
  danfe.ImprimirDANFEPDF(&nota->NFe());
  return danfe.ArquivoPDF();
}

// A number printed the Brazilian way, read whatever the process's locale.
double LerDecimalBr(const std::string& texto) {
  const std::string s = TrocarTexto(TrocarTexto(texto, ".", ""), ",", ".");
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

void PrintTo(const TFormaCasas& f, std::ostream* os) { *os << f.nome; }

class DANFeCasasDecimais : public ::testing::TestWithParam<TFormaCasas> {};

TEST_P(DANFeCasasDecimais, QuantidadeEValorUnitarioComAsCasasDaNota) {
  const TFormaCasas& forma = GetParam();
  // The built-in simplified form prints the commercial unit whatever the
  // option says; every other form follows it.
  const bool soComercial = forma.motor == TTipoMotor::Formularios && forma.tipo == tiSimplificado;
  struct Caso {
    TImprimirUnidQtdeValor imprimeValor;
    int casas;  // the issuer's setting for both
    std::vector<std::string> esperadas;
    std::vector<std::string> ausentes;  // what rounding to the setting printed
  };
  const std::vector<Caso> casos = {
      {iuComercial, 2, {"2,375", "7,123457", "16,92"}, {"2,38", "7,12"}},
      {iuComercial, 4, {"2,3750", "7,123457", "16,92"}, {"2,375", "7,1235"}},
      {iuComercial, 0, {"2,375", "7,123457", "16,92"}, {}},
      {iuTributavel, 2, {"4,75", "3,5617285", "16,92"}, {"3,56"}},
      {iuComercialETributavel, 2, {"2,375", "4,75", "7,123457", "3,5617285", "16,92"}, {"2,38", "7,12", "3,56"}},
  };
  teste::TPastaTemporaria pasta;
  for (const Caso& caso : casos) {
    if (soComercial && caso.imprimeValor != iuComercial) continue;
    SCOPED_TRACE("ImprimeValor " + std::to_string(caso.imprimeValor) + ", " + std::to_string(caso.casas) +
                 " casas");
    const std::string pdf = ImprimirPDF(forma, ItemComMuitasCasas, caso.imprimeValor, caso.casas, pasta,
                                        std::string(forma.nome) + "-" + std::to_string(caso.imprimeValor) +
                                            "-" + std::to_string(caso.casas));
    // Each value is one whole word of the text: never wrapped, cut or run
    // into its neighbour.
    const std::vector<std::string> palavras = teste::PalavrasEmOrdem(pdf);
    const auto tem = [&palavras](const std::string& p) {
      return std::find(palavras.begin(), palavras.end(), p) != palavras.end();
    };
    for (const std::string& e : caso.esperadas) EXPECT_TRUE(tem(e)) << e << " not printed";
    for (const std::string& a : caso.ausentes) EXPECT_FALSE(tem(a)) << a << " printed";
    // Quantity times unit value gives the printed total, in each unit.
    const std::pair<const char*, const char*> pares[] = {{"2,375", "7,123457"}, {"2,3750", "7,123457"},
                                                         {"4,75", "3,5617285"}};
    for (const auto& [q, v] : pares) {
      if (!tem(q) || !tem(v)) continue;
      const double total = std::round(LerDecimalBr(q) * LerDecimalBr(v) * 100) / 100;
      EXPECT_TRUE(tem(DecimalFormatadoBr(total))) << q << " x " << v;
    }
    const auto paginas = teste::PalavrasPDF(pdf);
    EXPECT_EQ(teste::DescreverSobreposicoes(teste::Sobreposicoes(paginas)), "");
    EXPECT_EQ(teste::PalavrasForaDaPagina(paginas), "");
    EXPECT_EQ(teste::PalavrasCortadas(pdf, paginas), "");
  }
}

// The widest values a note may hold still print whole in every form.
TEST_P(DANFeCasasDecimais, ValoresMaisLargosInteiros) {
  const TFormaCasas& forma = GetParam();
  teste::TPastaTemporaria pasta;
  const std::string pdf = ImprimirPDF(forma, ItemMaisLargo, iuComercial, 2, pasta, forma.nome);
  const std::vector<std::string> palavras = teste::PalavrasEmOrdem(pdf);
  for (const std::string e : {"12.345,6789", "1,0123456789"}) {
    std::string parecidas;  // what was printed instead
    for (const auto& p : palavras)
      if (p.find(e.substr(0, 4)) != std::string::npos) parecidas += " [" + p + "]";
    EXPECT_NE(std::find(palavras.begin(), palavras.end(), e), palavras.end()) << e << " printed as" << parecidas;
  }
  const auto paginas = teste::PalavrasPDF(pdf);
  EXPECT_EQ(teste::DescreverSobreposicoes(teste::Sobreposicoes(paginas)), "");
  EXPECT_EQ(teste::PalavrasCortadas(pdf, paginas), "");
}

INSTANTIATE_TEST_SUITE_P(Formas, DANFeCasasDecimais, ::testing::ValuesIn(kFormasCasas),
                         [](const ::testing::TestParamInfo<TFormaCasas>& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace vizu
