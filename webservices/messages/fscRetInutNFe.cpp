// Voiding reply reader over the XML reader, on the text without namespace
// prefixes.
#include "webservices/messages/fscRetInutNFe.h"

#include "webservices/messages/fscLeituraMensagens.h"

namespace vizu {

bool TRetInutNFe::LerXml() {
  return leitura::LerProtegido(Leitor, [&] {
    bool lido = false;
    const std::string texto = leitura::TextoNormalizado(Leitor.Arquivo);
    const std::string_view pedido = leitura::PrimeiroElemento(texto, "inutNFe");
    if (!pedido.empty()) {
      Leitor.Grupo.assign(leitura::PrimeiroElemento(pedido, "infInut"));
      Id = Leitor.rAtributo("Id").Texto();
    }
    // In a voiding document the reply follows the request: its group is the
    // one inside retInutNFe.
    const std::string_view infInutPrimeiro = leitura::PrimeiroElemento(texto, "infInut");
    std::string_view resposta = leitura::PrimeiroElemento(texto, "retInutNFe");
    if (resposta.empty()) resposta = infInutPrimeiro;
    if (!resposta.empty()) {
      leitura::TCampos c{Leitor};
      c.Grupo(resposta);
      versao = Leitor.rAtributo("versao").Texto();
      tpAmb = c.Ambiente();
      verAplic = c.Str("verAplic");
      cStat = c.Int("cStat");
      xMotivo = c.Str("xMotivo");
      cUF = c.Int("cUF");
      ano = c.Int("ano");
      CNPJ = cUF == 51 ? c.CNPJCPF("CNPJ", "CPF") : c.Str("CNPJ");
      Modelo = c.Int("mod");
      Serie = c.Int("serie");
      nNFIni = c.Int("nNFIni");
      nNFFin = c.Int("nNFFin");
      dhRecbto = c.Data("dhRecbto");
      nProt = c.Str("nProt");

      if (!infInutPrimeiro.empty()) {
        c.Grupo(infInutPrimeiro);
        xJust = c.Str("xJust");
      }
      lido = true;
    }
    return lido;
  });
}

}  // namespace vizu
