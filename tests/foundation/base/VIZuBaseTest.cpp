/*
 * Tests TVIZuObjectList, an indexed list of object pointers that may or may not own them, and
 * THttpHeader, a list of header lines. The Contagem fixture zeroes the live-Item count before each
 * test and expects zero afterwards, so an object a list forgets to destroy fails the test. The
 * list cases follow ownership through every removal path and check indices, the sorted-search
 * contract of FindObject, and Assign sharing or copying. They also cover a derived collection that
 * overrides Clear.
 */
#include "foundation/base/VIZuBase.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vizu {
namespace {

// An item that counts how many of its kind are alive.
struct Item {
  // Incremented by both constructors, so copies that Assign makes are counted too.
  static inline int vivos = 0;
  int valor;
  explicit Item(int v) : valor(v) { ++vivos; }
  Item(const Item& o) : valor(o.valor) { ++vivos; }
  ~Item() { --vivos; }
};

struct ItemDerivado : Item {
  using Item::Item;
  // Polymorphic, so a list of ItemDerivado can hold an object of a more derived type.
  virtual ~ItemDerivado() = default;
};

class Contagem : public ::testing::Test {
 protected:
  void SetUp() override { Item::vivos = 0; }
  void TearDown() override { EXPECT_EQ(Item::vivos, 0) << "objects leaked"; }
};

using Lista = TVIZuObjectList<Item>;

// Three-way comparer that answers -1, 0 or 1.
int Comparar(const Item* a, const Item* b) {
  return a->valor < b->valor ? -1 : (a->valor > b->valor ? 1 : 0);
}

std::vector<int> Valores(const Lista& l) {
  std::vector<int> r;
  for (Item* i : l) r.push_back(i->valor);
  return r;
}

void Preencher(Lista& l, std::initializer_list<int> valores) {
  for (int v : valores) l.Add(std::make_unique<Item>(v));
}

// For an owning list, Delete and Remove destroy their object, and SetItem destroys the object it
// replaces. Extract returns a unique_ptr the caller then owns, Clear destroys everything, and the
// list's destructor destroys what remains.
TEST_F(Contagem, ListaComPosseDestroiSeusObjetos) {
  {
    Lista l(true);
    Preencher(l, {1, 2, 3, 4});
    l.Delete(0);
    EXPECT_EQ(Item::vivos, 3);
    EXPECT_EQ(l.Remove(l.Items(0)), 0);
    EXPECT_EQ(Item::vivos, 2);
    l.SetItem(0, new Item(9));  // the replaced object goes
    EXPECT_EQ(Item::vivos, 2);
    auto extraido = l.Extract(l.Items(1));  // handed over, not destroyed
    EXPECT_EQ(Item::vivos, 2);
    EXPECT_EQ(l.Count(), 1);
    extraido.reset();
    EXPECT_EQ(Item::vivos, 1);
    l.Clear();
    EXPECT_EQ(Item::vivos, 0);
    Preencher(l, {5, 6});
  }
  EXPECT_EQ(Item::vivos, 0);  // destroyed with the list
}

// A non-owning list leaves a and b alive through Delete, Clear, Extract and its own destruction.
// Add of a unique_ptr throws because such a list would never free that object.
TEST_F(Contagem, ListaSemPosseNaoDestroiNada) {
  Item a(1), b(2);
  {
    Lista l(false);
    l.Add(&a);
    l.Add(&b);
    l.Add(&a);  // a non-owning list may refer to one object twice
    l.Delete(2);
    l.Clear();
    l.Add(&b);
    auto extraido = l.Extract(&b);
    extraido.reset();  // does not destroy what the list never owned
    l.Add(&a);
    EXPECT_THROW(l.Add(std::make_unique<Item>(3)), std::logic_error);
  }
  EXPECT_EQ(Item::vivos, 2);
}

// An owning list refuses a pointer it already holds, whether by Add, Insert or SetItem into
// another slot, since that object would be destroyed twice.
TEST_F(Contagem, ListaComPosseRecusaDoisDonos) {
  Lista l(true);
  Item* p = new Item(1);
  l.Add(p);
  EXPECT_THROW(l.Add(p), std::logic_error);
  EXPECT_THROW(l.Insert(0, p), std::logic_error);
  Preencher(l, {2});
  EXPECT_THROW(l.SetItem(1, p), std::logic_error);
  l.SetItem(0, p);  // the same object in its own slot is no change
  EXPECT_EQ(Valores(l), (std::vector<int>{1, 2}));
}

// Items accepts 0 to Count-1, while Insert accepts up to Count. A refused Insert leaves the object
// with its unique_ptr. Move(0, 2) takes 1 out and puts it last: {1,2,3} becomes {2,3,1}.
TEST_F(Contagem, IndicesForaDaLista) {
  Lista l;
  Preencher(l, {1, 2});
  EXPECT_THROW(l.Items(2), std::out_of_range);
  EXPECT_THROW(l.Items(-1), std::out_of_range);
  auto solto = std::make_unique<Item>(0);
  EXPECT_THROW(l.Insert(3, solto.get()), std::out_of_range);  // refused: still the caller's
  EXPECT_EQ(l.Count(), 2);
  EXPECT_THROW(l.Delete(5), std::out_of_range);
  l.Insert(2, new Item(3));
  l.Move(0, 2);
  EXPECT_EQ(Valores(l), (std::vector<int>{2, 3, 1}));
  l.Exchange(0, 2);
  EXPECT_EQ(Valores(l), (std::vector<int>{1, 3, 2}));
}

// FindObject throws unless Sort ran after the last Add, Insert or Assign, even on an empty list.
// With proximo false it returns the first matching index or -1. With proximo true it returns the
// insertion point: in {1,3,3,3,5}, 4 gives 4, 9 gives 5 and 2 gives 1.
TEST_F(Contagem, FindObjectEmListaOrdenadaENaoOrdenada) {
  Lista l;
  Item chave(0);
  EXPECT_THROW(l.FindObject(&chave, Comparar, false), std::runtime_error);  // even when empty
  l.Sort(Comparar);
  EXPECT_EQ(l.FindObject(&chave, Comparar, false), -1);
  EXPECT_EQ(l.FindObject(&chave, Comparar, true), 0);

  Preencher(l, {5, 3, 1, 3, 3});
  EXPECT_THROW(l.FindObject(&chave, Comparar, false), std::runtime_error);
  try {
    l.FindObject(&chave, Comparar, false);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Lista de Objetos não foi ordenada por chamada ao método \"Sort\"");
  }
  l.Sort(Comparar);
  ASSERT_EQ(Valores(l), (std::vector<int>{1, 3, 3, 3, 5}));

  struct Caso {
    int valor;
    bool proximo;
    int esperado;
  };
  for (const Caso& c : std::vector<Caso>{{3, false, 1},
                                         {1, false, 0},
                                         {5, false, 4},
                                         {4, false, -1},
                                         {4, true, 4},
                                         {9, true, 5},
                                         {0, true, 0},
                                         {2, true, 1}}) {
    chave.valor = c.valor;
    EXPECT_EQ(l.FindObject(&chave, Comparar, c.proximo), c.esperado)
        << c.valor << (c.proximo ? " nearest" : "");
  }

  // A comparer answering any negative or positive number still searches.
  auto largo = [](const Item* a, const Item* b) { return (a->valor - b->valor) * 7; };
  chave.valor = 5;
  // largo answers multiples of 7, and the search still finds 5 at index 4.
  EXPECT_EQ(l.FindObject(&chave, largo, false), 4);

  // Only Add, Insert and Assign clear the sorted flag.
  l.Exchange(0, 4);
  // Exchange leaves the sorted flag set, so the search is allowed although the order changed.
  EXPECT_NO_THROW(l.FindObject(&chave, Comparar, false));
  l.Add(std::make_unique<Item>(7));
  EXPECT_THROW(l.FindObject(&chave, Comparar, false), std::runtime_error);
  l.Sort(Comparar);
  l.Insert(0, new Item(8));
  EXPECT_FALSE(l.IsSorted());
}

// A non-owning target shares the source's pointers, clears its sorted flag and takes at least the
// source's capacity. An owning target destroys its own two items and holds copies, so 3 originals
// plus 3 copies make 6 live. Assigning from referencias replaces the 3 copies with new ones, still
// 6.
TEST_F(Contagem, AssignCompartilhaOuCopia) {
  Lista origem(true);
  Preencher(origem, {1, 2, 3});
  origem.SetCapacity(10);

  // A non-owning list shares the source's objects.
  Lista referencias(false);
  referencias.Sort(Comparar);
  referencias.Assign(origem);
  EXPECT_EQ(referencias.ToArray(), origem.ToArray());
  EXPECT_FALSE(referencias.IsSorted());
  EXPECT_GE(referencias.Capacity(), 10);

  // An owning list destroys what it held and owns copies, never the same objects.
  Lista copia(true);
  Preencher(copia, {8, 9});
  copia.Assign(origem);
  EXPECT_EQ(Item::vivos, 6);
  EXPECT_EQ(Valores(copia), (std::vector<int>{1, 2, 3}));
  for (int i = 0; i < 3; ++i) EXPECT_NE(copia.Items(i), origem.Items(i));
  EXPECT_GE(copia.Capacity(), 10);

  // Copies from a non-owning source too.
  copia.Assign(referencias);
  EXPECT_EQ(Item::vivos, 6);
  copia.Assign(copia);
  EXPECT_EQ(Valores(copia), (std::vector<int>{1, 2, 3}));
}

// Copying a MaisDerivado through the element type would slice it. Assign throws before touching
// the target, which keeps its value 1.
TEST_F(Contagem, AssignRecusaCopiaQueCortaria) {
  TVIZuObjectList<ItemDerivado> origem(true);
  origem.Add(std::make_unique<ItemDerivado>(1));
  TVIZuObjectList<ItemDerivado> destino(true);
  destino.Add(std::make_unique<ItemDerivado>(2));
  destino.Assign(origem);  // exact type: copied
  EXPECT_EQ(destino.Items(0)->valor, 1);

  struct MaisDerivado : ItemDerivado {
    using ItemDerivado::ItemDerivado;
  };
  TVIZuObjectList<ItemDerivado> mista(true);
  mista.Add(std::make_unique<MaisDerivado>(5));
  EXPECT_THROW(destino.Assign(mista), std::logic_error);
  EXPECT_EQ(destino.Items(0)->valor, 1);  // unchanged after the refusal
}

// A derived collection as the document model builds them.
struct TTesteCollection : TVIZuObjectList<Item> {
  int limpezas = 0;
  // Uses Count as the new value, so the first call gives 0 and the second gives 1.
  Item* New() {
    auto p = std::make_unique<Item>(Count());
    Item* r = p.get();
    Add(std::move(p));
    return r;
  }
  void Clear() override {
    ++limpezas;
    TVIZuObjectList<Item>::Clear();
  }
};

// Assign from an empty list goes through the overridden Clear exactly once.
TEST_F(Contagem, ColecaoDerivadaEstendeClear) {
  TTesteCollection c;
  c.New();
  EXPECT_EQ(c.New()->valor, 1);
  Lista outra(false);
  c.Assign(outra);  // Assign goes through the derived Clear
  EXPECT_EQ(c.limpezas, 1);
  EXPECT_EQ(c.Count(), 0);
}

// AddHeader replaces a line whose name matches, ignoring case, and returns its index; otherwise it
// appends. GetHeaderIndex ignores a trailing colon in the name. A line without a colon has an
// empty value, values are trimmed, and only the first colon splits, which keeps ":8080".
TEST(HttpHeader, LinhasDeCabecalho) {
  THttpHeader h;
  EXPECT_EQ(h.AddHeader("Content-Type", "text/plain"), 0);
  EXPECT_EQ(h.AddHeader("Content-Type", "text/xml"), 0);
  EXPECT_EQ(h.Count(), 1);
  EXPECT_EQ(h[0], "Content-Type: text/xml");
  EXPECT_EQ(h.GetHeaderValue("Content-Type"), "text/xml");
  // The whole field name must match, without case.
  EXPECT_EQ(h.GetHeaderValue("Content"), "");
  EXPECT_EQ(h.GetHeaderIndex("content-type"), 0);
  EXPECT_EQ(h.GetHeaderIndex("Content-Type:"), 0);
  h.AddHeader("Accept-Encoding", "gzip");
  EXPECT_EQ(h.AddHeader("Accept", "text/xml"), 2);
  EXPECT_EQ(h.GetHeaderValue("Accept-Encoding"), "gzip");
  h.SetText("Content-Type: text/xml");

  h.Add("X-Test");
  h.Add("Location:   http://a/b:8080   ");
  EXPECT_EQ(h.GetHeaderValue("X-Test"), "");
  EXPECT_EQ(h.GetHeaderValue(2), "http://a/b:8080");
  EXPECT_EQ(h.GetHeaderValue(3), "");
  EXPECT_EQ(h.GetHeaderValue(-1), "");
  EXPECT_EQ(h.GetHeaderValue("Ausente"), "");
  EXPECT_EQ(h.AddHeader("SOAPAction", "\"x\""), 3);

  // Text ends every line with CRLF and keeps each line as stored, including its spaces.
  EXPECT_EQ(h.Text(),
            "Content-Type: text/xml\r\nX-Test\r\nLocation:   http://a/b:8080   \r\n"
            "SOAPAction: \"x\"\r\n");
  // SetText splits on CRLF, LF or CR. A final terminator adds no line, but an empty line in the
  // middle stays as an entry, so "A: 1\r\n\r\nB: 2" gives 3 lines.
  h.SetText("A: 1\r\nB: 2\nC: 3\rD: 4\r\n");
  EXPECT_EQ(h.Count(), 4);
  EXPECT_EQ(h.GetHeaderValue("D"), "4");
  h.SetText("A: 1\r\n\r\nB: 2");
  EXPECT_EQ(h.Count(), 3);
  EXPECT_EQ(h[1], "");
  EXPECT_THROW(h.Strings(3), std::out_of_range);
}

}  // namespace
}  // namespace vizu
