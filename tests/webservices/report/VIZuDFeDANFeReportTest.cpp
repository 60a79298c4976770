// The abstract DANFE: the two-way link with the NF-e component (set from
// either side, cleared when either goes away), the entry points that an
// engine must supply, the archive folder of the PDF files, and the text
// builders as tables of cases.
#include "webservices/report/VIZuDFeDANFeReport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "document/NFeTestFixtures.h"
#include "document/fscNFe.h"
#include "foundation/base/VIZuDFeException.h"
#include "webservices/ConfiguracaoTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

using teste::MensagemDe;

TEST(DANFeReport, LigacaoNosDoisSentidos) {
  auto nfe = std::make_unique<TVIZuNFe>();
  auto danfe = std::make_unique<TVIZuDFeDANFeReport>();

  TVIZuComponent outro;
  EXPECT_EQ(MensagemDe([&] { danfe->SetVIZuNFe(&outro); }), "VIZuDANFE.NFE deve ser do tipo TVIZuNFe");
  EXPECT_EQ(danfe->VIZuNFe(), nullptr);

  danfe->SetVIZuNFe(nfe.get());
  EXPECT_EQ(nfe->DANFE(), danfe.get());
  EXPECT_EQ(danfe->VIZuNFe(), nfe.get());

  // Another report taken by the component unlinks the first.
  TVIZuDFeDANFeReport segundo;
  nfe->SetDANFE(&segundo);
  EXPECT_EQ(segundo.VIZuNFe(), nfe.get());
  EXPECT_EQ(danfe->VIZuNFe(), nullptr);

  // Another component taken by the report unlinks the first.
  TVIZuNFe outroNFe;
  segundo.SetVIZuNFe(&outroNFe);
  EXPECT_EQ(nfe->DANFE(), nullptr);
  EXPECT_EQ(outroNFe.DANFE(), &segundo);
  segundo.SetVIZuNFe(nullptr);
  EXPECT_EQ(outroNFe.DANFE(), nullptr);

  // Whichever goes first is forgotten by the other.
  nfe->SetDANFE(danfe.get());
  danfe.reset();
  EXPECT_EQ(nfe->DANFE(), nullptr);
  danfe = std::make_unique<TVIZuDFeDANFeReport>();
  nfe->SetDANFE(danfe.get());
  nfe.reset();
  EXPECT_EQ(danfe->VIZuNFe(), nullptr);
}

TEST(DANFeReport, PontosDeEntradaNaoImplementados) {
  TVIZuDFeDANFeReport r;
  std::stringstream s;
  const std::pair<const char*, std::function<void()>> casos[] = {
      {"ImprimirDANFE", [&] { r.ImprimirDANFE(); }},
      {"ImprimirDANFEResumido", [&] { r.ImprimirDANFEResumido(); }},
      {"ImprimirDANFEPDF", [&] { r.ImprimirDANFEPDF(); }},
      {"ImprimirDANFEPDF", [&] { r.ImprimirDANFEPDF(s); }},
      {"ImprimirDANFEResumidoPDF", [&] { r.ImprimirDANFEResumidoPDF(); }},
      {"ImprimirDANFEResumidoPDF", [&] { r.ImprimirDANFEResumidoPDF(s); }},
      {"ImprimirEVENTO", [&] { r.ImprimirEVENTO(); }},
      {"ImprimirEVENTOPDF", [&] { r.ImprimirEVENTOPDF(); }},
      {"ImprimirEVENTOPDF", [&] { r.ImprimirEVENTOPDF(s); }},
      {"ImprimirINUTILIZACAO", [&] { r.ImprimirINUTILIZACAO(); }},
      {"ImprimirINUTILIZACAOPDF", [&] { r.ImprimirINUTILIZACAOPDF(); }},
      {"ImprimirINUTILIZACAOPDF", [&] { r.ImprimirINUTILIZACAOPDF(s); }},
      {"ImprimirDANFE", [&] { r.ImprimirDANFECancelado(); }},
  };
  for (const auto& [nome, chamar] : casos) {
    EXPECT_EQ(MensagemDe(chamar), std::string(nome) + " não implementado em: TVIZuDFeDANFeReport");
    EXPECT_FALSE(r.Cancelada) << nome;
  }
}

// The archive folders of the first loaded note refine the PDF folder.
class PastaPDF : public teste::TesteComRaiz {};

TEST_F(PastaPDF, SegueAsPastasDaPrimeiraNota) {
  TVIZuNFe nfe;
  TVIZuDFeDANFeReport danfe;
  nfe.SetDANFE(&danfe);
  danfe.SetPathPDF(pasta + "/pdf");
  danfe.UsaSeparadorPathPDF = true;
  EXPECT_EQ(danfe.PathPDF(), pasta + "/pdf/");  // no note loaded

  TArquivosConfNFe& arquivos = nfe.Configuracoes().Arquivos();
  arquivos.SepararPorCNPJ = true;
  arquivos.SepararPorModelo = true;
  arquivos.SetSepararPorMes(true);
  arquivos.EmissaoPathNFe = true;
  teste::PreencherNFeMinima(nfe.NotasFiscais().Add()->NFe());
  EXPECT_EQ(danfe.PathPDF(), pasta + "/pdf/11222333000181/NFe/202309/");

  danfe.UsaSeparadorPathPDF = false;
  EXPECT_EQ(danfe.PathPDF(), pasta + "/pdf/");
}

TEST(DANFeReport, Construtores) {
  TVIZuDFeDANFeReport r;
  TNFe nfe;
  TDetCollectionItem& item = *nfe.Det.New();
  item.Prod.xProd = "CAMISA";
  item.infAdProd = " cor azul;tam M ";
  item.Prod.xPed = "123";
  item.Prod.nItemPed = "2";
  nfe.InfAdic.infAdFisco = "FISCO";
  nfe.InfAdic.infCpl = "COMPL";
  for (const char* campo : {"A", "B"}) {
    auto* o = nfe.InfAdic.obsCont.New();
    o->xCampo = campo;
    o->xTexto = std::string("texto ") + campo;
  }
  auto* f = nfe.InfAdic.obsFisco.New();
  f->xCampo = "F";
  f->xTexto = "fisco";
  const std::pair<const char*, TfscIndicadorProcesso> processos[] = {
      {"1", ipSEFAZ}, {"2", ipJusticaFederal}, {"3", ipOutros}};
  for (const auto& [n, ind] : processos) {
    auto* p = nfe.InfAdic.procRef.New();
    p->nProc = n;
    p->indProc = ind;
  }

  EXPECT_EQ(r.SeparadorDetalhamentos(), "\r\n");
  EXPECT_EQ(r.ManterCodigo(" 7891234567895 ", " P1 "), "P1");
  r.ImprimeCodigoEan = true;
  EXPECT_EQ(r.ManterCodigo(" 7891234567895 ", " P1 "), "7891234567895");
  EXPECT_EQ(r.ManterCodigo("SEM GTIN", " P1 "), "P1");
  EXPECT_EQ(r.ManterCodigo("  ", "P1"), "P1");
  EXPECT_EQ(r.ManterNomeImpresso("RAZAO", "FANTASIA"), "RAZAO");
  r.ImprimeNomeFantasia = true;
  EXPECT_EQ(r.ManterNomeImpresso("RAZAO", "FANTASIA"), "FANTASIA");
  EXPECT_EQ(r.ManterNomeImpresso("RAZAO", ""), "RAZAO");
  EXPECT_EQ(r.ManterUnidades(" UN ", " KG "), "UN\r\nKG");
  EXPECT_EQ(r.ManterUnidades(" UN ", "  "), "UN");
  EXPECT_EQ(r.ManterQuantidades(5, 0), "5,00");
  EXPECT_EQ(r.ManterQuantidades(5, 1000.5), "5,00\r\n1.000,50");
  EXPECT_EQ(r.ManterValoresUnitarios(2.5, 0), "2,50");
  EXPECT_EQ(r.ManterValoresUnitarios(2.5, 1.25), "2,50\r\n1,25");
  EXPECT_EQ(r.ManterInfAdFisco(nfe), "FISCO; ");
  nfe.InfAdic.infAdFisco = "FISCO;";
  EXPECT_EQ(r.ManterInfAdFisco(nfe), "FISCO;");
  nfe.InfAdic.infCpl.clear();
  nfe.InfAdic.infAdFisco = "FISCO";
  EXPECT_EQ(r.ManterInfAdFisco(nfe), "FISCO");
  EXPECT_EQ(r.ManterInfCompl(nfe), "");
  EXPECT_EQ(r.TrataDocumento(""), "");
  EXPECT_EQ(r.TrataDocumento("11222333000181"), " CNPJ: 11.222.333/0001-81");
  EXPECT_EQ(r.TrataDocumento("12345678909"), " CPF: 123.456.789-09");

  EXPECT_EQ(r.ManterinfAdProd(nfe, 0), "\r\ncor azul\r\ntam M");
  EXPECT_EQ(r.ManterinfAdProd(nfe, 1), "");
  EXPECT_EQ(r.ManterinfAdProd(nfe, -1), "");
  EXPECT_EQ(r.ManterXPedNItemPed(nfe, 0), "");
  r.ImprimeXPedNItemPed = true;
  r.QuebraLinhaEmDetalhamentos = false;
  EXPECT_EQ(r.ManterXPedNItemPed(nfe, 0), " - N.Pedido = 123  N.Item = 2");
  EXPECT_EQ(r.ManterXProd(nfe, 0), "CAMISA - cor azul - tam M - N.Pedido = 123  N.Item = 2");
  EXPECT_EQ(r.ManterXProd(nfe, 5), "");
  r.ExibeInforAdicProduto = infSeparadamente;
  EXPECT_EQ(r.ManterXProd(nfe, 0), "CAMISA - N.Pedido = 123  N.Item = 2");

  EXPECT_EQ(r.ManterInfContr(nfe), "A: texto A;B: texto B; ");
  r.ImprimeInfContr = false;
  EXPECT_EQ(r.ManterInfContr(nfe), "");
  EXPECT_EQ(r.ManterObsFisco(nfe), "F: fisco; ");
  EXPECT_EQ(r.ManterProcreferenciado(nfe),
            "PROCESSO OU ATO CONCESSÓRIO Nº: 1 - ORIGEM: SEFAZ;"
            "PROCESSO OU ATO CONCESSÓRIO Nº: 2 - ORIGEM: JUSTIÇA FEDERAL;"
            "PROCESSO OU ATO CONCESSÓRIO Nº: 3 - ORIGEM: OUTROS; ");
  TNFe vazia;
  EXPECT_EQ(r.ManterProcreferenciado(vazia), "");
  EXPECT_EQ(r.ManterObsFisco(vazia), "");

  EXPECT_EQ(r.ManterVprod(1500, 100), "1.500,00");
  r.ImprimeTotalLiquido = true;
  EXPECT_EQ(r.ManterVprod(1500, 100), "1.400,00");
  EXPECT_EQ(r.ManterdvTotTrib(12.345), "0,00");
  r.ExibeTotalTributosItem = true;
  EXPECT_EQ(r.ManterdvTotTrib(12.345), "12,35");
}

TEST(DANFeReport, CstOuCsosn) {
  TVIZuDFeDANFeReport r;
  struct Caso {
    TfscCRT crt;
    TfscCSTIcms cst;
    const char* esperado;
  };
  const Caso casos[] = {
      {crtRegimeNormal, cst00, "00"},      {crtSimplesExcessoReceita, cst20, "20"},
      {crtSimplesNacional, cst61, "61"},   {crtSimplesNacional, cst02, "02"},
      {crtSimplesNacional, cst15, "15"},   {crtSimplesNacional, cst53, "53"},
      {crtSimplesNacional, cst00, "102"},  {crtSimplesNacional, cst60, "102"},
  };
  for (const Caso& c : casos) EXPECT_EQ(r.ManterCst(c.crt, csosn102, c.cst), c.esperado) << c.esperado;
}

}  // namespace
}  // namespace vizu
