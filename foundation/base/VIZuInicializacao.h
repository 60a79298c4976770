// Explicit start-up and shut-down of the fiscal foundation's shared state.
#pragma once

#include <string>

namespace vizu {

// Takes the regional-format snapshot and fills the process-wide registries.
// Call once, before any other foundation function, from the program's main.
void InicializarFundacao();
// Releases what InicializarFundacao created.
void FinalizarFundacao();

// The foundation started for the life of the object: a program's main holds
// one from its first line, so that every way out of main finishes it.
class TFundacaoIniciada {
 public:
  TFundacaoIniciada() { InicializarFundacao(); }
  ~TFundacaoIniciada() { FinalizarFundacao(); }
  TFundacaoIniciada(const TFundacaoIniciada&) = delete;
  TFundacaoIniciada& operator=(const TFundacaoIniciada&) = delete;
};

// What the foundation stands on, for a program's diagnostics, one line each:
// the regional format in force and the NF-e event codes that replies are
// read with (a program that did not start the foundation recognises none,
// so a distributed cancellation would read as an unmapped event).
std::string DiagnosticoDaFundacao();

}  // namespace vizu
