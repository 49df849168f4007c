// The blocked right-looking Cholesky factorisation under both solvers of solver/cholesky.h.
//
// Per block column k: the column step turns each listed panel A_ik into L_ik = A_ik L_kk^-T,
// keeps a transposed copy of it, and subtracts L_ik L_ik^T from the lower triangle of its
// diagonal block A_ii; then the reduction step subtracts L_dk L_ek^T from every block (d, e)
// below the diagonal whose two panels exist, and factors diagonal block k + 1 beside them. That
// is safe because the column step has already brought every diagonal block up to date and no
// pair names one.
//
// The transposed panels let both updates run on the register-tiled product kernels (rows of the
// right operand contiguous), which keep a tile of the destination in registers across the sum
// instead of folding a separate dot product for every element.
//
// A panel is turned into L_ik in one of two ways, chosen per block column from the layout alone
// (so never by the threads): with many rows below the diagonal block, as a product with the
// block's upper-triangular inverse factor, which the step before made (the product kernels pay
// back the inverse); with few, by a triangular solve on the transposed panel, which needs no
// inverse.
//
// Each block is written by exactly one item of a step and every sum runs over k in order, so
// threads change who computes a block, never its bits.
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

// A step of fewer multiply-adds than this runs on the calling thread: waking the pool's workers
// costs more than they would save. (Threads never change the result, only the time.)
constexpr double kParallelStepWork = 262144;

// Runs a step's items on the pool, or inline through the pool (so that a call made from inside
// a pool job uses that worker's index for its scratch).
void RunStep(ParallelTask& task, int32_t count, double work, CholChunking chunking) {
  if (count <= 0) return;
  const int32_t threads = PoolWorkerCount();
  if (threads <= 0 || count == 1 || work < kParallelStepWork) {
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
  explicit BlockedCholesky(const BlockedCholProblem& p) : p_(p), panels_(p.nblk) {
    const int32_t threads = std::max(PoolWorkerCount(), 1);
    if (static_cast<int32_t>(p.work->scratch.size()) < threads) p.work->scratch.resize(threads);
    if (static_cast<int32_t>(p.work->transposed.size()) < p.nblk) p.work->transposed.resize(p.nblk);
    pairs_.reserve(static_cast<size_t>(p.nblk) * (p.nblk + 1) / 2 + 2);
    column_.reserve(p.nblk);
  }

  int64_t Factor() {
    FactorDiagonal(0);
    if (Breakdown() >= 0) return Breakdown();
    for (int32_t k = 0; k < p_.nblk; ++k) {
      if (CholCancelRequested(p_.cancel)) return kCholCancelled;
      k_ = k;
      const double nk = static_cast<double>(Size(k));
      double work = 0;
      ListColumn();
      for (int32_t i : column_) work += static_cast<double>(Size(i)) * nk * (nk + Size(i)) / 2;
      CholColTask column(*this);
      RunStep(column, static_cast<int32_t>(column_.size()), work, p_.chunking);
      ListPairs();
      work = 0;
      for (const BlockPair& pair : pairs_) {
        const double rows = static_cast<double>(Size(pair.col));
        work +=
            pair.row < 0 ? rows * rows * rows / 3 : static_cast<double>(Size(pair.row)) * rows * nk;
      }
      CholRedTask reduction(*this);
      RunStep(reduction, static_cast<int32_t>(pairs_.size()), work, p_.chunking);
      if (Breakdown() >= 0) return Breakdown();
    }
    return -1;
  }

 private:
  class CholColTask : public ParallelTask {
   public:
    explicit CholColTask(BlockedCholesky& f) : f_(f) {}
    void Run(int32_t start, int32_t count, int32_t thread_index) override {
      for (int32_t i = start; i < start + count; ++i) f_.ColumnStep(f_.column_[i], thread_index);
    }

   private:
    BlockedCholesky& f_;
  };

  class CholRedTask : public ParallelTask {
   public:
    explicit CholRedTask(BlockedCholesky& f) : f_(f) {}
    void Run(int32_t start, int32_t count, int32_t) override {
      for (int32_t i = start; i < start + count; ++i) {
        if (f_.Breakdown() >= 0) return;
        const BlockPair& item = f_.pairs_[i];
        if (item.row < 0) {
          f_.FactorDiagonal(item.col);
        } else {
          f_.BlockAt(item.row, item.col)
              .SubtractProduct(f_.panels_[item.row], MatBlock(f_.Transposed(item.col)));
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
  Matrix& Transposed(int32_t i) const { return p_.work->transposed[i]; }

  // Whether the panels below diagonal block j are solved directly (few rows) rather than
  // multiplied by its inverse factor.
  bool SolvesDirectly(int32_t j) const {
    int64_t rows = 0;
    for (int32_t i = j + 1; i < p_.nblk; ++i) rows += NonZero(i, j) ? Size(i) : 0;
    return rows <= Size(j);
  }

  // Factors diagonal block j and prepares what the panel step below it needs (the reciprocals
  // of its diagonal, or its inverse factor), or records where it broke down.
  void FactorDiagonal(int32_t j) {
    const int n = static_cast<int>(Size(j));
    const MatBlock block = BlockAt(j, j);
    double stack[kCholDensePanel * kStackScratch];
    std::vector<double> heap;
    double* scratch = stack;
    if (n > kStackScratch) {
      heap.resize(static_cast<size_t>(kCholDensePanel) * n);
      scratch = heap.data();
    }
    const int c = CholFactorDense(block.data, block.stride, n, scratch);
    if (c < n) {
      breakdown_.store(Start(j) + c, std::memory_order_relaxed);
      return;
    }
    if (j == p_.nblk - 1) return;  // no panel lies below the last block
    direct_ = SolvesDirectly(j);
    if (direct_) {
      reciprocal_.ResizeGrowOnly(n, 1);
      for (int r = 0; r < n; ++r) reciprocal_(r) = 1.0 / block(r, r);
    } else {
      inverse_.ResizeGrowOnly(n, n);
      MatBlock(inverse_).InvertLowerTransposed(block);
    }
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
    Matrix& t = Transposed(i);
    t.ResizeGrowOnly(panel.n, panel.m);
    if (direct_) {
      for (int64_t r = 0; r < panel.m; ++r) {
        for (int64_t c = 0; c < panel.n; ++c) t(c, r) = panel(r, c);
      }
      const MatBlock diagonal = BlockAt(k_, k_);
      CholSolvePanelTransposed(t.data, t.n, static_cast<int>(t.m), static_cast<int>(t.n),
                               diagonal.data, diagonal.stride, reciprocal_.data);
      for (int64_t r = 0; r < panel.m; ++r) {
        for (int64_t c = 0; c < panel.n; ++c) panel(r, c) = t(c, r);
      }
    } else {
      Matrix& product = p_.work->scratch[thread_index];
      product.ResizeGrowOnly(panel.m, panel.n);
      const MatBlock s(product);
      s.SetProductUpper(panel, MatBlock(inverse_));
      for (int64_t r = 0; r < panel.m; ++r) {
        const double* row = s.data + r * s.stride;
        std::copy(row, row + s.n, panel.data + r * panel.stride);
        for (int64_t c = 0; c < s.n; ++c) t(c, r) = row[c];
      }
    }
    panels_[i] = panel;
    const MatBlock lt(t);
    BlockAt(i, i).SubtractProductAtBSymmetric(lt, lt);
  }

  const BlockedCholProblem& p_;
  int32_t k_ = 0;
  std::vector<MatBlock> panels_;  // L_ik of the current block column, in place in A
  std::vector<int32_t> column_;
  std::vector<BlockPair> pairs_;
  // Of the last diagonal block factored with panels below: how they are solved, and the
  // reciprocals of its diagonal or its inverse factor U = L_kk^-T (upper triangle).
  bool direct_ = false;
  Matrix reciprocal_;
  Matrix inverse_;
  std::atomic<int64_t> breakdown_{-1};
};

}  // namespace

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
