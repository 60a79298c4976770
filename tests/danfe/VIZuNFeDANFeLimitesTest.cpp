// What a DANFE must not lose or misstate at the edges, in both engines: an
// event printed beside a note of another key, the receipt stub with a long
// recipient name, the voiding report's CNPJ, a cancelled homologation note
// on the layout file, a layout dividing by zero and a layout file far too
// large to be one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "ComponenteFRTeste.h"
#include "DANFeRLTeste.h"
#include "FixturasDanfe.h"
#include "PDFTeste.h"
#include "VerificarPDF.h"
#include "danfe/VIZuLayoutFR3.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

using teste::TPastaTemporaria;

// A key of another company (CNPJ 99.888.777/0001-00) than the fixtures'.
const char* const kChaveOutra = "35230999888777000100550010000012341000012345";

// pdftotext's text on one line.
std::string Texto(const std::string& pdf) {
  std::string t = teste::TextoPDF(pdf);
  for (char& ch : t)
    if (ch == '\n' || ch == '\r' || ch == '\f') ch = ' ';
  return t;
}

TInfEventoCollectionItem& NovoCancelamento(TVIZuNFe& nfe, const std::string& chave) {
  TInfEventoCollectionItem& ev = teste::NovoEventoRegistrado(nfe, teCancelamento, chave);
  ev.InfEvento.detEvento.xJust = "CANCELAMENTO POR ERRO NA EMISSAO";
  return ev;
}

using teste::TComponenteFR;

// ---- the event report prints only its own note's parties

// One engine with its own NF-e component: the layout file's or the built-in
// form's.
struct TMotor {
  explicit TMotor(bool layoutFR) : layout(layoutFR) {
    rl.SetVIZuNFe(&nfeRL);
    rl.MostraPreview = false;
    rl.SetPathPDF(fr.pasta.Caminho());
  }
  TVIZuNFe& NFe() { return layout ? fr.nfe : nfeRL; }
  TVIZuNFeDANFEClass& Danfe() { return layout ? static_cast<TVIZuNFeDANFEClass&>(fr.danfe) : rl; }
  // The event report written to a file, and its text.
  std::string Evento(const TNFe* nfe) {
    std::ostringstream fluxo;
    Danfe().ImprimirEVENTOPDF(fluxo, nfe);
    const std::string pdf = fr.pasta / "evento.pdf";
    teste::GravarArquivo(pdf, fluxo.str());
    return Texto(pdf);
  }

  bool layout;
  TComponenteFR fr;
  TVIZuNFe nfeRL;
  TVIZuNFeDANFeRL rl;
};

struct TCasoEvento {
  const char* nome;
  bool layout;       // the layout-file engine, else the built-in form
  bool chaveDaNota;  // the event is the loaded note's
  bool notaDada;     // the note is handed to the call, else only loaded
};

void PrintTo(const TCasoEvento& c, std::ostream* os) { *os << c.nome; }

class EventoDeOutraChave : public ::testing::TestWithParam<TCasoEvento> {};

TEST_P(EventoDeOutraChave, SoAsPartesDaPropriaNotaEOAutorSempre) {
  const TCasoEvento& c = GetParam();
  TMotor m(c.layout);
  NotaFiscal* nota = m.NFe().NotasFiscais().Add();
  teste::LerFixturaDanfe("autorizada", nota->NFe());
  const TNFe& nfe = nota->NFe();
  NovoCancelamento(m.NFe(), c.chaveDaNota ? SomenteDigitos(nfe.infNFe.ID) : kChaveOutra);

  const std::string texto = m.Evento(c.notaDada ? &nfe : nullptr);
  EXPECT_NE(texto.find("CANCELAMENTO POR ERRO NA EMISSAO"), std::string::npos) << texto;
  EXPECT_NE(texto.find("CNPJ / CPF DO AUTOR"), std::string::npos) << texto;
  if (c.chaveDaNota) {
    EXPECT_NE(texto.find(nfe.Emit.xNome), std::string::npos) << texto;
    EXPECT_NE(texto.find(nfe.Dest.xNome), std::string::npos) << texto;
    EXPECT_NE(texto.find("11.222.333/0001-81"), std::string::npos) << texto;
  } else {
    // Another company's note: none of its parties, the event's own author.
    EXPECT_EQ(texto.find(nfe.Emit.xNome), std::string::npos) << texto;
    EXPECT_EQ(texto.find(nfe.Dest.xNome), std::string::npos) << texto;
    EXPECT_EQ(texto.find("11.222.333/0001-81"), std::string::npos) << texto;
    EXPECT_NE(texto.find("99.888.777/0001-00"), std::string::npos) << texto;
  }
  if (c.layout) {
    EXPECT_TRUE(m.fr.danfe.Engine().AvisosLayout().empty()) << m.fr.danfe.Engine().AvisosLayout().front();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Motores, EventoDeOutraChave,
    ::testing::Values(TCasoEvento{"LayoutNotaCarregadaDeOutraChave", true, false, false},
                      TCasoEvento{"LayoutNotaDadaDeOutraChave", true, false, true},
                      TCasoEvento{"LayoutNotaDoEvento", true, true, false},
                      TCasoEvento{"FormaNotaCarregadaDeOutraChave", false, false, false},
                      TCasoEvento{"FormaNotaDadaDeOutraChave", false, false, true},
                      TCasoEvento{"FormaNotaDoEvento", false, true, true}),
    [](const ::testing::TestParamInfo<TCasoEvento>& i) { return i.param.nome; });

TEST(EventoSemNota, AmbosOsMotoresImprimemOAutor) {
  for (const bool layout : {true, false}) {
    SCOPED_TRACE(layout ? "layout file" : "built-in form");
    TMotor m(layout);
    // The author named in the event, not the key's issuer.
    NovoCancelamento(m.NFe(), kChaveOutra).InfEvento.CNPJ = "12345678000195";
    const std::string texto = m.Evento(nullptr);
    EXPECT_NE(texto.find("12.345.678/0001-95"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("EMITENTE"), std::string::npos) << texto;
  }
}

// ---- the built-in forms

class DANFeRLLimites : public teste::TTesteDANFeRL {};

TEST_F(DANFeRLLimites, CanhotoComNomeLongoMostraOTotalInteiro) {
  for (const auto& [barra, fonte] : {std::pair{false, nfTimesNewRoman}, std::pair{false, nfArial},
                                      std::pair{false, nfCourierNew}, std::pair{true, nfTimesNewRoman},
                                      std::pair{true, nfCourierNew}}) {
    SCOPED_TRACE(std::string(barra ? "bar layout, font " : "standard layout, font ") +
                 std::to_string(static_cast<int>(fonte)));
    danfe.Fonte().Nome = fonte;
    componente.NotasFiscais().Clear();
    NotaFiscal* nota = componente.NotasFiscais().Add();
    teste::LerFixturaDanfe("autorizada", nota->NFe());
    TNFe& nfe = nota->NFe();
    nfe.Dest.xNome = "COMERCIO DE PRODUTOS ALIMENTICIOS E BEBIDAS DO INTERIOR PAULISTA LTDA";
    nfe.Total.ICMSTot.vNF = Currency::Parse("500.00");
    danfe.PosCanhotoLayout = barra ? prlBarra : prlPadrao;
    danfe.SetTipoDANFE(tiRetrato);
    // VIZU_DANFE_SAIDA keeps the PDFs for a look.
    if (const char* saida = std::getenv("VIZU_DANFE_SAIDA"); saida && *saida) danfe.SetPathPDF(saida);
    danfe.SetNomeDocumento(std::string(barra ? "canhoto-barra-" : "canhoto-") +
                           std::to_string(static_cast<int>(fonte)));
    danfe.ImprimirDANFEPDF(&nfe);
    const std::string pdf = danfe.ArquivoPDF();
    const std::string texto = UmaLinha(pdf);
    EXPECT_NE(texto.find("VALOR TOTAL: R$ 500,00"), std::string::npos) << texto;
    for (const auto& p : teste::Palavras(nfe.Dest.xNome))
      EXPECT_NE(texto.find(p), std::string::npos) << p;
    const auto paginas = teste::PalavrasPDF(pdf);
    EXPECT_EQ(teste::PalavrasCortadas(pdf, paginas), "");
    EXPECT_EQ(teste::PalavrasForaDaPagina(paginas), "");
  }
}

// Both engines print the reply's CNPJ (or CPF) formatted, and nothing, not
// a made-up zero CNPJ, for a reply without one.
TEST_F(DANFeRLLimites, InutilizacaoImprimeOCNPJ) {
  struct Caso {
    const char* guardado;
    const char* impresso;
  };
  teste::TComponenteFR fr;
  for (const Caso& caso : {Caso{"11222333000181", "11.222.333/0001-81"},
                           // a reply whose CNPJ lost its leading zero
                           Caso{"1222333000181", "01.222.333/0001-81"},
                           Caso{"12345678909", "123.456.789-09"},
                           Caso{"", ""}}) {
    for (const bool layout : {false, true}) {
      SCOPED_TRACE(std::string(caso.guardado) + (layout ? " layout" : " formulario"));
      TRetInutNFe& ret = (layout ? fr.nfe : componente).InutNFe().RetInutNFe;
      ret.Id = "ID35231122233300018155001000000010000000015";
      ret.versao = "4.00";
      ret.CNPJ = caso.guardado;
      teste::PreencherRetornoInutilizacao(ret, "NUMERACAO PULADA POR FALHA NO SISTEMA");
      std::ostringstream fluxo;
      if (layout)
        fr.danfe.ImprimirINUTILIZACAOPDF(fluxo, nullptr);
      else
        danfe.ImprimirINUTILIZACAOPDF(fluxo, nullptr);
      const std::string pdf = pasta / "inutilizacao.pdf";
      teste::GravarArquivo(pdf, fluxo.str());
      const std::string texto = UmaLinha(pdf);
      EXPECT_NE(texto.find("CNPJ"), std::string::npos) << texto;
      EXPECT_NE(texto.find(caso.impresso), std::string::npos) << texto;
      EXPECT_EQ(texto.find("00.000.000/0000-00"), std::string::npos) << texto;
      EXPECT_EQ(teste::DescreverSobreposicoes(teste::Sobreposicoes(teste::PalavrasPDF(pdf))), "");
    }
  }
}

// ---- the layout-file DANFE

TEST(DANFEFRLimites, NotaDeHomologacaoCanceladaDizQueEstaCancelada) {
  struct Caso {
    const char* nome;
    std::function<void(TNFe&, TVIZuNFeDANFEFR&)> cancelar;
  };
  const Caso casos[] = {
      {"stored cancellation", [](TNFe& n, TVIZuNFeDANFEFR&) { n.procNFe.cStat = 101; }},
      {"printed as cancelled", [](TNFe&, TVIZuNFeDANFEFR& d) { d.Cancelada = true; }},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TComponenteFR c;
    NotaFiscal* nota = c.nfe.NotasFiscais().Add();
    teste::LerFixturaDanfe("autorizada", nota->NFe());
    TNFe& nfe = nota->NFe();
    nfe.Ide.tpAmb = taHomologacao;
    caso.cancelar(nfe, c.danfe);
    std::ostringstream fluxo;
    c.danfe.ImprimirDANFEPDF(fluxo, &nfe);
    const std::string pdf = c.pasta / "cancelada.pdf";
    teste::GravarArquivo(pdf, fluxo.str());
    const std::string texto = Texto(pdf);
    EXPECT_NE(texto.find("HOMOLOGAÇÃO"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Cancelada"), std::string::npos) << texto;
  }
}

// A report of one memo dividing by zero, printed over two rows.
const char* const kLayoutDivisao =
    R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport Version="6.0">)"
    R"(<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10")"
    R"( TopMargin="10" BottomMargin="10" Orientation="poPortrait">)"
    R"(<TfrxMasterData Name="Banda" Left="0" Top="0" Width="718" Height="20" DataSetName="Duplicatas">)"
    R"(<TfrxMemoView Name="MemoMedia" Left="0" Top="0" Width="300" Height="18")"
    R"( Text="MEDIA: [10 / 0] RESTO: [7 mod 0] INTEIRO: [7 div 0]"/>)"
    R"(<TfrxMemoView Name="MemoCerto" Left="300" Top="0" Width="300" Height="18" Text="METADE: [10 / 4]"/>)"
    R"(</TfrxMasterData></TfrxReportPage></TfrxReport>)";

TEST(DANFEFRLimites, DivisaoPorZeroImprimeZeroEAvisaUmaVezPeloNome) {
  TComponenteFR c;
  NotaFiscal* nota = c.nfe.NotasFiscais().Add();
  teste::LerFixturaDanfe("autorizada", nota->NFe());
  c.danfe.SetFastFile(kLayoutDivisao);
  std::vector<std::string> log;
  c.nfe.OnGerarLog = [&log](const std::string& linha, bool&) { log.push_back(linha); };
  std::ostringstream fluxo;
  c.danfe.ImprimirDANFEPDF(fluxo, &nota->NFe());
  c.danfe.ImprimirDANFEPDF(fluxo, &nota->NFe());
  EXPECT_EQ(c.danfe.Engine().AvisosLayout(), std::vector<std::string>{"Divisão por zero em MemoMedia"});
  EXPECT_EQ(log, std::vector<std::string>{"Layout de relatório: Divisão por zero em MemoMedia"});
  std::ostringstream um;
  c.danfe.ImprimirDANFEPDF(um, &nota->NFe());
  const std::string pdf = c.pasta / "divisao.pdf";
  teste::GravarArquivo(pdf, um.str());
  const std::string texto = Texto(pdf);
  EXPECT_NE(texto.find("MEDIA: 0 RESTO: 0 INTEIRO: 0"), std::string::npos) << texto;
  EXPECT_NE(texto.find("METADE: 2,5"), std::string::npos) << texto;
}

TEST(DANFEFRLimites, LayoutGrandeDemaisERecusadoSemSerLido) {
  TComponenteFR c;
  NotaFiscal* nota = c.nfe.NotasFiscais().Add();
  teste::LerFixturaDanfe("autorizada", nota->NFe());
  // 50 MB of nothing (a sparse file): refused by its size alone.
  const std::string arquivo = c.pasta / "enorme.fr3";
  { std::ofstream(arquivo, std::ios::binary) << "<?xml"; }
  std::filesystem::resize_file(arquivo, 50u * 1024u * 1024u);
  c.danfe.SetFastFile(arquivo);
  try {
    c.danfe.ImprimirDANFE(&nota->NFe());
    ADD_FAILURE() << "a 50 MB layout was accepted";
  } catch (const relatorio::ERelatorio& e) {
    const std::string m = e.what();
    EXPECT_EQ(m.rfind("Layout de relatório inválido: o arquivo \"" + arquivo + "\"", 0), 0u) << m;
    EXPECT_NE(m.find("50,0 MB"), std::string::npos) << m;
    EXPECT_NE(m.find("8,0 MB"), std::string::npos) << m;
  }
  // A layout just under the limit is read (and found not to be one).
  std::filesystem::resize_file(arquivo, relatorio::kTamanhoMaximoLayout);
  try {
    c.danfe.ImprimirDANFE(&nota->NFe());
    ADD_FAILURE() << "a layout of zeros was accepted";
  } catch (const relatorio::ERelatorio& e) {
    EXPECT_EQ(std::string(e.what()).find("limite"), std::string::npos) << e.what();
  }
  // A layout given as text is held to the same limit.
  EXPECT_THROW(relatorio::TLayoutFR3::Ler(std::string(relatorio::kTamanhoMaximoLayout + 1, ' ')),
               relatorio::ERelatorio);
}

}  // namespace
}  // namespace vizu
