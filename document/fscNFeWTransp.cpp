// Writer of the transport group: freight mode, carrier, retained ICMS of
// the transport service, vehicle, trailers, wagon, ferry and volumes.
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/fiscal/fscConversaoNFe.h"
#include "document/fscNFeWTextos.h"

namespace vizu {

namespace {

using nfew::kConteudoInvalido;
// As with installments, exceeding this count only raises an alert; every trailer is still written.
constexpr int kMaximoReboques = 5;

}  // namespace

// The transport group is always written, with the freight mode required. Its subgroups are emitted
// in schema order, with the wagon and ferry fields placed between the trailers and the volumes.
void TNFeW::GerarTransp() {
  TGerador& g = Gerador;
  const TTransp& t = NFe.Transp;

  g.wGrupo("transp", "X01");
  g.wCampo(tcStr, "X02", "modFrete", 1, 1, 1, ModalidadeFreteParaTexto(t.modFrete),
           "Modalidade do Frete");
  GerarTransporta();
  GerarRetTransp();
  GerarVeicTransp();
  GerarReboque();
  g.wCampo(tcStr, "X25a", "vagao", 1, 20, 0, t.vagao, "Identificação do vagão");
  g.wCampo(tcStr, "X25b", "balsa", 1, 20, 0, t.balsa, "Identificação da balsa");
  GerarVol();
  g.wGrupo("/transp");
}

// The carrier group is skipped only when all six fields are blank after trimming.
void TNFeW::GerarTransporta() {
  const TTransporta& t = NFe.Transp.Transporta;
  if (Aparar(t.CNPJCPF).empty() && Aparar(t.xNome).empty() && Aparar(t.IE).empty() &&
      Aparar(t.xEnder).empty() && Aparar(t.xMun).empty() && Aparar(t.UF).empty())
    return;

  TGerador& g = Gerador;
  g.wGrupo("transporta", "X03");
  // The CNPJ/CPF field is written only when the trimmed document is non-blank.
  if (!Aparar(t.CNPJCPF).empty()) g.wCampoCNPJCPF("X04", "X05", t.CNPJCPF, true, true);
  g.wCampo(tcStr, "X06", "xNome", 1, 60, 0, t.xNome, "Razão Social ou Nome");

  // "ISENTO" is matched after trimming, and the value is then written as stored. Any other value
  // is reduced to digits, so "12.345.678-9" is written as "123456789".
  const bool isento = Aparar(t.IE) == "ISENTO";
  g.wCampo(tcStr, "X07", "IE", 2, 14, 0, isento ? t.IE : SomenteDigitos(t.IE),
           "Inscrição Estadual");
  // The registration is checked as the user typed it, punctuation included.
  if (Opcoes.ValidarInscricoes && !isento && !t.IE.empty() &&
      !InscricaoEstadualValida(t.IE, t.UF))
    g.wAlerta("X07", "IE", "Inscrição Estadual", kConteudoInvalido);

  g.wCampo(tcStr, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo");
  g.wCampo(tcStr, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do Município");
  // The state is written and checked only when it is non-blank.
  if (!Aparar(t.UF).empty()) {
    g.wCampo(tcStr, "X10", "UF", 1, 2, 0, t.UF, "Sigla da UF");
    if (!SiglaUFValida(t.UF)) g.wAlerta("X10", "UF", "Sigla da UF", kConteudoInvalido);
  }
  g.wGrupo("/transporta");
}

// Retained ICMS is written when any value is above zero, the CFOP is non-blank or cMunFG is
// positive. Once the group is written, all six fields are required, so partly filled data is
// reported through alerts.
void TNFeW::GerarRetTransp() {
  const TretTransp& r = NFe.Transp.retTransp;
  const Currency zero{};
  if (!(r.vServ > zero || r.vBCRet > zero || r.pICMSRet > zero || r.vICMSRet > zero ||
        !Aparar(r.CFOP).empty() || r.cMunFG > 0))
    return;

  TGerador& g = Gerador;
  g.wGrupo("retTransp", "X11");
  g.wCampo(tcDe2, "X12", "vServ", 1, 15, 1, r.vServ,
           "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do "
           "Serviço");
  g.wCampo(tcDe2, "X13", "vBCRet", 1, 15, 1, r.vBCRet, "BC da Retenção do ICMS");
  g.wCampo(tcDe2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da Retenção");
  g.wCampo(tcDe2, "X15", "vICMSRet", 1, 15, 1, r.vICMSRet, "Valor do ICMS Retido");
  // The CFOP is written with its non-digits removed and must be exactly 4 characters long.
  g.wCampo(tcEsp, "X16", "CFOP", 4, 4, 1, SomenteDigitos(r.CFOP), "CFOP");
  // The municipality code is written as its decimal text, which must be exactly 7 characters; its
  // validity is checked separately just below.
  g.wCampo(tcStr, "X17", "cMunFG", 7, 7, 1, std::to_string(r.cMunFG), "Código do Município FG");
  if (!CodigoMunicipioValido(r.cMunFG))
    g.wAlerta("X17", "cMunFG", "Código do Município FG", kConteudoInvalido);
  g.wGrupo("/retTransp");
}

void TNFeW::GerarVeicTransp() {
  const TveicTransp& v = NFe.Transp.veicTransp;
  // The vehicle group appears when any of plate, state or RNTC is non-blank, and the plate is then
  // required.
  if (Aparar(v.placa).empty() && Aparar(v.UF).empty() && Aparar(v.RNTC).empty()) return;

  TGerador& g = Gerador;
  g.wGrupo("veicTransp", "X18");
  g.wCampo(tcStr, "X19", "placa", 6, 7, 1, v.placa, "Placa do Veículo");
  g.wCampo(tcStr, "X20", "UF", 2, 2, 0, v.UF, "Sigla da UF");
  // The state is checked only when it is not empty, with no trimming applied.
  if (!v.UF.empty() && !SiglaUFValida(v.UF))
    g.wAlerta("X20", "UF", "Sigla da UF", kConteudoInvalido);
  g.wCampo(tcStr, "X21", "RNTC", 1, 20, 0, v.RNTC,
           "Registro Nacional de Transportador de Carga (ANTT)");
  g.wGrupo("/veicTransp");
}

void TNFeW::GerarReboque() {
  const TreboqueCollection& lista = NFe.Transp.Reboque;
  TGerador& g = Gerador;
  if (lista.Count() > kMaximoReboques)
    g.wAlerta("X22", "reboque", "Reboque",
              std::string(MsgMaximoOcorrencias) +
                  std::to_string(kMaximoReboques));

  // Each trailer gets its own reboque group with the same field rules as the vehicle.
  for (int i = 0; i < lista.Count(); ++i) {
    const TreboqueCollectionItem& r = *lista.GetItem(i);
    g.wGrupo("reboque", "X22");
    g.wCampo(tcStr, "X23", "placa", 6, 7, 1, r.placa, "Placa do Veículo");
    g.wCampo(tcStr, "X24", "UF", 2, 2, 0, r.UF, "Sigla da UF");
    if (!r.UF.empty() && !SiglaUFValida(r.UF))
      g.wAlerta("X24", "UF", "Sigla da UF", kConteudoInvalido);
    g.wCampo(tcStr, "X25", "RNTC", 1, 20, 0, r.RNTC,
             "Registro Nacional de Transportador de Carga (ANTT)");
    g.wGrupo("/reboque");
  }
}

// Each volume gets its own vol group, and its seals are nested inside before the group is closed.
void TNFeW::GerarVol() {
  const TVolCollection& lista = NFe.Transp.Vol;
  TGerador& g = Gerador;
  for (int i = 0; i < lista.Count(); ++i) {
    const TVolCollectionItem& v = *lista.GetItem(i);
    g.wGrupo("vol", "X26");
    g.wCampo(tcInt, "X27", "qVol", 1, 15, 1, v.qVol, "Quantidade de volumes transportados");
    g.wCampo(tcStr, "X28", "esp", 1, 60, 0, v.esp, "Espécie dos volumes transportados");
    g.wCampo(tcStr, "X29", "marca", 1, 60, 0, v.marca, "Marca dos volumes transportados");
    g.wCampo(tcStr, "X30", "nVol", 1, 60, 0, v.nVol, "Numeração dos volumes transportados");
    g.wCampo(tcDe3, "X31", "pesoL", 1, 15, 0, v.pesoL, "Peso Líquido (em kg)");
    g.wCampo(tcDe3, "X32", "pesoB", 1, 15, 0, v.pesoB, "Peso Bruto (em kg)");
    // The seals are looked up again by the volume's index, so i must stay within the volume count.
    GerarLacres(i);
    g.wGrupo("/vol");
  }
}

// Each seal is its own lacres group with a required number; a volume with no seals gets none.
void TNFeW::GerarLacres(int i) {
  const TLacresCollection& lista = NFe.Transp.Vol.GetItem(i)->Lacres;
  TGerador& g = Gerador;
  for (int j = 0; j < lista.Count(); ++j) {
    g.wGrupo("lacres", "X33");
    g.wCampo(tcStr, "X34", "nLacre", 1, 60, 1, lista.GetItem(j)->nLacre, "Número dos Lacres");
    g.wGrupo("/lacres");
  }
}

}  // namespace vizu
