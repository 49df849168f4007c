#include "tracking/bin_key_track.h"

#include "foundation/check.h"
#include "scene/node_tree.h"

namespace molt {

int32_t BinKeyTrack::FindExact(const int32_t* keys, int32_t n, int frame) {
  const int32_t g = Governing(keys, n, frame, 0);
  return g >= 0 && KeyFrame(keys[g]) == frame ? g : -1;
}

BinKeyTrack::BinKeyTrack(SceneStore& doc, int kind, int row, int attribute)
    : doc_(&doc), kind_(kind), row_(row), attr_(attribute) {
  Reload();
}

void BinKeyTrack::Reload() {
  count_ = 0;
  keys_ = nullptr;
  if (doc_->GetSafeType(kind_, row_, attr_) != DT_LIS) return;
  auto* list = static_cast<ListHdr*>(doc_->NodeAt(kind_, row_, attr_));
  if (!list || list->Elem_Type() != DT_ENABLEKEY || list->Elem_Len() != 4) return;
  count_ = list->Count();
  keys_ = count_ > 0 ? reinterpret_cast<const int32_t*>(list->Data()) : nullptr;
}

bool BinKeyTrack::EnsureList() {
  const int32_t type = doc_->GetSafeType(kind_, row_, attr_);
  if (type == DT_NUL && doc_->GetSafeType(kind_, row_) == DT_NOD) {
    const int32_t none = -1;
    doc_->NewList(DT_ENABLEKEY, &none, 4, kind_, row_, attr_);
    Reload();
    return true;
  }
  if (type != DT_LIS) return false;
  auto* list = static_cast<ListHdr*>(doc_->NodeAt(kind_, row_, attr_));
  return list && list->Elem_Type() == DT_ENABLEKEY && list->Elem_Len() == 4;
}

void BinKeyTrack::Insert(int32_t index, int32_t key) {
  doc_->Insert(1, kind_, row_, attr_, index);
  Put(index, key);
}

void BinKeyTrack::Put(int32_t index, int32_t key) {
  doc_->Set(DT_ENABLEKEY, &key, 4, kind_, row_, attr_, index);
}

void BinKeyTrack::Remove(int32_t index, int32_t n) {
  if (n > 0) doc_->Delete(n, kind_, row_, attr_, index);
}

void BinKeyTrack::SetKey(int frame, int on, int backward) {
  const int frm = frame;
  if (!MOLT_CHECK(frm >= 0)) return;
  if (!EnsureList()) return;
  const bool want = on != 0;
  const int32_t n = count_;
  const int32_t g = Governing(keys_, n, frame, backward);
  const bool has_g = g >= 0 && g < n;
  const bool current = has_g && KeyIsOn(keys_[g]);
  // The state the frame falls back to when its own key goes: the key before g forward, the
  // key after it backward.
  const int32_t nb = backward ? g + 1 : g - 1;
  const bool neighbour = has_g && nb >= 0 && nb < n && KeyIsOn(keys_[nb]);
  if (has_g && KeyFrame(keys_[g]) == frame) {
    if (want == neighbour)
      Remove(g, 1);
    else if (want != current)
      Put(g, MakeKey(frame, want));
  } else if (want != current) {
    // Forward: right after g (at the front without one); backward: right before g (at the end
    // without one). Governing already gives exactly those places.
    Insert(backward ? g : g + 1, MakeKey(frame, want));
  }
  Reload();
}

int BinKeyTrack::DeleteKeys(int frame, int flags, int backward) {
  int result = 1;
  if (flags & 8) {
    Remove(0, count_);
  } else if (flags & 4) {
    if (backward) {
      // Every key at or before the frame: the keys up to the one governing frame + 1 going
      // forward, i.e. all keys whose frame is <= frame.
      const int32_t last = Governing(keys_, count_, frame, 0);
      Remove(0, last + 1);
    } else {
      const int32_t first = Governing(keys_, count_, frame, 1);
      Remove(first, count_ - first);
    }
  } else {
    const int32_t k = Find(frame);
    if (k >= 0)
      Remove(k, 1);
    else
      result = 0;
  }
  Reload();
  return result;
}

void BinKeyTrack::Reverse(int to_backward, int start, int end) {
  if (count_ == 0) return;
  bool noted;
  if (to_backward) {
    noted = KeyIsOn(keys_[count_ - 1]);
    const int32_t first = keys_[0];
    // A key at frame 0 would move below the first frame.
    if (KeyFrame(first) == 0 || (KeyIsOn(first) && KeyFrame(first) == end)) Remove(0, 1);
  } else {
    noted = KeyIsOn(keys_[0]);
    const int32_t last = keys_[count_ - 1];
    if (KeyIsOn(last) && KeyFrame(last) == end) Remove(count_ - 1, 1);
  }
  Reload();
  const int32_t shift = to_backward ? -1 : 1;
  for (int32_t i = 0; i < count_; ++i) {
    const int32_t key = keys_[i];
    Put(i, MakeKey(KeyFrame(key) + shift, !KeyIsOn(key)));
    Reload();  // the write may have moved the storage
  }
  if (noted && start >= 0) SetKey(start, 1, to_backward);
}

}  // namespace molt
