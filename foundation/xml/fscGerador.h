// Streaming XML writer of every document and service message.
//
// A writer drives the generator group by group and field by field in
// document order. Each field is converted by its kind, checked against the
// layout's size and occurrence rules and appended to the XML text; every
// broken rule becomes a line in ListaDeAlertas and nothing is ever thrown
// for bad data. On request the same calls fill a pipe-delimited TXT
// rendering from a layout template.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/base/Currency.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscConversao.h"

namespace vizu {

// A dynamically typed field value: what a writer hands to wCampo and what
// the XML reader returns from rCampo. Conversions between the alternatives
// never depend on the process locale.
class TValorCampo {
 public:
  enum class TTipo : std::uint8_t { Vazio, Texto, Inteiro, Decimal, Moeda, DataHora, Logico };

  TValorCampo() = default;
  TValorCampo(std::string valor) : tipo_(TTipo::Texto), texto_(std::move(valor)) {}
  TValorCampo(std::string_view valor) : tipo_(TTipo::Texto), texto_(valor) {}
  TValorCampo(const char* valor) : tipo_(TTipo::Texto), texto_(valor ? valor : "") {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
             !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
  TValorCampo(T valor) : tipo_(TTipo::Inteiro), inteiro_(static_cast<std::int64_t>(valor)) {}
  TValorCampo(bool valor) : tipo_(TTipo::Logico), logico_(valor) {}
  TValorCampo(double valor) : tipo_(TTipo::Decimal), decimal_(valor) {}
  TValorCampo(float valor) : tipo_(TTipo::Decimal), decimal_(valor) {}
  TValorCampo(Currency valor) : tipo_(TTipo::Moeda), moeda_(valor) {}
  // TDateTime is a double; this marks the value as a date-time, which only
  // changes how it reads as text.
  static TValorCampo DeDataHora(TDateTime valor);

  TTipo Tipo() const { return tipo_; }

  // The value as text: a text unchanged, an integer in decimal, a floating
  // value in its general form with up to 15 significant digits and "." as
  // decimal point, a currency in its shortest exact form, a date-time as
  // "DD/MM/YYYY hh:nn:ss" (only the date when there is no time), a Boolean
  // as "True"/"False", nothing as "".
  std::string Texto() const;
  // The value as an integer; false when it does not read as one (a text that
  // is not "[+-]digits" after trimming, a number outside the 64-bit range).
  // Floating values round to the nearest, ties to even.
  bool LerInteiro(std::int64_t& resultado) const;
  // The value as a floating number; false for a text that is not a number
  // (read tolerantly: the last "." or "," is the decimal point).
  bool LerDecimal(double& resultado) const;
  // The value as a date-time (day count); false for a text that is not a
  // date-time.
  bool LerDataHora(TDateTime& resultado) const;

  // Forms that give 0 (or false) where the Ler... forms fail.
  std::int64_t Inteiro() const;
  double Decimal() const;
  TDateTime DataHora() const;
  bool Logico() const;
  // The value as currency; a floating value is taken by its shortest decimal
  // form. Throws std::overflow_error for a value out of the currency range.
  Currency Moeda() const;

  friend bool operator==(const TValorCampo&, const TValorCampo&) = default;

 private:
  // The generator reads a text value in place instead of copying it.
  friend class TGerador;

  TTipo tipo_ = TTipo::Vazio;
  std::string texto_;
  std::int64_t inteiro_ = 0;
  double decimal_ = 0;  // also the date-time
  Currency moeda_;
  bool logico_ = false;
};

// Formatting and validation options of a generator.
class TGeradorOpcoes {
 public:
  // Convert, validate and raise alerts, but write neither XML nor TXT.
  bool SomenteValidar = false;
  // Collapse repeated blanks in element content.
  bool RetirarEspacos = true;
  // Replace accented letters by plain ones in element content.
  bool RetirarAcentos = true;
  // Indent groups and fields and end each with CR LF.
  bool IdentarXML = false;
  int TamanhoIdentacao = 3;
  // Decimal kinds: integral values without decimals, sizes not widened.
  bool SuprimirDecimais = false;
  // An empty required element as "<x/>" instead of "<x></x>".
  bool TagVaziaNoFormatoResumido = true;
  // Template of an alert line.
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  // Decimal separator of the decimal kinds.
  char DecimalChar = '.';
  // Replaces line breaks inside element content.
  std::string QuebraLinha;
};

class TGerador {
 public:
  TGerador() = default;
  TGerador(const TGerador&) = delete;
  TGerador& operator=(const TGerador&) = delete;
  TGerador(TGerador&&) = default;
  TGerador& operator=(TGerador&&) = default;

  // The XML written so far; a writer empties it before a document.
  std::string ArquivoFormatoXML;
  // The TXT written so far (grows only while LayoutArquivoTXT has lines).
  std::string ArquivoFormatoTXT;
  // Upper-cased group key of the TXT record being written.
  std::string IDNivel;
  // One formatted alert per line, in the order raised.
  ListaDeTextos ListaDeAlertas;
  // TXT template lines; empty means no TXT output.
  ListaDeTextos LayoutArquivoTXT;
  TGeradorOpcoes Opcoes;
  // Namespace prefix put in front of every element name.
  std::string Prefixo;

  // Groups whose text begins with an item of this "|a|b|" list stay out of
  // the alert path.
  std::string FIgnorarTagNivel;
  // Groups whose text begins with an item of this "|a|b|" list are written
  // one indentation level further out.
  std::string FIgnorarTagIdentacao;

  // Writes one element. ocorrencias: -1 does nothing, 0 writes only a value
  // that is not empty, 1 always writes. min and max bound the length in
  // characters of the converted text, measured before escaping. With
  // ParseTextoXML the content is escaped once (and accents and blanks treated
  // as the options say); without it the text is written as given and must
  // already be valid element content. Atributo goes inside the start tag as
  // given.
  void wCampo(TfscTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
              int ocorrencias, const TValorCampo& valor, std::string_view Descricao = "",
              bool ParseTextoXML = true, std::string_view Atributo = "");
  // Opens the group TAG (which may carry attributes), or closes it when TAG
  // begins with "/". ID is the group key of the TXT output; Identar says
  // whether the group changes the indentation level.
  void wGrupo(std::string_view TAG, std::string_view ID = "", bool Identar = true);
  // A "CPF" element (id ID2) for up to 11 digits, else a "CNPJ" element (id
  // ID1), with the check of the document's digits.
  void wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                     bool obrigatorio = true, bool PreencheZeros = true);
  // A "CNPJ" element filled only for Brazil (country code 1058).
  void wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, bool obrigatorio);
  // A "CPF" element filled only for Brazil (country code 1058).
  void wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio);
  // Formats and records one alert; a blank Alerta records nothing.
  void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
               std::string_view Alerta);
  // Appends a ready-made XML fragment unchanged.
  void wTexto(std::string_view Texto);

  // TXT output: gtNivel starts the records of a group key, gtCampo fills a
  // field of the current records, gtAjustarRegistros finishes the text
  // (drops empty records, puts the document id, removes the keys).
  void gtNivel(std::string_view ID);
  void gtCampo(std::string_view Tag, std::string_view ConteudoProcessado);
  void gtAjustarRegistros(std::string_view ID);

  // Writes the TXT or the XML text to the file as one line followed by CR
  // LF, as Windows-1252 bytes. Throws std::runtime_error when the file
  // cannot be written.
  bool SalvarArquivo(const std::string& CaminhoArquivo, TfscFormatoGravacao FormatoGravacao);

  // The path of the open groups as used in alerts.
  const std::string& TagNivel() const { return FTagNivel; }
  int NivelIdentacao() const { return FNivelIdentacao; }

 private:
  // Appends to the XML one tag "<conteudo>", indented when asked.
  void EscreverXml(std::string_view conteudo);

  std::string FTagNivel;
  int FNivelIdentacao = 0;
};

}  // namespace vizu
