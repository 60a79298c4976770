// Pre-validation of an NF-e against a selection of the tax authority's
// rejection rules, on the document object, before it is sent: a note the
// authority would reject with one of these codes is caught without a round
// trip. Every rule is checked and every broken one is listed. Money values
// are compared as the note writes them, with two decimals.
#pragma once

#include <functional>
#include <string>

#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"

namespace vizu {

class TNFe;
class TConfiguracoes;

// What the check reads of the component's configuration, and the moment it
// runs at.
struct TParametrosRegrasNFe {
  int UFCodigo = 0;                           // WebServices.UFCodigo
  TfscTipoAmbiente Ambiente = taHomologacao;  // WebServices.Ambiente
  TfscTipoEmissao FormaEmissao = teNormal;    // Geral.FormaEmissao
  TDateTime Agora = 0;                        // now, in the configured state
};

// The configuration's values, with Agora read now from the clock in force
// and moved to the configured state by the configuration's time-zone setting.
TParametrosRegrasNFe ParametrosRegrasNFe(const TConfiguracoes& configuracoes);

// The note's error text: empty when no rule is broken; otherwise
// "Erro(s) nas Regras de negócios da nota: " + nNF and one line per broken
// rule, in the rules' order, every line ending with CR LF.
std::string ErrosRegrasdeNegocios(const TNFe& nfe, const TParametrosRegrasNFe& parametros);

// The note's check: `ErroRegrasdeNegocios` always replaced by the error
// text; true when it is empty. The note's ValidarRegrasdeNegocios is
//   return ValidarRegrasdeNegociosNFe(NFe, Configuracoes, FErroRegrasdeNegocios);
bool ValidarRegrasdeNegociosNFe(const TNFe& nfe, const TConfiguracoes& configuracoes,
                                std::string& ErroRegrasdeNegocios);

// The collection's check over `quantidade` notes: `Erros` is cleared; in
// order, `validarNota(i)` runs note i's check and returns its error text;
// each non-empty text makes the result false and is appended to `Erros`
// with CR LF unless `Erros` already contains it. True when every note passed
// (also for none). The collection's ValidarRegrasdeNegocios(Erros) is
//   return ValidarRegrasdeNegociosNotas(Count(), [this](int i) {
//     Items(i)->ValidarRegrasdeNegocios(); return Items(i)->ErroRegrasdeNegocios(); }, Erros);
bool ValidarRegrasdeNegociosNotas(int quantidade, const std::function<std::string(int)>& validarNota,
                                  std::string& Erros);

// True when the access key in infNFe.ID agrees with the identification's
// fields and the issuer's document (the check digit is not compared). The
// issuer's document is the one the key is composed with: the fiscal
// office's CNPJ (Avulsa.CNPJ) for a note it issues, else Emit.CNPJCPF.
bool ConferirChaveComCampos(const TNFe& nfe);

}  // namespace vizu
