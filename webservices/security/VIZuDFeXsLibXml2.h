// libxml2 XML signer of the security facade: enveloped XML-DSig signatures
// (Canonical XML 1.0, RSA with SHA-1/256/512), XML-schema validation and
// signature verification. Digests and RSA operations go through the
// facade's crypto back-end.
//
// Documents are parsed without entity substitution, DTD loading or network
// access. Compiled schemas are cached per file for the process and compiled
// again only when the file changes.
#pragma once

#include <string>

#include "webservices/security/VIZuDFeSSL.h"

namespace vizu {

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
 public:
  explicit TDFeSSLXmlSignLibXml2(TDFeSSL& dfeSSL);

  std::string NomeClasse() const override { return "TDFeSSLXmlSignLibXml2"; }

  // Signs the element `infElement` (the whole document when it is empty or
  // has no identifier) and appends the signature as the last child of
  // `docElement` (the root when empty). An existing signature is replaced.
  // Line breaks are removed before the digest is taken, so the returned
  // text is exactly what was signed.
  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                      const std::string& SignatureNode, const std::string& SelectionNamespaces,
                      const std::string& IdSignature, const std::string& IdAttr) override;
  bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override;
  // Validates the tree just signed instead of reading the signed text again;
  // a document that fails is validated once more from its text, so the
  // message is the one Validar gives.
  std::string AssinarEValidar(const std::string& ConteudoXML, const std::string& docElement,
                              const std::string& infElement, const std::string& SignatureNode,
                              const std::string& SelectionNamespaces, const std::string& IdSignature,
                              const std::string& IdAttr, const std::string& ArqSchema, bool& Valido,
                              std::string& MsgErro) override;
  // True when the reference points at the signed element's identifier, its
  // digest matches and the signature matches the certificate in KeyInfo.
  // The certificate's trust is not judged here.
  bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string& infElement,
                           const std::string& SignatureNode, const std::string& SelectionNamespaces,
                           const std::string& IdSignature, const std::string& IdAttr) override;

  // The signature element looked for: always "Signature" of the XML-DSig
  // namespace, whatever is passed.
  virtual void NormalizarNoAssinatura(std::string& nome, std::string& nameSpace);

  // Forgets every compiled schema (they are compiled again on next use).
  static void LimparCacheSchemas();

 private:
  void InicializarLibXml2();

  bool FLibXml2Inicializada = false;
};

}  // namespace vizu
