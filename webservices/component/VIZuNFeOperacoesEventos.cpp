// The NF-e component's operations on authorised notes: events (any kind,
// cancellation, correction letter), the protocol query of loaded notes or
// of a key, and the voiding of unused numbers. Each checks its input, fills
// its service and raises the service's message when it fails.
#include "webservices/component/VIZuNFe.h"

#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/services/VIZuNFeConsulta.h"
#include "webservices/services/VIZuNFeEventos.h"
#include "webservices/services/VIZuNFeInutilizacao.h"
#include "webservices/services/VIZuNFeWebServices.h"

namespace vizu {

namespace {
// Carries out the component's operations on authorised notes. EnviarEvento is the one path for
// event sends: it fills in each event in EventoNFe from the loaded notes and from the
// configuration, then makes a single EnvEvento call. Cancelamento and EnviarCartaCorrecao first
// rebuild EventoNFe and then call EnviarEvento. The Consulta service is shared: EnviarEvento,
// Cancelamento and Consultar each set its key before running it, so it keeps the answer of the
// last query made. kMaximoEventos caps the number of events in one lot.
constexpr int kMaximoEventos = 20;
}  // namespace

// An empty lot, or one above kMaximoEventos, is refused before any service is touched; with 21
// events, for example, the message carries the count 21. Otherwise every event is filled in place,
// so EventoNFe holds the completed values after the call, and the whole lot is sent under idLote.
bool TVIZuNFe::EnviarEvento(std::int64_t idLote) {
  const int quantidade = EventoNFe().Evento.Count();
  if (quantidade == 0) {
    GerarException("ERRO: Nenhum Evento adicionado ao Lote");
    return false;
  }
  if (quantidade > kMaximoEventos) {
    GerarException("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
                   std::to_string(quantidade));
    return false;
  }

  TNFeEnvEvento& servico = WebServices().EnvEvento();
  servico.idLote = idLote;
  for (int i = 0; i < quantidade; ++i) {
    TInfEvento& evento = EventoNFe().Evento.Items(i)->InfEvento;
    // A sequence of 0 is taken as the first event of its type, 1. The environment always follows
    // the configuration and replaces any value set on the event.
    if (evento.nSeqEvento == 0) evento.nSeqEvento = 1;
    evento.tpAmb = Configuracoes().WebServices().Ambiente;
    // With no notes loaded, the event goes as given: its CNPJ, key and protocol are not filled in.
    if (NotasFiscais().Count() == 0) continue;

    const std::string chave = SomenteDigitos(evento.chNFe);
    NotaFiscal* nota = nullptr;
    // An event with no key digits is bound to the first loaded note. An event with a key must
    // match a loaded note's NumID, digits against digits, or the whole send stops before anything
    // is transmitted.
    if (chave.empty()) {
      nota = NotasFiscais().Items(0);
    } else {
      for (const auto& n : NotasFiscais())
        if (n->NumID() == chave) {
          nota = n.get();
          break;
        }
      if (nota == nullptr) {
        GerarException("Não existe NFe com a chave [" + chave + "] carregada");
        return false;
      }
    }
    if (Aparar(evento.CNPJ).empty()) evento.CNPJ = nota->NFe().Emit.CNPJCPF;
    if (chave.empty()) evento.chNFe = nota->NumID();

    // A cancellation needs the note's authorisation protocol. The one stored in the loaded note is
    // tried first; if that is blank too, the one the authority returns for the key is used. A
    // failed query stops the send.
    if (evento.tpEvento == teCancelamento && Aparar(evento.detEvento.nProt).empty()) {
      evento.detEvento.nProt = nota->NFe().procNFe.nProt;
      if (Aparar(evento.detEvento.nProt).empty()) {
        TNFeConsulta& consulta = WebServices().Consulta();
        consulta.SetNFeChave(evento.chNFe);
        if (!consulta.Executar()) {
          GerarException(consulta.Msg());
          return false;
        }
        evento.detEvento.nProt = consulta.Protocolo();
      }
    }
  }

  // The result is the service's own; on failure its message is raised.
  const bool resultado = servico.Executar();
  if (!resultado) GerarException(servico.Msg());
  return resultado;
}

// Cancels each loaded note on its own. For every note it queries the key's status and protocol,
// builds one cancellation event from that answer and sends it under the same lot number, ALote.
// The first failing query or send ends the loop, so notes after it are not cancelled.
bool TVIZuNFe::Cancelamento(const std::string& AJustificativa, std::int64_t ALote) {
  if (NotasFiscais().Count() == 0) {
    GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
    return false;
  }
  for (const auto& nota : NotasFiscais()) {
    const std::string chave = nota->NumID();
    TNFeConsulta& consulta = WebServices().Consulta();
    consulta.SetNFeChave(chave);
    if (!consulta.Executar()) {
      GerarException(consulta.Msg());
      return false;
    }

    // Clearing keeps each send to a single event, so events from an earlier note or call never go
    // along.
    EventoNFe().Evento.Clear();
    TInfEvento& evento = EventoNFe().Evento.New()->InfEvento;
    evento.CNPJ = nota->NFe().Emit.CNPJCPF;
    // The issuing body is the key's first two digits, the state code: a key starting with 35 gives
    // 35, and anything that is not two digits gives 0.
    const std::string uf = consulta.NFeChave().substr(0, 2);
    evento.SetcOrgao(uf.size() == 2 && SomenteDigitos(uf) == uf ? std::stoi(uf) : 0);
    // The issuer's state's time, as it is written with that state's offset.
    evento.dhEvento = AgoraNaUF();
    evento.tpEvento = teCancelamento;
    evento.chNFe = consulta.NFeChave();
    evento.detEvento.nProt = consulta.Protocolo();
    evento.detEvento.xJust = AJustificativa;
    try {
      EnviarEvento(ALote);
    } catch (const EVIZuNFeSituacaoIndeterminada&) {
      // The authority may hold the cancellation: never turned into a refusal.
      throw;
    } catch (const std::exception&) {
      // The authority's own words when it answered; what failed before any
      // answer (a schema check, the connection) is not hidden behind an
      // empty text.
      const std::string motivo = WebServices().EnvEvento().EventoRetorno().xMotivo;
      if (motivo.empty()) throw;
      GerarException(motivo);
      return false;
    }
  }
  return true;
}

// Copies every correction letter of CartaCorrecao into a cleared EventoNFe, forces each type to
// correction letter, and sends them all as one lot. EnviarEvento then checks the count, fills a
// zero sequence and replaces tpAmb with the configured environment.
bool TVIZuNFe::EnviarCartaCorrecao(std::int64_t idLote) {
  EventoNFe().Evento.Clear();
  const TInfEventoCollection& cartas = CartaCorrecao().CCe().Evento;
  for (int i = 0; i < cartas.Count(); ++i) {
    const TInfEvento& de = cartas.Items(i)->InfEvento;
    TInfEvento& para = EventoNFe().Evento.New()->InfEvento;
    para.id = de.id;
    para.SetcOrgao(de.cOrgao());
    para.tpAmb = de.tpAmb;
    para.CNPJ = de.CNPJ;
    para.chNFe = de.chNFe;
    para.dhEvento = de.dhEvento;
    para.nSeqEvento = de.nSeqEvento;
    para.versaoEvento = de.versaoEvento;
    para.detEvento.versao = de.detEvento.versao;
    para.detEvento.descEvento = de.detEvento.descEvento;
    para.detEvento.SetxCondUso(de.detEvento.xCondUso());
    para.detEvento.xCorrecao = de.detEvento.xCorrecao;
    para.tpEvento = teCCe;
  }
  return EnviarEvento(idLote);
}

// Queries the authority's status for a given key or for every loaded note. It returns true on
// every path, and the outcome of each query is left in the Consulta service.
bool TVIZuNFe::Consultar(const std::string& AChave, bool AExtrairEventos) {
  if (NotasFiscais().Count() == 0 && AChave.empty()) {
    GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    return true;
  }
  TNFeConsulta& consulta = WebServices().Consulta();
  if (!AChave.empty()) {
    // A given key replaces the loaded notes, which are cleared before the single query.
    NotasFiscais().Clear();
    consulta.SetNFeChave(AChave);
    consulta.ExtrairEventos = AExtrairEventos;
    consulta.Executar();
    return true;
  }
  // The same service is reused for each note, so after the loop it holds only the last note's
  // answer.
  for (const auto& nota : NotasFiscais()) {
    consulta.SetNFeChave(nota->NumID());
    consulta.ExtrairEventos = AExtrairEventos;
    consulta.Executar();
  }
  return true;
}

// Voids the number range using the model code from the configuration. The return is true whatever
// the service does.
bool TVIZuNFe::Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie,
                          int ANumInicial, int ANumFinal) {
  WebServices().Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(), ASerie, ANumInicial,
                          ANumFinal);
  return true;
}

}  // namespace vizu
