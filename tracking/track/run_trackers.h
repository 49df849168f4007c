// A tracking run: a set of trackers moved by one frame. The trackers are tracked in parallel on
// the thread pool, one tracker per work item, each worker with its own frame context and
// auto-key counter; lighting-invariant pattern trackers (whose own searches use the pool) run
// after the parallel part, planar trackers last.
//
// A run gives the same records whatever the number of workers, none included: every tracker
// is handled by one step that writes only its own records, and the predictions that read other
// trackers read their records as they stood when the run began.
#pragma once

#include <cstdint>

#include "foundation/tab.h"
#include "foundation/thread_pool.h"
#include "tracking/track/track_request.h"

namespace molt {

class SceneDocument;

inline constexpr int kRunForward = 0;
inline constexpr int kRunBackward = 1;
inline constexpr int kRunEither = 2;

// Tracks the trackers at `frame` (-1: the current frame) and returns the number of keys they
// made automatically. Direction 0 forwards, 1 backwards: the run takes place only while a
// tracking panel is open and playback goes that way; direction 2 always. Without a list: the
// active object's trackers of that direction that are not locked (only the selected ones when
// the scene's "Selected Only" is on), then those of its stereo partner when the partner's
// frames have the same size.
int RunTrackers(SceneDocument& doc, int direction, int frame, const Tab<int32_t>* list);

// Tracks (or, with a negative frame, recomputes the zero-weighted solves of) list entries on
// the pool's workers.
class RunTrackerTask : public ParallelTask {
 public:
  RunTrackerTask(SceneDocument& doc, int32_t partner_shot, int frame, const Tab<int32_t>& list);
  void Run(int32_t start, int32_t count, int32_t worker) override;
  int KeysMade() const;

 private:
  SceneDocument& doc_;
  int frame_;
  const Tab<int32_t>& list_;
  Tab<int32_t> keys_;                  // one counter per worker
  Tab<TrackFrameContext*> contexts_;   // one per worker; none in zero-weighted mode
  std::vector<std::unique_ptr<TrackFrameContext>> owned_;
};

// The frame context of a run at a frame: the active shot's size and valid area, and its stereo
// partner's valid area (-1 and empty without one).
void MakeRunContext(SceneDocument& doc, int32_t partner_shot, int frame, TrackFrameContext* ctx);

// Recomputes the zero-weighted trackers of an object, and for a camera those of the objects
// attached to it.
void RecalcObjectZWTs(SceneDocument& doc, int32_t object);

}  // namespace molt
