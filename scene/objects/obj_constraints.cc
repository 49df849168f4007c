// Axis locks and holds of a camera or moving object: one word per frame in OBJ_AXIS_LOCK with
// twelve state bits and twelve key bits. A key bit says the state was set at that frame;
// between keys a channel keeps the state of the frame before.
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/obj_axs.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// The word at a frame; 0 beyond the list and before frame 0.
int32_t WordAt(const SceneStore& s, int object, int frame) {
  if (frame < 0 || s.GetSafeType(OBJECT, object, OBJ_AXIS_LOCK) != DT_LIS) return 0;
  return GetStoreInt(s, OBJECT, object, OBJ_AXIS_LOCK, frame);
}

void WriteWord(SceneStore& s, int object, int frame, int32_t word) {
  SetStoreInt(s, word, OBJECT, object, OBJ_AXIS_LOCK, frame);
}

// Key bits of the axis-lock word that AnyConstraintKeyAt looks at.
constexpr int32_t kObjectLockKeys = 0xBF000;  // X, Y, Z, tilt, pan, roll and distance
constexpr int32_t kCameraFovKey = 0x40000;

}  // namespace

void ObjAxs::SetAxisLockFlags(int32_t object, int frame, int32_t value, int32_t mask) {
  if (frame < 0) return;  // locks belong to frames of the shot
  SceneStore& s = *doc_;
  mask &= kLockStateBits;
  const int32_t old = WordAt(s, object, frame);
  const int32_t prev = WordAt(s, object, frame - 1);
  const int32_t span = FrameSpan(object);
  int32_t written = (((prev & ~mask) | (value & mask)) & kLockStateBits) | (mask << kLockKeyShift);
  if (written != old) WriteWord(s, object, frame, written);
  int32_t carry = ((old >> kLockKeyShift) | mask) & kLockStateBits;
  for (int g = frame + 1; g < span && carry != 0; ++g) {
    const int32_t w = WordAt(s, object, g);
    carry &= ~(w >> kLockKeyShift);
    const int32_t next = (((carry & written) | (w & ~carry)) & kLockStateBits) |
                         (w & (kLockStateBits << kLockKeyShift));
    if (next != w) WriteWord(s, object, g, next);
    written = next;
  }
}

void ObjAxs::DeleteAxisLockKeys(int32_t object, int frame, int32_t mask) {
  if (frame < 0) return;
  SceneStore& s = *doc_;
  mask &= kLockStateBits;
  const int32_t prev = WordAt(s, object, frame - 1);
  const int32_t span = FrameSpan(object), count = ListCount(object, OBJ_AXIS_LOCK);
  const int32_t end = span > count ? span : count;
  for (int g = frame; g < end; ++g) {
    const int32_t w = WordAt(s, object, g);
    const int32_t next = (mask & prev) | (w & ~(mask | (mask << kLockKeyShift)));
    if (next != w) WriteWord(s, object, g, next);
  }
}

int32_t ObjAxs::AxisLockSummary(int32_t object) const {
  if (ListCount(object, OBJ_AXIS_LOCK) == 0) return 0;
  const int32_t start = ShotStart(object), end = ShotEnd(object);
  if (start > end) return 0;
  int32_t any = 0, all = kLockStateBits;
  for (int f = start; f <= end; ++f) {
    const int32_t w = WordAt(*doc_, object, f) & kLockStateBits;
    any |= w;
    all &= w;
  }
  return any | ((any ^ all) << kLockKeyShift);
}

void ObjAxs::HoldRanges(int32_t object, int first, int last, Tab<int32_t>* runs,
                        Tab<int32_t>* per_frame) const {
  if (first < 0) first = 0;
  if (last < first) return;
  const int32_t old_count = per_frame->Count();
  if (old_count < last + 1) {
    per_frame->SetCount(last + 1);
    for (int32_t i = old_count; i <= last; ++i) (*per_frame)[i] = 0;
  }
  int32_t state = 0;
  for (int g = first; g <= last; ++g) {
    const int32_t hold = (WordAt(*doc_, object, g) & kLockHold) ? 1 : 0;
    (*per_frame)[g] = hold;
    if (hold != state) {
      runs->Append(g);
      state = hold;
    }
  }
  if (state) runs->Append(last + 1);
  const int32_t transit = SafeStoreInt(*doc_, 0, OBJECT, object, OBJ_TRANSIT);
  for (int32_t r = 0; r + 1 < runs->Count(); r += 2) {
    const int32_t a = (*runs)[r], z = (*runs)[r + 1];
    if (a != first) {
      const int32_t stop = a + transit < z ? a + transit : z;
      for (int32_t g = a; g < stop; ++g) (*per_frame)[g] = 0;
    }
    if (z != last + 1) {
      int32_t from = z - transit;
      if (from < a) from = a;
      if (from < 0) from = 0;
      for (int32_t g = from; g < z; ++g) (*per_frame)[g] = 0;
    }
  }
}

bool ObjAxs::AnyConstraintKeyAt(int32_t object, int frame) const {
  const int32_t camera = CameraOf(object);
  if (WordAt(*doc_, object, frame) & kObjectLockKeys) return true;
  if (WordAt(*doc_, camera, frame) & kCameraFovKey) return true;
  for (int32_t i = 0; i < 6; ++i)
    if (FindSoftWeightKey(object, i, frame) >= 0) return true;
  if (FindSoftWeightKey(camera, 6, frame) >= 0) return true;
  return FindSoftWeightKey(object, 7, frame) >= 0;
}

}  // namespace molt
