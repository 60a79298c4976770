// The NF-e helpers: every stored code against the foundation's own code
// tables, unknown codes refused, the membership lists (sizes, members and
// the codes the lists leave out), the XML month folder and the status
// update of a note row on a real SQLite file.
#include "app/fiscal/UFuncoesNFe.h"

#include <gtest/gtest.h>

#include "app/AplicacaoTeste.h"
#include "app/data/EVIZuDados.h"
#include "app/data/UDados.h"
#include "document/fscNFe.h"
#include "foundation/base/VIZuDFeException.h"
#include "webservices/PKITeste.h"
#include "webservices/report/VIZuDFeDANFeReport.h"
#include "webservices/component/VIZuNFe.h"

#include <filesystem>
#include <functional>

namespace vizu {
namespace {

// Every value of the enumeration whose code (the foundation's table) is in
// `codigos` converts from prefix + code.
TEST(FuncoesNFe, ConversoesDosCodigosGravados) {
  // These are the 33 codes shared by COFINS and PIS. Each must convert from its prefixed text and
  // print back as the bare code.
  const char* cst33[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50",
                         "51", "52", "53", "54", "55", "56", "60", "61", "62", "63", "64",
                         "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};
  for (const char* c : cst33) {
    EXPECT_EQ(CstCofinsParaTexto(ConverteCSTCofins(QString("cof") + c)), c);
    EXPECT_EQ(CstPisParaTexto(ConverteCSTPis(QString("pis") + c)), c);
  }
  for (const char* c : {"00", "01", "02", "03", "04", "05", "49", "50", "51", "52", "53", "54", "55", "99"}) {
    EXPECT_EQ(CstIpiParaTexto(ConverteCSTIPI(QString("ipi") + c)), c);
  }
  for (const char* c : {"00", "10", "20", "30", "40", "41", "50", "51", "60", "61", "70", "90"}) {
    EXPECT_EQ(CSTIcmsParaTexto(ConverteCSTIcms(QString("CST") + c)), c);
  }
  for (const char* c : {"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"}) {
    EXPECT_EQ(CSOSNIcmsParaTexto(ConverteCSOSN(QString("CST") + c)), c);
  }
  EXPECT_EQ(ConverteCSTIcms("CST61"), cst61);  // not the ordinal neighbour of cst60
  EXPECT_EQ(ConverteCSTIcms("xyz20"), cst20);  // the prefix is not looked at
}

// Each unknown input throws EVIZuCodigoFiscal quoting the input exactly. "COF01" fails even though
// "cof01" is accepted, and an empty text fails too.
TEST(FuncoesNFe, CodigoDesconhecidoEErroComOCodigo) {
  const struct {
    std::function<void()> converter;
    const char* mensagem;
  } casos[] = {
      {[] { ConverteCSTCofins("cof10"); }, "Código de CST COFINS desconhecido: \"cof10\""},
      {[] { ConverteCSTCofins("COF01"); }, "Código de CST COFINS desconhecido: \"COF01\""},
      {[] { ConverteCSTPis("pis1"); }, "Código de CST PIS desconhecido: \"pis1\""},
      {[] { ConverteCSTIPI("ipi"); }, "Código de CST IPI desconhecido: \"ipi\""},
      {[] { ConverteCSTIcms("CST45"); }, "Código de CST ICMS desconhecido: \"CST45\""},
      {[] { ConverteCSTIcms(""); }, "Código de CST ICMS desconhecido: \"\""},
      {[] { ConverteCSOSN("CST10"); }, "Código de CSOSN desconhecido: \"CST10\""},
  };
  for (const auto& c : casos) {
    try {
      c.converter();
      // Reached only when no exception was thrown.
      ADD_FAILURE() << "sem exceção: " << c.mensagem;
    } catch (const EVIZuCodigoFiscal& e) {
      EXPECT_STREQ(e.what(), c.mensagem);
    }
  }
}

// Counts every "d.ddd" / "ddd" text the test accepts.
int ContarCFOPs(bool (*teste)(const QString&)) {
  int n = 0;
  for (int i = 1000; i <= 7999; ++i) {
    const QString s = QString::number(i);
    // The dot goes after the first digit, so 5902 is tried as "5.902". Undotted texts are never
    // tried here.
    if (teste(s.left(1) + "." + s.mid(1))) ++n;
  }
  return n;
}
// Counts the plain three-digit texts from 100 to 999 that the test accepts.
int ContarStatus(bool (*teste)(const QString&)) {
  int n = 0;
  for (int i = 100; i <= 999; ++i) n += teste(QString::number(i)) ? 1 : 0;
  return n;
}

TEST(FuncoesNFe, ListasDeCFOPEStatus) {
  // These counts fix the size of each list, so adding or removing a member changes them.
  EXPECT_EQ(ContarCFOPs(EhCFOPDevolucao), 148);
  EXPECT_EQ(ContarCFOPs(EhCFOPVendaCombustivel), 12);
  EXPECT_EQ(ContarCFOPs(EhCFOPCombustivel), 57);
  EXPECT_EQ(ContarCFOPs(EhCFOPVenda), 91);
  EXPECT_EQ(ContarStatus(EhStatusRejeicao), 270);
  EXPECT_EQ(ContarStatus(EhStatusProcessado), 14);

  const struct {
    bool (*teste)(const QString&);
    const char* codigo;
    bool esperado;
  } casos[] = {
      {EhCFOPDevolucao, "5.902", true},  {EhCFOPDevolucao, "6.902", false},
      {EhCFOPDevolucao, "2.205", false}, {EhCFOPDevolucao, "7.201", false},
      {EhCFOPDevolucao, "7.930", true},  {EhCFOPDevolucao, "5902", false},
      {EhCFOPCombustivel, "2.263", true}, {EhCFOPCombustivel, "2.663", false},
      {EhCFOPCombustivel, "2.665", false}, {EhCFOPVendaCombustivel, "6.656", true},
      {EhCFOPVendaCombustivel, "5.657", false}, {EhCFOPVenda, "5.102", true},
      {EhCFOPVenda, "5.121", false},     {EhCFOPVenda, " 5.102", false},
      {EhStatusProcessado, "218", true}, {EhStatusRejeicao, "218", true},
      {EhStatusRejeicao, "204", false},  {EhStatusRejeicao, "539", true},
      {EhStatusRejeicao, "566", false},  {EhStatusProcessado, "100", true},
      {EhStatusProcessado, "539", false},
  };
  for (const auto& c : casos) EXPECT_EQ(c.teste(c.codigo), c.esperado) << c.codigo;
}

// Environment "1" picks LocalArqXML with surrounding spaces trimmed, and any other text picks
// LocalArqXMLTeste. The path adds a fixed issuer segment, "NFe" and the date's year and month as
// six digits, and ends with one slash whether or not the base had one.
TEST(FuncoesNFe, PastaXmlDoMes) {
  teste::BancoDeTeste banco;
  TDados& d = banco.dados();
  TConsulta q(d, "update ConfigNfe set LocalArqXML=:P0, LocalArqXMLTeste=:P1");
  q.SetParametro(0, " /xml/producao/ ");
  q.SetParametro(1, "/xml/teste");
  q.Executar();
  const QDate data(2026, 3, 9);
  EXPECT_EQ(RetornaPastaXml(d, "1", data), "/xml/producao/11222333000181/NFe/202603/");
  EXPECT_EQ(RetornaPastaXml(d, "2", data), "/xml/teste/11222333000181/NFe/202603/");
  // " 1" is not equal to "1", so it falls to the test folder.
  EXPECT_EQ(RetornaPastaXml(d, " 1", data), "/xml/teste/11222333000181/NFe/202603/");  // the caller trims
}

class StatusNota : public ::testing::Test {
 protected:
  // The row starts at status 1 with a user different from the logged-in one, so every field the
  // update writes is visible.
  void SetUp() override {
    TConsulta q(banco_.dados(), "insert into VendaNfe (numNota, Status, descStatus, chaveNfe, Usuario) "
                                "values (:P0, 1, 'Em digitação', :P1, 'ANTIGO')");
    q.SetParametro(0, 7);
    q.SetParametro(1, kChave);
    q.Executar();
  }
  TConsulta Linha() {
    TConsulta q(banco_.dados(), "select * from VendaNfe where chaveNfe=:P0");
    q.SetParametro(0, kChave);
    q.Abrir();
    return q;
  }
  static constexpr const char* kChave = "35261211222333000181550010000000071000000070";
  teste::BancoDeTeste banco_;
};

TEST_F(StatusNota, AtualizaALinhaComOUsuarioLogado) {
  // Returns 1 here, with exactly one row matching the key.
  EXPECT_EQ(AtualizaStatusNota(banco_.dados(), 100, "Autorizado o uso da NF-e", "135260000000001", "OUTRO",
                               kChave, "abc="),
            1);
  TConsulta q = Linha();
  EXPECT_EQ(q.Inteiro("Status"), 100);
  EXPECT_EQ(q.Texto("descStatus"), "Autorizado o uso da NF-e");
  EXPECT_EQ(q.Texto("Protocolo"), "135260000000001");
  EXPECT_EQ(q.Texto("Usuario"), "MARIA");  // the logged-in user, not the argument
  EXPECT_EQ(q.Texto("DigestValue"), "abc=");
  // When called outside a transaction, it leaves none open.
  EXPECT_FALSE(banco_.dados().EmTransacao());
}

TEST_F(StatusNota, ChaveSemLinhaEErroENadaMuda) {
  try {
    // The key has no row. The error names it, and the existing row keeps status 1.
    AtualizaStatusNota(banco_.dados(), 100, "x", "1", "MARIA", "35261211222333000181550010000000081000000080", "");
    ADD_FAILURE() << "sem exceção";
  } catch (const EVIZuDados& e) {
    EXPECT_NE(std::string(e.what()).find("35261211222333000181550010000000081000000080"), std::string::npos);
  }
  EXPECT_EQ(Linha().Inteiro("Status"), 1);
  EXPECT_FALSE(banco_.dados().EmTransacao());
}

// Inside the caller's transaction the update neither commits nor ends the transaction, so undoing
// it restores status 1.
TEST_F(StatusNota, DentroDaTransacaoDoChamadorQueDesfaz) {
  TDados& d = banco_.dados();
  d.IniciarTransacao();
  AtualizaStatusNota(d, 204, "Duplicidade", "", "", kChave, "");
  EXPECT_TRUE(d.EmTransacao());  // the caller's transaction is left open
  d.Desfazer();
  EXPECT_EQ(Linha().Inteiro("Status"), 1);
}

}  // namespace
}  // namespace vizu

namespace vizu {
namespace {

// A DANFE that records what it was asked to print and how it was set.
class DanfeGravador : public TVIZuDFeDANFeReport {
 public:
  // Records the infNFe.ID of each note it is asked to print, instead of printing.
  void ImprimirDANFE(const TNFe* nfe) override {
    ASSERT_NE(nfe, nullptr);
    chaves.push_back(nfe->infNFe.ID);
  }
  std::vector<std::string> chaves;
};

class DanfeArquivo : public ::testing::Test {
 protected:
  // The XML sits in the test folder for the month of the date passed to Imprimir. The environment
  // is passed as " 2 " and the note is still found there.
  void SetUp() override {
    danfe_.SetVIZuNFe(&nfe_);
    pasta_ = banco_.raiz() + "XML_NfeTeste/11222333000181/NFe/202401/";
    std::filesystem::create_directories(pasta_);
    teste::GravarArquivo(pasta_ + teste::kChaveTeste + std::string("-nfe.xml"), teste::NFeDeTeste(1));
    TConsulta q(banco_.dados(), "update ConfigNfe set LocalArqXMLTeste=:P0, LocalRave=:P1");
    q.SetParametro(0, QString::fromStdString(banco_.raiz() + "XML_NfeTeste"));
    // The layout path is stored with spaces. The layout callback must receive it trimmed.
    q.SetParametro(1, " /relatorios/DANFeRetrato.fr3 ");
    q.Executar();
  }
  void Imprimir(const QString& arquivo) {
    ImprimirDanfeArquivo(impressao_, banco_.dados(), " 2 ", arquivo, "MARIA", QDate(2024, 1, 15));
  }
  void Emitente(const char* visualiza, int vias) {
    TConsulta q(banco_.dados(), "update Emitente set VisualizaDANFE=:P0, NViasDANFE=:P1");
    q.SetParametro(0, visualiza);
    q.SetParametro(1, vias);
    q.Executar();
    banco_.dados().QEmitente.Abrir();
  }

  teste::BancoDeTeste banco_;
  TVIZuNFe nfe_;
  DanfeGravador danfe_;
  std::string layout_;
  // Declared after nfe_, danfe_ and layout_, so it is built from members already constructed. The
  // lambda keeps the layout file name it is given.
  TImpressaoDanfe impressao_{nfe_, danfe_, [this](const std::string& f) { layout_ = f; }, banco_.raiz()};
  std::string pasta_;
  const QString nome_ = QString(teste::kChaveTeste) + "-nfe.xml";
};

TEST_F(DanfeArquivo, ImprimeANotaComAsOpcoesDoEmitenteEDoArquivoDeConexao) {
  // IMPRIMEFANTASIA "s" or "S" sets the fantasy-name flag, "N" or no file clears it, and "X"
  // leaves the previous value unchanged.
  const struct {
    const char* fantasia;  // [DANFE] IMPRIMEFANTASIA; null: no file
    bool antes;
    bool depois;
  } casos[] = {{nullptr, true, false}, {"s", false, true}, {"S", false, true},
               {"N", true, false},     {"X", true, true},  {"X", false, false}};
  // Issuer option "I" with 3 copies: portrait, three copies, no preview forced.
  Emitente("I", 3);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.fantasia ? c.fantasia : "(sem arquivo)");
    std::filesystem::remove(banco_.raiz() + "Connection.ini");
    if (c.fantasia) teste::GravarArquivo(banco_.raiz() + "Connection.ini", std::string("[DANFE]\nIMPRIMEFANTASIA=") + c.fantasia + "\n");
    danfe_.ImprimeNomeFantasia = c.antes;
    Imprimir(nome_);
    EXPECT_EQ(danfe_.ImprimeNomeFantasia, c.depois);
  }
  // One print per case.
  EXPECT_EQ(danfe_.chaves.size(), std::size(casos));
  EXPECT_EQ(danfe_.chaves.back(), std::string("NFe") + teste::kChaveTeste);
  EXPECT_EQ(nfe_.NotasFiscais().Count(), 1);  // the collection cleared before each load
  EXPECT_EQ(danfe_.Usuario, "MARIA");
  EXPECT_EQ(danfe_.TipoDANFE(), tiRetrato);
  EXPECT_EQ(danfe_.NumCopias(), 3);
  EXPECT_EQ(layout_, "/relatorios/DANFeRetrato.fr3");
  EXPECT_TRUE(danfe_.Logo.empty());

  // Preview asked by the issuer; the logo of the root folder.
  teste::GravarArquivo(banco_.raiz() + "logoDanfe.jpg", "\xFF\xD8\xFF");
  // Option "V" turns the preview on, and a logo file in the root folder is passed by its full
  // path.
  Emitente("V", 1);
  danfe_.MostraPreview = false;
  Imprimir(QString(teste::kChaveTeste) + "-NFe.xml");  // found whatever the case
  EXPECT_TRUE(danfe_.MostraPreview);
  EXPECT_EQ(danfe_.Logo, banco_.raiz() + "logoDanfe.jpg");
}

TEST_F(DanfeArquivo, ArquivoSemNotaOuDeOutroModeloOuForaDaPasta) {
  std::string nfce = teste::NFeDeTeste(1);
  // Changing model 55 to 65 turns the note into another document kind, which is refused.
  nfce.replace(nfce.find("<mod>55</mod>"), 13, "<mod>65</mod>");
  teste::GravarArquivo(pasta_ + "nfce.xml", nfce);
  teste::GravarArquivo(pasta_ + "vazio.xml", "<?xml version=\"1.0\"?><outro/>");
  const struct {
    const char* arquivo;
    const char* mensagem;
  } casos[] = {{"nfce.xml", "Documento Fiscal não é do tipo NF-e!"},
               {"vazio.xml", "Nenhuma nota fiscal foi selecionada!"},
               {"../../../../Connection.ini", "Arquivo inválido: \"../../../../Connection.ini\""}};
  for (const auto& c : casos) {
    try {
      Imprimir(c.arquivo);
      ADD_FAILURE() << "sem exceção: " << c.arquivo;
    } catch (const EVIZuNFeException& e) {
      EXPECT_STREQ(e.what(), c.mensagem);
    }
  }
  // A missing file also throws, and nothing was printed in any of the failing cases.
  EXPECT_THROW(Imprimir("faltando-nfe.xml"), std::exception);
  EXPECT_TRUE(danfe_.chaves.empty());
}

}  // namespace
}  // namespace vizu
