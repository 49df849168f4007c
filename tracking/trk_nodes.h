// Direct reads of a tracker's nodes, for the accessors that views and solvers call per tracker
// per frame: one walk to the tracker's table, then its attribute slots by number. Every node's
// type and size is checked, and anything missing or of another type reads as the caller's
// fallback without a report, so an older or damaged scene reads as the defaults.
//
// Internal to the tracking library. The pointers are valid only until the tracker changes.
#pragma once

#include <cstdint>
#include <cstring>

#include "scene/node_tree.h"
#include "scene/scene_store.h"

namespace molt {
namespace trk {

inline const NodeTab* Table(const NodeHdr* n) {
  return n && n->TypeTag() == DT_NOD ? static_cast<const NodeTab*>(n) : nullptr;
}

inline const NodeHdr* Slot(const NodeTab* t, int32_t i) {
  return t && static_cast<uint32_t>(i) < static_cast<uint32_t>(t->Count()) ? t->Slots()[i]
                                                                             : nullptr;
}

// The table of row `row` of node kind `kind`, or null.
inline const NodeTab* Row(const SceneStore& s, int32_t kind, int32_t row) {
  return Table(Slot(Table(Slot(s.Root(), kind)), row));
}

inline int32_t Int(const NodeTab* row, int32_t attr, int32_t fallback) {
  const NodeHdr* n = Slot(row, attr);
  if (!n || n->TypeTag() != DT_INT) return fallback;
  const auto* d = static_cast<const Datum*>(n);
  if (d->Elem_Len() != 4) return fallback;
  int32_t v;
  std::memcpy(&v, d->Payload(), 4);
  return v;
}

// The list at the slot when its elements have that type and length, else null.
inline const ListHdr* List(const NodeTab* row, int32_t attr, int32_t type, int32_t len) {
  const NodeHdr* n = Slot(row, attr);
  if (!n || n->TypeTag() != DT_LIS) return nullptr;
  const auto* l = static_cast<const ListHdr*>(n);
  return l->Elem_Type() == type && l->Elem_Len() == len ? l : nullptr;
}

// Element i of a list of T: the default element past the end, zero bytes for a missing list or
// a negative index.
template <typename T>
T Elem(const ListHdr* l, int32_t i) {
  T v;
  if (!l || i < 0) {
    std::memset(&v, 0, sizeof(T));
  } else {
    const uint8_t* from =
        i < l->Count() ? l->Data() + static_cast<int64_t>(i) * sizeof(T) : l->DefaultElem();
    std::memcpy(&v, from, sizeof(T));
  }
  return v;
}

template <typename T>
const T* Elems(const ListHdr* l) {
  return l && l->Count() > 0 ? reinterpret_cast<const T*>(l->Data()) : nullptr;
}

inline int32_t Count(const ListHdr* l) { return l ? l->Count() : 0; }

}  // namespace trk
}  // namespace molt
