// The time shift of one shot and of everything keyed on its frames.
#include "scene/files/time_shift.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "scene/document/scene_document.h"
#include "scene/key_selection.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/path_keys.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

constexpr int32_t kBlipKind = 7;
constexpr int32_t kBlipPrevLink = 16;  // byte offset of a blip's previous-frame link
constexpr int32_t kArealMapSize = 1572;
constexpr int32_t kGeoHDirectionAttr = 82;
constexpr int32_t kMeshTextureEnable = 35;

// Keeps v in 0..span-1; with span 100, 120 becomes 99 and -3 becomes 0, and a span of 0 or less
// always gives 0.
int32_t Clamp(int32_t v, int32_t span) { return std::max(0, std::min(v, span - 1)); }

// Interlace modes 1 and 2 count fields, so 100 frames give a span of 200.
int32_t FrameSpan(const SceneStore& s, int32_t shot) {
  const int32_t interlace = SafeStoreInt(s, 0, SHOT, shot, SHOT_INTLC);
  const int32_t frames = SafeStoreInt(s, 0, SHOT, shot, SHOT_FRAMECNT);
  return interlace == 1 || interlace == 2 ? 2 * frames : frames;
}

// Changes only an attribute that holds an int, adding n and clamping the result into the frame
// span.
void ClampInt(SceneStore& s, int a0, int a1, int a2, int32_t n, int32_t span) {
  if (s.GetSafeType(a0, a1, a2) != DT_INT) return;
  SetStoreInt(s, Clamp(GetStoreInt(s, a0, a1, a2) + n, span), a0, a1, a2);
}

// For each key-selection slot, walked from the last slot down, the frames are moved by n. Frames
// that would become negative are left out before the slot is written back.
void ShiftKeySelection(SceneDocument& doc, int32_t n) {
  ShotAxs& shots = doc.shots();
  for (int32_t slot = doc.GetSafeCount(SCENE, SCENE_KEYSEL) - 1; slot >= 0; --slot) {
    ChannelKey key;
    Tab<int32_t> frames, moved;
    shots.ReadKeySelection(slot, &key, &frames);
    for (int32_t f : frames)
      if (f + n >= 0) moved.Append(f + n);
    shots.WriteKeySelection(slot, key, moved);
  }
}

// Rows of kind 7 are per-frame lists for a shot. A positive shift inserts n empty frames at the
// front, and a negative one deletes frames from the front.
void ShiftBlipRow(SceneDocument& doc, int32_t shot, int32_t n) {
  if (doc.GetSafeType(kBlipKind, shot) != DT_NOD) return;
  const int32_t count = doc.GetCount(kBlipKind, shot);
  if (n > 0) {
    doc.Insert(n, kBlipKind, shot, 0);
    return;
  }
  // Deletes at most the frames there are; for example, 3 frames and n = -5 deletes 3.
  if (count > 0) doc.Delete(std::min(-n, count), kBlipKind, shot, 0);
  // The new first frame has no frame before it.
  if (doc.GetSafeType(kBlipKind, shot, 0) != DT_LIS ||
      doc.GetType(kBlipKind, shot, 0, 0) != DT_BLIP)
    return;
  for (int32_t b = 0; b < doc.GetCount(kBlipKind, shot, 0); ++b) {
    uint8_t blip[32];
    doc.Get(DT_BLIP, blip, 32, kBlipKind, shot, 0, b);
    const int32_t none = -1;
    std::memcpy(blip + kBlipPrevLink, &none, 4);
    doc.Set(DT_BLIP, blip, 32, kBlipKind, shot, 0, b);
  }
}

// The map list is moved with ShiftFrameList first. Then the frame number in each map's first 4
// bytes is moved by n, and it becomes -1 when the result falls outside 0..span-1.
void ShiftArealMaps(SceneStore& s, int32_t shot, int32_t attr, int32_t n, int32_t span) {
  ShiftFrameList(s, n, SHOT, shot, attr);
  if (s.GetSafeType(SHOT, shot, attr) != DT_LIS || s.GetLen(SHOT, shot, attr) != kArealMapSize)
    return;
  for (int32_t i = 0; i < s.GetCount(SHOT, shot, attr); ++i) {
    auto* map = static_cast<uint8_t*>(s.ElemPtr(DT_AREALMAP, kArealMapSize, SHOT, shot, attr, i));
    if (!map) continue;
    int32_t f;
    std::memcpy(&f, map, 4);
    // Maps already marked -1 stay as they are.
    if (f < 0) continue;
    // The map is rebuilt in a local copy and written back with Set, instead of being changed
    // through the pointer into the store.
    std::vector<uint8_t> copy(map, map + kArealMapSize);
    f = f + n >= 0 && f + n < span ? f + n : -1;
    std::memcpy(copy.data(), &f, 4);
    s.Set(DT_AREALMAP, copy.data(), kArealMapSize, SHOT, shot, attr, i);
  }
}

void ShiftTrackerFrames(SceneDocument& doc, int32_t t, int32_t n, int32_t span) {
  // The tracker's backward flag tells the on/off tracks which way to read their state.
  const bool backward = SafeStoreInt(doc, 0, TRACKER, t, TRACKER_BWD) != 0;
  for (int32_t a : {TRACKER_ENA, TRACKER_HASOFF, TRACKER_HANDANIM})
    ShiftOnOffTrack(doc, TRACKER, t, a, n, backward);
  for (int32_t a : {TRACKER_SIZE, TRACKER_XSRCH, TRACKER_WEIGHT, TRACKER_OFFSET})
    ShiftKeyList(doc, TRACKER, t, a, n);
  for (int32_t a = 44; a <= 51; ++a) ShiftKeyList(doc, TRACKER, t, a, n);
  for (int32_t a = 74; a <= 78; ++a) ShiftKeyList(doc, TRACKER, t, a, n);
  if (doc.GetSafeType(TRACKER, t, TRACKER_KEY) == DT_LIS &&
      doc.GetType(TRACKER, t, TRACKER_KEY, 0) == DT_TRACKERKEY) {
    // Each key's frame sits in its first 4 bytes and is clamped at 0. Keys that would go negative
    // are counted and then deleted from index 0, which removes the clamped ones only when the keys
    // are in ascending frame order. For example, a key at 10 shifted by -20 is counted and
    // deleted.
    int32_t drop = 0;
    for (int32_t k = 0; k < doc.GetCount(TRACKER, t, TRACKER_KEY); ++k) {
      uint8_t key[12];
      doc.Get(DT_TRACKERKEY, key, 12, TRACKER, t, TRACKER_KEY, k);
      int32_t frame;
      std::memcpy(&frame, key, 4);
      if (frame + n < 0) ++drop;
      frame = std::max(0, frame + n);
      std::memcpy(key, &frame, 4);
      doc.Set(DT_TRACKERKEY, key, 12, TRACKER, t, TRACKER_KEY, k);
    }
    if (drop > 0) doc.Delete(drop, TRACKER, t, TRACKER_KEY, 0);
  }
  for (int32_t a : {TRACKER_HIST, TRACKER_INDPATH, 52, 53, 54, 55})
    ShiftFrameList(doc, n, TRACKER, t, a);
  // The planar reference frame and the frame stored in TRACKER_BLFRM are clamped into the span
  // instead of being dropped.
  ClampInt(doc, TRACKER, t, TRACKER_PLNREF, n, span);
  ClampInt(doc, TRACKER, t, TRACKER_BLFRM, n, span);
}

// A negative shift keeps the seed path's and field of view's value at the new frame 0 as keys.
void ShiftObjectPaths(SceneDocument& doc, int32_t o, int32_t n) {
  ObjAxs& objects = doc.objects();
  // A positive shift just moves the four lists; the seeds are handled only on negative shifts.
  if (n > 0) {
    for (int32_t a : {OBJ_PATHHIST, OBJ_PATHSEED, OBJ_FOVHIST, OBJ_FOVSEED})
      ShiftFrameList(doc, n, OBJECT, o, a);
    return;
  }
  ShiftFrameList(doc, n, OBJECT, o, OBJ_PATHHIST);
  const int32_t seeds = doc.GetSafeCount(OBJECT, o, OBJ_PATHSEED);
  if (seeds > 0 && doc.GetType(OBJECT, o, OBJ_PATHSEED, 0) == DT_HEXKEY) {
    HexKey seed;
    // Takes the seed at old frame -n, which becomes the new frame 0, or the last seed when there
    // are fewer; for example, n = -20 with 5 seeds reads index 4.
    doc.Get(DT_HEXKEY, &seed, sizeof(seed), OBJECT, o, OBJ_PATHSEED, std::min(-n, seeds - 1));
    ShiftFrameList(doc, n, OBJECT, o, OBJ_PATHSEED);
    seed.valid = kKey;
    seed.keytypes &= ~0x3f00;
    doc.Set(DT_HEXKEY, &seed, sizeof(seed), OBJECT, o, OBJ_PATHSEED, 0);
    // The path is interpolated again once its first seed has become a key.
    objects.InterpolatePath(o, 1, 0);
  }
  ShiftFrameList(doc, n, OBJECT, o, OBJ_FOVHIST);
  if (doc.GetSafeType(OBJECT, o, OBJ_FOVSEED) == DT_LIS &&
      doc.GetType(OBJECT, o, OBJ_FOVSEED, 0) == DT_FOVKEY) {
    FovKey noted;
    // The old entry at -n supplies only its key type, and FovSeedAt supplies the field of view's
    // value at that frame. Both are then written at frame 0 after the list has been moved.
    doc.Get(DT_FOVKEY, &noted, sizeof(noted), OBJECT, o, OBJ_FOVSEED, -n);
    double fov = 0;
    objects.FovSeedAt(o, -n, &fov);
    ShiftFrameList(doc, n, OBJECT, o, OBJ_FOVSEED);
    objects.SetFovSeed(o, 0, fov, kKey);
    objects.SetFovKeyType(o, 0, noted.keytype);
  }
}

void ShiftObjectFrames(SceneDocument& doc, int32_t o, int32_t n) {
  // The frame span comes from the object's own shot.
  const int32_t span = FrameSpan(doc, SafeStoreInt(doc, 0, OBJECT, o, OBJ_SHOT));
  ShiftObjectPaths(doc, o, n);
  ClampInt(doc, OBJECT, o, OBJ_STARTF, n, span);
  ClampInt(doc, OBJECT, o, OBJ_ENDF, n, span);
  ShiftFrameList(doc, n, OBJECT, o, OBJ_MOTEST);
  // A value of -1 means no frame is set, so that value is kept.
  if (SafeStoreInt(doc, -1, OBJECT, o, OBJ_CKLFRM) >= 0)
    ClampInt(doc, OBJECT, o, OBJ_CKLFRM, n, span);
  ShiftAxisLockFlags(doc, OBJECT, o, OBJ_AXIS_LOCK, n);
  for (int32_t a : {42, 43, 44, 45, 46, 47, 48, 52, 53, 55, 56}) ShiftKeyList(doc, OBJECT, o, a, n);
  // One scene-wide direction flag applies to all of the object's on/off tracks below.
  const bool backward = SafeStoreInt(doc, 0, SCENE, kGeoHDirectionAttr) != 0;
  // Pairs key lists 80 to 85 with on/off tracks 87 to 92.
  for (int32_t i = 0; i < 6; ++i) {
    ShiftKeyList(doc, OBJECT, o, 80 + i, n);
    ShiftOnOffTrack(doc, OBJECT, o, 87 + i, n, backward);
  }
  ShiftKeyList(doc, OBJECT, o, 86, n);
  ShiftOnOffTrack(doc, OBJECT, o, 93, n, backward);
  ShiftOnOffTrack(doc, OBJECT, o, 66, n, backward);
  ShiftFrameList(doc, n, OBJECT, o, 103);
  // A list of int frames handled like tracker keys: each frame is clamped at 0, and the entries
  // that went negative are deleted from the front.
  if (doc.GetSafeType(OBJECT, o, 104) == DT_LIS && doc.GetType(OBJECT, o, 104, 0) == DT_INT) {
    int32_t drop = 0;
    for (int32_t k = 0; k < doc.GetCount(OBJECT, o, 104); ++k) {
      const int32_t f = GetStoreInt(doc, OBJECT, o, 104, k);
      if (f + n < 0) ++drop;
      SetStoreInt(doc, std::max(0, f + n), OBJECT, o, 104, k);
    }
    if (drop > 0) doc.Delete(drop, OBJECT, o, 104, 0);
  }
  // Only an object that is its own parent moves attributes 140 to 267.
  if (SafeStoreInt(doc, -1, OBJECT, o, OBJ_PARENT) == o)
    for (int32_t a = 140; a <= 267; ++a) ShiftKeyList(doc, OBJECT, o, a, n);
  ShiftKeyList(doc, OBJECT, o, 269, n);
  ShiftKeyList(doc, OBJECT, o, 270, n);
}

void ShiftPrepKeys(SceneStore& s, int kind, int32_t row, int32_t n, int32_t field_factor) {
  // For field_factor 2 the prep keys move by n / 2, which truncates toward zero: n = 5 gives 2 and
  // n = -5 gives -2.
  const int32_t m = field_factor == 2 ? n / 2 : n;
  for (int32_t a : {28, 113, 114, 65,  117, 21, 22, 72, 19, 20, 23,
                    70, 119, 124, 125, 24,  76, 46, 48, 49, 50, 51})
    ShiftKeyList(s, kind, row, a, m);
  for (int32_t a = 160; a <= 287; ++a) ShiftKeyList(s, kind, row, a, m);
}

bool HoldsShotId(const SceneStore& s, int kind, int32_t row, int32_t attr, UniqueId shot_id) {
  // An id of 0 never matches, so with no shot id none of the items below are shifted through this
  // test.
  return shot_id != 0 && SafeStoreId(s, 0, kind, row, attr) == shot_id;
}

void ShiftItemsOnShot(SceneDocument& doc, int32_t s, int32_t n) {
  const UniqueId shot_id = SafeStoreId(doc, 0, SHOT, s, kShotUidAttr);
  for (int32_t m = 0; m < RowCount(doc, MESH); ++m) {
    // Meshes whose attribute 40 is this shot's row shift their texture enable track. The frame in
    // attribute 22 is moved and clamped at 0, and attribute 57 becomes -1 when it would go
    // negative; each is changed only when already 0 or more.
    if (SafeStoreInt(doc, -1, MESH, m, 40) == s) {
      ShiftOnOffTrack(doc, MESH, m, kMeshTextureEnable, n, false);
      const int32_t frame = SafeStoreInt(doc, -1, MESH, m, 22);
      if (frame >= 0) SetStoreInt(doc, std::max(0, frame + n), MESH, m, 22);
      const int32_t reference = SafeStoreInt(doc, -1, MESH, m, 57);
      if (reference >= 0) SetStoreInt(doc, reference + n >= 0 ? reference + n : -1, MESH, m, 57);
    }
    // Meshes, lights and notes that hold this shot's id shift the key lists or frames tied to it.
    if (HoldsShotId(doc, MESH, m, 72, shot_id))
      for (int32_t a : {69, 70, 71}) ShiftKeyList(doc, MESH, m, a, n);
  }
  for (int32_t l = 0; l < RowCount(doc, LITE); ++l)
    if (HoldsShotId(doc, LITE, l, 15, shot_id))
      for (int32_t a : {12, 13, 14}) ShiftKeyList(doc, LITE, l, a, n);
  for (int32_t r = 0; r < RowCount(doc, NOTE); ++r) {
    if (!HoldsShotId(doc, NOTE, r, 5, shot_id)) continue;
    for (int32_t a : {6, 7}) {
      const int32_t v = SafeStoreInt(doc, -1, NOTE, r, a);
      // Only int attributes are written, each moved and clamped at 0.
      if (doc.GetSafeType(NOTE, r, a) == DT_INT) SetStoreInt(doc, std::max(0, v + n), NOTE, r, a);
    }
  }
}

}  // namespace

void TimeShiftShot(SceneDocument& doc, int32_t s, int32_t n) {
  // A zero shift, a row out of range or a shot row that is not a node leaves the document
  // unchanged.
  if (n == 0 || s < 0 || s >= RowCount(doc, SHOT) || doc.GetSafeType(SHOT, s) != DT_NOD) return;
  const int32_t span = FrameSpan(doc, s);
  // The start moves only on a negative shift, so a positive shift keeps it and extends the end;
  // for example, start 2 with n = -20 clamps to 0.
  if (n < 0) ClampInt(doc, SHOT, s, SHOT_START, n, span);
  ClampInt(doc, SHOT, s, SHOT_END, n, span);
  ShiftKeySelection(doc, n);
  ShiftFrameList(doc, n, SHOT, s, SHOT_SKIPFRAME);
  ShiftBlipRow(doc, s, n);
  ShiftFrameList(doc, n, SHOT, s, SHOT_XBINDEX);
  ShiftArealMaps(doc, s, SHOT_AREALMAP, n, span);
  ShiftArealMaps(doc, s, SHOT_CROSSMAP, n, span);
  ShiftFrameList(doc, n, SHOT, s, SHOT_AVGVEL);
  for (int32_t k = 0; k < 6; ++k) {
    ShiftKeyList(doc, SHOT, s, SHOT_STIOD_VAL + k, n);
    ShiftKeyList(doc, SHOT, s, SHOT_STIOD_WEI + k, n);
  }
  ShiftAxisLockFlags(doc, SHOT, s, SHOT_STAXIS_LOCK, n);
  // Each tracker whose shot is this one is shifted, and so is each object whose shot is this one,
  // with each object using its own shot's span.
  for (int32_t t = 0; t < RowCount(doc, TRACKER); ++t)
    if (doc.GetSafeType(TRACKER, t) == DT_NOD && doc.trackers().ShotOf(t) == s)
      ShiftTrackerFrames(doc, t, n, span);
  for (int32_t o = 0; o < RowCount(doc, OBJECT); ++o)
    if (doc.GetSafeType(OBJECT, o) == DT_NOD && SafeStoreInt(doc, -1, OBJECT, o, OBJ_SHOT) == s)
      ShiftObjectFrames(doc, o, n);
  for (int32_t p = 0; p < RowCount(doc, SPLINE); ++p)
    if (SafeStoreInt(doc, -1, SPLINE, p, SPLINE_SHOT) == s)
      ShiftOnOffTrack(doc, SPLINE, p, SPLINE_ENA, n, false);
  ShiftItemsOnShot(doc, s, n);
  // The same field test as FrameSpan decides whether the prep keys move by half the shift.
  const int32_t interlace = SafeStoreInt(doc, 0, SHOT, s, SHOT_INTLC);
  const int32_t field_factor = interlace == 1 || interlace == 2 ? 2 : 1;
  ShiftPrepKeys(doc, SHOT, s, n, field_factor);
  // Prep sets whose attribute 0 is this shot's row shift their keys the same way as the shot.
  for (int32_t p = 0; p < RowCount(doc, PREPSET); ++p)
    if (SafeStoreInt(doc, -1, PREPSET, p, 0) == s) ShiftPrepKeys(doc, PREPSET, p, n, field_factor);
}

}  // namespace molt
