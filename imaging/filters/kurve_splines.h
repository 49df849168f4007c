// The colour curves of a shot at one frame as splines ready to evaluate: for each enabled
// channel (0 Y, 1 R, 2 G, 3 B, 4 S) its knots and their second derivatives, each run of knots
// between repeated x values a natural spline of its own (so a corner point bends the curve).
// The luminance and saturation mapping is shared by the frame path, the curve editor's cube
// export and the preprocessor's LUT export.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/tab.h"

namespace molt {

class SceneStore;

enum KurveChannel : int32_t { kKurveY = 0, kKurveR = 1, kKurveG = 2, kKurveB = 3, kKurveS = 4 };

class KurveSplines {
 public:
  KurveSplines() = default;
  // From knots as a frame request carries them (channels whose bit is clear are ignored).
  KurveSplines(int32_t flags, const double quad[4], const Tab<double> (&xs)[5],
               const Tab<double> (&ys)[5]);
  // The shot's curves at the frame, from its row in the store.
  static KurveSplines OfShot(SceneStore& store, int32_t shot, int32_t frame);

  int32_t flags() const { return flags_; }
  bool Enabled(int32_t c) const { return (flags_ >> c) & 1; }
  // inMin, outMin, inMax, outMax.
  const double* quad() const { return quad_; }
  int32_t KnotCount(int32_t c) const { return static_cast<int32_t>(x_[c].size()); }
  double LastKnotY(int32_t c) const { return y_[c].empty() ? 0 : y_[c].back(); }

  // The curve of channel c at v, flat outside its knots (0 without knots).
  double At(int32_t c, double v) const;

  // The saturation (S) and luminance (Y) stages on one colour, in the arithmetic type T with
  // the constants in single precision: with S, the BT.709 colour differences are scaled by
  // S(L); with Y (and L not 0), everything is scaled by Y(L) / L.
  template <typename T>
  void MapLumaSat(T* r, T* g, T* b) const;

 private:
  void SetChannel(int32_t c, const double* x, const double* y, int32_t n);

  int32_t flags_ = 0;
  double quad_[4] = {0, 0, 1, 1};
  std::vector<double> x_[5], y_[5], second_[5];
};

template <typename T>
void KurveSplines::MapLumaSat(T* r, T* g, T* b) const {
  const T R = *r, G = *g, B = *b;
  T L = T(0.2126f) * R + T(0.7152f) * G + T(0.0722f) * B;
  if (Enabled(kKurveS)) {
    T s = static_cast<T>(At(kKurveS, L));
    T pr = (T(0.5f) * R - T(0.4542f) * G - T(0.0458f) * B) * s;
    T pb = (T(-0.1146f) * R - T(0.3854f) * G + T(0.5f) * B) * s;
    if (Enabled(kKurveY) && L != 0) {
      T k = static_cast<T>(At(kKurveY, L)) / L;
      L *= k, pr *= k, pb *= k;
    }
    *r = L + T(1.5748f) * pr;
    *g = L - T(0.1873f) * pb - T(0.4681f) * pr;
    *b = L + T(1.8556f) * pb;
  } else if (Enabled(kKurveY) && L != 0) {
    T k = static_cast<T>(At(kKurveY, L)) / L;
    *r = R * k, *g = G * k, *b = B * k;
  }
}

}  // namespace molt
