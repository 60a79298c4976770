// Issuer (emit with enderEmit), the fiscal office's own document (avulsa)
// and the municipality rule shared by the addresses.
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/tables/VIZuDFeUtilMunicipios.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "document/fscNFeWTextos.h"

namespace vizu {

namespace {
using nfew::kConteudoInvalido;
// The country code treated as domestic; enderEmit writes it as cPais whatever the model holds.
constexpr int kBrasil = 1058;
// Municipality code given to every address whose country is not kBrasil.
constexpr int kMunicipioExterior = 9999999;
}  // namespace

// A non-domestic country first overwrites all three outputs with kMunicipioExterior, EXTERIOR and
// EX. Then, only with NormatizarMunicipios on, a zero code is looked up from name and UF, or else
// an empty name and the UF are filled from the code. For a foreign address both lookups are
// skipped, since xMun is EXTERIOR and cMun is kMunicipioExterior.
void TNFeW::AjustarMunicipioUF(int cPais, int& cMun, std::string& xMun, std::string& UF) {
  if (cPais != kBrasil) {
    cMun = kMunicipioExterior;
    xMun = "EXTERIOR";
    UF = "EX";
  }
  if (!Opcoes.NormatizarMunicipios) return;
  // Returns right after the code lookup, so the name branch never runs in the same call, whatever
  // the lookup yields.
  if (cMun == 0 && xMun != "EXTERIOR") {
    cMun = CodigoMunicipioPorNome(xMun, UF, Opcoes.PathArquivoMunicipios);
    return;
  }
  if (xMun.empty() && cMun != kMunicipioExterior) {
    std::string uf;
    xMun = NomeMunicipioPorCodigo(cMun, uf, Opcoes.PathArquivoMunicipios, true);
    // UF is replaced by the lookup's value, even when the caller passed one.
    UF = uf;
  }
}

void TNFeW::GerarEmit() {
  const TEmit& emit = NFe.Emit;
  Gerador.wGrupo("emit", "C01");
  Gerador.wCampoCNPJCPF("C02", "C02a", emit.CNPJCPF, true, true);
  Gerador.wCampo(tcStr, "C03", "xNome", 2, 60, 1, emit.xNome, "Razão Social ou Nome");
  Gerador.wCampo(tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Nome de Fantasia");
  // enderEmit is nested here, between xFant and IE.
  GerarEnderEmit();
  Gerador.wCampo(tcStr, "C17", "IE", 0, 14, 1,
                 emit.IE == "ISENTO" ? emit.IE : SomenteDigitos(emit.IE), "Inscrição Estadual");
  // Skipped for the fiscal office's own document (peAvulsaFisco). The UF used comes from Ide.cUF,
  // not from the issuer's address.
  if (Opcoes.ValidarInscricoes && NFe.Ide.procEmi != peAvulsaFisco) {
    if (emit.IE.empty())
      Gerador.wAlerta("C17", "IE", "Inscrição Estadual", "Nenhum valor informado");
    else if (!InscricaoEstadualValida(emit.IE, CodigoIBGEParaSiglaUF(NFe.Ide.cUF)))
      Gerador.wAlerta("C17", "IE", "Inscrição Estadual", kConteudoInvalido);
  }
  Gerador.wCampo(tcStr, "C18", "IEST", 2, 14, 0, emit.IEST,
                 "Inscrição Estadual do Substituto tributário");
  Gerador.wCampo(tcStr, "C19", "IM", 1, 15, 0, emit.IM, "Inscrição Municipal");
  // CNAE goes out only when IM is filled; a CNAE without IM is dropped.
  if (!emit.IM.empty())
    Gerador.wCampo(tcStr, "C20", "CNAE", 7, 7, 0, emit.CNAE,
                   "Classificação Nacional de Atividades Econômicas");
  // CRT is written only from version 2.00.
  if (static_cast<double>(NFe.infNFe.Versao) >= 2.00)
    Gerador.wCampo(tcStr, "C21", "CRT", 1, 1, 1, CRTParaTexto(emit.CRT),
                   "Código de Regime Tributário");
  Gerador.wGrupo("/emit");
}

void TNFeW::GerarEnderEmit() {
  const TenderEmit& ender = NFe.Emit.EnderEmit;
  int cMun = ender.cMun;
  std::string xMun = ender.xMun;
  std::string UF = ender.UF;
  // The issuer is always in Brazil, whatever the model holds as its country.
  AjustarMunicipioUF(kBrasil, cMun, xMun, UF);

  Gerador.wGrupo("enderEmit", "C05");
  Gerador.wCampo(tcStr, "C06", "xLgr", 2, 60, 1, ender.xLgr, "Logradouro");
  Gerador.wCampo(tcStr, "C07", "nro", 1, 60, 1, ender.nro, "Número");
  Gerador.wCampo(tcStr, "C08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento (Endereço)");
  Gerador.wCampo(tcStr, "C09", "xBairro", 2, 60, 1, ender.xBairro, "Bairro");
  Gerador.wCampo(tcInt, "C10", "cMun", 1, 7, 1, cMun, "Código do Município");
  if (!CodigoMunicipioValido(cMun))
    Gerador.wAlerta("C10", "cMun", "Código do Município", kConteudoInvalido);
  Gerador.wCampo(tcStr, "C11", "xMun", 2, 60, 1, xMun, "Nome do Município");
  Gerador.wCampo(tcStr, "C12", "UF", 2, 2, 1, UF, "Sigla da UF");
  if (!SiglaUFValida(UF)) Gerador.wAlerta("C12", "UF", "Sigla da UF", kConteudoInvalido);
  // CEP is required here (occurrence 1), unlike the recipient and local addresses.
  Gerador.wCampo(tcInt, "C13", "CEP", 8, 8, 1, ender.CEP, "CEP");
  // Always kBrasil; ender.cPais is ignored, though xPais still comes from the model.
  Gerador.wCampo(tcInt, "C14", "cPais", 4, 4, 0, kBrasil, "Código do País");
  Gerador.wCampo(tcStr, "C15", "xPais", 1, 60, 0, ender.xPais, "Nome do País");
  Gerador.wCampo(tcStr, "C16", "fone", 6, 14, 0, SomenteDigitos(ender.fone), "Telefone");
  Gerador.wGrupo("/enderEmit");
  // Sets the level back to emit's id, since IE, IM and CRT follow the address.
  Gerador.IDNivel = "C01";
}

void TNFeW::GerarAvulsa() {
  const TAvulsa& avulsa = NFe.Avulsa;
  // The group exists only when the CNPJ is non-blank after trimming.
  if (Aparar(avulsa.CNPJ).empty()) return;
  Gerador.wGrupo("avulsa", "D01");
  Gerador.wCampo(tcStr, "D02", "CNPJ", 14, 14, 1, avulsa.CNPJ, "CNPJ(MF)");
  Gerador.wCampo(tcStr, "D03", "xOrgao", 1, 60, 1, avulsa.xOrgao, "Orgão emitente");
  Gerador.wCampo(tcStr, "D04", "matr", 1, 60, 1, avulsa.matr, "Matrícula do agente");
  Gerador.wCampo(tcStr, "D05", "xAgente", 1, 60, 1, avulsa.xAgente, "Nome do agente");
  Gerador.wCampo(tcStr, "D06", "fone", 6, 14, 0, SomenteDigitos(avulsa.fone), "Telefone");
  Gerador.wCampo(tcStr, "D07", "UF", 2, 2, 1, avulsa.UF, "Sigla da UF");
  if (!SiglaUFValida(avulsa.UF))
    Gerador.wAlerta("D07", "UF", "Sigla da UF", kConteudoInvalido);
  Gerador.wCampo(tcStr, "D08", "nDAR", 1, 60, 0, avulsa.nDAR,
                 "Número do Documento Arrecadação de Receita");
  // Both dates pass through TValorCampo::DeDataHora to be written as tcDat.
  Gerador.wCampo(tcDat, "D09", "dEmi", 10, 10, 0, TValorCampo::DeDataHora(avulsa.dEmi),
                 "Data de emissão");
  Gerador.wCampo(tcDe2, "D10", "vDAR", 1, 15, 0, avulsa.vDAR,
                 "Valor total constante no Documento de arrecadação de Receita");
  Gerador.wCampo(tcStr, "D11", "repEmi", 1, 60, 1, avulsa.repEmi, "Repartição Fiscal emitente");
  Gerador.wCampo(tcDat, "D12", "dPag", 10, 10, 0, TValorCampo::DeDataHora(avulsa.dPag),
                 "Data de pagamento do Documento de Arrecadação");
  Gerador.wGrupo("/avulsa");
}

}  // namespace vizu
