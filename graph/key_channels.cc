/*
 * GenKeyView reads a key list straight from the scene store, evaluates it as piecewise natural
 * cubic splines, and edits it through the store's list operations. Reload fetches the count and
 * key pointer and marks the spline tables stale. Eval answers a frame that lands on a key from the
 * stored keys, and only for a frame between keys builds the tables with BuildSplines, all in one
 * malloc block. SetKey and DeleteKeysAt end with Reload, so the view's pointer and tables follow
 * their own edits. Every store accessor picks the four-index path when item_ < 0 and the
 * five-index path otherwise.
 */
#include "graph/key_channels.h"

#include <cstdlib>
#include <cstring>

#include "foundation/check.h"
#include "solver/natural_spline.h"

namespace molt {

GenKeyView::GenKeyView(SceneStore& doc, int ncomp, int table, int row, int attr, int item)
    : doc_(&doc), ncomp_(ncomp), table_(table), row_(row), attr_(attr), item_(item) {
  // An out-of-range count is clamped after the check reports it: 0 becomes 1, 5 becomes 3.
  if (!MOLT_CHECK(ncomp >= 1 && ncomp <= 3)) ncomp_ = ncomp < 1 ? 1 : 3;
  Reload();
}

GenKeyView::~GenKeyView() { std::free(block_); }

const GenKey* GenKeyView::Reload() {
  if (item_ < 0) {
    count_ = doc_->GetCount(table_, row_, attr_);
    keys_ = count_ > 0 ? static_cast<const GenKey*>(
                             doc_->ElemPtr(DT_GENKEY, sizeof(GenKey), table_, row_, attr_, 0))
                       : nullptr;
  } else {
    count_ = doc_->GetCount(table_, row_, attr_, item_);
    keys_ = count_ > 0 ? static_cast<const GenKey*>(doc_->ElemPtr(
                             DT_GENKEY, sizeof(GenKey), table_, row_, attr_, item_, 0))
                       : nullptr;
  }
  // A list of another element type has a count but no keys: treat it as empty.
  if (!keys_) count_ = 0;
  // Only the mark is reset; block_ is kept for the next realloc.
  nspline_ = 0;
  return keys_;
}

bool GenKeyView::ReadKey(int32_t k, GenKey* key) const {
  std::memset(key, 0, sizeof(*key));
  if (item_ < 0) return doc_->Get(DT_GENKEY, key, sizeof(*key), table_, row_, attr_, k);
  return doc_->Get5(DT_GENKEY, key, sizeof(*key), table_, row_, attr_, item_, k);
}

void GenKeyView::WriteKey(int32_t k, const GenKey& key) {
  if (item_ < 0)
    doc_->Set(DT_GENKEY, &key, sizeof(key), table_, row_, attr_, k);
  else
    doc_->Set5(DT_GENKEY, &key, sizeof(key), table_, row_, attr_, item_, k);
}

void GenKeyView::InsertKey(int32_t k) {
  if (item_ < 0)
    doc_->Insert(1, table_, row_, attr_, k);
  else
    doc_->Insert5(table_, row_, attr_, item_, k);
}

void GenKeyView::DeleteFrom(int32_t k, int32_t n) {
  if (item_ < 0)
    doc_->Delete(n, table_, row_, attr_, k);
  else
    doc_->Delete5(n, table_, row_, attr_, item_, k);
}

bool GenKeyView::FindKey(int frame, int32_t* index) const {
  // lo and hi are exclusive bounds. For frames 0, 10, 20 and frame 15: mid 1 gives lo 1, mid 2
  // gives hi 2, and the result is false with index 2. An empty list gives index 0.
  int32_t lo = -1, hi = count_;
  while (hi - lo > 1) {
    const int32_t mid = (hi + lo) >> 1;
    if (frame < keys_[mid].frame) {
      hi = mid;
    } else if (frame > keys_[mid].frame) {
      lo = mid;
    } else {
      *index = mid;
      return true;
    }
  }
  *index = hi;
  return false;
}

void GenKeyView::BuildSplines() {
  // An empty list still gets one knot, taken from its default element.
  const int32_t n = count_ > 0 ? count_ : 1;
  const size_t doubles = static_cast<size_t>(n) * sizeof(double);
  // Knots and per component values and second derivatives (8 bytes each), then the two int
  // tables: (ncomp + 1) x n x 16 bytes.
  void* block = std::realloc(block_, (ncomp_ + 1) * static_cast<size_t>(n) * 16);
  // The old block stays owned, and nspline_ 0 makes Eval answer zeros.
  if (!block) {
    nspline_ = 0;
    return;
  }
  block_ = block;
  auto* bytes = static_cast<uint8_t*>(block_);
  knots_ = reinterpret_cast<double*>(bytes);
  bytes += doubles;
  for (int c = 0; c < 3; ++c) {
    if (c < ncomp_) {
      val_[c] = reinterpret_cast<double*>(bytes);
      d2_[c] = val_[c] + n;
      bytes += 2 * doubles;
    } else {
      val_[c] = d2_[c] = nullptr;
    }
  }
  knot_flag_ = reinterpret_cast<int32_t*>(bytes);
  seg_end_ = knot_flag_ + n;

  auto fill_knot = [this](int32_t i, const GenKey& key) {
    knots_[i] = key.frame;
    for (int c = 0; c < ncomp_; ++c) {
      val_[c][i] = key.v[c];
      d2_[c][i] = 0.0;
    }
    knot_flag_[i] = key.type == kKeyLinear;
  };
  if (count_ > 0) {
    for (int32_t i = 0; i < n; ++i) fill_knot(i, keys_[i]);
  } else {
    GenKey def;
    ReadKey(0, &def);  // element 0 of an empty list is its default element
    fill_knot(0, def);
  }
  // The ends bound a piece whatever their key types.
  knot_flag_[0] = knot_flag_[n - 1] = 1;

  // With flags 1,0,1,0,1 this gives seg_end_ 2,0,4,2,4.
  int32_t last = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (knot_flag_[i]) {
      seg_end_[last] = i;
      last = i;
    } else {
      seg_end_[i] = last;
    }
  }
  seg_end_[last] = last;

  // Starting at knot 0, the loop follows seg_end_ from piece to piece and stops at the last knot,
  // which points to itself. A two-knot piece is a straight line.
  for (int32_t s = 0; seg_end_[s] > s; s = seg_end_[s]) {
    const int32_t m = seg_end_[s] - s + 1;
    for (int c = 0; c < ncomp_; ++c) NaturalSplineSetup(knots_ + s, val_[c] + s, m, d2_[c] + s);
  }
  nspline_ = n;
}

void GenKeyView::Eval(int frame, double* out, int n) {
  // Asking for more components than the view has yields zeros.
  if (!MOLT_CHECK(n <= ncomp_)) {
    for (int c = 0; c < n; ++c) out[c] = 0.0;
    return;
  }
  if (nspline_ == 0) {
    // On a key the stored value is the answer; the tables are left for a frame between keys.
    int32_t k;
    if (count_ > 0 && FindKey(frame, &k)) {
      for (int c = 0; c < n; ++c) out[c] = keys_[k].v[c];
      return;
    }
    BuildSplines();
    if (nspline_ == 0) {  // out of memory
      for (int c = 0; c < n; ++c) out[c] = 0.0;
      return;
    }
  }
  const double t = frame;
  const int32_t last = nspline_ - 1;
  // The value is held flat before the first knot and after the last one.
  if (nspline_ == 1 || t <= knots_[0]) {
    for (int c = 0; c < n; ++c) out[c] = val_[c][0];
    return;
  }
  if (t >= knots_[last]) {
    for (int c = 0; c < n; ++c) out[c] = val_[c][last];
    return;
  }
  // This finds lo with knots_[lo] <= t < knots_[lo + 1].
  int32_t lo = 0, hi = last;
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    if (t < knots_[mid])
      hi = mid;
    else
      lo = mid;
  }
  // With seg_end_ 2,0,4,2,4 and t between knots 3 and 4, lo 3 becomes 2, so m is 3.
  if (!knot_flag_[lo]) lo = seg_end_[lo];  // the start of the piece holding t
  const int32_t m = seg_end_[lo] - lo + 1;
  for (int c = 0; c < n; ++c) out[c] = CubicSplineAt(knots_ + lo, val_[c] + lo, d2_[c] + lo, m, t);
}

double GenKeyView::Eval1(int frame) {
  double value;
  Eval(frame, &value, 1);
  return value;
}

void GenKeyView::Eval2(int frame, double out[2]) { Eval(frame, out, 2); }

void GenKeyView::Eval3(int frame, double out[3]) { Eval(frame, out, 3); }

int GenKeyView::SetKey(int frame, const double* v, int n) {
  int32_t k;
  GenKey key;
  if (FindKey(frame, &k)) {
    ReadKey(k, &key);  // its type survives
  } else {
    InsertKey(k);
    // A new key takes the type of the key before it, the first one the default element's.
    ReadKey(k > 0 ? k - 1 : 0, &key);
  }
  // Components past n are stored as 0.
  for (int c = 0; c < 3; ++c) key.v[c] = c < n ? v[c] : 0.0;
  key.frame = frame;
  WriteKey(k, key);
  // The insert or write may move the list, and the tables no longer match it.
  Reload();
  return k;
}

int GenKeyView::DeleteKeysAt(int frame, int flags, bool keep_one) {
  if (flags & kDeleteAllKeys) {
    if (count_ > 0) DeleteFrom(0, count_);
  } else {
    // Keys are sorted, so the scan stops at the first key at or after the frame. For frames 0, 10,
    // 20: frame 10 with kDeleteKeysFromFrame removes two keys, frame 10 without flags removes one,
    // and frame 15 without flags removes none.
    for (int32_t i = 0; i < count_; ++i) {
      if (keys_[i].frame < frame) continue;
      if (flags & kDeleteKeysFromFrame)
        DeleteFrom(i, count_ - i);
      else if (keys_[i].frame == frame)
        DeleteFrom(i, 1);
      break;
    }
  }
  Reload();
  if (count_ == 0 && keep_one) {
    GenKey key;
    ReadKey(0, &key);  // the default element
    key.frame = 0;
    WriteKey(0, key);
    Reload();
    return 1;
  }
  return 0;
}

}  // namespace molt
