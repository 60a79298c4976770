// The data module on both engines: the same checks run on an SQLite file and
// on the private PostgreSQL server (migrations, shared queries, the dialect
// cases), plus the connection-kind table and the first-run command.
#include "app/data/UDados.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <tuple>
#include <utility>

#include <sys/wait.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "app/PostgresTeste.h"
#include "app/data/UPrimeiroUso.h"
#include "app/data/VIZuSenhas.h"
#include "app/fiscal/UNumeracaoNFe.h"
#include "foundation/tables/VIZuIBGE.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using teste::PastaTemporaria;

// Every state with a few municipalities (Windows-1252, as the cache is kept).
void EscreverCacheIBGE(const std::string& arquivo) {
  const char* ufs[][2] = {{"11", "RO"}, {"12", "AC"}, {"13", "AM"}, {"14", "RR"}, {"15", "PA"}, {"16", "AP"},
                          {"17", "TO"}, {"21", "MA"}, {"22", "PI"}, {"23", "CE"}, {"24", "RN"}, {"25", "PB"},
                          {"26", "PE"}, {"27", "AL"}, {"28", "SE"}, {"29", "BA"}, {"31", "MG"}, {"32", "ES"},
                          {"33", "RJ"}, {"35", "SP"}, {"41", "PR"}, {"42", "SC"}, {"43", "RS"}, {"50", "MS"},
                          {"51", "MT"}, {"52", "GO"}, {"53", "DF"}};
  std::string texto;
  for (const auto& u : ufs) {
    texto += std::string(u[0]) + "|" + u[1] + "|Estado|X|R|0|0\r\n";
    if (std::string(u[1]) == "AM") texto += "1302603|Manaus|13|AM|0|0\r\n";
    if (std::string(u[1]) == "SP") {
      texto += "3550308|S\xE3o Paulo|35|SP|0|0\r\n3509502|Campinas|35|SP|0|0\r\n";
    }
  }
  std::ofstream(arquivo, std::ios::binary) << texto;
}

class Banco : public ::testing::TestWithParam<TMotorBanco> {
 protected:
  void SetUp() override {
    raiz_ = PastaTemporaria("vizu-dados") + "/";
    EscreverCacheIBGE(raiz_ + "VIZuIBGE.txt");
    ibge_.PastaCache = raiz_;
    ibge_.SetCacheArquivo("VIZuIBGE.txt");
    ibge_.URLServico = "http://127.0.0.1:1";  // never downloads
    opcoes_.raiz = raiz_;
    opcoes_.ibge = &ibge_;
    opcoes_.arquivoSegredos = raiz_ + "segredos";
    if (GetParam() == TMotorBanco::SQLite) {
      parametros_.tipo = TTipoConexao::Embutida;
      parametros_.arquivo = QString::fromStdString(raiz_) + "teste.sqlite3";
    } else {
      parametros_ = teste::NovoBancoPostgres();
    }
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(raiz_, ec);
  }
  std::unique_ptr<TDados> Abrir() { return std::make_unique<TDados>(parametros_, opcoes_); }
  // The database as the project's first `versao` migrations leave it, with
  // what `preencher` writes into it, as an older program would.
  void PrepararVersao(int versao, const std::function<void(QSqlDatabase&)>& preencher) {
    {
      QSqlDatabase db = GetParam() == TMotorBanco::SQLite ? QSqlDatabase::addDatabase("QSQLITE", "vizu-anterior")
                                                           : QSqlDatabase::addDatabase("QPSQL", "vizu-anterior");
      db.setDatabaseName(GetParam() == TMotorBanco::SQLite ? parametros_.arquivo : parametros_.banco);
      db.setHostName(parametros_.servidor);
      db.setUserName(parametros_.usuario);
      ASSERT_TRUE(db.open());
      std::vector<TMigracao> anteriores(MigracoesPadrao().begin(), MigracoesPadrao().begin() + versao);
      MigrarEsquema(db, GetParam(), anteriores);
      preencher(db);
      db.close();
    }
    QSqlDatabase::removeDatabase("vizu-anterior");
  }

  std::string raiz_;
  TVIZuIBGE ibge_;
  TOpcoesDados opcoes_;
  TParametrosConexao parametros_;
};

TEST_P(Banco, MigracoesDoVazioCriamCadaTabelaEColuna) {
  auto d = Abrir();
  EXPECT_EQ(VersaoDoEsquema(d->Conexao()), static_cast<int>(MigracoesPadrao().size()));
  for (const TTabela& t : TabelasDoEsquema()) {
    QStringList colunas;
    for (const TColuna& c : t.colunas) colunas << QString::fromLatin1(c.nome).toUpper();  // any case
    TConsulta q(*d, "select " + colunas.join(",") + " from " + QString(t.nome).toLower() + " with (noLock) where 1=0");
    EXPECT_NO_THROW(q.Abrir()) << t.nome;
  }
  // A second start migrates nothing and keeps the single series row.
  d.reset();
  d = Abrir();
  d->QProcessa.SetSQL("Select * from ControleSerieNfe with (noLock)");
  d->QProcessa.Abrir();
  EXPECT_EQ(d->QProcessa.Quantidade(), 1);
  EXPECT_EQ(d->QProcessa.Inteiro("SERIE"), 1);
}

TEST_P(Banco, MigracaoInterrompidaDeixaAVersaoAnterior) {
  auto d = Abrir();
  // The project's migrations, then one that fails halfway.
  std::vector<TMigracao> migracoes = MigracoesPadrao();
  const int ultima = migracoes.back().versao;
  migracoes.push_back(
      {ultima + 1,
       [](QSqlDatabase& db, TMotorBanco) {
         ExecutarDireto(db, "CREATE TABLE MeioCaminho (x INTEGER)");
         ExecutarDireto(db, "INSERT INTO Emitente (Nome) VALUES ('PARCIAL')");
         ExecutarDireto(db, "ISTO NAO E SQL");
       }});
  EXPECT_THROW(MigrarEsquema(d->Conexao(), d->Motor(), migracoes), EVIZuDados);
  EXPECT_EQ(VersaoDoEsquema(d->Conexao()), ultima);
  EXPECT_FALSE(d->Conexao().tables().contains("meiocaminho", Qt::CaseInsensitive));
  d->QProcessa.SetSQL("select count(*) as n from Emitente");
  d->QProcessa.Abrir();
  EXPECT_EQ(d->QProcessa.Inteiro("n"), 0);
}

// A database of the version before the unique note numbers, with what older
// programs left in it: the same number stored twice (an authorised note and
// its resend row), items known by number only, a note being typed. The
// migration keeps every row, names the repeated one, puts the key on the
// numbers and ties the items to their note.
TEST_P(Banco, NumerosDeNotaUnicosSemPerderLinhasAntigas) {
  PrepararVersao(2, [](QSqlDatabase& db) {
    const char* chaveA = "35240311222333000181550010000000071000000010";
    const char* chaveB = "35240311222333000181550010000000071000000029";
    const char* chaveC = "35240311222333000181550010000000081000000035";
    for (const QString& sql :
         {QString("INSERT INTO VendaNfe (numNota, Status, chaveNfe, ambiente, modelo, CnpjEmitente) VALUES "
                  "(7, 11, '%1', '2', '55', '11222333000181')").arg(chaveB),
          QString("INSERT INTO VendaNfe (numNota, Status, chaveNfe, ambiente, modelo, CnpjEmitente) VALUES "
                  "(7, 100, '%1', '2', '55', '11222333000181')").arg(chaveA),
          QString("INSERT INTO VendaNfe (numNota, Status, chaveNfe, ambiente, modelo, CnpjEmitente) VALUES "
                  "(8, 1, '%1', '2', '55', '11222333000181')").arg(chaveC),
          QString("INSERT INTO ItensVendaNfe (NumeroNota, CodProduto, Qtde) VALUES (8, 1, 2)"),
          QString("INSERT INTO ItensVendaNfe (NumeroNota, CodProduto, Qtde) VALUES (7, 1, 1)")})
      ExecutarDireto(db, sql);
  });

  auto d = Abrir();
  EXPECT_EQ(VersaoDoEsquema(d->Conexao()), static_cast<int>(MigracoesPadrao().size()));
  TConsulta v(*d, "select id, numNota, Status, serie, Duplicata, Enviada from VendaNfe order by numNota, Status");
  v.Abrir();
  ASSERT_EQ(v.Quantidade(), 3);
  struct {
    int numero, status, duplicata;
  } esperadas[] = {{7, 11, 1}, {7, 100, 0}, {8, 1, 0}};
  int idDaNota8 = 0, idDaNota7 = 0;
  for (const auto& e : esperadas) {
    SCOPED_TRACE(e.status);
    EXPECT_EQ(v.Inteiro("numNota"), e.numero);
    EXPECT_EQ(v.Inteiro("Status"), e.status);
    EXPECT_EQ(v.Inteiro("Duplicata"), e.duplicata);
    EXPECT_EQ(v.Texto("serie"), "001");
    // Every row with a key may have reached the authority.
    EXPECT_EQ(v.Inteiro("Enviada"), 1);
    if (e.numero == 8) idDaNota8 = v.Inteiro("id");
    if (e.status == 100) idDaNota7 = v.Inteiro("id");
    v.Proximo();
  }
  // Reported, not dropped.
  ASSERT_FALSE(d->Avisos().isEmpty());
  EXPECT_TRUE(d->Avisos().join(' ').contains("7 série 001")) << d->Avisos().join(' ').toStdString();
  // Items tied to the row of their number, with its issuer and environment.
  TConsulta i(*d, "select NumeroNota, IdVenda, EmitenteNota, AmbienteNota from ItensVendaNfe order by NumeroNota");
  i.Abrir();
  ASSERT_EQ(i.Quantidade(), 2);
  EXPECT_EQ(i.Inteiro("IdVenda"), idDaNota7);
  EXPECT_EQ(i.Texto("EmitenteNota"), "11222333000181");
  EXPECT_EQ(i.Texto("AmbienteNota"), "2");
  i.Proximo();
  EXPECT_EQ(i.Inteiro("IdVenda"), idDaNota8);
  // From now on a number is stored once.
  TConsulta dup(*d, "insert into VendaNfe (numNota, Status, ambiente, modelo, serie, CnpjEmitente) values "
                    "(8, 0, '2', '55', '001', '11222333000181')");
  EXPECT_THROW(dup.Executar(), EVIZuDados);
}

// A database of the version that kept a correction letter to 200
// characters: its letters and its counter stay, and from then on a letter's
// whole text (up to 1000 characters, as the event carries it) is kept.
TEST_P(Banco, CartaDeCorrecaoGuardadaInteira) {
  PrepararVersao(5, [](QSqlDatabase& db) {
    for (const char* numero : {"7", "8"})
      ExecutarDireto(db, QString("INSERT INTO ControleCCorrecao (NumeroNfe, Correcao) VALUES ('%1', "
                                 "'ONDE SE LE RUA A LEIA-SE RUA B')").arg(numero));
    ExecutarDireto(db, "DELETE FROM ControleCCorrecao WHERE NumeroNfe = '8'");
  });
  auto d = Abrir();
  EXPECT_EQ(VersaoDoEsquema(d->Conexao()), static_cast<int>(MigracoesPadrao().size()));
  QString inteira;
  for (int i = 0; inteira.size() < 1000; ++i) inteira += QString::fromUtf8("CORREÇÃO %1 ").arg(i, 3, 10, QChar('0'));
  inteira.truncate(1000);
  TConsulta p(*d, "insert into ControleCCorrecao (NumeroNfe, Correcao) values (:P0, :P1)");
  p.SetParametro(0, "9");
  p.SetParametro(1, inteira);
  p.Executar();
  p.SetParametro(0, "10");
  p.SetParametro(1, inteira + "X");  // the width still binds: refused, never cut
  EXPECT_THROW(p.Executar(), EVIZuDados);
  TConsulta q(*d, "select Codigo, NumeroNfe, Correcao from ControleCCorrecao order by Codigo");
  q.Abrir();
  ASSERT_EQ(q.Quantidade(), 2);
  EXPECT_EQ(q.Texto("NumeroNfe"), "7");
  EXPECT_EQ(q.Texto("Correcao"), "ONDE SE LE RUA A LEIA-SE RUA B");
  q.Proximo();
  EXPECT_EQ(q.Inteiro("Codigo"), 3);  // the code of the letter deleted is not given again
  EXPECT_EQ(q.Texto("Correcao"), inteira);
  if (GetParam() == TMotorBanco::SQLite) {
    // The table declares what the program keeps, as a new database does.
    QSqlQuery c(d->Conexao());
    ASSERT_TRUE(c.exec("SELECT type FROM pragma_table_info('ControleCCorrecao') WHERE name = 'Correcao'") &&
                c.next());
    EXPECT_EQ(c.value(0).toString(), "VARCHAR(1000)");
  }
}

// A database of the version that kept the issuer's phone to ten characters:
// its issuer stays, and from then on a mobile number (11 digits) is kept whole.
TEST_P(Banco, FoneDoEmitenteDeOnzeDigitosGuardadoInteiro) {
  PrepararVersao(7, [](QSqlDatabase& db) {
    ExecutarDireto(db, "INSERT INTO Emitente (Nome, Cnpj, Fone) VALUES ('ANTIGO', '07526557000100', '8533421000')");
  });
  auto d = Abrir();
  EXPECT_EQ(VersaoDoEsquema(d->Conexao()), static_cast<int>(MigracoesPadrao().size()));
  TConsulta p(*d, "insert into Emitente (Nome, Cnpj, Fone) values ('NOVO', '11222333000181', :P0)");
  p.SetParametro(0, "85987654321");
  p.Executar();
  TConsulta q(*d, "select Nome, Fone from Emitente order by Codigo");
  q.Abrir();
  ASSERT_EQ(q.Quantidade(), 2);
  EXPECT_EQ(q.Texto("Fone"), "8533421000");
  q.Proximo();
  EXPECT_EQ(q.Texto("Fone"), "85987654321");
  if (GetParam() == TMotorBanco::SQLite) {
    QSqlQuery c(d->Conexao());
    ASSERT_TRUE(c.exec("SELECT type FROM pragma_table_info('Emitente') WHERE name = 'Fone'") && c.next());
    EXPECT_EQ(c.value(0).toString(), "VARCHAR(14)");
  }
}

// A database of the version whose names, streets, districts, cities,
// descriptions and reasons were narrower than the note's fields: every row,
// counter and index stays, and from then on each of those texts, as long as
// the note or the event takes it, is stored whole.
TEST_P(Banco, TextosComALarguraDaNotaDepoisDaMigracao) {
  PrepararVersao(8, [](QSqlDatabase& db) {
    for (const char* sql :
         {"INSERT INTO Emitente (Nome, Cnpj, Fone) VALUES ('ANTIGO', '07526557000100', '85987654321')",
          "INSERT INTO Clientes (Nome, Cidade) VALUES ('CLIENTE 1', 'SOBRAL')",
          "INSERT INTO Clientes (Nome, Cidade) VALUES ('CLIENTE 2', 'CRATO')",
          "DELETE FROM Clientes WHERE Nome = 'CLIENTE 2'",
          "INSERT INTO Usuarios (nome, senha) VALUES ('ADMIN', 'x')",
          "INSERT INTO VendaNfe (numNota, Status, descStatus, ambiente, modelo, serie, CnpjEmitente, Estacao) "
          "VALUES (7, 100, 'Autorizado o uso da NF-e', '2', '55', '001', '11222333000181', 'CAIXA1')",
          "INSERT INTO ItensVendaNfe (NumeroNota, CodProduto, Descricao, Qtde, IdVenda) VALUES (7, 1, 'ARROZ', 1, 1)",
          "INSERT INTO DesfechoParaAvisar (Estacao, chaveNfe, descStatus) VALUES ('CAIXA1', 'K', 'Rejeicao')"})
      ExecutarDireto(db, sql);
  });
  auto d = Abrir();
  EXPECT_EQ(VersaoDoEsquema(d->Conexao()), static_cast<int>(MigracoesPadrao().size()));
  auto contar = [&](const QString& sql) {
    TConsulta q(*d, sql);
    q.Abrir();
    return q.Inteiro("n");
  };
  // The rows stay.
  EXPECT_EQ(contar("select count(*) as n from Emitente where Nome = 'ANTIGO' and Fone = '85987654321'"), 1);
  EXPECT_EQ(contar("select count(*) as n from Clientes where Nome = 'CLIENTE 1' and Cidade = 'SOBRAL'"), 1);
  EXPECT_EQ(contar("select count(*) as n from Usuarios where nome = 'ADMIN'"), 1);
  EXPECT_EQ(contar("select count(*) as n from VendaNfe where descStatus = 'Autorizado o uso da NF-e'"), 1);
  EXPECT_EQ(contar("select count(*) as n from ItensVendaNfe where Descricao = 'ARROZ' and IdVenda = 1"), 1);
  EXPECT_EQ(contar("select count(*) as n from DesfechoParaAvisar where descStatus = 'Rejeicao'"), 1);

  // Each text as long as its field of the note or event.
  const QString nome = QString::fromUtf8("DISTRIBUIDORA DE PRODUTOS ALIMENTÍCIOS SERTÃO CENTRAL LTDA E");  // 60
  const QString rua = QString::fromUtf8("AVENIDA ENGENHEIRO LUIZ CARLOS BERRINI NORTE BLOCO SUL ANEXO");     // 60
  QString descricao, motivo;
  while (descricao.size() < 120) descricao += QString::fromUtf8("PRODUTO Ç ");
  descricao.truncate(120);
  // The authority's reason (255 characters) after its code.
  while (motivo.size() < 255) motivo += QString::fromUtf8("Rejeição: Não informado o grupo de ICMS ");
  motivo.truncate(255);
  motivo = "694 - " + motivo;
  ASSERT_EQ(nome.size(), 60);
  ASSERT_EQ(rua.size(), 60);
  TConsulta p(*d, "insert into Emitente (Nome, Fantasia, Endereco, Bairro, Municipio, Cnpj) values "
                  "(:P0, :P1, :P2, :P3, :P4, '11222333000181')");
  for (int i = 0; i < 5; ++i) p.SetParametro(i, i == 2 ? rua : nome);
  p.Executar();
  TConsulta c(*d, "insert into Clientes (Nome, Endereco, Numero, Bairro, Cidade, Complemento) values "
                  "(:P0, :P1, :P2, :P3, :P4, :P5)");
  for (int i = 0; i < 6; ++i) c.SetParametro(i, i == 1 ? rua : nome);
  c.Executar();
  TConsulta u(*d, "insert into Usuarios (nome, senha) values (:P0, 'x')");
  u.SetParametro(0, nome);
  u.Executar();
  TConsulta v(*d, "insert into VendaNfe (numNota, Status, descStatus, Usuario, ambiente, modelo, serie, "
                  "CnpjEmitente) values (8, 694, :P0, :P1, '2', '55', '001', '11222333000181')");
  v.SetParametro(0, motivo);
  v.SetParametro(1, nome);
  v.Executar();
  TConsulta it(*d, "insert into ItensVendaNfe (NumeroNota, CodProduto, Descricao, Qtde) values (8, 1, :P0, 1)");
  it.SetParametro(0, descricao);
  it.Executar();

  TConsulta e(*d, "select Codigo, Nome, Fantasia, Endereco, Bairro, Municipio from Emitente order by Codigo");
  e.Abrir();
  ASSERT_EQ(e.Quantidade(), 2);
  e.Proximo();
  for (const char* coluna : {"Nome", "Fantasia", "Bairro", "Municipio"}) EXPECT_EQ(e.Texto(coluna), nome) << coluna;
  EXPECT_EQ(e.Texto("Endereco"), rua);
  TConsulta cl(*d, "select Codigo, Nome, Endereco, Numero, Bairro, Cidade, Complemento from Clientes "
                   "where Codigo > 1");
  cl.Abrir();
  ASSERT_EQ(cl.Quantidade(), 1);
  EXPECT_EQ(cl.Inteiro("Codigo"), 3);  // the code of the customer deleted is not given again
  for (const char* coluna : {"Nome", "Numero", "Bairro", "Cidade", "Complemento"})
    EXPECT_EQ(cl.Texto(coluna), nome) << coluna;
  EXPECT_EQ(cl.Texto("Endereco"), rua);
  EXPECT_EQ(contar("select count(*) as n from Usuarios where nome = '" + nome + "'"), 1);
  TConsulta vv(*d, "select descStatus, Usuario from VendaNfe where numNota = 8");
  vv.Abrir();
  EXPECT_EQ(vv.Texto("descStatus"), motivo);
  EXPECT_EQ(vv.Texto("Usuario"), nome);
  TConsulta iv(*d, "select Descricao from ItensVendaNfe where NumeroNota = 8");
  iv.Abrir();
  EXPECT_EQ(iv.Texto("Descricao"), descricao);

  // The unique note number still binds, and the notices' index is there.
  TConsulta dup(*d, "insert into VendaNfe (numNota, Status, ambiente, modelo, serie, CnpjEmitente) values "
                    "(7, 0, '2', '55', '001', '11222333000181')");
  EXPECT_THROW(dup.Executar(), EVIZuDados);
  const QString indices = GetParam() == TMotorBanco::SQLite
                              ? "select count(*) as n from sqlite_master where type = 'index' and "
                                "lower(name) in ('vendanfe_numero', 'desfechoparaavisar_nota')"
                              : "select count(*) as n from pg_indexes where "
                                "lower(indexname) in ('vendanfe_numero', 'desfechoparaavisar_nota')";
  EXPECT_EQ(contar(indices), 2);
  if (GetParam() == TMotorBanco::SQLite) {
    // The tables declare what the program keeps, as a new database does.
    struct {
      const char* tabela;
      const char* coluna;
      const char* tipo;
    } declaradas[] = {{"Emitente", "Nome", "VARCHAR(60)"},          {"Clientes", "Cidade", "VARCHAR(60)"},
                      {"ItensVendaNfe", "Descricao", "VARCHAR(120)"}, {"VendaNfe", "descStatus", "VARCHAR(1000)"},
                      {"DesfechoParaAvisar", "descStatus", "VARCHAR(1000)"}, {"Usuarios", "nome", "VARCHAR(60)"},
                      {"Emitente", "Fone", "VARCHAR(14)"}};
    for (const auto& x : declaradas) {
      QSqlQuery q(d->Conexao());
      ASSERT_TRUE(q.exec(QString("SELECT type FROM pragma_table_info('%1') WHERE name = '%2'")
                             .arg(x.tabela, x.coluna)) &&
                  q.next())
          << x.tabela << "." << x.coluna;
      EXPECT_EQ(q.value(0).toString(), x.tipo) << x.tabela << "." << x.coluna;
    }
  }
}

// Every column that feeds a field of the note or of an event takes the
// longest text that field takes (accented, as names are) and gives it back
// whole; one character more is refused naming the column, and nothing is
// written.
TEST_P(Banco, CadaTextoDaNotaCabeInteiroNaSuaColuna) {
  auto d = Abrir();
  struct {
    const char* tabela;
    const char* coluna;
    int campo;  // the width of the note's or the event's field
  } colunas[] = {
      {"Emitente", "Nome", 60},          {"Emitente", "Fantasia", 60},        {"Emitente", "Endereco", 60},
      {"Emitente", "Numero", 60},        {"Emitente", "Bairro", 60},          {"Emitente", "Municipio", 60},
      {"Emitente", "Pais", 60},          {"Emitente", "Fone", 14},            {"Emitente", "IE", 14},
      {"Clientes", "Nome", 60},          {"Clientes", "Endereco", 60},        {"Clientes", "Numero", 60},
      {"Clientes", "Bairro", 60},        {"Clientes", "Cidade", 60},          {"Clientes", "Complemento", 60},
      {"Clientes", "Fone", 14},          {"Clientes", "email", 60},           {"Clientes", "IE", 14},
      {"Clientes", "ISUF", 9},           {"Transp", "Nome", 60},              {"Transp", "Endereco", 60},
      {"Transp", "Cidade", 60},          {"Transp", "IE_T", 14},              {"produtos", "Descricao", 120},
      {"produtos", "infAdicProduto", 500}, {"produtos", "CodInterno", 60},    {"produtos", "nLote", 20},
      {"ProdAtivoFixo", "Descricao", 120}, {"ProdAtivoFixo", "infAdProd", 500}, {"ProdAtivoFixo", "CodInterno", 60},
      {"ItensVendaNfe", "Descricao", 120}, {"VendaNfe", "Cliente", 60},
      {"VendaNfe", "descStatus", 261},  // the reason (255) after its code ("694 - ")
      {"VendaNfe", "Usuario", 60},       {"VendaNfe", "Protocolo", 15},       {"DesfechoParaAvisar", "Cliente", 60},
      {"DesfechoParaAvisar", "descStatus", 261}, {"ControleCCorrecao", "Correcao", 1000},
      {"ControleCCorrecao", "Motivo", 255}, {"ControleCCorrecao", "Usuario", 60}, {"ControleCCorrecao", "Protocolo", 15},
      {"Usuarios", "nome", 60},
  };
  for (const auto& c : colunas) {
    SCOPED_TRACE(std::string(c.tabela) + "." + c.coluna);
    const QString tabela = QString::fromLatin1(c.tabela), coluna = QString::fromLatin1(c.coluna);
    EXPECT_GE(LarguraDaColuna(tabela, coluna), c.campo);
    QString texto;
    while (texto.size() < c.campo) texto += QString::fromUtf8("ÇÃO É ");
    texto.truncate(c.campo);
    TConsulta gravar(*d, QString("insert into %1 (%2) values (:P0)").arg(tabela, coluna));
    gravar.SetParametro(0, texto);
    gravar.Executar();
    TConsulta ler(*d, QString("select %2 from %1").arg(tabela, coluna));
    ler.Abrir();
    ASSERT_EQ(ler.Quantidade(), 1);
    EXPECT_EQ(ler.Texto(coluna), texto);
    TConsulta(*d, "delete from " + tabela).Executar();

    const int largura = LarguraDaColuna(tabela, coluna);
    gravar.SetParametro(0, QString(largura + 1, QChar(0x00C7)));
    try {
      gravar.Executar();
      ADD_FAILURE() << "gravado";
    } catch (const EVIZuDados& e) {
      EXPECT_EQ(std::string(e.what()), QString("O texto de %1.%2 tem %3 caracteres; a coluna aceita %4.")
                                           .arg(tabela, coluna)
                                           .arg(largura + 1)
                                           .arg(largura)
                                           .toStdString());
    }
    TConsulta conta(*d, "select count(*) as n from " + tabela);
    conta.Abrir();
    EXPECT_EQ(conta.Inteiro("n"), 0);
  }
}

// The notices kept by the version before the account and the claim: still
// read, and still told here once (claimed, then cleared).
TEST_P(Banco, AvisosDaVersaoAnteriorContinuamLegiveis) {
  const QString estacao = QStringLiteral("PC-01#a.b.1.2"), chave(44, '7');
  PrepararVersao(8, [&](QSqlDatabase& db) {
    ExecutarDireto(db, "INSERT INTO DesfechoParaAvisar (Estacao, CnpjEmitente, ambiente, numNota, chaveNfe, Cliente, "
                       "Valor, Status, descStatus, IdVenda) VALUES ('" + estacao + "', '11222333000181', '2', 7, '" +
                           chave + "', 'MARIA', 3, 100, 'Autorizado o uso da NF-e', 1)");
  });
  auto d = Abrir();
  EXPECT_EQ(VersaoDoEsquema(d->Conexao()), static_cast<int>(MigracoesPadrao().size()));
  const std::vector<TNotaNomeada> notas = DesfechosParaAvisar(*d, "11222333000181", "2", estacao);
  ASSERT_EQ(notas.size(), 1u);
  EXPECT_EQ(notas[0].numero, 7);
  EXPECT_EQ(notas[0].cliente, "MARIA");
  EXPECT_EQ(TomarAviso(*d, notas[0], estacao, false), TAvisoDaNota::Tomado);
  MarcarDesfechosAvisados(*d, notas, estacao);
  EXPECT_TRUE(DesfechosParaAvisar(*d, "11222333000181", "2", estacao).empty());
}

// Programs started at once on an empty database (each its own process): one
// migrates, the others wait for it, and all of them open.
TEST_P(Banco, PrimeirasPartidasSimultaneasTodasAbrem) {
  const std::string banco = teste::TextoDaConexao(parametros_);
  std::vector<FILE*> filhos;
  for (int i = 0; i < 4; ++i) {
    const std::string comando = "env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS VIZU_BANCO_FILHO='" + banco +
                                "' VIZU_RAIZ_FILHO='" + raiz_ + "' '" + fs::read_symlink("/proc/self/exe").string() +
                                "' --gtest_filter=BancoFilho.Abrir 2>&1";
    filhos.push_back(::popen(comando.c_str(), "r"));
  }
  for (FILE* f : filhos) {
    std::string saida;
    char linha[512];
    while (std::fgets(linha, sizeof linha, f) != nullptr) saida += linha;
    const int r = ::pclose(f);
    EXPECT_TRUE(WIFEXITED(r) && WEXITSTATUS(r) == 0) << saida;
  }
  auto d = Abrir();
  EXPECT_EQ(VersaoDoEsquema(d->Conexao()), static_cast<int>(MigracoesPadrao().size()));
  d->QProcessa.SetSQL("select count(*) as n from ControleSerieNfe");
  d->QProcessa.Abrir();
  EXPECT_EQ(d->QProcessa.Inteiro("n"), 1);
  d->QProcessa.SetSQL("select count(*) as n from CodMunicipio where Codigo=3550308");
  d->QProcessa.Abrir();
  EXPECT_EQ(d->QProcessa.Inteiro("n"), 1);
}

// One program of the test above.
TEST(BancoFilho, Abrir) {
  const char* banco = std::getenv("VIZU_BANCO_FILHO");
  if (banco == nullptr) GTEST_SKIP() << "só roda como processo de outro teste";
  const std::string texto = banco, raiz = std::getenv("VIZU_RAIZ_FILHO");
  const TParametrosConexao p = teste::ConexaoDoTexto(texto);
  TVIZuIBGE ibge;
  ibge.PastaCache = raiz;
  ibge.SetCacheArquivo("VIZuIBGE.txt");
  ibge.URLServico = "http://127.0.0.1:1";
  TOpcoesDados o;
  o.raiz = raiz;
  o.ibge = &ibge;
  o.arquivoSegredos = raiz + "segredos";
  TDados d(p, o);
  EXPECT_EQ(VersaoDoEsquema(d.Conexao()), static_cast<int>(MigracoesPadrao().size()));
  EXPECT_TRUE(d.Avisos().isEmpty()) << d.Avisos().join('\n').toStdString();
}

TEST_P(Banco, ConsultasCompartilhadasAbertasEConfigNfePadrao) {
  auto d = Abrir();
  for (TConsulta* q : {&d->QEmitente, &d->QClientes, &d->QProdutos, &d->QConfAmbiente, &d->QTransporte,
                       &d->QUsuarios, &d->QCancelaNFe, &d->QCFOP, &d->QTb_TributaProduto, &d->QProdutoAtivo,
                       &d->QControleEmissao, &d->QTipoOperacao, &d->QAutorizaXml, &d->QVendaNfe,
                       &d->QItensVendaNfe, &d->QIbpt, &d->QCodMunicipio}) {
    EXPECT_TRUE(q->Aberta()) << q->SQL().toStdString();
  }
  for (TConsulta* q : {&d->QPesqLancamentonfe, &d->QPesqProdNCM, &d->QPesqCliente, &d->QOpcartao}) {
    EXPECT_NO_THROW(q->Abrir()) << q->SQL().toStdString();
  }
  EXPECT_EQ(d->QConfAmbiente.SQL(), "Select * from ConfigNfe with (noLock)");
  ASSERT_EQ(d->QConfAmbiente.Quantidade(), 1);
  EXPECT_EQ(d->QConfAmbiente.Texto("localarqxml").toStdString(), raiz_ + "XML_NFeTavro");
  EXPECT_EQ(d->QConfAmbiente.Texto("LocalArqXMLTeste").toStdString(), raiz_ + "XML_NfeTeste");
  EXPECT_EQ(d->QConfAmbiente.Texto("LocalRave").toStdString(), raiz_ + "Report/DANFeRetrato.fr3");
  EXPECT_TRUE(d->QConfAmbiente.Texto("LocalSchema").endsWith("/"));

  // What the user saved survives a start from another folder; only empty
  // fields get their default.
  d->QProcessa.SetSQL("update ConfigNfe set LocalRave=:P0, Web_UF=:P1");
  d->QProcessa.SetParametro(0, "/escolhido/Meu.fr3");
  d->QProcessa.SetParametro(1, QVariant());
  d->QProcessa.Executar();
  d->QProcessa.SetSQL("insert into Emitente (Nome, UF) values ('B', 'PE')");
  d->QProcessa.Executar();
  d.reset();
  opcoes_.pastaRelatorios = "/outra/pasta/";
  d = Abrir();
  EXPECT_EQ(d->QConfAmbiente.Quantidade(), 1);
  EXPECT_EQ(d->QConfAmbiente.Texto("LocalRave"), "/escolhido/Meu.fr3");
  EXPECT_EQ(d->QConfAmbiente.Texto("Web_UF"), "PE");
}

TEST_P(Banco, MunicipiosDaListaDoIBGE) {
  auto d = Abrir();
  EXPECT_TRUE(d->Avisos().isEmpty()) << d->Avisos().join("|").toStdString();
  EXPECT_EQ(d->QCodMunicipio.Quantidade(), 3);
  TConsulta q(*d, "select * from CodMunicipio with (noLock) where uf=:P0 order by nome");
  q.SetParametro(0, "sp");
  q.Abrir();
  ASSERT_EQ(q.Quantidade(), 2);
  EXPECT_EQ(q.Texto("NOME"), "Campinas");
  q.Proximo();
  EXPECT_EQ(q.Texto("nome"), QString::fromUtf8("São Paulo"));
  EXPECT_EQ(static_cast<int>(q.Real("Codigo")), 3550308);
  EXPECT_EQ(d->PreencherMunicipios(ibge_), 0);  // filled once
}

TEST_P(Banco, DialetoDicasParametrosNomesEComparacoes) {
  auto d = Abrir();
  TConsulta& p = d->QProcessa;
  p.SetSQL("insert into Emitente (Nome, Cnpj, UF) values (:P0, ?, :p1)");
  for (auto [nome, cnpj] : {std::pair{"ACME LTDA", "11222333000181"}, {"beta sa", "44555666000110"},
                            {"Zeta", "00000000000191"}}) {
    p.SetParametro(0, nome);
    p.SetParametro(1, cnpj);
    p.SetParametro(2, "SP");
    p.Executar();
  }
  // Hint in any case and spacing, names in any case, LIKE and = without regard to case.
  p.SetSQL("Select * from EMITENTE WITH(NOLOCK) where nome Like :P0");
  p.SetParametro(0, "acme%");
  p.Abrir();
  ASSERT_EQ(p.Quantidade(), 1);
  EXPECT_EQ(p.Texto("CNPJ"), "11222333000181");
  p.SetSQL("select * from emitente with ( nolock ) where NOME=:P0");
  p.SetParametro(0, "BETA SA");
  p.Abrir();
  EXPECT_EQ(p.Quantidade(), 1);
  // Order by a text column without regard to case.
  d->QEmitente.Abrir();
  QStringList ordem;
  for (d->QEmitente.Primeiro(); !d->QEmitente.Eof(); d->QEmitente.Proximo()) ordem << d->QEmitente.Texto("Nome");
  EXPECT_EQ(ordem, QStringList({"ACME LTDA", "beta sa", "Zeta"}));
  // A named parameter set once fills each of its occurrences; quotes and
  // comments keep their colons and question marks.
  p.SetSQL("select Nome from Emitente where (Cnpj=:c or Nome=:c) and Nome <> 'a:b?' -- :x ?\n order by Nome");
  EXPECT_EQ(p.QuantidadeParametros(), 2);
  p.SetParametro("C", "zeta");
  p.Abrir();
  ASSERT_EQ(p.Quantidade(), 1);
  EXPECT_EQ(p.Texto("Nome"), "Zeta");
  // Letters beyond ASCII compare without regard to case too.
  p.SetSQL("insert into Clientes (Nome, Cidade) values (:P0, :P1)");
  p.SetParametro(0, QString::fromUtf8("joão çé"));
  p.SetParametro(1, QString::fromUtf8("Ávila"));
  p.Executar();
  for (const char* sql : {"select * from clientes where nome=:P0", "select * from clientes where nome like :P0"}) {
    p.SetSQL(sql);
    p.SetParametro(0, QString::fromUtf8("JOÃO ÇÉ"));
    p.Abrir();
    EXPECT_EQ(p.Quantidade(), 1) << sql;
  }
  p.SetSQL("select * from clientes where Cidade like :P0");
  p.SetParametro(0, QString::fromUtf8("á_ILA%"));
  p.Abrir();
  EXPECT_EQ(p.Quantidade(), 1);
  // Parameters left unset are null and select nothing.
  d->QClientes.Abrir();
  EXPECT_TRUE(d->QClientes.Vazia());
}

TEST_P(Banco, DialetoLarguraEArredondamento) {
  auto d = Abrir();
  TConsulta& p = d->QProcessa;
  // A text as wide as its column is stored whole (the width counts characters).
  p.SetSQL("insert into Emitente (Nome, Ambiente, UF_WEB) values (:P0, :P1, :P2)");
  p.SetParametro(0, QString(60, QChar(0x00C7)));
  p.SetParametro(1, "2");
  p.SetParametro(2, "SP");
  p.Executar();
  p.SetSQL("select * from Emitente");
  p.Abrir();
  EXPECT_EQ(p.Texto("Nome"), QString(60, QChar(0x00C7)));
  EXPECT_EQ(p.Texto("Ambiente"), "2");
  EXPECT_EQ(p.Texto("UF_WEB"), "SP");
  p.SetSQL("update Emitente set VisualizaDANFE=:P0, NViasDANFE=:P1 where Ambiente=:P2");
  p.SetParametro(0, "V");
  p.SetParametro(1, 3);
  p.SetParametro(2, "2");
  EXPECT_EQ(p.Executar(), 1);
  d->IniciarTransacao();
  TConsulta antes(*d, "insert into Clientes (Nome) values ('DENTRO DA TRANSACAO')");
  antes.Executar();

  // A text longer than its column is refused naming the table and the
  // column, in an INSERT or an UPDATE, and nothing of the statement is
  // written; the transaction around it is undone whole.
  struct {
    const char* sql;
    QVariantList valores;
    const char* mensagem;
  } longos[] = {
      {"insert into Emitente (Nome, Cnpj) values (:P0, :P1)",
       {QString(61, QChar(0x00C7)), "11222333000181"},
       "O texto de Emitente.Nome tem 61 caracteres; a coluna aceita 60."},
      {"update Emitente set NViasDANFE=:P0, VisualizaDANFE=:P1 where Ambiente=:P2",
       {5, "VISUALIZA", "2"},
       "O texto de Emitente.VisualizaDANFE tem 9 caracteres; a coluna aceita 1."},
      {"insert into itensvendanfe (NumeroNota, Descricao) values (:P0, :P1)",
       {1, QString(121, QChar('X'))},
       "O texto de ItensVendaNfe.Descricao tem 121 caracteres; a coluna aceita 120."},
      {"update VendaNfe with (noLock) set descStatus=:P0 where id=:P1",
       {QString(1001, QChar('M')), 1},
       "O texto de VendaNfe.descStatus tem 1001 caracteres; a coluna aceita 1000."},
  };
  for (const auto& l : longos) {
    SCOPED_TRACE(l.sql);
    TConsulta q(*d, l.sql);
    for (int i = 0; i < l.valores.size(); ++i) q.SetParametro(i, l.valores[i]);
    try {
      q.Executar();
      ADD_FAILURE() << "gravado";
    } catch (const EVIZuDados& e) {
      EXPECT_EQ(std::string(e.what()), l.mensagem);
    }
    EXPECT_TRUE(d->EmTransacao());  // refused before it went: the connection is not in doubt
  }
  d->Desfazer();
  auto contar = [&](const QString& sql) {
    TConsulta q(*d, sql);
    q.Abrir();
    return q.Inteiro("n");
  };
  EXPECT_EQ(contar("select count(*) as n from Emitente"), 1);
  EXPECT_EQ(contar("select count(*) as n from Emitente where VisualizaDANFE='V' and NViasDANFE=3"), 1);
  EXPECT_EQ(contar("select count(*) as n from ItensVendaNfe"), 0);
  EXPECT_EQ(contar("select count(*) as n from Clientes"), 0);

  // Decimal columns are rounded half away from zero to their scale on write.
  struct Caso {
    double dado, esperado;
  } casos[] = {{10.005, 10.01}, {2.675, 2.68}, {-1.005, -1.01}, {0.004999, 0.0}, {99999999.994, 99999999.99}};
  for (const Caso& c : casos) {
    p.SetSQL("insert into VendaNfe (numNota, Valor) values (?, ?)");
    p.SetParametro(0, 1);
    p.SetParametro(1, c.dado);
    p.Executar();
    p.SetSQL("select Valor from VendaNfe where numNota=1");
    p.Abrir();
    EXPECT_DOUBLE_EQ(p.Real("VALOR"), c.esperado) << c.dado;
    p.SetSQL("delete from VendaNfe");
    p.Executar();
  }
  p.SetSQL("update produtos set pGLP=:P0 where ncm=:p4");
  EXPECT_EQ(TraduzirComando(p.SQL()).destinos[1], nullptr);  // a condition is not written
  p.SetSQL("insert into produtos (pGLP, qLote) values (:P0, :P1)");
  p.SetParametro(0, 1.23456);
  p.SetParametro(1, "2.0005");
  p.Executar();
  p.SetSQL("select * from produtos");
  p.Abrir();
  EXPECT_DOUBLE_EQ(p.Real("pGLP"), 1.2346);
  EXPECT_DOUBLE_EQ(p.Real("qLote"), 2.001);
}

TEST_P(Banco, DialetoBetweenComDataEHora) {
  auto d = Abrir();
  TConsulta& p = d->QProcessa;
  p.SetSQL("insert into VendaNfe (numNota, dtEmissao) values (:P0, :P1)");
  const QDateTime quando[] = {QDateTime(QDate(2024, 1, 1), QTime(0, 0)), QDateTime(QDate(2024, 1, 15), QTime(9, 30)),
                              QDateTime(QDate(2024, 1, 31), QTime(10, 0)),
                              QDateTime(QDate(2024, 2, 1), QTime(0, 0, 0, 1))};
  for (int i = 0; i < 4; ++i) {
    p.SetParametro(0, i + 1);
    p.SetParametro(1, quando[i]);
    p.Executar();
  }
  auto notas = [&](const QVariant& de, const QVariant& ate) {
    p.SetSQL("Select * from VendaNfe with (noLock) where dtEmissao BETWEEN :D1 AND :D2 order by numNota");
    p.SetParametro("D1", de);
    p.SetParametro("D2", ate);
    p.Abrir();
    QList<int> r;
    for (p.Primeiro(); !p.Eof(); p.Proximo()) r << p.Inteiro("numNota");
    return r;
  };
  // A date is midnight: the last day's notes after midnight fall outside, as on SQL Server.
  EXPECT_EQ(notas(QDate(2024, 1, 1), QDate(2024, 1, 31)), QList<int>({1, 2}));
  EXPECT_EQ(notas(QDate(2024, 1, 1), QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59, 999))), QList<int>({1, 2, 3}));
  EXPECT_EQ(notas(QDateTime(QDate(2024, 1, 15), QTime(9, 30)), QDate(2024, 2, 1)), QList<int>({2, 3}));
  p.SetSQL("select dtEmissao from VendaNfe where numNota=2");
  p.Abrir();
  EXPECT_EQ(p.DataHora("dtemissao"), quando[1]);
}

// The sales report's statement: aliases with hints, a join, an IN list and
// named placeholders, grouped sums.
TEST_P(Banco, RelatorioDeVendasComJuncaoEAgrupamento) {
  auto d = Abrir();
  TConsulta& p = d->QProcessa;
  const struct {
    int nota, status;
    const char* cnpj;
  } notas[] = {{1, 100, "111"}, {2, 100, "111"}, {3, 110, "111"}, {4, 100, "222"}};
  for (const auto& n : notas) {
    p.SetSQL("insert into VendaNfe (numNota, dtEmissao, Status, CnpjEmitente) values (:P0, :P1, :P2, :P3)");
    p.SetParametro(0, n.nota);
    p.SetParametro(1, QDateTime(QDate(2024, 3, 10), QTime(14, 0)));
    p.SetParametro(2, n.status);
    p.SetParametro(3, n.cnpj);
    p.Executar();
    p.SetSQL("insert into ItensVendaNfe (NumeroNota, Descricao, Qtde, TotalItems, cfop) values (?, ?, ?, ?, ?)");
    for (const char* cfop : {"5.102", "6.108"}) {
      p.SetParametro(0, n.nota);
      p.SetParametro(1, "ARROZ");
      p.SetParametro(2, 2);
      p.SetParametro(3, 10.25);
      p.SetParametro(4, cfop);
      p.Executar();
    }
  }
  TConsulta& r = d->QPesqVendaNfe;
  r.SetSQL("Select i.Descricao,SUM(i.Qtde) as Qtde,sum(i.TotalItems) as Total,i.cfop\n"
           "from VendaNfe n with (noLock)\nInner join ItensVendaNfe i on(n.numNota=i.NumeroNota)\n"
           "where i.cfop in(\n:p0,:p1\n)\nand n.dtEmissao between :DataInicial and :DataFinal\n"
           "and n.Status=:pStatus\nand CnpjEmitente=:PcnpjEmite\ngroup by i.Descricao,i.cfop");
  r.SetParametro("p0", "5.102");
  r.SetParametro("p1", "5.405");
  r.SetParametro("DataInicial", QDate(2024, 3, 1));
  r.SetParametro("DataFinal", QDate(2024, 3, 31));
  r.SetParametro("pStatus", 100);
  r.SetParametro("PcnpjEmite", "111");
  r.Abrir();
  ASSERT_EQ(r.Quantidade(), 1);
  EXPECT_EQ(r.Texto("cfop"), "5.102");
  EXPECT_EQ(r.Inteiro("Qtde"), 4);
  EXPECT_DOUBLE_EQ(r.Real("Total"), 20.5);
}

TEST_P(Banco, PrimeiroUsoCriaUsuarioEEmitenteParaOLogin) {
  auto d = Abrir();
  const int u = CriarUsuario(*d, "maria", "abc12");
  EXPECT_THROW(CriarUsuario(*d, "MARIA", "x"), EVIZuDados);
  EXPECT_THROW(CriarUsuario(*d, "JOAO", "1234567"), EVIZuDados);
  TNovoEmitente e;
  e.cnpj = "11222333000181";
  e.nome = "Loja Teste";
  e.uf = "sp";
  e.codMunicipio = 3550308;
  const int c = CriarEmitente(*d, e);
  e.cnpj = "11222333000182";
  EXPECT_THROW(CriarEmitente(*d, e), EVIZuDados);

  // What the login reads: the users offered and the stored hash.
  TConsulta q(*d, "Select * From Usuarios with (noLock) where (situacao is null or situacao=:P0 or situacao=:p1) "
                  "ORDER BY NOME");
  q.SetParametro(0, "0");
  q.SetParametro(1, "");
  q.Abrir();
  ASSERT_EQ(q.Quantidade(), 1);
  EXPECT_EQ(q.Inteiro("codigo"), u);
  EXPECT_EQ(q.Texto("nome"), "MARIA");
  EXPECT_TRUE(ConferirSenha("ABC12", q.Texto("senha").toStdString()));
  EXPECT_FALSE(ConferirSenha("ABC13", q.Texto("senha").toStdString()));
  TConsulta em(*d, "select * from emitente with (noLock) where codigo=:P0");
  em.SetParametro(0, c);
  em.Abrir();
  ASSERT_EQ(em.Quantidade(), 1);
  EXPECT_EQ(em.Texto("Ambiente"), "2");
  EXPECT_EQ(em.Texto("UF"), "SP");
  EXPECT_EQ(em.Texto("Municipio"), QString::fromUtf8("SÃO PAULO"));
  EXPECT_EQ(em.Inteiro("NumeroNFHomolg"), 1);
}

TEST_P(Banco, SenhasNaFormaAntigaViramHash) {
  {
    auto d = Abrir();
    d->QProcessa.SetSQL("insert into Usuarios (nome, senha) values ('ANA', 'PQR')");  // "AAA" in the old form
    d->QProcessa.Executar();
  }
  auto d = Abrir();
  TConsulta q(*d, "select senha from Usuarios where nome='ana'");
  q.Abrir();
  EXPECT_TRUE(ConferirSenha("AAA", q.Texto("senha").toStdString()));
}

// ---- A lost connection ------------------------------------------------------------------------

// The server restarted under an open connection; on the embedded file, the
// connection closed under the data module.
void PerderConexao(TDados& d, const std::string& modo = "fast") {
  if (d.Motor() == TMotorBanco::SQLite) {
    d.Conexao().close();
  } else {
    teste::ReiniciarServidorPostgres(modo);
  }
}

int ContarClientes(TDados& d) {
  TConsulta q(d, "select count(*) as n from Clientes");
  q.Abrir();
  return q.Inteiro("n");
}

TEST_P(Banco, ConexaoPerdidaReabreNaProximaInstrucaoEAvisaUmaVez) {
  auto d = Abrir();
  QStringList avisos;
  d->AoReconectar = [&avisos](const QString& a) { avisos << a; };
  TConsulta& p = d->QProcessa;
  p.SetSQL("insert into Clientes (Nome) values (:P0)");
  p.SetParametro(0, QString::fromUtf8("joão"));
  p.Executar();
  // A wrong statement on a live connection is only the statement's failure.
  p.SetSQL("selec 1");
  EXPECT_THROW(p.Abrir(), EVIZuDados);
  EXPECT_TRUE(avisos.isEmpty());

  // The first action after each loss, on a fresh loss each time.
  const std::pair<const char*, std::function<void()>> casos[] = {
      {"fast",
       [&] {
         // Text compared without regard to case beyond ASCII, which the
         // embedded file needs set up again on each opening.
         p.SetSQL("select * from clientes where nome=:P0");
         p.SetParametro(0, QString::fromUtf8("JOÃO"));
         p.Abrir();
         EXPECT_EQ(p.Quantidade(), 1);
       }},
      {"immediate",
       [&] {
         p.SetSQL("insert into Clientes (Nome) values ('B')");
         EXPECT_EQ(p.Executar(), 1);
       }},
      {"fast",
       [&] {
         d->IniciarTransacao();
         p.SetSQL("insert into Clientes (Nome) values ('C')");
         p.Executar();
         d->Confirmar();
       }},
  };
  int perdas = 0;
  for (const auto& [modo, acao] : casos) {
    SCOPED_TRACE(std::to_string(perdas) + " " + modo);
    PerderConexao(*d, modo);
    ++perdas;
    ASSERT_NO_THROW(acao());
    ASSERT_EQ(avisos.size(), perdas);
    EXPECT_EQ(avisos.back(), QString::fromUtf8("A conexão com o banco de dados foi perdida e restabelecida."));
    EXPECT_EQ(ContarClientes(*d), perdas);  // the first case adds no row, the others one each
    EXPECT_EQ(avisos.size(), perdas);  // once per loss, not per statement
  }
  EXPECT_FALSE(d->EmTransacao());
  if (d->Motor() == TMotorBanco::SQLite) {
    QSqlQuery q(d->Conexao());
    ASSERT_TRUE(q.exec("PRAGMA foreign_keys") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
  }
}

TEST_P(Banco, ConexaoPerdidaNaTransacaoDesfazOTrabalhoComMensagemClara) {
  auto d = Abrir();
  int avisos = 0;
  d->AoReconectar = [&avisos](const QString&) { ++avisos; };
  TConsulta& p = d->QProcessa;
  // A failed statement inside a transaction leaves the connection as it is:
  // PostgreSQL then refuses the transaction's statements with its own error.
  d->IniciarTransacao();
  p.SetSQL("insert into Clientes (Nome) values ('A')");
  p.Executar();
  p.SetSQL("selec 1");
  EXPECT_THROW(p.Abrir(), EVIZuDados);
  p.SetSQL("select count(*) as n from Clientes");
  try {
    p.Abrir();
    EXPECT_EQ(d->Motor(), TMotorBanco::SQLite);
  } catch (const EVIZuDados& e) {
    EXPECT_EQ(d->Motor(), TMotorBanco::PostgreSQL);
    EXPECT_STRNE(e.what(), TDados::kMensagemTransacaoPerdida);
  }
  EXPECT_TRUE(d->EmTransacao());
  EXPECT_EQ(avisos, 0);
  d->Desfazer();

  // A loss before another statement of the transaction, then one before its commit.
  const std::function<void()> depoisDaPerda[] = {
      [&] {
        p.SetSQL("insert into Clientes (Nome) values ('C')");
        p.Executar();
      },
      [&] { d->Confirmar(); },
  };
  for (const auto& acao : depoisDaPerda) {
    d->IniciarTransacao();
    p.SetSQL("insert into Clientes (Nome) values ('B')");
    p.Executar();
    PerderConexao(*d);
    try {
      acao();
      ADD_FAILURE() << "sem exceção";
    } catch (const EVIZuDados& e) {
      EXPECT_STREQ(e.what(), "A conexão com o banco de dados foi perdida e refeita; a operação em andamento foi "
                             "desfeita. Tente novamente.");
    }
    EXPECT_FALSE(d->EmTransacao());
    d->Desfazer();  // what the callers do on any failure: harmless here
    EXPECT_EQ(ContarClientes(*d), 0);
  }
  EXPECT_EQ(avisos, 2);
}


// Ends the data module's session as a network cut would: the server's end
// of it goes (PostgreSQL: another session terminates it and waits for its
// end); the embedded file's connection closes.
void DerrubarSessao(TDados& d) {
  if (d.Motor() == TMotorBanco::SQLite) {
    d.Conexao().close();
    return;
  }
  QSqlQuery id(d.Conexao());
  ASSERT_TRUE(id.exec("select pg_backend_pid()") && id.next());
  const qint64 pid = id.value(0).toLongLong();
  id.finish();
  {
    QSqlDatabase adm = QSqlDatabase::addDatabase("QPSQL", "vizu-teste-derrubar");
    adm.setHostName(d.Parametros().servidor);
    adm.setDatabaseName(d.Parametros().banco);
    adm.setUserName(d.Parametros().usuario);
    ASSERT_TRUE(adm.open()) << adm.lastError().text().toStdString();
    QSqlQuery q(adm);
    ASSERT_TRUE(q.exec(QString("select pg_terminate_backend(%1, 10000)").arg(pid)) && q.next());
    EXPECT_TRUE(q.value(0).toBool());
    q.finish();
    adm.close();
  }
  QSqlDatabase::removeDatabase("vizu-teste-derrubar");
}

// A change whose answer is lost with the connection after the database ran
// it is never run again (the "next number" button's increment, a registry
// insert): it is reported as of unknown fate and the database holds it
// once. A read lost the same way runs again on the new connection, and so
// does a change marked as one whose second run leaves the same rows.
TEST_P(Banco, EscritaComRespostaPerdidaNaoRodaDuasVezes) {
  auto d = Abrir();
  TNovoEmitente e;
  e.cnpj = "11222333000181";
  e.nome = "LOJA";
  e.uf = "SP";
  const int emitente = CriarEmitente(*d, e);
  int avisos = 0;
  d->AoReconectar = [&avisos](const QString&) { ++avisos; };
  auto contar = [&](const QString& sql) {
    TConsulta q(*d, sql);
    q.Abrir();
    return q.Inteiro("n");
  };
  const QString contador = QString("select NumeroNFHomolg as n from Emitente where Codigo=%1").arg(emitente);
  enum TipoCaso { Escrita, Leitura, Repetivel };
  struct Caso {
    QString sql;
    QString conferir;
    TipoCaso tipo;
    int depois;  // the checked value after the case, from the one before
  };
  const Caso casos[] = {
      {"insert into Clientes (Nome) values ('A')", "select count(*) as n from Clientes", Escrita, 1},
      {QString("update Emitente set NumeroNFHomolg=NumeroNFHomolg+1 where Codigo=%1").arg(emitente), contador, Escrita,
       1},
      {"insert into Clientes (Nome) values ('B') returning Codigo", "select count(*) as n from Clientes", Escrita, 1},
      {"select count(*) as n from Clientes", "select count(*) as n from Clientes", Leitura, 0},
      {QString("update Emitente set NViasDANFE=7 where Codigo=%1").arg(emitente),
       QString("select NViasDANFE as n from Emitente where Codigo=%1").arg(emitente), Repetivel, 0},
  };
  int perdas = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql.toStdString());
    const int antes = contar(c.conferir);
    bool perder = true;
    d->PerderResposta = [&](const QString& sql) {
      if (!perder || sql != c.sql) return false;
      perder = false;
      DerrubarSessao(*d);
      return true;
    };
    TConsulta q(*d, c.sql);
    if (c.tipo == Leitura) {
      ASSERT_NO_THROW(q.Abrir());
      EXPECT_EQ(q.Inteiro("n"), antes);
    } else if (c.tipo == Repetivel) {
      q.SetRepetivel(true);
      EXPECT_EQ(q.Executar(), 1);
    } else {
      try {
        q.Abrir();
        ADD_FAILURE() << "sem exceção";
      } catch (const EVIZuDadosIncerto& e) {
        EXPECT_STREQ(e.what(), TDados::kMensagemEstadoIncerto);
      }
    }
    d->PerderResposta = nullptr;
    EXPECT_FALSE(perder);
    EXPECT_EQ(avisos, ++perdas);
    if (c.tipo == Repetivel) {
      EXPECT_EQ(contar(c.conferir), 7);
    } else {
      EXPECT_EQ(contar(c.conferir), antes + c.depois) << "rodou uma vez, só uma";
    }
  }
}

// A commit whose answer is lost: the server says, once the connection is
// back, that it was kept, and the work counts as done. The embedded file
// cannot be asked after its connection went: the fate is reported unknown,
// never as undone.
TEST_P(Banco, ConfirmacaoComRespostaPerdidaPerguntadaAoBanco) {
  auto d = Abrir();
  int avisos = 0;
  d->AoReconectar = [&avisos](const QString&) { ++avisos; };
  d->IniciarTransacao();
  d->QProcessa.SetSQL("insert into Clientes (Nome) values ('A')");
  d->QProcessa.Executar();
  bool perder = true;
  d->PerderResposta = [&](const QString& sql) {
    if (!perder || sql != "COMMIT") return false;
    perder = false;
    DerrubarSessao(*d);
    return true;
  };
  if (d->Motor() == TMotorBanco::PostgreSQL) {
    EXPECT_NO_THROW(d->Confirmar());
  } else {
    try {
      d->Confirmar();
      ADD_FAILURE() << "sem exceção";
    } catch (const EVIZuDadosIncerto& e) {
      EXPECT_STREQ(e.what(), TDados::kMensagemEstadoIncerto);
    }
  }
  d->PerderResposta = nullptr;
  EXPECT_FALSE(perder);
  EXPECT_FALSE(d->EmTransacao());
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(ContarClientes(*d), 1);
}

INSTANTIATE_TEST_SUITE_P(Motores, Banco, ::testing::Values(TMotorBanco::SQLite, TMotorBanco::PostgreSQL),
                         [](const auto& info) { return info.param == TMotorBanco::SQLite ? "SQLite" : "PostgreSQL"; });

// The server stays down for a while: every statement meanwhile fails with
// the reason and tries again; the first one after it is back reconnects.
class BancoServidor : public Banco {};

TEST_P(BancoServidor, ServidorParadoFalhaComMotivoEVoltaQuandoIniciado) {
  auto d = Abrir();
  int avisos = 0;
  d->AoReconectar = [&avisos](const QString&) { ++avisos; };
  // Each failure comes after every wait of the reconnection.
  std::size_t esperas = 0;
  d->Dormir = [&esperas](std::chrono::milliseconds) { ++esperas; };
  struct Religar {
    ~Religar() { teste::IniciarServidorPostgres(); }
  } religar;
  TConsulta& p = d->QProcessa;
  d->IniciarTransacao();
  p.SetSQL("insert into Clientes (Nome) values ('A')");
  p.Executar();
  teste::PararServidorPostgres();
  const std::string perdida = "A conexão com o banco de dados foi perdida e não pôde ser refeita";
  const std::pair<std::function<void()>, std::string> casos[] = {
      {[&] { p.Executar(); }, perdida + "; a operação em andamento foi desfeita. Motivo: "},
      {[&] { p.Executar(); }, perdida + ". Motivo: "},
      {[&] { d->IniciarTransacao(); }, perdida + ". Motivo: "},
  };
  for (const auto& [acao, inicio] : casos) {
    try {
      acao();
      ADD_FAILURE() << "sem exceção";
    } catch (const EVIZuDados& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(inicio)) << e.what();
      EXPECT_GT(std::string(e.what()).size(), inicio.size()) << "sem o motivo";
    }
    EXPECT_FALSE(d->EmTransacao());
    EXPECT_EQ(esperas, d->EsperasReconexao.size());
    esperas = 0;
  }
  EXPECT_EQ(avisos, 0);
  teste::IniciarServidorPostgres();
  EXPECT_EQ(ContarClientes(*d), 0);
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(p.Executar(), 1);
  EXPECT_EQ(ContarClientes(*d), 1);
}

// The server restarting (stopped, back during the reconnection's waits):
// the statement waits for it and runs, a change once; the user hears of one
// loss.
TEST_P(BancoServidor, ServidorReiniciandoAReconexaoEsperaEConsegue) {
  auto d = Abrir();
  int avisos = 0;
  d->AoReconectar = [&avisos](const QString&) { ++avisos; };
  struct Religar {
    ~Religar() { teste::IniciarServidorPostgres(); }
  } religar;
  std::vector<std::chrono::milliseconds> esperas;
  d->Dormir = [&esperas](std::chrono::milliseconds ms) {
    esperas.push_back(ms);
    if (esperas.size() == 3) teste::IniciarServidorPostgres();
  };
  const std::function<void()> acoes[] = {
      [&] { EXPECT_EQ(ContarClientes(*d), 0); },
      [&] {
        d->QProcessa.SetSQL("insert into Clientes (Nome) values ('A')");
        EXPECT_EQ(d->QProcessa.Executar(), 1);
      },
      [&] {
        d->IniciarTransacao();
        d->QProcessa.SetSQL("insert into Clientes (Nome) values ('B')");
        d->QProcessa.Executar();
        d->Confirmar();
      },
  };
  int perdas = 0;
  for (const auto& acao : acoes) {
    SCOPED_TRACE(perdas);
    esperas.clear();
    teste::PararServidorPostgres();
    ASSERT_NO_THROW(acao());
    EXPECT_EQ(avisos, ++perdas);
    EXPECT_EQ(esperas, std::vector<std::chrono::milliseconds>(d->EsperasReconexao.begin(),
                                                              d->EsperasReconexao.begin() + 3));
  }
  EXPECT_EQ(ContarClientes(*d), 2);
}

INSTANTIATE_TEST_SUITE_P(Motores, BancoServidor, ::testing::Values(TMotorBanco::PostgreSQL),
                         [](const auto&) { return "PostgreSQL"; });

// ---- The embedded file in use --------------------------------------------------------------

// Another program holding the file: the user reads the program's words, not
// the driver's ("database is locked Unable to fetch row"), which stay as the
// detail; once the other program ends its work, the same statement runs.
class BancoArquivo : public Banco {};

TEST_P(BancoArquivo, ArquivoEmUsoComAsPalavrasDoPrograma) {
  opcoes_.esperaOcupadoMs = 0;  // the failure at once, not after the wait
  auto d = Abrir();
  {
    QSqlDatabase outro = QSqlDatabase::addDatabase("QSQLITE", "vizu-teste-outro-programa");
    outro.setDatabaseName(parametros_.arquivo);
    ASSERT_TRUE(outro.open());
    QSqlQuery trava(outro);
    ASSERT_TRUE(trava.exec("BEGIN EXCLUSIVE"));
    const std::function<void()> acoes[] = {
        [&] { ContarClientes(*d); },
        [&] {
          d->QProcessa.SetSQL("insert into Clientes (Nome) values ('A')");
          d->QProcessa.Executar();
        },
        [&] { d->IniciarTransacao(); },
    };
    for (const auto& acao : acoes) {
      try {
        acao();
        ADD_FAILURE() << "sem exceção";
      } catch (const EVIZuDados& e) {
        EXPECT_STREQ(e.what(), TDados::kMensagemOcupado);
        EXPECT_NE(e.Detalhe().find("locked"), std::string::npos) << e.Detalhe();
      }
      EXPECT_FALSE(d->EmTransacao());
    }
    ASSERT_TRUE(trava.exec("COMMIT"));
    trava.finish();
    outro.close();
  }
  QSqlDatabase::removeDatabase("vizu-teste-outro-programa");
  d->QProcessa.SetSQL("insert into Clientes (Nome) values ('A')");
  EXPECT_EQ(d->QProcessa.Executar(), 1);
  EXPECT_EQ(ContarClientes(*d), 1);
}

INSTANTIATE_TEST_SUITE_P(Motores, BancoArquivo, ::testing::Values(TMotorBanco::SQLite),
                         [](const auto&) { return "SQLite"; });

// ---- Connection kinds -------------------------------------------------------------------------

TEST(Conexao, TabelaDosTiposDeConexao) {
  struct Caso {
    const char *local, *alter, *srv;
    TTipoConexao tipo;
    const char* servidor;
  } casos[] = {
      {"", "", "", TTipoConexao::Embutida, ""},
      {"localhost", "X", "", TTipoConexao::Embutida, ""},
      {"LOCALHOST", "", "SERVIDOR1", TTipoConexao::ServidorLocal, "SERVIDOR1"},
      {"LocalHost", "S", "SERVIDOR1", TTipoConexao::ServidorLocal, "SERVIDOR1"},
      {"WEB", "", "X", TTipoConexao::Hospedada, "loja.db.exemplo"},
      {"Web", "n", "X", TTipoConexao::Hospedada, "loja.db.exemplo"},
      {"web", "s", "X", TTipoConexao::Hospedada, "fixo.exemplo"},
      {"WEB", "X", "X", TTipoConexao::Nenhuma, ""},
      {"REDE", "", "X", TTipoConexao::Nenhuma, ""},
  };
  const std::string raiz = PastaTemporaria("vizu-conexao") + "/";
  for (const Caso& c : casos) {
    std::ofstream(raiz + "Connection.ini") << "[INFO]\r\nDB=Loja\r\nSRV=" << c.srv << "\r\nLOCAL=" << c.local
                                           << "\r\nUSER_SRV_ALTER=" << c.alter
                                           << "\r\n[BANCO]\r\nSERVIDOR_HOSPEDADO={db}.db.exemplo\r\n"
                                              "SERVIDOR_FIXO=fixo.exemplo\r\n";
    const TParametrosConexao p = EscolherConexao(LerConfiguracaoConexao(raiz + "Connection.ini"), raiz);
    SCOPED_TRACE(std::string(c.local) + "/" + c.alter + "/" + c.srv);
    EXPECT_EQ(p.tipo, c.tipo);
    EXPECT_EQ(p.servidor, c.servidor);
    if (p.tipo == TTipoConexao::Embutida) {
      EXPECT_EQ(p.arquivo.toStdString(), raiz + "Loja.sqlite3");
    } else if (p.tipo == TTipoConexao::Hospedada) {
      EXPECT_EQ(p.usuario, "Loja");
    } else if (p.tipo == TTipoConexao::ServidorLocal) {
      EXPECT_EQ(p.nomeSegredo, kSegredoSenhaLocal);
    }
  }
  // A database name that would leave the root gives no connection.
  TConfiguracaoConexao fuga;
  fuga.DB = "../fora";
  EXPECT_EQ(EscolherConexao(fuga, raiz).tipo, TTipoConexao::Nenhuma);
  fs::remove_all(raiz);
}

TEST(Conexao, FalhasDaCriacaoComAMensagemAoUsuario) {
  const std::string raiz = PastaTemporaria("vizu-conexao") + "/";
  TOpcoesDados o;
  o.raiz = raiz;
  try {
    TDados d(o);
    ADD_FAILURE();
  } catch (const EVIZuDados& e) {
    EXPECT_STREQ(e.what(), "Arquivo de configuração ausente.");
  }
  std::ofstream(raiz + "Connection.ini") << "[INFO]\nLOCAL=WEB\nUSER_SRV_ALTER=Z\n";
  try {
    TDados d(o);
    ADD_FAILURE();
  } catch (const EVIZuDados& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Erro ao tentar conectar com o banco de dados. \n")) << e.what();
  }
  fs::remove_all(raiz);
}

// A server that takes the connection and never answers (a hung server,
// packets dropped on the way back): the opening fails after the connection
// time-out instead of holding the program for ever.
TEST(Conexao, ServidorQueNaoRespondeFalhaNoPrazo) {
  const int escuta = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(escuta, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(escuta, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
  ASSERT_EQ(::listen(escuta, 4), 0);
  socklen_t tamanho = sizeof endereco;
  ASSERT_EQ(::getsockname(escuta, reinterpret_cast<sockaddr*>(&endereco), &tamanho), 0);
  TParametrosConexao p;
  p.tipo = TTipoConexao::ServidorLocal;
  p.servidor = QStringLiteral("127.0.0.1");
  p.porta = ntohs(endereco.sin_port);
  p.banco = QStringLiteral("vizu");
  p.usuario = QStringLiteral("vizu");
  const std::string raiz = PastaTemporaria("vizu-mudo") + "/";
  TVIZuIBGE ibge;
  EXPECT_THROW({ TDados d(p, teste::OpcoesDeTeste(raiz, ibge)); }, EVIZuDados);
  ::close(escuta);
  fs::remove_all(raiz);
}

// A new database without a cache and with the service unreachable: the
// list the program carries fills the table, the failed refresh is a status
// notice (no warning box) and a later start says nothing more.
TEST_P(Banco, MunicipiosDaListaQueAcompanhaOSistemaSemRede) {
  fs::remove(raiz_ + "VIZuIBGE.txt");
  auto d = Abrir();
  EXPECT_TRUE(d->Avisos().isEmpty()) << d->Avisos().join("|").toStdString();
  ASSERT_EQ(d->AvisosDeStatus().size(), 1);
  EXPECT_TRUE(d->AvisosDeStatus()[0].startsWith(QString::fromUtf8(TDados::kAvisoMunicipiosNaoAtualizados)));
  EXPECT_EQ(d->QCodMunicipio.Quantidade(), 5570);
  TConsulta q(*d, "select * from CodMunicipio with (noLock) where Codigo=:P0");
  for (const auto& [codigo, nome, uf] : {std::tuple{3550308, "São Paulo", "SP"}, std::tuple{5300108, "Brasília", "DF"},
                                         std::tuple{1302603, "Manaus", "AM"}}) {
    q.SetParametro(0, codigo);
    q.Abrir();
    ASSERT_EQ(q.Quantidade(), 1) << codigo;
    EXPECT_EQ(q.Texto("NOME"), QString::fromUtf8(nome));
    EXPECT_EQ(q.Texto("UF"), uf);
  }
  d.reset();
  d = Abrir();
  EXPECT_TRUE(d->Avisos().isEmpty());
  EXPECT_TRUE(d->AvisosDeStatus().isEmpty());
}

// The password of a server connection comes from the user's secrets file.
TEST(Conexao, SenhaDoServidorVemDoArquivoDeSegredos) {
  const std::string raiz = PastaTemporaria("vizu-conexao") + "/";
  const TParametrosConexao banco = teste::NovoBancoPostgres();
  std::ofstream(raiz + "Connection.ini") << "[INFO]\nDB=" << banco.banco.toStdString()
                                         << "\nSRV=" << banco.servidor.toStdString()
                                         << "\nLOCAL=\n[BANCO]\nUSUARIO_LOCAL=vizu\n";
  TVIZuIBGE ibge;  // no cache and no download: the carried list, and a status notice
  ibge.SetCacheArquivo("");
  ibge.URLServico = "http://127.0.0.1:1";
  TOpcoesDados o;
  o.raiz = raiz;
  o.ibge = &ibge;
  o.arquivoSegredos = raiz + "segredos";
  {
    std::ofstream(o.arquivoSegredos) << kSegredoSenhaLocal << "=qualquer\n";
  }
  fs::permissions(o.arquivoSegredos, fs::perms::owner_read | fs::perms::owner_write);
  // The private server trusts its socket, so the password only has to be read without failing.
  TDados d(o);
  EXPECT_EQ(d.Motor(), TMotorBanco::PostgreSQL);
  EXPECT_EQ(d.Conexao().password(), "qualquer");
  EXPECT_EQ(d.Conexao().userName(), "vizu");
  EXPECT_TRUE(d.Avisos().isEmpty()) << d.Avisos().join('\n').toStdString();
  ASSERT_EQ(d.AvisosDeStatus().size(), 1);
  EXPECT_TRUE(d.AvisosDeStatus()[0].startsWith(QString::fromUtf8(TDados::kAvisoMunicipiosNaoAtualizados)));
  fs::remove_all(raiz);
}

TEST(PrimeiroUso, ComandoCriaConfiguracaoBancoUsuarioEEmitente) {
  const std::string raiz = PastaTemporaria("vizu-primeiro") + "/";
  EscreverCacheIBGE(raiz + "VIZuIBGE.txt");
  TVIZuIBGE ibge;
  ibge.PastaCache = raiz;
  ibge.SetCacheArquivo("VIZuIBGE.txt");
  ibge.URLServico = "http://127.0.0.1:1";
  TOpcoesDados o;
  o.raiz = raiz;
  o.ibge = &ibge;
  int codigo = -1;
  std::istringstream senha("segr1\n");
  std::ostringstream saida, erros;
  EXPECT_FALSE(ExecutarPrimeiroUso({"--outra"}, senha, saida, erros, codigo, o));
  EXPECT_TRUE(ExecutarPrimeiroUso({"--criar-usuario", "caixa"}, senha, saida, erros, codigo, o));
  EXPECT_EQ(codigo, 0) << erros.str();
  EXPECT_TRUE(ExecutarPrimeiroUso({"--criar-emitente", "11222333000181", "Loja", "CE", "--simples"}, senha, saida,
                                  erros, codigo, o));
  EXPECT_EQ(codigo, 0) << erros.str();
  EXPECT_TRUE(erros.str().empty()) << erros.str();
  EXPECT_TRUE(ExecutarPrimeiroUso({"--criar-emitente", "1", "Loja", "CE"}, senha, saida, erros, codigo, o));
  EXPECT_EQ(codigo, 1);
  EXPECT_NE(erros.str().find("CNPJ inválido: 1"), std::string::npos) << erros.str();
  EXPECT_TRUE(fs::exists(raiz + "VIZuNFe.sqlite3"));

  TDados d(o);
  ASSERT_EQ(d.QUsuarios.Quantidade(), 1);
  EXPECT_TRUE(ConferirSenha("SEGR1", d.QUsuarios.Texto("senha").toStdString()));
  ASSERT_EQ(d.QEmitente.Quantidade(), 1);
  EXPECT_EQ(d.QEmitente.Texto("Campo_1"), "1");
  fs::remove_all(raiz);
}

TEST(Senhas, HashSalgadoEFormaAntiga) {
  const std::string a = GerarHashSenha("ABC", 1000), b = GerarHashSenha("ABC", 1000);
  EXPECT_NE(a, b);
  EXPECT_TRUE(ConferirSenha("ABC", a));
  EXPECT_FALSE(ConferirSenha("ABD", a));
  EXPECT_FALSE(ConferirSenha("ABC", a.substr(0, a.size() - 4) + "AAA="));
  EXPECT_FALSE(ConferirSenha("ABC", "pbkdf2-sha256$x$$"));
  EXPECT_FALSE(ConferirSenha("PQR", "PQR"));  // the old form is never accepted as it is
  // Old form: code + position + 14; three equal letters give three consecutive ones 15 above.
  EXPECT_EQ(SenhaLegadaDecodificada("PQR"), "AAA");
  EXPECT_EQ(SenhaLegadaDecodificada("BBBB"), "3210");
}

// ---- The program ------------------------------------------------------------------------------

// The program starts the foundation before anything else: the regional
// format is the one of its environment (the C locale here, not the Brazilian
// defaults) and the codes of the NF-e events in real replies are recognised.
TEST(Programa, DiagnosticoMostraAFundacaoIniciada) {
  const std::string arquivo = PastaTemporaria("vizu-diagnostico") + "/saida.txt";
  const int r = std::system(("env LC_ALL=C '" + std::string(VIZU_PROGRAMA) + "' --diagnostico >'" + arquivo +
                             "' 2>&1").c_str());
  std::ifstream f(arquivo);
  std::stringstream saida;
  saida << f.rdbuf();
  ASSERT_TRUE(WIFEXITED(r) && WEXITSTATUS(r) == 0) << saida.str();
  EXPECT_NE(saida.str().find("Formato regional: decimal \".\", milhares \",\""), std::string::npos) << saida.str();
  for (const char* evento : {" 110110 (CCe),", " 110111 (Cancelamento),", " 210240 (ManifDestOperNaoRealizada),"})
    EXPECT_NE(saida.str().find(evento), std::string::npos) << evento << "\n" << saida.str();
  fs::remove_all(fs::path(arquivo).parent_path());
}

// The program run as a child process on a fresh root folder of its own
// (the municipality table from a cache, never from the network), and that
// root's SQLite database opened as the program left it.
struct ProgramaNumaRaiz {
  explicit ProgramaNumaRaiz(const char* nome)
      : raiz(PastaTemporaria(nome) + "/"),
        ambiente("env VIZU_ROOT_DIR='" + raiz + "' XDG_CACHE_HOME='" + raiz + "cache' HOME='" + raiz +
                 "' VIZU_SECRETS_FILE='" + raiz + "segredos' '" + VIZU_PROGRAMA + "' ") {
    fs::create_directories(raiz + "cache/vizu");
    EscreverCacheIBGE(raiz + "cache/vizu/VIZuIBGE.txt");
    std::ofstream(raiz + "senha.txt") << "abc12\n";
    ibge.PastaCache = raiz + "cache/vizu";
    ibge.URLServico = "http://127.0.0.1:1";
  }
  ~ProgramaNumaRaiz() {
    std::error_code ec;
    fs::remove_all(raiz, ec);
  }
  // The exit code, the standard output and the error output.
  std::tuple<int, std::string, std::string> Rodar(const std::string& args) const {
    const int r = std::system((ambiente + args + " >'" + raiz + "saida.txt' 2>'" + raiz + "erros.txt'").c_str());
    auto ler = [&](const char* arquivo) {
      std::ifstream f(raiz + arquivo);
      std::stringstream texto;
      texto << f.rdbuf();
      return texto.str();
    };
    return std::make_tuple(WIFEXITED(r) ? WEXITSTATUS(r) : -1, ler("saida.txt"), ler("erros.txt"));
  }
  std::unique_ptr<TDados> Abrir() {
    TOpcoesDados opcoes;
    opcoes.raiz = raiz;
    opcoes.ibge = &ibge;
    opcoes.arquivoSegredos = raiz + "segredos";
    TParametrosConexao parametros;
    parametros.tipo = TTipoConexao::Embutida;
    parametros.arquivo = QString::fromStdString(raiz) + "VIZuNFe.sqlite3";
    return std::make_unique<TDados>(parametros, opcoes);
  }

  const std::string raiz;
  const std::string ambiente;
  TVIZuIBGE ibge;
};

// The program run as a child process on a fresh root folder: the two
// first-run commands create the settings file, the SQLite database, a user
// and an issuer; an unknown argument prints the usage and fails.
TEST(Programa, PrimeiroUsoPelaLinhaDeComando) {
  ProgramaNumaRaiz programa("vizu-programa");
  const std::string& raiz = programa.raiz;
  auto rodar = [&](const std::string& args) { return programa.Rodar(args); };

  auto [c1, s1, e1] = rodar("--criar-usuario maria <'" + raiz + "senha.txt'");
  EXPECT_EQ(c1, 0) << e1;
  // A municipality that is no IBGE code, or one the table lacks, is
  // refused naming it: nothing is registered.
  for (const char* municipio : {"35503O8", "3550308x", "abc", "9999999"}) {
    SCOPED_TRACE(municipio);
    auto [c, s, e] = rodar("--criar-emitente 11222333000181 'Loja Teste' SP --municipio " + std::string(municipio));
    EXPECT_NE(c, 0);
    EXPECT_NE(e.find(municipio), std::string::npos) << e;
    EXPECT_EQ(s.find("criado"), std::string::npos) << s;
  }
  auto [c2, s2, e2] = rodar("--criar-emitente 11222333000181 'Loja Teste' SP --municipio 3550308 --simples");
  EXPECT_EQ(c2, 0) << e2;
  EXPECT_NE(s2.find("em homologação"), std::string::npos) << s2;
  auto [c3, s3, e3] = rodar("--abrir-tudo");
  EXPECT_NE(c3, 0);
  EXPECT_NE(e3.find("argumento desconhecido: --abrir-tudo"), std::string::npos) << e3;
  EXPECT_NE(e3.find("--criar-emitente CNPJ NOME UF"), std::string::npos) << e3;
  // Without arguments it opens the program (offscreen here) on that issuer.
  auto [c4, s4, e4] = rodar("");
  EXPECT_EQ(c4, 0) << s4;
  EXPECT_NE(s4.find("LOJA TESTE - CNPJ 11222333000181 - Ambiente 2"), std::string::npos) << s4;

  ASSERT_TRUE(fs::exists(raiz + "Connection.ini"));
  ASSERT_TRUE(fs::exists(raiz + "VIZuNFe.sqlite3"));
  {
    const auto dados = programa.Abrir();
    TDados& d = *dados;
    TConsulta u(d, "select nome, senha, situacao from Usuarios");
    u.Abrir();
    ASSERT_EQ(u.Quantidade(), 1);
    EXPECT_EQ(u.Texto("nome"), "MARIA");
    EXPECT_EQ(u.Texto("situacao"), "0");
    EXPECT_TRUE(ConferirSenha("ABC12", u.Texto("senha").toStdString()));
    TConsulta e(d, "select CNPJ, UF, Ambiente, Campo_1, CodMunicipio, Municipio from Emitente");
    e.Abrir();
    ASSERT_EQ(e.Quantidade(), 1);
    EXPECT_EQ(e.Inteiro("CodMunicipio"), 3550308);
    EXPECT_EQ(e.Texto("Municipio"), QString::fromUtf8("SÃO PAULO"));
    EXPECT_EQ(e.Texto("CNPJ"), "11222333000181");
    EXPECT_EQ(e.Texto("UF"), "SP");
    EXPECT_EQ(e.Texto("Ambiente"), "2");
    EXPECT_EQ(e.Texto("Campo_1"), "1");
  }
}

// The program run as a person runs it the first time: a long name is stored
// whole and told as stored, a second run makes no second user or issuer, and
// a name the column would not hold is refused with nothing written.
TEST(Programa, PrimeiroUsoComNomeLongoERodadoDuasVezes) {
  ProgramaNumaRaiz programa("vizu-programa-longo");
  const std::string& raiz = programa.raiz;
  auto rodar = [&](const std::string& args) { return programa.Rodar(args); };
  auto contar = [&](const char* sql) {
    const auto d = programa.Abrir();
    TConsulta q(*d, sql);
    q.Abrir();
    return q.Inteiro("n");
  };

  const std::string usuario = "MARIA APARECIDA DOS SANTOS OLIVEIRA FERREIRA";  // 44
  const std::string usuarioLongo = "MARIA APARECIDA DOS SANTOS OLIVEIRA FERREIRA DA SILVA COSTA M";  // 61
  ASSERT_EQ(usuario.size(), 44u);
  ASSERT_EQ(usuarioLongo.size(), 61u);
  auto [c1, s1, e1] = rodar("--criar-usuario '" + usuario + "' <'" + raiz + "senha.txt'");
  EXPECT_EQ(c1, 0) << e1;
  EXPECT_EQ(s1, "Usuário " + usuario + " criado (código 1).\n");
  auto [c2, s2, e2] = rodar("--criar-usuario '" + usuario + "' <'" + raiz + "senha.txt'");
  EXPECT_NE(c2, 0);
  EXPECT_EQ(e2, "Usuário já cadastrado: " + usuario + " (código 1).\n");
  auto [c3, s3, e3] = rodar("--criar-usuario '" + usuarioLongo + "' <'" + raiz + "senha.txt'");
  EXPECT_NE(c3, 0);
  EXPECT_EQ(e3, "O nome do usuário tem 61 caracteres; o máximo é 60. Nada foi gravado.\n");
  EXPECT_EQ(s3, "");
  EXPECT_EQ(contar("select count(*) as n from Usuarios"), 1);
  EXPECT_EQ(contar(("select count(*) as n from Usuarios where nome = '" + usuario + "'").c_str()), 1);

  const std::string emitente = "DISTRIBUIDORA DE PRODUTOS ALIMENTICIOS SERTAO CENTRAL LTDA";  // 58
  ASSERT_EQ(emitente.size(), 58u);
  auto [c4, s4, e4] = rodar("--criar-emitente 11222333000181 '" + emitente + "' SP --municipio 3550308");
  EXPECT_EQ(c4, 0) << e4;
  EXPECT_EQ(s4, "Emitente " + emitente +
                    " criado (código 1), em homologação.\nCNPJ 11222333000181, UF SP, município SÃO PAULO "
                    "(3550308).\n");
  auto [c5, s5, e5] = rodar("--criar-emitente 11222333000181 '" + emitente + "' SP --municipio 3550308");
  EXPECT_NE(c5, 0);
  EXPECT_EQ(e5, "Emitente já cadastrado: CNPJ 11222333000181 (código 1).\n");
  auto [c6, s6, e6] = rodar("--criar-emitente 11444777000161 '" + emitente + " E FILIAIS' SP");
  EXPECT_NE(c6, 0);
  EXPECT_EQ(e6, "O nome do emitente tem 68 caracteres; o máximo é 60. Nada foi gravado.\n");
  EXPECT_EQ(contar("select count(*) as n from Emitente"), 1);
  EXPECT_EQ(contar(("select count(*) as n from Emitente where Nome = '" + emitente + "'").c_str()), 1);
}

}  // namespace
}  // namespace vizu
