/*
 * Reads numbers typed on screens in Brazilian notation and throws std::invalid_argument with a
 * message built by Recusar. ValorAceito turns that exception into a warning and puts the focus on
 * the field, with MostrarCampo showing its tab. LimitarDigitacao gives each line edit one
 * TValidadorDigitacao and each memo a textChanged handler, and both restrict only typing.
 * ColocarTexto and AcrescentarLinha set a property on the memo while they write, so the handler
 * keeps their text. TextosCabem checks each text against its column width before anything is
 * stored and stops at the first one that is too long.
 */
#include "app/shell/UCamposTela.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextCursor>
#include <QValidator>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "app/data/VIZuDialetoSQL.h"

namespace vizu {

namespace {

[[noreturn]] void Recusar(const QString& texto, const QString& campo, const char* esperado) {
  // With texto "abc" and campo " Preço " the message reads: Campo "Preço": 'abc' não é …, with the
  // field name trimmed.
  QString m = "'" + texto + "' não é " + QString::fromUtf8(esperado);
  if (!campo.trimmed().isEmpty()) m = "Campo \"" + campo.trimmed() + "\": " + m;
  throw std::invalid_argument(m.toStdString());
}

// Optional sign; digits, or 1 to 3 digits followed by groups of ".ddd";
// then optionally "," and decimals. ",5" is a half; "5," is not a number.
const QRegularExpression& FormaNumero() {
  // "1.500,00" takes the grouped branch plus decimals. "1.50" fails because a group needs three
  // digits. Everything is optional, so "" and "-" also match, and LerNumeroTela has to demand a
  // digit separately.
  static const QRegularExpression r(QStringLiteral("^-?(?:[0-9]+|[0-9]{1,3}(?:\\.[0-9]{3})+)?(?:,[0-9]+)?$"));
  return r;
}

const char* const kPropriedadeColocando = "vizuColocando";

// The typing limits of a line edit. A validator sees every change but not
// where it came from: setText clears the edit history before validating,
// so a change without history is the program's and is taken whole.
class TValidadorDigitacao : public QValidator {
 public:
  explicit TValidadorDigitacao(QLineEdit* campo) : QValidator(campo), FCampo(campo), FAnterior(campo->text()) {
    // FAnterior follows every accepted change, so validate always compares against the last
    // accepted text.
    connect(campo, &QLineEdit::textChanged, this, [this](const QString& t) { FAnterior = t; });
  }
  int maximo = 0;
  QRegularExpression aceita;

  State validate(QString& texto, int&) const override {
    // Only an edit by the person leaves undo history, so from that point on each change is
    // checked.
    if (!FCampo->isUndoAvailable()) return Acceptable;
    // A text longer than maximo is still allowed when it is no longer than the previous text. With
    // maximo 5 and "60.000-100" placed, deleting down to 9 characters passes, and typing an 11th
    // fails.
    const bool cabe = maximo <= 0 || texto.size() <= maximo || texto.size() <= FAnterior.size();
    // With aceita "[0-9]", "60.000-100" holds two characters outside the class. Typing another "."
    // makes three, so the change is Invalid.
    return cabe && Estranhos(texto) <= Estranhos(FAnterior) ? Acceptable : Invalid;
  }

 private:
  // Characters outside the class: the person adds none, but may keep
  // those of a value the program placed ("60.000-100" in a digits field).
  qsizetype Estranhos(const QString& t) const {
    // An empty class means any character is allowed.
    if (aceita.pattern().isEmpty()) return 0;
    qsizetype n = 0;
    for (const QChar c : t) {
      // Each character is matched alone against the anchored pattern set in LimitarDigitacao.
      if (!aceita.match(QString(c)).hasMatch()) ++n;
    }
    return n;
  }

  QLineEdit* FCampo;
  QString FAnterior;
};

}  // namespace

double LerNumeroTela(const QString& texto, const QString& campo) {
  QString t = texto.trimmed();
  // A digit is also required, since the pattern alone accepts "" and "-".
  if (!FormaNumero().match(t).hasMatch() || !t.contains(QRegularExpression("[0-9]"))) {
    Recusar(texto, campo, "um número (escreva como 1.500,00 ou 1,5)");
  }
  // Traced: "1.500,5" becomes "1500,5" and then "1500.5". ",5" becomes ".5" and then "0.5", and
  // "-,5" becomes "-0.5".
  t.remove('.');
  t.replace(',', '.');
  if (t.startsWith('.') || t.startsWith("-.")) t.insert(t.indexOf('.'), '0');
  bool ok = false;
  const double v = t.toDouble(&ok);
  // Also refuses a value too large to be a finite double.
  if (!ok || !std::isfinite(v)) Recusar(texto, campo, "um número (escreva como 1.500,00 ou 1,5)");
  return v;
}

double LerValorTela(const QString& texto, const QString& campo) {
  const double v = LerNumeroTela(texto, campo);
  // The sign is checked in the text, so "-0" is refused even though its value is zero.
  if (texto.trimmed().startsWith('-')) Recusar(texto, campo, "um valor aceito (não pode ser negativo)");
  return v;
}

int LerInteiroTela(const QString& texto, const QString& campo) {
  bool ok = false;
  // Takes a plain integer only: "1.500" fails here, unlike in LerQuantidadeInteiraTela.
  const int v = texto.trimmed().toInt(&ok);
  if (!ok) Recusar(texto, campo, "um número inteiro");
  return v;
}

int LerQuantidadeInteiraTela(const QString& texto, const QString& campo) {
  static const QRegularExpression forma(QStringLiteral("^(?:[0-9]+|[0-9]{1,3}(?:\\.[0-9]{3})+)$"));
  QString t = texto.trimmed();
  bool ok = forma.match(t).hasMatch();
  // Dots are removed only after the grouped form matched, so "1.500" becomes 1500. A value beyond
  // int makes toInt fail, and the text is refused.
  const int v = ok ? t.remove('.').toInt(&ok) : 0;
  if (!ok) Recusar(texto, campo, "um número inteiro (escreva como 3 ou 1.500)");
  return v;
}

bool ValorAceito(QLineEdit* campo, const QString& nome, const std::function<void(const QString&)>& avisar,
                 const LeitorTela& ler) {
  try {
    ler(campo->text(), nome);
    return true;
  } catch (const std::invalid_argument& e) {
    // The message comes back from the UTF-8 bytes that Recusar produced with toStdString.
    avisar(QString::fromUtf8(e.what()));
    MostrarCampo(campo);
    campo->setFocus();
    return false;
  }
}

void MostrarCampo(QWidget* campo) {
  // Walks up from the field. Where a widget is a page of a QTabWidget (its parent is the tab
  // widget's QStackedWidget), that page is selected, so nested tabs all come into view.
  for (QWidget* w = campo; w != nullptr; w = w->parentWidget()) {
    QWidget* pilha = w->parentWidget();
    auto* abas = qobject_cast<QStackedWidget*>(pilha) != nullptr ? qobject_cast<QTabWidget*>(pilha->parentWidget())
                                                                 : nullptr;
    if (abas != nullptr && abas->indexOf(w) >= 0) abas->setCurrentWidget(w);
  }
}

bool EntrouNoCampo(const QEvent* evento) {
  if (evento->type() != QEvent::FocusIn) return false;
  const Qt::FocusReason razao = static_cast<const QFocusEvent*>(evento)->reason();
  return razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason;
}

bool SaiuDoCampo(const QEvent* evento) {
  if (evento->type() != QEvent::FocusOut) return false;
  const Qt::FocusReason razao = static_cast<const QFocusEvent*>(evento)->reason();
  return razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason;
}

void LimitarDigitacao(QLineEdit* campo, int maximo, const QString& aceita) {
  // An existing TValidadorDigitacao is reused, so repeated calls adjust one validator. Any other
  // validator is replaced.
  auto* v = dynamic_cast<TValidadorDigitacao*>(const_cast<QValidator*>(campo->validator()));
  if (v == nullptr) {
    v = new TValidadorDigitacao(campo);
    campo->setValidator(v);
  }
  // A zero maximo or an empty class leaves the earlier setting as it was.
  if (maximo > 0) v->maximo = maximo;
  if (!aceita.isEmpty()) v->aceita = QRegularExpression(QRegularExpression::anchoredPattern(aceita));
}

void LimitarDigitacao(QPlainTextEdit* memo, int maximo) {
  // Shared by all copies of the handler, so the previous length survives between signals.
  auto anterior = std::make_shared<qsizetype>(memo->toPlainText().size());
  QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maximo, anterior] {
    const qsizetype n = memo->toPlainText().size();
    // With maximo 10 and 14 characters placed by the program, typing one more (n = 15) removes
    // exactly one character, and the 14 stay.
    const qsizetype cabe = std::max<qsizetype>(maximo, *anterior);
    // While ColocarTexto or AcrescentarLinha is writing, the new length simply becomes the
    // baseline.
    if (memo->property(kPropriedadeColocando).toBool() || n <= cabe) {
      *anterior = n;
      return;
    }
    // What was just typed or pasted ends at the caret: its excess goes.
    QTextCursor c = memo->textCursor();
    const int fim = c.position();
    // With the caret at 12 and 3 characters too many, positions 9 to 12 are removed. Removing them
    // fires textChanged again, where n now fits and is recorded.
    c.setPosition(std::max(0, fim - static_cast<int>(n - cabe)));
    c.setPosition(fim, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    memo->setTextCursor(c);
  });
}

void ColocarTexto(QPlainTextEdit* memo, const QString& texto) {
  memo->setProperty(kPropriedadeColocando, true);
  memo->setPlainText(texto);
  memo->setProperty(kPropriedadeColocando, false);
  memo->moveCursor(QTextCursor::End);
}

void AcrescentarLinha(QPlainTextEdit* memo, const QString& linha) {
  memo->setProperty(kPropriedadeColocando, true);
  memo->appendPlainText(linha);
  memo->setProperty(kPropriedadeColocando, false);
}

void LimitarAColuna(QLineEdit* campo, QStringView tabela, QStringView coluna, const QString& aceita) {
  // A column width of zero or less leaves the field's length limit as it was.
  LimitarDigitacao(campo, LarguraDaColuna(tabela, coluna), aceita);
}

QString MensagemTextoLongo(const QString& rotulo, const QString& texto, int largura) {
  const qsizetype n = CaracteresDoTexto(texto);
  // With largura 60, a 61-character text gets the message. A width of 0 always returns empty.
  if (largura <= 0 || n <= largura) return {};
  return QStringLiteral("Campo \"%1\": o texto tem %2 caracteres e cabem no máximo %3.\rNada foi gravado.")
      .arg(rotulo.trimmed())
      .arg(n)
      .arg(largura);
}

bool TextosCabem(const std::vector<TTextoGravado>& textos, const std::function<void(const QString&)>& avisar) {
  // Stops at the first text that does not fit, so the texts after it are not checked.
  for (const TTextoGravado& t : textos) {
    const QString m = MensagemTextoLongo(t.rotulo, t.texto, LarguraDaColuna(t.tabela, t.coluna));
    if (m.isEmpty()) continue;
    avisar(m);
    // A text without a field of its own gets only the warning.
    if (t.campo != nullptr) {
      MostrarCampo(t.campo);
      t.campo->setFocus();
    }
    return false;
  }
  return true;
}

}  // namespace vizu
