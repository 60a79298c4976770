// Identification group (ide) and the referenced documents (NFref).
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "document/fscNFeWTextos.h"

namespace vizu {

namespace {
using nfew::kConteudoInvalido;

// Numbers that the model keeps as text are written as integers; text that
// is not a number would silently become zeros, so it is reported.
void AlertarSeNaoNumerico(TGerador& gerador, const char* id, const char* tag,
                          const char* descricao, const std::string& valor) {
  // The value is trimmed before the test, so surrounding spaces alone raise no alert, and an empty
  // or all-blank value is never reported.
  const std::string texto = Aparar(valor);
  // Only an alert is added here; the caller has already written the field, so the output itself
  // does not change.
  if (!texto.empty() && !EhNumerico(texto)) gerador.wAlerta(id, tag, descricao, kConteudoInvalido);
}
}  // namespace

void TNFeW::GerarIde() {
  TIde& ide = NFe.Ide;
  // The version is read once, so every test below compares against the same number.
  const double versao = NFe.infNFe.Versao;

  Gerador.wGrupo("ide", "B01");
  Gerador.wCampo(tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, "Código do UF (Unidade da Federação)");
  // The field is written even when the code is invalid. The check only appends an alert to the
  // generator, so writing goes on.
  if (!CodigoUFValido(ide.cUF))
    Gerador.wAlerta("B02", "cUF", "Código do UF (Unidade da Federação)", kConteudoInvalido);
  // cNF is not read from ide. It is taken from the access key in infNFe.ID and padded to 8 digits,
  // so the written code matches the key.
  Gerador.wCampo(tcStr, "B03", "cNF", 8, 8, 1,
                 InteiroComZeros(CodigoNumericoDaChave(NFe.infNFe.ID), 8),
                 "Número da Nota Fiscal Eletrônica");
  Gerador.wCampo(tcStr, "B04", "natOp", 1, 60, 1, ide.natOp,
                 "Descrição da Natureza da Operação");
  // indPag exists only in layouts before 4.00.
  if (versao < 4.00)
    Gerador.wCampo(tcStr, "B05", "indPag", 1, 1, 1, IndicadorPagamentoParaTexto(ide.indPag),
                   "Indicador da forma de pagamento");
  Gerador.wCampo(tcInt, "B06", "mod", 2, 2, 1, ide.modelo, "Modelo");
  Gerador.wCampo(tcInt, "B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
  Gerador.wCampo(tcInt, "B08", "nNF", 1, 9, 1, ide.nNF, "Número do Documento Fiscal");
  // Before 3.00, dates and the leaving/entering time are separate fields with no time zone.
  if (versao < 3.00) {
    Gerador.wCampo(tcDat, "B09", "dEmi", 10, 10, 1, TValorCampo::DeDataHora(ide.dEmi),
                   "Data de emissão");
    Gerador.wCampo(tcDat, "B10", "dSaiEnt", 10, 10, 0, TValorCampo::DeDataHora(ide.dSaiEnt),
                   "Data de saída ou entrada da mercadoria/produto");
    // hSaiEnt is written only when a positive leaving/entering date exists, so a time is never
    // written without its date.
    if (ide.dSaiEnt > 0)
      Gerador.wCampo(tcHor, "B10a", "hSaiEnt", 8, 8, 0, TValorCampo::DeDataHora(ide.hSaiEnt),
                     "Hora de saída ou entrada da mercadoria/produto");
  } else {
    // From 3.00, each date is joined with its separate zone field into one value that carries the
    // offset.
    Gerador.wCampo(tcStr, "B09", "dhEmi", 25, 25, 1,
                   DataHoraComFuso(ide.dEmi, ide.dEmiFuso), "Data de emissão");
    // dhSaiEnt is written only for model 55 and only when a date is set; other models never get
    // it.
    if (ide.modelo == 55 && ide.dSaiEnt != 0)
      Gerador.wCampo(tcStr, "B10", "dhSaiEnt", 25, 25, 0,
                     DataHoraComFuso(ide.dSaiEnt, ide.dSaiEntFuso),
                     "Data de saída ou entrada da mercadoria/produto");
  }
  Gerador.wCampo(tcStr, "B11", "tpNF", 1, 1, 1, TipoNFeParaTexto(ide.tpNF),
                 "Tipo do Documento Fiscal");
  if (versao >= 3.00)
    Gerador.wCampo(tcStr, "B11a", "idDest", 1, 1, 1, DestinoOperacaoParaTexto(ide.idDest),
                   "Destino da Operação");
  Gerador.wCampo(tcInt, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG");
  if (!CodigoMunicipioValido(ide.cMunFG))
    Gerador.wAlerta("B12", "cMunFG", "Código do Município FG", kConteudoInvalido);
  // The referenced documents stood here in the oldest layouts.
  if (versao < 3.00) GerarIdeNFref();
  // The level is set back to B01 after the NFref groups that the oldest layouts write just above.
  // This keeps the remaining fields attributed to ide, whatever level those groups left current.
  Gerador.IDNivel = "B01";
  Gerador.wCampo(tcStr, "B21", "tpImp", 1, 1, 1, TipoImpressaoParaTexto(ide.tpImp),
                 "Formato de Impressão do Documento Auxiliar");
  Gerador.wCampo(tcStr, "B22", "tpEmis", 1, 1, 1, TipoEmissaoParaTexto(ide.tpEmis),
                 "Forma de Emissão do DF-e");
  Gerador.wCampo(tcInt, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
  Gerador.wCampo(tcStr, "B24", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(ide.tpAmb),
                 "Identificação do Ambiente");
  Gerador.wCampo(tcStr, "B25", "finNFe", 1, 1, 1, FinalidadeNFeParaTexto(ide.finNFe),
                 "Finalidade de emissão da NFe");
  if (versao >= 3.00) {
    Gerador.wCampo(tcStr, "B25a", "indFinal", 1, 1, 1, ConsumidorFinalParaTexto(ide.indFinal),
                   "Indicador de Operação com Consumidor Final");
    Gerador.wCampo(tcStr, "B25b", "indPres", 1, 1, 1, PresencaCompradorParaTexto(ide.indPres),
                   "Indicador de Presença do Consumidor Final");
  }
  if (versao >= 4.00)
    Gerador.wCampo(tcStr, "B25b", "indIntermed", 1, 1, 0, IndIntermedParaTexto(ide.indIntermed),
                   "Indicador de Intermediador/marketplace");
  Gerador.wCampo(tcStr, "B26", "procEmi", 1, 1, 1, ProcessoEmissaoParaTexto(ide.procEmi),
                 "Processo de emissão do DF-e");
  Gerador.wCampo(tcStr, "B27", "verProc", 1, 20, 1, ide.verProc,
                 "Versão do Processo de emissão do DF-e");
  // The contingency pair is written when either the entry time or the justification is present.
  // Both fields are then written, so filling only one still outputs both.
  if (ide.dhCont > 0 || !ide.xJust.empty()) {
    // Before 3.00 the entry time is written without an offset (19 chars); afterwards it carries
    // its zone (25 chars).
    if (versao < 3.00)
      Gerador.wCampo(tcStr, "B28", "dhCont", 19, 19, 1, DataHoraISO(ide.dhCont),
                     "Data e Hora de entrada em contingencia");
    else
      Gerador.wCampo(tcStr, "B28", "dhCont", 25, 25, 1,
                     DataHoraComFuso(ide.dhCont, ide.dhContFuso),
                     "Data e Hora de entrada em contingencia");
    Gerador.wCampo(tcStr, "B29", "xJust", 1, 256, 1, ide.xJust,
                   "Justificativa de entrada em contingencia");
  }
  // From 3.00 the referenced documents come after the contingency fields, at the end of ide,
  // instead of after cMunFG.
  if (versao >= 3.00) GerarIdeNFref();
  Gerador.wGrupo("/ide");
}

// One NFref group is written per entry of NFe.Ide.NFref, in collection order. The writer for each
// kind receives the same index i.
void TNFeW::GerarIdeNFref() {
  const TNFrefCollection& lista = NFe.Ide.NFref;
  const int n = lista.Count();
  // An entry that fills none of the kinds still produces an empty NFref group.
  for (int i = 0; i < n; ++i) {
    const TNFrefCollectionItem& ref = *lista.Items(i);
    Gerador.wGrupo("NFref", "B12a");
    // A referenced document may fill several kinds; all are written.
    if (!ref.refNFe.empty() || !ref.refNFeSig.empty()) GerarRefNFe(i);
    // The numbered kinds are selected by nNF greater than zero; the others by non-empty text.
    if (ref.RefNF.nNF > 0) GerarRefNF(i);
    if (ref.RefNFP.nNF > 0) GerarRefNFP(i);
    if (!ref.refCTe.empty()) GerarRefCTe(i);
    if (!ref.RefECF.nCOO.empty()) GerarRefECF(i);
    Gerador.wGrupo("/NFref");
  }
  // The limit is checked only after every group is written. So 1000 entries still produce 1000
  // groups, plus one alert.
  if (n > 999)
    Gerador.wAlerta("B12a", "NFref", "Quantidade de Documento Fiscal",
                    std::string(MsgMaximoOcorrencias) + "999");
}

// When both keys are filled, only refNFe is written; refNFeSig is used only when refNFe is empty.
void TNFeW::GerarRefNFe(int i) {
  const TNFrefCollectionItem& ref = *NFe.Ide.NFref.Items(i);
  const char* descricao = "Chave de acesso das NF-e referenciadas";
  if (!ref.refNFe.empty()) {
    // Only the key's digits are written, while the validity check below receives the text as
    // stored.
    Gerador.wCampo(tcEsp, "B13", "refNFe", 44, 44, 1, SomenteDigitos(ref.refNFe), descricao);
    if (!ChaveAcessoValida(ref.refNFe))
      Gerador.wAlerta("B13", "refNFe", descricao, kConteudoInvalido);
  } else {
    // This branch writes refNFeSig and adds no validity alert.
    Gerador.wCampo(tcEsp, "B13", "refNFeSig", 44, 44, 1, SomenteDigitos(ref.refNFeSig),
                   descricao);
  }
}

// The caller invokes this only when RefNF.nNF is positive. The other fields are then written as
// given and checked one by one.
void TNFeW::GerarRefNF(int i) {
  const TRefNF& ref = NFe.Ide.NFref.Items(i)->RefNF;
  Gerador.wGrupo("refNF", "B14");
  Gerador.wCampo(tcInt, "B15", "cUF", 2, 2, 1, ref.cUF, "Código do UF (Unidade da Federação)");
  if (!CodigoUFValido(ref.cUF))
    Gerador.wAlerta("B15", "cUF", "Código do UF (Unidade da Federação)", kConteudoInvalido);
  Gerador.wCampo(tcEsp, "B16", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês");
  // The period check uses its own message instead of the generic invalid-content text.
  if (!AnoMesValido(ref.AAMM)) Gerador.wAlerta("B16", "AAMM", "Ano e Mês", "Periodo inválido");
  Gerador.wCampoCNPJ("B17", ref.CNPJ, 1058, true);
  Gerador.wCampo(tcInt, "B18", "mod", 2, 2, 1, ref.modelo, "Modelo");
  // Whether the model is accepted depends on both the model code and the layout version.
  if (!ModeloNFReferenciadaValido(ref.modelo, NFe.infNFe.Versao))
    Gerador.wAlerta("B18", "mod", "Modelo", "Modelo de documento inválido");
  Gerador.wCampo(tcInt, "B19", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal");
  Gerador.wCampo(tcInt, "B20", "nNF", 1, 9, 1, ref.nNF, "Número do Documento Fiscal");
  Gerador.wGrupo("/refNF");
}

void TNFeW::GerarRefNFP(int i) {
  const TRefNFP& ref = NFe.Ide.NFref.Items(i)->RefNFP;
  Gerador.wGrupo("refNFP", "B20a");
  Gerador.wCampo(tcInt, "B20b", "cUF", 2, 2, 1, ref.cUF, "Código do UF (Unidade da Federação)");
  if (!CodigoUFValido(ref.cUF))
    Gerador.wAlerta("B20b", "cUF", "Código do UF (Unidade da Federação)", kConteudoInvalido);
  Gerador.wCampo(tcEsp, "B20c", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês");
  if (!AnoMesValido(ref.AAMM)) Gerador.wAlerta("B20c", "AAMM", "Ano e Mês", "Periodo inválido");
  // A single CNPJCPF value feeds both ids; wCampoCNPJCPF decides which tag it becomes.
  Gerador.wCampoCNPJCPF("B20d", "B20e", ref.CNPJCPF, true, true);
  Gerador.wCampo(tcStr, "B20f", "IE", 1, 14, 1, ref.IE, "Inscrição Estadual");
  Gerador.wCampo(tcInt, "B20f", "mod", 2, 2, 1, ref.modelo, "Modelo");
  // mod is kept as text but written as an integer, so a non-numeric model is reported here.
  AlertarSeNaoNumerico(Gerador, "B20f", "mod", "Modelo", ref.modelo);
  Gerador.wCampo(tcInt, "B20g", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal");
  Gerador.wCampo(tcInt, "B20h", "nNF", 1, 9, 1, ref.nNF, "Número do Documento Fiscal");
  Gerador.wGrupo("/refNFP");
}

void TNFeW::GerarRefCTe(int i) {
  const std::string& refCTe = NFe.Ide.NFref.Items(i)->refCTe;
  const char* descricao = "Chave de acesso do CT-e referenciado";
  Gerador.wCampo(tcEsp, "B20i", "refCTe", 44, 44, 1, SomenteDigitos(refCTe), descricao);
  if (!ChaveAcessoValida(refCTe)) Gerador.wAlerta("B20i", "refCTe", descricao, kConteudoInvalido);
}

void TNFeW::GerarRefECF(int i) {
  const TRefECF& ref = NFe.Ide.NFref.Items(i)->RefECF;
  Gerador.wGrupo("refECF", "B20j");
  // The ECF model goes through a converter to its text code. nECF and nCOO, by contrast, are text
  // written as integers and checked afterwards.
  Gerador.wCampo(tcStr, "B20k", "mod", 2, 2, 1, ECFModRefParaTexto(ref.modelo), "Modelo");
  const char* descricaoECF = "Número de ordem seqüencial do ECF";
  const char* descricaoCOO = "Número do Contador de Ordem de Operação - COO";
  Gerador.wCampo(tcInt, "B20l", "nECF", 3, 3, 1, ref.nECF, descricaoECF);
  AlertarSeNaoNumerico(Gerador, "B20l", "nECF", descricaoECF, ref.nECF);
  Gerador.wCampo(tcInt, "B20m", "nCOO", 6, 6, 1, ref.nCOO, descricaoCOO);
  AlertarSeNaoNumerico(Gerador, "B20m", "nCOO", descricaoCOO, ref.nCOO);
  Gerador.wGrupo("/refECF");
}

}  // namespace vizu
