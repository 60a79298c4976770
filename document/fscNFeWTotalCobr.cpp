// Writer of the billing group: the invoice and its installments.
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

namespace {

// Going over this count does not stop any installment from being written; it only adds one alert
// after the loop.
constexpr int kMaximoDuplicatas = 120;

// An invoice counts as filled when its trimmed number is non-blank or any of its three values is
// above zero. GerarCobr and GerarFat share this test, so cobr and fat agree.
bool FaturaPreenchida(const TFat& f) {
  const Currency zero{};
  return !Aparar(f.nFat).empty() || f.vOrig > zero || f.vDesc > zero || f.vLiq > zero;
}

}  // namespace

void TNFeW::GerarCobr() {
  // Billing is written when the invoice is filled or at least one installment exists. For example,
  // installments alone give a cobr with dup elements and no fat.
  if (!FaturaPreenchida(NFe.Cobr.Fat) && NFe.Cobr.Dup.Count() == 0) return;

  Gerador.wGrupo("cobr", "Y01");
  GerarFat();
  GerarDup();
  Gerador.wGrupo("/cobr");
}

void TNFeW::GerarFat() {
  const TFat& f = NFe.Cobr.Fat;
  if (!FaturaPreenchida(f)) return;

  // From 4.00 the invoice fields can be made required, so that a partly
  // filled invoice shows up as alerts instead of missing elements.
  const int occ = (Opcoes.CamposFatObrigatorios && NFe.infNFe.Versao >= 4.00) ? 1 : 0;
  TGerador& g = Gerador;
  g.wGrupo("fat", "Y02");
  g.wCampo(tcStr, "Y03", "nFat", 1, 60, occ, f.nFat, "Número da fatura");
  g.wCampo(tcDe2, "Y04", "vOrig", 1, 15, occ, f.vOrig, "Valor Original da Fatura");
  g.wCampo(tcDe2, "Y05", "vDesc", 1, 15, occ, f.vDesc, "Valor do desconto");
  g.wCampo(tcDe2, "Y06", "vLiq", 1, 15, occ, f.vLiq, "Valor Líquido da Fatura");
  g.wGrupo("/fat");
}

void TNFeW::GerarDup() {
  const TDupCollection& lista = NFe.Cobr.Dup;
  // From 4.00 on, the installment number and due date become required; the amount is required in
  // every version.
  const int occ = NFe.infNFe.Versao >= 4.00 ? 1 : 0;
  TGerador& g = Gerador;
  for (int i = 0; i < lista.Count(); ++i) {
    const TDupCollectionItem& d = *lista.GetItem(i);
    g.wGrupo("dup", "Y07");
    g.wCampo(tcStr, "Y08", "nDup", 1, 60, occ, d.nDup, "Número da duplicata");
    g.wCampo(tcDat, "Y09", "dVenc", 10, 10, occ, TValorCampo::DeDataHora(d.dVenc),
             "Data de vencimento");
    g.wCampo(tcDe2, "Y10", "vDup", 1, 15, 1, d.vDup, "Valor da duplicata");
    g.wGrupo("/dup");
  }
  // For example, 121 installments are all written, followed by one alert that cites the limit of
  // 120.
  if (lista.Count() > kMaximoDuplicatas)
    g.wAlerta("Y07", "dup", "Numero do item",
              std::string(MsgMaximoOcorrencias) +
                  std::to_string(kMaximoDuplicatas));
}

}  // namespace vizu
