// Luma and chroma blur; see luma_chroma_blur.h. Both passes are whole-row sweeps (scale and
// multiply-add over float rows): the horizontal one over a copy of the row with its ends
// replicated, the vertical one over the plane's rows, clamped at the top and the bottom. The
// first pass runs just far enough ahead of the second for the vertical kernels, so a frame
// changed in place is read before it is written.
#include "imaging/filters/luma_chroma_blur.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "imaging/buffers/buffer_create.h"
#include "imaging/filters/blur_rows.h"
#include "solver/float_kernels.h"

namespace molt {

namespace {

struct FreeDeleter {
  void operator()(void* p) const { free(p); }
};
using FloatRow = std::unique_ptr<float, FreeDeleter>;

float* AlignedFloats(int64_t count) {
  size_t bytes = (static_cast<size_t>(count > 0 ? count : 1) * sizeof(float) + 63) & ~size_t{63};
  return static_cast<float*>(aligned_alloc(64, bytes));
}

// The destination of the blur: a new float frame carrying src's description, or src itself.
ImgBuffer* Destination(ImgBuffer* src, int32_t keep_source) {
  if (!keep_source) {
    src->MakePrivate();
    return src;
  }
  ImgBuffer* dst = NewGenericFloatOrEmpty(src->Wid(), src->Hei(), src->WhiteScale(), nullptr);
  if (src->AlphaMode() == 1) dst->SetAlphaMode(1);
  dst->CopyMetaFrom(src);
  return dst;
}

}  // namespace

void FitIntoUnitRange(float* p) {
  float r = p[0], g = p[1], b = p[2];
  if (r < 0 || g < 0 || b < 0) {
    const float l = kLumaR * r + kLumaG * g + kLumaB * b;
    if (l < 0) {
      r = g = b = 0;
    } else {
      float t = 1;
      for (float c : {r, g, b})
        if (c < 0) t = std::fmin(t, -l / (c - l));
      r = std::fmax(0.0f, l + t * (r - l));
      g = std::fmax(0.0f, l + t * (g - l));
      b = std::fmax(0.0f, l + t * (b - l));
    }
  }
  if (r > 1 || g > 1 || b > 1) {
    float l = kLumaR * r + kLumaG * g + kLumaB * b;
    if (l > 1) {
      r /= l;
      g /= l;
      b /= l;
      l = 1;
    }
    float t = 1;
    for (float c : {r, g, b})
      if (c > 1 && c != l) t = std::fmin(t, (1 - l) / (c - l));
    r = std::fmin(1.0f, l + t * (r - l));
    g = std::fmin(1.0f, l + t * (g - l));
    b = std::fmin(1.0f, l + t * (b - l));
  }
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

void GaussianKernel(double s, Tab<float>* taps) {
  taps->Clear();
  if (!(s > 0)) {
    taps->Append(1.0f);
    return;
  }
  const double reach = std::nearbyint(3.1 * s);
  const int32_t r = reach < kMaxBlurRadius ? static_cast<int32_t>(reach) : kMaxBlurRadius;
  const double t = 1.0 / s;
  float sum = 0;
  for (int32_t i = 0; i <= 2 * r; ++i) {
    const double d = (i - r) * t;
    const float tap = static_cast<float>(std::exp(-d * d));
    taps->Append(tap);
    sum += tap;
  }
  const float scale = 1.0f / sum;
  for (float& tap : *taps) tap *= scale;
}

// ---- BlurPlane

bool BlurPlane::Init(int32_t width, int32_t height, int32_t ring_rows,
                     const Tab<float>& horizontal) {
  width_ = width;
  height_ = height;
  ring_ = ring_rows > 0 ? ring_rows : 1;
  radius_ = horizontal.Count() / 2;
  stride_ = (width + 15) & ~15;
  plane_ = AlignedFloats(static_cast<int64_t>(stride_) * ring_);
  padded_ = AlignedFloats(static_cast<int64_t>(width) + 2 * radius_);
  accum_ = AlignedFloats(width);
  kernel_centre_ = horizontal.Data() + radius_;
  return plane_ && padded_ && accum_;
}

BlurPlane::~BlurPlane() {
  free(plane_);
  free(padded_);
  free(accum_);
}

void BlurPlane::BlurRow(int32_t y) {
  if (width_ <= 0) return;
  float* row = Row(y);
  const int32_t r = radius_, w = width_;
  memcpy(padded_ + r, row, sizeof(float) * w);
  for (int32_t i = 0; i < r; ++i) {
    padded_[i] = row[0];
    padded_[r + w + i] = row[w - 1];
  }
  ScaleF32(accum_, kernel_centre_[0], row, w);
  for (int32_t j = 1; j <= r; ++j)
    AxpyPairF32(accum_, kernel_centre_[j], padded_ + r - j, padded_ + r + j, w);
  memcpy(row, accum_, sizeof(float) * w);
}

void BlurPlane::AccumulateColumn(int32_t y, const float* kernel, int32_t count, float* r, float* g,
                                 float* b, float cr, float cg, float cb) {
  const int32_t reach = count / 2, w = width_;
  const float* centre = kernel + reach;
  const float* column = Row(y);
  if (reach > 0) {
    ScaleF32(accum_, centre[0], Row(y), w);
    for (int32_t j = 1; j <= reach; ++j) {
      const int32_t above = y - j > 0 ? y - j : 0;
      const int32_t below = y + j < height_ - 1 ? y + j : height_ - 1;
      AxpyPairF32(accum_, centre[j], Row(above), Row(below), w);
    }
    column = accum_;
  }
  AxpyF32(r, cr, column, w);
  AxpyF32(g, cg, column, w);
  AxpyF32(b, cb, column, w);
}

// ---- LumaChromaBlur

ImgBuffer* LumaChromaBlur(ImgBuffer* src, double lumaWidth, double chromaWidth, double pixelAspect,
                          int32_t keepSource) {
  if (!(pixelAspect > 0)) pixelAspect = 1;
  Tab<float> luma_h, luma_v, chroma_h, chroma_v;
  GaussianKernel(lumaWidth, &luma_h);
  GaussianKernel(lumaWidth / pixelAspect, &luma_v);
  GaussianKernel(chromaWidth, &chroma_h);
  GaussianKernel(chromaWidth / pixelAspect, &chroma_v);

  const int32_t w = src->Wid(), h = src->Hei();
  // Float and half frames may hold values outside 0..1 that are meant (high dynamic range);
  // only integer frames are fitted into the range.
  const bool fit = src->FloatKind() == 0;
  ImgBuffer* dst = Destination(src, keepSource);
  if (w <= 0 || h <= 0) return dst;

  // The first pass runs `ahead` rows in front of the second; the ring holds what the vertical
  // kernels reach on both sides.
  const int32_t ahead = (luma_v.Count() > chroma_v.Count() ? luma_v.Count() : chroma_v.Count()) / 2;
  const int32_t ring = 2 * ahead + 1 < h ? 2 * ahead + 1 : h;
  BlurPlane y_plane, u_plane, v_plane;
  FloatRow rgb(AlignedFloats(3 * static_cast<int64_t>(w)));
  FloatRow planar(AlignedFloats(3 * static_cast<int64_t>((w + 15) & ~15)));
  if (!y_plane.Init(w, h, ring, luma_h) || !u_plane.Init(w, h, ring, chroma_h) ||
      !v_plane.Init(w, h, ring, chroma_h) || !rgb || !planar)
    return dst;  // no memory for the planes: the frame stays unblurred
  float* const p = rgb.get();
  float* const red = planar.get();
  float* const green = red + ((w + 15) & ~15);
  float* const blue = green + ((w + 15) & ~15);
  std::unique_ptr<uint8_t[]> alpha;
  if (keepSource && src->AlphaMode() == 1 && dst->AlphaMode() == 1) alpha.reset(new uint8_t[w]);

  int32_t split = 0;  // rows through the first pass
  for (int32_t y = 0; y < h; ++y) {
    // First pass: split rows into the planes and blur them horizontally.
    for (; split < h && split <= y + ahead; ++split) {
      src->GetRowFloat(0, split, w, p);
      SplitYuv(p, y_plane.Row(split), u_plane.Row(split), v_plane.Row(split), w);
      if (luma_h.Count() > 1) y_plane.BlurRow(split);
      if (chroma_h.Count() > 1) {
        u_plane.BlurRow(split);
        v_plane.BlurRow(split);
      }
    }
    // Second pass: blur vertically, recombine, fit, write.
    memset(red, 0, sizeof(float) * 3 * ((w + 15) & ~15));
    y_plane.AccumulateColumn(y, luma_v.Data(), luma_v.Count(), red, green, blue, 1, 1, 1);
    u_plane.AccumulateColumn(y, chroma_v.Data(), chroma_v.Count(), red, green, blue, 0, kUToG,
                             kUToB);
    v_plane.AccumulateColumn(y, chroma_v.Data(), chroma_v.Count(), red, green, blue, kVToR, kVToG,
                             0);
    InterleaveRgb(red, green, blue, p, w);
    if (fit)
      for (int32_t x = 0; x < w; ++x) FitIntoUnitRange(p + 3 * x);
    dst->SetRowFloat(0, y, w, p);
    if (alpha) {
      src->GetAlphaRow(0, y, w, alpha.get());
      dst->SetAlphaRow(0, y, w, alpha.get());
    }
  }
  return dst;
}

}  // namespace molt
