// The NF-e XML reader: fills a document of the model (TNFe) from the XML
// text of one NF-e, a bare NFe element or an nfeProc envelope that also holds
// the authorisation protocol.
//
// It reads back what the writer writes, group by group, and the element
// names of the layouts before 4.00 where they differ. It validates nothing:
// every group is found by a text search through the reader's TLeitor, an
// element that is missing reads as empty, 0 or the zero date, and only the
// two attributes of infNFe and malformed dates and integers stop the reading.
//
// The groups are read in one source file per family (fscNFeR*.cpp).
#pragma once

#include <string>
#include <string_view>

#include "foundation/base/Currency.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/xml/fscLeitor.h"

namespace vizu {

// Alert of an element the reader does not take into the document; its path
// follows ("/NFe/infNFe/det[1]/imposto/IBSCBS").
inline constexpr std::string_view MsgElementoNaoLido =
    "Elemento não lido, perdido se o XML for gerado de novo: ";

class TNFe;
class TDetCollectionItem;
class TEnderecoNFe;

class TNFeR {
 public:
  // The document is filled, not owned; it must outlive the reader.
  explicit TNFeR(TNFe& AOwner);
  TNFeR(const TNFeR&) = delete;
  TNFeR& operator=(const TNFeR&) = delete;

  // Holds the text to read in Arquivo.
  TLeitor Leitor;
  TNFe& NFe;
  // The alerts of the last reading, one per element of the text that the
  // document does not hold (MsgElementoNaoLido and the element's path):
  // writing the document again would leave those out.
  ListaDeTextos ListaDeAlertas;

  // Reads Leitor.Arquivo into NFe. Groups found overwrite every field they
  // hold (a missing element stores empty, 0 or the zero date); groups not
  // found leave the document as it was; lists are emptied before they are
  // filled. Returns true; every failure is an exception:
  // - EVIZuException "Não encontrei o atributo: Id" / "...: versao" when
  //   infNFe lacks them (nothing of the document but infNFe.ID is touched);
  // - EConversaoInvalida for a malformed date, time or item number, a
  //   non-numeric cMunFG of retTransp or dia of forDia (the document stays
  //   filled up to that element).
  // Leitor.Arquivo holds the same text afterwards, whatever happened.
  // ListaDeAlertas is filled before anything else is read.
  //
  // Texts of other issuers are accepted as they come: namespace prefixes on
  // the elements (nfe:infNFe, ds:Signature), blanks and line breaks between
  // the attributes of a tag, attributes in single or double quotes.
  bool LerXml();

 private:
  // Reading helpers over Leitor.Grupo.
  std::string Str(const TNomeCampo& tag);
  std::string Esp(const TNomeCampo& tag);
  int Int(const TNomeCampo& tag);
  double Dec(TfscTipoCampo tipo, const TNomeCampo& tag);
  // Decimal kinds into a Currency field: rounded to its four decimals.
  Currency Moeda(TfscTipoCampo tipo, const TNomeCampo& tag);
  TDateTime Data(TfscTipoCampo tipo, const TNomeCampo& tag);
  // An enumerated field: its text converted by the type's text-code
  // conversion, whose success flag is ignored.
  template <class F>
  auto Enum(F conversao, const TNomeCampo& tag) {
    bool ok = false;
    return conversao(ok, Str(tag));
  }
  // Finds the item-th occurrence of a group; false when there is none.
  bool Extrai(int nivel, const TNomeCampo& grupo, int item = 1);

  // ---- entry and parties (fscNFeRIde.cpp) ----
  void LerAtributosInfNFe();
  void LerIde();
  void LerNFref();
  void LerEmit();
  void LerEndereco(TEnderecoNFe& endereco);
  void LerAvulsa();
  void LerDest();
  void LerLocais();
  void LerAutXML();

  // ---- items (fscNFeRDet.cpp) ----
  // Takes the items out of Leitor.Arquivo: returns the text as it was, the
  // items lying in [ini, fim) of it (nothing when there are none).
  std::string RecortarItens(std::size_t& ini, std::size_t& fim);
  void LerDet(std::string_view itens);
  void LerItem(TDetCollectionItem& item);
  void LerProd(TDetCollectionItem& item);
  void LerVeicProd(TDetCollectionItem& item);
  void LerComb(TDetCollectionItem& item);
  void LerObsItem(TDetCollectionItem& item);

  // ---- item taxes (fscNFeRImpostos.cpp) ----
  void LerImposto(TDetCollectionItem& item);
  void LerICMS(TDetCollectionItem& item);
  void LerIPI(TDetCollectionItem& item);
  void LerPISCOFINS(TDetCollectionItem& item);
  void LerISSQN(TDetCollectionItem& item);
  void LerImpostoDevol(TDetCollectionItem& item);

  // ---- closing groups (fscNFeRTotal.cpp) ----
  void LerTotal();
  void LerTransp();
  void LerCobr();
  void LerPag();
  void LerInfAdic();
  void LerExportaCompra();
  void LerCana();
  void LerInfRespTec();
  void LerAssinatura();
  void LerInfNFeSupl();
  void LerProtNFe();

  // Quote character of the attribute versao (double or single): the default
  // for an item number whose own quote cannot be told.
  char FAspas = '"';
};

}  // namespace vizu
