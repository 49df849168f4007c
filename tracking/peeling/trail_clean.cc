/*
 * Cleans one linked trail before it may become a peel candidate. A spiking first point is cut off,
 * a last point that spikes or runs towards the edge is dropped, lone displaced points are pulled
 * back between their neighbours, and the trail is cut at each jump. The tests read steps, each
 * point's move less the average velocity of its frame. ChangeBlip mirrors each edit into the
 * store's blips, and Cut unlinks both sides and records the first dropped blip in remainders_.
 */
#include "tracking/peeling/trail_clean.h"

#include <algorithm>
#include <cmath>

#include "tracking/blips/blip_axs.h"
#include "scene/document/scene_document.h"
#include "tracking/linking/frame_blips.h"

namespace molt {
namespace {

// Both differences of one sign, as magnitudes; false when their signs differ.
bool SameSign(double* d1, double* d2) {
  // Both negative become magnitudes; a zero on either side fails both branches.
  if (*d1 < 0 && *d2 < 0) {
    *d1 = -*d1;
    *d2 = -*d2;
    return true;
  }
  return *d1 > 0 && *d2 > 0;
}

// A step that stands out from both neighbours by at least t, pointing away from zero.
bool JumpTest(double p, double c, double q, double t) {
  double e1 = c - q, e2 = c - p;
  if (e1 < 0 && e2 < 0) {
    e1 = -e1;
    e2 = -e2;
    // c flips too, so c >= 0 refuses a step that stands out only by moving towards zero: 0.1,
    // 0.05, 0.1 fails.
    c = -c;
  } else if (!(e1 > 0 && e2 > 0)) {
    return false;
  }
  return c >= 0 && std::min(e1, e2) >= t;
}

}  // namespace

bool SpikeTest(double a, double b, double c, double t) {
  // For 0.001, 0.002, 0.03 and t = 0.015: m = 0.028 and |a - b| = 0.001 <= 0.014, so it is a
  // spike.
  double d1 = c - b, d2 = c - a;
  if (!SameSign(&d1, &d2)) return false;
  const double m = std::min(d1, d2);
  return m >= t && std::fabs(a - b) <= m / 2;
}

bool EdgeRunTest(double s0, double s1, double s2, double s3, double p, double t) {
  if (s1 < 0) {
    s0 = -s0;
    s1 = -s1;
    s2 = -s2;
    s3 = -s3;
    p = -p;
  }
  if (!(s1 > s0 && s1 > s2 && s2 > s3 && s3 > 0)) return false;
  if (!(p >= PeelContext::kEdgeDistance && s1 - s3 >= t)) return false;
  // Steps 0.03, 0.02, 0.01 give 0.5; 0.03, 0.029, 0.01 give 0.95 and are refused.
  const double ratio = (s2 - s3) / (s1 - s3);
  if (!(ratio >= 0.25 && ratio <= 0.75)) return false;
  return s1 - s0 >= std::min(s1 - s2, s2 - s3) / 2;
}

bool DoubleSpikeTest(double s0, double s1, double s2, double s3, double t) {
  // s1 and s2 lead into and out of one point, so a displaced point makes d1 and d2 share a sign.
  double d1 = s1 - s0, d2 = s3 - s2;
  if (!SameSign(&d1, &d2)) return false;
  const double m = std::min(d1, d2);
  return m >= t && std::fabs(s0 - s3) <= m / 2 && std::fabs(d1 - d2) <= m / 2;
}

bool TrailCleaner::Step(const std::vector<TrailPoint>& t, int32_t i, float* sx, float* sy) const {
  // Out of range the outputs are untouched; EndSpike and EndEdgeRun zero theirs, so a missing step
  // reads as 0.
  if (i < 1 || i >= static_cast<int32_t>(t.size())) return false;
  const Point v = ctx_.AverageVelocity(t[i].frame);
  *sx = (t[i].x - t[i - 1].x) - static_cast<float>(v.x);
  *sy = (t[i].y - t[i - 1].y) - static_cast<float>(v.y);
  return true;
}

bool TrailCleaner::EndSpike(const std::vector<TrailPoint>& t, int32_t i, int32_t d) const {
  float x[3] = {}, y[3] = {};
  // x[2] is the step at i; from the end (i = n - 1, d = -1) the last step is tested against the
  // two before it.
  for (int32_t k = 0; k < 3; ++k) Step(t, i + (2 - k) * d, &x[k], &y[k]);
  return SpikeTest(x[0], x[1], x[2], PeelContext::kSpike) ||
         SpikeTest(y[0], y[1], y[2], PeelContext::kSpike);
}

bool TrailCleaner::EndEdgeRun(const std::vector<TrailPoint>& t, int32_t i, int32_t d) const {
  float x[4] = {}, y[4] = {};
  for (int32_t k = 0; k < 4; ++k) Step(t, i + k * d, &x[k], &y[k]);
  const TrailPoint& p = t[i + d];
  return EdgeRunTest(x[0], x[1], x[2], x[3], p.x, PeelContext::kSpike) ||
         EdgeRunTest(y[0], y[1], y[2], y[3], p.y, PeelContext::kSpike);
}

template <typename F>
void TrailCleaner::ChangeBlip(int32_t frame, int32_t blip, F change) {
  SceneDocument& doc = ctx_.doc();
  const BlipSpan blips = ReadFrameBlips(doc, ctx_.shot(), frame);
  if (!blips.Has(blip)) return;
  if (doc.SuppressCount() > 0) {
    change(&blips.data[blip]);
    return;
  }
  Blip b = blips[blip];
  change(&b);
  BlipAxs(doc).SetBlip(ctx_.shot(), frame, blip, b);
}

void TrailCleaner::Cut(std::vector<TrailPoint>* t, int32_t k) {
  const int32_t n = static_cast<int32_t>(t->size());
  for (int32_t i = std::min(k, n) - 1; i >= 0; --i)
    if ((*t)[i].blip >= 0) {
      ChangeBlip((*t)[i].frame, (*t)[i].blip, [](Blip* b) { b->following = -1; });
      break;
    }
  // The first blip from k on loses its backward link and is kept in remainders_ as (frame, blip).
  for (int32_t i = std::max(k, 0); i < n; ++i)
    if ((*t)[i].blip >= 0) {
      ChangeBlip((*t)[i].frame, (*t)[i].blip, [](Blip* b) { b->previous = -1; });
      remainders_.emplace_back((*t)[i].frame, (*t)[i].blip);
      break;
    }
  if (k < n) t->resize(std::max(k, 0));
}

double TrailCleaner::Jitter(const std::vector<TrailPoint>& t) const {
  const int32_t n = static_cast<int32_t>(t.size());
  const std::vector<double>& w = ctx_.smoothing();
  const int32_t length = static_cast<int32_t>(w.size());
  if (n < 3 || length == 0) return 0;  // no smoothing width: nothing to measure against
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    float sx = 0, sy = 0;
    double total = 0;
    // The window shrinks at the nearer end, so the end points add nothing; m = 0 counts the point
    // twice, undone by the 0.5 below.
    for (int32_t m = 0; i - m >= 0 && i + m < n && m < length; ++m) {
      sx += static_cast<float>(w[m] * (t[i - m].x + t[i + m].x));
      sy += static_cast<float>(w[m] * (t[i - m].y + t[i + m].y));
      total += w[m];
    }
    const double rx = sx * 0.5 / total - t[i].x;
    const double ry = (sy * 0.5 / total - t[i].y) * ctx_.vertical_scale();
    sum += rx * rx + ry * ry;
  }
  return std::sqrt(sum / (n - 1));
}

void TrailCleaner::Process(std::vector<TrailPoint>* t,
                           std::vector<std::unique_ptr<PeelCandidate>>* out) {
  std::vector<TrailPoint>& p = *t;
  int32_t n = static_cast<int32_t>(p.size());
  if (n < ctx_.min_length()) return;
  float x[4] = {}, y[4] = {};
  if (n >= 4) {
    // Steps 3, 2 and 1: the first step is tested against the next two.
    for (int32_t k = 0; k < 3; ++k) Step(p, 3 - k, &x[k], &y[k]);
    if (SpikeTest(x[0], x[1], x[2], PeelContext::kSpike) ||
        SpikeTest(y[0], y[1], y[2], PeelContext::kSpike)) {
      // Only the first point stays, and no candidate is made from it.
      Cut(t, 1);
      return;
    }
    if (EndSpike(p, n - 1, -1) || (n >= 5 && EndEdgeRun(p, n - 1, -1))) {
      Cut(t, n - 1);
      n = n - 1;
    }
  }
  for (int32_t i = 2; i <= n - 3; ++i) {
    for (int32_t k = 0; k < 4; ++k) Step(p, i - 1 + k, &x[k], &y[k]);
    if (!DoubleSpikeTest(x[0], x[1], x[2], x[3], PeelContext::kDoubleSpike) &&
        !DoubleSpikeTest(y[0], y[1], y[2], y[3], PeelContext::kDoubleSpike))
      continue;
    // Later windows in this loop already see the moved point.
    const float mx = (p[i - 1].x + p[i + 1].x) * 0.5f, my = (p[i - 1].y + p[i + 1].y) * 0.5f;
    p[i].x = mx;
    p[i].y = my;
    if (p[i].blip >= 0)
      ChangeBlip(p[i].frame, p[i].blip, [&](Blip* b) {
        b->u = mx;
        b->v = my;
      });
  }
  // Running from the end lets each cut leave the earlier indexes unchanged.
  for (int32_t j = n - 2; j >= 2;) {
    for (int32_t k = 0; k < 3; ++k) Step(p, j - 1 + k, &x[k], &y[k]);
    if (JumpTest(x[0], x[1], x[2], PeelContext::kSpike) ||
        JumpTest(y[0], y[1], y[2], PeelContext::kSpike)) {
      Cut(t, j);
      // The test at j - 1 would need step j, which the cut removed.
      j -= 2;
    } else {
      j -= 1;
    }
  }
  n = static_cast<int32_t>(p.size());
  if (n < ctx_.min_length() || n == 0) return;
  auto c = std::make_unique<PeelCandidate>();
  c->first_blip = p[0].blip;
  c->first_frame = p[0].frame;
  c->last_frame = p[n - 1].frame;
  // One point per frame is what the selection's tables assume.
  if (c->last_frame - c->first_frame + 1 != n) return;
  c->cells.resize(n);
  for (int32_t i = 0; i < n; ++i) c->cells[i] = static_cast<int8_t>(PeelCellOf(p[i].x, p[i].y));
  c->jitter = static_cast<float>(Jitter(p));
  out->push_back(std::move(c));
}

}  // namespace molt
