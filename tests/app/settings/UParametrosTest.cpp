// The settings screens offscreen: the parameters screen stores the leading
// code of each choice and the trade-name option, "Atualiza" reports what
// really happened, the series update, and the DANFE options file and the
// trade-name dialog round-trip through their files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "app/AplicacaoTeste.h"
#include "app/settings/UConfiguracoes.h"
#include "app/shell/UFuncoes.h"
#include "app/settings/UFConfiguraEmail.h"
#include "app/settings/UParametros.h"
#include "webservices/PKITeste.h"

namespace vizu {
namespace {

// Wraps a modal result in the QVariant form that the scripted answers list holds.
QVariant RespostaParametros(TResultadoModal r) { return QVariant::fromValue(r); }

class ParametrosTela : public ::testing::Test {
 protected:
  teste::BancoDeTeste banco_;
  teste::RoteiroInstalado roteiro_;
  // QPointer becomes null if the screen is deleted elsewhere, so TearDown's delete stays harmless.
  // AberturaCompletaAsPastasQueFaltam deletes the screen and builds another.
  QPointer<TFParametros> tela_;
  // Records each (code, panel text) pair the screen reports through aoMudarAmbiente. Tests check
  // both how many changes came and what they said.
  std::vector<std::pair<QString, QString>> ambientes_;

  void SetUp() override {
    // Fixes a known starting point: environment 1, state CE, preview V, one copy. The stored
    // values after saving then show what changed.
    Executar("update Emitente set Ambiente='1', UF_WEB='CE', VisualizaDANFE='V', NViasDANFE=1 where Codigo=:P0",
             banco_.emitente);
    TOpcoesParametros o;
    o.raiz = banco_.raiz();
    o.aoMudarAmbiente = [this](const QString& a, const QString& t) { ambientes_.emplace_back(a, t); };
    tela_ = new TFParametros(banco_.dados(), QString::number(banco_.emitente), o);
    tela_->show();
  }
  void TearDown() override { delete tela_.data(); }

  // The parameter is bound only when p0 is valid, so the default empty QVariant runs the statement
  // without parameters.
  void Executar(const QString& sql, const QVariant& p0 = {}) {
    TConsulta q(banco_.dados(), sql);
    if (p0.isValid()) q.SetParametro(0, p0);
    q.Executar();
  }
  // The column name is spliced into the SQL text. Returns the raw QVariant, so a NULL column reads
  // back as null, as NViasDANFE does below.
  QVariant Coluna(const char* coluna) {
    TConsulta q(banco_.dados(), QString("select %1 as v from Emitente where Codigo=:P0").arg(coluna));
    q.SetParametro(0, banco_.emitente);
    q.Abrir();
    return q.Campo("v");
  }
  std::vector<QString> Mensagens() {
    std::vector<QString> m;
    for (const auto& p : roteiro_->pedidos) m.push_back(p.mensagem.texto);
    return m;
  }
  // Reads the trade-name flag from Connection.ini's DANFE section, which the parameters screen
  // writes beside the database row.
  QString Fantasia() { return LeIniConexao("DANFE", "IMPRIMEFANTASIA", banco_.raiz() + "Connection.ini"); }
};

TEST_F(ParametrosTela, GuardaOCodigoDeCadaEscolha) {
  EXPECT_EQ(tela_->DBEditAmbiente->text(), "1");
  tela_->CheckBox1->setChecked(true);
  // The combo texts carry more than the stored code. "SP\t" stores "SP", "2 - HOMOLOGAÇÃO(TESTE)"
  // stores "2", and "IMPRIME" stores "I", as checked below.
  tela_->ComboBox1->setCurrentText("SP\t");
  tela_->CheckBox2->setChecked(true);
  // Checking CheckBox2 is what enables its combo.
  EXPECT_TRUE(tela_->ComboBox2->isEnabled());
  tela_->ComboBox2->setCurrentText("2 - HOMOLOGAÇÃO(TESTE)");
  tela_->CheckBox3->setChecked(true);
  tela_->ComboBox3->setCurrentText("IMPRIME");
  tela_->CheckBox4->setChecked(true);
  tela_->ComboBox4->setCurrentText("3");
  // Sim answers "CONFIRMA EMISSÃO" and Ok dismisses the success message.
  roteiro_->respostas = {RespostaParametros(TResultadoModal::Sim), RespostaParametros(TResultadoModal::Ok)};
  tela_->SpeedButton2Click();

  EXPECT_EQ(Mensagens(), (std::vector<QString>{"CONFIRMA EMISSÃO", "REGISTRO ALTERADO COM SUCESSO"}));
  EXPECT_EQ(roteiro_->pedidos.back().mensagem.tipo, TTipoDialogo::Informacao);  // a success, not a warning
  EXPECT_EQ(Coluna("UF_WEB").toString(), "SP");
  EXPECT_EQ(Coluna("Ambiente").toString(), "2");
  EXPECT_EQ(Coluna("VisualizaDANFE").toString(), "I");
  EXPECT_EQ(Coluna("NViasDANFE").toInt(), 3);
  // The environment change is reported exactly once, with the new code and its panel text.
  ASSERT_EQ(ambientes_.size(), 1u);
  EXPECT_EQ(ambientes_[0].first, "2");
  EXPECT_EQ(ambientes_[0].second, "Ambiente :  (2) - TESTE");
  EXPECT_EQ(Fantasia(), "N");
  EXPECT_EQ(tela_->DBEditAmbiente->text(), "2");
  // After a save, every combo is cleared to index -1 and disabled, and its check box is unchecked.
  for (QComboBox* l : {tela_->ComboBox1, tela_->ComboBox2, tela_->ComboBox3, tela_->ComboBox4}) {
    EXPECT_EQ(l->currentIndex(), -1);
    EXPECT_FALSE(l->isEnabled());
  }
  EXPECT_FALSE(tela_->CheckBox2->isChecked());
  EXPECT_EQ(TextoPainelAmbiente("1"), "Ambiente :  (1) - PRODUÇÃO");
}

TEST_F(ParametrosTela, OpcoesSemEscolhaNomeFantasiaEVias) {
  // With nothing checked, one warning is shown and no confirmation is asked, so a single Ok is
  // enough.
  roteiro_->respostas = {RespostaParametros(TResultadoModal::Ok)};
  tela_->SpeedButton2Click();
  EXPECT_EQ(Mensagens(), std::vector<QString>{"NECESSÁRIO ESCOLHER OPÇÃO"});

  // Only the trade name: the row is written all the same, the file says "S".
  roteiro_->pedidos.clear();
  tela_->cbFantasia->setChecked(true);
  roteiro_->respostas = {RespostaParametros(TResultadoModal::Sim), RespostaParametros(TResultadoModal::Ok)};
  tela_->SpeedButton2Click();
  EXPECT_EQ(Mensagens(), (std::vector<QString>{"CONFIRMA EMISSÃO", "REGISTRO ALTERADO COM SUCESSO"}));
  EXPECT_EQ(Fantasia(), "S");
  EXPECT_TRUE(tela_->cbFantasia->isChecked());
  EXPECT_EQ(Coluna("Ambiente").toString(), "1");

  // The empty tenth item leaves no number of copies.
  tela_->cbFantasia->setChecked(false);
  tela_->CheckBox4->setChecked(true);
  // Index 9 is the empty item, and saving it stores NULL rather than a number of copies.
  tela_->ComboBox4->setCurrentIndex(9);
  roteiro_->respostas = {RespostaParametros(TResultadoModal::Sim), RespostaParametros(TResultadoModal::Ok)};
  tela_->SpeedButton2Click();
  EXPECT_TRUE(Coluna("NViasDANFE").isNull());
  EXPECT_EQ(Fantasia(), "N");
  // The environment was never changed in this test, so the callback was never called.
  EXPECT_TRUE(ambientes_.empty());
}

TEST_F(ParametrosTela, AtualizaInformaOQueAconteceu) {
  // Declined: nothing is changed and no success is reported.
  Executar("update ConfigNfe set LocalArqXML='/outra/pasta'");
  roteiro_->respostas = {RespostaParametros(TResultadoModal::Nao)};
  tela_->SpeedButton1Click();
  EXPECT_EQ(Mensagens(), std::vector<QString>{"Confirma alteração"});

  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaParametros(TResultadoModal::Sim), RespostaParametros(TResultadoModal::Ok)};
  tela_->SpeedButton1Click();
  EXPECT_EQ(Mensagens(), (std::vector<QString>{"Confirma alteração", "Processo finalizado com sucesso"}));
  EXPECT_EQ(tela_->DBEditLocalXML->text(), QString::fromStdString(banco_.raiz()) + "XML_NFeTavro");
  EXPECT_TRUE(tela_->DBEditLocalRave->text().endsWith("Report/DANFeRetrato.fr3"));

  // No settings row to change: the failure is said, not a success.
  Executar("delete from ConfigNfe");
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaParametros(TResultadoModal::Sim), RespostaParametros(TResultadoModal::Ok)};
  tela_->SpeedButton1Click();
  ASSERT_EQ(Mensagens().size(), 2u);
  EXPECT_TRUE(Mensagens()[1].startsWith("Erro ao tentar gravar as configurações"));
}

TEST_F(ParametrosTela, AberturaCompletaAsPastasQueFaltam) {
  // Deletes the screen and blanks two folders, then opens a new screen with no environment
  // callback. Opening alone must fill the blanks.
  delete tela_.data();
  Executar("update ConfigNfe set LocalRave='', LocalSchema=''");
  tela_ = new TFParametros(banco_.dados(), QString::number(banco_.emitente), {banco_.raiz(), {}});
  tela_->show();
  // Reloads QConfAmbiente so the values read are those the new screen wrote, not a cached result.
  banco_.dados().ConsultaConfgNota();
  EXPECT_FALSE(banco_.dados().QConfAmbiente.Texto("LocalRave").isEmpty());
  EXPECT_FALSE(banco_.dados().QConfAmbiente.Texto("LocalSchema").isEmpty());
  EXPECT_EQ(banco_.dados().QConfAmbiente.Texto("Web_UF"), "SP");
}

TEST(SerieNFe, AlteraTodasAsLinhasOuNenhuma) {
  teste::BancoDeTeste banco;
  teste::RoteiroInstalado roteiro;
  TfrmNumeroSerie tela(banco.dados());
  // The field opens showing the series currently stored.
  EXPECT_EQ(tela.edtSerie->text(), "1");
  tela.edtSerie->setText("7");
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim), QVariant::fromValue(TResultadoModal::Ok)};
  tela.btnConfirmaClick();
  TConsulta q(banco.dados(), "select Serie from ControleSerieNfe");
  q.Abrir();
  EXPECT_EQ(q.Inteiro("Serie"), 7);
  EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, "Processo finalizado com sucesso");
  EXPECT_EQ(roteiro->pedidos.back().titulo, "Parabéns");

  // An empty series is refused: the error is shown, no transaction stays open, and 7 remains
  // stored.
  tela.edtSerie->clear();
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim), QVariant::fromValue(TResultadoModal::Ok)};
  tela.btnConfirmaClick();
  EXPECT_TRUE(roteiro->pedidos.back().mensagem.texto.startsWith("Erro ao tentar alterar a Série"));
  EXPECT_FALSE(banco.dados().EmTransacao());
  q.Abrir();
  EXPECT_EQ(q.Inteiro("Serie"), 7);
}

// The settings' number fields typed key by key with each text a person may
// write: the series and the e-mail port store the whole number the field
// shows, or the person is told which field refused it and nothing is stored.
// (The port takes four characters typed: what is typed past them is not shown.)
TEST(NumerosDasConfiguracoes, DigitadosGravadosComoMostradosOuRecusadosPeloNome) {
  teste::BancoDeTeste banco;
  teste::RoteiroInstalado roteiro;
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  TfrmNumeroSerie serie(banco.dados());
  serie.show();
  // Makes the dialog the active window so the simulated key presses reach its field.
  QApplication::setActiveWindow(&serie);
  for (const teste::TValorDigitado& x : teste::ValoresDigitados()) {
    SCOPED_TRACE(std::string("Série <- ") + x.digitado);
    TConsulta q(banco.dados(), "select Serie from ControleSerieNfe");
    q.Abrir();
    // The stored series is read before each attempt, so a refused entry can be checked as leaving
    // it unchanged.
    const int antes = q.Inteiro("Serie");
    teste::DigitarSobre(serie.edtSerie, x.digitado);
    EXPECT_EQ(serie.edtSerie->text(), QString::fromUtf8(x.digitado));
    roteiro->pedidos.clear();
    roteiro->respostas = {sim, ok};
    serie.btnConfirmaClick();
    ASSERT_EQ(roteiro->pedidos.size(), 2u);
    const QString texto = roteiro->pedidos.back().mensagem.texto;
    q.Abrir();
    // LidoComo(true) yields a value only for text that should be accepted. The stored series is
    // that value cut to an integer by static_cast, toward zero.
    if (const auto valor = x.LidoComo(true)) {
      EXPECT_EQ(texto, "Processo finalizado com sucesso");
      EXPECT_EQ(q.Inteiro("Serie"), static_cast<int>(valor->ToDouble()));
    } else {
      // The expected error joins "Erro ao tentar alterar a Série" and "Campo \"Série\": '…'" with
      // no separator between them.
      EXPECT_TRUE(texto.startsWith(QString("Erro ao tentar alterar a SérieCampo \"Série\": '") + x.digitado + "'"))
          << texto.toStdString();
      EXPECT_EQ(q.Inteiro("Serie"), antes);
    }
  }
  serie.hide();

  TOpcoesEmail o{banco.raiz(), banco.raiz() + "segredos"};
  TFConfiguraEmail email(o);
  email.show();
  QApplication::setActiveWindow(&email);
  for (const teste::TValorDigitado& x : teste::ValoresDigitados()) {
    SCOPED_TRACE(std::string("Porta <- ") + x.digitado);
    // Each round starts with BitBtn1Click and then fills address, password and server. That leaves
    // the port as the only field that decides the outcome.
    email.BitBtn1Click();
    email.Edit1->setText("emissor@empresa.com.br");
    email.Edit2->setText("senha");
    email.Edit4->setText("smtp.empresa.com.br");
    email.Edit3->setFocus();
    QTest::keyClicks(email.Edit3, x.digitado);
    // The port field shows at most four characters: typing "12345" shows "1234".
    const QString mostrado = QString::fromUtf8(x.digitado).left(4);
    EXPECT_EQ(email.Edit3->text(), mostrado);
    // When the field cut the typed text, the entry is expected to be refused, whatever the shown
    // digits are.
    const auto valor = mostrado == x.digitado ? x.LidoComo(true) : std::nullopt;
    roteiro->pedidos.clear();
    // Only one answer is queued: Sim for "Confirma inclusão" when the port is accepted, otherwise
    // Ok for the field error.
    roteiro->respostas = {valor ? sim : ok};
    email.BitBtn3Click();
    ASSERT_EQ(roteiro->pedidos.size(), 1u);
    const auto contas = LerConfEmail(ArquivoConfEmail(banco.raiz()), o.arquivoSegredos);
    if (valor) {
      EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, "Confirma inclusão");
      ASSERT_FALSE(contas.empty());
      EXPECT_EQ(contas.back().porta, QString::number(static_cast<int>(valor->ToDouble())));
    } else {
      EXPECT_TRUE(roteiro->pedidos[0].mensagem.texto.startsWith("Campo \"Porta\": '" + mostrado + "'"))
          << roteiro->pedidos[0].mensagem.texto.toStdString();
      EXPECT_TRUE(contas.empty());
      // On refusal, focus is put back on the port field.
      EXPECT_EQ(QApplication::focusWidget(), email.Edit3);
    }
  }
}

TEST(OpcoesDanfe, ArquivoIdaEVolta) {
  teste::BancoDeTeste banco;
  teste::RoteiroInstalado roteiro;
  // The options file lives under the root as test_app.ini.
  const std::string arquivo = ArquivoOpcoesDanfe(banco.raiz());
  EXPECT_EQ(arquivo, banco.raiz() + "test_app.ini");
  {
    TfrmConfiguracoes tela(banco.raiz());
    EXPECT_EQ(tela.edtNomeFantasia->text(), "N");
    EXPECT_EQ(tela.edtUnTrib->text(), "S");
    teste::GravarArquivo(arquivo, "[OUTRA]\nCHAVE=1\n");
    tela.edtNomeFantasia->setText("S");
    tela.edtUnTrib->setText("N");
    roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim)};
    tela.btnConfirmaClick();
  }
  const TOpcoesDanfe lidas = LerOpcoesDanfe(arquivo);
  EXPECT_EQ(lidas.ImpFantasia, "S");
  EXPECT_EQ(lidas.ImpUNTrib, "N");
  EXPECT_EQ(LeIniConexao("OUTRA", "CHAVE", arquivo), "1");
  TfrmConfiguracoes outra(banco.raiz());
  EXPECT_EQ(outra.edtNomeFantasia->text(), "S");
  EXPECT_EQ(outra.edtUnTrib->text(), "N");

  // A value the printers would ignore is not recorded.
  outra.edtNomeFantasia->clear();
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim), QVariant::fromValue(TResultadoModal::Ok)};
  outra.btnConfirmaClick();
  EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, "Informe S ou N");
  EXPECT_EQ(LerOpcoesDanfe(arquivo).ImpFantasia, "S");

  struct Caso {
    const char* valor;
    bool atual, esperado;
  };
  // Cases for AplicarOpcaoDanfe: lowercase "s" turns the option on, "N" and "" turn it off, and an
  // unknown "X" leaves the current value as it is.
  for (const Caso& c : {Caso{"s", false, true}, Caso{"N", true, false}, Caso{"", true, false}, Caso{"X", true, true},
                        Caso{"X", false, false}}) {
    EXPECT_EQ(AplicarOpcaoDanfe(c.valor, c.atual), c.esperado) << c.valor;
  }
}

TEST(ConfigurarFantasia, GuardaOQueMostra) {
  teste::BancoDeTeste banco;
  teste::RoteiroInstalado roteiro;
  const std::string ini = banco.raiz() + "Connection.ini";
  {
    TFConfigurar tela(banco.raiz());
    EXPECT_FALSE(tela.cbFantasia->isChecked());
    // Before any confirmation the file already reads "N", matching the unchecked box.
    EXPECT_EQ(LeIniConexao("DANFE", "IMPRIMEFANTASIA", ini), "N");
    tela.cbFantasia->setChecked(true);
    roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim), QVariant::fromValue(TResultadoModal::Ok)};
    tela.btnConfirmaClick();
    EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, "Processo finalizado com sucesso");
  }
  EXPECT_EQ(LeIniConexao("DANFE", "IMPRIMEFANTASIA", ini), "S");
  TFConfigurar outra(banco.raiz());
  EXPECT_TRUE(outra.cbFantasia->isChecked());
}

}  // namespace
}  // namespace vizu
