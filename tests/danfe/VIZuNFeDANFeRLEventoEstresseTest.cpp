// The built-in event and voiding reports with texts far longer than usual:
// a correction, a cancellation's justification and a voiding's
// justification of thousands of words or one endless word print whole and
// in order, over as many pages as they take, with nothing drawn over
// anything else, and the event's key still decodes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "DANFeRLTeste.h"
#include "FixturasDanfe.h"
#include "VerificarPDF.h"
#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {
namespace {

// Each word carries its own number, so any word that goes missing or is printed out of order can
// be told apart from the others; for example, n = 3 gives "CORRIGIR1 CORRIGIR2 CORRIGIR3", with a
// single space between words and none leading, and n = 0 gives an empty string.
std::string MuitasPalavras(int n) {
  std::string r;
  for (int i = 1; i <= n; ++i) r += (i > 1 ? " CORRIGIR" : "CORRIGIR") + std::to_string(i);
  return r;
}

// Six hundred characters with no space cannot be wrapped at a word boundary, and the trailing "
// FIM" checks that the word after it still prints in order.
const std::string kPalavraLonga = std::string(600, 'X') + " FIM";

enum class TTipo { Correcao, Cancelamento, Inutilizacao };

struct TCaso {
  const char* nome;
  TTipo tipo;
  std::string texto;
};

// Prints only the case name, so a failure message names the case instead of dumping thousands of
// words of its text.
void PrintTo(const TCaso& c, std::ostream* os) { *os << c.nome; }

std::vector<TCaso> Casos() {
  return {
      {"CorrecaoDe3000Palavras", TTipo::Correcao, MuitasPalavras(3000)},
      {"CorrecaoComPalavraDe600", TTipo::Correcao, kPalavraLonga},
      {"JustificativaDe2000Palavras", TTipo::Cancelamento, MuitasPalavras(2000)},
      {"JustificativaComPalavraDe600", TTipo::Cancelamento, kPalavraLonga},
      {"InutilizacaoDe2000Palavras", TTipo::Inutilizacao, MuitasPalavras(2000)},
      {"InutilizacaoComPalavraDe600", TTipo::Inutilizacao, kPalavraLonga},
  };
}

class RelatoriosRLEstresse : public teste::TTesteDANFeRL,
                             public ::testing::WithParamInterface<TCaso> {};

TEST_P(RelatoriosRLEstresse, TextoLongoInteiroSemSobreposicao) {
  const TCaso& c = GetParam();
  std::string chave;
  std::ostringstream fluxo;
  // The voiding report loads no note, so `chave` stays empty and the key check at the end is
  // skipped for these cases.
  if (c.tipo == TTipo::Inutilizacao) {
    TinutNFe& inut = componente.InutNFe();
    inut.ID = "ID35231122233300018155001000000010000000015";
    TRetInutNFe& ret = inut.RetInutNFe;
    teste::PreencherRetornoInutilizacao(ret, c.texto);
    danfe.ImprimirINUTILIZACAOPDF(fluxo, nullptr);
  } else {
    const TNFe& nfe = Carregar("autorizada");
    chave = Chave(nfe);
    TInfEventoCollectionItem& ev =
        teste::NovoEventoRegistrado(componente, c.tipo == TTipo::Correcao ? teCCe : teCancelamento, chave);
    // A correction's text goes in xCorrecao, while a cancellation's justification goes in xJust.
    if (c.tipo == TTipo::Correcao) ev.InfEvento.detEvento.xCorrecao = c.texto;
    else ev.InfEvento.detEvento.xJust = c.texto;
    danfe.ImprimirEVENTOPDF(fluxo, &nfe);
  }
  const std::string pdf = pasta / (std::string(c.nome) + ".pdf");
  teste::GravarArquivo(pdf, fluxo.str());

  // Each helper reports problems as text, so an empty string means the check passed and anything
  // else is printed as the failure detail.
  EXPECT_EQ(teste::FaltaNaSequencia(teste::PalavrasEmOrdem(pdf), teste::Palavras(c.texto)), "");
  const auto paginas = teste::PalavrasPDF(pdf);
  EXPECT_EQ(teste::DescreverSobreposicoes(teste::Sobreposicoes(paginas)), "");
  EXPECT_EQ(teste::PalavrasForaDaPagina(paginas), "");
  EXPECT_EQ(teste::PalavrasCortadas(pdf, paginas), "");
  EXPECT_EQ(teste::PalavrasRiscadas(pdf, paginas), "");
  // Only the two event kinds have a note key to look for in the PDF.
  if (!chave.empty()) {
    EXPECT_TRUE(teste::DecodificaChave(pdf, chave, 1));
  }
}

// The name generator makes each case's test name end in its `nome`, such as
// CorrecaoDe3000Palavras; the names use only letters and digits, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Textos, RelatoriosRLEstresse, ::testing::ValuesIn(Casos()),
                         [](const ::testing::TestParamInfo<TCaso>& i) { return i.param.nome; });

}  // namespace
}  // namespace vizu
