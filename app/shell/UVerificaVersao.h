// The update check: the program compares its own version with the copy on
// the database server's share and, when the copy is newer and its checksum
// matches, starts the updater and ends. The start-up and the login both run
// it.
#pragma once

#include <QString>

#include <functional>

namespace vizu {

// Version text of an executable: the four parts of a Windows version
// resource, or the "@(#)VIZU-VERSAO " mark our own build carries; "1.0.0.0"
// when neither can be read.
QString VersaoExecutavel(const QString& caminho);
// The mark the build places in the program ("@(#)VIZU-VERSAO 1.2.3.4").
const char* MarcaVersao();

// True when `arquivo` + ".sha256" exists and its first word is the SHA-256
// of `arquivo` in hexadecimal (either case).
bool ChecksumConfere(const QString& arquivo);

// <root>/Connection.ini.
QString ArquivoConfiguracao();
// True when the settings file exists; otherwise tells the user and returns false.
bool ExisteConfiguracao(const QString& arquivo = ArquivoConfiguracao());
// True when both files exist; otherwise tells the user which is missing.
bool ExistemExecutaveis(const QString& local, const QString& remoto);

// Where the programs of the check are.
struct TCaminhosAtualizacao {
  QString local;        // this program
  QString servidor;     // the copy on the server's share
  QString atualizador;  // the program that replaces this one
};

// The share of server `srv`: $VIZU_SERVIDORES_DIR (default <root>/servidores)
// + "/" + srv + "/Lumeno/", where the server's copy of the program sits
// under the same file name as this one. The updater sits beside this
// program as "CopyAppTavro".
TCaminhosAtualizacao CaminhosAtualizacao(const QString& srv);

enum class TResultadoAtualizacao {
  SemVerificacao,   // no server copy, or a file missing
  EmDia,            // the server copy is not newer
  ChecksumInvalido, // newer, but the checksum does not match: nothing run
  Atualizar,        // newer and checked: the updater was started
};

// Runs the check on these paths. When the server copy is newer and its
// checksum matches, calls `avisar(local, servidor)` (the caller's notice),
// then starts the updater through `iniciar` (default: a detached process)
// and returns Atualizar; the caller then ends the program.
TResultadoAtualizacao VerificarAtualizacao(
    const TCaminhosAtualizacao& caminhos, const std::function<void(const QString&, const QString&)>& avisar,
    const std::function<bool(const QString&)>& iniciar = {});

// The start-up's check: reads [INFO] SRV of the settings file (the file's
// absence told once) and, with the start-up's notice, runs the check above.
TResultadoAtualizacao VerificarVersaoInicio(const QString& arquivoConfiguracao = ArquivoConfiguracao());

}  // namespace vizu
