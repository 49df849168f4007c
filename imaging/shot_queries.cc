/*
 * Read-only queries over shot and object rows. Missing values are read with fallbacks rather than
 * failing. StereoPartnerShot narrows StereoPartnerOf by frame range. TuningMest finds the shot's
 * camera with CameraOfShot and asks the lookup installed by SetTuningIntLookup, held in an atomic
 * pointer.
 */
#include "imaging/shot_queries.h"

#include <atomic>

#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {

int32_t CameraOfShot(const SceneStore& scene, int shot) {
  const int32_t objects = RowCount(scene, OBJECT);
  // Linear scan that returns the first matching object. An object with unreadable attributes
  // cannot match, because the parent fallback -1 never equals o.
  for (int32_t o = 0; o < objects; ++o) {
    if (SafeStoreInt(scene, -1, OBJECT, o, OBJ_SHOT) == shot &&
        SafeStoreInt(scene, -1, OBJECT, o, OBJ_PARENT) == o)
      return o;
  }
  return -1;
}

int32_t StereoPartnerOf(const SceneStore& scene, int shot) {
  const int32_t shots = RowCount(scene, SHOT);
  if (shot < 0 || shot >= shots) return -1;
  const int32_t eye = SafeStoreInt(scene, 0, SHOT, shot, SHOT_STEREO);
  // Example: shot 4 with eye 2 looks at shot 3, which must have eye 3 - 2 = 1. An eye value other
  // than 1 or 2 gives no partner.
  const int32_t other = eye == 1 ? shot + 1 : eye == 2 ? shot - 1 : -1;
  if (other < 0 || other >= shots) return -1;
  return SafeStoreInt(scene, 0, SHOT, other, SHOT_STEREO) == 3 - eye ? other : -1;
}

int32_t StereoPartnerShot(const SceneStore& scene, int shot) {
  const int32_t other = StereoPartnerOf(scene, shot);
  if (other < 0) return -1;
  // Both eyes must cover the same start and end frames to count as a pair.
  if (SafeStoreInt(scene, 0, SHOT, other, SHOT_START) !=
          SafeStoreInt(scene, 0, SHOT, shot, SHOT_START) ||
      SafeStoreInt(scene, 0, SHOT, other, SHOT_END) != SafeStoreInt(scene, 0, SHOT, shot, SHOT_END))
    return -1;
  return other;
}

bool IsStereoPair(const SceneStore& scene, int shot) { return StereoPartnerShot(scene, shot) >= 0; }

int32_t ShotFrameSpan(const SceneStore& scene, int shot) {
  const int32_t count = GetStoreInt(scene, SHOT, shot, SHOT_FRAMECNT);
  const int32_t interlace = GetStoreInt(scene, SHOT, shot, SHOT_INTLC);
  // Example: 100 frames interlaced in field mode 1 give 200 elements.
  return interlace == 1 || interlace == 2 ? 2 * count : count;
}

namespace {

std::atomic<TuningIntLookup> tuning_lookup{nullptr};

}  // namespace

void SetTuningIntLookup(TuningIntLookup lookup) { tuning_lookup.store(lookup); }

int32_t TuningMest(const SceneStore& scene, int shot) {
  const int32_t camera = CameraOfShot(scene, shot);
  const TuningIntLookup lookup = tuning_lookup.load();
  if (camera < 0 || !lookup) return 0;
  // Packs four characters into one code with the first character in the top byte.
  constexpr uint32_t kMest =
      (uint32_t{'m'} << 24) | (uint32_t{'e'} << 16) | (uint32_t{'s'} << 8) | 't';
  // An unreadable tuning set is read as set 0.
  return lookup(SafeStoreInt(scene, 0, OBJECT, camera, OBJ_COCO), kMest);
}

double PaddedPlateWidth(const SceneStore& scene, int shot) {
  const double left = SafeStoreDouble(scene, 0, SHOT, shot, SHOT_PREPADL);
  const double right = SafeStoreDouble(scene, 0, SHOT, shot, SHOT_PREPADR);
  // Example: padding 0.1 on each side, plate width 36 and squeeze 1 give 1.2 x 36 = 43.2.
  return (1 + left + right) * GetStoreDouble(scene, SHOT, shot, SHOT_PLATEW) *
         GetStoreDouble(scene, SHOT, shot, SHOT_SQEZ);
}

}  // namespace molt
