/*
 * Times the accumulation of minus the sum of J^T K over a count of row-by-size blocks into one
 * size x size matrix, on fixed random data. Each timed run zeroes the shared matrix first. In the
 * block-pair strategy, tasks own disjoint tiles of the shared matrix. In the private strategy,
 * each worker sums into its own page-aligned copy, and those copies are then added into the shared
 * matrix slice by slice.
 */
#include "solver/bundle/bunsim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/blocked_kernels.h"
#include "foundation/matrix.h"
#include "foundation/random.h"
#include "foundation/stopwatch.h"
#include "solver/bundle/parallel_fn.h"
#include "solver/vector_kernels.h"

namespace molt {
namespace {

// A fixed seed gives every benchmark run the same data.
constexpr int32_t kSeed = 592745010;
constexpr int32_t kRuns = 7;
constexpr int32_t kListedRuns = 5;
constexpr int64_t kSlice = 512;
constexpr size_t kPage = 4096;

// Doubles on a 4096-byte boundary.
struct PageDoubles {
  struct Free {
    void operator()(double* p) const { std::free(p); }
  };
  std::unique_ptr<double, Free> data;
  void Size(int64_t n) {
    // Rounds the byte count up to whole pages, since aligned_alloc wants a multiple of the
    // alignment, and takes at least one page: n = 1 gives 4096 bytes.
    const size_t bytes = (static_cast<size_t>(n) * sizeof(double) + kPage - 1) / kPage * kPage;
    data.reset(static_cast<double*>(std::aligned_alloc(kPage, std::max(bytes, kPage))));
  }
};

double Seconds(int64_t from) {
  Stopwatch s;
  s.start_count = from;
  return s.Elapsed();
}

class BunSimulation {
 public:
  BunSimulation(int32_t a, int32_t b, int32_t c, int32_t d)
      : a_(a), size_(3 * static_cast<int64_t>(b)), c_(c), d_(d) {
    // Without pool workers the private strategy still has one accumulator (the caller's).
    threads_ = std::max<int32_t>(1, PoolWorkerCount());
    CombinedRandom random(kSeed);
    J_.resize(a_);
    K_.resize(a_);
    for (int32_t j = 0; j < a_; ++j) {
      J_[j].Resize(c_, size_);
      for (int64_t i = 0; i < J_[j].count; ++i) J_[j].data[i] = random.Next() * (1.0 / 2147483648.0);
      // K holds the same values as J but in separate storage, so each product reads two arrays.
      K_[j].CopyFrom(J_[j]);
    }
    shared_.Size(size_ * size_);
    // The private accumulators and their used flags exist only for the private strategy; for block
    // pairs used_ stays empty.
    if (d_ == 0) {
      priv_.resize(threads_);
      for (PageDoubles& p : priv_) p.Size(size_ * size_);
      used_.assign(threads_, 0);
    }
  }

  double TimeRuns(std::vector<double>* times) {
    for (int32_t run = 0; run < kRuns; ++run) {
      ZeroF64(shared_.data.get(), size_ * size_);
      std::fill(used_.begin(), used_.end(), 0);
      const int64_t start = ReadPerformanceCounter();
      if (d_ > 0) {
        BlockPairs();
      } else {
        Private();
      }
      times->push_back(Seconds(start));
    }
    return *std::min_element(times->begin(), times->end());
  }

 private:
  void BlockPairs() {
    // Block count rounded up: size 10 with d = 4 gives 3 blocks and 6 lower-triangle pairs.
    const int64_t nb = (size_ + d_ - 1) / d_;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t i = 0; i < nb; ++i)
      for (int32_t j = 0; j <= i; ++j) pairs.emplace_back(i, j);
    MatBlock acc(shared_.data.get(), size_, size_, size_);
    // Each pair writes only its own tile, and all blocks are subtracted in order e, so no locking
    // is needed and the result does not depend on the thread count.
    ParallelRange(static_cast<int32_t>(pairs.size()), 16, [&](int32_t s, int32_t n, int32_t) {
      for (int32_t p = s; p < s + n; ++p) {
        const int64_t r0 = static_cast<int64_t>(pairs[p].first) * d_, k0 = static_cast<int64_t>(pairs[p].second) * d_;
        const int64_t rn = std::min<int64_t>(d_, size_ - r0), kn = std::min<int64_t>(d_, size_ - k0);
        const MatBlock dst = acc.Block(r0, k0, rn, kn);
        for (int32_t e = 0; e < a_; ++e) {
          const MatBlock A = MatBlock(J_[e]).Block(0, r0, c_, rn);
          const MatBlock B = MatBlock(K_[e]).Block(0, k0, c_, kn);
          // Diagonal tiles update only their lower triangle.
          if (r0 == k0) {
            dst.SubtractProductAtBLower(A, B);
          } else {
            dst.SubtractProductAtB(A, B);
          }
        }
      }
    });
  }

  void Private() {
    ParallelRange(a_, 4, [&](int32_t s, int32_t n, int32_t t) {
      double* mine = priv_[t].data.get();
      // Each accumulator is zeroed the first time its worker takes a chunk; only flagged
      // accumulators are summed.
      if (!used_[t]) {
        ZeroF64Stream(mine, size_ * size_);
        used_[t] = 1;
      }
      const MatBlock dst(mine, size_, size_, size_);
      for (int32_t e = s; e < s + n; ++e) dst.SubtractProductAtBSymmetric(MatBlock(J_[e]), MatBlock(K_[e]));
    });
    const int64_t total = size_ * size_;
    const int64_t slices = (total + kSlice - 1) / kSlice;
    // Each slice adds the used accumulators in worker order, so the sum does not depend on which
    // thread combines it.
    FnTask combine([&](int32_t s, int32_t n, int32_t) {
      for (int64_t q = s; q < s + n; ++q) {
        const int64_t from = q * kSlice, len = std::min(total, from + kSlice) - from;
        for (int32_t t = 0; t < threads_; ++t) {
          if (used_[t]) AddF64(shared_.data.get() + from, priv_[t].data.get() + from, len);
        }
      }
    });
    ParallelFor(combine, 0, static_cast<int32_t>(slices), 0);
  }

  int32_t a_;
  int64_t size_;
  int32_t c_, d_;
  int32_t threads_ = 1;
  std::vector<Matrix> J_, K_;
  PageDoubles shared_;
  std::vector<PageDoubles> priv_;
  std::vector<uint8_t> used_;
};

}  // namespace

bool RunBunSim(int32_t a, int32_t b, int32_t c, int32_t d, StringBuf* text) {
  const double size = 3.0 * b;
  const double threads = std::max<int32_t>(1, PoolWorkerCount());
  // Estimated bytes: the shared matrix plus one private copy per worker in the private strategy,
  // plus J and K.
  const double bytes = 8.0 * (size * size * (d == 0 ? threads + 1 : 1) + 2.0 * a * c * size);
  // The pair list and the slice count must stay within the pool's int ranges.
  const double pairs = d > 0 ? std::ceil(size / d) * (std::ceil(size / d) + 1) / 2 : 0;
  if (a < 1 || b < 1 || c < 1 || d < 0 || bytes > kBunSimMemoryLimit || pairs >= 2147483647.0 ||
      size * size / kSlice >= 2147483647.0) {
    text->Format("BunSim: arguments out of range (%d,%d,%d,%d)", a, b, c, d);
    return false;
  }
  std::vector<double> times;
  BunSimulation sim(a, b, c, d);
  const double best = sim.TimeRuns(&times);
  // Runs are listed by index 0 to 4, which the static_assert ties to kRuns.
  text->Format("%.2lf Args(%d,%d,%d,%d): %.2lf %.2lf %.2lf %.2lf %.2lf", best * 1000, a, b, c, d,
               times[0] * 1000, times[1] * 1000, times[2] * 1000, times[3] * 1000, times[4] * 1000);
  static_assert(kListedRuns == 5 && kRuns >= kListedRuns);
  return true;
}

}  // namespace molt
