// The voiding screen and the service status screen against the local
// authority: the entry checks, the voided range recorded row by row in one
// transaction, and every status reply shown with its mean time.
#include "app/fiscal/UInutiliza.h"
#include "app/fiscal/UNumeracaoNFe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QToolButton>
#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/TelasFiscaisTeste.h"
#include "app/data/VIZuDialetoSQL.h"
#include "app/fiscal/UOperacaoNFe.h"
#include "app/fiscal/URelatoriosControle.h"
#include "app/fiscal/UStatus.h"

namespace vizu {
namespace {

const QVariant kSimInut = QVariant::fromValue(TResultadoModal::Sim);
const QVariant kOkInut = QVariant::fromValue(TResultadoModal::Ok);

class TelaInutiliza : public teste::TelasFiscaisNaAutoridade {
 protected:
  void SetUp() override {
    TelasFiscaisNaAutoridade::SetUp();
    tela = new TFInutiliza(Contexto());
    tela->show();
  }
  void TearDown() override {
    delete tela;
    TelasFiscaisNaAutoridade::TearDown();
  }
  // The test issuer's homologation numbering, as workstation ESTACAO1 asks for it.
  TNumeracaoNota Numeracao() const {
    TNumeracaoNota n;
    n.codigoEmitente = banco.emitente;
    n.cnpjEmitente = QString::fromLatin1(teste::BancoDeTeste::kCnpj);
    n.ambiente = QStringLiteral("2");
    n.estacao = QStringLiteral("ESTACAO1");
    return n;
  }
  TFInutiliza* tela = nullptr;
};

TEST_F(TelaInutiliza, AnosEVerificacoesDeEntrada) {
  // The screen opens on the first number, not on its close image.
  QApplication::setActiveWindow(tela);
  EXPECT_EQ(QApplication::focusWidget(), tela->Edit4);
  EXPECT_EQ(tela->Image1->focusPolicy(), Qt::NoFocus);
  // The state's year (the test's clock: 10/03/2024 in São Paulo) and the one before it.
  ASSERT_EQ(tela->ComboBox1->count(), 2);
  EXPECT_EQ(tela->ComboBox1->itemText(0), QStringLiteral("2023"));
  EXPECT_EQ(tela->ComboBox1->currentText(), QStringLiteral("2024"));
  EXPECT_EQ(tela->Edit6->text(), QStringLiteral("Motivo de ordem técnica"));

  teste::RoteiroInstalado roteiro;
  const struct {
    const char *inicial, *final_, *justificativa, *mensagem;
  } casos[] = {{"", "12", "MOTIVO DE ORDEM TECNICA", "NÚMERO INICIAL NÃO PODE SER NULO"},
               {"10", "", "MOTIVO DE ORDEM TECNICA", "NÚMERO FINAL NÃO PODE SER NULO"},
               {"10", "12", "", "JUSTIFICATIVA INDEVIDA"}};
  for (const auto& c : casos) {
    tela->Edit4->setText(QString::fromUtf8(c.inicial));
    tela->Edit5->setText(QString::fromUtf8(c.final_));
    tela->Edit6->setText(QString::fromUtf8(c.justificativa));
    roteiro->respostas = {kOkInut};
    EXPECT_FALSE(tela->Confirmar());
    EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, QString::fromUtf8(c.mensagem));
    EXPECT_EQ(roteiro->pedidos.back().mensagem.titulo, QStringLiteral(" INFORMAÇÃO"));
  }
  // Giving up at the question sends nothing.
  tela->Edit6->setText(QStringLiteral("MOTIVO DE ORDEM TECNICA"));
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Nao)};
  EXPECT_FALSE(tela->Confirmar());
  EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, QStringLiteral("CONFIRMA INFORMAÇÃO"));
  EXPECT_TRUE(sefaz->Registros().empty());
}

// The range typed key by key with each text a person may write: a whole
// number as shown reaches the question, anything else is refused naming its
// field before anything is asked or sent.
TEST_F(TelaInutiliza, NumerosDigitadosLidosComoMostradosOuRecusadosPeloNome) {
  QApplication::setActiveWindow(tela);
  teste::RoteiroInstalado roteiro;
  const std::pair<QLineEdit*, QString> campos[] = {{tela->Edit4, QStringLiteral("Número Inicial")},
                                                  {tela->Edit5, QStringLiteral("Número Final")}};
  for (const auto& [campo, nome] : campos) {
    for (const teste::TValorDigitado& x : teste::ValoresDigitados()) {
      SCOPED_TRACE(nome.toStdString() + " <- " + x.digitado);
      tela->Edit4->setText(QStringLiteral("10"));
      tela->Edit5->setText(QStringLiteral("12"));
      teste::DigitarSobre(campo, x.digitado);
      EXPECT_EQ(campo->text(), QString::fromUtf8(x.digitado));
      roteiro->pedidos.clear();
      roteiro->respostas = {x.LidoComo(true) ? QVariant::fromValue(TResultadoModal::Nao) : kOkInut};
      EXPECT_FALSE(tela->Confirmar());
      ASSERT_EQ(roteiro->pedidos.size(), 1u);
      const QString texto = roteiro->pedidos.back().mensagem.texto;
      if (x.LidoComo(true)) {
        EXPECT_EQ(texto, QStringLiteral("CONFIRMA INFORMAÇÃO"));
      } else {
        EXPECT_TRUE(texto.startsWith("Campo \"" + nome + "\": '" + x.digitado + "'")) << texto.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), campo);
      }
    }
  }
  EXPECT_TRUE(sefaz->Registros().empty());
}

TEST_F(TelaInutiliza, FaixaInutilizadaGravaUmaLinhaPorNumero) {
  teste::RoteiroInstalado roteiro;
  const struct {
    int inicial, final_;
  } faixas[] = {{10, 12}, {7, 7}};
  for (const auto& f : faixas) {
    tela->Edit4->setText(QString::number(f.inicial));
    tela->Edit5->setText(QString::number(f.final_));
    roteiro->respostas = {kSimInut, kOkInut};
    ASSERT_TRUE(tela->Confirmar()) << teste::TelasFiscaisNaAutoridade::Mensagens(*roteiro).join("|").toStdString();
    EXPECT_EQ(tela->edStatus->text(), QStringLiteral("102"));
    // The granted voiding is told, with the range and the protocol.
    const TPedidoMensagem& aviso = roteiro->pedidos.back().mensagem;
    EXPECT_EQ(aviso.tipo, TTipoDialogo::Informacao);
    EXPECT_TRUE(aviso.texto.startsWith(QStringLiteral("102 - "))) << aviso.texto.toStdString();
    EXPECT_TRUE(aviso.texto.contains(QStringLiteral("Números %1 a %2 da série 1 inutilizados.").arg(f.inicial).arg(f.final_)))
        << aviso.texto.toStdString();
    EXPECT_TRUE(aviso.texto.endsWith(QStringLiteral("Protocolo: ") + tela->edProtocolo->text()))
        << aviso.texto.toStdString();
    // The reason and the date shown whole.
    for (QLineEdit* e : {tela->edMotivo, tela->edData, tela->edProtocolo})
      EXPECT_GE(e->contentsRect().width(), e->fontMetrics().horizontalAdvance(e->text())) << e->text().toStdString();
    EXPECT_EQ(tela->edAmbiente->text(), QStringLiteral("2"));
    EXPECT_EQ(tela->edNumeroI->text(), QString::number(f.inicial));
    EXPECT_EQ(tela->ednumeroF->text(), QString::number(f.final_));
    EXPECT_EQ(tela->edProtocolo->text().size(), 15);
    EXPECT_FALSE(tela->edData->text().isEmpty());

    TConsulta q(banco.dados(), "select * from VendaNfe where numNota between :P0 and :P1 order by numNota");
    q.SetParametro(0, f.inicial);
    q.SetParametro(1, f.final_);
    q.Abrir();
    ASSERT_EQ(q.Quantidade(), f.final_ - f.inicial + 1);
    for (int n = f.inicial; n <= f.final_; ++n, q.Proximo()) {
      EXPECT_EQ(q.Inteiro("numNota"), n);
      EXPECT_EQ(q.Inteiro("Status"), 102);
      EXPECT_EQ(q.Texto("chaveNfe"), QString(44, QLatin1Char('0')));
      EXPECT_EQ(q.Texto("Cliente"), QStringLiteral("INUTILIZAÇÃO DE NÚMERO"));
      EXPECT_EQ(q.Texto("Protocolo"), tela->edProtocolo->text());
      // The number's own row: the model and series of the notes it numbers.
      EXPECT_EQ(q.Texto("modelo"), QStringLiteral("55"));
      EXPECT_EQ(q.Texto("serie"), QStringLiteral("001"));
      EXPECT_EQ(q.Texto("ambiente"), QStringLiteral("2"));
      EXPECT_EQ(q.Texto("CnpjEmitente"), QString::fromLatin1(teste::BancoDeTeste::kCnpj));
      EXPECT_EQ(q.Texto("cpfCNPJ"), QString::fromLatin1(teste::BancoDeTeste::kCnpj));
      EXPECT_EQ(q.Texto("Usuario"), QStringLiteral("MARIA"));
      EXPECT_EQ(q.Texto("descStatus"), tela->edMotivo->text());
    }
  }
}

// A number taken and released (its own row, status 0) is voided in place,
// and the next reservation takes a new number instead of handing it out.
TEST_F(TelaInutiliza, NumeroLiberadoInutilizadoNaoVoltaParaANumeracao) {
  teste::RoteiroInstalado roteiro;
  Sql("update Emitente set NumeroNFHomolg=1");
  TNumeracaoNota n = Numeracao();
  const TNotaReservada tomada = ReservarNumeroNota(banco.dados(), n);
  ASSERT_EQ(tomada.numero, 1);
  ASSERT_TRUE(LiberarNumero(banco.dados(), tomada.id));

  tela->Edit4->setText(QStringLiteral("1"));
  tela->Edit5->setText(QStringLiteral("1"));
  roteiro->respostas = {kSimInut, kOkInut};
  ASSERT_TRUE(tela->Confirmar()) << teste::TelasFiscaisNaAutoridade::Mensagens(*roteiro).join("|").toStdString();
  EXPECT_EQ(Contar("select * from VendaNfe where numNota=1"), 1);
  EXPECT_EQ(Contar("select * from VendaNfe where numNota=1 and Status=102 and modelo='55' and serie='001'"), 1);
  EXPECT_FALSE(LiberarNumero(banco.dados(), tomada.id));

  n.estacao = QStringLiteral("ESTACAO2");
  EXPECT_EQ(ReservarNumeroNota(banco.dados(), n).numero, 2);
}

// The authority voids the range and its reply is lost: nothing is recorded
// and the user is told the fate is unknown. Asked again, the authority
// answers 563: the numbers are voided at the authority with the protocol
// not held here; they are recorded as voided, the user is told so, and no
// voiding document holding the 563 is saved as if it were the proof.
TEST_F(TelaInutiliza, RespostaPerdidaPedidaDeNovoMarcaInutilizadosSemComprovante) {
  teste::RoteiroInstalado roteiro;
  autoridade::TRoteiro perdida;
  perdida.Falha = autoridade::TFalha::Descartar;
  sefaz->Roteirizar(autoridade::TServico::Inutilizacao, perdida);
  tela->Edit4->setText(QStringLiteral("20"));
  tela->Edit5->setText(QStringLiteral("22"));
  roteiro->respostas = {kSimInut, kOkInut};
  EXPECT_FALSE(tela->Confirmar());
  ASSERT_FALSE(Mensagens(*roteiro).isEmpty());
  EXPECT_TRUE(Mensagens(*roteiro).back().startsWith(QStringLiteral("Situação da inutilização indeterminada")))
      << Mensagens(*roteiro).back().toStdString();
  EXPECT_EQ(Contar("select * from VendaNfe"), 0);

  roteiro->pedidos.clear();
  roteiro->respostas = {kSimInut, kOkInut};
  ASSERT_TRUE(tela->Confirmar()) << Mensagens(*roteiro).join("|").toStdString();
  EXPECT_NE(sefaz->Registros().back().Resposta.find("<cStat>563</cStat>"), std::string::npos);
  EXPECT_EQ(tela->edStatus->text(), QStringLiteral("563"));
  // The confirmation, then the word on the outcome.
  ASSERT_EQ(Mensagens(*roteiro).size(), 2);
  EXPECT_EQ(Mensagens(*roteiro)[0], QStringLiteral("CONFIRMA INFORMAÇÃO"));
  EXPECT_EQ(Mensagens(*roteiro)[1],
            QStringLiteral("Os números 20 a 22 já estão inutilizados na SEFAZ (563), mas o protocolo da inutilização "
                           "não está guardado aqui: a resposta do pedido que a SEFAZ homologou se perdeu.\nOs "
                           "números foram marcados como inutilizados."));
  TConsulta q(banco.dados(), "select * from VendaNfe order by numNota");
  q.Abrir();
  ASSERT_EQ(q.Quantidade(), 3);
  for (int n = 20; n <= 22; ++n, q.Proximo()) {
    EXPECT_EQ(q.Inteiro("numNota"), n);
    EXPECT_EQ(q.Inteiro("Status"), 102);
    EXPECT_EQ(q.Texto("Cliente"), QStringLiteral("INUTILIZAÇÃO DE NÚMERO"));
    EXPECT_TRUE(q.Texto("Protocolo").isEmpty());
    EXPECT_EQ(q.Texto("descStatus"), QStringLiteral("Inutilizado na SEFAZ (563), protocolo não guardado"));
  }
  // No voiding document anywhere under the program's folders.
  for (const auto& e : std::filesystem::recursive_directory_iterator(banco.raiz()))
    EXPECT_EQ(e.path().string().find("procInutNFe"), std::string::npos) << e.path();
  // The numbers are not handed out again.
  Sql("update Emitente set NumeroNFHomolg=20");
  TNumeracaoNota n = Numeracao();
  EXPECT_EQ(ReservarNumeroNota(banco.dados(), n).numero, 23);
}

// The year offered and sent is the issuer's state's (the test runs again
// under TZ=UTC, where 22:30 of 31 December in São Paulo is already the next
// year's 01:30), with the year before it; on 31 December of a leap year too.
// The request carries that year and the rows are dated by the authority's
// receipt, in the state's time.
TEST_F(TelaInutiliza, AnoDoEstadoNaViradaDoAno) {
  teste::RoteiroInstalado roteiro;
  const struct {
    TDateTime agora;
    const char *anterior, *atual, *ano;
    int numero;
  } casos[] = {{EncodeDateTime(2026, 12, 31, 22, 30, 0, 0), "2025", "2026", "26", 7},
               {EncodeDateTime(2024, 12, 31, 12, 0, 0, 0), "2023", "2024", "24", 8}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ano);
    RelogioEm(c.agora);
    tela->hide();
    tela->show();
    ASSERT_EQ(tela->ComboBox1->count(), 2);
    EXPECT_EQ(tela->ComboBox1->itemText(0), QString::fromLatin1(c.anterior));
    EXPECT_EQ(tela->ComboBox1->currentText(), QString::fromLatin1(c.atual));
    tela->Edit4->setText(QString::number(c.numero));
    tela->Edit5->setText(QString::number(c.numero));
    roteiro->respostas = {kSimInut, kOkInut};
    ASSERT_TRUE(tela->Confirmar()) << Mensagens(*roteiro).join("|").toStdString();
    ASSERT_FALSE(sefaz->Registros().empty());
    const autoridade::TRegistro pedido = sefaz->Registros().back();
    EXPECT_EQ(pedido.Servico, autoridade::TServico::Inutilizacao);
    EXPECT_NE(pedido.Mensagem.find(std::string("<ano>") + c.ano + "</ano>"), std::string::npos) << pedido.Mensagem;
    EXPECT_EQ(tela->edAno->text(), QString::fromLatin1(c.atual));
    const QString dia = DataHoraQt(c.agora).toString("dd/MM/yyyy");
    EXPECT_TRUE(tela->edData->text().startsWith(dia)) << tela->edData->text().toStdString();
    TConsulta q(banco.dados(), "select dtEmissao from VendaNfe where numNota=:P0 and Status=102");
    q.SetParametro(0, c.numero);
    q.Abrir();
    ASSERT_EQ(q.Quantidade(), 1);
    EXPECT_EQ(q.DataHora("dtEmissao"), DataHoraQt(c.agora));
  }
}

// A voiding granted proves that the authority holds no note of its numbers:
// each row it has not settled (a note sent with its answer unknown, one not
// received, one stored) is voided with the voiding's protocol, unsent and
// without its receipt or reservation, and the recovery no longer asks about
// it. A row the authority settled keeps its state. The voided row carries
// what a voiding carries, whatever note it held (no value, no customer's
// document, the all-zero key), and the movement report adds nothing for it.
TEST_F(TelaInutiliza, NotaPendenteDaFaixaFicaInutilizadaComOProtocolo) {
  teste::RoteiroInstalado roteiro;
  const struct {
    int status, enviada;
    bool inutilizada;
  } linhas[] = {{1, 1, true},    {11, 1, true},   {103, 1, true},  {104, 1, true},  {105, 1, true},
                {217, 1, true},  {217, 0, true},  {1, 0, true},    {100, 0, false}, {150, 0, false},
                {110, 0, false}, {301, 0, false}, {101, 0, false}, {135, 0, false}, {155, 0, false}};
  const int ultimo = static_cast<int>(std::size(linhas));
  // Sent an hour ago, past any grace; one more pending note after the range.
  const QString inserir = "insert into VendaNfe (numNota, Status, descStatus, chaveNfe, Cliente, ambiente, modelo, "
                          "serie, CnpjEmitente, Estacao, Reserva, Enviada, Recibo, Protocolo, Duplicata, EnviadaEm, "
                          "Valor, cpfCNPJ, dtEmissao) "
                          "values (:P0, :P1, 'SITUACAO', :P2, 'MARIA', '2', '55', '001', :P3, 'ESTACAO1', :P4, :P5, "
                          ":P6, :P7, 0, " + AgoraNoServidor(banco.dados().Motor(), 3600) +
                          ", 150, '52998224725', :P8)";
  auto semear = [&](int numero, int status, int enviada, bool resolvida) {
    Sql(inserir, {numero, status, QString::fromStdString(teste::ChaveDeTeste(numero)),
                  QString::fromLatin1(teste::BancoDeTeste::kCnpj), QStringLiteral("RESERVA-%1").arg(numero), enviada,
                  enviada == 1 ? QVariant(QStringLiteral("351000000000%1").arg(numero, 3, 10, QLatin1Char('0')))
                               : QVariant(),
                  resolvida ? QVariant(QStringLiteral("135240000000077")) : QVariant(),
                  QDateTime(QDate(2024, 3, 9), QTime(10, 0))});
  };
  for (int i = 0; i < ultimo; ++i) semear(i + 1, linhas[i].status, linhas[i].enviada, !linhas[i].inutilizada);
  semear(ultimo + 1, 11, 1, false);

  tela->Edit4->setText(QStringLiteral("1"));
  tela->Edit5->setText(QString::number(ultimo));
  roteiro->respostas = {kSimInut, kOkInut};
  ASSERT_TRUE(tela->Confirmar()) << Mensagens(*roteiro).join("|").toStdString();
  const QString protocolo = tela->edProtocolo->text();
  ASSERT_EQ(protocolo.size(), 15);
  for (int i = 0; i < ultimo; ++i) {
    SCOPED_TRACE(QString("status %1, enviada %2").arg(linhas[i].status).arg(linhas[i].enviada).toStdString());
    TConsulta q(banco.dados(), "select * from VendaNfe where numNota=:P0");
    q.SetParametro(0, i + 1);
    q.Abrir();
    ASSERT_EQ(q.Quantidade(), 1);
    if (linhas[i].inutilizada) {
      EXPECT_EQ(q.Inteiro("Status"), 102);
      EXPECT_EQ(q.Texto("Protocolo"), protocolo);
      EXPECT_EQ(q.Real("Valor"), 0.0);
      EXPECT_EQ(q.Texto("cpfCNPJ"), QString::fromLatin1(teste::BancoDeTeste::kCnpj));
      EXPECT_EQ(q.Texto("chaveNfe"), QString(44, QLatin1Char('0')));
      EXPECT_EQ(q.Texto("Cliente"), QStringLiteral("INUTILIZAÇÃO DE NÚMERO"));
      EXPECT_EQ(q.DataHora("dtEmissao").date(), QDate(2024, 3, 10));
      EXPECT_EQ(q.Texto("descStatus"), tela->edMotivo->text());
      EXPECT_EQ(q.Inteiro("Enviada"), 0);
      EXPECT_TRUE(q.Texto("Recibo").isEmpty());
      EXPECT_TRUE(q.Texto("Reserva").isEmpty());
    } else {
      EXPECT_EQ(q.Inteiro("Status"), linhas[i].status);
      EXPECT_EQ(q.Texto("Protocolo"), QStringLiteral("135240000000077"));
      EXPECT_EQ(q.Texto("descStatus"), QStringLiteral("SITUACAO"));
      EXPECT_EQ(q.Real("Valor"), 150.0);
      EXPECT_EQ(q.Texto("chaveNfe").toStdString(), teste::ChaveDeTeste(i + 1));
    }
  }
  // The movement report: the voided numbers (one voided by an older version,
  // which kept the note's value, among them) add nothing; the notes settled
  // add their value.
  Sql("insert into VendaNfe (numNota, Status, descStatus, Cliente, ambiente, modelo, serie, CnpjEmitente, Valor) "
      "values (99, 102, 'Inutilização de número homologado', 'INUTILIZAÇÃO DE NÚMERO', '2', '55', '001', :P0, 150)",
      {QString::fromLatin1(teste::BancoDeTeste::kCnpj)});
  TConsulta notas(banco.dados(), "select * from VendaNfe order by numNota desc");
  notas.Abrir();
  const TRelatorioNotasFiscais movimento(notas, banco.dados().QEmitente, "10/03/2024", "10/03/2024");
  int grupos102 = 0;
  for (const TGrupoNotasRelatorio& g : movimento.Grupos()) {
    SCOPED_TRACE(g.Status.toStdString());
    if (g.Status == QLatin1String("102")) {
      ++grupos102;
      EXPECT_EQ(g.linhas.size(), 8u + 1u);
      EXPECT_EQ(g.Total(), 0.0);
    } else {
      EXPECT_EQ(g.Total(), 150.0 * static_cast<double>(g.linhas.size()));
    }
  }
  EXPECT_EQ(grupos102, 1);
  // Each note settled or pending outside the range: its line and its group's total.
  EXPECT_EQ(movimento.Html().count(QStringLiteral("150,00")), 8 + 8) << movimento.Html().toStdString();
  // The recovery asks only about the pending note outside the range (here
  // without the authority's note services: its query fails).
  QStringList falhas;
  int preparado = 0;
  EXPECT_EQ(SanearNotasPendentes(banco.dados(), nfe, QString::fromLatin1(teste::BancoDeTeste::kCnpj),
                                 QStringLiteral("2"), 0, &falhas, [&] { ++preparado; }),
            0);
  EXPECT_EQ(preparado, 1);
  ASSERT_EQ(falhas.size(), 1) << falhas.join("|").toStdString();
  EXPECT_TRUE(falhas[0].startsWith(QString::fromStdString(teste::ChaveDeTeste(ultimo + 1)))) << falhas[0].toStdString();
  EXPECT_EQ(Contar("select * from VendaNfe where numNota=:P0 and Status=11 and Enviada=1", {ultimo + 1}), 1);
}

TEST_F(TelaInutiliza, FalhaNoMeioDaFaixaNaoDeixaLinhas) {
  teste::RoteiroInstalado roteiro;
  Sql("create trigger falha_inut before insert on VendaNfe when new.numNota = 11 "
      "begin select raise(abort, 'falha de gravacao'); end");
  tela->Edit4->setText(QStringLiteral("10"));
  tela->Edit5->setText(QStringLiteral("12"));
  roteiro->respostas = {kSimInut, kOkInut};
  EXPECT_FALSE(tela->Confirmar());
  EXPECT_EQ(roteiro->pedidos.back().mensagem.tipo, TTipoDialogo::Erro);
  EXPECT_EQ(Contar("select * from VendaNfe"), 0);
}

TEST_F(TelaInutiliza, AberturaPeloControle) {
  teste::RoteiroInstalado roteiro;
  roteiro->respostas = {kOkInut};
  EXPECT_EQ(AbrirInutiliza(Contexto(), true), nullptr);
  EXPECT_EQ(roteiro->pedidos.back().mensagem.texto,
            QStringLiteral("Operação não permitida.\nFeche o sistema e tente novamente."));
  TContextoFiscal semEmitente = Contexto();
  semEmitente.codigoEmitente = [] { return QString::fromLatin1(kSemEmitente); };
  EXPECT_EQ(AbrirInutiliza(semEmitente, false), nullptr);
  TFInutiliza* aberta = AbrirInutiliza(Contexto(), false);
  ASSERT_NE(aberta, nullptr);
  EXPECT_TRUE(aberta->isVisible());
  EXPECT_EQ(AbrirInutiliza(Contexto(), false), aberta);  // one screen at a time
  aberta->close();  // frees itself
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TFInutiliza* nova = AbrirInutiliza(Contexto(), false);
  ASSERT_NE(nova, nullptr);
  delete nova;
}

class TelaStatusServico : public teste::TelasFiscaisNaAutoridade {};

TEST_F(TelaStatusServico, MostraCadaRespostaComOTempoMedio) {
  teste::RoteiroInstalado roteiro;
  auto* tela = new TFStatus(Contexto());
  tela->show();  // the query runs when the screen is shown
  EXPECT_EQ(tela->lbAmbiente->text(), QStringLiteral(": HOMOLOGAÇÃO(TESTE)"));
  EXPECT_EQ(tela->lbStatus->text(), QStringLiteral(": 107 Serviço em Operação"));
  EXPECT_EQ(tela->lbUF->text(), QStringLiteral(": 35"));
  EXPECT_EQ(tela->lbTempo->text(), QStringLiteral(": 00:00:01"));
  EXPECT_TRUE(tela->lbEnvio->text().startsWith(QStringLiteral(": 10/03/2024")));
  EXPECT_FALSE(tela->memoRespWS->toPlainText().isEmpty());

  autoridade::TRoteiro paralisado;
  paralisado.cStat = 108;
  paralisado.xMotivo = "Servico Paralisado Momentaneamente";
  sefaz->Roteirizar(autoridade::TServico::StatusServico, paralisado);
  EXPECT_TRUE(tela->Consultar());
  EXPECT_EQ(tela->lbStatus->text(), QStringLiteral(": 108 Servico Paralisado Momentaneamente"));
  EXPECT_TRUE(roteiro->pedidos.empty());
  delete tela;
}

// A sale screen leaves the shared component set to the form of the note it
// built last (here a contingency, the SVC-AN). The status and the voiding,
// which are about no note, go to the issuer's own service all the same,
// the contingencies' services being at addresses of their own.
TEST_F(TelaStatusServico, DepoisDeNotaEmContingenciaPedidosSemNotaVaoAoEstado) {
  std::string tabela = "[NFe_SP_H]\nNfeStatusServico_4.00=" + sefaz->URL("/ws/status") +
                       "\nNfeInutilizacao_4.00=" + sefaz->URL("/ws/inutilizacao") + "\n";
  for (const std::string svc : {"SVC-AN", "SVC-RS"}) {
    tabela += "[NFe_" + svc + "_H]\nNfeStatusServico_4.00=" + sefaz->URL("/" + svc + "/status") +
              "\nNfeInutilizacao_4.00=" + sefaz->URL("/" + svc + "/inutilizacao") + "\n";
  }
  sefaz->CarregarTabela(tabela);
  nfe.Configuracoes().WebServices().SetParams(DividirTexto(U'\n', tabela));
  nfe.Configuracoes().Geral().SetFormaEmissao(teSVCAN);

  teste::RoteiroInstalado roteiro;
  auto* status = new TFStatus(Contexto());
  status->show();
  EXPECT_EQ(status->lbStatus->text(), QStringLiteral(": 107 Serviço em Operação"));
  delete status;
  nfe.Configuracoes().Geral().SetFormaEmissao(teSVCRS);
  auto* inutiliza = new TFInutiliza(Contexto());
  inutiliza->show();
  inutiliza->Edit4->setText(QStringLiteral("10"));
  inutiliza->Edit5->setText(QStringLiteral("12"));
  roteiro->respostas = {kSimInut, kOkInut};
  EXPECT_TRUE(inutiliza->Confirmar()) << Mensagens(*roteiro).join("|").toStdString();
  EXPECT_EQ(inutiliza->edStatus->text(), QStringLiteral("102"));
  delete inutiliza;
  std::vector<std::string> caminhos;
  for (const auto& r : sefaz->Registros()) caminhos.push_back(r.Caminho);
  EXPECT_EQ(caminhos, (std::vector<std::string>{"/ws/status", "/ws/inutilizacao"}));
}

// The voiding and the status query against a slow authority, with the
// screen closed every way there is while the request is out: at once (the
// status window lets the clicks through) and when the answer comes back
// (clicks waiting in the queue), its pending deletion then run as the next
// modal window's loop would run it. The screen stays, the answer is taken
// once, and the screen closes when nothing is pending. Asked while another
// operation holds the component, neither screen sends anything.
class TelasDuranteOPedido : public teste::TelasFiscaisNaAutoridade {
 protected:
  void TearDown() override {
    nfe.OnStatusChange = nullptr;
    TelasFiscaisNaAutoridade::TearDown();
  }
  int Pedidos(autoridade::TServico servico) const {
    int n = 0;
    for (const autoridade::TRegistro& r : sefaz->Registros()) n += r.Servico == servico;
    return n;
  }
};

TEST_F(TelasDuranteOPedido, TelaNaoFechaEnquantoEsperaASefaz) {
  teste::RoteiroInstalado roteiro;
  QPointer<TFInutiliza> inutiliza = new TFInutiliza(Contexto());
  inutiliza->show();
  inutiliza->Edit4->setText(QStringLiteral("10"));
  inutiliza->Edit5->setText(QStringLiteral("12"));
  QPointer<TFStatus> status = new TFStatus(Contexto());
  status->show();  // its first query, before the authority is slowed down
  const struct {
    const char* nome;
    autoridade::TServico servico;
    TStatusVIZuNFe enviando;
    QPointer<QWidget> tela;
    QToolButton* fechar;
    std::function<bool()> operar;  // its questions answered
    int cStat;                     // scripted; 0: the authority decides
    std::function<bool()> respostaMostrada;
  } casos[] = {
      {"inutilização", autoridade::TServico::Inutilizacao, stNFeInutilizacao, inutiliza.data(), inutiliza->Image1,
       [&] {
         roteiro->respostas = {kSimInut, kOkInut};
         return inutiliza->Confirmar();
       },
       0, [&] { return inutiliza->edStatus->text() == QLatin1String("102"); }},
      {"status do serviço", autoridade::TServico::StatusServico, stNFeStatusServico, status.data(), status->Image1,
       [&] { return status->Consultar(); }, 108,
       [&] { return status->lbStatus->text().startsWith(QStringLiteral(": 108 ")); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const int antes = Pedidos(c.servico);
    {
      TOperacaoNFe outra;
      roteiro->pedidos.clear();
      EXPECT_FALSE(c.operar());
      EXPECT_EQ(Pedidos(c.servico), antes);
      EXPECT_TRUE(roteiro->pedidos.empty());
    }

    autoridade::TRoteiro lento;
    lento.Falha = autoridade::TFalha::Atraso;
    lento.AtrasoMs = 300;
    lento.cStat = c.cStat;
    sefaz->Roteirizar(c.servico, lento);
    const QPointer<QWidget> tela = c.tela;
    QToolButton* imagem = c.fechar;
    auto fecharTudo = [tela, imagem] {
      if (!tela) return;
      QTest::mouseClick(imagem, Qt::LeftButton);
      QTest::keyClick(tela, Qt::Key_Escape);
      tela->close();
    };
    bool imagemLigada = true, feito = false;
    // As the status window does: events go through at each step.
    nfe.OnStatusChange = [&](TVIZuDFe&) {
      QCoreApplication::processEvents();
      if (feito || nfe.Status() != c.enviando) return;
      feito = true;
      imagemLigada = imagem->isEnabled();
      fecharTudo();
      QMetaObject::invokeMethod(
          qApp,
          [fecharTudo] {
            fecharTudo();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          },
          Qt::QueuedConnection);
    };
    EXPECT_TRUE(c.operar()) << Mensagens(*roteiro).join("|").toStdString();
    nfe.OnStatusChange = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(feito);
    EXPECT_FALSE(imagemLigada);
    ASSERT_TRUE(tela);
    EXPECT_TRUE(tela->isVisible());
    EXPECT_TRUE(imagem->isEnabled());
    EXPECT_EQ(Pedidos(c.servico), antes + 1);
    EXPECT_TRUE(c.respostaMostrada());
  }
  EXPECT_EQ(Contar("select * from VendaNfe where Status=102"), 3);
  for (const auto& c : casos) {
    QPointer<QWidget> tela = c.tela;
    ASSERT_TRUE(tela);
    EXPECT_TRUE(tela->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(tela) << c.nome;
  }
}

TEST(TempoMedioStatus, MinutosESegundos) {
  const struct {
    int segundos;
    const char* texto;
  } casos[] = {{0, "00:00:00"}, {1, "00:00:01"}, {75, "00:01:15"}, {3661, "01:01:01"}};
  for (const auto& c : casos) EXPECT_EQ(TempoMedioTexto(c.segundos), QString::fromLatin1(c.texto)) << c.segundos;
}

}  // namespace
}  // namespace vizu
