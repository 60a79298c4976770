// The road of a batch of notes to the authority: the authorisation service
// (enviNFe, asynchronous with a receipt or synchronous with the protocol,
// plain or zipped), the receipt follow-up that polls the receipt and joins
// each protocol to its note as the authorised document (nfeProc), and a
// stand-alone receipt query that leaves the notes alone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webservices/services/VIZuNFeWebServices.h"
#include "webservices/messages/fscRetConsReciDFe.h"
#include "webservices/messages/fscRetConsSitNFe.h"
#include "webservices/messages/fscRetEnvNFe.h"

namespace vizu {

class TNotasFiscais;
class NotaFiscal;

// RFC 1952 gzip of the bytes (no file name, modification time 0, operating
// system 255, default compression).
std::string CompactarGzip(std::string_view bytes);

// What the services of a batch share: the notes, the batch's layout
// version taken from its first note, the address by the first note's model
// and state and by the notes' own emission form (the contingency service of
// an SVC note, whatever form the configuration names now), and the reply's
// common fields.
class TNFeServicoDeLote : public TNFeWebService {
 public:
  TNFeServicoDeLote(TVIZuNFe* AOwner, TNotasFiscais* ANotasFiscais);
  ~TNFeServicoDeLote() override;

  TNotasFiscais* NotasFiscais() const { return FNotasFiscais; }
  const std::string& versao() const { return Fversao; }
  TfscTipoAmbiente TpAmb() const { return FTpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  int cUF() const { return FcUF; }
  const std::string& xMotivo() const { return FxMotivo; }
  TfscVersaoDF VersaoDF() const { return FVersaoDF; }
  // The emission form whose service the last request went to: the batch's
  // notes' own (every note of a batch goes to one service).
  TfscTipoEmissao FormaEmissao() const { return FFormaEmissao; }

 protected:
  // The reply fields emptied; environment and state from the configuration.
  void LimparCampos();
  // The batch's version, then the NF-e preparation; the SOAP header follows
  // the batch's own version.
  void PrepararServico() override;
  // The layout (Autorizacao from layout 3.10 on, else Antigo) and the
  // address of the table, at the service of `forma` when given, else of the
  // notes' own emission form (the configured one without notes); raises when
  // the first note's environment is not the configured one, and when the
  // notes belong to different services ("Lote não enviado: as notas vão a
  // autorizadores diferentes (SP e SVC-AN)").
  void DefinirURLDoLote(TLayOut Autorizacao, TLayOut Antigo,
                        std::optional<TfscTipoEmissao> forma = std::nullopt);
  // The service and action names of the layout: Antigo2 before the
  // authorisation services, Autorizacao3 before layout 4.00, then the
  // table's or Servico4 with Acao4.
  void DefinirServicoDoLote(TLayOut Autorizacao, const char* Antigo2, const char* Autorizacao3,
                            const char* Servico4, const char* Acao4);

  TNotasFiscais* FNotasFiscais;
  std::string Fversao;
  TfscTipoAmbiente FTpAmb = taHomologacao;
  std::string FverAplic;
  int FcStat = 0;
  int FcUF = 0;
  std::string FxMotivo;
  TfscVersaoDF FVersaoDF = ve400;
  TfscTipoEmissao FFormaEmissao = teNormal;
};

class TNFeRecepcao : public TNFeServicoDeLote {
 public:
  TNFeRecepcao(TVIZuNFe* AOwner, TNotasFiscais* ANotasFiscais);
  ~TNFeRecepcao() override;
  std::string NomeClasse() const override { return "TNFeRecepcao"; }

  void Clear() override;

  std::string Lote() const;  // trimmed
  void SetLote(const std::string& valor) { FLote = valor; }
  std::string Recibo() const;  // trimmed
  TDateTime dhRecbto() const { return FdhRecbto; }
  int TMed() const { return FTMed; }
  const std::string& Protocolo() const { return FProtocolo; }
  bool Sincrono = false;
  bool Zipado = false;
  TRetConsSitNFe& NFeRetornoSincrono() const { return *FNFeRetornoSincrono; }
  TretEnvNFe& NFeRetorno() const { return *FNFeRetorno; }
  // The synchronous answer was a processed batch (104) whose protocol names
  // no note of the batch: nothing was attached, Executar gave false, and
  // the notes' fate is unknown (the batch was taken).
  bool ProtocoloDeOutraChave() const { return FProtocoloDeOutraChave; }

 protected:
  void PrepararServico() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void PrepararIntegrador() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string TextoDeLog() override;
  std::string PrefixoArquivo() override;
  // A batch that may have arrived is never sent again unasked: a second
  // copy would come back as a duplicate of a note already authorised.
  bool PodeReenviar() const override { return false; }

 private:
  bool TratarRespostaSincrona();

  std::string FLote;
  std::string FRecibo;
  TDateTime FdhRecbto = 0;
  int FTMed = 0;
  std::string FProtocolo;
  bool FProtocoloDeOutraChave = false;
  std::unique_ptr<TRetConsSitNFe> FNFeRetornoSincrono;
  std::unique_ptr<TretEnvNFe> FNFeRetorno;
};

// What the receipt services share: address, request and reading of the
// receipt query.
class TNFeConsultaRecibo : public TNFeServicoDeLote {
 public:
  TNFeConsultaRecibo(TVIZuNFe* AOwner, TNotasFiscais* ANotasFiscais);
  ~TNFeConsultaRecibo() override;

  std::string Recibo() const;  // trimmed
  // A receipt carries no key: the query goes to the service of the notes
  // the batch held. With the form given (the batch's, as its notes' keys
  // say) the query goes to that form's service whatever notes are loaded;
  // without it, to the loaded notes' (the configured form when none is).
  // Both stay until the next SetRecibo.
  void SetRecibo(const std::string& valor) {
    FRecibo = valor;
    FFormaDoLote.reset();
  }
  void SetRecibo(const std::string& valor, TfscTipoEmissao formaDoLote) {
    FRecibo = valor;
    FFormaDoLote = formaDoLote;
  }
  int cMsg() const { return FcMsg; }
  const std::string& xMsg() const { return FxMsg; }
  TRetConsReciDFe& NFeRetorno() const { return *FNFeRetorno; }

 protected:
  // The common part of Clear: the base's, the status, the receipt layout
  // and files, the fields emptied.
  void LimparConsulta(TStatusVIZuNFe status);
  // The log lines of a receipt reply, through the state.
  std::string LinhasDoLog() const;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void PrepararIntegrador() override;
  void DefinirDadosMsg() override;
  // Reads the reply into NFeRetorno and the fields.
  void LerResposta();

  std::string FRecibo;
  std::optional<TfscTipoEmissao> FFormaDoLote;
  int FcMsg = 0;
  std::string FxMsg;
  std::unique_ptr<TRetConsReciDFe> FNFeRetorno;
};

// Polls the receipt of an asynchronous batch and applies its protocols.
class TNFeRetRecepcao : public TNFeConsultaRecibo {
 public:
  TNFeRetRecepcao(TVIZuNFe* AOwner, TNotasFiscais* ANotasFiscais);
  std::string NomeClasse() const override { return "TNFeRetRecepcao"; }

  void Clear() override;
  // Waits, polls until the batch is processed or the attempts run out and
  // applies the protocols; true when a note of the collection is confirmed.
  // The first query waits AguardarConsultaRet; a 105 is asked again after
  // the interval (IntervaloTentativas, at least 1 s). A query whose
  // transport failed (whether or not it left), whose reply cannot be read,
  // or that got a temporary answer (106, 108, 109, 656, 999) is asked again
  // within the same attempts after a back-off: the interval, doubled for
  // each such query in a row, up to four times it. Every wait lasts at
  // least TMed seconds, bounded by the settings' whole polling
  // (AguardarConsultaRet + Tentativas x interval). When the last attempt
  // failed so, its failure is raised (FalhaNoTransporte or RespostaIlegivel
  // set, cStat 0), or, when the log handler took it, the result is false.
  bool Executar() override;

  // The authority's tMed for this receipt (the 103's), in seconds; the
  // container sets it before each polling.
  int TMed() const { return FTMed; }
  void SetTMed(int segundos) { FTMed = segundos; }
  // After a processed batch (104): the keys of the notes of the collection
  // that hold no status at all, the answer having no protocol for them.
  const std::vector<std::string>& NotasSemProtocolo() const { return FNotasSemProtocolo; }

  const std::string& Protocolo() const { return FProtocolo; }
  void SetProtocolo(const std::string& valor) { FProtocolo = valor; }
  const std::string& ChaveNFe() const { return FChaveNFe; }
  void SetChaveNFe(const std::string& valor) { FChaveNFe = valor; }

 protected:
  bool TratarResposta() override;
  void EncerrarServico() override;
  std::string TextoDeLog() override;
  std::string PrefixoArquivo() override;

 private:
  bool AplicarProtocolos();

  std::string FProtocolo;
  std::string FChaveNFe;
  int FTMed = 0;
  std::vector<std::string> FNotasSemProtocolo;
};

// One stand-alone query of a receipt; the protocols stay in NFeRetorno.
class TNFeRecibo : public TNFeConsultaRecibo {
 public:
  TNFeRecibo(TVIZuNFe* AOwner, TNotasFiscais* ANotasFiscais);
  std::string NomeClasse() const override { return "TNFeRecibo"; }

  void Clear() override;

  // After a processed batch (104): each protocol of NFeRetorno joins the
  // note of the collection whose key it names, as the batch's own follow-up
  // joins it (the digest checked, a mismatch raised), and a processed note
  // (authorised or denied) becomes its authorised document, stored as the
  // follow-up stores it. Returns how many notes took a protocol; nothing
  // happens before a 104.
  int AplicarProtocolos();

 protected:
  bool TratarResposta() override;
  std::string TextoDeLog() override;
};

}  // namespace vizu
