// Fiscal auxiliary functions shared by the NF-e layers: text prepared for
// and decoded from XML element content, state (UF) codes, the access-key
// check digit and field extraction, country, municipality and service-list
// code checks, and the numeric codes an access key must avoid.
//
// Nothing here keeps state and nothing raises for bad input: lookups give
// "" or 0, checks give false.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/util/VIZuUtilStrings.h"
// The boolean tax-ID checks (CNPJValido, CPFValido, GTINValido,
// PrefixoGTINValido, CNPJouCPFValido, InscricaoEstadualValida) belong with
// these functions; they are declared by the validator.
#include "foundation/fiscal/VIZuValidador.h"
#include "foundation/fiscal/fscTimeZone.h"

namespace vizu {

// ---- Text for XML -------------------------------------------------------------

// Element content ready for the XML text: accents and control characters
// removed (retirarAcentos), passed through Windows-1252 and escaped
// (& < > " ' as &amp; &lt; &gt; &quot; &#39;), runs of blanks collapsed to one
// (retirarEspacos), line breaks replaced by `quebraDeLinha`
// (substituirQuebras), trimmed.
std::string PrepararTextoXml(bool retirarEspacos, std::string_view texto, bool retirarAcentos,
                             bool substituirQuebras, std::string_view quebraDeLinha);
// The same text appended to `destino`, in one pass over `texto`.
void AcrescentarTextoXml(std::string& destino, bool retirarEspacos, std::string_view texto, bool retirarAcentos,
                         bool substituirQuebras, std::string_view quebraDeLinha);

// Element content as read, decoded to plain text and trimmed. A text holding
// "<![CDATA[" only loses its first "<![CDATA[" and first "]]>". Otherwise
// &amp; &lt; &gt; &quot; and character references (&#39;, &#x20AC;, &#8364;)
// are decoded in a single pass, so "&amp;lt;" gives "&lt;"; a malformed or
// unknown reference stays as written.
std::string DecodificarTextoXml(std::string_view texto);

// ---- States -------------------------------------------------------------------

// The UF of an IBGE state code (90 and 91 give "DF"); "" for any other code.
std::string CodigoIBGEParaSiglaUF(int codigo);
// The IBGE code of an upper-case UF; 0 for "EX" and for unknown texts.
int SiglaUFParaCodigoIBGE(std::string_view uf);
// True for the 27 state codes and for 90 and 91.
bool CodigoUFValido(int codigo);
// True for one of the 27 UFs or "EX" (abroad), upper case only.
bool SiglaUFValida(std::string_view uf);

// ---- Access key -----------------------------------------------------------------

// Check digit (modulo 11, weights 4 3 2 9 8 ... 2 over 43 digits) of the
// text's digits. `digito` is 0 when fewer than 43 digits are given; the result
// is true only for exactly 43 digits (a longer text still yields the digit of
// its first 43).
bool DigitoChaveAcesso(std::string_view texto, int& digito);
// True for a well-formed 44-digit key: check digit, state code, year-month
// and the issuer's CNPJ or CPF. Non-digits (blanks of a printed key) are
// ignored.
bool ChaveAcessoValida(std::string_view texto);
// True when the text is 4 digits whose last two form a month 01..12.
bool AnoMesValido(std::string_view texto);
// Characters 21-22 of the text as given.
std::string ModeloDaChave(std::string_view chave);
// The extractors below work on the key's digits and give 0 for a field that
// does not convert (a short key).
int CodigoUFDaChave(std::string_view chave);
// The issuer's CPF (11 digits) or CNPJ (14 digits), as the model, series and
// emission type of the key say.
std::string DocumentoEmitenteDaChave(std::string_view chave);
int SerieDaChave(std::string_view chave);
int CodigoNumericoDaChave(std::string_view chave);
int TipoEmissaoDaChave(std::string_view chave);
// The key's last digit; -1 when the text holds no digit.
int DigitoDaChave(std::string_view chave);

// ---- Codes and registrations ----------------------------------------------------

// 1 when the country code is in the built-in table; 0 when it is not but its
// check digit matches; -1 otherwise.
std::int16_t SituacaoCodigoPais(int codigo);
// True for an item (number without its dot, as 1401) of the municipal
// service list.
bool ItemListaServicosValido(int item);
// IBGE municipality code check (9999999, abroad, is valid).
bool CodigoMunicipioValido(int codigo);
// Model of a referenced paper invoice: 1, and from layout 4.00 also 2.
bool ModeloNFReferenciadaValido(int modelo, double versao);
// SUFRAMA registration: at least 9 digits, the ninth a modulo-11 check digit.
bool InscricaoSuframaValida(std::string_view texto);
// True when the candidate numeric code of an access key differs from the
// document number and from the forbidden codes of that digit count (7 or 8).
bool CodigoNumericoPermitido(std::int64_t candidato, std::int64_t numero, int digitos);

// ---- Small functions -----------------------------------------------------------------

// True when the text begins with one of the non-empty items of the list,
// written as "|item1|item2|".
bool TagNaLista(std::string_view texto, std::string_view lista);

// A copy of a when the condition holds, else a copy of b. For values of
// different types name the common type: EscolherVariant<TValor>(c, 1, "x").
template <typename T>
T EscolherVariant(bool condicao, const T& a, const T& b) {
  return condicao ? a : b;
}

// Exactly `largura` characters: the last ones of `largura` zeros followed by
// the decimal n (a larger number loses its leading digits).
std::string NumeroComDigitos(std::int64_t n, int largura);

// 1-based position of the first `sub` in `texto` at or after `inicio`; 0 when
// none. (EhNumerico, the digits-only test, is in VIZuUtilStrings.h.)
inline int PosicaoAPartirDe(std::string_view sub, std::string_view texto, int inicio) {
  return Posicao(sub, texto, inicio);
}

}  // namespace vizu
