// A final answer of the authority (an authorised or denied note) that could
// not be written because the database was away: kept in a small file under
// the program's root and written when the connection comes back, so that the
// row of a note the authority holds never stays "sent, answer unknown" for
// longer than the database's absence.
#pragma once

#include <QString>

#include <functional>

namespace vizu {

class TDados;

struct TRespostaGuardada {
  QString chave;
  int cStat = 0;
  QString motivo;
  QString protocolo;
  QString usuario;
  QString digest;
};

// How hard the road tries before it keeps the answer for later.
struct TTentativasRegistro {
  int tentativas = 6;
  // Waits between attempts (milliseconds, growing); tests answer at once.
  std::function<void(int ms)> esperar;
};

// Writes the answer on its row (AtualizaStatusNota), trying again while the
// database does not take it; when every attempt failed, the answer is kept
// in the file and false is returned (the caller tells the user the note's
// real state).
bool RegistrarResposta(TDados& dados, const TRespostaGuardada& resposta, const TTentativasRegistro& tentativas = {});

// Writes the answers kept earlier; those the database still refuses stay.
// Returns how many were written.
int GravarRespostasGuardadas(TDados& dados);

// How many answers are kept (for the screens and the tests).
int RespostasGuardadas(TDados& dados);

}  // namespace vizu
