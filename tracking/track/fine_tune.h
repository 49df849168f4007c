// Fine-tuning: existing trackers of a shot re-tracked more precisely. With a key spacing above 1
// every tracker becomes a pattern tracker of the scene's fine-tune size and search, its keys are
// thinned to the spacing, and every frame of the shot is re-tracked from them (predicted at the
// positions already recorded), blended towards the next key over the spacing; afterwards the
// trackers auto-key at the spacing and are locked. With spacing 1 the keys of spot trackers are
// relocated within one pixel on the shot's magnified grid.
//
// Runs on the fine-tune dialog's worker thread inside the caller's undo hold; the caller rolls
// the hold back after a cancel.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/tab.h"
#include "foundation/thread_pool.h"

namespace molt {

class SceneDocument;

// progress (0 to 100) is written after every frame and may be null; cancel is read before every
// frame and may be null. selected_only: the active object's selected trackers on the active
// shot; otherwise every tracker of the object on its shot. make_gold drops the trackers' links
// to their blip trails. Returns 0.
int FineTune(SceneDocument& doc, int32_t object, int selected_only, int make_gold,
             std::atomic<double>* progress, const std::atomic<int>* cancel);
// The spacing-1 form.
int RefineKeys(SceneDocument& doc, int32_t object, int selected_only,
               std::atomic<double>* progress, const std::atomic<int>* cancel);

// Relocates the keyed spots of list entries at one frame (one tracker per item).
class RefineTrackerTask : public ParallelTask {
 public:
  RefineTrackerTask(SceneDocument& doc, int frame, const Tab<int32_t>& list)
      : doc_(doc), frame_(frame), list_(list) {}
  void Run(int32_t start, int32_t count, int32_t worker) override;

 private:
  SceneDocument& doc_;
  int frame_;
  const Tab<int32_t>& list_;
  double search_pixels_ = 1.0;
};

}  // namespace molt
