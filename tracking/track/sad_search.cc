/*
 * Implements the exhaustive window searches and the SSE2 row SAD for 16-bit pixels, with
 * SadPixels16 choosing between it and the AVX2 form on first call. SadSearch8 and SadSearch16 hand
 * a row-SAD lambda to SadScan, which prunes losing candidates early but sums the winner and its
 * neighbours in full. SpotCorrelate and SymmetricSpotSearch instead fill a whole score table and
 * pass it to PickBestCandidate. Both pick paths refine with Parabola and return kNoMatch,
 * kMatchBorder or kMatchRefined. The SAD merits divide the best sum by the largest possible sum
 * for the window.
 */
#include "tracking/track/sad_search.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdlib>

#include "foundation/cpu_features.h"
#include "tracking/track/sad_rows.h"

namespace molt {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Sum of |a - b| over n bytes, 16 at a time.
inline uint32_t SadBytes(const uint8_t* a, const uint8_t* b, int32_t n) {
  __m128i acc = _mm_setzero_si128();
  int32_t i = 0;
  // Each _mm_sad_epu8 gives two partial sums, one per 8-byte half, in the two 64-bit lanes of acc.
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    acc = _mm_add_epi64(acc, _mm_sad_epu8(x, y));
  }
  // With n at least 16, the remainder of fewer than 16 bytes is read as the last 16 bytes ending
  // at n; shorter inputs go to the scalar loop.
  if (i < n && n >= 16) {
    // The tail: the last 16 bytes, with the ones already counted masked off in both.
    const int32_t done = 16 - (n - i);
    alignas(16) static const uint8_t kKeep[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                  255, 255, 255, 255, 255, 255, 255, 255,
                                                  255, 255, 255, 255, 255, 255, 255, 255};
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep + 16 - done));
    const __m128i x = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n - 16)), keep);
    const __m128i y = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n - 16)), keep);
    acc = _mm_add_epi64(acc, _mm_sad_epu8(x, y));
    i = n;
  }
  // The low 32 bits of each 64-bit half are added.
  uint32_t sum = static_cast<uint32_t>(_mm_cvtsi128_si32(acc)) +
                 static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(acc, 8)));
  // Runs only when n is below 16, since the tail block sets i to n.
  for (; i < n; ++i) sum += static_cast<uint32_t>(std::abs(int(a[i]) - int(b[i])));
  return sum;
}

double Parabola(double left, double centre, double right);

}  // namespace

// Two pixels at a time.
uint64_t SadPixels16Sse2(const uint16_t* a, const uint16_t* b, int32_t n) {
  // Keeps the first three 16-bit samples of each pixel and zeroes the fourth, the highest lane of
  // each 64-bit pixel.
  const __m128i colour = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4 * i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4 * i));
    // For unsigned values one saturating difference is zero, so their OR is |x - y|.
    const __m128i d = _mm_and_si128(_mm_or_si128(_mm_subs_epu16(x, y), _mm_subs_epu16(y, x)),
                                    colour);
    // Differences are widened to 32 bits before adding.
    acc = _mm_add_epi32(acc, _mm_unpacklo_epi16(d, zero));
    acc = _mm_add_epi32(acc, _mm_unpackhi_epi16(d, zero));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
  uint64_t sum = uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
  // An odd last pixel is summed in scalar code.
  for (; i < n; ++i)
    for (int c = 0; c < 3; ++c) sum += static_cast<uint64_t>(std::abs(int(a[4 * i + c]) - int(b[4 * i + c])));
  return sum;
}

uint64_t SadPixels16(const uint16_t* a, const uint16_t* b, int32_t n) {
  // The feature probe runs once, on the first call.
  static const bool avx2 = (ProbeCpuFeatures() & kCpuAvx2) != 0;
  return avx2 ? SadPixels16Avx2(a, b, n) : SadPixels16Sse2(a, b, n);
}

namespace {

// Offset from the centre of the vertex of the parabola through (-1, left), (0, centre), (1,
// right). E.g. 10, 4, 6: a = 6, b = 2, 0.5 × 4 / 8 = 0.25, towards the lower right side. A flat
// row (a + b = 0) gives 0.
double Parabola(double left, double centre, double right) {
  const double a = left - centre, b = right - centre;
  return a + b == 0 ? 0 : 0.5 * (a - b) / (a + b);
}

}  // namespace

template <typename Score>
int PickBestCandidate(const std::vector<Score>& scores, int32_t nx, int32_t ny, Score* best,
                      double* dx, double* dy) {
  if (nx <= 0 || ny <= 0) return kNoMatch;
  int32_t bx = 0, by = 0;
  // Seeded with the first score; the strict comparison keeps the first smallest in row order.
  Score b = scores[0];
  for (int32_t v = 0; v < ny; ++v)
    for (int32_t u = 0; u < nx; ++u)
      if (scores[static_cast<size_t>(v) * nx + u] < b) {
        b = scores[static_cast<size_t>(v) * nx + u];
        bx = u;
        by = v;
      }
  *best = b;
  *dx = bx;
  *dy = by;
  // On the grid's edge a neighbour is missing, so the integer offset stands; nx of 1 or 2 always
  // ends here.
  if (bx <= 0 || bx >= nx - 1 || by <= 0 || by >= ny - 1) return kMatchBorder;
  auto at = [&](int32_t u, int32_t v) {
    return static_cast<double>(scores[static_cast<size_t>(v) * nx + u]);
  };
  *dx += Parabola(at(bx - 1, by), at(bx, by), at(bx + 1, by));
  *dy += Parabola(at(bx, by - 1), at(bx, by), at(bx, by + 1));
  return kMatchRefined;
}

// Explicit instantiations for the two score types the searches use.
template int PickBestCandidate<int64_t>(const std::vector<int64_t>&, int32_t, int32_t, int64_t*,
                                        double*, double*);
template int PickBestCandidate<double>(const std::vector<double>&, int32_t, int32_t, double*,
                                       double*, double*);

// The SAD searches: every candidate is summed row by row, and a sum that already reaches the
// best so far stops early (it can no longer win: a later candidate must be strictly smaller).
// The best is summed in full, and so are its four neighbours for the parabolas, so the result
// is exactly that of full sums everywhere.
template <typename RowSad>
int SadScan(int32_t nx, int32_t ny, int32_t ph, const RowSad& row_sad, int64_t* best_out,
            double* dx, double* dy) {
  if (nx <= 0 || ny <= 0 || ph <= 0) return kNoMatch;
  auto full = [&](int32_t u, int32_t v) {
    int64_t sad = 0;
    for (int32_t y = 0; y < ph; ++y) sad += row_sad(u, v, y);
    return sad;
  };
  // Candidate (0, 0) is summed in full to seed best, so the first row starts at u = 1.
  int64_t best = full(0, 0);
  int32_t bx = 0, by = 0;
  for (int32_t v = 0; v < ny; ++v)
    for (int32_t u = (v == 0 ? 1 : 0); u < nx; ++u) {
      int64_t sad = 0;
      // A partial sum that reaches best can only grow, so the strict test below rejects it; e.g.
      // best 500 and 520 after three rows: the other rows are skipped.
      for (int32_t y = 0; y < ph && sad < best; ++y) sad += row_sad(u, v, y);
      if (sad < best) {
        best = sad;
        bx = u;
        by = v;
      }
    }
  *best_out = best;
  *dx = bx;
  *dy = by;
  if (bx <= 0 || bx >= nx - 1 || by <= 0 || by >= ny - 1) return kMatchBorder;
  // Neighbours may have been pruned, so full() sums them again exactly.
  const double centre = static_cast<double>(best);
  *dx += Parabola(static_cast<double>(full(bx - 1, by)), centre, static_cast<double>(full(bx + 1, by)));
  *dy += Parabola(static_cast<double>(full(bx, by - 1)), centre, static_cast<double>(full(bx, by + 1)));
  return kMatchRefined;
}

int SadSearch8(const RGB8Image& search, const RGB8Image& pattern, WindowMatch* out) {
  const int32_t pw = pattern.width, ph = pattern.height;
  if (pw <= 0) return kNoMatch;
  auto row_sad = [&](int32_t u, int32_t v, int32_t y) -> int64_t {
    // A window at (u, v) starts 3u bytes into search row v + y; 3 × pw bytes cover pw RGB pixels.
    return SadBytes(search.Row(v + y) + 3 * u, pattern.Row(y), 3 * pw);
  };
  int64_t best = 0;
  // A search image no larger than the pattern gives a count of 0 and kNoMatch.
  const int code = SadScan(search.width - pw, search.height - ph, ph, row_sad, &best, &out->dx, &out->dy);
  // 765 = 3 × 255, one pixel's largest SAD, so merit runs 0 to 1.
  out->merit = static_cast<double>(best) / (static_cast<double>(pw) * ph * 765);
  return code;
}

int SadSearch16(const RGB16Image& search, const RGB16Image& pattern, WindowMatch* out) {
  const int32_t pw = pattern.width, ph = pattern.height;
  if (pw <= 0) return kNoMatch;
  auto row_sad = [&](int32_t u, int32_t v, int32_t y) -> int64_t {
    return static_cast<int64_t>(SadPixels16(search.At(u, v + y), pattern.At(0, y), pw));
  };
  int64_t best = 0;
  const int code = SadScan(search.width - pw, search.height - ph, ph, row_sad, &best, &out->dx, &out->dy);
  // 196605 = 3 × 65535, one 16-bit pixel's largest SAD.
  out->merit = static_cast<double>(best) / (static_cast<double>(pw) * ph * 196605);
  return code;
}

void BuildSpotKernel(int32_t width, int32_t height, SpotKernel* kernel) {
  kernel->width = width;
  kernel->height = height;
  // E.g. width 13 gives stride 16.
  kernel->stride = (width + 7) / 8 * 8;
  kernel->weights.assign(static_cast<size_t>(kernel->stride) * height, 0);
  kernel->sum = 0;
  for (int32_t i = 1; i <= height; ++i)
    for (int32_t j = 1; j <= width; ++j) {
      // Pixel centres map into (-1, 1); e.g. height 5: i = 1..5 give t = -2/3, -1/3, 0, 1/3, 2/3.
      const double t = 2.0 * i / (height + 1) - 1, u = 2.0 * j / (width + 1) - 1;
      const double d = std::sqrt(t * t + u * u);
      // Outside the unit disc the weight stays 0 and adds nothing to sum.
      if (d > 1) continue;
      // 65535 at the centre, falling to 0 at d = 1.
      const int32_t w = static_cast<int32_t>(std::nearbyint(std::cos(d * kPi / 2) * 65535));
      kernel->weights[static_cast<size_t>(i - 1) * kernel->stride + (j - 1)] = w;
      kernel->sum += w;
    }
}

int SpotCorrelate(const RGB16Image& search, const SpotKernel& kernel, int sign, WindowMatch* out) {
  const int32_t pw = kernel.width, ph = kernel.height;
  const int32_t nx = search.width - pw, ny = search.height - ph;
  if (nx <= 0 || ny <= 0 || pw <= 0 || ph <= 0) return kNoMatch;
  const int32_t sw = search.width;
  std::vector<uint32_t> grey(static_cast<size_t>(sw) * search.height);
  for (int32_t y = 0; y < search.height; ++y)
    for (int32_t x = 0; x < sw; ++x) {
      const uint16_t* p = search.At(x, y);
      // Integer mean weighted 1, 2, 1, in 0..65535.
      grey[static_cast<size_t>(y) * sw + x] = (uint32_t{p[0]} + 2u * p[1] + p[2]) / 4;
    }
  std::vector<int64_t> scores(static_cast<size_t>(nx) * ny);
  for (int32_t v = 0; v < ny; ++v)
    for (int32_t u = 0; u < nx; ++u) {
      int64_t s = 0;
      for (int32_t y = 0; y < ph; ++y) {
        const int32_t* w = kernel.weights.data() + static_cast<size_t>(y) * kernel.stride;
        const uint32_t* g = grey.data() + static_cast<size_t>(v + y) * sw + u;
        for (int32_t x = 0; x < pw; ++x)
          s += static_cast<int64_t>((static_cast<uint64_t>(w[x]) * g[x]) >> 16);
      }
      // Negating for sign -1 lets the shared minimum pick find the brightest disc.
      scores[static_cast<size_t>(v) * nx + u] = sign < 0 ? -s : s;
    }
  int64_t best = 0;
  const int code = PickBestCandidate(scores, nx, ny, &best, &out->dx, &out->dy);
  // The score of an all-white window before truncation; fabs undoes the negation of sign -1.
  const double scale = kernel.sum * 65535.0 / 65536.0;
  // A kernel with no weight inside the disc gives merit 0.
  out->merit = scale > 0 ? std::fabs(static_cast<double>(best)) / scale : 0;
  return code;
}

int SymmetricSpotSearch(const RGB16Image& search, int32_t pw, int32_t ph, WindowMatch* out) {
  const int32_t nx = search.width - pw, ny = search.height - ph;
  if (nx <= 0 || ny <= 0 || pw <= 0 || ph <= 0) return kNoMatch;
  std::vector<int64_t> scores(static_cast<size_t>(nx) * ny);
  for (int32_t v = 0; v < ny; ++v)
    for (int32_t u = 0; u < nx; ++u) {
      int64_t s = 0;
      // Only the top (ph + 1) / 2 rows are compared; for odd ph the middle row meets itself
      // reversed, e.g. ph 5: row 2 pairs with row 2.
      for (int32_t r = 0; r < (ph + 1) / 2; ++r)
        for (int32_t k = 0; k < pw; ++k) {
          const uint16_t* a = search.At(u + k, v + r);
          // Pixel (k, r) pairs with (pw - 1 - k, ph - 1 - r), its turn by 180 degrees about the
          // window's centre.
          const uint16_t* b = search.At(u + pw - 1 - k, v + ph - 1 - r);
          for (int c = 0; c < 3; ++c) s += std::abs(int(a[c]) - int(b[c]));
        }
      scores[static_cast<size_t>(v) * nx + u] = s;
    }
  int64_t best = 0;
  const int code = PickBestCandidate(scores, nx, ny, &best, &out->dx, &out->dy);
  out->merit = static_cast<double>(best) / (static_cast<double>(pw) * ph * 196605);
  return code;
}

}  // namespace molt
