// The five notes the DANFE tests print: authorised (with nfeProc),
// homologation without protocol, cancelled, FS-DA contingency, and 40 items
// with a long additional text. Built in code on the minimal document of the
// document tests and kept as XML files under tests/danfe/dados/, which the
// tests read back through the NF-e reader.
#pragma once

#include <string>
#include <vector>

#include "foundation/fiscal/fscConversao.h"

namespace vizu {
class TNFe;
class TRetInutNFe;
class TVIZuNFe;
class TInfEventoCollectionItem;
}

namespace vizu::teste {

struct TFixturaDanfe {
  const char* nome;  // file name without ".xml"
  void (*preencher)(TNFe&);
};

const std::vector<TFixturaDanfe>& FixturasDanfe();

// tests/danfe/dados/<nome>.xml in the source tree.
std::string CaminhoFixturaDanfe(const std::string& nome);

// Reads the fixture file into `nfe` with the project's reader.
void LerFixturaDanfe(const std::string& nome, TNFe& nfe);

// The authority's reply to a voiding of numbers 10 to 15 of series 1 (SP,
// homologation, 2023, status 102) with `justificativa`; the reply's Id,
// versions and CNPJ are left to the caller.
void PreencherRetornoInutilizacao(TRetInutNFe& ret, const std::string& justificativa);

// A new event of `tipo` for the key in the component's event list, as the
// authority registered it (sequence 1, version 1.00, 17/09/2023 10:00:00,
// status 135 with protocol 135230000099999 five seconds later).
TInfEventoCollectionItem& NovoEventoRegistrado(TVIZuNFe& nfe, TfscTpEvento tipo, const std::string& chave);

}  // namespace vizu::teste
