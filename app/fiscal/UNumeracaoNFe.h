// The numbers of the issuer's notes on a database that several workstations
// share, and the rows that keep track of each number until the authority
// has settled it.
//
// A note's number is taken, not read: ReservarNumeroNota advances the
// issuer's counter in one write transaction (the counter's row stays locked
// until it ends) and writes the number's row ("Número reservado", status 0).
// Issuer, environment, model, series and number are unique in VendaNfe, so
// two workstations can never hold one number. The built note is stored on
// that row (GravarNotaReservada) before it is sent; from then on the row is
// marked as sent (Enviada) and is never deleted nor given another key until
// an answer proves that the authority does not hold the note.
//
// What a row's state means and its way forward:
//   0, Enviada 0   number taken, nothing sent: the next note of the same
//                  workstation uses it (released ones: any workstation's);
//                  the control screen offers it for voiding.
//   1, Enviada 0   stored, never sent, or refused with a definite answer
//                  (MarcarRecusada: the refusal's "694 - Rejeição: ..." in
//                  descStatus, whichever path learned it): the authority
//                  holds nothing of it; the sale screen that holds its
//                  reservation mends it under the same number, and nothing
//                  resends it unchanged. Leaving the program turns it back
//                  into a taken number, and so does the next copy on the
//                  machine once the one that stored it is gone.
//   1/11/103/104/105, Enviada 1
//                  sent, answer unknown: settled by the batch's receipt
//                  (Recibo) and the protocol query at start-up, before an
//                  emission and by the control screen. EnviadaEm and the
//                  last query (SaneadaEm) are the database server's clock;
//                  a granted voiding of its number voids it (102).
//   217            the authority said it does not hold it: sent again with
//                  its own key and number (claimed first, by id); never
//                  released on one query's word; a granted voiding voids it.
//                  Older versions left a refused note at 217, not sent and
//                  without a receipt: such a row is read as refused.
//   102            the number was voided (by the voiding screen, or a 206):
//                  never handed out again, never asked about nor resent.
//   100 ... 303    settled by the authority.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace vizu {

// How long a send may still be in progress at another workstation, and its
// batch in process at the authority.
inline constexpr int kCarenciaEnvioSegundos = 300;

class TDados;
class TVIZuNFe;
class TRetConsReciDFe;
class TNFeConsulta;

// This program's session: a random token made once per process.
const QString& SessaoAtual();

// Which computer this is: an identity two computers do not share, even
// with one host name or cloned from one image (VIZU_ID_MAQUINA replaces it),
// and one computer keeps at every start.
const QString& IdDaMaquina();
// The identity of the computer with that machine-id and host name (the host
// name in any letter case).
QString IdentidadeDoComputador(const QByteArray& idDoSistema, const QString& nomeDoComputador);
// This copy of the program among those running on the machine (a terminal
// server, two windows on one PC): the computer's identity, its boot, the
// process id and its start, so that another copy of this computer can tell
// whether it still runs.
const QString& InstanciaAtual();
// The workstation a copy writes in its rows: the machine's name, which the
// screens show, and the copy ("PC01#9f8e7d6c.1a2b3c4d.4242.98765"). Copies
// never take each other's numbers; leaving the program clears only its own
// rows.
QString EstacaoDaCopia(const QString& maquina);
// The system account this copy runs under (the user id and its name): on
// a terminal server each person runs the program under their own. A note
// sent here records it, and its outcome is told to that account only.
// VIZU_CONTA replaces it (a test plays another person with it).
const QString& ContaAtual();
// The machine's part of a workstation (all of a name without a copy).
QString MaquinaDaEstacao(const QString& estacao);
// The copy named by a workstation of this machine still runs: false for a
// copy of this computer that ended or died, a killed one not yet reaped by
// its parent included (its numbers not yet stored are taken again), and
// for a name without a copy (a program of before, one per machine). A copy of another computer that shares the host name is
// always taken as running: only that computer can tell, and until then
// what it holds is left to it, to the grace and to the control screen.
// Names without the computer's identity (written by earlier versions) are
// judged by the boot and process as before.
bool CopiaEmExecucao(const QString& estacao);
// A row's workstation is another copy of this machine (the machine of
// `atual`) that no longer runs, or a program of before named by the machine
// alone: nobody will send, give back or settle what it left.
bool CopiaEncerrada(const QString& estacao, const QString& atual);

// Which counter and which numbers.
struct TNumeracaoNota {
  int codigoEmitente = 0;
  QString cnpjEmitente;
  QString ambiente;  // "1" production, "2" homologation
  QString modelo = QStringLiteral("55");
  int serie = 1;
  QString estacao;  // the workstation (EstacaoAtual())
};

struct TNotaReservada {
  int id = 0;  // VendaNfe.id
  int numero = 0;
  QString reserva;  // the token that holds it: this session's, one per reservation
  bool Valida() const { return id > 0; }
};

// Takes the number of the next note: this workstation's taken number not
// yet stored (or a released one, or one of a copy on this machine that no
// longer runs, stored or not, when it was never sent), else the issuer's counter advanced in one short write
// transaction. Throws EVIZuDados when the database refuses.
TNotaReservada ReservarNumeroNota(TDados& dados, const TNumeracaoNota& numeracao);

// The text of a number skipped on purpose (the sale screen's "+"): its row
// (status 0, no workstation) is listed on the control screen as a number to
// void, and no reservation hands it out.
inline constexpr const char* kNumeroPulado = "Número pulado - inutilizar";

// Skips `numero`, the next number of the issuer's counter: in one write
// transaction the counter moves past it (only when it still stands there)
// and the number gets its row, marked kNumeroPulado, dated `quando`. False
// when the counter no longer stands at `numero` (another workstation took
// it meanwhile): nothing changes. Throws EVIZuDados when the database refuses.
bool PularNumeroNota(TDados& dados, const TNumeracaoNota& numeracao, int numero, const QDateTime& quando);

// The row is still this reservation's to store a note on (someone may have
// released or removed it meanwhile).
bool ReservaValida(TDados& dados, const TNotaReservada& nota);

// A screen that closes gives back its taken number (and its note stored but
// never sent) for the next note.
void DevolverReserva(TDados& dados, const TNotaReservada& nota);

// The series as it stands in the access key and in the row ("001").
QString SerieDaNota(int serie);

// What the row of a built note records.
struct TLinhaNota {
  QString chave;
  QString cliente;
  QString cpfCnpj;
  double valor = 0;
  QString usuario;
  QString cfop;
  QDateTime emissao;  // the moment of the emission, shown by the control screen
};

struct TItemNota {
  int codProduto = 0;
  QString descricao;
  double qtde = 0;
  double preco = 0;
  double total = 0;
  QString cfop;
};

// Stores the built note on its taken number, inside the caller's
// transaction: key, recipient, value, the item rows (replaced, by the row's
// id) and the mark that a send follows. Throws EVIZuDados when the number
// is no longer this session's to store (another program took it over, or a
// send of it may already have reached the authority).
void GravarNotaReservada(TDados& dados, const TNotaReservada& nota, const TNumeracaoNota& numeracao,
                         const TLinhaNota& linha, const std::vector<TItemNota>* itens);

// A send that never reached the authority (nothing left this machine): the
// row goes back to stored-not-sent, for the next attempt.
void MarcarNaoEnviada(TDados& dados, int id);

// A definite refusal of a note (its batch's receipt, the answer to its send
// or to a resend), whichever path learned it: the row becomes the one state
// of a refused note, stored and not sent (status 1, Enviada 0, no receipt),
// with the refusal's code and text ("694 - Rejeição: ..."; with `cStat` 0,
// `motivo` as it stands). Its reservation and workstation stay: the sale
// screen that sent it mends it under the same number. Only a row the
// authority has not settled changes, and only while it holds that note
// (`chave`, when given), that reservation (`reserva`, when given) and that
// batch's receipt (`recibo`; none for the answer to the send itself): a
// resend is a batch of its own. False when the row did not change.
bool MarcarRecusada(TDados& dados, int id, const QString& chave, int cStat, const QString& motivo,
                    const QString& recibo = {}, const QString& reserva = {});

// The refusal a row records ("694 - Rejeição: ..."): a refused note, not
// sent and without a receipt, at 1 with the refusal's code, or at 217 as
// older versions left it. Empty for any other row (a row at 1 never sent,
// or refused by an older version that wrote "Em digitação", says no code).
QString RecusaDaLinha(int status, bool enviada, const QString& recibo, const QString& descStatus);

// A send whose outcome is unknown: the row (still pending) is marked for the
// resend ("Necessário reenviar") and keeps the batch's receipt when there is
// one. False when the row was no longer pending.
bool MarcarSemResposta(TDados& dados, int id, const QString& recibo);

// For the scope of one send of the note of row `id` (an emission, the
// control screen's resend): the batch's receipt is written on the row as
// soon as the authority gives it (103), before its answer is asked. A copy
// killed while it waits, or whose answer never comes, leaves the receipt
// for the recovery, "Atualiza Status" and "Reenvia", which read the note's
// answer in it (LerReciboDaNota); without it the protocol query may only
// answer 217. A database that does not answer
// then holds nothing up: the receipt is written again with the outcome.
class TReciboNaLinha {
 public:
  TReciboNaLinha(TDados& dados, TVIZuNFe& nfe, int id);
  ~TReciboNaLinha();
  TReciboNaLinha(const TReciboNaLinha&) = delete;
  TReciboNaLinha& operator=(const TReciboNaLinha&) = delete;

 private:
  TVIZuNFe& FNFe;
  std::function<void(const std::string&)> FAnterior;
};

// What a processed batch's receipt says of one note: its code (0 when the
// batch does not name the key) and its reason.
struct TRespostaDoRecibo {
  int cStat = 0;
  QString motivo;
};
TRespostaDoRecibo RespostaDaNotaNoRecibo(const TRetConsReciDFe& retorno, const QString& chave);

// The control screen's resend claims the row it found "not received" (217):
// true when exactly that row moved to "being sent", its old receipt dropped
// (the resend records its own). A row released or resent meanwhile by
// another workstation is not sent.
bool ReivindicarReenvio(TDados& dados, int id);

// The resend did not reach the authority: the row is "not received" (217)
// again, as the query left it. (A refusal of the resend is MarcarRecusada's.)
void DevolverNaoRecebida(TDados& dados, int id, const QString& motivo);

// The authority answered that the number is voided (206): its row, unless
// the authority settled it (or, with `chave`, unless it no longer holds
// that note), is marked voided, so that no note takes it again.
bool MarcarNumeroInutilizado(TDados& dados, int id, const QString& motivo, const QString& chave = {});

// A range voided at the authority: each number's own row (of the note's
// model and series) becomes voided with the voiding's protocol, or a voided
// row is written where the number has none. Either way the row holds what
// a voiding carries, whatever note it held: value 0, the issuer's CNPJ in
// place of a customer's document, the all-zero key, the voiding's receipt
// as its date (`recebimento`; an unset one keeps the row's date). A row the authority has not
// settled is voided too, even one sent with its answer unknown or not
// received (217): the authority voids no number that a note of it uses.
// Rows it settled (authorised, denied, cancelled, voided) are left alone.
struct TNumerosInutilizados {
  QString cnpjEmitente;
  QString ambiente;
  QString modelo = QStringLiteral("55");
  int serie = 1;
  int inicial = 0;
  int final_ = 0;
  QString protocolo;
  QString motivo;
  QString usuario;
  QDateTime recebimento;
  // The workstation that voids them: a note another computer sent, with its
  // answer unknown, is voided with them, and that computer is told.
  QString estacao;
};
int MarcarNumerosInutilizados(TDados& dados, const TNumerosInutilizados& numeros);

// Leaving the program: this workstation's notes of the issuer never sent are
// turned back into taken numbers (their items removed). Returns the rows.
int LiberarNotasNaoEnviadas(TDados& dados, const QString& cnpjEmitente, const QString& estacao);

// The same for copies of this machine that no longer run (killed, or the
// machine turned off) and for the rows of programs of before named by the
// machine alone: their notes stored and never sent become taken numbers
// that the next note uses. The reservation does it for the numbers it
// takes; the start of the program for all. Returns the rows.
int LiberarNotasDeCopiasEncerradas(TDados& dados, const QString& cnpjEmitente, const QString& estacao);

// The control screen's release of a number the authority does not hold
// (status 0, or a refused note: 1 or 217, never a row that was sent or
// holds a receipt): the row becomes a taken number any workstation reuses.
// Returns false when the row is not in such a state.
bool LiberarNumero(TDados& dados, int id);

// The protocol query of a stored note: the signed note of `chave` is loaded
// from its month folder (`emissao`'s, else the key's) when there is one, so
// that an authorisation is filed with it as the authorised XML; without the
// file the key alone is asked. Returns the component's query.
const TNFeConsulta& ConsultarNotaGuardada(TDados& dados, TVIZuNFe& nfe, const QString& chave, const QString& ambiente,
                                          const QDate& emissao);

// What the batch's receipt said of one note, and what became of its row.
enum class TLeituraRecibo {
  SemRecibo,    // the row holds no receipt: the protocol query answers alone
  EmProcesso,   // not processed yet (105), the service away, or no answer: the row stays pending
  SemDesfecho,  // the receipt answered, but gave this note no final answer: the protocol query follows
  Assentada,    // authorised or denied in the receipt: the row written with that protocol as its proof
  Recusada,     // refused in the receipt: the row is a refused note (MarcarRecusada)
  Inutilizada,  // its number voided (206): the row is voided (MarcarNumeroInutilizado)
};
struct TReciboLido {
  TLeituraRecibo leitura = TLeituraRecibo::SemRecibo;
  bool respondeu = false;  // the batch was processed (104)
  bool mudou = false;      // the row took the answer (false: it holds another note, or was settled meanwhile)
  bool documento = false;  // the authorised document (the signed note and this protocol) was stored
  int cStat = 0;
  QString motivo, protocolo, digest;
  QString falha;  // EmProcesso: the receipt's own answer ("105 - Lote em processamento")
};

// The batch's receipt of the row `id` (holding the note of `chave`), asked
// before any protocol query by every road that settles a sent note: the
// recovery, the check before a send, "Atualiza Status" and "Reenvia". What
// the receipt answers for the note is the authority's own word and settles
// the row as it says: an authorisation or a denial is written with the
// receipt's protocol (number, text, digest) and the signed note, found in
// its month folder (or `arquivo`, when given), is stored with that protocol
// as its authorised document, so that a protocol query that says less (217
// while its base catches up, a failure) has nothing left to undo; a
// refusal or a voided number is written as their own functions write them.
// Only a row the authority has not settled, or an authorisation without its
// proof, changes, and only while it holds that note. A protocol whose
// digest is not the stored note's raises, and the row stays as it was.
TReciboLido LerReciboDaNota(TDados& dados, TVIZuNFe& nfe, int id, const QString& chave, const QString& recibo,
                            const QString& ambiente, const QDate& emissao, const QString& arquivo = {});

// What settling one row came to.
struct TNotaSaneada {
  bool mudou = false;      // the row took the answer
  bool devolvida = false;  // refused by its batch: stored and unsent again, same number
  int cStat = 0;
  QString motivo, protocolo, digest;
  QString falha;  // the query failed or answered only for now: the row is as it was
};

// A note as the messages name it to the person: its number, customer and
// value, and its state (the answer that settled it, or the row's status).
struct TNotaNomeada {
  int id = 0;
  int numero = 0;
  QString cliente;
  double valor = 0;
  int status = 0;
  QString descricao;
  QString chave;
  QString estacao;  // the workstation that sent it
};
// "NF-e nº 000000005 - MARIA - R$ 3,00".
QString NomeDaNota(const TNotaNomeada& nota);
// The note's name and its outcome or state:
// "NF-e nº 000000005 - MARIA - R$ 3,00: 100 - Autorizado o uso da NF-e".
QString NomeEDesfechoDaNota(const TNotaNomeada& nota);
// The notes, one a line, as NomeEDesfechoDaNota names them.
QString LinhasDasNotas(const std::vector<TNotaNomeada>& notas);
// Told with every outcome a person may not have seen: the sale of a note
// settled elsewhere may have been authorised, and typed again it would be a
// second note.
QString AvisoNaoDigitarDeNovo();

// Notes of the issuer and environment sent by this workstation (`estacao`)
// or by a copy of this machine that has ended, whose fate is unknown: sent
// without an answer, or said not held by the authority (217) and not yet
// resent or refused. Such a copy's notes are this workstation's to tell:
// nobody else will. Newest first.
std::vector<TNotaNomeada> NotasSemDesfechoDaEstacao(TDados& dados, const QString& cnpjEmitente,
                                                    const QString& ambiente, const QString& estacao);

// The row was sent less than the grace ago (the server's clock) and holds
// no receipt: its batch may still be in process at the authority, and a
// protocol query's 217 is no answer yet.
bool EnvioEmProcesso(TDados& dados, int id);

// The two workstations are on one computer: the same host name and, where
// both names carry it, the same computer identity.
bool MesmoComputador(const QString& estacao, const QString& outra);

// A row settled by `estacao` (a recovery, another copy's sale, a control
// screen, a voiding) while the copy that sent it was not the one to learn
// the outcome: a notice of the note (number, customer, value, key) and its
// outcome is kept apart from the row for that copy, until a person has been
// told there (see DesfechosParaAvisar): by that copy's main window while it
// runs, or at its computer's next login once it has ended. The number's row
// may be taken by another note meanwhile. `contadoAqui`: the person at
// `estacao` saw the outcome on the screen (the control screen, the voiding):
// nothing is kept for that copy itself, nor for a copy of this computer
// that has ended, whose notices that person would be told again; a copy
// still running, or of another computer, is told all the same. Without it
// (a check that settled the note without a word), the notice is kept even
// for `estacao` itself. Nothing is kept while the row has no outcome yet.
void AnotarDesfechoParaQuemEnviou(TDados& dados, int id, const QString& estacao, bool contadoAqui = false);

// The row's status is an outcome the authority already gave (authorised,
// denied, an event on its key such as a cancellation, a voided number):
// what a later reading finds of it was told when it came, and leaves no
// notice.
bool DesfechoJaDado(int status);

// The notices of the issuer and environment for this copy (`estacao`) and
// for copies of this computer that have ended under this system account
// (ContaAtual; any account for notices of older versions): each note with
// its outcome (a refusal by its code). Newest first.
std::vector<TNotaNomeada> DesfechosParaAvisar(TDados& dados, const QString& cnpjEmitente, const QString& ambiente,
                                              const QString& estacao);

// What the notice of a note is to the copy about to tell it.
enum class TAvisoDaNota {
  Tomado,     // this person's, and claimed by this copy: tell it, then MarcarDesfechosAvisados
  JaContado,  // this person's, but shown by another copy now (or told already): not told here
  Alheio,     // kept for nobody here (another computer, another account, no notice)
};
// A notice is told once per person: before a question or message shows it,
// the copy at `estacao` claims it in the database (one statement, so that
// of two copies of this computer looking at once only one shows it); a
// claim by a copy that has ended since is taken over. This person's notices
// are those of the note's own copy (`estacao`), of copies of this computer
// that have ended, or with `todoOComputador` (the question before a send,
// which tells the person about to type the sale again) of any copy of this
// computer, each only under this system account (ContaAtual).
TAvisoDaNota TomarAviso(TDados& dados, const TNotaNomeada& nota, const QString& estacao, bool todoOComputador);
// The notes among `notas` whose notice this copy claimed (TomarAviso).
std::vector<TNotaNomeada> TomarAvisos(TDados& dados, const std::vector<TNotaNomeada>& notas, const QString& estacao);

// The notes whose notice `estacao` claimed were told: their notices are
// cleared. A notice it did not claim stays for whom it is kept.
void MarcarDesfechosAvisados(TDados& dados, const std::vector<TNotaNomeada>& notas, const QString& estacao);

// The notes whose outcome a sale screen of this program tells itself (the
// note it sent without an answer, which its next "Emitir" settles first,
// and the refused one it mends): while the screen is open, the main window
// leaves their notices to it. A screen holds one for its life, reading its
// keys through `chaves`.
class TNotasDaTela {
 public:
  explicit TNotasDaTela(std::function<QStringList()> chaves);
  ~TNotasDaTela();
  TNotasDaTela(const TNotasDaTela&) = delete;
  TNotasDaTela& operator=(const TNotasDaTela&) = delete;

  // The keys every open screen holds now.
  static QStringList Retidas();

 private:
  std::function<QStringList()> FChaves;
};

// The sale screen that sent the note of `chave` has told its outcome.
void MarcarDesfechoAvisadoNaTela(TDados& dados, const QString& chave);

// One row settled now, as the recovery below does, without its grace
// period: the caller's own send has ended. A row no longer pending (settled
// meanwhile), or no longer holding the note of `chave`, is not asked about
// and comes back unchanged.
TNotaSaneada SanearNota(TDados& dados, TVIZuNFe& nfe, int id, const QString& chave, const QString& ambiente);

// Rows of the issuer and environment left sent with an unknown answer for
// more than `carenciaSegundos` (a send still in progress elsewhere is left
// alone), each settled by its batch's receipt, then the protocol query; the
// authorised XML is filed beside the signed one. A row is asked about by one
// workstation at a time, and not again within `carenciaSegundos` (both on
// the server's clock). Rows at 100 or 150 without their protocol are asked
// the same way and completed. Returns how many rows changed; a note whose query
// fails or answers only for now stays as it was. `falhas` receives one line
// per failed query.
// `preparar` (the NF-e component's preparation) runs first, only when there
// is such a row. With `estacao` (the workstation asking), the rows of
// copies of this machine that have ended are asked about at once: the grace
// is for sends still running, and theirs are not. `saneadas` receives each
// row that changed, with the answer that settled it (and who sent it); the
// outcome of each is kept as a notice, to be told at the computer of the
// copy that sent it (AnotarDesfechoParaQuemEnviou), this copy included: the
// caller's question or message claims the notices it tells. The query's 217 for a note sent within
// the grace, whose batch's receipt has not answered, is no answer yet: the
// batch may still be in process; the row stays pending and is asked again
// once the grace has passed.
int SanearNotasPendentes(TDados& dados, TVIZuNFe& nfe, const QString& cnpjEmitente, const QString& ambiente,
                         int carenciaSegundos, QStringList* falhas = nullptr,
                         const std::function<void()>& preparar = {}, const QString& estacao = {},
                         std::vector<TNotaNomeada>* saneadas = nullptr);



}  // namespace vizu
