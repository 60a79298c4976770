// In-memory report datasets: named fields of fixed types, rows appended and
// written one at a time, text fields held as Windows-1252 text cut at their
// size (what the layout files of the DANFE expect), and a JSON dump of a set
// of datasets for tests and for anyone checking what a layout will read.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/util/VIZuUtilDateTime.h"

namespace vizu::relatorio {

enum class TTipoCampo { Texto, Real, Inteiro, Logico, DataHora, Blob, Grafico };

struct TDefinicaoCampo {
  std::string nome;
  TTipoCampo tipo = TTipoCampo::Texto;
  int tamanho = 0;  // characters, for text fields
};

// A field's value: null, text (UTF-8 of what the ANSI field keeps), number,
// integer, boolean, date-time (TDateTime) or bytes (blob and graphic).
struct TDataHoraCampo {
  TDateTime valor = 0;
};
struct TBytesCampo {
  std::string bytes;
};
using TValorCampo =
    std::variant<std::monostate, std::string, double, int, bool, TDataHoraCampo, TBytesCampo>;

class TConjuntoDados {
 public:
  TConjuntoDados(std::string nome, std::vector<TDefinicaoCampo> campos = {});

  const std::string& Nome() const { return nome_; }
  const std::vector<TDefinicaoCampo>& Campos() const { return campos_; }
  void DefinirCampos(std::vector<TDefinicaoCampo> campos);

  // Closes and recreates the dataset empty (open, no rows).
  void Recriar();
  bool Aberto() const { return aberto_; }
  void Fechar();

  // Appends an empty row (all null) and makes it current.
  void Anexar();
  // Drops the current row (a row that is not posted).
  void Descartar();
  int Linhas() const { return static_cast<int>(linhas_.size()); }
  void IrPara(int linha);

  // Writes a field of the current row; names match without regard to case.
  // A text is converted to Windows-1252 (characters it lacks are lost) and
  // cut at the field's size; numbers go into text fields as text.
  void Texto(std::string_view campo, std::string_view valor);
  void Real(std::string_view campo, double valor);
  void Inteiro(std::string_view campo, int valor);
  void Logico(std::string_view campo, bool valor);
  void DataHora(std::string_view campo, TDateTime valor);
  void Bytes(std::string_view campo, std::string bytes);

  // Reads a field of the current row (empty text / 0 / false for null).
  const TValorCampo& Valor(std::string_view campo) const;
  std::string LerTexto(std::string_view campo) const;
  double LerReal(std::string_view campo) const;
  int LerInteiro(std::string_view campo) const;
  bool Nulo(std::string_view campo) const;
  const TValorCampo& Valor(int linha, std::string_view campo) const;

  // {"campos": [[name, type, size]...], "linhas": [{field: value}...]}; null
  // fields are left out of a row, dates as "YYYY-MM-DD hh:nn:ss", bytes as
  // "bytes:" and their count.
  nlohmann::ordered_json ParaJson() const;

 private:
  std::size_t Indice(std::string_view campo) const;
  TValorCampo& Celula(std::string_view campo);

  std::string nome_;
  std::vector<TDefinicaoCampo> campos_;
  std::vector<std::vector<TValorCampo>> linhas_;
  int atual_ = -1;
  bool aberto_ = false;
};

// Several datasets looked up by name (without regard to case).
class TConjuntosRelatorio {
 public:
  TConjuntoDados& Adicionar(TConjuntoDados conjunto);
  TConjuntoDados& operator[](std::string_view nome);
  const TConjuntoDados& operator[](std::string_view nome) const;
  const TConjuntoDados* Procurar(std::string_view nome) const;
  std::vector<TConjuntoDados>& Todos() { return conjuntos_; }
  const std::vector<TConjuntoDados>& Todos() const { return conjuntos_; }
  // {name: dataset JSON, ...} in order.
  nlohmann::ordered_json ParaJson() const;

 private:
  std::vector<TConjuntoDados> conjuntos_;
};

// A value as a layout prints it plainly: text as is, numbers in their
// shortest form with "," for decimals, empty for null.
std::string TextoDoValor(const TValorCampo& v);

// The text as a Windows-1252 field keeps it: characters outside the code
// page dropped, then cut at `tamanho` characters.
std::string TextoDeCampoAnsi(std::string_view utf8, int tamanho);

}  // namespace vizu::relatorio
