// Protocol-query reply reader over the XML reader. The reply's own fields
// are read before its nested groups, so that a protocol's or an event's
// tpAmb, cStat or chNFe is never taken for the reply's.
#include "webservices/fscRetConsSitNFe.h"

#include "foundation/fscTimeZone.h"
#include "webservices/fscLeituraMensagens.h"

namespace vizu {

namespace {

// These are the reply status codes for which a protNFe group is read. For any other cStat, the
// protNFe fields are not touched.
bool ComProtocolo(int c) {
  switch (c) {
    case 100: case 101: case 104: case 110: case 150: case 151: case 155: case 301: case 302: case 303:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TRetConsSitNFe::LerXml() {
  bool resultado = false;
  try {
    // The views ret, prot and canc below point into this normalized copy, which lives for the
    // whole try block.
    const std::string texto = leitura::TextoNormalizado(Leitor.Arquivo);
    const std::string_view ret = leitura::PrimeiroElemento(texto, "retConsSitNFe");
    if (!ret.empty()) {
      auto str = [&](std::string_view tag) { return Leitor.rCampo(tcStr, tag).Texto(); };
      auto num = [&](std::string_view tag) { return static_cast<int>(Leitor.rCampo(tcInt, tag).Inteiro()); };
      auto data = [&](std::string_view tag) { return Leitor.rCampo(tcDatHor, tag).DataHora(); };
      bool ok = false;

      Leitor.Grupo.assign(ret);
      // versao is read while the group is still the whole reply, as the attribute of retConsSitNFe
      // itself.
      versao = Leitor.rAtributo("versao").Texto();
      // Cutting before each nested group in turn leaves only the reply's own fields. For example,
      // tpAmb, cStat, protNFe, procEventoNFe becomes just tpAmb and cStat. Each cut can only
      // shorten the text, so the order of the three cuts does not matter.
      std::string_view cabecalho = leitura::AntesDe(ret, "protNFe");
      cabecalho = leitura::AntesDe(cabecalho, "retCancNFe");
      cabecalho = leitura::AntesDe(cabecalho, "procEventoNFe");
      Leitor.Grupo.assign(cabecalho);
      tpAmb = TextoParaTipoAmbiente(ok, str("tpAmb"));
      verAplic = str("verAplic");
      nRec = str("nRec");
      cStat = num("cStat");
      xMotivo = str("xMotivo");
      cUF = num("cUF");
      dhRecbto = data("dhRecbto");
      chNfe = str("chNFe");

      const std::string_view prot = leitura::PrimeiroElemento(ret, "protNFe");
      if (ComProtocolo(cStat) && !prot.empty()) {
        XMLprotNFe.assign(prot);
        Leitor.Grupo.assign(leitura::PrimeiroElemento(prot, "infProt"));
        protNFe.tpAmb = TextoParaTipoAmbiente(ok, str("tpAmb"));
        protNFe.verAplic = str("verAplic");
        protNFe.chNFe = str("chNFe");
        protNFe.dhRecbto = data("dhRecbto");
        // dhRecbto is read again as raw text, so FusoDoTexto can take the offset written in it.
        protNFe.dhRecbtoFuso = FusoDoTexto(Leitor.rCampo(tcEsp, "dhRecbto").Texto());
        protNFe.nProt = str("nProt");
        protNFe.digVal = str("digVal");
        protNFe.cStat = num("cStat");
        protNFe.xMotivo = str("xMotivo");
        protNFe.cMsg = num("cMsg");
        protNFe.xMsg = str("xMsg");
      }

      // The status is reset before the check, so a reply without infCanc does not keep an earlier
      // read's status. Only cStat 101, 151 or 155 leads to reading infCanc.
      retCancNFe.cStat = 0;
      const std::string_view canc = leitura::PrimeiroElemento(ret, "infCanc");
      if ((cStat == 101 || cStat == 151 || cStat == 155) && !canc.empty()) {
        Leitor.Grupo.assign(canc);
        retCancNFe.tpAmb = TextoParaTipoAmbiente(ok, str("tpAmb"));
        retCancNFe.verAplic = str("verAplic");
        retCancNFe.cStat = num("cStat");
        retCancNFe.xMotivo = str("xMotivo");
        retCancNFe.cUF = num("cUF");
        retCancNFe.chNFE = str("chNFe");
        retCancNFe.dhRecbto = data("dhRecbto");
        retCancNFe.nProt = str("nProt");
      }

      // The events are cleared and rebuilt on each read. Each procEventoNFe element goes whole to
      // its own TRetEventoNFe, which parses it with its own reader.
      procEventoNFe.Clear();
      for (std::string_view proc : leitura::Elementos(ret, "procEventoNFe")) {
        TRetEventoNFe& evento = procEventoNFe.New()->RetEventoNFe;
        evento.Leitor.Arquivo.assign(proc);
        evento.XML.assign(proc);
        evento.LerXml();
      }
      resultado = true;
    }
  } catch (...) {
    resultado = false;
  }
  Leitor.Grupo.clear();
  return resultado;
}

}  // namespace vizu
