// The mail-account settings file and screen. The file keeps the data-packet
// form (field definitions, then one ROW element per account) so it stays
// readable by the older program; it is read and written with Qt's XML
// stream classes, which expand no external entity.
#include "app/settings/UFConfiguraEmail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <stdexcept>

#include "app/shell/UCamposTela.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"
#include "foundation/base/VIZuRecursos.h"
#include "webservices/security/VIZuDFeSegredos.h"
#include "app/shell/UAvisosComuns.h"

namespace vizu {

// Points at the live screen. The constructor sets it, and the destructor clears it only while it
// still points at that instance, so closing an older instance cannot clear a newer one.
TFConfiguraEmail* FConfiguraEmail = nullptr;

namespace {

using comum::RaizOuPadrao;

// One ROW as read. The senha attribute exists only in the older form and is never written back.
struct TLinhaArquivo {
  TContaEmail conta;
  QString senha;  // the older form's "@#" + password
};

std::vector<TLinhaArquivo> LerLinhas(const std::string& arquivo) {
  std::vector<TLinhaArquivo> linhas;
  QFile f(QString::fromStdString(arquivo));
  // A missing file is no error and yields no rows. A file that exists but cannot be opened throws
  // Qt's error text.
  if (!f.exists()) return linhas;
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(f.errorString().toStdString());
  QXmlStreamReader xml(&f);
  bool pacote = false;
  // Every start element at any depth is visited. ROW elements are taken wherever they sit, and a
  // missing attribute reads as an empty string.
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("DATAPACKET")) {
      pacote = true;
    } else if (xml.name() == QLatin1String("ROW")) {
      const QXmlStreamAttributes a = xml.attributes();
      linhas.push_back({{a.value("email").toString(), a.value("porta").toString(), a.value("Host").toString()},
                        a.value("senha").toString()});
    }
  }
  // A parse error, or a well-formed file with no DATAPACKET, throws. Rows already read are dropped
  // with it, so the caller gets either all rows or none.
  if (xml.hasError() || !pacote) {
    throw std::runtime_error("Arquivo de configuração de e-mail inválido: " + arquivo +
                             (xml.hasError() ? " (" + xml.errorString().toStdString() + ")" : std::string()));
  }
  return linhas;
}

}  // namespace

std::string ArquivoConfEmail(const std::string& raiz) {
  // The subfolder is fixed and sits under the root returned by RaizOuPadrao.
  return RaizOuPadrao(raiz) + "Lumeno Systems/NF-eTavro_310/confemail.xml";
}

std::string NomeSegredoEmail(const QString& email) {
  return "email.smtp.senha." + email.trimmed().toLower().toStdString();
}

std::vector<TContaEmail> LerConfEmail(const std::string& arquivo, const std::string& arquivoSegredos) {
  const std::vector<TLinhaArquivo> linhas = LerLinhas(arquivo);
  std::vector<TContaEmail> contas;
  bool migrar = false;
  for (const TLinhaArquivo& l : linhas) {
    contas.push_back(l.conta);
    // Rows of the new form, with no password, pass straight through.
    if (l.senha.isEmpty()) continue;
    QString senha = l.senha;
    // The "@#" prefix is removed when present, and the rest is trimmed: "@#abc " is stored as
    // "abc". A value without the prefix is kept whole apart from trimming.
    if (senha.startsWith(QLatin1String("@#"))) senha = senha.mid(2);
    // Each password is stored before the file is touched. If a later store throws, the file stays
    // in the older form, while secrets already stored remain in the store.
    TCofreSegredos(arquivoSegredos.empty() ? ArquivoDeSegredosPadrao() : arquivoSegredos)
        .Gravar(NomeSegredoEmail(l.conta.email), senha.trimmed().toStdString());
    migrar = true;
  }
  // Only once every password is safe is the old form dropped from the file.
  if (migrar) GravarConfEmail(arquivo, contas);
  return contas;
}

void GravarConfEmail(const std::string& arquivo, const std::vector<TContaEmail>& contas) {
  const QString nome = QString::fromStdString(arquivo);
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(QFileInfo(nome).absolutePath())) throw std::runtime_error("Pasta não criada: " + arquivo);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
  // leaves the previous file intact.
  QSaveFile f(nome);
  if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error(f.errorString().toStdString());
  QXmlStreamWriter xml(&f);
  xml.writeStartDocument("1.0", true);
  xml.writeStartElement("DATAPACKET");
  xml.writeAttribute("Version", "2.0");
  xml.writeStartElement("METADATA");
  xml.writeStartElement("FIELDS");
  // senha stays declared among the fields so an older reader sees the same layout, even though no
  // row carries it.
  for (const auto& [campo, largura] : {std::pair{"email", "120"}, std::pair{"porta", "4"}, std::pair{"senha", "30"},
                                       std::pair{"Host", "120"}}) {
    xml.writeEmptyElement("FIELD");
    xml.writeAttribute("attrname", campo);
    xml.writeAttribute("fieldtype", "string");
    xml.writeAttribute("WIDTH", largura);
  }
  xml.writeEndElement();  // FIELDS
  xml.writeEmptyElement("PARAMS");
  xml.writeEndElement();  // METADATA
  xml.writeStartElement("ROWDATA");
  for (const TContaEmail& c : contas) {
    xml.writeEmptyElement("ROW");
    xml.writeAttribute("email", c.email);
    xml.writeAttribute("porta", c.porta);
    xml.writeAttribute("Host", c.Host);
  }
  xml.writeEndElement();  // ROWDATA
  xml.writeEndElement();  // DATAPACKET
  xml.writeEndDocument();
  // On a writer error commit is skipped, and the uncommitted QSaveFile is discarded when it goes
  // out of scope.
  if (xml.hasError() || !f.commit()) throw std::runtime_error("Não foi possível gravar " + arquivo);
}

// ---- The screen -----------------------------------------------------------------------------

TFConfiguraEmail::TFConfiguraEmail(TOpcoesEmail opcoes, QWidget* dono)
    : QWidget(dono),
      FOpcoes(std::move(opcoes)),
      FArquivo(ArquivoConfEmail(FOpcoes.raiz)),
      FSegredos(FOpcoes.arquivoSegredos.empty() ? ArquivoDeSegredosPadrao() : FOpcoes.arquivoSegredos) {
  // Closing deletes the widget, which runs the destructor and clears FConfiguraEmail.
  setAttribute(Qt::WA_DeleteOnClose);
  // A second instance takes over the pointer.
  FConfiguraEmail = this;
  setWindowTitle(QStringLiteral("Configurações de e-mail"));
  resize(910, 535);
  auto* l = new QVBoxLayout(this);
  auto campo = [&](QLineEdit*& e, const QString& rotulo) {
    e = new QLineEdit(this);
    l->addWidget(new QLabel(rotulo, this));
    l->addWidget(e);
  };
  campo(Edit1, "Conta de e-mail");
  campo(Edit2, "Senha do e-mail");
  campo(Edit3, "Porta");
  campo(Edit4, "Host");
  Edit1->setMaxLength(120);
  // The address, password and host are exempted from the keyboard filter; the port stays under it.
  IsentarDoFiltroTeclado(Edit1);
  IsentarDoFiltroTeclado(Edit2);
  IsentarDoFiltroTeclado(Edit4);
  // textEdited fires only on user typing, not on setText, so this cannot call itself. The cursor
  // is put back because setText moves it to the end.
  connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& t) {
    const int pos = Edit1->cursorPosition();
    Edit1->setText(t.toLower());
    Edit1->setCursorPosition(pos);
  });
  Edit2->setEchoMode(QLineEdit::Password);
  // The port keeps every character typed and is read as a whole number when
  // confirmed ("2.5" refused naming the field, never made 25); the limit
  // binds typing, not a port read from the settings file.
  LimitarDigitacao(Edit3, 4);
  Edit4->setMaxLength(120);
  // Grid rows are filled in FContas order, so a grid row index is also the vector index used by
  // confirm and delete.
  DBGrid1 = new QTableWidget(0, 3, this);
  DBGrid1->setHorizontalHeaderLabels({"email", "porta", "Host"});
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  l->addWidget(DBGrid1);
  auto* botoes = new QHBoxLayout;
  l->addLayout(botoes);
  auto botao = [&](QPushButton*& b, const QString& texto, const QString& dica, void (TFConfiguraEmail::*f)()) {
    b = new QPushButton(texto, this);
    b->setToolTip(dica);
    // A null handler leaves the button unconnected. Sair is wired to close separately below.
    if (f != nullptr) connect(b, &QPushButton::clicked, this, f);
    botoes->addWidget(b);
  };
  botao(BitBtn1, "Novo", "Novo lançamento ||0", &TFConfiguraEmail::BitBtn1Click);
  botao(BitBtn2, "Cancela", QStringLiteral("Cancela |digitação|0"), &TFConfiguraEmail::BitBtn2Click);
  botao(BitBtn3, "Confirma", QStringLiteral("Confirma | Lançamento | 0"), &TFConfiguraEmail::BitBtn3Click);
  botao(BitBtn5, "Exclui", "Exclui | Registro |0", &TFConfiguraEmail::BitBtn5Click);
  botao(BitBtn6, "Sair", "Sair ||0", nullptr);
  connect(BitBtn6, &QPushButton::clicked, this, &QWidget::close);
  new FiltroTeclado(this, {true, false});
  try {
    // If reading fails, FContas stays empty and the screen stays usable. The next save then writes
    // only the accounts entered here.
    FContas = LerConfEmail(FArquivo, FSegredos);
  } catch (const std::exception& e) {
    MensagemDialogo(QString::fromUtf8(e.what()), mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso);
  }
  MostrarGrade();
}

TFConfiguraEmail::~TFConfiguraEmail() {
  if (FConfiguraEmail == this) FConfiguraEmail = nullptr;
}

void TFConfiguraEmail::MostrarGrade() {
  // The grid is rebuilt from scratch each time. Row 0 is selected, so an edit goes to the first
  // account unless another row is picked.
  DBGrid1->setRowCount(0);
  for (const TContaEmail& c : FContas) {
    const int r = DBGrid1->rowCount();
    DBGrid1->insertRow(r);
    DBGrid1->setItem(r, 0, new QTableWidgetItem(c.email));
    DBGrid1->setItem(r, 1, new QTableWidgetItem(c.porta));
    DBGrid1->setItem(r, 2, new QTableWidgetItem(c.Host));
  }
  if (!FContas.empty()) DBGrid1->setCurrentCell(0, 0);
}

void TFConfiguraEmail::BitBtn1Click() {
  // Insert mode makes the next confirm append a new account even while a row is selected.
  FInserindo = true;
  for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4}) e->clear();
  Edit1->setFocus();
}

void TFConfiguraEmail::BitBtn2Click() {
  // Only the fields and the mode are reset; FContas is left as it is.
  FInserindo = false;
  for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4}) e->clear();
}

// Returns false when the write fails. The in-memory list keeps its change, but the grid is not
// refreshed.
bool TFConfiguraEmail::Salvar() {
  try {
    GravarConfEmail(FArquivo, FContas);
  } catch (const std::exception& e) {
    MensagemDialogo(QString::fromUtf8(e.what()), mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso);
    return false;
  }
  MostrarGrade();
  return true;
}

void TFConfiguraEmail::BitBtn3Click() {
  // The check is on raw text, so a field of blanks counts as filled. It is trimmed only when the
  // account is built.
  if (Edit1->text().isEmpty() || Edit2->text().isEmpty() || Edit3->text().isEmpty() || Edit4->text().isEmpty()) {
    MensagemDialogo(QStringLiteral("Todos os campos são obrigatórios"), mbOk, QStringLiteral("Atenção"),
                    TTipoDialogo::Aviso);
    return;
  }
  const auto avisar = [](const QString& m) {
    MensagemDialogo(m, mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso);
  };
  // The port is validated before the confirmation, so the parse below only sees accepted text.
  if (!ValorAceito(Edit3, QStringLiteral("Porta"), avisar, LerQuantidadeInteiraTela)) return;
  if (!MsgConfirma(QStringLiteral("Confirma inclusão"))) return;
  // Reformatting through QString::number normalises the port: "0025" is stored as "25".
  const QString porta = QString::number(LerQuantidadeInteiraTela(Edit3->text(), QStringLiteral("Porta")));
  const TContaEmail conta{Edit1->text().trimmed(), porta, Edit4->text().trimmed()};
  try {
    // The password is stored first. If that fails, the method returns with the list and the file
    // unchanged.
    TCofreSegredos(FSegredos).Gravar(NomeSegredoEmail(conta.email), Edit2->text().trimmed().toStdString());
  } catch (const std::exception& e) {
    MensagemDialogo(QString::fromUtf8(e.what()), mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso);
    return;
  }
  const int atual = DBGrid1->currentRow();
  // Appends when inserting, when no row is selected or when the selection is out of range;
  // otherwise the selected account is replaced. Replacing it with a different address leaves the
  // old address's secret in the store.
  if (FInserindo || atual < 0 || atual >= static_cast<int>(FContas.size())) {
    FContas.push_back(conta);
  } else {
    FContas[static_cast<std::size_t>(atual)] = conta;
  }
  FInserindo = false;
  // Only the password field is cleared; the other fields keep what was typed.
  Edit2->clear();
  // The result is ignored here; on failure Salvar has already shown the message.
  Salvar();
}

void TFConfiguraEmail::BitBtn5Click() {
  const int atual = DBGrid1->currentRow();
  // Nothing happens without a valid selection.
  if (atual < 0 || atual >= static_cast<int>(FContas.size())) return;
  if (!MsgConfirma(QStringLiteral("Confirma exclusão"))) return;
  // The address is copied before erase, because the element it belongs to is removed.
  const QString email = FContas[static_cast<std::size_t>(atual)].email;
  FContas.erase(FContas.begin() + atual);
  // The secret is emptied only after the file no longer lists the account. If the save fails, the
  // secret stays, while the in-memory list already lacks the row.
  if (Salvar()) {
    try {
      TCofreSegredos(FSegredos).Gravar(NomeSegredoEmail(email), "");
    } catch (const std::exception&) {
      // The account is gone from the file; a stale secret is harmless.
    }
  }
}

}  // namespace vizu
