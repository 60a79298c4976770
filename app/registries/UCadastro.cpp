/*
 * Generic registry screen driven by a TDefinicaoCadastro (fields, grid columns, search SQL,
 * messages and validation hooks), plus the five registries built on it. TFCadastro copies the
 * shared query's rows into FLinhas and shows one of them in the fields as FAtual; columns without
 * a field are kept in FExtras. FEstado moves between browsing, inserting and editing. Confirmar
 * runs leave rules, number and text checks and the definition's validator, and only then does
 * Gravar build an insert or update on QProcessa. Recarregar then reruns the last search or patches
 * the kept rows, and each Def function fills the definition a subclass constructor hands to the
 * base.
 */
#include "app/registries/UCadastro.h"

#include "app/registries/UDocumentoCadastro.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSqlRecord>
#include <QTabWidget>
#include <QScrollArea>

#include <algorithm>
#include <stdexcept>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/data/EVIZuDados.h"
#include "app/shell/UCamposTela.h"
#include "app/shell/UFiltroTeclado.h"
#include "app/shell/UFuncoes.h"
#include "app/data/VIZuEsquema.h"

namespace vizu {

namespace {

// Built once and shared; the Brazilian locale reads and writes a comma as the decimal separator.
const QLocale& LocaleBR() {
  static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
  return l;
}

// A null or invalid value gives empty text. Otherwise the value gets a fixed number of decimals
// and no grouping: 1500.256 with 2 places shows as "1500,26".
QString TextoDecimal(const QVariant& v, int casas) {
  if (v.isNull() || !v.isValid()) return {};
  QLocale l = LocaleBR();
  l.setNumberOptions(QLocale::OmitGroupSeparator);
  return l.toString(v.toDouble(), 'f', casas);
}

// Decimal places of a column as the schema declares them; 2 when the table or the column is not in
// the schema.
int EscalaDe(const QString& tabela, const QString& coluna) {
  if (const TTabela* t = AcharTabela(tabela)) {
    if (const TColuna* c = AcharColuna(*t, coluna)) return c->escala;
  }
  return 2;
}

// One map per current query row, holding every schema column of the table by its schema name. It
// is empty when the table is unknown or the query is past its last row.
QVariantMap LinhaAtual(const TConsulta& q, const TTabela* tabela) {
  QVariantMap m;
  if (!tabela || q.Eof()) return m;
  for (const TColuna& c : tabela->colunas) m.insert(QString::fromLatin1(c.nome), q.Campo(QString::fromLatin1(c.nome)));
  return m;
}

// A column of a kept row, its name in any case.
QVariant ValorDaLinha(const QVariantMap& linha, const QString& coluna) {
  // An exact name match wins; only otherwise are the keys compared ignoring case.
  if (auto it = linha.find(coluna); it != linha.end()) return it.value();
  for (auto it = linha.begin(); it != linha.end(); ++it) {
    if (it.key().compare(coluna, Qt::CaseInsensitive) == 0) return it.value();
  }
  return {};
}

}  // namespace

// Puts a dot after the first digit: "5102" becomes "5.102". Text that is empty or already has a
// dot is returned unchanged, and only four characters are kept, so "51020" also gives "5.102".
QString FormataCFOP(const QString& texto) {
  if (texto.isEmpty() || texto.contains('.')) return texto;
  return texto.left(1) + "." + texto.mid(1, 3);
}

// The definition is moved in and used by Montar, so it must be complete before construction.
TFCadastro::TFCadastro(TDados& dados, TConsulta& consulta, TDefinicaoCadastro definicao, QWidget* pai)
    : QWidget(pai), FDados(dados), FConsulta(consulta), FDef(std::move(definicao)) {
  setObjectName(FDef.nome);
  setWindowTitle(FDef.titulo);
  if (FDef.tamanho.isValid()) resize(FDef.tamanho);
  Montar();
  FFiltro = std::make_unique<FiltroTeclado>(this);
  // Installed after the key filter, so this one sees the keys first: Enter in
  // the grid picks the row instead of moving to the next column.
  qApp->installEventFilter(this);
  // The query is opened only when closed, so one that another screen left open keeps its statement
  // and rows here.
  if (!FConsulta.Aberta()) {
    try {
      FConsulta.Abrir();
    } catch (const EVIZuDados&) {
      // the query of another screen's search may not suit this one; the
      // registry then starts empty
    }
  }
  PreencherGrade();
  // The first kept row is shown, or an empty record when there is none.
  MostrarRegistro(FLinhas.empty() ? QVariantMap() : FLinhas.front());
}

// The filter was installed on the whole application, so it must be removed with the screen.
TFCadastro::~TFCadastro() { qApp->removeEventFilter(this); }

// Lays out the title, the five action buttons and the field form. With painelPesquisa the search
// sits below the fields as a hidden panel toggled by a button; otherwise fields and search are two
// tabs.
void TFCadastro::Montar() {
  auto* raiz = new QVBoxLayout(this);
  auto* titulo = new QLabel(FDef.titulo, this);
  titulo->setObjectName("LabelTitulo");
  raiz->addWidget(titulo);

  auto* botoes = new QHBoxLayout;
  // Tooltips come from dicas by position; a button past the end of the list gets none.
  auto botao = [&](const char* nome, const QString& texto, int i) {
    auto* b = new QPushButton(texto, this);
    b->setObjectName(nome);
    if (i < FDef.dicas.size()) b->setToolTip(FDef.dicas[i]);
    botoes->addWidget(b);
    return b;
  };
  BtnNovo = botao("BtnNovo", "Novo", 0);
  BtnCancela = botao("BtnCancela", "Cancela", 1);
  BtnConfirma = botao("BtnConfirma", "Confirma", 2);
  BtnAltera = botao("BtnAltera", "Altera", 3);
  BtnExclui = botao("BtnExclui", "Exclui", 4);
  if (FDef.painelPesquisa) {
    BtnMostraPesquisa = new QPushButton("Pesquisa", this);
    BtnMostraPesquisa->setObjectName("BtnMostraPesquisa");
    botoes->addWidget(BtnMostraPesquisa);
    connect(BtnMostraPesquisa, &QPushButton::clicked, this, [this] {
      PainelPesquisa->setVisible(!PainelPesquisa->isVisible());
      if (PainelPesquisa->isVisible()) EdPesquisa->setFocus();
    });
  }
  // Their hover resizing, 40 to 35 pixels and back, is done in eventFilter.
  if (FDef.painelPesquisa) {
    // picture buttons that shrink a little under the pointer
    for (QPushButton* b : {BtnNovo, BtnCancela, BtnConfirma, BtnAltera, BtnExclui}) {
      b->setFixedSize(40, 40);
      b->setAttribute(Qt::WA_Hover);
    }
  }
  botoes->addStretch();
  raiz->addLayout(botoes);
  connect(BtnNovo, &QPushButton::clicked, this, [this] { Novo(); });
  connect(BtnCancela, &QPushButton::clicked, this, [this] { Cancelar(); });
  connect(BtnConfirma, &QPushButton::clicked, this, [this] { Confirmar(); });
  connect(BtnAltera, &QPushButton::clicked, this, [this] { Alterar(); });
  connect(BtnExclui, &QPushButton::clicked, this, [this] { Excluir(); });

  PaginaCadastro = new QWidget(this);
  auto* forma = new QFormLayout(PaginaCadastro);
  for (const TCampoCadastro& c : FDef.campos) {
    QWidget* w = nullptr;
    // A width given in the definition wins over the column's width in the schema.
    const int maximo = c.maximo > 0 ? c.maximo : LarguraDaColuna(FDef.tabela, c.coluna);
    if (c.tipo == TCampoCadastro::Tipo::Multilinha) {
      // The limits bind what a person types: a stored value longer than
      // the field's limit is shown, and written back, whole.
      auto* m = new QPlainTextEdit(PaginaCadastro);
      if (maximo > 0) LimitarDigitacao(m, maximo);
      w = m;
    } else {
      auto* e = new QLineEdit(PaginaCadastro);
      // A decimal field keeps every character typed: the one reader takes
      // "1.500,25" and "18,5" and refuses "18.5" naming the field, where a
      // filter without "." would have stored 185.
      const QString& aceita = c.aceita;
      // A non-empty aceita becomes a character class: "0-9." gives "[0-9.]".
      LimitarDigitacao(e, maximo, aceita.isEmpty() ? QString() : "[" + aceita + "]");
      w = e;
    }
    w->setObjectName(c.coluna);
    // HabilitarCampos reads this property, so the field stays read-only even while editing.
    if (c.somenteLeitura) w->setProperty("somenteLeitura", true);
    if (c.semFiltro) IsentarDoFiltroTeclado(w);
    forma->addRow(c.rotulo, w);
    // FCampos follows the definition's order; Novo and Alterar focus its first entry.
    FCampos.emplace_back(c.coluna, w);
  }

  auto* pesquisa = new QWidget(this);
  auto* lp = new QVBoxLayout(pesquisa);
  auto* grupo = new QHBoxLayout;
  grupo->addWidget(new QLabel(FDef.rotuloPesquisa, pesquisa));
  EdPesquisa = new QLineEdit(pesquisa);
  EdPesquisa->setObjectName("EdPesquisa");
  if (FDef.maximoPesquisa > 0) EdPesquisa->setMaxLength(FDef.maximoPesquisa);
  // The accepted characters allow any length of text: "0-9" becomes "[0-9]*", so the NCM search
  // takes digits only.
  if (!FDef.aceitaPesquisa.isEmpty()) {
    EdPesquisa->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[" + FDef.aceitaPesquisa + "]*"), EdPesquisa));
  }
  grupo->addWidget(EdPesquisa);
  BtnPesquisa = new QPushButton("Pesquisar", pesquisa);
  BtnPesquisa->setObjectName("BtnPesquisa");
  BtnPesquisa->setToolTip("Pesquisa");
  grupo->addWidget(BtnPesquisa);
  lp->addLayout(grupo);
  Grade = new QTableWidget(pesquisa);
  Grade->setObjectName("Grade");
  Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grade->setSelectionMode(QAbstractItemView::SingleSelection);
  Grade->setColumnCount(static_cast<int>(FDef.grade.size()));
  QStringList titulos;
  for (const TColunaGrade& g : FDef.grade) titulos << g.titulo;
  Grade->setHorizontalHeaderLabels(titulos);
  lp->addWidget(Grade);
  connect(BtnPesquisa, &QPushButton::clicked, this, [this] { Pesquisar(FDef.sqlPesquisa); });
  // With a typing statement, each change searches without moving the focus, and Enter then moves
  // to the grid.
  if (!FDef.sqlAoDigitar.isEmpty()) {
    connect(EdPesquisa, &QLineEdit::textChanged, this, [this] { Pesquisar(FDef.sqlAoDigitar, false); });
    connect(EdPesquisa, &QLineEdit::returnPressed, this, [this] { Grade->setFocus(); });
  }
  connect(Grade, &QTableWidget::cellDoubleClicked, this, [this] { EscolherDaGrade(); });
  // The fields follow the grid's cursor only while browsing, so moving in the grid never replaces
  // a row being edited.
  connect(Grade, &QTableWidget::currentCellChanged, this, [this](int linha) {
    if (linha < 0 || linha >= static_cast<int>(FLinhas.size()) || EmEdicao()) return;
    MostrarRegistro(FLinhas[static_cast<std::size_t>(linha)]);
  });

  // The fields scroll: a registry with many of them is taller, at their
  // natural height, than a 1366x768 screen gives the main window's screens.
  QScrollArea* campos = AreaRolavel(PaginaCadastro);
  if (FDef.painelPesquisa) {
    auto* pagina = new QWidget(this);
    auto* l = new QVBoxLayout(pagina);
    l->addWidget(campos);
    PainelPesquisa = pesquisa;
    l->addWidget(PainelPesquisa);
    PainelPesquisa->hide();
    raiz->addWidget(pagina);
  } else {
    Abas = new QTabWidget(this);
    Abas->setObjectName("Abas");
    Abas->addTab(campos, "&CADASTRO     ");
    Abas->addTab(pesquisa, "C&ONSULTA  ");
    raiz->addWidget(Abas);
  }
}

// Column names are compared ignoring case; nullptr when no field has that column.
QWidget* TFCadastro::Campo(const QString& coluna) const {
  for (const auto& [c, w] : FCampos) {
    if (c.compare(coluna, Qt::CaseInsensitive) == 0) return w;
  }
  return nullptr;
}

// Works for both line and multi-line fields; an unknown column gives empty text.
QString TFCadastro::TextoCampo(const QString& coluna) const {
  QWidget* w = Campo(coluna);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
  return {};
}

void TFCadastro::SetTextoCampo(const QString& coluna, const QString& texto) {
  QWidget* w = Campo(coluna);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(texto);
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) ColocarTexto(m, texto);
}

// A field's paraGravar converter comes first. A non-decimal field gives its raw text, and a blank
// decimal gives null. Any other decimal is read by LerValorTela naming the field, and its
// invalid_argument becomes EVIZuDados. A column with no field comes from FExtras, and is invalid
// when absent there.
QVariant TFCadastro::Valor(const QString& coluna) const {
  for (const TCampoCadastro& c : FDef.campos) {
    if (c.coluna.compare(coluna, Qt::CaseInsensitive) != 0) continue;
    const QString t = TextoCampo(coluna);
    if (c.paraGravar) return c.paraGravar(t);
    if (c.tipo != TCampoCadastro::Tipo::Decimal) return t;
    if (t.trimmed().isEmpty()) return QVariant();
    try {
      return LerValorTela(t, c.rotulo);
    } catch (const std::invalid_argument& e) {
      throw EVIZuDados(e.what());
    }
  }
  return FExtras.value(coluna);
}

// A paraMostrar converter comes first, and decimals are shown with the column's schema scale. A
// column with no field is kept in FExtras, and Gravar writes it back.
void TFCadastro::SetValor(const QString& coluna, const QVariant& valor) {
  for (const TCampoCadastro& c : FDef.campos) {
    if (c.coluna.compare(coluna, Qt::CaseInsensitive) != 0) continue;
    if (c.paraMostrar) {
      SetTextoCampo(coluna, c.paraMostrar(valor));
      return;
    }
    SetTextoCampo(coluna, c.tipo == TCampoCadastro::Tipo::Decimal ? TextoDecimal(valor, EscalaDe(FDef.tabela, coluna))
                                                                   : valor.toString());
    return;
  }
  FExtras.insert(coluna, valor);
}

void TFCadastro::MostrarRegistro(const QVariantMap& valores) {
  FAtual = valores;
  // Extras of the previously shown row must not leak into the next write.
  FExtras.clear();
  for (const TCampoCadastro& c : FDef.campos) {
    // An absent exact key first empties the field with a null value; the loop below then refills
    // it from a key that differs only in case.
    SetValor(c.coluna, valores.value(c.coluna));
    if (!valores.contains(c.coluna)) {
      // names of the schema may differ in case from the field's column
      for (auto it = valores.begin(); it != valores.end(); ++it) {
        if (it.key().compare(c.coluna, Qt::CaseInsensitive) == 0) SetValor(c.coluna, it.value());
      }
    }
  }
  HabilitarCampos();
  // Runs after the fields are filled and their read-only state is set.
  AoMostrarRegistro();
}

void TFCadastro::HabilitarCampos() {
  for (const auto& [c, w] : FCampos) {
    // A field is read-only when it is marked so, or whenever the screen is browsing.
    const bool so = w->property("somenteLeitura").toBool() || !EmEdicao();
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(so);
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setReadOnly(so);
  }
}

void TFCadastro::PreencherGrade() {
  // The grid keeps the rows it shows: other windows reopen the shared query
  // (a sale screen's lists and searches), and a pick is the row shown.
  FLinhas.clear();
  if (FConsulta.Aberta()) {
    // The position is restored after the walk, as other windows share this query.
    const int atual = FConsulta.Atual();
    const TTabela* tabela = AcharTabela(FDef.tabela);
    try {
      for (FConsulta.Primeiro(); !FConsulta.Eof(); FConsulta.Proximo()) FLinhas.push_back(LinhaAtual(FConsulta, tabela));
    } catch (const EVIZuDados&) {
      FLinhas.clear();  // another screen's statement without this table's columns
    }
    FConsulta.IrPara(atual);
  }
  MostrarLinhas();
}

void TFCadastro::MostrarLinhas() {
  // Signals are blocked so that resizing the grid does not fire currentCellChanged and show some
  // other row.
  Grade->blockSignals(true);
  Grade->setRowCount(static_cast<int>(FLinhas.size()));
  for (int i = 0; i < static_cast<int>(FLinhas.size()); ++i) {
    for (int j = 0; j < static_cast<int>(FDef.grade.size()); ++j) {
      const QVariant v = ValorDaLinha(FLinhas[static_cast<std::size_t>(i)], FDef.grade[j].coluna);
      QString texto = v.toString();
      // Doubles are shown with their column's scale; every other type as plain text.
      if (v.typeId() == QMetaType::Double) texto = TextoDecimal(v, EscalaDe(FDef.tabela, FDef.grade[j].coluna));
      Grade->setItem(i, j, new QTableWidgetItem(texto));
    }
  }
  Grade->blockSignals(false);
}

void TFCadastro::Recarregar(const QVariantMap& antes, const QVariantMap& depois) {
  if (!FSqlPesquisa.isEmpty()) {
    // The registry's own search again, whatever another window set the
    // shared query to meanwhile: the grid shows the rows as stored.
    try {
      FConsulta.SetSQL(FSqlPesquisa);
      FConsulta.SetParametro(0, FParametroPesquisa);
      FConsulta.Abrir();
      PreencherGrade();
      return;
    } catch (const EVIZuDados&) {
    }
  }
  // Before any search, the rows kept with the one written (or gone) changed.
  const auto mesma = [this, &antes](const QVariantMap& l) {
    return FDef.chave.isEmpty() ? l == antes : ValorDaLinha(l, FDef.chave) == ValorDaLinha(antes, FDef.chave);
  };
  // An empty antes means an insert, so depois is appended. A match with an empty depois means a
  // deletion, so the row is erased; any other match is replaced. Without a key, a kept row matches
  // only when all its values equal antes.
  const auto it = antes.isEmpty() ? FLinhas.end() : std::find_if(FLinhas.begin(), FLinhas.end(), mesma);
  if (it == FLinhas.end()) {
    if (!depois.isEmpty()) FLinhas.push_back(depois);
  } else if (depois.isEmpty()) {
    FLinhas.erase(it);
  } else {
    *it = depois;
  }
  MostrarLinhas();
}

void TFCadastro::Avisar(const TAvisoCadastro& aviso, const QString& complemento) {
  // An empty text is how a definition asks for no message.
  if (aviso.texto.isEmpty()) return;
  MensagemDialogo(aviso.texto + complemento, mbOk, aviso.titulo, aviso.tipo);
}

void TFCadastro::Novo() {
  if (EmEdicao()) {
    if (!FDef.recusaNovo.texto.isEmpty()) {
      Avisar(FDef.recusaNovo);
      return;
    }
  }
  // FAnterior is saved only on the first Novo, so Cancelar after two Novo returns to the row shown
  // before the first.
  if (!EmEdicao()) FAnterior = FAtual;
  FEstado = TEstadoRegistro::Inserindo;
  // The new record starts from the definition's defaults, with nothing else kept.
  MostrarRegistro(FDef.padroes);
  if (Abas) Abas->setCurrentIndex(0);
  if (!FCampos.empty()) FCampos.front().second->setFocus();
}

void TFCadastro::Alterar() {
  // Editing needs a shown row; an empty FAtual leaves the state unchanged.
  if (FAtual.isEmpty()) return;  // no row to change
  FEstado = TEstadoRegistro::Editando;
  HabilitarCampos();
  if (Abas) Abas->setCurrentIndex(0);
  if (!FCampos.empty()) FCampos.front().second->setFocus();
}

void TFCadastro::Cancelar() {
  if (!EmEdicao()) return;
  const bool inserindo = FEstado == TEstadoRegistro::Inserindo;
  FEstado = TEstadoRegistro::Navegando;
  // An insert goes back to the row shown before it; an edit redisplays FAtual, dropping what was
  // typed.
  MostrarRegistro(inserindo ? FAnterior : FAtual);
}

void TFCadastro::Gravar() {
  const TTabela* tabela = AcharTabela(FDef.tabela);
  if (!tabela) throw EVIZuDados("Tabela desconhecida: " + FDef.tabela.toStdString());
  QStringList colunas;
  QVariantList valores;
  // Columns are every field in definition order, then each extra whose name no field has; the
  // parameters follow that order as :P0, :P1 and so on.
  for (const TCampoCadastro& c : FDef.campos) {
    colunas << c.coluna;
    valores << Valor(c.coluna);
  }
  for (auto it = FExtras.begin(); it != FExtras.end(); ++it) {
    if (!colunas.contains(it.key(), Qt::CaseInsensitive)) {
      colunas << it.key();
      valores << it.value();
    }
  }
  TConsulta& q = FDados.QProcessa;
  if (FEstado == TEstadoRegistro::Inserindo) {
    QStringList marcas;
    for (int i = 0; i < colunas.size(); ++i) marcas << QString(":P%1").arg(i);
    // The key the insert gave its own row, so that a change right after it
    // edits that row, whatever another workstation inserted meanwhile.
    const QString retorno = FDef.chave.isEmpty() ? QString() : " returning " + FDef.chave + " as chave";
    q.SetSQL("insert into " + FDef.tabela + " (" + colunas.join(',') + ") values (" + marcas.join(',') + ")" +
             retorno);
    for (int i = 0; i < valores.size(); ++i) q.SetParametro(i, valores[i]);
    // Without a key there is nothing to read back, so the insert simply runs.
    if (FDef.chave.isEmpty()) {
      q.Executar();
      return;
    }
    // Opened rather than executed, to read the returned key. For Transp, with chave "Codigo", the
    // statement ends in "returning Codigo as chave", and that value lands in FAtual.
    q.Abrir();
    FAtual.insert(FDef.chave, q.Campo("chave"));
    return;
  }
  QStringList sets;
  for (int i = 0; i < colunas.size(); ++i) sets << colunas[i] + "=:P" + QString::number(i);
  QString sql = "update " + FDef.tabela + " set " + sets.join(',') + " where ";
  QVariantList condicao;
  // The key's parameter comes right after the values. Transportador's seven fields use :P0 to :P6,
  // and its Codigo uses :P7.
  int n = static_cast<int>(colunas.size());
  if (!FDef.chave.isEmpty()) {
    sql += FDef.chave + "=:P" + QString::number(n);
    condicao << FAtual.value(FDef.chave);
  } else {
    // without a key the row is the one holding every value shown before the change
    QStringList partes;
    for (const TColuna& c : tabela->colunas) {
      const QVariant v = FAtual.value(QString::fromLatin1(c.nome));
      // A null takes "is null" and no parameter, so n advances only for the columns that are not
      // null.
      if (v.isNull()) {
        partes << QString::fromLatin1(c.nome) + " is null";
      } else {
        partes << QString::fromLatin1(c.nome) + "=:P" + QString::number(n++);
        condicao << v;
      }
    }
    sql += partes.join(" and ");
  }
  q.SetSQL(sql);
  int i = 0;
  for (const QVariant& v : valores) q.SetParametro(i++, v);
  for (const QVariant& v : condicao) q.SetParametro(i++, v);
  // An update that touched no row is reported as an error, which Confirmar shows through
  // falhaGravar.
  if (q.Executar() == 0) throw EVIZuDados("Registro não encontrado.");
}

bool TFCadastro::DecimaisAceitos(const std::function<double(const QString&, const QString&)>& ler) {
  for (const TCampoCadastro& c : FDef.campos) {
    auto* e = qobject_cast<QLineEdit*>(Campo(c.coluna));
    // Only line fields of decimal type holding text are checked; blanks are left to be stored as
    // null.
    if (c.tipo != TCampoCadastro::Tipo::Decimal || e == nullptr || e->text().trimmed().isEmpty()) continue;
    const auto avisar = [](const QString& m) { MensagemDialogo(m, mbOk, "Atenção", TTipoDialogo::Aviso); };
    // Returns false at the first field ValorAceito refuses, leaving later fields unchecked.
    if (!ValorAceito(e, c.rotulo.trimmed(), avisar, [&](const QString& t, const QString& n) { ler(t, n); })) {
      return false;
    }
  }
  return true;
}

bool TFCadastro::Confirmar() {
  if (!EmEdicao()) return false;
  // the leave rules of the field being edited run first
  if (QWidget* f = focusWidget()) {
    for (const TCampoCadastro& c : FDef.campos) {
      if (Campo(c.coluna) == f && c.aoSair) c.aoSair(*this);
    }
  }
  // Every decimal typed is a number as shown, or the person is told which
  // field holds what is not, and nothing is stored. A negative is refused
  // after the registry's own checks, which may say it in their words.
  if (!DecimaisAceitos(LerNumeroTela)) return false;
  if (FDef.validar && !FDef.validar(*this)) return false;
  if (!DecimaisAceitos(LerValorTela)) return false;
  // Every text as it will be stored fits its column (what a field's leave
  // rule or a stored row placed there included), or it is refused naming
  // the field, and nothing is stored.
  std::vector<TTextoGravado> textos;
  for (const TCampoCadastro& c : FDef.campos) {
    // Decimals were checked above. Only values that are still strings after paraGravar are
    // measured against their columns.
    if (c.tipo == TCampoCadastro::Tipo::Decimal) continue;
    const QVariant v = Valor(c.coluna);
    if (v.typeId() == QMetaType::QString) textos.push_back({Campo(c.coluna), c.rotulo, v.toString(), FDef.tabela, c.coluna});
  }
  const auto avisar = [](const QString& m) { MensagemDialogo(m, mbOk, "Atenção", TTipoDialogo::Aviso); };
  if (!TextosCabem(textos, avisar)) return false;
  // An optional question; a "no" stores nothing and keeps the editing state.
  if (!FDef.perguntaGravar.isEmpty() && !MsgConfirma(FDef.perguntaGravar)) return false;
  try {
    Gravar();
  } catch (const std::exception& e) {
    Avisar(FDef.falhaGravar, QString::fromUtf8(e.what()));
    return false;
  }
  // Read before the state changes: an insert passes an empty antes, so Recarregar appends the new
  // row.
  const QVariantMap antes = FEstado == TEstadoRegistro::Inserindo ? QVariantMap() : FAtual;
  // Starts from FAtual, so the key returned by an insert and the columns without a field survive;
  // the fields' and extras' values then overwrite it.
  QVariantMap gravado = FAtual;
  for (const TCampoCadastro& c : FDef.campos) gravado.insert(c.coluna, Valor(c.coluna));
  for (auto it = FExtras.begin(); it != FExtras.end(); ++it) gravado.insert(it.key(), it.value());
  // Browsing is set before MostrarRegistro, so the shown fields come back read-only.
  FEstado = TEstadoRegistro::Navegando;
  Recarregar(antes, gravado);
  MostrarRegistro(gravado);
  if (Abas) Abas->setCurrentIndex(0);
  Avisar(FDef.gravado);
  return true;
}

void TFCadastro::Excluir() {
  // Deletion works only while browsing a shown row.
  if (EmEdicao() || FAtual.isEmpty()) return;
  if (!MsgConfirma(FDef.perguntaExcluir)) return;
  try {
    TConsulta& q = FDados.QProcessa;
    const TTabela* tabela = AcharTabela(FDef.tabela);
    // With a key the row is found by it; without one, by every column value shown, with nulls as
    // "is null", as in Gravar.
    if (!FDef.chave.isEmpty()) {
      q.SetSQL("delete from " + FDef.tabela + " where " + FDef.chave + "=:P0");
      q.SetParametro(0, FAtual.value(FDef.chave));
    } else {
      QStringList partes;
      QVariantList valores;
      for (const TColuna& c : tabela->colunas) {
        const QVariant v = FAtual.value(QString::fromLatin1(c.nome));
        if (v.isNull()) {
          partes << QString::fromLatin1(c.nome) + " is null";
        } else {
          partes << QString::fromLatin1(c.nome) + "=:P" + QString::number(valores.size());
          valores << v;
        }
      }
      q.SetSQL("delete from " + FDef.tabela + " where " + partes.join(" and "));
      for (int i = 0; i < valores.size(); ++i) q.SetParametro(i, valores[i]);
    }
    // Any failure, including a deletion that removed no row, shows falhaExcluir and leaves the
    // grid unchanged.
    if (q.Executar() == 0) throw EVIZuDados("Registro não encontrado.");
  } catch (const std::exception&) {
    Avisar(FDef.falhaExcluir);
    return;
  }
  // The removed row leaves the kept rows (or the search is rerun), and the first remaining row is
  // shown.
  Recarregar(FAtual, {});
  MostrarRegistro(FLinhas.empty() ? QVariantMap() : FLinhas.front());
}

void TFCadastro::Pesquisar(const QString& sql, bool moverFoco) {
  if (EmEdicao()) return;  // the search would replace the row being edited
  const QString texto = EdPesquisa->text();
  FSqlPesquisa = sql;
  // The text is wrapped as "%text%" for a contains-match, unless the definition asks for an exact
  // match (NCM). The statement and parameter are kept for Recarregar.
  FParametroPesquisa = FDef.exata ? texto : "%" + texto + "%";
  FConsulta.SetSQL(sql);
  FConsulta.SetParametro(0, FParametroPesquisa);
  try {
    // When the statement fails to open, the message is shown and the grid keeps its earlier rows.
    FConsulta.Abrir();
  } catch (const EVIZuDados& e) {
    MsgAtencao(QString::fromUtf8(e.what()));
    return;
  }
  PreencherGrade();
  MostrarRegistro(FLinhas.empty() ? QVariantMap() : FLinhas.front());
  if (!moverFoco) return;  // typing keeps the focus in the field
  if (!FLinhas.empty()) {
    Grade->setFocus();
    Grade->selectRow(0);
  } else {
    // With semResultadoAoSair, the no-result warning comes from leaving the search field, in
    // eventFilter, instead.
    if (!FDef.semResultadoAoSair) Avisar(FDef.semResultado);
    EdPesquisa->setFocus();
  }
}

// The picked row is shown only while browsing; either way the view returns to the fields.
void TFCadastro::EscolherDaGrade() {
  const int linha = Grade->currentRow();
  if (linha >= 0 && linha < static_cast<int>(FLinhas.size()) && !EmEdicao()) {
    MostrarRegistro(FLinhas[static_cast<std::size_t>(linha)]);
  }
  if (Abas) Abas->setCurrentIndex(0);
  if (PainelPesquisa) PainelPesquisa->hide();
}

// Installed on the whole application, this sees events of every object before they reach their
// targets.
bool TFCadastro::eventFilter(QObject* objeto, QEvent* evento) {
  if (auto* b = qobject_cast<QPushButton*>(objeto); b && FDef.painelPesquisa) {
    if (evento->type() == QEvent::HoverMove) b->setFixedSize(35, 35);
    if (evento->type() == QEvent::HoverLeave) b->setFixedSize(40, 40);
  }
  // Enter in the grid is consumed here, so it picks the row instead of moving to the next cell.
  if (objeto == Grade && evento->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(evento)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      EscolherDaGrade();
      return true;
    }
  }
  // leaving a field for another control of the program, not for another window
  const bool saida = evento->type() == QEvent::FocusOut &&
                     static_cast<QFocusEvent*>(evento)->reason() != Qt::ActiveWindowFocusReason &&
                     static_cast<QFocusEvent*>(evento)->reason() != Qt::PopupFocusReason;
  // Leaving the search field moves to the grid when there are results, and otherwise warns that
  // there are none.
  if (saida && objeto == EdPesquisa && FDef.semResultadoAoSair) {
    if (!FLinhas.empty()) {
      Grade->setFocus();
    } else {
      Avisar(FDef.semResultado);
    }
  }
  // A field's leave rule runs whenever the focus leaves that field during editing, such as the
  // CFOP formatting.
  if (saida && EmEdicao() && objeto->isWidgetType()) {
    for (const TCampoCadastro& c : FDef.campos) {
      if (Campo(c.coluna) == objeto && c.aoSair) c.aoSair(*this);
    }
  }
  return QWidget::eventFilter(objeto, evento);
}

void TFCadastro::closeEvent(QCloseEvent* evento) {
  // Closing is refused while inserting or editing; the person must first confirm or cancel.
  if (EmEdicao()) {
    Avisar(FDef.recusaFechar);
    evento->ignore();
    return;
  }
  evento->accept();
}

// ---- The registries --------------------------------------------------------------------------

namespace {

// kAtencaoBox shows an information icon under an "ATENÇÃO" title; kAtencao uses the warning type.
const TAvisoCadastro kInfo(const QString& texto) { return {texto, " INFORMAÇÃO", TTipoDialogo::Informacao}; }
const TAvisoCadastro kAtencaoBox(const QString& texto) { return {texto, "ATENÇÃO", TTipoDialogo::Informacao}; }
const TAvisoCadastro kAtencao(const QString& texto) { return {texto, "Atenção", TTipoDialogo::Aviso}; }

// A CNPJ / CPF field is stored only with agreeing check digits (empty stays
// allowed where the row may lack one); the typed text stays for correction.
std::function<bool(TFCadastro&)> ValidarDocumento(const QString& coluna, bool vazioPermitido) {
  // A refused document moves the focus to its field, so it can be corrected.
  return [coluna, vazioPermitido](TFCadastro& f) {
    const QString documento = f.TextoCampo(coluna).trimmed();
    if (documento.isEmpty() && vazioPermitido) return true;
    const QString m = MensagemCNPJouCPF(documento);
    if (m.isEmpty()) return true;
    MensagemDialogo(m, mbOk, "Atenção", TTipoDialogo::Aviso);
    if (QWidget* campo = f.Campo(coluna)) campo->setFocus();
    return false;
  };
}

// Seven fields keyed by Codigo; an empty CNPJ_T is allowed, but a filled one must be a valid
// document. The search text is limited to 4 characters.
TDefinicaoCadastro DefTransportador() {
  TDefinicaoCadastro d;
  d.nome = "FTransportador";
  d.tabela = "Transp";
  d.chave = "Codigo";
  d.titulo = "Transportador";
  d.tamanho = {955, 540};
  d.campos = {{"NOME", "Nome"},         {"ENDEREÇO / NÚMERO", "Endereco"}, {"COMPLEMENTO", "Complemento"},
              {"CIDADE", "Cidade"},     {"UF", "UF_T"},                    {"CNPJ", "CNPJ_T"},
              {"IE", "IE_T"}};
  d.dicas = {"Novo | Lançamento", "Cancela | ", "Confirma | lançamento", "Altera | lançamento",
             "Exclui | Transportador"};
  d.rotuloPesquisa = "Nome Transportador ";
  d.maximoPesquisa = 4;
  d.sqlPesquisa = "Select * from transp with (noLock) where Nome like :P0";
  d.grade = {{"NOME", "Nome"}, {"ENDEREÇO", "Endereco"}, {"CNPJ", "CNPJ_T"}, {"CIDADE", "Cidade"}, {"UF", "UF_T"}};
  d.gravado = {"Processo finalizado com sucesso", "Parabéns", TTipoDialogo::Informacao};
  d.falhaGravar = kAtencao("Não foi possível gravar.\rMotivo : ");
  d.perguntaExcluir = "CONFIRMA EXCLUSÃO";
  d.falhaExcluir = kInfo("EXCLUSÃO CANCELADA");
  d.recusaFechar = kInfo("ANTES DE SAIR, SALVE OU CANCELE O LANÇAMENTO");
  d.validar = ValidarDocumento("CNPJ_T", true);
  return d;
}

TDefinicaoCadastro DefCFOP() {
  TDefinicaoCadastro d;
  d.nome = "FCFOP";
  d.tabela = "CADCFOP";
  d.chave = "CODIGO";
  d.titulo = "CFOP";
  d.tamanho = {955, 550};
  // Digits and dots only; on leave, an empty CFOP is warned about, and a filled one is formatted,
  // "5102" to "5.102".
  TCampoCadastro cfop{"CFOP", "CFOP"};
  cfop.aceita = "0-9.";
  cfop.aoSair = [](TFCadastro& f) {
    const QString t = f.TextoCampo("CFOP");
    if (t.isEmpty()) {
      MensagemDialogo("Necessário informar o CFOP", mbOk, "Atenção", TTipoDialogo::Aviso);
      return;
    }
    f.SetTextoCampo("CFOP", FormataCFOP(t));
  };
  // A multi-line field limited to 1500 characters typed.
  TCampoCadastro obs{"OBSERVAÇÃO DE INTERESSE DO FISCO", "OBS_FIXA", 1500, TCampoCadastro::Tipo::Multilinha};
  d.campos = {{"DESCRIÇÃO", "Descricao"}, cfop, obs};
  d.dicas = {"Nova | CFOP", "Cancel | Lançamento", "Confirma | CFOP", "Altera | CFOP", "Exclui | CFOP"};
  d.rotuloPesquisa = "Descrição ";
  d.maximoPesquisa = 4;
  // Typing searches without an order; the button searches ordered by descricao.
  d.sqlAoDigitar = "Select * from cadcfop with (noLock) where descricao like :P0";
  d.sqlPesquisa = "select * from cadcfop with (noLock) where descricao like :p0 order by descricao";
  d.grade = {{"DESCRIÇÃO", "Descricao"}, {"CFOP", "CFOP"}};
  d.semResultado = kInfo("CFOP NÃO LOCALIZADO");
  // No results are reported when the search field is left, not when the button is pressed.
  d.semResultadoAoSair = true;
  d.validar = [](TFCadastro& f) {
    if (f.TextoCampo("Descricao").trimmed().isEmpty() || f.TextoCampo("CFOP").trimmed().isEmpty()) {
      MensagemDialogo("DESCRIÇÃO E CODIGO SÃO OBRIGATÓRIOS", mbOk, " INFORMAÇÃO", TTipoDialogo::Informacao);
      return false;
    }
    return true;
  };
  d.gravado = kInfo("REGISTRO GRAVADO COM SUCESSO");
  d.falhaGravar = kAtencaoBox("Ocorreu o seguinte erro : \r");
  d.perguntaExcluir = "CONFIRMA EXCLUSÃO";
  d.falhaExcluir = kInfo("EXCLUSÃO CANCELADA");
  d.recusaFechar = kInfo("ANTES DE SAIR, SALVE OU CANCELE O LANÇAMENTO");
  return d;
}

// The pattern of the two later registries (operation types, authorised persons).
void PadraoPainel(TDefinicaoCadastro& d) {
  d.dicas = {"Novo Lançamento", "Cancela Lançamento", "Salva Lançamento", "Altera Registro", "Exclui Registro"};
  d.painelPesquisa = true;
  d.recusaNovo = kAtencao("O modo de inserir já está ativo");
  d.gravado = kAtencaoBox("Operação Efetuada com sucesso");
  d.falhaGravar = kAtencaoBox("Verifique preenchimento obrigatório");
  d.perguntaExcluir = "Confirma exclusão";
  d.falhaExcluir = kAtencaoBox("Exclusão Cancelada");
  d.recusaFechar = kAtencao("Antes de sair, salve ou cancele a operação");
}

TDefinicaoCadastro DefTipoOperacao() {
  TDefinicaoCadastro d;
  d.nome = "FTipoOperacao";
  d.tabela = "tbTipoOperacao";
  d.chave = "Codigo";
  d.titulo = "Tipo de Operação";
  d.tamanho = {910, 540};
  d.campos = {{"Descricao", "Descricao"}};
  PadraoPainel(d);
  d.rotuloPesquisa = "Descrição ";
  d.sqlAoDigitar = "select * from tbTipoOperacao with (noLock) where descricao like :P0";
  // Typing and the button run the same statement.
  d.sqlPesquisa = d.sqlAoDigitar;
  d.grade = {{"Descrição", "Descricao"}};
  return d;
}

TDefinicaoCadastro DefAutorizado() {
  TDefinicaoCadastro d;
  d.nome = "FAutorizado";
  d.tabela = "autorizaxml";
  d.chave = "Codigo";
  d.titulo = "Autorizados a baixar XML";
  d.tamanho = {910, 535};
  d.campos = {{"NOME", "Nome"}, {"CNPJ / CPF", "Cnpj"}, {"CARGO", "Cargo"}};
  PadraoPainel(d);
  d.rotuloPesquisa = "Informe o nome";
  // No typing statement, so only the button searches.
  d.sqlPesquisa = "select * from autorizaxml with (noLock) where nome like :P0";
  d.grade = {{"CFP/CNPJ", "Cnpj"}, {"NOME", "Nome"}, {"CARGO", "Cargo"}};
  d.validar = ValidarDocumento("Cnpj", true);
  return d;
}

// No key is set, so updates and deletions match a row by every column value shown. The search is
// exact and takes up to 8 digits; manual changes only the name, the title and the noLock hint.
TDefinicaoCadastro DefNCM(bool manual) {
  TDefinicaoCadastro d;
  d.nome = manual ? "frmCadNCM" : "frmNCM";
  d.tabela = "ibpt";
  d.titulo = manual ? "NCM" : "N.C.M.";
  using T = TCampoCadastro::Tipo;
  // The three rates are decimal fields, read with LerValorTela and shown with the ibpt column's
  // scale.
  d.campos = {{"N.C.M.", "ncm"},
              {"% IMPOSTOS FEDERAIS", "nacionalfederal", 0, T::Decimal},
              {"% IMPOSTOS ESTADUAIS", "estadual", 0, T::Decimal},
              {"% IMPOSTOS MUNICIPAIS", "municipal", 0, T::Decimal}};
  d.dicas = {"Novo | Registro", "Cancelar | Lançamento", "Confirma | lançamento", "Alterar | NCM", "Excluir | NCM"};
  d.rotuloPesquisa = "Informe o N.C.M.  ";
  d.maximoPesquisa = 8;
  d.aceitaPesquisa = "0-9";
  d.exata = true;
  d.sqlPesquisa = manual ? "Select * from Ibpt with (noLock) where ncm=:ncm" : "Select * from Ibpt where ncm=:ncm";
  d.grade = {{"N.C.M", "ncm"}, {"%  Federal", "nacionalfederal"}, {"% Estadual", "estadual"},
             {"% Municipal ", "municipal"}};
  d.semResultado = kAtencao("NCM não localizado");
  d.perguntaGravar = "Confirma inclusão?";
  d.perguntaExcluir = "Confirma a exclusão? ";
  // a deletion that removed nothing says so rather than pass for done
  d.falhaExcluir = kAtencao("NCM não excluído");
  d.falhaGravar = kAtencao("Erro ao gravar o NCM: ");
  d.recusaFechar = kInfo("ANTES DE SAIR, SALVE OU CANCELE O LANÇAMENTO");
  return d;
}

}  // namespace

// Each registry pairs its own shared query from TDados with its definition; all behaviour comes
// from TFCadastro.
TFTransportador::TFTransportador(TDados& dados, QWidget* pai)
    : TFCadastro(dados, dados.QTransporte, DefTransportador(), pai) {}

TFCFOP::TFCFOP(TDados& dados, QWidget* pai) : TFCadastro(dados, dados.QCFOP, DefCFOP(), pai) {}

TFTipoOperacao::TFTipoOperacao(TDados& dados, QWidget* pai)
    : TFCadastro(dados, dados.QTipoOperacao, DefTipoOperacao(), pai) {}

TFAutorizado::TFAutorizado(TDados& dados, QWidget* pai)
    : TFCadastro(dados, dados.QAutorizaXml, DefAutorizado(), pai) {}

TfrmNCM::TfrmNCM(TDados& dados, bool manual, QWidget* pai) : TFCadastro(dados, dados.QIbpt, DefNCM(manual), pai) {}

}  // namespace vizu
