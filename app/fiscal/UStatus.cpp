// The service status screen over the shared component's status service.
#include "app/fiscal/UStatus.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/fiscal/UOperacaoNFe.h"
#include "app/shell/UFiltroTeclado.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/services/VIZuNFeWebServices.h"

namespace vizu {

// Negative input prints as zero. Hours are not wrapped at a day, and the field width is only a
// minimum: 3725 seconds gives 3725/3600 = 1, 3725/60 % 60 = 2 and 3725 % 60 = 5, so "01:02:05";
// 360000 seconds prints "100:00:00".
QString TempoMedioTexto(int segundos) {
  if (segundos < 0) segundos = 0;
  return QStringLiteral("%1:%2:%3")
      .arg(segundos / 3600, 2, 10, QLatin1Char('0'))
      .arg(segundos / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(segundos % 60, 2, 10, QLatin1Char('0'));
}

TFStatus::TFStatus(TContextoFiscal contexto, QWidget* pai) : QWidget(pai), FContexto(std::move(contexto)) {
  // The widget deletes itself once a close is accepted, so no pointer to it or to its child labels
  // may be kept past that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Status Serviço SEFAZ"));
  auto* l = new QVBoxLayout(this);
  Image1 = new QToolButton(this);
  Image1->setText(QStringLiteral("X"));
  l->addWidget(Image1, 0, Qt::AlignRight);
  // The two raw replies are filled on every query but stay hidden; they are kept only as text.
  MemoResp = new QPlainTextEdit(this);
  memoRespWS = new QPlainTextEdit(this);
  MemoResp->hide();
  memoRespWS->hide();
  auto* painel = new QGroupBox(QStringLiteral("STATUS  DO SERVIÇO"), this);
  auto* g = new QGridLayout(painel);
  // Each pair ties a value label member to its caption. The loop puts the caption in column 0 and
  // a new value label, starting as ":", in column 1, one grid row per pair in array order. The
  // captions' trailing spaces are kept as written.
  const std::pair<QLabel**, const char*> linhas[] = {{&lbAmbiente, "AMBIENTE                      "},
                                                     {&lbStatus, "CÓDIGO / STATUS DO SERVIÇO   "},
                                                     {&lbVersao, "VERSÃO DO APLICATIVO"},
                                                     {&lbUF, "CÓDIGO UF PESQUISA"},
                                                     {&lbEnvio, "DATA E HORA ENVIO "},
                                                     {&lbRetorno, "DATA E HORA DE RETORNO"},
                                                     {&lbTempo, "TEMPO DE RETORNO "}};
  int linha = 0;
  for (const auto& [rotulo, legenda] : linhas) {
    g->addWidget(new QLabel(QString::fromUtf8(legenda), painel), linha, 0);
    *rotulo = new QLabel(QStringLiteral(":"), painel);
    g->addWidget(*rotulo, linha++, 1);
  }
  l->addWidget(painel);
  SpeedButton1 = new QPushButton(QStringLiteral("Confirma | Pesquisa"), this);
  l->addWidget(SpeedButton1);
  new FiltroTeclado(this);
  ManterNaTela(this);
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { Consultar(); });
  connect(Image1, &QToolButton::clicked, this, &QWidget::close);
}

void TFStatus::showEvent(QShowEvent* evento) {
  QWidget::showEvent(evento);
  // showEvent fires again whenever the window is shown after being hidden; the flag limits the
  // automatic query to the first showing, and later queries come only from the button.
  if (!FConsultou) {
    FConsultou = true;
    Consultar();
  }
}

void TFStatus::closeEvent(QCloseEvent* evento) {
  // The screen frees itself when closed: not while it waits on the authority.
  if (TOperacaoNFe::EmAndamento()) {
    evento->ignore();
    return;
  }
  QWidget::closeEvent(evento);
}

bool TFStatus::Consultar() {
  // The shared component answers one operation at a time: a query asked
  // while another one (a note, an event) waits does nothing.
  TOperacaoNFe operacao;
  // The operation object is held until Consultar returns, so the component stays reserved for the
  // whole query and the label updates.
  if (!operacao.Tomada()) return false;
  const TAcoesDesligadas desligadas{SpeedButton1, Image1};
  // The values are longer than the ":" the screen opened with: it grows to
  // show them whole.
  struct TAjustar {
    QWidget* tela;
    ~TAjustar() { AjustarAoConteudo(tela); }
  } ajustar{this};
  return ExecutarComando([this] {
    PrepararComponente(FContexto);
    TNFeStatusServico& s = FContexto.nfe.WebServices().StatusServico();
    // Executar runs before any label is touched, so a throw leaves every label and memo with its
    // previous text; ExecutarComando then shows the error and returns false.
    s.Executar();  // every reply is shown, in operation or not
    MemoResp->setPlainText(QString::fromStdString(s.RetWS()));
    memoRespWS->setPlainText(QString::fromStdString(s.RetornoWS()));
    // Only taHomologacao reads as test; any other environment value is shown as production.
    lbAmbiente->setText(s.tpAmb() == taHomologacao ? QStringLiteral(": HOMOLOGAÇÃO(TESTE)")
                                                   : QStringLiteral(": PRODUÇÃO"));
    lbStatus->setText(QStringLiteral(": %1 %2").arg(s.cStat()).arg(QString::fromStdString(s.xMotivo())));
    lbVersao->setText(QStringLiteral(": ") + QString::fromStdString(s.verAplic()));
    lbUF->setText(QStringLiteral(": ") + QString::number(s.cUF()));
    lbEnvio->setText(QStringLiteral(": ") + TextoDataHora(s.dhRecbto()));
    lbRetorno->setText(QStringLiteral(": ") + TextoDataHora(s.dhRetorno()));
    lbTempo->setText(QStringLiteral(": ") + TempoMedioTexto(s.TMed()));
  });
}

}  // namespace vizu
