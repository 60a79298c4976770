// The writer's frame, identification and parties. Documents are built in
// code (NFeTestFixtures); the groups written by the other writer units
// (taxes, totals, transport, payment and closing) are cut out of the XML
// before a golden comparison, so these texts hold exactly what this unit
// writes.
#include "document/fscNFeW.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NFeTestFixtures.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/fiscal/fscAuxiliar.h"

namespace vizu {
namespace {

using namespace teste;

// The key the minimal document is expected to get. infNFe's Id is "NFe" followed by this key, and
// the file name is the key followed by "-nfe.xml".
constexpr const char* kChave = "35230911222333000181550010000001231123456788";

// Everything written by the other writer units.
std::string SoEstaUnidade(const std::string& xml) {
  // The names are matched as whole elements wherever they occur, so the golden strings keep only
  // ide, emit, dest, det/prod and the frame.
  return SemElementos(xml, {"imposto", "impostoDevol", "total", "transp", "cobr", "pag",
                            "infIntermed", "infAdic", "exporta", "compra", "cana",
                            "infRespTec"});
}

// Like the product file's Maximo, but the description is passed in and there is no trailing
// newline, so callers add "\n". Example: Ocorrencias("G50", "autXML", "", "", 10) gives "TAG:
// ID:G50/autXML() - " followed by the message and "10.".
std::string Ocorrencias(std::string_view id, std::string_view tag, std::string_view descricao,
                        std::string_view caminho, int maximo) {
  return "TAG:" + std::string(caminho) + " ID:" + std::string(id) + "/" + std::string(tag) +
         "(" + std::string(descricao) + ") - " + std::string(MsgMaximoOcorrencias) +
         std::to_string(maximo) + ".";
}

// Each test gets a minimal 4.00 document and a writer bound to it. Tests change the model and then
// compare pieces of the XML or the alert lines.
class TNFeWTeste : public ::testing::Test {
 protected:
  void SetUp() override { PreencherNFeMinima(nfe_); }

  // Writes the document; the XML text.
  const std::string& Gerar() {
    // Callers that keep the text across two runs must copy it. The returned reference points into
    // the generator and is overwritten by the next run.
    ok_ = w_.GerarXml();
    return w_.Gerador.ArquivoFormatoXML;
  }
  std::string AlertasGerados() const { return Alertas(w_.Gerador); }
  // Compares whole alert lines exactly, without a newline. It is used where other alerts may also
  // be present and the list can't be compared as a whole.
  bool TemAlerta(std::string_view linha) const {
    for (const std::string& a : w_.Gerador.ListaDeAlertas)
      if (a == linha) return true;
    return false;
  }

  // Declared before the document and the writer, so it is constructed first and destroyed last.
  TFusoDaTabela fuso_;
  TNFe nfe_;
  TNFeW w_{nfe_};
  bool ok_ = false;
};

// The ide expected for the minimal document at 4.00: dhEmi carries the -03:00 offset, idDest,
// indFinal and indPres are present, and indPag is absent.
const std::string kIde400 =
    "<ide><cUF>35</cUF><cNF>12345678</cNF><natOp>VENDA DE MERCADORIA</natOp><mod>55</mod>"
    "<serie>1</serie><nNF>123</nNF><dhEmi>2023-09-16T14:05:09-03:00</dhEmi><tpNF>1</tpNF>"
    "<idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis>"
    "<cDV>8</cDV><tpAmb>1</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres>"
    "<procEmi>0</procEmi><verProc>VIZu 1.0</verProc></ide>";

// The issuer's part of the golden document. Its IE is the only IE in the minimal 4.00 document.
const std::string kEmit400 =
    "<emit><CNPJ>11222333000181</CNPJ><xNome>EMPRESA EMITENTE LTDA</xNome>"
    "<xFant>EMITENTE</xFant><enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro>"
    "<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
    "<CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais><fone>1133334444</fone>"
    "</enderEmit><IE>110042490114</IE><CRT>3</CRT></emit>";

const std::string kEnderDest =
    "<enderDest><xLgr>AVENIDA PAULISTA</xLgr><nro>1000</nro><xBairro>BELA VISTA</xBairro>"
    "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01310100</CEP>"
    "<cPais>1058</cPais><xPais>BRASIL</xPais></enderDest>";

// The single item's product, with each quantity and value at its layout precision.
const std::string kProd =
    "<prod><cProd>001</cProd><cEAN>7891000100103</cEAN><xProd>CAMISETA DE ALGODAO</xProd>"
    "<NCM>61091000</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom>"
    "<vUnCom>100.0000000000</vUnCom><vProd>100.00</vProd><cEANTrib>7891000100103</cEANTrib>"
    "<uTrib>UN</uTrib><qTrib>1.0000</qTrib><vUnTrib>100.0000000000</vUnTrib>"
    "<indTot>1</indTot></prod>";

// ---- The whole document ------------------------------------------------------

TEST_F(TNFeWTeste, DocumentoMinimo400) {
  // The minimal document must be written with ok_ true and not a single alert.
  const std::string xml = Gerar();
  EXPECT_TRUE(ok_) << AlertasGerados();
  EXPECT_EQ(AlertasGerados(), "");
  // The namespace sits on NFe, and infNFe carries versao before Id.
  const std::string esperado =
      std::string("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
      "<infNFe versao=\"4.00\" Id=\"NFe" + kChave + "\">" + kIde400 + kEmit400 +
      "<dest><CPF>12345678909</CPF><xNome>JOSE DA SILVA</xNome>" + kEnderDest +
      "<indIEDest>9</indIEDest></dest>" + "<det nItem=\"1\">" + kProd + "</det>" +
      "</infNFe></NFe>";
  EXPECT_EQ(SoEstaUnidade(xml), esperado);
}

TEST_F(TNFeWTeste, ChaveDeAcessoEscritaDeVoltaNoDocumento) {
  // Writing stores the computed key in the model, together with its check digit and the numeric
  // code used.
  Gerar();
  EXPECT_EQ(nfe_.infNFe.ID, std::string("NFe") + kChave);
  EXPECT_EQ(nfe_.Ide.cDV, 8);
  EXPECT_EQ(nfe_.Ide.cNF, kCodigoNumerico);
  // The file name is derived from the key computed in the same run.
  EXPECT_EQ(w_.ObterNomeArquivo(), std::string(kChave) + "-nfe.xml");
}

TEST_F(TNFeWTeste, CodigoNumericoZeroEhSorteadoEGravadoNoDocumento) {
  // cNF 0 asks for a random code, and the generator is forced to 4711. It is reset right after
  // Gerar so other tests draw normally.
  DefinirGeradorAleatorio([](std::uint64_t) { return 4711; });
  nfe_.Ide.cNF = 0;
  const std::string xml = Gerar();
  DefinirGeradorAleatorio({});
  EXPECT_EQ(nfe_.Ide.cNF, 4711);
  EXPECT_EQ(CodigoNumericoDaChave(nfe_.infNFe.ID), 4711);
  EXPECT_EQ(nfe_.Ide.cDV, DigitoDaChave(nfe_.infNFe.ID));
  EXPECT_TRUE(ChaveAcessoValida(nfe_.infNFe.ID));
  // The drawn code is written with zero padding to eight digits.
  EXPECT_NE(xml.find("<cNF>00004711</cNF>"), std::string::npos);
}

TEST_F(TNFeWTeste, ChaveDaNotaAvulsaUsaOCNPJDoFisco) {
  // With a fiscal office CNPJ in avulsa, the key carries that CNPJ instead of the issuer's.
  nfe_.Avulsa.CNPJ = "00394460005887";
  Gerar();
  EXPECT_EQ(DocumentoEmitenteDaChave(nfe_.infNFe.ID), "00394460005887");
}

TEST_F(TNFeWTeste, ExecucoesSeguidasDaoOMesmoResultado) {
  // primeira is a copy, so the second run, which rewrites the shared buffer, can't change it.
  const std::string primeira = Gerar();
  const std::string segunda = Gerar();
  EXPECT_EQ(primeira, segunda);
  EXPECT_TRUE(ok_);
}

TEST_F(TNFeWTeste, AlertasDeUmaExecucaoNaoPassamParaAProxima) {
  // The UF "XX" makes the first run fail. The second run passes, which shows the alert list is
  // emptied at the start of each run.
  nfe_.Emit.EnderEmit.UF = "XX";
  Gerar();
  EXPECT_FALSE(ok_);
  nfe_.Emit.EnderEmit.UF = "SP";
  Gerar();
  EXPECT_TRUE(ok_) << AlertasGerados();
}

TEST_F(TNFeWTeste, TXTSimultaneo) {
  // The TXT records end in CR LF. The A record carries the version and the Id, the B record
  // carries the ide fields, and an H record opens each item.
  w_.Opcoes.GerarTXTSimultaneamente = true;
  Gerar();
  const std::string& txt = w_.Gerador.ArquivoFormatoTXT;
  // rfind with position 0 matches only at the start, so this checks that the text starts with the
  // A record.
  EXPECT_EQ(txt.rfind(std::string("A|4.00|NFe") + kChave + "\r\n", 0), 0u) << txt;
  EXPECT_NE(txt.find("\r\nB|35|12345678|VENDA DE MERCADORIA|"), std::string::npos) << txt;
  EXPECT_NE(txt.find("\r\nH|1|"), std::string::npos) << txt;
  // Without the option there is no TXT at all.
  w_.Opcoes.GerarTXTSimultaneamente = false;
  Gerar();
  EXPECT_EQ(w_.Gerador.ArquivoFormatoTXT, "");
}

// ---- Layout versions -----------------------------------------------------------

struct TCasoVersao {
  // The layout version being written; each case below is filled at this version.
  double versao;
  std::string ide;           // the whole ide group
  std::string cabecalho;     // start tag of infNFe
  std::vector<std::pair<std::string, int>> contagens;  // element, occurrences
};

// Each case builds its own document and writer, with its own zone object declared first as in the
// fixtures.
TEST(TNFeWVersoes, GruposPorVersao) {
  const std::string idPre = "<ide><cUF>35</cUF><cNF>12345678</cNF><natOp>VENDA DE MERCADORIA</natOp>";
  // 1.10 and 2.00 write indPag and dEmi, and dest gets an empty IE, so the IE count is 2. CRT and
  // indTot start at 2.00. idDest, indFinal, indPres and indIEDest start at 3.10.
  const std::vector<TCasoVersao> casos = {
      {1.10,
       idPre + "<indPag>0</indPag><mod>55</mod><serie>1</serie><nNF>123</nNF>"
               "<dEmi>2023-09-16</dEmi><tpNF>1</tpNF><cMunFG>3550308</cMunFG><tpImp>1</tpImp>"
               "<tpEmis>1</tpEmis><cDV>8</cDV><tpAmb>1</tpAmb><finNFe>1</finNFe>"
               "<procEmi>0</procEmi><verProc>VIZu 1.0</verProc></ide>",
       "<infNFe versao=\"1.10\" Id=",
       {{"CRT", 0}, {"indIEDest", 0}, {"indTot", 0}, {"IE", 2}}},
      {2.00,
       idPre + "<indPag>0</indPag><mod>55</mod><serie>1</serie><nNF>123</nNF>"
               "<dEmi>2023-09-16</dEmi><tpNF>1</tpNF><cMunFG>3550308</cMunFG><tpImp>1</tpImp>"
               "<tpEmis>1</tpEmis><cDV>8</cDV><tpAmb>1</tpAmb><finNFe>1</finNFe>"
               "<procEmi>0</procEmi><verProc>VIZu 1.0</verProc></ide>",
       "<infNFe versao=\"2.00\" Id=",
       {{"CRT", 1}, {"indIEDest", 0}, {"indTot", 1}, {"IE", 2}}},
      {3.10,
       idPre + "<indPag>0</indPag><mod>55</mod><serie>1</serie><nNF>123</nNF>"
               "<dhEmi>2023-09-16T14:05:09-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
               "<cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>8</cDV>"
               "<tpAmb>1</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres>"
               "<procEmi>0</procEmi><verProc>VIZu 1.0</verProc></ide>",
       "<infNFe versao=\"3.10\" Id=",
       {{"CRT", 1}, {"indIEDest", 1}, {"indTot", 1}, {"IE", 1}}},
      {4.00, kIde400, "<infNFe versao=\"4.00\" Id=",
       {{"CRT", 1}, {"indIEDest", 1}, {"indTot", 1}, {"IE", 1}}},
  };
  for (const TCasoVersao& c : casos) {
    SCOPED_TRACE(c.versao);
    TFusoDaTabela fuso;
    TNFe nfe;
    PreencherNFeMinima(nfe, c.versao);
    TNFeW w(nfe);
    w.GerarXml();
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    EXPECT_EQ(Elemento(xml, "ide"), c.ide);
    EXPECT_NE(xml.find(c.cabecalho), std::string::npos);
    for (const auto& [tag, n] : c.contagens) EXPECT_EQ(ContarElementos(xml, tag), n) << tag;
    // Below 3.10 the recipient's registration indicator is forced in the model.
    EXPECT_EQ(nfe.Dest.indIEDest, c.versao < 3.10 ? inContribuinte : inNaoContribuinte);
  }
}

TEST(TNFeWVersoes, VersaoNaoInformadaEscreveComo200) {
  TFusoDaTabela fuso;
  TNFe nfe;
  PreencherNFeMinima(nfe);
  // With no version set, the writer uses the 2.00 layout, shown by the versao attribute and by
  // dEmi instead of dhEmi.
  nfe.infNFe.Versao = 0;
  TNFeW w(nfe);
  w.GerarXml();
  EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<infNFe versao=\"2.00\" Id="), std::string::npos);
  EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<dEmi>2023-09-16</dEmi>"), std::string::npos);
}

// ---- Identification ------------------------------------------------------------

TEST_F(TNFeWTeste, IdeCamposOpcionais400) {
  // At 4.00 the exit date is written as dhSaiEnt with an offset. indIntermed follows indPres, and
  // the contingency time and reason close ide after verProc.
  nfe_.Ide.dSaiEnt = EncodeDateTime(2023, 9, 17, 8, 0, 0);
  nfe_.Ide.indIntermed = iiOperacaoComIntermediador;
  nfe_.Ide.tpEmis = teSVCAN;
  nfe_.Ide.dhCont = EncodeDateTime(2023, 9, 16, 13, 0, 0);
  nfe_.Ide.xJust = "FALHA NA COMUNICACAO COM A SEFAZ";
  const std::string ide = Elemento(Gerar(), "ide");
  EXPECT_NE(ide.find("<dhEmi>2023-09-16T14:05:09-03:00</dhEmi>"
                     "<dhSaiEnt>2023-09-17T08:00:00-03:00</dhSaiEnt>"),
            std::string::npos);
  EXPECT_NE(ide.find("<indPres>1</indPres><indIntermed>1</indIntermed><procEmi>0</procEmi>"
                     "<verProc>VIZu 1.0</verProc><dhCont>2023-09-16T13:00:00-03:00</dhCont>"
                     "<xJust>FALHA NA COMUNICACAO COM A SEFAZ</xJust></ide>"),
            std::string::npos)
      << ide;
}

TEST_F(TNFeWTeste, IdeNFCeNaoEscreveDataDeSaida) {
  // Model 65 never writes the exit date, even when it is set.
  nfe_.Ide.modelo = 65;
  nfe_.Ide.dSaiEnt = EncodeDateTime(2023, 9, 17, 8, 0, 0);
  EXPECT_EQ(ContarElementos(Elemento(Gerar(), "ide"), "dhSaiEnt"), 0);
}

TEST_F(TNFeWTeste, IdeVersao200ComContingenciaEHoraDeSaida) {
  // At 2.00 the exit date and exit time are separate elements placed before tpNF. dhCont is
  // written without an offset.
  PreencherNFeMinima(nfe_, 2.00);
  nfe_.Ide.dSaiEnt = EncodeDate(2023, 9, 17);
  nfe_.Ide.hSaiEnt = EncodeTime(8, 30, 0);
  nfe_.Ide.dhCont = EncodeDateTime(2023, 9, 16, 13, 0, 0);
  nfe_.Ide.xJust = "FALHA NA COMUNICACAO";
  const std::string ide = Elemento(Gerar(), "ide");
  EXPECT_NE(ide.find("<dEmi>2023-09-16</dEmi><dSaiEnt>2023-09-17</dSaiEnt>"
                     "<hSaiEnt>08:30:00</hSaiEnt><tpNF>1</tpNF>"),
            std::string::npos)
      << ide;
  EXPECT_NE(ide.find("<dhCont>2023-09-16T13:00:00</dhCont><xJust>FALHA NA COMUNICACAO</xJust>"),
            std::string::npos)
      << ide;
}

TEST_F(TNFeWTeste, IdeAlertasDeCodigos) {
  // The same run also raises other alerts, so exact lines are looked up with TemAlerta. indPag
  // ipNenhum counts as no value at 3.10.
  PreencherNFeMinima(nfe_, 3.10);
  nfe_.Ide.cUF = 99;
  nfe_.Ide.cMunFG = 3550309;
  nfe_.Ide.indPag = ipNenhum;
  Gerar();
  EXPECT_TRUE(TemAlerta("TAG:<ide> ID:B02/cUF(Código do UF (Unidade da Federação)) - Conteúdo inválido."))
      << AlertasGerados();
  EXPECT_TRUE(TemAlerta("TAG:<ide> ID:B12/cMunFG(Código do Município FG) - Conteúdo inválido."))
      << AlertasGerados();
  EXPECT_TRUE(
      TemAlerta("TAG:<ide> ID:B05/indPag(Indicador da forma de pagamento) - Nenhum valor informado."))
      << AlertasGerados();
}

// ---- Referenced documents ---------------------------------------------------------

TEST_F(TNFeWTeste, DocumentosReferenciados) {
  // One NFref item may fill several kinds of reference, and each filled kind is written inside
  // that item's single NFref. Spaces and punctuation are stripped, modelo 1 becomes "01", nECF is
  // padded to 3 digits and nCOO to 6.
  TNFrefCollectionItem* r1 = nfe_.Ide.NFref.New();
  r1->refNFe = "3523 0911 2223 3300 0181 5500 1000 0001 2311 2345 6788";
  r1->RefNF.cUF = 35;
  r1->RefNF.AAMM = "2309";
  r1->RefNF.CNPJ = "11.222.333/0001-81";
  r1->RefNF.modelo = 1;
  r1->RefNF.serie = 2;
  r1->RefNF.nNF = 77;
  TNFrefCollectionItem* r2 = nfe_.Ide.NFref.New();
  r2->refNFeSig = "35230911222333000181550010000001231123456788";
  r2->RefNFP.cUF = 35;
  r2->RefNFP.AAMM = "2308";
  // Eleven digits after stripping select the CPF element instead of CNPJ.
  r2->RefNFP.CNPJCPF = "123.456.789-09";
  r2->RefNFP.IE = "ISENTO";
  r2->RefNFP.modelo = "04";
  r2->RefNFP.serie = 0;
  r2->RefNFP.nNF = 15;
  TNFrefCollectionItem* r3 = nfe_.Ide.NFref.New();
  r3->refCTe = "35230911222333000181570010000001231123456780";
  r3->RefECF.modelo = ECFModRef2D;
  r3->RefECF.nECF = "7";
  r3->RefECF.nCOO = "1234";
  const std::string xml = Gerar();
  const std::string ide = Elemento(xml, "ide");
  const std::string esperado =
      "<verProc>VIZu 1.0</verProc>"
      "<NFref><refNFe>35230911222333000181550010000001231123456788</refNFe>"
      "<refNF><cUF>35</cUF><AAMM>2309</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod>"
      "<serie>2</serie><nNF>77</nNF></refNF></NFref>"
      "<NFref><refNFeSig>35230911222333000181550010000001231123456788</refNFeSig>"
      "<refNFP><cUF>35</cUF><AAMM>2308</AAMM><CPF>12345678909</CPF><IE>ISENTO</IE>"
      "<mod>04</mod><serie>0</serie><nNF>15</nNF></refNFP></NFref>"
      "<NFref><refCTe>35230911222333000181570010000001231123456780</refCTe>"
      "<refECF><mod>2D</mod><nECF>007</nECF><nCOO>001234</nCOO></refECF></NFref></ide>";
  EXPECT_NE(ide.find(esperado), std::string::npos) << ide;
  // The CT-e key above has a wrong check digit.
  EXPECT_EQ(AlertasGerados(),
            "TAG:<ide><NFref> ID:B20i/refCTe(Chave de acesso do CT-e referenciado) - "
            "Conteúdo inválido.\n");
}

TEST_F(TNFeWTeste, DocumentosReferenciadosAntesDe300FicamAposCMunFG) {
  // At 2.00 the references are placed right after cMunFG, before tpImp, not after verProc.
  PreencherNFeMinima(nfe_, 2.00);
  nfe_.Ide.NFref.New()->refNFe = "35230911222333000181550010000001231123456788";
  const std::string ide = Elemento(Gerar(), "ide");
  EXPECT_NE(ide.find("<cMunFG>3550308</cMunFG><NFref><refNFe>"
                     "35230911222333000181550010000001231123456788</refNFe></NFref><tpImp>"),
            std::string::npos)
      << ide;
}

TEST_F(TNFeWTeste, DocumentoReferenciadoComAlertasDoModeloPeriodoEChave) {
  PreencherNFeMinima(nfe_, 3.10);
  TNFrefCollectionItem* r = nfe_.Ide.NFref.New();
  // The last digit of this key differs from kChave's. AAMM month 13 gives the period alert, and
  // modelo 2 gives the model alert.
  r->refNFe = "35230911222333000181550010000001231123456789";
  r->RefNF.cUF = 35;
  r->RefNF.AAMM = "2313";
  r->RefNF.CNPJ = "11222333000181";
  r->RefNF.modelo = 2;  // model 2 only from 4.00
  r->RefNF.nNF = 1;
  Gerar();
  EXPECT_EQ(AlertasGerados(),
            "TAG:<ide><NFref> ID:B13/refNFe(Chave de acesso das NF-e referenciadas) - "
            "Conteúdo inválido.\n"
            "TAG:<ide><NFref><refNF> ID:B16/AAMM(Ano e Mês) - Periodo inválido.\n"
            "TAG:<ide><NFref><refNF> ID:B18/mod(Modelo) - Modelo de documento inválido.\n");
}

TEST_F(TNFeWTeste, DocumentoReferenciadoComNumeroEmTextoNaoNumerico) {
  // Non-numeric text in fields written as numbers gives invalid-content alerts. They follow the
  // refNFP and refECF paths in writing order.
  TNFrefCollectionItem* r = nfe_.Ide.NFref.New();
  r->RefNFP.cUF = 35;
  r->RefNFP.AAMM = "2308";
  r->RefNFP.CNPJCPF = "12345678909";
  r->RefNFP.IE = "ISENTO";
  r->RefNFP.modelo = "4A";
  r->RefNFP.nNF = 15;
  r->RefECF.modelo = ECFModRef2D;
  r->RefECF.nECF = "X7";
  r->RefECF.nCOO = "12 34";
  Gerar();
  EXPECT_EQ(AlertasGerados(),
            "TAG:<ide><NFref><refNFP> ID:B20f/mod(Modelo) - Conteúdo inválido.\n"
            "TAG:<ide><NFref><refECF> ID:B20l/nECF(Número de ordem seqüencial do ECF) - "
            "Conteúdo inválido.\n"
            "TAG:<ide><NFref><refECF> ID:B20m/nCOO(Número do Contador de Ordem de Operação - "
            "COO) - Conteúdo inválido.\n");
}

TEST_F(TNFeWTeste, MaisDe999DocumentosReferenciados) {
  // All 1000 references are written, and one alert names the limit 999. After one is deleted, the
  // run passes.
  for (int i = 0; i < 1000; ++i)
    nfe_.Ide.NFref.New()->refNFe = "35230911222333000181550010000001231123456788";
  const std::string xml = Gerar();
  EXPECT_EQ(ContarElementos(xml, "NFref"), 1000);
  EXPECT_EQ(AlertasGerados(), Ocorrencias("B12a", "NFref", "Quantidade de Documento Fiscal",
                                          "<ide>", 999) +
                                  "\n");
  nfe_.Ide.NFref.Delete(999);
  Gerar();
  EXPECT_TRUE(ok_) << AlertasGerados();
}

// ---- Issuer and fiscal office ----------------------------------------------------------

TEST_F(TNFeWTeste, EmitenteSemPaisSempreBrasilECNAEApenasComIM) {
  // A country code of 0 is written as 1058. CNAE is left out while IM is empty.
  nfe_.Emit.EnderEmit.cPais = 0;
  nfe_.Emit.CNAE = "4781400";
  std::string emit = Elemento(Gerar(), "emit");
  EXPECT_NE(emit.find("<cPais>1058</cPais>"), std::string::npos);
  EXPECT_EQ(ContarElementos(emit, "CNAE"), 0);
  // With IM set, CNAE appears. The order is IE, IEST, IM, CNAE, CRT.
  nfe_.Emit.IM = "12345";
  nfe_.Emit.IEST = "123456789";
  nfe_.Emit.IE = "ISENTO";
  emit = Elemento(Gerar(), "emit");
  EXPECT_NE(emit.find("</enderEmit><IE>ISENTO</IE><IEST>123456789</IEST><IM>12345</IM>"
                      "<CNAE>4781400</CNAE><CRT>3</CRT></emit>"),
            std::string::npos)
      << emit;
}

TEST_F(TNFeWTeste, EmitenteComCPFEEnderecoInvalido) {
  // The formatted CPF is stripped and written as CPF. The unknown municipality code and the
  // lowercase UF each give one alert.
  nfe_.Emit.CNPJCPF = "123.456.789-09";
  nfe_.Emit.EnderEmit.cMun = 1234567;
  nfe_.Emit.EnderEmit.UF = "sp";
  const std::string emit = Elemento(Gerar(), "emit");
  EXPECT_EQ(emit.rfind("<emit><CPF>12345678909</CPF>", 0), 0u) << emit;
  EXPECT_EQ(AlertasGerados(),
            "TAG:<emit><enderEmit> ID:C10/cMun(Código do Município) - Conteúdo inválido.\n"
            "TAG:<emit><enderEmit> ID:C12/UF(Sigla da UF) - Conteúdo inválido.\n");
}

TEST_F(TNFeWTeste, NotaAvulsa) {
  // fone is reduced to digits and vDAR gets two decimals.
  TAvulsa& a = nfe_.Avulsa;
  a.CNPJ = "00394460005887";
  a.xOrgao = "SECRETARIA DA FAZENDA";
  a.matr = "12345";
  a.xAgente = "FULANO";
  a.fone = "(11) 2222-3333";
  a.UF = "SP";
  a.nDAR = "999";
  a.dEmi = EncodeDate(2023, 9, 15);
  a.vDAR = Currency::Parse("12.5");
  a.repEmi = "POSTO FISCAL";
  EXPECT_EQ(Elemento(Gerar(), "avulsa"),
            "<avulsa><CNPJ>00394460005887</CNPJ><xOrgao>SECRETARIA DA FAZENDA</xOrgao>"
            "<matr>12345</matr><xAgente>FULANO</xAgente><fone>1122223333</fone><UF>SP</UF>"
            "<nDAR>999</nDAR><dEmi>2023-09-15</dEmi><vDAR>12.50</vDAR>"
            "<repEmi>POSTO FISCAL</repEmi></avulsa>");
  // Placed right after the issuer.
  EXPECT_NE(w_.Gerador.ArquivoFormatoXML.find("</emit><avulsa>"), std::string::npos);
  // A CNPJ made only of spaces removes the avulsa group.
  a.CNPJ = "   ";
  EXPECT_EQ(ContarElementos(Gerar(), "avulsa"), 0);
}

// ---- Recipient ------------------------------------------------------------------------------

TEST_F(TNFeWTeste, DestinatarioEmHomologacaoTemONomeFixo) {
  // In homologation, dest's xNome is replaced by the fixed text.
  nfe_.Ide.tpAmb = taHomologacao;
  const std::string dest = Elemento(Gerar(), "dest");
  EXPECT_NE(dest.find("<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>"),
            std::string::npos);
}

TEST_F(TNFeWTeste, DestinatarioEstrangeiro) {
  // With no CNPJ/CPF and a country other than the minimal one, the output has an empty
  // idEstrangeiro, cMun 9999999, xMun EXTERIOR and UF EX, no CEP, and the country taken from the
  // model.
  TDest& d = nfe_.Dest;
  d.CNPJCPF = "";
  d.EnderDest.cPais = 1600;
  d.EnderDest.xPais = "CHINA";
  d.EnderDest.cMun = 0;
  d.EnderDest.xMun = "PEQUIM";
  d.EnderDest.UF = "";
  d.EnderDest.CEP = 0;
  EXPECT_EQ(Elemento(Gerar(), "dest"),
            "<dest><idEstrangeiro/><xNome>JOSE DA SILVA</xNome><enderDest>"
            "<xLgr>AVENIDA PAULISTA</xLgr><nro>1000</nro><xBairro>BELA VISTA</xBairro>"
            "<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF><cPais>1600</cPais>"
            "<xPais>CHINA</xPais></enderDest><indIEDest>9</indIEDest></dest>");
  EXPECT_TRUE(ok_) << AlertasGerados();
  // Before 3.00 the foreign recipient still gets a (zero) CNPJ.
  PreencherNFeMinima(nfe_, 2.00);
  // At 2.00 the foreign recipient gets a CNPJ of fourteen zeros.
  nfe_.Dest.CNPJCPF = "";
  nfe_.Dest.EnderDest.cPais = 1600;
  EXPECT_EQ(Elemento(Gerar(), "dest").rfind("<dest><CNPJ>00000000000000</CNPJ>", 0), 0u);
}

TEST_F(TNFeWTeste, DestinatarioDaNFCe) {
  // Model 65 with no CPF, name or street leaves out dest. A CPF alone gives a dest without
  // enderDest, and xNome is added when set.
  nfe_.Ide.modelo = 65;
  TDest& d = nfe_.Dest;
  d.CNPJCPF = "";
  d.xNome = "";
  d.EnderDest.xLgr = "";
  EXPECT_EQ(ContarElementos(Gerar(), "dest"), 0);
  d.CNPJCPF = "123.456.789-09";
  EXPECT_EQ(Elemento(Gerar(), "dest"),
            "<dest><CPF>12345678909</CPF><indIEDest>9</indIEDest></dest>");
  EXPECT_TRUE(ok_) << AlertasGerados();
  d.xNome = "MARIA";
  EXPECT_EQ(Elemento(Gerar(), "dest"),
            "<dest><CPF>12345678909</CPF><xNome>MARIA</xNome><indIEDest>9</indIEDest></dest>");
  // A foreign UF alone also brings the group.
  d.CNPJCPF = "";
  d.EnderDest.UF = "EX";
  EXPECT_EQ(ContarElementos(Gerar(), "dest"), 1);
}

TEST_F(TNFeWTeste, InscricaoEstadualDoDestinatario) {
  struct TCaso {
    // One row per layout version, model, IE indicator and IE value, with the expected text at the
    // end of dest.
    double versao;
    int modelo;
    TfscindIEDest ind;
    std::string IE;
    std::string esperado;  // after indIEDest (or after enderDest below 3.10)
  };
  // A punctuated IE is reduced to digits and ISENTO is kept. An empty IE, or the isento indicator,
  // leaves IE out. A blank IE gives <IE/> for model 55 but nothing for model 65. At 2.00 an empty
  // IE gives <IE/>.
  const std::vector<TCaso> casos = {
      {4.00, 55, inContribuinte, "110.042.490.114", "<IE>110042490114</IE></dest>"},
      {4.00, 55, inContribuinte, "ISENTO", "<IE>ISENTO</IE></dest>"},
      {4.00, 55, inContribuinte, "", "<indIEDest>1</indIEDest></dest>"},
      {4.00, 55, inIsento, "110042490114", "<indIEDest>2</indIEDest></dest>"},
      {4.00, 55, inContribuinte, "   ", "<indIEDest>1</indIEDest><IE/></dest>"},
      {4.00, 65, inContribuinte, "   ", "<indIEDest>1</indIEDest></dest>"},
      {2.00, 55, inIsento, "", "</enderDest><IE/></dest>"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.IE + " " + std::to_string(c.versao) + " " + std::to_string(c.modelo));
    PreencherNFeMinima(nfe_, c.versao);
    nfe_.Ide.modelo = c.modelo;
    nfe_.Dest.indIEDest = c.ind;
    nfe_.Dest.IE = c.IE;
    const std::string dest = Elemento(Gerar(), "dest");
    EXPECT_NE(dest.find(c.esperado), std::string::npos) << dest;
  }
}

TEST_F(TNFeWTeste, DestinatarioCamposOpcionaisEPaisInvalido) {
  // The optional fields follow indIEDest in the order ISUF, IM, email. The phone is reduced to
  // digits, and country 1059 is written but raises E14.
  nfe_.Dest.ISUF = "123456789";
  nfe_.Dest.IM = "998877";
  nfe_.Dest.Email = "jose@example.com";
  nfe_.Dest.EnderDest.fone = "11 98888-7777";
  nfe_.Dest.EnderDest.cPais = 1059;
  nfe_.Dest.EnderDest.xCpl = "APTO 12";
  const std::string dest = Elemento(Gerar(), "dest");
  EXPECT_NE(dest.find("<xCpl>APTO 12</xCpl>"), std::string::npos);
  EXPECT_NE(dest.find("<fone>11988887777</fone></enderDest><indIEDest>9</indIEDest>"
                      "<ISUF>123456789</ISUF><IM>998877</IM><email>jose@example.com</email></dest>"),
            std::string::npos)
      << dest;
  EXPECT_TRUE(TemAlerta("TAG:<dest><enderDest> ID:E14/cPais(Código do País) - Conteúdo inválido."))
      << AlertasGerados();
}

// ---- Pickup, delivery and authorised persons ---------------------------------------------

void PreencherLocal(TLocalNFe& l) {
  l.CNPJCPF = "11222333000181";
  l.xNome = "DEPOSITO CENTRAL";
  l.xLgr = "RUA DO PORTO";
  l.nro = "S/N";
  l.xBairro = "CAIS";
  l.cMun = 3304557;
  l.xMun = "RIO DE JANEIRO";
  l.UF = "RJ";
  l.CEP = 20000000;
  l.fone = "(21) 2222-1111";
  l.Email = "deposito@example.com";
  l.IE = "ISENTO";
}

TEST_F(TNFeWTeste, RetiradaEEntrega) {
  // retirada has no cPais/xPais because they are unset. entrega writes them, and its IE is
  // stripped to digits. The two groups follow dest in this order.
  PreencherLocal(nfe_.Retirada);
  PreencherLocal(nfe_.Entrega);
  nfe_.Entrega.CNPJCPF = "12345678909";
  nfe_.Entrega.IE = "12.345-6";
  nfe_.Entrega.cPais = 1058;
  nfe_.Entrega.xPais = "BRASIL";
  const std::string xml = Gerar();
  EXPECT_EQ(Elemento(xml, "retirada"),
            "<retirada><CNPJ>11222333000181</CNPJ><xNome>DEPOSITO CENTRAL</xNome>"
            "<xLgr>RUA DO PORTO</xLgr><nro>S/N</nro><xBairro>CAIS</xBairro><cMun>3304557</cMun>"
            "<xMun>RIO DE JANEIRO</xMun><UF>RJ</UF><CEP>20000000</CEP><fone>2122221111</fone>"
            "<email>deposito@example.com</email><IE>ISENTO</IE></retirada>");
  EXPECT_EQ(Elemento(xml, "entrega"),
            "<entrega><CPF>12345678909</CPF><xNome>DEPOSITO CENTRAL</xNome>"
            "<xLgr>RUA DO PORTO</xLgr><nro>S/N</nro><xBairro>CAIS</xBairro><cMun>3304557</cMun>"
            "<xMun>RIO DE JANEIRO</xMun><UF>RJ</UF><CEP>20000000</CEP><cPais>1058</cPais>"
            "<xPais>BRASIL</xPais><fone>2122221111</fone><email>deposito@example.com</email>"
            "<IE>123456</IE></entrega>");
  EXPECT_NE(xml.find("</dest><retirada>"), std::string::npos);
  EXPECT_NE(xml.find("</retirada><entrega>"), std::string::npos);
  EXPECT_TRUE(ok_) << AlertasGerados();
}

TEST_F(TNFeWTeste, RetiradaSegueOPaisDoEmitenteEEntregaOProprio) {
  // The pickup place switches to the foreign values when the issuer's country changes. The
  // delivery place keeps its own city and UF.
  PreencherLocal(nfe_.Retirada);
  PreencherLocal(nfe_.Entrega);
  nfe_.Emit.EnderEmit.cPais = 1600;  // read only by the pickup place
  nfe_.Entrega.cPais = 1600;         // not applied to the delivery place
  const std::string xml = Gerar();
  EXPECT_NE(Elemento(xml, "retirada").find("<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF>"),
            std::string::npos);
  EXPECT_NE(Elemento(xml, "entrega").find("<cMun>3304557</cMun><xMun>RIO DE JANEIRO</xMun><UF>RJ</UF>"),
            std::string::npos);
}

TEST_F(TNFeWTeste, EntregaComMunicipioInvalidoEEmBranco) {
  PreencherLocal(nfe_.Entrega);
  // A bad municipality code gives G07. A street made only of spaces removes the entrega group.
  nfe_.Entrega.cMun = 3304550;
  Gerar();
  EXPECT_EQ(AlertasGerados(),
            "TAG:<entrega> ID:G07/cMun(Código do Município) - Conteúdo inválido.\n");
  nfe_.Entrega.xLgr = "  ";
  EXPECT_EQ(ContarElementos(Gerar(), "entrega"), 0);
}

TEST_F(TNFeWTeste, LocalSemCNPJCPFNaoCompletaComZeros) {
  PreencherLocal(nfe_.Retirada);
  // An empty CNPJ/CPF gives <CNPJ/>, unlike the zero CNPJ that a pre-3.00 foreign recipient gets.
  nfe_.Retirada.CNPJCPF = "";
  Gerar();
  EXPECT_NE(Elemento(w_.Gerador.ArquivoFormatoXML, "retirada").find("<retirada><CNPJ/>"),
            std::string::npos);
}

TEST_F(TNFeWTeste, AutorizadosAObterOXML) {
  // autXML groups follow dest and precede det. Eleven entries are all written, and one alert with
  // an empty path and an empty description names the limit 10.
  nfe_.autXML.New()->CNPJCPF = "11.222.333/0001-81";
  nfe_.autXML.New()->CNPJCPF = "123.456.789-09";
  std::string xml = Gerar();
  EXPECT_NE(xml.find("<autXML><CNPJ>11222333000181</CNPJ></autXML>"
                     "<autXML><CPF>12345678909</CPF></autXML><det nItem=\"1\">"),
            std::string::npos);
  EXPECT_TRUE(ok_);
  for (int i = 0; i < 9; ++i) nfe_.autXML.New()->CNPJCPF = "11222333000181";
  xml = Gerar();
  EXPECT_EQ(ContarElementos(xml, "autXML"), 11);
  EXPECT_EQ(AlertasGerados(), Ocorrencias("G50", "autXML", "", "", 10) + "\n");
}

// ---- Municipality rule -----------------------------------------------------------------------

// A municipality table in a temporary folder, complete enough that no lookup
// goes to the network.
class TNFeWMunicipiosTeste : public TNFeWTeste {
 protected:
  // The folder name mixes the run's random seed with this object's address, so concurrent runs
  // don't share a folder. The file holds the states and then a few municipalities.
  void SetUp() override {
    TNFeWTeste::SetUp();
    pasta_ = std::filesystem::temp_directory_path() /
             ("vizu-nfew-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(pasta_);
    std::ofstream cache(pasta_ / "VIZuIBGE.txt", std::ios::binary);
    const char* ufs[] = {"11RO", "12AC", "13AM", "14RR", "15PA", "16AP", "17TO", "21MA", "22PI",
                         "23CE", "24RN", "25PB", "26PE", "27AL", "28SE", "29BA", "31MG", "32ES",
                         "33RJ", "35SP", "41PR", "42SC", "43RS", "50MS", "51MT", "52GO", "53DF"};
    for (const char* uf : ufs) {
      const std::string cod(uf, 2), sigla(uf + 2, 2);
      cache << cod << "|" << sigla << "|ESTADO " << sigla << "|1|REGIAO|0|0\r\n";
      if (sigla == "SP") cache << "3550308|SAO PAULO|35|SP|0|0\r\n3509502|CAMPINAS|35|SP|0|0\r\n";
      if (sigla == "RJ") cache << "3304557|RIO DE JANEIRO|33|RJ|0|0\r\n";
    }
    cache.close();
    // The options are set after the file is closed, so the writer reads a complete file.
    w_.Opcoes.NormatizarMunicipios = true;
    w_.Opcoes.PathArquivoMunicipios = pasta_.string();
  }
  void TearDown() override {
    // The error_code overload does not throw, so a failed cleanup can't fail the test.
    std::error_code erro;
    std::filesystem::remove_all(pasta_, erro);
  }
  std::filesystem::path pasta_;
};

TEST_F(TNFeWMunicipiosTeste, CodigoPeloNomeENomePeloCodigo) {
  // The code is found from the name and the name and UF from the code. This happens only in the
  // output; the model keeps the values it had.
  nfe_.Emit.EnderEmit.cMun = 0;
  nfe_.Emit.EnderEmit.xMun = "CAMPINAS";
  nfe_.Dest.EnderDest.cMun = 3304557;
  nfe_.Dest.EnderDest.xMun = "";
  nfe_.Dest.EnderDest.UF = "";
  const std::string xml = Gerar();
  EXPECT_NE(Elemento(xml, "enderEmit").find("<cMun>3509502</cMun><xMun>CAMPINAS</xMun><UF>SP</UF>"),
            std::string::npos)
      << xml;
  EXPECT_NE(
      Elemento(xml, "enderDest").find("<cMun>3304557</cMun><xMun>RIO DE JANEIRO</xMun><UF>RJ</UF>"),
      std::string::npos)
      << xml;
  // The model is not changed by the rule.
  EXPECT_EQ(nfe_.Emit.EnderEmit.cMun, 0);
  EXPECT_EQ(nfe_.Dest.EnderDest.xMun, "");
}

TEST_F(TNFeWMunicipiosTeste, NomeDesconhecidoDaCodigoZero) {
  // An unknown name gives code 0 in the output and the C10 invalid-content alert.
  nfe_.Emit.EnderEmit.cMun = 0;
  nfe_.Emit.EnderEmit.xMun = "CIDADE INEXISTENTE";
  const std::string xml = Gerar();
  EXPECT_NE(Elemento(xml, "enderEmit").find("<cMun>0</cMun>"), std::string::npos);
  EXPECT_TRUE(TemAlerta("TAG:<emit><enderEmit> ID:C10/cMun(Código do Município) - Conteúdo inválido."));
}

TEST_F(TNFeWMunicipiosTeste, SemNormatizarNadaEhProcurado) {
  // With the option off, the code 0 is written unchanged even though the name is listed in the
  // file.
  w_.Opcoes.NormatizarMunicipios = false;
  nfe_.Emit.EnderEmit.cMun = 0;
  nfe_.Emit.EnderEmit.xMun = "CAMPINAS";
  EXPECT_NE(Elemento(Gerar(), "enderEmit").find("<cMun>0</cMun><xMun>CAMPINAS</xMun>"),
            std::string::npos);
}

// ---- Supplement, signature and protocol ---------------------------------------------------------

TEST_F(TNFeWTeste, QRCodeDaNFCe) {
  // This text is written unwrapped, right after </infNFe>.
  const std::string consulta =
      "https://www.fazenda.sp.gov.br/nfce/qrcode?p=35230911222333000181650010000001231123456788|2|1|1|ABCDEF";
  nfe_.infNFeSupl.qrCode = consulta;
  nfe_.infNFeSupl.urlChave = "https://www.fazenda.sp.gov.br/nfce/consulta";
  std::string xml = Gerar();
  EXPECT_NE(xml.find("</infNFe><infNFeSupl><qrCode>" + consulta +
                     "</qrCode><urlChave>https://www.fazenda.sp.gov.br/nfce/consulta</urlChave>"
                     "</infNFeSupl></NFe>"),
            std::string::npos)
      << xml;
  EXPECT_TRUE(ok_) << AlertasGerados();

  // Any other text is wrapped, and the wrapper counts towards the size.
  const std::string outro(88, 'A');
  // At 88 characters the wrapped text passes, but at 87 the run fails.
  nfe_.infNFeSupl.qrCode = outro;
  xml = Gerar();
  EXPECT_NE(xml.find("<qrCode><![CDATA[" + outro + "]]></qrCode>"), std::string::npos);
  EXPECT_TRUE(ok_) << AlertasGerados();
  nfe_.infNFeSupl.qrCode = std::string(87, 'A');
  Gerar();
  EXPECT_FALSE(ok_);

  // Before 4.00 there is no urlChave.
  PreencherNFeMinima(nfe_, 3.10);
  nfe_.infNFeSupl.qrCode = consulta;
  EXPECT_EQ(ContarElementos(Gerar(), "urlChave"), 0);
}

TEST_F(TNFeWTeste, AssinaturaSegundoAOpcao) {
  struct TCaso {
    TfscTagAssinatura opcao;
    bool assinada;
    bool escreve;
  };
  const std::vector<TCaso> casos = {
      {taSomenteSeAssinada, false, false}, {taSomenteSeAssinada, true, true},
      {taNunca, true, false},              {taSempre, false, true},
      {taSomenteParaNaoAssinada, false, true}, {taSomenteParaNaoAssinada, true, false},
  };
  for (const TCaso& c : casos) {
    // The trace code is the option number times ten plus 1 for a signed document.
    SCOPED_TRACE(static_cast<int>(c.opcao) * 10 + c.assinada);
    // Each case clears the signature first, so values from a signed case don't reach the next one.
    nfe_.signature.Clear();
    if (c.assinada) {
      nfe_.signature.DigestValue = "ZGlnZXN0";
      nfe_.signature.SignatureValue = "c2lnbmF0dXJl";
      nfe_.signature.X509Certificate = "Y2VydGlmaWNhZG8=";
    }
    w_.Opcoes.GerarTagAssinatura = c.opcao;
    const std::string xml = Gerar();
    const std::string sig = Elemento(xml, "Signature");
    EXPECT_EQ(!sig.empty(), c.escreve);
    if (!c.escreve) continue;
    // When the group is written, the reference URI "#NFe" plus the key is also stored in the
    // model.
    EXPECT_EQ(nfe_.signature.URI, std::string("#NFe") + kChave);
    EXPECT_NE(sig.find(std::string("URI=\"#NFe") + kChave + "\""), std::string::npos) << sig;
    // Between infNFe and the end of NFe.
    EXPECT_NE(xml.find("</infNFe><Signature"), std::string::npos);
    // 18 is the length of "</Signature></NFe>", so the signature is the last thing in NFe.
    EXPECT_EQ(xml.substr(xml.size() - 18), "</Signature></NFe>");
    if (c.assinada) {
      EXPECT_NE(sig.find("<DigestValue>ZGlnZXN0</DigestValue>"), std::string::npos);
    }
  }
}

TEST_F(TNFeWTeste, ProtocoloDeAutorizacao) {
  // A filled protocol wraps NFe in nfeProc with the same version, and protNFe follows </NFe>.
  TProcNFe& p = nfe_.procNFe;
  p.tpAmb = taProducao;
  p.verAplic = "SP_NFE_PL_009_V4";
  p.chNFe = kChave;
  p.dhRecbto = EncodeDateTime(2023, 9, 16, 14, 6, 0);
  p.nProt = "135230000000001";
  p.digVal = "ZGlnZXN0";
  p.cStat = 100;
  p.xMotivo = "Autorizado o uso da NF-e";
  std::string xml = Gerar();
  EXPECT_EQ(xml.rfind("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=",
                      0),
            0u)
      << xml;
  const std::string protocolo =
      std::string("</NFe><protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb>"
                  "<verAplic>SP_NFE_PL_009_V4</verAplic><chNFe>") +
      kChave +
      "</chNFe><dhRecbto>2023-09-16T14:06:00-03:00</dhRecbto><nProt>135230000000001</nProt>"
      "<digVal>ZGlnZXN0</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
      "</infProt></protNFe></nfeProc>";
  ASSERT_GE(xml.size(), protocolo.size());
  EXPECT_EQ(xml.substr(xml.size() - protocolo.size()), protocolo);

  // The message pair, and values of the reply escaped so they cannot break
  // the envelope.
  p.cMsg = 200;
  // Angle brackets, ampersand and quotes in the reply values are escaped. cMsg and xMsg follow
  // xMotivo.
  p.xMsg = "Aviso <importante> & \"urgente\"";
  p.xMotivo = "Rejeicao: <b>";
  xml = Gerar();
  EXPECT_NE(xml.find("<xMotivo>Rejeicao: &lt;b&gt;</xMotivo><cMsg>200</cMsg>"
                     "<xMsg>Aviso &lt;importante&gt; &amp; &quot;urgente&quot;</xMsg></infProt>"),
            std::string::npos)
      << xml;
  // A code without text is left out: the schema takes no empty message.
  p.xMsg.clear();
  xml = Gerar();
  EXPECT_NE(xml.find("<xMotivo>Rejeicao: &lt;b&gt;</xMotivo></infProt>"), std::string::npos) << xml;

  // A receipt time read from a reply keeps the offset it was read with.
  p.dhRecbtoFuso = "-04:00";
  xml = Gerar();
  EXPECT_NE(xml.find("<dhRecbto>2023-09-16T14:06:00-04:00</dhRecbto>"), std::string::npos);
  p.dhRecbtoFuso.clear();

  // Before 3.10 the receipt time has no offset.
  PreencherNFeMinima(nfe_, 2.00);
  // At 2.00 the receipt time has no offset.
  xml = Gerar();
  EXPECT_NE(xml.find("<dhRecbto>2023-09-16T14:06:00</dhRecbto>"), std::string::npos);
}

TEST_F(TNFeWTeste, IndentacaoSegueAOpcaoDoGerador) {
  // Indented output breaks lines with CR LF and indents each level by three spaces.
  w_.Gerador.Opcoes.IdentarXML = true;
  const std::string xml = Gerar();
  EXPECT_EQ(xml.rfind("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">\r\n   <infNFe", 0), 0u)
      << xml.substr(0, 120);
}

}  // namespace
}  // namespace vizu
