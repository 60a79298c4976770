// The XML e-mail screen. The files are listed from <XML root>/<CNPJ>/NFe/
// <yyyymm> (where the program saves them), and the mail goes to the
// customer's address as it is in the database at the time of the send; the
// password comes from the secrets store and only ever travels over TLS.
#include "app/fiscal/UFEnviaXml.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/data/UDados.h"
#include "app/shell/UCamposTela.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "foundation/base/VIZuRecursos.h"
#include "webservices/security/VIZuDFeSegredos.h"
#include "webservices/mail/VIZuMail.h"
#include "app/shell/UAvisosComuns.h"

namespace vizu {

// Points at the open e-mail screen. The constructor sets it and the destructor clears it only
// while it still points at that instance, so a newer screen's pointer survives an older one
// closing.
TFEnviaXml* FEnviaXml = nullptr;

namespace {


using comum::Aviso;

// Builds Label5's text: the month's name from NomeMes with the four-digit year appended directly,
// with no separator between them.
QString PalavraDoMes(const QDate& data) { return NomeMes(data) + QString::number(data.year()); }

}  // namespace

// codigoEmitente is trimmed and read with toInt, so text that is not a number becomes issuer code
// 0. That code is then bound in both issuer queries.
TFEnviaXml::TFEnviaXml(TDados& dados, const QString& codigoEmitente, const QString& ambiente, TOpcoesEmail opcoes,
                       const QDate& hoje, QWidget* dono)
    : QWidget(dono),
      FDados(dados),
      FCodigoEmitente(codigoEmitente.trimmed().toInt()),
      FAmbiente(ambiente.trimmed()),
      FOpcoes(std::move(opcoes)) {
  // Closing the window deletes it, which runs the destructor that clears FEnviaXml.
  setAttribute(Qt::WA_DeleteOnClose);
  FEnviaXml = this;
  setWindowTitle(QStringLiteral("Envia XML por e-mail"));
  resize(910, 535);
  auto* raiz = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  raiz->addWidget(PageControl1);

  TabCadastro = new QWidget;
  PageControl1->addTab(TabCadastro, "Cadastro");
  auto* cad = new QVBoxLayout(TabCadastro);
  lblCliente = new QLabel(TabCadastro);
  lblEmail = new QLabel(TabCadastro);
  cad->addWidget(lblCliente);
  cad->addWidget(lblEmail);
  cad->addWidget(new QLabel(QStringLiteral("Selecione o mês e ano"), TabCadastro));
  auto* linha = new QHBoxLayout;
  // The picker shows only month and year, but it still holds a full date. RetornaPastaXml reads
  // only its yyyyMM part.
  DateTimePicker1 = new QDateEdit(hoje, TabCadastro);
  DateTimePicker1->setDisplayFormat("MM/yyyy");
  btnPesquisa = new QPushButton("Pesquisa", TabCadastro);
  linha->addWidget(DateTimePicker1);
  linha->addWidget(btnPesquisa);
  cad->addLayout(linha);
  StringGrid1 = new QTableWidget(0, 2, TabCadastro);
  StringGrid1->setHorizontalHeaderLabels({"CHAVE DE ACESSO", QStringLiteral("NÚMERO NF-E")});
  StringGrid1->setColumnWidth(0, 450);
  StringGrid1->setColumnWidth(1, 200);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  cad->addWidget(StringGrid1);
  // Label5 and Label1 are never laid out and stay hidden. Label5 follows the picker through the
  // dateChanged connection below. Label1 holds the full file name that BitBtn1Click attaches.
  Label5 = new QLabel(PalavraDoMes(hoje), TabCadastro);
  Label5->hide();
  Label1 = new QLabel(TabCadastro);
  Label1->hide();
  BitBtn1 = new QPushButton("Enviar", TabCadastro);
  BitBtn1->setToolTip("Enviar e-mail ||0");
  cad->addWidget(BitBtn1);

  TabConsultas = new QWidget;
  PageControl1->addTab(TabConsultas, "Consultas");
  auto* con = new QVBoxLayout(TabConsultas);
  auto* busca = new QHBoxLayout;
  edtNome = new QLineEdit(TabConsultas);
  btnBusca = new QPushButton("Pesquisa", TabConsultas);
  busca->addWidget(edtNome);
  busca->addWidget(btnBusca);
  con->addLayout(busca);
  DBGrid1 = new QTableWidget(0, 3, TabConsultas);
  DBGrid1->setHorizontalHeaderLabels({"codigo", "nome", "email"});
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  con->addWidget(DBGrid1);

  connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this](const QDate& d) { Label5->setText(PalavraDoMes(d)); });
  connect(btnPesquisa, &QPushButton::clicked, this, &TFEnviaXml::btnPesquisaClick);
  connect(btnBusca, &QPushButton::clicked, this, &TFEnviaXml::btnBuscaClick);
  // Lets eventFilter see the customer grid's key presses so that Enter picks a customer, the same
  // as a double click.
  DBGrid1->installEventFilter(this);
  connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1Escolher(); });
  connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int r, int) { StringGrid1Escolher(r); });
  connect(BitBtn1, &QPushButton::clicked, this, &TFEnviaXml::BitBtn1Click);
  new FiltroTeclado(this, {true, false});
  PageControl1->setCurrentWidget(TabCadastro);
}

TFEnviaXml::~TFEnviaXml() {
  if (FEnviaXml == this) FEnviaXml = nullptr;
}

bool TFEnviaXml::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == DBGrid1 && evento->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent*>(evento)->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
      DBGrid1Escolher();
      // Returning true consumes the key, so the grid does not also handle it.
      return true;
    }
  }
  return QWidget::eventFilter(objeto, evento);
}

void TFEnviaXml::btnBuscaClick() {
  // The typed text is wrapped in % on both sides, so it matches anywhere in the name. An empty box
  // lists every customer.
  TConsulta q(FDados, "select  codigo,nome,email from clientes with (noLock) where nome like :P0");
  q.SetParametro(0, "%" + edtNome->text() + "%");
  q.Abrir();
  // FPesquisa is rebuilt in the same order as the grid rows, so DBGrid1Escolher can index it with
  // the grid's current row.
  FPesquisa.clear();
  DBGrid1->setRowCount(0);
  for (q.Primeiro(); !q.Eof(); q.Proximo()) {
    FPesquisa.push_back({q.Inteiro("codigo"), q.Texto("nome"), q.Texto("email")});
    const int r = DBGrid1->rowCount();
    DBGrid1->insertRow(r);
    DBGrid1->setItem(r, 0, new QTableWidgetItem(q.Texto("codigo")));
    DBGrid1->setItem(r, 1, new QTableWidgetItem(q.Texto("nome")));
    DBGrid1->setItem(r, 2, new QTableWidgetItem(q.Texto("email")));
  }
  // Makes the first row current so Enter can pick it without clicking first.
  if (DBGrid1->rowCount() > 0) DBGrid1->setCurrentCell(0, 0);
}

void TFEnviaXml::DBGrid1Escolher() {
  const int r = DBGrid1->currentRow();
  if (r < 0 || r >= static_cast<int>(FPesquisa.size())) return;
  // Works on a copy, which becomes FCliente only after any missing address has been captured and
  // stored.
  TCliente c = FPesquisa[static_cast<std::size_t>(r)];
  if (c.email.trimmed().isEmpty()) {
    if (!MsgConfirma(QStringLiteral("Email não cadastrado. Deseja Cadastrar"))) return;
    QString email;
    // Asked until an address is given; giving up ends the capture.
    while (email.isEmpty()) {
      const QString t = Dialogos().PedirTexto("NF-eTavro", "Favor informe o email");
      if (t.isNull() || t.isEmpty()) return;
      email = t.trimmed();
    }
    if (!MsgConfirma(QStringLiteral("confirma o email"))) return;
    // Stored as given, or refused with a word: never a shorter address.
    if (const QString m = MensagemTextoLongo(QStringLiteral("email"), email, LarguraDaColuna(u"Clientes", u"email"));
        !m.isEmpty()) {
      Aviso(m);
      return;
    }
    try {
      // The new address is written straight to the customer's row. If that fails, the message is
      // shown and nothing on the screen changes.
      TConsulta u(FDados, "update clientes set email=:P0 where codigo=:P1");
      u.SetParametro(0, email);
      u.SetParametro(1, c.codigo);
      u.Executar();
    } catch (const std::exception& e) {
      Aviso(QString::fromUtf8(e.what()));
      return;
    }
    c.email = email;
    // Updates both the copy and the search list, so choosing the same row again does not ask for
    // the address a second time.
    FPesquisa[static_cast<std::size_t>(r)].email = email;
  }
  FCliente = c;
  lblCliente->setText(c.nome);
  lblEmail->setText(c.email);
  PageControl1->setCurrentWidget(TabCadastro);
}

void TFEnviaXml::btnPesquisaClick() {
  // Month search needs a chosen customer first. FCliente.codigo stays 0 until DBGrid1Escolher
  // succeeds.
  if (FCliente.codigo == 0) {
    Aviso(QStringLiteral("Necessário selecionar cliente"));
    return;
  }
  // The shared issuer query holds the selected issuer (its CNPJ names the folder).
  FDados.QEmitente.SetSQL("Select * from emitente with (noLock) where codigo=:P0");
  FDados.QEmitente.SetParametro(0, FCodigoEmitente);
  FDados.QEmitente.Abrir();
  // The folder depends on the issuer row just opened (its Cnpj), on the ambiente, and on the
  // picker's month.
  const QString pasta = RetornaPastaXml(FDados, FAmbiente, DateTimePicker1->date());
  if (!QDir(pasta).exists()) {
    MensagemDialogo(QStringLiteral("SEM MOVIMENTO"), mbOk, QStringLiteral(" INFORMAÇÃO"), TTipoDialogo::Informacao);
    return;
  }
  // FPasta changes only when the folder exists. Label1 is cleared so that a file chosen in an
  // earlier month is not attached from the new folder.
  FPasta = pasta;
  Label1->clear();
  // "*.xml" matches any case of the extension.
  const QStringList arquivos = QDir(pasta, "*.xml", QDir::Name, QDir::Files).entryList();
  StringGrid1->setRowCount(0);
  for (const QString& a : arquivos) {
    const int r = StringGrid1->rowCount();
    StringGrid1->insertRow(r);
    // The first 44 characters of the file name, the length of an access key, are shown. The full
    // file name rides in UserRole for StringGrid1Escolher.
    auto* chave = new QTableWidgetItem(a.left(44));
    chave->setData(Qt::UserRole, a);
    StringGrid1->setItem(r, 0, chave);
    // Characters 26 to 34 of the name. In a 44-character access key, those are the nine digits of
    // the note number.
    StringGrid1->setItem(r, 1, new QTableWidgetItem(a.mid(25, 9)));
  }
}

void TFEnviaXml::StringGrid1Escolher(int linha) {
  // A negative row, an empty cell, or a row past the grid all end in the same warning, and Label1
  // keeps its previous file.
  QTableWidgetItem* item = linha >= 0 ? StringGrid1->item(linha, 0) : nullptr;
  if (item == nullptr || item->text().isEmpty()) {
    MsgAtencao(QStringLiteral("Clique sobre o número da NF-e"));
    return;
  }
  Label1->setText(item->data(Qt::UserRole).toString());
}

void TFEnviaXml::BitBtn1Click() {
  // Before anything else, the send needs the e-mail configuration file under the options' root and
  // a chosen customer.
  const std::string arquivoConf = ArquivoConfEmail(FOpcoes.raiz);
  if (!QFile::exists(QString::fromStdString(arquivoConf))) {
    Aviso(QStringLiteral("Arquivo de configuração ausente. Clique em Cadastro opção parâmetros de email"));
    return;
  }
  if (FCliente.codigo == 0) {
    Aviso(QStringLiteral("Necessário selecionar cliente"));
    return;
  }
  try {
    const std::string segredos =
        FOpcoes.arquivoSegredos.empty() ? ArquivoDeSegredosPadrao() : FOpcoes.arquivoSegredos;
    // Only the first account read from the configuration is used. An empty list is thrown below
    // and reported by the catch.
    const std::vector<TContaEmail> contas = LerConfEmail(arquivoConf, segredos);
    if (contas.empty()) throw EVIZuMailException("Nenhuma conta de e-mail cadastrada");
    const TContaEmail& conta = contas.front();
    // The address as it is now (it may have been captured on this screen).
    TConsulta cli(FDados, "select email from clientes with (noLock) where codigo=:P0");
    cli.SetParametro(0, FCliente.codigo);
    cli.Abrir();
    // The customer's address is read again at send time. If the row has gone, the address
    // remembered at selection is used.
    const QString destino = cli.Vazia() ? FCliente.email : cli.Texto("email").trimmed();
    TConsulta emi(FDados, "Select Fantasia from emitente with (noLock) where codigo=:P0");
    emi.SetParametro(0, FCodigoEmitente);
    emi.Abrir();

    TVIZuMail mail;
    mail.From = conta.email.toStdString();
    // Without an issuer row the sender name is left empty, and the account's own address still
    // goes out as From.
    mail.FromName = emi.Vazia() ? std::string() : emi.Texto("Fantasia").toStdString();
    mail.Host = conta.Host.toStdString();
    mail.Username = conta.email.toStdString();
    // The password is looked up in the secrets store under a name derived from the account's
    // address, then trimmed.
    mail.Password = QString::fromStdString(TCofreSegredos(segredos).Ler(NomeSegredoEmail(conta.email)))
                        .trimmed()
                        .toStdString();
    mail.Port = conta.porta.toStdString();
    // The login never travels in the clear: implicit TLS on 465, STARTTLS otherwise.
    mail.SetSSL = conta.porta == QLatin1String("465");
    mail.SetTLS = !mail.SetSSL;
    const std::string raiz = FOpcoes.raiz.empty() ? PastaRaiz() : FOpcoes.raiz;
    // Connection.ini is read from the root folder, with a slash added when the root lacks one. An
    // empty CAFILE value is passed through as empty.
    mail.CAFile = LeIniConexao("EMAIL", "CAFILE", (raiz.back() == '/' ? raiz : raiz + "/") + "Connection.ini")
                      .trimmed()
                      .toStdString();
    mail.SetAttempts(3);
    mail.AddAddress(destino.toStdString(), "");
    mail.Subject = "Arquivo Nota fiscal Eletrônica";
    mail.IsHTML = false;
    mail.ReadingConfirmation = false;
    mail.AltBody = {"Anexo arquivo XML. Ficamos à disposição " + conta.email.toStdString()};
    // The attachment path is FPasta plus Label1's file name. Both come from the last month search
    // and the file clicked after it.
    mail.AddAttachment((FPasta + Label1->text()).toStdString(), "Nfe", adInline);
    mail.Send();
  } catch (const std::exception& e) {
    // Any exception, from reading the configuration or the secret through to sending, ends here
    // with its text. The success message is then skipped.
    Aviso(QStringLiteral("Erro ao tentar enviar e-mail. \rMotivo :") + QString::fromUtf8(e.what()) + "\r" +
          QStringLiteral("Verifique se cliente tem e-mail cadastrado e documento anexo"));
    return;
  }
  MsgAtencao(QStringLiteral("Operação finalizada"));
}

}  // namespace vizu
