// Reader of the receipt query's reply. The reply's own fields come from the
// text before the first protocol, so that a protocol's cStat or tpAmb is
// never taken for the batch's; each protocol is read from its own element.
#include "webservices/messages/fscRetConsReciDFe.h"

#include "foundation/fiscal/fscTimeZone.h"
#include "webservices/messages/fscLeituraMensagens.h"

namespace vizu {

bool TRetConsReciDFe::LerXML() {
  return leitura::LerProtegido(Leitor, [&] {
    const std::string texto = leitura::TextoNormalizado(Leitor.Arquivo);
    const std::string_view ret = leitura::PrimeiroElemento(texto, "retConsReci" + tagGrupoMsg);
    if (ret.empty()) return false;
    const std::string tagProt = "prot" + tagGrupoMsg;
    ProtDFe.Clear();
    leitura::TCampos c{Leitor};
    c.Grupo(ret);
    versao = Leitor.rAtributo("versao").Texto();
    c.Grupo(leitura::AntesDe(ret, tagProt));
    tpAmb = c.Ambiente();
    verAplic = c.Str("verAplic");
    nRec = c.Str("nRec");
    cStat = c.Int("cStat");
    xMotivo = c.Str("xMotivo");
    cUF = c.Int("cUF");
    cMsg = c.Int("cMsg");
    xMsg = c.Str("xMsg");
    if (cStat != 104) return true;

    for (std::string_view prot : leitura::Elementos(ret, tagProt)) {
      TProtDFeCollectionItem& item = *ProtDFe.New();
      item.XMLprotDFe.assign(prot);
      const std::string_view inf = leitura::PrimeiroElemento(prot, "infProt");
      c.Grupo(inf);
      item.Id = Leitor.rAtributo("Id").Texto();
      item.tpAmb = c.Ambiente();
      item.verAplic = c.Str("verAplic");
      item.chDFe = c.Str("ch" + tagGrupoMsg);
      item.dhRecbto = c.Data("dhRecbto");
      item.dhRecbtoFuso = FusoDoTexto(Leitor.rCampo(tcEsp, "dhRecbto").Texto());
      item.nProt = c.Str("nProt");
      item.digVal = c.Str("digVal");
      item.cStat = c.Int("cStat");
      item.xMotivo = c.Str("xMotivo");
      item.cMsg = c.Int("cMsg");
      item.xMsg = c.Str("xMsg");
    }
    return true;
  });
}

}  // namespace vizu
