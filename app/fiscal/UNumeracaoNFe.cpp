// Numbers taken in a write transaction, notes stored on their number's row,
// and the settling of notes whose answer never came.
#include "app/fiscal/UNumeracaoNFe.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <atomic>
#include <cerrno>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include "app/data/EVIZuDados.h"
#include "app/data/UDados.h"
#include "app/data/VIZuDialetoSQL.h"
#include "app/fiscal/UDestinoResposta.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/fiscal/UTelasFiscais.h"
#include "webservices/services/VIZuNFeAutorizacao.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/services/VIZuNFeConsulta.h"
#include "webservices/services/VIZuNFeWebServices.h"

namespace vizu {

namespace {

QString NovaReserva() {
  static std::atomic<int> contador{0};
  return SessaoAtual() + '-' + QString::number(++contador);
}

// The pending states of a sent note whose answer never came.
const char* const kPendente = "Enviada=1 and (Status=1 or Status=11 or Status=103 or Status=104 or Status=105)";

// The states of a row the authority has not settled: a number taken or
// released, a note stored, sent with its answer unknown, or not received.
// A voiding of its number (granted, or told by a 206) proves that the
// authority holds no note of it; a row it settled (authorised, denied,
// cancelled, voided) keeps its state.
const char* const kNaoResolvida =
    "(Status=0 or Status=1 or Status=11 or Status=103 or Status=104 or Status=105 or Status=217)";

// Rows of the issuer and environment (:P0, :P1) and of this workstation's
// machine: its copies, and a program of before named by the machine alone
// (:P2, :P3). AbrirDaMaquina binds them.
const char* const kDaMaquina = "(Estacao=:P2 or Estacao like :P3)";

// 1 for a row sent less than `carenciaSegundos` ago (the server's clock):
// its batch may still be in process at the authority.
QString EmProcesso(TDados& dados, int carenciaSegundos) {
  return "case when Enviada=1 and EnviadaEm>" + AgoraNoServidor(dados.Motor(), carenciaSegundos) +
         " then 1 else 0 end";
}

void AbrirDaMaquina(TConsulta& q, const QString& cnpjEmitente, const QString& ambiente, const QString& estacao) {
  const QString maquina = MaquinaDaEstacao(estacao);
  q.SetParametro(0, cnpjEmitente);
  q.SetParametro(1, ambiente);
  q.SetParametro(2, maquina);
  q.SetParametro(3, maquina + "#%");
  q.Abrir();
}

}  // namespace

const QString& SessaoAtual() {
  static const QString sessao = QUuid::createUuid().toString(QUuid::Id128);
  return sessao;
}

namespace {

// The machine's boot (its first characters): a process id of another boot
// names no running process.
const QString& IdDoBoot() {
  static const QString id = [] {
    QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed().left(8)) : QString();
  }();
  return id;
}

// The fields of the process's line in /proc after its program's name
// (which may hold spaces): the first is the state (the line's third field);
// empty when the system does not show it.
QList<QByteArray> CamposDoProcesso(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray linha = f.readAll();
  return linha.mid(linha.lastIndexOf(')') + 2).split(' ');
}

// When the process started (clock ticks since boot, the line's 22nd
// field), which tells it from a later process given the same id; "" when
// the system does not show it.
QString InicioDoProcesso(const QList<QByteArray>& campos) {
  return campos.size() > 19 ? QString::fromLatin1(campos[19]) : QString();
}
QString InicioDoProcesso(qint64 pid) { return InicioDoProcesso(CamposDoProcesso(pid)); }

}  // namespace

namespace {

QByteArray IdDoSistema() {
  for (const char* arquivo : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    QFile f(QString::fromLatin1(arquivo));
    if (f.open(QIODevice::ReadOnly)) {
      const QByteArray id = f.readAll().trimmed();
      if (!id.isEmpty()) return id;
    }
  }
  return {};
}

QString Resumo(const QByteArray& fonte) {
  return QString::fromLatin1(QCryptographicHash::hash(fonte, QCryptographicHash::Sha256).toHex().left(8));
}

// The identity the previous version wrote: the host name as written and
// the permanent addresses of the network cards with a device, beside the
// machine-id. Names it wrote are still this computer's while that digest
// has not changed.
const QString& IdDaMaquinaAnterior() {
  static const QString id = [] {
    QByteArray fonte = IdDoSistema();
    fonte += '\n' + QSysInfo::machineHostName().toUtf8();
    QDir rede(QStringLiteral("/sys/class/net"));
    for (const QString& placa : rede.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
      if (!QFileInfo::exists(rede.filePath(placa + "/device"))) continue;
      QFile tipo(rede.filePath(placa + "/addr_assign_type")), endereco(rede.filePath(placa + "/address"));
      if (!tipo.open(QIODevice::ReadOnly) || tipo.readAll().trimmed() != "0") continue;
      if (endereco.open(QIODevice::ReadOnly)) fonte += '\n' + endereco.readAll().trimmed();
    }
    return Resumo(fonte);
  }();
  return id;
}

// An identity this computer wrote: this version's, or the previous one's
// (VIZU_ID_MAQUINA, playing another computer, has no previous one).
bool IdDesteComputador(const QString& id) {
  if (id == IdDaMaquina()) return true;
  return qEnvironmentVariableIsEmpty("VIZU_ID_MAQUINA") && id == IdDaMaquinaAnterior();
}

}  // namespace

QString IdentidadeDoComputador(const QByteArray& idDoSistema, const QString& nomeDoComputador) {
  return Resumo(idDoSistema + '\n' + nomeDoComputador.toCaseFolded().toUtf8());
}

// Which computer this is, beside its host name: two computers may share a
// host name (or its first characters, all a workstation keeps of it), and a
// computer cloned from another may share its machine-id too. The
// system's machine-id and the whole host name, in any letter case (the
// workstation name upper-cases it), digested: neither changes while the
// computer runs, whatever happens to its network cards (plugged in or out,
// renamed, their addresses set by the network manager);
// VIZU_ID_MAQUINA replaces it (a test plays another computer with it).
const QString& IdDaMaquina() {
  static const QString id = [] {
    const QString dado = qEnvironmentVariable("VIZU_ID_MAQUINA");
    if (!dado.isEmpty()) return dado.left(16);
    return IdentidadeDoComputador(IdDoSistema(), QSysInfo::machineHostName());
  }();
  return id;
}

const QString& InstanciaAtual() {
  static const QString instancia = [] {
    const qint64 pid = ::getpid();
    return IdDaMaquina() + '.' + IdDoBoot() + '.' + QString::number(pid) + '.' + InicioDoProcesso(pid);
  }();
  return instancia;
}

QString EstacaoDaCopia(const QString& maquina) { return maquina.toUpper() + '#' + InstanciaAtual(); }

// The user id and its name ("1000:maria"): two people on one terminal
// server have different ones; VIZU_CONTA replaces it (a test plays another
// person with it).
const QString& ContaAtual() {
  static const QString conta = [] {
    const QString dada = qEnvironmentVariable("VIZU_CONTA");
    if (!dada.isEmpty()) return dada.left(40);
    const uid_t uid = ::getuid();
    QString nome;
    const long tamanho = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> area(tamanho > 0 ? static_cast<size_t>(tamanho) : 16384);
    passwd registro{};
    passwd* achado = nullptr;
    if (::getpwuid_r(uid, &registro, area.data(), area.size(), &achado) == 0 && achado != nullptr)
      nome = QString::fromLocal8Bit(achado->pw_name);
    return (QString::number(uid) + ':' + nome).left(40);
  }();
  return conta;
}

QString MaquinaDaEstacao(const QString& estacao) { return estacao.section('#', 0, 0); }

bool CopiaEmExecucao(const QString& estacao) {
  const QString instancia = estacao.section('#', 1);
  if (instancia.isEmpty()) return false;  // a program of before, one per machine
  QStringList partes = instancia.split('.');
  // The computer first ("id.boot.pid.start"); names of before hold no
  // computer ("boot.pid.start") and are judged as they always were.
  if (partes.size() == 4) {
    // Another computer's copy is never judged from here: its process table
    // and boot are not this computer's to read.
    if (!IdDesteComputador(partes[0])) return true;
    partes.removeFirst();
  }
  bool ok = false;
  const qint64 pid = partes.size() == 3 ? partes[1].toLongLong(&ok) : 0;
  if (!ok || pid <= 0) return true;  // not a name this program writes: left alone
  if (partes[0] != IdDoBoot()) return false;  // the machine started again since
  // Another user's process answers EPERM: it runs.
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  const QList<QByteArray> campos = CamposDoProcesso(pid);
  // A process killed or ended stays in the table, answering as above, until
  // its parent reaps it (a zombie, or dead): nothing of it runs any more.
  if (!campos.isEmpty() && (campos[0] == "Z" || campos[0] == "X" || campos[0] == "x")) return false;
  const QString inicio = InicioDoProcesso(campos);
  // A process table hidden from other users cannot tell: it runs.
  return inicio.isEmpty() || inicio == partes[2];
}

QString SerieDaNota(int serie) { return QString::number(serie).rightJustified(3, '0'); }

bool CopiaEncerrada(const QString& estacao, const QString& atual) {
  if (estacao.isEmpty() || estacao == atual) return false;
  if (!MesmoComputador(estacao, atual)) return false;
  return !CopiaEmExecucao(estacao);
}

namespace {

// Inside the caller's transaction: the note such a copy stored and never
// sent becomes a taken number again (key, recipient and items dropped), as
// that copy's exit would have made it. Its workstation and reservation stay,
// so that the claim by what was read still applies.
bool DevolverNotaDeCopiaEncerrada(TDados& dados, int id, const QString& reserva, const QString& estacao) {
  TConsulta q(dados,
              "update VendaNfe set Status=0, descStatus=:P0, chaveNfe=null, Cliente=null, cpfCNPJ=null, Valor=null "
              "where id=:P1 and Status=1 and Enviada=0 and (Recibo is null or Recibo='') and "
              "coalesce(Reserva,'')=:P2 and Estacao=:P3");
  q.SetParametro(0, QStringLiteral("Número reservado"));
  q.SetParametro(1, id);
  q.SetParametro(2, reserva.isEmpty() ? QString("") : reserva);
  q.SetParametro(3, estacao);
  if (q.Executar() != 1) return false;
  TConsulta itens(dados, "delete from ItensVendaNfe where IdVenda=:P0");
  itens.SetParametro(0, id);
  itens.Executar();
  return true;
}

}  // namespace

int LiberarNotasDeCopiasEncerradas(TDados& dados, const QString& cnpjEmitente, const QString& estacao) {
  const QString maquina = MaquinaDaEstacao(estacao);
  TConsulta q(dados,
              "select id, Reserva, Estacao from VendaNfe where CnpjEmitente=:P0 and Status=1 and Enviada=0 and "
              "(Recibo is null or Recibo='') and (Estacao=:P1 or Estacao like :P2)");
  q.SetParametro(0, cnpjEmitente);
  q.SetParametro(1, maquina);
  q.SetParametro(2, maquina + "#%");
  q.Abrir();
  int liberadas = 0;
  for (q.Primeiro(); !q.Eof(); q.Proximo()) {
    const QString dela = q.Texto("Estacao");
    if (!CopiaEncerrada(dela, estacao)) continue;
    dados.IniciarTransacao();
    try {
      liberadas += DevolverNotaDeCopiaEncerrada(dados, q.Inteiro("id"), q.Texto("Reserva"), dela) ? 1 : 0;
      dados.Confirmar();
    } catch (...) {
      if (dados.EmTransacao()) dados.Desfazer();
      throw;
    }
  }
  return liberadas;
}

TNotaReservada ReservarNumeroNota(TDados& dados, const TNumeracaoNota& n) {
  const QString serie = SerieDaNota(n.serie);
  const QString maquina = MaquinaDaEstacao(n.estacao);
  TNotaReservada nota;
  nota.reserva = NovaReserva();
  // The row is dated as its note will be: the issuer's state's time.
  const QDateTime agora = AgoraNoEstado(dados, n.codigoEmitente);
  // Numbers taken and never stored that nobody alive holds: released ones,
  // this workstation's own that its screens gave back, and those of copies
  // of the program on this machine that ended or died, with the notes such
  // a copy stored and never sent (refused, or never tried). A plain read:
  // the claim below takes a row only as it was read.
  TConsulta livres(dados,
                   "select id, numNota, Reserva, Estacao, Status from VendaNfe where CnpjEmitente=:P0 and "
                   "ambiente=:P1 and modelo=:P2 and serie=:P3 and Duplicata=0 and Enviada=0 and (Status=0 or "
                   "(Status=1 and (Recibo is null or Recibo=''))) and (Estacao is null or Estacao='' or "
                   "Estacao=:P4 or Estacao=:P5 or Estacao like :P6) and coalesce(descStatus,'')<>:P7 "
                   "order by numNota");
  // A number skipped on purpose waits for its voiding, not for a note.
  const QVariant v[] = {n.cnpjEmitente, n.ambiente, n.modelo, serie, n.estacao, maquina, maquina + "#%",
                        QString::fromUtf8(kNumeroPulado)};
  for (int i = 0; i < 8; ++i) livres.SetParametro(i, v[i]);
  livres.Abrir();
  auto livre = [&](const QString& estacao, const QString& reserva, int status) {
    if (status == 1) return CopiaEncerrada(estacao, n.estacao);
    if (estacao.isEmpty()) return true;
    if (estacao == n.estacao) return reserva.isEmpty() || !reserva.startsWith(SessaoAtual());
    return CopiaEncerrada(estacao, n.estacao);
  };

  dados.IniciarTransacao();
  try {
    TConsulta tomar(dados,
                    "update VendaNfe set Reserva=:P0, Estacao=:P1, dtEmissao=:P2 where id=:P3 and "
                    "Status=0 and "
                    "Enviada=0 and coalesce(Reserva,'')=:P4 and coalesce(Estacao,'')=:P5");
    for (livres.Primeiro(); !livres.Eof(); livres.Proximo()) {
      // An empty text, not NULL: the comparisons are with coalesce(...,'').
      const QString reserva = livres.Texto("Reserva"), estacao = livres.Texto("Estacao");
      if (!livre(estacao, reserva, livres.Inteiro("Status"))) continue;
      if (livres.Inteiro("Status") == 1 && !DevolverNotaDeCopiaEncerrada(dados, livres.Inteiro("id"), reserva, estacao))
        continue;
      const QVariant t[] = {nota.reserva, n.estacao, agora, livres.Inteiro("id"),
                            reserva.isEmpty() ? QString("") : reserva, estacao.isEmpty() ? QString("") : estacao};
      for (int i = 0; i < 6; ++i) tomar.SetParametro(i, t[i]);
      if (tomar.Executar() == 1) {
        nota.id = livres.Inteiro("id");
        nota.numero = livres.Inteiro("numNota");
        dados.Confirmar();
        return nota;
      }
    }

    // The counter's row is locked by the update until the commit: the next
    // workstation reads the number after this one. A counter behind the
    // numbers already stored (rows of an older program, a counter edited by
    // hand) skips them: the insert then writes nothing.
    const QString coluna = n.ambiente == QLatin1String("1") ? "NumeroNFProd" : "NumeroNFHomolg";
    TConsulta avancar(dados, QString("update Emitente set %1=coalesce(%1,1)+1 where Codigo=:P0 returning %1 as "
                                     "proximo")
                                 .arg(coluna));
    TConsulta inserir(dados,
                      "insert into VendaNfe (numNota,dtEmissao,Tipo,Status,descStatus,ambiente,modelo,serie,"
                      "CnpjEmitente,Estacao,Reserva,Enviada,Duplicata) values (:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8,"
                      ":P9,:P10,:P11,:P12) on conflict do nothing returning id");
    for (int tentativa = 0;; ++tentativa) {
      avancar.SetParametro(0, n.codigoEmitente);
      avancar.Abrir();
      if (avancar.Vazia())
        throw EVIZuDados("Emitente " + std::to_string(n.codigoEmitente) + " não encontrado para numerar a nota.");
      const int numero = avancar.Inteiro("proximo") - 1;
      const QVariant r[] = {numero,     agora, QString(),  0,
                            QStringLiteral("Número reservado"), n.ambiente, n.modelo, serie,
                            n.cnpjEmitente, n.estacao, nota.reserva, 0, 0};
      for (int i = 0; i < 13; ++i) inserir.SetParametro(i, r[i]);
      inserir.Abrir();
      if (!inserir.Vazia()) {
        nota.id = inserir.Inteiro("id");
        nota.numero = numero;
        break;
      }
      if (tentativa > 100000) throw EVIZuDados("Não foi possível encontrar um número de nota livre.");
    }
    dados.Confirmar();
  } catch (...) {
    if (dados.EmTransacao()) dados.Desfazer();
    throw;
  }
  return nota;
}

bool PularNumeroNota(TDados& dados, const TNumeracaoNota& n, int numero, const QDateTime& quando) {
  const QString coluna = n.ambiente == QLatin1String("1") ? "NumeroNFProd" : "NumeroNFHomolg";
  dados.IniciarTransacao();
  try {
    TConsulta avancar(dados, QString("update Emitente set %1=coalesce(%1,1)+1 where Codigo=:P0 and "
                                     "coalesce(%1,1)=:P1")
                                 .arg(coluna));
    avancar.SetParametro(0, n.codigoEmitente);
    avancar.SetParametro(1, numero);
    if (avancar.Executar() != 1) {
      dados.Desfazer();
      return false;
    }
    // A number that already has a row keeps it: it is not lost either.
    TConsulta inserir(dados,
                      "insert into VendaNfe (numNota,dtEmissao,Tipo,Status,descStatus,ambiente,modelo,serie,"
                      "CnpjEmitente,Enviada,Duplicata) values (:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8,:P9,:P10) "
                      "on conflict do nothing");
    const QVariant r[] = {numero,     quando,  QString(),           0, QString::fromUtf8(kNumeroPulado),
                          n.ambiente, n.modelo, SerieDaNota(n.serie), n.cnpjEmitente, 0, 0};
    for (int i = 0; i < 11; ++i) inserir.SetParametro(i, r[i]);
    inserir.Executar();
    dados.Confirmar();
    return true;
  } catch (...) {
    if (dados.EmTransacao()) dados.Desfazer();
    throw;
  }
}

bool ReservaValida(TDados& dados, const TNotaReservada& nota) {
  if (!nota.Valida()) return false;
  TConsulta q(dados, "select id from VendaNfe where id=:P0 and Reserva=:P1 and Enviada=0 and (Status=0 or Status=1)");
  q.SetParametro(0, nota.id);
  q.SetParametro(1, nota.reserva);
  q.Abrir();
  return !q.Vazia();
}

void DevolverReserva(TDados& dados, const TNotaReservada& nota) {
  if (!nota.Valida()) return;
  TConsulta itens(dados,
                  "delete from ItensVendaNfe where IdVenda in (select id from VendaNfe where id=:P0 and Reserva=:P1 "
                  "and Status=1 and Enviada=0)");
  itens.SetParametro(0, nota.id);
  itens.SetParametro(1, nota.reserva);
  itens.Executar();
  TConsulta q(dados,
              "update VendaNfe set Status=0, descStatus=:P0, chaveNfe=null, Reserva=null where id=:P1 and "
              "Reserva=:P2 and (Status=0 or Status=1) and Enviada=0");
  q.SetParametro(0, QStringLiteral("Número reservado"));
  q.SetParametro(1, nota.id);
  q.SetParametro(2, nota.reserva);
  q.Executar();
}

void GravarNotaReservada(TDados& dados, const TNotaReservada& nota, const TNumeracaoNota& n, const TLinhaNota& l,
                         const std::vector<TItemNota>* itens) {
  TConsulta q(dados,
              "update VendaNfe set Status=:P0, descStatus=:P1, chaveNfe=:P2, Cliente=:P3, cpfCNPJ=:P4, Valor=:P5, "
              "Usuario=:P6, cfop=:P7, dtEmissao=:P8, Tipo=:P9, Protocolo=:P10, Estacao=:P11, Enviada=:P12, "
              "Recibo=null, EnviadaEm=" + AgoraNoServidor(dados.Motor()) +
                  ", Conta=:P13 where id=:P14 and Reserva=:P15 and Enviada=0 and (Status=0 or Status=1)");
  const QVariant v[] = {1,
                        QStringLiteral("Em digitação"),
                        l.chave,
                        l.cliente,
                        l.cpfCnpj,
                        l.valor,
                        l.usuario,
                        l.cfop.isEmpty() ? QVariant() : QVariant(l.cfop),
                        l.emissao.isValid() ? l.emissao : AgoraNoEstado(dados, n.codigoEmitente),
                        QString(),
                        QString(),
                        n.estacao,
                        1,
                        ContaAtual(),
                        nota.id,
                        nota.reserva};
  for (int i = 0; i < 16; ++i) q.SetParametro(i, v[i]);
  if (q.Executar() != 1) {
    throw EVIZuDados(QString("O número %1 não está mais reservado para esta tela (outra estação o tomou, ou um "
                             "envio dele pode ter chegado à SEFAZ). Emita novamente para usar outro número.")
                         .arg(nota.numero)
                         .toStdString());
  }
  if (itens == nullptr) return;
  TConsulta apagar(dados, "delete from ItensVendaNfe where IdVenda=:P0");
  apagar.SetParametro(0, nota.id);
  apagar.Executar();
  TConsulta inserir(dados,
                    "insert into ItensVendaNfe (NumeroNota,CodProduto,Descricao,Qtde,Preco,TotalItems,cfop,"
                    "EmitenteNota,AmbienteNota,IdVenda) values (:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8,:P9)");
  for (const TItemNota& item : *itens) {
    const QVariant c[] = {nota.numero, item.codProduto, item.descricao, item.qtde,  item.preco,
                          item.total,  item.cfop,       n.cnpjEmitente, n.ambiente, nota.id};
    for (int i = 0; i < 10; ++i) inserir.SetParametro(i, c[i]);
    inserir.Executar();
  }
}

void MarcarNaoEnviada(TDados& dados, int id) {
  // Nothing reached the authority: no receipt to keep.
  TConsulta q(dados, QString("update VendaNfe set Status=1, descStatus=:P0, Enviada=0, Recibo=null where id=:P1 and "
                             "Status<>217 and ") + kPendente);
  q.SetParametro(0, QStringLiteral("Em digitação"));
  q.SetParametro(1, id);
  q.Executar();
}

bool MarcarSemResposta(TDados& dados, int id, const QString& recibo) {
  TConsulta q(dados, QString("update VendaNfe set Status=11, descStatus=:P0, Recibo=coalesce(:P1, Recibo) where "
                             "id=:P2 and ") + kPendente);
  q.SetParametro(0, QStringLiteral("Necessário reenviar"));
  q.SetParametro(1, recibo.trimmed().isEmpty() ? QVariant() : QVariant(recibo.trimmed()));
  q.SetParametro(2, id);
  return q.Executar() == 1;
}

TReciboNaLinha::TReciboNaLinha(TDados& dados, TVIZuNFe& nfe, int id)
    : FNFe(nfe), FAnterior(nfe.WebServices().AoReceberLote) {
  nfe.WebServices().AoReceberLote = [&dados, id, anterior = FAnterior](const std::string& recibo) {
    if (anterior) anterior(recibo);
    if (recibo.empty()) return;
    // One try at a database that does not answer: the receipt query is not
    // held up, and the outcome (or MarcarSemResposta) writes it again.
    TDados::TReaberturaBreve breve(dados);
    try {
      TConsulta q(dados, QString("update VendaNfe set Recibo=:P0 where id=:P1 and ") + kPendente);
      q.SetParametro(0, QString::fromStdString(recibo).trimmed());
      q.SetParametro(1, id);
      q.Executar();
    } catch (const std::exception&) {
    }
  };
}

TReciboNaLinha::~TReciboNaLinha() { FNFe.WebServices().AoReceberLote = std::move(FAnterior); }

TRespostaDoRecibo RespostaDaNotaNoRecibo(const TRetConsReciDFe& retorno, const QString& chave) {
  TRespostaDoRecibo r;
  for (int k = 0; k < retorno.ProtDFe.Count(); ++k) {
    const auto* p = retorno.ProtDFe.Items(k);
    if (QString::fromStdString(p->chDFe) == chave) {
      r.cStat = p->cStat;
      r.motivo = QString::fromStdString(p->xMotivo);
    }
  }
  return r;
}

bool MarcarRecusada(TDados& dados, int id, const QString& chave, int cStat, const QString& motivo,
                    const QString& recibo, const QString& reserva) {
  // Any state the authority has not settled: sent with its answer unknown,
  // said not held (217, also with the receipt of the batch that refused it,
  // an answer taken for temporary before), or already refused. The receipt
  // must be the refusing batch's: a resend drops it, and that batch's
  // refusal must never settle a note the resend may have had authorised.
  QString sql = QString("update VendaNfe set Status=1, descStatus=:P0, Enviada=0, Recibo=null where id=:P1 and "
                        "Status<>0 and ") +
                kNaoResolvida + " and coalesce(Recibo,'')=:P2";
  if (!chave.isEmpty()) sql += " and chaveNfe=:P3";
  if (!reserva.isEmpty()) sql += chave.isEmpty() ? " and Reserva=:P3" : " and Reserva=:P4";
  TConsulta q(dados, sql);
  const QString texto = cStat > 0 ? QString("%1 - %2").arg(cStat).arg(motivo.trimmed()) : motivo.trimmed();
  q.SetParametro(0, texto);
  q.SetParametro(1, id);
  q.SetParametro(2, recibo.trimmed().isEmpty() ? QString("") : recibo.trimmed());
  int i = 3;
  if (!chave.isEmpty()) q.SetParametro(i++, chave);
  if (!reserva.isEmpty()) q.SetParametro(i, reserva);
  return q.Executar() == 1;
}

QString RecusaDaLinha(int status, bool enviada, const QString& recibo, const QString& descStatus) {
  if (enviada || !recibo.trimmed().isEmpty()) return {};
  const QString texto = descStatus.trimmed();
  if (status == 217) return texto.isEmpty() ? QStringLiteral("217") : texto;
  // The refusal's code first: "694 - Rejeição: ...".
  static const QRegularExpression codigo(QStringLiteral("^\\d+ - "));
  if (status == 1 && codigo.match(texto).hasMatch()) return texto;
  return {};
}

bool ReivindicarReenvio(TDados& dados, int id) {
  // The resend is a batch of its own: the first batch's receipt says
  // nothing of it (its refusal must never settle a note the second batch
  // may have had authorised), so it goes, and the resend records its own.
  TConsulta q(dados, "update VendaNfe set Status=1, descStatus=:P0, Enviada=1, Recibo=null, EnviadaEm=" +
                         AgoraNoServidor(dados.Motor()) + " where id=:P1 and Status=217");
  q.SetParametro(0, QStringLiteral("Em digitação"));
  q.SetParametro(1, id);
  return q.Executar() == 1;
}

void DevolverNaoRecebida(TDados& dados, int id, const QString& motivo) {
  // Still marked as sent: only a definite refusal lets its number go.
  TConsulta q(dados, "update VendaNfe set Status=217, descStatus=:P0 where id=:P1 and Status=1");
  q.SetParametro(0, motivo);
  q.SetParametro(1, id);
  q.Executar();
}

bool MarcarNumeroInutilizado(TDados& dados, int id, const QString& motivo, const QString& chave) {
  TConsulta q(dados, QString("update VendaNfe set Status=102, descStatus=:P0, Enviada=0, Reserva=null, Recibo=null "
                             "where id=:P1 and ") +
                         (chave.isEmpty() ? "" : "chaveNfe=:P2 and ") + kNaoResolvida);
  q.SetParametro(0, motivo);
  q.SetParametro(1, id);
  if (!chave.isEmpty()) q.SetParametro(2, chave);
  return q.Executar() == 1;
}

namespace {

// The note of a row as its notice keeps it.
struct TLinhaDoAviso {
  int id = 0;
  QString estacao, cnpjEmitente, ambiente, chave, cliente;
  int numero = 0;
  double valor = 0;
  QString conta;  // the system account it was sent under (empty: older versions)
};

// The outcome as the person is told it: an answer kept with its code in
// the text (a refusal at 1, "694 - Rejeição: ..."; a voided number at 102,
// "206 - Rejeição: ...") is named by that code.
void NomearDesfecho(TNotaNomeada& nota) {
  static const QRegularExpression codigo(QStringLiteral("^(\\d+) - (.*)$"));
  if (const QRegularExpressionMatch m = codigo.match(nota.descricao.trimmed()); m.hasMatch()) {
    nota.status = m.captured(1).toInt();
    nota.descricao = m.captured(2);
  }
}

// Now in the state of the issuer of that CNPJ.
QDateTime AgoraNoEstadoDoCnpj(TDados& dados, const QString& cnpjEmitente) {
  TConsulta q(dados, "select Codigo from Emitente where Cnpj=:P0");
  q.SetParametro(0, cnpjEmitente);
  q.Abrir();
  return AgoraNoEstado(dados, q.Vazia() ? 0 : q.Inteiro("Codigo"));
}

// Kept for the copy that sent it, unless (`contadoAqui`) `quem` told it
// on the screen to a person of that copy, or of that copy's computer after
// that copy ended. Settled without a word by that copy itself (its check
// before a send, its second look), it is kept all the same: the question or
// message that tells it there claims and clears it, and a sale screen that
// holds the note tells it itself. A later outcome of the same note replaces
// the earlier one.
void GravarAviso(TDados& dados, const TLinhaDoAviso& l, int status, const QString& descricao, const QString& quem,
                 bool contadoAqui) {
  if (l.estacao.isEmpty() || l.chave.size() != 44) return;
  if (contadoAqui && (l.estacao == quem || CopiaEncerrada(l.estacao, quem))) return;
  TConsulta antes(dados, "delete from DesfechoParaAvisar where Estacao=:P0 and chaveNfe=:P1");
  antes.SetParametro(0, l.estacao);
  antes.SetParametro(1, l.chave);
  antes.Executar();
  TConsulta q(dados,
              "insert into DesfechoParaAvisar (Estacao, CnpjEmitente, ambiente, numNota, chaveNfe, Cliente, Valor, "
              "Status, descStatus, IdVenda, AnotadoEm, Conta) values (:P0, :P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8, "
              ":P9, :P10, :P11)");
  const QVariant v[] = {l.estacao, l.cnpjEmitente, l.ambiente,        l.numero, l.chave,
                        l.cliente, l.valor,        status,            descricao,         l.id,
                        AgoraNoEstadoDoCnpj(dados, l.cnpjEmitente),
                        l.conta.isEmpty() ? QVariant() : QVariant(l.conta)};
  for (int i = 0; i < 12; ++i) q.SetParametro(i, v[i]);
  q.Executar();
}

TLinhaDoAviso LinhaDoAviso(const TConsulta& q) {
  return {q.Inteiro("id"),           q.Texto("Estacao").trimmed(), q.Texto("CnpjEmitente").trimmed(),
          q.Texto("ambiente").trimmed(), q.Texto("chaveNfe").trimmed(), q.Texto("Cliente").trimmed(),
          q.Inteiro("numNota"),      q.Real("Valor"),                q.Texto("Conta").trimmed()};
}

const char* const kColunasDoAviso = "id, Estacao, CnpjEmitente, ambiente, chaveNfe, Cliente, numNota, Valor, Conta";

}  // namespace

int MarcarNumerosInutilizados(TDados& dados, const TNumerosInutilizados& n) {
  const QString serie = SerieDaNota(n.serie);
  int marcados = 0;
  TConsulta linha(dados, QString("select %1, Status, Enviada from VendaNfe where CnpjEmitente=:P0 and ambiente=:P1 "
                                 "and modelo=:P2 and serie=:P3 and numNota=:P4 and Duplicata=0")
                             .arg(kColunasDoAviso));
  // The number's row becomes what a voided number's row is, whatever note
  // it held: no value, no customer, the all-zero key, dated by the voiding.
  TConsulta marcar(dados, QString("update VendaNfe set Status=102, descStatus=:P0, Protocolo=:P1, Cliente=:P2, "
                                   "Usuario=:P3, Reserva=null, Enviada=0, Recibo=null, Valor=0, cpfCNPJ=:P4, "
                                   "chaveNfe=:P5, dtEmissao=coalesce(:P6, dtEmissao) where id=:P7 and ") +
                               kNaoResolvida);
  TConsulta inserir(dados,
                    "insert into VendaNfe (numNota, dtEmissao, Cliente, cpfCNPJ, Status, descStatus, chaveNfe, Valor, "
                    "Usuario, Protocolo, ambiente, modelo, serie, CnpjEmitente, Enviada, Duplicata) values (:P0, :P1, "
                    ":P2, :P3, :P4, :P5, :P6, :P7, :P8, :P9, :P10, :P11, :P12, :P13, :P14, :P15)");
  for (int numero = n.inicial; numero <= n.final_; ++numero) {
    const QVariant l[] = {n.cnpjEmitente, n.ambiente, n.modelo, serie, numero};
    for (int i = 0; i < 5; ++i) linha.SetParametro(i, l[i]);
    linha.Abrir();
    if (!linha.Vazia()) {
      // The number's own row: a number taken or released becomes voided, and
      // so does a note stored, sent with its answer unknown or not received
      // (217): the authority voids no number that a note of it uses (241),
      // so none holds this one, and none will (206). A note it settled
      // (authorised, denied, cancelled) is left as it is.
      const QVariant m[] = {n.motivo,                   n.protocolo,
                            QStringLiteral("INUTILIZAÇÃO DE NÚMERO"), n.usuario,
                            n.cnpjEmitente,             QString(44, QLatin1Char('0')),
                            n.recebimento.isValid() ? QVariant(n.recebimento) : QVariant(), linha.Inteiro("id")};
      for (int i = 0; i < 8; ++i) marcar.SetParametro(i, m[i]);
      const int marcado = marcar.Executar();
      marcados += marcado;
      // A note sent with its answer unknown was not authorised: the
      // computer that sent it is told.
      if (marcado == 1 && linha.Inteiro("Enviada") != 0)
        GravarAviso(dados, LinhaDoAviso(linha), 102, n.motivo, n.estacao, true);
      continue;
    }
    const QVariant v[] = {numero,
                          n.recebimento,
                          QStringLiteral("INUTILIZAÇÃO DE NÚMERO"),
                          n.cnpjEmitente,
                          102,
                          n.motivo,
                          QString(44, QLatin1Char('0')),
                          0,
                          n.usuario,
                          n.protocolo,
                          n.ambiente.left(1),
                          n.modelo,
                          serie,
                          n.cnpjEmitente,
                          0,
                          0};
    for (int i = 0; i < 16; ++i) inserir.SetParametro(i, v[i]);
    marcados += inserir.Executar();
  }
  return marcados;
}

int LiberarNotasNaoEnviadas(TDados& dados, const QString& cnpjEmitente, const QString& estacao) {
  const QString dela = "CnpjEmitente=:P0 and Estacao=:P1 and (Status=0 or Status=1) and Enviada=0";
  dados.IniciarTransacao();
  try {
    TConsulta itens(dados, "delete from ItensVendaNfe where IdVenda in (select id from VendaNfe where " + dela + ")");
    itens.SetParametro(0, cnpjEmitente);
    itens.SetParametro(1, estacao);
    itens.Executar();
    // Parameters are bound in the order they appear.
    TConsulta q(dados, "update VendaNfe set Status=0, descStatus=:P0, chaveNfe=null, Cliente=null, cpfCNPJ=null, "
                       "Valor=null, Reserva=null where " + QString(dela).replace(":P1", ":P2").replace(":P0", ":P1"));
    q.SetParametro(0, QStringLiteral("Número reservado"));
    q.SetParametro(1, cnpjEmitente);
    q.SetParametro(2, estacao);
    const int n = q.Executar();
    dados.Confirmar();
    return n;
  } catch (...) {
    dados.Desfazer();
    throw;
  }
}

bool LiberarNumero(TDados& dados, int id) {
  // A row whose note may have reached the authority (sent, or holding a
  // receipt) is never released, whatever one query answered; a refused
  // note (1 or, as older versions left it, 217) is not held there.
  const QString livre =
      "id=:P0 and (Status=0 or Status=1 or Status=217) and Enviada=0 and (Recibo is null or Recibo='')";
  dados.IniciarTransacao();
  try {
    TConsulta itens(dados, "delete from ItensVendaNfe where IdVenda in (select id from VendaNfe where " + livre + ")");
    itens.SetParametro(0, id);
    itens.Executar();
    TConsulta q(dados, "update VendaNfe set Status=0, descStatus=:P0, chaveNfe=null, Cliente=null, cpfCNPJ=null, "
                       "Valor=null, Reserva=null, Estacao=null, Enviada=0, Protocolo=null where " +
                           QString(livre).replace(":P0", ":P1"));
    q.SetParametro(0, QStringLiteral("Número liberado"));
    q.SetParametro(1, id);
    const bool liberado = q.Executar() == 1;
    dados.Confirmar();
    return liberado;
  } catch (...) {
    dados.Desfazer();
    throw;
  }
}

QString NomeDaNota(const TNotaNomeada& nota) {
  const QLocale br(QLocale::Portuguese, QLocale::Brazil);
  QString nome = QString::fromUtf8("NF-e nº ") + QString::number(nota.numero).rightJustified(9, '0');
  if (!nota.cliente.trimmed().isEmpty()) nome += " - " + nota.cliente.trimmed();
  return nome + " - R$ " + br.toString(nota.valor, 'f', 2);
}

QString NomeEDesfechoDaNota(const TNotaNomeada& nota) {
  const QString descricao = nota.descricao.trimmed();
  return NomeDaNota(nota) + ": " + QString::number(nota.status) + (descricao.isEmpty() ? "" : " - " + descricao);
}

QString LinhasDasNotas(const std::vector<TNotaNomeada>& notas) {
  QStringList linhas;
  for (const TNotaNomeada& n : notas) linhas << NomeEDesfechoDaNota(n);
  return linhas.join('\n');
}

QString AvisoNaoDigitarDeNovo() {
  return QStringLiteral("Confira a relação de notas antes de digitar qualquer destas vendas novamente.");
}

std::vector<TNotaNomeada> NotasSemDesfechoDaEstacao(TDados& dados, const QString& cnpjEmitente,
                                                    const QString& ambiente, const QString& estacao) {
  TConsulta q(dados, QString("select id, numNota, Cliente, Valor, Status, descStatus, chaveNfe, Estacao from VendaNfe "
                             "where CnpjEmitente=:P0 and ambiente=:P1 and Enviada=1 and (Status=1 or Status=11 or "
                             "Status=103 or Status=104 or Status=105 or Status=217) and ") +
                         kDaMaquina + " order by numNota desc");
  AbrirDaMaquina(q, cnpjEmitente, ambiente, estacao);
  std::vector<TNotaNomeada> notas;
  for (q.Primeiro(); !q.Eof(); q.Proximo()) {
    const QString dela = q.Texto("Estacao");
    if (dela != estacao && !CopiaEncerrada(dela, estacao)) continue;
    notas.push_back({q.Inteiro("id"), q.Inteiro("numNota"), q.Texto("Cliente"), q.Real("Valor"), q.Inteiro("Status"),
                     q.Texto("descStatus"), q.Texto("chaveNfe").trimmed(), dela.trimmed()});
  }
  return notas;
}

bool EnvioEmProcesso(TDados& dados, int id) {
  TConsulta q(dados, "select " + EmProcesso(dados, kCarenciaEnvioSegundos) +
                         " as EmProcesso from VendaNfe where id=:P0 and (Recibo is null or Recibo='')");
  q.SetParametro(0, id);
  q.Abrir();
  return !q.Vazia() && q.Inteiro("EmProcesso") == 1;
}

bool MesmoComputador(const QString& estacao, const QString& outra) {
  if (MaquinaDaEstacao(estacao).compare(MaquinaDaEstacao(outra), Qt::CaseInsensitive) != 0) return false;
  const QStringList a = estacao.section('#', 1).split('.'), b = outra.section('#', 1).split('.');
  return a.size() != 4 || b.size() != 4 || a[0] == b[0] || (IdDesteComputador(a[0]) && IdDesteComputador(b[0]));
}

void AnotarDesfechoParaQuemEnviou(TDados& dados, int id, const QString& estacao, bool contadoAqui) {
  TConsulta linha(dados, QString("select %1, Status, descStatus, Enviada, Recibo from VendaNfe where id=:P0")
                             .arg(kColunasDoAviso));
  linha.SetParametro(0, id);
  linha.Abrir();
  if (linha.Vazia()) return;
  // Only an outcome: not a row still sent with its answer unknown, nor one
  // said not held (217, which the resend settles), nor a free number.
  const int status = linha.Inteiro("Status");
  const bool enviada = linha.Inteiro("Enviada") != 0;
  const QString descricao = linha.Texto("descStatus").trimmed();
  if (status == 0 || (enviada && (status == 1 || status == 11 || status == 103 || status == 104 || status == 105 ||
                                  status == 217)))
    return;
  if (status == 1 && RecusaDaLinha(status, enviada, linha.Texto("Recibo"), descricao).isEmpty()) return;
  GravarAviso(dados, LinhaDoAviso(linha), status, descricao, estacao, contadoAqui);
}

bool DesfechoJaDado(int status) { return status == 102 || RespostaFinal(status); }

namespace {

// The notice's account is this copy's (or unknown: kept by an older version).
bool DaContaAtual(const QString& conta) { return conta.trimmed().isEmpty() || conta.trimmed() == ContaAtual(); }

}  // namespace

std::vector<TNotaNomeada> DesfechosParaAvisar(TDados& dados, const QString& cnpjEmitente, const QString& ambiente,
                                              const QString& estacao) {
  TConsulta q(dados, QString("select IdVenda, numNota, Cliente, Valor, Status, descStatus, chaveNfe, Estacao, Conta "
                             "from DesfechoParaAvisar where CnpjEmitente=:P0 and ambiente=:P1 and ") +
                         kDaMaquina + " order by numNota desc, id desc");
  AbrirDaMaquina(q, cnpjEmitente, ambiente, estacao);
  std::vector<TNotaNomeada> notas;
  for (q.Primeiro(); !q.Eof(); q.Proximo()) {
    const QString dela = q.Texto("Estacao").trimmed();
    if (dela != estacao && (!CopiaEncerrada(dela, estacao) || !DaContaAtual(q.Texto("Conta")))) continue;
    TNotaNomeada n{q.Inteiro("IdVenda"), q.Inteiro("numNota"),       q.Texto("Cliente"),         q.Real("Valor"),
                   q.Inteiro("Status"),  q.Texto("descStatus"),      q.Texto("chaveNfe").trimmed(),
                   q.Texto("Estacao").trimmed()};
    NomearDesfecho(n);
    notas.push_back(n);
  }
  return notas;
}

TAvisoDaNota TomarAviso(TDados& dados, const TNotaNomeada& nota, const QString& estacao, bool todoOComputador) {
  if (nota.estacao.isEmpty() || nota.chave.isEmpty()) return TAvisoDaNota::Alheio;
  const bool daqui = nota.estacao == estacao ||
                     (todoOComputador ? MesmoComputador(nota.estacao, estacao) : CopiaEncerrada(nota.estacao, estacao));
  if (!daqui) return TAvisoDaNota::Alheio;
  TConsulta ler(dados, "select Conta, AvisandoPor from DesfechoParaAvisar where Estacao=:P0 and chaveNfe=:P1");
  // One statement takes it, only from nobody or from the copy read as
  // telling it: of two copies that try at once, one changes the row.
  TConsulta tomar(dados, "update DesfechoParaAvisar set AvisandoPor=:P0 where Estacao=:P1 and chaveNfe=:P2 and "
                         "coalesce(AvisandoPor,'')=:P3");
  for (int tentativa = 0; tentativa < 3; ++tentativa) {
    ler.SetParametro(0, nota.estacao);
    ler.SetParametro(1, nota.chave);
    ler.Abrir();
    // Nothing kept for this person: an outcome that leaves no notice, or
    // told at another computer.
    if (ler.Vazia()) return TAvisoDaNota::Alheio;
    // Kept for the person of another account of this computer.
    if (!DaContaAtual(ler.Texto("Conta"))) return TAvisoDaNota::Alheio;
    const QString quem = ler.Texto("AvisandoPor").trimmed();
    if (quem == estacao) {
      // Told here already; clearing it failed then (the database away).
      MarcarDesfechosAvisados(dados, {nota}, estacao);
      return TAvisoDaNota::JaContado;
    }
    // Shown by another copy now: its question or message is open, or its
    // person has just answered it.
    if (!quem.isEmpty() && CopiaEmExecucao(quem)) return TAvisoDaNota::JaContado;
    // Nobody, or a copy that ended with it on the screen: taken here.
    tomar.SetParametro(0, estacao);
    tomar.SetParametro(1, nota.estacao);
    tomar.SetParametro(2, nota.chave);
    tomar.SetParametro(3, quem.isEmpty() ? QString("") : quem);
    if (tomar.Executar() == 1) return TAvisoDaNota::Tomado;
  }
  return TAvisoDaNota::JaContado;
}

std::vector<TNotaNomeada> TomarAvisos(TDados& dados, const std::vector<TNotaNomeada>& notas, const QString& estacao) {
  std::vector<TNotaNomeada> tomadas;
  for (const TNotaNomeada& n : notas)
    if (TomarAviso(dados, n, estacao, false) == TAvisoDaNota::Tomado) tomadas.push_back(n);
  return tomadas;
}

void MarcarDesfechosAvisados(TDados& dados, const std::vector<TNotaNomeada>& notas, const QString& estacao) {
  TConsulta q(dados, "delete from DesfechoParaAvisar where Estacao=:P0 and chaveNfe=:P1 and AvisandoPor=:P2");
  for (const TNotaNomeada& n : notas) {
    if (n.estacao.isEmpty() || n.chave.isEmpty()) continue;
    q.SetParametro(0, n.estacao);
    q.SetParametro(1, n.chave);
    q.SetParametro(2, estacao);
    q.Executar();
  }
}

namespace {
std::vector<const TNotasDaTela*>& TelasComNotas() {
  static std::vector<const TNotasDaTela*> telas;
  return telas;
}
}  // namespace

TNotasDaTela::TNotasDaTela(std::function<QStringList()> chaves) : FChaves(std::move(chaves)) {
  TelasComNotas().push_back(this);
}

TNotasDaTela::~TNotasDaTela() { std::erase(TelasComNotas(), this); }

QStringList TNotasDaTela::Retidas() {
  QStringList r;
  for (const TNotasDaTela* t : TelasComNotas())
    if (t->FChaves)
      for (const QString& c : t->FChaves())
        if (!c.trimmed().isEmpty()) r << c.trimmed();
  return r;
}

void MarcarDesfechoAvisadoNaTela(TDados& dados, const QString& chave) {
  if (chave.trimmed().isEmpty()) return;
  TConsulta q(dados, "delete from DesfechoParaAvisar where chaveNfe=:P0");
  q.SetParametro(0, chave.trimmed());
  q.Executar();
}

namespace {

// Authorised with its proof missing (a status written without the protocol
// by an earlier version): settled by the query like a pending row.
const char* const kSemProtocolo = "((Status=100 or Status=150) and (Protocolo is null or Protocolo=''))";

// The component's collection holds only the stored signed note of `chave`
// (`arquivo`, else the file of its month folder); empty when there is none.
bool CarregarNotaGuardada(TDados& dados, TVIZuNFe& nfe, const QString& chave, const QString& ambiente,
                          const QDate& emissao, const QString& arquivo = {}) {
  TNotasFiscais& notas = nfe.NotasFiscais();
  notas.Clear();
  QString caminho = arquivo.isEmpty() ? QString() : AcharSemCaixa(arquivo);
  if (caminho.isEmpty() || !QFileInfo(caminho).isFile()) {
    const QString nome = chave + "-nfe.xml";
    const QDate mes = MesDoXmlNota(dados, ambiente, nome, {emissao, MesDaChaveNota(chave)});
    if (!mes.isValid()) return false;
    caminho = AcharSemCaixa(RetornaPastaXml(dados, ambiente, mes) + nome);
  }
  notas.LoadFromFile(caminho.toStdString());
  return notas.Count() > 0;
}

}  // namespace

const TNFeConsulta& ConsultarNotaGuardada(TDados& dados, TVIZuNFe& nfe, const QString& chave, const QString& ambiente,
                                          const QDate& emissao) {
  // With the signed note loaded, an authorisation is filed with it as the
  // authorised XML (nfeProc), as the send itself would have.
  if (CarregarNotaGuardada(dados, nfe, chave, ambiente, emissao)) {
    nfe.Consultar();
  } else {
    nfe.Consultar(chave.toStdString());
  }
  return nfe.WebServices().Consulta();
}

TReciboLido LerReciboDaNota(TDados& dados, TVIZuNFe& nfe, int id, const QString& chave, const QString& recibo,
                            const QString& ambiente, const QDate& emissao, const QString& arquivo) {
  TReciboLido r;
  if (recibo.trimmed().isEmpty()) return r;
  TNFeRecibo& rec = nfe.WebServices().Recibo();
  rec.Clear();
  // Asked where the batch went: the service of the note's own emission
  // form, as its key says.
  rec.SetRecibo(recibo.trimmed().toStdString(), FormaEmissaoDaChave(chave.toStdString()));
  rec.Executar();
  const TRetConsReciDFe& ret = rec.NFeRetorno();
  if (ret.cStat == 0 || ret.cStat == 105 || ServicoIndisponivel(ret.cStat)) {
    // Still processing, or no answer to read: asked again later.
    r.leitura = TLeituraRecibo::EmProcesso;
    r.falha = QString("%1 - %2").arg(ret.cStat).arg(QString::fromStdString(ret.xMotivo));
    return r;
  }
  r.leitura = TLeituraRecibo::SemDesfecho;
  if (ret.cStat != 104) return r;
  r.respondeu = true;
  const TRespostaDoRecibo nota = RespostaDaNotaNoRecibo(ret, chave);
  r.cStat = nota.cStat;
  r.motivo = nota.motivo;
  switch (DestinoDaResposta(nota.cStat)) {
    case TDestinoNota::NumeroInutilizado:
      // Its number is voided at the authority: no note of it is held, nor
      // ever will be.
      r.leitura = TLeituraRecibo::Inutilizada;
      r.mudou = MarcarNumeroInutilizado(dados, id, QString::number(nota.cStat) + " - " + nota.motivo, chave);
      return r;
    case TDestinoNota::Recusada:
      // Refused: the authority holds nothing of this send; the row is a
      // refused note, for the same number, and says why.
      r.leitura = TLeituraRecibo::Recusada;
      r.mudou = MarcarRecusada(dados, id, chave, nota.cStat, nota.motivo, recibo.trimmed());
      return r;
    case TDestinoNota::Autorizada:
    case TDestinoNota::Denegada:
      break;
    default:
      return r;
  }
  // Authorised or denied: the authority's final word on the note, whatever
  // its protocol base says a moment later. The receipt's protocol joins the
  // stored signed note (its digest checked) and the whole is stored as the
  // authorised document, as the batch's own follow-up stores it.
  for (int k = 0; k < ret.ProtDFe.Count(); ++k) {
    const auto* p = ret.ProtDFe.Items(k);
    if (QString::fromStdString(p->chDFe) != chave) continue;
    r.protocolo = QString::fromStdString(p->nProt);
    r.digest = QString::fromStdString(p->digVal);
  }
  if (CarregarNotaGuardada(dados, nfe, chave, ambiente, emissao, arquivo)) {
    r.documento = rec.AplicarProtocolos() > 0;
  }
  r.leitura = TLeituraRecibo::Assentada;
  TConsulta q(dados, QString("update VendaNfe set Status=:P0, descStatus=:P1, Protocolo=:P2, DigestValue=:P3 where "
                             "id=:P4 and chaveNfe=:P5 and (") +
                         kNaoResolvida + " or " + kSemProtocolo + ")");
  q.SetParametro(0, r.cStat);
  q.SetParametro(1, r.motivo.left(50));
  q.SetParametro(2, r.protocolo);
  q.SetParametro(3, r.digest);
  q.SetParametro(4, id);
  q.SetParametro(5, chave);
  r.mudou = q.Executar() == 1;
  return r;
}

namespace {



// How far back the recovery looks for authorisations without their proof:
// the rows that build left are recent, and older data carried over from
// another program must not be asked about at every emission.
constexpr int kSemProtocoloSegundos = 60 * 86400;

// One row: the batch's receipt first (while it is being processed, the
// protocol query may answer 217 for a note the authority will hold), then
// the protocol query of the stored note. The row changes only if nobody
// settled it meanwhile (the sending workstation may record its own answer
// at this very moment).
// `emProcesso`: the row was sent within the grace, so its batch may still be
// in process at the authority; a 217 of the query is then no answer yet.
TNotaSaneada SanearLinha(TDados& dados, TVIZuNFe& nfe, int id, const QString& chave, int status,
                         const QString& recibo, const QDate& emissao, const QString& ambiente, bool emProcesso) {
  TNotaSaneada r;
  const TReciboLido lido = LerReciboDaNota(dados, nfe, id, chave, recibo, ambiente, emissao);
  switch (lido.leitura) {
    case TLeituraRecibo::EmProcesso:
      r.falha = lido.falha;
      return r;
    case TLeituraRecibo::Assentada:
    case TLeituraRecibo::Recusada:
    case TLeituraRecibo::Inutilizada:
      // The receipt's answer stands: no protocol query follows to say less.
      r.cStat = lido.cStat;
      r.motivo = lido.motivo;
      r.protocolo = lido.protocolo;
      r.digest = lido.digest;
      r.mudou = lido.mudou;
      r.devolvida = lido.leitura == TLeituraRecibo::Recusada && lido.mudou;
      return r;
    case TLeituraRecibo::SemRecibo:
    case TLeituraRecibo::SemDesfecho:
      break;
  }
  const bool reciboRespondeu = lido.respondeu;
  const TNFeConsulta& c = ConsultarNotaGuardada(dados, nfe, chave, ambiente, emissao);
  r.cStat = c.cStat();
  r.motivo = QString::fromStdString(c.XMotivo());
  r.protocolo = QString::fromStdString(c.Protocolo());
  r.digest = QString::fromStdString(c.protNFe().digVal);
  if (!RespostaFinal(r.cStat) && r.cStat != 217) {
    r.falha = QString("%1 - %2").arg(r.cStat).arg(r.motivo);
    return r;
  }
  if (r.cStat == 217 && emProcesso && !reciboRespondeu) {
    // Not yet held is not "never held": a batch still in process is not
    // in the protocol base. The row stays pending and is asked again once
    // the grace has passed.
    r.falha = QString("%1 - %2 (o lote pode estar em processamento na SEFAZ; a nota será consultada de novo)")
                  .arg(r.cStat)
                  .arg(r.motivo);
    return r;
  }
  // A 217 keeps the row's mark of a send: the resend, not a release,
  // settles it. The answer is about this key: a row freed and taken by
  // another note meanwhile is not written.
  TConsulta q(dados,
              "update VendaNfe set Status=:P0, descStatus=:P1, Protocolo=:P2, DigestValue=:P3 where id=:P4 and "
              "Status=:P5 and chaveNfe=:P6");
  q.SetParametro(0, r.cStat);
  q.SetParametro(1, r.motivo);
  q.SetParametro(2, r.protocolo);
  q.SetParametro(3, r.digest);
  q.SetParametro(4, id);
  q.SetParametro(5, status);
  q.SetParametro(6, chave);
  r.mudou = q.Executar() == 1;
  return r;
}

}  // namespace

TNotaSaneada SanearNota(TDados& dados, TVIZuNFe& nfe, int id, const QString& chave, const QString& ambiente) {
  TConsulta linha(dados, QString("select id, chaveNfe, Status, dtEmissao, Recibo, ") +
                             EmProcesso(dados, kCarenciaEnvioSegundos) +
                             " as EmProcesso from VendaNfe where id=:P0 and (" + kPendente + " or " + kSemProtocolo +
                             ")");
  linha.SetParametro(0, id);
  linha.Abrir();
  if (linha.Vazia() || chave.size() != 44 || linha.Texto("chaveNfe").trimmed() != chave) return {};
  return SanearLinha(dados, nfe, id, chave, linha.Inteiro("Status"), linha.Texto("Recibo").trimmed(),
                     linha.DataHora("dtEmissao").date(), ambiente, linha.Inteiro("EmProcesso") == 1);
}

int SanearNotasPendentes(TDados& dados, TVIZuNFe& nfe, const QString& cnpjEmitente, const QString& ambiente,
                         int carenciaSegundos, QStringList* falhas, const std::function<void()>& preparar,
                         const QString& estacao, std::vector<TNotaNomeada>* saneadas) {
  // Both times on the server's clock: a workstation whose clock runs ahead
  // does not take another's send in progress for abandoned. A send within
  // the grace is read too when it is of this machine: the copy that made it
  // may have ended, and then nothing is still running.
  const QString limite = AgoraNoServidor(dados.Motor(), carenciaSegundos);
  TConsulta pendentes(dados, QString("select id, numNota, chaveNfe, Status, dtEmissao, Recibo, Cliente, Valor, "
                                     "Estacao, ") + EmProcesso(dados, carenciaSegundos) +
                                 " as EmProcesso, case when EnviadaEm<=" + limite +
                                 " then 1 else 0 end as Vencida from VendaNfe where "
                                 "CnpjEmitente=:P0 and ambiente=:P1 and (" +
                                 kPendente + " or (" + kSemProtocolo +
                                 " and EnviadaEm>=" + AgoraNoServidor(dados.Motor(), kSemProtocoloSegundos) +
                                 ")) and (EnviadaEm<=" + limite + " or " + kDaMaquina +
                                 ") and (SaneadaEm is null or SaneadaEm<=" + limite + ") order by numNota");
  AbrirDaMaquina(pendentes, cnpjEmitente, ambiente, estacao);
  std::vector<int> linhas;
  for (int i = 0; i < pendentes.Quantidade(); ++i) {
    pendentes.IrPara(i);
    if (pendentes.Inteiro("Vencida") == 1 || CopiaEncerrada(pendentes.Texto("Estacao"), estacao)) linhas.push_back(i);
  }
  if (linhas.empty()) return 0;
  if (preparar) preparar();
  // One workstation asks about a row, and not again within the grace
  // period: a real authority answers a flood of queries with 656.
  TConsulta tomar(dados, "update VendaNfe set SaneadaEm=" + AgoraNoServidor(dados.Motor()) +
                             " where id=:P0 and (SaneadaEm is null or SaneadaEm<=" +
                             AgoraNoServidor(dados.Motor(), carenciaSegundos) + ")");
  int mudadas = 0;
  for (const int linha : linhas) {
    pendentes.IrPara(linha);
    const QString chave = pendentes.Texto("chaveNfe").trimmed();
    if (chave.size() != 44) continue;
    const int id = pendentes.Inteiro("id");
    try {
      tomar.SetParametro(0, id);
      if (tomar.Executar() != 1) continue;
      const TNotaSaneada r = SanearLinha(dados, nfe, id, chave, pendentes.Inteiro("Status"),
                                         pendentes.Texto("Recibo").trimmed(), pendentes.DataHora("dtEmissao").date(),
                                         ambiente, pendentes.Inteiro("EmProcesso") == 1);
      if (!r.falha.isEmpty() && falhas) *falhas << chave + ": " + r.falha;
      if (!r.mudou) continue;
      AnotarDesfechoParaQuemEnviou(dados, id, estacao);
      ++mudadas;
      if (saneadas)
        saneadas->push_back({id, pendentes.Inteiro("numNota"), pendentes.Texto("Cliente"), pendentes.Real("Valor"),
                             r.cStat, r.motivo, chave, pendentes.Texto("Estacao").trimmed()});
    } catch (const std::exception& e) {
      if (falhas) *falhas << chave + ": " + QString::fromUtf8(e.what());
    }
  }
  nfe.NotasFiscais().Clear();
  return mudadas;
}

}  // namespace vizu
