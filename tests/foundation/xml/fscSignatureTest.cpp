/*
 * Tests TSignature's XML output and the ModeloElementoAssinatura text template. GerarXML writes a
 * fixed XML-DSig block, filled with the object's URI, DigestValue, SignatureValue and
 * X509Certificate, into Gerador.ArquivoFormatoXML. Several tests then read that text back through
 * TLeitor, so escaping and trimming are checked as a round trip. Other tests cover indented output
 * and the indentation level, alerts that were already in the list, Assign and Clear leaving the
 * generator's text alone, and the algorithm URIs chosen for each digest.
 */
#include "foundation/xml/fscSignature.h"

#include <gtest/gtest.h>

#include "foundation/xml/fscLeitor.h"

namespace vizu {
namespace {

// The exact unindented block GerarXML writes when every value is empty. The Reference URI is an
// empty attribute, and the DigestValue, SignatureValue and X509Certificate elements are still
// written, empty. The algorithms are rsa-sha1 and sha1.
const std::string kBlocoVazio =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
    "<Reference URI=\"\"><Transforms>"
    "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "</Transforms>"
    "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
    "<DigestValue></DigestValue></Reference></SignedInfo>"
    "<SignatureValue></SignatureValue>"
    "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>";

// With nothing set, GerarXML returns true, writes the whole block and adds no alert, so empty
// values are not reported as missing.
TEST(TSignatureGerarXML, EmptyValuesWriteTheCompleteBlockWithoutAlerts) {
  TSignature s;
  EXPECT_TRUE(s.GerarXML());
  EXPECT_EQ(s.Gerador.ArquivoFormatoXML, kBlocoVazio);
  EXPECT_TRUE(s.Gerador.ListaDeAlertas.empty());
}

TEST(TSignatureGerarXML, WritesTheValuesAndReadsBack) {
  TSignature s;
  s.URI = "#NFe35230911222333000181550010000000011000000010";
  // The value has leading and trailing spaces. The expected element and the value read back are
  // the trimmed text, not the stored one.
  s.DigestValue = "  q1w2e3+/=  ";
  s.SignatureValue = "c2lnbmF0dXJl";
  s.X509Certificate = "Y2VydA==";
  ASSERT_TRUE(s.GerarXML());
  const std::string& xml = s.Gerador.ArquivoFormatoXML;
  EXPECT_NE(xml.find("<Reference URI=\"#NFe35230911222333000181550010000000011000000010\">"),
            std::string::npos);
  EXPECT_NE(xml.find("<DigestValue>q1w2e3+/=</DigestValue>"), std::string::npos);
  EXPECT_NE(xml.find("<SignatureValue>c2lnbmF0dXJl</SignatureValue>"), std::string::npos);
  EXPECT_NE(xml.find("<X509Certificate>Y2VydA==</X509Certificate>"), std::string::npos);

  TLeitor l;
  l.Grupo = xml;
  // rAtributo takes the element and attribute names together, ending in "=", and returns the
  // unescaped attribute value.
  EXPECT_EQ(l.rAtributo("Reference URI=").Texto(), s.URI);
  EXPECT_EQ(l.rCampo(tcStr, "DigestValue").Texto(), "q1w2e3+/=");
  EXPECT_EQ(l.rCampo(tcStr, "X509Certificate").Texto(), s.X509Certificate);
}

// The writer escapes a quote in the attribute as &quot;, and & and < in element text as &amp; and
// &lt;. The reader undoes both, so the stored values come back exactly.
TEST(TSignatureGerarXML, MarkupCharactersInValuesCannotBreakTheBlock) {
  TSignature s;
  s.URI = "#a\"b";
  s.DigestValue = "a&b<c";
  ASSERT_TRUE(s.GerarXML());
  const std::string& xml = s.Gerador.ArquivoFormatoXML;
  EXPECT_NE(xml.find("<Reference URI=\"#a&quot;b\">"), std::string::npos);
  EXPECT_NE(xml.find("<DigestValue>a&amp;b&lt;c</DigestValue>"), std::string::npos);
  TLeitor l;
  l.Grupo = xml;
  EXPECT_EQ(l.rAtributo("Reference URI=").Texto(), s.URI);
  EXPECT_EQ(l.rCampo(tcStr, "DigestValue").Texto(), s.DigestValue);
}

TEST(TSignatureGerarXML, IndentedBlockIsBalanced) {
  TSignature s;
  s.Gerador.Opcoes.IdentarXML = true;
  s.Gerador.ListaDeAlertas.push_back("anterior");
  // Because the alert was already in the list, GerarXML returns false. The result reflects the
  // whole alert list, not only what this run found.
  EXPECT_FALSE(s.GerarXML());  // alerts already present are kept
  // Each level indents by three spaces and every line ends in CRLF. The expected text puts
  // DigestValue at twelve spaces, three more than its sibling DigestMethod, so any change to the
  // writer's nesting shows up here.
  const std::string esperado =
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">\r\n"
      "   <SignedInfo>\r\n"
      "      <CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>\r\n"
      "      <SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>\r\n"
      "      <Reference URI=\"\">\r\n"
      "         <Transforms>\r\n"
      "            <Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>\r\n"
      "            <Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>\r\n"
      "         </Transforms>\r\n"
      "         <DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>\r\n"
      "            <DigestValue></DigestValue>\r\n"
      "      </Reference>\r\n"
      "   </SignedInfo>\r\n"
      "   <SignatureValue></SignatureValue>\r\n"
      "   <KeyInfo>\r\n"
      "      <X509Data>\r\n"
      "         <X509Certificate></X509Certificate>\r\n"
      "      </X509Data>\r\n"
      "   </KeyInfo>\r\n"
      "</Signature>\r\n";
  EXPECT_EQ(s.Gerador.ArquivoFormatoXML, esperado);
  // Back at level 0 after the block, so every group opened was closed.
  EXPECT_EQ(s.Gerador.NivelIdentacao(), 0);
  // A second run starts from an empty text and comes out the same.
  s.GerarXML();
  EXPECT_EQ(s.Gerador.ArquivoFormatoXML, esperado);
  // The second run neither clears the earlier alert nor adds one, so the count stays at 1.
  EXPECT_EQ(s.Gerador.ListaDeAlertas.size(), 1u);
}

// Assign copies only the four values and Clear empties only them. Neither one touches Gerador's
// text, which keeps "<b/>" through both.
TEST(TSignature, AssignAndClearLeaveTheGeneratorAlone) {
  TSignature a, b;
  a.URI = "#1";
  a.DigestValue = "d";
  a.SignatureValue = "s";
  a.X509Certificate = "x";
  a.Gerador.ArquivoFormatoXML = "<a/>";
  b.Gerador.ArquivoFormatoXML = "<b/>";
  b.Assign(a);
  EXPECT_EQ(b.URI, "#1");
  EXPECT_EQ(b.DigestValue, "d");
  EXPECT_EQ(b.SignatureValue, "s");
  EXPECT_EQ(b.X509Certificate, "x");
  EXPECT_EQ(b.Gerador.ArquivoFormatoXML, "<b/>");
  b.Clear();
  // Joining the four values checks that all of them are empty in a single comparison.
  EXPECT_EQ(b.URI + b.DigestValue + b.SignatureValue + b.X509Certificate, "");
  EXPECT_EQ(b.Gerador.ArquivoFormatoXML, "<b/>");
}

TEST(ModeloElementoAssinatura, TextForEachDigest) {
  // Builds the expected template from a signature-method URI and a digest URI. Unlike GerarXML's
  // output, self-closing tags here have a space before "/>", and the Reference URI is "#" followed
  // by the Id passed in.
  auto modelo = [](const std::string& metodo, const std::string& digest) {
    return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
           "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
           "<SignatureMethod Algorithm=\"" + metodo + "\" />"
           "<Reference URI=\"#NFe1\"><Transforms>"
           "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
           "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
           "</Transforms><DigestMethod Algorithm=\"" + digest + "\" />"
           "<DigestValue></DigestValue></Reference></SignedInfo>"
           "<SignatureValue></SignatureValue>"
           "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo>"
           "</Signature>";
  };
  const std::string sha1 = modelo("http://www.w3.org/2000/09/xmldsig#rsa-sha1",
                                  "http://www.w3.org/2000/09/xmldsig#sha1");
  struct Caso {
    TSSLDgst digest;
    std::string texto;
  };
  // Only SHA256 and SHA512 get their own URIs. Every other digest, MD5 and RMD160 included, gives
  // the same text as SHA1.
  const Caso casos[] = {
      {dgstSHA256, modelo("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256",
                          "http://www.w3.org/2001/04/xmlenc#sha256")},
      {dgstSHA512, modelo("http://www.w3.org/2001/04/xmldsig-more#rsa-sha512",
                          "http://www.w3.org/2001/04/xmlenc#sha512")},
      {dgstSHA1, sha1}, {dgstSHA, sha1}, {dgstMD5, sha1}, {dgstMD2, sha1},
      {dgstMD4, sha1},  {dgstRMD160, sha1},
  };
  for (const auto& c : casos)
    EXPECT_EQ(ModeloElementoAssinatura("NFe1", true, "", c.digest), c.texto) << int(c.digest);
}

TEST(ModeloElementoAssinatura, EmptyIdNoCertificateAndExtraAttributes) {
  // The extra-attribute text goes into the Signature start tag exactly as given, leading space
  // included.
  const std::string t = ModeloElementoAssinatura("", false, " Id=\"Ass_1\"", dgstSHA1);
  EXPECT_TRUE(t.starts_with(
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"Ass_1\"><SignedInfo>"));
  // With an empty Id, the Reference URI is empty, with no "#".
  EXPECT_NE(t.find("<Reference URI=\"\">"), std::string::npos);
  // With the certificate flag false, KeyInfo is written empty, with no X509Data inside it.
  EXPECT_TRUE(t.ends_with("<SignatureValue></SignatureValue><KeyInfo></KeyInfo></Signature>"));
  // The template contains no line breaks at all.
  EXPECT_EQ(t.find_first_of("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vizu
