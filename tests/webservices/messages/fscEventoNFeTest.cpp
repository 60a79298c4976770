// The texts of each event kind (description written as descEvento, printed
// title) and the condition of use of the correction letter.
#include "webservices/messages/fscEventoNFe.h"

#include <gtest/gtest.h>

#include <string>

namespace vizu {
namespace {

// Each kind has three texts: the code from TipoEvento, the unaccented DescEvento written as
// descEvento, and the title from DescricaoTipoEvento. Kinds with no text give "" and "Não
// Definido".
TEST(EventoNFe, TextosPorTipo) {
  struct Caso {
    TfscTpEvento tipo;
    std::string codigo, descricao, titulo;
  };
  const Caso casos[] = {
      {teNaoMapeado, "-99999", "", "Não Definido"},
      {teCCe, "110110", "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
      {teCancelamento, "110111", "Cancelamento", "CANCELAMENTO DE NF-e"},
      {teCancSubst, "110112", "Cancelamento por substituicao", "Cancelamento por substituicao"},
      {teEPECNFe, "110140", "EPEC", "EPEC"},
      {teCancComprEntregaNFe, "110131", "Cancelamento Comprovante de Entrega da NF-e",
       "Cancelamento Comprovante de Entrega da NF-e"},
      {tePedProrrog2, "111501", "Pedido de Prorrogacao", "Pedido de Prorrogacao"},
      {teManifDestOperNaoRealizada, "210240", "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
      {teRegPasNfeProMDFe, "610510", "", "Não Definido"},
      {teMDFeAutorizadoComCTe, "610614", "", "Não Definido"},
      {teConfInternalizacao, "990910", "Confirmacao de Internalizacao da Mercadoria na SUFRAMA",
       "Confirmacao de Internalizacao da Mercadoria na SUFRAMA"},
      {teRegistroPassagemBRId, "", "Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},
      {teMDFeCancelado2, "", "MDF-e Cancelado", "MDF-e Cancelado"},
      {teGTV, "", "", "Não Definido"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.descricao + "/" + c.titulo);
    TInfEvento e;
    e.tpEvento = c.tipo;
    // An empty code means the code is not checked for that kind.
    if (!c.codigo.empty()) {
      EXPECT_EQ(e.TipoEvento(), c.codigo);
    }
    EXPECT_EQ(e.DescEvento(), c.descricao);
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(c.tipo), c.titulo);
  }
  TInfEvento fora;
  // A value outside the enumeration gives an empty code.
  fora.tpEvento = static_cast<TfscTpEvento>(200);
  EXPECT_EQ(fora.TipoEvento(), "");
}

// The getter returns "" until something is set. An own text is kept, and setting "" afterwards
// gives the standard text.
TEST(EventoNFe, CondicaoDeUsoPorAtribuicao) {
  TDetEvento d;
  EXPECT_EQ(d.xCondUso(), "");
  d.SetxCondUso("Condicao propria");
  EXPECT_EQ(d.xCondUso(), "Condicao propria");
  d.SetxCondUso("");
  EXPECT_EQ(d.xCondUso(), kCondicaoUsoCCe);
  // ends_with needs C++20.
  EXPECT_TRUE(std::string(kCondicaoUsoCCe).ends_with("III - a data de emissao ou de saida."));
}

}  // namespace
}  // namespace vizu
