// Writer of the payment group and of the sales intermediary.
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscConversao.h"

namespace vizu {

namespace {

constexpr int kMaximoPagamentos = 100;
constexpr const char* kNenhumValor = "Nenhum valor informado";

}  // namespace

void TNFeW::GerarPag() {
  const TpagCollection& lista = NFe.pag;
  const bool v400 = NFe.infNFe.Versao >= 4.00;
  TGerador& g = Gerador;

  // From 4.00 one pag holds every payment (it is written even without any);
  // before, each payment is a pag of its own.
  if (v400) {
    g.wGrupo("pag", "YA01");
    // The group needs at least one payment; without any, the pag written is
    // refused by the schema, and the caller must hear of it here.
    if (lista.Count() == 0)
      g.wAlerta("YA01a", "detPag", "Grupo Detalhamento do Pagamento", kNenhumValor);
  }
  for (int i = 0; i < lista.Count(); ++i) {
    const TpagCollectionItem& p = *lista.GetItem(i);
    if (v400) {
      g.wGrupo("detPag", "YA01a");
      g.wCampo(tcStr, "YA01b", "indPag", 1, 1, 0, IndicadorPagamentoParaTexto(p.indPag),
               "Indicador da forma de pagamento");
    } else {
      g.wGrupo("pag", "YA01");
    }
    g.wCampo(tcStr, "YA02", "tPag", 2, 2, 1, FormaPagamentoParaTexto(p.tPag),
             "Forma de Pagamento");
    g.wCampo(tcStr, "YA02a", "xPag", 2, 60, 0, p.xPag, "Descrição da forma de Pagamento");
    g.wCampo(tcDe2, "YA03", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento");
    if (p.tpIntegra != tiNaoInformado) {
      g.wGrupo("card", "YA04");
      g.wCampo(tcStr, "YA04a", "tpIntegra", 1, 1, 1, TpIntegraParaTexto(p.tpIntegra),
               "Tipo de Integração para pagamento");
      g.wCampo(tcStr, "YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ(MF)");
      g.wCampo(tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoParaTexto(p.tBand),
               "Bandeira da Operadora de Cartão");
      g.wCampo(tcStr, "YA07", "cAut", 1, 20, 0, p.cAut, "Número da Autorização");
      g.wGrupo("/card");
    }
    g.wGrupo(v400 ? "/detPag" : "/pag");
  }
  if (v400) {
    g.wCampo(tcDe2, "YA09", "vTroco", 1, 15, 0, lista.vTroco, "Valor do Pagamento");
    g.wGrupo("/pag");
  }

  if (lista.Count() > kMaximoPagamentos)
    g.wAlerta("YA01", "pag", "",
              std::string(MsgMaximoOcorrencias) +
                  std::to_string(kMaximoPagamentos));
}

void TNFeW::GerarInfIntermed() {
  const TinfIntermed& i = NFe.infIntermed;
  if ((Aparar(i.CNPJ) + Aparar(i.idCadIntTran)).empty()) return;

  TGerador& g = Gerador;
  g.wGrupo("infIntermed", "YB01");
  g.wCampo(tcStr, "YB02", "CNPJ", 14, 14, 1, i.CNPJ, "CNPJ do Intermediador da Transação");
  g.wCampo(tcStr, "YB03", "idCadIntTran", 2, 60, 1, i.idCadIntTran,
           "Nome do usuário ou identificação do perfil do vendedor no site do intermediador");
  g.wGrupo("/infIntermed");
}

}  // namespace vizu
