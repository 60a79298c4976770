// The one table of what an answer does to a note's row: every code the
// roads and the control screen meet, and what it must never be taken for.
#include "app/fiscal/UDestinoResposta.h"

#include <gtest/gtest.h>

namespace vizu {
namespace {

TEST(DestinoResposta, CadaRespostaTemUmDestino) {
  using D = TDestinoNota;
  const struct {
    int cStat;
    D destino;
    bool final_;
  } casos[] = {
      {100, D::Autorizada, true},        {150, D::Autorizada, true},
      {110, D::Denegada, true},          {205, D::Denegada, true},
      {301, D::Denegada, true},          {302, D::Denegada, true},
      {303, D::Denegada, true},          {101, D::EventoNaChave, true},
      {135, D::EventoNaChave, true},     {155, D::EventoNaChave, true},
      {103, D::EmProcessamento, false},  {104, D::EmProcessamento, false},
      {105, D::EmProcessamento, false},  {204, D::NumeroEmUso, false},
      {539, D::NumeroEmUso, false},      {206, D::NumeroInutilizado, false},
      {217, D::NaoRecebida, false},      {234, D::Temporaria, false},
      {12002, D::Temporaria, false},     {108, D::Temporaria, false},
      {109, D::Temporaria, false},       {656, D::Temporaria, false},
      {999, D::Temporaria, false},       {0, D::Temporaria, false},
      {106, D::Temporaria, false},       {225, D::Recusada, false},
      {539 + 1, D::Recusada, false},     {215, D::Recusada, false},
      // The number used for good: a cancelled key is never sent again.
      {218, D::NumeroEmUso, false},
      // Rejections of the authority's table the helpers' list does not
      // name are refusals all the same (the note is not held).
      {694, D::Recusada, false},         {778, D::Recusada, false},
      {219, D::Recusada, false},         {589, D::Recusada, false},
      // No rejection at all: fate unknown.
      {107, D::Temporaria, false},       {111, D::Temporaria, false},
      {1000, D::Temporaria, false},      {-1, D::Temporaria, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cStat);
    EXPECT_EQ(DestinoDaResposta(c.cStat), c.destino);
    EXPECT_EQ(RespostaFinal(c.cStat), c.final_);
  }
  for (int c : {108, 109, 656, 999}) EXPECT_TRUE(ServicoIndisponivel(c)) << c;
  for (int c : {0, 100, 105, 217}) EXPECT_FALSE(ServicoIndisponivel(c)) << c;
}

}  // namespace
}  // namespace vizu
