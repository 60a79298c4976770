// The small helpers every screen uses: the program's message boxes, date
// parts and month names, the connection settings file, punctuation
// stripping, the CNPJ check and the computer's name.
#pragma once

#include <QDateTime>
#include <QString>

#include "app/shell/UDialogos.h"

namespace vizu {

// The state of a screen's current row: browsing, a new row being typed, or
// an existing row being changed.
enum class TEstadoRegistro { Navegando, Inserindo, Editando };

// The program's standard message box: the buttons read "&Sim", "&Não",
// "&Ok", "&Cancela"; returns the button chosen.
TResultadoModal MensagemDialogo(const QString& texto, TBotoesDialogo botoes, const QString& titulo,
                                TTipoDialogo tipo);
// "ATENÇÃO", information icon, OK.
void MsgAtencao(const QString& texto);
// "CONFIRMAÇÃO", question icon, Yes and No; true on Yes.
bool MsgConfirma(const QString& texto);

// The value of the key in the connection settings file (<root>/Connection.ini,
// or the file given); empty when the file, section or key is missing.
QString LeIniConexao(const QString& secao, const QString& chave, const std::string& arquivo = {});
// Writes the value (the file is replaced whole); throws EVIZuDados when it
// cannot be written.
void GravaIniConexao(const QString& secao, const QString& chave, const QString& valor,
                     const std::string& arquivo = {});

int RetornaAno(const QDate& data);
int RetornaHora(const QDateTime& dataHora);
int RetornaMinuto(const QDateTime& dataHora);
// "Janeiro" ... "Dezembro".
QString NomeMes(const QDate& data);
// The file's last change as "dd/MM/yyyy hh:mm:ss"; empty when it does not exist.
QString RetornaDataArquivo(const QString& arquivo);
// The file version of an executable's version resource ("1.2.0.15"); empty
// when it has none.
QString RetornaVersaoArquivo(const QString& executavel);
// The computer's network name, at most 15 characters.
QString NomeComputador();

QString TrocaPontoPorVirgula(const QString& texto);
QString RetiraPontos(const QString& texto);
// Removes ".", "-", "/", ",", "(", ")", blanks and ";"; keeps everything else.
QString RetiraMascara(const QString& texto);
// Every occurrence of `antigo` replaced (case-sensitive).
QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo);
// True only for 14 decimal digits, not all zeros, with both check digits right.
bool ValidaCNPJ(const QString& texto);

}  // namespace vizu
