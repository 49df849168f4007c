// The elimination of the frame blocks and the back substitution against a dense solve of the
// same normal equations, with the plain and the blocked method.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/thread_pool.h"
#include "solver/bundle/bundle_iterate.h"
#include "solver/bundle/bundle_reduce.h"
#include "solver/bundle/tests/synthetic_fixture.h"
#include "solver/cholesky.h"
#include "solver/reduction_choice.h"

namespace molt {
namespace {

class BundleReduceTest : public SyntheticTest {
 protected:
  // A banded solve (each point seen on 6 of 12 frames) with a zooming lens and its quadratic
  // term, and a link-distance row between two points no frame sees together.
  void Build(int32_t block_size) {
    SyntheticSpec spec;
    spec.frames = 12;
    spec.points = 20;
    spec.span = 4;
    spec.k2 = 0.02;
    SetObj(kCamera, OBJ_LENSMODE, kLensZooming);
    Crank& c = BuildSynthetic(spec);
    c.lenses[0]->classicSolve[0] = 1;
    CrankTrk& a = *c.Obj(0).trk[1];
    CrankTrk& b = *c.Obj(0).trk[18];
    a.link = &b;
    a.linkDistance = 1.1 * std::sqrt(std::pow(a.position(0) - b.position(0), 2) +
                                     std::pow(a.position(1) - b.position(1), 2) +
                                     std::pow(a.position(2) - b.position(2), 2));
    bundle_ = std::make_unique<BundleAdjuster>(c);
    bundle_->BuildLayout();
    BundleLayout& l = c.bundleLayout;
    if (block_size > 0) {
      l.reduction_block = block_size;
      l.choStarts = CholeskyBlockStarts(l.colL, l.tLcol, block_size);
      l.choNBlk = static_cast<int32_t>(l.choStarts.size()) - 1;
      bundle_->state().Allocate();
    }
    // Stale values everywhere before the first assembly; before the second, wherever an
    // iteration may have written (the upper triangle, and the lower one within each row's
    // envelope): each assembly must clear all that the elimination and the solve read.
    Matrix& D = bundle_->state().matD;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::fill(D.data, D.data + D.count, nan);
    AssembleNormalEquations(bundle_->state());
    for (int64_t r = 0; r < D.m; ++r)
      for (int64_t k = 0; k < D.n; ++k)
        if (k > r || Kept(static_cast<int32_t>(r), static_cast<int32_t>(k))) D(r, k) = nan;
    AssembleNormalEquations(bundle_->state());
  }

  // Whether the assembly keeps element (r, k), k <= r, of the reduced matrix.
  bool Kept(int32_t r, int32_t k) const {
    const BundleState& st = bundle_->state();
    const BundleLayout& l = crank_->bundleLayout;
    if (r >= l.colL || st.envelope.empty()) return true;
    return k >= st.envelope[r / l.reduction_block] * l.reduction_block;
  }

  // The whole system with the frame blocks first, from the assembled (not yet reduced) parts.
  void Dense(Matrix& N, Matrix& b, std::vector<int32_t>& start) {
    BundleState& st = bundle_->state();
    const BundleLayout& l = crank_->bundleLayout;
    int32_t n = 0;
    for (int32_t j = 0; j < l.nblk; ++j) {
      start.push_back(n);
      n += l.blkBnvar[j];
    }
    const int32_t p = n;
    n += l.tBcol;
    N.Resize(n, n);
    std::fill(N.data, N.data + N.count, 0.0);
    b.Resize(n, 1);
    std::fill(b.data, b.data + n, 0.0);
    for (int32_t j = 0; j < l.nblk; ++j) {
      const FrameBlockMatrices& m = st.blocks[j];
      const int32_t s = start[j], c = l.colBfirst[j];
      for (int64_t r = 0; r < m.U.m; ++r) {
        b(s + r) = m.r(r);
        for (int64_t k = 0; k < m.U.n; ++k) N(s + r, s + k) = m.U(r, k);
        for (int64_t k = 0; k < m.W.n; ++k) N(s + r, p + c + k) = N(p + c + k, s + r) = m.W(r, k);
        for (int64_t k = 0; k < m.G.n; ++k)
          N(s + r, p + l.colL + k) = N(p + l.colL + k, s + r) = m.G(r, k);
      }
    }
    for (int32_t r = 0; r < l.tBcol; ++r) {
      b(p + r) = st.rhs(r);
      for (int32_t k = 0; k <= r; ++k) {
        if (Kept(r, k)) N(p + r, p + k) = N(p + k, p + r) = st.matD(r, k);
      }
    }
  }

  std::unique_ptr<BundleAdjuster> bundle_;
};

TEST_F(BundleReduceTest, MatchesADenseSolve) {
  for (int32_t block : {0, 6}) {
    SCOPED_TRACE(block);
    TearDown();
    SetUp();
    Build(block);
    Matrix N, b, xd;
    std::vector<int32_t> start;
    Dense(N, b, start);
    xd.Resize(N.m, 1);
    ASSERT_GE(N.SolveSquare(xd, b, -1e-15), 0);
    BundleState& st = bundle_->state();
    const BundleLayout& l = crank_->bundleLayout;
    ReduceBundle(st);
    if (block > 0) {
      // The link row's block stays; a pair that no frame window and no row joins is empty.
      const int32_t hi = crank_->Obj(0).trk[18]->column / block, lo = crank_->Obj(0).trk[1]->column / block;
      EXPECT_EQ(st.pattern[hi * l.choNBlk + lo], 2);
      EXPECT_LT(st.envelope[hi - 1], hi - 1);  // the row's own windows reach back a little
      int32_t empty = 0;
      for (int32_t i = 0; i < l.colL / block; ++i)
        for (int32_t k = 0; k <= i; ++k) empty += st.pattern[i * l.choNBlk + k] == 0;
      EXPECT_GT(empty, 0);
      ASSERT_LT(FastCholSolve(st.matD, st.y, st.rhs, l.choNBlk, l.choStarts.data(), st.pattern.data(),
                              &st.chol, nullptr),
                0);
    } else {
      ASSERT_EQ(CholSolve(st.matD, st.y, st.rhs, &st.chol, nullptr), 0);
    }
    BackSubstitute(st);
    const int32_t p = start.empty() ? 0 : start.back() + l.blkBnvar[l.nblk - 1];
    const double scale = xd.MaxAbs();
    for (int32_t r = 0; r < l.tBcol; ++r) EXPECT_NEAR(st.y(r), xd(p + r), 1e-6 * scale) << r;
    for (int32_t j = 0; j < l.nblk; ++j)
      for (int32_t r = 0; r < l.blkBnvar[j]; ++r) EXPECT_NEAR(st.blocks[j].x(r), xd(start[j] + r), 1e-6 * scale);
    EXPECT_TRUE(Checks().empty());
  }
}

}  // namespace
}  // namespace molt

namespace molt {
namespace {

// The partials pass with pool workers (per-worker accumulators merged in worker order) gives
// the same normal equations as the serial pass (straight into matD), up to rounding, and matD
// ends symmetric in its point-by-global parts.
TEST_F(BundleReduceTest, ParallelAssemblyMatchesSerial) {
  std::vector<double> results[2];
  for (int32_t workers : {0, 8}) {
    TearDown();
    SetUp();
    ThreadPool pool(workers, 8);
    ThreadPool* old = SetThreadPool(workers > 0 ? &pool : nullptr);
    Build(0);
    SetThreadPool(old);
    const BundleState& st = bundle_->state();
    const BundleLayout& l = crank_->bundleLayout;
    std::vector<double>& out = results[workers > 0];
    for (int32_t r = 0; r < l.tBcol; ++r) {
      out.push_back(st.rhs(r));
      for (int32_t k = 0; k <= r; ++k) out.push_back(st.matD(r, k));
    }
    for (int32_t i = 0; i < l.tLcol; ++i)
      for (int32_t j = 0; j < l.colL; ++j) EXPECT_EQ(st.matD(l.colL + i, j), st.matD(j, l.colL + i));
    for (const FrameBlockMatrices& b : st.blocks)
      for (const Matrix* m : {&b.U, &b.W, &b.G, &b.r}) out.insert(out.end(), m->data, m->data + m->count);
  }
  ASSERT_EQ(results[0].size(), results[1].size());
  for (size_t i = 0; i < results[0].size(); ++i)
    EXPECT_NEAR(results[0][i], results[1][i], 1e-12 * (1 + std::fabs(results[0][i]))) << i;
}

}  // namespace
}  // namespace molt
