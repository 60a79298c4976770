// Answers kept while the database is away: one group per access key in an
// INI file beside the connection settings, written whole on every change.
#include "app/fiscal/URespostasGuardadas.h"

#include <QSettings>
#include <QVariant>
#include <QThread>

#include <algorithm>
#include <vector>

#include "app/data/UDados.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/fiscal/UNumeracaoNFe.h"

namespace vizu {

namespace {

QString Arquivo(TDados& dados) {
  const std::string raiz = dados.Raiz();
  return QString::fromStdString(raiz) + (raiz.empty() || raiz.back() == '/' ? "" : "/") +
         "RespostasPendentes.ini";
}

void Guardar(TDados& dados, const TRespostaGuardada& r, const TQuemSoube& quem) {
  QSettings f(Arquivo(dados), QSettings::IniFormat);
  f.beginGroup(r.chave);
  f.setValue("cStat", r.cStat);
  f.setValue("motivo", r.motivo);
  f.setValue("protocolo", r.protocolo);
  f.setValue("usuario", r.usuario);
  f.setValue("digest", r.digest);
  f.setValue("ambiente", r.ambiente);
  f.setValue("estacao", quem.estacao);
  f.setValue("contadoAqui", quem.contadoAqui);
  f.endGroup();
  f.sync();
}

void Esquecer(TDados& dados, const QString& chave) {
  QSettings f(Arquivo(dados), QSettings::IniFormat);
  f.remove(chave);
  f.sync();
}

enum class TEscrita { Escrita, NaoSeAplica, Falhou };

// The answer goes only on the row it belongs to: the key in the answer's
// environment, still waiting for it (sent with no answer, or said not
// received). A row that moved on meanwhile (cancelled, voided, settled by
// the protocol query) keeps what it says now. An answer kept by a program
// of before names no environment: the key and the waiting state decide.
TEscrita Escrever(TDados& dados, const TRespostaGuardada& r, const TQuemSoube& quem) {
  // The answer and the notice of it are written together.
  const bool transacao = !quem.estacao.isEmpty() && !dados.EmTransacao();
  try {
    // The row is signed by whoever is logged in.
    const QString nome =
        dados.QUsuarios.Eof() || dados.QUsuarios.Vazia() ? r.usuario : dados.QUsuarios.Texto("nome");
    const QString doAmbiente = r.ambiente.trimmed().isEmpty() ? QString() : QStringLiteral(" and ambiente=:P6");
    const QString esperando =
        " and (Status=217 or (Enviada=1 and (Status=1 or Status=11 or Status=103 or Status=104 or Status=105)))";
    if (transacao) dados.IniciarTransacao();
    // The rows waiting for it, read first: each gets the notice once written.
    std::vector<int> linhas;
    if (!quem.estacao.isEmpty()) {
      TConsulta l(dados, "select id from VendaNfe where chaveNfe=:P0" + QString(doAmbiente).replace(":P6", ":P1") +
                             esperando);
      l.SetParametro(0, r.chave);
      if (!doAmbiente.isEmpty()) l.SetParametro(1, r.ambiente.trimmed());
      l.Abrir();
      for (l.Primeiro(); !l.Eof(); l.Proximo()) linhas.push_back(l.Inteiro("id"));
    }
    TConsulta q(dados,
                "update VendaNfe set Status=:P0, descStatus=:P1, Protocolo=:P2, Usuario=:P3, DigestValue=:P4 where "
                "chaveNfe=:P5" + doAmbiente + esperando);
    const QVariant v[] = {r.cStat, r.motivo, r.protocolo, nome, r.digest, r.chave, r.ambiente.trimmed()};
    for (int i = 0; i < (doAmbiente.isEmpty() ? 6 : 7); ++i) q.SetParametro(i, v[i]);
    if (q.Executar() >= 1) {
      for (const int id : linhas) AnotarDesfechoParaQuemEnviou(dados, id, quem.estacao, quem.contadoAqui);
      if (transacao) dados.Confirmar();
      return TEscrita::Escrita;
    }
    if (transacao) dados.Confirmar();
    // Written already (an earlier attempt whose answer was lost) ...
    TConsulta ja(dados, "select id from VendaNfe where chaveNfe=:P0 and Status=:P1 and Protocolo=:P2" +
                            QString(doAmbiente).replace(":P6", ":P3"));
    ja.SetParametro(0, r.chave);
    ja.SetParametro(1, r.cStat);
    ja.SetParametro(2, r.protocolo);
    if (!doAmbiente.isEmpty()) ja.SetParametro(3, r.ambiente.trimmed());
    ja.Abrir();
    // ... or nothing left to write it on.
    return ja.Vazia() ? TEscrita::NaoSeAplica : TEscrita::Escrita;
  } catch (const std::exception&) {
    if (transacao && dados.EmTransacao()) {
      try {
        dados.Desfazer();
      } catch (const std::exception&) {
      }
    }
    return TEscrita::Falhou;
  }
}

}  // namespace

bool RegistrarResposta(TDados& dados, const TRespostaGuardada& r, const TTentativasRegistro& t,
                       const TQuemSoube& quem) {
  // Kept first: a program that dies during the attempts loses nothing.
  bool guardada = false;
  // These attempts are the waiting: a database that does not answer costs
  // each of them one try at the connection, not the reconnection's series.
  TDados::TReaberturaBreve breve(dados);
  for (int i = 0; i < std::max(1, t.tentativas); ++i) {
    if (i > 0) {
      const int ms = std::min(500 * (1 << std::min(i - 1, 4)), 8000);
      if (t.esperar) t.esperar(ms);
      else QThread::msleep(static_cast<unsigned long>(ms));
    }
    if (Escrever(dados, r, quem) != TEscrita::Falhou) {
      if (guardada) Esquecer(dados, r.chave);
      return true;
    }
    if (!guardada) {
      Guardar(dados, r, quem);
      guardada = true;
    }
  }
  return false;
}

int GravarRespostasGuardadas(TDados& dados) {
  QSettings f(Arquivo(dados), QSettings::IniFormat);
  int gravadas = 0;
  for (const QString& chave : f.childGroups()) {
    f.beginGroup(chave);
    TRespostaGuardada r{chave,
                        f.value("cStat").toInt(),
                        f.value("motivo").toString(),
                        f.value("protocolo").toString(),
                        f.value("usuario").toString(),
                        f.value("digest").toString(),
                        f.value("ambiente").toString()};
    const TQuemSoube quem{f.value("estacao").toString(), f.value("contadoAqui").toBool()};
    f.endGroup();
    const TEscrita escrita = Escrever(dados, r, quem);
    if (escrita == TEscrita::Falhou) continue;
    f.remove(chave);
    if (escrita == TEscrita::Escrita) ++gravadas;
  }
  f.sync();
  return gravadas;
}

int RespostasGuardadas(TDados& dados) {
  QSettings f(Arquivo(dados), QSettings::IniFormat);
  return static_cast<int>(f.childGroups().size());
}

}  // namespace vizu
