// The local tax authority: an HTTPS server on 127.0.0.1 that plays the NF-e
// web services for the tests and for manual runs. It serves every service at
// the paths of a service-address table, checks each request (official
// schemas, signatures, signing certificates), records it, and answers with
// replies it builds from what it received, or with what a test scripted.
//
// Transport: TLS with the server certificate given; the client certificate is
// required and must chain to the given CA bundle. HTTP/1.1 POST with a
// Content-Length or chunked body ("Expect: 100-continue" is honoured); one
// request per connection. SOAP 1.2 ("application/soap+xml", action in the
// content type) and SOAP 1.1 ("text/xml", SOAPAction header) are accepted;
// the reply uses the request's SOAP version.
//
// Service-address table: an INI text ("[NFe_SP_H]", "NfeStatusServico_4.00=
// https://127.0.0.1:PORT/ws/status" ...). Only the path of each URL counts;
// host and port are ignored, so a table may be written after the port is
// known. Keys that name no service (Usar, WSDL, SoapAction, URL-QRCode ...)
// are skipped. A path listed for several services is settled by the root
// element of the message received.
//
// What the authority answers by itself (nothing scripted):
//   NfeStatusServico      107, with tMed 1
//   NfeAutorizacao        indSinc 0: 103 with a receipt and its tMed (the
//                         configured TMed, 0 by default: the batch is decided
//                         at once); indSinc 1: 104 with the protNFe of the
//                         single note (452 for more notes); each note decided
//                         as below
//   NfeRetAutorizacao     the receipt's batch: 105 while scripted, then 104
//                         with one protNFe per note; an unknown receipt: 106;
//                         with tMed enforced (ExigirTMed, or exigirTMed=1 in
//                         the batch's script), a query that comes less than
//                         tMed seconds (whole seconds of the clock) after the
//                         103 answers 656 "Rejeição: Consumo Indevido", as an
//                         authority that counts early queries against the
//                         issuer does; the query after that is answered as usual
//   NfeConsultaProtocolo  100 or 110 with protNFe for a note it authorised,
//                         101 with the cancellation for a cancelled one
//                         (every registered event follows as procEventoNFe),
//                         217 for a key it does not know
//   RecepcaoEvento        128 with one retEvento 135 per event; a registered
//                         cancellation (110111) cancels the note; an event
//                         registered before (the same key, tpEvento and
//                         nSeqEvento, hence the same Id) answers 573
//                         "Rejeição: Duplicidade de Evento", without protocol
//   NfeInutilizacao       102 with the request's range; the same range (state,
//                         CNPJ or CPF, model, series, first and last number)
//                         voided before: 563; a range holding a number that
//                         a note taken here uses (authorised, denied,
//                         cancelled; same state, issuer, model, series and
//                         environment): 241 "Rejeição: Um número da faixa já
//                         foi utilizado", nothing voided
//   NfeConsultaCadastro   111 with one registration for the identifier asked
//   NFeDistribuicaoDFe    138 with the authorised notes and registered events
//                         of the party asked (and documents added by the
//                         test), 137 when there is none
//   AdministrarCSCNFCe    150 query, 151 new code, 152 revocation (462 for
//                         a code it does not hold)
// Each protNFe carries the note's key (from its Id), a 15-digit nProt and the
// note's DigestValue as digVal; protNFe infProt, retEvento infEvento and
// retInutNFe infInut are signed with the authority's own certificate. A
// message that fails its schema is refused (225 for a batch, 215 otherwise);
// a note, event or voiding whose signature fails gets 297.
//
// Each note of a batch (asynchronous or synchronous) is decided, in order,
// by the first of:
//   297  its signature fails;
//   204  "Rejeição: Duplicidade de NF-e [nRec:R]": its key was authorised
//        before (218 "...já está cancelada..." once cancelled, 205 "...está
//        denegada..." when denied), R the receipt of the batch it came in;
//   539  "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso
//        [chNFe:K][nRec:R]": its number (issuer CNPJ or CPF, model, series
//        and number, from the key, and the note's tpAmb) was used before by
//        an authorised, denied or cancelled note of key K, from receipt R;
//   206  "Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ": its
//        number lies in a range voided here (the key's state, issuer, model
//        and series, the number between the range's first and last);
//   the business rules: the note, read into the document model, goes
//        through the library's own pre-validation (ErrosRegrasdeNegocios of
//        webservices/component/VIZuNFeValidarRegras.h); the first broken
//        rule gives the code and the text (531, 532, 564, 610, 228, 703 ...).
//        The check runs as the note's authority: its cUF as the authorising
//        state, its tpAmb as the environment, normal emission (or the
//        SCAN/SVC contingency its tpEmis names), and "now" from the clock
//        (Relogio) in the note's zone (its dhEmi's offset, else its state's);
//   100  otherwise.
// Every batch taken gets a receipt, the synchronous one too (not in its
// reply, but kept and named by later duplicates). A scripted cStatItens
// entry wins over this decision (with the code's standard text); a note
// scripted 100, 110, 150 or 30x is kept as authorised or denied and takes
// its number.
//
// Scripted replies: a queue per service; each request takes the first entry
// (TRoteiro). Scripted values win; what a script leaves open the authority
// decides as above. Script text (for CarregarRoteiro and for the files of the
// watched folder), one section per scripted reply, in order:
//
//   ; comment
//   [NfeStatusServico]            service name as in the table (any case)
//   cStat=108                     the message's status
//   xMotivo=Paralisado            its text (default: the standard text)
//   repetir=3                     replies served by this entry (0: all later)
//   falha=http500|vazio|atraso|prefixos|desconectar|descartar|cortar
//   atrasoMs=5000                 with falha=atraso
//   modo=assincrono|sincrono      authorisation: override indSinc
//   cStatItens=100,539            per note / event, in request order
//   digVal=,AAAA=                 per note; empty: the note's own digest
//   emProcessamento=2             authorisation: receipt queries answered 105
//   tMed=3                        authorisation: the receipt's tMed, in seconds
//                                 (default: the configured TMed)
//   exigirTMed=1                  authorisation: 1 enforces that batch's tMed
//                                 (656 for an early receipt query), 0 does not
//                                 (default: the configured ExigirTMed)
//   ordem=inversa                 events: the answers in reverse order (cStatItens
//                                 still count in request order)
//   mensagem=@resposta.xml        a message put in the SOAP body as it is
//   corpo=@corpo.txt              the whole HTTP reply body as it is
//   statusHttp=200                with corpo
//   contentType=text/plain        with corpo
// A value starting with "@" names a file, relative to the script's folder.
//
// Faults: http500 answers HTTP 500 with a SOAP Fault; vazio answers HTTP 200
// with an empty body; atraso holds the reply for atrasoMs (it ends early when
// the client leaves or the authority stops); prefixos writes every element of
// the envelope and of the message with a namespace prefix (the authority's
// signatures stay those of the unprefixed text, so they no longer verify;
// no client step checks them); desconectar reads
// the whole request and closes the connection without a reply; descartar
// handles the request as usual (a batch is received and its notes decided,
// an event registered) and then closes the connection without the reply,
// as when a connection drops after the authority took the request.
// cortar handles the request as usual too and answers HTTP 200 with the
// first half of the reply's body only (a cut envelope), as a proxy or a
// broken link may deliver it.
//
// Records: every request is kept (Registros) and, with a records folder,
// written as NNNNNN-<service>.json (headers, checks, reply status) beside
// NNNNNN-<service>-pedido.xml (body received) and -resposta.xml (body sent).
//
// Across restarts: with a records folder, what the authority knows lives
// there too, and a new authority started on the folder (after Parar, after
// the process ended, or after it was killed at any moment) goes on where
// the last one stopped:
//   - its lots: every receipt and its protocols, with the 105s still owed;
//   - its notes: the authorised and denied ones, their keys, protocols,
//     receipts and the numbers they used (for 539 and 241), their events
//     and cancellations;
//     the events registered (for 573), voided ranges (for 206 and 563), CSC
//     codes and the distribution's documents and NSUs;
//   - its lots' tMed and the moment of their 103, for the 656 above;
//   - its counters: receipt, protocol and NSU numbers never issued twice,
//     and record numbers that continue after the highest NNNNNN file in the
//     folder (files of earlier runs are never overwritten).
// So a receipt from before the restart is answered (not 106), the protocol
// query answers the notes authorised before (not 217), and keys and numbers
// used before get 204 and 539. The state is kept in the folder's
// estado-autoridade.jsonl, an append-only journal (VIZuAutoridadeDiario.h):
// each request's changes are one line, flushed to the disk before its reply
// leaves; a line half-written by a killed process is cut off on the next
// start, and the journal is compacted then through a temporary file renamed
// over it. A change that cannot be written makes the request a SOAP Fault
// (HTTP 500). One authority at a time per folder: Iniciar raises
// std::runtime_error when another one holds it (estado-autoridade.trava).
// Registros() lists the requests of this run only; those of earlier runs
// stay as files. Scripts and the table are not kept. Without a records
// folder, everything stays in memory and ends with the authority.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vizu::autoridade {

enum class TServico : std::uint8_t {
  Desconhecido,
  StatusServico,
  Autorizacao,
  RetAutorizacao,
  ConsultaProtocolo,
  RecepcaoEvento,
  Inutilizacao,
  ConsultaCadastro,
  DistribuicaoDFe,
  AdministrarCSC
};

// The table's service name ("NfeStatusServico" ...).
std::string ServicoParaTexto(TServico servico);
// Table names and their older or shared spellings ("NfeRecepcao",
// "NfeRetRecepcao", "EventoEPEC", "RecepcaoEPEC", "CscNFCe"), any case;
// Desconhecido for any other text.
TServico TextoParaServico(std::string_view texto);

enum class TFalha : std::uint8_t { Nenhuma, Http500, CorpoVazio, Atraso, Prefixos, Desconectar, Descartar, Cortar };
std::string FalhaParaTexto(TFalha falha);

enum class TModoAutorizacao : std::uint8_t { ComoPedido, Assincrono, Sincrono };

// One scripted reply.
struct TRoteiro {
  int Repeticoes = 1;  // requests this entry serves; 0: every later request
  TFalha Falha = TFalha::Nenhuma;
  int AtrasoMs = 0;
  int cStat = 0;  // 0: the authority decides
  std::string xMotivo;
  TModoAutorizacao Modo = TModoAutorizacao::ComoPedido;
  std::vector<int> cStatItens;      // 0 or missing: the authority decides
  std::vector<std::string> digVal;  // empty or missing: the note's own digest
  int EmProcessamento = 0;
  int TMed = -1;        // authorisation: the receipt's tMed in seconds; -1: the configured one
  int ExigirTMed = -1;  // authorisation: 1 enforce it, 0 not; -1: as configured
  bool RespostasEmOrdemInversa = false;  // events: answers in the reverse of the request's order
  std::string Mensagem;  // non-empty: put in the SOAP body unchanged
  bool TemCorpo = false;
  std::string Corpo;
  int StatusHttp = 200;
  std::string ContentType;
};

struct TAssinaturaConferida {
  std::string Id;  // the signed element's identifier
  bool Valida = false;
  std::string Mensagem;  // why it failed
};

// One request as received and judged.
struct TRegistro {
  int Numero = 0;
  std::string Metodo;
  std::string Caminho;
  TServico Servico = TServico::Desconhecido;
  std::vector<std::pair<std::string, std::string>> Cabecalhos;
  std::string Corpo;  // the body, chunks joined
  bool Fragmentado = false;  // chunked transfer encoding
  std::string CertificadoCliente;  // subject of the client certificate
  int VersaoSoap = 0;  // 11 or 12; 0 when the body was no SOAP envelope
  std::string SoapAction;
  std::string NamespaceServico;  // namespace of the body element (nfeDadosMsg)
  bool Zipado = false;
  std::string Mensagem;  // the NF-e message taken out of the envelope
  std::string Schema;    // schema file it was checked against; empty: none
  bool SchemaValido = false;
  std::string ErroSchema;
  std::vector<TAssinaturaConferida> Assinaturas;
  TFalha Falha = TFalha::Nenhuma;
  int StatusHttp = 0;  // 0: the connection was dropped
  std::string Resposta;

  // A header's value, the name compared ignoring case; "" when absent.
  std::string Cabecalho(std::string_view nome) const;
};

struct TConfiguracao {
  std::string CertificadoServidor;  // PEM, chain allowed
  std::string ChaveServidor;        // PEM
  std::string CAClientes;           // PEM bundle that client certificates must chain to
  std::string PFXAssinatura;        // the authority's signing certificate
  std::string SenhaAssinatura;
  std::string PastaSchemas;    // empty: the project's copy of the official schemas
  std::string ArquivoTabela;   // read again whenever it changes
  std::string PastaRoteiros;   // *.roteiro files, loaded in name order, then removed
  std::string PastaRegistros;  // records and state (see above); empty: both in memory only
  int Porta = 0;               // 0: a free port
  // The demonstration's public CNPJ registry (VIZuAutoridadeCadastroCNPJ.h)
  // on a port of its own, HTTPS with the server certificate and no client
  // certificate, as the public service: -1 none, 0 a free port.
  int PortaConsultaCNPJ = -1;
  std::function<std::time_t()> Relogio;  // UTC seconds; default: the system clock
  // The tMed of every receipt (seconds) and whether a receipt query before
  // it is refused with 656 (see above); a script entry may set both per batch.
  int TMed = 0;
  bool ExigirTMed = false;
};

class TAutoridadeLocal {
 public:
  explicit TAutoridadeLocal(TConfiguracao configuracao);
  ~TAutoridadeLocal();
  TAutoridadeLocal(const TAutoridadeLocal&) = delete;
  TAutoridadeLocal& operator=(const TAutoridadeLocal&) = delete;

  // Loads the certificates, reads back the state kept in the records
  // folder and starts listening; raises std::runtime_error with the reason
  // when it cannot (the folder held by another authority among them).
  void Iniciar();
  // Stops listening, ends the connections in progress and waits for them;
  // releases the records folder (what is known stays in memory).
  void Parar();

  int Porta() const;
  // The CNPJ registry's port; 0 when it is not served.
  int PortaConsultaCNPJ() const;
  // "https://127.0.0.1:PORT" followed by the path.
  std::string URL(std::string_view caminho) const;

  void CarregarTabela(const std::string& texto);
  void Roteirizar(TServico servico, TRoteiro roteiro);
  // Raises std::invalid_argument naming the line of a bad script.
  void CarregarRoteiro(const std::string& texto, const std::string& pastaBase = "");
  void LimparRoteiros();

  // A document handed out by the distribution service to the party with
  // this CNPJ or CPF (schema: "procNFe_v4.00.xsd", "resNFe_v1.01.xsd" ...).
  void AdicionarDocumentoDistribuicao(const std::string& cnpjCpf, const std::string& xml, const std::string& schema);

  std::vector<TRegistro> Registros() const;
  std::size_t TotalRegistros() const;

  class Impl;

 private:
  std::unique_ptr<Impl> FImpl;
};

}  // namespace vizu::autoridade
