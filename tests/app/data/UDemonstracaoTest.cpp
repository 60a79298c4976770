// The demonstration's creation: what it creates on an empty root, that a
// second run changes nothing, that what the user wrote stays, and the
// shipped layouts every start puts in the root's report folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "app/data/UDados.h"
#include "app/data/UDemonstracao.h"
#include "app/data/UPrimeiroUso.h"
#include "app/data/VIZuEsquema.h"
#include "danfe/VIZuLayoutsPadrao.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "foundation/tables/VIZuIBGE.h"
#include "foundation/tables/VIZuIBPTax.h"
#include "tests/app/PostgresTeste.h"
#include "webservices/PKITeste.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;

class Demonstracao : public ::testing::Test {
 protected:
  void SetUp() override {
    ibge_.PastaCache = raiz_;
    ibge_.URLServico = "http://127.0.0.1:1";  // the embedded list only
    opcoes_.raiz = raiz_;
    opcoes_.arquivoSegredos = raiz_ + "segredos";
    opcoes_.ibge = &ibge_;
    CriarConfiguracaoPadrao(raiz_);
  }
  void TearDown() override {
    dados_.reset();
    std::error_code ec;
    fs::remove_all(raiz_, ec);
  }
  TDados& Dados() {
    if (!dados_) dados_ = std::make_unique<TDados>(opcoes_);
    return *dados_;
  }
  int Contar(const QString& sql) {
    TConsulta q(Dados(), "select count(*) as n from " + sql);
    q.Abrir();
    return q.Inteiro("n");
  }
  void Exec(const QString& sql) {
    TConsulta q(Dados(), sql);
    q.Executar();
  }
  // Everything the demonstration writes, as text, to compare two runs.
  std::string Retrato() {
    std::string r;
    for (const char* tabela : {"Usuarios", "Emitente", "CADCFOP", "produtos", "Tb_TribProduto", "Clientes"}) {
      TConsulta q(Dados(), QString("select * from %1").arg(tabela));
      q.Abrir();
      r += tabela + std::string(":");
      for (q.Primeiro(); !q.Eof(); q.Proximo())
        for (const TColuna& c : AcharTabela(QString::fromLatin1(tabela))->colunas)
          r += q.Texto(QString::fromLatin1(c.nome)).toStdString() + "|";
      r += "\n";
    }
    return r + teste::LerArquivo(DestinoIBPTDemonstracao(raiz_));
  }

  std::string raiz_ = teste::PastaTemporaria("vizu-demonstracao") + "/";
  TVIZuIBGE ibge_;
  TOpcoesDados opcoes_;
  std::unique_ptr<TDados> dados_;
};

TEST_F(Demonstracao, CriaTudoNumaRaizVaziaEUmaSegundaVezNada) {
  const QStringList criados = CriarDemonstracao(Dados(), "5A1E");
  EXPECT_EQ(criados.size(), 7) << criados.join('\n').toStdString();
  EXPECT_EQ(Contar("Usuarios where nome='DEMO'"), 1);
  EXPECT_EQ(Contar("Emitente"), 1);
  EXPECT_EQ(Contar("CADCFOP where CFOP='5.102'"), 1);
  EXPECT_EQ(Contar("produtos"), 3);
  EXPECT_EQ(Contar("Clientes"), 2);
  // One tax row per product, for the CFOP of the sale.
  EXPECT_EQ(Contar("produtos p where (select count(*) from Tb_TribProduto t where t.Id_produto=p.Codigo "
                   "and t.Cfop='5.102' and t.Cst_Icms='CST00')=1"),
            3);

  TConsulta e(Dados(), "select * from Emitente");
  e.Abrir();
  EXPECT_EQ(e.Texto("Cnpj"), kCnpjEmitenteDemonstracao);
  EXPECT_EQ(e.Texto("SerirCert"), "5A1E");
  EXPECT_EQ(e.Texto("Ambiente"), "2");
  EXPECT_EQ(e.Texto("FonteInforma"), "IBPT");
  EXPECT_EQ(e.Inteiro("CodMunicipio"), 3550308);
  EXPECT_EQ(VerificarInscricaoEstadual(e.Texto("IE").toStdString(), "SP"), "");
  for (const char* campo : {"Endereco", "Numero", "Bairro", "Cep", "Fone", "Municipio"})
    EXPECT_FALSE(e.Texto(campo).isEmpty()) << campo;

  // Customers with valid documents, municipalities of the IBGE list, the
  // company with a valid São Paulo IE.
  TConsulta c(Dados(), "select * from Clientes");
  c.Abrir();
  int comIE = 0;
  for (c.Primeiro(); !c.Eof(); c.Proximo()) {
    SCOPED_TRACE(c.Texto("Nome").toStdString());
    EXPECT_EQ(VerificarCNPJouCPF(c.Texto("cnpj").toStdString()), "");
    if (!c.Texto("IE").isEmpty()) {
      ++comIE;
      EXPECT_EQ(c.Texto("cnpj").size(), 14);
      EXPECT_EQ(VerificarInscricaoEstadual(c.Texto("IE").toStdString(), "SP"), "");
    }
    TConsulta m(Dados(), "select NOME from CodMunicipio where Codigo=:P0 and UF='SP'");
    m.SetParametro(0, c.Real("CodigoMun"));
    m.Abrir();
    EXPECT_FALSE(m.Vazia());
  }
  EXPECT_EQ(comIE, 1);

  // The IBPT table where the note builder reads it: the shipped file, each
  // product's NCM in it, marked as a demonstration.
  const std::string tabela = DestinoIBPTDemonstracao(raiz_);
  EXPECT_EQ(tabela, raiz_ + "ibpt/TabelaIBPTaxSP.csv");
  EXPECT_EQ(teste::LerArquivo(tabela), teste::LerArquivo(ArquivoIBPTDemonstracao()));
  TVIZuIBPTax ibpt;
  ASSERT_TRUE(ibpt.AbrirTabela(tabela));
  EXPECT_EQ(ibpt.VersaoArquivo(), "DEMONSTRACAO");
  EXPECT_NE(ibpt.Fonte.find("DEMONSTRACAO"), std::string::npos);
  TConsulta p(Dados(), "select NCM from produtos");
  p.Abrir();
  for (p.Primeiro(); !p.Eof(); p.Proximo())
    EXPECT_NE(ibpt.Procurar(p.Texto("NCM").toStdString(), "", TVIZuIBPTaxTabela::tabNCM, false), nullptr)
        << p.Texto("NCM").toStdString();

  const std::string antes = Retrato();
  EXPECT_TRUE(CriarDemonstracao(Dados(), "5A1E").isEmpty());
  EXPECT_EQ(Retrato(), antes);
}

// What the user has is kept: their products and customers (no demonstration
// one is added), the issuer's fields they typed, their own IBPT file; only
// the issuer's empty fields are filled.
TEST_F(Demonstracao, NaoMudaNemDuplicaOQueOUsuarioTem) {
  Exec("insert into Usuarios (nome, senha, Situacao) values ('DEMO', 'x', '0')");
  Exec("insert into Emitente (Nome, Cnpj, UF, IE, Endereco, SerirCert) "
       "values ('MINHA EMPRESA', '11222333000181', 'SP', 'ISENTO', 'RUA MINHA', 'ABCD')");
  Exec("insert into produtos (Descricao, Unidade, NCM, Preco) values ('MEU PRODUTO', 'UN', '12345678', 1)");
  Exec("insert into Clientes (Nome, cnpj) values ('MEU CLIENTE', '52998224725')");
  Exec("insert into CADCFOP (CFOP, Descricao) values ('5.102', 'MINHA VENDA')");
  fs::create_directories(raiz_ + "ibpt");
  teste::GravarArquivo(DestinoIBPTDemonstracao(raiz_), "minha tabela\n");

  const QStringList criados = CriarDemonstracao(Dados(), "5A1E");
  ASSERT_EQ(criados.size(), 1) << criados.join('\n').toStdString();
  EXPECT_TRUE(criados[0].startsWith("dados do emitente preenchidos: Numero, Bairro, Cep, Fone"))
      << criados[0].toStdString();
  EXPECT_EQ(Contar("Usuarios"), 1);
  EXPECT_EQ(Contar("Emitente"), 1);
  EXPECT_EQ(Contar("Emitente where Nome='MINHA EMPRESA' and IE='ISENTO' and Endereco='RUA MINHA' and "
                   "SerirCert='ABCD' and Numero='100'"),
            1);
  EXPECT_EQ(Contar("produtos"), 1);
  EXPECT_EQ(Contar("Tb_TribProduto"), 0);
  EXPECT_EQ(Contar("Clientes"), 1);
  EXPECT_EQ(Contar("CADCFOP"), 1);
  EXPECT_EQ(Contar("CADCFOP where Descricao='MINHA VENDA'"), 1);
  EXPECT_EQ(teste::LerArquivo(DestinoIBPTDemonstracao(raiz_)), "minha tabela\n");
}

TEST_F(Demonstracao, PeloArgumentoDoPrograma) {
  const struct {
    QStringList argumentos;
    int codigo;
    const char* saida;  // the start of what it prints
  } casos[] = {
      {{"--criar-demonstracao", "--certificado", "5A1E"}, 0, "Demonstração: usuário DEMO criado (senha DEMO).\n"},
      {{"--criar-demonstracao"}, 0, "Demonstração: nada a criar.\n"},
      {{"--criar-demonstracao", "--certificado"}, 1, "Uso: --criar-demonstracao [--certificado SERIE]\n"},
      {{"--criar-demonstracao", "--simples"}, 1, "Uso: --criar-demonstracao [--certificado SERIE]\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.argumentos.join(' ').toStdString());
    std::istringstream entrada;
    std::ostringstream saida;
    int codigo = -1;
    ASSERT_TRUE(ExecutarPrimeiroUso(c.argumentos, entrada, saida, saida, codigo, opcoes_));
    EXPECT_EQ(codigo, c.codigo);
    EXPECT_EQ(saida.str().rfind(c.saida, 0), 0u) << saida.str();
  }
  EXPECT_EQ(Contar("produtos"), 3);
}

// Every start puts the shipped layouts the root's report folder lacks in
// place and leaves a layout the user adapted.
TEST_F(Demonstracao, LayoutsPadraoInstaladosAoIniciar) {
  fs::create_directories(raiz_ + "Report");
  teste::GravarArquivo(raiz_ + "Report/DANFeRetrato.fr3", "meu layout");
  Dados();
  EXPECT_TRUE(Dados().Avisos().isEmpty()) << Dados().Avisos().join('\n').toStdString();
  for (std::string_view nome : relatorio::NomesLayoutsPadrao()) {
    SCOPED_TRACE(std::string(nome));
    const std::string arquivo = raiz_ + "Report/" + std::string(nome);
    ASSERT_TRUE(fs::is_regular_file(arquivo));
    if (nome == "DANFeRetrato.fr3") EXPECT_EQ(teste::LerArquivo(arquivo), "meu layout");
    else EXPECT_EQ(teste::LerArquivo(arquivo), relatorio::LayoutPadrao(nome));
  }
}

}  // namespace
}  // namespace vizu
