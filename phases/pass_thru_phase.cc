/*
 * Implements each Phase query and setter by forwarding to the scene document: shot ranges, tracker
 * solve flags and solved positions are read as stored values, individual paths go through the
 * document's tracker set, and object path keys and transforms go through its object set. It holds
 * only the document pointer, so it must not outlive the document, and every write lands directly
 * in the scene.
 */
#include "phases/pass_thru_phase.h"

#include "scene/document/scene_document.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"

namespace molt {

int32_t PassThruPhase::ShotStart(int32_t shot) {
  return SafeStoreInt(*doc_, 0, SHOT, shot, SHOT_START);
}

int32_t PassThruPhase::ShotEnd(int32_t shot) { return SafeStoreInt(*doc_, 0, SHOT, shot, SHOT_END); }

int32_t PassThruPhase::IndividualPosAt(int32_t tracker, int frame, Vector* out) {
  return doc_->trackers().IndividualPosAt(tracker, frame, out);
}

int32_t PassThruPhase::IndividualCount(int32_t tracker) {
  return doc_->GetSafeCount(TRACKER, tracker, TRACKER_INDPATH);
}

void PassThruPhase::SetIndividualPosAt(int32_t tracker, int frame, const Vector& pos,
                                       int32_t state) {
  doc_->trackers().SetIndividualPosAt(tracker, frame, pos, state);
}

int32_t PassThruPhase::TrackerIsSolved(int32_t tracker) {
  return SafeStoreInt(*doc_, 0, TRACKER, tracker, TRACKER_ISSOLVED);
}

Vector PassThruPhase::SolvedPosition(int32_t tracker) {
  return SafeStoreValue<Vector>(*doc_, DT_VECTOR, Vector{}, TRACKER, tracker, TRACKER_SOLVE);
}

int32_t PassThruPhase::GotFar(int32_t tracker) {
  return SafeStoreInt(*doc_, 0, TRACKER, tracker, TRACKER_GOTFAR);
}

int32_t PassThruPhase::PathKeyAt(int32_t object, int frame, HexKey* out, int mode) {
  return doc_->objects().PathKeyAt(object, frame, out, mode);
}

Transform PassThruPhase::ObjectXformAt(int32_t object, int frame) {
  Transform x = Transform::Identity();
  // x starts as the identity, and the result of BestXformAt is not checked, so whatever it leaves
  // in x is returned.
  doc_->objects().BestXformAt(object, frame, &x);
  return x;
}

const SceneStore& PassThruPhase::Structure() const { return *doc_; }

}  // namespace molt
