// Reader of the distribution service's reply (retDistDFeInt): the batch's
// status and NSUs and each distributed document, unpacked (Base64, then
// gzip) and read as a summary of a note, a summary of an event, a
// processed note or a processed event. The documents come from third
// parties: the unpacked size is capped and an unknown schema is recorded on
// its item instead of stopping the batch.
#pragma once

#include <cstddef>
#include <string>

#include "document/fscNFeLista.h"
#include "foundation/base/Currency.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscLeitor.h"

namespace vizu {

class TresDFe {
 public:
  std::string chDFe;
  std::string CNPJCPF;
  std::string xNome;
  std::string IE;
  TDateTime dhEmi = 0;
  TfscTipoNFe tpNF = tnSaida;
  Currency vNF;
  std::string digVal;
  TDateTime dhRecbto = 0;
  std::string nProt;
  TSituacaoDFe cSitDFe = snAutorizado;
};

class TresEvento {
 public:
  int cOrgao = 0;
  std::string CNPJCPF;
  std::string chDFe;
  TDateTime dhEvento = 0;
  TfscTpEvento tpEvento = teNaoMapeado;
  int nSeqEvento = 0;
  std::string xEvento;
  TDateTime dhRecbto = 0;
  std::string nProt;
};

class TDetEventoCTe {
 public:
  std::string chCTe;
  TpcteModal modal = mdRodoviario;
  TDateTime dhEmi = 0;
  std::string nProt;
  TDateTime dhRecbto = 0;
};

class TDetEventoEmit {
 public:
  std::string CNPJ;
  std::string IE;
  std::string xNome;
};

class TitensAverbadosCollectionItem {
 public:
  TDateTime dhEmbarque = 0;
  TDateTime dhAverbacao = 0;
  std::string nDue;
  int nItem = 0;
  int nItemDue = 0;
  double qItem = 0;
  int motAlteracao = 0;
  void Assign(const TitensAverbadosCollectionItem& Source) { *this = Source; }
};
using TitensAverbadosCollection = TColecaoNFe<TitensAverbadosCollectionItem>;

class TprocEvento_DetEvento {
 public:
  std::string versao;
  std::string descEvento;
  std::string nProt;
  std::string xJust;
  std::string xCorrecao;
  int tpAutor = 0;
  std::string verAplic;
  TDetEventoCTe CTe;
  TDetEventoEmit emit;
  TitensAverbadosCollection itensAverbados;
};

class TprocEvento_RetInfEvento {
 public:
  std::string Id;
  TfscTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  std::string chDFe;
  TfscTpEvento tpEvento = teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  std::string CNPJDest;
  TDateTime dhRegEvento = 0;
  std::string nProt;
};

class TprocEvento {
 public:
  std::string Id;
  int cOrgao = 0;
  TfscTipoAmbiente tpAmb = taProducao;
  std::string CNPJ;
  std::string chDFe;
  TDateTime dhEvento = 0;
  TfscTpEvento tpEvento = teNaoMapeado;
  int nSeqEvento = 0;
  std::string verEvento;
  TprocEvento_DetEvento detEvento;
  TprocEvento_RetInfEvento RetinfEvento;
};

// One distributed document.
class TdocZipCollectionItem {
 public:
  std::string NSU;
  // Meaningful only when SchemaConhecido.
  TSchemaDFe schema = schresNFe;
  // The schema attribute as received.
  std::string schemaTexto;
  bool SchemaConhecido = false;
  // The Base64 text as received.
  std::string InfZip;
  TresDFe resDFe;
  TresEvento resEvento;
  TprocEvento procEvento;
  // The unpacked document (with an XML declaration) when it was one of the
  // kinds read; empty otherwise.
  std::string XML;
  std::string NomeArq;
  // Why the document was not read (an unknown schema); empty when it was.
  std::string Erro;
};
using TdocZipCollection = TColecaoNFe<TdocZipCollectionItem>;

class TRetDistDFeInt {
 public:
  // Most bytes one distributed document may unpack to: far above any real
  // note or event, far below what a crafted one could ask for.
  static constexpr std::size_t kTamanhoMaximoDocumento = std::size_t{16} << 20;
  // Most bytes all the documents of one reply may unpack to together.
  static constexpr std::size_t kTamanhoMaximoLote = std::size_t{128} << 20;

  // ATipoDFe names the documents' family ("NFe"): it forms the element
  // names read ("resNFe", "chNFe", "infNFe" ...).
  explicit TRetDistDFeInt(std::string ATipoDFe = "NFe");
  TRetDistDFeInt(const TRetDistDFeInt&) = delete;
  TRetDistDFeInt& operator=(const TRetDistDFeInt&) = delete;

  // Arquivo holds the text to read.
  TLeitor Leitor;
  // The caps in force for the next read.
  std::size_t TamanhoMaximoDocumento = kTamanhoMaximoDocumento;
  std::size_t TamanhoMaximoLote = kTamanhoMaximoLote;
  std::string versao;
  TfscTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  TDateTime dhResp = 0;
  std::string ultNSU;
  std::string maxNSU;
  // The reply as read.
  std::string XML;
  TdocZipCollection docZip;

  const std::string& TipoDFe() const { return FTipoDFe; }

  // Reads Leitor.Arquivo. False when it holds no retDistDFeInt; true after
  // every document was read. A document whose Base64 or compressed content
  // is corrupt, or that unpacks past the caps, raises EVIZuDFeException
  // naming its NSU (the header and the documents before it stay read); an
  // unknown schema only sets the item's Erro.
  bool LerXml();
  // Loads a text file into Leitor and reads it.
  bool LerXMLFromFile(const std::string& CaminhoArquivo);

 private:
  void LerDocumento(TdocZipCollectionItem& item, const std::string& documento);
  void LerResumoNFe(TdocZipCollectionItem& item, std::string_view grupo);
  void LerResumoEvento(TdocZipCollectionItem& item, std::string_view grupo);
  void LerDocumentoProcessado(TdocZipCollectionItem& item, std::string_view grupo);
  void LerEventoProcessado(TdocZipCollectionItem& item, std::string_view grupo);

  std::string FTipoDFe;
  TLeitor FLeitorDocumento;
};

}  // namespace vizu
