// The blocked right-looking Cholesky factorisation under both solvers of solver/cholesky.h.
//
// Per block column k: the column step turns each listed panel A_ik into L_ik = A_ik L_kk^-T
// (a product with the upper-triangular inverse factor of the diagonal block, which the step
// before made) and subtracts L_ik L_ik^T from the lower triangle of its diagonal block A_ii;
// then the reduction step subtracts L_dk L_ek^T from every block (d, e) below the diagonal whose
// two panels exist, and factors diagonal block k + 1 beside them. That is safe because the
// column step has already brought every diagonal block up to date and no pair names one.
//
// Each block is written by exactly one item of a step and every sum runs in the fixed order of
// its kernel, so threads change who computes a block, never its bits.
#include "solver/chol_blocked.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "foundation/blocked_kernels.h"
#include "foundation/thread_pool.h"
#include "solver/cholesky.h"
#include "solver/vector_kernels.h"

namespace molt {
namespace {

// Diagonal blocks up to this order factor with their scratch on the stack.
constexpr int kStackScratch = 256;

// Rows of a diagonal block whose update below the block's own diagonal goes through one tiled
// product; the triangle left on the diagonal is done row by row.
constexpr int64_t kGramRows = 8;

// c (lower triangle, diagonal included) -= l l^T, every element one DotF64 of two rows of l.
void SubtractGramLower(const MatBlock& c, const MatBlock& l) {
  for (int64_t r0 = 0; r0 < l.m; r0 += kGramRows) {
    const int64_t h = std::min(kGramRows, l.m - r0);
    if (r0 > 0) c.Block(r0, 0, h, r0).SubtractProductABt(l.Block(r0, 0, h, l.n), l.Block(0, 0, r0, l.n));
    for (int64_t r = r0; r < r0 + h; ++r)
      c.Block(r, r0, 1, r - r0 + 1).SubtractProductABt(l.Block(r, 0, 1, l.n), l.Block(r0, 0, r - r0 + 1, l.n));
  }
}

// Runs a step's items on the pool, or inline through the pool (so that a call made from inside
// a pool job uses that worker's index for its scratch).
void RunStep(ParallelTask& task, int32_t count, CholChunking chunking) {
  if (count <= 0) return;
  const int32_t threads = PoolWorkerCount();
  if (threads <= 0 || count == 1) {
    ParallelFor(task, 0, count, count + 1);
    return;
  }
  int32_t chunk = 1;
  if (chunking == CholChunking::kSparse) {
    const int32_t per = 8 * threads;
    chunk = (count + per - 1) / per;
  }
  ParallelFor(task, 0, count, chunk);
}

class BlockedCholesky {
 public:
  explicit BlockedCholesky(const BlockedCholProblem& p)
      : p_(p), panels_(p.nblk) {
    pairs_.reserve(static_cast<size_t>(p.nblk) * (p.nblk + 1) / 2 + 2);
    column_.reserve(p.nblk);
  }

  int64_t Factor() {
    const int32_t threads = std::max(PoolWorkerCount(), 1);
    if (static_cast<int32_t>(p_.scratch->size()) < threads) p_.scratch->resize(threads);
    FactorDiagonal(0);
    if (Breakdown() >= 0) return Breakdown();
    for (int32_t k = 0; k < p_.nblk; ++k) {
      if (CholCancelRequested(p_.cancel)) return kCholCancelled;
      k_ = k;
      ListColumn();
      ColumnTask column(*this);
      RunStep(column, static_cast<int32_t>(column_.size()), p_.chunking);
      ListPairs();
      ReductionTask reduction(*this);
      RunStep(reduction, static_cast<int32_t>(pairs_.size()), p_.chunking);
      if (Breakdown() >= 0) return Breakdown();
    }
    return -1;
  }

 private:
  class ColumnTask : public ParallelTask {
   public:
    explicit ColumnTask(BlockedCholesky& f) : f_(f) {}
    void Run(int32_t start, int32_t count, int32_t thread_index) override {
      for (int32_t i = start; i < start + count; ++i) f_.ColumnStep(f_.column_[i], thread_index);
    }

   private:
    BlockedCholesky& f_;
  };

  class ReductionTask : public ParallelTask {
   public:
    explicit ReductionTask(BlockedCholesky& f) : f_(f) {}
    void Run(int32_t start, int32_t count, int32_t) override {
      for (int32_t i = start; i < start + count; ++i) {
        if (f_.Breakdown() >= 0) return;
        const BlockPair& item = f_.pairs_[i];
        if (item.row < 0) {
          f_.FactorDiagonal(item.col);
        } else {
          f_.BlockAt(item.row, item.col).SubtractProductABt(f_.panels_[item.row], f_.panels_[item.col]);
        }
      }
    }

   private:
    BlockedCholesky& f_;
  };

  int64_t Breakdown() const { return breakdown_.load(std::memory_order_relaxed); }
  int64_t Start(int32_t b) const { return p_.block_start[b]; }
  int64_t Size(int32_t b) const { return p_.block_start[b + 1] - p_.block_start[b]; }
  bool NonZero(int32_t i, int32_t k) const { return !p_.pattern || p_.pattern[i * p_.nblk + k]; }
  MatBlock BlockAt(int32_t i, int32_t k) const {
    return MatBlock(p_.a + Start(i) * p_.stride + Start(k), Size(i), Size(k), p_.stride);
  }

  // Factors diagonal block j and makes its inverse factor, or records where it broke down.
  void FactorDiagonal(int32_t j) {
    const int n = static_cast<int>(Size(j));
    const MatBlock block = BlockAt(j, j);
    double stack[kStackScratch];
    std::vector<double> heap;
    double* scratch = stack;
    if (n > kStackScratch) {
      heap.resize(n);
      scratch = heap.data();
    }
    const int c = CholFactorDense(block.data, block.stride, n, scratch);
    if (c < n) {
      breakdown_.store(Start(j) + c, std::memory_order_relaxed);
      return;
    }
    inverse_.ResizeGrowOnly(n, n);
    MatBlock(inverse_).InvertLowerTransposed(block);
  }

  void ListColumn() {
    column_.clear();
    for (int32_t i = k_ + 1; i < p_.nblk; ++i) {
      if (NonZero(i, k_)) column_.push_back(i);
    }
  }

  // The next diagonal factor first, then every block both of whose panels exist, marking it in
  // the pattern (fill-in).
  void ListPairs() {
    pairs_.clear();
    if (k_ + 1 < p_.nblk) pairs_.push_back({-1, k_ + 1});
    for (int32_t d = k_ + 2; d < p_.nblk; ++d) {
      if (!NonZero(d, k_)) continue;
      for (int32_t e = k_ + 1; e < d; ++e) {
        if (!NonZero(e, k_)) continue;
        pairs_.push_back({d, e});
        if (p_.pattern) p_.pattern[d * p_.nblk + e] = 1;
      }
    }
  }

  void ColumnStep(int32_t i, int32_t thread_index) {
    const MatBlock panel = BlockAt(i, k_);
    Matrix& product = (*p_.scratch)[thread_index];
    product.ResizeGrowOnly(panel.m, panel.n);
    const MatBlock s(product);
    s.SetProductUpper(panel, MatBlock(inverse_));
    for (int64_t r = 0; r < panel.m; ++r) {
      std::copy(s.data + r * s.stride, s.data + r * s.stride + s.n, panel.data + r * panel.stride);
    }
    panels_[i] = panel;
    SubtractGramLower(BlockAt(i, i), panel);
  }

  const BlockedCholProblem& p_;
  int32_t k_ = 0;
  std::vector<MatBlock> panels_;
  std::vector<int32_t> column_;
  std::vector<BlockPair> pairs_;
  Matrix inverse_;  // U = L_kk^-T of the last diagonal block factored (upper triangle)
  std::atomic<int64_t> breakdown_{-1};
};

}  // namespace

int CholFactorDense(double* a, int64_t stride, int n, double* scratch) {
  for (int i = 0; i < n; ++i) {
    double* ai = a + i * stride;
    const double p = ai[i];
    if (p <= 0) return i;  // a NaN passes and propagates
    const double d = std::sqrt(p);
    ai[i] = d;
    const double r = 1.0 / d;
    for (int k = i + 1; k < n; ++k) {
      double* ak = a + k * stride;
      const double l = ak[i] * r;
      ak[i] = l;
      scratch[k] = l;
      // Row k from column i + 1 through its diagonal, which scratch[k] covers.
      AxpyF64(ak + i + 1, -l, scratch + i + 1, k - i);
    }
  }
  return n;
}

int64_t BlockedCholFactor(const BlockedCholProblem& p) {
  if (p.m == 0 || p.nblk == 0) return -1;
  BlockedCholesky factor(p);
  return factor.Factor();
}

void CholSubstituteInPlace(const double* l, int64_t stride, int64_t m, double* x) {
  for (int64_t j = 0; j < m; ++j) {
    const double* lj = l + j * stride;
    x[j] = (x[j] - DotF64(x, lj, j)) * (1.0 / lj[j]);
  }
  for (int64_t i = m - 1; i >= 0; --i) {
    const double* li = l + i * stride;
    x[i] = x[i] / li[i];
    AxpyF64(x, -x[i], li, i);
  }
}

}  // namespace molt
