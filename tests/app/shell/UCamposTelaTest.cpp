// How every screen reads a number, limits a field and tells an entry.
#include "app/shell/UCamposTela.h"

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include <optional>
#include <stdexcept>

namespace vizu {
namespace {

// A "." groups thousands only before groups of exactly three digits; ","
// is the decimal mark; anything else is refused.
TEST(CamposTela, NumeroComoSeEscreveNoBrasil) {
  const struct {
    const char* texto;
    std::optional<double> valor;  // none: refused
  } casos[] = {
      {"1.500", 1500},      {"1.500,00", 1500},   {"1,5", 1.5},         {"1500", 1500},
      {"abc", {}},          {"1,2,3", {}},        {"1.50", {}},         {"2.5", {}},
      {"1.500.000,25", 1500000.25}, {" 0,01 ", 0.01}, {"-3,5", -3.5}, {",5", 0.5},
      {"1234.567", {}},     {"1.5000", {}},       {"1.500.00", {}},     {"5,", {}},
      {"", {}},             {"1 500", {}},        {"1e3", {}},          {"R$ 10,00", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    if (c.valor) {
      EXPECT_DOUBLE_EQ(LerNumeroTela(c.texto), *c.valor);
    } else {
      EXPECT_THROW(LerNumeroTela(c.texto), std::invalid_argument);
    }
  }
  try {
    LerNumeroTela("1.50", "R$ Valor");
    ADD_FAILURE() << "1.50 was read";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Campo \"R$ Valor\": '1.50' não é um número (escreva como 1.500,00 ou 1,5)");
  }
  // An amount typed in a money or quantity field is never negative.
  EXPECT_DOUBLE_EQ(LerValorTela("1.500,25"), 1500.25);
  EXPECT_DOUBLE_EQ(LerValorTela("0"), 0);
  for (const char* negativo : {"-1", " -0", "-1.500,00"}) {
    try {
      LerValorTela(negativo, "(R$) Frete");
      ADD_FAILURE() << negativo << " was read";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()),
                QString::fromUtf8("Campo \"(R$) Frete\": '%1' não é um valor aceito (não pode ser negativo)")
                    .arg(negativo));
    }
  }
  // A count (the volumes) is a whole number written the same way.
  const struct {
    const char* texto;
    std::optional<int> valor;  // none: refused
  } contagens[] = {{"3", 3},      {"1.500", 1500}, {" 12 ", 12},      {"2,5", {}},  {"3,0", {}},
                   {"1.50", {}},  {"2.5", {}},     {"-1", {}},        {"abc", {}},  {"", {}},
                   {"99999999999", {}}};
  for (const auto& c : contagens) {
    SCOPED_TRACE(c.texto);
    if (c.valor) {
      EXPECT_EQ(LerQuantidadeInteiraTela(c.texto, "QUANTIDADE "), *c.valor);
    } else {
      try {
        LerQuantidadeInteiraTela(c.texto, "QUANTIDADE ");
        ADD_FAILURE() << "read";
      } catch (const std::invalid_argument& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QString::fromUtf8("Campo \"QUANTIDADE\": '%1' não é um número inteiro (escreva como 3 ou 1.500)")
                      .arg(c.texto));
      }
    }
  }
}

// A limit binds what a person types: the program's value stays whole, the
// person may shorten it but not lengthen it past the limit nor add a
// character the field does not take.
TEST(CamposTela, LimiteSoNoQueSeDigita) {
  QLineEdit cep;
  LimitarDigitacao(&cep, 8, "[0-9]");
  cep.setText("60.000-100");
  EXPECT_EQ(cep.text(), "60.000-100");
  EXPECT_TRUE(cep.hasAcceptableInput());
  cep.setFocus();
  cep.end(false);
  QTest::keyClick(&cep, Qt::Key_5);
  EXPECT_EQ(cep.text(), "60.000-100");
  QTest::keyClick(&cep, Qt::Key_Backspace);
  EXPECT_EQ(cep.text(), "60.000-10");
  QTest::keyClick(&cep, Qt::Key_0);
  EXPECT_EQ(cep.text(), "60.000-10");
  cep.selectAll();
  QTest::keyClicks(&cep, "6000010099");
  EXPECT_EQ(cep.text(), "60000100");
  QTest::keyClicks(&cep, "-");
  EXPECT_EQ(cep.text(), "60000100");

  QPlainTextEdit memo;
  LimitarDigitacao(&memo, 10);
  QTest::keyClicks(&memo, "ABCDEFGHIJKL");
  EXPECT_EQ(memo.toPlainText(), "ABCDEFGHIJ");
  AcrescentarLinha(&memo, "NF-E REFERENCIADA :1");
  ColocarTexto(&memo, memo.toPlainText() + " CUPOM");
  const QString completo = "ABCDEFGHIJ\nNF-E REFERENCIADA :1 CUPOM";
  EXPECT_EQ(memo.toPlainText(), completo);
  memo.moveCursor(QTextCursor::End);
  QTest::keyClicks(&memo, "XY");
  EXPECT_EQ(memo.toPlainText(), completo);
  // Over the limit a person may only shorten it, as in the line edit.
  memo.moveCursor(QTextCursor::Start);
  QTest::keyClick(&memo, Qt::Key_Delete);
  QTest::keyClicks(&memo, "ZW");
  EXPECT_EQ(memo.toPlainText(), completo.mid(1));
}

// A text is checked against its column as the note counts it, in
// characters: sixty accented letters fit a column of sixty; one more is
// refused naming the field, which gets the focus, and nothing after it is
// looked at.
TEST(CamposTela, TextoMaiorQueAColunaRecusadoPeloNomeDoCampo) {
  const int largura = LarguraDaColuna(u"Transp", u"Nome");
  ASSERT_GT(largura, 0);
  EXPECT_EQ(LarguraDaColuna(u"transp", u"NOME"), largura);
  EXPECT_EQ(LarguraDaColuna(u"Transp", u"Codigo"), 0);  // not a text
  EXPECT_EQ(LarguraDaColuna(u"SemTabela", u"Nome"), 0);

  const QString cabe(largura, QChar(u'Ç'));
  EXPECT_TRUE(MensagemTextoLongo("NOME", cabe, largura).isEmpty());
  EXPECT_EQ(MensagemTextoLongo(" NOME ", cabe + "X", largura),
            QString("Campo \"NOME\": o texto tem %1 caracteres e cabem no máximo %2.\rNada foi gravado.")
                .arg(largura + 1)
                .arg(largura));

  QWidget janela;
  auto* nome = new QLineEdit(&janela);
  auto* cidade = new QLineEdit(&janela);
  janela.show();
  QStringList avisos;
  const auto avisar = [&avisos](const QString& m) { avisos << m; };
  EXPECT_TRUE(TextosCabem({{nome, "NOME", cabe, "Transp", "Nome"}, {cidade, "CIDADE", "X", "Transp", "Cidade"}},
                          avisar));
  EXPECT_TRUE(avisos.isEmpty());
  const QString longa(LarguraDaColuna(u"Transp", u"Cidade") + 1, QChar(u'A'));
  EXPECT_FALSE(TextosCabem({{nome, "NOME", cabe, "Transp", "Nome"},
                            {cidade, "CIDADE", longa, "Transp", "Cidade"},
                            {nome, "NOME", cabe + "X", "Transp", "Nome"}},
                           avisar));
  ASSERT_EQ(avisos.size(), 1);
  EXPECT_TRUE(avisos[0].startsWith("Campo \"CIDADE\"")) << avisos[0].toStdString();
  EXPECT_EQ(janela.focusWidget(), cidade);

  // Typing stops at the column; what the program places stays whole.
  QLineEdit campo;
  LimitarAColuna(&campo, u"Transp", u"Nome");
  campo.show();
  QTest::keyClicks(&campo, QString(largura + 5, QChar(u'B')));
  EXPECT_EQ(campo.text(), QString(largura, QChar(u'B')));
  campo.setText(cabe + "X");
  EXPECT_EQ(campo.text(), cabe + "X");
}

TEST(CamposTela, EntradaEhAVindaDeOutroCampo) {
  for (const auto& [razao, entrada] : {std::pair{Qt::TabFocusReason, true}, std::pair{Qt::MouseFocusReason, true},
                                       std::pair{Qt::OtherFocusReason, true},
                                       std::pair{Qt::ActiveWindowFocusReason, false},
                                       std::pair{Qt::PopupFocusReason, false}}) {
    const QFocusEvent e(QEvent::FocusIn, razao);
    EXPECT_EQ(EntrouNoCampo(&e), entrada) << razao;
  }
  const QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
  EXPECT_FALSE(EntrouNoCampo(&saida));
}

}  // namespace
}  // namespace vizu
