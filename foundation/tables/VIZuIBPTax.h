// IBPT table of approximate tax rates per product or service code: loaded
// from the semicolon-separated file (downloaded, from a file, a stream or a
// list of lines), searched by code, exported in five formats; and the IBPT
// web API for one product or one service.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/base/Currency.h"
#include "foundation/base/VIZuBase.h"
#include "foundation/tables/VIZuSocket.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

class EVIZuIBPTax : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The code list a row belongs to.
enum class TVIZuIBPTaxTabela : std::int32_t { tabNCM = 0, tabNBS = 1, tabLST = 2 };

enum class TVIZuIBPTaxExporta { exTXT, exCSV, exDSV, exXML, exHTML };

// One row of the table; rates in percent.
class TVIZuIBPTaxRegistro {
 public:
  std::string NCM;
  std::string Descricao;
  std::string Excecao;
  TVIZuIBPTaxTabela Tabela = TVIZuIBPTaxTabela::tabNCM;
  double FederalNacional = 0;
  double FederalImportado = 0;
  double Estadual = 0;
  double Municipal = 0;
};

class TVIZuIBPTaxRegistros : public TVIZuObjectList<TVIZuIBPTaxRegistro> {
 public:
  TVIZuIBPTaxRegistros() : TVIZuObjectList(true) {}
  // Creates a row, appends it and returns it.
  TVIZuIBPTaxRegistro* New();
  TVIZuIBPTaxRegistro* GetItem(int Index) const { return Items(Index); }
};

struct TVIZuIBPTaxProdutoDTO {
  std::string Codigo;
  std::string UF;
  std::int32_t EX = 0;
  std::string Descricao;
  double Nacional = 0;
  double Estadual = 0;
  double Municipal = 0;
  double Importado = 0;
  TDateTime VigenciaInicio = 0;
  TDateTime VigenciaFim = 0;
  std::string Chave;
  std::string Versao;
  std::string Fonte;
  double Valor = 0;
  Currency ValorTributoNacional;
  Currency ValorTributoEstadual;
  Currency ValorTributoMunicipal;
  Currency ValorTributoImportado;
  std::string JSON;
};

struct TVIZuIBPTaxServicoDTO {
  std::string Codigo;
  std::string UF;
  std::string Descricao;
  std::string Tipo;
  double Nacional = 0;
  double Estadual = 0;
  double Municipal = 0;
  double Importado = 0;
  TDateTime VigenciaInicio = 0;
  TDateTime VigenciaFim = 0;
  std::string Chave;
  std::string Versao;
  std::string Fonte;
  double Valor = 0;
  Currency ValorTributoNacional;
  Currency ValorTributoEstadual;
  Currency ValorTributoMunicipal;
  Currency ValorTributoImportado;
  std::string JSON;
};

class TVIZuIBPTax : public TVIZuHTTP {
 public:
  // Told of every line rejected on import: the line and the reason.
  using TErroImportacao = std::function<void(const std::string& Linha, const std::string& Erro)>;

  explicit TVIZuIBPTax(TVIZuComponent* AOwner = nullptr);
  ~TVIZuIBPTax() override;

  TErroImportacao OnErroImportacao;
  // The table's source (column 13 of the file).
  std::string Fonte;
  const std::string& VersaoArquivo() const { return fVersaoArquivo; }
  const std::string& ChaveArquivo() const { return fChaveArquivo; }
  TDateTime VigenciaInicio() const { return fVigenciaInicio; }
  TDateTime VigenciaFim() const { return fVigenciaFim; }
  // Where DownloadTabela fetches the file.
  std::string URLDownload;
  // The raw lines of the last table read.
  ListaDeTextos Arquivo;
  // Access to the web API.
  std::string Token;
  std::string CNPJEmpresa;
  // The IBPT web API: scheme and host (no final "/").
  std::string URLAPI = "https://apidoni.ibpt.org.br";

  TVIZuIBPTaxRegistros& Itens() { return *fItens; }
  const TVIZuIBPTaxRegistros& Itens() const { return *fItens; }

  // GET of URLDownload; the reply's lines become the table. True.
  bool DownloadTabela();
  // A file name: that file (it must exist). A blank name: downloads the
  // table unless lines are already loaded. True when there are rows.
  bool AbrirTabela(std::string_view AArquivo = "");
  // The stream's lines (a byte-order mark selects UTF-8 or UTF-16, else
  // Windows-1252). True when a row was read.
  bool AbrirTabela(std::istream& AStream);
  // A copy of the lines. True when a row was read.
  bool AbrirTabela(const ListaDeTextos& ALista);

  // The first row matching the code whose exception code (trimmed, any case)
  // and table match; null when none. Partial: the code occurs anywhere in
  // the row's code (case-sensitive); else the whole codes are equal (any case).
  TVIZuIBPTaxRegistro* Procurar(std::string_view ACodigo, std::string_view AEX, TVIZuIBPTaxTabela ATabela,
                                bool BuscaParcial = false);
  // The first row matching the code: fills the out values and returns true;
  // false (out values untouched) when none.
  bool Procurar(std::string_view ACodigo, std::string& ex, std::string& descricao, std::int32_t& tabela,
                double& aliqFedNac, double& aliqFedImp, double& aliqEstadual, double& aliqMunicipal,
                bool BuscaParcial = false);

  // Writes all rows to the file in the format (Windows-1252 bytes).
  void Exportar(std::string_view AArquivo, TVIZuIBPTaxExporta ATipo);
  // Writes all rows as delimited text, each value followed by the delimiter.
  // Quoted values double their inner quotes; unquoted values that hold the
  // delimiter, a quote or a line break are quoted all the same.
  void Exportar(std::string_view AArquivo, std::string_view ADelimitador, bool AQualificador);

  TVIZuIBPTaxProdutoDTO API_ConsultarProduto(std::string_view ACodigo, std::string_view AUF,
                                             std::int32_t AEX, std::string_view ACodigoInterno,
                                             std::string_view ADescricao, std::string_view AUnidadeMedida,
                                             double AValorUnitario, std::string_view AGtin);
  TVIZuIBPTaxServicoDTO API_ConsultarServico(std::string_view ACodigo, std::string_view AUF,
                                             std::string_view ADescricao, std::string_view AUnidadeMedida,
                                             double AValorUnitario);

 protected:
  // Reads Arquivo into Itens; returns the number of rows.
  int InterpretarArquivo();
  void RelatarErroImportacao(const std::string& ALinha, const std::string& AErro);

 private:
  void VerificarAPI(std::string_view ACodigo, std::string_view AUF, bool produto, std::int32_t AEX);
  std::string TextoExportacao(TVIZuIBPTaxExporta ATipo) const;
  std::string TextoDelimitado(std::string_view ADelimitador, bool AQualificador) const;

  std::unique_ptr<TVIZuIBPTaxRegistros> fItens;
  std::string fVersaoArquivo;
  std::string fChaveArquivo;
  TDateTime fVigenciaInicio = 0;
  TDateTime fVigenciaFim = 0;
};

}  // namespace vizu
