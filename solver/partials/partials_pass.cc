/*
 * Fills the normal equations for one pass. Each frame block's U, W, G and r are cleared and
 * rebuilt from the observations of its member objects and frames. With no pool workers, a single
 * serial call writes the point and global sums straight into matD. Otherwise ParallelFor runs
 * chunks of blocks with per-thread workspaces, which are merged into matD in worker order. In both
 * cases MirrorPointGlobal runs last, because only the above-diagonal point-by-global part is ever
 * written.
 */
#include "solver/partials/partials_pass.h"

#include <algorithm>

#include "foundation/thread_pool.h"
#include "solver/bundle/bundle_state.h"
#include "solver/crank/crank.h"
#include "solver/partials/observation_partials.h"

namespace molt {
namespace {

void ZeroMatrix(Matrix& m) { std::fill(m.data, m.data + m.m * m.n, 0.0); }

void ZeroWorkspace(PartialsWorkspace& ws) {
  ZeroMatrix(ws.globalGlobal);
  ZeroMatrix(ws.rhs);
  ZeroMatrix(ws.point);
  ZeroMatrix(ws.pointGlobal);
}

// The observations of blocks start .. start + count - 1.
void PartialsForBlocks(BundleState& st, int32_t start, int32_t count, int32_t thread,
                       bool direct) {
  Crank& crank = st.crank;
  PartialsWorkspace& ws = st.workspaces[thread];
  // A thread's workspace is cleared only the first time it takes a chunk in the pass, so later
  // chunks on that thread keep adding to it. ComputePartials resets used before each pass.
  if (!direct && !ws.used) {
    ws.used = 1;
    ZeroWorkspace(ws);
  }
  const BundleLayout& l = crank.bundleLayout;
  for (int32_t b = start; b < start + count; ++b) {
    FrameBlockMatrices& m = st.blocks[b];
    ZeroMatrix(m.U);
    ZeroMatrix(m.W);
    ZeroMatrix(m.G);
    ZeroMatrix(m.r);
    const Tab<uint64_t>& members = l.members[b];
    for (int32_t i = 0; i < members.Count(); ++i) {
      const int32_t o = BundleLayout::MemberObject(members[i]);
      const int32_t f = BundleLayout::MemberFrame(members[i]);
      const CrankObj& obj = crank.Obj(o);
      // Inactive objects and frames without a valid camera contribute nothing.
      if (!crank.bundleProblem.objects[o].active || !obj.camValid[f]) continue;
      for (const auto& t : obj.trk) {
        // The workspace always serves as lens-column scratch. A null accumulator sends the sums
        // into matD directly.
        ObservationPartials(st, o, f, *t, ws, direct ? nullptr : &ws);
      }
    }
  }
}

class PartialsTask : public ParallelTask {
 public:
  explicit PartialsTask(BundleState& st) : st_(st) {}
  void Run(int32_t start, int32_t count, int32_t thread) override {
    PartialsForBlocks(st_, start, count, thread, false);
  }

 private:
  BundleState& st_;
};

// Adds the used workers' accumulators into matD, in worker order.
void MergeWorkspaces(BundleState& st) {
  const BundleLayout& l = st.crank.bundleLayout;
  Matrix& D = st.matD;
  for (PartialsWorkspace& ws : st.workspaces) {
    if (!ws.used) continue;
    for (int32_t i = 0; i < l.tLcol; ++i)
      for (int32_t j = 0; j < l.tLcol; ++j) D(l.colL + i, l.colL + j) += ws.globalGlobal(i, j);
    for (int32_t i = 0; i < l.tBcol; ++i) st.rhs(i) += ws.rhs(i);
    for (int32_t i = 0; i < l.colL; ++i)
      for (int32_t j = 0; j < l.tLcol; ++j) D(i, l.colL + j) += ws.pointGlobal(i, j);
  }
  for (PartialsWorkspace& ws : st.workspaces) {
    if (!ws.used) continue;
    // ws.point keeps one 3 x 3 block per point, stored as 3 rows by colL columns. Example: a = 6
    // adds ws.point(0..2, 6..8) into D(6..8, 6..8).
    for (int32_t a = 0; a < l.colL; a += 3)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) D(a + r, a + c) += ws.point(r, a + c);
  }
}

void MirrorPointGlobal(BundleState& st) {
  const BundleLayout& l = st.crank.bundleLayout;
  for (int32_t i = 0; i < l.tLcol; ++i)
    for (int32_t j = 0; j < l.colL; ++j) st.matD(l.colL + i, j) = st.matD(j, l.colL + i);
}

}  // namespace

void ComputePartials(BundleState& st) {
  const int32_t nblk = st.crank.bundleLayout.nblk;
  const int32_t workers = PoolWorkerCount();
  if (workers == 0) {
    PartialsForBlocks(st, 0, nblk, 0, true);
  } else {
    for (PartialsWorkspace& ws : st.workspaces) ws.used = 0;
    PartialsTask task(st);
    // Aims at about eight chunks per worker, with at least one block each. Example: nblk 100 and 4
    // workers give (100 + 31) / 32 = 4 blocks per chunk.
    const int32_t chunk = std::max<int32_t>(1, (nblk + 8 * workers - 1) / (8 * workers));
    ParallelFor(task, 0, nblk, chunk);
    MergeWorkspaces(st);
  }
  // Runs on both paths, since both the serial and merged sums fill only the point-by-global part
  // above the diagonal.
  MirrorPointGlobal(st);
}

}  // namespace molt
