// The event and voiding reports of the layout-file DANFE component: the
// Eventos and Inutilizacao datasets as JSON against the values the reports
// must carry, the failure messages, the PDF names and titles, and the
// component's print options reaching the preview, the printer and the PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

#include <filesystem>
#include <sstream>
#include <thread>

#include "FixturasDanfe.h"
#include "PDFTeste.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "document/fscNFe.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

using nlohmann::ordered_json;
using teste::TPastaTemporaria;

// A whole layout given as text instead of a file path: it parses but draws nothing. The
// constructor sets it for all three layouts, so the path checks pass and the tests reach the data
// checks. A non-blank layout also passes the path check in the failure cases and lets the missing
// component or data be reported.
const char* const kLayoutVazio = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6\"/>";
// The default key for events made through Evento(). No fixture note has this key, so such events
// print without a note, as EventWithoutANoteLeavesTheNotesBandsOut checks through its formatted
// form.
const char* const kChave = "35230911222333000181550010000099991123456789";

// A component linked to an NF-e component; previews and prints are
// recorded, never shown.
struct Componente {
  TVIZuNFe nfe;
  TVIZuNFeDANFEFR danfe;
  // Counts of engine preview and print calls; a count goes up before the matching hook runs, so
  // the count holds even with no hook set.
  int visualizacoes = 0;
  int impressoes = 0;
  // Optional hooks that tests set to inspect the job being previewed or printed, for example to
  // read its page count or to render it into a real dialog or printer.
  std::function<void(const relatorio::TTrabalhoRelatorio&)> aoVisualizar;
  std::function<void(const relatorio::TTrabalhoRelatorio&)> aoImprimir;
  // Linking the DANFE component to the NF-e component first is what lets the events, notes and
  // voiding reply stored in `nfe` reach the report datasets.
  Componente() {
    danfe.SetVIZuNFe(&nfe);
    danfe.SetFastFile(kLayoutVazio);
    danfe.SetFastFileEvento(kLayoutVazio);
    danfe.SetFastFileInutilizacao(kLayoutVazio);
    // These lambdas capture `this`, so a Componente must stay where it was built; a copy would
    // still count into the original's fields.
    danfe.Engine().Visualizar = [this](const relatorio::TTrabalhoRelatorio& r) {
      ++visualizacoes;
      if (aoVisualizar) aoVisualizar(r);
    };
    danfe.Engine().Imprimir = [this](const relatorio::TTrabalhoRelatorio& r) {
      ++impressoes;
      if (aoImprimir) aoImprimir(r);
    };
  }
  // Each call adds one more note to the NF-e component, and the reference returned is to that
  // newest note. Tests that load two notes rely on the events being matched to a note by key, not
  // by load order.
  TNFe& Carregar(const std::string& fixtura) {
    EXPECT_TRUE(nfe.NotasFiscais().LoadFromFile(teste::CaminhoFixturaDanfe(fixtura)));
    return nfe.NotasFiscais().Items(nfe.NotasFiscais().Count() - 1)->NFe();
  }
  // Registers an event with the reply filled by NovoEventoRegistrado. The Eventos JSON below shows
  // cStat 135, protocol 135230000099999 and the fixed event and reply times from it, which tests
  // may then override.
  TInfEventoCollectionItem& Evento(TfscTpEvento tipo, const std::string& chave = kChave) {
    return teste::NovoEventoRegistrado(nfe, tipo, chave);
  }
  // Sets the identity fields of the voiding reply and hands the rest to
  // PreencherRetornoInutilizacao. The expected rows show the protocol, range 10 to 15, cStat 102
  // and receipt time coming from it.
  TRetInutNFe& Inutilizacao() {
    TRetInutNFe& ret = nfe.InutNFe().RetInutNFe;
    ret.Id = "ID35231122233300018155001000000010000000015";
    ret.versao = "4.00";
    ret.verAplic = "SP_NFE_PL009_V4";
    // Thirteen digits here: the dataset and the PDF show it padded to fourteen, as
    // "01.222.333/0001-81".
    ret.CNPJ = "1222333000181";
    teste::PreencherRetornoInutilizacao(ret, "NUMERACAO PULADA POR FALHA NO SISTEMA DE EMISSAO DA EMPRESA EMITENTE");
    return ret;
  }
  // Converts every dataset to JSON and keeps one. Each field list gives name, type and, for text,
  // its width; each blob shows as "bytes:N".
  ordered_json Json(const char* conjunto) { return danfe.Engine().Conjuntos().ParaJson()[conjunto]; }
  // Returns a blob field's raw bytes, or "" when the value is not a blob, so a wrong type fails
  // the comparison instead of throwing.
  std::string Blob(const char* conjunto, int linha, const char* campo) {
    const auto& v = danfe.Engine().Conjuntos()[conjunto].Valor(linha, campo);
    const auto* b = std::get_if<relatorio::TBytesCampo>(&v);
    return b ? b->bytes : std::string();
  }
};

// ---- datasets

TEST(DANFEFREventos, EventosHoldsOneRowPerEventAsTheReportPrintsIt) {
  Componente c;
  TInfEventoCollectionItem& cce = c.Evento(teCCe);
  // In the blob, a "\r" goes after "com:" and after each ";", before the space that follows them;
  // the comma in "art. 7," is left alone. That adds two bytes to the 60-character text, hence
  // "bytes:62".
  cce.InfEvento.detEvento.SetxCondUso("regulada pelo art. 7, com: I - as variaveis; II - a correcao");
  // The correction breaks at the configured line-break text ("|"), not at ";".
  cce.InfEvento.detEvento.xCorrecao = "ONDE SE LE CAIXA|LEIA-SE PACOTE; VIDE ITEM 2";
  // A correction's row has no xJust at all: the key is missing from the first JSON row below, not
  // empty.
  cce.InfEvento.detEvento.xJust = "ignorada na carta de correção";
  TInfEventoCollectionItem& canc = c.Evento(teCancelamento);
  // Homologation shows in the row's tpAmb as "HOMOLOGAÇÃO - SEM VALOR FISCAL", while the other
  // rows read "PRODUÇÃO".
  canc.InfEvento.tpAmb = taHomologacao;
  // A justification longer than any text field is kept whole; a character
  // the ANSI code page lacks is dropped.
  const std::string longa = std::string(300, 'X') + " ERRO NA EMISSÃO \xE2\x86\x92 FIM";
  canc.InfEvento.detEvento.xJust = longa;
  // cOrgao 91 is carried as given, unlike the 35 the other rows show.
  TInfEventoCollectionItem& manif = c.Evento(teManifDestOperNaoRealizada);
  manif.InfEvento.SetcOrgao(91);
  // The recipient's event: its author is the recipient, not the key's issuer.
  manif.InfEvento.CNPJ = "98765432000198";
  manif.InfEvento.nSeqEvento = 2;
  manif.InfEvento.detEvento.xJust = "MERCADORIA NAO ENTREGUE";
  // A rejected event with no protocol is still a row: its cStat, xMotivo and empty nProt are
  // printed as they are.
  manif.RetInfEvento.cStat = 573;
  manif.RetInfEvento.xMotivo = "Rejeicao: Duplicidade de Evento";
  manif.RetInfEvento.nProt = "";

  // Fills the datasets without printing. Passing a null note makes the engine look for the events'
  // own note among those loaded.
  c.danfe.Engine().PrepareReportEvento(nullptr);

  const ordered_json esperado = ordered_json::parse(R"({
    "campos": [["DescricaoTipoEvento","text",150],["Modelo","text",2],["Serie","text",3],["Numero","text",9],
               ["MesAno","text",5],["Barras","text",44],["ChaveAcesso","text",60],["cOrgao","integer"],
               ["tpAmb","text",100],["dhEvento","datetime"],["TipoEvento","text",6],["DescEvento","text",100],
               ["nSeqEvento","integer"],["versaoEvento","text",10],["cStat","integer"],["xMotivo","text",100],
               ["nProt","text",20],["dhRegEvento","datetime"],["xJust","blob"],["xCondUso","blob"],
               ["xCorrecao","blob"],["CNPJCPFAutor","text",18]],
    "linhas": [
      {"DescricaoTipoEvento":"CARTA DE CORREÇÃO ELETRÔNICA","Modelo":"55","Serie":"001","Numero":"000009999",
       "MesAno":"09/23","Barras":"35230911222333000181550010000099991123456789",
       "ChaveAcesso":"3523 0911 2223 3300 0181 5500 1000 0099 9911 2345 6789","cOrgao":35,"tpAmb":"PRODUÇÃO",
       "dhEvento":"2023-09-17 10:00:00","TipoEvento":"110110","DescEvento":"Carta de Correcao","nSeqEvento":1,
       "versaoEvento":"1.00","cStat":135,"xMotivo":"Evento registrado e vinculado a NF-e",
       "nProt":"135230000099999","dhRegEvento":"2023-09-17 10:00:05","xCondUso":"bytes:62",
       "xCorrecao":"bytes:44","CNPJCPFAutor":"11.222.333/0001-81"},
      {"DescricaoTipoEvento":"CANCELAMENTO DE NF-e","Modelo":"55","Serie":"001","Numero":"000009999",
       "MesAno":"09/23","Barras":"35230911222333000181550010000099991123456789",
       "ChaveAcesso":"3523 0911 2223 3300 0181 5500 1000 0099 9911 2345 6789","cOrgao":35,
       "tpAmb":"HOMOLOGAÇÃO - SEM VALOR FISCAL","dhEvento":"2023-09-17 10:00:00","TipoEvento":"110111",
       "DescEvento":"Cancelamento","nSeqEvento":1,"versaoEvento":"1.00","cStat":135,
       "xMotivo":"Evento registrado e vinculado a NF-e","nProt":"135230000099999",
       "dhRegEvento":"2023-09-17 10:00:05","xJust":"bytes:322","CNPJCPFAutor":"11.222.333/0001-81"},
      {"DescricaoTipoEvento":"OPERAÇÃO NÃO REALIZADA","Modelo":"55","Serie":"001","Numero":"000009999",
       "MesAno":"09/23","Barras":"35230911222333000181550010000099991123456789",
       "ChaveAcesso":"3523 0911 2223 3300 0181 5500 1000 0099 9911 2345 6789","cOrgao":91,"tpAmb":"PRODUÇÃO",
       "dhEvento":"2023-09-17 10:00:00","TipoEvento":"210240","DescEvento":"Operacao nao Realizada",
       "nSeqEvento":2,"versaoEvento":"1.00","cStat":573,"xMotivo":"Rejeicao: Duplicidade de Evento","nProt":"",
       "dhRegEvento":"2023-09-17 10:00:05","xJust":"bytes:23","CNPJCPFAutor":"98.765.432/0001-98"}]})");
  // Compared as dumped text, so the field order, the row order and which keys a row lacks all
  // count.
  EXPECT_EQ(c.Json("Eventos").dump(1), esperado.dump(1));

  EXPECT_EQ(c.Blob("Eventos", 0, "xCondUso"), "regulada pelo art. 7, com:\r I - as variaveis;\r II - a correcao");
  EXPECT_EQ(c.Blob("Eventos", 0, "xCorrecao"), "ONDE SE LE CAIXA\rLEIA-SE PACOTE; VIDE ITEM 2");
  EXPECT_EQ(c.Blob("Eventos", 1, "xJust"), std::string(300, 'X') + " ERRO NA EMISSÃO  FIM");
  EXPECT_EQ(c.Blob("Eventos", 2, "xJust"), "MERCADORIA NAO ENTREGUE");
}

TEST(DANFEFREventos, CorrectionBreaksAtTheConfiguredLineBreakText) {
  Componente c;
  // The line-break text comes from the NF-e component's web-service settings, not from the DANFE
  // component.
  c.nfe.Configuracoes().WebServices().QuebradeLinha = "##";
  TInfEventoCollectionItem& cce = c.Evento(teCCe);
  // With "##" as the break text, "|" stays literal and only "##" becomes "\r", giving "A|B\rC".
  cce.InfEvento.detEvento.xCorrecao = "A|B##C";
  // An empty condition of use is replaced by the fixed text. The checks below find that text, with
  // its ";" kept and "\r" inserted after them.
  cce.InfEvento.detEvento.SetxCondUso("");  // the fixed condition of use
  c.danfe.Engine().PrepareReportEvento(nullptr);
  EXPECT_EQ(c.Blob("Eventos", 0, "xCorrecao"), "A|B\rC");
  const std::string cond = c.Blob("Eventos", 0, "xCondUso");
  EXPECT_NE(cond.find("com:\r I - as variaveis"), std::string::npos) << cond;
  EXPECT_EQ(cond.find(";") == std::string::npos, false);
  EXPECT_EQ(cond.find(";\r") != std::string::npos, true);
}

TEST(DANFEFREventos, EventsGoWithTheirOwnNoteOnly) {
  Componente c;
  TNFe& primeira = c.Carregar("autorizada");
  TNFe& segunda = c.Carregar("cancelada");
  // Only the second note's key gets an event, so only that note may be printed with it.
  c.Evento(teCancelamento, SomenteDigitos(segunda.infNFe.ID));
  // Reads the Identificacao dataset's Id only when it holds exactly one row, so an emptied dataset
  // reads "".
  auto emitida = [&c] { return c.danfe.Engine().Conjuntos()["Identificacao"].Linhas() == 1
                                   ? c.danfe.Engine().Conjuntos()["Identificacao"].LerTexto("Id")
                                   : std::string(); };
  c.danfe.Engine().PrepareReportEvento(&segunda);
  EXPECT_EQ(emitida(), SomenteDigitos(segunda.infNFe.ID));
  // Not the first loaded note, of another key: the one the event is of.
  c.danfe.Engine().PrepareReportEvento(nullptr);
  EXPECT_EQ(emitida(), SomenteDigitos(segunda.infNFe.ID));
  // A note of another key handed in is not printed with the event.
  c.danfe.Engine().PrepareReportEvento(&primeira);
  EXPECT_EQ(emitida(), "");
  // Events of two notes: neither note is theirs alone.
  c.Evento(teCancelamento, SomenteDigitos(primeira.infNFe.ID));
  c.danfe.Engine().PrepareReportEvento(nullptr);
  EXPECT_EQ(emitida(), "");
  // After clearing, only the second note's event is left, so that note goes with the events again.
  c.nfe.EventoNFe().Evento.Clear();
  c.Evento(teCancelamento, SomenteDigitos(segunda.infNFe.ID));
  c.danfe.Engine().PrepareReportEvento(nullptr);
  EXPECT_EQ(emitida(), SomenteDigitos(segunda.infNFe.ID));
  // No note loaded: the note's datasets are emptied, not left from before.
  c.nfe.NotasFiscais().Clear();
  c.danfe.Engine().PrepareReportEvento(nullptr);
  EXPECT_EQ(emitida(), "");
  // Even with no note loaded, the single registered event still makes one Eventos row.
  EXPECT_EQ(c.danfe.Engine().Conjuntos()["Eventos"].Linhas(), 1);
}

TEST(DANFEFREventos, InutilizacaoHoldsTheReplyOfTheVoiding) {
  struct Caso {
    int cUF;
    TfscTipoAmbiente tpAmb;
    const char* sigla;
    const char* ambiente;
  };
  // cUF 35 and 43 become "SP" and "RS"; 99 has no state abbreviation and gives "". The environment
  // text follows tpAmb.
  for (const Caso& caso : {Caso{35, taHomologacao, "SP", "HOMOLOGAÇÃO - SEM VALOR FISCAL"},
                           Caso{43, taProducao, "RS", "PRODUÇÃO"}, Caso{99, taProducao, "", "PRODUÇÃO"}}) {
    SCOPED_TRACE(caso.cUF);
    Componente c;
    TRetInutNFe& ret = c.Inutilizacao();
    ret.cUF = caso.cUF;
    ret.tpAmb = caso.tpAmb;
    // Longer than fifty characters on purpose: the expected row keeps it whole within the field's
    // 255.
    ret.xMotivo = "Rejeicao: motivo com mais de cinquenta caracteres para ver o corte";
    c.danfe.Engine().PrepareReportInutilizacao();
    // The row as filled by Inutilizacao(); TpAmb and cUF are left blank here and set for each case
    // below.
    ordered_json esperado = ordered_json::parse(R"({
      "campos": [["ID","text",44],["CNPJ","text",20],["nProt","text",20],["Modelo","integer"],
                 ["Serie","integer"],["Ano","integer"],["nNFIni","integer"],["nNFFin","integer"],
                 ["xJust","text",255],["versao","text",20],["TpAmb","text",32],["verAplic","text",20],
                 ["cStat","integer"],["xMotivo","text",255],["cUF","text",2],["dhRecbto","datetime"]],
      "linhas": [{"ID":"35231122233300018155001000000010000000015","CNPJ":"01.222.333/0001-81",
                  "nProt":"135230000077777","Modelo":55,"Serie":1,"Ano":23,"nNFIni":10,"nNFFin":15,
                  "xJust":"NUMERACAO PULADA POR FALHA NO SISTEMA DE EMISSAO DA EMPRESA EMITENTE","versao":"4.00","TpAmb":"",
                  "verAplic":"SP_NFE_PL009_V4","cStat":102,
                  "xMotivo":"Rejeicao: motivo com mais de cinquenta caracteres para ver o corte","cUF":"",
                  "dhRecbto":"2023-09-18 09:30:00"}]})");
    esperado["linhas"][0]["TpAmb"] = caso.ambiente;
    esperado["linhas"][0]["cUF"] = caso.sigla;
    EXPECT_EQ(c.Json("Inutilizacao").dump(1), esperado.dump(1));
    // Parametros is filled with it, for the layout's common texts.
    EXPECT_EQ(c.danfe.Engine().Conjuntos()["Parametros"].Linhas(), 1);
  }
}

TEST(DANFEFREventos, AVoidingAfterADanfeCarriesThatNotesParametros) {
  Componente c;
  c.Carregar("cancelada");
  c.Inutilizacao();
  // Builds the DANFE of the cancelled note, which sets a non-empty Mensagem0, as the assertion
  // checks.
  c.danfe.PreparedReport();  // the DANFE of the loaded note
  const std::string mensagem = c.danfe.Engine().Conjuntos()["Parametros"].LerTexto("Mensagem0");
  ASSERT_FALSE(mensagem.empty());
  // Preparing the voiding must leave the Parametros row the DANFE filled in place, with its
  // message unchanged.
  c.danfe.Engine().PrepareReportInutilizacao();
  EXPECT_EQ(c.danfe.Engine().Conjuntos()["Parametros"].LerTexto("Mensagem0"), mensagem);
}

// ---- failures

TEST(DANFEFREventos, EachFailureHasItsMessage) {
  enum Operacao { Evento, EventoPDF, Inutil, InutilPDF };
  struct Caso {
    const char* nome;
    Operacao op;
    std::string layout;
    bool semComponente;
    bool semDados;
    std::string mensagem;
  };
  const std::string faltando = "/nao/existe/evento.FR3";
  // The cases show the order of checks. The layout path comes first: a blank one, even all spaces,
  // fails before the missing component or data is seen. Then comes the component, then the data.
  // The screen and PDF paths give the same message.
  const Caso casos[] = {
      {"evento em branco", Evento, "  ", false, false,
       "Caminho do arquivo de impressão do EVENTO não assinalado."},
      {"evento em branco, sem componente", EventoPDF, "", true, true,
       "Caminho do arquivo de impressão do EVENTO não assinalado."},
      {"evento inexistente", EventoPDF, faltando, false, false,
       "Caminho do arquivo de impressão do EVENTO \"" + faltando + "\" inválido."},
      {"inutilização em branco", Inutil, "", false, false,
       "Caminho do arquivo de impressão de INUTILIZAÇÃO não assinalado."},
      {"inutilização inexistente", InutilPDF, faltando, false, false,
       "Caminho do arquivo de impressão de INUTILIZAÇÃO \"" + faltando + "\" inválido."},
      {"evento sem componente", Evento, kLayoutVazio, true, false, "Propriedade VIZuNFe não assinalada."},
      {"inutilização sem componente", InutilPDF, kLayoutVazio, true, false, "Propriedade VIZuNFe não assinalada."},
      {"sem eventos", EventoPDF, kLayoutVazio, false, true, "Evento não foi assinalado."},
      {"sem eventos, impressão", Evento, kLayoutVazio, false, true, "Evento não foi assinalado."},
      {"sem inutilização", InutilPDF, kLayoutVazio, false, true, "INUTILIZAÇÃO não foi assinalada."},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TPastaTemporaria pasta;
    Componente c;
    c.danfe.SetPathPDF(pasta.Caminho());
    // Both an event and a voiding reply are added, so each operation has its own data unless the
    // case takes them away.
    if (!caso.semDados) {
      c.Evento(teCancelamento);
      c.Inutilizacao();
    }
    // Unlinked after the data were stored, so only the missing link can cause the failure.
    if (caso.semComponente) c.danfe.SetVIZuNFe(nullptr);
    c.danfe.SetFastFileEvento(caso.layout);
    c.danfe.SetFastFileInutilizacao(caso.layout);
    // Each operation must throw EVIZuNFeDANFEFR; any other exception type escapes the catch and
    // fails the test.
    try {
      switch (caso.op) {
        case Evento: c.danfe.ImprimirEVENTO(nullptr); break;
        case EventoPDF: c.danfe.ImprimirEVENTOPDF(nullptr); break;
        case Inutil: c.danfe.ImprimirINUTILIZACAO(nullptr); break;
        case InutilPDF: c.danfe.ImprimirINUTILIZACAOPDF(nullptr); break;
      }
      ADD_FAILURE() << "nenhuma exceção";
    } catch (const EVIZuNFeDANFEFR& e) {
      EXPECT_EQ(std::string(e.what()), caso.mensagem);
    }
    // Nothing was shown, printed or written.
    EXPECT_EQ(c.visualizacoes + c.impressoes, 0);
    // Failing before export also leaves no PDF file name set and nothing in the PDF folder.
    EXPECT_EQ(c.danfe.ArquivoPDF(), "");
    EXPECT_TRUE(std::filesystem::is_empty(pasta.Caminho()));
  }
}

// A blank layout makes the prepared-report getters return null without throwing, unlike the print
// calls in the failure cases.
TEST(DANFEFREventos, PreparedReportsOfABlankLayoutAreNullWithoutError) {
  Componente c;
  c.Evento(teCCe);
  c.Inutilizacao();
  c.danfe.SetFastFileEvento(" ");
  c.danfe.SetFastFileInutilizacao("");
  EXPECT_EQ(c.danfe.PreparedReportEvento(), nullptr);
  EXPECT_EQ(c.danfe.PreparedReportInutilizacao(), nullptr);
}

// ---- PDFs over the shipped layouts

std::string LayoutPadrao(const char* nome) {
  // VIZU_TEST_SOURCE_DIR is a build-time macro; the shipped .fr3 files are read from the source
  // tree.
  return std::string(VIZU_TEST_SOURCE_DIR) + "/resources/layouts/" + nome;
}

// pdftotext's text with its line breaks turned into blanks.
std::string TextoCorrido(const std::string& pdf) {
  // pdftotext ends lines with "\n" and pages with "\f"; making them blanks lets a text that wraps
  // onto a new line still be found whole.
  std::string t = teste::TextoPDF(pdf);
  for (char& ch : t)
    if (ch == '\n' || ch == '\r' || ch == '\f') ch = ' ';
  return t;
}

TEST(DANFEFREventos, EventPdfIsNamedAfterTheFirstEventAndCarriesEveryEvent) {
  TPastaTemporaria pasta;
  Componente c;
  const TNFe& nfe = c.Carregar("autorizada");
  const std::string chave = SomenteDigitos(nfe.infNFe.ID);
  c.danfe.SetFastFileEvento(LayoutPadrao("DANFeEvento.fr3"));
  // These subfolders do not exist yet: the export creates them, as the file's existence is
  // asserted below.
  c.danfe.SetPathPDF(pasta / "novas/pdf");
  c.danfe.Sistema = "SISTEMA DE TESTE";
  TInfEventoCollectionItem& cce = c.Evento(teCCe, chave);
  cce.InfEvento.detEvento.SetxCondUso("");
  cce.InfEvento.detEvento.xCorrecao = "ONDE SE LE CAIXA|LEIA-SE PACOTE";
  TInfEventoCollectionItem& canc = c.Evento(teCancelamento, chave);
  canc.InfEvento.detEvento.xJust = "ERRO NA EMISSAO DA NOTA FISCAL";
  canc.RetInfEvento.nProt = "135230000088888";

  c.danfe.ImprimirEVENTOPDF(nullptr);
  // Named after the first registered event, the correction, by the digits of its id, even though
  // the cancellation is printed too.
  const std::string arquivo = pasta / ("novas/pdf/" + SomenteDigitos(cce.InfEvento.id) + "-procEventoNFe.pdf");
  EXPECT_EQ(c.danfe.ArquivoPDF(), arquivo);
  ASSERT_TRUE(std::filesystem::exists(arquivo));
  // The three metadata fields carry the same title, while Author and Creator take Sistema.
  for (const char* campo : {"Title", "Subject", "Keywords"})
    EXPECT_EQ(teste::CampoPdfInfo(arquivo, campo), "Eventos Nota Fiscal Eletrônica") << campo;
  EXPECT_EQ(teste::CampoPdfInfo(arquivo, "Author"), "SISTEMA DE TESTE");
  EXPECT_EQ(teste::CampoPdfInfo(arquivo, "Creator"), "SISTEMA DE TESTE");
  const std::string texto = TextoCorrido(arquivo);
  // 135230000099999 is the correction's protocol from the default reply; 135230000088888 is the
  // one set on the cancellation.
  for (const std::string& t :
       {ChaveAcessoFormatada(chave), std::string("CARTA DE CORREÇÃO ELETRÔNICA"), std::string("ONDE SE LE CAIXA"),
        std::string("LEIA-SE PACOTE"), std::string("135230000099999"), std::string("CANCELAMENTO"),
        std::string("ERRO NA EMISSAO DA NOTA FISCAL"), std::string("135230000088888"), nfe.Emit.xNome})
    EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;

  // A stream gets the same report; the file name stays as it was.
  std::ostringstream fluxo;
  // The stream overload writes the PDF bytes; rfind at position 0 checks that the output starts
  // with "%PDF".
  c.danfe.ImprimirEVENTOPDF(fluxo, &nfe);
  EXPECT_EQ(fluxo.str().rfind("%PDF", 0), 0u);
  EXPECT_EQ(c.danfe.ArquivoPDF(), arquivo);

  // A document name replaces the event's.
  c.danfe.SetNomeDocumento("eventos.pdf");
  c.danfe.ImprimirEVENTOPDF(nullptr);
  // PathPDF() already ends in a separator, so the document name is appended to it directly.
  EXPECT_EQ(c.danfe.ArquivoPDF(), c.danfe.PathPDF() + "eventos.pdf");
  EXPECT_TRUE(std::filesystem::exists(c.danfe.ArquivoPDF()));
}

TEST(DANFEFREventos, EventWithoutANoteLeavesTheNotesBandsOut) {
  TPastaTemporaria pasta;
  Componente c;
  c.danfe.SetFastFileEvento(LayoutPadrao("DANFeEvento.fr3"));
  c.danfe.SetPathPDF(pasta.Caminho());
  c.Evento(teCancelamento).InfEvento.detEvento.xJust = "JUSTIFICATIVA SEM NOTA";
  c.danfe.ImprimirEVENTOPDF(nullptr);
  const std::string texto = TextoCorrido(c.danfe.ArquivoPDF());
  EXPECT_NE(texto.find("JUSTIFICATIVA SEM NOTA"), std::string::npos) << texto;
  EXPECT_NE(texto.find(ChaveAcessoFormatada(kChave)), std::string::npos) << texto;
  // No note is loaded and the event uses kChave, so the issuer band with "EMITENTE" is left out
  // while the key still prints.
  EXPECT_EQ(texto.find("EMITENTE"), std::string::npos) << texto;
}

TEST(DANFEFREventos, PossuiNFeTellsTheLayoutWhetherANoteGoesWithTheEvents) {
  // The only text is an expression on PossuiNFe, so the printed word shows what the engine passed
  // to the layout.
  const std::string layout =
      R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport Version="6.0">)"
      R"(<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10")"
      R"( TopMargin="10" BottomMargin="10" Orientation="poPortrait">)"
      R"(<TfrxReportTitle Name="ReportTitle1" Left="0" Top="0" Width="718" Height="40">)"
      R"(<TfrxMemoView Name="Memo1" Left="0" Top="0" Width="700" Height="20")"
      R"( Text="NOTA JUNTO: [IIF(&lt;PossuiNFe&gt; = 'S', 'SIM', 'NAO')]"/>)"
      R"(</TfrxReportTitle></TfrxReportPage></TfrxReport>)";
  for (const bool comNota : {true, false}) {
    SCOPED_TRACE(comNota);
    TPastaTemporaria pasta;
    Componente c;
    // With a note, the event uses that note's key; without one, it uses kChave, which matches no
    // loaded note.
    if (comNota) c.Evento(teCancelamento, SomenteDigitos(c.Carregar("autorizada").infNFe.ID));
    else c.Evento(teCancelamento);
    c.danfe.SetFastFileEvento(layout);
    c.danfe.SetPathPDF(pasta.Caminho());
    c.danfe.ImprimirEVENTOPDF(nullptr);
    const std::string texto = TextoCorrido(c.danfe.ArquivoPDF());
    EXPECT_NE(texto.find(comNota ? "NOTA JUNTO: SIM" : "NOTA JUNTO: NAO"), std::string::npos) << texto;
  }
}

TEST(DANFEFREventos, VoidingPdfIsNamedAfterTheReplyAndCarriesIt) {
  TPastaTemporaria pasta;
  Componente c;
  c.danfe.SetFastFileInutilizacao(LayoutPadrao("DANFeInutilizacao.fr3"));
  c.danfe.SetPathPDF(pasta.Caminho());
  const TRetInutNFe& ret = c.Inutilizacao();
  c.danfe.ImprimirINUTILIZACAOPDF(nullptr);
  // Named from the digits of the reply's Id plus "-procInutNFe.pdf", inside PathPDF().
  const std::string arquivo = c.danfe.PathPDF() + SomenteDigitos(ret.Id) + "-procInutNFe.pdf";
  EXPECT_EQ(c.danfe.ArquivoPDF(), arquivo);
  ASSERT_TRUE(std::filesystem::exists(arquivo));
  for (const char* campo : {"Title", "Subject", "Keywords"})
    EXPECT_EQ(teste::CampoPdfInfo(arquivo, campo), "Inutilização de Numeração") << campo;
  const std::string texto = TextoCorrido(arquivo);
  // The justification whole.
  for (const std::string& t : {std::string("135230000077777"), std::string("01.222.333/0001-81"),
                               std::string("NUMERACAO PULADA POR FALHA NO SISTEMA DE EMISSAO DA EMPRESA EMITENTE"),
                               std::string("HOMOLOGAÇÃO - SEM VALOR FISCAL")})
    EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;
}

TEST(DANFEFREventos, PrintingSendsOneJobOfAllEventsOrTheVoiding) {
  Componente c;
  c.Carregar("autorizada");
  c.danfe.SetFastFileEvento(LayoutPadrao("DANFeEvento.fr3"));
  c.danfe.SetFastFileInutilizacao(LayoutPadrao("DANFeInutilizacao.fr3"));
  // All three events use kChave, not the loaded note's key, and still go out as one job.
  for (int i = 0; i < 3; ++i) c.Evento(teCancelamento).InfEvento.detEvento.xJust = "JUST " + std::to_string(i);
  c.Inutilizacao();
  int paginas = 0;
  // The page count is read from the job as it is handed to the preview hook.
  c.aoVisualizar = [&paginas](const relatorio::TTrabalhoRelatorio& r) { paginas = r.TotalPaginas(); };
  c.danfe.MostraPreview = true;
  c.danfe.ImprimirEVENTO(nullptr);
  EXPECT_EQ(c.visualizacoes, 1);
  EXPECT_GE(paginas, 1);
  // The three events are three rows of one report, not three reports.
  EXPECT_EQ(c.danfe.Engine().Conjuntos()["Eventos"].Linhas(), 3);
  c.danfe.MostraPreview = false;
  // With the preview off, the same call goes straight to the printer hook, once.
  c.danfe.ImprimirINUTILIZACAO(nullptr);
  EXPECT_EQ(c.impressoes, 1);
  // Both prepared reports are still available after printing.
  EXPECT_NE(c.danfe.PreparedReportEvento(), nullptr);
  EXPECT_NE(c.danfe.PreparedReportInutilizacao(), nullptr);
}

// ---- options

// One page with one text: enough for the options to have a report to act on.
const char* const kLayoutUmaPagina =
    R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport Version="6.0">)"
    R"(<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10")"
    R"( TopMargin="10" BottomMargin="10" Orientation="poPortrait">)"
    R"(<TfrxReportTitle Name="ReportTitle1" Left="0" Top="0" Width="718" Height="40">)"
    R"(<TfrxMemoView Name="Memo1" Left="0" Top="0" Width="700" Height="20" Text="PAGINA DE TESTE"/>)"
    R"(</TfrxReportTitle></TfrxReportPage></TfrxReport>)";

// What the preview dialog of a job looks like once set up by it.
struct TPrevia {
  // The defaults are what a dialog without a preview widget or toolbar reports, and tests compare
  // against them.
  QPrintPreviewWidget::ZoomMode zoom = QPrintPreviewWidget::CustomZoom;
  QPrintPreviewWidget::ViewMode modo = QPrintPreviewWidget::SinglePageView;
  double fator = 0;
  Qt::ToolButtonStyle botoes = Qt::ToolButtonIconOnly;
  Qt::WindowFlags janela;
};

// Builds a real preview dialog, lets the job set it up, shows it and reads back the zoom, view
// mode, toolbar style and window flags. The dialog and printer are local, so both are destroyed on
// return.
TPrevia Previa(const relatorio::TTrabalhoRelatorio& r) {
  QPrinter impressora;
  QPrintPreviewDialog dialogo(&impressora);
  r.ConfigurarVisualizacao(dialogo);
  // Read once shown: showing the dialog must not undo the set-up.
  QObject::connect(&dialogo, &QPrintPreviewDialog::paintRequested, [&r](QPrinter* i) { r.Imprimir(*i); });
  dialogo.show();
  // Processes pending events so that the effects of showing the dialog are in place before the
  // state is read.
  QCoreApplication::processEvents();
  TPrevia p;
  // findChild can return null; the TPrevia defaults then stay, and the checks fail readably.
  const QPrintPreviewWidget* w = dialogo.findChild<QPrintPreviewWidget*>();
  if (w) {
    p.zoom = w->zoomMode();
    p.modo = w->viewMode();
    p.fator = w->zoomFactor();
  }
  if (const QToolBar* barra = dialogo.findChild<QToolBar*>()) p.botoes = barra->toolButtonStyle();
  p.janela = dialogo.windowFlags();
  dialogo.hide();
  return p;
}

TEST(DANFEFREventos, PreviewOpensWithTheZoomCaptionsAndTitleBarButtonsAsked) {
  // A Qt application object must exist before any dialog or widget is created.
  relatorio::GarantirAplicacaoQt();
  struct Caso {
    TfrxZoomMode zoom;
    bool legendas;
    std::vector<TBorderIcon> icones;
    QPrintPreviewWidget::ZoomMode zoomEsperado;
    QPrintPreviewWidget::ViewMode modoEsperado;
  };
  // zmDefault opens at custom zoom 100%; whole page fits in view; page width fits to width.
  // zmManyPages shows all pages, so only its view mode is checked.
  const Caso casos[] = {
      {zmDefault, false, {biSystemMenu, biMinimize, biMaximize}, QPrintPreviewWidget::CustomZoom,
       QPrintPreviewWidget::SinglePageView},
      {zmWholePage, true, {biSystemMenu}, QPrintPreviewWidget::FitInView, QPrintPreviewWidget::SinglePageView},
      {zmPageWidth, false, {biMinimize, biHelp}, QPrintPreviewWidget::FitToWidth,
       QPrintPreviewWidget::SinglePageView},
      {zmManyPages, true, {}, QPrintPreviewWidget::FitInView, QPrintPreviewWidget::AllPagesView},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(static_cast<int>(caso.zoom));
    Componente c;
    const TNFe& nfe = c.Carregar("autorizada");
    c.danfe.SetFastFile(kLayoutUmaPagina);
    c.danfe.MostraPreview = true;
    c.danfe.Engine().ZoomModePadrao = caso.zoom;
    c.danfe.Engine().ExibeCaptionButton = caso.legendas;
    c.danfe.Engine().BorderIcon = caso.icones;
    TPrevia p;
    c.aoVisualizar = [&p](const relatorio::TTrabalhoRelatorio& r) { p = Previa(r); };
    c.danfe.ImprimirDANFE(&nfe);
    ASSERT_EQ(c.visualizacoes, 1);
    EXPECT_EQ(p.modo, caso.modoEsperado);
    if (caso.modoEsperado == QPrintPreviewWidget::SinglePageView) {
      EXPECT_EQ(p.zoom, caso.zoomEsperado);
    }
    if (caso.zoom == zmDefault) {
      EXPECT_DOUBLE_EQ(p.fator, 1.0);  // 100%
    }
    // With captions asked, toolbar buttons show text beside the icon.
    EXPECT_EQ(p.botoes, caso.legendas ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    // As on Windows, no button without the system menu.
    auto tem = [&caso](TBorderIcon b) {
      auto em = [&caso](TBorderIcon x) { return std::find(caso.icones.begin(), caso.icones.end(), x) != caso.icones.end(); };
      return em(biSystemMenu) && em(b);
    };
    EXPECT_EQ(p.janela.testFlag(Qt::WindowSystemMenuHint), tem(biSystemMenu));
    EXPECT_EQ(p.janela.testFlag(Qt::WindowCloseButtonHint), tem(biSystemMenu));
    EXPECT_EQ(p.janela.testFlag(Qt::WindowMinimizeButtonHint), tem(biMinimize));
    EXPECT_EQ(p.janela.testFlag(Qt::WindowMaximizeButtonHint), tem(biMaximize));
    EXPECT_EQ(p.janela.testFlag(Qt::WindowContextHelpButtonHint), tem(biHelp));
  }
}

// Thread-safe mode never opens a preview: the job that would be previewed goes to the printer
// hook, and its progress display is off even with MostraStatus set. With the mode off, there is
// one preview, no print and progress on.
TEST(DANFEFREventos, ThreadSafeOpensNoWindowAndPrintsWhatWouldBePreviewed) {
  for (const bool seguro : {false, true}) {
    SCOPED_TRACE(seguro);
    Componente c;
    const TNFe& nfe = c.Carregar("autorizada");
    c.danfe.SetFastFile(kLayoutUmaPagina);
    c.danfe.MostraPreview = true;
    c.danfe.MostraStatus = true;
    c.danfe.Engine().ThreadSafe = seguro;
    bool progresso = false;
    auto registrar = [&progresso](const relatorio::TTrabalhoRelatorio& r) { progresso = r.mostrarProgresso; };
    c.aoVisualizar = registrar;
    c.aoImprimir = registrar;
    c.danfe.ImprimirDANFE(&nfe);
    EXPECT_EQ(c.visualizacoes, seguro ? 0 : 1);
    EXPECT_EQ(c.impressoes, seguro ? 1 : 0);
    EXPECT_EQ(progresso, !seguro);
  }
}

TEST(DANFEFREventos, ThreadSafeExportRunsOnAnotherThread) {
  relatorio::GarantirAplicacaoQt();
  TPastaTemporaria pasta;
  Componente c;
  c.Carregar("autorizada");
  c.Evento(teCancelamento).InfEvento.detEvento.xJust = "EXPORTADO EM OUTRA LINHA DE EXECUCAO";
  c.danfe.SetFastFileEvento(LayoutPadrao("DANFeEvento.fr3"));
  c.danfe.SetPathPDF(pasta.Caminho());
  c.danfe.MostraStatus = true;
  c.danfe.Engine().ThreadSafe = true;
  std::string erro;
  // The export runs on a second thread. Its exception is stored rather than let out, because an
  // exception leaving a std::thread function ends the program.
  std::thread t([&] {
    try {
      c.danfe.ImprimirEVENTOPDF(nullptr);
    } catch (const std::exception& e) {
      erro = e.what();
    }
  });
  // erro is read only after join, so it is not read while the other thread may still write it.
  t.join();
  EXPECT_EQ(erro, "");
  // Checks that no status or progress window was left open, even though MostraStatus is on.
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
  EXPECT_NE(TextoCorrido(c.danfe.ArquivoPDF()).find("EXPORTADO EM OUTRA LINHA DE EXECUCAO"), std::string::npos);
}

TEST(DANFEFREventos, PrintModeScalesEachPageOntoTheSheetAsked) {
  struct Caso {
    TfrxPrintMode modo;
    int folha;  // Windows paper code
    const char* papel;
  };
  // The expected sizes show: the default mode ignores the sheet and stays A4; scale and join with
  // 11 give A5; split with 8 gives A3. The sheet codes 0 and 9999 fall back to the layout's own
  // A4.
  for (const Caso& caso : {Caso{pmDefault, 11, "(A4)"}, Caso{pmScale, 11, "(A5)"}, Caso{pmSplit, 8, "(A3)"},
                           Caso{pmJoin, 11, "(A5)"}, Caso{pmScale, 0, "(A4)"}, Caso{pmScale, 9999, "(A4)"}}) {
    SCOPED_TRACE(std::to_string(caso.modo) + " " + std::to_string(caso.folha));
    TPastaTemporaria pasta;
    Componente c;
    const TNFe& nfe = c.Carregar("autorizada");
    c.danfe.SetFastFile(kLayoutUmaPagina);
    c.danfe.MostraPreview = false;
    c.danfe.Engine().PrintMode = caso.modo;
    c.danfe.Engine().PrintOnSheet = caso.folha;
    const std::string arquivo = pasta / "impresso.pdf";
    // The hook prints through a Qt printer set to PDF output, so the sheet chosen can be read back
    // as the page size.
    c.aoImprimir = [&arquivo](const relatorio::TTrabalhoRelatorio& r) {
      QPrinter impressora(QPrinter::HighResolution);
      impressora.setOutputFormat(QPrinter::PdfFormat);
      impressora.setOutputFileName(QString::fromStdString(arquivo));
      r.Imprimir(impressora);
    };
    c.danfe.ImprimirDANFE(&nfe);
    ASSERT_EQ(c.impressoes, 1);
    EXPECT_NE(teste::CampoPdfInfo(arquivo, "Page size").find(caso.papel), std::string::npos)
        << teste::CampoPdfInfo(arquivo, "Page size");
    EXPECT_FALSE(teste::TextoPDF(arquivo).empty());
  }
}

TEST(DANFEFREventos, PdfOptionsReachTheExport) {
  for (const bool ligadas : {true, false}) {
    SCOPED_TRACE(ligadas);
    TPastaTemporaria pasta;
    Componente c;
    const TNFe& nfe = c.Carregar("autorizada");
    c.danfe.SetFastFile(kLayoutUmaPagina);
    c.danfe.SetPathPDF(pasta.Caminho());
    c.danfe.Engine().IncorporarBackgroundPdf = ligadas;
    c.danfe.Engine().OtimizaImpressaoPdf = ligadas;
    c.danfe.Engine().IncorporarFontesPdf = ligadas;
    // The engine's own call returns the path of the file it wrote.
    const std::string arquivo = c.danfe.Engine().ImprimirDANFEPDF(&nfe, nullptr);
    ASSERT_TRUE(std::filesystem::exists(arquivo));
    // The PDF options are copied into the report job: background to pdfFundo, print optimisation
    // to full picture resolution.
    EXPECT_EQ(c.danfe.Engine().Relatorio().pdfFundo, ligadas);
    EXPECT_EQ(c.danfe.Engine().Relatorio().pdfImagensResolucaoTotal, ligadas);
    // Fonts are embedded whatever IncorporarFontesPdf says.
    for (const auto& f : teste::FontesPDF(arquivo)) EXPECT_TRUE(f.embutida) << f.nome;
  }
}

// The report layer: a band that draws a large picture and records whether
// the page background is wanted, written as PDF with and without the options.
TEST(DANFEFREventos, PdfBackgroundAndPictureResolutionInTheReportLayer) {
  relatorio::GarantirAplicacaoQt();
  const QImage grande = relatorio::ImagemDeBytes(teste::PngDeTeste(1200, 1200));
  for (const bool ligadas : {true, false}) {
    SCOPED_TRACE(ligadas);
    TPastaTemporaria pasta;
    // Starts at the opposite of the expected value, so the check after export fails unless the
    // band's painter actually ran and stored ctx.fundo.
    bool fundoVisto = !ligadas;
    relatorio::TTrabalhoRelatorio r;
    relatorio::TDocumentoRelatorio doc;
    doc.titulo = relatorio::TBanda{
        120, [&](relatorio::TPintor& p, const QRectF& ret, const relatorio::TContextoBanda& ctx) {
          fundoVisto = ctx.fundo;
          // A 1200-pixel picture drawn into a 100-point box. With full resolution off, it is
          // written at no more than 100 pixels wide.
          p.Imagem(QRectF(ret.left(), ret.top(), 100, 100), grande);
        }};
    r.Adicionar(std::move(doc));
    r.pdfFundo = ligadas;
    r.pdfImagensResolucaoTotal = ligadas;
    const std::string arquivo = pasta / "r.pdf";
    r.GravarPDF(arquivo);
    EXPECT_EQ(fundoVisto, ligadas);
    // pdfimages -list: "page num type width height ..."; the picture's width.
    std::istringstream lista(teste::Executar("pdfimages -list '" + arquivo + "' 2>/dev/null"));
    std::string linha;
    // The first two lines of pdfimages -list are the column heading and a rule; they are skipped.
    std::getline(lista, linha);
    std::getline(lista, linha);
    int largura = 0;
    while (std::getline(lista, linha)) {
      std::istringstream campos(linha);
      std::string pagina, num, tipo;
      campos >> pagina >> num >> tipo >> largura;
      // Stops at the first picture, the only one the band draws.
      if (tipo == "image") break;
    }
    if (ligadas) {
      EXPECT_EQ(largura, 1200);
    } else {
      EXPECT_LE(largura, 100);
    }
    // Printing is not an export: the background is always drawn there.
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(QString::fromStdString(pasta / "impresso.pdf"));
    // Printing the same job afterwards must set fundoVisto to true, even after an export with the
    // background off.
    r.Imprimir(impressora);
    EXPECT_TRUE(fundoVisto);
  }
}

}  // namespace
}  // namespace vizu
