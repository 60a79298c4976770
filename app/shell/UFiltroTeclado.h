// The key handling the screens share: typed letters upper case without
// accents, Esc closing the form, Enter pressing a focused button or moving on
// (to the next column inside a grid, to the next control elsewhere); and the placement rule that keeps
// secondary screens inside the screen.
#pragma once

#include <QChar>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

class QAbstractItemView;
class QScrollArea;
class QWidget;

namespace vizu {

// The stored form of a typed character: "a".."z" upper case, the Latin-1
// accented vowels (grave, acute, circumflex, tilde, diaeresis) the plain
// upper-case vowel, "Ç"/"ç" "C", "Ñ"/"ñ" "N"; any other character as typed.
QChar NormalizaCaractere(QChar c);
QString NormalizaTexto(const QString& texto);

struct TOpcoesFiltroTeclado {
  bool escFecha = true;     // all forms but the login
  bool enterAvanca = true;  // data-entry forms
};

// Filters the keys typed anywhere in `form` (installed on the application,
// removed with the form). Widgets marked with IsentarDoFiltroTeclado (e-mail
// addresses) keep what is typed.
class FiltroTeclado : public QObject {
 public:
  FiltroTeclado(QWidget* form, TOpcoesFiltroTeclado opcoes = {});
  ~FiltroTeclado() override;

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  QWidget* FForm;
  TOpcoesFiltroTeclado FOpcoes;
};

void IsentarDoFiltroTeclado(QWidget* campo);
// Enter in this field reaches the field itself (its returnPressed confirms
// the form) instead of moving on to the next control.
void EnterNoProprioCampo(QWidget* campo);

// Draws a frame in the palette's highlight colour around whichever control
// has the keyboard focus, in every window of the application, so the user
// always sees where the keys go (the styles' own focus marks are faint or
// missing on the users' desktops). Installed once; later calls do nothing.
void MostrarFocoDoTeclado();
// The frame's object name, a sibling of the focused control.
inline constexpr const char* kMolduraFoco = "vizuMolduraFoco";

// Where a window of the given rectangle goes to stay inside `tela`: a
// negative left or top becomes 0; a right or bottom edge past the screen
// moves the window back so the edge meets it.
QPoint PosicaoDentroDaTela(const QRect& janela, const QRect& tela);
// Moves the window to top 0, left 0 and keeps it inside its screen (or its
// parent, for a child window) on every move.
void ManterNaTela(QWidget* janela);
// Grows a screen whose contents changed (values filled after it was shown) to
// its natural size: the window itself, or the frame holding it inside the
// main window's area; never past its screen or that area, where it is moved
// back inside.
void AjustarAoConteudo(QWidget* tela);
// Widens each column of the grid, where narrower, to its header's whole
// title (a short value must not cut "CÓDIGO BARRAS" to "ODIGO BARRA").
void TitulosInteiros(QAbstractItemView* grade);
// A frameless scroll area around `conteudo`, for a page taller than the room
// a 1366x768 screen leaves it: the controls keep their natural height, and a
// control reached by the keyboard (Tab, or Enter moving on) is scrolled into
// view.
QScrollArea* AreaRolavel(QWidget* conteudo, QWidget* pai = nullptr);
// The widget to build a page's controls on, inside such an area filling the
// page.
QWidget* ConteudoRolavel(QWidget* pagina);

}  // namespace vizu
