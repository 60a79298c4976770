// The notes the NF-e component works on. A note owns one document with its
// XML writer and reader and keeps the document's XML at each stage
// (generated, signed, authorised), its file name, alerts and validation
// errors; the collection applies the same operations to every note and
// loads notes from a file, stream or text holding one or more documents.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/base/VIZuBase.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

class TNFe;
class TNFeW;
class TNFeR;
class TVIZuNFe;
class TConfiguracoesNFe;
class TNotasFiscais;

class NotaFiscal {
 public:
  // Only the collection creates notes.
  explicit NotaFiscal(TNotasFiscais& Collection);
  ~NotaFiscal();
  NotaFiscal(const NotaFiscal&) = delete;
  NotaFiscal& operator=(const NotaFiscal&) = delete;

  // Full path of the note's XML file; empty until computed, saved or loaded.
  const std::string& NomeArq() const { return FNomeArq; }
  void SetNomeArq(std::string AValue) { FNomeArq = std::move(AValue); }
  TNFe& NFe() const { return *FNFe; }
  TNFeW& NFeW() const { return *FNFeW; }
  TNFeR& NFeR() const { return *FNFeR; }
  TConfiguracoesNFe& Configuracoes() const { return *FConfiguracoes; }

  // The XML of the note; writing it reads the text into the note (LerXML).
  const std::string& XML() const { return FXMLOriginal; }
  void SetXML(std::string_view AValue) { LerXML(AValue); }
  // The last XML generated, read or set by the services, in UTF-8 with its
  // declaration. Setting it takes a text that declares UTF-8 as it is and
  // puts the declaration in front of any other; XMLAssinado follows it when
  // it carries a signature and is cleared otherwise.
  const std::string& XMLOriginal() const { return FXMLOriginal; }
  void SetXMLOriginal(std::string_view AValue);
  // The signed XML; reading it signs the note first when it is empty.
  const std::string& XMLAssinado();
  void SetXMLAssinado(std::string AValue) { FXMLAssinado = std::move(AValue); }

  bool Confirmada() const;
  bool Processada() const;
  bool Cancelada() const;
  int cStat() const;
  const std::string& Msg() const;
  // The digits of infNFe.ID: the access key once the XML was generated.
  std::string NumID() const;
  const std::string& Alertas() const { return FAlertas; }
  // The reader's alerts of the last LerXML, one per line: the elements of
  // the text the document does not hold, which a new generation leaves out.
  const std::string& AlertasLeitura() const { return FAlertasLeitura; }
  const std::string& ErroValidacao() const { return FErroValidacao; }
  const std::string& ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }
  const std::string& ErroRegrasdeNegocios() const { return FErroRegrasdeNegocios; }

  // Writes the document (alerts do not stop it) and returns the new
  // XMLOriginal; a note whose key changed keeps its folder and takes the
  // new default file name. A signature the document holds is written back
  // only while it still matches the content (else it is cleared).
  std::string GerarXML();
  // The document in the NF-e TXT layout (XMLOriginal is regenerated too).
  std::string GerarTXT();
  // Checks the issuer against the certificate (unless a before-signing
  // handler is set), generates, signs infNFe and reads the signature back;
  // an NFC-e gets its QR code. Saves the signed XML when saving is on.
  void Assinar();
  // Validates the NFe element against its schema; raises EVIZuNFeException
  // with ErroValidacao (or ErroValidacaoCompleto) on failure.
  void Validar();
  // False (ErroValidacao set) when the signature does not verify.
  bool VerificarAssinatura();
  // The authority's business rules: ErroRegrasdeNegocios always replaced.
  bool ValidarRegrasdeNegocios();
  // Reads the XML into the document (XMLOriginal takes the text). Always true;
  // the reader's exceptions propagate.
  bool LerXML(std::string_view AXML);

  // Saves XMLOriginal (generated first when empty) under
  // CalcularNomeArquivoCompleto, which becomes NomeArq. The file is replaced
  // whole or not at all; a file holding the authorisation of this key stays
  // when the note written holds none (true, nothing written).
  bool GravarXML(const std::string& NomeArquivo = "", const std::string& PathArquivo = "");
  bool GravarTXT(const std::string& NomeArquivo = "", const std::string& PathArquivo = "");
  // The stream emptied and XMLOriginal written into it.
  bool GravarStream(std::stringstream& AStream);
  // The name (default: key + "-nfe.xml") in the folder of its own path, else
  // PathArquivo, else the default folder of the note (created).
  std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = "", std::string PathArquivo = "");

  void Imprimir();
  void ImprimirPDF();
  bool ImprimirPDF(std::stringstream& AStream);

  // Sends the note's XML (and its DANFE PDF with EnviaPDF) through the
  // component's e-mail component.
  void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const ListaDeTextos* sMensagem = nullptr,
                   bool EnviaPDF = true, const ListaDeTextos* sCC = nullptr, const ListaDeTextos* Anexos = nullptr,
                   const ListaDeTextos* sReplyTo = nullptr);

 private:
  std::string NomeArquivoPadrao() const;
  std::string PastaArquivoPadrao() const;
  // GerarXML or GerarTXT; conferirAssinatura checks a signature written back.
  std::string Gerar(bool txt, bool conferirAssinatura);
  // True when the text has no signature or its signature verifies.
  bool AssinaturaConfere(const std::string& xml);
  // Runs `conferir` on the NFe element (with the national namespace) of
  // XMLAssinado, else of XMLOriginal; "NFe não encontrada no XML" without one.
  bool ConferirElementoNFe(const std::function<bool(const std::string&, std::string&)>& conferir,
                           std::string& erro) const;
  // Copies the configuration into the writer's options.
  void PrepararGerador(bool txt);
  TVIZuNFe& Componente() const;
  // Raises "Componente DA<modelo> não associado." without a linked DANFE.
  void ExigirDANFE() const;

  TNotasFiscais& FColecao;
  std::unique_ptr<TNFe> FNFe;
  std::unique_ptr<TNFeW> FNFeW;
  std::unique_ptr<TNFeR> FNFeR;
  TConfiguracoesNFe* FConfiguracoes;
  std::string FXMLAssinado;
  std::string FXMLOriginal;
  std::string FAlertas;
  std::string FAlertasLeitura;
  std::string FErroValidacao;
  std::string FErroValidacaoCompleto;
  std::string FErroRegrasdeNegocios;
  std::string FNomeArq;
};

class TNotasFiscais {
 public:
  // The owner must be an NF-e component (else EVIZuNFeException "AOwner deve
  // ser do tipo TVIZuNFe").
  explicit TNotasFiscais(TVIZuComponent* AOwner);
  ~TNotasFiscais();
  TNotasFiscais(const TNotasFiscais&) = delete;
  TNotasFiscais& operator=(const TNotasFiscais&) = delete;

  TVIZuNFe* VIZuNFe() const { return FVIZuNFe; }
  TConfiguracoesNFe& Configuracoes() const;

  int Count() const { return static_cast<int>(FItens.size()); }
  NotaFiscal* Items(int Index) const;
  NotaFiscal* operator[](int Index) const { return Items(Index); }
  NotaFiscal* GetItem(int Index) const { return Items(Index); }
  // Notes cannot be copied into one another: always raises.
  void SetItem(int Index, const NotaFiscal& Value);
  NotaFiscal* Add();
  NotaFiscal* Insert(int Index);
  void Delete(int Index);
  void Clear() { FItens.clear(); }

  void GerarNFe();
  void Assinar();
  // Validates every note in order; the first failure raises.
  void Validar();
  // Erros: "Nenhuma <modelo> carregada" for no notes, else the failed
  // notes' ErroValidacao, each followed by CR LF.
  bool VerificarAssinatura(std::string& Erros);
  bool ValidarRegrasdeNegocios(std::string& Erros);

  // One note per NFe, nfeProc or procNFe document of the file; NomeArq of
  // each is the file's path. A file without declaration is read as UTF-8.
  bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe = false);
  bool LoadFromStream(std::istream& AStream, bool AGerarNFe = false);
  // True when the collection holds a note afterwards. A document that fails
  // to read leaves no note behind; its exception propagates.
  bool LoadFromString(std::string_view AXMLString, bool AGerarNFe = false);

  // Every note under the given folder and name (each replacing the previous
  // one) or, for an empty argument, under its default name.
  bool GravarXML(const std::string& APathNomeArquivo = "");
  // All notes in one TXT file ("NOTA FISCAL|" + count first); false for none.
  bool GravarTXT(const std::string& APathNomeArquivo = "");

  // Printing through the linked DANFE (every loaded note); without one,
  // EVIZuNFeException "Componente DANFE não associado.".
  void Imprimir();
  void ImprimirCancelado();
  void ImprimirResumido();
  void ImprimirPDF();
  void ImprimirPDF(std::ostream& AStream);
  void ImprimirResumidoPDF();
  void ImprimirResumidoPDF(std::ostream& AStream);

  auto begin() const { return FItens.begin(); }
  auto end() const { return FItens.end(); }

 private:
  TVIZuNFe* FVIZuNFe;
  std::vector<std::unique_ptr<NotaFiscal>> FItens;
};

}  // namespace vizu
