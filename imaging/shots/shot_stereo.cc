// The stereo geometry accessors; see shot_stereo.h.
#include "imaging/shots/shot_stereo.h"

#include <algorithm>

#include "graph/key_channels.h"
#include "scene/datum_types.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {

namespace {

// Modes 1 and 3 are the ones whose value keys count as constraints in StereoKeyAt.
bool Fixed(int32_t mode) { return mode == 1 || mode == 3; }

}  // namespace

// Each accessor builds a one-component GenKeyTrack over the attribute for the single call. No
// state is held beyond the store reference.
double ShotStereo::ValueAt(int32_t attr, int shot, int32_t frame) const {
  return GenKeyTrack(scene_, 1, SHOT, shot, attr).Eval1(frame);
}
void ShotStereo::SetKey(int32_t attr, int shot, int32_t frame, double value) {
  GenKeyTrack(scene_, 1, SHOT, shot, attr).SetKey1(frame, value);
}
int32_t ShotStereo::DeleteKeys(int32_t attr, int shot, int32_t frame, int32_t flags) {
  return GenKeyTrack(scene_, 1, SHOT, shot, attr).DeleteKeys(frame, flags, true);
}
int32_t ShotStereo::KeyIndex(int32_t attr, int shot, int32_t frame) const {
  return GenKeyTrack(scene_, 1, SHOT, shot, attr).KeyIndexAt(frame);
}

int32_t ShotStereo::LockAt(int shot, int32_t frame) const {
  // A negative frame, a non-list attribute or a frame past the list's end all read 0. That means
  // no lock state and no key mark, so frames never written behave as unlocked.
  if (frame < 0 || scene_.GetSafeType(SHOT, shot, SHOT_STAXIS_LOCK) != DT_LIS) return 0;
  if (frame >= scene_.GetCount(SHOT, shot, SHOT_STAXIS_LOCK)) return 0;
  return GetStoreInt(scene_, SHOT, shot, SHOT_STAXIS_LOCK, frame);
}

bool ShotStereo::KeyOn(int shot, int32_t attr, int32_t frame) const {
  // The type test comes before KeyIndex, so an attribute that is not a list never reaches
  // GenKeyTrack.
  if (scene_.GetSafeType(SHOT, shot, attr) != DT_LIS) return false;
  return KeyIndex(attr, shot, frame) >= 0;
}

bool ShotStereo::StereoKeyAt(int shot, int32_t frame) const {
  int32_t m[6];
  // The six modes are read with fallback 0, so a missing mode counts as As-Is.
  for (int32_t i = 0; i < 6; ++i) m[i] = SafeStoreInt(scene_, 0, SHOT, shot, SHOT_STIOD_MD + i);
  // Only the key marks, bits 16-23, take part here. The lock states themselves are ignored.
  const int32_t marks = LockAt(shot, frame) >> 16;
  auto value_key = [&](int32_t which) { return KeyOn(shot, SHOT_STIOD_VAL + which, frame); };
  auto weight_key = [&](int32_t which) { return KeyOn(shot, SHOT_STIOD_WEI + which, frame); };
  // Distance.
  if ((Fixed(m[0]) && value_key(0)) || (m[0] != 0 && weight_key(0)) ||
      (m[0] == 3 && (marks & (1 | 64))))
    return true;
  // Direction and elevation share the direction's weight.
  if (Fixed(m[1]) && value_key(1)) return true;
  // Direction's weight key stands for elevation too. Elevation's own weight channel is never
  // consulted.
  if ((m[1] != 0 || m[2] != 0) && (weight_key(1) || (m[1] == 3 && (marks & 2)) ||
                                   (Fixed(m[2]) && value_key(2)) || (m[2] == 3 && (marks & 4))))
    return true;
  // Vergence.
  if ((Fixed(m[3]) && value_key(3)) || (m[3] != 0 && weight_key(3)) ||
      (m[3] == 3 && (marks & (8 | 128))))
    return true;
  // Tilt and roll share the tilt's weight.
  if (Fixed(m[4]) && value_key(4)) return true;
  // As with direction, only the tilt weight key counts for the pair, so a key on the roll weight
  // alone never makes this true.
  return (m[4] != 0 || m[5] != 0) && (weight_key(4) || (m[4] == 3 && (marks & 16)) ||
                                      (Fixed(m[5]) && value_key(5)) || (m[5] == 3 && (marks & 32)));
}

void ShotStereo::SetAxisLockFlags(int shot, int32_t frame, int32_t value, int32_t mask) {
  if (frame < 0) return;
  const int32_t mode = SafeStoreInt(scene_, 0, SHOT, shot, SHOT_INTLC);
  // The frame limit is the frame count, doubled when the interlace mode is 1 or 2, and held in 64
  // bits so the doubling cannot overflow.
  const int64_t end = int64_t{SafeStoreInt(scene_, 0, SHOT, shot, SHOT_FRAMECNT)} *
                      (mode == 1 || mode == 2 ? 2 : 1);
  mask &= 0xFF;
  const int32_t cur = LockAt(shot, frame);
  const int32_t prev = frame > 0 ? LockAt(shot, frame - 1) : 0;
  // Unmasked states come from the frame before, not from this frame's old value. The key marks are
  // replaced by the mask, so bits keyed here before but not now lose their key.
  int32_t written = (((prev & ~mask) | (value & mask)) & 0xFF) | (mask << 16);
  SetStoreInt(scene_, written, SHOT, shot, SHOT_STAXIS_LOCK, frame);
  // Bits to carry forward are this frame's new marks plus its old ones. The old marks are included
  // so a key removed here also passes the earlier state on.
  int32_t pending = ((cur >> 16) | mask) & 0xFF;
  for (int64_t f = int64_t{frame} + 1; f < end && pending != 0; ++f) {
    const int32_t element = LockAt(shot, static_cast<int32_t>(f));
    // A later frame that keys a bit stops that bit's carrying from there on. The loop ends once no
    // bit remains pending.
    pending &= ~(element >> 16);
    const int32_t low = ((element & ~pending) | (written & pending)) & 0xFF;
    // Carried frames keep their own key marks. Only their unmarked states change.
    written = low | (element & 0xFF0000);
    SetStoreInt(scene_, written, SHOT, shot, SHOT_STAXIS_LOCK, static_cast<int32_t>(f));
  }
}

int32_t ShotStereo::AxisLockSummary(int shot) const {
  if (scene_.GetSafeType(SHOT, shot, SHOT_STAXIS_LOCK) != DT_LIS) return 0;
  const int32_t count = scene_.GetCount(SHOT, shot, SHOT_STAXIS_LOCK);
  if (count == 0) return 0;
  const int32_t start = SafeStoreInt(scene_, 0, SHOT, shot, SHOT_START);
  const int32_t end = SafeStoreInt(scene_, 0, SHOT, shot, SHOT_END);
  if (end < start) return 0;
  // Frames outside the list hold no locks: they only clear the AND.
  int32_t any = 0, all = start < 0 || end >= count ? 0 : 0xFF;
  for (int32_t f = std::max(start, 0); f <= std::min(end, count - 1); ++f) {
    const int32_t low = LockAt(shot, f) & 0xFF;
    any |= low;
    all &= low;
  }
  // The bits set on some frame but not on all are marked in bits 16-23. For example, bit 0x20 on
  // frames 6-7 of 0..9 gives any 0x20 and all 0, so the result is 0x200020.
  return any | ((any ^ all) << 16);
}

}  // namespace molt
