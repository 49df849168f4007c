// The elimination of the frame blocks and the back substitution against a dense solve of the
// same normal equations, with the plain and the blocked method.
#include <gtest/gtest.h>

#include <cmath>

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
    spec.span = 6;
    spec.k2 = 0.02;
    SetObj(kCamera, OBJ_LENSMODE, kLensZooming);
    Crank& c = BuildSynthetic(spec);
    c.lenses[0]->classicSolve[0] = 1;
    CrankTrk& a = *c.Obj(0).trk[4];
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
    AssembleNormalEquations(bundle_->state());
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
      for (int32_t k = 0; k <= r; ++k) N(p + r, p + k) = N(p + k, p + r) = st.matD(r, k);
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
      const int32_t hi = crank_->Obj(0).trk[18]->column / block, lo = crank_->Obj(0).trk[4]->column / block;
      EXPECT_EQ(st.pattern[hi * l.choNBlk + lo], 2);
      EXPECT_EQ(st.pattern[(l.colL / block - 1) * l.choNBlk + 0], 0);
      ASSERT_LT(FastCholSolve(st.matD, st.y, st.rhs, l.choNBlk, l.choStarts.data(), st.pattern.data(),
                              &st.chol, nullptr),
                0);
    } else {
      ASSERT_EQ(CholSolve(st.matD, st.y, st.rhs, &st.chol, nullptr), 0);
    }
    BackSubstitute(st);
    const int32_t p = start.empty() ? 0 : start.back() + l.blkBnvar[l.nblk - 1];
    const double scale = xd.MaxAbs();
    for (int32_t r = 0; r < l.tBcol; ++r) EXPECT_NEAR(st.y(r), xd(p + r), 1e-8 * scale) << r;
    for (int32_t j = 0; j < l.nblk; ++j)
      for (int32_t r = 0; r < l.blkBnvar[j]; ++r) EXPECT_NEAR(st.blocks[j].x(r), xd(start[j] + r), 1e-8 * scale);
    EXPECT_TRUE(Checks().empty());
  }
}

}  // namespace
}  // namespace molt
