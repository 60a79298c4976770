// Every built-in form over every stress note and every fixture, read back
// from the PDF: nothing of the additional text, the item codes, the
// instalments and the volumes is lost or reordered, the key's bar code
// decodes, and no text is drawn over another.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DANFeRLTeste.h"
#include "NotasEstresse.h"
#include "VerificarPDF.h"
#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilBase.h"

namespace vizu {
namespace {

struct TForma {
  TfscTipoImpressao tipo;
  const char* nome;
  int duplicatas;       // instalments the form lists (-1: every one)
  bool informacoes;     // prints the additional text
  bool volumes;         // prints every volume
  bool expandir = false;  // the additional-data box grows with its text
  bool pagamentos = true;  // prints every payment
};

// The A4 forms go on with the instalments and payments their grids have no
// slot for after the additional text, the simplified one with the
// instalments below its grid: every one is printed.
const TForma kFormas[] = {
    {tiRetrato, "Retrato", -1, true, true},
    {tiRetrato, "RetratoExpandido", -1, true, true, true},
    {tiPaisagem, "Paisagem", -1, true, true},
    {tiSimplificado, "Simplificado", -1, false, false, false, false},
};

struct TCaso {
  TForma forma;
  std::string nota;
  void (*preencher)(TNFe&);  // null: the fixture file of that name
  bool pesada;
};

void PrintTo(const TCaso& c, std::ostream* os) { *os << c.forma.nome << " / " << c.nota; }

std::vector<TCaso> Casos() {
  std::vector<TCaso> r;
  for (const TForma& f : kFormas) {
    for (const auto& n : teste::NotasEstresse()) r.push_back({f, n.nome, n.preencher, n.pesada});
    for (const auto& n : teste::FixturasDanfe()) r.push_back({f, n.nome, nullptr, false});
  }
  return r;
}

std::string NomeCaso(const ::testing::TestParamInfo<TCaso>& info) {
  std::string n = std::string(info.param.forma.nome) + "_" + info.param.nota;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  // The slow cases carry a mark so that they can be run or left apart.
  return info.param.pesada ? n + "_Pesado" : n;
}

class DANFeRLEstresse : public teste::TTesteDANFeRL,
                        public ::testing::WithParamInterface<TCaso> {};

TEST_P(DANFeRLEstresse, NadaSePerdeNemSeSobrepoe) {
  const TCaso& c = GetParam();
  NotaFiscal* nota = componente.NotasFiscais().Add();
  if (c.preencher) c.preencher(nota->NFe());
  else teste::LerFixturaDanfe(c.nota, nota->NFe());
  const TNFe& nfe = nota->NFe();

  // VIZU_DANFE_SAIDA keeps the PDFs for a look.
  if (const char* saida = std::getenv("VIZU_DANFE_SAIDA"); saida && *saida) danfe.SetPathPDF(saida);
  // The payments grid too: every block the form can print.
  danfe.ExibeCampoDePagamento = eipQuadro;
  danfe.ExpandirDadosAdicionaisAuto = c.forma.expandir;
  danfe.SetTipoDANFE(c.forma.tipo);
  danfe.SetNomeDocumento(c.nota + "-" + c.forma.nome);
  danfe.ImprimirDANFEPDF(&nfe);
  const std::string pdf = danfe.ArquivoPDF();

  const std::vector<std::string> ordem = teste::PalavrasEmOrdem(pdf);
  if (c.forma.informacoes) {
    SCOPED_TRACE("additional text");
    // The component joins the contingency sentence to the user's text with
    // no blank between them: the last word may run into the next text.
    EXPECT_EQ(teste::FaltaNaSequencia(ordem, teste::Palavras(nfe.InfAdic.infCpl), false), "");
  }
  {
    SCOPED_TRACE("item codes");
    EXPECT_EQ(teste::FaltaNaSequencia(ordem, teste::CodigosDosItens(nfe)), "");
  }
  {
    SCOPED_TRACE("item descriptions");
    std::vector<std::string> descricoes;
    for (int i = 0; i < nfe.Det.Count(); ++i)
      for (const auto& p : teste::Palavras(nfe.Det[i]->Prod.xProd)) descricoes.push_back(p);
    EXPECT_EQ(teste::FaltaNaSequencia(ordem, descricoes), "");
  }
  {
    // The A4 forms turn the ";" of the item's details into line breaks, the
    // simplified one keeps it: both are read as word breaks here.
    SCOPED_TRACE("item details");
    std::vector<std::string> detalhes, lidas;
    for (int i = 0; i < nfe.Det.Count(); ++i)
      for (const auto& p : teste::Palavras(nfe.Det[i]->infAdProd, ";")) detalhes.push_back(p);
    for (const auto& w : ordem)
      for (const auto& p : teste::Palavras(w, ";")) lidas.push_back(p);
    EXPECT_EQ(teste::FaltaNaSequencia(lidas, detalhes), "");
  }
  {
    // Amounts never wrap: each prints whole, on one line.
    SCOPED_TRACE("item totals");
    std::vector<std::string> totais;
    for (int i = 0; i < nfe.Det.Count(); ++i)
      totais.push_back(DecimalFormatadoBr(nfe.Det[i]->Prod.vProd.ToDouble()));
    EXPECT_EQ(teste::FaltaNaSequencia(ordem, totais), "");
  }
  {
    SCOPED_TRACE("instalments");
    std::vector<std::string> numeros;
    for (int i = 0; i < nfe.Cobr.Dup.Count() && (c.forma.duplicatas < 0 || i < c.forma.duplicatas); ++i)
      numeros.push_back(nfe.Cobr.Dup[i]->nDup);
    EXPECT_EQ(teste::FaltaNaSequencia(ordem, numeros), "");
  }
  if (c.forma.pagamentos) {
    SCOPED_TRACE("payments");
    std::vector<std::string> valores;
    for (int i = 0; i < nfe.pag.Count(); ++i) valores.push_back(DecimalFormatadoBr(nfe.pag[i]->vPag.ToDouble()));
    EXPECT_EQ(teste::FaltaNaSequencia(ordem, valores), "");
  }
  if (c.forma.volumes) {
    SCOPED_TRACE("volumes");
    std::vector<std::string> especies;
    for (int i = 0; i < nfe.Transp.Vol.Count(); ++i) especies.push_back(nfe.Transp.Vol[i]->esp);
    EXPECT_EQ(teste::FaltaNaSequencia(ordem, especies), "");
  }
  const auto paginas = teste::PalavrasPDF(pdf);
  EXPECT_EQ(teste::DescreverSobreposicoes(teste::Sobreposicoes(paginas)), "");
  EXPECT_EQ(teste::PalavrasForaDaPagina(paginas), "");
  EXPECT_EQ(teste::PalavrasCortadas(pdf, paginas), "");
  EXPECT_EQ(teste::PalavrasRiscadas(pdf, paginas), "");
  EXPECT_TRUE(teste::DecodificaChave(pdf, Chave(nfe), 1)) << "the key's bar code on page 1";
}

INSTANTIATE_TEST_SUITE_P(Formas, DANFeRLEstresse, ::testing::ValuesIn(Casos()), NomeCaso);

}  // namespace
}  // namespace vizu

namespace vizu {
namespace {

// With VIZU_VERIFICAR_PDF naming a PDF (any engine's, any document), its
// boxes and ink are checked as above: a quick look at a file by hand.
TEST(VerificarPDF, ArquivoDoAmbiente) {
  const char* pdf = std::getenv("VIZU_VERIFICAR_PDF");
  if (!pdf || !*pdf) GTEST_SKIP() << "VIZU_VERIFICAR_PDF not set";
  const auto paginas = teste::PalavrasPDF(pdf);
  EXPECT_EQ(teste::DescreverSobreposicoes(teste::Sobreposicoes(paginas)), "");
  EXPECT_EQ(teste::PalavrasForaDaPagina(paginas), "");
  EXPECT_EQ(teste::PalavrasCortadas(pdf, paginas), "");
  EXPECT_EQ(teste::PalavrasRiscadas(pdf, paginas), "");
}

}  // namespace
}  // namespace vizu
