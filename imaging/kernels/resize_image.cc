// The separable resizer; see resize_image.h.
#include "imaging/kernels/resize_image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/thread_pool.h"
#include "imaging/kernels/resize_rows.h"

namespace molt {

namespace {

// Per output position along one axis: the clamped source index and the weight of each tap.
struct AxisPlan {
  std::vector<int32_t> index;
  std::vector<float> weight;
};

AxisPlan PlanAxis(int32_t from, int32_t to, ResampleKernel kernel) {
  const int32_t taps = ResampleKernelTaps(kernel);
  const float* table = ResampleWeights1D(kernel);
  AxisPlan plan;
  plan.index.resize(static_cast<size_t>(to) * taps);
  plan.weight.resize(plan.index.size());
  const double scale = static_cast<double>(from) / to;
  for (int32_t x = 0; x < to; ++x) {
    const double p = (x + 0.5) * scale - 0.5;
    const int64_t q = std::llround(p * kResamplePhases);
    const int64_t base = (q >> 6) - (taps / 2 - 1);
    const int32_t phase = static_cast<int32_t>(q & 63);
    for (int32_t l = 0; l < taps; ++l) {
      plan.index[x * taps + l] = static_cast<int32_t>(std::clamp<int64_t>(base + l, 0, from - 1));
      plan.weight[x * taps + l] = table[phase * taps + l];
    }
  }
  return plan;
}

class ResizeTask : public ParallelTask {
 public:
  ResizeTask(const Rgba16Image& src, const Rgba16Image& dst, ResampleKernel kernel)
      : src_(src),
        dst_(dst),
        taps_(ResampleKernelTaps(kernel)),
        columns_(PlanAxis(src.width, dst.width, kernel)),
        rows_(PlanAxis(src.height, dst.height, kernel)) {}

  void Run(int32_t start, int32_t count, int32_t) override {
    // A ring of horizontally filtered source rows, enough for one output row's taps plus
    // the rows the next output row adds.
    const int32_t slots = 2 * taps_ + 2;
    std::vector<float> ring(static_cast<size_t>(slots) * 4 * dst_.width);
    std::vector<int32_t> held(slots, -1);
    const float* row_ptrs[6];
    for (int32_t y = start; y < start + count; ++y) {
      for (int32_t k = 0; k < taps_; ++k) {
        const int32_t source_row = rows_.index[y * taps_ + k];
        const int32_t slot = source_row % slots;
        float* filtered = ring.data() + static_cast<size_t>(slot) * 4 * dst_.width;
        if (held[slot] != source_row) {
          ResizeRowHorizontal(src_.pixels + source_row * src_.stride * 4, columns_.index.data(),
                              columns_.weight.data(), taps_, dst_.width, filtered);
          held[slot] = source_row;
        }
        row_ptrs[k] = filtered;
      }
      ResizeRowVertical(row_ptrs, rows_.weight.data() + y * taps_, taps_, dst_.width,
                        dst_.pixels + y * dst_.stride * 4);
    }
  }

 private:
  const Rgba16Image& src_;
  const Rgba16Image& dst_;
  int32_t taps_;
  AxisPlan columns_;
  AxisPlan rows_;
};

}  // namespace

void ResizeRgba16(const Rgba16Image& src, const Rgba16Image& dst, ResampleKernel kernel) {
  if (src.width < 1 || src.height < 1 || dst.width < 1 || dst.height < 1) return;
  ResizeTask task(src, dst, kernel);
  // Chunks of output rows long enough that each task's ring is reused many times.
  const int32_t workers = std::max(PoolWorkerCount(), 1);
  const int32_t chunk = std::max(16, dst.height / (4 * workers));
  ParallelFor(task, 0, dst.height, chunk);
}

}  // namespace molt
