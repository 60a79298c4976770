/*
 * Runs the login dialog and the outdated-version notice. The constructor builds the widgets and
 * fills the user list from the shared users query of TDados. Picking a user stores its name in the
 * hidden Edit1 and moves the focus to the password. Confirmar finds the picked user again in that
 * query by code and checks the typed password: it either accepts with that user's code or counts a
 * wrong try, and it rejects once kMaxTentativas is reached. VerificarVersaoAposLogin runs apart
 * from the dialog and shows TFAvisoVersao only when the server check reports an update.
 */
#include "app/shell/UAcesso.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/data/UDados.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"
#include "app/shell/UVerificaVersao.h"
#include "app/data/VIZuSenhas.h"

namespace vizu {

TFAcesso::TFAcesso(TDados& dados, QWidget* pai) : QDialog(pai), FDados(dados) {
  setObjectName(QStringLiteral("TFAcesso"));
  setWindowTitle(QStringLiteral("Sistema Emissor de NF-e"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // The opacity ranges from 0.0 to 1.0, so 190/255 makes the dialog about 75% opaque.
  setWindowOpacity(190.0 / 255.0);
  setStyleSheet(QStringLiteral("QDialog { background: white; }"));

  auto* layout = new QVBoxLayout(this);
  auto* grupo = new QGroupBox(QStringLiteral("Seja bem-vindo  "), this);
  auto* g = new QVBoxLayout(grupo);
  g->addWidget(new QLabel(QStringLiteral("Usuário"), grupo));
  DBL1 = new QComboBox(grupo);
  DBL1->setObjectName(QStringLiteral("DBL1"));
  g->addWidget(DBL1);
  // The chosen user's name, kept for the confirmation; the list above
  // already shows it, so the field is not shown as an unlabelled box.
  Edit1 = new QLineEdit(grupo);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setReadOnly(true);
  Edit1->hide();
  g->addWidget(new QLabel(QStringLiteral("Senha"), grupo));
  Edit2 = new QLineEdit(grupo);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setMaxLength(6);
  Edit2->setEchoMode(QLineEdit::Password);
  g->addWidget(Edit2);
  BitBtn1 = new QPushButton(QStringLiteral("&Confirma"), grupo);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  // Not an auto-default button, so an Enter that reaches the dialog does not click it. An Enter in
  // the password runs Confirmar through returnPressed only, which keeps one Enter to one try.
  BitBtn1->setAutoDefault(false);
  g->addWidget(BitBtn1);
  layout->addWidget(grupo);
  layout->addWidget(new QLabel(QStringLiteral("Identifique-se por favor para utilizar o sistema"), this));
  Image2 = new QToolButton(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setText(QStringLiteral("Sair"));
  // Leaving from here ends the program unasked, so it is for the mouse only:
  // no Enter, Tab or Space run through the form may land on it.
  Image2->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(Image2, 0, Qt::AlignRight);

  // Upper case, no accents, Enter to the next control; Esc does not close it.
  FFiltro = new FiltroTeclado(this, {.escFecha = false, .enterAvanca = true});

  // activated fires only on a pick by the person, not on setCurrentIndex, so AbrirUsuarios
  // restoring the selection does not run EscolherUsuario.
  connect(DBL1, &QComboBox::activated, this, [this](int i) { EscolherUsuario(i); });
  // One Enter in the password logs in, as "Confirma" does.
  EnterNoProprioCampo(Edit2);
  connect(Edit2, &QLineEdit::returnPressed, this, [this] { Confirmar(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { Confirmar(); });
  connect(Image2, &QToolButton::clicked, this, [this] {
    Dialogos().PedirSaida();
    reject();
  });
  // Edit1 is still empty here, so the list opens with no user picked.
  AbrirUsuarios();
}

namespace {
void AbrirListaDeUsuarios(TConsulta& q) {
  // Closed before the SQL is set, so each call reruns the query with fresh rows. Parameter 1 is
  // bound to an empty QString, for users whose situacao is blank.
  q.Fechar();
  q.SetSQL(QStringLiteral("Select * From Usuarios with (noLock) where (situacao is null or situacao=:P0 or "
                          "situacao=:p1)\nORDER BY NOME"));
  q.SetParametro(0, QStringLiteral("0"));
  q.SetParametro(1, QString());
  q.Abrir();
}
}  // namespace

void TFAcesso::AbrirUsuarios() {
  TConsulta& q = FDados.QUsuarios;
  AbrirListaDeUsuarios(q);
  // The name shown before the rebuild is looked up again. When findText does not find it, the
  // index is -1 and no user is picked.
  const QString atual = Edit1->text();
  DBL1->clear();
  // Each line keeps the user's code as item data, and IrParaUsuarioEscolhido locates the row by
  // that code.
  for (q.Primeiro(); !q.Eof(); q.Proximo()) DBL1->addItem(q.Texto("nome"), q.Inteiro("codigo"));
  DBL1->setCurrentIndex(atual.isEmpty() ? -1 : DBL1->findText(atual));
  // Keeps the query's current row on the picked user after the rebuild.
  IrParaUsuarioEscolhido();
}

bool TFAcesso::IrParaUsuarioEscolhido() {
  // The list keeps each user's code: the pick is found by it in the shared
  // users query, which is read again when it no longer holds that user.
  const QVariant codigo = DBL1->currentData();
  if (DBL1->currentIndex() < 0 || !codigo.isValid()) return false;
  TConsulta& q = FDados.QUsuarios;
  // The query is first searched as it stands. Only when the code is not there is the list read
  // again, and it is searched once more.
  if (q.Localizar(QStringLiteral("codigo"), codigo)) return true;
  AbrirListaDeUsuarios(q);
  return q.Localizar(QStringLiteral("codigo"), codigo);
}

void TFAcesso::EscolherUsuario(int indice) {
  // Ignores an index outside the list, such as -1 from an empty list.
  if (indice < 0 || indice >= DBL1->count()) return;
  DBL1->setCurrentIndex(indice);
  IrParaUsuarioEscolhido();
  // Confirmar refuses when Edit1 is empty, so this text is what marks a user as chosen.
  Edit1->setText(DBL1->itemText(indice).toUpper());
  Edit2->setFocus();
}

void TFAcesso::Confirmar() {
  // Once the limit is reached, further calls do nothing, even if some path still calls this.
  if (FTentativas >= kMaxTentativas) return;
  if (Edit1->text().isEmpty() || DBL1->currentIndex() < 0) {
    MsgAtencao(QStringLiteral("USUÁRIO DESCONHECIDO"));
    return;
  }
  TConsulta& q = FDados.QUsuarios;
  if (!IrParaUsuarioEscolhido()) {
    MsgAtencao(QStringLiteral("USUÁRIO DESCONHECIDO"));
    return;
  }
  // The typed text is trimmed and upper-cased, while the stored one is only trimmed: " abc12 " is
  // compared as "ABC12". An empty password counts as a wrong try without reaching ConferirSenha.
  const std::string digitada = Edit2->text().trimmed().toUpper().toStdString();
  const std::string armazenada = q.Texto("senha").trimmed().toStdString();
  if (digitada.empty() || !ConferirSenha(digitada, armazenada)) {
    ++FTentativas;
    Edit2->clear();
    // With kMaxTentativas = 5, tries one to four show only the warning and send the focus back to
    // the list. The fifth disables the button and rejects.
    if (FTentativas >= kMaxTentativas) {
      BitBtn1->setEnabled(false);
      MsgAtencao(QStringLiteral("SENHA NÃO CONFERE\nNúmero máximo de tentativas atingido. O sistema será fechado."));
      Dialogos().PedirSaida();
      reject();
      return;
    }
    MsgAtencao(QStringLiteral("SENHA NÃO CONFERE"));
    DBL1->setFocus();
    return;
  }
  // Read from the row that IrParaUsuarioEscolhido just placed on the picked code.
  FUsuario = q.Inteiro("codigo");
  Edit2->clear();
  accept();
}

void TFAcesso::keyPressEvent(QKeyEvent* evento) {
  // Neither Esc nor the system shortcut leaves the login.
  if (evento->key() == Qt::Key_Escape || evento->key() == Qt::Key_F4) {
    evento->accept();
    return;
  }
  QDialog::keyPressEvent(evento);
}

void TFAcesso::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  // Each time the dialog is shown, the focus starts on the user list.
  DBL1->setFocus();
}

TFAvisoVersao::TFAvisoVersao(QWidget* pai) : QDialog(pai) {
  setObjectName(QStringLiteral("TFAvisoVersao"));
  setWindowTitle(QStringLiteral("Aviso"));
  // CustomizeWindowHint with only a title hint leaves the notice without a close button in its
  // title bar.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Versão desatualizada."), this));
  auto* linha = new QHBoxLayout;
  linha->addWidget(new QLabel(QStringLiteral("Atual :"), this));
  Label4 = new QLabel(this);
  linha->addWidget(Label4);
  linha->addWidget(new QLabel(QStringLiteral(" Disponível :"), this));
  Label5 = new QLabel(this);
  linha->addWidget(Label5);
  layout->addLayout(linha);
  SpeedButton1 = new QPushButton(QStringLiteral("Fechar"), this);
  // Stays disabled until Timer1 fires once, 5000 ms after the constructor starts it.
  SpeedButton1->setEnabled(false);
  layout->addWidget(SpeedButton1);
  Timer1 = new QTimer(this);
  Timer1->setInterval(5000);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, SpeedButton1, [this] { SpeedButton1->setEnabled(true); });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] {
    // The flag is set before accept, so closeEvent and reject now let the dialog end.
    FPodeFechar = true;
    accept();
  });
  Timer1->start();
}

void TFAvisoVersao::keyPressEvent(QKeyEvent* evento) {
  if (evento->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(evento);
}

void TFAvisoVersao::closeEvent(QCloseEvent* evento) {
  // Until the button has been used, a close from the window system is ignored.
  if (FPodeFechar) {
    QDialog::closeEvent(evento);
  } else {
    evento->ignore();
  }
}

void TFAvisoVersao::reject() {
  // Esc and any other reject path do nothing until FPodeFechar is set.
  if (FPodeFechar) QDialog::reject();
}

bool VerificarVersaoAposLogin(const QString& arquivoConfiguracao, QWidget* pai) {
  const QString srv = LeIniConexao(QStringLiteral("INFO"), QStringLiteral("SRV"), arquivoConfiguracao.toStdString());
  // No check when [INFO] SRV is blank or names this computer. The names are compared without case,
  // so "srv01" and "SRV01" match.
  if (srv.trimmed().isEmpty() || NomeComputador().toUpper() == srv.trimmed().toUpper()) return false;
  const TCaminhosAtualizacao caminhos = CaminhosAtualizacao(srv);
  // When no server path comes back or its folder does not exist, there is nothing to check.
  if (caminhos.servidor.isEmpty() || !QDir(QFileInfo(caminhos.servidor).absolutePath()).exists()) return false;
  // A server folder without the program: nothing to compare, so no check.
  if (!QFileInfo::exists(caminhos.servidor)) return false;
  // The callback gets the local and the server version, and it returns only after the notice is
  // closed.
  const auto r = VerificarAtualizacao(caminhos, [pai](const QString& local, const QString& servidor) {
    TFAvisoVersao aviso(pai);
    aviso.Label4->setText(local);
    aviso.Label5->setText(servidor);
    ExecutarModal(aviso);
  });
  // Only the Atualizar result makes the caller end the program.
  if (r != TResultadoAtualizacao::Atualizar) return false;
  Dialogos().PedirSaida();
  return true;
}

}  // namespace vizu
