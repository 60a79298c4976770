// The single please-wait window shown over the current screen while long
// work runs on the GUI thread, and the program's version text it shows.
// Any modal window that opens while it is up closes it first, so a message
// is never hidden behind it.
#pragma once

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;

namespace vizu {

class TWaitForm : public QWidget {
 public:
  explicit TWaitForm(QWidget* dono);

  QFrame* PanelContainer = nullptr;  // the dark band
  QLabel* LabelMessage = nullptr;
  QObject* AppEvents = nullptr;  // closes the window when a modal one opens
};

// Shows the wait window with the trimmed message ("Processando ..." when it
// is blank); while it is up a second call only changes the text. Every other
// top-level window is disabled until it closes.
void MostraAguarde(const QString& mensagem = {});
// Closes the wait window, re-enables the windows it disabled and drops the
// keyboard and mouse events posted meanwhile. Harmless without one.
void FechaAguarde();
// The wait window on screen, or null.
TWaitForm* FormAguarde();

// "v" major.minor.release " (" build, three digits at least ")" of the
// application's version (four numbers joined by "."); empty without one.
QString TextoVersao();

// Remove the keyboard / mouse events posted and not yet delivered.
void DescartaTeclado();
void DescartaMouse();

}  // namespace vizu
