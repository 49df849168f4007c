// A synthetic shot for the automatic-tracking tests and benchmark: two textured planes (spots
// of light and dark paint at random places) seen by a pinhole camera that slides sideways and
// a little down, so that the near plane moves faster than the far one. Every spot's true image
// position at every frame is known. The footage is a numbered sequence of ".plx" files in a
// folder, read through the reader factory.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "foundation/vector.h"
#include "imaging/buffers/buffer_create.h"
#include "imaging/buffers/colour_buffers.h"
#include "imaging/readers/reader.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/test_support/synthetic_footage_reader.h"
#include "tracking/blips/blip_objects.h"

namespace molt {

struct ParallaxScene {
  struct Spot {
    double x, y, z;  // world position; the camera looks down +z
    double height;   // added to the background; negative for dark paint
  };

  int32_t width = 640, height = 360, frames = 30;
  double focal = 500;                      // pixels
  double step_x = 0.04, step_y = 0.008;    // camera motion per frame, world units
  double background = 30000, sigma = 1.6;  // pixels
  double eye_x = 0;                        // the camera's offset across: a stereo eye
  std::vector<Spot> spots;

  // Spots spread over the near plane (upper half of the view) and the far plane (lower half),
  // spaced so that no two come closer than `spacing` pixels on a frame.
  static ParallaxScene Make(int32_t width, int32_t height, int32_t frames, double spacing) {
    ParallaxScene s;
    s.width = width;
    s.height = height;
    s.frames = frames;
    s.focal = 0.8 * width;
    CombinedRandom rng;
    rng.Seed(20261217);
    auto uniform = [&] { return (rng.Next() - 1) / 2147483562.0; };
    for (int plane = 0; plane < 2; ++plane) {
      const double z = plane == 0 ? 4.0 : 10.0;
      // The strip of rows the plane covers, and the columns it covers over the whole slide.
      const double y0 = plane == 0 ? 0.06 * height : 0.56 * height, y1 = y0 + 0.38 * height;
      const double slide = s.focal * s.step_x * frames / z;
      const double x0 = 10, x1 = width - 10 + slide;
      const double step = spacing;
      for (double y = y0; y < y1; y += step)
        for (double x = x0; x < x1; x += step) {
          const double px = x + (uniform() - 0.5) * 0.3 * step, py = y + (uniform() - 0.5) * 0.3 * step;
          Spot spot;
          spot.z = z;
          spot.x = (px - 0.5 * width) * z / s.focal;
          spot.y = (py - 0.5 * height) * z / s.focal;
          spot.height = (uniform() < 0.5 ? -1 : 1) * (9000 + 9000 * uniform());
          s.spots.push_back(spot);
        }
    }
    return s;
  }

  // The spot's image position at the frame, in pixels (0 = the first pixel's centre).
  Point Project(const Spot& s, int32_t frame) const {
    return Point{0.5 * width + focal * (s.x - eye_x - step_x * frame) / s.z,
                 0.5 * height + focal * (s.y - step_y * frame) / s.z};
  }

  // The frame as 16-bit grey values, row after row.
  void Render(int32_t frame, std::vector<uint16_t>* out) const {
    std::vector<float> acc(static_cast<size_t>(width) * height, static_cast<float>(background));
    const int32_t reach = static_cast<int32_t>(std::ceil(4 * sigma));
    const double k = 1.0 / (2 * sigma * sigma);
    for (const Spot& s : spots) {
      const Point p = Project(s, frame);
      const int32_t cx = static_cast<int32_t>(std::lround(p.x)), cy = static_cast<int32_t>(std::lround(p.y));
      for (int32_t y = std::max(cy - reach, 0); y <= std::min(cy + reach, height - 1); ++y)
        for (int32_t x = std::max(cx - reach, 0); x <= std::min(cx + reach, width - 1); ++x) {
          const double dx = x - p.x, dy = y - p.y;
          acc[static_cast<size_t>(y) * width + x] += static_cast<float>(s.height * std::exp(-(dx * dx + dy * dy) * k));
        }
    }
    out->resize(acc.size());
    for (size_t i = 0; i < acc.size(); ++i)
      (*out)[i] = static_cast<uint16_t>(std::lround(std::fmin(std::fmax(acc[i], 0.0f), 65535.0f)));
  }
};

// The outline of every roto spline as the whole frame and more, standing in for the roto
// subsystem, so that the camera's full-frame spline gives it every blip.
inline bool WholeFrameOutline(SceneDocument&, int32_t, int32_t, RotoOutline* out) {
  out->inverted = false;
  out->points = {-10, -10, 10, -10, 10, 10, -10, 10};
  out->box[0] = out->box[1] = -10;
  out->box[2] = out->box[3] = 10;
  return true;
}

class ParallaxReader : public SyntheticFootageReader {
 public:
  ParallaxReader(const ParallaxScene& scene, const char* prefix)
      : SyntheticFootageReader(scene.width, scene.height, scene.frames), scene_(scene),
        prefix_(prefix) {}
  int32_t FirstFileNumber() const override { return 1; }
  char* FrameFileName(int32_t index) const override {
    char text[64];
    std::snprintf(text, sizeof text, "%s.%04d.plx", prefix_, 1 + index);
    return strdup(text);
  }
  ImgBuffer* ReadFrame(int32_t index, const FrameReadParams&) override {
    std::vector<uint16_t> grey;
    scene_.Render(index, &grey);
    ImgBuffer* image = NewGeneric48OrEmpty(scene_.width, scene_.height, nullptr);
    std::vector<uint16_t> row(4 * static_cast<size_t>(scene_.width));
    for (int32_t y = 0; y < scene_.height; ++y) {
      for (int32_t x = 0; x < scene_.width; ++x) {
        const uint16_t v = grey[static_cast<size_t>(y) * scene_.width + x];
        row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = v;
        row[4 * x + 3] = 65535;
      }
      image->SetRowRGBA64(0, y, scene_.width, row.data());
    }
    image->SetSourceDepth(kDepth16);
    return image;
  }

  // The scenes the factory opens ".plx" footage on: "right.*" files show the right eye's,
  // any other the current one.
  static ParallaxScene& Current() {
    static ParallaxScene scene;
    return scene;
  }
  static ParallaxScene& RightEye() {
    static ParallaxScene scene;
    return scene;
  }
  static Reader* Factory(StringBuf& name) {
    const std::string text = name.Text();
    if (text.size() < 4 || text.compare(text.size() - 4, 4, ".plx") != 0) return nullptr;
    if (text.find("/right.") != std::string::npos) return new ParallaxReader(RightEye(), "right");
    return new ParallaxReader(Current(), "planes");
  }
  // Writes the sequence's placeholder files into `folder`; returns the first file's path.
  static std::string WriteSequence(const std::string& folder, int32_t frames,
                                   const char* prefix = "planes") {
    for (int32_t n = 1; n <= frames; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, "/%s.%04d.plx", prefix, n);
      std::ofstream(folder + name) << "x";
    }
    return folder + "/" + prefix + ".0001.plx";
  }

 private:
  const ParallaxScene& scene_;
  const char* prefix_;
};

}  // namespace molt
