// In-memory datasets of the report layouts (see the header).
#include "danfe/VIZuConjuntoDados.h"

#include <cstdio>
#include <utility>

#include "danfe/VIZuRelatorio.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu::relatorio {

// Walks the code points with ProximoCodigo and keeps only those CodigoParaCp1252 accepts. Dropped
// characters do not count toward tamanho, so with 3, "a" followed by a character the code page
// lacks and then "bcd" keeps "abc". The result is still UTF-8, and a tamanho of 0 or less gives an
// empty text.
std::string TextoDeCampoAnsi(std::string_view utf8, int tamanho) {
  std::u32string r;
  std::size_t i = 0;
  while (i < utf8.size() && static_cast<int>(r.size()) < tamanho) {
    const char32_t c = ProximoCodigo(utf8, i);
    unsigned char b = 0;
    if (CodigoParaCp1252(c, b)) r.push_back(c);
  }
  return CodigosParaUtf8(r);
}

TConjuntoDados::TConjuntoDados(std::string nome, std::vector<TDefinicaoCampo> campos)
    : nome_(std::move(nome)), campos_(std::move(campos)) {}

// Rows are dropped because each row holds one cell per field of the old list. The open state is
// left as it was.
void TConjuntoDados::DefinirCampos(std::vector<TDefinicaoCampo> campos) {
  campos_ = std::move(campos);
  linhas_.clear();
  atual_ = -1;
}

void TConjuntoDados::Recriar() {
  linhas_.clear();
  atual_ = -1;
  aberto_ = true;
}

void TConjuntoDados::Fechar() {
  linhas_.clear();
  atual_ = -1;
  aberto_ = false;
}

// Writing to a closed dataset opens it first. The new row has one null cell per field.
void TConjuntoDados::Anexar() {
  if (!aberto_) Recriar();
  linhas_.emplace_back(campos_.size());
  atual_ = static_cast<int>(linhas_.size()) - 1;
}

// After removal the last row becomes current, not the neighbour of the removed one. With no rows
// left, nothing is current.
void TConjuntoDados::Descartar() {
  if (atual_ < 0) return;
  linhas_.erase(linhas_.begin() + atual_);
  atual_ = linhas_.empty() ? -1 : static_cast<int>(linhas_.size()) - 1;
}

void TConjuntoDados::IrPara(int linha) {
  if (linha < 0 || linha >= Linhas())
    throw ERelatorio("Linha " + std::to_string(linha) + " inexistente em " + nome_);
  atual_ = linha;
}

// Linear search. When two fields have names that differ only in case, both resolve to the first.
std::size_t TConjuntoDados::Indice(std::string_view campo) const {
  for (std::size_t i = 0; i < campos_.size(); ++i)
    if (IgualSemCaixa(campos_[i].nome, campo)) return i;
  throw ERelatorio("Campo \"" + std::string(campo) + "\" não existe em " + nome_);
}

TValorCampo& TConjuntoDados::Celula(std::string_view campo) {
  if (atual_ < 0) throw ERelatorio("Nenhuma linha corrente em " + nome_);
  return linhas_[static_cast<std::size_t>(atual_)][Indice(campo)];
}

namespace {

// %.15g keeps up to 15 significant digits: 0.1 gives "0.1" and 1e20 gives "1e+20". A comma written
// by a locale that uses it for decimals is turned back into a dot.
std::string NumeroComoTexto(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  std::string s = buf;
  for (char& c : s)
    if (c == ',') c = '.';
  return s;
}

}  // namespace

// Only text, blob and graphic fields take text; any other type raises. Blob and graphic fields
// keep the bytes untouched, with no code-page conversion or cut.
void TConjuntoDados::Texto(std::string_view campo, std::string_view valor) {
  const TDefinicaoCampo& def = campos_[Indice(campo)];
  TValorCampo& c = Celula(campo);
  switch (def.tipo) {
    case TTipoCampo::Texto:
      c = TextoDeCampoAnsi(valor, def.tamanho);
      break;
    case TTipoCampo::Blob:
    case TTipoCampo::Grafico:
      c = TBytesCampo{std::string(valor)};
      break;
    default:
      throw ERelatorio("Campo \"" + def.nome + "\" de " + nome_ + " não é texto");
  }
}

// A real written to an integer field is truncated toward zero (2.9 gives 2, -2.9 gives -2).
// Written to a text field, it goes through NumeroComoTexto and is cut to the field's size.
void TConjuntoDados::Real(std::string_view campo, double valor) {
  const TDefinicaoCampo& def = campos_[Indice(campo)];
  if (def.tipo == TTipoCampo::Texto)
    Celula(campo) = TextoDeCampoAnsi(NumeroComoTexto(valor), def.tamanho);
  else if (def.tipo == TTipoCampo::Inteiro)
    Celula(campo) = static_cast<int>(valor);
  else
    Celula(campo) = valor;
}

// An integer written to a real field becomes a double. Written to a text field, it becomes its
// decimal digits, cut to the field's size.
void TConjuntoDados::Inteiro(std::string_view campo, int valor) {
  const TDefinicaoCampo& def = campos_[Indice(campo)];
  if (def.tipo == TTipoCampo::Texto)
    Celula(campo) = TextoDeCampoAnsi(std::to_string(valor), def.tamanho);
  else if (def.tipo == TTipoCampo::Real)
    Celula(campo) = static_cast<double>(valor);
  else
    Celula(campo) = valor;
}

void TConjuntoDados::Logico(std::string_view campo, bool valor) { Celula(campo) = valor; }

void TConjuntoDados::DataHora(std::string_view campo, TDateTime valor) {
  Celula(campo) = TDataHoraCampo{valor};
}

void TConjuntoDados::Bytes(std::string_view campo, std::string bytes) {
  Celula(campo) = TBytesCampo{std::move(bytes)};
}

const TValorCampo& TConjuntoDados::Valor(std::string_view campo) const {
  if (atual_ < 0) throw ERelatorio("Nenhuma linha corrente em " + nome_);
  return linhas_[static_cast<std::size_t>(atual_)][Indice(campo)];
}

// Reads any row without moving the current one; a row out of range raises.
const TValorCampo& TConjuntoDados::Valor(int linha, std::string_view campo) const {
  if (linha < 0 || linha >= Linhas())
    throw ERelatorio("Linha " + std::to_string(linha) + " inexistente em " + nome_);
  return linhas_[static_cast<std::size_t>(linha)][Indice(campo)];
}

std::string TConjuntoDados::LerTexto(std::string_view campo) const {
  const TValorCampo& v = Valor(campo);
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

// Integer cells are widened. Text cells are not parsed and read as 0, as null does.
double TConjuntoDados::LerReal(std::string_view campo) const {
  const TValorCampo& v = Valor(campo);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<int>(&v)) return *i;
  return 0;
}

// A real cell is truncated toward zero.
int TConjuntoDados::LerInteiro(std::string_view campo) const {
  const TValorCampo& v = Valor(campo);
  if (const auto* i = std::get_if<int>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<int>(*d);
  return 0;
}

bool TConjuntoDados::Nulo(std::string_view campo) const {
  return std::holds_alternative<std::monostate>(Valor(campo));
}

// kTipos follows the order of TTipoCampo, so a new field type needs an entry in both, at the same
// position. Only text fields carry a third entry, their size. A null cell matches none of the
// branches below and is left out of its row.
nlohmann::ordered_json TConjuntoDados::ParaJson() const {
  static const char* const kTipos[] = {"text", "float", "integer", "boolean",
                                       "datetime", "blob", "graphic"};
  nlohmann::ordered_json j;
  j["campos"] = nlohmann::ordered_json::array();
  for (const TDefinicaoCampo& c : campos_) {
    nlohmann::ordered_json d = nlohmann::ordered_json::array(
        {c.nome, kTipos[static_cast<int>(c.tipo)]});
    if (c.tipo == TTipoCampo::Texto) d.push_back(c.tamanho);
    j["campos"].push_back(d);
  }
  j["linhas"] = nlohmann::ordered_json::array();
  for (const auto& linha : linhas_) {
    nlohmann::ordered_json l = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < campos_.size(); ++i) {
      const TValorCampo& v = linha[i];
      const std::string& nome = campos_[i].nome;
      if (const auto* s = std::get_if<std::string>(&v)) l[nome] = *s;
      else if (const auto* d = std::get_if<double>(&v)) l[nome] = *d;
      else if (const auto* n = std::get_if<int>(&v)) l[nome] = *n;
      else if (const auto* b = std::get_if<bool>(&v)) l[nome] = *b;
      else if (const auto* t = std::get_if<TDataHoraCampo>(&v))
        l[nome] = DataHoraFormatada(t->valor, "yyyy-mm-dd hh:nn:ss");
      else if (const auto* x = std::get_if<TBytesCampo>(&v))
        l[nome] = "bytes:" + std::to_string(x->bytes.size());
    }
    j["linhas"].push_back(l);
  }
  return j;
}

// Reals go through DecimalFormatadoBr with up to ten decimals. Booleans, dates and bytes give an
// empty text, as null does.
std::string TextoDoValor(const TValorCampo& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* d = std::get_if<double>(&v)) return DecimalFormatadoBr(*d, "0.##########");
  if (const auto* i = std::get_if<int>(&v)) return std::to_string(*i);
  return {};
}

// The reference points into a vector: a later Adicionar may reallocate it and leave the reference
// dangling.
TConjuntoDados& TConjuntosRelatorio::Adicionar(TConjuntoDados conjunto) {
  conjuntos_.push_back(std::move(conjunto));
  return conjuntos_.back();
}

// Returns the first case-insensitive match, or null when there is none.
const TConjuntoDados* TConjuntosRelatorio::Procurar(std::string_view nome) const {
  for (const TConjuntoDados& c : conjuntos_)
    if (IgualSemCaixa(c.Nome(), nome)) return &c;
  return nullptr;
}

const TConjuntoDados& TConjuntosRelatorio::operator[](std::string_view nome) const {
  if (const TConjuntoDados* c = Procurar(nome)) return *c;
  throw ERelatorio("Conjunto de dados \"" + std::string(nome) + "\" não existe");
}

// Shares the lookup with the const overload. Casting const away is sound here because *this is not
// const.
TConjuntoDados& TConjuntosRelatorio::operator[](std::string_view nome) {
  return const_cast<TConjuntoDados&>(std::as_const(*this)[nome]);
}

// Keys are the exact names, so two datasets with the very same name leave one key, holding the
// later one's JSON.
nlohmann::ordered_json TConjuntosRelatorio::ParaJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const TConjuntoDados& c : conjuntos_) j[c.Nome()] = c.ParaJson();
  return j;
}

}  // namespace vizu::relatorio
