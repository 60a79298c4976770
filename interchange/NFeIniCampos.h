// The machinery shared by the NF-e INI import and export: the key
// descriptor, the walk that reaches a model field by its declared name
// (fscNFeCampos.h), the value forms in both directions, the escape of values
// and the names of numbered sections.
//
// A descriptor names an INI key and the model field it fills; the field's
// C++ type decides the form (text, integer, four-place decimal, double,
// enumeration code), only dates are marked, since they share the double type.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "document/fscNFe.h"
#include "foundation/base/Currency.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu::ini {

// ---- Descriptors -------------------------------------------------------------------------

enum : unsigned {
  kApelidoPrimeiro = 1u << 0,  // the alias's value counts over the key's
  kNaoLer = 1u << 1,           // written, never read
  kNaoEscrever = 1u << 2,      // read, never written
  kData = 1u << 3,             // a date written without its time
  kDataHora = 1u << 4,         // a date written with its time (none at midnight)
  kEstrito = 1u << 5,          // an integer that must convert, else the import ends
  kSePreenchido = 1u << 6,     // the field is left alone when key and aliases are empty
};

struct TChaveIni {
  std::string_view chave;         // the tag key, read and written
  std::string_view apelidos = {};  // other names the import takes, "|" between them
  std::string_view padrao = {};   // the import's default; "@path" = that field's value
  unsigned marcas = 0;
  std::string_view campo = {};    // path of the field from the section's root ("" = prefix + key)
  std::string_view escrita = {};  // name the export writes ("" = the key)

  std::string_view NomeEscrito() const { return escrita.empty() ? chave : escrita; }
};

// The keys of one section over one root class; a key without its own field
// path fills prefixo + key.
struct TTabelaIni {
  std::string_view prefixo;
  std::span<const TChaveIni> chaves;

  std::string Caminho(const TChaveIni& c) const {
    return c.campo.empty() ? std::string(prefixo) + std::string(c.chave) : std::string(c.campo);
  }
  const TChaveIni& Chave(std::string_view nome) const {
    for (const auto& c : chaves)
      if (c.chave == nome) return c;
    throw std::logic_error("INI key not in its table: " + std::string(nome));
  }
};

inline TTabelaIni Chaves(std::span<const TChaveIni> chaves, std::string_view prefixo = {}) {
  return {prefixo, chaves};
}

// ---- Reaching a field by its declared name --------------------------------------------------

// Calls f(field) for the field at the dotted path of the group (names as the
// model declares them); false when the path names no plain field.
template <class G, class F>
bool AcessarCampo(G& grupo, std::string_view caminho, F&& f) {
  const std::size_t ponto = caminho.find('.');
  const std::string_view cabeca = caminho.substr(0, ponto);
  const std::string_view resto = ponto == std::string_view::npos ? std::string_view{} : caminho.substr(ponto + 1);
  bool achou = false;
  auto visitante = [&](const char* nome, auto membro) {
    if (achou || cabeca != nome) return;
    auto& campo = grupo.*membro;
    using T = std::remove_cvref_t<decltype(campo)>;
    if constexpr (GrupoNFe<T>) {
      if (!resto.empty()) achou = AcessarCampo(campo, resto, f);
    } else if constexpr (!ListaNFe<T>) {
      if (resto.empty()) {
        f(campo);
        achou = true;
      }
    }
  };
  TCamposDe<std::remove_const_t<G>>::Campos(visitante);
  return achou;
}

template <class G, class F>
void CampoOuFalha(G& grupo, std::string_view caminho, F&& f) {
  if (!AcessarCampo(grupo, caminho, f))
    throw std::logic_error("INI key bound to no model field: " + std::string(caminho));
}

// ---- Enumeration codes -----------------------------------------------------------------------

#define VIZU_INI_CODIGOS(X)                                                                       \
  X(TfscIndicadorPagamento, IndicadorPagamento)                                                   \
  X(TfscTipoNFe, TipoNFe) X(TfscDestinoOperacao, DestinoOperacao)                                 \
  X(TfscTipoImpressao, TipoImpressao) X(TfscTipoEmissao, TipoEmissao)                             \
  X(TfscTipoAmbiente, TipoAmbiente) X(TfscFinalidadeNFe, FinalidadeNFe)                           \
  X(TfscConsumidorFinal, ConsumidorFinal) X(TfscPresencaComprador, PresencaComprador)             \
  X(TindIntermed, IndIntermed) X(TfscProcessoEmissao, ProcessoEmissao)                            \
  X(TfscECFModRef, ECFModRef) X(TfscCRT, CRT) X(TfscindIEDest, IndIEDest)                         \
  X(TfscIndEscala, IndEscala) X(TfscIndicadorTotal, IndicadorTotal)                               \
  X(TfscTipoViaTransp, TipoViaTransp) X(TfscTipoIntermedio, TipoIntermedio)                       \
  X(TfscTipoOperacao, TipoOperacao) X(TfscCondicaoVeiculo, CondicaoVeiculo)                       \
  X(TfscTipoArma, TipoArma) X(TindImport, IndImport) X(TfscOrigemMercadoria, OrigemMercadoria)    \
  X(TfscCSTIcms, CSTIcms) X(TfscCSOSNIcms, CSOSNIcms)                                             \
  X(TfscDeterminacaoBaseIcms, DeterminacaoBaseIcms)                                               \
  X(TfscDeterminacaoBaseIcmsST, DeterminacaoBaseIcmsST)                                           \
  X(TfscMotivoDesoneracaoICMS, MotivoDesoneracaoICMS) X(TmotRedAdRem, MotRedAdRem)                \
  X(TfscCstIpi, CstIpi) X(TfscCstPis, CstPis) X(TfscCstCofins, CstCofins)                         \
  X(TIndSomaPISST, IndSomaPISST) X(TIndSomaCOFINSST, IndSomaCOFINSST)                             \
  X(TfscISSQNcSitTrib, ISSQNcSitTrib) X(TfscindISS, IndISS) X(TfscindIncentivo, IndIncentivo)     \
  X(TfscRegTribISSQN, RegTribISSQN) X(TfscModalidadeFrete, ModalidadeFrete)                       \
  X(TfscFormaPagamento, FormaPagamento) X(TtpIntegra, TpIntegra)                                  \
  X(TfscBandeiraCartao, BandeiraCartao) X(TfscIndicadorProcesso, IndicadorProcesso)               \
  X(TtpAto, TpAto)

#define VIZU_INI_CODIGO(Tipo, Nome)                                                             \
  inline std::string CodigoIni(Tipo v) { return Nome##ParaTexto(v); }                           \
  inline void LerCodigoIni(Tipo& v, bool& ok, std::string_view s) { v = TextoPara##Nome(ok, s); }
VIZU_INI_CODIGOS(VIZU_INI_CODIGO)
#undef VIZU_INI_CODIGO

template <class T>
concept CodigoComTexto = requires(T& v, bool& ok) {
  CodigoIni(v);
  LerCodigoIni(v, ok, std::string_view{});
};

// ---- Value forms -------------------------------------------------------------------------

// Fixed forms, whatever the locale: "." as decimal point, dd/mm/yyyy dates.
std::string DecimalIni(double valor);
std::string DataIni(TDateTime valor, bool comHora);
TDateTime LerDataIni(std::string_view texto);  // raises on a text that is no date
// A four-place value from a decimal text; the default when it is no number
// or out of range.
Currency LerMoedaIni(std::string_view texto, Currency padrao);
// A 32-bit integer: decimal, or "0x" and hexadecimal digits; false for any
// other text.
bool LerInteiroIni(std::string_view texto, int& valor);

// The field as the export writes it (before the escape).
template <class T>
std::string TextoDoCampo(const T& campo, unsigned marcas) {
  if constexpr (std::is_same_v<T, std::string>) {
    return campo;
  } else if constexpr (std::is_same_v<T, int>) {
    return std::to_string(campo);
  } else if constexpr (std::is_same_v<T, Currency>) {
    return campo.Texto();
  } else if constexpr (std::is_same_v<T, TVersaoNFe>) {
    return DecimalIni(static_cast<double>(campo));
  } else if constexpr (std::is_same_v<T, double>) {
    if (marcas & (kData | kDataHora)) return DataIni(campo, (marcas & kDataHora) != 0);
    return DecimalIni(campo);
  } else if constexpr (CodigoComTexto<T>) {
    return CodigoIni(campo);
  } else {
    throw std::logic_error("INI key on a field without a text form");
  }
}

// The field filled from the value the import found (already the default
// when no name was present). For codes, ok tells whether the text was one of
// the enumeration's codes.
template <class T>
void DefinirCampo(T& campo, const std::string& valor, unsigned marcas, bool& ok) {
  ok = true;
  if constexpr (std::is_same_v<T, std::string>) {
    campo = valor;
  } else if constexpr (std::is_same_v<T, int>) {
    int v = 0;
    if (!LerInteiroIni(valor, v)) {
      if (marcas & kEstrito) throw EConversaoInvalida("'" + valor + "' não é um valor inteiro válido");
      ok = false;
      return;
    }
    campo = v;
  } else if constexpr (std::is_same_v<T, Currency>) {
    campo = LerMoedaIni(valor, Currency{});
  } else if constexpr (std::is_same_v<T, TVersaoNFe>) {
    campo = DecimalDeTextoOuPadrao(valor, 0);
  } else if constexpr (std::is_same_v<T, double>) {
    if (marcas & (kData | kDataHora))
      campo = LerDataIni(valor);
    else
      campo = DecimalDeTextoOuPadrao(valor, 0);
  } else if constexpr (CodigoComTexto<T>) {
    LerCodigoIni(campo, ok, valor);
  } else {
    throw std::logic_error("INI key on a field without a text form");
  }
}

// ---- Escape of values ---------------------------------------------------------------------

// Line breaks, "[" and "\" as "\0D", "\0A", "\5B" and "\5C": a written value
// stays on its line and opens no section, and the text never holds the "\x"
// escapes that the loader decodes before it splits the lines.
std::string EscaparValorIni(std::string_view valor);
std::string DesescaparValorIni(std::string_view valor);

// ---- Numbered sections --------------------------------------------------------------------

struct TContador {
  int valor;
  int largura;
};

// The base followed by each counter left-padded with "0" to its width. A
// counter too large for its width is never cut (entry 1000 must not land
// on entry 100): then every counter of the name is written in full, each
// after a "_", so no two entries share a name.
std::string NomeSecao(std::string_view base, std::initializer_list<TContador> contadores);

}  // namespace vizu::ini
