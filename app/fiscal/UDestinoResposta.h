// What each answer of the authority about a note does to the note's row:
// one table read by both emission roads (product sale and fixed asset),
// the control screen's resend and status refresh, and the recovery pass,
// so that no two of them settle the same answer differently.
#pragma once

#include <QString>

namespace vizu {

class TDados;

enum class TDestinoNota {
  Autorizada,   // 100, 150: recorded, DANFE printed
  Denegada,     // 110, 205, 301, 302, 303: recorded, no DANFE
  EventoNaChave,  // 101, 128, 135, 136, 151, 155: the authority holds the key; the protocol query settles it
  EmProcessamento,  // 103, 104, 105: the batch was taken, its outcome unknown: the row stays pending
  NumeroEmUso,  // 204, 218, 539: the number is used at the authority: the row waits for the resend's query
  NumeroInutilizado,  // 206: the number was voided: the row is marked voided, the next note takes another
  NaoRecebida,  // 217: the authority does not hold the note (by this one query)
  Temporaria,   // 106, 108, 109, 656, 999, 234, 12002, codes that are no rejection, and no answer: fate
                // unknown, the row stays pending
  Recusada,     // any other rejection of the authority's table (201 ... 998): the note is not held, its
                // number serves the corrected note
};

TDestinoNota DestinoDaResposta(int cStat);

// The service cannot answer now (108, 109, 656, 999): asked again later.
bool ServicoIndisponivel(int cStat);

// Answers that settle a pending row for good (authorised, denied, an event
// on the key).
bool RespostaFinal(int cStat);

// What the answer does to the row `id` of a note just sent (or resent),
// except the recording of a final answer, which the caller does by key
// (with the protocol and the digest): a pending answer marks the row for the
// resend keeping the batch's receipt, a definite refusal makes it a refused
// note (MarcarRecusada), a 206 voids its number. Returns the answer's destination.
TDestinoNota AplicarRespostaNaLinha(TDados& dados, int id, int cStat, const QString& recibo,
                                    const QString& motivo);

// An authorised note (100 or 150) of the issuer and environment already
// bears this key: the road stops before sending it again.
bool ChaveJaAutorizada(TDados& dados, const QString& chave, const QString& cnpjEmitente, const QString& ambiente);

}  // namespace vizu
