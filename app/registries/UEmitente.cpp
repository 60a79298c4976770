// The issuer screen and its two look-ups. The screen keeps the row on screen
// itself and writes it with bound statements; after any change the program
// is told to re-read the selected issuer instead of being ended.
#include "app/registries/UEmitente.h"

#include "app/registries/UDocumentoCadastro.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "app/data/UDados.h"
#include "app/shell/UCamposTela.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"
#include "foundation/base/VIZuRecursos.h"
#include "foundation/tables/VIZuSocket.h"

namespace vizu {

// Points at the screen while it is open. The constructor sets it, and the destructor clears it
// only while it still points at that instance, so destroying an older screen never clears a newer
// one's pointer.
TFEmitente* FEmitente = nullptr;

namespace {

const QString kInformacao = QStringLiteral(" INFORMAÇÃO");

// Informa is also handed to TextosCabem as its reporter when a save is checked, so it keeps the
// shape of a free function taking one QString.
void Informa(const QString& texto) { MensagemDialogo(texto, mbOk, kInformacao, TTipoDialogo::Informacao); }
void Atencao(const QString& texto) { MensagemDialogo(texto, mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso); }

QString SemBarraFinal(QString url) {
  while (url.endsWith('/')) url.chop(1);
  return url;
}

// One GET; the reply body parsed as one JSON object.
nlohmann::json ObterObjetoJSON(const std::string& url, int tempoLimite, const QString& arquivoCA) {
  // A new client for each request; nothing is kept between calls.
  TVIZuHTTPSend http;
  http.CAFile = arquivoCA.toStdString();
  http.Timeout = tempoLimite;
  http.ConnectTimeout = tempoLimite;
  // Replies are capped at 4 << 20 = 4,194,304 bytes.
  http.TamanhoMaximoResposta = std::size_t{4} << 20;
  http.Headers.push_back("Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  // A transport failure becomes a std::runtime_error carrying the socket's description. Every
  // caller catches std::exception, so it reaches the user as a warning, not a crash.
  if (!http.HTTPMethod("GET", url)) throw std::runtime_error(http.SockLastErrorDesc);
  // Any status but 200 fails, redirects included; a 404 gives "HTTP 404".
  if (http.ResultCode != 200) throw std::runtime_error("HTTP " + std::to_string(http.ResultCode));
  // nlohmann's parse error derives from std::exception, so the callers' catch blocks cover a
  // malformed body too.
  nlohmann::json j = nlohmann::json::parse(http.Response);  // throws on anything but JSON
  // A valid JSON array, number or string at the top level is refused as well.
  if (!j.is_object()) throw std::runtime_error("a resposta não é um objeto JSON");
  return j;
}

// A member's value as text; a missing member is a failure.
QString Membro(const nlohmann::json& j, const char* nome) {
  // A string comes back unquoted and null comes back empty. A number, boolean or object comes back
  // as its JSON text, so the number 2304400 gives "2304400" and true gives "true". Only an absent
  // member throws, which makes the whole look-up fail.
  const auto it = j.find(nome);
  if (it == j.end()) throw std::runtime_error(std::string("membro ausente: ") + nome);
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_null()) return {};
  return QString::fromStdString(it->dump());
}

}  // namespace

// Every value is trimmed. An empty URL_CNPJ falls back to the default address, while an empty
// URL_MUNICIPIO stays empty and later selects the database table. tempoLimite keeps its 15000 ms
// default because no key is read for it. An empty `arquivo` is passed to LeIniConexao unchanged.
TServicosConsulta LerServicosConsulta(const std::string& arquivo) {
  TServicosConsulta s;
  s.urlCNPJ = LeIniConexao("CONSULTAS", "URL_CNPJ", arquivo).trimmed();
  if (s.urlCNPJ.isEmpty()) s.urlCNPJ = QString::fromLatin1(kURLConsultaCNPJPadrao);
  s.urlMunicipio = LeIniConexao("CONSULTAS", "URL_MUNICIPIO", arquivo).trimmed();
  s.arquivoCA = LeIniConexao("CONSULTAS", "CAFILE", arquivo).trimmed();
  return s;
}

TDadosCNPJ ConsultarCNPJ(const TServicosConsulta& servicos, const QString& cnpj) {
  // The text must be 14 bare digits. A masked entry with dots, slash or dash is refused before any
  // request. Check digits are not tested here; the save does that.
  if (cnpj.size() != 14 || !QRegularExpression("^[0-9]{14}$").match(cnpj).hasMatch()) {
    throw std::runtime_error("CNPJ inválido");
  }
  // The reply is fetched from the base address with trailing slashes removed, then "/v1/cnpj/" and
  // the 14 digits appended.
  const nlohmann::json j =
      ObterObjetoJSON((SemBarraFinal(servicos.urlCNPJ) + "/v1/cnpj/" + cnpj).toStdString(), servicos.tempoLimite,
                      servicos.arquivoCA);
  TDadosCNPJ d;
  d.nome = Membro(j, "nome");
  d.logradouro = Membro(j, "logradouro");
  d.numero = Membro(j, "numero");
  d.bairro = Membro(j, "bairro");
  d.municipio = Membro(j, "municipio");
  // The postal code and the phone lose their punctuation so they pass the save's checks: the CEP
  // must be exactly 8 characters and the Fone 6 to 14 digits only.
  d.cep = RetiraMascara(Membro(j, "cep"));
  d.uf = Membro(j, "uf");
  d.fantasia = Membro(j, "fantasia");
  d.telefone = RetiraMascara(Membro(j, "telefone"));
  return d;
}

int CodigoMunicipioPorNome(TDados& dados, const QString& uf, const QString& municipio) {
  // The state is trimmed and upper-cased before it is bound, so " ce" and "CE" select the same
  // rows.
  TConsulta q(dados, "select Codigo, NOME from CodMunicipio where UF=:P0");
  q.SetParametro(0, uf.trimmed().toUpper());
  q.Abrir();
  const QString procurado = NormalizaTexto(municipio.trimmed());
  // An empty name gives 0 even though the query has already run.
  if (procurado.isEmpty()) return 0;
  // The first row whose normalized name matches wins; later rows with the same name are never
  // looked at.
  for (q.Primeiro(); !q.Eof(); q.Proximo()) {
    if (NormalizaTexto(q.Texto("NOME").trimmed()) == procurado) {
      const double valor = q.Real("Codigo");
      const int codigo = static_cast<int>(valor);
      // The code is read as a real and kept only when it is positive and whole: 2304400.0 gives
      // 2304400, while 0 or 12.5 gives 0, which callers read as "not found".
      return valor > 0 && codigo == valor ? codigo : 0;
    }
  }
  return 0;
}

// Without a service address the table answers, and 0 counts as not found. With one, the member
// named exactly as `municipio` is used, neither trimmed nor normalized, so case and accents must
// match the service's key. Its text is trimmed and read with toInt; empty or non-numeric text
// throws.
int ConsultarCodigoMunicipio(const TServicosConsulta& servicos, TDados& dados, const QString& uf,
                             const QString& municipio) {
  bool ok = false;
  int codigo = 0;
  if (servicos.urlMunicipio.isEmpty()) {
    codigo = CodigoMunicipioPorNome(dados, uf, municipio);
    ok = codigo > 0;
  } else {
    const QString url = SemBarraFinal(servicos.urlMunicipio) + "/municipio/?val=" +
                        QString::fromLatin1(QUrl::toPercentEncoding(uf.toUpper()));
    const nlohmann::json j = ObterObjetoJSON(url.toStdString(), servicos.tempoLimite, servicos.arquivoCA);
    codigo = Membro(j, municipio.toStdString().c_str()).trimmed().toInt(&ok);
  }
  if (!ok) throw std::runtime_error("município não localizado");
  return codigo;
}

// ---- The screen -----------------------------------------------------------------------------

namespace {

// The issuer's phone as the note's `fone` takes it: area code and number,
// 6 to 14 digits (a mobile number of 11 included).
constexpr int kDigitosFoneMin = 6;
// The same bounds serve the Fone field's typing limit in kCamposTela and the save check. A
// two-digit area code plus a 9-digit mobile number gives 11 digits, inside 6..14.
constexpr int kDigitosFoneMax = 14;

// Columns that the fields show, with the screen's label. Typing is limited
// to the column's width (`largura` 0) or to `largura`; a value the program
// places (the row read, the CNPJ look-up's reply) stays whole and is checked
// against the column before it is stored.
struct TCampoTela {
  const char* coluna;
  // A pointer to member, so one static table can reach the line edits of whichever TFEmitente
  // builds it.
  QLineEdit* TFEmitente::*campo;
  const char* rotulo;
  int largura = 0;
};

// Every column here is both a key of FCampos and a key that Carregar stores in FLinha.
// MostrarLinha pairs them by that name, so a column spelled differently in the two places stays
// empty on screen.
const TCampoTela kCamposTela[] = {
    {"Cnpj", &TFEmitente::DBEdit11, "CNPJ"},
    {"Nome", &TFEmitente::DBEdit1, "RAZÃO SOCIAL"},
    {"Fantasia", &TFEmitente::DBEdit2, "NOME FANTASIA"},
    {"Endereco", &TFEmitente::DBEdit3, "ENDEREÇO"},
    {"Numero", &TFEmitente::DBEdit4, "NÚMERO"},
    {"Bairro", &TFEmitente::DBEdit5, "BAIRRO"},
    {"Municipio", &TFEmitente::DBEdit6, "MUNICÍPIO"},
    {"UF", &TFEmitente::DBEdit7, "UF"},
    {"Cep", &TFEmitente::DBEdit9, "CEP"},
    {"Fone", &TFEmitente::DBEdit10, "TELEFONE", kDigitosFoneMax},
    {"CodMunicipio", &TFEmitente::DBEdit8, "COD. MUNICÍPIO", 7},
    {"IE", &TFEmitente::DBEdit12, "IE"},
    {"Campo_1", &TFEmitente::DBEdit13, "REGIME DE TRIBUTAÇÃO"},
    {"FonteInforma", &TFEmitente::DBEdit14, "***FONTE INFORMAÇÃO "},
    {"tipoCertificado", &TFEmitente::DBEdit16, "TIPO DE CERTIFICADO"},
};

// Written from their fields on every save.
const char* const kColunasEditadas[] = {"Nome", "Cnpj",         "IE", "Fantasia", "Endereco", "Numero",
                                        "Bairro", "Municipio", "CodMunicipio", "UF", "Cep", "Fone"};

}  // namespace

// Remembers the shared query's current Codigo, with 0 when it sits at the end, then reopens the
// query and walks to that code. If the code is gone, for instance after the row on screen was
// deleted, it stops on the first row. A failure is swallowed, leaving the query wherever reopening
// left it.
void RelerEmitenteCompartilhado(TDados& dados) {
  TConsulta& q = dados.QEmitente;
  if (!q.Aberta()) return;
  try {
    const int codigo = q.Eof() ? 0 : q.Inteiro("Codigo");
    q.Abrir();
    for (q.Primeiro(); !q.Eof() && q.Inteiro("Codigo") != codigo; q.Proximo()) {
    }
    if (q.Eof()) q.Primeiro();
  } catch (const std::exception&) {
    // The row is saved; the next opening of the query reads it.
  }
}

TFEmitente::TFEmitente(TDados& dados, const QString& codigoEmitente, TOpcoesEmitente opcoes, QWidget* dono)
    : QWidget(dono), FDados(dados), FOpcoes(std::move(opcoes)) {
  // Closing frees the screen; the destructor then clears FEmitente.
  setAttribute(Qt::WA_DeleteOnClose);
  FEmitente = this;
  // Montar must run before Carregar: loading writes into FCampos and ComboBox1, which Montar
  // creates.
  Montar();
  new FiltroTeclado(this);
  resize(899, 550);
  // "", "0" or non-numeric text converts to 0, which shows an empty screen in browsing state.
  Carregar(codigoEmitente.trimmed().toInt());
  PageControl1->setCurrentWidget(TabCadastro);
}

TFEmitente::~TFEmitente() {
  if (FEmitente == this) FEmitente = nullptr;
}

void TFEmitente::Montar() {
  setWindowTitle("Emitente");
  auto* raiz = new QVBoxLayout(this);
  auto* titulo = new QLabel("Emitente", this);
  titulo->setToolTip("Fechar | ");
  raiz->addWidget(titulo);
  PageControl1 = new QTabWidget(this);
  raiz->addWidget(PageControl1);

  TabCadastro = new QWidget;
  PageControl1->addTab(TabCadastro, QStringLiteral("&CADASTRO     "));
  auto* cad = new QVBoxLayout(TabCadastro);
  auto* barra = new QHBoxLayout;
  cad->addLayout(barra);
  // Each command becomes a QAction and a button whose click triggers that action. Both paths run
  // the same member through the pointer-to-member `f`, so shortcuts and buttons behave alike.
  auto acao = [&](QAction*& a, const QString& texto, const QString& dica, void (TFEmitente::*f)()) {
    a = new QAction(texto, this);
    a->setToolTip(dica);
    connect(a, &QAction::triggered, this, [this, f] { (this->*f)(); });
    auto* b = new QPushButton(texto, TabCadastro);
    b->setToolTip(dica);
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    barra->addWidget(b);
  };
  acao(DataSetInsert1, "Novo", "Novo | Emitente", &TFEmitente::DataSetInsert1Execute);
  acao(DataSetCancel1, "Cancelar", "Cancelar | Lançamento", &TFEmitente::DataSetCancel1Execute);
  acao(DataSetPost1, "Confirmar", "Confirmar | Emitente", &TFEmitente::DataSetPost1Execute);
  acao(DataSetEdit1, "Alterar", "Alterar | Dados", &TFEmitente::DataSetEdit1Execute);
  acao(DataSetDelete1, "Excluir", "Excluir | Emitente", &TFEmitente::DataSetDelete1Execute);

  auto* grade = new QGridLayout;
  cad->addLayout(grade);
  // All edits are created and registered before the next loop, because that loop compares each
  // edit with DBEdit11, DBEdit12 and the others, which are set only here.
  for (const TCampoTela& c : kCamposTela) {
    auto* e = new QLineEdit(TabCadastro);
    e->setObjectName(QString::fromLatin1(c.coluna));
    this->*c.campo = e;
    FCampos.insert(QString::fromLatin1(c.coluna), e);
  }
  // Codes of digits only (the screen's notes say so); the limits bind typing.
  for (const TCampoTela& c : kCamposTela) {
    QLineEdit* e = this->*c.campo;
    // CNPJ, IE, CEP, Fone and CodMunicipio accept digits; the certificate-type field accepts only
    // 'A', '1' and '3'. Every other field gets an empty pattern.
    const bool digitos = e == DBEdit11 || e == DBEdit12 || e == DBEdit9 || e == DBEdit10 || e == DBEdit8;
    const QString aceita = digitos ? QStringLiteral("[0-9]") : e == DBEdit16 ? QStringLiteral("[A13]") : QString();
    // Fone is limited to 14 characters and CodMunicipio to 7; every other field is limited by its
    // Emitente column.
    if (c.largura > 0) {
      LimitarDigitacao(e, c.largura, aceita);
    } else {
      LimitarAColuna(e, u"Emitente", QString::fromLatin1(c.coluna), aceita);
    }
  }
  // The hidden field still loads and shows its column through FCampos. It is not in
  // kColunasEditadas, so saving never writes it.
  DBEdit16->hide();
  DBEdit13->setReadOnly(true);

  SpeedButton1 = new QPushButton("...", TabCadastro);
  connect(SpeedButton1, &QPushButton::clicked, this, &TFEmitente::SpeedButton1Click);
  ComboBox1 = new QComboBox(TabCadastro);
  // The leading character of each item, "0" or "1", is what Gravar stores in Campo_1.
  ComboBox1->addItems({QStringLiteral("0-Tributação Normal"), QStringLiteral("1-Simples Nacional")});
  ComboBox1->setCurrentIndex(0);
  // Connected after setCurrentIndex(0), so setting the initial item runs no handler.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  cbFonteInforma = new QComboBox(TabCadastro);
  cbFonteInforma->addItems({"IBPT", "EMPRESA", "CONTADOR"});
  cbFonteInforma->setCurrentIndex(0);
  // The list appears only on insert, or on edit once CheckBox1 is ticked.
  cbFonteInforma->hide();
  CheckBox1 = new QCheckBox(TabCadastro);
  CheckBox1->hide();
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });

  int linha = 0;
  // Puts the label at `coluna` and the widget beside it on row `linha`. `linha` is captured by
  // reference, so each ++linha below moves the next pairs down one row.
  auto rotulo = [&](const QString& texto, QWidget* w, int coluna) {
    grade->addWidget(new QLabel(texto, TabCadastro), linha, coluna);
    grade->addWidget(w, linha, coluna + 1);
  };
  rotulo("CNPJ", DBEdit11, 0);
  grade->addWidget(SpeedButton1, linha, 2);
  rotulo("IE", DBEdit12, 3);
  ++linha;
  rotulo(QStringLiteral("RAZÃO SOCIAL"), DBEdit1, 0);
  rotulo("NOME FANTASIA", DBEdit2, 3);
  ++linha;
  rotulo(QStringLiteral("ENDEREÇO"), DBEdit3, 0);
  rotulo(QStringLiteral("NÚMERO"), DBEdit4, 3);
  ++linha;
  rotulo("BAIRRO", DBEdit5, 0);
  rotulo(QStringLiteral("MUNICÍPIO"), DBEdit6, 3);
  ++linha;
  rotulo("UF", DBEdit7, 0);
  rotulo("CEP", DBEdit9, 3);
  ++linha;
  rotulo("TELEFONE", DBEdit10, 0);
  rotulo(QStringLiteral("COD. MUNICÍPIO"), DBEdit8, 3);
  ++linha;
  rotulo(QStringLiteral("REGIME DE TRIBUTAÇÃO"), ComboBox1, 0);
  grade->addWidget(DBEdit13, linha, 2);
  ++linha;
  rotulo(QStringLiteral("***FONTE INFORMAÇÃO "), DBEdit14, 0);
  grade->addWidget(cbFonteInforma, linha, 1);
  grade->addWidget(CheckBox1, linha, 2);
  grade->addWidget(DBEdit16, linha, 3);
  cad->addWidget(new QLabel(
      QStringLiteral("* No campo Telefone, informe o codigo da cidade com dois dígitos, seguido do número do telefone."),
      TabCadastro));
  cad->addWidget(
      new QLabel(QStringLiteral("** Nos campos CNPJ,IE,CÓDIGO MUNICÍPIO e CEP, use apenas números."), TabCadastro));
  cad->addWidget(new QLabel(QStringLiteral("*** Valor aproximado do  imposto - Lei 12.741/12"), TabCadastro));
  cad->addStretch();
  setTabOrder(DBEdit11, DBEdit1);

  TabConsulta = new QWidget;
  PageControl1->addTab(TabConsulta, QStringLiteral("C&ONSULTA  "));
  auto* con = new QVBoxLayout(TabConsulta);
  auto* grupo = new QGroupBox("Pesquisa ", TabConsulta);
  auto* gl = new QHBoxLayout(grupo);
  Edit1 = new QLineEdit(grupo);
  BitBtn7 = new QPushButton("Pesquisa", grupo);
  gl->addWidget(Edit1);
  gl->addWidget(BitBtn7);
  con->addWidget(grupo);
  connect(BitBtn7, &QPushButton::clicked, this, &TFEmitente::BitBtn7Click);
  // The five columns match the five names BitBtn7Click copies into each row.
  DBGrid2 = new QTableWidget(0, 5, TabConsulta);
  DBGrid2->setHorizontalHeaderLabels({"Nome", "Cnpj", "IE", "Endereco", "Numero"});
  DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid2->horizontalHeader()->setStretchLastSection(true);
  // Lets eventFilter see the grid's keys before the grid acts on them.
  DBGrid2->installEventFilter(this);
  connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid2Escolher(); });
  con->addWidget(DBGrid2);
}

void TFEmitente::Carregar(int codigo) {
  // Cleared first, so a code of 0, or one with no row, leaves an empty screen with FCodigo 0.
  FLinha.clear();
  FCodigo = 0;
  if (codigo > 0) {
    TConsulta q(FDados, "Select * from emitente with (noLock) where codigo=:P0");
    q.SetParametro(0, codigo);
    q.Abrir();
    if (!q.Vazia()) {
      FCodigo = codigo;
      // Columns without a field, such as CPais, Pais, UF_WEB and Ambiente, are kept only in
      // FLinha.
      for (const auto& c : {"Nome", "Cnpj", "IE", "Fantasia", "Endereco", "Numero", "Bairro", "Municipio",
                            "CodMunicipio", "UF", "Cep", "CPais", "Pais", "Fone", "UF_WEB", "Ambiente",
                            "Campo_1", "FonteInforma", "tipoCertificado"}) {
        FLinha.insert(QString::fromLatin1(c), q.Campo(c));
      }
    }
  }
  // Every load ends in browsing state, which discards any text typed but not saved.
  FEstado = TEstadoRegistro::Navegando;
  MostrarLinha();
}

void TFEmitente::MostrarLinha() {
  for (auto it = FCampos.cbegin(); it != FCampos.cend(); ++it) {
    const QVariant v = FLinha.value(it.key());
    // A column missing from FLinha or holding SQL null shows as empty text.
    it.value()->setText(v.isNull() ? QString() : v.toString());
  }
  // The list shows the stored regime, so a save without touching it keeps it.
  const QString regime = FLinha.value("Campo_1").toString().left(1);
  // Signals are blocked so ComboBox1Change does not run. During an insert it would overwrite
  // DBEdit13 while the row is being shown.
  ComboBox1->blockSignals(true);
  // Only a leading "1" selects the second item; "0", an empty value or anything else selects the
  // first.
  ComboBox1->setCurrentIndex(regime == QLatin1String("1") ? 1 : 0);
  ComboBox1->blockSignals(false);
  AjustarEdicao();
}

void TFEmitente::AjustarEdicao() {
  const bool editando = FEstado != TEstadoRegistro::Navegando;
  for (auto it = FCampos.cbegin(); it != FCampos.cend(); ++it) {
    // DBEdit13 stays read-only even while editing, because it only mirrors the list's code.
    it.value()->setReadOnly(!editando || it.value() == DBEdit13);
  }
  ComboBox1->setEnabled(editando);
}

// `coluna` must be a column of kCamposTela; for any other column FCampos.value yields a null
// pointer.
QString TFEmitente::Valor(const char* coluna) const { return FCampos.value(QString::fromLatin1(coluna))->text(); }

void TFEmitente::DataSetInsert1Execute() {
  // Only from browsing, so an insert or an edit in progress is never discarded by a second Novo.
  if (FEstado != TEstadoRegistro::Navegando) return;
  FLinha.clear();
  FCodigo = 0;
  // These defaults go into FLinha so MostrarLinha shows the municipality and its code. Pais and
  // CPais have no field; Gravar writes its own values for them on a new row.
  FLinha.insert("Pais", "BRASIL");
  FLinha.insert("CPais", 1058);
  FLinha.insert("Municipio", "FORTALEZA");
  FLinha.insert("CodMunicipio", 2304400);
  FEstado = TEstadoRegistro::Inserindo;
  MostrarLinha();
  // MostrarLinha found no Campo_1 and picked the first item, so DBEdit13 is filled from the list
  // by hand here.
  DBEdit13->setText(ComboBox1->currentText().left(1));
  cbFonteInforma->setCurrentIndex(0);
  cbFonteInforma->show();
  CheckBox1->setChecked(false);
  CheckBox1->hide();
  DBEdit11->setFocus();
}

void TFEmitente::DataSetEdit1Execute() {
  // Needs a row that was loaded from the table; an empty screen has FCodigo 0.
  if (FEstado != TEstadoRegistro::Navegando || FCodigo == 0) return;
  FEstado = TEstadoRegistro::Editando;
  AjustarEdicao();
  // The check box is how an edit chooses to replace FonteInforma with the list's value.
  CheckBox1->show();
  DBEdit1->setFocus();
}

void TFEmitente::CheckBox1Click() {
  // Works only while editing. The list's visibility is what Gravar tests before taking its value.
  if (FEstado != TEstadoRegistro::Editando) return;
  cbFonteInforma->setVisible(CheckBox1->isChecked());
}

void TFEmitente::ComboBox1Change() {
  if (FEstado == TEstadoRegistro::Navegando) return;
  DBEdit13->setText(ComboBox1->currentText().left(1));
}

void TFEmitente::DataSetCancel1Execute() {
  if (FEstado == TEstadoRegistro::Navegando) return;
  // Reloads the stored row, or the empty screen for a new one. Carregar also returns the state to
  // browsing.
  Carregar(FCodigo);
  cbFonteInforma->hide();
  CheckBox1->setChecked(false);
  CheckBox1->show();
}

void TFEmitente::DataSetDelete1Execute() {
  // Only a loaded row, while browsing, after the user confirms.
  if (FEstado != TEstadoRegistro::Navegando || FCodigo == 0) return;
  if (!MsgConfirma(QStringLiteral("CONFIRMA EXCLUSÃO"))) return;
  try {
    TConsulta q(FDados, "delete from Emitente where Codigo=:P0");
    q.SetParametro(0, FCodigo);
    q.Executar();
  } catch (const std::exception&) {
    Informa(QStringLiteral("EXCLUSÃO CANCELADA"));
    return;
  }
  // After the delete the screen empties. The shared query no longer finds the code and settles on
  // its first row.
  Carregar(0);
  RelerEmitenteCompartilhado(FDados);
  if (FOpcoes.aoGravar) FOpcoes.aoGravar();
}

void TFEmitente::DataSetPost1Execute() {
  if (FEstado == TEstadoRegistro::Navegando) return;
  struct TChecagem {
    bool falhou;
    QString mensagem;
    QWidget* foco;
  };
  // The length of the text as it stands in the field.
  const int cnpj = static_cast<int>(Valor("Cnpj").size());
  // With the right length, the check digits must agree too.
  const QString digitos = cnpj == 14 || cnpj == 11 ? MensagemCNPJouCPF(Valor("Cnpj")).toUpper() : QString();
  // Checked in this order, and only the first failure is reported. A 5-digit phone fails; "85"
  // followed by 8 digits (10 in all) passes. The regime is checked only on insert.
  const TChecagem checagens[] = {
      {Valor("Nome").isEmpty(), "NOME / RAZÃO SOCIAL INVÁLIDO", DBEdit1},
      {cnpj != 14 && cnpj != 11, "CNPJ INVÁLIDO", DBEdit11},
      {!digitos.isEmpty(), digitos, DBEdit11},
      {Valor("IE").isEmpty(), "INSCRIÇÃO ESTADUAL INVÁLIDA", DBEdit12},
      {Valor("Cep").size() != 8, "CEP INVÁLIDO", DBEdit9},
      {Valor("Fone").size() < kDigitosFoneMin || Valor("Fone").size() > kDigitosFoneMax ||
           !QRegularExpression("^[0-9]*$").match(Valor("Fone")).hasMatch(),
       "FONE INVÁLIDO", DBEdit10},
      {FEstado == TEstadoRegistro::Inserindo && (ComboBox1->currentIndex() < 0 || ComboBox1->currentText().isEmpty()),
       "REGIME DE TRIBUTÇÃO INVÁLIDO", ComboBox1},
      {cbFonteInforma->currentText().isEmpty(), "FONTE INFORMAÇÃO CÁLCULO IMPOSTO INVÁLIDO", cbFonteInforma},
  };
  for (const TChecagem& c : checagens) {
    if (c.falhou) {
      Informa(c.mensagem);
      c.foco->setFocus();
      return;
    }
  }
  // What the look-up placed is stored as shown, or refused naming its field.
  std::vector<TTextoGravado> textos;
  // Each edited column is matched to its kCamposTela entry for the field, label and column that
  // TextosCabem checks. The reports follow kColunasEditadas order.
  for (const char* coluna : kColunasEditadas) {
    for (const TCampoTela& c : kCamposTela) {
      if (QLatin1StringView(c.coluna) == QLatin1StringView(coluna)) {
        textos.push_back({this->*c.campo, QString::fromUtf8(c.rotulo), Valor(coluna), "Emitente", c.coluna});
      }
    }
  }
  // A value that does not fit stops the save before anything is written.
  if (!TextosCabem(textos, Informa)) return;
  // Gravar returns false on any exception from the statement or from the reload that follows it.
  if (!Gravar()) {
    Informa(QStringLiteral("VERIFIQUE PREENCHIMENTO OBRIGATÓRIO"));
    return;
  }
  // Gravar's reload has already returned the state to browsing.
  CheckBox1->setChecked(false);
  CheckBox1->hide();
  PageControl1->setCurrentWidget(TabCadastro);
  Informa(QStringLiteral("REGISTRO GRAVADO COM SUCESSO"));
  cbFonteInforma->hide();
  // Re-read before the callback, so the program's re-read finds the saved row.
  RelerEmitenteCompartilhado(FDados);
  if (FOpcoes.aoGravar) FOpcoes.aoGravar();
}

bool TFEmitente::Gravar() {
  // The regime is the list's leading code whether or not the list was
  // touched (the list always shows the stored regime or the first item).
  QStringList colunas;
  QVariantList valores;
  // Builds two parallel lists, so parameter :Pi always binds valores[i] to colunas[i].
  auto poe = [&](const char* coluna, const QVariant& valor) {
    colunas << QString::fromLatin1(coluna);
    valores << valor;
  };
  for (const char* c : kColunasEditadas) {
    const QString texto = Valor(c);
    if (QLatin1StringView(c) == QLatin1StringView("CodMunicipio")) {
      // An empty code is stored as SQL null. Otherwise the text goes through toInt, and
      // non-numeric text gives 0.
      poe(c, texto.isEmpty() ? QVariant(QMetaType::fromType<int>()) : QVariant(texto.toInt()));
    } else {
      poe(c, texto);
    }
  }
  // Taken from the list, not from DBEdit13, because MostrarLinha keeps the list on the stored
  // regime.
  poe("Campo_1", ComboBox1->currentText().left(1));
  poe("Campo_2", 0);
  poe("UF_WEB", Valor("UF"));
  const bool novo = FEstado == TEstadoRegistro::Inserindo;
  // A new row gets fixed defaults: Ambiente "2", one DANFE copy, and both note counters starting
  // at 1.
  if (novo) {
    poe("Ambiente", "2");
    poe("CPais", 1058);
    poe("Pais", "BRASIL");
    poe("VisualizaDANFE", "V");
    poe("NViasDANFE", 1);
    poe("NumeroNFProd", 1);
    poe("NumeroNFHomolg", 1);
    poe("FonteInforma", cbFonteInforma->currentText());
  } else if (CheckBox1->isChecked() && cbFonteInforma->isVisible()) {
    poe("FonteInforma", cbFonteInforma->currentText());
  } else {
    poe("FonteInforma", Valor("FonteInforma"));
  }
  try {
    TConsulta q(FDados);
    if (novo) {
      QStringList marcas;
      // With 3 columns this gives "insert into Emitente (Nome, Cnpj, IE) values (:P0, :P1, :P2)
      // returning Codigo".
      for (int i = 0; i < colunas.size(); ++i) marcas << QString(":P%1").arg(i);
      // The insert names its own row: another workstation may add an issuer
      // of the same CNPJ at the same time.
      q.SetSQL(QString("insert into Emitente (%1) values (%2) returning Codigo")
                   .arg(colunas.join(", "), marcas.join(", ")));
    } else {
      QStringList sets;
      for (int i = 0; i < colunas.size(); ++i) sets << QString("%1=:P%2").arg(colunas[i]).arg(i);
      // The key's placeholder follows the last column, and FCodigo is appended last so it binds at
      // that index. An edit writes 12 columns plus Campo_1, Campo_2, UF_WEB and FonteInforma, 16
      // in all, so the statement ends "where Codigo=:P16".
      q.SetSQL(QString("update Emitente set %1 where Codigo=:P%2").arg(sets.join(", ")).arg(colunas.size()));
      valores << FCodigo;
    }
    for (int i = 0; i < valores.size(); ++i) q.SetParametro(i, valores[i]);
    int codigo = FCodigo;
    if (novo) {
      // The insert is opened as a query so the returned Codigo can be read from it.
      q.Abrir();
      codigo = q.Inteiro("Codigo");
    } else {
      q.Executar();
    }
    // Reads the row back from the table. The screen shows what was stored, and the state returns
    // to browsing.
    Carregar(codigo);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void TFEmitente::SpeedButton1Click() {
  // Focus moves off the CNPJ field before its text is read.
  if (DBEdit11->hasFocus()) DBEdit1->setFocus();
  const QString cnpj = Valor("Cnpj");
  // Only 14 characters are looked up, so an 11-digit CPF is refused here although the save accepts
  // it. The length is checked before the state, so browsing with a bad CNPJ still warns.
  if (cnpj.isEmpty() || cnpj.size() != 14) {
    Atencao(QStringLiteral("CNPJ Inválido"));
    return;
  }
  if (FEstado == TEstadoRegistro::Navegando) return;
  const TServicosConsulta servicos =
      LerServicosConsulta(FOpcoes.raiz.empty() ? std::string() : FOpcoes.raiz + "Connection.ini");
  // All members or none: a failed look-up leaves what was typed.
  try {
    // ConsultarCNPJ finishes before any field is set, so a failure changes nothing on screen.
    const TDadosCNPJ d = ConsultarCNPJ(servicos, cnpj);
    DBEdit1->setText(d.nome);
    DBEdit3->setText(d.logradouro);
    DBEdit4->setText(d.numero);
    DBEdit5->setText(d.bairro);
    DBEdit6->setText(d.municipio);
    DBEdit9->setText(d.cep);
    DBEdit7->setText(d.uf);
    DBEdit2->setText(d.fantasia);
    DBEdit10->setText(d.telefone);
  } catch (const std::exception&) {
    Atencao(QStringLiteral("Verifique se situação cadastral do cliente está ativa junto à Receita Federal"));
  }
  // Runs even when the CNPJ look-up failed, using whatever UF and Municipio show then. Each
  // look-up reports its own failure.
  try {
    DBEdit8->setText(QString::number(ConsultarCodigoMunicipio(servicos, FDados, Valor("UF"), Valor("Municipio"))));
  } catch (const std::exception&) {
    Atencao(QStringLiteral("Código Município não localizado"));
  }
}

void TFEmitente::BitBtn7Click() {
  TConsulta q(FDados, "Select * from emitente with (noLock) where NOME like :P0");
  // The text is bound, not pasted into the SQL. An empty search becomes "%%" and lists every
  // issuer.
  q.SetParametro(0, "%" + Edit1->text() + "%");
  q.Abrir();
  // Grid row r and FCodigosPesquisa[r] are filled together. That pairing is how DBGrid2Escolher
  // finds the code.
  FCodigosPesquisa.clear();
  DBGrid2->setRowCount(0);
  for (q.Primeiro(); !q.Eof(); q.Proximo()) {
    const int r = DBGrid2->rowCount();
    DBGrid2->insertRow(r);
    int c = 0;
    for (const char* coluna : {"Nome", "Cnpj", "IE", "Endereco", "Numero"}) {
      DBGrid2->setItem(r, c++, new QTableWidgetItem(q.Texto(coluna)));
    }
    FCodigosPesquisa.push_back(q.Inteiro("Codigo"));
  }
  if (DBGrid2->rowCount() > 0) {
    DBGrid2->setCurrentCell(0, 0);
    DBGrid2->setFocus();
  } else {
    Edit1->setFocus();
  }
}

void TFEmitente::DBGrid2Escolher() {
  const int r = DBGrid2->currentRow();
  // Ignores a current row outside the list, such as -1 when nothing is selected.
  if (r < 0 || r >= static_cast<int>(FCodigosPesquisa.size())) return;
  if (FEstado != TEstadoRegistro::Navegando) {
    // The row being typed is not thrown away by a look at another one.
    PageControl1->setCurrentWidget(TabCadastro);
    return;
  }
  Carregar(FCodigosPesquisa[static_cast<std::size_t>(r)]);
  PageControl1->setCurrentWidget(TabCadastro);
}

bool TFEmitente::eventFilter(QObject* objeto, QEvent* evento) {
  // Enter loads the current row. A printable key returns to the register tab and is consumed.
  // Other keys, such as the arrows, reach the grid.
  if (objeto == DBGrid2 && evento->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(evento);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      DBGrid2Escolher();
      return true;
    }
    if (!k->text().isEmpty() && k->text().at(0).isPrint()) {
      PageControl1->setCurrentWidget(TabCadastro);
      return true;
    }
  }
  return QWidget::eventFilter(objeto, evento);
}

void TFEmitente::closeEvent(QCloseEvent* evento) {
  // Closing is refused while inserting or editing. An accepted close frees the screen through
  // WA_DeleteOnClose.
  if (FEstado != TEstadoRegistro::Navegando) {
    Informa(QStringLiteral("ANTES DE SAIR, SALVE OU CANCELE O LANÇAMENTO"));
    evento->ignore();
    return;
  }
  evento->accept();
}

}  // namespace vizu
