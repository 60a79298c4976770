// The data module: the connection choice, the creation in its fixed order
// (settings file, connection, schema, shared queries, settings row,
// municipality table) and the queries that run every statement through the
// dialect layer.
#include "app/data/UDados.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/data/VIZuSQLiteUnicode.h"
#include "app/data/VIZuSenhas.h"
#include "danfe/VIZuLayoutsPadrao.h"
#include "foundation/tables/VIZuDFeUtilMunicipios.h"
#include "foundation/tables/VIZuIBGE.h"
#include "foundation/base/VIZuRecursos.h"
#include "foundation/tables/VIZuSocket.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/security/VIZuDFeSegredos.h"

namespace vizu {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString MaiusculasQ(const QString& s) { return Q(MaiusculasASCII(s.toStdString())); }

// A database name that can only name a file inside the root.
bool NomeDeArquivoSimples(const QString& nome) {
  return !nome.isEmpty() && !nome.startsWith('.') && !nome.contains('/') && !nome.contains('\\') &&
         !nome.contains(QChar(0));
}

}  // namespace

// ---- Connection choice -------------------------------------------------------------------

std::string ArquivoConexao() { return PastaRaiz() + "Connection.ini"; }

TConfiguracaoConexao LerConfiguracaoConexao(const std::string& arquivo) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(arquivo, ec)) throw EVIZuDados("Arquivo de configuração ausente.");
  TMemIniFile ini;
  std::ifstream f(arquivo, std::ios::binary);
  std::stringstream texto;
  texto << f.rdbuf();
  ini.SetStrings(LinhasDoTexto(texto.str()));
  TConfiguracaoConexao c;
  auto ler = [&](const char* secao, const char* chave, const QString& padrao = {}) {
    return Q(ini.ReadString(secao, chave, padrao.toStdString())).trimmed();
  };
  c.DB = ler("INFO", "DB");
  c.SRV = ler("INFO", "SRV");
  c.LOCAL = MaiusculasQ(ler("INFO", "LOCAL"));
  c.USER_SRV_ALTER = MaiusculasQ(ler("INFO", "USER_SRV_ALTER"));
  c.MODELSENHA = MaiusculasQ(ler("INFO", "MODELSENHA"));
  c.usuarioLocal = ler("BANCO", "USUARIO_LOCAL", c.usuarioLocal);
  c.servidorHospedado = ler("BANCO", "SERVIDOR_HOSPEDADO", c.servidorHospedado);
  c.servidorHospedadoFixo = ler("BANCO", "SERVIDOR_FIXO", c.servidorHospedadoFixo);
  c.porta = static_cast<int>(ini.ReadInteger("BANCO", "PORTA", c.porta));
  return c;
}

TParametrosConexao EscolherConexao(const TConfiguracaoConexao& conf, const std::string& raiz) {
  TParametrosConexao p;
  p.porta = conf.porta;
  if (conf.LOCAL.isEmpty() || conf.LOCAL == "LOCALHOST") {
    if (conf.SRV.isEmpty()) {
      const QString nome = conf.DB.isEmpty() ? QStringLiteral("VIZuNFe") : conf.DB;
      if (!NomeDeArquivoSimples(nome)) return p;  // a DB that would leave the root: none
      p.tipo = TTipoConexao::Embutida;
      p.banco = nome;
      p.arquivo = Q(raiz) + nome + ".sqlite3";
    } else {
      p.tipo = TTipoConexao::ServidorLocal;
      p.servidor = conf.SRV;
      p.banco = conf.DB;
      p.usuario = conf.usuarioLocal;
      p.nomeSegredo = kSegredoSenhaLocal;
    }
  } else if (conf.LOCAL == "WEB" && (conf.USER_SRV_ALTER.isEmpty() || conf.USER_SRV_ALTER == "N" ||
                                     conf.USER_SRV_ALTER == "S")) {
    p.tipo = TTipoConexao::Hospedada;
    p.servidor = conf.USER_SRV_ALTER == "S" ? conf.servidorHospedadoFixo
                                            : QString(conf.servidorHospedado).replace("{db}", conf.DB.toLower());
    p.banco = conf.DB;
    p.usuario = conf.DB;
    p.nomeSegredo = kSegredoSenhaHospedada;
  }
  return p;
}

// ---- Queries -------------------------------------------------------------------------------

TConsulta::TConsulta(TDados& dados, QString sql) : FDados(dados) { SetSQL(sql); }

void TConsulta::SetSQL(const QString& sql) {
  Fechar();
  FSQL = sql;
  FComando = TraduzirComando(sql);
  FValores.assign(FComando.parametros.size(), QVariant());
}

void TConsulta::SetParametro(int indice, const QVariant& valor) {
  if (indice < 0 || indice >= QuantidadeParametros()) {
    throw EVIZuDados("Parâmetro " + std::to_string(indice) + " inexistente em: " + FSQL.toStdString());
  }
  FValores[indice] = valor;
}

void TConsulta::SetParametro(const QString& nome, const QVariant& valor) {
  bool achou = false;
  for (int i = 0; i < QuantidadeParametros(); ++i) {
    if (FComando.parametros[i].compare(nome, Qt::CaseInsensitive) == 0) {
      FValores[i] = valor;
      achou = true;
    }
  }
  if (!achou) throw EVIZuDados("Parâmetro " + nome.toStdString() + " inexistente em: " + FSQL.toStdString());
}

int TConsulta::Rodar(bool selecao) {
  // A text longer than its column is refused before anything is sent: the
  // statement does not run, and a transaction around it is the caller's to undo.
  for (size_t i = 0; i < FValores.size(); ++i) TextoCabeNaColuna(FValores[i], FComando.destinos[i], FComando.tabela);
  const bool repetivel = FComando.leitura || FRepetivel;
  // Outside a transaction a change is kept as soon as the database runs it:
  // it goes out only on a connection found alive, so that a loss found
  // afterwards means its answer was lost, not that it never left.
  if (!repetivel && !FDados.EmTransacao()) FDados.RefazerConexaoPerdida();
  try {
    return RodarNaConexao(selecao);
  } catch (const EVIZuDados&) {
    // A server restart or a network drop: a read runs once more on the
    // reopened connection instead of failing until the program restarts.
    if (!FDados.RefazerConexaoPerdida()) throw;
    if (!repetivel) throw EVIZuDadosIncerto(TDados::kMensagemEstadoIncerto);
  }
  return RodarNaConexao(selecao);
}

int TConsulta::RodarNaConexao(bool selecao) {
  QSqlQuery& q = FDados.Preparada(FComando.sql, FSQL);
  for (size_t i = 0; i < FValores.size(); ++i)
    q.bindValue(static_cast<int>(i), ValorParaGravar(FValores[i], FComando.destinos[i], FComando.tabela));
  auto falhar = [&] {
    const EVIZuDados erro = ErroDoBanco(q.lastError(), FDados.Motor(), FSQL);
    FDados.EsquecerPreparada(FComando.sql);
    throw erro;
  };
  if (!q.exec()) falhar();
  if (selecao) {
    FLinhas.clear();
    while (q.next()) FLinhas.push_back(q.record());
    // A row that cannot be read ends the result as a failure, not as its end.
    if (q.lastError().isValid()) falhar();
    FAtual = 0;
    FAberta = true;
  }
  const int linhas = q.numRowsAffected();
  q.finish();
  if (FDados.PerderResposta && FDados.PerderResposta(FSQL)) throw EVIZuDados("resposta perdida");
  return linhas;
}

void TConsulta::Abrir() {
  Fechar();
  Rodar(true);
}

int TConsulta::Executar() { return Rodar(false); }

void TConsulta::Fechar() {
  FLinhas.clear();
  FAtual = 0;
  FAberta = false;
}

QVariant TConsulta::Campo(const QString& nome) const {
  if (FAtual < 0 || FAtual >= Quantidade()) throw EVIZuDados("Nenhum registro atual em: " + FSQL.toStdString());
  const QSqlRecord& r = FLinhas[FAtual];
  const int i = r.indexOf(nome);
  if (i < 0) throw EVIZuDados("Campo " + nome.toStdString() + " não encontrado em: " + FSQL.toStdString());
  return r.value(i);
}

bool TConsulta::Localizar(const QString& nome, const QVariant& valor) {
  for (int i = 0; i < Quantidade(); ++i) {
    const QSqlRecord& r = FLinhas[static_cast<std::size_t>(i)];
    const int c = r.indexOf(nome);
    if (c < 0) return false;
    const QVariant v = r.value(c);
    if (v.isNull() || valor.isNull()) continue;
    if (v == valor || v.toString() == valor.toString()) {
      FAtual = i;
      return true;
    }
  }
  return false;
}

QVariantMap TConsulta::Registro() const {
  QVariantMap m;
  if (FAtual < 0 || FAtual >= Quantidade()) return m;
  const QSqlRecord& r = FLinhas[static_cast<std::size_t>(FAtual)];
  for (int i = 0; i < r.count(); ++i) m.insert(r.fieldName(i), r.value(i));
  return m;
}

// ---- Faults in the program's words --------------------------------------------------------

EVIZuDados ErroDoBanco(const QSqlError& erro, TMotorBanco motor, const QString& sql) {
  const std::string detalhe = erro.text().toStdString();
  const QString codigo = erro.nativeErrorCode();
  const char* mensagem = nullptr;
  if (motor == TMotorBanco::SQLite) {
    bool ok = false;
    switch (codigo.toInt(&ok) & 0xff) {
      case 5:   // SQLITE_BUSY
      case 6:   // SQLITE_LOCKED
        mensagem = TDados::kMensagemOcupado;
        break;
      case 8:  // SQLITE_READONLY
        mensagem = "O arquivo do banco de dados não pode ser gravado (somente leitura ou sem permissão).";
        break;
      case 10:  // SQLITE_IOERR
      case 14:  // SQLITE_CANTOPEN
        mensagem = "Não foi possível ler ou gravar o arquivo do banco de dados (disco ou pasta de rede "
                   "indisponível).";
        break;
      case 13:  // SQLITE_FULL
        mensagem = "Não há espaço em disco para gravar no banco de dados.";
        break;
      case 11:  // SQLITE_CORRUPT
      case 26:  // SQLITE_NOTADB
        mensagem = "O arquivo do banco de dados está danificado.";
        break;
      default:
        break;
    }
  } else if (codigo == "40001" || codigo == "40P01") {
    mensagem = "O servidor de banco de dados desfez a operação por conflito com outra estação. Tente de novo.";
  } else if (codigo == "55P03") {
    mensagem = "Um registro necessário está em uso por outra estação. Tente de novo em instantes.";
  } else if (codigo == "57014") {
    mensagem = "A operação demorou demais e foi cancelada pelo servidor de banco de dados.";
  } else if (codigo.startsWith("53")) {
    mensagem = "O servidor de banco de dados está sem recursos (disco, memória ou conexões). Tente de novo em "
               "instantes; se continuar, chame o suporte.";
  } else if (codigo.startsWith("08") || codigo.startsWith("57P")) {
    mensagem = "O servidor de banco de dados está sendo reiniciado ou não está acessível.";
  } else if (codigo == "25006") {
    mensagem = "O servidor de banco de dados só aceita leituras no momento.";
  }
  if (mensagem != nullptr) return EVIZuDados(mensagem, detalhe);
  return EVIZuDados(sql.isEmpty() ? detalhe : detalhe + " [" + sql.toStdString() + "]");
}

// ---- Data module ---------------------------------------------------------------------------

namespace {

// Up to about half a minute: a server restart or a fail-over.
std::vector<std::chrono::milliseconds> EsperasReconexaoPadrao() {
  using std::chrono::milliseconds;
  return {milliseconds(250), milliseconds(500), milliseconds(1000), milliseconds(2000), milliseconds(4000),
          milliseconds(4000), milliseconds(4000), milliseconds(4000), milliseconds(4000), milliseconds(4000)};
}

QString NovoNomeDeConexao() {
  static std::atomic<int> contador{0};
  return QStringLiteral("vizu-dados-%1").arg(++contador);
}

}  // namespace

std::string RaizDasOpcoes(const TOpcoesDados& o) {
  std::string r = o.raiz.empty() ? PastaRaiz() : o.raiz;
  if (r.back() != '/') r += '/';
  return r;
}

TDados::TDados(const TOpcoesDados& opcoes)
    : EsperasReconexao(EsperasReconexaoPadrao()),
      Dormir([](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }),
      FNomeConexao(NovoNomeDeConexao()),
      FRaiz(RaizDasOpcoes(opcoes)),
      FEsperaOcupadoMs(opcoes.esperaOcupadoMs) {
  const std::string arquivo = FRaiz + "Connection.ini";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(arquivo, ec)) throw EVIZuDados("Arquivo de configuração ausente.");
  try {
    Conectar(EscolherConexao(LerConfiguracaoConexao(arquivo), FRaiz), opcoes.arquivoSegredos);
    Preparar(opcoes);
  } catch (const std::exception& e) {
    throw EVIZuDados(std::string("Erro ao tentar conectar com o banco de dados. \n") + e.what());
  }
}

TDados::TDados(const TParametrosConexao& parametros, const TOpcoesDados& opcoes)
    : EsperasReconexao(EsperasReconexaoPadrao()),
      Dormir([](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }),
      FNomeConexao(NovoNomeDeConexao()),
      FRaiz(RaizDasOpcoes(opcoes)),
      FEsperaOcupadoMs(opcoes.esperaOcupadoMs) {
  Conectar(parametros, opcoes.arquivoSegredos);
  Preparar(opcoes);
}

TDados::~TDados() {
  FPreparadas.clear();
  FDb.close();
  FDb = QSqlDatabase();
  QSqlDatabase::removeDatabase(FNomeConexao);
}

void TDados::Conectar(const TParametrosConexao& p, const std::string& arquivoSegredos) {
  FParametros = p;
  switch (p.tipo) {
    case TTipoConexao::Embutida: {
      FMotor = TMotorBanco::SQLite;
      QDir().mkpath(QFileInfo(p.arquivo).absolutePath());
      FDb = QSqlDatabase::addDatabase("QSQLITE", FNomeConexao);
      FDb.setDatabaseName(p.arquivo);
      break;
    }
    case TTipoConexao::ServidorLocal:
    case TTipoConexao::Hospedada: {
      FMotor = TMotorBanco::PostgreSQL;
      FDb = QSqlDatabase::addDatabase("QPSQL", FNomeConexao);
      FDb.setHostName(p.servidor);
      FDb.setPort(p.porta);
      FDb.setDatabaseName(p.banco);
      FDb.setUserName(p.usuario);
      // libpq waits for ever on a server that never answers.
      FDb.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(kEsperaConexaoSegundos));
      if (!p.nomeSegredo.isEmpty()) {
        // The password lives only in the user's secrets file.
        TCofreSegredos cofre(arquivoSegredos.empty() ? ArquivoDeSegredosPadrao() : arquivoSegredos);
        FDb.setPassword(Q(cofre.Ler(p.nomeSegredo.toStdString())));
      }
      break;
    }
    case TTipoConexao::Nenhuma:
      throw EVIZuDados("Nenhuma conexão definida no arquivo de configuração (LOCAL, USER_SRV_ALTER).");
  }
  if (!FDb.isValid()) throw EVIZuDados("Driver de banco de dados indisponível: " + FDb.driverName().toStdString());
  if (!FDb.open()) throw EVIZuDados(FDb.lastError().text().toStdString());
  PrepararConexaoAberta();
}

void TDados::PrepararConexaoAberta() {
  if (FMotor == TMotorBanco::SQLite) {
    InstalarTextoSemCaixaSQLite(FDb);
    ExecutarDireto(FDb, "PRAGMA foreign_keys = ON");
    ExecutarDireto(FDb, QString("PRAGMA busy_timeout = %1").arg(std::max(0, FEsperaOcupadoMs)));
  }
}

bool TDados::ConexaoPerdida() {
  if (!FDb.isOpen()) return true;
  QSqlQuery sonda(FDb);
  if (sonda.exec("select 1")) return false;
  // PostgreSQL refuses every statement of a transaction that met an error
  // until it is undone; the connection itself still answers.
  return sonda.lastError().nativeErrorCode() != "25P02";
}

bool TDados::RefazerConexaoPerdida() {
  if (!ConexaoPerdida()) return false;
  // The server undid the open transaction when the connection went: its
  // commit was never sent.
  const bool transacaoPerdida = FEmTransacao;
  FEmTransacao = false;
  Reabrir(std::string("A conexão com o banco de dados foi perdida e não pôde ser refeita") +
          (transacaoPerdida ? "; a operação em andamento foi desfeita" : ""));
  if (transacaoPerdida) throw EVIZuDados(kMensagemTransacaoPerdida);
  return true;
}

QSqlQuery& TDados::Preparada(const QString& sql, const QString& original) {
  auto achada = FPreparadas.find(sql);
  if (achada != FPreparadas.end()) return *achada->second;
  // Statements the program builds from what the user chose (registries'
  // columns) would grow the cache without end.
  if (FPreparadas.size() >= 200) FPreparadas.clear();
  auto q = std::make_unique<QSqlQuery>(FDb);
  q->setForwardOnly(true);
  if (!q->prepare(sql)) throw ErroDoBanco(q->lastError(), FMotor, original);
  return *FPreparadas.emplace(sql, std::move(q)).first->second;
}

void TDados::EsquecerPreparada(const QString& sql) { FPreparadas.erase(sql); }

void TDados::Reabrir(const std::string& motivoPrefixo) {
  // Statements prepared on the lost connection went with it.
  FPreparadas.clear();
  FDb.close();
  // The settings stay in the connection object, the password read from the
  // secrets file at the first opening included.
  std::string motivo;
  const std::size_t esperas = FReaberturasBreves > 0 ? 0 : EsperasReconexao.size();
  for (std::size_t tentativa = 0;; ++tentativa) {
    motivo.clear();
    ++FAberturasTentadas;
    if (!FDb.open()) {
      motivo = FDb.lastError().text().toStdString();
    } else {
      try {
        PrepararConexaoAberta();
      } catch (const std::exception& e) {
        motivo = e.what();
      }
    }
    if (motivo.empty()) break;
    FDb.close();  // the next statement tries again
    if (tentativa >= esperas) throw EVIZuDados(motivoPrefixo + ". Motivo: " + motivo, motivo);
    if (Dormir) Dormir(EsperasReconexao[tentativa]);
  }
  if (AoReconectar) AoReconectar(QString::fromUtf8(kAvisoReconexao));
}

QString TDados::DestinoDaTransacao() {
  if (FMotor != TMotorBanco::PostgreSQL || FIdTransacao.isEmpty()) return {};
  // The session that ran it may still be ending on the server.
  for (std::size_t tentativa = 0;; ++tentativa) {
    QSqlQuery q(FDb);
    if (!q.exec("select txid_status(" + FIdTransacao + ")") || !q.next()) return {};
    const QString destino = q.value(0).toString();
    if (destino != QLatin1String("in progress")) return destino;
    if (tentativa >= EsperasReconexao.size()) return {};
    if (Dormir) Dormir(EsperasReconexao[tentativa]);
  }
}

void TDados::Preparar(const TOpcoesDados& opcoes) {
  MigrarEsquema(FDb, FMotor);
  AvisarNumerosRepetidos();
  QEmitente.SetSQL("select * from emitente with (noLock) order by nome");
  QEmitente.Abrir();
  QClientes.Abrir();
  QProdutos.Abrir();
  QConfAmbiente.Abrir();
  ConsultaConfgNota();
  PadroesConfigNfe(opcoes);
  for (TConsulta* q : {&QTransporte, &QUsuarios, &QCancelaNFe, &QCFOP, &QTb_TributaProduto, &QProdutoAtivo,
                       &QControleEmissao, &QTipoOperacao, &QAutorizaXml, &QVendaNfe, &QItensVendaNfe, &QIbpt}) {
    q->Abrir();
  }
  MigrarSenhasLegadas();
  try {
    PreencherMunicipios(opcoes.ibge != nullptr ? *opcoes.ibge : IBGECompartilhado());
    QCodMunicipio.Abrir();
  } catch (const std::exception& e) {
    // The start goes on without municipality codes.
    FAvisos << QString("Ocorreu o seguinte erro na tabela de municípios : \n") + QString::fromUtf8(e.what());
  }
}

void TDados::IniciarTransacao() {
  try {
    IniciarTransacaoNaConexao();
  } catch (const EVIZuDados&) {
    if (!RefazerConexaoPerdida()) throw;
    IniciarTransacaoNaConexao();
  }
}
void TDados::IniciarTransacaoNaConexao() {
  FIdTransacao.clear();
  QSqlQuery q(FDb);
  if (FMotor == TMotorBanco::SQLite) {
    // Every transaction of the program writes: taking the write lock first
    // makes another program wait (busy timeout) instead of failing when a
    // read lock would have to grow into a write lock.
    if (!q.exec("BEGIN IMMEDIATE")) throw ErroDoBanco(q.lastError(), FMotor);
  } else {
    // Its id lets the server say later whether a commit whose answer was
    // lost was kept.
    if (!FDb.transaction()) throw ErroDoBanco(FDb.lastError(), FMotor);
    if (!q.exec("select txid_current()") || !q.next()) {
      const QSqlError erro = q.lastError();
      FDb.rollback();
      throw ErroDoBanco(erro, FMotor);
    }
    FIdTransacao = QString::number(q.value(0).toLongLong());
  }
  FEmTransacao = true;
}
void TDados::Confirmar() {
  // Qt sends nothing on a closed connection: its transaction went with it.
  const bool enviado = FDb.isOpen();
  bool confirmado = FDb.commit();
  const QSqlError erro = FDb.lastError();
  if (confirmado && PerderResposta && PerderResposta(QStringLiteral("COMMIT"))) confirmado = false;
  if (confirmado) {
    FEmTransacao = false;
    return;
  }
  // Refused on a live connection (a file in use, a conflict): the caller
  // undoes what is left of it.
  if (!ConexaoPerdida()) throw ErroDoBanco(erro, FMotor);
  if (!enviado) {
    // The commit never left: undone.
    RefazerConexaoPerdida();
    throw EVIZuDados(kMensagemTransacaoPerdida);
  }
  FEmTransacao = false;
  try {
    Reabrir("A conexão com o banco de dados caiu na gravação e não pôde ser refeita");
  } catch (const EVIZuDados& e) {
    throw EVIZuDadosIncerto(std::string(e.what()) + ". Não se sabe se a gravação foi concluída: confira o registro "
                                                    "antes de repetir a operação.",
                            e.Detalhe());
  }
  const QString destino = DestinoDaTransacao();
  if (destino == QLatin1String("committed")) return;
  if (destino == QLatin1String("aborted")) throw EVIZuDados(kMensagemTransacaoPerdida);
  throw EVIZuDadosIncerto(kMensagemEstadoIncerto, erro.text().toStdString());
}
void TDados::Desfazer() {
  FDb.rollback();
  FEmTransacao = false;
}

void TDados::AvisarNumerosRepetidos() {
  TConsulta q(*this, "select numNota, serie, ambiente, CnpjEmitente from VendaNfe where Duplicata > 0 "
                     "order by CnpjEmitente, ambiente, numNota");
  q.Abrir();
  if (q.Vazia()) return;
  QStringList notas;
  for (q.Primeiro(); !q.Eof() && notas.size() < 20; q.Proximo())
    notas << QString("%1 série %2 (emitente %3, ambiente %4)")
                 .arg(q.Inteiro("numNota"))
                 .arg(q.Texto("serie"), q.Texto("CnpjEmitente"), q.Texto("ambiente"));
  if (q.Quantidade() > notas.size()) notas << QString("... e mais %1").arg(q.Quantidade() - notas.size());
  FAvisos << QString("Há números de nota com mais de um registro na relação de notas. Os registros foram "
                     "mantidos e marcados como duplicados (coluna Duplicata); confira cada um pela chave de "
                     "acesso:\n") +
                 notas.join('\n');
}

void TDados::ConsultaConfgNota() {
  QConfAmbiente.Fechar();
  QConfAmbiente.SetSQL("Select * from ConfigNfe with (noLock)");
  QConfAmbiente.Abrir();
}

void TDados::PadroesConfigNfe(const TOpcoesDados& opcoes) {
  // Defaults fill only what is missing: paths the user saved are kept,
  // wherever the program was started from.
  const QString relatorios = opcoes.pastaRelatorios.empty() ? Q(FRaiz) + "Report/" : Q(opcoes.pastaRelatorios);
  // Every start puts the shipped layouts the root's folder lacks in place; a
  // layout the user adapted there stays. The start goes on without them.
  if (opcoes.pastaRelatorios.empty()) {
    try {
      relatorio::InstalarLayoutsPadrao(relatorios.toStdString());
    } catch (const std::exception& e) {
      FAvisos << QString("Os layouts de impressão não puderam ser gravados em %1: %2")
                     .arg(relatorios, QString::fromUtf8(e.what()));
    }
  }
  const QString uf = QEmitente.Vazia() ? QString() : QEmitente.Texto("UF");
  const std::pair<const char*, QString> padroes[] = {
      {"LocalArqXML", Q(FRaiz) + "XML_NFeTavro"},
      {"LocalArqXMLTeste", Q(FRaiz) + "XML_NfeTeste"},
      {"Web_UF", uf},
      {"LocalRave", QDir(relatorios).filePath("DANFeRetrato.fr3")},
      {"LocalSchema", Q(PastaSchemasNFePadrao()) + "/"},
  };
  TConsulta q(*this);
  if (QConfAmbiente.Vazia()) {
    q.SetSQL("insert into ConfigNfe (LocalArqXML, LocalArqXMLTeste, Web_UF, LocalRave, LocalSchema) "
             "values (:P0, :P1, :P2, :P3, :P4)");
    for (int i = 0; i < 5; ++i) q.SetParametro(i, padroes[i].second);
    q.Executar();
  } else {
    const int codigo = QConfAmbiente.Inteiro("Codigo");
    bool mudou = false;
    for (const auto& [coluna, valor] : padroes) {
      if (!QConfAmbiente.Texto(coluna).trimmed().isEmpty() || valor.isEmpty()) continue;
      q.SetSQL(QString("update ConfigNfe set %1=:P0 where Codigo=:P1").arg(coluna));
      q.SetParametro(0, valor);
      q.SetParametro(1, codigo);
      q.Executar();
      mudou = true;
    }
    if (!mudou) return;
  }
  ConsultaConfgNota();
}

void TDados::MigrarSenhasLegadas() {
  // A users table brought from the older program holds the reversible form;
  // it is read once here and replaced by hashes.
  TConsulta q(*this, "select codigo, senha from Usuarios");
  q.Abrir();
  std::vector<std::pair<int, std::string>> trocar;
  for (q.Primeiro(); !q.Eof(); q.Proximo()) {
    const std::string senha = q.Texto("senha").toStdString();
    if (!senha.empty() && !EhHashSenha(senha)) trocar.emplace_back(q.Inteiro("codigo"), senha);
  }
  if (trocar.empty()) return;
  IniciarTransacao();
  try {
    TConsulta u(*this, "update Usuarios set senha=:P0 where codigo=:P1");
    for (const auto& [codigo, senha] : trocar) {
      u.SetParametro(0, Q(GerarHashSenha(SenhaLegadaDecodificada(senha))));
      u.SetParametro(1, codigo);
      u.Executar();
    }
    Confirmar();
  } catch (...) {
    Desfazer();
    throw;
  }
  QUsuarios.Abrir();
}

int TDados::PreencherMunicipios(TVIZuIBGE& ibge) {
  TConsulta conta(*this, "select count(*) as n from CodMunicipio");
  conta.Abrir();
  if (conta.Inteiro("n") > 0) return 0;
  // The table is never left empty for want of the network.
  ibge.UsarListaEmbutida = true;
  ibge.ObterCidades();
  if (!ibge.FalhaAtualizacao().empty())
    FAvisosDeStatus << QString::fromUtf8(kAvisoMunicipiosNaoAtualizados) + QString::fromUtf8(ibge.FalhaAtualizacao());
  const TComandoTraduzido cmd = TraduzirComando("insert into CodMunicipio (UF, Codigo, NOME) values (:P0, :P1, :P2)");
  IniciarTransacao();
  int n = 0;
  try {
    // Another workstation starting at the same time may have filled it
    // (SQLite's write transaction already keeps the others out).
    if (FMotor == TMotorBanco::PostgreSQL) ExecutarDireto(FDb, "LOCK TABLE CodMunicipio IN EXCLUSIVE MODE");
    conta.Abrir();
    if (conta.Inteiro("n") > 0) {
      Confirmar();
      return 0;
    }
    QSqlQuery q(FDb);
    if (!q.prepare(cmd.sql)) throw EVIZuDados(q.lastError().text().toStdString());
    for (const TVIZuIBGECidade* c : ibge.ListaCidades()) {
      q.bindValue(0, ValorParaGravar(Q(c->UF), cmd.destinos[0], cmd.tabela));
      q.bindValue(1, static_cast<double>(c->CodMunicipio));
      q.bindValue(2, ValorParaGravar(Q(c->Municipio), cmd.destinos[2], cmd.tabela));
      if (!q.exec()) throw EVIZuDados(q.lastError().text().toStdString());
      ++n;
    }
    Confirmar();
  } catch (...) {
    Desfazer();
    throw;
  }
  return n;
}

}  // namespace vizu
