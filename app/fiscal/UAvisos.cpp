// The notices: fixed texts, a small drawn picture of where the command to
// use is, and for the pending-note notice the tab chosen by the control
// screen.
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

#include <algorithm>

#include "app/fiscal/UControleEmissaoNFe.h"
#include "app/data/UDados.h"
#include "app/shell/UDialogos.h"

namespace vizu {

namespace {

// Where the command the user should use is: the screen's name over a strip
// of its commands, flat, with that one circled. A picture, not a button:
// nothing here can be clicked or pressed, and it says on which screen to
// look.
QLabel* Ilustracao(QWidget* dono, const QString& tela, const QStringList& comandos, const QString& comando) {
  // The picture is a fixed 320 by 84 pixel canvas: the screen's name goes in a 20-pixel band at
  // the top, and the command strip fills the band from y 30 to 70, inset 8 pixels on each side.
  QPixmap p(320, 84);
  p.fill(QColor(0xE9, 0xE9, 0xE9));
  QPainter pt(&p);
  pt.setRenderHint(QPainter::Antialiasing);
  QFont fonte = pt.font();
  fonte.setBold(true);
  pt.setFont(fonte);
  pt.setPen(QColor(0x50, 0x50, 0x50));
  pt.drawText(QRectF(8, 4, 304, 20), Qt::AlignLeft | Qt::AlignVCenter, tela);
  const QRectF faixa(8, 30, 304, 40);
  pt.setPen(Qt::NoPen);
  pt.setBrush(QColor(0xD4, 0xD4, 0xD4));
  pt.drawRect(faixa);
  // Each command gets an equal share of the 304-pixel strip: four commands give cells 76 pixels
  // wide. The max with 1 keeps an empty list from dividing by zero; then only the bare strip is
  // drawn.
  const qreal largura = faixa.width() / std::max<qsizetype>(comandos.size(), 1);
  for (qsizetype i = 0; i < comandos.size(); ++i) {
    const QRectF celula(faixa.left() + i * largura, faixa.top(), largura, faixa.height());
    // A cell is chosen by exact text match. A command absent from the list leaves every cell grey
    // and uncircled, and any repeated match would circle each copy.
    const bool este = comandos[i] == comando;
    // The font was made bold for the title, so boldness is set again for every cell: only the
    // matching one stays bold.
    fonte.setBold(este);
    pt.setFont(fonte);
    pt.setPen(este ? QColor(0x20, 0x20, 0x20) : QColor(0x90, 0x90, 0x90));
    pt.drawText(celula, Qt::AlignCenter | Qt::TextWordWrap, comandos[i]);
    if (este) {
      pt.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2.5));
      pt.setBrush(Qt::NoBrush);
      // The ring reaches 4 pixels past the cell on each side and 6 above and below. A 40-pixel
      // cell starting at y 30 gives a ring from 24 to 76, which stays clear of the title band and
      // inside the 84-pixel canvas.
      pt.drawEllipse(celula.adjusted(-4, -6, 4, 6));
    }
  }
  // Painting must be finished before the pixmap is handed to the label.
  pt.end();
  auto* l = new QLabel(dono);
  l->setObjectName(QStringLiteral("Ilustracao"));
  l->setPixmap(p);
  // The picture takes no keyboard focus, so Tab and Enter pass over it to the dialog's real
  // controls.
  l->setFocusPolicy(Qt::NoFocus);
  // The tooltip and the accessible name say in words what the picture shows, for a user who cannot
  // see it.
  const QString texto = QStringLiteral("Ilustração: %1, na tela %2").arg(comando, tela);
  l->setToolTip(texto);
  l->setAccessibleName(texto);
  return l;
}

// The control screen's bar, where "Reenvia" is.
QLabel* IlustracaoReenvia(QWidget* dono) {
  return Ilustracao(dono, QStringLiteral("Controle de Emissão"),
                    {QStringLiteral("Emissão"), QStringLiteral("Reenvia"), QStringLiteral("Cancelar"),
                     QStringLiteral("Reimpressão")},
                    QStringLiteral("Reenvia"));
}

// Makes a flat "X" button with the given object name. Each caller connects its click to close its
// own notice.
QToolButton* Fechar(QWidget* dono, const char* nome) {
  auto* b = new QToolButton(dono);
  b->setObjectName(QString::fromLatin1(nome));
  b->setText(QStringLiteral("X"));
  b->setAutoRaise(true);
  return b;
}

// The tab page is painted the same grey as the picture's background, so the picture blends into
// the page. Without autoFillBackground, the palette's Window colour would not be drawn.
QWidget* Aba(QTabWidget* dono, const char* nome, const QString& linha, QLabel* (*ilustracao)(QWidget*)) {
  auto* w = new QWidget(dono);
  w->setObjectName(QString::fromLatin1(nome));
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, QColor(0xE9, 0xE9, 0xE9));
  w->setPalette(pal);
  auto* l = new QVBoxLayout(w);
  l->addWidget(new QLabel(linha, w));
  // The picture factory is given the page as owner, so the picture is freed with its tab.
  l->addWidget(ilustracao(w));
  return w;
}

// The main window's side bar, where the next number is changed.
QLabel* IlustracaoNumero(QWidget* dono) {
  return Ilustracao(dono, QStringLiteral("Menu lateral"),
                    {QStringLiteral("Produtos"), QStringLiteral("Transportador"), QStringLiteral("Número da NF-e"),
                     QStringLiteral("CFOP")},
                    QStringLiteral("Número da NF-e"));
}

}  // namespace

TfrmAvisoNotaPendente::TfrmAvisoNotaPendente(TDados& dados, QWidget* dono)
    : QDialog(dono, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::WindowStaysOnTopHint),
      FDados(dados) {
  // Nearly opaque: 240 of 255.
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
  // These object names are the values showEvent compares with the control screen's vSt, so a
  // renamed tab would never be shown.
  abaAprovada = Aba(PageControl1, "abaAprovada", QStringLiteral("Altere o número da Nota"), IlustracaoNumero);
  abaReenvia = Aba(PageControl1, "abaReenvia", QStringLiteral("Selecione a Nota e Opção Reenvia."),
                   IlustracaoReenvia);
  PageControl1->addTab(abaAprovada, QStringLiteral("Atenção"));
  PageControl1->addTab(abaReenvia, QStringLiteral("Atenção"));
  // Both tabs start hidden. showEvent reveals at most the one whose name matches vSt; when vSt
  // matches neither, no tab is visible.
  PageControl1->setTabVisible(0, false);
  PageControl1->setTabVisible(1, false);
  l->addWidget(PageControl1);
}

void TfrmAvisoNotaPendente::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  TConsulta& u = FDados.QUsuarios;
  // Runs on every show. When the user query is empty or past its last row, the greeting's name is
  // left blank instead of being read.
  lbNome->setText(u.Vazia() || u.Eof() ? QString() : u.Texto("nome"));
  // With no control screen open, vSt is empty and no tab is revealed.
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
  // This notice has no frame, so its own X button is the visible way to close it.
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
  l->addWidget(IlustracaoReenvia(this));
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
  // Builds a read-only, grey-backed text box for the reason and for the solution. The caller fills
  // in the texts after construction.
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
// A function-local static, created on first use and shared by every notice. It starts as an empty
// function.
TExibicaoAviso& ExibicaoInstalada() {
  static TExibicaoAviso e;
  return e;
}
}  // namespace

TExibicaoAviso InstalarExibicaoAvisos(TExibicaoAviso exibicao) {
  // The current way of showing is moved out and returned, so a caller such as a test can reinstall
  // it afterwards.
  TExibicaoAviso anterior = std::move(ExibicaoInstalada());
  ExibicaoInstalada() = std::move(exibicao);
  return anterior;
}

// Every notice is shown through whatever way of showing is installed at the moment of the call.
int ExibirAviso(QDialog& aviso) { return ExecutarModal(aviso, ExibicaoInstalada()); }

}  // namespace vizu
