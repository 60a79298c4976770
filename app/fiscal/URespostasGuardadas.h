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
  QString ambiente;  // the note's environment ("1", "2"), as its row holds it
};

// Who learned the answer, when not the copy that sent the note (the control
// screen's resend): once the row is written, now or from the file, that
// copy gets its notice (AnotarDesfechoParaQuemEnviou, with `contadoAqui`).
struct TQuemSoube {
  QString estacao;
  bool contadoAqui = false;
};

// How hard the road tries before it keeps the answer for later.
struct TTentativasRegistro {
  int tentativas = 6;
  // Waits between attempts (milliseconds, growing); tests answer at once.
  std::function<void(int ms)> esperar;
};

// Writes the answer on its row (the key in its environment, while the row
// waits for it), trying again while the database does not take it; when every attempt failed, the answer is kept
// in the file and false is returned (the caller tells the user the note's
// real state).
bool RegistrarResposta(TDados& dados, const TRespostaGuardada& resposta, const TTentativasRegistro& tentativas = {},
                       const TQuemSoube& quem = {});

// Writes the answers kept earlier, each only on the row of its key and
// environment still waiting for it (with the notice of who learned it);
// one whose row moved on meanwhile
// (cancelled, voided, settled otherwise) is dropped unwritten, those the
// database still refuses stay. Returns how many were written.
int GravarRespostasGuardadas(TDados& dados);

// How many answers are kept (for the screens and the tests).
int RespostasGuardadas(TDados& dados);

}  // namespace vizu
