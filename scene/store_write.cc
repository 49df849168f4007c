// Changing the scene store. Every change is made by an undo record that applies it at once
// and then goes to UndoPut.

#include "scene/scene_store.h"
#include "scene/store_path.h"
#include "scene/store_records.h"

namespace molt {

void SceneStore::SetPath(int32_t ty, const void* src, int32_t len, const int* a) {
  {
    const int a0 = a[0];
    if (!SCENE_CHECK(a0 != -1)) return;
  }
  int p;
  NodeHdr* np = WalkToLast(root_, a, "np->Type() == DT_NOD", &p);
  if (!np) return;
  const int a0 = a[p];  // the last index
  if (np->Type() == DT_LIS) {
    auto* lh = static_cast<ListHdr*>(np);
    if (!SCENE_CHECK(a0 >= 0 && lh->Elem_Type() == ty && lh->Elem_Len() == len)) return;
    if (suppress_ > 0) {
      // No record would be kept: the element is written in place, without reading the old
      // one (a cache miss per write in passes over many lists) or allocating a record.
      WriteListElem(lh, a0, src);
      return;
    }
    UndoPut(new ListChgUndo(lh, a0, src));
    return;
  }
  if (np->Type() != DT_NOD) {
    SCENE_CHECK_TEXT(false, "0");  // the walk ended at a datum
    return;
  }
  auto* nt = static_cast<NodeTab*>(np);
  if (!SCENE_CHECK(a0 >= 0)) return;
  NodeHdr* xp = a0 < nt->Count() ? nt->Slots()[a0] : nullptr;
  if (!SCENE_CHECK(!xp || (xp->Type() != DT_NOD && xp->Type() != DT_LIS))) return;
  if (xp) {
    const int32_t dmt = xp->Type();
    if (!SCENE_CHECK(ty == dmt || ty == DT_NUL || dmt == DT_NUL)) return;
    // "Any type" keeps the type of the value it replaces: a datum typed DT_NUL would be
    // taken for an empty slot by every reader and corrupt the scene file.
    if (ty == DT_NUL) ty = dmt;
  }
  if (!SCENE_CHECK(ty > DT_LIS && len >= 0)) return;
  UndoPut(new NTabChgUndo(nt, a0, new Datum(ty, len, src)));
}

void SceneStore::Set(int32_t ty, const void* src, int32_t len, int a0, int a1, int a2, int a3) {
  SetPath(ty, src, len, StorePath(a0, a1, a2, a3).a);
}

void SceneStore::Set5(int32_t ty, const void* src, int32_t len, int a0, int a1, int a2, int a3,
                      int a4) {
  SetPath(ty, src, len, StorePath(a0, a1, a2, a3, a4).a);
}

void SceneStore::SetListDefault(int32_t ty, const void* src, int32_t len, int a0, int a1, int a2) {
  bool ok;
  NodeHdr* np = WalkAll(root_, StorePath(a0, a1, a2, -1).a, "np->Type() == DT_NOD", &ok);
  if (!ok) return;
  if (!SCENE_CHECK_TEXT(np && np->Type() == DT_LIS, "0")) return;
  auto* lh = static_cast<ListHdr*>(np);
  if (!SCENE_CHECK(lh->Elem_Type() == ty && lh->Elem_Len() == len)) return;
  UndoPut(new ListDefaultUndo(lh, src));
}

void SceneStore::PutNode(NodeHdr* node, int a0, int a1, int a2, int a3) {
  const StorePath path(a0, a1, a2, a3);
  int p;
  NodeHdr* np = nullptr;
  if (SCENE_CHECK(a0 != -1)) np = WalkToLast(root_, path.a, "np && np->Type() == DT_NOD", &p);
  if (np && SCENE_CHECK(np && np->Type() == DT_NOD)) {
    const int a0 = path.a[p];  // the last index
    if (SCENE_CHECK(a0 >= 0)) {
      UndoPut(new NTabChgUndo(static_cast<NodeTab*>(np), a0, node));
      return;
    }
  }
  delete node;  // the store took it over and has no place for it
}

void SceneStore::NewNodeTab(int a0, int a1, int a2, int a3) {
  PutNode(new NodeTab, a0, a1, a2, a3);
}

void SceneStore::NewList(int32_t elem_type, const void* default_elem, int32_t len, int a0, int a1,
                         int a2, int a3) {
  PutNode(new ListHdr(elem_type, default_elem, len), a0, a1, a2, a3);
}

void SceneStore::InsertPath(int32_t count, const int* a) {
  {
    const int a0 = a[0];
    if (!SCENE_CHECK(a0 != -1)) return;
  }
  NodeTab* nt;
  ListHdr* lh;
  int32_t idx;
  if (!WalkToEdit(root_, a, &nt, &lh, &idx)) return;
  const int32_t cnt = lh ? lh->Count() : nt->Count();
  const int32_t num = count;
  if (!SCENE_CHECK((unsigned int)idx <= (unsigned int)cnt) || !SCENE_CHECK(num >= 0)) return;
  if (lh)
    UndoPut(new InsListUndo(lh, idx, num));
  else
    UndoPut(new InsNTUndo(nt, idx, num));
}

void SceneStore::Insert(int32_t count, int a0, int a1, int a2, int a3) {
  InsertPath(count, StorePath(a0, a1, a2, a3).a);
}

void SceneStore::Insert5(int a0, int a1, int a2, int a3, int a4) {
  InsertPath(1, StorePath(a0, a1, a2, a3, a4).a);
}

void SceneStore::DeletePath(int32_t count, const int* a) {
  {
    const int a0 = a[0];
    if (!SCENE_CHECK(a0 != -1)) return;
  }
  NodeTab* nt;
  ListHdr* lh;
  int32_t idx;
  if (!WalkToEdit(root_, a, &nt, &lh, &idx)) return;
  if (!SCENE_CHECK(idx >= 0)) return;
  const int32_t cnt = lh ? lh->Count() : nt->Count();
  int32_t num = count < cnt - idx ? count : cnt - idx;
  if (!SCENE_CHECK(num >= 0)) return;
  if (lh) {
    if (num > 0) UndoPut(new DelListUndo(lh, idx, num));
    return;
  }
  // Each slot is emptied by its own record, which keeps the removed node; then the empty
  // slots are closed up.
  for (int32_t i = idx; i < idx + num; ++i) UndoPut(new NTabChgUndo(nt, i, nullptr));
  UndoPut(new DelNTUndo(nt, idx, num));
}

void SceneStore::Delete(int32_t count, int a0, int a1, int a2, int a3) {
  DeletePath(count, StorePath(a0, a1, a2, a3).a);
}

void SceneStore::Delete5(int32_t count, int a0, int a1, int a2, int a3, int a4) {
  DeletePath(count, StorePath(a0, a1, a2, a3, a4).a);
}

void SceneStore::Swap(int a0, int a1, int a2) {
  const StorePath path(a0, a1, a2, -1);
  if (!SCENE_CHECK(a0 != -1)) return;
  NodeTab* nt;
  ListHdr* lh;
  int32_t idx;
  if (!WalkToEdit(root_, path.a, &nt, &lh, &idx)) return;
  if (lh) {
    if (!SCENE_CHECK_TEXT(idx >= 0 && idx + 1 < lh->Count(), "idx+1 < lh->Count()")) return;
    UndoPut(new SwapListUndo(lh, idx));
  } else {
    if (!SCENE_CHECK_TEXT(idx >= 0 && idx + 1 < nt->Count(), "idx+1 < nt->Count()")) return;
    UndoPut(new SwapNTUndo(nt, idx));
  }
}

void SceneStore::CopyNodes(int32_t count, const SceneStore& source, std::initializer_list<int> dest,
                           std::initializer_list<int> from) {
  // Each path runs up to its first negative index.
  auto read_path = [](std::initializer_list<int> list, int* out) {
    int n = 0;
    for (int index : list) {
      if (index < 0 || n == 4) break;
      out[n++] = index;
    }
    for (int i = n; i < 4; ++i) out[i] = -1;
    return n - 1;  // position of the last index
  };
  int d[4], s[4];
  const int dl = read_path(dest, d), sl = read_path(from, s);
  for (int32_t i = 0; i < count; ++i) {
    NodeHdr* np = source.NodeAt(s[0], s[1], s[2], s[3]);
    if (SCENE_CHECK(np)) PutNode(np->Clone(), d[0], d[1], d[2], d[3]);
    if (dl >= 0) ++d[dl];
    if (sl >= 0) ++s[sl];
  }
}

void SceneStore::SetMeshListGrowth(int mesh, int attribute) {
  bool ok;
  NodeHdr* np = WalkAll(root_, StorePath(MESH, mesh, attribute, -1).a, "np->Type() == DT_NOD", &ok);
  if (!ok) return;
  if (!SCENE_CHECK_TEXT(np && np->Type() == DT_LIS, "0")) return;
  static_cast<ListHdr*>(np)->SetGrowStep(ListHdr::kMeshGrowStep);
}

}  // namespace molt
