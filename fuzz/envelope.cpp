// The authorised-document envelope built from saved replies of the receipt
// and situation queries: any reply text, with the protocols of other notes,
// missing or odd closing tags, must give an envelope or alerts, in time
// linear in its size.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "document/fscProcNFe.h"
#include "fuzz/FuzzComum.h"

namespace {

const std::string& Pasta() {
  static const std::string pasta = [] {
    std::string modelo = "/tmp/vizu-fuzz-envelope-XXXXXX";
    if (::mkdtemp(modelo.data()) == nullptr) std::abort();
    return modelo;
  }();
  return pasta;
}

std::string Gravar(const std::string& nome, const std::string& dados) {
  const std::string caminho = Pasta() + "/" + nome;
  std::ofstream(caminho, std::ios::binary) << dados;
  return caminho;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  const auto partes = fuzz::Partes(fuzz::Texto(dados, tamanho), 2);
  const std::string nfe = Gravar("nfe.xml", partes[0]);
  const std::string resposta = Gravar("resposta.xml", partes[1]);
  for (int caso = 0; caso < 2; ++caso) {
    try {
      TProcNFe proc;
      proc.Versao = "4.00";
      proc.PathNFe = nfe;
      if (caso == 0)
        proc.PathRetConsReciNFe = resposta;
      else
        proc.PathRetConsSitNFe = resposta;
      proc.GerarXML();
    } catch (const std::exception&) {
    }
  }
  return 0;
}
