// Weighted tap sums; see tap_sums.h. Accumulated in double over groups of four taps, then the
// remainder.
#include "imaging/kernels/tap_sums.h"

#include <cmath>

namespace molt {

namespace {

// Alpha this close below 255 is opaque: the weights' float rounding, not the image.
constexpr double kOpaqueSlack = 1.0 / 1024;

struct Sums {
  double r = 0, g = 0, b = 0, a = 0;
};

Sums Accumulate(const float* taps, const uint8_t* alpha, const float* weights, int32_t n) {
  Sums s;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    for (int32_t j = i; j < i + 4; ++j) {
      const double w = weights[j];
      s.r += w * taps[3 * j];
      s.g += w * taps[3 * j + 1];
      s.b += w * taps[3 * j + 2];
      s.a += w * alpha[j];
    }
  }
  for (; i < n; ++i) {
    const double w = weights[i];
    s.r += w * taps[3 * i];
    s.g += w * taps[3 * i + 1];
    s.b += w * taps[3 * i + 2];
    s.a += w * alpha[i];
  }
  return s;
}

void StoreColour(const Sums& s, float out_rgb[3]) {
  out_rgb[0] = static_cast<float>(s.r > 0 ? s.r : 0);
  out_rgb[1] = static_cast<float>(s.g > 0 ? s.g : 0);
  out_rgb[2] = static_cast<float>(s.b > 0 ? s.b : 0);
}

double ClampAlpha(double a) {
  if (!(a > 0)) return 0;  // NaN too
  if (a >= 255 - kOpaqueSlack) return 255;
  return a;
}

}  // namespace

void WeightedTapSum(float out_rgb[3], const float* taps, const uint8_t* alpha, float* out_alpha,
                    const float* weights, int32_t n) {
  const Sums s = Accumulate(taps, alpha, weights, n);
  StoreColour(s, out_rgb);
  *out_alpha = static_cast<float>(ClampAlpha(s.a));
}

void WeightedTapSumAlpha8(float out_rgb[3], const float* taps, const uint8_t* alpha,
                          uint8_t* out_alpha, const float* weights, int32_t n) {
  const Sums s = Accumulate(taps, alpha, weights, n);
  StoreColour(s, out_rgb);
  *out_alpha = static_cast<uint8_t>(std::lround(ClampAlpha(s.a)));
}

}  // namespace molt
