#include "foundation/base/VIZuInicializacao.h"

#include "foundation/fiscal/fscConversao.h"
#include "foundation/fiscal/fscConversaoNFe.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

void InicializarFundacao() {
  detalhe::CapturarFormatoRegional();
  RegistrarConversorTpEventoNFe();
}

void FinalizarFundacao() {
  detalhe::LiberarConversoresTpEvento();
  detalhe::LiberarFormatoRegional();
}

std::string DiagnosticoDaFundacao() {
  const TFormatSettings& f = FormatoRegional();
  std::string r = "Formato regional: decimal \"" + std::string(1, f.DecimalSeparator) + "\", milhares \"" +
                  std::string(1, f.ThousandSeparator) + "\", data \"" + f.ShortDateFormat + "\", hora \"" +
                  f.LongTimeFormat + "\"\n";
  // Each kind whose own code reads back as itself; of two kinds that share
  // a code only the one the NF-e reading gives is listed.
  std::string eventos;
  for (int i = teNaoMapeado + 1; i <= teCancInsucessoEntregaCTe; ++i) {
    const auto tipo = static_cast<TfscTpEvento>(i);
    const std::string codigo = TpEventoParaCodigo(tipo);
    bool ok = false;
    if (TextoParaTpEventoPorDFe(ok, codigo, "NFe") != tipo || !ok) continue;
    const std::string nome = TpEventoParaNome(tipo);
    eventos += (eventos.empty() ? " " : ", ") + codigo + (nome.empty() ? "" : " (" + nome + ")");
  }
  r += "Eventos de NF-e reconhecidos:" + (eventos.empty() ? std::string(" nenhum") : eventos) + "\n";
  return r;
}

}  // namespace vizu
