/*
 * Implements the fiscal helpers declared in fscAuxiliar.h over constexpr tables kept in an
 * anonymous namespace. AcrescentarTextoXml builds XML element text in one pass over the
 * characters, and DecodificarTextoXml reads it back in one pass over references. The access-key
 * functions first reduce a key to its digits with SomenteDigitos and read 1-based fields through
 * CampoInteiro, so a short key yields 0 instead of failing. ChaveAcessoValida chains
 * DigitoChaveAcesso, CodigoUFValido, AnoMesValido and DocumentoEmitenteDaChave, so a change to any
 * of them changes what counts as a valid key. No function keeps state between calls.
 */
#include "foundation/fiscal/fscAuxiliar.h"

#include <array>
#include <charconv>

#include "foundation/util/VIZuUtilXMLHTML.h"

namespace vizu {

namespace {

// ---- Built-in tables ------------------------------------------------------------

struct EstadoIBGE {
  int codigo;
  std::string_view uf;
};

// Both UF conversions search this front to back. Every code and every abbreviation appears once,
// so row order changes no result.
constexpr std::array<EstadoIBGE, 27> kEstados{{
    {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"},
    {32, "ES"}, {52, "GO"}, {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"},
    {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"}, {33, "RJ"}, {24, "RN"}, {43, "RS"},
    {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"},
}};

// Each abbreviation is fenced by dots so SiglaUFValida can match ".XX." exactly. "EX" is listed
// here but has no row in kEstados, so it is a valid UF whose IBGE code is 0.
constexpr std::string_view kSiglasUF = ".AC.AL.AP.AM.BA.CE.DF.ES.GO.MA.MT.MS.MG.PA.PB.PR.PE.PI.RJ.RN.RS.RO.RR.SC.SP.SE.TO.EX.";

// One weight per digit of the 43 that precede the access key's check digit.
constexpr std::string_view kPesosChave = "4329876543298765432987654329876543298765432";

// Each four-digit code is fenced by pipes so SituacaoCodigoPais can search for "|dddd|" without
// matching across two neighbouring codes.
constexpr std::string_view kCodigosPaises =
    "|9946|0132|7560|0175|0230|0370|0400|0418|0434|0477|0531|0590|0639|0647|0655|0698|0728|0736|"
    "0779|0809|9950|0817|0833|0850|0876|0884|2291|0906|0973|0990|0981|1015|1058|1082|1112|0310|"
    "1155|1198|1279|1457|1414|1490|1511|1546|1376|1538|7889|1589|1600|1635|5118|7412|1651|1694|"
    "1732|1775|8885|1830|1872|1902|1937|1961|1988|1953|1996|2003|2321|7838|2356|2402|6874|2445|"
    "2399|2437|2470|2461|2453|2496|2518|7544|2534|2550|2593|8702|2674|2712|1619|2755|2810|2852|"
    "2895|2917|2933|2976|3018|3050|3093|3131|3174|1504|3379|3255|3298|3344|3310|3417|3450|3514|"
    "3557|3573|3611|3654|3727|3697|3751|3794|3832|3867|3913|3999|1508|3964|4030|4111|4200|4235|"
    "4260|4278|4316|4340|4383|4405|4421|4456|4472|4499|4502|4525|4553|4588|4618|4642|4677|3595|"
    "4723|4740|4766|4774|4855|4880|4885|4936|0930|4995|4901|5053|4944|4952|4979|4985|5010|5070|"
    "5088|5177|5215|5258|5282|5312|5355|5380|5428|5487|5568|9970|5665|5738|5754|5780|5800|5452|"
    "5762|5860|5894|5932|5991|6033|6114|6076|9903|6238|6254|6289|6408|6475|6602|6700|6750|6769|"
    "6858|6781|6777|6904|6912|6971|7102|7153|6955|6980|6998|0699|7005|7200|7056|7285|7358|7370|"
    "7315|7447|7480|7501|7595|7600|7641|7676|7706|7722|7765|7803|7919|7820|7951|8001|8109|8052|"
    "8150|8206|8230|8249|8273|8281|8311|8338|8451|8478|5517|8486|8508|8583|8630|8664|8737|8907|"
    "6653|8958|";

// Items of the municipal service list (number without its dot), as ranges in
// which every number is an item.
struct Faixa {
  int de;
  int ate;
};
// Bounds are inclusive, and ItemListaServicosValido scans every range. 1401 lies in {1401, 1413}
// and passes, while 714 falls in the gap between {701, 713} and {716, 722} and fails.
constexpr Faixa kItensListaServicos[] = {
    {101, 108},   {201, 201},   {302, 305},   {401, 423},   {501, 509},   {601, 605},
    {701, 713},   {716, 722},   {801, 802},   {901, 903},   {1001, 1010}, {1101, 1104},
    {1201, 1217}, {1302, 1305}, {1401, 1413}, {1501, 1518}, {1601, 1601}, {1701, 1706},
    {1708, 1724}, {1801, 1801}, {1901, 1901}, {2001, 2003}, {2101, 2101}, {2201, 2201},
    {2301, 2301}, {2401, 2401}, {2501, 2504}, {2601, 2601}, {2701, 2701}, {2801, 2801},
    {2901, 2901}, {3001, 3001}, {3101, 3101}, {3201, 3201}, {3301, 3301}, {3401, 3401},
    {3501, 3501}, {3601, 3601}, {3701, 3701}, {3801, 3801}, {3901, 3901}, {4001, 4001},
};

// Municipalities whose codes do not follow the check-digit rule.
constexpr std::string_view kMunicipiosExcecao =
    "|2201919|2202251|2201988|2611533|3117836|3152131|4305871|5203939|5203962|";

// Numeric codes an access key must not carry, by digit count.
constexpr std::array<std::int64_t, 20> kProibidos7{
    0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666,
    7777777, 8888888, 9999999, 1234567, 2345678, 3456789, 4567890,
    5678901, 6789012, 7890123, 8901234, 9012345, 123456};
// CodigoNumericoPermitido uses this table for 8 digits and kProibidos7 for 7; for any other count
// only the document number is excluded.
constexpr std::array<std::int64_t, 20> kProibidos8{
    0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
    77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
    56789012, 67890123, 78901234, 89012345, 90123456, 1234567};

// ---- Helpers ------------------------------------------------------------------------

int ValorDigito(char c) { return c - '0'; }

// The text as a non-negative integer; `ok` false when it is empty or holds
// anything but digits (or overflows).
std::int64_t Inteiro(std::string_view s, bool& ok) {
  std::int64_t v = 0;
  ok = !s.empty();
  if (!ok) return 0;
  // from_chars stops at the first non-digit, so p short of the end rejects texts such as "12a". It
  // also reports overflow through ec and accepts a leading minus sign, which the front check turns
  // away, so "-0" fails.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  ok = ec == std::errc() && p == s.data() + s.size() && s.front() != '-';
  return ok ? v : 0;
}

// Characters pos..pos+n-1 (1-based) of an ASCII text, as an integer; 0 when
// they do not convert.
int CampoInteiro(std::string_view digitos, std::size_t pos, std::size_t n) {
  // A start outside the text yields 0. substr clips n at the end, so a field running past a short
  // text converts only the digits that exist, and an empty window fails Inteiro and gives 0.
  if (pos < 1 || pos > digitos.size()) return 0;
  bool ok;
  std::int64_t v = Inteiro(digitos.substr(pos - 1, n), ok);
  // The widest field read in this file is 9 digits, which fits in int.
  return ok ? static_cast<int>(v) : 0;
}

// Uses the same 1-based window as CampoInteiro but keeps it as text, so leading zeros of a CPF or
// CNPJ survive. The result is empty when pos lies outside s.
std::string Trecho(std::string_view s, std::size_t pos, std::size_t n) {
  if (pos < 1 || pos > s.size()) return {};
  return std::string(s.substr(pos - 1, n));
}

void AcrescentarUtf8(std::string& r, char32_t c) { r += CodigoParaUtf8(c); }

// Reads a character reference "&#x...;" or "&#...;" at s[i]; on success
// appends the character, advances i past the ";" and returns true.
bool LerReferenciaNumerica(std::string_view s, std::size_t& i, std::string& r) {
  std::size_t j = i + 2;  // past "&#"
  int base = 10;
  if (j < s.size() && (s[j] == 'x' || s[j] == 'X')) {
    base = 16;
    ++j;
  }
  std::size_t inicio = j;
  std::uint32_t codigo = 0;
  // Every character up to ';' must be a digit of the base. Anything else returns false with i
  // untouched, so the caller copies the '&' as an ordinary character.
  while (j < s.size() && s[j] != ';') {
    int v;
    char c = s[j];
    if (c >= '0' && c <= '9') v = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return false;
    codigo = codigo * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(v);
    // Testing after each digit keeps the 32-bit accumulator from overflowing: before the test it
    // is at most 0x10FFFF times 16 plus 15.
    if (codigo > 0x10FFFF) return false;
    ++j;
  }
  if (j >= s.size() || j == inicio) return false;  // no ";" or no digits
  // NUL and surrogate code points are rejected, so such a reference stays in the text as written.
  if (codigo == 0 || (codigo >= 0xD800 && codigo <= 0xDFFF)) return false;
  AcrescentarUtf8(r, static_cast<char32_t>(codigo));
  i = j + 1;
  return true;
}

}  // namespace

// ---- Text for XML -------------------------------------------------------------

void AcrescentarTextoXml(std::string& destino, bool retirarEspacos, std::string_view texto, bool retirarAcentos,
                         bool substituirQuebras, std::string_view quebraDeLinha) {
  // Every step works on one character at a time: the folding and the trip
  // through Windows-1252 decide what a character becomes, the escaping
  // replaces it by its entity, and a blank after a blank is dropped (no
  // entity holds a blank, so this is the collapse of the escaped text).
  const std::size_t inicio = destino.size();
  // This is only a first guess; entities and multibyte characters can still grow the string.
  destino.reserve(inicio + texto.size() + 8);
  bool quebras = false;
  // Letters, digits and the punctuation that needs no entity go through
  // unchanged whatever the options.
  auto simples = [](unsigned char c) { return c >= 0x28 && c <= 0x7E && c != '<' && c != '>'; };
  for (std::size_t i = 0; i < texto.size();) {
    // Runs of plain bytes are appended in one call rather than byte by byte.
    if (simples(static_cast<unsigned char>(texto[i]))) {
      std::size_t fim = i + 1;
      while (fim < texto.size() && simples(static_cast<unsigned char>(texto[fim]))) ++fim;
      destino.append(texto, i, fim - i);
      i = fim;
      continue;
    }
    const std::size_t de = i;
    // ProximoCodigo moves i past the whole character, so texto[de, i) holds its bytes as written.
    const char32_t c = ProximoCodigo(texto, i);
    unsigned char b;
    // A character Windows-1252 cannot hold becomes '?' before folding or escaping.
    if (!CodigoParaCp1252(c, b)) b = '?';
    if (retirarAcentos) {
      b = static_cast<unsigned char>(LetraSemAcento(static_cast<char>(b)));
      // After folding, only backspace, LF, CR and printable ASCII remain. A tab or a byte still
      // above 0x7E becomes a blank, so "a\t b" with both options gives "a b".
      if (!(b == 8 || b == 10 || b == 13 || (b >= 32 && b <= 126))) b = ' ';
    }
    switch (b) {
      case ' ':
        // Comparing with inicio limits the collapse to this call's output: a blank already ending
        // destino before the call does not absorb the first blank here.
        if (!retirarEspacos || destino.size() == inicio || destino.back() != ' ') destino += ' ';
        break;
      case '\r':
      case '\n':
        // Breaks are kept as bytes and noted, so the replacement below runs only when the text
        // held one.
        quebras = true;
        destino += static_cast<char>(b);
        break;
      default:
        // Below 0x80 the byte is ASCII and may need an entity. Above it, the character was
        // representable in Windows-1252 and its original UTF-8 bytes are copied; this only happens
        // when retirarAcentos is false.
        if (b < 0x80)
          AcrescentarEscapado(destino, static_cast<char>(b));
        else
          destino.append(texto, de, i - de);  // a character of Windows-1252 stays as written
    }
  }
  if (quebras && substituirQuebras) {
    // Replacement works on a copy of this call's part alone, and Aparar trims it, so the trimming
    // loops below are not needed on this path.
    const std::string parte = destino.substr(inicio);
    destino.resize(inicio);
    destino += Aparar(TrocarQuebrasDeLinha(parte, quebraDeLinha));
    return;
  }
  while (destino.size() > inicio && static_cast<unsigned char>(destino.back()) <= 32) destino.pop_back();
  std::size_t brancos = inicio;
  while (brancos < destino.size() && static_cast<unsigned char>(destino[brancos]) <= 32) ++brancos;
  destino.erase(inicio, brancos - inicio);
}

std::string PrepararTextoXml(bool retirarEspacos, std::string_view texto, bool retirarAcentos,
                             bool substituirQuebras, std::string_view quebraDeLinha) {
  std::string r;
  AcrescentarTextoXml(r, retirarEspacos, texto, retirarAcentos, substituirQuebras, quebraDeLinha);
  return r;
}

std::string DecodificarTextoXml(std::string_view texto) {
  constexpr std::string_view kAbreCData = "<![CDATA[";
  constexpr std::string_view kFechaCData = "]]>";
  // Most texts hold neither a reference nor a CDATA section: only trimmed.
  bool simples = true;
  for (char c : texto) simples = simples && c != '&' && c != '<';
  if (simples) return Aparar(texto);
  // When a CDATA opener is present, no reference is decoded. Only the first opener and then the
  // first "]]>" left in the text are erased, so "<![CDATA[a&amp;b]]>" gives "a&amp;b".
  std::size_t k = texto.find(kAbreCData);
  if (k != std::string_view::npos) {
    std::string r(texto);
    r.erase(k, kAbreCData.size());
    std::size_t f = r.find(kFechaCData);
    if (f != std::string::npos) r.erase(f, kFechaCData.size());
    return Aparar(r);
  }

  // One pass: what a reference produces is never read again, so an escaped
  // "&amp;lt;" keeps its meaning "&lt;".
  struct Entidade {
    std::string_view nome;
    char caractere;
  };
  constexpr Entidade kEntidades[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string r;
  r.reserve(texto.size());
  std::size_t i = 0;
  while (i < texto.size()) {
    if (texto[i] == '&') {
      bool lido = false;
      for (const auto& e : kEntidades) {
        // Named entities match case-sensitively at i. "&apos;" has no row and does not start with
        // "&#", so it stays as written.
        if (texto.substr(i, e.nome.size()) == e.nome) {
          r.push_back(e.caractere);
          i += e.nome.size();
          lido = true;
          break;
        }
      }
      // This is tried only after the named entities. A failed read leaves i unchanged, and the
      // line below copies the '&'.
      if (!lido && texto.substr(i, 2) == "&#") lido = LerReferenciaNumerica(texto, i, r);
      if (lido) continue;
    }
    r.push_back(texto[i++]);
  }
  return Aparar(r);
}

// ---- States -------------------------------------------------------------------

std::string CodigoIBGEParaSiglaUF(int codigo) {
  // 90 and 91 have no row in kEstados, so they are answered before the search.
  if (codigo == 90 || codigo == 91) return "DF";
  for (const auto& e : kEstados)
    if (e.codigo == codigo) return std::string(e.uf);
  return {};
}

int SiglaUFParaCodigoIBGE(std::string_view uf) {
  // The validity test comes first, so "EX", which passes it but has no row, falls through to 0, as
  // do lower-case texts.
  if (!SiglaUFValida(uf)) return 0;
  for (const auto& e : kEstados)
    if (e.uf == uf) return e.codigo;
  return 0;  // "EX"
}

bool CodigoUFValido(int codigo) { return !CodigoIBGEParaSiglaUF(codigo).empty(); }

bool SiglaUFValida(std::string_view uf) {
  // Exactly one abbreviation: a text such as "AC.AL" also occurs in the list
  // between dots but names no state.
  if (uf.size() != 2) return false;
  std::string procurado = "." + std::string(uf) + ".";
  return std::string_view(kSiglasUF).find(procurado) != std::string_view::npos;
}

// ---- Access key -----------------------------------------------------------------

bool DigitoChaveAcesso(std::string_view texto, int& digito) {
  std::string d = SomenteDigitos(texto);
  digito = 0;
  // Fewer than 43 digits leaves digito at 0 and returns before any indexing.
  if (d.size() < kPesosChave.size()) return false;
  int soma = 0;
  for (std::size_t i = 0; i < kPesosChave.size(); ++i)
    soma += ValorDigito(d[i]) * ValorDigito(kPesosChave[i]);
  // The sum of each digit times its weight is taken modulo 11. A remainder of 0 or 1 gives digit
  // 0; otherwise the digit is 11 minus the remainder, so a sum of 101 leaves 2 and gives 9.
  int r = soma % 11;
  digito = r < 2 ? 0 : 11 - r;
  return d.size() == kPesosChave.size();
}

bool ChaveAcessoValida(std::string_view texto) {
  std::string d = SomenteDigitos(texto);
  if (d.size() != 44) return false;
  int digito;
  // Passing exactly the first 43 digits makes DigitoChaveAcesso succeed; its digit is then
  // compared with the 44th.
  if (!DigitoChaveAcesso(std::string_view(d).substr(0, 43), digito)) return false;
  if (digito != ValorDigito(d[43])) return false;
  // Digits 1-2 must be a state code, and digits 3-6 a year-month whose last two digits are 01..12.
  if (!CodigoUFValido(CampoInteiro(d, 1, 2))) return false;
  if (!AnoMesValido(d.substr(2, 4))) return false;
  std::string doc = DocumentoEmitenteDaChave(d);
  // Eleven digits means DocumentoEmitenteDaChave chose the CPF window; otherwise the 14-digit
  // window is checked as a CNPJ.
  return doc.size() == 11 ? CPFValido(doc) : CNPJValido(doc);
}

bool AnoMesValido(std::string_view texto) {
  if (texto.size() != 4 || !EhNumerico(texto)) return false;
  // Only the month is range-checked: "2412" passes, while "2413" and "2400" fail.
  int mes = CampoInteiro(texto, 3, 2);
  return mes >= 1 && mes <= 12;
}

// Reads the text as given. Every extractor in this file passes the digit-only form, so separators
// in a printed key do not shift the field.
std::string ModeloDaChave(std::string_view chave) { return Copiar(chave, 21, 2); }

int CodigoUFDaChave(std::string_view chave) { return CampoInteiro(SomenteDigitos(chave), 1, 2); }

std::string DocumentoEmitenteDaChave(std::string_view chave) {
  std::string d = SomenteDigitos(chave);
  std::string modelo = ModeloDaChave(d);
  int serie = SerieDaChave(d);
  int tpEmis = TipoEmissaoDaChave(d);
  // For models 55 and 65 with emission type 3, digit 30 equal to 2 selects a CPF issuer; otherwise
  // the series ranges decide.
  int c = CampoInteiro(d, 30, 1);
  bool cpf = false;
  if (modelo == "55" || modelo == "65")
    cpf = tpEmis == 3 ? c == 2 : (serie >= 910 && serie <= 969);
  else if (modelo == "57")
    cpf = tpEmis == 3;
  else if (modelo == "58")
    cpf = serie >= 920 && serie <= 969;
  // A CPF occupies digits 10-20, the last 11 of the 14-digit issuer field 7-20; a CNPJ fills all
  // 14.
  return cpf ? Trecho(d, 10, 11) : Trecho(d, 7, 14);
}

int SerieDaChave(std::string_view chave) {
  std::string d = SomenteDigitos(chave);
  // Model 59 keys carry a 9-digit field from digit 23; all other models carry a 3-digit series
  // there.
  return ModeloDaChave(d) == "59" ? CampoInteiro(d, 23, 9) : CampoInteiro(d, 23, 3);
}

int CodigoNumericoDaChave(std::string_view chave) {
  std::string d = SomenteDigitos(chave);
  std::string modelo = ModeloDaChave(d);
  // The width depends on the model, but each field ends at digit 43, just before the check digit:
  // 7 digits from 37 for model 66, 6 from 38 for model 59, and 8 from 36 otherwise.
  if (modelo == "66") return CampoInteiro(d, 37, 7);
  if (modelo == "59") return CampoInteiro(d, 38, 6);
  return CampoInteiro(d, 36, 8);
}

int TipoEmissaoDaChave(std::string_view chave) {
  std::string d = SomenteDigitos(chave);
  // Model 59 keys have no emission-type digit, so 0 is returned.
  if (ModeloDaChave(d) == "59") return 0;
  return CampoInteiro(d, 35, 1);
}

int DigitoDaChave(std::string_view chave) {
  std::string d = SomenteDigitos(chave);
  return d.empty() ? -1 : ValorDigito(d.back());
}

// ---- Codes and registrations ----------------------------------------------------

std::int16_t SituacaoCodigoPais(int codigo) {
  if (codigo < 0) return -1;
  // Padding keeps only the last 4 digits, so 12345 is checked as "2345".
  std::string s = NumeroComDigitos(codigo, 4);
  if (kCodigosPaises.find("|" + s + "|") != std::string_view::npos) return 1;
  // Weights 4, 3, 2 apply to the first three digits, modulo 11. For 1236: 4+6+6=16, remainder 5,
  // and 11-5=6 equals the last digit, so a code absent from the table still yields 0. A remainder
  // of 0 or 1 accepts only a last digit of 0.
  int soma = ValorDigito(s[0]) * 4 + ValorDigito(s[1]) * 3 + ValorDigito(s[2]) * 2;
  int r = soma % 11;
  int quarto = ValorDigito(s[3]);
  if ((r < 2 && quarto == 0) || 11 - r == quarto) return 0;
  return -1;
}

bool ItemListaServicosValido(int item) {
  for (const auto& f : kItensListaServicos)
    if (item >= f.de && item <= f.ate) return true;
  return false;
}

bool CodigoMunicipioValido(int codigo) {
  // 9999999 is accepted before the sign, length and table checks.
  if (codigo == 9999999) return true;
  if (codigo < 0) return false;
  std::string s = std::to_string(codigo);
  // A code whose first six digits open an entry of the exception list is decided only by an exact
  // match there; its check digit is never computed.
  if (kMunicipiosExcecao.find("|" + s.substr(0, 6)) != std::string_view::npos)
    return kMunicipiosExcecao.find("|" + s + "|") != std::string_view::npos;
  if (s.size() != 7) return false;
  if (!CodigoUFValido(CampoInteiro(s, 1, 2))) return false;
  // Digits 3-6 all zero are rejected even when the check digit fits.
  if (s.substr(2, 4) == "0000") return false;
  // Weights 1 2 1 2 1 2 apply to the first six digits, and the final 0 keeps the check digit out
  // of the sum. A product of 10 or more adds its two digits, so 2×7=14 counts as 5.
  constexpr std::string_view kPesos = "1212120";
  int soma = 0;
  for (std::size_t i = 0; i < 7; ++i) {
    int p = ValorDigito(s[i]) * ValorDigito(kPesos[i]);
    soma += p >= 10 ? p / 10 + p % 10 : p;
  }
  int c = soma % 10;
  // A sum ending in 0 needs check digit 0; otherwise the digit completes the sum to the next ten,
  // so a sum of 23 needs 7.
  int dv = c == 0 ? 0 : 10 - c;
  return dv == ValorDigito(s[6]);
}

bool ModeloNFReferenciadaValido(int modelo, double versao) {
  if (versao < 4.00) return modelo == 1;
  return modelo == 1 || modelo == 2;
}

bool InscricaoSuframaValida(std::string_view texto) {
  std::string d = SomenteDigitos(texto);
  if (d.size() < 9) return false;
  int soma = 0;
  // Weights run from 9 down to 2 over digits 1-8; digits after the ninth are ignored.
  for (std::size_t i = 0; i < 8; ++i) soma += ValorDigito(d[i]) * static_cast<int>(9 - i);
  int r = soma % 11;
  int dv = r < 2 ? 0 : 11 - r;
  return dv == ValorDigito(d[8]);
}

bool CodigoNumericoPermitido(std::int64_t candidato, std::int64_t numero, int digitos) {
  // The document number is excluded for every digit count, before the table lookup.
  if (candidato == numero) return false;
  const std::array<std::int64_t, 20>* proibidos =
      digitos == 7 ? &kProibidos7 : digitos == 8 ? &kProibidos8 : nullptr;
  if (proibidos)
    for (std::int64_t p : *proibidos)
      if (candidato == p) return false;
  return true;
}

// ---- Small functions -----------------------------------------------------------------

bool TagNaLista(std::string_view texto, std::string_view lista) {
  // "|" + item found in "|" + texto: the item opens the text or follows a
  // "|" inside it.
  auto contem = [texto](std::string_view item) {
    if (texto.starts_with(item)) return true;
    for (std::size_t k = texto.find('|'); k != std::string_view::npos; k = texto.find('|', k + 1)) {
      if (texto.substr(k + 1).starts_with(item)) return true;
    }
    return false;
  };
  std::size_t i = 0;
  while (i < lista.size()) {
    // The last item may lack its closing '|'. Empty items from leading, trailing or doubled pipes
    // are skipped, which matters because an empty item would match any text.
    std::size_t f = lista.find('|', i);
    if (f == std::string_view::npos) f = lista.size();
    std::string_view item = lista.substr(i, f - i);
    if (!item.empty() && contem(item)) return true;
    i = f + 1;
  }
  return false;
}

std::string NumeroComDigitos(std::int64_t n, int largura) {
  if (largura <= 0) return {};
  // Prefixing largura zeros guarantees enough characters for the tail: 42 at width 4 becomes
  // "000042" and then "0042", and 123456 becomes "3456".
  std::string s = std::string(static_cast<std::size_t>(largura), '0') + std::to_string(n);
  return s.substr(s.size() - static_cast<std::size_t>(largura));
}

}  // namespace vizu
