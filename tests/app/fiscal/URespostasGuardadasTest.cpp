// Answers kept while the database is away (RespostasPendentes.ini below the
// root) and written later: only on the row of their key and environment
// still waiting for them; and a database that does not answer costs the
// attempts seconds, not the reconnection's half minute each.
#include "app/fiscal/URespostasGuardadas.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

#include "app/AplicacaoTeste.h"
#include "app/PostgresTeste.h"
#include "app/data/UDados.h"
#include "foundation/tables/VIZuIBGE.h"

namespace vizu {
namespace {

const QString kChave = QString(43, '3') + '5';

void Semear(TDados& d, int numero, int status, int enviada, const char* ambiente) {
  TConsulta q(d, "insert into VendaNfe (numNota, Status, descStatus, chaveNfe, ambiente, modelo, serie, "
                 "CnpjEmitente, Enviada, Duplicata, Estacao) values (:P0, :P1, 'X', :P2, :P3, '55', '001', :P4, :P5, "
                 "0, 'OUTRO-PC#outro.1.2.3')");
  const QVariant v[] = {numero, status, kChave, QString::fromLatin1(ambiente),
                        QString::fromLatin1(teste::BancoDeTeste::kCnpj), enviada};
  for (int i = 0; i < 6; ++i) q.SetParametro(i, v[i]);
  q.Executar();
}

// The kept answer as the file holds it (a program of before wrote no
// environment), learned by another workstation's "Reenvia".
void Guardar(TDados& d, const char* ambiente) {
  QSettings f(QString::fromStdString(d.Raiz()) + "RespostasPendentes.ini", QSettings::IniFormat);
  f.beginGroup(kChave);
  f.setValue("cStat", 100);
  f.setValue("motivo", QString::fromUtf8("Autorizado o uso da NF-e"));
  f.setValue("protocolo", "135240000000001");
  f.setValue("usuario", "MARIA");
  f.setValue("digest", "AAAA=");
  if (ambiente != nullptr) f.setValue("ambiente", QString::fromLatin1(ambiente));
  f.setValue("estacao", "ESTE-PC#este.1.2.3");
  f.setValue("contadoAqui", true);
  f.endGroup();
  f.sync();
}

// The notices kept for the copy `estacao` that sent a note.
int Avisos(TDados& d, const QString& estacao) {
  TConsulta q(d, "select count(*) as n from DesfechoParaAvisar where Estacao=:P0");
  q.SetParametro(0, estacao);
  q.Abrir();
  return q.Inteiro("n");
}

std::map<int, int> StatusPorNumero(TDados& d) {
  std::map<int, int> r;
  TConsulta q(d, "select numNota, Status from VendaNfe");
  q.Abrir();
  for (q.Primeiro(); !q.Eof(); q.Proximo()) r[q.Inteiro("numNota")] = q.Inteiro("Status");
  return r;
}

// The kept answer goes on the row still waiting for it, in its own
// environment, with the notice for the computer that sent the note; a row
// that moved on meanwhile (cancelled, voided, settled) or of the other
// environment keeps its state, and the answer is dropped.
TEST(RespostasGuardadas, SoNaLinhaPendenteDoMesmoAmbiente) {
  const struct {
    const char* nome;
    int status, enviada;
    const char* ambienteLinha;
    const char* ambienteResposta;
    int depois;
  } casos[] = {
      {"pendente", 11, 1, "2", "2", 100},
      {"enviada sem resposta", 1, 1, "2", "2", 100},
      {"não consta (217)", 217, 1, "2", "2", 100},
      {"cancelada entretanto", 101, 1, "2", "2", 101},
      {"inutilizada entretanto", 102, 0, "2", "2", 102},
      {"outro ambiente", 11, 1, "1", "2", 11},
      {"nunca enviada", 1, 0, "2", "2", 1},
      {"resposta de antes, sem ambiente", 11, 1, "2", nullptr, 100},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::BancoDeTeste banco;
    TDados& d = banco.dados();
    Semear(d, 1, c.status, c.enviada, c.ambienteLinha);
    Guardar(d, c.ambienteResposta);
    ASSERT_EQ(RespostasGuardadas(d), 1);
    EXPECT_EQ(GravarRespostasGuardadas(d), c.depois == 100 ? 1 : 0);
    EXPECT_EQ(StatusPorNumero(d)[1], c.depois);
    EXPECT_EQ(RespostasGuardadas(d), 0);
    EXPECT_EQ(Avisos(d, "OUTRO-PC#outro.1.2.3"), c.depois == 100 ? 1 : 0);
  }
  // The same key in both environments: only the answer's own row.
  teste::BancoDeTeste banco;
  TDados& d = banco.dados();
  Semear(d, 1, 11, 1, "1");
  Semear(d, 2, 11, 1, "2");
  Guardar(d, "2");
  EXPECT_EQ(GravarRespostasGuardadas(d), 1);
  EXPECT_EQ(StatusPorNumero(d), (std::map<int, int>{{1, 11}, {2, 100}}));
}

// The database server refusing connections when the authorised answer
// arrives: each attempt tries the connection once, with no reconnection
// waits; the waits between attempts are the registration's own (seconds);
// the answer is kept and written once the server is back. The answer was
// the control screen's "Reenvia" of a note another computer sent: written,
// it leaves that computer's notice, once.
TEST(RespostasGuardadas, BancoRecusandoConexoesCustaSegundos) {
  TVIZuIBGE ibge;
  const std::string raiz = teste::PastaTemporaria("vizu-respostas") + "/";
  TDados d(teste::NovoBancoPostgres(), teste::OpcoesDeTeste(raiz, ibge));
  Semear(d, 1, 11, 1, "2");
  const QString quemEnviou = QStringLiteral("OUTRO-PC#outro.1.2.3");
  TConsulta(d, "update VendaNfe set Estacao='OUTRO-PC#outro.1.2.3', Cliente='MARIA', Valor=40").Executar();
  int reconexoes = 0;
  d.Dormir = [&reconexoes](std::chrono::milliseconds) { ++reconexoes; };
  struct Religar {
    ~Religar() { teste::IniciarServidorPostgres(); }
  } religar;
  teste::PararServidorPostgres();
  const std::size_t antes = d.AberturasTentadas();
  int esperaMs = 0;
  TTentativasRegistro t;
  t.esperar = [&esperaMs](int ms) { esperaMs += ms; };
  EXPECT_FALSE(RegistrarResposta(d, {kChave, 100, "Autorizado o uso da NF-e", "135240000000001", "MARIA", "AAAA=", "2"},
                                 t, {"ESTE-PC#este.1.2.3", true}));
  EXPECT_EQ(d.AberturasTentadas() - antes, static_cast<std::size_t>(t.tentativas));
  EXPECT_EQ(reconexoes, 0);
  EXPECT_LE(esperaMs, 20000);
  EXPECT_EQ(RespostasGuardadas(d), 1);
  // Outside the registration the reconnection waits for a restarting
  // server as before.
  EXPECT_ANY_THROW(StatusPorNumero(d));
  EXPECT_EQ(reconexoes, static_cast<int>(d.EsperasReconexao.size()));

  teste::IniciarServidorPostgres();
  EXPECT_EQ(GravarRespostasGuardadas(d), 1);
  EXPECT_EQ(StatusPorNumero(d)[1], 100);
  EXPECT_EQ(RespostasGuardadas(d), 0);
  EXPECT_EQ(Avisos(d, quemEnviou), 1);
  EXPECT_EQ(GravarRespostasGuardadas(d), 0);
  EXPECT_EQ(Avisos(d, quemEnviou), 1);
  std::error_code ec;
  std::filesystem::remove_all(raiz, ec);
}

}  // namespace
}  // namespace vizu
