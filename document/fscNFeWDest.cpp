// Recipient (dest with enderDest), pickup and delivery places (retirada,
// entrega) and the persons authorised to obtain the XML (autXML).
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "document/fscNFeWTextos.h"

namespace vizu {

namespace {
using nfew::kConteudoInvalido;
// Whenever tpAmb is anything other than taProducao, this fixed text is written as the recipient's
// xNome and dest.xNome is ignored.
constexpr const char* kNomeHomologacao =
    "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
}  // namespace

// Writes dest in a fixed order: identification, name, the address through GerarEnderDest, then the
// IE block. The IE check needs the UF that GerarEnderDest returns, so the address must come first.
// For versions below 3.10 it also stores inContribuinte in NFe.Dest.indIEDest, and that change
// stays on the note after generation.
void TNFeW::GerarDest() {
  TDest& dest = NFe.Dest;
  const double versao = NFe.infNFe.Versao;
  const int modelo = NFe.Ide.modelo;
  const int cPais = dest.EnderDest.cPais;

  Gerador.wGrupo("dest", "E01");
  // From version 3.00 the foreign id replaces CNPJ/CPF when it is filled, or when cPais is
  // non-zero and not 1058 (the code AjustarMunicipioUF treats as kBrasil). For example, cPais 0
  // with an empty idEstrangeiro takes the CNPJ/CPF branch. Before 3.00 CNPJ/CPF is always written.
  if (versao >= 3.00 && (!dest.idEstrangeiro.empty() || (cPais != 0 && cPais != 1058)))
    Gerador.wCampo(tcStr, "E03a", "idEstrangeiro", 0, 20, 1, dest.idEstrangeiro,
                   "Documento de Identificação do Estrangeiro");
  else
    Gerador.wCampoCNPJCPF("E02", "E03", dest.CNPJCPF, modelo == 55, true);

  // The occurrence argument is 1 only for model 55, so xNome is required there and optional for
  // other models.
  Gerador.wCampo(tcStr, "E04", "xNome", 2, 60, modelo == 55 ? 1 : 0,
                 NFe.Ide.tpAmb != taProducao ? std::string(kNomeHomologacao) : dest.xNome,
                 "Razão Social ou Nome");

  std::string UF;  // for the registration check; empty without an address
  // Model 55 always gets enderDest; other models get it only when xLgr is filled. Without it UF
  // stays empty, and the IE check below receives an empty UF.
  if (modelo == 55 || !dest.EnderDest.xLgr.empty()) UF = GerarEnderDest();

  if (versao >= 3.10)
    Gerador.wCampo(tcStr, "E16a", "indIEDest", 1, 1, 1, IndIEDestParaTexto(dest.indIEDest),
                   "Indicador da IE do Destinatário");
  else
    dest.indIEDest = inContribuinte;

  // Nothing is written for an exempt recipient. Otherwise IE is written when filled, and before
  // 3.00 even when empty; for example, version 4.00 with inContribuinte and an empty IE writes no
  // IE element.
  if (dest.indIEDest != inIsento && (!dest.IE.empty() || versao < 3.00)) {
    // Empty and "ISENTO" go out unchanged. Any other value is reduced to digits, except for model
    // 65 when IE holds only blanks, where nothing is written.
    if (dest.IE.empty() || dest.IE == "ISENTO")
      Gerador.wCampo(tcStr, "E17", "IE", 0, 14, 1, dest.IE, "Inscrição Estadual");
    else if (!(modelo == 65 && Aparar(dest.IE).empty()))
      Gerador.wCampo(tcStr, "E17", "IE", 0, 14, 1, SomenteDigitos(dest.IE),
                     "Inscrição Estadual");
    // Validation takes the stored IE, not the digits-only text that was written, together with the
    // UF returned by GerarEnderDest.
    if (Opcoes.ValidarInscricoes && !dest.IE.empty() && dest.IE != "ISENTO" &&
        !InscricaoEstadualValida(dest.IE, UF))
      Gerador.wAlerta("E17", "IE", "Inscrição Estadual", kConteudoInvalido);
  }

  Gerador.wCampo(tcStr, "E18", "ISUF", 8, 9, 0, dest.ISUF, "Inscrição na SUFRAMA");
  if (Opcoes.ValidarInscricoes && !dest.ISUF.empty() && !InscricaoSuframaValida(dest.ISUF))
    Gerador.wAlerta("E18", "ISUF", "Inscrição na SUFRAMA", kConteudoInvalido);
  Gerador.wCampo(tcStr, "E18a", "IM", 1, 15, 0, dest.IM, "Inscrição Municipal");
  Gerador.wCampo(tcStr, "E19", "email", 1, 60, 0, dest.Email, "Endereço de Email");
  Gerador.wGrupo("/dest");
}

// Adjusts copies of cMun, xMun and UF, so the note keeps its stored address; a foreign country
// yields kMunicipioExterior, EXTERIOR and EX. Returns the adjusted UF for the IE check in
// GerarDest.
std::string TNFeW::GerarEnderDest() {
  const TenderDest& ender = NFe.Dest.EnderDest;
  int cMun = ender.cMun;
  std::string xMun = ender.xMun;
  std::string UF = ender.UF;
  AjustarMunicipioUF(ender.cPais, cMun, xMun, UF);

  Gerador.wGrupo("enderDest", "E05");
  Gerador.wCampo(tcStr, "E06", "xLgr", 2, 60, 1, ender.xLgr, "Logradouro");
  Gerador.wCampo(tcStr, "E07", "nro", 1, 60, 1, ender.nro, "Número");
  Gerador.wCampo(tcStr, "E08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento (Endereço)");
  Gerador.wCampo(tcStr, "E09", "xBairro", 1, 60, 1, ender.xBairro, "Bairro");
  Gerador.wCampo(tcInt, "E10", "cMun", 1, 7, 1, cMun, "Código do Município");
  if (!CodigoMunicipioValido(cMun))
    Gerador.wAlerta("E10", "cMun", "Código do Município", kConteudoInvalido);
  Gerador.wCampo(tcStr, "E11", "xMun", 2, 60, 1, xMun, "Nome do Município");
  Gerador.wCampo(tcStr, "E12", "UF", 2, 2, 1, UF, "Sigla da UF");
  if (!SiglaUFValida(UF)) Gerador.wAlerta("E12", "UF", "Sigla da UF", kConteudoInvalido);
  Gerador.wCampo(tcInt, "E13", "CEP", 8, 8, 0, ender.CEP, "CEP");
  Gerador.wCampo(tcInt, "E14", "cPais", 2, 4, 0, ender.cPais, "Código do País");
  // A zero or negative cPais skips the check; a positive code passes only when SituacaoCodigoPais
  // returns 1.
  if (ender.cPais > 0 && SituacaoCodigoPais(ender.cPais) != 1)
    Gerador.wAlerta("E14", "cPais", "Código do País", kConteudoInvalido);
  Gerador.wCampo(tcStr, "E15", "xPais", 2, 60, 0, ender.xPais, "Nome do País");
  Gerador.wCampo(tcStr, "E16", "fone", 6, 14, 0, SomenteDigitos(ender.fone), "Telefone");
  Gerador.wGrupo("/enderDest");
  // Once the address closes, the level goes back to dest's id, so the fields GerarDest writes
  // after the address sit under dest again.
  Gerador.IDNivel = "E01";
  return UF;
}

namespace {

// The layout of the pickup and the delivery place: the same elements under
// the letter of each group.
struct TIdsLocal {
  const char* grupo;
  const char* id;  // group id and field-id letter: "F" or "G"
};

}  // namespace

// Writes one place; the municipality code, name and UF are given already
// adjusted.
static void GerarLocal(TGerador& g, const TLocalNFe& local, const TIdsLocal& ids, int cMun,
                       const std::string& xMun, const std::string& UF) {
  // Every field id is this letter plus a suffix: with "F", "02b" gives "F02b".
  const std::string L = ids.id;
  g.wGrupo(ids.grupo, L + "01");
  g.wCampoCNPJCPF(L + "02", L + "02a", local.CNPJCPF, true, false);
  g.wCampo(tcStr, L + "02b", "xNome", 2, 60, 0, local.xNome, "Razão Social ou Nome");
  g.wCampo(tcStr, L + "03", "xLgr", 2, 60, 1, local.xLgr, "Logradouro");
  g.wCampo(tcStr, L + "04", "nro", 1, 60, 1, local.nro, "Número");
  g.wCampo(tcStr, L + "05", "xCpl", 1, 60, 0, local.xCpl, "Complemento (Endereço)");
  g.wCampo(tcStr, L + "06", "xBairro", 1, 60, 1, local.xBairro, "Bairro");
  g.wCampo(tcInt, L + "07", "cMun", 1, 7, 1, cMun, "Código do Município");
  if (!CodigoMunicipioValido(cMun))
    g.wAlerta(L + "07", "cMun", "Código do Município", kConteudoInvalido);
  g.wCampo(tcStr, L + "08", "xMun", 2, 60, 1, xMun, "Nome do Município");
  g.wCampo(tcStr, L + "09", "UF", 2, 2, 1, UF, "Sigla da UF");
  if (!SiglaUFValida(UF)) g.wAlerta(L + "09", "UF", "Sigla da UF", kConteudoInvalido);
  g.wCampo(tcInt, L + "10", "CEP", 8, 8, 0, local.CEP, "CEP");
  g.wCampo(tcInt, L + "11", "cPais", 2, 4, 0, local.cPais, "Código do País");
  if (local.cPais > 0 && SituacaoCodigoPais(local.cPais) != 1)
    g.wAlerta(L + "11", "cPais", "Código do País", kConteudoInvalido);
  g.wCampo(tcStr, L + "12", "xPais", 2, 60, 0, local.xPais, "Nome do País");
  g.wCampo(tcStr, L + "13", "fone", 6, 14, 0, SomenteDigitos(local.fone), "Telefone");
  g.wCampo(tcStr, L + "14", "email", 1, 60, 0, local.Email, "Endereço de Email");
  // "ISENTO" is written as is, with bounds 0 to 14 and occurrence 1. Any other value is reduced to
  // digits and written with bounds 2 to 14 and occurrence 0.
  if (local.IE == "ISENTO")
    g.wCampo(tcStr, L + "15", "IE", 0, 14, 1, local.IE, "Inscrição Estadual");
  else
    g.wCampo(tcStr, L + "15", "IE", 2, 14, 0, SomenteDigitos(local.IE), "Inscrição Estadual");
  g.wGrupo(std::string("/") + ids.grupo);
}

void TNFeW::GerarRetirada() {
  const TRetirada& retirada = NFe.Retirada;
  // Nothing is written when xLgr is blank after trimming, whatever the other fields hold.
  if (Aparar(retirada.xLgr).empty()) return;
  // The pickup place follows the issuer's country, not its own.
  int cMun = retirada.cMun;
  std::string xMun = retirada.xMun;
  std::string UF = retirada.UF;
  // When the issuer's country is not 1058, the pickup becomes kMunicipioExterior, EXTERIOR and EX
  // even if its own cPais is 1058.
  AjustarMunicipioUF(NFe.Emit.EnderEmit.cPais, cMun, xMun, UF);
  GerarLocal(Gerador, retirada, {"retirada", "F"}, cMun, xMun, UF);
}

void TNFeW::GerarEntrega() {
  const TEntrega& entrega = NFe.Entrega;
  if (Aparar(entrega.xLgr).empty()) return;
  // Unlike the pickup, the delivery place keeps its stored municipality, name and UF: without
  // AjustarMunicipioUF there is no foreign override and no lookup.
  GerarLocal(Gerador, entrega, {"entrega", "G"}, entrega.cMun, entrega.xMun, entrega.UF);
}

void TNFeW::GerarAutXML() {
  const TautXMLCollection& lista = NFe.autXML;
  const int n = lista.Count();
  for (int i = 0; i < n; ++i) {
    Gerador.wGrupo("autXML", "G50");
    Gerador.wCampoCNPJCPF("G51", "G52", lista.Items(i)->CNPJCPF, true, true);
    Gerador.wGrupo("/autXML");
  }
  // Every entry is written even past ten, and the count raises only one alert afterwards; for
  // example, 12 entries give 12 autXML groups and a single alert.
  if (n > 10) Gerador.wAlerta("G50", "autXML", "", std::string(MsgMaximoOcorrencias) + "10");
}

}  // namespace vizu
