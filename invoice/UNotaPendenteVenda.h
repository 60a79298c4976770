// A sale's note whose answer never came, held by the sale screen that sent
// it: the next "Emitir" on that screen settles it first, so that one sale
// never becomes two notes under two numbers.
#pragma once

#include <QDate>
#include <QString>

#include <vector>

#include "app/fiscal/UNumeracaoNFe.h"

namespace vizu {

class TDados;
class TVIZuNFe;

enum class TDesfechoPendente {
  Autorizada,  // the authority authorised it: it is the sale's note
  Denegada,    // denied: recorded, the sale is finished
  Devolvida,   // refused with a definite answer: stored and unsent again, its number serves the mended note
  Liberada,    // cancelled meanwhile: no longer the sale's, the next note takes a new number
  Perdida,     // the row no longer holds this sale's send (its number freed or voided, maybe taken by another
               // sale): the earlier note was not authorised, the sale goes under a new number
  Pendente,    // still unknown, or not held by the authority: nothing may be sent for this sale now
};

// What a sale screen sent: the row and the reservation it was stored on, and
// the note's key. A row is this sale's note only while it holds all three:
// a number freed by the control screen keeps its row id, and the next
// reservation (of any sale, on any workstation) reuses that row.
struct TNotaPendente {
  TNotaReservada reserva;
  QString chave;
  bool Valida() const { return reserva.Valida(); }
};

struct TNotaPendenteResolvida {
  TDesfechoPendente desfecho = TDesfechoPendente::Pendente;
  int cStat = 0;  // the row's status after the query
  QString motivo, chave, protocolo, digest;
  QString numero;  // the note's number, as the screen shows it
  QDate emissao;   // the day of its month folder
  QString falha;   // why the query could not settle it
  QString recusa;  // the authority's refusal of a note `Devolvida`
  bool inutilizada = false;  // `Perdida`: its number was voided, not freed
};

// Asks the authority about the pending note (the batch's receipt, then the
// protocol query of the stored note, which files an authorisation with it)
// and reads what its row says afterwards: another workstation, the control
// screen or the recovery may have settled it meanwhile. A row that no longer
// holds this send is neither asked about nor written: it is `Perdida`, and
// nothing of it is returned. A definite refusal that left the row "not
// received" on this sale's reservation takes the row back for the mended
// note (`Devolvida`).
TNotaPendenteResolvida ResolverNotaPendente(TDados& dados, TVIZuNFe& nfe, const TNotaPendente& pendente,
                                            const QString& ambiente);

// A note of the sale refused with a definite answer, which its screen
// mends: the row keeps it, stored and not sent, on the screen's reservation
// (the mended note goes under the same number), and it is still this sale's
// note. Before the next "Emitir", ConferirNotaRecusada looks at its row:
// while it still holds that refused note, `reserva` is the screen's again;
// once it was settled elsewhere all the same (authorised, voided, freed,
// sent again), it becomes the sale's pending note (`pendente`), so that what
// became of it is told before any other note is issued for the sale.
bool RecusadaAindaDaVenda(TDados& dados, const TNotaPendente& recusada);
void ConferirNotaRecusada(TDados& dados, TNotaPendente& recusada, TNotaReservada& reserva, TNotaPendente& pendente);

// The road's result of an emission that ended by settling that note.
template <typename TResultado>
void ResultadoDaNotaPendente(TResultado& resultado, const TNotaPendenteResolvida& r) {
  resultado.enviada = true;
  resultado.cStat = r.cStat;
  resultado.xMotivo = r.motivo;
  resultado.chave = r.chave;
  resultado.protocolo = r.protocolo;
  resultado.digest = r.digest;
}

// What the screen tells about the settled note; `emitir` names the screen's
// send button ("Emitir", "Emite").
QString MensagemNotaPendente(const TNotaPendenteResolvida& r, const QString& emitir);

// The notes that the check before a send (SanearNotasPendentes,
// `saneadas`) has just settled, except those an open sale screen of this
// program holds (it tells them itself): notes of other copies or computers,
// and this copy's own sent by a screen closed since. The person about to
// send may be typing one of those sales again. Each is told with its
// outcome, with the warning not to type them again, before anything is
// sent; the new note goes only if the person says yes. Their notices for
// this person (this computer under this system account) are claimed when
// the question opens and cleared once it is answered; a note another copy
// of this person is telling now is left to it. True when there is nothing
// to tell, or on yes.
bool ConfirmarEnvioAposSaneamento(TDados& dados, const std::vector<TNotaNomeada>& saneadas,
                                  const QString& estacao);

}  // namespace vizu
