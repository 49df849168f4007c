// The tracking step's entry point and the zero-weighted solve's, as the tracker operations
// call them. The full tracking step (prediction, image search, auto-keys, edge shut-off) and
// the zero-weighted solve install themselves through the hooks; until they do, re-tracking a
// frame records the outcomes that need no image, which is what the operations here ask for
// after they key a frame or switch it off.
#include <atomic>

#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

std::atomic<TrkAxs::TrackFrameFn> track_frame_hook{nullptr};
std::atomic<TrkAxs::RunZwtFn> run_zwt_hook{nullptr};
std::atomic<TrkAxs::ZwtRecalcFn> zwt_recalc_hook{nullptr};

}  // namespace

void TrkAxs::SetTrackFrameHook(TrackFrameFn hook) { track_frame_hook.store(hook); }
void TrkAxs::SetRunZwtHook(RunZwtFn hook) { run_zwt_hook.store(hook); }
void TrkAxs::SetZwtRecalcHook(ZwtRecalcFn hook) { zwt_recalc_hook.store(hook); }

int TrkAxs::TrackFrame(int32_t tracker, int frame, int* keys_made, TrackFrameContext* context,
                       int slot_group) {
  if (TrackFrameFn hook = track_frame_hook.load())
    return hook(*this, tracker, frame, keys_made, context, slot_group);
  // A locked tracker and a planar one (whose step belongs to planar tracking) are left alone.
  if (IsLocked(tracker) || Type(tracker) == TRK_TYPE_PLANAR)
    return HistAt(tracker, frame, nullptr, nullptr, 0);
  int result;
  if (IsHandAnimatedAt(tracker, frame)) {
    {
      std::lock_guard<std::recursive_mutex> lock(write_lock_);
      HandInterpolate(tracker, frame, 1);
    }
    result = HistAt(tracker, frame, nullptr, nullptr, 0);
  } else {
    const int32_t key = FindKey(tracker, frame);
    std::lock_guard<std::recursive_mutex> lock(write_lock_);
    if (!IsEnabledAt(tracker, frame)) {
      SetHistAt(tracker, frame, kHistVisited, Point{}, 0, 0);
      result = kHistVisited;
    } else if (key >= 0) {
      const TrackerKey k = KeyAt(tracker, key);
      result = kHistVisited | kHistEnabled | kHistValid | kHistKey;
      SetHistAt(tracker, frame, result, Point{k.u, k.v}, 0, 1);
    } else {
      result = HistAt(tracker, frame, nullptr, nullptr, 0);  // needs the image search
    }
  }
  if (IsZWT(tracker)) RunZWT(tracker);
  return result;
}

void TrkAxs::RunZWT(int32_t tracker) {
  if (RunZwtFn hook = run_zwt_hook.load()) hook(*this, tracker);
}

void TrkAxs::RecalcObjectZWTs(int32_t object) {
  // The recalculation needs the document (its objects' paths); the store is the document's.
  if (ZwtRecalcFn hook = zwt_recalc_hook.load(); hook && doc_) hook(*scene_, object);
}

}  // namespace molt
