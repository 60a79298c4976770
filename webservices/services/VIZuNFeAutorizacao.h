// The road of a batch of notes to the authority: the authorisation service
// (enviNFe, asynchronous with a receipt or synchronous with the protocol,
// plain or zipped), the receipt follow-up that polls the receipt and joins
// each protocol to its note as the authorised document (nfeProc), and a
// stand-alone receipt query that leaves the notes alone.
#pragma once

#include <memory>
#include <string>

#include "webservices/services/VIZuNFeWebServices.h"
#include "webservices/messages/fscRetConsReciDFe.h"
#include "webservices/messages/fscRetConsSitNFe.h"
#include "webservices/messages/fscRetEnvNFe.h"

namespace vizu {

class TNotasFiscais;
class NotaFiscal;

// The batch may have reached the authority, but no readable answer says
// what became of it: the connection dropped, was reset or timed out after
// the request may have left; an HTTP 200 reply could not be read (empty, an
// HTML page, an envelope cut short, without the result element or its
// message); or, after the batch was received (103), the receipt polling ran
// out of attempts with every query failed, unreadable or answered 105.
// The notes keep their signed XML: the protocol query by access key settles
// each one; re-sending before that risks a duplicate. A failure before any
// byte of the request left (name look-up, connection refused, TLS handshake
// refused) is never this: it is a plain EVIZuNFeException / EVIZuDFeException,
// the authority certainly not having taken the batch. TWebServices::Envia
// documents the whole contract.
class EVIZuNFeSituacaoIndeterminada : public EVIZuNFeException {
 public:
  using EVIZuNFeException::EVIZuNFeException;
};

// RFC 1952 gzip of the bytes (no file name, modification time 0, operating
// system 255, default compression).
std::string CompactarGzip(std::string_view bytes);

// What the services of a batch share: the notes, the batch's layout
// version taken from its first note, the address by the first note's model
// and state (or the contingency authority), and the reply's common fields.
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

 protected:
  // The reply fields emptied; environment and state from the configuration.
  void LimparCampos();
  // The batch's version, then the NF-e preparation; the SOAP header follows
  // the batch's own version.
  void PrepararServico() override;
  // The layout (Autorizacao from layout 3.10 on, else Antigo) and the
  // address of the table; raises when the first note's environment is not
  // the configured one.
  void DefinirURLDoLote(TLayOut Autorizacao, TLayOut Antigo);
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
  void SetRecibo(const std::string& valor) { FRecibo = valor; }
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
  // A query whose transport failed (whether or not it left) or whose reply
  // cannot be read is asked again like one answered 105, within the same
  // attempts and interval; when the last attempt fails so, its failure is
  // raised (FalhaNoTransporte or RespostaIlegivel set, cStat 0), or, when
  // the log handler took it, the result is false.
  bool Executar() override;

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
};

// One stand-alone query of a receipt; the protocols stay in NFeRetorno.
class TNFeRecibo : public TNFeConsultaRecibo {
 public:
  TNFeRecibo(TVIZuNFe* AOwner, TNotasFiscais* ANotasFiscais);
  std::string NomeClasse() const override { return "TNFeRecibo"; }

  void Clear() override;

 protected:
  bool TratarResposta() override;
  std::string TextoDeLog() override;
};

}  // namespace vizu
