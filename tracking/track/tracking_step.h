// The tracking step: one tracker advanced by one frame. TrackFrameStep decides the outcome at
// the frame (locked, planar, hand-animated, disabled, keyed, tracked, switched off at the
// image edge, or lost), searches for the feature where tracking is called for (match_feature.h)
// and writes the frame's record, holding the tracker facet's write lock for each write alone.
//
// Records written (flags): 1 disabled or switched off at the edge, 3 lost, 7 tracked, 23
// tracked with the best match on the border of the search, 15 key (copied or made
// automatically). Lost and disabled records hold position (0, 0) and merit 0.
//
// InstallTrackingStep makes TrkAxs::TrackFrame, TrkAxs::RunZWT and TrkAxs::RecalcObjectZWTs
// run this code; start-up calls it once (tests call it too).
#pragma once

#include <cstdint>

namespace molt {

class TrkAxs;
struct TrackFrameContext;

int TrackFrameStep(TrkAxs& trackers, int32_t tracker, int frame, int* keys_made,
                   TrackFrameContext* context, int slot_group);

// Whether the pattern box at the predicted position comes within 1.5 pixels of the frame's
// valid area (the edge shut-off test, whatever TRACKER_CLIFF says); false without a usable
// prediction.
bool WouldLeaveImage(TrkAxs& trackers, int32_t tracker, int frame);

// Clears the frame's record (flags 0, no position) under the write lock.
void ClearHistAt(TrkAxs& trackers, int32_t tracker, int frame);

void InstallTrackingStep();

}  // namespace molt
