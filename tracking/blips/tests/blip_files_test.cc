// Blips found and stored for every frame of a shot read from bitmap files: a numbered
// sequence of 24-bit bitmaps with dots that move, opened through the reader factory with the
// bitmap still reader, blipped over the whole range on the pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "foundation/thread_pool.h"
#include "imaging/readers/reader.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/test_support/synthetic_footage_reader.h"
#include "mediaio/bmp/bmp_format.h"
#include "tracking/blips/blip_axs.h"
#include "tracking/blips/blip_range.h"
#include "tracking/tests/tracker_fixture.h"

namespace molt {
namespace {

// Six 160 x 120 frames, each showing the four dots of kDots moved to the right by the frame index
// in pixels.
constexpr int32_t kW = 160, kH = 120, kFrames = 6;
const double kDots[][2] = {{30.2, 30.7}, {80.5, 40.1}, {120.3, 90.6}, {50.8, 85.2}};

// Frame index 0 becomes folder + "/dots.0001.bmp": the number is 1-based and four digits wide, and
// WriteFrame and BitmapSequence both build their paths here so they agree.
std::string FramePath(const std::string& folder, int32_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "/dots.%04d.bmp", index + 1);
  return folder + name;
}

// Frame n: dark background, bright dots moved by n pixels to the right.
void WriteFrame(const std::string& path, int32_t n) {
  // Bitmap rows are padded to a multiple of 4 bytes; 3 * 160 = 480 already is one, so row is 480
  // here.
  const int32_t row = (3 * kW + 3) & ~3;
  // 54 header bytes (14 of file header, 40 of info header) and then kH rows, all zero-filled, so
  // unset header fields and row padding stay 0.
  std::string s(54 + size_t(row) * kH, '\0');
  // Writes v little-endian into the four bytes starting at `at`.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
  };
  s[0] = 'B';
  s[1] = 'M';
  // The file size goes at offset 2, the pixel offset 54 at 10, the info header size at 14, and the
  // width and a positive height at 18 and 22. A positive height means the rows are stored
  // bottom-up.
  put32(2, uint32_t(s.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, kW);
  put32(22, kH);
  // One plane, 24 bits per pixel.
  s[26] = 1;
  s[28] = 24;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      // Background 40 plus 180 times a Gaussian of sigma 1.6 per dot, clamped at 255 below; a dot
      // centre reaches about 220.
      double v = 40;
      for (const auto& d : kDots) {
        const double dx = x - d[0] - n, dy = y - d[1];
        v += 180 * std::exp(-(dx * dx + dy * dy) / (2 * 1.6 * 1.6));
      }
      // Picture row y goes to stored row kH - 1 - y because the file is bottom-up; all three bytes
      // get the same grey.
      char* p = &s[54 + size_t(kH - 1 - y) * row + 3 * x];
      p[0] = p[1] = p[2] = char(std::lround(std::fmin(v, 255.0)));
    }
  std::ofstream(path, std::ios::binary) << s;
}

// The reader made by the factory gets no folder of its own, so the test sets this static before
// the shot is opened.
std::string& Folder() {
  static std::string folder;
  return folder;
}

class BitmapSequence : public SyntheticFootageReader {
 public:
  BitmapSequence() : SyntheticFootageReader(kW, kH, kFrames) {}
  ImgBuffer* ReadFrame(int32_t index, const FrameReadParams& params) override {
    return ReadBMPImage(FramePath(Folder(), index).c_str(), params);
  }
};

// Claims only names ending in ".bmp" and returns nullptr for anything else.
Reader* OpenBitmaps(StringBuf& name) {
  const std::string text = name.Text();
  return text.size() > 4 && text.compare(text.size() - 4, 4, ".bmp") == 0 ? new BitmapSequence
                                                                         : nullptr;
}

class BlipFilesTest : public TrackerTest {};

TEST_F(BlipFilesTest, EveryFrameOfABitmapSequenceGetsItsBlips) {
  Folder() = folder_;
  for (int32_t n = 0; n < kFrames; ++n) WriteFrame(FramePath(folder_, n), n);
  // The previous factory is restored at the end of the test.
  ReaderFactory previous = SetReaderFactory(&OpenBitmaps);
  Quiet([&] {
    SetStoreText(*doc_, FramePath(folder_, 0).c_str(), SHOT, 0, SHOT_NAME);
    SetStoreInt(*doc_, 0, SHOT, 0, SHOT_START);
    SetStoreInt(*doc_, kFrames - 1, SHOT, 0, SHOT_END);
    SetStoreInt(*doc_, kFrames, SHOT, 0, SHOT_FRAMECNT);
    SetStoreDouble(*doc_, double(kW) / kH, SHOT, 0, SHOT_ASPECT);
  });
  // Rebuilding after the shot attributes change lets the runtime open the sequence through
  // OpenBitmaps.
  doc_->shot_runtimes().Rebuild(*doc_);
  BlipAxs blips(*doc_);
  ThreadPool pool(3, 3);
  ThreadPool* before = SetThreadPool(&pool);
  // MondoBegin and MondoAccept wrap the whole pooled run in one undo step named "Find Blips",
  // which the Undo below takes back at once.
  doc_->MondoBegin();
  EXPECT_TRUE(FindBlipsInRange(blips, 0, 0, kFrames - 1));
  doc_->MondoAccept("Find Blips");
  SetThreadPool(before);
  for (int32_t n = 0; n < kFrames; ++n) {
    // Each frame needs exactly four blips, each dot matched by one light blip within half a pixel
    // of its position shifted by n.
    ASSERT_EQ(blips.BlipCount(0, n), 4) << "frame " << n;
    for (const auto& d : kDots) {
      int hits = 0;
      for (int i = 0; i < 4; ++i) {
        const Blip b = blips.GetBlip(0, n, i);
        const double x = PixelFromNormal(b.u, kW), y = PixelFromNormal(b.v, kH);
        if (std::hypot(x - d[0] - n, y - d[1]) < 0.5) ++hits;
        EXPECT_TRUE(b.type & BLIP_LIGHT);
      }
      EXPECT_EQ(hits, 1) << "frame " << n;
    }
  }
  // One undo step takes the whole run back.
  doc_->Undo(0);
  EXPECT_EQ(blips.BlipCount(0, 3), 0);
  doc_->shot_runtimes().Clear();
  FlushIdleReaders();
  SetReaderFactory(previous);
  EXPECT_TRUE(Checks().empty());
}

}  // namespace
}  // namespace molt
