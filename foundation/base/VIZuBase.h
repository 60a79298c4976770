// Base classes shared by the fiscal layers: the owning object list that every
// collection of the document model derives from, the HTTP header list and the
// component base.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace vizu {

namespace detalhe {
[[noreturn]] void ErroIndiceLista(int indice, int quantidade);
[[noreturn]] void ErroListaNaoOrdenada();
[[noreturn]] void ErroPosseDupla();
[[noreturn]] void ErroCopiaRecusada();
[[noreturn]] void ErroListaSemPosse();
}  // namespace detalhe

// An ordered list of object pointers that may own its objects.
//
// Ownership is fixed at creation. An owning list destroys an object when it
// leaves the list by Delete, Remove, Clear, replacement of its slot or
// destruction of the list; Extract hands the object to the caller instead.
// The list never holds one object twice while it owns its objects, and
// Assign into an owning list copies the source's objects rather than sharing
// them, so no object ever has two owners.
//
// The sorted flag is set by Sort and cleared by Add, Insert and Assign only:
// a caller that reorders a sorted list by other means (Exchange, Move,
// SetItem...) must call Sort again before FindObject.
template <typename T>
class TVIZuObjectList {
 public:
  // Deletes the object only when the list that held it owned its objects.
  struct TLiberador {
    bool Dono = true;
    void operator()(T* p) const noexcept {
      if (Dono) delete p;
    }
  };
  using TPonteiro = std::unique_ptr<T, TLiberador>;
  // Compare(Left, Right): Left is always the searched item. Negative means
  // Left sorts before Right, positive after, zero equal.
  using TComparador = std::function<int(const T* Left, const T* Right)>;

  explicit TVIZuObjectList(bool FreeObjects = true) : fOwnsObjects(FreeObjects) {}
  virtual ~TVIZuObjectList() { fItens.clear(); }

  TVIZuObjectList(const TVIZuObjectList&) = delete;
  TVIZuObjectList& operator=(const TVIZuObjectList&) = delete;
  TVIZuObjectList(TVIZuObjectList&&) noexcept = default;
  TVIZuObjectList& operator=(TVIZuObjectList&&) noexcept = default;

  bool OwnsObjects() const { return fOwnsObjects; }
  int Count() const { return static_cast<int>(fItens.size()); }
  int Capacity() const { return static_cast<int>(fItens.capacity()); }
  void SetCapacity(int valor) {
    if (valor > Count()) fItens.reserve(static_cast<std::size_t>(valor));
  }
  bool IsSorted() const { return fIsSorted; }

  // Appends the object and returns its index. An owning list takes the object
  // over; adding an object it already holds is refused.
  int Add(T* AObject) {
    Insert(Count(), AObject);
    return Count() - 1;
  }
  // Appends an object whose ownership the caller hands over; only an owning
  // list accepts it (a non-owning one would leak it).
  int Add(std::unique_ptr<T> AObject) {
    if (!fOwnsObjects) detalhe::ErroListaSemPosse();
    T* p = AObject.get();
    int i = Add(p);
    (void)AObject.release();
    return i;
  }
  void Insert(int Index, T* AObject) {
    if (Index < 0 || Index > Count()) detalhe::ErroIndiceLista(Index, Count());
    VerificarPosseUnica(AObject);
    fItens.insert(fItens.begin() + Index, Embrulhar(AObject));
    fIsSorted = false;
  }

  T* Items(int Index) const { return fItens[VerificarIndice(Index)].get(); }
  T* operator[](int Index) const { return Items(Index); }
  // Replaces the slot's object; an owning list destroys the one it held.
  void SetItem(int Index, T* AObject) {
    auto& slot = fItens[VerificarIndice(Index)];
    if (slot.get() == AObject) return;
    VerificarPosseUnica(AObject);
    slot = Embrulhar(AObject);
  }
  T* First() const { return Items(0); }
  T* Last() const { return Items(Count() - 1); }

  int IndexOf(const T* AObject) const {
    for (std::size_t i = 0; i < fItens.size(); ++i)
      if (fItens[i].get() == AObject) return static_cast<int>(i);
    return -1;
  }
  void Delete(int Index) { fItens.erase(fItens.begin() + VerificarIndice(Index)); }
  // Removes (and, when owning, destroys) the object; returns its former index
  // or -1 when it was not in the list.
  int Remove(const T* AObject) {
    int i = IndexOf(AObject);
    if (i >= 0) Delete(i);
    return i;
  }
  // Takes the object out without destroying it. The pointer returned deletes
  // the object only if this list owned it.
  TPonteiro Extract(const T* AObject) {
    int i = IndexOf(AObject);
    if (i < 0) return TPonteiro(nullptr, TLiberador{fOwnsObjects});
    TPonteiro r = std::move(fItens[static_cast<std::size_t>(i)]);
    fItens.erase(fItens.begin() + i);
    return r;
  }
  void Exchange(int Index1, int Index2) {
    std::swap(fItens[VerificarIndice(Index1)], fItens[VerificarIndice(Index2)]);
  }
  void Move(int CurIndex, int NewIndex) {
    VerificarIndice(NewIndex);
    TPonteiro p = std::move(fItens[VerificarIndice(CurIndex)]);
    fItens.erase(fItens.begin() + CurIndex);
    fItens.insert(fItens.begin() + NewIndex, std::move(p));
  }

  // Empties the list (owned objects are destroyed). Derived lists may extend it.
  virtual void Clear() { fItens.clear(); }

  void Sort(const TComparador& AComparer) {
    std::stable_sort(fItens.begin(), fItens.end(), [&](const TPonteiro& a, const TPonteiro& b) {
      return AComparer(a.get(), b.get()) < 0;
    });
    fIsSorted = true;
  }

  // Binary search of a list ordered by Sort with the same comparer. Returns
  // the index of the first of the equal items; when none is equal, -1, or the
  // index where the item would be inserted when Nearest is set. Raises when
  // the list's order was not set by Sort.
  int FindObject(const T* Item, const TComparador& AComparer, bool Nearest) const {
    if (!fIsSorted) detalhe::ErroListaNaoOrdenada();
    int lo = 0;
    int hi = Count() - 1;
    int resultado = -1;
    while (resultado == -1 && lo <= hi) {
      int mid = (lo + hi) / 2;
      int c = AComparer(Item, fItens[static_cast<std::size_t>(mid)].get());
      if (c < 0) {
        hi = mid - 1;
      } else if (c > 0) {
        lo = mid + 1;
      } else {
        resultado = mid;
        while (lo < resultado &&
               AComparer(Item, fItens[static_cast<std::size_t>(resultado - 1)].get()) == 0)
          --resultado;
      }
    }
    if (resultado == -1 && Nearest) resultado = lo;
    return resultado;
  }

  // Makes this list hold the source's objects in the source's order. A
  // non-owning list shares the source's objects; an owning list holds copies
  // of them (refused for a type that cannot be copied whole). Calls Clear
  // first; the list ends not sorted.
  void Assign(const TVIZuObjectList& ObjectListSource) {
    if (&ObjectListSource == this) {
      fIsSorted = false;
      return;
    }
    std::vector<T*> novos;
    std::vector<std::unique_ptr<T>> copias;
    novos.reserve(ObjectListSource.fItens.size());
    for (const auto& p : ObjectListSource.fItens) {
      if (!fOwnsObjects || p == nullptr) {
        novos.push_back(p.get());
        continue;
      }
      copias.push_back(Copiar(*p));
      novos.push_back(copias.back().get());
    }
    Clear();
    std::vector<TPonteiro> vazio;
    vazio.reserve(static_cast<std::size_t>(ObjectListSource.Capacity()));
    fItens.swap(vazio);
    for (auto& c : copias) (void)c.release();  // the list owns them from here
    for (T* p : novos) fItens.push_back(Embrulhar(p));
    fIsSorted = false;
  }

  std::vector<T*> ToArray() const {
    std::vector<T*> r;
    r.reserve(fItens.size());
    for (const auto& p : fItens) r.push_back(p.get());
    return r;
  }

  // Iteration yields the object pointers in order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T* const*;
    using reference = T*;
    const_iterator() = default;
    explicit const_iterator(typename std::vector<TPonteiro>::const_iterator it) : fIt(it) {}
    T* operator*() const { return fIt->get(); }
    const_iterator& operator++() {
      ++fIt;
      return *this;
    }
    const_iterator operator++(int) {
      auto c = *this;
      ++fIt;
      return c;
    }
    bool operator==(const const_iterator& o) const { return fIt == o.fIt; }

   private:
    typename std::vector<TPonteiro>::const_iterator fIt{};
  };
  const_iterator begin() const { return const_iterator(fItens.begin()); }
  const_iterator end() const { return const_iterator(fItens.end()); }

 private:
  TPonteiro Embrulhar(T* p) const { return TPonteiro(p, TLiberador{fOwnsObjects}); }

  std::size_t VerificarIndice(int Index) const {
    if (Index < 0 || Index >= Count()) detalhe::ErroIndiceLista(Index, Count());
    return static_cast<std::size_t>(Index);
  }

  void VerificarPosseUnica(const T* p) const {
    if (fOwnsObjects && p != nullptr && IndexOf(p) >= 0) detalhe::ErroPosseDupla();
  }

  static std::unique_ptr<T> Copiar(const T& origem) {
    if constexpr (std::is_copy_constructible_v<T>) {
      // A derived object would be cut down to T by the copy.
      if constexpr (std::is_polymorphic_v<T>) {
        if (typeid(origem) != typeid(T)) detalhe::ErroCopiaRecusada();
      }
      return std::make_unique<T>(origem);
    } else {
      (void)origem;
      detalhe::ErroCopiaRecusada();
    }
  }

  std::vector<TPonteiro> fItens;
  bool fOwnsObjects = true;
  bool fIsSorted = false;
};

// A list of HTTP header lines, each its name, ": " and its value.
class THttpHeader {
 public:
  int Count() const { return static_cast<int>(fLinhas.size()); }
  // Line by index; raises std::out_of_range outside the list.
  const std::string& Strings(int Index) const;
  const std::string& operator[](int Index) const { return Strings(Index); }
  int Add(std::string_view linha);
  void Clear() { fLinhas.clear(); }

  // Every line followed by CR LF.
  std::string Text() const;
  // Replaces the lines with those of the text (split at CR LF, LF or CR; a
  // final line break adds no empty line).
  void SetText(std::string_view texto);

  // Index of the first line that begins with AHeader (case-sensitive prefix
  // test: "Content" also finds "Content-Type"); -1 when none.
  int GetHeaderIndex(std::string_view AHeader) const;
  // The trimmed text after the first ":" of that line; "" when absent.
  std::string GetHeaderValue(std::string_view AHeader) const;
  std::string GetHeaderValue(int AIndex) const;
  // Replaces the line GetHeaderIndex finds, or appends one; returns its index.
  int AddHeader(std::string_view AHeader, std::string_view AValue);

 private:
  std::vector<std::string> fLinhas;
};

// What a notified component is told about another one.
enum class TOperation : std::uint8_t { opInsert, opRemove };

// Base of the pack's components. A component may link to others it does not
// own; asking a free notification from the linked one makes it call
// Notification(itself, opRemove) on the linker when it goes away, so the
// link can be cleared instead of dangling. The request is mutual: whichever
// of the two goes first is forgotten by the other.
class TVIZuComponent {
 public:
  explicit TVIZuComponent(TVIZuComponent* AOwner = nullptr) : fOwner(AOwner) {}
  virtual ~TVIZuComponent();
  TVIZuComponent(const TVIZuComponent&) = delete;
  TVIZuComponent& operator=(const TVIZuComponent&) = delete;

  // The owner is only recorded; components are owned by whoever created them.
  TVIZuComponent* Owner() const { return fOwner; }
  // Design-time information; not stored with the component's settings.
  std::string AboutVIZu() const;

  void FreeNotification(TVIZuComponent* AComponent);
  void RemoveFreeNotification(TVIZuComponent* AComponent);

 protected:
  // Called when a component this one asked a free notification from is
  // being destroyed (its own destructor has already run: compare pointers,
  // do not call it).
  virtual void Notification(TVIZuComponent* /*AComponent*/, TOperation /*Operation*/) {}

 private:
  TVIZuComponent* fOwner = nullptr;
  std::set<TVIZuComponent*> fNotificados;
};

}  // namespace vizu
