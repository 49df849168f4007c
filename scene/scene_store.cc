// The scene store's life: construction, destruction and clearing.
#include "scene/scene_store.h"

namespace molt {

SceneStore::SceneStore() : root_(new NodeTab) {}

SceneStore::~SceneStore() {
  // The records left in the undo lists only own what they keep outside the tree; deleting
  // them touches nothing of the tree, so the order does not matter.
  delete root_;
}

void SceneStore::Clear() {
  UndoFlush();
  // Records of a hold left open point into the tree that goes now: drop them with it.
  DeleteAllRecords(&pending_);
  delete root_;
  root_ = new NodeTab;
  branch_name_.Clear();
}

}  // namespace molt
