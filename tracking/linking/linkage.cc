/*
 * RunLinkage picks the shot pairs, and LinkRange prepares the per-frame entries of a range before
 * linking it frame by frame. The frames go either to pool workers in two alternating passes or
 * through a serial loop. LinkFramePair does one pair by running the link_steps in order: predict,
 * match, mean motion, then store. Per-thread LinkScratch buffers are carried from pair to pair.
 */
#include "tracking/linking/linkage.h"

#include <algorithm>
#include <cstring>

#include "foundation/check.h"
#include "foundation/thread_pool.h"
#include "imaging/shot_queries.h"
#include "scene/datum_types.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/blips/blip_axs.h"
#include "tracking/linking/coarse_link.h"
#include "tracking/linking/frame_blips.h"
#include "tracking/linking/link_steps.h"

namespace molt {
namespace {

// Puts `m` default entries at first .. last of a per-frame list, keeping the entries after it
// on their frames, so that every frame of the range has its entry before any worker writes.
template <typename T>
void ResetFrameEntries(SceneStore& s, int32_t type, int a0, int a1, int a2, int32_t first,
                       int32_t last) {
  // Example: with 10 entries, first 4 and last 6, three entries at 4 are deleted and three
  // defaults inserted, so entries from 7 on stay put. With 2 entries, two defaults pad up to frame
  // 4 before the three are inserted.
  if (s.GetSafeType(a0, a1, a2) != DT_LIS) NewStoreList(s, type, T{}, a0, a1, a2);
  const int32_t c = s.GetCount(a0, a1, a2);
  const int32_t m = last - first + 1;
  if (c > first) s.Delete(std::min(c - first, m), a0, a1, a2, first);
  if (c < first) s.Insert(first - c, a0, a1, a2, c);
  s.Insert(m, a0, a1, a2, first);
}

void PrepareRange(SceneDocument& doc, int32_t p, int32_t q, int32_t first, int32_t last) {
  // A same-shot range needs the shot's mean motion and the OBJ_MOTEST models of every object on
  // the shot. A crossing range needs a SHOT_XBINDEX node table on both shots, with an empty entry
  // written at `last`.
  if (p == q) {
    ResetFrameEntries<Point>(doc, DT_POINT, SHOT, p, SHOT_AVGVEL, first, last);
    const int32_t objects = RowCount(doc, OBJECT);
    for (int32_t o = 0; o < objects; ++o)
      if (SafeStoreInt(doc, -1, OBJECT, o, OBJ_SHOT) == p)
        ResetFrameEntries<MotionModel2D>(doc, DT_COARSECOEF, OBJECT, o, OBJ_MOTEST, first, last);
    return;
  }
  for (int32_t shot : {p, q}) {
    if (doc.GetSafeType(SHOT, shot, SHOT_XBINDEX) != DT_NOD) doc.NewNodeTab(SHOT, shot, SHOT_XBINDEX);
    doc.Set(DT_INTARRAY, nullptr, 0, SHOT, shot, SHOT_XBINDEX, last);
  }
}

// A null progress never cancels.
bool Cancelled(const BlipRunProgress* progress) {
  return progress && progress->cancel.load(std::memory_order_relaxed) != 0;
}
void ShowFrame(BlipRunProgress* progress, int32_t frame) {
  if (progress) progress->frame.store(frame, std::memory_order_relaxed);
}

class LinkageTask : public ParallelTask {
 public:
  LinkageTask(SceneDocument& doc, int32_t p, int32_t q, const std::vector<int32_t>& frames,
              int32_t threads, BlipRunProgress* progress)
      : doc_(doc), p_(p), q_(q), frames_(frames), scratch_(std::max(threads, 1)), progress_(progress) {}

  void set_parity(int32_t parity) { parity_ = parity; }

  void Run(int32_t start, int32_t count, int32_t thread_index) override {
    for (int32_t i = start; i < start + count && !Cancelled(progress_); ++i) {
      // Parity 0 runs list indices 0, 2, 4… and parity 1 runs 1, 3, 5…. Pair k touches list frames
      // k - 1 and k, so no two pairs of one pass share a frame.
      const int32_t f = frames_[2 * i + parity_];
      ShowFrame(progress_, f);
      // Each thread index uses its own scratch.
      LinkFramePair(doc_, p_, f, q_, &scratch_[thread_index]);
    }
  }

 private:
  SceneDocument& doc_;
  int32_t p_, q_;
  int32_t parity_ = 0;
  const std::vector<int32_t>& frames_;
  std::vector<LinkScratch> scratch_;
  BlipRunProgress* progress_;
};

}  // namespace

// The caller's vector is sorted in place. Below 8 values the plain mean is used; otherwise a
// quarter is dropped at each end. Example: 10 values drop 2 each side and average the middle 6.
// Empty input gives 0.
double TrimmedMean(std::vector<double>* values) {
  const int32_t c = static_cast<int32_t>(values->size());
  if (c == 0) return 0;
  std::sort(values->begin(), values->end());
  const int32_t drop = c < 8 ? 0 : c / 4;
  double sum = 0;
  for (int32_t i = drop; i < c - drop; ++i) sum += (*values)[i];
  return sum / (c - 2 * drop);
}

bool RunLinkage(SceneDocument& doc, int32_t shot, int32_t first, int32_t last,
                BlipRunProgress* progress) {
  if (IsStereoPair(doc, shot)) {
    const int32_t partner = StereoPartnerShot(doc, shot);
    // The shot whose SHOT_STEREO is 1 is the left eye. Each eye is linked in time first, then left
    // is linked to right frame by frame.
    const int32_t left = SafeStoreInt(doc, 0, SHOT, shot, SHOT_STEREO) == 1 ? shot : partner;
    const int32_t right = left == shot ? partner : shot;
    LinkRange(doc, left, left, first, last, progress);
    LinkRange(doc, right, right, first, last, progress);
    LinkRange(doc, left, right, first, last, progress);
  } else {
    LinkRange(doc, shot, shot, first, last, progress);
  }
  return true;
}

bool LinkRange(SceneDocument& doc, int32_t p, int32_t q, int32_t first, int32_t last,
               BlipRunProgress* progress) {
  // An empty or reversed range fails the check and links nothing.
  if (!MOLT_CHECK(first <= last)) return false;
  PrepareRange(doc, p, q, first, last);
  if (progress) progress->frame_base.store(FrameNumberBase(doc, doc.shot_runtimes(), p));

  // Workers write the links in place; that is sound only while no undo records are made.
  const int32_t threads = PoolWorkerCount();
  // Workers are used only when the pool has any, the range holds more than one frame, and undo
  // records are suppressed.
  if (threads > 0 && first < last && doc.SuppressCount() > 0) {
    std::vector<int32_t> frames;
    for (int32_t f = first; f <= last; ++f)
      if (!IsSkippedFrame(doc, p, f) && !(p != q && IsSkippedFrame(doc, q, f))) frames.push_back(f);
    const int32_t n = static_cast<int32_t>(frames.size());
    LinkageTask task(doc, p, q, frames, threads, progress);
    task.set_parity(0);
    // The odd pass starts only after the even pass's ParallelFor returns.
    ParallelFor(task, 0, (n + 1) / 2, 1);
    task.set_parity(1);
    ParallelFor(task, 0, n / 2, 1);
    return true;
  }
  // The serial path checks for cancelling after each pair and returns false once cancelled.
  for (int32_t f = first; f <= last; ++f) {
    ShowFrame(progress, f);
    LinkFramePair(doc, p, f, q, nullptr);
    if (Cancelled(progress)) return false;
  }
  return true;
}

int32_t LinkFramePair(SceneDocument& doc, int32_t p, int32_t f, int32_t q, LinkScratch* scratch) {
  LinkScratch local;
  // Without a scratch, a local one serves this single pair.
  LinkScratch& s = scratch ? *scratch : local;
  const int32_t start = SafeStoreInt(doc, 0, SHOT, p, SHOT_START);
  const int32_t end = SafeStoreInt(doc, -1, SHOT, p, SHOT_END);
  // A shot without SHOT_END reads -1 as its end, so every frame returns 0.
  if (f < start || f > end) return 0;
  const bool stereo = p != q;
  int32_t e = f;
  if (!stereo) {
    // The earlier frame is the nearest one before f that is not skipped; if there is none within
    // the shot, the pair is not linked.
    e = f - 1;
    while (e >= start && IsSkippedFrame(doc, p, e)) --e;
    if (e < start) return 0;
  }

  const BlipSpan earlier = ReadFrameBlips(doc, p, e);
  const BlipSpan later = ReadFrameBlips(doc, q, f);
  const LinkGeometry geo = LinkGeometry::Of(doc, p);
  PredictEarlierBlips(doc, p, e, f, q, earlier, &s.earlier_xy);

  const int32_t links = MatchBlips(doc, geo, stereo, earlier, later, &s);
  double du = 0, dv = 0;
  MeanDisplacement(earlier, later, s.earlier_links, &du, &dv);

  if (stereo) {
    // Crossing links are stored as 4-byte indices into the other eye's list, and the blip lists
    // themselves are left unchanged.
    doc.Set(DT_INTARRAY, s.earlier_links.data(), earlier.count * 4, SHOT, p, SHOT_XBINDEX, e);
    doc.Set(DT_INTARRAY, s.later_links.data(), later.count * 4, SHOT, q, SHOT_XBINDEX, f);
  } else {
    WriteLinks(doc, p, e, f, earlier, later, s);
    SetStorePoint(doc, Point{du, dv}, SHOT, p, SHOT_AVGVEL, f);
  }
  return links;
}

}  // namespace molt
