/*
 * Upsamples single-channel float images onto a magnified grid with r - 1 new samples between
 * source samples, and keeps each image's allocated rectangle apart from its visible window.
 * Upsample picks a shift for r and a 64-phase table for the filter. It has UpsampleTask compute
 * the output rows in parallel from the source's allocated samples, then crops the result to the
 * wanted rectangle. Crop moves only the window and origin, so samples outside the window stay
 * readable as filter margin for a later upsampling.
 */
#include "tracking/track/mf_image.h"

#include <algorithm>

#include "foundation/check.h"
#include "foundation/thread_pool.h"
#include "imaging/kernels/resample_tables.h"

namespace molt {
namespace {

int32_t ShiftOf(int32_t r) {
  switch (r) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default:
      // Any other factor trips the check and is treated as 1.
      MOLT_CHECK(!"magnification must be 1, 2, 4 or 8");
      return 0;
  }
}

// The 64 x 64 phase table of a filter: taps per axis, floats per entry, the weights.
struct PhaseKernel {
  int32_t taps;
  int32_t block;
  const float* weights;
};

PhaseKernel KernelOf(int32_t filter) {
  switch (filter) {
    case 1: {
      const ResampleTable& t = ResampleTableOf(ResampleKernel::kLanczos2);
      return {t.taps, t.entry_stride, t.floats};
    }
    case 2: {
      const ResampleTable& t = ResampleTableOf(ResampleKernel::kLanczos3);
      return {t.taps, t.entry_stride, t.floats};
    }
    case 3: {
      const ResampleTable& t = ResampleTableOf(ResampleKernel::kMitchell);
      return {t.taps, t.entry_stride, t.floats};
    }
    case 0:
      break;
    default:
      MOLT_CHECK(!"unknown resampling filter");
      break;
  }
  // Filter 0 and unknown filters use the bilinear table, with 2 taps and 4 floats per entry.
  return {2, 4, BilinearTable()};
}

// Computes rows of the upsampled image, each from the taps x taps source samples around it.
class UpsampleTask : public ParallelTask {
 public:
  UpsampleTask(const MFImage& source, MFImage* out, const PhaseKernel& kernel, int32_t shift,
               int32_t margin)
      : source_(source), out_(out), kernel_(kernel), shift_(shift), margin_(margin) {}

  void Run(int32_t start, int32_t count, int32_t) override {
    for (int32_t i = start; i < start + count; ++i) Row(i);
  }

 private:
  void Row(int32_t i) {
    const int32_t r = 1 << shift_, mask = r - 1;
    const int32_t Y = out_->allocated.top + i;
    // by is the source row at or above Y, and py is its phase in 64ths: r = 4 and Y = 13 give by =
    // 3 and py = 16.
    const int32_t by = Y >> shift_, py = ((Y & mask) * 64) >> shift_;
    const ImgRect& a = source_.allocated;
    float* dst = out_->data.data() + static_cast<int64_t>(i) * out_->stride;
    for (int32_t X = out_->allocated.left; X < out_->allocated.right; ++X) {
      const int32_t bx = X >> shift_, px = ((X & mask) * 64) >> shift_;
      const float* w = kernel_.weights + static_cast<int64_t>(py * 64 + px) * kernel_.block;
      float sum = 0;
      for (int32_t k = 0; k < kernel_.taps; ++k) {
        const int32_t sy = by - margin_ + k;
        // Taps outside the source's allocated rectangle are skipped, and the sum is not rescaled
        // for them.
        if (sy < a.top || sy >= a.bottom) continue;
        const float* row = source_.AllocatedRow(sy - a.top);
        for (int32_t l = 0; l < kernel_.taps; ++l) {
          const float wt = w[k * kernel_.taps + l];
          const int32_t sx = bx - margin_ + l;
          if (wt == 0 || sx < a.left || sx >= a.right) continue;
          sum += wt * row[sx - a.left];
        }
      }
      dst[X - out_->allocated.left] = sum;
    }
  }

  const MFImage& source_;
  MFImage* out_;
  PhaseKernel kernel_;
  int32_t shift_, margin_;
};

}  // namespace

// This is the number of source samples callers add around a rectangle before upsampling with this
// filter; bilinear needs none.
int32_t FilterMargin(int32_t filter) {
  switch (filter) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 1;
    default:
      MOLT_CHECK(!"unknown resampling filter");
      return 0;
  }
}

MFImage::MFImage(int32_t fw, int32_t fh, const ImgRect& rect)
    : width(std::max(0, rect.right - rect.left)),
      height(std::max(0, rect.bottom - rect.top)),
      stride((width + 16) & ~15),
      window(rect),
      allocated(rect),
      full_width(fw),
      full_height(fh) {
  data.assign(static_cast<size_t>(stride) * height, 0.0f);
}

void MFImage::Crop(int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t aw = allocated.right - allocated.left, ah = allocated.bottom - allocated.top;
  if (!MOLT_CHECK(x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= aw && y + h <= ah)) return;
  window = ImgRect{allocated.left + x, allocated.top + y, allocated.left + x + w,
                   allocated.top + y + h};
  width = w;
  height = h;
  // origin indexes the window's first sample in data; allocated and data are left unchanged.
  origin = x + static_cast<int64_t>(y) * stride;
}

std::unique_ptr<MFImage> MFImage::Upsample(const MFImage& source, int32_t r, int32_t filter,
                                           const ImgRect& wanted) {
  const int32_t s = ShiftOf(r);
  // r is replaced by the power of two actually used.
  r = 1 << s;
  const PhaseKernel kernel = KernelOf(filter);
  // c is the number of source samples each output needs before the sample at or above it.
  const int32_t c = (kernel.taps - 2) / 2;
  const ImgRect& a = source.allocated;
  const int32_t x0 = std::max(a.left, (wanted.left >> s) - c);
  const int32_t x1 = std::min(((r + wanted.right - 2) >> s) + c + 1, a.right) - c;
  const int32_t y0 = std::max(a.top, (wanted.top >> s) - c);
  const int32_t y1 = std::min(((r + wanted.bottom - 2) >> s) + c + 1, a.bottom) - c;
  // rect spans only source-aligned positions whose taps start inside allocated. With s = 2, c = 1,
  // a.left = 0 and wanted.left = 17: x0 = 3, so rect.left = 16, which is source column 4.
  const ImgRect rect{(x0 + c) << s, (y0 + c) << s, ((x1 - 1) << s) + 1, ((y1 - 1) << s) + 1};
  if (rect.right <= rect.left || rect.bottom <= rect.top) return nullptr;
  auto out = std::make_unique<MFImage>(((source.full_width - 1) << s) + 1,
                                       ((source.full_height - 1) << s) + 1, rect);
  UpsampleTask task(source, out.get(), kernel, s, c);
  const int32_t workers = std::max(1, PoolWorkerCount());
  // Rows are split into about two chunks per worker.
  const int32_t chunk = (out->height + 2 * workers - 1) / (2 * workers);
  ParallelFor(task, 0, out->height, chunk);
  const int32_t left = std::max(wanted.left, rect.left), top = std::max(wanted.top, rect.top);
  const int32_t w = std::min(rect.right, wanted.right) - left;
  const int32_t h = std::min(rect.bottom, wanted.bottom) - top;
  // The result is null when wanted does not overlap what the source can produce.
  if (w <= 0 || h <= 0) return nullptr;
  out->Crop(left - rect.left, top - rect.top, w, h);
  return out;
}

}  // namespace molt
