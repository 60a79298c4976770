// Specific products inside prod: medicines (med) and firearms (arma).
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

// Any text whose length is not six passes. A six-character text passes only when it is exactly
// "ISENTO". For example, "ISENTO" is valid, "ABCDEF" is invalid and a 13-character code is valid.
// The 6 to 13 size limit is passed separately to wCampo in GerarMed.
bool TNFeW::CodigoANVISAValido(std::string_view codigo) {
  // A six-character value can only be the exemption word; codes are longer.
  return !(TamanhoTexto(codigo) == 6 && codigo != "ISENTO");
}

void TNFeW::GerarMed(int i) {
  const TmedCollection& lista = NFe.Det.Items(i)->Prod.med;
  const double versao = NFe.infNFe.Versao;
  const int n = lista.Count();
  for (int k = 0; k < n; ++k) {
    const TmedCollectionItem& med = *lista.Items(k);
    Gerador.wGrupo("med", "K01");
    // From 4.00 the med group carries the ANVISA code and the exemption reason. Earlier layouts
    // carry the batch number, quantity and dates instead.
    if (versao >= 4.00) {
      const char* descricao = "Código de Produto da ANVISA";
      Gerador.wCampo(tcStr, "K01a", "cProdANVISA", 6, 13, 1, med.cProdANVISA, descricao);
      // The code is written first and checked afterwards, so an invalid value still appears in the
      // XML and only adds an alert.
      if (!CodigoANVISAValido(med.cProdANVISA))
        Gerador.wAlerta("K01a", "cProdANVISA", descricao, "Valor inválido.");
      Gerador.wCampo(tcStr, "K01b", "xMotivoIsencao", 1, 255, 0, med.xMotivoIsencao,
                     "Motivo da isenção do registro na ANVISA");
    } else {
      // Batch data moved to rastro in 4.00.
      Gerador.wCampo(tcStr, "K02", "nLote", 1, 20, 1, med.nLote, "Número do Lote do medicamento");
      Gerador.wCampo(tcDe3, "K03", "qLote", 0, 11, 1, med.qLote,
                     "Quantidade de produto no Lote do medicamento");
      Gerador.wCampo(tcDat, "K04", "dFab", 10, 10, 1, TValorCampo::DeDataHora(med.dFab),
                     "Data de fabricação");
      Gerador.wCampo(tcDat, "K05", "dVal", 10, 10, 1, TValorCampo::DeDataHora(med.dVal),
                     "Data de validade");
    }
    // The maximum consumer price is written in every layout, outside the version branch.
    Gerador.wCampo(tcDe2, "K06", "vPMC", 0, 15, 1, med.vPMC, "Preço Máximo ao Consumidor");
    Gerador.wGrupo("/med");
  }
  // The limit is 1 from 4.00 and 500 before. It is checked only after the loop, so every med group
  // is still written. For example, two med entries under 4.00 produce both groups and one alert
  // ending in "1".
  const int limite = versao >= 4.00 ? 1 : 500;
  if (n > limite)
    Gerador.wAlerta("K01", "med", "Numero do item",
                    std::string(MsgMaximoOcorrencias) + std::to_string(limite));
}

void TNFeW::GerarArma(int i) {
  const TarmaCollection& lista = NFe.Det.Items(i)->Prod.arma;
  const int n = lista.Count();
  for (int k = 0; k < n; ++k) {
    const TarmaCollectionItem& arma = *lista.Items(k);
    Gerador.wGrupo("arma", "L01");
    Gerador.wCampo(tcStr, "L02", "tpArma", 1, 1, 1, TipoArmaParaTexto(arma.tpArma),
                   "Indicador do tipo de arma de fogo");
    Gerador.wCampo(tcStr, "L03", "nSerie", 1, 15, 1, arma.nSerie, "Número de série");
    Gerador.wCampo(tcStr, "L04", "nCano", 1, 15, 1, arma.nCano, "Numero de série do cano");
    Gerador.wCampo(tcStr, "L05", "descr", 1, 256, 1, arma.descr, "Descrição completa");
    Gerador.wGrupo("/arma");
  }
  // As with med, every arma group is written before the count is checked, so going over 500 only
  // adds an alert.
  if (n > 500)
    Gerador.wAlerta("L01", "arma", "Numero do item", std::string(MsgMaximoOcorrencias) + "500");
}

}  // namespace vizu
