// MSXML signer. MSXML is a Windows component with no counterpart here: the
// facade refuses to select this signer, and each of its operations answers
// "não suportado".
#pragma once

#include <string>

#include "webservices/security/VIZuDFeSSL.h"

namespace vizu {

class TDFeSSLXmlSignMsXml : public TDFeSSLXmlSignClass {
 public:
  using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;

  std::string NomeClasse() const override { return "TDFeSSLXmlSignMsXml"; }
  // The text with which the facade refuses the choice xsMsXml.
  static std::string MensagemNaoSuportado();

  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                      const std::string& SignatureNode, const std::string& SelectionNamespaces,
                      const std::string& IdSignature, const std::string& IdAttr) override;
  bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override;
  bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string& infElement,
                           const std::string& SignatureNode, const std::string& SelectionNamespaces,
                           const std::string& IdSignature, const std::string& IdAttr) override;
};

}  // namespace vizu
