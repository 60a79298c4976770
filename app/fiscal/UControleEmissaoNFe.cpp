// The NF-e control screen: every handler runs on the GUI thread, reads the
// selected row from the data module's note query and tells the user through
// the dialog service. A resend is a protocol query of the stored note whose
// answer settles the row.
#include "app/fiscal/UControleEmissaoNFe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMoveEvent>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/fiscal/UAvisos.h"
#include "app/fiscal/UDestinoResposta.h"
#include "app/fiscal/URespostasGuardadas.h"
#include "app/data/UDados.h"
#include "app/shell/UDialogos.h"
#include "app/shell/UMenu.h"
#include "app/shell/UFuncoes.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/fiscal/UNumeracaoNFe.h"
#include "app/fiscal/UOperacaoNFe.h"
#include "app/fiscal/URelatoriosControle.h"
#include "app/fiscal/UTelasFiscais.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "foundation/base/VIZuRecursos.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/services/VIZuNFeAutorizacao.h"
#include "webservices/services/VIZuNFeConsulta.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"
#include "app/shell/UAvisosComuns.h"

namespace vizu {

namespace {

// The note actions, the searches and the close image, off while the screen
// waits on the authority: the status window lets clicks through.
TAcoesDesligadas DesligarAcoes(TFControleEmissaoNFe& t) {
  return TAcoesDesligadas{t.SpeedButton1, t.SpeedButton2,  t.SpeedButton3,  t.SpeedButton4,  t.SpeedButton5,
                          t.SpeedButton7, t.SpeedButton8,  t.SpeedButton9,  t.SpeedButton10, t.SpeedButton11,
                          t.SpeedButton12, t.SpeedButton13, t.sbPesquisa,   t.btnConfirma,   t.DBGrid1,
                          t.Image2};
}

TFControleEmissaoNFe* GInstancia = nullptr;

const QString kFormatoData = QStringLiteral("dd/MM/yyyy");

// Grid columns, in order, with their titles.
struct TColunaGrade {
  const char* campo;
  const char* titulo;
};
const TColunaGrade kColunasGrade[] = {
    {"numNota", "Número"}, {"dtEmissao", "Emissão"}, {"Cliente", "Cliente"},   {"cpfCNPJ", "CNPJ/CPF"},
    {"Status", "C.S."},    {"descStatus", "Status"}, {"chaveNfe", "Chave"},    {"Valor", "Valor"},
    {"Protocolo", "Protocolo"}, {"ambiente", "Ambiente"}, {"Usuario", "Usuario"}, {"cfop", "CFOP"}};

using comum::Aviso;


QToolButton* Botao(QWidget* dono, const char* nome, const QString& dica, const QString& texto) {
  auto* b = new QToolButton(dono);
  b->setObjectName(QString::fromLatin1(nome));
  b->setToolTip(dica);
  b->setText(texto);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

// What can be done with a note the authority refused: never its resend as
// it stands.
QString OpcoesNotaRejeitada() {
  return QStringLiteral("Corrija os dados e emita a venda novamente (na tela de venda ainda aberta, com o mesmo "
                        "número), ou libere o número para a próxima nota (botão direito na nota, Excluir Registro), "
                        "ou inutilize o número.");
}

// A note the authority does not hold and that nothing may send as it
// stands: a refused note (or one at 217, not sent, as older versions left a
// refusal), or a note stored and never sent, which the sale screen that
// holds its number mends and sends. What is said of it, with what can be
// done; empty for any other row.
QString NotaQueNaoSeReenvia(const TConsulta& q) {
  const int status = q.Inteiro("Status");
  const bool enviada = q.Inteiro("Enviada") != 0;
  const QString recibo = q.Texto("Recibo").trimmed();
  const QString numero = q.Texto("numNota");
  const QString recusa = RecusaDaLinha(status, enviada, recibo, q.Texto("descStatus"));
  if (!recusa.isEmpty()) {
    return QStringLiteral("A NF-e nº %1 foi rejeitada pela SEFAZ (%2) e não foi alterada desde então: enviada "
                          "novamente, seria rejeitada outra vez. Nada foi enviado.\r")
               .arg(numero, recusa) +
           OpcoesNotaRejeitada();
  }
  if (status == 1 && !enviada && recibo.isEmpty()) {
    return QStringLiteral("A NF-e nº %1 não está na SEFAZ: não chegou a ser enviada, ou foi rejeitada, e não foi "
                          "alterada desde então. Nada foi enviado.\rEla é da tela de venda que a emitiu: corrija os "
                          "dados e emita a venda novamente nessa tela, com o mesmo número; fechada essa tela, o "
                          "número fica livre para a próxima nota.")
        .arg(numero);
  }
  return {};
}

// The authority's codes of a cancelled note: the cancellation event
// registered (135, 155 out of time) or the note's own cancelled state.
bool NotaCancelada(int status) { return status == 101 || status == 135 || status == 151 || status == 155; }

// The key's year and month (characters 3 to 6, "YYMM").
QDate MesDaChave(const QString& chave) {
  if (chave.size() != 44) return {};
  bool ok1 = false, ok2 = false;
  const int ano = chave.mid(2, 2).toInt(&ok1), mes = chave.mid(4, 2).toInt(&ok2);
  if (!ok1 || !ok2 || mes < 1 || mes > 12) return {};
  return QDate(2000 + ano, mes, 1);
}

// The date of a TDateTime-style value: days after 30/12/1899.
QDate DataDoValor(qint64 dias) { return QDate(1899, 12, 30).addDays(dias); }
qint64 ValorDaData(const QDate& d) { return QDate(1899, 12, 30).daysTo(d); }

}  // namespace

TFControleEmissaoNFe* FControleEmissaoNFe() { return GInstancia; }

TTelasDoControle& TelasDoControle() {
  static TTelasDoControle telas;
  return telas;
}

QString& UltimoDigestValue() {
  static QString digest;
  return digest;
}

// ---- Grid model -------------------------------------------------------------------------

TModeloNotasControle::TModeloNotasControle(TDados& dados, QObject* dono) : QAbstractTableModel(dono), FDados(dados) {}

int TModeloNotasControle::rowCount(const QModelIndex& pai) const {
  return pai.isValid() || !FDados.QVendaNfe.Aberta() ? 0 : FDados.QVendaNfe.Quantidade();
}

int TModeloNotasControle::columnCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : static_cast<int>(std::size(kColunasGrade));
}

QVariant TModeloNotasControle::data(const QModelIndex& indice, int papel) const {
  if (!indice.isValid() || indice.row() >= rowCount()) return {};
  TConsulta& q = FDados.QVendaNfe;
  const int atual = q.Atual();
  q.IrPara(indice.row());
  QVariant r;
  if (papel == Qt::DisplayRole) {
    const QString campo = QString::fromLatin1(kColunasGrade[indice.column()].campo);
    if (campo == QLatin1String("dtEmissao")) {
      // Rows written with the day alone (older notes, voided numbers without
      // a receipt time) show the day, not a made-up midnight.
      const QDateTime d = q.DataHora(campo);
      r = !d.isValid() ? QString()
          : d.time() == QTime(0, 0) ? d.toString(kFormatoData)
                                    : d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    } else if (campo == QLatin1String("descStatus") && NotaCancelada(q.Inteiro("Status"))) {
      // A cancelled note keeps the event's reply ("Evento registrado e
      // vinculado a NF-e"), which does not say what happened to the note.
      r = QStringLiteral("Cancelada - ") + q.Texto(campo);
    } else if (campo == QLatin1String("Valor")) {
      r = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(q.Real(campo), 'f', 2);
    } else {
      r = q.Texto(campo);
    }
  } else if (papel == Qt::BackgroundRole) {
    // Odd record numbers (the first row is record 1) on light grey.
    r = QColor((indice.row() + 1) % 2 == 1 ? 0xF2F2F2 : 0xFFFFFF);
  } else if (papel == Qt::ForegroundRole) {
    switch (q.Inteiro("Status")) {
      case 100: r = QApplication::palette().color(QPalette::ToolTipText); break;
      case 150: r = QColor(0x80, 0x00, 0x80); break;
      case 110: r = QColor(0x80, 0x00, 0x00); break;
      default: r = QColor(0xFF, 0x00, 0x00); break;
    }
  }
  q.IrPara(atual);
  return r;
}

QVariant TModeloNotasControle::headerData(int secao, Qt::Orientation orientacao, int papel) const {
  if (orientacao != Qt::Horizontal || papel != Qt::DisplayRole || secao < 0 ||
      secao >= static_cast<int>(std::size(kColunasGrade)))
    return {};
  return QString::fromUtf8(kColunasGrade[secao].titulo);
}

void TModeloNotasControle::Recarregar() {
  beginResetModel();
  endResetModel();
}

// ---- Screen -------------------------------------------------------------------------------

TFControleEmissaoNFe::TFControleEmissaoNFe(TAmbienteControle ambiente, QWidget* dono)
    : QWidget(dono), FAmbiente(std::move(ambiente)) {
  GInstancia = this;
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Controle de Emissão "));
  Montar();
  if (FAmbiente.prepararAmbiente) FAmbiente.prepararAmbiente();
  // The rows are dated in the issuer's state's time: on a computer kept at
  // another zone its own date would leave the note just issued out.
  const QDate hoje = FAmbiente.nfe != nullptr ? DataHoraQt(DataHoraAtualNaUF(*FAmbiente.nfe)).date()
                    : FAmbiente.dados != nullptr && FAmbiente.codigoEmitente
                        ? AgoraNoEstado(*FAmbiente.dados, FAmbiente.codigoEmitente().trimmed().toInt()).date()
                        : DataHoraQt(DataHoraAtualNaUF(std::string_view())).date();
  for (QDateEdit* d : {dtInicial, dtFinal, dtISeleClie, dtFSeleClie}) d->setDate(hoje);
  meDi->setText(hoje.toString(kFormatoData));
  meDf->setText(hoje.toString(kFormatoData));
  // With both texts on today the first bound is 31/12/1899: every note up to today.
  PesquisaNotas(DataDoValor(ValorDaData(DataDi()) - ValorDaData(DataDf()) + 1), DataDf());
}

TFControleEmissaoNFe::~TFControleEmissaoNFe() {
  if (GInstancia == this) GInstancia = nullptr;
}

void TFControleEmissaoNFe::Montar() {
  auto* layout = new QVBoxLayout(this);
  auto* titulo = new QHBoxLayout;
  titulo->addWidget(new QLabel(QStringLiteral("Controle de Emissão "), this));
  titulo->addStretch();
  Image2 = Botao(this, "Image2", QStringLiteral("Fechar"), QStringLiteral("X"));
  // A close image for the mouse: Enter on the opening screen must not close it.
  Image2->setFocusPolicy(Qt::NoFocus);
  connect(Image2, &QToolButton::clicked, this, &QWidget::close);
  titulo->addWidget(Image2);
  layout->addLayout(titulo);

  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  Modelo = new TModeloNotasControle(Dados(), this);
  DBGrid1->setModel(Modelo);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& atual) {
            if (atual.isValid()) Dados().QVendaNfe.IrPara(atual.row());
          });
  auto* excluir = new QAction(QStringLiteral("Excluir Registro"), DBGrid1);
  excluir->setObjectName(QStringLiteral("ExcluirRegistro1"));
  excluir->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  excluir->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(excluir, &QAction::triggered, this, [this] { ExcluirRegistro1Click(); });
  DBGrid1->addAction(excluir);
  layout->addWidget(DBGrid1, 1);

  // The customer-search panel and the two panels other screens fill.
  pnSelecao = new QFrame(this);
  pnSelecao->setObjectName(QStringLiteral("pnSelecao"));
  pnSelecao->setFrameShape(QFrame::StyledPanel);
  auto* sel = new QHBoxLayout(pnSelecao);
  rbNome = new QRadioButton(QStringLiteral("Nome / Razão Social"), pnSelecao);
  rbCnpj = new QRadioButton(QStringLiteral("CNPJ / CPF"), pnSelecao);
  rbNome->setChecked(true);
  edNomeCnpj = new QLineEdit(pnSelecao);
  connect(edNomeCnpj, &QLineEdit::textEdited, this, [this](const QString& t) {
    const int pos = edNomeCnpj->cursorPosition();
    edNomeCnpj->setText(t.toUpper());
    edNomeCnpj->setCursorPosition(pos);
  });
  dtISeleClie = new QDateEdit(pnSelecao);
  dtFSeleClie = new QDateEdit(pnSelecao);
  btnConfirma = new QPushButton(QStringLiteral("&Confirma"), pnSelecao);
  BitBtn1 = new QPushButton(QStringLiteral("&Sair"), pnSelecao);
  for (QWidget* w : std::initializer_list<QWidget*>{rbNome, rbCnpj, edNomeCnpj, dtISeleClie, dtFSeleClie,
                                                   btnConfirma, BitBtn1})
    sel->addWidget(w);
  connect(btnConfirma, &QPushButton::clicked, this, [this] { btnConfirmaClick(); });
  connect(BitBtn1, &QPushButton::clicked, pnSelecao, &QWidget::hide);
  pnSelecao->hide();
  layout->addWidget(pnSelecao);
  Panel3 = new QFrame(this);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  Panel3->hide();
  layout->addWidget(Panel3);
  PnCartaCorrecao = new QFrame(this);
  PnCartaCorrecao->setObjectName(QStringLiteral("PnCartaCorrecao"));
  PnCartaCorrecao->hide();
  layout->addWidget(PnCartaCorrecao);

  auto* barra = new QHBoxLayout;
  SpeedButton1 = Botao(this, "SpeedButton1", QStringLiteral("Emissão | NFe"), QStringLiteral("Emissão"));
  SpeedButton4 = Botao(this, "SpeedButton4", QStringLiteral("Reenvia | Encaminha novamente à SEFAZ"),
                       QStringLiteral("Reenvia"));
  SpeedButton2 = Botao(this, "SpeedButton2", QStringLiteral("Cancelar | NFe"), QStringLiteral("Cancelar"));
  SpeedButton5 = Botao(this, "SpeedButton5", QStringLiteral("Reimpressão | DANFE"), QStringLiteral("Reimpressão"));
  SpeedButton8 = Botao(this, "SpeedButton8", QStringLiteral("Inutilizar | Número ou sequencia"),
                       QStringLiteral("Inutilizar"));
  SpeedButton7 = Botao(this, "SpeedButton7", QStringLiteral("Carta de Correção | Eletrônica"),
                       QStringLiteral("Carta de Correção"));
  SpeedButton9 = Botao(this, "SpeedButton9", QStringLiteral("Pesquisa | Por Cliente "), QStringLiteral("Pesquisa"));
  SpeedButton10 = Botao(this, "SpeedButton10", QStringLiteral("Atualiza Relação de Notas | Busca XML"),
                        QStringLiteral("Atualiza Relação"));
  SpeedButton12 = Botao(this, "SpeedButton12", QStringLiteral("Baixar XML | Aprovado"), QStringLiteral("Baixar XML"));
  SpeedButton13 = Botao(this, "SpeedButton13", QStringLiteral("Atualizar Relação | Pelo XML"),
                        QStringLiteral("Pelo XML"));
  SpeedButton11 = Botao(this, "SpeedButton11", QStringLiteral("Atualiza Status | Uso Restrito | 0"),
                        QStringLiteral("Atualiza Status"));
  sbPesquisa = Botao(this, "sbPesquisa", QStringLiteral("Selecionar | Movimento de Notas"),
                     QStringLiteral("Selecionar"));
  SpeedButton3 = Botao(this, "SpeedButton3", QStringLiteral("Relação das NF-e | Por período"),
                       QStringLiteral("Relação das NF-e"));
  dtInicial = new QDateEdit(this);
  dtFinal = new QDateEdit(this);
  for (QDateEdit* d : {dtInicial, dtFinal, dtISeleClie, dtFSeleClie}) {
    d->setDisplayFormat(kFormatoData);
    d->setCalendarPopup(true);
  }
  meDi = new QLineEdit(this);
  meDf = new QLineEdit(this);
  meDi->hide();
  meDf->hide();
  for (QToolButton* b : {SpeedButton1, SpeedButton4, SpeedButton2, SpeedButton5, SpeedButton8, SpeedButton7,
                         SpeedButton9, SpeedButton10, SpeedButton12, SpeedButton13})
    barra->addWidget(b);
  barra->addStretch();
  layout->addLayout(barra);
  // The period on a line of its own: on one line with the note buttons the
  // screen is wider than a 1366-pixel screen less the main window's side bar.
  auto* periodo = new QHBoxLayout;
  // The status query is shown: the messages of an event or a send whose
  // answer was lost tell the user to press it.
  periodo->addWidget(SpeedButton11);
  periodo->addStretch();
  periodo->addWidget(new QLabel(QStringLiteral("Período "), this));
  periodo->addWidget(dtInicial);
  periodo->addWidget(dtFinal);
  periodo->addWidget(sbPesquisa);
  periodo->addWidget(SpeedButton3);
  layout->addLayout(periodo);

  connect(dtInicial, &QDateEdit::dateChanged, this, [this](const QDate& d) { meDi->setText(d.toString(kFormatoData)); });
  connect(dtFinal, &QDateEdit::dateChanged, this, [this](const QDate& d) { meDf->setText(d.toString(kFormatoData)); });
  connect(dtISeleClie, &QDateEdit::dateChanged, this, [this](const QDate& d) { dtInicial->setDate(d); });
  connect(dtFSeleClie, &QDateEdit::dateChanged, this, [this](const QDate& d) { dtFinal->setDate(d); });

  // While a note waits on the authority (here or on a sale screen) the
  // status window lets clicks through: they start nothing.
  auto ligar = [this](QToolButton* b, void (TFControleEmissaoNFe::*f)()) {
    connect(b, &QToolButton::clicked, this, [this, f] {
      if (!TOperacaoNFe::EmAndamento()) (this->*f)();
    });
  };
  ligar(SpeedButton1, &TFControleEmissaoNFe::SpeedButton1Click);
  ligar(SpeedButton4, &TFControleEmissaoNFe::SpeedButton4Click);
  ligar(SpeedButton5, &TFControleEmissaoNFe::SpeedButton5Click);
  ligar(SpeedButton13, &TFControleEmissaoNFe::SpeedButton13Click);
  ligar(SpeedButton11, &TFControleEmissaoNFe::SpeedButton11Click);
  ligar(SpeedButton9, &TFControleEmissaoNFe::SpeedButton9Click);
  ligar(sbPesquisa, &TFControleEmissaoNFe::sbPesquisaClick);
  ligar(SpeedButton3, &TFControleEmissaoNFe::SpeedButton3Click);
  ligar(SpeedButton12, &TFControleEmissaoNFe::SpeedButton12Click);
  // The screens that live elsewhere.
  auto gancho = [this](QToolButton* b, std::function<void(TFControleEmissaoNFe&)> TTelasDoControle::*membro) {
    connect(b, &QToolButton::clicked, this, [this, membro] {
      if (TOperacaoNFe::EmAndamento()) return;
      Executar([this, membro] {
        const auto& tela = TelasDoControle().*membro;
        if (tela)
          tela(*this);
        else
          Aviso(QStringLiteral("Tela não disponível nesta versão do sistema."));
      });
    });
  };
  gancho(SpeedButton2, &TTelasDoControle::cancelamento);
  gancho(SpeedButton7, &TTelasDoControle::cartaCorrecao);
  gancho(SpeedButton8, &TTelasDoControle::inutilizacao);
  gancho(SpeedButton10, &TTelasDoControle::relacaoArqXml);
}

void TFControleEmissaoNFe::showEvent(QShowEvent* evento) {
  QWidget::showEvent(evento);
  // Inside the main window the screen takes its whole area for the list
  // each time it is opened (the area may have grown since).
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub != nullptr && !evento->spontaneous()) {
    if (QMdiArea* area = sub->mdiArea()) sub->setGeometry(QRect(QPoint(0, 0), area->viewport()->size()));
  }
  if (!FMostrada) {
    // As a window of its own, most of the screen.
    FMostrada = true;
    if (isWindow() && screen() != nullptr) {
      const QRect tela = screen()->availableGeometry();
      resize(std::max(minimumSizeHint().width(), tela.width() * 9 / 10),
             std::max(minimumSizeHint().height(), tela.height() * 8 / 10));
    }
    // The keys go to the list: Enter or the arrows there, never a button.
    DBGrid1->setFocus();
  }
  if (isWindow() && screen() != nullptr) {
    const QRect tela = screen()->availableGeometry();
    move(tela.width() / 2 - width() / 2 - 30, tela.height() / 2 - height() / 2 - 90);
  }
}

void TFControleEmissaoNFe::closeEvent(QCloseEvent* evento) {
  // The screen frees itself when closed: closed under an operation with the
  // authority (here, on its panels or on a sale screen), it would be gone
  // when the operation comes back to it.
  if (TOperacaoNFe::EmAndamento()) {
    evento->ignore();
    return;
  }
  QWidget::closeEvent(evento);
}

void TFControleEmissaoNFe::moveEvent(QMoveEvent* evento) {
  QWidget::moveEvent(evento);
  // Never partly off the screen.
  if (FAjustando || !isWindow() || screen() == nullptr) return;
  const QRect tela = screen()->availableGeometry();
  QPoint p = pos();
  p.setX(std::max(tela.left(), std::min(p.x(), tela.right() - frameGeometry().width() + 1)));
  p.setY(std::max(tela.top(), std::min(p.y(), tela.bottom() - frameGeometry().height() + 1)));
  if (p != pos()) {
    FAjustando = true;
    move(p);
    FAjustando = false;
  }
}

void TFControleEmissaoNFe::Executar(const std::function<void()>& comando) {
  try {
    comando();
  } catch (const std::exception& e) {
    MensagemDialogo(QString::fromUtf8(e.what()), mbOk, QStringLiteral("Erro"), TTipoDialogo::Erro);
  }
}

QString TFControleEmissaoNFe::Ambiente9() const {
  return FAmbiente.ambiente ? FAmbiente.ambiente() : QStringLiteral("2");
}
QDate TFControleEmissaoNFe::DataDi() const { return QDate::fromString(meDi->text().trimmed(), kFormatoData); }
QDate TFControleEmissaoNFe::DataDf() const { return QDate::fromString(meDf->text().trimmed(), kFormatoData); }

void TFControleEmissaoNFe::SelecionarLinha(int linha) {
  DBGrid1->setCurrentIndex(Modelo->index(linha, 0));
  Dados().QVendaNfe.IrPara(linha);
}

void TFControleEmissaoNFe::PesquisaNotas(const QDate& primeiro, const QDate& segundo) {
  TConsulta& q = Dados().QVendaNfe;
  q.Fechar();
  // The day after the last one is left out of the period: notes are stored
  // at midnight of their day.
  q.SetSQL(
      "Select * from VendaNfe with (noLock) where dtEmissao >= :D1 AND dtEmissao < :D2 \n"
      "and ambiente=:P0 and cnpjEmitente=:P3\n"
      "order by numNota desc");
  q.SetParametro(0, QDateTime(primeiro, QTime(0, 0)));
  q.SetParametro(1, QDateTime(segundo.addDays(1), QTime(0, 0)));
  q.SetParametro(2, Ambiente9().trimmed());
  q.SetParametro(3, Dados().QEmitente.Texto("Cnpj"));
  q.Abrir();
  Modelo->Recarregar();
  if (!q.Vazia()) SelecionarLinha(0);
}

void TFControleEmissaoNFe::AtualizarNumeroNota() {
  // The counter moved when the note's number was taken; the issuer's row is
  // only read again.
  TDados& d = Dados();
  const int codigo = FAmbiente.codigoEmitente ? FAmbiente.codigoEmitente().trimmed().toInt() : 0;
  d.QEmitente.SetSQL("Select * from emitente with (noLock) where codigo=:P0");
  d.QEmitente.SetParametro(0, codigo);
  d.QEmitente.Abrir();
}

bool TFControleEmissaoNFe::VerificaPesquisa() {
  if (Dados().QVendaNfe.Vazia()) {
    Aviso(QStringLiteral("Necessário Selecionar Nota fiscal"));
    return false;
  }
  return true;
}

bool TFControleEmissaoNFe::VerificaDoisPanelAtivo(QWidget* a, QWidget* b) {
  if (!a->isHidden() || !b->isHidden()) {
    Aviso(QStringLiteral("Necessário Fechar correção e/ou seleção de notas"));
    return false;
  }
  return true;
}

bool TFControleEmissaoNFe::verificaTresPanelAtivo(QWidget* a, QWidget* b, QWidget* c) {
  if (!a->isHidden() || !b->isHidden() || !c->isHidden()) {
    Aviso(QStringLiteral("Necessário Fechar correção e/ou seleção de notas e/ou cancelamento"));
    return false;
  }
  return true;
}

void TFControleEmissaoNFe::RelerRelacao() {
  TConsulta& q = Dados().QVendaNfe;
  if (!q.Aberta()) return;
  const int id = q.Vazia() || q.Eof() ? 0 : q.Inteiro("id");
  try {
    q.Abrir();
  } catch (...) {
    // The list shows what the query holds now, even nothing.
    Modelo->Recarregar();
    throw;
  }
  Modelo->Recarregar();
  if (q.Vazia()) return;
  int linha = 0;
  for (int i = 0; i < q.Quantidade(); ++i) {
    q.IrPara(i);
    if (q.Inteiro("id") == id) {
      linha = i;
      break;
    }
  }
  SelecionarLinha(linha);
}

void AtualizarRelacaoDoControle() noexcept {
  if (GInstancia == nullptr) return;
  try {
    GInstancia->RelerRelacao();
  } catch (...) {
    // The list is read again at the next search.
  }
}

void TFControleEmissaoNFe::sbPesquisaClick() {
  Executar([this] {
    if (!verificaTresPanelAtivo(Panel3, pnSelecao, PnCartaCorrecao)) return;
    if (dtInicial->date() > dtFinal->date()) {
      Aviso(QStringLiteral("Data inicial não pode ser maior que final"));
      return;
    }
    PesquisaNotas(DataDi(), DataDf());
  });
}

void TFControleEmissaoNFe::SpeedButton9Click() {
  if (!VerificaDoisPanelAtivo(Panel3, PnCartaCorrecao)) return;
  pnSelecao->show();
  dtISeleClie->setDate(dtInicial->date());
  dtFSeleClie->setDate(dtFinal->date());
  edNomeCnpj->clear();
  edNomeCnpj->setFocus();
}

void TFControleEmissaoNFe::btnConfirmaClick() {
  Executar([this] {
    if (!MsgConfirma(QStringLiteral("Confirma Pesquisa"))) return;
    TConsulta& q = Dados().QVendaNfe;
    q.Fechar();
    q.SetSQL(QStringLiteral("Select * from VendaNfe with (noLock) where dtEmissao >= :D1 AND dtEmissao < :D2 \n"
                            "and ambiente=:P0 and cnpjEmitente=:P3\n") +
             (rbNome->isChecked() ? "and cliente like :P4\n" : "and cpfcnpj=:P4\n") + "order by numNota desc");
    q.SetParametro(0, QDateTime(DataDi(), QTime(0, 0)));
    q.SetParametro(1, QDateTime(DataDf().addDays(1), QTime(0, 0)));
    q.SetParametro(2, Ambiente9().trimmed());
    q.SetParametro(3, Dados().QEmitente.Texto("Cnpj"));
    q.SetParametro(4, rbNome->isChecked() ? "%" + edNomeCnpj->text() + "%" : edNomeCnpj->text());
    q.Abrir();
    Modelo->Recarregar();
    if (!q.Vazia()) {
      SelecionarLinha(0);
      pnSelecao->hide();
    } else {
      Aviso(QStringLiteral("Dados não localizados."));
    }
  });
}

void TFControleEmissaoNFe::SpeedButton1Click() {
  Executar([this] {
    if (FAmbiente.emissaoBloqueada && FAmbiente.emissaoBloqueada()) {
      Aviso(QStringLiteral("Operação não permitida.\rFeche o sistema e tente novamente."));
      return;
    }
    if (!verificaTresPanelAtivo(Panel3, pnSelecao, PnCartaCorrecao)) return;
    TDados& d = Dados();
    const QString ambiente = Ambiente9();
    d.QEmitente.SetSQL("Select * from emitente with (noLock) where codigo=:P0");
    d.QEmitente.SetParametro(0, FAmbiente.codigoEmitente ? FAmbiente.codigoEmitente().trimmed().toInt() : 0);
    d.QEmitente.Abrir();
    const int numero = d.QEmitente.Inteiro(ambiente == QLatin1String("1") ? "NumeroNFProd" : "NumeroNFHomolg");
    TConsulta& p = d.QPesqLancamentonfe;
    p.SetSQL("select * from VendaNfe with (noLock) where numNota=:P0 and CnpjEmitente=:P1 and ambiente=:P2");
    p.SetParametro(0, numero);
    p.SetParametro(1, d.QEmitente.Texto("Cnpj"));
    p.SetParametro(2, ambiente);
    p.Abrir();
    if (p.Vazia()) {
      // A note this workstation sent whose answer never came (or that the
      // authority said it does not hold) is settled before a new note: the
      // sale it was for would otherwise be typed and authorised again. So is
      // one a copy of the program on this computer sent before it ended
      // (closed, killed, the machine turned off): nobody else tells it.
      const std::vector<TNotaNomeada> notas =
          NotasSemDesfechoDaEstacao(d, d.QEmitente.Texto("Cnpj"), ambiente, EstacaoAtual());
      p.SetSQL("select * from VendaNfe with (noLock) where id=:P0");
      p.SetParametro(0, notas.empty() ? 0 : notas.front().id);
      p.Abrir();
    }
    if (!p.Vazia()) {
      TfrmAvisoNotaPendente aviso(d, this);
      aviso.lbNumeroNota->setText(p.Texto("numNota"));
      aviso.lbStatus->setText(p.Texto("Status"));
      aviso.lbDescricaoStatus->setText(p.Texto("descStatus"));
      aviso.lbCliente->setText(p.Texto("Cliente").trimmed());
      aviso.lbValor->setText(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(p.Real("Valor"), 'f', 2));
      vSt = EhStatusProcessado(p.Texto("Status")) ? QStringLiteral("abaAprovada") : QStringLiteral("abaReenvia");
      ExibirAviso(aviso);
      return;
    }
    const auto& venda = TelasDoControle().vendaProduto;
    if (!venda) {
      Aviso(QStringLiteral("Tela de venda de produtos não disponível nesta versão do sistema."));
      return;
    }
    if (venda(*this)) close();
  });
}

QDate TFControleEmissaoNFe::MesDoArquivo(const QString& arquivo, QDate primeiro) const {
  const QString chave = arquivo.left(44);
  std::vector<QDate> preferidos{primeiro};
  if (!Dados().QVendaNfe.Vazia() && !Dados().QVendaNfe.Eof())
    preferidos.push_back(Dados().QVendaNfe.DataHora("dtEmissao").date());
  preferidos.push_back(MesDaChave(chave));
  return MesDoXmlNota(Dados(), Ambiente9().trimmed(), arquivo, preferidos);
}

void TFControleEmissaoNFe::ImprimirDanfe(const QString& chave, const QString& usuario) {
  FAmbiente.nfe->SetDANFE(FAmbiente.danfe);
  TImpressaoDanfe impressao{*FAmbiente.nfe, *FAmbiente.danfe, FAmbiente.definirLayout, FAmbiente.pastaRaiz};
  const QString arquivo = chave + "-nfe.xml";
  // The note is printed from the month folder it was saved in, whatever
  // period the list shows.
  QDate mes = MesDoArquivo(arquivo, DataDi());
  if (!mes.isValid()) mes = DataDi();
  ImprimirDanfeArquivo(impressao, Dados(), Ambiente9(), arquivo, usuario, mes);
}

void TFControleEmissaoNFe::SpeedButton4Click() {
  // One resend at a time, and none while another screen's note is on its
  // way: the component's note list is shared.
  TOperacaoNFe operacao;
  if (!operacao.Tomada()) return;
  const TAcoesDesligadas desligadas = DesligarAcoes(*this);
  Executar([this] {
    if (!verificaTresPanelAtivo(Panel3, pnSelecao, PnCartaCorrecao)) return;
    if (!VerificaPesquisa()) return;
    if (FAmbiente.tempoEspera) FAmbiente.tempoEspera();
    TConsulta& q = Dados().QVendaNfe;
    static const int kFinais[] = {100, 110, 205, 301, 303, 102, 135, 155, 101};
    const int situacao = q.Inteiro("Status");
    // An authorisation recorded without its protocol (by an earlier version)
    // is completed by the protocol query below.
    const bool semProva = (situacao == 100 || situacao == 150) && q.Texto("Protocolo").trimmed().isEmpty();
    if (!semProva && std::find(std::begin(kFinais), std::end(kFinais), situacao) != std::end(kFinais)) {
      Aviso(QStringLiteral("Opção inválida : \rNota fiscal Aprovada,Denegada, Cancelada ou Número Inutilizado, "
                           "não pode ser reenviada."));
      return;
    }
    // Refused with a definite answer, and the stored note is still the one
    // refused (a mended note is stored and sent by its sale screen): sent
    // unchanged, it would only be refused again. A note held by a sale
    // screen for mending is that sale's, whatever the authority would say.
    if (const QString naoSeReenvia = NotaQueNaoSeReenvia(q); !naoSeReenvia.isEmpty()) {
      Aviso(naoSeReenvia);
      return;
    }
    if (!MsgConfirma(QStringLiteral("Confirma opção"))) return;
    const QString chave = q.Texto("chaveNfe").trimmed();
    const QString usuario = q.Texto("Usuario");
    const int id = q.Inteiro("id");
    const QString enderecoXML = FAmbiente.enderecoXML ? FAmbiente.enderecoXML() : QString();
    mendereco = (enderecoXML + chave + "-nfe.xml").trimmed();
    TNotasFiscais& notas = FAmbiente.nfe->NotasFiscais();
    notas.Clear();
    QString arquivo = AcharSemCaixa(mendereco);
    if (!QFileInfo(arquivo).isFile()) {
      // A pending note of an earlier month is in its own month folder.
      const QDate mes = MesDoArquivo(chave + "-nfe.xml", QDate());
      if (mes.isValid()) arquivo = AcharSemCaixa(RetornaPastaXml(Dados(), Ambiente9().trimmed(), mes) + chave + "-nfe.xml");
    }
    if (!QFileInfo(arquivo).isFile()) {
      Aviso(QStringLiteral("Arquivo não localizado"));
      return;
    }
    mendereco = arquivo;
    // The batch's receipt first: while it is being processed the protocol
    // query answers 217 for a note the authority will hold.
    if (!PerguntarReciboAntes(id, chave, q.Texto("Recibo").trimmed())) {
      sbPesquisaClick();
      return;
    }
    notas.Clear();
    notas.LoadFromFile(arquivo.toStdString());
    FAmbiente.nfe->Consultar();
    const TNFeConsulta& c = FAmbiente.nfe->WebServices().Consulta();
    const int cStat = c.cStat();
    const QString motivo = QString::fromStdString(c.XMotivo());
    const QString protocolo = QString::fromStdString(c.Protocolo());
    UltimoDigestValue() = QString::fromStdString(c.protNFe().digVal);
    // An outcome the row already held (an authorisation whose proof is
    // completed here) was told when it came: no notice of it.
    auto anotar = [&] {
      if (!DesfechoJaDado(situacao)) AnotarDesfechoParaQuemEnviou(Dados(), id, EstacaoAtual(), true);
    };
    switch (cStat) {
      case 100: case 103: case 104: case 105: case 150:
        AtualizaStatusNota(Dados(), cStat, motivo, protocolo, usuario, chave, UltimoDigestValue());
        anotar();
        ImprimirDanfe(chave, usuario);
        AtualizarNumeroNota();
        sbPesquisaClick();
        break;
      case 110: case 205: case 301: case 303:
        AtualizaStatusNota(Dados(), cStat, motivo, protocolo, usuario, chave, UltimoDigestValue());
        anotar();
        AtualizarNumeroNota();
        sbPesquisaClick();
        break;
      case 217:
        ReenviarNaoRecebida(id, chave, usuario, motivo, !q.Texto("Recibo").trimmed().isEmpty());
        sbPesquisaClick();
        break;
      default:
        // Only an answer that settles the note is written: a temporary one
        // (656, 999 ...) would take a pending row out of the recovery.
        if (RespostaFinal(cStat)) {
          AtualizaStatusNota(Dados(), cStat, motivo, protocolo, usuario, chave, UltimoDigestValue());
          anotar();
        } else {
          Aviso(QString("%1 - %2\rA situação da nota continua pendente; tente novamente em alguns minutos.")
                    .arg(cStat)
                    .arg(motivo));
        }
        sbPesquisaClick();
        break;
    }
  });
}

bool TFControleEmissaoNFe::PerguntarReciboAntes(int id, const QString& chave, const QString& recibo) {
  if (recibo.isEmpty()) return true;
  TNFeRecibo& r = FAmbiente.nfe->WebServices().Recibo();
  r.Clear();
  // Asked where the batch went: the service of the note's own emission
  // form, as its key says.
  r.SetRecibo(recibo.toStdString(), FormaEmissaoDaChave(chave.toStdString()));
  r.Executar();
  const TRetConsReciDFe& ret = r.NFeRetorno();
  if (ret.cStat == 0 || ret.cStat == 105 || ServicoIndisponivel(ret.cStat)) {
    // Still being processed, or no answer to read: the row stays pending
    // with its receipt, which recovery and the next "Reenvia" ask again.
    Aviso(QString("%1 - %2\rO lote da nota ainda não foi processado pela SEFAZ; a situação da nota continua "
                  "pendente. Tente novamente em alguns minutos.")
              .arg(ret.cStat)
              .arg(QString::fromStdString(ret.xMotivo)));
    return false;
  }
  if (ret.cStat != 104) return true;
  const TRespostaDoRecibo nota = RespostaDaNotaNoRecibo(ret, chave);
  if (DestinoDaResposta(nota.cStat) == TDestinoNota::NumeroInutilizado) {
    // The number is voided at the authority: nothing of this note is held,
    // and nothing is sent again.
    const QString texto = QString::number(nota.cStat) + " - " + nota.motivo;
    if (MarcarNumeroInutilizado(Dados(), id, texto, chave))
      AnotarDesfechoParaQuemEnviou(Dados(), id, EstacaoAtual(), true);
    Aviso(texto + QStringLiteral("\rO número da nota está inutilizado na SEFAZ: a nota não foi autorizada e não "
                                 "será reenviada."));
    return false;
  }
  if (DestinoDaResposta(nota.cStat) != TDestinoNota::Recusada) return true;
  // Refused with a definite answer: the authority does not hold the note.
  // The row is a refused note, mended by its sale screen, or its number
  // released ("Excluir Registro") or voided.
  const QString texto = QString::number(nota.cStat) + " - " + nota.motivo;
  if (MarcarRecusada(Dados(), id, chave, nota.cStat, nota.motivo, recibo))
    AnotarDesfechoParaQuemEnviou(Dados(), id, EstacaoAtual(), true);
  Aviso(texto + QStringLiteral("\rA nota foi rejeitada pela SEFAZ e não foi autorizada. ") + OpcoesNotaRejeitada());
  return false;
}

void TFControleEmissaoNFe::ReenviarNaoRecebida(int id, const QString& chave, const QString& usuario,
                                               const QString& motivo, bool comRecibo) {
  // The authority said it does not hold this note. The same note (key,
  // number, signature) can go again; its number is released only after a
  // definite refusal, never on this one query's word.
  TDados& d = Dados();
  auto naoRecebida = [&] {
    TConsulta p(d, "update VendaNfe set Status=:P0, descStatus=:P1 where id=:P2 and (Status=1 or Status=11 or "
                   "Status=103 or Status=104 or Status=105 or Status=217)");
    p.SetParametro(0, 217);
    p.SetParametro(1, motivo.left(50));
    p.SetParametro(2, id);
    p.Executar();
  };
  if (!MsgConfirma(QStringLiteral("Nota fiscal não consta na base de dados da SEFAZ.\rDeseja reenviá-la agora, com "
                                  "a mesma chave e o mesmo número?"))) {
    // A row holding its batch's receipt stays pending: recovery asks the
    // receipt again. Without one, the query's answer is all there is, once
    // the batch can no longer be in process (sent moments ago, the
    // authority may not know it yet): until then the row stays pending.
    if (!comRecibo && !EnvioEmProcesso(d, id)) naoRecebida();
    return;
  }
  naoRecebida();
  TNotasFiscais& notas = FAmbiente.nfe->NotasFiscais();
  if (notas.Count() == 0) {
    Aviso(QStringLiteral("Arquivo não localizado"));
    return;
  }
  // Claimed by id: another workstation may have resent or released it
  // while the question was open; then this one sends nothing.
  if (!ReivindicarReenvio(d, id)) {
    Aviso(QStringLiteral("A nota mudou de situação em outra estação e não foi reenviada. Pesquise novamente."));
    return;
  }
  const std::string lote = std::to_string(notas.Items(0)->NFe().Ide.nNF);
  auto recibo = [this] { return QString::fromStdString(FAmbiente.nfe->WebServices().Enviar().Recibo()); };
  try {
    const TReciboNaLinha reciboNaLinha(d, *FAmbiente.nfe, id);
    FAmbiente.nfe->Enviar(lote, false, false, false);
  } catch (const EVIZuNFeSituacaoIndeterminada& e) {
    MarcarSemResposta(d, id, e.Recibo().empty() ? recibo() : QString::fromStdString(e.Recibo()));
    Aviso(QString::fromUtf8(e.what()) +
          QStringLiteral("\rA SEFAZ pode ter recebido a nota: a situação será consultada novamente."));
    return;
  } catch (const std::exception& e) {
    if (notas.Count() == 0 || notas.Items(0)->NFe().procNFe.cStat == 0) {
      if (recibo().isEmpty()) {
        // Nothing reached the authority: the row is as before.
        DevolverNaoRecebida(d, id, motivo);
      } else {
        MarcarSemResposta(d, id, recibo());
      }
      Aviso(QString::fromUtf8(e.what()));
      return;
    }
  }
  // The outcome only is left to write: a database that does not answer
  // costs each statement one try at the connection.
  TDados::TReaberturaBreve breve(d);
  const TProcNFe& proc = notas.Items(0)->NFe().procNFe;
  const int cStat = proc.cStat;
  const QString texto = QString::number(cStat) + " - " + QString::fromStdString(proc.xMotivo);
  UltimoDigestValue() = QString::fromStdString(proc.digVal);
  switch (AplicarRespostaNaLinha(d, id, cStat, recibo(), QString::fromStdString(proc.xMotivo))) {
    case TDestinoNota::Autorizada:
    case TDestinoNota::Denegada: {
      const QString ambienteNota =
          notas.Items(0)->NFe().Ide.tpAmb == taHomologacao ? QStringLiteral("2") : QStringLiteral("1");
      // Written with the notice for the copy that sent it, now or, when the
      // database is away, once it is back.
      const bool registrada =
          RegistrarResposta(d, {chave, cStat, QString::fromStdString(proc.xMotivo), QString::fromStdString(proc.nProt),
                                usuario, UltimoDigestValue(), ambienteNota},
                            {}, {EstacaoAtual(), true});
      if (registrada) AtualizarNumeroNota();
      if (cStat == 100 || cStat == 150) ImprimirDanfe(chave, usuario);
      if (!registrada) Aviso(QStringLiteral("NF-e %1 autorizada; registro pendente.").arg(chave));
      return;
    }
    case TDestinoNota::Recusada:
      // Refused: the note is not held; the row is a refused note (written
      // above), and its number may now be released.
      Aviso(texto + QStringLiteral("\rA nota foi rejeitada pela SEFAZ e não foi autorizada. ") +
            OpcoesNotaRejeitada());
      break;
    default:
      Aviso(texto);
      break;
  }
  // Told here; a note another copy or computer sent is told there too (by
  // that copy while it runs, else at its computer's next login; nothing is
  // kept while it stays pending).
  AnotarDesfechoParaQuemEnviou(d, id, EstacaoAtual(), true);
}

void TFControleEmissaoNFe::SpeedButton5Click() {
  Executar([this] {
    TVIZuNFeDANFEFR& danfe = *FAmbiente.danfe;
    std::string ini = FAmbiente.arquivoIni;
    if (ini.empty()) {
      const std::string raiz = FAmbiente.pastaRaiz.empty() ? PastaRaiz() : FAmbiente.pastaRaiz;
      ini = raiz + (raiz.empty() || raiz.back() == '/' ? "" : "/") +
            QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString() + ".ini";
    }
    QSettings opcoes(QString::fromStdString(ini), QSettings::IniFormat);
    FAmbiente.nfe->SetDANFE(&danfe);
    if (!verificaTresPanelAtivo(Panel3, pnSelecao, PnCartaCorrecao)) return;
    if (!VerificaPesquisa()) return;
    TConsulta& q = Dados().QVendaNfe;
    if (q.Inteiro("Status") != 100) {
      Aviso(QStringLiteral("Nota fiscal não Autorizada"));
      return;
    }
    const QString fantasia = opcoes.value(QStringLiteral("DANFE/ImpFantasia"), QStringLiteral("N")).toString().toUpper();
    if (fantasia == QLatin1String("S")) {
      danfe.ImprimeNomeFantasia = true;
    } else if (fantasia.isEmpty() || fantasia == QLatin1String("N")) {
      danfe.ImprimeNomeFantasia = false;
    }
    const QString untrib = opcoes.value(QStringLiteral("DANFE/ImpUNTrib"), QStringLiteral("S")).toString().toUpper();
    if (untrib == QLatin1String("S")) {
      danfe.ImprimeValor = iuComercialETributavel;
    } else if (untrib.isEmpty() || untrib == QLatin1String("N")) {
      danfe.ImprimeValor = iuComercial;
    }
    ImprimirDanfe(q.Texto("chaveNfe").trimmed(), q.Texto("Usuario"));
  });
}

void TFControleEmissaoNFe::SpeedButton13Click() {
  TOperacaoNFe operacao;
  if (!operacao.Tomada()) return;
  const TAcoesDesligadas desligadas = DesligarAcoes(*this);
  Executar([this] {
    TConsulta& q = Dados().QVendaNfe;
    if (q.Vazia() || q.Eof()) return;
    if (q.Inteiro("Status") >= 100) {
      // The stored XML only settles a note the authority has not answered
      // yet; an answered one keeps the authority's word. Said, not ignored.
      MensagemDialogo(QStringLiteral("A nota %1 já tem a resposta da SEFAZ (%2 - %3).\r\"Pelo XML\" atualiza "
                                     "somente notas pendentes; para consultar a SEFAZ use \"Atualiza Status\".")
                          .arg(q.Texto("numNota"), q.Texto("Status"), q.Texto("descStatus").trimmed()),
                      mbOk, QStringLiteral("Informação"), TTipoDialogo::Informacao);
      return;
    }
    const QString raiz = QString::fromStdString(FAmbiente.pastaRaiz.empty() ? PastaRaiz() : FAmbiente.pastaRaiz);
    const QString data = q.DataHora("dtEmissao").date().toString(kFormatoData);
    const QString pasta = raiz + (raiz.endsWith('/') ? "" : "/") +
                          (Ambiente9() == QLatin1String("1") ? "XML_NFeTavro/" : "XML_NfeTeste/") +
                          (FAmbiente.cnpj ? FAmbiente.cnpj() : QString()) + "/NFe/" + data.mid(6, 4) +
                          data.mid(3, 2) + "/";
    const QString chave = q.Texto("chaveNfe").trimmed();
    const QString arquivo = AcharSemCaixa(pasta + chave + "-nfe.xml");
    if (!QFileInfo(arquivo).isFile()) {
      Aviso(QStringLiteral("Arquivo XML não localizado "));
      return;
    }
    TNotasFiscais& notas = FAmbiente.nfe->NotasFiscais();
    notas.Clear();
    notas.LoadFromFile(arquivo.toStdString());
    if (notas.Count() == 0) {
      Aviso(QStringLiteral("Arquivo XML não localizado "));
      return;
    }
    const TProcNFe& prot = notas.Items(0)->NFe().procNFe;
    if (prot.cStat == 0) {
      // A signed note without the authority's protocol says nothing of its
      // fate: writing its empty status would make the row a free number.
      Aviso(QStringLiteral("O XML da nota não contém o protocolo da SEFAZ.\rUse \"Reenvia\" ou \"Atualiza "
                           "Status\" para consultar a situação da nota."));
      return;
    }
    try {
      TConsulta& p = Dados().QProcessa;
      p.SetSQL("update VENDANFE set STATUS=:P0, DESCSTATUS=:P1,Protocolo=:P2\nwhere CHAVENFE=:P3");
      p.SetParametro(0, prot.cStat);
      p.SetParametro(1, QString::fromStdString(prot.xMotivo));
      p.SetParametro(2, QString::fromStdString(prot.nProt));
      p.SetParametro(3, chave);
      p.Executar();
      AnotarDesfechoParaQuemEnviou(Dados(), q.Inteiro("id"), EstacaoAtual(), true);
      MensagemDialogo(QStringLiteral("Processo finalizado com sucesso"), mbOk, QStringLiteral("Parabéns"),
                      TTipoDialogo::Informacao);
      sbPesquisaClick();
    } catch (const std::exception& e) {
      Aviso(QStringLiteral("Erro ao tentar atualizar o status\r") + QString::fromUtf8(e.what()));
    }
  });
}

void TFControleEmissaoNFe::SpeedButton11Click() {
  TOperacaoNFe operacao;
  if (!operacao.Tomada()) return;
  const TAcoesDesligadas desligadas = DesligarAcoes(*this);
  Executar([this] {
    TConsulta& q = Dados().QVendaNfe;
    if (q.Vazia()) {
      Aviso(QStringLiteral("Necessário realizar pesquisa"));
      return;
    }
    {
      TfrmAviso aviso(this);
      ExibirAviso(aviso);
    }
    if (!MsgConfirma(QStringLiteral("Confirma Opção? "))) return;
    if (!verificaTresPanelAtivo(Panel3, pnSelecao, PnCartaCorrecao)) return;
    if (!VerificaPesquisa()) return;
    // The stored note is asked, not the key alone: an authorisation is
    // filed with it (nfeProc) and its protocol and digest go to the row, as
    // the resend and the recovery do.
    const QString chave = q.Texto("chaveNfe").trimmed();
    const TNFeConsulta& c = ConsultarNotaGuardada(Dados(), *FAmbiente.nfe, chave, Ambiente9().trimmed(),
                                                  q.DataHora("dtEmissao").date());
    FAmbiente.nfe->NotasFiscais().Clear();
    const bool autorizada = c.cStat() == 100 || c.cStat() == 150;
    const bool semProva = q.Texto("Protocolo").trimmed().isEmpty();
    if (c.cStat() == q.Inteiro("Status") && !(autorizada && semProva)) {
      Aviso(QStringLiteral("O Status da nota já está atualizado"));
      return;
    }
    // A temporary answer (656, 999 ...) never overwrites the row: a pending
    // note would leave the recovery. A 217 is not written over a row whose
    // batch has a receipt (it may still be being processed).
    const bool comRecibo = !q.Texto("Recibo").trimmed().isEmpty();
    // A refused note (or one never sent) is not held by the authority: its
    // 217 says nothing new, and the row stays as its sale screen holds it.
    if (c.cStat() == 217) {
      if (const QString naoSeReenvia = NotaQueNaoSeReenvia(q); !naoSeReenvia.isEmpty()) {
        Aviso(naoSeReenvia);
        return;
      }
    }
    if (!RespostaFinal(c.cStat()) &&
        !(c.cStat() == 217 && !comRecibo && !EnvioEmProcesso(Dados(), q.Inteiro("id")))) {
      Aviso(QString("%1 - %2\rA situação da nota continua pendente; tente novamente em alguns minutos.")
                .arg(c.cStat())
                .arg(QString::fromStdString(c.XMotivo())));
      return;
    }
    const bool jaDado = DesfechoJaDado(q.Inteiro("Status"));
    // The fields change together or not at all.
    TDados& d = Dados();
    d.IniciarTransacao();
    try {
      TConsulta& p = d.QProcessa;
      if (autorizada) {
        // Never the status alone: the authorisation's protocol and digest
        // are the note's proof (reprint, cancellation).
        p.SetSQL("update VendaNfe set Status=:P0, descStatus=:P1, Protocolo=:P2, DigestValue=:P3 where id=:P4");
        p.SetParametro(0, c.cStat());
        p.SetParametro(1, QString::fromStdString(c.XMotivo()).left(50));
        p.SetParametro(2, QString::fromStdString(c.Protocolo()));
        p.SetParametro(3, QString::fromStdString(c.protNFe().digVal));
        p.SetParametro(4, q.Campo("id"));
      } else {
        p.SetSQL("update VendaNfe set Status=:P0, descStatus=:P1 where id=:P2");
        p.SetParametro(0, c.cStat());
        p.SetParametro(1, QString::fromStdString(c.XMotivo()));
        p.SetParametro(2, q.Campo("id"));
      }
      if (p.Executar() != 1) throw EVIZuDados("A nota selecionada não está mais na relação.");
      // Settled here for a note another copy or computer sent: that copy
      // is told. A row the authority had settled already (a cancelled note
      // read again) was told when that came.
      if (!jaDado) AnotarDesfechoParaQuemEnviou(d, q.Inteiro("id"), EstacaoAtual(), true);
      d.Confirmar();
    } catch (...) {
      d.Desfazer();
      throw;
    }
    const int linha = q.Atual();
    q.Abrir();
    Modelo->Recarregar();
    if (!q.Vazia()) SelecionarLinha(std::min(linha, q.Quantidade() - 1));
  });
}

void TFControleEmissaoNFe::ExcluirRegistro1Click() {
  Executar([this] {
    TConsulta& q = Dados().QVendaNfe;
    if (q.Vazia() || q.Eof()) return;
    const QString status = q.Texto("Status");
    // A note that may have reached the authority (sent, or holding a
    // receipt) keeps its number whatever one query answered. A refused
    // note's number may go (its sale screen, if still open, is told).
    const bool enviada = q.Inteiro("Enviada") != 0 || !q.Texto("Recibo").trimmed().isEmpty();
    const bool recusada = !RecusaDaLinha(q.Inteiro("Status"), q.Inteiro("Enviada") != 0, q.Texto("Recibo"),
                                         q.Texto("descStatus"))
                               .isEmpty();
    if ((status != QLatin1String("217") && status != QLatin1String("0") && !recusada) || enviada) {
      Aviso(QStringLiteral("O registro não pode ser excluído com status atual"));
      return;
    }
    if (!MsgConfirma(QStringLiteral("Confirma exclusão do registro da Nota  ") + q.Texto("numNota") + "? ")) return;
    // The number stays taken (the counter is past it): the row becomes a
    // free number that the next note of any workstation uses. Another
    // workstation may have resent it meanwhile: then the release loses.
    if (!LiberarNumero(Dados(), q.Inteiro("id")))
      Aviso(QStringLiteral("O registro não pode ser excluído com status atual"));
    const int linha = q.Atual();
    q.Abrir();
    Modelo->Recarregar();
    if (!q.Vazia()) SelecionarLinha(std::min(linha, q.Quantidade() - 1));
  });
}

void TFControleEmissaoNFe::SpeedButton12Click() {
  Executar([this] {
    TConsulta& q = Dados().QVendaNfe;
    if (q.Vazia() || q.Eof() || q.Texto("chaveNfe").trimmed().isEmpty()) {
      Aviso(QStringLiteral("Necessário selecionar nota fiscal"));
      return;
    }
    const auto& tela = TelasDoControle().copiarXml;
    if (tela)
      tela(*this);
    else
      Aviso(QStringLiteral("Tela não disponível nesta versão do sistema."));
  });
}

void TFControleEmissaoNFe::SpeedButton3Click() {
  Executar([this] {
    if (!verificaTresPanelAtivo(Panel3, pnSelecao, PnCartaCorrecao)) return;
    TRelatorioNotasFiscais r(Dados().QVendaNfe, Dados().QEmitente, meDi->text(), meDf->text());
    TRelatorioParaVisualizar v{r.Trabalho(), r.Html(), QStringLiteral("MOVIMENTO DAS NOTAS FISCAIS"), QString()};
    VisualizarRelatorio(v);
  });
}

bool TFControleEmissaoNFe::ImprimirCartaCorrecao(int codigo) {
  bool achou = false;
  Executar([&] {
    TConsulta& c = Dados().QCCorrecao;
    c.SetSQL("select * from ControleCCorrecao where Codigo=:P0");
    c.SetParametro(0, codigo);
    c.Abrir();
    if (c.Vazia()) return;
    achou = true;
    TRelatorioCartaCorrecao r(c, Dados().QEmitente);
    TRelatorioParaVisualizar v{r.Trabalho(), r.Html(), QStringLiteral("Carta de Correção Eletrônica"), QString()};
    VisualizarRelatorio(v);
  });
  return achou;
}

}  // namespace vizu
