// Stereo partners of cameras and moving objects. A camera's partner is the camera of its
// shot's stereo partner shot; a moving object's partner is OBJ_OTHER, which the two partners
// hold for each other.
#include "imaging/shot_queries.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/obj_axs.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {

int32_t ObjAxs::StereoPartner(int32_t object) const {
  if (object < 0 || object >= Count()) return -1;
  const int32_t partner_shot = StereoPartnerShot(*doc_, ShotOf(object));
  if (partner_shot < 0) return -1;
  if (IsCamera(object)) return CameraOfShot(*doc_, partner_shot);
  const int32_t other = SafeStoreInt(*doc_, -1, OBJECT, object, OBJ_OTHER);
  return other >= 0 && other < Count() ? other : -1;
}

int32_t ObjAxs::StereoLeft(int32_t object) const {
  const int32_t partner = StereoPartner(object);
  if (partner < 0) return -1;
  return SafeStoreInt(*doc_, 0, SHOT, ShotOf(object), SHOT_STEREO) == 1 ? object : partner;
}

int32_t ObjAxs::StereoRight(int32_t object) const {
  const int32_t partner = StereoPartner(object);
  if (partner < 0) return -1;
  return SafeStoreInt(*doc_, 0, SHOT, ShotOf(object), SHOT_STEREO) == 2 ? object : partner;
}

int32_t ObjAxs::StereoDominant(int32_t* object) const {
  if (StereoPartner(*object) < 0) return -1;
  const int32_t partner_shot = StereoPartnerShot(*doc_, ShotOf(*object));
  const int32_t dominance = SafeStoreInt(*doc_, 0, SHOT, partner_shot, SHOT_STDOMIN);
  *object = dominance == 1 || dominance == 3 ? StereoRight(*object) : StereoLeft(*object);
  return *object;
}

}  // namespace molt
