// What the reader leaves out of the document is told: every element the
// model does not hold comes out as an alert with its path, while a note of
// the writer's own gives none; the protocol's Id survives a rewrite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/NFeKitchenSink.h"
#include "document/NFeTestFixtures.h"
#include "document/NFeWTrechos.h"
#include "document/fscNFe.h"
#include "document/fscNFeR.h"
#include "document/fscNFeRComum.h"
#include "document/fscNFeW.h"

namespace vizu {
namespace {

// The paths of the reading's alerts (each alert is the message and a path).
ListaDeTextos CaminhosLidos(const TNFeR& leitor) {
  ListaDeTextos r;
  for (const std::string& a : leitor.ListaDeAlertas) {
    EXPECT_EQ(a.rfind(MsgElementoNaoLido, 0), 0u) << a;
    r.push_back(a.substr(MsgElementoNaoLido.size()));
  }
  return r;
}

// Puts `texto` just before the first occurrence of `antes` (which must occur)
// from position `de` on; returns where it went.
std::size_t InserirAntes(std::string& xml, const std::string& antes, const std::string& texto,
                         std::size_t de = 0) {
  const std::size_t k = xml.find(antes, de);
  EXPECT_NE(k, std::string::npos) << antes;
  if (k == std::string::npos) return de;
  xml.insert(k, texto);
  return k + texto.size() + antes.size();
}

// Groups of the tax reform, as a note of the new layout carries them.
constexpr const char* kIBSCBSItem =
    "<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>100.00</vBC>"
    "<gIBSUF><pIBSUF>0.1000</pIBSUF><vIBSUF>0.10</vIBSUF></gIBSUF>"
    "<gIBSMun><pIBSMun>0.0000</pIBSMun><vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.10</vIBS>"
    "<gCBS><pCBS>0.9000</pCBS><vCBS>0.90</vCBS></gCBS></gIBSCBS></IBSCBS>";
constexpr const char* kIBSCBSTot =
    "<IBSCBSTot><vBCIBSCBS>200.00</vBCIBSCBS><gIBS><gIBSUF><vDif>0.00</vDif>"
    "<vDevTrib>0.00</vDevTrib><vIBSUF>0.20</vIBSUF></gIBSUF><gIBSMun><vDif>0.00</vDif>"
    "<vDevTrib>0.00</vDevTrib><vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.20</vIBS>"
    "<vCredPres>0.00</vCredPres><vCredPresCondSus>0.00</vCredPresCondSus></gIBS>"
    "<gCBS><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vCBS>1.80</vCBS><vCredPres>0.00</vCredPres>"
    "<vCredPresCondSus>0.00</vCredPresCondSus></gCBS></IBSCBSTot>";

// A minimal note of two items as the writer gives it, with the groups of
// the reform put where a note of the new layout has them.
std::string NotaComReforma(TNFe& nfe) {
  teste::PreencherNFeMinima(nfe);
  teste::AdicionarItem(nfe, 2);
  std::string xml = teste::GerarNFeW(nfe).xml;
  InserirAntes(xml, "<tpImp>", "<cMunFGIBS>3550308</cMunFGIBS>");
  std::size_t de = 0;
  for (int i = 0; i < 2; ++i) de = InserirAntes(xml, "</imposto>", kIBSCBSItem, de);
  InserirAntes(xml, "</total>", std::string(kIBSCBSTot) + "<vNFTot>200.00</vNFTot>");
  return xml;
}

TEST(TNFeRNaoLidos, NotaDaReformaDizOsGruposQueODocumentoNaoGuarda) {
  teste::TFusoDaTabela fuso;
  TNFe modelo;
  const std::string xml = NotaComReforma(modelo);

  TNFe nfe;
  TNFeR leitor(nfe);
  leitor.Leitor.Arquivo = xml;
  ASSERT_TRUE(leitor.LerXml());
  const ListaDeTextos esperados = {
      "/NFe/infNFe/ide/cMunFGIBS",          "/NFe/infNFe/det[1]/imposto/IBSCBS",
      "/NFe/infNFe/det[2]/imposto/IBSCBS",  "/NFe/infNFe/total/IBSCBSTot",
      "/NFe/infNFe/total/vNFTot",
  };
  EXPECT_EQ(CaminhosLidos(leitor), esperados);
  // The rest of the note is read as ever.
  ASSERT_EQ(nfe.Det.Count(), 2);
  EXPECT_EQ(nfe.Total.ICMSTot.vNF, modelo.Total.ICMSTot.vNF);
  EXPECT_EQ(nfe.Ide.cMunFG, modelo.Ide.cMunFG);

  // In the authorised envelope the paths start at its root; a text without
  // such groups read next leaves no alert behind.
  leitor.Leitor.Arquivo = "<nfeProc versao=\"4.00\">" + xml + "</nfeProc>";
  leitor.LerXml();
  ASSERT_EQ(leitor.ListaDeAlertas.size(), 5u);
  EXPECT_EQ(CaminhosLidos(leitor)[1], "/nfeProc/NFe/infNFe/det[1]/imposto/IBSCBS");
  // A note inside the batch sent to the authority, as other systems save
  // it: the same list, from the batch's root; its lot number and sync flag
  // are the batch's own and no loss.
  leitor.Leitor.Arquivo = "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                          "<idLote>1</idLote><indSinc>1</indSinc>" + xml + "</enviNFe>";
  ASSERT_TRUE(leitor.LerXml());
  ListaDeTextos noLote;
  for (const std::string& c : esperados) noLote.push_back("/enviNFe" + c);
  EXPECT_EQ(CaminhosLidos(leitor), noLote);
  EXPECT_EQ(nfe.Ide.cMunFG, modelo.Ide.cMunFG);
  leitor.Leitor.Arquivo = teste::GerarNFeW(modelo).xml;
  leitor.LerXml();
  EXPECT_TRUE(leitor.ListaDeAlertas.empty());
}

TEST(TNFeRNaoLidos, NotasDoProprioEscritorNaoDaoAlerta) {
  teste::TFusoDaTabela fuso;
  teste::RelogioKitchenSink relogio;
  struct Caso {
    const char* nome;
    bool completa;
    double versao;
  };
  const Caso casos[] = {
      {"kitchen sink com protocolo", true, 4.00},
      {"minima 4.00", false, 4.00},
      {"minima 3.10", false, 3.10},
      {"minima 2.00", false, 2.00},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    if (c.completa)
      teste::PreencherNFeKitchenSink(nfe);
    else
      teste::PreencherNFeMinima(nfe, c.versao);
    for (bool identar : {false, true}) {
      const std::string xml = teste::GerarNFeW(nfe, [&](TNFeW& w) {
                                w.IdCSRT = teste::kKitchenSinkIdCSRT;
                                w.CSRT = teste::kKitchenSinkCSRT;
                                w.Gerador.Opcoes.IdentarXML = identar;
                              }).xml;
      TNFe lido;
      TNFeR leitor(lido);
      leitor.Leitor.Arquivo = xml;
      ASSERT_TRUE(leitor.LerXml());
      EXPECT_EQ(leitor.ListaDeAlertas, ListaDeTextos{});
    }
  }
}

// The walk over texts that are not what a note should be: each element is
// placed by the tags around it, and markup that is no element is passed over.
TEST(TNFeRNaoLidos, CaminhosEmTextosIrregulares) {
  struct Caso {
    const char* nome;
    std::string texto;
    ListaDeTextos caminhos;
  };
  const Caso casos[] = {
      {"prefixos, maiúsculas e elemento vazio",
       "<nfe:NFe><nfe:infNFe Id='NFe1' versao='4.00'><ide><CUF>35</CUF><novo/><cNF>1</cNF></ide>"
       "</nfe:infNFe><ds:Signature><ds:SignedInfo><x/></ds:SignedInfo></ds:Signature></nfe:NFe>",
       {"/NFe/infNFe/ide/novo"}},
      {"seção CDATA, comentário e atributo com sinal de maior",
       "<NFe><infNFe a=\"<b>\"><infAdic><infCpl><![CDATA[<IBSCBS>]]></infCpl><!-- <x> -->"
       "</infAdic></infNFe></NFe>",
       {}},
      {"fechamento sem abertura e elemento não fechado",
       "<NFe></det><infNFe><det nItem=\"1\"><prod><x>1</x></prod></det><det nItem=\"2\"><y>"
       "</det></infNFe></NFe>",
       {"/NFe/infNFe/det[1]/prod/x", "/NFe/infNFe/det[2]/y"}},
      {"raiz estranha e texto sem marcação", "<raiz><NFe/></raiz>texto <", {"/raiz"}},
      {"vazio", "", {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(nfer::ElementosNaoLidos(nfer::TextoParaLeitura(c.texto)), c.caminhos);
  }
}

TEST(TNFeRNaoLidos, IdDoProtocoloVoltaNaNotaEscritaDeNovo) {
  teste::TFusoDaTabela fuso;
  TNFe nfe;
  teste::PreencherNFeMinima(nfe);
  teste::AssinaturaFicticia(nfe);
  TProcNFe& p = nfe.procNFe;
  p.tpAmb = taProducao;
  p.verAplic = "SP_NFE_PL009_V4";
  p.dhRecbto = EncodeDateTime(2023, 9, 16, 14, 6, 10, 0);
  p.nProt = "135230000000001";
  p.digVal = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  p.cStat = 100;
  p.xMotivo = "Autorizado o uso da NF-e";
  teste::GerarNFeW(nfe);  // composes the key the protocol names
  p.chNFe = nfe.infNFe.ID.substr(3);
  std::string xml = teste::GerarNFeW(nfe).xml;
  // The authority's protocol carries its Id.
  InserirAntes(xml, "><tpAmb>1</tpAmb><verAplic>", " Id=\"ID135230000000001\"");
  ASSERT_NE(xml.find("<infProt Id=\"ID135230000000001\">"), std::string::npos);

  TNFe lido;
  TNFeR leitor(lido);
  leitor.Leitor.Arquivo = xml;
  ASSERT_TRUE(leitor.LerXml());
  EXPECT_TRUE(leitor.ListaDeAlertas.empty());
  EXPECT_EQ(lido.procNFe.Id, "ID135230000000001");

  const teste::TSaidaNFeW escrita = teste::GerarNFeW(lido);
  EXPECT_NE(escrita.xml.find("<infProt Id=\"ID135230000000001\">"), std::string::npos);
  EXPECT_EQ(escrita.xml, xml);
  EXPECT_EQ(teste::ErrosDeEsquema(escrita.xml, "procNFe_v4.00.xsd"), "");

  // A protocol without an Id is written back without one.
  TNFe semId;
  teste::PreencherNFeMinima(semId);
  semId.procNFe.Assign(lido.procNFe);
  semId.procNFe.Id.clear();
  const std::string semIdXml = teste::GerarNFeW(semId).xml;
  EXPECT_NE(semIdXml.find("<infProt><tpAmb>"), std::string::npos);
  TNFeR leitorSemId(lido);
  leitorSemId.Leitor.Arquivo = semIdXml;
  leitorSemId.LerXml();
  EXPECT_EQ(lido.procNFe.Id, "");
}

}  // namespace
}  // namespace vizu
