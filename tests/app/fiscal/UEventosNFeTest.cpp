// The cancellation and correction-letter panels against the local
// authority: the justification limits, the rows written, the event files
// checked by the official schemas and xmlsec1, the letters' sequence, and a
// letter whose log row cannot be written leaving the note unflagged.
#include "app/fiscal/UEventosNFe.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/TelasFiscaisTeste.h"
#include "app/fiscal/URelatoriosControle.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"
#include "webservices/messages/fscEnvEventoNFe.h"

namespace vizu {
namespace {

// Queued answers for the dialogs a panel raises, taken in the order they are raised. Each step
// fills roteiro->respostas with one entry per dialog it expects, for example Sim for a
// confirmation and then Ok for the message that reports the outcome.
const QVariant kSim = QVariant::fromValue(TResultadoModal::Sim);
const QVariant kOk = QVariant::fromValue(TResultadoModal::Ok);

// This is the key of the seeded note. The letter rows are checked against it, and SetUp writes it
// into the VendaNfe row.
const QString kChave = QString::fromStdString(teste::ChaveDeTeste(1));

// Each test starts from one authorised note: a VendaNfe row with status 100 and its matching
// TNotaSelecionada. The panels are children of a shown widget, so their isVisible checks mean
// something.
class PainelEventosNFe : public teste::TelasFiscaisNaAutoridade {
 protected:
  void SetUp() override {
    TelasFiscaisNaAutoridade::SetUp();
    // The row's id must be 1, because nota.id below and every later query on id=1 rely on it. Its
    // protocol must equal nota.protocol, because the tests on cut replies count rows that still
    // hold that protocol.
    Sql("insert into VendaNfe (numNota, Status, descStatus, chaveNfe, Protocolo, ambiente, CnpjEmitente, Valor) "
        "values (1, 100, 'Autorizado o uso da NF-e', :P0, '135240000000001', '2', :P1, 10)",
        {kChave, QString::fromLatin1(teste::BancoDeTeste::kCnpj)});
    nota.id = 1;
    nota.numNota = 1;
    nota.chaveNfe = kChave;
    nota.protocolo = QStringLiteral("135240000000001");
    nota.status = 100;
    // A Qt child widget is visible only while its parent is shown. Without this,
    // painel.isVisible() would stay false even after Abrir succeeds.
    tela.resize(800, 600);
    tela.show();
  }
  // This expects exactly one event in the component after a Confirmar, so each confirmation leaves
  // only its own event. It returns the file name recorded in the reply, which the tests validate
  // against a schema or read back.
  std::string ArquivoDoEvento() {
    EXPECT_EQ(nfe.EventoNFe().Evento.Count(), 1);
    return nfe.EventoNFe().Evento.Items(0)->RetInfEvento.NomeArquivo;
  }

  QWidget tela;
  TNotaSelecionada nota;
};

TEST_F(PainelEventosNFe, CancelamentoRecusaJustificativaCurtaEGravaOProtocolo) {
  teste::RoteiroInstalado roteiro;
  TPainelCancelamento painel(Contexto(), &tela);
  int pesquisas = 0;
  painel.AoAtualizar = [&] { ++pesquisas; };

  // A note already at status 135 cannot be cancelled. Abrir refuses it and shows one message,
  // which the single Ok answers; that message becomes mensagens[0].
  TNotaSelecionada cancelada = nota;
  cancelada.status = 135;
  roteiro->respostas = {kOk};
  EXPECT_FALSE(painel.Abrir(cancelada));
  ASSERT_TRUE(painel.Abrir(nota));
  EXPECT_TRUE(painel.isVisible());

  // These three texts are all refused. The empty text gets its own message, while the 4- and
  // 15-character texts get the "too short" one. The threshold is therefore more than 15
  // characters, so the 16-character text below is the shortest one accepted.
  const struct {
    const char* texto;
    const char* mensagem;
  } recusas[] = {{"", "Necessário informar justificativa. Se não deseja mais cancelar, digite sair"},
                 {"SAIR", "Justificativa muito curta. Deve ser superior a 15."},
                 {"ERRO DE DIGITAC", "Justificativa muito curta. Deve ser superior a 15."}};  // 15
  for (const auto& r : recusas) {
    // Each refused attempt raises exactly one dialog, so exactly one Ok is queued before each try.
    roteiro->respostas = {kOk};
    painel.Edit2->setText(QString::fromUtf8(r.texto));
    EXPECT_FALSE(painel.Confirmar()) << r.texto;
  }
  painel.Edit2->setText(QStringLiteral("ERRO DE DIGITACA"));  // 16
  // Sim answers the question "are you sure", and Ok acknowledges the outcome message whose text is
  // checked below.
  roteiro->respostas = {kSim, kOk};
  ASSERT_TRUE(painel.Confirmar()) << Mensagens(*roteiro).join("|").toStdString();

  const TRetInfEvento& r = nfe.EventoNFe().Evento.Items(0)->RetInfEvento;
  const QStringList mensagens = Mensagens(*roteiro);
  // There are six messages in all: the status refusal, the three short-justification refusals, the
  // confirmation and the outcome.
  ASSERT_EQ(mensagens.size(), 6);
  EXPECT_EQ(mensagens[0], QStringLiteral("Nota fiscal com status incompatível para Cancelamento"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mensagens[i + 1], QString::fromUtf8(recusas[i].mensagem));
  EXPECT_EQ(mensagens[4], QStringLiteral("Tem certeza que deseja cancelar a nota 1"));
  // The cancellation ends with a word of its outcome.
  EXPECT_EQ(mensagens[5], QStringLiteral("NF-e 1 cancelada.\rProtocolo do cancelamento: ") +
                              QString::fromStdString(r.nProt) + "\r" + QString::fromStdString(r.xMotivo));
  // The outcome is shown as an information dialog, not an error.
  EXPECT_EQ(roteiro->pedidos.back().mensagem.tipo, TTipoDialogo::Informacao);
  EXPECT_FALSE(r.nProt.empty());
  EXPECT_FALSE(painel.isVisible());
  // AoAtualizar runs only on a successful cancellation. The status refusal and the three rejected
  // texts do not call it.
  EXPECT_EQ(pesquisas, 1);

  // The note's row takes its status, protocol and description from the authority's reply to the
  // event. The user is the logged-in one.
  TConsulta q(banco.dados(), "select * from VendaNfe where id=1");
  q.Abrir();
  EXPECT_EQ(q.Inteiro("Status"), 135);
  EXPECT_EQ(q.Texto("Protocolo").toStdString(), r.nProt);
  EXPECT_EQ(q.Texto("descStatus").toStdString(), r.xMotivo);
  EXPECT_EQ(q.Texto("Usuario"), QStringLiteral("MARIA"));
  // The saved event file must validate against the schema for processed cancellation events.
  ConferirDocumento(ArquivoDoEvento(), "procEventoCancNFe_v1.00.xsd");
}

TEST_F(PainelEventosNFe, CartasDeCorrecaoSeguemASequenciaEGravamOsRegistros) {
  teste::RoteiroInstalado roteiro;
  TPainelCartaCorrecao painel(Contexto(), &tela);
  // Two letters in a row check that the sequence offered grows with each letter logged for the
  // note.
  for (int carta = 1; carta <= 2; ++carta) {
    SCOPED_TRACE(carta);
    // A note another action left loaded does not stand in the way.
    nfe.NotasFiscais().Clear();
    // Another note is left loaded in the component on purpose, so the letter must not depend on
    // what the collection holds.
    nfe.NotasFiscais().LoadFromString(teste::NotaDeTeste(2));

    // Abrir raises one question, and Sim lets it open.
    roteiro->respostas = {kSim};
    ASSERT_TRUE(painel.Abrir(nota));
    // The combo offers the next sequence number: 1 on the first pass, and 2 once the first
    // letter's row exists.
    EXPECT_EQ(painel.ComboBox1->currentText(), QString::number(carta));
    roteiro->respostas = {kOk};
    // Letters accept 15 characters, which differs from cancellation. Here 14 is refused with its
    // own message and 15 passes.
    painel.edTextoCorrecao->setText(QStringLiteral("ENDERECO CORRE"));  // 14
    EXPECT_FALSE(painel.Confirmar());
    EXPECT_EQ(Mensagens(*roteiro).last(), QStringLiteral("Correção menor que 15 caracteres. Favor completar."));
    painel.edTextoCorrecao->setText(QStringLiteral("ENDERECO CORRET"));  // 15
    roteiro->respostas = {kSim, kOk};
    ASSERT_TRUE(painel.Confirmar()) << Mensagens(*roteiro).join("|").toStdString();
    // After success the panel enables BitBtn4 and clears the text, ready for the next letter.
    EXPECT_TRUE(painel.BitBtn4->isEnabled());
    EXPECT_TRUE(painel.edTextoCorrecao->text().isEmpty());
    ConferirDocumento(ArquivoDoEvento(), "procCCeNFe_v1.00.xsd");
  }
  // One row per letter, in Codigo order. Each row holds its sequence, status 135 as text, the
  // note's key and number, the text, a 15-character protocol and the logged-in user.
  TConsulta q(banco.dados(), "select * from ControleCCorrecao order by Codigo");
  q.Abrir();
  ASSERT_EQ(q.Quantidade(), 2);
  for (int i = 0; i < 2; ++i, q.Proximo()) {
    EXPECT_EQ(q.Texto("sequencia"), QString::number(i + 1));
    EXPECT_EQ(q.Texto("Status"), QStringLiteral("135"));
    EXPECT_EQ(q.Texto("chave"), kChave);
    EXPECT_EQ(q.Texto("NumeroNfe"), QStringLiteral("1"));
    EXPECT_EQ(q.Texto("Correcao"), QStringLiteral("ENDERECO CORRET"));
    EXPECT_EQ(q.Texto("Protocolo").size(), 15);
    EXPECT_EQ(q.Texto("Usuario"), QStringLiteral("MARIA"));
  }
  q.IrPara(1);
  // UltimaCarta is called on the class, so the remembered letter outlives the panel instance that
  // confirmed it.
  EXPECT_EQ(TPainelCartaCorrecao::UltimaCarta(), q.Inteiro("Codigo"));
  // The letter marks the note with Tipo='Sim' but leaves its authorised status 100 unchanged.
  EXPECT_EQ(Contar("select * from VendaNfe where id=1 and Tipo='Sim' and Status=100"), 1);

  // The report gets the remembered letter.
  int impressa = 0;
  // The printing call is replaced by a capture, so the test sees which Codigo Imprimir passes
  // without rendering a report.
  painel.ImprimirCarta = [&](int codigo) { impressa = codigo; };
  painel.Imprimir();
  EXPECT_EQ(impressa, q.Inteiro("Codigo"));
}

// At 22:30 of 31 December in São Paulo (the test runs again under TZ=UTC,
// where the computer's clock already shows 01:30 of 1 January): the letter's
// event, its batch number, its row and its printout all carry the state's
// date and time.
TEST_F(PainelEventosNFe, CartaNaViradaDoAnoDatadaComoOEvento) {
  // The fixed clock is read as the state's local time. Every date below must stay on the last
  // evening of the year, even when the process time zone has already rolled into the next year.
  RelogioEm(EncodeDateTime(2026, 12, 31, 22, 30, 0, 0));
  teste::RoteiroInstalado roteiro;
  TPainelCartaCorrecao painel(Contexto(), &tela);
  roteiro->respostas = {kSim};
  ASSERT_TRUE(painel.Abrir(nota));
  painel.edTextoCorrecao->setText(QStringLiteral("ENDERECO CORRETO"));
  roteiro->respostas = {kSim, kOk};
  ASSERT_TRUE(painel.Confirmar()) << Mensagens(*roteiro).join("|").toStdString();
  const std::string evento = teste::LerArquivo(ArquivoDoEvento());
  // The event time carries the state's -03:00 offset, not the host's.
  EXPECT_NE(evento.find("<dhEvento>2026-12-31T22:30:00-03:00</dhEvento>"), std::string::npos) << evento;
  // The batch number is built from month, day, two-digit year, hour and minute of the state's
  // local time. It therefore holds the December values, not those of the next January.
  EXPECT_NE(sefaz->Registros().back().Mensagem.find("<idLote>1231262230</idLote>"), std::string::npos)
      << sefaz->Registros().back().Mensagem;

  TConsulta carta(banco.dados(), "select * from ControleCCorrecao");
  carta.Abrir();
  ASSERT_EQ(carta.Quantidade(), 1);
  // The row's Data holds the same local date and time as the event.
  EXPECT_EQ(carta.DataHora("Data"), QDateTime(QDate(2026, 12, 31), QTime(22, 30)));
  // The report is rendered to PDF and its text extracted with pdftotext. The state's date must
  // appear in it and the host's next-day date must not.
  const TRelatorioCartaCorrecao impressa(carta, banco.dados().QEmitente);
  impressa.Trabalho().GravarPDF(banco.raiz() + "carta.pdf");
  std::string texto;
  ASSERT_EQ(teste::Executar("pdftotext " + banco.raiz() + "carta.pdf -", &texto), 0) << texto;
  EXPECT_NE(texto.find("31/12/2026"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("01/01/2027"), std::string::npos) << texto;
}

// A letter as long as the event may carry (1000 characters, an accented
// letter counted as one): the authority takes it and its row keeps it whole.
TEST_F(PainelEventosNFe, CartaDeMilCaracteresGuardadaInteira) {
  teste::RoteiroInstalado roteiro;
  TPainelCartaCorrecao painel(Contexto(), &tela);
  QString texto;
  // Numbered phrases are appended until the text reaches at least 1000 UTF-16 units. Then 999 are
  // kept and a '.' is added, giving exactly 1000. Ê and Ç are single units, so QString::size
  // counts each as one.
  for (int i = 1; texto.size() < 1000; ++i) texto += QString::fromUtf8("ONDE SE LÊ ITEM %1 LEIA-SE PEÇA %1; ").arg(i);
  texto.truncate(999);
  texto += '.';
  roteiro->respostas = {kSim};
  ASSERT_TRUE(painel.Abrir(nota));
  painel.edTextoCorrecao->setText(texto);
  // setText cuts at the edit's maxLength, so equality shows that the edit admits all 1000
  // characters.
  ASSERT_EQ(painel.edTextoCorrecao->text(), texto);
  roteiro->respostas = {kSim, kOk};
  ASSERT_TRUE(painel.Confirmar()) << Mensagens(*roteiro).join("|").toStdString();
  ConferirDocumento(ArquivoDoEvento(), "procCCeNFe_v1.00.xsd");
  // (the event's text goes without accents)
  const QString evento = QString::fromStdString(teste::LerArquivo(ArquivoDoEvento()));
  // 11 is the length of "<xCorrecao>", so inicio is the index of the text's first character. The
  // distance to the closing tag is the number of characters sent.
  const qsizetype inicio = evento.indexOf("<xCorrecao>") + 11;
  EXPECT_EQ(evento.indexOf("</xCorrecao>") - inicio, 1000) << evento.toStdString();
  TConsulta q(banco.dados(), "select Codigo, Correcao from ControleCCorrecao");
  q.Abrir();
  ASSERT_EQ(q.Quantidade(), 1);
  // The row keeps the text exactly as typed, accents included.
  EXPECT_EQ(q.Texto("Correcao"), texto);
  EXPECT_EQ(TPainelCartaCorrecao::UltimaCarta(), q.Inteiro("Codigo"));
}

// This covers a letter the authority accepted but whose local row could not be written.
TEST_F(PainelEventosNFe, CartaSemRegistroNaoMarcaANota) {
  teste::RoteiroInstalado roteiro;
  TPainelCartaCorrecao painel(Contexto(), &tela);
  roteiro->respostas = {kSim};
  ASSERT_TRUE(painel.Abrir(nota));
  // Dropping the table after Abrir lets the panel open normally. Only the row write inside
  // Confirmar fails, after the authority has replied.
  Sql("drop table ControleCCorrecao");
  painel.edTextoCorrecao->setText(QStringLiteral("ENDERECO CORRETO"));
  roteiro->respostas = {kSim, kOk};
  EXPECT_FALSE(painel.Confirmar());
  EXPECT_EQ(roteiro->pedidos.back().mensagem.tipo, TTipoDialogo::Erro);
  EXPECT_EQ(Contar("select * from VendaNfe where id=1 and Tipo is null"), 1);
  // The note's Tipo stays null and BitBtn4 stays disabled, the opposite of a successful letter.
  EXPECT_FALSE(painel.BitBtn4->isEnabled());
}

TEST_F(PainelEventosNFe, CartaRecusadaPelaAutoridadeNadaGrava) {
  teste::RoteiroInstalado roteiro;
  autoridade::TRoteiro recusa;
  // The authority answers 573 for the event item, a rejection that should write nothing.
  recusa.cStatItens = {573};
  sefaz->Roteirizar(autoridade::TServico::RecepcaoEvento, recusa);
  TPainelCartaCorrecao painel(Contexto(), &tela);
  roteiro->respostas = {kSim};
  ASSERT_TRUE(painel.Abrir(nota));
  painel.edTextoCorrecao->setText(QStringLiteral("ENDERECO CORRETO"));
  roteiro->respostas = {kSim, kOk};
  EXPECT_FALSE(painel.Confirmar());
  // The error text carries the authority's code and reason, separated by CRLF.
  EXPECT_EQ(roteiro->pedidos.back().mensagem.texto,
            QStringLiteral("Ocorreu o seguinte erro ao enviar a carta de correção:\r\nCódigo:573\r\n"
                           "Motivo: Rejeição: Duplicidade de Evento"));
  EXPECT_EQ(Contar("select * from ControleCCorrecao"), 0);
  EXPECT_EQ(Contar("select * from VendaNfe where Tipo='Sim'"), 0);
}

// The authority registered the event and its reply was cut: the outcome is
// unknown, so the note keeps its state, no letter is logged, and the user is
// told. Sent again, the authority's refusal overwrites nothing.
TEST_F(PainelEventosNFe, EventoComRespostaCortadaMantemANota) {
  // The protocol query tells which events the authority holds.
  const std::string tabela = "[NFe_SP_H]\nRecepcaoEvento_1.00=" + sefaz->URL("/ws/evento") +
                             "\nNfeConsultaProtocolo_4.00=" + sefaz->URL("/ws/consulta") + "\n";
  // The same table goes to the local authority and to the component, so the component sends both
  // events and protocol queries to it.
  sefaz->CarregarTabela(tabela);
  nfe.Configuracoes().WebServices().SetParams(DividirTexto(U'\n', tabela));
  // Both event kinds go through the same cut reply and the same resend.
  for (bool cancelamento : {true, false}) {
    SCOPED_TRACE(cancelamento);
    teste::RoteiroInstalado roteiro;
    autoridade::TRoteiro cortada;
    // Cortar cuts the reply after the authority has registered the event.
    cortada.Falha = autoridade::TFalha::Cortar;
    sefaz->LimparRoteiros();
    sefaz->Roteirizar(autoridade::TServico::RecepcaoEvento, cortada);
    roteiro->respostas = {kSim, kOk, kOk};
    if (cancelamento) {
      TPainelCancelamento painel(Contexto(), &tela);
      ASSERT_TRUE(painel.Abrir(nota));
      painel.Edit2->setText(QStringLiteral("ERRO DE DIGITACAO NO VALOR"));
      EXPECT_FALSE(painel.Confirmar());
    } else {
      TPainelCartaCorrecao painel(Contexto(), &tela);
      ASSERT_TRUE(painel.Abrir(nota));
      painel.edTextoCorrecao->setText(QStringLiteral("ENDERECO CORRETO"));
      // Abrir on the letter panel took the first Sim, so the queue is refilled for Confirmar.
      roteiro->respostas = {kSim, kOk, kOk};
      EXPECT_FALSE(painel.Confirmar());
    }
    // The last message starts with the undetermined-outcome notice; the full list is printed on
    // failure.
    EXPECT_TRUE(Mensagens(*roteiro).last().startsWith(QString::fromUtf8("Situação do evento indeterminada")))
        << Mensagens(*roteiro).join("|").toStdString();
    EXPECT_EQ(Contar("select * from VendaNfe where id=1 and Status=100 and Protocolo='135240000000001'"), 1);
    EXPECT_EQ(Contar("select * from ControleCCorrecao"), 0);
    EXPECT_EQ(Contar("select * from VendaNfe where Tipo='Sim'"), 0);

    // With the scripts cleared the authority answers normally. Because it already holds the event,
    // the resend meets a duplicate.
    sefaz->LimparRoteiros();
    roteiro->pedidos.clear();
    roteiro->respostas = {kSim, kOk, kOk, kOk};
    // Sent again: the authority answers 573 (this note is not one it
    // authorised, so its protocol query cannot settle the event); a refusal
    // never overwrites the note's row nor writes a letter.
    if (cancelamento) {
      TPainelCancelamento painel(Contexto(), &tela);
      ASSERT_TRUE(painel.Abrir(nota));
      painel.Edit2->setText(QStringLiteral("ERRO DE DIGITACAO NO VALOR"));
      EXPECT_FALSE(painel.Confirmar());
      EXPECT_NE(Mensagens(*roteiro).last().indexOf(QString::fromUtf8("O cancelamento já consta na SEFAZ")), -1)
          << Mensagens(*roteiro).join("|").toStdString();
    } else {
      TPainelCartaCorrecao painel(Contexto(), &tela);
      // Here Abrir and Confirmar share one queue: Sim for opening, Sim for the confirmation, Ok
      // for the error.
      roteiro->respostas = {kSim, kSim, kOk};
      ASSERT_TRUE(painel.Abrir(nota));
      painel.edTextoCorrecao->setText(QStringLiteral("ENDERECO CORRETO"));
      EXPECT_FALSE(painel.Confirmar());
      EXPECT_NE(Mensagens(*roteiro).last().indexOf("573"), -1) << Mensagens(*roteiro).join("|").toStdString();
    }
    // After the resend the row still holds status 100 and its original protocol, and no letter row
    // exists.
    EXPECT_EQ(Contar("select * from VendaNfe where id=1 and Status=100 and Protocolo='135240000000001'"), 1);
    EXPECT_EQ(Contar("select * from ControleCCorrecao"), 0);
  }
}

}  // namespace
}  // namespace vizu
