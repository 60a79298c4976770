/*
 * Builds the fixed-asset and consumption item register on top of the generic TFCadastro form.
 * DefMaterialConsumo describes the table, fields, search, grid and messages, and hands ValidarItem
 * over as the save check. The ICMS CST, calculation-basis mode and origin fields are read-only;
 * they are filled only from the four combo boxes the constructor adds, and each box writes a short
 * code into its field while the form is editing. The PIS, COFINS and IPI codes are stored as a
 * three-letter prefix plus two digits and shown without the prefix. eventFilter prefills those
 * fields and their rates with "0" on entry, so one typed digit makes a full code.
 */
#include "app/registries/UMaterialConsumo.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include "app/shell/UCamposTela.h"
#include "app/shell/UFuncoes.h"

namespace vizu {

namespace {

// The leading two characters of each entry become the code written into CST_ICMS, so every entry
// must start with its two-digit code.
const QStringList kCSTIcmsConsumo = {
    "00 - Tributada integralmente",
    "10 - Tributada e com cobrança do ICMS por substituição tributária",
    "20 - Com redução de base de cálculo",
    "30 - Isenta ou não tributada e com cobrança do ICMS por substituição tributária",
    "40 - Isenta",
    "41 - Não tributada",
    "50 - Suspensão",
    "51 - Diferimento",
    "60 - ICMS cobrado anteriormente por substituição tributária",
    "70 - Com redução de base de cálculo e cobrança do ICMS por substituição tributária",
    "90 - Outros",
};

// The leading three characters of each entry are taken as the code, so the entries use a
// three-digit code with no space before the dash.
const QStringList kCSOSNConsumo = {
    "101-Tributada pelo Simples Nacional com permissão de crédito",
    "102-Tributada pelo Simples Nacional sem permissão de crédito",
    "103-Isenção do ICMS no Simples Nacional para faixa de receita bruta",
    "201-Tributada pelo Simples Nacional com permissão de crédito e com cobrança do ICMS por substituição tributária",
    "202-Tributada pelo Simples Nacional sem permissão de crédito e com cobrança do ICMS por substituição tributária",
    "203-Isenção do ICMS no Simples Nacional para faixa de receita bruta e com cobrança do ICMS por substituição "
    "tributária",
    "300-Imune",
    "400-Não tributada pelo Simples Nacional",
    "500-ICMS cobrado anteriormente por substituição tributária (substituído) ou por antecipação",
    "900-Outros",
};

// Only the first character is kept, so the entry order must match the digits 0 to 3 that
// ValidarItem accepts.
const QStringList kModBCConsumo = {"0 - Margem Valor agregado", "1 - Pauta(Valor)", "2 - Preço Tabelado Max.(Valor)",
                            "3 - Valor da Operação"};

// The first character of each entry is written into OrigemP.
const QStringList kOrigemConsumo = {
    "0 - Nacional, exceto as indicadas nos códigos 3 a 5",
    "1 - Estrangeira - Importação direta, exceto a indicada no código 6",
    "2 - Estrangeira - Adquirida no mercado interno, exceto a indicada no código 7",
    "3 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 40% e inferior ou igual a 70%",
    "4 - Nacional, cuja produção tenha sido feita em conformidade com os processos produtivos básicos",
    "5 - Nacional, mercadoria ou bem com Conteúdo de Importação inferior ou igual a 40%",
    "6 - Estrangeira - Importação direta, sem similar nacional, constante em lista de Resolução CAMEX",
    "7 - Estrangeira - Adquirida no mercado interno, sem similar nacional, constante em lista de Resolução CAMEX",
};

// Shows the rejection and moves focus to the offending field, if the form has a widget for that
// column, so the user can correct it at once.
void Rejeita(TFCadastro& f, const QString& motivo, const QString& coluna) {
  MsgAtencao("REJEIÇÃO - MOTIVO:\r" + motivo);
  if (QWidget* w = f.Campo(coluna)) w->setFocus();
}

// Drops the three-letter prefix for display: a stored "pis01" is shown as "01".
QString SemPrefixo(const QVariant& v) { return v.toString().mid(3); }

// Builds a digits-only code field whose stored value is the prefix plus the normalised code. With
// prefix "cof", a typed "1" is stored as "cof01". Blank text is stored as a null QString rather
// than a bare prefix.
TCampoCadastro CampoCodigo(const QString& rotulo, const QString& coluna, const QString& prefixo) {
  TCampoCadastro c{rotulo, coluna, 3};
  c.aceita = "0-9";
  c.paraGravar = [prefixo](const QString& t) -> QVariant {
    const QString codigo = TFMaterialConsumo::CodigoDoisDigitos(t.trimmed());
    return codigo.isEmpty() ? QString() : prefixo + codigo;
  };
  c.paraMostrar = SemPrefixo;
  return c;
}

// Checks run in a fixed order and stop at the first failure, so the user sees one reason at a time
// with focus on that field.
bool ValidarItem(TFCadastro& f) {
  // the text shown: a negative rate is refused after these checks, by name
  auto vazio = [&](const char* c) { return f.TextoCampo(c).trimmed().isEmpty(); };
  // The comma expression shows the rejection and then returns false in one statement.
  if (vazio("CodInterno")) return Rejeita(f, "Necessário informar o código", "CodInterno"), false;
  if (vazio("NCM")) return Rejeita(f, "NCM INVÁLIDO", "NCM"), false;
  if (vazio("Descricao")) return Rejeita(f, "DESCRIÇÃO DO PRODUTO INVÁLIDA", "Descricao"), false;
  if (f.Valor("Unidade").toString().size() < 2) return Rejeita(f, "UNIDADE INVÁLIDA", "Unidade"), false;
  QVariant preco;
  try {
    // A price that Valor cannot produce (it throws) leaves preco null and is rejected like a
    // missing one.
    preco = f.Valor("Preco");
  } catch (const std::exception&) {
  }
  if (preco.isNull() || preco.toDouble() < 0) return Rejeita(f, "PREÇO UNITÁRIO INDEVIDO", "Preco"), false;
  // The combo writes "CST" plus two or three digits ("CST00" or "CST101"), so fewer than five
  // characters means no code was chosen.
  if (f.Valor("CST_ICMS").toString().size() < 5) return Rejeita(f, "CST DO ICMS INVÁLIDO", "CST_ICMS"), false;
  if (vazio("Aliq_ICMS")) return Rejeita(f, "PERCENTUAL DO ICMS INVÁLIDO", "Aliq_ICMS"), false;
  // a code of more than two digits would not fit its column
  if (f.Valor("CST_IPI").toString().size() != 5) return Rejeita(f, "CST DO IPI INVÁLIDO", "CST_IPI"), false;
  if (vazio("Aliq_IPI")) return Rejeita(f, "PERCENTUAL DO IPI INVÁLIDO", "Aliq_IPI"), false;
  // PIS and COFINS codes are optional; when present they must have the same five-character shape
  // as the IPI code.
  if (!vazio("CST_PIS") && f.Valor("CST_PIS").toString().size() != 5) {
    return Rejeita(f, "CST DO PIS INVÁLIDO", "CST_PIS"), false;
  }
  if (!vazio("CST_COFINS") && f.Valor("CST_COFINS").toString().size() != 5) {
    return Rejeita(f, "CST DO COFINS INVÁLIDO", "CST_COFINS"), false;
  }
  // Unlike the other checks, a missing origin shows a plain warning and moves no focus.
  if (vazio("OrigemP")) {
    MensagemDialogo("Necessário informar a origem do produto", mbOk, "Atenção", TTipoDialogo::Aviso);
    return false;
  }
  // Only a single digit 0 to 3 passes, which is what the modBC combo writes from kModBCConsumo.
  const QString mod = f.Valor("ModBC_ICMS").toString();
  if (mod.size() != 1 || !QString("0123").contains(mod)) {
    return Rejeita(f, "MODALIDADE B. CÁLCULO ICMS INVÁLIDA", "ModBC_ICMS"), false;
  }
  return true;
}

// Describes the ProdAtivoFixo register, keyed by Codigo. The fields that hold tax codes chosen
// from lists are made read-only here so they can only change through the combos.
TDefinicaoCadastro DefMaterialConsumo() {
  TDefinicaoCadastro d;
  d.nome = "FMaterialConsumo";
  d.tabela = "ProdAtivoFixo";
  d.chave = "Codigo";
  d.titulo = "Produto do Ativo Fixo e/ou Consumo";
  d.tamanho = {910, 570};
  using T = TCampoCadastro::Tipo;
  TCampoCadastro cstIcms{"CST ICMS", "CST_ICMS"};
  cstIcms.somenteLeitura = true;
  TCampoCadastro modBC{"Modalidade B.Cálculo ICMS", "ModBC_ICMS"};
  modBC.somenteLeitura = true;
  TCampoCadastro origem{"Origem do produto", "OrigemP"};
  origem.somenteLeitura = true;
  d.campos = {
      {"Código", "CodInterno"},
      {"Descrição", "Descricao", 0, T::Multilinha},
      // kept as typed and read as shown: "1.250,90" is a price with cents
      {"R$ Unitário", "Preco", 0, T::Decimal},
      {"UN", "Unidade"},
      cstIcms,
      {"% ICMS", "Aliq_ICMS", 0, T::Decimal},
      {"NCM", "NCM"},
      modBC,
      CampoCodigo("CST PIS", "CST_PIS", "pis"),
      {"% PIS", "Aliq_PIS", 0, T::Decimal},
      CampoCodigo("CST COFINS", "CST_COFINS", "cof"),
      {"% COFINS", "Aliq_CONFINS", 0, T::Decimal},
      {"CEST", "CEST"},
      CampoCodigo("CST IPI", "CST_IPI", "ipi"),
      {"% IPI", "Aliq_IPI", 0, T::Decimal},
      origem,
      {"Informações adicionais do produto", "infAdProd", 450, T::Multilinha},
      {"Cod. Equad. IPI", "cEnqIPI"},
  };
  d.dicas = {"Novo | ", "Cancela | ", "Confirma | ", "Altera |", "Exclui | "};
  d.rotuloPesquisa = "Descrição ";
  d.sqlPesquisa = "Select * from ProdAtivoFixo with (noLock) where Descricao like :P0";
  d.grade = {{"CodInterno", "CodInterno"},   {"Descricao", "Descricao"},     {"Preco", "Preco"},
             {"Unidade", "Unidade"},         {"OrigemP", "OrigemP"},         {"Regime_ICMS", "Regime_ICMS"},
             {"CST_ICMS", "CST_ICMS"},       {"ModBC_ICMS", "ModBC_ICMS"},   {"CST_PIS", "CST_PIS"},
             {"CST_COFINS", "CST_COFINS"},   {"Aliq_PIS", "Aliq_PIS"},       {"Aliq_CONFINS", "Aliq_CONFINS"},
             {"ICMS_Pauta", "ICMS_Pauta"},   {"Aliq_ICMS", "Aliq_ICMS"},     {"NCM", "NCM"},
             {"PercTribAprox", "PercTribAprox"}};
  d.recusaNovo = {"VOCÊ JÁ ESTÁ NO MODO DE INSERIR DADOS", "Atenção", TTipoDialogo::Aviso};
  d.gravado = {"REGISTRO GRAVADO COM SEUCESSO", "ATENÇÃO", TTipoDialogo::Informacao};
  d.falhaGravar = {"Erro ao tentar gravar registro.", "ATENÇÃO", TTipoDialogo::Informacao};
  d.perguntaExcluir = "CONFIRMA EXCLUSÃO";
  d.falhaExcluir = {"EXCLUSÃO CANCELADA", "ATENÇÃO", TTipoDialogo::Informacao};
  d.recusaFechar = {"ANTES DE SAIR, SALVE OU CANCELE O LANÇAMENTO", "Atenção", TTipoDialogo::Aviso};
  d.validar = ValidarItem;
  // Preco is given a default of 0.01.
  d.padroes = {{"Preco", 0.01}};
  return d;
}

// Returns the first character of the issuer's Campo_1, or an empty string when the issuer query is
// at its end or reading it throws. The constructor shows one ICMS list for "0" and the other for
// "1".
QString Regime(TDados& dados) {
  try {
    if (!dados.QEmitente.Eof()) return dados.QEmitente.Texto("Campo_1").left(1);
  } catch (const std::exception&) {
  }
  return {};
}

}  // namespace

// Strips leading zeros down to two characters and pads back to two: "1" gives "01", "001" gives
// "01", "0" gives "00". Text with non-digits, including empty text, is returned as is. Longer
// significant numbers such as "123" are not truncated.
QString TFMaterialConsumo::CodigoDoisDigitos(const QString& texto) {
  static const QRegularExpression digitos("^[0-9]+$");
  if (!digitos.match(texto).hasMatch()) return texto;
  QString t = texto;
  while (t.size() > 2 && t.startsWith('0')) t.remove(0, 1);
  return t.rightJustified(2, '0');
}

TFMaterialConsumo::TFMaterialConsumo(TDados& dados, QWidget* pai)
    : TFCadastro(dados, dados.QProdutoAtivo, DefMaterialConsumo(), pai) {
  // Assumes the base form lays PaginaCadastro out with a QFormLayout; the combos are appended as
  // extra rows below the defined fields.
  auto* forma = static_cast<QFormLayout*>(PaginaCadastro->layout());
  auto lista = [&](const char* nome, const QStringList& itens, int pre) {
    auto* c = new QComboBox(PaginaCadastro);
    c->setObjectName(nome);
    c->addItems(itens);
    c->setCurrentIndex(pre);
    return c;
  };
  // The CST and CSOSN lists start with no selection, while mode and origin start on their first
  // entry.
  cbCSTIcms = lista("cbCSTIcms", kCSTIcmsConsumo, -1);
  cbCSOSNIcms = lista("cbCSOSNIcms", kCSOSNConsumo, -1);
  cbModBC = lista("cbModBC", kModBCConsumo, 0);
  cbOrigem = lista("cbOrigem", kOrigemConsumo, 0);
  forma->addRow("CST", cbCSTIcms);
  forma->addRow("CSOSN", cbCSOSNIcms);
  forma->addRow("Modalidade", cbModBC);
  forma->addRow("Origem", cbOrigem);
  // With a regime other than "0" or "1", both ICMS lists stay hidden and CST_ICMS cannot be
  // filled.
  const QString regime = Regime(dados);
  cbCSTIcms->setVisible(regime == "0");
  cbCSOSNIcms->setVisible(regime == "1");
  // Builds one handler per list, differing only in how many leading characters form the code.
  // Focus then moves to the ICMS rate, the next thing to type.
  auto escolheCST = [this](QComboBox* c, int tamanho) {
    return [this, c, tamanho](int i) {
      // activated fires only on a user choice; choices made while the form is not editing are
      // ignored so they cannot alter a displayed record.
      if (i < 0 || !EmEdicao()) return;
      SetTextoCampo("CST_ICMS", "CST" + c->itemText(i).left(tamanho));
      Campo("Aliq_ICMS")->setFocus();
    };
  };
  connect(cbCSTIcms, &QComboBox::activated, this, escolheCST(cbCSTIcms, 2));
  connect(cbCSOSNIcms, &QComboBox::activated, this, escolheCST(cbCSOSNIcms, 3));
  // Writes the mode digit, e.g. "2 - Preço Tabelado Max.(Valor)" gives "2".
  connect(cbModBC, &QComboBox::activated, this, [this](int i) {
    if (i >= 0 && EmEdicao()) SetTextoCampo("ModBC_ICMS", cbModBC->itemText(i).left(1));
  });
  connect(cbOrigem, &QComboBox::activated, this, [this](int i) {
    if (i >= 0 && EmEdicao()) SetTextoCampo("OrigemP", cbOrigem->itemText(i).left(1));
  });
}

// Only acts while editing, and always passes the event on to TFCadastro afterwards so the base
// form's own handling still runs.
bool TFMaterialConsumo::eventFilter(QObject* objeto, QEvent* evento) {
  // Entering the field: the focus coming from another field, not the window
  // activated again nor a list closing (the rate typed there stays).
  if (EntrouNoCampo(evento) && EmEdicao()) {
    for (const char* c : {"CST_PIS", "Aliq_PIS", "CST_COFINS", "Aliq_CONFINS", "CST_IPI", "Aliq_IPI"}) {
      if (Campo(c) == objeto) {
        auto* e = static_cast<QLineEdit*>(Campo(c));
        // Each entry resets the field to "0", so a value already there is replaced, and the caret
        // sits after the zero.
        e->setText("0");
        e->setCursorPosition(1);
        // Entered by Tab the line edit then selects its text: the caret goes
        // after the "0" once it has, so that typing 1 gives "01".
        QTimer::singleShot(0, e, [e] {
          if (e->text() == QLatin1String("0") && e->hasSelectedText()) {
            e->deselect();
            e->setCursorPosition(1);
          }
        });
      }
    }
  }
  // Tabbing out of the last field jumps to the Novo button rather than continuing the tab order.
  if (evento->type() == QEvent::FocusOut && objeto == Campo("cEnqIPI") &&
      static_cast<QFocusEvent*>(evento)->reason() == Qt::TabFocusReason) {
    BtnNovo->setFocus();
  }
  return TFCadastro::eventFilter(objeto, evento);
}

}  // namespace vizu
