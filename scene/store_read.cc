// Reading the scene store: types, counts, lengths, copies and direct pointers. Nothing here
// changes the tree, so readers on worker threads need no lock while nothing changes it.
#include <cstring>

#include "scene/scene_store.h"
#include "scene/store_path.h"

namespace molt {
namespace {

// The empty path names the root table. Descend stops at the last node it reaches, and an index
// still following it picks an element. A list therefore yields its element type without that index
// being range-checked: for (4, 3, 2, 7), where slot 2 of table 3 is a list, Descend stops at p =
// 2. An index after an empty slot or after a datum is reported; quiet silences only Descend's
// range reports.
int32_t TypeAt(NodeTab* root, const int* a, bool quiet) {
  if (a[0] == -1) return DT_NOD;
  NodeHdr* np;
  int p;
  if (!Descend(root, a, quiet, &np, &p)) return DT_NUL;
  const int a1 = a[p + 1];
  if (a1 == -1) return np ? np->Type() : DT_NUL;
  if (!np) {
    SCENE_CHECK(a1 == -1);
    return DT_NUL;
  }
  if (np->Type() == DT_LIS) return static_cast<ListHdr*>(np)->Elem_Type();
  SCENE_CHECK(a1 == -1);  // an index after a datum
  return np->Type();
}

// A table gives its slot count and a list its element count; an index after a list is reported,
// since the count covers the whole list. An empty slot counts 0 and its trailing index is reported
// unless safe is set. A datum is reported and counts 0.
int32_t CountAt(NodeTab* root, const int* a, bool safe) {
  if (a[0] == -1) return root->Count();
  NodeHdr* np;
  int p;
  if (!Descend(root, a, false, &np, &p)) return 0;
  const int a1 = a[p + 1];
  if (!np) {
    if (!safe) SCENE_CHECK(a1 == -1);
    return 0;
  }
  switch (np->Type()) {
    case DT_NOD:
      return static_cast<NodeTab*>(np)->Count();
    case DT_LIS:
      SCENE_CHECK(a1 == -1);
      return static_cast<ListHdr*>(np)->Count();
    default:
      SCENE_CHECK(np->Type() == DT_NOD);
      return 0;
  }
}

// Points into the list's storage at element a1 once the element type and length match ty and len.
// A datum at the path gives null unreported, while a table is reported.
void* ElemPtrAt(NodeTab* root, int32_t ty, int32_t len, const int* a) {
  if (!SCENE_CHECK_TEXT(a[0] != -1, "0")) return nullptr;
  NodeHdr* np;
  int p;
  if (!Descend(root, a, false, &np, &p)) return nullptr;
  if (!SCENE_CHECK(np)) return nullptr;
  const int32_t type = np->Type();
  if (type == DT_NOD) {
    SCENE_CHECK_TEXT(false, "0");  // the path ends at a table
    return nullptr;
  }
  if (type != DT_LIS) return nullptr;  // a datum
  auto* lh = static_cast<ListHdr*>(np);
  const int a1 = a[p + 1], a2 = a[p + 2];
  if (!SCENE_CHECK(lh->Elem_Type() == ty && lh->Elem_Len() == len && a2 == -1)) return nullptr;
  const int32_t cnt = lh->Count();
  // An empty list asked for element 0 gives null without a report; any other index outside the
  // list is reported.
  if (cnt == 0 && a1 == 0) return nullptr;
  if (!SCENE_CHECK(a1 >= 0 && a1 < cnt)) return nullptr;
  return lh->Data() + static_cast<int64_t>(a1) * len;
}

// Unlike GetPath, the type must equal ty exactly, with no DT_NUL wildcard. A list at the path
// gives null unreported.
void* DatumPtrAt(NodeTab* root, int32_t ty, int32_t len, const int* a) {
  if (!SCENE_CHECK_TEXT(a[0] != -1, "0")) return nullptr;
  NodeHdr* np;
  int p;
  if (!Descend(root, a, false, &np, &p)) return nullptr;
  if (!SCENE_CHECK(np)) return nullptr;
  const int32_t dmt = np->Type();
  if (dmt == DT_NOD) {
    SCENE_CHECK_TEXT(false, "0");  // the path ends at a table
    return nullptr;
  }
  if (dmt == DT_LIS) return nullptr;
  auto* dm = static_cast<Datum*>(np);
  const int a1 = a[p + 1];
  if (!SCENE_CHECK(a1 == -1 && dm->Elem_Len() == len)) return nullptr;
  if (!SCENE_CHECK(ty == dmt)) return nullptr;
  return dm->Payload();
}

// The root, a table and an empty slot have length 0. A list gives its element length whether or
// not an element index follows.
int32_t LenAt(NodeTab* root, const int* a) {
  if (a[0] == -1) return 0;
  NodeHdr* np;
  int p;
  if (!Descend(root, a, false, &np, &p)) return 0;
  const int a1 = a[p + 1];
  if (!np) {
    SCENE_CHECK(a1 == -1);
    return 0;
  }
  switch (np->Type()) {
    case DT_NOD:
      return 0;
    case DT_LIS:
      return static_cast<ListHdr*>(np)->Elem_Len();
    default:
      SCENE_CHECK(a1 == -1);  // an index after a datum
      return static_cast<Datum*>(np)->Elem_Len();
  }
}

}  // namespace

// Each public reader packs its indices into a StorePath, which ends the path at the first -1, so
// (4, 3, -1, 5) reads the node at (4, 3).
int32_t SceneStore::GetType(int a0, int a1, int a2, int a3) const {
  return TypeAt(root_, StorePath(a0, a1, a2, a3).a, false);
}

int32_t SceneStore::GetSafeType(int a0, int a1, int a2, int a3, int a4) const {
  return TypeAt(root_, StorePath(a0, a1, a2, a3, a4).a, true);
}

int32_t SceneStore::GetCount(int a0, int a1, int a2, int a3) const {
  return CountAt(root_, StorePath(a0, a1, a2, a3).a, false);
}

// safe silences only the report of an index after an empty slot; an index outside its table is
// still reported.
int32_t SceneStore::GetSafeCount(int a0, int a1, int a2, int a3) const {
  return CountAt(root_, StorePath(a0, a1, a2, a3).a, true);
}

int32_t SceneStore::GetLen(int a0, int a1, int a2, int a3) const {
  return LenAt(root_, StorePath(a0, a1, a2, a3).a);
}

void SceneStore::GetPath(int32_t ty, void* dst, int32_t len, const int* a, bool* copied) const {
  *copied = false;
  if (a[0] == -1) {
    SCENE_CHECK_TEXT(false, "0");  // the path ends at the root table
    return;
  }
  NodeHdr* np;
  int p;
  if (!Descend(root_, a, false, &np, &p)) return;
  if (!SCENE_CHECK(np)) return;
  const int a1 = a[p + 1], a2 = a[p + 2];
  const int32_t type = np->Type();
  if (type == DT_NOD) {
    SCENE_CHECK_TEXT(false, "0");  // the path ends at a table
    return;
  }
  if (type == DT_LIS) {
    auto* lh = static_cast<ListHdr*>(np);
    if (!SCENE_CHECK(a1 >= 0 && a2 == -1 && lh->Elem_Type() == ty && lh->Elem_Len() == len)) return;
    // Reading past a list's count copies its default element instead of failing: with 3 elements,
    // index 5 yields the default.
    const uint8_t* from =
        a1 < lh->Count() ? lh->Data() + static_cast<int64_t>(a1) * len : lh->DefaultElem();
    std::memcpy(dst, from, len);
    *copied = true;
    return;
  }
  auto* dm = static_cast<Datum*>(np);
  const int32_t dmt = type;
  if (!SCENE_CHECK(a1 == -1 && dm->Elem_Len() == len)) return;
  // DT_NUL on either side matches any type; a zero-length datum copies nothing but still counts as
  // copied.
  if (!SCENE_CHECK(ty == dmt || ty == DT_NUL || dmt == DT_NUL)) return;
  if (len > 0) std::memcpy(dst, dm->Payload(), len);
  *copied = true;
}

bool SceneStore::Get(int32_t ty, void* dst, int32_t len, int a0, int a1, int a2, int a3) const {
  bool copied;
  GetPath(ty, dst, len, StorePath(a0, a1, a2, a3).a, &copied);
  return copied;
}

bool SceneStore::Get5(int32_t ty, void* dst, int32_t len, int a0, int a1, int a2, int a3,
                      int a4) const {
  bool copied;
  GetPath(ty, dst, len, StorePath(a0, a1, a2, a3, a4).a, &copied);
  return copied;
}

// The path must end exactly at a list, with no element index; any node on the way that is not a
// table is reported.
bool SceneStore::GetListDefault(int32_t ty, void* dst, int32_t len, int a0, int a1, int a2) const {
  bool ok;
  NodeHdr* np = WalkAll(root_, StorePath(a0, a1, a2, -1).a, "np->Type() == DT_NOD", &ok);
  if (!ok) return false;
  if (!SCENE_CHECK_TEXT(np && np->Type() == DT_LIS, "0")) return false;
  auto* lh = static_cast<ListHdr*>(np);
  if (!SCENE_CHECK(lh->Elem_Type() == ty && lh->Elem_Len() == len)) return false;
  std::memcpy(dst, lh->DefaultElem(), len);
  return true;
}

// Returns a node of any kind, data included; null means an empty slot or a failed check.
NodeHdr* SceneStore::NodeAt(int a0, int a1, int a2, int a3) const {
  bool ok;
  NodeHdr* np = WalkAll(root_, StorePath(a0, a1, a2, a3).a, "np && np->Type() == DT_NOD", &ok);
  return ok ? np : nullptr;
}

void* SceneStore::ElemPtr(int32_t ty, int32_t len, int a0, int a1, int a2, int a3, int a4) const {
  return ElemPtrAt(root_, ty, len, StorePath(a0, a1, a2, a3, a4).a);
}

void* SceneStore::DatumPtr(int32_t ty, int32_t len, int a0, int a1, int a2, int a3) const {
  return DatumPtrAt(root_, ty, len, StorePath(a0, a1, a2, a3).a);
}

}  // namespace molt
