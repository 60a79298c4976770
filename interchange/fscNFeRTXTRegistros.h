// The record table of the NF-e TXT reader, as data: for each record id, the
// group of the document it fills (found, created or appended) and the rows
// that move one field each, by tag, into a member of that group. The field
// positions themselves come from the TXT layout table of the file's version.
// Internal to the reader.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "document/fscNFe.h"
#include "foundation/base/Currency.h"
#include "foundation/fiscal/fscConversao.h"

namespace vizu {

class TNFeRTXT;

namespace rtxt {

// Which layout versions a row reads in.
enum class TVersaoCampo : std::uint8_t { Todas, Antes310, Desde310, Antes400, Desde400 };

// One record being read: the reader, the document, the record's line. The
// field conversions of the reader are reached through it.
class TLeituraRegistro {
 public:
  TLeituraRegistro(TNFeRTXT& leitor, TNFe& nfe) : leitor_(leitor), nfe_(nfe) {}

  TNFe& NFe() const { return nfe_; }
  double Versao() const;
  const std::string& ID() const;
  // Whether the record follows a layout line with fields (false for a group
  // line such as "YA" of the 4.00 table).
  bool LinhaComCampos() const;

  // Whether the record's line gives the field: its layout line carries the
  // tag and the line does not end before it.
  bool CampoPresente(std::string_view tag) const;
  // The field as text: kind tcStr (entities decoded, trimmed) or tcEsp.
  std::string Texto(TfscTipoCampo tipo, std::string_view tag) const;
  std::int64_t Inteiro(std::string_view tag, int bits) const;
  // An integer field written as a number, possibly with decimals (rounded
  // to the nearest, ties to even); an empty field is an error.
  int InteiroDeNumero(std::string_view tag) const;
  Currency Moeda(std::string_view tag) const;
  double Real(std::string_view tag) const;
  TDateTime Data(TfscTipoCampo tipo, std::string_view tag) const;
  // Raises the field error: "Erro ao ler o campo <tag>. Conteúdo inválido = <texto>".
  [[noreturn]] void CampoInvalido(std::string_view tag, std::string_view texto) const;
  // Raises an error of the record's line with the message given.
  [[noreturn]] void Recusar(const std::string& mensagem) const;
  // Something of the line passed over, told in the reader's alerts.
  void Alertar(const std::string& mensagem) const;

  // The last entry of a list; a record before the record that creates the
  // entry (its parent) is an error naming both.
  template <class L>
  auto* Ultimo(L& lista, std::string_view pai) const {
    if (lista.Count() == 0) SemPai(pai);
    return lista.Items(lista.Count() - 1);
  }

 private:
  [[noreturn]] void SemPai(std::string_view pai) const;
  TNFeRTXT& leitor_;
  TNFe& nfe_;
};

struct TRegraCampo;
using TLerCampo = void (*)(const TLeituraRegistro&, void* grupo, const TRegraCampo&);

// One row: the tag read, its kind, the versions it reads in and whether an
// empty (or zero) value leaves the member as it was.
struct TRegraCampo {
  std::string_view tag;
  TfscTipoCampo tipo;
  TVersaoCampo versao;
  bool soPreenchido;
  TLerCampo ler;
};

// Where a record goes: the group to fill (nullptr: the record changes
// nothing).
using TGrupoDoRegistro = void* (*)(const TLeituraRegistro&);
// A step after the rows (defaults, code adjustments).
using TAposRegistro = void (*)(const TLeituraRegistro&, void* grupo);

struct TRegraRegistro {
  std::vector<std::string_view> ids;
  TGrupoDoRegistro grupo;
  std::span<const TRegraCampo> campos;
  TAposRegistro apos = nullptr;
};

// ---- rows --------------------------------------------------------------------------

template <class G, auto M, TfscTipoCampo K>
void LerMembro(const TLeituraRegistro& r, void* g, const TRegraCampo& regra) {
  auto& campo = static_cast<G*>(g)->*M;
  using T = std::remove_cvref_t<decltype(campo)>;
  if constexpr (std::is_same_v<T, std::string>) {
    std::string v = r.Texto(K, regra.tag);
    if (regra.soPreenchido && v.empty()) return;
    campo = std::move(v);
  } else if constexpr (std::is_same_v<T, int>) {
    const int v = static_cast<int>(r.Inteiro(regra.tag, 32));
    if (regra.soPreenchido && v == 0) return;
    campo = v;
  } else if constexpr (std::is_same_v<T, Currency>) {
    const Currency v = r.Moeda(regra.tag);
    if (regra.soPreenchido && v.EhZero()) return;
    campo = v;
  } else if constexpr (std::is_same_v<T, double>) {
    // A date-time is a double too; the kind tells them apart.
    const double v = (K == tcDat || K == tcDatHor || K == tcHor) ? r.Data(K, regra.tag)
                                                                  : r.Real(regra.tag);
    if (regra.soPreenchido && v == 0) return;
    campo = v;
  } else {
    static_assert(sizeof(T) == 0, "member type without a TXT conversion");
  }
}

// A code: the field read as tcStr and converted by the code table; a text the
// table does not know is an error, an empty one takes the table's value for ""
// (or leaves the member alone, for a row "only when filled"). When the table
// has no row for "" the empty field takes its default, and an alert names
// the field and the code taken, so that a gap is never read as a value
// without a word.
template <class G, auto M, auto Conversao, auto ParaTexto>
void LerCodigo(const TLeituraRegistro& r, void* g, const TRegraCampo& regra) {
  const std::string texto = r.Texto(tcStr, regra.tag);
  if (regra.soPreenchido && texto.empty()) return;
  bool ok = false;
  const auto valor = Conversao(ok, texto);
  if (!ok && !texto.empty()) r.CampoInvalido(regra.tag, texto);
  if (!ok && r.CampoPresente(regra.tag))
    r.Alertar("campo " + std::string(regra.tag) + " vazio: lido com o valor padrão " +
              ParaTexto(valor));
  static_cast<G*>(g)->*M = valor;
}

// Builders of the rows of one group G: Str<&G::m>("tag") and so on; the
// version limit and "only when filled" are optional.
template <class G>
struct Em {
  template <auto M, TfscTipoCampo K>
  static constexpr TRegraCampo Campo(std::string_view tag, TVersaoCampo v, bool soPreenchido) {
    return {tag, K, v, soPreenchido, &LerMembro<G, M, K>};
  }
  template <auto M>
  static constexpr TRegraCampo Str(std::string_view tag, TVersaoCampo v = TVersaoCampo::Todas,
                                   bool soPreenchido = false) {
    return Campo<M, tcStr>(tag, v, soPreenchido);
  }
  template <auto M>
  static constexpr TRegraCampo Esp(std::string_view tag, TVersaoCampo v = TVersaoCampo::Todas) {
    return Campo<M, tcEsp>(tag, v, false);
  }
  template <auto M>
  static constexpr TRegraCampo Int(std::string_view tag, TVersaoCampo v = TVersaoCampo::Todas) {
    return Campo<M, tcInt>(tag, v, false);
  }
  // Any decimal kind: they read alike; the member's type decides the
  // precision kept (four decimals, or the whole double).
  template <auto M>
  static constexpr TRegraCampo Dec(std::string_view tag, TVersaoCampo v = TVersaoCampo::Todas,
                                   bool soPreenchido = false) {
    return Campo<M, tcDe4>(tag, v, soPreenchido);
  }
  // Dates: tcDat, tcDatHor or tcHor.
  template <auto M, TfscTipoCampo K = tcDat>
  static constexpr TRegraCampo Dat(std::string_view tag, TVersaoCampo v = TVersaoCampo::Todas) {
    return Campo<M, K>(tag, v, false);
  }
  template <auto M, auto Conversao, auto ParaTexto>
  static constexpr TRegraCampo Cod(std::string_view tag, TVersaoCampo v = TVersaoCampo::Todas,
                                   bool soPreenchido = false) {
    return {tag, tcStr, v, soPreenchido, &LerCodigo<G, M, Conversao, ParaTexto>};
  }
};

// Rows whose tag is the member's own name, inside a table function that
// names its group G and its builder E (using G = ...; using E = Em<G>;).
#define STR(m) E::template Str<&G::m>(#m)
#define ESP(m) E::template Esp<&G::m>(#m)
#define INT(m) E::template Int<&G::m>(#m)
#define DEC(m) E::template Dec<&G::m>(#m)
#define DAT(m) E::template Dat<&G::m>(#m)

using V = TVersaoCampo;

// The record tables, in the order their records are tried: the
// identification, references, parties and authorisations, then the items
// and their taxes, then the totals and the closing groups.
void AdicionarRegistrosCabecalho(std::vector<TRegraRegistro>& tabela);
void AdicionarRegistrosItens(std::vector<TRegraRegistro>& tabela);
void AdicionarRegistrosFechamento(std::vector<TRegraRegistro>& tabela);

// The whole table, built once.
const std::vector<TRegraRegistro>& TabelaRegistros();

// Whether a value (trimmed, not empty) suits the field of a layout line
// whose upper-case tag is given: a CFOP four digits, a quantity a number, a
// code one of its list. Empty when the tag has no such test (free text).
std::optional<bool> ValorConvemAoCampo(std::string_view tag, std::string_view valor);
// Whether the record's own conversion of the field refuses a value that does
// not suit it (a number, a date-time, a code of a list), so that reading it
// in that field ends in the field's error rather than in a wrong value.
bool ConversaoRecusaValorQueNaoConvem(std::string_view tag);

// The field lists that later revisions of a layout version give some of its
// records, besides the table's lines (same syntax: the id, then "|", the tag
// and "¨" for each field). A record follows the list whose fields its values
// suit (fscNFeRTXT.h).
std::span<const std::string_view> LinhasDasRevisoes(std::string_view versao);

}  // namespace rtxt
}  // namespace vizu
