/*
 * Builds the XML-DSig Signature element in two ways. TSignature::GerarXML writes the four held
 * values through its generator as nested groups and fields. ModeloElementoAssinatura joins an
 * empty template as plain text, for signers to fill. Both use the algorithm URIs below and pass
 * caller values through EscaparXml. GerarXML always names RSA-SHA1 and SHA-1, while the template
 * takes its pair from the digest through the two helpers.
 */
#include "foundation/xml/fscSignature.h"

#include "foundation/util/VIZuUtilXMLHTML.h"

namespace vizu {

namespace {

constexpr const char* kXmlDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr const char* kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr const char* kRsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
constexpr const char* kRsaSha512 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
constexpr const char* kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";
constexpr const char* kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";
constexpr const char* kSha512 = "http://www.w3.org/2001/04/xmlenc#sha512";

// Maps the digest to the SignatureMethod URI: dgstSHA256 and dgstSHA512 get their RSA forms, and
// any other value falls through to RSA-SHA1.
std::string AlgoritmoAssinatura(TSSLDgst d) {
  if (d == dgstSHA256) return kRsaSha256;
  if (d == dgstSHA512) return kRsaSha512;
  return kRsaSha1;
}

// Same branches as AlgoritmoAssinatura, so the template's SignatureMethod and DigestMethod always
// name the same hash.
std::string AlgoritmoDigest(TSSLDgst d) {
  if (d == dgstSHA256) return kSha256;
  if (d == dgstSHA512) return kSha512;
  return kSha1;
}

}  // namespace

void TSignature::Clear() {
  URI.clear();
  DigestValue.clear();
  SignatureValue.clear();
  X509Certificate.clear();
}

void TSignature::Assign(const TSignature& Source) {
  // Assigning a signature to itself returns at once and copies nothing.
  if (&Source == this) return;
  URI = Source.URI;
  DigestValue = Source.DigestValue;
  SignatureValue = Source.SignatureValue;
  X509Certificate = Source.X509Certificate;
}

bool TSignature::GerarXML() {
  // Emptying the text first makes each call write one block instead of appending to the previous
  // one.
  Gerador.ArquivoFormatoXML.clear();
  Gerador.Opcoes.TagVaziaNoFormatoResumido = false;
  // Empty elements written as groups raise the indentation level; these
  // items take the extra levels back so that indented output is balanced.
  Gerador.FIgnorarTagIdentacao = std::string("|Reference URI|SignatureMethod|Transform Algorithm=\"") +
                                 kC14N + "|/Transforms|/Reference|";

  // Each algorithm element below is written as a group whose name ends in "/", so the generator
  // emits it as an empty element.
  const std::string algoritmo = " Algorithm=\"";
  Gerador.wGrupo(std::string("Signature xmlns=\"") + kXmlDSig + "\"", "XS01");
  Gerador.wGrupo("SignedInfo", "XS02");
  Gerador.wGrupo("CanonicalizationMethod" + algoritmo + kC14N + "\"/", "XS03");
  Gerador.wGrupo("SignatureMethod" + algoritmo + kRsaSha1 + "\"/", "XS05");
  // Values are Base64 in practice; escaped all the same, so a stray "&", "<"
  // or quote cannot break the element or the attribute.
  Gerador.wGrupo("Reference URI=\"" + EscaparXml(URI) + "\"", "XS07");
  Gerador.wGrupo("Transforms", "XS10");
  // Transforms are applied in the listed order, so the enveloped-signature transform comes before
  // canonicalization.
  Gerador.wGrupo("Transform" + algoritmo + kEnveloped + "\"/", "SX12");
  Gerador.wGrupo("Transform" + algoritmo + kC14N + "\"/", "SX12");
  Gerador.wGrupo("/Transforms");
  Gerador.wGrupo("DigestMethod" + algoritmo + kSha1 + "\"/", "XS15");
  Gerador.wCampo(tcStr, "XS17", "DigestValue", 0, 999, 1, EscaparXml(DigestValue),
                 "Digest Value", false);
  // Reference closes inside SignedInfo, and SignatureValue follows as its sibling under Signature.
  Gerador.wGrupo("/Reference");
  Gerador.wGrupo("/SignedInfo");
  Gerador.wCampo(tcStr, "XS18", "SignatureValue", 0, 999, 1, EscaparXml(SignatureValue),
                 "Signature Value", false);
  Gerador.wGrupo("KeyInfo", "XS19");
  Gerador.wGrupo("X509Data", "XS20");
  Gerador.wCampo(tcStr, "XS21", "X509Certificate", 0, 999, 1, EscaparXml(X509Certificate),
                 "X509 Certificate", false);
  Gerador.wGrupo("/X509Data");
  Gerador.wGrupo("/KeyInfo");
  Gerador.wGrupo("/Signature");
  // Only the alert list decides the result, and it is not cleared here, so alerts from earlier
  // writes also make this false.
  return Gerador.ListaDeAlertas.empty();
}

// Plain concatenation with no generator: no indentation or line breaks, and DigestValue and
// SignatureValue are left empty between their tags.
std::string ModeloElementoAssinatura(std::string_view IdReferencia, bool ComCertificado,
                                     std::string_view AtributosExtras, TSSLDgst Digest) {
  std::string r;
  r += std::string("<Signature xmlns=\"") + kXmlDSig + "\"";
  // Inserted unescaped, right after the namespace's closing quote; a value without a leading blank
  // would run into it.
  r += AtributosExtras;
  r += ">";
  r += "<SignedInfo>";
  r += std::string("<CanonicalizationMethod Algorithm=\"") + kC14N + "\" />";
  r += "<SignatureMethod Algorithm=\"" + AlgoritmoAssinatura(Digest) + "\" />";
  r += "<Reference URI=\"";
  // With an empty id the attribute stays URI="", which under XML-DSig references the whole
  // document.
  if (!IdReferencia.empty()) r += "#" + EscaparXml(IdReferencia);
  r += "\">";
  r += "<Transforms>";
  r += std::string("<Transform Algorithm=\"") + kEnveloped + "\" />";
  r += std::string("<Transform Algorithm=\"") + kC14N + "\" />";
  r += "</Transforms>";
  r += "<DigestMethod Algorithm=\"" + AlgoritmoDigest(Digest) + "\" />";
  r += "<DigestValue></DigestValue>";
  r += "</Reference>";
  r += "</SignedInfo>";
  r += "<SignatureValue></SignatureValue>";
  r += "<KeyInfo>";
  // Without the certificate, KeyInfo is still written, empty.
  if (ComCertificado) r += "<X509Data><X509Certificate></X509Certificate></X509Data>";
  r += "</KeyInfo>";
  r += "</Signature>";
  return r;
}

}  // namespace vizu
