// The notices: fixed texts, a small drawn picture of the command to use,
// and for the pending-note notice the tab chosen by the control screen.
#include "app/fiscal/UAvisos.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/fiscal/UControleEmissaoNFe.h"
#include "app/data/UDados.h"
#include "app/shell/UDialogos.h"

namespace vizu {

namespace {

// A button-like drawing of the command the user should use.
QLabel* Ilustracao(QWidget* dono, const QString& comando) {
  QPixmap p(220, 70);
  p.fill(QColor(0xE9, 0xE9, 0xE9));
  QPainter pt(&p);
  pt.setRenderHint(QPainter::Antialiasing);
  pt.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
  pt.setBrush(Qt::white);
  pt.drawRoundedRect(QRectF(40, 12, 140, 46), 8, 8);
  pt.drawText(QRectF(40, 12, 140, 46), Qt::AlignCenter, comando);
  pt.end();
  auto* l = new QLabel(dono);
  l->setPixmap(p);
  return l;
}

QToolButton* Fechar(QWidget* dono, const char* nome) {
  auto* b = new QToolButton(dono);
  b->setObjectName(QString::fromLatin1(nome));
  b->setText(QStringLiteral("X"));
  b->setAutoRaise(true);
  return b;
}

QWidget* Aba(QTabWidget* dono, const char* nome, const QString& linha, const QString& comando) {
  auto* w = new QWidget(dono);
  w->setObjectName(QString::fromLatin1(nome));
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, QColor(0xE9, 0xE9, 0xE9));
  w->setPalette(pal);
  auto* l = new QVBoxLayout(w);
  l->addWidget(new QLabel(linha, w));
  l->addWidget(Ilustracao(w, comando));
  return w;
}

}  // namespace

TfrmAvisoNotaPendente::TfrmAvisoNotaPendente(TDados& dados, QWidget* dono)
    : QDialog(dono, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::WindowStaysOnTopHint),
      FDados(dados) {
  setWindowOpacity(240.0 / 255.0);
  setWindowTitle(QStringLiteral("Atenção"));
  auto* l = new QVBoxLayout(this);
  auto* ola = new QHBoxLayout;
  ola->addWidget(new QLabel(QStringLiteral("Olá "), this));
  lbNome = new QLabel(this);
  ola->addWidget(lbNome);
  ola->addStretch();
  l->addLayout(ola);
  l->addWidget(new QLabel(QStringLiteral("Você está iniciando o processo de emissão de nota com um número já utilizado.  "),
                          this));
  l->addWidget(new QLabel(QStringLiteral("Não será possível continuar a menos que corrija a situação."), this));
  auto* grupo = new QGroupBox(QStringLiteral("Dados no Controle de Emissão  "), this);
  auto* g = new QFormLayout(grupo);
  lbNumeroNota = new QLabel(grupo);
  lbStatus = new QLabel(grupo);
  lbDescricaoStatus = new QLabel(grupo);
  g->addRow(QStringLiteral("Número da Nota :"), lbNumeroNota);
  auto* st = new QHBoxLayout;
  st->addWidget(lbStatus);
  st->addWidget(lbDescricaoStatus);
  st->addStretch();
  g->addRow(QStringLiteral("Status : "), st);
  // The sale the note was for: the person knows it by its customer and value.
  lbCliente = new QLabel(grupo);
  lbValor = new QLabel(grupo);
  g->addRow(QStringLiteral("Cliente :"), lbCliente);
  g->addRow(QStringLiteral("Valor : R$"), lbValor);
  l->addWidget(grupo);
  PageControl1 = new QTabWidget(this);
  abaAprovada = Aba(PageControl1, "abaAprovada", QStringLiteral("Altere o número da Nota"),
                    QStringLiteral("Número da Nota"));
  abaReenvia = Aba(PageControl1, "abaReenvia", QStringLiteral("Selecione a Nota e Opção Reenvia."),
                   QStringLiteral("Reenvia"));
  PageControl1->addTab(abaAprovada, QStringLiteral("Atenção"));
  PageControl1->addTab(abaReenvia, QStringLiteral("Atenção"));
  PageControl1->setTabVisible(0, false);
  PageControl1->setTabVisible(1, false);
  l->addWidget(PageControl1);
}

void TfrmAvisoNotaPendente::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  TConsulta& u = FDados.QUsuarios;
  lbNome->setText(u.Vazia() || u.Eof() ? QString() : u.Texto("nome"));
  const QString vSt = FControleEmissaoNFe() != nullptr ? FControleEmissaoNFe()->vSt : QString();
  for (QWidget* aba : {abaAprovada, abaReenvia}) {
    if (vSt == aba->objectName()) {
      const int i = PageControl1->indexOf(aba);
      PageControl1->setTabVisible(i, true);
      PageControl1->setCurrentIndex(i);
    }
  }
}

TfrmAviso::TfrmAviso(QWidget* dono)
    : QDialog(dono, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setWindowOpacity(200.0 / 255.0);
  auto* l = new QVBoxLayout(this);
  auto* cab = new QHBoxLayout;
  cab->addWidget(new QLabel(QStringLiteral("Aviso"), this));
  cab->addStretch();
  Image2 = Fechar(this, "Image2");
  connect(Image2, &QToolButton::clicked, this, &QDialog::accept);
  cab->addWidget(Image2);
  l->addLayout(cab);
  l->addWidget(new QLabel(QStringLiteral("Esta opção atualiza apenas o Status da relação de Notas."), this));
  l->addWidget(new QLabel(QStringLiteral("Para atualizar o arquivo XML,  use o ícone  reenvia."), this));
  l->addWidget(Ilustracao(this, QStringLiteral("Reenvia")));
}

TfrmAvisoErro::TfrmAvisoErro(QWidget* dono)
    : QDialog(dono, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint) {
  auto* l = new QVBoxLayout(this);
  auto* cab = new QHBoxLayout;
  cab->addWidget(new QLabel(QStringLiteral("Atenção"), this));
  cab->addStretch();
  Image1 = Fechar(this, "Image1");
  connect(Image1, &QToolButton::clicked, this, &QDialog::accept);
  cab->addWidget(Image1);
  l->addLayout(cab);
  l->addWidget(new QLabel(QStringLiteral("Nota Fiscal Não Aprovada."), this));
  auto memo = [this](const char* nome) {
    auto* m = new QPlainTextEdit(this);
    m->setObjectName(QString::fromLatin1(nome));
    m->setReadOnly(true);
    QPalette pal = m->palette();
    pal.setColor(QPalette::Base, QColor(0xEA, 0xEA, 0xEA));
    m->setPalette(pal);
    return m;
  };
  l->addWidget(new QLabel(QStringLiteral("Motivo "), this));
  memoObs = memo("memoObs");
  l->addWidget(memoObs);
  l->addWidget(new QLabel(QStringLiteral("Solução"), this));
  memSolucao = memo("memSolucao");
  l->addWidget(memSolucao);
}

namespace {
TExibicaoAviso& ExibicaoInstalada() {
  static TExibicaoAviso e;
  return e;
}
}  // namespace

TExibicaoAviso InstalarExibicaoAvisos(TExibicaoAviso exibicao) {
  TExibicaoAviso anterior = std::move(ExibicaoInstalada());
  ExibicaoInstalada() = std::move(exibicao);
  return anterior;
}

int ExibirAviso(QDialog& aviso) { return ExecutarModal(aviso, ExibicaoInstalada()); }

}  // namespace vizu
