/*
 * Sizes and fills the adjustment's working storage for the crank's current layout. Allocate must
 * follow the layout build. MakePartiaLenses and DropPartiaLenses bracket one pass, giving each
 * lens its distortion partials for that pass.
 */
#include "solver/bundle/bundle_state.h"

#include <algorithm>

#include "foundation/thread_pool.h"
#include "solver/crank/crank.h"

namespace molt {

void BundleState::Allocate() {
  const BundleLayout& l = crank.bundleLayout;
  blocks.resize(l.nblk);
  for (int32_t b = 0; b < l.nblk; ++b) {
    BlockShape s[7];
    BlockMatrixShapes(l, b, s);
    FrameBlockMatrices& m = blocks[b];
    Matrix* mats[7] = {&m.U, &m.Uinv, &m.W, &m.T, &m.G, &m.r, &m.x};
    // The shapes from BlockMatrixShapes come in the same order as mats: U, Uinv, W, T, G, r, x.
    for (int k = 0; k < 7; ++k) mats[k]->Resize(s[k].rows, s[k].cols);
  }
  matD.Resize(l.tBcol, l.tBcol);
  rhs.Resize(l.tBcol, 1);
  y.Resize(l.tBcol, 1);
  // With no pool workers there is still one slot, index 0.
  const int32_t slots = std::max<int32_t>(1, PoolWorkerCount());
  workspaces.resize(slots);
  reduce.resize(slots);
  for (PartialsWorkspace& w : workspaces) {
    w.globalGlobal.ResizeGrowOnly(l.tLcol, l.tLcol);
    w.rhs.ResizeGrowOnly(l.tBcol, 1);
    w.point.ResizeGrowOnly(3, l.colL);
    w.pointGlobal.ResizeGrowOnly(l.colL, l.tLcol);
  }
  // Every one of the choNBlk x choNBlk pattern entries starts at 128.
  pattern.assign(static_cast<size_t>(l.choNBlk) * l.choNBlk, 128);
  lensColumns.clear();
  for (const LayoutLens& ll : crank.bundleProblem.lenses) lensColumns.push_back(LensColumnsOf(ll));
  partia.clear();
  partia.resize(crank.lensCount);
}

void BundleState::MakePartiaLenses() {
  partia.resize(crank.lensCount);
  for (int32_t i = 0; i < crank.lensCount; ++i) {
    const CrankLens& lens = *crank.lenses[i];
    partia[i].reset();
    // The other kinds and 360-degree shots go through the lens evaluator.
    if (lens.isVR || lens.lens.kind != LENSTYPE_PERSP) continue;
    partia[i] = MakePartiaLens(lens, lensColumns[i]);
  }
}

void BundleState::DropPartiaLenses() {
  for (auto& p : partia) p.reset();
}

}  // namespace molt
