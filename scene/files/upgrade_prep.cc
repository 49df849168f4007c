/*
 * Converts older preprocessor data of a row to GenKey channels and fills in missing attributes of
 * preset rows. ConvertLevelKeys, ConvertRoiKeys and ConvertScalars each detect the old form from
 * an attribute's type, read the old values out, create the new channel and write the values back.
 * UpgradePreprocessorKeys sums their results. UpgradePrepsets runs that conversion, default
 * filling, code-gated fixes, colour curves and lens reset on each preset row, and returns the
 * count of changes.
 */
#include "scene/files/upgrade_prep.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/shot_defaults.h"
#include "lens/lens_params.h"
#include "scene/document/scene_document.h"
#include "scene/files/upgrade_steps.h"
#include "scene/shot_attr_numbers.h"

namespace molt {
namespace {

constexpr int32_t kLevels = 21, kRoiCentre = 22, kRoiSize = 72;
// The five attributes that ConvertPrepParamsToKeys turns into key lists.
constexpr int32_t kPrepParams[] = {28, 113, 114, 65, 117};
constexpr int32_t kLensKindAttr = 120, kLensParamsAttr = 160;
constexpr int32_t kColorPresetName = 75;
constexpr int32_t kEccentricity = 125;

// Returns 0 when the attribute is not a list, so callers can test it before calling GetType on
// element 0.
int32_t ListCount(const SceneStore& s, int kind, int32_t row, int32_t attr) {
  return s.GetSafeType(kind, row, attr) == DT_LIS ? s.GetCount(kind, row, attr) : 0;
}

int32_t ConvertLevelKeys(SceneStore& s, int kind, int32_t row) {
  if (ListCount(s, kind, row, kLevels) == 0 || s.GetType(kind, row, kLevels, 0) != DT_PRELEVELKEY)
    return 0;
  std::vector<GenKey> keys;
  // Each old 32-byte element has the frame in bytes 0 to 3 and three doubles from byte 8. The keys
  // are collected first because NewGenKeyChannel replaces the list.
  for (int32_t i = 0; i < s.GetCount(kind, row, kLevels); ++i) {
    uint8_t old[32];
    s.Get(DT_PRELEVELKEY, old, 32, kind, row, kLevels, i);
    GenKey key{{0, 0, 0}, 0, 0};
    std::memcpy(&key.frame, old, 4);
    std::memcpy(key.v, old + 8, 24);
    keys.push_back(key);
  }
  NewGenKeyChannel(s, kind, row, kLevels, 0, 0.5, 1.0, -1, 0);
  for (size_t i = 0; i < keys.size(); ++i)
    s.Set(DT_GENKEY, &keys[i], sizeof(GenKey), kind, row, kLevels, static_cast<int>(i));
  return 1;
}

int32_t ConvertRoiKeys(SceneStore& s, int kind, int32_t row) {
  if (ListCount(s, kind, row, kRoiCentre) == 0 ||
      s.GetType(kind, row, kRoiCentre, 0) != DT_PREROIKEY)
    return 0;
  int32_t count = 0;
  // The size channel is only created when the row has at most 72 slots.
  if (ItemSlots(s, kind, row) <= kRoiSize) {
    NewKeyedChannel(s, kind, row, kRoiSize, 1, 1, 0, -1, 0, 1, 1, 0);
    ++count;
  }
  std::vector<GenKey> centres, sizes;
  for (int32_t i = 0; i < s.GetCount(kind, row, kRoiCentre); ++i) {
    uint8_t old[40];
    s.Get(DT_PREROIKEY, old, 40, kind, row, kRoiCentre, i);
    int32_t frame;
    double v[4];
    // Each old 40-byte element has the frame, then four doubles from byte 8. The first two become
    // the centre key and the last two the size key, both at the same frame.
    std::memcpy(&frame, old, 4);
    std::memcpy(v, old + 8, 32);
    centres.push_back(GenKey{{v[0], v[1], 0}, frame, 0});
    sizes.push_back(GenKey{{v[2], v[3], 0}, frame, 0});
  }
  NewGenKeyChannel(s, kind, row, kRoiCentre, 0, 0, 0, -1, 0);
  for (size_t i = 0; i < centres.size(); ++i) {
    s.Set(DT_GENKEY, &centres[i], sizeof(GenKey), kind, row, kRoiCentre, static_cast<int>(i));
    // Sizes are written only when the size attribute is a list.
    if (s.GetSafeType(kind, row, kRoiSize) == DT_LIS)
      s.Set(DT_GENKEY, &sizes[i], sizeof(GenKey), kind, row, kRoiSize, static_cast<int>(i));
  }
  return count + 1;
}

int32_t ConvertScalars(SceneStore& s, int kind, int32_t row) {
  // The old form is detected by SHOT_PRECOLOR being a plain double. All four values are read, with
  // defaults 1, 0, 0, 1, before the channels replace them.
  if (s.GetSafeType(kind, row, SHOT_PRECOLOR) != DT_DBL) return 0;
  const double color = SafeStoreDouble(s, 1.0, kind, row, SHOT_PRECOLOR);
  const double hue = SafeStoreDouble(s, 0.0, kind, row, SHOT_PREHUE);
  const double distort = SafeStoreDouble(s, 0.0, kind, row, SHOT_PREDISTORT);
  const double scale = SafeStoreDouble(s, 1.0, kind, row, SHOT_PRESCALE);
  NewGenKeyChannel(s, kind, row, SHOT_PREHUE, 0, 0, 0, -1, 0);
  NewGenKeyChannel(s, kind, row, SHOT_PREDISTORT, 0, 0, 0, -1, 1);
  NewGenKeyChannel(s, kind, row, SHOT_PRECOLOR, 1, 0, 0, -1, 0);
  NewGenKeyChannel(s, kind, row, SHOT_PRESCALE, 1, 0, 0, -1, 0);
  const struct {
    int32_t attr;
    double value;
    int32_t type;
  } keys[] = {{SHOT_PRECOLOR, color, 0},
              {SHOT_PREHUE, hue, 0},
              {SHOT_PREDISTORT, distort, 1},
              {SHOT_PRESCALE, scale, 0}};
  for (const auto& k : keys) {
    // Each channel gets one key at frame 0 holding its old value; distortion uses key type 1.
    const GenKey key{{k.value, 0, 0}, 0, k.type};
    s.Set(DT_GENKEY, &key, sizeof(key), kind, row, k.attr, 0);
  }
  return 1;
}

}  // namespace

int32_t UpgradePreprocessorKeys(SceneStore& s, int kind, int32_t row) {
  return ConvertLevelKeys(s, kind, row) + ConvertRoiKeys(s, kind, row) +
         ConvertScalars(s, kind, row);
}

void ConvertPrepParamsToKeys(SceneStore& s, int kind, int32_t row, bool keyed) {
  for (int32_t attr : kPrepParams) {
    const int32_t type = s.GetSafeType(kind, row, attr);
    // Attributes that are already lists are skipped, and anything that is not a double starts from
    // 0.
    if (type == DT_LIS) continue;
    const double value = type == DT_DBL ? GetStoreDouble(s, kind, row, attr) : 0.0;
    if (keyed) {
      // When keyed, a keyed channel with the value; otherwise a one-element list holding a frame-0
      // key of type 1.
      NewKeyedChannel(s, kind, row, attr, 0, 0, 0, -1, 1, value, 0, 0);
    } else {
      const GenKey def{{value, 0, 0}, 0, 1};
      s.NewList(DT_GENKEY, &def, sizeof(def), kind, row, attr);
    }
  }
}

int32_t UpgradeColorCurves(SceneStore& s, int kind, int32_t row) {
  int32_t count = 0;
  const int32_t before = ItemSlots(s, kind, row);
  // The curves are created when the row has at most 141 slots or 141 is null; each of the five
  // channels is reset.
  if (before <= 141 || s.GetSafeType(kind, row, 141) == DT_NUL) {
    CreateColorCurves(s, kind, row);
    PutInt(s, 0, kind, row, 141);
    for (int c = 0; c < 5; ++c) ResetColorCurveChannel(s, kind, row, c);
    ++count;
  }
  const int32_t before_147 = ItemSlots(s, kind, row);
  if (before_147 <= 147 || s.GetSafeType(kind, row, 147) == DT_NUL) {
    s.NewNodeTab(kind, row, 147);
    NewByteList(s, 1, kind, row, 155);
    ResetColorCurveChannel(s, kind, row, 4);
    ++count;
  }
  // Uses the slot count from before the second step. Each null byte list at 151 to 155 gets one
  // byte per key in table 143 + c: 1 for the last channel, 0 for the others.
  if (before_147 <= 155) {
    for (int c = 0; c < 5; ++c) {
      if (s.GetSafeType(kind, row, 151 + c) != DT_NUL) continue;
      const char def = c == 4 ? 1 : 0;
      NewByteList(s, def, kind, row, 151 + c);
      const int32_t keys =
          s.GetSafeType(kind, row, 143 + c) == DT_NOD ? s.GetCount(kind, row, 143 + c) : 0;
      for (int32_t k = 0; k < keys; ++k) s.Set(DT_CHAR, &def, 1, kind, row, 151 + c, k);
    }
  }
  return count;
}

int32_t RootEccentricityKeys(SceneStore& s, int kind, int32_t row) {
  if (ListCount(s, kind, row, kEccentricity) == 0 ||
      s.GetType(kind, row, kEccentricity, 0) != DT_GENKEY)
    return 0;
  int32_t changed = 0;
  for (int32_t i = 0; i < s.GetCount(kind, row, kEccentricity); ++i) {
    GenKey key;
    s.Get(DT_GENKEY, &key, sizeof(key), kind, row, kEccentricity, i);
    // Keys at exactly 1.0 are left out. Others become sqrt(|v|), for example 0.25 becomes 0.5 and
    // -4 becomes 2. Only changed keys are counted.
    if (key.v[0] == 1.0) continue;
    key.v[0] = std::sqrt(std::fabs(key.v[0]));
    s.Set(DT_GENKEY, &key, sizeof(key), kind, row, kEccentricity, i);
    ++changed;
  }
  return changed;
}

void DropLevelsUnderColorPreset(SceneStore& s, int kind, int32_t row) {
  // All level keys are deleted when the colour preset name is a string longer than 1.
  if (s.GetSafeType(kind, row, kColorPresetName) != DT_STR ||
      s.GetLen(kind, row, kColorPresetName) <= 1)
    return;
  const int32_t n = ListCount(s, kind, row, kLevels);
  if (n > 0) s.Delete(n, kind, row, kLevels, 0);
}

int32_t UpgradePrepsets(SceneDocument& doc, int32_t code) {
  int32_t count = 0;
  for (int32_t p = 0; p < RowCount(doc, PREPSET); ++p) {
    if (doc.GetSafeType(PREPSET, p) != DT_NOD) continue;
    count += UpgradePreprocessorKeys(doc, PREPSET, p);
    if (doc.GetSafeType(PREPSET, p, 3) == DT_NUL) PutId(doc, NewUniqueId(), PREPSET, p, 3);
    for (int32_t a : {4, 5})
      if (doc.GetSafeType(PREPSET, p, a) == DT_NUL) PutInt(doc, -1, PREPSET, p, a);
    if (doc.GetSafeType(PREPSET, p, 6) == DT_NUL) PutText(doc, "", PREPSET, p, 6);
    if (doc.GetSafeType(PREPSET, p, 7) == DT_NUL) PutInt(doc, 0, PREPSET, p, 7);
    // The eccentricity fix applies only to codes below 1904, and the level drop to codes up to
    // 2200.
    if (code < 1904) count += RootEccentricityKeys(doc, PREPSET, p);
    if (code <= 2200) DropLevelsUnderColorPreset(doc, PREPSET, p);
    // Parameters become keyed channels only when attribute 28 is not already a list.
    if (doc.GetSafeType(PREPSET, p, 28) != DT_LIS) ConvertPrepParamsToKeys(doc, PREPSET, p, true);
    count += UpgradeColorCurves(doc, PREPSET, p);
    if (doc.GetSafeCount(PREPSET, p) <= 287) doc.PutNode(nullptr, PREPSET, p, 287);
    // The lens kind defaults to 1 when attribute 120 is absent.
    const auto kind = static_cast<uint32_t>(SafeStoreInt(doc, 1, PREPSET, p, kLensKindAttr));
    if (ResetLensParams(doc, kind, PREPSET, p, kLensParamsAttr, kLensResetChanged) != 0) ++count;
  }
  return count;
}

}  // namespace molt
