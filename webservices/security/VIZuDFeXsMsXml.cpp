/*
 * Gives the MSXML signer its bodies. Each of the three signing operations throws EVIZuDFeException
 * naming the operation and the class. Validar and VerificarAssinatura clear MsgErro before they
 * throw, so a caller that catches the exception finds no message left from an earlier call.
 * MensagemNaoSuportado only builds the refusal text for the facade.
 */
#include "webservices/security/VIZuDFeXsMsXml.h"

namespace vizu {

std::string TDFeSSLXmlSignMsXml::MensagemNaoSuportado() {
  return "\"xsMsXml\" não suportado em: TDFeSSLXmlSignMsXml (MSXML só existe no Windows)";
}

std::string TDFeSSLXmlSignMsXml::Assinar(const std::string&, const std::string&, const std::string&,
                                         const std::string&, const std::string&, const std::string&,
                                         const std::string&) {
  throw EVIZuDFeException("\"Assinar\" não suportado em: " + NomeClasse());
}

bool TDFeSSLXmlSignMsXml::Validar(const std::string&, const std::string&, std::string& MsgErro) {
  MsgErro.clear();
  throw EVIZuDFeException("\"Validar\" não suportado em: " + NomeClasse());
}

bool TDFeSSLXmlSignMsXml::VerificarAssinatura(const std::string&, std::string& MsgErro, const std::string&,
                                              const std::string&, const std::string&, const std::string&,
                                              const std::string&) {
  MsgErro.clear();
  throw EVIZuDFeException("\"VerificarAssinatura\" não suportado em: " + NomeClasse());
}

}  // namespace vizu
