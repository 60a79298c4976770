// The built-in DANFE component's own rules: form by type and the EAN switch,
// PDF names (by key, by NomeDocumento, several notes never sharing a file,
// bare names in the PDF folder), the stream variants, the cancelled flag,
// the logo and the event and voiding reports checked from their PDFs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "DANFeRLTeste.h"
#include "FixturasDanfe.h"
#include "danfe/VIZuDFeReportFortes.h"
#include "danfe/VIZuNFeDANFeRLClass.h"
#include "danfe/VIZuNFeDANFeRLSimplificado.h"
#include "danfe/VIZuRelatorio.h"
#include "document/fscNFe.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using teste::CodigosDeBarrasPDF;
using teste::LerFixturaDanfe;
using teste::TextoPDF;

using DANFeRLComponente = teste::TTesteDANFeRL;

TEST_F(DANFeRLComponente, TipoEEAN) {
  danfe.SetTipoDANFE(tiRetrato);
  danfe.SetExibeEAN(true);
  EXPECT_FALSE(danfe.ExibeEAN());
  danfe.SetTipoDANFE(tiPaisagem);
  danfe.SetExibeEAN(true);
  EXPECT_TRUE(danfe.ExibeEAN());
  danfe.SetTipoDANFE(tiRetrato);
  EXPECT_FALSE(danfe.ExibeEAN());
  EXPECT_NO_THROW(danfe.ImprimirDANFE(nullptr));  // nothing loaded: nothing happens
  // The preview goes through its hook, with the copies asked for.
  const TNFe& a = Carregar("autorizada");
  int vistas = 0;
  danfe.MostraPreview = true;
  danfe.SetNumCopias(2);
  danfe.Visualizacao = [&](const relatorio::TTrabalhoRelatorio& t) {
    ++vistas;
    EXPECT_EQ(t.copias, 2);
    EXPECT_EQ(t.TotalPaginas(), 1);
  };
  danfe.Impressao = [](const relatorio::TTrabalhoRelatorio&) { FAIL() << "printed"; };
  danfe.ImprimirDANFE(&a);
  EXPECT_EQ(vistas, 1);
  try {
    danfe.ImprimirDANFEResumido(nullptr);
    FAIL();
  } catch (const EVIZuNFeException& e) {
    EXPECT_EQ(std::string(e.what()), "ImprimirDANFEResumido não implementado em: TVIZuNFeDANFeRL");
  }
}

TEST_F(DANFeRLComponente, NomesDosPDFs) {
  const TNFe& a = Carregar("autorizada");
  const TNFe& b = Carregar("cancelada");
  const std::string pastaPDF = danfe.PathPDF();
  danfe.ImprimirDANFEPDF(nullptr);
  EXPECT_EQ(danfe.ArquivoPDF(), pastaPDF + Chave(a) + "-nfe.pdf\r\n" + pastaPDF + Chave(b) + "-nfe.pdf");
  EXPECT_TRUE(fs::exists(pastaPDF + Chave(a) + "-nfe.pdf"));

  // A given name with several notes: each note keeps a file of its own.
  danfe.SetNomeDocumento("lote");
  danfe.ImprimirDANFEPDF(nullptr);
  const std::string esperado =
      pastaPDF + "lote-" + Chave(a) + ".pdf\r\n" + pastaPDF + "lote-" + Chave(b) + ".pdf";
  EXPECT_EQ(danfe.ArquivoPDF(), esperado);
  EXPECT_NE(UmaLinha(pastaPDF + "lote-" + Chave(a) + ".pdf").find("Nº 000001234"), std::string::npos);
  EXPECT_NE(UmaLinha(pastaPDF + "lote-" + Chave(b) + ".pdf").find("Nº 000001235"), std::string::npos);
  // One note: the name as given.
  danfe.ImprimirDANFEPDF(&a);
  EXPECT_EQ(danfe.ArquivoPDF(), pastaPDF + "lote.pdf");

  // A bare name given to the PDF step lands in the PDF folder.
  EXPECT_EQ(TDFeReportFortes::AjustarFiltroPDF(danfe, "solto.pdf"), pastaPDF + "solto.pdf");
  EXPECT_EQ(TDFeReportFortes::AjustarFiltroPDF(danfe, pasta / "nova/sub/x.pdf"),
            pasta / "nova/sub/x.pdf");
  EXPECT_TRUE(fs::is_directory(pasta / "nova/sub"));
  try {
    TDFeReportFortes::AjustarFiltroPDF(danfe, "  ");
    FAIL();
  } catch (const EVIZuException& e) {
    EXPECT_EQ(std::string(e.what()), "Erro ao gerar PDF. Arquivo não informado");
  }
  teste::GravarArquivo(pasta / "arquivo", "x");
  EXPECT_THROW(TDFeReportFortes::AjustarFiltroPDF(danfe, pasta / "arquivo/dentro/x.pdf"),
               EVIZuException);
}

TEST_F(DANFeRLComponente, FluxoCanceladaELogo) {
  const TNFe& a = Carregar("autorizada");
  Carregar("homologacao");
  // The stream ends with the last note's PDF alone.
  std::ostringstream fluxo;
  danfe.ImprimirDANFEPDF(fluxo, nullptr);
  teste::GravarArquivo(pasta / "fluxo.pdf", fluxo.str());
  EXPECT_EQ(fluxo.str().rfind("%PDF", 0), 0u);
  EXPECT_EQ(teste::CampoPdfInfo(pasta / "fluxo.pdf", "Title"), "DANFE - Nota fiscal nº 000.000.077");
  std::ostringstream falho;
  falho.setstate(std::ios::badbit);
  EXPECT_THROW(danfe.ImprimirDANFEPDF(falho, &a), EVIZuNFeException);

  // The cancelled print marks the note and leaves the flag down, also when
  // printing fails.
  std::string texto;
  danfe.Impressao = [&](const relatorio::TTrabalhoRelatorio& t) {
    t.GravarPDF(pasta / "cancelada.pdf");
    texto = UmaLinha(pasta / "cancelada.pdf");
  };
  danfe.ImprimirDANFECancelado(&a);
  EXPECT_NE(texto.find("NF-e CANCELADA"), std::string::npos);
  EXPECT_FALSE(danfe.Cancelada);
  danfe.Impressao = [](const relatorio::TTrabalhoRelatorio&) { throw std::runtime_error("falhou"); };
  EXPECT_THROW(danfe.ImprimirDANFECancelado(&a), std::runtime_error);
  EXPECT_FALSE(danfe.Cancelada);

  // Logo: a missing file whose name is no picture gives none; a picture file
  // and the picture's own bytes both load.
  QImage logo;
  EXPECT_FALSE(TDFeReportFortes::CarregarLogo(logo, pasta / "nao-existe.png"));
  EXPECT_TRUE(logo.isNull());
  QImage quadrado(8, 8, QImage::Format_RGB32);
  quadrado.fill(Qt::red);
  ASSERT_TRUE(quadrado.save(QString::fromStdString(pasta / "logo.png")));
  EXPECT_TRUE(TDFeReportFortes::CarregarLogo(logo, pasta / "logo.png"));
  EXPECT_TRUE(TDFeReportFortes::CarregarLogo(logo, teste::LerArquivo(pasta / "logo.png")));
  EXPECT_EQ(logo.width(), 8);
}

TEST_F(DANFeRLComponente, SimplificadoNumaPaginaDoRolo) {
  const TNFe& a = Carregar("autorizada");
  const TNFe& q = Carregar("quarenta-itens");
  danfe.SetTipoDANFE(tiSimplificado);
  danfe.ImprimirDANFEPDF(&a);
  const std::string pa = danfe.ArquivoPDF();
  danfe.ImprimirDANFEPDF(&q);
  const std::string pq = danfe.ArquivoPDF();
  // 90 mm is 255 points; the roll is at least 280 mm (794 points) long and
  // longer when the items ask for it.
  for (const std::string& pdf : {pa, pq}) {
    EXPECT_EQ(teste::CampoPdfInfo(pdf, "Pages"), "1");
    EXPECT_EQ(teste::CampoPdfInfo(pdf, "Page size").rfind("255 x ", 0), 0u);
    for (const auto& f : teste::FontesPDF(pdf)) EXPECT_TRUE(f.embutida) << f.nome;
  }
  const auto altura = [](const std::string& pdf) {
    const std::string s = teste::CampoPdfInfo(pdf, "Page size");
    return std::stod(s.substr(s.find(" x ") + 3));
  };
  EXPECT_NEAR(altura(pa), 794, 1);
  EXPECT_GT(altura(pq), 794);
  const std::string texto = UmaLinha(pa);
  for (const char* s : {"DANFE Simplificado da NF-e", "Número: 000.001.234 - Série: 001",
                        "Protocolo de Autorização", "InfAd: COR AZUL", "Qtde Total de Itens",
                        "Valor aprox. dos tributos: 450,10(14,16%)(Fonte: IBPT)"}) {
    EXPECT_NE(texto.find(s), std::string::npos) << s;
  }
  const auto codigos = CodigosDeBarrasPDF(pa);
  ASSERT_EQ(codigos.size(), 1u);
  EXPECT_EQ(codigos[0], "CODE-128:" + Chave(a));
  EXPECT_NE(UmaLinha(pq).find("040"), std::string::npos);
}

TEST_F(DANFeRLComponente, CartaDeCorrecaoECancelamento) {
  const TNFe& a = Carregar("autorizada");
  TInfEventoCollectionItem& cce = teste::NovoEventoRegistrado(componente, teCCe, Chave(a));
  cce.InfEvento.detEvento.xCorrecao = "ONDE SE LE CAIXA;LEIA-SE PACOTE";
  cce.InfEvento.detEvento.SetxCondUso("");
  TInfEventoCollectionItem& canc =
      teste::NovoEventoRegistrado(componente, teCancelamento, "35230911222333000181550010000099991123456789");
  canc.InfEvento.detEvento.xJust = "ERRO NA EMISSAO DA NOTA FISCAL";
  danfe.Usuario = "ANA";

  danfe.ImprimirEVENTOPDF(nullptr);
  const std::string p1 = pasta.Caminho() + "/" + SomenteDigitos(cce.InfEvento.id) + "-procEventoNFe.pdf";
  const std::string p2 = pasta.Caminho() + "/" + SomenteDigitos(canc.InfEvento.id) + "-procEventoNFe.pdf";
  EXPECT_EQ(danfe.ArquivoPDF(), p1 + "\r\n" + p2);

  // A given name with two events: each event keeps a file of its own.
  danfe.SetNomeDocumento("eventos.pdf");
  danfe.ImprimirEVENTOPDF(nullptr);
  EXPECT_EQ(danfe.ArquivoPDF(),
            danfe.PathPDF() + "eventos-" + SomenteDigitos(cce.InfEvento.id) + ".pdf\r\n" +
                danfe.PathPDF() + "eventos-" + SomenteDigitos(canc.InfEvento.id) + ".pdf");

  // The correction letter goes with its note: issuer and recipient print.
  std::string texto = UmaLinha(p1);
  for (const char* s : {"CARTA DE CORREÇÃO ELETRÔNICA", "CONDIÇÕES DE USO", "CORREÇÃO",
                        "ONDE SE LE CAIXA", "LEIA-SE PACOTE", "EMITENTE", "DESTINATÁRIO / REMETENTE",
                        "110110", "135 - Evento registrado", "DATA / HORA DA IMPRESSÃO:",
                        "Não possui valor fiscal."}) {
    EXPECT_NE(texto.find(s), std::string::npos) << s;
  }
  EXPECT_EQ(texto.find("JUSTIFICATIVA"), std::string::npos);
  EXPECT_EQ(teste::CampoPdfInfo(p1, "Title"), "Evento - Nota fiscal nº 000.001.234");
  for (const auto& f : teste::FontesPDF(p1)) EXPECT_TRUE(f.embutida) << f.nome;
  auto codigos = CodigosDeBarrasPDF(p1);
  ASSERT_EQ(codigos.size(), 1u);
  EXPECT_EQ(codigos[0], "CODE-128:" + Chave(a));

  // The cancellation has no note loaded for its key: no parties, no title.
  texto = UmaLinha(p2);
  for (const char* s : {"CANCELAMENTO DE NF-E", "JUSTIFICATIVA", "ERRO NA EMISSAO DA NOTA FISCAL"}) {
    EXPECT_NE(texto.find(s), std::string::npos) << s;
  }
  EXPECT_EQ(texto.find("EMITENTE"), std::string::npos);
  EXPECT_EQ(teste::CampoPdfInfo(p2, "Title"), "");
  EXPECT_EQ(CodigosDeBarrasPDF(p2).at(0), "CODE-128:35230911222333000181550010000099991123456789");

  // The stream with a note writes only the event of that note.
  std::ostringstream fluxo;
  danfe.ImprimirEVENTOPDF(fluxo, &a);
  teste::GravarArquivo(pasta / "evento.pdf", fluxo.str());
  EXPECT_NE(UmaLinha(pasta / "evento.pdf").find("CARTA DE CORREÇÃO"), std::string::npos);

  // Printing sends one job per event.
  int trabalhos = 0;
  danfe.Impressao = [&](const relatorio::TTrabalhoRelatorio&) { ++trabalhos; };
  danfe.ImprimirEVENTO(nullptr);
  EXPECT_EQ(trabalhos, 2);
}

void PreencherInutilizacao(TinutNFe& inut) {
  inut.ID = "ID35231122233300018155001000000010000000015";
  TRetInutNFe& ret = inut.RetInutNFe;
  teste::PreencherRetornoInutilizacao(ret, "NUMERACAO PULADA POR FALHA NO SISTEMA DE EMISSAO DA EMPRESA EMITENTE");
}

TEST_F(DANFeRLComponente, Inutilizacao) {
  TinutNFe& inut = componente.InutNFe();
  PreencherInutilizacao(inut);
  danfe.Sistema = "";
  danfe.Usuario = "";
  danfe.ImprimirINUTILIZACAOPDF(nullptr);
  const std::string pdf = danfe.ArquivoPDF();
  EXPECT_EQ(pdf, danfe.PathPDF() + SomenteDigitos(inut.ID) + "-procInutNFe.pdf");
  EXPECT_EQ(teste::CampoPdfInfo(pdf, "Pages"), "1");
  for (const auto& f : teste::FontesPDF(pdf)) EXPECT_TRUE(f.embutida) << f.nome;
  const std::string texto = UmaLinha(pdf);
  for (const char* s : {"INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", "HOMOLOGAÇÃO - SEM VALOR FISCAL",
                        "10 a 15", "102 - Inutilizacao de numero homologado",
                        "135230000077777 18/09/2023 09:30:00", "DA EMPRESA EMITENTE",
                        "DATA E HORA DA IMPRESSÃO:", "Desenvolvido por Projeto VIZu"}) {
    EXPECT_NE(texto.find(s), std::string::npos) << s;
  }
  EXPECT_TRUE(CodigosDeBarrasPDF(pdf).empty());
  std::ostringstream fluxo;
  const TNFe& a = Carregar("autorizada");
  danfe.ImprimirINUTILIZACAOPDF(fluxo, &a);
  teste::GravarArquivo(pasta / "inut.pdf", fluxo.str());
  EXPECT_EQ(teste::CampoPdfInfo(pasta / "inut.pdf", "Title"),
            "Inutilização - Nota fiscal nº 000.001.234");
}

// With VIZU_DANFE_SAIDA naming a folder, a correction letter, a
// cancellation and a voiding are written there (tests/danfe/renderizar.sh).
TEST_F(DANFeRLComponente, GravaEventosParaRevisao) {
  const char* saida = std::getenv("VIZU_DANFE_SAIDA");
  if (!saida || !*saida) GTEST_SKIP() << "VIZU_DANFE_SAIDA not set";
  danfe.SetPathPDF(saida);
  const TNFe& a = Carregar("autorizada");
  TInfEventoCollectionItem& cce = teste::NovoEventoRegistrado(componente, teCCe, Chave(a));
  cce.InfEvento.detEvento.xCorrecao = "ONDE SE LE CAIXA;LEIA-SE PACOTE";
  cce.InfEvento.detEvento.SetxCondUso("");
  TInfEventoCollectionItem& canc = teste::NovoEventoRegistrado(componente, teCancelamento, Chave(a));
  canc.InfEvento.detEvento.xJust = "ERRO NA EMISSAO DA NOTA FISCAL";
  std::ostringstream um, dois;
  danfe.ImprimirEVENTOPDF(um, &a);
  teste::GravarArquivo(std::string(saida) + "/evento-cce.pdf", um.str());
  componente.EventoNFe().Evento.Delete(0);
  danfe.ImprimirEVENTOPDF(dois, &a);
  teste::GravarArquivo(std::string(saida) + "/evento-cancelamento.pdf", dois.str());
  PreencherInutilizacao(componente.InutNFe());
  std::ostringstream tres;
  danfe.ImprimirINUTILIZACAOPDF(tres, nullptr);
  teste::GravarArquivo(std::string(saida) + "/inutilizacao.pdf", tres.str());
}

}  // namespace
}  // namespace vizu
