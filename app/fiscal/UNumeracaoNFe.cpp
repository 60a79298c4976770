// Numbers taken in a write transaction, notes stored on their number's row,
// and the settling of notes whose answer never came.
#include "app/fiscal/UNumeracaoNFe.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <atomic>
#include <cerrno>

#include <signal.h>
#include <unistd.h>

#include "app/data/EVIZuDados.h"
#include "app/data/UDados.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/services/VIZuNFeConsulta.h"
#include "webservices/services/VIZuNFeWebServices.h"

namespace vizu {

namespace {

QString NovaReserva() {
  static std::atomic<int> contador{0};
  return SessaoAtual() + '-' + QString::number(++contador);
}

QDate MesDaChaveNota(const QString& chave) {
  if (chave.size() != 44) return {};
  bool ok1 = false, ok2 = false;
  const int ano = chave.mid(2, 2).toInt(&ok1), mes = chave.mid(4, 2).toInt(&ok2);
  if (!ok1 || !ok2 || mes < 1 || mes > 12) return {};
  return QDate(2000 + ano, mes, 1);
}

// Statuses whose answer settles the note for good.
bool Definitivo(int cStat) {
  for (int c : {100, 101, 110, 150, 151, 155, 205, 301, 302, 303})
    if (c == cStat) return true;
  return false;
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

// When the process started (clock ticks since boot), which tells it from a
// later process given the same id; "" when the system does not show it.
QString InicioDoProcesso(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray linha = f.readAll();
  // The fields after the program's name (which may hold spaces) start with
  // the third; the start time is the 22nd.
  const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
  return campos.size() > 19 ? QString::fromLatin1(campos[19]) : QString();
}

}  // namespace

const QString& InstanciaAtual() {
  static const QString instancia = [] {
    const qint64 pid = ::getpid();
    return IdDoBoot() + '.' + QString::number(pid) + '.' + InicioDoProcesso(pid);
  }();
  return instancia;
}

QString EstacaoDaCopia(const QString& maquina) { return maquina.toUpper() + '#' + InstanciaAtual(); }

QString MaquinaDaEstacao(const QString& estacao) { return estacao.section('#', 0, 0); }

bool CopiaEmExecucao(const QString& estacao) {
  const QString instancia = estacao.section('#', 1);
  if (instancia.isEmpty()) return false;  // a program of before, one per machine
  const QStringList partes = instancia.split('.');
  bool ok = false;
  const qint64 pid = partes.size() == 3 ? partes[1].toLongLong(&ok) : 0;
  if (!ok || pid <= 0) return true;  // not a name this program writes: left alone
  if (partes[0] != IdDoBoot()) return false;  // the machine started again since
  // Another user's process answers EPERM: it runs.
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  const QString inicio = InicioDoProcesso(pid);
  // A process table hidden from other users cannot tell: it runs.
  return inicio.isEmpty() || inicio == partes[2];
}

QString SerieDaNota(int serie) { return QString::number(serie).rightJustified(3, '0'); }

TNotaReservada ReservarNumeroNota(TDados& dados, const TNumeracaoNota& n) {
  const QString serie = SerieDaNota(n.serie);
  const QString maquina = MaquinaDaEstacao(n.estacao);
  TNotaReservada nota;
  nota.reserva = NovaReserva();
  // Numbers taken and never stored that nobody alive holds: released ones,
  // this workstation's own that its screens gave back, and those of copies
  // of the program on this machine that ended or died. A plain read: the
  // claim below takes a row only as it was read.
  TConsulta livres(dados,
                   "select id, numNota, Reserva, Estacao from VendaNfe where CnpjEmitente=:P0 and ambiente=:P1 and "
                   "modelo=:P2 and serie=:P3 and Duplicata=0 and Status=0 and Enviada=0 and (Estacao is null or "
                   "Estacao='' or Estacao=:P4 or Estacao=:P5 or Estacao like :P6) order by numNota");
  const QVariant v[] = {n.cnpjEmitente, n.ambiente, n.modelo, serie, n.estacao, maquina, maquina + "#%"};
  for (int i = 0; i < 7; ++i) livres.SetParametro(i, v[i]);
  livres.Abrir();
  auto livre = [&](const QString& estacao, const QString& reserva) {
    if (estacao.isEmpty()) return true;
    if (estacao == n.estacao) return reserva.isEmpty() || !reserva.startsWith(SessaoAtual());
    if (MaquinaDaEstacao(estacao).compare(maquina, Qt::CaseInsensitive) != 0) return false;
    return !CopiaEmExecucao(estacao);
  };

  dados.IniciarTransacao();
  try {
    TConsulta tomar(dados,
                    "update VendaNfe set Reserva=:P0, Estacao=:P1, dtEmissao=:P2 where id=:P3 and Status=0 and "
                    "Enviada=0 and coalesce(Reserva,'')=:P4 and coalesce(Estacao,'')=:P5");
    for (livres.Primeiro(); !livres.Eof(); livres.Proximo()) {
      // An empty text, not NULL: the comparisons are with coalesce(...,'').
      const QString reserva = livres.Texto("Reserva"), estacao = livres.Texto("Estacao");
      if (!livre(estacao, reserva)) continue;
      const QVariant t[] = {nota.reserva, n.estacao, QDateTime::currentDateTime(), livres.Inteiro("id"),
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
      const QVariant r[] = {numero,     QDateTime::currentDateTime(), QString(),  0,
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
              "EnviadaEm=:P13 where id=:P14 and Reserva=:P15 and Enviada=0 and (Status=0 or Status=1)");
  const QVariant v[] = {1,
                        QStringLiteral("Em digitação"),
                        l.chave,
                        l.cliente,
                        l.cpfCnpj,
                        l.valor,
                        l.usuario,
                        l.cfop.isEmpty() ? QVariant() : QVariant(l.cfop),
                        l.emissao.isValid() ? l.emissao : QDate::currentDate(),
                        QString(),
                        QString(),
                        n.estacao,
                        1,
                        QDateTime::currentDateTime(),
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
  TConsulta q(dados, "update VendaNfe set Enviada=0 where id=:P0 and Status=1");
  q.SetParametro(0, id);
  q.Executar();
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
  const QString livre = "id=:P0 and (Status=0 or Status=217)";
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

int SanearNotasPendentes(TDados& dados, TVIZuNFe& nfe, const QString& cnpjEmitente, const QString& ambiente,
                         int carenciaSegundos, QStringList* falhas, const std::function<void()>& preparar) {
  TConsulta pendentes(dados,
                      "select id, chaveNfe, Status, dtEmissao from VendaNfe where CnpjEmitente=:P0 and ambiente=:P1 "
                      "and Enviada=1 and (Status=1 or Status=11 or Status=103 or Status=105) and EnviadaEm<=:P2 "
                      "order by numNota");
  pendentes.SetParametro(0, cnpjEmitente);
  pendentes.SetParametro(1, ambiente);
  pendentes.SetParametro(2, QDateTime::currentDateTime().addSecs(-carenciaSegundos));
  pendentes.Abrir();
  if (pendentes.Vazia()) return 0;
  if (preparar) preparar();
  int mudadas = 0;
  for (pendentes.Primeiro(); !pendentes.Eof(); pendentes.Proximo()) {
    const QString chave = pendentes.Texto("chaveNfe").trimmed();
    if (chave.size() != 44) continue;
    try {
      // With the signed note loaded, an authorisation is filed with it as
      // the authorised XML.
      TNotasFiscais& notas = nfe.NotasFiscais();
      notas.Clear();
      const QString arquivo = chave + "-nfe.xml";
      const QDate mes = MesDoXmlNota(dados, ambiente, arquivo,
                                     {pendentes.DataHora("dtEmissao").date(), MesDaChaveNota(chave)});
      if (mes.isValid()) {
        notas.LoadFromFile(AcharSemCaixa(RetornaPastaXml(dados, ambiente, mes) + arquivo).toStdString());
        nfe.Consultar();
      } else {
        nfe.Consultar(chave.toStdString());
      }
      const TNFeConsulta& c = nfe.WebServices().Consulta();
      const int cStat = c.cStat();
      if (!Definitivo(cStat) && cStat != 217) {
        if (falhas) *falhas << QString("%1: %2 - %3").arg(chave).arg(cStat).arg(QString::fromStdString(c.XMotivo()));
        continue;
      }
      // Only if nobody settled the row meanwhile (the sending workstation
      // may record its own answer at this very moment).
      TConsulta q(dados,
                  "update VendaNfe set Status=:P0, descStatus=:P1, Protocolo=:P2, DigestValue=:P3 where id=:P4 and "
                  "Status=:P5");
      q.SetParametro(0, cStat);
      q.SetParametro(1, QString::fromStdString(c.XMotivo()));
      q.SetParametro(2, QString::fromStdString(c.Protocolo()));
      q.SetParametro(3, QString::fromStdString(c.protNFe().digVal));
      q.SetParametro(4, pendentes.Inteiro("id"));
      q.SetParametro(5, pendentes.Inteiro("Status"));
      mudadas += q.Executar();
    } catch (const std::exception& e) {
      if (falhas) *falhas << chave + ": " + QString::fromUtf8(e.what());
    }
  }
  nfe.NotasFiscais().Clear();
  return mudadas;
}

}  // namespace vizu
