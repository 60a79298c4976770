// The parameters screen. Each list's item carries its code in front ("1 -
// PRODUÇÃO", "V" of "VISUALIZA", the state before a tab); the code alone is
// what is stored, so the database never depends on truncating the caption.
#include "app/settings/UParametros.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/data/UDados.h"
#include "app/registries/UEmitente.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"
#include "foundation/base/VIZuRecursos.h"

namespace vizu {

// Set by the constructor and cleared by the destructor only while it still points at that
// instance.
TFParametros* FParametros = nullptr;

namespace {

// The leading blank is part of the dialog title.
const QString kInformacao = QStringLiteral(" INFORMAÇÃO");

// The code an item stands for: its characters before the first blank, tab or
// "-" ("1 - PRODUÇÃO" -> "1", "SP\t" -> "SP", "VISUALIZA" -> "V" by width).
QString CodigoDoItem(const QComboBox* lista, int largura) {
  // Index -1, as left by the reset after confirming, gives an empty code rather than the list's
  // text.
  if (lista->currentIndex() < 0) return {};
  // Trim, cut to width, trim again. "SP\t" at width 2 gives "SP", "2 - HOMOLOGAÇÃO(TESTE)" at
  // width 1 gives "2", and the blank last vias item gives "".
  return lista->currentText().trimmed().left(largura).trimmed();
}

}  // namespace

QString TextoPainelAmbiente(const QString& ambiente) {
  // Only the first non-blank character decides. "1" gives "Ambiente :  (1) - PRODUÇÃO"; "2", an
  // empty string or anything else gives TESTE.
  return QStringLiteral("Ambiente :  (") + ambiente +
         (ambiente.trimmed().left(1) == QLatin1String("1") ? QStringLiteral(") - PRODUÇÃO")
                                                            : QStringLiteral(") - TESTE"));
}

TFParametros::TFParametros(TDados& dados, const QString& codigoEmitente, TOpcoesParametros opcoes, QWidget* dono)
    : QWidget(dono), FDados(dados), FCodigoEmitente(codigoEmitente.trimmed().toInt()), FOpcoes(std::move(opcoes)) {
  setAttribute(Qt::WA_DeleteOnClose);
  FParametros = this;
  // Widgets are built at once, but nothing is read from the database until the first show.
  Montar();
  new FiltroTeclado(this);
}

TFParametros::~TFParametros() {
  if (FParametros == this) FParametros = nullptr;
}

std::string TFParametros::Raiz() const {
  if (FOpcoes.raiz.empty()) return PastaRaiz();
  // A trailing slash is added when missing, so "C:/Vizu" becomes "C:/Vizu/". PastaRaiz() is
  // returned as it is.
  return FOpcoes.raiz.back() == '/' ? FOpcoes.raiz : FOpcoes.raiz + "/";
}

void TFParametros::Montar() {
  setWindowTitle(QStringLiteral("Configurações"));
  auto* raiz = new QVBoxLayout(this);
  auto* painel = new QGroupBox(QStringLiteral("INFORMAÇÕES"), this);
  auto* g = new QGridLayout(painel);
  auto campo = [&](QLineEdit*& e, const QString& rotulo, int linha, int coluna) {
    e = new QLineEdit(painel);
    e->setReadOnly(true);
    g->addWidget(new QLabel(rotulo, painel), linha, coluna);
    g->addWidget(e, linha, coluna + 1);
  };
  campo(DBEditUFWeb, "UF WEB SERVICE", 0, 0);
  campo(DBEditAmbiente, "AMBIENTE", 0, 2);
  campo(DBEditVisualiza, QStringLiteral("IMPRESSÃO"), 1, 0);
  campo(DBEditNVias, QStringLiteral("VIAS"), 1, 2);
  CheckCertificado = new QCheckBox("CERTIFICADO", painel);
  CheckCertificado->setEnabled(false);
  DBEditSerieCert = new QLineEdit(painel);
  DBEditSerieCert->setReadOnly(true);
  g->addWidget(CheckCertificado, 2, 0);
  g->addWidget(DBEditSerieCert, 2, 1, 1, 3);
  campo(DBEditLocalXML, QStringLiteral("LOCAL NF-e GERADA "), 3, 0);
  campo(DBEditLocalXMLTeste, QStringLiteral("LOCAL NF-e PARA TESTE(HOMOLOGAÇÃO)"), 4, 0);
  campo(DBEditLocalRave, QStringLiteral("LOCAL COM DANFE"), 5, 0);
  raiz->addWidget(painel);

  auto* opcoes = new QGridLayout;
  raiz->addLayout(opcoes);
  // Each list starts unselected and disabled. Its checkbox enables it; unchecking disables it but
  // keeps the selection.
  auto par = [&](QCheckBox*& caixa, QComboBox*& lista, const QString& texto, const QStringList& itens, int linha) {
    caixa = new QCheckBox(texto, this);
    lista = new QComboBox(this);
    lista->addItems(itens);
    lista->setCurrentIndex(-1);
    lista->setEnabled(false);
    connect(caixa, &QCheckBox::toggled, lista, &QWidget::setEnabled);
    opcoes->addWidget(caixa, linha, 0);
    opcoes->addWidget(lista, linha, 1);
  };
  QStringList estados;
  for (const char* uf : {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                         "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"}) {
    // The tab after each UF is what CodigoDoItem cuts away at width 2.
    estados << QString::fromLatin1(uf) + '\t';
  }
  par(CheckBox1, ComboBox1, "ESTADO(UF) WEB SERVICE", estados, 0);
  par(CheckBox2, ComboBox2, QStringLiteral("AMBIENTE PARA EMISSÃO (*)"),
      {QStringLiteral("1 - PRODUÇÃO"), QStringLiteral("2 - HOMOLOGAÇÃO(TESTE)")}, 1);
  par(CheckBox3, ComboBox3, QStringLiteral("IMPRESSÃO DO DANFE (**)"), {"VISUALIZA", "IMPRIME"}, 2);
  // The blank last item stands for no number of copies, stored as NULL.
  par(CheckBox4, ComboBox4, QStringLiteral("NÚMERO DE VIAS "), {"1", "2", "3", "4", "5", "6", "7", "8", "9", ""}, 3);
  cbFantasia = new QCheckBox("Nome de Fantasia no DANFE", this);
  opcoes->addWidget(cbFantasia, 4, 0);
  raiz->addWidget(new QLabel(QStringLiteral("(*) 1 PRODUÇÃO / 2 HOMOLOGAÇÃO(TESTE)          (**)   IMPRESSÃO DANFE ->>  "
                                            "V= VISUALIZA ANTES IMPRESSÃO /  I=IMPRESSÃO DIRETA"),
                             this));
  SpeedButton1 = new QPushButton("Atualiza", this);
  SpeedButton2 = new QPushButton("Confirma", this);
  SpeedButton2->setToolTip(QStringLiteral("Confirma | parâmetros"));
  connect(SpeedButton1, &QPushButton::clicked, this, &TFParametros::SpeedButton1Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &TFParametros::SpeedButton2Click);
  raiz->addWidget(SpeedButton1);
  raiz->addWidget(SpeedButton2);
}

void TFParametros::showEvent(QShowEvent* evento) {
  QWidget::showEvent(evento);
  // Runs only on the first show; later shows, such as restoring from minimised, neither rewrite
  // the defaults nor re-read the values.
  if (FPreparado) return;
  FPreparado = true;
  PrepararConfigNfe();
  MostrarValores();
}

void TFParametros::PrepararConfigNfe() {
  try {
    FDados.ConsultaConfgNota();
    TConsulta& c = FDados.QConfAmbiente;
    // Defaults are written only when there is no row, or the DANFE report or schema path is blank.
    if (!c.Vazia() && !c.Texto("LocalRave").trimmed().isEmpty() && !c.Texto("LocalSchema").trimmed().isEmpty()) {
      return;
    }
    const QString raiz = QString::fromStdString(Raiz());
    TConsulta uf(FDados, "Select UF from Emitente with (noLock) where Codigo=:P0");
    uf.SetParametro(0, FCodigoEmitente);
    uf.Abrir();
    // Values are in P0 to P4 order. An issuer that is not found stores an empty UF.
    const QVariantList valores = {raiz + "XML_NFeTavro", raiz + "XML_NfeTeste",
                                  uf.Vazia() ? QString() : uf.Texto("UF"),
                                  QDir(raiz + "Report").filePath("DANFeRetrato.fr3"),
                                  QString::fromStdString(PastaSchemasNFePadrao()) + "/"};
    TConsulta q(FDados);
    // Insert when no row exists; otherwise update that row by its Codigo. P5 is set before the
    // loop, and the order of binding does not matter.
    if (c.Vazia()) {
      q.SetSQL("insert into ConfigNfe (LocalArqXML, LocalArqXMLTeste, Web_UF, LocalRave, LocalSchema) "
               "values (:P0, :P1, :P2, :P3, :P4)");
    } else {
      q.SetSQL("update ConfigNfe set LocalArqXML=:P0, LocalArqXMLTeste=:P1, Web_UF=:P2, LocalRave=:P3, "
               "LocalSchema=:P4 where Codigo=:P5");
      q.SetParametro(5, c.Inteiro("Codigo"));
    }
    for (int i = 0; i < 5; ++i) q.SetParametro(i, valores[i]);
    q.Executar();
    // The query is reopened so that MostrarValores sees what was just written.
    FDados.ConsultaConfgNota();
  } catch (const std::exception& e) {
    MensagemDialogo(QStringLiteral("Erro ao tentar gravar as configurações\r") + QString::fromUtf8(e.what()), mbOk,
                    QStringLiteral("Atenção"), TTipoDialogo::Erro);
  }
}

void TFParametros::MostrarValores() {
  try {
    TConsulta q(FDados, "Select * from Emitente with (noLock) where Codigo=:P0");
    q.SetParametro(0, FCodigoEmitente);
    q.Abrir();
    const bool tem = !q.Vazia();
    DBEditUFWeb->setText(tem ? q.Texto("UF_WEB") : QString());
    DBEditAmbiente->setText(tem ? q.Texto("Ambiente") : QString());
    DBEditVisualiza->setText(tem ? q.Texto("VisualizaDANFE") : QString());
    DBEditNVias->setText(tem ? q.Texto("NViasDANFE") : QString());
    // The column name is used exactly as the table spells it.
    DBEditSerieCert->setText(tem ? q.Texto("SerirCert") : QString());
    FDados.ConsultaConfgNota();
    const TConsulta& c = FDados.QConfAmbiente;
    DBEditLocalXML->setText(c.Vazia() ? QString() : c.Texto("LocalArqXML"));
    DBEditLocalXMLTeste->setText(c.Vazia() ? QString() : c.Texto("LocalArqXMLTeste"));
    DBEditLocalRave->setText(c.Vazia() ? QString() : c.Texto("LocalRave"));
  } catch (const std::exception&) {
    // The panel only shows; the next opening reads again.
  }
}

void TFParametros::SpeedButton1Click() {
  // Unlike the first-show defaults, this rewrites only the three paths and the UF, not the schema
  // path, and it needs an existing row.
  if (!MsgConfirma(QStringLiteral("Confirma alteração"))) return;
  try {
    FDados.ConsultaConfgNota();
    if (FDados.QConfAmbiente.Vazia()) throw EVIZuDados("Nenhuma configuração gravada.");
    const QString raiz = QString::fromStdString(Raiz());
    TConsulta uf(FDados, "Select UF from Emitente with (noLock) where Codigo=:P0");
    uf.SetParametro(0, FCodigoEmitente);
    uf.Abrir();
    TConsulta q(FDados,
                "update ConfigNfe set LocalArqXML=:P0, LocalArqXMLTeste=:P1, Web_UF=:P2, LocalRave=:P3 "
                "where Codigo=:P4");
    q.SetParametro(0, raiz + "XML_NFeTavro");
    q.SetParametro(1, raiz + "XML_NfeTeste");
    q.SetParametro(2, uf.Vazia() ? QString() : uf.Texto("UF"));
    q.SetParametro(3, QDir(raiz + "Report").filePath("DANFeRetrato.fr3"));
    q.SetParametro(4, FDados.QConfAmbiente.Inteiro("Codigo"));
    // Exactly one row must change. Zero rows, for example when the row is gone, is reported as an
    // error.
    if (q.Executar() != 1) throw EVIZuDados("Nenhuma configuração alterada.");
    FDados.ConsultaConfgNota();
  } catch (const std::exception& e) {
    MensagemDialogo(QStringLiteral("Erro ao tentar gravar as configurações\r") + QString::fromUtf8(e.what()), mbOk,
                    QStringLiteral("Atenção"), TTipoDialogo::Erro);
    return;
  }
  MostrarValores();
  MensagemDialogo(QStringLiteral("Processo finalizado com sucesso"), mbOk, QStringLiteral("Parabéns"),
                  TTipoDialogo::Informacao);
}

void TFParametros::SpeedButton2Click() {
  // At least one option must be ticked; the trade-name box alone counts.
  if (!CheckBox1->isChecked() && !CheckBox2->isChecked() && !CheckBox3->isChecked() && !CheckBox4->isChecked() &&
      !cbFantasia->isChecked()) {
    MensagemDialogo(QStringLiteral("NECESSÁRIO ESCOLHER OPÇÃO"), mbOk, kInformacao, TTipoDialogo::Aviso);
    return;
  }
  // Declining skips the write but still runs the reset at the end.
  if (MsgConfirma(QStringLiteral("CONFIRMA EMISSÃO"))) {
    QStringList sets;
    QVariantList valores;
    auto poe = [&](const char* coluna, const QVariant& v) {
      // Each placeholder index is the count before appending. With UF and vias ticked this gives
      // "UF_WEB=:P0, NViasDANFE=:P1", and the key becomes P2.
      sets << QString("%1=:P%2").arg(QLatin1StringView(coluna)).arg(sets.size());
      valores << v;
    };
    // Read even when unticked, so it is ready for the environment callback below.
    const QString ambiente = CodigoDoItem(ComboBox2, 1);
    if (CheckBox1->isChecked()) poe("UF_WEB", CodigoDoItem(ComboBox1, 2));
    if (CheckBox2->isChecked()) poe("Ambiente", ambiente);
    if (CheckBox3->isChecked()) poe("VisualizaDANFE", CodigoDoItem(ComboBox3, 1));
    if (CheckBox4->isChecked()) {
      const QString vias = CodigoDoItem(ComboBox4, 1);
      // The blank item stores a NULL integer, not 0.
      poe("NViasDANFE", vias.isEmpty() ? QVariant(QMetaType::fromType<int>()) : QVariant(vias.toInt()));
    }
    bool gravou = true;
    try {
      // Only the trade-name option chosen: the row is still written (with
      // its own values), as the success message says.
      if (sets.isEmpty()) poe("Codigo", FCodigoEmitente);
      TConsulta q(FDados, QString("update Emitente set %1 where Codigo=:P%2").arg(sets.join(", ")).arg(sets.size()));
      for (int i = 0; i < valores.size(); ++i) q.SetParametro(i, valores[i]);
      q.SetParametro(static_cast<int>(valores.size()), FCodigoEmitente);
      // An issuer code that matches no row is reported as an error, and nothing further runs.
      if (q.Executar() != 1) throw EVIZuDados("Emitente não encontrado.");
    } catch (const std::exception& e) {
      gravou = false;
      MensagemDialogo(QStringLiteral("Erro ao tentar alterar os parâmetros\r") + QString::fromUtf8(e.what()), mbOk,
                      QStringLiteral("Atenção"), TTipoDialogo::Erro);
    }
    if (gravou) {
      // The callback fires only when the environment was actually part of this update and one was
      // supplied.
      if (CheckBox2->isChecked() && FOpcoes.aoMudarAmbiente) {
        FOpcoes.aoMudarAmbiente(ambiente, TextoPainelAmbiente(ambiente));
      }
      RelerEmitenteCompartilhado(FDados);
      MensagemDialogo(QStringLiteral("REGISTRO ALTERADO COM SUCESSO"), mbOk, kInformacao, TTipoDialogo::Informacao);
      try {
        // The trade-name option goes to Connection.ini after the database write and its success
        // message, so a failure here only warns and the database change stands.
        GravaIniConexao("DANFE", "IMPRIMEFANTASIA", cbFantasia->isChecked() ? "S" : "N",
                        Raiz() + "Connection.ini");
      } catch (const std::exception&) {
        MensagemDialogo(QStringLiteral("Windows não deu permissão para gravar na Unidade C:"), mbOk,
                        QStringLiteral("Atenção"), TTipoDialogo::Aviso);
      }
      MostrarValores();
    }
  }
  // Runs whether or not the user confirmed or the write succeeded. cbFantasia is not reset and
  // keeps its state.
  for (QComboBox* l : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) {
    l->setCurrentIndex(-1);
    l->setEnabled(false);
  }
  for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) {
    // Signals are blocked while unchecking. The lists were already cleared and disabled above, so
    // the toggled handler has nothing left to do.
    c->blockSignals(true);
    c->setChecked(false);
    c->blockSignals(false);
  }
}

}  // namespace vizu
