// The range run: per-eye blippers with per-thread scratch, the parallel task over the frames,
// and the stereo comparison.
#include "tracking/blips/blip_range.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/check.h"
#include "foundation/thread_pool.h"
#include "foundation/ui_services.h"
#include "imaging/runtime/playback_prefetch.h"
#include "imaging/shot_queries.h"
#include "scene/document/scene_document.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "tracking/blips/areal_compare.h"
#include "tracking/blips/blip_axs.h"
#include "tracking/blips/blip_detect.h"
#include "tracking/blips/blip_objects.h"

namespace molt {
namespace {

// Marker stored in map_ for a skipped frame. It is distinct from -1, which marks a non-skipped
// frame with no earlier non-skipped frame in the range, so RunFrame and Run can tell the two cases
// apart.
constexpr int32_t kSkippedFrame = -10;
constexpr int32_t kShotNNModelAttr = 128;  // string: the shot's neural-net model, "" none

// Atomic so that SetNeuralBlipRun can install the hook while FindBlipsInRange reads it on another
// thread. It stays null until installed, and while null the classic finder runs.
std::atomic<NeuralBlipRun> g_neural_run{nullptr};

// Puts the empty map at `frame` of the shot's map list (attribute 36 or 73), making the list.
void WriteEmptyMap(SceneDocument& doc, int shot, int attribute, int frame) {
  const ArealMap empty = EmptyArealMap();
  // The list is made only when the attribute is not already a list, so an existing list keeps its
  // other frames' entries.
  if (doc.GetSafeType(SHOT, shot, attribute) != DT_LIS)
    doc.NewList(kArealMapDatumType, &empty, kArealMapLen, SHOT, shot, attribute);
  // Callers pass the range's last frame and call this from Prepare, before any worker runs, so
  // workers only replace entries later.
  doc.Set(kArealMapDatumType, &empty, kArealMapLen, SHOT, shot, attribute, frame);
}

// One eye's state for a run.
class ShotBlipper {
 public:
  // One BlipScratch and one ArealState per thread, indexed by the thread number the task passes to
  // RunFrame, so two workers never share scratch. The serial path uses only index 0.
  ShotBlipper(BlipAxs& blips, int shot, int first, int last, int32_t threads)
      : blips_(blips), shot_(shot), first_(first), last_(last) {
    SceneDocument& doc = blips.doc();
    const int32_t w = doc.shot_runtimes().Width(shot), h = doc.shot_runtimes().Height(shot);
    for (int32_t t = 0; t < threads; ++t) {
      scratch_.push_back(std::make_unique<BlipScratch>(w, h));
      areal_.push_back(std::make_unique<ArealState>());
    }
  }

  // Builds map_ with one entry per frame from first_ to last_: kSkippedFrame for a skipped frame,
  // otherwise the previous non-skipped frame (-1 for the first). Example: first 10, last 13, frame
  // 12 skipped gives {-1, 10, kSkippedFrame, 11}. Skipped frames are reported done to the prefetch
  // at once because no worker reads them.
  void Prepare() {
    SceneDocument& doc = blips_.doc();
    prefetch_ = std::make_unique<SequentialPrefetch>(doc.shot_runtimes(), shot_, first_, last_);
    int32_t previous = -1;
    for (int f = first_; f <= last_; ++f) {
      if (blips_.IsSkipped(shot_, f)) {
        map_.push_back(kSkippedFrame);
        prefetch_->FrameDone(f);
      } else {
        map_.push_back(previous);
        previous = f;
      }
    }
    // Every frame list of the range is made here on the calling thread, so a worker only fills
    // lists that already exist.
    for (int f = last_; f >= first_; --f) blips_.EnsureFrameList(shot_, f);
    WriteEmptyMap(doc, shot_, SHOT_AREALMAP, last_);
  }

  // i counts from first_, and thread selects this thread's scratch. Returns false and writes
  // nothing for a skipped frame. Otherwise it detects the frame's blips, compares it with the
  // previous non-skipped frame map_[i], which is -1 for the first, and assigns the blips to
  // objects.
  bool RunFrame(int32_t i, int32_t thread) {
    if (map_[i] == kSkippedFrame) return false;
    const int frame = first_ + i;
    FindFrameBlips(blips_, shot_, frame, scratch_[thread].get());
    ArealCompare(blips_.doc(), shot_, frame, shot_, map_[i], nullptr, areal_[thread].get());
    AssignBlipsToObjects(blips_, shot_, frame, frame);
    return true;
  }

  // Negative when there is no frame to release: -1 for the first non-skipped frame, kSkippedFrame
  // for a skipped one.
  int32_t Previous(int32_t i) const { return map_[i]; }
  SequentialPrefetch* prefetch() const { return prefetch_.get(); }
  int shot() const { return shot_; }

 private:
  BlipAxs& blips_;
  int shot_, first_, last_;
  std::vector<int32_t> map_;
  std::unique_ptr<SequentialPrefetch> prefetch_;
  std::vector<std::unique_ptr<BlipScratch>> scratch_;
  std::vector<std::unique_ptr<ArealState>> areal_;
};

// eyes_[0] is the given or left shot. eyes_[1] and the per-thread stereo_ states exist only for a
// stereo pair.
class FindBlipTask : public ParallelTask {
 public:
  FindBlipTask(BlipAxs& blips, int left, int right, int first, int last, int32_t threads,
               BlipRunProgress* progress)
      : blips_(blips), first_(first), last_(last), progress_(progress) {
    eyes_[0] = std::make_unique<ShotBlipper>(blips, left, first, last, threads);
    if (right >= 0) {
      eyes_[1] = std::make_unique<ShotBlipper>(blips, right, first, last, threads);
      for (int32_t t = 0; t < threads; ++t) stereo_.push_back(std::make_unique<ArealState>());
    }
  }

  void Prepare() {
    for (auto& eye : eyes_)
      if (eye) eye->Prepare();
    // The left-to-right cross map is stored on the left eye's shot, and its list is made here
    // before the workers start.
    if (eyes_[1]) WriteEmptyMap(blips_.doc(), eyes_[0]->shot(), SHOT_CROSSMAP, last_);
  }

  // Handles indices start to start + count - 1 on one thread. The cancel flag is read before each
  // frame, so a frame already begun always finishes. fraction is i / frame count: for first 0,
  // last 99 and i 50 it is 0.5.
  void Run(int32_t start, int32_t count, int32_t thread) override {
    for (int32_t i = start; i < start + count; ++i) {
      if (progress_ && progress_->cancel.load()) return;
      if (progress_) {
        progress_->frame.store(first_ + i);
        progress_->fraction.store(float(i) / float(last_ - first_ + 1));
      }
      const bool left = eyes_[0]->RunFrame(i, thread);
      // Short-circuit: there is no right eye unless the shot is part of a stereo pair.
      const bool right = eyes_[1] && eyes_[1]->RunFrame(i, thread);
      // A cross map is written only for a frame that neither eye skipped. It compares the right
      // eye's frame with the left eye's same frame and stores the result on the left shot.
      if (left && right) {
        ArealMap cross;
        SceneDocument& doc = blips_.doc();
        const int frame = first_ + i;
        ArealCompare(doc, eyes_[1]->shot(), frame, eyes_[0]->shot(), frame, &cross,
                     stereo_[thread].get());
        doc.Set(kArealMapDatumType, &cross, kArealMapLen, SHOT, eyes_[0]->shot(), SHOT_CROSSMAP,
                frame);
      }
      // The previous non-skipped frame is released to each eye's prefetch only after this frame
      // has compared against it.
      for (auto& eye : eyes_)
        if (eye && eye->Previous(i) >= 0) eye->prefetch()->FrameDone(eye->Previous(i));
    }
  }

 private:
  BlipAxs& blips_;
  int first_, last_;
  BlipRunProgress* progress_;
  std::unique_ptr<ShotBlipper> eyes_[2];
  std::vector<std::unique_ptr<ArealState>> stereo_;
};

// One past the last frame index the shot can have: its stored frame count (fields counted),
// its reader's, or its end frame, whichever is largest.
int32_t FrameLimit(SceneDocument& doc, int shot) {
  // Example: a stored span of 100, an end frame of 119 and a reader count of 110 give max(100,
  // 120, 110) = 120, so the last valid index is 119.
  int32_t limit = std::max(ShotFrameSpan(doc, shot), SafeStoreInt(doc, 0, SHOT, shot, SHOT_END) + 1);
  if (ShotRuntime* rt = doc.shot_runtimes().Find(shot)) limit = std::max(limit, rt->FrameCount());
  return limit;
}

bool EyesMatch(SceneDocument& doc, int left, int right) {
  const double a = SafeStoreDouble(doc, 1.0, SHOT, left, SHOT_ASPECT);
  const double b = SafeStoreDouble(doc, 1.0, SHOT, right, SHOT_ASPECT);
  ShotRuntimeTable& rt = doc.shot_runtimes();
  // Aspects default to 1.0 when unset and must agree within 0.005. Widths and heights must be
  // exactly equal.
  return std::fabs(a - b) < 0.005 && rt.Width(left) == rt.Width(right) &&
         rt.Height(left) == rt.Height(right);
}

}  // namespace

void SetNeuralBlipRun(NeuralBlipRun run) { g_neural_run.store(run); }

bool FindBlipsInRange(BlipAxs& blips, int shot, int first, int last, BlipRunProgress* progress) {
  SceneDocument& doc = blips.doc();
  // The neural detector is tried only when installed and the shot names a non-empty model. A
  // result of -1 falls through to the classic finder, and 0 or 1 is returned as false or true.
  if (NeuralBlipRun neural = g_neural_run.load()) {
    StringBuf model;
    if (doc.GetSafeType(SHOT, shot, kShotNNModelAttr) == DT_STR)
      GetStoreText(doc, &model, SHOT, shot, kShotNNModelAttr);
    if (model.Length() > 0) {
      const int result = neural(blips, shot, model.Text(), first, last);
      if (result >= 0) return result != 0;
    }
  }
  // A reversed range fails the check and returns true without detecting anything.
  if (!MOLT_CHECK(first <= last && "sfrm <= efrm")) return true;
  // Frames outside the shot (a script's numbers) are not made: the range is cut to it.
  first = std::max(first, 0);
  // Example: first -5 and last 500 with a frame limit of 120 become 0 to 119. A range lying wholly
  // outside the shot ends empty and returns true.
  last = std::min(last, FrameLimit(doc, shot) - 1);
  if (first > last) return true;
  int left = shot, right = -1;
  // Either eye may be passed in. The passed shot is the left eye when its SHOT_STEREO value is 1.
  if (IsStereoPair(doc, shot)) {
    const int partner = StereoPartnerShot(doc, shot);
    const bool is_left = SafeStoreInt(doc, 0, SHOT, shot, SHOT_STEREO) == 1;
    left = is_left ? shot : partner;
    right = is_left ? partner : shot;
    if (!EyesMatch(doc, left, right)) {
      // Told through the user-interface services on the calling thread, before any worker.
      Ui().ShowMessage(kStereoMismatchText, "Moltrave", kMbOkCancel | kMbIconWarning);
      return false;
    }
  }
  // Workers may write into the store only while undo recording is suppressed.
  const bool parallel = doc.SuppressCount() > 0 && PoolWorkerCount() > 0 && last > first;
  const int32_t threads = parallel ? PoolWorkerCount() : 1;
  FindBlipTask task(blips, left, right, first, last, threads, progress);
  // Prepare runs on the calling thread and must finish before any Run call, because it builds map_
  // and every list the workers write into.
  task.Prepare();
  // The number base is taken from the left eye, after Prepare.
  if (progress) progress->frame_base.store(FrameNumberBase(doc, doc.shot_runtimes(), left));
  const int32_t count = last - first + 1;
  if (parallel)
    ParallelFor(task, 0, count, 1);
  else
    task.Run(0, count, 0);
  // After a cancel, both eyes drop their unwanted reads, and the run still returns true.
  if (progress && progress->cancel.load()) {
    for (int s : {left, right})
      if (s >= 0) doc.shot_runtimes().DropUnwantedReads(s);
  }
  return true;
}

}  // namespace molt
