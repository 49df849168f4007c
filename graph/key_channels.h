// Key channels: short-lived views of one key list of the scene, through which an animated
// value is read at any frame, keyed and cleared.
//
// A key list is a store list of GenKey elements (DT_GENKEY), sorted by strictly increasing
// frame. Its default element, chosen by whoever created the list, is what an empty list
// evaluates to. Between keys the value follows natural cubic splines: a smooth key is an
// interior knot of the spline through it, a linear key ends one spline piece and starts the
// next, so all-smooth keys make one spline, all-linear keys a polyline. The value before the
// first key is the first key's, after the last key the last key's.
//
// A view binds the list by its path and points straight into the store (no copy); it notices
// no change that others make to the list (another view, undo, a paste) until Reload. It is a
// local object of one function on one thread: it takes no lock, and nobody may change its
// list while it is used. Its writes go through the store's undoable operations, so they are
// recorded in the caller's undo hold.
#pragma once

#include <cstdint>

#include "scene/scene_store.h"

namespace molt {

// One key of a key list (datum type DT_GENKEY).
struct GenKey {
  double v[3];    // the components; views use the first one to three
  int32_t frame;  // the key's frame
  int32_t type;   // kKeySmooth or kKeyLinear
};
static_assert(sizeof(GenKey) == 32, "GenKey is stored byte for byte");

inline constexpr int32_t kKeySmooth = 0;
inline constexpr int32_t kKeyLinear = 1;

// The default element that channels are created with: the values, frame -1, a linear key.
inline GenKey ChannelDefault(double v0, double v1 = 0, double v2 = 0) {
  return GenKey{{v0, v1, v2}, -1, kKeyLinear};
}

// Flags of DeleteKeys, the same for every key list of the program: every key, or every key
// from the frame on; without either, the key on the frame.
inline constexpr int kDeleteAllKeys = 8;
inline constexpr int kDeleteKeysFromFrame = 4;

// What the two views share: the binding, the spline tables and evaluation.
class GenKeyView {
 public:
  ~GenKeyView();
  GenKeyView(const GenKeyView&) = delete;
  GenKeyView& operator=(const GenKeyView&) = delete;

  // Re-reads the key count and the keys and marks the spline tables stale. Returns the keys
  // (null for an empty list). Call it after anything else changed the list.
  const GenKey* Reload();

  // The value of the first one, two or three components at the frame. Eval2 needs a view of
  // at least two components, Eval3 one of three.
  double Eval1(int frame);
  void Eval2(int frame, double out[2]);
  void Eval3(int frame, double out[3]);

  // (Re)builds the spline tables; the evaluators call it when they need it.
  void BuildSplines();

  int32_t ncomp() const { return ncomp_; }
  // The keys as last read: callers walk them to list key frames, find key types, copy keys.
  int32_t count() const { return count_; }
  // The index of the key on the frame, -1 when there is none.
  int32_t KeyIndexAt(int frame) const {
    int32_t index;
    return FindKey(frame, &index) ? index : -1;
  }
  const GenKey* keys() const { return keys_; }

 protected:
  // item < 0 binds the list at (table, row, attr); otherwise at (table, row, attr, item).
  GenKeyView(SceneStore& doc, int ncomp, int table, int row, int attr, int item);

  // Inserts or replaces the key at the frame with n components from v (the rest 0); a new
  // key takes its type from the key before it, or from the default element when it is first.
  // Returns the key's index.
  int SetKey(int frame, const double* v, int n);
  // See GenKeyTrack::DeleteKeys.
  int DeleteKeysAt(int frame, int flags, bool keep_one);

 private:
  // Exact-key lookup: true and *index = the key on the frame, or false and *index = where a
  // key for the frame would be inserted.
  bool FindKey(int frame, int32_t* index) const;
  void Eval(int frame, double* out, int n);

  // Store access to element k of the bound list, for either path length.
  bool ReadKey(int32_t k, GenKey* key) const;
  void WriteKey(int32_t k, const GenKey& key);
  void InsertKey(int32_t k);
  void DeleteFrom(int32_t k, int32_t n);

  SceneStore* doc_;  // not owned
  int ncomp_;
  int table_, row_, attr_, item_;
  int32_t count_ = 0;
  const GenKey* keys_ = nullptr;
  // Spline tables, all in one block (owned, from malloc): knots_, then val_[c] and d2_[c] for
  // each component, then knot_flag_ and seg_end_. nspline_ 0 means stale.
  int32_t nspline_ = 0;
  double* knots_ = nullptr;
  double* val_[3] = {};
  double* d2_[3] = {};
  // 1 where a knot ends a spline piece (a linear key, the first and the last knot).
  int32_t* knot_flag_ = nullptr;
  // For a flagged knot the next flagged knot (the last points to itself); for another knot
  // the flagged knot that starts its piece.
  int32_t* seg_end_ = nullptr;
  void* block_ = nullptr;
};

// A key list at (node kind, row, attribute).
class GenKeyTrack : public GenKeyView {
 public:
  // ncomp: the components used, 1 to 3.
  GenKeyTrack(SceneStore& doc, int ncomp, int table, int row, int attr)
      : GenKeyView(doc, ncomp, table, row, attr, -1) {}

  int SetKey1(int frame, double value) { return SetKey(frame, &value, 1); }
  int SetKey2(int frame, const double value[2]) { return SetKey(frame, value, 2); }
  int SetKey3(int frame, const double value[3]) { return SetKey(frame, value, 3); }

  // Deletes every key (flags & kDeleteAllKeys), every key at or after the frame
  // (flags & kDeleteKeysFromFrame), or else the key on the frame. With keep_one, a list left
  // without keys gets its default element back as a key at frame 0, and the result is 1;
  // otherwise 0.
  int DeleteKeys(int frame, int flags, bool keep_one) {
    return DeleteKeysAt(frame, flags, keep_one);
  }
};

// A key list at (node kind, row, attribute, item), where an attribute holds one key list per
// item (such as a phase's per-object animated parameters).
class GenKeyItemTrack : public GenKeyView {
 public:
  GenKeyItemTrack(SceneStore& doc, int ncomp, int table, int row, int attr, int item)
      : GenKeyView(doc, ncomp, table, row, attr, item) {}

  int SetKey1(int frame, double value) { return SetKey(frame, &value, 1); }
};

}  // namespace molt
