// One operation with the authority at a time, in the whole program.
//
// The screens share one NF-e component (its note list, its web services),
// and the status window lets events through during every web-service call:
// a click that gets in then (a second "Emitir", "Reenvia" on the control
// screen, a cancellation) would start another operation on the same
// component while the first one is still waiting for its answer, and empty
// the note list the first one is about to read. Every entry point that
// talks to the authority takes this guard first and does nothing when it is
// already held.
#pragma once

#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <utility>
#include <vector>

#include "app/shell/UContagemNoEscopo.h"

namespace vizu {

class TOperacaoNFe {
 public:
  TOperacaoNFe() : FTomada(!EmAndamento()) {
    if (FTomada) Marca() = true;
  }
  ~TOperacaoNFe() {
    if (FTomada) Marca() = false;
  }
  TOperacaoNFe(const TOperacaoNFe&) = delete;
  TOperacaoNFe& operator=(const TOperacaoNFe&) = delete;

  // False: another operation is under way, and the caller must do nothing.
  bool Tomada() const { return FTomada; }
  static bool EmAndamento() { return Marca(); }

 private:
  static bool& Marca() {
    static bool marca = false;
    return marca;
  }
  bool FTomada;
};

// A screen holds notes of the shared component (a reference into its note
// list) for the scope of the object, across a question to the person: work
// that empties or reloads that list (the main window's second look) waits
// until no screen holds one.
class TNotasRetidas : public TContagemNoEscopo<TNotasRetidas> {};

// A screen's actions switched off for the scope of an operation, each given
// back the state it had.
class TAcoesDesligadas {
 public:
  explicit TAcoesDesligadas(std::initializer_list<QWidget*> acoes) {
    for (QWidget* w : acoes) {
      if (w == nullptr) continue;
      FAcoes.emplace_back(w, w->isEnabled());
      w->setEnabled(false);
    }
  }
  ~TAcoesDesligadas() {
    for (auto& [w, habilitado] : FAcoes)
      if (w) w->setEnabled(habilitado);
  }
  TAcoesDesligadas(const TAcoesDesligadas&) = delete;
  TAcoesDesligadas& operator=(const TAcoesDesligadas&) = delete;

 private:
  std::vector<std::pair<QPointer<QWidget>, bool>> FAcoes;
};

}  // namespace vizu
