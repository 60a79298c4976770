// How many guards of one kind are alive: a screen or request holds one for
// its scope, and work started by a timer asks whether any is held before it
// runs. The program's screens live on the main thread, so a plain count.
#pragma once

namespace vizu {

// Derive as `class TGuarda : public TContagemNoEscopo<TGuarda> {}`: each
// kind counts apart.
template <typename Tipo>
class TContagemNoEscopo {
 public:
  TContagemNoEscopo() { ++Contagem(); }
  ~TContagemNoEscopo() { --Contagem(); }
  TContagemNoEscopo(const TContagemNoEscopo&) = delete;
  TContagemNoEscopo& operator=(const TContagemNoEscopo&) = delete;

  // Some guard of the kind is held now.
  static bool Alguma() { return Contagem() > 0; }

 private:
  static int& Contagem() {
    static int contagem = 0;
    return contagem;
  }
};

}  // namespace vizu
