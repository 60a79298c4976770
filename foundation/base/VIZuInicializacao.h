// Explicit start-up and shut-down of the fiscal foundation's shared state.
#pragma once

namespace vizu {

// Takes the regional-format snapshot and fills the process-wide registries.
// Call once, before any other foundation function, from the program's main.
void InicializarFundacao();
// Releases what InicializarFundacao created.
void FinalizarFundacao();

}  // namespace vizu
