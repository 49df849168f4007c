// The scalar twins of the single-precision kernels (solver/float_kernels.h): the plain formulas,
// with the lane structure of the AVX forms written out wherever the order of a sum, a minimum
// or a maximum can change the bits.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "solver/float_kernels.h"

namespace molt {
namespace scalar {
namespace {

// The processor's minimum and maximum instructions: the first operand when it wins strictly,
// else the second (so a NaN in either gives the second, and of two zeros the second).
inline float MinPs(float a, float b) { return a < b ? a : b; }
inline float MaxPs(float a, float b) { return a > b ? a : b; }
// The double forms, for the 4-wide packed-double instructions, used by BoundsF64x3.
inline double MinPd(double a, double b) { return a < b ? a : b; }
inline double MaxPd(double a, double b) { return a > b ? a : b; }

// Bounds of points of three T kept in kLanes running minima and maxima (one per element of a
// block of kLanes values, so each lane always sees one coordinate; the AVX form's six
// registers), then folded per coordinate from the lowest lane up, then the points of the tail
// taken one by one.
template <typename T, int kLanes, T (*Min)(T, T), T (*Max)(T, T)>
void Bounds3(const T* points, int32_t n, T start, double* out) {
  // kLanes is a multiple of 3, so a block of kPoints points fills the lanes exactly and lane l
  // always holds coordinate l % 3: 48 float lanes take 16 points.
  constexpr int kPoints = kLanes / 3;
  T lo[kLanes], hi[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    // Minima start at start and maxima at -start, which n = 0 leaves in out.
    lo[l] = start;
    hi[l] = -start;
  }
  int32_t i = 0;
  for (; n - i >= kPoints; i += kPoints) {
    const T* p = points + 3 * static_cast<int64_t>(i);
    for (int l = 0; l < kLanes; ++l) {
      // The point comes first, so a NaN coordinate loses to the running value and is skipped.
      lo[l] = Min(p[l], lo[l]);
      hi[l] = Max(p[l], hi[l]);
    }
  }
  for (int c = 0; c < 3; ++c) {
    T a = lo[c], b = hi[c];
    // The lanes of coordinate c fold in ascending order, then the tail: 20 float points give one
    // block of 16 and a tail of 4.
    for (int l = c + 3; l < kLanes; l += 3) {
      a = Min(lo[l], a);
      b = Max(hi[l], b);
    }
    for (int32_t k = i; k < n; ++k) {
      const T v = points[3 * static_cast<int64_t>(k) + c];
      a = Min(v, a);
      b = Max(v, b);
    }
    // out holds the three minima, then the three maxima.
    out[c] = static_cast<double>(a);
    out[c + 3] = static_cast<double>(b);
  }
}

// The sums of WeightedAbsDiff1/3 over `planes` value planes.
void WeightedAbsDiff(int planes, int32_t row, const float* img1, const float* img2,
                     int64_t img2_offset, int64_t plane_offset, int64_t row_stride, int32_t start,
                     int32_t end, double* diff_sums, double* weight_sums) {
  const float* p = img1 + row * row_stride + start;
  // Plane 0 gives the weight, planes 1 .. planes the values; groups run in whole 8s past end as in
  // the AVX form.
  const float* q = img2_offset >= 0 ? img2 + img2_offset + start : img2 + row * row_stride + start;
  const int32_t groups = end > start ? (end - start + 7) / 8 : 0;
  double low[4] = {0, 0, 0, 0}, high[4] = {0, 0, 0, 0};
  float weights[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (int32_t g = 0; g < groups; ++g) {
    for (int l = 0; l < 8; ++l) {
      const int64_t k = 8 * static_cast<int64_t>(g) + l;
      const float w = p[k] * q[k];
      float d = std::fabs((p[k + plane_offset] - q[k + plane_offset]) * w);
      for (int plane = 2; plane <= planes; ++plane) {
        const int64_t o = k + plane * plane_offset;
        d = d + std::fabs((p[o] - q[o]) * w);
      }
      (l < 4 ? low[l] : high[l - 4]) += static_cast<double>(d);
      // Lanes 0 to 3 and 4 to 7 sum into separate doubles, the two halves of the AVX form's
      // conversion, while the weights sum in float per lane.
      weights[l] += w;
    }
  }
  for (int l = 0; l < 4; ++l) {
    diff_sums[l] += low[l] + high[l];
    // Each half pair is added first and then added to the caller's total, in the AVX order.
    weight_sums[l] += static_cast<double>(weights[l]) + static_cast<double>(weights[l + 4]);
  }
}

inline float Dot3(const float* a, const float* b) {
  // The parenthesised order is the AVX Dot3's lane order.
  return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2];
}

// v / |v| with an exact square root; a zero vector stays.
inline void Normalise3(float* v) {
  const float len2 = Dot3(v, v);
  if (len2 > 0) {
    const float inv = 1.0f / std::sqrt(len2);
    for (int c = 0; c < 3; ++c) v[c] = v[c] * inv;
  }
}

// round(v) to 0 .. 255; a NaN gives 0.
inline uint32_t ToByte(float v) {
  // Maximum first, so a NaN becomes 0; nearbyint uses the current rounding mode, as the
  // processor's conversion does.
  v = MaxPs(v, 0.0f);
  v = MinPs(v, 255.0f);
  return static_cast<uint32_t>(std::nearbyint(v));
}

}  // namespace

void AxpyF32(float* dst, float a, const float* src, int32_t n) {
  // A separate multiply and add, so the sum matches the AVX form.
  for (int32_t i = 0; i < n; ++i) dst[i] = dst[i] + a * src[i];
}

void ScaleF32(float* dst, float a, const float* src, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = a * src[i];
}

void ScaleOffsetF32(float* v, float a, float b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) v[i] = a * v[i] + b;
}

void AxpySumF32(float* dst, float a, const float* x, const float* y, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = dst[i] + a * (x[i] + y[i]);
}

void ScaleSumF32(float* dst, float a, const float* x, const float* y, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = a * (x[i] + y[i]);
}

void AddClampUnitF32(float* v, int32_t n, float a) {
  // A NaN sum becomes 0 through MaxPs and stays 0 under the minimum.
  for (int32_t i = 0; i < n; ++i) v[i] = MinPs(MaxPs(v[i] + a, 0.0f), 1.0f);
}

void AccumulateTapF32x3(float* dst, float w, const float* src, int32_t n, int32_t shift) {
  for (int64_t i = 0; i < n; ++i) {
    // The source index is clamped to the row, so the end triples repeat: n = 5 with shift = 2
    // reads triples 0, 0, 0, 1, 2.
    int64_t j = i - static_cast<int64_t>(shift);
    j = j < 0 ? 0 : (j > n - 1 ? n - 1 : j);
    for (int c = 0; c < 3; ++c) dst[3 * i + c] = dst[3 * i + c] + w * src[3 * j + c];
  }
}

void MakeTwoColourRows(uint32_t a, uint32_t b, float* r, float* g, float* bl) {
  float* rows[3] = {r, g, bl};
  for (int c = 0; c < 3; ++c) {
    // Channel c is byte c of the packed colour, scaled to 0 .. 1.
    const float fa = static_cast<float>((a >> (8 * c)) & 0xFF) / 255.0f;
    const float fb = static_cast<float>((b >> (8 * c)) & 0xFF) / 255.0f;
    // i & 8 alternates runs of 8: indices 0 .. 7 take a, 8 .. 15 take b, and so on through 64.
    for (int i = 0; i < 64; ++i) rows[c][i] = (i & 8) ? fb : fa;
  }
}

void BoundsF32x3(const float* points, int32_t n, double* out) {
  // With start 1e20 the minimum never rises above 1e20 nor the maximum below -1e20, so coordinates
  // beyond that size are not reflected.
  Bounds3<float, 48, MinPs, MaxPs>(points, n, 1e20f, out);
}

void BoundsF64x3(const double* points, int32_t n, double* out) {
  Bounds3<double, 24, MinPd, MaxPd>(points, n, 1e20, out);
}

double DenoiseRowStep(const float* up, const float* row, const float* down, int32_t n,
                      const float* data, double lambda, double step, float* out) {
  if (n <= 0) return 0.0;
  const float lam = static_cast<float>(lambda);
  const float f = static_cast<float>(step / (4.0 * lambda + 1.0));
  // work rounds n up to 8 as the AVX steps do, so the same elements are read and written.
  const int32_t work = (n + 7) / 8 * 8;
  float largest[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (int32_t k = 0; k < work; ++k) {
    const float m = row[k];
    const float t =
        ((4.0f * m - ((down[k] + up[k]) + (row[k - 3] + row[k + 3]))) * lam + (m - data[k])) * f;
    out[k] = m - t;
    // Lane k % 8 follows the AVX register lane; elements past n are written but not counted.
    if (k < n) largest[k % 8] = MaxPs(largest[k % 8], std::fabs(t));
  }
  if (n >= 3) {
    for (int c = 0; c < 3; ++c) {
      out[c - 3] = out[c];
      out[n + c] = out[n - 3 + c];
    }
  }
  // Folded from lane 0 up, as FoldMax does.
  float result = largest[0];
  for (int l = 1; l < 8; ++l) result = MaxPs(result, largest[l]);
  return static_cast<double>(result);
}

void WeightedAbsDiff1(int32_t row, const float* img1, const float* img2, int64_t img2_offset,
                      int64_t plane_offset, int64_t row_stride, int32_t start, int32_t end,
                      double* diff_sums, double* weight_sums) {
  WeightedAbsDiff(1, row, img1, img2, img2_offset, plane_offset, row_stride, start, end, diff_sums,
                  weight_sums);
}

void WeightedAbsDiff3(int32_t row, const float* img1, const float* img2, int64_t img2_offset,
                      int64_t plane_offset, int64_t row_stride, int32_t start, int32_t end,
                      double* diff_sums, double* weight_sums) {
  WeightedAbsDiff(3, row, img1, img2, img2_offset, plane_offset, row_stride, start, end, diff_sums,
                  weight_sums);
}

Float4 ShadeFace(int32_t face, const float* position, const float* normal, const float* colour,
                 int32_t light_count, const float* lights, const uint8_t* light_is_directional,
                 uint32_t high_bits, float* colour_out, uint32_t* packed_out) {
  float nrm[3] = {normal[0], normal[1], normal[2]};
  Normalise3(nrm);
  float g = 0.0f;
  if (light_count > 0) {
    for (int32_t i = 0; i < light_count; ++i) {
      const float* light = lights + 3 * static_cast<int64_t>(i);
      float dir[3] = {light[0], light[1], light[2]};
      if (!light_is_directional[i]) {
        for (int c = 0; c < 3; ++c) dir[c] = dir[c] - position[c];
        Normalise3(dir);
      }
      // MaxPs matches the processor's maxss: a NaN dot product gives 0.
      g = g + MaxPs(Dot3(nrm, dir), 0.0f);
    }
    // One light is not divided, as in the AVX form.
    if (light_count > 1) g = g / static_cast<float>(light_count);
  } else {
    float eye[3] = {position[0], position[1], position[2]};
    Normalise3(eye);
    // Not clamped: a face turned away from the origin gets a negative factor.
    g = -Dot3(eye, nrm);
  }
  Float4 shaded, result;
  for (int c = 0; c < 4; ++c) {
    shaded.v[c] = g * colour[c];
    // The returned colour is scaled but not clamped; only the packed bytes are clamped.
    result.v[c] = shaded.v[c] * 255.0f;
  }
  if (colour_out) {
    for (int c = 0; c < 4; ++c) colour_out[4 * static_cast<int64_t>(face) + c] = shaded.v[c];
  }
  if (packed_out) {
    // Red in the low byte, then green and blue, ORed with high_bits.
    packed_out[face] =
        high_bits | ToByte(result.v[0]) | ToByte(result.v[1]) << 8 | ToByte(result.v[2]) << 16;
  }
  return result;
}

}  // namespace scalar
}  // namespace molt
