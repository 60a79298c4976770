// The registry screens offscreen, one table of cases over every registry:
// add, search, change, delete and the refusal to close while a row is being
// edited; then each registry's own checks, the fixed-asset item checks and
// the card operator dialog.
#include "app/registries/UCadastro.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>

#include <cstdlib>

#include "app/AplicacaoTeste.h"
#include "app/data/VIZuEsquema.h"
#include "app/registries/UCadOpCartao.h"
#include "app/registries/UMaterialConsumo.h"
#include "app/shell/UCamposTela.h"

namespace vizu {
namespace {

using teste::BancoDeTeste;
using teste::RoteiroInstalado;

// Drives the registry screens through their buttons and fields against a test database from
// BancoDeTeste, and checks both what the screen shows and what the tables hold. Modal dialogs are
// scripted through RoteiroInstalado. Each test fills respostas with the answers before the click
// that raises the dialogs. TextosPedidos then reads and clears the message texts that were asked,
// so each check sees exactly the dialogs of one step. ContarCadastro and ContarLinhas read the
// tables directly, so a screen that reports success without storing, or stores an extra row, is
// caught.
QVariant Sim() { return QVariant::fromValue(TResultadoModal::Sim); }
QVariant Nao() { return QVariant::fromValue(TResultadoModal::Nao); }
QVariant Ok() { return QVariant::fromValue(TResultadoModal::Ok); }

// Counts the rows of tabela whose coluna equals valor, with valor bound as parameter P0 and the
// table and column names pasted into the SQL. The tests give each row a distinct key value, so a
// count of 1 identifies one row.
int ContarCadastro(TDados& d, const QString& tabela, const QString& coluna, const QVariant& valor) {
  TConsulta q(d, "select count(*) as n from " + tabela + " where " + coluna + "=:P0");
  q.SetParametro(0, valor);
  q.Abrir();
  return q.Inteiro("n");
}

// Counts every row of tabela; the tests use it to show that a change or a refusal adds no row and
// a delete removes one.
int ContarLinhas(TDados& d, const QString& tabela) {
  TConsulta q(d, "select count(*) as n from " + tabela);
  q.Abrir();
  return q.Inteiro("n");
}

// Returns the text of every dialog asked since the last call, in the order asked, and empties the
// record so the next check starts from nothing.
QStringList TextosPedidos(teste::TDialogosRoteiro& r) {
  QStringList t;
  for (const auto& p : r.pedidos) t << p.mensagem.texto;
  r.pedidos.clear();
  return t;
}

// Declared ahead so gtest prints a failing case by its name instead of dumping the bytes of the
// struct.
struct CasoRegistro;
void PrintTo(const CasoRegistro& c, std::ostream* os);

// One registry for the parameterized tests. The first entry of campos is also the key the tests
// count and search by. aoGravar lists, in order, every dialog Confirm raises and the answer to
// give it, and serves both the insert and the change. perguntaExcluir is the text Delete asks each
// time.
struct CasoRegistro {
  const char* nome;
  std::function<std::unique_ptr<TFCadastro>(TDados&)> criar;
  QString tabela;
  std::vector<std::pair<QString, QString>> campos;  // typed on New
  QString pesquisa;
  std::pair<QString, QString> alteracao;  // column and text typed on Change
  QVariant gravadoAlterado;               // the stored value of the change
  std::vector<std::pair<QString, QVariant>> aoGravar;  // what Confirm asks, and the answer
  QString perguntaExcluir;
};

void PrintTo(const CasoRegistro& c, std::ostream* os) { *os << c.nome; }

// Parameterized fixture with no setup of its own: every test builds its own database and screens,
// so cases share nothing.
class RegistroCadastro : public ::testing::TestWithParam<CasoRegistro> {};

// The whole life of one row: insert, change, search, both cancel paths, a refused then an accepted
// delete, and close.
TEST_P(RegistroCadastro, IncluiPesquisaAlteraEExclui) {
  const CasoRegistro& c = GetParam();
  BancoDeTeste banco;
  TDados& d = banco.dados();
  RoteiroInstalado roteiro;
  auto f = c.criar(d);
  // The first typed field is the key: after the insert exactly one row must hold its value.
  const QString colunaBusca = c.campos.front().first;
  const QString valorBusca = c.campos.front().second;
  // The database starts empty, so every later count refers only to rows this test made.
  ASSERT_EQ(ContarLinhas(d, c.tabela), 0);

  f->BtnNovo->click();
  ASSERT_EQ(f->Estado(), TEstadoRegistro::Inserindo);
  for (const auto& [coluna, texto] : c.campos) f->SetTextoCampo(coluna, texto);
  // closing is refused while the row is being added
  roteiro->respostas = {Ok()};
  EXPECT_FALSE(f->close());
  EXPECT_EQ(TextosPedidos(*roteiro), QStringList{f->Definicao().recusaFechar.texto});

  // Answers are queued before Confirm because the dialogs are modal and asked during the click;
  // the expected texts are kept in the same order.
  QStringList esperadas;
  for (const auto& [texto, resposta] : c.aoGravar) {
    esperadas << texto;
    roteiro->respostas.push_back(resposta);
  }
  f->BtnConfirma->click();
  EXPECT_EQ(TextosPedidos(*roteiro), esperadas);
  // After a successful confirm the screen is browsing again, which the Change that follows needs.
  EXPECT_EQ(f->Estado(), TEstadoRegistro::Navegando);
  EXPECT_EQ(ContarCadastro(d, c.tabela, colunaBusca, valorBusca), 1);

  // changed right after its insertion, the row is found by its key
  f->BtnAltera->click();
  ASSERT_EQ(f->Estado(), TEstadoRegistro::Editando);
  f->SetTextoCampo(c.alteracao.first, c.alteracao.second);
  // Confirm raises the same dialogs for a change as for an insert, so the same answers are queued
  // and the same texts are expected.
  for (const auto& [texto, resposta] : c.aoGravar) roteiro->respostas.push_back(resposta);
  f->BtnConfirma->click();
  EXPECT_EQ(TextosPedidos(*roteiro), esperadas);
  // Counted by the stored value, not the typed text: for NCM the typed "18,5" is stored as 18.5,
  // and for TipoOperacao the changed column is the key column itself.
  EXPECT_EQ(ContarCadastro(d, c.tabela, c.alteracao.first, c.gravadoAlterado), 1);
  EXPECT_EQ(ContarLinhas(d, c.tabela), 1) << "a change adds no row";

  // The search text is part of the key, such as ALFA for TRANSPORTES ALFA or VEND for VENDA DE
  // MERCADORIA, and must find the single row.
  f->EdPesquisa->setText(c.pesquisa);
  f->BtnPesquisa->click();
  ASSERT_EQ(f->Grade->rowCount(), 1);
  // The row the search shows must carry the changed value as stored, not only as typed.
  EXPECT_EQ(f->Valor(c.alteracao.first), c.gravadoAlterado);

  // New then Cancel shows the row again
  f->BtnNovo->click();
  f->BtnCancela->click();
  EXPECT_EQ(f->Valor(c.alteracao.first), c.gravadoAlterado);

  // Cancel restores what was shown
  f->BtnAltera->click();
  // X is a value no case stores, so any other text in the field shows that Cancel put the stored
  // value back.
  f->SetTextoCampo(c.alteracao.first, "X");
  f->BtnCancela->click();
  EXPECT_NE(f->TextoCampo(c.alteracao.first), "X");

  // Answering Nao to the delete question must leave the row, and Sim then deletes it. Both
  // attempts ask the same question, hence two copies in the expected list.
  roteiro->respostas = {Nao()};
  f->BtnExclui->click();
  EXPECT_EQ(ContarLinhas(d, c.tabela), 1);
  roteiro->respostas = {Sim()};
  f->BtnExclui->click();
  EXPECT_EQ(TextosPedidos(*roteiro), (QStringList{c.perguntaExcluir, c.perguntaExcluir}));
  EXPECT_EQ(ContarLinhas(d, c.tabela), 0);
  // With no row being edited the form may close. An answer left in the queue would mean a dialog
  // the case expected was never asked.
  EXPECT_TRUE(f->close());
  EXPECT_TRUE(roteiro->respostas.empty());
}

// A new row typed with the case's values and confirmed with its answers.
void Incluir(TFCadastro& f, const CasoRegistro& c, teste::TDialogosRoteiro& roteiro) {
  f.BtnNovo->click();
  for (const auto& [coluna, texto] : c.campos) f.SetTextoCampo(coluna, texto);
  // Only the answers are queued here; callers read the asked texts afterwards if they check them.
  for (const auto& par : c.aoGravar) roteiro.respostas.push_back(par.second);
  f.BtnConfirma->click();
}

// Another program adds a row to the same table between this screen's insert
// and its change: the change still edits the row the insert created.
TEST_P(RegistroCadastro, AlteracaoSegueALinhaQueAInclusaoCriou) {
  const CasoRegistro& c = GetParam();
  BancoDeTeste banco;
  TDados& d = banco.dados();
  RoteiroInstalado roteiro;
  auto f = c.criar(d);
  const QString colunaBusca = c.campos.front().first;
  // Set by the hook, so the test can show that the other program really ran.
  bool inseriu = false;
  // PerderResposta is called with each SQL statement the data layer runs, and this hook acts only
  // on the first insert into the case's table. It starts this same test binary as a second
  // process, which inserts a row keyed 'OUTRA' into the same SQLite file. The hook then returns
  // false.
  d.PerderResposta = [&](const QString& sql) {
    if (inseriu || !sql.startsWith("insert into " + c.tabela, Qt::CaseInsensitive)) return false;
    inseriu = true;
    QProcess outro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets the database file and the statement through the environment, where
    // OutroPrograma.Inserir reads them.
    env.insert("VIZU_OUTRO_ARQUIVO", QString::fromStdString(banco.raiz() + "teste.sqlite3"));
    env.insert("VIZU_OUTRO_SQL", "insert into " + c.tabela + " (" + colunaBusca + ") values ('OUTRA')");
    // Without gtest's sharding variables the child runs the filtered test. Inherited ones could
    // assign that test to another shard, and the child would exit successfully having inserted
    // nothing.
    env.remove("GTEST_SHARD_INDEX");
    env.remove("GTEST_TOTAL_SHARDS");
    outro.setProcessEnvironment(env);
    outro.setProcessChannelMode(QProcess::MergedChannels);
    outro.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OutroPrograma.Inserir"});
    // Blocks until the child ends, for at most 60 s; if it exits non-zero, its merged output goes
    // into the failure message.
    EXPECT_TRUE(outro.waitForFinished(60000));
    EXPECT_EQ(outro.exitCode(), 0) << outro.readAll().toStdString();
    return false;
  };
  Incluir(*f, c, *roteiro);
  // The hook captures locals by reference, so it is removed before anything else runs through the
  // data layer.
  d.PerderResposta = nullptr;
  ASSERT_TRUE(inseriu);
  // Two rows now, this screen's and the other program's, so a change that took the newest row
  // would edit the wrong one.
  ASSERT_EQ(ContarLinhas(d, c.tabela), 2);

  f->BtnAltera->click();
  ASSERT_EQ(f->Estado(), TEstadoRegistro::Editando);
  f->SetTextoCampo(c.alteracao.first, c.alteracao.second);
  for (const auto& par : c.aoGravar) roteiro->respostas.push_back(par.second);
  f->BtnConfirma->click();
  EXPECT_EQ(ContarCadastro(d, c.tabela, c.alteracao.first, c.gravadoAlterado), 1);
  // The other program's row keeps its key, so the change reached only the row the insert created.
  EXPECT_EQ(ContarCadastro(d, c.tabela, colunaBusca, "OUTRA"), 1) << "a linha do outro programa ficou como era";
  EXPECT_EQ(ContarLinhas(d, c.tabela), 2);
  EXPECT_TRUE(roteiro->respostas.empty());
}

// The other program of the test above: this test program started again.
TEST(OutroPrograma, Inserir) {
  // Unset in a normal run, so the test skips itself; only the child started by the test above sets
  // it.
  const char* arquivo = std::getenv("VIZU_OUTRO_ARQUIVO");
  if (arquivo == nullptr) GTEST_SKIP() << "só roda como processo de outro teste";
  {
    // A connection name of its own, so it does not take the default connection of this process.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "vizu-outro-programa");
    db.setDatabaseName(QString::fromUtf8(arquivo));
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    // SQLite's busy timeout makes the insert wait up to 60 s for a lock held by the parent process
    // instead of failing at once.
    ASSERT_TRUE(q.exec("PRAGMA busy_timeout = 60000"));
    ASSERT_TRUE(q.exec(QString::fromUtf8(std::getenv("VIZU_OUTRO_SQL")))) << q.lastError().text().toStdString();
    // finish releases the statement before the connection is closed.
    q.finish();
    db.close();
  }
  // Called only after the block has destroyed the query and the database handle, since Qt's
  // removeDatabase expects no QSqlDatabase or QSqlQuery still using the connection.
  QSqlDatabase::removeDatabase("vizu-outro-programa");
}

// Another window reopens the registry's shared query between its search and
// the pick (here the same registry opened once more, searching another row):
// the row shown, changed and deleted is the one the grid showed and the
// person picked, and the other window's row stays as it was.
TEST_P(RegistroCadastro, EscolhaDaGradeDepoisDeOutraJanelaReabrirAConsulta) {
  const CasoRegistro& c = GetParam();
  BancoDeTeste banco;
  TDados& d = banco.dados();
  RoteiroInstalado roteiro;
  auto f = c.criar(d);
  const QString colunaBusca = c.campos.front().first;
  const QString valorBusca = c.campos.front().second;
  // A key no case uses and no case's search text matches, so the first window's search finds only
  // the case's row.
  const QString outro = "99999999";
  Incluir(*f, c, *roteiro);
  // Stored straight in the table, behind the screens, so only the second window's search shows it.
  TConsulta q(d, "insert into " + c.tabela + " (" + colunaBusca + ") values (:P0)");
  q.SetParametro(0, outro);
  q.Executar();
  f->EdPesquisa->setText(c.pesquisa);
  f->BtnPesquisa->click();
  ASSERT_EQ(f->Grade->rowCount(), 1);
  auto outraJanela = c.criar(d);
  // Run before each pick in the first window, so the pick must not depend on where the shared
  // query was left.
  const auto reabrir = [&] {
    outraJanela->EdPesquisa->setText(outro);
    outraJanela->BtnPesquisa->click();
    ASSERT_EQ(outraJanela->Grade->rowCount(), 1);
  };
  // Reads one column of the other row straight from the table, giving an empty QVariant once that
  // row is gone.
  const auto linhaDoOutro = [&](const QString& coluna) {
    TConsulta l(d, "select " + coluna + " as v from " + c.tabela + " where " + colunaBusca + "=:P0");
    l.SetParametro(0, outro);
    l.Abrir();
    return l.Vazia() ? QVariant() : l.Campo("v");
  };

  reabrir();
  // Row 0 is the only row of the first window's search; EscolherDaGrade loads it into the fields.
  f->Grade->setCurrentCell(0, 0);
  f->EscolherDaGrade();
  EXPECT_EQ(f->TextoCampo(colunaBusca), valorBusca);
  f->BtnAltera->click();
  f->SetTextoCampo(c.alteracao.first, c.alteracao.second);
  for (const auto& par : c.aoGravar) roteiro->respostas.push_back(par.second);
  f->BtnConfirma->click();
  EXPECT_EQ(ContarCadastro(d, c.tabela, c.alteracao.first, c.gravadoAlterado), 1);
  // The other row never had the changed value, so finding it there would mean the change went to
  // the wrong row.
  EXPECT_NE(linhaDoOutro(c.alteracao.first), c.gravadoAlterado) << "a linha da outra janela ficou como era";
  ASSERT_EQ(f->Grade->rowCount(), 1) << "a grade mostra de novo a sua pesquisa";

  // the row as changed (its searched column too, where the change was there)
  const QString agora = c.alteracao.first == colunaBusca ? c.alteracao.second : valorBusca;
  reabrir();
  f->Grade->setCurrentCell(0, 0);
  f->EscolherDaGrade();
  EXPECT_EQ(f->TextoCampo(colunaBusca), agora);
  // One Sim for the delete question.
  roteiro->respostas.push_back(Sim());
  f->BtnExclui->click();
  // Only the picked row is gone; the other window's row stays, and the first grid, whose one row
  // was deleted, shows nothing.
  EXPECT_EQ(ContarCadastro(d, c.tabela, colunaBusca, agora), 0);
  EXPECT_EQ(ContarCadastro(d, c.tabela, colunaBusca, outro), 1);
  EXPECT_EQ(f->Grade->rowCount(), 0);
}

// Builds the factory a case stores, for registries whose constructor takes only the data module;
// the NCM cases write their lambdas out, the manual one to pass true as well.
template <class T>
std::function<std::unique_ptr<TFCadastro>(TDados&)> Criar() {
  return [](TDados& d) { return std::make_unique<T>(d); };
}

// Test names take the case's nome, so a failure reads as
// Tabelas/RegistroCadastro.IncluiPesquisaAlteraEExclui/CFOP and the like.
INSTANTIATE_TEST_SUITE_P(
    Tabelas, RegistroCadastro,
    ::testing::Values(
        CasoRegistro{"Transportador",
                     Criar<TFTransportador>(),
                     "Transp",
                     {{"Nome", "TRANSPORTES ALFA"},
                      {"Endereco", "RUA A, 10"},
                      {"Cidade", "SAO PAULO"},
                      {"UF_T", "SP"},
                      {"CNPJ_T", "11222333000181"},
                      {"IE_T", "110042490114"}},
                     "ALFA",
                     {"Cidade", "CAMPINAS"},
                     "CAMPINAS",
                     {{"Processo finalizado com sucesso", Ok()}},
                     "CONFIRMA EXCLUSÃO"},
        CasoRegistro{"CFOP",
                     Criar<TFCFOP>(),
                     "CADCFOP",
                     {{"Descricao", "VENDA DE MERCADORIA"}, {"CFOP", "5.102"}, {"OBS_FIXA", "ICMS RECOLHIDO"}},
                     "VEND",
                     {"CFOP", "6.102"},
                     "6.102",
                     {{"REGISTRO GRAVADO COM SUCESSO", Ok()}},
                     "CONFIRMA EXCLUSÃO"},
        CasoRegistro{"TipoOperacao",
                     Criar<TFTipoOperacao>(),
                     "tbTipoOperacao",
                     {{"Descricao", "REVENDA"}},
                     "REVE",
                     {"Descricao", "REVENDA A VAREJO"},
                     "REVENDA A VAREJO",
                     {{"Operação Efetuada com sucesso", Ok()}},
                     "Confirma exclusão"},
        CasoRegistro{"Autorizado",
                     Criar<TFAutorizado>(),
                     "autorizaxml",
                     {{"Nome", "JOAO CONTADOR"}, {"Cnpj", "12345678909"}, {"Cargo", "CONTADOR"}},
                     "JOAO",
                     {"Cargo", "AUDITOR"},
                     "AUDITOR",
                     {{"Operação Efetuada com sucesso", Ok()}},
                     "Confirma exclusão"},
        CasoRegistro{"NCM",
                     [](TDados& d) { return std::make_unique<TfrmNCM>(d); },
                     "ibpt",
                     {{"ncm", "22011000"}, {"nacionalfederal", "13,45"}, {"estadual", "18"}, {"municipal", "0"}},
                     "22011000",
                     {"estadual", "18,5"},
                     18.5,
                     {{"Confirma inclusão?", Sim()}},
                     "Confirma a exclusão? "},
        // typed by hand, the NCM row is deleted as well
        CasoRegistro{"NCMManual",
                     [](TDados& d) { return std::make_unique<TfrmNCM>(d, true); },
                     "ibpt",
                     {{"ncm", "87032100"}, {"nacionalfederal", "30"}, {"estadual", "12"}, {"municipal", "0"}},
                     "87032100",
                     {"municipal", "2,75"},
                     2.75,
                     {{"Confirma inclusão?", Sim()}},
                     "Confirma a exclusão? "}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(CadastroProprio, CFOPFormatadoObrigatorioEPesquisaPelaDescricao) {
  BancoDeTeste banco;
  RoteiroInstalado roteiro;
  TFCFOP f(banco.dados());
  f.BtnNovo->click();
  auto* cfop = f.Campo("CFOP");
  // Leaving the field formats the typed digits with a dot after the first one: "6102" becomes
  // "6.102" and "61" becomes "6.1".
  for (const auto& [digitado, gravado] : std::vector<std::pair<QString, QString>>{{"6102", "6.102"}, {"61", "6.1"}}) {
    f.SetTextoCampo("CFOP", digitado);
    // A FocusOut sent directly runs the same handling as the person tabbing out, without the
    // window being shown.
    QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(cfop, &saida);
    EXPECT_EQ(f.TextoCampo("CFOP"), gravado);
  }
  // With an empty CFOP, leaving the field raises one dialog. Confirm then raises another for the
  // missing description and code, so two Ok answers cover both.
  f.SetTextoCampo("CFOP", {});
  roteiro->respostas = {Ok(), Ok()};
  QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(cfop, &saida);
  f.BtnConfirma->click();  // no description either
  EXPECT_EQ(TextosPedidos(*roteiro),
            (QStringList{"Necessário informar o CFOP", "DESCRIÇÃO E CODIGO SÃO OBRIGATÓRIOS"}));
  EXPECT_EQ(f.Estado(), TEstadoRegistro::Inserindo);
  EXPECT_EQ(f.EdPesquisa->maxLength(), 4);
  f.BtnCancela->click();
  // the search looks at the description, not at the code
  f.EdPesquisa->setText("5102");
  f.BtnPesquisa->click();
  // A code that matches no description finds nothing, yet the button raises no dialog; the
  // not-found message comes only when the search field loses focus.
  EXPECT_TRUE(roteiro->pedidos.empty());
  roteiro->respostas = {Ok()};
  QFocusEvent saidaPesquisa(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(f.EdPesquisa, &saidaPesquisa);
  EXPECT_EQ(TextosPedidos(*roteiro), QStringList{"CFOP NÃO LOCALIZADO"});

  // Enter in the grid goes back to the registration tab with that row
  TConsulta(banco.dados(), "insert into CADCFOP (CFOP, Descricao) values ('5.102', 'VENDA A')").Executar();
  TConsulta(banco.dados(), "insert into CADCFOP (CFOP, Descricao) values ('6.102', 'VENDA B')").Executar();
  // Shown and made active, so the key press reaches the grid through the normal focus path.
  f.show();
  QApplication::setActiveWindow(&f);
  // Starting on the other tab, so the switch to tab 0 can only come from the key.
  f.Abas->setCurrentIndex(1);
  f.EdPesquisa->setText("VEND");
  f.BtnPesquisa->click();
  ASSERT_EQ(f.Grade->rowCount(), 2);
  f.Grade->setFocus();
  // Row 1 rather than 0, so the expected 6.102 shows that the current row was loaded and not the
  // first one.
  f.Grade->setCurrentCell(1, 0);
  QTest::keyClick(f.Grade, Qt::Key_Return);
  EXPECT_EQ(f.Abas->currentIndex(), 0);
  EXPECT_EQ(f.TextoCampo("CFOP"), "6.102");
}

TEST(CadastroProprio, NovoDuranteEdicaoSoRecusadoNosRegistrosDePainel) {
  BancoDeTeste banco;
  RoteiroInstalado roteiro;
  TFTipoOperacao tipos(banco.dados());
  TFAutorizado autorizados(banco.dados());
  TFTransportador transportadores(banco.dados());
  // nothing before a search, except carrier 1 of the data module's query
  EXPECT_EQ(tipos.Grade->rowCount(), 0);
  EXPECT_EQ(autorizados.Grade->rowCount(), 0);
  // The search panel starts hidden, and the toggle button shows it.
  EXPECT_TRUE(tipos.PainelPesquisa->isHidden());
  tipos.BtnMostraPesquisa->click();
  EXPECT_FALSE(tipos.PainelPesquisa->isHidden());
  // In the operation-type and authorized registries, a second New while inserting raises one
  // dialog, answered Ok, and Cancel then ends the insert.
  for (TFCadastro* f : std::initializer_list<TFCadastro*>{&tipos, &autorizados}) {
    f->BtnNovo->click();
    roteiro->respostas = {Ok()};
    f->BtnNovo->click();
    EXPECT_EQ(TextosPedidos(*roteiro), QStringList{"O modo de inserir já está ativo"});
    f->BtnCancela->click();
  }
  // The carrier registry takes a second New silently and stays inserting.
  transportadores.BtnNovo->click();
  transportadores.BtnNovo->click();
  EXPECT_TRUE(roteiro->pedidos.empty());
  EXPECT_EQ(transportadores.Estado(), TEstadoRegistro::Inserindo);
}

TEST(CadastroProprio, DocumentoComDigitosErradosNaoEGravado) {
  BancoDeTeste banco;
  TDados& d = banco.dados();
  RoteiroInstalado roteiro;
  // The cases cover a valid 14-digit and a valid 11-digit document, an empty one, the first with
  // its last digit changed, another 14-digit one and an 11-digit one with failing check digits, 13
  // digits, and a letter among 14 characters. The last two get the length-and-digits message
  // rather than the check-digit one.
  const struct {
    const char* documento;
    const char* mensagem;  // "" when the row is stored
  } casos[] = {
      {"11222333000181", ""},
      {"12345678909", ""},
      {"", ""},  // a row may still lack the document
      {"11222333000182", "CNPJ inválido: dígitos verificadores não conferem."},
      {"11444777000100", "CNPJ inválido: dígitos verificadores não conferem."},
      {"12345678900", "CPF inválido: dígitos verificadores não conferem."},
      {"1122233300018", "CNPJ / CPF inválido: use 14 números (CNPJ) ou 11 (CPF)."},
      {"11222333000A81", "CNPJ / CPF inválido: use 14 números (CNPJ) ou 11 (CPF)."},
  };
  const struct {
    const char* nome;
    std::function<std::unique_ptr<TFCadastro>(TDados&)> criar;
    QString tabela, coluna;
    QString sucesso;
  } registros[] = {
      {"Transportador", Criar<TFTransportador>(), "Transp", "CNPJ_T", "Processo finalizado com sucesso"},
      {"Autorizado", Criar<TFAutorizado>(), "autorizaxml", "Cnpj", "Operação Efetuada com sucesso"},
  };
  // A running number gives each case a distinct name, so the count by Nome sees only that case's
  // row even though accepted rows stay in the table.
  int n = 0;
  for (const auto& r : registros) {
    for (const auto& c : casos) {
      SCOPED_TRACE(std::string(r.nome) + " [" + c.documento + "]");
      const QString nome = QString("REGISTRO %1").arg(++n);
      // A fresh screen for each case, so no case inherits the state another left.
      auto f = r.criar(d);
      f->BtnNovo->click();
      f->SetTextoCampo("Nome", nome);
      f->SetTextoCampo(r.coluna, c.documento);
      // One Ok, for either the success message or the refusal.
      roteiro->respostas = {Ok()};
      f->BtnConfirma->click();
      // An empty expected message means the document is valid and the row must be stored.
      const bool aceito = *c.mensagem == '\0';
      EXPECT_EQ(TextosPedidos(*roteiro), QStringList{aceito ? r.sucesso : QString::fromUtf8(c.mensagem)});
      EXPECT_EQ(ContarCadastro(d, r.tabela, "Nome", nome), aceito ? 1 : 0);
      if (!aceito) {
        // still being added, with the document as typed
        EXPECT_EQ(f->Estado(), TEstadoRegistro::Inserindo);
        EXPECT_EQ(f->TextoCampo(r.coluna), QString::fromUtf8(c.documento));
        f->BtnCancela->click();
      }
    }
  }
}

// An NCM code absent from ibpt raises a not-found dialog, and the grid stays empty rather than
// keeping any earlier row.
TEST(CadastroProprio, NCMNaoLocalizadoDeixaAGradeVazia) {
  BancoDeTeste banco;
  RoteiroInstalado roteiro;
  TfrmNCM f(banco.dados());
  roteiro->respostas = {Ok()};
  f.EdPesquisa->setText("99999999");
  f.BtnPesquisa->click();
  EXPECT_EQ(TextosPedidos(*roteiro), QStringList{"NCM não localizado"});
  EXPECT_EQ(f.Grade->rowCount(), 0);
}

// ---- Fixed-asset items ---------------------------------------------------------------------

void PreencherItemValido(TFMaterialConsumo& f) {
  // Fills a new item so that every confirmation check passes; the tests then spoil one field. The
  // combo boxes get a pick by emitting activated with an index, the way a choice from the list
  // arrives. CST_PIS "1", CST_COFINS "001" and CST_IPI "053" end up stored as pis01, cof01 and
  // ipi53.
  f.BtnNovo->click();
  f.SetTextoCampo("CodInterno", "MESA01");
  f.SetTextoCampo("Descricao", "MESA DE ESCRITORIO");
  f.SetTextoCampo("Preco", "1250,90");
  f.SetTextoCampo("Unidade", "UN");
  f.cbCSTIcms->activated(0);  // "00 - ..."
  f.SetTextoCampo("Aliq_ICMS", "18");
  f.SetTextoCampo("NCM", "94033000");
  f.cbModBC->activated(3);
  f.SetTextoCampo("CST_PIS", "1");
  f.SetTextoCampo("CST_COFINS", "001");
  f.SetTextoCampo("CST_IPI", "053");
  f.SetTextoCampo("Aliq_IPI", "0");
  f.cbOrigem->activated(0);
}

TEST(MaterialConsumo, ItemValidoComCentavosECodigosNasColunas) {
  BancoDeTeste banco;
  RoteiroInstalado roteiro;
  TFMaterialConsumo f(banco.dados());
  EXPECT_EQ(f.Grade->rowCount(), 0);
  f.BtnNovo->click();
  // A new item starts with a price of 0,01.
  EXPECT_EQ(f.TextoCampo("Preco"), "0,01");
  // entering a code field prefills "0": typing 1 gives "01"
  f.show();
  QApplication::setActiveWindow(&f);
  f.Campo("CST_IPI")->setFocus();
  QTest::keyClick(f.Campo("CST_IPI"), Qt::Key_1);
  EXPECT_EQ(f.TextoCampo("CST_IPI"), "01");
  // Cancelled so that PreencherItemValido starts from a fresh New.
  f.BtnCancela->click();
  PreencherItemValido(f);
  roteiro->respostas = {Ok()};
  f.BtnConfirma->click();
  EXPECT_EQ(TextosPedidos(*roteiro), QStringList{"REGISTRO GRAVADO COM SEUCESSO"});
  TConsulta q(banco.dados(), "select * from ProdAtivoFixo");
  q.Abrir();
  ASSERT_EQ(q.Quantidade(), 1);
  // The price typed with a decimal comma, 1250,90, is stored as the number 1250.90.
  EXPECT_DOUBLE_EQ(q.Real("Preco"), 1250.90);
  EXPECT_EQ(q.Texto("CST_ICMS"), "CST00");
  EXPECT_EQ(q.Texto("ModBC_ICMS"), "3");
  EXPECT_EQ(q.Texto("OrigemP"), "0");
  // Each code is stored with its prefix and two digits: 1 becomes pis01, 001 becomes cof01 and 053
  // becomes ipi53.
  EXPECT_EQ(q.Texto("CST_PIS"), "pis01");
  EXPECT_EQ(q.Texto("CST_COFINS"), "cof01");
  EXPECT_EQ(q.Texto("CST_IPI"), "ipi53");
}

TEST(MaterialConsumo, ChecagensDaConfirmacao) {
  struct Caso {
    QString coluna, texto, mensagem, foco;
  };
  // Each case spoils one field of an otherwise valid item. The accepted price of 0 must stay last,
  // because it stores MESA01 and every earlier case expects no such row.
  const std::vector<Caso> casos = {
      {"CodInterno", "", "REJEIÇÃO - MOTIVO:\rNecessário informar o código", "CodInterno"},
      {"NCM", "", "REJEIÇÃO - MOTIVO:\rNCM INVÁLIDO", "NCM"},
      {"Descricao", "", "REJEIÇÃO - MOTIVO:\rDESCRIÇÃO DO PRODUTO INVÁLIDA", "Descricao"},
      {"Unidade", "U", "REJEIÇÃO - MOTIVO:\rUNIDADE INVÁLIDA", "Unidade"},
      {"Preco", "-1", "REJEIÇÃO - MOTIVO:\rPREÇO UNITÁRIO INDEVIDO", "Preco"},
      {"Preco", "", "REJEIÇÃO - MOTIVO:\rPREÇO UNITÁRIO INDEVIDO", "Preco"},
      {"CST_ICMS", "CST", "REJEIÇÃO - MOTIVO:\rCST DO ICMS INVÁLIDO", "CST_ICMS"},
      {"Aliq_ICMS", "", "REJEIÇÃO - MOTIVO:\rPERCENTUAL DO ICMS INVÁLIDO", "Aliq_ICMS"},
      {"CST_IPI", "", "REJEIÇÃO - MOTIVO:\rCST DO IPI INVÁLIDO", "CST_IPI"},
      {"CST_IPI", "123", "REJEIÇÃO - MOTIVO:\rCST DO IPI INVÁLIDO", "CST_IPI"},
      {"Aliq_IPI", "", "REJEIÇÃO - MOTIVO:\rPERCENTUAL DO IPI INVÁLIDO", "Aliq_IPI"},
      {"CST_PIS", "123", "REJEIÇÃO - MOTIVO:\rCST DO PIS INVÁLIDO", "CST_PIS"},
      {"OrigemP", "", "Necessário informar a origem do produto", ""},
      {"ModBC_ICMS", "", "REJEIÇÃO - MOTIVO:\rMODALIDADE B. CÁLCULO ICMS INVÁLIDA", "ModBC_ICMS"},
      {"ModBC_ICMS", "4", "REJEIÇÃO - MOTIVO:\rMODALIDADE B. CÁLCULO ICMS INVÁLIDA", "ModBC_ICMS"},
      {"Preco", "0", "", ""},  // a price of 0 is accepted
  };
  BancoDeTeste banco;
  RoteiroInstalado roteiro;
  TFMaterialConsumo f(banco.dados());
  f.show();
  QApplication::setActiveWindow(&f);
  // The same form is reused, so each refusal is followed by Cancel before PreencherItemValido
  // starts a new insert.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.coluna.toStdString() + "=" + c.texto.toStdString());
    PreencherItemValido(f);
    f.SetTextoCampo(c.coluna, c.texto);
    roteiro->respostas = {Ok()};
    f.BtnConfirma->click();
    const QStringList pedidos = TextosPedidos(*roteiro);
    // Exactly one dialog per confirm, which shows the first failing check stops the rest.
    ASSERT_EQ(pedidos.size(), 1);
    if (c.mensagem.isEmpty()) {
      EXPECT_EQ(pedidos.front(), "REGISTRO GRAVADO COM SEUCESSO");
      EXPECT_EQ(ContarCadastro(banco.dados(), "ProdAtivoFixo", "CodInterno", "MESA01"), 1);
      continue;
    }
    EXPECT_EQ(pedidos.front(), c.mensagem);
    EXPECT_EQ(f.Estado(), TEstadoRegistro::Inserindo);
    // The origin case names no field to focus, so only its message and state are checked.
    if (!c.foco.isEmpty()) {
      EXPECT_EQ(QApplication::focusWidget(), f.Campo(c.foco));
    }
    EXPECT_EQ(ContarCadastro(banco.dados(), "ProdAtivoFixo", "CodInterno", "MESA01"), 0);
    f.BtnCancela->click();
  }
}

// The tax fields start from "0" when the focus moves in from another field;
// the window activated again, or a list closing, is no entry: what was typed
// stays, and is saved.
TEST(MaterialConsumo, TaxaDigitadaFicaAoVoltarParaAJanela) {
  struct Caso {
    const char* coluna;
    const char* digitado;
    const char* mostrado;
  };
  // Each shown text follows the "0" a field gets on a tab entry: "1" shows "01", and "7,6" shows
  // "07,6".
  const Caso casos[] = {{"CST_PIS", "1", "01"},     {"Aliq_PIS", "1,65", "01,65"}, {"CST_COFINS", "1", "01"},
                        {"Aliq_CONFINS", "7,6", "07,6"}, {"CST_IPI", "53", "053"},    {"Aliq_IPI", "5", "05"}};
  BancoDeTeste banco;
  RoteiroInstalado roteiro;
  // A second top-level window, so the form can lose activation and get it back.
  QWidget outra;
  outra.show();
  TFMaterialConsumo f(banco.dados());
  f.show();
  // Lets the windows appear before activation is set and checked.
  QCoreApplication::processEvents();
  QApplication::setActiveWindow(&f);
  ASSERT_EQ(QApplication::activeWindow(), &f);
  PreencherItemValido(f);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.coluna);
    QWidget* campo = f.Campo(c.coluna);
    // TabFocusReason counts as entering the field, which prefills "0"; processEvents delivers the
    // focus change before any key is typed.
    campo->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(campo, c.digitado);
    EXPECT_EQ(f.TextoCampo(c.coluna), c.mostrado);
    // Another window looked at, and back: the focus comes back to the field.
    QApplication::setActiveWindow(&outra);
    QApplication::setActiveWindow(&f);
    EXPECT_EQ(QApplication::focusWidget(), campo);
    EXPECT_EQ(f.TextoCampo(c.coluna), c.mostrado);
    // A FocusIn with PopupFocusReason, as when a list closes, must not reset the field.
    QFocusEvent lista(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(campo, &lista);
    EXPECT_EQ(f.TextoCampo(c.coluna), c.mostrado);
  }
  // Entering by a click starts from "0" again.
  f.Campo("Aliq_ICMS")->setFocus(Qt::TabFocusReason);
  QFocusEvent clique(QEvent::FocusIn, Qt::MouseFocusReason);
  // A FocusIn with MouseFocusReason counts as an entry, so the typed 053 is replaced by "0".
  QApplication::sendEvent(f.Campo("CST_IPI"), &clique);
  EXPECT_EQ(f.TextoCampo("CST_IPI"), "0");
  // Retyped so the item stays valid for the save.
  f.SetTextoCampo("CST_IPI", "053");
  roteiro->respostas = {Ok()};
  f.BtnConfirma->click();
  EXPECT_EQ(TextosPedidos(*roteiro), QStringList{"REGISTRO GRAVADO COM SEUCESSO"});
  TConsulta q(banco.dados(), "select * from ProdAtivoFixo");
  q.Abrir();
  ASSERT_EQ(q.Quantidade(), 1);
  EXPECT_EQ(q.Texto("CST_PIS"), "pis01");
  // The shown "01,65" is stored as 1.65 and "07,6" as 7.6: the leading zero and the decimal comma
  // do not change the number.
  EXPECT_DOUBLE_EQ(q.Real("Aliq_PIS"), 1.65);
  EXPECT_EQ(q.Texto("CST_COFINS"), "cof01");
  EXPECT_DOUBLE_EQ(q.Real("Aliq_CONFINS"), 7.6);
  EXPECT_EQ(q.Texto("CST_IPI"), "ipi53");
  EXPECT_DOUBLE_EQ(q.Real("Aliq_IPI"), 5);
}

// A stored text longer than what the field lets a person type is shown and
// saved again whole; typing in it adds nothing past the limit.
// Every text of a carrier, typed key by key, stops at its column; placed
// whole with the longest text the note's field takes (a carrier's name,
// address and city take 60 there), it is stored and read back whole where
// the column holds it, or refused naming the field with nothing stored.
TEST(CadastroTextos, TransportadorGuardaComoMostraOuRecusaPeloNome) {
  BancoDeTeste banco;
  TDados& d = banco.dados();
  RoteiroInstalado roteiro;
  const struct {
    const char* coluna;
    const char* rotulo;
    int nota;  // what the note's field takes
  } casos[] = {
      {"Nome", "NOME", 60},       {"Endereco", "ENDEREÇO / NÚMERO", 60}, {"Complemento", "COMPLEMENTO", 60},
      {"Cidade", "CIDADE", 60},   {"UF_T", "UF", 2},                     {"IE_T", "IE", 14},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.coluna);
    // The column's width as LarguraDaColuna reports it; everything below compares against it, so
    // it must be positive.
    const int largura = LarguraDaColuna(u"Transp", QString::fromLatin1(c.coluna));
    ASSERT_GT(largura, 0);
    TFTransportador f(d);
    f.show();
    QApplication::setActiveWindow(&f);
    f.BtnNovo->click();
    auto* campo = static_cast<QLineEdit*>(f.Campo(c.coluna));
    campo->setFocus();
    // Three keys past the width, so the field must stop at exactly largura characters.
    QTest::keyClicks(campo, QString(largura + 3, QChar(u'W')));
    EXPECT_EQ(campo->text(), QString(largura, QChar(u'W')));

    const QString nome = QString("TRANSPORTADORA %1").arg(++n);
    // With n from 1 to 6 the text is one digit, a space and nota − 2 copies of É, so exactly nota
    // characters long. For Nome with n 1 that is "1 " plus 58 É, 60 in all. The number keeps each
    // text distinct.
    const QString texto = QString("%1 ").arg(n) + QString(c.nota - 2, QChar(u'É'));
    // When the column under test is Nome the text itself is the name; otherwise a numbered name is
    // set so the stored row can be found.
    if (QLatin1StringView(c.coluna) != QLatin1StringView("Nome")) f.SetTextoCampo("Nome", nome);
    f.SetTextoCampo(c.coluna, texto);
    const QString chave = QLatin1StringView(c.coluna) == QLatin1StringView("Nome") ? texto : nome;
    const int antes = ContarLinhas(d, "Transp");
    roteiro->respostas = {Ok()};
    f.BtnConfirma->click();
    // The text fits when nota is not above the width, and is then read back unchanged. Otherwise
    // the refusal names the trimmed label, nota as the length and the width as the maximum. Focus
    // returns to the field, the text stays, and no row is added.
    if (c.nota <= largura) {
      EXPECT_EQ(TextosPedidos(*roteiro), QStringList{"Processo finalizado com sucesso"});
      TConsulta q(d, QString("select %1 as t from Transp where Nome=:P0").arg(c.coluna));
      q.SetParametro(0, chave);
      q.Abrir();
      ASSERT_EQ(q.Quantidade(), 1);
      EXPECT_EQ(q.Texto("t"), texto);
    } else {
      EXPECT_EQ(TextosPedidos(*roteiro),
                QStringList{QString("Campo \"%1\": o texto tem %2 caracteres e cabem no máximo %3.\rNada foi "
                                    "gravado.")
                                .arg(QString::fromUtf8(c.rotulo).trimmed())
                                .arg(c.nota)
                                .arg(largura)});
      EXPECT_EQ(f.Estado(), TEstadoRegistro::Inserindo);
      EXPECT_EQ(f.focusWidget(), campo);
      EXPECT_EQ(f.TextoCampo(c.coluna), texto);
      EXPECT_EQ(ContarLinhas(d, "Transp"), antes);
      f.BtnCancela->click();
    }
    // Cleared so the next case's TextosPedidos holds only its own dialog.
    roteiro->pedidos.clear();
  }
}

TEST(MaterialConsumo, TextoGuardadoMaiorQueOLimiteFicaInteiro) {
  BancoDeTeste banco;
  RoteiroInstalado roteiro;
  // 474 characters ending in " FIM", so losing any part of the tail shows in the comparison.
  const QString longo = QString(470, 'I') + " FIM";
  {
    // Stored straight in the table, so the text can exceed what the form's field lets a person
    // type.
    TConsulta q(banco.dados(), "insert into ProdAtivoFixo (CodInterno, Descricao, Preco, Unidade, CST_ICMS, Aliq_ICMS, "
                               "NCM, ModBC_ICMS, CST_IPI, Aliq_IPI, OrigemP, infAdProd) values ('MESA01', "
                               "'MESA', 10, 'UN', 'CST00', 18, '94033000', '3', 'ipi53', 0, '0', :P0)");
    q.SetParametro(0, longo);
    q.Executar();
  }
  TFMaterialConsumo f(banco.dados());
  f.show();
  QApplication::setActiveWindow(&f);
  f.EdPesquisa->setText("MESA");
  f.BtnPesquisa->click();
  // Picks the single row the search finds.
  f.EscolherDaGrade();
  EXPECT_EQ(f.TextoCampo("infAdProd"), longo);
  f.BtnAltera->click();
  auto* memo = static_cast<QPlainTextEdit*>(f.Campo("infAdProd"));
  memo->setFocus();
  // The cursor at the end, so the X would be appended; the field must refuse it and keep the text
  // whole.
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, "X");
  EXPECT_EQ(f.TextoCampo("infAdProd"), longo);
  roteiro->respostas = {Ok()};
  f.BtnConfirma->click();
  EXPECT_EQ(TextosPedidos(*roteiro), QStringList{"REGISTRO GRAVADO COM SEUCESSO"});
  TConsulta q(banco.dados(), "select infAdProd from ProdAtivoFixo");
  q.Abrir();
  // The save writes the long text back unchanged.
  EXPECT_EQ(q.Texto("infAdProd"), longo);
}

// Every number field of the registries built on the pattern (the NCM rates,
// the fixed-asset item's price and rates), typed key by key with each text a
// person may write: the field keeps what was typed and the row stores what it
// shows as the sale screens read it, or the person is told which field holds
// what is not a number and nothing is stored.
TEST(CadastroNumeros, DigitadosGravadosComoMostradosOuRecusadosPeloNome) {
  struct Campo {
    const char* registro;
    const char* coluna;
    const char* rotulo;
    bool zero = false;         // entering the field starts it from "0"
    const char* negativo = nullptr;  // the registry's own words for a negative
  };
  // NCM rates have no negative message of their own and no "0" prefill; the item's PIS, COFINS and
  // IPI rates are prefilled with "0" on entry.
  const Campo campos[] = {
      {"ibpt", "nacionalfederal", "% IMPOSTOS FEDERAIS"},
      {"ibpt", "estadual", "% IMPOSTOS ESTADUAIS"},
      {"ibpt", "municipal", "% IMPOSTOS MUNICIPAIS"},
      {"ProdAtivoFixo", "Preco", "R$ Unitário", false, "REJEIÇÃO - MOTIVO:\rPREÇO UNITÁRIO INDEVIDO"},
      {"ProdAtivoFixo", "Aliq_ICMS", "% ICMS"},
      {"ProdAtivoFixo", "Aliq_PIS", "% PIS", true},
      {"ProdAtivoFixo", "Aliq_CONFINS", "% COFINS", true},
      {"ProdAtivoFixo", "Aliq_IPI", "% IPI", true},
  };
  BancoDeTeste banco;
  TDados& d = banco.dados();
  RoteiroInstalado roteiro;
  TfrmNCM ncm(d);
  TFMaterialConsumo item(d);
  for (const Campo& c : campos) {
    // The NCM registry is the one on table ibpt; every other field belongs to the item form.
    const bool eNCM = QString(c.registro) == "ibpt";
    // Cast so both branches have the base type; the reference then serves either form.
    TFCadastro& f = eNCM ? static_cast<TFCadastro&>(ncm) : item;
    f.show();
    QApplication::setActiveWindow(&f);
    // ValoresDigitados gives the texts to type, each with the number it must store, or with none
    // when it must be refused.
    for (const teste::TValorDigitado& x : teste::ValoresDigitados()) {
      SCOPED_TRACE(std::string(c.coluna) + " <- " + x.digitado);
      if (eNCM) {
        f.BtnNovo->click();
        // The NCM rates start at 0, so only the field under test can fail.
        for (const char* col : {"nacionalfederal", "estadual", "municipal"}) f.SetTextoCampo(col, "0");
        f.SetTextoCampo("ncm", "22011000");
      } else {
        PreencherItemValido(item);
      }
      auto* campo = static_cast<QLineEdit*>(f.Campo(c.coluna));
      campo->setFocus(Qt::TabFocusReason);
      QCoreApplication::processEvents();
      // Fields without the prefill are selected whole so typing replaces their text; prefilled
      // fields keep their "0" and the typed text follows it.
      if (!c.zero) campo->selectAll();
      QTest::keyClicks(campo, x.digitado);
      // For example, "1,5" typed in Aliq_PIS shows "01,5", while in Preco it shows "1,5".
      const QString mostrado = (c.zero ? "0" : "") + QString::fromUtf8(x.digitado);
      EXPECT_EQ(campo->text(), mostrado);
      if (x.valor) {
        // NCM asks for confirmation before saving and is answered Sim; the item reports success
        // and is answered Ok.
        roteiro->respostas = {eNCM ? Sim() : Ok()};
        f.BtnConfirma->click();
        EXPECT_EQ(TextosPedidos(*roteiro),
                  QStringList{eNCM ? "Confirma inclusão?" : "REGISTRO GRAVADO COM SEUCESSO"});
        TConsulta q(d, QString("select %1 from %2").arg(c.coluna, c.registro));
        q.Abrir();
        ASSERT_EQ(q.Quantidade(), 1);
        // The stored number must equal the expected value. The row is then deleted so the next
        // text starts from an empty table.
        EXPECT_DOUBLE_EQ(q.Real(c.coluna), x.valor->ToDouble());
        TConsulta(d, QString("delete from %1").arg(c.registro)).Executar();
        continue;
      }
      roteiro->respostas = {Ok()};
      f.BtnConfirma->click();
      const QStringList pedidos = TextosPedidos(*roteiro);
      ASSERT_EQ(pedidos.size(), 1);
      // Only the price has its own message for -1; every other refusal starts by naming the label
      // and quoting the text as shown.
      if (c.negativo != nullptr && QString(x.digitado) == "-1") {
        EXPECT_EQ(pedidos[0], QString::fromUtf8(c.negativo));
      } else {
        EXPECT_TRUE(pedidos[0].startsWith("Campo \"" + QString::fromUtf8(c.rotulo) + "\": '" + mostrado + "'"))
            << pedidos[0].toStdString();
      }
      EXPECT_EQ(ContarLinhas(d, c.registro), 0);
      EXPECT_EQ(f.Estado(), TEstadoRegistro::Inserindo);
      // The refused field gets the focus back, and the form stays inserting with nothing stored.
      EXPECT_EQ(QApplication::focusWidget(), campo);
      f.BtnCancela->click();
    }
    // Hidden before the other registry is shown, so only one form is visible and active at a time.
    f.hide();
  }
}

// Each registry's row, changed and confirmed without touching a field, is
// stored as it was: the decimals shown are read back as the same numbers.
TEST(CadastroNumeros, LinhaConfirmadaSemMudancaFicaComoEra) {
  BancoDeTeste banco;
  TDados& d = banco.dados();
  RoteiroInstalado roteiro;
  // One row per table, stored straight, with decimals such as 1500.25 and 17.5 that the forms must
  // show and read back as the same numbers.
  TConsulta(d, "insert into Transp (Nome, Endereco, Cidade, UF_T, CNPJ_T, IE_T) values ('TRANSPORTES ALFA', "
               "'RUA A, 10', 'SAO PAULO', 'SP', '11222333000181', '110042490114')").Executar();
  TConsulta(d, "insert into CADCFOP (CFOP, Descricao, OBS_FIXA) values ('5.102', 'VENDA', 'ICMS RECOLHIDO')").Executar();
  TConsulta(d, "insert into tbTipoOperacao (Descricao) values ('REVENDA')").Executar();
  TConsulta(d, "insert into autorizaxml (Nome, Cnpj, Cargo) values ('JOAO', '12345678909', 'CONTADOR')").Executar();
  TConsulta(d, "insert into ibpt (ncm, nacionalfederal, importadosfederal, estadual, municipal) values "
               "('22011000', 1500.25, 2.5, 18.5, 0)").Executar();
  TConsulta(d, "insert into ProdAtivoFixo (CodInterno, Descricao, Preco, Unidade, CST_ICMS, Aliq_ICMS, NCM, "
               "ModBC_ICMS, CST_PIS, Aliq_PIS, CST_COFINS, Aliq_CONFINS, CST_IPI, Aliq_IPI, OrigemP, cEnqIPI) values "
               "('MESA01', 'MESA', 1500.25, 'UN', 'CST00', 17.5, '94033000', '3', 'pis01', 1.65, 'cof01', 7.6, "
               "'ipi53', 0, '0', '999')").Executar();
  struct Caso {
    const char* tabela;
    std::function<std::unique_ptr<TFCadastro>(TDados&)> criar;
    QString pesquisa;
    QVariant resposta;  // what Confirm asks, answered
  };
  const Caso casos[] = {
      {"Transp", Criar<TFTransportador>(), "ALFA", Ok()},
      {"CADCFOP", Criar<TFCFOP>(), "VEND", Ok()},
      {"tbTipoOperacao", Criar<TFTipoOperacao>(), "REVE", Ok()},
      {"autorizaxml", Criar<TFAutorizado>(), "JOAO", Ok()},
      {"ibpt", Criar<TfrmNCM>(), "22011000", Sim()},
      {"ProdAtivoFixo", Criar<TFMaterialConsumo>(), "MESA", Ok()},
  };
  // Every column of the table's only row, as text, keyed by the column names the schema lists;
  // comparing two such maps reveals any column the save changed.
  auto linha = [&d](const char* tabela) {
    TConsulta q(d, QString("select * from %1").arg(tabela));
    q.Abrir();
    QVariantMap m;
    for (const TColuna& c : AcharTabela(QString::fromLatin1(tabela))->colunas) {
      m.insert(c.nome, q.Campo(c.nome).toString());
    }
    return m;
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tabela);
    const QVariantMap antes = linha(c.tabela);
    auto f = c.criar(d);
    f->EdPesquisa->setText(c.pesquisa);
    f->BtnPesquisa->click();
    // Cleared so that, if Confirmar fails, the printed dialogs are only the ones it raised.
    roteiro->pedidos.clear();
    f->EscolherDaGrade();
    f->BtnAltera->click();
    roteiro->respostas = {c.resposta};
    // Confirmar is called directly to get its result; the one queued answer covers the dialog each
    // registry raises when saving.
    EXPECT_TRUE(f->Confirmar()) << TextosPedidos(*roteiro).join('|').toStdString();
    EXPECT_EQ(linha(c.tabela), antes);
    EXPECT_TRUE(roteiro->respostas.empty());
  }
}

TEST(MaterialConsumo, CodigoDoisDigitos) {
  // Leading zeros are dropped down to two digits: "1" and "001" give "01", and "053" gives "53".
  // Three significant digits stay as "123", and empty stays empty.
  const std::vector<std::pair<QString, QString>> casos = {
      {"1", "01"}, {"01", "01"}, {"001", "01"}, {"053", "53"}, {"99", "99"}, {"123", "123"}, {"", ""}};
  for (const auto& [digitado, codigo] : casos) EXPECT_EQ(TFMaterialConsumo::CodigoDoisDigitos(digitado), codigo);
}

// ---- Card operators ------------------------------------------------------------------------

// Three operators, in the order their names sort.
void TresOperadoras(TDados& d) {
  // The same CNPJ for all three, only the names differ; they sort in insertion order, so row 1 of
  // the full list is BETA CARTOES.
  for (const char* nome : {"ALFA PAGAMENTOS", "BETA CARTOES", "GAMA ADQUIRENCIA"}) {
    TConsulta q(d, "insert into Credenciadora (nome, cnpj) values (:P0, '11222333000181')");
    q.SetParametro(0, nome);
    q.Executar();
  }
}

TEST(CadOpCartao, AlteraAOperadoraEscolhidaENadaSemEscolha) {
  BancoDeTeste banco;
  TDados& d = banco.dados();
  TresOperadoras(d);
  RoteiroInstalado roteiro;
  TfrmCadOpCartao f(d);
  EXPECT_EQ(f.Grade->rowCount(), 0);  // the shared query is closed after start-up
  // With the search field untouched, Pesquisar lists all three operators.
  f.Pesquisar();
  ASSERT_EQ(f.Grade->rowCount(), 3);

  // without a choice nothing is stored; an empty field is refused
  f.edtCnpj->setText("99888777000166");
  f.edtNome->setText("DELTA");
  // With nothing chosen, Confirm stores nothing and asks nothing: the next check expects just one
  // dialog, the one about the empty name.
  f.BtnConfirma->click();
  EXPECT_EQ(ContarCadastro(d, "Credenciadora", "nome", "DELTA"), 0);
  f.edtNome->clear();
  roteiro->respostas = {Ok()};
  f.BtnConfirma->click();
  EXPECT_EQ(TextosPedidos(*roteiro), QStringList{"Campos de preenchimento obrigatórios"});

  // Row 1 is BETA CARTOES; Escolher copies it into the fields.
  f.Grade->setCurrentCell(1, 0);
  f.Escolher();
  EXPECT_EQ(f.edtNome->text(), "BETA CARTOES");
  // the list's cursor moves before the confirmation: the chosen one changes
  f.Grade->setCurrentCell(0, 0);
  f.edtNome->setText("BETA PAGAMENTOS");
  roteiro->respostas = {Ok()};
  f.BtnConfirma->click();
  EXPECT_EQ(TextosPedidos(*roteiro), QStringList{"Processo finalizado com sucesso"});
  EXPECT_EQ(ContarCadastro(d, "Credenciadora", "nome", "BETA PAGAMENTOS"), 1);
  // ALFA, where the grid cursor ended, is untouched.
  EXPECT_EQ(ContarCadastro(d, "Credenciadora", "nome", "ALFA PAGAMENTOS"), 1);
  // After a save the fields are cleared and nothing stays chosen.
  EXPECT_TRUE(f.edtNome->text().isEmpty());
  EXPECT_FALSE(f.Escolhido().isValid());
}

// The operator's CNPJ is checked as the other registries check theirs: with
// wrong digits nothing changes and the typed text stays for correction.
TEST(CadOpCartao, CnpjComDigitosErradosNaoEGravado) {
  BancoDeTeste banco;
  TDados& d = banco.dados();
  TConsulta(d, "insert into Credenciadora (nome, cnpj) values ('ALFA PAGAMENTOS', '11222333000181')").Executar();
  RoteiroInstalado roteiro;
  const struct {
    const char* cnpj;
    const char* mensagem;  // "" when the change is stored
  } casos[] = {
      {"11222333000182", "CNPJ inválido: dígitos verificadores não conferem."},
      {"11444777000100", "CNPJ inválido: dígitos verificadores não conferem."},
      {"1122233300018", "CNPJ / CPF inválido: use 14 números (CNPJ) ou 11 (CPF)."},
      {"11444777000161", ""},
  };
  // The accepted change must stay last: it replaces the stored CNPJ, and every earlier case
  // expects 11222333000181 still there.
  TfrmCadOpCartao f(d);
  f.show();
  QApplication::setActiveWindow(&f);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cnpj);
    // Searched and chosen again each round, since a refusal keeps the choice but a save clears it.
    f.Pesquisar();
    ASSERT_EQ(f.Grade->rowCount(), 1);
    f.Grade->setCurrentCell(0, 0);
    f.Escolher();
    f.edtCnpj->setText(c.cnpj);
    // Focus is on the button first, so the focus check shows the refusal moved it back to the CNPJ
    // field.
    f.BtnConfirma->setFocus();
    roteiro->respostas = {Ok()};
    f.BtnConfirma->click();
    const bool aceito = *c.mensagem == '\0';
    EXPECT_EQ(TextosPedidos(*roteiro),
              QStringList{aceito ? QString("Processo finalizado com sucesso") : QString::fromUtf8(c.mensagem)});
    EXPECT_EQ(ContarCadastro(d, "Credenciadora", "cnpj", c.cnpj), aceito ? 1 : 0);
    EXPECT_EQ(ContarCadastro(d, "Credenciadora", "cnpj", "11222333000181"), aceito ? 0 : 1);
    if (!aceito) {
      EXPECT_EQ(f.edtCnpj->text(), c.cnpj);
      EXPECT_EQ(QApplication::focusWidget(), f.edtCnpj);
      EXPECT_TRUE(f.Escolhido().isValid());
    }
  }
}

// Another window reopens the operators' shared query (the card data dialog
// of a sale screen, here another copy of this dialog) between the search and
// the pick: the operator picked and changed is the one the list showed.
TEST(CadOpCartao, EscolhaDepoisDeOutraJanelaReabrirAConsulta) {
  BancoDeTeste banco;
  TDados& d = banco.dados();
  TresOperadoras(d);
  RoteiroInstalado roteiro;
  TfrmCadOpCartao f(d);
  f.Pesquisar();
  ASSERT_EQ(f.Grade->rowCount(), 3);
  // Its search for GAMA runs between this dialog's search and its pick.
  TfrmCadOpCartao outra(d);
  outra.edtPesquisa->setText("GAMA");
  outra.Pesquisar();
  f.Grade->setCurrentCell(1, 0);
  f.Escolher();
  EXPECT_EQ(f.edtNome->text(), "BETA CARTOES");
  f.edtNome->setText("BETA PAGAMENTOS");
  roteiro->respostas = {Ok()};
  f.BtnConfirma->click();
  EXPECT_EQ(ContarCadastro(d, "Credenciadora", "nome", "BETA PAGAMENTOS"), 1);
  // GAMA, the other dialog's row, keeps its name.
  EXPECT_EQ(ContarCadastro(d, "Credenciadora", "nome", "GAMA ADQUIRENCIA"), 1);
}

// The item registry picked after another window (the fixed-asset sale
// screen's item search, here the registry opened once more) reopened the
// shared item query: the item shown, changed and deleted is the one picked.
TEST(MaterialConsumo, EscolhaDepoisDeOutraJanelaReabrirAConsulta) {
  BancoDeTeste banco;
  TDados& d = banco.dados();
  RoteiroInstalado roteiro;
  // The first item is saved through the form and a second one stored straight in the table; the
  // search for MESA finds only the first.
  TFMaterialConsumo f(d);
  PreencherItemValido(f);
  roteiro->respostas = {Ok()};
  f.BtnConfirma->click();
  TConsulta(d, "insert into ProdAtivoFixo (CodInterno, Descricao, Preco) values ('CAD01', 'CADEIRA', 90)").Executar();
  f.EdPesquisa->setText("MESA");
  f.BtnPesquisa->click();
  ASSERT_EQ(f.Grade->rowCount(), 1);
  TFMaterialConsumo outra(d);
  // The second form's search for CADEIRA runs before each pick in the first form.
  const auto reabrir = [&] {
    outra.EdPesquisa->setText("CADEIRA");
    outra.BtnPesquisa->click();
  };
  reabrir();
  f.Grade->setCurrentCell(0, 0);
  f.EscolherDaGrade();
  EXPECT_EQ(f.TextoCampo("Descricao"), "MESA DE ESCRITORIO");
  f.BtnAltera->click();
  f.SetTextoCampo("Unidade", "PC");
  roteiro->respostas = {Ok()};
  f.BtnConfirma->click();
  // The change lands on MESA, and CADEIRA keeps its data.
  EXPECT_EQ(ContarCadastro(d, "ProdAtivoFixo", "Unidade", "PC"), 1);
  EXPECT_EQ(ContarCadastro(d, "ProdAtivoFixo", "Descricao", "CADEIRA"), 1);
  reabrir();
  f.Grade->setCurrentCell(0, 0);
  f.EscolherDaGrade();
  roteiro->respostas = {Sim()};
  f.BtnExclui->click();
  // After the second pick, the delete removes only MESA.
  EXPECT_EQ(ContarCadastro(d, "ProdAtivoFixo", "Descricao", "MESA DE ESCRITORIO"), 0);
  EXPECT_EQ(ContarCadastro(d, "ProdAtivoFixo", "Descricao", "CADEIRA"), 1);
}

}  // namespace
}  // namespace vizu
