// Puts the tracking step, the zero-weighted solve and the object-wide recalculation behind the
// tracker facet's entry points.
#include "scene/document/scene_document.h"
#include "tracking/track/run_trackers.h"
#include "tracking/track/tracking_step.h"
#include "tracking/track/zwt_solve.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

void RunZwtHook(TrkAxs& trackers, int32_t tracker) {
  if (trackers.has_document()) RunZwtIfEnabled(trackers.doc(), tracker);
}

// Called only for a facet attached to its document, whose store the document is.
void RecalcHook(SceneStore& scene, int32_t object) {
  RecalcObjectZWTs(static_cast<SceneDocument&>(scene), object);
}

int TrackFrameHook(TrkAxs& trackers, int32_t tracker, int frame, int* keys_made,
                   TrackFrameContext* context, int slot_group) {
  return TrackFrameStep(trackers, tracker, frame, keys_made, context, slot_group);
}

}  // namespace

void InstallTrackingStep() {
  TrkAxs::SetTrackFrameHook(&TrackFrameHook);
  TrkAxs::SetRunZwtHook(&RunZwtHook);
  TrkAxs::SetZwtRecalcHook(&RecalcHook);
}

}  // namespace molt
