// The series dialog, the DANFE options dialog over its ini file and the
// trade-name dialog over the connection settings file.
#include "app/settings/UConfiguracoes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "app/shell/UCamposTela.h"
#include <QTabWidget>
#include <QVBoxLayout>

#include <fstream>
#include <sstream>

#include "app/data/EVIZuDados.h"
#include "app/data/UDados.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"
#include "foundation/base/VIZuRecursos.h"
#include "foundation/tables/VIZuSocket.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "app/shell/UAvisosComuns.h"

namespace vizu {

namespace {

using comum::RaizOuPadrao;

using comum::Sucesso;

// "S" or "N" only: the printers ignore anything else, so nothing else is
// recorded as if it were a choice.
bool EhOpcaoSN(const QString& valor) { return valor == QLatin1String("S") || valor == QLatin1String("N"); }

}  // namespace

// The file takes the running program's base name, so two executables in one root keep separate
// options. completeBaseName drops only the last suffix: "vizu.exe" gives "vizu.ini" and
// "vizu.beta.exe" gives "vizu.beta.ini".
std::string ArquivoOpcoesDanfe(const std::string& raiz) {
  QString nome = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  // Used only when the executable's path yields no name.
  if (nome.isEmpty()) nome = QStringLiteral("vizu");
  return RaizOuPadrao(raiz) + nome.toStdString() + ".ini";
}

TOpcoesDanfe LerOpcoesDanfe(const std::string& arquivo) {
  // An absent key reads as its default; a key present but empty stays empty
  // (the printers read it as "N").
  TMemIniFile ini;
  // A missing or unreadable file leaves the ini empty, so both keys fall back to their defaults
  // instead of raising an error. Binary mode hands the text over byte for byte.
  std::ifstream f(arquivo, std::ios::binary);
  if (f) {
    std::stringstream texto;
    texto << f.rdbuf();
    ini.SetStrings(LinhasDoTexto(texto.str()));
  }
  TOpcoesDanfe o;
  // These defaults match TOpcoesDanfe's member initialisers: trade name off, taxable unit on.
  o.ImpFantasia = QString::fromStdString(ini.ReadString("DANFE", "ImpFantasia", "N"));
  o.ImpUNTrib = QString::fromStdString(ini.ReadString("DANFE", "ImpUNTrib", "S"));
  return o;
}

// Two separate writes. If the first throws, the second is never tried, and the file keeps both old
// values.
void GravarOpcoesDanfe(const std::string& arquivo, const TOpcoesDanfe& opcoes) {
  GravaIniConexao("DANFE", "ImpUNTrib", opcoes.ImpUNTrib, arquivo);
  GravaIniConexao("DANFE", "ImpFantasia", opcoes.ImpFantasia, arquivo);
}

bool AplicarOpcaoDanfe(const QString& valor, bool atual) {
  // Trimming and upper-casing make " s " count as "S". Example: "x" with atual true stays true,
  // and "" with atual true becomes false.
  const QString v = valor.trimmed().toUpper();
  if (v == QLatin1String("S")) return true;
  if (v.isEmpty() || v == QLatin1String("N")) return false;
  return atual;
}

// ---- Series ----------------------------------------------------------------------------------

TfrmNumeroSerie::TfrmNumeroSerie(TDados& dados, QWidget* dono) : QDialog(dono), FDados(dados) {
  // The two blanks in the title are kept as they stand.
  setWindowTitle(QStringLiteral("Controle de  Série"));
  setWindowFlag(Qt::Tool);
  setModal(true);
  auto* l = new QFormLayout(this);
  edtSerie = new QLineEdit(this);
  edtSerie->setAlignment(Qt::AlignCenter);
  // Every character typed stays: a series read as a whole number ("2.5" is
  // refused naming the field, where a digits-only filter made it 25).
  l->addRow(QStringLiteral("Série"), edtSerie);
  btnConfirma = new QPushButton("Confirma", this);
  l->addRow(btnConfirma);
  connect(btnConfirma, &QPushButton::clicked, this, &TfrmNumeroSerie::btnConfirmaClick);
  new FiltroTeclado(this);
  try {
    // Only the first row returned is shown, but the update below has no condition, so confirming
    // writes the series to every row of the table.
    FDados.QProcessa.SetSQL("Select * from ControleSerieNfe with (noLock)");
    FDados.QProcessa.Abrir();
    // An empty table leaves the field blank, and a later confirmation then refuses the empty
    // value.
    if (!FDados.QProcessa.Vazia()) edtSerie->setText(QString::number(FDados.QProcessa.Inteiro("Serie")));
  } catch (const std::exception&) {
    // An empty field: the confirmation then reports why nothing was stored.
  }
}

void TfrmNumeroSerie::btnConfirmaClick() {
  // The user confirms before the text is parsed.
  if (!MsgConfirma(QStringLiteral("Confirma Alteração Série?"))) return;
  try {
    // The value is read before the transaction starts. A refused value such as "2.5" throws while
    // no transaction is open, so the handler finds nothing to undo.
    const int serie = LerQuantidadeInteiraTela(edtSerie->text(), QStringLiteral("Série"));
    FDados.IniciarTransacao();
    FDados.QProcessa.SetSQL("Update ControleSerieNfe set Serie=:p0");
    FDados.QProcessa.SetParametro(0, serie);
    FDados.QProcessa.Executar();
    FDados.Confirmar();
  } catch (const std::exception& e) {
    // Rollback runs only when the failure came after IniciarTransacao, that is from the update or
    // the commit.
    if (FDados.EmTransacao()) FDados.Desfazer();
    MensagemDialogo(QStringLiteral("Erro ao tentar alterar a Série") + QString::fromUtf8(e.what()), mbOk,
                    QStringLiteral("Atenção"), TTipoDialogo::Erro);
    return;
  }
  // Reached only when the commit returned normally.
  Sucesso();
}

// ---- DANFE options ---------------------------------------------------------------------------

TfrmConfiguracoes::TfrmConfiguracoes(const std::string& raiz, QWidget* dono)
    : QDialog(dono), FArquivo(ArquivoOpcoesDanfe(raiz)) {
  setWindowTitle(QStringLiteral("Configurações"));
  setModal(true);
  auto* l = new QVBoxLayout(this);
  auto* abas = new QTabWidget(this);
  auto* aba = new QWidget;
  abas->addTab(aba, "DANFe");
  auto* f = new QFormLayout(aba);
  // One validator serves both fields. "[SNsn]?" also accepts an empty field, so clearing it is
  // allowed while typing, and lower case is upper-cased on confirm.
  const auto sn = new QRegularExpressionValidator(QRegularExpression("[SNsn]?"), this);
  edtUnTrib = new QLineEdit(aba);
  edtNomeFantasia = new QLineEdit(aba);
  for (QLineEdit* e : {edtUnTrib, edtNomeFantasia}) {
    e->setMaxLength(1);
    e->setValidator(sn);
  }
  f->addRow(QStringLiteral("Imprime Unidade Tributária"), edtUnTrib);
  f->addRow(QStringLiteral("Imprime Nome Fantasia "), edtNomeFantasia);
  l->addWidget(abas);
  btnConfirma = new QPushButton("Confirma", this);
  l->addWidget(btnConfirma);
  connect(btnConfirma, &QPushButton::clicked, this, &TfrmConfiguracoes::btnConfirmaClick);
  new FiltroTeclado(this);
  // The fields start from the file, with defaults where keys are absent.
  LerArquivo();
}

void TfrmConfiguracoes::LerArquivo() {
  const TOpcoesDanfe o = LerOpcoesDanfe(FArquivo);
  edtUnTrib->setText(o.ImpUNTrib);
  edtNomeFantasia->setText(o.ImpFantasia);
}

void TfrmConfiguracoes::btnConfirmaClick() {
  if (!MsgConfirma(QStringLiteral("Confirma os dados?"))) return;
  TOpcoesDanfe o;
  o.ImpUNTrib = edtUnTrib->text().trimmed().toUpper();
  o.ImpFantasia = edtNomeFantasia->text().trimmed().toUpper();
  // An empty field passes the validator but fails here. Re-reading the file then throws away the
  // edit and shows the stored values again.
  if (!EhOpcaoSN(o.ImpUNTrib) || !EhOpcaoSN(o.ImpFantasia)) {
    MsgAtencao(QStringLiteral("Informe S ou N"));
    LerArquivo();
    return;
  }
  try {
    GravarOpcoesDanfe(FArquivo, o);
  } catch (const std::exception& e) {
    MensagemDialogo(QStringLiteral("Erro ao gravar as configurações\r") + QString::fromUtf8(e.what()), mbOk,
                    QStringLiteral("Atenção"), TTipoDialogo::Erro);
  }
  // Runs after a successful write and after a failed one, so the fields always show what the file
  // actually holds.
  LerArquivo();
}

// ---- Trade-name option -----------------------------------------------------------------------

TFConfigurar::TFConfigurar(const std::string& raiz, QWidget* dono)
    : QDialog(dono), FArquivo(RaizOuPadrao(raiz) + "Connection.ini") {
  setWindowTitle(QStringLiteral("Configurações"));
  setModal(true);
  auto* l = new QVBoxLayout(this);
  auto* grupo = new QGroupBox(QStringLiteral("IMPRESSÃO DO DANFE"), this);
  auto* gl = new QVBoxLayout(grupo);
  cbFantasia = new QCheckBox("Nome de Fantasia", grupo);
  gl->addWidget(cbFantasia);
  l->addWidget(grupo);
  btnConfirma = new QPushButton("Confirma", this);
  l->addWidget(btnConfirma);
  connect(btnConfirma, &QPushButton::clicked, this, &TFConfigurar::btnConfirmaClick);
  new FiltroTeclado(this);
  // Only "S" after trim and upper-case checks the box; "s " counts. An absent or empty key is
  // seeded with "N". Any other stored value, such as "X", stays in the file and shows as
  // unchecked.
  const QString valor = LeIniConexao("DANFE", "IMPRIMEFANTASIA", FArquivo).trimmed().toUpper();
  if (valor.isEmpty()) {
    try {
      GravaIniConexao("DANFE", "IMPRIMEFANTASIA", "N", FArquivo);
    } catch (const std::exception&) {
      // Shown unchecked all the same; the confirmation reports a failed write.
    }
  }
  cbFantasia->setChecked(valor == QLatin1String("S"));
}

void TFConfigurar::btnConfirmaClick() {
  if (!MsgConfirma(QStringLiteral("Confirma alterações"))) return;
  try {
    // The checkbox maps strictly to "S" or "N". No other value is ever written from this screen.
    GravaIniConexao("DANFE", "IMPRIMEFANTASIA", cbFantasia->isChecked() ? "S" : "N", FArquivo);
  } catch (const std::exception&) {
    // Every exception gets this same fixed message, whatever its cause.
    MensagemDialogo(QStringLiteral("Windows não deu permissão para gravar na Unidade C:"), mbOk,
                    QStringLiteral("Atenção"), TTipoDialogo::Aviso);
    return;
  }
  Sucesso();
}

}  // namespace vizu
