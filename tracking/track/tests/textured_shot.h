// Synthetic footage for the tracking tests and benchmarks: a smooth texture (a sum of plane
// waves of wavelengths 8 to 40 pixels) moved from frame to frame by known sub-pixel
// translations and rotations and lit with a known gain and offset, rendered exactly at every
// pixel centre. A point p0 of frame 0 is at TruthAt(f, p0) in frame f.
//
// The footage is read through the reader factory: a name ending in ".syn" that was registered
// with RegisterTexturedShot gives a reader of that motion.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "foundation/vector.h"
#include "imaging/buffers/buffer_create.h"
#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/test_support/synthetic_footage_reader.h"

namespace molt {

struct FrameMotion {
  double dx = 0, dy = 0;  // translation in pixels
  double angle = 0;       // rotation about the frame centre, radians
  double gain = 1, offset = 0;
};

struct TexturedSpec {
  int32_t width = 320, height = 240;
  uint32_t seed = 1;
  std::vector<FrameMotion> frames;

  // Frame f shows the texture rotated by angle about the centre, then translated.
  Point TruthAt(int32_t f, const Point& p0) const {
    const FrameMotion& m = frames[f];
    const double cx = 0.5 * (width - 1), cy = 0.5 * (height - 1);
    const double c = std::cos(m.angle), s = std::sin(m.angle);
    const double x = p0.x - cx, y = p0.y - cy;
    return Point{cx + c * x - s * y + m.dx, cy + s * x + c * y + m.dy};
  }
  // Normalised position of a pixel position.
  Point Normalised(const Point& p) const {
    return Point{(p.x + 0.5) * 2 / width - 1, (p.y + 0.5) * 2 / height - 1};
  }
  Point Pixels(const Point& n) const {
    return Point{(1 + n.x) * 0.5 * width - 0.5, (1 + n.y) * 0.5 * height - 0.5};
  }
};

// Renders frame f of the described footage as 16-bit RGB: grey texture, red and blue slightly
// different.
inline ImgBuffer* RenderTexturedFrame(const TexturedSpec& spec, int32_t f) {
  constexpr int kWaves = 16;
  constexpr double kTwoPi = 6.283185307179586;
  std::mt19937 rng(spec.seed);
  std::uniform_real_distribution<double> unit(0, 1);
  const FrameMotion m = f >= 0 && f < static_cast<int32_t>(spec.frames.size()) ? spec.frames[f]
                                                                               : FrameMotion{};
  const int32_t w = spec.width, h = spec.height;
  const double cx = 0.5 * (w - 1), cy = 0.5 * (h - 1);
  const double c = std::cos(m.angle), s = std::sin(m.angle);
  // A plane wave sin(2 pi k.q + phi) of the texture coordinates q = R^-1 (p - centre - t) +
  // centre is the plane wave of frequency R k in p: separable into row and column factors.
  std::vector<double> field(static_cast<size_t>(w) * h, 0.0);
  std::vector<double> sa(w), ca(w);
  for (int k = 0; k < kWaves; ++k) {
    const double wavelength = 8 + 32 * unit(rng);
    const double dir = kTwoPi * unit(rng);
    const double phase = kTwoPi * unit(rng);
    const double amp = 0.5 + unit(rng);
    const double kx = std::cos(dir) / wavelength, ky = std::sin(dir) / wavelength;
    const double rx = c * kx - s * ky, ry = s * kx + c * ky;  // R k
    const double phi = phase + kTwoPi * (kx * cx + ky * cy - rx * (cx + m.dx) - ry * (cy + m.dy));
    for (int32_t x = 0; x < w; ++x) {
      sa[x] = std::sin(kTwoPi * rx * x + phi);
      ca[x] = std::cos(kTwoPi * rx * x + phi);
    }
    for (int32_t y = 0; y < h; ++y) {
      const double sb = std::sin(kTwoPi * ry * y), cb = std::cos(kTwoPi * ry * y);
      double* row = field.data() + static_cast<size_t>(y) * w;
      for (int32_t x = 0; x < w; ++x) row[x] += amp * (sa[x] * cb + ca[x] * sb);
    }
  }
  ImgBuffer* image = NewGeneric48OrEmpty(w, h, nullptr);
  std::vector<uint16_t> row(4 * static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const double t = 0.5 + 0.045 * field[static_cast<size_t>(y) * w + x];
      for (int ch = 0; ch < 3; ++ch) {
        const double v = (m.gain * (t * (0.9 + 0.05 * ch)) + m.offset) * 65535.0;
        row[4 * x + ch] = static_cast<uint16_t>(std::lround(std::fmin(65535.0, std::fmax(0.0, v))));
      }
      row[4 * x + 3] = 65535;
    }
    image->SetRowRGBA64(0, y, w, row.data());
  }
  image->SetSourceDepth(kDepth16);
  return image;
}

class TexturedReader : public SyntheticFootageReader {
 public:
  explicit TexturedReader(TexturedSpec spec)
      : SyntheticFootageReader(spec.width, spec.height, static_cast<int32_t>(spec.frames.size())),
        spec_(std::move(spec)) {}
  ImgBuffer* ReadFrame(int32_t index, const FrameReadParams&) override {
    Reads().fetch_add(1);
    return RenderTexturedFrame(spec_, index);
  }
  // Frames read by every synthetic reader so far.
  static std::atomic<int64_t>& Reads() {
    static std::atomic<int64_t> reads{0};
    return reads;
  }

 private:
  TexturedSpec spec_;
};

inline std::map<std::string, TexturedSpec>& TexturedRegistry() {
  static std::map<std::string, TexturedSpec> registry;
  return registry;
}
inline std::mutex& TexturedRegistryLock() {
  static std::mutex lock;
  return lock;
}

inline Reader* OpenTexturedReader(StringBuf& name) {
  std::lock_guard<std::mutex> lock(TexturedRegistryLock());
  auto it = TexturedRegistry().find(name.Text());
  if (it == TexturedRegistry().end()) return OpenPlaceholderReader(name);
  return new TexturedReader(it->second);
}

inline void RegisterTexturedShot(const std::string& path, const TexturedSpec& spec) {
  std::lock_guard<std::mutex> lock(TexturedRegistryLock());
  TexturedRegistry()[path] = spec;
}

}  // namespace molt
