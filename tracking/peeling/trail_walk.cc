#include "tracking/peeling/trail_walk.h"

#include <algorithm>

#include "foundation/check.h"
#include "foundation/thread_pool.h"
#include "scene/document/scene_document.h"
#include "tracking/linking/frame_blips.h"

namespace molt {
namespace {

// The frames on which trails may start: all but the last, or the only frame of a one-frame
// shot when trails of one point are wanted.
void StartRange(const PeelContext& ctx, int32_t* begin, int32_t* end) {
  *begin = ctx.first_frame();
  *end = ctx.last_frame();
  if (ctx.first_frame() == ctx.last_frame() && ctx.min_length() < 2) *end = *begin + 1;
}

// The points of the trail from (frame, blip); returns the number of frames walked.
int32_t Walk(const PeelContext& ctx, int32_t frame, int32_t blip, std::vector<TrailPoint>* out) {
  out->clear();
  int32_t gap = 0, current = blip, f = frame;
  while (f <= ctx.last_frame()) {
    if (IsSkippedFrame(ctx.doc(), ctx.shot(), f)) {
      ++gap;  // links pass over skipped frames with the same index
    } else {
      const BlipSpan blips = ReadFrameBlips(ctx.doc(), ctx.shot(), f);
      if (!blips.Has(current)) break;  // a frame without the blip ends the trail
      const Blip& b = blips[current];
      if (gap > 0 && !out->empty()) {
        const TrailPoint p = out->back();
        for (int32_t l = 1; l <= gap; ++l) {
          const float r = static_cast<float>(l) / static_cast<float>(gap + 1);
          out->push_back({f, -1, p.x + (b.u - p.x) * r, p.y + (b.v - p.y) * r});
        }
      }
      out->push_back({f, current, b.u, b.v});
      gap = 0;
      current = b.following;
    }
    ++f;
    if (current < 0) break;
  }
  return f - frame;
}

// The blips of the object that start a trail on each frame of [begin, end).
std::vector<std::vector<int32_t>> CollectStarts(const PeelContext& ctx, int32_t begin, int32_t end) {
  std::vector<std::vector<int32_t>> starts(std::max(end - begin, 0));
  for (int32_t f = begin; f < end; ++f) {
    if (IsSkippedFrame(ctx.doc(), ctx.shot(), f)) continue;
    const BlipSpan blips = ReadFrameBlips(ctx.doc(), ctx.shot(), f);
    for (int32_t k = 0; k < blips.count; ++k)
      if (blips[k].obj == ctx.object() && blips[k].previous < 0 && blips[k].type >= 0)
        starts[f - begin].push_back(k);
  }
  return starts;
}

class LifeTimeTask : public ParallelTask {
 public:
  LifeTimeTask(PeelContext& ctx, const std::vector<int32_t>& slots,
               const std::vector<std::vector<int32_t>>& starts, int32_t begin, int32_t threads)
      : ctx_(ctx), slots_(slots), starts_(starts), begin_(begin), lists_(threads) {}

  void Run(int32_t start, int32_t count, int32_t thread_index) override {
    for (int32_t s = start; s < start + count; ++s) {
      const int32_t f = slots_[s];
      if (f < 0) continue;
      for (int32_t k : starts_[f - begin_]) WalkTrailFrom(ctx_, f, k, &lists_[thread_index]);
    }
  }

  std::vector<std::vector<std::unique_ptr<PeelCandidate>>>& lists() { return lists_; }

 private:
  PeelContext& ctx_;
  const std::vector<int32_t>& slots_;
  const std::vector<std::vector<int32_t>>& starts_;
  int32_t begin_;
  std::vector<std::vector<std::unique_ptr<PeelCandidate>>> lists_;
};

}  // namespace

int32_t DealFrames(int32_t first, int32_t end, int32_t chunk, int32_t threads,
                   std::vector<int32_t>* slots) {
  const int32_t block = std::max(chunk, 1) * std::max(threads, 1);
  const int32_t range = std::max(end - first, 0);
  const int32_t count = (range + block - 1) / block * block;
  slots->assign(count, -1);
  std::vector<int32_t> check(range, 0);
  for (int32_t b = 0; b < count; b += block)
    for (int32_t i = 0; i < block; ++i) {
      const int32_t f = first + b + i / chunk + (i % chunk) * threads;
      if (f >= end) continue;
      (*slots)[b + i] = f;
      ++check[f - first];
    }
  for (int32_t i = 0; i < range; ++i) MOLT_CHECK(check[i] == 1);
  return count;
}

void WalkTrailFrom(PeelContext& ctx, int32_t frame, int32_t blip,
                   std::vector<std::unique_ptr<PeelCandidate>>* out) {
  int32_t begin, end;
  StartRange(ctx, &begin, &end);
  TrailCleaner cleaner(ctx);
  std::vector<TrailPoint> points;
  std::vector<std::pair<int32_t, int32_t>> pending{{frame, blip}};
  while (!pending.empty()) {
    const auto [f, b] = pending.back();
    pending.pop_back();
    if (Walk(ctx, f, b, &points) < ctx.min_length()) continue;
    cleaner.remainders().clear();
    cleaner.Process(&points, out);
    // The rest of a cut trail starts a trail of its own, walked when its frame may start one.
    auto& rest = cleaner.remainders();
    for (auto it = rest.rbegin(); it != rest.rend(); ++it)
      if (it->first >= begin && it->first < end) pending.push_back(*it);
  }
}

void PeelContext::BuildCandidates() {
  int32_t begin, end;
  StartRange(*this, &begin, &end);
  const std::vector<std::vector<int32_t>> starts = CollectStarts(*this, begin, end);
  std::vector<std::unique_ptr<PeelCandidate>> found;
  const int32_t threads = PoolWorkerCount();
  // Workers change distinct blips in place, which is sound only while no undo records are made.
  if (threads > 0 && doc().SuppressCount() > 0 && end - begin > 1) {
    const int32_t chunk = std::max((end - begin + 4 * threads - 1) / (4 * threads), 1);
    std::vector<int32_t> slots;
    const int32_t count = DealFrames(begin, end, chunk, threads, &slots);
    LifeTimeTask task(*this, slots, starts, begin, threads);
    ParallelFor(task, 0, count, chunk);
    for (auto& list : task.lists())
      for (auto& c : list) found.push_back(std::move(c));
  } else {
    for (int32_t f = begin; f < end; ++f)
      for (int32_t k : starts[f - begin]) WalkTrailFrom(*this, f, k, &found);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a->first_frame != b->first_frame ? a->first_frame < b->first_frame
                                            : a->first_blip < b->first_blip;
  });
  for (auto& c : found) candidates_.push_back(Keep(std::move(c)));
}

}  // namespace molt
