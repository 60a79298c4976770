// Field lists of the document model and the operations derived from them.
//
// Every class of the NF-e model names its fields exactly once, in layout
// order, through a static member template:
//
//   template <class V> static void Campos(V& v) {
//     using C = TIde;
//     VIZU_CAMPO(cUF); VIZU_CAMPO(cNF); ...
//   }
//
// which calls v(name, member pointer) for plain values, owned groups and
// owned lists alike. Deep copy (Assign), comparison and the interchange
// formats are visitors over that one list, so a field that is listed is
// copied, compared and exported everywhere, and none is forgotten in one of
// them. A class of another unit that cannot carry the list itself gets a
// specialisation of TCamposDe.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace vizu {

// Lists one field inside a Campos body; `v` is the visitor, `C` the class.
#define VIZU_CAMPO(campo) v(#campo, &C::campo)

template <class T>
struct TCamposDe {
  template <class V, class U = T>
  static auto Campos(V& v) -> decltype(U::Campos(v)) {
    return U::Campos(v);
  }
};

namespace detalhe {
struct TSondaCampos {
  template <class... A>
  void operator()(A&&...) {}
};
}  // namespace detalhe

// A class with a field list (a group of the model).
template <class T>
concept GrupoNFe = requires(detalhe::TSondaCampos& v) { TCamposDe<T>::Campos(v); };

// An owning list of the model (its items are groups).
template <class T>
concept ListaNFe = requires { typename T::TipoItem; };

// Visits the fields of a group: v(name, member pointer) for each.
template <class T, class V>
void VisitarCampos(V& v) {
  TCamposDe<T>::Campos(v);
}

namespace detalhe {

template <class T>
void CopiarValor(T& destino, const T& origem);

template <class O>
struct TCopiador {
  O& destino;
  const O& origem;
  template <class C, class M>
  void operator()(const char*, M C::*campo) {
    CopiarValor(destino.*campo, origem.*campo);
  }
};

template <class T>
void CopiarValor(T& destino, const T& origem) {
  if (&destino == &origem) return;
  if constexpr (ListaNFe<T>) {
    // A list's own fields (the change of the payments) go first.
    if constexpr (GrupoNFe<T>) {
      TCopiador<T> c{destino, origem};
      TCamposDe<T>::Campos(c);
    }
    destino.CopiarItens(origem);
  } else if constexpr (GrupoNFe<T>) {
    TCopiador<T> c{destino, origem};
    TCamposDe<T>::Campos(c);
  } else {
    destino = origem;
  }
}

template <class T>
bool Diferenca(const T& a, const T& b, std::string& caminho);

template <class O>
struct TComparador {
  const O& a;
  const O& b;
  std::string& caminho;
  bool difere = false;
  template <class C, class M>
  void operator()(const char* nome, M C::*campo) {
    if (difere) return;
    std::string sub;
    if (Diferenca(a.*campo, b.*campo, sub)) {
      difere = true;
      caminho = std::string(".") + nome + sub;
    }
  }
};

template <class T>
bool Diferenca(const T& a, const T& b, std::string& caminho) {
  if constexpr (ListaNFe<T> || GrupoNFe<T>) {
    if constexpr (GrupoNFe<T>) {
      TComparador<T> c{a, b, caminho};
      TCamposDe<T>::Campos(c);
      if (c.difere) return true;
    }
    if constexpr (ListaNFe<T>) {
      if (a.Count() != b.Count()) {
        caminho = ".Count";
        return true;
      }
      for (int i = 0; i < a.Count(); ++i) {
        std::string sub;
        if (Diferenca(*a.Items(i), *b.Items(i), sub)) {
          caminho = "[" + std::to_string(i) + "]" + sub;
          return true;
        }
      }
    }
    return false;
  } else {
    return !(a == b);
  }
}

}  // namespace detalhe

// Copies every listed field of origem into destino: values by value, groups
// field by field, lists item by item into new items of destino's list.
template <class T>
void CopiarCampos(T& destino, const T& origem) {
  detalhe::CopiarValor(destino, origem);
}

// The dotted path of the first listed field that differs ("" when none does),
// such as ".Det[0].Prod.vProd" or ".Transp.Vol.Count".
template <class T>
std::string PrimeiraDiferenca(const T& a, const T& b) {
  std::string caminho;
  detalhe::Diferenca(a, b, caminho);
  return caminho;
}

template <class T>
bool CamposIguais(const T& a, const T& b) {
  return PrimeiraDiferenca(a, b).empty();
}

// Base of every group and list item: Assign from an object of the same class.
template <class D>
class TObjetoNFe {
 public:
  void Assign(const D& Source) { CopiarCampos(static_cast<D&>(*this), Source); }

 protected:
  TObjetoNFe() = default;
  ~TObjetoNFe() = default;
};

}  // namespace vizu
