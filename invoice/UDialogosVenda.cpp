// The product lookup, the quick customer registration, the card data dialog
// and the payment-99 description of the product-sale screen.
#include "invoice/UDialogosVenda.h"

#include "app/registries/UDocumentoCadastro.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdlib>
#include <stdexcept>

#include "app/data/UDados.h"
#include "app/registries/UEmitente.h"
#include "app/shell/UCamposTela.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"
#include "foundation/tables/VIZuCurl.h"
#include "invoice/UVendaProduto.h"

namespace vizu {

// ---- Product lookup --------------------------------------------------------------------------

TFPesquisaProduto::TFPesquisaProduto(TFVendaProduto& tela, QWidget* pai) : QDialog(pai), FTela(tela) {
  // The size is fixed and the grid's single column is set to 704 pixels, so long descriptions are
  // cut rather than widening the window.
  setFixedSize(768, 342);
  auto* l = new QVBoxLayout(this);
  // One column only: the product codes stay in QPesquisa, row for row with the grid, and are never
  // shown.
  DBGrid1 = new QTableWidget(0, 1, this);
  DBGrid1->setHorizontalHeaderLabels({"Descrição"});
  DBGrid1->setColumnWidth(0, 704);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setAlternatingRowColors(true);
  DBGrid1->setStyleSheet("alternate-background-color: #F3F5E7;");  // 15987699 as BGR
  l->addWidget(DBGrid1);
  // The button is hidden and serves only as the single handler for the three ways of picking a
  // row: its click, a double click on a cell and Enter in the grid.
  Button1 = new QPushButton(this);
  Button1->hide();
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { Button1Click(); });
  DBGrid1->installEventFilter(this);
  move(100, 300);
  ManterNaTela(this);
  // The position is set again after ManterNaTela, so whatever that call did to the place, the
  // dialog ends at (100, 300).
  move(100, 300);
  // The grid is filled at construction, from the description the sale screen holds at that moment;
  // a later change of edDescricao is not seen until FormShow runs again.
  FormShow();
}

void TFPesquisaProduto::FormShow() {
  // The query is local and is gone when FormShow returns, so each row's code and description are
  // copied into QPesquisa first and Button1Click reads them from there.
  TConsulta q(FTela.Dados());
  q.SetSQL("Select * from produtos with (noLock) where descricao like :p0 order by descricao");
  // The text is wrapped in % on both sides, so "ab" lists every description containing "ab", and
  // an empty field lists every product, ordered by description.
  q.SetParametro(0, "%" + FTela.edDescricao->text() + "%");
  q.Abrir();
  // Cleared before refilling, so that index i of QPesquisa is always row i of the grid.
  QPesquisa.clear();
  DBGrid1->setRowCount(q.Quantidade());
  for (int i = 0; i < q.Quantidade(); ++i) {
    q.IrPara(i);
    QPesquisa.emplace_back(q.Inteiro("Codigo"), q.Texto("Descricao"));
    DBGrid1->setItem(i, 0, new QTableWidgetItem(q.Texto("Descricao")));
  }
  // The first row is selected so that Enter picks it at once; with no rows nothing is selected and
  // a pick does nothing.
  if (q.Quantidade() > 0) DBGrid1->setCurrentCell(0, 0);
}

void TFPesquisaProduto::Button1Click() {
  const int linha = DBGrid1->currentRow();
  // No current row (-1), or a row beyond the copied list, leaves the dialog open with nothing
  // changed.
  if (linha < 0 || linha >= static_cast<int>(QPesquisa.size())) return;
  // Only the description goes back to the sale screen; the code kept in the pair's first member is
  // not used here.
  FTela.edDescricao->setText(QPesquisa[static_cast<size_t>(linha)].second);
  accept();
}

bool TFPesquisaProduto::eventFilter(QObject* objeto, QEvent* evento) {
  // Only Enter and Return in the grid are taken, as a pick; they return true so that the dialog
  // does not also handle the key. Every other key and object goes to QDialog.
  if (objeto == DBGrid1 && evento->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(evento)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      Button1Click();
      return true;
    }
  }
  return QDialog::eventFilter(objeto, evento);
}

// ---- CNPJ registry lookup --------------------------------------------------------------------

namespace {
// The libcurl write callback: it appends the tamanho * n bytes it is given to the std::string
// passed as CURLOPT_WRITEDATA. Returning that same count tells libcurl all were taken; any other
// count would abort the transfer.
size_t Receber(char* dados, size_t tamanho, size_t n, void* destino) {
  static_cast<std::string*>(destino)->append(dados, tamanho * n);
  return tamanho * n;
}
}  // namespace

// Returns the registry's raw answer body for the CNPJ, or throws std::runtime_error when libcurl
// cannot start or the transfer fails; the body is not parsed here.
std::string ConsultaCnpjPublica(const QString& cnpj) {
  // The same registry address and CAs the issuer screen uses ([CONSULTAS]
  // URL_CNPJ and CAFILE).
  const TServicosConsulta servicos = LerServicosConsulta();
  std::string url = servicos.urlCNPJ.toStdString();
  const std::string ca = servicos.arquivoCA.toStdString();
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += "/v1/cnpj/" + cnpj.toStdString();
  // The global libcurl setup has to be in place before curl_easy_init.
  curl::GarantirGlobal();
  curl::EasyPtr c(curl_easy_init());
  if (!c) throw std::runtime_error("Falha ao iniciar a consulta do CNPJ");
  std::string resposta;
  curl::SlistPtr cabecalhos;
  curl::Acrescentar(cabecalhos, "Accept: application/json");
  curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, cabecalhos.get());
  curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, &Receber);
  curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &resposta);
  // At most 20 seconds for the whole request and 10 for the connection, so the sale screen is not
  // held for long by an unreachable registry.
  curl_easy_setopt(c.get(), CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT, 10L);
  // Only https is allowed, and both the peer's certificate and its host name are verified.
  curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c.get(), CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c.get(), CURLOPT_SSL_VERIFYHOST, 2L);
  // Without a configured CA file libcurl's own default bundle is used.
  if (!ca.empty()) curl_easy_setopt(c.get(), CURLOPT_CAINFO, ca.c_str());
  const CURLcode r = curl_easy_perform(c.get());
  if (r != CURLE_OK) throw std::runtime_error(std::string("Falha na consulta do CNPJ: ") + curl_easy_strerror(r));
  return resposta;
}

// ---- Quick customer registration -------------------------------------------------------------

TfrmCadClientes::TfrmCadClientes(TDados& dados, std::function<std::string(const QString&)> consulta, QWidget* pai)
    : QDialog(pai), FDados(dados), FConsulta(std::move(consulta)) {
  setWindowTitle("Cadastro de clientes");
  setFixedSize(663, 479);
  auto* f = new QFormLayout(this);
  // Each field is a labelled row of the form, read-only unless editable; only the CNPJ, telephone
  // and I.E. can be typed into, the rest comes from the lookup.
  auto campo = [this, f](const char* rotulo, bool editavel) {
    auto* e = new QLineEdit(this);
    e->setReadOnly(!editavel);
    f->addRow(QString::fromUtf8(rotulo), e);
    return e;
  };
  Image1 = new QPushButton("X", this);
  // The window opens on the CNPJ, not on its close button.
  Image1->setFocusPolicy(Qt::NoFocus);
  f->addRow("Cadastro de clientes", Image1);
  EditCnpj = campo("CNPJ", true);
  // Typing limited to the customer's columns; what the look-up places is
  // kept whole and checked before it is stored.
  LimitarAColuna(EditCnpj, u"Clientes", u"cnpj", QStringLiteral("[0-9]"));
  SpeedButton1 = new QPushButton("Consulta", this);
  f->addRow(SpeedButton1);
  EditRazaoSocial = campo("Razão Social", false);
  EditFantasia = campo("Fantasia", false);
  EditAbertura = campo("Abertura", false);
  EditTipo = campo("Tipo de Empresa", false);
  EditEndereco = campo("Endereço:", false);
  EditNumero = campo("Número", false);
  EditComplemento = campo("Complemento", false);
  EditBairro = campo("Bairro", false);
  EditCidade = campo("Cidade", false);
  EditUF = campo("UF", false);
  EditCEP = campo("CEP", false);
  EditTelefone = campo("Telefone", true);
  EditEmail = campo("Endereço Eletrônico", false);
  EditSituacao = campo("Situação", false);
  EditIE = campo("I.E.", true);
  LimitarAColuna(EditIE, u"Clientes", u"IE");
  SpeedButton2 = new QPushButton("Grava", this);
  f->addRow(SpeedButton2);
  // Wraps a handler so that an exception it throws is shown with AvisoVenda instead of leaving the
  // Qt slot.
  auto guarda = [](auto fn) {
    return [fn] {
      try {
        fn();
      } catch (const std::exception& e) {
        AvisoVenda(QString::fromUtf8(e.what()));
      }
    };
  };
  connect(SpeedButton1, &QPushButton::clicked, this, guarda([this] { SpeedButton1Click(); }));
  connect(SpeedButton2, &QPushButton::clicked, this, guarda([this] { SpeedButton2Click(); }));
  connect(Image1, &QPushButton::clicked, this, [this] { reject(); });
  // Enter presses no button of its own accord: in the CNPJ it looks the
  // company up (below), elsewhere it would close or save by surprise.
  for (QPushButton* b : {Image1, SpeedButton1, SpeedButton2}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  // Enter in the CNPJ field is handled by eventFilter, which runs the lookup.
  EditCnpj->installEventFilter(this);
  EditCnpj->setFocus();
}

bool TfrmCadClientes::eventFilter(QObject* objeto, QEvent* evento) {
  // The filter calls SpeedButton1Click directly, not through guarda, so it catches here itself;
  // returning true keeps Enter from reaching the dialog.
  if (objeto == EditCnpj && evento->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(evento)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      try {
        SpeedButton1Click();
      } catch (const std::exception& e) {
        AvisoVenda(QString::fromUtf8(e.what()));
      }
      return true;
    }
  }
  return QDialog::eventFilter(objeto, evento);
}

void TfrmCadClientes::SpeedButton1Click() {
  // The length is checked on the text as typed, before trimming: a CNPJ with its mask or with
  // spaces is refused before any request.
  if (EditCnpj->text().size() != 14) {
    AvisoVenda("CNPJ Inválido");
    return;
  }
  std::string resposta;
  try {
    resposta = FConsulta(EditCnpj->text().trimmed());
  } catch (const std::exception& e) {
    // A failed request is told to the user; nothing on the window changes.
    AvisoVenda(QString::fromUtf8(e.what()));
    return;
  }
  // An answer that is not a JSON object gives an empty object, so its first step, "cnpj", is not a
  // string and the situation message below is shown.
  const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(resposta)).object();
  struct TPasso {
    const char* membro;
    std::function<void(const QString&)> guarda;
  };
  // The steps run in this order and each member must be a string. The first one missing stops the
  // lookup, leaving the fields of the earlier steps already filled. CnpjConsultado, set first
  // without its mask, is what SpeedButton2Click compares to the typed CNPJ.
  const std::vector<TPasso> passos{
      {"cnpj", [this](const QString& v) { CnpjConsultado = RetiraMascara(v); }},
      {"nome", [this](const QString& v) { EditRazaoSocial->setText(v); }},
      {"logradouro", [this](const QString& v) { EditEndereco->setText(v); }},
      {"numero", [this](const QString& v) { EditNumero->setText(v); }},
      {"complemento", [this](const QString& v) { EditComplemento->setText(v); }},
      {"bairro", [this](const QString& v) { EditBairro->setText(v); }},
      {"municipio", [this](const QString& v) { EditCidade->setText(v); }},
      {"cep", [this](const QString& v) { EditCEP->setText(RetiraMascara(v)); }},
      {"uf", [this](const QString& v) { EditUF->setText(v); }},
      {"fantasia", [this](const QString& v) { EditFantasia->setText(v); }},
      {"telefone", [this](const QString& v) { EditTelefone->setText(v); }},
      {"email", [this](const QString& v) { EditEmail->setText(v); }},
      {"situacao", [this](const QString& v) { EditSituacao->setText(v); }},
      {"abertura", [this](const QString& v) { EditAbertura->setText(v); }},
      {"tipo", [this](const QString& v) { EditTipo->setText(v); }},
  };
  // Reset before the steps, so that a code from an earlier lookup never survives one that stops
  // part way.
  CodigoMunConsultado = 0;
  for (const TPasso& p : passos) {
    const QJsonValue v = j.value(QString::fromLatin1(p.membro));
    if (!v.isString()) {
      AvisoVenda("Verifique se situação cadastral do cliente está ativa junto à Receita Federal");
      return;
    }
    p.guarda(v.toString());
  }
  // The note needs the recipient's municipality code: the registry's when
  // its answer carries one, else the code of its city and state in the
  // municipality table, so the customer is never stored with none.
  const QJsonValue ibge = j.value(QStringLiteral("codigo_municipio_ibge"));
  // The code may come as a JSON number or as text. 1234567 or "1234567" is taken as it is; "",
  // "0123456" or six digits fall back to the municipality table by UF and city.
  const QString codigo = ibge.isDouble() ? QString::number(ibge.toInteger()) : ibge.toString().trimmed();
  static const QRegularExpression seteDigitos(QStringLiteral("^[1-9][0-9]{6}$"));
  if (seteDigitos.match(codigo).hasMatch()) {
    CodigoMunConsultado = codigo.toInt();
  } else {
    CodigoMunConsultado = CodigoMunicipioPorNome(FDados, EditUF->text(), EditCidade->text());
  }
}

void TfrmCadClientes::SpeedButton2Click() {
  const QString cnpj = EditCnpj->text().trimmed();
  // The customer is stored under the CNPJ typed, and only when the data
  // shown came from the lookup of that same CNPJ.
  if (cnpj.isEmpty() || EditRazaoSocial->text().isEmpty() || CnpjConsultado != cnpj) {
    // Editing the CNPJ after its lookup makes CnpjConsultado differ from it, so the save is
    // refused until the lookup is run again.
    AvisoVenda("Os campos são de preenchimento obrigatório");
    return;
  }
  // A non-empty message means the CNPJ fails its check; the message is shown and the focus goes
  // back to the CNPJ.
  if (const QString m = MensagemCNPJouCPF(cnpj); !m.isEmpty()) {
    AvisoVenda(m);
    EditCnpj->setFocus();
    return;
  }
  FDados.QPesqCliente.SetSQL("Select Codigo,cnpj from clientes with (noLock) where cnpj=:P0");
  FDados.QPesqCliente.SetParametro(0, cnpj);
  FDados.QPesqCliente.Abrir();
  // One customer per CNPJ from this window: an existing row with the same cnpj refuses the save.
  if (!FDados.QPesqCliente.Vazia()) {
    AvisoVenda("CNPJ Já cadastrado na base de dados");
    return;
  }
  // The customer is stored as the window shows it, or refused naming the
  // field that does not fit, before the question.
  const QString fone = RetiraMascara(EditTelefone->text());
  // Each entry gives the control, its label, the value to store and its table and column; the
  // telephone is checked and stored without its mask.
  const std::vector<TTextoGravado> textos{
      {EditRazaoSocial, "Razão Social", EditRazaoSocial->text(), "Clientes", "Nome"},
      {EditEndereco, "Endereço:", EditEndereco->text(), "Clientes", "Endereco"},
      {EditNumero, "Número", EditNumero->text(), "Clientes", "Numero"},
      {EditBairro, "Bairro", EditBairro->text(), "Clientes", "Bairro"},
      {EditCidade, "Cidade", EditCidade->text(), "Clientes", "Cidade"},
      {EditUF, "UF", EditUF->text(), "Clientes", "Estado"},
      {EditCEP, "CEP", EditCEP->text(), "Clientes", "Cep"},
      {EditTelefone, "Telefone", fone, "Clientes", "Fone"},
      {EditCnpj, "CNPJ", cnpj, "Clientes", "cnpj"},
      {EditComplemento, "Complemento", EditComplemento->text(), "Clientes", "Complemento"},
      {EditIE, "I.E.", EditIE->text(), "Clientes", "IE"},
      {EditEmail, "Endereço Eletrônico", EditEmail->text(), "Clientes", "email"},
  };
  if (!TextosCabem(textos, AvisoVenda)) return;
  // Answering no stores nothing but still accepts the dialog; CnpjIncluido then keeps its earlier
  // value.
  if (MsgConfirma("Confirma Inclusão na base de dados? ")) {
    FDados.QProcessa.SetSQL(
        "Insert into Clientes (Nome, Endereco, Numero, Bairro, Cidade, Estado, Cep, Fone, cnpj, Complemento, IE, "
        "email, CodigoMun) values (:P0, :P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8, :P9, :P10, :P11, :P12)");
    // The values follow the column list, P0 to P12; a municipality code of 0 is stored as NULL.
    const QVariantList v{EditRazaoSocial->text(), EditEndereco->text(), EditNumero->text(),
                         EditBairro->text(),      EditCidade->text(),   EditUF->text(),
                         EditCEP->text(),         fone,                 cnpj,
                         EditComplemento->text(), EditIE->text(),       EditEmail->text(),
                         CodigoMunConsultado > 0 ? QVariant(CodigoMunConsultado) : QVariant()};
    for (int i = 0; i < v.size(); ++i) FDados.QProcessa.SetParametro(i, v[i]);
    FDados.QProcessa.Executar();
    // Set only after the insert, so the caller can tell which CNPJ was registered.
    CnpjIncluido = cnpj;
  }
  accept();
}

// ---- Card data -------------------------------------------------------------------------------

TfrmDadosCartao::TfrmDadosCartao(TDados& dados, QWidget* pai) : QDialog(pai), FDados(dados) {
  setWindowTitle("Dados do Cartão Crédito");
  auto* f = new QFormLayout(this);
  Image1 = new QPushButton("X", this);
  Image1->setToolTip("Fechar |");
  f->addRow("Dados do Cartão Crédito", Image1);
  cbIntegracaoCartao = new QComboBox(this);
  cbIntegracaoCartao->addItems({"1-Pagamento Integrado com sistema de automação",
                                "2-Pagamento não integrado com sistema de automação da Empresa(POS)"});
  // Index 1, the non-integrated (POS) payment, is the default choice.
  cbIntegracaoCartao->setCurrentIndex(1);
  edtCnpjInstituicao = new QLineEdit(this);
  edtCnpjInstituicao->setToolTip("Razão Social");
  // The trailing action runs the search of the payment institution by the text typed in the field.
  QAction* busca = edtCnpjInstituicao->addAction(QIcon(), QLineEdit::TrailingPosition);
  busca->setText("Pesquisa");
  edtNomeCredenciadora = new QLineEdit(this);
  edtNomeCredenciadora->setReadOnly(true);
  cbCodBandeira = new QComboBox(this);
  // The brand's code is the first two characters of each item; the text after the code is only
  // shown.
  cbCodBandeira->addItems({"01-Visa\t",        "02-Mastercard\t", "03-American Express\t", "04-Sorocred\t",
                           "05-Diners Club\t", "06-Elo\t",        "07-Hipercard\t",        "08-Aura\t",
                           "09-Cabal\t",       "10-Alelo\t",      "11-Banes Card\t",       "12-CalCard \t",
                           "13-Credz\t",       "14-Discover\t",   "15-GoodCard\t",         "16-GreenCard\t",
                           "17-Hiper\t",       "18-JcB\t",        "19-Mais\t",             "20-MaxVan\t",
                           "21-Policard\t",    "22-RedeCompras\t", "23-Sodexo\t",          "24-ValeCard\t",
                           "25-Verocheque\t",  "26-VR\t",         "27-Ticket\t",           "99-Outros\t"});
  cbCodBandeira->setCurrentIndex(0);
  edtCodAutorizacao = new QLineEdit(this);
  edtCodAutorizacao->setAlignment(Qt::AlignCenter);
  SpeedButton1 = new QPushButton("Confirma", this);
  f->addRow("Tipo Integração Cartão ", cbIntegracaoCartao);
  auto* l = new QHBoxLayout;
  l->addWidget(edtCnpjInstituicao);
  l->addWidget(edtNomeCredenciadora);
  f->addRow("CNPJ Instituição Pagamento", l);
  f->addRow("Código Bandeira da Operadora", cbCodBandeira);
  f->addRow("Código da Autorização", edtCodAutorizacao);
  f->addRow(SpeedButton1);
  auto guarda = [](auto fn) {
    return [fn] {
      try {
        fn();
      } catch (const std::exception& e) {
        AvisoVenda(QString::fromUtf8(e.what()));
      }
    };
  };
  connect(busca, &QAction::triggered, this, guarda([this] { edtCnpjInstituicaoInvokeSearch(); }));
  connect(SpeedButton1, &QPushButton::clicked, this, guarda([this] { SpeedButton1Click(); }));
  connect(Image1, &QPushButton::clicked, this, [this] { reject(); });
  new FiltroTeclado(this, {false, true});
  // The dialog opens on its first field, not on the close button made
  // before it (Enter there would close the dialog without its data).
  cbIntegracaoCartao->setFocus();
}

void TfrmDadosCartao::edtCnpjInstituicaoInvokeSearch() {
  TConsulta& q = FDados.QOpcartao;
  // The text typed is searched as part of the name; the first match by name fills both fields, its
  // CNPJ replacing the text typed.
  q.SetSQL("Select * from Credenciadora with (noLock) where nome like :pNome order by nome");
  q.SetParametro("pNome", "%" + edtCnpjInstituicao->text() + "%");
  q.Abrir();
  // No match empties both fields, so a name searched for is never kept as a CNPJ.
  if (q.Vazia()) {
    AvisoVenda("Operadora não localizada");
    edtCnpjInstituicao->clear();
    edtNomeCredenciadora->clear();
    return;
  }
  q.Primeiro();
  edtCnpjInstituicao->setText(q.Texto("cnpj"));
  edtNomeCredenciadora->setText(q.Texto("nome"));
}

void TfrmDadosCartao::SpeedButton1Click() {
  cbIntegracaoCartao->setFocus();
  const QString cnpj = edtCnpjInstituicao->text();
  // Any character other than 0-9 refuses the data; an empty text passes this loop and is refused
  // by the check below.
  for (QChar c : cnpj) {
    if (c < '0' || c > '9') {
      AvisoVenda("CNPJ Deve conter apenas número");
      return;
    }
  }
  if (cnpj.isEmpty() || !ValidaCNPJ(cnpj)) {
    AvisoVenda("CNPJ Inválido");
    return;
  }
  // An authorisation code shorter than two characters is refused.
  if (edtCodAutorizacao->text().size() < 2) {
    AvisoVenda("Código Autorização inválido");
    return;
  }
  if (!MsgConfirma("Confirma os dados? ")) return;
  // The integration type is the item's first character: "2-Pagamento não integrado..." gives 2.
  vDCtpIntegra = cbIntegracaoCartao->currentText().left(1).toInt();
  vDCcnpjInstPagto = cnpj;
  // The brand by its code, the two digits its item begins with.
  vDCtBand = cbCodBandeira->currentText().left(2);
  vDCcAut = edtCodAutorizacao->text();
  // No change is recorded for a card payment.
  vDCtroco = 0;
  accept();
}

// ---- Payment-99 description ------------------------------------------------------------------

TfrmDescFormaPagto_99::TfrmDescFormaPagto_99(QWidget* pai) : QDialog(pai) {
  setWindowTitle("Descrição da Forma de Pagamento ");
  auto* l = new QVBoxLayout(this);
  l->addWidget(new QLabel("Descrição da Forma de Pagamento ", this));
  auto* pnlCentral = new QWidget(this);
  auto* p = new QVBoxLayout(pnlCentral);
  edtDescricao = new QLineEdit(pnlCentral);
  edtDescricao->setAlignment(Qt::AlignCenter);
  edtDescricao->setToolTip("Informe...");
  // The field is upper case: what is typed is stored that way.
  connect(edtDescricao, &QLineEdit::textEdited, this, [this](const QString& t) {
    const QString maiusculo = NormalizaTexto(t);
    if (maiusculo != t) {
      const int pos = edtDescricao->cursorPosition();
      edtDescricao->setText(maiusculo);
      edtDescricao->setCursorPosition(pos);
    }
  });
  SpeedButton1 = new QPushButton("Confirma", pnlCentral);
  SpeedButton2 = new QPushButton("Cancela", pnlCentral);
  p->addWidget(edtDescricao);
  p->addWidget(SpeedButton1);
  p->addWidget(SpeedButton2);
  l->addWidget(pnlCentral, 0, Qt::AlignCenter);
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
}

void TfrmDescFormaPagto_99::SpeedButton1Click() {
  if (edtDescricao->text().isEmpty()) {
    AvisoVenda("Necessário Informar a Descrição");
    return;
  }
  // The caller's callback, when set, receives the normalised description before the dialog closes.
  if (ExecuteOnClose) ExecuteOnClose(NormalizaTexto(edtDescricao->text()));
  accept();
}

void TfrmDescFormaPagto_99::SpeedButton2Click() {
  // On cancel the callback receives an empty string, telling it that no description was given.
  if (ExecuteOnClose) ExecuteOnClose(QString());
  reject();
}

}  // namespace vizu
