// Reader of the batch-send reply. The reply's own fields are read before the
// protocol a synchronous answer may carry, so that the protocol's cStat or
// dhRecbto is never taken for the batch's.
#include "webservices/messages/fscRetEnvNFe.h"

#include "webservices/messages/fscLeituraMensagens.h"

namespace vizu {

bool TretEnvNFe::LerXml() {
  return leitura::LerProtegido(Leitor, [&] {
    const std::string texto = leitura::TextoNormalizado(Leitor.Arquivo);
    const std::string_view ret = leitura::PrimeiroElemento(texto, "retEnviNFe");
    if (ret.empty()) return false;
    leitura::TCampos c{Leitor};
    c.Grupo(ret);
    versao = Leitor.rAtributo("versao").Texto();
    c.Grupo(leitura::AntesDe(ret, "protNFe"));
    tpAmb = c.Ambiente();
    verAplic = c.Str("verAplic");
    cStat = c.Int("cStat");
    xMotivo = c.Str("xMotivo");
    cUF = c.Int("cUF");
    const std::string_view rec = leitura::PrimeiroElemento(ret, "infRec");
    c.Grupo(rec);
    infRec.nRec = c.Str("nRec");
    infRec.tMed = c.Int("tMed");
    // The receipt time stands in the reply's header; an old layout wrote it
    // inside infRec.
    c.Grupo(leitura::AntesDe(leitura::AntesDe(ret, "protNFe"), "infRec"));
    infRec.dhRecbto = c.Data("dhRecbto");
    if (infRec.dhRecbto == 0 && !rec.empty()) {
      c.Grupo(rec);
      infRec.dhRecbto = c.Data("dhRecbto");
    }
    return true;
  });
}

}  // namespace vizu
