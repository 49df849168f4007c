/*
 * Eliminates the per-frame unknowns from the normal equations and recovers them after the reduced
 * solve. Each frame block holds U, W (its coupling to point columns from colBfirst), G (its
 * coupling to global columns from colL) and r. ReduceBundle inverts every U, then subtracts W^T
 * Uinv W from matD's point part and the global rows' share from matD and rhs. Once y is solved,
 * BackSubstitute sets x = Uinv (r - W y_points - G y_global). Workers use their own scratch in
 * st.reduce.
 */
#include "solver/bundle/bundle_reduce.h"

#include <algorithm>
#include <vector>

#include "foundation/blocked_kernels.h"
#include "solver/bundle/bundle_state.h"
#include "solver/bundle/parallel_fn.h"
#include "solver/crank/crank.h"

namespace molt {
namespace {

// Point blocks of the pair decomposition when the plain method leaves the blocks open: wide
// enough that a pair's products run in the kernels' tiles, narrow enough for many tasks.
constexpr int32_t kPlainPairBlock = 48;

// Square tiles over the point columns [0, colL). With colL 100 and size 48, count is 3: [0,48),
// [48,96), [96,100).
struct PointBlocks {
  int32_t size = kPlainPairBlock;
  int32_t count = 0;
};

void InvertBlocks(BundleState& st) {
  ParallelRange(st.crank.bundleLayout.nblk, 4, [&st](int32_t start, int32_t count, int32_t t) {
    ReduceScratch& s = st.reduce[t];
    for (int32_t j = start; j < start + count; ++j) {
      FrameBlockMatrices& b = st.blocks[j];
      b.Uinv.PseudoInverseWithWork(b.U, s.slot[4], s.slot[5], s.slot[6], s.slot[7], -1e-10);
      // T = Uinv W is kept so each pair product below is a single multiplication.
      b.T.SetProduct(b.Uinv, b.W);
    }
  });
}

void ReducePointPairs(BundleState& st, const PointBlocks& pb) {
  const BundleLayout& l = st.crank.bundleLayout;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  // Only pairs with j <= i are formed, since the lower triangle is what is read. Three tiles give
  // six pairs, and each pair writes its own disjoint block of matD.
  for (int32_t i = 0; i < pb.count; ++i)
    for (int32_t j = 0; j <= i; ++j) pairs.emplace_back(i, j);
  const bool blocked = l.choNBlk > 0 && !st.pattern.empty();
  ParallelRange(static_cast<int32_t>(pairs.size()), 16, [&](int32_t start, int32_t count, int32_t) {
    MatBlock D(st.matD);
    for (int32_t p = start; p < start + count; ++p) {
      const auto [bi, bj] = pairs[p];
      const int32_t r0 = bi * pb.size, r1 = std::min(l.colL, r0 + pb.size);
      const int32_t k0 = bj * pb.size, k1 = std::min(l.colL, k0 + pb.size);
      bool touched = false;
      // A block contributes only where its point columns [c, tail) overlap both tiles; a negative
      // c means it has none.
      for (int32_t e = 0; e < l.nblk; ++e) {
        const int32_t c = l.colBfirst[e], tail = l.colBtail[e];
        if (c < 0) continue;
        const int32_t rr0 = std::max(r0, c), rr1 = std::min(r1, tail);
        const int32_t kk0 = std::max(k0, c), kk1 = std::min(k1, tail);
        if (rr0 >= rr1 || kk0 >= kk1) continue;
        touched = true;
        const FrameBlockMatrices& b = st.blocks[e];
        const MatBlock W(b.W), T(b.T);
        const MatBlock A = W.Block(0, rr0 - c, W.m, rr1 - rr0);
        const MatBlock B = T.Block(0, kk0 - c, T.m, kk1 - kk0);
        const MatBlock dst = D.Block(rr0, kk0, rr1 - rr0, kk1 - kk0);
        if (rr0 == kk0 && rr1 == kk1) {
          dst.SubtractProductAtBLower(A, B);
        } else {
          dst.SubtractProductAtB(A, B);
        }
      }
      // A tile that no block touched is marked 0 in the pattern, unless its byte holds 2.
      if (blocked && !touched) {
        uint8_t& byte = st.pattern[static_cast<size_t>(bi) * l.choNBlk + bj];
        if (byte != 2) byte = 0;
      }
    }
  });
}

// The global rows (all columns) and the right-hand side, through per-worker accumulators.
void ReduceGlobalRows(BundleState& st) {
  const BundleLayout& l = st.crank.bundleLayout;
  for (ReduceScratch& s : st.reduce) {
    // Every block adds to the same global rows, so each worker sums into its own accumulator, and
    // these are merged serially at the end.
    s.accumulator.ResizeGrowOnly(l.tLcol, l.tBcol);
    std::fill(s.accumulator.data, s.accumulator.data + s.accumulator.m * s.accumulator.n, 0.0);
    s.rhs.ResizeGrowOnly(l.tBcol, 1);
    std::fill(s.rhs.data, s.rhs.data + l.tBcol, 0.0);
  }
  ParallelRange(l.nblk, 4, [&](int32_t start, int32_t count, int32_t t) {
    ReduceScratch& s = st.reduce[t];
    MatBlock acc(s.accumulator);
    for (int32_t j = start; j < start + count; ++j) {
      const FrameBlockMatrices& b = st.blocks[j];
      const int32_t c = l.colBfirst[j];
      const int64_t n = b.U.m, a = b.W.n;
      // V = G^T Uinv (tLcol x n).
      Matrix& V = s.slot[0];
      V.ResizeGrowOnly(l.tLcol, n);
      if (l.tLcol > 0) {
        V.SetProductAtB(b.G, b.Uinv);
        if (c >= 0 && a > 0) acc.Block(0, c, l.tLcol, a).SubtractProduct(MatBlock(V), MatBlock(b.W));
        acc.Block(0, l.colL, l.tLcol, l.tLcol).SubtractProduct(MatBlock(V), MatBlock(b.G));
      }
      // v = Uinv r.
      Matrix& v = s.slot[1];
      v.ResizeGrowOnly(n, 1);
      v.SetProduct(b.Uinv, b.r);
      // The right-hand side loses W^T v in the point entries and G^T v in the global entries.
      for (int64_t i = 0; i < n; ++i) {
        const double vi = v(i);
        if (vi == 0) continue;
        if (c >= 0)
          for (int64_t k = 0; k < a; ++k) s.rhs(c + k) -= b.W(i, k) * vi;
        for (int32_t k = 0; k < l.tLcol; ++k) s.rhs(l.colL + k) -= b.G(i, k) * vi;
      }
    }
  });
  for (ReduceScratch& s : st.reduce) {
    for (int32_t i = 0; i < l.tLcol; ++i)
      for (int32_t k = 0; k < l.tBcol; ++k) st.matD(l.colL + i, k) += s.accumulator(i, k);
    for (int32_t i = 0; i < l.tBcol; ++i) st.rhs(i) += s.rhs(i);
  }
}

}  // namespace

void ReduceBundle(BundleState& st) {
  const BundleLayout& l = st.crank.bundleLayout;
  // This must come first, because both later steps read Uinv and T.
  InvertBlocks(st);
  PointBlocks pb;
  // Tiles follow reduction_block only for the blocked Cholesky, so the pattern index bi * choNBlk
  // + bj names its blocks.
  if (l.choNBlk > 0 && l.reduction_block > 0) pb.size = l.reduction_block;
  pb.count = (l.colL + pb.size - 1) / pb.size;
  ReducePointPairs(st, pb);
  ReduceGlobalRows(st);
}

void BackSubstitute(BundleState& st) {
  const BundleLayout& l = st.crank.bundleLayout;
  ParallelRange(l.nblk, 4, [&](int32_t start, int32_t count, int32_t) {
    for (int32_t j = start; j < start + count; ++j) {
      FrameBlockMatrices& b = st.blocks[j];
      const int32_t c = l.colBfirst[j];
      // b.r is overwritten by the reduced residual, so this runs only once per assembly.
      for (int64_t i = 0; i < b.r.m; ++i) {
        double s = b.r(i);
        if (c >= 0)
          for (int64_t k = 0; k < b.W.n; ++k) s -= b.W(i, k) * st.y(c + k);
        for (int32_t k = 0; k < l.tLcol; ++k) s -= b.G(i, k) * st.y(l.colL + k);
        b.r(i) = s;
      }
      b.x.SetProduct(b.Uinv, b.r);
    }
  });
}

}  // namespace molt
