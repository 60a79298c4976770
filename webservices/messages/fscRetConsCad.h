// Reader of the authority's reply to a taxpayer-register query
// (retConsCad): the query's own data and one entry per registration found.
#pragma once

#include <string>

#include "document/fscNFeLista.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/xml/fscLeitor.h"

namespace vizu {

// One registration.
class TInfCadCollectionItem {
 public:
  std::string IE;
  std::string CNPJ;
  std::string CPF;
  std::string UF;
  int cSit = 0;
  int indCredNFe = 0;
  int indCredCTe = 0;
  std::string xNome;
  std::string xFant;
  std::string xRegApur;
  int CNAE = 0;
  TDateTime dIniAtiv = 0;
  TDateTime dUltSit = 0;
  TDateTime dBaixa = 0;
  std::string IEUnica;
  std::string IEAtual;
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  int CEP = 0;

  void Assign(const TInfCadCollectionItem& Source) { *this = Source; }
};

class TInfCadCollection : public TColecaoNFe<TInfCadCollectionItem> {
 public:
  // Replaces the item at Index by a copy of Value.
  void SetItem(int Index, const TInfCadCollectionItem& Value) { GetItem(Index)->Assign(Value); }
};

class TRetConsCad {
 public:
  TRetConsCad() = default;
  TRetConsCad(const TRetConsCad&) = delete;
  TRetConsCad& operator=(const TRetConsCad&) = delete;

  // Arquivo holds the text to read.
  TLeitor Leitor;
  std::string versao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  std::string UF;
  std::string IE;
  // The identifier of the query (each entry keeps its own).
  std::string CNPJ;
  std::string CPF;
  TDateTime dhCons = 0;
  int cUF = 0;
  // One entry per infCad of the reply, in order; none when it has none.
  TInfCadCollection InfCad;

  // Reads Leitor.Arquivo. False without an infCons element or when a typed
  // element holds invalid content (what was read until then stays); never
  // throws for any text.
  bool LerXml();
};

}  // namespace vizu
