// A whole-tree change: the store went on with a clone of its tree, and the record keeps the
// tree as it was. Undo and redo exchange the two trees; at any time the record holds at most
// one of them (the one outside the store).
#pragma once

#include "foundation/undo.h"
#include "scene/node_tree.h"

namespace molt {

class SceneStore;

class Mondo : public IUndo {
 public:
  // `old_root` is the store's tree before the change; the record owns it from now on.
  Mondo(SceneStore* store, NodeTab* old_root) : store_(store), ov_(old_root) {}
  ~Mondo() override;
  Mondo(const Mondo&) = delete;
  Mondo& operator=(const Mondo&) = delete;

  void Undo() override;
  void Redo() override;
  void Name(StringBuf* out) const override { out->AssignText("Mondo change"); }
  int64_t MemSize() const override;

 private:
  SceneStore* store_;
  NodeTab* ov_;            // the old tree while the change stands
  NodeTab* nv_ = nullptr;  // the changed tree while the change is undone
};

}  // namespace molt
