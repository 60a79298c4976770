// TCP reachability test with a time-out (the start-up asks whether to go on
// without internet when it fails). It blocks on the socket itself and never
// runs the event loop, so no handler re-enters while it waits.
#pragma once

#include <QString>

#include <stdexcept>

namespace vizu {

class EVIZuConexao : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// 0 when a TCP connection to host:port was made within the time-out, 10
// when the time-out passed, otherwise the platform's socket error code (1
// when there is none). A host whose first character is a digit is an IP
// address, any other a host name. Throws EVIZuConexao "Host inválido" for an
// empty host and "Porta inválida" for port 0.
int TestaConexaoHost(int tempoLimiteMs, const QString& host, int porta);

}  // namespace vizu
