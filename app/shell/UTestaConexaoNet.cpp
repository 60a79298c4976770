// The reachability test over QTcpSocket's blocking wait, with Qt's socket
// errors turned into the platform's error numbers.
#include "app/shell/UTestaConexaoNet.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <cerrno>

namespace vizu {

namespace {

// Stands for the time-out in the returned codes, where the platform's error numbers would
// otherwise go; the header names 10 as the time-out result.
constexpr int kTempoEsgotado = 10;

// Turns Qt's socket error into the platform's errno value. Any error not listed, including an
// unknown one, gives 1, so a failed attempt never reads as 0.
int CodigoDoErro(QAbstractSocket::SocketError erro) {
  switch (erro) {
    case QAbstractSocket::ConnectionRefusedError: return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError: return ECONNRESET;
    case QAbstractSocket::HostNotFoundError: return EHOSTUNREACH;
    case QAbstractSocket::SocketAccessError: return EACCES;
    case QAbstractSocket::SocketResourceError: return EMFILE;
    case QAbstractSocket::SocketTimeoutError: return kTempoEsgotado;
    case QAbstractSocket::NetworkError: return ENETUNREACH;
    case QAbstractSocket::AddressInUseError: return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError: return EADDRNOTAVAIL;
    default: return 1;
  }
}

}  // namespace

int TestaConexaoHost(int tempoLimiteMs, const QString& host, int porta) {
  if (host.trimmed().isEmpty()) throw EVIZuConexao("Host inválido");
  if (porta == 0) throw EVIZuConexao("Porta inválida");
  // Port 0 throws, but a negative port or one above 65535 is reported as an unreachable network
  // without opening any socket.
  if (porta < 0 || porta > 65535) return CodigoDoErro(QAbstractSocket::NetworkError);
  QTcpSocket socket;
  const auto p = static_cast<quint16>(porta);
  // Only the first character decides: a text starting with a digit is parsed as an address literal
  // and is never looked up as a name.
  if (host[0].isDigit()) {
    socket.connectToHost(QHostAddress(host), p);
  } else {
    socket.connectToHost(host, p);
  }
  // A negative limit becomes 0, so the wait never turns into Qt's endless wait of -1.
  if (socket.waitForConnected(tempoLimiteMs < 0 ? 0 : tempoLimiteMs)) {
    socket.abort();
    return 0;
  }
  // The error is read before the socket is aborted.
  const int codigo = CodigoDoErro(socket.error());
  socket.abort();
  return codigo;
}

}  // namespace vizu
