/*
 * Writes the preprocessor's share of a shot's settings into the scene store: the lens kind and its
 * parameter channels, the stabiliser's channels and paths, and the processed image's aspect and
 * size. SetPreLensType chooses from the old and new kinds whether to keep, convert or reset the
 * parameter channels. ResetStabilizer either builds its key channels anew or empties the existing
 * ones, using ResetChannel. RegenAspect works out the aspect and saved size from the padding, the
 * subsampling and the shot's footage size.
 */
#include "preprocess/prep_defaults.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "foundation/check.h"
#include "graph/key_channels.h"
#include "lens/lens_kinds.h"
#include "lens/lens_params.h"
#include "scene/node_tree.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// A stabiliser key channel holding `value` from frame 0 on.
void ResetChannel(SceneStore& scene, int shot, int attribute, int ncomp, const GenKey& def,
                  int create) {
  // A new list is made when it is asked for or when the attribute is not a list yet, so that
  // GenKeyTrack always works on a key list.
  if (create || scene.GetSafeType(SHOT, shot, attribute) != DT_LIS)
    scene.NewList(DT_GENKEY, &def, sizeof(def), SHOT, shot, attribute);
  GenKeyTrack track(scene, ncomp, SHOT, shot, attribute);
  // Once all keys are gone the channel has no animation left.
  track.DeleteKeys(0, kDeleteAllKeys, true);
}

}  // namespace

void ResetPrepLens(SceneStore& scene, int shot) {
  // A shot with no lens kind stored is reset as perspective.
  const int32_t kind = SafeStoreInt(scene, LENSTYPE_PERSP, SHOT, shot, kShotLensKindAttr);
  ResetLensParams(scene, kind, SHOT, shot, kShotLensParamAttr0, kLensResetAll);
}

void SetPreLensType(SceneStore& scene, int shot, int32_t type) {
  // A kind outside 1 to 12 fails the check and returns before anything is written.
  if (!MOLT_CHECK(type >= 1 && type <= 12)) return;
  const int32_t old = SafeStoreInt(scene, LENSTYPE_PERSP, SHOT, shot, kShotLensKindAttr);
  auto in = [](int32_t kind, std::initializer_list<int32_t> family) {
    for (int32_t k : family)
      if (k == kind) return true;
    return false;
  };
  bool reset = false, convert = false;
  // Kinds 1 and 4 reset whenever the kind changes. The other kinds reset only when leaving their
  // family: old 2 to new 6 keeps the parameters, old 5 to new 3 converts them, and old 1 to new 7
  // resets them.
  if (type == 1 || type == 4) {
    reset = type != old;
  } else if (in(type, {2, 6})) {
    reset = !in(old, {2, 6});
  } else if (in(type, {5, 8})) {
    reset = !in(old, {5, 8});
  } else if (type >= 9) {
    reset = !(old >= 9 && old <= 12);
  } else {  // 3 or 7
    convert = in(old, {5, 8});
    reset = !convert && !in(old, {3, 7});
  }
  if (convert) {
    // The single set of nine becomes both the x set (channels 0..8, kept) and the y set
    // (9..17); channels 9..13 of the merged kind move to 18..22.
    const int32_t p0 = kShotLensParamAttr0;
    // Slots 9 to 13 are about to be overwritten by the copies of 0 to 8, so they are cloned first.
    NodeHdr* moved[5] = {};
    for (int32_t i = 0; i < 5; ++i)
      if (const NodeHdr* n = scene.NodeAt(SHOT, shot, p0 + 9 + i)) moved[i] = n->Clone();
    // Channel i of the x set is copied to slot 9 + i to form the y set.
    for (int32_t i = 0; i < 9; ++i) {
      if (const NodeHdr* n = scene.NodeAt(SHOT, shot, p0 + i))
        scene.PutNode(n->Clone(), SHOT, shot, p0 + 9 + i);
    }
    // Only the slots that held a channel are moved, to 18 to 22.
    for (int32_t i = 0; i < 5; ++i)
      if (moved[i]) scene.PutNode(moved[i], SHOT, shot, p0 + 18 + i);
  }
  // The new kind is stored in every case, including when the parameters are kept or converted.
  SetStoreInt(scene, type, SHOT, shot, kShotLensKindAttr);
  if (reset) ResetLensParams(scene, type, SHOT, shot, kShotLensParamAttr0, kLensResetAll);
}

void ResetStabilizer(SceneStore& scene, int shot, int create) {
  SetStoreInt(scene, 0, SHOT, shot, SHOT_GYRO_MODE);
  ResetChannel(scene, shot, SHOT_GYRO_FREQ, 1, ChannelDefault(4.0), create);
  SetStoreDouble(scene, 2.0, SHOT, shot, SHOT_GYRO_MAXSCL);
  ResetChannel(scene, shot, SHOT_GYRO_FIXMOT, 2, ChannelDefault(0, 0), create);
  ResetChannel(scene, shot, SHOT_GYRO_FIXSCL, 1, ChannelDefault(1.0), create);
  ResetChannel(scene, shot, SHOT_GYRO_FIXROT, 1, ChannelDefault(0.0), create);
  ResetChannel(scene, shot, SHOT_GYRO_FIXFOV, 1, ChannelDefault(std::numbers::pi / 4), create);
  SetStoreInt(scene, 1920, SHOT, shot, SHOT_GYRO_OUTHRES);
  SetStoreInt(scene, 1080, SHOT, shot, SHOT_GYRO_OUTVRES);
  SetStoreDouble(scene, 16.0 / 9.0, SHOT, shot, SHOT_GYRO_OUTASP);
  const Vector zero;
  // Each path either becomes a new empty vector list or loses all of its elements starting at
  // index 0.
  for (int attribute : {SHOT_GYRO_ACT, SHOT_GYRO_REF}) {
    if (create || scene.GetSafeType(SHOT, shot, attribute) != DT_LIS) {
      NewStoreList(scene, DT_VECTOR, zero, SHOT, shot, attribute);
    } else {
      const int32_t n = scene.GetCount(SHOT, shot, attribute);
      // An empty list needs no delete.
      if (n > 0) scene.Delete(n, SHOT, shot, attribute, 0);
    }
  }
}

// The aspect is the reference aspect times (1 + left + right) / (1 + top + bottom). For a
// reference of 16/9 ≈ 1.778, left and right padding of 0.1 and no top or bottom padding, it is
// 1.778 × 1.2 ≈ 2.133.
void RegenAspect(SceneStore& scene, const ShotRuntimeTable& runtimes, int shot, int flag) {
  const double left = GetStoreDouble(scene, SHOT, shot, SHOT_PREPADL);
  const double top = GetStoreDouble(scene, SHOT, shot, SHOT_PREPADT);
  const double right = GetStoreDouble(scene, SHOT, shot, SHOT_PREPADR);
  const double bottom = GetStoreDouble(scene, SHOT, shot, SHOT_PREPADB);
  const double across = 1 + left + right, down = 1 + top + bottom;
  const double reference = GetStoreDouble(scene, SHOT, shot, SHOT_REFASP);
  SetStoreDouble(scene, reference * across / down, SHOT, shot, SHOT_ASPECT);
  // A subsample below 1 is raised to 1, so the size never divides by zero or by a negative number.
  int32_t subsample = SafeStoreInt(scene, 1, SHOT, shot, SHOT_PRESUB);
  if (subsample < 1) subsample = 1;
  // A shot outside the runtime table uses the default footage size.
  const bool known = shot >= 0 && shot < runtimes.Count();
  const int32_t width = known ? runtimes.Width(shot) : ShotRuntime::kDefaultWidth;
  const int32_t height = known ? runtimes.Height(shot) : ShotRuntime::kDefaultHeight;
  // For example, width 1920, across 1.2 and subsample 2 give lround(1152) = 1152.
  SetStoreInt(scene, static_cast<int32_t>(std::lround(width * across / subsample)), SHOT, shot,
              kShotSavedWidthAttr);
  SetStoreInt(scene, static_cast<int32_t>(std::lround(height * down / subsample)), SHOT, shot,
              kShotSavedHeightAttr);
}

}  // namespace molt
