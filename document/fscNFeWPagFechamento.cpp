// Writers of the groups that close an NF-e: additional information with its
// observations and processes, export, purchase, sugar-cane supply and the
// responsible technician.
#include <string>
#include <string_view>

#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/fiscal/fscConversaoNFe.h"

namespace vizu {

namespace {

// These limits only trigger alerts. Lists longer than a limit are still written in full.
constexpr int kMaximoObservacoes = 10;
constexpr int kMaximoProcessos = 100;
constexpr int kMaximoDiasCana = 31;
constexpr int kMaximoDeducoes = 10;
constexpr int kMaximoXCampo = 20;

// The per-item checks of an observation's field name: too long or missing.
void VerificarXCampo(TGerador& g, std::string_view id, std::string_view xCampo) {
  // Trimming happens before any test, so a name made only of spaces counts as missing. The else-if
  // means one name raises at most one alert, and the length alert wins.
  const std::string aparado = Aparar(xCampo);
  if (TamanhoTexto(aparado) > kMaximoXCampo)
    g.wAlerta(id, "xCampo", "Identificação do Campo", "Tamanho maior que o máximo permitido");
  else if (aparado.empty())
    g.wAlerta(id, "xCampo", "Identificação do Campo", "Nenhum valor informado");
}

}  // namespace

void TNFeW::GerarInfAdic() {
  const TInfAdic& a = NFe.InfAdic;
  // The whole group is left out only when both texts are blank after trimming and all three lists
  // are empty. When it is written, the two texts go out untrimmed.
  if (Aparar(a.infAdFisco).empty() && Aparar(a.infCpl).empty() && a.obsCont.Count() == 0 &&
      a.obsFisco.Count() == 0 && a.procRef.Count() == 0)
    return;

  TGerador& g = Gerador;
  g.wGrupo("infAdic", "Z01");
  g.wCampo(tcStr, "Z02", "infAdFisco", 1, 2000, 0, a.infAdFisco,
           "Informações adicionais de interesse do Fisco");
  g.wCampo(tcStr, "Z03", "infCpl", 1, 5000, 0, a.infCpl,
           "Informações complementares de interesse do contribuinte");
  // The XML order is infAdFisco, infCpl, obsCont, obsFisco, procRef. It follows the call order, so
  // these calls must not be reordered.
  GerarObsCont();
  GerarObsFisco();
  GerarProcRef();
  g.wGrupo("/infAdic");
}

void TNFeW::GerarObsCont() {
  const TobsContCollection& lista = NFe.InfAdic.obsCont;
  TGerador& g = Gerador;
  // The alert is raised before the loop, but every observation is still written.
  if (lista.Count() > kMaximoObservacoes)
    g.wAlerta("Z04", "obsCont", "Observações de interesse do contribuite",
              std::string(MsgMaximoOcorrencias) + std::to_string(kMaximoObservacoes));

  for (int i = 0; i < lista.Count(); ++i) {
    const TobsContCollectionItem& o = *lista.GetItem(i);
    // The field name goes into the attribute as typed; the generator writes
    // a group's tag as given, so quotes and markup are escaped here.
    g.wGrupo("obsCont xCampo=\"" + EscaparXml(o.xCampo) + "\"", "Z04");
    // The name is checked after its group has opened. A missing or oversized name still produces
    // the group, with an alert beside it.
    VerificarXCampo(g, "ZO5", o.xCampo);
    g.wCampo(tcStr, "Z06", "xTexto", 1, 60, 1, o.xTexto, "Conteúdo do Campo");
    g.wGrupo("/obsCont");
  }
}

void TNFeW::GerarObsFisco() {
  const TobsFiscoCollection& lista = NFe.InfAdic.obsFisco;
  TGerador& g = Gerador;
  if (lista.Count() > kMaximoObservacoes)
    g.wAlerta("Z07", "obsFisco", "Observações de interesse do fisco",
              std::string(MsgMaximoOcorrencias) + std::to_string(kMaximoObservacoes));

  for (int i = 0; i < lista.Count(); ++i) {
    const TobsFiscoCollectionItem& o = *lista.GetItem(i);
    // Unlike obsCont, the name is trimmed before escaping. The check below receives the raw text,
    // which VerificarXCampo trims on its own.
    g.wGrupo("obsFisco xCampo=\"" + EscaparXml(Aparar(o.xCampo)) + "\"", "Z07");
    VerificarXCampo(g, "ZO8", o.xCampo);
    g.wCampo(tcStr, "Z09", "xTexto", 1, 60, 1, o.xTexto, "Conteúdo do Campo");
    g.wGrupo("/obsFisco");
  }
}

void TNFeW::GerarProcRef() {
  const TprocRefCollection& lista = NFe.InfAdic.procRef;
  TGerador& g = Gerador;
  for (int i = 0; i < lista.Count(); ++i) {
    const TprocRefCollectionItem& p = *lista.GetItem(i);
    g.wGrupo("procRef", "Z10");
    g.wCampo(tcStr, "Z11", "nProc", 1, 60, 1, p.nProc,
             "Identificador do processo ou ato concessório");
    g.wCampo(tcStr, "Z12", "indProc", 1, 1, 1, IndicadorProcessoParaTexto(p.indProc),
             "Indicador da origem do processo");
    // tpAto is written only for processes whose origin is ipSEFAZ. For any other origin it is
    // omitted.
    if (p.indProc == ipSEFAZ)
      g.wCampo(tcStr, "Z13", "tpAto", 2, 2, 0, TpAtoParaTexto(p.tpAto), "Tipo do Ato Concessório");
    g.wGrupo("/procRef");
  }
  // The count is checked after all processes are written, so an excess only adds an alert.
  if (lista.Count() > kMaximoProcessos)
    g.wAlerta("Z10", "procRef", "", std::string(MsgMaximoOcorrencias) + std::to_string(kMaximoProcessos));
}

void TNFeW::GerarExporta() {
  const TExporta& e = NFe.exporta;
  const char* descricaoUF = "Sigla da UF onde ocorrerá o embarque dos produtos";
  TGerador& g = Gerador;

  // From 3.10 the tags are UFSaidaPais, xLocExporta and the optional xLocDespacho. Earlier layouts
  // use UFEmbarq and xLocEmbarq.
  if (NFe.infNFe.Versao >= 3.10) {
    // The trimmed parts are joined, so the result is empty only if both are blank. This return
    // comes before wGrupo, so no empty group is ever opened.
    if ((Aparar(e.UFSaidaPais) + Aparar(e.xLocExporta)).empty()) return;
    g.wGrupo("exporta", "ZA01");
    g.wCampo(tcStr, "ZA02", "UFSaidaPais", 2, 2, 1, e.UFSaidaPais, descricaoUF);
    if (!SiglaUFValida(e.UFSaidaPais))
      g.wAlerta("ZA02", "UFSaidaPais", descricaoUF, "Conteúdo inválido");
    g.wCampo(tcStr, "ZA03", "xLocExporta", 1, 60, 1, e.xLocExporta,
             "Local onde ocorrerá o embarque dos produtos");
    g.wCampo(tcStr, "ZA04", "xLocDespacho", 1, 60, 0, e.xLocDespacho, "Local de Despacho");
  } else {
    if ((Aparar(e.UFembarq) + Aparar(e.xLocEmbarq)).empty()) return;
    g.wGrupo("exporta", "ZA01");
    g.wCampo(tcStr, "ZA02", "UFEmbarq", 2, 2, 1, e.UFembarq, descricaoUF);
    if (!SiglaUFValida(e.UFembarq))
      g.wAlerta("ZA02", "UFEmbarq", descricaoUF, "Conteúdo inválido");
    g.wCampo(tcStr, "ZA03", "xLocEmbarq", 1, 60, 1, e.xLocEmbarq,
             "Local onde ocorrerá o embarque dos produtos");
  }
  // Both branches reach this line only after opening the group, so the closing tag always has a
  // matching opening tag.
  g.wGrupo("/exporta");
}

void TNFeW::GerarCompra() {
  const TCompra& c = NFe.compra;
  // The group is written when any of the three texts is non-blank. Each field is optional, so
  // blank ones are left to wCampo.
  if ((Aparar(c.xNEmp) + Aparar(c.xPed) + Aparar(c.xCont)).empty()) return;

  TGerador& g = Gerador;
  g.wGrupo("compra", "ZB01");
  g.wCampo(tcStr, "ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho");
  g.wCampo(tcStr, "ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido");
  g.wCampo(tcStr, "ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato");
  g.wGrupo("/compra");
}

void TNFeW::GerarCana() {
  const TCana& c = NFe.cana;
  // Once the group opens, the totals and values are written with occurrence 1 even if they were
  // never filled. The opening test looks only at safra, ref and the two lists.
  if (Aparar(c.safra).empty() && Aparar(c.ref).empty() && c.fordia.Count() == 0 &&
      c.deduc.Count() == 0)
    return;

  TGerador& g = Gerador;
  g.wGrupo("cana", "ZC01");
  g.wCampo(tcStr, "ZC02", "safra", 4, 9, 0, c.safra, "Identificação da safra");
  g.wCampo(tcStr, "ZC03", "ref", 4, 9, 0, c.ref, "Mês e ano de referência");
  // The daily supplies sit between ref and the monthly totals. The deductions sit between the
  // totals and vFor. The order of these calls sets the order in the XML.
  GerarForDia();
  g.wCampo(tcDe10, "ZC07", "qTotMes", 1, 21, 1, c.qTotMes, "Quantidade Total do Mês");
  g.wCampo(tcDe10, "ZC08", "qTotAnt", 1, 21, 1, c.qTotAnt, "Quantidade Total Anterior");
  g.wCampo(tcDe10, "ZC09", "qTotGer", 1, 21, 1, c.qTotGer, "Quantidade Total Geral");
  GerarDeduc();
  g.wCampo(tcDe2, "ZC13", "vFor", 1, 15, 1, c.vFor, "Valor dos Fornecimentos");
  g.wCampo(tcDe2, "ZC14", "vTotDed", 1, 15, 1, c.vTotDed, "Valor Total da Dedução");
  g.wCampo(tcDe2, "ZC15", "vLiqFor", 1, 15, 1, c.vLiqFor, "Valor Líquido dos Fornecimentos");
  g.wGrupo("/cana");
}

void TNFeW::GerarForDia() {
  const TForDiaCollection& lista = NFe.cana.fordia;
  TGerador& g = Gerador;
  if (lista.Count() > kMaximoDiasCana)
    g.wAlerta("ZC04", "forDia", "Grupo de Fornecimento diário de cana",
              std::string(MsgMaximoOcorrencias) + std::to_string(kMaximoDiasCana));

  for (int i = 0; i < lista.Count(); ++i) {
    const TForDiaCollectionItem& f = *lista.GetItem(i);
    // The day goes into the attribute through std::to_string. It yields only digits and an
    // optional minus sign, so no escaping is needed, unlike xCampo.
    g.wGrupo("forDia dia=\"" + std::to_string(f.dia) + "\"", "ZC04");
    g.wCampo(tcDe10, "ZC06", "qtde", 11, 21, 1, f.qtde, "Quantidade");
    g.wGrupo("/forDia");
  }
}

void TNFeW::GerarDeduc() {
  const TDeducCollection& lista = NFe.cana.deduc;
  TGerador& g = Gerador;
  if (lista.Count() > kMaximoDeducoes)
    g.wAlerta("ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições",
              std::string(MsgMaximoOcorrencias) + std::to_string(kMaximoDeducoes));

  for (int i = 0; i < lista.Count(); ++i) {
    const TDeducCollectionItem& d = *lista.GetItem(i);
    g.wGrupo("deduc", "ZC10");
    g.wCampo(tcStr, "ZC11", "xDed", 1, 60, 1, d.xDed, "Descrição da Dedução");
    g.wCampo(tcDe2, "ZC12", "vDed", 1, 15, 1, d.vDed, "Valor da Dedução");
    g.wGrupo("/deduc");
  }
}

void TNFeW::GerarInfRespTec() {
  const TinfRespTec& r = NFe.infRespTec;
  // Here only an empty CNPJ skips the group, without trimming. A CNPJ made only of spaces still
  // opens it.
  if (r.CNPJ.empty()) return;

  TGerador& g = Gerador;
  g.wGrupo("infRespTec", "#081");
  g.wCampoCNPJ("#82", r.CNPJ, 1058, true);
  g.wCampo(tcStr, "#083", "xContato", 2, 60, 1, r.xContato, "Nome do Contato");
  g.wCampo(tcStr, "#084", "email", 6, 60, 1, r.email, "Endereço de Email");
  g.wCampo(tcStr, "#085", "fone", 7, 12, 1, r.fone, "Telefone");
  // Both fields are written only when IdCSRT is nonzero and CSRT is set. The hash depends on CSRT
  // and on the current ChaveNFe, so ChaveNFe must hold this document's key when this runs. A SHA-1
  // digest is 20 bytes, and its Base64 form is 28 characters, hence the fixed size.
  if (IdCSRT != 0 && !CSRT.empty()) {
    g.wCampo(tcInt, "#086", "idCSRT", 2, 2, 1, IdCSRT,
             "Identificador CSRT - Código de Segurança do Responsável Técnico");
    g.wCampo(tcStr, "#087", "hashCSRT", 28, 28, 1, HashSHA1Base64(CSRT, ChaveNFe),
             "Hash do CSRT - Código de Segurança do Responsável Técnico");
  }
  g.wGrupo("/infRespTec");
}

}  // namespace vizu
