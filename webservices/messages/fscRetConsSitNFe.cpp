// Protocol-query reply reader over the XML reader. The reply's own fields
// are read before its nested groups, so that a protocol's or an event's
// tpAmb, cStat or chNFe is never taken for the reply's.
#include "webservices/messages/fscRetConsSitNFe.h"

#include "foundation/fiscal/fscTimeZone.h"
#include "webservices/messages/fscLeituraMensagens.h"

namespace vizu {

namespace {

// The statuses under which the reply's protNFe is read into protNFe and XMLprotNFe. Under any
// other status both keep what they held.
bool ComProtocolo(int c) {
  switch (c) {
    case 100: case 101: case 104: case 110: case 150: case 151: case 155: case 301: case 302: case 303:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Runs under LerProtegido: false without a retConsSitNFe element, or when a typed read throws.
// Fields read before the throw keep their new values.
bool TRetConsSitNFe::LerXml() {
  return leitura::LerProtegido(Leitor, [&] {
    bool lido = false;
    const std::string texto = leitura::TextoNormalizado(Leitor.Arquivo);
    const std::string_view ret = leitura::PrimeiroElemento(texto, "retConsSitNFe");
    if (!ret.empty()) {
      leitura::TCampos c{Leitor};

      c.Grupo(ret);
      versao = Leitor.rAtributo("versao").Texto();
      // Each AntesDe keeps the text before its tag, so the three cuts in a row leave only the text
      // before the earliest nested group, whatever order the groups come in.
      std::string_view cabecalho = leitura::AntesDe(ret, "protNFe");
      cabecalho = leitura::AntesDe(cabecalho, "retCancNFe");
      cabecalho = leitura::AntesDe(cabecalho, "procEventoNFe");
      c.Grupo(cabecalho);
      tpAmb = c.Ambiente();
      verAplic = c.Str("verAplic");
      nRec = c.Str("nRec");
      cStat = c.Int("cStat");
      xMotivo = c.Str("xMotivo");
      cUF = c.Int("cUF");
      dhRecbto = c.Data("dhRecbto");
      chNfe = c.Str("chNFe");

      const std::string_view prot = leitura::PrimeiroElemento(ret, "protNFe");
      if (ComProtocolo(cStat) && !prot.empty()) {
        XMLprotNFe.assign(prot);
        // The protocol's fields come from its infProt alone, not from the whole protNFe element.
        c.Grupo(leitura::PrimeiroElemento(prot, "infProt"));
        protNFe.tpAmb = c.Ambiente();
        protNFe.verAplic = c.Str("verAplic");
        protNFe.chNFe = c.Str("chNFe");
        protNFe.dhRecbto = c.Data("dhRecbto");
        protNFe.dhRecbtoFuso = FusoDoTexto(Leitor.rCampo(tcEsp, "dhRecbto").Texto());
        protNFe.nProt = c.Str("nProt");
        protNFe.digVal = c.Str("digVal");
        protNFe.cStat = c.Int("cStat");
        protNFe.xMotivo = c.Str("xMotivo");
        protNFe.cMsg = c.Int("cMsg");
        protNFe.xMsg = c.Str("xMsg");
      }

      // Only cStat is reset. A cancellation read earlier cannot then show on a reply that has
      // none, though its other fields stay.
      retCancNFe.cStat = 0;
      const std::string_view canc = leitura::PrimeiroElemento(ret, "infCanc");
      // Only the cancelled statuses 101, 151 and 155 take an infCanc group.
      if ((cStat == 101 || cStat == 151 || cStat == 155) && !canc.empty()) {
        c.Grupo(canc);
        retCancNFe.tpAmb = c.Ambiente();
        retCancNFe.verAplic = c.Str("verAplic");
        retCancNFe.cStat = c.Int("cStat");
        retCancNFe.xMotivo = c.Str("xMotivo");
        retCancNFe.cUF = c.Int("cUF");
        retCancNFe.chNFE = c.Str("chNFe");
        retCancNFe.dhRecbto = c.Data("dhRecbto");
        retCancNFe.nProt = c.Str("nProt");
      }

      // Each procEventoNFe gets its own event reader, fed the element as both its text and its
      // XML. The event reader's result does not change lido.
      procEventoNFe.Clear();
      for (std::string_view proc : leitura::Elementos(ret, "procEventoNFe")) {
        TRetEventoNFe& evento = procEventoNFe.New()->RetEventoNFe;
        evento.Leitor.Arquivo.assign(proc);
        evento.XML.assign(proc);
        evento.LerXml();
      }
      lido = true;
    }
    return lido;
  });
}

}  // namespace vizu
