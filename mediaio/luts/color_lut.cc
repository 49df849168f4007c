/*
 * Builds and applies colour tables made of optional per-channel curves and an optional 3-D grid.
 * MakeLutCurve copies a curve's points and pre-samples it at all 65536 16-bit inputs, while Eval
 * keeps the exact piecewise-linear form. A reader calls Allocate3D, then AddEntry once per grid
 * entry in file order, filling a 16-bit grid and a float grid side by side. Apply16 passes the
 * curve samples and grid to a blend kernel chosen once by a CPU probe; ApplyFloat evaluates curves
 * exactly and blends the float grid trilinearly. The Release that drops the last reference deletes
 * the table.
 */
#include "mediaio/luts/color_lut.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/cpu_features.h"
#include "mediaio/luts/lut_blend16.h"

namespace molt {

LutCurve::~LutCurve() {
  delete[] x;
  delete[] y;
  delete[] samples;
}

// A binary search keeps x[lo] < at < x[hi] until the two are adjacent, then interpolates. For x
// {0, 0.5, 1}, y {0, 0.8, 1} and at 0.25, mid 1 has x 0.5 > 0.25, so hi becomes 1 and the result
// is 0 + 0.8 * 0.25 / 0.5 = 0.4.
double LutCurve::Eval(double at) const {
  if (!MOLT_CHECK(n >= 2)) return at;
  if (at <= x[0]) return y[0];
  if (at >= x[n - 1]) return y[n - 1];
  int32_t lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    int32_t mid = (lo + hi) / 2;
    if (x[mid] == at) return y[mid];
    (x[mid] < at ? lo : hi) = mid;
  }
  double span = x[hi] - x[lo];
  // Equal neighbouring positions (a step) give zero span, and the upper point's value is taken
  // instead of dividing by zero.
  if (span <= 0) return y[hi];
  return y[lo] + (y[hi] - y[lo]) * (at - x[lo]) / span;
}

namespace {

bool IsIdentity(const Tab<double>& x, const Tab<double>& y) {
  int32_t n = x.Count();
  // Two points are the identity only when they are exactly (0,0) and (1,1). The caller has already
  // checked n >= 2, so x[n - 1] is in range.
  if (n == 2) return x[0] == 0 && x[1] == 1 && y[0] == 0 && y[1] == 1;
  if (x[0] != 0 || y[0] != 0 || x[n - 1] != 1 || y[n - 1] != 1) return false;
  for (int32_t m = 0; m < n; ++m)
    if (!(std::fabs(x[m] - y[m]) <= 7.62939453125e-6)) return false;
  return true;
}

uint16_t Sample(double v) {
  // rint rounds to nearest with ties to even in the default mode: 0.5 * 65535 = 32767.5 gives
  // 32768. Values above 1 clamp to 65535.
  double s = std::rint(v * 65535.0);
  if (!(s >= 0)) return 0;  // NaN too
  return s > 65535 ? 65535 : static_cast<uint16_t>(s);
}

}  // namespace

LutCurve* MakeLutCurve(const Tab<double>& x, const Tab<double>& y) {
  int32_t n = x.Count();
  // The order matters: IsIdentity is reached only once both lists hold the same n >= 2 points.
  if (n != y.Count() || n < 2 || IsIdentity(x, y)) return nullptr;
  auto* c = new LutCurve;
  c->n = n;
  c->x = new double[n];
  c->y = new double[n];
  std::memcpy(c->x, x.Data(), sizeof(double) * n);
  std::memcpy(c->y, y.Data(), sizeof(double) * n);
  c->samples = new uint16_t[65536]();
  int32_t lowest = 65536, highest = -1;
  // Each segment, clipped to 0..1, writes the 16-bit entries from its start to its end; a later
  // segment overwrites the end entry it shares with the one before.
  for (int32_t m = 1; m < n; ++m) {
    double x0 = x[m - 1], y0 = y[m - 1], x1 = x[m], y1 = y[m];
    // NaN positions fail both tests below and would index nothing sensible: skip them.
    if (!(x1 >= 0) || !(x0 <= 1)) continue;
    double slope = (x1 != x0) ? (y1 - y0) / (x1 - x0) : 0;
    // Clipping moves an out-of-range end point along the segment's line. For (-0.5, 0) to (0.5,
    // 1), the slope is 1, so the start becomes (0, 0.5), and entries 0 to rint(0.5 * 65535) =
    // 32768 are filled.
    if (x0 < 0) { y0 = y0 + slope * (0 - x0); x0 = 0; }
    if (x1 > 1) { y1 = y0 + slope * (1 - x0); x1 = 1; }
    int32_t s = static_cast<int32_t>(std::rint(x0 * 65535));
    int32_t e = static_cast<int32_t>(std::rint(x1 * 65535));
    if (e < s) continue;  // descending positions fill nothing
    // A segment shorter than half a step fills a single entry.
    if (e == s) {
      c->samples[s] = Sample(y0);
    } else {
      for (int32_t h = 0; h <= e - s; ++h)
        c->samples[s + h] = Sample(y0 + (y1 - y0) * h / (e - s));
    }
    if (s < lowest) lowest = s;
    if (e > highest) highest = e;
  }
  // No segment reached 0..1, so no entry was written and the curve is refused.
  if (lowest > highest) {
    delete c;
    return nullptr;
  }
  // Inputs below the first covered entry take its value, and inputs above the last take the last
  // one's, giving the flat ends Eval has.
  for (int32_t i = 0; i < lowest; ++i) c->samples[i] = c->samples[lowest];
  for (int32_t i = highest + 1; i < 65536; ++i) c->samples[i] = c->samples[highest];
  return c;
}

ColorLut::~ColorLut() {
  std::free(grid16);
  std::free(gridF);
  for (LutCurve* c : curve) delete c;
}

void ColorLut::Release(ColorLut* table) {
  // fetch_sub returns the count before the decrement, so 1 or less means this was the last
  // reference; acq_rel makes other threads' earlier writes visible before the delete.
  if (table && table->refs_.fetch_sub(1, std::memory_order_acq_rel) <= 1) delete table;
}

bool ColorLut::Allocate3D(int32_t r, int32_t g, int32_t b) {
  if (r < 2 || g < 2 || b < 2 || r > kMaxLutGridSide || g > kMaxLutGridSide ||
      b > kMaxLutGridSide)
    return false;
  // Computed in 64 bits: 1024^3 is within the side limit but exceeds 2^25 entries, so the product
  // is checked as well.
  int64_t entries = int64_t{r} * g * b;
  if (entries > kMaxLutGridEntries) return false;
  // Any earlier grid is freed first, so a second Allocate3D replaces it.
  std::free(grid16);
  std::free(gridF);
  grid16 = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(entries) * 4, sizeof(uint16_t)));
  gridF = static_cast<float*>(std::calloc(static_cast<size_t>(entries) * 3, sizeof(float)));
  // Both grids or neither: a half allocation is undone, and the sizes and cursor keep their
  // earlier values.
  if (!grid16 || !gridF) {
    std::free(grid16);
    std::free(gridF);
    grid16 = nullptr;
    gridF = nullptr;
    return false;
  }
  sizeR = r, sizeG = g, sizeB = b;
  lastR = r - 1, lastG = g - 1, lastB = b - 1;
  cursorR = cursorG = cursorB = 0;
  return true;
}

void ColorLut::AddEntry(float r, float g, float b) {
  // Without Allocate3D, no entry is stored or counted.
  if (!grid16) return;
  int64_t at = Index(cursorR, cursorG, cursorB);
  float* f = gridF + at * 3;
  f[0] = r, f[1] = g, f[2] = b;
  uint16_t* w = grid16 + at * 4;
  w[0] = Sample(r), w[1] = Sample(g), w[2] = Sample(b), w[3] = 0;
  // The counters wrap in turn; the first counter of the order moves fastest.
  int32_t* counters[3] = {&cursorR, &cursorG, &cursorB};
  int32_t sizes[3] = {sizeR, sizeG, sizeB};
  if (order == 1) {
    std::swap(counters[0], counters[2]);
    std::swap(sizes[0], sizes[2]);
  }
  // The counters carry like an odometer: the fastest one steps, and on reaching its size it resets
  // to 0 and carries to the next. With sizes 2x2x2 and order 0, (1,0,0) is followed by (0,1,0),
  // and after the last entry all three wrap to 0.
  for (int32_t axis = 0; axis < 3; ++axis) {
    if (++*counters[axis] < sizes[axis]) break;
    *counters[axis] = 0;
  }
}

void ColorLut::Apply16(const uint16_t* src, uint16_t* dst, int32_t count) const {
  LutGrid16 lut;
  for (int c = 0; c < 3; ++c) lut.samples[c] = curve[c] ? curve[c]->samples : nullptr;
  if (!grid16) {
    // Curves only: each colour word indexes its curve's samples or passes through, and dst[3] is
    // never written.
    for (int32_t p = 0; p < count; ++p, src += 4, dst += 4)
      for (int c = 0; c < 3; ++c) dst[c] = lut.samples[c] ? lut.samples[c][src[c]] : src[c];
    return;
  }
  lut.grid = grid16;
  // Strides are in uint16 words, four per entry, matching Index(i, j, k) * 4.
  lut.strideR = sizeG * sizeB * 4;
  lut.strideG = sizeB * 4;
  lut.lastR = static_cast<uint32_t>(lastR);
  lut.lastG = static_cast<uint32_t>(lastG);
  lut.lastB = static_cast<uint32_t>(lastB);
  // Probed once, on the first call; a function-local static is initialised only once even with
  // several threads.
  static const bool avx2 = (ProbeCpuFeatures() & kCpuAvx2) != 0;
  if (avx2) BlendLut16Avx2(lut, src, dst, count);
  else BlendLut16Scalar(lut, src, dst, count);
}

namespace {

// One axis of the float blend: clamped, lower index, fraction and upper index (itself at 1).
inline void SplitF(double v, int32_t last, int32_t* lo, int32_t* hi, double* t) {
  if (!(v > 0)) v = 0;  // NaN too
  if (v > 1) v = 1;
  // For v 0.3 and last 16, p is 4.8, lo 4, hi 5 and t 0.8. For v 1, p equals last, so both indices
  // are last and index last + 1 is never read.
  double p = v * last;
  int32_t i = static_cast<int32_t>(p);
  if (i >= last) {
    *lo = *hi = last;
    *t = 0;
    return;
  }
  *lo = i;
  *hi = i + 1;
  *t = p - i;
}

}  // namespace

void ColorLut::ApplyFloat(const float* src, float* dst, int32_t count) const {
  for (int32_t p = 0; p < count; ++p, src += 3, dst += 3) {
    double v[3] = {src[0], src[1], src[2]};
    for (int c = 0; c < 3; ++c)
      if (curve[c]) v[c] = curve[c]->Eval(v[c]);
    // Without a grid, the curve results pass through unclamped; the grid path below clamps each to
    // 0..1 in SplitF.
    if (!gridF) {
      dst[0] = static_cast<float>(v[0]);
      dst[1] = static_cast<float>(v[1]);
      dst[2] = static_cast<float>(v[2]);
      continue;
    }
    int32_t r0, r1, g0, g1, b0, b1;
    double tr, tg, tb;
    SplitF(v[0], lastR, &r0, &r1, &tr);
    SplitF(v[1], lastG, &g0, &g1, &tg);
    SplitF(v[2], lastB, &b0, &b1, &tb);
    double out[3] = {0, 0, 0};
    // Trilinear blend: bits 0, 1 and 2 of corner pick the upper red, green and blue index, and the
    // weights of the eight corners sum to 1.
    for (int corner = 0; corner < 8; ++corner) {
      int32_t i = (corner & 1) ? r1 : r0, j = (corner & 2) ? g1 : g0, k = (corner & 4) ? b1 : b0;
      double w = ((corner & 1) ? tr : 1 - tr) * ((corner & 2) ? tg : 1 - tg) *
                 ((corner & 4) ? tb : 1 - tb);
      if (w == 0) continue;
      const float* e = gridF + Index(i, j, k) * 3;
      for (int c = 0; c < 3; ++c) out[c] += w * e[c];
    }
    dst[0] = static_cast<float>(out[0]);
    dst[1] = static_cast<float>(out[1]);
    dst[2] = static_cast<float>(out[2]);
  }
}

}  // namespace molt
