// retConsCad reader over the XML reader, on the text without namespace
// prefixes.
#include "webservices/messages/fscRetConsCad.h"

#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/messages/fscLeituraMensagens.h"

namespace vizu {

namespace {

// Trimmed; a non-empty value shorter than the document's size is filled out
// with leading zeros (some authorities drop them).
std::string Documento(std::string valor, std::size_t tamanho) {
  valor = Aparar(valor);
  if (!valor.empty() && valor.size() < tamanho) valor.insert(0, tamanho - valor.size(), '0');
  return valor;
}

}  // namespace

bool TRetConsCad::LerXml() {
  return leitura::LerProtegido(Leitor, [&] {
    InfCad.Clear();
    const std::string texto = leitura::TextoNormalizado(Leitor.Arquivo);
    Leitor.Grupo = texto;
    versao = Leitor.rAtributo("versao").Texto();

    const std::string_view infCons = leitura::PrimeiroElemento(texto, "infCons");
    if (infCons.empty()) return false;
    leitura::TCampos c{Leitor};
    // The query's own fields come before its registrations, which carry
    // elements of the same names.
    c.Grupo(leitura::AntesDe(infCons, "infCad"));
    CNPJ = Documento(c.Str("CNPJ"), 14);
    CPF = Documento(c.Str("CPF"), 11);
    verAplic = c.Str("verAplic");
    cStat = c.Int("cStat");
    xMotivo = c.Str("xMotivo");
    UF = c.Str("UF");
    IE = c.Str("IE");
    dhCons = c.Data("dhCons");
    cUF = c.Int("cUF");

    for (std::string_view cad : leitura::Elementos(infCons, "infCad")) {
      TInfCadCollectionItem& item = *InfCad.New();
      c.Grupo(cad);
      item.CNPJ = Documento(c.Str("CNPJ"), 14);
      item.CPF = Documento(c.Str("CPF"), 11);
      item.IE = c.Str("IE");
      item.UF = c.Str("UF");
      item.cSit = c.Int("cSit");
      item.indCredNFe = c.Int("indCredNFe");
      item.indCredCTe = c.Int("indCredCTe");
      item.xNome = c.Str("xNome");
      item.xFant = c.Str("xFant");
      item.xRegApur = c.Str("xRegApur");
      item.CNAE = c.Int("CNAE");
      item.dIniAtiv = Leitor.rCampo(tcDat, "dIniAtiv").DataHora();
      item.dUltSit = Leitor.rCampo(tcDat, "dUltSit").DataHora();
      item.dBaixa = Leitor.rCampo(tcDat, "dBaixa").DataHora();
      item.IEUnica = c.Str("IEUnica");
      item.IEAtual = c.Str("IEAtual");
      item.xLgr = c.Str("xLgr");
      item.nro = c.Str("nro");
      item.xCpl = c.Str("xCpl");
      item.xBairro = c.Str("xBairro");
      item.cMun = c.Int("cMun");
      item.xMun = c.Str("xMun");
      item.CEP = c.Int("CEP");
    }
    return true;
  });
}

}  // namespace vizu
