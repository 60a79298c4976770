// The generic part of a fiscal integrator's reply: the session it answers
// and the integrator's own code and value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/xml/fscLeitor.h"

namespace vizu {

class TIntegradorResposta {
 public:
  std::int32_t Identificador = 0;
  std::string Codigo;
  std::string Valor;

  // Reads the "Integrador" group of the text (element names in any case);
  // a text without one leaves the fields as they were.
  void LerResposta(std::string_view texto);
  void Clear();

 private:
  TLeitor FLeitor;
};

}  // namespace vizu
