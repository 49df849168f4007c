// Luma and chroma blur; see luma_chroma_blur.h. Both passes are whole-row sweeps (scale and
// multiply-add over float rows): the horizontal one over a copy of the row with its ends
// replicated, the vertical one over the plane's rows, clamped at the top and bottom.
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

// BT.709 luma and colour differences, and their inverse.
constexpr float kYr = 0.2126f, kYg = 0.7152f, kYb = 0.0722f;
constexpr float kUr = -0.09991f, kUg = -0.33609f, kUb = 0.436f;
constexpr float kVr = 0.615f, kVg = -0.55861f, kVb = -0.05639f;
constexpr float kUtoG = -0.21482f, kUtoB = 2.12798f;
constexpr float kVtoR = 1.28033f, kVtoG = -0.38059f;

float* AlignedFloats(int64_t count) {
  size_t bytes = (static_cast<size_t>(count > 0 ? count : 1) * sizeof(float) + 63) & ~size_t{63};
  return static_cast<float*>(aligned_alloc(64, bytes));
}

struct FreeDeleter {
  void operator()(void* p) const { free(p); }
};
using FloatRow = std::unique_ptr<float, FreeDeleter>;

}  // namespace

void FitIntoUnitRange(float* p) {
  float r = p[0], g = p[1], b = p[2];
  if (r < 0 || g < 0 || b < 0) {
    const float l = kYr * r + kYg * g + kYb * b;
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
    float l = kYr * r + kYg * g + kYb * b;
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

namespace {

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

bool BlurPlane::Init(int32_t width, int32_t height, const Tab<float>& horizontal) {
  width_ = width;
  height_ = height;
  radius_ = horizontal.Count() / 2;
  stride_ = (width + 15) & ~15;
  plane_ = AlignedFloats(static_cast<int64_t>(stride_) * height);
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

void BlurPlane::AccumulateColumn(int32_t y, const float* kernel, int32_t count, float* rgb,
                                 float cr, float cg, float cb) {
  const int32_t r = count / 2, w = width_;
  const float* centre = kernel + r;
  ScaleF32(accum_, centre[0], Row(y), w);
  for (int32_t j = 1; j <= r; ++j) {
    const int32_t above = y - j > 0 ? y - j : 0;
    const int32_t below = y + j < height_ - 1 ? y + j : height_ - 1;
    AxpyPairF32(accum_, centre[j], Row(above), Row(below), w);
  }
  for (int32_t x = 0; x < w; ++x) {
    const float a = accum_[x];
    rgb[3 * x] += a * cr;
    rgb[3 * x + 1] += a * cg;
    rgb[3 * x + 2] += a * cb;
  }
}

// ---- LumaChromaBlur

ImgBuffer* LumaChromaBlur(ImgBuffer* src, double lumaWidth, double chromaWidth,
                          double pixelAspect, int32_t keepSource) {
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

  BlurPlane y_plane, u_plane, v_plane;
  FloatRow rgb(AlignedFloats(3 * static_cast<int64_t>(w)));
  std::unique_ptr<uint8_t[]> alpha;
  const bool planes = y_plane.Init(w, h, luma_h) && u_plane.Init(w, h, chroma_h) &&
                      v_plane.Init(w, h, chroma_h) && rgb;
  if (!planes) return dst;  // no memory for the planes: the frame stays unblurred
  if (keepSource && src->AlphaMode() == 1 && dst->AlphaMode() == 1)
    alpha.reset(new uint8_t[w]);

  // First pass: split every row into the planes and blur it horizontally.
  float* p = rgb.get();
  for (int32_t y = 0; y < h; ++y) {
    src->GetRowFloat(0, y, w, p);
    float* yr = y_plane.Row(y);
    float* ur = u_plane.Row(y);
    float* vr = v_plane.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      const float r = p[3 * x], g = p[3 * x + 1], b = p[3 * x + 2];
      yr[x] = kYr * r + kYg * g + kYb * b;
      ur[x] = kUr * r + kUg * g + kUb * b;
      vr[x] = kVr * r + kVg * g + kVb * b;
    }
    if (luma_h.Count() > 1) y_plane.BlurRow(y);
    if (chroma_h.Count() > 1) {
      u_plane.BlurRow(y);
      v_plane.BlurRow(y);
    }
  }

  // Second pass: blur vertically, recombine, fit, write.
  for (int32_t y = 0; y < h; ++y) {
    memset(p, 0, sizeof(float) * 3 * w);
    if (luma_v.Count() < 2) {
      const float* yr = y_plane.Row(y);
      for (int32_t x = 0; x < w; ++x) p[3 * x] += yr[x], p[3 * x + 1] += yr[x], p[3 * x + 2] += yr[x];
    } else {
      y_plane.AccumulateColumn(y, luma_v.Data(), luma_v.Count(), p, 1, 1, 1);
    }
    if (chroma_v.Count() < 2) {
      const float* ur = u_plane.Row(y);
      const float* vr = v_plane.Row(y);
      for (int32_t x = 0; x < w; ++x) {
        p[3 * x + 1] += ur[x] * kUtoG;
        p[3 * x + 2] += ur[x] * kUtoB;
        p[3 * x] += vr[x] * kVtoR;
        p[3 * x + 1] += vr[x] * kVtoG;
      }
    } else {
      u_plane.AccumulateColumn(y, chroma_v.Data(), chroma_v.Count(), p, 0, kUtoG, kUtoB);
      v_plane.AccumulateColumn(y, chroma_v.Data(), chroma_v.Count(), p, kVtoR, kVtoG, 0);
    }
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
