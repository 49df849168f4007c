// Scratch records on the scene store's tables and lists: derived data attached by features,
// never undone and never saved.
#include "scene/scene_store.h"
#include "scene/store_path.h"

namespace molt {

NodeScratch** SceneStore::ScratchHeadAt(const int* a) {
  bool ok;
  NodeHdr* np = WalkAll(root_, a, "np && np->Type() == DT_NOD", &ok);
  if (!ok || !SCENE_CHECK(np)) return nullptr;
  NodeScratch** head = np->ScratchHead();
  SCENE_CHECK_TEXT(head != nullptr, "0");  // a datum carries no scratch records
  return head;
}

NodeScratch** SceneStore::AttachScratch(NodeScratch* record, int a0, int a1, int a2) {
  NodeScratch** head = ScratchHeadAt(StorePath(a0, a1, a2, -1).a);
  if (record) {
    if (head)
      PushScratch(head, record);
    else
      delete record;  // handed over, with no node to carry it
  }
  return head;
}

NodeScratch* SceneStore::FindScratch(int32_t kind, int a0, int a1, int a2) {
  NodeScratch** head = ScratchHeadAt(StorePath(a0, a1, a2, -1).a);
  return head ? FindScratchKind(*head, kind) : nullptr;
}

NodeScratch** SceneStore::RemoveMeshScratch(NodeScratch* record, int mesh, int attribute) {
  NodeScratch** head = ScratchHeadAt(StorePath(MESH, mesh, attribute, -1).a);
  if (head && record) UnlinkScratch(head, record);
  return head;
}

int32_t SceneStore::GetScratchInt(int32_t kind, int a0, int a1, int a2, int a3) {
  NodeScratch** head = ScratchHeadAt(StorePath(a0, a1, a2, a3).a);
  NodeScratch* record = head ? FindScratchKind(*head, kind) : nullptr;
  return record ? record->value : 0;
}

void SceneStore::SetScratchInt(int32_t kind, int32_t value, int a0, int a1, int a2, int a3) {
  NodeScratch** head = ScratchHeadAt(StorePath(a0, a1, a2, a3).a);
  if (!head) return;
  if (NodeScratch* record = FindScratchKind(*head, kind))
    record->value = value;
  else
    PushScratch(head, new NodeScratch(kind, value));
}

}  // namespace molt
