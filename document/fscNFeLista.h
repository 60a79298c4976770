// The owning lists of the document model.
#pragma once

#include <memory>

#include "document/fscNFeCampos.h"
#include "foundation/base/VIZuBase.h"

namespace vizu {

// Base of every list item.
template <class D>
class TItemNFe : public TObjetoNFe<D> {};

// An owning list of items of one class. New (and Add, its twin) creates an
// item with its own defaults and sub-objects, appends it and returns it;
// Items/GetItem give the item at a 0-based index (the base list's range error
// outside it); SetItem puts an item in a slot and frees the one it replaces.
// Assign copies the given list item by item into new items, so two lists
// never share an item.
template <class Item>
class TColecaoNFe : public TVIZuObjectList<Item> {
  using Base = TVIZuObjectList<Item>;

 public:
  using TipoItem = Item;

  TColecaoNFe() : Base(true) {}

  Item* New() {
    auto item = std::make_unique<Item>();
    Item* p = item.get();
    Base::Add(std::move(item));
    return p;
  }
  Item* Add() { return New(); }

  Item* GetItem(int Index) const { return Base::Items(Index); }

  void Assign(const TColecaoNFe& Source) { CopiarCampos(*this, Source); }

  // Item part of a deep copy (the field-list visitor calls it).
  void CopiarItens(const TColecaoNFe& Source) {
    if (&Source == this) return;
    this->Clear();
    for (int i = 0; i < Source.Count(); ++i) New()->Assign(*Source.Items(i));
  }
};

}  // namespace vizu
