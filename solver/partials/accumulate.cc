/*
 * Adds one observation's two residual rows into the Gauss-Newton normal equations, as J^T J and
 * J^T r, one Jacobian part at a time. Each ObsPart holds a 2 x n Jacobian stored row after row,
 * plus the column where it starts. Frame-block parts go into that block's U, W, G and r. Point and
 * global terms go either into the workspace, with global columns shifted down by colL, or straight
 * into matD and st.rhs at absolute columns.
 */
#include "solver/partials/accumulate.h"

#include "solver/bundle/bundle_state.h"
#include "solver/crank/crank.h"

namespace molt {
namespace {

// dst(at_r + i, at_c + j) += sum over the two rows of A(k, i) * B(k, j).
void AddAtB(double* dst, int64_t stride, const ObsPart& A, const ObsPart& B, int64_t row0,
            int64_t col0) {
  // Row i of the result comes from column i of A, so a column whose two entries are both zero adds
  // nothing and is skipped. For example, with stride 10, row0 2, col0 4 and i = 1, writing starts
  // at offset 34.
  for (int32_t i = 0; i < A.n; ++i) {
    const double a0 = A.J[i], a1 = A.J[A.n + i];
    if (a0 == 0 && a1 == 0) continue;
    double* d = dst + (row0 + i) * stride + col0;
    for (int32_t j = 0; j < B.n; ++j) d[j] += a0 * B.J[j] + a1 * B.J[B.n + j];
  }
}

void AddAtr(double* dst, const ObsPart& A, const double r[2], int64_t row0) {
  for (int32_t i = 0; i < A.n; ++i) dst[row0 + i] += A.J[i] * r[0] + A.J[A.n + i] * r[1];
}

}  // namespace

void AccumulateObservation(BundleState& st, const Observation& o, PartialsWorkspace* ws) {
  const BundleLayout& l = st.crank.bundleLayout;
  const ObsPart P{o.point, 3, o.pointColumn};
  if (o.block >= 0) {
    FrameBlockMatrices& b = st.blocks[o.block];
    const int32_t first = l.colBfirst[o.block];
    for (int32_t i = 0; i < o.blockPartCount; ++i) {
      const ObsPart& Ji = o.blockParts[i];
      AddAtB(b.U.data, b.U.n, Ji, Ji, Ji.at, Ji.at);
      // Each pair of distinct parts is added in both orders, so U gets both off-diagonal blocks
      // and stays a full symmetric matrix.
      for (int32_t k = i + 1; k < o.blockPartCount; ++k) {
        const ObsPart& Jk = o.blockParts[k];
        AddAtB(b.U.data, b.U.n, Ji, Jk, Ji.at, Jk.at);
        AddAtB(b.U.data, b.U.n, Jk, Ji, Jk.at, Ji.at);
      }
      // W's columns are local to the block: the point's column minus the block's first column.
      AddAtB(b.W.data, b.W.n, Ji, P, Ji.at, o.pointColumn - first);
      for (int32_t k = 0; k < o.globalPartCount; ++k) {
        const ObsPart& Gk = o.globalParts[k];
        // Global columns in G are offset by colL.
        AddAtB(b.G.data, b.G.n, Ji, Gk, Ji.at, Gk.at - l.colL);
      }
      AddAtr(b.r.data, Ji, o.r, Ji.at);
    }
  }
  const int32_t a = o.pointColumn;
  if (ws) {
    // The point's 3x3 block lives in its own three columns of the 3 x colL accumulator.
    AddAtB(ws->point.data, ws->point.n, P, P, 0, a);
    for (int32_t k = 0; k < o.globalPartCount; ++k) {
      const ObsPart& Gk = o.globalParts[k];
      AddAtB(ws->pointGlobal.data, ws->pointGlobal.n, P, Gk, a, Gk.at - l.colL);
    }
    AddAtr(ws->rhs.data, P, o.r, a);
    for (int32_t k = 0; k < o.globalPartCount; ++k) {
      const ObsPart& Gk = o.globalParts[k];
      double* gg = ws->globalGlobal.data;
      const int64_t n = ws->globalGlobal.n;
      AddAtB(gg, n, Gk, Gk, Gk.at - l.colL, Gk.at - l.colL);
      for (int32_t m = k + 1; m < o.globalPartCount; ++m) {
        const ObsPart& Gm = o.globalParts[m];
        AddAtB(gg, n, Gk, Gm, Gk.at - l.colL, Gm.at - l.colL);
        AddAtB(gg, n, Gm, Gk, Gm.at - l.colL, Gk.at - l.colL);
      }
      AddAtr(ws->rhs.data, Gk, o.r, Gk.at);
    }
    // With a workspace, matD and st.rhs are left untouched.
    return;
  }
  double* D = st.matD.data;
  const int64_t n = st.matD.n;
  AddAtB(D, n, P, P, a, a);
  // Without a workspace the same terms go into matD at absolute columns, with no colL shift.
  for (int32_t k = 0; k < o.globalPartCount; ++k) AddAtB(D, n, P, o.globalParts[k], a, o.globalParts[k].at);
  AddAtr(st.rhs.data, P, o.r, a);
  for (int32_t k = 0; k < o.globalPartCount; ++k) {
    const ObsPart& Gk = o.globalParts[k];
    AddAtB(D, n, Gk, Gk, Gk.at, Gk.at);
    for (int32_t m = k + 1; m < o.globalPartCount; ++m) {
      const ObsPart& Gm = o.globalParts[m];
      AddAtB(D, n, Gk, Gm, Gk.at, Gm.at);
      AddAtB(D, n, Gm, Gk, Gm.at, Gk.at);
    }
    AddAtr(st.rhs.data, Gk, o.r, Gk.at);
  }
}

}  // namespace molt
