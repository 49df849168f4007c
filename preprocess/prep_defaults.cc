#include "preprocess/prep_defaults.h"

#include <cmath>
#include <numbers>

#include "graph/key_channels.h"
#include "lens/lens_kinds.h"
#include "lens/lens_params.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// A stabiliser key channel holding `value` from frame 0 on.
void ResetChannel(SceneStore& scene, int shot, int attribute, int ncomp, const GenKey& def,
                  int create) {
  if (create || scene.GetSafeType(SHOT, shot, attribute) != DT_LIS)
    scene.NewList(DT_GENKEY, &def, sizeof(def), SHOT, shot, attribute);
  GenKeyTrack track(scene, ncomp, SHOT, shot, attribute);
  track.DeleteKeys(0, kDeleteAllKeys, true);
}

}  // namespace

void ResetPrepLens(SceneStore& scene, int shot) {
  const int32_t kind = SafeStoreInt(scene, LENSTYPE_PERSP, SHOT, shot, kShotLensKindAttr);
  ResetLensParams(scene, kind, SHOT, shot, kShotLensParamAttr0, kLensResetAll);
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
  for (int attribute : {SHOT_GYRO_ACT, SHOT_GYRO_REF}) {
    if (create || scene.GetSafeType(SHOT, shot, attribute) != DT_LIS) {
      NewStoreList(scene, DT_VECTOR, zero, SHOT, shot, attribute);
    } else {
      const int32_t n = scene.GetCount(SHOT, shot, attribute);
      if (n > 0) scene.Delete(n, SHOT, shot, attribute, 0);
    }
  }
}

void RegenAspect(SceneStore& scene, const ShotRuntimeTable& runtimes, int shot, int flag) {
  const double left = GetStoreDouble(scene, SHOT, shot, SHOT_PREPADL);
  const double top = GetStoreDouble(scene, SHOT, shot, SHOT_PREPADT);
  const double right = GetStoreDouble(scene, SHOT, shot, SHOT_PREPADR);
  const double bottom = GetStoreDouble(scene, SHOT, shot, SHOT_PREPADB);
  const double across = 1 + left + right, down = 1 + top + bottom;
  const double reference = GetStoreDouble(scene, SHOT, shot, SHOT_REFASP);
  SetStoreDouble(scene, reference * across / down, SHOT, shot, SHOT_ASPECT);
  int32_t subsample = SafeStoreInt(scene, 1, SHOT, shot, SHOT_PRESUB);
  if (subsample < 1) subsample = 1;
  const bool known = shot >= 0 && shot < runtimes.Count();
  const int32_t width = known ? runtimes.Width(shot) : ShotRuntime::kDefaultWidth;
  const int32_t height = known ? runtimes.Height(shot) : ShotRuntime::kDefaultHeight;
  SetStoreInt(scene, static_cast<int32_t>(std::lround(width * across / subsample)), SHOT, shot,
              kShotSavedWidthAttr);
  SetStoreInt(scene, static_cast<int32_t>(std::lround(height * down / subsample)), SHOT, shot,
              kShotSavedHeightAttr);
}

}  // namespace molt
