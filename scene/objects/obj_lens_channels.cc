// The scalar key channels of a camera or object row: lens parameters and the anamorphic
// distance here, and the shared helpers every channel family of the facet goes through. Each
// operation binds a one-component key-channel view to the channel, does one thing and lets it
// go, so a view never outlives a change made by someone else.
#include "graph/key_channels.h"
#include "lens/lens_kinds.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/obj_axs.h"
#include "scene/objects/obj_internal.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// The index of the key on the frame, or -1.
int32_t KeyIndexAt(const GenKeyTrack& track, int frame) {
  // This is a binary search, so the keys must be sorted by frame. For keys at 0, 5 and 9, frame 5
  // is found at mid 1. Frame 6 moves lo to 2, then hi to 1, and gives -1.
  int32_t lo = 0, hi = track.count() - 1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    const int32_t f = track.keys()[mid].frame;
    if (f == frame) return mid;
    if (f < frame)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

}  // namespace

// ---- Shared channel helpers

double ObjAxs::ChannelAt(int32_t object, int32_t attribute, int frame, bool clamp) const {
  // A channel that is not a list reads as 0. clamp only lifts negative values to 0.
  if (doc_->GetSafeType(OBJECT, object, attribute) != DT_LIS) return 0;
  GenKeyTrack track(*doc_, 1, OBJECT, object, attribute);
  const double v = track.Eval1(frame);
  return clamp && v < 0 ? 0 : v;
}

void ObjAxs::SetChannelKey(int32_t object, int32_t attribute, int frame, double value) {
  // Each call binds its own view, sets or adds the key at the frame and lets the view go.
  GenKeyTrack track(*doc_, 1, OBJECT, object, attribute);
  track.SetKey1(frame, value);
}

void ObjAxs::DeleteChannelKeys(int32_t object, int32_t attribute, int frame, int flags,
                               bool keep_one) {
  // A missing channel has nothing to delete, so no view is bound.
  if (doc_->GetSafeType(OBJECT, object, attribute) != DT_LIS) return;
  GenKeyTrack track(*doc_, 1, OBJECT, object, attribute);
  track.DeleteKeys(frame, flags, keep_one);
}

int32_t ObjAxs::FindChannelKey(int32_t object, int32_t attribute, int frame) const {
  if (doc_->GetSafeType(OBJECT, object, attribute) != DT_LIS) return -1;
  GenKeyTrack track(*doc_, 1, OBJECT, object, attribute);
  return KeyIndexAt(track, frame);
}

// ---- Lens parameters

double ObjAxs::LensParamAt(int32_t object, int32_t i, int frame) const {
  return ChannelAt(object, kObjLensParamAttr0 + i, frame, false);
}

void ObjAxs::SetLensParamKey(int32_t object, int32_t i, int frame, double value) {
  SetChannelKey(object, kObjLensParamAttr0 + i, frame, value);
}

void ObjAxs::DeleteLensParamKeys(int32_t object, int32_t i, int frame, int flags) {
  DeleteChannelKeys(object, kObjLensParamAttr0 + i, frame, flags, false);
}

int32_t ObjAxs::FindLensParamKey(int32_t object, int32_t i, int frame) const {
  return FindChannelKey(object, kObjLensParamAttr0 + i, frame);
}

int32_t ObjAxs::LensParamKeyFrame(int32_t object, int32_t i, int32_t key) const {
  const int attribute = kObjLensParamAttr0 + i;
  // A negative key index or a channel that is not a list gives -1 before anything is read.
  if (doc_->GetSafeType(OBJECT, object, attribute) != DT_LIS || key < 0) return -1;
  GenKey k{};  // beyond the count: the default element
  doc_->Get(DT_GENKEY, &k, sizeof(k), OBJECT, object, attribute, key);
  return k.frame;
}

bool ObjAxs::LensParamVaries(int32_t object, int32_t i) const {
  const int attribute = kObjLensParamAttr0 + i;
  if (doc_->GetSafeType(OBJECT, object, attribute) != DT_LIS) return false;
  GenKeyTrack track(*doc_, 1, OBJECT, object, attribute);
  // A channel varies only when some key's value differs exactly from the first key's value. Zero
  // or one key counts as flat.
  for (int32_t k = 1; k < track.count(); ++k)
    if (!(track.keys()[k].v[0] == track.keys()[0].v[0])) return true;
  return false;
}

int32_t ObjAxs::LensParamFlag(int32_t object, int32_t i) const {
  // Gives the same byte as ModeAt in obj_lens.cc, and 0 when the row has no modes list.
  if (doc_->GetSafeType(OBJECT, object, kObjLensModesAttr) != DT_LIS) return 0;
  return GetStoreValue<uint8_t>(*doc_, DT_CHAR, OBJECT, object, kObjLensModesAttr, i);
}

// ---- Anamorphic distance

double ObjAxs::AnaDistAt(int32_t object, int frame) const {
  return ChannelAt(object, kObjAnaDistAttr, frame, false);
}

void ObjAxs::SetAnaDistKey(int32_t object, int frame, double value) {
  SetChannelKey(object, kObjAnaDistAttr, frame, value);
}

void ObjAxs::DeleteAnaDistKeys(int32_t object, int frame, int flags) {
  // Unlike the lens parameter deletion, this one passes keep_one as true.
  DeleteChannelKeys(object, kObjAnaDistAttr, frame, flags, true);
}

int32_t ObjAxs::FindAnaDistKey(int32_t object, int frame) const {
  return FindChannelKey(object, kObjAnaDistAttr, frame);
}

int32_t ObjAxs::AnaDistKeyCount(int32_t object) const { return ListCount(object, kObjAnaDistAttr); }

int32_t ObjAxs::AnaDistKeyFrame(int32_t object, int32_t key) const {
  if (doc_->GetSafeType(OBJECT, object, kObjAnaDistAttr) != DT_LIS || key < 0) return -1;
  GenKey k{};
  doc_->Get(DT_GENKEY, &k, sizeof(k), OBJECT, object, kObjAnaDistAttr, key);
  return k.frame;
}

// Gives 0 for a missing or all-zero channel, 1 when every key equals a non-zero value at frame 0,
// and 2 when any key differs from that value. For example, keys 2 and 2 give 1, and keys 0 and 3
// give 2.
int32_t ObjAxs::AnaDistState(int32_t object) const {
  if (doc_->GetSafeType(OBJECT, object, kObjAnaDistAttr) != DT_LIS) return 0;
  const double at0 = AnaDistAt(object, 0);
  GenKeyTrack track(*doc_, 1, OBJECT, object, kObjAnaDistAttr);
  for (int32_t k = 0; k < track.count(); ++k)
    if (!(track.keys()[k].v[0] == at0)) return 2;
  return at0 == 0 ? 0 : 1;
}

void ObjAxs::ResetAnaDist(int32_t object) {
  // The old channel is dropped and a list with the same zero default NewObject uses is made in its
  // place.
  doc_->PutNode(nullptr, OBJECT, object, kObjAnaDistAttr);
  const GenKey zero = ChannelDefault(0);
  doc_->NewList(DT_GENKEY, &zero, sizeof(zero), OBJECT, object, kObjAnaDistAttr);
}

void ObjAxs::SetAnaDistMode(int32_t object, int32_t mode) {
  SetStoreInt(*doc_, mode, OBJECT, object, kObjAnaDistModeAttr);
}

}  // namespace molt
