// The document-distribution service of the national environment: hands an
// interested party the NF-e documents and events that name it, by running
// number (NSU), and files each one under a name made from its kind.
// Everything in a reply comes from third parties: names and keys become
// path parts only after sanitising.
#pragma once

#include <memory>
#include <string>

#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/services/VIZuNFeWebServices.h"
#include "webservices/messages/fscRetDistDFeInt.h"

namespace vizu {

class TDistribuicaoDFe : public TNFeWebService {
 public:
  explicit TDistribuicaoDFe(TVIZuNFe* AOwner);
  std::string NomeClasse() const override { return "TDistribuicaoDFe"; }
  void Clear() override;

  int cUFAutor = 0;
  std::string CNPJCPF;
  std::string ultNSU;
  std::string NSU;
  std::string chNFe;

  // The file name of the last document handled.
  const std::string& NomeArq() const { return FNomeArq; }
  // The file names of the documents of the last reply.
  const ListaDeTextos& ListaArqs() const { return FListaArqs; }
  TRetDistDFeInt& retDistDFeInt() const { return *FretDistDFeInt; }

 protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string TextoDeLog() override;
  std::string TextoDeErro(const std::exception& E) override;

 private:
  // The name and folder of one document, and its file when saving.
  void Arquivar(TdocZipCollectionItem& item);

  std::string FNomeArq;
  ListaDeTextos FListaArqs;
  std::unique_ptr<TRetDistDFeInt> FretDistDFeInt;
};

}  // namespace vizu
