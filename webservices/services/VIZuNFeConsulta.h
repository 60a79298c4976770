// The protocol query: asks the authority for the current situation of one
// NF-e by its key (authorised, denied, cancelled, with every event
// registered for it). When the key belongs to a loaded note, the note takes
// the protocol and its XML becomes the authorised document (nfeProc); with
// saving on, the note's file, the combined document of the note and its
// events (NFeDFe) and, when asked, each event document are saved.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "webservices/services/VIZuNFeWebServices.h"
#include "webservices/messages/fscRetConsSitNFe.h"

namespace vizu {

class TNotasFiscais;

class TNFeConsulta : public TNFeWebService {
 public:
  TNFeConsulta(TVIZuNFe* AOwner, TNotasFiscais& ANotasFiscais);
  ~TNFeConsulta() override;
  std::string NomeClasse() const override { return "TNFeConsulta"; }
  void Clear() override;

  // The key to query, digits only. Setting the stored text again does
  // nothing; any other text must hold a valid key ("Chave \"<text>\"
  // inválida." otherwise, EVIZuNFeException).
  const std::string& NFeChave() const { return FNFeChave; }
  void SetNFeChave(const std::string& valor);
  // Also save each event document of the reply as a file.
  bool ExtrairEventos = false;
  TNotasFiscais& NotasFiscais() const { return FNotasFiscais; }

  // Protocol of the NF-e, or of its cancellation when it is cancelled.
  const std::string& Protocolo() const { return FProtocolo; }
  TDateTime DhRecbto() const { return FDhRecbto; }
  const std::string& XMotivo() const { return FXMotivo; }
  const std::string& versao() const { return Fversao; }
  TfscTipoAmbiente TpAmb() const { return FTpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  int cUF() const { return FcUF; }
  // The note's authorised document and its events in one NFeDFe document;
  // empty when the reply has no events.
  const std::string& RetNFeDFe() const { return FRetNFeDFe; }
  // The reply's authorisation protocol, old-style cancellation and event
  // documents; made anew by every Clear.
  const TProcNFe& protNFe() const { return FRetorno->protNFe; }
  const TRetCancNFe& retCancNFe() const { return FRetorno->retCancNFe; }
  const TRetEventoNFeCollection& procEventoNFe() const { return FRetorno->procEventoNFe; }
  // Each event document of the last reply (of a processed or cancelled
  // note) as it is saved: the procEventoNFe as the authority wrote it, with
  // the XML declaration, its own version and the NF-e namespace.
  std::vector<std::string> DocumentosDeEventos() const;

 protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  void PrepararIntegrador() override;
  bool TratarResposta() override;
  std::string TextoDeLog() override;
  std::string MontarCUFSoap() override;
  std::string PrefixoArquivo() override;

 private:
  // The loaded note of the key takes the protocol; its files are saved.
  void AtualizarNota(NotaFiscal& nota, const std::string& protNFeXml, const std::string& versaoProt,
                     const std::string& eventos);
  // Saves each event document of the reply in its event folder.
  void ExtrairEventosDe();

  TNotasFiscais& FNotasFiscais;
  std::unique_ptr<TRetConsSitNFe> FRetorno;
  std::string FNFeChave;
  std::string FProtocolo;
  TDateTime FDhRecbto = 0;
  std::string FXMotivo;
  std::string Fversao;
  TfscTipoAmbiente FTpAmb = taHomologacao;
  std::string FverAplic;
  int FcStat = 0;
  int FcUF = 0;
  std::string FRetNFeDFe;
  // The reply's procEventoNFe elements, as written.
  std::string FEventos;
};

}  // namespace vizu
