// What every fiscal document needs beside its XML: the 44-digit access key
// with its random numeric code, printed forms of the key and the number,
// checks of the item registrations (export, drawback, RECOPI, NVE), small
// XML helpers, the responsible technician's hash and the current time in
// the issuer's state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/base/VIZuDFeConfiguracaoLeitura.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilDateTime.h"

namespace vizu {

// ---- Access key ----------------------------------------------------------------

// The 44-digit key: cUF (2), the issue date's YYMM, the issuer's CNPJ or CPF
// digits (left-filled with zeros to 14), model (2), series (3), number (9),
// emission type (1), the numeric code (8; or the extra digit followed by 7)
// and the modulo-11 check digit. A numeric code of 0 or below is drawn at
// random (CodigoNumericoAleatorio), but for kCodigoNumericoLidoZero, which
// gives zeros; digitoExtra -1 means none. The caller reads a drawn code back
// from the key (CodigoNumericoDaChave).
// Numeric code of a note read from a file whose code is 00000000: its key
// is composed again with that code, never with a new one.
inline constexpr int kCodigoNumericoLidoZero = -2;

std::string ComporChaveAcesso(int cUF, std::string_view cnpjCpf, int serie, TDateTime dataEmissao,
                              int numero, int tipoEmissao, int codigoNumerico, int modelo,
                              int digitoExtra = -1);

// A random code from 0 to 10^digitos - 2 that CodigoNumericoPermitido
// accepts for the document number (digitos from 1 to 9). Draws from a
// cryptographically secure source; throws EVIZuDFeException if no permitted
// code comes out after many draws (only a broken generator does that).
int CodigoNumericoAleatorio(std::int64_t numero, int digitos);

// The random source: returns a uniform integer in [0, limite). Tests pin it;
// an empty function restores the system's secure source.
using GeradorAleatorio = std::function<std::uint64_t(std::uint64_t limite)>;
void DefinirGeradorAleatorio(GeradorAleatorio gerador);
// A uniform integer in [0, limite) from the source in force.
std::uint64_t NumeroAleatorio(std::uint64_t limite);

// The key's digits in groups of four separated by a blank.
std::string ChaveAcessoFormatada(std::string_view chave);
// The number with zeros to 9 digits, as "000.000.123".
std::string NumeroDocumentoFormatado(std::string_view numero);

// ---- Item registrations -----------------------------------------------------------
// The year checks use the current year (clock of VIZuUtilDateTime.h).

// Export registration (nRE): empty or 12 zeros, or 12 digits whose year is
// within a year of now and whose last three digits are not 000.
bool RegistroExportacaoValido(std::string_view nRE);
// Drawback act (nDraw): 9 digits (or 11, the first two ignored), its year
// within two years of now, the ninth a modulo-11 check digit.
bool AtoDrawbackValido(std::string_view nDraw);
// RECOPI number: 20 digits, the last two modulo-11 check digits.
bool NumeroRECOPIValido(std::string_view numero);
// NVE code: two ASCII letters followed by four digits.
bool CodigoNVEValido(std::string_view codigo);

// ---- XML helpers -----------------------------------------------------------------

// True when the text holds "<signature" in any case (an unprefixed
// signature element).
bool XmlAssinado(std::string_view xml);
// The value, between double quotes, of the first `atributo` ("Id" when
// empty) at or after the first "<elemento" (the start when `elemento` is
// empty); "" when either is absent. Throws EVIZuDFeException when the
// attribute's quotes are missing.
std::string ValorAtributoId(std::string_view xml, std::string_view elemento,
                            std::string_view atributo = "");
// The element with an xmlns attribute, after the text's XML declaration:
// the first "<elemento xmlns..." through its closing tag when the element
// already declares a namespace (whatever it is), else a new element with
// `ns` holding the found element's content; "" when not found or empty.
std::string EnvolverComNamespace(std::string_view xml, std::string_view elemento,
                                 std::string_view ns);

// Base64 (one line, "=" filled) of the SHA-1 digest of the Windows-1252
// bytes of texto1 followed by texto2.
std::string HashSHA1Base64(std::string_view texto1, std::string_view texto2);

// ---- Current time -------------------------------------------------------------------

// The current local date-time as seen in the component's state: unchanged
// in tzSistema; otherwise the component's time-zone setting is copied into
// the shared one and now is moved from the computer's offset to the state's.
TDateTime DataHoraAtualNaUF(const IVIZuDFeConfiguracaoLeitura& componente);
// A moment of the computer's clock (`agora`, local date-time) as seen in the
// component's state, by the same rules; nothing shared is changed.
TDateTime DataHoraNaUF(const IVIZuDFeConfiguracaoLeitura& componente, TDateTime agora);
// The same by the states' table alone (the offset of `uf` at this moment),
// for what is dated before any component is prepared for the issuer: a
// screen's offered date, a row of the numbering.
TDateTime DataHoraAtualNaUF(std::string_view uf);

}  // namespace vizu
