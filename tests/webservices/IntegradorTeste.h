// A simulated fiscal integrator for the tests of its client and of the
// web-service calls relayed through it: temporary input and output folders,
// a fake clock that the client's sleeps advance, and an answer written into
// the output folder at a sleep, so nothing waits for real time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/util/VIZuUtilDateTime.h"
#include "webservices/integrator/VIZuIntegrador.h"

namespace vizu::teste {

// The reply file of a session with the given body.
std::string RespostaDaSessao(std::int32_t sessao, const std::string& corpo);

class IntegradorSimulado {
 public:
  // Points the client to fresh folders and the fake clock.
  void Preparar(TVIZuIntegrador& integ);
  // Restores the clock and removes the folders.
  void Encerrar();
  // The names in a subfolder ("in", "out", ...), sorted.
  std::vector<std::string> Arquivos(const std::string& sub);
  // Takes the first command and answers it with the reply the test makes.
  void AtenderCom(std::function<std::string(std::int32_t sessao, const std::string& comando)> responder);

  std::string pasta;
  TDateTime agora = 0;
  std::function<void()> integrador;
  std::string comandoRecebido, arquivoRecebido;
};

}  // namespace vizu::teste
