// Answers kept while the database is away: one group per access key in an
// INI file beside the connection settings, written whole on every change.
#include "app/fiscal/URespostasGuardadas.h"

#include <QSettings>
#include <QThread>

#include <algorithm>

#include "app/data/UDados.h"
#include "app/fiscal/UFuncoesNFe.h"

namespace vizu {

namespace {

QString Arquivo(TDados& dados) {
  const std::string raiz = dados.Raiz();
  return QString::fromStdString(raiz) + (raiz.empty() || raiz.back() == '/' ? "" : "/") +
         "RespostasPendentes.ini";
}

void Guardar(TDados& dados, const TRespostaGuardada& r) {
  QSettings f(Arquivo(dados), QSettings::IniFormat);
  f.beginGroup(r.chave);
  f.setValue("cStat", r.cStat);
  f.setValue("motivo", r.motivo);
  f.setValue("protocolo", r.protocolo);
  f.setValue("usuario", r.usuario);
  f.setValue("digest", r.digest);
  f.endGroup();
  f.sync();
}

void Esquecer(TDados& dados, const QString& chave) {
  QSettings f(Arquivo(dados), QSettings::IniFormat);
  f.remove(chave);
  f.sync();
}

bool Escrever(TDados& dados, const TRespostaGuardada& r) {
  try {
    AtualizaStatusNota(dados, r.cStat, r.motivo, r.protocolo, r.usuario, r.chave, r.digest);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool RegistrarResposta(TDados& dados, const TRespostaGuardada& r, const TTentativasRegistro& t) {
  // Kept first: a program that dies during the attempts loses nothing.
  bool guardada = false;
  for (int i = 0; i < std::max(1, t.tentativas); ++i) {
    if (i > 0) {
      const int ms = std::min(500 * (1 << std::min(i - 1, 4)), 8000);
      if (t.esperar) t.esperar(ms);
      else QThread::msleep(static_cast<unsigned long>(ms));
    }
    if (Escrever(dados, r)) {
      if (guardada) Esquecer(dados, r.chave);
      return true;
    }
    if (!guardada) {
      Guardar(dados, r);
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
                        f.value("digest").toString()};
    f.endGroup();
    if (!Escrever(dados, r)) continue;
    f.remove(chave);
    ++gravadas;
  }
  f.sync();
  return gravadas;
}

int RespostasGuardadas(TDados& dados) {
  QSettings f(Arquivo(dados), QSettings::IniFormat);
  return static_cast<int>(f.childGroups().size());
}

}  // namespace vizu
