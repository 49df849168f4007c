// The greedy pick of one peel step: the item (a candidate trail, or a stereo cluster) that adds
// the most coverage, and how many items still span an under-covered frame.
//
// Items are ordered by greater score, then smaller jitter, then earlier place in the list; the
// search starts from no item with score 0 and jitter 100, so a zero score is taken only with a
// jitter below 100. The last rule makes the pick a total order, so the per-worker bests merge
// to the same item whatever chunks the workers happened to take.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/thread_pool.h"

namespace molt {

struct PeelPick {
  int32_t index = -1;
  double score = 0;
  double jitter = 100;
  int32_t spanning = 0;

  bool Beats(const PeelPick& o) const {
    if (score != o.score) return score > o.score;
    if (jitter != o.jitter) return jitter < o.jitter;
    return o.index < 0 ? false : index < o.index;
  }
  void Merge(const PeelPick& o) {
    if (o.index >= 0 && o.Beats(*this)) {
      index = o.index;
      score = o.score;
      jitter = o.jitter;
    }
    spanning += o.spanning;
  }
};

// `measure(i, &score, &jitter)` scores item i and returns whether it spans an under-covered
// frame. Read-only on the peel's state, so it may run on the pool's workers.
template <typename Measure>
class PeelEvalTask : public ParallelTask {
 public:
  PeelEvalTask(const Measure& measure, int32_t threads)
      : measure_(measure), slots_(std::max(threads, 1)) {}

  void Run(int32_t start, int32_t count, int32_t thread_index) override {
    PeelPick chunk;
    for (int32_t i = start; i < start + count; ++i) {
      PeelPick p;
      p.index = i;
      p.spanning = measure_(i, &p.score, &p.jitter) ? 1 : 0;
      chunk.Merge(p);
    }
    slots_[thread_index].Merge(chunk);
  }

  PeelPick Result() const {
    PeelPick best;
    for (const PeelPick& s : slots_) best.Merge(s);
    return best;
  }

 private:
  const Measure& measure_;
  std::vector<PeelPick> slots_;
};

// Below this many items a pick costs less than waking the pool's workers for it.
inline constexpr int32_t kPeelInlineItems = 4096;

template <typename Measure>
PeelPick EvaluatePick(int32_t count, const Measure& measure) {
  const int32_t threads = PoolWorkerCount();
  PeelEvalTask<Measure> task(measure, threads);
  if (count <= 0) return PeelPick{};
  if (threads > 0 && count >= kPeelInlineItems) {
    const int32_t chunk = std::max((count + 3 * threads - 1) / (3 * threads), 1);
    ParallelFor(task, 0, count, chunk);
  } else {
    task.Run(0, count, 0);
  }
  return task.Result();
}

}  // namespace molt
