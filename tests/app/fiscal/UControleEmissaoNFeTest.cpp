// The NF-e control screen offscreen on a seeded SQLite file: the period's
// bounds, the row colours, the pending-note notice, the row deletion, the
// resend of a pending note against the local authority (row settled, DANFE
// written, number advanced) and the list report read back from its PDF.
#include "danfe/VIZuLayoutsPadrao.h"
#include "app/fiscal/UControleEmissaoNFe.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTabWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/AplicacaoTeste.h"
#include "app/fiscal/UAvisos.h"
#include "app/data/UDados.h"
#include "app/data/VIZuDialetoSQL.h"
#include "app/shell/UMenu.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/fiscal/UNumeracaoNFe.h"
#include "app/fiscal/URelatoriosControle.h"
#include "autoridade/VIZuAutoridadeLocal.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "webservices/PKITeste.h"
#include "webservices/TransporteTeste.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;

struct TNotaSemeada {
  int numero;
  QDateTime emissao;
  int status;
  const char* descricao;
  QString chave = {};
  double valor = 10.0;
  const char* ambiente = "2";
  const char* cnpj = teste::BancoDeTeste::kCnpj;
};

class ControleEmissaoNFeTela : public ::testing::Test {
 protected:
  void SetUp() override {
    Responder();
    danfe_.SetFastFile(std::string(relatorio::LayoutPadrao("DANFeRetrato.fr3")));
    danfe_.MostraPreview = false;
    danfe_.Engine().Imprimir = [this](const relatorio::TTrabalhoRelatorio& r) {
      r.GravarPDF(banco_.raiz() + "danfe-" + std::to_string(++danfes_) + ".pdf");
    };
    danfe_.Engine().Visualizar = danfe_.Engine().Imprimir;
    anteriorAviso_ = InstalarExibicaoAvisos([this](QDialog& d) {
      d.show();
      if (auto* p = dynamic_cast<TfrmAvisoNotaPendente*>(&d)) {
        abaVisivel_.clear();
        for (int i = 0; i < p->PageControl1->count(); ++i)
          if (p->PageControl1->isTabVisible(i)) abaVisivel_ << p->PageControl1->widget(i)->objectName();
        abaAtual_ = p->PageControl1->currentWidget()->objectName();
        // What the tab shows of the command: a picture saying where it is,
        // nothing that looks pressable.
        comandoNaAba_.clear();
        for (QWidget* w : p->PageControl1->currentWidget()->findChildren<QWidget*>())
          if (qobject_cast<QAbstractButton*>(w) != nullptr || w->focusPolicy() != Qt::NoFocus)
            comandoNaAba_ << "clicável: " + w->objectName();
        if (auto* figura = p->PageControl1->currentWidget()->findChild<QLabel*>(QStringLiteral("Ilustracao")))
          comandoNaAba_ << figura->toolTip();
        numeroAviso_ = p->lbNumeroNota->text();
        nomeAviso_ = p->lbNome->text();
      }
      d.close();
      return 0;
    });
  }
  void TearDown() override {
    delete tela_.data();
    InstalarExibicaoAvisos(std::move(anteriorAviso_));
    TelasDoControle() = {};
  }

  TAmbienteControle Ambiente() {
    TAmbienteControle a;
    a.dados = &banco_.dados();
    a.nfe = &nfe_;
    a.danfe = &danfe_;
    a.definirLayout = [](const std::string&) {};
    a.codigoEmitente = [this] { return QString::number(banco_.emitente); };
    a.ambiente = [] { return QStringLiteral("2"); };
    a.cnpj = [] { return QString::fromLatin1(teste::BancoDeTeste::kCnpj); };
    a.enderecoXML = [this] { return RetornaPastaXml(banco_.dados(), "2", QDate::currentDate()); };
    a.emissaoBloqueada = [] { return false; };
    a.pastaRaiz = banco_.raiz();
    return a;
  }
  TFControleEmissaoNFe& Abrir() {
    tela_ = new TFControleEmissaoNFe(Ambiente());
    return *tela_;
  }
  void Semear(const TNotaSemeada& n) {
    TConsulta q(banco_.dados(),
                "insert into VendaNfe (numNota, dtEmissao, Cliente, cpfCNPJ, Status, descStatus, chaveNfe, Valor, "
                "Usuario, ambiente, modelo, CnpjEmitente) values (:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8,:P9,:P10,:P11)");
    const QVariantList v{n.numero, n.emissao, QStringLiteral("CLIENTE %1").arg(n.numero), "11444777000161",
                         n.status, QString::fromUtf8(n.descricao), n.chave, n.valor, "MARIA", n.ambiente, "55",
                         n.cnpj};
    for (int i = 0; i < v.size(); ++i) q.SetParametro(i, v[i]);
    q.Executar();
  }
  // The component pointed at the local authority's note services; then the
  // signed test note stored in the month folder of its key (returned).
  void ComponenteNaAutoridade(autoridade::TAutoridadeLocal& sefaz) {
    std::string tabela = "[NFe_SP_H]\n";
    for (const char* s : {"NfeAutorizacao", "NfeRetAutorizacao", "NfeConsultaProtocolo"})
      tabela += std::string(s) + "_4.00=" + sefaz.URL(std::string("/ws/") + s) + "\n";
    sefaz.CarregarTabela(tabela);
    teste::ConfigurarComponente(nfe_, tabela, banco_.raiz() + "salvar");
    nfe_.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
  }
  QString NotaAssinadaNaPasta(autoridade::TAutoridadeLocal& sefaz) {
    ComponenteNaAutoridade(sefaz);
    EXPECT_TRUE(nfe_.NotasFiscais().LoadFromString(teste::NFeDeTeste(1)));
    nfe_.NotasFiscais().Assinar();
    const std::string assinado = nfe_.NotasFiscais().Items(0)->XMLAssinado();
    nfe_.NotasFiscais().Clear();
    const QString pasta = RetornaPastaXml(banco_.dados(), "2", QDate(2024, 1, 15));
    QDir().mkpath(pasta);
    teste::GravarArquivo((pasta + QString::fromLatin1(teste::kChaveTeste) + "-nfe.xml").toStdString(), assinado);
    return pasta;
  }
  // The stored note sent, authorised by the authority, and its reply lost on
  // the way back. Returns its month folder.
  QString NotaRecebidaSemResposta(autoridade::TAutoridadeLocal& sefaz) {
    const QString pasta = NotaAssinadaNaPasta(sefaz);
    EXPECT_TRUE(nfe_.NotasFiscais().LoadFromFile((pasta + QString::fromLatin1(teste::kChaveTeste) + "-nfe.xml")
                                                     .toStdString()));
    autoridade::TRoteiro perdido;
    perdido.Falha = autoridade::TFalha::Descartar;
    sefaz.Roteirizar(autoridade::TServico::Autorizacao, perdido);
    EXPECT_ANY_THROW(nfe_.Enviar("1", false, true, false));
    nfe_.NotasFiscais().Clear();
    return pasta;
  }
  QStringList Numeros() {
    QStringList r;
    for (int i = 0; i < tela_->Modelo->rowCount(); ++i) r << tela_->Modelo->index(i, 0).data().toString();
    return r;
  }
  void Periodo(const QDate& di, const QDate& df) {
    tela_->dtInicial->setDate(di);
    tela_->dtFinal->setDate(df);
    tela_->sbPesquisaClick();
  }
  // Every question answered Yes (the messages take any answer).
  void Responder() {
    roteiro_->pedidos.clear();
    roteiro_->respostas.assign(8, QVariant::fromValue(TResultadoModal::Sim));
  }
  QStringList Mensagens() {
    QStringList r;
    for (const auto& p : roteiro_->pedidos) r << p.mensagem.texto;
    return r;
  }
  // A copy of this machine that runs: the process that started this test.
  static QString CopiaQueRoda() {
    const QStringList instancia = InstanciaAtual().split('.');
    const qint64 pai = ::getppid();
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pai));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray campos = stat.readAll();
    const QString inicio = QString::fromLatin1(campos.mid(campos.lastIndexOf(')') + 2).split(' ').value(19));
    return MaquinaDaEstacao(EstacaoAtual()) + '#' + instancia[0] + '.' + instancia[1] + '.' + QString::number(pai) +
           '.' + inicio;
  }
  int Status(int numero) {
    TConsulta q(banco_.dados(), "select Status from VendaNfe where numNota=:P0");
    q.SetParametro(0, numero);
    q.Abrir();
    return q.Vazia() ? -1 : q.Inteiro("Status");
  }

  teste::BancoDeTeste banco_;
  teste::RoteiroInstalado roteiro_;
  TVIZuNFe nfe_;
  TVIZuNFeDANFEFR danfe_;
  QPointer<TFControleEmissaoNFe> tela_;
  TExibicaoAviso anteriorAviso_;
  int danfes_ = 0;
  QStringList abaVisivel_;
  QString abaAtual_, numeroAviso_, nomeAviso_;
  QStringList comandoNaAba_;
};

QDateTime Em(int a, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(a, m, d), QTime(h, min)); }

TEST_F(ControleEmissaoNFeTela, PeriodoIncluiOUltimoDiaENaoODiaSeguinte) {
  Semear({1, Em(2024, 2, 29, 23, 59), 100, "Autorizado"});
  Semear({2, Em(2024, 3, 1), 100, "Autorizado"});
  Semear({3, Em(2024, 3, 31, 23, 59), 100, "Autorizado"});
  Semear({4, Em(2024, 4, 1), 100, "Autorizado"});
  Semear({5, Em(2024, 3, 10), 100, "Autorizado", {}, 1.0, "1"});                  // production
  Semear({6, Em(2024, 3, 10), 100, "Autorizado", {}, 1.0, "2", "11444777000161"});  // another issuer
  Abrir();
  // Opening: every note of the issuer and environment up to today.
  EXPECT_EQ(Numeros(), (QStringList{"4", "3", "2", "1"}));
  Periodo(QDate(2024, 3, 1), QDate(2024, 3, 31));
  EXPECT_EQ(Numeros(), (QStringList{"3", "2"}));
  Periodo(QDate(2024, 4, 1), QDate(2024, 4, 1));
  EXPECT_EQ(Numeros(), (QStringList{"4"}));
  Periodo(QDate(2024, 4, 2), QDate(2024, 4, 1));
  EXPECT_EQ(Mensagens().value(0), "Data inicial não pode ser maior que final");
  EXPECT_EQ(Numeros(), (QStringList{"4"}));
}

TEST_F(ControleEmissaoNFeTela, CoresPorStatusEFundoAlternado) {
  const struct {
    int status;
    QColor cor;
  } casos[] = {{100, QApplication::palette().color(QPalette::ToolTipText)},
               {150, QColor(0x80, 0x00, 0x80)},
               {110, QColor(0x80, 0x00, 0x00)},
               {1, Qt::red},
               {11, Qt::red},
               {539, Qt::red}};
  int n = 0;
  for (const auto& c : casos) Semear({++n, Em(2024, 3, 1), c.status, "X"});
  Abrir();
  for (int i = 0; i < n; ++i) {
    const QModelIndex ix = tela_->Modelo->index(i, 4);
    const int status = ix.data().toInt();
    for (const auto& c : casos)
      if (c.status == status) {
        EXPECT_EQ(ix.data(Qt::ForegroundRole).value<QColor>(), c.cor) << status;
      }
    EXPECT_EQ(ix.data(Qt::BackgroundRole).value<QColor>(), QColor(i % 2 == 0 ? 0xF2F2F2 : 0xFFFFFF)) << i;
  }
}

// A cancelled note reads as cancelled in the list, whatever the text its
// event's reply left; other notes show their text as stored.
TEST_F(ControleEmissaoNFeTela, NotaCanceladaApareceComoCancelada) {
  const struct {
    int status;
    const char* texto;
    const char* mostrado;
  } casos[] = {{100, "Autorizado o uso da NF-e", "Autorizado o uso da NF-e"},
               {135, "Evento registrado e vinculado a NF-e", "Cancelada - Evento registrado e vinculado a NF-e"},
               {155, "Cancelamento homologado fora de prazo", "Cancelada - Cancelamento homologado fora de prazo"},
               {101, "Cancelamento de NF-e homologado", "Cancelada - Cancelamento de NF-e homologado"}};
  int n = 0;
  for (const auto& c : casos) Semear({++n, Em(2024, 3, 1), c.status, c.texto});
  Abrir();
  ASSERT_EQ(tela_->Modelo->rowCount(), n);
  for (int i = 0; i < n; ++i) {
    const int status = tela_->Modelo->index(i, 4).data().toInt();
    for (const auto& c : casos) {
      if (c.status == status) {
        EXPECT_EQ(tela_->Modelo->index(i, 5).data().toString().toStdString(), c.mostrado);
      }
    }
  }
}

TEST_F(ControleEmissaoNFeTela, NovaNotaComNumeroUsadoAbreAAbaDoStatus) {
  const struct {
    int status;
    const char* aba;
    const char* onde;  // the picture of where the command is
  } casos[] = {{204, "abaAprovada", "Ilustração: Número da NF-e, na tela Menu lateral"},
               {1, "abaReenvia", "Ilustração: Reenvia, na tela Controle de Emissão"},
               {11, "abaReenvia", "Ilustração: Reenvia, na tela Controle de Emissão"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.status);
    TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
    Semear({1, Em(2024, 3, 1), c.status, "X"});  // the issuer's next number is 1
    Abrir().SpeedButton1Click();
    EXPECT_EQ(tela_->vSt, c.aba);
    EXPECT_EQ(abaVisivel_, QStringList{c.aba});
    EXPECT_EQ(abaAtual_, c.aba);
    EXPECT_EQ(comandoNaAba_, QStringList{QString::fromUtf8(c.onde)});
    EXPECT_EQ(numeroAviso_, "1");
    EXPECT_EQ(nomeAviso_, "MARIA");
    delete tela_.data();
  }
  EXPECT_TRUE(roteiro_->pedidos.empty());
}

TEST_F(ControleEmissaoNFeTela, NovaNotaLivreAbreAVendaEFechaATela) {
  Abrir().SpeedButton1Click();
  EXPECT_EQ(Mensagens().value(0), "Tela de venda de produtos não disponível nesta versão do sistema.");
  EXPECT_FALSE(tela_.isNull());

  int aberturas = 0;
  bool jaAberta = false;
  TelasDoControle().vendaProduto = [&](TFControleEmissaoNFe&) {
    ++aberturas;
    return !jaAberta;
  };
  jaAberta = true;
  tela_->SpeedButton1Click();  // the sale screen is open: nothing happens
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(tela_.isNull());
  jaAberta = false;
  tela_->SpeedButton1Click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(aberturas, 2);
  EXPECT_TRUE(tela_.isNull());
  EXPECT_EQ(FControleEmissaoNFe(), nullptr);
}

// Only a note the authority does not hold (0, 217) can go; its number stays
// taken, released for the next note of any workstation.
TEST_F(ControleEmissaoNFeTela, ExcluiSoRegistrosDeStatusZeroOu217) {
  const struct {
    int status;
    bool excluido;
    const char* envio = "Enviada=0";  // a 217 whose send may have reached the authority stays
  } casos[] = {{0, true},   {217, true},  {1, false}, {11, false}, {100, false}, {217, false, "Enviada=1"},
               {217, false, "Recibo='351000000000001'"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.envio);
    Semear({7, Em(2024, 3, 1), c.status, "X"});
    TConsulta(banco_.dados(), QString("update VendaNfe set %1").arg(c.envio)).Executar();
    Responder();
    Abrir().ExcluirRegistro1Click();
    EXPECT_EQ(Status(7), c.excluido ? 0 : c.status);
    EXPECT_EQ(Mensagens().value(0), c.excluido ? "Confirma exclusão do registro da Nota  7? "
                                               : "O registro não pode ser excluído com status atual");
    TConsulta q(banco_.dados(), "select descStatus, Estacao, chaveNfe from VendaNfe where numNota=7");
    q.Abrir();
    if (c.excluido) {
      EXPECT_EQ(q.Texto("descStatus"), QString::fromUtf8("Número liberado"));
      EXPECT_TRUE(q.Campo("chaveNfe").isNull());
      EXPECT_TRUE(q.Campo("Estacao").isNull());
    }
    delete tela_.data();
    TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
  }
}

// "Pelo XML" takes the status from the stored file only for a note the
// authority has not answered: an answered note says so; a file without the
// authority's protocol changes nothing; an authorised file settles the row.
TEST_F(ControleEmissaoNFeTela, PeloXmlSoParaNotaPendenteComProtocolo) {
  Semear({3, Em(2024, 1, 15, 10, 30), 100, "Autorizado o uso da NF-e", QString(44, '1')});
  Responder();
  Abrir().SpeedButton13Click();
  ASSERT_EQ(Mensagens().size(), 1);
  EXPECT_TRUE(Mensagens()[0].startsWith(QString::fromUtf8("A nota 3 já tem a resposta da SEFAZ (100 - Autorizado")))
      << Mensagens()[0].toStdString();
  EXPECT_EQ(roteiro_->pedidos[0].mensagem.tipo, TTipoDialogo::Informacao);
  EXPECT_EQ(Status(3), 100);
  delete tela_.data();
  TConsulta(banco_.dados(), "delete from VendaNfe").Executar();

  autoridade::TAutoridadeLocal sefaz(teste::ConfiguracaoAutoridade());
  sefaz.Iniciar();
  const QString pasta = NotaAssinadaNaPasta(sefaz);
  const QString arquivo = pasta + QString::fromLatin1(teste::kChaveTeste) + "-nfe.xml";
  Semear({3, Em(2024, 1, 15, 10, 30), 1, "Em digitação", QString::fromLatin1(teste::kChaveTeste)});
  Responder();
  Abrir().SpeedButton13Click();
  EXPECT_EQ(Mensagens(), QStringList{QString::fromUtf8("O XML da nota não contém o protocolo da SEFAZ.\rUse "
                                                       "\"Reenvia\" ou \"Atualiza Status\" para consultar a "
                                                       "situação da nota.")});
  EXPECT_EQ(Status(3), 1);

  // The same note with the authority's protocol, as an authorised file is.
  std::string nfe = teste::LerArquivo(arquivo.toStdString());
  nfe.erase(0, nfe.find("<NFe"));
  teste::GravarArquivo(arquivo.toStdString(),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                       "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                           nfe +
                           "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
                           "<chNFe>" + std::string(teste::kChaveTeste) +
                           "</chNFe><dhRecbto>2024-01-15T10:30:05-03:00</dhRecbto><nProt>135240000000077</nProt>"
                           "<digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso "
                           "da NF-e</xMotivo></infProt></protNFe></nfeProc>");
  Responder();
  tela_->SpeedButton13Click();
  EXPECT_EQ(Mensagens(), QStringList{"Processo finalizado com sucesso"});
  EXPECT_EQ(Status(3), 100);
}

TEST_F(ControleEmissaoNFeTela, ReenvioRecusadoParaNotaEncerrada) {
  for (int status : {100, 101, 102, 110, 135, 155}) {
    SCOPED_TRACE(status);
    Semear({3, Em(2024, 3, 1), status, "X", QString(44, '1')});
    // Answered with its proof (an authorisation without its protocol is
    // completed by the resend instead).
    TConsulta(banco_.dados(), "update VendaNfe set Protocolo='135240000000077' where numNota=3").Executar();
    Responder();
    Abrir().SpeedButton4Click();
    EXPECT_EQ(Mensagens(), QStringList{"Opção inválida : \rNota fiscal Aprovada,Denegada, Cancelada ou Número "
                                       "Inutilizado, não pode ser reenviada."});
    EXPECT_EQ(Status(3), status);
    delete tela_.data();
    TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
  }
  // A pending note (sent, its answer unknown) whose file is nowhere.
  Semear({3, Em(2024, 3, 1), 1, "Em digitação", QString::fromLatin1(teste::kChaveTeste)});
  TConsulta(banco_.dados(), "update VendaNfe set Enviada=1 where numNota=3").Executar();
  Responder();
  Abrir().SpeedButton4Click();
  EXPECT_EQ(Mensagens(), (QStringList{"Confirma opção", "Arquivo não localizado"}));
  EXPECT_EQ(Status(3), 1);
}

// The authority took the note but its reply never arrived: the row stays at
// "Em digitação" and the note's file in the month folder of its key.
TEST_F(ControleEmissaoNFeTela, ReenvioDeNotaPendenteNaAutoridadeLocal) {
  autoridade::TAutoridadeLocal sefaz(teste::ConfiguracaoAutoridade());
  sefaz.Iniciar();
  const QString chave = QString::fromLatin1(teste::kChaveTeste);
  const QString pasta = NotaRecebidaSemResposta(sefaz);
  Semear({1, QDateTime(QDate::currentDate(), QTime(0, 0)), 1, "Em digitação", chave, 10.0});
  TConsulta(banco_.dados(), "update VendaNfe set Enviada=1").Executar();
  banco_.dados().QEmitente.Abrir();
  const int numeroAntes = banco_.dados().QEmitente.Inteiro("NumeroNFHomolg");

  Responder();
  Abrir().SpeedButton4Click();
  EXPECT_EQ(Mensagens(), QStringList{"Confirma opção"});
  TConsulta q(banco_.dados(), "select * from VendaNfe where numNota=1");
  q.Abrir();
  EXPECT_EQ(q.Inteiro("Status"), 100);
  EXPECT_EQ(q.Texto("Protocolo").size(), 15);
  EXPECT_FALSE(q.Texto("DigestValue").isEmpty());
  EXPECT_EQ(q.Texto("DigestValue"), UltimoDigestValue());
  // The counter moved when the number was taken, not again now.
  EXPECT_EQ(banco_.dados().QEmitente.Inteiro("NumeroNFHomolg"), numeroAntes);
  ASSERT_EQ(danfes_, 1);
  std::string texto;
  ASSERT_EQ(teste::Executar("pdftotext " + banco_.raiz() + "danfe-1.pdf -", &texto), 0) << texto;
  EXPECT_NE(texto.find("DANFE"), std::string::npos);
  // The list shows the settled row.
  EXPECT_EQ(tela_->Modelo->index(0, 4).data().toString(), "100");

  // Reprint of the authorised note finds it in its month folder too.
  Responder();
  tela_->SpeedButton5Click();
  EXPECT_TRUE(roteiro_->pedidos.empty()) << Mensagens().join("|").toStdString();
  EXPECT_EQ(danfes_, 2);
}

// Recovery asks about a pending row once, and not again within the grace
// period (a real authority answers a flood of queries with 656); what it
// could not settle is listed.
TEST_F(ControleEmissaoNFeTela, RecuperacaoNaoRepeteAConsultaDaMesmaNota) {
  autoridade::TAutoridadeLocal sefaz(teste::ConfiguracaoAutoridade());
  sefaz.Iniciar();
  const QString chave = QString::fromLatin1(teste::kChaveTeste);
  NotaAssinadaNaPasta(sefaz);
  Semear({1, QDateTime(QDate::currentDate(), QTime(0, 0)), 11, "Necessário reenviar", chave, 10.0});
  TConsulta(banco_.dados(), "update VendaNfe set Enviada=1, EnviadaEm='2000-01-01 00:00:00.000'").Executar();
  autoridade::TRoteiro ocupada;
  ocupada.cStat = 656;
  ocupada.Repeticoes = 0;
  sefaz.Roteirizar(autoridade::TServico::ConsultaProtocolo, ocupada);
  auto consultas = [&] {
    int n = 0;
    for (const auto& r : sefaz.Registros()) n += r.Servico == autoridade::TServico::ConsultaProtocolo;
    return n;
  };
  const QString cnpj = QString::fromLatin1(teste::BancoDeTeste::kCnpj);
  QStringList falhas;
  EXPECT_EQ(SanearNotasPendentes(banco_.dados(), nfe_, cnpj, "2", 300, &falhas), 0);
  EXPECT_EQ(consultas(), 1);
  ASSERT_EQ(falhas.size(), 1);
  EXPECT_TRUE(falhas[0].startsWith(chave + ": 656")) << falhas[0].toStdString();
  EXPECT_EQ(Status(1), 11);
  falhas.clear();
  EXPECT_EQ(SanearNotasPendentes(banco_.dados(), nfe_, cnpj, "2", 300, &falhas), 0);
  EXPECT_EQ(consultas(), 1);
  EXPECT_TRUE(falhas.isEmpty());
  // Once the grace period has passed it is asked again.
  sefaz.LimparRoteiros();
  TConsulta(banco_.dados(), "update VendaNfe set SaneadaEm='2000-01-01 00:00:00.000'").Executar();
  EXPECT_EQ(SanearNotasPendentes(banco_.dados(), nfe_, cnpj, "2", 300, &falhas), 1);
  EXPECT_EQ(consultas(), 2);
}

// Notes sent a moment ago, each by another workstation: the recovery asks
// at once about those of copies of this machine that have ended (nothing of
// theirs is still running), and leaves within the grace the sends of this
// copy, of a copy still running and of another computer. The notes this
// workstation tells are its own and those of its ended copies.
TEST_F(ControleEmissaoNFeTela, NotaDeCopiaEncerradaPerguntadaLogoEAvisadaAquiSo) {
  autoridade::TAutoridadeLocal sefaz(teste::ConfiguracaoAutoridade());
  sefaz.Iniciar();
  ComponenteNaAutoridade(sefaz);
  const QString maquina = MaquinaDaEstacao(EstacaoAtual());
  const QStringList instancia = InstanciaAtual().split('.');
  const QString viva = CopiaQueRoda();
  ASSERT_FALSE(viva.isEmpty());
  // The computer's identity, then its boot.
  const QString morta = instancia[0] + '.' + instancia[1] + ".999999999.1";
  const struct {
    QString estacao;
    bool perguntada, avisada;
  } casos[] = {
      {EstacaoAtual(), false, true},                               // this copy
      {viva, false, false},                                        // running
      {maquina + '#' + morta, true, true},                         // ended
      {maquina + '#' + instancia[1] + ".999999999.1", true, true},  // ended, named by an earlier version
      {maquina, true, true},                                       // a program of before
      {"OUTRO-PC#" + morta, false, false},                         // another computer
      // Another computer with this host name (cloned, or named alike in
      // its first characters): its copy is never taken for ended here.
      {maquina + "#outro" + instancia[0].left(3) + '.' + instancia[1] + ".999999999.1", false, false},
  };
  int numero = 0;
  for (const auto& c : casos) {
    Semear({++numero, QDateTime(QDate::currentDate(), QTime(0, 0)), 11, "Necessário reenviar",
            QString::number(numero).rightJustified(44, '0')});
    TConsulta q(banco_.dados(), "update VendaNfe set Enviada=1, EnviadaEm=" + AgoraNoServidor(banco_.dados().Motor()) +
                                    ", Estacao=:P0 where numNota=:P1");
    q.SetParametro(0, c.estacao);
    q.SetParametro(1, numero);
    q.Executar();
  }
  const QString cnpj = QString::fromLatin1(teste::BancoDeTeste::kCnpj);
  std::vector<int> avisadas;
  for (const TNotaNomeada& n : NotasSemDesfechoDaEstacao(banco_.dados(), cnpj, "2", EstacaoAtual()))
    avisadas.push_back(n.numero);
  QStringList falhas;
  SanearNotasPendentes(banco_.dados(), nfe_, cnpj, "2", 300, &falhas, {}, EstacaoAtual());
  std::vector<int> esperadas;
  numero = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.estacao.toStdString());
    TConsulta q(banco_.dados(), "select SaneadaEm from VendaNfe where numNota=:P0");
    q.SetParametro(0, ++numero);
    q.Abrir();
    EXPECT_EQ(!q.Texto("SaneadaEm").isEmpty(), c.perguntada);
    if (c.avisada) esperadas.insert(esperadas.begin(), numero);
  }
  EXPECT_EQ(avisadas, esperadas);
}

// Whose outcome is told by this copy (its main window while it runs, or
// this computer's login for its ended copies): notes of this copy and of
// its ended copies settled by someone else (a recovery, another copy or
// workstation), each once; not those of another running copy or another
// computer, which keep theirs, not the notes this workstation settled
// itself, not a control screen's settling here of an ended copy's note
// (its person saw it), and nothing for a row without an outcome. Told at
// another computer or copy, a notice stays; its number freed and taken by
// a new note since, it still names the note it is about. A voiding
// elsewhere of a sent note's number is told too.
TEST_F(ControleEmissaoNFeTela, DesfechoAvisadoUmaVezSoAoComputadorQueEnviou) {
  const QString maquina = MaquinaDaEstacao(EstacaoAtual());
  const QStringList instancia = InstanciaAtual().split('.');
  const QString morta = maquina + '#' + instancia[0] + '.' + instancia[1] + ".999999999.1";
  const QString outroComputador = maquina + "#outro" + instancia[0].left(3) + '.' + instancia[1] + ".999999999.1";
  const QString viva = CopiaQueRoda();
  ASSERT_FALSE(viva.isEmpty());
  const struct {
    QString estacao;     // who sent it
    QString quem;        // who settled it
    bool soOutro;        // settled on a control screen
    int status;          // what it came to
    bool avisada;
  } casos[] = {
      {morta, "OUTRA-ESTACAO#x", false, 100, true},           // another workstation's recovery
      {morta, EstacaoAtual(), false, 110, true},             // this copy's recovery before a sale
      {morta, morta, false, 100, true},                      // the copy that sent it, by a check: told once
                                                             // its question or message claims the notice
      {EstacaoAtual(), EstacaoAtual(), true, 100, false},     // this copy's control screen: its person saw it
      {morta, EstacaoAtual(), true, 100, false},             // this computer's control screen
      {morta, "OUTRA-ESTACAO#x", true, 100, true},           // another computer's control screen
      {EstacaoAtual(), "OUTRA-ESTACAO#x", false, 100, true},  // this copy runs: its main window tells it
      {EstacaoAtual(), viva, true, 100, true},               // another running copy's control screen
      {viva, EstacaoAtual(), true, 100, false},              // kept for that copy, which runs
      {outroComputador, EstacaoAtual(), false, 100, false},  // another computer's note
      {morta, "OUTRA-ESTACAO#x", false, 0, false},           // freed since
  };
  int numero = 0;
  for (const auto& c : casos) {
    Semear({++numero, QDateTime(QDate::currentDate(), QTime(0, 0)), c.status, "Autorizado o uso da NF-e",
            QString::number(numero).rightJustified(44, '0')});
    TConsulta q(banco_.dados(), "update VendaNfe set Enviada=1, Estacao=:P0 where numNota=:P1");
    q.SetParametro(0, c.estacao);
    q.SetParametro(1, numero);
    q.Executar();
    TConsulta id(banco_.dados(), "select id from VendaNfe where numNota=:P0");
    id.SetParametro(0, numero);
    id.Abrir();
    AnotarDesfechoParaQuemEnviou(banco_.dados(), id.Inteiro("id"), c.quem, c.soOutro);
  }
  const QString cnpj = QString::fromLatin1(teste::BancoDeTeste::kCnpj);
  std::vector<int> avisadas, esperadas;
  const auto notas = DesfechosParaAvisar(banco_.dados(), cnpj, "2", EstacaoAtual());
  for (const TNotaNomeada& n : notas) avisadas.push_back(n.numero);
  numero = 0;
  for (const auto& c : casos)
    if (++numero, c.avisada) esperadas.insert(esperadas.begin(), numero);
  EXPECT_EQ(avisadas, esperadas);
  // The running copy's own notice waits for it.
  auto daViva = [&] {
    std::vector<int> r;
    for (const TNotaNomeada& n : DesfechosParaAvisar(banco_.dados(), cnpj, "2", viva))
      if (n.estacao == viva) r.push_back(n.numero);
    return r;
  };
  EXPECT_EQ(daViva(), std::vector<int>{9});
  // Told at another computer: the notes keep their notice; told here, they
  // are not told again, while another running copy's stays.
  const QString outroPc = "OUTRO-PC#" + instancia[0] + ".1.2.3";
  EXPECT_TRUE(TomarAvisos(banco_.dados(), notas, outroPc).empty());
  MarcarDesfechosAvisados(banco_.dados(), notas, outroPc);
  EXPECT_EQ(DesfechosParaAvisar(banco_.dados(), cnpj, "2", EstacaoAtual()).size(), notas.size());
  MarcarDesfechosAvisados(banco_.dados(), TomarAvisos(banco_.dados(), notas, EstacaoAtual()), EstacaoAtual());
  EXPECT_TRUE(DesfechosParaAvisar(banco_.dados(), cnpj, "2", EstacaoAtual()).empty());
  EXPECT_EQ(daViva(), std::vector<int>{9});

  // A number freed and taken again by a new note: the notice of the
  // earlier note stays, naming that note, and the new note has none.
  TConsulta id(banco_.dados(), "select id from VendaNfe where numNota=1");
  id.Abrir();
  AnotarDesfechoParaQuemEnviou(banco_.dados(), id.Inteiro("id"), "OUTRA-ESTACAO#x");
  TConsulta q(banco_.dados(), "update VendaNfe set Status=0, Enviada=0, serie='001', chaveNfe=null, Cliente=null, "
                              "Estacao=:P0 where numNota=1");
  q.SetParametro(0, morta);
  q.Executar();
  TNumeracaoNota n;
  n.codigoEmitente = 1;
  n.cnpjEmitente = cnpj;
  n.ambiente = "2";
  n.estacao = EstacaoAtual();
  const TNotaReservada tomada = ReservarNumeroNota(banco_.dados(), n);
  ASSERT_EQ(tomada.numero, 1);
  const auto depois = DesfechosParaAvisar(banco_.dados(), cnpj, "2", EstacaoAtual());
  ASSERT_EQ(depois.size(), 1u);
  EXPECT_EQ(depois[0].numero, 1);
  EXPECT_EQ(depois[0].status, 100);
  EXPECT_EQ(depois[0].chave, QString::number(1).rightJustified(44, '0'));
  EXPECT_EQ(depois[0].estacao, morta);

  // A voiding by another workstation of the number of a note sent with its
  // answer unknown: not authorised, and told so.
  Semear({20, QDateTime(QDate::currentDate(), QTime(0, 0)), 11, "Necessário reenviar",
          QString::number(20).rightJustified(44, '0')});
  TConsulta enviada(banco_.dados(), "update VendaNfe set Enviada=1, serie='001', Estacao=:P0 where numNota=20");
  enviada.SetParametro(0, morta);
  enviada.Executar();
  TNumerosInutilizados v;
  v.cnpjEmitente = cnpj;
  v.ambiente = "2";
  v.inicial = v.final_ = 20;
  v.motivo = "Inutilizacao de numero homologado";
  v.estacao = "OUTRA-ESTACAO#x";
  ASSERT_EQ(MarcarNumerosInutilizados(banco_.dados(), v), 1);
  const auto inutilizada = DesfechosParaAvisar(banco_.dados(), cnpj, "2", EstacaoAtual());
  ASSERT_EQ(inutilizada.size(), 2u);
  EXPECT_EQ(inutilizada[0].numero, 20);
  EXPECT_EQ(inutilizada[0].status, 102);
  EXPECT_EQ(inutilizada[0].cliente, "CLIENTE 20");
}

// A notice is told once per person: the copy about to show it claims it
// first, and no other copy of this computer shows it while the claimant
// runs (a question open there, or its message); a claim left by a copy that
// ended is taken over. A notice of another account of this computer is
// never this person's; one of an older version (no account) is anyone's
// here. Told (cleared) only by the copy that claimed it.
TEST_F(ControleEmissaoNFeTela, AvisoTomadoPorUmaCopiaDaPessoa) {
  const QString maquina = MaquinaDaEstacao(EstacaoAtual());
  const QStringList instancia = InstanciaAtual().split('.');
  const QString morta = maquina + '#' + instancia[0] + '.' + instancia[1] + ".999999999.1";
  const QString outraMorta = maquina + '#' + instancia[0] + '.' + instancia[1] + ".999999998.1";
  const QString viva = CopiaQueRoda();
  ASSERT_FALSE(viva.isEmpty());
  const QString cnpj = QString::fromLatin1(teste::BancoDeTeste::kCnpj);
  const struct {
    const char* caso;
    QString enviou;      // the copy that sent the note (the notice is its)
    QVariant conta;      // the notice's account
    QVariant avisando;   // who claimed it before
    QString quem;        // the copy about to tell it
    bool todo;           // the question before a send
    TAvisoDaNota esperado;
  } casos[] = {
      {"ended copy, nobody telling it", morta, ContaAtual(), {}, EstacaoAtual(), false, TAvisoDaNota::Tomado},
      {"another running copy is telling it", morta, ContaAtual(), viva, EstacaoAtual(), false,
       TAvisoDaNota::JaContado},
      {"claimed by a copy that ended since", morta, ContaAtual(), outraMorta, EstacaoAtual(), false,
       TAvisoDaNota::Tomado},
      {"told here already", morta, ContaAtual(), EstacaoAtual(), EstacaoAtual(), false, TAvisoDaNota::JaContado},
      {"another account of this computer", morta, "9001:outra", {}, EstacaoAtual(), true, TAvisoDaNota::Alheio},
      {"an older version's notice", morta, {}, {}, EstacaoAtual(), false, TAvisoDaNota::Tomado},
      {"a running copy's own, by its main window", viva, ContaAtual(), {}, EstacaoAtual(), false,
       TAvisoDaNota::Alheio},
      {"a running copy's own, by the question here", viva, ContaAtual(), {}, EstacaoAtual(), true,
       TAvisoDaNota::Tomado},
      {"another computer's", "OUTRO-PC#" + instancia[0] + ".1.2.3", ContaAtual(), {}, EstacaoAtual(), true,
       TAvisoDaNota::Alheio},
      {"this copy's own", EstacaoAtual(), ContaAtual(), {}, EstacaoAtual(), false, TAvisoDaNota::Tomado},
  };
  int numero = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    TConsulta(banco_.dados(), "delete from DesfechoParaAvisar").Executar();
    const QString chave = QString::number(++numero).rightJustified(44, '0');
    TConsulta q(banco_.dados(), "insert into DesfechoParaAvisar (Estacao, CnpjEmitente, ambiente, numNota, chaveNfe, "
                                "Cliente, Valor, Status, descStatus, IdVenda, Conta, AvisandoPor) values (:P0, :P1, "
                                "'2', :P2, :P3, 'MARIA', 3, 100, 'Autorizado o uso da NF-e', 0, :P4, :P5)");
    const QVariant v[] = {c.enviou, cnpj, numero, chave, c.conta, c.avisando};
    for (int i = 0; i < 6; ++i) q.SetParametro(i, v[i]);
    q.Executar();
    const TNotaNomeada nota{0, numero, "MARIA", 3, 100, "Autorizado o uso da NF-e", chave, c.enviou};
    EXPECT_EQ(TomarAviso(banco_.dados(), nota, c.quem, c.todo), c.esperado);
    // Whoever asks next, while the first still runs: not shown twice.
    if (c.esperado == TAvisoDaNota::Tomado) {
      EXPECT_NE(TomarAviso(banco_.dados(), nota, viva, true), TAvisoDaNota::Tomado);
      MarcarDesfechosAvisados(banco_.dados(), {nota}, viva);
    }
    TConsulta resta(banco_.dados(), "select count(*) as n from DesfechoParaAvisar");
    resta.Abrir();
    // Told here already: cleared now, without telling it again.
    EXPECT_EQ(resta.Inteiro("n"), QString(c.caso) == "told here already" ? 0 : 1);
    MarcarDesfechosAvisados(banco_.dados(), {nota}, c.quem);
    resta.Abrir();
    EXPECT_EQ(resta.Inteiro("n"), c.esperado == TAvisoDaNota::Tomado || QString(c.caso) == "told here already" ? 0 : 1);
  }
  // The main window's reading: an ended copy's notices of this account (or
  // of none), not another account's.
  TConsulta(banco_.dados(), "delete from DesfechoParaAvisar").Executar();
  int n = 0;
  for (const QVariant& conta : {QVariant(ContaAtual()), QVariant("9001:outra"), QVariant()}) {
    TConsulta q(banco_.dados(), "insert into DesfechoParaAvisar (Estacao, CnpjEmitente, ambiente, numNota, chaveNfe, "
                                "Cliente, Valor, Status, descStatus, IdVenda, Conta) values (:P0, :P1, '2', :P2, :P3, "
                                "'MARIA', 3, 100, 'Autorizado', 0, :P4)");
    ++n;
    const QVariant v[] = {morta, cnpj, n, QString::number(n).rightJustified(44, '0'), conta};
    for (int i = 0; i < 5; ++i) q.SetParametro(i, v[i]);
    q.Executar();
  }
  std::vector<int> lidas;
  for (const TNotaNomeada& nota : DesfechosParaAvisar(banco_.dados(), cnpj, "2", EstacaoAtual()))
    lidas.push_back(nota.numero);
  EXPECT_EQ(lidas, (std::vector<int>{3, 1}));
}

// A row that an earlier version left authorised without its proof (status
// 100, no protocol, the stored note without the authorisation) is completed
// by the recovery and by "Reenvia" alike: protocol, digest and nfeProc.
TEST_F(ControleEmissaoNFeTela, AutorizacaoSemProtocoloCompletada) {
  autoridade::TAutoridadeLocal sefaz(teste::ConfiguracaoAutoridade());
  sefaz.Iniciar();
  for (const bool pelaRecuperacao : {false, true}) {
    SCOPED_TRACE(pelaRecuperacao ? "recuperação" : "Reenvia");
    const QString chave = QString::fromLatin1(teste::kChaveTeste);
    const QString pasta = NotaRecebidaSemResposta(sefaz);
    Semear({2, QDateTime(QDate::currentDate(), QTime(0, 0)), 100, "Autorizado o uso da NF-e", chave, 10.0});
    // Sent ten minutes ago; an authorisation of two years ago without its
    // protocol (data of another program) is not asked about.
    Semear({1, QDateTime(QDate::currentDate(), QTime(0, 0)), 100, "Autorizado o uso da NF-e", QString(44, '2'), 1.0});
    TConsulta(banco_.dados(), "update VendaNfe set Enviada=1, EnviadaEm=strftime('%Y-%m-%d %H:%M:%f','now',"
                              "'-600 seconds') where numNota=2").Executar();
    TConsulta(banco_.dados(), "update VendaNfe set Enviada=1, EnviadaEm=strftime('%Y-%m-%d %H:%M:%f','now',"
                              "'-730 days') where numNota=1").Executar();
    if (pelaRecuperacao) {
      EXPECT_EQ(SanearNotasPendentes(banco_.dados(), nfe_, QString::fromLatin1(teste::BancoDeTeste::kCnpj), "2",
                                     300),
                1);
    } else {
      Responder();
      Abrir().SpeedButton4Click();
      EXPECT_EQ(Mensagens(), QStringList{"Confirma opção"});
      delete tela_.data();
    }
    TConsulta q(banco_.dados(), "select * from VendaNfe where numNota=2");
    q.Abrir();
    EXPECT_EQ(q.Inteiro("Status"), 100);
    EXPECT_EQ(q.Texto("Protocolo").size(), 15);
    EXPECT_FALSE(q.Texto("DigestValue").isEmpty());
    const std::string xml = teste::LerArquivo(AcharSemCaixa(pasta + chave + "-nfe.xml").toStdString());
    EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
    EXPECT_NE(xml.find("<protNFe"), std::string::npos);
    // Completed rows are not asked again, nor the old one.
    const int consultas = static_cast<int>(sefaz.Registros().size());
    EXPECT_EQ(SanearNotasPendentes(banco_.dados(), nfe_, QString::fromLatin1(teste::BancoDeTeste::kCnpj), "2", 0), 0);
    EXPECT_EQ(static_cast<int>(sefaz.Registros().size()), consultas);
    TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
    QFile::remove(pasta + chave + "-nfe.xml");
  }
}

// The resend of a note not received: the batch is taken (103) and the
// receipt query is answered 656 (too many queries). The note is never taken
// for "not received" again nor released; recovery settles it authorised,
// with its authorised XML. A status refresh answered 656 leaves a pending
// row as it is.
TEST_F(ControleEmissaoNFeTela, ReenvioComRespostaTemporariaDepoisDoRecebimento) {
  autoridade::TAutoridadeLocal sefaz(teste::ConfiguracaoAutoridade());
  sefaz.Iniciar();
  const QString chave = QString::fromLatin1(teste::kChaveTeste);
  const QString pasta = NotaAssinadaNaPasta(sefaz);
  Semear({1, QDateTime(QDate::currentDate(), QTime(0, 0)), 11, "Necessário reenviar", chave, 10.0});
  TConsulta(banco_.dados(), "update VendaNfe set Enviada=1, EnviadaEm='2000-01-01 00:00:00.000'")
      .Executar();

  autoridade::TRoteiro temporaria;
  temporaria.cStat = 656;
  sefaz.Roteirizar(autoridade::TServico::RetAutorizacao, temporaria);
  Responder();
  Abrir().SpeedButton4Click();
  const int depois = Status(1);
  EXPECT_TRUE(depois == 11 || depois == 100) << depois << " " << Mensagens().join("|").toStdString();
  if (depois == 11) {
    TConsulta q(banco_.dados(), "select Recibo from VendaNfe where numNota=1");
    q.Abrir();
    EXPECT_FALSE(q.Texto("Recibo").trimmed().isEmpty());
    // Not releasable, whatever the screen shows.
    Responder();
    tela_->SelecionarLinha(0);
    tela_->ExcluirRegistro1Click();
    EXPECT_EQ(Mensagens().value(0), "O registro não pode ser excluído com status atual");

    // The status refresh answered 656: the row stays pending.
    autoridade::TRoteiro consulta656;
    consulta656.cStat = 656;
    sefaz.Roteirizar(autoridade::TServico::ConsultaProtocolo, consulta656);
    Responder();
    tela_->SpeedButton11Click();
    EXPECT_EQ(Status(1), 11) << Mensagens().join("|").toStdString();
    sefaz.LimparRoteiros();

    QStringList falhas;
    SanearNotasPendentes(banco_.dados(), nfe_, QString::fromLatin1(teste::BancoDeTeste::kCnpj), "2", 0, &falhas);
    EXPECT_EQ(Status(1), 100) << falhas.join("|").toStdString();
  }
  delete tela_.data();
  const std::string xml = teste::LerArquivo(AcharSemCaixa(pasta + chave + "-nfe.xml").toStdString());
  EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
}

// A note the authority settled (authorised with its proof, cancelled) keeps
// its batch's receipt on the row: "Atualiza Status" asks its protocol query
// alone, never the old receipt, whose authorisation would say less than a
// cancellation read since.
TEST_F(ControleEmissaoNFeTela, AtualizaStatusDeNotaResolvidaNaoPerguntaOReciboAntigo) {
  autoridade::TAutoridadeLocal sefaz(teste::ConfiguracaoAutoridade());
  sefaz.Iniciar();
  const QString chave = QString::fromLatin1(teste::kChaveTeste);
  NotaAssinadaNaPasta(sefaz);
  const struct {
    int status;
    const char* descricao;
  } casos[] = {{100, "Autorizado o uso da NF-e"}, {101, "Cancelamento de NF-e homologado"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.status);
    TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
    Semear({1, QDateTime(QDate::currentDate(), QTime(0, 0)), c.status, c.descricao, chave, 10.0});
    TConsulta(banco_.dados(),
              "update VendaNfe set Enviada=1, Recibo='359999999999991', Protocolo='135240000000001'")
        .Executar();
    const std::size_t antes = sefaz.TotalRegistros();
    Responder();
    Abrir().SpeedButton11Click();
    std::vector<autoridade::TServico> servicos;
    const auto registros = sefaz.Registros();
    for (std::size_t i = antes; i < registros.size(); ++i) servicos.push_back(registros[i].Servico);
    EXPECT_EQ(servicos, std::vector<autoridade::TServico>{autoridade::TServico::ConsultaProtocolo})
        << Mensagens().join("|").toStdString();
    delete tela_.data();
  }
}

// "Reenvia" on a row holding its batch's receipt asks the receipt first.
// Still being processed: the row stays pending with its receipt, and
// neither the protocol query nor the resend follow. A receipt that tells
// nothing (unknown to the authority) and a protocol query that answers 217:
// the user's "Não" leaves the row pending with its receipt, for recovery to
// ask again. A receipt whose batch refused the note (694, a rejection the
// program's list does not name): the row is a refused note, with its code
// and nothing of that send, and "Excluir Registro" releases its number.
TEST_F(ControleEmissaoNFeTela, ReenvioPerguntaOReciboAntesENaoLargaAPendente) {
  autoridade::TAutoridadeLocal sefaz(teste::ConfiguracaoAutoridade());
  sefaz.Iniciar();
  const QString chave = QString::fromLatin1(teste::kChaveTeste);
  const QString pasta = NotaAssinadaNaPasta(sefaz);
  auto linha = [&](const char* coluna) {
    TConsulta q(banco_.dados(), QString("select %1 from VendaNfe where numNota=1").arg(coluna));
    q.Abrir();
    return q.Texto(coluna).trimmed();
  };
  auto pendente = [&](const QString& recibo) {
    TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
    Semear({1, QDateTime(QDate::currentDate(), QTime(0, 0)), 11, "Necessário reenviar", chave, 10.0});
    TConsulta(banco_.dados(), "update VendaNfe set Enviada=1, Recibo='" + recibo + "'").Executar();
  };
  auto servicos = [&](std::size_t desde) {
    std::vector<autoridade::TServico> r;
    const auto registros = sefaz.Registros();
    for (std::size_t i = desde; i < registros.size(); ++i) r.push_back(registros[i].Servico);
    return r;
  };
  using S = autoridade::TServico;

  pendente("359999999999991");
  autoridade::TRoteiro processando;
  processando.cStat = 105;
  sefaz.Roteirizar(S::RetAutorizacao, processando);
  Responder();
  Abrir().SpeedButton4Click();
  ASSERT_EQ(Mensagens().size(), 2) << Mensagens().join("|").toStdString();
  EXPECT_TRUE(Mensagens()[1].startsWith("105 - ")) << Mensagens()[1].toStdString();
  EXPECT_EQ(Status(1), 11);
  EXPECT_EQ(linha("Recibo"), "359999999999991");
  EXPECT_EQ(servicos(0), std::vector<S>{S::RetAutorizacao});
  delete tela_.data();

  roteiro_->pedidos.clear();
  roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Sim), QVariant::fromValue(TResultadoModal::Nao)};
  Abrir().SpeedButton4Click();
  ASSERT_EQ(Mensagens().size(), 2) << Mensagens().join("|").toStdString();
  EXPECT_TRUE(Mensagens()[1].startsWith(QString::fromUtf8("Nota fiscal não consta na base de dados da SEFAZ.")));
  EXPECT_EQ(Status(1), 11);
  EXPECT_EQ(linha("Recibo"), "359999999999991");
  EXPECT_EQ(servicos(1), (std::vector<S>{S::RetAutorizacao, S::ConsultaProtocolo}));
  delete tela_.data();

  // A batch that refused the note, its reply cut on the way back (the
  // authority's record keeps the whole reply, with the receipt).
  nfe_.NotasFiscais().Clear();
  ASSERT_TRUE(nfe_.NotasFiscais().LoadFromFile((pasta + chave + "-nfe.xml").toStdString()));
  sefaz.CarregarRoteiro("[NfeAutorizacao]\nfalha=cortar\nmodo=assincrono\ncStatItens=694\n");
  const std::size_t antes = sefaz.TotalRegistros();
  EXPECT_ANY_THROW(nfe_.Enviar("1", false, false, false));
  nfe_.NotasFiscais().Clear();
  ASSERT_GT(sefaz.TotalRegistros(), antes);
  const std::string resposta = sefaz.Registros()[antes].Resposta;
  const std::size_t i = resposta.find("<nRec>");
  ASSERT_NE(i, std::string::npos) << resposta;
  pendente(QString::fromStdString(resposta.substr(i + 6, 15)));
  Responder();
  Abrir().SpeedButton4Click();
  ASSERT_EQ(Mensagens().size(), 2) << Mensagens().join("|").toStdString();
  // The authority's whole reason, told and stored, however long.
  const QString motivo = QString::fromUtf8("694 - Rejeição: Não informado o grupo de ICMS para a UF de destino");
  EXPECT_TRUE(Mensagens()[1].startsWith(motivo + "\r")) << Mensagens()[1].toStdString();
  // A refused note, as any path that learns a refusal leaves it.
  EXPECT_EQ(Status(1), 1);
  EXPECT_EQ(linha("descStatus"), motivo);
  EXPECT_EQ(linha("Enviada"), "0");
  EXPECT_EQ(linha("Recibo"), "");
  Responder();
  tela_->sbPesquisaClick();
  tela_->SelecionarLinha(0);
  tela_->ExcluirRegistro1Click();
  EXPECT_EQ(Status(1), 0) << Mensagens().join("|").toStdString();
  delete tela_.data();

  // A batch whose receipt says the number is voided (206): the row is
  // voided at once, and nothing is asked or sent after the receipt.
  ASSERT_TRUE(nfe_.NotasFiscais().LoadFromFile((pasta + chave + "-nfe.xml").toStdString()));
  sefaz.CarregarRoteiro("[NfeAutorizacao]\nfalha=cortar\nmodo=assincrono\ncStatItens=206\n");
  const std::size_t antes206 = sefaz.TotalRegistros();
  EXPECT_ANY_THROW(nfe_.Enviar("1", false, false, false));
  nfe_.NotasFiscais().Clear();
  const std::string resposta206 = sefaz.Registros()[antes206].Resposta;
  const std::size_t j = resposta206.find("<nRec>");
  ASSERT_NE(j, std::string::npos) << resposta206;
  pendente(QString::fromStdString(resposta206.substr(j + 6, 15)));
  const std::size_t depois = sefaz.TotalRegistros();
  Responder();
  Abrir().SpeedButton4Click();
  ASSERT_EQ(Mensagens().size(), 2) << Mensagens().join("|").toStdString();
  EXPECT_TRUE(Mensagens()[1].startsWith("206 - ") && Mensagens()[1].contains("inutilizado"))
      << Mensagens()[1].toStdString();
  EXPECT_EQ(Status(1), 102);
  EXPECT_EQ(servicos(depois), std::vector<S>{S::RetAutorizacao});
}

// Notes in contingency (the SVC-AN), each batch taken by the authority and
// its reply lost; then the next note is chosen normal, and the shared
// component set so. "Reenvia" asks the latest batch's receipt and the note's
// protocol at the SVC-AN, where the note went, and the row takes the
// authorisation; the login's recovery does the same for the other. The
// state's services, at addresses of their own, are never asked.
TEST_F(ControleEmissaoNFeTela, NotaEmContingenciaPerguntadaAoServicoDaSuaForma) {
  autoridade::TAutoridadeLocal sefaz(teste::ConfiguracaoAutoridade());
  sefaz.Iniciar();
  std::string tabela;
  for (const std::string secao : {"SP", "SVC-AN"}) {
    tabela += "[NFe_" + secao + "_H]\n";
    for (const char* s : {"NfeAutorizacao", "NfeRetAutorizacao", "NfeConsultaProtocolo"})
      tabela += std::string(s) + "_4.00=" + sefaz.URL("/" + secao + "/" + s) + "\n";
  }
  sefaz.CarregarTabela(tabela);
  teste::ConfigurarComponente(nfe_, tabela, banco_.raiz() + "salvar");
  nfe_.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
  ASSERT_EQ(ComporChaveAcesso(35, teste::BancoDeTeste::kCnpj, 1, EncodeDate(2024, 3, 10), 1, 1, 10000001, 55),
            teste::kChaveTeste);
  const QString pasta = RetornaPastaXml(banco_.dados(), "2", QDate(2024, 3, 10));
  QDir().mkpath(pasta);

  // The test note numbered `numero` in contingency, signed and stored as
  // its sale screen stores it, sent with its reply cut on the way back; its
  // key and its batch's receipt.
  auto enviarEmContingencia = [&](int numero) {
    const std::string chave =
        ComporChaveAcesso(35, teste::BancoDeTeste::kCnpj, 1, EncodeDate(2024, 3, 10), numero, 6, 10000001, 55);
    std::string xml = teste::NFeDeTeste(1);
    xml.replace(xml.find(teste::kChaveTeste), 44, chave);
    xml.replace(xml.find("<nNF>1</nNF>"), 12, "<nNF>" + std::to_string(numero) + "</nNF>");
    xml.replace(xml.find("<tpEmis>1</tpEmis><cDV>7</cDV>"), 30,
                "<tpEmis>6</tpEmis><cDV>" + chave.substr(43) + "</cDV>");
    xml.replace(xml.find("</verProc></ide>"), 16,
                "</verProc><dhCont>2024-03-10T08:00:00-03:00</dhCont><xJust>Falha de comunicacao com a SEFAZ"
                "</xJust></ide>");
    nfe_.Configuracoes().Geral().SetFormaEmissao(teSVCAN);
    nfe_.NotasFiscais().Clear();
    EXPECT_TRUE(nfe_.NotasFiscais().LoadFromString(xml));
    nfe_.NotasFiscais().Assinar();
    teste::GravarArquivo((pasta + QString::fromStdString(chave) + "-nfe.xml").toStdString(),
                         nfe_.NotasFiscais().Items(0)->XMLAssinado());
    sefaz.CarregarRoteiro("[NfeAutorizacao]\nfalha=cortar\nmodo=assincrono\n");
    const std::size_t antes = sefaz.TotalRegistros();
    EXPECT_ANY_THROW(nfe_.Enviar(std::to_string(numero), false, false, false));
    nfe_.NotasFiscais().Clear();
    const auto registros = sefaz.Registros();
    EXPECT_EQ(registros.at(antes).Caminho, "/SVC-AN/NfeAutorizacao");
    const std::string resposta = registros.at(antes).Resposta;
    const std::size_t i = resposta.find("<nRec>");
    EXPECT_NE(i, std::string::npos) << resposta;
    const QString recibo = i == std::string::npos ? QString() : QString::fromStdString(resposta.substr(i + 6, 15));
    Semear({numero, QDateTime(QDate::currentDate(), QTime(0, 0)), 11, "Necessário reenviar",
            QString::fromStdString(chave), 10.0});
    TConsulta q(banco_.dados(), "update VendaNfe set Enviada=1, Recibo=:P0 where numNota=:P1");
    q.SetParametro(0, recibo);
    q.SetParametro(1, numero);
    q.Executar();
    return QString::fromStdString(chave);
  };
  const QString primeira = enviarEmContingencia(1);
  const QString segunda = enviarEmContingencia(2);
  sefaz.LimparRoteiros();
  // The next note chosen normal.
  nfe_.Configuracoes().Geral().SetFormaEmissao(teNormal);
  auto caminhos = [&](std::size_t desde) {
    std::vector<std::string> r;
    const auto registros = sefaz.Registros();
    for (std::size_t i = desde; i < registros.size(); ++i) r.push_back(registros[i].Caminho);
    return r;
  };
  // The receipt, asked at the note's own service, holds its authorisation,
  // which settles the row: no protocol query follows.
  const std::vector<std::string> perguntas{"/SVC-AN/NfeRetAutorizacao"};

  std::size_t desde = sefaz.TotalRegistros();
  Responder();
  Abrir().SpeedButton4Click();
  // The list's first row, the latest note.
  EXPECT_EQ(Status(2), 100) << Mensagens().join("|").toStdString();
  EXPECT_EQ(caminhos(desde), perguntas);
  delete tela_.data();

  // A fresh login: no note loaded in the component.
  nfe_.NotasFiscais().Clear();
  desde = sefaz.TotalRegistros();
  TConsulta linha(banco_.dados(), "select id from VendaNfe where numNota=1");
  linha.Abrir();
  const TNotaSaneada r = SanearNota(banco_.dados(), nfe_, linha.Inteiro("id"), primeira, QStringLiteral("2"));
  EXPECT_EQ(r.cStat, 100) << r.falha.toStdString();
  EXPECT_EQ(Status(1), 100);
  EXPECT_EQ(caminhos(desde), perguntas);
  EXPECT_NE(primeira, segunda);
}

// A refused note, however its row holds it: as every path leaves a refusal
// now (1, not sent, with the refusal's code), as older versions left one
// (217, not sent; 1 "Em digitação", not sent), and so a note stored and
// never sent. "Reenvia" says so, with what can be done, and neither asks
// nor sends anything, though the authority, which never saw the note,
// would take it; "Atualiza Status", answered 217, leaves the row as it is.
// "Excluir Registro" frees the number of a note that says its refusal,
// never of a row at 1 that does not.
TEST_F(ControleEmissaoNFeTela, NotaRecusadaNaoEhReenviadaComoEsta) {
  autoridade::TAutoridadeLocal sefaz(teste::ConfiguracaoAutoridade());
  sefaz.Iniciar();
  const QString chave = QString::fromLatin1(teste::kChaveTeste);
  NotaAssinadaNaPasta(sefaz);
  const struct {
    int status;
    const char* descricao;
    const char* diz;
    bool libera;
  } casos[] = {
      {1, "694 - Rejeição: Não informado o grupo de ICMS", "A NF-e nº 1 foi rejeitada pela SEFAZ (694 - ", true},
      {217, "228 - Rejeição: Data de Emissão muito atrasada", "A NF-e nº 1 foi rejeitada pela SEFAZ (228 - ", true},
      {1, "Em digitação", "A NF-e nº 1 não está na SEFAZ: não chegou a ser enviada, ou foi rejeitada", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.descricao);
    const QString descricao = QString::fromUtf8(c.descricao);
    Semear({1, QDateTime(QDate::currentDate(), QTime(0, 0)), c.status, c.descricao, chave, 10.0});
    auto linha = [&] {
      TConsulta q(banco_.dados(), "select Status, descStatus, Enviada, chaveNfe from VendaNfe where numNota=1");
      q.Abrir();
      return QStringList{q.Texto("Status"), q.Texto("descStatus"), q.Texto("Enviada"), q.Texto("chaveNfe")};
    };
    const QStringList antes = linha();
    const std::size_t pedidos = sefaz.TotalRegistros();
    Responder();
    Abrir().SpeedButton4Click();
    ASSERT_EQ(Mensagens().size(), 1) << Mensagens().join("|").toStdString();
    EXPECT_TRUE(Mensagens()[0].startsWith(QString::fromUtf8(c.diz)) && Mensagens()[0].contains("Nada foi enviado"))
        << Mensagens()[0].toStdString();
    EXPECT_EQ(sefaz.TotalRegistros(), pedidos);
    EXPECT_EQ(linha(), antes);

    // The status query: the authority does not hold the note (217).
    Responder();
    tela_->SpeedButton11Click();
    ASSERT_EQ(Mensagens().size(), 2) << Mensagens().join("|").toStdString();
    EXPECT_TRUE(c.status == 217 ? Mensagens()[1] == QString::fromUtf8("O Status da nota já está atualizado")
                                : Mensagens()[1].startsWith(QString::fromUtf8(c.diz)))
        << Mensagens()[1].toStdString();
    EXPECT_EQ(sefaz.TotalRegistros(), pedidos + 1);
    EXPECT_EQ(linha(), antes);

    Responder();
    tela_->sbPesquisaClick();
    tela_->SelecionarLinha(0);
    tela_->ExcluirRegistro1Click();
    EXPECT_EQ(Status(1), c.libera ? 0 : c.status) << Mensagens().join("|").toStdString();
    delete tela_.data();
    TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
  }
}

// A resend whose own outcome is unknown (the batch taken, its reply lost)
// records what it knows of its own batch, never the receipt of the batch
// before it: recovery settles the note by the protocol query, authorised.
TEST_F(ControleEmissaoNFeTela, ReenvioSemRespostaNaoGuardaOReciboAnterior) {
  autoridade::TAutoridadeLocal sefaz(teste::ConfiguracaoAutoridade());
  sefaz.Iniciar();
  const QString chave = QString::fromLatin1(teste::kChaveTeste);
  NotaAssinadaNaPasta(sefaz);
  Semear({1, QDateTime(QDate::currentDate(), QTime(0, 0)), 217, "Rejeição: NF-e não consta", chave, 10.0});
  TConsulta(banco_.dados(), "update VendaNfe set Enviada=1, Recibo='351000000000999', "
                            "EnviadaEm='2000-01-01 00:00:00.000'")
      .Executar();
  sefaz.CarregarRoteiro("[NfeAutorizacao]\nfalha=descartar\nmodo=sincrono\n");
  Responder();
  Abrir().SpeedButton4Click();
  TConsulta q(banco_.dados(), "select Status, Enviada, Recibo from VendaNfe where numNota=1");
  q.Abrir();
  EXPECT_EQ(q.Inteiro("Status"), 11) << Mensagens().join("|").toStdString();
  EXPECT_EQ(q.Inteiro("Enviada"), 1);
  EXPECT_NE(q.Texto("Recibo").trimmed(), "351000000000999");
  delete tela_.data();
  TConsulta(banco_.dados(), "update VendaNfe set EnviadaEm='2000-01-01 00:00:00.000'").Executar();
  QStringList falhas;
  SanearNotasPendentes(banco_.dados(), nfe_, QString::fromLatin1(teste::BancoDeTeste::kCnpj), "2", 0, &falhas);
  EXPECT_EQ(Status(1), 100) << falhas.join("|").toStdString();
}

// The hidden status query: the authority's status and text replace the
// The connection dropped before the authority took the note: the resend's
// protocol query answers 217, and the same note (key, number, signature)
// goes again on the user's word and is authorised; without it the row stays
// at 217, which the user can release.
TEST_F(ControleEmissaoNFeTela, NotaNuncaRecebidaReenviadaComAMesmaChave) {
  autoridade::TAutoridadeLocal sefaz(teste::ConfiguracaoAutoridade());
  sefaz.Iniciar();
  const QString chave = QString::fromLatin1(teste::kChaveTeste);
  const QString pasta = NotaAssinadaNaPasta(sefaz);
  Semear({1, QDateTime(QDate::currentDate(), QTime(0, 0)), 11, "Necessário reenviar", chave, 10.0});
  // Sent, as a row waiting for its resend always is.
  TConsulta(banco_.dados(), "update VendaNfe set Enviada=1").Executar();

  // No: the row records that the authority does not hold it.
  roteiro_->pedidos.clear();
  roteiro_->respostas = {QVariant::fromValue(TResultadoModal::Sim), QVariant::fromValue(TResultadoModal::Nao)};
  Abrir().SpeedButton4Click();
  ASSERT_EQ(Mensagens().size(), 2);
  EXPECT_TRUE(Mensagens()[1].startsWith(QString::fromUtf8("Nota fiscal não consta na base de dados da SEFAZ.")));
  EXPECT_EQ(Status(1), 217);
  delete tela_.data();

  // Yes: sent again as it is, authorised under its own key.
  Responder();
  Abrir().SpeedButton4Click();
  TConsulta q(banco_.dados(), "select Status, chaveNfe, Protocolo from VendaNfe where numNota=1");
  q.Abrir();
  ASSERT_EQ(q.Quantidade(), 1);
  EXPECT_EQ(q.Inteiro("Status"), 100) << Mensagens().join("|").toStdString();
  EXPECT_EQ(q.Texto("chaveNfe"), chave);
  EXPECT_EQ(q.Texto("Protocolo").size(), 15);
  EXPECT_EQ(danfes_, 1);
  const std::string xml = teste::LerArquivo(AcharSemCaixa(pasta + chave + "-nfe.xml").toStdString());
  EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
}
// The status query writes the authority's status and text over the row's,
// with the authorisation's protocol and digest; a failing update leaves no
// transaction open.
TEST_F(ControleEmissaoNFeTela, ConsultaDeStatusGravaStatusETextoOuDesfaz) {
  autoridade::TAutoridadeLocal sefaz(teste::ConfiguracaoAutoridade());
  sefaz.Iniciar();
  ComponenteNaAutoridade(sefaz);
  // The test note (its key has the right check digit: the query checks it).
  const std::string chave = teste::kChaveTeste;
  const std::string xml = teste::NFeDeTeste(1);
  ASSERT_TRUE(nfe_.NotasFiscais().LoadFromString(xml));
  nfe_.NotasFiscais().Assinar();
  ASSERT_TRUE(nfe_.Enviar("1", false, true, false));
  nfe_.NotasFiscais().Clear();
  Semear({1, QDateTime(QDate::currentDate(), QTime(0, 0)), 1, "Em digitação", QString::fromStdString(chave)});

  Abrir();
  TConsulta(banco_.dados(),
            "create trigger bloqueio_teste before update on VendaNfe begin select raise(abort, 'bloqueado'); end")
      .Executar();
  Responder();
  tela_->SpeedButton11Click();
  EXPECT_FALSE(banco_.dados().EmTransacao());
  EXPECT_EQ(Status(1), 1);
  ASSERT_EQ(Mensagens().size(), 2);
  EXPECT_NE(Mensagens()[1].indexOf("bloqueado"), -1) << Mensagens()[1].toStdString();

  TConsulta(banco_.dados(), "drop trigger bloqueio_teste").Executar();
  Responder();
  tela_->SpeedButton11Click();
  tela_->SpeedButton11Click();
  EXPECT_EQ(Mensagens(), (QStringList{"Confirma Opção? ", "Confirma Opção? ", "O Status da nota já está atualizado"}));
  TConsulta q(banco_.dados(), "select * from VendaNfe where numNota=1");
  q.Abrir();
  EXPECT_EQ(q.Inteiro("Status"), 100);
  EXPECT_EQ(q.Texto("descStatus"), "Autorizado o uso da NF-e");
  // Never the status alone: the authorisation's proof goes with it.
  EXPECT_EQ(q.Texto("Protocolo").size(), 15);
  EXPECT_FALSE(q.Texto("DigestValue").isEmpty());
}

// "Atualiza Status" on a note another copy or computer sent: the outcome
// settled now leaves a notice for that copy when it still runs or is of
// another computer; none for a copy of this computer that ended (the
// person here saw it), and none for a note the authority had settled
// already (cancelled, read again): that was told when it came.
TEST_F(ControleEmissaoNFeTela, AtualizaStatusAvisaSoODesfechoNovoAQuemEnviou) {
  autoridade::TAutoridadeLocal sefaz(teste::ConfiguracaoAutoridade());
  sefaz.Iniciar();
  ComponenteNaAutoridade(sefaz);
  const QString chave = QString::fromLatin1(teste::kChaveTeste);
  ASSERT_TRUE(nfe_.NotasFiscais().LoadFromString(teste::NFeDeTeste(1)));
  nfe_.NotasFiscais().Assinar();
  ASSERT_TRUE(nfe_.Enviar("1", false, true, false));
  nfe_.NotasFiscais().Clear();
  const QStringList instancia = InstanciaAtual().split('.');
  const QString viva = CopiaQueRoda();
  ASSERT_FALSE(viva.isEmpty());
  const struct {
    const char* nome;
    QString estacao;  // who sent it
    int status, enviada;
    int consulta;     // the authority's answer (0: what it holds, 100)
    int depois;
    int avisos;
  } casos[] = {
      {"pendente de outro computador", "OUTRO-PC#outro.1.2.3", 11, 1, 0, 100, 1},
      {"pendente de outra cópia que roda", viva, 11, 1, 0, 100, 1},
      {"pendente de cópia encerrada", MaquinaDaEstacao(EstacaoAtual()) + '#' + instancia[0] + '.' + instancia[1] +
                                          ".999999999.1",
       11, 1, 0, 100, 0},
      {"cancelada lida de novo", "OUTRO-PC#outro.1.2.3", 135, 0, 101, 101, 0},
  };
  Abrir();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
    TConsulta(banco_.dados(), "delete from DesfechoParaAvisar").Executar();
    Semear({1, QDateTime(QDate::currentDate(), QTime(0, 0)), c.status, "X", chave});
    TConsulta q(banco_.dados(), "update VendaNfe set Enviada=:P0, Estacao=:P1");
    q.SetParametro(0, c.enviada);
    q.SetParametro(1, c.estacao);
    q.Executar();
    sefaz.LimparRoteiros();
    if (c.consulta != 0) {
      autoridade::TRoteiro r;
      r.cStat = c.consulta;
      r.Repeticoes = 0;
      sefaz.Roteirizar(autoridade::TServico::ConsultaProtocolo, r);
    }
    Periodo(QDate::currentDate(), QDate::currentDate());
    tela_->SelecionarLinha(0);
    Responder();
    tela_->SpeedButton11Click();
    EXPECT_EQ(Status(1), c.depois) << Mensagens().join('|').toStdString();
    TConsulta a(banco_.dados(), "select count(*) as n from DesfechoParaAvisar where Estacao=:P0");
    a.SetParametro(0, c.estacao);
    a.Abrir();
    EXPECT_EQ(a.Inteiro("n"), c.avisos);
  }
}

TEST_F(ControleEmissaoNFeTela, RelatorioDaRelacaoAgrupaPorStatusComTotais) {
  Semear({5, Em(2024, 3, 5), 100, "Autorizado o uso da NF-e", {}, 10.5});
  Semear({4, Em(2024, 3, 4), 135, "Evento registrado e vinculado a NF-e", {}, 2.25});
  Semear({3, Em(2024, 3, 3), 100, "Autorizado o uso da NF-e", {}, 1000.0});
  Abrir();
  Periodo(QDate(2024, 3, 1), QDate(2024, 3, 31));
  std::string pdf, html;
  TVisualizadorRelatorio anterior = InstalarVisualizadorRelatorio([&](TRelatorioParaVisualizar& r) {
    r.trabalho.GravarPDF(banco_.raiz() + "lista.pdf");
    GravarHtmlRelatorio(r.html, banco_.raiz() + "lista.html");
  });
  tela_->SpeedButton3Click();
  InstalarVisualizadorRelatorio(std::move(anterior));
  std::string texto;
  ASSERT_EQ(teste::Executar("pdftotext -layout " + banco_.raiz() + "lista.pdf -", &texto), 0) << texto;
  auto conta = [](const std::string& t, const std::string& s) {
    int n = 0;
    for (auto p = t.find(s); p != std::string::npos; p = t.find(s, p + 1)) ++n;
    return n;
  };
  EXPECT_NE(texto.find("MOVIMENTO DAS NOTAS FISCAIS"), std::string::npos);
  EXPECT_NE(texto.find("01/03/2024"), std::string::npos);
  EXPECT_NE(texto.find("31/03/2024"), std::string::npos);
  EXPECT_EQ(conta(texto, "Autorizado o uso da NF-e"), 1);
  EXPECT_EQ(conta(texto, "Evento registrado e vinculado a NF-e"), 1);
  EXPECT_EQ(conta(texto, "TOTAL >>>>>"), 2) << texto;  // pdftotext joins the blanks
  EXPECT_NE(texto.find("1.010,50"), std::string::npos);
  EXPECT_NE(texto.find("2,25"), std::string::npos);
  EXPECT_LT(texto.find("1.010,50"), texto.find("Evento registrado"));
  const std::string h = teste::LerArquivo(banco_.raiz() + "lista.html");
  EXPECT_EQ(conta(h, "class=\"grupo\""), 2);
  EXPECT_NE(h.find("1.010,50"), std::string::npos);

  // An empty list: the page header only.
  Periodo(QDate(2020, 1, 1), QDate(2020, 1, 1));
  TRelatorioNotasFiscais vazio(banco_.dados().QVendaNfe, banco_.dados().QEmitente, "01/01/2020", "01/01/2020");
  EXPECT_TRUE(vazio.Grupos().empty());
  EXPECT_EQ(vazio.Trabalho().TotalPaginas(), 1);
}

TEST_F(ControleEmissaoNFeTela, CartaDeCorrecaoImpressaDoRegistroGuardado) {
  TConsulta ins(banco_.dados(),
                "insert into ControleCCorrecao (Data, Protocolo, NumeroNfe, chave, Correcao, sequencia, Status, Motivo) "
                "values (:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7)");
  const QVariantList v{Em(2024, 3, 12), "135240000000077", "15", QString::fromLatin1(teste::kChaveTeste),
                       "ONDE SE LE RUA A LEIA-SE RUA B", "2", "135", "Evento registrado e vinculado a NF-e"};
  for (int i = 0; i < v.size(); ++i) ins.SetParametro(i, v[i]);
  ins.Executar();
  Abrir();
  int vistas = 0;
  TVisualizadorRelatorio anterior = InstalarVisualizadorRelatorio([&](TRelatorioParaVisualizar& r) {
    ++vistas;
    r.trabalho.GravarPDF(banco_.raiz() + "carta.pdf");
  });
  EXPECT_FALSE(tela_->ImprimirCartaCorrecao(99));
  EXPECT_TRUE(tela_->ImprimirCartaCorrecao(1));
  InstalarVisualizadorRelatorio(std::move(anterior));
  EXPECT_EQ(vistas, 1);
  std::string texto;
  ASSERT_EQ(teste::Executar("pdftotext " + banco_.raiz() + "carta.pdf -", &texto), 0) << texto;
  for (const char* s : {"Carta de Correção Eletrônica", "EMPRESA TESTE LTDA", "12/03/2024", "ONDE SE LE RUA A LEIA-SE RUA B",
                        "135240000000077", teste::kChaveTeste, "Evento registrado e vinculado a NF-e"})
    EXPECT_NE(texto.find(s), std::string::npos) << s;

  // A letter as long as the event may carry (1000 characters) is printed
  // whole, on its page, above the authority's answer.
  QString longa;
  for (int i = 1; longa.size() < 1000; ++i) longa += QString("ONDE SE LE ITEM %1 LEIA PECA %1; ").arg(i);
  longa.truncate(999);
  longa += '.';
  ins.SetParametro(4, longa);
  ins.Executar();
  anterior = InstalarVisualizadorRelatorio([&](TRelatorioParaVisualizar& r) {
    EXPECT_EQ(r.trabalho.TotalPaginas(), 1);
    r.trabalho.GravarPDF(banco_.raiz() + "longa.pdf");
  });
  EXPECT_TRUE(tela_->ImprimirCartaCorrecao(2));
  InstalarVisualizadorRelatorio(std::move(anterior));
  ASSERT_EQ(teste::Executar("pdftotext " + banco_.raiz() + "longa.pdf -", &texto), 0) << texto;
  // (pdftotext breaks the lines where the letter wraps them)
  auto semEspacos = [](QString t) { return t.remove(QRegularExpression("\\s")); };
  const QString impresso = semEspacos(QString::fromStdString(texto));
  const qsizetype carta = impresso.indexOf(semEspacos(longa));
  EXPECT_GE(carta, 0) << texto;
  EXPECT_LT(carta, impresso.indexOf("Eventoregistrado")) << texto;
}

TEST_F(ControleEmissaoNFeTela, AvisoDeErroMostraMotivoESolucaoSemEdicao) {
  TfrmAvisoErro aviso;
  aviso.memoObs->appendPlainText("539 - Duplicidade de NF-e");
  aviso.memSolucao->appendPlainText("Feche o Emissor.");
  aviso.memSolucao->appendPlainText("Localize a Nota na relação e clique no ícone reenvia.");
  EXPECT_TRUE(aviso.memoObs->isReadOnly());
  EXPECT_TRUE(aviso.memSolucao->isReadOnly());
  EXPECT_EQ(aviso.memSolucao->document()->blockCount(), 2);
}

}  // namespace
}  // namespace vizu
