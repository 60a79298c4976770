// Stand-ins for foundation pieces that are still being written on other
// branches: the digest enumeration, the document exception and the
// signature template. Each mirrors the foundation's declaration and goes
// away when the real header is merged.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vizu {

enum TSSLDgst : std::uint8_t {
  dgstMD2,
  dgstMD4,
  dgstMD5,
  dgstRMD160,
  dgstSHA,
  dgstSHA1,
  dgstSHA256,
  dgstSHA512
};

class EVIZuException : public std::runtime_error {
 public:
  explicit EVIZuException(const std::string& msg) : std::runtime_error(msg) {}
};

class EVIZuDFeException : public EVIZuException {
 public:
  explicit EVIZuDFeException(const std::string& msg) : EVIZuException(msg) {}
};

class EVIZuDFeExceptionNoPrivateKey : public EVIZuDFeException {
 public:
  explicit EVIZuDFeExceptionNoPrivateKey(const std::string& msg) : EVIZuDFeException(msg) {}
};

// The empty XML-DSig template, without any whitespace between elements.
inline std::string ModeloElementoAssinatura(std::string_view uriReferencia, bool comCertificado,
                                            std::string_view atributosExtras, TSSLDgst digest) {
  const char* metodo = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
  const char* digestMetodo = "http://www.w3.org/2000/09/xmldsig#sha1";
  if (digest == dgstSHA256) {
    metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
    digestMetodo = "http://www.w3.org/2001/04/xmlenc#sha256";
  } else if (digest == dgstSHA512) {
    metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
    digestMetodo = "http://www.w3.org/2001/04/xmlenc#sha512";
  }
  std::string r = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"";
  r += atributosExtras;
  r += "><SignedInfo><CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />";
  r += "<SignatureMethod Algorithm=\"";
  r += metodo;
  r += "\" /><Reference URI=\"";
  if (!uriReferencia.empty()) {
    r += "#";
    r += uriReferencia;
  }
  r += "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />";
  r += "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /></Transforms>";
  r += "<DigestMethod Algorithm=\"";
  r += digestMetodo;
  r += "\" /><DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue><KeyInfo>";
  if (comCertificado) r += "<X509Data><X509Certificate></X509Certificate></X509Data>";
  r += "</KeyInfo></Signature>";
  return r;
}

}  // namespace vizu
