// Interpreter of ".fr3" report layouts (see the header). The layout is read
// once into pages, bands and objects, the memo texts and expressions already
// parsed; a preparation walks the bands over the datasets, resolves every
// text, lays memos out line by line (so a stretched band can be cut between
// two lines and go on over the next page) and records for each page a list
// of drawing commands that the report layer replays.
#include "danfe/VIZuLayoutFR3.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "danfe/VIZuCodigoBarras.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu::relatorio {

namespace {

// ===================================================================== values

struct TValor {
  // tipo decides which member counts: s for Texto; n for Numero, for Data (a TDateTime) and for
  // Logico (1 or 0). Nulo uses neither, and its n stays 0.
  enum TTipo { Nulo, Texto, Numero, Logico, Data } tipo = Nulo;
  std::string s;
  double n = 0;
};

TValor VTexto(std::string s) {
  TValor v;
  v.tipo = TValor::Texto;
  v.s = std::move(s);
  return v;
}
TValor VNumero(double n) {
  TValor v;
  v.tipo = TValor::Numero;
  v.n = n;
  return v;
}
// A boolean is held as 1 or 0 in n, so ComoNumero and the arithmetic operators read it as a
// number.
TValor VLogico(bool b) {
  TValor v;
  v.tipo = TValor::Logico;
  v.n = b ? 1 : 0;
  return v;
}
TValor VData(double d) {
  TValor v;
  v.tipo = TValor::Data;
  v.n = d;
  return v;
}

// A number written with "." or, when it has a ",", in the Brazilian form
// ("1.234,56"); nullopt when the text is not a number.
std::optional<double> NumeroDeTexto(std::string_view t) {
  // When a comma is present, every dot is removed as a thousands separator and the comma becomes
  // the decimal point: "1.234,56" reads 1234.56. Without a comma, "1.234" reads 1.234.
  std::string s = Aparar(t);
  if (s.empty()) return std::nullopt;
  if (s.find(',') != std::string::npos) {
    std::string r;
    for (char c : s)
      if (c == '.') continue;
      else r += (c == ',') ? '.' : c;
    s = r;
  }
  // from_chars rejects a leading '+', so it is dropped first.
  if (s[0] == '+') s.erase(0, 1);
  double v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be a number: "12abc" and "1.2.3" give nullopt.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// The printed form of a value. Numbers go through TextoDoValor (decimal comma), and booleans print
// as "True"/"False".
std::string ComoTexto(const TValor& v) {
  switch (v.tipo) {
    case TValor::Texto:
      return v.s;
    case TValor::Numero:
      return TextoDoValor(TValorCampo(v.n));
    case TValor::Logico:
      return v.n != 0 ? "True" : "False";
    case TValor::Data: {
      // A date alone, a time alone (no day) or both.
      if (v.n == std::floor(v.n)) return DataHoraFormatada(v.n, "dd/mm/yyyy");
      // A value strictly between 0 and 1 has no day part: 0.5 prints "12:00:00".
      if (v.n > 0 && v.n < 1) return DataHoraFormatada(v.n, "hh:nn:ss");
      return DataHoraFormatada(v.n, "dd/mm/yyyy hh:nn:ss");
    }
    default:
      return {};
  }
}

// Text that is not a number counts as 0; null also gives 0, since its n is never set.
double ComoNumero(const TValor& v) {
  if (v.tipo == TValor::Texto) return NumeroDeTexto(v.s).value_or(0);
  return v.n;
}

// Only the text "true" (any case, blanks trimmed) is true, so the text "1" is false; any non-zero
// number or date is true.
bool ComoLogico(const TValor& v) {
  if (v.tipo == TValor::Texto) return IgualSemCaixa(Aparar(v.s), "true");
  return v.n != 0;
}

// Numbers are taken as TDateTime directly. Text is tried first with date and time, then with the
// date alone; parse exceptions are swallowed, and a text matching neither gives nullopt.
std::optional<double> ComoData(const TValor& v) {
  if (v.tipo == TValor::Data || v.tipo == TValor::Numero) return v.n;
  if (v.tipo != TValor::Texto || Aparar(v.s).empty()) return std::nullopt;
  for (const char* f : {"dd/mm/yyyy hh:nn:ss", "dd/mm/yyyy"}) {
    try {
      return DataHoraDeTexto(Aparar(v.s), f);
    } catch (...) {
    }
  }
  return std::nullopt;
}

// ================================================================ expressions

struct TNo;
using PNo = std::shared_ptr<const TNo>;

// Fields by tipo: Literal uses literal; Campo has the dataset in a and the field in b; Variavel,
// Sistema and Funcao keep the name in a; Unario and Binario keep the operator in a. Operands and
// function arguments go in filhos, in order.
struct TNo {
  enum TTipo { Literal, Campo, Variavel, Sistema, Unario, Binario, Funcao } tipo = Literal;
  TValor literal;
  std::string a;  // dataset, variable, function or operator
  std::string b;  // field
  std::vector<PNo> filhos;
};

// A parse error. Each caller of TAnalisador::Tudo catches it: CompilarTexto, the bar-code
// expression reader and report variables.
struct EExpressao {
  std::string motivo;
};

// Bytes from 0x80 up count as letters, so a UTF-8 name with accents reads as one identifier.
bool LetraIdent(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool Digito(char c) { return c >= '0' && c <= '9'; }

// Recursive descent over the expression language of the memos.
class TAnalisador {
 public:
  explicit TAnalisador(std::string_view s) : s_(s) {}

  // Requires the whole input to be consumed: "1 2" parses "1" and then fails with "texto
  // inesperado".
  PNo Tudo() {
    PNo r = Ou();
    Espacos();
    if (i_ != s_.size()) throw EExpressao{"texto inesperado"};
    return r;
  }

 private:
  void Espacos() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
  }
  // Keywords match without regard to case, and only when no identifier character follows them.
  // That is why a field such as "order" is not read as "or" followed by "der", and "nota" is not
  // read as "not".
  bool Palavra(std::string_view p) {
    Espacos();
    if (s_.size() - i_ < p.size() || !IgualSemCaixa(s_.substr(i_, p.size()), p)) return false;
    if (i_ + p.size() < s_.size() && (LetraIdent(s_[i_ + p.size()]) || Digito(s_[i_ + p.size()]))) return false;
    i_ += p.size();
    return true;
  }
  // Matches the symbol exactly. Comparacao tries "<>" and "<=" before "<" because "<" would
  // otherwise take their first character.
  bool Simbolo(std::string_view p) {
    Espacos();
    if (s_.substr(i_, p.size()) != p) return false;
    i_ += p.size();
    return true;
  }
  // Expressions are short; a bound on their size keeps evaluating them
  // (recursive) safe whatever the text.
  void Contar() {
    if (++nos_ > 4000) throw EExpressao{"expressão longa demais"};
  }
  PNo No(TNo::TTipo t, std::string a, std::vector<PNo> f = {}) {
    Contar();
    auto n = std::make_shared<TNo>();
    n->tipo = t;
    n->a = std::move(a);
    n->filhos = std::move(f);
    return n;
  }
  // Only Ou (reached through parentheses and function arguments), "not" and unary minus deepen the
  // count. The binary operators loop, so a long chain such as "a + b + c + …" does not.
  void Profundidade() {
    if (++prof_ > 200) throw EExpressao{"expressão aninhada demais"};
  }

  // Precedence from lowest to highest: or, and, not, comparisons, + and -, then * / div mod, then
  // unary signs. The loops make each level left-associative: "a or b or c" is or(or(a, b), c).
  PNo Ou() {
    Profundidade();
    PNo e = E();
    while (Palavra("or")) e = No(TNo::Binario, "or", {e, E()});
    --prof_;
    return e;
  }
  PNo E() {
    PNo e = Nao();
    while (Palavra("and")) e = No(TNo::Binario, "and", {e, Nao()});
    return e;
  }
  // "not" wraps a whole comparison: "not a = b" is not (a = b).
  PNo Nao() {
    if (Palavra("not")) {
      Profundidade();
      PNo r = No(TNo::Unario, "not", {Nao()});
      --prof_;
      return r;
    }
    return Comparacao();
  }
  // The comparisons loop, so "a < b < c" compares the boolean of a < b with c.
  PNo Comparacao() {
    PNo e = Soma();
    for (;;) {
      std::string op;
      if (Simbolo("<>")) op = "<>";
      else if (Simbolo("<=")) op = "<=";
      else if (Simbolo(">=")) op = ">=";
      else if (Simbolo("=")) op = "=";
      else if (Simbolo("<")) op = "<";
      else if (Simbolo(">")) op = ">";
      else return e;
      e = No(TNo::Binario, op, {e, Soma()});
    }
  }
  PNo Soma() {
    PNo e = Produto();
    for (;;) {
      if (Simbolo("+")) e = No(TNo::Binario, "+", {e, Produto()});
      else if (Simbolo("-")) e = No(TNo::Binario, "-", {e, Produto()});
      else return e;
    }
  }
  PNo Produto() {
    PNo e = Unario();
    for (;;) {
      if (Simbolo("*")) e = No(TNo::Binario, "*", {e, Unario()});
      else if (Simbolo("/")) e = No(TNo::Binario, "/", {e, Unario()});
      else if (Palavra("div")) e = No(TNo::Binario, "div", {e, Unario()});
      else if (Palavra("mod")) e = No(TNo::Binario, "mod", {e, Unario()});
      else return e;
    }
  }
  // A unary minus builds a node; a unary plus is simply skipped.
  PNo Unario() {
    if (Simbolo("-")) {
      Profundidade();
      PNo r = No(TNo::Unario, "-", {Unario()});
      --prof_;
      return r;
    }
    if (Simbolo("+")) return Unario();
    return Primario();
  }

  // Entered on the opening quote. A doubled quote inside stands for one: 'it''s' reads it's.
  std::string Aspas(char q) {
    std::string r;
    ++i_;
    for (;;) {
      if (i_ >= s_.size()) throw EExpressao{"texto entre aspas sem fim"};
      if (s_[i_] == q) {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
          r += q;
          i_ += 2;
          continue;
        }
        ++i_;
        return r;
      }
      r += s_[i_++];
    }
  }
  // '#' belongs to names so that Page#, TotalPages# and Line# read as single names.
  std::string Ident() {
    const std::size_t ini = i_;
    while (i_ < s_.size() && (LetraIdent(s_[i_]) || Digito(s_[i_]) || s_[i_] == '#')) ++i_;
    return std::string(s_.substr(ini, i_ - ini));
  }
  // A name after the dataset's dot: "Field" or Field.
  std::string NomeCampo() {
    Espacos();
    if (i_ < s_.size() && s_[i_] == '"') return Aspas('"');
    if (i_ < s_.size() && LetraIdent(s_[i_])) return Ident();
    throw EExpressao{"nome de campo esperado"};
  }
  // A name (Dataset."Field", variable or system variable) read inside <..>
  // or bare.
  PNo Referencia(const std::string& nome) {
    Espacos();
    // A dot after the name makes it a field reference; the dataset name is kept as written.
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      Contar();
      auto n = std::make_shared<TNo>();
      n->tipo = TNo::Campo;
      n->a = nome;
      n->b = NomeCampo();
      return n;
    }
    // System names are tested before True/False and report variables, so a variable named Date is
    // never reached. Each match stores the table's own spelling, which Avaliar compares exactly.
    static const char* const kSistema[] = {"Page#", "TotalPages#", "Page", "TotalPages", "Date", "Time",
                                           "Line#", "Line", "Now"};
    for (const char* s : kSistema)
      if (IgualSemCaixa(nome, s)) return No(TNo::Sistema, s);
    if (IgualSemCaixa(nome, "True")) return Lit(VLogico(true));
    if (IgualSemCaixa(nome, "False")) return Lit(VLogico(false));
    // Any other name is a report variable, resolved at evaluation time.
    return No(TNo::Variavel, nome);
  }
  PNo Lit(TValor v) {
    Contar();
    auto n = std::make_shared<TNo>();
    n->literal = std::move(v);
    return n;
  }

  PNo Primario() {
    Espacos();
    if (i_ >= s_.size()) throw EExpressao{"expressão incompleta"};
    const char c = s_[i_];
    // A parenthesised expression adds no node: its value is the inner expression.
    if (c == '(') {
      ++i_;
      PNo e = Ou();
      if (!Simbolo(")")) throw EExpressao{"\")\" esperado"};
      return e;
    }
    if (c == '\'') return Lit(VTexto(Aspas('\'')));
    if (c == '"') return Lit(VTexto(Aspas('"')));
    // Digits and dots are scanned together and must parse as one number, so "1.2.3" fails. There
    // is no exponent form, and ".5" is accepted.
    if (Digito(c) || (c == '.' && i_ + 1 < s_.size() && Digito(s_[i_ + 1]))) {
      const std::size_t ini = i_;
      while (i_ < s_.size() && (Digito(s_[i_]) || s_[i_] == '.')) ++i_;
      double v = 0;
      const auto [p, ec] = std::from_chars(s_.data() + ini, s_.data() + i_, v);
      if (ec != std::errc() || p != s_.data() + i_) throw EExpressao{"número inválido"};
      return Lit(VNumero(v));
    }
    // The <Name> and <Dataset."Field"> forms read the same names as bare references.
    if (c == '<') {
      ++i_;
      Espacos();
      if (i_ >= s_.size() || !LetraIdent(s_[i_])) throw EExpressao{"nome esperado após \"<\""};
      PNo r = Referencia(Ident());
      if (!Simbolo(">")) throw EExpressao{"\">\" esperado"};
      return r;
    }
    if (LetraIdent(c)) {
      const std::string nome = Ident();
      Espacos();
      // A name followed by "(" is a function call, with arguments as full expressions; "F()" has
      // none. Function names are checked only when evaluated.
      if (i_ < s_.size() && s_[i_] == '(') {
        ++i_;
        std::vector<PNo> args;
        if (!Simbolo(")")) {
          do args.push_back(Ou());
          while (Simbolo(","));
          if (!Simbolo(")")) throw EExpressao{"\")\" esperado"};
        }
        return No(TNo::Funcao, nome, std::move(args));
      }
      return Referencia(nome);
    }
    throw EExpressao{std::string("caractere inesperado \"") + c + "\""};
  }

  std::string_view s_;
  std::size_t i_ = 0;
  int prof_ = 0;
  int nos_ = 0;
};

// A memo text: plain parts and [expressions].
struct TParte {
  std::string texto;  // plain text, or the expression's source when `expr`
  PNo expr;
};

// Splits a text at its [..] expressions (brackets nest, quotes protect).
// An expression that does not parse stays as literal text and is reported.
std::vector<TParte> CompilarTexto(std::string_view t, bool expressoes, std::vector<std::string>& avisos) {
  std::vector<TParte> partes;
  // Without expressions, or without any "[", the text is a single literal part; an empty text
  // gives no parts at all.
  if (!expressoes || t.find('[') == std::string_view::npos) {
    if (!t.empty()) partes.push_back({std::string(t), nullptr});
    return partes;
  }
  std::string literal;
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != '[') {
      literal += t[i++];
      continue;
    }
    // Find the matching bracket.
    std::size_t j = i + 1;
    int nivel = 1;
    char aspas = 0;
    // Brackets inside quotes do not count, so in [IIF(x, ']', '')] only the last bracket closes
    // the expression.
    while (j < t.size() && nivel > 0) {
      const char c = t[j];
      if (aspas) {
        if (c == aspas) aspas = 0;
      } else if (c == '\'' || c == '"') {
        aspas = c;
      } else if (c == '[') {
        ++nivel;
      } else if (c == ']') {
        --nivel;
      }
      ++j;
    }
    if (nivel > 0) {  // no closing bracket: the rest is text
      literal += t.substr(i);
      break;
    }
    // j is one past the closing bracket, so the source leaves out both brackets. For "[a]" at i =
    // 0, j is 3 and the source is "a".
    const std::string_view fonte = t.substr(i + 1, j - i - 2);
    try {
      PNo e = TAnalisador(fonte).Tudo();
      if (!literal.empty()) partes.push_back({std::move(literal), nullptr});
      literal.clear();
      partes.push_back({std::string(fonte), std::move(e)});
    } catch (const EExpressao& e) {
      // A failed expression is kept verbatim, brackets included, in the surrounding literal; its
      // warning quotes at most 80 bytes of it.
      avisos.push_back("Expressão inválida [" + std::string(fonte.substr(0, 80)) + "]: " + e.motivo);
      literal += t.substr(i, j - i);
    }
    i = j;
  }
  if (!literal.empty()) partes.push_back({std::move(literal), nullptr});
  return partes;
}

// ==================================================================== layout

enum class TTipoBandaFR3 { Titulo, CabecalhoPagina, Cabecalho, Mestre, Detalhe, Rodape, Sumario, RodapePagina,
                           Overlay, Filho };

// One struct serves every object kind; only the group of fields for its tipo is read. Positions
// and sizes are in the layout's own units, relative to the band.
struct TObjetoFR3 {
  TTipoObjetoFR3 tipo = TTipoObjetoFR3::Memo;
  std::string nome;
  double x = 0, y = 0, w = 0, h = 0;
  bool visivel = true;
  // memo
  std::vector<TParte> partes;
  std::string familia = kFonteSans;
  double pontos = 10;
  bool negrito = false, italico = false, sublinhado = false;
  QColor cor = Qt::black;
  int hAlign = 0;  // left, center, right, block
  int vAlign = 0;  // top, center, bottom
  int bordas = 0;  // 1 left, 2 right, 4 top, 8 bottom
  double espessura = 1;
  QColor corBorda = Qt::black;
  std::optional<QColor> fundo;
  bool quebrar = true;
  int estica = 0;  // 0 no, 1 actual height, 2 max height
  int rotacao = 0;
  int formato = 0;  // 0 text, 1 numeric, 2 date-time
  std::string mascara;
  std::string separadorDecimal = ",";
  // Padding between the box and its text, horizontally and vertically; LineSpacing adds to each
  // line's step.
  double gapX = 2, gapY = 1;
  double espacoLinhas = 2;
  // picture
  std::string conjunto, campo;
  std::vector<TParte> arquivo;
  bool manterProporcao = true;
  // bar codes (and a memo-like text)
  PNo codigo;
};

// Height and position come from the file. The child band is named in filho and resolved to iFilho,
// its index in the page's bands, by TLeitor::Ler.
struct TBandaFR3 {
  TTipoBandaFR3 tipo = TTipoBandaFR3::Titulo;
  std::string nome;
  double x = 0, topo = 0, w = 0, h = 0;
  bool visivel = true, esticada = false, dividir = false, novaPagina = false, filhoSeInvisivel = false;
  bool primeiraPagina = true, ultimaPagina = true, repetir = false;
  std::string filho;
  int iFilho = -1;
  std::string conjunto;
  // -1 means one pass per row of the named dataset; 0 or more is a fixed number of passes with no
  // dataset.
  int linhasFixas = -1;
  std::vector<TObjetoFR3> objetos;
};

// Paper sizes and margins are in millimetres; the bands are kept in file order, which
// PrepararPagina follows.
struct TPaginaFR3 {
  double larguraMm = 210, alturaMm = 297;
  TMargens margens{10, 10, 10, 10};
  bool paisagem = false;
  std::vector<TBandaFR3> bandas;
};

}  // namespace

// Built once by TLeitor and shared by every copy of a TLayoutFR3; each preparation only reads it.
struct TDadosLayoutFR3 {
  std::vector<TPaginaFR3> paginas;
  std::vector<std::string> avisos;
  std::set<std::string> nomes;  // objects and bands, upper-case
  std::map<std::string, std::string> variaveis;
};

namespace {

// ================================================================== reading

double Numero(QStringView v, double padrao = 0) {
  // Only the leading number is read ("12px" gives 12). Text with no number, or a value that is not
  // finite, gives the default.
  const QByteArray b = v.toUtf8().trimmed();
  double r = 0;
  const auto [p, ec] = std::from_chars(b.constData(), b.constData() + b.size(), r);
  if (ec != std::errc() || !std::isfinite(r)) return padrao;
  return r;
}
// Only "True", in any case, is true; a missing attribute reads as false.
bool Logico(QStringView v) { return v.compare(u"True", Qt::CaseInsensitive) == 0; }
std::string Utf8(QStringView v) { return v.toUtf8().toStdString(); }

// Delphi colours are BGR; clNone and system colours are no colour.
std::optional<QColor> Cor(QStringView v) {
  const double n = Numero(v, -1);
  // Negative values, as Delphi gives clNone and system colours, and values above 0xFFFFFF are no
  // colour. 255 gives red (255, 0, 0) and 0xFF0000 gives blue.
  if (n < 0 || n > 0xFFFFFF) return std::nullopt;
  const auto c = static_cast<unsigned>(n);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Families of the layouts mapped to the metric-compatible ones every PDF
// embeds.
std::string Familia(const std::string& nome) {
  // Serif is tested first, but a name containing SANS stays sans-serif, so "Microsoft Sans Serif"
  // is sans. "Courier New" and "Consolas" are monospace; anything else is sans.
  const std::string m = MaiusculasASCII(nome);
  if (m.find("TIMES") != std::string::npos ||
      (m.find("SERIF") != std::string::npos && m.find("SANS") == std::string::npos))
    return kFonteSerifa;
  if (m.find("COURIER") != std::string::npos || m.find("MONO") != std::string::npos ||
      m.find("CONSOLAS") != std::string::npos)
    return kFonteMono;
  return kFonteSans;
}

// Attributes here only silence the "not interpreted" warning; being listed does not make them take
// effect. Repeated names are harmless in a set.
const std::set<std::string>& AtributosConhecidos() {
  static const std::set<std::string> conhecidos = {
      // interpreted
      "Name", "Left", "Top", "Width", "Height", "Text", "Font.Name", "Font.Height", "Font.Size", "Font.Style",
      "Font.Color", "HAlign", "VAlign", "Frame.Typ", "Frame.Width", "Frame.Color", "Fill.BackColor", "Color",
      "WordWrap", "StretchMode", "Visible", "Rotation", "DisplayFormat.Kind", "DisplayFormat.FormatStr",
      "DisplayFormat.DecimalSeparator", "AllowExpressions", "GapX", "GapY", "LineSpacing", "DataSet",
      "DataSetName", "DataField", "FileLink", "KeepAspectRatio", "Stretched", "Center", "BarType", "Expression",
      "ShowText", "Shape", "Diagonal", "AllowSplit", "StartNewPage", "PrintChildIfInvisible", "Child",
      "PrintOnFirstPage", "PrintOnLastPage", "ReprintOnNewPage", "RowCount", "PaperWidth", "PaperHeight",
      "PaperSize", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin", "Orientation",
      // harmless designer and engine settings
      "AutoWidth", "Clipped", "ShrinkToFit", "WordBreak", "ParentFont", "Font.Charset", "Font.Pitch",
      "Font.Quality", "CharSpacing", "Restrictions", "Description", "Tag", "HideZeros", "Underlines",
      "UseDefaultCharset", "Highlight.Font.Charset", "Highlight.Font.Color", "Highlight.Font.Height",
      "Highlight.Font.Name", "Highlight.Font.Style", "Highlight.Condition", "Highlight.FillType",
      "Frame.Style", "Frame.ShadowWidth", "Frame.ShadowColor", "Frame.DropShadow", "Fill.ForeColor",
      "Fill.Style", "Fill.Gradient", "ParagraphGap", "FirstParaBreak", "LastParaBreak", "SuppressRepeated",
      "Duplicates", "FlowTo", "RTLReading", "Cursor", "TagStr", "URL", "Hint", "ShiftMode", "Align",
      "GroupIndex", "Editable", "Printable", "ExportAsText", "Frame.LeftLine.Color", "Frame.TopLine.Color",
      "Frame.RightLine.Color", "Frame.BottomLine.Color", "Frame.LeftLine.Width", "Frame.TopLine.Width",
      "Frame.RightLine.Width", "Frame.BottomLine.Width", "ArrowEnd", "ArrowStart", "ArrowLength",
      "ArrowWidth", "ArrowSolid", "Curve", "HightQuality", "Transparent", "TransparentColor",
      "Picture.PropData", "Zoom", "Frame.Shadow", "BarcodeType", "CalcCheckSum", "Text.Prop", "ColumnGap",
      "ColumnWidth", "Columns", "KeepChild", "KeepFooter", "KeepHeader", "KeepTogether", "OutlineText",
      "PrintIfDetailEmpty", "Filter", "FooterAfterEach", "ResetPageNumbers", "PrintOnParent", "Condition",
      "ReprintOnNewPage", "Frame.Round", "Frame.ExtendedWidth", "Curve", "Rotation", "Processing.ProcessAt",
      "Processing.GroupLevel", "DataSetName", "ChildTemplate", "Stretched", "VertAlign", "HorzAlign",
      "Mirrored", "Duplex", "Font.Height", "Bin", "BinOtherPages", "PaperBin", "LargeDesignHeight",
      "EndlessHeight", "EndlessWidth", "MirrorMargins", "TitleBeforeHeader", "PrintIfEmpty", "HGuides",
      "VGuides", "BackPicture.PropData", "MaxHeight", "Frame.LeftLine.Style", "Frame.TopLine.Style",
      "Frame.RightLine.Style", "Frame.BottomLine.Style", "Zoom", "ErrorLevels", "QuietZone",
      "PixelSize", "Encoding", "AutoSize", "DrawType", "WideBarRatio", "ShowTextOverLines"};
  return conhecidos;
}

// Turns the XML into pages, bands and objects in TDadosLayoutFR3, with each warning kept once, in
// the order first seen.
class TLeitor {
 public:
  explicit TLeitor(TDadosLayoutFR3& d) : d_(d) {}

  void Avisar(const std::string& aviso) {
    if (vistos_.insert(aviso).second) d_.avisos.push_back(aviso);
  }

  void Ler(std::string_view texto) {
    // fromRawData does not copy, so texto must outlive the reader; both end within this call.
    QXmlStreamReader x(QByteArray::fromRawData(texto.data(), static_cast<qsizetype>(texto.size())));
    // The root.
    while (!x.atEnd() && !x.isStartElement()) x.readNext();
    // A malformed prologue is reported with its line and column rather than as a missing root.
    if (x.hasError()) Falha(x);
    if (!x.isStartElement())
      throw ERelatorio("Layout de relatório inválido: o texto não contém um elemento XML");
    if (x.name() != u"TfrxReport")
      throw ERelatorio("Layout de relatório inválido: o elemento raiz é \"" + Utf8(x.name()) +
                       "\" e não TfrxReport");
    // readNextStartElement returns false at the root's end tag, which stops the loop over the
    // root's children.
    while (x.readNextStartElement()) {
      const QStringView nome = x.name();
      if (nome == u"TfrxReportPage") {
        LerPagina(x);
      } else if (nome == u"TfrxVariables") {
        while (x.readNextStartElement()) {
          if (x.name() == u"item") {
            const QString n = x.attributes().value(QLatin1String("Name")).toString().trimmed();
            const QString v = x.attributes().value(QLatin1String("Value")).toString();
            // A variable needs both a name and a value; a later item with the same name replaces
            // the earlier one.
            if (!n.isEmpty() && !v.isEmpty()) d_.variaveis[n.toStdString()] = v.toStdString();
          }
          x.skipCurrentElement();
        }
      } else {
        if (nome != u"TfrxDataPage" && nome != u"Datasets")
          Avisar("Elemento não interpretado: " + Utf8(nome));
        x.skipCurrentElement();
      }
    }
    // Whatever follows the root must still be well-formed.
    while (!x.atEnd()) x.readNext();
    if (x.hasError()) Falha(x);
    // Child bands are found by name.
    for (TPaginaFR3& p : d_.paginas)
      for (TBandaFR3& b : p.bandas) {
        if (b.filho.empty()) continue;
        // Only Child bands of the same page are searched, and the loop does not stop at a match,
        // so the last one with that name wins.
        for (std::size_t k = 0; k < p.bandas.size(); ++k)
          if (p.bandas[k].tipo == TTipoBandaFR3::Filho && IgualSemCaixa(p.bandas[k].nome, b.filho))
            b.iFilho = static_cast<int>(k);
        if (b.iFilho < 0) Avisar("Banda filha inexistente: " + b.filho);
      }
  }

 private:
  [[noreturn]] static void Falha(const QXmlStreamReader& x) {
    throw ERelatorio("Layout de relatório inválido: XML malformado na linha " + std::to_string(x.lineNumber()) +
                     ", coluna " + std::to_string(x.columnNumber()) + " (" + x.errorString().toStdString() +
                     ")");
  }

  // Warns once per element and attribute pair that AtributosConhecidos lacks; the attribute itself
  // is still read if code below uses it.
  void Conferir(const QXmlStreamAttributes& atributos, QStringView elemento) {
    for (const QXmlStreamAttribute& a : atributos) {
      const std::string n = Utf8(a.name());
      if (!AtributosConhecidos().count(n)) Avisar("Atributo não interpretado: " + Utf8(elemento) + "." + n);
    }
  }

  void LerPagina(QXmlStreamReader& x) {
    TPaginaFR3 p;
    const QXmlStreamAttributes a = x.attributes();
    Conferir(a, x.name());
    p.paisagem = a.value(QLatin1String("Orientation")) == u"poLandscape";
    // A missing size follows the orientation: 297 × 210 mm in landscape, 210 × 297 mm otherwise.
    p.larguraMm = Numero(a.value(QLatin1String("PaperWidth")), p.paisagem ? 297 : 210);
    p.alturaMm = Numero(a.value(QLatin1String("PaperHeight")), p.paisagem ? 210 : 297);
    // A size of 1 mm or less, or above 5000 mm, falls back to A4 in the page's orientation.
    if (p.larguraMm <= 1 || p.alturaMm <= 1 || p.larguraMm > 5000 || p.alturaMm > 5000) {
      p.larguraMm = p.paisagem ? 297 : 210;
      p.alturaMm = p.paisagem ? 210 : 297;
    }
    // A missing margin is 10 mm; any margin is held between 0 and 500 mm.
    auto margem = [&](QLatin1String nome) { return std::clamp(Numero(a.value(nome), 10), 0.0, 500.0); };
    p.margens.Esquerda = margem(QLatin1String("LeftMargin"));
    p.margens.Direita = margem(QLatin1String("RightMargin"));
    p.margens.Superior = margem(QLatin1String("TopMargin"));
    p.margens.Inferior = margem(QLatin1String("BottomMargin"));
    while (x.readNextStartElement()) {
      static const std::pair<const char16_t*, TTipoBandaFR3> kBandas[] = {
          {u"TfrxReportTitle", TTipoBandaFR3::Titulo},     {u"TfrxPageHeader", TTipoBandaFR3::CabecalhoPagina},
          {u"TfrxHeader", TTipoBandaFR3::Cabecalho},       {u"TfrxMasterData", TTipoBandaFR3::Mestre},
          {u"TfrxDetailData", TTipoBandaFR3::Detalhe},     {u"TfrxFooter", TTipoBandaFR3::Rodape},
          {u"TfrxReportSummary", TTipoBandaFR3::Sumario},  {u"TfrxPageFooter", TTipoBandaFR3::RodapePagina},
          {u"TfrxOverlay", TTipoBandaFR3::Overlay},        {u"TfrxChild", TTipoBandaFR3::Filho}};
      // Any other child element of a page is skipped with a warning.
      bool banda = false;
      for (const auto& [nome, tipo] : kBandas)
        if (x.name() == QStringView(nome)) {
          p.bandas.push_back(LerBanda(x, tipo));
          banda = true;
          break;
        }
      if (!banda) {
        Avisar("Elemento não interpretado: " + Utf8(x.name()));
        x.skipCurrentElement();
      }
    }
    d_.paginas.push_back(std::move(p));
  }

  TBandaFR3 LerBanda(QXmlStreamReader& x, TTipoBandaFR3 tipo) {
    TBandaFR3 b;
    b.tipo = tipo;
    const QXmlStreamAttributes a = x.attributes();
    Conferir(a, x.name());
    b.nome = Utf8(a.value(QLatin1String("Name")));
    d_.nomes.insert(MaiusculasASCII(b.nome));
    b.x = Numero(a.value(QLatin1String("Left")));
    b.topo = Numero(a.value(QLatin1String("Top")));
    b.w = Numero(a.value(QLatin1String("Width")));
    b.h = std::clamp(Numero(a.value(QLatin1String("Height"))), 0.0, 20000.0);
    // Visible and PrintOnFirstPage/PrintOnLastPage default to true when absent; every other flag
    // defaults to false.
    if (a.hasAttribute(QLatin1String("Visible"))) b.visivel = Logico(a.value(QLatin1String("Visible")));
    b.esticada = Logico(a.value(QLatin1String("Stretched")));
    b.dividir = Logico(a.value(QLatin1String("AllowSplit")));
    b.novaPagina = Logico(a.value(QLatin1String("StartNewPage")));
    b.filhoSeInvisivel = Logico(a.value(QLatin1String("PrintChildIfInvisible")));
    if (a.hasAttribute(QLatin1String("PrintOnFirstPage"))) b.primeiraPagina = Logico(a.value(QLatin1String("PrintOnFirstPage")));
    if (a.hasAttribute(QLatin1String("PrintOnLastPage"))) b.ultimaPagina = Logico(a.value(QLatin1String("PrintOnLastPage")));
    b.repetir = Logico(a.value(QLatin1String("ReprintOnNewPage")));
    b.filho = Utf8(a.value(QLatin1String("Child")));
    b.conjunto = Utf8(a.value(QLatin1String("DataSetName")));
    if (b.conjunto.empty()) b.conjunto = Utf8(a.value(QLatin1String("DataSet")));
    // RowCount is held between 0 and 100000 rows.
    if (a.hasAttribute(QLatin1String("RowCount"))) b.linhasFixas = static_cast<int>(std::clamp(Numero(a.value(QLatin1String("RowCount"))), 0.0, 100000.0));
    // A master or detail band with neither a dataset nor a RowCount gets zero rows, so it never
    // prints instead of looking up a dataset with an empty name.
    if ((tipo == TTipoBandaFR3::Mestre || tipo == TTipoBandaFR3::Detalhe) && b.conjunto.empty() && b.linhasFixas < 0)
      b.linhasFixas = 0;
    while (x.readNextStartElement()) LerObjeto(x, b);
    return b;
  }

  void LerObjeto(QXmlStreamReader& x, TBandaFR3& b) {
    const QStringView el = x.name();
    TObjetoFR3 o;
    // Any other object element is skipped with a warning and adds nothing to the band.
    if (el == u"TfrxMemoView" || el == u"TfrxSysMemoView") o.tipo = TTipoObjetoFR3::Memo;
    else if (el == u"TfrxLineView") o.tipo = TTipoObjetoFR3::Linha;
    else if (el == u"TfrxShapeView") o.tipo = TTipoObjetoFR3::Forma;
    else if (el == u"TfrxPictureView") o.tipo = TTipoObjetoFR3::Imagem;
    else if (el == u"TfrxBarCodeView") o.tipo = TTipoObjetoFR3::CodigoBarras;
    else if (el == u"TfrxBarcode2DView") o.tipo = TTipoObjetoFR3::QRCode;
    else {
      Avisar("Objeto não interpretado: " + Utf8(el));
      x.skipCurrentElement();
      return;
    }
    const QXmlStreamAttributes a = x.attributes();
    Conferir(a, el);
    o.nome = Utf8(a.value(QLatin1String("Name")));
    d_.nomes.insert(MaiusculasASCII(o.nome));
    // Coordinates and sizes are held within ±20000; a negative size stays as read here, and later
    // code treats the height as at least 0.
    o.x = std::clamp(Numero(a.value(QLatin1String("Left"))), -20000.0, 20000.0);
    o.y = std::clamp(Numero(a.value(QLatin1String("Top"))), -20000.0, 20000.0);
    o.w = std::clamp(Numero(a.value(QLatin1String("Width"))), -20000.0, 20000.0);
    o.h = std::clamp(Numero(a.value(QLatin1String("Height"))), -20000.0, 20000.0);
    if (a.hasAttribute(QLatin1String("Visible"))) o.visivel = Logico(a.value(QLatin1String("Visible")));
    // A missing Frame.Width is 1; widths are held between 0 and 50.
    o.espessura = std::clamp(Numero(a.value(QLatin1String("Frame.Width")), 1), 0.0, 50.0);
    if (auto c = Cor(a.value(QLatin1String("Frame.Color")))) o.corBorda = *c;
    o.fundo = Cor(a.value(QLatin1String("Fill.BackColor")));
    // Color is the fill only when Fill.BackColor gives none.
    if (!o.fundo && a.hasAttribute(QLatin1String("Color"))) o.fundo = Cor(a.value(QLatin1String("Color")));
    // Frame.Typ keeps its four low bits: 1 left, 2 right, 4 top, 8 bottom.
    o.bordas = static_cast<int>(Numero(a.value(QLatin1String("Frame.Typ")))) & 15;
    // Expressions are on unless AllowExpressions says otherwise.
    const bool expressoes = !a.hasAttribute(QLatin1String("AllowExpressions")) || Logico(a.value(QLatin1String("AllowExpressions")));
    switch (o.tipo) {
      case TTipoObjetoFR3::Memo: {
        // The texts' parse warnings gather in avisosTexto_ and pass through Avisar after the
        // switch, so each is kept once.
        o.partes = CompilarTexto(Utf8(a.value(QLatin1String("Text"))), expressoes, avisosTexto_);
        FonteDe(a, o);
        const QStringView h = a.value(QLatin1String("HAlign"));
        o.hAlign = h == u"haCenter" ? 1 : h == u"haRight" ? 2 : h == u"haBlock" ? 3 : 0;
        const QStringView v = a.value(QLatin1String("VAlign"));
        o.vAlign = v == u"vaCenter" ? 1 : v == u"vaBottom" ? 2 : 0;
        if (a.hasAttribute(QLatin1String("WordWrap"))) o.quebrar = Logico(a.value(QLatin1String("WordWrap")));
        const QStringView e = a.value(QLatin1String("StretchMode"));
        o.estica = e == u"smActualHeight" ? 1 : e == u"smMaxHeight" ? 2 : 0;
        // Only a rotation of exactly 90 is honoured; any other angle draws upright.
        o.rotacao = static_cast<int>(Numero(a.value(QLatin1String("Rotation")))) == 90 ? 90 : 0;
        const QStringView k = a.value(QLatin1String("DisplayFormat.Kind"));
        // An unknown DisplayFormat.Kind is plain text (0).
        o.formato = k == u"fkNumeric" ? 1 : k == u"fkDateTime" ? 2 : 0;
        o.mascara = Utf8(a.value(QLatin1String("DisplayFormat.FormatStr")));
        if (a.hasAttribute(QLatin1String("DisplayFormat.DecimalSeparator")))
          o.separadorDecimal = Utf8(a.value(QLatin1String("DisplayFormat.DecimalSeparator")));
        if (a.hasAttribute(QLatin1String("GapX"))) o.gapX = std::clamp(Numero(a.value(QLatin1String("GapX"))), 0.0, 100.0);
        if (a.hasAttribute(QLatin1String("GapY"))) o.gapY = std::clamp(Numero(a.value(QLatin1String("GapY"))), 0.0, 100.0);
        if (a.hasAttribute(QLatin1String("LineSpacing"))) o.espacoLinhas = std::clamp(Numero(a.value(QLatin1String("LineSpacing"))), 0.0, 100.0);
        break;
      }
      case TTipoObjetoFR3::Imagem: {
        o.conjunto = Utf8(a.value(QLatin1String("DataSetName")));
        if (o.conjunto.empty()) o.conjunto = Utf8(a.value(QLatin1String("DataSet")));
        o.campo = Utf8(a.value(QLatin1String("DataField")));
        // A FileLink may hold expressions whatever AllowExpressions says.
        o.arquivo = CompilarTexto(Utf8(a.value(QLatin1String("FileLink"))), true, avisosTexto_);
        if (a.hasAttribute(QLatin1String("KeepAspectRatio"))) o.manterProporcao = Logico(a.value(QLatin1String("KeepAspectRatio")));
        break;
      }
      case TTipoObjetoFR3::CodigoBarras:
      case TTipoObjetoFR3::QRCode: {
        const std::string tipo = Utf8(a.value(QLatin1String("BarType")));
        // Unknown bar types only warn: the object is still drawn as Code 128 C or as a QR code.
        if (o.tipo == TTipoObjetoFR3::CodigoBarras && tipo != "bcCode128C" && tipo != "bcCode128" && !tipo.empty())
          Avisar("Tipo de código de barras não interpretado: " + tipo);
        if (o.tipo == TTipoObjetoFR3::QRCode && tipo != "bcCodeQR" && !tipo.empty())
          Avisar("Tipo de código de barras não interpretado: " + tipo);
        const std::string expr = Utf8(a.value(QLatin1String("Expression")));
        // Expression takes precedence over Text. When it fails to parse, codigo stays null and
        // partes empty, so the object prints nothing.
        if (!Aparar(expr).empty()) {
          try {
            o.codigo = TAnalisador(expr).Tudo();
          } catch (const EExpressao& e) {
            Avisar("Expressão inválida [" + expr.substr(0, 80) + "]: " + e.motivo);
          }
        } else {
          o.partes = CompilarTexto(Utf8(a.value(QLatin1String("Text"))), true, avisosTexto_);
        }
        break;
      }
      default:
        break;
    }
    for (std::string& aviso : avisosTexto_) Avisar(aviso);
    avisosTexto_.clear();
    // Sub-elements of an object (formats, highlights) are not interpreted.
    x.skipCurrentElement();
    b.objetos.push_back(std::move(o));
  }

  static void FonteDe(const QXmlStreamAttributes& a, TObjetoFR3& o) {
    if (a.hasAttribute(QLatin1String("Font.Name"))) o.familia = Familia(Utf8(a.value(QLatin1String("Font.Name"))));
    // Font.Height is in pixels and is usually negative: -13 gives 13 × 72 / 96 = 9.75 points.
    // Font.Size is used only without a Font.Height, and either one is held between 1 and 200
    // points.
    if (a.hasAttribute(QLatin1String("Font.Height"))) o.pontos = std::abs(Numero(a.value(QLatin1String("Font.Height")), -13)) * 72.0 / 96.0;
    else if (a.hasAttribute(QLatin1String("Font.Size"))) o.pontos = std::abs(Numero(a.value(QLatin1String("Font.Size")), 10));
    o.pontos = std::clamp(o.pontos, 1.0, 200.0);
    // Style bits: 1 bold, 2 italic, 4 underline; strike-out (8) is ignored.
    const int estilo = static_cast<int>(Numero(a.value(QLatin1String("Font.Style"))));
    o.negrito = estilo & 1;
    o.italico = estilo & 2;
    o.sublinhado = estilo & 4;
    if (auto c = Cor(a.value(QLatin1String("Font.Color")))) o.cor = *c;
  }

  TDadosLayoutFR3& d_;
  std::set<std::string> vistos_;
  std::vector<std::string> avisosTexto_;
};

// =============================================================== evaluation

struct TContexto {
  const TConjuntosRelatorio& dados;
  const std::map<std::string, std::string>& variaveis;
  std::function<void(const std::string&)> avisar;
  // Keyed by the variable's name as the layout spells it; filled on first use by Avaliar.
  std::map<std::string, PNo> compiladas;  // report variables, parsed once
  // Only this dataset reads at linha; any other dataset reads its first row (see LerCampo).
  const TConjuntoDados* ds = nullptr;     // the data band's dataset
  int linha = 0;                           // its current row
  int linhaNumero = 0;                     // [Line#]
  // total is the page count assumed in this pass; usouTotal is raised when an expression reads it.
  int pagina = 1, total = 1;
  bool usouTotal = false;
  TDateTime agora = 0;
  // Nesting of report variables being evaluated; past 20 a variable yields null.
  int profundidade = 0;
  std::string objeto{};  // the object whose texts are being resolved
};

// Integers widen to numbers and bytes read as text; a null cell gives a null value.
TValor DeCampo(const TValorCampo& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return VTexto(*s);
  if (const auto* d = std::get_if<double>(&v)) return VNumero(*d);
  if (const auto* i = std::get_if<int>(&v)) return VNumero(*i);
  if (const auto* b = std::get_if<bool>(&v)) return VLogico(*b);
  if (const auto* t = std::get_if<TDataHoraCampo>(&v)) return VData(t->valor);
  if (const auto* y = std::get_if<TBytesCampo>(&v)) return VTexto(y->bytes);
  return {};
}

// The field of the dataset's current row (the data band's row for its own
// dataset, the first row for any other); null when missing, reported once.
const TValorCampo* LerCampo(TContexto& c, const std::string& conjunto, const std::string& campo) {
  const TConjuntoDados* ds = c.dados.Procurar(conjunto);
  if (!ds) {
    c.avisar("Conjunto de dados desconhecido: " + conjunto);
    return nullptr;
  }
  // Checked here so that an unknown field gives a warning and a null; TConjuntoDados::Valor would
  // raise instead.
  bool existe = false;
  for (const TDefinicaoCampo& f : ds->Campos())
    if (IgualSemCaixa(f.nome, campo)) {
      existe = true;
      break;
    }
  if (!existe) {
    c.avisar("Campo desconhecido: " + conjunto + "." + campo);
    return nullptr;
  }
  const int linha = ds == c.ds ? c.linha : 0;
  // A dataset with no rows yields null without a warning.
  if (linha < 0 || linha >= ds->Linhas()) return nullptr;
  return &ds->Valor(linha, campo);
}

std::string FormatarNumero(double v, int casas, bool milhar, const std::string& decimal) {
  // casas is held between 0 and 15; MascaraDecimais builds the mask for the given places.
  casas = std::clamp(casas, 0, 15);
  std::string r = DecimalFormatadoBr(v, casas == 0 ? (milhar ? ",0" : "0") : MascaraDecimais(casas, milhar));
  // With "." the two separators are swapped: "1.234,50" becomes "1,234.50".
  if (decimal == ".")
    for (char& ch : r) ch = ch == '.' ? ',' : ch == ',' ? '.' : ch;
  return r;
}

// Delphi's Format for one value: %d %f %n %m %e %g %s %x with width and
// precision; plain text around is kept.
std::string FormatoDelphi(std::string_view f, const TValor& v, const std::string& decimal) {
  // Every directive formats the same single value.
  std::string r;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') {
      r += f[i];
      continue;
    }
    // "%%" prints one "%".
    if (i + 1 < f.size() && f[i + 1] == '%') {
      r += '%';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool esquerda = false;
    if (j < f.size() && f[j] == '-') {
      esquerda = true;
      ++j;
    }
    int largura = 0, precisao = -1;
    while (j < f.size() && Digito(f[j])) largura = std::min(largura * 10 + (f[j++] - '0'), 200);
    if (j < f.size() && f[j] == '.') {
      precisao = 0;
      ++j;
      while (j < f.size() && Digito(f[j])) precisao = std::min(precisao * 10 + (f[j++] - '0'), 15);
    }
    // A directive cut off at the end of the format is copied as it is.
    if (j >= f.size()) {
      r += f.substr(i);
      break;
    }
    const char tipo = static_cast<char>(std::tolower(static_cast<unsigned char>(f[j])));
    const double n = ComoNumero(v);
    std::string campo;
    switch (tipo) {
      case 'd': {
        // %d rounds to the nearest integer; the clamp keeps llround within long long.
        campo = std::to_string(std::llround(std::clamp(n, -9e18, 9e18)));
        const bool negativo = !campo.empty() && campo[0] == '-';
        std::string digitos = negativo ? campo.substr(1) : campo;
        // Precision is a minimum digit count, added after the sign: %.4d gives "0042" for 42 and
        // "-0007" for -7.
        if (precisao > 0 && static_cast<int>(digitos.size()) < precisao)
          digitos.insert(0, static_cast<std::size_t>(precisao) - digitos.size(), '0');
        campo = (negativo ? "-" : "") + digitos;
        break;
      }
      case 'f':
        // %f and %n default to 2 decimals; %n and %m group thousands.
        campo = FormatarNumero(n, precisao < 0 ? 2 : precisao, false, decimal);
        break;
      case 'n':
        campo = FormatarNumero(n, precisao < 0 ? 2 : precisao, true, decimal);
        break;
      case 'm':
        campo = "R$ " + FormatarNumero(n, precisao < 0 ? 2 : precisao, true, decimal);
        break;
      case 'x': {
        char buf[32];
        // The value is truncated to an integer and written in upper-case hexadecimal: 255 gives
        // "FF".
        const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(n), 16);
        campo.assign(buf, ec == std::errc() ? p : buf);
        for (char& ch : campo) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        break;
      }
      case 's':
        campo = ComoTexto(v);
        break;
      default:
        // Other letters (%e, %g, …) print the value plainly, text as text and anything else as a
        // number.
        campo = ComoTexto(v.tipo == TValor::Texto ? v : VNumero(n));
    }
    // Padding is on the left (right-aligned) unless "-" was given.
    if (static_cast<int>(campo.size()) < largura) {
      const std::string pad(static_cast<std::size_t>(largura) - campo.size(), ' ');
      campo = esquerda ? campo + pad : pad + campo;
    }
    r += campo;
    i = j;
  }
  return r;
}

// Delphi's FormatMaskText: placeholders take the text's characters in turn,
// other mask characters are written as they are.
std::string FormatarMascaraTexto(std::string_view mascara, std::string_view texto) {
  // Only the mask's first section, before ";", is used; working on QString characters lets an
  // accented letter take one placeholder. With "00.000-000" and "01001000" the result is
  // "01.001-000".
  const std::string_view m = mascara.substr(0, mascara.find(';'));
  const QString t = QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
  QString r;
  int k = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const char c = m[i];
    // A backslash writes the next mask character literally.
    if (c == '\\' && i + 1 < m.size()) {
      r += QChar(m[++i]);
    } else if (std::string_view("09#LlAaCc").find(c) != std::string_view::npos) {
      // Placeholders left over when the text runs out print nothing, and text beyond the last
      // placeholder is dropped.
      if (k < t.size()) r += t[k++];
    } else if (c != '!' && c != '<' && c != '>') {
      r += QChar(c);
    }
  }
  return r.toStdString();
}

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

TValor Avaliar(const TNo& n, TContexto& c);

// Names match without regard to case. Arguments are evaluated only when arg asks, so IIF evaluates
// its condition and the chosen branch only.
TValor Funcao(const TNo& n, TContexto& c) {
  const std::string nome = MaiusculasASCII(n.a);
  const auto& f = n.filhos;
  auto arg = [&](std::size_t i) { return i < f.size() ? Avaliar(*f[i], c) : TValor{}; };
  // Too few arguments warns and the function yields null; extra arguments are ignored.
  auto aridade = [&](std::size_t k) {
    if (f.size() < k) c.avisar("Função " + n.a + " com argumentos de menos");
    return f.size() >= k;
  };
  if (nome == "IIF") {
    if (!aridade(3)) return {};
    return ComoLogico(arg(0)) ? arg(1) : arg(2);
  }
  if (nome == "FORMATFLOAT") {
    if (!aridade(2)) return {};
    const std::string m = ComoTexto(arg(0));
    const double v = ComoNumero(arg(1));
    // An empty mask prints the number plainly.
    return VTexto(m.empty() ? ComoTexto(VNumero(v)) : DecimalFormatadoBr(v, m));
  }
  if (nome == "FORMATDATETIME") {
    if (!aridade(2)) return {};
    const std::string m = ComoTexto(arg(0));
    const TValor v = arg(1);
    const auto d = ComoData(v);
    // A value that is not a date prints as plain text.
    return VTexto(d ? DataHoraFormatada(*d, m) : ComoTexto(v));
  }
  if (nome == "DATETOSTR") {
    if (!aridade(1)) return {};
    const auto d = ComoData(arg(0));
    // A missing or non-date argument gives an empty text.
    return VTexto(d ? DataHoraFormatada(*d, "dd/mm/yyyy") : std::string());
  }
  if (nome == "TRIM") return VTexto(Aparar(ComoTexto(arg(0))));
  if (nome == "UPPERCASE") return VTexto(Q(ComoTexto(arg(0))).toUpper().toStdString());
  if (nome == "LOWERCASE") return VTexto(Q(ComoTexto(arg(0))).toLower().toStdString());
  if (nome == "LENGTH") return VNumero(static_cast<double>(Q(ComoTexto(arg(0))).size()));
  if (nome == "COPY") {
    if (!aridade(3)) return {};
    const QString s = Q(ComoTexto(arg(0)));
    const double ini = ComoNumero(arg(1)), qtd = ComoNumero(arg(2));
    // Positions start at 1, and a start or count out of range gives an empty text. Copy('abcdef',
    // 2, 3) gives "bcd".
    if (!(ini >= 1) || !(qtd > 0) || ini > s.size()) return VTexto("");
    return VTexto(s.mid(static_cast<qsizetype>(ini) - 1, static_cast<qsizetype>(std::min(qtd, 1e9))).toStdString());
  }
  if (nome == "POS") {
    if (!aridade(2)) return {};
    // Pos(sub, s): the 1-based position of sub in s, or 0 when absent, since indexOf returns -1.
    return VNumero(static_cast<double>(Q(ComoTexto(arg(1))).indexOf(Q(ComoTexto(arg(0))))) + 1);
  }
  if (nome == "FORMATMASKTEXT") {
    if (!aridade(2)) return {};
    return VTexto(FormatarMascaraTexto(ComoTexto(arg(0)), ComoTexto(arg(1))));
  }
  if (nome == "STRTOFLOAT" || nome == "STRTOINT" || nome == "STRTOFLOATDEF") {
    const TValor v = arg(0);
    const auto x = NumeroDeTexto(ComoTexto(v));
    // A second argument is the fallback when the text is not a number, otherwise the fallback is
    // 0. StrToInt does not truncate: "2.5" gives 2.5.
    return VNumero(x ? *x : f.size() > 1 ? ComoNumero(arg(1)) : 0);
  }
  if (nome == "FLOATTOSTR" || nome == "INTTOSTR") return VTexto(ComoTexto(VNumero(ComoNumero(arg(0)))));
  // std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (nome == "ROUND") return VNumero(std::round(ComoNumero(arg(0))));
  if (nome == "TRUNC" || nome == "INT") return VNumero(std::trunc(ComoNumero(arg(0))));
  if (nome == "ABS") return VNumero(std::abs(ComoNumero(arg(0))));
  // Date, Now and Time read c.agora, fixed for the whole preparation, so every page shows the same
  // moment.
  if (nome == "DATE") return VData(std::floor(c.agora));
  if (nome == "NOW") return VData(c.agora);
  if (nome == "TIME") return VData(c.agora - std::floor(c.agora));
  c.avisar("Função desconhecida: " + n.a);
  return {};
}

int Comparar(const TValor& a, const TValor& b) {
  const bool ta = a.tipo == TValor::Texto, tb = b.tipo == TValor::Texto;
  if (ta || tb) {
    // Text against a number compares as numbers when the text is one.
    if (ta != tb && a.tipo != TValor::Nulo && b.tipo != TValor::Nulo) {
      const auto x = ta ? NumeroDeTexto(a.s) : std::optional<double>(a.n);
      const auto y = tb ? NumeroDeTexto(b.s) : std::optional<double>(b.n);
      if (x && y) return *x < *y ? -1 : *x > *y ? 1 : 0;
    }
    // Otherwise texts compare byte by byte: "10" is less than "9", and null compares as an empty
    // text.
    const std::string x = ComoTexto(a), y = ComoTexto(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // Numbers, dates and booleans, and null against any of them, compare as numbers, with null as 0.
  const double x = ComoNumero(a), y = ComoNumero(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// Evaluates the tree recursively; the parser's node and depth limits bound the recursion, and
// variables are bounded by c.profundidade.
TValor Avaliar(const TNo& n, TContexto& c) {
  switch (n.tipo) {
    case TNo::Literal:
      return n.literal;
    case TNo::Campo: {
      const TValorCampo* v = LerCampo(c, n.a, n.b);
      return v ? DeCampo(*v) : TValor{};
    }
    case TNo::Sistema: {
      if (n.a == "Page#" || n.a == "Page") return VNumero(c.pagina);
      if (n.a == "TotalPages#" || n.a == "TotalPages") {
        // Reading the page count is recorded so that Executar knows another pass may be needed.
        c.usouTotal = true;
        return VNumero(c.total);
      }
      if (n.a == "Line#" || n.a == "Line") return VNumero(c.linhaNumero);
      if (n.a == "Date") return VData(std::floor(c.agora));
      if (n.a == "Time") return VData(c.agora - std::floor(c.agora));
      return VData(c.agora);
    }
    case TNo::Variavel: {
      for (const auto& [nome, expr] : c.variaveis) {
        if (!IgualSemCaixa(nome, n.a)) continue;
        // Stops a variable that names itself, directly or through others, after 20 levels.
        if (c.profundidade > 20) return {};  // a variable that names itself
        // Each variable is parsed once per preparation; a value that does not parse is kept as
        // literal text.
        auto it = c.compiladas.find(nome);
        if (it == c.compiladas.end()) {
          PNo e;
          try {
            e = TAnalisador(expr).Tudo();
          } catch (const EExpressao&) {
            auto lit = std::make_shared<TNo>();
            lit->literal = VTexto(expr);
            e = lit;
          }
          it = c.compiladas.emplace(nome, e).first;
        }
        ++c.profundidade;
        TValor v = Avaliar(*it->second, c);
        --c.profundidade;
        return v;
      }
      c.avisar("Variável desconhecida: " + n.a);
      return {};
    }
    case TNo::Unario: {
      const TValor v = Avaliar(*n.filhos[0], c);
      if (n.a == "not") return VLogico(!ComoLogico(v));
      return VNumero(-ComoNumero(v));
    }
    case TNo::Binario: {
      const std::string& op = n.a;
      // C++ && and || skip the right operand once the left decides the result.
      if (op == "and") return VLogico(ComoLogico(Avaliar(*n.filhos[0], c)) && ComoLogico(Avaliar(*n.filhos[1], c)));
      if (op == "or") return VLogico(ComoLogico(Avaliar(*n.filhos[0], c)) || ComoLogico(Avaliar(*n.filhos[1], c)));
      const TValor a = Avaliar(*n.filhos[0], c);
      const TValor b = Avaliar(*n.filhos[1], c);
      if (op == "+") {
        // A text on either side makes "+" concatenate: 'A' + 1 gives "A1".
        if (a.tipo == TValor::Texto || b.tipo == TValor::Texto) return VTexto(ComoTexto(a) + ComoTexto(b));
        return VNumero(ComoNumero(a) + ComoNumero(b));
      }
      if (op == "-") return VNumero(ComoNumero(a) - ComoNumero(b));
      if (op == "*") return VNumero(ComoNumero(a) * ComoNumero(b));
      // A division by zero prints 0, as a blank total would, but is told:
      // the layout's arithmetic is wrong or its data is missing.
      const auto porZero = [&c] {
        c.avisar("Divisão por zero em " + (c.objeto.empty() ? std::string("(sem nome)") : c.objeto));
        return VNumero(0);
      };
      if (op == "/") {
        const double d = ComoNumero(b);
        return d == 0 ? porZero() : VNumero(ComoNumero(a) / d);
      }
      if (op == "div" || op == "mod") {
        // Both operands are truncated first: 7.9 div 2.5 is 7 div 2, which gives 3. mod takes the
        // sign of the left operand: -7 mod 2 gives -1.
        const double d = std::trunc(ComoNumero(b));
        if (d == 0) return porZero();
        const double x = std::trunc(ComoNumero(a));
        return VNumero(op == "div" ? std::trunc(x / d) : std::fmod(x, d));
      }
      // Any other operator is a comparison; ">=" is the last one left.
      const int r = Comparar(a, b);
      if (op == "=") return VLogico(r == 0);
      if (op == "<>") return VLogico(r != 0);
      if (op == "<") return VLogico(r < 0);
      if (op == ">") return VLogico(r > 0);
      if (op == "<=") return VLogico(r <= 0);
      return VLogico(r >= 0);
    }
    case TNo::Funcao:
      return Funcao(n, c);
  }
  return {};
}

// A memo expression's printed value: by the display format, or plainly.
std::string Imprimir(const TValor& v, const TObjetoFR3& o) {
  if (o.formato == 1 && v.tipo != TValor::Nulo) {
    TValor x = v;
    if (v.tipo == TValor::Texto) {
      const auto n = NumeroDeTexto(v.s);
      // Text that is not a number prints unchanged.
      if (!n) return v.s;
      x = VNumero(*n);
    }
    if (o.mascara.empty()) return ComoTexto(x);
    // A "%" in the mask selects Delphi's Format directives; any other mask goes to
    // DecimalFormatadoBr.
    if (o.mascara.find('%') != std::string::npos) return FormatoDelphi(o.mascara, x, o.separadorDecimal);
    std::string r = DecimalFormatadoBr(ComoNumero(x), o.mascara);
    // As in FormatarNumero, the "." separator swaps dots and commas in the result.
    if (o.separadorDecimal == ".")
      for (char& ch : r) ch = ch == '.' ? ',' : ch == ',' ? '.' : ch;
    return r;
  }
  // The date-time kind without a mask prints the date alone; a value that is not a date prints
  // plainly.
  if (o.formato == 2 && v.tipo != TValor::Nulo) {
    const auto d = ComoData(v);
    if (!d) return ComoTexto(v);
    return DataHoraFormatada(*d, o.mascara.empty() ? "dd/mm/yyyy" : o.mascara);
  }
  return ComoTexto(v);
}

// formato is null for file links and bar-code texts, which take values plainly, whatever the
// object's display format.
std::string Resolver(const std::vector<TParte>& partes, TContexto& c, const TObjetoFR3* formato) {
  std::string r;
  for (const TParte& p : partes) {
    if (!p.expr) {
      r += p.texto;
      continue;
    }
    const TValor v = Avaliar(*p.expr, c);
    // Literal parts are copied as they are; each expression part is evaluated anew on every call.
    r += formato ? Imprimir(v, *formato) : ComoTexto(v);
  }
  return r;
}

// ================================================================= drawing

// A font's metrics with the widths already measured (the same short texts
// come back row after row).
class TMedidor {
 public:
  // Wraps one font's metrics with two caches: whole texts and single characters.
  TMedidor(const QFont& f, const QPaintDevice* d) : m_(f, d) {}
  double Largura(const QString& s) {
    if (s.isEmpty()) return 0;
    const auto it = larguras_.find(s);
    if (it != larguras_.end()) return it->second;
    const double w = m_.horizontalAdvance(s);
    // The text cache stops growing at 20000 entries; texts beyond that are measured every time.
    if (larguras_.size() < 20000) larguras_.emplace(s, w);
    return w;
  }
  // One character's advance (a surrogate pair counts on its first half).
  double Letra(const QString& s, qsizetype i) {
    const QChar c = s[i];
    if (c.isLowSurrogate()) return 0;
    // A surrogate pair is measured as a whole on its high half, and its low half counts 0.
    if (c.isHighSurrogate() && i + 1 < s.size()) return m_.horizontalAdvance(s.mid(i, 2));
    const auto it = letras_.find(c.unicode());
    if (it != letras_.end()) return it->second;
    const double w = m_.horizontalAdvance(c);
    letras_.emplace(c.unicode(), w);
    return w;
  }
  const QFontMetricsF& Metricas() const { return m_; }

 private:
  QFontMetricsF m_;
  std::unordered_map<QString, double> larguras_;
  std::unordered_map<char16_t, double> letras_;
};

// Fonts by family, size and style, with their metrics on a 96-dpi surface
// (the one the report devices draw at).
class TFontes {
 public:
  // Fonts are shared by family, style and size rounded to a quarter point: 9.75 and 9.8 points
  // both give key 39 and share one font.
  int Indice(const std::string& familia, double pontos, bool negrito, bool italico, bool sublinhado) {
    const auto chave = std::make_tuple(familia, static_cast<int>(std::lround(pontos * 4)),
                                       (negrito ? 1 : 0) | (italico ? 2 : 0) | (sublinhado ? 4 : 0));
    const auto it = mapa_.find(chave);
    if (it != mapa_.end()) return it->second;
    QFont f = Fonte(pontos, negrito, familia.c_str(), italico);
    f.setUnderline(sublinhado);
    fontes_.push_back(f);
    // A deque keeps existing TMedidor references valid as new fonts are added, which Medidor's
    // callers rely on.
    metricas_.emplace_back(f, &Superficie());
    const int i = static_cast<int>(fontes_.size()) - 1;
    mapa_.emplace(chave, i);
    return i;
  }
  const QFont& Fonte_(int i) const { return fontes_[static_cast<std::size_t>(i)]; }
  TMedidor& Medidor(int i) { return metricas_[static_cast<std::size_t>(i)]; }

 private:
  // A 1×1 image whose dots per metre are the pixels-per-inch value divided by 0.0254, rounded;
  // metrics measured on it come out in the report layer's pixels.
  static const QImage& Superficie() {
    static const QImage imagem = [] {
      QImage i(1, 1, QImage::Format_ARGB32);
      i.setDotsPerMeterX(static_cast<int>(kPixelsPorPolegada / 0.0254 + 0.5));
      i.setDotsPerMeterY(static_cast<int>(kPixelsPorPolegada / 0.0254 + 0.5));
      return i;
    }();
    return imagem;
  }
  std::map<std::tuple<std::string, int, int>, int> mapa_;
  std::vector<QFont> fontes_;
  std::deque<TMedidor> metricas_;
};

// Which fields count depends on tipo: r for fills, frames, pictures and codes; p1/p2 for lines; p1
// as the text baseline, with r the rotation box for rotated text.
struct TComando {
  enum TTipo { Fundo, Bordas, Linha, Texto, TextoGirado, Imagem, Barras, QR } tipo = Fundo;
  QRectF r;
  QPointF p1, p2;
  QColor cor = Qt::black;
  double espessura = 1;
  int bordas = 0;
  QString texto;
  int fonte = -1;
  QImage imagem;
  bool proporcao = true;
  std::string codigo;
  bool deFundo = false;  // the page background (overlay bands)
};

// Replays the commands at offset `o` with what the band's context and the
// painter ask: without `fundo` the page background is left out, and
// pictures are reduced to the painter's resolution.
void Reproduzir(TPintor& pintor, const std::vector<TComando>& cmds, const TFontes& fontes, QPointF o,
                bool fundo) {
  QPainter& p = pintor.Painter();
  for (const TComando& c : cmds) {
    // Overlay commands are left out unless the band's context asks for the page background.
    if (c.deFundo && !fundo) continue;
    switch (c.tipo) {
      case TComando::Fundo:
        p.fillRect(c.r.translated(o), c.cor);
        break;
      case TComando::Bordas: {
        // A pen of width 0 would draw a one-pixel line, so frames and lines of no width are
        // skipped.
        if (c.espessura <= 0) break;
        p.setPen(QPen(c.cor, c.espessura));
        const QRectF r = c.r.translated(o);
        if (c.bordas & 1) p.drawLine(r.topLeft(), r.bottomLeft());
        if (c.bordas & 2) p.drawLine(r.topRight(), r.bottomRight());
        if (c.bordas & 4) p.drawLine(r.topLeft(), r.topRight());
        if (c.bordas & 8) p.drawLine(r.bottomLeft(), r.bottomRight());
        break;
      }
      case TComando::Linha:
        if (c.espessura <= 0) break;
        p.setPen(QPen(c.cor, c.espessura));
        p.drawLine(c.p1 + o, c.p2 + o);
        break;
      case TComando::Texto:
        p.setFont(fontes.Fonte_(c.fonte));
        p.setPen(c.cor);
        p.drawText(c.p1 + o, c.texto);
        break;
      case TComando::TextoGirado:
        p.save();
        // The origin moves to the box's bottom-left and turns -90°, so the text reads upward and
        // p1 is measured from that corner along the box's height.
        p.translate(c.r.left() + o.x(), c.r.bottom() + o.y());
        p.rotate(-90);
        p.setFont(fontes.Fonte_(c.fonte));
        p.setPen(c.cor);
        p.drawText(c.p1, c.texto);
        p.restore();
        break;
      case TComando::Imagem:
        // Pictures and codes go through TPintor, which reduces pictures to the painter's
        // resolution.
        pintor.Imagem(c.r.translated(o), c.imagem, c.proporcao);
        break;
      case TComando::Barras:
        pintor.CodigoBarras128C(c.r.translated(o), c.codigo);
        break;
      case TComando::QR:
        pintor.QRCode(c.r.translated(o), c.codigo);
        break;
    }
  }
}

// ================================================================ text layout

struct TLinha {
  QString s;
  double largura = 0;
  bool quebrada = false;  // ends where the text was wrapped (justified lines)
};

// Breaks the text into lines of at most `largura`: at blanks (a word wider
// than the line is broken between characters, `palavraLonga` tells), or
// between any characters; without `quebrar` only at line breaks.
std::vector<TLinha> Quebrar(const QString& texto, TMedidor& m, double largura, bool quebrar,
                            bool qualquer, bool* palavraLonga) {
  // Lines are produced paragraph by paragraph, splitting at "\n".
  std::vector<TLinha> linhas;
  // Characters one after the other while they fit (at least one a line),
  // never parting a surrogate pair.
  auto porCaractere = [&](const QString& t, QString& resto) {
    // Full lines out of `t`; what is left (less than a line) goes to resto.
    qsizetype ini = 0;
    // Each line takes at least one character even when it is wider than largura, so the loop
    // always advances.
    while (ini < t.size()) {
      qsizetype fim = ini;
      double w = 0;
      while (fim < t.size()) {
        const double l = m.Letra(t, fim);
        // A break never falls before a low surrogate, which keeps each pair on one line.
        if (fim > ini && w + l > largura && !t[fim].isLowSurrogate()) break;
        w += l;
        ++fim;
      }
      // The last, partial line is handed back in resto so the caller can keep adding words to it.
      if (fim >= t.size()) {
        resto = t.mid(ini);
        return;
      }
      linhas.push_back({t.mid(ini, fim - ini), w, false});
      ini = fim;
    }
    resto.clear();
  };
  const QStringList paragrafos = texto.split(QLatin1Char('\n'));
  for (const QString& par : paragrafos) {
    // Without wrapping, or for an empty paragraph, the paragraph is one line as it stands, however
    // wide.
    if (!quebrar || par.isEmpty()) {
      linhas.push_back({par, par.isEmpty() ? 0.0 : m.Largura(par), false});
      continue;
    }
    // Breaking anywhere ignores word boundaries; the leftover becomes the paragraph's last line.
    if (qualquer) {
      QString resto;
      porCaractere(par, resto);
      linhas.push_back({resto, m.Largura(resto), false});
      continue;
    }
    // A line's width is the sum of its words and blanks (measured once
    // each), so a long paragraph costs one measure per word.
    QString linha;
    double wLinha = 0;
    const double wEspaco = m.Largura(QStringLiteral(" "));
    const QStringList palavras = par.split(QLatin1Char(' '));
    for (qsizetype k = 0; k < palavras.size(); ++k) {
      const QString& p = palavras[k];
      const double wp = m.Largura(p);
      const double w = k == 0 ? wp : wLinha + wEspaco + wp;
      // After a wrap, an empty word (from two blanks in a row) is absorbed instead of starting a
      // line with nothing on it.
      if (w <= largura || (k > 0 && linha.isEmpty() && p.isEmpty())) {
        if (k > 0) linha += QLatin1Char(' ');
        linha += p;
        wLinha = w;
        continue;
      }
      // A line ended by wrapping is marked so justification spreads it; a paragraph's last line is
      // not.
      if (!linha.isEmpty()) linhas.push_back({linha, wLinha, true});
      // A word wider than the line is cut by characters, and its tail starts the next line.
      if (wp > largura) {
        if (palavraLonga) *palavraLonga = true;
        QString resto;
        porCaractere(p, resto);
        linha = resto;
        wLinha = m.Largura(resto);
      } else {
        linha = p;
        wLinha = wp;
      }
    }
    linhas.push_back({linha, wLinha, false});
  }
  return linhas;
}

// A memo's text laid out: its font, lines and line step.
struct TTextoPosto {
  // The index into TFontes, the lines, the step between baselines (font height plus line spacing)
  // and the baseline's offset from a line's top.
  int fonte = -1;
  std::vector<TLinha> linhas;
  double passo = 0;
  double ascendente = 0;
  double Altura() const { return passo * static_cast<double>(linhas.size()); }
};

// The commands of a memo's lines in its rectangle `r`, each with the span
// it takes across the page (rotated text takes the whole rectangle).
template <class F>
void LinhasDoMemo(const TObjetoFR3& o, const TTextoPosto& t, const QRectF& r, TMedidor& m, F&& emitir) {
  // For rotated text the box's width is the distance across lines and its height the distance
  // along them.
  const bool girado = o.rotacao == 90;
  const double caixa = girado ? r.width() : r.height();        // across the lines
  const double comprimento = girado ? r.height() : r.width();  // along a line
  double desloc = o.gapY;
  const double conteudo = t.Altura();
  // Vertical alignment applies only when the lines fit with both gaps; otherwise the text starts
  // at gapY and runs past the box.
  if (conteudo + 2 * o.gapY <= caixa) {
    if (o.vAlign == 1) desloc = (caixa - conteudo) / 2;
    else if (o.vAlign == 2) desloc = caixa - o.gapY - conteudo;
  }
  for (std::size_t i = 0; i < t.linhas.size(); ++i) {
    const TLinha& l = t.linhas[i];
    if (l.s.isEmpty()) continue;
    double x = o.gapX;
    // Centring uses the whole length and ignores gapX; right alignment keeps gapX from the right
    // edge.
    if (o.hAlign == 1) x = (comprimento - l.largura) / 2;
    else if (o.hAlign == 2) x = comprimento - o.gapX - l.largura;
    const double topo = desloc + static_cast<double>(i) * t.passo;
    TComando c;
    c.texto = l.s;
    c.fonte = t.fonte;
    c.cor = o.cor;
    // Justification applies to upright wrapped lines with blanks only; a paragraph's last line
    // keeps the left alignment.
    if (o.hAlign == 3 && !girado && l.quebrada && l.s.contains(QLatin1Char(' '))) {
      // Justified: the words spread over the whole width.
      const QStringList palavras = l.s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      double soma = 0;
      for (const QString& p : palavras) soma += m.Largura(p);
      // The spare width is shared among the gaps between words. With comprimento 200, gapX 2,
      // three words measuring 150 in total: (200 − 4 − 150) / 2 = 23 per gap.
      const double folga = palavras.size() > 1 ? (comprimento - 2 * o.gapX - soma) / static_cast<double>(palavras.size() - 1) : 0;
      if (palavras.size() > 1 && folga > 0) {
        double xp = r.left() + o.gapX;
        for (const QString& p : palavras) {
          TComando w = c;
          w.tipo = TComando::Texto;
          w.texto = p;
          w.p1 = QPointF(xp, r.top() + topo + t.ascendente);
          // Only the first word of a justified line marks the line's span, so each line is
          // recorded once in the band's list of uncuttable spans.
          emitir(std::move(w), r.top() + topo, r.top() + topo + t.passo, &p == &palavras.front());
          xp += m.Largura(p) + folga;
        }
        continue;
      }
    }
    if (girado) {
      c.tipo = TComando::TextoGirado;
      c.r = r;
      c.p1 = QPointF(x, topo + t.ascendente);
      // Rotated text records no line span, so a band cut is not held back by it; it is placed
      // whole with the piece where its box starts.
      emitir(std::move(c), r.top(), r.bottom(), false);
    } else {
      c.tipo = TComando::Texto;
      c.p1 = QPointF(r.left() + x, r.top() + topo + t.ascendente);
      emitir(std::move(c), r.top() + topo, r.top() + topo + t.passo, true);
    }
  }
}

// =============================================================== preparation

struct TElemento {
  // topo and base are band-relative and decide in which piece the element lands when the band is
  // split over pages.
  TComando c;
  double topo = 0, base = 0;  // band-relative
  bool recortar = false;      // cut at page boundaries (fills, frames, lines)
  int adiado = 0;             // a memo whose text waits for [TotalPages#]
};

struct TInstancia {
  bool visivel = true;
  // The band's height after stretching; elements and line spans are relative to its top.
  double h = 0;
  std::vector<TElemento> elementos;
  std::vector<std::pair<double, double>> linhas;  // text lines: no cut inside
};

struct TPaginaSaida {
  // Index into the documents Executar returns: one document per layout page.
  int documento = 0;
  std::vector<TComando> comandos;
};

class TPreparacao {
 public:
  TPreparacao(const TDadosLayoutFR3& d, const std::map<std::string, std::string>& variaveis,
              const std::function<void(TObjetoAntesImprimir&)>& gancho, const TConjuntosRelatorio& dados,
              const TMargens* substitutas, std::vector<std::string>& avisos, TDateTime agora)
      : d_(d), gancho_(gancho), substitutas_(substitutas), avisos_(avisos),
        c_{dados, variaveis, [this](const std::string& a) { Avisar(a); }, {}} {
    // Warnings already gathered when the layout was read are marked as seen, so preparation does
    // not repeat them.
    for (const std::string& a : avisos_) vistos_.insert(a);
    // An Agora of 0 means the current time.
    c_.agora = agora != 0 ? agora : Now();
  }

  std::vector<TDocumentoRelatorio> Executar();

 private:
  void Avisar(const std::string& a) {
    if (vistos_.insert(a).second) avisos_.push_back(a);
  }
  // Only the positive values of the substitute margins replace the layout's.
  TMargens Margens(const TPaginaFR3& p) const {
    TMargens m = p.margens;
    if (substitutas_) {
      if (substitutas_->Superior > 0) m.Superior = substitutas_->Superior;
      if (substitutas_->Inferior > 0) m.Inferior = substitutas_->Inferior;
      if (substitutas_->Esquerda > 0) m.Esquerda = substitutas_->Esquerda;
      if (substitutas_->Direita > 0) m.Direita = substitutas_->Direita;
    }
    return m;
  }
  static TDocumentoRelatorio Documento(const TPaginaFR3& p, const TMargens& m) {
    TDocumentoRelatorio doc;
    doc.margens = m;
    // Sizes within 0.5 mm of A4 use the standard orientation; any other size is given as a custom
    // paper size.
    if (std::abs(p.larguraMm - 210) < 0.5 && std::abs(p.alturaMm - 297) < 0.5) {
      doc.orientacao = TOrientacao::Retrato;
    } else if (std::abs(p.larguraMm - 297) < 0.5 && std::abs(p.alturaMm - 210) < 0.5) {
      doc.orientacao = TOrientacao::Paisagem;
    } else {
      doc.orientacao = p.paisagem ? TOrientacao::Paisagem : TOrientacao::Retrato;
      doc.papelMm = QSizeF(p.larguraMm, p.alturaMm);
    }
    return doc;
  }
  // The printable height exactly as the report layer computes it.
  static double AlturaUtil(const TDocumentoRelatorio& doc) {
    const bool paisagem = doc.orientacao == TOrientacao::Paisagem;
    const double alturaPagina = doc.papelMm ? MmParaPx(doc.papelMm->height()) : paisagem ? kLarguraA4 : kAlturaA4;
    const double y0 = MmParaPx(doc.margens.Superior);
    return std::max(0.0, alturaPagina - y0 - MmParaPx(doc.margens.Inferior));
  }

  void PrepararPagina(const TPaginaFR3& p, int documento, double altura);
  TInstancia Construir(const TBandaFR3& b);
  void NovaPagina();
  void Colocar(const TInstancia& inst, const TBandaFR3& b);
  void ColocarComFilhos(const TBandaFR3& b, int profundidade = 0);
  // Places the part [a, b) of the band at `y` of the page (the last one
  // when not given).
  void Peca(const TInstancia& inst, double a, double b, double y, std::size_t pagina = SIZE_MAX);
  double Corte(const TInstancia& inst, double a, double c) const;
  // The lowest cut from the band's top that holds a whole text line (the
  // band's height when it has none): the least of it worth placing on a page.
  double PrimeiroCorte(const TInstancia& inst) const;
  QImage ImagemDe(const TObjetoFR3& o);
  TTextoPosto Dispor(const TObjetoFR3& o, const std::string& texto, double largura, double altura, bool estica);

  const TDadosLayoutFR3& d_;
  const std::function<void(TObjetoAntesImprimir&)>& gancho_;
  const TMargens* substitutas_;
  std::vector<std::string>& avisos_;
  std::set<std::string> vistos_;
  TContexto c_;
  // Held by shared pointer because each page's drawing closure keeps the fonts after this object
  // is gone.
  std::shared_ptr<TFontes> fontes_ = std::make_shared<TFontes>();
  // Decoded pictures: "b:" keys for dataset bytes and "f:" keys for file names, a failed load
  // included, so each is tried once.
  std::map<std::string, QImage> imagens_;

  // The page element being laid out.
  const TPaginaFR3* pagina_ = nullptr;
  int documento_ = 0;
  // limite_ is the lowest y bands may reach (above the page footer); y_ is the next free y;
  // yInicio_ is the first y below the page header and the repeated column header.
  double limite_ = 0, y_ = 0, yInicio_ = 0;
  // Whether the current page has body bands; a band that starts a new page only turns one when it
  // does.
  bool conteudo_ = false;
  const TBandaFR3* cabecalhoPagina_ = nullptr;
  const TBandaFR3* overlay_ = nullptr;
  const TBandaFR3* repetir_ = nullptr;  // column header reprinted on new pages
  std::vector<TPaginaSaida> paginas_;
  // Memos waiting for the page count, and where each was placed.
  struct TAdiado {
    // The row context of a deferred memo, restored when its text is finally written.
    const TObjetoFR3* o;
    const TConjuntoDados* ds;
    int linha, linhaNumero;
  };
  struct TColocacao {
    // Index into adiados_ (0-based), the output page and the memo's box on that page.
    int adiado;
    std::size_t pagina;
    QRectF caixa;
  };
  std::vector<TAdiado> adiados_;
  std::vector<TColocacao> colocacoes_;
  void EscreverAdiados();
};

// Reads the picture from a dataset's bytes or file-name field, or from a resolved FileLink,
// through the imagens_ cache.
QImage TPreparacao::ImagemDe(const TObjetoFR3& o) {
  std::string arquivo;
  if (!o.conjunto.empty() && !o.campo.empty()) {
    const TValorCampo* v = LerCampo(c_, o.conjunto, o.campo);
    if (!v) return {};
    if (const auto* b = std::get_if<TBytesCampo>(v)) {
      if (b->bytes.empty()) return {};
      // The datasets are const during preparation, so the address and size of a cell's bytes
      // identify it; a picture repeated on every row is decoded once.
      const std::string chave = "b:" + std::to_string(reinterpret_cast<std::uintptr_t>(b->bytes.data())) + ":" +
                                std::to_string(b->bytes.size());
      auto it = imagens_.find(chave);
      if (it == imagens_.end()) {
        QImage img;
        img.loadFromData(reinterpret_cast<const uchar*>(b->bytes.data()),
                         static_cast<int>(std::min<std::size_t>(b->bytes.size(), 0x7fffffff)));
        it = imagens_.emplace(chave, img).first;
      }
      return it->second;
    }
    // A field that does not hold bytes is read as a file name.
    arquivo = TextoDoValor(*v);
  } else if (!o.arquivo.empty()) {
    arquivo = Resolver(o.arquivo, c_, nullptr);
  }
  arquivo = Aparar(arquivo);
  if (arquivo.empty()) return {};
  auto it = imagens_.find("f:" + arquivo);
  if (it == imagens_.end()) {
    QImage img;
    // Names of 4096 bytes or more are not loaded, and a failed load is cached as a null picture,
    // which prints nothing.
    if (arquivo.size() < 4096) img.load(Q(arquivo));
    it = imagens_.emplace("f:" + arquivo, img).first;
  }
  return it->second;
}

// Chooses the font size and line breaks of a memo's text for a box of largura × altura.
TTextoPosto TPreparacao::Dispor(const TObjetoFR3& o, const std::string& texto, double largura, double altura,
                                bool estica) {
  QString t = Q(texto);
  // CR LF and lone CR become LF. Trailing line breaks are removed so they do not add empty lines.
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  while (t.endsWith(QLatin1Char('\n'))) t.chop(1);
  TTextoPosto r;
  // The width for text is the box less both horizontal gaps, never below 1.
  const double util = std::max(1.0, largura - 2 * o.gapX);
  double pontos = o.pontos;
  for (;;) {
    r.fonte = fontes_->Indice(o.familia, pontos, o.negrito, o.italico, o.sublinhado);
    TMedidor& m = fontes_->Medidor(r.fonte);
    // Each attempt takes its font from the shared cache, so retrying at a smaller size costs only
    // the measuring.
    r.passo = m.Metricas().height() + o.espacoLinhas;
    r.ascendente = m.Metricas().ascent() + o.espacoLinhas / 2;
    bool longa = false;
    // A stretching box grows with its lines; one that does not wrap (a
    // value: a quantity with all its places, two units one under the other)
    // keeps its own line breaks and shrinks a line wider than itself rather
    // than cut it.
    r.linhas = Quebrar(t, m, util, o.quebrar, false, &longa);
    // An empty text, or a stretching wrapped memo that grows with its lines, keeps the layout's
    // size.
    if (t.isEmpty() || (estica && o.quebrar)) return r;
    bool cabe = !longa;
    if (!o.quebrar)
      for (const TLinha& l : r.linhas) cabe = cabe && l.largura <= util + 0.5;
    // A text of several lines must fit the box's height with both gaps, allowing 0.3 of a line
    // step; a single line is never shrunk for height.
    if (!estica && cabe && r.linhas.size() > 1) cabe = r.Altura() + 2 * o.gapY <= altura + 0.3 * r.passo;
    if (cabe) return r;
    if (pontos <= 5.0) {
      // Still too big at the smallest size: lines broken anywhere, nothing cut.
      r.linhas = Quebrar(t, m, util, true, true, nullptr);
      return r;
    }
    // Far too big (the text needs many times the box): straight to the
    // smallest size instead of every step on the way.
    const double excesso = r.Altura() / std::max(1.0, altura);
    const double escala = pontos / 5.0;
    pontos = excesso > escala * escala * 1.5 ? 5.0 : std::max(5.0, pontos - 0.5);
  }
}

// Builds one instance of a band for the current row: the hook's answers, the texts resolved and
// laid out, stretching applied and the drawing elements made.
TInstancia TPreparacao::Construir(const TBandaFR3& b) {
  TInstancia inst;
  TObjetoAntesImprimir ob;
  ob.nome = b.nome;
  ob.tipo = TTipoObjetoFR3::Banda;
  ob.visivel = b.visivel;
  // The hook sees the band first and may hide it whole; a hidden band keeps no elements.
  if (gancho_) gancho_(ob);
  inst.visivel = ob.visivel;
  if (!inst.visivel) return inst;

  struct TPosto {
    const TObjetoFR3* o;
    double y, h;  // after stretching
    // cresce is how much a stretching memo must grow beyond its height.
    double cresce = 0;
    TTextoPosto texto;
    QImage imagem;
    std::string codigo;
    int adiado = 0;
  };
  std::vector<TPosto> postos;
  postos.reserve(b.objetos.size());
  for (const TObjetoFR3& o : b.objetos) {
    ob.nome = o.nome;
    // Named so that a division by zero warning points to this object.
    c_.objeto = o.nome;
    ob.tipo = o.tipo;
    ob.visivel = o.visivel;
    ob.texto.clear();
    ob.imagem = QImage();
    bool usaTotal = false;
    TPosto p{&o, o.y, std::max(0.0, o.h), 0.0, {}, {}, {}, 0};
    switch (o.tipo) {
      case TTipoObjetoFR3::Memo: {
        // The flag is cleared around this memo so that only its own use of the page count is seen,
        // then the earlier state is restored.
        const bool antes = c_.usouTotal;
        c_.usouTotal = false;
        ob.texto = Resolver(o.partes, c_, o.formato ? &o : nullptr);
        usaTotal = c_.usouTotal;
        c_.usouTotal = antes;
        break;
      }
      case TTipoObjetoFR3::Imagem:
        ob.imagem = ImagemDe(o);
        break;
      case TTipoObjetoFR3::CodigoBarras:
      case TTipoObjetoFR3::QRCode:
        // A bar-code expression is evaluated directly and may raise usouTotal, which stays raised.
        ob.texto = o.codigo ? ComoTexto(Avaliar(*o.codigo, c_)) : Resolver(o.partes, c_, nullptr);
        break;
      default:
        break;
    }
    // The hook sees the resolved text or picture and may change it or hide the object.
    if (gancho_) gancho_(ob);
    if (!ob.visivel) continue;
    if (o.tipo == TTipoObjetoFR3::Memo) {
      // A memo stretches only in a stretched band, with a stretch mode, and upright.
      const bool estica = b.esticada && o.estica != 0 && o.rotacao == 0;
      if (usaTotal && !estica && o.rotacao == 0) {
        // [TotalPages#] in a memo of fixed size: written once the pages are
        // counted, with no second pass.
        adiados_.push_back({&o, c_.ds, c_.linha, c_.linhaNumero});
        // Stored 1-based so that 0 means not deferred.
        p.adiado = static_cast<int>(adiados_.size());
        postos.push_back(std::move(p));
        continue;
      }
      // A stretching memo cannot wait for the count, so its use stays recorded and Executar runs
      // another pass when the count changes.
      if (usaTotal) c_.usouTotal = true;
      // For rotated text, the box's height is the length along the lines and its width the space
      // across them.
      if (o.rotacao == 90)
        p.texto = Dispor(o, ob.texto, p.h, std::max(0.0, o.w), false);
      else
        p.texto = Dispor(o, ob.texto, std::max(0.0, o.w), p.h, estica);
      if (estica && !p.texto.linhas.empty()) {
        const double precisa = p.texto.Altura() + 2 * o.gapY;
        // Growth needed for all lines plus both vertical gaps.
        if (precisa > p.h) p.cresce = precisa - p.h;
      }
    } else if (o.tipo == TTipoObjetoFR3::Imagem) {
      if (ob.imagem.isNull()) continue;
      p.imagem = ob.imagem;
    } else if (o.tipo == TTipoObjetoFR3::CodigoBarras || o.tipo == TTipoObjetoFR3::QRCode) {
      p.codigo = Aparar(ob.texto);
      // Pictures that did not load, and codes with empty text, are left out.
      if (p.codigo.empty()) continue;
      if (o.tipo == TTipoObjetoFR3::CodigoBarras) {
        const bool digitos = std::all_of(p.codigo.begin(), p.codigo.end(), [](char ch) { return Digito(ch); });
        // Code 128 C needs an even number of digits; any other text is left out with a warning.
        if (!digitos || p.codigo.size() % 2) {
          Avisar("Código de barras não impresso (Code 128 C exige um número par de dígitos): " + o.nome);
          continue;
        }
      }
    }
    postos.push_back(std::move(p));
  }

  // Stretching: what lies below a growing memo moves down by its growth
  // (growths add up down the band); what reaches the band's bottom grows
  // with the band.
  double h = b.h;
  bool cresceu = false;
  // Without growth, every object keeps its place and the band its height.
  for (const TPosto& p : postos) cresceu = cresceu || p.cresce > 0;
  if (cresceu) {
    std::vector<std::size_t> ordem(postos.size());
    for (std::size_t i = 0; i < ordem.size(); ++i) ordem[i] = i;
    // Sorted by original top, ties kept in file order, so objects above are shifted before those
    // below them.
    std::stable_sort(ordem.begin(), ordem.end(), [&](std::size_t x, std::size_t y) { return postos[x].o->y < postos[y].o->y; });
    std::vector<double> desloc(postos.size(), 0.0);
    double fundoOriginal = 0, fundoNovo = 0;
    for (std::size_t a = 0; a < ordem.size(); ++a) {
      TPosto& pj = postos[ordem[a]];
      double d = 0;
      for (std::size_t k = 0; k < a; ++k) {
        const TPosto& pi = postos[ordem[k]];
        // An object counts as above when its bottom is at or above this top (0.5 tolerance). This
        // one moves down by the largest shift-plus-growth among them: A at y 0, h 10, grows by 15;
        // B at y 10 moves 15; C at y 30, below B, also moves 15.
        if (pj.o->y >= pi.o->y + pi.o->h - 0.5 && pi.o->y < pj.o->y)
          d = std::max(d, desloc[ordem[k]] + pi.cresce);
      }
      desloc[ordem[a]] = d;
      pj.y = pj.o->y + d;
      pj.h += pj.cresce;
      fundoOriginal = std::max(fundoOriginal, pj.o->y + std::max(0.0, pj.o->h));
      fundoNovo = std::max(fundoNovo, pj.y + pj.h);
    }
    // The band grows by as much as its lowest bottom moved down.
    h = std::max(b.h, b.h + fundoNovo - fundoOriginal);
    // Objects that reached the band's bottom grow with it, such as side frames; pictures, codes
    // and horizontal lines keep their size.
    for (TPosto& p : postos)
      if (p.o->y + std::max(0.0, p.o->h) >= b.h - 0.5 && p.y + p.h < h &&
          p.o->tipo != TTipoObjetoFR3::Imagem && p.o->tipo != TTipoObjetoFR3::CodigoBarras &&
          p.o->tipo != TTipoObjetoFR3::QRCode && !(p.o->tipo == TTipoObjetoFR3::Linha && p.o->h == 0))
        p.h = h - p.y;
  }
  for (TPosto& p : postos)
    if (p.o->tipo == TTipoObjetoFR3::Memo && p.o->estica == 2 && b.esticada && p.y + p.h < h) p.h = h - p.y;
  inst.h = h;

  // Elements.
  for (TPosto& p : postos) {
    const TObjetoFR3& o = *p.o;
    // The band's x is added, while y stays band-relative; the page position is added when the band
    // is placed.
    const QRectF r(b.x + o.x, p.y, o.w, p.h);
    auto elemento = [&](TComando c, double topo, double base, bool recortar) {
      inst.elementos.push_back({std::move(c), topo, base, recortar});
    };
    switch (o.tipo) {
      case TTipoObjetoFR3::Memo:
      case TTipoObjetoFR3::Forma: {
        if (o.fundo) {
          TComando c;
          c.tipo = TComando::Fundo;
          c.r = r;
          c.cor = *o.fundo;
          // Fills, frames and lines are cut at page boundaries; texts, pictures and codes are
          // placed whole.
          elemento(c, r.top(), r.bottom(), true);
        }
        if (o.tipo == TTipoObjetoFR3::Memo && p.adiado) {
          // Its text waits for the page count: a marker where it goes.
          TElemento e;
          e.c.tipo = TComando::Texto;
          e.c.r = r;
          e.topo = r.top();
          e.base = r.bottom();
          e.adiado = p.adiado;
          inst.elementos.push_back(std::move(e));
        } else if (o.tipo == TTipoObjetoFR3::Memo && !p.texto.linhas.empty()) {
          // Each text line adds its span, band-relative, to the spans a cut may not go through.
          LinhasDoMemo(o, p.texto, r, fontes_->Medidor(p.texto.fonte), [&](TComando c, double topo, double base, bool linha) {
            elemento(std::move(c), topo, base, false);
            if (linha) inst.linhas.emplace_back(topo, base);
          });
        }
        // Shapes always draw all four sides; memos draw the sides in their frame bits.
        const int bordas = o.tipo == TTipoObjetoFR3::Forma ? 15 : o.bordas;
        if (bordas && o.espessura > 0) {
          TComando c;
          c.tipo = TComando::Bordas;
          c.r = r;
          c.bordas = bordas;
          c.espessura = o.espessura;
          c.cor = o.corBorda;
          elemento(c, r.top(), r.bottom(), true);
        }
        break;
      }
      case TTipoObjetoFR3::Linha: {
        TComando c;
        c.tipo = TComando::Linha;
        c.p1 = QPointF(b.x + o.x, p.y);
        c.p2 = QPointF(b.x + o.x + o.w, p.y + p.h);
        c.espessura = o.espessura;
        c.cor = o.corBorda;
        // A line's span runs from its higher end to its lower one, whichever way it slopes.
        elemento(c, std::min(c.p1.y(), c.p2.y()), std::max(c.p1.y(), c.p2.y()), true);
        break;
      }
      case TTipoObjetoFR3::Imagem: {
        TComando c;
        c.tipo = TComando::Imagem;
        c.r = r;
        c.proporcao = o.manterProporcao;
        c.imagem = p.imagem;
        // A small picture (a QR code's modules) drawn large is scaled here
        // without smoothing, so its modules stay sharp.
        const double alvo = std::max(r.width(), r.height()) * 3;
        if (c.imagem.width() < 256 && c.imagem.height() < 256 && alvo > 2 * c.imagem.width()) {
          // Scaled by a whole factor: a 25-pixel picture in a 100 × 100 box gives a target of 300,
          // 300 > 50, so k is 12 and the picture becomes 300 × 300.
          const int k = std::max(1, static_cast<int>(alvo / std::max(1, c.imagem.width())));
          c.imagem = c.imagem.scaled(c.imagem.width() * k, c.imagem.height() * k, Qt::IgnoreAspectRatio,
                                     Qt::FastTransformation);
        }
        elemento(std::move(c), r.top(), r.bottom(), false);
        // A picture's frame is a separate element, cut at page boundaries like the others.
        if (o.bordas && o.espessura > 0) {
          TComando f;
          f.tipo = TComando::Bordas;
          f.r = r;
          f.bordas = o.bordas;
          f.espessura = o.espessura;
          f.cor = o.corBorda;
          elemento(f, r.top(), r.bottom(), true);
        }
        break;
      }
      case TTipoObjetoFR3::CodigoBarras:
      case TTipoObjetoFR3::QRCode: {
        TComando c;
        // The code's text is kept as it is; TPintor encodes it when drawing.
        c.tipo = o.tipo == TTipoObjetoFR3::QRCode ? TComando::QR : TComando::Barras;
        c.r = r;
        c.codigo = p.codigo;
        elemento(std::move(c), r.top(), r.bottom(), false);
        break;
      }
      default:
        break;
    }
  }
  return inst;
}

// Moving the cut up to a line's top may make it cross another line, so the scan repeats until
// nothing moves. Only lines that start at or below a are considered.
double TPreparacao::Corte(const TInstancia& inst, double a, double c) const {
  // Moves the cut up to the top of any text line it would go through.
  for (bool mudou = true; mudou;) {
    mudou = false;
    for (const auto& [topo, base] : inst.linhas)
      if (topo >= a - 0.01 && topo < c - 0.01 && base > c + 0.01) {
        c = topo;
        mudou = true;
      }
  }
  return c;
}

// The bases are tried from the highest up the band; a line base crossed by a lower line beside it
// is skipped.
double TPreparacao::PrimeiroCorte(const TInstancia& inst) const {
  std::vector<double> bases;
  for (const auto& linha : inst.linhas) bases.push_back(linha.second);
  std::sort(bases.begin(), bases.end());
  for (double b : bases) {
    // A base at the band's bottom means the whole band is the least piece.
    if (b >= inst.h - 0.01) break;
    // A line beside it that goes lower pulls the cut above both.
    if (Corte(inst, 0, b) >= b - 0.01) return b;
  }
  return inst.h;
}

void TPreparacao::Peca(const TInstancia& inst, double a, double b, double y, std::size_t pagina) {
  // Pieces go to the last page unless a page is named, as page footers do.
  if (pagina == SIZE_MAX) pagina = paginas_.size() - 1;
  std::vector<TComando>& cmds = paginas_[pagina].comandos;
  const double dy = y - a;
  // The last piece also takes whole elements that start after its top, so nothing is lost below
  // the final cut.
  const bool ultima = b >= inst.h - 0.01;
  for (const TElemento& e : inst.elementos) {
    // Cuttable elements are clipped to the piece [a, b) and may appear on several pages.
    if (e.recortar && e.base > e.topo) {
      const double t = std::max(e.topo, a), u = std::min(e.base, b);
      if (u <= t) continue;
      TComando c = e.c;
      if (c.tipo == TComando::Linha) {
        // Each end of a line keeps its side: the end that was at the top moves to the piece's top,
        // and the other to its bottom.
        c.p1.setY(c.p1.y() == e.topo ? t : u);
        c.p2.setY(c.p2.y() == e.topo ? t : u);
        c.p1.ry() += dy;
        c.p2.ry() += dy;
      } else {
        c.r = QRectF(c.r.left(), t + dy, c.r.width(), u - t);
      }
      cmds.push_back(std::move(c));
      continue;
    }
    // Placed whole on the page where it starts.
    if (!((e.topo >= a - 0.01 || a == 0) && (e.topo < b - 0.01 || ultima))) continue;
    // A deferred memo records its page and shifted box; its text is written once the page count is
    // known.
    if (e.adiado) {
      colocacoes_.push_back({e.adiado - 1, pagina, e.c.r.translated(0, dy)});
      continue;
    }
    // Elements starting after a but before b are shifted by the piece's offset dy.
    TComando c = e.c;
    c.r.translate(0, dy);
    c.p1.ry() += dy;
    c.p2.ry() += dy;
    cmds.push_back(std::move(c));
  }
}

// Adds a page and lays its fixed bands in order: overlay, page header, then the repeated column
// header.
void TPreparacao::NovaPagina() {
  // The page count is capped at 5000.
  if (paginas_.size() >= 5000) throw ERelatorio("Layout de relatório gera páginas demais (mais de 5000)");
  paginas_.push_back({documento_, {}});
  // Numbers count every page of the preparation, across layout pages, and are set before the
  // headers are built so [Page#] in them shows this page.
  c_.pagina = static_cast<int>(paginas_.size());
  y_ = 0;
  conteudo_ = false;
  if (overlay_) {
    const TInstancia o = Construir(*overlay_);
    if (o.visivel) {
      std::vector<TComando>& cmds = paginas_.back().comandos;
      const std::size_t antes = cmds.size();
      Peca(o, 0, o.h, overlay_->topo);
      // Marked as background so that Reproduzir drops the overlay when the band context does not
      // ask for it.
      for (std::size_t k = antes; k < cmds.size(); ++k) cmds[k].deFundo = true;
    }
  }
  // The page header skips the first page only when its flag says so.
  if (cabecalhoPagina_ && (paginas_.size() > 1 || cabecalhoPagina_->primeiraPagina)) {
    const TInstancia ph = Construir(*cabecalhoPagina_);
    if (ph.visivel) {
      Peca(ph, 0, ph.h, y_);
      y_ += ph.h;
    }
  }
  if (repetir_) {
    const TInstancia hd = Construir(*repetir_);
    if (hd.visivel) {
      Peca(hd, 0, hd.h, y_);
      y_ += hd.h;
    }
  }
  // A band that is not split starts a page here when it does not fit below the current content.
  yInicio_ = y_;
}

// Places a band at y_: whole when it fits, whole on a new page when it cannot be split and fits an
// empty page, otherwise split at text line boundaries.
void TPreparacao::Colocar(const TInstancia& inst, const TBandaFR3& b) {
  // StartNewPage starts a new page only when the current one already has body bands.
  if (b.novaPagina && conteudo_) NovaPagina();
  const double h = inst.h;
  // 0.01 of tolerance, so a band that ends exactly at the limit stays on the page.
  if (y_ + h <= limite_ + 0.01) {
    Peca(inst, 0, h, y_);
    y_ += h;
    conteudo_ = true;
    return;
  }
  // A band that does not fit even an empty page is split anyway, whatever AllowSplit says.
  if (!b.dividir && h <= limite_ - yInicio_ + 0.01) {
    if (conteudo_) NovaPagina();
    Peca(inst, 0, h, y_);
    y_ += h;
    conteudo_ = true;
    return;
  }
  // Split over pages at text line boundaries.
  double a = 0;
  while (a < h - 0.01) {
    const double espaco = limite_ - y_;
    // The remaining part goes whole when it fits; otherwise the cut is pulled up to a text line's
    // top.
    double corte = a + espaco >= h ? h : Corte(inst, a, a + espaco);
    // A first piece without a whole text line (a sliver of frame) is not
    // worth leaving at the foot of a page.
    if (corte <= a + 0.01 || (a == 0 && corte < h && conteudo_ && !inst.linhas.empty() &&
                                  espaco < PrimeiroCorte(inst) - 0.01)) {
      if (conteudo_) {
        NovaPagina();
        continue;
      }
      // On a page with no content, something must go, so at least max(space, 20) units are placed;
      // this keeps the loop advancing.
      corte = std::min(h, a + std::max(espaco, 20.0));
    }
    Peca(inst, a, corte, y_);
    y_ += corte - a;
    conteudo_ = true;
    a = corte;
    // A page is opened only when part of the band is still left.
    if (a < h - 0.01) NovaPagina();
  }
}

void TPreparacao::ColocarComFilhos(const TBandaFR3& b, int profundidade) {
  const TInstancia inst = Construir(b);
  if (inst.visivel) Colocar(inst, b);
  // Children are followed to 32 levels. A hidden band's child prints only when
  // PrintChildIfInvisible is set.
  if (b.iFilho >= 0 && profundidade < 32 && (inst.visivel || b.filhoSeInvisivel))
    ColocarComFilhos(pagina_->bandas[static_cast<std::size_t>(b.iFilho)], profundidade + 1);
}

void TPreparacao::PrepararPagina(const TPaginaFR3& p, int documento, double altura) {
  pagina_ = &p;
  documento_ = documento;
  // Fixed bands are looked up again on each layout page; only the first band of each kind counts.
  cabecalhoPagina_ = overlay_ = repetir_ = nullptr;
  const TBandaFR3 *titulo = nullptr, *sumario = nullptr, *rodapePagina = nullptr;
  for (const TBandaFR3& b : p.bandas) {
    if (b.tipo == TTipoBandaFR3::CabecalhoPagina && !cabecalhoPagina_) cabecalhoPagina_ = &b;
    if (b.tipo == TTipoBandaFR3::Overlay && !overlay_) overlay_ = &b;
    if (b.tipo == TTipoBandaFR3::Titulo && !titulo) titulo = &b;
    if (b.tipo == TTipoBandaFR3::Sumario && !sumario) sumario = &b;
    if (b.tipo == TTipoBandaFR3::RodapePagina && !rodapePagina) rodapePagina = &b;
  }
  // The page footer's height is kept free at the bottom, and at least 20 units always remain for
  // bands.
  limite_ = std::max(20.0, altura - (rodapePagina ? rodapePagina->h : 0.0));
  // Page footers of this layout page go on the pages from this index on.
  const std::size_t primeira = paginas_.size();
  c_.ds = nullptr;
  c_.linha = 0;
  c_.linhaNumero = 0;
  // The first page is opened before the title, so the title follows the overlay and the page
  // header.
  NovaPagina();
  if (titulo) ColocarComFilhos(*titulo);

  const TBandaFR3* cabecalho = nullptr;
  bool imprimiuDados = false;
  // Bands run in file order. A column header waits for the next data band, which prints it with
  // its first row.
  for (const TBandaFR3& b : p.bandas) {
    switch (b.tipo) {
      case TTipoBandaFR3::Cabecalho:
        cabecalho = &b;
        break;
      case TTipoBandaFR3::Mestre:
      case TTipoBandaFR3::Detalhe: {
        const TConjuntoDados* ds = nullptr;
        // Fixed row counts run without a dataset, so field reads inside them see no data band.
        int linhas = b.linhasFixas;
        if (linhas < 0) {
          ds = c_.dados.Procurar(b.conjunto);
          if (!ds) Avisar("Conjunto de dados desconhecido: " + b.conjunto);
          linhas = ds ? ds->Linhas() : 0;
        }
        // A footer prints only after a data band that had rows.
        imprimiuDados = linhas > 0;
        for (int r = 0; r < linhas; ++r) {
          c_.ds = ds;
          c_.linha = r;
          c_.linhaNumero = r + 1;
          if (r == 0 && cabecalho) {
            const TInstancia hd = Construir(*cabecalho);
            if (hd.visivel) {
              // The column header stays with the first row: with all of it,
              // or with its first text line when the row is split over pages
              // anyway (a long text would otherwise leave the rest of this
              // page blank).
              const TInstancia primeira = Construir(b);
              double junto = 0;
              if (primeira.visivel) {
                // The row counts as split when it may split or does not fit a page below the
                // header.
                const bool divide = b.dividir || primeira.h > limite_ - yInicio_ - hd.h + 0.01;
                junto = divide ? PrimeiroCorte(primeira) : primeira.h;
              }
              // With the header and what must go with it not fitting, both move to a new page.
              if (y_ + hd.h + junto > limite_ + 0.01 && conteudo_) NovaPagina();
              Colocar(hd, *cabecalho);
              // A header marked for reprinting is repeated on pages opened while its data band
              // runs.
              if (cabecalho->repetir) repetir_ = cabecalho;
            }
          }
          ColocarComFilhos(b);
        }
        // The row context and the repeated header end with the data band.
        repetir_ = nullptr;
        cabecalho = nullptr;
        c_.ds = nullptr;
        c_.linha = 0;
        c_.linhaNumero = 0;
        break;
      }
      case TTipoBandaFR3::Rodape:
        // Each footer is used up by the first data band before it.
        if (imprimiuDados) ColocarComFilhos(b);
        imprimiuDados = false;
        break;
      default:
        break;
    }
  }
  // The summary follows all data bands and may be split over pages like any band.
  if (sumario) ColocarComFilhos(*sumario);

  // Page footers are added after the pages exist, so each is built with its own page number and
  // placed at limite_.
  if (rodapePagina) {
    const std::size_t ultima = paginas_.size() - 1;
    for (std::size_t k = primeira; k < paginas_.size(); ++k) {
      if (k == primeira && !rodapePagina->primeiraPagina) continue;
      // On a one-page document, the last-page flag does not remove the footer.
      if (k == ultima && !rodapePagina->ultimaPagina && ultima != primeira) continue;
      c_.pagina = static_cast<int>(k) + 1;
      const TInstancia rp = Construir(*rodapePagina);
      if (!rp.visivel) continue;
      Peca(rp, 0, rp.h, limite_, k);
    }
  }
}

// Restores each deferred memo's row and page, resolves its text with the final count, passes it to
// the hook, and lays it out in its box without stretching.
void TPreparacao::EscreverAdiados() {
  for (const TColocacao& k : colocacoes_) {
    const TAdiado& a = adiados_[static_cast<std::size_t>(k.adiado)];
    const TObjetoFR3& o = *a.o;
    c_.ds = a.ds;
    c_.linha = a.linha;
    c_.linhaNumero = a.linhaNumero;
    c_.pagina = static_cast<int>(k.pagina) + 1;
    TObjetoAntesImprimir ob;
    ob.nome = o.nome;
    c_.objeto = o.nome;
    ob.tipo = o.tipo;
    ob.visivel = true;
    ob.texto = Resolver(o.partes, c_, o.formato ? &o : nullptr);
    if (gancho_) gancho_(ob);
    if (!ob.visivel) continue;
    // The box keeps its size, so a long text is shrunk by Dispor rather than grown.
    const TTextoPosto t = Dispor(o, ob.texto, k.caixa.width(), k.caixa.height(), false);
    std::vector<TComando>& cmds = paginas_[k.pagina].comandos;
    LinhasDoMemo(o, t, k.caixa, fontes_->Medidor(t.fonte),
                 [&](TComando c, double, double, bool) { cmds.push_back(std::move(c)); });
  }
  c_.ds = nullptr;
}

// Lays out every layout page, repeating when the page count read by stretching texts changes, then
// writes deferred memos and turns each page into a band of drawing commands.
std::vector<TDocumentoRelatorio> TPreparacao::Executar() {
  std::vector<TDocumentoRelatorio> docs;
  if (d_.paginas.empty()) return docs;
  std::vector<double> alturas;
  for (const TPaginaFR3& p : d_.paginas) {
    // Margins and printable height are computed once per layout page and reused in each pass.
    docs.push_back(Documento(p, Margens(p)));
    alturas.push_back(AlturaUtil(docs.back()));
  }
  // [TotalPages#] is known after laying out once: a second pass, only when
  // a text used it and the count differs from what was assumed.
  int total = 1;
  // At most three passes; if the count still changes, the last layout stands.
  for (int passo = 0; passo < 3; ++passo) {
    paginas_.clear();
    adiados_.clear();
    colocacoes_.clear();
    c_.total = total;
    c_.usouTotal = false;
    for (std::size_t k = 0; k < d_.paginas.size(); ++k)
      PrepararPagina(d_.paginas[k], static_cast<int>(k), alturas[k]);
    // One pass is enough when no text read the count, or when the count assumed was right.
    if (!c_.usouTotal || static_cast<int>(paginas_.size()) == total) break;
    total = static_cast<int>(paginas_.size());
  }
  // Deferred memos always get the real count, whatever pass ended the loop.
  c_.total = static_cast<int>(paginas_.size());
  EscreverAdiados();
  // Each closure shares the fonts, which outlive this object.
  std::shared_ptr<const TFontes> fontes = fontes_;
  for (TPaginaSaida& p : paginas_) {
    TDocumentoRelatorio& doc = docs[static_cast<std::size_t>(p.documento)];
    // Commands move into a shared vector, so copies of the band draw the same list.
    auto cmds = std::make_shared<const std::vector<TComando>>(std::move(p.comandos));
    TBanda banda;
    // Each page is a single band as tall as the printable height of its layout page.
    banda.altura = alturas[static_cast<std::size_t>(p.documento)];
    banda.desenhar = [cmds, fontes](TPintor& pintor, const QRectF& r, const TContextoBanda& contexto) {
      QPainter& painter = pintor.Painter();
      painter.save();
      // Clipping is turned off inside save/restore, so elements drawn past the band's rectangle
      // still show.
      painter.setClipping(false);
      Reproduzir(pintor, *cmds, *fontes, r.topLeft(), contexto.fundo);
      painter.restore();
    };
    doc.detalhes.push_back(std::move(banda));
  }
  return docs;
}

}  // namespace

// ================================================================ interface

TLayoutFR3::TLayoutFR3() : d_(std::make_shared<TDadosLayoutFR3>()) {}
// Copies share the parsed layout through d_.
TLayoutFR3::~TLayoutFR3() = default;
TLayoutFR3::TLayoutFR3(const TLayoutFR3&) = default;
TLayoutFR3& TLayoutFR3::operator=(const TLayoutFR3&) = default;
TLayoutFR3::TLayoutFR3(TLayoutFR3&&) noexcept = default;
TLayoutFR3& TLayoutFR3::operator=(TLayoutFR3&&) noexcept = default;

// Sizes print in MB with one decimal and a decimal comma: 1572864 bytes gives "1,5 MB".
std::string MensagemLayoutGrandeDemais(std::uintmax_t tamanho, std::string_view origem) {
  const auto mb = [](std::uintmax_t bytes) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    std::string s = b;
    for (char& ch : s)
      if (ch == '.') ch = ',';
    return s + " MB";
  };
  std::string r = "Layout de relatório inválido: ";
  r += origem.empty() ? std::string("o texto") : "o arquivo \"" + std::string(origem) + "\"";
  return r + " tem " + mb(tamanho) + ", mais que o limite de " + mb(kTamanhoMaximoLayout);
}

TLayoutFR3 TLayoutFR3::Ler(std::string_view entrada) {
  // The size is checked before any copy or conversion.
  if (entrada.size() > kTamanhoMaximoLayout) throw ERelatorio(MensagemLayoutGrandeDemais(entrada.size(), {}));
  // Layouts saved in the Windows code page read as well: the text becomes
  // UTF-8 and a declaration naming another encoding is dropped.
  std::string texto(entrada);
  const bool utf8 = Utf8Valido(texto);
  // Text that is not valid UTF-8 is taken as the Windows code page and converted.
  if (!utf8) texto = AnsiParaTexto(texto);
  if (texto.rfind("<?xml", 0) == 0) {
    const std::size_t fim = texto.find("?>");
    if (fim != std::string::npos) {
      const std::string declaracao = MinusculasASCII(texto.substr(0, fim));
      const std::size_t enc = declaracao.find("encoding");
      // The declaration is removed when the text was converted, or when it names an encoding other
      // than UTF-8, so the XML reader reads the bytes as UTF-8.
      if (!utf8 || (enc != std::string::npos && declaracao.find("utf-8", enc) == std::string::npos))
        texto.erase(0, fim + 2);
    }
  }
  auto d = std::make_shared<TDadosLayoutFR3>();
  // Reading raises ERelatorio for malformed XML or a wrong root; anything else only warns.
  TLeitor(*d).Ler(texto);
  TLayoutFR3 r;
  // Variables are copied out for the caller to change before Preparar; the warnings gathered so
  // far seed each preparation.
  r.Variaveis = d->variaveis;
  r.avisos_ = d->avisos;
  r.d_ = std::move(d);
  return r;
}

std::vector<TDocumentoRelatorio> TLayoutFR3::Preparar(const TConjuntosRelatorio& dados,
                                                  const TMargens* substitutas) const {
  // Fonts and metrics need the Qt application, so it is ensured before laying anything out.
  GarantirAplicacaoQt();
  // Each call lays out from scratch; an Agora of 0 uses the current time.
  TPreparacao p(*d_, Variaveis, AntesDeImprimir, dados, substitutas, avisos_, Agora);
  return p.Executar();
}

// Names of objects and bands match without regard to ASCII case.
bool TLayoutFR3::Possui(std::string_view nome) const { return d_->nomes.count(MaiusculasASCII(nome)) > 0; }
// Counts the layout's page elements, not the pages a preparation produces.
int TLayoutFR3::Paginas() const { return static_cast<int>(d_->paginas.size()); }

}  // namespace vizu::relatorio
