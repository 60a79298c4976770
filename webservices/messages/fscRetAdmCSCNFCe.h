// Reader of the authority's reply to a CSC administration request
// (retAdmCscNFCe): the status and the codes in force.
#pragma once

#include <string>

#include "document/fscNFeLista.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscLeitor.h"

namespace vizu {

class TRetdadosCscCollectionItem {
 public:
  int idCsc = 0;
  std::string codigoCsc;
  void Assign(const TRetdadosCscCollectionItem& Source) { *this = Source; }
};
using TRetdadosCscCollection = TColecaoNFe<TRetdadosCscCollectionItem>;

class TRetAdmCSCNFCe {
 public:
  TRetAdmCSCNFCe() = default;
  TRetAdmCSCNFCe(const TRetAdmCSCNFCe&) = delete;
  TRetAdmCSCNFCe& operator=(const TRetAdmCSCNFCe&) = delete;

  // Arquivo holds the text to read.
  TLeitor Leitor;
  std::string versao;
  TfscTipoAmbiente tpAmb = taProducao;
  TfscIndOperacao indOP = ioConsultaCSC;
  int cStat = 0;
  std::string xMotivo;
  // One item per dadosCsc group; one empty item (idCsc 0) when there is none.
  TRetdadosCscCollection dadosCsc;

  // Reads Leitor.Arquivo. False without a retAdmCscNFCe element or when a
  // typed element holds invalid content; never throws for any text. An
  // unrecognised environment or operation code reads as the first value.
  bool LerXml();
};

}  // namespace vizu
