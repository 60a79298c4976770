/*
 * Implements the field value conversions and the generator that writes a document as it is driven.
 * A writer opens and closes groups with wGrupo and writes fields with wCampo. Each value is
 * converted by its field kind, checked against size and occurrence rules, and appended to
 * ArquivoFormatoXML. Broken rules go to wAlerta, which formats them with the current group path
 * FTagNivel. When LayoutArquivoTXT has lines, the same calls build ArquivoFormatoTXT. wGrupo calls
 * gtNivel, which copies a group's template records; gtCampo then fills their placeholders, and
 * gtAjustarRegistros must run last to finish the records.
 */
#include "foundation/xml/fscGerador.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "foundation/util/VIZuUtilBase.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/util/VIZuUtilInterno.h"

namespace vizu {

namespace {

// Alert texts passed to wAlerta as %MSG%; wCampo appends the value in brackets to the two size
// texts when the value is not empty.
const char* const kNenhumValor = "Nenhum valor informado";
const char* const kTamanhoMenor = "Tamanho menor que o mínimo permitido";
const char* const kTamanhoMaior = "Tamanho maior que o máximo permitido";
const char* const kConteudoInvalido = "Conteúdo inválido";
// A placeholder is "|" plus the upper-cased field name plus this mark; the mark is two bytes, so
// every search for it is a byte search of that length.
const char* const kMarcaCampo = "\xC2\xA8";  // "¨", closes a TXT placeholder

// Strict "[+-]digits" reading of an already trimmed text.
bool LerInteiroEstrito(std::string_view s, std::int64_t& r) {
  // from_chars rejects a leading '+', so one is removed here and a second one ("++5") fails; '-'
  // is left for from_chars. Empty text, trailing characters ("12a") and values outside 64 bits all
  // give false.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), r);
  return ec == std::errc() && p == s.data() + s.size();
}

// The decimal text left-filled with "0" to `largura` characters, the sign
// kept in front of the zeros.
void CompletarComZeros(std::string& texto, int largura) {
  // Example: "-5" with width 4 has 2 characters, so 2 zeros are inserted after the sign, giving
  // "-005"; the width counts the sign.
  const int tamanho = TamanhoTexto(texto);
  if (tamanho >= largura) return;
  const std::size_t depois = !texto.empty() && texto.front() == '-' ? 1 : 0;
  texto.insert(depois, static_cast<std::size_t>(largura - tamanho), '0');
}

// A currency value with `casas` decimals as DecimalEmTexto writes the
// value's double: below 10^15 ten-thousandths the double's 15 significant
// digits are the currency's own, so the integer gives the same digits
// without the trip through floating point. False above that.
bool MoedaComCasas(std::int64_t bruto, int casas, char decimal, std::string& texto) {
  // Example with bruto 123456 (12.3456) and casas 2: q is 100, and 1234 rounds up to 1235 because
  // 56*2 >= 100, giving "12.35". With casas 6, q is 1 and two zeros are padded, giving
  // "12.345600". Rounding is half up on the magnitude. A negative value that rounds to 0 gets no
  // '-'. Negating through unsigned also covers the most negative raw value.
  constexpr std::uint64_t kLimite = 1000000000000000ULL;
  const bool negativo = bruto < 0;
  const std::uint64_t a = negativo ? 0 - static_cast<std::uint64_t>(bruto) : static_cast<std::uint64_t>(bruto);
  if (a >= kLimite || casas < 0 || casas > 10) return false;
  // The value in units of 10^-min(casas, 4), rounded half up; the further
  // decimals are zeros.
  const int exatas = casas < 4 ? casas : 4;
  std::uint64_t q = 1;
  for (int k = exatas; k < 4; ++k) q *= 10;
  const std::uint64_t escalado = a / q + ((a % q) * 2 >= q ? 1 : 0);
  char buf[48];
  char* fim = buf + sizeof buf;
  char* p = fim;
  for (int k = exatas; k < casas; ++k) *--p = '0';
  std::uint64_t resto = escalado;
  for (int k = 0; k < exatas; ++k) {
    *--p = static_cast<char>('0' + resto % 10);
    resto /= 10;
  }
  if (casas > 0) *--p = decimal;
  do {
    *--p = static_cast<char>('0' + resto % 10);
    resto /= 10;
  } while (resto != 0);
  if (negativo && escalado != 0) *--p = '-';
  texto.assign(p, static_cast<std::size_t>(fim - p));
  return true;
}

using interno::ApararVista;

// Zero-padded to at least two digits; wider values are printed in full.
std::string DoisDigitos(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string QuatroDigitos(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d", v);
  return b;
}

// The defaults stand for a zero date-time, so a non-finite value (returned as the defaults by
// Decompor) counts as an empty date and an empty time.
struct TPartesDataHora {
  int ano = 1899, mes = 12, dia = 30, hora = 0, minuto = 0, segundo = 0;
  bool DataZero() const { return ano == 1899 && mes == 12 && dia == 30; }
  bool HoraZero() const { return hora == 0 && minuto == 0 && segundo == 0; }
};

// Milliseconds are decoded but dropped.
TPartesDataHora Decompor(TDateTime dt) {
  TPartesDataHora p;
  if (!std::isfinite(dt)) return p;
  int ms = 0;
  DecodeDateTime(dt, p.ano, p.mes, p.dia, p.hora, p.minuto, p.segundo, ms);
  return p;
}

// Decimal places of the tcDeN kinds; every other kind gives 0.
int CasasDoTipo(TfscTipoCampo tipo) {
  switch (tipo) {
    case tcDe1: return 1;
    case tcDe2: return 2;
    case tcDe3: return 3;
    case tcDe4: return 4;
    case tcDe5: return 5;
    case tcDe6: return 6;
    case tcDe8: return 8;
    case tcDe10: return 10;
    default: return 0;
  }
}

// Splits a text into lines at CR, LF or CR LF; a final terminator does not
// make an empty last line.
ListaDeTextos DividirLinhas(std::string_view s) {
  ListaDeTextos linhas;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t k = s.find_first_of("\r\n", i);
    if (k == std::string_view::npos) {
      linhas.emplace_back(s.substr(i));
      break;
    }
    linhas.emplace_back(s.substr(i, k - i));
    i = k + 1;
    // CR directly followed by LF is one terminator; LF then CR is two, so an empty line comes
    // between them. Empty input gives no lines.
    if (s[k] == '\r' && i < s.size() && s[i] == '\n') ++i;
  }
  return linhas;
}

// Every line, the last included, ends with CR LF. Splitting and rejoining therefore turns the
// CR-only endings written by gtNivel into CR LF.
std::string JuntarLinhas(const ListaDeTextos& linhas) {
  std::string r;
  for (const auto& l : linhas) {
    r += l;
    r += "\r\n";
  }
  return r;
}

// Replaces the first occurrence of `de` (byte search) in s.
bool TrocarPrimeira(std::string& s, std::string_view de, std::string_view para) {
  // An empty search text would match at position 0, so it is refused.
  if (de.empty()) return false;
  std::size_t k = s.find(de);
  if (k == std::string::npos) return false;
  s.replace(k, de.size(), para);
  return true;
}

// Every "|name¨" placeholder of a template line, in order.
void ColetarMarcadores(std::string_view linha, ListaDeTextos& marcadores) {
  const std::string_view marca(kMarcaCampo);
  std::size_t i = 0;
  // A '|' that has another '|' before the next mark is a field separator, not a placeholder start,
  // so the scan moves to the later bar. Example: "|A|B¨" yields "|B¨". The scan stops at the first
  // bar with no mark after it.
  while ((i = linha.find('|', i)) != std::string_view::npos) {
    std::size_t fim = linha.find(marca, i + 1);
    if (fim == std::string_view::npos) return;
    std::size_t outraBarra = linha.find('|', i + 1);
    if (outraBarra != std::string_view::npos && outraBarra < fim) {
      i = outraBarra;
      continue;
    }
    marcadores.emplace_back(linha.substr(i, fim + marca.size() - i));
    i = fim + marca.size();
  }
}

}  // namespace

// ---- TValorCampo ------------------------------------------------------------------------

TValorCampo TValorCampo::DeDataHora(TDateTime valor) {
  TValorCampo v;
  v.tipo_ = TTipo::DataHora;
  v.decimal_ = valor;
  return v;
}

std::string TValorCampo::Texto() const {
  switch (tipo_) {
    case TTipo::Vazio: return {};
    case TTipo::Texto: return texto_;
    case TTipo::Inteiro: return std::to_string(inteiro_);
    case TTipo::Decimal: return DecimalEmTexto(decimal_, "", '.');
    case TTipo::Moeda: return moeda_.Texto();
    case TTipo::DataHora: {
      // A non-finite day count reads as empty text; a value with time 00:00:00 shows only the
      // date.
      if (!std::isfinite(decimal_)) return {};
      TPartesDataHora p = Decompor(decimal_);
      if (p.HoraZero()) return DataHoraFormatada(decimal_, "DD/MM/YYYY");
      return DataHoraFormatada(decimal_, "DD/MM/YYYY hh:nn:ss");
    }
    case TTipo::Logico: return logico_ ? "True" : "False";
  }
  return {};
}

bool TValorCampo::LerInteiro(std::int64_t& resultado) const {
  // nearbyint uses the current rounding mode, which by default rounds ties to even. 2^63 is exact
  // as a double, so the bounds accept -2^63 and reject 2^63 and above.
  auto deDouble = [&resultado](double d) {
    if (!std::isfinite(d)) return false;
    d = std::nearbyint(d);
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return false;
    resultado = static_cast<std::int64_t>(d);
    return true;
  };
  switch (tipo_) {
    case TTipo::Vazio: return false;
    case TTipo::Texto: return LerInteiroEstrito(Aparar(texto_), resultado);
    case TTipo::Inteiro: resultado = inteiro_; return true;
    case TTipo::Decimal:
    case TTipo::DataHora: return deDouble(decimal_);
    case TTipo::Moeda: {
      // Round half to even on the exact ten-thousandths.
      std::int64_t b = moeda_.Bruto();
      // Quotient and remainder truncate toward zero. Doubling the remainder's magnitude against
      // the scale finds a tie, and a tie moves only an odd quotient away from zero: 2.5 gives 2,
      // 3.5 gives 4, -3.5 gives -4.
      std::int64_t q = b / Currency::kEscala, r = b % Currency::kEscala;
      std::int64_t dobro = (r < 0 ? -r : r) * 2;
      if (dobro > Currency::kEscala || (dobro == Currency::kEscala && q % 2 != 0))
        q += (b < 0 ? -1 : 1);
      resultado = q;
      return true;
    }
    case TTipo::Logico: resultado = logico_ ? 1 : 0; return true;
  }
  return false;
}

bool TValorCampo::LerDecimal(double& resultado) const {
  switch (tipo_) {
    case TTipo::Vazio: return false;
    case TTipo::Texto:
      try {
        // A failure reported by an exception becomes false rather than escaping.
        resultado = DecimalDeTexto(texto_);
        return true;
      } catch (const std::exception&) {
        return false;
      }
    case TTipo::Inteiro: resultado = static_cast<double>(inteiro_); return true;
    case TTipo::Decimal:
    case TTipo::DataHora: resultado = decimal_; return true;
    case TTipo::Moeda: resultado = moeda_.ToDouble(); return true;
    case TTipo::Logico: resultado = logico_ ? 1 : 0; return true;
  }
  return false;
}

bool TValorCampo::LerDataHora(TDateTime& resultado) const {
  // Only text is parsed; every other kind is read through LerDecimal, so an integer value is taken
  // as a day count.
  if (tipo_ == TTipo::Texto) {
    try {
      // Documents must not change with the machine's regional settings.
      resultado = DataHoraDeTextoFixo(texto_);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  return LerDecimal(resultado);
}

std::int64_t TValorCampo::Inteiro() const {
  std::int64_t r = 0;
  return LerInteiro(r) ? r : 0;
}

double TValorCampo::Decimal() const {
  double r = 0;
  return LerDecimal(r) ? r : 0;
}

TDateTime TValorCampo::DataHora() const {
  TDateTime r = 0;
  return LerDataHora(r) ? r : 0;
}

bool TValorCampo::Logico() const {
  switch (tipo_) {
    case TTipo::Logico: return logico_;
    case TTipo::Texto: {
      // "true" or "false" in any case, after trimming, decides first; any other text is true only
      // when it reads as a non-zero number.
      std::string t = Aparar(texto_);
      if (IgualSemCaixa(t, "true")) return true;
      if (IgualSemCaixa(t, "false")) return false;
      double d = 0;
      return LerDecimal(d) && d != 0;
    }
    default: {
      double d = 0;
      return LerDecimal(d) && d != 0;
    }
  }
}

Currency TValorCampo::Moeda() const {
  switch (tipo_) {
    case TTipo::Moeda: return moeda_;
    case TTipo::Inteiro: return Currency(inteiro_);
    default: {
      double d = 0;
      // Unreadable values and NaN give a default Currency; other doubles go through FromDouble.
      if (!LerDecimal(d) || std::isnan(d)) return Currency();
      return Currency::FromDouble(d);
    }
  }
}

// ---- TGerador ---------------------------------------------------------------------------

void TGerador::EscreverXml(std::string_view conteudo) {
  if (Opcoes.IdentarXML) {
    // Indentation is TamanhoIdentacao spaces per level; a negative level writes none.
    int n = Opcoes.TamanhoIdentacao * FNivelIdentacao;
    if (n > 0) ArquivoFormatoXML.append(static_cast<std::size_t>(n), ' ');
  }
  ArquivoFormatoXML += '<';
  ArquivoFormatoXML += conteudo;
  ArquivoFormatoXML += '>';
  if (Opcoes.IdentarXML) ArquivoFormatoXML += "\r\n";
}
void TGerador::wCampo(TfscTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min,
                      int max, int ocorrencias, const TValorCampo& valor,
                      std::string_view Descricao, bool ParseTextoXML,
                      std::string_view Atributo) {
  // -1 skips the field completely: no conversion, no alerts, no TXT.
  if (ocorrencias < 0) return;

  // Every field of every document passes here: the value is converted once
  // and the element appended straight to the XML, without copies between.
  const std::string_view id = ApararVista(ID);
  const std::string_view tag = ApararVista(TAG);
  const std::string_view atributo = ApararVista(Atributo);
  // The prefixed name is built only when a prefix exists; `nome` may view this string, so it must
  // stay alive until the end of the method.
  std::string nomePrefixado;
  if (!Prefixo.empty()) {
    nomePrefixado.reserve(Prefixo.size() + tag.size());
    nomePrefixado = Prefixo;
    nomePrefixado += tag;
  }
  const std::string_view nome = Prefixo.empty() ? tag : std::string_view(nomePrefixado);

  // A text value as it is held, or converted to text.
  std::string convertido;
  // The view points either into `valor` or into `convertido`, so each case below copies it into
  // `texto` at once.
  auto textoDoValor = [&]() -> std::string_view {
    if (valor.tipo_ == TValorCampo::TTipo::Texto) return valor.texto_;
    convertido = valor.Texto();
    return convertido;
  };

  // Conversion by kind; kind alerts go out here, before the size rules.
  std::string texto;
  bool vazio = false;
  switch (Tipo) {
    case tcStr:
      texto = ApararVista(textoDoValor());
      vazio = texto.empty();
      break;
    case tcStrOrig:
      texto = textoDoValor();
      vazio = texto.empty();
      break;
    case tcNumStr:
      texto = ApararVista(textoDoValor());
      vazio = texto.empty();
      // Emptiness is decided before padding. An empty value with min 3 becomes "000" but stays
      // empty, so it is never written as "000" and a required field gets the no-value alert.
      if (TamanhoTexto(texto) < min) texto = CompletarEsquerda(texto, min, U'0');
      break;
    case tcInt:
    case tcInt64: {
      std::int64_t v = 0;
      // Unreadable values, and tcInt values outside 32 bits, become 0. A zero is empty only when
      // the field is optional, so a required 0 is written as "0" and zero-padded to min after the
      // sign.
      if (!valor.LerInteiro(v)) v = 0;
      if (Tipo == tcInt && (v < std::numeric_limits<std::int32_t>::min() ||
                            v > std::numeric_limits<std::int32_t>::max()))
        v = 0;
      texto = std::to_string(v);
      vazio = v == 0 && ocorrencias == 0;
      CompletarComZeros(texto, min);
      break;
    }
    case tcDat:
    case tcDatCFe:
    case tcDatVcto:
    case tcDatHor:
    case tcDatHorCFe:
    case tcHor:
    case tcHorCFe: {
      // An unreadable date reads as 0 and decomposes to the zero date, so it counts as empty. The
      // CFe forms keep only digits: "YYYY-MM-DD" becomes "YYYYMMDD".
      TPartesDataHora p = Decompor(valor.DataHora());
      const std::string data = QuatroDigitos(p.ano) + "-" + DoisDigitos(p.mes) + "-" + DoisDigitos(p.dia);
      const std::string hora =
          DoisDigitos(p.hora) + ":" + DoisDigitos(p.minuto) + ":" + DoisDigitos(p.segundo);
      switch (Tipo) {
        case tcDat: texto = data; break;
        case tcDatCFe: texto = SomenteDigitos(data); break;
        case tcDatVcto:
          texto = DoisDigitos(p.dia) + "/" + DoisDigitos(p.mes) + "/" + QuatroDigitos(p.ano);
          break;
        case tcDatHor: texto = data + "T" + hora; break;
        case tcDatHorCFe: texto = SomenteDigitos(data + "T" + hora); break;
        case tcHor: texto = hora; break;
        default: texto = SomenteDigitos(hora); break;
      }
      // Time kinds are empty at 00:00:00; every other date kind is empty only on the zero date,
      // even when a time is set.
      vazio = (Tipo == tcHor || Tipo == tcHorCFe) ? p.HoraZero() : p.DataZero();
      break;
    }
    case tcEsp:
      texto = ApararVista(textoDoValor());
      if (!EhNumerico(texto)) wAlerta(id, nome, Descricao, kConteudoInvalido);
      vazio = texto.empty();
      break;
    case tcDe1:
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe5:
    case tcDe6:
    case tcDe8:
    case tcDe10: {
      const int casas = CasasDoTipo(Tipo);
      // Example: tcDe2 with min 1 and max 15 checks lengths between 2 and 16.
      if (!Opcoes.SuprimirDecimais) {
        // The decimal separator counts as one more character.
        ++min;
        ++max;
      }
      double v = 0;
      if (valor.tipo_ == TValorCampo::TTipo::Moeda &&
          MoedaComCasas(valor.moeda_.Bruto(), casas, Opcoes.DecimalChar, texto)) {
        // Below, v is read only as zero or not, and as the double itself
        // when integral values drop their decimals.
        v = Opcoes.SuprimirDecimais ? valor.moeda_.ToDouble() : (valor.moeda_.Bruto() == 0 ? 0 : 1);
      } else if (valor.LerDecimal(v) && std::isfinite(v)) {
        // Non-currency values are formatted with exactly `casas` decimals and the chosen
        // separator.
        texto = DecimalEmTexto(v, MascaraDecimais(casas, false), Opcoes.DecimalChar);
      } else {
        // This fallback ignores DecimalChar and casas; v being 0 makes it empty for an optional
        // field.
        texto = "0.00";
        v = 0;
      }
      // Digits beyond the kind's decimals after the separator (the
      // separator and the digits are one byte each).
      const std::size_t separador = texto.find(Opcoes.DecimalChar);
      const std::size_t alem =
          std::min(texto.size(), (separador == std::string::npos ? 0 : separador + 1) + static_cast<std::size_t>(casas));
      std::int64_t excesso = 0;
      if (!LerInteiroEstrito(std::string_view(texto).substr(alem, 10), excesso)) excesso = 0;
      if (excesso > 0)
        wAlerta(id, nome, Descricao,
                "Numero máximo de casas decimais permitidas " + std::to_string(casas));
      // Only an integral v is rewritten without decimals, so 3.5 keeps "3.50" while 3.0 becomes
      // "3".
      if (Opcoes.SuprimirDecimais && v == std::trunc(v))
        texto = DecimalEmTexto(v, "0", Opcoes.DecimalChar);
      CompletarComZeros(texto, min);
      vazio = v == 0 && ocorrencias == 0;
      break;
    }
    case tcBoolStr:
      // Never empty, so even an optional field is written.
      texto = valor.Logico() ? "true" : "false";
      break;
    case tcDe7:
    // These kinds leave the text empty but not marked empty, so an element with empty content is
    // written.
    case tcDatBol:
      break;
  }

  // Size and occurrence rules, on characters before any escaping.
  const int tamanho = TamanhoTexto(texto);
  if (ocorrencias == 1 && vazio && min > 0 && tamanho <= max) {
    wAlerta(id, nome, Descricao, kNenhumValor);
  } else if (tamanho > max || (tamanho > 0 && tamanho < min)) {
    std::string mensagem = tamanho > max ? kTamanhoMaior : kTamanhoMenor;
    if (!vazio) mensagem += " [" + valor.Texto() + "]";
    wAlerta(id, nome, Descricao, mensagem);
  }

  // Validation mode stops after the alerts: no XML and no TXT.
  if (Opcoes.SomenteValidar) return;

  // An empty value fills its TXT field with nothing, even if padding produced text.
  if (!LayoutArquivoTXT.empty()) gtCampo(nome, vazio ? std::string_view() : std::string_view(texto));

  // An empty optional field is omitted; an empty required one is written as an empty element
  // below.
  if (vazio && ocorrencias != 1) return;
  std::string& xml = ArquivoFormatoXML;
  if (Opcoes.IdentarXML) {
    const int n = Opcoes.TamanhoIdentacao * FNivelIdentacao;
    if (n > 0) xml.append(static_cast<std::size_t>(n), ' ');
  }
  xml += '<';
  xml += nome;
  if (!atributo.empty()) {
    xml += ' ';
    xml += atributo;
  }
  if (vazio) {
    if (Opcoes.TagVaziaNoFormatoResumido) {
      xml += "/>";
    } else {
      xml += "></";
      xml += nome;
      xml += '>';
    }
  } else {
    xml += '>';
    // With ParseTextoXML the content goes through AcrescentarTextoXml with the blank, accent and
    // line-break options; otherwise it is appended as given.
    if (ParseTextoXML)
      AcrescentarTextoXml(xml, Opcoes.RetirarEspacos, texto, Opcoes.RetirarAcentos, true, Opcoes.QuebraLinha);
    else
      xml += texto;
    xml += "</";
    xml += nome;
    xml += '>';
  }
  if (Opcoes.IdentarXML) xml += "\r\n";
}

void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
  // The prefix goes after the '/' of a closing tag and before the name of an opening one, so "/x"
  // with prefix "ns:" becomes "/ns:x".
  const bool fechando = !TAG.empty() && TAG.front() == '/';
  const std::string texto =
      fechando ? "/" + Prefixo + std::string(TAG.substr(1)) : Prefixo + std::string(TAG);

  if (Opcoes.SomenteValidar) {
    // In validation mode only the group key is kept; no TXT records are started.
    IDNivel = MaiusculasASCII(ID);
  } else {
    gtNivel(ID);
    // The first attribute of a group (such as the layout version) is a
    // field of its TXT record.
    if (!LayoutArquivoTXT.empty() &&
        (texto.find("=\"") != std::string::npos || texto.find("= \"") != std::string::npos)) {
      // The value lies between the first two quotes and the name between the first blank and the
      // next '='. Example: `grupo versao="1"` gives field "versao" with value "1".
      std::size_t q1 = texto.find('"');
      std::size_t q2 = texto.find('"', q1 + 1);
      std::string valorAtr =
          q2 == std::string::npos ? texto.substr(q1 + 1) : texto.substr(q1 + 1, q2 - q1 - 1);
      std::string nomeAtr;
      std::size_t b = texto.find(' ');
      if (b != std::string::npos) {
        std::size_t ig = texto.find('=', b + 1);
        if (ig != std::string::npos) nomeAtr = texto.substr(b + 1, ig - b - 1);
      }
      gtCampo(nomeAtr, valorAtr);
    }
  }

  // Path of the open groups, for alerts.
  if (!TagNaLista(texto, FIgnorarTagNivel)) {
    // An opening tag enters the path with its attributes. A closing tag removes the first exact
    // "<name>" entry, which a group opened with attributes would not match.
    if (!fechando) {
      FTagNivel += '<';
      FTagNivel += texto;
      FTagNivel += '>';
    } else {
      const std::string nome = texto.substr(1);
      if (ComecaCom(nome, "det")) {
        // The item group opens with an attribute (det nItem="1"), so its
        // path entry is cut at its start rather than matched.
        std::size_t k = FTagNivel.find("<det");
        // Everything from the first "<det" onward is cut, dropping any entries opened after it.
        if (k != std::string::npos) FTagNivel.resize(k);
      } else {
        TrocarPrimeira(FTagNivel, "<" + nome + ">", "");
      }
    }
  }

  // The level drops before a closing tag is written, so it lines up with its opening tag. It rises
  // after an opening tag, so the children are indented.
  if (Identar && fechando) --FNivelIdentacao;
  if (TagNaLista(texto, FIgnorarTagIdentacao)) --FNivelIdentacao;

  if (!Opcoes.SomenteValidar) EscreverXml(texto);

  if (Identar && !fechando) ++FNivelIdentacao;
}

void TGerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2,
                             std::string_view CNPJCPF, bool obrigatorio, bool PreencheZeros) {
  // One to eleven digits make a CPF. Zero digits, or twelve or more, take the CNPJ branch.
  std::string d = SomenteDigitos(Aparar(CNPJCPF));
  int L = TamanhoTexto(d);
  const int ocorrencias = obrigatorio ? 1 : 0;
  if (L >= 1 && L <= 11) {
    if (PreencheZeros && L != 11) {
      d = CompletarEsquerda(d, 11, U'0');
      L = 11;
    }
    wCampo(tcStr, ID2, "CPF", 0, 11, ocorrencias, d);
    if (!CPFValido(d)) wAlerta(ID2, "CPF", "CPF", kConteudoInvalido);
  } else {
    // An empty optional value is left empty, so wCampo omits it and no check digit is tested. An
    // empty required value becomes fourteen zeros.
    if (PreencheZeros && (obrigatorio || L > 0) && L != 14) {
      d = CompletarEsquerda(d, 14, U'0');
      L = 14;
    }
    wCampo(tcStr, ID1, "CNPJ", 0, 14, ocorrencias, d);
    if (L > 0 && !CNPJValido(d)) wAlerta(ID1, "CNPJ", "CNPJ", kConteudoInvalido);
  }
  // Reached only by lengths left unpadded: PreencheZeros off, or more than 14 digits.
  if (L != 0 && L != 11 && L != 14)
    wAlerta(std::string(ID1) + "-" + std::string(ID2), "CNPJ-CPF", "CNPJ/CPF", kConteudoInvalido);
}

void TGerador::wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais,
                          bool obrigatorio) {
  if (cPais == 1058) {
    const std::string d = SomenteDigitos(Aparar(CNPJ));
    wCampo(tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, d, "CNPJ(MF)");
    if (!CNPJValido(d)) wAlerta(ID, "CNPJ", "CNPJ(MF)", kConteudoInvalido);
  } else {
    // Outside Brazil a required empty "CNPJ" element is written; with min and max 0 it raises no
    // alert.
    wCampo(tcStr, ID, "CNPJ", 0, 0, 1, "");
  }
}

void TGerador::wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio) {
  if (cPais == 1058) {
    const std::string d = SomenteDigitos(Aparar(CPF));
    wCampo(tcEsp, ID, "CPF", 11, 11, obrigatorio ? 1 : 0, d, "CPF");
    if (!CPFValido(d)) wAlerta(ID, "CPF", "CPF", kConteudoInvalido);
  } else {
    // Outside Brazil a required empty "CPF" element is written, with no alert.
    wCampo(tcStr, ID, "CPF", 0, 0, 1, "");
  }
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                       std::string_view Alerta) {
  // A blank alert text adds no line.
  if (Aparar(Alerta).empty()) return;
  // One pass over the template, so that a value holding a placeholder text
  // is never substituted again.
  struct TMarca {
    std::string_view nome;
    std::string valor;
  };
  // "%TAGNIVEL%" is listed before "%TAG%" because the first matching name wins; in the other order
  // it would read as "%TAG%" followed by "NIVEL%".
  const TMarca marcas[] = {{"%TAGNIVEL%", FTagNivel},
                           {"%TAG%", std::string(TAG)},
                           {"%ID%", std::string(ID)},
                           {"%MSG%", std::string(Alerta)},
                           {"%DESCRICAO%", Aparar(Descricao)}};
  const std::string& formato = Opcoes.FormatoAlerta;
  std::string linha;
  std::size_t i = 0;
  while (i < formato.size()) {
    bool trocou = false;
    // A '%' that starts no known name is copied as it is.
    if (formato[i] == '%') {
      for (const auto& m : marcas) {
        if (formato.compare(i, m.nome.size(), m.nome) == 0) {
          linha += m.valor;
          i += m.nome.size();
          trocou = true;
          break;
        }
      }
    }
    if (!trocou) linha += formato[i++];
  }
  ListaDeAlertas.push_back(std::move(linha));
}

// No indentation, escaping or TXT field is added.
void TGerador::wTexto(std::string_view Texto) { ArquivoFormatoXML += Texto; }

// ---- TXT output ---------------------------------------------------------------------------

void TGerador::gtNivel(std::string_view ID) {
  // IDNivel is set even without TXT output. Each template line holding "<ID>" in any case is
  // appended with a CR only, which gtCampo's split and join later turn into CR LF.
  IDNivel = MaiusculasASCII(ID);
  if (LayoutArquivoTXT.empty() || IDNivel.empty()) return;
  const std::string chave = "<" + IDNivel + ">";
  for (const auto& linha : LayoutArquivoTXT) {
    if (MaiusculasASCII(linha).find(chave) != std::string::npos) {
      ArquivoFormatoTXT += linha;
      ArquivoFormatoTXT += "\r";
    }
  }
}

void TGerador::gtCampo(std::string_view Tag, std::string_view ConteudoProcessado) {
  if (LayoutArquivoTXT.empty()) return;
  const std::string chave = "<" + IDNivel + ">";
  const std::string marcador = "|" + MaiusculasASCII(Aparar(Tag)) + kMarcaCampo;
  const std::string substituto = "|" + std::string(ConteudoProcessado);
  // The whole TXT is split and rejoined on every call. Only lines holding the exact upper-case
  // "<IDNivel>" key are touched.
  ListaDeTextos linhas = DividirLinhas(ArquivoFormatoTXT);
  for (auto& linha : linhas) {
    if (linha.find(chave) == std::string::npos) continue;
    if (MaiusculasASCII(linha).find("|" + MaiusculasASCII(Tag) + kMarcaCampo) == std::string::npos)
      continue;
    // The first placeholder of that name in each matching line is replaced. The leading "|" is
    // kept and the mark dropped, so a filled field no longer matches. Example: "|CNPJ¨" with "123"
    // becomes "|123".
    TrocarPrimeira(linha, marcador, substituto);
  }
  ArquivoFormatoTXT = JuntarLinhas(linhas);
}

void TGerador::gtAjustarRegistros(std::string_view ID) {
  if (LayoutArquivoTXT.empty()) return;
  const std::string_view marca(kMarcaCampo);

  ListaDeTextos linhas;
  for (auto& linha : DividirLinhas(ArquivoFormatoTXT)) {
    // A record none of whose fields was filled is dropped.
    bool vazia = false;
    // A line still equal to its template line had no field filled and is dropped; a line without
    // any mark is always kept.
    if (linha.find(marca) != std::string::npos) {
      for (const auto& modelo : LayoutArquivoTXT)
        if (modelo == linha) {
          vazia = true;
          break;
        }
    }
    if (!vazia) linhas.push_back(std::move(linha));
  }

  for (auto& linha : linhas) {
    std::size_t k = linha.find("^ID^");
    // The document id replaces the first "^ID^" of a line, unless that marker starts the line.
    if (k != std::string::npos && k > 0) linha.replace(k, 4, ID);
  }

  ListaDeTextos marcadores;
  // Placeholders left unfilled become "|", leaving an empty field. Each collected one is replaced
  // at most once per line.
  for (const auto& modelo : LayoutArquivoTXT) ColetarMarcadores(modelo, marcadores);
  for (auto& linha : linhas)
    for (const auto& m : marcadores) TrocarPrimeira(linha, m, "|");

  for (auto& linha : linhas) {
    std::size_t k = linha.find('>');
    if (k == std::string::npos) continue;
    // Everything through the first '>' (the group key) is removed and the rest trimmed, so the
    // line starts with its record id.
    linha = Aparar(std::string_view(linha).substr(k + 1));
    const std::string registro = linha.substr(0, linha.find('|'));
    // Record ids such as C02a are upper-cased in the template; their last
    // letter goes back to lower case.
    if (registro.size() > 2 && MaiusculasASCII(registro) != "NOTA FISCAL" &&
        !(registro.back() >= '0' && registro.back() <= '9')) {
      std::size_t p = MaiusculasASCII(linha).find(MaiusculasASCII(registro));
      if (p != std::string::npos) {
        char& c = linha[p + registro.size() - 1];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
    }
  }
  ArquivoFormatoTXT = JuntarLinhas(linhas);
}

bool TGerador::SalvarArquivo(const std::string& CaminhoArquivo,
                             TfscFormatoGravacao FormatoGravacao) {
  // Any format other than fgTXT saves the XML.
  const std::string& texto = FormatoGravacao == fgTXT ? ArquivoFormatoTXT : ArquivoFormatoXML;
  std::ofstream f(CaminhoArquivo, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("Não foi possível criar o arquivo: " + CaminhoArquivo);
  // The text is converted by TextoParaAnsi, and one CR LF is added after it.
  f << TextoParaAnsi(texto) << "\r\n";
  f.close();
  // Checking after close also catches write failures that surface when the buffer is flushed;
  // success always returns true.
  if (!f) throw std::runtime_error("Não foi possível gravar o arquivo: " + CaminhoArquivo);
  return true;
}

}  // namespace vizu
