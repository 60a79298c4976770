// Approximate taxes: the rates by the issuer's source, and an item's amounts.
#include "invoice/UTributosAproximados.h"

#include <cstdint>
#include <stdexcept>

#include "app/data/UDados.h"
#include "foundation/tables/VIZuIBPTax.h"
#include "invoice/UValoresItem.h"

namespace vizu {

// doArquivo stays false unless the IBPT branch runs, so rates from the database table are rounded
// by PercentualEmCentavos in TributoAproximado, and file rates by the other path there.
std::optional<TTaxasAproximadas> TaxasAproximadas(TDados& dados, const TConsulta& emitente, TVIZuIBPTax& tabela,
                                                  const std::string& pasta, const QString& ncm) {
  TTaxasAproximadas t;
  if (emitente.Texto("FonteInforma") == QLatin1String("IBPT")) {
    // The file is read again for each item: a newer table is taken at once.
    tabela.AbrirTabela(pasta + "TabelaIBPTax" + emitente.Texto("UF").trimmed().toStdString() + ".csv");
    if (tabela.Itens().Count() == 0) throw std::runtime_error("Tabela de itens ainda não foi aberta!");
    std::string ex, descricao;
    std::int32_t lista = 0;
    double fedNac = 0, fedImp = 0, estadual = 0, municipal = 0;
    // Of the two federal rates the file gives, only the national one is kept. An NCM the search
    // does not find leaves all three rates at zero and still returns a value.
    if (tabela.Procurar(ncm.toStdString(), ex, descricao, lista, fedNac, fedImp, estadual, municipal, false)) {
      t.federal = DeReal(fedNac);
      t.estadual = DeReal(estadual);
      t.municipal = DeReal(municipal);
    }
    t.doArquivo = true;
    return t;
  }
  // The data module's shared IBPT query is reopened on each call, so the row it held before is
  // replaced.
  TConsulta& q = dados.QIbpt;
  q.SetSQL("select * from ibpt with (noLock) where ncm=:P0");
  q.SetParametro(0, ncm);
  q.Abrir();
  if (q.Vazia()) return std::nullopt;
  t.federal = DeReal(q.Real("nacionalfederal"));
  t.estadual = DeReal(q.Real("estadual"));
  t.municipal = DeReal(q.Real("municipal"));
  return t;
}

TTributoAproximado TributoAproximado(Currency base, const TTaxasAproximadas& taxas) {
  const Currency soma = taxas.federal + taxas.estadual + taxas.municipal;
  TTributoAproximado r;
  // File rates go through Currency's own multiply and divide and are then rounded once to cents;
  // database rates take the exact product through PercentualEmCentavos.
  r.total = taxas.doArquivo ? Centavos(base * soma / Currency(100)) : PercentualEmCentavos(base, soma);
  // Sharing the already rounded total keeps the spheres summing to it exactly: a total of 17,00 on
  // rates 10, 5 and 2 gives 10,00, 5,00 and 2,00.
  const std::vector<Currency> partes = RatearEmCentavos(r.total, {taxas.federal, taxas.estadual, taxas.municipal});
  r.federal = partes[0];
  r.estadual = partes[1];
  r.municipal = partes[2];
  return r;
}

}  // namespace vizu
