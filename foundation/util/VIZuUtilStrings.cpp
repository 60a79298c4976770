/*
 * Converts and edits text held as UTF-8 std::string and as 8-bit Windows-1252 AnsiString: it
 * decodes and encodes code points, trims, changes case, copies and searches by 1-based character
 * position, pads, splits fields, folds accents and wraps lines. Character-aware functions decode
 * with Utf8ParaCodigos, work on a u32string and encode back with CodigosParaUtf8. Byte-level ones
 * such as TrocarTexto, ContarOcorrencias and SomenteDigitos work on the bytes directly.
 * Conversions to and from Windows-1252 share the kCp1252Alto table. The regional part reads the
 * POSIX locale into TFormatSettings records kept in one function-local static, where
 * detalhe::CapturarFormatoRegional stores the start-up snapshot that FormatoRegionalInicial and
 * FormatoRegional draw on.
 */
#include "foundation/util/VIZuUtilStrings.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include "foundation/util/VIZuUtilInterno.h"

namespace vizu {

// ---- UTF-8 and Windows-1252 primitives --------------------------------

namespace {

// Windows-1252 0x80..0x9F; undefined slots keep the C1 control of that value.
constexpr char32_t kCp1252Alto[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes one sequence at s[i]; returns its length, 0 when malformed.
std::size_t DecodificarUm(std::string_view s, std::size_t i, char32_t& c) {
  // Callers must pass i < s.size(). The lead byte alone fixes the sequence length and the payload
  // bits it contributes.
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  std::size_t n;
  char32_t minimo;
  // 110xxxxx starts two bytes with 5 payload bits. minimo rejects overlong forms: C0 80 decodes to
  // 0, which is below 0x80, and is refused.
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    c = b0 & 0x1F;
    minimo = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    c = b0 & 0x0F;
    minimo = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    c = b0 & 0x07;
    minimo = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed, so nothing past the end is
  // read.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds 6 bits: E2 82 AC gives ((0x2 << 6) | 0x02) << 6 | 0x2C = 0x20AC.
    c = (c << 6) | (b & 0x3F);
  }
  // Values above U+10FFFF and UTF-16 surrogate halves are refused, so every accepted code point
  // can be encoded again by CodigoParaUtf8.
  if (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

char32_t ProximoCodigo(std::string_view s, std::size_t& i) {
  // Advances i past one code point, and i must be below s.size().
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  char32_t c;
  const std::size_t n = DecodificarUm(s, i, c);
  // A malformed byte yields U+FFFD and moves just one byte, so decoding resynchronises at the next
  // lead byte: C3 41 gives U+FFFD, then 'A'.
  if (n == 0) {
    ++i;
    return 0xFFFD;
  }
  i += n;
  return c;
}

std::u32string Utf8ParaCodigos(std::string_view s) {
  std::u32string r;
  // A byte never gives more than one code point, so this reserve always suffices.
  r.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t c;
    std::size_t n = DecodificarUm(s, i, c);
    // The one-byte recovery is the same as in ProximoCodigo, so both walk a malformed text
    // identically.
    if (n == 0) {
      r.push_back(0xFFFD);
      ++i;
    } else {
      r.push_back(c);
      i += n;
    }
  }
  return r;
}

std::string CodigoParaUtf8(char32_t c) {
  std::string r;
  // Picks the shortest form by range: U+00E9 gives C3 A9, that is 0xC0 | 0x03 and 0x80 | 0x29.
  if (c < 0x80) {
    r.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    r.push_back(static_cast<char>(0xC0 | (c >> 6)));
    r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    r.push_back(static_cast<char>(0xE0 | (c >> 12)));
    r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    r.push_back(static_cast<char>(0xF0 | (c >> 18)));
    r.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return r;
}

std::string CodigosParaUtf8(std::u32string_view s) {
  std::string r;
  // The reserve covers an all-ASCII text; longer characters grow the buffer.
  r.reserve(s.size());
  for (char32_t c : s) r += CodigoParaUtf8(c);
  return r;
}

// An empty text counts as valid here; Utf8ParaTexto tests emptiness on its own.
bool Utf8Valido(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t c;
    std::size_t n = DecodificarUm(bytes, i, c);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

char32_t Cp1252ParaCodigo(unsigned char b) {
  // Only 0x80..0x9F differ from Latin-1, and every other byte is its own code point, so every byte
  // has a code point.
  if (b >= 0x80 && b <= 0x9F) return kCp1252Alto[b - 0x80];
  return b;
}

bool CodigoParaCp1252(char32_t c, unsigned char& b) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    b = static_cast<unsigned char>(c);
    return true;
  }
  // Linear search of the 32-entry table. Undefined slots hold their own C1 value, so U+0081 maps
  // back to byte 0x81, and byte to code point to byte returns the same byte for all 256 bytes.
  for (int k = 0; k < 32; ++k) {
    if (kCp1252Alto[k] == c) {
      b = static_cast<unsigned char>(0x80 + k);
      return true;
    }
  }
  // Any other code point has no byte, and b is left unchanged.
  return false;
}

// ---- General helpers -------------------------------------------------------

namespace {

using interno::ApararVista;

// Upper case for ASCII only. Bytes of 0x80 and above, UTF-8 sequences included, compare as they
// are.
unsigned char MaiusculaDe(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

}  // namespace

// Characters up to 32 (controls and space) count as blanks. Every byte of a multi-byte UTF-8
// character is 0x80 or above, so such characters are never trimmed.
std::string ApararEsquerda(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32) ++i;
  return std::string(s.substr(i));
}

std::string ApararDireita(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 32) --n;
  return std::string(s.substr(0, n));
}

std::string Aparar(std::string_view s) { return std::string(ApararVista(s)); }

std::string MaiusculasASCII(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string MinusculasASCII(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

bool IgualSemCaixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (MaiusculaDe(a[i]) != MaiusculaDe(b[i])) return false;
  return true;
}

// Position and count are in code points, 1-based: Copiar("ação", 2, 2) gives "çã". A start below 1
// is taken as 1. A start past the end or n <= 0 gives empty, and substr clamps n to what remains.
std::string Copiar(std::string_view s, int pos, int n) {
  if (n <= 0) return {};
  if (pos < 1) pos = 1;
  std::u32string u = Utf8ParaCodigos(s);
  if (static_cast<std::size_t>(pos) > u.size()) return {};
  return CodigosParaUtf8(std::u32string_view(u).substr(pos - 1, n));
}

// Both texts are decoded, so the 1-based result counts characters, not bytes. It is 0 when sub is
// absent, empty, or when offset lies outside the text.
int Posicao(std::string_view sub, std::string_view s, int offset) {
  if (sub.empty() || offset < 1) return 0;
  std::u32string u = Utf8ParaCodigos(s);
  std::u32string p = Utf8ParaCodigos(sub);
  if (static_cast<std::size_t>(offset) > u.size()) return 0;
  auto k = u.find(p, offset - 1);
  return k == std::u32string::npos ? 0 : static_cast<int>(k) + 1;
}

// Replaces at byte level without overlap, and the search resumes after each replaced match:
// TrocarTexto("aaa", "aa", "b") gives "ba". Inserted text is never searched again.
std::string TrocarTexto(std::string_view s, std::string_view de, std::string_view para) {
  if (de.empty()) return std::string(s);
  std::string r;
  std::size_t i = 0;
  while (true) {
    std::size_t k = s.find(de, i);
    if (k == std::string_view::npos) break;
    r.append(s.substr(i, k - i));
    r.append(para);
    i = k + de.size();
  }
  r.append(s.substr(i));
  return r;
}

// substr clamps to the text's length, so a prefix longer than the text compares unequal.
bool ComecaCom(std::string_view s, std::string_view prefixo) {
  return s.substr(0, prefixo.size()) == prefixo;
}

bool TerminaCom(std::string_view s, std::string_view sufixo) {
  return s.size() >= sufixo.size() && s.substr(s.size() - sufixo.size()) == sufixo;
}

// ---- Identity and conversions ------------------------------------------------

std::string TextoNativo(std::string_view s) { return std::string(s); }

// Characters with no Windows-1252 byte become '?'. Malformed UTF-8 bytes arrive as U+FFFD and also
// become '?'.
AnsiString TextoParaAnsi(std::string_view s) {
  AnsiString r;
  r.reserve(s.size());
  for (char32_t c : Utf8ParaCodigos(s)) {
    unsigned char b;
    r.push_back(CodigoParaCp1252(c, b) ? static_cast<char>(b) : '?');
  }
  return r;
}

// Every byte maps to a code point, so this direction never substitutes anything.
std::string AnsiParaTexto(std::string_view ansi) {
  std::string r;
  r.reserve(ansi.size());
  for (char b : ansi) r += CodigoParaUtf8(Cp1252ParaCodigo(static_cast<unsigned char>(b)));
  return r;
}

// A round trip through Windows-1252: any character outside it comes back as '?'.
std::string AjustarParaAnsi(std::string_view s) { return AnsiParaTexto(TextoParaAnsi(s)); }

// Text is already UTF-8: the bytes travel unchanged.
std::string TextoParaUtf8(std::string_view s) { return std::string(s); }

// Valid UTF-8 passes unchanged. Anything else is read as Windows-1252; an empty input gives empty
// either way.
std::string Utf8ParaTexto(std::string_view bytes) {
  if (!bytes.empty() && Utf8Valido(bytes)) return std::string(bytes);
  return AnsiParaTexto(bytes);
}

std::string DecodificarTexto(std::string_view bytes, bool utf8) {
  return utf8 ? Utf8ParaTexto(bytes) : AnsiParaTexto(bytes);
}

char CaractereAnsi(std::uint8_t b) { return static_cast<char>(b); }

// An odd trailing byte is ignored. A high surrogate followed by a low one forms one code point:
// D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. An unpaired half becomes U+FFFD.
std::string Utf16ParaTexto(std::string_view bytes, bool bigEndian) {
  auto unidade = [&](std::size_t k) {
    auto a = static_cast<unsigned char>(bytes[k]);
    auto b = static_cast<unsigned char>(bytes[k + 1]);
    return bigEndian ? static_cast<char32_t>(a << 8 | b) : static_cast<char32_t>(b << 8 | a);
  };
  std::u32string u;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t w = unidade(i);
    // The test i + 3 < size makes sure both units of a pair are present before the second is read.
    if (w >= 0xD800 && w <= 0xDBFF && i + 3 < bytes.size()) {
      char32_t w2 = unidade(i + 2);
      if (w2 >= 0xDC00 && w2 <= 0xDFFF) {
        u += 0x10000 + ((w - 0xD800) << 10) + (w2 - 0xDC00);
        i += 2;
        continue;
      }
    }
    u += (w >= 0xD800 && w <= 0xDFFF) ? char32_t(0xFFFD) : w;
  }
  return CodigosParaUtf8(u);
}

// The byte-order mark chooses the decoding and is dropped. Without one, semMarcaAnsi selects
// Windows-1252; otherwise UTF-8 is used, with Utf8ParaTexto's Windows-1252 fallback.
std::string BytesParaTexto(std::string_view bytes, bool semMarcaAnsi) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return Utf8ParaTexto(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return Utf16ParaTexto(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return Utf16ParaTexto(bytes.substr(2), true);
  return semMarcaAnsi ? AnsiParaTexto(bytes) : Utf8ParaTexto(bytes);
}

// ---- Length, cutting and filling ------------------------------------------------

int TamanhoTexto(std::string_view s) {
  // Counts each byte that is not a 10xxxxxx continuation byte, which for valid UTF-8 is the number
  // of code points: "ção" has 5 bytes and gives 3.
  int n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string InicioDoTexto(std::string_view s, int n) { return Copiar(s, 1, n); }

// Pads on the right up to largura code points. A text as long or longer is cut to its first
// largura characters, and largura <= 0 gives empty.
std::string CompletarDireita(std::string_view s, int largura, char32_t preenchimento) {
  int n = TamanhoTexto(s);
  if (n >= largura) return InicioDoTexto(s, largura);
  std::string r(s);
  std::string f = CodigoParaUtf8(preenchimento);
  for (int i = n; i < largura; ++i) r += f;
  return r;
}

// Works like CompletarDireita with the fill placed in front. A longer text is still cut from its
// start, so it keeps its left part.
std::string CompletarEsquerda(std::string_view s, int largura, char32_t preenchimento) {
  int n = TamanhoTexto(s);
  if (n >= largura) return InicioDoTexto(s, largura);
  std::string r;
  std::string f = CodigoParaUtf8(preenchimento);
  for (int i = n; i < largura; ++i) r += f;
  r += s;
  return r;
}

// The text is trimmed first, so " 42" at width 5 gives "00042".
std::string ZerosAEsquerda(std::string_view s, int largura) {
  return CompletarEsquerda(Aparar(s), largura, U'0');
}

// std::to_string keeps the minus sign, and the zeros go before it: -5 at width 4 gives "00-5".
std::string ZerosAEsquerdaInt(std::int64_t valor, int largura) {
  return ZerosAEsquerda(std::to_string(valor), largura);
}

// Stops one byte short of the end, so an all-zero text keeps one "0": "000" gives "0", and "0070"
// gives "70".
std::string RetirarZerosAEsquerda(std::string_view s) {
  std::size_t i = 0;
  while (i + 1 < s.size() && s[i] == '0') ++i;
  return std::string(s.substr(i));
}

std::string Espacos(int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : ""; }

std::string JustificarNoSeparador(std::string_view s, int largura, std::string_view separador,
                                  char32_t preenchimento, bool aparar) {
  // The text is cut to largura characters first, so separators beyond that point are not counted.
  std::u32string texto = Utf8ParaCodigos(InicioDoTexto(s, largura));
  std::u32string sep = Utf8ParaCodigos(separador);
  if (sep.empty()) return CompletarDireita(CodigosParaUtf8(texto), largura, preenchimento);
  // A separator equal to the fill character would be indistinguishable from
  // the fill once spread; mark it with #255 first.
  if (sep.size() == 1 && sep[0] == preenchimento) {
    for (char32_t& c : texto)
      if (c == sep[0]) c = 0xFF;
    sep = U"\u00FF";
  }
  int n = 0;
  for (std::size_t k = texto.find(sep); k != std::u32string::npos; k = texto.find(sep, k + sep.size()))
    ++n;
  if (n == 0) return CompletarDireita(CodigosParaUtf8(texto), largura, preenchimento);
  if (aparar) texto = Utf8ParaCodigos(Aparar(CodigosParaUtf8(texto)));
  int l = static_cast<int>(texto.size());
  // The n separators are removed, and with one-character separators their slots share largura - (l
  // - n) fill characters: base each, plus one for each of the last resto. For "A;B;C" at width 10,
  // l = 5 and n = 2, so 7 are shared, base is 3 and resto is 1, giving "A   B    C".
  int base = (largura + n - l) / n;
  int resto = largura + n - l - n * base;
  std::u32string r;
  int visto = 0;
  std::size_t i = 0;
  while (i < texto.size()) {
    if (texto.compare(i, sep.size(), sep) == 0) {
      ++visto;
      // visto counts the separators met so far; the extra fill character goes to the last resto of
      // them.
      int qtd = base + (visto > n - resto ? 1 : 0);
      if (qtd > 0) r.append(static_cast<std::size_t>(qtd), preenchimento);
      i += sep.size();
    } else {
      r.push_back(texto[i++]);
    }
  }
  return CodigosParaUtf8(r);
}

// ---- Search and choice --------------------------------------------------------------

int PosicaoUltima(std::string_view sub, std::string_view s) {
  // The 1-based code-point position of the last occurrence, or 0 when sub is absent or empty.
  if (sub.empty()) return 0;
  std::u32string u = Utf8ParaCodigos(s);
  auto k = u.rfind(Utf8ParaCodigos(sub));
  return k == std::u32string::npos ? 0 : static_cast<int>(k) + 1;
}

// Counting is at byte level: "aaaa" with "aa" gives 3, and an empty sub gives 0.
int ContarOcorrencias(std::string_view s, std::string_view sub) {
  if (sub.empty()) return 0;
  int n = 0;
  // Resume one byte after the hit's start: overlapping hits count; a UTF-8
  // substring cannot match starting inside another character.
  for (std::size_t k = s.find(sub); k != std::string_view::npos; k = s.find(sub, k + 1)) ++n;
  return n;
}

std::string TextoEntreMarcas(std::string_view s, std::string_view abertura,
                             std::string_view fechamento, bool incluirMarcas) {
  // Uses the first opening mark and the first closing mark after it. An empty opening mark gives
  // empty. An empty closing mark matches right at inicio, so without marks the result is empty,
  // and with marks it is the opening mark alone.
  std::size_t a = s.find(abertura);
  if (a == std::string_view::npos || abertura.empty()) return {};
  std::size_t inicio = a + abertura.size();
  std::size_t f = s.find(fechamento, inicio);
  if (f == std::string_view::npos) {
    // With the marks included and no closing text, give the rest from the
    // opening text on.
    return incluirMarcas ? std::string(s.substr(a)) : std::string();
  }
  if (incluirMarcas) return std::string(s.substr(a, f + fechamento.size() - a));
  // TextoEntreMarcas("x<a>y</a>", "<a>", "</a>", false) gives "y"; with the marks included it
  // gives "<a>y</a>".
  return std::string(s.substr(inicio, f - inicio));
}

// With aparar, a text of blanks only counts as empty. A text that is not empty is returned
// untrimmed.
std::string ValorSeVazio(std::string_view s, std::string_view padrao, bool aparar) {
  bool vazio = aparar ? Aparar(s).empty() : s.empty();
  return std::string(vazio ? padrao : s);
}

// Candidates are tried in their own order, not by where they appear in s: "a,b;c" with the default
// list gives ";". No hit gives a single blank.
std::string DetectarSeparador(std::string_view s, std::string_view candidatos) {
  if (candidatos.empty()) candidatos = ";,|";
  for (char32_t c : Utf8ParaCodigos(candidatos)) {
    std::string cs = CodigoParaUtf8(c);
    if (s.find(cs) != std::string_view::npos) return cs;
  }
  return " ";
}

bool TextoPreenchido(std::string_view s) { return !s.empty(); }
bool TextoVazio(std::string_view s) { return s.empty(); }

// ---- Filters and predicates ------------------------------------------------------------

bool EhLetra(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }
bool EhDigito(char32_t c) { return c >= U'0' && c <= U'9'; }
bool EhLetraOuDigito(char32_t c) { return EhLetra(c) || EhDigito(c); }
bool EhDigitoHexadecimal(char32_t c) {
  return EhDigito(c) || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f');
}
// The '=' padding is not accepted here; EhBase64 sets it aside before this check.
bool EhCaractereBase64(char32_t c) { return EhLetraOuDigito(c) || c == U'+' || c == U'/'; }

// Works at byte level: only ASCII digits remain, and every byte of a multi-byte character is
// dropped.
std::string SomenteDigitos(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c >= '0' && c <= '9') r.push_back(c);
  return r;
}

// Also works at byte level: multi-byte characters, accented letters included, are dropped.
std::string SomenteLetrasDigitos(std::string_view s) {
  std::string r;
  for (char c : s)
    if (EhLetraOuDigito(static_cast<unsigned char>(c))) r.push_back(c);
  return r;
}

// An empty text counts as alphanumeric, as it does in EhHexadecimal, while EhNumerico refuses it.
bool EhAlfanumerico(std::string_view s) {
  for (char32_t c : Utf8ParaCodigos(s))
    if (!EhLetraOuDigito(c)) return false;
  return true;
}

// Needs at least one character and ASCII digits only; a sign or a decimal point fails.
bool EhNumerico(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!EhDigito(static_cast<unsigned char>(c))) return false;
  return true;
}

bool EhHexadecimal(std::string_view s) {
  for (char32_t c : Utf8ParaCodigos(s))
    if (!EhDigitoHexadecimal(c)) return false;
  return true;
}

// The length in characters must be a multiple of 4, and at most two trailing '=' are set aside
// before the alphabet check: "QQ==" passes and "Q===" fails.
bool EhBase64(std::string_view s) {
  std::u32string u = Utf8ParaCodigos(s);
  if (u.empty() || u.size() % 4 != 0) return false;
  std::size_t n = u.size();
  for (int k = 0; k < 2 && n > 0 && u[n - 1] == U'='; ++k) --n;
  for (std::size_t i = 0; i < n; ++i)
    if (!EhCaractereBase64(u[i])) return false;
  return true;
}

// ---- Accents, lists and lines -------------------------------------------------------------

char LetraSemAcento(char c) {
  static constexpr char kDobra[64 + 1] =
      "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbB"   // 192..223
      "aaaaaaaceeeeiiiionooooo/0uuuuyby";  // 224..255
  auto b = static_cast<unsigned char>(c);
  // Bytes below 192 pass unchanged. Bytes 192..255 are looked up in the 64-entry table at b - 192.
  if (b < 192) return c;
  return kDobra[b - 192];
}

std::string TextoSemAcentos(std::string_view s) {
  // Each character through Windows-1252 ("?" when it has no byte there),
  // folded, and anything but a printable ASCII character, backspace, CR or
  // LF made a blank: the result is ASCII, so it needs no conversion back.
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b;
    // ProximoCodigo advances i itself. A malformed byte comes back as U+FFFD, which has no
    // Windows-1252 byte and so becomes '?'.
    if (!CodigoParaCp1252(ProximoCodigo(s, i), b)) b = '?';
    b = static_cast<unsigned char>(LetraSemAcento(static_cast<char>(b)));
    if (!(b == 8 || b == 10 || b == 13 || (b >= 32 && b <= 126))) b = ' ';
    r.push_back(static_cast<char>(b));
  }
  return r;
}

namespace {

// Reads delimited fields into the list; returns how many were added.
int LerCampos(std::string_view s, char32_t delim, ListaDeTextos& lista, char32_t aspas,
              bool pularBrancos) {
  // Works on code points, so delim and aspas may be any character.
  std::u32string u = Utf8ParaCodigos(s);
  // An empty text adds no field, but a text made of one delimiter adds two empty fields.
  if (u.empty()) return 0;
  int n = 0;
  std::size_t i = 0;
  auto adicionar = [&](const std::u32string& campo) {
    lista.push_back(CodigosParaUtf8(campo));
    ++n;
  };
  auto lerSemAspas = [&]() {
    std::u32string campo;
    while (i < u.size() && u[i] != delim) campo.push_back(u[i++]);
    adicionar(campo);
  };
  while (true) {
    // A field that opens with the quote runs to the next single quote, and a doubled quote inside
    // stands for one quote. An unclosed quote takes the rest of the text.
    if (i < u.size() && u[i] == aspas) {
      std::u32string campo;
      ++i;
      while (i < u.size()) {
        if (u[i] == aspas) {
          if (i + 1 < u.size() && u[i + 1] == aspas) {
            campo.push_back(aspas);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        campo.push_back(u[i++]);
      }
      adicionar(campo);
      // Text between the closing quote and the next delimiter is added as a field of its own:
      // "ab"c;d adds ab, c and d.
      if (i < u.size() && u[i] != delim) lerSemAspas();
    } else {
      lerSemAspas();
    }
    if (i >= u.size()) break;
    ++i;  // the delimiter
    if (pularBrancos)
      while (i < u.size() && u[i] >= 1 && u[i] <= 32) ++i;
    // A delimiter at the very end, or one followed only by skipped blanks, yields a final empty
    // field.
    if (i >= u.size()) {
      adicionar({});
      break;
    }
  }
  return n;
}

}  // namespace

// Appends to the list without clearing it and returns how many fields were added. Blanks after
// delimiters are kept.
int AdicionarTextoDelimitado(std::string_view s, char32_t delimitador, ListaDeTextos& lista,
                             char32_t aspas) {
  return LerCampos(s, delimitador, lista, aspas, false);
}

// The quote character is always '"'.
ListaDeTextos DividirTexto(char32_t delimitador, std::string_view s) {
  ListaDeTextos r;
  AdicionarTextoDelimitado(s, delimitador, r, U'"');
  return r;
}

// Reads into a fresh list and then replaces the caller's, so the list holds only this text's
// fields. Blanks after each delimiter are skipped.
void CarregarListaComAspas(std::string_view s, ListaDeTextos& lista, char32_t aspas,
                           char32_t delimitador) {
  ListaDeTextos nova;
  LerCampos(s, delimitador, nova, aspas, true);
  lista = std::move(nova);
}

AnsiString RemoverTextos(std::string_view s, const std::vector<AnsiString>& textos) {
  if (s.empty() || textos.empty()) return AnsiString(s);
  // Shortest first, equal lengths in list order; then walked from the end,
  // so that among entries of one length the last listed goes first.
  std::vector<AnsiString> ordem = textos;
  std::stable_sort(ordem.begin(), ordem.end(),
                   [](const AnsiString& a, const AnsiString& b) { return a.size() < b.size(); });
  AnsiString r(s);
  // Longer entries go first, so removing {"a", "ab"} from "abc" erases "ab" whole and gives "c".
  for (auto i = ordem.rbegin(); i != ordem.rend(); ++i) {
    const AnsiString& t = *i;
    if (t.empty()) continue;
    std::size_t k = r.find(t);
    while (k != AnsiString::npos) {
      r.erase(k, t.size());
      // Each entry's matches are erased left to right, and the search resumes where the erased
      // text began.
      k = r.find(t, k);
    }
  }
  return r;
}

// A text of blanks only is returned as given. Otherwise CR LF and lone CR become LF first, then
// each LF becomes quebra: "a\r\nb\rc" with "\r\n" gives "a\r\nb\r\nc".
std::string TrocarQuebrasDeLinha(std::string_view s, std::string_view quebra) {
  if (Aparar(s).empty()) return std::string(s);
  std::string r = TrocarTexto(s, "\r\n", "\n");
  r = TrocarTexto(r, "\r", "\n");
  if (quebra != "\n") r = TrocarTexto(r, "\n", quebra);
  return r;
}

AnsiString QuebrarEmLinhas(std::string_view ansi, int largura, int maxLinhas, bool completar) {
  // A width below 1 is taken as 1, and maxLinhas 0 sets no limit on lines.
  if (largura < 1) largura = 1;
  // Works on code points of the decoded text, so the width counts characters. CR LF becomes LF; a
  // lone CR stays an ordinary character.
  std::u32string resto = Utf8ParaCodigos(TrocarTexto(AnsiParaTexto(ansi), "\r\n", "\n"));
  AnsiString r;
  int linhas = 0;
  while (!resto.empty() && (maxLinhas == 0 || linhas < maxLinhas)) {
    std::size_t lf = resto.find(U'\n');
    std::size_t corte;  // 1-based, as the cut position of the algorithm
    // The line is corte - 1 characters: up to the first LF when it lies within largura, else
    // largura characters. "abcdef" at width 4 gives "abcd", then "ef".
    if (lf == std::u32string::npos)
      corte = std::min<std::size_t>(resto.size(), static_cast<std::size_t>(largura)) + 1;
    else
      corte = std::min<std::size_t>(lf + 1, static_cast<std::size_t>(largura) + 1);
    // Never split a tag opener: keep "<" or "</" with what follows.
    bool abre = corte >= 2 && resto[corte - 2] == U'<';
    bool fecha = corte >= 3 && resto[corte - 3] == U'<' && resto[corte - 2] == U'/';
    // The line then runs two characters past the width: "abc<def" at width 4 gives "abc<de", then
    // "f".
    if (abre || fecha) corte += 2;
    std::u32string linha = resto.substr(0, std::min(corte - 1, resto.size()));
    std::string texto = CodigosParaUtf8(linha);
    if (completar) texto = CompletarDireita(texto, largura);
    r += TextoParaAnsi(texto);
    // Every line, the last included, ends with a single LF, whatever the input used.
    r += '\n';
    ++linhas;
    if (corte - 1 >= resto.size()) {
      resto.clear();
    } else {
      std::size_t prox = corte - 1;
      // An LF right at the cut belongs to this line and is dropped, so it does not make an empty
      // line of its own.
      if (resto[prox] == U'\n') ++prox;
      resto.erase(0, prox);
    }
  }
  // An empty text still gives one line: largura blanks with completar, else a bare LF.
  if (linhas == 0) r = (completar ? Espacos(largura) : std::string()) + "\n";
  return r;
}

// ---- Regional formats -------------------------------------------------------------------------

namespace {

// inicial is null until CapturarFormatoRegional runs and again after LiberarFormatoRegional. atual
// is the record FormatoRegional hands out for reading and change.
struct EstadoRegional {
  std::unique_ptr<TFormatSettings> inicial;
  TFormatSettings atual;
};

EstadoRegional& Estado() {
  // A function-local static is built on first use, thread-safely since C++11, whatever the order
  // of static initialisation across files.
  static EstadoRegional e;
  return e;
}

struct LocaleLiberar {
  void operator()(locale_t l) const {
    if (l) freelocale(l);
  }
};

// Converts a strftime date or time pattern into the day/month/year letters
// of the format record ("%d/%m/%Y" -> "dd/mm/yyyy"). Composite specifiers
// (%T, %R, %D, %F, %r) are expanded. With soData, time specifiers and the
// separators that follow them are left out, so that the date part of a
// date-and-time pattern remains.
std::string PadraoParaFormato(const char* p, bool soData = false, const char* ampm = "") {
  std::string r;
  bool pulando = false;  // inside a left-out time part
  for (; p && *p; ++p) {
    if (*p != '%') {
      // While pulando is set, everything up to the next blank is dropped, so the ':' after %H goes
      // with it.
      if (pulando && *p != ' ') continue;
      pulando = false;
      r.push_back(*p);
      continue;
    }
    ++p;
    while (*p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#') ++p;  // glibc flags
    // "%Ey" and "%Od" read like "%y" and "%d".
    if (*p == 'E' || *p == 'O') ++p;
    const char* composto = nullptr;
    switch (*p) {
      case 'T': composto = "%H:%M:%S"; break;
      case 'R': composto = "%H:%M"; break;
      case 'D': composto = "%m/%d/%y"; break;
      case 'F': composto = "%Y-%m-%d"; break;
      // %r uses the locale's own 12-hour pattern when there is one. The recursion passes "", so a
      // %r inside that pattern falls back to the fixed one.
      case 'r': composto = *ampm ? ampm : "%I:%M:%S %p"; break;
      default: break;
    }
    if (composto) {
      r += PadraoParaFormato(composto, soData, "");
      // The time composites start skipping; %D and %F are dates, so the text after them is kept.
      if (soData && (*p == 'T' || *p == 'R' || *p == 'r')) pulando = true;
      continue;
    }
    const bool hora = *p == 'H' || *p == 'I' || *p == 'k' || *p == 'l' || *p == 'M' ||
                      *p == 'S' || *p == 'p' || *p == 'P' || *p == 'Z' || *p == 'z';
    if (soData && hora) {
      pulando = true;
      continue;
    }
    switch (*p) {
      case 'd': r += "dd"; break;
      case 'e': r += "d"; break;
      case 'm': r += "mm"; break;
      case 'Y': r += "yyyy"; break;
      case 'y': r += "yy"; break;
      case 'H': case 'k': r += "hh"; break;
      case 'I': case 'l': r += "hh"; break;
      case 'M': r += "nn"; break;
      case 'S': r += "ss"; break;
      case 'p': case 'P': r += "ampm"; break;
      case 'B': r += "mmmm"; break;
      case 'b': case 'h': r += "mmm"; break;
      case 'A': r += "dddd"; break;
      case 'a': r += "ddd"; break;
      case '%': r += "%"; break;
      // A '%' at the very end of the pattern stops the conversion here instead of stepping past
      // the terminator.
      case '\0': return r;
      // Specifiers with no letters in the record, such as %j or %Z, are dropped.
      default: break;
    }
  }
  if (soData) {
    // Blanks left by the time part that was taken out.
    std::string limpo;
    for (char c : r)
      if (c != ' ' || (!limpo.empty() && limpo.back() != ' ')) limpo.push_back(c);
    r = Aparar(limpo);
  }
  return r;
}

// Windows' negative-currency pattern index (0 "($1)" .. 15 "(1 $)") for the
// locale's placement of symbol, blank and sign.
std::uint8_t FormatoMoedaNegativa(bool simboloAntes, bool espaco, int posicaoSinal) {
  static constexpr std::uint8_t kAntes[5] = {0, 1, 3, 1, 2};
  static constexpr std::uint8_t kAntesEspaco[5] = {14, 9, 11, 9, 12};
  static constexpr std::uint8_t kDepois[5] = {4, 5, 7, 6, 7};
  static constexpr std::uint8_t kDepoisEspaco[5] = {15, 8, 10, 13, 10};
  // A sign position outside 0..4, including the -1 of an unset value, is read as 1.
  if (posicaoSinal < 0 || posicaoSinal > 4) posicaoSinal = 1;
  const auto i = static_cast<std::size_t>(posicaoSinal);
  if (simboloAntes) return espaco ? kAntesEspaco[i] : kAntes[i];
  return espaco ? kDepoisEspaco[i] : kDepois[i];
}

// Returns the first non-letter of the format: "dd/mm/yyyy" gives '/' and "hh:nn:ss" gives ':'. A
// format of letters only gives the default.
char PrimeiroSeparador(const std::string& formato, char padrao) {
  for (char c : formato)
    if (!EhLetra(static_cast<unsigned char>(c))) return c;
  return padrao;
}

// Reads the system locale (the environment's LC_* settings) into a record.
TFormatSettings LerLocaleDoSistema() {
  TFormatSettings f;
  // newlocale with "" takes the environment's LC_* settings. If that fails the C locale is tried,
  // and with neither the record keeps its defaults.
  std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleLiberar> loc(
      newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr)));
  if (!loc) loc.reset(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr)));
  if (!loc) return f;
  locale_t l = loc.get();
  auto txt = [&](nl_item item) { return std::string(nl_langinfo_l(item, l)); };
  std::string dec = txt(RADIXCHAR);
  std::string mil = txt(THOUSEP);
  // Only a one-byte separator fits the char field. A multi-byte one falls back: the thousands
  // separator becomes '.' when the decimal is ',', and ',' otherwise.
  f.DecimalSeparator = dec.size() == 1 ? dec[0] : '.';
  f.ThousandSeparator = mil.size() == 1 ? mil[0] : (f.DecimalSeparator == ',' ? '.' : ',');
  // A value the locale leaves unset reads CHAR_MAX (-1 where char is signed).
  auto numero = [&](nl_item item) {
    const char* v = nl_langinfo_l(item, l);
    const int n = v ? static_cast<signed char>(*v) : -1;
    return n == CHAR_MAX ? -1 : n;
  };
  std::string moeda = txt(CRNCYSTR);  // "-R$" (before), "+$" (after), ".": replaces radix
  // The first character of CRNCYSTR only tells the symbol's place, so it is dropped: "-R$" gives
  // "R$".
  f.CurrencyString = moeda.empty() ? "" : moeda.substr(1);
  const bool antes = numero(P_CS_PRECEDES) != 0;
  const bool espaco = numero(P_SEP_BY_SPACE) == 1;
  // The values are 0 for the symbol before, 1 after, 2 before with a blank and 3 after with a
  // blank. P_CS_PRECEDES 1 with P_SEP_BY_SPACE 1 gives 2.
  f.CurrencyFormat = antes ? (espaco ? 2 : 0) : (espaco ? 3 : 1);
  f.NegCurrFormat = FormatoMoedaNegativa(numero(N_CS_PRECEDES) != 0, numero(N_SEP_BY_SPACE) == 1,
                                         numero(N_SIGN_POSN));
  const int casas = numero(FRAC_DIGITS);
  // An unset or out-of-range digit count falls back to 2.
  f.CurrencyDecimals = static_cast<std::uint8_t>(casas >= 0 && casas <= 9 ? casas : 2);
  const std::string ampm = txt(T_FMT_AMPM);
  f.ShortDateFormat = PadraoParaFormato(nl_langinfo_l(D_FMT, l), false, ampm.c_str());
  f.DateSeparator = PrimeiroSeparador(f.ShortDateFormat, '/');
  // The long date is the date part of the locale's date-and-time pattern.
  f.LongDateFormat = PadraoParaFormato(nl_langinfo_l(D_T_FMT, l), true, ampm.c_str());
  // When nothing remains of the date-and-time pattern, the short date is used instead.
  if (f.LongDateFormat.empty()) f.LongDateFormat = f.ShortDateFormat;
  f.LongTimeFormat = PadraoParaFormato(nl_langinfo_l(T_FMT, l), false, ampm.c_str());
  f.TimeSeparator = PrimeiroSeparador(f.LongTimeFormat, ':');
  // The short time is the long one without its seconds: "hh:nn:ss" gives "hh:nn".
  f.ShortTimeFormat = TrocarTexto(f.LongTimeFormat, std::string(1, f.TimeSeparator) + "ss", "");
  f.TimeAMString = txt(AM_STR);
  f.TimePMString = txt(PM_STR);
  // A comma list separator would clash with a comma decimal separator, so ';' is used in that
  // case.
  f.ListSeparator = f.DecimalSeparator == ',' ? ';' : ',';
  f.TwoDigitYearCenturyWindow = 50;
  static constexpr nl_item kMesesAbrev[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,
                                              ABMON_5, ABMON_6, ABMON_7, ABMON_8,
                                              ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  static constexpr nl_item kMeses[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                         MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static constexpr nl_item kDiasAbrev[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4,
                                            ABDAY_5, ABDAY_6, ABDAY_7};
  static constexpr nl_item kDias[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
  // In langinfo, ABMON_1 and MON_1 are January and ABDAY_1 and DAY_1 are Sunday, so index 0 of the
  // day names holds Sunday.
  for (int i = 0; i < 12; ++i) {
    f.ShortMonthNames[i] = txt(kMesesAbrev[i]);
    f.LongMonthNames[i] = txt(kMeses[i]);
  }
  for (int i = 0; i < 7; ++i) {
    f.ShortDayNames[i] = txt(kDiasAbrev[i]);
    f.LongDayNames[i] = txt(kDias[i]);
  }
  return f;
}

}  // namespace

// Takes a fresh reading of the locale and lays the snapshot's separators, formats, currency and
// time strings over it. Month and day names come from the fresh reading. Without a snapshot the
// reading is returned as it is.
TFormatSettings FormatoRegionalInicial() {
  TFormatSettings r = LerLocaleDoSistema();
  const auto& ini = Estado().inicial;
  if (!ini) return r;
  r.CurrencyString = ini->CurrencyString;
  r.CurrencyFormat = ini->CurrencyFormat;
  r.NegCurrFormat = ini->NegCurrFormat;
  r.ThousandSeparator = ini->ThousandSeparator;
  r.DecimalSeparator = ini->DecimalSeparator;
  r.CurrencyDecimals = ini->CurrencyDecimals;
  r.DateSeparator = ini->DateSeparator;
  r.ShortDateFormat = ini->ShortDateFormat;
  r.LongDateFormat = ini->LongDateFormat;
  r.TimeSeparator = ini->TimeSeparator;
  r.TimeAMString = ini->TimeAMString;
  r.TimePMString = ini->TimePMString;
  r.ShortTimeFormat = ini->ShortTimeFormat;
  r.LongTimeFormat = ini->LongTimeFormat;
  r.TwoDigitYearCenturyWindow = ini->TwoDigitYearCenturyWindow;
  r.ListSeparator = ini->ListSeparator;
  return r;
}

// Returns the shared record by reference, so a change made through it is seen by every later
// caller. Before CapturarFormatoRegional it holds a default-built record.
TFormatSettings& FormatoRegional() { return Estado().atual; }

namespace detalhe {

void CapturarFormatoRegional() {
  // Taken once: notes built on other threads read the snapshot without a
  // lock, so a second start-up call leaves it as it is.
  auto& e = Estado();
  if (e.inicial) return;
  TFormatSettings sistema = LerLocaleDoSistema();
  // The snapshot and the current record start equal; later changes reach atual only.
  e.inicial = std::make_unique<TFormatSettings>(sistema);
  e.atual = sistema;
}

// Drops only the snapshot, and the current record stays. A later CapturarFormatoRegional takes a
// new snapshot and resets the current record to it.
void LiberarFormatoRegional() { Estado().inicial.reset(); }

}  // namespace detalhe

}  // namespace vizu
