// The control screen's buttons reach the screens built apart from it: the
// cancellation and correction-letter panels take the selected row, the
// voiding screen is placed by the main window.
#include "app/fiscal/ULigacaoTelas.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <vector>

#include "app/AplicacaoTeste.h"
#include "app/fiscal/UControleEmissaoNFe.h"
#include "app/data/UDados.h"
#include "app/fiscal/UEventosNFe.h"
#include "app/fiscal/UInutiliza.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

class LigacaoDasTelasDoControle : public ::testing::Test {
 protected:
  // Wires the control screen's hooks for the whole test: each screen handed to the main window is
  // recorded in mostradas_, and each request to show the control is counted.
  void SetUp() override {
    TLigacaoTelas l;
    l.mostrar = [this](QWidget* w) { mostradas_.push_back(w); };
    l.mostrarControle = [this] { ++controlesPedidos_; };
    LigarTelasDoControle(l);
    // Eight Sim answers so that every confirmation a test reaches is accepted without scripting it
    // case by case.
    roteiro_->respostas.assign(8, QVariant::fromValue(TResultadoModal::Sim));
  }
  // Deletes go through the QPointers, so a widget that has already been freed yields null and the
  // delete does nothing; resetting TelasDoControle leaves the next test unwired.
  void TearDown() override {
    for (auto& w : mostradas_) delete w.data();
    delete tela_.data();
    TelasDoControle() = {};
  }
  // Builds a control screen over the test database, issuer and components. It does not free an
  // earlier screen, so a caller that opens twice must delete tela_ first.
  TFControleEmissaoNFe& Abrir() {
    TAmbienteControle a;
    a.dados = &banco_.dados();
    a.nfe = &nfe_;
    a.danfe = &danfe_;
    a.definirLayout = [](const std::string&) {};
    a.codigoEmitente = [this] { return QString::number(banco_.emitente); };
    a.ambiente = [] { return QStringLiteral("2"); };
    a.cnpj = [] { return QString::fromLatin1(teste::BancoDeTeste::kCnpj); };
    a.enderecoXML = [] { return QString(); };
    a.emissaoBloqueada = [] { return false; };
    a.pastaRaiz = banco_.raiz();
    tela_ = new TFControleEmissaoNFe(a);
    tela_->resize(900, 600);
    return *tela_;
  }
  // One note row numbered numero with the given status, a 44-digit key of threes, a protocol and a
  // value of 10, dated now.
  void Semear(int numero, int status) {
    TConsulta q(banco_.dados(),
                "insert into VendaNfe (numNota, dtEmissao, Cliente, Status, descStatus, chaveNfe, Protocolo, Valor, "
                "ambiente, modelo, CnpjEmitente) values (:P0,:P1,'CLIENTE',:P2,'X',:P3,'135240000000001',10,'2','55',"
                ":P4)");
    q.SetParametro(0, numero);
    q.SetParametro(1, QDateTime::currentDateTime());
    q.SetParametro(2, status);
    q.SetParametro(3, QString(44, QChar('3')));
    q.SetParametro(4, QString::fromLatin1(teste::BancoDeTeste::kCnpj));
    q.Executar();
  }
  // The texts of every dialog asked so far, in the order asked.
  QStringList Mensagens() {
    QStringList r;
    for (const auto& p : roteiro_->pedidos) r << p.mensagem.texto;
    return r;
  }

  teste::BancoDeTeste banco_;
  teste::RoteiroInstalado roteiro_;
  TVIZuNFe nfe_;
  TVIZuNFeDANFEFR danfe_;
  QPointer<TFControleEmissaoNFe> tela_;
  std::vector<QPointer<QWidget>> mostradas_;
  int controlesPedidos_ = 0;
};

// Only an authorized note (100) gets the cancellation panel; a denied one (204) is refused with a
// message and the panel stays hidden.
TEST_F(LigacaoDasTelasDoControle, CancelamentoAbreOPainelSoParaNotaAutorizada) {
  const struct {
    int status;
    bool abre;
  } casos[] = {{100, true}, {204, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.status);
    // Emptying the table leaves note 7 as the only row, so it is row 0.
    TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
    Semear(7, c.status);
    roteiro_->pedidos.clear();
    TFControleEmissaoNFe& tela = Abrir();
    tela.SelecionarLinha(0);
    EXPECT_EQ(NotaSelecionadaDoControle(tela).numNota, 7);
    tela.SpeedButton2->click();
    auto* painel = dynamic_cast<TPainelCancelamento*>(tela.Panel3);
    ASSERT_NE(painel, nullptr);
    EXPECT_EQ(painel->isVisibleTo(&tela), c.abre);
    if (!c.abre) {
      EXPECT_EQ(Mensagens().value(0), "Nota fiscal com status incompatível para Cancelamento");
    }
    // The panel replaces the placeholder, so the guards see it: another
    // panel cannot open over an open one.
    if (c.abre) {
      roteiro_->pedidos.clear();
      tela.SpeedButton7->click();
      // With the cancellation panel open, the correction letter panel is not installed and a
      // message is shown instead.
      EXPECT_EQ(dynamic_cast<TPainelCartaCorrecao*>(tela.PnCartaCorrecao), nullptr);
      EXPECT_FALSE(Mensagens().isEmpty());
    }
    // The QPointer then becomes null, so the next Abrir starts fresh and TearDown's delete does
    // nothing.
    delete tela_.data();
  }
}

TEST_F(LigacaoDasTelasDoControle, CartaDeCorrecaoAbreComOPainelProprio) {
  Semear(8, 100);
  TFControleEmissaoNFe& tela = Abrir();
  tela.SelecionarLinha(0);
  tela.SpeedButton7->click();
  auto* painel = dynamic_cast<TPainelCartaCorrecao*>(tela.PnCartaCorrecao);
  ASSERT_NE(painel, nullptr);
  EXPECT_TRUE(painel->isVisibleTo(&tela));
  EXPECT_TRUE(Mensagens().value(0).startsWith("Confirma correção da nota 8")) << Mensagens().join('|').toStdString();
}

// The voiding screen does not open inside the control screen; it goes once through the mostrar
// hook.
TEST_F(LigacaoDasTelasDoControle, InutilizacaoVaiParaAAreaDaJanelaPrincipal) {
  TFControleEmissaoNFe& tela = Abrir();
  tela.SpeedButton8->click();
  ASSERT_EQ(mostradas_.size(), 1u);
  EXPECT_NE(dynamic_cast<TFInutiliza*>(mostradas_[0].data()), nullptr);
}

}  // namespace
}  // namespace vizu
