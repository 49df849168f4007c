/*
 * Undo and Redo hand trees both ways: the store's current root moves into the record, and the held
 * tree becomes the store's root.
 */
#include "scene/mondo.h"

#include "scene/scene_store.h"

namespace molt {

Mondo::~Mondo() {
  UNDO_CHECK_TEXT(!nv_ || !ov_, "!nv || !ov");
  delete ov_;
  delete nv_;
}

void Mondo::Undo() {
  // A repeated Undo is reported and changes nothing.
  if (!UNDO_CHECK_TEXT(!nv_, "!nv")) return;
  nv_ = store_->root_;
  store_->root_ = ov_;
  ov_ = nullptr;
}

void Mondo::Redo() {
  if (!UNDO_CHECK_TEXT(!ov_, "!ov")) return;
  ov_ = store_->root_;
  store_->root_ = nv_;
  nv_ = nullptr;
}

int64_t Mondo::MemSize() const {
  int64_t size = 32;
  if (ov_) size += ov_->MemSize();
  if (nv_) size += nv_->MemSize();
  return size;
}

}  // namespace molt
