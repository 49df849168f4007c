// Deep comparison of two node trees: node classes, types, counts, element lengths, default
// elements and every byte of data. Scratch records and capacities are not compared.
#pragma once

#include <cstring>
#include <string>

#include "scene/node_tree.h"

namespace molt {

// Empty when the trees are equal, else where they first differ ("root/3/1: list count 2 vs 3").
inline std::string TreeDifference(const NodeHdr* a, const NodeHdr* b,
                                  const std::string& at = "root") {
  if (!a || !b) return a == b ? "" : at + ": empty slot vs node";
  if (a->Type() != b->Type())
    return at + ": type " + std::to_string(a->Type()) + " vs " + std::to_string(b->Type());
  // Type() does not tell a datum typed DT_NOD or DT_LIS from a table or list; the class does.
  const bool a_datum = dynamic_cast<const Datum*>(a) != nullptr;
  if (a_datum != (dynamic_cast<const Datum*>(b) != nullptr)) return at + ": datum vs table or list";
  if (!a_datum && a->Type() == DT_NOD) {
    const auto* ta = static_cast<const NodeTab*>(a);
    const auto* tb = static_cast<const NodeTab*>(b);
    if (ta->Count() != tb->Count())
      return at + ": slot count " + std::to_string(ta->Count()) + " vs " +
             std::to_string(tb->Count());
    for (int32_t i = 0; i < ta->Count(); ++i) {
      std::string diff =
          TreeDifference(ta->Slots()[i], tb->Slots()[i], at + "/" + std::to_string(i));
      if (!diff.empty()) return diff;
    }
    return "";
  }
  if (!a_datum && a->Type() == DT_LIS) {
    const auto* la = static_cast<const ListHdr*>(a);
    const auto* lb = static_cast<const ListHdr*>(b);
    if (la->Elem_Type() != lb->Elem_Type() || la->Elem_Len() != lb->Elem_Len())
      return at + ": list element type/length differ";
    if (la->Count() != lb->Count())
      return at + ": list count " + std::to_string(la->Count()) + " vs " +
             std::to_string(lb->Count());
    const size_t len = static_cast<size_t>(la->Elem_Len());
    if (len && std::memcmp(la->DefaultElem(), lb->DefaultElem(), len) != 0)
      return at + ": default element differs";
    if (len && la->Count() && std::memcmp(la->Data(), lb->Data(), len * la->Count()) != 0)
      return at + ": list data differ";
    return "";
  }
  const auto* da = static_cast<const Datum*>(a);
  const auto* db = static_cast<const Datum*>(b);
  if (da->Elem_Len() != db->Elem_Len())
    return at + ": datum size " + std::to_string(da->Elem_Len()) + " vs " +
           std::to_string(db->Elem_Len());
  if (da->Elem_Len() && std::memcmp(da->Payload(), db->Payload(), da->Elem_Len()) != 0)
    return at + ": payload differs";
  return "";
}

}  // namespace molt
