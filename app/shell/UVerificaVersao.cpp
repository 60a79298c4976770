/*
 * Reads the version of this program and of the server's copy, compares them, and starts the
 * updater only when the newer copy matches its .sha256 file. The version comes from the compiled
 * mark for the running program itself, from a Windows version resource, or from a scan of the file
 * for the same mark. VerificarVersaoInicio reads the server name from the settings file,
 * CaminhosAtualizacao builds the three paths, and VerificarAtualizacao runs the checks in order;
 * each failure stops with its own result. Missing files and a bad checksum are told in warning
 * dialogs.
 */
#include "app/shell/UVerificaVersao.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include "app/shell/UFuncoes.h"
#include "foundation/base/VIZuRecursos.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilFilesIO.h"

#ifndef VIZU_VERSAO_PROGRAMA
// A build that gives no version carries this one, the same text VersaoExecutavel returns when
// nothing can be read.
#define VIZU_VERSAO_PROGRAMA "1.0.0.0"
#endif

namespace vizu {

namespace {

// The program's version, kept in the binary so that a copy of the program
// on a share can be read without running it.
[[gnu::used]] const char kMarca[] = "@(#)VIZU-VERSAO " VIZU_VERSAO_PROGRAMA;

// Must match the start of kMarca exactly. VersaoExecutavel skips its length to get the bare
// version, and VersaoDaMarca searches other files for it.
constexpr const char* kPrefixoMarca = "@(#)VIZU-VERSAO ";

// Every warning of the check uses the same title and a single OK button.
void Aviso(const QString& texto) {
  Dialogos().Mensagem({texto, QStringLiteral("Atenção"), TTipoDialogo::Aviso, mbOk});
}

// Returns the four-part version that follows the mark in any file. It is empty when the file
// cannot be opened or when no mark is followed by a valid version.
QString VersaoDaMarca(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray prefixo(kPrefixoMarca);
  // Read in blocks that overlap by the mark's length, so a mark across two
  // blocks is still found.
  QByteArray anterior;
  while (!f.atEnd()) {
    // Blocks are 1 MiB, each led by the bytes carried over from the round before.
    const QByteArray bloco = anterior + f.read(1 << 20);
    const qsizetype i = bloco.indexOf(prefixo);
    if (i >= 0) {
      // At most 40 bytes after the mark are looked at. When the block ends before them, up to 40
      // more are read from the file.
      QByteArray resto = bloco.mid(i + prefixo.size(), 40);
      if (resto.size() < 40 && !f.atEnd()) resto += f.read(40);
      static const QRegularExpression numero(QStringLiteral("^\\d+(\\.\\d+){3}"));
      const auto m = numero.match(QString::fromLatin1(resto));
      if (m.hasMatch()) return m.captured(0);
      // A mark with no version after it is passed over. The block from one byte past the mark is
      // carried on, so a later mark in it is still found.
      anterior = bloco.mid(i + 1);
      continue;
    }
    anterior = bloco.right(prefixo.size());
  }
  return {};
}

// The default way to start the updater: no arguments, and no waiting for it.
bool IniciarDestacado(const QString& programa) { return QProcess::startDetached(programa, {}); }

}  // namespace

const char* MarcaVersao() { return kMarca; }

// For the running program itself, the version is taken from the compiled mark and the file is not
// read. Canonical paths make a link or a relative path to the same file count as the program
// itself.
QString VersaoExecutavel(const QString& caminho) {
  if (QCoreApplication::instance() != nullptr &&
      QFileInfo(caminho).canonicalFilePath() == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()) {
    return QString::fromLatin1(kMarca + std::char_traits<char>::length(kPrefixoMarca));
  }
  // Only a Windows program has a version resource.
  QFile f(caminho);
  // The four ELF magic bytes mark a Linux executable, and for it the resource read is skipped. A
  // file that cannot be opened counts as not ELF.
  const bool elf = f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("\x7f" "ELF");
  f.close();
  if (!elf) {
    const QString recurso = QString::fromStdString(VersaoDoArquivo(caminho.toStdString()));
    if (!recurso.isEmpty()) return recurso;
  }
  const QString marca = VersaoDaMarca(caminho);
  // The comparison always gets a version, the lowest one when neither source gave any.
  return marca.isEmpty() ? QStringLiteral("1.0.0.0") : marca;
}

bool ChecksumConfere(const QString& arquivo) {
  QFile soma(arquivo + QStringLiteral(".sha256"));
  if (!soma.open(QIODevice::ReadOnly)) return false;
  // Takes the first word of the first 4096 bytes, split at a space or a tab, in lower case. This
  // accepts a bare hash or a sha256sum line such as "<hash>  file", and it matches toHex's
  // lower-case output.
  const QByteArray esperado = soma.read(4096).trimmed().split(' ').value(0).split('\t').value(0).toLower();
  // A SHA-256 in hexadecimal is 64 characters long; any other length fails before the file is
  // hashed.
  if (esperado.size() != 64) return false;
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&f)) return false;
  return hash.result().toHex() == esperado;
}

QString ArquivoConfiguracao() { return QString::fromStdString(PastaRaiz()) + QStringLiteral("Connection.ini"); }

bool ExisteConfiguracao(const QString& arquivo) {
  if (QFileInfo::exists(arquivo)) return true;
  Aviso(QStringLiteral("O arquivo de configurações não foi encontrado.\n") + arquivo);
  return false;
}

bool ExistemExecutaveis(const QString& local, const QString& remoto) {
  if (!QFileInfo::exists(local)) {
    Aviso(QStringLiteral("O arquivo local não foi encontrado.\n") + local);
    return false;
  }
  if (!QFileInfo::exists(remoto)) {
    Aviso(QStringLiteral("O arquivo Remoto não foi encontrado.\n") + remoto);
    return false;
  }
  return true;
}

TCaminhosAtualizacao CaminhosAtualizacao(const QString& srv) {
  TCaminhosAtualizacao c;
  c.local = QCoreApplication::applicationFilePath();
  const QFileInfo local(c.local);
  // The environment variable, when set, replaces the default share folder.
  QString servidores = qEnvironmentVariable("VIZU_SERVIDORES_DIR");
  if (servidores.isEmpty()) servidores = QString::fromStdString(PastaRaiz()) + QStringLiteral("servidores");
  // A name that could leave the share folder names no server.
  const QString nome = srv.trimmed();
  // A rejected name leaves servidor empty, which VerificarAtualizacao treats as no check at all.
  if (nome.isEmpty() || nome.contains('/') || nome == QLatin1String("..") || nome == QLatin1String(".")) {
    c.servidor.clear();
  } else {
    // For example, srv " SERV01 " and this program at /opt/vizu/VIZu give
    // <servidores>/SERV01/Lumeno/VIZu.
    c.servidor = servidores + '/' + nome + QStringLiteral("/Lumeno/") + local.fileName();
  }
  c.atualizador = local.absolutePath() + QStringLiteral("/CopyAppTavro");
  return c;
}

TResultadoAtualizacao VerificarAtualizacao(const TCaminhosAtualizacao& caminhos,
                                           const std::function<void(const QString&, const QString&)>& avisar,
                                           const std::function<bool(const QString&)>& iniciar) {
  // A server that is absent, or whose copy is missing, gives SemVerificacao without any warning.
  // The next check warns only when a file vanished in between.
  if (caminhos.servidor.isEmpty() || !QFileInfo::exists(caminhos.servidor)) return TResultadoAtualizacao::SemVerificacao;
  if (!ExistemExecutaveis(caminhos.local, caminhos.servidor)) return TResultadoAtualizacao::SemVerificacao;
  const QString local = VersaoExecutavel(caminhos.local);
  const QString servidor = VersaoExecutavel(caminhos.servidor);
  // Compared number by number: 1.0.0.10 is newer than 1.0.0.9.
  if (CompararVersoes(local.toStdString(), servidor.toStdString()) >= 0) return TResultadoAtualizacao::EmDia;
  // A copy that does not match its published checksum may be damaged or
  // planted: it is never run.
  if (!ChecksumConfere(caminhos.servidor)) {
    Aviso(QStringLiteral("Há uma versão nova no servidor (%1), mas o arquivo não confere com o seu "
                         "checksum (%2.sha256).\nA atualização não foi feita.")
              .arg(servidor, caminhos.servidor));
    return TResultadoAtualizacao::ChecksumInvalido;
  }
  if (avisar) avisar(local, servidor);
  (iniciar ? iniciar : IniciarDestacado)(caminhos.atualizador);
  return TResultadoAtualizacao::Atualizar;
}

TResultadoAtualizacao VerificarVersaoInicio(const QString& arquivoConfiguracao) {
  if (!ExisteConfiguracao(arquivoConfiguracao)) return TResultadoAtualizacao::SemVerificacao;
  // The server's name is the SRV key of the [INFO] section.
  const QString srv = LeIniConexao(QStringLiteral("INFO"), QStringLiteral("SRV"), arquivoConfiguracao.toStdString());
  // The start-up's notice shows neither version; both arguments are ignored.
  return VerificarAtualizacao(CaminhosAtualizacao(srv), [](const QString&, const QString&) {
    MensagemDialogo(QStringLiteral("Versão desatualizada. Fique tranquilo(a).\n"
                                   "Nós faremos tudo por você: a nova versão será instalada agora."),
                    mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso);
  });
}

}  // namespace vizu
