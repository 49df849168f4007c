#include "solver/cholesky.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/check.h"
#include "foundation/thread_pool.h"
#include "solver/chol_blocked.h"

namespace molt {
namespace {

// Original rows per chunk of the ordered copy, and the order below which the copy is made on
// the calling thread (the pool's start-up would cost more than it saves).
constexpr int32_t kPrePivotChunk = 32;
constexpr int64_t kPrePivotParallelOrder = 256;

// Larger diagonal first, then the lower index; a NaN after every number, so that the order is
// total whatever the matrix holds.
bool CompareDiagDescending(const DiagEntry& a, const DiagEntry& b) {
  const bool a_nan = std::isnan(a.value), b_nan = std::isnan(b.value);
  if (a_nan != b_nan) return b_nan;
  if (!a_nan && a.value != b.value) return a.value > b.value;
  return a.index < b.index;
}

// Writes the lower triangle of P A P^T into `factor`, where row i is original row perm[i]:
// element (i, j) is A(e, f) with e = perm[i], f = perm[j], read from A's lower triangle. The
// items are the original rows e, in their own order, each writing its output row whole: the
// entries above A's diagonal are read down column e, and neighbouring rows read neighbouring
// columns, so they find those cache lines already loaded.
class PrePivotTask : public ParallelTask {
 public:
  PrePivotTask(const Matrix& a, double* factor, const int32_t* perm, const int32_t* inverse)
      : a_(a), factor_(factor), perm_(perm), inverse_(inverse) {}

  void Run(int32_t start, int32_t count, int32_t) override {
    const int64_t m = a_.m;
    const double* a = a_.data;
    for (int64_t e = start; e < start + count; ++e) {
      const int64_t i = inverse_[e];
      double* out = factor_ + i * m;
      for (int64_t j = 0; j <= i; ++j) {
        // The index is chosen rather than the load, so that no branch follows the random order.
        const int64_t f = perm_[j];
        out[j] = a[std::max(e, f) * m + std::min(e, f)];
      }
    }
  }

 private:
  const Matrix& a_;
  double* factor_;
  const int32_t* perm_;
  const int32_t* inverse_;
};

void PrePivot(const Matrix& a, CholWorkspace& ws) {
  const int64_t m = a.m;
  ws.diagonal.resize(std::max<size_t>(ws.diagonal.size(), m));
  for (int64_t i = 0; i < m; ++i) ws.diagonal[i] = {a(i, i), static_cast<int32_t>(i)};
  std::sort(ws.diagonal.begin(), ws.diagonal.begin() + m,
            [](const DiagEntry& x, const DiagEntry& y) { return CompareDiagDescending(x, y); });
  for (int64_t i = 0; i < m; ++i) {
    ws.permutation[i] = ws.diagonal[i].index;
    ws.inverse[ws.diagonal[i].index] = static_cast<int32_t>(i);
  }
  PrePivotTask task(a, ws.factor.data(), ws.permutation.data(), ws.inverse.data());
  const int32_t rows = static_cast<int32_t>(m);
  ParallelFor(task, 0, rows, m < kPrePivotParallelOrder ? rows + 1 : kPrePivotChunk);
}

void GrowBuffers(CholWorkspace& ws, int64_t m) {
  if (ws.capacity >= m && !ws.factor.empty()) return;
  ws.factor.resize(m * m);
  ws.permutation.resize(m);
  ws.inverse.resize(m);
  ws.temp.resize(m);
  ws.capacity = m;
}

}  // namespace

int FastCholSolve(Matrix& A, Matrix& x, const Matrix& b, int32_t nblk, const int32_t* block_start,
                  uint8_t* pattern, CholWorkspace* workspace, const int32_t* cancel) {
  const int64_t m = A.m, n = A.n;
  if (!MOLT_CHECK(m == n) || !MOLT_CHECK(x.m == m && x.n == 1) || !MOLT_CHECK(b.m == m && b.n == 1))
    return 0;
  bool layout_ok = nblk >= 0 && block_start && block_start[0] == 0 && block_start[nblk] == m;
  for (int32_t k = 0; layout_ok && k < nblk; ++k) layout_ok = block_start[k] < block_start[k + 1];
  if (!MOLT_CHECK(layout_ok)) return 0;

  CholWorkspace own;
  BlockedCholProblem problem{A.data,
                             n,
                             m,
                             nblk,
                             block_start,
                             pattern,
                             workspace ? workspace : &own,
                             cancel,
                             CholChunking::kSparse};
  const int64_t result = BlockedCholFactor(problem);
  if (CholCancelRequested(cancel)) return kCholCancelled;
  if (result != -1) return static_cast<int>(result);
  if (x.data != b.data) std::memcpy(x.data, b.data, m * sizeof(double));
  CholSubstituteInPlace(A.data, n, m, x.data);
  return -1;
}

int CholSolve(const Matrix& A, Matrix& x, const Matrix& b, CholWorkspace* workspace,
              const int32_t* cancel) {
  const int64_t m = A.m, n = A.n;
  if (!MOLT_CHECK(m == n) || !MOLT_CHECK(x.m == m && x.n == 1) || !MOLT_CHECK(b.m == m && b.n == 1))
    return static_cast<int>(std::max<int64_t>(m, 1));
  if (m == 0) return 0;

  CholWorkspace own;
  CholWorkspace& ws = workspace ? *workspace : own;
  GrowBuffers(ws, m);
  PrePivot(A, ws);

  const int32_t nb = static_cast<int32_t>((m + kCholPlainBlock - 1) / kCholPlainBlock);
  std::vector<int32_t> starts(nb + 1);
  for (int32_t i = 0; i < nb; ++i) starts[i] = i * kCholPlainBlock;
  starts[nb] = static_cast<int32_t>(m);
  BlockedCholProblem problem{ws.factor.data(),    m, m, nb, starts.data(), nullptr, &ws, cancel,
                             CholChunking::kDense};
  const int64_t result = BlockedCholFactor(problem);
  if (result == kCholCancelled) return static_cast<int>(m + 1);
  if (result >= 0) return static_cast<int>(m - result);

  double* temp = ws.temp.data();
  const int32_t* perm = ws.permutation.data();
  for (int64_t i = 0; i < m; ++i) temp[i] = b.data[perm[i]];
  CholSubstituteInPlace(ws.factor.data(), m, m, temp);
  for (int64_t k = 0; k < m; ++k) x.data[perm[k]] = temp[k];
  return 0;
}

}  // namespace molt
