// retAdmCscNFCe reader over the XML reader, on the text without namespace
// prefixes.
#include "webservices/messages/fscRetAdmCSCNFCe.h"

#include "webservices/messages/fscLeituraMensagens.h"

namespace vizu {

// The read runs under LerProtegido, so a throw from a typed element gives false and empties the
// reader's group. dadosCsc is cleared first, so a failed read leaves only the items read until
// then.
bool TRetAdmCSCNFCe::LerXml() {
  return leitura::LerProtegido(Leitor, [&] {
    dadosCsc.Clear();
    const std::string texto = leitura::TextoNormalizado(Leitor.Arquivo);
    const std::string_view ret = leitura::PrimeiroElemento(texto, "retAdmCscNFCe");
    if (ret.empty()) return false;
    leitura::TCampos c{Leitor};
    c.Grupo(ret);
    // versao is read while the group is the whole retAdmCscNFCe element found above.
    versao = Leitor.rAtributo("versao").Texto();
    bool ok = false;
    tpAmb = TextoParaTipoAmbiente(ok, c.Str("tpAmb"));
    // An unrecognised tpAmb or indOp falls back to taProducao or ioConsultaCSC, never to what the
    // converter returned.
    if (!ok) tpAmb = taProducao;
    indOP = TextoParaIndOperacao(ok, c.Str("indOp"));
    if (!ok) indOP = ioConsultaCSC;
    cStat = c.Int("cStat");
    xMotivo = c.Str("xMotivo");
    const auto grupos = leitura::Elementos(ret, "dadosCsc");
    for (std::string_view g : grupos) {
      c.Grupo(g);
      TRetdadosCscCollectionItem& item = *dadosCsc.New();
      item.idCsc = c.Int("idCsc");
      item.codigoCsc = c.Str("codigoCsc");
    }
    // A reply with no dadosCsc still gets one empty item (idCsc 0, empty code), so a true result
    // always leaves at least one item.
    if (grupos.empty()) dadosCsc.New();
    return true;
  });
}

}  // namespace vizu
