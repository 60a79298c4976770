// The tax groups of an NF-e item (imposto, ICMS with its normal-regime,
// monophasic and Simples Nacional groups, IPI, II, PIS, COFINS and their
// substitution groups, ISSQN, ICMSUFDest) and impostoDevol.
//
// The group writers are plain functions over a small context: the generator
// they write to, the document they read, and the few writer settings the
// rules depend on. TNFeW's members of the same names pass their own state;
// having the settings as values keeps every rule reachable on its own (the
// writer's read-only options never change in a real run).
//
// Private to the document library and its tests; callers use TNFeW.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/base/Currency.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscGerador.h"

namespace vizu {

class TNFe;

namespace nfew {

// What the tax writers need of the writer that runs them.
struct TContextoImposto {
  TGerador& Gerador;
  TNFe& NFe;
  // Layout 3.10 or later: rates are written with four decimals.
  bool Usar_tcDe4 = false;
  bool GerarTagIPIparaNaoTributado = true;
  bool ValidarListaServicos = false;
  TForcarGeracaoTag ForcarGerarTagRejeicao938 = fgtNunca;
  TForcarGeracaoTag ForcarGerarTagRejeicao906 = fgtNunca;
};

// i is the 0-based index of the item in NFe.Det.
void GerarImposto(const TContextoImposto& c, int i);
void GerarICMS(const TContextoImposto& c, int i);
void GerarIPI(const TContextoImposto& c, int i);
void GerarII(const TContextoImposto& c, int i);
void GerarPIS(const TContextoImposto& c, int i);
void GerarPISST(const TContextoImposto& c, int i);
void GerarCOFINS(const TContextoImposto& c, int i);
void GerarCOFINSST(const TContextoImposto& c, int i);
void GerarISSQN(const TContextoImposto& c, int i);
void GerarICMSUFDest(const TContextoImposto& c, int i);
void GerarImpostoDevol(const TContextoImposto& c, int i);

// Suffix of the ICMS group of a normal-regime or monophasic CST ("00",
// "Part", "ST"...); empty for the situations whose group is plain "ICMS".
std::string SufixoGrupoICMS(TfscCSTIcms CST, double versao);
// Whether an option forces the fields of rejection 938 (retained ST with the
// substitute's value) or 906 (effective taxation of a final-consumer sale)
// for this document.
bool ForcarTagRejeicao938(TForcarGeracaoTag opcao, const TNFe& nfe);
bool ForcarTagRejeicao906(TForcarGeracaoTag opcao, const TNFe& nfe);

// ---- helpers shared by the tax writers -------------------------------------

// Strictly above zero: a negative value counts as absent.
inline bool Positivo(Currency v) { return v.Bruto() > 0; }

inline bool AlgumPositivo(std::initializer_list<Currency> valores) {
  for (Currency v : valores)
    if (Positivo(v)) return true;
  return false;
}

// The sum of the two values is strictly above zero. Summed on the raw counts
// in a wider type, so that extreme values cannot overflow: the writer never
// throws on bad data.
inline bool SomaPositiva(Currency a, Currency b) {
  return static_cast<__int128>(a.Bruto()) + static_cast<__int128>(b.Bruto()) > 0;
}

// The field shapes that recur in every tax group.
class TCamposImposto {
 public:
  TCamposImposto(TGerador& gerador, bool usarDe4) : G(gerador), UsarDe4(usarDe4) {}

  // Money: tcDe2, size 1-15.
  void Valor(std::string_view id, std::string_view tag, int occ, Currency v,
             std::string_view desc) {
    G.wCampo(tcDe2, id, tag, 1, 15, occ, v, desc);
  }
  // A rate that follows the layout: tcDe4 1-7 from 3.10, else tcDe2 1-5.
  void Aliquota(std::string_view id, std::string_view tag, int occ, Currency v,
                std::string_view desc) {
    if (UsarDe4)
      G.wCampo(tcDe4, id, tag, 1, 7, occ, v, desc);
    else
      G.wCampo(tcDe2, id, tag, 1, 5, occ, v, desc);
  }
  // A rate with two decimals in every layout: tcDe2, size 1-5.
  void Aliquota2(std::string_view id, std::string_view tag, int occ, Currency v,
                 std::string_view desc) {
    G.wCampo(tcDe2, id, tag, 1, 5, occ, v, desc);
  }
  // Four decimals in every layout: tcDe4, size 1-max.
  void Decimal4(std::string_view id, std::string_view tag, int max, int occ, Currency v,
                std::string_view desc) {
    G.wCampo(tcDe4, id, tag, 1, max, occ, v, desc);
  }
  void Texto(std::string_view id, std::string_view tag, int min, int max, int occ,
             std::string_view v, std::string_view desc) {
    G.wCampo(tcStr, id, tag, min, max, occ, v, desc);
  }
  void Inteiro(std::string_view id, std::string_view tag, int min, int max, int occ,
               std::int64_t v, std::string_view desc) {
    G.wCampo(tcInt, id, tag, min, max, occ, v, desc);
  }

  TGerador& G;
  bool UsarDe4;
};

}  // namespace nfew
}  // namespace vizu
