// The shipped report layouts: each is embedded, is a well-formed report
// layout the interpreter reads, names only fields its datasets have; the
// installation into a folder writes what is missing and never replaces a
// user's file.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "PDFTeste.h"
#include "danfe/VIZuLayoutFR3.h"
#include "danfe/VIZuLayoutsPadrao.h"
#include "danfe/VIZuNFeDANFEFRCampos.h"
#include "danfe/VIZuRelatorio.h"

namespace vizu {
namespace {

using relatorio::InstalarLayoutsPadrao;
using relatorio::LayoutPadrao;
using relatorio::NomesLayoutsPadrao;
using teste::TPastaTemporaria;

const char* const kNomes[] = {"DANFeRetrato.fr3", "DANFePaisagem.fr3", "DANFeSimplificado.fr3",
                              "DANFeEvento.fr3", "DANFeInutilizacao.fr3"};

std::string Minusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Field names of each dataset, lower-case (names are matched without case).
std::set<std::string> CamposDe(const std::string& conjunto) {
  std::set<std::string> r;
  for (const auto& c : relatorio::CamposConjuntoDANFE(conjunto)) r.insert(Minusculas(std::string(c.nome)));
  // The event and voiding datasets are defined when they are filled.
  static const std::map<std::string, std::vector<const char*>> kDefinidosNaCarga = {
      {"Eventos", {"DescricaoTipoEvento", "Modelo", "Serie", "Numero", "MesAno", "Barras", "ChaveAcesso",
                   "cOrgao", "tpAmb", "dhEvento", "TipoEvento", "DescEvento", "nSeqEvento", "versaoEvento",
                   "cStat", "xMotivo", "nProt", "dhRegEvento", "xJust", "xCondUso", "xCorrecao",
                   "CNPJCPFAutor"}},
      {"Inutilizacao", {"ID", "CNPJ", "nProt", "Modelo", "Serie", "Ano", "nNFIni", "nNFFin", "xJust", "versao",
                        "TpAmb", "verAplic", "cStat", "xMotivo", "cUF", "dhRecbto"}}};
  if (r.empty() && kDefinidosNaCarga.count(conjunto))
    for (const char* c : kDefinidosNaCarga.at(conjunto)) r.insert(Minusculas(c));
  return r;
}

struct TLeitura {
  std::string erro;
  std::string raiz;
  int paginas = 0;
  std::vector<std::string> textos;  // Text and Expression attributes, DataSetName/DataField pairs
  std::vector<std::pair<std::string, std::string>> camposFigura;
  std::set<std::string> nomes;
};

void Visitar(xmlNode* n, TLeitura& l) {
  for (xmlNode* c = n; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (xmlStrcmp(c->name, BAD_CAST "TfrxReportPage") == 0) ++l.paginas;
    std::string ds, df;
    for (xmlAttr* a = c->properties; a; a = a->next) {
      xmlChar* v = xmlNodeListGetString(c->doc, a->children, 1);
      const std::string valor = v ? reinterpret_cast<const char*>(v) : "";
      xmlFree(v);
      const std::string nome = reinterpret_cast<const char*>(a->name);
      if (nome == "Text" || nome == "Expression") l.textos.push_back(valor);
      if (nome == "DataSetName") ds = valor;
      if (nome == "DataField") df = valor;
      if (nome == "Name") l.nomes.insert(valor);
    }
    if (!ds.empty() && !df.empty()) l.camposFigura.emplace_back(ds, df);
    Visitar(c->children, l);
  }
}

TLeitura LerXml(std::string_view texto) {
  TLeitura l;
  xmlDocPtr doc = xmlReadMemory(texto.data(), static_cast<int>(texto.size()), "layout.fr3", "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    l.erro = "XML mal formado";
    return l;
  }
  xmlNode* raiz = xmlDocGetRootElement(doc);
  l.raiz = raiz ? reinterpret_cast<const char*>(raiz->name) : "";
  if (raiz) Visitar(raiz->children, l);
  xmlFreeDoc(doc);
  return l;
}

TEST(LayoutsPadrao, EveryShippedLayoutIsEmbeddedWellFormedAndNamesOnlyKnownFields) {
  ASSERT_EQ(NomesLayoutsPadrao().size(), std::size(kNomes));
  for (const char* nome : kNomes) {
    SCOPED_TRACE(nome);
    EXPECT_NE(std::find(NomesLayoutsPadrao().begin(), NomesLayoutsPadrao().end(), nome),
              NomesLayoutsPadrao().end());
    const std::string_view texto = LayoutPadrao(nome);
    ASSERT_FALSE(texto.empty());
    // The program carries the file of the project as it is.
    EXPECT_TRUE(std::string(texto) ==
                teste::LerArquivo(std::string(VIZU_TEST_SOURCE_DIR) + "/resources/layouts/" + nome))
        << "the embedded text differs from resources/layouts/" << nome;

    const TLeitura l = LerXml(texto);
    ASSERT_TRUE(l.erro.empty()) << l.erro;
    EXPECT_EQ(l.raiz, "TfrxReport");
    EXPECT_EQ(l.paginas, 1);
    // The interpreter reads it whole: one page element, nothing it skips.
    try {
      const relatorio::TLayoutFR3 fr3 = relatorio::TLayoutFR3::Ler(texto);
      EXPECT_EQ(fr3.Paginas(), 1);
      for (const std::string& aviso : fr3.Avisos()) ADD_FAILURE() << aviso;
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }

    // Every field a text, an expression or a picture names exists in its
    // dataset (a misspelt name would print nothing).
    const std::regex ref(R"(([A-Za-z_]+)\."([A-Za-z0-9_]+)\")");
    std::vector<std::pair<std::string, std::string>> usados = l.camposFigura;
    for (const std::string& t : l.textos)
      for (std::sregex_iterator i(t.begin(), t.end(), ref), fim; i != fim; ++i)
        usados.emplace_back((*i)[1], (*i)[2]);
    EXPECT_FALSE(usados.empty());
    for (const auto& [conjunto, campo] : usados) {
      const auto& nomes = relatorio::NomesConjuntosDANFE();
      EXPECT_NE(std::find(nomes.begin(), nomes.end(), conjunto), nomes.end()) << conjunto;
      EXPECT_TRUE(CamposDe(conjunto).count(Minusculas(campo))) << conjunto << "." << campo;
    }
  }
  EXPECT_TRUE(LayoutPadrao("DANFeNFCe.fr3").empty());
  EXPECT_TRUE(LayoutPadrao("danferetrato.fr3").empty());
  EXPECT_TRUE(LayoutPadrao("").empty());
}

TEST(LayoutsPadrao, ObjectsTheEngineFillsByNameAreWhereItLooks) {
  // The engine draws the consumer note's QR code into ImgQrCode1 and shows
  // PageHeader1 with ImgLogo only when there is a logo.
  const TLeitura s = LerXml(LayoutPadrao("DANFeSimplificado.fr3"));
  for (const char* nome : {"ImgQrCode1", "PageHeader1", "ImgLogo", "ValorTributos", "Memo25"})
    EXPECT_TRUE(s.nomes.count(nome)) << nome;
  // The full-page forms must not use the names the engine hides for the
  // simplified and consumer forms: their header would vanish without a logo.
  for (const char* layout : {"DANFeRetrato.fr3", "DANFePaisagem.fr3"}) {
    const TLeitura l = LerXml(LayoutPadrao(layout));
    EXPECT_FALSE(l.nomes.count("PageHeader1")) << layout;
    EXPECT_FALSE(l.nomes.count("ReportTitle1")) << layout;
  }
}

TEST(LayoutsPadrao, InstallingWritesWhatIsMissingAndNeverReplacesAUsersFile) {
  namespace fs = std::filesystem;
  TPastaTemporaria tmp;
  const std::string pasta = tmp / "config/layouts";
  fs::create_directories(pasta);
  const std::string meu = "<TfrxReport><!-- meu layout --></TfrxReport>";
  teste::GravarArquivo(pasta + "/DANFeRetrato.fr3", meu);

  InstalarLayoutsPadrao(pasta);
  EXPECT_EQ(teste::LerArquivo(pasta + "/DANFeRetrato.fr3"), meu);
  for (const char* nome : kNomes) {
    if (std::string(nome) == "DANFeRetrato.fr3") continue;
    EXPECT_TRUE(teste::LerArquivo(pasta + "/" + nome) == LayoutPadrao(nome)) << nome;
  }
  // Run again after the user changed an installed file: still theirs.
  teste::GravarArquivo(pasta + "/DANFeEvento.fr3", meu);
  InstalarLayoutsPadrao(pasta);
  EXPECT_EQ(teste::LerArquivo(pasta + "/DANFeEvento.fr3"), meu);
  EXPECT_EQ(teste::LerArquivo(pasta + "/DANFeRetrato.fr3"), meu);
  int arquivos = 0;
  for (const auto& e : fs::directory_iterator(pasta)) {
    ++arquivos;
    EXPECT_EQ(e.path().extension(), ".fr3") << e.path();  // no temporary file left behind
  }
  EXPECT_EQ(arquivos, 5);

  // A folder that does not exist yet is created with its parents.
  const std::string nova = tmp / "a/b/c";
  InstalarLayoutsPadrao(nova);
  for (const char* nome : kNomes) EXPECT_TRUE(fs::is_regular_file(nova + "/" + nome)) << nome;

  // A folder that cannot be made: a clear error, nothing written.
  teste::GravarArquivo(tmp / "arquivo", "x");
  EXPECT_THROW(InstalarLayoutsPadrao(tmp / "arquivo"), relatorio::ERelatorio);
  EXPECT_THROW(InstalarLayoutsPadrao(tmp / "arquivo/sub"), relatorio::ERelatorio);
}

}  // namespace
}  // namespace vizu
