// Text utilities shared by every fiscal unit.
//
// Text model: a "text" is UTF-8 in std::string; lengths and positions count
// Unicode code points and start at 1. An "8-bit string" (AnsiString) holds
// Windows-1252 bytes. Case folding is ASCII-only and nothing here depends on
// the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vizu {

using AnsiString = std::string;  // Windows-1252 bytes
using ListaDeTextos = std::vector<std::string>;

// ---- UTF-8 and Windows-1252 primitives --------------------------------

// Decodes UTF-8 into code points; an invalid byte becomes U+FFFD.
std::u32string Utf8ParaCodigos(std::string_view s);
// The code point at s[i], advancing i past it; a malformed byte reads as
// U+FFFD and advances one byte (as Utf8ParaCodigos does).
char32_t ProximoCodigo(std::string_view s, std::size_t& i);
// Encodes code points as UTF-8.
std::string CodigosParaUtf8(std::u32string_view s);
std::string CodigoParaUtf8(char32_t c);
// True when the bytes are well-formed UTF-8 (empty counts as valid).
bool Utf8Valido(std::string_view bytes);
// Windows-1252: byte to code point (undefined slots map to the C1 control of
// the same value) and code point to byte ('?' when not representable).
char32_t Cp1252ParaCodigo(unsigned char b);
bool CodigoParaCp1252(char32_t c, unsigned char& b);

// ---- General helpers (code-point aware) ---------------------------------

// Removes leading/trailing characters #0..#32.
std::string Aparar(std::string_view s);
std::string ApararEsquerda(std::string_view s);
std::string ApararDireita(std::string_view s);
// ASCII-only case mapping; other characters unchanged.
std::string MaiusculasASCII(std::string_view s);
std::string MinusculasASCII(std::string_view s);
bool IgualSemCaixa(std::string_view a, std::string_view b);
// Delphi-style Copy: n characters from 1-based position pos.
std::string Copiar(std::string_view s, int pos, int n);
// 1-based code-point position of sub in s, searching from offset; 0 if absent.
int Posicao(std::string_view sub, std::string_view s, int offset = 1);
// Replaces every occurrence of de with para (case-sensitive).
std::string TrocarTexto(std::string_view s, std::string_view de, std::string_view para);
bool ComecaCom(std::string_view s, std::string_view prefixo);
bool TerminaCom(std::string_view s, std::string_view sufixo);

// ---- Identity and conversions ---------------------------------------------

std::string TextoNativo(std::string_view s);
AnsiString TextoParaAnsi(std::string_view s);
std::string AnsiParaTexto(std::string_view ansi);
std::string AjustarParaAnsi(std::string_view s);
std::string TextoParaUtf8(std::string_view s);
std::string Utf8ParaTexto(std::string_view bytes);
std::string DecodificarTexto(std::string_view bytes, bool utf8);
char CaractereAnsi(std::uint8_t b);
// UTF-16 bytes (no byte-order mark) to text; lone surrogates become U+FFFD.
std::string Utf16ParaTexto(std::string_view bytes, bool bigEndian);
// Bytes of a file or reply to text: a byte-order mark selects UTF-8 or
// UTF-16; without one the bytes are UTF-8 when valid, else Windows-1252 (or
// always Windows-1252 with semMarcaAnsi).
std::string BytesParaTexto(std::string_view bytes, bool semMarcaAnsi = false);

// ---- Length, cutting and filling --------------------------------------------

int TamanhoTexto(std::string_view s);
std::string InicioDoTexto(std::string_view s, int n);
std::string CompletarDireita(std::string_view s, int largura, char32_t preenchimento = U' ');
std::string CompletarEsquerda(std::string_view s, int largura, char32_t preenchimento = U' ');
std::string ZerosAEsquerda(std::string_view s, int largura);
std::string ZerosAEsquerdaInt(std::int64_t valor, int largura);
std::string RetirarZerosAEsquerda(std::string_view s);
std::string Espacos(int n);
std::string JustificarNoSeparador(std::string_view s, int largura, std::string_view separador,
                                  char32_t preenchimento = U' ', bool aparar = false);

// ---- Search and choice -----------------------------------------------------

int PosicaoUltima(std::string_view sub, std::string_view s);
int ContarOcorrencias(std::string_view s, std::string_view sub);
std::string TextoEntreMarcas(std::string_view s, std::string_view abertura,
                             std::string_view fechamento, bool incluirMarcas = false);
std::string ValorSeVazio(std::string_view s, std::string_view padrao, bool aparar = true);
// Returns the first candidate (in candidate order) found in s; " " if none.
std::string DetectarSeparador(std::string_view s, std::string_view candidatos = ";,|");
bool TextoPreenchido(std::string_view s);
bool TextoVazio(std::string_view s);

// ---- Filters and predicates --------------------------------------------------

std::string SomenteDigitos(std::string_view s);
std::string SomenteLetrasDigitos(std::string_view s);
bool EhLetra(char32_t c);
bool EhDigito(char32_t c);
bool EhLetraOuDigito(char32_t c);
bool EhDigitoHexadecimal(char32_t c);
bool EhCaractereBase64(char32_t c);
bool EhAlfanumerico(std::string_view s);
bool EhNumerico(std::string_view s);
bool EhHexadecimal(std::string_view s);
bool EhBase64(std::string_view s);

// ---- Accents, lists and lines --------------------------------------------------

char LetraSemAcento(char c);  // Windows-1252 byte in, folded byte out
std::string TextoSemAcentos(std::string_view s);
int AdicionarTextoDelimitado(std::string_view s, char32_t delimitador, ListaDeTextos& lista,
                             char32_t aspas = U'"');
ListaDeTextos DividirTexto(char32_t delimitador, std::string_view s);
void CarregarListaComAspas(std::string_view s, ListaDeTextos& lista, char32_t aspas = U'"',
                           char32_t delimitador = U';');
AnsiString RemoverTextos(std::string_view s, const std::vector<AnsiString>& textos);
std::string TrocarQuebrasDeLinha(std::string_view s, std::string_view quebra = "\n");
AnsiString QuebrarEmLinhas(std::string_view ansi, int largura, int maxLinhas = 0,
                           bool completar = false);

// ---- Regional formats -------------------------------------------------------------

struct TFormatSettings {
  std::string CurrencyString = "R$";
  std::uint8_t CurrencyFormat = 2;     // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  std::uint8_t NegCurrFormat = 9;      // Windows negative-currency pattern index
  char ThousandSeparator = '.';
  char DecimalSeparator = ',';
  std::uint8_t CurrencyDecimals = 2;
  char DateSeparator = '/';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
  char TimeSeparator = ':';
  std::string TimeAMString;
  std::string TimePMString;
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  int TwoDigitYearCenturyWindow = 50;
  char ListSeparator = ';';
  // Values that always come from the current locale.
  std::string ShortMonthNames[12];
  std::string LongMonthNames[12];
  std::string ShortDayNames[7];
  std::string LongDayNames[7];
};

// The system's settings as read at start-up (InicializarFundacao), written
// over the current locale's record.
TFormatSettings FormatoRegionalInicial();

// Process-wide format settings: start as the system's, changed by the
// application (the main window sets the Brazilian separators).
TFormatSettings& FormatoRegional();

namespace detalhe {
void CapturarFormatoRegional();
void LiberarFormatoRegional();
}  // namespace detalhe

}  // namespace vizu
