/*
 * Writes neutral values into a shot's attributes, or into a preset row's colour curves, through
 * the scene store's setters. Key builds the GenKey values, and ReplaceKeys clears a key list down
 * to one such key. ResetPreprocessor calls SetPadding and ResetColorCurves, and ResetColorCurves
 * writes into the curve tables and corner lists that CreateColorCurves makes. ResetStereo creates
 * its value, weight and axis-lock lists, then clears the channel keys and ends with
 * FillStereoAxisLockFlags, which works out its range from ShotFrameSpan.
 */
#include "imaging/shot_defaults.h"

#include "graph/key_channels.h"
#include "imaging/shot_queries.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {
namespace {

constexpr int32_t kVrModeAttr = 118;
constexpr int32_t kLensKindAttr = 120;
// The curve index that starts at y 1 and has its end points marked as corners.
constexpr int kSaturationCurve = 4;

GenKey Key(double x, double y, double z, int32_t frame, int32_t type) {
  GenKey key{};
  key.v[0] = x;
  key.v[1] = y;
  key.v[2] = z;
  key.frame = frame;
  key.type = type;
  return key;
}

// Empties a key list and stores `key` as its element 0.
void ReplaceKeys(SceneStore& scene, int shot, int attribute, const GenKey& key) {
  // Deleting first means no old key survives beyond element 0.
  const int32_t count = scene.GetCount(SHOT, shot, attribute);
  if (count > 0) scene.Delete(count, SHOT, shot, attribute, 0);
  scene.Set(DT_GENKEY, &key, sizeof(key), SHOT, shot, attribute, 0);
}

}  // namespace

void ResetGreenScreenKey(SceneStore& scene, int shot) {
  SetStoreInt(scene, 0, SHOT, shot, SHOT_SCNENA);
  SetStoreDouble(scene, 0.375, SHOT, shot, SHOT_SCNLUMA);
  SetStoreDouble(scene, 0.25, SHOT, shot, SHOT_SCNCHROMA);
  SetStoreDouble(scene, -135.0, SHOT, shot, SHOT_SCNHUE);
  SetStoreDouble(scene, 10.0, SHOT, shot, SHOT_SCNHUETOL);
  SetStoreDouble(scene, 20.0, SHOT, shot, SHOT_SCNRAD);
  SetStoreDouble(scene, 75.0, SHOT, shot, SHOT_SCNCOV);
}

void CreateColorCurves(SceneStore& scene, int table, int row) {
  NewStoreList(scene, DT_DBL, 0.0, table, row, kShotCurveRangeAttr);
  // Five curves follow one another in the attribute numbers, each with its own corner list.
  for (int c = 0; c < 5; ++c) {
    scene.NewNodeTab(table, row, kShotCurvesAttr + c);
    const uint8_t corner = c == kSaturationCurve ? 1 : 0;
    NewStoreList(scene, DT_CHAR, corner, table, row, kShotCurveCornersAttr + c);
  }
}

void ResetColorCurves(SceneStore& scene, int table, int row) {
  SetStoreInt(scene, 0, table, row, kShotCurveEnableAttr);
  const double range[4] = {0, 0, 1, 1};
  // Writes the four range values one element at a time, in the order 0, 0, 1, 1.
  for (int i = 0; i < 4; ++i) SetStoreDouble(scene, range[i], table, row, kShotCurveRangeAttr, i);
  for (int c = 0; c < 5; ++c) ResetColorCurveChannel(scene, table, row, c);
}

void ResetColorCurveChannel(SceneStore& scene, int table, int row, int c) {
  const int curve = kShotCurvesAttr + c, corners = kShotCurveCornersAttr + c;
  // All old control points are removed, so the curve is left with exactly the two end points made
  // below.
  const int32_t points = scene.GetCount(table, row, curve);
  if (points > 0) scene.Delete(points, table, row, curve, 0);
  const GenKey def = Key(0, 0, 0, 0, kKeyLinear);
  const double y0 = c == kSaturationCurve ? 1 : 0;
  // Curve S goes from (0, 1) to (1, 1), a flat line; the other curves go from (0, 0) to (1, 1),
  // the identity line.
  const GenKey ends[2] = {Key(0, y0, 0, 0, kKeyLinear), Key(1, 1, 0, 0, kKeyLinear)};
  for (int p = 0; p < 2; ++p) {
    // Each point is a list whose default key is the zero key, and the end key is set as its
    // element 0.
    scene.NewList(DT_GENKEY, &def, sizeof(def), table, row, curve, p);
    scene.Set5(DT_GENKEY, &ends[p], sizeof(GenKey), table, row, curve, p, 0);
  }
  const int32_t flags = scene.GetCount(table, row, corners);
  // The corner list is rebuilt to match the two points, with one flag for each point.
  if (flags > 0) scene.Delete(flags, table, row, corners, 0);
  const uint8_t corner = c == kSaturationCurve ? 1 : 0;
  for (int p = 0; p < 2; ++p) scene.Set(DT_CHAR, &corner, 1, table, row, corners, p);
}

void SetPadding(SceneStore& scene, int shot, double left, double top, double right,
                double bottom) {
  SetStoreDouble(scene, left, SHOT, shot, SHOT_PREPADL);
  SetStoreDouble(scene, top, SHOT, shot, SHOT_PREPADT);
  SetStoreDouble(scene, right, SHOT, shot, SHOT_PREPADR);
  SetStoreDouble(scene, bottom, SHOT, shot, SHOT_PREPADB);
}

void ResetPreprocessor(SceneStore& scene, int shot) {
  SetStoreInt(scene, 1, SHOT, shot, SHOT_PRESUB);
  SetStoreInt(scene, 0, SHOT, shot, SHOT_PREAPPLY);
  SetStoreInt(scene, 0, SHOT, shot, SHOT_PRECHAN);
  SetStoreInt(scene, 0, SHOT, shot, SHOT_PREINVERT);
  SetStoreInt(scene, 1, SHOT, shot, SHOT_PREINTERP);
  SetStoreInt(scene, 0, SHOT, shot, SHOT_PREMIRROR);
  SetPadding(scene, shot, 0, 0, 0, 0);
  ReplaceKeys(scene, shot, SHOT_PRELEVTRK, Key(0, 0.5, 1, 0, 0));
  ReplaceKeys(scene, shot, SHOT_PREROICTR, Key(0, 0, 0, 0, 0));
  ReplaceKeys(scene, shot, SHOT_PREROISIZ, Key(1, 1, 0, 0, 0));
  // Exposure, hue, colour, blur, high-pass, luma blur, chroma blur, denoise, quadratic, cubic,
  // quartic, vertical scale, eccentricity, scale: the colour and the lens scales are neutral
  // at 1, the others at 0.
  const int scalars[] = {SHOT_PREEXPOSE, SHOT_PREHUE,    SHOT_PRECOLOR, SHOT_PREBLUR, SHOT_PREHIPASS,
                         113,            114,            117,           SHOT_PREDISTORT,
                         SHOT_PRECUBIC,  119,            124,           125,          SHOT_PRESCALE};
  // Each scalar channel loses every key, then gets the value 1.0 or 0.0.
  for (int attribute : scalars) {
    const bool one = attribute == SHOT_PRECOLOR || attribute == 124 || attribute == 125 ||
                     attribute == SHOT_PRESCALE;
    GenKeyTrack track(scene, 1, SHOT, shot, attribute);
    track.DeleteKeys(0, kDeleteAllKeys, false);
    track.SetKey1(0, one ? 1.0 : 0.0);
  }
  SetStoreText(scene, "", SHOT, shot, SHOT_PRELENSNAME);
  SetStoreText(scene, "", SHOT, shot, SHOT_PRECOLORNAME);
  SetStoreInt(scene, 0, SHOT, shot, kVrModeAttr);
  SetStoreInt(scene, 1, SHOT, shot, kLensKindAttr);
  ResetColorCurves(scene, SHOT, shot);
}

void ResetStereo(SceneStore& scene, int shot) {
  for (int which = 0; which < 6; ++which) {
    // Channel 0 defaults to 0.065 and channels 1 to 5 default to 0. Every weight defaults to 60.
    const GenKey value = Key(which == 0 ? 0.065 : 0.0, 0, 0, -1, kKeyLinear);
    scene.NewList(DT_GENKEY, &value, sizeof(value), SHOT, shot, SHOT_STIOD_VAL + which);
    const GenKey weight = Key(60.0, 0, 0, -1, kKeyLinear);
    scene.NewList(DT_GENKEY, &weight, sizeof(weight), SHOT, shot, SHOT_STIOD_WEI + which);
  }
  NewStoreList(scene, DT_INT, int32_t{0}, SHOT, shot, SHOT_STAXIS_LOCK);
  SetStoreInt(scene, 1, SHOT, shot, SHOT_STDOMIN);
  for (int which = 0; which < 6; ++which) {
    SetStoreInt(scene, 0, SHOT, shot, SHOT_STIOD_MD + which);
    for (int base : {SHOT_STIOD_VAL, SHOT_STIOD_WEI}) {
      GenKeyTrack track(scene, 1, SHOT, shot, base + which);
      track.DeleteKeys(0, kDeleteAllKeys, true);
    }
  }
  // At frame 0 there is no earlier element, so before is 0 and mask 255 clears bits 0-7 and 16-23
  // in every element.
  FillStereoAxisLockFlags(scene, shot, 0, 255);
}

void FillStereoAxisLockFlags(SceneStore& scene, int shot, int frame, int32_t mask) {
  const int32_t count = scene.GetCount(SHOT, shot, SHOT_STAXIS_LOCK);
  const int32_t span = ShotFrameSpan(scene, shot);
  // The loop runs to whichever is longer, the list or the frame span, so every element of both
  // ranges is written.
  const int32_t end = span > count ? span : count;
  const int32_t before =
      frame > 0 ? GetStoreInt(scene, SHOT, shot, SHOT_STAXIS_LOCK, frame - 1) : 0;
  // The masked bits and the same bits shifted up 16 are both cleared. For mask 1, clear is
  // 0x10001.
  const int32_t clear = mask | (mask << 16);
  for (int32_t f = frame; f < end; ++f) {
    const int32_t old = GetStoreInt(scene, SHOT, shot, SHOT_STAXIS_LOCK, f);
    // The masked bits are copied from the previous element, and bits outside clear are kept.
    // Example: mask 1, before 1, old 0x10000 gives word 1.
    const int32_t word = (mask & before) | (old & ~clear);
    // Unchanged elements are skipped, so no needless store write is made.
    if (word != old) SetStoreInt(scene, word, SHOT, shot, SHOT_STAXIS_LOCK, f);
  }
}

}  // namespace molt
