// Several workstations emitting product-sale notes on one database, as real
// offices run them: each workstation is a process of its own (this test
// program started again as a child), all against the local tax authority;
// faults are real ones too (a process killed mid-send, a database restarted,
// a connection dropped, replies that cannot be read). Each test ends by
// comparing what the authority authorised with the rows and the files:
// every authorised note has exactly one row, with status 100, and its
// authorised XML on disk; no number is authorised under two keys.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "app/AplicacaoTeste.h"
#include "app/PostgresTeste.h"
#include "app/data/UDados.h"
#include "app/data/UPrimeiroUso.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/fiscal/UNumeracaoNFe.h"
#include "app/fiscal/UPreparacaoNFe.h"
#include "autoridade/VIZuAutoridadeLocal.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "invoice/UEmissaoVendaProduto.h"
#include "invoice/UMontarNFeVenda.h"
#include "invoice/VendaTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/TransporteTeste.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/services/VIZuNFeInutilizacao.h"
#include "webservices/services/VIZuNFeWebServices.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using teste::Pki;

// ---- The workstation (child process) -----------------------------------------------------

std::string Variavel(const char* nome, const char* padrao = "") {
  const char* v = std::getenv(nome);
  return v != nullptr ? v : padrao;
}

// The office's database as a workstation opens it.
struct TBancoDaEstacao {
  TVIZuIBGE ibge;
  TOpcoesDados opcoes;
  std::unique_ptr<TDados> conexao;
  TDados& dados;
  TBancoDaEstacao() : conexao(Abrir(ibge, opcoes)), dados(*conexao) {}
  static std::unique_ptr<TDados> Abrir(TVIZuIBGE& ibge, TOpcoesDados& opcoes) {
    opcoes = teste::OpcoesDeTeste(Variavel("VIZU_ESTACAO_RAIZ"), ibge);
    return std::make_unique<TDados>(teste::ConexaoDoTexto(Variavel("VIZU_ESTACAO_BANCO")), opcoes);
  }
};

// One workstation: emits VIZU_ESTACAO_NOTAS notes as the sale screen does,
// printing one line per note ("NOTA <cStat> <key>"); every question is
// answered Yes.
TEST(EstacaoFilha, Emitir) {
  if (Variavel("VIZU_ESTACAO_BANCO").empty()) GTEST_SKIP() << "só roda como estação de outro teste";
  TBancoDaEstacao banco;
  TDados& dados = banco.dados;
  dados.QUsuarios.Abrir();
  const std::string tabela = teste::LerArquivo(Variavel("VIZU_ESTACAO_TABELA"));

  TVIZuNFe nfe;
  std::function<QString()> ambiente = [] { return QStringLiteral("2"); };
  TPreparacaoNFe preparacao(nfe, dados, ambiente);
  TMontadorNFeVenda montador(nfe, dados, ambiente);
  montador.Relogio = [] { return QDateTime(QDate(2024, 3, 10), QTime(12, 0)); };
  auto preparar = [&] {
    preparacao.getPrepararAmbiente();
    auto& conf = nfe.Configuracoes();
    conf.WebServices().SetParams(DividirTexto(U'\n', tabela));
    conf.Geral().SetSSLCryptLib(cryOpenSSL);
    conf.Geral().SetSSLHttpLib(httpOpenSSL);
    conf.Certificados().SetArquivoPFX(Pki().cnpj.pfx);
    conf.Certificados().SetSenha(teste::PKITeste::kSenha);
    conf.WebServices().AguardarConsultaRet = 0;
    conf.WebServices().SetIntervaloTentativas(0);
    nfe.SSL().CAFile = Pki().caPem;
    nfe.Relogio = [] { return EncodeDateTime(2024, 3, 10, 12, 0, 0, 0); };
  };
  // The waits between attempts at the authority skipped, when asked.
  if (!Variavel("VIZU_ESTACAO_SEM_ESPERA").empty()) nfe.Dormir = [](std::chrono::milliseconds) {};
  TEmissaoVendaProduto emissao(nfe, dados, montador, preparar, ambiente);
  // An empty name: the workstation as the program names it (this machine
  // and this copy of the program).
  const std::string nome = Variavel("VIZU_ESTACAO_NOME", "ESTACAO");
  if (!nome.empty()) emissao.Estacao = QString::fromStdString(nome);
  emissao.CarenciaPendentes = std::atoi(Variavel("VIZU_ESTACAO_CARENCIA", "300").c_str());
  emissao.Tela.AvisoErro = [](const QString& motivo, const QStringList&) {
    std::cout << "AVISO " << motivo.toStdString() << std::endl;
  };
  // The database away when the answer arrives: the attempts wait for the
  // office's signal (a file) instead of the clock.
  emissao.TentativasRegistro.tentativas = std::atoi(Variavel("VIZU_ESTACAO_TENTATIVAS", "6").c_str());
  const std::string sinal = Variavel("VIZU_ESTACAO_SINAL");
  emissao.TentativasRegistro.esperar = [sinal](int) {
    for (int i = 0; !sinal.empty() && i < 3000 && !fs::exists(sinal); ++i) QThread::msleep(20);
  };
  teste::RoteiroInstalado roteiro;
  for (int i = 0; i < 1000; ++i) roteiro->respostas.push_back(QVariant::fromValue(TResultadoModal::Sim));

  // The voiding screen's work on one number first, when asked ("INUTILIZACAO
  // <cStat>"; a voiding refused or unanswered also prints its message).
  if (const int inutilizar = std::atoi(Variavel("VIZU_ESTACAO_INUTILIZAR", "0").c_str()); inutilizar > 0) {
    preparar();
    try {
      nfe.WebServices().Inutiliza(teste::BancoDeTeste::kCnpj, "NUMERO PULADO NA EMISSAO", 2024, 55, 1, inutilizar,
                                  inutilizar);
    } catch (const std::exception& e) {
      std::cout << "RECUSA " << e.what() << std::endl;
    }
    const TNFeInutilizacao& r = nfe.WebServices().Inutilizacao();
    std::cout << "INUTILIZACAO " << r.cStat() << std::endl;
    TNumerosInutilizados n;
    n.cnpjEmitente = QString::fromLatin1(teste::BancoDeTeste::kCnpj);
    n.ambiente = QStringLiteral("2");
    n.inicial = n.final_ = inutilizar;
    n.protocolo = QString::fromStdString(r.Protocolo);
    n.motivo = QString::fromStdString(r.xMotivo());
    if (r.cStat() == 102) MarcarNumerosInutilizados(dados, n);
  }
  const int notas = std::atoi(Variavel("VIZU_ESTACAO_NOTAS", "1").c_str());
  for (int i = 0; i < notas; ++i) {
    TDadosVendaProduto venda = teste::VendaDeQuatroUnidades();
    try {
      emissao.Emitir(venda);
      std::cout << "NOTA " << emissao.Resultado().cStat << ' ' << emissao.Resultado().chave.toStdString()
                << std::endl;
      if (emissao.Resultado().registroPendente) std::cout << "PENDENTE" << std::endl;
      for (const QString& f : emissao.Resultado().falhasSaneamento) std::cout << "FALHA " << f.toStdString() << std::endl;
    } catch (const std::exception& e) {
      std::cout << "ERRO " << e.what() << std::endl;
    }
  }
  // What it told or asked besides the confirmation, one line each
  // ("MENSAGEM <text>").
  for (const auto& p : roteiro->pedidos)
    if (p.mensagem.texto != QString::fromUtf8("CONFIRMA EMISSÃO"))
      std::cout << "MENSAGEM " << QString(p.mensagem.texto).replace('\n', " | ").toStdString() << std::endl;
  // A workstation that is then killed: it holds its screen (and what the
  // screen holds) until its input closes.
  if (!Variavel("VIZU_ESTACAO_SEGURAR").empty()) {
    std::cout << "PRONTA" << std::endl;
    std::string linha;
    std::getline(std::cin, linha);
  }
}

// Another workstation's control screen releasing a number ("Excluir
// Registro"): prints "LIBERADO 1" when it was released.
TEST(EstacaoFilha, Liberar) {
  if (Variavel("VIZU_ESTACAO_BANCO").empty()) GTEST_SKIP() << "só roda como estação de outro teste";
  TBancoDaEstacao banco;
  TDados& dados = banco.dados;
  std::cout << "LIBERADO " << LiberarNumero(dados, std::atoi(Variavel("VIZU_ESTACAO_LIBERAR").c_str())) << std::endl;
}

// ---- The office (parent) ---------------------------------------------------------------

// What the authority authorised, read from its replies: key -> protocol.
std::map<std::string, std::string> AutorizadasPelaAutoridade(const autoridade::TAutoridadeLocal& sefaz) {
  std::map<std::string, std::string> r;
  static const std::regex chave("<chNFe>(\\d{44})</chNFe>"), status("<cStat>(\\d+)</cStat>"),
      protocolo("<nProt>(\\d+)</nProt>");
  for (const autoridade::TRegistro& reg : sefaz.Registros()) {
    const std::string& texto = reg.Resposta;
    for (std::size_t i = texto.find("<protNFe"); i != std::string::npos; i = texto.find("<protNFe", i + 1)) {
      const std::size_t fim = texto.find("</protNFe>", i);
      const std::string prot = texto.substr(i, fim == std::string::npos ? std::string::npos : fim - i);
      std::smatch c, s, p;
      if (std::regex_search(prot, c, chave) && std::regex_search(prot, s, status) && s[1] == "100" &&
          std::regex_search(prot, p, protocolo))
        r[c[1]] = p[1];
    }
  }
  return r;
}

class EstacoesNoMesmoBanco : public ::testing::Test {
 protected:
  void SetUp() override { pasta_ = teste::PastaTemporaria() + "/"; }
  void TearDown() override {
    for (auto& p : processos_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
    sefaz_.reset();
    dados_.reset();
    fs::remove_all(pasta_);
  }

  // The office's database (seeded once), its XML folders and the authority.
  void Montar(bool postgres) {
    const TOpcoesDados opcoes = teste::OpcoesDeTeste(pasta_, ibge_);
    TParametrosConexao p;
    if (postgres) {
      p = teste::NovoBancoPostgres();
    } else {
      p.tipo = TTipoConexao::Embutida;
      p.arquivo = QString::fromStdString(pasta_ + "escritorio.sqlite3");
    }
    banco_ = teste::TextoDaConexao(p);
    dados_ = std::make_unique<TDados>(p, opcoes);
    TNovoEmitente e;
    e.cnpj = teste::BancoDeTeste::kCnpj;
    e.nome = "EMPRESA TESTE LTDA";
    e.uf = "SP";
    CriarEmitente(*dados_, e);
    CriarUsuario(*dados_, "MARIA", "123");
    teste::SemearVendaProduto(*dados_);

    autoridade::TConfiguracao c = teste::ConfiguracaoAutoridade();
    c.PastaRegistros = pasta_ + "sefaz";
    sefaz_ = std::make_unique<autoridade::TAutoridadeLocal>(c);
    sefaz_->Iniciar();
    const std::string tabela = "[NFe_SP_H]\n"
                               "NfeAutorizacao_4.00=" + sefaz_->URL("/ws/autorizacao") + "\n" +
                               "NFeRetAutorizacao_4.00=" + sefaz_->URL("/ws/retautorizacao") + "\n" +
                               "NfeConsultaProtocolo_4.00=" + sefaz_->URL("/ws/consulta") + "\n" +
                               "NfeInutilizacao_4.00=" + sefaz_->URL("/ws/inutilizacao") + "\n";
    sefaz_->CarregarTabela(tabela);
    teste::GravarArquivo(pasta_ + "tabela.ini", tabela);
  }

  // Starts a workstation that emits `notas` notes; `extra` adds to its
  // environment (its time zone, its signals).
  QProcess& Estacao(const QString& nome, int notas, int carencia = 300,
                    const std::map<QString, QString>& extra = {}, const char* teste = "EstacaoFilha.Emitir") {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [k, v] : extra) env.insert(k, v);
    env.insert("VIZU_ESTACAO_BANCO", QString::fromStdString(banco_));
    env.insert("VIZU_ESTACAO_RAIZ", QString::fromStdString(pasta_));
    env.insert("VIZU_ESTACAO_TABELA", QString::fromStdString(pasta_ + "tabela.ini"));
    env.insert("VIZU_ESTACAO_NOME", nome);
    env.insert("VIZU_ESTACAO_NOTAS", QString::number(notas));
    env.insert("VIZU_ESTACAO_CARENCIA", QString::number(carencia));
    env.remove("GTEST_SHARD_INDEX");
    env.remove("GTEST_TOTAL_SHARDS");
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=") + teste});
    EXPECT_TRUE(p->waitForStarted(10000));
    processos_.push_back(std::move(p));
    return *processos_.back();
  }

  static std::string Terminar(QProcess& p, int ms = 240000) {
    EXPECT_TRUE(p.waitForFinished(ms)) << "estação sem terminar";
    const std::string saida = p.readAll().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << saida;
    EXPECT_EQ(p.exitCode(), 0) << saida;
    return saida;
  }

  // The receipt query answered only after `ms`: the workstation waits
  // with its batch taken.
  void AtrasarRecibo(int ms) {
    autoridade::TRoteiro atraso;
    atraso.Falha = autoridade::TFalha::Atraso;
    atraso.AtrasoMs = ms;
    sefaz_->Roteirizar(autoridade::TServico::RetAutorizacao, atraso);
  }

  // Waits until the authority has taken `n` requests.
  void EsperarPedidos(std::size_t n) {
    QElapsedTimer t;
    t.start();
    while (sefaz_->TotalRegistros() < n && t.elapsed() < 60000) QThread::msleep(20);
    ASSERT_GE(sefaz_->TotalRegistros(), n);
  }

  // The invariants, after every workstation ended. Returns the notes the
  // authority authorised.
  std::size_t Conferir() {
    const auto autorizadas = AutorizadasPelaAutoridade(*sefaz_);
    std::map<int, std::set<std::string>> chavesPorNumero;
    for (const auto& par : autorizadas) chavesPorNumero[std::stoi(par.first.substr(25, 9))].insert(par.first);
    for (const auto& par : chavesPorNumero)
      EXPECT_EQ(par.second.size(), 1u) << "número " << par.first << " autorizado com mais de uma chave";

    TConsulta q(*dados_, "select id, numNota, Status, chaveNfe, Protocolo, dtEmissao from VendaNfe");
    q.Abrir();
    std::map<std::string, int> linhasPorChave;
    std::map<int, int> linhasPorNumero;
    for (q.Primeiro(); !q.Eof(); q.Proximo()) {
      linhasPorChave[q.Texto("chaveNfe").toStdString()]++;
      linhasPorNumero[q.Inteiro("numNota")]++;
      if (q.Inteiro("Status") == 100) {
        EXPECT_TRUE(autorizadas.count(q.Texto("chaveNfe").toStdString()))
            << "linha 100 sem autorização: " << q.Texto("chaveNfe").toStdString();
      }
    }
    for (const auto& par : linhasPorNumero) EXPECT_EQ(par.second, 1) << "número " << par.first << " em várias linhas";
    for (const auto& [chave, protocolo] : autorizadas) {
      SCOPED_TRACE(chave);
      EXPECT_EQ(linhasPorChave[chave], 1);
      TConsulta l(*dados_, "select Status, Protocolo from VendaNfe where chaveNfe=:P0");
      l.SetParametro(0, QString::fromStdString(chave));
      l.Abrir();
      if (l.Vazia()) continue;
      EXPECT_EQ(l.Inteiro("Status"), 100);
      EXPECT_EQ(l.Texto("Protocolo").toStdString(), protocolo);
      // The authorised document, not only the signed one.
      const QString arquivo =
          AcharSemCaixa(RetornaPastaXml(*dados_, "2", QDate(2024, 3, 10)) + QString::fromStdString(chave) + "-nfe.xml");
      EXPECT_TRUE(QFileInfo(arquivo).isFile()) << arquivo.toStdString();
      if (!QFileInfo(arquivo).isFile()) continue;
      const std::string xml = teste::LerArquivo(arquivo.toStdString());
      EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
      EXPECT_NE(xml.find(protocolo), std::string::npos);
    }
    return autorizadas.size();
  }

  int Linha(const char* condicao, const char* coluna) {
    TConsulta q(*dados_, QString("select %1 from VendaNfe where %2").arg(coluna, condicao));
    q.Abrir();
    return q.Vazia() ? -1 : q.Inteiro(coluna);
  }

  std::string pasta_, banco_;
  TVIZuIBGE ibge_;
  std::unique_ptr<TDados> dados_;
  std::unique_ptr<autoridade::TAutoridadeLocal> sefaz_;
  std::vector<std::unique_ptr<QProcess>> processos_;
};

// Four workstations typing notes at once: every number once, every note
// recorded. Run on both engines.
class EstacoesPorMotor : public EstacoesNoMesmoBanco, public ::testing::WithParamInterface<bool> {};

TEST_P(EstacoesPorMotor, QuatroEstacoesNumeramSemRepetir) {
  Montar(GetParam());
  // VIZU_ESTACOES_NOTAS raises the notes per workstation for a measurement
  // (the README's figure is 4 x 30).
  const int kEstacoes = 4, kNotas = std::max(1, std::atoi(Variavel("VIZU_ESTACOES_NOTAS", "8").c_str()));
  QElapsedTimer relogio;
  relogio.start();
  std::vector<QProcess*> estacoes;
  for (int i = 0; i < kEstacoes; ++i) estacoes.push_back(&Estacao(QString("ESTACAO%1").arg(i + 1), kNotas));
  std::string saidas;
  for (QProcess* p : estacoes) {
    const std::string saida = Terminar(*p);
    EXPECT_EQ(saida.find("ERRO"), std::string::npos) << saida;
    saidas += saida;
  }
  const double segundos = relogio.elapsed() / 1000.0;
  EXPECT_EQ(Conferir(), static_cast<std::size_t>(kEstacoes * kNotas)) << saidas;
  // The numbers are 1 to 4 x notes, in one counter.
  TConsulta q(*dados_, "select min(numNota) as menor, max(numNota) as maior, count(*) as n from VendaNfe");
  q.Abrir();
  EXPECT_EQ(q.Inteiro("menor"), 1);
  EXPECT_EQ(q.Inteiro("maior"), kEstacoes * kNotas);
  EXPECT_EQ(q.Inteiro("n"), kEstacoes * kNotas);
  TConsulta itens(*dados_, "select count(*) as n, count(distinct IdVenda) as notas from ItensVendaNfe");
  itens.Abrir();
  EXPECT_EQ(itens.Inteiro("n"), kEstacoes * kNotas);
  EXPECT_EQ(itens.Inteiro("notas"), kEstacoes * kNotas);
  std::cout << "[ estações ] " << kEstacoes << " x " << kNotas << " notas em " << segundos << " s: "
            << (kEstacoes * kNotas) / segundos << " notas/s\n";
}

// Four copies of the program on one machine (a terminal server), each named
// as the program names it: none takes the number another copy holds, so no
// "Emitir" fails and every number goes once.
TEST_P(EstacoesPorMotor, QuatroCopiasNaMesmaMaquina) {
  Montar(GetParam());
  const int kCopias = 4, kNotas = 6;
  std::vector<QProcess*> copias;
  for (int i = 0; i < kCopias; ++i) copias.push_back(&Estacao(QString(), kNotas));
  std::string saidas;
  for (QProcess* p : copias) {
    const std::string saida = Terminar(*p);
    EXPECT_EQ(saida.find("ERRO"), std::string::npos) << saida;
    EXPECT_EQ(saida.find("AVISO"), std::string::npos) << saida;
    saidas += saida;
  }
  EXPECT_EQ(Conferir(), static_cast<std::size_t>(kCopias * kNotas)) << saidas;
  TConsulta q(*dados_, "select min(numNota) as menor, max(numNota) as maior, count(*) as n, count(distinct Estacao) "
                       "as copias from VendaNfe");
  q.Abrir();
  EXPECT_EQ(q.Inteiro("menor"), 1);
  EXPECT_EQ(q.Inteiro("maior"), kCopias * kNotas);
  EXPECT_EQ(q.Inteiro("n"), kCopias * kNotas);
  EXPECT_EQ(q.Inteiro("copias"), kCopias);
}

INSTANTIATE_TEST_SUITE_P(Motores, EstacoesPorMotor, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "PostgreSQL" : "SQLite"; });

// A workstation killed after the authority took its batch and before the
// answer: the next emission (another start) settles the note by the
// protocol query and takes another number.
TEST_F(EstacoesNoMesmoBanco, EstacaoMortaDuranteOEnvio) {
  Montar(false);
  AtrasarRecibo(60000);
  QProcess& morta = Estacao("ESTACAO1", 1);
  EsperarPedidos(2);  // the batch and the first receipt query
  ::kill(static_cast<pid_t>(morta.processId()), SIGKILL);
  morta.waitForFinished(10000);
  EXPECT_EQ(Linha("numNota=1", "Status"), 1);
  EXPECT_EQ(Linha("numNota=1", "Enviada"), 1);

  sefaz_->LimparRoteiros();
  const std::string saida = Terminar(Estacao("ESTACAO2", 1, 0));
  EXPECT_NE(saida.find("NOTA 100"), std::string::npos) << saida;
  EXPECT_EQ(Linha("numNota=1", "Status"), 100);
  EXPECT_EQ(Linha("numNota=2", "Status"), 100);
  EXPECT_EQ(Conferir(), 2u);
}

// The database server restarted while a workstation waits for the
// authority's answer: the workstation reconnects and records the answer;
// the next note goes on from the counter.
TEST_F(EstacoesNoMesmoBanco, BancoReiniciadoDuranteOEnvio) {
  Montar(true);
  AtrasarRecibo(3000);
  QProcess& estacao = Estacao("ESTACAO1", 2);
  EsperarPedidos(2);
  // A clean restart: the test server runs without synchronous commits,
  // which a crash would lose.
  teste::ReiniciarServidorPostgres("fast");
  const std::string saida = Terminar(estacao);
  EXPECT_EQ(saida.find("ERRO"), std::string::npos) << saida;
  EXPECT_EQ(Linha("numNota=1", "Status"), 100) << saida;
  EXPECT_EQ(Linha("numNota=2", "Status"), 100) << saida;
  EXPECT_EQ(Conferir(), 2u);
}

// The connection dropped while the batch was on its way: the note waits as
// "sent, answer unknown" and the protocol query answers 217. One query's word
// does not release a number whose send may have reached the authority: the
// next notes take new numbers.
TEST_F(EstacoesNoMesmoBanco, ConexaoDerrubadaResolvidaComo217) {
  Montar(false);
  autoridade::TRoteiro cai;
  cai.Falha = autoridade::TFalha::Desconectar;
  sefaz_->Roteirizar(autoridade::TServico::Autorizacao, cai);
  Terminar(Estacao("ESTACAO1", 1));
  EXPECT_EQ(Linha("numNota=1", "Status"), 11);

  // The next start settles it: never received.
  const std::string saida = Terminar(Estacao("ESTACAO2", 1, 0));
  EXPECT_NE(saida.find("NOTA 100"), std::string::npos) << saida;
  EXPECT_EQ(Linha("numNota=1", "Status"), 217);
  EXPECT_EQ(Linha("numNota=2", "Status"), 100);

  EXPECT_FALSE(LiberarNumero(*dados_, Linha("numNota=1", "id")));
  Terminar(Estacao("ESTACAO3", 1, 0));
  EXPECT_EQ(Linha("numNota=1", "Status"), 217);
  EXPECT_EQ(Linha("numNota=3", "Status"), 100);
  EXPECT_EQ(Conferir(), 2u);
}

// Replies that cannot be read (an HTTP 200 whose body is an HTML page or a
// cut envelope): the note is never taken for refused; the next emission's
// protocol query settles each by what the authority holds.
TEST_F(EstacoesNoMesmoBanco, RespostasIlegiveis) {
  Montar(false);
  // An HTML page instead of the service: the batch never reached it.
  teste::GravarArquivo(pasta_ + "html.txt", "<html><body>Servico indisponivel</body></html>");
  sefaz_->CarregarRoteiro("[NfeAutorizacao]\ncorpo=@html.txt\nstatusHttp=200\ncontentType=text/html\n", pasta_);
  Terminar(Estacao("ESTACAO1", 1));
  // The batch taken, its receipt cut short.
  sefaz_->CarregarRoteiro("[NfeAutorizacao]\nfalha=cortar\n", pasta_);
  Terminar(Estacao("ESTACAO1", 1));
  // The batch taken, every answer to the receipt query cut short.
  sefaz_->CarregarRoteiro("[NfeRetAutorizacao]\nfalha=cortar\nrepetir=0\n", pasta_);
  Terminar(Estacao("ESTACAO1", 1));
  for (const char* n : {"numNota=1", "numNota=2", "numNota=3"}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Linha(n, "Enviada"), 1);
    EXPECT_EQ(Linha(n, "Status"), 11);
  }

  sefaz_->LimparRoteiros();
  const std::string saida = Terminar(Estacao("ESTACAO1", 1, 0));
  EXPECT_NE(saida.find("NOTA 100"), std::string::npos) << saida;
  EXPECT_EQ(Linha("numNota=1", "Status"), 217);
  EXPECT_EQ(Linha("numNota=2", "Status"), 100);
  EXPECT_EQ(Linha("numNota=3", "Status"), 100);
  EXPECT_EQ(Linha("numNota=4", "Status"), 100);
  EXPECT_EQ(Conferir(), 3u);
}

// The receipt query answered only "for now" (656 too many queries, 108
// service stopped) after the batch was taken (103): the note is never taken
// for refused nor released; it ends authorised, with its one row and its
// authorised XML, settled by the receipt at the latest on the next emission.
TEST_F(EstacoesNoMesmoBanco, RespostaTemporariaDepoisDoRecebimento) {
  Montar(false);
  int numero = 0;
  for (int cStat : {656, 108}) {
    SCOPED_TRACE(cStat);
    autoridade::TRoteiro r;
    r.cStat = cStat;
    sefaz_->LimparRoteiros();
    sefaz_->Roteirizar(autoridade::TServico::RetAutorizacao, r);
    Terminar(Estacao("ESTACAO1", 1));
    ++numero;
    const QString linha = QString("numNota=%1").arg(numero);
    const int status = Linha(linha.toUtf8().constData(), "Status");
    EXPECT_TRUE(status == 100 || status == 11) << status;
    EXPECT_EQ(Linha(linha.toUtf8().constData(), "Enviada"), 1);
    EXPECT_FALSE(LiberarNumero(*dados_, Linha(linha.toUtf8().constData(), "id")));

    sefaz_->LimparRoteiros();
    const std::string saida = Terminar(Estacao("ESTACAO2", 1, 0));
    EXPECT_NE(saida.find("NOTA 100"), std::string::npos) << saida;
    EXPECT_EQ(Linha(linha.toUtf8().constData(), "Status"), 100) << saida;
    ++numero;
  }
  EXPECT_EQ(Conferir(), 4u);
}

// Two workstations whose clocks read hours apart (here, time zones): the one
// ahead does not take the other's send in progress for abandoned, since
// both times are the database server's.
TEST_F(EstacoesNoMesmoBanco, RecuperacaoComRelogiosDiferentes) {
  Montar(false);
  AtrasarRecibo(60000);
  QProcess& lenta = Estacao("ESTACAO1", 1, 300, {{"TZ", "America/Sao_Paulo"}});
  EsperarPedidos(2);
  ::kill(static_cast<pid_t>(lenta.processId()), SIGKILL);
  lenta.waitForFinished(10000);
  sefaz_->LimparRoteiros();
  const std::size_t pedidos = sefaz_->TotalRegistros();

  const std::string saida = Terminar(Estacao("ESTACAO2", 1, 300, {{"TZ", "Asia/Tokyo"}}));
  EXPECT_NE(saida.find("NOTA 100"), std::string::npos) << saida;
  // Within the grace period on the server's clock: not asked about.
  EXPECT_EQ(Linha("numNota=1", "Status"), 1);
  EXPECT_EQ(Linha("numNota=2", "Status"), 100);
  for (std::size_t i = pedidos; i < sefaz_->Registros().size(); ++i)
    EXPECT_NE(sefaz_->Registros()[i].Servico, autoridade::TServico::ConsultaProtocolo);
}

// The control screen's resend and another workstation's "Excluir Registro"
// on one row: whichever claims the row first wins, the other changes
// nothing.
TEST_F(EstacoesNoMesmoBanco, ReenvioDisputaComLiberacao) {
  Montar(false);
  Terminar(Estacao("ESTACAO1", 1));
  const int id = Linha("numNota=1", "id");
  auto liberar = [&] {
    return Terminar(Estacao("ESTACAO2", 0, 300, {{"VIZU_ESTACAO_LIBERAR", QString::number(id)}},
                            "EstacaoFilha.Liberar"));
  };
  // Not received, after a definite refusal: releasable.
  TConsulta(*dados_, "update VendaNfe set Status=217, Enviada=0 where id=" + QString::number(id)).Executar();
  // The resend claims it first: the release loses.
  ASSERT_TRUE(ReivindicarReenvio(*dados_, id));
  EXPECT_NE(liberar().find("LIBERADO 0"), std::string::npos);
  EXPECT_EQ(Linha("numNota=1", "Status"), 1);
  EXPECT_EQ(Linha("numNota=1", "Enviada"), 1);
  // The release first: the resend finds nothing to send.
  TConsulta(*dados_, "update VendaNfe set Status=217, Enviada=0 where id=" + QString::number(id)).Executar();
  EXPECT_NE(liberar().find("LIBERADO 1"), std::string::npos);
  EXPECT_FALSE(ReivindicarReenvio(*dados_, id));
  EXPECT_EQ(Linha("numNota=1", "Status"), 0);
  // A row whose send may have reached the authority is never released.
  TConsulta(*dados_, "update VendaNfe set Status=217, Enviada=1 where id=" + QString::number(id)).Executar();
  EXPECT_NE(liberar().find("LIBERADO 0"), std::string::npos);
  TConsulta(*dados_, "update VendaNfe set Status=217, Enviada=0, Recibo='351000000000001' where id=" +
                         QString::number(id))
      .Executar();
  EXPECT_NE(liberar().find("LIBERADO 0"), std::string::npos);
}

// The database server stopped while the workstation waits for the
// authority's answer. The answer is kept (a file under the root) and written
// when the server is back; when it stays away through every attempt, the
// user is told the note is authorised with its record pending, and the next
// emission writes it.
TEST_F(EstacoesNoMesmoBanco, BancoForaQuandoARespostaChega) {
  Montar(true);
  const QString sinal = QString::fromStdString(pasta_ + "sinal");
  const std::string guardadas = pasta_ + "RespostasPendentes.ini";
  const struct {
    int tentativas;
    bool voltaAntes;
  } casos[] = {{6, true}, {1, false}};
  int numero = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tentativas);
    ++numero;
    fs::remove(sinal.toStdString());
    sefaz_->LimparRoteiros();
    AtrasarRecibo(3000);
    const std::size_t antes = sefaz_->TotalRegistros();
    QProcess& estacao = Estacao("ESTACAO1", 1, 300,
                                {{"VIZU_ESTACAO_SINAL", sinal}, {"VIZU_ESTACAO_TENTATIVAS", QString::number(c.tentativas)}});
    EsperarPedidos(antes + 2);
    teste::PararServidorPostgres();
    if (c.voltaAntes) {
      // The first attempt failed and the answer is kept: the server comes
      // back, then the workstation tries again.
      QElapsedTimer t;
      t.start();
      while (!fs::exists(guardadas) && t.elapsed() < 60000) QThread::msleep(20);
      ASSERT_TRUE(fs::exists(guardadas));
      teste::IniciarServidorPostgres();
      teste::GravarArquivo(sinal.toStdString(), "1");
      const std::string saida = Terminar(estacao);
      EXPECT_NE(saida.find("NOTA 100"), std::string::npos) << saida;
      EXPECT_EQ(saida.find("PENDENTE"), std::string::npos) << saida;
    } else {
      const std::string saida = Terminar(estacao);
      teste::IniciarServidorPostgres();
      EXPECT_NE(saida.find("NOTA 100"), std::string::npos) << saida;
      EXPECT_NE(saida.find("PENDENTE"), std::string::npos) << saida;
      EXPECT_NE(saida.find("autorizada; registro pendente"), std::string::npos) << saida;
      EXPECT_NE(teste::LerArquivo(guardadas).find("cStat=100"), std::string::npos);
      // The next emission writes the kept answer first (its grace period
      // keeps the protocol query away from the row).
      sefaz_->LimparRoteiros();
      const std::string seguinte = Terminar(Estacao("ESTACAO2", 1));
      EXPECT_NE(seguinte.find("NOTA 100"), std::string::npos) << seguinte;
      ++numero;
    }
    EXPECT_EQ(Linha(QString("numNota=%1").arg(c.voltaAntes ? numero : numero - 1).toUtf8().constData(), "Status"),
              100);
    EXPECT_EQ(teste::LerArquivo(guardadas).find("cStat"), std::string::npos);
  }
  EXPECT_EQ(Conferir(), 3u);
}

// A number taken and released, then voided: its own row is marked voided,
// and the next note takes a new number (the authority would refuse the
// voided one with 206).
TEST_F(EstacoesNoMesmoBanco, NumeroLiberadoInutilizadoDepoisEmissao) {
  Montar(false);
  TNumeracaoNota n;
  n.codigoEmitente = dados_->QEmitente.Inteiro("Codigo");
  n.cnpjEmitente = QString::fromLatin1(teste::BancoDeTeste::kCnpj);
  n.ambiente = QStringLiteral("2");
  n.estacao = QStringLiteral("ESTACAO9");
  const TNotaReservada tomada = ReservarNumeroNota(*dados_, n);
  ASSERT_EQ(tomada.numero, 1);
  ASSERT_TRUE(LiberarNumero(*dados_, tomada.id));

  const std::string saida = Terminar(Estacao("ESTACAO1", 1, 300, {{"VIZU_ESTACAO_INUTILIZAR", "1"}}));
  EXPECT_NE(saida.find("INUTILIZACAO 102"), std::string::npos) << saida;
  EXPECT_NE(saida.find("NOTA 100"), std::string::npos) << saida;
  EXPECT_EQ(saida.find("206"), std::string::npos) << saida;
  EXPECT_EQ(Linha("numNota=1", "Status"), 102);
  EXPECT_EQ(Linha("numNota=2", "Status"), 100);
  EXPECT_EQ(Conferir(), 1u);
}

// A note whose batch never reached the authority (sent, answer unknown) and
// another workstation voiding its number: the voiding granted proves that
// the authority holds no note of it, so the row is voided with the
// voiding's protocol, and no later recovery asks about it again. The
// authority refuses to void a number that a note of it uses (241): the
// authorised note's row stays as it is. A voiding whose reply was lost, and
// the number then sent (the authority answers 206 in the batch's receipt,
// which never came): the recovery reads the receipt and voids the row.
TEST_F(EstacoesNoMesmoBanco, NumeroPendenteInutilizadoPorOutraEstacao) {
  Montar(false);
  sefaz_->CarregarRoteiro("[NfeAutorizacao]\nfalha=desconectar\n", pasta_);
  Terminar(Estacao("ESTACAO1", 1));
  ASSERT_EQ(Linha("numNota=1", "Status"), 11);
  ASSERT_EQ(Linha("numNota=1", "Enviada"), 1);

  sefaz_->LimparRoteiros();
  const std::string saida = Terminar(Estacao("ESTACAO2", 0, 300, {{"VIZU_ESTACAO_INUTILIZAR", "1"}}));
  EXPECT_NE(saida.find("INUTILIZACAO 102"), std::string::npos) << saida;
  static const std::regex protocolo("<nProt>(\\d+)</nProt>");
  std::smatch p;
  const std::string resposta = sefaz_->Registros().back().Resposta;
  ASSERT_TRUE(std::regex_search(resposta, p, protocolo)) << resposta;
  TConsulta q(*dados_, "select Status, Protocolo, Enviada, Recibo from VendaNfe where numNota=1");
  q.Abrir();
  EXPECT_EQ(q.Inteiro("Status"), 102);
  EXPECT_EQ(q.Texto("Protocolo").toStdString(), p[1].str());
  EXPECT_EQ(q.Inteiro("Enviada"), 0);
  EXPECT_TRUE(q.Texto("Recibo").isEmpty());

  // A new note with no grace: number 1 is not asked about nor sent again.
  std::size_t pedidos = sefaz_->TotalRegistros();
  std::string seguinte = Terminar(Estacao("ESTACAO1", 1, 0));
  EXPECT_NE(seguinte.find("NOTA 100"), std::string::npos) << seguinte;
  EXPECT_EQ(Linha("numNota=1", "Status"), 102);
  EXPECT_EQ(Linha("numNota=2", "Status"), 100);
  for (std::size_t i = pedidos; i < sefaz_->Registros().size(); ++i) {
    EXPECT_NE(sefaz_->Registros()[i].Servico, autoridade::TServico::ConsultaProtocolo);
    EXPECT_EQ(sefaz_->Registros()[i].Mensagem.find("<nNF>1</nNF>"), std::string::npos);
  }

  // The authorised number 2 is not voided.
  const std::string recusada = Terminar(Estacao("ESTACAO2", 0, 300, {{"VIZU_ESTACAO_INUTILIZAR", "2"}}));
  EXPECT_NE(recusada.find("INUTILIZACAO 241"), std::string::npos) << recusada;
  EXPECT_NE(recusada.find("Rejeição: Um número da faixa já foi utilizado"), std::string::npos) << recusada;
  EXPECT_EQ(Linha("numNota=2", "Status"), 100);

  // Number 3 voided at the authority with its reply lost: nothing recorded,
  // and the number is sent. The authority takes the batch (and decides 206);
  // the workstation dies waiting for the receipt, which its row keeps.
  sefaz_->CarregarRoteiro("[NfeInutilizacao]\nfalha=descartar\n", pasta_);
  AtrasarRecibo(60000);
  pedidos = sefaz_->TotalRegistros();
  QProcess& morta = Estacao("ESTACAO1", 1, 300, {{"VIZU_ESTACAO_INUTILIZAR", "3"}});
  EsperarPedidos(pedidos + 3);  // the voiding, the batch and its receipt query
  ::kill(static_cast<pid_t>(morta.processId()), SIGKILL);
  morta.waitForFinished(10000);
  static const std::regex recibo("<nRec>(\\d+)</nRec>");
  std::smatch r;
  const std::string lote = sefaz_->Registros()[pedidos + 1].Resposta;
  ASSERT_TRUE(std::regex_search(lote, r, recibo)) << lote;
  ASSERT_TRUE(MarcarSemResposta(*dados_, Linha("numNota=3", "id"), QString::fromStdString(r[1].str())));
  // The recovery reads the receipt: the number is voided.
  sefaz_->LimparRoteiros();
  seguinte = Terminar(Estacao("ESTACAO2", 1, 0));
  EXPECT_NE(seguinte.find("NOTA 100"), std::string::npos) << seguinte;
  EXPECT_EQ(Linha("numNota=3", "Status"), 102) << seguinte;
  EXPECT_EQ(Linha("numNota=3", "Enviada"), 0);
  EXPECT_EQ(Linha("numNota=4", "Status"), 100);
  EXPECT_EQ(Conferir(), 2u);
}

// Rejections of the authority's table that the program's own list does not
// name (694, 778) are refusals all the same, whether the answer came at once
// or only through recovery (the receipt's reply lost): the note is not held.
// The copy that stored it is killed; the next copy's note takes the number
// and is authorised with it.
TEST_F(EstacoesNoMesmoBanco, RejeicaoDaTabelaDevolveONumeroAOutraCopia) {
  Montar(false);
  const struct {
    int cStat;
    bool reciboPerdido;
  } casos[] = {{694, false}, {778, true}};
  int numero = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cStat);
    ++numero;
    const std::string linha = "numNota=" + std::to_string(numero);
    sefaz_->LimparRoteiros();
    sefaz_->CarregarRoteiro("[NfeAutorizacao]\ncStatItens=" + std::to_string(c.cStat) + "\n" +
                                (c.reciboPerdido ? "[NfeRetAutorizacao]\nfalha=desconectar\nrepetir=0\n" : ""),
                            pasta_);
    // The copy is killed once its note is answered, before its screen
    // closes.
    QProcess& copia = Estacao(QString(), 1, 300, {{"VIZU_ESTACAO_SEGURAR", "1"}});
    std::string saida;
    while (saida.find("PRONTA") == std::string::npos && copia.waitForReadyRead(240000))
      saida += copia.readAll().toStdString();
    ASSERT_NE(saida.find("PRONTA"), std::string::npos) << saida;
    ::kill(static_cast<pid_t>(copia.processId()), SIGKILL);
    ASSERT_TRUE(copia.waitForFinished(10000));
    if (c.reciboPerdido) {
      EXPECT_EQ(Linha(linha.c_str(), "Status"), 11) << saida;
      EXPECT_EQ(Linha(linha.c_str(), "Enviada"), 1);
    } else {
      EXPECT_NE(saida.find("NOTA " + std::to_string(c.cStat)), std::string::npos) << saida;
      // The authority's own text for it, a rejection.
      EXPECT_NE(saida.find("Rejeição: Não informado o grupo de ICMS para a UF de destino"), std::string::npos)
          << saida;
      EXPECT_EQ(Linha(linha.c_str(), "Status"), 1) << saida;
      EXPECT_EQ(Linha(linha.c_str(), "Enviada"), 0);
    }

    sefaz_->LimparRoteiros();
    const std::string seguinte = Terminar(Estacao(QString(), 1, 0));
    EXPECT_NE(seguinte.find("NOTA 100"), std::string::npos) << seguinte;
    EXPECT_EQ(seguinte.find("FALHA"), std::string::npos) << seguinte;
    EXPECT_EQ(Linha(linha.c_str(), "Status"), 100) << seguinte;
    EXPECT_EQ(Linha(("numNota=" + std::to_string(numero + 1)).c_str(), "Status"), -1) << seguinte;
  }
  EXPECT_EQ(Conferir(), 2u);
}

// 218 (the key authorised and then cancelled at the authority): the number
// is used there. As with 204 and 539 the row waits for the protocol query
// and the same number never goes again under a new key: the next notes take
// new numbers. The authority here never held the key (the answer was
// scripted), so recovery leaves the row "not received"; the voiding screen
// voids its number.
TEST_F(EstacoesNoMesmoBanco, CanceladaNaAutoridade218NaoReenviaONumero) {
  Montar(false);
  sefaz_->CarregarRoteiro("[NfeAutorizacao]\ncStatItens=218\n", pasta_);
  const std::string saida = Terminar(Estacao("ESTACAO1", 2));
  EXPECT_NE(saida.find("NOTA 218"), std::string::npos) << saida;
  EXPECT_NE(saida.find("NOTA 100"), std::string::npos) << saida;
  EXPECT_EQ(Linha("numNota=1", "Status"), 11);
  EXPECT_EQ(Linha("numNota=1", "Enviada"), 1);
  EXPECT_EQ(Linha("numNota=2", "Status"), 100);
  int lotesDoNumero1 = 0;
  for (const autoridade::TRegistro& r : sefaz_->Registros())
    if (r.Servico == autoridade::TServico::Autorizacao && r.Mensagem.find("<nNF>1</nNF>") != std::string::npos)
      ++lotesDoNumero1;
  EXPECT_EQ(lotesDoNumero1, 1);

  const std::string seguinte = Terminar(Estacao("ESTACAO2", 1, 0));
  EXPECT_NE(seguinte.find("NOTA 100"), std::string::npos) << seguinte;
  EXPECT_EQ(Linha("numNota=1", "Status"), 217);
  EXPECT_EQ(Linha("numNota=3", "Status"), 100);
  const std::string inutilizada = Terminar(Estacao("ESTACAO3", 0, 300, {{"VIZU_ESTACAO_INUTILIZAR", "1"}}));
  EXPECT_NE(inutilizada.find("INUTILIZACAO 102"), std::string::npos) << inutilizada;
  EXPECT_EQ(Linha("numNota=1", "Status"), 102);
  EXPECT_EQ(Conferir(), 2u);
}

}  // namespace
}  // namespace vizu
