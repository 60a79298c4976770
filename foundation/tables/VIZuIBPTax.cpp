/*
 * Loads a semicolon-separated tax-rate table (from a file, a stream, a list of lines or a download
 * from URLDownload) into Arquivo and parses it into the fItens rows, plus validity dates, key,
 * version and Fonte taken from its second line. Every open path ends in InterpretarArquivo, which
 * clears the previous rows first, so Procurar, TextoExportacao and Exportar only see the last
 * table opened; those that need rows raise when none are loaded. The API_ methods validate the
 * settings, build a query URL, GET it, and fill a product or service DTO from the JSON reply,
 * matching member names ignoring case.
 */
#include "foundation/tables/VIZuIBPTax.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <sstream>

#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "foundation/util/VIZuUtilInterno.h"

namespace vizu {

namespace {

using interno::kCRLF;
// A table line is a row only when it splits into exactly this many fields; on the second line,
// fields 8 to 12 also carry the validity dates, key, version and source.
constexpr std::size_t kColunas = 13;

// A '%' followed by anything but d or s is copied as is, and markers left after the values run out
// stay in the text; for example "Linha %d: %s" with {"5"} gives "Linha 5: %s".
std::string Formatar(std::string modelo, std::initializer_list<std::string> valores) {
  // Replaces each "%d" or "%s" in order.
  std::string r;
  auto it = valores.begin();
  for (std::size_t i = 0; i < modelo.size(); ++i) {
    if (modelo[i] == '%' && i + 1 < modelo.size() && (modelo[i + 1] == 'd' || modelo[i + 1] == 's') &&
        it != valores.end()) {
      r += *it++;
      ++i;
    } else {
      r += modelo[i];
    }
  }
  return r;
}

// Splits on ';' with '"' as the quote character, so a quoted field may itself contain ';'.
ListaDeTextos Campos(std::string_view linha) {
  ListaDeTextos campos;
  CarregarListaComAspas(linha, campos, U'"', U';');
  return campos;
}



// Always uses '.' as the decimal separator, whatever the locale; CSV, DSV and XML exports rely on
// this.
std::string Taxa(double v) { return DecimalEmTexto(v, "", '.'); }

// The enum's integer value as text, as written to every export format.
std::string TabelaTexto(TVIZuIBPTaxTabela t) { return std::to_string(static_cast<std::int32_t>(t)); }

// Rate in percent x 100 in four characters: 13.45 -> "1345", 4.2 -> "0420".
std::string TaxaTXT(double v) {
  std::string s = DecimalEmTexto(v * 100, "", '.');
  // Text longer than four characters keeps only its first four; shorter text is padded on the left
  // with '0' up to four.
  if (TamanhoTexto(s) > 4) return InicioDoTexto(s, 4);
  return CompletarEsquerda(s, 4, U'0');
}

std::string Xml(std::string_view s) { return ConverterEntidadesXml(s, TDirecaoEntidades::Escapar); }

// ---- Web API replies: members looked up by name ignoring case -----------------------

using Json = nlohmann::json;

// Returns the first member, in the object's iteration order, whose key equals nome ignoring case;
// null for a non-object or when no key matches.
const Json* MembroSemCaixa(const Json& o, std::string_view nome) {
  if (!o.is_object()) return nullptr;
  for (auto it = o.begin(); it != o.end(); ++it)
    if (IgualSemCaixa(it.key(), nome)) return &it.value();
  return nullptr;
}

// Missing or null gives "", integers are written exactly, other numbers with '.', booleans as
// "true" or "false", and arrays or objects as their JSON text.
std::string TextoDe(const Json& o, std::string_view nome) {
  const Json* v = MembroSemCaixa(o, nome);
  if (v == nullptr || v->is_null()) return {};
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number_integer()) return std::to_string(v->get<std::int64_t>());
  if (v->is_number()) return DecimalEmTexto(v->get<double>(), "", '.');
  if (v->is_boolean()) return v->get<bool>() ? "true" : "false";
  return v->dump();
}

// A numeric member is used directly; anything else goes through its text form, with 0 when that
// cannot be read as a decimal.
double DecimalDe(const Json& o, std::string_view nome) {
  const Json* v = MembroSemCaixa(o, nome);
  if (v != nullptr && v->is_number()) return v->get<double>();
  return DecimalDeTextoOuPadrao(TextoDe(o, nome), 0);
}

// NaN, infinity or a value Currency::FromDouble rejects all give a default Currency instead of an
// exception.
Currency MoedaDe(const Json& o, std::string_view nome) {
  double d = DecimalDe(o, nome);
  if (!std::isfinite(d)) return Currency();
  try {
    return Currency::FromDouble(d);
  } catch (const std::exception&) {
    return Currency();
  }
}

// Fills the fields that product and service replies share; dates are read as dd/mm/yyyy, 0 when
// absent or unreadable.
template <typename DTO>
void PreencherComum(DTO& r, const Json& o) {
  r.Codigo = TextoDe(o, "Codigo");
  r.UF = TextoDe(o, "UF");
  r.Descricao = TextoDe(o, "Descricao");
  r.Nacional = DecimalDe(o, "Nacional");
  r.Estadual = DecimalDe(o, "Estadual");
  r.Municipal = DecimalDe(o, "Municipal");
  r.Importado = DecimalDe(o, "Importado");
  r.VigenciaInicio = DataHoraDeTextoOuPadrao(TextoDe(o, "VigenciaInicio"), "dd/mm/yyyy", 0);
  r.VigenciaFim = DataHoraDeTextoOuPadrao(TextoDe(o, "VigenciaFim"), "dd/mm/yyyy", 0);
  r.Chave = TextoDe(o, "Chave");
  r.Versao = TextoDe(o, "Versao");
  r.Fonte = TextoDe(o, "Fonte");
  r.Valor = DecimalDe(o, "Valor");
  r.ValorTributoNacional = MoedaDe(o, "ValorTributoNacional");
  r.ValorTributoEstadual = MoedaDe(o, "ValorTributoEstadual");
  r.ValorTributoMunicipal = MoedaDe(o, "ValorTributoMunicipal");
  r.ValorTributoImportado = MoedaDe(o, "ValorTributoImportado");
}

// The reply as a JSON object; anything else (an error page, malformed JSON)
// gives an empty object, so every field reads empty or 0.
Json ObjetoDaResposta(std::string_view texto) {
  // Parsing without exceptions turns bad input into a discarded value, which is not an object and
  // so becomes the empty object; a non-empty array contributes only its first element.
  Json j = Json::parse(texto, nullptr, false);
  if (j.is_array() && !j.empty()) j = j.front();
  return j.is_object() ? j : Json::object();
}

// Only the first parameter starts with "?", the rest with "&", so the token, passed with primeiro
// set, must come first; the value is escaped by AjustaParam.
std::string Parametro(std::string_view chave, std::string_view valor, bool primeiro = false) {
  return std::string(primeiro ? "?" : "&") + std::string(chave) + "=" + TVIZuHTTP::AjustaParam(valor);
}

}  // namespace

// ---- Rows ----------------------------------------------------------------------------------

TVIZuIBPTaxRegistro* TVIZuIBPTaxRegistros::New() {
  // The list takes ownership; the returned pointer stays valid while the row remains in the list.
  auto* p = new TVIZuIBPTaxRegistro();
  Add(std::unique_ptr<TVIZuIBPTaxRegistro>(p));
  return p;
}

// ---- Component -------------------------------------------------------------------------------

TVIZuIBPTax::TVIZuIBPTax(TVIZuComponent* AOwner)
    : TVIZuHTTP(AOwner), fItens(std::make_unique<TVIZuIBPTaxRegistros>()) {}

TVIZuIBPTax::~TVIZuIBPTax() = default;

// Import problems are only reported through this event; with no handler they are silently dropped
// and parsing goes on.
void TVIZuIBPTax::RelatarErroImportacao(const std::string& ALinha, const std::string& AErro) {
  if (OnErroImportacao) OnErroImportacao(ALinha, AErro);
}

// Resets the metadata and rows before parsing, so a table whose second line lacks 13 fields leaves
// the dates, key, version and Fonte empty or 0.
int TVIZuIBPTax::InterpretarArquivo() {
  if (Arquivo.empty()) throw EVIZuIBPTax("Arquivo de itens não foi baixado!");

  fVersaoArquivo.clear();
  Fonte.clear();
  fChaveArquivo.clear();
  fVigenciaInicio = 0;
  fVigenciaFim = 0;
  fItens->Clear();

  if (Arquivo.size() >= 2) {
    ListaDeTextos meta = Campos(Arquivo[1]);
    if (meta.size() == kColunas) {
      fVigenciaInicio = DataHoraDeTextoOuPadrao(meta[8], "dd/mm/yyyy", 0);
      fVigenciaFim = DataHoraDeTextoOuPadrao(meta[9], "dd/mm/yyyy", 0);
      fChaveArquivo = meta[10];
      fVersaoArquivo = meta[11];
      Fonte = meta[12];
    }
  }

  // Index 0 is the header and is skipped; index 1 is read both as metadata above and as the first
  // data row.
  for (std::size_t i = 1; i < Arquivo.size(); ++i) {
    const std::string& linha = Arquivo[i];
    ListaDeTextos campos = Campos(Aparar(linha));
    // The retry splits the untrimmed line after replacing only the first "\"Ex\"" by Ex.
    if (campos.size() != kColunas) {
      // A description that quotes "Ex" breaks the field's quoting.
      std::string corrigida = linha;
      auto p = corrigida.find("\"Ex\"");
      if (p != std::string::npos) corrigida.replace(p, 4, "Ex");
      campos = Campos(corrigida);
    }
    // An empty line is no row; the rows after it are still read.
    if (campos.empty()) continue;

    std::string numero = std::to_string(i);
    // Fewer than three fields or a blank third field (the table) counts as a blank record.
    if (campos.size() < 3 || Aparar(campos[2]).empty()) {
      RelatarErroImportacao(linha, Formatar("Linha %d: Registro inválido, registro em branco!", {numero}));
    } else if (campos.size() == kColunas) {
      // The row is added before its fields are read, so when a conversion throws it stays in the
      // list, filled up to the failing field, and the error is reported.
      TVIZuIBPTaxRegistro* r = fItens->New();
      try {
        r->NCM = Aparar(campos[0]);
        r->Excecao = Aparar(campos[1]);
        r->Tabela = static_cast<TVIZuIBPTaxTabela>(InteiroDeTexto(Aparar(campos[2])));
        r->Descricao = Aparar(campos[3]);
        r->FederalNacional = DecimalDeTextoOuPadrao(campos[4], 0);
        r->FederalImportado = DecimalDeTextoOuPadrao(campos[5], 0);
        r->Estadual = DecimalDeTextoOuPadrao(campos[6], 0);
        r->Municipal = DecimalDeTextoOuPadrao(campos[7], 0);
      } catch (const std::exception& e) {
        RelatarErroImportacao(linha, Formatar("Linha %d: ", {std::to_string(i + 1)}) + e.what());
      }
    } else {
      RelatarErroImportacao(
          linha, Formatar("Linha %d: Registro inválido, quantidade de colunas \"%d\" diferente do esperado \"%d\"!",
                          {numero, std::to_string(campos.size()), std::to_string(kColunas)}));
    }
  }
  // Counts every row added, including those left partly filled by a conversion error.
  return fItens->Count();
}

// Replaces Arquivo with the reply lines before parsing; it always returns true, so failures
// surface only as exceptions.
bool TVIZuIBPTax::DownloadTabela() {
  if (Aparar(URLDownload).empty()) throw EVIZuIBPTax("URL do arquivo .csv não foi informado em \"URLDownload!\"");
  HTTPGet(URLDownload);
  Arquivo = RespHTTP();
  InterpretarArquivo();
  return true;
}

// A blank file name with Arquivo already loaded neither reloads nor reparses and just reports the
// current rows; with Arquivo empty it downloads instead.
bool TVIZuIBPTax::AbrirTabela(std::string_view AArquivo) {
  std::string nome = Aparar(AArquivo);
  if (!nome.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(nome, ec))
      throw EVIZuIBPTax(Formatar("Arquivo informado \"%s\" não encontrado!", {std::string(AArquivo)}));
    std::ifstream f(nome, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The file is read as raw bytes and turned into text by BytesParaTexto before it is split into
    // lines.
    Arquivo = LinhasDoTexto(BytesParaTexto(bytes, true));
    InterpretarArquivo();
  } else if (Arquivo.empty()) {
    if (Aparar(URLDownload).empty()) throw EVIZuIBPTax("URL para download da tabela IBPT não foi informada!");
    DownloadTabela();
  }
  return fItens->Count() > 0;
}

bool TVIZuIBPTax::AbrirTabela(std::istream& AStream) {
  std::string bytes((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>());
  Arquivo = LinhasDoTexto(BytesParaTexto(bytes, true));
  return InterpretarArquivo() > 0;
}

bool TVIZuIBPTax::AbrirTabela(const ListaDeTextos& ALista) {
  Arquivo = ALista;
  return InterpretarArquivo() > 0;
}

// Linear scan returning the first row whose NCM matches, whose exception equals AEX ignoring case
// after trimming, and whose table is ATabela. With BuscaParcial the match is a case-sensitive
// substring test, so "8471" matches NCM "84713012" and an empty code matches any NCM.
TVIZuIBPTaxRegistro* TVIZuIBPTax::Procurar(std::string_view ACodigo, std::string_view AEX,
                                           TVIZuIBPTaxTabela ATabela, bool BuscaParcial) {
  if (fItens->Count() == 0) throw EVIZuIBPTax("Tabela de itens ainda não foi aberta!");
  std::string codigo = Aparar(ACodigo);
  std::string ex = Aparar(AEX);
  for (TVIZuIBPTaxRegistro* r : *fItens) {
    std::string ncm = Aparar(r->NCM);
    bool confere = BuscaParcial ? ncm.find(codigo) != std::string::npos : IgualSemCaixa(ncm, codigo);
    if (confere && IgualSemCaixa(Aparar(r->Excecao), ex) && r->Tabela == ATabela) return r;
  }
  return nullptr;
}

// Unlike the overload above, the exception and the table play no part; the first NCM match
// supplies every output, and the outputs are left untouched when it returns false.
bool TVIZuIBPTax::Procurar(std::string_view ACodigo, std::string& ex, std::string& descricao,
                           std::int32_t& tabela, double& aliqFedNac, double& aliqFedImp, double& aliqEstadual,
                           double& aliqMunicipal, bool BuscaParcial) {
  if (fItens->Count() == 0) throw EVIZuIBPTax("Tabela de itens ainda não foi aberta!");
  std::string codigo = Aparar(ACodigo);
  for (const TVIZuIBPTaxRegistro* r : *fItens) {
    std::string ncm = Aparar(r->NCM);
    bool confere = BuscaParcial ? ncm.find(codigo) != std::string::npos : IgualSemCaixa(ncm, codigo);
    if (!confere) continue;
    ex = r->Excecao;
    descricao = r->Descricao;
    tabela = static_cast<std::int32_t>(r->Tabela);
    aliqFedNac = r->FederalNacional;
    aliqFedImp = r->FederalImportado;
    aliqEstadual = r->Estadual;
    aliqMunicipal = r->Municipal;
    return true;
  }
  return false;
}

// Each of the eight fields is followed by the delimiter, so every line ends with a trailing
// delimiter before CRLF. A value is quoted when AQualificador is set or when it holds the
// delimiter, a quote, CR or LF, with inner quotes doubled: a"b becomes "a""b".
std::string TVIZuIBPTax::TextoDelimitado(std::string_view ADelimitador, bool AQualificador) const {
  auto valor = [&](std::string_view v) {
    bool precisa = AQualificador || (!ADelimitador.empty() && v.find(ADelimitador) != std::string_view::npos) ||
                   v.find_first_of("\"\r\n") != std::string_view::npos;
    if (!precisa) return std::string(v);
    return "\"" + TrocarTexto(v, "\"", "\"\"") + "\"";
  };
  std::string r;
  for (const TVIZuIBPTaxRegistro* i : *fItens) {
    for (const std::string& v : {i->NCM, i->Excecao, TabelaTexto(i->Tabela), Taxa(i->FederalNacional),
                                 Taxa(i->FederalImportado), Taxa(i->Estadual), Taxa(i->Municipal), i->Descricao}) {
      r += valor(v);
      r += ADelimitador;
    }
    r += kCRLF;
  }
  return r;
}

std::string TVIZuIBPTax::TextoExportacao(TVIZuIBPTaxExporta ATipo) const {
  std::string r;
  switch (ATipo) {
    case TVIZuIBPTaxExporta::exTXT:
      for (const TVIZuIBPTaxRegistro* i : *fItens) {
        // Fixed-width layout: NCM 10, exception 2, table 1, four rates of four characters each,
        // then the description in 400.
        r += CompletarDireita(i->NCM, 10) + CompletarDireita(i->Excecao, 2) +
             CompletarDireita(TabelaTexto(i->Tabela), 1) + TaxaTXT(i->FederalNacional) +
             TaxaTXT(i->FederalImportado) + TaxaTXT(i->Estadual) + TaxaTXT(i->Municipal) +
             CompletarDireita(i->Descricao, 400) + kCRLF;
      }
      return r;
    case TVIZuIBPTaxExporta::exCSV:
      return TextoDelimitado(";", true);
    // Comma-separated, every field quoted, and unlike TextoDelimitado with no separator after the
    // last field.
    case TVIZuIBPTaxExporta::exDSV:
      for (const TVIZuIBPTaxRegistro* i : *fItens) {
        bool primeiro = true;
        for (const std::string& v : {i->NCM, i->Excecao, TabelaTexto(i->Tabela), Taxa(i->FederalNacional),
                                     Taxa(i->FederalImportado), Taxa(i->Estadual), Taxa(i->Municipal),
                                     i->Descricao}) {
          if (!primeiro) r += ",";
          r += "\"" + TrocarTexto(v, "\"", "\"\"") + "\"";
          primeiro = false;
        }
        r += kCRLF;
      }
      return r;
    case TVIZuIBPTaxExporta::exXML:
      r = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><IBPTax>";
      for (const TVIZuIBPTaxRegistro* i : *fItens) {
        r += "<imposto><ncm>" + Xml(i->NCM) + "</ncm><ex>" + Xml(i->Excecao) + "</ex><tabela>" +
             TabelaTexto(i->Tabela) + "</tabela><aliqFedNac>" + Taxa(i->FederalNacional) + "</aliqFedNac><aliqFedImp>" +
             Taxa(i->FederalImportado) + "</aliqFedImp><aliqEst>" + Taxa(i->Estadual) + "</aliqEst><aliqMun>" +
             Taxa(i->Municipal) + "</aliqMun><descricao>" + Xml(i->Descricao) + "</descricao></imposto>";
      }
      r += "</IBPTax>";
      r += kCRLF;
      return r;
    case TVIZuIBPTaxExporta::exHTML: {
      for (const char* l :
           {"<html>", "<head>", "    <title>Tabela Imposto no Cupom</title>", "    <style type=\"text/css\">",
            "        body{font-family: Arial;}", "        th{color:white; font-size:8pt; background-color: black;}",
            "        tr{font-size:8pt;}", "        tr:nth-child(2n+1) {background-color: #DCDCDC;}", "    </style>",
            "</head>", "<body>", "    <table>", "        <tr>", "          <th>NCM</th>", "          <th>Exceção</th>",
            "          <th>Tabela</th>", "          <th>Aliq. Federal Nacional</th>",
            "          <th>Aliq. Federal Importado</th>", "          <th>Aliq. Estadual</th>",
            "          <th>Aliq. Municipal</th>", "          <th>Descrição</th>", "        </tr>"}) {
        r += l;
        r += kCRLF;
      }
      // The HTML cells take the locale's decimal separator, while every other format uses '.'.
      const char decimal = FormatoRegional().DecimalSeparator;
      auto celula = [&r](const std::string& v) { r += "<td>" + v + "</td>" + kCRLF; };
      for (const TVIZuIBPTaxRegistro* i : *fItens) {
        r += std::string("<tr>") + kCRLF;
        celula(Xml(i->NCM));
        celula(Xml(i->Excecao));
        celula(TabelaTexto(i->Tabela));
        for (double v : {i->FederalNacional, i->FederalImportado, i->Estadual, i->Municipal})
          celula(DecimalEmTexto(v, "", decimal));
        celula(Xml(i->Descricao));
        r += std::string("</tr>") + kCRLF;
      }
      r += std::string("    </table>") + kCRLF + "</body>" + kCRLF + "</html>" + kCRLF + kCRLF;
      return r;
    }
  }
  // Reached only for a value outside the listed cases, giving empty text.
  return r;
}

// Replaces the file with the export text after converting it with TextoParaAnsi.
void TVIZuIBPTax::Exportar(std::string_view AArquivo, TVIZuIBPTaxExporta ATipo) {
  if (fItens->Count() == 0) throw EVIZuIBPTax("Tabela de itens ainda não foi aberta!");
  GravarTextoNoArquivo(AArquivo, TextoParaAnsi(TextoExportacao(ATipo)), TModoGravacao::Substituir);
}

void TVIZuIBPTax::Exportar(std::string_view AArquivo, std::string_view ADelimitador, bool AQualificador) {
  if (fItens->Count() == 0) throw EVIZuIBPTax("Tabela de itens ainda não foi aberta!");
  GravarTextoNoArquivo(AArquivo, TextoParaAnsi(TextoDelimitado(ADelimitador, AQualificador)),
                       TModoGravacao::Substituir);
}

// The checks run in this order and the first one that fails raises; the negative exception check
// applies only to products.
void TVIZuIBPTax::VerificarAPI(std::string_view ACodigo, std::string_view AUF, bool produto, std::int32_t AEX) {
  if (Aparar(Token).empty()) throw EVIZuIBPTax("Token não foi configurado no componente VIZuIBPTax.");
  if (Aparar(CNPJEmpresa).empty()) throw EVIZuIBPTax("CNPJ não foi configurado no componente VIZuIBPTax.");
  if (!CNPJValido(CNPJEmpresa)) throw EVIZuIBPTax("CNPJ configurado é inválido.");
  if (Aparar(ACodigo).empty())
    throw EVIZuIBPTax(produto ? "NCM não foi informado." : "Código NBS/LC-116 não foi informado.");
  if (Aparar(AUF).empty()) throw EVIZuIBPTax("UF não foi informado.");
  if (produto && AEX < 0) throw EVIZuIBPTax("Informe 0 quando não houver exceção ou o código da exceção.");
}

TVIZuIBPTaxProdutoDTO TVIZuIBPTax::API_ConsultarProduto(std::string_view ACodigo, std::string_view AUF,
                                                        std::int32_t AEX, std::string_view ACodigoInterno,
                                                        std::string_view ADescricao,
                                                        std::string_view AUnidadeMedida, double AValorUnitario,
                                                        std::string_view AGtin) {
  VerificarAPI(ACodigo, AUF, true, AEX);
  // The numeric value goes through the "0.##" format with '.', and the whole URL is passed through
  // AjustarParaAnsi before the GET.
  std::string url = Aparar(URLAPI) + "/api/v1/produtos" + Parametro("token", Token, true) +
                    Parametro("cnpj", SomenteDigitos(CNPJEmpresa)) + Parametro("codigo", ACodigo) +
                    Parametro("uf", AUF) + Parametro("ex", std::to_string(AEX)) +
                    Parametro("descricao", ADescricao) + Parametro("unidadeMedida", AUnidadeMedida) +
                    Parametro("valor", DecimalEmTexto(AValorUnitario, "0.##", '.')) + Parametro("gtin", AGtin);
  // codigoInterno is sent only when it is not blank; every other parameter is always present, even
  // when empty.
  if (!Aparar(ACodigoInterno).empty()) url += Parametro("codigoInterno", ACodigoInterno);
  HTTPGet(AjustarParaAnsi(url));

  TVIZuIBPTaxProdutoDTO r;
  // The reply lines are joined and kept unparsed in JSON, so callers can inspect the reply even
  // when its fields read empty.
  r.JSON = AjustarParaAnsi(TextoDasLinhas(RespHTTP()));
  Json o = ObjetoDaResposta(r.JSON);
  PreencherComum(r, o);
  double ex = DecimalDeTextoOuPadrao(TextoDe(o, "EX"), 0);
  // EX is kept only when it is a whole number below 2147483647 in magnitude: "3" gives 3, while
  // "2.5" or an absent member gives 0.
  r.EX = (ex == std::trunc(ex) && std::abs(ex) < 2147483647.0) ? static_cast<std::int32_t>(ex) : 0;
  return r;
}

TVIZuIBPTaxServicoDTO TVIZuIBPTax::API_ConsultarServico(std::string_view ACodigo, std::string_view AUF,
                                                        std::string_view ADescricao,
                                                        std::string_view AUnidadeMedida, double AValorUnitario) {
  VerificarAPI(ACodigo, AUF, false, 0);
  std::string url = Aparar(URLAPI) + "/api/v1/servicos" + Parametro("token", Token, true) +
                    Parametro("cnpj", SomenteDigitos(CNPJEmpresa)) + Parametro("codigo", ACodigo) +
                    Parametro("uf", AUF) + Parametro("descricao", ADescricao) +
                    Parametro("unidadeMedida", AUnidadeMedida) +
                    Parametro("valor", DecimalEmTexto(AValorUnitario, "0.##", '.'));
  HTTPGet(AjustarParaAnsi(url));

  TVIZuIBPTaxServicoDTO r;
  r.JSON = AjustarParaAnsi(TextoDasLinhas(RespHTTP()));
  Json o = ObjetoDaResposta(r.JSON);
  PreencherComum(r, o);
  // Tipo is the only field that service replies add to the shared ones.
  r.Tipo = TextoDe(o, "Tipo");
  return r;
}

}  // namespace vizu
