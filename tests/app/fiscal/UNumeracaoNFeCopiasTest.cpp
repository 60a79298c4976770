// Copies of the program on one machine (a terminal server, two windows on
// one PC) sharing one database: each copy is a process of its own (this test
// program started again), named by EstacaoAtual() as the program names it.
// A number a live copy holds is never taken by another; the number of a
// copy that ended or was killed serves the next note.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AplicacaoTeste.h"
#include "app/PostgresTeste.h"
#include "app/data/UDados.h"
#include "app/data/UPrimeiroUso.h"
#include "app/fiscal/UNumeracaoNFe.h"
#include "app/shell/UMenu.h"
#include "foundation/tables/VIZuIBGE.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCnpj = "11222333000181";

std::string Variavel(const char* nome) {
  const char* v = std::getenv(nome);
  return v != nullptr ? v : "";
}

TNumeracaoNota Numeracao(int emitente) {
  TNumeracaoNota n;
  n.codigoEmitente = emitente;
  n.cnpjEmitente = kCnpj;
  n.ambiente = "2";
  n.estacao = EstacaoAtual();
  return n;
}

// A note stored on its number, as the sale screen does before sending it.
void Gravar(TDados& d, const TNotaReservada& nota, const TNumeracaoNota& n) {
  TLinhaNota linha;
  linha.chave = QString::number(nota.numero).rightJustified(44, '0');
  linha.cliente = "CLIENTE";
  d.IniciarTransacao();
  try {
    GravarNotaReservada(d, nota, n, linha, nullptr);
    d.Confirmar();
  } catch (...) {
    if (d.EmTransacao()) d.Desfazer();
    throw;
  }
}

// ---- A copy (child process) --------------------------------------------------------------

// VIZU_COPIA_MODO "emitir": takes and stores VIZU_COPIA_NOTAS numbers, one
// line each ("NOTA <number>" or "ERRO <reason>"); "segurar": takes one
// number ("RESERVADO <number>") and holds it until its input closes;
// "recusar": the same with a note stored on it and refused.
TEST(CopiaFilha, Trabalhar) {
  if (Variavel("VIZU_COPIA_BANCO").empty()) GTEST_SKIP() << "só roda como cópia de outro teste";
  TVIZuIBGE ibge;
  TOpcoesDados opcoes = teste::OpcoesDeTeste(Variavel("VIZU_COPIA_RAIZ"), ibge);
  opcoes.esperaOcupadoMs = 60000;
  TDados d(teste::ConexaoDoTexto(Variavel("VIZU_COPIA_BANCO")), opcoes);
  const TNumeracaoNota n = Numeracao(std::atoi(Variavel("VIZU_COPIA_EMITENTE").c_str()));
  if (Variavel("VIZU_COPIA_MODO") == "segurar" || Variavel("VIZU_COPIA_MODO") == "recusar") {
    const TNotaReservada nota = ReservarNumeroNota(d, n);
    if (Variavel("VIZU_COPIA_MODO") == "recusar") {
      // Stored, sent and refused with a definite answer: stored, unsent,
      // waiting for this copy's next attempt.
      Gravar(d, nota, n);
      MarcarNaoEnviada(d, nota.id);
    }
    std::cout << "RESERVADO " << nota.numero << std::endl;
    std::string linha;
    std::getline(std::cin, linha);
    return;
  }
  const int notas = std::atoi(Variavel("VIZU_COPIA_NOTAS").c_str());
  for (int i = 0; i < notas; ++i) {
    try {
      const TNotaReservada nota = ReservarNumeroNota(d, n);
      Gravar(d, nota, n);
      std::cout << "NOTA " << nota.numero << std::endl;
    } catch (const std::exception& e) {
      std::cout << "ERRO " << e.what() << std::endl;
    }
  }
}

// ---- The machine (parent) ------------------------------------------------------------------

class CopiasNaMesmaMaquina : public ::testing::TestWithParam<TMotorBanco> {
 protected:
  void SetUp() override {
    raiz_ = teste::PastaTemporaria("vizu-copias") + "/";
    TOpcoesDados opcoes = teste::OpcoesDeTeste(raiz_, ibge_);
    opcoes.esperaOcupadoMs = 60000;
    TParametrosConexao p;
    if (GetParam() == TMotorBanco::SQLite) {
      p.tipo = TTipoConexao::Embutida;
      p.arquivo = QString::fromStdString(raiz_ + "loja.sqlite3");
    } else {
      p = teste::NovoBancoPostgres();
    }
    banco_ = teste::TextoDaConexao(p);
    dados_ = std::make_unique<TDados>(p, opcoes);
    TNovoEmitente e;
    e.cnpj = kCnpj;
    e.nome = "LOJA";
    e.uf = "SP";
    emitente_ = CriarEmitente(*dados_, e);
  }
  void TearDown() override {
    for (auto& p : copias_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(10000);
      }
    }
    dados_.reset();
    std::error_code ec;
    fs::remove_all(raiz_, ec);
  }

  QProcess& Copia(const QString& modo, int notas = 0) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VIZU_COPIA_BANCO", QString::fromStdString(banco_));
    env.insert("VIZU_COPIA_RAIZ", QString::fromStdString(raiz_));
    env.insert("VIZU_COPIA_EMITENTE", QString::number(emitente_));
    env.insert("VIZU_COPIA_MODO", modo);
    env.insert("VIZU_COPIA_NOTAS", QString::number(notas));
    env.remove("GTEST_SHARD_INDEX");
    env.remove("GTEST_TOTAL_SHARDS");
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CopiaFilha.Trabalhar"});
    EXPECT_TRUE(p->waitForStarted(10000));
    copias_.push_back(std::move(p));
    return *copias_.back();
  }

  // The number a holding copy took (it keeps running).
  static int Reservado(QProcess& p) {
    std::string saida;
    while (saida.find("RESERVADO ") == std::string::npos || saida.back() != '\n') {
      if (!p.waitForReadyRead(60000)) break;
      saida += p.readAll().toStdString();
    }
    const std::size_t i = saida.find("RESERVADO ");
    EXPECT_NE(i, std::string::npos) << saida;
    return i == std::string::npos ? -1 : std::atoi(saida.c_str() + i + 10);
  }

  int Reservar() { return ReservarNumeroNota(*dados_, Numeracao(emitente_)).numero; }

  std::string raiz_, banco_;
  TVIZuIBGE ibge_;
  std::unique_ptr<TDados> dados_;
  int emitente_ = 0;
  std::vector<std::unique_ptr<QProcess>> copias_;
};

// Four copies storing notes at once: every number once, no gap, and no copy
// loses the number it took to another.
TEST_P(CopiasNaMesmaMaquina, QuatroCopiasNumeramSemTomarUmaDaOutra) {
  const int kCopias = 4, kNotas = 12;
  std::vector<QProcess*> copias;
  for (int i = 0; i < kCopias; ++i) copias.push_back(&Copia("emitir", kNotas));
  std::map<int, int> vezes;
  for (QProcess* p : copias) {
    ASSERT_TRUE(p->waitForFinished(240000));
    const std::string saida = p->readAll().toStdString();
    EXPECT_EQ(p->exitCode(), 0) << saida;
    EXPECT_EQ(saida.find("ERRO"), std::string::npos) << saida;
    for (std::size_t i = saida.find("NOTA "); i != std::string::npos; i = saida.find("NOTA ", i + 1))
      ++vezes[std::atoi(saida.c_str() + i + 5)];
  }
  ASSERT_EQ(vezes.size(), static_cast<std::size_t>(kCopias * kNotas));
  EXPECT_EQ(vezes.begin()->first, 1);
  EXPECT_EQ(vezes.rbegin()->first, kCopias * kNotas);
  for (const auto& [numero, n] : vezes) EXPECT_EQ(n, 1) << "número " << numero;
  TConsulta q(*dados_, "select count(*) as n, max(numNota) as maior, count(distinct Estacao) as estacoes from "
                       "VendaNfe where Status=1");
  q.Abrir();
  EXPECT_EQ(q.Inteiro("n"), kCopias * kNotas);
  EXPECT_EQ(q.Inteiro("maior"), kCopias * kNotas);
  EXPECT_EQ(q.Inteiro("estacoes"), kCopias);
}

// A copy holding a number: the others go on past it; once it is killed (or
// ends without giving it back), its number serves the next note.
TEST_P(CopiasNaMesmaMaquina, NumeroDeCopiaVivaFicaEODeCopiaQueSaiuVolta) {
  QProcess& morta = Copia("segurar");
  EXPECT_EQ(Reservado(morta), 1);
  QProcess& encerrada = Copia("segurar");
  EXPECT_EQ(Reservado(encerrada), 2);
  EXPECT_EQ(Reservar(), 3);

  ::kill(static_cast<pid_t>(morta.processId()), SIGKILL);
  ASSERT_TRUE(morta.waitForFinished(10000));
  EXPECT_EQ(Reservar(), 1);

  encerrada.closeWriteChannel();
  ASSERT_TRUE(encerrada.waitForFinished(60000));
  EXPECT_EQ(encerrada.exitCode(), 0);
  EXPECT_EQ(Reservar(), 2);
  EXPECT_EQ(Reservar(), 4);

  // Every row names its copy: this machine, and a copy each.
  TConsulta q(*dados_, "select numNota, Estacao from VendaNfe order by numNota");
  q.Abrir();
  ASSERT_EQ(q.Quantidade(), 4);
  for (q.Primeiro(); !q.Eof(); q.Proximo()) {
    EXPECT_EQ(q.Texto("Estacao"), EstacaoAtual()) << q.Inteiro("numNota");
    EXPECT_TRUE(CopiaEmExecucao(q.Texto("Estacao")));
  }
}

// A copy killed (or the machine turned off) after the authority refused
// its note: the note stored and never sent does not strand its number. The
// next copy's note takes it, and so do the rows a program of before left
// under the bare machine name; a live copy's refused note stays its own.
// The start of the program frees them too.
TEST_P(CopiasNaMesmaMaquina, NotaRecusadaDeCopiaMortaDevolveONumero) {
  QProcess& viva = Copia("recusar");
  EXPECT_EQ(Reservado(viva), 1);
  QProcess& morta = Copia("recusar");
  EXPECT_EQ(Reservado(morta), 2);
  auto linha = [&](int numero, const char* coluna) {
    TConsulta q(*dados_, QString("select %1 from VendaNfe where numNota=%2").arg(coluna).arg(numero));
    q.Abrir();
    return q.Vazia() ? QString("-") : q.Texto(coluna);
  };
  EXPECT_EQ(linha(2, "Status"), "1");
  EXPECT_EQ(linha(2, "Enviada"), "0");
  // A program of before on this machine: its refused note under the bare
  // name, with an item.
  const QString maquina = MaquinaDaEstacao(EstacaoAtual());
  TConsulta(*dados_, "insert into VendaNfe (numNota, Status, descStatus, chaveNfe, ambiente, modelo, serie, "
                     "CnpjEmitente, Estacao, Enviada, Duplicata) values (7, 1, 'Em digitação', '" +
                         QString(44, '7') + "', '2', '55', '001', '" + kCnpj + "', '" + maquina + "', 0, 0)")
      .Executar();
  TConsulta(*dados_, "insert into ItensVendaNfe (NumeroNota, Descricao, IdVenda) select 7, 'ITEM', id from VendaNfe "
                     "where numNota=7")
      .Executar();

  ::kill(static_cast<pid_t>(morta.processId()), SIGKILL);
  ASSERT_TRUE(morta.waitForFinished(10000));
  // The copy that died: its number serves the next note, with nothing of
  // the refused one. The live copy's stays.
  EXPECT_EQ(Reservar(), 2);
  EXPECT_EQ(linha(2, "Status"), "0");
  EXPECT_EQ(linha(2, "chaveNfe"), "");
  EXPECT_EQ(linha(1, "Status"), "1");
  // The start of the program frees what the program of before left.
  EXPECT_EQ(LiberarNotasDeCopiasEncerradas(*dados_, kCnpj, EstacaoAtual()), 1);
  EXPECT_EQ(linha(7, "Status"), "0");
  EXPECT_EQ(linha(7, "chaveNfe"), "");
  TConsulta itens(*dados_, "select count(*) as n from ItensVendaNfe");
  itens.Abrir();
  EXPECT_EQ(itens.Inteiro("n"), 0);
  EXPECT_EQ(Reservar(), 7);
  EXPECT_EQ(LiberarNotasDeCopiasEncerradas(*dados_, kCnpj, EstacaoAtual()), 0);
  EXPECT_EQ(linha(1, "Status"), "1");

  // Once the live copy ends without its clean-up, its number comes back.
  viva.kill();
  ASSERT_TRUE(viva.waitForFinished(10000));
  EXPECT_EQ(Reservar(), 1);
  EXPECT_EQ(Reservar(), 3);
}

INSTANTIATE_TEST_SUITE_P(Motores, CopiasNaMesmaMaquina,
                         ::testing::Values(TMotorBanco::SQLite, TMotorBanco::PostgreSQL),
                         [](const auto& info) { return info.param == TMotorBanco::SQLite ? "SQLite" : "PostgreSQL"; });

// How a workstation names its copy, and what tells a running copy from one
// that ended: this process runs; a process id of another boot, one that
// ended, or one given to a later process does not; a name without a copy is
// a program of before; a name this program never writes is left alone. A
// copy of another computer (its identity differs, even with this host name
// and whatever its boot and process) is never taken for ended here; names
// written before the computer's identity was kept are judged as they were.
TEST(IdentidadeDaCopia, NomeEVidaDaCopia) {
  const QString estacao = EstacaoDaCopia("pc-01");
  EXPECT_TRUE(estacao.startsWith("PC-01#")) << estacao.toStdString();
  EXPECT_EQ(MaquinaDaEstacao(estacao), "PC-01");
  EXPECT_EQ(estacao, EstacaoDaCopia("PC-01"));
  const QStringList partes = InstanciaAtual().split('.');
  ASSERT_EQ(partes.size(), 4);
  const QString id = partes[0], boot = partes[1], pid = partes[2], inicio = partes[3];
  EXPECT_EQ(id, IdDaMaquina());
  ASSERT_FALSE(id.isEmpty());
  const QString outra = id == "outra" ? "outro" : "outra";

  struct Caso {
    QString nome;
    bool viva, encerrada;
  };
  const Caso casos[] = {
      {estacao, true, false},
      {"PC-01#" + id + "." + boot + "." + pid + "." + inicio + "0", false, true},  // the id given to a later process
      {"PC-01#" + id + ".x" + boot.mid(1) + "." + pid + "." + inicio, false, true},  // another boot
      {"PC-01#" + id + "." + boot + ".999999999.1", false, true},                    // no such process
      // Another computer with this host name: whatever its boot and process.
      {"PC-01#" + outra + ".x" + boot.mid(1) + "." + pid + "." + inicio, true, false},
      {"PC-01#" + outra + "." + boot + ".999999999.1", true, false},
      // Names of before: the boot and the process alone.
      {"PC-01#" + boot + "." + pid + "." + inicio, true, false},
      {"PC-01#x" + boot.mid(1) + "." + pid + "." + inicio, false, true},
      {"PC-01", false, true},  // a program of before
      {"PC-01#outra-coisa", true, false},
      // Another host name is never this computer's.
      {"PC-02#" + id + "." + boot + ".999999999.1", false, false},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(CopiaEmExecucao(c.nome), c.viva) << c.nome.toStdString();
    EXPECT_EQ(CopiaEncerrada(c.nome, estacao), c.encerrada) << c.nome.toStdString();
  }
  EXPECT_TRUE(MesmoComputador(estacao, "pc-01#" + id + ".1.2.3"));
  EXPECT_FALSE(MesmoComputador(estacao, "PC-01#" + outra + ".1.2.3"));
  EXPECT_TRUE(MesmoComputador(estacao, "PC-01#1.2.3"));
  EXPECT_FALSE(MesmoComputador(estacao, "PC-02#" + id + ".1.2.3"));
}

// A copy killed a moment ago stays in the process table, answering
// kill(pid, 0) and showing its line in /proc with its start, until its
// parent reaps it: it has ended all the same, from its death on.
TEST(IdentidadeDaCopia, CopiaMortaAindaNaoRecolhidaEstaEncerrada) {
  const QString estacao = EstacaoDaCopia("pc-01");
  teste::CopiaMorta copia("pc-01");
  ASSERT_GT(copia.pid, 0);
  EXPECT_TRUE(CopiaEmExecucao(copia.estacao)) << copia.estacao.toStdString();
  EXPECT_FALSE(CopiaEncerrada(copia.estacao, estacao));
  copia.Matar();
  ASSERT_EQ(copia.Estado(), 'Z');
  EXPECT_EQ(::kill(copia.pid, 0), 0);
  EXPECT_FALSE(CopiaEmExecucao(copia.estacao));
  EXPECT_TRUE(CopiaEncerrada(copia.estacao, estacao));
  copia.Recolher();
  EXPECT_FALSE(CopiaEmExecucao(copia.estacao));
  EXPECT_TRUE(CopiaEncerrada(copia.estacao, estacao));
}

// This computer's identity, printed by a copy started elsewhere ("ID <id>").
TEST(IdentidadeFilha, Imprimir) {
  if (Variavel("VIZU_IDENTIDADE_FILHA").empty()) GTEST_SKIP() << "só roda como cópia de outro teste";
  std::cout << "ID " << IdDaMaquina().toStdString() << std::endl;
}

// One computer keeps one identity while nothing but its network cards or
// its host name's letter case changes: a copy started with no network card
// at all (a network namespace of its own, its /sys showing only loopback)
// computes this one, and so does the host name written in the other case.
// Another machine-id or another whole host name is another computer.
TEST(IdentidadeDaCopia, UmComputadorUmaIdentidade) {
  QByteArray idDoSistema;
  for (const char* nome : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    QFile arquivo(QString::fromLatin1(nome));
    if (arquivo.open(QIODevice::ReadOnly)) idDoSistema = arquivo.readAll().trimmed();
    if (!idDoSistema.isEmpty()) break;
  }
  const QString nome = QSysInfo::machineHostName();
  if (qEnvironmentVariableIsEmpty("VIZU_ID_MAQUINA")) {
    EXPECT_EQ(IdDaMaquina(), IdentidadeDoComputador(idDoSistema, nome));
    QString outraCaixa = nome;
    for (QChar& c : outraCaixa) c = c.isUpper() ? c.toLower() : c.toUpper();
    EXPECT_EQ(IdDaMaquina(), IdentidadeDoComputador(idDoSistema, outraCaixa)) << outraCaixa.toStdString();
  }
  const QByteArray mid = "0123456789abcdef0123456789abcdef";
  const struct {
    QByteArray id;
    QString nome;
    bool mesma;
  } casos[] = {
      {mid, "vm", true}, {mid, "VM", true}, {mid, "Vm", true},
      {mid, "vm2", false}, {mid, "v", false}, {"fedcba9876543210fedcba9876543210", "vm", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(IdentidadeDoComputador(c.id, c.nome) == IdentidadeDoComputador(mid, "vm"), c.mesma)
        << c.id.toStdString() << " " << c.nome.toStdString();

  // The same computer without any network card.
  QProcess copia;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VIZU_IDENTIDADE_FILHA", "1");
  env.remove("VIZU_ID_MAQUINA");
  env.remove("GTEST_SHARD_INDEX");
  env.remove("GTEST_TOTAL_SHARDS");
  copia.setProcessEnvironment(env);
  copia.setProcessChannelMode(QProcess::MergedChannels);
  copia.start("unshare", {"--net", "--mount", "sh", "-c",
                          "mount -t sysfs sysfs /sys && ls /sys/class/net && exec \"$0\" \"$@\"",
                          QCoreApplication::applicationFilePath(), "--gtest_filter=IdentidadeFilha.Imprimir"});
  if (!copia.waitForStarted(10000)) GTEST_SKIP() << "unshare não disponível: " << copia.errorString().toStdString();
  ASSERT_TRUE(copia.waitForFinished(60000));
  const QString saida = QString::fromLocal8Bit(copia.readAll());
  if (copia.exitCode() != 0 && !saida.contains("ID "))
    GTEST_SKIP() << "sem permissão para uma rede própria (unshare --net): " << saida.toStdString();
  // Only the loopback is left.
  EXPECT_EQ(saida.section('\n', 0, 0), "lo") << saida.toStdString();
  static const QRegularExpression id(QStringLiteral("^ID (\\S+)$"), QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = id.match(saida);
  ASSERT_TRUE(m.hasMatch()) << saida.toStdString();
  QProcess aqui;
  aqui.setProcessEnvironment(env);
  aqui.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=IdentidadeFilha.Imprimir"});
  ASSERT_TRUE(aqui.waitForFinished(60000));
  const QRegularExpressionMatch daqui = id.match(QString::fromLocal8Bit(aqui.readAll()));
  ASSERT_TRUE(daqui.hasMatch());
  EXPECT_EQ(m.captured(1), daqui.captured(1));
}

}  // namespace
}  // namespace vizu
