/*
 * Tests TVIZuIBPTax end to end: it loads semicolon-delimited tax-rate tables from text lists,
 * files, streams and HTTP downloads, and reports rejected lines through OnErroImportacao. It also
 * covers exact and partial lookups, exports in five fixed layouts plus a free delimiter, and the
 * product and service queries of a JSON API served by a local ServidorHTTPTeste. File tests write
 * into a temporary folder that SetUp creates and TearDown removes. The API fixture's server
 * replies with whatever body and status the fixture fields hold, so a test sets them before each
 * call and then reads back the requests the server recorded.
 */
#include "foundation/tables/VIZuIBPTax.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/ServidorHTTPTeste.h"
#include "foundation/util/VIZuUtilDateTime.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using teste::RequisicaoHTTP;
using teste::RespostaHTTP;
using teste::ServidorHTTPTeste;

// Thirteen column names; the loader compares each row's column count against this, which is why a
// 12-column row is reported as differing from "13".
const std::string kCabecalho =
    "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
    "vigenciafim;chave;versao;fonte";
// The last five columns (validity dates, key, version, source), with a leading ';' that joins them
// to a row's eighth field; test one expects them as the table's metadata.
const std::string kMeta = ";01/01/2024;31/03/2024;A1B2C3;24.1.A;IBPTax";

// Turns an 8-field row into a full 13-field row, e.g. "01012100;;0;Cavalos;1;2;3;4" plus five
// metadata fields.
std::string Linha(const std::string& inicio) { return inicio + kMeta; }

// A table file as the IBPT publishes it (text, one line each).
ListaDeTextos TabelaPadrao() {
  // One row for each parsing rule: comma decimals, broken inner quotes with a non-numeric rate, a
  // row with an exception code, tipo 1 and tipo 2 rows, and a 10-digit code for partial search.
  return {kCabecalho,
          Linha("01012100;;0;Cavalos reprodutores de raça pura;13,45;4.2;18,00;0"),
          Linha("02011000;;0;\"Carnes \"Ex\" bovinas\";10;12;18;abc"),
          Linha("01012100;01;0;Cavalos (exceção 01);1;2;3;4"),
          Linha("1.01;;1;Análise e desenvolvimento de sistemas;13.45;15;0;2"),
          Linha("0101210099;;2;Código longo;0,5;100;2.5;5")};
}

// Returns the what() of a thrown std::exception, or a fixed text when nothing is thrown, so
// comparing against an expected message also fails if the call does not throw.
std::string MensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nenhuma exceção)";
}

class IBPTaxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the buffer must be writable; a failed
    // ASSERT in SetUp skips the test body.
    std::string modelo = (fs::temp_directory_path() / "vizu-ibpt-XXXXXX").string();
    ASSERT_NE(::mkdtemp(modelo.data()), nullptr);
    pasta_ = modelo;
  }
  void TearDown() override {
    // The error_code overload keeps a removal failure from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(pasta_, ec);
  }
  // Binary mode keeps the "\r\n" endings, because the exports are compared byte for byte.
  static std::string LerBytes(const std::string& nome) {
    std::ifstream f(nome, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::string pasta_;
};

TEST_F(IBPTaxTest, LoadsRowsAndMetadata) {
  TVIZuIBPTax ibpt;
  ListaDeTextos erros;
  ibpt.OnErroImportacao = [&](const std::string& l, const std::string& e) { erros.push_back(e + " @ " + l); };
  ASSERT_TRUE(ibpt.AbrirTabela(TabelaPadrao()));
  // gtest evaluates the streamed erros[0] only when the expectation fails, that is only when the
  // list is not empty.
  EXPECT_TRUE(erros.empty()) << erros[0];
  // Five data rows; the header line is not counted as an item.
  ASSERT_EQ(ibpt.Itens().Count(), 5);
  EXPECT_EQ(ibpt.VigenciaInicio(), EncodeDate(2024, 1, 1));
  EXPECT_EQ(ibpt.VigenciaFim(), EncodeDate(2024, 3, 31));
  EXPECT_EQ(ibpt.ChaveArquivo(), "A1B2C3");
  EXPECT_EQ(ibpt.VersaoArquivo(), "24.1.A");
  EXPECT_EQ(ibpt.Fonte, "IBPTax");

  const TVIZuIBPTaxRegistro* r = ibpt.Itens().GetItem(0);
  EXPECT_EQ(r->NCM, "01012100");
  EXPECT_EQ(r->Excecao, "");
  EXPECT_EQ(r->Tabela, TVIZuIBPTaxTabela::tabNCM);
  EXPECT_EQ(r->Descricao, "Cavalos reprodutores de raça pura");
  EXPECT_DOUBLE_EQ(r->FederalNacional, 13.45);  // comma as decimal separator
  EXPECT_DOUBLE_EQ(r->FederalImportado, 4.2);
  EXPECT_DOUBLE_EQ(r->Estadual, 18);
  // The quoted "Ex" broke the quoting; the retry reads the row.
  EXPECT_EQ(ibpt.Itens().GetItem(1)->Descricao, "Carnes Ex bovinas");
  // "abc" in the municipal column becomes 0 rather than rejecting the row.
  EXPECT_DOUBLE_EQ(ibpt.Itens().GetItem(1)->Municipal, 0);  // not a number
  // Tipo 1 maps to tabNBS and tipo 2 to tabLST; tipo 0 is tabNCM.
  EXPECT_EQ(ibpt.Itens().GetItem(3)->Tabela, TVIZuIBPTaxTabela::tabNBS);
  EXPECT_EQ(ibpt.Itens().GetItem(4)->Tabela, TVIZuIBPTaxTabela::tabLST);

  // A table of a single line has neither metadata nor rows.
  EXPECT_FALSE(ibpt.AbrirTabela(ListaDeTextos{kCabecalho}));
  // The failed reopen clears the metadata loaded by the earlier call instead of keeping it.
  EXPECT_EQ(ibpt.ChaveArquivo(), "");
  EXPECT_EQ(ibpt.VigenciaInicio(), 0.0);
}

// Each case gives the input lines, the exact messages expected in order, and how many items
// survive; the texts pin the line number the class puts in each kind of message.
TEST_F(IBPTaxTest, RejectedLinesAreReported) {
  struct Caso {
    std::string nome;
    ListaDeTextos linhas;
    ListaDeTextos relatos;  // "message" per rejected line
    int linhasLidas;
  };
  const std::string boa = Linha("01012100;;0;Cavalos;1;2;3;4");
  const std::vector<Caso> casos = {
      {"terceiro campo vazio na linha 2",
       {kCabecalho, Linha("01012100;;;Cavalos;1;2;3;4"), boa},
       {"Linha 1: Registro inválido, registro em branco!"},
       1},
      {"12 colunas na linha 3",
       {kCabecalho, boa, "01012100;;0;Cavalos;1;2;3;4;01/01/2024;31/03/2024;A1B2C3;24.1.A"},
       {"Linha 2: Registro inválido, quantidade de colunas \"12\" diferente do esperado \"13\"!"},
       1},
      {"tabela com letra na linha 3",
       {kCabecalho, boa, Linha("02011000;01;X;Carnes;1;2;3;4")},
       {"Linha 3: 'X' não é um valor inteiro válido"},
       2},
      {"linha vazia no meio", {kCabecalho, boa, "", boa, ""}, {}, 2},
      {"linha só com brancos", {kCabecalho, boa, "   ", boa}, {"Linha 2: Registro inválido, registro em branco!"}, 2},
  };
  // Each case gets a fresh object so items and handlers from earlier cases cannot leak in.
  for (const auto& c : casos) {
    TVIZuIBPTax ibpt;
    ListaDeTextos relatos;
    ListaDeTextos linhasRelatadas;
    ibpt.OnErroImportacao = [&](const std::string& l, const std::string& e) {
      relatos.push_back(e);
      linhasRelatadas.push_back(l);
    };
    ibpt.AbrirTabela(c.linhas);
    EXPECT_EQ(relatos, c.relatos) << c.nome;
    EXPECT_EQ(ibpt.Itens().Count(), c.linhasLidas) << c.nome;
    // The line passed to the handler must be one of the input lines exactly as given.
    for (const auto& l : linhasRelatadas)
      EXPECT_NE(std::find(c.linhas.begin(), c.linhas.end(), l), c.linhas.end()) << c.nome;
  }

  // A row whose table column fails keeps what was read before it.
  TVIZuIBPTax ibpt;
  // The letter in the tipo column stops parsing that row midway, but the item is still kept with
  // the code and exception read before it and an empty description.
  ibpt.AbrirTabela(ListaDeTextos{kCabecalho, Linha("02011000;01;X;Carnes;1;2;3;4")});
  ASSERT_EQ(ibpt.Itens().Count(), 1);
  EXPECT_EQ(ibpt.Itens().GetItem(0)->NCM, "02011000");
  EXPECT_EQ(ibpt.Itens().GetItem(0)->Excecao, "01");
  EXPECT_EQ(ibpt.Itens().GetItem(0)->Descricao, "");
}

TEST_F(IBPTaxTest, Searches) {
  TVIZuIBPTax ibpt;
  // Searching before any table is opened throws instead of returning null.
  EXPECT_EQ(MensagemDe([&] { ibpt.Procurar("0101", "", TVIZuIBPTaxTabela::tabNCM); }),
            "Tabela de itens ainda não foi aberta!");
  ibpt.AbrirTabela(TabelaPadrao());

  struct Caso {
    std::string codigo;
    std::string ex;
    TVIZuIBPTaxTabela tabela;
    bool parcial;
    std::string descricao;  // "" : none found
  };
  // Spaces around the code and exception are trimmed; the table filter excludes rows of other
  // tipos; a partial search matches "2100" inside a longer code, while the exact search needs the
  // whole code.
  const std::vector<Caso> casos = {
      {" 01012100 ", "", TVIZuIBPTaxTabela::tabNCM, false, "Cavalos reprodutores de raça pura"},
      {"01012100", " 01", TVIZuIBPTaxTabela::tabNCM, false, "Cavalos (exceção 01)"},
      {"01012100", "", TVIZuIBPTaxTabela::tabNBS, false, ""},
      {"2100", "", TVIZuIBPTaxTabela::tabNCM, false, ""},
      {"2100", "", TVIZuIBPTaxTabela::tabNCM, true, "Cavalos reprodutores de raça pura"},
      {"2100", "", TVIZuIBPTaxTabela::tabLST, true, "Código longo"},
      {"1.01", "", TVIZuIBPTaxTabela::tabNBS, false, "Análise e desenvolvimento de sistemas"},
  };
  for (const auto& c : casos) {
    const TVIZuIBPTaxRegistro* r = ibpt.Procurar(c.codigo, c.ex, c.tabela, c.parcial);
    EXPECT_EQ(r == nullptr ? "" : r->Descricao, c.descricao) << c.codigo << " " << c.parcial;
  }

  // Exact comparison ignores case; the partial one does not.
  ibpt.AbrirTabela(ListaDeTextos{kCabecalho, Linha("ABc12;;2;Serviço;1;2;3;4")});
  // The exact lookup finds "ABc12" from "abc12", so it ignores case.
  EXPECT_NE(ibpt.Procurar("abc12", "", TVIZuIBPTaxTabela::tabLST), nullptr);
  // The partial lookup is case-sensitive: "bc" misses "ABc12" while "Bc" matches.
  EXPECT_EQ(ibpt.Procurar("bc", "", TVIZuIBPTaxTabela::tabLST, true), nullptr);
  EXPECT_NE(ibpt.Procurar("Bc", "", TVIZuIBPTaxTabela::tabLST, true), nullptr);

  ibpt.AbrirTabela(TabelaPadrao());
  std::string ex = "inalterado", descricao;
  std::int32_t tabela = -1;
  double fn = -1, fi = -1, est = -1, mun = -1;
  // The overload with out-parameters leaves them untouched on a miss (ex keeps "inalterado"), and
  // on a hit fills all of them, with the table as its integer, 1 for NBS.
  EXPECT_FALSE(ibpt.Procurar("9999", ex, descricao, tabela, fn, fi, est, mun));
  EXPECT_EQ(ex, "inalterado");
  EXPECT_TRUE(ibpt.Procurar("1.01", ex, descricao, tabela, fn, fi, est, mun));
  EXPECT_EQ(ex, "");
  EXPECT_EQ(descricao, "Análise e desenvolvimento de sistemas");
  EXPECT_EQ(tabela, 1);
  EXPECT_DOUBLE_EQ(fn, 13.45);
  EXPECT_DOUBLE_EQ(fi, 15);
  EXPECT_DOUBLE_EQ(est, 0);
  EXPECT_DOUBLE_EQ(mun, 2);
}

TEST_F(IBPTaxTest, ExportsEveryFormat) {
  TVIZuIBPTax ibpt;
  // Exporting before a table is opened throws the same message as searching does.
  EXPECT_EQ(MensagemDe([&] { ibpt.Exportar(pasta_ + "/x.txt", TVIZuIBPTaxExporta::exTXT); }),
            "Tabela de itens ainda não foi aberta!");
  // The first description exercises doubled quotes and the XML/HTML special characters; the second
  // has a ';' inside quotes that must stay in the field.
  ibpt.AbrirTabela(ListaDeTextos{kCabecalho, Linha("01012100;;0;\"Cavalos \"\"puros\"\" & <raros>\";13,45;4.2;18;0"),
                                 Linha("1.01;01;1;\"Serviço; técnico\";0.5;100;2.5;5")});
  ASSERT_EQ(ibpt.Itens().Count(), 2);
  ASSERT_EQ(ibpt.Itens().GetItem(0)->Descricao, "Cavalos \"puros\" & <raros>");

  // The export is checked with ',' as the regional decimal separator; only the HTML output follows
  // it, while CSV, DSV and XML keep '.'.
  char decimalAntigo = FormatoRegional().DecimalSeparator;
  FormatoRegional().DecimalSeparator = ',';
  const std::string d1 = "Cavalos \"puros\" & <raros>";
  // d2 has 16 bytes in this encoding, which sets the TXT padding below.
  const std::string d2 = "Servi\xE7o; t\xE9" "cnico";  // Windows-1252
  const std::string html =
      "<html>\r\n<head>\r\n    <title>Tabela Imposto no Cupom</title>\r\n    <style type=\"text/css\">\r\n"
      "        body{font-family: Arial;}\r\n"
      "        th{color:white; font-size:8pt; background-color: black;}\r\n"
      "        tr{font-size:8pt;}\r\n        tr:nth-child(2n+1) {background-color: #DCDCDC;}\r\n"
      "    </style>\r\n</head>\r\n<body>\r\n    <table>\r\n        <tr>\r\n"
      "          <th>NCM</th>\r\n          <th>Exce\xE7\xE3o</th>\r\n          <th>Tabela</th>\r\n"
      "          <th>Aliq. Federal Nacional</th>\r\n          <th>Aliq. Federal Importado</th>\r\n"
      "          <th>Aliq. Estadual</th>\r\n          <th>Aliq. Municipal</th>\r\n"
      "          <th>Descri\xE7\xE3o</th>\r\n        </tr>\r\n"
      "<tr>\r\n<td>01012100</td>\r\n<td></td>\r\n<td>0</td>\r\n<td>13,45</td>\r\n<td>4,2</td>\r\n<td>18</td>\r\n"
      "<td>0</td>\r\n<td>Cavalos &quot;puros&quot; &amp; &lt;raros&gt;</td>\r\n</tr>\r\n"
      "<tr>\r\n<td>1.01</td>\r\n<td>01</td>\r\n<td>1</td>\r\n<td>0,5</td>\r\n<td>100</td>\r\n<td>2,5</td>\r\n"
      "<td>5</td>\r\n<td>" + d2 + "</td>\r\n</tr>\r\n"
      "    </table>\r\n</body>\r\n</html>\r\n\r\n";
  struct Caso {
    TVIZuIBPTaxExporta tipo;
    std::string esperado;
  };
  // In TXT the code fills ten columns and the exception two, followed by the tipo digit. Each rate
  // is written times 100 as a zero-padded integer (13.45 as 1345, 0.5 as 0050, 100 as 10000), and
  // the description is padded to 400 bytes. CSV quotes every field and ends each line with ';',
  // while DSV uses ',' with no trailing delimiter; only XML and HTML escape entities.
  const std::vector<Caso> casos = {
      {TVIZuIBPTaxExporta::exTXT,
       "01012100    0134504201800" "0000" + d1 + std::string(400 - d1.size(), ' ') + "\r\n" +
           "1.01      011005010000250" "0500" + d2 + std::string(400 - 16, ' ') + "\r\n"},
      {TVIZuIBPTaxExporta::exCSV,
       "\"01012100\";\"\";\"0\";\"13.45\";\"4.2\";\"18\";\"0\";\"Cavalos \"\"puros\"\" & <raros>\";\r\n"
       "\"1.01\";\"01\";\"1\";\"0.5\";\"100\";\"2.5\";\"5\";\"" + d2 + "\";\r\n"},
      {TVIZuIBPTaxExporta::exDSV,
       "\"01012100\",\"\",\"0\",\"13.45\",\"4.2\",\"18\",\"0\",\"Cavalos \"\"puros\"\" & <raros>\"\r\n"
       "\"1.01\",\"01\",\"1\",\"0.5\",\"100\",\"2.5\",\"5\",\"" + d2 + "\"\r\n"},
      {TVIZuIBPTaxExporta::exXML,
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><IBPTax>"
       "<imposto><ncm>01012100</ncm><ex></ex><tabela>0</tabela><aliqFedNac>13.45</aliqFedNac>"
       "<aliqFedImp>4.2</aliqFedImp><aliqEst>18</aliqEst><aliqMun>0</aliqMun>"
       "<descricao>Cavalos &quot;puros&quot; &amp; &lt;raros&gt;</descricao></imposto>"
       "<imposto><ncm>1.01</ncm><ex>01</ex><tabela>1</tabela><aliqFedNac>0.5</aliqFedNac>"
       "<aliqFedImp>100</aliqFedImp><aliqEst>2.5</aliqEst><aliqMun>5</aliqMun>"
       "<descricao>" + d2 + "</descricao></imposto></IBPTax>\r\n"},
      {TVIZuIBPTaxExporta::exHTML, html},
  };
  for (const auto& c : casos) {
    // The file name uses the enum's integer so each layout writes its own file.
    const std::string arquivo = pasta_ + "/export." + std::to_string(static_cast<int>(c.tipo));
    ibpt.Exportar(arquivo, c.tipo);
    EXPECT_EQ(LerBytes(arquivo), c.esperado) << static_cast<int>(c.tipo);
  }
  // Runs even when an expectation above fails, because EXPECT failures do not leave the test.
  FormatoRegional().DecimalSeparator = decimalAntigo;

  // Delimited without quotes: an empty value leaves two delimiters in a row,
  // each line ends with the delimiter, and a value that would break the
  // line is quoted all the same.
  const std::string arquivo = pasta_ + "/barra.txt";
  ibpt.Exportar(arquivo, "|", false);
  EXPECT_EQ(LerBytes(arquivo),
            "01012100||0|13.45|4.2|18|0|\"Cavalos \"\"puros\"\" & <raros>\"|\r\n"
            "1.01|01|1|0.5|100|2.5|5|" + d2 + "|\r\n");
  // With ';' as the delimiter, d2 contains it and is therefore quoted.
  ibpt.Exportar(arquivo, ";", false);
  EXPECT_NE(LerBytes(arquivo).find(";5;\"" + d2 + "\";\r\n"), std::string::npos);
}

TEST_F(IBPTaxTest, OpensFilesStreamsAndDownloads) {
  TVIZuIBPTax ibpt;
  // An empty list, an empty path with no URLDownload, DownloadTabela without a URL, and a missing
  // file each throw their own message.
  EXPECT_EQ(MensagemDe([&] { ibpt.AbrirTabela(ListaDeTextos{}); }), "Arquivo de itens não foi baixado!");
  EXPECT_EQ(MensagemDe([&] { ibpt.AbrirTabela(""); }), "URL para download da tabela IBPT não foi informada!");
  EXPECT_EQ(MensagemDe([&] { ibpt.DownloadTabela(); }),
            "URL do arquivo .csv não foi informado em \"URLDownload!\"");
  EXPECT_EQ(MensagemDe([&] { ibpt.AbrirTabela(pasta_ + "/falta.csv"); }),
            "Arquivo informado \"" + pasta_ + "/falta.csv\" não encontrado!");

  // A file in Windows-1252, and a stream with a UTF-8 byte-order mark.
  std::string ansi = kCabecalho + "\r\n" + Linha("01012100;;0;Cavalos de ra\xE7" "a;1;2;3;4") + "\r\n";
  std::ofstream(pasta_ + "/SP.csv", std::ios::binary) << ansi;
  EXPECT_TRUE(ibpt.AbrirTabela(pasta_ + "/SP.csv"));
  EXPECT_EQ(ibpt.Itens().GetItem(0)->Descricao, "Cavalos de raça");
  // The byte-order mark is dropped, so the header is not spoiled, and LF endings are accepted.
  std::istringstream fluxo("\xEF\xBB\xBF" + kCabecalho + "\n" + Linha("01012100;;0;Cavalos de raça;1;2;3;4"));
  EXPECT_TRUE(ibpt.AbrirTabela(fluxo));
  EXPECT_EQ(ibpt.Itens().GetItem(0)->Descricao, "Cavalos de raça");

  // Downloads: the charset of the reply decides how its bytes read.
  std::string contentType = "text/csv";
  std::string corpo = ansi;
  // The handler captures corpo and contentType by reference, so changing them later changes the
  // next reply.
  ServidorHTTPTeste srv([&](const RequisicaoHTTP&) { return RespostaHTTP::Texto(corpo, contentType); });
  TVIZuIBPTax web;
  web.URLDownload = srv.URL("/tabelas/SP.csv");
  // An empty path with URLDownload set downloads the table; with no charset in the reply, its
  // bytes are read like the file above.
  EXPECT_TRUE(web.AbrirTabela(""));
  EXPECT_EQ(web.Itens().GetItem(0)->Descricao, "Cavalos de raça");
  // Header plus one row; the trailing CRLF does not add an empty third line.
  EXPECT_EQ(web.Arquivo.size(), 2u);
  EXPECT_TRUE(web.AbrirTabela(""));  // lines already loaded: nothing fetched
  EXPECT_EQ(srv.TotalRequisicoes(), 1u);

  contentType = "text/csv; charset=utf-8";
  corpo = kCabecalho + "\n" + Linha("01012100;;0;Cavalos de raça;1;2;3;4");
  // DownloadTabela fetches again even though lines are loaded, and the utf-8 charset makes the
  // bytes read as UTF-8.
  EXPECT_TRUE(web.DownloadTabela());
  EXPECT_EQ(web.Itens().GetItem(0)->Descricao, "Cavalos de raça");
  EXPECT_EQ(srv.TotalRequisicoes(), 2u);
}

class IBPTaxAPITest : public ::testing::Test {
 protected:
  // The handler reads status_ and resposta_ on the server's thread each time a request arrives.
  IBPTaxAPITest()
      : srv_([this](const RequisicaoHTTP&) {
          if (status_ != 200) return RespostaHTTP::Erro(status_, "Unauthorized", "token invalido");
          return RespostaHTTP::Texto(resposta_, "application/json; charset=utf-8");
        }) {
    // The token has a space and a slash to test percent-encoding, and the CNPJ is formatted to
    // test that only its digits are sent.
    ibpt_.URLAPI = srv_.URL("");
    ibpt_.Token = "tok en/1";
    ibpt_.CNPJEmpresa = "11.222.333/0001-81";
  }

  std::string resposta_;
  int status_ = 200;
  TVIZuIBPTax ibpt_;
  ServidorHTTPTeste srv_;  // last: its thread reads the members above
};

TEST_F(IBPTaxAPITest, ProductQuery) {
  resposta_ =
      R"({"Codigo":"01012100","UF":"SP","EX":0,"Descricao":"Cavalos: reprodutores, \"puros\"",)"
      R"("Nacional":13.45,"Estadual":18.0,"Importado":4.2,"Municipal":0.0,"Tipo":"0",)"
      R"("VigenciaInicio":"01/01/2024","VigenciaFim":"31/03/2024","Chave":"A1B2C3","Versao":"24.1.A",)"
      R"("Fonte":"IBPT/empresometro.com.br","Valor":12.5,"ValorTributoNacional":1.68,)"
      R"("ValorTributoEstadual":"2.25","ValorTributoImportado":0.53,"ValorTributoMunicipal":0.0})";
  // Arguments are code, UF, exception, own product code, description, unit, value and GTIN; in the
  // query the own code goes last.
  TVIZuIBPTaxProdutoDTO p =
      ibpt_.API_ConsultarProduto("01012100", "SP", 0, "A1", "Cavalo árabe", "UN", 12.50, "7891234567895");
  auto reqs = srv_.Requisicoes();
  ASSERT_EQ(reqs.size(), 1u);
  // The token is percent-encoded, the CNPJ is reduced to digits, value 12.50 is sent as "12.5",
  // and the accented letter is escaped as a single byte.
  EXPECT_EQ(reqs[0].Alvo,
            "/api/v1/produtos?token=tok%20en%2F1&cnpj=11222333000181&codigo=01012100&uf=SP&ex=0"
            "&descricao=Cavalo%20%E1rabe&unidadeMedida=UN&valor=12.5&gtin=7891234567895&codigoInterno=A1");
  EXPECT_EQ(p.Codigo, "01012100");
  EXPECT_EQ(p.UF, "SP");
  EXPECT_EQ(p.EX, 0);
  EXPECT_EQ(p.Descricao, "Cavalos: reprodutores, \"puros\"");
  EXPECT_DOUBLE_EQ(p.Nacional, 13.45);
  EXPECT_DOUBLE_EQ(p.Importado, 4.2);
  EXPECT_DOUBLE_EQ(p.Estadual, 18);
  EXPECT_EQ(p.VigenciaInicio, EncodeDate(2024, 1, 1));
  EXPECT_EQ(p.VigenciaFim, EncodeDate(2024, 3, 31));
  EXPECT_EQ(p.Chave, "A1B2C3");
  EXPECT_EQ(p.Versao, "24.1.A");
  EXPECT_EQ(p.Fonte, "IBPT/empresometro.com.br");
  EXPECT_DOUBLE_EQ(p.Valor, 12.5);
  EXPECT_EQ(p.ValorTributoNacional, Currency::Parse("1.68"));
  // ValorTributoEstadual arrives as a JSON string yet still parses into Currency; the municipal
  // 0.0 equals an empty Currency.
  EXPECT_EQ(p.ValorTributoEstadual, Currency::Parse("2.25"));
  EXPECT_EQ(p.ValorTributoImportado, Currency::Parse("0.53"));
  EXPECT_EQ(p.ValorTributoMunicipal, Currency());
  EXPECT_NE(p.JSON.find("\"Chave\":\"A1B2C3\""), std::string::npos);

  // No own product code: the key is left out; whole values lose the decimals.
  srv_.ZerarContagem();
  // A blank own code drops the codigoInterno key, value 10 is sent as "10", and an empty GTIN is
  // still sent as "gtin=".
  ibpt_.API_ConsultarProduto("01012100", "SP", 2, " ", "X", "KG", 10, "");
  EXPECT_EQ(srv_.Requisicoes()[0].Alvo,
            "/api/v1/produtos?token=tok%20en%2F1&cnpj=11222333000181&codigo=01012100&uf=SP&ex=2"
            "&descricao=X&unidadeMedida=KG&valor=10&gtin=");
}

TEST_F(IBPTaxAPITest, ServiceQueryAndUnreadableReply) {
  // Lowercase keys are read too, and string values such as "13,45" with a comma and "99.9" are
  // parsed as numbers.
  resposta_ = R"({"codigo":"1.01","uf":"SP","descricao":"Análise","tipo":"NBS","nacional":"13,45","valor":"99.9"})";
  TVIZuIBPTaxServicoDTO s = ibpt_.API_ConsultarServico("1.01", "SP", "Análise", "UN", 99.9);
  EXPECT_EQ(srv_.Requisicoes()[0].Alvo,
            "/api/v1/servicos?token=tok%20en%2F1&cnpj=11222333000181&codigo=1.01&uf=SP&descricao=An%E1lise"
            "&unidadeMedida=UN&valor=99.9");
  EXPECT_EQ(s.Codigo, "1.01");
  EXPECT_EQ(s.Tipo, "NBS");
  EXPECT_EQ(s.Descricao, "Análise");
  EXPECT_DOUBLE_EQ(s.Nacional, 13.45);
  EXPECT_DOUBLE_EQ(s.Valor, 99.9);

  // A reply that is not JSON throws nothing; fields stay empty or zero, and JSON holds the raw
  // body followed by "\r\n".
  resposta_ = "<html>manutenção</html>";
  s = ibpt_.API_ConsultarServico("1.01", "SP", "", "", 0);
  EXPECT_EQ(s.Codigo, "");
  EXPECT_DOUBLE_EQ(s.Nacional, 0);
  EXPECT_EQ(s.JSON, "<html>manutenção</html>\r\n");
}

TEST_F(IBPTaxAPITest, ChecksAndHttpErrors) {
  struct Caso {
    std::string token, cnpj, codigo, uf;
    std::int32_t ex;
    bool produto;
    std::string mensagem;
  };
  // Each case breaks one check: a token of only spaces counts as missing, a CNPJ with wrong check
  // digits is invalid, the code messages differ for products and services, and an exception below
  // 0 is rejected.
  const std::vector<Caso> casos = {
      {" ", "11222333000181", "0101", "SP", 0, true, "Token não foi configurado no componente VIZuIBPTax."},
      {"t", "", "0101", "SP", 0, true, "CNPJ não foi configurado no componente VIZuIBPTax."},
      {"t", "11222333000182", "0101", "SP", 0, false, "CNPJ configurado é inválido."},
      {"t", "11222333000181", " ", "SP", 0, true, "NCM não foi informado."},
      {"t", "11222333000181", "", "SP", 0, false, "Código NBS/LC-116 não foi informado."},
      {"t", "11222333000181", "0101", "", 0, false, "UF não foi informado."},
      {"t", "11222333000181", "0101", "SP", -1, true, "Informe 0 quando não houver exceção ou o código da exceção."},
  };
  for (const auto& c : casos) {
    ibpt_.Token = c.token;
    ibpt_.CNPJEmpresa = c.cnpj;
    std::string msg = MensagemDe([&] {
      if (c.produto)
        ibpt_.API_ConsultarProduto(c.codigo, c.uf, c.ex, "", "", "", 0, "");
      else
        ibpt_.API_ConsultarServico(c.codigo, c.uf, "", "", 0);
    });
    EXPECT_EQ(msg, c.mensagem);
  }
  // Every check runs before any HTTP request, so the server saw none.
  EXPECT_EQ(srv_.TotalRequisicoes(), 0u);

  ibpt_.Token = "SEGREDO123";
  ibpt_.CNPJEmpresa = "11222333000181";
  // A non-200 status makes the call throw EVIZuHTTPError instead of parsing the body.
  status_ = 401;
  std::string msg;
  try {
    ibpt_.API_ConsultarProduto("0101", "SP", 0, "", "", "", 0, "");
  } catch (const EVIZuHTTPError& e) {
    msg = e.what();
  }
  // rfind with position 0 tests that the message starts with the status line.
  EXPECT_EQ(msg.rfind("Erro HTTP: 401 Unauthorized", 0), 0u) << msg;
  // The message carries the request URL with the token value replaced by "***", and the next check
  // confirms the real token never appears.
  EXPECT_NE(msg.find("token=***&cnpj=11222333000181"), std::string::npos) << msg;
  EXPECT_EQ(msg.find("SEGREDO123"), std::string::npos) << msg;
}

}  // namespace
}  // namespace vizu
