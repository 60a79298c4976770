// The service-status reply reader.
#include "webservices/messages/fscRetConsStatServ.h"

#include <exception>

namespace vizu {

// Reads Leitor.Arquivo as it is, prefixes included, with no normalising. Only std::exception is
// caught; any other throw passes on to the caller.
bool TRetConsStatServ::LerXml() {
  try {
    Leitor.Grupo = Leitor.Arquivo;
    // With the default empty tagGrupoMsg, the element sought is plain retConsStatServ.
    if (Leitor.rExtrai(1, "retConsStatServ" + tagGrupoMsg).empty()) return false;
    versao = Leitor.rAtributo("versao", "retConsStatServ").Texto();
    bool ok = false;
    const std::string amb = Leitor.rCampo(tcStr, "tpAmb").Texto();
    const TfscTipoAmbiente lido = TextoParaTipoAmbiente(ok, amb);
    // tpAmb changes only for a recognised code; otherwise it keeps its earlier value
    // (taHomologacao on a new object).
    if (ok) tpAmb = lido;
    verAplic = Leitor.rCampo(tcStr, "verAplic").Texto();
    cStat = static_cast<int>(Leitor.rCampo(tcInt, "cStat").Inteiro());
    xMotivo = Leitor.rCampo(tcStr, "xMotivo").Texto();
    cUF = static_cast<int>(Leitor.rCampo(tcInt, "cUF").Inteiro());
    dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").DataHora();
    tMed = static_cast<int>(Leitor.rCampo(tcInt, "tMed").Inteiro());
    dhRetorno = Leitor.rCampo(tcDatHor, "dhRetorno").DataHora();
    xObs = Leitor.rCampo(tcStr, "xObs").Texto();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vizu
