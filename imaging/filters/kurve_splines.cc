/*
 * Builds per-channel curve splines from knot arrays, either those a request carries or a shot's
 * knots read at one frame, and evaluates them. Both builders keep only the low five flag bits. For
 * each enabled channel they pass the first min(xs, ys) knots to SetChannel, which copies them and
 * fills second_ through CubicSplineSetupPieces for At to use.
 */
#include "imaging/filters/kurve_splines.h"

#include "imaging/shots/shot_reads.h"
#include "scene/shot_attr_numbers.h"
#include "solver/cubic_spline.h"
#include "solver/natural_spline.h"

namespace molt {

KurveSplines::KurveSplines(int32_t flags, const double quad[4], const Tab<double> (&xs)[5],
                           const Tab<double> (&ys)[5])
    : flags_(flags & 0x1F) {
  for (int i = 0; i < 4; ++i) quad_[i] = quad[i];
  for (int32_t c = 0; c < 5; ++c) {
    if (!Enabled(c)) continue;
    // Unpaired trailing knots are dropped: 4 x values and 3 y values give 3 knots.
    int32_t n = xs[c].Count() < ys[c].Count() ? xs[c].Count() : ys[c].Count();
    SetChannel(c, xs[c].Data(), ys[c].Data(), n);
  }
}

KurveSplines KurveSplines::OfShot(SceneStore& store, int32_t shot, int32_t frame) {
  ShotReads reads(store, shot);
  KurveSplines k;
  k.flags_ = reads.Int(kShotCurveEnableAttr) & 0x1F;
  reads.ColorQuad(k.quad_);
  for (int32_t c = 0; c < 5; ++c) {
    if (!k.Enabled(c)) continue;
    Tab<double> xs, ys;
    reads.CurveKnots(c, frame, &xs, &ys);
    k.SetChannel(c, xs.Data(), ys.Data(), xs.Count() < ys.Count() ? xs.Count() : ys.Count());
  }
  return k;
}

void KurveSplines::SetChannel(int32_t c, const double* x, const double* y, int32_t n) {
  x_[c].assign(x, x + n);
  y_[c].assign(y, y + n);
  // With n == 0 all three vectors end up empty, so At returns 0 for this channel.
  second_[c].assign(n, 0.0);
  if (n > 0) CubicSplineSetupPieces(x_[c].data(), y_[c].data(), n, second_[c].data());
}

double KurveSplines::At(int32_t c, double v) const {
  int32_t n = KnotCount(c);
  if (n == 0) return 0;
  if (v != v) return y_[c][0];  // a NaN pixel: the spline's search has no interval for it
  return CubicSplineAt(x_[c].data(), y_[c].data(), second_[c].data(), n, v);
}

}  // namespace molt
