// The local authority's side of each NF-e service: it takes a request body
// received on a path, checks the message, keeps what the authority knows
// (receipts, notes, events, codes) and builds the reply. No sockets here: the
// server hands in what it read and sends back what this returns. What it
// knows is kept in memory and, once AbrirEstado has named a folder, in a
// journal there (VIZuAutoridadeDiario.h) that a later authority reads back.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "autoridade/VIZuAutoridadeLocal.h"

namespace vizu {
class TDFeSSL;
}

namespace vizu::autoridade {

// What to send back for one request.
struct TResposta {
  TFalha Falha = TFalha::Nenhuma;
  int AtrasoMs = 0;
  int StatusHttp = 200;
  std::string ContentType;
  std::string Corpo;
};

// The bytes packed as gzip, as the distribution service hands documents out.
std::string Gzip(const std::string& dados);

// The paths of a service-address table and the services listed at each.
std::map<std::string, std::vector<TServico>> LerTabelaServicos(const std::string& texto);

// The scripted replies of a script text, by service; raises
// std::invalid_argument naming the bad line.
std::vector<std::pair<TServico, TRoteiro>> LerRoteiro(const std::string& texto, const std::string& pastaBase);

class TServicos {
 public:
  TServicos(std::string pastaSchemas, std::string pfxAssinatura, std::string senhaAssinatura,
            std::function<std::time_t()> relogio);
  ~TServicos();

  // Raises when the signing certificate cannot be loaded.
  void CarregarCertificado();

  // What the authority knows (lots and receipts, notes with their protocols
  // and events, the numbers they used, voided ranges, CSC codes, the
  // distribution's documents, and the receipt, protocol and NSU counters)
  // replaced by what the folder's journal holds, and every later change
  // written there before its reply leaves. Raises std::runtime_error when
  // the folder is held by another authority or the journal cannot be
  // opened. Scripts and the table are not kept.
  void AbrirEstado(const std::string& pasta);
  // Stops writing to the journal and releases the folder; what is known
  // stays in memory.
  void FecharEstado();

  // The tMed of the receipts it hands out and whether a receipt query
  // before it answers 656 (TConfiguracao::TMed, ExigirTMed).
  void DefinirTempoMedio(int tMed, bool exigir);

  void CarregarTabela(const std::string& texto);
  void Roteirizar(TServico servico, TRoteiro roteiro);
  void LimparRoteiros();
  void AdicionarDocumento(const std::string& cnpjCpf, const std::string& xml, const std::string& schema);

  // The services listed at a path (empty when the table does not hold it).
  std::vector<TServico> ServicosDoCaminho(const std::string& caminho) const;

  // Checks and answers one request; fills the record's checks and service.
  TResposta Atender(TRegistro& registro, const std::vector<TServico>& servicos, const std::string& caCertificados);

 private:
  struct Estado;
  std::unique_ptr<Estado> FEstado;
};

}  // namespace vizu::autoridade
