/*
 * Builds a shot's colour transform at one frame and samples it into a .cube file. Build reads the
 * stored settings once and precomputes derived values and flags, so Apply can skip any stage left
 * at its defaults. Apply then runs levels with exposure, saturation with hue, and the curves, in
 * that order, on one colour in place. WriteLutFile calls Apply at each sample point, and only
 * Commit finishes the safe save.
 */
#include "mediaio/luts/lut_export.h"

#include <cmath>
#include <cstdio>

#include "foundation/safe_save.h"
#include "imaging/shots/shot_reads.h"
#include "mediaio/luts/color_lut.h"
#include "scene/shot_attr_numbers.h"

namespace molt {

ColorXform ColorXform::Build(SceneStore& store, int32_t shot, int32_t frame) {
  ShotReads reads(store, shot);
  ColorXform x;
  double levels[3];
  reads.Levels(frame, levels);
  x.low = levels[0], x.mid = levels[1], x.high = levels[2];
  x.sat = reads.Channel1(SHOT_PRECOLOR, frame, 1);
  x.hue = reads.Channel1(SHOT_PREHUE, frame, 0) * M_PI / 180;
  x.exposure = reads.Channel1(SHOT_PREEXPOSE, frame, 0);
  x.curves = KurveSplines::OfShot(store, shot, frame);
  x.levelsClamp = x.low != 0 || x.mid != 0.5 || x.high != 1;
  x.levelsActive = x.levelsClamp || x.exposure != 0;
  x.satActive = x.sat != 1 || x.hue != 0;
  x.curvesActive = x.curves.flags() != 0;
  // Exposure counts in half stops: exposure 2 gives gain 2.
  x.gain = static_cast<float>(std::pow(2.0, 0.5 * x.exposure));
  x.midPos = (x.mid - x.low) / (x.high - x.low);
  // Chosen so that midPos raised to gamma is 0.5: with low 0, mid 0.25 and high 1, midPos 0.25
  // gives gamma 0.5.
  x.gamma = std::log(0.5) / std::log(x.midPos);
  x.scale = 1 / (x.high - x.low);
  x.cosHue = std::cos(x.hue);
  x.sinHue = std::sin(x.hue);
  return x;
}

namespace {

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void ColorXform::Apply(double* r, double* g, double* b) const {
  double* rgb[3] = {r, g, b};
  if (levelsActive) {
    for (double* v : rgb) {
      double t = (*v - low) * scale;
      if (t <= 0) {
        t = 0;
      } else if (gamma != 1) {
        t = std::pow(t, gamma);
      }
      t *= gain;
      // Exposure alone may push values above 1; the clamp applies only when the levels differ from
      // 0, 0.5, 1.
      if (levelsClamp && t > 1) t = 1;
      *v = t;
    }
  }
  if (satActive) {
    double y = 0.299 * *r + 0.587 * *g + 0.114 * *b;
    double cb = 0.564 * (*b - y), cr = 0.713 * (*r - y);
    double cb2 = sat * (cb * cosHue - cr * sinHue);
    double cr2 = sat * (cb * sinHue + cr * cosHue);
    double sum = cb2 * cb2 + cr2 * cr2;
    // Chroma whose squared length exceeds 0.5 is scaled to length 1, then each part is clamped to
    // -0.5..0.5.
    if (sum > 0.5) {
      double root = std::sqrt(sum);
      cb2 /= root, cr2 /= root;
    }
    cb2 = Clamp(cb2, -0.5, 0.5), cr2 = Clamp(cr2, -0.5, 0.5);
    *r = Clamp(y + 1.403 * cr2, 0, 1);
    *g = Clamp(y - 0.344 * cb2 - 0.714 * cr2, 0, 1);
    *b = Clamp(y + 1.773 * cb2, 0, 1);
  }
  if (curvesActive) {
    for (int32_t c = kKurveR; c <= kKurveB; ++c)
      if (curves.Enabled(c)) *rgb[c - 1] = curves.At(c, *rgb[c - 1]);
    curves.MapLumaSat<double>(r, g, b);
    for (double* v : rgb) *v = Clamp(*v, curves.quad()[1], curves.quad()[3]);
  }
}

bool WriteLutFile(SceneStore& store, int32_t shot, int32_t frame, int32_t size, const char* path) {
  if (size < 2 || size > kMaxLutGridSide) return false;
  const ColorXform x = ColorXform::Build(store, shot, frame);
  SafeSave save;
  if (!save.Begin(path)) return false;
  std::FILE* out = save.Stream();
  if (!out) return false;
  if (x.MixesChannels()) {
    std::fprintf(out, "LUT_3D_SIZE %d\n", size);
    // Blue is outermost and red innermost, so rows come out red fastest, the order the .cube
    // reader fills the grid.
    for (int32_t b = 0; b < size; ++b)
      for (int32_t g = 0; g < size; ++g)
        for (int32_t r = 0; r < size; ++r) {
          double v[3] = {double(r) / (size - 1), double(g) / (size - 1), double(b) / (size - 1)};
          x.Apply(&v[0], &v[1], &v[2]);
          std::fprintf(out, "%.5f %.5f %.5f\n", v[0], v[1], v[2]);
        }
  } else {
    // Without channel mixing a 1-D ramp is enough; size 33 gives 264 entries, with the same input
    // on all three channels.
    const int32_t m = 8 * size;
    std::fprintf(out, "LUT_1D_SIZE %d\n", m);
    for (int32_t i = 0; i < m; ++i) {
      double v[3] = {double(i) / (m - 1), double(i) / (m - 1), double(i) / (m - 1)};
      x.Apply(&v[0], &v[1], &v[2]);
      std::fprintf(out, "%.5f %.5f %.5f\n", v[0], v[1], v[2]);
    }
  }
  return save.Commit();
}

}  // namespace molt
