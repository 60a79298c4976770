// The layout-file DANFE component: the 18 datasets of the five fixture notes
// against golden JSON dumps, PDFs of each fixture checked with poppler and
// zbar, the layout and component checks with their messages, and the fill
// rules of the datasets (tables of cases from the rules).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FixturasDanfe.h"
#include "PDFTeste.h"
#include "danfe/VIZuLayoutsPadrao.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "document/NFeTestFixtures.h"
#include "document/fscNFe.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

using relatorio::TConjuntoDados;
using teste::TPastaTemporaria;

// The shipped portrait layout, handed over as layout text.
std::string LayoutRetrato() { return std::string(relatorio::LayoutPadrao("DANFeRetrato.fr3")); }

// The golden dumps are read from, and when regenerating written back to, the source tree under
// tests/danfe/golden, one JSON file per fixture name.
std::string Golden(const std::string& nome) {
  return std::string(VIZU_TEST_SOURCE_DIR) + "/tests/danfe/golden/" + nome + ".json";
}

// A component linked to an NF-e component, printing with the given layout;
// previews and prints are recorded, never shown.
struct ComponenteComLayout {
  TVIZuNFe nfe;
  TVIZuNFeDANFEFR danfe;
  // Bumped by the engine callbacks installed in the constructor, so a test can count previews and
  // prints without any window or printer being used.
  int visualizacoes = 0;
  int impressoes = 0;
  // Page count of the last previewed job, taken from the job passed to Visualizar.
  int paginasVistas = 0;
  // The callbacks capture this, so counts always land in the object that installed them; the
  // component is linked to the NF-e component before its layout is set.
  explicit ComponenteComLayout(const std::string& layout = LayoutRetrato()) {
    danfe.SetVIZuNFe(&nfe);
    danfe.SetFastFile(layout);
    danfe.Engine().Visualizar = [this](const relatorio::TTrabalhoRelatorio& r) {
      ++visualizacoes;
      paginasVistas = r.TotalPaginas();
    };
    danfe.Engine().Imprimir = [this](const relatorio::TTrabalhoRelatorio&) { ++impressoes; };
  }
  // Uses EXPECT rather than ASSERT so a failed load is reported and the test goes on; returns the
  // last note in the collection, which is the one just loaded, and repeated calls add notes rather
  // than replacing them.
  TNFe& Carregar(const std::string& fixtura) {
    EXPECT_TRUE(nfe.NotasFiscais().LoadFromFile(teste::CaminhoFixturaDanfe(fixtura)));
    return nfe.NotasFiscais().Items(nfe.NotasFiscais().Count() - 1)->NFe();
  }
  const TConjuntoDados& Dados(const char* nome) { return danfe.Engine().Conjuntos()[nome]; }
  // Reads one field of one row (the first by default) of a named dataset and turns its value into
  // text, so tests compare fill results as strings.
  std::string Texto(const char* conjunto, const char* campo, int linha = 0) {
    return relatorio::TextoDoValor(Dados(conjunto).Valor(linha, campo));
  }
};

// Each fixture gets a fresh component; all datasets are serialised to JSON with an indent of 1
// plus a trailing newline and compared byte for byte with the stored dump.
TEST(DANFEFR, DatasetsOfTheFixturesMatchTheGoldenDumps) {
  // With the variable set, each golden file is rewritten before the comparison, so that run passes
  // by construction; binary mode keeps the newline untranslated on every platform.
  const bool atualizar = std::getenv("VIZU_ATUALIZAR_GOLDEN") != nullptr;
  for (const auto& f : teste::FixturasDanfe()) {
    ComponenteComLayout c;
    c.Carregar(f.nome);
    // The dump is taken only after PreparedReport returned a report, so a fixture that cannot be
    // prepared fails here with its name.
    ASSERT_NE(c.danfe.PreparedReport(), nullptr) << f.nome;
    const std::string dump = c.danfe.Engine().Conjuntos().ParaJson().dump(1) + "\n";
    if (atualizar) std::ofstream(Golden(f.nome), std::ios::binary) << dump;
    EXPECT_EQ(dump, teste::LerArquivo(Golden(f.nome))) << f.nome;
  }
}

// Splits a string into blocks of four joined by single spaces; the last block may be shorter, e.g.
// "123456789" gives "1234 5678 9", matching how the access key is printed.
std::string EmGruposDeQuatro(const std::string& d) {
  std::string r;
  for (std::size_t i = 0; i < d.size(); i += 4) r += (i ? " " : "") + d.substr(i, 4);
  return r;
}

// Every fixture is exported to PDF and the file is then read back with outside tools: metadata,
// page count, embedded fonts, text and barcodes.
TEST(DANFEFR, PdfOfEachFixturePassesTheOutsideChecks) {
  struct Caso {
    const char* fixtura;
    const char* numero;
    const char* valor;  // the note's total, pt-BR
    bool contingencia;
  };
  for (const Caso& caso : {Caso{"autorizada", "000.001.234", "3.179,25", false},
                           Caso{"homologacao", "000.000.077", "3.179,25", false},
                           Caso{"cancelada", "000.001.235", "3.179,25", false},
                           Caso{"contingencia-fsda", "000.001.236", "3.179,25", true},
                           Caso{"quarenta-itens", "000.001.237", "10.118,80", false}}) {
    SCOPED_TRACE(caso.fixtura);
    TPastaTemporaria pasta;
    ComponenteComLayout c;
    TNFe& nfe = c.Carregar(caso.fixtura);
    // The target folder has two levels that do not exist yet, so the PDF export must create them.
    c.danfe.SetPathPDF(pasta / "novas/pdf");
    c.danfe.ImprimirDANFEPDF();
    // Dropping the first three characters of the ID leaves the bare access key, which both names
    // the file and is encoded in the main barcode.
    const std::string chave = nfe.infNFe.ID.substr(3);
    const std::string arquivo = pasta / ("novas/pdf/" + chave + "-nfe.pdf");
    EXPECT_EQ(c.danfe.ArquivoPDF(), arquivo);
    ASSERT_TRUE(std::filesystem::exists(arquivo));

    EXPECT_NE(teste::CampoPdfInfo(arquivo, "Page size").find("(A4)"), std::string::npos);
    EXPECT_EQ(teste::CampoPdfInfo(arquivo, "Title"), "Nota Fiscal Eletrônica");
    EXPECT_EQ(teste::CampoPdfInfo(arquivo, "Author"), c.danfe.Sistema);
    const int paginas = std::atoi(teste::CampoPdfInfo(arquivo, "Pages").c_str());
    EXPECT_EQ(paginas, c.danfe.Engine().Relatorio().TotalPaginas());
    // Only the forty-item fixture is expected to run past one page; every other fixture must fit
    // on one.
    EXPECT_EQ(paginas > 1, std::string(caso.fixtura) == "quarenta-itens");
    for (const auto& fonte : teste::FontesPDF(arquivo)) EXPECT_TRUE(fonte.embutida) << fonte.nome;

    const std::string texto = teste::TextoPDF(arquivo);
    // Looks for the grouped key, the formatted number, the series and the total in pt-BR form in
    // the extracted text.
    for (const std::string& t : {EmGruposDeQuatro(chave), std::string("Nº ") + caso.numero,
                                 std::string("SÉRIE 1"), std::string(caso.valor)})
      EXPECT_NE(texto.find(t), std::string::npos) << t;

    const auto codigos = teste::CodigosDeBarrasPDF(arquivo);
    std::vector<std::string> esperados = {"CODE-128:" + chave};
    // A contingency note must carry its contingency key as a second CODE-128 barcode beside the
    // access key.
    if (caso.contingencia) esperados.push_back("CODE-128:" + c.nfe.GerarChaveContingencia(nfe));
    for (const auto& e : esperados) {
      EXPECT_NE(std::find(codigos.begin(), codigos.end(), e), codigos.end()) << e;
    }
    if (caso.contingencia) {
      // "CODE-128:" is 9 characters, so this checks that the contingency key is 36 characters
      // long.
      EXPECT_EQ(esperados[1].size(), 9u + 36u);
    }
  }
}

TEST(DANFEFR, LayoutChecksComeFirstWithTheirMessages) {
  TPastaTemporaria pasta;
  struct Caso {
    std::string layout;
    std::string mensagem;
  };
  // A path with an upper-case extension that is never created, so the file check fails.
  const std::string falta = pasta / "falta.FR3";
  for (const Caso& caso :
       {Caso{"", "Caminho do arquivo de impressão do DANFE não assinalado."},
        Caso{"   ", "Caminho do arquivo de impressão do DANFE não assinalado."},
        Caso{falta, "Caminho do arquivo de impressão do DANFE \"" + falta + "\" inválido."}}) {
    TVIZuNFeDANFEFR danfe;  // no NF-e component: the layout is looked at first
    danfe.SetFastFile(caso.layout);
    TNFe nfe;
    teste::PreencherNFeMinima(nfe);
    try {
      // Reaching this line means no exception was raised, which is recorded as a failure for that
      // layout.
      danfe.ImprimirDANFE(&nfe);
      ADD_FAILURE() << caso.layout;
    } catch (const EVIZuNFeDANFEFR& e) {
      EXPECT_EQ(e.what(), caso.mensagem);
    }
  }
  // A name of another extension is layout text: the reader's error reaches
  // the caller.
  for (const std::string& texto : {pasta / "nota.xml", std::string("<NFe/>")}) {
    TVIZuNFeDANFEFR danfe;
    danfe.SetFastFile(texto);
    TNFe nfe;
    teste::PreencherNFeMinima(nfe);
    try {
      danfe.ImprimirDANFE(&nfe);
      ADD_FAILURE() << texto;
    } catch (const relatorio::ERelatorio& e) {
      // rfind with position 0 returns 0 only when the message starts with the prefix, so this is a
      // starts-with check.
      EXPECT_EQ(std::string(e.what()).rfind("Layout de relatório inválido: ", 0), 0u) << e.what();
    }
  }
  TVIZuNFeDANFEFR danfe;
  danfe.SetFastFile("  ");
  // For a blank layout PreparedReport returns null rather than raising.
  EXPECT_EQ(danfe.PreparedReport(), nullptr);
  // A file whose extension is upper-case ".FR3" loads whatever the case.
  teste::GravarArquivo(pasta / "danfe.FR3", LayoutRetrato());
  // The layout is given as a path ending in upper-case ".FR3"; one preview shows it loaded.
  ComponenteComLayout c(pasta / "danfe.FR3");
  c.Carregar("autorizada");
  c.danfe.ImprimirDANFE();
  EXPECT_EQ(c.visualizacoes, 1);
}

TEST(DANFEFR, JobsOverTheCollection) {
  TVIZuNFeDANFEFR solto;
  solto.SetFastFile(LayoutRetrato());
  try {
    // With a valid layout but no NF-e component linked, printing the collection raises with this
    // message.
    solto.ImprimirDANFE();
    FAIL();
  } catch (const EVIZuNFeDANFEFR& e) {
    EXPECT_STREQ(e.what(), "Propriedade VIZuNFe não assinalada.");
  }

  ComponenteComLayout c;
  c.danfe.ImprimirDANFE();  // empty collection: nothing printed, no error
  EXPECT_EQ(c.visualizacoes, 0);
  // No notes means no prepared report either.
  EXPECT_EQ(c.danfe.PreparedReport(), nullptr);
  c.Carregar("autorizada");
  c.Carregar("cancelada");
  TNFe& terceira = c.Carregar("quarenta-itens");
  // Three notes in the collection give a single preview whose report holds three documents, and
  // the pages seen match the report's total.
  c.danfe.ImprimirDANFE();
  EXPECT_EQ(c.visualizacoes, 1);
  const auto& docs = c.danfe.Engine().Relatorio().Documentos();
  ASSERT_EQ(docs.size(), 3u);
  EXPECT_EQ(c.paginasVistas, c.danfe.Engine().Relatorio().TotalPaginas());
  // With the preview turned off the single-note call goes to Imprimir instead of Visualizar.
  c.danfe.MostraPreview = false;
  c.danfe.ImprimirDANFE(&terceira);
  EXPECT_EQ(c.impressoes, 1);

  TPastaTemporaria pasta;
  c.danfe.SetPathPDF(pasta.Caminho());
  c.danfe.ImprimirDANFEPDF();
  // The collection's PDF is named after the key of the third, last-loaded note, with "-nfe.pdf"
  // appended, in the folder set by SetPathPDF.
  EXPECT_EQ(c.danfe.ArquivoPDF(), pasta / (terceira.infNFe.ID.substr(3) + "-nfe.pdf"));
  EXPECT_EQ(teste::CampoPdfInfo(c.danfe.ArquivoPDF(), "Pages"),
            std::to_string(c.danfe.Engine().Relatorio().TotalPaginas()));
  // A document name replaces the key-based file name; ".pdf" is still appended.
  c.danfe.SetNomeDocumento("minha-nota");
  c.danfe.ImprimirDANFEPDF(&terceira);
  EXPECT_EQ(c.danfe.ArquivoPDF(), pasta / "minha-nota.pdf");
  EXPECT_TRUE(std::filesystem::exists(pasta / "minha-nota.pdf"));

  std::ostringstream fluxo;
  // The stream overload writes the PDF into the stream and leaves ArquivoPDF as the previous file
  // export set it.
  c.danfe.ImprimirDANFEPDF(fluxo, &terceira);
  EXPECT_EQ(fluxo.str().rfind("%PDF-", 0), 0u);
  EXPECT_EQ(c.danfe.ArquivoPDF(), pasta / "minha-nota.pdf");  // unchanged by a stream

  // A failed preparation leaves ArquivoPDF empty.
  ComponenteComLayout vazio;
  vazio.danfe.SetPathPDF(pasta.Caminho());
  vazio.danfe.ImprimirDANFEPDF();
  EXPECT_EQ(vazio.danfe.ArquivoPDF(), "");
}

TEST(DANFEFR, TheCurrentDocumentNeverOutlivesItsNote) {
  ComponenteComLayout c;
  c.Carregar("autorizada");
  c.danfe.ImprimirDANFE();
  // After printing from the collection the engine holds a pointer to the collection's own note.
  EXPECT_EQ(c.danfe.Engine().NFe(), &c.nfe.NotasFiscais().Items(0)->NFe());
  c.nfe.NotasFiscais().Clear();  // the note and its document are freed
  // Once the collection is cleared the engine's pointer reads null.
  EXPECT_EQ(c.danfe.Engine().NFe(), nullptr);
  c.danfe.Engine().CarregaDadosNFe();  // fills what it can without one
  // Parametros still gets its single row without a note, while Identificacao, which needs a note,
  // stays empty.
  EXPECT_EQ(c.Dados("Parametros").Linhas(), 1);
  EXPECT_EQ(c.Dados("Identificacao").Linhas(), 0);
  {
    // A note owned by the caller, destroyed at the end of this block right after printing.
    TNFe solta;
    teste::PreencherNFeMinima(solta);
    c.danfe.ImprimirDANFE(&solta);
  }
  // The engine must not keep the caller's note, which no longer exists here.
  EXPECT_EQ(c.danfe.Engine().NFe(), nullptr);  // a caller's document is not kept
}

TEST(DANFEFR, MarginsGreaterThanZeroReplaceTheLayoutsOnly) {
  // A layout page of known margins (millimetres).
  ComponenteComLayout c(
      "<TfrxReport><TfrxReportPage PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"6\" "
      "RightMargin=\"5.1\" TopMargin=\"8\" BottomMargin=\"9\"/></TfrxReport>");
  // Every margin set to 0 means keep the layout's own margins.
  TNFe& nfe = c.Carregar("autorizada");
  c.danfe.SetMargemSuperior(0);
  c.danfe.SetMargemInferior(0);
  c.danfe.SetMargemEsquerda(0);
  c.danfe.SetMargemDireita(0);
  c.danfe.ImprimirDANFE(&nfe);
  // Margins are read from the first document of the prepared report.
  relatorio::TMargens m = c.danfe.Engine().Relatorio().Documentos()[0].margens;
  EXPECT_EQ(m.Superior, 8);
  EXPECT_EQ(m.Inferior, 9);
  // 5.1 is compared exactly: the layout's value must come through unchanged.
  EXPECT_EQ(m.Direita, 5.1);
  c.danfe.SetMargemDireita(12.5);
  c.danfe.ImprimirDANFE(&nfe);
  m = c.danfe.Engine().Relatorio().Documentos()[0].margens;
  // A positive right margin replaces only that side; the left margin, still 0 on the component,
  // keeps the layout's 6.
  EXPECT_EQ(m.Direita, 12.5);
  EXPECT_EQ(m.Esquerda, 6);
}

TEST(DANFEFR, AShippedLayoutGivesWayToItsSiblingOfTheTypeAskedFor) {
  TPastaTemporaria pasta;
  // The shipped layouts are installed side by side in the folder, and a copy of the portrait
  // layout is saved under a name that is not shipped.
  relatorio::InstalarLayoutsPadrao(pasta.Caminho());
  teste::GravarArquivo(pasta / "proprio.fr3", LayoutRetrato());
  struct Caso {
    std::string arquivo;
    TfscTipoImpressao tipo;
    bool paisagem;
  };
  // Portrait file with landscape type becomes landscape; landscape file with portrait type becomes
  // portrait; NFC-e type keeps the named landscape file; the unshipped copy stays portrait
  // whatever type is asked for.
  for (const Caso& caso : {Caso{"DANFeRetrato.fr3", tiRetrato, false}, Caso{"DANFeRetrato.fr3", tiPaisagem, true},
                           Caso{"DANFePaisagem.fr3", tiRetrato, false}, Caso{"DANFePaisagem.fr3", tiNFCe, true},
                           Caso{"proprio.fr3", tiPaisagem, false}}) {
    SCOPED_TRACE(caso.arquivo + " " + std::to_string(caso.tipo));
    ComponenteComLayout c(pasta / caso.arquivo);
    TNFe& nfe = c.Carregar("autorizada");
    c.danfe.SetTipoDANFE(caso.tipo);
    c.danfe.ImprimirDANFE(&nfe);
    ASSERT_FALSE(c.danfe.Engine().Relatorio().Documentos().empty());
    EXPECT_EQ(c.danfe.Engine().Relatorio().Documentos()[0].orientacao == relatorio::TOrientacao::Paisagem,
              caso.paisagem);
  }
  // Without the sibling beside it the file named is used.
  std::filesystem::remove(pasta / "DANFePaisagem.fr3");
  // With the landscape sibling removed, asking for landscape from the portrait file still gives a
  // portrait document.
  ComponenteComLayout c(pasta / "DANFeRetrato.fr3");
  TNFe& nfe = c.Carregar("autorizada");
  c.danfe.SetTipoDANFE(tiPaisagem);
  c.danfe.ImprimirDANFE(&nfe);
  EXPECT_EQ(c.danfe.Engine().Relatorio().Documentos()[0].orientacao, relatorio::TOrientacao::Retrato);
}

TEST(DANFEFR, ConsumerNoteGetsItsQrCodeFromTheBeforePrintHandler) {
  TPastaTemporaria pasta;
  // Uses the shipped simplified layout, handed over as text, and the note is switched to model 65
  // below.
  ComponenteComLayout c(std::string(relatorio::LayoutPadrao("DANFeSimplificado.fr3")));
  TNFe& nfe = c.Carregar("autorizada");
  nfe.Ide.modelo = 65;
  nfe.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + nfe.infNFe.ID.substr(3) + "|2|1|1|ABC";
  c.danfe.SetPathPDF(pasta.Caminho());
  c.danfe.ImprimirDANFEPDF(&nfe);
  const auto codigos = teste::CodigosDeBarrasPDF(c.danfe.ArquivoPDF());
  // The PDF must carry a QR code whose text is exactly the qrCode string set on the note, and
  // preparing that layout must raise no layout warning.
  EXPECT_NE(std::find(codigos.begin(), codigos.end(), "QR-Code:" + nfe.infNFeSupl.qrCode), codigos.end());
  EXPECT_TRUE(c.danfe.Engine().AvisosLayout().empty());
}

TEST(DANFEFR, LayoutWarningsGoToTheLogOnce) {
  // A layout with a TfrxRichView, an object the engine does not interpret.
  ComponenteComLayout c(
      "<TfrxReport><TfrxReportPage><TfrxReportTitle Name=\"T\" Height=\"20\"><TfrxRichView Name=\"R\"/>"
      "</TfrxReportTitle></TfrxReportPage></TfrxReport>");
  std::vector<std::string> log;
  // Collects every log line sent through the NF-e component; the bool flag is left untouched.
  c.nfe.OnGerarLog = [&log](const std::string& linha, bool&) { log.push_back(linha); };
  TNFe& nfe = c.Carregar("autorizada");
  c.danfe.ImprimirDANFE(&nfe);
  c.danfe.ImprimirDANFE(&nfe);
  // Printing twice logs the warning only once, with the "Layout de relatório: " prefix.
  EXPECT_EQ(log, std::vector<std::string>{"Layout de relatório: Objeto não interpretado: TfrxRichView"});
  // The engine's own list keeps the warning without the prefix.
  EXPECT_EQ(c.danfe.Engine().AvisosLayout(), std::vector<std::string>{"Objeto não interpretado: TfrxRichView"});
}

TEST(DANFEFR, CancelledPrintingAndTheStatusLine) {
  ComponenteComLayout c;
  TNFe& nfe = c.Carregar("autorizada");
  c.danfe.ImprimirDANFECancelado(&nfe);
  // ImprimirDANFECancelado raises Cancelada only for its own print; afterwards the flag is back to
  // false.
  EXPECT_FALSE(c.danfe.Cancelada);
  EXPECT_EQ(c.Texto("Parametros", "Mensagem0"), "NFe Cancelada\n\r");
  // A print forced as cancelled labels the protocol box as the cancellation protocol.
  EXPECT_EQ(c.Texto("Parametros", "Contingencia_Descricao"), "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO");
  // The flag is cleared also when printing raises.
  c.danfe.SetFastFile("");
  // A blank layout makes the cancelled print raise, and the flag is still cleared afterwards.
  EXPECT_THROW(c.danfe.ImprimirDANFECancelado(&nfe), EVIZuNFeDANFEFR);
  EXPECT_FALSE(c.danfe.Cancelada);
  c.danfe.SetFastFile(LayoutRetrato());

  // Stored protocol 135 in production: cancelled, but an authorisation box.
  nfe.procNFe.cStat = 135;
  c.danfe.ImprimirDANFE(&nfe);
  EXPECT_EQ(c.Texto("Parametros", "Mensagem0"), "NFe Cancelada\n\r");
  EXPECT_EQ(c.Texto("Parametros", "Contingencia_Descricao"), "PROTOCOLO DE AUTORIZAÇÃO DE USO");

  // Homologation in contingency, cancelled: the long text is cut at 60.
  nfe.Ide.tpAmb = taHomologacao;
  nfe.Ide.tpEmis = teContingencia;
  c.danfe.MarcaDaguaMSG = "MARCA";
  c.danfe.ImprimirDANFE(&nfe);
  const std::string longa = "NFe sem Valor Fiscal - HOMOLOGAÇÃO \n\rNFe em Contingência - CANCELADA";
  // In homologation and contingency both messages are joined and the result is cut to 60
  // characters by TextoDeCampoAnsi; MarcaDaguaMSG does not appear in this text.
  EXPECT_EQ(c.Texto("Parametros", "Mensagem0"), relatorio::TextoDeCampoAnsi(longa, 60));
  // In contingency the contingency ID field carries 36 characters, and the authenticity text is
  // left empty.
  EXPECT_EQ(c.Texto("Parametros", "Contingencia_ID").size(), 36u);
  EXPECT_EQ(c.Texto("Parametros", "ConsultaAutenticidade"), "");
  // Normal emission in homologation, cancelled: the test mark and the
  // cancellation both.
  nfe.Ide.tpEmis = teNormal;
  c.danfe.ImprimirDANFE(&nfe);
  // Normal emission in homologation, cancelled, gives three lines: the test notice, the
  // cancellation and MarcaDaguaMSG.
  EXPECT_EQ(c.Texto("Parametros", "Mensagem0"), "NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\rNFe Cancelada\n\rMARCA");
  nfe.procNFe.cStat = 100;
  c.danfe.ImprimirDANFE(&nfe);
  // With status 100 the cancellation line drops and only the test notice and the watermark text
  // remain.
  EXPECT_EQ(c.Texto("Parametros", "Mensagem0"), "NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\rMARCA");
}

TEST(DANFEFR, ProtocolGivenByTheCaller) {
  ComponenteComLayout c;
  TNFe nfe;
  teste::PreencherNFeMinima(nfe);
  nfe.infNFe.ID = "NFe35230911222333000181550010000001231123456781";
  c.danfe.ImprimirDANFE(&nfe);
  // A note with no protocol and none given by the caller is marked as not authorised, with both
  // protocol fields null.
  EXPECT_EQ(c.Texto("Parametros", "Contingencia_Valor"), "NFe sem Autorização de Uso da SEFAZ");
  EXPECT_TRUE(c.Dados("Parametros").Nulo("nProt"));
  EXPECT_TRUE(c.Dados("Parametros").Nulo("dhRecbto"));
  // The caller's protocol is split at " - ": the part before it becomes nProt and the part after
  // it is parsed as a day/month/year date and time.
  c.danfe.Protocolo = "135230000099999 - 16/09/2023 14:06:10";
  c.danfe.ImprimirDANFE(&nfe);
  EXPECT_EQ(c.Texto("Parametros", "nProt"), "135230000099999");
  const auto& dh = std::get<relatorio::TDataHoraCampo>(c.Dados("Parametros").Valor(0, "dhRecbto"));
  EXPECT_EQ(dh.valor, EncodeDateTime(2023, 9, 16, 14, 6, 10));
  c.danfe.Protocolo = "135230000099999 - 2023-09-16";
  c.danfe.ImprimirDANFE(&nfe);
  // A date in any other form leaves dhRecbto as a date-time field of value 0, not a null field.
  EXPECT_EQ(std::get<relatorio::TDataHoraCampo>(c.Dados("Parametros").Valor(0, "dhRecbto")).valor, 0);
}

// The printing time ([Date] [Time] of the layout) is the issuer's state's,
// as the note's times are, on a computer kept at UTC too (the test runs
// again under TZ=UTC, where 22:30 of 31 December in São Paulo is already
// 01:30 of the next year).
TEST(DANFEFR, PrintingTimeIsTheIssuersStates) {
  const TDateTime sp = EncodeDateTime(2026, 12, 31, 22, 30, 0, 0);
  // The fake clock reads local system time: on a system with zero minutes to UTC it is sp plus 180
  // minutes, the 01:30 reading of the same instant as 22:30 in São Paulo.
  const TDateTime relogio = IncMinute(sp, 180 - MinutosAteUTC(FusoHorarioSistema()));
  DefinirRelogio([relogio] { return relogio; });
  // Its destructor restores the real clock and the default global time zone on any exit from the
  // test, early returns included.
  struct TRestaurar {
    ~TRestaurar() {
      DefinirRelogio({});
      DefinirFusoHorarioGlobal(TTimeZoneConf{});
    }
  } restaurar;
  ComponenteComLayout c;
  c.nfe.Configuracoes().WebServices().SetUF("SP");
  // The issuer's state and the detection mode decide the time zone used for the printing time.
  c.nfe.Configuracoes().WebServices().TimeZoneConf.SetModoDeteccao(tzFSC);
  c.danfe.Usuario = "ANA";
  std::string texto;
  TPastaTemporaria pasta;
  // Replaces the counting preview callback: the job is saved as PDF and its text kept for the
  // checks below.
  c.danfe.Engine().Visualizar = [&](const relatorio::TTrabalhoRelatorio& r) {
    r.GravarPDF(pasta / "danfe.pdf");
    texto = teste::TextoPDF(pasta / "danfe.pdf");
  };
  c.danfe.ImprimirDANFE(&c.Carregar("autorizada"));
  EXPECT_NE(texto.find("31/12/2026 22:30"), std::string::npos) << texto;
  // The next day's date must not appear, showing the system's UTC reading was not printed.
  EXPECT_EQ(texto.find("01/01/2027"), std::string::npos) << texto;
}

TEST(DANFEFR, LogoFromFileOrBytesAndAMissingFilePrintsWithoutLogo) {
  TPastaTemporaria pasta;
  ComponenteComLayout c;
  TNFe& nfe = c.Carregar("autorizada");
  const std::string png = teste::PngDeTeste(30, 10);
  ASSERT_FALSE(png.empty());
  teste::GravarArquivo(pasta / "logo.png", png);
  c.danfe.Logo = pasta / "logo.png";
  c.danfe.ImprimirDANFE(&nfe);
  // A logo given as a file path is loaded and LogoCarregado holds the file's bytes.
  EXPECT_EQ(std::get<relatorio::TBytesCampo>(c.Dados("Parametros").Valor(0, "LogoCarregado")).bytes, png);
  c.danfe.Logo = png;  // handed over as data
  c.danfe.ImprimirDANFE(&nfe);
  // Bytes handed over directly give the same LogoCarregado content as the file did.
  EXPECT_EQ(std::get<relatorio::TBytesCampo>(c.Dados("Parametros").Valor(0, "LogoCarregado")).bytes, png);
  // A missing file: the name stays in Imagem, its bytes draw nothing, and
  // the note prints all the same.
  const std::string faltando = pasta / "nao-existe.png";
  c.danfe.Logo = faltando;
  const int antes = c.visualizacoes;
  c.danfe.ImprimirDANFE(&nfe);
  EXPECT_EQ(c.visualizacoes, antes + 1);
  EXPECT_EQ(c.Texto("Parametros", "Imagem"), faltando);
  // For a missing file both fields hold the path text itself, which draws no image, and a preview
  // still takes place.
  EXPECT_EQ(std::get<relatorio::TBytesCampo>(c.Dados("Parametros").Valor(0, "LogoCarregado")).bytes, faltando);
  std::ostringstream pdf;
  c.danfe.ImprimirDANFEPDF(pdf, &nfe);
  // The PDF is still produced and of ordinary size with the unusable logo.
  EXPECT_GT(pdf.str().size(), 1000u);
}

TEST(DANFEFR, MunicipalityNames) {
  struct Caso {
    const char* entrada;
    const char* saida;
  };
  // Upper-case with accents removed; dots, commas and brackets are dropped; hyphens and
  // apostrophes stay; a character with no plain letter becomes one space each, so "Æß×ºª" gives
  // five spaces and the five Greek letters plus the space give six before the "2".
  for (const Caso& c : {Caso{"São Paulo", "SAO PAULO"}, Caso{"Sta. Bárbara d'Oeste", "STA BARBARA D'OESTE"},
                        Caso{"Mogi-Mirim (SP)", "MOGI-MIRIM SP"}, Caso{".Itu", "ITU"}, Caso{",Ubá", "UBA"},
                        Caso{"Ñandú ÿ", "NANDU Y"}, Caso{"Æß×ºª", "     "}, Caso{"Αθήνα 2", "      2"}})
    EXPECT_EQ(NormalizarNomeMunicipio(c.entrada), c.saida) << c.entrada;
}

TEST(DANFEFR, IdentificationAndPartiesFills) {
  ComponenteComLayout c;
  TNFe nfe;
  teste::PreencherNFeMinima(nfe);
  nfe.Ide.cNF = 1234;
  nfe.Ide.nNF = 1234;
  nfe.Ide.verProc = "VIZu 1.0 beta";
  nfe.Dest.idEstrangeiro = "AB123";
  nfe.Dest.xNome = "JOSÉ Ωmega";
  nfe.Retirada.xNome = "SEM RUA";
  nfe.Ide.dSaiEnt = EncodeDateTime(2023, 9, 17, 0, 0, 0);
  nfe.infNFe.ID = "NFe35230911222333000181550010000012341000012345";
  c.danfe.ImprimirDANFE(&nfe);
  EXPECT_EQ(c.Texto("Identificacao", "cNF"), "1234");
  // The nine-digit number is printed in groups of three separated by dots.
  EXPECT_EQ(c.Texto("Identificacao", "NNF"), "000.001.234");
  // Only "VIZu 1" of the version text reaches the dataset.
  EXPECT_EQ(c.Texto("Identificacao", "VerProc"), "VIZu 1");
  EXPECT_EQ(c.Texto("Identificacao", "HoraSaida"), "");  // midnight
  EXPECT_EQ(c.Texto("Identificacao", "DSaiEnt"), "17/09/2023");
  // A foreign buyer's identifier fills the CNPJ/CPF field.
  EXPECT_EQ(c.Texto("Destinatario", "CNPJCPF"), "AB123");
  EXPECT_EQ(c.Texto("Destinatario", "XNome"), "JOSÉ mega");  // Ω is not in the ANSI code page
  // A pickup place with only a name yields no row, and with nothing set neither does the delivery
  // place.
  EXPECT_EQ(c.Dados("LocalRetirada").Linhas(), 0);
  EXPECT_EQ(c.Dados("LocalEntrega").Linhas(), 0);
  // The carrier dataset has one row even with no carrier named.
  EXPECT_EQ(c.Dados("Transportador").Linhas(), 1);
  EXPECT_EQ(c.Texto("Transportador", "ModFrete"), "9 - SEM FRETE");
  EXPECT_EQ(c.Texto("Transportador", "XNome"), "");
  nfe.infNFe.Versao = 2.00;
  // Day zero of TDateTime, so the value carries only a time of day.
  nfe.Ide.hSaiEnt = EncodeDateTime(1899, 12, 30, 14, 30, 0);
  c.danfe.ImprimirDANFE(&nfe);
  // For version 2.00 the exit time comes from hSaiEnt, formatted with the regional long time
  // format.
  EXPECT_EQ(c.Texto("Identificacao", "HoraSaida"),
            DataHoraFormatada(nfe.Ide.hSaiEnt, FormatoRegional().LongTimeFormat));
}

TEST(DANFEFR, ItemsTotalsBillingAndPaymentFills) {
  ComponenteComLayout c;
  TNFe nfe;
  teste::PreencherNFeMinima(nfe);
  TDetCollectionItem& it = *nfe.Det.Items(0);
  it.Prod.xProd = "CAMISA;AZUL";
  it.Prod.vDesc = 10;
  it.Prod.vOutro = 1;
  it.Prod.vFrete = 2;
  it.Prod.nItem = 3;
  it.Prod.nItemPed = "7";
  c.danfe.ImprimeValor = iuComercialETributavel;  // same units: commercial alone
  c.danfe.ImprimeTributos = trbNenhum;
  nfe.Total.ICMSTot.vTotTrib = 5;
  it.Imposto.vTotTrib = 5;
  c.danfe.ExibeTotalTributosItem = true;
  nfe.pag.vTroco = 5;
  nfe.pag.New()->vPag = 5;
  c.danfe.ExibeCampoDePagamento = eipQuadro;
  nfe.InfAdic.infCpl = "UM;DOIS;TRES";
  c.danfe.ImprimirDANFE(&nfe);
  // A semicolon in the product description becomes a line break.
  EXPECT_EQ(c.Texto("DadosProdutos", "XProd"), "CAMISA\rAZUL");
  EXPECT_EQ(c.Texto("DadosProdutos", "Unidade"), "UN");
  EXPECT_EQ(c.Texto("DadosProdutos", "Quantidade"), "1,00");
  // 3,00 matches vOutro plus vFrete (1 + 2).
  EXPECT_EQ(c.Texto("DadosProdutos", "ValorAcrescimos"), "3,00");
  EXPECT_EQ(c.Texto("DadosProdutos", "ValorLiquido"), "93,00");
  EXPECT_EQ(c.Texto("DadosProdutos", "nItemPed"), "3");
  EXPECT_EQ(c.Texto("DadosProdutos", "VTotTrib"), "5,00");
  // With trbNenhum no total-tax value reaches the tax box, while the per-item value is still
  // shown.
  EXPECT_TRUE(c.Dados("CalculoImposto").Nulo("VTotTrib"));
  // The third row (index 2) is the change row built from vTroco.
  EXPECT_EQ(c.Dados("Pagamento").Linhas(), 3);
  // Without card data the card CNPJ is the all-zero mask and the brand is empty.
  EXPECT_EQ(c.Texto("Pagamento", "CNPJ"), "00.000.000/0000-00");
  EXPECT_EQ(c.Texto("Pagamento", "tBand"), "");
  EXPECT_EQ(c.Texto("Pagamento", "tPag", 2), "Troco R$");
  EXPECT_EQ(c.Texto("Pagamento", "vPag", 2), "5");
  // The taxpayer's semicolons stay in one line of OBS.
  EXPECT_EQ(c.Texto("InformacoesAdicionais", "OBS"), "UM;DOIS;TRES\r\n");
  EXPECT_EQ(c.Texto("InformacoesAdicionais", "LinhasOBS"), "1");
  nfe.InfAdic.infCpl = "UM|DOIS|TRES";  // the configured line-break text
  c.danfe.ImprimirDANFE(&nfe);
  // The configured break text splits the remarks into three lines, each ended with CR LF.
  EXPECT_EQ(c.Texto("InformacoesAdicionais", "OBS"), "UM\r\nDOIS\r\nTRES\r\n");
  nfe.InfAdic.infCpl = "  ";
  c.danfe.ImprimirDANFE(&nfe);
  EXPECT_EQ(c.Texto("InformacoesAdicionais", "OBS"), "");
  // Blank remarks give empty text and a line count of 0.
  EXPECT_EQ(c.Texto("InformacoesAdicionais", "LinhasOBS"), "0");

  // Billing: a 3.10 cash sale lists no instalments; 4.00 does; a 4.00 note
  // without an invoice number has no invoice row.
  nfe.Cobr.Dup.New()->nDup = "001";
  nfe.Ide.indPag = ipVista;
  nfe.infNFe.Versao = 3.10;
  c.danfe.ImprimirDANFE(&nfe);
  // A 3.10 note paid in cash lists no instalments even with one present.
  EXPECT_EQ(c.Dados("Duplicatas").Linhas(), 0);
  nfe.infNFe.Versao = 4.00;
  c.danfe.ImprimirDANFE(&nfe);
  EXPECT_EQ(c.Dados("Duplicatas").Linhas(), 1);
  // Without an invoice number no invoice row is produced.
  EXPECT_EQ(c.Dados("Fatura").Linhas(), 0);
  nfe.Cobr.Fat.nFat = "F1";
  c.danfe.ImprimirDANFE(&nfe);
  ASSERT_EQ(c.Dados("Fatura").Linhas(), 1);
  // With an invoice number the single invoice row is captioned "DADOS DA FATURA".
  EXPECT_EQ(c.Texto("Fatura", "Pagamento"), "DADOS DA FATURA");
}

}  // namespace
}  // namespace vizu
