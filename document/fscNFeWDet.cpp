// The item loop (det) and the item's own closing fields (infAdProd, obsItem).
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

void TNFeW::GerarDet() {
  const int n = NFe.Det.Count();
  for (int i = 0; i < n; ++i) {
    const TDetCollectionItem& det = *NFe.Det.Items(i);
    // The item number is written as stored: the writer neither numbers the
    // items nor checks their sequence.
    const std::string nItem = std::to_string(det.Prod.nItem);
    Gerador.wGrupo("det nItem=\"" + nItem + "\"", "H01");
    Gerador.gtCampo("nItem", nItem);
    GerarProd(i);
    GerarImposto(i);
    if (det.pDevol > 0) GerarImpostoDevol(i);
    // The tax groups moved the TXT record; the next field is the item's own.
    Gerador.IDNivel = "H01";
    Gerador.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, det.infAdProd,
                   "Informações adicionais do Produto");
    GerarObsItem(i);
    Gerador.wGrupo("/det");
  }
  // A note holds at least one item; without any, infNFe is refused by the
  // schema.
  if (n == 0)
    Gerador.wAlerta("H01", "det", "Detalhamento de Produtos e Serviços", "Nenhum valor informado");
  if (n > 990)
    Gerador.wAlerta("H02", "nItem", "Numero do item", std::string(MsgMaximoOcorrencias) + "990");
}

void TNFeW::GerarObsItem(int i) {
  const TDetCollectionItem& det = *NFe.Det.Items(i);
  if (det.obsCont.xTexto.empty() && det.obsFisco.xTexto.empty()) return;

  struct TObs {
    const TobsItem& obs;
    const char* grupo;
    const char* idGrupo;
    const char* idCampo;
    const char* idTexto;
  };
  const TObs observacoes[] = {{det.obsCont, "obsCont", "VA02", "VA03", "VA04"},
                              {det.obsFisco, "obsFisco", "VA05", "VA06", "VA07"}};

  Gerador.wGrupo("obsItem", "VA01");
  for (const TObs& o : observacoes) {
    if (o.obs.xTexto.empty()) continue;
    // The attribute keeps xCampo untrimmed, escaped once so that no value can
    // break the start tag.
    Gerador.wGrupo(std::string(o.grupo) + " xCampo=\"" + EscaparXml(o.obs.xCampo) + "\"",
                   o.idGrupo);
    const std::string xCampo = Aparar(o.obs.xCampo);
    if (TamanhoTexto(xCampo) > 20)
      Gerador.wAlerta(o.idCampo, "xCampo", "Identificação do Campo",
                      "Tamanho maior que o máximo permitido");
    if (xCampo.empty())
      Gerador.wAlerta(o.idCampo, "xCampo", "Identificação do Campo", "Nenhum valor informado");
    Gerador.wCampo(tcStr, o.idTexto, "xTexto", 1, 60, 1, o.obs.xTexto, "Conteúdo do Campo");
    Gerador.wGrupo(std::string("/") + o.grupo);
  }
  Gerador.wGrupo("/obsItem");
}

}  // namespace vizu
