// The voiding request against the official schema and xmlsec1, its Id and
// alerts as tables, and the request, reply and voiding document read back
// as this system and as other issuers write them.
#include "webservices/messages/fscInutNFe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "foundation/util/VIZuUtilDateTime.h"
#include "webservices/MensagensTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/messages/fscRetInutNFe.h"

namespace vizu {
namespace {

using teste::Valor;

// True if any alert contains the fragment.
bool TemAlerta(const TGerador& g, const std::string& trecho) {
  for (const auto& a : g.ListaDeAlertas)
    if (a.find(trecho) != std::string::npos) return true;
  return false;
}

// A valid request: state 35, year 2024, a formatted CNPJ, model 55, series 1, numbers 10 to 12.
void Preencher(TinutNFe& inut) {
  inut.Versao = "4.00";
  inut.tpAmb = taHomologacao;
  inut.cUF = 35;
  inut.ano = 2024;
  inut.CNPJ = "12.345.678/0001-95";
  inut.modelo = 55;
  inut.serie = 1;
  inut.nNFIni = 10;
  inut.nNFFin = 12;
  inut.xJust = "Numeracao pulada por falha do sistema";
}

// The Id is "ID", state (2), year (2), CNPJ (14), model (2), series (3), first number (9) and last
// number (9), for 43 characters. An 11-digit CPF outside MT gives 40 characters and the Id alert.
TEST(EscritorInutilizacao, IdEAlertasPorCaso) {
  struct Caso {
    const char* nome;
    void (*ajuste)(TinutNFe&);
    std::string id;
    std::string alerta;  // "" for none
  };
  const Caso casos[] = {
      {"ano com quatro digitos", [](TinutNFe&) {}, "ID35241234567800019555001000000010000000012", ""},
      {"ano com dois digitos", [](TinutNFe& i) { i.ano = 24; }, "ID35241234567800019555001000000010000000012", ""},
      {"faixa invertida",
       [](TinutNFe& i) {
         i.nNFIni = 12;
         i.nNFFin = 10;
       },
       "ID35241234567800019555001000000012000000010", "O numero final não pode ser menor que o inicial"},
      {"serie 1000", [](TinutNFe& i) { i.serie = 1000; }, "ID35241234567800019555000000000010000000012",
       "Série 1000 fora da faixa de 0 a 999"},
      {"estado invalido", [](TinutNFe& i) { i.cUF = 99; }, "ID99241234567800019555001000000010000000012",
       "DP07/cUF(Código do UF (Unidade da Federação)) - Conteúdo inválido"},
      {"CNPJ invalido", [](TinutNFe& i) { i.CNPJ = "12345678000196"; },
       "ID35241234567800019655001000000010000000012", "DP09/CNPJ(CNPJ(MF)) - Conteúdo inválido"},
      {"CPF fora de MT", [](TinutNFe& i) { i.CNPJ = "123.456.789-09"; }, "ID35241234567890955001000000010000000012",
       "ID de inutilização inválido"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TinutNFe inut;
    Preencher(inut);
    c.ajuste(inut);
    // GerarXML succeeds exactly when no alert is expected.
    EXPECT_EQ(inut.GerarXML(), c.alerta.empty());
    EXPECT_EQ(inut.ID, c.id);
    if (!c.alerta.empty()) {
      EXPECT_TRUE(TemAlerta(inut.Gerador, c.alerta)) << inut.Gerador.ListaDeAlertas.size();
    }
    // The Id attribute is written even when generation fails.
    EXPECT_NE(inut.Gerador.ArquivoFormatoXML.find("<infInut Id=\"" + c.id + "\">"), std::string::npos);
  }
}

TEST(EscritorInutilizacao, AnoSerieEDocumento) {
  TinutNFe inut;
  Preencher(inut);
  inut.serie = 1000;
  inut.GerarXML();
  // The year is reduced to two digits in the object itself, not only in the XML.
  EXPECT_EQ(inut.ano, 24);  // reduced in the object too
  EXPECT_EQ(Valor(inut.Gerador.ArquivoFormatoXML, "ano"), "24");
  // The series field keeps 1000 whole, while the Id carries "000".
  EXPECT_EQ(Valor(inut.Gerador.ArquivoFormatoXML, "serie"), "1000");
  EXPECT_EQ(Valor(inut.Gerador.ArquivoFormatoXML, "CNPJ"), "12345678000195");

  // Mato Grosso: a CPF issuer, "000" in the Id and a CPF element.
  TinutNFe mt;
  Preencher(mt);
  // For state 51 a CPF issuer is padded with "000" to fill the CNPJ positions of the Id. It is
  // written as a CPF element.
  mt.cUF = 51;
  mt.CNPJ = "123.456.789-09";
  EXPECT_TRUE(mt.GerarXML());
  EXPECT_EQ(mt.ID, "ID51240001234567890955001000000010000000012");
  EXPECT_EQ(Valor(mt.Gerador.ArquivoFormatoXML, "CPF"), "12345678909");
  EXPECT_EQ(Valor(mt.Gerador.ArquivoFormatoXML, "CNPJ"), "<ausente>");
  // The file name is the Id without "ID" plus "-ped-inu.xml".
  EXPECT_EQ(mt.ObterNomeArquivo(), "51240001234567890955001000000010000000012-ped-inu.xml");
}

TEST(EscritorInutilizacao, JustificativaPreparadaUmaVez) {
  TinutNFe inut;
  Preencher(inut);
  inut.xJust = "  Falha   no sistema & rede\r\nsegunda linha  ";
  EXPECT_TRUE(inut.GerarXML());
  // Spaces are trimmed and collapsed, a CR LF becomes ";", and "&" is escaped.
  EXPECT_EQ(Valor(inut.Gerador.ArquivoFormatoXML, "xJust"), "Falha no sistema &amp; rede;segunda linha");

  // A 13-character justification is refused with an alert naming xJust.
  inut.xJust = "Curta demais!";
  EXPECT_FALSE(inut.GerarXML());
  EXPECT_TRUE(TemAlerta(inut.Gerador, "xJust"));
}

// A signed request, joined with the authority's reply as the service does.
std::string DocumentoInutilizacao(const std::string& pedidoAssinado, const std::string& raiz = "ProcInutNFe") {
  std::string pedido = pedidoAssinado;
  const std::string ns = " xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
  // The namespace is removed only when it sits inside the request's root tag, before the first
  // '>'. The request then inherits it from the wrapping root.
  if (const std::size_t k = pedido.find(ns); k < pedido.find('>')) pedido.erase(k, ns.size());
  // The reply carries its own Id, "ID135240000000123", which the reader must not take as the
  // request's.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + raiz + " versao=\"4.00\"" + ns + ">" + pedido +
         "<retInutNFe versao=\"4.00\"><infInut Id=\"ID135240000000123\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009"
         "</verAplic><cStat>102</cStat><xMotivo>Inutilizacao de numero homologado d&apos;agora</xMotivo>"
         "<cUF>35</cUF><ano>24</ano><CNPJ>12345678000195</CNPJ><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni>"
         "<nNFFin>12</nNFFin><dhRecbto>2024-01-15T11:00:05-03:00</dhRecbto><nProt>135240000000123</nProt>"
         "</infInut></retInutNFe></" + raiz + ">";
}

class LeitorInutilizacao : public ::testing::Test {
 protected:
  // The request is generated and signed once per suite and shared through pedido_. Every test of
  // the fixture reads this same signed text.
  static void SetUpTestSuite() {
    TinutNFe inut;
    Preencher(inut);
    inut.GerarXML();
    teste::AssinadorMensagens assinador;
    // Signed with inutNFe as root and infInut as the signed element.
    pedido_ = assinador.Assinar(inut.Gerador.ArquivoFormatoXML, "inutNFe", "infInut");
  }
  static std::string pedido_;
};
std::string LeitorInutilizacao::pedido_;

TEST_F(LeitorInutilizacao, PedidoAssinadoValidaEConfere) {
  teste::AssinadorMensagens assinador;
  std::string msg, saida;
  EXPECT_TRUE(assinador.Validar(pedido_, "inutNFe_v4.00.xsd", msg)) << msg;
  EXPECT_TRUE(assinador.XmlSecAceita(pedido_, "infInut", &saida)) << saida;
  // The voiding document as the schema names its root.
  EXPECT_TRUE(assinador.Validar(DocumentoInutilizacao(pedido_), "procInutNFe_v4.00.xsd", msg)) << msg;
  // The document must also validate as other issuers write it.
  EXPECT_TRUE(assinador.Validar(teste::ComoOutroEmissor(DocumentoInutilizacao(pedido_)), "procInutNFe_v4.00.xsd", msg))
      << msg;
}

TEST_F(LeitorInutilizacao, DocumentoDeQualquerEmissorLidoIgual) {
  const std::string doc = DocumentoInutilizacao(pedido_);
  // Both spellings of the root, each as this system writes it and as other issuers do, must read
  // the same.
  for (const std::string& xml : {doc, teste::ComoOutroEmissor(doc), DocumentoInutilizacao(pedido_, "procInutNFe"),
                                 teste::ComoOutroEmissor(DocumentoInutilizacao(pedido_, "procInutNFe"))}) {
    TinutNFe inut;
    ASSERT_TRUE(inut.LerXMLFromString(xml));
    // The read text is kept unchanged in XML.
    EXPECT_EQ(inut.XML, xml);
    EXPECT_EQ(inut.ID, "ID35241234567800019555001000000010000000012");
    EXPECT_EQ(inut.Versao, "4.00");
    EXPECT_EQ(inut.tpAmb, taHomologacao);
    EXPECT_EQ(inut.cUF, 35);
    EXPECT_EQ(inut.ano, 24);
    EXPECT_EQ(inut.CNPJ, "12345678000195");
    EXPECT_EQ(inut.modelo, 55);
    EXPECT_EQ(inut.serie, 1);
    EXPECT_EQ(inut.nNFIni, 10);
    EXPECT_EQ(inut.nNFFin, 12);
    EXPECT_EQ(inut.xJust, "Numeracao pulada por falha do sistema");
    EXPECT_EQ(inut.signature.URI, "#ID35241234567800019555001000000010000000012");
    EXPECT_GT(inut.signature.SignatureValue.size(), 100u);

    const TRetInutNFe& r = inut.RetInutNFe;
    EXPECT_EQ(r.Id, "ID35241234567800019555001000000010000000012");  // the request's
    EXPECT_EQ(r.cStat, 102);
    // "&apos;" is unescaped on reading.
    EXPECT_EQ(r.xMotivo, "Inutilizacao de numero homologado d'agora");
    EXPECT_EQ(r.verAplic, "SP_NFE_PL009");
    EXPECT_EQ(r.xJust, "Numeracao pulada por falha do sistema");
    EXPECT_EQ(r.nNFFin, 12);
    // The -03:00 time is read as local 11:00:05.
    EXPECT_EQ(r.dhRecbto, EncodeDateTime(2024, 1, 15, 11, 0, 5, 0));
    EXPECT_EQ(r.nProt, "135240000000123");
  }

  // From a file as well.
  const std::string pasta = teste::PastaTemporaria();
  teste::GravarArquivo(pasta + "/inu.xml", doc);
  TinutNFe doArquivo;
  EXPECT_TRUE(doArquivo.LerXML(pasta + "/inu.xml"));
  EXPECT_EQ(doArquivo.RetInutNFe.nProt, "135240000000123");
  std::filesystem::remove_all(pasta);
}

// A reply on its own: tpAmb 1 reads as production, and a CPF goes into CNPJ. With no Id attribute
// on infInut, Id stays "".
TEST(LeitorRespostaInutilizacao, RespostaSozinhaEPedidoSemResposta) {
  TRetInutNFe r;
  r.Leitor.Arquivo =
      "<retInutNFe xmlns='http://www.portalfiscal.inf.br/nfe' versao='4.00'><infInut><tpAmb>1</tpAmb>"
      "<verAplic>MT_1</verAplic><cStat>563</cStat><xMotivo>Rejeicao: Ja existe pedido de inutilizacao com a mesma "
      "faixa</xMotivo><cUF>51</cUF><ano>24</ano><CPF>12345678909</CPF><dhRecbto>2024-01-15T11:00:05-04:00"
      "</dhRecbto></infInut></retInutNFe>";
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.versao, "4.00");
  EXPECT_EQ(r.cStat, 563);
  EXPECT_EQ(r.tpAmb, taProducao);
  EXPECT_EQ(r.CNPJ, "12345678909");
  EXPECT_EQ(r.Id, "");

  // A request alone reads as its own reply group.
  TinutNFe pedido;
  Preencher(pedido);
  pedido.GerarXML();
  TinutNFe lido;
  EXPECT_TRUE(lido.LerXMLFromString(pedido.Gerador.ArquivoFormatoXML));
  EXPECT_EQ(lido.nNFFin, 12);
  EXPECT_EQ(lido.RetInutNFe.cStat, 0);
  EXPECT_EQ(lido.RetInutNFe.Id, "ID35241234567800019555001000000010000000012");

  // Empty text, another root and an unreadable dhRecbto each make LerXml return false.
  for (const char* texto : {"", "<retConsSitNFe/>", "<retInutNFe><infInut><dhRecbto>x</dhRecbto></infInut></retInutNFe>"}) {
    TRetInutNFe ruim;
    ruim.Leitor.Arquivo = texto;
    EXPECT_FALSE(ruim.LerXml()) << texto;
  }
}

TEST_F(LeitorInutilizacao, QuaisquerBytesNaoDerrubamOLeitor) {
  // A fixed seed keeps the 300 mutations the same on every run.
  std::mt19937 aleatorio(48);
  const std::string base = teste::ComoOutroEmissor(DocumentoInutilizacao(pedido_));
  for (int i = 0; i < 300; ++i) {
    std::string xml = base;
    // The mutations cycle: truncate, overwrite 20 bytes, or erase up to 299 bytes. The result is
    // ignored; the reader only has to return.
    if (i % 3 == 0) xml.resize(aleatorio() % xml.size());
    else if (i % 3 == 1)
      for (int k = 0; k < 20; ++k) xml[aleatorio() % xml.size()] = static_cast<char>(aleatorio() % 256);
    else
      xml.erase(aleatorio() % xml.size(), aleatorio() % 300);
    TinutNFe inut;
    inut.LerXMLFromString(xml);
  }
}

}  // namespace
}  // namespace vizu
