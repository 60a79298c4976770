// The screens without a menu entry: the protocol list by kind and period
// (the last day whole), the emission-control list by name, CNPJ, status and
// environment, and the two screens whose back-ends this build lacks telling
// the user instead of appearing.
#include "app/fiscal/UTelasSemMenu.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "app/AplicacaoTeste.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

// The scripted Ok answer. The tests queue one of these for each message box they expect a screen
// to show.
const QVariant kOkSemMenu = QVariant::fromValue(TResultadoModal::Ok);

// Each test gets its own test database and a TVIZuNFe. Contexto passes the emitter code, the test
// CNPJ and environment "2" as callables. The first one captures this, so the fixture must outlive
// any screen built from the context.
class TelasSemMenu : public ::testing::Test {
 protected:
  // The i-th value is bound to parameter i, so the order of valores must match :P0, :P1 and so on
  // in the SQL.
  void Sql(const QString& sql, const QVariantList& valores = {}) {
    TConsulta q(banco.dados(), sql);
    for (int i = 0; i < valores.size(); ++i) q.SetParametro(i, valores[i]);
    q.Executar();
  }
  TContextoFiscal Contexto() {
    return {banco.dados(), nfe, [this] { return QString::number(banco.emitente); },
            [] { return QString::fromLatin1(teste::BancoDeTeste::kCnpj); }, [] { return QStringLiteral("2"); }};
  }
  teste::BancoDeTeste banco;
  TVIZuNFe nfe;
};

// Five protocol rows. Three "C" rows on 1 March 00:00, 10 March 15:30 and 11 March 00:00, one "I"
// row on 5 March, and one "C" row of another CNPJ. Only the kind, period and CNPJ decide which
// rows appear.
TEST_F(TelasSemMenu, ProtocolosDoPeriodoPorTipo) {
  const QString cnpj = QString::fromLatin1(teste::BancoDeTeste::kCnpj);
  const struct {
    QDateTime data;
    const char* tipo;
    QString cnpj;
  } linhas[] = {{QDateTime(QDate(2024, 3, 1), QTime(0, 0)), "C", cnpj},
                {QDateTime(QDate(2024, 3, 10), QTime(15, 30)), "C", cnpj},
                {QDateTime(QDate(2024, 3, 11), QTime(0, 0)), "C", cnpj},
                {QDateTime(QDate(2024, 3, 5), QTime(9, 0)), "I", cnpj},
                {QDateTime(QDate(2024, 3, 5), QTime(9, 0)), "C", QStringLiteral("99888777000100")}};
  for (const auto& l : linhas)
    Sql("insert into NFECANINUT (Data, Ambiente, MotivoSist, Protocolo, NInicial, NFinal, CNPJ) "
        "values (:P0, '2', :P1, '135240000000001', '10', '12', :P2)",
        {l.data, QString::fromLatin1(l.tipo), l.cnpj});
  teste::RoteiroInstalado roteiro;
  TFConsNFe tela(Contexto());
  roteiro->respostas = {kOkSemMenu};
  // Searching before any kind is chosen shows the message and leaves printing disabled.
  tela.Pesquisar();
  EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, QStringLiteral("NECESSÁRIO ESCOLHER UMA OPÇÃO"));
  EXPECT_FALSE(tela.BtImprime->isEnabled());

  tela.DTI->setDate(QDate(2024, 3, 1));
  tela.DTF->setDate(QDate(2024, 3, 10));
  tela.CBC->setChecked(true);
  tela.Pesquisar();
  // Two rows come back, 1 March 00:00 and 10 March 15:30: the last day counts whole. 11 March
  // 00:00 falls outside the period, and the other CNPJ is filtered out.
  EXPECT_EQ(tela.Grade->rowCount(), 2);
  EXPECT_TRUE(tela.BtImprime->isEnabled());
  tela.CBI->setChecked(true);
  // After CBI is checked, only the "I" row of 5 March comes back. The grid shows its date without
  // the time.
  tela.Pesquisar();
  ASSERT_EQ(tela.Grade->rowCount(), 1);
  EXPECT_EQ(tela.Grade->item(0, 3)->text(), QStringLiteral("I"));
  EXPECT_EQ(tela.Grade->item(0, 0)->text(), QStringLiteral("05/03/2024"));
}

// Only days 5, 6 and 10 fall inside 1–10 March. "JOAO PRODUCAO" is in environment "1", not the
// context's "2". MARIA's row has a null status and a null environment, yet it is still found under
// RadioButton2.
TEST_F(TelasSemMenu, ControleDeEmissaoFiltraNomeCnpjSituacaoEAmbiente) {
  const struct {
    const char *cliente, *cnpj, *status, *ambiente;
    int dia;
  } linhas[] = {{"JOAO DA SILVA", "11444777000161", "A", "2", 10}, {"JOAO DA SILVA", "11444777000161", "C", "2", 5},
                {"MARIA SOUZA", "22333444000155", nullptr, nullptr, 6},   {"JOAO PRODUCAO", "11444777000161", "A", "1", 6},
                {"JOAO FORA", "11444777000161", "A", "2", 11}};
  for (const auto& l : linhas)
    Sql("insert into cemissaonfe (Data, Cliente, NNota, Valor, cnpj, Status, Ambiente) values "
        "(:P0, :P1, '1', 10.5, :P2, :P3, :P4)",
        {QDateTime(QDate(2024, 3, l.dia), QTime(18, 0)), QString::fromLatin1(l.cliente), QString::fromLatin1(l.cnpj),
         l.status ? QVariant(QString::fromLatin1(l.status)) : QVariant(), l.ambiente ? QVariant(QString::fromLatin1(l.ambiente)) : QVariant()});
  teste::RoteiroInstalado roteiro;
  TFControleNfe tela(Contexto());
  roteiro->respostas = {kOkSemMenu};
  // Printing before any search only shows the message.
  tela.Imprimir();
  EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, QStringLiteral("Necessário realizar pesquisa"));

  // A final date earlier than the initial one is refused before any query runs.
  tela.dt1->setDate(QDate(2024, 3, 10));
  tela.dt2->setDate(QDate(2024, 3, 1));
  roteiro->respostas = {kOkSemMenu};
  tela.Pesquisar();
  EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, QStringLiteral("Data final não poder menor que inicial"));

  tela.dt1->setDate(QDate(2024, 3, 1));
  tela.dt2->setDate(QDate(2024, 3, 10));
  // A leading "*" searches by CNPJ instead of name. For example, "JOAO" finds day 10 ("A") and day
  // 5 ("C"): both under RadioButton1, one each under RadioButton2 and RadioButton3.
  const struct {
    const char* busca;
    QRadioButton* situacao;
    int linhas;
  } casos[] = {{"JOAO", tela.RadioButton2, 1},        {"JOAO", tela.RadioButton3, 1},
               {"JOAO", tela.RadioButton1, 2},        {"", tela.RadioButton2, 2},
               {"*11444777000161", tela.RadioButton1, 2}, {"*22333444000155", tela.RadioButton2, 1}};
  for (const auto& c : casos) {
    tela.Edit1->setText(QString::fromLatin1(c.busca));
    c.situacao->setChecked(true);
    tela.Pesquisar();
    EXPECT_EQ(tela.Grade->rowCount(), c.linhas) << c.busca << " " << c.situacao->text().toStdString();
  }
  tela.Edit1->setText(QStringLiteral("JOAO"));
  tela.RadioButton3->setChecked(true);
  tela.Pesquisar();
  ASSERT_EQ(tela.Grade->rowCount(), 1);
  // The one JOAO row under RadioButton3 is day 5's "C" row. Its column 2 is painted red, and 10.5
  // is shown as "10,50".
  EXPECT_EQ(tela.Grade->item(0, 2)->foreground().color(), QColor(Qt::red));
  EXPECT_EQ(tela.Grade->item(0, 4)->text(), QStringLiteral("10,50"));
}

// Each screen without a back-end returns nullptr and shows one message, so two Ok answers are
// queued and two requests are expected.
TEST_F(TelasSemMenu, TelasSemSuporteAvisamEmVezDeAbrir) {
  teste::RoteiroInstalado roteiro;
  roteiro->respostas = {kOkSemMenu, kOkSemMenu};
  EXPECT_EQ(AbrirTFConsulta(), nullptr);
  EXPECT_EQ(AbrirTFCartaCorrecao(), nullptr);
  ASSERT_EQ(roteiro->pedidos.size(), 2u);
  EXPECT_TRUE(roteiro->pedidos[0].mensagem.texto.startsWith(
      QStringLiteral("A tela \"CONSULTA\" não pode ser aberta nesta instalação.\n")));
  EXPECT_TRUE(roteiro->pedidos[1].mensagem.texto.contains(QStringLiteral("Capicom")));
}

}  // namespace
}  // namespace vizu
