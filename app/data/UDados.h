// The data module: the database connection chosen by the connection settings
// file, the schema brought up to date, the shared queries the screens use and
// the scratch query for changing statements, all through the dialect layer.
#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/data/EVIZuDados.h"
#include "app/data/VIZuDialetoSQL.h"
#include "app/data/VIZuEsquema.h"

namespace vizu {

class TVIZuIBGE;

// ---- Connection choice -------------------------------------------------------------------

// [INFO] and deployment keys of the connection settings file.
struct TConfiguracaoConexao {
  QString DB, SRV, LOCAL, USER_SRV_ALTER, MODELSENHA;
  // Deployment settings (section [BANCO]); the passwords are never here.
  QString usuarioLocal = "postgres";         // USUARIO_LOCAL: the local server's administrator
  QString servidorHospedado = "{db}";        // SERVIDOR_HOSPEDADO: "{db}" = lower-cased DB
  QString servidorHospedadoFixo;             // SERVIDOR_FIXO
  int porta = 5432;                          // PORTA
};

enum class TTipoConexao {
  Embutida,       // SQLite file below the root
  ServidorLocal,  // PostgreSQL server SRV of the office
  Hospedada,      // PostgreSQL server of the hosting
  Nenhuma,        // no connection set: opening fails
};

struct TParametrosConexao {
  TTipoConexao tipo = TTipoConexao::Nenhuma;
  QString arquivo;  // SQLite file
  QString servidor, banco, usuario;
  int porta = 5432;
  QString nomeSegredo;  // secret holding the password ("" = none)
};

// The settings file: <root>/Connection.ini.
std::string ArquivoConexao();
// Reads the settings file (LOCAL, USER_SRV_ALTER, MODELSENHA upper-cased).
// Throws EVIZuDados "Arquivo de configuração ausente." when it is missing.
TConfiguracaoConexao LerConfiguracaoConexao(const std::string& arquivo);
// The connection for the settings: LOCAL empty or "LOCALHOST" is the local
// server (the embedded SQLite file when SRV is empty); "WEB" with
// USER_SRV_ALTER empty or "N" the hosted server named after DB, "S" the
// fixed hosted server; anything else none.
TParametrosConexao EscolherConexao(const TConfiguracaoConexao& conf, const std::string& raiz);

inline constexpr const char* kSegredoSenhaLocal = "banco.servidor-local.senha";
inline constexpr const char* kSegredoSenhaHospedada = "banco.hospedado.senha";

// ---- Queries -------------------------------------------------------------------------------

class TDados;

// A query on the shared connection: the statement is replaced, parameters set
// by index (order of appearance) or name, then opened (rows kept, a current
// row) or executed.
class TConsulta {
 public:
  explicit TConsulta(TDados& dados, QString sql = {});

  void SetSQL(const QString& sql);  // closes the query and clears the parameters
  const QString& SQL() const { return FSQL; }
  int QuantidadeParametros() const { return static_cast<int>(FComando.parametros.size()); }
  void SetParametro(int indice, const QVariant& valor);
  // Every placeholder of that name (any case).
  void SetParametro(const QString& nome, const QVariant& valor);

  void Abrir();
  int Executar();  // rows changed
  // A SELECT runs again after a lost connection is reopened; a statement
  // that writes does not (its first run may have been kept, only the answer
  // lost) unless it was written so that a second run leaves the same rows
  // and gives the same result: such a statement is marked here. A write that
  // may not run again goes out only on a connection just found alive, and
  // throws EVIZuDadosIncerto when its answer is lost.
  void SetRepetivel(bool repetivel) { FRepetivel = repetivel; }
  void Fechar();
  bool Aberta() const { return FAberta; }

  int Quantidade() const { return static_cast<int>(FLinhas.size()); }
  bool Vazia() const { return FLinhas.empty(); }
  bool Eof() const { return FAtual >= Quantidade(); }
  void Primeiro() { FAtual = 0; }
  void Proximo() { ++FAtual; }
  int Atual() const { return FAtual; }
  void IrPara(int linha) { FAtual = linha; }

  // The field of the current row (names without regard to case); throws
  // EVIZuDados when the field does not exist or there is no current row.
  QVariant Campo(const QString& nome) const;
  QString Texto(const QString& nome) const { return Campo(nome).toString(); }
  int Inteiro(const QString& nome) const { return Campo(nome).toInt(); }
  double Real(const QString& nome) const { return Campo(nome).toDouble(); }
  QDateTime DataHora(const QString& nome) const { return DataHoraLida(Campo(nome)); }
  // Makes the row whose field holds `valor` the current one (a list's pick
  // found by its key, not by a position other windows may have moved);
  // false, and the cursor unchanged, when no row holds it.
  bool Localizar(const QString& nome, const QVariant& valor);
  // Every field of the current row by name (empty at the end): what a list
  // keeps of a row it shows.
  QVariantMap Registro() const;

 private:
  TDados& FDados;
  QString FSQL;
  TComandoTraduzido FComando;
  std::vector<QVariant> FValores;
  std::vector<QSqlRecord> FLinhas;
  int FAtual = 0;
  bool FAberta = false;
  bool FRepetivel = false;

  int Rodar(bool selecao);
  int RodarNaConexao(bool selecao);
};

// ---- Data module ---------------------------------------------------------------------------

struct TOpcoesDados {
  std::string raiz;                // root folder; empty: PastaRaiz()
  std::string arquivoSegredos;     // empty: ArquivoDeSegredosPadrao()
  std::string pastaRelatorios;     // folder of the DANFE layout; empty: <root>Report/
  TVIZuIBGE* ibge = nullptr;       // municipality list; null: the shared table
  // How long a statement on the embedded file waits for another program's
  // write to end before it fails with kMensagemOcupado.
  int esperaOcupadoMs = 5000;
};

// The database's failure in the program's words where it is a fault of the
// moment (a file in use, a server restarting, a conflict, no disk space),
// with the driver's text as the detail; any other failure (a wrong
// statement) keeps the driver's text and the statement.
EVIZuDados ErroDoBanco(const QSqlError& erro, TMotorBanco motor, const QString& sql = {});

// The root folder of the options, ending in "/".
std::string RaizDasOpcoes(const TOpcoesDados& opcoes);

class TDados {
 public:
  // Steps of the creation: settings file, connection, schema, shared
  // queries, settings row, municipality table. Throws EVIZuDados with the
  // user's message: "Arquivo de configuração ausente." or "Erro ao tentar
  // conectar com o banco de dados. \r" + the reason.
  explicit TDados(const TOpcoesDados& opcoes = {});
  // On an already open connection (tests, the first-run command).
  TDados(const TParametrosConexao& parametros, const TOpcoesDados& opcoes);
  ~TDados();
  TDados(const TDados&) = delete;
  TDados& operator=(const TDados&) = delete;

  QSqlDatabase& Conexao() { return FDb; }
  TMotorBanco Motor() const { return FMotor; }
  const TParametrosConexao& Parametros() const { return FParametros; }
  // The root folder of the options, ending in "/".
  const std::string& Raiz() const { return FRaiz; }
  // Warnings of the creation that did not stop it (municipality table).
  const QStringList& Avisos() const { return FAvisos; }
  // Notices of the creation that need no answer (a failed refresh of the
  // municipality list), for the main window's status bar.
  const QStringList& AvisosDeStatus() const { return FAvisosDeStatus; }
  static constexpr const char* kAvisoMunicipiosNaoAtualizados =
      "Não foi possível atualizar a tabela de municípios pelo IBGE; usada a lista que acompanha o sistema. Motivo: ";

  void IniciarTransacao();
  void Confirmar();
  void Desfazer();
  // A transaction opened by IniciarTransacao is still open.
  bool EmTransacao() const { return FEmTransacao; }

  // A connection found lost when a statement fails (server restarted, file
  // connection closed) is reopened with the same settings. Without an open
  // transaction a SELECT then runs once more (see TConsulta::SetRepetivel
  // for writes); with one, its work went with the connection and the
  // statement throws EVIZuDados with kMensagemTransacaoPerdida. A commit
  // whose answer was lost is asked of the database once reconnected: kept,
  // it counts as done; undone, kMensagemTransacaoPerdida; when the database
  // cannot tell, EVIZuDadosIncerto with kMensagemEstadoIncerto. Each
  // reopening calls this with kAvisoReconexao, so the user hears of each
  // loss once (none by default).
  std::function<void(const QString&)> AoReconectar;
  static constexpr const char* kAvisoReconexao = "A conexão com o banco de dados foi perdida e restabelecida.";
  static constexpr const char* kMensagemTransacaoPerdida =
      "A conexão com o banco de dados foi perdida e refeita; a operação em andamento foi desfeita. Tente novamente.";
  static constexpr const char* kMensagemEstadoIncerto =
      "A conexão com o banco de dados caiu antes da resposta da gravação, e o banco de dados não pôde dizer se ela "
      "foi concluída. Confira o registro antes de repetir a operação.";
  static constexpr const char* kMensagemOcupado =
      "O banco de dados está sendo gravado por outra estação ou programa e não ficou livre a tempo. Aguarde um "
      "instante e tente de novo.";
  // A server restarting refuses connections for a while: reopening is tried
  // again after each of these waits (through Dormir) before it gives up.
  std::vector<std::chrono::milliseconds> EsperasReconexao;
  std::function<void(std::chrono::milliseconds)> Dormir;
  // While one lives, a lost connection is reopened with a single attempt and
  // no wait: a caller that keeps what it could not write (an authorised
  // answer) and tries again on its own terms does not hold the screen for
  // the reconnection's half minute at every statement.
  class TReaberturaBreve {
   public:
    explicit TReaberturaBreve(TDados& dados) : FDados(dados) { ++FDados.FReaberturasBreves; }
    ~TReaberturaBreve() { --FDados.FReaberturasBreves; }
    TReaberturaBreve(const TReaberturaBreve&) = delete;
    TReaberturaBreve& operator=(const TReaberturaBreve&) = delete;

   private:
    TDados& FDados;
  };
  // How many times a lost connection was tried to be opened again.
  std::size_t AberturasTentadas() const { return FAberturasTentadas; }
  // A server that takes the connection and never answers (packets dropped,
  // a server hung) fails the opening after this long instead of holding it.
  static constexpr int kEsperaConexaoSegundos = 5;
  // Tests: called with the statement (or "COMMIT") after the database
  // answered it with success; true makes the module go on as if that answer
  // had been lost with the connection, which the hook is to have broken.
  std::function<bool(const QString& sql)> PerderResposta;

  // Closes QConfAmbiente, sets "Select * from ConfigNfe with (noLock)" and opens it.
  void ConsultaConfgNota();
  // Fills CodMunicipio from the IBGE list when it is empty; returns the rows
  // written. The list the program carries stands in when there is no cache
  // and no download (none configured, or a failed one, which becomes a
  // status notice).
  int PreencherMunicipios(TVIZuIBGE& ibge);

  TConsulta QEmitente{*this, "Select * from Emitente"};
  TConsulta QClientes{*this, "Select * from Clientes where codigo = :P0"};
  TConsulta QProdutos{*this, "Select * from produtos"};
  TConsulta QConfAmbiente{*this, "Select * from ConfigNfe"};
  TConsulta QTransporte{*this, "Select * from Transp where codigo=1"};
  TConsulta QUsuarios{*this, "Select * from Usuarios order by nome"};
  TConsulta QCancelaNFe{*this, "Select * from NFECANINUT where codigo=:P0"};
  TConsulta QCFOP{*this, "Select * from CADCFOP order by Descricao"};
  TConsulta QTb_TributaProduto{*this, "Select * from Tb_TribProduto"};
  TConsulta QProdutoAtivo{*this, "Select * from ProdAtivoFixo where codigo=0"};
  TConsulta QControleEmissao{*this, "select * from cemissaonfe where codigo=0"};
  TConsulta QTipoOperacao{*this, "select * from tbTipoOperacao where codigo=0"};
  TConsulta QAutorizaXml{*this, "select * from autorizaxml where codigo=0"};
  TConsulta QVendaNfe{*this, "Select * from VendaNfe order by chaveNfe desc"};
  TConsulta QItensVendaNfe{*this, "Select * from ItensVendaNfe where id=:P0"};
  TConsulta QIbpt{*this, "Select * from Ibpt where ncm=:ncm"};
  TConsulta QCCorrecao{*this, "select * from ControleCCorrecao where Codigo=0"};
  TConsulta QOpcartao{*this, "Select * from Credenciadora order by nome"};
  TConsulta QPesqLancamentonfe{*this, "select * from VendaNfe"};
  TConsulta QPesqProdNCM{*this, "Select codigo,ncm  from produtos "};
  TConsulta QPesqCliente{*this, "Select Codigo,cnpj from clientes where codigo=0"};
  TConsulta QCodMunicipio{*this, "select * from CodMunicipio"};
  // The sales report's query; its statement is set by the report's opener.
  TConsulta QPesqVendaNfe{*this};
  // The scratch query for any statement.
  TConsulta QProcessa{*this};

 private:
  friend class TConsulta;  // reopens a lost connection for its statement

  // The statement (translated) prepared once on this connection and run
  // again with new values: one round trip per run on a server instead of
  // three (prepare, run, release). `original` names it in a failure.
  QSqlQuery& Preparada(const QString& sql, const QString& original);
  // Drops a statement whose run failed: it is prepared again next time.
  void EsquecerPreparada(const QString& sql);
  void Conectar(const TParametrosConexao& parametros, const std::string& arquivoSegredos);
  // What every newly opened connection needs before its first statement.
  void PrepararConexaoAberta();
  void IniciarTransacaoNaConexao();
  // The connection does not answer any more (a failed statement inside a
  // transaction leaves it answering).
  bool ConexaoPerdida();
  // False when the connection is alive; otherwise reopens it and returns
  // true, or throws EVIZuDados when it cannot be reopened or a transaction
  // was lost with it.
  bool RefazerConexaoPerdida();
  // Opens the closed connection again, trying for the waits of
  // EsperasReconexao; throws EVIZuDados with `motivoPrefixo` and the
  // driver's reason when every attempt failed.
  void Reabrir(const std::string& motivoPrefixo);
  // What the database says of the transaction FIdTransacao once the
  // connection is back: "committed", "aborted" or "" when it cannot tell.
  QString DestinoDaTransacao();
  void Preparar(const TOpcoesDados& opcoes);
  void PadroesConfigNfe(const TOpcoesDados& opcoes);
  void MigrarSenhasLegadas();
  // Rows that share a note's number, found when the numbers became unique,
  // are named in the warnings of every start until someone settles them.
  void AvisarNumerosRepetidos();

  QString FNomeConexao;
  QSqlDatabase FDb;
  TMotorBanco FMotor = TMotorBanco::SQLite;
  TParametrosConexao FParametros;
  std::string FRaiz;
  QStringList FAvisos;
  QStringList FAvisosDeStatus;
  bool FEmTransacao = false;
  int FEsperaOcupadoMs = 5000;
  int FReaberturasBreves = 0;
  std::size_t FAberturasTentadas = 0;
  QString FIdTransacao;  // PostgreSQL's id of the open transaction
  std::map<QString, std::unique_ptr<QSqlQuery>> FPreparadas;
};

}  // namespace vizu
