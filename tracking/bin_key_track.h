// BinKeyTrack: a short-lived view of one on/off key track of the scene (a tracker's enable,
// offset-active and hand-animated tracks, a hierarchy object's enable and lock tracks, a roto
// spline's enable track, a mesh texture's enable track).
//
// A track is a list of DT_ENABLEKEY elements, one per frame where the state changes: the low
// 31 bits hold the frame, bit 31 the state (set = on), in strictly increasing frame order.
// What a key means depends on the direction its owner is tracked in, which the caller passes
// to every call (0 forward, non-zero backward): forward, a frame takes the state of the last
// key at or before it; backward, of the first key at or after it; no such key means off.
// Neighbouring keys may carry the same state.
//
// The view points straight into the store (no copy); every change it makes goes through the
// store's undoable operations and reloads the view. Build one for each use: a change made
// elsewhere is not seen until Reload. One thread, no lock.
#pragma once

#include <cstdint>

#include "scene/scene_store.h"

namespace molt {

class BinKeyTrack {
 public:
  static constexpr uint32_t kOnBit = 0x80000000u;
  static int32_t KeyFrame(int32_t key) { return key & 0x7fffffff; }
  static bool KeyIsOn(int32_t key) { return (static_cast<uint32_t>(key) & kOnBit) != 0; }
  static int32_t MakeKey(int32_t frame, bool on) {
    return static_cast<int32_t>(static_cast<uint32_t>(frame) | (on ? kOnBit : 0u));
  }

  // The state at a frame of the keys[0..n): the governing key's state, off without one.
  // Inline with Governing: per-item per-frame readers ask it for every record.
  static bool StateAt(const int32_t* keys, int32_t n, int frame, int backward) {
    const int32_t g = Governing(keys, n, frame, backward);
    return g >= 0 && g < n && KeyIsOn(keys[g]);
  }
  // Index of the key governing the frame: forward the last key at or before it (-1 when
  // none), backward the first key at or after it (n when none).
  static int32_t Governing(const int32_t* keys, int32_t n, int frame, int backward) {
    // Bisection over the key frames; an exact match ends the search at once.
    int32_t lo = 0, hi = n - 1;
    while (lo <= hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      const int32_t f = KeyFrame(keys[mid]);
      if (f == frame) return mid;
      if (f < frame)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    // Here keys[hi] < frame < keys[lo].
    return backward ? lo : hi;
  }
  // Index of the key exactly at the frame, or -1.
  static int32_t FindExact(const int32_t* keys, int32_t n, int frame);

  // Binds the track at (kind, row, attribute). A slot that holds no on/off list reads as an
  // empty track.
  BinKeyTrack(SceneStore& doc, int kind, int row, int attribute);

  int32_t count() const { return count_; }
  const int32_t* keys() const { return keys_; }
  // Re-reads the count and the key pointer.
  void Reload();

  bool IsOn(int frame, int backward) const { return StateAt(keys_, count_, frame, backward); }
  // Index of the key at the frame, or -1.
  int32_t Find(int frame) const { return FindExact(keys_, count_, frame); }

  // Makes the state at the frame `on` from there on in the direction, inserting, replacing
  // or dropping one key. A negative frame is a programming error (check "frm >= 0").
  void SetKey(int frame, int on, int backward);
  // flags & 8: every key (result 1); flags & 4: every key from the frame on in the direction
  // (forward: at or after it; backward: at or before it; result 1); otherwise the key exactly
  // at the frame (1 when there was one, else 0).
  int DeleteKeys(int frame, int flags, int backward);
  // Converts the track for the other tracking direction. start and end are the first and the
  // last frame of the owner's range in the new direction (becoming backward, start is the last
  // frame). A forward key "on from F" becomes a backward key "off up to F - 1", and the
  // reverse; the state at the end where the new direction starts carries over as a key at
  // start.
  void Reverse(int to_backward, int start, int end);

 private:
  // Whether the slot holds an on/off list (after creating an empty one in an empty slot).
  bool EnsureList();
  void Insert(int32_t index, int32_t key);
  void Put(int32_t index, int32_t key);
  void Remove(int32_t index, int32_t n);

  SceneStore* doc_;
  int kind_, row_, attr_;
  int32_t count_ = 0;
  const int32_t* keys_ = nullptr;
};

}  // namespace molt
