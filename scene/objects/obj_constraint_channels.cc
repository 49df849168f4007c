// The constraint and filter key channels of a camera or moving object: eight soft-lock
// weights (X, Y, Z, tilt, pan, roll, field of view, distance), the distance constraint and the
// path filter's frequency and strength. Values are never negative, and deleting every key of
// one of these channels leaves a key at frame 0 holding its default value.
#include "graph/key_channels.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/obj_axs.h"
#include "scene/objects/obj_internal.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// Weight index i selects entry i, so this order matters; AnyConstraintKeyAt reads entry 6, the
// field of view, from the camera and all the others from the object.
constexpr int32_t kSoftWeightAttrs[kSoftWeightCount] = {
    OBJ_SOFT_XWEI, OBJ_SOFT_YWEI, OBJ_SOFT_ZWEI, OBJ_SOFT_TWEI,
    OBJ_SOFT_PWEI, OBJ_SOFT_RWEI, OBJ_SOFT_FWEI, OBJ_SOFT_DWEI};
constexpr double kNominalWeight = 60;   // the stored weight that acts as 1
// Used both as the distance constraint list's default element and as its frame-0 key.
constexpr double kDistanceConstraint = 20;
constexpr double kFilterFrequency = 5.0;
constexpr double kFilterStrength = 1.0;

// The attribute of weight channel i; -1 outside 0 to 7.
int32_t WeightAttr(int32_t i) { return i >= 0 && i < kSoftWeightCount ? kSoftWeightAttrs[i] : -1; }

}  // namespace

// Gives each of the eight weight lists a zero default element and a zero key at frame 0. It then
// raises the distance weight's frame-0 key to kNominalWeight and creates the distance constraint
// list the same way, with 20.
void ObjAxs::InitSoftLockChannels(int32_t object) {
  SceneStore& s = *doc_;
  const GenKey zero = ChannelDefault(0);
  for (int32_t attribute : kSoftWeightAttrs) {
    s.NewList(DT_GENKEY, &zero, sizeof(zero), OBJECT, object, attribute);
    SetChannelKey(object, attribute, 0, 0.0);
  }
  // The distance weight's list default stays 0 from the loop; only its frame-0 key is 60.
  SetChannelKey(object, OBJ_SOFT_DWEI, 0, kNominalWeight);
  const GenKey distance = ChannelDefault(kDistanceConstraint);
  s.NewList(DT_GENKEY, &distance, sizeof(distance), OBJECT, object, OBJ_DISTCNS);
  SetChannelKey(object, OBJ_DISTCNS, 0, kDistanceConstraint);
}

// Both filter lists get a zero default element but hold 5.0 for frequency and 1.0 for strength at
// element 0; the filter control value is then cleared.
void ObjAxs::InitFilterChannels(int32_t object) {
  SceneStore& s = *doc_;
  const GenKey zero = ChannelDefault(0);
  for (int32_t attribute : {OBJ_FILTFRQ, OBJ_FILTSTR}) {
    s.NewList(DT_GENKEY, &zero, sizeof(zero), OBJECT, object, attribute);
    // Its frame is forced to 0 so the element stored at index 0 records frame 0; it is written
    // with Set rather than SetChannelKey.
    GenKey key = ChannelDefault(attribute == OBJ_FILTFRQ ? kFilterFrequency : kFilterStrength);
    key.frame = 0;
    s.Set(DT_GENKEY, &key, sizeof(key), OBJECT, object, attribute, 0);
  }
  SetStoreInt(s, 0, OBJECT, object, OBJ_FILTCTL);
}

// An index outside 0 to 7 reads as 0 without touching the store.
double ObjAxs::SoftWeightAt(int32_t object, int32_t i, int frame) const {
  const int32_t attribute = WeightAttr(i);
  return attribute < 0 ? 0 : ChannelAt(object, attribute, frame, true);
}
// A bad index fails the check and writes nothing; the delete below behaves the same way.
void ObjAxs::SetSoftWeightKey(int32_t object, int32_t i, int frame, double value) {
  const int32_t attribute = WeightAttr(i);
  if (MOLT_CHECK(attribute >= 0)) SetChannelKey(object, attribute, frame, value);
}
void ObjAxs::DeleteWeightChannelKeys(int32_t object, int32_t i, int frame, int flags) {
  const int32_t attribute = WeightAttr(i);
  if (MOLT_CHECK(attribute >= 0)) DeleteChannelKeys(object, attribute, frame, flags, true);
}
// Returns -1 for a bad index, the same value AnyConstraintKeyAt treats as no key.
int32_t ObjAxs::FindSoftWeightKey(int32_t object, int32_t i, int frame) const {
  const int32_t attribute = WeightAttr(i);
  return attribute < 0 ? -1 : FindChannelKey(object, attribute, frame);
}

// These fixed-attribute wrappers share the weight channels' read, key and delete paths, with no
// index check.
double ObjAxs::DistCnsAt(int32_t object, int frame) const {
  return ChannelAt(object, OBJ_DISTCNS, frame, true);
}
void ObjAxs::SetDistCnsKey(int32_t object, int frame, double value) {
  SetChannelKey(object, OBJ_DISTCNS, frame, value);
}
void ObjAxs::DeleteDistanceConstraintKeys(int32_t object, int frame, int flags) {
  DeleteChannelKeys(object, OBJ_DISTCNS, frame, flags, true);
}

double ObjAxs::FiltFreqAt(int32_t object, int frame) const {
  return ChannelAt(object, OBJ_FILTFRQ, frame, true);
}
void ObjAxs::SetFilterFrequencyKey(int32_t object, int frame, double value) {
  SetChannelKey(object, OBJ_FILTFRQ, frame, value);
}
void ObjAxs::DeleteFilterFrequencyKeys(int32_t object, int frame, int flags) {
  DeleteChannelKeys(object, OBJ_FILTFRQ, frame, flags, true);
}

double ObjAxs::FiltStrengthAt(int32_t object, int frame) const {
  return ChannelAt(object, OBJ_FILTSTR, frame, true);
}
void ObjAxs::SetFilterStrengthKey(int32_t object, int frame, double value) {
  SetChannelKey(object, OBJ_FILTSTR, frame, value);
}
void ObjAxs::DeleteFilterStrengthKeys(int32_t object, int frame, int flags) {
  DeleteChannelKeys(object, OBJ_FILTSTR, frame, flags, true);
}

}  // namespace molt
