// The screens without a menu entry.
#include "app/fiscal/UTelasSemMenu.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/data/UDados.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {

namespace {

void Informacao(const QString& texto) {
  MensagemDialogo(texto, mbOk, QStringLiteral(" INFORMAÇÃO"), TTipoDialogo::Informacao);
}

// A period's day picker, on the state's today (the rows are dated in the
// state's time).
QDateEdit* Data(QWidget* pai, const QDate& hoje) {
  auto* d = new QDateEdit(hoje, pai);
  d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  d->setCalendarPopup(true);
  return d;
}

// Fills the grid with the given columns of every row of the query.
void Preencher(QTableWidget* grade, TConsulta& q, const QStringList& campos) {
  // The row count is set from Quantidade before the walk. The loop leaves the query's cursor at
  // Eof, and a null field becomes an empty cell.
  grade->setRowCount(q.Quantidade());
  int linha = 0;
  for (q.Primeiro(); !q.Eof(); q.Proximo(), ++linha) {
    for (int c = 0; c < campos.size(); ++c) {
      const QVariant v = q.Campo(campos[c]);
      QString texto = v.toString();
      // "Data" is shown as a date only. "Valor" uses Brazilian formatting with two decimals, so
      // 1234.5 becomes "1.234,50".
      if (campos[c] == QLatin1String("Data")) texto = q.DataHora(campos[c]).toString(QStringLiteral("dd/MM/yyyy"));
      if (campos[c] == QLatin1String("Valor")) texto = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v.toDouble(), 'f', 2);
      grade->setItem(linha, c, new QTableWidgetItem(texto));
    }
  }
}

}  // namespace

// ---- Cancellation and voiding protocols ---------------------------------------------------

TFConsNFe::TFConsNFe(TContextoFiscal contexto, QWidget* pai) : QWidget(pai), FContexto(std::move(contexto)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("CONSULTA PROTOCOLO"));
  auto* l = new QVBoxLayout(this);
  auto* tipo = new QHBoxLayout;
  tipo->addWidget(new QLabel(QStringLiteral("Tipo de Consulta  "), this));
  CBC = new QRadioButton(QStringLiteral("Cancelada"), this);
  CBI = new QRadioButton(QStringLiteral("Inutilizada"), this);
  tipo->addWidget(CBC);
  tipo->addWidget(CBI);
  l->addLayout(tipo);
  auto* periodo = new QHBoxLayout;
  periodo->addWidget(new QLabel(QStringLiteral("Período "), this));
  // Both ends start on the issuer state's today, so the first search covers exactly one day.
  const QDate hoje = AgoraNoEstado(FContexto).date();
  DTI = Data(this, hoje);
  DTF = Data(this, hoje);
  periodo->addWidget(DTI);
  periodo->addWidget(DTF);
  l->addLayout(periodo);
  // The six headers follow the order of the fields passed to Preencher in Pesquisar.
  Grade = new QTableWidget(0, 6, this);
  Grade->setHorizontalHeaderLabels({QStringLiteral("DATA"), QStringLiteral("PROTOCOLO"), QStringLiteral("AMBIENTE"),
                                    QStringLiteral("TIPO"), QStringLiteral("N.INICIAL"), QStringLiteral("N.FINAL")});
  Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  l->addWidget(Grade);
  auto* botoes = new QHBoxLayout;
  BtPesquisa = new QPushButton(QStringLiteral("Pesquisa"), this);
  BtImprime = new QPushButton(QStringLiteral("Imprime"), this);
  BtRetorna = new QPushButton(QStringLiteral("&Retorna"), this);
  BtImprime->setEnabled(false);
  for (QPushButton* b : {BtPesquisa, BtImprime, BtRetorna}) botoes->addWidget(b);
  l->addLayout(botoes);
  new FiltroTeclado(this);
  ManterNaTela(this);
  connect(BtPesquisa, &QPushButton::clicked, this, [this] { Pesquisar(); });
  connect(BtRetorna, &QPushButton::clicked, this, &QWidget::close);
}

void TFConsNFe::Pesquisar() {
  // Neither radio button is checked when the screen opens, so a search needs an explicit choice.
  if (!CBC->isChecked() && !CBI->isChecked()) {
    Informacao(QStringLiteral("NECESSÁRIO ESCOLHER UMA OPÇÃO"));
    return;
  }
  ExecutarComando([this] {
    // This is the data module's shared query. Its SQL is replaced on each search, and its rows
    // remain open in it afterwards.
    TConsulta& q = FContexto.dados.QCancelaNFe;
    // The last day counts whole: the period ends before the next midnight.
    q.SetSQL(QStringLiteral("Select * from NFECANINUT with (noLock) where MotivoSist=:P0\n"
                            "and Data >=:P1 and Data <:P2\n"
                            "and CNPJ=:P3"));
    // "C" selects cancellation protocols and "I" selects voided ranges.
    q.SetParametro(0, CBC->isChecked() ? QStringLiteral("C") : QStringLiteral("I"));
    q.SetParametro(1, QDateTime(DTI->date(), QTime(0, 0)));
    q.SetParametro(2, QDateTime(DTF->date().addDays(1), QTime(0, 0)));
    q.SetParametro(3, FContexto.cnpjEmitente().trimmed());
    q.Abrir();
    Preencher(Grade, q, {"Data", "Protocolo", "Ambiente", "MotivoSist", "NInicial", "NFinal"});
    // Only a search that returns rows enables printing; a later empty search does not disable it
    // again.
    if (!q.Vazia()) BtImprime->setEnabled(true);
  });
}

// ---- Emission control list ------------------------------------------------------------------

TFControleNfe::TFControleNfe(TContextoFiscal contexto, QWidget* pai) : QWidget(pai), FContexto(std::move(contexto)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Controle de Emissão da NF-e"));
  auto* l = new QVBoxLayout(this);
  auto* periodo = new QHBoxLayout;
  const QDate hoje = AgoraNoEstado(FContexto).date();
  dt1 = Data(this, hoje);
  dt2 = Data(this, hoje);
  periodo->addWidget(dt1);
  periodo->addWidget(dt2);
  l->addLayout(periodo);
  auto* destinatario = new QHBoxLayout;
  destinatario->addWidget(new QLabel(QStringLiteral("Destinatário :"), this));
  Edit1 = new QLineEdit(this);
  Edit1->setMaxLength(100);
  destinatario->addWidget(Edit1);
  l->addLayout(destinatario);
  auto* situacao = new QHBoxLayout;
  RadioButton1 = new QRadioButton(QStringLiteral("Todas"), this);
  RadioButton2 = new QRadioButton(QStringLiteral("Autorizada"), this);
  RadioButton3 = new QRadioButton(QStringLiteral("Canceladas"), this);
  // "Autorizada" is the default filter. "Todas" adds no status condition, so P4 is then left
  // unset.
  RadioButton2->setChecked(true);
  for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3}) situacao->addWidget(r);
  l->addLayout(situacao);
  // The nine headers follow the order of the fields passed to Preencher below.
  Grade = new QTableWidget(0, 9, this);
  Grade->setHorizontalHeaderLabels({QStringLiteral("Status"), QStringLiteral("Emissão"), QStringLiteral("Cliente"),
                                    QStringLiteral("Numero Nf-e"), QStringLiteral("Valor"),
                                    QStringLiteral("Emitido por"), QStringLiteral("chaveAcesso"),
                                    QStringLiteral("cnpj"), QStringLiteral("Ambiente")});
  Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  l->addWidget(Grade);
  l->addWidget(new QLabel(QStringLiteral("Para pesquisar pelo CNPJ digite * seguido do CNPJ do destinatário"), this));
  auto* botoes = new QHBoxLayout;
  BtPesquisa = new QPushButton(QStringLiteral("&Pesquisa"), this);
  BtImprime = new QPushButton(QStringLiteral("Imprime"), this);
  BtRetorna = new QPushButton(QStringLiteral("&Retorna"), this);
  for (QPushButton* b : {BtPesquisa, BtImprime, BtRetorna}) botoes->addWidget(b);
  l->addLayout(botoes);
  TOpcoesFiltroTeclado teclas;
  teclas.enterAvanca = false;
  new FiltroTeclado(this, teclas);
  ManterNaTela(this);
  connect(BtPesquisa, &QPushButton::clicked, this, [this] { Pesquisar(); });
  connect(BtImprime, &QPushButton::clicked, this, [this] { Imprimir(); });
  connect(BtRetorna, &QPushButton::clicked, this, &QWidget::close);
}

void TFControleNfe::Pesquisar() {
  // Equal dates are accepted: the period then covers that single day.
  if (dt1->date() > dt2->date()) {
    MensagemDialogo(QStringLiteral("Data final não poder menor que inicial"), mbOk, QStringLiteral("Atenção"),
                    TTipoDialogo::Aviso);
    return;
  }
  ExecutarComando([this] {
    TDados& dados = FContexto.dados;
    // A leading "*" switches to an exact match on the recipient's cnpj, using up to 99 characters
    // after the "*", trimmed. Otherwise the name is matched anywhere with "%" on both sides, so an
    // empty box matches every non-null cliente.
    const bool porCnpj = Edit1->text().startsWith('*');
    QStringList sql;
    sql << (porCnpj ? QStringLiteral("select * from cemissaonfe with (noLock) where cnpj =:P0 and")
                    : QStringLiteral("select * from cemissaonfe with (noLock) where cliente like :P0 and"));
    // The last day counts whole: the period ends before the next midnight.
    sql << QStringLiteral("data >=:P1 and data < :P2");
    // Rows with no environment recorded are listed under either environment.
    sql << QStringLiteral("and ((Ambiente=:P3) or (Ambiente is null))");
    // "Autorizada" also lists rows with a null status; "Canceladas" lists only rows whose status
    // is exactly "C".
    if (RadioButton2->isChecked()) sql << QStringLiteral("and ((status=:P4) or status is null)");
    if (RadioButton3->isChecked()) sql << QStringLiteral("and status=:P4");
    // Whether to filter by issuer depends on the current row of QControleEmissao, but the value
    // compared comes from QEmitente's Cnpj.
    const bool porEmitente = !dados.QControleEmissao.Vazia() && !dados.QControleEmissao.Eof() &&
                             !dados.QControleEmissao.Campo("cnpjEmitente").isNull();
    if (porEmitente) sql << QStringLiteral("and cnpjEmitente=:P5");
    TConsulta q(dados, sql.join('\n'));
    q.SetParametro(QStringLiteral("P0"), porCnpj ? Edit1->text().mid(1, 99).trimmed()
                                                 : QStringLiteral("%") + Edit1->text() + QStringLiteral("%"));
    q.SetParametro(QStringLiteral("P1"), QDateTime(dt1->date(), QTime(0, 0)));
    q.SetParametro(QStringLiteral("P2"), QDateTime(dt2->date().addDays(1), QTime(0, 0)));
    q.SetParametro(QStringLiteral("P3"), FContexto.ambiente());
    if (!RadioButton1->isChecked())
      q.SetParametro(QStringLiteral("P4"), RadioButton2->isChecked() ? QStringLiteral("A") : QStringLiteral("C"));
    if (porEmitente) q.SetParametro(QStringLiteral("P5"), dados.QEmitente.Texto("Cnpj"));
    q.Abrir();
    Preencher(Grade, q, {"Status", "Data", "Cliente", "NNota", "Valor", "EmitidoPor", "chaveAcesso", "cnpj", "Ambiente"});
    for (int linha = 0; linha < Grade->rowCount(); ++linha) {
      // Preencher created every cell, so item() is not null here. Rows with status "C" get red
      // text, and odd rows take the palette's button colour, giving alternating stripes.
      const bool cancelada = Grade->item(linha, 0)->text() == QLatin1String("C");
      const QColor fundo = linha % 2 == 1 ? palette().color(QPalette::Button) : QColor(Qt::white);
      for (int c = 0; c < Grade->columnCount(); ++c) {
        if (cancelada) Grade->item(linha, c)->setForeground(QColor(Qt::red));
        Grade->item(linha, c)->setBackground(fundo);
      }
    }
    // After an empty result, focus returns to the recipient box so the user can change the filter.
    if (q.Vazia()) {
      Edit1->setFocus();
    } else {
      Grade->setFocus();
    }
  });
}

void TFControleNfe::Imprimir() {
  // Printing needs the rows of an earlier search; with none, the user is asked to search first.
  if (Grade->rowCount() == 0) Informacao(QStringLiteral("Necessário realizar pesquisa"));
}

// ---- Screens that cannot be created ----------------------------------------------------------

namespace {

// Each screen gets its own component, set to the Capicom crypto and XML-signing libraries and the
// Indy HTTP library, rather than the shared component of TContextoFiscal.
std::unique_ptr<TVIZuNFe> ComponenteCapicom() {
  auto nfe = std::make_unique<TVIZuNFe>();
  nfe->Configuracoes().Geral().SetSSLCryptLib(cryCapicom);
  nfe->Configuracoes().Geral().SetSSLHttpLib(httpIndy);
  nfe->Configuracoes().Geral().SetSSLXmlSignLib(xsMsXmlCapicom);
  return nfe;
}

template <class T>
T* Abrir(QWidget* pai, const QString& titulo) {
  // Any std::exception thrown while constructing the screen is shown as a warning naming the
  // screen, and null is returned; callers must check for null before using the result.
  try {
    return new T(pai);
  } catch (const std::exception& e) {
    MensagemDialogo(QStringLiteral("A tela \"%1\" não pode ser aberta nesta instalação.\n%2")
                        .arg(titulo, QString::fromUtf8(e.what())),
                    mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso);
    return nullptr;
  }
}

}  // namespace

TFConsulta::TFConsulta(QWidget* pai) : QWidget(pai), FNfe(ComponenteCapicom()) {
  setWindowTitle(QStringLiteral("CONSULTA "));
}
// The destructor is defaulted here, where TVIZuNFe is a complete type, so the unique_ptr member
// can delete the component.
TFConsulta::~TFConsulta() = default;

TFCartaCorrecao::TFCartaCorrecao(QWidget* pai) : QWidget(pai), FNfe(ComponenteCapicom()) {
  setWindowTitle(QStringLiteral("CC-e (CARTA DE CORREÇÃO)"));
}
TFCartaCorrecao::~TFCartaCorrecao() = default;

// This returns null when the screen could not be built; the warning has already been shown to the
// user.
TFConsulta* AbrirTFConsulta(QWidget* pai) { return Abrir<TFConsulta>(pai, QStringLiteral("CONSULTA")); }
TFCartaCorrecao* AbrirTFCartaCorrecao(QWidget* pai) {
  return Abrir<TFCartaCorrecao>(pai, QStringLiteral("CC-e (CARTA DE CORREÇÃO)"));
}

}  // namespace vizu
