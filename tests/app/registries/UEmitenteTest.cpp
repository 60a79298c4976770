// The issuer screen offscreen: a new issuer filled by the look-ups of a
// loopback HTTP server and saved without ending the program, the seven entry
// checks, failed look-ups that keep what was typed, edit, delete and close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>

#include <map>
#include <tuple>

#include "app/AplicacaoTeste.h"
#include "app/registries/UEmitente.h"
#include "app/shell/UCamposTela.h"
#include "foundation/ServidorHTTPTeste.h"
#include "webservices/PKITeste.h"

namespace vizu {
namespace {

using teste::RespostaHTTP;

// Canned registry answer used by several tests. Its cep "61.600-000" and telefone "(85) 3342-1000"
// come back on screen as 61600000 and 8533421000, and its uf "CE" is what the municipality look-up
// is then asked for.
const char* const kRespostaCNPJEmitente = R"({"status":"OK","nome":"COMERCIO DE PECAS CAUCAIA LTDA",
  "logradouro":"RUA DAS FLORES","numero":"120","bairro":"CENTRO","municipio":"CAUCAIA","cep":"61.600-000",
  "uf":"CE","fantasia":"PECAS CAUCAIA","telefone":"(85) 3342-1000"})";

// The registry and the municipality service of one test.
class ServicosEmitente {
 public:
  // Read by the handler on every request, not copied at construction, so a test can change the
  // body, the status or the municipality list between look-ups, as the failure cases do.
  std::string cnpj = kRespostaCNPJEmitente;
  int statusCNPJ = 200;
  // FORTALEZA's code is a quoted string and CAUCAIA's a bare number. The first test reads 2303709
  // back for CAUCAIA, so the screen takes the code in either form.
  std::string municipios = R"({"FORTALEZA":"2304400","CAUCAIA":2303709})";

  ServicosEmitente()
      : servidor_([this](const teste::RequisicaoHTTP& r) {
          // rfind with position 0 only matches at the start, so this is a prefix test: every
          // document number under /v1/cnpj/ gets the same body.
          if (r.Caminho().rfind("/v1/cnpj/", 0) == 0) {
            return statusCNPJ == 200 ? RespostaHTTP::Texto(cnpj, "application/json")
                                     : RespostaHTTP::Erro(statusCNPJ, "Erro");
          }
          // Caminho holds the path without the query. The screen asks for /municipio/?val=CE,
          // whose Alvo keeps the query, yet the request lands here.
          if (r.Caminho() == "/municipio/") return RespostaHTTP::Texto(municipios, "application/json");
          return RespostaHTTP::Erro(404, "Not Found");
        }) {}

  // Writes Connection.ini under the given root, pointing both look-ups at the loopback server.
  // SetUp calls it before the screen is built with that same root in its options.
  void Configurar(const std::string& raiz) {
    teste::GravarArquivo(raiz + "Connection.ini", "[CONSULTAS]\nURL_CNPJ=" + servidor_.URL("/") +
                                                      "\nURL_MUNICIPIO=" + servidor_.URL("") + "\n");
  }
  teste::ServidorHTTPTeste& servidor() { return servidor_; }

 private:
  teste::ServidorHTTPTeste servidor_;
};

// Members are built in declaration order, so the database and the installed message script exist
// before the server and the screen. TearDown deletes the screen before any of them is destroyed.
class EmitenteTela : public ::testing::Test {
 protected:
  teste::BancoDeTeste banco_;
  teste::RoteiroInstalado roteiro_;
  ServicosEmitente servicos_;
  // A QPointer, so it reads null once the screen destroys itself on close, as the closing test
  // checks.
  QPointer<TFEmitente> tela_;
  // Counts calls of the aoGravar callback: one per stored save, unchanged when a save is refused.
  int releituras_ = 0;

  void SetUp() override {
    servicos_.Configurar(banco_.raiz());
    TOpcoesEmitente o;
    o.raiz = banco_.raiz();
    o.aoGravar = [this] { ++releituras_; };
    tela_ = new TFEmitente(banco_.dados(), QString::number(banco_.emitente), o);
    tela_->show();
  }
  // If the screen already went away, data() is null and deleting null does nothing, so TearDown
  // also holds after the closing test.
  void TearDown() override { delete tela_.data(); }

  // Texts of the messages the screen asked the script to show, in order, since the last clear of
  // pedidos.
  std::vector<QString> Mensagens() {
    std::vector<QString> m;
    for (const auto& p : roteiro_->pedidos) m.push_back(p.mensagem.texto);
    return m;
  }
  // Counts rows straight from the table, so it reflects what was committed and not what the screen
  // shows.
  int Emitentes() {
    TConsulta q(banco_.dados(), "select count(*) as n from Emitente");
    q.Abrir();
    return q.Inteiro("n");
  }
  // Reads the stored row by code, keeping only the listed columns. Tests compare the values
  // through toString, and one test compares two whole maps.
  std::map<QString, QVariant> Linha(int codigo) {
    TConsulta q(banco_.dados(), "select * from Emitente where Codigo=:P0");
    q.SetParametro(0, codigo);
    q.Abrir();
    std::map<QString, QVariant> m;
    for (const char* c : {"Nome", "Cnpj", "IE", "Fantasia", "Endereco", "Numero", "Bairro", "Municipio",
                          "CodMunicipio", "UF", "Cep", "CPais", "Pais", "Fone", "UF_WEB", "Ambiente",
                          "VisualizaDANFE", "NViasDANFE", "NumeroNFProd", "NumeroNFHomolg", "Campo_1", "Campo_2",
                          "FonteInforma"}) {
      m[c] = q.Campo(c);
    }
    return m;
  }
  // A new row that passes every check.
  void NovoValido() {
    // The insert leaves municipality, regime and tax source at what it sets. Only typed fields are
    // filled here: a 14-digit CNPJ, an 8-digit CEP, a 10-digit phone, a name, an IE and the UF.
    tela_->DataSetInsert1->trigger();
    tela_->DBEdit11->setText("07526557000100");
    tela_->DBEdit1->setText("NOVA EMPRESA LTDA");
    tela_->DBEdit12->setText("061234567");
    tela_->DBEdit9->setText("60000000");
    tela_->DBEdit10->setText("8532321000");
    tela_->DBEdit7->setText("CE");
  }
};

TEST_F(EmitenteTela, NovoEmitentePelaConsultaGravaEContinua) {
  const int antes = Emitentes();
  // Before any look-up, the insert already shows FORTALEZA with code 2304400, with the source list
  // shown and the checkbox hidden. In editing, the checkbox shows, and clicking it shows the list.
  tela_->DataSetInsert1->trigger();
  ASSERT_EQ(tela_->Estado(), TEstadoRegistro::Inserindo);
  EXPECT_EQ(tela_->DBEdit6->text(), "FORTALEZA");
  EXPECT_EQ(tela_->DBEdit8->text(), "2304400");
  EXPECT_TRUE(tela_->cbFonteInforma->isVisibleTo(tela_));
  EXPECT_FALSE(tela_->CheckBox1->isVisibleTo(tela_));

  tela_->DBEdit11->setText("07526557000100");
  tela_->SpeedButton1Click();
  // The streamed text is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(roteiro_->pedidos.empty()) << Mensagens().front().toStdString();
  // One registry request carrying the typed digits, followed by a municipality request for the
  // answer's UF, which is the last request the server saw.
  ASSERT_EQ(servicos_.servidor().ContarCaminho("/v1/cnpj/07526557000100"), 1u);
  const auto pedidos = servicos_.servidor().Requisicoes();
  EXPECT_EQ(pedidos.back().Alvo, "/municipio/?val=CE");
  EXPECT_EQ(tela_->DBEdit1->text(), "COMERCIO DE PECAS CAUCAIA LTDA");
  EXPECT_EQ(tela_->DBEdit6->text(), "CAUCAIA");
  // CAUCAIA replaced FORTALEZA, so the code comes from the municipality answer for the looked-up
  // city.
  EXPECT_EQ(tela_->DBEdit8->text(), "2303709");
  EXPECT_EQ(tela_->DBEdit9->text(), "61600000");
  EXPECT_EQ(tela_->DBEdit10->text(), "8533421000");

  tela_->DBEdit12->setText("061234567");
  // One Ok is queued for the single success message the save shows.
  roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
  tela_->DataSetPost1->trigger();
  ASSERT_EQ(Mensagens(), std::vector<QString>{"REGISTRO GRAVADO COM SUCESSO"});
  EXPECT_EQ(roteiro_->pedidos.back().titulo, " INFORMAÇÃO");
  // Saving does not ask to end the program, and the screen returns to browsing with the tax source
  // list hidden again.
  EXPECT_EQ(roteiro_->saidasPedidas, 0);
  EXPECT_EQ(releituras_, 1);
  EXPECT_EQ(tela_->Estado(), TEstadoRegistro::Navegando);
  EXPECT_FALSE(tela_->cbFonteInforma->isVisibleTo(tela_));
  ASSERT_EQ(Emitentes(), antes + 1);

  auto l = Linha(tela_->CodigoAtual());
  // Comparison is by toString, so the int 2303709 matches whatever type the column has. CPais,
  // Pais, Ambiente, VisualizaDANFE, the DANFE copies and both note counters were neither typed nor
  // in the answer, so the screen supplies them, and UF_WEB copies UF.
  const std::map<QString, QVariant> esperado = {
      {"Nome", "COMERCIO DE PECAS CAUCAIA LTDA"}, {"Cnpj", "07526557000100"}, {"IE", "061234567"},
      {"Fantasia", "PECAS CAUCAIA"}, {"Endereco", "RUA DAS FLORES"}, {"Numero", "120"}, {"Bairro", "CENTRO"},
      {"Municipio", "CAUCAIA"}, {"CodMunicipio", 2303709}, {"UF", "CE"}, {"Cep", "61600000"}, {"CPais", 1058},
      {"Pais", "BRASIL"}, {"Fone", "8533421000"}, {"UF_WEB", "CE"}, {"Ambiente", "2"}, {"VisualizaDANFE", "V"},
      {"NViasDANFE", 1}, {"NumeroNFProd", 1}, {"NumeroNFHomolg", 1},
      // The regime list was never opened: its first item is stored all the same.
      {"Campo_1", "0"}, {"Campo_2", 0}, {"FonteInforma", "IBPT"}};
  for (const auto& [coluna, valor] : esperado) {
    EXPECT_EQ(l[coluna].toString(), valor.toString()) << coluna.toStdString();
  }
}

TEST_F(EmitenteTela, ConsultaQueFalhaMantemOQueFoiDigitado) {
  struct Caso {
    const char* nome;
    std::string cnpj;
    int status;
    std::string municipios;
    std::vector<QString> mensagens;
    QString codMunicipio;
  };
  const QString registro = "Verifique se situação cadastral do cliente está ativa junto à Receita Federal";
  const QString municipio = "Código Município não localizado";
  // Three cases fail the registry look-up: a missing bairro, HTTP 500 and a non-JSON body. Two
  // fail only the municipality match: a lower-case spelling and a non-integer code.
  const Caso casos[] = {
      {"sem bairro", R"({"nome":"X","logradouro":"R","numero":"1","municipio":"CAUCAIA"})", 200,
       R"({"FORTALEZA":"2304400"})", {registro}, "2304400"},
      {"erro HTTP", "", 500, R"({"FORTALEZA":"2304400"})", {registro}, "2304400"},
      {"não é JSON", "<html>limite</html>", 200, R"({"FORTALEZA":"2304400"})", {registro}, "2304400"},
      {"município em outra grafia", kRespostaCNPJEmitente, 200, R"({"Caucaia":"2303709"})", {municipio}, "2304400"},
      {"código não inteiro", kRespostaCNPJEmitente, 200, R"({"CAUCAIA":"23A"})", {municipio}, "2304400"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Cleared per case, so Mensagens holds only this case's messages.
    roteiro_->pedidos.clear();
    servicos_.cnpj = c.cnpj;
    servicos_.statusCNPJ = c.status;
    servicos_.municipios = c.municipios;
    // Resets the per-path counts so the check below sees only this case's municipality request.
    servicos_.servidor().ZerarContagem();
    tela_->DataSetInsert1->trigger();
    tela_->DBEdit11->setText("07526557000100");
    tela_->DBEdit1->setText("NOME DIGITADO");
    tela_->DBEdit7->setText("CE");
    for (std::size_t i = 0; i < c.mensagens.size(); ++i) {
      // One Ok per message the case expects.
      roteiro_->respostas.push_back(QVariant::fromValue(TResultadoModal::Ok));
    }
    tela_->SpeedButton1Click();
    EXPECT_EQ(Mensagens(), c.mensagens);
    // The municipality service is asked whatever the registry answered.
    EXPECT_EQ(servicos_.servidor().ContarCaminho("/municipio/"), 1u);
    // For registry failures nothing from the answer is applied. The typed name stays and the
    // address field DBEdit3 stays empty, even in the case whose answer carried a street.
    if (c.mensagens.front() == registro) {
      EXPECT_EQ(tela_->DBEdit1->text(), "NOME DIGITADO");
      EXPECT_EQ(tela_->DBEdit3->text(), "");
    }
    // In every case the code stays 2304400, the one the insert put there, whether the look-up
    // failed at the registry or at the municipality.
    EXPECT_EQ(tela_->DBEdit8->text(), c.codMunicipio);
    // Cancelling returns to browsing so the next case's insert starts fresh.
    tela_->DataSetCancel1->trigger();
  }
}

TEST_F(EmitenteTela, ConsultaRecusaCNPJDeOnzeDigitosQueAGravacaoAceita) {
  // An 11-digit number is refused by the look-up before any request reaches the server, under the
  // title "Atenção", yet the save stores it. The two replies cover the warning and the success
  // message.
  NovoValido();
  tela_->DBEdit11->setText("12345678909");
  roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Ok), QVariant::fromValue(TResultadoModal::Ok)};
  tela_->SpeedButton1Click();
  EXPECT_EQ(servicos_.servidor().TotalRequisicoes(), 0u);
  tela_->DataSetPost1->trigger();
  EXPECT_EQ(Mensagens(), (std::vector<QString>{"CNPJ Inválido", "REGISTRO GRAVADO COM SUCESSO"}));
  EXPECT_EQ(roteiro_->pedidos.front().titulo, "Atenção");
}

TEST_F(EmitenteTela, SeteChecagensRecusamAGravacao) {
  struct Caso {
    std::function<void(TFEmitente&)> estraga;
    const char* mensagem;
  };
  // Each case spoils one field of an otherwise valid row: 13 CNPJ digits, a 7-digit CEP, a 5- and
  // a 15-digit phone, and index -1, which leaves a combo with no selection. Eight cases cover
  // seven messages.
  const Caso casos[] = {
      {[](TFEmitente& t) { t.DBEdit1->clear(); }, "NOME / RAZÃO SOCIAL INVÁLIDO"},
      {[](TFEmitente& t) { t.DBEdit11->setText("1234567890123"); }, "CNPJ INVÁLIDO"},
      {[](TFEmitente& t) { t.DBEdit12->clear(); }, "INSCRIÇÃO ESTADUAL INVÁLIDA"},
      {[](TFEmitente& t) { t.DBEdit9->setText("6000000"); }, "CEP INVÁLIDO"},
      // the note's phone takes 6 to 14 digits
      {[](TFEmitente& t) { t.DBEdit10->setText("85323"); }, "FONE INVÁLIDO"},
      {[](TFEmitente& t) { t.DBEdit10->setText("859876543210123"); }, "FONE INVÁLIDO"},
      {[](TFEmitente& t) { t.ComboBox1->setCurrentIndex(-1); }, "REGIME DE TRIBUTÇÃO INVÁLIDO"},
      {[](TFEmitente& t) { t.cbFonteInforma->setCurrentIndex(-1); }, "FONTE INFORMAÇÃO CÁLCULO IMPOSTO INVÁLIDO"},
  };
  const int antes = Emitentes();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    roteiro_->pedidos.clear();
    NovoValido();
    c.estraga(*tela_);
    roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
    // Each refusal shows one message, keeps the insert open and stores nothing. The cancel below
    // clears it before the next case.
    tela_->DataSetPost1->trigger();
    EXPECT_EQ(Mensagens(), std::vector<QString>{QString::fromUtf8(c.mensagem)});
    EXPECT_EQ(roteiro_->pedidos.front().titulo, " INFORMAÇÃO");
    EXPECT_EQ(tela_->Estado(), TEstadoRegistro::Inserindo);
    tela_->DataSetCancel1->trigger();
  }
  // After every refusal the count is unchanged and no exit was requested.
  EXPECT_EQ(Emitentes(), antes);
  EXPECT_EQ(roteiro_->saidasPedidas, 0);
}

TEST_F(EmitenteTela, DigitosVerificadoresErradosRecusamAGravacao) {
  // The message names CPF for 11 digits and CNPJ for 14. The first case differs from the number
  // NovoValido types only in its last digit.
  const struct {
    const char* documento;
    const char* mensagem;
  } casos[] = {
      {"07526557000101", "CNPJ INVÁLIDO: DÍGITOS VERIFICADORES NÃO CONFEREM."},
      {"11222333000118", "CNPJ INVÁLIDO: DÍGITOS VERIFICADORES NÃO CONFEREM."},
      {"12345678900", "CPF INVÁLIDO: DÍGITOS VERIFICADORES NÃO CONFEREM."},
  };
  const int antes = Emitentes();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.documento);
    roteiro_->pedidos.clear();
    NovoValido();
    tela_->DBEdit11->setText(c.documento);
    roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
    tela_->DataSetPost1->trigger();
    EXPECT_EQ(Mensagens(), std::vector<QString>{QString::fromUtf8(c.mensagem)});
    EXPECT_EQ(tela_->Estado(), TEstadoRegistro::Inserindo);
    EXPECT_EQ(tela_->DBEdit11->text(), c.documento);  // kept for the correction
    tela_->DataSetCancel1->trigger();
  }
  EXPECT_EQ(Emitentes(), antes);
  EXPECT_EQ(roteiro_->saidasPedidas, 0);
}

TEST_F(EmitenteTela, AlteracaoGuardaORegimeEAFonteEscolhida) {
  // The row is changed behind the screen, the shared issuer query reopened and the screen rebuilt
  // with no save callback. The rebuilt screen loads Campo_1 '1' and FonteInforma 'EMPRESA'.
  TConsulta u(banco_.dados(), "update Emitente set Campo_1='1', FonteInforma='EMPRESA' where Codigo=:P0");
  u.SetParametro(0, banco_.emitente);
  u.Executar();
  banco_.dados().QEmitente.Abrir();
  delete tela_.data();
  tela_ = new TFEmitente(banco_.dados(), QString::number(banco_.emitente), {banco_.raiz(), {}});
  tela_->show();
  // The first test stores item 0 of the regime list as '0', and here Campo_1 '1' selects item 1.
  EXPECT_EQ(tela_->ComboBox1->currentIndex(), 1);

  tela_->DataSetEdit1->trigger();
  EXPECT_TRUE(tela_->CheckBox1->isVisibleTo(tela_));
  tela_->DBEdit1->setText("NOME ALTERADO");
  // An IE of three digits passes the IE check.
  tela_->DBEdit12->setText("111");
  tela_->DBEdit9->setText("01001000");
  tela_->DBEdit10->setText("1133334444");
  // Two replies are queued here, and the second save below queues none. Each save shows one
  // success message, so these two cover both.
  roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Ok), QVariant::fromValue(TResultadoModal::Ok)};
  tela_->DataSetPost1->trigger();
  auto l = Linha(banco_.emitente);
  EXPECT_EQ(l["Nome"].toString(), "NOME ALTERADO");
  // Without the checkbox clicked, the source stays EMPRESA and the regime stays as loaded.
  EXPECT_EQ(l["Campo_1"].toString(), "1");
  EXPECT_EQ(l["FonteInforma"].toString(), "EMPRESA");
  // The shared issuer query reads the row as saved.
  EXPECT_EQ(banco_.dados().QEmitente.Texto("Nome"), "NOME ALTERADO");

  tela_->DataSetEdit1->trigger();
  // Clicking the checkbox shows the source list, so another source can be picked and stored.
  tela_->CheckBox1->click();
  EXPECT_TRUE(tela_->cbFonteInforma->isVisibleTo(tela_));
  tela_->cbFonteInforma->setCurrentText("CONTADOR");
  tela_->DataSetPost1->trigger();
  EXPECT_EQ(Linha(banco_.emitente)["FonteInforma"].toString(), "CONTADOR");
  EXPECT_EQ(Mensagens(), (std::vector<QString>{"REGISTRO GRAVADO COM SUCESSO", "REGISTRO GRAVADO COM SUCESSO"}));
}

// The issuer's phone takes what the note's phone takes, 6 to 14 digits: the
// look-up's mobile number and one typed key by key are stored whole, typing
// stops at 14 digits, and the row changed and confirmed untouched is stored
// as it was.
TEST_F(EmitenteTela, FoneDeOnzeDigitosDaConsultaOuDigitadoGravadoInteiro) {
  // Swaps the answer's landline for an 11-digit mobile. find locates the key, and the length of
  // the original key-value pair is the span replaced.
  const std::string celular = "\"telefone\":\"(85) 98765-4321\"";
  servicos_.cnpj = std::string(kRespostaCNPJEmitente);
  servicos_.cnpj.replace(servicos_.cnpj.find("\"telefone\""), std::string("\"telefone\":\"(85) 3342-1000\"").size(),
                         celular);
  tela_->DataSetInsert1->trigger();
  tela_->DBEdit11->setText("07526557000100");
  tela_->SpeedButton1Click();
  // The mask is stripped to 11 digits, within the 6-to-14 rule, so the number is shown and stored
  // whole.
  EXPECT_EQ(tela_->DBEdit10->text(), "85987654321");
  tela_->DBEdit12->setText("061234567");
  roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
  tela_->DataSetPost1->trigger();
  ASSERT_EQ(Mensagens(), std::vector<QString>{"REGISTRO GRAVADO COM SUCESSO"});
  const int codigo = tela_->CodigoAtual();
  EXPECT_EQ(Linha(codigo)["Fone"].toString(), "85987654321");
  EXPECT_EQ(tela_->DBEdit10->text(), "85987654321");

  QApplication::setActiveWindow(tela_);
  const struct {
    const char* digitado;
    const char* gravado;
  } digitados[] = {{"(11) 91234-5678", "11912345678"}, {"123456789012345", "12345678901234"}, {"8532321000", "8532321000"}};
  for (const auto& x : digitados) {
    SCOPED_TRACE(x.digitado);
    roteiro_->pedidos.clear();
    tela_->DataSetEdit1->trigger();
    teste::DigitarSobre(tela_->DBEdit10, x.digitado);
    EXPECT_EQ(tela_->DBEdit10->text(), x.gravado);
    roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
    tela_->DataSetPost1->trigger();
    EXPECT_EQ(Mensagens(), std::vector<QString>{"REGISTRO GRAVADO COM SUCESSO"});
    EXPECT_EQ(Linha(codigo)["Fone"].toString(), x.gravado);
  }

  // The row is set behind the screen, then an edit is opened and cancelled before the snapshot is
  // taken. A later edit saved untouched must leave every listed column equal to it.
  TConsulta u(banco_.dados(), "update Emitente set Fone='85987654321' where Codigo=:P0");
  u.SetParametro(0, codigo);
  u.Executar();
  tela_->DataSetEdit1->trigger();
  tela_->DataSetCancel1->trigger();
  const auto antes = Linha(codigo);
  roteiro_->pedidos.clear();
  tela_->DataSetEdit1->trigger();
  roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
  tela_->DataSetPost1->trigger();
  EXPECT_EQ(Mensagens(), std::vector<QString>{"REGISTRO GRAVADO COM SUCESSO"});
  // Whole-map comparison: every listed column, not only Fone.
  EXPECT_EQ(Linha(codigo), antes);
}

// The look-up places each text whole (the typing limit binds typing only);
// the save stores them as shown where the columns hold them, or refuses the
// first that does not fit naming its field, with nothing stored and no
// "REGISTRO GRAVADO COM SUCESSO". Typed key by key, a field stops at its
// column.
TEST_F(EmitenteTela, TextosLongosDaConsultaGravadosInteirosOuRecusadosPeloNome) {
  const struct {
    const char* nome;
    const char* logradouro;
    const char* bairro;
  } casos[] = {
      // the longest the note's fields take are 60
      {"DISTRIBUIDORA DE PRODUTOS ALIMENTICIOS SERTAO CENTRAL LTDA", "AVENIDA ENGENHEIRO LUIZ CARLOS BERRINI NORTE",
       "PARQUE RESIDENCIAL JARDIM DAS ACACIAS II"},
      {"DISTRIBUIDORA DE PRODUTOS ALIMENTICIOS DO SERTAO CENTRAL LTDA", "RUA A", "CENTRO"},  // 61: never fits
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Builds an answer carrying the case's three texts. The other fields match the canned answer
    // apart from fantasia.
    servicos_.cnpj = std::string(R"({"status":"OK","nome":")") + c.nome + R"(","logradouro":")" + c.logradouro +
                     R"(","numero":"120","bairro":")" + c.bairro +
                     R"(","municipio":"CAUCAIA","cep":"61.600-000","uf":"CE","fantasia":"SERTAO",)"
                     R"("telefone":"(85) 3342-1000"})";
    const int antes = Emitentes();
    const int releituras = releituras_;
    roteiro_->pedidos.clear();
    tela_->DataSetInsert1->trigger();
    tela_->DBEdit11->setText("07526557000100");
    tela_->SpeedButton1Click();
    // Long texts do not stop the look-up: it shows no message and places each text whole.
    ASSERT_TRUE(roteiro_->pedidos.empty()) << Mensagens().front().toStdString();
    EXPECT_EQ(tela_->DBEdit1->text(), QString::fromUtf8(c.nome));
    EXPECT_EQ(tela_->DBEdit3->text(), QString::fromUtf8(c.logradouro));
    EXPECT_EQ(tela_->DBEdit5->text(), QString::fromUtf8(c.bairro));
    tela_->DBEdit12->setText("061234567");

    // The first text over its column, in the order of the screen's save.
    QString recusa;
    for (const auto& [rotulo, coluna, texto] :
         {std::tuple{"RAZÃO SOCIAL", u"Nome", c.nome}, std::tuple{"ENDEREÇO", u"Endereco", c.logradouro},
          std::tuple{"BAIRRO", u"Bairro", c.bairro}}) {
      // The expected message comes from the screen's own helper and column widths, so the test
      // holds whatever the widths are. An empty message means the text fits.
      const QString m = MensagemTextoLongo(QString::fromUtf8(rotulo), QString::fromUtf8(texto),
                                           LarguraDaColuna(u"Emitente", QStringView(coluna)));
      // Only the first refusal is kept, since the save names just one field.
      if (!m.isEmpty() && recusa.isEmpty()) recusa = m;
    }
    roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
    tela_->DataSetPost1->trigger();
    if (recusa.isEmpty()) {
      ASSERT_EQ(Mensagens(), std::vector<QString>{"REGISTRO GRAVADO COM SUCESSO"});
      ASSERT_EQ(Emitentes(), antes + 1);
      auto l = Linha(tela_->CodigoAtual());
      EXPECT_EQ(l["Nome"].toString(), QString::fromUtf8(c.nome));
      EXPECT_EQ(l["Endereco"].toString(), QString::fromUtf8(c.logradouro));
      EXPECT_EQ(l["Bairro"].toString(), QString::fromUtf8(c.bairro));
      EXPECT_EQ(tela_->DBEdit1->text(), QString::fromUtf8(c.nome));
    } else {
      // The refusal says nothing was stored and is the only message. The insert stays open, and
      // the save callback is not called.
      EXPECT_TRUE(recusa.contains("Nada foi gravado."));
      ASSERT_EQ(Mensagens(), std::vector<QString>{recusa});
      EXPECT_EQ(Emitentes(), antes);
      EXPECT_EQ(tela_->Estado(), TEstadoRegistro::Inserindo);
      EXPECT_EQ(releituras_, releituras);
      tela_->DataSetCancel1->trigger();
    }
  }

  // Typed key by key, the name stops at its column.
  QApplication::setActiveWindow(tela_);
  tela_->DataSetInsert1->trigger();
  const int largura = LarguraDaColuna(u"Emitente", u"Nome");
  // For a column width w, w+8 keys are typed and exactly w remain, so typing stops at the column
  // while the look-up placed its text whole.
  teste::DigitarSobre(tela_->DBEdit1, QString(largura + 8, QChar(u'N')));
  EXPECT_EQ(tela_->DBEdit1->text(), QString(largura, QChar(u'N')));
  tela_->DataSetCancel1->trigger();
}

TEST_F(EmitenteTela, ExclusaoPerguntaEFechamentoEsperaOLancamento) {
  NovoValido();
  // Closing during an insert is refused: the Ok answers the one warning, and the screen stays
  // alive.
  roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
  tela_->close();
  ASSERT_FALSE(tela_.isNull());
  EXPECT_EQ(Mensagens(), std::vector<QString>{"ANTES DE SAIR, SALVE OU CANCELE O LANÇAMENTO"});
  roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
  tela_->DataSetPost1->trigger();
  const int novo = tela_->CodigoAtual();
  ASSERT_GT(novo, 0);

  roteiro_->pedidos.clear();
  // The first delete is answered Nao and keeps the row, and the second is answered Sim and removes
  // it. Both ask the same question under the title CONFIRMAÇÃO.
  roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Nao), QVariant::fromValue(TResultadoModal::Sim)};
  const int antes = Emitentes();
  tela_->DataSetDelete1->trigger();
  EXPECT_EQ(Emitentes(), antes);
  tela_->DataSetDelete1->trigger();
  EXPECT_EQ(Emitentes(), antes - 1);
  EXPECT_EQ(Mensagens(), (std::vector<QString>{"CONFIRMA EXCLUSÃO", "CONFIRMA EXCLUSÃO"}));
  EXPECT_EQ(roteiro_->pedidos.front().titulo, "CONFIRMAÇÃO");

  tela_->close();
  // Posted DeferredDelete events are dispatched here, so a deletion scheduled by the close has
  // happened before the pointers are checked. The global FEmitente is expected back at null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(tela_.isNull());
  EXPECT_EQ(FEmitente, nullptr);
}

TEST_F(EmitenteTela, PesquisaPorNomeCarregaALinhaEscolhida) {
  // Saves a row whose name starts with NOVA, which the search below must find as its only match.
  NovoValido();
  roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
  tela_->DataSetPost1->trigger();
  const int novo = tela_->CodigoAtual();
  tela_->DataSetEdit1->trigger();
  tela_->DataSetCancel1->trigger();

  tela_->PageControl1->setCurrentWidget(tela_->TabConsulta);
  tela_->Edit1->setText("NOVA");
  // The search fills DBGrid2 with matching names in column 0. Choosing the row loads it by code
  // and switches back to the registry tab.
  tela_->BitBtn7Click();
  ASSERT_EQ(tela_->DBGrid2->rowCount(), 1);
  EXPECT_EQ(tela_->DBGrid2->item(0, 0)->text(), "NOVA EMPRESA LTDA");
  tela_->DBGrid2Escolher();
  EXPECT_EQ(tela_->CodigoAtual(), novo);
  EXPECT_EQ(tela_->PageControl1->currentWidget(), tela_->TabCadastro);
  EXPECT_EQ(tela_->DBEdit11->text(), "07526557000100");
}

}  // namespace
}  // namespace vizu
