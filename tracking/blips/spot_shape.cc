// Ring contrast and the quadratic spot-shape fit.
#include "tracking/blips/spot_shape.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "foundation/matrix.h"

namespace molt {
namespace {

// The fit table: row i gives coefficient i of the quadratic, and column k is the 5 x 5 sample
// taken in row order, y then x, from -2 to 2. g_fit_once guards the single fill.
double g_fit[6][25];
std::once_flag g_fit_once;

void FillSpotFitTable() {
  Matrix a(25, 6);
  for (int y = -2, row = 0; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x, ++row) {
      // One row of A for the pixel offset (x, y), in the header's order: x², 2xy, y², 2x, 2y, 1.
      const double r[6] = {double(x * x), 2.0 * x * y, double(y * y), 2.0 * x, 2.0 * y, 1.0};
      for (int j = 0; j < 6; ++j) a.data[row * 6 + j] = r[j];
    }
  Matrix ata(6, 6), inv(6, 6);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      double s = 0;
      for (int k = 0; k < 25; ++k) s += a.data[k * 6 + i] * a.data[k * 6 + j];
      ata.data[i * 6 + j] = s;
    }
  inv.PseudoInverseSquare(ata, 0.0);
  // P = (AᵀA)⁻¹Aᵀ, so that the coefficients are P times the 25 samples.
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 25; ++k) {
      double s = 0;
      for (int j = 0; j < 6; ++j) s += inv.data[i * 6 + j] * a.data[k * 6 + j];
      g_fit[i][k] = s;
    }
}

}  // namespace

RingKernel NewRingKernel(int32_t width, int32_t height) {
  RingKernel k;
  k.width = width;
  k.height = height;
  // Rows are padded to a multiple of 8 taps, and the padding stays zero from the assign below.
  k.stride = (width + 7) & ~7;
  k.taps.assign(static_cast<size_t>(k.stride) * height, 0);
  double sum = 0;
  for (int32_t r = 1; r <= height; ++r)
    for (int32_t c = 1; c <= width; ++c) {
      const double y = 2.0 * r / (height + 1) - 1, x = 2.0 * c / (width + 1) - 1;
      const double q = std::sqrt(x * x + y * y);
      if (q < 0.5 || q > 1) continue;
      const double tap = std::nearbyint(32767 * std::sin(-2 * M_PI * q));
      k.taps[(r - 1) * k.stride + (c - 1)] = static_cast<uint16_t>(tap);
      sum += tap;
    }
  // When the taps do not sum to a positive value, scale is 0 rather than dividing by that sum.
  k.scale = sum > 0 ? 65536.0 / sum : 0.0;
  return k;
}

bool RingContrast(uint16_t centre, const Grey16Image& grey, int32_t x, int32_t y,
                  const RingKernel& ring, int32_t* amplitude) {
  // The window's top-left corner. No bounds are checked, so the caller keeps the whole window
  // inside the image.
  const int32_t x0 = x - ring.width / 2, y0 = y - ring.height / 2;
  double s = 0;
  for (int32_t r = 0; r < ring.height; ++r) {
    const uint16_t* px = grey.Row(y0 + r) + x0;
    const uint16_t* tap = ring.taps.data() + static_cast<int64_t>(r) * ring.stride;
    uint32_t row = 0;
    for (int32_t c = 0; c < ring.width; ++c) row += (uint32_t{tap[c]} * px[c]) >> 16;
    s += row;
  }
  const double amp = std::fabs(std::nearbyint(s * ring.scale) - centre);
  *amplitude = amp > 65535 ? 65535 : static_cast<int32_t>(amp);
  return amp > 256;
}

// call_once runs the fill exactly once, even when several threads make the first call at the same
// time.
void BuildSpotFitTable() { std::call_once(g_fit_once, FillSpotFitTable); }

bool FitSpotShape(const uint16_t* at, int32_t x, int32_t y, int32_t stride, int32_t width,
                  int32_t height, double pos[2]) {
  // Here the 5 x 5 window would leave the image, so the pixel centre is returned, normalised.
  // Example: x = 0 on a width of 100 gives -0.99.
  if (x <= 1 || y <= 1 || x >= width - 2 || y >= height - 2) {
    pos[0] = (x + 0.5) * 2 / width - 1;
    pos[1] = (y + 0.5) * 2 / height - 1;
    return true;
  }
  BuildSpotFitTable();
  double co[6] = {0, 0, 0, 0, 0, 0};
  for (int r = -2, k = 0; r <= 2; ++r)
    for (int c = -2; c <= 2; ++c, ++k) {
      const double v = at[static_cast<int64_t>(r) * stride + c];
      for (int i = 0; i < 6; ++i) co[i] += g_fit[i][k] * v;
    }
  const double a = co[0], b = co[1], c = co[2], d = co[3], e = co[4];
  const double det = a * c - b * b;
  if (det == 0) return false;
  // The gradient of the quadratic is zero where [a b; b c](ox, oy) = -(d, e). This is solved by
  // Cramer's rule with det as the Hessian determinant.
  const double ox = (b * e - c * d) / det, oy = (b * d - a * e) / det;
  if (std::fabs(ox) >= 2 || std::fabs(oy) >= 2) return false;
  // k1 and k2 are the eigenvalues of [a b; b c]. Example: a = 1, c = 0.1, b = 0 gives 1 and 0.1, a
  // ratio below 0.2, so the point is rejected as an edge. The k1 * k2 > 0 test also rejects NaN.
  const double mid = (a + c) / 2, half = std::sqrt((a - c) * (a - c) + 4 * b * b) / 2;
  const double k1 = mid + half, k2 = mid - half;
  if (!(k1 * k2 > 0)) return false;
  const double small = std::min(std::fabs(k1), std::fabs(k2));
  const double large = std::max(std::fabs(k1), std::fabs(k2));
  if (small < 0.2 * large) return false;
  pos[0] = (x + ox + 0.5) * 2 / width - 1;
  pos[1] = (y + oy + 0.5) * 2 / height - 1;
  return true;
}

}  // namespace molt
