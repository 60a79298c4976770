/*
 * Tests XML signing and schema validation through TDFeSSL with OpenSSL for keys and libxml2 for
 * XML signatures, always signing with the CNPJ test certificate. Signed output is checked three
 * ways: by the facade's own VerificarAssinatura, by Validar against the official NFe schemas, and
 * by the external xmlsec1 tool trusting only the test CA. Documentos supplies three document kinds
 * with their root, signed element and schema, and most tests loop over them or over small
 * handcrafted XML. Further tests cover tampering, malformed or hostile input, re-signing,
 * canonical form, schema caching, the combined AssinarEValidar call and parallel use on separate
 * facades.
 */
#include "webservices/security/VIZuDFeXsLibXml2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "webservices/PKITeste.h"
#include "webservices/security/VIZuDFeSSL.h"

namespace vizu {
namespace {

using teste::Pki;

// One signable sample: its root element, the element whose Id the signature references, and the
// schema file name under PastaSchemas.
struct DocumentoAssinavel {
  std::string nome;
  std::string xml;
  std::string docElement;
  std::string infElement;
  std::string schema;
};

// Built anew on each call, so tests that alter a copy never affect another loop or test.
std::vector<DocumentoAssinavel> Documentos() {
  return {
      {"NFe", teste::NFeDeTeste(3), "NFe", "infNFe", "nfe_v4.00.xsd"},
      {"Evento", teste::EventoCancelamentoDeTeste(), "evento", "infEvento", "eventoCancNFe_v1.00.xsd"},
      {"Inutilizacao", teste::InutilizacaoDeTeste(), "inutNFe", "infInut", "inutNFe_v4.00.xsd"},
  };
}

class AssinadorLibXml2 : public ::testing::Test {
 protected:
  // The certificate comes from the PFX file, so the first Assinar loads it;
  // VerificacaoDescarregaOCertificado relies on that reload.
  void SetUp() override {
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSSLXmlSignLib(xsLibXml2);
    ssl.SetArquivoPFX(Pki().cnpj.pfx);
    ssl.SetSenha(PKITeste::kSenha);
    pasta = teste::PastaTemporaria();
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(pasta, ec);
  }

  // xmlsec1's own verdict, trusting only the test CA; the signed element is
  // registered by its Id attribute.
  bool XmlSecAceita(const std::string& xml, const std::string& infElement, std::string* saida = nullptr) {
    // Exit status 0 is the only success. --id-attr names infElement in the NFe namespace, so a
    // signed element outside that namespace would not be registered.
    const std::string arquivo = pasta + "/documento.xml";
    teste::GravarArquivo(arquivo, xml);
    return teste::Executar("xmlsec1 --verify --trusted-pem " + Pki().caPem +
                               " --id-attr:Id http://www.portalfiscal.inf.br/nfe:" + infElement + " " + arquivo,
                           saida) == 0;
  }

  using PKITeste = teste::PKITeste;
  TDFeSSL ssl;
  std::string pasta;
};

TEST_F(AssinadorLibXml2, AssinaturaConfereComXmlSecEComSchemaOficial) {
  for (const auto& d : Documentos()) {
    SCOPED_TRACE(d.nome);
    // The arguments are the document text, the element the signature is appended to, and the
    // element whose Id is signed.
    const std::string assinado = ssl.Assinar(d.xml, d.docElement, d.infElement);

    std::string saida;
    EXPECT_TRUE(XmlSecAceita(assinado, d.infElement, &saida)) << saida;

    std::string msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, d.infElement)) << msg;
    EXPECT_TRUE(ssl.Validar(assinado, teste::PastaSchemas() + "/" + d.schema, msg)) << msg;

    // The signature is the last child of the document element and points
    // at the signed element's Id.
    EXPECT_NE(assinado.find("</Signature></" + d.docElement + ">"), std::string::npos);
    EXPECT_NE(assinado.find("<Reference URI=\"#"), std::string::npos);
    // The signed text holds no CR or LF at all, so it can be stored or sent without changing the
    // signed bytes.
    EXPECT_EQ(assinado.find('\n'), std::string::npos);
    EXPECT_EQ(assinado.find('\r'), std::string::npos);
    EXPECT_NE(assinado.find("<DigestValue>"), std::string::npos);
  }
}

TEST_F(AssinadorLibXml2, CopiaAlteradaFalhaNasDuasVerificacoes) {
  for (const auto& d : Documentos()) {
    SCOPED_TRACE(d.nome);
    std::string adulterado = ssl.Assinar(d.xml, d.docElement, d.infElement);
    // 16 is the length of "<tpAmb>2</tpAmb>", so the replacement swaps exactly that element for
    // the production value inside the signed element.
    const std::size_t p = adulterado.find("<tpAmb>2</tpAmb>");
    ASSERT_NE(p, std::string::npos);
    adulterado.replace(p, 16, "<tpAmb>1</tpAmb>");

    EXPECT_FALSE(XmlSecAceita(adulterado, d.infElement));
    std::string msg;
    EXPECT_FALSE(ssl.VerificarAssinatura(adulterado, msg, d.infElement));
    // The mismatch is caught at the digest, before the signature value, and the message names the
    // altered element.
    EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"" + d.infElement + "\" foi alterado");
  }
}

TEST_F(AssinadorLibXml2, AlteracaoDaAssinaturaEhRecusada) {
  std::string assinado = ssl.Assinar(teste::NFeDeTeste(1), "NFe", "infNFe");
  // A different SignedInfo (another digest method text) keeps the digest but
  // breaks the signature value.
  const std::size_t p = assinado.find("<SignatureValue>") + 20;
  // The 16-character tag plus 4 lands on the fifth character of the base64 value. Swapping 'A' and
  // 'B' changes it whatever it was, while the digest stays intact.
  assinado[p] = assinado[p] == 'A' ? 'B' : 'A';
  std::string msg;
  EXPECT_FALSE(ssl.VerificarAssinatura(assinado, msg, "infNFe"));
  EXPECT_FALSE(XmlSecAceita(assinado, "infNFe"));
}

TEST_F(AssinadorLibXml2, AssinaturaQueNaoConfeririaEhRecusada) {
  // Each of these once gave a signature that its own verification rejects:
  // an identifier held by two elements, and a signature put where the
  // verification does not look for it. Signing refuses them now; the same
  // documents with the fault removed sign and verify.
  struct Caso {
    const char* nome;
    std::string xml, docElement, infElement, mensagem, corrigido;
  };
  // The first case repeats Id "y" on two b elements, and its fix renames the second to "z". The
  // second case asks for the signature inside c, which does not contain b, and its fix keeps the
  // text but signs into the root.
  const Caso casos[] = {
      {"Id repetido", "<a><c><b Id=\"y\">2</b></c><b Id=\"x\">1</b><c><b Id=\"y\">2</b></c></a>", "a", "b",
       "Erro: o identificador \"y\" de \"b\" está em mais de um elemento; a assinatura não poderia ser verificada",
       "<a><c><b Id=\"y\">2</b></c><b Id=\"x\">1</b><c><b Id=\"z\">2</b></c></a>"},
      {"assinatura longe do elemento", "<a><b Id=\"x\">1</b><c><d/></c></a>", "c", "b",
       "Erro: a assinatura não ficaria junto de \"b\" e não poderia ser verificada",
       "<a><b Id=\"x\">1</b><c><d/></c></a>"},
  };
  // Each case must fail with its exact message, and then its corrected form must sign and verify.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    try {
      ssl.Assinar(c.xml, c.docElement, c.infElement);
      ADD_FAILURE() << "assinou";
    } catch (const EVIZuDFeException& e) {
      EXPECT_EQ(e.what(), c.mensagem);
    }
    // When the corrected text equals the faulty one, only the root changes, to "a". The signature
    // then lands in b's parent instead of in c.
    const std::string assinado = ssl.Assinar(c.corrigido, c.corrigido == c.xml ? "a" : c.docElement, c.infElement);
    std::string msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, c.infElement)) << msg;
  }
}

TEST_F(AssinadorLibXml2, CaractereNuloEhRecusado) {
  // The parser stops at a null character: whatever follows it was neither
  // signed nor verified, yet stayed in the text for the readers to see.
  const std::string mensagem = "Erro: o XML contém o caractere nulo, que um XML não admite";
  // A NUL byte followed by a forged protocol element and a closing tag, which a parser stopping at
  // the NUL would never see.
  const std::string cauda = std::string(1, '\0') + "<protNFe><nProt>falso</nProt></protNFe></NFe>";
  try {
    ssl.Assinar(teste::NFeDeTeste(1) + cauda, "NFe", "infNFe");
    ADD_FAILURE() << "assinou";
  } catch (const EVIZuDFeException& e) {
    EXPECT_EQ(e.what(), mensagem);
  }
  const std::string assinado = ssl.Assinar(teste::NFeDeTeste(1), "NFe", "infNFe");
  std::string msg;
  ASSERT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infNFe")) << msg;
  // Appending the same tail to a signature that verifies makes verification fail with the same NUL
  // message.
  EXPECT_FALSE(ssl.VerificarAssinatura(assinado + cauda, msg, "infNFe"));
  EXPECT_EQ(msg, mensagem);
}

TEST_F(AssinadorLibXml2, DigestsSha256ESha512TambemConferemComXmlSec) {
  for (TSSLDgst dgst : {dgstSHA256, dgstSHA512}) {
    SCOPED_TRACE(SSLDgstParaTexto(dgst));
    // SSLDgst chooses the digest for both the reference and the signature method, and xmlsec1 must
    // accept each choice.
    ssl.SSLDgst = dgst;
    const std::string assinado = ssl.Assinar(teste::EventoCancelamentoDeTeste(), "evento", "infEvento");
    std::string saida;
    EXPECT_TRUE(XmlSecAceita(assinado, "infEvento", &saida)) << saida;
    std::string msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infEvento")) << msg;
  }
}

TEST_F(AssinadorLibXml2, AssinaturaExistenteEhSubstituida) {
  const std::string uma = ssl.Assinar(teste::InutilizacaoDeTeste(), "inutNFe", "infInut");
  // Signing an already signed document must replace the old signature, not add a second one.
  const std::string duas = ssl.Assinar(uma, "inutNFe", "infInut");
  // find and rfind agree only when "<Signature " occurs once, and XmlSecAceita shows it does
  // occur.
  EXPECT_EQ(duas.find("<Signature "), duas.rfind("<Signature "));
  EXPECT_TRUE(XmlSecAceita(duas, "infInut"));
  // The digest does not depend on the old signature.
  auto digest = [](const std::string& s) {
    std::size_t i = s.find("<DigestValue>");
    return s.substr(i, s.find("</DigestValue>") - i);
  };
  // Both digests cover the signed element only, so the old signature present in the second input
  // leaves the DigestValue unchanged.
  EXPECT_EQ(digest(uma), digest(duas));
}

TEST_F(AssinadorLibXml2, QuebrasDeLinhaSaemAntesDoDigest) {
  // A line break inside signed text used to be stripped after signing,
  // breaking the signature; now the text is signed as it is returned.
  std::string xml = teste::NFeDeTeste(1);
  const std::size_t p = xml.find("Documento de teste");
  // 18 is the length of "Documento de teste". The new text mixes CRLF and LF inside a signed text
  // node.
  xml.replace(p, 18, "Linha um\r\nLinha dois\nLinha tres");
  // 5 is the length of "<ide>", so this adds a line break and indentation between elements as
  // well.
  xml.replace(xml.find("<ide>"), 5, "\n  <ide>");
  const std::string assinado = ssl.Assinar(xml, "NFe", "infNFe");
  EXPECT_EQ(assinado.find('\n'), std::string::npos);
  // Breaks are removed with nothing put in their place, so "Linha um\r\nLinha dois" becomes "Linha
  // umLinha dois". The signature covers this returned text.
  EXPECT_NE(assinado.find("Linha umLinha doisLinha tres"), std::string::npos);
  std::string saida;
  EXPECT_TRUE(XmlSecAceita(assinado, "infNFe", &saida)) << saida;
  std::string msg;
  EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infNFe")) << msg;
}

TEST_F(AssinadorLibXml2, DeclaracaoSegueAEntrada) {
  const std::string semDeclaracao = teste::EventoCancelamentoDeTeste();
  const std::string a = ssl.Assinar(semDeclaracao, "evento", "infEvento");
  // rfind at position 0 tests for a prefix, so the output must start with the root element when
  // the input had no XML declaration.
  EXPECT_EQ(a.rfind("<evento", 0), 0u);

  const std::string declaracao = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";
  const std::string b = ssl.Assinar(declaracao + semDeclaracao, "evento", "infEvento");
  // A declaration in the input comes back exactly as written, including its lowercase encoding and
  // standalone attribute.
  EXPECT_EQ(b.rfind(declaracao + "<evento", 0), 0u);
  EXPECT_TRUE(XmlSecAceita(b, "infEvento"));
}

TEST_F(AssinadorLibXml2, TextoAcentuadoFicaEmUtf8) {
  const std::string assinado = ssl.Assinar(teste::NFeDeTeste(1), "NFe", "infNFe");
  EXPECT_NE(assinado.find("AÇÃO É ÚTIL"), std::string::npos);
  // Accented text stays as raw UTF-8 and is never turned into numeric character references.
  EXPECT_EQ(assinado.find("&#"), std::string::npos);
}

TEST_F(AssinadorLibXml2, ElementoSemIdAssinaODocumentoInteiro) {
  const std::string xml = "<raiz><dados>valor</dados></raiz>";
  // With an empty docElement and an infElement without an Id, the reference is URI="". That covers
  // the whole document, and the signature goes at the end of the root.
  const std::string assinado = ssl.Assinar(xml, "", "dados");
  EXPECT_NE(assinado.find("<Reference URI=\"\">"), std::string::npos);
  EXPECT_NE(assinado.find("</Signature></raiz>"), std::string::npos);
  std::string msg;
  EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "dados")) << msg;
  const std::string arquivo = pasta + "/doc.xml";
  teste::GravarArquivo(arquivo, assinado);
  std::string saida;
  // No --id-attr is passed, since an empty URI needs no Id lookup.
  EXPECT_EQ(teste::Executar("xmlsec1 --verify --trusted-pem " + Pki().caPem + " " + arquivo, &saida), 0) << saida;
}

TEST_F(AssinadorLibXml2, NomesComPrefixoUsamAParteDepoisDosDoisPontos) {
  // Prefixed names are matched by their local part, so "nfe:infInut" finds infInut in the default
  // NFe namespace.
  const std::string assinado = ssl.Assinar(teste::InutilizacaoDeTeste(), "nfe:inutNFe", "nfe:infInut");
  EXPECT_TRUE(XmlSecAceita(assinado, "infInut"));
}

TEST_F(AssinadorLibXml2, FalhasDeAssinatura) {
  struct Caso {
    std::string xml, doc, inf, mensagem;
  };
  // Missing root, missing signed element, and truncated XML. Messages are compared as prefixes,
  // because the parse error is followed by libxml2's own detail.
  const std::vector<Caso> casos = {
      {teste::InutilizacaoDeTeste(), "naoExiste", "infInut", "Nenhum elemento encontrado"},
      {teste::InutilizacaoDeTeste(), "inutNFe", "naoExiste", "Erro: Falha ao localizar o nó de Assinatura"},
      {"<inutNFe><infInut>", "inutNFe", "infInut", "Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    try {
      ssl.Assinar(c.xml, c.doc, c.inf);
      ADD_FAILURE() << "sem exceção";
    } catch (const EVIZuDFeException& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.mensagem, 0), 0u) << e.what();
    }
  }
}

TEST_F(AssinadorLibXml2, EntidadesExternasNaoSaoLidas) {
  const std::string segredo = pasta + "/segredo.txt";
  teste::GravarArquivo(segredo, "CONTEUDO-SECRETO");
  // A DOCTYPE declares an external entity pointing at a file in the temporary folder, and the
  // entity is used inside the signed text.
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE inutNFe [<!ENTITY e SYSTEM \"file://" +
                          segredo +
                          "\">]><inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut Id=\"ID1\">"
                          "<xJust>&e;</xJust></infInut></inutNFe>";
  // Either outcome passes, as long as the file's contents never appear in the signed output.
  try {
    const std::string r = ssl.Assinar(xml, "inutNFe", "infInut");
    EXPECT_EQ(r.find("CONTEUDO-SECRETO"), std::string::npos);
  } catch (const EVIZuDFeException&) {
    // Refusing the document is as good as not reading the entity.
  }
  std::string msg;
  // Validation must also leave the entity unread: it returns false, and the error message must not
  // carry the file's text.
  EXPECT_FALSE(ssl.Validar(xml, teste::PastaSchemas() + "/inutNFe_v4.00.xsd", msg));
  EXPECT_EQ(msg.find("CONTEUDO-SECRETO"), std::string::npos);
}

TEST_F(AssinadorLibXml2, ReferenciaAOutroElementoNaoConfere) {
  // The signed infInut is renamed and a decoy with the same name and Id
  // content is put in its place: the reference still names the signed
  // Id, but that Id no longer belongs to an infInut.
  const std::string assinado = ssl.Assinar(teste::InutilizacaoDeTeste(), "inutNFe", "infInut");
  std::string troca = assinado;
  // 9 and 10 are the lengths of "<infInut " and "</infInut>". The signed element is renamed while
  // keeping its Id and content, so the Id no longer belongs to an infInut.
  troca.replace(troca.find("<infInut "), 9, "<outro ");
  troca.replace(troca.find("</infInut>"), 10, "</outro>");
  std::string msg;
  EXPECT_FALSE(ssl.VerificarAssinatura(troca, msg, "infInut"));
  // The failure points at the Reference URI, not at the digest.
  EXPECT_NE(msg.find("Reference URI"), std::string::npos) << msg;

  // Two elements with the signed Id.
  std::string duplicado = assinado;
  // fim is just past the first "</infInut>". Copying the whole element there puts a second element
  // with the same Id right after the first.
  const std::size_t fim = duplicado.find("</infInut>") + 10;
  const std::size_t inicio = duplicado.find("<infInut ");
  duplicado.insert(fim, duplicado.substr(inicio, fim - inicio));
  EXPECT_FALSE(ssl.VerificarAssinatura(duplicado, msg, "infInut"));
}

TEST_F(AssinadorLibXml2, VerificacaoDescarregaOCertificado) {
  // Signing leaves the certificate loaded.
  const std::string assinado = ssl.Assinar(teste::InutilizacaoDeTeste(), "inutNFe", "infInut");
  ASSERT_TRUE(ssl.CertificadoLido());
  std::string msg;
  EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infInut"));
  // Verification unloads the certificate whether it succeeds or fails. The next Assinar then has
  // to load it again from the PFX file.
  EXPECT_FALSE(ssl.CertificadoLido());
  EXPECT_FALSE(ssl.VerificarAssinatura("<x/>", msg, "infInut"));
  EXPECT_EQ(msg, "Erro: Falha ao localizar o nó de Assinatura");
  EXPECT_FALSE(ssl.CertificadoLido());
  // The next signature loads the signing certificate again.
  EXPECT_TRUE(XmlSecAceita(ssl.Assinar(teste::InutilizacaoDeTeste(), "inutNFe", "infInut"), "infInut"));
}

TEST_F(AssinadorLibXml2, SchemaInvalidoDizLinhaElementoETexto) {
  std::string assinado = ssl.Assinar(teste::NFeDeTeste(1), "NFe", "infNFe");
  assinado.replace(assinado.find("<cUF>35</cUF>"), 13, "\n<cUF>99</cUF>");
  std::string msg;
  EXPECT_FALSE(ssl.Validar(assinado, teste::PastaSchemas() + "/nfe_v4.00.xsd", msg));
  // Schema errors start with " --> ", while a document that cannot be parsed carries the
  // xmlParseDoc prefix before it.
  EXPECT_EQ(msg.rfind(" --> ", 0), 0u) << msg;
  EXPECT_NE(msg.find("cUF"), std::string::npos) << msg;
  EXPECT_NE(msg.find("linha 2"), std::string::npos) << msg;
  EXPECT_NE(msg.find("\"99\""), std::string::npos) << msg;

  EXPECT_FALSE(ssl.Validar("<NFe", teste::PastaSchemas() + "/nfe_v4.00.xsd", msg));
  EXPECT_EQ(msg.rfind("Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> ", 0), 0u) << msg;
}

TEST_F(AssinadorLibXml2, DocumentoSemAssinaturaNaoValida) {
  std::string msg;
  // An unsigned NFe fails the official schema, which requires the Signature element.
  EXPECT_FALSE(ssl.Validar(teste::NFeDeTeste(1), teste::PastaSchemas() + "/nfe_v4.00.xsd", msg));
  EXPECT_NE(msg.find("Signature"), std::string::npos) << msg;
}

TEST_F(AssinadorLibXml2, SchemaCompiladoEhReaproveitadoAteOArquivoMudar) {
  // A schema of our own in a temp folder: once compiled, deleting its
  // contents does not matter until the file's time or size changes.
  const std::string xsd = pasta + "/teste.xsd";
  teste::GravarArquivo(xsd,
                       "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\" "
                       "type=\"xs:int\"/></xs:schema>");
  std::string msg;
  EXPECT_TRUE(ssl.Validar("<a>1</a>", xsd, msg)) << msg;
  EXPECT_FALSE(ssl.Validar("<a>x</a>", xsd, msg));

  // The original write time is kept, so it can be put back after the contents change.
  const auto data = std::filesystem::last_write_time(xsd);
  // Same size and time as before: still the cached compilation.
  teste::GravarArquivo(xsd,
                       "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"b\" "
                       "type=\"xs:int\"/></xs:schema>");
  // "a" and "b" have the same length and the old time is restored, so size and time both match.
  // The cached schema for element a is used again.
  std::filesystem::last_write_time(xsd, data);
  EXPECT_TRUE(ssl.Validar("<a>1</a>", xsd, msg)) << msg;

  // A newer file is compiled again.
  std::filesystem::last_write_time(xsd, data + std::chrono::seconds(5));
  // A write time 5 seconds later triggers recompilation, so element a is now rejected and b
  // accepted.
  EXPECT_FALSE(ssl.Validar("<a>1</a>", xsd, msg));
  EXPECT_TRUE(ssl.Validar("<b>1</b>", xsd, msg)) << msg;

  teste::GravarArquivo(xsd, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element/></xs:schema>");
  std::filesystem::last_write_time(xsd, data + std::chrono::seconds(10));
  // An element with no name makes the schema itself invalid. The message must say so, without
  // reporting the document as invalid.
  EXPECT_FALSE(ssl.Validar("<b>1</b>", xsd, msg));
  EXPECT_EQ(msg.rfind("Erro: Schema inválido", 0), 0u) << msg;
}

TEST_F(AssinadorLibXml2, AssinarEValidarDaOQueAsDuasOperacoesDao) {
  const std::string nfe = teste::PastaSchemas() + "/nfe_v4.00.xsd";
  struct Caso {
    std::string nome, xml, schema;
  };
  std::string invalida = teste::NFeDeTeste(2);
  // 13 is the length of "<cUF>35</cUF>"; an invalid state code makes a document that signs fine
  // but fails the schema.
  invalida.replace(invalida.find("<cUF>35</cUF>"), 13, "<cUF>99</cUF>");
  const std::vector<Caso> casos = {
      {"valida", teste::NFeDeTeste(3), nfe},
      {"invalida", invalida, nfe},
      {"sem declaracao", teste::EventoCancelamentoDeTeste(), teste::PastaSchemas() + "/eventoCancNFe_v1.00.xsd"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string docElement = c.nome == "sem declaracao" ? "evento" : "NFe";
    const std::string infElement = c.nome == "sem declaracao" ? "infEvento" : "infNFe";
    std::string msgSeparada, msgJunta;
    const std::string separado = ssl.Assinar(c.xml, docElement, infElement);
    const bool validoSeparado = ssl.Validar(separado, c.schema, msgSeparada);
    // Starting validoJunto at the opposite of the expected value proves AssinarEValidar actually
    // writes it.
    bool validoJunto = !validoSeparado;
    const std::string junto = ssl.AssinarEValidar(c.xml, docElement, infElement, c.schema, validoJunto, msgJunta);
    // The combined call must give the same text, verdict and message as Assinar followed by
    // Validar.
    EXPECT_EQ(junto, separado);
    EXPECT_EQ(validoJunto, validoSeparado);
    EXPECT_EQ(msgJunta, msgSeparada);
    EXPECT_EQ(validoJunto, c.nome != "invalida") << msgJunta;
  }
  // A hook that hands back a text of its own: that text is validated.
  ssl.AntesDeAssinar = [](std::string& xml, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&) { xml = "<a/>"; };
  bool valido = true;
  std::string msg;
  // The hook swaps in "<a/>". That text is what gets returned and validated, and it fails the NFe
  // schema with a message.
  EXPECT_EQ(ssl.AssinarEValidar(teste::NFeDeTeste(1), "NFe", "infNFe", nfe, valido, msg), "<a/>");
  EXPECT_FALSE(valido);
  EXPECT_FALSE(msg.empty());
  // The hook is cleared so the missing-schema check below runs on the real document.
  ssl.AntesDeAssinar = nullptr;
  // A missing schema file fails as Validar does.
  EXPECT_THROW(ssl.AssinarEValidar(teste::NFeDeTeste(1), "NFe", "infNFe", pasta + "/nao.xsd", valido, msg),
               EVIZuDFeException);
}

TEST_F(AssinadorLibXml2, ThreadsComFachadasPropriasDaoOsMesmosBytes) {
  // Signing and validating on separate objects in parallel threads shares
  // only the compiled schema: every text equals the one-thread text.
  const std::string schema = teste::PastaSchemas() + "/nfe_v4.00.xsd";
  std::vector<std::string> notas, referencia;
  for (int i = 1; i <= 8; ++i) {
    notas.push_back(teste::NFeDeTeste(i));
    // Reference texts are signed first on one thread, with the fixture's facade.
    referencia.push_back(ssl.Assinar(notas.back(), "NFe", "infNFe"));
  }
  std::vector<std::string> saidas(notas.size());
  std::vector<int> validas(notas.size(), 0);
  std::vector<std::thread> threads;
  // Thread t takes notes t and t+4: with 8 notes, thread 0 does 0 and 4 and thread 3 does 3 and 7.
  // Each slot is written by one thread only, so the vectors need no lock.
  for (std::size_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Each thread builds and loads its own facade and certificate, so only the compiled schema
      // is shared between threads.
      TDFeSSL propria;
      propria.SetSSLCryptLib(cryOpenSSL);
      propria.SetSSLXmlSignLib(xsLibXml2);
      propria.SetArquivoPFX(Pki().cnpj.pfx);
      propria.SetSenha(PKITeste::kSenha);
      for (std::size_t i = t; i < notas.size(); i += 4) {
        bool valido = false;
        std::string msg;
        saidas[i] = propria.AssinarEValidar(notas[i], "NFe", "infNFe", schema, valido, msg);
        // validas holds int and not bool, because std::vector<bool> packs its elements into shared
        // bits and writes from different threads would touch the same bytes.
        validas[i] = valido ? 1 : 0;
      }
    });
  }
  for (auto& t : threads) t.join();
  // Equality needs signing to give the same bytes on every thread as on the single thread.
  EXPECT_EQ(saidas, referencia);
  EXPECT_EQ(validas, std::vector<int>(notas.size(), 1));
}

TEST_F(AssinadorLibXml2, FormaCanonicaConfereComXmlSecEmDocumentosVariados) {
  // The canonical form is written by our own walk of the tree; xmlsec1
  // computes it with libxml2's canonicaliser. Each document exercises one
  // rule: inherited and redeclared namespaces, an undeclared default,
  // attribute order by namespace, escaping in text and attributes, CDATA,
  // comments, empty elements, and what falls back to libxml2 (processing
  // instructions, xml:* attributes above the signed element).
  const std::string nfe = "http://www.portalfiscal.inf.br/nfe";
  // The first document puts the signed element inside an outer root carrying a prefixed namespace
  // and xml:lang. The second mixes redeclared and undeclared namespaces, attribute ordering,
  // escapes, CDATA, a comment and empty elements. The third ends with a processing instruction.
  const std::vector<std::string> documentos = {
      "<lote xmlns:ext=\"urn:ext\" xml:lang=\"pt\"><ext:meta>1</ext:meta><inutNFe xmlns=\"" + nfe +
          "\" xmlns:z=\"urn:z\" xml:space=\"preserve\"><infInut Id=\"ID1\"><xJust>texto</xJust></infInut>"
          "</inutNFe></lote>",
      "<inutNFe xmlns=\"" + nfe + "\" xmlns:a=\"urn:a\"><infInut Id=\"ID1\" xmlns:a=\"urn:a\" xmlns:b=\"urn:b\">"
          "<a:x b:k=\"2\" a:k=\"1\" z=\"0\" b=\"&lt;&amp;&quot;&#9;&#10;&#13;&gt;\"/><y xmlns=\"\"><w xmlns=\"\">"
          "</w><v xmlns=\"urn:v\"><u xmlns=\"\"/></v></y><xJust>a &amp; b &lt; c &gt; d \" e &#13;\r\nf</xJust>"
          "<c><![CDATA[<cdata> & ]]></c><!-- fora --><e></e><e/>\u00c7\u00e3o \u20ac</infInut></inutNFe>",
      "<inutNFe xmlns=\"" + nfe + "\"><infInut Id=\"ID1\"><xJust>pi</xJust><?alvo dados?></infInut></inutNFe>",
  };
  for (const auto& xml : documentos) {
    SCOPED_TRACE(xml);
    // Each document is signed into inutNFe, and both xmlsec1 and the facade's own check must
    // accept the canonical form used for the digest.
    const std::string assinado = ssl.Assinar(xml, "inutNFe", "infInut");
    std::string saida;
    EXPECT_TRUE(XmlSecAceita(assinado, "infInut", &saida)) << saida;
    std::string msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infInut")) << msg;
  }
}

}  // namespace
}  // namespace vizu
