// Voiding reply reader over the XML reader, on the text without namespace
// prefixes.
#include "webservices/fscRetInutNFe.h"

#include "webservices/fscLeituraMensagens.h"

namespace vizu {

bool TRetInutNFe::LerXml() {
  bool resultado = false;
  try {
    const std::string texto = leitura::TextoNormalizado(Leitor.Arquivo);
    // The request part, when present, supplies only the Id attribute of its infInut.
    const std::string_view pedido = leitura::PrimeiroElemento(texto, "inutNFe");
    if (!pedido.empty()) {
      Leitor.Grupo.assign(leitura::PrimeiroElemento(pedido, "infInut"));
      Id = Leitor.rAtributo("Id").Texto();
    }
    // In a voiding document the reply follows the request: its group is the
    // one inside retInutNFe.
    const std::string_view infInutPrimeiro = leitura::PrimeiroElemento(texto, "infInut");
    // With no retInutNFe, the first infInut is read as the reply. This covers a text that holds
    // infInut but no retInutNFe.
    std::string_view resposta = leitura::PrimeiroElemento(texto, "retInutNFe");
    if (resposta.empty()) resposta = infInutPrimeiro;
    if (!resposta.empty()) {
      Leitor.Grupo.assign(resposta);
      auto str = [&](std::string_view tag) { return Leitor.rCampo(tcStr, tag).Texto(); };
      auto num = [&](std::string_view tag) { return static_cast<int>(Leitor.rCampo(tcInt, tag).Inteiro()); };
      versao = Leitor.rAtributo("versao").Texto();
      bool ok = false;
      tpAmb = TextoParaTipoAmbiente(ok, str("tpAmb"));
      verAplic = str("verAplic");
      cStat = num("cStat");
      xMotivo = str("xMotivo");
      cUF = num("cUF");
      ano = num("ano");
      CNPJ = str("CNPJ");
      // Only for cUF 51 does an empty CNPJ fall back to the CPF field.
      if (cUF == 51 && CNPJ.empty()) CNPJ = str("CPF");
      Modelo = num("mod");
      Serie = num("serie");
      nNFIni = num("nNFIni");
      nNFFin = num("nNFFin");
      dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").DataHora();
      nProt = str("nProt");

      // xJust is read from the first infInut, which in a voiding document is the request's group,
      // not the reply's.
      if (!infInutPrimeiro.empty()) {
        Leitor.Grupo.assign(infInutPrimeiro);
        xJust = str("xJust");
      }
      resultado = true;
    }
  } catch (...) {
    resultado = false;
  }
  // The group is cleared on success and failure alike, so the reader keeps no text from this
  // reply.
  Leitor.Grupo.clear();
  return resultado;
}

}  // namespace vizu
