// Shared set-up of the tax-group writer tests: a document with one item, a
// generator, and the context the group writers run in.
#pragma once

#include <string>
#include <string_view>

#include "document/fscNFe.h"
#include "document/fscNFeWImpostos.h"
#include "foundation/xml/fscGerador.h"

namespace vizu::teste {

struct TCenarioImposto {
  TNFe NFe;
  TGerador G;
  bool GerarTagIPIparaNaoTributado = true;
  bool ValidarListaServicos = false;
  TForcarGeracaoTag Forcar938 = fgtNunca;
  TForcarGeracaoTag Forcar906 = fgtNunca;

  explicit TCenarioImposto(double versao, int modelo = 55, TfscCRT crt = crtRegimeNormal) {
    NFe.infNFe.Versao = versao;
    NFe.Ide.modelo = modelo;
    NFe.Emit.CRT = crt;
    NFe.Det.New();
  }

  TDetCollectionItem& Det() { return *NFe.Det.Items(0); }
  TImposto& Imposto() { return Det().Imposto; }

  // As the writer runs it: four-decimal rates from 3.10.
  nfew::TContextoImposto Contexto() {
    return {G,
            NFe,
            static_cast<double>(NFe.infNFe.Versao) >= 3.10,
            GerarTagIPIparaNaoTributado,
            ValidarListaServicos,
            Forcar938,
            Forcar906};
  }

  // Alert lines, each followed by "\n".
  std::string Alertas() const {
    std::string r;
    for (const std::string& a : G.ListaDeAlertas) r += a + "\n";
    return r;
  }
};

// Expected XML in short form: "GRUPO a=1 b=2.00 c=" gives
// <GRUPO><a>1</a><b>2.00</b><c/></GRUPO>. A value "N%" is a rate that
// follows the layout: N.0000 from 3.10 (de4), N.00 before. A "GRUPO" of "-"
// writes the fields without a group around them.
inline std::string Xml(std::string_view grupo, std::string_view campos, bool de4) {
  std::string r;
  const bool comGrupo = grupo != "-";
  if (comGrupo) r += "<" + std::string(grupo) + ">";
  std::size_t pos = 0;
  while (pos < campos.size()) {
    std::size_t fim = campos.find(' ', pos);
    if (fim == std::string_view::npos) fim = campos.size();
    const std::string_view campo = campos.substr(pos, fim - pos);
    pos = fim + 1;
    if (campo.empty()) continue;
    const std::size_t igual = campo.find('=');
    const std::string tag(campo.substr(0, igual));
    std::string valor(campo.substr(igual + 1));
    if (!valor.empty() && valor.back() == '%') {
      valor.pop_back();
      valor += de4 ? ".0000" : ".00";
    }
    r += valor.empty() ? "<" + tag + "/>" : "<" + tag + ">" + valor + "</" + tag + ">";
  }
  if (comGrupo) r += "</" + std::string(grupo) + ">";
  return r;
}

}  // namespace vizu::teste
