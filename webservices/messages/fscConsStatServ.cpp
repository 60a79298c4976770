// The service-status request writer.
#include "webservices/messages/fscConsStatServ.h"

#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilDateTime.h"

namespace vizu {

TConsStatServ::TConsStatServ(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg, bool AGerarcUF)
    : Versao(std::move(AVersao)),
      NameSpace(std::move(ANameSpace)),
      tagGrupoMsg(std::move(AtagGrupoMsg)),
      GerarcUF(AGerarcUF) {}

// Output and alerts are emptied first, so each call writes one request and reports only its own
// alerts.
bool TConsStatServ::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.clear();
  // NameSpace is pasted in whole as an attribute, and tagGrupoMsg completes both the opening and
  // the closing tag names, so both must agree for the XML to close.
  Gerador.wGrupo("consStatServ" + tagGrupoMsg + " " + NameSpace + " versao=\"" + Versao + "\"");
  Gerador.wCampo(tcStr, "FP03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb), "Identificação do Ambiente");
  // cUF is written only when the constructor asked for it; it goes out as a 2..2 integer, so a
  // state code outside two digits falls to the generator's checks.
  if (GerarcUF) Gerador.wCampo(tcInt, "FP04", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
  // The service text is fixed and exactly 6 characters, matching the 6..6 bounds.
  Gerador.wCampo(tcStr, "FP05", "xServ", 6, 6, 1, "STATUS", "Descrição do serviço");
  Gerador.wGrupo("/consStatServ" + tagGrupoMsg);
  return Gerador.ListaDeAlertas.empty();
}

std::string TConsStatServ::ObterNomeArquivo() const {
  // Every part is decoded, but the milliseconds in z are not used in the name.
  int a = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
  DecodeDateTime(Now(), a, m, d, h, n, s, z);
  // Each part is zero-padded to its width, so a month of 9 becomes 09 and the name always has 14
  // digits before the suffix.
  return InteiroComZeros(a, 4) + InteiroComZeros(m, 2) + InteiroComZeros(d, 2) + InteiroComZeros(h, 2) +
         InteiroComZeros(n, 2) + InteiroComZeros(s, 2) + "-ped-sta.xml";
}

}  // namespace vizu
