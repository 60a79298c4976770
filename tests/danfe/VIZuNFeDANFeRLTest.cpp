// The built-in DANFE forms through the component, checked from outside:
// pdfinfo (pages, size, title), pdffonts (embedded), pdftotext (captions,
// values, marks, page numbers), pdftotext -bbox (where the stub and the key
// box lie) and zbarimg (the key and the contingency data as Code 128).
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "DANFeRLTeste.h"
#include "danfe/VIZuNFeDANFeRLClass.h"
#include "danfe/VIZuRelatorio.h"
#include "document/fscNFe.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

using teste::CodigosDeBarrasPDF;
using teste::Executar;
using teste::LerFixturaDanfe;
using teste::TextoPDF;

// A word of pdftotext -bbox: its page (from 1), box and text.
struct TPalavra {
  int pagina;
  double xMin, yMin, xMax, yMax;
  std::string texto;
};

std::vector<TPalavra> Palavras(const std::string& pdf) {
  const std::string html = Executar("pdftotext -bbox '" + pdf + "' -");
  std::vector<TPalavra> r;
  int pagina = 0;
  std::istringstream in(html);
  std::string linha;
  const std::regex palavra(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  while (std::getline(in, linha)) {
    if (linha.find("<page ") != std::string::npos) ++pagina;
    std::smatch m;
    if (std::regex_search(linha, m, palavra)) {
      r.push_back({pagina, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]),
                   m[5]});
    }
  }
  return r;
}

std::vector<TPalavra> Achar(const std::vector<TPalavra>& ps, const std::string& texto) {
  std::vector<TPalavra> r;
  std::copy_if(ps.begin(), ps.end(), std::back_inserter(r),
               [&](const TPalavra& p) { return p.texto == texto; });
  return r;
}

int Paginas(const std::string& pdf) { return std::stoi(teste::CampoPdfInfo(pdf, "Pages")); }

class DANFeRL : public teste::TTesteDANFeRL {
 protected:
  std::string PDF(const TNFe& nfe, TfscTipoImpressao tipo, const std::string& nome) {
    danfe.SetTipoDANFE(tipo);
    danfe.SetNomeDocumento(nome);
    danfe.ImprimirDANFEPDF(&nfe);
    return danfe.ArquivoPDF();
  }

};

TEST_F(DANFeRL, RetratoDasCincoNotas) {
  struct Caso {
    const char* nota;
    int paginas;
    std::vector<std::string> presentes;
    std::vector<std::string> ausentes;
    int codigos;
  } casos[] = {
      {"autorizada", 1,
       {"DANFE", "DESTINATÁRIO / REMETENTE", "PROTOCOLO DE AUTORIZAÇÃO DE USO",
        "135230000012345", "CÁLCULO DO IMPOSTO", "3.179,25", "Nº 000001234", "SÉRIE 001",
        "fl. 1/1", "DUPLICATAS", "TRANSPORTADOR / VOLUMES TRANSPORTADOS", "DADOS ADICIONAIS",
        "RECEBEMOS DE"},
       {"CANCELADA", "DENEGADA", "NÃO ENVIADA"},
       1},
      {"homologacao", 1,
       {"NF-E NÃO ENVIADA PARA SEFAZ", "NF-e NÃO PROTOCOLADA NA SEFAZ - SEM VALOR FISCAL"},
       {"135230000012345"},
       1},
      {"cancelada", 1,
       {"NF-e CANCELADA", "PROTOCOLO DE HOMOLOGAÇÃO DE CANCELAMENTO"},
       {"PROTOCOLO DE AUTORIZAÇÃO DE USO"},
       1},
      {"contingencia-fsda", 1,
       {"DADOS DA NF-E", "DANFE em Contingência - Impresso em decorrência de problemas técnicos",
        "Motivo contingência: FALHA DE COMUNICACAO"},
       {"CANCELADA"},
       2},
      {"quarenta-itens", 2,
       {"fl. 1/2", "fl. 2/2", "CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS",
        "PRODUTO DE TESTE NUMERO 40"},
       {"CANCELADA"},
       1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nota);
    const TNFe& nfe = Carregar(c.nota);
    const std::string pdf = PDF(nfe, tiRetrato, std::string(c.nota) + "-retrato");
    EXPECT_EQ(Paginas(pdf), c.paginas);
    EXPECT_NE(teste::CampoPdfInfo(pdf, "Page size").find("(A4)"), std::string::npos);
    EXPECT_NE(teste::CampoPdfInfo(pdf, "Title").find("DANFE - Nota fiscal nº 000.00"),
              std::string::npos);
    for (const auto& f : teste::FontesPDF(pdf)) EXPECT_TRUE(f.embutida) << f.nome;
    // pdftotext keeps line breaks where the layout wraps; compare on one line.
    std::string texto = TrocarTexto(TextoPDF(pdf), "\n", " ");
    for (const auto& s : c.presentes) EXPECT_NE(texto.find(s), std::string::npos) << s;
    for (const auto& s : c.ausentes) EXPECT_EQ(texto.find(s), std::string::npos) << s;
    EXPECT_NE(texto.find(ChaveAcessoFormatada(SomenteDigitos(nfe.infNFe.ID))), std::string::npos);
    const auto codigos = CodigosDeBarrasPDF(pdf);
    const std::string chave = SomenteDigitos(nfe.infNFe.ID);
    EXPECT_NE(std::find(codigos.begin(), codigos.end(), "CODE-128:" + chave), codigos.end());
    if (c.codigos == 2) {
      const std::string dados = componente.GerarChaveContingencia(nfe);
      EXPECT_EQ(dados.size(), 36u);
      EXPECT_NE(std::find(codigos.begin(), codigos.end(), "CODE-128:" + dados), codigos.end());
    }
  }
}

// The landscape and simplified forms of the five notes: paper, embedded fonts,
// the key in text and bar code, their own number masks and marks.
TEST_F(DANFeRL, PaisagemESimplificadoDasCincoNotas) {
  for (const auto& f : teste::FixturasDanfe()) {
    SCOPED_TRACE(f.nome);
    const TNFe& nfe = Carregar(f.nome);
    const std::string chave = SomenteDigitos(nfe.infNFe.ID);
    const std::string nome = f.nome;
    for (TfscTipoImpressao tipo : {tiPaisagem, tiSimplificado}) {
      const std::string pdf = PDF(nfe, tipo, nome + (tipo == tiPaisagem ? "-p" : "-s"));
      const std::string tamanho = teste::CampoPdfInfo(pdf, "Page size");
      if (tipo == tiPaisagem) {
        EXPECT_EQ(tamanho, "842 x 595 pts (A4)");
      } else {
        EXPECT_EQ(tamanho.rfind("255 x ", 0), 0u) << tamanho;
        EXPECT_EQ(Paginas(pdf), 1);
      }
      for (const auto& fonte : teste::FontesPDF(pdf)) EXPECT_TRUE(fonte.embutida) << fonte.nome;
      const std::string texto = TrocarTexto(TextoPDF(pdf), "\n", " ");
      EXPECT_NE(texto.find(ChaveAcessoFormatada(chave)), std::string::npos);
      const auto codigos = CodigosDeBarrasPDF(pdf);
      EXPECT_NE(std::find(codigos.begin(), codigos.end(), "CODE-128:" + chave), codigos.end());
      const std::string numero = DecimalFormatadoBr(nfe.Ide.nNF, "000,000,000");
      EXPECT_NE(texto.find(tipo == tiPaisagem ? "Nº " + numero : "Número: " + numero),
                std::string::npos);
      if (nome == "autorizada") {
        EXPECT_EQ(texto.find("CANCELADA"), std::string::npos);
      }
      if (tipo == tiPaisagem) {
        EXPECT_NE(texto.find("SÉRIE 1"), std::string::npos);
        EXPECT_NE(texto.find("FL. 1/"), std::string::npos);
        // A cancelled status marks the text only: no grey box in landscape.
        const std::size_t primeira = texto.find("NF-e CANCELADA");
        if (nome == "cancelada") {
          ASSERT_NE(primeira, std::string::npos);
          EXPECT_EQ(texto.find("NF-e CANCELADA", primeira + 1), std::string::npos);
        }
      } else {
        EXPECT_NE(texto.find("DANFE Simplificado da NF-e"), std::string::npos);
        if (nome == "cancelada") {
          EXPECT_NE(texto.find("Protocolo de Homologação de Cancelamento"), std::string::npos);
        }
        if (nome == "homologacao") {
          EXPECT_NE(texto.find("HOMOLOGAÇÂO - SEM VALOR FISCAL"), std::string::npos);
        }
      }
    }
  }
}

// Options of the portrait form: the additional data growing in place of a
// continuation box, the discount column dropped when the note has none, the
// simple regime's CST caption.
TEST_F(DANFeRL, OpcoesDoRetrato) {
  TNFe& nfe = const_cast<TNFe&>(Carregar("quarenta-itens"));
  std::string texto = TrocarTexto(TextoPDF(PDF(nfe, tiRetrato, "padrao")), "\n", " ");
  EXPECT_NE(texto.find("CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES"), std::string::npos);
  EXPECT_NE(texto.find("QUANT."), std::string::npos);

  danfe.ExpandirDadosAdicionaisAuto = true;
  danfe.ImprimeDescAcrescItem = idaiComValor;
  nfe.Emit.CRT = crtSimplesNacional;
  texto = TrocarTexto(TextoPDF(PDF(nfe, tiRetrato, "opcoes")), "\n", " ");
  EXPECT_EQ(texto.find("CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES"), std::string::npos);
  EXPECT_NE(texto.find("LINHA 30 DO TEXTO ADICIONAL"), std::string::npos);
  EXPECT_NE(texto.find("QUANTIDADE"), std::string::npos);  // wider without the discount
  EXPECT_NE(texto.find("CSOSN"), std::string::npos);
}

// Item lines: both units when asked and they differ, the item's own
// additional text on a line of its own.
TEST_F(DANFeRL, LinhasDeItem) {
  const TNFe& nfe = Carregar("autorizada");
  danfe.ImprimeValor = iuComercialETributavel;
  danfe.ExibeInforAdicProduto = infSeparadamente;
  const auto palavras = Palavras(PDF(nfe, tiRetrato, "itens"));
  // Item 2: 3 UN at 33,3333 and 6 PC at 16,6667 (as many places as the
  // note holds), one under the other.
  const auto un = Achar(palavras, "16,6667");
  ASSERT_EQ(un.size(), 1u);
  const auto com = Achar(palavras, "33,3333");
  ASSERT_FALSE(com.empty());
  EXPECT_GT(un[0].yMin, com[0].yMin);
  EXPECT_EQ(Achar(palavras, "PC").size(), 1u);
  // Item 1's "COR AZUL" starts its own full-width line, left of the NCM.
  const auto cor = Achar(palavras, "COR");
  ASSERT_EQ(cor.size(), 1u);
  EXPECT_LT(cor[0].xMin, 30);
}

// Pictures and the other layouts of the header and stub: a logo (above the
// name or enlarged), a watermark, the bar-layout stub, continuous paper. The
// texts and the key's bar code stay.
TEST_F(DANFeRL, LogoMarcaDaguaECanhotoDeBarrasParaRevisao) {
  const TNFe& nfe = Carregar("autorizada");
  QImage figura(40, 30, QImage::Format_RGB32);
  figura.fill(Qt::blue);
  const std::string arquivo = pasta / "logo.png";
  ASSERT_TRUE(figura.save(QString::fromStdString(arquivo)));
  danfe.Logo = arquivo;
  danfe.MarcadAgua = arquivo;
  // For a look at them: tests/danfe/renderizar.sh writes them too.
  if (const char* saida = std::getenv("VIZU_DANFE_SAIDA")) danfe.SetPathPDF(saida);
  struct Caso {
    bool logoEmCima, expande, continuo;
    TPosReciboLayout canhoto;
  } casos[] = {{false, false, false, prlBarra},
               {true, false, false, prlPadrao},
               {false, true, true, prlPadrao}};
  int n = 0;
  for (const auto& c : casos) {
    danfe.LogoemCima = c.logoEmCima;
    danfe.ExpandeLogoMarca = c.expande;
    danfe.FormularioContinuo = c.continuo;
    danfe.PosCanhotoLayout = c.canhoto;
    for (TfscTipoImpressao tipo : {tiRetrato, tiPaisagem, tiSimplificado}) {
      SCOPED_TRACE(n);
      const std::string pdf = PDF(nfe, tipo, "figuras" + std::to_string(n++));
      const std::string texto = TrocarTexto(TextoPDF(pdf), "\n", " ");
      EXPECT_NE(texto.find(ChaveAcessoFormatada(SomenteDigitos(nfe.infNFe.ID))), std::string::npos);
      const auto codigos = CodigosDeBarrasPDF(pdf);
      EXPECT_FALSE(codigos.empty());
    }
  }
}

TEST_F(DANFeRL, CanhotoLateralNaPaisagem) {
  const TNFe& nfe = Carregar("quarenta-itens");
  for (TPosRecibo pos : {prCabecalho, prRodape}) {
    danfe.PosCanhoto = pos;
    const auto palavras = Palavras(PDF(nfe, tiPaisagem, pos == prRodape ? "lat-d" : "lat-e"));
    const auto recebemos = Achar(palavras, "RECEBEMOS");
    ASSERT_EQ(recebemos.size(), 1u);
    EXPECT_EQ(recebemos[0].pagina, 1);
    if (pos == prCabecalho) {
      EXPECT_LT(recebemos[0].xMax, 60);
    } else {
      EXPECT_GT(recebemos[0].xMin, 780);
    }
  }
}

TEST_F(DANFeRL, CanhotoSoNaPrimeiraPaginaEChaveNaDireitaDoCabecalho) {
  const TNFe& nfe = Carregar("quarenta-itens");
  const auto palavras = Palavras(PDF(nfe, tiRetrato, "bbox"));
  // The stub's sentence starts with "RECEBEMOS": on page 1, at its top.
  const auto recebemos = Achar(palavras, "RECEBEMOS");
  ASSERT_EQ(recebemos.size(), 1u);
  EXPECT_EQ(recebemos[0].pagina, 1);
  EXPECT_LT(recebemos[0].yMin, 60);
  // "CHAVE DE ACESSO" in the header's right part (x beyond 429 of 742
  // layout pixels, i.e. past 56 % of the page) on both pages.
  const auto chave = Achar(palavras, "CHAVE");
  ASSERT_EQ(chave.size(), 2u);
  for (const auto& p : chave) EXPECT_GT(p.xMin, 595.0 * 0.56) << p.pagina;
  // With the stub at the foot it moves below the additional data.
  danfe.PosCanhoto = prRodape;
  const auto rodape = Achar(Palavras(PDF(nfe, tiRetrato, "rodape")), "RECEBEMOS");
  ASSERT_EQ(rodape.size(), 1u);
  EXPECT_EQ(rodape[0].pagina, 1);
  EXPECT_GT(rodape[0].yMin, 700);
}

TEST_F(DANFeRL, TresNotasNumTrabalhoCadaUmaDaPaginaUm) {
  for (const char* n : {"autorizada", "quarenta-itens", "cancelada"}) Carregar(n);
  std::vector<relatorio::TPaginaRelatorio> paginas;
  std::string pdf;
  danfe.Impressao = [&](const relatorio::TTrabalhoRelatorio& t) {
    paginas = t.Paginar();
    pdf = pasta / "trabalho.pdf";
    t.GravarPDF(pdf);
  };
  danfe.ImprimirDANFE(nullptr);
  ASSERT_EQ(paginas.size(), 4u);
  const int documentos[] = {0, 1, 1, 2};
  const int numeros[] = {1, 1, 2, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(paginas[k].documento, documentos[k]);
    EXPECT_EQ(paginas[k].bandas.at(0).contexto.pagina, numeros[k]);
  }
  const std::string texto = TextoPDF(pdf);
  EXPECT_NE(texto.find("fl. 1/1"), std::string::npos);
  EXPECT_NE(texto.find("fl. 2/2"), std::string::npos);
  // Nothing to print does nothing.
  componente.NotasFiscais().Clear();
  paginas.clear();
  danfe.ImprimirDANFE(nullptr);
  EXPECT_TRUE(paginas.empty());
}

// With VIZU_DANFE_SAIDA naming a folder, every fixture is written there in
// every form (tests/danfe/renderizar.sh turns them into PNG pages).
TEST_F(DANFeRL, GravaTodasAsFormasParaRevisao) {
  const char* saida = std::getenv("VIZU_DANFE_SAIDA");
  if (!saida || !*saida) GTEST_SKIP() << "VIZU_DANFE_SAIDA not set";
  danfe.SetPathPDF(saida);
  const std::pair<TfscTipoImpressao, const char*> formas[] = {
      {tiRetrato, "retrato"}, {tiPaisagem, "paisagem"}, {tiSimplificado, "simplificado"}};
  for (const auto& f : teste::FixturasDanfe()) {
    const TNFe& nfe = Carregar(f.nome);
    for (const auto& [tipo, nome] : formas) PDF(nfe, tipo, std::string(f.nome) + "-" + nome);
  }
}

}  // namespace
}  // namespace vizu
