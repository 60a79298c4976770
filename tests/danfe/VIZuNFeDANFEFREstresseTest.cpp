// Every shipped DANFE layout over every stress note and every fixture,
// printed through the layout-file component and read back from the PDF:
// nothing of the additional text and the item codes is lost or reordered,
// no text is drawn over another, none leaves the page or is cut by its box,
// and the key's bar code decodes. The event and voiding layouts with their
// longest texts the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ComponenteFRTeste.h"
#include "FixturasDanfe.h"
#include "NotasEstresse.h"
#include "PDFTeste.h"
#include "VerificarPDF.h"
#include "danfe/VIZuLayoutsPadrao.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

using teste::TPastaTemporaria;

using teste::TComponenteFR;

// The homologation, cancelled or unauthorised mark lies under the data on
// purpose (light grey, large type): its words are left out of the overlap
// and ink checks. They are the words of the mark's text in type taller than any
// field's.
std::vector<teste::TPaginaPDF> SemMarcaDagua(std::vector<teste::TPaginaPDF> paginas,
                                             const std::string& marca, double alturaMinima) {
  const std::vector<std::string> v = teste::Palavras(marca);
  const std::set<std::string> palavras(v.begin(), v.end());
  for (auto& p : paginas) {
    std::vector<teste::TPalavraPDF> restantes;
    for (const auto& w : p.palavras)
      if (!(palavras.count(w.texto) && w.yMax - w.yMin >= alturaMinima)) restantes.push_back(w);
    p.palavras = std::move(restantes);
  }
  return paginas;
}

std::string Campo(const TVIZuNFeDANFEFR& danfe, const char* conjunto, const char* campo) {
  const auto& c = danfe.Engine().Conjuntos()[conjunto];
  return c.Linhas() ? relatorio::TextoDoValor(c.Valor(0, campo)) : std::string();
}

std::string MarcaDagua(const TVIZuNFeDANFEFR& danfe) { return Campo(danfe, "Parametros", "Mensagem0"); }

// The words of the additional text the layout is given: the words of
// `texto`, in order, as far as they are found in `campo` (the last one found
// may be cut by the field's end and is left out then).
std::vector<std::string> PalavrasGuardadas(const std::string& texto, const std::string& campo) {
  std::vector<std::string> r;
  std::size_t pos = 0;
  for (const std::string& p : teste::Palavras(texto, ";")) {
    const std::size_t achada = campo.find(p, pos);
    if (achada == std::string::npos) break;
    pos = achada + p.size();
    r.push_back(p);
  }
  if (r.size() < teste::Palavras(texto, ";").size() && !r.empty() &&
      campo.find_first_not_of(" \r\n", pos) == std::string::npos)
    r.pop_back();
  return r;
}

// The reading order without what every page repeats (page header and
// footer, column captions; the sheet number "1/2", "2/2" counts as the same
// word), so that a word split over two pages reads as its parts one after
// the other; a word that is part of `texto` stays.
std::vector<std::string> SemCabecalhos(const std::vector<std::string>& ordem,
                                       const std::vector<teste::TPaginaPDF>& paginas,
                                       const std::string& texto) {
  if (paginas.size() < 2) return ordem;
  const auto forma = [](std::string w) {
    for (char& c : w)
      if (c >= '0' && c <= '9') c = '0';
    return w;
  };
  std::set<std::string> comuns;
  for (const auto& w : paginas[0].palavras) comuns.insert(forma(w.texto));
  for (std::size_t k = 1; k < paginas.size(); ++k) {
    std::set<std::string> pagina;
    for (const auto& w : paginas[k].palavras)
      if (comuns.count(forma(w.texto))) pagina.insert(forma(w.texto));
    comuns = std::move(pagina);
  }
  std::vector<std::string> r;
  for (const std::string& w : ordem)
    if (!comuns.count(forma(w)) || texto.find(w) != std::string::npos) r.push_back(w);
  return r;
}

// Pages, but the last, whose text stops above the last quarter of the page
// (the page footer, in the last 35 points, left out): a block that could
// have started there went whole to the next page. No block the layouts keep
// together is that tall. One line per page ("" when none).
std::string PaginasMeioVazias(const std::vector<teste::TPaginaPDF>& paginas) {
  std::ostringstream r;
  for (std::size_t k = 0; k + 1 < paginas.size(); ++k) {
    const teste::TPaginaPDF& p = paginas[k];
    double fundo = 0;
    for (const auto& w : p.palavras)
      if (w.yMax < p.altura - 35) fundo = std::max(fundo, w.yMax);
    if (fundo < p.altura * 0.75)
      r << "page " << k + 1 << ": text stops at " << fundo << " of " << p.altura << "\n";
  }
  return r.str();
}

// ---------------------------------------------------------------- DANFE

struct TLayout {
  TfscTipoImpressao tipo;
  const char* nome;
  double alturaMarca;   // points: the mark's words are at least this tall
};

const TLayout kLayouts[] = {
    {tiRetrato, "Retrato", 20},
    {tiPaisagem, "Paisagem", 20},
    {tiSimplificado, "Simplificado", 14},
};

struct TCaso {
  TLayout layout;
  std::string nota;
  void (*preencher)(TNFe&);  // null: the fixture file of that name
  bool pesada;
};

void PrintTo(const TCaso& c, std::ostream* os) { *os << c.layout.nome << " / " << c.nota; }

std::vector<TCaso> Casos() {
  std::vector<TCaso> r;
  for (const TLayout& l : kLayouts) {
    // The slow notes too: a thousand items take a few seconds per layout.
    for (const auto& n : teste::NotasEstresse()) r.push_back({l, n.nome, n.preencher, n.pesada});
    for (const auto& n : teste::FixturasDanfe()) r.push_back({l, n.nome, nullptr, false});
  }
  return r;
}

std::string NomeCaso(const ::testing::TestParamInfo<TCaso>& info) {
  std::string n = std::string(info.param.layout.nome) + "_" + info.param.nota;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  // The slow cases carry a mark so that they can be run or left apart.
  return info.param.pesada ? n + "_Pesado" : n;
}

class DANFEFREstresse : public ::testing::TestWithParam<TCaso> {};

TEST_P(DANFEFREstresse, NadaSePerdeNemSeSobrepoe) {
  const TCaso& c = GetParam();
  TComponenteFR comp;
  NotaFiscal* nota = comp.nfe.NotasFiscais().Add();
  if (c.preencher) c.preencher(nota->NFe());
  else teste::LerFixturaDanfe(c.nota, nota->NFe());
  const TNFe& nfe = nota->NFe();

  comp.danfe.SetTipoDANFE(c.layout.tipo);
  comp.danfe.SetNomeDocumento(c.nota + "-FR-" + c.layout.nome);
  comp.danfe.ImprimirDANFEPDF(&nfe);
  const std::string pdf = comp.danfe.ArquivoPDF();
  EXPECT_TRUE(comp.danfe.Engine().AvisosLayout().empty())
      << comp.danfe.Engine().AvisosLayout().front();

  const std::vector<std::string> ordem = teste::PalavrasEmOrdem(pdf);
  const auto paginas = teste::PalavrasPDF(pdf);
  {
    SCOPED_TRACE("additional text");
    const std::string obs = Campo(comp.danfe, "InformacoesAdicionais", "OBS");
    const std::vector<std::string> esperadas = PalavrasGuardadas(nfe.InfAdic.infCpl, obs);
    // The dataset keeps the text whole, however long.
    EXPECT_EQ(esperadas.size(), teste::Palavras(nfe.InfAdic.infCpl, ";").size());
    std::string juntas;
    for (const std::string& p : esperadas) juntas += p + "\n";
    EXPECT_EQ(teste::FaltaNaSequencia(SemCabecalhos(ordem, paginas, juntas), esperadas, false), "");
  }
  {
    SCOPED_TRACE("item codes");
    EXPECT_EQ(teste::FaltaNaSequencia(ordem, teste::CodigosDosItens(nfe)), "");
  }
  {
    // The description field keeps the product's own ";" (only the detail
    // lines that follow it are broken there).
    SCOPED_TRACE("item descriptions");
    std::vector<std::string> descricoes;
    for (int i = 0; i < nfe.Det.Count(); ++i)
      for (const auto& p : teste::Palavras(nfe.Det[i]->Prod.xProd)) descricoes.push_back(p);
    EXPECT_EQ(teste::FaltaNaSequencia(ordem, descricoes), "");
  }
  {
    // Amounts never wrap: each prints whole, on one line.
    SCOPED_TRACE("item totals");
    std::vector<std::string> totais;
    for (int i = 0; i < nfe.Det.Count(); ++i)
      totais.push_back(DecimalFormatadoBr(nfe.Det[i]->Prod.vProd.ToDouble()));
    EXPECT_EQ(teste::FaltaNaSequencia(ordem, totais), "");
  }
  if (c.layout.tipo != tiSimplificado) {
    SCOPED_TRACE("volumes");
    std::vector<std::string> especies;
    for (int i = 0; i < nfe.Transp.Vol.Count(); ++i) especies.push_back(nfe.Transp.Vol[i]->esp);
    EXPECT_EQ(teste::FaltaNaSequencia(ordem, especies), "");
  }
  {
    SCOPED_TRACE("instalments");
    std::vector<std::string> numeros;
    for (int i = 0; i < nfe.Cobr.Dup.Count(); ++i) numeros.push_back(nfe.Cobr.Dup[i]->nDup);
    EXPECT_EQ(teste::FaltaNaSequencia(ordem, numeros), "");
  }
  const auto semMarca = SemMarcaDagua(paginas, MarcaDagua(comp.danfe), c.layout.alturaMarca);
  EXPECT_EQ(teste::DescreverSobreposicoes(teste::Sobreposicoes(semMarca)), "");
  EXPECT_EQ(teste::PalavrasForaDaPagina(paginas), "");
  // An item row is kept whole on one page when it fits one: a tall row
  // may leave the page before it short.
  bool linhaAlta = false;
  for (int i = 0; i < nfe.Det.Count(); ++i)
    linhaAlta = linhaAlta || std::count(nfe.Det[i]->infAdProd.begin(), nfe.Det[i]->infAdProd.end(), ';') > 5;
  if (!linhaAlta) {
    EXPECT_EQ(PaginasMeioVazias(paginas), "");
  }
  // The mark is light on purpose: no ink to find at its words' ends.
  EXPECT_EQ(teste::PalavrasCortadas(pdf, semMarca), "");
  const std::string chave = SomenteDigitos(nfe.infNFe.ID);
  EXPECT_TRUE(teste::DecodificaChave(pdf, chave, 1)) << "the key's bar code on page 1";
}

INSTANTIATE_TEST_SUITE_P(Layouts, DANFEFREstresse, ::testing::ValuesIn(Casos()), NomeCaso);

// ------------------------------------------------------ PDF export options

// Without the page background the homologation mark (an overlay band) is
// left out of the PDF; the data are all there.
TEST(DANFEFROpcoesPdf, SemFundoAMarcaDaguaFicaDeFora) {
  for (const bool fundo : {true, false}) {
    SCOPED_TRACE(fundo);
    TComponenteFR comp;
    NotaFiscal* nota = comp.nfe.NotasFiscais().Add();
    teste::LerFixturaDanfe("homologacao", nota->NFe());
    comp.danfe.Engine().IncorporarBackgroundPdf = fundo;
    comp.danfe.ImprimirDANFEPDF(&nota->NFe());
    const std::string texto = teste::TextoPDF(comp.danfe.ArquivoPDF());
    ASSERT_NE(MarcaDagua(comp.danfe).find("sem Valor Fiscal"), std::string::npos);
    EXPECT_EQ(texto.find("sem Valor Fiscal") != std::string::npos, fundo);
    // Drawn first on the page: under everything else.
    if (fundo) {
      const auto ordem = teste::PalavrasEmOrdem(comp.danfe.ArquivoPDF());
      ASSERT_FALSE(ordem.empty());
      EXPECT_EQ(ordem.front(), teste::Palavras(MarcaDagua(comp.danfe)).front());
    }
    EXPECT_NE(texto.find("DESTINATÁRIO / REMETENTE"), std::string::npos);
  }
}

// The widest picture of the PDF (pdfimages -list: page, num, type, width).
int LarguraMaiorImagem(const std::string& pdf) {
  std::istringstream lista(teste::Executar("pdfimages -list '" + pdf + "' 2>/dev/null"));
  std::string linha;
  std::getline(lista, linha);
  std::getline(lista, linha);
  int maior = 0;
  while (std::getline(lista, linha)) {
    std::istringstream campos(linha);
    std::string pagina, num, tipo;
    int largura = 0;
    campos >> pagina >> num >> tipo >> largura;
    if (tipo == "image") maior = std::max(maior, largura);
  }
  return maior;
}

// A PDF not optimised for printing keeps the logo at 96 dpi of its box
// (74 pixels high in the portrait layout), not at its own 1200 pixels.
TEST(DANFEFROpcoesPdf, SemOtimizarALogoFicaEm96Dpi) {
  for (const bool otimiza : {true, false}) {
    SCOPED_TRACE(otimiza);
    TComponenteFR comp;
    const std::string logo = comp.pasta / "logo.png";
    teste::GravarArquivo(logo, teste::PngDeTeste(1200, 1200));
    comp.danfe.Logo = logo;
    NotaFiscal* nota = comp.nfe.NotasFiscais().Add();
    teste::LerFixturaDanfe("autorizada", nota->NFe());
    comp.danfe.Engine().OtimizaImpressaoPdf = otimiza;
    comp.danfe.ImprimirDANFEPDF(&nota->NFe());
    const int largura = LarguraMaiorImagem(comp.danfe.ArquivoPDF());
    if (otimiza) {
      EXPECT_EQ(largura, 1200);
    } else {
      EXPECT_GT(largura, 0);
      EXPECT_LE(largura, 100);
    }
  }
}

// ------------------------------------------------- event and voiding reports

// Words of varied length up to `caracteres` characters in all.
std::string TextoDe(std::size_t caracteres, const char* raiz) {
  std::string r;
  for (int i = 1;; ++i) {
    const std::string p = (r.empty() ? "" : " ") + std::string(raiz) + std::to_string(i);
    if (r.size() + p.size() > caracteres) break;
    r += p;
  }
  while (r.size() < caracteres) r += 'X';
  return r;
}

enum class TTipoRelatorio { Correcao, Inutilizacao };

struct TCasoRelatorio {
  const char* nome;
  TTipoRelatorio tipo;
  std::string texto;
};

void PrintTo(const TCasoRelatorio& c, std::ostream* os) { *os << c.nome; }

class RelatoriosFREstresse : public ::testing::TestWithParam<TCasoRelatorio> {};

TEST_P(RelatoriosFREstresse, TextoInteiroSemSobreposicao) {
  const TCasoRelatorio& c = GetParam();
  TComponenteFR comp;
  std::ostringstream fluxo;
  std::string chave;
  if (c.tipo == TTipoRelatorio::Inutilizacao) {
    TRetInutNFe& ret = comp.nfe.InutNFe().RetInutNFe;
    ret.Id = "ID35231122233300018155001000000010000000015";
    ret.versao = "4.00";
    ret.verAplic = "SP_NFE_PL009_V4";
    ret.CNPJ = "11222333000181";
    teste::PreencherRetornoInutilizacao(ret, c.texto);
    comp.danfe.ImprimirINUTILIZACAOPDF(fluxo, nullptr);
  } else {
    NotaFiscal* nota = comp.nfe.NotasFiscais().Add();
    teste::LerFixturaDanfe("autorizada", nota->NFe());
    const TNFe& nfe = nota->NFe();
    chave = SomenteDigitos(nfe.infNFe.ID);
    TInfEventoCollectionItem& ev = teste::NovoEventoRegistrado(comp.nfe, teCCe, chave);
    ev.InfEvento.detEvento.xCorrecao = c.texto;
    comp.danfe.ImprimirEVENTOPDF(fluxo, &nfe);
  }
  const std::string pdf = comp.pasta / (std::string(c.nome) + ".pdf");
  teste::GravarArquivo(pdf, fluxo.str());
  EXPECT_TRUE(comp.danfe.Engine().AvisosLayout().empty())
      << comp.danfe.Engine().AvisosLayout().front();

  EXPECT_EQ(teste::FaltaNaSequencia(teste::PalavrasEmOrdem(pdf), teste::Palavras(c.texto)), "");
  const auto paginas = teste::PalavrasPDF(pdf);
  EXPECT_EQ(teste::DescreverSobreposicoes(teste::Sobreposicoes(paginas)), "");
  EXPECT_EQ(teste::PalavrasForaDaPagina(paginas), "");
  EXPECT_EQ(teste::PalavrasCortadas(pdf, paginas), "");
  if (!chave.empty()) {
    EXPECT_TRUE(teste::DecodificaChave(pdf, chave, 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Textos, RelatoriosFREstresse,
    ::testing::Values(TCasoRelatorio{"CorrecaoDe1000Caracteres", TTipoRelatorio::Correcao, TextoDe(1000, "CORRIGIR")},
                      TCasoRelatorio{"InutilizacaoDe255Caracteres", TTipoRelatorio::Inutilizacao,
                                     TextoDe(255, "JUSTIFICAR")}),
    [](const ::testing::TestParamInfo<TCasoRelatorio>& i) { return i.param.nome; });

}  // namespace
}  // namespace vizu
