/*
 * Applies colour curves to a frame by one of two paths. On the byte path, KurveTables builds
 * per-channel lookups and a luminance gain table once, and MapRow rewrites each BGR byte row. On
 * the float path, each pixel passes through the enabled R, G and B curves, then MapLumaSat, then a
 * clamp to quad[1]..quad[3]. ApplyKurvesTask holds per-worker scratch rows so ParallelFor chunks
 * run concurrently, and PrepareRowTarget and FinishRowTarget decide between working in place and
 * writing into a new buffer.
 */
#include "imaging/filters/apply_kurves.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "foundation/thread_pool.h"
#include "imaging/filters/row_target.h"

namespace molt {

namespace {

int32_t RoundClamp(double v, int32_t hi) {
  double r = std::nearbyint(v);
  if (!(r > 0)) return 0;
  return r > hi ? hi : static_cast<int32_t>(r);
}

}  // namespace

KurveTables::KurveTables(const KurveSplines& k) {
  const bool y = k.Enabled(kKurveY);
  // Any flag under mask 0xE decides whether 12-bit channel lookups are built to feed the gain.
  const bool any_rgb = k.flags() & 0xE;
  // Channel order of a 24-bit row: B, G, R.
  const int32_t channel_of[3] = {kKurveB, kKurveG, kKurveR};
  if (y) {
    use_gain = true;
    gain[0] = 0;
    // Entry i is Y(x)/x times 256 at x = i/1023, so a curve that doubles luminance there stores
    // 512. MapRow's weights sum to 65536, so its index reaches at most 1023.
    for (int32_t i = 1; i <= 1024; ++i) {
      double x = i / 1023.0;
      float ratio = static_cast<float>(k.At(kKurveY, x) / x);
      gain[i] = static_cast<uint16_t>(RoundClamp(double{ratio} * 256, 65535));
    }
    gain[0] = gain[1];
    if (any_rgb) {
      use_lut12 = true;
      for (int32_t c = 0; c < 3; ++c)
        for (int32_t i = 0; i < 256; ++i)
          lut12[c][i] = k.Enabled(channel_of[c])
                            ? static_cast<uint16_t>(RoundClamp(k.At(channel_of[c], i / 255.0) * 4095, 4095))
                            : static_cast<uint16_t>(i * 16 + (i >> 4));
    }
  } else {
    use_lut8 = true;
    for (int32_t c = 0; c < 3; ++c)
      for (int32_t i = 0; i < 256; ++i)
        lut8[c][i] = k.Enabled(channel_of[c])
                         ? static_cast<uint8_t>(RoundClamp(k.At(channel_of[c], i / 255.0) * 255, 255))
                         : static_cast<uint8_t>(i);
  }
}

void KurveTables::MapRow(uint8_t* p, int32_t width) const {
  for (int32_t x = 0; x < width; ++x, p += 3) {
    if (use_lut8) {
      p[0] = lut8[0][p[0]], p[1] = lut8[1][p[1]], p[2] = lut8[2][p[2]];
      continue;
    }
    uint32_t b12, g12, r12;
    if (use_lut12) {
      b12 = lut12[0][p[0]], g12 = lut12[1][p[1]], r12 = lut12[2][p[2]];
    } else {
      b12 = p[0] * 16u + (p[0] >> 4), g12 = p[1] * 16u + (p[1] >> 4), r12 = p[2] * 16u + (p[2] >> 4);
    }
    // 0.2126, 0.7152 and 0.0722 scaled by 65536; shifting by 18 maps 12-bit luminance onto
    // 0..1023, and white (4095) lands on 1023.
    uint32_t k = gain[(r12 * 13933 + g12 * 46871 + b12 * 4732) >> 18];
    // The gain is times 256 and the channel 12 bits, so shifting by 12 returns to 8 bits: 4095 *
    // 256 >> 12 = 255, and larger gains saturate at 255.
    p[0] = static_cast<uint8_t>(std::min<uint32_t>(255, (b12 * k) >> 12));
    p[1] = static_cast<uint8_t>(std::min<uint32_t>(255, (g12 * k) >> 12));
    p[2] = static_cast<uint8_t>(std::min<uint32_t>(255, (r12 * k) >> 12));
  }
}

namespace {

class ApplyKurvesTask : public ParallelTask {
 public:
  ApplyKurvesTask(const KurveSplines& curves, ImgBuffer* src, ImgBuffer* dst, const ImgRect& rect,
                  bool float_path, int32_t workers)
      : curves_(curves), src_(src), dst_(dst), left_(rect.left), top_(rect.top),
        width_(rect.right - rect.left), float_path_(float_path),
        low_(static_cast<float>(curves.quad()[1])), high_(static_cast<float>(curves.quad()[3])) {
    if (float_path) floats_.resize(size_t(workers) * width_ * 3);
    else tables_.emplace(curves), bytes_.resize(size_t(workers) * ((3 * width_ + 15) & ~15));
    // Alpha rows are copied only into a separate destination whose source has alpha mode 1.
    if (src->AlphaMode() == 1 && src != dst) alpha_.resize(size_t(workers) * width_);
  }

  void Run(int32_t start, int32_t count, int32_t worker) override {
    for (int32_t y = start; y < start + count; ++y) {
      const int32_t row = top_ + y;
      if (float_path_) {
        float* f = floats_.data() + size_t(worker) * width_ * 3;
        src_->GetRowFloat(left_, row, width_, f);
        for (int32_t x = 0; x < width_; ++x) MapPixel(f + 3 * x);
        dst_->SetRowFloat(left_, row, width_, f);
      } else {
        uint8_t* b = bytes_.data() + size_t(worker) * ((3 * width_ + 15) & ~15);
        src_->GetRowRGB24(left_, row, width_, b);
        tables_->MapRow(b, width_);
        dst_->SetRowRGB24(left_, row, width_, b);
      }
      if (!alpha_.empty()) {
        uint8_t* a = alpha_.data() + size_t(worker) * width_;
        src_->GetAlphaRow(left_, row, width_, a);
        dst_->SetAlphaRow(left_, row, width_, a);
      }
    }
  }

 private:
  void MapPixel(float* p) const {
    for (int32_t c = kKurveR; c <= kKurveB; ++c)
      if (curves_.Enabled(c)) p[c - 1] = static_cast<float>(curves_.At(c, p[c - 1]));
    curves_.MapLumaSat<float>(&p[0], &p[1], &p[2]);
    // The result is clamped into quad[1]..quad[3], the range low_ and high_ were taken from.
    for (int c = 0; c < 3; ++c) p[c] = std::min(high_, std::max(low_, p[c]));
  }

  const KurveSplines& curves_;
  ImgBuffer* src_;
  ImgBuffer* dst_;
  int32_t left_, top_, width_;
  bool float_path_;
  float low_, high_;
  std::optional<KurveTables> tables_;
  std::vector<float> floats_;
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> alpha_;
};

}  // namespace

ImgBuffer* ApplyKurves(bool parallel, ImgBuffer* src, int32_t* keep_source, const FetchRequest& r) {
  return ApplyKurves(parallel, src, keep_source, KurveSplines(r.curveMask, r.curveQuad, r.curveX, r.curveY));
}

ImgBuffer* ApplyKurves(bool parallel, ImgBuffer* src, int32_t* keep_source, const KurveSplines& curves) {
  if (!src) return nullptr;
  const RowTarget target = PrepareRowTarget(src, *keep_source);
  const int32_t h = target.rect.bottom - target.rect.top;
  const int32_t workers = std::max(1, PoolWorkerCount());
  // 16-bit and float frames, and any use of the S curve, take the float path; only plain 8-bit
  // frames use the tables.
  const bool float_path = src->Is16Bit() || src->FloatKind() != 0 || curves.Enabled(kKurveS);
  ApplyKurvesTask task(curves, src, target.dst, target.rect, float_path, workers);
  if (parallel && PoolWorkerCount() > 0) {
    // Chunks of at least 32 rows, otherwise about 16 per worker rounded up: 2160 rows and 4
    // workers give (2160 + 63) / 64 = 34.
    ParallelFor(task, 0, h, std::max(32, (h + 16 * workers - 1) / (16 * workers)));
  } else {
    task.Run(0, h, 0);
  }
  return FinishRowTarget(src, target, keep_source);
}

}  // namespace molt
