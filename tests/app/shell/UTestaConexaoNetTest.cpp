// The reachability test against loopback only: a listening QTcpServer, a
// port just closed, names and addresses, and the argument checks.
#include "app/shell/UTestaConexaoNet.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTimer>

#include <cerrno>

#include "app/AplicacaoTeste.h"

namespace vizu {
namespace {

TEST(TestaConexao, ServidorQueEscutaPortaFechadaEArgumentos) {
  QTcpServer servidor;
  ASSERT_TRUE(servidor.listen(QHostAddress::LocalHost));
  const int aberta = servidor.serverPort();
  bool rodou = false;  // no queued handler runs while the test waits
  QTimer::singleShot(0, [&] { rodou = true; });
  EXPECT_EQ(TestaConexaoHost(2000, "127.0.0.1", aberta), 0);
  EXPECT_FALSE(rodou);
  QCoreApplication::processEvents();
  EXPECT_TRUE(rodou);
  EXPECT_EQ(TestaConexaoHost(2000, "localhost", aberta), 0);

  QTcpServer fechado;
  ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost));
  const int porta = fechado.serverPort();
  fechado.close();
  // Refused at once, well before the time-out.
  EXPECT_EQ(TestaConexaoHost(60000, "127.0.0.1", porta), ECONNREFUSED);

  const struct {
    const char* host;
    int porta;
    const char* mensagem;
  } invalidos[] = {{"", 80, "Host inválido"}, {"   ", 80, "Host inválido"}, {"127.0.0.1", 0, "Porta inválida"}};
  for (const auto& c : invalidos) {
    try {
      TestaConexaoHost(1000, c.host, c.porta);
      ADD_FAILURE() << "sem exceção para " << c.host << ":" << c.porta;
    } catch (const EVIZuConexao& e) {
      EXPECT_STREQ(e.what(), c.mensagem);
    }
  }
}

}  // namespace
}  // namespace vizu
