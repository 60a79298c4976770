// The voiding screen: entry checks, the voiding service of the shared
// component, and the voided numbers written in one transaction.
#include "app/fiscal/UInutiliza.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

#include "app/data/UDados.h"
#include "app/fiscal/UNumeracaoNFe.h"
#include "app/fiscal/UOperacaoNFe.h"
#include "app/shell/UCamposTela.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"
#include "app/shell/UMenu.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/services/VIZuNFeAutorizacao.h"
#include "webservices/services/VIZuNFeWebServices.h"
#include "webservices/services/VIZuNFeInutilizacao.h"

namespace vizu {

namespace {

void Informacao(const QString& texto) {
  MensagemDialogo(texto, mbOk, QStringLiteral(" INFORMAÇÃO"), TTipoDialogo::Informacao);
}

// A whole number of the screen, read as shown and refused naming its field.
int Inteiro(const QString& texto, const QString& campo) { return LerQuantidadeInteiraTela(texto, campo); }

QString SoDigitos(const std::string& texto) {
  QString r;
  for (char c : texto)
    if (c >= '0' && c <= '9') r += QLatin1Char(c);
  return r;
}

QPointer<TFInutiliza> gInutiliza;

// The width a field needs to show the text whole, frame and margins included.
int LarguraDoTexto(const QLineEdit* e, const QString& texto) {
  const QMargins m = e->textMargins();
  return e->fontMetrics().horizontalAdvance(texto) + m.left() + m.right() + 16;
}

}  // namespace

TFInutiliza* AbrirInutiliza(const TContextoFiscal& contexto, bool emissaoBloqueada, QWidget* pai) {
  if (emissaoBloqueada) {
    MensagemDialogo(QStringLiteral("Operação não permitida.\nFeche o sistema e tente novamente."), mbOk,
                    QStringLiteral("Atenção"), TTipoDialogo::Aviso);
    return nullptr;
  }
  if (contexto.codigoEmitente() == QLatin1String(kSemEmitente)) return nullptr;
  if (gInutiliza.isNull()) gInutiliza = new TFInutiliza(contexto, pai);
  gInutiliza->show();
  return gInutiliza.data();
}

TFInutiliza::TFInutiliza(TContextoFiscal contexto, QWidget* pai) : QWidget(pai), FContexto(std::move(contexto)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Inutiliza Numeração "));
  auto* l = new QVBoxLayout(this);
  Image1 = new QToolButton(this);
  Image1->setText(QStringLiteral("X"));
  Image1->setToolTip(QStringLiteral("Fechar | "));
  // A close image for the mouse: the screen opens on its first number.
  Image1->setFocusPolicy(Qt::NoFocus);
  l->addWidget(Image1, 0, Qt::AlignRight);
  auto* entrada = new QFormLayout;
  auto campo = [this](const QString& texto, bool editavel = true) {
    auto* e = new QLineEdit(texto, this);
    e->setReadOnly(!editavel);
    return e;
  };
  Edit2 = campo(QStringLiteral("55"), false);
  Edit3 = campo(QStringLiteral("001"), false);
  ComboBox1 = new QComboBox(this);
  Edit4 = campo({});
  Edit5 = campo({});
  Edit6 = campo(QStringLiteral("Motivo de ordem técnica"));
  entrada->addRow(QStringLiteral("Modelo"), Edit2);
  entrada->addRow(QStringLiteral("Série"), Edit3);
  entrada->addRow(QStringLiteral("Ano"), ComboBox1);
  entrada->addRow(QStringLiteral("Número Inicial"), Edit4);
  entrada->addRow(QStringLiteral("Número Final"), Edit5);
  entrada->addRow(QStringLiteral("Justificativa"), Edit6);
  l->addLayout(entrada);
  BitBtn1 = new QPushButton(QStringLiteral("Confirma"), this);
  BitBtn1->setToolTip(QStringLiteral("Confirma | inutilização"));
  l->addWidget(BitBtn1);
  auto* grupo = new QGroupBox(QStringLiteral("Dados de Retorno"), this);
  auto* retorno = new QFormLayout(grupo);
  const std::pair<QLineEdit**, const char*> resultados[] = {
      {&edAmbiente, "Ambiente"}, {&edVersao, "Vers. Aplicativo"}, {&edStatus, "Status"},
      {&edMotivo, "Motivo"},     {&edUf, "UF"},                   {&edAno, "Ano"},
      {&edCnpj, "CNPJ"},         {&edModelo, "Modelo"},           {&edSerie, "Série"},
      {&edNumeroI, "Número Inicial"}, {&ednumeroF, "Número Final"}, {&edData, "Data Recibo"},
      {&edProtocolo, "Protocolo"}};
  for (const auto& [ponteiro, rotulo] : resultados) {
    *ponteiro = campo({}, false);
    retorno->addRow(QString::fromUtf8(rotulo), *ponteiro);
  }
  // Room for a date and time and for the authority's usual reasons.
  edData->setMinimumWidth(LarguraDoTexto(edData, QStringLiteral("00/00/0000 00:00:00")));
  edMotivo->setMinimumWidth(LarguraDoTexto(edMotivo, QStringLiteral("Rejeição: Inutilização de número homologado")));
  l->addWidget(grupo);
  new FiltroTeclado(this);
  Edit5->installEventFilter(this);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { Confirmar(); });
  connect(Image1, &QToolButton::clicked, this, &QWidget::close);
  ExecutarComando([this] { ReabrirEmitente("Select * from emitente where codigo=:P0"); });
}

void TFInutiliza::ReabrirEmitente(const char* sql) {
  TConsulta& q = FContexto.dados.QEmitente;
  q.SetSQL(QString::fromLatin1(sql));
  q.SetParametro(0, FContexto.codigoEmitente().trimmed().toInt());
  q.Abrir();
}

void TFInutiliza::showEvent(QShowEvent* evento) {
  QWidget::showEvent(evento);
  // The state's year, as the notes to void are numbered and dated, and the
  // one before it (a calendar year back: 365 days from 31 December of a leap
  // year fall in the same year).
  const int ano = AgoraNoEstado(FContexto).date().year();
  ComboBox1->clear();
  ComboBox1->addItem(QString::number(ano - 1));
  ComboBox1->addItem(QString::number(ano));
  ComboBox1->setCurrentIndex(1);
  limpaEditRetorno();
  // The keys go to the first number, never to the close image.
  Edit4->setFocus();
}

void TFInutiliza::closeEvent(QCloseEvent* evento) {
  // The screen frees itself when closed: closed under a voiding on its way
  // (Esc, the window's own close), it would be gone when the answer comes.
  if (TOperacaoNFe::EmAndamento()) {
    evento->ignore();
    return;
  }
  QWidget::closeEvent(evento);
}

bool TFInutiliza::eventFilter(QObject* objeto, QEvent* evento) {
  // Entering the field clears the last reply; coming back to the window
  // keeps it on view.
  if (objeto == Edit5 && EntrouNoCampo(evento)) limpaEditRetorno();
  return QWidget::eventFilter(objeto, evento);
}

void TFInutiliza::limpaEditRetorno() {
  for (QLineEdit* e : {edAmbiente, edVersao, edStatus, edMotivo, edUf, edAno, edCnpj, edModelo, edSerie, edNumeroI,
                       ednumeroF, edData, edProtocolo})
    e->clear();
}

bool TFInutiliza::Confirmar() {
  // Not while another operation with the authority is under way (a second
  // click let through by the status window).
  TOperacaoNFe operacao;
  if (!operacao.Tomada()) return false;
  if (ComboBox1->currentText().isEmpty()) {
    Informacao(QStringLiteral("ANO INDEVIDO"));
    return false;
  }
  if (Edit4->text().isEmpty()) {
    Informacao(QStringLiteral("NÚMERO INICIAL NÃO PODE SER NULO"));
    return false;
  }
  if (Edit5->text().isEmpty()) {
    Informacao(QStringLiteral("NÚMERO FINAL NÃO PODE SER NULO"));
    return false;
  }
  if (Edit6->text().isEmpty()) {
    Informacao(QStringLiteral("JUSTIFICATIVA INDEVIDA"));
    return false;
  }
  // The numbers as shown, before anything is asked or sent: "2.5" is refused
  // naming its field, never sent as 25.
  if (!ValorAceito(Edit4, QStringLiteral("Número Inicial"), Informacao, LerQuantidadeInteiraTela) ||
      !ValorAceito(Edit5, QStringLiteral("Número Final"), Informacao, LerQuantidadeInteiraTela)) {
    return false;
  }
  if (!MsgConfirma(QStringLiteral("CONFIRMA INFORMAÇÃO"))) return false;
  // The status window lets clicks through while the authority answers.
  const TAcoesDesligadas desligadas{BitBtn1, Image1, ComboBox1, Edit4, Edit5, Edit6};
  bool gravou = false;
  limpaEditRetorno();
  ExecutarComando([&] {
    Inutilizar();
    gravou = edStatus->text() == QLatin1String("102") || edStatus->text() == QLatin1String("563");
  });
  return gravou;
}

void TFInutiliza::Inutilizar() {
  ReabrirEmitente("Select * from Emitente where codigo=:P0");
  PrepararComponente(FContexto);
  const int ano = Inteiro(ComboBox1->currentText(), QStringLiteral("Ano"));
  const int modelo = Inteiro(Edit2->text(), QStringLiteral("Modelo"));
  const int serie = Inteiro(Edit3->text(), QStringLiteral("Série"));
  const int inicial = Inteiro(Edit4->text(), QStringLiteral("Número Inicial"));
  const int final_ = Inteiro(Edit5->text(), QStringLiteral("Número Final"));
  TVIZuNFe& nfe = FContexto.nfe;
  // A 563 with no proof held here: the range is voided at the authority
  // (the reply of the request it granted was lost), its protocol unknown.
  bool semComprovante = false;
  try {
    nfe.WebServices().Inutiliza(FContexto.cnpjEmitente().toStdString(), Edit6->text().toStdString(), ano, modelo,
                                serie, inicial, final_);
  } catch (const EVIZuNFeInutilizadaSemComprovante&) {
    semComprovante = true;
  } catch (const EVIZuNFeSituacaoIndeterminada& e) {
    // The request left and no answer came: the authority may have voided
    // the range. Nothing is recorded; confirming again is answered with the
    // voiding the authority holds.
    MensagemDialogo(QStringLiteral("Situação da inutilização indeterminada: a SEFAZ pode tê-la registrado.\n") +
                        QString::fromUtf8(e.what()) +
                        QStringLiteral("\nConfirme novamente a mesma faixa para obter a resposta da SEFAZ."),
                    mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso);
    return;
  }
  const TNFeInutilizacao& r = nfe.WebServices().Inutilizacao();
  edAmbiente->setText(QString::fromStdString(TipoAmbienteParaTexto(r.TpAmb())));
  edVersao->setText(QString::fromStdString(r.verAplic()));
  edStatus->setText(QString::number(r.cStat()));
  edMotivo->setText(QString::fromStdString(r.xMotivo()));
  edUf->setText(QString::number(r.cUF()));
  edAno->setText(QString::number(r.Ano));
  edCnpj->setText(QString::fromStdString(r.CNPJ));
  edModelo->setText(QString::number(r.Modelo));
  edSerie->setText(QString::number(r.Serie));
  edNumeroI->setText(QString::number(r.NumeroInicial));
  ednumeroF->setText(QString::number(r.NumeroFinal));
  edData->setText(TextoDataHora(r.dhRecbto()));
  edProtocolo->setText(QString::fromStdString(r.Protocolo));
  // Every value whole: the fields widen to what the authority answered.
  for (QLineEdit* e : {edAmbiente, edVersao, edStatus, edMotivo, edUf, edAno, edCnpj, edModelo, edSerie, edNumeroI,
                       ednumeroF, edData, edProtocolo}) {
    e->setMinimumWidth(std::max(e->minimumWidth(), LarguraDoTexto(e, e->text())));
    e->setCursorPosition(0);
  }
  AjustarAoConteudo(this);
  if (!semComprovante && r.cStat() != 102) {
    MensagemDialogo(QStringLiteral("Processo não realizado.\n") + QString::fromStdString(r.xMotivo()), mbOk,
                    QStringLiteral("Atenção"), TTipoDialogo::Aviso);
    return;
  }

  // The whole range or nothing: a range half recorded would let a voided
  // number be offered again. Each number's own row (the model and series of
  // the notes) is marked, so that no reservation hands it out again.
  TDados& dados = FContexto.dados;
  TNumerosInutilizados n;
  n.cnpjEmitente = SoDigitos(r.CNPJ).left(14);
  if (n.cnpjEmitente.isEmpty()) n.cnpjEmitente = FContexto.cnpjEmitente();
  n.ambiente = FContexto.ambiente().trimmed().left(1);
  n.modelo = QString::number(modelo);
  n.serie = serie;
  n.inicial = inicial;
  n.final_ = final_;
  n.protocolo = semComprovante ? QString() : QString::fromStdString(r.Protocolo);
  n.motivo = semComprovante ? QStringLiteral("Inutilizado na SEFAZ (563), protocolo não guardado")
                            : QString::fromStdString(r.xMotivo());
  n.usuario = dados.QUsuarios.Vazia() || dados.QUsuarios.Eof() ? QString() : dados.QUsuarios.Texto("nome");
  n.recebimento = r.dhRecbto() > 0 ? DataHoraQt(r.dhRecbto()) : AgoraNoEstado(FContexto);
  n.estacao = EstacaoAtual();
  dados.IniciarTransacao();
  try {
    MarcarNumerosInutilizados(dados, n);
    dados.Confirmar();
  } catch (...) {
    dados.Desfazer();
    throw;
  }
  if (semComprovante) {
    MensagemDialogo(QStringLiteral("Os números %1 a %2 já estão inutilizados na SEFAZ (563), mas o protocolo da "
                                   "inutilização não está guardado aqui: a resposta do pedido que a SEFAZ homologou "
                                   "se perdeu.\nOs números foram marcados como inutilizados.")
                        .arg(inicial)
                        .arg(final_),
                    mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso);
    return;
  }
  // The voiding granted ends with a word, as the other events do.
  Informacao(QStringLiteral("%1 - %2\rNúmeros %3 a %4 da série %5 inutilizados.\rProtocolo: %6")
                 .arg(r.cStat())
                 .arg(QString::fromStdString(r.xMotivo()))
                 .arg(inicial)
                 .arg(final_)
                 .arg(serie)
                 .arg(QString::fromStdString(r.Protocolo)));
}

}  // namespace vizu
