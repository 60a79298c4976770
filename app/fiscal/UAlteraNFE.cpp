// The next-number change and the DANFE reprint screens.
#include "app/fiscal/UAlteraNFE.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

#include "app/data/UDados.h"
#include "app/shell/UCamposTela.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "foundation/base/VIZuRecursos.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"

namespace vizu {

namespace {

// Plain OK dialog, also passed to ValorAceito as the way a refused number is reported, so every
// message of these screens looks alike.
void Informacao(const QString& texto) {
  MensagemDialogo(texto, mbOk, QStringLiteral(" INFORMAÇÃO"), TTipoDialogo::Informacao);
}

}  // namespace

// ---- Next number ---------------------------------------------------------------------------

TFAlteraNFE::TFAlteraNFE(TContextoFiscal contexto, QWidget* pai) : QWidget(pai), FContexto(std::move(contexto)) {
  // Closing destroys the window, so each opening builds a fresh one holding its own context.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Alterar Número do documento fiscal"));
  resize(955, 540);
  auto* l = new QVBoxLayout(this);
  Image1 = new QToolButton(this);
  Image1->setText(QStringLiteral("X"));
  Image1->setToolTip(QStringLiteral("Fechar | "));
  l->addWidget(Image1, 0, Qt::AlignRight);
  // Builds one bordered group with the current number as a label and the next one as an editor,
  // handing both widgets back through the reference arguments.
  auto grupo = [&](const QString& titulo, QLabel*& atual, QLineEdit*& proximo) {
    auto* g = new QGroupBox(titulo, this);
    auto* gl = new QGridLayout(g);
    gl->addWidget(new QLabel(QStringLiteral("Atual"), g), 0, 0);
    atual = new QLabel(g);
    gl->addWidget(atual, 0, 1);
    gl->addWidget(new QLabel(QStringLiteral("Próximo"), g), 1, 0);
    // Every character typed stays; the number is read as shown ("1.500" is
    // fifteen hundred, "2.5" refused naming the field, never made 25).
    proximo = new QLineEdit(g);
    // The accessible name doubles as the field's name in messages, for example "Próximo (Teste)".
    proximo->setAccessibleName(QStringLiteral("Próximo (") + titulo + ")");
    gl->addWidget(proximo, 1, 1);
    l->addWidget(g);
  };
  grupo(QStringLiteral("Produção"), AtualProducao, Edit1);
  grupo(QStringLiteral("Teste"), AtualTeste, Edit2);
  SpeedButton1 = new QPushButton(QStringLiteral("Confirma"), this);
  l->addWidget(SpeedButton1);
  new FiltroTeclado(this);
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { Confirmar(); });
  connect(Image1, &QToolButton::clicked, this, &QWidget::close);
  // The current numbers are shown as soon as the screen opens, through the same ExecutarComando
  // wrapper the other actions run in.
  ExecutarComando([this] { ReabrirEmitente(); });
}

void TFAlteraNFE::ReabrirEmitente() {
  TConsulta& q = FContexto.dados.QEmitente;
  q.SetSQL(QStringLiteral("Select * from Emitente with (noLock) where codigo=:P0"));
  q.SetParametro(0, FContexto.codigoEmitente().trimmed().toInt());
  q.Abrir();
  // An emitter code with no row leaves both labels blank instead of failing.
  AtualProducao->setText(q.Vazia() ? QString() : q.Texto("NumeroNFProd"));
  AtualTeste->setText(q.Vazia() ? QString() : q.Texto("NumeroNFHomolg"));
}

void TFAlteraNFE::Alterar(QLineEdit* edit, const char* coluna) {
  // An empty field means that number is left unchanged.
  if (edit->text().isEmpty()) return;
  TConsulta& p = FContexto.dados.QProcessa;
  // The column name is placed into the text, not bound; only the two fixed names passed by
  // Confirmar reach it.
  p.SetSQL(QStringLiteral("Update Emitente set %1=:P0\nWhere Codigo=:P1").arg(QLatin1String(coluna)));
  p.SetParametro(0, LerQuantidadeInteiraTela(edit->text(), edit->accessibleName()));
  p.SetParametro(1, FContexto.codigoEmitente().trimmed().toInt());
  p.Executar();
  // Re-reading shows the stored value, and clearing the field keeps a second Confirma from storing
  // it again.
  ReabrirEmitente();
  edit->clear();
}

bool TFAlteraNFE::Confirmar() {
  // With both fields empty nothing would change, so the user is told instead of being asked to
  // confirm.
  if (Edit1->text().isEmpty() && Edit2->text().isEmpty()) {
    Informacao(QStringLiteral("NÚMERO DE NF-E INCORRETO"));
    return false;
  }
  // Both numbers are read before either is stored: one refused stores none.
  for (QLineEdit* e : {Edit1, Edit2}) {
    if (!e->text().isEmpty() && !ValorAceito(e, e->accessibleName(), Informacao, LerQuantidadeInteiraTela)) {
      return false;
    }
  }
  if (!MsgConfirma(QStringLiteral("CONFIRMA ALTERAÇÃO"))) return false;
  // Production is stored before test, both within one ExecutarComando call whose result decides
  // the success message.
  const bool ok = ExecutarComando([this] {
    Alterar(Edit1, "NumeroNFProd");
    Alterar(Edit2, "NumeroNFHomolg");
  });
  if (ok) Informacao(QStringLiteral("ALTERAÇÃO REALIZADA COM SUCESSO"));
  return ok;
}

// ---- Reprint -------------------------------------------------------------------------------

TFReimprime::TFReimprime(TContextoFiscal contexto, TVIZuNFeDANFEFR& danfe, QWidget* pai)
    : QWidget(pai), FContexto(std::move(contexto)), FDanfe(danfe) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("REIMPRESSÃO DANFE"));
  resize(955, 540);
  auto* l = new QVBoxLayout(this);
  auto* mes = new QGroupBox(QStringLiteral("Selecione o mês e ano"), this);
  auto* ml = new QHBoxLayout(mes);
  // The state's month, whose folder holds the notes just issued.
  dt1 = new QDateEdit(AgoraNoEstado(FContexto).date(), mes);
  dt1->setDisplayFormat(QStringLiteral("MM/yyyy"));
  ml->addWidget(dt1);
  l->addWidget(mes);
  // Row 0 holds the headings as ordinary items, since the real headers are hidden; search results
  // start at row 1.
  SG = new QTableWidget(1, 2, this);
  SG->horizontalHeader()->hide();
  SG->verticalHeader()->hide();
  SG->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SG->setItem(0, 0, new QTableWidgetItem(QStringLiteral("CHAVE DE ACESSO")));
  SG->setItem(0, 1, new QTableWidgetItem(QStringLiteral("NÚMERO NF-E")));
  SG->setColumnWidth(0, 450);
  SG->setColumnWidth(1, 200);
  l->addWidget(SG);
  auto* local = new QGroupBox(QStringLiteral("Local para impressão"), this);
  auto* ll = new QHBoxLayout(local);
  RadioButton1 = new QRadioButton(QStringLiteral("Impressora"), local);
  RadioButton2 = new QRadioButton(QStringLiteral("PDF"), local);
  RadioButton1->setChecked(true);
  ll->addWidget(RadioButton1);
  ll->addWidget(RadioButton2);
  l->addWidget(local);
  auto* botoes = new QHBoxLayout;
  BitBtn1 = new QPushButton(QStringLiteral("&Pesquisa"), this);
  BitBtn2 = new QPushButton(QStringLiteral("&Imprime"), this);
  SpeedButton1 = new QPushButton(QStringLiteral("Explorar"), this);
  BitBtn6 = new QPushButton(QStringLiteral("&Retorna"), this);
  // Print stays off until a row is picked in EscolherLinha, and Imprimir turns it off again.
  BitBtn2->setEnabled(false);
  for (QPushButton* b : {BitBtn1, BitBtn2, SpeedButton1, BitBtn6}) botoes->addWidget(b);
  l->addLayout(botoes);
  TOpcoesFiltroTeclado teclas;
  teclas.enterAvanca = false;
  new FiltroTeclado(this, teclas);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { Pesquisar(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { Imprimir(); });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { Explorar(); });
  connect(BitBtn6, &QPushButton::clicked, this, &QWidget::close);
  connect(SG, &QTableWidget::cellClicked, this, [this](int linha, int) { EscolherLinha(linha); });
}

// Month name followed by the four-digit year with no separator, appended to the environment's XML
// root to form the month's folder.
QString TFReimprime::NomePastaMes() const { return NomeMes(dt1->date()) + QString::number(dt1->date().year()); }

QString TFReimprime::PastaReimpressao() const { return PastaRaizXml(FContexto.ambiente()) + NomePastaMes(); }

void TFReimprime::Pesquisar() {
  // No folder for the chosen month means there is nothing to list.
  const QString pasta = LocalizarSemCaixa(PastaReimpressao());
  if (!QFileInfo(pasta).isDir()) {
    Informacao(QStringLiteral("SEM MOVIMENTO"));
    return;
  }
  ExecutarComando([&] {
    // The emitter row is reopened here because ImprimirArquivo takes the number of copies from it.
    TConsulta& q = FContexto.dados.QEmitente;
    q.SetSQL(QStringLiteral("Select * from emitente where codigo=:P0"));
    q.SetParametro(0, FContexto.codigoEmitente().trimmed().toInt());
    q.Abrir();
    const QStringList arquivos = ArquivosXml(pasta);
    // One row per XML file, plus the heading row.
    SG->setRowCount(1 + static_cast<int>(arquivos.size()));
    for (int i = 0; i < arquivos.size(); ++i) {
      // The first 44 characters of the file name are the access key; the 9 from index 25 are where
      // that key's layout puts the note number.
      SG->setItem(i + 1, 0, new QTableWidgetItem(arquivos[i].left(44)));
      SG->setItem(i + 1, 1, new QTableWidgetItem(arquivos[i].mid(25, 9)));
    }
  });
}

void TFReimprime::EscolherLinha(int linha) {
  const QTableWidgetItem* item = SG->item(linha, 0);
  const QString chave = item ? item->text() : QString();
  // The heading row's text starts with 'C', so a click there is refused with a hint; a click on an
  // empty row does nothing.
  if (chave.startsWith('C')) {
    MsgAtencao(QStringLiteral("Clique sobre o número da NF-e"));
    return;
  }
  if (chave.isEmpty()) return;
  // Label1 keeps the chosen file name, the key plus "-NFe.xml", until printing.
  Label1 = chave + QStringLiteral("-NFe.xml");
  BitBtn2->setEnabled(true);
}

bool TFReimprime::Imprimir() {
  // The folder comes from the month shown at print time, so it matches the search only while the
  // month is unchanged.
  const QString arquivo = LocalizarSemCaixa(PastaReimpressao() + '/' + Label1);
  return ExecutarComando([&] {
    ImprimirArquivo(arquivo, true);
    // After a print, a new row has to be picked before printing again.
    BitBtn1->setEnabled(true);
    BitBtn2->setEnabled(false);
  });
}

bool TFReimprime::Explorar() {
  const QString arquivo = Dialogos().EscolherArquivoAbrir(
      QStringLiteral("Selecione a NFE"), QString::fromStdString(PastaRaiz()),
      QStringLiteral("Arquivos NFE (*-nfe.XML);;Arquivos XML (*.XML);;Todos os Arquivos (*.*)"));
  // An empty name means the dialog was cancelled; nothing prints and false is returned.
  if (arquivo.isEmpty()) return false;
  return ExecutarComando([&] { ImprimirArquivo(arquivo, false); });
}

void TFReimprime::ImprimirArquivo(const QString& arquivo, bool expandeLogo) {
  TDados& dados = FContexto.dados;
  TVIZuNFe& nfe = FContexto.nfe;
  dados.QConfAmbiente.SetSQL(QStringLiteral("select * from ConfigNfe"));
  dados.QConfAmbiente.Abrir();
  const QString ambiente = FContexto.ambiente().trimmed();
  // Environment "1" is production and "2" homologation, each with its own save folder from
  // ConfigNfe; any other value leaves the component's settings as they were.
  if (ambiente == QLatin1String("1")) {
    nfe.Configuracoes().Arquivos().SetPathSalvar(dados.QConfAmbiente.Texto("LocalArqXML").trimmed().toStdString());
    nfe.Configuracoes().WebServices().Ambiente = taProducao;
  } else if (ambiente == QLatin1String("2")) {
    nfe.Configuracoes().Arquivos().SetPathSalvar(
        dados.QConfAmbiente.Texto("LocalArqXMLTeste").trimmed().toStdString());
    nfe.Configuracoes().WebServices().Ambiente = taHomologacao;
  }
  // The printed user name is blank when the users query has no current row.
  FDanfe.Usuario =
      (dados.QUsuarios.Vazia() || dados.QUsuarios.Eof() ? QString() : dados.QUsuarios.Texto("nome")).toStdString();
  FDanfe.Sistema = kSistemaReimpressao;
  FDanfe.SetFastFile(dados.QConfAmbiente.Texto("LocalRave").trimmed().toStdString());
  // Copies come from the emitter's NViasDANFE, or 1 when that query is empty.
  FDanfe.SetNumCopias(dados.QEmitente.Vazia() ? 1 : dados.QEmitente.Inteiro("NViasDANFE"));
  // Only the reprint of a searched row asks for the expanded logo.
  if (expandeLogo) FDanfe.ExpandeLogoMarca = true;
  const QString logo =
      LocalizarSemCaixa(QString::fromStdString(PastaRaiz()) + QStringLiteral("Lumeno Systems/NF-eTavro_310/logoDanfe.jpg"));
  // The logo is set only when the file exists; otherwise Logo is left as it was.
  if (QFileInfo(logo).isFile()) FDanfe.Logo = logo.toStdString();
  nfe.SetDANFE(&FDanfe);
  // The list is emptied first, so only the loaded file is printed.
  nfe.NotasFiscais().Clear();
  nfe.NotasFiscais().LoadFromFile(arquivo.toStdString());
  if (RadioButton1->isChecked()) {
    nfe.NotasFiscais().Imprimir();
  } else {
    // PDFs go to Arquivos_Pdf under the root folder.
    FDanfe.SetPathPDF(PastaRaiz() + "Arquivos_Pdf");
    nfe.NotasFiscais().ImprimirPDF();
  }
}

}  // namespace vizu
