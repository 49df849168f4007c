// The blip filter's kernel, its two passes through a ring of horizontally filtered rows, and
// the display bitmap of a filtered image.
#include "tracking/blips/blip_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/check.h"
#include "solver/pixel_row_kernels.h"

namespace molt {
namespace {

// Builds fixed-point Gaussian kernels from a blip size, smooths a 16-bit grey image with them, and
// turns a grey image into a 24-bit display bitmap. FilterBlipImage remakes its cache's kernels
// only when the requested sizes or depth change, and reallocates the ring only when its row count
// or stride changes. It then filters each source row horizontally once into the ring and sums ring
// rows vertically into the cache's output. Shape rounds the stride up to 8 and adds 8 spare zeroed
// pixels.
void Shape(Grey16Image* img, int32_t width, int32_t height) {
  img->width = width;
  img->height = height;
  img->stride = (width + 7) & ~7;
  img->pixels.assign(static_cast<size_t>(img->stride) * height + 8, 0);
}

// Horizontal pass of one source row into a ring row.
void FilterRow(const uint16_t* src, uint16_t* ring_row, const std::vector<uint16_t>& taps,
               int32_t nh, int32_t netw) {
  ZeroI16(reinterpret_cast<int16_t*>(ring_row), netw);
  for (int32_t j = 0; j < nh; ++j) MulHiAccU16Best(ring_row, taps[j], src + j, netw);
}

}  // namespace

std::vector<uint16_t> MakeBlipKernel(int32_t* size, int32_t depth_flag) {
  // Example: size 7 gives s = (3 + 1) * 2 / 3 ≈ 2.667; h = rint(7.966) = 8 without the depth flag,
  // rint(8.267) = 8 with it, so the length is 17.
  const double s = (std::floor((*size - 1) / 2.0) + 1.0) * 2.0 / 3.0;
  const int32_t h = static_cast<int32_t>(depth_flag ? std::nearbyint(3.1 * s)
                                                    : std::nearbyint(2.8 * s + 0.499));
  const int32_t len = 2 * h + 1;
  std::vector<double> w(len);
  double total = 0;
  for (int32_t i = 0; i < len; ++i) {
    const double t = (i - h) / s;
    w[i] = std::exp(-t * t);
    total += w[i];
  }
  std::vector<uint16_t> taps(std::max((len + 7) & ~7, 8), 0);
  int64_t sum = 0;
  for (int32_t i = 0; i < len; ++i) {
    taps[i] = static_cast<uint16_t>(std::min(std::nearbyint(65536.0 * w[i] / total), 65535.0));
    sum += taps[i];
  }
  // Rounding can push the total above 65536. Trimming the centre tap keeps the gain at most one,
  // so truncated products of a full-scale pixel cannot sum past 65535.
  if (sum > 65536) taps[h] = static_cast<uint16_t>(taps[h] - (sum - 65536));
  *size = len;
  return taps;
}

std::unique_ptr<FilterCache> NewFilterCache(int32_t width, int32_t height) {
  auto cache = std::make_unique<FilterCache>();
  Shape(&cache->output, width, height);
  return cache;
}

const Grey16Image* FilterBlipImage(const Grey16Image& in, int32_t hsize, int32_t vsize,
                                   int32_t depth_flag, FilterCache* cache) {
  // Compares the requested sizes, not hlen/vlen, because MakeBlipKernel overwrites those with
  // kernel lengths.
  if (cache->hsize != hsize || cache->vsize != vsize || cache->depth != depth_flag) {
    cache->hlen = hsize;
    cache->vlen = vsize;
    cache->htaps = MakeBlipKernel(&cache->hlen, depth_flag);
    cache->vtaps = MakeBlipKernel(&cache->vlen, depth_flag);
    cache->hsize = hsize;
    cache->vsize = vsize;
    cache->depth = depth_flag;
  }
  const int32_t imw = in.width, imh = in.height;
  const int32_t nh = cache->hlen, nv = cache->vlen;
  // Only positions where the whole kernel fits are computed: width 640 with nh 17 gives netw 624.
  const int32_t netw = imw - (nh - 1), neth = imh - (nv - 1);
  if (!MOLT_CHECK(netw > 0 && neth > 0)) return nullptr;
  Grey16Image& out = cache->output;
  if (!MOLT_CHECK(out.Wid() == imw && out.Hei() == imh)) Shape(&out, imw, imh);

  // A power-of-two count lets a ring slot be r & (rows - 1): nv 17 gives 32 rows.
  int32_t rows = 1;
  while (rows < nv) rows <<= 1;
  const int32_t ring_stride = (netw + 7) & ~7;
  if (cache->ring_rows != rows || cache->ring_stride != ring_stride) {
    cache->ring.assign(static_cast<size_t>(rows) * ring_stride + 8, 0);
    cache->ring_rows = rows;
    cache->ring_stride = ring_stride;
  }
  auto ring_row = [&](int32_t r) { return cache->ring.data() + static_cast<int64_t>(r & (rows - 1)) * ring_stride; };

  // Primes the ring with the first nv - 1 filtered rows, so each output row needs just one new
  // horizontal pass.
  for (int32_t r = 0; r < nv - 1; ++r) FilterRow(in.Row(r), ring_row(r), cache->htaps, nh, netw);
  const int32_t top = (nv - 1) / 2, left = (nh - 1) / 2;
  for (int32_t y = 0; y < top; ++y) ZeroI16(reinterpret_cast<int16_t*>(out.Row(y)), out.stride);
  for (int32_t i = 0; i < neth; ++i) {
    // Source row i + nv - 1 fills the slot of that number; taps j then read source rows i..i + nv
    // - 1. The result lands at centre row top + i, shifted right by left columns.
    FilterRow(in.Row(i + nv - 1), ring_row(nv - 1 + i), cache->htaps, nh, netw);
    uint16_t* o = out.Row(top + i);
    // Zeroing the whole stride clears the left and right border columns as well.
    ZeroI16(reinterpret_cast<int16_t*>(o), out.stride);
    for (int32_t j = 0; j < nv; ++j) MulHiAccU16Best(o + left, cache->vtaps[j], ring_row(i + j), netw);
  }
  for (int32_t y = top + neth; y < imh; ++y)
    ZeroI16(reinterpret_cast<int16_t*>(out.Row(y)), out.stride);
  return &out;
}

Dib24 ImageToDib24(const Grey16Image& image) {
  Dib24 dib;
  dib.width = image.width;
  dib.height = image.height;
  // Rows are padded to 4 bytes: width 5 needs 15 bytes, rounded to 16.
  const int64_t row_bytes = (3 * int64_t{image.width} + 3) & ~int64_t{3};
  dib.pixels.assign(row_bytes * image.height, 0);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint16_t* src = image.Row(y);
    // Image row 0 becomes the last row in memory.
    uint8_t* dst = dib.pixels.data() + row_bytes * (image.height - 1 - y);  // bottom-up
    for (int32_t x = 0; x < image.width; ++x)
      dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = static_cast<uint8_t>(src[x] >> 8);
  }
  return dib;
}

}  // namespace molt
