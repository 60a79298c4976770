// The readers of the event, voiding and protocol-query messages: requests
// stored by the program and replies from the authority, and the elements the
// services take whole out of a reply. Any text must read or be refused,
// never crash or hang.
#include <exception>
#include <string>

#include "fuzz/FuzzComum.h"
#include "webservices/messages/VIZuNFeXmlElementos.h"
#include "webservices/messages/fscEnvEventoNFe.h"
#include "webservices/messages/fscInutNFe.h"
#include "webservices/messages/fscRetConsSitNFe.h"
#include "webservices/messages/fscRetEnvEventoNFe.h"
#include "webservices/messages/fscRetInutNFe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  const std::string texto(fuzz::Texto(dados, tamanho));
  try {
    TRetEventoNFe r;
    r.Leitor.Arquivo = texto;
    r.LerXml();
  } catch (const std::exception&) {
  }
  try {
    TRetConsSitNFe r;
    r.Leitor.Arquivo = texto;
    r.LerXml();
  } catch (const std::exception&) {
  }
  try {
    TRetInutNFe r;
    r.Leitor.Arquivo = texto;
    r.LerXml();
  } catch (const std::exception&) {
  }
  try {
    TEventoNFe e;
    e.LerXMLFromString(texto);
  } catch (const std::exception&) {
  }
  try {
    TinutNFe i;
    i.LerXMLFromString(texto);
  } catch (const std::exception&) {
  }
  ElementosXml(texto, "retEvento");
  ConteudoElementoXml(texto, "nfeProc");
  AtributoElementoXml(texto, "procEventoNFe", "versao");
  return 0;
}
