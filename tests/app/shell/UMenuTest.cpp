// The start-up's pieces: the update check, the main window (issuer choice,
// status bar, XML folders, gates, screens by name, exit, sales report), the
// login, and the README's run command.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QApplication>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <vector>

#include "app/AplicacaoTeste.h"
#include "app/shell/UAcesso.h"
#include "app/data/UDados.h"
#include "app/shell/UMenu.h"
#include "app/data/UPrimeiroUso.h"
#include "app/shell/UVerificaVersao.h"
#include "danfe/VIZuRelatorio.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu::teste {
namespace {

// Wraps a modal result in a QVariant, the form the scripted dialog service takes its queued
// answers in (roteiro->respostas).
QVariant MenuResp(TResultadoModal r) { return QVariant::fromValue(r); }

// Overwrites the file with the given bytes. The ASSERT only ends this helper on failure, so
// callers carry on after a failed open.
void MenuGravar(const QString& arquivo, const QByteArray& conteudo) {
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(conteudo);
}

// Builds a program image: a fixed header, 5000 filler bytes, the marker "@(#)VIZU-VERSAO "
// followed by the version, then three NUL bytes. VersaoExecutavel is expected to read the version
// that follows the marker.
QByteArray MenuPrograma(const char* versao) {
  return QByteArray("\x7f" "ELF....") + QByteArray(5000, 'x') + "@(#)VIZU-VERSAO " + versao + QByteArray(3, '\0');
}

void MenuChecksum(const QString& arquivo, bool certo) {
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray soma = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
  // The ternary always yields a digit different from the current one, so a wrong checksum is
  // guaranteed even when the digest starts with '0'.
  if (!certo) soma[0] = soma[0] == '0' ? '1' : '0';
  MenuGravar(arquivo + ".sha256", soma + "  vizu\n");
}

// Gathers the text of every message the dialog service was asked to show, in the order asked.
// Tests compare this list to whole expected texts.
QStringList MenuTextos(const TDialogosRoteiro& r) {
  QStringList t;
  for (const TPedidoFeito& p : r.pedidos) t << p.mensagem.texto;
  return t;
}

// ---- Update check ---------------------------------------------------------------------------

TEST(MenuVersao, AtualizaSoComVersaoMaiorEChecksumCerto) {
  // Installs the scripted dialog service for the whole test. Each message consumes one queued
  // answer and is recorded in pedidos.
  RoteiroInstalado roteiro;
  QTemporaryDir pasta;
  const QString local = pasta.filePath("vizu"), servidor = pasta.filePath("servidor-vizu");
  MenuGravar(local, MenuPrograma("4.0.1.9"));
  struct Caso {
    const char* versaoServidor;
    bool checksumCerto;
    TResultadoAtualizacao esperado;
  };
  for (const Caso& c : {Caso{"4.0.1.10", true, TResultadoAtualizacao::Atualizar},
                        Caso{"4.0.1.10", false, TResultadoAtualizacao::ChecksumInvalido},
                        Caso{"4.0.1.9", true, TResultadoAtualizacao::EmDia},
                        Caso{"4.0.0.99", true, TResultadoAtualizacao::EmDia}}) {
    MenuGravar(servidor, MenuPrograma(c.versaoServidor));
    // The checksum file is written after the program, so it is computed over the bytes of this
    // case.
    MenuChecksum(servidor, c.checksumCerto);
    QStringList iniciados, avisos;
    // One Ok is queued for the single message of the invalid-checksum case. The other cases show
    // no message, so the answer stays unused.
    roteiro->respostas = {MenuResp(TResultadoModal::Ok)};
    roteiro->pedidos.clear();
    // The arguments are the local path, the server path and the copier path; then a notice
    // callback receiving (old, new) versions, and a starter callback. The starter returns true
    // here, as if the copier always launched.
    const auto r = VerificarAtualizacao(
        {local, servidor, pasta.filePath("CopyAppTavro")},
        [&](const QString& l, const QString& s) { avisos << l + ">" + s; },
        [&](const QString& p) {
          iniciados << p;
          return true;
        });
    EXPECT_EQ(r, c.esperado) << c.versaoServidor;
    const bool atualiza = c.esperado == TResultadoAtualizacao::Atualizar;
    // Only an update starts the copier, and only once; a bad checksum stops before anything is
    // launched.
    EXPECT_EQ(iniciados, atualiza ? QStringList{pasta.filePath("CopyAppTavro")} : QStringList{});
    EXPECT_EQ(avisos, atualiza ? QStringList{QString("4.0.1.9>") + c.versaoServidor} : QStringList{});
    // Exactly one message in the bad-checksum case, none otherwise.
    EXPECT_EQ(roteiro->pedidos.size(), c.esperado == TResultadoAtualizacao::ChecksumInvalido ? 1u : 0u);
  }
  // A copy without any version counts as 1.0.0.0; a missing local copy is told.
  MenuGravar(servidor, "sem versao");
  // The server file now has no marker, and its version falls back to 1.0.0.0.
  EXPECT_EQ(VersaoExecutavel(servidor), "1.0.0.0");
  roteiro->pedidos.clear();
  // A missing local file gives SemVerificacao and one message, even with no notice callback and no
  // copier path.
  EXPECT_EQ(VerificarAtualizacao({pasta.filePath("nao-existe"), servidor, {}}, {}, [](const QString&) { return true; }),
            TResultadoAtualizacao::SemVerificacao);
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  EXPECT_TRUE(roteiro->pedidos[0].mensagem.texto.startsWith("O arquivo local não foi encontrado."));
}

// ---- Main window ----------------------------------------------------------------------------

class MenuPrincipal : public ::testing::Test {
 protected:
  // A second issuer of São Paulo beside the test database's own.
  TNovoEmitente CriarOutroEmitente() {
    // The CNPJ 11444777000161 makes a second issuer in São Paulo; its rows let tests check that
    // queries filter by issuer.
    TNovoEmitente outro;
    outro.cnpj = "11444777000161";
    outro.nome = "OUTRA EMPRESA";
    outro.uf = "SP";
    CriarEmitente(banco.dados(), outro);
    return outro;
  }
  // Runs before each test. It writes the default configuration under the database root and fixes
  // the date at 15 January 2024, which yields "Janeiro2024" and "202401" below.
  void SetUp() override {
    CriarConfiguracaoPadrao(banco.raiz());
    opcoes.raiz = banco.raiz();
    opcoes.hoje = [] { return QDate(2024, 1, 15); };
    // Replaces running a dialog. It records the dialog's objectName, fills the login with the
    // first user and senha, fills the period dialog with periodoInicio/periodoFim and confirms it.
    // Any other dialog is rejected without being shown.
    opcoes.executarModal = [this](QDialog& d) {
      modais << d.objectName();
      if (auto* acesso = dynamic_cast<TFAcesso*>(&d)) {
        acesso->EscolherUsuario(0);
        acesso->Edit2->setText(senha);
        acesso->Confirmar();
        // The dialog's own result is returned, so a refused password comes back as rejected.
        return acesso->result();
      }
      if (auto* periodo = dynamic_cast<TFrmPeriodo*>(&d)) {
        periodo->dtDataInicial->setDate(periodoInicio);
        periodo->dtDataFinal->setDate(periodoFim);
        periodo->Image1Click();
        return periodo->result();
      }
      return static_cast<int>(QDialog::Rejected);
    };
  }

  // Each menu is bound to the test database right after construction, before any test touches its
  // grid.
  std::unique_ptr<TFMenu> NovoMenu() {
    auto menu = std::make_unique<TFMenu>(opcoes);
    menu->DefinirDados(banco.dados());
    return menu;
  }

  // Binds the values to :P0, :P1, … by position, so the list order must match the parameter
  // numbers in the SQL.
  void Executar(const QString& sql, const QVariantList& valores) {
    TConsulta q(banco.dados(), sql);
    for (int i = 0; i < valores.size(); ++i) q.SetParametro(i, valores[i]);
    q.Executar();
  }

  // roteiro is declared first, so it is built first and destroyed last; it outlives the database
  // and any menu created during the test.
  RoteiroInstalado roteiro;
  BancoDeTeste banco;
  TOpcoesMenu opcoes;
  QStringList modais;
  // "123" is the password of the test user MARIA, as the login tests confirm.
  QString senha = "123";
  // January 2024 is the default report period; RelatorioDeVendasPorCfop changes it to test an
  // empty period.
  QDate periodoInicio{2024, 1, 1}, periodoFim{2024, 1, 31};
};

// Each gesture gets a fresh menu, so modais and the selection start clean every time.
TEST_F(MenuPrincipal, EnterOuDuploCliqueNaGradeEscolheOEmitente) {
  enum Gesto { DuploClique, Enter, Return };
  for (Gesto gesto : {DuploClique, Enter, Return}) {
    auto menu = NovoMenu();
    menu->show();
    QApplication::setActiveWindow(menu.get());
    ASSERT_EQ(menu->DBGrid2->rowCount(), 1);
    menu->DBGrid2->setFocus();
    if (gesto == DuploClique) {
      // The window must be exposed before visualItemRect gives a usable point to click.
      ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
      ASSERT_TRUE(menu->DBGrid2->isVisible());
      const QPoint ponto = menu->DBGrid2->visualItemRect(menu->DBGrid2->item(0, 0)).center();
      // The first click of a double click arrives on its own, as from a real mouse.
      QTest::mouseClick(menu->DBGrid2->viewport(), Qt::LeftButton, {}, ponto);
      QTest::mouseDClick(menu->DBGrid2->viewport(), Qt::LeftButton, {}, ponto);
    } else {
      // Column 1 shows that Enter and Return choose the issuer from any cell, not only the first.
      menu->DBGrid2->setCurrentCell(0, 1);
      QTest::keyClick(menu->DBGrid2, gesto == Enter ? Qt::Key_Enter : Qt::Key_Return);
    }
    // Each gesture runs exactly one login and no other dialog.
    EXPECT_EQ(modais, QStringList{"TFAcesso"}) << gesto;
    EXPECT_EQ(menu->Label6->text(), QString::number(banco.emitente)) << gesto;
    EXPECT_EQ(menu->mCnpj, BancoDeTeste::kCnpj);
    // Panel1 is hidden once an issuer is chosen.
    EXPECT_FALSE(menu->Panel1->isVisible());
    modais.clear();
  }
}

// Environment "2" is the test one and "1" production; each has its own status text and XML root
// folder.
TEST_F(MenuPrincipal, SelecionarEmitentePublicaStatusEPastasDoAmbiente) {
  struct Caso {
    const char* ambiente;
    const char* painel;
    const char* raizXml;
  };
  for (const Caso& c : {Caso{"2", "Ambiente :  (2) - TESTE", "XML_NfeTeste"},
                        Caso{"1", "Ambiente :  (1) - PRODUÇÃO", "XML_NFeTavro"}}) {
    // The update has no WHERE clause, so every issuer row gets the environment of the case.
    Executar("update Emitente set Ambiente=:P0", {QString(c.ambiente)});
    auto menu = NovoMenu();
    EXPECT_EQ(menu->Edit2->text(), "Janeiro2024");
    // The select button stays disabled until a grid row is clicked.
    EXPECT_FALSE(menu->bitbtn1->isEnabled());
    menu->ClicarEmitente(0);
    ASSERT_TRUE(menu->bitbtn1->isEnabled());
    EXPECT_EQ(menu->mCnpj, BancoDeTeste::kCnpj);
    menu->bitbtn1->click();

    EXPECT_EQ(modais, QStringList{"TFAcesso"});
    modais.clear();
    EXPECT_EQ(menu->Label6->text(), QString::number(banco.emitente));
    EXPECT_EQ(menu->Label7->text(), BancoDeTeste::kCnpj);
    EXPECT_EQ(menu->Label9->text(), c.ambiente);
    EXPECT_EQ(menu->mMesAno, "202401");
    EXPECT_EQ(menu->Paineis[1]->text(), "Emitente :  EMPRESA TESTE LTDA");
    EXPECT_EQ(menu->Paineis[2]->text(), QString("CNPJ :  ") + BancoDeTeste::kCnpj);
    EXPECT_EQ(menu->Paineis[3]->text(), c.painel);
    // Month folder example: root + "XML_NfeTeste/" + CNPJ + "/NFe/202401". Selecting the issuer
    // must have created it.
    const QString mes = QString::fromStdString(banco.raiz()) + c.raizXml + "/" + BancoDeTeste::kCnpj + "/NFe/202401";
    EXPECT_TRUE(QDir(mes).exists()) << mes.toStdString();
    // GetEnderecoXML returns the same path with a trailing slash.
    EXPECT_EQ(menu->GetEnderecoXML(), mes + "/");
    EXPECT_FALSE(menu->Panel1->isVisibleTo(menu.get()));
    EXPECT_TRUE(menu->sv->isVisibleTo(menu.get())) << "a successful login opens the side bar";
  }
}

// The test database starts with the service unreachable: its municipality
// table came from the carried list, and the failed refresh is told in the
// status bar, not in a box, in a panel of its own that leaves the date,
// issuer and environment panels in sight.
TEST_F(MenuPrincipal, AtualizacaoDosMunicipiosQueFalhouNaBarraDeStatus) {
  // The test database holds 5570 municipality rows taken from the carried list.
  EXPECT_EQ(banco.dados().QCodMunicipio.Quantidade(), 5570);
  auto menu = NovoMenu();
  EXPECT_TRUE(menu->AvisoStatus->isVisibleTo(menu.get()));
  EXPECT_TRUE(menu->AvisoStatus->text().startsWith(QString::fromUtf8(TDados::kAvisoMunicipiosNaoAtualizados)))
      << menu->AvisoStatus->text().toStdString();
  // The warning lives in its own widget; the status bar's temporary message stays empty.
  EXPECT_TRUE(menu->statusBar()->currentMessage().isEmpty());
  // Panels 0 to 3 stay visible beside the warning.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(menu->Paineis[i]->isVisibleTo(menu.get())) << i;
  EXPECT_TRUE(modais.isEmpty()) << modais.join(' ').toStdString();
}

// Gates on screens: nothing without an issuer; the no-issuer login blocks service screens; screens
// open by name.
TEST_F(MenuPrincipal, PortoesDasTelas) {
  auto menu = NovoMenu();
  auto* info = menu->findChild<QPushButton*>("SpeedButton21");
  auto* status = menu->findChild<QPushButton*>("SpeedButton6");
  // Both buttons are found by object name, so renaming them breaks this test.
  ASSERT_TRUE(info && status);

  // No issuer chosen: gated entries do nothing, silently.
  info->click();
  // A gated entry shows no message and opens no window before any issuer is chosen.
  EXPECT_TRUE(roteiro->pedidos.empty());
  EXPECT_TRUE(menu->Mdi->subWindowList().isEmpty());

  // The no-issuer path still logs in; gate N then refuses the service screens.
  menu->SpeedButton20->click();
  EXPECT_EQ(modais, QStringList{"TFAcesso"});
  EXPECT_EQ(menu->Label6->text(), "0");
  EXPECT_TRUE(menu->CheckBox1->isChecked());
  // One Ok is queued for the refusal message of the status screen.
  roteiro->respostas = {MenuResp(TResultadoModal::Ok)};
  status->click();
  EXPECT_EQ(MenuTextos(*roteiro), QStringList{"Operação não permitida.\nFeche o sistema e tente novamente."});

  // Screens by name: one that exists opens once; one not yet built says so.
  info->click();
  // A second click reuses the open screen, so the MDI area still holds one subwindow.
  info->click();
  ASSERT_EQ(menu->Mdi->subWindowList().size(), 1);
  EXPECT_EQ(menu->Mdi->subWindowList()[0]->widget()->objectName(), "TFVersao");
  // Closing frees it; the next opening makes a new one.
  QPointer<QWidget> versao(menu->Mdi->subWindowList()[0]->widget());
  versao->close();
  // Deletion is deferred, so the queued DeferredDelete events are flushed first. The QPointer
  // becoming null proves that closing the screen deletes it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(versao.isNull());
  info->click();
  ASSERT_EQ(menu->Mdi->subWindowList().size(), 1);
  roteiro->pedidos.clear();
  roteiro->respostas = {MenuResp(TResultadoModal::Ok)};
  // An unknown name returns nullptr and shows one message that names the screen.
  EXPECT_EQ(menu->AbrirTela("TFNaoExiste"), nullptr);
  EXPECT_EQ(MenuTextos(*roteiro), QStringList{"A tela TFNaoExiste não está disponível nesta versão."});
}

TEST_F(MenuPrincipal, CadaTelaDosMenusAbre) {
  auto menu = NovoMenu();
  menu->ClicarEmitente(0);
  menu->bitbtn1->click();
  // Every screen the side bar and the menus name, by its form name; the
  // modal ones run through the test's modal runner.
  const char* const nomes[] = {"TFControleEmissaoNFe", "TFStatus", "TFEmitente", "TFProdutos", "TFTransportador",
                               "TFAlteraNFE", "TFCFOP", "TfrmNCM", "TFParametros", "TFEnviaXml", "TFAutorizado",
                               "TFMaterialConsumo", "TFConfiguraEmail", "TfrmCadNCM", "TfrmConfiguracoes",
                               "TfrmNumeroSerie", "TfrmCadOpCartao", "TFReimprime"};
  // Forty Ok answers cover any messages the screens might show while opening.
  roteiro->respostas.assign(40, MenuResp(TResultadoModal::Ok));
  for (const char* nome : nomes) {
    SCOPED_TRACE(nome);
    roteiro->pedidos.clear();
    modais.clear();
    QWidget* tela = menu->AbrirTela(nome);
    // A screen that is not yet built would say "não está disponível", and none of the listed ones
    // may.
    EXPECT_FALSE(MenuTextos(*roteiro).join('|').contains("não está disponível"));
    // A screen counts as opened if it returns a widget or runs a modal dialog through the runner.
    EXPECT_TRUE(tela != nullptr || !modais.isEmpty());
  }
}

// Builds 12 rows in order: this issuer at this station gets 1(0) 2(1) 3(100), at another station 4
// 5 6, then the other issuer 7 8 9 and 10 11 12. Note 13 is added with Enviada=1.
TEST_F(MenuPrincipal, SaidaDevolveSoAsNotasNuncaEnviadasDestaEstacaoEEmitente) {
  const TNovoEmitente outro = CriarOutroEmitente();
  int numero = 0;
  for (const QString& cnpj : {QString(BancoDeTeste::kCnpj), outro.cnpj}) {
    for (const QString& estacao : {EstacaoAtual(), QString("OUTRAESTACAO")}) {
      for (int status : {0, 1, 100}) {
        Executar("insert into VendaNfe (numNota, Status, CnpjEmitente, Estacao, ambiente, chaveNfe) values "
                 "(:P0,:P1,:P2,:P3,'2','X')",
                 {++numero, status, cnpj, estacao});
      }
    }
  }
  // A note of this workstation sent with its answer unknown: the authority
  // may hold it.
  Executar("insert into VendaNfe (numNota, Status, CnpjEmitente, Estacao, ambiente, chaveNfe, Enviada) values "
           "(13, 1, :P0, :P1, '2', 'X', 1)",
           {QString(BancoDeTeste::kCnpj), EstacaoAtual()});
  // The menu selects the issuer the test database already had, at row 0.
  auto menu = NovoMenu();
  menu->ClicarEmitente(0);
  roteiro->respostas = {MenuResp(TResultadoModal::Ok)};  // the login names note 13
  // Selection runs the login through executarModal; the queued Ok answers the pending-note message
  // it shows.
  menu->SelecionarEmitente();

  // Saying No keeps everything.
  roteiro->respostas = {MenuResp(TResultadoModal::Ok), MenuResp(TResultadoModal::Nao)};
  menu->Sair();
  TConsulta q(banco.dados(), "select numNota, Status, CnpjEmitente, Estacao from VendaNfe");
  q.Abrir();
  // All 13 rows are still present after the refusal.
  EXPECT_EQ(q.Quantidade(), 13);

  roteiro->respostas = {MenuResp(TResultadoModal::Ok), MenuResp(TResultadoModal::Sim)};
  // Sim confirms the exit and leads to the cleanup checked below.
  menu->Sair();
  // The note that stays pending is named.
  EXPECT_EQ(MenuTextos(*roteiro).mid(3),
            (QStringList{"Antes de fechar, verifique se não tem nota em digitação para ser reenviada!\n\nNota(s) "
                         "enviada(s) por este computador ainda sem a resposta da SEFAZ:\nNF-e nº 000000013 - R$ "
                         "0,00: 1\nElas serão consultadas na SEFAZ quando o programa for aberto de novo.",
                         "CONFIRMA SAÍDA DO SISTEMA"}));
  // The exit is requested only once, on the Sim.
  EXPECT_EQ(roteiro->saidasPedidas, 1);
  // Rows are never deleted: this workstation's notes of this issuer never
  // sent (1, 2) become taken numbers again, without their key, for its next
  // notes; everything else is as it was.
  TConsulta d(banco.dados(), "select numNota, Status, chaveNfe from VendaNfe order by numNota");
  d.Abrir();
  std::map<int, int> status;
  std::set<int> semChave;
  // Maps each number to its status and collects the numbers whose key became null.
  for (d.Primeiro(); !d.Eof(); d.Proximo()) {
    status[d.Inteiro("numNota")] = d.Inteiro("Status");
    if (d.Campo("chaveNfe").isNull()) semChave.insert(d.Inteiro("numNota"));
  }
  // Only note 2 changed status (1 to 0). Note 1 was already 0; 5, 8 and 11 keep 1 because of their
  // station or issuer, and 13 keeps 1 because it was sent.
  EXPECT_EQ(status, (std::map<int, int>{{1, 0}, {2, 0}, {3, 100}, {4, 0}, {5, 1}, {6, 100}, {7, 0}, {8, 1},
                                        {9, 100}, {10, 0}, {11, 1}, {12, 100}, {13, 1}}));
  // Only notes 1 and 2 lost their key; note 13 keeps its key.
  EXPECT_EQ(semChave, (std::set<int>{1, 2}));
}

// Sales report grouped by CFOP, rendered to PDF and read back as text.
TEST_F(MenuPrincipal, RelatorioDeVendasPorCfop) {
  Executar("update Emitente set Endereco='RUA A', Numero='10', Fone='1133334444'", {});
  const TNovoEmitente outro = CriarOutroEmitente();
  const QString meu = BancoDeTeste::kCnpj;
  struct Nota {
    int numero;
    QString cnpj;
    int status;
    QDateTime emissao;
  };
  for (const Nota& n : {Nota{1, meu, 100, QDateTime(QDate(2024, 1, 5), QTime(10, 0))},
                        Nota{2, meu, 100, QDateTime(QDate(2024, 1, 31), QTime(18, 30))},  // last day, afternoon
                        Nota{3, meu, 1, QDateTime(QDate(2024, 1, 6), QTime(9, 0))},       // not authorised
                        Nota{4, meu, 100, QDateTime(QDate(2024, 2, 1), QTime(0, 0))},     // after the period
                        Nota{1, outro.cnpj, 100, QDateTime(QDate(2024, 1, 5), QTime(10, 0))}}) {
    // Note 1 exists for both issuers, so items must be matched by number and issuer together.
    Executar("insert into VendaNfe (numNota, Status, CnpjEmitente, ambiente, dtEmissao) values (:P0,:P1,:P2,'2',:P3)",
             {n.numero, n.status, n.cnpj, n.emissao});
  }
  struct Item {
    int nota;
    QString cnpj, descricao, cfop;
    int qtde;
    double total;
  };
  // Expected sums: CFOP 5.102 has CANETA 2+3=5 units totalling 10+17.5=27.50, at 27.50/5=5.50
  // each. CFOP 6.102 has CADERNO 20.00, for a grand total of 47.50.
  for (const Item& i : {Item{1, meu, "CANETA AZUL", "5.102", 2, 10.0}, Item{2, meu, "CANETA AZUL", "5.102", 3, 17.5},
                        Item{2, meu, "CADERNO", "6.102", 1, 20.0}, Item{3, meu, "LAPIS", "5.102", 9, 9.0},
                        Item{4, meu, "BORRACHA", "5.102", 1, 1.0}, Item{1, outro.cnpj, "ESTOJO", "5.102", 1, 99.0},
                        Item{1, meu, "AMOSTRA", "5.910", 1, 5.0}}) {
    Executar("insert into ItensVendaNfe (NumeroNota, EmitenteNota, AmbienteNota, Descricao, cfop, Qtde, TotalItems) "
             "values (:P0,:P1,'2',:P2,:P3,:P4,:P5)",
             {i.nota, i.cnpj, i.descricao, i.cfop, i.qtde, i.total});
  }
  QTemporaryDir pasta;
  const QString pdf = pasta.filePath("vendas.pdf");
  // The report is written to a PDF file instead of being shown.
  opcoes.visualizarRelatorio = [&](const relatorio::TTrabalhoRelatorio& t) { t.GravarPDF(pdf.toStdString()); };
  auto menu = NovoMenu();
  menu->ClicarEmitente(0);
  // Login and issuer come from the fixture runner; RelatorioVendas then gets January 2024 from the
  // period dialog.
  menu->SelecionarEmitente();
  menu->RelatorioVendas();
  EXPECT_EQ(menu->medataIRelacaoNota->text(), "01/01/2024");
  EXPECT_EQ(menu->medataFRelacaoNota->text(), "31/01/2024");

  QProcess p;
  // Needs the pdftotext tool on PATH. -layout keeps each row's columns on one line, and "-" sends
  // the text to standard output.
  p.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(30000));
  // simplified() collapses the layout spacing, so "CANETA AZUL 5 27,50 5,50" matches with single
  // spaces.
  const QString texto = QString::fromUtf8(p.readAllStandardOutput()).simplified();
  for (const char* esperado : {"RELAÇÃO DE NOTAS FISCAIS DE VENDA", "PERÍODO : 01/01/2024 a 31/01/2024",
                               "RUA A,10", "CFOP - 5.102", "CANETA AZUL 5 27,50 5,50", "CFOP - 6.102",
                               "CADERNO 1 20,00 20,00", "TOTAL GRUPO 27,50", "TOTAL GERAL 47,50"}) {
    EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
  }
  // LAPIS is on an unauthorised note, BORRACHA falls after the period, and ESTOJO belongs to the
  // other issuer. AMOSTRA, with CFOP 5.910, is also left out.
  for (const char* ausente : {"LAPIS", "BORRACHA", "ESTOJO", "AMOSTRA"}) {
    EXPECT_FALSE(texto.contains(ausente)) << ausente;
  }

  // A period without authorised notes.
  periodoInicio = periodoFim = QDate(2023, 5, 1);
  roteiro->respostas = {MenuResp(TResultadoModal::Ok)};
  roteiro->pedidos.clear();
  menu->RelatorioVendas();
  EXPECT_EQ(MenuTextos(*roteiro), QStringList{"Sem movimento"});

  // The final date before the initial one keeps the dialog open.
  std::unique_ptr<TFrmPeriodo> periodo(NovoPeriodoRelatorio(*menu));
  periodo->dtDataInicial->setDate(QDate(2024, 2, 1));
  periodo->dtDataFinal->setDate(QDate(2024, 1, 1));
  EXPECT_EQ(menu->medataIRelacaoNota->text(), "01/02/2024");
  roteiro->respostas = {MenuResp(TResultadoModal::Ok)};
  roteiro->pedidos.clear();
  // A final date before the initial one returns false, shows one message and leaves result() at 0,
  // so the dialog would stay open.
  EXPECT_FALSE(periodo->Image1Click());
  EXPECT_EQ(MenuTextos(*roteiro), QStringList{"A Data inicial não pode ser maior que a Final"});
  EXPECT_EQ(periodo->result(), 0);
}

// The status window follows the component's status. Later statuses past CC-e keep the last text,
// and stIdle hides it without clearing the text.
TEST_F(MenuPrincipal, JanelaDeStatusDoComponente) {
  auto menu = NovoMenu();
  struct Caso {
    TStatusVIZuNFe status;
    bool visivel;
    const char* texto;
  };
  for (const Caso& c : {Caso{stNFeConsulta, true, "Consultando NFe..."},
                        Caso{stNFeCCe, true, "Enviando Carta de Correção..."},
                        Caso{stDistDFeInt, true, "Enviando Carta de Correção..."},  // later statuses change nothing
                        Caso{stIdle, false, "Enviando Carta de Correção..."}}) {
    menu->VIZuNFe().SetStatus(c.status);
    // frmStatus exists once a status has been set.
    ASSERT_NE(menu->frmStatus, nullptr);
    EXPECT_EQ(menu->frmStatus->isVisible(), c.visivel) << static_cast<int>(c.status);
    EXPECT_EQ(menu->frmStatus->lblStatus->text(), QString::fromUtf8(c.texto));
  }
}

// ---- Login ----------------------------------------------------------------------------------

TEST_F(MenuPrincipal, LoginConfereSenhaELimitaTentativas) {
  // An inactive user (Situacao '1') is added so the test can check it stays off the list.
  Executar("insert into Usuarios (nome, senha, Situacao) values ('INATIVO', 'x', '1')", {});
  TFAcesso acesso(banco.dados());
  ASSERT_EQ(acesso.DBL1->count(), 1) << "a user with Situacao 1 is not listed";
  EXPECT_EQ(acesso.DBL1->itemText(0), "MARIA");

  roteiro->respostas = {MenuResp(TResultadoModal::Ok)};
  // Confirming with no user chosen shows "USUÁRIO DESCONHECIDO".
  acesso.Confirmar();
  EXPECT_EQ(MenuTextos(*roteiro), QStringList{"USUÁRIO DESCONHECIDO"});

  acesso.EscolherUsuario(0);
  EXPECT_EQ(acesso.Edit1->text(), "MARIA");
  EXPECT_EQ(acesso.Edit2->maxLength(), 6);
  // No field may show the stored password hash.
  for (QLineEdit* e : acesso.findChildren<QLineEdit*>()) EXPECT_FALSE(e->text().contains("pbkdf2"));

  roteiro->pedidos.clear();
  // kMaxTentativas-1 wrong tries: each shows one message, and none requests the exit.
  for (int i = 1; i < TFAcesso::kMaxTentativas; ++i) {
    roteiro->respostas = {MenuResp(TResultadoModal::Ok)};
    acesso.Edit2->setText("124");
    acesso.Confirmar();
  }
  EXPECT_EQ(roteiro->pedidos.size(), static_cast<size_t>(TFAcesso::kMaxTentativas - 1));
  EXPECT_EQ(MenuTextos(*roteiro).value(0), QString::fromUtf8("SENHA NÃO CONFERE"));
  EXPECT_EQ(roteiro->saidasPedidas, 0);

  // The right password still works before the limit...
  acesso.Edit2->setText("123");
  acesso.Confirmar();
  EXPECT_EQ(acesso.result(), QDialog::Accepted);
  EXPECT_EQ(acesso.UsuarioLogado(), 1);
  EXPECT_EQ(banco.dados().QUsuarios.Texto("nome"), "MARIA");

  // ...and one more wrong one ends the program; nothing is accepted after it.
  TFAcesso outro(banco.dados());
  outro.EscolherUsuario(0);
  // Reaching kMaxTentativas wrong tries requests the exit once, rejects the dialog and disables
  // BitBtn1; a right password afterwards logs nobody in.
  for (int i = 0; i < TFAcesso::kMaxTentativas; ++i) {
    roteiro->respostas = {MenuResp(TResultadoModal::Ok)};
    outro.Edit2->setText("999");
    outro.Confirmar();
  }
  EXPECT_EQ(roteiro->saidasPedidas, 1);
  EXPECT_EQ(outro.result(), QDialog::Rejected);
  EXPECT_FALSE(outro.BitBtn1->isEnabled());
  outro.Edit2->setText("123");
  outro.Confirmar();
  EXPECT_EQ(outro.UsuarioLogado(), 0);
}

// The issuer and the user are taken by the key of the row picked: another
// window reopens the shared issuer or users query between the pick and the
// confirmation (a sale screen opens the issuer query on one issuer), and the
// issuer selected and the user logged in are still the ones picked.
TEST_F(MenuPrincipal, EmitenteEUsuarioEscolhidosPelaChaveDepoisDeOutraJanelaReabrirAConsulta) {
  const TNovoEmitente outro = CriarOutroEmitente();
  auto menu = NovoMenu();
  ASSERT_EQ(menu->DBGrid2->rowCount(), 2);
  // The grid order is not fixed, so the row showing the second issuer's name is looked up.
  const int linha = menu->DBGrid2->item(0, 0)->text() == outro.nome ? 0 : 1;
  menu->ClicarEmitente(linha);
  TConsulta& e = banco.dados().QEmitente;
  // Reopens the shared issuer query on the test database's own issuer, as a sale screen would.
  e.SetSQL("Select * from emitente with (noLock) where codigo=:P0");
  e.SetParametro(0, banco.emitente);
  e.Abrir();
  menu->SelecionarEmitente();
  // The selection still uses the issuer picked, and the shared query is moved back onto that
  // issuer's row.
  EXPECT_EQ(menu->Label7->text(), outro.cnpj);
  EXPECT_NE(menu->Label6->text(), QString::number(banco.emitente));
  EXPECT_EQ(e.Texto("Cnpj"), outro.cnpj);

  const int joao = CriarUsuario(banco.dados(), "JOAO", "456");
  TFAcesso acesso(banco.dados());
  const int indice = acesso.DBL1->findText("JOAO");
  ASSERT_GE(indice, 0);
  acesso.EscolherUsuario(indice);
  TConsulta& u = banco.dados().QUsuarios;
  // Reorders the users query between the pick and the confirmation.
  u.SetSQL("Select * from Usuarios order by nome desc");
  u.Abrir();
  acesso.Edit2->setText("456");
  acesso.Confirmar();
  EXPECT_EQ(acesso.result(), QDialog::Accepted);
  EXPECT_EQ(acesso.UsuarioLogado(), joao);
  // The login still takes JOAO and leaves the shared query on his row.
  EXPECT_EQ(u.Texto("nome"), "JOAO");
}

// The login as a person does it: the user from the list, the password
// typed and one Enter. The only field shown is the password's, under its
// label; a wrong password is refused at the same Enter.
TEST_F(MenuPrincipal, LoginComUmEnterNaSenha) {
  TFAcesso acesso(banco.dados());
  acesso.show();
  QApplication::setActiveWindow(&acesso);
  QList<QLineEdit*> visiveis;
  for (QLineEdit* e : acesso.findChildren<QLineEdit*>())
    if (e->isVisible()) visiveis << e;
  // The password field is the only visible line edit.
  EXPECT_EQ(visiveis, QList<QLineEdit*>{acesso.Edit2});
  acesso.EscolherUsuario(0);
  // Choosing a user moves focus to the password, so the typing that follows lands there.
  ASSERT_TRUE(acesso.Edit2->hasFocus());

  roteiro->respostas = {MenuResp(TResultadoModal::Ok)};
  QTest::keyClicks(acesso.Edit2, "124");
  // The wrong password is refused at this Return with one message, and the dialog stays up.
  QTest::keyClick(acesso.Edit2, Qt::Key_Return);
  EXPECT_EQ(MenuTextos(*roteiro), QStringList{QString::fromUtf8("SENHA NÃO CONFERE")});
  EXPECT_TRUE(acesso.isVisible());

  acesso.EscolherUsuario(0);
  QTest::keyClicks(acesso.Edit2, "123");
  QTest::keyClick(acesso.Edit2, Qt::Key_Return);
  EXPECT_EQ(acesso.result(), QDialog::Accepted);
  EXPECT_FALSE(acesso.isVisible());
  EXPECT_EQ(acesso.UsuarioLogado(), 1);
  // Only the wrong password's message was recorded; the right one shows none.
  EXPECT_EQ(roteiro->pedidos.size(), 1u);
}

// No key sequence, including Escape or F4, ends the program or closes the login.
TEST_F(MenuPrincipal, LoginNaoTerminaPorNenhumaSequenciaDeTeclas) {
  const std::vector<std::vector<Qt::Key>> sequencias = {
      {Qt::Key_Return, Qt::Key_Return, Qt::Key_Space},
      {Qt::Key_Enter, Qt::Key_Enter, Qt::Key_Enter, Qt::Key_Enter, Qt::Key_Space},
      {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space},
      {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return},
      {Qt::Key_Escape},
      {Qt::Key_Tab, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Escape},
      {Qt::Key_Backtab, Qt::Key_Space, Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Escape, Qt::Key_F4},
  };
  for (const auto& teclas : sequencias) {
    TFAcesso acesso(banco.dados());
    acesso.show();
    QApplication::setActiveWindow(&acesso);
    // Each run starts with focus on the user list.
    acesso.DBL1->setFocus();
    // One Ok is queued per key in case each key shows a message.
    roteiro->respostas.assign(teclas.size(), MenuResp(TResultadoModal::Ok));
    for (Qt::Key tecla : teclas) {
      QWidget* foco = QApplication::focusWidget();
      ASSERT_NE(foco, nullptr);
      // Focus never reaches Image2, so no key is sent to it.
      EXPECT_NE(foco, acesso.Image2);
      QTest::keyClick(foco, tecla);
    }
    EXPECT_EQ(roteiro->saidasPedidas, 0);
    EXPECT_TRUE(acesso.isVisible());
    roteiro->respostas.clear();
    roteiro->pedidos.clear();
  }
}

// ---- The README's run command ----------------------------------------------------------------

TEST(MenuDemonstracao, ComandoDoReadmeAbreAJanelaComOEmitente) {
  QTemporaryDir demo;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The display variables are removed, so the script must choose the offscreen platform itself,
  // which is checked below.
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  env.remove("VIZU_ROOT_DIR");
  env.insert("VIZU_DEMO_DIR", demo.path());
  // The build folder is taken from the folder holding the VIZU_PROGRAMA binary.
  env.insert("VIZU_BUILD_DIR", QFileInfo(VIZU_PROGRAMA).absolutePath());
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QString(VIZU_TEST_SOURCE_DIR) + "/run.sh", {});
  // Three minutes are allowed for the script to finish.
  ASSERT_TRUE(p.waitForFinished(180000));
  const QString saida = QString::fromUtf8(p.readAll());
  EXPECT_EQ(p.exitCode(), 0) << saida.toStdString();
  for (const char* esperado : {"offscreen", "autoridade local em https://127.0.0.1:", "Janela principal aberta",
                               "EMPRESA DEMONSTRACAO LTDA - CNPJ 11222333000181 - Ambiente 2"}) {
    EXPECT_TRUE(saida.contains(esperado)) << esperado << "\n" << saida.toStdString();
  }
  // The demo's database and certificate must be created under the demo folder's "raiz".
  EXPECT_TRUE(QFile::exists(demo.filePath("raiz/VIZuNFe.sqlite3")));
  EXPECT_TRUE(QFile::exists(demo.filePath("raiz/certificados/5A1E.pfx")));
}

}  // namespace
}  // namespace vizu::teste
