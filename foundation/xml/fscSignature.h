// The XML-DSig Signature element of signed documents, events and number
// voidings: the block a document object holds (read from a signed document
// and written back through the generator) and the empty template the XML
// signers fill in. Enveloped-signature transform, Canonical XML 1.0.
#pragma once

#include <string>
#include <string_view>

#include "foundation/xml/fscGerador.h"
#include "foundation/fiscal/fscSSLTipos.h"

namespace vizu {

class TSignature {
 public:
  TSignature() = default;
  TSignature(const TSignature&) = delete;
  TSignature& operator=(const TSignature&) = delete;

  // The generator the block is written with (owned; never copied).
  TGerador Gerador;
  // The Reference URI ("#NFe" followed by the access key).
  std::string URI;
  std::string DigestValue;
  std::string SignatureValue;
  std::string X509Certificate;

  // Empties the four values; the generator is untouched.
  void Clear();
  // Copies the four values of another signature; the generator is untouched.
  void Assign(const TSignature& Source);
  // Writes the block into Gerador (its XML text emptied first, its alerts
  // kept); true when the alert list is empty afterwards.
  bool GerarXML();
};

// The empty signature template, as one text without blanks or line breaks
// between elements. IdReferencia gives the Reference URI ("#" + id; an empty
// URI for an empty id); ComCertificado adds the empty X509Data;
// AtributosExtras goes unchanged right after the Signature namespace (pass
// it with a leading blank). dgstSHA256 and dgstSHA512 choose those
// algorithms, every other digest SHA-1.
std::string ModeloElementoAssinatura(std::string_view IdReferencia, bool ComCertificado,
                                     std::string_view AtributosExtras, TSSLDgst Digest);

}  // namespace vizu
