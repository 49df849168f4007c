// A scene whose shot 0 shows synthetic frames: a grey background with Gaussian dots, light and
// dark, at sub-pixel positions that move by a fixed step per frame. The footage is a numbered
// sequence of ".syn" files in the document's temporary folder, read by SyntheticReader through
// the reader factory. For the tests of blip detection, areal maps and range finding.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "imaging/buffers/buffer_create.h"
#include "imaging/buffers/colour_buffers.h"
#include "imaging/readers/reader.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/test_support/synthetic_footage_reader.h"
#include "tracking/blips/blip_axs.h"
#include "imaging/test_support/failed_checks.h"
#include "tracking/tests/tracker_fixture.h"

namespace molt {

struct SyntheticDot {
  double x, y;     // pixel position on frame 0 (column, row; 0 = first pixel's centre)
  double height;   // added to the background; negative for a dark dot
};

struct SyntheticSpec {
  int32_t width = 320;
  int32_t height = 240;
  int32_t frames = 10;
  double background = 30000;
  double sigma = 1.6;
  double step_x = 0.75, step_y = -0.4;  // motion per frame, pixels
  std::vector<SyntheticDot> dots;
  bool texture = false;  // adds a smooth random-looking texture under the dots
};

class SyntheticReader : public SyntheticFootageReader {
 public:
  explicit SyntheticReader(const SyntheticSpec& spec)
      : SyntheticFootageReader(spec.width, spec.height, spec.frames), spec_(spec) {}
  int32_t FirstFileNumber() const override { return 1; }
  char* FrameFileName(int32_t index) const override {
    char text[64];
    std::snprintf(text, sizeof text, "dots.%04d.syn", 1 + index);
    return strdup(text);
  }

  // The value of pixel (x, y) of frame `index`.
  static double Value(const SyntheticSpec& s, int32_t index, double x, double y) {
    double v = s.background;
    const double sx = x - s.step_x * index, sy = y - s.step_y * index;
    if (s.texture)
      v += 6000 * std::sin(sx * 0.21 + std::cos(sy * 0.13) * 3) * std::cos(sy * 0.17 + sx * 0.05);
    for (const SyntheticDot& d : s.dots) {
      const double dx = sx - d.x, dy = sy - d.y;
      v += d.height * std::exp(-(dx * dx + dy * dy) / (2 * s.sigma * s.sigma));
    }
    return std::fmin(std::fmax(v, 0.0), 65535.0);
  }

  ImgBuffer* ReadFrame(int32_t index, const FrameReadParams&) override {
    ImgBuffer* image = NewGeneric48OrEmpty(spec_.width, spec_.height, nullptr);
    std::vector<uint16_t> row(4 * static_cast<size_t>(spec_.width));
    for (int32_t y = 0; y < spec_.height; ++y) {
      for (int32_t x = 0; x < spec_.width; ++x) {
        const uint16_t v = static_cast<uint16_t>(std::lround(Value(spec_, index, x, y)));
        row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = v;
        row[4 * x + 3] = 65535;
      }
      image->SetRowRGBA64(0, y, spec_.width, row.data());
    }
    image->SetSourceDepth(kDepth16);
    return image;
  }

 private:
  SyntheticSpec spec_;
};

class SyntheticShotTest : public TrackerTest {
 protected:
  SyntheticShotTest() : blips_(*doc_) { previous_ = SetReaderFactory(&Open); }
  ~SyntheticShotTest() override {
    doc_->shot_runtimes().Clear();
    FlushIdleReaders();
    SetReaderFactory(previous_);
  }

  static SyntheticSpec& Spec() {
    static SyntheticSpec spec;
    return spec;
  }

  // Writes the sequence's files and opens shot 0 on it.
  void OpenShot() {
    const SyntheticSpec& s = Spec();
    for (int32_t n = 1; n <= s.frames; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, "/dots.%04d.syn", n);
      std::ofstream(folder_ + name) << "x";
    }
    Quiet([&] {
      SetStoreText(*doc_, (folder_ + "/dots.0001.syn").c_str(), SHOT, 0, SHOT_NAME);
      SetStoreInt(*doc_, 0, SHOT, 0, SHOT_START);
      SetStoreInt(*doc_, s.frames - 1, SHOT, 0, SHOT_END);
      SetStoreInt(*doc_, s.frames, SHOT, 0, SHOT_FRAMECNT);
      SetStoreDouble(*doc_, double(s.width) / s.height, SHOT, 0, SHOT_ASPECT);
    });
    doc_->shot_runtimes().Rebuild(*doc_);
  }

  // Blips of a frame, in list order.
  std::vector<Blip> Blips(int frame) {
    std::vector<Blip> out;
    for (int i = 0; i < blips_.BlipCount(0, frame); ++i) out.push_back(blips_.GetBlip(0, frame, i));
    return out;
  }

  BlipAxs blips_;

 private:
  static Reader* Open(StringBuf& name) {
    const std::string text = name.Text();
    if (text.size() < 4 || text.compare(text.size() - 4, 4, ".syn") != 0) return nullptr;
    return new SyntheticReader(Spec());
  }
  ReaderFactory previous_;
};

}  // namespace molt
