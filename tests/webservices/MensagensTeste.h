// What the message tests share: keys of any state and issuer, signing and
// schema checks with the test certificate, real-shaped event and voiding
// documents, and the same documents rewritten as other issuers write them.
#pragma once

#include <string>

#include "webservices/security/VIZuDFeSSL.h"

namespace vizu::teste {

// The issuer of the test documents (the test certificate's CNPJ).
inline const std::string kCNPJ = "11222333000181";

// A valid key (issue date January 2024, number 1).
std::string Chave(int cUF, const std::string& documento, int serie = 1, int modelo = 55);

// The text between <tag> and </tag> of the first such element; "<ausente>"
// when there is none.
std::string Valor(const std::string& xml, const std::string& tag);

// A facade that signs with the test e-CNPJ through libxml2.
class AssinadorMensagens {
 public:
  AssinadorMensagens();
  std::string Assinar(const std::string& xml, const std::string& docElement, const std::string& infElement);
  // Each evento of an envEvento signed on its own, as the event service does.
  std::string AssinarEventos(const std::string& envEvento);
  // The official schema's verdict; the message in `msg`.
  bool Validar(const std::string& xml, const std::string& schema, std::string& msg);
  // xmlsec1's verdict with the test CA, the signed element by its Id.
  bool XmlSecAceita(const std::string& xml, const std::string& infElement, std::string* saida = nullptr);

 private:
  TDFeSSL ssl_;
};

// A procEventoNFe: the signed evento and the authority's answer (an
// infEvento of a retEvento).
std::string ProcEventoNFe(const std::string& eventoAssinado, const std::string& infEventoResposta);

// The same document as other issuers write it: every element with a
// namespace prefix ("nfe:", and "ds:" inside the signature), attributes in
// single quotes, blanks around "=" and line breaks with indentation between
// the tags (never inside a value).
std::string ComoOutroEmissor(const std::string& xml);

}  // namespace vizu::teste
