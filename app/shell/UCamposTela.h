// The screens' fields, alike on every screen: numbers read as a person in
// Brazil writes them, limits that bind what a person types but never a
// value the program places (from the database, a list, its own appends),
// and "entering a field" as the focus moving in from another field.
#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

#include "app/data/VIZuEsquema.h"

class QEvent;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace vizu {

// A money or quantity field's text: "," is the decimal mark and "." groups
// thousands, so a "." stands only before groups of exactly three digits
// ("1.500" and "1.500,00" are one thousand five hundred, "1,5" one and a
// half). Anything else ("1.50", "2.5", "1,2,3", "abc", "") throws
// std::invalid_argument; its message names `campo` when one is given.
double LerNumeroTela(const QString& texto, const QString& campo = {});
// An amount typed in a money or quantity field: read by LerNumeroTela, and
// a negative amount ("-1") refused the same way, naming `campo`.
double LerValorTela(const QString& texto, const QString& campo = {});
// A whole number; throws std::invalid_argument (naming `campo`) otherwise.
int LerInteiroTela(const QString& texto, const QString& campo = {});
// A count typed in a quantity field (the volumes of a note): digits, a "."
// grouping thousands as in LerNumeroTela ("1.500" is one thousand five
// hundred, "3" three). A fraction ("2,5"), a negative count, a "." that
// groups no thousands ("1.50", "2.5") or any other text throws
// std::invalid_argument naming `campo`.
int LerQuantidadeInteiraTela(const QString& texto, const QString& campo = {});

// How a field's text is read: LerValorTela, LerQuantidadeInteiraTela...
using LeitorTela = std::function<void(const QString& texto, const QString& campo)>;

// The amount typed in a money or quantity field, read by `ler` (naming the
// field `nome`). A text refused is told through `avisar`; the field keeps
// it and gets the focus, its page shown. False when refused.
bool ValorAceito(QLineEdit* campo, const QString& nome, const std::function<void(const QString&)>& avisar,
                 const LeitorTela& ler = LerValorTela);
// Shows the field: the page holding it, in every tab widget around it.
void MostrarCampo(QWidget* campo);

// True for a focus-in that is an entry into the field: not the window
// activated again, nor a list or menu of the field closing.
bool EntrouNoCampo(const QEvent* evento);
// True for a focus-out that is the person leaving the field: not another
// window (a message box) taking the focus, nor a list or menu opening.
bool SaiuDoCampo(const QEvent* evento);

// What a person may type in the field: at most `maximo` characters (0: no
// limit) of the one-character class `aceita` (a pattern such as "[0-9,]";
// empty: any). A text the program sets stays whole, and editing it may
// shorten it but not add what the limits forbid.
void LimitarDigitacao(QLineEdit* campo, int maximo, const QString& aceita = {});
// The same length limit for a memo: what is typed or pasted past `maximo`
// is dropped; text the program writes through ColocarTexto/AcrescentarLinha
// is kept whole.
void LimitarDigitacao(QPlainTextEdit* memo, int maximo);
void ColocarTexto(QPlainTextEdit* memo, const QString& texto);
// A new paragraph at the end of the memo.
void AcrescentarLinha(QPlainTextEdit* memo, const QString& linha);

// ---- Texts stored as shown ------------------------------------------------------------------
// A field that writes a text column takes, typed, at most the column's
// width; a value the program places there (a look-up, an import, a row)
// stays whole and is checked against the column before anything is
// stored, so a text is stored as shown or refused naming its field.

// LimitarDigitacao to the column's width (LarguraDaColuna).
void LimitarAColuna(QLineEdit* campo, QStringView tabela, QStringView coluna, const QString& aceita = {});

// A text about to be stored in `tabela`.`coluna`, and the field that shows
// it, named by the screen's label (`campo` may be null: a value without a
// field of its own).
struct TTextoGravado {
  QWidget* campo;
  QString rotulo;
  QString texto;
  QString tabela;
  QString coluna;
};
// The refusal of a text longer than `largura` characters (counted as the
// note counts them, in Unicode characters), naming the field; empty when
// it fits (or the width is unknown).
QString MensagemTextoLongo(const QString& rotulo, const QString& texto, int largura);
// Every text checked before anything is stored: the first that does not fit
// its column is told through `avisar`, and its field shown (its page) and
// focused. False when one was refused; nothing has been stored then.
bool TextosCabem(const std::vector<TTextoGravado>& textos, const std::function<void(const QString&)>& avisar);

}  // namespace vizu
